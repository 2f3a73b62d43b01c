// Children on a spine node: the part a relative position lies on (past the fork the child's
// side selector picks the arm: odd the right one), the segment lookup, the attach point and
// frame with the masks of the child's generator, the radius limits there and the ray casts onto
// the skins that welding, leaves, knots and the mask tests make.
#include <algorithm>
#include <cfloat>
#include <cstring>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/spine/SpineSkinOctree.h"
#include "lumcommon_source/LumRay.h"

using namespace SpineValue;

namespace {

// Both values go through CastSkin unchanged to the skin walkers. Casts made without an attach info
// use kFacingAll, and so do the casts onto frond mesh skins.
constexpr float kFacingAll = 1.0f;
constexpr float kFacingRay = -0.25f;

// One cast of a part's skin from an index position on; the distance stays FLT_MAX on a miss.
bool CastSkin(const CNodeSkin* pSkin, const SLumRay& ray, float fStop, uint32_t uiFirst, float fFacing,
              CSkinVertex& out, SSkinHitRecord& hit, float& fDistance)
{
    // Set before any early return, so a caller can compare the distances of several casts without
    // first asking which of them hit.
    fDistance = FLT_MAX;
    if (pSkin == nullptr || pSkin->m_uiNumIndices < 3 || pSkin->m_pVertices == nullptr || uiFirst >= pSkin->m_uiNumIndices)
        return false;
    float d = 0.0f;
    // The start is an index position, so it is rounded down to the first index of its triangle:
    // 100 becomes 99.
    const uint32_t uiStart = uiFirst - uiFirst % 3;
    // The octree is used when the skin has one, otherwise the triangles are walked in order. The
    // distance goes to a local first, so whatever a failed walk leaves there never reaches
    // fDistance.
    const bool bHit = pSkin->m_pOctree != nullptr
                          ? WalkSpineSkinOctree(*pSkin, ray, out, hit, d, fStop, uiStart, fFacing)
                          : pSkin->WalkTriangles(ray, out, hit, d, fStop, uiStart, false, true, fFacing);
    if (!bHit)
        return false;
    fDistance = d;
    return true;
}

// The vertex a cast from the back of a point starts at: walking down from nVertex while the
// search distance exceeds the length gathered from fOffset on.
size_t WalkDown(const std::vector<SSpineVertex>& v, int nVertex, float fOffset, float d)
{
    // Result 0 also means "walked down to the first vertex"; CastRayOnSurface relies on that to
    // tell that an arm search has reached the fork.
    if (nVertex <= 0 || v.empty())
        return 0;
    size_t k = std::min(static_cast<size_t>(nVertex), v.size() - 1);
    float fGathered = fOffset;
    // With lengths 0, 1, 2, 3, nVertex 3, offset 0.5 and d 2, the gathered length goes 0.5, 1.5,
    // 2.5 and the walk stops at vertex 1. The test k >= 1 comes first because k is unsigned and k
    // - 1 is read in the body.
    while (k >= 1 && d > fGathered)
    {
        fGathered += v[k].m_fLength - v[k - 1].m_fLength;
        --k;
    }
    return k;
}

// Despite its name the stored value is used as a position in the index list, not as a triangle
// number. Vertices out of range or with no positive value start the cast at 0, which searches the
// whole skin.
uint32_t FirstTriangleOf(const std::vector<SSpineVertex>& v, size_t k)
{
    return k < v.size() && v[k].m_nFirstTriangle > 0 ? static_cast<uint32_t>(v[k].m_nFirstTriangle) : 0u;
}

// These two return borrowed pointers; the part keeps ownership of its skins. Null stands for a
// missing part as well as a missing skin, and CastSkin accepts it.
const CNodeSkin* BranchSkin(const SSpinePart* p) { return p != nullptr ? p->m_pBranchSkin.get() : nullptr; }
const CNodeSkin* FrondMeshSkin(const SSpinePart* p) { return p != nullptr ? p->m_pFrondMeshSkin.get() : nullptr; }

}  // namespace

