/*
 * Checks the text and colour helpers of AssetText: reading numbers and lists out of text, cutting
 * paths at separators, lowering case, and turning sRGB components into linear light. The helpers
 * are free functions without shared state, so nearly all tests are tables of input and expected
 * result. The number readers are lenient: a word that isn't a number reads as 0 rather than
 * stopping the list, and only the end of the text does that.
 */
#include <cmath>
#include <vector>

#include "dadedor/assets/AssetText.h"
#include "tests/support/TestFixtures.h"

namespace {

class AssetTextTest : public SylvaTest {};

TEST_F(AssetTextTest, NumberWords)
{
    struct SCase
    {
        const char* m_pszWord;
        float m_fValue;
    };
    // Reading stops at the first character that can't continue the number, so "12abc" is 12.
    // Blanks after the e are passed over, which makes "1e 2" equal 100. A zero mantissa stays 0
    // however large the exponent, where multiplying 0 by infinity would give NaN.
    const SCase kCases[] = {
        {"1e3", 1000.0f}, {"1E-2", 0.01f}, {"-0.5", -0.5f}, {"+.25", 0.25f}, {"12abc", 12.0f},
        {"abc", 0.0f},    {"", 0.0f},      {"  7", 7.0f},   {"2.9", 2.9f},   {"1e 2", 100.0f},
        {"3.", 3.0f},     {"-", 0.0f},     {"0e999", 0.0f}, {"1e999", INFINITY},
    };
    for (const SCase& c : kCases)
        EXPECT_FLOAT_EQ(ParseNumberText(c.m_pszWord), c.m_fValue) << "'" << c.m_pszWord << "'";
    // The minus sign survives even without digits, giving negative zero. That compares equal to 0,
    // so only the sign bit can show it.
    EXPECT_TRUE(std::signbit(ParseNumberText("-x")));
}

TEST_F(AssetTextTest, ListsFillEveryStrideAndKeepMissingEntries)
{
    struct SPair
    {
        // The -1 defaults mark entries the parser hasn't written.
        float m_fA = -1.0f;
        int32_t m_nB = -1;
    };
    std::vector<SPair> v(4);
    // Both lists fill the same array, each its own member, by stepping a whole SPair at a time.
    // The return value counts the words read: three here, so the fourth entry keeps its default.
    EXPECT_EQ(ParseFloatList(" 1.5\t-2e1\n3", &v[0].m_fA, sizeof(SPair), 4), 3u);
    EXPECT_EQ(ParseIntList("7 -8 x 99999999999", &v[0].m_nB, sizeof(SPair), 4), 4u);
    EXPECT_FLOAT_EQ(v[0].m_fA, 1.5f);
    EXPECT_FLOAT_EQ(v[1].m_fA, -20.0f);
    EXPECT_FLOAT_EQ(v[2].m_fA, 3.0f);
    EXPECT_FLOAT_EQ(v[3].m_fA, -1.0f);  // the text ran out
    EXPECT_EQ(v[0].m_nB, 7);
    EXPECT_EQ(v[1].m_nB, -8);
    EXPECT_EQ(v[2].m_nB, 0);            // a word without digits
    EXPECT_EQ(v[3].m_nB, 0x7FFFFFFF);   // clamped to 32 bits

    // A list longer than its count is read only up to the count.
    float af[2] = {0, 0};
    EXPECT_EQ(ParseFloatList("4 5 6", af, sizeof(float), 2), 2u);
    EXPECT_EQ(af[1], 5.0f);
}

TEST_F(AssetTextTest, FloatTokensStopOnlyAtTheEnd)
{
    // The first number ends at the x, and the pointer is left there. The next call has to move
    // past the x although it yields no digits, or a reading loop would not end.
    const std::string text = "  -3.5e+1x 4";
    const char* p = text.data();
    const char* pEnd = p + text.size();
    float f = 1.0f;
    ASSERT_TRUE(ReadFloatToken(&p, pEnd, f));
    EXPECT_FLOAT_EQ(f, -35.0f);
    ASSERT_TRUE(ReadFloatToken(&p, pEnd, f));  // "x" holds no digits: 0, skipped
    EXPECT_EQ(f, 0.0f);
    ASSERT_TRUE(ReadFloatToken(&p, pEnd, f));
    EXPECT_EQ(f, 4.0f);
    // At the end the value is set to 0 as well, so the last number doesn't linger in the caller's
    // variable.
    EXPECT_FALSE(ReadFloatToken(&p, pEnd, f));
    EXPECT_EQ(f, 0.0f);
}

// The fraction digits are summed before they are added to the integer part: texts whose
// digits added one by one to the integer part would round away read as the nearest float.
TEST_F(AssetTextTest, FractionsAreSummedBeforeTheyAreAdded)
{
    const struct
    {
        const char* pszText;
        float fValue;
    } aCases[] = {{"3.14159", 3.14159f}, {"12.3456789", 12.3456789f}, {"-3.14159", -3.14159f},
                  {"0.999877", 0.999877f}, {"1024.75", 1024.75f}, {"2.5e1", 25.0f}};
    for (const auto& c : aCases)
    {
        const std::string text = c.pszText;
        const char* p = text.data();
        float f = 0.0f;
        ASSERT_TRUE(ReadFloatToken(&p, p + text.size(), f)) << c.pszText;
        // Compares exactly instead of with EXPECT_FLOAT_EQ, whose tolerance of a few units in the
        // last place would hide the rounding this test is about.
        EXPECT_EQ(f, c.fValue) << c.pszText;
        EXPECT_EQ(ParseNumberText(text), c.fValue) << c.pszText;
    }
}

TEST_F(AssetTextTest, SplitAtTheLastCharacter)
{
    EXPECT_EQ(TextAfterLast("/a/tree.obj#Leaves", '#'), "Leaves");
    EXPECT_EQ(TextBeforeLast("/a/tree.obj#Leaves", '#'), "/a/tree.obj");
    // Without the separator the two halves differ: the part after it is empty, and the part before
    // it is the whole text.
    EXPECT_EQ(TextAfterLast("/a/tree.obj", '#'), "");
    EXPECT_EQ(TextBeforeLast("/a/tree.obj", '#'), "/a/tree.obj");
    EXPECT_EQ(TextAfterLast("a#b#c", '#'), "c");
    EXPECT_EQ(TextBeforeLast("a#b#c", '#'), "a#b");
}

} // namespace

