// The cage spine of a SubDiv node (one vertex per cage ring, resampled from the grown spine),
// its wind data, and what children and the wind ask along it: attachment frames, radii, bend
// angles, bone ids, surface picks and wind values.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"

using namespace SubDivValue;

namespace {

constexpr float kPi = 3.14159265358979f;

// A node without a model counts as mode 0, so it still gets wind data.
int WindMode(const CNode& node)
{
    const CTreeModel* pModel = node.GetModel();
    return pModel != nullptr ? pModel->m_nWindStateType : 0;
}

// Blending element by element does not give a rotation, so the result has to be orthonormalized
// before it can serve as a frame.
LumMatrix3 BlendFrames(const LumMatrix3& a, const LumMatrix3& b, float f)
{
    LumMatrix3 m;
    for (int i = 0; i < 9; ++i)
        m.m_af[i] = a.m_af[i] + (b.m_af[i] - a.m_af[i]) * f;
    m.Orthonormalize();
    return m;
}

// Fills all values with those of a freshly constructed SWindData, so slots that callers do not set
// hold defined numbers.
void DefaultWind(std::array<float, 12>& af)
{
    const SWindData wind;
    std::memcpy(af.data(), wind.m_af, sizeof(wind.m_af));
}

}  // namespace

// ---- The cage spine ----

