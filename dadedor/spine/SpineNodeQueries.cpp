// What the view, the tree model, the generation algorithms and the wind ask of a spine node:
// handle frames along the spine, the nearest position to a point, picking a position and roll,
// the collision capsule, wind values at a position and for the whole tree, bend samples, the
// reference length of a generator, anchor points, the highlight of a stretch of the spine and
// the polyline of a part. Every answer reads the first geometry record.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumPolyline.h"

using namespace SpineValue;

namespace {

constexpr float kTwoPi = 6.2831855f;

// The block is four groups of three: indices 0, 3, 6 and 9 get 0.0001, indices 1, 4, 7 and 10 get
// 50.51, the rest 0. GetWindParametersFor relies on it so that entries it does not overwrite still
// hold defined values.
void DefaultWindBlock(std::array<float, 12>& W)
{
    for (int i = 0; i < 4; ++i)
    {
        W[static_cast<size_t>(3 * i)] = 0.0001f;
        W[static_cast<size_t>(3 * i + 1)] = 50.51f;
        W[static_cast<size_t>(3 * i + 2)] = 0.0f;
    }
}

// The fraction of the lower value with the whole parts interpolated and truncated.
float PackedLerp(float a, float b, float f)
{
    // With a = 2000.25, b = 4000.75 and f = 0.5 the whole parts blend to 3000 and the result is
    // 3000.25. The fraction of b is dropped, so a plain lerp here would corrupt whatever the
    // fraction carries.
    const float ia = std::trunc(a), ib = std::trunc(b);
    return (a - ia) + std::trunc((ia / 1000.0f + (ib / 1000.0f - ia / 1000.0f) * f) * 1000.0f);
}

// A negative index, an index past the end or an empty slot reads as 0, so callers need no check of
// their own. A spline property answers with m_fValue instead of GetFloat().
float TableValue(const NodePropertyTable& vTable, int n)
{
    if (n < 0 || static_cast<size_t>(n) >= vTable.size() || vTable[static_cast<size_t>(n)] == nullptr)
        return 0.0f;
    if (const auto* p = dynamic_cast<const CSplineProperty*>(vTable[static_cast<size_t>(n)]))
        return p->m_fValue;
    return static_cast<float>(vTable[static_cast<size_t>(n)]->GetFloat());
}

}  // namespace

// Returns false without touching any output when there is no geometry record. If the record exists
// but t cannot be located, only nKind has been set, so callers must test the result before using
// position, frame or radius.
bool CSpineNode::GetHandleFrameAt(float t, LumVector3& vecPosition, LumMatrix3& matFrame, uint32_t uiSelector, int& nKind,
                                  float& fRadius) const
{
    if (m_vLods.empty())
        return false;
    nKind = 14;
    int nPart = 0;
    const SSpinePart* pPart = PartForChild(t, uiSelector, nPart);
    size_t a = 0, b = 0;
    float f = 0.0f;
    const bool bFound = pPart != nullptr && LocateOnPart(t, *pPart, a, b, f, nullptr);
    if (bFound)
    {
        const std::vector<SSpineVertex>& v = pPart->m_vSpine;
        vecPosition = v[a].m_vecPosition + (v[b].m_vecPosition - v[a].m_vecPosition) * f;
        fRadius = v[a].m_fRadius + (v[b].m_fRadius - v[a].m_fRadius) * f + 0.5f * m_fBaseRadius;
        // Blending frames element by element shortens and skews the rows: halfway between (1,0,0)
        // and (0,1,0) the row is (0.5,0.5,0), of length 0.707. Orthonormalize has to follow before
        // the frame is used as a rotation.
        for (int i = 0; i < 9; ++i)
            matFrame[i] = v[a].m_matFrame[i] + (v[b].m_matFrame[i] - v[a].m_matFrame[i]) * f;
        matFrame.Orthonormalize();
        const float fSink = GetScaledSink();
        // The sink direction comes from the second vertex of the main part even when the position
        // lies on another part, so a given sink moves all handles of the node by the same vector.
        const SSpinePart* pMain = m_vLods[0].m_apParts[0].get();
        if (fSink != 0.0f && pMain != nullptr && pMain->m_vSpine.size() > 1)
            vecPosition = vecPosition - pMain->m_vSpine[1].m_matFrame.GetRow(2) * fSink;
    }
    return bFound;
}

