// 4x4 and 3x3 matrices: product order, rotations, projections, orthonormalisation,
// rotation extraction, inversion and the plane-ray intersection.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "lumcommon_source/LumAngle.h"
#include "lumcommon_source/LumLuSolver.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumMatrixKernels.h"
#include "lumcommon_source/LumMatrixLanes.h"
#include "tests/support/TestFixtures.h"

namespace {

// Absolute bound for points with coordinates up to about ten. Floats near 11 are about 1e-6 apart,
// so this leaves roughly ten rounding steps.
constexpr float kTol = 1e-5f;

// Compares component by component, so a failure shows which of the three is off. With fTol 0 the
// values must be equal, though -0 still matches +0. The checks do not stop the calling test.
void ExpectNear(LumVector3 actual, LumVector3 expected, float fTol, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, fTol) << what;
    EXPECT_NEAR(actual.y, expected.y, fTol) << what;
    EXPECT_NEAR(actual.z, expected.z, fTol) << what;
}

// Stops at the first NaN or infinity of either sign. With n of 0 the answer is true.
bool AllFinite(const float* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i]))
            return false;
    return true;
}

// Fills all sixteen elements, the fourth column included, so the result is a general matrix and
// not just a rotation with a translation. The generator is taken by reference, so consecutive
// calls give different matrices and the order of calls decides the values.
LumMatrix4 RandomMatrix4(std::mt19937& rng, float fRange)
{
    std::uniform_real_distribution<float> value(-fRange, fRange);
    LumMatrix4 m;
    for (float& f : m.m_af)
        f = value(rng);
    return m;
}

// ---------------------------------------------------------------------------------------------
// Product order

TEST(MatrixProductTest, MultiplyWritesOtherTimesThisAndTheOtherActsFirst)
{
    std::mt19937 rng(11);
    for (int n = 0; n < 50; ++n)
    {
        const LumMatrix4 a = RandomMatrix4(rng, 3.0f);
        const LumMatrix4 b = RandomMatrix4(rng, 3.0f);
        LumMatrix4 out;
        // The object is the right-hand factor and the second argument the left-hand one. Swapping
        // a and b here would make the column check below fail.
        b.Multiply(out, a);  // a x b
        const LumVector3 p{0.5f, -1.5f, 2.0f};
        // p x (a x b) = (p x a) x b, for the full homogeneous row vector.
        float afPA[4];
        // The point enters as the row vector (x, y, z, 1). The random fourth column of a generally
        // leaves afPA[3] different from 1, so all four components go into the second product.
        for (int c = 0; c < 4; ++c)
            afPA[c] = p.x * a.At(0, c) + p.y * a.At(1, c) + p.z * a.At(2, c) + a.At(3, c);
        for (int c = 0; c < 4; ++c)
        {
            const float fExpected =
                afPA[0] * b.At(0, c) + afPA[1] * b.At(1, c) + afPA[2] * b.At(2, c) + afPA[3] * b.At(3, c);
            const float fActual = p.x * out.At(0, c) + p.y * out.At(1, c) + p.z * out.At(2, c) + out.At(3, c);
            EXPECT_NEAR(fActual, fExpected, 1e-3f) << "case " << n << " column " << c;
        }
        // The operator takes its factors in written order, a * b, and has to agree with
        // b.Multiply(out, a).
        EXPECT_EQ(a * b, out);
    }
}

// A builder that runs on a default matrix, which starts as the identity, and the place where one
// point must land afterwards.
struct SOrderCase
{
    const char* m_pszName;
    void (*m_pfnBuild)(LumMatrix4&);
    LumVector3 m_vecPoint;
    LumVector3 m_vecExpected;
};

// In the first case (1, 0, 0) turns to (0, 1, 0) and then moves to (10, 1, 0). With the two calls
// exchanged it first moves to (11, 0, 0) and then turns to (0, 11, 0), so the first two cases tell
// the two orders apart.
const SOrderCase kOrderCases[] = {
    // Operations applied later act first on the point.
    {"translate then rotate: rotated, then moved",
     [](LumMatrix4& m) { m.Translate({10, 0, 0}); m.RotateAxisAngle({0, 0, 1}, 90); },
     {1, 0, 0}, {10, 1, 0}},
    {"rotate then translate: moved, then rotated",
     [](LumMatrix4& m) { m.RotateAxisAngle({0, 0, 1}, 90); m.Translate({10, 0, 0}); },
     {1, 0, 0}, {0, 11, 0}},
    {"two rotations: the later one first",
     [](LumMatrix4& m) { m.RotateAxisAngle({1, 0, 0}, 90); m.RotateAxisAngle({0, 0, 1}, 90); },
     {1, 0, 0}, {0, 0, 1}},
    {"translations add",
     [](LumMatrix4& m) { m.Translate({1, 2, 3}); m.Translate({-4, 0, 1}); },
     {0, 0, 0}, {-3, 2, 4}},
};

// A new operation is multiplied in on the left of what the matrix holds. Points are row vectors,
// so the leftmost factor reaches them first.
TEST(MatrixProductTest, OperationsApplyTheirMatrixBeforeWhatTheMatrixHeld)
{
    for (const SOrderCase& c : kOrderCases)
    {
        LumMatrix4 m;
        c.m_pfnBuild(m);
        ExpectNear(m.TransformPoint(c.m_vecPoint), c.m_vecExpected, kTol, c.m_pszName);
    }
}

// With row vectors the translation is the fourth row, elements 12 to 14, and element 15 stays 1. A
// column-vector layout would put it in elements 3, 7 and 11.
TEST(MatrixProductTest, TranslationSitsInElementsTwelveToFourteen)
{
    LumMatrix4 m;
    m.Translate({1, 2, 3});
    const float afExpected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    EXPECT_EQ(m, LumMatrix4::FromArray(afExpected));
    ExpectNear(m.TransformDirection({1, 1, 1}), {1, 1, 1}, 0.0f, "directions ignore the translation");
}

using MatrixAliasTest = SylvaTest;