void CSubDivNode::BuildCageSpine()
{
    // The old result is cleared before the early return, so an empty grown spine leaves no stale
    // rings or length behind.
    m_vCageSpine.clear();
    m_fCageSpineLength = 0.0f;
    if (m_vSpine.empty())
        return;

    // Rings are held so that the cage stays within kMaxCageFaces quads. A distribution of
    // n - 1 spans gives the n ring parameters, 0 and 1 included.
    bool bBounded = false;
    // One less than the ring size is the number of quads around a ring, which is what the face
    // limit is divided by.
    const int D = GetRingSize(bBounded) - 1;
    const int nMaxRings =
        static_cast<int>(std::max<uint64_t>(2, std::min<uint64_t>(kMaxCageRings, kMaxCageFaces / static_cast<uint64_t>(D))));
    std::vector<float> P;
    if (GetEnumValue(SEGMENTS_LENGTH_STYLE) == 1)
    {
        // The upper clamp is one more than the limit on purpose: the extra ring makes the size
        // check below notice the overflow and queue the message.
        const int n = std::min(std::max(GetIntValue(SEGMENTS_ABSOLUTE_LENGTH), 2), nMaxRings + 1);
        m_aValues[SEGMENTS_ABSOLUTE_LENGTH].GetDistribution(
            static_cast<unsigned>(n - 1), P, const_cast<LumBezierSpline*>(ProfileCurve(SEGMENTS_ABSOLUTE_LENGTH)), m_vEdits);
    }
    else
    {
        const float s = GetSizeScalar();
        // The length is taken without the size scalar, so resizing a node keeps its ring count. A
        // spine of 100 with a size scalar of 2 and a relative length of 3 gives L = 50 and d = 6,
        // so 6 rings.
        const double L = s != 0.0f ? static_cast<double>(m_fSpineLength) / s : 0.0;
        const double d = std::max(2.0, static_cast<double>(GetFloatValue(SEGMENTS_RELATIVE_LENGTH)) * L * 0.04);
        // Past the bound (or not a number) the ring count is held and the node says so.
        const int n = std::isfinite(d) && d < nMaxRings + 1.0 ? static_cast<int>(d) : nMaxRings + 1;
        m_aValues[SEGMENTS_RELATIVE_LENGTH].GetDistribution(
            static_cast<unsigned>(n - 1), P, const_cast<LumBezierSpline*>(ProfileCurve(SEGMENTS_RELATIVE_LENGTH)), m_vEdits);
    }
    if (P.size() > static_cast<size_t>(nMaxRings))
    {
        QueueMessage(kCageBoundedMessage);
        P.resize(static_cast<size_t>(nMaxRings));
        // Cutting the list drops its tail, so the last ring kept is moved to the tip to cover the
        // whole spine.
        P.back() = 1.0f;
    }
    // Ring parameters stay in 0..1 and never decrease.
    for (size_t k = 0; k < P.size(); ++k)
    {
        // A value that is not finite becomes 0 and is then raised to its predecessor, which gives
        // a duplicate ring rather than one out of order.
        float t = std::isfinite(P[k]) ? std::min(std::max(P[k], 0.0f), 1.0f) : 0.0f;
        if (k > 0)
            t = std::max(t, P[k - 1]);
        P[k] = t;
    }
    if (P.size() < 2)
        P = {0.0f, 1.0f};

    const CNode* pParent = GetParentNode();
    // On a SubDiv parent the lowest rings give way to two junction rows at w and A. With R = 1, a
    // smooth value of 0.5 and a spine of 10, l = 0.5 and h = 1, so w = 0.05, A = 0.1 and J =
    // 0.125. Rings below 0.125 are dropped and the rows 0.05 and 0.1 go in front.
    if (pParent != nullptr && pParent->IsOfKind(SubDivKind()) && m_fSpineLength > 0.0f)
    {
        const float R = m_fParentRadius;
        const float s = GetFloatValue(INTERSECTION_SMOOTH);
        const float l = R * std::max(0.0f, s);
        // The second row lies at least 5% of the parent radius beyond the first, so the two stay
        // apart even with a smooth value of 0.
        const float h = std::max(R * std::max(0.0f, 2.0f * s), l + 0.05f * R);
        float w = l / m_fSpineLength;
        float A = h / m_fSpineLength;
        // J leaves half a row gap free above the second row, so that no regular ring crowds the
        // junction.
        const float J = A + 0.5f * (A - w);
        std::vector<float> vRest;
        for (float t : P)
            if (t >= J)
                vRest.push_back(t);
        // Junction rows past the tip would extrapolate: the tip ring stays, the two rows are held below it.
        if (vRest.empty())
            vRest.push_back(1.0f);
        // Clamping A first and then w against it keeps w <= A <= first remaining ring, the rising
        // order the span searches rely on.
        A = std::min(std::max(A, 0.0f), vRest.front());
        w = std::min(std::max(w, 0.0f), A);
        P.clear();
        P.push_back(w);
        P.push_back(A);
        P.insert(P.end(), vRest.begin(), vRest.end());
    }

    const size_t N = m_vSpine.size();
    m_vCageSpine.resize(P.size());
    for (size_t k = 0; k < P.size(); ++k)
    {
        const float t = P[k];
        // The parameter maps to the vertex index, not to arc length. With 11 grown vertices, t =
        // 0.25 gives b = 2.5, a point halfway between vertices 2 and 3. At t = 1 both indices are
        // the last vertex.
        const float b = t * static_cast<float>(N - 1);
        const size_t e = std::min(static_cast<size_t>(b), N - 1);
        const size_t e1 = std::min(e + 1, N - 1);
        const float f = b - static_cast<float>(e);
        // Only position, frame, length and parameter are filled in here; radii and wind keep their
        // constructed values at this point.
        SSpineVertex v;
        const SSpineVertex& a = m_vSpine[e];
        const SSpineVertex& c = m_vSpine[e1];
        v.m_vecPosition = a.m_vecPosition + (c.m_vecPosition - a.m_vecPosition) * f;
        v.m_matFrame = BlendFrames(a.m_matFrame, c.m_matFrame, f);
        if (k > 0)
            m_fCageSpineLength += (v.m_vecPosition - m_vCageSpine[k - 1].m_vecPosition).Length();
        // The running chord length up to this ring; differences between rings give distances along
        // the cage.
        v.m_fLength = m_fCageSpineLength;
        v.m_fParameter = t;
        m_vCageSpine[k] = v;
    }
    if (m_vCageSpine.size() >= 3)
    {
        // Five smoothing passes replace each inner frame by the blend of its two neighbours, while
        // the end frames stay fixed. The new frames are collected first, so a pass reads only the
        // previous pass's values and does not depend on the direction of the loop.
        std::vector<LumMatrix3> vFrames(m_vCageSpine.size());
        for (int nPass = 0; nPass < 5; ++nPass)
        {
            for (size_t k = 1; k + 1 < m_vCageSpine.size(); ++k)
                vFrames[k] = BlendFrames(m_vCageSpine[k - 1].m_matFrame, m_vCageSpine[k + 1].m_matFrame, 0.5f);
            for (size_t k = 1; k + 1 < m_vCageSpine.size(); ++k)
                m_vCageSpine[k].m_matFrame = vFrames[k];
        }
    }

    // Modes 6 and 7 only queue a message and assign no wind here. The assignment comes last
    // because it reads the smoothed frames and the ring parameters.
    const int nMode = WindMode(*this);
    if (nMode == 6 || nMode == 7)
        QueueMessage(kV8WindMessage);
    else if (nMode >= 0 && nMode <= 5)
        AssignWindData();
}