// Measures the distance from P to each usable part and returns the parameter on the nearest one.
// With no records, or no part of at least two vertices, the answer is parameter 0 on part 0.
float CSpineNode::FindNearestParameter(const LumVector3& P, int* pPart) const
{
    if (pPart != nullptr)
        *pPart = 0;
    if (m_vLods.empty())
        return 0.0f;
    // A part that is skipped keeps FLT_MAX and so loses to any part that was measured closer.
    std::array<float, 3> afDistance = {FLT_MAX, FLT_MAX, FLT_MAX};
    std::array<float, 3> afParameter = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < PartCount(); ++k)
    {
        const SSpinePart* p = m_vLods[0].m_apParts[static_cast<size_t>(k)].get();
        if (p == nullptr || p->m_vSpine.size() < 2)
            continue;
        LumVector3 closest;
        float fParameter = -1.0f;
        FindClosestPointOnSpine(P, *p, closest, fParameter);
        afDistance[static_cast<size_t>(k)] = (P - closest).Length();
        afParameter[static_cast<size_t>(k)] = fParameter;
    }
    const float dm = afDistance[0], dl = afDistance[1], dr = afDistance[2];
    int nWinner = 0;
    // Ties are settled by the comparisons: the main part wins against an equally near side part,
    // and part 2 wins against an equally near part 1. Distances 5, 3, 3 give part 2; distances 3,
    // 3, 4 give part 0.
    if (dm > dr && dl >= dr)
        nWinner = 2;
    else if (dm > dl && dl <= dr)
        nWinner = 1;
    if (pPart != nullptr)
        *pPart = nWinner;
    return afParameter[static_cast<size_t>(nWinner)];
}

// Finds the nearest spine parameter, then intersects the line through P along D with the plane
// through that spine point whose normal is B x A. The direction of the hit in the local frame
// becomes the roll. nPart and fParameter may already be written when a later step fails.
bool CSpineNode::PickParameterAndRoll(const LumVector3& P, float& fParameter, float& fRoll, int& nPart,
                                      const LumVector3& A, const LumVector3& B, const LumVector3& D) const
{
    if (m_vLods.empty())
        return false;
    nPart = 0;
    const float a = FindNearestParameter(P, &nPart);
    LumVector3 Q;
    LumMatrix3 F;
    float fStart = 0.0f, fRadius = 0.0f;
    if (!FindAttachPointInfo(a, 0.0f, Q, F, fStart, fRadius, nullptr, nPart == 2 ? 1u : 0u, m_pGenerator, false))
        return false;
    fParameter = a;
    const LumVector3 N = B.Cross(A).Normalized();
    // Starting 100 lengths of D behind P keeps s positive when the plane lies a little in front of
    // P as well as behind it.
    const LumVector3 O = P - D * 100.0f;
    // D must run against N. This rejects a parallel direction too, which keeps the division by g
    // defined. Swapping A and B flips N and turns a valid pick into a failure.
    const float g = D.Dot(N);
    if (!(g < 0.0f))
        return false;
    // With N = (0,0,1), D = (0,0,-1), Q at height 0 and P at height 2, O is at height 102, g is -1
    // and s is 102, which lands on height 0.
    const float s = -(O - Q).Dot(N) / g;
    if (s < 0.0f)
        return false;
    const LumVector3 v = O + D * s - Q;
    LumMatrix3 inverse = F;
    if (!inverse.Invert())
        return false;
    const LumVector3 local = inverse.Transform(v);
    // Roll is in turns, from -0.5 to 0.5, with zero along local +y. A hit on local +x has the
    // angle pi/2 and gives -0.25.
    fRoll = std::atan2(local.x, local.y) / -kTwoPi;
    return true;
}

