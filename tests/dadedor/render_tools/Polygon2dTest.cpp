// Segment meeting test against exact integer orientations, and ear cutting: the fixed cases,
// then convex and star-shaped polygons covered exactly (areas, winding, no overlap).
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dadedor/render_tools/Polygon2d.h"

namespace
{
// Sign of the cross product (b - a) x (c - a): 1 when c lies left of the line a to b, -1 when
// right, 0 when the three are collinear. For a = (0,0), b = (2,0), c = (1,3) it is 2 x 3 - 0 x 1 =
// 6, so 1. Integers leave no rounding, which lets this serve as the exact answer.
int64_t Orient(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy)
{
    const int64_t v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool OnSegment(int64_t px, int64_t py, int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    // Collinear with the segment and inside its bounding box, ends included. For a segment of zero
    // length the orientation is 0 for every point, and the box alone then demands equality.
    return Orient(ax, ay, bx, by, px, py) == 0 && px >= std::min(ax, bx) && px <= std::max(ax, bx) &&
           py >= std::min(ay, by) && py <= std::max(ay, by);
}

// Closed segments meet: a proper crossing, or an end on the other segment.
bool Reference(const int64_t c[8])
{
    // o1 and o2 are the sides of the first segment's ends against the second segment, o3 and o4
    // the reverse.
    const int64_t o1 = Orient(c[4], c[5], c[6], c[7], c[0], c[1]), o2 = Orient(c[4], c[5], c[6], c[7], c[2], c[3]);
    const int64_t o3 = Orient(c[0], c[1], c[2], c[3], c[4], c[5]), o4 = Orient(c[0], c[1], c[2], c[3], c[6], c[7]);
    // Both products must be negative: each segment's ends lie strictly on opposite sides of the
    // other. An end on the other's line makes a product 0, so touching and collinear pairs are
    // left to the tests below.
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return true;
    return OnSegment(c[0], c[1], c[4], c[5], c[6], c[7]) || OnSegment(c[2], c[3], c[4], c[5], c[6], c[7]) ||
           OnSegment(c[4], c[5], c[0], c[1], c[2], c[3]) || OnSegment(c[6], c[7], c[0], c[1], c[2], c[3]);
}

double Cross(SPoint2d o, SPoint2d a, SPoint2d b)
{
    // Twice the signed area of the triangle o, a, b. Widening to double before subtracting keeps
    // float rounding out of the checks.
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// Shoelace sum, positive for counter-clockwise corners. The modulo joins the last corner to the
// first.
double PolygonArea(const std::vector<SPoint2d>& p)
{
    double a = 0.0;
    for (size_t i = 0; i < p.size(); ++i)
        a += 0.5 * (double(p[i].x) * p[(i + 1) % p.size()].y - double(p[(i + 1) % p.size()].x) * p[i].y);
    return a;
}

// A star-shaped polygon around (0.5, 0.5): n corners at increasing angles, random radii.
std::vector<SPoint2d> Star(std::mt19937& rng, int n, float fMinRadius)
{
    // A jitter of 0.3 steps keeps neighbours at least 0.4 steps apart, so the angles stay in
    // order. The widest gap is 1.6 steps, 144 degrees for four corners; below 180 degrees the
    // centre stays inside the polygon.
    std::uniform_real_distribution<float> r(fMinRadius, 0.45f), jitter(-0.3f, 0.3f);
    std::vector<SPoint2d> p;
    for (int i = 0; i < n; ++i)
    {
        const float a = (static_cast<float>(i) + jitter(rng)) * 6.2831853f / static_cast<float>(n);
        const float fRadius = r(rng);
        p.push_back({0.5f + fRadius * std::cos(a), 0.5f + fRadius * std::sin(a)});
    }
    return p;
}

// Exact cover of the polygon outline (before any centre was inserted into p): every triangle
// counter-clockwise, the areas summing to the outline's, and no sample strictly inside two.
::testing::AssertionResult Covers(const std::vector<SPoint2d>& outline, const std::vector<SPoint2d>& p,
                                  const std::vector<int>& t, std::mt19937& rng)
{
    double fSum = 0.0;
    for (size_t i = 0; i < t.size(); i += 3)
    {
        // The indices refer to p, which may hold an inserted centre that the outline lacks.
        const double c = Cross(p[t[i]], p[t[i + 1]], p[t[i + 2]]);
        if (c < 0.0)
            return ::testing::AssertionFailure() << "triangle " << i / 3 << " turns clockwise";
        fSum += 0.5 * c;
    }
    // A gap lowers the sum and an overlap raises it. The two could cancel, so the samples below
    // look for overlaps separately.
    if (std::fabs(fSum - PolygonArea(outline)) > 1e-5)
        return ::testing::AssertionFailure() << "area " << fSum << " of " << PolygonArea(outline);
    // The unit square holds the polygons tested here, whose corners are at most 0.45 from (0.5,
    // 0.5).
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int s = 0; s < 400; ++s)
    {
        const SPoint2d q{u(rng), u(rng)};
        int n = 0;
        // Each triangle adds 1 when q is left of all three edges. The 1e-9 margin keeps a point on
        // a shared edge from counting for both neighbours.
        for (size_t i = 0; i < t.size(); i += 3)
            n += Cross(p[t[i]], p[t[i + 1]], q) > 1e-9 && Cross(p[t[i + 1]], p[t[i + 2]], q) > 1e-9 &&
                 Cross(p[t[i + 2]], p[t[i]], q) > 1e-9;
        if (n > 1)
            return ::testing::AssertionFailure() << "overlap at " << q.x << ", " << q.y;
    }
    return ::testing::AssertionSuccess();
}
}  // namespace

TEST(Segments2d, MatchExactIntegerOrientation)
{
    struct SCase
    {
        const char* m_pszName;
        float m_af[8];
        bool m_bMeet;
    };
    const SCase cases[] = {
        {"cross", {0, 0, 2, 2, 0, 2, 2, 0}, true},
        {"shared end", {0, 0, 1, 1, 1, 1, 2, 0}, true},
        {"end on the other's middle", {0, 0, 2, 0, 1, 0, 1, 3}, true},
        {"collinear overlap", {0, 0, 2, 0, 1, 0, 3, 0}, true},
        {"collinear gap", {0, 0, 1, 0, 2, 0, 3, 0}, false},
        {"parallel", {0, 0, 2, 0, 0, 1, 2, 1}, false},
        {"apart", {0, 0, 1, 1, 3, 0, 2, 1}, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        const float* f = c.m_af;
        EXPECT_EQ(SegmentsIntersect2D(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]), c.m_bMeet);
        // Swapping the segments must not change the answer.
        EXPECT_EQ(SegmentsIntersect2D(f[4], f[5], f[6], f[7], f[0], f[1], f[2], f[3]), c.m_bMeet);
    }
    // Random small integer coordinates: touching and collinear cases are common.
    std::mt19937 rng(1);
    // Integers this small are exact as floats, so both functions judge the same segments.
    std::uniform_int_distribution<int> coord(-4, 4);
    for (int i = 0; i < 20000; ++i)
    {
        int64_t c[8];
        float f[8];
        for (int k = 0; k < 8; ++k)
            f[k] = static_cast<float>(c[k] = coord(rng));
        ASSERT_EQ(SegmentsIntersect2D(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]), Reference(c))
            << c[0] << "," << c[1] << " " << c[2] << "," << c[3] << " / " << c[4] << "," << c[5] << " " << c[6] << ","
            << c[7];
    }
}