// nPart is 0 for the main part and 1 or 2 for the arms. The returned part can be null even when
// nPart is set, so callers test the pointer. A given seed picks the same arm each time: 6 gives
// arm 1, 7 gives arm 2.
const SSpinePart* CSpineNode::PartForChild(float fPosition, uint32_t uiSeedId, int& nPart) const
{
    nPart = 0;
    if (m_vLods.empty())
        return nullptr;
    const SSpinePart* pMain = m_vLods[0].m_apParts[0].get();
    // The second test sends a position to an arm when the main spine's last vertex lies short of
    // the bifurcation spot and the position falls between the two.
    if (IsBifurcated() && (fPosition > m_fBifurcationSpot ||
                           (pMain != nullptr && !pMain->m_vSpine.empty() && fPosition > pMain->m_vSpine.back().m_fParameter)))
        nPart = (uiSeedId & 1u) != 0 ? 2 : 1;
    return m_vLods[0].m_apParts[static_cast<size_t>(nPart)].get();
}

// pInfo is filled only when a segment was found; otherwise its vertex and offset keep the caller's
// values.
bool CSpineNode::LocateOnPart(float t, const SSpinePart& part, size_t& nLower, size_t& nUpper, float& f,
                              SSpineAttachInfo* pInfo)
{
    const std::vector<SSpineVertex>& v = part.m_vSpine;
    if (!FindSpineSegment(v, t, nLower, nUpper, f))
        return false;
    if (pInfo != nullptr)
    {
        pInfo->m_nVertex = static_cast<int32_t>(nLower);
        // Length from the lower vertex up to the point: lengths 2 and 4 with f 0.25 give 0.5.
        // WalkDown starts its gathering from this value.
        pInfo->m_fLengthOffset = (v[nUpper].m_fLength - v[nLower].m_fLength) * f;
    }
    return true;
}

// A false result has two forms. Without a segment the position, frame, parameter and radius stay
// untouched; when the generator masks reject the point, they have already been written.
bool CSpineNode::FindAttachPointInfo(float fPosition, float fAngle, LumVector3& vecPosition, LumMatrix3& matFrame,
                                     float& fParameter, float& fRadius, SSpineAttachInfo* pInfo, uint32_t uiSeedId,
                                     const CGenerator* pGenerator, bool bRequireBranch) const
{
    if (m_vLods.empty())
        return false;
    int nPart = 0;
    const SSpinePart* pPart = PartForChild(fPosition, uiSeedId, nPart);
    // Written before the lookup and only for bifurcated nodes; on other nodes m_nPart keeps what
    // the caller put there.
    if (IsBifurcated() && pInfo != nullptr)
        pInfo->m_nPart = nPart;
    size_t a = 0, b = 0;
    float f = 0.0f;
    const bool bFound = pPart != nullptr && LocateOnPart(fPosition, *pPart, a, b, f, pInfo);
    if (bFound)
    {
        const std::vector<SSpineVertex>& v = pPart->m_vSpine;
        vecPosition = v[a].m_vecPosition + (v[b].m_vecPosition - v[a].m_vecPosition) * f;
        LumMatrix3 frame;
        // Blending nine matrix entries one by one does not give a rotation, so the frame has to be
        // orthonormalised before it is turned about its own axis.
        for (int i = 0; i < 9; ++i)
            frame[i] = v[a].m_matFrame[i] + (v[b].m_matFrame[i] - v[a].m_matFrame[i]) * f;
        frame.Orthonormalize();
        // fAngle is a fraction of a full turn: 0.25 turns the frame by 90 degrees.
        frame.RotateAxisAngle(LumVector3{0.0f, 0.0f, 1.0f}, fAngle * 360.0f);
        matFrame = frame;
        fParameter = v[a].m_fLength + (v[b].m_fLength - v[a].m_fLength) * f + m_fAttachParameter;
        // Radii 2 and 1 with f 0.5 give 0.85 * 1.5 = 1.275. GetRadiusAt applies the same factor,
        // so the two must change together.
        fRadius = 0.85f * (v[a].m_fRadius + (v[b].m_fRadius - v[a].m_fRadius) * f);
        // The negative radius marks a node without branch geometry; the point itself still counts
        // as found.
        if (bRequireBranch && !GetBoolValue(GEOMETRY_BRANCH))
            fRadius = -1.0f;
        // The sink moves every attach point along the main spine's direction.
        const float fSink = GetScaledSink();
        const SSpinePart* pMain = m_vLods[0].m_apParts[0].get();
        // The direction is row 2 of the main spine's second vertex frame, also for points on an
        // arm, so all children shift by the same vector. A positive sink moves them against that
        // row.
        if (fSink != 0.0f && pMain != nullptr && pMain->m_vSpine.size() > 1)
            vecPosition = vecPosition - pMain->m_vSpine[1].m_matFrame.GetRow(2) * fSink;
    }
    if (!bFound)
        return false;
    // The masks see the final point, after sink and rotation.
    return pGenerator == nullptr || PassesGeneratorMasks(vecPosition, matFrame, pGenerator);
}