// Builds a segment from S to E and a radius by walking the vertices up to fLimit. ucFlag and r are
// written even on failure; S and E are not set until the node is known to have drawable geometry.
bool CSpineNode::GetCollisionCapsule(LumVector3& S, float& r, uint8_t& ucFlag, LumVector3& E, float fLimit) const
{
    ucFlag = 1;
    r = 0.0f;
    if (!IsEditable(false) || m_vLods.empty())
        return false;
    const SSpineLod& record = m_vLods[0];
    const SSpinePart* pMain = record.m_apParts[0].get();
    if (pMain == nullptr || pMain->m_vSpine.empty())
        return false;
    // Only skins of the main part count, and only if they have indices and the record does not
    // switch them off. With neither branch nor frond there is nothing to collide with.
    const bool bBranch = pMain->m_pBranchSkin && pMain->m_pBranchSkin->m_uiNumIndices > 0 &&
                         (record.m_ucFlags & SSpineLod::NO_BRANCH) == 0;
    const bool bFrond = pMain->m_pFrondSkin && pMain->m_pFrondSkin->m_uiNumIndices > 0 &&
                        (record.m_ucFlags & SSpineLod::NO_FROND) == 0;
    if (!bBranch && !bFrond)
        return false;
    S = pMain->m_vSpine[0].m_vecPosition;
    E = S;
    bool bAnswer = false;
    const SSpinePart* pLeft = IsBifurcated() ? record.m_apParts[1].get() : nullptr;
    const SSpinePart* pRight = IsBifurcated() ? record.m_apParts[2].get() : nullptr;
    for (int p = 0; p < PartCount(); ++p)
    {
        const SSpinePart* pPart = record.m_apParts[static_cast<size_t>(p)].get();
        if (pPart == nullptr)
            continue;
        // The walk stops at the first vertex beyond fLimit, so it depends on parameters ascending
        // along the part.
        for (size_t k = 0; k < pPart->m_vSpine.size() && pPart->m_vSpine[k].m_fParameter <= fLimit; ++k)
        {
            const SSpineVertex& sv = pPart->m_vSpine[k];
            // On the main part the end follows the vertices. On the side parts it moves to the
            // midpoint between both at the same index, and stays where it was once either part has
            // run out of vertices.
            if (p == 0)
                E = sv.m_vecPosition;
            else if (pLeft != nullptr && pRight != nullptr && pLeft->m_vSpine.size() > k && pRight->m_vSpine.size() > k)
                E = (pLeft->m_vSpine[k].m_vecPosition + pRight->m_vSpine[k].m_vecPosition) * 0.5f;
            const LumVector3 d = E - S;
            // At the first vertex E equals S, and a zero vector must not be normalized.
            const LumVector3 u = d.Length() > 0.0f ? d.Normalized() : d;
            const LumVector3 w = sv.m_vecPosition - S;
            // AngleBetween works in degrees, hence the conversion. The sine term is the vertex's
            // distance from the current axis: length 5 at 30 degrees with vertex radius 0.5 gives
            // 2.5 + 1 = 3.5. On the main part the angle is zero and just the doubled radius
            // counts.
            const float fAngle = AngleBetween(u, w) * 0.017453292f;
            r = std::max(r, std::sin(fAngle) * w.Length() + 2.0f * sv.m_fRadius);
            bAnswer = true;
        }
    }
    if (GetBoolValue(GEOMETRY_FROND))
        r = std::max(r, record.m_fFrondHalfWidth);
    if (bAnswer)
    {
        // Both ends move by the same vector, so length, direction and radius are unaffected by the
        // sink.
        const LumVector3 o = pMain->m_vSpine[0].m_matFrame.GetRow(2) * GetScaledSink();
        S = S - o;
        E = E - o;
    }
    return bAnswer;
}

