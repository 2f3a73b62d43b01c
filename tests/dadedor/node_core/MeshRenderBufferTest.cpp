/*
 * Checks how node skins are merged into one render buffer and how that buffer counts, edits and
 * outlines its primitives. MakeSkin builds small skins whose vertex x equals the vertex number, so
 * a copied vertex can be traced back to its source. AppendSkin copies a skin's vertices and
 * indices behind those held and writes the resulting ranges back into the skin, while AttachSkin
 * makes the buffer answer with the skin's own counts. The later tests cover capacity growth,
 * writes through an index range and the edge list.
 */
#include <cstring>
#include <vector>

#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/node_core/NodeSkin.h"
#include "tests/support/TestFixtures.h"

namespace {

// A skin of n vertices at (i, 0, 0) with the given triangle (or quad) indices.
void MakeSkin(CNodeSkin& skin, uint32_t n, const std::vector<uint32_t>& vIndices, bool bQuads)
{
    std::vector<CSkinVertex> vVertices(n);
    for (uint32_t i = 0; i < n; ++i)
        vVertices[i].m_vPosition = LumVector3{static_cast<float>(i), 0.0f, 0.0f};
    skin.CopyVertices(vVertices);
    // The indices are written straight through m_pIndices below, so room for them has to be
    // reserved first.
    skin.ReserveIndices(static_cast<uint32_t>(vIndices.size()));
    std::memcpy(skin.m_pIndices, vIndices.data(), vIndices.size() * 4);
    // The raw copy carries no primitive kind; passing true here is what makes the buffer report
    // kQuads for this skin.
    if (bQuads)
        skin.CopyIndices(vIndices, true);
}

TEST(MeshRenderBufferTest, AppendedSkinsLandAfterTheVerticesHeld)
{
    CMeshRenderBuffer buffer(0, 0);
    CNodeSkin first, second;
    MakeSkin(first, 10, {0, 1, 2, 2, 3, 4, 5, 6, 7}, false);
    MakeSkin(second, 4, {0, 1, 2, 0, 2, 3}, false);
    buffer.AppendSkin(first, 7, false);
    buffer.AppendSkin(second, 9, false);

    EXPECT_EQ(buffer.GetVertexCount(), 14u);
    EXPECT_EQ(buffer.GetIndexCount(), 15u);
    // The first skin holds vertices 0 to 9 and indices 0 to 8, so the second starts at 10 and 9.
    // Both ends are exclusive.
    EXPECT_EQ(second.m_uiRenderFirstVertex, 10u);
    EXPECT_EQ(second.m_uiRenderEndVertex, 14u);
    EXPECT_EQ(second.m_uiRenderFirstIndex, 9u);
    EXPECT_EQ(second.m_uiRenderEndIndex, 15u);
    // Indices are shifted by the skin's first vertex: 0, 2, 3 becomes 10, 12, 13.
    EXPECT_EQ(std::vector<uint32_t>(buffer.m_vIndices.begin() + 9, buffer.m_vIndices.end()),
              (std::vector<uint32_t>{10, 11, 12, 10, 12, 13}));
    EXPECT_EQ(buffer.m_uiChangeCounter, 2u);
    // The copies carry their pick ids and positions.
    const auto* pVertices = reinterpret_cast<const CSkinVertex*>(buffer.m_vVertices.data());
    EXPECT_EQ(pVertices[3].m_uiVertexId, 7u);
    // Buffer vertex 12 is the second skin's vertex 2, hence x = 2 below.
    EXPECT_EQ(pVertices[12].m_uiVertexId, 9u);
    EXPECT_EQ(pVertices[12].m_vPosition.x, 2.0f);
    EXPECT_EQ(buffer.m_uiPrimitiveType, CMeshRenderBuffer::kTriangles);
    EXPECT_EQ(buffer.GetPrimitiveCount(), 5);

    // Clear keeps the kind and the hidden count; the next append starts at vertex 0.
    buffer.m_nHiddenCount = 1;
    buffer.Clear();
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_FALSE(buffer.m_boxBounds.IsValid());
    buffer.AppendSkin(first, 0, false);
    EXPECT_EQ(first.m_uiRenderFirstVertex, 0u);
    EXPECT_EQ(buffer.GetPrimitiveCount(), 2);  // 9 indices, one hidden
}

TEST(MeshRenderBufferTest, QuadSkinsDecideThePrimitiveKind)
{
    CMeshRenderBuffer buffer(0, 0);
    CNodeSkin quads;
    MakeSkin(quads, 4, {0, 1, 2, 3}, true);
    buffer.AppendSkin(quads, 0, false);
    EXPECT_EQ(buffer.m_uiPrimitiveType, CMeshRenderBuffer::kQuads);
    // Quads keep their four indices rather than being split into triangles, so 4 / 4 gives one
    // primitive.
    EXPECT_EQ(buffer.m_vIndices, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(buffer.GetPrimitiveCount(), 1);

    CMeshRenderBuffer attached(0, 0);
    attached.AttachSkin(&quads);
    EXPECT_EQ(attached.m_uiPrimitiveType, CMeshRenderBuffer::kQuads);
    EXPECT_EQ(attached.GetIndexCount(), 4u);
    EXPECT_EQ(attached.GetVertexCount(), 4u);
    // Reads as an implication: if the skin has a valid box, the attached buffer must have one too.
    EXPECT_TRUE(attached.m_boxBounds.IsValid() || !quads.m_boxBounds.IsValid());
    attached.m_nPrimitiveCountOverride = 9;  // only own arrays use it
    EXPECT_EQ(attached.GetPrimitiveCount(), 1);
    buffer.m_nPrimitiveCountOverride = 9;
    EXPECT_EQ(buffer.GetPrimitiveCount(), 9);
}

TEST(MeshRenderBufferTest, VertexCapacityDoubles)
{
    CMeshRenderBuffer buffer(0, 3);
    CNodeSkin skin;
    MakeSkin(skin, 4, {0, 1, 2}, false);
    buffer.AppendSkin(skin, 0, false);
    // Four vertices don't fit in 3, so capacity doubles to 6. The second append needs 8 and
    // doubles it to 12, which the third fills exactly without growing. The storage is bytes, hence
    // the factor.
    EXPECT_EQ(buffer.m_vVertices.capacity(), 6u * CMeshRenderBuffer::kVertexBytes);
    buffer.AppendSkin(skin, 0, false);
    buffer.AppendSkin(skin, 0, false);
    EXPECT_EQ(buffer.m_vVertices.capacity(), 12u * CMeshRenderBuffer::kVertexBytes);
}

TEST(MeshRenderBufferTest, IndexedVertexWChecksItsRange)
{
    CMeshRenderBuffer buffer(0, 0);
    CNodeSkin skin;
    MakeSkin(skin, 4, {0, 1, 2, 0, 2, 3}, false);
    buffer.AppendSkin(skin, 0, false);
    const auto normalW = [&](int i) {
        return reinterpret_cast<const CSkinVertex*>(buffer.m_vVertices.data())[i].m_fNormalW;
    };
    const auto before = buffer.m_vVertices;
    // A range ending past the 6 indices is refused whole, not cut short; comparing all the bytes
    // shows that no vertex was touched.
    buffer.SetIndexedVertexW(5.0f, 0, 7);  // end past the index count
    buffer.SetIndexedVertexW(5.0f, 3, 3);  // empty range
    EXPECT_EQ(buffer.m_vVertices, before);
    buffer.SetIndexedVertexW(5.0f, 3, 6);  // the second triangle: vertices 0, 2, 3
    EXPECT_EQ(normalW(0), 5.0f);
    EXPECT_NE(normalW(1), 5.0f);
    EXPECT_EQ(normalW(2), 5.0f);
    EXPECT_EQ(normalW(3), 5.0f);

    std::vector<uint32_t> vOut{1};
    AppendIndexRange(buffer.m_vIndices, vOut, 3, 6);
    // The end 9 is past the 6 indices, so nothing is added, not even the valid part from 4.
    AppendIndexRange(buffer.m_vIndices, vOut, 4, 9);
    AppendIndexRange(buffer.m_vIndices, vOut, 2, 2);
    EXPECT_EQ(vOut, (std::vector<uint32_t>{1, 0, 2, 3}));
}

TEST(MeshRenderBufferTest, EdgeListHasEveryPrimitiveEdge)
{
    std::vector<uint32_t> vEdges;
    const uint32_t auiQuad[] = {0, 1, 2, 3};
    CMeshRenderBuffer::BuildEdgeIndices(auiQuad, 4, true, vEdges);
    EXPECT_EQ(vEdges, (std::vector<uint32_t>{0, 1, 1, 2, 2, 3, 3, 0}));
    const uint32_t auiTriangles[] = {4, 5, 6, 6, 5, 7};
    CMeshRenderBuffer::BuildEdgeIndices(auiTriangles, 6, false, vEdges);
    // The edge between 5 and 6 appears once per triangle, as shared edges aren't merged. The
    // quad's edges are gone, so each call replaces the earlier output.
    EXPECT_EQ(vEdges, (std::vector<uint32_t>{4, 5, 5, 6, 4, 6, 6, 5, 5, 7, 6, 7}));
}

} // namespace
