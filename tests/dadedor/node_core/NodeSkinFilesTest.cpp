/*
 * Saves skins to raw .skd files and to XML, loads them back, and compares the result with the
 * source, then feeds the loaders damaged input. A seeded generator fills the skins, so a failure
 * repeats with the same data. Raw tests go through real files in a temporary directory, while XML
 * tests pass text through SaveToText and LoadFromText, which lets a test edit one element between
 * saving and loading. Where a load must fail, the target starts with known content or empty, so
 * the tests can tell a rejected load from a partly applied one. App() collects the messages and is
 * reset before each damaged case, so an earlier error cannot satisfy a later check.
 */
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinWindData.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/dadedor/node_core/SkinTestMeshes.h"
#include "tests/support/TestFixtures.h"

namespace {

using skintest::CRandom;

// Googletest builds a new fixture object for each test, so the tests share no files and may reuse
// a name such as "mesh.skd".
class NodeSkinFilesTest : public SylvaTest
{
protected:
    std::string Path(const char* pszName) const { return m_dir.filePath(pszName).toStdString(); }
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves just this helper, and
    // the calling test runs on with the failure recorded.
    static void WriteBytes(const std::string& path, const QByteArray& bytes)
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(bytes.size(), file.write(bytes));
    }
    // A file that cannot be opened reads as empty, so a comparison with an expected size fails
    // instead of stopping the test.
    static QByteArray ReadBytes(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Removes the directory and what the test wrote there when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// A skin with every saved field set to a different, non-round value.
void MakeRichSkin(CNodeSkin& skin, uint32_t n, uint32_t uiSeed)
{
    CRandom rnd(uiSeed);
    // The counts must be set before the loops below, which write straight into the arrays and read
    // m_uiNumIndices as their limit.
    skin.ReserveVertices(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        CSkinVertex v;
        v.m_vPosition = rnd.Point(10);
        v.m_fOcclusion = rnd.Uniform(0, 1);
        v.m_vNormal = rnd.Direction();
        v.m_vBinormal = rnd.Direction();
        v.m_vTangent = rnd.Direction();
        v.m_afTexCoords[0] = rnd.Uniform(-2, 2);
        v.m_afTexCoords[1] = rnd.Uniform(-2, 2);
        v.m_fWindExtra1 = rnd.Uniform(0, 1);
        v.m_fWindExtra2 = rnd.Uniform(0, 1);
        v.m_fWindExtra3 = rnd.Uniform(0, 1);
        v.m_vLodPosition = rnd.Point(10);
        for (float& w : v.m_afWindData)
            w = rnd.Uniform(-3000, 3000);
        // The first two wind words are packed encodings, not plain numbers, so they are set after
        // the loop that fills the whole array. A saver that changed their low bits would spoil
        // both packed parts.
        v.m_afWindData[0] = PackWindPair(1.234f, 0.5678f);
        v.m_afWindData[1] = EncodePackedVector(rnd.Direction());
        v.m_uiColor = rnd.Next();
        skin.m_pVertices[i] = v;
        CSkinSideRecord s;
        s.m_vGrowthReference = rnd.Point(1);
        // Drawn apart from the vertex's own m_fOcclusion, so the two differ and a test can tell
        // which of them a loader used.
        s.m_fOcclusion = rnd.Uniform(0, 1);
        s.m_nBoneId = int32_t(rnd.Next() % 50);
        skin.m_pSideRecords[i] = s;
    }
    // Rounds down to whole triangles: n = 40 gives 39 indices, 5 gives 3, and 1 gives none. The
    // indices are drawn modulo n, so they stay below the vertex count that the loaders check
    // against.
    skin.ReserveIndices(n / 3 * 3);
    for (uint32_t j = 0; j < skin.m_uiNumIndices; ++j)
        skin.m_pIndices[j] = rnd.Next() % n;
}

// Compares bits, not values: equal NaN patterns match, while 0.0 and -0.0 differ. That suits
// packed wind words, whose bits carry the meaning.
bool SameBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// --- raw .skd files ---

TEST_F(NodeSkinFilesTest, RawFileRoundTrip)
{
    CNodeSkin skin;
    MakeRichSkin(skin, 30, 1);
    ASSERT_TRUE(skin.SaveRawFile(Path("mesh.skd")));
    // Vertex count, 164 bytes a vertex, index count, 4 bytes an index: 4 + 4920 + 4 + 120 = 5048
    // bytes. Nothing is left over for side records.
    EXPECT_EQ(4 + 30 * 164 + 4 + 30 * 4, ReadBytes(Path("mesh.skd")).size());

    CNodeSkin back;
    ASSERT_TRUE(back.LoadRawFile(Path("mesh.skd")));
    ASSERT_EQ(30u, back.m_uiNumVertices);
    ASSERT_EQ(30u, back.m_uiNumIndices);
    EXPECT_TRUE(SameBytes(skin.m_pVertices, back.m_pVertices, 30 * sizeof(CSkinVertex)));
    EXPECT_TRUE(SameBytes(skin.m_pIndices, back.m_pIndices, 30 * sizeof(uint32_t)));
    for (uint32_t i = 0; i < 30; ++i)
    {
        // The side records are not in the file, so the loader makes them: occlusion comes from the
        // vertex, and the bone and the pointer are cleared although the saved skin had random
        // bones.
        EXPECT_EQ(skin.m_pVertices[i].m_fOcclusion, back.m_pSideRecords[i].m_fOcclusion);
        EXPECT_EQ(0, back.m_pSideRecords[i].m_nBoneId);
        EXPECT_EQ(nullptr, back.m_pSideRecords[i].m_pUserData);
    }
    // A missing file differs from a damaged one: the load returns false but, as the empty text
    // below shows, reports no message.
    EXPECT_FALSE(back.LoadRawFile(Path("missing.skd")));
    EXPECT_EQ(30u, back.m_uiNumVertices) << "a missing file leaves the skin as it was";
    EXPECT_TRUE(App().AllText().empty());
}

// Every cut of a valid file: an error with the skin untouched, except at the two places where
// the file may end by rule (before a count, which then reads as 0).
TEST_F(NodeSkinFilesTest, RawFileTruncatedAtEveryLength)
{
    CNodeSkin skin;
    MakeRichSkin(skin, 5, 2);
    ASSERT_TRUE(skin.SaveRawFile(Path("full.skd")));
    const QByteArray full = ReadBytes(Path("full.skd"));
    // Where the index count starts: 4 + 820 = 824 of the file's 840 bytes (5 vertices, 3 indices).
    const int nAfterVertices = 4 + 5 * 164;
    for (int nLength = 0; nLength < full.size(); ++nLength)
    {
        SCOPED_TRACE(nLength);
        App().Reset();
        WriteBytes(Path("cut.skd"), full.left(nLength));
        CNodeSkin target;
        // One vertex and three indices, unlike the saved skin's five vertices, so both a partial
        // load and a clearing of the target would show.
        skintest::MakeSkin(target, {{1, 2, 3}}, {0, 0, 0});
        const bool bOk = target.LoadRawFile(Path("cut.skd"));
        // A cut at 0 gives an empty skin, and a cut at 824 gives five vertices without triangles.
        // Both replace the target's old content, so its three indices must be gone too.
        if (nLength == 0 || nLength == nAfterVertices)
        {
            ASSERT_TRUE(bOk);
            EXPECT_EQ(nLength == 0 ? 0u : 5u, target.m_uiNumVertices);
            EXPECT_EQ(0u, target.m_uiNumIndices);
            continue;
        }
        ASSERT_FALSE(bOk);
        EXPECT_NE(std::string::npos, App().AllText().find("<error>"));
        EXPECT_EQ(1u, target.m_uiNumVertices);
        EXPECT_EQ(3u, target.m_uiNumIndices);
        EXPECT_EQ(2.0f, target.m_pVertices[0].m_vPosition.y);
    }
}

TEST_F(NodeSkinFilesTest, RawFileBadCountsAndIndices)
{
    // Takes the number's four bytes as they lie in memory.
    auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const QByteArray vertex(164, '\0');
    struct SCase
    {
        const char* m_pszLabel;
        QByteArray m_bytes;
    };
    // Each case breaks one rule. The count 0x40000000 times 4 bytes is 2^32, which wraps to 0 in
    // 32 bits, so a size check done in 32 bits would let it pass. In the third case one vertex
    // allows just index 0, and the last index is 1. In the fourth the file holds both indices it
    // promises, so its length is right and the count alone is wrong.
    const SCase cases[] = {
        {"vertex count far beyond the file", u32(0xFFFFFFFFu) + vertex},
        {"index count far beyond the file", u32(1) + vertex + u32(0x40000000u) + u32(0)},
        {"index at the vertex count", u32(1) + vertex + u32(3) + u32(0) + u32(0) + u32(1)},
        {"index count not a multiple of 3", u32(1) + vertex + u32(2) + u32(0) + u32(0)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszLabel);
        App().Reset();
        WriteBytes(Path("bad.skd"), c.m_bytes);
        CNodeSkin skin;
        EXPECT_FALSE(skin.LoadRawFile(Path("bad.skd")));
        EXPECT_NE(std::string::npos, App().AllText().find("<error>"));
        // The vertices in the last three cases are readable, yet none may arrive: the indices have
        // to be checked before the skin is changed.
        EXPECT_EQ(0u, skin.m_uiNumVertices);
    }
}

// --- XML ---

std::string SaveToText(const CNodeSkin& skin, bool bFull, bool bWindExtra, const char* pszPrefix = "LeafMesh")
{
    // Goes through the compressed buffer and unpacks it again, so the tests see the text that
    // would be stored. EXPECT is used instead of ASSERT because the function returns a value.
    LumMasterXMLInterface xml;
    xml.NewDocument("Node");
    EXPECT_TRUE(skin.SaveXml(bFull, xml, pszPrefix, 7, bWindExtra));
    size_t nBytes = 0;
    unsigned char* pBuffer = xml.SaveToCompressedBuffer(nBytes);
    EXPECT_NE(nullptr, pBuffer);
    const QByteArray text = qUncompress(pBuffer, int(nBytes));
    // SaveToCompressedBuffer hands over an array that the caller must free. qUncompress has made
    // its own copy by now.
    delete[] pBuffer;
    return text.toStdString();
}

// The document must parse, which is checked apart, so a false result comes from LoadXml itself.
// The alternative prefix is empty unless a test is about the fallback.
bool LoadFromText(CNodeSkin& skin, const std::string& text, bool bFull, const char* pszPrefix = "LeafMesh",
                  const char* pszAlt = "")
{
    LumMasterXMLInterface xml;
    EXPECT_TRUE(xml.LoadFromString(text));
    return skin.LoadXml(xml, pszPrefix, pszAlt, bFull);
}

TEST_F(NodeSkinFilesTest, XmlFullFormRoundTrip)
{
    CNodeSkin skin;
    MakeRichSkin(skin, 40, 3);
    const std::string text = SaveToText(skin, true, true);
    CNodeSkin back;
    ASSERT_TRUE(LoadFromText(back, text, true));
    ASSERT_EQ(40u, back.m_uiNumVertices);
    // 40 / 3 * 3 = 39, as MakeRichSkin rounds down.
    ASSERT_EQ(39u, back.m_uiNumIndices);
    EXPECT_TRUE(back.m_bHasWindExtra);
    for (uint32_t i = 0; i < 40; ++i)
    {
        SCOPED_TRACE(i);
        const CSkinVertex& a = skin.m_pVertices[i];
        const CSkinVertex& b = back.m_pVertices[i];
        EXPECT_EQ(a.m_vPosition, b.m_vPosition);
        EXPECT_EQ(a.m_vNormal, b.m_vNormal);
        EXPECT_EQ(a.m_vBinormal, b.m_vBinormal);
        EXPECT_EQ(a.m_vTangent, b.m_vTangent);
        EXPECT_TRUE(SameBytes(a.m_afTexCoords, b.m_afTexCoords, sizeof(a.m_afTexCoords)));
        EXPECT_EQ(a.m_vLodPosition, b.m_vLodPosition);
        // Compared bit for bit because the array holds packed words. The full form has to carry
        // them exactly, which the reduced "WindData" array does not.
        EXPECT_TRUE(SameBytes(a.m_afWindData, b.m_afWindData, sizeof(a.m_afWindData))) << "wind data unchanged";
        EXPECT_EQ(a.m_fWindExtra1, b.m_fWindExtra1);
        EXPECT_EQ(a.m_fWindExtra3, b.m_fWindExtra3);
        EXPECT_EQ(skin.m_pSideRecords[i].m_vGrowthReference, back.m_pSideRecords[i].m_vGrowthReference);
        EXPECT_EQ(skin.m_pSideRecords[i].m_fOcclusion, back.m_pSideRecords[i].m_fOcclusion);
        EXPECT_EQ(skin.m_pSideRecords[i].m_nBoneId, back.m_pSideRecords[i].m_nBoneId);
    }
    EXPECT_TRUE(SameBytes(skin.m_pIndices, back.m_pIndices, 39 * sizeof(uint32_t)));
    // The full form also fills the pending occlusion records, one for each vertex.
    EXPECT_EQ(40u, back.m_vecPendingAO.size());
    // Catches a loss that the field checks above don't look at, as long as the field is written to
    // the text.
    EXPECT_EQ(text, SaveToText(back, true, true)) << "a reloaded skin saves the same text";
    EXPECT_TRUE(App().AllText().empty());
}

TEST_F(NodeSkinFilesTest, XmlKeepsTheReducedWindArrayForOlderReaders)
{
    CNodeSkin skin;
    MakeRichSkin(skin, 1, 4);
    // A value whose fraction matters: the reduced array keeps 1.234, the whole part 1234 over a
    // thousand, and loses the .5678. The second word goes through unchanged.
    skin.m_pVertices[0].m_afWindData[0] = 1234.5678f;
    LumMasterXMLInterface xml;
    xml.NewDocument("Node");
    ASSERT_TRUE(skin.SaveXml(true, xml, "Branch", 0, false));
    // The element name is the prefix with "Skin" added.
    ASSERT_TRUE(xml.GoToChild("BranchSkin"));
    float wind[4];
    ASSERT_TRUE(xml.ReadChildBinary("WindData", wind, sizeof(wind)));
    EXPECT_FLOAT_EQ(1.234f, wind[0]);
    EXPECT_EQ(skin.m_pVertices[0].m_afWindData[1], wind[1]);
    EXPECT_EQ("", xml.ReadChildString("WindExtra", ""));

    // A file without the exact array (an older file) is read from "WindData" as stored.
    const std::string text = SaveToText(skin, true, false, "Branch");
    const size_t nStart = text.find("<WindDataFull>");
    const size_t nEnd = text.find("</WindDataFull>");
    ASSERT_NE(std::string::npos, nStart);
    // Cuts out the whole element, tags included, so the loader finds no exact array and must take
    // the reduced one. The result is then 1.234, not 1234.5678.
    const std::string older = text.substr(0, nStart) + text.substr(nEnd + std::strlen("</WindDataFull>"));
    CNodeSkin back;
    ASSERT_TRUE(LoadFromText(back, older, true, "Branch"));
    EXPECT_FLOAT_EQ(1.234f, back.m_pVertices[0].m_afWindData[0]);
    EXPECT_FALSE(back.m_bHasWindExtra);
}

TEST_F(NodeSkinFilesTest, XmlAnchoredSkinComesBackInWorldPositions)
{
    CNodeSkin skin;
    MakeRichSkin(skin, 3, 5);
    // The skin's positions are now relative to the anchor. A round trip adds it to both the
    // position and the LOD position and leaves the loaded skin's anchor at zero. Were the anchor
    // kept as well, it would count twice.
    skin.SetAnchor({100, 200, 300}, true);
    CNodeSkin back;
    ASSERT_TRUE(LoadFromText(back, SaveToText(skin, true, false), true));
    EXPECT_EQ((LumVector3{}), back.m_vAnchor);
    EXPECT_FALSE(back.m_bAnchorAdded);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(skin.m_pVertices[i].m_vPosition + skin.m_vAnchor, back.m_pVertices[i].m_vPosition);
        EXPECT_EQ(skin.m_pVertices[i].m_vLodPosition + skin.m_vAnchor, back.m_pVertices[i].m_vLodPosition);
    }
}

TEST_F(NodeSkinFilesTest, XmlOcclusionForm)
{
    CNodeSkin skin;
    skin.ReserveVertices(4);
    // An ordinary value that doesn't fit a byte step, zero, a value above the range, and a NaN.
    const float occlusion[4] = {0.999f, 0.0f, 1.5f, std::numeric_limits<float>::quiet_NaN()};
    for (uint32_t i = 0; i < 4; ++i)
    {
        skin.m_pSideRecords[i] = CSkinSideRecord();
        skin.m_pSideRecords[i].m_fOcclusion = occlusion[i];
    }
    const std::string text = SaveToText(skin, false, false, "Cap");
    EXPECT_EQ(std::string::npos, text.find("Positions"));
    CNodeSkin back;
    ASSERT_TRUE(LoadFromText(back, text, false, "Cap"));
    EXPECT_EQ(0u, back.m_uiNumVertices) << "the occlusion form leaves the geometry alone";
    ASSERT_EQ(4u, back.m_vecPendingAO.size());
    // The occlusion comes back in steps of 1/255, rounded down: 0.999 * 255 = 254.745 gives 254,
    // where rounding to nearest would give 255. 1.5 is limited to 1, and NaN becomes 0.
    const float expected[4] = {254.0f / 255.0f, 0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], back.m_vecPendingAO[i].m_fOcclusion) << i;