// The product reads its operands while it writes the result, so the output must be a different
// object. The assertion shows up as text collected by the fixture's application object, and the
// call has to return for the search below to run.
TEST_F(MatrixAliasTest, MultiplyIntoAnOperandIsAnAssertion)
{
    LumMatrix4 a, b;
    a.Multiply(a, b);
    EXPECT_NE(App().AllText().find("assertion failed"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Rotations

struct SRotationCase
{
    LumVector3 m_vecAxis;
    float m_fAngle;
    LumVector3 m_vecPoint;
    LumVector3 m_vecExpected;
};

// The 120 degree turn about the diagonal carries X to Y, and the half turn between X and Y
// exchanges the two. Minus 90 about Z and plus 90 about the reversed Z axis must agree, though the
// second goes through the general formula.
const SRotationCase kRotationCases[] = {
    {{1, 0, 0}, 90, {0, 1, 0}, {0, 0, 1}},
    {{0, 1, 0}, 90, {0, 0, 1}, {1, 0, 0}},
    {{0, 0, 1}, 90, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, 1}, -90, {1, 0, 0}, {0, -1, 0}},
    {{0, 0, -1}, 90, {1, 0, 0}, {0, -1, 0}},  // not a shortcut axis: general formula
    {{0.57735027f, 0.57735027f, 0.57735027f}, 120, {1, 0, 0}, {0, 1, 0}},
    {{0.70710678f, 0.70710678f, 0}, 180, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, 1}, 360, {1, 2, 3}, {1, 2, 3}},
};

// Runs one table through three entry points: axis and angle on the 4x4, the record form on the 4x4
// and the record form on the 3x3. Their conventions therefore cannot drift apart unnoticed.
TEST(MatrixRotationTest, PointsTurnRightHandedAboutTheAxisInBothSizes)
{
    for (const SRotationCase& c : kRotationCases)
    {
        const std::string what = "axis (" + std::to_string(c.m_vecAxis.x) + ", " + std::to_string(c.m_vecAxis.y) +
                                 ", " + std::to_string(c.m_vecAxis.z) + ") angle " + std::to_string(c.m_fAngle);
        LumMatrix4 m4;
        m4.RotateAxisAngle(c.m_vecAxis, c.m_fAngle);
        ExpectNear(m4.TransformPoint(c.m_vecPoint), c.m_vecExpected, kTol, what + " 4x4");

        SLumAxisAngle record;
        record.SetAxis(c.m_vecAxis);
        record.m_fAngle = c.m_fAngle;
        LumMatrix4 m4r;
        m4r.RotateAxisAngleRecord(record);
        // Both 4x4 forms get the same axis and angle, so they are compared with no tolerance,
        // unlike the 3x3 below.
        EXPECT_EQ(m4r, m4) << what;

        LumMatrix3 m3;
        m3.RotateAxisAngleRecord(record);
        ExpectNear(m3.Transform(c.m_vecPoint), c.m_vecExpected, kTol, what + " 3x3");
        // The 3x3 must match the upper left block of the 4x4 in the same row and column order; a
        // transposed 3x3 would turn the other way.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(m3.At(r, k), m4.At(r, k), 1e-6f) << what;
    }
}

TEST(MatrixRotationTest, UnitAxesTakeTheExactShortcut)
{
    // X by 90: rows (1,0,0,0), (0,c,s,0), (0,-s,c,0), (0,0,0,1) with every element the
    // rotation does not touch exactly 0 or 1.
    LumMatrix4 m;
    m.RotateAxisAngle({1, 0, 0}, 90);
    // In float the cosine of 90 degrees comes out within 1e-7 of zero but not necessarily at zero.
    // It is therefore computed here as an expected element and not written as 0.
    const float c = std::cos(90 * 0.017453292f), s = std::sin(90 * 0.017453292f);
    const float afExpected[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    EXPECT_EQ(m, LumMatrix4::FromArray(afExpected));
    EXPECT_NEAR(c, 0.0f, 1e-7f);
    EXPECT_EQ(s, 1.0f);

    // For an angle where the general formula rounds, the shortcut still leaves the axis row
    // and column exact.
    for (int nAxis = 0; nAxis < 3; ++nAxis)
    {
        LumVector3 axis;
        // The default vector is zero, so setting one component gives a unit axis.
        axis[nAxis] = 1.0f;
        LumMatrix4 r;
        r.RotateAxisAngle(axis, 37.0f);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(r.At(nAxis, k), nAxis == k ? 1.0f : 0.0f) << "axis " << nAxis << " row element " << k;
            EXPECT_EQ(r.At(k, nAxis), nAxis == k ? 1.0f : 0.0f) << "axis " << nAxis << " column element " << k;
        }
        EXPECT_EQ(r.At(3, 3), 1.0f);
    }
}

// With an axis of length 2 along X the first element is x*x*(1 - c) + c. At 30 degrees that is 4 *
// 0.13397 + 0.86603, about 1.4019, where a normalised axis would give 1. Callers therefore have to
// pass a unit axis to get a pure rotation.
TEST(MatrixRotationTest, AxisIsUsedUnnormalised)
{
    const float c = std::cos(30 * 0.017453292f);
    LumMatrix4 m4;
    m4.RotateAxisAngle({2, 0, 0}, 30);
    EXPECT_FLOAT_EQ(m4.At(0, 0), 4 * (1 - c) + c);
    LumMatrix3 m3;
    m3.RotateAxisAngle(2, 0, 0, 30);
    EXPECT_FLOAT_EQ(m3.At(0, 0), 4 * (1 - c) + c);
}

TEST(MatrixRotationTest, ZeroAxisLeavesTheMatrixUnchanged)
{
    // The general formula would scale by cos(angle) (to nothing at 90 degrees).
    LumMatrix4 m4;
    // The matrix starts away from the identity, so that leaving it alone can be told from
    // resetting it.
    m4.Translate({1, 2, 3});
    const LumMatrix4 before4 = m4;
    m4.RotateAxisAngle({0, 0, 0}, 90);
    EXPECT_EQ(m4, before4);

    LumMatrix3 m3;
    m3.RotateZ(30);
    const LumMatrix3 before3 = m3;
    m3.RotateAxisAngle(0, 0, 0, 90);
    EXPECT_EQ(m3, before3);
}

// RotateX, RotateY and RotateZ must multiply in on the same side as the axis form. Both copies
// start from a tilted matrix, because from the identity a wrong product order would not show.
TEST(MatrixRotationTest, CoordinateAxisRotationsMatchTheAxisForm)
{
    // Includes no turn, a negative angle, a half turn and 400 degrees, which goes past a full
    // turn.
    const float afAngles[] = {0, 30, -75, 90, 180, 400};
    for (float fAngle : afAngles)
    {
        // The table is indexed by nAxis, so its order has to be that of the vector components: 0
        // for X, 1 for Y, 2 for Z.
        void (LumMatrix3::*apfnRotate[3])(float) = {&LumMatrix3::RotateX, &LumMatrix3::RotateY, &LumMatrix3::RotateZ};
        for (int nAxis = 0; nAxis < 3; ++nAxis)
        {
            LumMatrix3 start;
            start.RotateAxisAngle(0.3f, -0.4f, 0.866f, 25);
            LumMatrix3 a = start, b = start;
            (a.*apfnRotate[nAxis])(fAngle);
            LumVector3 axis;
            axis[nAxis] = 1.0f;
            b.RotateAxisAngle(axis, fAngle);
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(a[i], b[i], 1e-6f) << "axis " << nAxis << " angle " << fAngle;
        }
    }
}

// The 3x3 product gives the bits of the plain sums from +0 in k order for every pair of a table
// of matrices: signed zeros (a row of -0 products sums to +0), products that overflow, infinities
// against zeros (NaN), NaN, denormals and random entries.
TEST(MatrixProductTest, ThreeByThreeProductsGiveThePlainSumsBitForBit)
{
    const float fInf = std::numeric_limits<float>::infinity();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Products of two 3e38 entries overflow to infinity, and 1e-40 is below the smallest normal
    // float, so flushing denormals to zero would change the result.
    std::vector<std::array<float, 9>> vMatrices = {
        {-0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f},
        {1, -0.0f, 0, -0.0f, 1, -0.0f, 0.0f, -0.0f, -1},
        {3e38f, -3e38f, 2, 1e-40f, -1e-40f, 0.5f, 1, 1, 1},
        {fInf, 0, -0.0f, 0, fNaN, 1, -fInf, 2, 0},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    for (int n = 0; n < 4; ++n)
    {
        std::array<float, 9> m;
        for (float& f : m)
            f = value(rng);
        vMatrices.push_back(m);
    }
    for (const std::array<float, 9>& a : vMatrices)
        for (const std::array<float, 9>& b : vMatrices)
        {
            float afExpected[9];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                {
                    // The sum has to start from +0. Adding -0 to +0 gives +0, while a sum that
                    // began with its first product could end as -0 and differ in the sign bit.
                    float fSum = 0.0f;
                    for (int k = 0; k < 3; ++k)
                        fSum += a[3 * i + k] * b[3 * k + j];
                    afExpected[3 * i + j] = fSum;
                }
            LumMatrix3 out;
            LumMatrix3::FromArray(b.data()).Multiply(out, LumMatrix3::FromArray(a.data()));  // a x b
            // Compares bytes because == would accept -0 for +0 and would reject a NaN even against
            // itself.
            EXPECT_EQ(std::memcmp(out.m_af, afExpected, sizeof(afExpected)), 0)
                << "a " << &a - vMatrices.data() << " b " << &b - vMatrices.data();
        }
}

// Turns about Z give the bits of the plain product R x M, sums from +0 in k order: signed
// zeros, huge and non-finite entries included, for a zero angle as for any other.
TEST(MatrixRotationTest, TurnsAboutZGiveThePlainProductBitForBit)
{
    const float fInf = std::numeric_limits<float>::infinity();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const std::array<float, 9> aCases[] = {
        {-0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f},
        {1, -0.0f, 0, -0.0f, 1, -0.0f, 0.0f, -0.0f, -1},
        {0.3f, -0.7f, 1e-40f, -2.5e30f, 4, -0.0f, 1e-8f, -3, 0.5f},
        {1, 0, 0, 0, fInf, 0, 0, -0.0f, 1},
        {fNaN, 0, -0.0f, 0, 1, 0, 0, 0, 1},
    };
    // One non-finite entry in each place, so that every entry is looked at by the zero turn.
    std::vector<std::array<float, 9>> vCases(std::begin(aCases), std::end(aCases));
    // Taken by i % 3, these put NaN in the first column, plus infinity in the second and minus
    // infinity in the third, one bad entry per matrix.
    const float afBad[3] = {fNaN, fInf, -fInf};
    for (int i = 0; i < 9; ++i)
    {
        std::array<float, 9> m = {-0.0f, 0.5f, -2, 3e38f, -0.0f, 1e-40f, 7, -0.0f, 1};
        m[i] = afBad[i % 3];
        vCases.push_back(m);
    }
    // The 1e-45f angle is not zero, but its sine in radians is too small for a float and becomes
    // zero. It must then give the same products as a true zero turn. With -0.0f the sine is -0,
    // which swaps the signs of the two zero sine entries in r.
    const float afAngles[] = {0.0f, -0.0f, 1e-45f, 30.0f, -90.0f};
    for (const std::array<float, 9>& m : vCases)
        for (float fAngle : afAngles)
        {
            const float c = std::cos(fAngle * kLumDegToRad), s = std::sin(fAngle * kLumDegToRad);
            // The zeros and the one of the rotation take part in the sums like other factors. Zero
            // times infinity is NaN, so an infinite entry in the middle row of m spreads NaN
            // through its column even for a zero angle, and a turn by zero cannot simply return
            // early for such a matrix.
            const float r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
            float afExpected[9];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                {
                    float fSum = 0.0f;
                    for (int k = 0; k < 3; ++k)
                        fSum += r[3 * i + k] * m[3 * k + j];
                    afExpected[3 * i + j] = fSum;
                }
            LumMatrix3 actual = LumMatrix3::FromArray(m.data());
            // The rotation happens in place, with r as the left-hand factor of the expected
            // product.
            actual.RotateZ(fAngle);
            EXPECT_EQ(std::memcmp(actual.m_af, afExpected, sizeof(afExpected)), 0)
                << "angle " << fAngle << " first entry " << m[0];
        }
}

// ---------------------------------------------------------------------------------------------
// Perspective and look-at

TEST(MatrixProjectionTest, PerspectiveMatchesTheProjectionFormula)
{
    LumMatrix4 m;
    m.Perspective(60, 1.5f, 1, 100);
    // The field of view is the full vertical angle, so the formula takes half of it: 1 / tan(30
    // degrees) is about 1.732. The aspect ratio divides just the X element, giving about 1.1547.
    const float f = 1.0f / std::tan(30 * 0.017453292f);
    // With near 1 and far 100, element 10 is (100 + 1) / (1 - 100) = -101/99 and element 14 is 2 *
    // 100 * 1 / (1 - 100) = -200/99. The -1 in element 11 puts -z into w for the perspective
    // divide.
    const float afExpected[16] = {f / 1.5f, 0, 0, 0, 0, f, 0, 0, 0, 0, -101.0f / 99, -1, 0, 0, -200.0f / 99, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], afExpected[i]) << "element " << i;

    // Applied after a translation, the projection acts first.
    LumMatrix4 moved;
    moved.Translate({0, 0, -5});
    moved.Perspective(60, 1.5f, 1, 100);
    LumMatrix4 t;
    t.Translate({0, 0, -5});
    LumMatrix4 p;
    p.Perspective(60, 1.5f, 1, 100);
    EXPECT_EQ(moved, p * t);
}

// In turn these have an aspect of zero, near equal to far, and no field of view. The formula would
// divide by the aspect, by near minus far, or by the tangent of zero.
TEST(MatrixProjectionTest, DegeneratePerspectiveLeavesTheMatrixUnchanged)
{
    struct { float m_fFov, m_fAspect, m_fNear, m_fFar; } cases[] = {
        {60, 0, 1, 100}, {60, 1, 5, 5}, {0, 1, 1, 100}};
    for (const auto& c : cases)
    {
        LumMatrix4 m;
        // A translation is loaded first so that an early reset to the identity would be caught as
        // well as a bad product.
        m.Translate({1, 2, 3});
        const LumMatrix4 before = m;
        m.Perspective(c.m_fFov, c.m_fAspect, c.m_fNear, c.m_fFar);
        EXPECT_EQ(m, before) << c.m_fFov << " " << c.m_fAspect << " " << c.m_fNear << " " << c.m_fFar;
    }
}

struct SLookAtCase
{
    LumVector3 m_vecViewer, m_vecTarget, m_vecUp;
    // True when the up vector is at right angles to the line from viewer to target; its length
    // does not matter.
    bool m_bUpPerpendicular;
};

// The second viewer looks along (-2, 5, 0), which has no Z part, so the Z up vector is
// perpendicular. The last looks along (-2, 5, -1), and there up leans against the view.
const SLookAtCase kLookAtCases[] = {
    {{0, 0, 5}, {0, 0, 0}, {0, 1, 0}, true},
    {{3, -4, 1}, {1, 1, 1}, {0, 0, 1}, true},
    {{10, 0, 0}, {0, 0, 0}, {0, 0, 7}, true},  // up not unit length
    {{3, -4, 2}, {1, 1, 1}, {0, 0, 1}, false},
};

TEST(MatrixProjectionTest, LookAtPutsTheViewerAtTheOriginLookingDownMinusZ)
{
    for (const SLookAtCase& c : kLookAtCases)
    {
        LumMatrix4 v;
        v.LookAt(c.m_vecViewer, c.m_vecTarget, c.m_vecUp);
        // The view keeps lengths, so the target lands this far down minus Z: from (0, 0, 5) to the
        // origin it is 5, and the target is seen at (0, 0, -5).
        const float fDistance = (c.m_vecTarget - c.m_vecViewer).Length();
        ExpectNear(v.TransformPoint(c.m_vecViewer), {0, 0, 0}, 1e-4f, "viewer");
        ExpectNear(v.TransformPoint(c.m_vecTarget), {0, 0, -fDistance}, 1e-4f, "target");
        // An up vector that leans along the view also moves the point above the target nearer or
        // farther, so the expected (0, 1, -distance) does not apply to it.
        if (!c.m_bUpPerpendicular)
            continue;
        // A point above the target is above in view.
        const LumVector3 above = v.TransformPoint(c.m_vecTarget + c.m_vecUp.Normalized());
        ExpectNear(above, {0, 1, -fDistance}, 1e-4f, "up");
        // A pure rotation and translation: the rotation part is orthonormal.
        LumMatrix4 o = v;
        // Orthonormalising a matrix whose rows are already orthonormal hardly changes it, so a
        // small difference proves the property. The loop takes the first twelve elements, the
        // three rotation rows, and leaves the translation row out.
        o.Orthonormalize();
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(o[i], v[i], 1e-5f);
    }
}

// In these inputs a difference or a cross product has length zero, and dividing by that length
// would give NaN. The resulting view is not pinned down; it just has to be finite.
TEST(MatrixProjectionTest, LookAtWithDegenerateVectorsStaysFinite)
{
    const SLookAtCase cases[] = {
        {{1, 2, 3}, {1, 2, 3}, {0, 1, 0}, false},  // viewer on the target
        {{0, 0, 5}, {0, 0, 0}, {0, 0, 0}, false},  // no up
        {{0, 0, 5}, {0, 0, 0}, {0, 0, 1}, false},  // up along the view
    };
    for (const SLookAtCase& c : cases)
    {
        LumMatrix4 v;
        v.LookAt(c.m_vecViewer, c.m_vecTarget, c.m_vecUp);
        EXPECT_TRUE(AllFinite(v.m_af, 16));
    }
}

// ---------------------------------------------------------------------------------------------
// Gram-Schmidt

TEST(MatrixOrthonormalizeTest, RowsBecomeOrthonormalInOrder)
{
    // Row 0 becomes (1, 0, 0). Row 1 loses its part along row 0, leaving (0, 3, 0), and is scaled
    // to (0, 1, 0). Row 2 loses both parts, leaving (0, 0, 0.5), and becomes (0, 0, 1). Taking the
    // rows in another order would give a different frame.
    const float afSkewed[9] = {2, 0, 0, 1, 3, 0, 1, 1, 0.5f};
    const float afExpected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    LumMatrix3 m3 = LumMatrix3::FromArray(afSkewed);
    m3.Orthonormalize();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m3[i], afExpected[i], 1e-6f) << i;

    // Random rows: orthonormal afterwards, the first row keeps its direction.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-2, 2);
    for (int n = 0; n < 20; ++n)
    {
        LumMatrix4 m;
        for (float& f : m.m_af)
            f = value(rng);
        const LumMatrix4 before = m;
        m.Orthonormalize();
        // The three rows are copied without their fourth elements, so the dot products cover just
        // the rotation part.
        LumMatrix3 rows;
        for (int r = 0; r < 3; ++r)
            rows.SetRow(r, {m.At(r, 0), m.At(r, 1), m.At(r, 2)});
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(rows.GetRow(i).Dot(rows.GetRow(j)), i == j ? 1.0f : 0.0f, 1e-5f);
        const LumVector3 first{before.At(0, 0), before.At(0, 1), before.At(0, 2)};
        ExpectNear(rows.GetRow(0), first.Normalized(), 1e-6f, "first row direction");
        // Elements 3, 7 and 11 are the fourth column and 12 to 15 the fourth row. They hold random
        // values here, so writing to them would be noticed.
        for (int k : {3, 7, 11, 12, 13, 14, 15})
            EXPECT_EQ(m[k], before[k]) << "element " << k << " is not part of the rotation";
    }
}

