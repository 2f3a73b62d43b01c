// The bitmap font's data and metrics: parsing and its refusals, text widths, alignment
// offsets, cutting to a width, and the font file the program ships.
#include <cmath>
#include <cstring>
#include <limits>

#include "lumcommon_source/LumFontFile.h"
#include "tests/support/TestFiles.h"

namespace {

void PutU32(std::vector<unsigned char>& data, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutF32(std::vector<unsigned char>& data, size_t at, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    PutU32(data, at, u);
}

void PutGlyph(std::vector<unsigned char>& data, int c, uint32_t top, uint32_t left, uint32_t bottom, uint32_t right,
              float advance)
{
    const size_t at = 16 + 24 * size_t(c);
    PutU32(data, at, top);
    PutU32(data, at + 4, left);
    PutU32(data, at + 8, bottom);
    PutU32(data, at + 12, right);
    PutU32(data, at + 16, 1);
    PutF32(data, at + 20, advance);
}

// An 8 x 4 texture with a nominal height of 4: 'A' (4 pixels wide), 'B' (2), '.' (1) and the
// byte 200 (2, which text widths never count).
std::vector<unsigned char> SmallFont()
{
    std::vector<unsigned char> data(SLumFontData::kCoverageOffset + 8 * 4, 0);
    PutU32(data, 0, 6666);
    PutU32(data, 4, 8);
    PutU32(data, 8, 4);
    PutU32(data, 12, 4);
    PutGlyph(data, 'A', 4, 0, 0, 4, 1.0f);
    PutGlyph(data, 'B', 4, 4, 0, 6, 0.5f);
    PutGlyph(data, '.', 4, 6, 0, 7, 0.25f);
    PutGlyph(data, 200, 2, 6, 0, 8, 0.5f);
    for (size_t i = 0; i < 32; ++i)
        data[SLumFontData::kCoverageOffset + i] = static_cast<unsigned char>(i);
    return data;
}

SLumFontData Parse(const std::vector<unsigned char>& data)
{
    SLumFontData font;
    EXPECT_EQ(ParseFontData(data.data(), data.size(), 4096, font), ELumFontError::None);
    return font;
}

TEST(FontFileTest, GlyphRecordsBecomeTextureCoordinatesAndAdvances)
{
    const std::vector<unsigned char> data = SmallFont();
    const SLumFontData font = Parse(data);
    EXPECT_EQ(font.m_uiWidth, 8u);
    EXPECT_EQ(font.m_uiNominalHeight, 4u);
    const SLumFontGlyph& b = font.m_aGlyphs['B'];
    EXPECT_TRUE(b.m_bPresent);
    EXPECT_EQ(b.m_fLeft, 0.5f);
    EXPECT_EQ(b.m_fRight, 0.75f);
    EXPECT_EQ(b.m_fTop, 1.0f);
    EXPECT_EQ(b.m_fBottom, 0.0f);
    EXPECT_EQ(b.m_fAdvance, 2.0f);
    EXPECT_FALSE(font.m_aGlyphs['C'].m_bPresent);
    EXPECT_EQ(font.m_pCoverage, data.data() + SLumFontData::kCoverageOffset);
    EXPECT_EQ(font.m_pCoverage[31], 31);
}

TEST(FontFileTest, BadFontDataIsRefused)
{
    struct SCase
    {
        const char* m_pszWhat;
        std::vector<unsigned char> m_vData;
        ELumFontError m_eError;
        uint32_t m_uiMaxSide = 4096;
    };
    std::vector<SCase> cases;
    auto add = [&cases](const char* pszWhat, ELumFontError eError) {
        cases.push_back({pszWhat, SmallFont(), eError});
        return &cases.back().m_vData;
    };
    PutU32(*add("wrong magic", ELumFontError::WrongMagic), 0, 6667);
    PutU32(*add("zero width", ELumFontError::BadSize), 4, 0);
    PutU32(*add("zero height", ELumFontError::BadSize), 8, 0);
    PutU32(*add("zero nominal height", ELumFontError::BadSize), 12, 0);
    PutU32(*add("wider than the GL limit", ELumFontError::BadSize), 4, 8192);
    // 65536 x 65536 is 2^32 coverage bytes, 0 in 32 bits.
    std::vector<unsigned char>* pWrap = add("width x height of 2^32", ELumFontError::TooShort);
    PutU32(*pWrap, 4, 65536);
    PutU32(*pWrap, 8, 65536);
    cases.back().m_uiMaxSide = 65536;
    PutGlyph(*add("glyph right of the texture", ELumFontError::BadGlyph), 'C', 4, 6, 0, 9, 0.5f);
    PutGlyph(*add("glyph above the texture", ELumFontError::BadGlyph), 'C', 5, 0, 0, 1, 0.5f);
    PutGlyph(*add("advance not a number", ELumFontError::BadGlyph), 'C', 4, 0, 0, 1,
             std::numeric_limits<float>::quiet_NaN());
    PutGlyph(*add("negative advance", ELumFontError::BadGlyph), 'C', 4, 0, 0, 1, -1.0f);
    // A missing glyph's record is not used, whatever it holds.
    std::vector<unsigned char>* pMissing = add("missing glyph out of range", ELumFontError::None);
    PutGlyph(*pMissing, 'C', 99, 99, 99, 99, std::numeric_limits<float>::infinity());
    PutU32(*pMissing, 16 + 24 * 'C' + 16, 0);

    for (const SCase& c : cases)
    {
        SLumFontData font;
        EXPECT_EQ(ParseFontData(c.m_vData.data(), c.m_vData.size(), c.m_uiMaxSide, font), c.m_eError) << c.m_pszWhat;
        if (c.m_eError != ELumFontError::None)
        {
            EXPECT_EQ(font.m_uiNominalHeight, 0u) << c.m_pszWhat;
        }
    }
}

TEST(FontFileTest, EveryTruncatedLengthIsRefusedWithinItsBuffer)
{
    const std::vector<unsigned char> data = SmallFont();
    for (size_t n = 0; n < data.size(); ++n)
    {
        std::unique_ptr<unsigned char[]> pPrefix(new unsigned char[n == 0 ? 1 : n]);
        std::memcpy(pPrefix.get(), data.data(), n);
        SLumFontData font;
        const ELumFontError eError = ParseFontData(pPrefix.get(), n, 4096, font);
        EXPECT_EQ(eError, ELumFontError::TooShort) << n;
    }
}

TEST(FontFileTest, WidthsCountOnlyPrintableBytes)
{
    const SLumFontData font = Parse(SmallFont());
    EXPECT_EQ(FontTextWidth(font, "AB", 1.0f), 6.0f);
    EXPECT_EQ(FontTextWidth(font, "AB", 0.5f), 3.0f);
    EXPECT_EQ(FontTextWidth(font, "A\x01" "C", 1.0f), 4.0f) << "control bytes and missing glyphs add nothing";
    EXPECT_EQ(FontTextWidth(font, "\xC8\xC8", 1.0f), 0.0f) << "bytes above 127 count 0 even with a glyph";
    EXPECT_EQ(FontTextWidth(font, "", 1.0f), 0.0f);
}

TEST(FontFileTest, AlignmentOffsetsPlaceTheTextAroundTheAnchor)
{
    const float kRows[4] = {-10.0f, -5.0f, -1.9f, 0.0f};
    const float kColumns[3] = {0.0f, -3.0f, -6.0f};
    for (int code = -1; code <= 12; ++code)
    {
        float x = 99, y = 99;
        TextAlignmentOffset(code, 6.0f, 10.0f, x, y);
        const bool bKnown = code >= 0 && code <= 11;
        EXPECT_NEAR(x, bKnown ? kColumns[code % 3] : 0.0f, 1e-6f) << code;
        EXPECT_NEAR(y, bKnown ? kRows[code / 3] : 0.0f, 1e-6f) << code;
    }
}

TEST(FontFileTest, TextsWiderThanTheLimitEndInThreeDots)
{
    const SLumFontData font = Parse(SmallFont());
    const struct
    {
        const char* m_pszText;
        float m_fLimit;
        const char* m_pszCut;
    } kCases[] = {
        {"AAAAB", 0.0f, "AAAAB"},     // no limit
        {"AAAAB", 100.0f, "AAAAB"},   // narrower than the limit
        {"AAAAB", 18.0f, "AA..."},    // exactly as wide: the last byte reaches the limit
        {"AAAAB", 9.0f, "..."},       // the third byte reaches it
        {"AAAAB", 12.5f, "A..."},     // the fourth
        {"AB", 1.0f, "."},            // the first byte reaches it
        {"\x01\x01" "AAB", 5.0f, "\x01..."},  // control bytes are cut like the others
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(CutTextToWidth(font, c.m_pszText, 1.0f, c.m_fLimit), c.m_pszCut) << c.m_pszText << " " << c.m_fLimit;
    }
}

// The font the program ships: glyphs for the bytes 32 to 126 only, all inside the texture.
TEST(FontFileTest, ShippedFontHasThePrintableAsciiGlyphs)
{
    const std::string bytes = ReadFileBytes(std::string(SYLVA_TEST_DATA_DIR) + "/../../data/app_data/verdana_large.fnt");
    SLumFontData font;
    ASSERT_EQ(ParseFontData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 4096, font),
              ELumFontError::None);
    for (int c = 0; c < 256; ++c)
    {
        const SLumFontGlyph& g = font.m_aGlyphs[c];
        const bool bPrintable = c >= 32 && c <= 126;
        EXPECT_EQ(g.m_bPresent, bPrintable) << c;
        if (!bPrintable)
            EXPECT_EQ(g.m_fAdvance, 0.0f) << c << ": measuring and drawing would disagree";
        else
        {
            EXPECT_GT(g.m_fAdvance, 0.0f) << c;
            EXPECT_NEAR((g.m_fTop - g.m_fBottom) * font.m_uiHeight, float(font.m_uiNominalHeight), 1e-3f) << c;
            EXPECT_NEAR((g.m_fRight - g.m_fLeft) * font.m_uiWidth, g.m_fAdvance, 1e-3f) << c << ": cells are not stretched";
        }
    }
    EXPECT_GT(font.m_aGlyphs['W'].m_fAdvance, font.m_aGlyphs['i'].m_fAdvance);
}

} // namespace
