// How a camera takes its place from a matrix, and the navigation preferences.
#include <cmath>
#include <limits>

#include "lumcommon_source/LumCameraPlacement.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "tests/support/TestFixtures.h"

namespace {

LumMatrix4 Rows(std::initializer_list<float> values)
{
    LumMatrix4 m;
    int i = 0;
    for (float f : values)
        m.m_af[i++] = f;
    return m;
}

// The rotation part of the axis and angle as a matrix (rows 0 to 2).
LumMatrix4 RotationOf(const SLumAxisAngle& rotation)
{
    LumMatrix4 m;
    m.RotateAxisAngleRecord(rotation);
    return m;
}

struct SPlacementCase
{
    const char* m_pszName;
    LumMatrix4 m_matrix;
    bool m_bHasScale;
    LumVector3 m_vecScale;
    float m_fUniform;
    LumMatrix4 m_rotation;  // expected rows 0 to 2
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(CameraPlacementTest, MatricesSplitIntoScaleTranslationAndRotation)
{
    LumMatrix4 quarterTurn;
    quarterTurn.RotateAxisAngle({0, 0, 1}, 90.0f);
    LumMatrix4 turnedAndScaled = quarterTurn;
    for (int i = 0; i < 12; ++i)
        turnedAndScaled.m_af[i] *= 3.0f;
    turnedAndScaled.m_af[12] = 4;

    const SPlacementCase kCases[] = {
        {"uniform scale 2", Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}), true, {1, 1, 1}, 2.0f, {}},
        {"x smallest", Rows({1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1}), true, {1, 2, 3}, 1.0f, {}},
        // Two equal smallest lengths: the rule falls through to z.
        {"tie goes to z", Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}), true, {0.5f, 0.5f, 1}, 2.0f, {}},
        {"quarter turn scaled 3", turnedAndScaled, true, {1, 1, 1}, 3.0f, quarterTurn},
        // A mirror: the rotation comes from the negated orthonormal rows (half a turn about x).
        {"mirrored", Rows({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), true, {1, 1, 1}, 1.0f,
         Rows({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1})},
        {"zero matrix", Rows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), false, {1, 1, 1}, 1.0f, {}},
        // A flat matrix: the missing row becomes the unit z row.
        {"flat", Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 5, 0, 0, 1}), false, {1, 1, 1}, 1.0f, {}},
    };
    for (const SPlacementCase& c : kCases)
    {
        SLumCameraPlacement placement;
        ASSERT_TRUE(ComputeCameraPlacement(c.m_matrix, placement)) << c.m_pszName;
        EXPECT_EQ(placement.m_bHasScale, c.m_bHasScale) << c.m_pszName;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(placement.m_vecScale[i], c.m_vecScale[i], 1e-6f) << c.m_pszName << " scale " << i;
        EXPECT_NEAR(placement.m_fUniform, c.m_fUniform, 1e-6f) << c.m_pszName;
        EXPECT_EQ(placement.m_vecTranslation, c.m_matrix.GetTranslation()) << c.m_pszName;
        const LumMatrix4 rotation = RotationOf(placement.m_rotation);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(rotation.At(r, col), c.m_rotation.At(r, col), 1e-5f)
                    << c.m_pszName << " rotation " << r << "," << col;
    }
}

TEST(CameraPlacementTest, MatricesThatAreNotFiniteAreRefused)
{
    const int kElements[] = {0, 5, 10, 13, 15};
    for (int i : kElements)
        for (float bad : {kNaN, kInf, -kInf})
        {
            LumMatrix4 m;
            m.m_af[i] = bad;
            SLumCameraPlacement placement;
            placement.m_fUniform = 7.0f;
            EXPECT_FALSE(ComputeCameraPlacement(m, placement)) << "element " << i << " = " << bad;
            EXPECT_EQ(placement.m_fUniform, 7.0f) << "the output stays untouched";
        }
    // Finite but huge: the lengths overflow a float, so nothing sensible comes out either.
    SLumCameraPlacement placement;
    EXPECT_FALSE(ComputeCameraPlacement(Rows({3e38f, 3e38f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), placement));
}

TEST(CameraPlacementTest, NavigationPreferencesStartFalseAndKeepWhatIsSet)
{
    bool abFlags[3] = {true, true, true};
    GetGlobalDisplayFlags(abFlags[0], abFlags[1], abFlags[2]);
    EXPECT_FALSE(abFlags[0] || abFlags[1] || abFlags[2]);
    SetGlobalDisplayFlags(true, false, true);
    GetGlobalDisplayFlags(abFlags[0], abFlags[1], abFlags[2]);
    EXPECT_TRUE(abFlags[0]);
    EXPECT_FALSE(abFlags[1]);
    EXPECT_TRUE(abFlags[2]);
    SetGlobalDisplayFlags(false, false, false);
}

} // namespace
