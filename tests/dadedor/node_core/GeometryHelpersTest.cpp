// The vector helpers shared by the branch code, and the packed wind anchor key.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/branch/WindKeys.h"
#include "dadedor/node_core/SpineVertex.h"
#include "lumcommon_source/LumBezierSpline.h"

namespace {

LumVector3 V(float x, float y, float z) { return {x, y, z}; }

}  // namespace

TEST(GeometryHelpersTest, AngleBetweenClampsAndNeverGivesNaN)
{
    struct Case
    {
        LumVector3 a, b;
        float fExpected;
    } cases[] = {
        {V(1, 0, 0), V(1, 0, 0), 0.0f},          {V(1, 0, 0), V(-1, 0, 0), 180.0f},
        {V(1, 0, 0), V(0, 2, 0), 90.0f},          {V(0, 0, 0), V(1, 0, 0), 0.0f},
        {V(1e-30f, 0, 0), V(1, 0, 0), 0.0f},     {V(1, 0.1f, 0), V(1, 0, 0), 5.7106f},
    };
    for (const Case& c : cases)
    {
        const float f = AngleBetween(c.a, c.b);
        EXPECT_FALSE(std::isnan(f));
        EXPECT_NEAR(f, c.fExpected, 1e-3f) << c.a.x << " " << c.a.y;
    }
}

// The comparisons answer as the angles themselves would, at the edges where the arc cosine is
// skipped: cosines just below 1, exactly 1 and -1, zero and NaN lengths, and angles that differ by
// less than their rounding or by a little more.
TEST(GeometryHelpersTest, AngleComparisonsAgreeWithTheAngles)
{
    const float fNaN = std::nanf("");
    const LumVector3 vectors[] = {
        V(1, 0, 0),        V(-1, 0, 0),           V(0, 1, 0),          V(1, 1e-4f, 0),       V(1, 3e-4f, 0),
        V(1, 3.1e-4f, 0),  V(1, -3e-4f, 0),       V(1, 1e-2f, 0),      V(1, 0.010001f, 0),   V(-1, 1e-3f, 0),
        V(0, 0, 0),        V(1e-30f, 0, 0),       V(fNaN, 0, 0),       V(0.6f, 0.8f, 0),     V(0.6f, 0.8000001f, 0),
        V(3, 4, 12),       V(3, 4.00004f, 12),    V(-2, 5, 1e-3f),     V(1, 1, 1),           V(1, 1, 1.00001f),
    };
    for (const LumVector3& a : vectors)
        for (const LumVector3& b : vectors)
        {
            for (float fDegrees : {0.0f, 0.001f, 0.0196f, 0.02f, 1.0f})
                EXPECT_EQ(AngleBetweenExceeds(a, b, fDegrees), AngleBetween(a, b) > fDegrees)
                    << a.x << " " << a.y << " " << b.x << " " << b.y << " " << fDegrees;
            for (const LumVector3& c : vectors)
                EXPECT_EQ(AngleBetweenNoWider(a, V(1, 0, 0), b, c), AngleBetween(a, V(1, 0, 0)) <= AngleBetween(b, c))
                    << a.x << " " << a.y << " " << b.x << " " << b.y << " " << c.x << " " << c.y;
        }
}

