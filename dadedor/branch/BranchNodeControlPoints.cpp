// The control-point objects of a hand-drawn branch: one "cp.%d" per entry of the node's
// Bezier chain, placed where the spine build puts that entry.
#include <cmath>
#include <cstdio>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/HandDrawn.h"

// Places the control-point objects of a hand-drawn branch and reads points and bend angles off its
// level-0 spine. The readers append to the caller's vector and never clear it, so one list can
// gather several branches. They take m_sLod0.m_vSpine as it stands, so an empty spine adds
// nothing.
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
    // Needs a second vertex because the sink direction is the Z row of spine[1]; a shorter spine
    // or an extension keeps the default offset.
    if (spine.size() >= 2 && !IsExtension())
        displayOffset = -(spine[1].m_matFrame.GetRow(2) * GetSink());
    PlaceControlPoints(m_matFrame, M, s, displayOffset);
}

bool CBranchNode::CenterPointInParent(LumVector3& vecPoint, const LumMatrix3& matFrame)
{
    return CenterInParentCrossSection(this, vecPoint, matFrame, -1.0f);
}

void CBranchNode::AddAnchorPoints(std::vector<LumVector3>& vPoints)
{
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    LumDisplayObject* pParent = GetParent();
    if (!IsDeleted() && !IsCulled() && !spine.empty() && pParent != nullptr && pParent->IsNode())
        vPoints.push_back(spine.front().m_vecPosition);
}

void CBranchNode::GetHandDrawnSpine(std::vector<LumVector3>& vOut) const
{
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    vOut.reserve(vOut.size() + spine.size());
    for (const SSpineVertex& vertex : spine)
        vOut.push_back(vertex.m_vecPosition);
}

void CBranchNode::GetThinnedSpine(std::vector<LumVector3>& vOut) const
{
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    if (spine.empty())
        return;
    LumVector3 last = spine.front().m_vecPosition;
    vOut.push_back(last);
    for (size_t i = 1; i < spine.size(); ++i)
    {
        // Distance is measured from the last kept point, so short steps add up: on a straight
        // spine spaced 0.04, the vertex at 0.12 is the next one kept.
        if ((spine[i].m_vecPosition - last).Length() > 0.1f)
        {
            last = spine[i].m_vecPosition;
            vOut.push_back(last);
        }
    }
}

// Pairs each inner vertex's parameter with its turn in degrees, between end entries fixed at 0.
// Directions (0,0,1) then (1,0,1) give a cosine of 0.707, so 45.
void CBranchNode::GetSpineBends(std::vector<std::pair<float, float>>& vOut) const
{
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    if (spine.size() < 3)
        return;
    vOut.emplace_back(0.0f, 0.0f);
    for (size_t i = 1; i + 1 < spine.size(); ++i)
    {
        const LumVector3 in = spine[i].m_vecPosition - spine[i - 1].m_vecPosition;
        const LumVector3 out = spine[i + 1].m_vecPosition - spine[i].m_vecPosition;
        const float fIn = in.Length();
        const float fOut = out.Length();
        float fAngle = 0.0f;
        // A zero-length segment has no direction; its angle stays 0 and the division is skipped.
        if (fIn > 0.0f && fOut > 0.0f)
        {
            const float fCos = in.Dot(out) / (fIn * fOut);
            // Rounding can push the cosine past -1 or 1, where acos returns NaN.
            if (fCos <= -1.0f)
                fAngle = 180.0f;
            else if (fCos < 1.0f)
                fAngle = std::acos(fCos) * (180.0f / 3.14159265358979f);
        }
        vOut.emplace_back(spine[i].m_fParameter, fAngle);
    }
    vOut.emplace_back(1.0f, 0.0f);
}