namespace {

TEST_F(AssetTextTest, PathPartsAtTheLastSeparatorOfASet)
{
    struct SCase
    {
        const char* m_pszText;
        const char* m_pszSet;
        const char* m_pszThrough;  // TextThroughLastOf
        const char* m_pszAfter;    // TextAfterLastOfOrAll
    };
    // Whichever character of the set comes last decides the cut, so mixed slashes work. The two
    // results joined together give the input back. With no match, or with an empty set, the whole
    // text counts as the part after the cut.
    const SCase kCases[] = {
        {"C:\\maps/bark.png", "/\\", "C:\\maps/", "bark.png"},
        {"C:/maps\\bark.png", "/\\", "C:/maps\\", "bark.png"},
        {"bark.png", "/\\", "", "bark.png"},
        {"/maps/", "/\\", "/maps/", ""},
        {"", "/\\", "", ""},
        {"a/b", "", "", "a/b"},
        {"tree.bark.png", ".", "tree.bark.", "png"},
    };
    for (const SCase& c : kCases)
    {
        EXPECT_EQ(TextThroughLastOf(c.m_pszText, c.m_pszSet), c.m_pszThrough) << c.m_pszText;
        EXPECT_EQ(TextAfterLastOfOrAll(c.m_pszText, c.m_pszSet), c.m_pszAfter) << c.m_pszText;
    }
    EXPECT_EQ(TextAfterLast("tree.bark.png", '.'), "png");
    EXPECT_EQ(TextBeforeLast("tree.bark.png", '.'), "tree.bark");
    // An asset named after its file.
    EXPECT_EQ(TextAfterLastOfOrAll(TextBeforeLast("C:\\maps/bark.v2.png", '.'), "/\\"), "bark.v2");
}

TEST_F(AssetTextTest, LowerCaseTouchesOnlyAsciiCapitals)
{
    // The characters @ and [ sit just outside A to Z, and ` and { just outside a to z, so an
    // off-by-one range would show. The two high bytes must not be altered by the locale.
    std::string text = "AbZ@[`{\xC4\xD6 09";
    MakeLowerCase(text);
    EXPECT_EQ(text, "abz@[`{\xC4\xD6 09");
    std::string empty;
    MakeLowerCase(empty);
    EXPECT_TRUE(empty.empty());
}

TEST_F(AssetTextTest, FloatTokensOfTheUsualNotation)
{
    struct SCase
    {
        const char* m_pszText;
        std::vector<float> m_vValues;
    };
    const SCase kCases[] = {
        {" -12.5e-1 7", {-1.25f, 7.0f}},
        {"3e2", {300.0f}},
        {"1e+3", {1000.0f}},
        {"+", {0.0f}},
        {"\t\r\n", {}},
        {"", {}},
    };
    for (const SCase& c : kCases)
    {
        const std::string text = c.m_pszText;
        const char* p = text.data();
        const char* pEnd = p + text.size();
        std::vector<float> vRead;
        float f = 0.0f;
        // Blank or empty text must give no value at all, whereas a lone "+" is a token worth 0.
        while (ReadFloatToken(&p, pEnd, f))
            vRead.push_back(f);
        EXPECT_EQ(vRead, c.m_vValues) << "'" << c.m_pszText << "'";
        EXPECT_EQ(p, pEnd);
    }
}

TEST_F(AssetTextTest, SrgbComponentsToLinearLight)
{
    struct SCase
    {
        float m_fIn, m_fOut;
    };
    // 0.04045 is the upper end of the straight part of the sRGB curve, where the value is divided
    // by 12.92. Above it the power form applies: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.21404.
    const SCase kCases[] = {
        {0.0f, 0.0f}, {0.04045f, 0.04045f / 12.92f}, {1.0f, 1.0f}, {0.5f, 0.2140411f},
    };
    for (const SCase& c : kCases)
    {
        const LumVector3 rgb = ColorToLinearRgb(LumVector3{c.m_fIn, c.m_fIn, c.m_fIn});
        EXPECT_FLOAT_EQ(rgb.x, c.m_fOut) << c.m_fIn;
        EXPECT_FLOAT_EQ(rgb.z, c.m_fOut) << c.m_fIn;
    }
    const LumVector4 rgba = ColorToLinearRgba(LumVector4{1.0f, 0.5f, 0.0f, 0.5f});
    EXPECT_FLOAT_EQ(rgba.y, 0.2140411f);
    EXPECT_EQ(rgba.w, 0.5f);  // alpha unchanged
}

} // namespace
