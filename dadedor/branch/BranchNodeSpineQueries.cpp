// Values along the level-0 spine that children, the tree model and the view ask of a branch.
#include <algorithm>
#include <cmath>

#include "dadedor/branch/BranchNode.h"

namespace {

constexpr float kPi = 3.14159265358979f;

LumMatrix3 LerpFrame(const LumMatrix3& a, const LumMatrix3& b, float t)
{
    LumMatrix3 m;
    for (int i = 0; i < 9; ++i)
        m.m_af[i] = a.m_af[i] + (b.m_af[i] - a.m_af[i]) * t;
    m.Orthonormalize();
    return m;
}

}  // namespace

const SSpineVertex& CBranchNode::GetSpineVertexClamped(int nIndex, const SpineVertexList& spine)
{
    if (nIndex < 0)
        return spine.front();
    if (static_cast<size_t>(nIndex) >= spine.size())
        return spine.back();
    return spine[static_cast<size_t>(nIndex)];
}

float CBranchNode::GetSurfaceArea() const
{
    const SpineVertexList& v = m_sLod0.m_vSpine;
    float fArea = 0.0f;
    for (size_t i = 1; i < v.size(); ++i)
        fArea += 2.0f * kPi * 0.5f * (v[i - 1].m_fRadius + v[i].m_fRadius) * (v[i].m_fLength - v[i - 1].m_fLength);
    return fArea;
}

bool CBranchNode::GetSpineFrameAt(float fParameter, LumVector3& vecPosition, LumMatrix3& matFrame, int& nCount,
                                  float& fRadius) const
{
    NoteWholeRead(this);
    nCount = 16;
    const SpineVertexList& v = m_sLod0.m_vSpine;
    size_t a = 0, b = 0;
    float f = 0.0f;
    if (v.empty())
        return false;
    if (!FindSpineSegment(v, fParameter, a, b, f))
    {
        a = b = v.size() - 1;
        f = 1.0f;
    }
    vecPosition = v[a].m_vecPosition + (v[b].m_vecPosition - v[a].m_vecPosition) * f;
    matFrame = LerpFrame(v[a].m_matFrame, v[b].m_matFrame, f);
    fRadius = v[a].m_fRadius + (v[b].m_fRadius - v[a].m_fRadius) * f + 0.5f * m_fBranchRadius;
    const float fSink = GetSink();
    if (fSink != 0.0f && v.size() >= 2)
        vecPosition = vecPosition - v[1].m_matFrame.GetRow(2) * fSink;
    return true;
}

bool CBranchNode::GetFrameAtLength(float x, LumVector3& vecPosition, LumMatrix3& matFrame, LumVector3& vecSecond) const
{
    const SpineVertexList& v = m_sLod0.m_vSpine;
    if (v.empty())
        return false;
    const float fLength = m_bBroken ? m_fSpineLength : m_sLod0.m_fLength;
    if (!(fLength > 0.0f))
        return false;
    size_t b = 0;
    while (b + 1 < v.size() && v[b].m_fLength / fLength < x)
        ++b;
    const size_t a = b == 0 ? 0 : b - 1;
    const float pa = v[a].m_fLength / fLength, pb = v[b].m_fLength / fLength;
    const float t = pb > pa ? std::min(std::max((x - pa) / (pb - pa), 0.0f), 1.0f) : 1.0f;
    vecPosition = v[a].m_vecPosition + (v[b].m_vecPosition - v[a].m_vecPosition) * t;
    matFrame = LerpFrame(v[a].m_matFrame, v[b].m_matFrame, t);
    vecSecond = v[a].m_vecSecond + (v[b].m_vecSecond - v[a].m_vecSecond) * t;
    return true;
}

bool CBranchNode::GetBaseExtent(LumVector3& vecStart, float& fDiameter, LumVector3& vecPoint, float fParameter) const
{
    const SpineVertexList& v = m_sLod0.m_vSpine;
    if (!IsEditable(false) || v.empty() || m_sLod0.m_cSkin.m_uiNumVertices == 0 ||
        (m_sLod0.m_ucFlags & SBranchLodRecord::FLAG_NO_SKIN) != 0)
        return false;
    vecStart = v.front().m_vecPosition;
    vecPoint = vecStart;
    fDiameter = 0.0f;
    for (const SSpineVertex& s : v)
    {
        if (s.m_fParameter > fParameter)
            break;
        fDiameter = std::max(fDiameter, 2.0f * s.m_fRadius);
        vecPoint = s.m_vecPosition;
    }
    const LumVector3 back = v.front().m_matFrame.GetRow(2) * GetSink();
    vecStart = vecStart - back;
    vecPoint = vecPoint - back;
    return true;
}

int CBranchNode::GetEndCount() const { return GetSplitState() == SPLIT_TWO_ARMS ? 2 : 1; }

int CBranchNode::GetSpineCount() const { return GetSplitState() == SPLIT_TWO_ARMS ? 2 : 1; }

void CBranchNode::GetEndInfo(int nEnd, SNodeEndInfo& info) const
{
    NoteWholeRead(this);
    info = SNodeEndInfo();
    const SpineVertexList* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    const CNodeSkin* pBlend = nullptr;
    bool bThin = false, bBroken = false;
    GetArmGeometry(GetEndCount() == 2 ? nEnd : -1, 0, pSpine, pSkin, pBlend, bThin, bBroken);
    if (pSpine == nullptr || pSpine->empty())
        return;
    info.m_uPointCount = static_cast<uint32_t>(pSpine->size());
    info.m_fFirstRadius = pSpine->front().m_fRadius;
    info.m_fLastRadius = pSpine->back().m_fRadius;
    info.m_bSkinny = bThin;
    info.m_bBreak = bBroken;
}
