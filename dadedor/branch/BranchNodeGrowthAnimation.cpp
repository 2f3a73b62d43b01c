// Growth animation of a branch: how far it has grown at the timeline's growth time, the
// growth state and growth queries its children ask, and the growth pass that cuts the
// full-grown spine, moves it with the parent's current spine, adds wobble and unfurl and
// rebuilds the skin.
//
// Zero lengths and zero spans never divide: a branch of zero full length counts as grown
// through (h = 1 once started), a timeline whose end frame equals the start time adds no
// wobble, and a zero level-0 length gives zero growth speeds.
#include <algorithm>
#include <cmath>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchSpineValues.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

// The rotation (row-vector matrix) that turns a onto b by fFactor of their angle; the identity
// for zero vectors or angles of fMinAngle degrees or less. Opposite vectors turn by 180 degrees
// about a perpendicular of a.
LumMatrix3 TurnOnto(const LumVector3& a, const LumVector3& b, float fFactor, float fMinAngle)
{
    if (a == LumVector3{} || b == LumVector3{})
        return LumMatrix3();
    const float fAngle = AngleBetween(a, b);
    // The negated comparison also sends a NaN angle to the identity.
    if (!(fAngle > fMinAngle))
        return LumMatrix3();
    LumVector3 axis = a.Cross(b).Normalized();
    // Past the angle test, a zero cross product means the vectors are opposite. Crossing a with X
    // gives a perpendicular, and Y takes over when a lies along X: for a = (1, 0, 0) the first
    // cross is zero and the second gives (0, 0, 1).
    if (axis == LumVector3{})
    {
        axis = a.Cross(LumVector3{1.0f, 0.0f, 0.0f}).Normalized();
        if (axis == LumVector3{})
            axis = a.Cross(LumVector3{0.0f, 1.0f, 0.0f}).Normalized();
    }
    return AxisRotation(axis, fAngle * fFactor);
}

// The spine a parent branch hands to this node's arm, or null.
const SpineVertexList* ParentArmSpine(const CNode* pParent, int nArm)
{
    // The cast also yields null for a null parent, so callers need no check of their own.
    const auto* pBranch = dynamic_cast<const CBranchNode*>(pParent);
    if (pBranch == nullptr)
        return nullptr;
    const SpineVertexList* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    const CNodeSkin* pBlend = nullptr;
    bool bThin = false, bBroken = false;
    pBranch->GetArmGeometry(nArm, 0, pSpine, pSkin, pBlend, bThin, bBroken);
    return (pSpine != nullptr && !pSpine->empty()) ? pSpine : nullptr;
}

// Cuts the spine at the grown fraction b, the last vertex moved onto the cut.
void CutAtGrownFraction(SpineVertexList& spine, float b, int nWindKind)
{
    // Looks for the first vertex past b and ends the spine there. With parameters 0, 0.5, 1 and b
    // = 0.75 it stops at i = 2, t is 0.5, and the last vertex moves halfway back. If no vertex
    // lies past b, the spine stays whole.
    for (size_t i = 0; i < spine.size(); ++i)
    {
        if (!(spine[i].m_fParameter > b))
            continue;
        // Even the first vertex lies past the cut, so there is no segment to shorten and the spine
        // becomes empty. ComputeGrowth and the later stages therefore test for an empty spine
        // before using front().
        if (i == 0)
        {
            spine.clear();
            break;
        }
        const float fSpan = spine[i].m_fParameter - spine[i - 1].m_fParameter;
        const float t = fSpan > 0.0f ? (b - spine[i - 1].m_fParameter) / fSpan : 0.0f;
        if (t > 0.0f)
        {
            SSpineVertex::Lerp(spine[i], spine[i - 1], spine[i], t, nWindKind);
            spine.resize(i + 1);
        }
        else
        {
            // The cut falls exactly on the previous vertex (b = 0.5 in the example), so vertex i
            // is dropped instead of leaving two vertices at the same place.
            spine.resize(i);
        }
        break;
    }
}

// Spreads w weld segments between the ends of a spine that has no more than w + 1 vertices.
void MakeRoomForWeld(SpineVertexList& spine, int w, int nWindKind)
{
    // Needs a spine with at least one vertex, since front() and back() are read below; the caller
    // checks this.
    if (spine.size() <= static_cast<size_t>(w) + 1)
    {
        if (spine.size() >= 3)
            spine.erase(spine.begin() + 1, spine.end() - 1);
        // Copies, not references: the inserts below may reallocate the vector.
        const SSpineVertex first = spine.front();
        const SSpineVertex last = spine.back();
        // Puts the new vertices at k / (w + 2), so the segments are not all equal. With w = 2 they
        // land at 0.25 and 0.5, and the last segment spans the remaining half. Two end vertices
        // become w + 2 in total.
        for (int k = 1; k <= w; ++k)
        {
            SSpineVertex v;
            SSpineVertex::Lerp(v, first, last, static_cast<float>(k) / static_cast<float>(w + 2), nWindKind);
            spine.insert(spine.begin() + std::min<std::ptrdiff_t>(k, static_cast<std::ptrdiff_t>(spine.size())), v);
        }
    }
}

}  // namespace

