// The 2-D triangulator: its rules on small fixed inputs (one table), then random point sets
// against brute-force references: the empty-circle property, no overlap and the convex hull's
// area; pruning against a per-pixel coverage count; fold-line flips; area kept by refinement.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "dadedor/render_tools/Triangulator2d.h"

namespace
{
// Checks a triangulator by building meshes and judging them with separate, simpler arithmetic in
// double precision. The usual path is to add points, call RemoveOuterTriangles to drop what
// touches the virtual corners, then prune, refine or align the mesh and read it back. The small
// helpers turn a mesh into points, index triples and an area, which the tests compare with a hull,
// a pixel count or the area before a change. The random tests seed their own generator, so one
// test's draws do not shift another's.
struct SPt
{
    double x, y;
};

// Twice the signed area of o, a, b, positive when they turn counter-clockwise: (0,0), (1,0), (0,1)
// gives 1. Zero means the three are in line.
double Cross(SPt o, SPt a, SPt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// GetPoints hands back input coordinates with the scale undone, while PointAt gives the scaled
// ones. Areas from this helper are therefore in the input frame.
std::vector<SPt> Points(const CTriangulator2d& tri)
{
    std::vector<LumVector3> p;
    tri.GetPoints(p);
    std::vector<SPt> out;
    for (const LumVector3& v : p)
        out.push_back({v.x, v.y});
    return out;
}

// The areas are signed, so a clockwise triangle would subtract from the sum and show up as a wrong
// total. The indices come in threes and refer to the same numbering as Points.
double MeshArea(const CTriangulator2d& tri)
{
    const std::vector<SPt> p = Points(tri);
    std::vector<int> idx;
    tri.GetTriangles(idx);
    double a = 0.0;
    for (size_t i = 0; i < idx.size(); i += 3)
        a += 0.5 * Cross(p[idx[i]], p[idx[i + 1]], p[idx[i + 2]]);
    return a;
}

// Andrew's monotone chain.
double HullArea(std::vector<SPt> p)
{
    // The chain needs the points from left to right, ties by y. The set must not be empty, because
    // p.size() - 1 below would wrap round.
    std::sort(p.begin(), p.end(), [](SPt a, SPt b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<SPt> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        // The <= 0 also drops points in line with their neighbours, so just strict left turns stay
        // on the hull.
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The way back starts at the second to last point, since the last already ends the lower
    // chain. The limit t = k + 1 keeps this pass from popping anything of that lower chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i)
    {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    // The return pass ends on the starting point again, so the last entry is a duplicate and is
    // cut off.
    h.resize(k - 1);
    double a = 0.0;
    for (size_t i = 0; i < h.size(); ++i)
        a += 0.5 * (h[i].x * h[(i + 1) % h.size()].y - h[(i + 1) % h.size()].x * h[i].y);
    return a;
}

// The generator is passed by reference, so successive calls give different sets. The braces fix
// the order of the draws, x before y. The distribution's mapping is left to the standard library,
// so the sets may differ between libraries.
std::vector<LumVector3> RandomPoints(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<LumVector3> p;
    for (int i = 0; i < n; ++i)
        p.push_back({u(rng), u(rng), 0.0f});
    return p;
}

// One bit a pixel, pixel (x, y) at bit y * w + x, with no padding between rows. The word count
// rounds up: 10 x 10 is 100 bits, (100 + 31) / 32 = 4 words.
std::vector<uint32_t> Grid(int w, int h, bool bSet)
{
    return std::vector<uint32_t>((static_cast<size_t>(w) * h + 31) / 32, bSet ? 0xFFFFFFFFu : 0u);
}

std::vector<int> Triangles(const CTriangulator2d& tri)
{
    std::vector<int> idx;
    tri.GetTriangles(idx);
    return idx;
}
}  // namespace

TEST(Triangulator2d, RulesOnSmallInputs)
{
    {
        SCOPED_TRACE("construction");
        CTriangulator2d tri;
        // A new triangulator already holds two triangles over its virtual rectangle. Their corners
        // have negative numbers, which cannot clash with real points counted from 0, and
        // GetTriangles leaves such triangles out.
        ASSERT_EQ(tri.GetTriangleList().size(), 2u);
        EXPECT_EQ(tri.GetTriangleList()[0].m_nA, -1);
        EXPECT_EQ(tri.GetTriangleList()[0].m_nB, -2);
        EXPECT_EQ(tri.GetTriangleList()[0].m_nC, -3);
        EXPECT_EQ(tri.GetTriangleList()[1].m_nC, -4);
        EXPECT_TRUE(Triangles(tri).empty());
        EXPECT_TRUE(Points(tri).empty());
    }
    for (int n : {1, 2})
    {
        SCOPED_TRACE(n);
        CTriangulator2d tri;
        const std::vector<LumVector3> points = {{0.2f, 0.3f, 0.0f}, {0.7f, 0.4f, 0.0f}};
        tri.AddPoints(std::vector<LumVector3>(points.begin(), points.begin() + n));
        tri.RemoveOuterTriangles();
        EXPECT_TRUE(tri.GetTriangleList().empty());
    }
    {
        SCOPED_TRACE("one triangle, counter-clockwise out");
        CTriangulator2d tri;
        tri.AddPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        tri.RemoveOuterTriangles();
        // The exact index order is compared, so a rotated triple such as 1, 2, 0 would fail
        // although it turns the same way.
        EXPECT_EQ(Triangles(tri), (std::vector<int>{0, 1, 2}));
    }
    {
        SCOPED_TRACE("square and an inner point");
        CTriangulator2d tri;
        tri.AddPoints({{0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.9f, 0.9f, 0}, {0.1f, 0.9f, 0}, {0.5f, 0.25f, 0}});
        tri.RemoveOuterTriangles();
        // Five points with four on the hull give 2 * 5 - 2 - 4 = 4 triangles, hence 12 indices.
        // The square's area is 0.8 * 0.8 = 0.64.
        EXPECT_EQ(Triangles(tri).size(), 12u);
        EXPECT_NEAR(MeshArea(tri), 0.64, 1e-5);
        tri.Refine(20);
        EXPECT_EQ(tri.GetPointCount(), 25);
        EXPECT_NEAR(MeshArea(tri), 0.64, 1e-5);
    }
    {
        SCOPED_TRACE("scale to the unit box");
        CTriangulator2d tri;
        // The longer side keeps scale 1 and the other becomes 1 / 2 = 0.5, so proportions are
        // kept. A box of zero size, tried below, leaves the scale as it was.
        tri.ScaleToUnitBox(2.0f, 1.0f);
        EXPECT_EQ(tri.GetScaleX(), 1.0f);
        EXPECT_EQ(tri.GetScaleY(), 0.5f);
        tri.AddPoint(1.0f, 1.0f);
        float x, y;
        tri.PointAt(0, x, y);
        EXPECT_EQ(x, 1.0f);
        EXPECT_EQ(y, 0.5f);
        const std::vector<SPt> p = Points(tri);
        EXPECT_EQ(p[0].x, 1.0);
        EXPECT_EQ(p[0].y, 1.0);
        tri.ScaleToUnitBox(0.0f, 0.0f);
        EXPECT_EQ(tri.GetScaleY(), 0.5f);
    }
    {
        SCOPED_TRACE("a point on a circumcircle keeps the triangle");
        CTriangulator2d tri;
        tri.AddPoints({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
        tri.RemoveOuterTriangles();
        ASSERT_EQ(tri.GetTriangleList().size(), 1u);
        // Taken as a copy, because AddPoint may change the list. The circle's centre is (1, 1),
        // and (2, 2) is at squared distance 2, the radius squared exactly, so the test depends on
        // a strict comparison.
        const STriangle2d t = tri.GetTriangleList()[0];
        EXPECT_EQ(t.m_fRadiusSquared, 2.0f);
        tri.AddPoint(2.0f, 2.0f);  // exactly on the circle through the three
        bool bKept = false;
        for (const STriangle2d& s : tri.GetTriangleList())
            bKept = bKept || (s.m_nA == t.m_nA && s.m_nB == t.m_nB && s.m_nC == t.m_nC);
        EXPECT_TRUE(bKept);
    }
    {
        SCOPED_TRACE("a long thin triangle splits on its long side");
        CTriangulator2d tri;
        tri.AddPoints({{0, 0, 0}, {1, 0, 0}, {0.5f, 0.1f, 0}});
        tri.RemoveOuterTriangles();
        ASSERT_EQ(tri.GetTriangleList().size(), 1u);
        // The base is 1 long and the other sides about 0.51, so the split point is the middle of
        // the base, (0.5, 0).
        EXPECT_FLOAT_EQ(tri.GetTriangleList()[0].m_fSplitX, 0.5f);
        EXPECT_FLOAT_EQ(tri.GetTriangleList()[0].m_fSplitY, 0.0f);
        tri.Refine(1);
        EXPECT_EQ(tri.GetPointCount(), 4);
    }
    {
        SCOPED_TRACE("refinement of nothing");
        CTriangulator2d tri;
        tri.AddPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        tri.RemoveOuterTriangles();
        tri.Refine(0);
        tri.Refine(-3);
        EXPECT_EQ(tri.GetPointCount(), 3);
        // No pixel is set, so even the loose rule drops the triangle. Refine then has nothing to
        // split and must return without adding a point.
        tri.RemoveFailingTriangles(Grid(4, 4, false).data(), 4, 4, false);
        EXPECT_TRUE(tri.GetTriangleList().empty());
        tri.Refine(5);
        EXPECT_EQ(tri.GetPointCount(), 3);
    }
}

TEST(Triangulator2d, MaskPruningCases)
{
    CTriangulator2d base;
    base.AddPoints({{0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.9f, 0.9f, 0}, {0.1f, 0.9f, 0}, {0.5f, 0.25f, 0}});
    base.RemoveOuterTriangles();
    struct SCase
    {
        const char* m_pszName;
        int m_nWidth, m_nHeight;
        bool m_bSet, m_bStrict;
        size_t m_nLeft;
    };
    // Strict keeps a triangle when its covered pixels are all set, loose when at least one is. A
    // zero size prunes nothing: the strict zero-width case keeps its 4 triangles although the bits
    // are clear.
    const SCase cases[] = {
        {"zero width", 0, 8, false, true, 4},  {"zero height", 8, 0, false, false, 4},
        {"strict, all set", 8, 8, true, true, 4}, {"strict, all clear", 8, 8, false, true, 0},
        {"loose, all clear", 8, 8, false, false, 0}, {"loose, all set", 8, 8, true, false, 4},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTriangulator2d tri = base;
        // At least one pixel is allocated even for a zero size, so data() points at real storage
        // while the call still gets the zero.
        const std::vector<uint32_t> grid = Grid(std::max(1, c.m_nWidth), std::max(1, c.m_nHeight), c.m_bSet);
        tri.RemoveFailingTriangles(grid.data(), c.m_nWidth, c.m_nHeight, c.m_bStrict);
        EXPECT_EQ(tri.GetTriangleList().size(), c.m_nLeft);
    }
    {
        SCOPED_TRACE("corners in one pixel cover that pixel");
        CTriangulator2d tri;
        tri.AddPoints({{0.51f, 0.51f, 0}, {0.53f, 0.51f, 0}, {0.52f, 0.53f, 0}});
        tri.RemoveOuterTriangles();
        ASSERT_EQ(tri.GetTriangleList().size(), 1u);
        std::vector<uint32_t> grid = Grid(10, 10, false);
        EXPECT_FALSE(tri.TriangleCoversMask(tri.GetTriangleList()[0], grid.data(), 10, 10, false));
        // The corners scale to between 5.1 and 5.3 and truncate to pixel (5, 5), which is bit 5 *
        // 10 + 5 = 55, word 1, bit 23.
        grid[55 / 32] |= 1u << (55 % 32);
        EXPECT_TRUE(tri.TriangleCoversMask(tri.GetTriangleList()[0], grid.data(), 10, 10, false));
        EXPECT_TRUE(tri.TriangleCoversMask(tri.GetTriangleList()[0], grid.data(), 10, 10, true));
    }
}

TEST(Triangulator2d, RandomSetsAreDelaunayWithoutOverlapOverTheHull)
{
    std::mt19937 rng(7);
    for (int nRun = 0; nRun < 20; ++nRun)
    {
        SCOPED_TRACE(nRun);
        const std::vector<LumVector3> input = RandomPoints(rng, 5 + nRun * 6);
        CTriangulator2d tri;
        // Odd runs halve y. A mesh that is Delaunay in the squeezed frame need not be so in the
        // input frame, so the circles are tested against scaled points.
        tri.ScaleToUnitBox(1.0f, nRun % 2 ? 0.5f : 1.0f);
        tri.AddPoints(input);
        tri.RemoveOuterTriangles();
        std::vector<SPt> scaled;
        for (const LumVector3& p : input)
            scaled.push_back({p.x * tri.GetScaleX(), p.y * tri.GetScaleY()});
        // Empty circles in the scaled frame, relative tolerance 1e-4 of the squared radius.
        for (const STriangle2d& t : tri.GetTriangleList())
            for (size_t i = 0; i < scaled.size(); ++i)
            {
                // A triangle's own corners lie on its circle, where rounding could put them just
                // inside. The comparison relies on points being numbered in input order.
                if (static_cast<int>(i) == t.m_nA || static_cast<int>(i) == t.m_nB || static_cast<int>(i) == t.m_nC)
                    continue;
                const double dx = scaled[i].x - t.m_fCentreX, dy = scaled[i].y - t.m_fCentreY;
                EXPECT_GE(dx * dx + dy * dy, t.m_fRadiusSquared * (1.0 - 1e-4)) << "point " << i;
            }
        // Every triangle counter-clockwise, the areas summing to the hull's.
        const std::vector<SPt> p = Points(tri);
        const std::vector<int> idx = Triangles(tri);
        for (size_t i = 0; i < idx.size(); i += 3)
            EXPECT_GT(Cross(p[idx[i]], p[idx[i + 1]], p[idx[i + 2]]), 0.0);
        // The virtual rectangle is finite: a hull triangle whose circumcircle reaches past a
        // virtual corner goes with the outer triangles, so a sliver along a nearly straight
        // stretch of the hull may be missing (5e-4 of the unit square at most here).
        EXPECT_LE(MeshArea(tri), HullArea(p) + 1e-6);
        EXPECT_NEAR(MeshArea(tri), HullArea(p), 5e-4);
        // No overlap: no sample lies strictly inside two triangles.
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int s = 0; s < 300; ++s)
        {
            const SPt q{u(rng), u(rng)};
            int nInside = 0;
            // The 1e-9 margin keeps a sample on a shared edge from counting in both neighbours.
            for (size_t i = 0; i < idx.size(); i += 3)
                nInside += Cross(p[idx[i]], p[idx[i + 1]], q) > 1e-9 && Cross(p[idx[i + 1]], p[idx[i + 2]], q) > 1e-9 &&
                           Cross(p[idx[i + 2]], p[idx[i]], q) > 1e-9;
            EXPECT_LE(nInside, 1);
        }
    }
}

TEST(Triangulator2d, PruningMatchesPerPixelCoverageCount)
{
    // Reference: a pixel is covered when it lies inside or on the triangle of the corner
    // pixels, counted in double precision from the signed areas.
    std::mt19937 rng(11);
    const int w = 24, h = 17;
    for (int nRun = 0; nRun < 40; ++nRun)
    {
        SCOPED_TRACE(nRun);
        CTriangulator2d tri;
        tri.AddPoints(RandomPoints(rng, 12));
        tri.RemoveOuterTriangles();
        std::vector<uint32_t> grid = Grid(w, h, false);
        // Runs rotate through a nearly full mask, a nearly empty one and two half-full ones, so
        // both the strict and the loose rule get a chance to accept and to refuse.
        std::bernoulli_distribution bit(nRun % 4 == 0 ? 0.97 : (nRun % 4 == 1 ? 0.03 : 0.5));
        std::vector<bool> bits(static_cast<size_t>(w) * h);
        for (size_t k = 0; k < bits.size(); ++k)
            if ((bits[k] = bit(rng)))
                grid[k / 32] |= 1u << (k % 32);
        const std::vector<SPt> pts = Points(tri);
        for (const STriangle2d& t : tri.GetTriangleList())
        {
            SPt c[3];
            int k = 0;
            // Corners go to whole pixels by truncation, then into the grid: x = 0.5 gives 12,
            // while x = 1.0 gives 24 and is held at 23.
            for (int n : {t.m_nA, t.m_nB, t.m_nC})
                c[k++] = {std::min<double>(w - 1, std::max(0, static_cast<int>(w * pts[n].x))),
                          std::min<double>(h - 1, std::max(0, static_cast<int>(h * pts[n].y)))};
            int nCovered = 0, nSet = 0;
            // Pixel numbers are whole, so this is exact and may be compared with zero. A pixel is
            // inside or on a real triangle when its areas against the three sides add up to this
            // value; outside they add up to more.
            const double fTwiceArea = std::fabs(Cross(c[0], c[1], c[2]));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const SPt q{double(x), double(y)};
                    bool bIn;
                    // With zero area the sum test would accept pixels on the line beyond the
                    // corners, and any pixel at all if the corners coincide. The range checks
                    // limit it to the segments.
                    if (fTwiceArea == 0.0)  // a line of pixels: on a segment between two corners
                    {
                        bIn = false;
                        for (int e = 0; e < 3; ++e)
                        {
                            const SPt a = c[e], b = c[(e + 1) % 3];
                            bIn = bIn || (Cross(a, b, q) == 0.0 && q.x >= std::min(a.x, b.x) && q.x <= std::max(a.x, b.x) &&
                                          q.y >= std::min(a.y, b.y) && q.y <= std::max(a.y, b.y));
                        }
                    }
                    else
                        bIn = std::fabs(std::fabs(Cross(q, c[0], c[1])) + std::fabs(Cross(q, c[1], c[2])) +
                                        std::fabs(Cross(q, c[2], c[0])) - fTwiceArea) < 1e-9;
                    if (bIn)
                    {
                        ++nCovered;
                        nSet += bits[static_cast<size_t>(y) * w + x];
                    }
                }
            // The corner pixels themselves count as covered. Without this check an empty count
            // would make the strict comparison 0 == 0 hold.
            ASSERT_GT(nCovered, 0);
            EXPECT_EQ(tri.TriangleCoversMask(t, grid.data(), w, h, true), nSet == nCovered);
            EXPECT_EQ(tri.TriangleCoversMask(t, grid.data(), w, h, false), nSet > 0);
        }
    }
}

TEST(Triangulator2d, ConformToLineLeavesNoFlippableCrossingEdge)
{
    std::mt19937 rng(3);
    for (int nRun = 0; nRun < 15; ++nRun)
    {
        SCOPED_TRACE(nRun);
        CTriangulator2d tri;
        tri.AddPoints(RandomPoints(rng, 30));
        tri.RemoveOuterTriangles();
        const double fArea = MeshArea(tri);
        // A flip swaps the diagonal of two neighbouring triangles, so neither their number nor the
        // total area may change.
        const size_t nTriangles = tri.GetTriangleList().size();
        const float a = 0.4f * static_cast<float>(nRun);
        const float px = 0.5f, py = 0.3f, dx = -std::sin(a), dy = std::cos(a);
        tri.ConformToLine(px, py, dx, dy);
        EXPECT_EQ(tri.GetTriangleList().size(), nTriangles);
        EXPECT_NEAR(MeshArea(tri), fArea, 1e-4);
        const std::set<std::pair<int, int>> flipped(tri.GetFlippedEdges().begin(), tri.GetFlippedEdges().end());
        EXPECT_EQ(flipped.size(), tri.GetFlippedEdges().size()) << "an edge key flipped twice";

        // Brute force over all triangle pairs sharing an edge.
        const auto& list = tri.GetTriangleList();
        // The direction has length 1, so this is the signed distance from the line. In run 0 the
        // line is vertical and the value is x - 0.5.
        auto side = [&](int n) {
            float x, y;
            tri.PointAt(n, x, y);
            return dy * (x - px) - dx * (y - py);
        };
        // A value of zero is on neither side, so an edge that merely ends on the line does not
        // cross it.
        auto opposite = [](float s1, float s2) { return (s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0); };
        // The absolute cosine between edge and line: 1 when parallel, 0 when square to it. An edge
        // of zero length gives 0 instead of dividing by zero.
        auto align = [&](int n1, int n2) {
            float x1, y1, x2, y2;
            tri.PointAt(n1, x1, y1);
            tri.PointAt(n2, x2, y2);
            const float l = std::hypot(x1 - x2, y1 - y2);
            return std::fabs(((x1 - x2) * dx + (y1 - y2) * dy) / (l != 0.0f ? l : 1.0f));
        };
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j)
            {
                const int ci[3] = {list[i].m_nA, list[i].m_nB, list[i].m_nC};
                const int cj[3] = {list[j].m_nA, list[j].m_nB, list[j].m_nC};
                std::vector<int> shared;
                for (int p : ci)
                    for (int q : cj)
                        if (p == q)
                            shared.push_back(p);
                if (shared.size() != 2)
                    continue;
                const int ea = std::min(shared[0], shared[1]), eb = std::max(shared[0], shared[1]);
                // Flipped edges are keyed with the smaller index first, as here. An edge that was
                // flipped once is exempt, even if it is back and crosses the line.
                if (!opposite(side(ea), side(eb)) || flipped.count({ea, eb}))
                    continue;
                int o1 = -1, o2 = -1;
                for (int p : ci)
                    if (p != ea && p != eb)
                        o1 = p;
                for (int q : cj)
                    if (q != ea && q != eb)
                        o2 = q;
                // A new diagonal that does not cross the line gets a huge score, so it beats any
                // crossing edge, whose score is about 1 at most.
                const float fNew = opposite(side(o1), side(o2)) ? align(o1, o2) : 3.4e38f;
                // The two sums agree just when the four corners form a convex shape, where a flip
                // is possible. For edge (0,0)-(1,0) with far corners (2,1) and (2,-1), the doubled
                // areas add up to 2 before and 6 after.
                const float fBefore = std::fabs(tri.Orientation(ci[0], ci[1], ci[2])) + std::fabs(tri.Orientation(cj[0], cj[1], cj[2]));
                const float fAfter = std::fabs(tri.Orientation(o1, o2, ea)) + std::fabs(tri.Orientation(o1, o2, eb));
                EXPECT_FALSE(fNew > align(ea, eb) && std::fabs(fBefore - fAfter) < 0.00001f)
                    << "edge " << ea << "-" << eb << " could still flip";
            }
    }
    {
        SCOPED_TRACE("a zero direction and a line nothing crosses change nothing");
        CTriangulator2d tri;
        tri.AddPoints({{0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.9f, 0.9f, 0}, {0.1f, 0.9f, 0}, {0.5f, 0.25f, 0}});
        tri.RemoveOuterTriangles();
        const std::vector<int> before = Triangles(tri);
        tri.ConformToLine(0.5f, 0.5f, 0.0f, 0.0f);
        EXPECT_EQ(Triangles(tri), before);
        // The line is vertical at x = 5, with the whole mesh on one side of it.
        tri.ConformToLine(5.0f, 5.0f, 0.0f, 1.0f);
        EXPECT_EQ(Triangles(tri), before);
    }
}

TEST(Triangulator2d, RefinementKeepsTheAreaAndAddsOnePointAStep)
{
    std::mt19937 rng(5);
    for (int nRun = 0; nRun < 6; ++nRun)
    {
        SCOPED_TRACE(nRun);
        CTriangulator2d tri;
        tri.AddPoints(RandomPoints(rng, 10));
        tri.RemoveOuterTriangles();
        if (nRun % 2)  // a piece cut away: refinement stays inside what is left
        {
            std::vector<uint32_t> grid = Grid(8, 8, true);
            // The 22 values of k stay distinct modulo 32, so each word loses 22 bits and 20 of the
            // 64 pixels remain set.
            for (int k = 0; k < 64; k += 3)
                grid[0] &= ~(1u << (k % 32)), grid[1] &= ~(1u << ((k + 7) % 32));
            tri.RemoveFailingTriangles(grid.data(), 8, 8, true);
        }
        const double fArea = MeshArea(tri);
        const int nPoints = tri.GetPointCount();
        tri.Refine(300);
        // Strict pruning may leave no triangle, and then Refine adds no points. The area check
        // below still holds, with both sides 0.
        if (fArea > 0.0)
        {
            EXPECT_EQ(tri.GetPointCount(), nPoints + 300);
        }
        EXPECT_NEAR(MeshArea(tri), fArea, 2e-4);
    }
}