bool CSpineNode::FindAttachPoint(float fPosition, float fAngle, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                                 LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                                 const SChildPlacement*, uint32_t uiSeedId, CGenerator* pGenerator, bool bRequireBranch)
{
    // The lookup works on a copy, and both output matrices receive it. If no segment is found,
    // matFrame therefore ends up with the frame the caller passed in matAttachFrame.
    LumMatrix3 frame = matAttachFrame;
    const bool bAnswer = FindAttachPointInfo(fPosition, fAngle, vecPosition, frame, fParameter, fRadius, nullptr, uiSeedId,
                                             pGenerator, bRequireBranch);
    matAttachFrame = frame;
    matFrame = frame;
    return bAnswer;
}

// A result of -1 means the branch geometry is switched off, while 0 means there is no radius to
// offer: no level of detail, a level flagged NO_BRANCH, or a position on no segment.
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
    if (pPart == nullptr || !LocateOnPart(fPosition, *pPart, a, b, f, nullptr))
        return 0.0f;
    const std::vector<SSpineVertex>& v = pPart->m_vSpine;
    fSecondRadius = 0.85f * (v[a].m_fSecondRadius + (v[b].m_fSecondRadius - v[a].m_fSecondRadius) * f);
    return 0.85f * (v[a].m_fRadius + (v[b].m_fRadius - v[a].m_fRadius) * f);
}

