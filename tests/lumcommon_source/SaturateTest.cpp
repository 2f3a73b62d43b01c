// Float-to-integer conversions are defined for every input: the integer part for values in
// range, the type's bounds beyond it, the chosen value for NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "lumcommon_source/LumSaturate.h"

TEST(SaturateTest, EveryInputGivesADefinedInteger)
{
    const double dInf = std::numeric_limits<double>::infinity();
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    struct SCase
    {
        double m_dValue;
        int32_t m_nInt;     // LumSaturateInt (NaN gives 0)
        int32_t m_nRound;   // LumSaturateRound
        uint8_t m_ucByte;   // LumSaturateCast<uint8_t>
    };
    // The rows separate truncation from rounding: -0.5 truncates to 0 but rounds away from zero to
    // -1, and 2147483646.6 reaches INT32_MAX only when rounded. The byte column truncates as well,
    // so 255.9 gives 255.
    const SCase cases[] = {
        {0.0, 0, 0, 0},
        {2.7, 2, 3, 2},
        {-2.7, -2, -3, 0},
        {-0.5, 0, -1, 0},
        {255.9, 255, 256, 255},
        {256.0, 256, 256, 255},
        {2147483647.0, INT32_MAX, INT32_MAX, 255},
        {2147483646.6, 2147483646, INT32_MAX, 255},
        {-2147483648.0, INT32_MIN, INT32_MIN, 0},
        {1e38, INT32_MAX, INT32_MAX, 255},
        {-1e38, INT32_MIN, INT32_MIN, 0},
        {dInf, INT32_MAX, INT32_MAX, 255},
        {-dInf, INT32_MIN, INT32_MIN, 0},
        {dNaN, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(LumSaturateInt(c.m_dValue), c.m_nInt) << c.m_dValue;
        EXPECT_EQ(LumSaturateRound(c.m_dValue), c.m_nRound) << c.m_dValue;
        EXPECT_EQ(LumSaturateCast<uint8_t>(c.m_dValue), c.m_ucByte) << c.m_dValue;
    }
    // The second argument replaces the default answer of 0 for NaN.
    EXPECT_EQ(LumSaturateInt(dNaN, -7), -7);
    EXPECT_EQ(LumSaturateCast<int64_t>(dInf), INT64_MAX);
    // 9.3e18 is finite but lies above 2^63, about 9.22e18, so the bound is checked without
    // infinity.
    EXPECT_EQ(LumSaturateCast<int64_t>(9.3e18), INT64_MAX);
    EXPECT_EQ(LumSaturateCast<uint32_t>(4294967295.5), UINT32_MAX);
    EXPECT_EQ(LumSaturateCast<uint32_t>(-1.0), 0u);
    // A constant expression may not contain an out-of-range conversion, so this compiles only if
    // the bound is tested before the cast.
    static_assert(LumSaturateInt(1e300) == INT32_MAX, "usable in constant expressions");
}

// The float form gives LumSaturateInt's answers, at the bounds of the range and past them.
TEST(SaturateTest, TheFloatFormGivesTheAnswersOfTheDoubleForm)
{
    const float fInf = std::numeric_limits<float>::infinity();
    const float fMax = std::numeric_limits<float>::max();
    // Floats just below 2^31 are 128 apart, which makes this the largest float that still fits in
    // an int32_t.
    const float fBelowTop = std::nextafter(2147483648.0f, 0.0f);  // 2147483520
    // Below -2^31 the spacing is 256, so this is -2147483904, the first float past the lower
    // bound; -2^31 itself still fits.
    const float fBelowBottom = std::nextafter(-2147483648.0f, -fInf);
    const float fTiny = std::numeric_limits<float>::denorm_min();
    const float values[] = {0.0f, -0.0f, 0.5f, -0.5f, 2.7f, -2.7f, 16777217.0f, fTiny,
                            // The range's ends and past them.
                            fBelowTop, -fBelowTop, 2147483648.0f, -2147483648.0f, fBelowBottom, fMax, -fMax, fInf,
                            -fInf, std::numeric_limits<float>::quiet_NaN()};
    // Widening a float to double is exact, so the double form can serve as the reference for each
    // value here.
    for (const float f : values)
        EXPECT_EQ(LumSaturateIntOfFloat(f), LumSaturateInt(f)) << f;
    EXPECT_EQ(LumSaturateIntOfFloat(-std::numeric_limits<float>::quiet_NaN(), -7), -7);
}
