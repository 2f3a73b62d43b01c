// Welding a spine node's branch skin into its parent: the first ring whose rays from the base
// ring all reach the parent's surface becomes the weld ring, the base ring moves onto the hits,
// the rings between are laid out again toward it (classic or growth-friendly shaping), the
// texture pull and intersection blend values are set, and spine vertices still inside the
// parent are dropped or re-centred on their rings.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineNode.h"
#include "lumcommon_source/LumRay.h"

using namespace SpineValue;

namespace {

// u = j / (count - 1), 0 for a ring of one vertex.
float RingFraction(int j, int nCount) { return nCount > 1 ? static_cast<float>(j) / static_cast<float>(nCount - 1) : 0.0f; }

// The middle of the weld ring's box and of its texture values (nothing for an empty ring).
void WeldRingCentre(const CSkinVertex* pRing, const CSkinSideRecord* pSides, int m, LumVector3& C, float& o, float& g)
{
    if (m < 1)
        return;
    LumVector3 lo = pRing[0].m_vPosition, hi = lo;
    float o0 = pSides[0].m_afTexCoords[0], o1 = o0, g0 = pSides[0].m_afTexCoords[1], g1 = g0;
    for (int k = 1; k < m; ++k)
    {
        const LumVector3& p = pRing[k].m_vPosition;
        lo = LumVector3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = LumVector3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        o0 = std::min(o0, pSides[k].m_afTexCoords[0]);
        o1 = std::max(o1, pSides[k].m_afTexCoords[0]);
        g0 = std::min(g0, pSides[k].m_afTexCoords[1]);
        g1 = std::max(g1, pSides[k].m_afTexCoords[1]);
    }
    C = (lo + hi) * 0.5f;
    o = (o0 + o1) * 0.5f;
    g = (g0 + g1) * 0.5f;
}

}  // namespace

const char* const CSpineNode::kFailedWeldMessage = "1Failed weld";

bool CSpineNode::CastWeldRay(const SLumRay& ray, float fDistance, CSkinVertex& hitVertex, SSkinHitRecord& hit,
                             int& nPart) const
{
    nPart = 0;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return false;
    if (const auto* pSpine = dynamic_cast<const CSpineNode*>(pParent))
        return pSpine->CastRayOnSurface(ray, hitVertex, hit, fDistance, m_pWeldRecord.get(), nPart);
    CNode* pSurface = AttachOf(*pParent).GetSurfaceNode(*pParent);
    if (pSurface == nullptr)
        return false;
    std::array<int32_t, 3> hint = {-1, 0, 0};
    FillLeafWeldHint(*pSurface, GetClampedStartPercent(), hint);
    return AttachOf(*pSurface).CastRayOnSkin(*pSurface, ray, hitVertex, hit, fDistance, &hint);
}

void CSpineNode::WeldToParent(SSpineLod& record, float t)
{
    if (GetEnumValue(WELDING_STYLE) >= 1)
        WeldGrowthFriendly(record, t);
    else
        Weld(record, false);
}

void CSpineNode::WeldGrowthFriendly(SSpineLod& record, float) { Weld(record, true); }

// What the weld's stages share: the part and its skin, the base ring and its hits on the parent,
// the weld ring found, and the weld ring's centre.
struct CSpineNode::SSpineWeld
{
    SSpineLod& record;
    SSpinePart& part;
    CNodeSkin& skin;
    const bool bClassic;
    // The base ring: its size and first vertex, where its rays hit the parent.
    int m = 0;
    uint32_t r0 = 0;
    std::vector<CSkinVertex> vWeld;
    std::vector<SSkinHitRecord> vHits;
    // Whether the hits reach the parent's left or right part.
    bool bLeft = false, bRight = false;
    // The weld ring; whether the texture blends both ways; centre and mean texture values.
    int c = -1;
    bool bBoth = false;
    LumVector3 C;
    float o = 0.0f, g = 0.0f;

    SSpineWeld(SSpineLod& r, SSpinePart& p, CNodeSkin& s, bool bClassicStyle)
        : record(r), part(p), skin(s), bClassic(bClassicStyle)
    {
    }
};

