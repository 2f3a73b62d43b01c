// The branch's share of the leaf-collision solve: its skin in chunks of faces with boxes, so
// that the solve visits only the faces near a group of leaves.
#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/node_core/SkinVertex.h"

void CBranchNode::AddBranchCollisionChunks(std::vector<SBranchCollisionChunk>& vChunks)
{
    const CNodeSkin& skin = m_sLod0.m_cSkin;
    if (IsHidden() || !HasValidPosition() || skin.m_pVertices == nullptr)
        return;
    const bool bQuads = skin.m_pQuadIndices != nullptr && skin.m_uiNumQuadIndices >= 4;
    const uint32_t* pIndices = bQuads ? skin.m_pQuadIndices : skin.m_pIndices;
    const uint32_t uiCount = bQuads ? skin.m_uiNumQuadIndices : skin.m_uiNumIndices;
    if (pIndices == nullptr || uiCount == 0)
        return;
    const uint32_t uiStep = bQuads ? 4u : 3u;
    const uint32_t uiRun = (bQuads ? 25u : 33u) * uiStep;
    // Stored positions are world positions unless the skin keeps them relative to its anchor.
    const LumVector3 offset = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
    for (uint32_t first = 0; first + uiStep <= uiCount; first += uiRun)
    {
        const uint32_t end = std::min(uiCount - (uiCount - first) % uiStep, first + uiRun);
        SBranchCollisionChunk chunk;
        chunk.m_nFirstIndex = static_cast<int32_t>(first);
        chunk.m_nEndIndex = static_cast<int32_t>(end);
        chunk.m_pVertices = skin.m_pVertices;
        chunk.m_pIndices = pIndices;
        chunk.m_ucQuads = bQuads ? 1 : 0;
        chunk.m_pBranch = this;
        bool bValid = true;
        for (uint32_t i = first; i < end; ++i)
        {
            if (pIndices[i] >= skin.m_uiNumVertices)
            {
                bValid = false;
                break;
            }
            const LumVector3 p = skin.m_pVertices[pIndices[i]].m_vPosition + offset;
            for (int k = 0; k < 3; ++k)
            {
                chunk.m_afBox[k] = std::min(chunk.m_afBox[k], p[k]);
                chunk.m_afBox[k + 3] = std::max(chunk.m_afBox[k + 3], p[k]);
            }
        }
        // Positions relative to an anchor cannot be tested as stored.
        if (bValid && !skin.m_bAnchorAdded)
            vChunks.push_back(chunk);
    }
}
