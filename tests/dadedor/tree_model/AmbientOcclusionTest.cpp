// The occlusion grid's steps without GL: views that hold the box, dilation, uncovered cells,
// and the vertex writes (border cells, two-sided faces).
#include <gtest/gtest.h>

#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/tree_model/AmbientOcclusion.h"

namespace
{
LumVector3 Project(const LumMatrix4& m, const LumVector3& p)
{
    // The matrix is read column by column, with the translation in m[12] to m[14] and the point
    // taken as (x, y, z, 1).
    const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    // The divide by w gives device coordinates, so a point inside the view has x, y and z between
    // -1 and 1.
    return LumVector3{x / w, y / w, z / w};
}
}  // namespace

TEST(AmbientOcclusionTest, SettingsOfTheTwoModes)
{
    const struct
    {
        // The tiles of one mode must fit its square buffer: 100 views make 10 x 10 tiles of 102
        // pixels, 1020 of 1024, and 64 views make 8 x 8 tiles of 64, exactly 512.
        int m_nMode, m_nBuffer, m_nTile, m_nViews, m_nDilation, m_nGrid;
    } cases[] = {{0, 1024, 102, 100, 1, 64}, {1, 512, 64, 64, 2, 50}};
    for (const auto& c : cases)
    {
        const SOcclusionSettings s = OcclusionSettings(c.m_nMode);
        EXPECT_EQ(s.m_nBuffer, c.m_nBuffer);
        EXPECT_EQ(s.m_nTile, c.m_nTile);
        EXPECT_EQ(s.Views(), c.m_nViews);
        EXPECT_EQ(s.m_nDilation, c.m_nDilation);
        EXPECT_EQ(s.m_nGrid, c.m_nGrid);
    }
}

TEST(AmbientOcclusionTest, EveryViewSeesTheWholeBoxFromAbove)
{
    LumVector3 vecMin, vecExtent;
    ASSERT_TRUE(GrowOcclusionBox(LumBoundingBox({-1, -2, 0}, {1, 2, 6}), vecMin, vecExtent));
    // Grown by 0.05 x 6 on every side.
    EXPECT_NEAR(vecMin.x, -1.3f, 1e-5f);
    EXPECT_NEAR(vecMin.z, -0.3f, 1e-5f);
    // Both sides grow, so the y extent is 4 + 2 x 0.3 = 4.6.
    EXPECT_NEAR(vecExtent.y, 4.6f, 1e-5f);
    const LumBoundingBox box(vecMin, vecMin + vecExtent);
    const LumVector3 centre = vecMin + vecExtent * 0.5f;
    const std::vector<SOcclusionView> vViews = BuildOcclusionViews(vecMin, vecExtent, 100);
    ASSERT_EQ(vViews.size(), 100u);
    for (size_t v = 0; v < vViews.size(); ++v)
    {
        const SOcclusionView& view = vViews[v];
        // The upper hemisphere around a target a third of the diagonal above the floor.
        EXPECT_GT(view.m_vecPosition.z, vecMin.z + 0.3333f * vecExtent.Length()) << v;
        // The middle of the grown box has to land in the middle of the view, whichever direction
        // the view looks from.
        const LumVector3 c = Project(view.m_matCombined, centre);
        EXPECT_NEAR(c.x, 0.0f, 1e-4f) << v;
        EXPECT_NEAR(c.y, 0.0f, 1e-4f) << v;
        for (int i = 0; i < 8; ++i)
        {
            const LumVector3 p = Project(view.m_matCombined, box.GetCorner(i));
            // A corner past 1 would fall outside the view's tile and lose its depth; the extra
            // 0.0001 allows for float rounding.
            EXPECT_LE(std::max(std::abs(p.x), std::abs(p.y)), 1.0001f) << v << " corner " << i;
            // The depth bounds are strict, so no corner may lie on the near or the far plane.
            EXPECT_GT(p.z, -1.0f) << v;
            EXPECT_LT(p.z, 1.0f) << v;
        }
    }
    // A default-constructed box holds no points, so growing it has to report failure instead of
    // giving a usable box.
    EXPECT_FALSE(GrowOcclusionBox(LumBoundingBox(), vecMin, vecExtent));
}

