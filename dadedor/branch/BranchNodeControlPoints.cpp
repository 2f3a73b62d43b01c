// The control-point objects of a hand-drawn branch: one "cp.%d" per entry of the node's
// Bezier chain, placed where the spine build puts that entry.
#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/HandDrawn.h"

void CBranchNode::CreateControlPoints()
{
    if (m_pHandDrawn == nullptr || IsDeleted())
        return;
    LumMatrix3 M;
    float s = 1.0f;
    GetHandDrawnPlacement(M, s);
    // The skin is moved back by the sink; the icons follow what the user sees.
    LumVector3 displayOffset;
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    if (spine.size() >= 2 && !IsExtension())
        displayOffset = -(spine[1].m_matFrame.GetRow(2) * GetSink());
    PlaceControlPoints(m_matFrame, M, s, displayOffset);
}

bool CBranchNode::CenterPointInParent(LumVector3& vecPoint, const LumMatrix3& matFrame)
{
    return CenterInParentCrossSection(this, vecPoint, matFrame, -1.0f);
}