// Starts from the parent's wind at the attachment point, so the parent's own wind must be up to
// date before this runs. Then it either adds a wind level of its own or passes the parent's values
// on.
void CSubDivNode::AssignWindData()
{
    std::array<float, 12> afParent;
    DefaultWind(afParent);
    int nParentLevel = 0;
    if (const CNode* pParent = GetParentNode())
    {
        if (const auto* pSubDiv = dynamic_cast<const CSubDivNode*>(pParent))
        {
            afParent = pSubDiv->GetWindDataAt(GetClampedStartPercent(), nParentLevel);
        }
        else
        {
            bool bFlag = false;
            WindParametersAt(*pParent, afParent, GetClampedStartPercent(), GetAnchorIndex(), bFlag);
            nParentLevel = std::max(WindLevelOf(*pParent), 0);
        }
    }
    m_nWindLevel = nParentLevel;
    // Only two levels exist: below a level 2 parent the node inherits, even with its own wind
    // switched on.
    if (GetBoolValue(WIND_APPLY) && nParentLevel < 2)
    {
        m_nWindLevel = nParentLevel + 1;
        const float fRotation = GetFloatValue(WIND_ROTATION);
        LumMatrix3 R;
        R.RotateZ(fRotation * 360.0f);
        const LumVector3 r = R.GetRow(0);
        LumVector3 d;
        // The wind direction is the sum of the rotated side axis over all rings, normalized, so a
        // curved branch gets one average direction.
        for (const SSpineVertex& v : m_vCageSpine)
            d = d + v.m_matFrame.Transform(r);
        d = d.Normalized();
        const float q = EncodePackedVector(d);
        const float fWeight = GetFloatValue(WIND_WEIGHT);
        // Level 1 writes slots 0 and 1. Level 2 keeps the parent's pair there and puts its own
        // weight and direction in slots 2 and 3.
        if (m_nWindLevel == 1)
            m_afWindBranch = {fWeight, q, 0.0f, 0.0f};
        else
            m_afWindBranch = {afParent[0], afParent[1], fWeight, q};
        const int nSlot = m_nWindLevel == 1 ? 0 : 2;
        const float fFraction = std::fabs(fRotation) - std::trunc(std::fabs(fRotation));
        for (SSpineVertex& v : m_vCageSpine)
        {
            const float a = std::max(SampleCurve(WIND_WEIGHT, v.m_fParameter), 0.0f);
            std::copy(m_afWindBranch.begin(), m_afWindBranch.end(), v.m_afWind);
            // Weight and rotation share one float: the whole part is the weight times 1000, the
            // fraction is the rotation's fraction. A weight of 0.5, a curve value of 1 and a
            // rotation of 0.25 give 500.25. GetWindDataAt takes the two apart again.
            v.m_afWind[nSlot] = std::trunc(a * m_afWindBranch[static_cast<size_t>(nSlot)] * 1000.0f) + fFraction;
        }
    }
    else
    {
        // Every ring gets the same values, those of the parent where this node is attached.
        for (SSpineVertex& v : m_vCageSpine)
            std::copy(afParent.begin(), afParent.end(), v.m_afWind);
    }
}

// ---- Queries along the cage spine ----

bool CSubDivNode::FindCageSpineSpan(float t, const SSpineVertex*& pAfter, const SSpineVertex*& pBefore,
                                    float& fBlend, size_t* pBeforeIndex, float* pDistance) const
{
    size_t a = 0, b = 0;
    // A parameter that is not finite is refused before the search. On failure the two vertex
    // pointers are left as they were, so callers must test the result first.
    if (!std::isfinite(t) || !FindSpineSegment(m_vCageSpine, t, a, b, fBlend))
        return false;
    pBefore = &m_vCageSpine[a];
    pAfter = &m_vCageSpine[b];
    if (pBeforeIndex != nullptr)
        *pBeforeIndex = a;
    // The distance from the lower ring to the point, as cage length rather than as a parameter.
    if (pDistance != nullptr)
        *pDistance = (pAfter->m_fLength - pBefore->m_fLength) * fBlend;
    return true;
}

