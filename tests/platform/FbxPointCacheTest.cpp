// Point cache files: the PC2 layout with its patched sample count, and Maya caches (MCC, MCX,
// one file or one per frame) against golden bytes, read back by a walker of the IFF layout and
// the description checked by xmllint.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fbx/FbxPointCache.h"
#include "tests/support/TestFiles.h"

namespace
{
using FbxPointCacheTest = SylvaFileTest;

uint32_t Little32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<size_t>(i)));
    return v;
}

uint64_t Big(const std::string& b, size_t at, int nBytes)
{
    uint64_t v = 0;
    for (int i = 0; i < nBytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<size_t>(i)));
    return v;
}

float FloatOf(uint32_t u)
{
    float f = 0.0f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

// The two samples of three points the Maya tests write.
const float kSamples[2][9] = {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0.5f, 0, 0, 1.5f, 0, 0, 0.5f, 1, -2}};

// One chunk or group read from a Maya cache file, as the open readers describe the layout.
struct SBlock
{
    std::string m_sTag;
    std::string m_sType;   // groups: the group type
    std::string m_sData;   // chunks
    std::vector<SBlock> m_vecChildren;
};

// Reads the blocks of [at, end): MCC tags with 32-bit sizes and 4-byte alignment, MCX tags with
// four zero bytes, 64-bit sizes and 8-byte alignment; "FOR4" / "FOR8" open groups.
bool ReadBlocks(const std::string& b, size_t at, size_t end, bool bMcx, std::vector<SBlock>& out)
{
    const size_t nAlign = bMcx ? 8 : 4;
    while (at < end)
    {
        const size_t nHead = bMcx ? 16 : 8;
        if (at + nHead > end)
            return false;
        SBlock block;
        block.m_sTag = b.substr(at, 4);
        if (bMcx && Big(b, at + 4, 4) != 0)
            return false;
        const uint64_t nSize = bMcx ? Big(b, at + 8, 8) : Big(b, at + 4, 4);
        at += nHead;
        if (nSize > end - at)
            return false;
        if (block.m_sTag == (bMcx ? "FOR8" : "FOR4"))
        {
            block.m_sType = b.substr(at, 4);
            if (!ReadBlocks(b, at + 4, at + nSize, bMcx, block.m_vecChildren))
                return false;
            at += nSize;
        }
        else
        {
            block.m_sData = b.substr(at, static_cast<size_t>(nSize));
            at += static_cast<size_t>((nSize + nAlign - 1) / nAlign * nAlign);
        }
        out.push_back(block);
    }
    return at == end;
}

// Checks one data file: the CACH header (VRSN 0.1, STIM, ETIM), then one MYCH group per
// expected time with TIME (one-file caches), CHNM, SIZE 3 and FVCA holding the sample.
void ExpectCacheFile(const std::string& path, bool bMcx, bool bTimes, int nStart, int nEnd,
                     const std::vector<int>& frames)
{
    SCOPED_TRACE(path);
    const std::string bytes = ReadFileBytes(path);
    std::vector<SBlock> blocks;
    ASSERT_TRUE(ReadBlocks(bytes, 0, bytes.size(), bMcx, blocks));
    ASSERT_EQ(blocks.size(), 1 + frames.size());
    ASSERT_EQ(blocks[0].m_sType, "CACH");
    ASSERT_EQ(blocks[0].m_vecChildren.size(), 3u);
    EXPECT_EQ(blocks[0].m_vecChildren[0].m_sTag, "VRSN");
    EXPECT_EQ(blocks[0].m_vecChildren[0].m_sData, std::string("0.1\0", 4));
    EXPECT_EQ(blocks[0].m_vecChildren[1].m_sTag, "STIM");
    EXPECT_EQ(Big(blocks[0].m_vecChildren[1].m_sData, 0, 4), static_cast<uint64_t>(nStart));
    EXPECT_EQ(blocks[0].m_vecChildren[2].m_sTag, "ETIM");
    EXPECT_EQ(Big(blocks[0].m_vecChildren[2].m_sData, 0, 4), static_cast<uint64_t>(nEnd));
    for (size_t f = 0; f < frames.size(); ++f)
    {
        const SBlock& group = blocks[1 + f];
        ASSERT_EQ(group.m_sType, "MYCH");
        size_t k = 0;
        ASSERT_EQ(group.m_vecChildren.size(), bTimes ? 4u : 3u);
        if (bTimes)
        {
            EXPECT_EQ(group.m_vecChildren[k].m_sTag, "TIME");
            EXPECT_EQ(Big(group.m_vecChildren[k++].m_sData, 0, 4), static_cast<uint64_t>(frames[f] * 200));
        }
        EXPECT_EQ(group.m_vecChildren[k].m_sTag, "CHNM");
        EXPECT_EQ(group.m_vecChildren[k++].m_sData, std::string("Trunk\0", 6));
        EXPECT_EQ(group.m_vecChildren[k].m_sTag, "SIZE");
        EXPECT_EQ(Big(group.m_vecChildren[k++].m_sData, 0, 4), 3u);
        const SBlock& values = group.m_vecChildren[k];
        EXPECT_EQ(values.m_sTag, "FVCA");
        ASSERT_EQ(values.m_sData.size(), 36u);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(FloatOf(static_cast<uint32_t>(Big(values.m_sData, 4 * static_cast<size_t>(i), 4))),
                      kSamples[frames[f]][i]);
    }
}
}  // namespace