float CBranchNode::ComputeGrowthFraction(const STimelineSettings& timeline, const SNodeGrowthState& parentState,
                                         bool& bInPlace, bool& bParentTiming, bool& bSynchronised, float& fRate)
{
    using namespace BranchSpineValue;
    // At most one of the three flags is set below. ComputeGrowth uses them to choose where on the
    // parent the branch sits and how its speeds scale.
    bInPlace = bParentTiming = bSynchronised = false;
    fRate = 0.0f;
    const float s = GetFloatValue(GROWTH_SPEED_SCALE);
    // The full-grown length has to come from the record, because the LOD 0 spine is cut shorter by
    // the growth pass.
    const float E = (m_pGrowth && !m_pGrowth->m_vFullSpine.empty()) ? m_pGrowth->m_vFullSpine.back().m_fLength
                                                                     : m_fLod0Length;
    const float tau = timeline.m_fBranchRate;
    const float T = timeline.m_fGrowthFrame;
    const bool bHandDrawn = m_pHandDrawn != nullptr;
    int nStyle = GetEnumValue(GROWTH_TIMING_STYLE);
    // An extension without its own timing control is tied to the parent point at 0.99 of its
    // length, with the in-place style. The position is written to the record because ComputeGrowth
    // reads it again after this call.
    if (IsExtension() && !GetBoolValue(GROWTH_ALLOW_EXTENSION_CONTROL))
    {
        if (m_pGrowth)
            m_pGrowth->m_fPositionOnParent = 0.99f;
        nStyle = 0;
    }
    const float f = m_pGrowth ? m_pGrowth->m_fPositionOnParent : GetClampedStartPercent();
    const float r = m_fStartRadius;
    // A negative offset counts as zero under a growing parent. The branch without one, further
    // down, uses the raw value and may start before frame 0.
    const float fOffset = static_cast<float>(std::max(0, GetIntValue(GROWTH_TIMING_OFFSET)));
    // Elapsed time as a fraction of the full length; a zero length is grown through at once.
    auto elapsed = [&](float fStart) {
        // With T = 100, fStart = 40, s * tau = 0.1 and E = 12, the branch has covered 60 * 0.1 = 6
        // units, which is a fraction of 0.5. The result is not clamped here.
        const float d = (T - fStart) * s * tau;
        return E > 0.0f ? d / E : (d > 0.0f ? 1.0f : 0.0f);
    };
    // Stays at -1 while the branch has not started; the clamp near the end turns a negative value
    // into 0, and ComputeGrowth then hides the branch.
    float l = -1.0f;
    bool bOutOfRange = false;
    const CNode* pParent = GetParentNode();
    float fStart = 0.0f;
    // A parent without a growth record leaves m_bGrowing at its default, so its children take the
    // timeline branch at the bottom.
    if (parentState.m_bGrowing && pParent != nullptr)
    {
        const float Lp = parentState.m_fFullLength;
        if (nStyle == 2)
        {
            // Synchronised style: the branch has the same grown fraction as its parent, whose
            // growth pass must therefore have run already. The rate scales with the length ratio:
            // a parent derivative of 0.5 with E = 2 and Lp = 4 gives 0.25.
            l = parentState.m_fGrownFraction;
            bOutOfRange = l < 0.0f || l > 1.0f;
            fStart = parentState.m_fStartTime;
            fRate = Lp > 0.0f ? parentState.m_fSpeedDerivative * E / Lp : parentState.m_fSpeedDerivative;
            bSynchronised = true;
        }
        else if (nStyle == 1)
        {
            bParentTiming = true;
            const float fDenominator = parentState.m_fSpeedScale * tau;
            // The distance the parent has to cover before this branch starts, turned into frames
            // at a constant speed. With Lp = 10, a start setting of 0.5 and a speed of 0.1, that
            // is 50 frames after the parent's own start.
            const float fReach = parentState.m_bHandDrawn ? 0.95f * Lp : Lp * GetFloatValue(GROWTH_TIMING_START);
            fStart = (fDenominator != 0.0f ? fReach / fDenominator : 0.0f) + parentState.m_fStartTime;
            if (!bHandDrawn)
                fStart += fOffset;
            // In this style ComputeGrowth slides the branch along the parent from x = p - (1 -
            // grown fraction), which is negative while the parent is too short. For Lp = 10 and f
            // = 0.8 the parent must first reach 2 units, plus the radius r, so the start is held
            // back until then.
            fStart = std::max(fStart, pParent->GetGrowthTimeAt(Lp + r - Lp * f));
            if (T > fStart)
            {
                const float h = elapsed(fStart);
                // Remembered before the curve is sampled, so that a branch whose time has run out
                // reports a zero rate below.
                bOutOfRange = h < 0.0f || h > 1.0f;
                l = SampleCurve(GROWTH_SPEED_SCALE, h);
            }
        }
        else if (nStyle == 0)
        {
            bInPlace = true;
            // A parent that never reaches the point (-1) keeps the branch from starting.
            fStart = pParent->GetGrowthTimeAt(Lp * f + r * parentState.m_fGrowthFraction);
            if (fStart != -1.0f)
            {
                if (!bHandDrawn)
                    fStart += fOffset;
                if (fStart < T)
                    l = SampleCurve(GROWTH_SPEED_SCALE, elapsed(fStart));
            }
        }
        else
        {
            // An unknown timing style leaves the fraction at zero, which keeps the branch hidden.
            l = 0.0f;
        }
    }
    else
    {
        fStart = static_cast<float>(GetIntValue(GROWTH_TIMING_OFFSET));
        if (T > fStart)
            l = SampleCurve(GROWTH_SPEED_SCALE, std::min(std::max(elapsed(fStart), 0.0f), 1.0f));
    }
    // Children read this start time through GetGrowthState and GetGrowthTimeAt, so it has to be
    // stored before they are processed.
    if (m_pGrowth)
        m_pGrowth->m_fStartTime = fStart;

    // Speed noise.
    CGradientNoise noise(1, GetFloatValue(GROWTH_SPEED_NOISE_FREQUENCY), 1.0f);
    SRandomPosition position = 0;
    // The doubled seed sets this noise apart from the wobble noise, which folds the same property
    // undoubled.
    FoldSeed(position, static_cast<uint32_t>(2 * GetIntValue(GROWTH_NOISE_SEED)));
    noise.Init(position);
    const LumVector3 direction = m_pGrowth ? m_pGrowth->m_matStartFrame.GetRow(2) : m_matFrame.GetRow(2);
    const LumVector3 offset = m_pGrowth ? m_pGrowth->m_vecStoredAttach : m_vecPosition;
    // The sample point travels along the start direction as l rises, so the noise varies during
    // growth yet is the same whenever the same frame is computed again.
    const LumVector3 at = direction * l + offset;
    const float fNoise = noise.Fractal3D(at.x, at.y, at.z);
    // Shifts noise between -0.81 and 0.81 into 0 to 1, so in that range a positive amount can
    // speed growth up but not slow it. With l = 0.5, amount 0.2, curve value 1 and noise 0, l
    // becomes 0.5 + 0.2 * 0.5 * 0.5 = 0.55.
    l += GetFloatValue(GROWTH_SPEED_NOISE_AMOUNT) * l * SampleCurve(GROWTH_SPEED_NOISE_AMOUNT, l) *
         (fNoise + 0.81f) / 1.62f;
    // Taken before the clamp, which would hide that the noise pushed the branch past its full
    // length.
    const bool bAboveOne = l > 1.0f;
    const float fResult = std::isfinite(l) ? std::min(std::max(l, 0.0f), 1.0f) : 0.0f;
    // Returns before the rate is reset, since the synchronised rate was already derived from the
    // parent.
    if (nStyle == 2 && bSynchronised)
        return fResult;
    fRate = 0.0f;
    if (!bOutOfRange && !bAboveOne)
    {
        // The slope of the speed curve by a difference over 0.001, taken backwards except near
        // zero, where a backward step would leave the curve's range. A straight 0 to 1 curve gives
        // 1.
        if (fResult > 0.001f)
            fRate = (SampleCurve(GROWTH_SPEED_SCALE, fResult) - SampleCurve(GROWTH_SPEED_SCALE, fResult - 0.001f)) /
                    0.001f;
        else if (fResult < 0.999f)
            fRate = (SampleCurve(GROWTH_SPEED_SCALE, fResult + 0.001f) - SampleCurve(GROWTH_SPEED_SCALE, fResult)) /
                    0.001f;
    }
    return fResult;
}

