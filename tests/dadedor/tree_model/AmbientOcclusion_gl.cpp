// Ambient occlusion drawn for real: a stick standing in an open box of walls. Its buried part
// comes out darker than its open top, the values do not depend on the thread count, and a clear
// makes every vertex open again.

#include <gtest/gtest.h>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/draw/tree_model/AmbientOcclusionGl.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/ModelDrawHost.h"
#include "tests/support/ThreadCount.h"

namespace
{
// The stick is twice as high as the walls: rings 0 to 3 stand below the rim, ring 4 is level with
// it at 2.0, and rings 5 to 8 rise above.
constexpr float kStickHalfWidth = 0.05f, kStickHeight = 4.0f, kWallHeight = 2.0f;
constexpr int kStickLevels = 9;  // every 0.5

void AddVertex(CRenderCacheBuffer& buffer, const LumVector3& p, const LumVector3& n)
{
    CSkinVertex v;
    v.m_vPosition = p;
    v.m_vNormal = n;
    // The buffer keeps vertices as plain bytes, so a vertex's index is its byte offset divided by
    // sizeof(CSkinVertex).
    const auto* pBytes = reinterpret_cast<const uint8_t*>(&v);
    buffer.m_vVertices.insert(buffer.m_vVertices.end(), pBytes, pBytes + sizeof(v));
    // The bounds grow with the vertices, so they cover the whole fixture without a later pass.
    buffer.m_boxBounds.GrowToInclude(p);
}

void AddQuad(CRenderCacheBuffer& buffer, const LumVector3 (&corners)[4], const LumVector3& n)
{
    // Taken before the corners are appended: the floor, added after the stick's 9 x 4 vertices,
    // starts at index 36.
    const uint32_t first = static_cast<uint32_t>(buffer.m_vVertices.size() / sizeof(CSkinVertex));
    for (const LumVector3& p : corners)
        AddVertex(buffer, p, n);
    // Two triangles share the diagonal from corner 0 to corner 2, so the corners must be given in
    // order around the quad.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        buffer.m_vIndices.push_back(first + i);
}

// The stick first (kStickLevels rings of four vertices with outward normals), then the floor
// and the four walls of a 2 x 2 box.
std::unique_ptr<CRenderCacheBuffer> StickInABox()
{
    auto pBuffer = std::make_unique<CRenderCacheBuffer>();
    CRenderCacheBuffer& b = *pBuffer;
    b.m_nKind = GeometryKind::BRANCH;
    b.m_uiPrimitiveType = CMeshRenderBuffer::kTriangles;
    const float h = kStickHalfWidth;
    const LumVector3 corners[4] = {{h, h, 0}, {-h, h, 0}, {-h, -h, 0}, {h, -h, 0}};
    for (int level = 0; level < kStickLevels; ++level)
        for (const LumVector3& c : corners)
            AddVertex(b, LumVector3{c.x, c.y, level * kStickHeight / (kStickLevels - 1)},
                      LumVector3{c.x, c.y, 0.0f}.Normalized());
    // Nine rings have eight gaps, so the loop stops one ring early; otherwise a + 4 would index
    // past the stick into the floor.
    for (uint32_t level = 0; level + 1 < kStickLevels; ++level)
        for (uint32_t side = 0; side < 4; ++side)
        {
            // The modulo closes the ring: side 3 joins corner 3 to corner 0. Adding 4 to an index
            // gives the same corner one ring up.
            const uint32_t a = level * 4 + side, c = level * 4 + (side + 1) % 4;
            for (uint32_t i : {a, c, c + 4, a, c + 4, a + 4})
                b.m_vIndices.push_back(i);
        }
    // Quads do not share vertices, so each keeps its own normal, pointing into the box.
    const float w = 1.0f, z = kWallHeight;
    AddQuad(b, {{-w, -w, 0}, {w, -w, 0}, {w, w, 0}, {-w, w, 0}}, {0, 0, 1});
    AddQuad(b, {{-w, -w, 0}, {w, -w, 0}, {w, -w, z}, {-w, -w, z}}, {0, 1, 0});
    AddQuad(b, {{-w, w, 0}, {w, w, 0}, {w, w, z}, {-w, w, z}}, {0, -1, 0});
    AddQuad(b, {{-w, -w, 0}, {-w, w, 0}, {-w, w, z}, {-w, -w, z}}, {1, 0, 0});
    AddQuad(b, {{w, -w, 0}, {w, w, 0}, {w, w, z}, {w, -w, z}}, {-1, 0, 0});
    return pBuffer;
}

class StickInABoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.IsReady());
        m_host.Gl().MakeCurrent();
        ASSERT_TRUE(m_document.Load(std::string(SYLVA_SOURCE_DIR) + "/tests/data/models/two_level_tree.vpm"));
        CTreeModel& model = m_document.GetModel();
        // The compute and the cache update come first because the fixture is put into a level and
        // column that they create.
        model.Compute();
        model.UpdateRenderCaches(0, false);
        // The sample's own geometry goes; one level-1 generator draws the fixture.
        for (CGenerator* pGenerator : model.GetGenerators())
            for (RenderCacheLevel& level : pGenerator->GetRenderCache().m_vLevels)
                for (RenderCacheColumn& column : level)
                    column.clear();
        // The null check makes the first level-1 generator with a cache level take the fixture;
        // later ones stay empty.
        for (CGenerator* pGenerator : model.GetGenerators())
            if (m_pBuffer == nullptr && pGenerator->GetLevel() == 1 && !pGenerator->GetRenderCache().m_vLevels.empty())
            {
                auto pFixture = StickInABox();
                // The pointer is taken before the move. The cache then owns the buffer, which
                // stays at the same address, so m_pBuffer is valid as long as that cache entry is
                // kept.
                m_pBuffer = pFixture.get();
                pGenerator->GetRenderCache().m_vLevels[0][0][SRenderCacheKey{GeometryKind::BRANCH, 0}] =
                    std::move(pFixture);
            }
        ASSERT_NE(m_pBuffer, nullptr);
        // The geometry was swapped without the model's knowledge, so statistics from the sample's
        // own geometry have to be marked stale by hand.
        model.GetDrawState().m_bStatisticsDirty = true;
    }
    // Word 3 of every vertex of the fixture.
    std::vector<float> Occlusion() const
    {
        std::vector<float> v;
        for (size_t i = 0; i < m_pBuffer->m_vVertices.size(); i += sizeof(CSkinVertex))
            v.push_back(reinterpret_cast<const CSkinVertex*>(&m_pBuffer->m_vVertices[i])->m_fOcclusion);
        return v;
    }
    // The mean over the stick's rings [first, last].
    float StickMean(int nFirst, int nLast) const
    {
        // This relies on the stick being first in the buffer with four vertices a ring: rings 7 to
        // 8 are values 28 to 35, divided by 8.
        const std::vector<float> v = Occlusion();
        float fSum = 0.0f;
        for (int i = nFirst * 4; i < (nLast + 1) * 4; ++i)
            fSum += v[static_cast<size_t>(i)];
        return fSum / static_cast<float>((nLast - nFirst + 1) * 4);
    }
    bool Compute(int nThreads)
    {
        bool bDone = false;
        {
            // The inner block ends this object's life right after the compute, before the context
            // is made current again.
            const SylvaThreadCount threads(nThreads);
            bDone = m_document.GetModel().ComputeAmbientOcclusion(0, SOcclusionContext{nullptr, &m_host.Gl().Widget()});
        }
        m_host.Gl().MakeCurrent();
        return bDone;
    }

    // Members are destroyed in reverse order, so the document goes while the host is still alive.
    ModelDrawHost m_host;
    CTreeDocument m_document;
    // Not owned; null also means that the fixture has not been placed yet.
    CRenderCacheBuffer* m_pBuffer = nullptr;
};
}  // namespace