// Row 2 is (0, 8, 0); taking away 8 times the finished row 1, (0, 1, 0), leaves nothing. Such a
// row has no direction, so it stays zero instead of being divided by its zero length, and the
// later rows still get handled.
TEST(MatrixOrthonormalizeTest, ZeroAndDependentRowsBecomeZero)
{
    const float afRows[9] = {0, 0, 0, 0, 4, 0, 0, 8, 0};  // row 0 zero, row 2 parallel to row 1
    LumMatrix3 m = LumMatrix3::FromArray(afRows);
    m.Orthonormalize();
    const float afExpected[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(m, LumMatrix3::FromArray(afExpected));
}

// The packed Gram-Schmidt against the one-float-at-a-time form, bit for bit (a NaN matches any
// NaN), on rows of 3 and 4 (whose fourth elements stay): random rows, special values, zero and
// parallel rows.
TEST(MatrixOrthonormalizeTest, PackedRowsGiveTheOneFloatBits)
{
    std::mt19937 rng(84);
    std::uniform_real_distribution<float> value(-2, 2);
    // Twenty outcomes for eight special values: in the rounds that use them, each element has a
    // chance of 8 in 20 to be special and is otherwise random.
    std::uniform_int_distribution<int> pick(0, 19);
    const float kSpecial[] = {0.0f, -0.0f, 1e-45f, 1e-30f, 1e30f, -3e38f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    for (int nRound = 0; nRound < 20000; ++nRound)
    {
        // Even rounds use rows of three floats and odd rounds rows of four. The special values go
        // to rounds 0 and 1 of each four, so both row lengths meet them.
        const int nStride = nRound % 2 == 0 ? 3 : 4;
        float af[12];
        for (float& f : af)
        {
            const int k = pick(rng);
            f = k < 8 && nRound % 4 < 2 ? kSpecial[k] : value(rng);
        }
        // A row zero or along an earlier one.
        if (nRound % 7 == 0)
            for (int k = 0; k < 3; ++k)
                af[nStride + k] = nRound % 14 == 0 ? 0.0f : 2.0f * af[k];
        // Both forms work in place, so each gets its own copy, and af keeps the input for the
        // check of the fourth elements.
        float afPacked[12], afPlain[12];
        std::memcpy(afPacked, af, sizeof(af));
        std::memcpy(afPlain, af, sizeof(af));
        LumMatrixKernels::Orthonormalize(afPacked, nStride);
        LumMatrixKernels::OrthonormalizePlain(afPlain, nStride);
        // All twelve floats are compared. With rows of three the last three lie past the rows, so
        // a packed store that reaches beyond the third row also shows up here.
        for (int i = 0; i < 12; ++i)
        {
            // The bytes tell -0 from +0. NaNs are matched as a class, because their sign and
            // payload can depend on the order of the operands.
            const bool bSame = std::memcmp(&afPacked[i], &afPlain[i], sizeof(float)) == 0 ||
                               (std::isnan(afPacked[i]) && std::isnan(afPlain[i]));
            // A fatal check ends the test at the first mismatch and so avoids a flood of messages
            // from 20000 rounds.
            ASSERT_TRUE(bSame) << "round " << nRound << " element " << i << ": " << afPacked[i] << " against "
                               << afPlain[i];
        }
        if (nStride == 4)
        {
            for (int k : {3, 7, 11})
                ASSERT_EQ(std::memcmp(&afPacked[k], &af[k], sizeof(float)), 0) << "element " << k << " changed";
        }
    }
}

// Four matrices at once (and eight, where the processor has the eight lanes): each lane has the
// one-matrix bits, for random rows, rows near a blend of frames, zero, dependent, tiny, huge and
// non-finite rows, and a matrix given twice.
TEST(MatrixOrthonormalizeTest, FourLanesGiveTheOneMatrixBits)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    // The squares of the 1e-30 entries underflow to zero in float, while 2e19 squared is 4e38,
    // above the float maximum of about 3.4e38. The lanes must treat such lengths exactly as the
    // single form does.
    std::vector<LumMatrix3> vInputs = {
        LumMatrix3::FromArray(std::array<float, 9>{0, 0, 0, 0, 4, 0, 0, 8, 0}.data()),
        LumMatrix3::FromArray(std::array<float, 9>{1e-30f, 2e-30f, 0, -3e-31f, 1e-30f, 5e-31f, 0, 0, 1e-38f}.data()),
        LumMatrix3::FromArray(std::array<float, 9>{3e18f, -1e19f, 2e18f, 1e19f, 4e18f, -2e19f, 1, 1, 1}.data()),
        LumMatrix3::FromArray(std::array<float, 9>{fNaN, 0, 1, 0, 1, 0, 1, 0, 0}.data()),
        LumMatrix3::FromArray(std::array<float, 9>{1, 0, 0, 0, fInf, 0, 0, 0, 1}.data()),
        LumMatrix3::FromArray(std::array<float, 9>{-0.0f, -0.0f, 1, -0.0f, 1, 0, 1, -0.0f, 0}.data()),
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-2, 2), blend(0, 1);
    for (int n = 0; n < 40; ++n)
    {
        LumMatrix3 m;
        for (float& f : m.m_af)
            f = value(rng);
        vInputs.push_back(m);
        // Halfway between two turned frames, as a resampled spine blends them.
        LumMatrix3 a, b;
        a.RotateZ(value(rng) * 90.0f);
        a.RotateX(value(rng) * 90.0f);
        b = a;
        b.RotateY(value(rng) * 10.0f);
        // A plain element-wise blend of two frames up to 20 degrees apart is slightly off
        // orthonormal, so these rows need just a small correction, unlike the random ones.
        const float t = blend(rng);
        for (int i = 0; i < 9; ++i)
            m.m_af[i] = a.m_af[i] + (b.m_af[i] - a.m_af[i]) * t;
        vInputs.push_back(m);
    }
    // Groups of four and of eight must both come out even, or the loop below would read past the
    // end. The six special and eighty generated matrices make 86, so two copies of early entries
    // bring the count to 88.
    while (vInputs.size() % 8 != 0)
        vInputs.push_back(vInputs[vInputs.size() % 7]);
    // Orthonormalize4, or Orthonormalize8 where it runs, on nLanes matrices from vInputs[g].
    using FLanes = void (*)(LumMatrix3* const* apLanes);
    // Each entry pairs a lane count with a function of one common type, so the same checks run for
    // both widths. The lambdas capture nothing and therefore convert to plain function pointers.
    std::vector<std::pair<size_t, FLanes>> vForms = {
        {4, [](LumMatrix3* const* ap) { LumMatrixLanes::Orthonormalize4(ap); }}};
#if LUM_MATRIX_LANES_EIGHT
    // The macro tells whether the eight-lane code is compiled in, and this call whether the
    // processor can run it. Both must hold before the function is called.
    if (LumMatrixLanes::HasEightLanes())
        vForms.push_back({8, [](LumMatrix3* const* ap) { LumMatrixLanes::Orthonormalize8(ap); }});
#endif
    for (const auto& [nLanes, fnLanes] : vForms)
    {
        for (size_t g = 0; g < vInputs.size(); g += nLanes)
        {
            // Sized for the widest form; with four lanes the rest stay unused. The lanes hold
            // copies, so vInputs still has the untouched input for the one-matrix result.
            LumMatrix3 lanes[8];
            LumMatrix3* apLanes[8];
            for (size_t k = 0; k < nLanes; ++k)
            {
                lanes[k] = vInputs[g + k];
                apLanes[k] = &lanes[k];
            }
            fnLanes(apLanes);
            for (size_t k = 0; k < nLanes; ++k)
            {
                LumMatrix3 one = vInputs[g + k];
                one.Orthonormalize();
                EXPECT_EQ(std::memcmp(lanes[k].m_af, one.m_af, sizeof(one.m_af)), 0)
                    << nLanes << " lanes, matrix " << g + k;
            }
        }
        // A matrix in several lanes is orthonormalised once.
        LumMatrix3 twice = vInputs[7], other = vInputs[8];
        // Four lanes read the first four pointers and eight lanes read them all, so both widths
        // meet repeated matrices. A second pass over an already finished matrix could change its
        // last bits, which the comparison with a single pass would show.
        LumMatrix3* const apTwice[8] = {&twice, &other, &twice, &other, &other, &twice, &other, &twice};
        fnLanes(apTwice);
        LumMatrix3 once = vInputs[7];
        once.Orthonormalize();
        EXPECT_EQ(std::memcmp(twice.m_af, once.m_af, sizeof(once.m_af)), 0) << nLanes << " lanes";
    }
}

// ---------------------------------------------------------------------------------------------
// Quaternion and axis-angle extraction

struct SAxisAngleCase
{
    const char* m_pszName;
    LumVector3 m_vecAxis;
    float m_fAngle;
    // The expected axis in x, y, z, then the angle in degrees.
    SLumAxisAngle m_expected;
    float m_fTol;
};

// The identity has no axis and must come back as all zeros. At a half turn the diagonal sums to
// -1, for instance -1, -1, 1 about Z, so the quaternion's w is zero and cannot serve as a divisor;
// the largest diagonal element then has to decide the axis. A turn of 270 about Z returns as 90
// about the reversed axis.
const SAxisAngleCase kAxisAngleCases[] = {
    {"identity", {0, 0, 1}, 0, {0, 0, 0, 0}, 0.0f},
    {"90 about Y", {0, 1, 0}, 90, {0, 1, 0, 90}, 1e-4f},
    {"half turn about Z (last fallback)", {0, 0, 1}, 180, {0, 0, 1, 180}, 1e-4f},
    {"half turn about X (first fallback)", {1, 0, 0}, 180, {1, 0, 0, 180}, 1e-4f},
    {"half turn about Y (second fallback)", {0, 1, 0}, 180, {0, 1, 0, 180}, 1e-4f},
    {"negative angle turns the axis", {1, 0, 0}, -45, {-1, 0, 0, 45}, 1e-4f},
    {"diagonal axis", {0.57735027f, 0.57735027f, 0.57735027f}, 120, {0.57735027f, 0.57735027f, 0.57735027f, 120}, 1e-4f},
    {"beyond a half turn folds back", {0, 0, 1}, 270, {0, 0, -1, 90}, 1e-4f},
};

TEST(MatrixAxisAngleTest, RotationsComeBackAsAxisAndAngle)
{
    for (const SAxisAngleCase& c : kAxisAngleCases)
    {
        LumMatrix4 m4;
        m4.RotateAxisAngle(c.m_vecAxis, c.m_fAngle);
        LumMatrix3 m3;
        m3.RotateAxisAngle(c.m_vecAxis, c.m_fAngle);
        SLumAxisAngle a4, a3;
        m4.ToAxisAngle(a4);
        m3.ToAxisAngle(a3);
        for (const SLumAxisAngle& a : {a4, a3})
        {
            EXPECT_NEAR(a.m_fX, c.m_expected.m_fX, c.m_fTol) << c.m_pszName;
            EXPECT_NEAR(a.m_fY, c.m_expected.m_fY, c.m_fTol) << c.m_pszName;
            EXPECT_NEAR(a.m_fZ, c.m_expected.m_fZ, c.m_fTol) << c.m_pszName;
            EXPECT_NEAR(a.m_fAngle, c.m_expected.m_fAngle, c.m_fTol) << c.m_pszName;
        }
    }
}

// Checks the matrix rebuilt from the extracted record and not the record itself, since an axis
// with its angle and the reversed axis with the negated angle describe the same rotation.
TEST(MatrixAxisAngleTest, RandomRotationsRoundTripAndQuaternionsAreUnit)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> value(-1, 1);
    // Stays a degree short of a half turn, where both directions of the axis are equally right.
    std::uniform_real_distribution<float> angle(-179, 179);
    for (int n = 0; n < 200; ++n)
    {
        LumVector3 axis{value(rng), value(rng), value(rng)};
        // The rotation uses the axis as given, so without this step the matrix would not be a
        // rotation and the quaternion would not be unit length.
        axis = axis.Normalized();
        LumMatrix3 m;
        m.RotateAxisAngle(axis, angle(rng));
        SLumQuaternion q;
        m.ToQuaternion(q);
        EXPECT_NEAR(q.m_fX * q.m_fX + q.m_fY * q.m_fY + q.m_fZ * q.m_fZ + q.m_fW * q.m_fW, 1.0f, 1e-5f);
        SLumAxisAngle a;
        m.ToAxisAngle(a);
        EXPECT_GT(a.m_fAngle, -180.0f);
        EXPECT_LE(a.m_fAngle, 180.0f);
        LumMatrix3 back;
        back.RotateAxisAngleRecord(a);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(back[i], m[i], 1e-4f) << "case " << n;
    }
}

