// Outline and grid tracing of shots: what the card covers on a disc, an L shape and an empty
// image; the corner and step clamps; the shrink iteration counts; the grid's merge of equal
// points; the winding table of orientations and mirrors; back faces and the area filter.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "dadedor/render_tools/CutoutGeometry.h"
#include "lumcommon_source/LumImage.h"

namespace
{
// A BGRA image whose alpha is 255 where inside(x, y) holds (pixel centres in 0..1), else 0.
void Paint(LumImage& image, int w, int h, const std::function<bool(float, float)>& inside)
{
    image.Allocate(w, h, 4);
    unsigned char* p = image.GetPixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The index assumes tightly packed rows of w * 4 bytes. The cast comes first, so the
            // multiplication is done in size_t and not in int.
            unsigned char* px = p + (static_cast<size_t>(y) * w + x) * 4;
            // Adding 0.5f also forces float division. With w = 10, the columns map to 0.05 up to
            // 0.95, so a shape is never sampled exactly on the image border.
            const bool bIn = inside((x + 0.5f) / w, (y + 0.5f) / h);
            px[0] = px[1] = px[2] = 128;
            px[3] = bIn ? 255 : 0;
        }
}

// Centred at (0.5, 0.45) with radius 0.3, so it leaves a margin of 0.15 at low y and 0.25 at high
// y. A vertical flip therefore changes the picture.
bool Disc(float x, float y) { return (x - 0.5f) * (x - 0.5f) + (y - 0.45f) * (y - 0.45f) < 0.3f * 0.3f; }
// Two bars sharing the corner at low x and low y. The region above 0.4 in x and 0.35 in y stays
// transparent, which makes the shape concave.
bool LShape(float x, float y) { return (x > 0.2f && x < 0.4f && y > 0.15f && y < 0.85f) || (x > 0.2f && x < 0.8f && y > 0.15f && y < 0.35f); }
bool Nothing(float, float) { return false; }

// Largest distance in pixels from an opaque pixel centre to the triangulation (points in -1..1).
float WorstOutside(const LumImage& image, const std::vector<LumVector3>& points, const std::vector<int>& idx)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    auto distToTriangle = [&](float px, float py, const LumVector3& a, const LumVector3& b, const LumVector3& c) {
        auto cross = [](float ax, float ay, float bx, float by) { return ax * by - ay * bx; };
        const float c1 = cross(b.x - a.x, b.y - a.y, px - a.x, py - a.y);
        const float c2 = cross(c.x - b.x, c.y - b.y, px - b.x, py - b.y);
        const float c3 = cross(a.x - c.x, a.y - c.y, px - c.x, py - c.y);
        // The three signs agree for a point inside whichever way the triangle is wound. A point on
        // an edge gives a zero and still counts as covered.
        if ((c1 >= 0 && c2 >= 0 && c3 >= 0) || (c1 <= 0 && c2 <= 0 && c3 <= 0))
            return 0.0f;
        float best = 1e9f;
        for (const auto& e : {std::make_pair(a, b), std::make_pair(b, c), std::make_pair(c, a)})
        {
            const float ex = e.second.x - e.first.x, ey = e.second.y - e.first.y;
            const float l2 = ex * ex + ey * ey;
            // A zero-length edge, as left by merged points, takes t = 0 and so measures to its
            // start point without dividing by zero.
            float t = l2 > 0 ? ((px - e.first.x) * ex + (py - e.first.y) * ey) / l2 : 0.0f;
            // The clamp keeps the nearest point on the edge itself. For an edge from (0, 0) to (1,
            // 0) and a point at (2, 0), t = 2 becomes 1 and the distance is 1.
            t = std::max(0.0f, std::min(1.0f, t));
            best = std::min(best, std::hypot(e.first.x + t * ex - px, e.first.y + t * ey - py));
        }
        return best;
    };
    float worst = 0.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Paint writes only 0 or 255, so this cut separates the two cleanly.
            if (image.GetPixels()[(static_cast<size_t>(y) * w + x) * 4 + 3] <= 10)
                continue;
            // Pixel (x, y) is addressed by the point (x / w, y / h) in 0..1.
            const float px = 2.0f * x / w - 1.0f, py = 2.0f * y / h - 1.0f;
            // With no triangles d keeps this huge value, so an empty triangulation over opaque
            // pixels fails the limit instead of passing.
            float d = 1e9f;
            for (size_t i = 0; i + 2 < idx.size() && d > 0.0f; i += 3)
                d = std::min(d, distToTriangle(px, py, points[idx[i]], points[idx[i + 1]], points[idx[i + 2]]));
            // The range -1..1 is two units wide, hence the half: on 64 pixels, 0.0625 becomes 2
            // pixels. For an image that is not square the longer side is used, so the distance is
            // never understated.
            worst = std::max(worst, d * 0.5f * static_cast<float>(std::max(w, h)));
        }
    return worst;
}
}  // namespace