// With an attach info the search starts at a vertex below the attach point, chosen so that the
// spine length in between covers d; without one, whole skins are cast. d is also the stop distance
// of each cast.
bool CSpineNode::CastRayOnSurface(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float d,
                                  const SSpineAttachInfo* pInfo, int& nPart) const
{
    nPart = 0;
    if (m_vLods.empty())
        return false;
    const SSpineLod& record = m_vLods[0];
    const SSpinePart* pMain = record.m_apParts[0].get();
    const size_t nMain = pMain != nullptr ? pMain->m_vSpine.size() : 0;
    if (!IsBifurcated())
    {
        float fDistance = FLT_MAX;
        bool bHit = false;
        if (pInfo != nullptr && pInfo->m_nVertex >= 0 && static_cast<size_t>(pInfo->m_nVertex) < nMain)
        {
            const size_t k = WalkDown(pMain->m_vSpine, pInfo->m_nVertex, pInfo->m_fLengthOffset, d);
            bHit = CastSkin(BranchSkin(pMain), ray, d, FirstTriangleOf(pMain->m_vSpine, k), kFacingRay, hitVertex, hit,
                            fDistance);
        }
        else
        {
            bHit = CastSkin(BranchSkin(pMain), ray, d, 0, kFacingAll, hitVertex, hit, fDistance);
        }
        // The frond mesh is tried only after the branch missed, so a branch hit wins even over a
        // nearer frond. It is cast from its first index, because the spine's triangle positions
        // are used for branch skins.
        if (!bHit)
            bHit = CastSkin(FrondMeshSkin(pMain), ray, d, 0, kFacingAll, hitVertex, hit, fDistance);
        return bHit;
    }

    // Bifurcated: a hit and its distance per part.
    std::array<CSkinVertex, 3> aVertex;
    std::array<SSkinHitRecord, 3> aHit;
    std::array<float, 3> aDistance = {FLT_MAX, FLT_MAX, FLT_MAX};
    std::array<bool, 3> abHit = {false, false, false};
    // Results are kept per part and copied out only for the winner. A second cast on the same part
    // replaces its earlier result.
    const auto cast = [&](int p, const CNodeSkin* pSkin, uint32_t uiFirst, float fFacing) {
        abHit[static_cast<size_t>(p)] =
            CastSkin(pSkin, ray, d, uiFirst, fFacing, aVertex[static_cast<size_t>(p)], aHit[static_cast<size_t>(p)],
                     aDistance[static_cast<size_t>(p)]);
    };
    const SSpinePart* pArms[3] = {pMain, record.m_apParts[1].get(), record.m_apParts[2].get()};
    const int nInfoPart = pInfo != nullptr ? pInfo->m_nPart : -1;
    // A part number outside 0 to 2 is treated like a missing info: all three branch skins are cast
    // whole.
    if (pInfo == nullptr || nInfoPart < 0 || nInfoPart > 2)
    {
        for (int p = 0; p < 3; ++p)
            cast(p, BranchSkin(pArms[p]), 0, kFacingAll);
    }
    else if (nInfoPart == 0)
    {
        // A null main part gives nMain 0 and so bInside false, which is what protects the uses of
        // pMain below.
        const bool bInside = pInfo->m_nVertex >= 0 && static_cast<size_t>(pInfo->m_nVertex) < nMain;
        const size_t k = bInside ? WalkDown(pMain->m_vSpine, pInfo->m_nVertex, pInfo->m_fLengthOffset, d) : 0;
        cast(0, BranchSkin(pMain), pMain != nullptr ? FirstTriangleOf(pMain->m_vSpine, k) : 0, kFacingRay);
        if (!abHit[0])
        {
            // The arms are worth casting only if the search reaches past the end of the main part.
            // With the vertex at length 3 and the end at 5, a d of 1.5 leaves them out and a d of
            // 3 includes both.
            const float fToEnd = bInside ? pMain->m_vSpine.back().m_fLength - pMain->m_vSpine[static_cast<size_t>(pInfo->m_nVertex)].m_fLength
                                         : 0.0f;
            if (!bInside || d > fToEnd)
                for (int p = 1; p <= 2; ++p)
                    cast(p, BranchSkin(pArms[p]), 0, kFacingRay);
        }
    }
    else
    {
        const SSpinePart* pArm = pArms[nInfoPart];
        const size_t nArm = pArm != nullptr ? pArm->m_vSpine.size() : 0;
        // An arm vertex the arm does not hold walks as if it reached the fork.
        const bool bInside = pInfo->m_nVertex >= 0 && static_cast<size_t>(pInfo->m_nVertex) < nArm;
        const size_t k = bInside ? WalkDown(pArm->m_vSpine, pInfo->m_nVertex, pInfo->m_fLengthOffset, d) : 0;
        if (k > 0)
        {
            cast(nInfoPart, BranchSkin(pArm), FirstTriangleOf(pArm->m_vSpine, k), nInfoPart == 1 ? kFacingRay : kFacingAll);
        }
        else
        {
            // The search came down to the fork, so the other arm and the top of the main part are
            // within reach too.
            for (int p = 1; p <= 2; ++p)
                cast(p, BranchSkin(pArms[p]), 0, kFacingRay);
            if (nMain > 0)
            {
                const size_t kMain = WalkDown(pMain->m_vSpine, static_cast<int>(nMain - 1), pInfo->m_fLengthOffset, d);
                cast(0, BranchSkin(pMain), FirstTriangleOf(pMain->m_vSpine, kMain), kFacingRay);
            }
        }
    }
    if (!abHit[0] && !abHit[1] && !abHit[2])
        for (int p = 0; p < 3; ++p)
            cast(p, FrondMeshSkin(pArms[p]), 0, kFacingAll);
    int nWinner = -1;
    // A miss keeps FLT_MAX and cannot pass the strict comparisons: FLT_MAX, 3, 5 picks part 1.
    // When an arm and the main part are equally near and the other arm is farther, the main part
    // wins.
    if (aDistance[1] < aDistance[0] && aDistance[1] < aDistance[2])
        nWinner = 1;
    else if (aDistance[2] < aDistance[0] && aDistance[2] < aDistance[1])
        nWinner = 2;
    else if (abHit[0])
        nWinner = 0;
    if (nWinner < 0)
        return false;
    hitVertex = aVertex[static_cast<size_t>(nWinner)];
    hit = aHit[static_cast<size_t>(nWinner)];
    nPart = nWinner;
    return true;
}