// The defaults go in first, so with no geometry record, or a wind type outside 0 to 7, the caller
// gets them unchanged and nLevel is not written. Callers should initialise nLevel. A node without
// a model is treated as type 0.
void CSpineNode::GetWindParametersFor(std::array<float, 12>& W, float t, uint32_t uiSelector, int& nLevel) const
{
    DefaultWindBlock(W);
    if (m_vLods.empty())
        return;
    const CTreeModel* pModel = GetModel();
    const int nType = pModel != nullptr ? pModel->m_nWindStateType : 0;
    int nPart = 0;
    const SSpinePart* pPart = PartForChild(t, uiSelector, nPart);
    size_t a = 0, b = 0;
    float f = 0.0f;
    const bool bFound = pPart != nullptr && LocateOnPart(t, *pPart, a, b, f, nullptr);
    if (nType >= 0 && nType <= 5)
    {
        if (bFound)
        {
            const float* L = pPart->m_vSpine[a].m_afWind;
            const float* U = pPart->m_vSpine[b].m_afWind;
            // Entries 0 and 2 need PackedLerp, while 1 and 3 are ordinary floats. Entries 4 to 11
            // keep their defaults for these types.
            W[0] = PackedLerp(L[0], U[0], f);
            W[2] = PackedLerp(L[2], U[2], f);
            W[1] = L[1] + (U[1] - L[1]) * f;
            W[3] = L[3] + (U[3] - L[3]) * f;
        }
        else
        {
            // Unlike types 6 and 7, a position that cannot be located gives zeros here, not the
            // defaults.
            W[0] = W[1] = W[2] = W[3] = 0.0f;
        }
        nLevel = m_nWindLevel;
    }
    else if (nType == 6 || nType == 7)
    {
        if (bFound)
        {
            const SWindData wind = InterpolateWindData(pPart->m_vSpine[a].m_afWind, pPart->m_vSpine[b].m_afWind, f, nType);
            // The copied block must not be larger than the twelve floats of W.
            std::memcpy(W.data(), wind.m_af, sizeof(wind.m_af));
        }
        else
        {
            const SSpinePart* pMain = m_vLods[0].m_apParts[0].get();
            // At or beyond an end of the spine the values of that end vertex of the main part are
            // used. Anywhere else an unlocated position leaves the defaults.
            if (pMain != nullptr && !pMain->m_vSpine.empty() && (t >= 1.0f || t <= 0.0f))
                std::copy(std::begin((t >= 1.0f ? pMain->m_vSpine.back() : pMain->m_vSpine.front()).m_afWind),
                          std::end((t >= 1.0f ? pMain->m_vSpine.back() : pMain->m_vSpine.front()).m_afWind), W.begin());
        }
        nLevel = m_nWindLevel;
    }
}

void CSpineNode::GetWindParameters(std::array<float, 12>& afOut, float fPosition, int, bool&) const
{
    int nLevel = 0;
    GetWindParametersFor(afOut, fPosition, 0u, nLevel);
}

// Walks the node tree depth first and adds to the caller's totals, which must be initialised
// beforehand. Sum and count cover level 1 spines, so that a mean position can be formed; fMax0 and
// fMax1 are the longest level 1 and level 2 spines.
void CSpineNode::GatherTreeWindData(CNode& node, LumVector3& vecSum, int& nCount, float& fMax0, float& fMax1)
{
    if (auto* pSpine = dynamic_cast<CSpineNode*>(&node))
    {
        // Returning here skips the children too, so a hidden or unplaced spine removes its whole
        // subtree from the totals.
        if ((pSpine->m_uSpineFlags & FLAG_PLACED) == 0 || node.IsHidden() || !node.IsEditable(false))
            return;
        if (pSpine->m_nWindLevel == 1)
        {
            vecSum = vecSum + node.GetPosition();
            ++nCount;
            fMax0 = std::max(fMax0, pSpine->m_fLength);
        }
        else if (pSpine->m_nWindLevel == 2)
        {
            fMax1 = std::max(fMax1, pSpine->m_fLength);
        }
    }
    for (LumDisplayObject* pChild : node.GetChildList())
        if (pChild != nullptr && pChild->IsNode())
            GatherTreeWindData(*static_cast<CNode*>(pChild), vecSum, nCount, fMax0, fMax1);
}