void CBranchNode::GetGrowthState(SNodeGrowthState& state) const
{
    state = SNodeGrowthState();
    if (!m_pGrowth)
        return;
    state.m_bGrowing = true;
    state.m_bHandDrawn = m_pHandDrawn != nullptr;
    state.m_bExtension = IsExtension();
    state.m_fSpeedScale = GetFloatValue(BranchSpineValue::GROWTH_SPEED_SCALE);
    state.m_fStartTime = m_pGrowth->m_fStartTime;
    state.m_fGrowthFraction = state.m_bHandDrawn ? m_pGrowth->m_fHandDrawnFraction : m_pGrowth->m_fFraction;
    state.m_fSpeedDerivative = m_pGrowth->m_fSpeedDerivative;
    // An extension hands on the scale it took over from its own parent, so a chain of extensions
    // keeps the scale of the branch it continues.
    state.m_fRadiusScale = state.m_bExtension ? m_pGrowth->m_fParentRadiusScale : m_fRadiusScale;
    if (m_sLod0.m_vSpine.empty() || m_pGrowth->m_vFullSpine.empty())
    {
        state.m_fGrownFraction = state.m_fCurrentLength = state.m_fFullLength = 0.0f;
        return;
    }
    // Measured on the cut LOD 0 spine, so the answer is that of the last growth pass. A 4 unit
    // spine out of 10 gives a grown fraction of 0.4.
    state.m_fCurrentLength = m_sLod0.m_vSpine.back().m_fLength;
    state.m_fFullLength = m_pGrowth->m_vFullSpine.back().m_fLength;
    state.m_fGrownFraction = state.m_fFullLength > 0.0f ? state.m_fCurrentLength / state.m_fFullLength : 0.0f;
}