TEST(MatrixAxisAngleTest, ArbitraryMatricesNeverGiveNaN)
{
    // Non-rotations (scaled, sheared, mirrored, zero) reach every branch with values that push
    // acos and sqrt out of their domain unless clamped.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> value(-3, 3);
    for (int n = 0; n < 2000; ++n)
    {
        LumMatrix4 m = RandomMatrix4(rng, 3.0f);
        // Every tenth case is the zero matrix. The random one is still drawn first, so the
        // sequence for the other cases does not depend on this replacement.
        if (n % 10 == 0)
            m = LumMatrix4::FromArray(std::array<float, 16>{}.data());
        SLumQuaternion q;
        SLumAxisAngle a;
        m.ToQuaternion(q);
        m.ToAxisAngle(a);
        // A non-rotation has no correct axis or angle, so the results are just required to be
        // finite.
        EXPECT_TRUE(std::isfinite(q.m_fX) && std::isfinite(q.m_fY) && std::isfinite(q.m_fZ) && std::isfinite(q.m_fW));
        EXPECT_TRUE(std::isfinite(a.m_fX) && std::isfinite(a.m_fY) && std::isfinite(a.m_fZ) && std::isfinite(a.m_fAngle))
            << "case " << n;
    }
}

// ---------------------------------------------------------------------------------------------
// Inversion

