/*
 * Checks ray, triangle, plane and box helpers in two ways: small tables whose answers can be
 * worked out by hand, and thousands of random cases judged by a second computation. The closest
 * point is judged by a projection and edge search that itself relies on PointInTriangleExact, the
 * ray and box test by slabs in double precision, and the four-lane ray test by the scalar one.
 * Random inputs whose answer rounding could decide are dropped from the closest-point and slab
 * comparisons. Hit counts at the end of the two ray comparisons make sure that enough cases were
 * really compared.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "dadedor/node_core/GeometricTests.h"
#include "tests/dadedor/node_core/SkinTestMeshes.h"
#include "tests/support/TestFixtures.h"

namespace {

using GeometricTestsTest = SylvaTest;
using skintest::CRandom;

// A right triangle in the plane z = 0 with legs of length 1 along x and y. With u the weight of kB
// and v that of kC, a hit's u and v are simply its x and y, which is how the expected values of
// the ray table are read.
const LumVector3 kA{0, 0, 0}, kB{1, 0, 0}, kC{0, 1, 0};  // normal (0, 0, 1)

TEST_F(GeometricTestsTest, RayTriangleSidesAndBorders)
{
    struct SCase
    {
        // The two counts are the expected return values of the two-sided and the front-only test.
        // They also decide whether t, u and v are compared, so those columns mean nothing in a row
        // that expects 0.
        const char* m_pszLabel;
        LumVector3 m_vOrigin, m_vDirection;
        int m_nTwoSided, m_nFront;
        float m_fT, m_fU, m_fV;
    };
    // t is measured in lengths of the direction, which need not be a unit vector: from z = 2 with
    // direction (0, 0, -2) the plane is reached at t = 1. Borders count as hits: the long edge has
    // u + v = 0.5 + 0.5 = 1 and still passes. A negative t is reported as a hit too, so a caller
    // that wants only what lies ahead must test t itself.
    const SCase cases[] = {
        {"from the front (against the normal)", {0.25f, 0.25f, 2}, {0, 0, -1}, 1, 1, 2.0f, 0.25f, 0.25f},
        {"from behind", {0.25f, 0.25f, -2}, {0, 0, 1}, 1, 0, 2.0f, 0.25f, 0.25f},
        {"through corner 1", {1, 0, 1}, {0, 0, -1}, 1, 1, 1.0f, 1.0f, 0.0f},
        {"on the long edge", {0.5f, 0.5f, 1}, {0, 0, -1}, 1, 1, 1.0f, 0.5f, 0.5f},
        {"behind the origin gives negative t", {0.25f, 0.25f, -1}, {0, 0, -1}, 1, 1, -1.0f, 0.25f, 0.25f},
        {"parallel to the plane", {0.25f, 0.25f, 0}, {1, 0, 0}, 0, 0, 0, 0, 0},
        {"beside the triangle", {0.8f, 0.8f, 1}, {0, 0, -1}, 0, 0, 0, 0, 0},
        {"direction of length 2 halves t", {0.25f, 0.25f, 2}, {0, 0, -2}, 1, 1, 1.0f, 0.25f, 0.25f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszLabel);
        float t = -9, u = -9, v = -9;
        ASSERT_EQ(c.m_nTwoSided, IntersectRayTriangleTwoSided(c.m_vOrigin, c.m_vDirection, kA, kB, kC, t, u, v));
        if (c.m_nTwoSided)
        {
            EXPECT_NEAR(c.m_fT, t, 1e-6f);
            EXPECT_NEAR(c.m_fU, u, 1e-6f);
            EXPECT_NEAR(c.m_fV, v, 1e-6f);
        }
        float t2 = -9, u2 = -9, v2 = -9;
        ASSERT_EQ(c.m_nFront, IntersectRayTriangle(c.m_vOrigin, c.m_vDirection, kA, kB, kC, t2, u2, v2));
        if (c.m_nFront)
        {
            // The enlarged determinant shrinks the answer by a relative 1e-6 at most here.
            EXPECT_NEAR(c.m_fT, t2, 1e-5f);
            EXPECT_NEAR(c.m_fU, u2, 1e-5f);
            EXPECT_NEAR(c.m_fV, v2, 1e-5f);
        }
    }
    // A miss on the determinant writes nothing.
    float t = -9, u = -9, v = -9;
    // The ray runs in the plane z = 1, parallel to the triangle, so the determinant is 0 and the
    // preset -9 must survive.
    IntersectRayTriangleTwoSided({0, 0, 1}, {1, 0, 0}, kA, kB, kC, t, u, v);
    EXPECT_EQ(-9.0f, t);
    EXPECT_EQ(-9.0f, u);
}

// Reference: the projection when it falls inside, else the nearest point of the three edges.
LumVector3 ReferenceClosest(const LumVector3& a, const LumVector3& b, const LumVector3& c, const LumVector3& p)
{
    // The normal has unit length, so n.Dot(p - a) is the signed distance to the plane and
    // subtracting that much of n lands on it: (0.2, 0.3, 5) over kA, kB, kC becomes (0.2, 0.3, 0).
    // A triangle without area has no such normal, so callers must not pass one.
    const LumVector3 n = (b - a).Cross(c - a).Normalized();
    const LumVector3 q = p - n * n.Dot(p - a);
    if (PointInTriangleExact(q, a, b, c))
        return q;
    auto onSegment = [&](const LumVector3& s, const LumVector3& e) {
        const LumVector3 d = e - s;
        // f is the position along the segment, clamped so that the result never leaves it: for p =
        // (2, -0.5, 1) on kA to kB, f is 2, is cut to 1 and gives kB. The two ends must differ, or
        // d.Dot(d) is 0.
        const float f = std::min(std::max((p - s).Dot(d) / d.Dot(d), 0.0f), 1.0f);
        return s + d * f;
    };
    LumVector3 best = onSegment(a, b);
    for (const LumVector3& r : {onSegment(b, c), onSegment(c, a)})
        if ((r - p).Length() < (best - p).Length())
            best = r;
    return best;
}

TEST_F(GeometricTestsTest, ClosestPointMatchesReferenceInEveryRegion)
{
    CRandom rnd(3);
    for (int q = 0; q < 4000; ++q)
    {
        const LumVector3 a = rnd.Point(1), b = rnd.Point(1), c = rnd.Point(1);
        // The cross product's length is twice the area, so triangles of area below 0.025 are
        // skipped. The normal of a sliver is badly conditioned, and the two methods could then
        // differ by more than the tolerance.
        if ((b - a).Cross(c - a).Length() < 0.05f)
            continue;
        const LumVector3 p = rnd.Point(2);
        LumVector3 out;
        // The edges are passed in beside the corners and must be b - a and c - a of the same
        // triangle.
        ClosestPointOnTriangleVoronoi(out, a, b, c, b - a, c - a, p);
        const LumVector3 ref = ReferenceClosest(a, b, c, p);
        EXPECT_NEAR(0.0f, (out - ref).Length(), 1e-4f) << "case " << q;
    }
    // Anchored rows: a corner region, an edge region and the face.
    struct SCase
    {
        LumVector3 m_vPoint, m_vExpected;
    };
    // By row: both edge products are negative, which gives corner kA; the point lies past the end
    // of the edge, which gives kB; it projects to the middle of the edge from kA to kB; it lies
    // above the face and just loses its z.
    const SCase cases[] = {{{-1, -1, 3}, kA}, {{2, -0.5f, 1}, kB}, {{0.5f, -1, 0}, {0.5f, 0, 0}}, {{0.2f, 0.3f, 5}, {0.2f, 0.3f, 0}}};
    for (const SCase& c : cases)
    {
        LumVector3 out;
        ClosestPointOnTriangle(out, kA, kB, kC, c.m_vPoint);
        EXPECT_EQ(c.m_vExpected, out);
    }
}

TEST_F(GeometricTestsTest, TriangleBoxOverlapCases)
{
    const LumVector3 centre{0, 0, 0}, half{1, 1, 1};
    struct SCase
    {
        const char* m_pszLabel;
        LumVector3 a, b, c;
        int m_nExpected;
    };
    // The box spans -1 to 1 on each axis, and touching counts as overlap. In the fourth row the
    // bounding boxes overlap, but x + y is at least 3.9 on the triangle and at most 2 in the box,
    // so an axis built from a triangle edge has to separate them. In the plane rows the box's
    // corner (1, 1, 1) has the sum 3: the plane x + y + z = 1.8 cuts the box, while 3.1 passes
    // beyond it.
    const SCase cases[] = {
        {"inside", {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 1},
        {"touches a face", {1, 0, 0}, {2, 0.5f, 0}, {2, -0.5f, 0}, 1},
        {"cuts through, corners outside", {-3, -3, 0}, {3, -3, 0}, {0, 3, 0}, 1},
        {"bounding boxes overlap, triangle passes beside", {0.9f, 3, 0}, {3, 0.9f, 0}, {3, 3, 0}, 0},
        {"plane misses the corner", {1.8f, 0, 0}, {0, 1.8f, 0}, {0, 0, 1.8f}, 1},
        {"plane beyond the corner", {3.1f, 0, 0}, {0, 3.1f, 0}, {0, 0, 3.1f}, 0},
        {"far away", {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.m_nExpected, TriangleBoxOverlap(centre, half, c.a, c.b, c.c)) << c.m_pszLabel;

    // Any triangle with a sample point strictly inside the cell must overlap it.
    CRandom rnd(8);
    // This checks one direction only: a sample inside proves an overlap, but a triangle without
    // such a sample may still overlap and is not judged.
    for (int q = 0; q < 2000; ++q)
    {
        const LumVector3 a = rnd.Point(2), b = rnd.Point(2), c = rnd.Point(2);
        bool bInside = false;
        for (int s = 0; s <= 10 && !bInside; ++s)
            for (int t = 0; s + t <= 10 && !bInside; ++t)
            {
                // With s + t at most 10 the two weights sum to at most 1, so x stays on the
                // triangle, corners included. The limit of 0.99 instead of 1 keeps rounding from
                // deciding the answer.
                const LumVector3 x = a + (b - a) * (0.1f * s) + (c - a) * (0.1f * t);
                bInside = std::fabs(x.x) < 0.99f && std::fabs(x.y) < 0.99f && std::fabs(x.z) < 0.99f;
            }
        if (bInside)
        {
            EXPECT_EQ(1, TriangleBoxOverlap(centre, half, a, b, c)) << "case " << q;
        }
    }
}

TEST_F(GeometricTestsTest, DirectionClasses)
{
    struct SCase
    {
        LumVector3 m_vDirection;
        int m_nClass;
    };
    // The letters stand for the x, y and z components in that order: M for negative, P for
    // positive, O for zero. Negative zero counts as zero, so (1, 1, -0) is PPO. The zero vector
    // gets OOP, the same class as +z, so the class alone does not reveal a direction of length
    // zero.
    const SCase cases[] = {
        {{-1, -1, -1}, MMM}, {{-1, 2, 3}, MPP}, {{1, 1, 1}, PPP}, {{1, 0, 0}, POO}, {{-1, 0, 0}, MOO},
        {{0, 1, 0}, OPO}, {{0, 0, -1}, OOM}, {{0, 0, 0}, OOP}, {{-0.0f, -0.0f, 1}, OOP}, {{0, -1, 1}, OMP},
        {{-1, 0, -1}, MOM}, {{1, -1, 0}, PMO}, {{1, 1, -0.0f}, PPO},
    };
    for (const SCase& c : cases)
    {
        SSlopeRay r;
        RaySlopeInit({0, 0, 0}, c.m_vDirection, r);
        EXPECT_EQ(c.m_nClass, r.m_nClass) << c.m_vDirection.x << " " << c.m_vDirection.y << " " << c.m_vDirection.z;
    }
}

// Reference: the slab method in double precision, with the entry parameter.
bool SlabHit(const LumVector3& o, const LumVector3& d, const LumBoundingBox& box, double& tEnter)
{
    // t0 and t1 bound the part of the line inside the slabs seen so far, starting from practically
    // the whole line.
    double t0 = -1e300, t1 = 1e300;
    for (int q = 0; q < 3; ++q)
    {
        // A ray parallel to this pair of planes never crosses them, and dividing by 0 would give
        // infinities or NaN. It misses if the origin lies outside the slab; otherwise this axis
        // sets no limit.
        if (d[q] == 0.0f)
        {
            if (o[q] < box.m_vecMin[q] || o[q] > box.m_vecMax[q])
                return false;
            continue;
        }
        double a = (double(box.m_vecMin[q]) - o[q]) / d[q], b = (double(box.m_vecMax[q]) - o[q]) / d[q];
        // A negative component meets the far plane first: from 2 with direction -1, the slab 0 to
        // 1 gives a = 2 and b = 1, which must be swapped before narrowing the interval.
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    tEnter = t0;
    // The interval must not be empty, and its end must not lie behind the origin. Its start may be
    // negative, which is the case when the origin is inside the box.
    return t0 <= t1 && t1 >= 0.0;
}

TEST_F(GeometricTestsTest, RaySlopeAgreesWithSlabs)
{
    CRandom rnd(11);
    int nHits = 0;
    for (int q = 0; q < 20000; ++q)
    {
        const LumVector3 lo = rnd.Point(1);
        const LumBoundingBox box(lo, lo + LumVector3{rnd.Uniform(0.1f, 1), rnd.Uniform(0.1f, 1), rnd.Uniform(0.1f, 1)});
        const LumVector3 o = rnd.Point(2.5f);
        // The box's sides are at least 0.1 long, so lo + 0.05 is inside it and an aimed ray
        // reaches that point at t = 1. The components zeroed below can turn such a ray into a
        // miss.
        LumVector3 d = q % 2 ? rnd.Direction() : lo + LumVector3{0.05f, 0.05f, 0.05f} - o;  // half aimed at the box
        for (int k = 0; k < 3; ++k)  // every class, zero components included
            if (rnd.Next() % 4 == 0)
                d[k] = 0.0f;
        // A zero direction has no entry parameter to compare: SlabHit would leave it at -1e300 for
        // an origin inside the box.
        if (d == LumVector3{})
            continue;
        double tRef = 0.0;
        const bool bRef = SlabHit(o, d, box, tRef);
        // Skip grazing rays, whose answer rounding may decide: the answer must not change when
        // the box grows or shrinks by 0.001.
        bool bNearBorder = false;
        for (float s : {-1e-3f, 1e-3f})
        {
            const LumVector3 e{s, s, s};
            double tTmp;
            // The negative s shrinks the box and the positive one grows it. The sides of at least
            // 0.1 keep the shrunken box from turning inside out.
            bNearBorder |= SlabHit(o, d, LumBoundingBox(box.m_vecMin - e, box.m_vecMax + e), tTmp) != bRef;
        }
        if (bNearBorder)
            continue;
        SSlopeRay r;
        RaySlopeInit(o, d, r);
        // The preset value shows that a miss leaves the entry untouched.
        float fEntry = 12345.0f;
        const bool bHit = RaySlopeIntersectsBox(r, box, fEntry);
        ASSERT_EQ(bRef, bHit) << "case " << q;
        if (bHit)
        {
            ++nHits;
            EXPECT_NEAR(tRef, fEntry, 1e-4) << "case " << q;
        }
        else
            EXPECT_EQ(12345.0f, fEntry);
    }
    // Without this the loop could pass while skipping or missing nearly everything.
    EXPECT_GT(nHits, 1000);

    // The origin on the surface passes; inside gives an entry of 0 or less.
    SSlopeRay r;
    float fEntry = 1.0f;
    const LumBoundingBox unit({0, 0, 0}, {1, 1, 1});
    // The origin lies on the face x = 0 and the ray leaves the box, so the interval is -1 to 0: an
    // end of exactly 0 still counts.
    RaySlopeInit({0, 0.5f, 0.5f}, {-1, 0, 0}, r);
    EXPECT_TRUE(RaySlopeIntersectsBox(r, unit, fEntry));
    // Both x and y give the interval -0.5 to 0.5, and z is parallel and inside, so the entry is
    // negative.
    RaySlopeInit({0.5f, 0.5f, 0.5f}, {1, 1, 0}, r);
    ASSERT_TRUE(RaySlopeIntersectsBox(r, unit, fEntry));
    EXPECT_LE(fEntry, 0.0f);
    RaySlopeInit({2, 0.5f, 0.5f}, {1, 0, 0}, r);
    EXPECT_FALSE(RaySlopeIntersectsBox(r, unit, fEntry));  // box behind the origin
}

TEST_F(GeometricTestsTest, SmallHelpers)
{
    LumBoundingBox box;
    MakeBoxFromPoints({1, -2, 3}, {-1, 2, -3}, box);
    EXPECT_EQ((LumVector3{-1, -2, -3}), box.m_vecMin);
    EXPECT_EQ((LumVector3{1, 2, 3}), box.m_vecMax);

    float plane[4];
    // The return value is the length of the edges' cross product, twice the area: (2, 0, 0) x (0,
    // 1, 0) has length 2. The stored normal is normalized, and the fourth number makes n.p + d
    // zero on the plane, here 1 * 1 - 1 = 0.
    EXPECT_FLOAT_EQ(2.0f, PlaneFromPoints(plane, {0, 0, 1}, {2, 0, 1}, {0, 1, 1}));
    EXPECT_EQ(0.0f, plane[0]);
    EXPECT_EQ(1.0f, plane[2]);
    EXPECT_EQ(-1.0f, plane[3]);
    // Two equal points span no plane: the result is 0 and the normal is zero, not NaN.
    EXPECT_EQ(0.0f, PlaneFromPoints(plane, {1, 1, 1}, {1, 1, 1}, {2, 2, 2}));
    EXPECT_EQ(0.0f, plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);

    struct SAngle
    {
        LumVector3 a, b, c;
        float m_fDegrees;
    };
    const SAngle angles[] = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 90.0f},
                             {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, 180.0f},
                             {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0.0f}};
    for (const SAngle& a : angles)
        EXPECT_NEAR(a.m_fDegrees, TriangleCornerAngle(a.a, a.b, a.c), 1e-3f);

    EXPECT_TRUE(PointInTriangleExact({0.5f, 0, 0}, kA, kB, kC));    // on an edge
    EXPECT_FALSE(PointInTriangleExact({0.6f, 0.6f, 0}, kA, kB, kC));
    // A degenerate triangle contains nothing, not even a point equal to its corner.
    EXPECT_FALSE(PointInTriangleExact({0, 0, 0}, kA, kA, kC));     // two equal corners
}


#if defined(__SSE2__)
// The four-lane test against the scalar one, lane by lane: the hit bit and t's bits must agree
// on random triangles, on borders hit exactly, on determinants next to the threshold and on
// coordinates that are signed zeros, denormals, huge, infinite or NaN.
TEST_F(GeometricTestsTest, FourLaneRayTriangleGivesTheScalarBits)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float special[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-38f, 1e-6f, 1.0f, -1.0f, 0.5f, 3e38f, -3e38f, kInf,
                             -kInf, kNaN};
    CRandom rnd(45);
    auto coordinate = [&](float fExtent) {
        const uint32_t k = rnd.Next() >> 24;
        // k is a value from 0 to 255, so about one coordinate in six is special; k = 30, for
        // example, picks entry 30 % 14 = 2, which is 1e-45.
        return k < 40 ? special[k % (sizeof(special) / sizeof(special[0]))] : rnd.Uniform(-fExtent, fExtent);
    };
    auto point = [&](float fExtent) { return LumVector3{coordinate(fExtent), coordinate(fExtent), coordinate(fExtent)}; };
    int anHits[4] = {}, nNearThreshold = 0;
    for (int nRound = 0; nRound < 20000; ++nRound)
    {
        LumVector3 origin, direction;
        LumVector3 corners[4][3];
        const int nKind = nRound % 4;
        if (nKind == 0)
        {
            // Anything, special values included.
            origin = point(4.0f);
            direction = point(1.0f);
            for (auto& tri : corners)
                for (LumVector3& c : tri)
                    c = point(2.0f);
        }
        else if (nKind == 1)
        {
            // Rays down onto grid triangles through corners and edges (u, v at 0, det exactly).
            origin = {float(rnd.Next() % 5) * 0.5f, float(rnd.Next() % 5) * 0.5f, 3.0f};
            direction = {0.0f, 0.0f, -1.0f};
            for (auto& tri : corners)
            {
                const LumVector3 base{float(rnd.Next() % 4) * 0.5f, float(rnd.Next() % 4) * 0.5f, 0.0f};
                tri[0] = base;
                tri[1] = base + LumVector3{0.5f, 0.0f, 0.0f};
                tri[2] = base + LumVector3{0.0f, 0.5f, 0.0f};
                // Swapping two corners reverses the winding, so both facing sides occur and the
                // front-only rule is exercised.
                if (rnd.Next() & 1)
                    std::swap(tri[1], tri[2]);
            }
        }
        else
        {
            // Tiny triangles around the point the ray aims at, or triangles the ray grazes: the
            // determinant lies near 0.000001.
            origin = rnd.Point(1.0f) + LumVector3{0.0f, 0.0f, 2.0f};
            const LumVector3 target = rnd.Point(0.01f);
            direction = target - origin;
            // m and n are perpendicular to the ray and to each other, so a corner can be moved
            // along the ray, across it, or by a tiny amount out of the plane that contains it.
            const LumVector3 m = direction.Cross({1.0f, 0.0f, 0.0f}).Normalized();
            const LumVector3 n = direction.Normalized().Cross(m);
            for (auto& tri : corners)
            {
                // The determinant grows with the square of the edge length, so edges of about
                // 0.001 bring it near 1e-6.
                const float fSize = rnd.Uniform(3e-4f, 2e-3f);
                // The exponent is drawn evenly, so small tilts are as frequent as large ones. It
                // sets how far grazing triangles leave the ray's plane, and the determinant
                // shrinks with it.
                const float fTilt = std::pow(10.0f, rnd.Uniform(-7.0f, -3.0f));
                for (LumVector3& c : tri)
                    c = nKind == 2 ? target + rnd.Direction() * fSize
                                   : target + direction * rnd.Uniform(-0.3f, 0.3f) + m * rnd.Uniform(-1.0f, 1.0f) +
                                         n * (rnd.Uniform(-1.0f, 1.0f) * fTilt);
            }
        }
        SRayTriangles4 lanes;
        // One row per coordinate and one column per triangle: the y of corner 2 of triangle 1 goes
        // to afRows[7][1]. _mm_load_ps needs 16-byte alignment, which each row has because it is
        // exactly 16 bytes long.
        alignas(16) float afRows[9][4];
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
            {
                afRows[3 * c][k] = corners[k][c].x;
                afRows[3 * c + 1][k] = corners[k][c].y;
                afRows[3 * c + 2][k] = corners[k][c].z;
            }
        // The order must match the rows above: x, y, z of corner 0, then of corners 1 and 2.
        __m128* apLane[9] = {&lanes.x0, &lanes.y0, &lanes.z0, &lanes.x1, &lanes.y1, &lanes.z1,
                             &lanes.x2, &lanes.y2, &lanes.z2};
        for (int r = 0; r < 9; ++r)
            *apLane[r] = _mm_load_ps(afRows[r]);
        __m128 t4 = _mm_setzero_ps();
        const int nMask = IntersectRayTriangle4(origin, direction, lanes, t4);
        alignas(16) float afT[4];
        _mm_store_ps(afT, t4);
        for (int k = 0; k < 4; ++k)
        {
            float t = 0.0f, u = 0.0f, v = 0.0f;
            const int nScalar =
                IntersectRayTriangle(origin, direction, corners[k][0], corners[k][1], corners[k][2], t, u, v);
            // Bit k of the mask belongs to lane k, so a mask of 5 means that lanes 0 and 2 hit. A
            // lane's t is compared only after a hit.
            ASSERT_EQ(nScalar, (nMask >> k) & 1) << "round " << nRound << " lane " << k;
            if (nScalar)
            {
                ++anHits[nKind];
                // det = (t's numerator) / t here is within a factor of 4 of the threshold.
                float tt = 0.0f, uu = 0.0f, vv = 0.0f;
                // The determinant is proportional to the direction, so halving the direction
                // halves it. For ordinary values, a hit lost this way had a determinant just above
                // the threshold.
                if (IntersectRayTriangle(origin, direction * 0.5f, corners[k][0], corners[k][1], corners[k][2], tt, uu,
                                         vv) == 0)
                    ++nNearThreshold;
                if (!std::isnan(t))
                {
                    uint32_t a = 0, b = 0;
                    // Comparing the bits also tells 0 from -0, which == on floats would not. NaNs
                    // are left out of this because their bits may differ, so there it is enough
                    // that both are NaN.
                    std::memcpy(&a, &t, 4);
                    std::memcpy(&b, &afT[k], 4);
                    ASSERT_EQ(a, b) << "round " << nRound << " lane " << k;
                }
                else
                    ASSERT_TRUE(std::isnan(afT[k])) << "round " << nRound << " lane " << k;
            }
        }
    }
    // Enough hits of every kind, and near the threshold, to mean something.
    for (int n : anHits)
        EXPECT_GT(n, 500);
    EXPECT_GT(nNearThreshold, 300);
}
#endif

}  // namespace