TEST_F(FbxPointCacheTest, Pc2HeaderSamplesAndPatchedCount)
{
    const std::string path = PathOf("tree.pc2");
    fbx::Pc2Writer writer;
    ASSERT_TRUE(writer.Open(path, 3, 60));
    EXPECT_TRUE(writer.WriteSample(kSamples[0], 3));
    EXPECT_FALSE(writer.WriteSample(kSamples[1], 2));  // not the header's point count
    EXPECT_TRUE(writer.WriteSample(kSamples[1], 3));
    EXPECT_EQ(writer.GetSamplesWritten(), 2);
    EXPECT_TRUE(writer.Close());

    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 32u + 12u * 3u * 2u);
    EXPECT_EQ(bytes.substr(0, 12), std::string("POINTCACHE2\0", 12));
    EXPECT_EQ(Little32(bytes, 12), 1u);
    EXPECT_EQ(Little32(bytes, 16), 3u);
    EXPECT_EQ(FloatOf(Little32(bytes, 20)), 0.0f);
    EXPECT_EQ(FloatOf(Little32(bytes, 24)), 1.0f);
    EXPECT_EQ(Little32(bytes, 28), 2u);  // the samples written, not the 60 announced
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(FloatOf(Little32(bytes, 32 + 36 * static_cast<size_t>(f) + 4 * static_cast<size_t>(i))),
                      kSamples[f][i]);

    fbx::Pc2Writer nowhere;
    EXPECT_FALSE(nowhere.Open(PathOf("missing/tree.pc2"), 3, 1));
    EXPECT_FALSE(nowhere.WriteSample(kSamples[0], 3));
    EXPECT_FALSE(nowhere.Close());
}

