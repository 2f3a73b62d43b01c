// The DDS reader's parsing half: headers, level tables, refusals, truncation and the flips.
#include <cstring>

#include "lumcommon_source/LumDdsFile.h"
#include "tests/support/TestFiles.h"

namespace {

std::string DdsPath(const std::string& name) { return std::string(SYLVA_TEST_DATA_DIR) + "/images/dds/" + name; }

std::vector<unsigned char> DdsBytes(const std::string& name)
{
    const std::string bytes = ReadFileBytes(DdsPath(name));
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

void PutU32(std::vector<unsigned char>& data, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A DXT1 header of the given size and mipmap count followed by nDataBytes zero bytes.
std::vector<unsigned char> Dxt1Header(uint32_t w, uint32_t h, uint32_t mips, size_t nDataBytes)
{
    std::vector<unsigned char> data(128 + nDataBytes, 0);
    std::memcpy(data.data(), "DDS ", 4);
    PutU32(data, 4, 124);
    PutU32(data, 12, h);
    PutU32(data, 16, w);
    PutU32(data, 28, mips);
    PutU32(data, 80, 0x4);
    std::memcpy(data.data() + 84, "DXT1", 4);
    return data;
}

struct SFixture
{
    const char* m_pszFile;
    ELumDdsFormat m_eFormat;
    uint32_t m_uiBytesPerPixel;
    uint32_t m_uiWidth, m_uiHeight, m_uiMipmapCount;
    std::vector<uint32_t> m_vHeights;  // of the levels read
};

const SFixture kFixtures[] = {
    {"dxt1_16x12.dds", ELumDdsFormat::Dxt1, 0, 16, 12, 5, {12, 6, 3, 1, 1}},
    {"dxt1_16x4.dds", ELumDdsFormat::Dxt1, 0, 16, 4, 0, {4}},
    {"dxt3_16x16.dds", ELumDdsFormat::Dxt3, 0, 16, 16, 5, {16, 8, 4, 2, 1}},
    {"dxt5_16x16.dds", ELumDdsFormat::Dxt5, 0, 16, 16, 5, {16, 8, 4, 2, 1}},
    {"dxt5_16x16_short.dds", ELumDdsFormat::Dxt5, 0, 16, 16, 3, {16, 8, 4}},
    {"bgra_16x12.dds", ELumDdsFormat::Uncompressed, 4, 16, 12, 5, {12, 6, 3, 1, 1}},
    {"bgr_16x12.dds", ELumDdsFormat::Uncompressed, 3, 16, 12, 5, {12, 6, 3, 1, 1}},
};

TEST(DdsFileTest, FixturesGiveTheirFormatsSizesAndLevels)
{
    for (const SFixture& f : kFixtures)
    {
        const std::vector<unsigned char> bytes = DdsBytes(f.m_pszFile);
        SLumDdsImage image;
        std::string sError;
        ASSERT_TRUE(ParseDdsImage(bytes.data(), bytes.size(), 4096, image, sError)) << f.m_pszFile << ": " << sError;
        EXPECT_EQ(image.m_eFormat, f.m_eFormat) << f.m_pszFile;
        EXPECT_EQ(image.m_uiBytesPerPixel, f.m_uiBytesPerPixel) << f.m_pszFile;
        EXPECT_EQ(image.m_uiWidth, f.m_uiWidth) << f.m_pszFile;
        EXPECT_EQ(image.m_uiHeight, f.m_uiHeight) << f.m_pszFile;
        EXPECT_EQ(image.m_uiMipmapCount, f.m_uiMipmapCount) << f.m_pszFile;
        ASSERT_EQ(image.m_vLevels.size(), f.m_vHeights.size()) << f.m_pszFile;
        size_t offset = 128;
        for (size_t i = 0; i < image.m_vLevels.size(); ++i)
        {
            const SLumDdsLevel& level = image.m_vLevels[i];
            EXPECT_EQ(level.m_uiHeight, f.m_vHeights[i]) << f.m_pszFile << " level " << i;
            EXPECT_EQ(level.m_uiWidth, std::max(1u, f.m_uiWidth >> i)) << f.m_pszFile << " level " << i;
            EXPECT_EQ(level.m_nOffset, offset) << f.m_pszFile << " level " << i;
            offset += level.m_nBytes;
        }
        EXPECT_EQ(offset, bytes.size()) << f.m_pszFile << ": the levels fill the file";
    }
}

TEST(DdsFileTest, BadHeadersAreRefused)
{
    struct SCase
    {
        const char* m_pszWhat;
        std::vector<unsigned char> m_vBytes;
        uint32_t m_uiMaxSide;
    };
    std::vector<SCase> cases;
    cases.push_back({"valid 8x8", Dxt1Header(8, 8, 0, 32), 4096});
    cases.push_back({"short header", Dxt1Header(8, 8, 0, 0), 4096});
    cases.back().m_vBytes.resize(127);
    cases.push_back({"bad magic", Dxt1Header(8, 8, 0, 32), 4096});
    cases.back().m_vBytes[3] = 'X';
    cases.push_back({"other FourCC", Dxt1Header(8, 8, 0, 32), 4096});
    std::memcpy(cases.back().m_vBytes.data() + 84, "ATI2", 4);
    cases.push_back({"cube map", Dxt1Header(8, 8, 0, 32), 4096});
    PutU32(cases.back().m_vBytes, 112, 0x200);
    cases.push_back({"zero width", Dxt1Header(0, 8, 0, 32), 4096});
    cases.push_back({"zero height", Dxt1Header(8, 0, 0, 32), 4096});
    cases.push_back({"above the 16-bit size", Dxt1Header(65536, 4, 0, 8 * 16384), 1u << 20});
    cases.push_back({"above the GL limit", Dxt1Header(8192, 4, 0, 8 * 2048), 4096});
    cases.push_back({"more levels than the size has", Dxt1Header(8, 8, 5, 4096), 4096});
    // 32768 x 32768 x 4 bytes is 2^32: a 32-bit level size would wrap to 0.
    cases.push_back({"level size of 2^32", Dxt1Header(32768, 32768, 0, 64), 1u << 20});
    PutU32(cases.back().m_vBytes, 80, 0x41);
    std::memset(cases.back().m_vBytes.data() + 84, 0, 4);
    cases.push_back({"data one byte short", Dxt1Header(8, 8, 4, 32 + 8 + 8 + 8 - 1), 4096});
    for (const SCase& c : cases)
    {
        SLumDdsImage image;
        std::string sError;
        const bool bValid = std::string(c.m_pszWhat) == "valid 8x8";
        EXPECT_EQ(ParseDdsImage(c.m_vBytes.data(), c.m_vBytes.size(), c.m_uiMaxSide, image, sError), bValid)
            << c.m_pszWhat;
        if (!bValid)
        {
            EXPECT_FALSE(sError.empty()) << c.m_pszWhat;
            EXPECT_TRUE(image.m_vLevels.empty()) << c.m_pszWhat;
        }
    }
}

// Every prefix of every fixture is refused (the whole file is accepted) and none makes the
// parser read outside its buffer: each prefix is a heap block of exactly its length, for the
// address sanitizer build to check.
TEST(DdsFileTest, EveryTruncatedLengthIsRefusedWithinItsBuffer)
{
    for (const SFixture& f : kFixtures)
    {
        const std::vector<unsigned char> bytes = DdsBytes(f.m_pszFile);
        for (size_t n = 0; n <= bytes.size(); ++n)
        {
            std::unique_ptr<unsigned char[]> pPrefix(new unsigned char[n == 0 ? 1 : n]);
            std::memcpy(pPrefix.get(), bytes.data(), n);
            SLumDdsImage image;
            std::string sError;
            const bool bAccepted = ParseDdsImage(pPrefix.get(), n, 4096, image, sError);
            ASSERT_EQ(bAccepted, n == bytes.size()) << f.m_pszFile << " cut to " << n;
            if (!bAccepted)
                continue;
            for (const SLumDdsLevel& level : image.m_vLevels)
            {
                EXPECT_TRUE(FlipDdsLevel(pPrefix.get() + level.m_nOffset, image, level) ||
                            !IsDdsLevelFlippableInPlace(image, level));
            }
        }
    }
}

// One DXT1 level of w x h with every block numbered: colour end points hold the block
// index, index byte r holds (row r, block).
std::vector<unsigned char> NumberedDxt1(uint32_t w, uint32_t h)
{
    const size_t nBlocks = ((w + 3) / 4) * ((h + 3) / 4);
    std::vector<unsigned char> data(8 * nBlocks);
    for (size_t b = 0; b < nBlocks; ++b)
    {
        data[8 * b] = static_cast<unsigned char>(b);
        for (int r = 0; r < 4; ++r)
            data[8 * b + 4 + r] = static_cast<unsigned char>(16 * r + b);
    }
    return data;
}

SLumDdsImage Dxt1Image(uint32_t w, uint32_t h)
{
    SLumDdsImage image;
    image.m_eFormat = ELumDdsFormat::Dxt1;
    image.m_uiBlockBytes = 8;
    image.m_uiWidth = w;
    image.m_uiHeight = h;
    SLumDdsLevel level;
    level.m_uiWidth = w;
    level.m_uiHeight = h;
    level.m_nBytes = NumberedDxt1(w, h).size();
    image.m_vLevels.push_back(level);
    return image;
}

TEST(DdsFileTest, CompressedLevelsTurnUprightBlockRowsAndValidRows)
{
    struct SCase
    {
        uint32_t w, h;
        // For each stored block after the flip: the block it came from and its index bytes.
        std::vector<std::vector<int>> m_vBlocks;  // {source block, byte 4, 5, 6, 7}
    };
    const SCase kCases[] = {
        // 8 tall: the two block rows swap and each block's four rows reverse.
        {4, 8, {{1, 49, 33, 17, 1}, {0, 48, 32, 16, 0}}},
        // 12 tall: the middle block row is flipped in place too.
        {4, 12, {{2, 50, 34, 18, 2}, {1, 49, 33, 17, 1}, {0, 48, 32, 16, 0}}},
        // 4 tall: one block row, its rows reversed.
        {8, 4, {{0, 48, 32, 16, 0}, {1, 49, 33, 17, 1}}},
        // 2 and 3 tall: only the valid rows are reversed.
        {4, 2, {{0, 16, 0, 32, 48}}},
        {2, 3, {{0, 32, 16, 0, 48}}},
        // 1 tall: nothing to turn.
        {1, 1, {{0, 0, 16, 32, 48}}},
    };
    for (const SCase& c : kCases)
    {
        std::vector<unsigned char> data = NumberedDxt1(c.w, c.h);
        const SLumDdsImage image = Dxt1Image(c.w, c.h);
        ASSERT_TRUE(FlipDdsLevel(data.data(), image, image.m_vLevels[0])) << c.w << "x" << c.h;
        ASSERT_EQ(data.size(), 8 * c.m_vBlocks.size());
        for (size_t b = 0; b < c.m_vBlocks.size(); ++b)
        {
            const std::vector<int>& e = c.m_vBlocks[b];
            EXPECT_EQ(data[8 * b], e[0]) << c.w << "x" << c.h << " block " << b;
            for (int r = 0; r < 4; ++r)
                EXPECT_EQ(data[8 * b + 4 + r], e[1 + r]) << c.w << "x" << c.h << " block " << b << " row " << r;
        }
    }
    // 6 tall: rows cross the blocks, so no in-place flip exists.
    std::vector<unsigned char> data = NumberedDxt1(8, 6);
    const std::vector<unsigned char> before = data;
    const SLumDdsImage image = Dxt1Image(8, 6);
    EXPECT_FALSE(IsDdsLevelFlippableInPlace(image, image.m_vLevels[0]));
    EXPECT_FALSE(FlipDdsLevel(data.data(), image, image.m_vLevels[0]));
    EXPECT_EQ(data, before);
}

TEST(DdsFileTest, AlphaRowsOfDxt3AndDxt5BlocksReverse)
{
    // DXT3: four 16-bit alpha rows, then colour; DXT5: two end points, four 12-bit rows.
    unsigned char dxt3[16] = {0x10, 0x11, 0x20, 0x21, 0x30, 0x31, 0x40, 0x41, 1, 2, 3, 4, 5, 6, 7, 8};
    FlipDxt3Blocks(dxt3, 1);
    const unsigned char kDxt3[16] = {0x40, 0x41, 0x30, 0x31, 0x20, 0x21, 0x10, 0x11, 1, 2, 3, 4, 8, 7, 6, 5};
    EXPECT_EQ(0, std::memcmp(dxt3, kDxt3, 16));

    // Rows 0xABC, 0xDEF, 0x123, 0x456 (row 0 lowest) become 0x456, 0x123, 0xDEF, 0xABC.
    auto pack = [](unsigned char* p, uint64_t rows) {
        for (int b = 0; b < 6; ++b)
            p[2 + b] = static_cast<unsigned char>(rows >> (8 * b));
    };
    unsigned char dxt5[16] = {200, 10};
    pack(dxt5, 0x456123DEFABCull);
    dxt5[12] = 1, dxt5[13] = 2, dxt5[14] = 3, dxt5[15] = 4;
    FlipDxt5Blocks(dxt5, 1);
    unsigned char kDxt5[16] = {200, 10};
    pack(kDxt5, 0xABCDEF123456ull);
    kDxt5[12] = 4, kDxt5[13] = 3, kDxt5[14] = 2, kDxt5[15] = 1;
    EXPECT_EQ(0, std::memcmp(dxt5, kDxt5, 16));

    // Two valid rows of a 2-pixel-tall level: rows 0 and 1 swap, 2 and 3 stay.
    pack(dxt5, 0x456123DEFABCull);
    FlipDxt5Blocks(dxt5, 1, 2);
    uint64_t rows = 0;
    for (int b = 0; b < 6; ++b)
        rows |= uint64_t(dxt5[2 + b]) << (8 * b);
    EXPECT_EQ(rows, 0x456123ABCDEFull);
}

TEST(DdsFileTest, UncompressedLevelsSwapTheirRows)
{
    SLumDdsImage image;
    image.m_uiBytesPerPixel = 3;
    SLumDdsLevel level;
    level.m_uiWidth = 2;
    level.m_uiHeight = 3;
    std::vector<unsigned char> data = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
    ASSERT_TRUE(FlipDdsLevel(data.data(), image, level));
    EXPECT_EQ(data, (std::vector<unsigned char>{5, 5, 5, 6, 6, 6, 3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}));
}

} // namespace