bool CBranchNode::GetSpineFrameAt(float fFraction, float fAngle, int, LumVector3& vecPoint, LumMatrix3& matFrame,
                                  LumVector3& vecSpeed) const
{
    NoteWholeRead(this);
    const SpineVertexList& v = m_sLod0.m_vSpine;
    if (v.empty())
        return false;
    const float fFull = (m_pGrowth && !m_pGrowth->m_vFullSpine.empty()) ? m_pGrowth->m_vFullSpine.back().m_fLength
                                                                         : v.back().m_fLength;
    // The fraction refers to the full-grown length, not to what is there now. With a full length
    // of 10 and 4 units grown, 0.5 asks for 5 units and fails, and the child hides. The small
    // tolerance lets a request for the very tip through despite rounding.
    const float d = fFraction * fFull;
    if (!std::isfinite(d) || d > v.back().m_fLength + 1e-5f * std::max(1.0f, fFull))
        return false;
    size_t b = 0;
    // Stops at the first vertex at or beyond d, or at the last one. If that is vertex 0, a and b
    // coincide and t = 1 picks it unchanged.
    while (b + 1 < v.size() && v[b].m_fLength < d)
        ++b;
    const size_t a = b == 0 ? 0 : b - 1;
    const float fSpan = v[b].m_fLength - v[a].m_fLength;
    const float t = fSpan > 0.0f ? std::min(std::max((d - v[a].m_fLength) / fSpan, 0.0f), 1.0f) : 1.0f;
    vecPoint = v[a].m_vecPosition + (v[b].m_vecPosition - v[a].m_vecPosition) * t;
    for (int i = 0; i < 9; ++i)
        matFrame.m_af[i] = v[a].m_matFrame.m_af[i] + (v[b].m_matFrame.m_af[i] - v[a].m_matFrame.m_af[i]) * t;
    // Blending matrices entry by entry spoils their unit lengths and right angles, so they are
    // restored before the turn. The angle is a share of a full turn: 0.25 means 90 degrees.
    matFrame.Orthonormalize();
    matFrame.RotateZ(fAngle * 360.0f);
    // m_vecSecond holds the growth speed that SetGrowthSpeeds wrote in the parent's pass.
    vecSpeed = v[a].m_vecSecond + (v[b].m_vecSecond - v[a].m_vecSecond) * t;
    return true;
}

void CBranchNode::GetGrowthWindWeights(float afWeights[4], uint8_t aucSet[4]) const
{
    for (int i = 0; i < 4; ++i)
    {
        // Without a record the flags stay unset, which lets the child set the weight of its own
        // wind level.
        afWeights[i] = m_pGrowth ? m_pGrowth->m_afWindWeights[i] : 0.0f;
        aucSet[i] = m_pGrowth ? m_pGrowth->m_aucWindWeightSet[i] : 0;
    }
}

