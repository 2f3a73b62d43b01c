/*
 * Turns an index position into checked corners, then blends their positions. BlendAnchorCorners
 * tests nothing itself, so its corners must come from a call of AnchorTriangleCorners that
 * returned true for the same skin.
 */
#include "dadedor/node_core/AnchorTriangle.h"

#include "dadedor/node_core/NodeSkin.h"

bool AnchorTriangleCorners(const CNodeSkin& skin, int32_t nTriangle, bool bSwap, uint32_t auiCorners[3])
{
    // Widened to 64 bits so that adding 2 cannot overflow: with 6 indices, position 3 passes and 4
    // fails.
    if (nTriangle < 0 || skin.m_pIndices == nullptr ||
        static_cast<uint64_t>(nTriangle) + 2u >= static_cast<uint64_t>(skin.m_uiNumIndices))
        return false;
    const uint32_t i = static_cast<uint32_t>(nTriangle);
    auiCorners[0] = skin.m_pIndices[i];
    auiCorners[1] = skin.m_pIndices[bSwap ? i + 2 : i + 1];
    auiCorners[2] = skin.m_pIndices[bSwap ? i + 1 : i + 2];
    for (int k = 0; k < 3; ++k)
        if (auiCorners[k] >= skin.m_uiNumVertices)
            return false;
    return true;
}

LumVector3 BlendAnchorCorners(const CNodeSkin& skin, const uint32_t auiCorners[3], const float afWeights[3])
{
    return skin.m_pVertices[auiCorners[0]].m_vPosition * afWeights[0] +
           skin.m_pVertices[auiCorners[1]].m_vPosition * afWeights[1] +
           skin.m_pVertices[auiCorners[2]].m_vPosition * afWeights[2];
}