TEST_F(StickInABoxTest, BuriedVerticesAreDarkerThanOpenOnesOnAnyThreadCount)
{
    ASSERT_TRUE(Compute(1));
    CTreeModel& model = m_document.GetModel();
    EXPECT_EQ(model.GetOcclusionGridSize(), 64);
    EXPECT_EQ(model.GetOcclusionGrid().size(), 64u * 64u * 64u);
    // Rings at 0 and 0.5 stand deep in the box; rings at 3.5 and 4 are in the open.
    const float fBuried = StickMean(0, 1), fOpen = StickMean(7, 8);
    EXPECT_LT(fBuried, 0.5f * fOpen) << fBuried << " vs " << fOpen;
    // The ratio alone would also hold if the whole stick were nearly black, so the open rings need
    // a floor of their own.
    EXPECT_GT(fOpen, 0.5f);
    const std::vector<float> vOne = Occlusion();
    // A copy, because the next compute replaces the model's grid.
    const std::vector<LumVector4> vGridOne = model.GetOcclusionGrid();

    ASSERT_TRUE(Compute(8));
    // Compared exactly, not within a tolerance: float sums depend on the order of adding, so the
    // result must not vary with how work is split among threads.
    EXPECT_EQ(Occlusion(), vOne);
    const std::vector<LumVector4>& vGridEight = model.GetOcclusionGrid();
    ASSERT_EQ(vGridEight.size(), vGridOne.size());
    // The assertion stops at the first differing cell and prints its index, rather than reporting
    // up to 262144 of them.
    for (size_t i = 0; i < vGridOne.size(); ++i)
        ASSERT_TRUE(vGridEight[i].x == vGridOne[i].x && vGridEight[i].y == vGridOne[i].y &&
                    vGridEight[i].z == vGridOne[i].z && vGridEight[i].w == vGridOne[i].w)
            << i;

    model.ClearAmbientOcclusion();
    for (float f : Occlusion())
        ASSERT_EQ(f, 1.0f);
    // Clearing drops the grid as well as the vertex values, so the update below has nothing to
    // write back.
    EXPECT_EQ(model.GetOcclusionGridSize(), 0);
    // A later rebuild keeps them open.
    model.UpdateAmbientOcclusion();
    EXPECT_EQ(Occlusion(), std::vector<float>(vOne.size(), 1.0f));
}