float CBranchNode::GetGrowthTimeAt(float fLength) const
{
    NoteWholeRead(this);
    if (!m_pGrowth)
        return 5000000.0f;
    const float L = m_pGrowth->m_vFullSpine.empty() ? 0.0f : m_pGrowth->m_vFullSpine.back().m_fLength;
    const CTreeModel* pModel = GetModel();
    const float fBranchRate = pModel != nullptr ? pModel->m_sTimelineData.m_fBranchRate : 0.1f;
    const float fRate = GetFloatValue(BranchSpineValue::GROWTH_SPEED_SCALE) * fBranchRate;
    // A branch that does not advance reaches no length; ComputeGrowthFraction reads the -1 as "do
    // not start" for in-place children.
    if (fRate == 0.0f || !std::isfinite(fRate))
        return -1.0f;
    if (!(L > 0.0f))
        return m_pGrowth->m_fStartTime;
    // Inverts the speed curve that ComputeGrowthFraction samples, then turns the parameter into
    // frames. With a straight curve, L = 10, fRate = 0.1, start 20 and fLength = 5, t is 0.5 and
    // the answer is 0.5 * 10 / 0.1 + 20 = 70. Speed noise has no part in it.
    const float t = m_aValues[BranchSpineValue::GROWTH_SPEED_SCALE].FindParameterForValue(
        fLength / L, const_cast<LumBezierSpline*>(ProfileCurve(BranchSpineValue::GROWTH_SPEED_SCALE)), m_vEdits);
    return t * L / fRate + m_pGrowth->m_fStartTime;
}

// What the growth stages read: the record, the timeline, the parent's state, the grown
// fraction and the attachment the spine moves to.
struct CBranchNode::SGrownSpinePose
{
    // The references point at the record and at locals of ComputeGrowth, so a pose must not
    // outlive that call.
    SBranchGrowthRecord& record;
    const STimelineSettings& timeline;
    const SNodeGrowthState& S;
    CNode* pParent;
    bool bExtension, bSynchronised;
    float b;
    LumVector3 A;
    LumMatrix3 parentFrame;
    // How far the attachment has moved from where the full-grown spine was built.
    LumVector3 delta;
};

// The parent's growth pass has to run first: its state, hidden flag, start time and current spine
// are all read here. Every pass starts again from the record's full spine, so frames may be
// computed in any order without cuts or turns adding up.
void CBranchNode::ComputeGrowth()
{
    using namespace BranchSpineValue;
    auto hide = [this] { m_ucModelFlags |= MODEL_NOT_GROWN; };
    if (GetBoolValue(BranchValue::DECORATOR_ENABLED))
    {
        QueueMessage("1Growth not supported for shells.");
        hide();
        ClearGeometry();
        return;
    }
    if (!m_pGrowth || m_pGrowth->m_ucShown == 0)
    {
        hide();
        ClearGeometry();
        return;
    }
    SBranchGrowthRecord& record = *m_pGrowth;
    // Cleared first so that a branch hidden at an earlier frame can appear again; the tests below
    // set it afresh.
    m_ucModelFlags &= ~MODEL_NOT_GROWN;
    const CTreeModel* pModel = GetModel();
    const STimelineSettings timeline = pModel != nullptr ? pModel->m_sTimelineData : STimelineSettings();
    const int nWindKind = pModel != nullptr ? pModel->m_nWindStateType : 9;
    m_fRadiusScale = 1.0f;
    CNode* pParent = GetParentNode();
    SNodeGrowthState S;
    if (pParent != nullptr)
        pParent->GetGrowthState(S);
    bool bInPlace = false, bParentTiming = false, bSynchronised = false;
    float fRate = 0.0f;
    float b = ComputeGrowthFraction(timeline, S, bInPlace, bParentTiming, bSynchronised, fRate);
    record.m_fSpeedDerivative = fRate;
    if (!(b > 0.0f))
        hide();
    // A hidden parent hides its children too. The stored fraction drops to 0 so that grandchildren
    // asking for this state do not see an older value.
    const bool bParentHidden = pParent != nullptr && (pParent->GetModelFlags() & MODEL_NOT_GROWN) != 0;
    if ((m_ucModelFlags & MODEL_NOT_GROWN) != 0 || bParentHidden || record.m_vFullSpine.empty())
    {
        record.m_fFraction = 0.0f;
        hide();
        ClearGeometry();
        return;
    }
    // TurnGrownSpine may switch the weld off for this pass, so the exits below put the saved value
    // back.
    const bool bWeldActive = m_bWeldActive;
    m_fRadiusScale = S.m_fRadiusScale;
    const float p = record.m_fPositionOnParent;
    // By default the branch keeps its relative place on the part of the parent that exists: p =
    // 0.5 on a parent grown to 0.4 sits at 0.2 of the full length.
    float x = p * S.m_fGrownFraction;
    if (bInPlace)
    {
        x = p;
    }
    else if (bParentTiming)
    {
        // The branch keeps its final distance from the parent's tip and rides outward with it: p =
        // 0.8 on a parent grown to 0.5 sits at 0.3, and at 0.8 once the parent is done.
        x = p - (1.0f - S.m_fGrownFraction);
        if (S.m_bExtension)
            b *= S.m_fGrownFraction;
    }
    record.m_fFraction = b;

    const bool bExtension = IsExtension();
    LumVector3 A = record.m_vecStoredAttach;
    LumMatrix3 parentFrame = record.m_matStartFrame;
    LumVector3 parentSpeed;
    // A parent that does not grow (the Tree node) keeps the stored attachment.
    if (!bExtension && S.m_bGrowing)
    {
        // The parent's current spine does not reach x, so there is nothing to attach to yet.
        if (pParent == nullptr ||
            !AttachOf(*pParent).GetSpineFrameAt(*pParent, x, record.m_fAngleOnParent, m_nAnchorIndex, A, parentFrame, parentSpeed))
        {
            hide();
            ClearGeometry();
            m_bWeldActive = bWeldActive;
            return;
        }
    }

    SpineVertexList& spine = m_sLod0.m_vSpine;
    spine = record.m_vFullSpine;
    record.m_vecCurrentAttach = A;
    // The weld vertices go in after the cut, because cutting can leave too few of them.
    CutAtGrownFraction(spine, b, nWindKind);
    if (m_bWeldActive && m_pWeld && !spine.empty())
        MakeRoomForWeld(spine, std::max(0, m_pWeld->m_nWeldSegments), nWindKind);
    const SGrownSpinePose pose{record, timeline, S, pParent, bExtension, bSynchronised,
                               b, A, parentFrame, A - record.m_vecStoredAttach};
    if (!SetGrowthSpeeds(pose))
    {
        m_bWeldActive = bWeldActive;
        return;
    }
    SetGrowthWindWeights(pose);
    const int nSkinType = GetEnumValue(BranchValue::SKIN_TYPE);
    // The order matters from here: the speeds were taken along the unturned spine, the wobble
    // pivots on the start that the turn has placed, and the skin comes last because it is built
    // from the final vertices.
    TurnGrownSpine(pose, bExtension && (nSkinType == SKIN_POLYGONS || nSkinType == SKIN_SPINE_ONLY));
    WobbleAndUnfurl(pose);
    RebuildGrownSpine(nSkinType);
    m_bWeldActive = bWeldActive;
}