// The slow, obvious inverse: adjugate over determinant, in double.
double Determinant(const double* m, int n)
{
    // A single element is its own determinant and ends the recursion.
    if (n == 1)
        return m[0];
    double dSum = 0.0;
    double minor[16];
    for (int c = 0; c < n; ++c)
    {
        int k = 0;
        // Leaves out row 0 and column c and packs the rest without gaps, so the recursive call can
        // read it as a matrix of size n - 1.
        for (int r = 1; r < n; ++r)
            for (int cc = 0; cc < n; ++cc)
                if (cc != c)
                    minor[k++] = m[r * n + cc];
        // Expansion along the first row with alternating signs. For rows (1, 2) and (3, 4) it adds
        // 1 * 4 and then -2 * 3, giving -2.
        dSum += ((c % 2) ? -1.0 : 1.0) * m[c] * Determinant(minor, n - 1);
    }
    return dSum;
}

// pOut needs room for n * n doubles and is left unwritten when the answer is false. The arrays
// inside limit n to 4.
bool SlowInverse(const float* pIn, int n, double* pOut)
{
    double m[16];
    for (int i = 0; i < n * n; ++i)
        m[i] = pIn[i];
    const double dDet = Determinant(m, n);
    // Refuses just a determinant of exactly zero. A nearly singular matrix still gets an inverse,
    // and the callers judge it by its condition number.
    if (dDet == 0.0)
        return false;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            double minor[16];
            int k = 0;
            for (int rr = 0; rr < n; ++rr)
                for (int cc = 0; cc < n; ++cc)
                    if (rr != r && cc != c)
                        minor[k++] = m[rr * n + cc];
            // Inverse element (c, r) is the cofactor of (r, c) over the determinant.
            pOut[c * n + r] = (((r + c) % 2) ? -1.0 : 1.0) * Determinant(minor, n - 1) / dDet;
        }
    return true;
}