// Works on whichever spine it is given, grown or cage, and leaves vecPoint alone when t lies in no
// segment.
bool CSubDivNode::GetSpinePointAt(const std::vector<SSpineVertex>& vSpine, float t, LumVector3& vecPoint)
{
    size_t a = 0, b = 0;
    float f = 0.0f;
    if (!std::isfinite(t) || !FindSpineSegment(vSpine, t, a, b, f))
        return false;
    vecPoint = vSpine[a].m_vecPosition + (vSpine[b].m_vecPosition - vSpine[a].m_vecPosition) * f;
    return true;
}

// Blends the wind of the two rings around t, in the manner the model's wind mode asks for. The
// level is set even when no span is found, and slots that are not blended keep their defaults.
std::array<float, 12> CSubDivNode::GetWindDataAt(float t, int& nLevel) const
{
    std::array<float, 12> af;
    DefaultWind(af);
    nLevel = m_nWindLevel;
    const SSpineVertex* pAfter = nullptr;
    const SSpineVertex* pBefore = nullptr;
    float f = 0.0f;
    const bool bFound = FindCageSpineSpan(t, pAfter, pBefore, f);
    const int nMode = WindMode(*this);
    if (nMode == 6 || nMode == 7)
    {
        if (bFound)
        {
            const SWindData wind = InterpolateWindData(pBefore->m_afWind, pAfter->m_afWind, f, nMode);
            std::memcpy(af.data(), wind.m_af, sizeof(wind.m_af));
        }
        else if (!m_vCageSpine.empty() && (t >= 1.0f || t <= 0.0f))
        {
            const SSpineVertex& v = t >= 1.0f ? m_vCageSpine.back() : m_vCageSpine.front();
            std::copy(v.m_afWind, v.m_afWind + 12, af.begin());
        }
        return af;
    }
    if (!bFound)
    {
        // In the other modes a failed lookup means no wind: the four branch slots are zeroed.
        std::fill(af.begin(), af.begin() + 4, 0.0f);
        return af;
    }
    for (int i : {0, 2})
    {
        // These slots pack a weight and a rotation, so a plain blend would mix the two. Only the
        // whole parts are blended, and the fraction comes from the lower ring. With B = 500.25, A
        // = 0.25 and f = 0.5 the result is 250.25.
        const float B = pBefore->m_afWind[i], A = pAfter->m_afWind[i];
        const float Bi = std::trunc(B) / 1000.0f, Ai = std::trunc(A) / 1000.0f;
        af[static_cast<size_t>(i)] = (B - std::trunc(B)) + std::trunc((Bi + (Ai - Bi) * f) * 1000.0f);
    }
    for (int i : {1, 3})
        af[static_cast<size_t>(i)] = pBefore->m_afWind[i] + (pAfter->m_afWind[i] - pBefore->m_afWind[i]) * f;
    return af;
}

// The level from GetWindDataAt is dropped, and the last two arguments have no effect on this node.
void CSubDivNode::GetWindParameters(std::array<float, 12>& afOut, float fPosition, int, bool&) const
{
    int nLevel = 0;
    afOut = GetWindDataAt(fPosition, nLevel);
}

// The last bone that starts at or before the position wins, as in BuildBones. Position 0, an empty
// bone list or a position below the first bone falls back to the parent's bone; id 0 stands for no
// match.
int CSubDivNode::GetBoneIdAt(float fPosition, uint32_t uiSeedId) const
{
    if (fPosition > 0.0f && !m_vBones.empty())
    {
        int nId = 0;
        for (const CBone& bone : m_vBones)
            if (bone.m_fStartPosition <= fPosition)
                nId = bone.m_nId;
        if (nId != 0)
            return nId;
    }
    return ParentBoneId(*this);
}

// Each inner ring gives the angle between the segments before and after it. The ends have no such
// pair and are entered as 0, and with fewer than three rings nothing is appended.
void CSubDivNode::GetBendSamples(std::vector<std::pair<float, float>>& vSamples) const
{
    const size_t n = m_vCageSpine.size();
    if (n < 3)
        return;
    vSamples.emplace_back(0.0f, 0.0f);
    for (size_t k = 1; k + 1 < n; ++k)
    {
        const LumVector3 a = m_vCageSpine[k].m_vecPosition - m_vCageSpine[k - 1].m_vecPosition;
        const LumVector3 b = m_vCageSpine[k + 1].m_vecPosition - m_vCageSpine[k].m_vecPosition;
        vSamples.emplace_back(m_vCageSpine[k].m_fParameter, AngleBetween(a, b));
    }
    vSamples.emplace_back(1.0f, 0.0f);
}