// The growth speed of every vertex along the spine, offset by the parent's tip speed for an
// extension; false when an extension's parent has no spine.
bool CBranchNode::SetGrowthSpeeds(const SGrownSpinePose& pose)
{
    using namespace BranchSpineValue;
    const SBranchGrowthRecord& record = pose.record;
    const STimelineSettings& timeline = pose.timeline;
    const CNode* pParent = pose.pParent;
    const bool bExtension = pose.bExtension, bSynchronised = pose.bSynchronised;
    SpineVertexList& spine = m_sLod0.m_vSpine;
    LumVector3 speedOffset;
    if (bExtension)
    {
        const SpineVertexList* pParentSpine = ParentArmSpine(pParent, GetArmIndex());
        if (pParentSpine == nullptr)
            return false;
        // An extension starts at the parent's tip, so its whole spine is carried along at the
        // tip's speed.
        speedOffset = pParentSpine->back().m_vecSecond;
    }
    const float fSpeed = GetFloatValue(GROWTH_SPEED_SCALE) * timeline.m_fBranchRate;
    for (size_t i = 0; i < spine.size(); ++i)
    {
        LumVector3 speed;
        if (i > 0)
        {
            // Speed rises linearly from the base and points along the segment before the vertex;
            // vertex 0 has none and keeps the offset alone. A vertex at 3 of 6 units with
            // derivative 1 and fSpeed 0.1 moves at 0.05. A synchronised branch leaves out its own
            // speed setting.
            const float c = m_fLod0Length > 0.0f ? spine[i].m_fLength / m_fLod0Length : 0.0f;
            const float fScale = bSynchronised ? c * record.m_fSpeedDerivative : c * record.m_fSpeedDerivative * fSpeed;
            speed = (spine[i].m_vecPosition - spine[i - 1].m_vecPosition).Normalized() * fScale;
        }
        spine[i].m_vecSecond = speed + speedOffset;
    }
    return true;
}