// Each inner vertex yields its parameter and the angle in degrees between the segments before and
// after it; a right-angled corner gives 90. For a bifurcated spine or fewer than three vertices
// vSamples is left as it came in, not cleared.
void CSpineNode::GetBendSamples(std::vector<std::pair<float, float>>& vSamples) const
{
    if (m_vLods.empty() || IsBifurcated() || !m_vLods[0].m_apParts[0] || m_vLods[0].m_apParts[0]->m_vSpine.size() < 3)
        return;
    const std::vector<SSpineVertex>& v = m_vLods[0].m_apParts[0]->m_vSpine;
    const size_t n = v.size();
    // The end vertices have just one neighbouring segment, so their angle is 0, and their
    // parameters are fixed at 0 and 1.
    vSamples.assign(n, {0.0f, 0.0f});
    vSamples[n - 1] = {1.0f, 0.0f};
    for (size_t j = 1; j + 1 < n; ++j)
        vSamples[j] = {v[j].m_fParameter, AngleBetween(v[j].m_vecPosition - v[j - 1].m_vecPosition,
                                                        v[j + 1].m_vecPosition - v[j].m_vecPosition)};
}

float CSpineNode::GetReferenceLength(const CGenerator* pGenerator) const
{
    if (pGenerator == nullptr)
        return 1.0f;
    // The walk up the parent generators is bounded by the number of generators.
    const int nBudget = pGenerator->m_pModel != nullptr ? static_cast<int>(pGenerator->m_pModel->GetGenerators().size()) + 1 : 1;
    return ReferenceLengthFor(pGenerator, nBudget);
}

// With length style 1 the length is a share of the parent generator's reference length, found by
// recursion; any other style returns the generator's own length. The budget drops by one per spine
// level, so a cycle of spine generators ends with 0.
float CSpineNode::ReferenceLengthFor(const CGenerator* pGenerator, int nBudget) const
{
    const NodePropertyTable& P = pGenerator->m_vProperties;
    const float fLength = TableValue(P, SPINE_LENGTH);
    if (static_cast<int>(TableValue(P, LENGTH_STYLE)) != 1)
        return fLength;
    if (pGenerator->m_pModel == nullptr || nBudget <= 0)
        return 0.0f;
    std::vector<CGenerator*> vParents;
    pGenerator->m_pModel->GetParentGenerators(pGenerator, vParents);
    // A share is defined only against a single parent, so none or several give 0.
    if (vParents.size() != 1 || vParents[0] == nullptr || vParents[0]->m_pTemplate == nullptr)
        return 0.0f;
    const CGenerator* pParent = vParents[0];
    float fParent = 0.0f;
    if (const auto* pSpine = dynamic_cast<const CSpineNode*>(pParent->m_pTemplate))
        fParent = pSpine->ReferenceLengthFor(pParent, nBudget - 1);
    else
        fParent = AttachOf(*pParent->m_pTemplate).GetReferenceLength(*pParent->m_pTemplate, pParent);
    float fValue = std::max(TableValue(P, LENGTH_PERCENT) * fParent, 0.0f);
    // Under this style the own length serves as a cap, with its sign ignored. Share 0.5 of parent
    // length 10 gives 5, and an own length of -3 then limits it to 3.
    if (TableValue(P, LIMIT_LENGTH) != 0.0f)
        fValue = std::min(fValue, std::max(std::fabs(fLength), 0.0f));
    return std::isfinite(fValue) ? fValue : 0.0f;
}

