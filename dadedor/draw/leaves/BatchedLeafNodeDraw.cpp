// The batch's render buffers: one per skin with content, attached in parallel (no GL), then
// uploaded on the GUI thread that owns the context; and the batch drawn for each render pass.
#include <GL/glew.h>

#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/draw/leaves/LeafDrawCross.h"
#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

// Fills mesh buffers from the batch's front and back skins and draws them once per pass number.
// BuildBatchRenderData must run first, since the other methods skip a missing or empty buffer.
// Draw walks buckets, then their types, then the two sides, and lets the pass number choose
// material, program, and faces or edges. For a selected generator, pass 0 also adds line overlays,
// which read the skins and anchors directly instead of the buffers.
bool HasContent(const CNodeSkin& skin) { return skin.m_uiNumVertices > 0 && skin.m_uiNumIndices > 0; }

bool IsDrawable(const CMeshRenderBuffer* pBuffer)
{
    return pBuffer != nullptr && pBuffer->GetIndexCount() > 0 && pBuffer->GetVertexCount() > 0;
}

// Draw-flag bits the batch reads: leaf meshes, the hints overlay and the normals overlay.
constexpr uint32_t kLeafMeshBit = 0x2;
constexpr uint32_t kHintsBit = 0x80;
constexpr uint32_t kNormalsBit = 0x100;

}  // namespace

void CBatchedLeafNode::BuildBatchRenderData()
{
    const int nBuckets = static_cast<int>(m_vBuckets.size());
    // The buffers are made here, once, before the parallel attach.
    for (SLeafBucket& bucket : m_vBuckets)
        for (SLeafTypeGeometry& geometry : bucket.m_vTypes)
        {
            // A buffer from an earlier build is kept, so only missing ones are allocated here.
            if (!geometry.m_pFrontBuffer)
                geometry.m_pFrontBuffer = std::make_unique<CMeshRenderBuffer>(1024, 1024);
            if (!geometry.m_pBackBuffer)
                geometry.m_pBackBuffer = std::make_unique<CMeshRenderBuffer>(1024, 1024);
        }
#pragma omp parallel for schedule(static)
    // Each iteration touches only the geometry of its own bucket, so the threads need no lock.
    for (int b = 0; b < nBuckets; ++b)
        for (SLeafTypeGeometry& geometry : m_vBuckets[static_cast<size_t>(b)].m_vTypes)
        {
            // Elements 0 to 2 give the box's first corner and 3 to 5 its second. Both sides share
            // this one box.
            const LumBoundingBox box(LumVector3{geometry.m_afBounds[0], geometry.m_afBounds[1], geometry.m_afBounds[2]},
                                     LumVector3{geometry.m_afBounds[3], geometry.m_afBounds[4], geometry.m_afBounds[5]});
            if (HasContent(geometry.m_cFront))
            {
                geometry.m_pFrontBuffer->Clear();
                geometry.m_cFront.SetBounds(box);
                geometry.m_pFrontBuffer->AttachSkin(&geometry.m_cFront);
            }
            if (HasContent(geometry.m_cBack))
            {
                geometry.m_pBackBuffer->Clear();
                geometry.m_cBack.SetBounds(box);
                geometry.m_pBackBuffer->AttachSkin(&geometry.m_cBack);
            }
        }
    // This loop stays serial because a GL context is current on one thread at a time. It repeats
    // the attach loop's content test, so a skin that was not attached causes no upload.
    for (SLeafBucket& bucket : m_vBuckets)
        for (SLeafTypeGeometry& geometry : bucket.m_vTypes)
        {
            if (HasContent(geometry.m_cFront))
                geometry.m_pFrontBuffer->UploadIfBuffered();
            if (HasContent(geometry.m_cBack))
                geometry.m_pBackBuffer->UploadIfBuffered();
        }
    m_bRenderDataStale = false;
}

// Buffer pointers are null until the first BuildBatchRenderData, hence the pointer test before the
// counts.
void CBatchedLeafNode::UploadVertices()
{
    for (SLeafBucket& bucket : m_vBuckets)
        for (SLeafTypeGeometry& geometry : bucket.m_vTypes)
            if (geometry.m_pFrontBuffer && geometry.m_pFrontBuffer->GetIndexCount() > 0 &&
                geometry.m_pFrontBuffer->GetVertexCount() > 0)
                geometry.m_pFrontBuffer->UploadVertices();
}