// The largest sum of absolute values along a row. For rows (1, -2) and (3, 4) the sums are 3 and
// 7, so the norm is 7.
double InfinityNorm(const double* m, int n)
{
    double dNorm = 0.0;
    for (int r = 0; r < n; ++r)
    {
        double dRow = 0.0;
        for (int c = 0; c < n; ++c)
            dRow += std::fabs(m[r * n + c]);
        dNorm = std::fmax(dNorm, dRow);
    }
    return dNorm;
}

// Works for both matrix sizes; n has to be the side length of TMatrix. A failed fatal check here
// returns from this helper, and the calling test carries on.
template <class TMatrix>
void CheckAgainstSlowInverse(const TMatrix& original, int n, const std::string& what)
{
    double adSlow[16];
    ASSERT_TRUE(SlowInverse(original.m_af, n, adSlow)) << what;
    double adOriginal[16];
    for (int i = 0; i < n * n; ++i)
        adOriginal[i] = original.m_af[i];
    // The condition number, the norm of the matrix times the norm of its inverse, tells how
    // strongly rounding in the input is magnified in the result.
    const double dCondition = InfinityNorm(adOriginal, n) * InfinityNorm(adSlow, n);
    TMatrix m = original;
    ASSERT_TRUE(m.Invert()) << what << " condition " << dCondition;
    const double dScale = InfinityNorm(adSlow, n);
    // The tolerance is 1e-5 of the inverse's norm up to a condition number of 100 and grows in
    // proportion above that. At 1e4 it reaches 1e-3 of the norm.
    for (int i = 0; i < n * n; ++i)
        EXPECT_NEAR(m.m_af[i], adSlow[i], 1e-5 * dScale * std::fmax(1.0, dCondition * 1e-2)) << what << " element " << i;
}

