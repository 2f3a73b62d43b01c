// The leaf frame helpers: angles, turns toward a direction, local orientation, sensitivity,
// final adjustments and the direction packing, including the antiparallel cases whose cross
// product vanishes (they must turn about a defined axis and never give NaN).
#include <gtest/gtest.h>

#include <cmath>

#include "dadedor/leaves/LeafOrientation.h"

namespace {

using namespace LeafFrame;

bool IsFinite(const LumMatrix3& M)
{
    for (float f : M.m_af)
        if (!std::isfinite(f))
            return false;
    return true;
}

bool IsOrthonormal(const LumMatrix3& M, float fTolerance = 1e-4f)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            const float d = M.GetRow(r).Dot(M.GetRow(c));
            if (std::fabs(d - (r == c ? 1.0f : 0.0f)) > fTolerance)
                return false;
        }
    return true;
}

void ExpectNear(const LumVector3& a, const LumVector3& b, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// A frame whose face (row 2) points along n, built from the identity by turns.
LumMatrix3 FacingDown()
{
    LumMatrix3 M;
    M.RotateX(180.0f);  // row 2 = -Z
    return M;
}

}  // namespace

TEST(LeafFrameTest, AnglesFollowTheConventions)
{
    struct
    {
        LumVector3 u, v;
        float fAngle;
    } cases[] = {
        {{1, 0, 0}, {1, 0, 0}, 0.0f},   {{1, 0, 0}, {0, 1, 0}, 90.0f}, {{1, 0, 0}, {-2, 0, 0}, 180.0f},
        {{0, 0, 0}, {0, 1, 0}, 0.0f},   {{3, 0, 0}, {0, 0, 0}, 0.0f},  {{1, 1, 0}, {1, 0, 0}, 45.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Angle(c.u, c.v), c.fAngle, 1e-3f);
}

// Turning u toward its opposite has no cross product to turn about: the axis falls back to the
// preferred vector made perpendicular, else to a world axis; it is never zero or NaN.
TEST(LeafFrameTest, AntiparallelTurnsHaveADefinedAxis)
{
    const LumVector3 cases[][3] = {
        {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, -1}, {0, 0, 1}, {0, 0, 5}},   // preferred along u: a world axis
        {{1, 2, 3}, {-2, -4, -6}, {0, 0, 0}}, // no preferred vector at all
    };
    for (const auto& c : cases)
    {
        const LumVector3 axis = TurnAxis(c[0], c[1], c[2]);
        EXPECT_NEAR(axis.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(axis.Dot(c[0].Normalized()), 0.0f, 1e-5f);
    }
    EXPECT_EQ(TurnAxis(LumVector3{}, LumVector3{0, 0, 1}, LumVector3{1, 0, 0}), LumVector3{});
}

// "Local Orientation:Sky influence" 1 makes the face point straight up from anywhere, straight
// down included.
TEST(LeafFrameTest, SkyInfluenceTurnsTheFaceUpFromAnyStart)
{
    LumMatrix3 tilted;
    tilted.RotateX(70.0f);
    LumMatrix3 sideways;
    sideways.RotateY(90.0f);
    for (const LumMatrix3& start : {tilted, sideways, FacingDown()})
    {
        LumMatrix3 M = start;
        ApplyLocalOrientation(M, 1.0f, 0.0f, 0.0f, 0.0f, false, LumVector3{1, 0, 0});
        ASSERT_TRUE(IsFinite(M));
        EXPECT_TRUE(IsOrthonormal(M));
        ExpectNear(M.GetRow(2), LumVector3{0, 0, 1});
    }
}

// Align and face turn the other way on the other side; fold turns the leaf's Y toward the
// radial direction by the fraction.
TEST(LeafFrameTest, LocalOrientationMirrorsAlignAndFaceOnTheOtherSide)
{
    LumMatrix3 a, b;
    ApplyLocalOrientation(a, 0.0f, 0.0f, 0.5f, 0.25f, false, LumVector3{1, 0, 0});
    ApplyLocalOrientation(b, 0.0f, 0.0f, -0.5f, -0.25f, true, LumVector3{1, 0, 0});
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m_af[i], b.m_af[i], 1e-5f);

    // Y = (0, 1, 0) folded halfway toward (0, 0, 1) about the leaf's own X axis.
    LumMatrix3 fold;
    ApplyLocalOrientation(fold, 0.0f, 0.5f, 0.0f, 0.0f, false, LumVector3{0, 0, 1});
    EXPECT_NEAR(Angle(fold.GetRow(1), LumVector3{0, 1, 0}), 45.0f, 1e-3f);
    EXPECT_NEAR(Angle(fold.GetRow(1), LumVector3{0, 0, 1}), 45.0f, 1e-3f);
}

