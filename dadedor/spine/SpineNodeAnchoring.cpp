// Children on a spine node: the attach point and frame at a relative position along the main
// spine or, past the fork of a bifurcated node, along the arm that the child's side selector
// picks (odd: right arm), with the masks of the child's generator; the radius limits there.
#include "dadedor/spine/SpineNode.h"

using namespace SpineValue;

const SSpinePart* CSpineNode::PartForChild(float fPosition, uint32_t uiSeedId, int& nPart) const
{
    nPart = 0;
    if (m_vLods.empty())
        return nullptr;
    if (IsBifurcated() && fPosition > m_fBifurcationSpot)
        nPart = (uiSeedId & 1u) != 0 ? 2 : 1;
    const SSpinePart* pPart = m_vLods[0].m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr || pPart->m_vSpine.empty())
    {
        nPart = 0;
        pPart = m_vLods[0].m_apParts[0].get();
    }
    return pPart != nullptr && !pPart->m_vSpine.empty() ? pPart : nullptr;
}

bool CSpineNode::FindAttachPoint(float fPosition, float fAngle, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                                 LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                                 const SChildPlacement*, uint32_t uiSeedId, CGenerator* pGenerator, bool bRequireBranch)
{
    int nPart = 0;
    const SSpinePart* pPart = PartForChild(fPosition, uiSeedId, nPart);
    if (pPart == nullptr)
        return false;
    const std::vector<SSpineVertex>& v = pPart->m_vSpine;
    size_t a = 0, b = 0;
    float f = 0.0f;
    if (!FindSpineSegment(v, fPosition, a, b, f))
        return false;
    vecPosition = v[a].m_vecPosition + (v[b].m_vecPosition - v[a].m_vecPosition) * f;
    LumMatrix3 frame;
    for (int i = 0; i < 9; ++i)
        frame[i] = v[a].m_matFrame[i] + (v[b].m_matFrame[i] - v[a].m_matFrame[i]) * f;
    frame.Orthonormalize();
    frame.RotateAxisAngle(LumVector3{0.0f, 0.0f, 1.0f}, fAngle * 360.0f);
    matAttachFrame = frame;
    matFrame = frame;
    fParameter = v[a].m_fLength + (v[b].m_fLength - v[a].m_fLength) * f + m_fAttachParameter;
    fRadius = 0.85f * (v[a].m_fRadius + (v[b].m_fRadius - v[a].m_fRadius) * f);
    if (bRequireBranch && !GetBoolValue(GEOMETRY_BRANCH))
        fRadius = -1.0f;
    // The sink moves every attach point along the main spine's direction.
    const float fSink = GetScaledSink();
    const SSpinePart* pMain = m_vLods[0].m_apParts[0].get();
    if (fSink != 0.0f && pMain != nullptr && pMain->m_vSpine.size() > 1)
        vecPosition = vecPosition - pMain->m_vSpine[1].m_matFrame.GetRow(2) * fSink;
    return pGenerator == nullptr || PassesGeneratorMasks(vecPosition, matFrame, pGenerator);
}

float CSpineNode::GetRadiusAt(float fPosition, uint32_t uiSeedId, float& fSecondRadius) const
{
    if (!GetBoolValue(GEOMETRY_BRANCH))
    {
        fSecondRadius = -1.0f;
        return -1.0f;
    }
    if (m_vLods.empty())
        return 0.0f;
    if ((m_vLods[0].m_ucFlags & SSpineLod::NO_BRANCH) != 0)
    {
        fSecondRadius = 0.0f;
        return 0.0f;
    }
    int nPart = 0;
    const SSpinePart* pPart = PartForChild(fPosition, uiSeedId, nPart);
    size_t a = 0, b = 0;
    float f = 0.0f;
    if (pPart == nullptr || !FindSpineSegment(pPart->m_vSpine, fPosition, a, b, f))
        return 0.0f;
    const std::vector<SSpineVertex>& v = pPart->m_vSpine;
    fSecondRadius = 0.85f * (v[a].m_fSecondRadius + (v[b].m_fSecondRadius - v[a].m_fSecondRadius) * f);
    return 0.85f * (v[a].m_fRadius + (v[b].m_fRadius - v[a].m_fRadius) * f);
}