// Fails while the junction is marked as failed or when the position lies in no cage span; the
// outputs are then not filled in.
bool CSubDivNode::FindAttachPoint(float fPosition, float fAngle, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                                  LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                                  const SChildPlacement*, uint32_t, CGenerator*, bool)
{
    if (m_bJunctionFailed)
        return false;
    const SSpineVertex* pAfter = nullptr;
    const SSpineVertex* pBefore = nullptr;
    float f = 0.0f;
    if (!FindCageSpineSpan(fPosition, pAfter, pBefore, f))
        return false;
    vecPosition = pBefore->m_vecPosition + (pAfter->m_vecPosition - pBefore->m_vecPosition) * f;
    LumMatrix3 frame = BlendFrames(pBefore->m_matFrame, pAfter->m_matFrame, f);
    // The attach frame is saved before the turn, so it follows the spine alone, while matFrame
    // also includes the child's angle. An angle of 0.25 turns it by 90 degrees about its own third
    // axis.
    matAttachFrame = frame;
    frame.RotateAxisAngle(0.0f, 0.0f, 1.0f, fAngle * 360.0f);
    matFrame = frame;
    // The node's own attach parameter is added, so the value carries on from where this node
    // starts instead of from 0.
    fParameter = pBefore->m_fLength + (pAfter->m_fLength - pBefore->m_fLength) * f + m_fAttachParameter;
    // Children see 85% of the blended radius. GetRadiusAt uses the same factor, so the two must
    // change together.
    fRadius = (pBefore->m_fRadius + (pAfter->m_fRadius - pBefore->m_fRadius) * f) * 0.85f;
    const float fSink = GetScaledSink();
    // The sink shifts every attachment by one vector, taken from ring 1, so children stay lined up
    // with the shifted bones.
    if (fSink != 0.0f && m_vCageSpine.size() >= 2)
        vecPosition = vecPosition - m_vCageSpine[1].m_matFrame.GetRow(2) * fSink;
    return true;
}

// Both radii come back as 0 when there is no cage or the position lies outside it.
float CSubDivNode::GetRadiusAt(float fPosition, uint32_t, float& fSecondRadius) const
{
    fSecondRadius = 0.0f;
    const SSpineVertex* pAfter = nullptr;
    const SSpineVertex* pBefore = nullptr;
    float f = 0.0f;
    if (m_vCageSpine.empty() || !FindCageSpineSpan(fPosition, pAfter, pBefore, f))
        return 0.0f;
    fSecondRadius = (pBefore->m_fSecondRadius + (pAfter->m_fSecondRadius - pBefore->m_fSecondRadius) * f) * 0.85f;
    return (pBefore->m_fRadius + (pAfter->m_fRadius - pBefore->m_fRadius) * f) * 0.85f;
}