TEST(AmbientOcclusionTest, DilationFillsEmptyPixelsBesideGeometryOnce)
{
    std::vector<float> depth(5 * 5, 1.0f);
    // Pixels are stored row by row, so this is the centre of the 5 x 5 image, and 1.0 elsewhere
    // stands for empty.
    depth[2 * 5 + 2] = 0.25f;
    DilateOcclusionDepth(depth, 5);
    EXPECT_EQ(depth[1 * 5 + 1], 0.25f);
    EXPECT_EQ(depth[2 * 5 + 3], 0.25f);
    EXPECT_EQ(depth[0], 1.0f);
    // Two columns from the centre stays empty: a pass that read its own freshly filled pixels
    // would carry 0.25 on to here.
    EXPECT_EQ(depth[2 * 5 + 4], 1.0f);
}

TEST(AmbientOcclusionTest, CellsNoViewCoversAreOpenWithoutDirection)
{
    SOcclusionSettings settings = OcclusionSettings(1);
    settings.m_nGrid = 4;
    // A buffer of 1.0 throughout is one in which no view drew anything.
    const std::vector<float> empty(static_cast<size_t>(settings.m_nBuffer) * settings.m_nBuffer, 1.0f);
    const LumVector3 vecMin{0, 0, 0}, vecExtent{1, 1, 1};
    std::vector<LumVector4> grid;
    EvaluateOcclusionCells(empty, settings, BuildOcclusionViews(vecMin, vecExtent, settings.Views()), vecMin,
                           vecExtent, grid);
    ASSERT_EQ(grid.size(), 64u);
    for (const LumVector4& cell : grid)
    {
        EXPECT_EQ(cell.w, 1.0f);
        EXPECT_EQ(cell.x, 0.0f);
        EXPECT_EQ(cell.y, 0.0f);
        // Exact zeros also rule out NaN, which averaging over a count of zero views would give.
        EXPECT_EQ(cell.z, 0.0f);
    }
}

TEST(AmbientOcclusionTest, VertexWritesFromTheGrid)
{
    // A 2 x 2 x 2 grid over the unit box: visibility 0.25 at z = 0 and 0.75 at z = 1, open
    // directions from above (the views look down: -z).
    std::vector<LumVector4> grid(8);
    // The z index varies slowest, so cells 0 to 3 form the lower layer and 4 to 7 the upper one.
    for (int i = 0; i < 8; ++i)
        grid[static_cast<size_t>(i)] = LumVector4{0.0f, 0.0f, -1.0f, i < 4 ? 0.25f : 0.75f};
    const LumVector3 vecMin{0, 0, 0}, vecSize{1, 1, 1};

    const struct
    {
        LumVector3 m_p;
        LumVector3 m_n;
        bool m_bTwoSided;
        // The results fit visibility x (1 - n.d) / 2, with d the cell direction. Sideways gives
        // 0.5 x 0.5 = 0.25; at z = 1.2 the visibility runs on to 0.25 + 0.5 x 1.2 = 0.85, while z
        // = -3 is held at the bottom value.
        float m_fExpected;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, {0, 0, 1}, false, 0.5f},     // facing the open side: the visibility
        {{0.5f, 0.5f, 0.5f}, {0, 0, -1}, false, 0.0f},    // turned away, one-sided: dark
        {{0.5f, 0.5f, 0.5f}, {0, 0, -1}, true, 0.5f},     // turned away, two-sided: as facing
        {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, false, 0.25f},    // sideways: half
        {{0.5f, 0.5f, -3.0f}, {0, 0, 1}, false, 0.25f},   // below the box: the bottom cells
        {{0.5f, 0.5f, 1.2f}, {0, 0, 1}, false, 0.85f},    // above it: extrapolated past 1
    };
    for (const auto& c : cases)
    {
        CSkinVertex v;
        v.m_vPosition = c.m_p;
        v.m_vNormal = c.m_n;
        SOcclusionTarget target;
        // The target points at the raw bytes of v, so the value is written in place and v has to
        // outlive both calls below.
        target.m_pVertices = reinterpret_cast<uint8_t*>(&v);
        target.m_uiCount = 1;
        target.m_bTwoSided = c.m_bTwoSided;
        WriteOcclusionToVertices({target}, grid, 2, vecMin, vecSize);
        EXPECT_NEAR(v.m_fOcclusion, c.m_fExpected, 1e-5f) << c.m_p.z << " " << c.m_n.z << " " << c.m_bTwoSided;
        ClearOcclusionOfVertices({target});
        EXPECT_EQ(v.m_fOcclusion, 1.0f);
    }
}