void CSpineNode::Weld(SSpineLod& record, bool bGrowthFriendly)
{
    const bool bClassic = !bGrowthFriendly;
    CNode* pParent = GetParentNode();
    SSpinePart* pPart = record.m_apParts[0].get();
    if (pParent == nullptr || pPart == nullptr || !pPart->m_pBranchSkin || pPart->m_vSpine.empty())
        return;
    std::vector<SSpineVertex>& V = pPart->m_vSpine;
    const auto fail = [&]() {
        m_uSpineFlags &= static_cast<uint8_t>(~FLAG_WELDED);
        record.m_ucFlags &= static_cast<uint8_t>(~SSpineLod::WELD_SUCCEEDED);
        if (bClassic)
            QueueMessage(kFailedWeldMessage);
    };
    if (!RingInSkin(*pPart, 0, false))
    {
        fail();
        return;
    }
    // The base ring and room for its hits.
    SSpineWeld w(record, *pPart, *pPart->m_pBranchSkin, bClassic);
    w.m = V[0].m_nRingCount;
    w.r0 = static_cast<uint32_t>(V[0].m_nRingStart);
    w.vWeld.resize(static_cast<size_t>(w.m));
    w.vHits.resize(static_cast<size_t>(w.m));
    for (SSkinHitRecord& h : w.vHits)
        h.m_afTexCoords[0] = h.m_afTexCoords[1] = 0.0f;
    if (!FindWeldRing(w))
    {
        fail();
        return;
    }
    // Blend mode.
    const auto* pSpineParent = dynamic_cast<const CSpineNode*>(pParent);
    w.bBoth = w.bLeft && w.bRight;
    if (pSpineParent != nullptr && pSpineParent->GetMaterialForValue(MATERIALS_BRANCH) != m_nBranchMaterial)
        w.bBoth = true;
    MoveBaseRingOntoHits(w);
    CSkinVertex* pVertices = w.skin.m_pVertices;
    const CSkinSideRecord* pSides = w.skin.m_pSideRecords + w.r0;
    WeldRingCentre(pVertices + w.r0, pSides, w.m, w.C, w.o, w.g);
    LayOutRingsToWeld(w);
    if (!w.bBoth)
        PullWeldTexture(w);
    // Intersection style.
    const int n = static_cast<int>(V.size());
    const int nStyle = GetEnumValue(WELDING_BLEND_STYLE);
    if (nStyle != 1 && (w.bBoth || pSpineParent == nullptr || nStyle == 2))
        for (int k = 0; k < n; ++k)
            if (RingInSkin(*pPart, static_cast<size_t>(k), false))
                for (int j = 0; j < V[static_cast<size_t>(k)].m_nRingCount; ++j)
                    pVertices[static_cast<uint32_t>(V[static_cast<size_t>(k)].m_nRingStart + j)].m_fRefineWeight = 1.0f;
    DropSpineBelowWeld(w);
    record.m_ucFlags |= SSpineLod::WELD_SUCCEEDED;
}

// The weld ring: the classic style tries the rings from the first above the weld until the
// weld zone ends, the growth-friendly one only that ring; false when none welds.
bool CSpineNode::FindWeldRing(SSpineWeld& w) const
{
    const std::vector<SSpineVertex>& V = w.part.m_vSpine;
    const int n = static_cast<int>(V.size());
    const int P0 = w.record.m_nFirstAboveWeld;
    if (w.bClassic)
    {
        for (int P = std::max(P0, 0); P < n; ++P)
        {
            if (TestWeldRing(w, P))
            {
                w.c = P;
                break;
            }
            if (V[static_cast<size_t>(P)].m_fLength > 2.0f * m_fWeldZoneLength)
                break;
        }
    }
    else if (P0 > 0 && P0 < n && TestWeldRing(w, P0))
    {
        w.c = P0;
    }
    return w.c >= 0;
}

// Whether every ray from ring P to the base ring reaches the parent; keeps the hits.
bool CSpineNode::TestWeldRing(SSpineWeld& w, int P) const
{
    if (!RingInSkin(w.part, static_cast<size_t>(P), false))
        return false;
    const int m = w.m;
    bool bLeftHere = false, bRightHere = false;
    for (int k = 0; k < m; ++k)
    {
        CSkinVertex S;
        CSkinSideRecord sideS;
        SampleSkinRing(w.record, RingFraction(k, m), P, S, sideS);
        const CSkinVertex& q = w.skin.m_pVertices[w.r0 + static_cast<uint32_t>(k)];
        LumVector3 d = q.m_vPosition - S.m_vPosition;
        const float len = d.Length();
        if (len > 0.0f)
            d = d * (1.0f / len);
        SLumRay ray;
        ray.m_vecOrigin = S.m_vPosition;
        ray.m_vecDirection = d;
        CSkinVertex H;
        SSkinHitRecord R;
        int nHitPart = 0;
        if (!CastWeldRay(ray, len, H, R, nHitPart) || (H.m_vPosition - S.m_vPosition).Length() > 2.0f * len)
            return false;
        CSkinVertex& v = w.vWeld[static_cast<size_t>(k)];
        v.m_vPosition = v.m_vLodPosition = H.m_vPosition;
        v.m_afTexCoords[0] = q.m_afTexCoords[0];
        v.m_afTexCoords[1] = q.m_afTexCoords[1];
        v.m_vNormal = H.m_vNormal;
        v.m_vBinormal = H.m_vBinormal;
        v.m_vTangent = H.m_vTangent;
        v.m_fWindExtra1 = H.m_fWindExtra1;
        v.m_fWindExtra2 = H.m_fWindExtra2;
        v.m_fWindExtra3 = H.m_fWindExtra3;
        v.m_fBinormalW = 0.0f;
        v.m_fRefineWeight = 0.0f;
        SSkinHitRecord& h = w.vHits[static_cast<size_t>(k)];
        h.m_vGrowthReference = R.m_vGrowthReference;
        h.m_fOcclusion = R.m_fOcclusion;
        h.m_afSurfaceCoords[0] = R.m_afSurfaceCoords[0];
        h.m_afSurfaceCoords[1] = R.m_afSurfaceCoords[1];
        bLeftHere = bLeftHere || nHitPart == 1;
        bRightHere = bRightHere || nHitPart == 2;
    }
    w.bLeft = bLeftHere;
    w.bRight = bRightHere;
    return true;
}