// The turn about an axis is the identity turned by RotateAxisAngle, bit for bit: signed zeros,
// zero axes and angles that make the rows NaN included.
TEST(GeometryHelpersTest, AxisRotationMatchesTheTurnedIdentityBitForBit)
{
    const float fInf = std::numeric_limits<float>::infinity();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        LumVector3 axis;
        float fAngle;
    } cases[] = {
        {V(0, 0, 1), 30.0f},        {V(-0.0f, 0, 1), -45.0f},   {V(0, -0.0f, -1), 180.0f},
        {V(0.6f, 0.8f, 0), 90.0f},  {V(0.267f, -0.534f, 0.802f), 12.5f}, {V(1, 0, 0), 0.0f},
        {V(-0.0f, -0.0f, 1), -0.0f}, {V(0, 0, 0), 40.0f},        {V(0, 1, 0), fInf},
        {V(0, 1, 0), fNaN},         {V(fInf, 0, 0), 10.0f},      {V(1e30f, 1e30f, 0), 20.0f},
        // Every sign on the three components (each off-diagonal entry's sine term), a denormal
        // component, the smallest angle and a huge finite one.
        {V(-0.48f, 0.6f, -0.64f), 271.0f}, {V(0.48f, -0.6f, 0.64f), -33.3f}, {V(1e-40f, -1, 0), 1e-45f},
        {V(-1, -0.0f, 0), -720.5f},  {V(0.577f, 0.577f, -0.577f), 1e30f},
    };
    for (const Case& c : cases)
    {
        LumMatrix3 expected;
        expected.RotateAxisAngle(c.axis, c.fAngle);
        const LumMatrix3 actual = AxisRotation(c.axis, c.fAngle);
        for (int i = 0; i < 9; ++i)
        {
            uint32_t a = 0, e = 0;
            std::memcpy(&a, &actual.m_af[i], 4);
            std::memcpy(&e, &expected.m_af[i], 4);
            EXPECT_EQ(a, e) << "axis " << c.axis.x << " " << c.axis.y << " " << c.axis.z << " angle " << c.fAngle
                            << " entry " << i;
        }
    }
}

// The tilt about -X is RotateAxisAngle's to the bit whatever angle the thread tilted by before:
// angles repeated, changed and taken again, zeros of either sign, tiny, huge, infinite and NaN,
// on a turned frame and on one with signed zeros, infinities and NaN.
TEST(GeometryHelpersTest, TiltAboutMinusXIsRotateAxisAnglesBitForBit)
{
    const float fInf = std::numeric_limits<float>::infinity();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float afAngles[] = {45.0f, 45.0f, 90.0f, 45.0f, 0.0f, -0.0f, -0.0f, 0.0f, 1e-40f,
                              -171.3f, 1e30f, fInf, fNaN, fNaN, -45.0f, 45.0f};
    LumMatrix3 turned;
    turned.RotateAxisAngle(0.267f, -0.534f, 0.802f, 33.0f);
    const LumMatrix3 frames[] = {
        turned,
        LumMatrix3::FromArray(std::array<float, 9>{-0.0f, 1.0f, -0.0f, 0.5f, fInf, 2.0f, 0.0f, fNaN, -1.0f}.data()),
    };
    for (float fAngle : afAngles)
        for (const LumMatrix3& frame : frames)
        {
            LumMatrix3 expected = frame, actual = frame;
            expected.RotateAxisAngle(-1.0f, 0.0f, 0.0f, fAngle);
            TiltAboutMinusX(actual, fAngle);
            EXPECT_EQ(std::memcmp(expected.m_af, actual.m_af, sizeof(actual.m_af)), 0)
                << "angle " << fAngle << " frame " << &frame - frames;
        }
}