TEST(MatrixInvertTest, RandomMatricesMatchTheSlowInverse)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> value(-10, 10);
    int nChecked = 0;
    for (int n = 0; n < 2000; ++n)
    {
        LumMatrix4 m4 = RandomMatrix4(rng, 10.0f);
        LumMatrix3 m3;
        for (float& f : m3.m_af)
            f = value(rng);
        double adSlow[16];
        // Every matrix that is not singular to float precision inverts; the check is skipped
        // only for the badly conditioned few where float results say little.
        for (int nSize : {3, 4})
        {
            const float* pValues = nSize == 4 ? m4.m_af : m3.m_af;
            ASSERT_TRUE(SlowInverse(pValues, nSize, adSlow));
            double adOriginal[16];
            for (int i = 0; i < nSize * nSize; ++i)
                adOriginal[i] = pValues[i];
            const double dCondition = InfinityNorm(adOriginal, nSize) * InfinityNorm(adSlow, nSize);
            // Above this bound the values are not compared, but the inversion still has to
            // succeed. It runs on copies, because both originals are needed again in the other
            // pass of the size loop.
            if (dCondition > 1e4)
            {
                LumMatrix4 copy4 = m4;
                LumMatrix3 copy3 = m3;
                EXPECT_TRUE(nSize == 4 ? copy4.Invert() : copy3.Invert()) << "condition " << dCondition;
                continue;
            }
            ++nChecked;
            if (nSize == 4)
                CheckAgainstSlowInverse(m4, 4, "random 4x4 #" + std::to_string(n));
            else
                CheckAgainstSlowInverse(m3, 3, "random 3x3 #" + std::to_string(n));
        }
    }
    // There are 4000 candidates, 2000 of each size. The count makes sure that the skip above does
    // not quietly empty the test.
    EXPECT_GT(nChecked, 3500);
}

TEST(MatrixInvertTest, TransformsInvertToTheUndoingTransform)
{
    // Scale, rotation and translation as transforms build them (S x R x T), over wide ranges
    // of size; the inverse is T^-1 x R^-1 x S^-1.
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> value(-1, 1);
    for (int n = 0; n < 300; ++n)
    {
        const LumVector3 t{value(rng) * 1e5f, value(rng) * 1e5f, value(rng) * 1e5f};
        const LumVector3 axis = LumVector3{value(rng), value(rng), value(rng)}.Normalized();
        const float fAngle = 180 * value(rng);
        // Sizes run from 1e-4 to 1e4. The factor 1.5 plus a value between -1 and 1 keeps each
        // scale at least half of that size, so it is never zero.
        const float fSize = std::pow(10.0f, 4 * value(rng));
        const LumVector3 scale{fSize * (1.5f + value(rng)), fSize * (1.5f + value(rng)), fSize * (1.5f + value(rng))};

        LumMatrix4 m;
        m.Translate(t);
        m.RotateAxisAngle(axis, fAngle);
        // Multiplying row r by scale[r] puts the scale on the left of the product, so it acts on a
        // point before the rotation and the translation do.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k)
                m.At(r, k) *= scale[r];

        // Built from the right: the matrix starts as the inverse scale, then the reversed rotation
        // and the negated translation are each multiplied in on the left.
        LumMatrix4 expected;
        for (int r = 0; r < 3; ++r)
            expected.At(r, r) = 1.0f / scale[r];
        expected.RotateAxisAngle(axis, -fAngle);
        expected.Translate(-t);

        LumMatrix4 inverse = m;
        ASSERT_TRUE(inverse.Invert()) << "case " << n;
        for (int r = 0; r < 4; ++r)
        {
            // The tolerance follows the largest element of the same row. The translation row can
            // reach about 1e9 while the other rows stay far smaller, and one bound for the whole
            // matrix would hide errors in them.
            float fRowSize = 0.0f;
            for (int k = 0; k < 4; ++k)
                fRowSize = std::fmax(fRowSize, std::fabs(expected.At(r, k)));
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(inverse.At(r, k), expected.At(r, k), 1e-5f * fRowSize) << "case " << n << " (" << r << ", " << k << ")";
        }
    }
}

struct SSingularCase
{
    const char* m_pszName;
    float m_af[16];
};