// The base ring onto the hits, then its texture values put on one side of the parent's seam.
void CSpineNode::MoveBaseRingOntoHits(SSpineWeld& w)
{
    CNodeSkin& skin = w.skin;
    const uint32_t r0 = w.r0;
    const int m = w.m;
    for (int k = 0; k < m; ++k)
    {
        const CSkinVertex& s = w.vWeld[static_cast<size_t>(k)];
        CSkinVertex& v = skin.m_pVertices[r0 + static_cast<uint32_t>(k)];
        v.m_vPosition = s.m_vPosition;
        v.m_vLodPosition = s.m_vLodPosition;
        v.m_afTexCoords[0] = s.m_afTexCoords[0];
        v.m_afTexCoords[1] = s.m_afTexCoords[1];
        v.m_fRefineWeight = s.m_fRefineWeight;
        v.m_fBinormalW = s.m_fBinormalW;
        v.m_vNormal = s.m_vNormal;
        v.m_vBinormal = s.m_vBinormal;
        v.m_vTangent = s.m_vTangent;
        v.m_fWindExtra1 = s.m_fWindExtra1;
        v.m_fWindExtra2 = s.m_fWindExtra2;
        v.m_fWindExtra3 = s.m_fWindExtra3;
        const SSkinHitRecord& h = w.vHits[static_cast<size_t>(k)];
        CSkinSideRecord& side = skin.m_pSideRecords[r0 + static_cast<uint32_t>(k)];
        side.m_afTexCoords[0] = h.m_afTexCoords[0];
        side.m_afTexCoords[1] = h.m_afTexCoords[1];
        side.m_vGrowthReference = h.m_vGrowthReference;
        side.m_fOcclusion = h.m_fOcclusion;
        side.m_afSurfaceCoords[0] = h.m_afSurfaceCoords[0];
        side.m_afSurfaceCoords[1] = h.m_afSurfaceCoords[1];
        m_boxNode.GrowToInclude(v.m_vPosition);
    }
    CSkinSideRecord* pSides = skin.m_pSideRecords + r0;
    bool bLow = false, bHigh = false;
    for (int k = 0; k < m; ++k)
    {
        const CSkinSideRecord& sr = pSides[k];
        const float e7 = sr.m_afSurfaceCoords[0], e8 = sr.m_afSurfaceCoords[1];
        bLow = bLow || sr.m_afTexCoords[0] < e7 + 0.15f * (e8 - e7);
        bHigh = bHigh || sr.m_afTexCoords[0] > e7 + 0.85f * (e8 - e7);
    }
    if (bLow && bHigh)
        for (int k = 0; k < m; ++k)
        {
            CSkinSideRecord& sr = pSides[k];
            const float e7 = sr.m_afSurfaceCoords[0], e8 = sr.m_afSurfaceCoords[1];
            if (sr.m_afTexCoords[0] < e7 + 0.5f * (e8 - e7))
                sr.m_afTexCoords[0] += e8 - e7;
        }
}

// The rings between the base and the weld ring, laid out again from the base ring toward the
// weld ring's axis by the welding curve.
void CSpineNode::LayOutRingsToWeld(SSpineWeld& w)
{
    const std::vector<SSpineVertex>& V = w.part.m_vSpine;
    const int c = w.c;
    const LumVector3 Z = V[static_cast<size_t>(c)].m_matFrame.GetRow(2) * -1.0f;
    const float fZZ = Z.Dot(Z);
    for (int k = 1; k < c; ++k)
    {
        if (!RingInSkin(w.part, static_cast<size_t>(k), false))
            continue;
        const float Q = static_cast<float>(k) / static_cast<float>(c);
        const float b = SampleCurve(w.bClassic ? WELDING_DISTANCE : WELDING_RATIO, Q);
        const int mk = V[static_cast<size_t>(k)].m_nRingCount;
        for (int j = 0; j < mk; ++j)
        {
            const float u = RingFraction(j, mk);
            CSkinVertex A, B;
            CSkinSideRecord sa, sb;
            SampleSkinRing(w.record, u, 0, A, sa);
            SampleSkinRing(w.record, u, c, B, sb);
            const LumVector3 Vp = A.m_vPosition + (B.m_vPosition - A.m_vPosition) * Q;
            const float s = fZZ > 0.0f ? (Vp - B.m_vPosition).Dot(Z) / fZZ : 0.0f;
            const LumVector3 L = B.m_vPosition + Z * s;
            CSkinVertex& v = w.skin.m_pVertices[static_cast<uint32_t>(V[static_cast<size_t>(k)].m_nRingStart + j)];
            v.m_vPosition = v.m_vLodPosition = L + (Vp - L) * b;
        }
    }
}

