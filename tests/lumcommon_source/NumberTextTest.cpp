#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "lumcommon_source/LumFormat.h"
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

// The seven-digit form of the mesh value lists, values as 32-bit floats widened to double.
TEST(NumberTextTest, SevenDigitListForm)
{
    const struct
    {
        float m_fValue;
        const char* m_pszText;
    } cases[] = {
        {1.0f, "1."},
        {0.0f, "0."},
        {-2.25f, "-2.25"},
        {0.5f, "0.5"},
        {0.05f, "5.e-002"},
        {0.1f, "0.1"},               // the float 0.100000001 rounds to seven digits
        {1234567.0f, "1234567"},     // exponent 6: no point at all
        {123456.0f, "123456."},
        {12345678.0f, "1.234568e+007"},
        {-0.001234f, "-1.234e-003"},
        {3.14159265f, "3.141593"},
        {0.99999999f, "1."},
        {1e-40f, "9.999946e-041"},   // a denormal float
        {3.4028235e38f, "3.402823e+038"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LumPrintSevenDigits(static_cast<double>(c.m_fValue)), c.m_pszText) << c.m_fValue;
    EXPECT_EQ(LumPrintSevenDigits(std::nan("")), "0.");
    EXPECT_EQ(LumPrintSevenDigits(-HUGE_VAL), "-1.797693e+308");
    std::string appended = "x ";
    LumAppendSevenDigits(appended, 2.0);
    EXPECT_EQ(appended, "x 2.");
}

TEST(NumberTextTest, ThousandsSeparators)
{
    const struct
    {
        int m_nValue;
        const char* m_pszText;
    } cases[] = {{0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1024, "1,024"}, {1200000, "1,200,000"},
                 {999999999, "999,999,999"}, {INT_MAX, "2,147,483,647"}, {-1234, "-1,234"},
                 {INT_MIN, "-2,147,483,648"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatThousands(c.m_nValue), c.m_pszText) << c.m_nValue;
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

// The short decimal texts of model files take a quicker path than from_chars: it must give
// the same bits and stop at the same character, on edge texts and on printed values.
TEST(NumberTextTest, DecimalTextsParseAsFromChars)
{
    auto expectSame = [](const std::string& text) {
        double dWant = -99.0;
        const auto want = std::from_chars(text.data(), text.data() + text.size(), dWant);
        double dGot = -99.0;
        size_t nGot = 0;
        const bool bOk = LumParseDouble(text, dGot, &nGot);
        if (want.ec != std::errc())
            return;  // the refused and clamped texts are the table's above
        ASSERT_TRUE(bOk) << text;
        EXPECT_EQ(std::memcmp(&dGot, &dWant, sizeof(double)), 0) << text << " " << dGot << " " << dWant;
        EXPECT_EQ(nGot, static_cast<size_t>(want.ptr - text.data())) << text;
    };
    const char* const apszEdges[] = {
        "0", "-0", "0.0", "-0.000", "1.", "-.5", ".5e1", "5e", "5e+", "5e-x", "1.5.5", "1e22", "1e23", "9007199254740992",
        "9007199254740993", "900719925474099.3", "1234567890123456789", "12345678901234567890", "0.1", "0.2",
        "0.30000000000000004", "1e-22", "1e-23", "3.4028234663852886e38", "1.17549435e-38", "4.9e-324", "123e-20",
        "0e999", "0.000000000000000000001", "1E5", "1e0005", "2.5x", "7 8", "1e400", "-1e-400", "0x1A", "00012.500",
    };
    for (const char* pszText : apszEdges)
        expectSame(pszText);
    // Printed values at every precision, and random digit strings with a point and an exponent.
    uint64_t uState = 0x9E3779B97F4A7C15ull;
    auto next = [&uState]() {
        uState = uState * 6364136223846793005ull + 1442695040888963407ull;
        return uState >> 11;
    };
    for (int i = 0; i < 20000; ++i)
    {
        const double dScale = std::pow(10.0, static_cast<double>(static_cast<int>(next() % 60) - 30));
        const double dValue = (static_cast<double>(next()) / 9007199254740992.0 - 0.5) * dScale;
        for (int nPrecision = 1; nPrecision <= 17; nPrecision += 4)
            expectSame(LumPrintG(dValue, nPrecision));
        std::string digits;
        const int nDigits = 1 + static_cast<int>(next() % 20);
        for (int d = 0; d < nDigits; ++d)
            digits += static_cast<char>('0' + next() % 10);
        digits.insert(next() % (digits.size() + 1), ".");
        if (next() % 2 == 0)
            digits += "e" + std::to_string(static_cast<int>(next() % 60) - 30);
        expectSame(digits);
        expectSame("-" + digits);
    }
}

// The exact form of saved reals: the shortest text that reads back as the same float, through
// LumParseFloat and through LumParseDouble with a cast (the model readers do both), never
// more than nine significant digits; doubles that are not floats keep all their bits.
TEST(NumberTextTest, ExactRealsReadBackToTheSameBits)
{
    const struct
    {
        float m_fValue;
        const char* m_pszText;
    } cases[] = {
        {0.0f, "0"},         {-0.0f, "-0"},       {1.0f, "1"},       {0.5f, "0.5"},
        {0.1f, "0.1"},       {1234567.0f, "1234567"}, {1e10f, "1e+10"}, {1e-5f, "1e-05"},
        {0.242535844f, "0.24253584"}, {3.4028235e38f, "3.4028235e+38"}, {100.0f, "100"},
        {1383795261440.0f, "1.3837953e+12"},
        // Its shortest text, read as a double and cast, lands on the neighbouring float.
        {7.03853069e-26f, "7.03853069e-26"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LumPrintFloatExact(c.m_fValue), c.m_pszText) << c.m_pszText;
    EXPECT_EQ(LumPrintRealExact(0.25), "0.25");
    EXPECT_EQ(LumPrintRealExact(static_cast<double>(0.1f)), "0.1");
    EXPECT_EQ(LumPrintRealExact(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(LumPrintRealExact(1e-5), "1e-05");
    EXPECT_EQ(LumSignificantDigits("0.0250"), 2u);
    EXPECT_EQ(LumSignificantDigits("-2.5e-2"), 2u);
    EXPECT_EQ(LumSignificantDigits("1200"), 2u);
    EXPECT_EQ(LumSignificantDigits("0"), 0u);

    uint64_t uState = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 200000; ++i)
    {
        uState = uState * 6364136223846793005ull + 1442695040888963407ull;
        const uint32_t uBits = static_cast<uint32_t>(uState >> 32);
        float f = 0.0f;
        std::memcpy(&f, &uBits, sizeof f);
        if (!std::isfinite(f))
            continue;
        const std::string text = LumPrintFloatExact(f);
        float fBack = 0.0f;
        double dBack = 0.0;
        ASSERT_TRUE(LumParseFloat(text, fBack)) << text;
        ASSERT_TRUE(LumParseDouble(text, dBack)) << text;
        const float fCast = static_cast<float>(dBack);
        EXPECT_EQ(std::memcmp(&fBack, &f, sizeof f), 0) << text;
        EXPECT_EQ(std::memcmp(&fCast, &f, sizeof f), 0) << text;
        EXPECT_LE(LumSignificantDigits(text), 9u) << text;
    }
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