    // A full skin loaded without full: only the pending records change.
    CNodeSkin rich;
    MakeRichSkin(rich, 6, 6);
    CNodeSkin target;
    skintest::MakeSkin(target, {{1, 1, 1}}, {});
    ASSERT_TRUE(LoadFromText(target, SaveToText(rich, true, false), false));
    EXPECT_EQ(1u, target.m_uiNumVertices);
    ASSERT_EQ(6u, target.m_vecPendingAO.size());
    // Exact equality holds here, unlike above: the full form stores occlusion without reducing it
    // to bytes.
    EXPECT_EQ(rich.m_pSideRecords[5].m_fOcclusion, target.m_vecPendingAO[5].m_fOcclusion);
}

TEST_F(NodeSkinFilesTest, XmlElementNamesAndFallbacks)
{
    CNodeSkin skin;
    MakeRichSkin(skin, 3, 7);
    const std::string frond = SaveToText(skin, true, false, "Frond");
    CNodeSkin target;
    // A missing element is not an error: the load returns true and the skin stays empty. Callers
    // can't tell from the result whether something was loaded.
    EXPECT_TRUE(LoadFromText(target, frond, true, "Branch", ""));
    EXPECT_EQ(0u, target.m_uiNumVertices) << "no element: nothing happens";
    EXPECT_TRUE(LoadFromText(target, frond, true, "Branch", "Frond"));
    EXPECT_EQ(3u, target.m_uiNumVertices);

    // A short "AmbientOcclusion" falls back to "CompressedAO".
    LumMasterXMLInterface xml;
    xml.NewDocument("Node");
    ASSERT_TRUE(xml.AddChild("ZoneMeshSkin"));
    // Two vertices need two occlusion records of four floats, but the array below has just one.
    // Its 0.5 must not be used; the bytes are, and 102 / 255 = 0.4.
    xml.WriteChildInt("m_uiNumVertices", 2);
    const float shortAO[4] = {0, 0, 0, 0.5f};
    xml.WriteChildBinary("AmbientOcclusion", shortAO, sizeof(shortAO));
    const unsigned char bytes[2] = {51, 102};
    xml.WriteChildBinary("CompressedAO", bytes, 2);
    // LoadXml looks for the element among the children of the current one, so the position has to
    // move back up first.
    xml.GoToParent();
    CNodeSkin ao;
    ASSERT_TRUE(ao.LoadXml(xml, "ZoneMesh", "", false));
    ASSERT_EQ(2u, ao.m_vecPendingAO.size());
    EXPECT_FLOAT_EQ(0.4f, ao.m_vecPendingAO[1].m_fOcclusion);
}