// Wind weights: the first ancestor growing on a level sets its weight.
void CBranchNode::SetGrowthWindWeights(const SGrownSpinePose& pose)
{
    SBranchGrowthRecord& record = pose.record;
    CNode* pParent = pose.pParent;
    const float b = pose.b;
    SpineVertexList& spine = m_sLod0.m_vSpine;
    // Starts from the parent's weights, which already hold what its ancestors set, so a level set
    // further up is not overwritten below.
    if (pParent != nullptr)
        pParent->GetGrowthWindWeights(record.m_afWindWeights, record.m_aucWindWeightSet);
    else
        for (int k = 0; k < 4; ++k)
        {
            record.m_afWindWeights[k] = 0.0f;
            record.m_aucWindWeightSet[k] = 0;
        }
    if (m_nWindLevel >= 1 && m_nWindLevel <= 4 && record.m_aucWindWeightSet[m_nWindLevel - 1] == 0)
    {
        record.m_aucWindWeightSet[m_nWindLevel - 1] = 1;
        // The eighth power holds the wind back until the branch is nearly grown: 0.5 gives about
        // 0.004 and 0.9 about 0.43.
        record.m_afWindWeights[m_nWindLevel - 1] = std::pow(b, 8.0f);
    }
    for (SSpineVertex& v : spine)
        for (int k = 0; k < 4; ++k)
            v.m_afWind[3 * k + 2] *= record.m_afWindWeights[k];

}

// Turns the spine with the parent's current frame, or moves an extension that follows the
// parent's tip onto it.
void CBranchNode::TurnGrownSpine(const SGrownSpinePose& pose, bool bFollowTip)
{
    using namespace BranchSpineValue;
    SBranchGrowthRecord& record = pose.record;
    const SNodeGrowthState& S = pose.S;
    const CNode* pParent = pose.pParent;
    const float b = pose.b;
    SpineVertexList& spine = m_sLod0.m_vSpine;
    const LumVector3& A = pose.A;
    const LumMatrix3& parentFrame = pose.parentFrame;
    const LumVector3& delta = pose.delta;
    if (!spine.empty() && !bFollowTip)
    {
        // Turn with the parent's current frame.
        m_fRadiusScale *= SampleCurve(GROWTH_RADIUS, b);
        const LumVector3 D = record.m_matOrientedStart.GetRow(2);
        const LumVector3 E = record.m_matStartRotation.Transform(parentFrame.GetRow(2));
        // Smoothing 0 follows the parent's direction fully, 0.25 turns by 75% of the angle and 1
        // keeps the stored direction.
        const LumMatrix3 R = TurnOnto(D, E, 1.0f - GetFloatValue(GROWTH_SMOOTHING), 0.001f);
        LumVector3 w;
        // Pulls a welded branch towards the attachment as the parent gets thinner: at a radius
        // scale of 1 nothing moves, at 0.3 the spine covers 70% of the gap.
        if (m_bWeldActive)
            w = (A - (spine.front().m_vecPosition + delta)) * (1.0f - S.m_fRadiusScale);
        for (SSpineVertex& v : spine)
            v.m_vecPosition = v.m_vecPosition + delta + w;
        // Read after the shift, so the rotation pivots on the moved start and the base stays
        // attached.
        const LumVector3 P0 = spine.front().m_vecPosition;
        for (SSpineVertex& v : spine)
        {
            v.m_vecPosition = P0 + R.Transform(v.m_vecPosition - P0);
            v.m_matFrame = v.m_matFrame * R;
        }
        // The stored weld ring cannot be re-cast onto the parent here: draw unwelded.
        if (record.m_pGrowthWeld)
            m_bWeldActive = false;
    }
    else if (!spine.empty())
    {
        // Follow the parent's tip.
        m_fRadiusScale = 1.0f;
        const SpineVertexList* pParentSpine = ParentArmSpine(pParent, GetArmIndex());
        // Kept in the record because GetGrowthState passes it on to this extension's children.
        record.m_fParentRadiusScale = S.m_fRadiusScale;
        if (pParentSpine != nullptr)
        {
            const SSpineVertex& V = pParentSpine->back();
            record.m_fParentTipRadius = V.m_fRadius;
            const LumMatrix3 R =
                TurnOnto(record.m_matExtensionFrame.GetRow(2), V.m_matFrame.GetRow(2), 1.0f, 0.0001f);
            // Has to be a copy: the first round of the loop overwrites the front vertex, and the
            // later ones still need its old position. The start lands exactly on the parent's tip.
            const LumVector3 first = spine.front().m_vecPosition;
            for (SSpineVertex& v : spine)
            {
                v.m_vecPosition = V.m_vecPosition + R.Transform(v.m_vecPosition - first);
                v.m_matFrame = v.m_matFrame * R;
                v.m_matFrame.RotateZ(record.m_fRoll);
            }
        }
    }

}

