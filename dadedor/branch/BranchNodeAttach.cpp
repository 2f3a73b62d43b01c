// Surface queries of the branch node that children make when they attach and weld: the
// surface node, ray queries on the level-0 skin, the spine records handed to children, the
// weld ray hint, the start snap onto the parent and the failed-weld rule.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/GeometricTests.h"
#include "lumcommon_source/LumRay.h"

namespace {

// Nearest front-face hit over the triangle index positions [uiFirst, uiEnd) of the skin; the
// full hit vertex and record come from the skin's own walk started at that triangle.
bool HitInRange(const CNodeSkin& skin, const SLumRay& ray, uint32_t uiFirst, uint32_t uiEnd, CSkinVertex& out,
                SSkinHitRecord& hit)
{
    uiEnd = std::min(uiEnd, skin.m_uiNumIndices);
    const LumVector3 offset = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
    float fBest = FLT_MAX;
    uint32_t uiBest = 0xFFFFFFFFu;
    for (uint64_t j = uiFirst; j + 3 <= uiEnd; j += 3)
    {
        const uint32_t i0 = skin.m_pIndices[j], i1 = skin.m_pIndices[j + 1], i2 = skin.m_pIndices[j + 2];
        if (i0 >= skin.m_uiNumVertices || i1 >= skin.m_uiNumVertices || i2 >= skin.m_uiNumVertices)
            continue;
        float t = 0.0f, u = 0.0f, v = 0.0f;
        if (!IntersectRayTriangle(ray.m_vecOrigin, ray.m_vecDirection, skin.m_pVertices[i0].m_vPosition + offset,
                                  skin.m_pVertices[i1].m_vPosition + offset, skin.m_pVertices[i2].m_vPosition + offset,
                                  t, u, v))
            continue;
        if (t >= 0.0f && t < fBest)
        {
            fBest = t;
            uiBest = static_cast<uint32_t>(j);
        }
    }
    if (uiBest == 0xFFFFFFFFu)
        return false;
    float fDistance = 0.0f;
    return skin.WalkTriangles(ray, out, hit, fDistance, fBest * 1.0001f + 1e-6f, uiBest, skin.m_bAnchorAdded, true,
                              1.0f);
}

// The segment of the spine around parameter x (the first vertex j with x - 1e-7 <= its
// parameter, the vertex before it, the fraction between them).
bool FindSpineSegment(const SpineVertexList& v, float x, size_t& nPrev, size_t& nNext, float& fFraction)
{
    for (size_t j = 0; j < v.size(); ++j)
        if (x - 1e-7f <= v[j].m_fParameter)
        {
            nNext = j;
            nPrev = j == 0 ? 0 : j - 1;
            const float d = v[nNext].m_fParameter - v[nPrev].m_fParameter;
            fFraction = d != 0.0f ? (x - v[nPrev].m_fParameter) / d : 1.0f;
            return true;
        }
    return false;
}

}  // namespace

CNode* CBranchNode::GetSurfaceNode()
{
    if (GetEnumValue(BranchValue::SKIN_TYPE) != SKIN_SPINE_ONLY)
        return this;
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->GetSurfaceNode() : nullptr;
}

bool CBranchNode::IntersectSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit) const
{
    const CNodeSkin& skin = m_sLod0.m_cSkin;
    if (skin.m_uiNumIndices < 3 || skin.m_pVertices == nullptr)
        return false;
    return skin.IntersectTriangles(ray, hitVertex, hit, skin.m_bAnchorAdded);
}

bool CBranchNode::CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float fSearchLength,
                                const std::array<int32_t, 3>* pHint) const
{
    const CNodeSkin& skin = m_sLod0.m_cSkin;
    if (skin.m_uiNumIndices < 3 || skin.m_pVertices == nullptr)
        return false;
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    if (pHint != nullptr && spine.size() > 1 && (*pHint)[0] >= 0 && static_cast<size_t>((*pHint)[0]) < spine.size() &&
        fSearchLength > 0.0f)
    {
        float fHintLength = 0.0f;
        std::memcpy(&fHintLength, &(*pHint)[1], sizeof(float));
        // The segments whose ends lie within the search length of the hint's length.
        size_t nFirst = spine.size(), nLast = 0;
        for (size_t k = 0; k + 1 < spine.size(); ++k)
        {
            const float a = spine[k].m_fLength, b = spine[k + 1].m_fLength;
            if (b >= fHintLength - fSearchLength && a <= fHintLength + fSearchLength)
            {
                nFirst = std::min(nFirst, k);
                nLast = std::max(nLast, k + 1);
            }
        }
        if (nFirst < nLast && spine[nFirst].m_nFirstTriangle >= 0 && spine[nLast].m_nFirstTriangle >= 0)
        {
            const uint32_t uiFirst = static_cast<uint32_t>(spine[nFirst].m_nFirstTriangle);
            const uint32_t uiEnd = static_cast<uint32_t>(spine[nLast].m_nFirstTriangle);
            if (uiFirst < uiEnd && HitInRange(skin, ray, uiFirst, uiEnd, hitVertex, hit))
                return true;
        }
    }
    return HitInRange(skin, ray, 0, skin.m_uiNumIndices, hitVertex, hit);
}

bool CBranchNode::GetSpineRecord(int nSpine, int nLod, const std::vector<SSpineVertex>*& pSpine,
                                 const CNodeSkin*& pSkin, const CNodeSkin*& pWeldSkin, bool& bThin, bool& bBroken,
                                 bool) const
{
    GetArmGeometry(nSpine, nLod, pSpine, pSkin, pWeldSkin, bThin, bBroken);
    return pSpine != nullptr;
}

void CBranchNode::FillWeldRayHint(const CNode& parent)
{
    if (!m_pWeldRayHint)
        return;
    std::array<int32_t, 3>& hint = *m_pWeldRayHint;
    hint = {-1, 0, 0};
    const std::vector<SSpineVertex>* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    const CNodeSkin* pWeldSkin = nullptr;
    bool bThin = false, bBroken = false;
    if (!parent.GetSpineRecord(-1, 0, pSpine, pSkin, pWeldSkin, bThin, bBroken, false) || pSpine == nullptr)
        return;
    size_t a = 0, b = 0;
    float f = 0.0f;
    if (!FindSpineSegment(*pSpine, GetClampedStartPercent(), a, b, f))
        return;
    const float fLength = (*pSpine)[a].m_fLength + ((*pSpine)[b].m_fLength - (*pSpine)[a].m_fLength) * f;
    hint[0] = static_cast<int32_t>(b);
    std::memcpy(&hint[1], &fLength, sizeof(float));
}

bool CBranchNode::KeepsFailedWeld() const
{
    const CNode* pParent = GetParentNode();
    return HasEditTable() || (pParent != nullptr && pParent->IsTargetKind()) ||
           GetBoolValue(BranchValue::WELDING_KEEP_FAILED);
}

void CBranchNode::SnapStartToParentSurface()
{
    if (!GetBoolValue(BranchValue::WELD_START))
        return;
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? pParent->GetSurfaceNode() : nullptr;
    if (pSurface == nullptr)
        return;
    SLumRay ray;
    ray.m_vecOrigin = m_vecPosition;
    ray.m_vecDirection = m_matFrame.GetRow(1).Normalized();
    CSkinVertex hitVertex;
    SSkinHitRecord hit;
    if (pSurface->IntersectSkin(ray, hitVertex, hit))
        m_vecPosition = hitVertex.m_vPosition;
}