// Replaces the text of the first element named name (which must exist).
std::string WithElementText(const std::string& text, const std::string& name, const std::string& value)
{
    // The brackets are part of the search, so "WindData" doesn't match "WindDataFull", nor
    // "Positions" "LodPositions". An element with attributes would not be found. If nothing is
    // found, the text comes back unchanged, and a test expecting an error then fails.
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const size_t nStart = text.find(open);
    const size_t nEnd = text.find(close);
    if (nStart == std::string::npos || nEnd == std::string::npos)
        return text;
    return text.substr(0, nStart + open.size()) + value + text.substr(nEnd);
}

// The text must contain the element, since the position found is used without a check.
std::string ElementText(const std::string& text, const std::string& name)
{
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const size_t nStart = text.find(open) + open.size();
    return text.substr(nStart, text.find(close) - nStart);
}

TEST_F(NodeSkinFilesTest, XmlMalformedInputIsAnErrorAndChangesNothing)
{
    CNodeSkin skin;
    MakeRichSkin(skin, 6, 8);
    const std::string text = SaveToText(skin, true, true);

    // The saved skin has 6 vertices and 6 indices. Counts of 7 and 9 ask for more than the arrays
    // hold, and 4 is not whole triangles. 2147483646 and -3 are multiples of 3, so that check
    // alone doesn't stop them. "!!!!" keeps the length of the text but is not base64.
    std::vector<std::pair<std::string, std::string>> edits = {
        {"m_uiNumVertices", "7"},        {"m_uiNumVertices", "-1"},         {"m_uiNumVertices", "2147483647"},
        {"m_uiNumIndices", "9"},         {"m_uiNumIndices", "4"},           {"m_uiNumIndices", "-3"},
        {"m_uiNumIndices", "2147483646"}, {"Positions", "!!!!" + ElementText(text, "Positions").substr(4)},
    };
    // Every cut of every array (an empty one aside, which counts as missing).
    for (const char* pszArray : {"Positions", "Normals", "Binormals", "Tangents", "BaseTexCoords", "LodPositions",
                                 "BoneIDs", "WindData", "WindDataFull", "WindExtra", "m_pIndices"})
    {
        // Without padding, four characters stand for three bytes, so a text even one character
        // shorter can't give the full array. The loop starts at 1 because an empty array is
        // handled at the end of the test.
        const std::string full = ElementText(text, pszArray);
        ASSERT_FALSE(full.empty()) << pszArray;
        for (size_t n = 1; n < full.size(); ++n)  // these arrays hold whole 3-byte groups: no padding
            edits.push_back({pszArray, full.substr(0, n)});
    }
    // An index at the vertex count.
    {
        CNodeSkin bad;
        bad.Assign(skin);
        // The valid indices are 0 to 5. Saving doesn't refuse the bad index, so the loader must.
        bad.m_pIndices[4] = 6;
        edits.push_back({"m_pIndices", ElementText(SaveToText(bad, true, true), "m_pIndices")});
    }

    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.first + " = " + edit.second.substr(0, 20));
        App().Reset();
        CNodeSkin target;
        skintest::MakeSkin(target, {{1, 2, 3}}, {0, 0, 0});
        // The pending records are part of what a failed load must leave alone, so the target gets
        // one and the count is checked below.
        target.m_vecPendingAO.assign(1, SAmbientOcclusionRecord{{0, 0, 0}, 0.5f});
        EXPECT_FALSE(LoadFromText(target, WithElementText(text, edit.first, edit.second), true));
        EXPECT_NE(std::string::npos, App().AllText().find("<error>"));
        EXPECT_EQ(1u, target.m_uiNumVertices);
        EXPECT_EQ(3u, target.m_uiNumIndices);
        EXPECT_EQ(2.0f, target.m_pVertices[0].m_vPosition.y);
        EXPECT_EQ(1u, target.m_vecPendingAO.size());
    }

    // Missing optional arrays are not errors: they read as zeros.
    CNodeSkin target;
    // Emptying "Normals" differs from cutting it short: the first counts as missing and loads as
    // zero normals, the second is an error.
    ASSERT_TRUE(LoadFromText(target, WithElementText(text, "Normals", ""), true));
    EXPECT_EQ((LumVector3{}), target.m_pVertices[2].m_vNormal);
}

}  // namespace