// In the rank 2 case row 1 is twice row 0 and row 3 is row 0 plus row 2. The last case is not
// singular, but its inverse needs 1e39, above the largest float, and is refused for that reason.
const SSingularCase kSingular4[] = {
    {"zero row", {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 1}},
    {"zero matrix", {}},
    {"zero column", {0, 2, 3, 4, 0, 1, 7, 8, 0, 6, 7, 1, 0, 0, 0, 1}},
    {"two equal rows", {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 0, 0, 0, 1}},
    {"row a sum of others", {1, 2, 3, 4, 5, 6, 7, 8, 6, 8, 10, 12, 0, 0, 0, 1}},
    {"integer rank 2", {1, 2, 3, 4, 2, 4, 6, 8, 3, 5, 7, 9, 4, 7, 10, 13}},
    {"zero scale on one axis", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
    {"projection onto a plane", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1}},
    {"NaN element", {1, 0, 0, 0, 0, NAN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"infinite element", {1, 0, 0, 0, 0, INFINITY, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"inverse beyond float range", {1e-39f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
};

TEST(MatrixInvertTest, SingularMatricesAnswerFalseAndStayUnchanged)
{
    for (const SSingularCase& c : kSingular4)
    {
        LumMatrix4 m = LumMatrix4::FromArray(c.m_af);
        EXPECT_FALSE(m.Invert()) << c.m_pszName;
        // Compared as bytes because the NaN case would not equal itself under ==.
        EXPECT_EQ(std::memcmp(m.m_af, c.m_af, sizeof(c.m_af)), 0) << c.m_pszName;
    }
    // In turn: rows 0 and 2 add up to twice row 1, a zero row, row 0 twice row 1, and row 1 twice
    // row 0.
    const float afSingular3[][9] = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9},
        {1, 2, 3, 0, 0, 0, 4, 5, 6},
        {2, 4, 6, 1, 2, 3, 0, 1, 0},
        {0.5f, 0.25f, 0.125f, 1, 0.5f, 0.25f, 3, 3, 3},
    };
    for (const auto& values : afSingular3)
    {
        LumMatrix3 m = LumMatrix3::FromArray(values);
        EXPECT_FALSE(m.Invert()) << values[0] << " " << values[1] << " " << values[2];
        EXPECT_EQ(m, LumMatrix3::FromArray(values));
    }
}

TEST(MatrixInvertTest, ExactlySingularIntegerMatricesAreAllRefused)
{
    // One row an integer combination of the others, anywhere in the matrix: every pivot path
    // of the elimination meets rounding noise instead of an exact zero somewhere.
    std::mt19937 rng(31);
    // With elements up to 9 and factors up to 3 a combined element is at most 81 in size. Floats
    // hold such integers exactly, so the matrix is truly singular and not just close to it.
    std::uniform_int_distribution<int> element(-9, 9), factor(-3, 3);
    for (int n = 0; n < 20000; ++n)
    {
        float af[16];
        for (int i = 0; i < 12; ++i)
            af[i] = static_cast<float>(element(rng));
        const int c0 = factor(rng), c1 = factor(rng), c2 = factor(rng);
        for (int k = 0; k < 4; ++k)
            af[12 + k] = static_cast<float>(c0 * af[k] + c1 * af[4 + k] + c2 * af[8 + k]);
        // The dependent row is built last and then exchanged with row 0, 1, 2 or 3 in turn; for 3
        // the swap changes nothing.
        const int nRow = n % 4;
        for (int k = 0; k < 4; ++k)
            std::swap(af[12 + k], af[4 * nRow + k]);
        LumMatrix4 m = LumMatrix4::FromArray(af);
        ASSERT_FALSE(m.Invert()) << "case " << n;
    }
}

TEST(MatrixInvertTest, IdentityAndExactCasesInvertExactly)
{
    LumMatrix4 m;
    ASSERT_TRUE(m.Invert());
    EXPECT_EQ(m, LumMatrix4::Identity());

    LumMatrix4 t;
    t.Translate({1, -2, 4});
    ASSERT_TRUE(t.Invert());
    LumMatrix4 expected;
    expected.Translate({-1, 2, -4});
    EXPECT_EQ(t, expected);

    // A permutation needs row exchanges in the elimination.
    const float afPermutation[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    // The inverse of a permutation matrix is its transpose, so the result can be given exactly.
    const float afTransposed[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    LumMatrix3 p = LumMatrix3::FromArray(afPermutation);
    ASSERT_TRUE(p.Invert());
    EXPECT_EQ(p, LumMatrix3::FromArray(afTransposed));
}

TEST(MatrixInvertTest, LuSolverSolvesWithRowExchanges)
{
    // A x = b with a zero in the first pivot place and a right-hand side with leading zeros.
    LumLuArray a = {};
    const double adA[3][3] = {{0, 2, 1}, {1, 1, 1}, {2, 1, 0}};
    // The solver counts rows and columns from 1, so the values move up by one and row and column 0
    // stay unused. The pivots and the right-hand side follow the same numbering.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r + 1][c + 1] = adA[r][c];
    int anPivots[5] = {};
    double dParity = 0.0;
    // Zero means success. The array is overwritten with the factors, and anPivots records the row
    // exchanges that the solving step needs.
    ASSERT_EQ(LuDecompose(a, 3, anPivots, dParity), 0);
    // The first element of the first column is zero, so another row must have been chosen as the
    // pivot.
    EXPECT_NE(anPivots[1], 1);
    // First case: x = (1, 1, -2) gives 2 - 2 = 0, 1 + 1 - 2 = 0 and 2 + 1 = 3, which is the
    // right-hand side. Its leading zeros exercise the forward step before a non-zero value
    // appears.
    struct { double m_adB[3], m_adX[3]; } cases[] = {
        {{0, 0, 3}, {1, 1, -2}}, {{3, 3, 3}, {1, 1, 1}}, {{0, 1, 0}, {1.0 / 3, -2.0 / 3, 4.0 / 3}}};
    for (const auto& c : cases)
    {
        // The solution replaces the right-hand side, so each case gets a fresh copy, while one
        // decomposition serves them all.
        double adB[5] = {0, c.m_adB[0], c.m_adB[1], c.m_adB[2]};
        LuBackSubstitute(a, 3, anPivots, adB);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(adB[i + 1], c.m_adX[i], 1e-12) << "component " << i;
    }

    LumLuArray zeroRow = {};
    // Row 3 stays all zero, so no pivot can be found for it and the decomposition has to return 1.
    zeroRow[1][1] = 1;
    zeroRow[2][2] = 1;
    EXPECT_EQ(LuDecompose(zeroRow, 3, anPivots, dParity), 1);
}

// ---------------------------------------------------------------------------------------------
// Plane-ray intersection

struct SPlaneRayCase
{
    const char* m_pszName;
    // Coefficients a, b, c, d of a*x + b*y + c*z + d = 0, so {0, 0, 1, -2} is the plane z = 2.
    float m_afPlane[4];
    SLumRay m_ray;
    bool m_bHit;
    // Apart from a hit, a distance is also reported for a plane at or behind the origin; for a
    // parallel ray there is none to report.
    bool m_bDistanceWritten;
    // Counted in lengths of the ray direction. From height 5 with direction (0, 0, -2) it is 2.5,
    // not 5.
    float m_fDistance;
    LumVector3 m_vecPoint;
};

// The distance is minus the plane's value at the origin, divided by the normal's dot product with
// the direction. For the slanted ray that is -4 / -2 = 2, and the point is (0, 0, 4) + 2 * (1, 1,
// -2) = (2, 2, 0). A distance of zero does not count as a hit.
const SPlaneRayCase kPlaneRayCases[] = {
    {"ground plane from above", {0, 0, 1, 0}, {{1, 2, 5}, {0, 0, -1}}, true, true, 5, {1, 2, 0}},
    {"direction not unit", {0, 0, 1, 0}, {{1, 2, 5}, {0, 0, -2}}, true, true, 2.5f, {1, 2, 0}},
    {"slanted ray", {0, 0, 1, 0}, {{0, 0, 4}, {1, 1, -2}}, true, true, 2, {2, 2, 0}},
    {"offset plane z = 2", {0, 0, 1, -2}, {{0, 0, 5}, {0, 0, -1}}, true, true, 3, {0, 0, 2}},
    {"plane behind the origin", {0, 0, 1, 0}, {{0, 0, 5}, {0, 0, 1}}, false, true, -5, {}},
    {"origin on the plane", {0, 0, 1, 0}, {{3, 3, 0}, {0, 0, 1}}, false, true, 0, {}},
    {"ray in the plane", {0, 0, 1, 0}, {{0, 0, 0}, {1, 0, 0}}, false, false, 0, {}},
    {"parallel above", {0, 0, 1, 0}, {{0, 0, 1}, {1, 1, 0}}, false, false, 0, {}},
};

TEST(MatrixPlaneRayTest, HitsInFrontOnlyAndReportsTheDistance)
{
    for (const SPlaneRayCase& c : kPlaneRayCases)
    {
        LumMatrix4 plane;
        // The plane is read from the first four elements; the others keep their identity values.
        for (int i = 0; i < 4; ++i)
            plane[i] = c.m_afPlane[i];
        // Marker values that none of the cases produce, so an output that must stay untouched can
        // be recognised below.
        LumVector3 point{-7, -7, -7};
        float fDistance = -99.0f;
        EXPECT_EQ(plane.IntersectPlaneRay(c.m_ray, point, fDistance), c.m_bHit) << c.m_pszName;
        if (c.m_bDistanceWritten)
            EXPECT_FLOAT_EQ(fDistance, c.m_fDistance) << c.m_pszName;
        else
            EXPECT_EQ(fDistance, -99.0f) << c.m_pszName;
        // The point is written on a hit and stays as it was otherwise, even when the distance has
        // been filled in.
        if (c.m_bHit)
            ExpectNear(point, c.m_vecPoint, kTol, c.m_pszName);
        else
            EXPECT_EQ(point, (LumVector3{-7, -7, -7})) << c.m_pszName;
    }
}

}  // namespace
