// The batch's render buffers: one per skin with content, attached in parallel (no GL), then
// uploaded on the GUI thread that owns the context.
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/node_core/MeshRenderBuffer.h"

namespace {

// Both counts must be non-zero: a skin with 4 vertices but 0 indices has nothing to draw and is
// passed over by the attach and the upload alike.
bool HasContent(const CNodeSkin& skin) { return skin.m_uiNumVertices > 0 && skin.m_uiNumIndices > 0; }

}  // namespace

// Runs in three passes, create, attach, upload, and each relies on the one before having finished
// for every bucket.
void CBatchedLeafNode::BuildBatchRenderData()
{
    const int nBuckets = static_cast<int>(m_vBuckets.size());
    // The buffers are made here, once, before the parallel attach.
    for (SLeafBucket& bucket : m_vBuckets)
        for (SLeafTypeGeometry& geometry : bucket.m_vTypes)
        {
            // A buffer from an earlier call is kept, so repeated calls refill it instead of
            // allocating again. Empty skins get one too, which lets the later passes dereference
            // without a null test.
            if (!geometry.m_pFrontBuffer)
                geometry.m_pFrontBuffer = std::make_unique<CMeshRenderBuffer>(1024, 1024);
            if (!geometry.m_pBackBuffer)
                geometry.m_pBackBuffer = std::make_unique<CMeshRenderBuffer>(1024, 1024);
        }
#pragma omp parallel for schedule(static)
    // Each iteration touches only the skins and buffers of bucket b, so no locking is needed.
    for (int b = 0; b < nBuckets; ++b)
        for (SLeafTypeGeometry& geometry : m_vBuckets[static_cast<size_t>(b)].m_vTypes)
        {
            // Front and back skins share this one box, built from the geometry's six floats.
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
    // Stays serial because a GL context is current on one thread only, and the OpenMP workers
    // don't have it.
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

// Buffers are null until BuildBatchRenderData has run, hence the pointer test; back buffers are
// not touched here.
void CBatchedLeafNode::UploadVertices()
{
    for (SLeafBucket& bucket : m_vBuckets)
        for (SLeafTypeGeometry& geometry : bucket.m_vTypes)
            if (geometry.m_pFrontBuffer && geometry.m_pFrontBuffer->GetIndexCount() > 0 &&
                geometry.m_pFrontBuffer->GetVertexCount() > 0)
                geometry.m_pFrontBuffer->UploadVertices();
}