// Adds the spine's root, if the node has a parent, and for a bifurcated spine the average of the
// three points meeting at the fork. The base class runs even when the node itself adds nothing.
void CSpineNode::CollectAnchorPoints(std::vector<LumVector3>& vPoints)
{
    if (!m_vLods.empty() && !IsHidden() && IsEditable(false))
    {
        const SSpineLod& record = m_vLods[0];
        const SSpinePart* pMain = record.m_apParts[0].get();
        if (pMain != nullptr && !pMain->m_vSpine.empty() && GetParentNode() != nullptr)
            vPoints.push_back(pMain->m_vSpine[0].m_vecPosition);
        const SSpinePart* pLeft = record.m_apParts[1].get();
        const SSpinePart* pRight = record.m_apParts[2].get();
        if (IsBifurcated() && pMain != nullptr && !pMain->m_vSpine.empty() && pLeft != nullptr && pRight != nullptr &&
            !pLeft->m_vSpine.empty() && !pRight->m_vSpine.empty())
            vPoints.push_back((pMain->m_vSpine.back().m_vecPosition + pLeft->m_vSpine[0].m_vecPosition +
                               pRight->m_vSpine[0].m_vecPosition) *
                              0.3333f);
    }
    CNode::CollectAnchorPoints(vPoints);
}

// Starts at fraction d of the stretch s0 to s1 and walks each part in both directions, placing
// dots that shrink until their weight reaches zero. The early return for s1 == s0 protects the
// division by the stretch length below.
void CSpineNode::ComputeSpineHighlight(int nRecord, float s0, float s1, float d, float w, float k,
                                       std::vector<SHighlightDot>& vDots) const
{
    vDots.clear();
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= m_vLods.size() || s1 == s0 || IsHidden() || !IsEditable(false))
        return;
    const float r0 = s0 + (s1 - s0) * d;
    const float G = m_fGeometryLength;
    // The step is a spine parameter. Base radius 2 on length 100 gives 0.021, or 2.1 units, just
    // over the diameter of a full-size dot, whose radius is half the base radius.
    const float fStep = (G > 0.0f ? (0.5f * m_fBaseRadius) / G : 0.1f) * 2.1f;
    // k shapes the falloff: 0 gives exponent 50, a sharp peak; 0.5 gives about 1, a linear fade; 1
    // gives 0, full size right up to the edge.
    const float fExponent = 50.0f - 50.0f * std::pow(std::max(k, 0.0f), 0.0291473f);
    const SSpineLod& record = m_vLods[static_cast<size_t>(nRecord)];
    for (int p = 0; p < PartCount(); ++p)
    {
        const SSpinePart* pPart = record.m_apParts[static_cast<size_t>(p)].get();
        if (pPart == nullptr || pPart->m_vSpine.empty())
            continue;
        // A step that is not positive would never leave r0: one dot there.
        const bool bWalk = fStep > 0.0f && std::isfinite(fStep);
        for (int nDirection : {1, -1})
        {
            for (float r = r0; r <= 1.0f; r += fStep * static_cast<float>(nDirection))
            {
                LumVector3 position = pPart->m_vSpine[0].m_vecPosition;
                size_t a = 0, b = 0;
                float f = 0.0f;
                // Below parameter 0 the first vertex stands in, so the backward walk goes on until
                // the weight runs out.
                bool bFound = r < 0.0f;
                if (!bFound && LocateOnPart(r, *pPart, a, b, f, nullptr))
                {
                    position = pPart->m_vSpine[a].m_vecPosition + (pPart->m_vSpine[b].m_vecPosition - pPart->m_vSpine[a].m_vecPosition) * f;
                    bFound = true;
                }
                float c = 0.0f;
                if (bFound)
                {
                    // The distance from d is measured in fractions of the stretch. For s0 = 0.2,
                    // s1 = 0.6, d = 0.5 and r = 0.5 it is 0.25; with w = 0.5 and exponent 1 the
                    // weight is 0.5.
                    const float fa = std::fabs(d - (r - s0) / (s1 - s0));
                    const float q = w != 0.0f ? 1.0f - fa / w : 1.0f;
                    c = fa >= w ? 0.0f : std::pow(q, fExponent);
                    // The dot is stored before the test, so a walk that fades out ends with a dot
                    // of zero radius.
                    vDots.push_back({position, c * 0.5f * m_fBaseRadius});
                    if (c == 0.0f)
                        break;
                }
                if (!bWalk || vDots.size() > 100000)
                    break;
            }
            if (!bWalk)
                break;
        }
    }
}