// Finds the spine parameter nearest to p, then casts a ray along r onto a plane through that spine
// point and reads the angle from the hit. t and fValue may change even on failure; fAngle is set
// only on success.
bool CSubDivNode::PickSurfacePosition(const LumVector3& p, float& t, float& fAngle, float& fValue,
                                      const LumVector3& u, const LumVector3& v, const LumVector3& r) const
{
    fValue = 0.0f;
    if (m_vCageSpine.empty())
        return false;
    // The parameter of the cage-spine point closest to p.
    float fBest = -1.0f;
    t = 0.0f;
    const size_t n = m_vCageSpine.size();
    for (size_t k = 0; k < n; ++k)
    {
        const SSpineVertex& a = m_vCageSpine[k];
        // The last ring is paired with itself, so a cage of one ring still yields a closest point.
        const SSpineVertex& b = m_vCageSpine[std::min(k + 1, n - 1)];
        LumVector3 closest;
        const float d = DistancePointToSegment(p, a.m_vecPosition, b.m_vecPosition, closest);
        if (fBest < 0.0f || d < fBest)
        {
            fBest = d;
            const float fSegment = (b.m_vecPosition - a.m_vecPosition).Length();
            // A segment of zero length would divide by zero, so it counts as its start point.
            const float f = fSegment > 0.0f ? (closest - a.m_vecPosition).Length() / fSegment : 0.0f;
            t = a.m_fParameter + (b.m_fParameter - a.m_fParameter) * f;
        }
    }
    LumVector3 X;
    LumMatrix3 F, scratch;
    float fLength = 0.0f, fRadius = 0.0f;
    // An angle of 0 returns the unturned frame, the zero direction for the angle below. The cast
    // is needed because FindAttachPoint is not const.
    if (!const_cast<CSubDivNode*>(this)->FindAttachPoint(t, 0.0f, -1, X, F, scratch, fLength, fRadius, nullptr, 0,
                                                          nullptr, false))
        return false;
    const LumVector3 N = v.Cross(u).Normalized();
    const LumVector3 start = p - r * 100.0f;
    const float fDenominator = N.Dot(r);
    // The ray must run against the plane normal; a parallel ray or one from behind gives no pick,
    // and the division below never sees a zero.
    if (fDenominator >= 0.0f)
        return false;
    const float s = N.Dot(X - start) / fDenominator;
    if (s < 0.0f)
        return false;
    const LumVector3 H = start + r * s - X;
    // The angle is in turns from -0.5 to 0.5. A hit along the frame's second row gives 0, one
    // along its first row gives -0.25.
    fAngle = std::atan2(F.GetRow(0).Dot(H), F.GetRow(1).Dot(H)) / (-2.0f * kPi);
    return true;
}

bool CSubDivNode::GetSkinStart(LumVector3& vecPosition, uint32_t& uiBaseU, LumVector3& vecAxis) const
{
    if (m_cBranchSkin.m_uiNumVertices == 0 || m_vCageSpine.empty())
        return false;
    const CSkinVertex& v = m_cBranchSkin.m_pVertices[0];
    vecPosition = v.m_vPosition;
    // The bytes of the first texture coordinate are copied unchanged into the integer, with no
    // conversion from float.
    std::memcpy(&uiBaseU, &v.m_afTexCoords[0], sizeof(uiBaseU));
    vecAxis = m_vCageSpine.front().m_matFrame.GetRow(0);
    return true;
}

// Walks the cage from the point at fraction f of the range s0 to s1, first towards the tip and
// then towards the base, and appends spheres that shrink with distance from f.
void CSubDivNode::GetSpineIndicatorSpheres(float s0, float s1, float f, float w, float p,
                                           std::vector<std::pair<LumVector3, float>>& vOut) const
{
    // Equal ends would divide by zero in the falloff, and values that are not finite would spoil
    // the walk.
    if (s1 == s0 || !std::isfinite(s0) || !std::isfinite(s1) || !std::isfinite(f))
        return;
    const float A = m_fRadius * 0.5f;
    // Neighbouring centres are 2.1 sphere radii apart, so full-size spheres nearly touch. A node
    // radius of 1 and a cage length of 10.5 give A = 0.5 and a step of 0.1.
    float fStep = (m_fCageSpineLength > 0.0f ? A / m_fCageSpineLength : 0.1f) * 2.1f;
    // A zero radius would make no step: the walk would never leave the spine.
    fStep = std::isfinite(fStep) ? std::max(fStep, 0.001f) : 0.1f;
    const float fWidth = w == 0.0f ? 1.0f : w;
    // p shapes the falloff: 0 gives an exponent of 50 and a sharp peak, 0.5 gives about 1, a
    // nearly straight slope, and 1 gives 0, full size across the width.
    const float fExponent = 50.0f - 50.0f * std::pow(std::max(p, 0.0f), 0.0291473f);
    const float r = s0 + f * (s1 - s0);
    for (int i = 0; i < 2; ++i)
    {
        const float fDirection = i == 0 ? 1.0f : -1.0f;
        for (float q = r; q >= 0.0f && q <= 1.0f; q += fDirection * fStep)
        {
            LumVector3 point;
            if (!GetSpinePointAt(m_vCageSpine, q, point))
                break;
            const float d = std::fabs(f - (q - s0) / (s1 - s0));
            const float B = d < fWidth ? std::pow(1.0f - d / fWidth, fExponent) : 0.0f;
            vOut.emplace_back(point, B * A);
            // Beyond the width every further sphere would have size 0 as well, so the walk ends
            // after the first one.
            if (B == 0.0f)
                break;
        }
    }
}