// The parent sensitivity turns the face away from the anchor point; the sky sensitivity rolls
// the face toward up about the leaf's length.
TEST(LeafFrameTest, SensitivityTurnsAwayFromTheAnchorAndRollsUp)
{
    LumMatrix3 M;
    ApplySensitivity(M, 0.0f, 1.0f, LumVector3{5, 0, 0}, 1.0f, LumVector3{}, false);
    ExpectNear(M.GetRow(2), LumVector3{1, 0, 0});
    EXPECT_TRUE(IsOrthonormal(M));

    // The face directly toward the anchor (antiparallel to the way out) still turns, finitely.
    LumMatrix3 inward;
    inward.RotateY(-90.0f);  // row 2 = -X
    ApplySensitivity(inward, 0.0f, 1.0f, LumVector3{5, 0, 0}, 1.0f, LumVector3{}, false);
    ASSERT_TRUE(IsFinite(inward));
    ExpectNear(inward.GetRow(2), LumVector3{1, 0, 0});

    // A leaf lying along +X with its face along +Y: a full sky roll brings the face up.
    LumMatrix3 roll;
    roll.SetRow(0, LumVector3{0, 0, 1});
    roll.SetRow(1, LumVector3{1, 0, 0});
    roll.SetRow(2, LumVector3{0, 1, 0});
    ApplySensitivity(roll, 1.0f, 0.0f, LumVector3{}, 1.0f, LumVector3{}, false);
    ExpectNear(roll.GetRow(2), LumVector3{0, 0, 1});
    ExpectNear(roll.GetRow(1), LumVector3{1, 0, 0});
}

// Droop sinks the tip; a negative droop sinks it the same way (the lower tip wins), and a tip
// pointing straight up (its reverse antiparallel to up) droops without NaN.
TEST(LeafFrameTest, DroopSinksTheTipWhicheverItsSign)
{
    LumMatrix3 level;  // Y along +Y, level
    LumMatrix3 up;
    up.RotateX(90.0f);  // Y = +Z: the tip straight up
    for (const LumMatrix3& start : {level, up})
    {
        LumMatrix3 a = start, b = start;
        ApplyFinalAdjustments(a, 0.0f, 0.0f, 0.0f, 0.5f, false, false);
        ApplyFinalAdjustments(b, 0.0f, 0.0f, 0.0f, -0.5f, false, false);
        ASSERT_TRUE(IsFinite(a));
        ASSERT_TRUE(IsFinite(b));
        EXPECT_TRUE(IsOrthonormal(a));
        EXPECT_LT(a.GetRow(1).z, start.GetRow(1).z + 1e-6f);
        EXPECT_NEAR(a.GetRow(1).z, b.GetRow(1).z, 1e-5f);
    }
    LumMatrix3 turned;
    ApplyFinalAdjustments(turned, 0.5f, 0.0f, 0.0f, 0.0f, false, false);
    ExpectNear(turned.GetRow(1), LumVector3{0, 0, 1});
}

TEST(LeafFrameTest, PackDirectionKeepsEachComponentInItsDigits)
{
    EXPECT_FLOAT_EQ(PackDirection(LumVector3{0, 0, 1}), 50.0f + 0.5f + 0.0099f);
    EXPECT_FLOAT_EQ(PackDirection(LumVector3{1, 0, 0}), 100.0f + 0.5f + 0.005f);
    EXPECT_FLOAT_EQ(PackDirection(LumVector3{-1, -1, -1}), 0.0f);
    EXPECT_LT(PackDirection(LumVector3{0, 1, 0}), 51.0f);
}