// The hint packs a spine vertex index in its first entry and the bits of a float length in its
// second. It refers to the main part, and an index out of range drops the hint, so the whole skin
// is searched.
bool CSpineNode::CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float fSearchLength,
                               const std::array<int32_t, 3>* pHint) const
{
    SSpineAttachInfo info;
    const SSpineAttachInfo* pInfo = nullptr;
    const SSpinePart* pMain = m_vLods.empty() ? nullptr : m_vLods[0].m_apParts[0].get();
    if (pHint != nullptr && pMain != nullptr && (*pHint)[0] >= 0 &&
        static_cast<size_t>((*pHint)[0]) < pMain->m_vSpine.size())
    {
        float fLength = 0.0f;
        // Copying the bytes reads the float stored in an integer slot without breaking the
        // aliasing rules.
        std::memcpy(&fLength, &(*pHint)[1], sizeof(float));
        // The search begins one vertex below the hinted one, clamped at 0: hint 4 gives vertex 3,
        // and the offset is the hinted length minus the length at vertex 3.
        info.m_nVertex = std::max(0, (*pHint)[0] - 1);
        info.m_fLengthOffset = fLength - pMain->m_vSpine[static_cast<size_t>(info.m_nVertex)].m_fLength;
        pInfo = &info;
    }
    int nPart = 0;
    return CastRayOnSurface(ray, hitVertex, hit, fSearchLength, pInfo, nPart);
}

// Unlike the casts above, this tests branch skins only, takes no search length and uses no octree.
bool CSpineNode::IntersectSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit) const
{
    if (m_vLods.empty())
        return false;
    bool bHit = false;
    float fBest = FLT_MAX;
    for (int p = 0; p < PartCount(); ++p)
    {
        const CNodeSkin* pSkin = BranchSkin(m_vLods[0].m_apParts[static_cast<size_t>(p)].get());
        if (pSkin == nullptr || pSkin->m_uiNumIndices < 3 || pSkin->m_pVertices == nullptr)
            continue;
        CSkinVertex v;
        SSkinHitRecord h;
        if (!pSkin->IntersectTriangles(ray, v, h, false))
            continue;
        // Distances are measured from the ray origin to make hits on different parts comparable.
        // On a tie the lower part number stays, and the outputs are written only on a hit.
        const float fDistance = (v.m_vPosition - ray.m_vecOrigin).Length();
        if (fDistance < fBest)
        {
            fBest = fDistance;
            hitVertex = v;
            hit = h;
            bHit = true;
        }
    }
    return bHit;
}