// Texture pull: every ring's texture values drawn toward the weld ring's mean by how far the
// vertex moved, and the blend weight that goes with it.
void CSpineNode::PullWeldTexture(SSpineWeld& w)
{
    const std::vector<SSpineVertex>& V = w.part.m_vSpine;
    const int n = static_cast<int>(V.size());
    CNodeSkin& skin = w.skin;
    const float p = GetFloatValue(WELDING_TEXTURE_PULL);
    const float fBlend = 2.5f * (1.0f - GetFloatValue(WELDING_BLEND_OFFSET));
    for (int k = 1; k < n; ++k)
    {
        if (!RingInSkin(w.part, static_cast<size_t>(k), false))
            continue;
        const int mk = V[static_cast<size_t>(k)].m_nRingCount;
        for (int j = 0; j < mk; ++j)
        {
            CSkinVertex A;
            CSkinSideRecord SA;
            SampleSkinRing(w.record, RingFraction(j, mk), 0, A, SA);
            const uint32_t i = static_cast<uint32_t>(V[static_cast<size_t>(k)].m_nRingStart + j);
            const float a = (A.m_vPosition - w.C).Length();
            const float dist = (skin.m_pVertices[i].m_vPosition - A.m_vPosition).Length();
            const float f = a > 0.0f ? dist * (1.0f - p) / a : 0.0f;
            skin.m_pSideRecords[i].m_afTexCoords[0] = SA.m_afTexCoords[0] + (w.o - SA.m_afTexCoords[0]) * f;
            skin.m_pSideRecords[i].m_afTexCoords[1] = SA.m_afTexCoords[1] + (w.g - SA.m_afTexCoords[1]) * f;
            skin.m_pVertices[i].m_fRefineWeight = f * fBlend;
        }
    }
}

// Spine vertices below the weld: past the weld segments, those still inside the parent are
// dropped (their rings emptied), the others re-centred on their rings.
void CSpineNode::DropSpineBelowWeld(SSpineWeld& w)
{
    SSpinePart* pPart = &w.part;
    std::vector<SSpineVertex>& V = pPart->m_vSpine;
    CNodeSkin& skin = w.skin;
    const int c = w.c;
    const int d = GetIntValue(SEGMENTS_WELD);
    const float fLimit = m_fParentRadius2;
    int K = 0;
    for (int i = 0; i < c && static_cast<size_t>(i + 1) < V.size();)
    {
        SSpineVertex& sv = V[static_cast<size_t>(i)];
        if (i > 0 && fLimit >= 0.0f && fLimit > sv.m_fLength && K >= d)
        {
            if (pPart->m_nFrondStart >= i)
                --pPart->m_nFrondStart;
            if (pPart->m_nFrondEnd >= i)
                --pPart->m_nFrondEnd;
            if (RingInSkin(*pPart, static_cast<size_t>(i), false))
                for (int j = 0; j < sv.m_nRingCount; ++j)
                {
                    skin.m_pVertices[static_cast<uint32_t>(sv.m_nRingStart + j)] = CSkinVertex();
                    skin.m_pSideRecords[static_cast<uint32_t>(sv.m_nRingStart + j)] = CSkinSideRecord();
                }
            V.erase(V.begin() + i);
            continue;
        }
        if (RingInSkin(*pPart, static_cast<size_t>(i), false))
        {
            // The mean of the ring without its seam duplicate (the one vertex of a ring of one).
            const int nUsed = std::max(1, sv.m_nRingCount - 1);
            LumVector3 mean;
            for (int j = 0; j < nUsed; ++j)
                mean = mean + skin.m_pVertices[static_cast<uint32_t>(sv.m_nRingStart + j)].m_vPosition;
            mean = mean * (1.0f / static_cast<float>(nUsed));
            sv.m_vecPosition = mean;
            sv.m_fLength = (m_vecPosition - mean).Length();
            sv.m_fParameter = m_fLength != 0.0f ? sv.m_fLength / m_fLength : 0.0f;
        }
        ++K;
        ++i;
    }
}