// Wobble from gradient noise over the growth time and unfurl towards the parent's direction.
void CBranchNode::WobbleAndUnfurl(const SGrownSpinePose& pose)
{
    using namespace BranchSpineValue;
    const SBranchGrowthRecord& record = pose.record;
    const STimelineSettings& timeline = pose.timeline;
    const bool bExtension = pose.bExtension;
    const float b = pose.b;
    SpineVertexList& spine = m_sLod0.m_vSpine;
    const LumMatrix3& parentFrame = pose.parentFrame;
    const float W = GetFloatValue(GROWTH_WOBBLE_AMOUNT);
    const float U = GetFloatValue(GROWTH_UNFURL);
    const float fSpan = static_cast<float>(timeline.m_uiEndFrame) - record.m_fStartTime;
    const float h = fSpan != 0.0f ? (timeline.m_fGrowthFrame - record.m_fStartTime) / fSpan : 0.0f;
    // h is the share of the time from this branch's start to the timeline's end that has passed. A
    // zero, negative or infinite share leaves the spine as it is.
    if ((W != 0.0f || U != 0.0f) && h > 0.0f && std::isfinite(h) && !spine.empty())
    {
        CGradientNoise noise(1, GetFloatValue(GROWTH_WOBBLE_FREQUENCY), 1.0f);
        SRandomPosition position = 0;
        FoldSeed(position, static_cast<uint32_t>(GetIntValue(GROWTH_NOISE_SEED)));
        noise.Init(position);
        const LumVector3 N =
            record.m_vecStoredAttach + record.m_matStartFrame.GetRow(2) * (timeline.m_fGrowthFrame / 300.0f);
        const float q1 = noise.Fractal3D(N.x, N.y, N.z);
        // Rotating the coordinates draws a second value from the same noise field, so the two
        // wobble axes do not swing in step.
        const float q2 = noise.Fractal3D(N.y, N.z, N.x);
        const float c = SampleCurve(GROWTH_WOBBLE_AMOUNT, h);
        // Degrees: a noise value of 0.3 with W = 1 and c = 1 gives 10.
        const float fAngle1 = q1 / 0.6f * 20.0f * W * c;
        const float fAngle2 = q2 / 0.6f * 20.0f * W * c;
        const LumVector3 axis1 = record.m_matStartFrame.GetRow(1);
        const LumVector3 axis2 = record.m_matStartFrame.GetRow(0);
        const LumVector3 first = spine.front().m_matFrame.GetRow(2);
        const float u = U * AngleBetween(first, parentFrame.GetRow(2));
        LumVector3 unfurlAxis = first.Cross(parentFrame.GetRow(2)).Normalized();
        const float cu = SampleCurve(GROWTH_UNFURL, b);
        const float fFull = record.m_vFullSpine.back().m_fLength;
        const LumVector3 P0 = spine.front().m_vecPosition;
        for (SSpineVertex& v : spine)
        {
            LumMatrix3 M;
            // The turn grows along the spine: with U = 1, 40 degrees between the directions and cu
            // = 0.5, the base turns by 20 degrees and the tip at parameter 1 by 40. Parallel
            // directions give no axis and are skipped.
            if (u > 0.0f && !bExtension && unfurlAxis != LumVector3{})
                M = AxisRotation(unfurlAxis, u * cu * (1.0f + v.m_fParameter));
            // The square keeps the base still and bends mostly the tip; halfway up, a vertex gets
            // a quarter of the wobble angle.
            const float k = fFull > 0.0f ? (v.m_fLength / fFull) * (v.m_fLength / fFull) : 0.0f;
            M = M * AxisRotation(axis1, k * fAngle1);
            M = M * AxisRotation(axis2, k * fAngle2);
            v.m_vecPosition = P0 + M.Transform(v.m_vecPosition - P0);
            v.m_matFrame = v.m_matFrame * M;
        }
    }

}

// Rebuilds the skin of the grown spine; hides a spine shorter than two vertices.
void CBranchNode::RebuildGrownSpine(int nSkinType)
{
    SpineVertexList& spine = m_sLod0.m_vSpine;
    if (spine.size() < 2)
    {
        // A single vertex has no segment to skin. The old skins and LOD records are dropped as
        // well, so nothing from an earlier frame stays behind.
        m_ucModelFlags |= MODEL_NOT_GROWN;
        m_pLodRecords.reset();
        spine.clear();
        m_sLod0.m_cSkin.ResetCounts();
        m_sLod0.m_cBlendSkin.ResetCounts();
        if (m_pSubdivision)
            m_pSubdivision->m_cSkin.ResetCounts();
    }
    else
    {
        m_ucModelFlags &= ~MODEL_NOT_GROWN;
        if (nSkinType != SKIN_SPINE_ONLY)
        {
            // Raised just for this call and lowered right after, so later skin builds are not
            // taken for growth builds.
            m_bGrowthReskin = true;
            BuildSkin(m_sLod0, 0.0f, 0, nullptr);
            m_bGrowthReskin = false;
        }
    }
}