// Both turns and their rows 0 are RotateZ's to the bit: small, large and negative angles, zeros
// of either sign, infinities and NaN, on frames with signed zeros, infinities and NaN.
TEST(GeometryHelpersTest, BothWayTurnsAreRotateZsBitForBit)
{
    const float fInf = std::numeric_limits<float>::infinity();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float afAngles[] = {30.0f,  -45.0f, 180.0f, -180.0f, 0.0f,      -0.0f, 1e-30f, -7e-4f,
                              359.9f, 1e6f,   -3e9f,  1e38f,   FLT_MIN,   fInf,  -fInf,  fNaN};
    LumMatrix3 turned;
    turned.RotateAxisAngle(0.267f, -0.534f, 0.802f, 33.0f);
    const LumMatrix3 frames[] = {
        LumMatrix3(),
        turned,
        LumMatrix3::FromArray(std::array<float, 9>{-0.0f, 1.0f, -0.0f, 0.5f, -0.0f, 2.0f, 0.0f, -0.0f, -1.0f}.data()),
        LumMatrix3::FromArray(std::array<float, 9>{fInf, 0.0f, 1.0f, 0.0f, fNaN, 0.0f, -fInf, 1.0f, 0.0f}.data()),
    };
    const auto same = [](const LumMatrix3& a, const LumMatrix3& b) { return std::memcmp(a.m_af, b.m_af, sizeof a.m_af) == 0; };
    for (const LumMatrix3& frame : frames)
        for (const float fAngle : afAngles)
        {
            LumMatrix3 plus = frame, minus = frame, expectedPlus = frame, expectedMinus = frame;
            const CZTurnBothWays turns(fAngle, frame);
            turns.Apply(true, plus);
            turns.Apply(false, minus);
            expectedPlus.RotateZ(fAngle);
            expectedMinus.RotateZ(-fAngle);
            EXPECT_TRUE(same(plus, expectedPlus)) << "angle " << fAngle << " frame " << frame.m_af[0];
            EXPECT_TRUE(same(minus, expectedMinus)) << "angle " << fAngle << " frame " << frame.m_af[0];
            const LumVector3 rows[2] = {turns.PlusRow0(), turns.MinusRow0()};
            EXPECT_EQ(std::memcmp(&rows[0], expectedPlus.m_af, sizeof rows[0]), 0) << "angle " << fAngle;
            EXPECT_EQ(std::memcmp(&rows[1], expectedMinus.m_af, sizeof rows[1]), 0) << "angle " << fAngle;
        }
}

TEST(GeometryHelpersTest, PointToSegmentClampsAtBothEnds)
{
    struct Case
    {
        LumVector3 P, A, B, Q;
        float fDistance;
    } cases[] = {
        {V(5, 1, 0), V(0, 0, 0), V(2, 0, 0), V(2, 0, 0), std::sqrt(10.0f)},  // beyond B
        {V(-3, 4, 0), V(0, 0, 0), V(2, 0, 0), V(0, 0, 0), 5.0f},             // before A
        {V(1, 3, 0), V(0, 0, 0), V(2, 0, 0), V(1, 0, 0), 3.0f},              // inside
        {V(1, 1, 1), V(4, 4, 4), V(4, 4, 4), V(4, 4, 4), std::sqrt(27.0f)},  // zero-length segment
    };
    for (const Case& c : cases)
    {
        LumVector3 Q;
        EXPECT_NEAR(DistancePointToSegment(c.P, c.A, c.B, Q), c.fDistance, 1e-5f);
        EXPECT_EQ(Q, c.Q);
    }
}

TEST(GeometryHelpersTest, RayPlaneOnlyFacingPlanesInFront)
{
    const SPlane plane = PlaneThroughPoints(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));  // n = +z, d = 0
    EXPECT_EQ(plane.m_vecNormal, V(0, 0, 1));
    LumVector3 hit;
    EXPECT_TRUE(IntersectRayPlane(V(2, 3, 5), V(0, 0, -1), plane, hit));
    EXPECT_EQ(hit, V(2, 3, 0));
    EXPECT_FALSE(IntersectRayPlane(V(2, 3, -5), V(0, 0, 1), plane, hit));  // plane faces away
    EXPECT_FALSE(IntersectRayPlane(V(2, 3, -5), V(0, 0, -1), plane, hit)); // plane behind
    const SPlane degenerate = PlaneThroughPoints(V(0, 0, 0), V(1, 0, 0), V(2, 0, 0));
    EXPECT_EQ(degenerate.m_vecNormal, V(0, 0, 0));
}

TEST(GeometryHelpersTest, SphereExitDistance)
{
    EXPECT_FLOAT_EQ(RaySphereExitDistance(V(1, 2, 3), V(0, 0, 1), V(1, 2, 3), 2.0f), -2.0f);
    EXPECT_FLOAT_EQ(RaySphereExitDistance(V(0, 0, -5), V(0, 0, 1), V(0, 0, 0), 1.0f), -6.0f);
    EXPECT_EQ(RaySphereExitDistance(V(5, 0, 0), V(0, 0, 1), V(0, 0, 0), 1.0f), FLT_MAX);
}

