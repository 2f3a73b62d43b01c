// SFlare::Evaluate over its edge cases, with flat profiles (no curves: both profiles read 1),
// so that the contribution is (1 - g / half-width) x length x (1 - h / height).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dadedor/details/Flare.h"

namespace {

struct SFlareCase
{
    const char* pszName;
    float a, h;
    float fExpected;
};

}  // namespace

TEST(FlareTest, EvaluateTable)
{
    SFlare flare;
    flare.m_fAngle = 1.0f;
    flare.m_fHalfWidth = 0.5f;
    flare.m_fHeight = 2.0f;
    flare.m_fLength = 3.0f;
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const SFlareCase kCases[] = {
        {"centre at the base", 1.0f, 0.0f, 3.0f},
        {"half way out, half way up", 1.25f, 1.0f, 0.5f * 3.0f * 0.5f},
        {"exactly at the half-width (strict)", 1.5f, 0.0f, 0.0f},
        {"beyond the half-width", 0.2f, 0.0f, 0.0f},
        {"at the height", 1.0f, 2.0f, 0.0f},
        {"above the height", 1.0f, 5.0f, 0.0f},
        {"a whole turn on", 1.0f + 6.2831855f, 0.0f, 3.0f},
        {"a huge angle", 1e30f, 0.0f, -1.0f},
        {"not a number", kNaN, 0.0f, 0.0f},
    };
    for (const SFlareCase& c : kCases)
    {
        const float f = flare.Evaluate(c.a, c.h, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 0.0f);
        EXPECT_TRUE(std::isfinite(f)) << c.pszName;
        if (c.fExpected >= 0.0f)
        {
            EXPECT_NEAR(f, c.fExpected, 1e-4f) << c.pszName;
        }
    }
}

TEST(FlareTest, AroundTheCircleTurnsAndSign)
{
    // Centred just above 0: acts on angles just below a full turn.
    SFlare flare;
    flare.m_fAngle = 0.05f;
    flare.m_fHalfWidth = 0.2f;
    flare.m_fHeight = 1.0f;
    flare.m_fLength = 1.0f;
    EXPECT_GT(flare.Evaluate(6.2f, 0.0f, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 0.0f), 0.0f);
    // n turns are added to the angle; o is subtracted from the width term.
    EXPECT_NEAR(flare.Evaluate(0.05f - 6.2831855f, 0.0f, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 1.0f),
                1.0f, 1e-4f);
    EXPECT_NEAR(flare.Evaluate(0.05f, 0.0f, nullptr, nullptr, nullptr, nullptr, nullptr, 0.25f, 0.0f), 0.75f, 1e-4f);
    // A negative length cuts a groove; a zero height gives nothing.
    flare.m_fLength = -2.0f;
    EXPECT_NEAR(flare.Evaluate(0.05f, 0.0f, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 0.0f), -2.0f, 1e-4f);
    flare.m_fHeight = 0.0f;
    EXPECT_EQ(flare.Evaluate(0.05f, 0.0f, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 0.0f), 0.0f);
}