void CBatchedLeafNode::Draw(int nPass, uint32_t& uiPickCounter)
{
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr || m_pGenerator == nullptr)
        return;
    const bool bSelected = m_pGenerator->IsSelected();
    // Passes 1 and 8 draw only a selected generator.
    if ((nPass == 1 || nPass == 8) && !bSelected)
        return;
    const uint32_t uiFlags = pModel->GetDrawFlags();
    if ((uiFlags & kLeafMeshBit) == 0)
        return;
    // Pushed after the early returns. Nothing may return between here and the matching pop, or the
    // attribute stack would be left unbalanced.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT);
    const int nKind = GetRenderKind();
    const bool bEdges = nPass == 7 || nPass == 8 || nPass == 9;
    for (SLeafBucket& bucket : m_vBuckets)
        for (size_t j = 0; j < bucket.m_vTypes.size(); ++j)
        {
            SLeafTypeGeometry& geometry = bucket.m_vTypes[j];
            // Geometry and leaf types are matched by index. A geometry past the end of m_vTypes is
            // still drawn, but binds no material.
            const SLeafType* pType = j < m_vTypes.size() ? &m_vTypes[j] : nullptr;
            for (int nSide = 0; nSide < 2; ++nSide)
            {
                CMeshRenderBuffer* pBuffer = nSide == 0 ? geometry.m_pFrontBuffer.get() : geometry.m_pBackBuffer.get();
                if (!IsDrawable(pBuffer))
                    continue;
                // The front side takes the pick id and the back takes none of its own. With the
                // counter at 5, three types with drawable fronts get 5, 6 and 7, and the caller's
                // counter ends at 8.
                if (nPass == 3 && nSide == 0)
                {
                    geometry.m_nRenderId = static_cast<int32_t>(uiPickCounter++);
                    g_ShaderConstants.SetPickId(static_cast<uint32_t>(geometry.m_nRenderId));
                }
                glPolygonOffset(1.0f, 2.0f);
                glEnable(GL_POLYGON_OFFSET_FILL);
                if ((nPass == 0 || nPass == 3 || nPass == 4) && pType != nullptr)
                    pModel->BindMaterialForDrawing(nSide == 0 ? pType->m_nMaterialId : pType->m_nBackMaterialId, false);
                // Passes 3 and 4 set the first flag, 2 and 5 the second, and 1, 7, 8 and 9 the
                // third; pass 0 sets none.
                pModel->UseKindProgram(nKind, nPass == 3 || nPass == 4, nPass == 2 || nPass == 5,
                                       nPass == 1 || bEdges);
                if (bEdges)
                    pBuffer->DrawEdges();
                else
                    pBuffer->Draw();
                // The current program is not part of the pushed attributes, so glPopAttrib would
                // not unbind it.
                glUseProgram(0);
            }
        }
    glPopAttrib();
    // Restricting the overlays to pass 0 keeps them out of the picking and edge passes.
    if (nPass != 0 || !bSelected)
        return;
    if ((uiFlags & kNormalsBit) != 0)
    {
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glUseProgram(0);
        glLineWidth(1.0f);
        for (SLeafBucket& bucket : m_vBuckets)
            for (SLeafTypeGeometry& geometry : bucket.m_vTypes)
            {
                // Frame length follows leaf size: a size of 2 gives 0.6.
                if (HasContent(geometry.m_cFront))
                    geometry.m_cFront.DrawVertexFrames(0.3f * m_fLeafSize, true, nullptr, false);
                if (HasContent(geometry.m_cBack))
                    geometry.m_cBack.DrawVertexFrames(0.3f * m_fLeafSize, true, nullptr, false);
            }
        glPopAttrib();
    }
    if ((uiFlags & kHintsBit) != 0)
    {
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        // Maps every fragment to depth 0, the nearest value, so leaves do not hide the crosses
        // under the usual depth test.
        glDepthRange(0.0, 0.0);
        // Half the cross's width: a leaf size of 2 gives 0.1, so each line is 0.2 long.
        const float e = 0.05f * m_fLeafSize;
        glColor4f(1.0f, 0.25f, 1.0f, 1.0f);
        glLineWidth(2.0f);
        glBegin(GL_LINES);
        for (const SLeafBucket& bucket : m_vBuckets)
            for (const SLeafTypeGeometry& geometry : bucket.m_vTypes)
                DrawAxisCross(geometry.m_vecSensitivityAnchor, e);
        glEnd();
        glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
        // Line width cannot change between glBegin and glEnd, so the second set of crosses needs
        // its own block.
        glLineWidth(1.0f);
        glBegin(GL_LINES);
        for (const SLeafBucket& bucket : m_vBuckets)
            for (const SLeafTypeGeometry& geometry : bucket.m_vTypes)
                DrawAxisCross(geometry.m_vecPuffinessAnchor, e);
        glEnd();
        glPopAttrib();
        // Depth range belongs to the viewport attributes, which the push above does not save, so
        // it is reset by hand.
        glDepthRange(0.0, 1.0);
    }
}