TEST(GeometryHelpersTest, FrameTurnsTowardTheDirection)
{
    // RotateFrameToward: about z, T = x turns onto the part of A perpendicular to z.
    LumMatrix3 frame;
    const float fAngle = RotateFrameToward(V(0, 1, 5), V(1, 0, 0), V(0, 0, 1), frame);
    EXPECT_NEAR(fAngle, 90.0f, 1e-3f);
    const LumVector3 x = frame.Transform(V(1, 0, 0));
    EXPECT_NEAR(x.y, 1.0f, 1e-5f);
    LumMatrix3 still;
    EXPECT_LE(RotateFrameToward(V(1, 0, 0), V(1, 0, 0), V(0, 0, 1), still), 0.001f);
    EXPECT_EQ(still, LumMatrix3());

    // AlignFrameToDirection, also for the opposite direction.
    for (const LumVector3& d : {V(1, 0, 0), V(0, 0, -1), V(1, 2, 3).Normalized()})
    {
        LumMatrix3 f;
        AlignFrameToDirection(d, V(0, 0, 1), f);
        const LumVector3 z = f.Transform(V(0, 0, 1));
        EXPECT_NEAR((z - d).Length(), 0.0f, 1e-5f) << d.x << " " << d.y << " " << d.z;
    }
}

TEST(GeometryHelpersTest, RepeatingCurveSampleAndPointText)
{
    LumBezierSpline rise;
    rise.SetPreset(4);  // straight rise from (0, 0) to (1, 1)
    EXPECT_NEAR(rise.SampleValueContinued(2.5f), 2.0f + rise.SampleValue(0.5f), 1e-5f);
    EXPECT_EQ(PointToString(V(1.5f, -2, 1234567)), "(X:1.5, Y:-2., Z:1.23457e+06)");
}

TEST(WindKeyTest, PositionKeys)
{
    struct Case
    {
        LumVector3 p;
        float fKey;
    } cases[] = {
        {V(0, 0, 0), 0.505f},
        // (1, 0, 0): a = 0.5, e = 0.5, distance 1 -> 10 + 0.5 + 0.005
        {V(1, 0, 0), 10.505f},
        // straight up: e = 0.75
        {V(0, 0, 2), 20.5075f},
        // a clamped at 0.99 just below the negative x axis: atan2(-0, -1) = -pi
        {V(-1, -1e-7f, 0), 10.015f},
        {V(NAN, 1, 1), 0.505f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PackPositionKey(c.p), c.fKey, 1e-4f) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(SpineVertexTest, DefaultsAndLerp)
{
    SSpineVertex a;
    EXPECT_EQ(a.m_matFrame, LumMatrix3());
    EXPECT_FLOAT_EQ(a.m_afWind[0], 0.0001f);
    EXPECT_FLOAT_EQ(a.m_afWind[1], 50.5099f);
    EXPECT_EQ(a.m_nRingStart, -1);
    EXPECT_EQ(a.m_uiColor, 0xFF000000u);
    SSpineVertex b;
    b.m_vecPosition = V(2, 4, 6);
    b.m_fRadius = 2.0f;
    b.m_uiColor = 0xFFFFFFFFu;
    b.m_nRingStart = 9;
    SSpineVertex m;
    SSpineVertex::Lerp(m, a, b, 0.5f, 6);
    EXPECT_EQ(m.m_vecPosition, V(1, 2, 3));
    EXPECT_FLOAT_EQ(m.m_fRadius, 1.0f);
    EXPECT_EQ(m.m_nRingStart, -1);  // from the first vertex
    EXPECT_EQ(m.m_nGuideStart, 0);
    EXPECT_EQ(m.m_uiColor, 0xFF7F7F7Fu);
}
