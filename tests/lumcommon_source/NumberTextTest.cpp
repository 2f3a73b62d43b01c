#include <clocale>

#include "lumcommon_source/LumNumberText.h"
#include "tests/support/TestFixtures.h"

namespace {

struct SPrintCase
{
    double m_dValue;
    const char* m_pszG;
    const char* m_pszGcvt;
};

const SPrintCase kPrintCases[] = {
    {0.0, "0", "0."},
    {1.0, "1", "1."},
    {0.5, "0.5", "0.5"},
    {-2.25, "-2.25", "-2.25"},
    {123456.0, "123456", "123456."},
    {1234567.0, "1.23457e+06", "1.23457e+06"},
    {1e10, "1e+10", "1.e+10"},
    {0.0001, "0.0001", "0.0001"},
    {0.00001, "1e-05", "1.e-05"},
    {3.14159265, "3.14159", "3.14159"},
};

TEST(NumberTextTest, PrintsLikeTheCLibraryInTheCLocale)
{
    for (const SPrintCase& c : kPrintCases)
    {
        EXPECT_EQ(LumPrintG(c.m_dValue), c.m_pszG) << c.m_dValue;
        EXPECT_EQ(LumGcvt(c.m_dValue), c.m_pszGcvt) << c.m_dValue;
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%g", c.m_dValue);
        EXPECT_EQ(LumPrintG(c.m_dValue), buffer) << "differs from printf for " << c.m_dValue;
    }
    EXPECT_EQ(LumPrintG(0.1234567, 7), "0.1234567");
    EXPECT_EQ(LumPrintInt(-42), "-42");
    EXPECT_EQ(LumPrintHex(0xBEEFu), "beef");
}

struct SParseCase
{
    const char* m_pszText;
    bool m_bOk;
    double m_dValue;
    size_t m_nConsumed;
};

const SParseCase kParseCases[] = {
    {"1.5", true, 1.5, 3},
    {"  -2e3 rest", true, -2000.0, 6},
    {"+0.25", true, 0.25, 5},
    {"7", true, 7.0, 1},
    {".5", true, 0.5, 2},
    {"1,5", true, 1.0, 1},  // a comma is never a decimal separator
    {"", false, 0.0, 0},
    {"abc", false, 0.0, 0},
    {"+-1", false, 0.0, 0},
    {"1e999", true, 1.7976931348623157e308, 5},
};

TEST(NumberTextTest, ParsesLikeStrtodInTheCLocale)
{
    for (const SParseCase& c : kParseCases)
    {
        double d = -99.0;
        size_t n = 0;
        EXPECT_EQ(LumParseDouble(c.m_pszText, d, &n), c.m_bOk) << c.m_pszText;
        if (c.m_bOk)
        {
            EXPECT_EQ(d, c.m_dValue) << c.m_pszText;
            EXPECT_EQ(n, c.m_nConsumed) << c.m_pszText;
        }
        else
        {
            EXPECT_EQ(d, -99.0) << c.m_pszText;
        }
    }
    int i = 0;
    EXPECT_TRUE(LumParseInt(" 42x", i));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(LumParseInt("99999999999", i));
    EXPECT_EQ(i, INT_MAX);
    EXPECT_EQ(LumToInt("nope"), 0);
    EXPECT_EQ(LumToDouble("2.5e1"), 25.0);
}

TEST(NumberTextTest, UserLocaleDoesNotChangeTheText)
{
    // Runs in its own process (one test per process), so changing the locale here is safe.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no comma locale installed";
    EXPECT_EQ(LumPrintG(0.5), "0.5");
    double d = 0.0;
    EXPECT_TRUE(LumParseDouble("0.75", d));
    EXPECT_EQ(d, 0.75);
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