TEST(Polygon2d, FixedCases)
{
    struct SCase
    {
        const char* m_pszName;
        std::vector<SPoint2d> m_points;
        bool m_bCentre;
        SPoint2d m_centre;
        std::vector<int> m_triangles;
        size_t m_nPointsAfter;
    };
    const SCase cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, false, {}, {0, 1, 2}, 3},
        {"square: the first of equal diagonals", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false, {}, {3, 0, 1, 1, 2, 3}, 4},
        {"centre outside", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, {2, 0.5f}, {3, 0, 1, 1, 2, 3}, 4},
        // Nearest visible corner 3 (the last), its neighbour 0 nearer than 2: inserted at 0.
        {"centre before the first corner", {{0.2f, 0.1f}, {1, 0}, {1, 1}, {0, 0.3f}}, true, {0.15f, 0.2f},
         {4, 1, 0, 1, 2, 3, 3, 4, 0, 1, 3, 4}, 5},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        std::vector<SPoint2d> points = c.m_points;
        // Stale indices show that the call replaces the list: appending would make the count three
        // too high.
        std::vector<int> triangles = {9, 9, 9};
        TriangulatePolygon2D(points, triangles, c.m_bCentre, c.m_centre);
        EXPECT_EQ(points.size(), c.m_nPointsAfter);
        // The first triangle is compared index by index, the others by count alone. The min keeps
        // a result of fewer than three indices from being read past its end.
        EXPECT_EQ(std::vector<int>(triangles.begin(), triangles.begin() + std::min<size_t>(3, triangles.size())),
                  std::vector<int>(c.m_triangles.begin(), c.m_triangles.begin() + 3));
        EXPECT_EQ(triangles.size(), c.m_triangles.size());
    }
}

TEST(Polygon2d, ConvexAndStarShapedPolygonsAreCoveredExactly)
{
    std::mt19937 rng(9);
    for (int n = 3; n <= 21; ++n)
    {
        SCOPED_TRACE(n);
        // Convex: a regular polygon with jittered angles, all radii equal.
        std::vector<SPoint2d> convex;
        for (int i = 0; i < n; ++i)
        {
            // Even spacing, with the whole ring turned by 0.1 radians.
            const float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(n) + 0.1f;
            convex.push_back({0.5f + 0.4f * std::cos(a), 0.5f + 0.4f * std::sin(a)});
        }
        std::vector<int> t;
        std::vector<SPoint2d> p = convex;
        TriangulatePolygon2D(p, t, false, {});
        // Cutting n corners without a centre leaves n - 2 triangles: 1 for n = 3, 19 for n = 21.
        EXPECT_EQ(t.size(), 3u * (n - 2));
        EXPECT_TRUE(Covers(convex, p, t, rng));
        // With the centre fanned in.
        p = convex;
        TriangulatePolygon2D(p, t, true, {0.5f, 0.5f});
        EXPECT_EQ(p.size(), convex.size() + 1);
        // An inner point adds two triangles to the n - 2, giving n.
        EXPECT_EQ(t.size(), 3u * n);
        EXPECT_TRUE(Covers(convex, p, t, rng));
    }
    // Star-shaped with a wide kernel (radii 0.3..0.45), with and without the centre.
    for (int nRun = 0; nRun < 200; ++nRun)
    {
        SCOPED_TRACE(nRun);
        // 4 to 20 corners. As 17 is odd, a corner count returns 17 runs later with the other
        // parity, so each is tried with and without the centre.
        const std::vector<SPoint2d> star = Star(rng, 4 + nRun % 17, 0.3f);
        std::vector<SPoint2d> p = star;
        std::vector<int> t;
        TriangulatePolygon2D(p, t, nRun % 2 == 1, {0.5f, 0.5f});
        EXPECT_TRUE(Covers(star, p, t, rng));
    }
}