TEST(CutoutGeometry, TracesDiscLShapeAndEmptyImages)
{
    struct SCase
    {
        const char* m_pszName;
        bool (*m_pInside)(float, float);
        int m_eType;
        int m_eAddCenter;
    };
    const SCase cases[] = {
        {"disc, adaptive", Disc, 0, 0},     {"disc, adaptive, mesh centre", Disc, 0, 2},
        {"disc, grid", Disc, 1, 0},         {"disc, grid, pivot column", Disc, 1, 1},
        {"L, adaptive", LShape, 0, 0},      {"L, grid", LShape, 1, 2},
        {"empty, adaptive", Nothing, 0, 0}, {"empty, grid", Nothing, 1, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        LumImage image;
        Paint(image, 64, 64, c.m_pInside);
        CutoutGeometry geometry;
        geometry.SetImage(&image);
        // A marker outside the 0..1 range expected below. It must survive a build that produces
        // nothing and must be overwritten by one that succeeds.
        geometry.m_fArea = -7.0f;
        SCutoutSettings settings;
        settings.m_eType = c.m_eType;
        settings.m_eAddCenter = c.m_eAddCenter;
        settings.m_nWidthSteps = 5;
        settings.m_nHeightSteps = 6;
        settings.m_fMinTriangleArea = 0.0001f;
        geometry.Build(settings);
        std::vector<LumVector3> points;
        std::vector<int> idx;
        geometry.GetResult(points, idx);
        // The function's address identifies the empty cases, so a new case with another blank
        // shape would need its own test here.
        if (c.m_pInside == Nothing)
        {
            EXPECT_TRUE(points.empty());
            EXPECT_TRUE(idx.empty());
            EXPECT_TRUE(geometry.m_mesh.m_vLods.empty());
            EXPECT_EQ(geometry.m_fArea, -7.0f);
            continue;
        }
        // Fatal on purpose of the access further down: m_vLods[0] is only valid when there is
        // exactly one entry.
        ASSERT_EQ(geometry.m_mesh.m_vLods.size(), 1u);
        ASSERT_FALSE(idx.empty());
        EXPECT_GT(geometry.m_fArea, 0.0f);
        EXPECT_LT(geometry.m_fArea, 1.0f);
        for (const LumVector3& p : points)
        {
            EXPECT_GE(p.x, -1.0f);
            EXPECT_LE(p.x, 1.0f);
            EXPECT_GE(p.y, -1.0f);
            EXPECT_LE(p.y, 1.0f);
        }
        // This measures one direction only: opaque pixels left uncovered. Card area lying over
        // transparent pixels does not raise the value.
        EXPECT_LE(WorstOutside(image, points, idx), 2.0f);
        const SMeshLod& lod = geometry.m_mesh.m_vLods[0];
        // The area filter may drop triangles but not vertices, and the default card is
        // single-sided, so vertices match the traced points one for one.
        EXPECT_EQ(lod.m_vVertices.size(), points.size());
        for (const SMeshVertex& v : lod.m_vVertices)
        {
            EXPECT_NEAR(v.m_afNormal[2], 1.0f, 1e-5f);
            EXPECT_EQ(v.m_afColor[0], 1.0f);
        }
    }
    // Three channels build nothing either.
    LumImage rgb;
    rgb.Allocate(8, 8, 3);
    CutoutGeometry geometry;
    geometry.SetImage(&rgb);
    geometry.Build(SCutoutSettings());
    EXPECT_TRUE(geometry.m_mesh.m_vLods.empty());
}

TEST(CutoutGeometry, ClampsAndShrinkIterations)
{
    struct SCase
    {
        int m_nCorners, m_nSize;
        size_t m_nPoints;
        int m_nIterations;
    };
    // Corner requests of 3 and 25 come back as 4 and 20. With six corners the iteration count
    // rises with image size: 8 at 10 pixels, 81 at 64, 100 at 512. A zero in the last column means
    // the count is not compared by the general check.
    const SCase cases[] = {{3, 64, 4, 0}, {25, 64, 20, 0}, {6, 10, 6, 8}, {6, 64, 6, 81}, {6, 512, 6, 100}, {4, 10, 4, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.m_nCorners << " corners on " << c.m_nSize);
        LumImage image;
        Paint(image, c.m_nSize, c.m_nSize, Disc);
        CutoutGeometry geometry;
        geometry.SetImage(&image);
        // The outline step is called directly, so the results are read from m_vecPoints and no
        // mesh is involved.
        geometry.BuildOutline(c.m_nCorners, 0, 0.0f, -1.0f);
        EXPECT_EQ(geometry.m_vecPoints.size(), c.m_nPoints);
        if (c.m_nIterations > 0)
        {
            EXPECT_EQ(geometry.GetOutlineIterations(), c.m_nIterations);
        }
        if (c.m_nCorners == 4 && c.m_nSize == 10)
        {
            EXPECT_EQ(geometry.GetOutlineIterations(), 0);
            // These points are in 0..1, unlike the -1..1 points of GetResult. With no iterations
            // the outline is still the full image square, so exact equality holds.
            const float expected[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(geometry.m_vecPoints[i].x, expected[i][0]);
                EXPECT_EQ(geometry.m_vecPoints[i].y, expected[i][1]);
            }
        }
    }
    // Width and height steps of 1 give 2.
    LumImage image;
    Paint(image, 32, 32, Disc);
    CutoutGeometry geometry;
    geometry.SetImage(&image);
    // Two columns by two rows give 4 points and one cell, which is two triangles or 6 indices.
    geometry.BuildGrid(1, 1, 0, 0.0f);
    EXPECT_EQ(geometry.m_vecPoints.size(), 4u);
    EXPECT_EQ(geometry.m_vecIndices.size(), 6u);
}

TEST(CutoutGeometry, GridCentreOnAColumnMergesEqualPoints)
{
    // Fully opaque: no row end can move, and the mesh centre line lies on the middle column, so
    // the centre point of each row equals that column's point and the two merge.
    LumImage image;
    Paint(image, 16, 16, [](float, float) { return true; });
    CutoutGeometry geometry;
    geometry.SetImage(&image);
    // Each of the 3 rows has 3 columns plus a centre point, 12 in all, and merging leaves 9. The
    // indices still count 4 points per row: 2 row gaps * 3 column gaps * 2 triangles * 3 = 36.
    geometry.BuildGrid(3, 3, 2, 0.0f);
    EXPECT_EQ(geometry.m_vecPoints.size(), 9u);
    EXPECT_EQ(geometry.m_vecIndices.size(), 36u);
    for (size_t i = 1; i < geometry.m_vecPoints.size(); ++i)
    {
        const LumVector3& a = geometry.m_vecPoints[i - 1];
        const LumVector3& b = geometry.m_vecPoints[i];
        // The comparison is strict, so it also proves that no two points are equal. Points run
        // column by column, with y rising inside each column.
        EXPECT_TRUE(a.x < b.x || (a.x == b.x && a.y < b.y)) << "map order at " << i;
    }
    int nDegenerate = 0;
    for (size_t i = 0; i < geometry.m_vecIndices.size(); i += 3)
    {
        const int* t = &geometry.m_vecIndices[i];
        // The condition adds 0 or 1 per triangle. The gap between the centre point and its equal
        // column has no width, so its 2 triangles in each of the 2 row gaps collapse, giving 4.
        nDegenerate += t[0] == t[1] || t[1] == t[2] || t[0] == t[2];
        for (int k = 0; k < 3; ++k)
            EXPECT_LT(t[k], 9);
    }
    EXPECT_EQ(nDegenerate, 4);
}

TEST(CutoutGeometry, OrientationAndMirrorKeepFacesAlongTheirNormals)
{
    LumImage image;
    Paint(image, 48, 32, Disc);
    struct SAxes
    {
        int m_eOrientation;
        float m_afX[3], m_afY[3];  // where the card's +x and +y go
    };
    // For orientation 2 the card's x goes to Y and its y to X, so (0.5, 0.25) lands at (0.25, 0.5,
    // 0).
    const SAxes axes[] = {{0, {1, 0, 0}, {0, 1, 0}}, {1, {1, 0, 0}, {0, 0, 1}}, {2, {0, 1, 0}, {1, 0, 0}},
                          {3, {0, 0, -1}, {1, 0, 0}}, {4, {0, 1, 0}, {0, 0, -1}}, {5, {0, 0, 1}, {0, 1, 0}}};
    CutoutGeometry base;
    base.SetImage(&image);
    SCutoutSettings plain;
    plain.m_fMinTriangleArea = 0.0001f;
    base.Build(plain);
    // This reference points into base, so base must outlive the loops and must not be rebuilt
    // while they run.
    const SMeshLod& flat = base.m_mesh.m_vLods.at(0);
    for (const SAxes& a : axes)
        for (int nMirror = 0; nMirror < 8; ++nMirror)
        {
            SCOPED_TRACE(::testing::Message() << "orientation " << a.m_eOrientation << ", mirror " << nMirror);
            CutoutGeometry geometry;
            geometry.SetImage(&image);
            SCutoutSettings settings = plain;
            settings.m_eOrientation = a.m_eOrientation;
            settings.m_eMirror = nMirror;
            // One mirror value per orientation also builds back faces, so their winding goes
            // through the same check. Vertex 0 still belongs to the front.
            settings.m_bDoubleSided = nMirror == 3;
            geometry.Build(settings);
            const SMeshLod& lod = geometry.m_mesh.m_vLods.at(0);
            ASSERT_FALSE(lod.m_vIndices.empty());
            for (size_t i = 0; i < lod.m_vIndices.size(); i += 3)
            {
                const float* p0 = lod.m_vVertices[lod.m_vIndices[i]].m_afPosition;
                const float* p1 = lod.m_vVertices[lod.m_vIndices[i + 1]].m_afPosition;
                const float* p2 = lod.m_vVertices[lod.m_vIndices[i + 2]].m_afPosition;
                const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
                const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
                // The cross product of two edges points to the side from which the winding runs
                // counter-clockwise.
                const float f[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
                const float* n = lod.m_vVertices[lod.m_vIndices[i]].m_afNormal;
                // Mirroring a single axis reverses the winding, so the index order has to be
                // swapped for this to stay positive. Being strict, it also rejects triangles
                // without area.
                EXPECT_GT(f[0] * n[0] + f[1] * n[1] + f[2] * n[2], 0.0f) << "triangle " << i / 3;
            }
            // Vertex 0 follows the axis table, then the mirror (bit 0 X, 1 Y, 2 Z as coded 1..7).
            static const int kMirrorBits[8] = {0, 1, 2, 4, 3, 5, 6, 7};
            const float* q = flat.m_vVertices[0].m_afPosition;
            for (int k = 0; k < 3; ++k)
            {
                const float fSign = (kMirrorBits[nMirror] >> k) & 1 ? -1.0f : 1.0f;
                EXPECT_FLOAT_EQ(lod.m_vVertices[0].m_afPosition[k], fSign * (a.m_afX[k] * q[0] + a.m_afY[k] * q[1]));
            }
        }
}

TEST(CutoutGeometry, BackFacesAndTheAreaFilter)
{
    LumImage image;
    Paint(image, 64, 64, Disc);
    CutoutGeometry one, two;
    one.SetImage(&image);
    two.SetImage(&image);
    SCutoutSettings settings;
    // With a zero minimum this card serves as the full triangle count, which is compared with the
    // traced result at the end.
    settings.m_fMinTriangleArea = 0.0f;
    one.Build(settings);
    settings.m_bDoubleSided = true;
    two.Build(settings);
    const SMeshLod& a = one.m_mesh.m_vLods.at(0);
    const SMeshLod& b = two.m_mesh.m_vLods.at(0);
    // Fatal because the loop reads up to index 2N - 1. Front vertices fill 0..N-1 and their back
    // copies N..2N-1 in the same order.
    ASSERT_EQ(b.m_vVertices.size(), 2 * a.m_vVertices.size());
    EXPECT_EQ(b.m_vIndices.size(), 2 * a.m_vIndices.size());
    const size_t N = a.m_vVertices.size();
    for (size_t i = 0; i < N; ++i)
    {
        EXPECT_FLOAT_EQ(b.m_vVertices[N + i].m_afPosition[2], b.m_vVertices[i].m_afPosition[2] - 0.001f);
        EXPECT_FLOAT_EQ(b.m_vVertices[N + i].m_afNormal[2], -b.m_vVertices[i].m_afNormal[2]);
    }
    // A minimum just above the smallest triangle drops it from the card but not from the
    // traced result.
    float fSmallest = 1e9f;
    for (size_t i = 0; i < a.m_vIndices.size(); i += 3)
    {
        const float* p0 = a.m_vVertices[a.m_vIndices[i]].m_afPosition;
        const float* p1 = a.m_vVertices[a.m_vIndices[i + 1]].m_afPosition;
        const float* p2 = a.m_vVertices[a.m_vIndices[i + 2]].m_afPosition;
        // The xy coordinates are enough for the area because the default card lies flat in z, and
        // fabs makes the winding irrelevant.
        fSmallest = std::min(fSmallest, 0.5f * std::fabs((p1[0] - p0[0]) * (p2[1] - p0[1]) - (p2[0] - p0[0]) * (p1[1] - p0[1])));
    }
    CutoutGeometry filtered;
    filtered.SetImage(&image);
    // Fresh settings are used because the earlier ones now ask for back faces, which would double
    // the index count.
    SCutoutSettings big;
    // The one percent margin clears float rounding. Other triangles within that margin fall too,
    // so the check below asks only for fewer indices, not for exactly three less.
    big.m_fMinTriangleArea = fSmallest * 1.01f;
    filtered.Build(big);
    std::vector<LumVector3> points;
    std::vector<int> idx;
    filtered.GetResult(points, idx);
    EXPECT_EQ(idx.size(), a.m_vIndices.size());
    EXPECT_LT(filtered.m_mesh.m_vLods.at(0).m_vIndices.size(), idx.size());
}