// A 3-point, 2-frame cache at 30 fps in both encodings, as one file and one file per frame.
TEST_F(FbxPointCacheTest, MayaCachesMatchTheirGoldenBytes)
{
    struct SCase
    {
        fbx::MayaCacheEncoding m_eEncoding;
        fbx::MayaCacheFiles m_eFiles;
        const char* m_pszName;
    };
    const SCase cases[] = {
        {fbx::MayaCacheEncoding::Mcc, fbx::MayaCacheFiles::OneFile, "mcc_one"},
        {fbx::MayaCacheEncoding::Mcc, fbx::MayaCacheFiles::OneFilePerFrame, "mcc_frames"},
        {fbx::MayaCacheEncoding::Mcx, fbx::MayaCacheFiles::OneFile, "mcx_one"},
        {fbx::MayaCacheEncoding::Mcx, fbx::MayaCacheFiles::OneFilePerFrame, "mcx_frames"},
    };
    const std::string golden = std::string(SYLVA_TEST_DATA_DIR) + "/fbx/cache/";
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        const bool bMcx = c.m_eEncoding == fbx::MayaCacheEncoding::Mcx;
        const bool bOne = c.m_eFiles == fbx::MayaCacheFiles::OneFile;
        const std::string ext = bMcx ? ".mcx" : ".mcc";
        const std::string base = PathOf(c.m_pszName);
        fbx::MayaCacheWriter writer;
        ASSERT_TRUE(writer.Open(base + ".xml", c.m_eFiles, 30.0, "Trunk", c.m_eEncoding));
        EXPECT_TRUE(writer.WriteSample(0, kSamples[0], 3));
        EXPECT_TRUE(writer.WriteSample(1, kSamples[1], 3));
        EXPECT_FALSE(writer.WriteSample(1, kSamples[1], 3));  // times ascend
        EXPECT_TRUE(writer.Close());

        std::vector<std::string> files;
        if (bOne)
        {
            files = {base + ext};
            ExpectCacheFile(files[0], bMcx, true, 0, 200, {0, 1});
        }
        else
        {
            files = {base + "Frame0" + ext, base + "Frame1" + ext};
            ExpectCacheFile(files[0], bMcx, false, 0, 0, {0});
            ExpectCacheFile(files[1], bMcx, false, 200, 200, {1});
        }
        files.push_back(base + ".xml");
        EXPECT_EQ(writer.GetFiles(), files);
        for (const std::string& file : files)
        {
            const std::string name = file.substr(file.find_last_of('/') + 1);
            EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(golden + name)) << name;
        }

        std::string output;
        if (RunTool({"xmllint", "--version"}, output) == 0)
        {
            EXPECT_EQ(RunTool({"xmllint", "--noout", base + ".xml"}, output), 0) << output;
        }
        const std::string xml = ReadFileBytes(base + ".xml");
        EXPECT_NE(xml.find(std::string("<cacheType Type=\"") + (bOne ? "OneFile" : "OneFilePerFrame") + "\" Format=\"" +
                           (bMcx ? "mcx" : "mcc") + "\"/>"),
                  std::string::npos);
        EXPECT_NE(xml.find("<time Range=\"0-200\"/>"), std::string::npos);
        EXPECT_NE(xml.find("<cacheTimePerFrame TimePerFrame=\"200\"/>"), std::string::npos);
    }
}

TEST_F(FbxPointCacheTest, MayaCacheRatesNamesAndFailures)
{
    EXPECT_EQ(fbx::MayaCacheWriter::TicksPerFrame(30.0), 200);
    EXPECT_EQ(fbx::MayaCacheWriter::TicksPerFrame(24.0), 250);
    EXPECT_EQ(fbx::MayaCacheWriter::TicksPerFrame(29.97), 200);
    EXPECT_EQ(fbx::MayaCacheWriter::TicksPerFrame(0.0), 1);

    // A channel name that needs escaping in the description.
    fbx::MayaCacheWriter writer;
    ASSERT_TRUE(writer.Open(PathOf("odd.xml"), fbx::MayaCacheFiles::OneFile, 24.0, "A<&>\"B\x01", fbx::MayaCacheEncoding::Mcc));
    EXPECT_TRUE(writer.WriteSample(0, kSamples[0], 3));
    EXPECT_TRUE(writer.Close());
    const std::string xml = ReadFileBytes(PathOf("odd.xml"));
    EXPECT_NE(xml.find("ChannelName=\"A&lt;&amp;&gt;&quot;B\""), std::string::npos);
    std::string output;
    if (RunTool({"xmllint", "--version"}, output) == 0)
    {
        EXPECT_EQ(RunTool({"xmllint", "--noout", PathOf("odd.xml")}, output), 0) << output;
    }

    fbx::MayaCacheWriter nowhere;
    EXPECT_FALSE(nowhere.Open(PathOf("missing/a.xml"), fbx::MayaCacheFiles::OneFile, 30.0, "a", fbx::MayaCacheEncoding::Mcx));
    EXPECT_FALSE(nowhere.WriteSample(0, kSamples[0], 3));
    fbx::MayaCacheWriter noRate;
    EXPECT_FALSE(noRate.Open(PathOf("b.xml"), fbx::MayaCacheFiles::OneFile, 0.0, "b", fbx::MayaCacheEncoding::Mcc));
    // One file per frame: a frame whose file cannot be made fails, and nothing more is written.
    fbx::MayaCacheWriter frames;
    ASSERT_TRUE(frames.Open(PathOf("gone/c.xml"), fbx::MayaCacheFiles::OneFilePerFrame, 30.0, "c",
                            fbx::MayaCacheEncoding::Mcc));
    EXPECT_FALSE(frames.WriteSample(0, kSamples[0], 3));
    EXPECT_FALSE(frames.Close());
}