// Returns two curves: the part's vertices from the first record in vPositions, and the smoothed
// placement spine in vResampled. Radii and frames of both share one array each, vertices first, so
// entries for the second curve start at vPositions.size().
void CSpineNode::GetPlacementPolyline(int nPart, std::vector<LumVector3>& vResampled, std::vector<LumVector3>& vPositions,
                                      std::vector<float>& vRadii, std::vector<LumMatrix3>& vFrames) const
{
    vResampled.clear();
    vPositions.clear();
    vRadii.clear();
    vFrames.clear();
    if (nPart < 0 || nPart > 2 || (!IsBifurcated() && nPart != 0))
        return;
    if (!m_vLods.empty())
        if (const SSpinePart* pPart = m_vLods[0].m_apParts[static_cast<size_t>(nPart)].get())
            for (const SSpineVertex& v : pPart->m_vSpine)
            {
                vPositions.push_back(v.m_vecPosition);
                vRadii.push_back(v.m_fRadius);
                vFrames.push_back(v.m_matFrame);
            }
    // The placement spine is stored apart from the geometry records, so this half can deliver
    // points even when there are none.
    const std::vector<SSpineVertex>* pSpine = m_apPlacementSpines[static_cast<size_t>(nPart)].get();
    if (pSpine == nullptr || pSpine->empty())
        return;
    std::vector<LumVector3> vSource;
    vSource.reserve(pSpine->size());
    for (const SSpineVertex& v : *pSpine)
        vSource.push_back(v.m_vecPosition);
    const std::vector<int32_t> vIndices = PolylineSmoothResample(vSource, 1.0f, 0, false, vResampled);
    for (int32_t nIndex : vIndices)
    {
        // Each resampled entry borrows the frame of a source vertex, with the index clamped to the
        // valid range: with ten vertices, -1 becomes 0 and 12 becomes 9.
        const size_t i = std::min(static_cast<size_t>(std::max(nIndex, 0)), pSpine->size() - 1);
        vRadii.push_back(5.0f);
        vFrames.push_back((*pSpine)[i].m_matFrame);
    }
}

// Extends the base class bounds by the skins of every geometry record, not just the first,
// honouring each record's switches. A node that is not editable contributes only the base bounds.
void CSpineNode::GetBounds(LumBoundingBox& box) const
{
    CNode::GetBounds(box);
    if (!IsEditable(false))
        return;
    for (const SSpineLod& record : m_vLods)
        for (int p = 0; p < PartCount(); ++p)
        {
            const SSpinePart* pPart = record.m_apParts[static_cast<size_t>(p)].get();
            if (pPart == nullptr)
                continue;
            if ((record.m_ucFlags & SSpineLod::NO_BRANCH) == 0 && pPart->m_pBranchSkin)
                pPart->m_pBranchSkin->ComputeBounds(box);
            if ((record.m_ucFlags & SSpineLod::NO_FROND) == 0)
            {
                // A frond mesh with indices takes the place of the plain frond skin; the two are
                // never both counted for one part.
                if (pPart->m_pFrondMeshSkin && pPart->m_pFrondMeshSkin->m_uiNumIndices > 0)
                    pPart->m_pFrondMeshSkin->ComputeBounds(box);
                else if (pPart->m_pFrondSkin)
                    pPart->m_pFrondSkin->ComputeBounds(box);
            }
            if ((record.m_ucFlags & SSpineLod::NO_CAP) == 0 && pPart->m_pCap)
                pPart->m_pCap->m_cSkin.ComputeBounds(box);
        }
}
