// The leaf-mesh growth animation: the growth fraction at the timeline's current time (three
// timing styles, speed noise), then the leaf re-attached to its part-grown parent, swelling,
// swinging from the attach frame into its final orientation and wobbling.
#include <algorithm>
#include <cmath>

#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"

using namespace LeafMeshValue;

namespace {

// Works out how far a leaf has grown at the current timeline time and rebuilds its mesh at the
// matching size, place and angle. ComputeGrowth reads the parent's state, gets a fraction from
// ComputeGrowthFraction, samples the size and orientation curves with it and calls
// BuildLeafMeshes. The growth record must already hold the final size, frames and attach point;
// the start time, curl and fold offsets are written back to it for the build to use. The parent
// has to be brought up to date first, since its grown fraction and hidden flag are read here.
LumMatrix3 Blend(const LumMatrix3& a, const LumMatrix3& b, float t)
{
    LumMatrix3 out;
    // Entries are interpolated one by one, so the result is generally no rotation: halfway between
    // rows (1, 0, 0) and (0, 1, 0) the length is about 0.707. The weight is not clamped.
    for (int i = 0; i < 9; ++i)
        out.m_af[i] = a.m_af[i] + (b.m_af[i] - a.m_af[i]) * t;
    return out;
}

// Without a parent the default record comes back. The end value is filled from the parent's speed
// derivative and the scale from its radius scale.
SLeafParentGrowth ReadParentGrowth(const CNode* pParent)
{
    SLeafParentGrowth g;
    if (pParent == nullptr)
        return g;
    SNodeGrowthState state;
    pParent->GetGrowthState(state);
    g.m_bGrowing = state.m_bGrowing;
    g.m_fFraction = state.m_fGrownFraction;
    g.m_fCurrentLength = state.m_fCurrentLength;
    g.m_fFinalLength = state.m_fFullLength;
    g.m_fSpeed = state.m_fSpeedScale;
    g.m_fStartTime = state.m_fStartTime;
    g.m_fScale = state.m_fRadiusScale;
    g.m_bAttachMode = false;
    g.m_fEndValue = state.m_fSpeedDerivative;
    return g;
}

}  // namespace

// Returns a fraction from 0 to 1. At most one of the two flags is set, and it tells ComputeGrowth
// how to turn the stored place into a place on the part-grown parent.
float CLeafMeshNode::ComputeGrowthFraction(const SLeafTimeline& timeline, const SLeafParentGrowth& parent,
                                           bool& bInPlace, bool& bParent)
{
    bInPlace = bParent = false;
    if (!m_pGrowth)
        return 0.0f;
    SLeafMeshGrowthState& record = *m_pGrowth;
    record.m_bFollowsParent = false;
    const float b = record.m_fFinalSize;
    // The final size is a divisor below; written this way, the test rejects NaN as well as zero
    // and negative sizes.
    if (!(b > 0.0f))
        return 0.0f;
    const float fSpeed = GetFloatValue(GROWTH_SPEED_SCALE);
    const float fNow = timeline.m_fNow;
    const float fOffset = static_cast<float>(GetIntValue(GROWTH_OFFSET));
    const CNode* pParent = GetParentNode();
    // A leaf before its start time keeps -1 up to the noise and clamp steps; an end result of 0
    // makes ComputeGrowth hide it.
    float fFraction = -1.0f;
    float t = 0.0f;
    bool bCurve = false;
    if (parent.m_bGrowing && pParent != nullptr)
    {
        const int nStyle = GetEnumValue(GROWTH_STYLE);
        if (nStyle == 2)
        {
            fFraction = parent.m_fFraction;
            record.m_fStartTime = parent.m_fStartTime;
            const float fLength = pParent->GetLength();
            // The parent's end value is scaled to the leaf: 0.5 with a size of 2 on a length of 10
            // gives 0.1.
            record.m_fEndValue = fLength > 0.0f ? parent.m_fEndValue * (m_fSize / fLength) : parent.m_fEndValue;
            record.m_bFollowsParent = true;
        }
        else if (nStyle == 1)
        {
            bParent = true;
            const float fDenominator = parent.m_fSpeed * timeline.m_fDistanceUnit;
            // A distance along the parent is turned into time. Start 0.5 on length 20 is 10; with
            // a speed times unit of 1 that is 10 frames, and a parent start of 5 plus an offset of
            // 3 gives 18.
            float fStart = std::max(GetFloatValue(GROWTH_START) * parent.m_fFinalLength, 0.0f);
            fStart = (fDenominator != 0.0f ? fStart / fDenominator : 0.0f) + parent.m_fStartTime + fOffset;
            // A leaf at 0.75 waits until the parent has grown a quarter of its length. Before
            // that, the place ComputeGrowth derives for this style would be negative.
            const float m = pParent->GetGrowthTimeAt(parent.m_fFinalLength * (1.0f - record.m_fPositionOnParent));
            fStart = std::max(fStart, m);
            record.m_fStartTime = fStart;
            if (fNow > fStart)
            {
                // Larger leaves take longer: speed 0.5, unit 0.2 and 20 frames cover 2, which is t
                // = 0.5 for a final size of 4.
                t = fSpeed * timeline.m_fSpeedUnit * (fNow - fStart) / b;
                bCurve = true;
            }
        }
        else if (nStyle == 0)
        {
            bInPlace = true;
            const float fReach = pParent->GetGrowthTimeAt(parent.m_fFinalLength * record.m_fPositionOnParent);
            const float fStart = fReach + fOffset;
            record.m_fStartTime = fStart;
            // A reach time of -1 is treated as "not reached", so the leaf does not start.
            if (fReach != -1.0f && fStart < fNow)
            {
                t = fSpeed * timeline.m_fSpeedUnit * (fNow - fStart) / b;
                bCurve = true;
            }
        }
        else
        {
            fFraction = 0.0f;
        }
    }
    else
    {
        const float fStart = fOffset;
        record.m_fStartTime = fStart;
        if (fNow > fStart)
        {
            t = std::min(std::max((fNow - fStart) * fSpeed * timeline.m_fSpeedUnit / b, 0.0f), 1.0f);
            bCurve = true;
        }
    }
    if (bCurve)
        fFraction = SampleCurve(GROWTH_SPEED_SCALE, std::isfinite(t) ? t : 0.0f);

    // Speed noise along the attach frame's axis.
    CGradientNoise noise(1, GetFloatValue(SPEED_NOISE_FREQUENCY), 1.0f);
    // The seed is doubled here but not for the wobble, so seed 3 folds in 6 here and 3 there.
    // Negative seeds count as 0.
    SRandomPosition position = 0;
    FoldSeed(position, static_cast<uint32_t>(std::max(GetIntValue(GROWTH_NOISE_SEED), 0)) * 2u);
    noise.Init(position);
    const LumVector3 q = record.m_vecAttachPoint + record.m_matAttachFrame.GetRow(2) * fFraction;
    const float e = noise.Fractal3D(q.x, q.y, q.z);
    // Noise from -0.81 to 0.81 maps onto 0 to 1, so 0 gives 0.5. The added term is proportional to
    // the fraction, so a fraction of 0 stays 0.
    fFraction += GetFloatValue(SPEED_NOISE_AMOUNT) * fFraction * SampleCurve(SPEED_NOISE_AMOUNT, fFraction) *
                 ((e + 0.81f) / 1.62f);
    // NaN would pass through the clamp below, because its comparisons are false.
    if (!std::isfinite(fFraction))
        fFraction = 0.0f;
    fFraction = std::min(std::max(fFraction, 0.0f), 1.0f);

    record.m_fCurlOffset = GetFloatValue(GROWTH_CURL) * SampleCurve(GROWTH_CURL, fFraction);
    record.m_fFoldOffset = GetFloatValue(GROWTH_FOLD) * SampleCurve(GROWTH_FOLD, fFraction);
    return fFraction;
}

// Each hidden exit also resets the first skin's counts, so the mesh of an earlier frame is not
// left behind.
void CLeafMeshNode::ComputeGrowth()
{
    // 1.
    SetGrowthHidden(false);
    if (!m_pGrowth || !m_pGrowth->m_bVisible || (m_ucPlacementFlags & PLACE_COLLISION_CHANGED) != 0)
    {
        SetGrowthHidden(true);
        m_sLod0.m_cFirst.ResetCounts();
        return;
    }
    SLeafMeshGrowthState& record = *m_pGrowth;
    // 2, 3.
    const CTreeModel* pModel = GetModel();
    const SLeafTimeline timeline = pModel != nullptr ? SLeafTimeline::From(pModel->m_sTimelineData) : SLeafTimeline();
    CNode* pParent = GetParentNode();
    const SLeafParentGrowth parent = ReadParentGrowth(pParent);
    bool bInPlace = false, bParentStyle = false;
    const float fFraction = ComputeGrowthFraction(timeline, parent, bInPlace, bParentStyle);
    record.m_fGrowthFraction = fFraction;
    if (fFraction <= 0.0f)
        SetGrowthHidden(true);
    // A hidden parent hides this leaf too, which carries the state down a chain of leaves.
    if (IsGrowthHidden() || pParent == nullptr || (pParent->GetModelFlags() & MODEL_NOT_GROWN) != 0)
    {
        SetGrowthHidden(true);
        m_sLod0.m_cFirst.ResetCounts();
        return;
    }
    // 4. The place on the part-grown parent.
    const float c = record.m_fPositionOnParent;
    const float g = parent.m_fFraction;
    float fPosition = c * g;
    // Keeps the leaf at a fixed place while the parent lengthens: place 0.4 on a parent grown to
    // 0.8 is 0.5 of the current length.
    if (bInPlace)
        fPosition = g > 0.0f ? c / g : c;
    else if (bParentStyle)
        fPosition = c - (1.0f - g);
    // 5, 6.
    LumVector3 point;
    LumMatrix3 F;
    LumVector3 speed;
    if (!AttachOf(*pParent).GetSpineFrameAt(*pParent, fPosition, 0.0f, m_nAnchorIndex, point, F, speed))
    {
        SetGrowthHidden(true);
        m_sLod0.m_cFirst.ResetCounts();
        return;
    }
    // Only a leaf without an anchor is turned around the parent; 0.25 is a quarter turn of 90
    // degrees.
    if (m_nAnchorIndex < 0)
        F.RotateZ(360.0f * record.m_fAngleOnParent);
    LumVector3 position = point;
    // 7, 8.
    const float fSize = record.m_fFinalSize * SampleCurve(GROWTH_SIZE, fFraction);
    // Taken before the extra turns below, because G is the orientation the leaf swings towards and
    // F becomes the one it starts from.
    const LumMatrix3 G = record.m_matRelativeFrame * F;
    // 9.
    if (m_nAnchorIndex >= 0)
        F.RotateY(90.0f);
    F.RotateX(90.0f * GetFloatValue(GROWTH_ORIENTATION));
    // 10.
    if ((m_ucLeafFlags & LEAF_WELD) != 0)
    {
        // The offset follows the parent's current radius: a distance of 0.2 at scale 0.5 is 0.1.
        const LumVector3 offset = record.m_vecOffsetDirection * (record.m_fOffsetDistance * parent.m_fScale);
        position += G.Transform(record.m_matInverseFinalFrame.Transform(offset));
    }
    // 11, 12.
    F = Blend(F, G, SampleCurve(GROWTH_ORIENTATION, fFraction));
    // The blend above can skew and shorten the rows, so they are squared up before the next blend.
    F.Orthonormalize();
    F = Blend(F, record.m_matFinalFrame, GetFloatValue(GROWTH_SMOOTHING));
    // 13. Wobble.
    const float w = GetFloatValue(WOBBLE_AMOUNT);
    if (w != 0.0f)
    {
        CGradientNoise noise(1, GetFloatValue(WOBBLE_FREQUENCY), 1.0f);
        SRandomPosition seed = 0;
        FoldSeed(seed, static_cast<uint32_t>(std::max(GetIntValue(GROWTH_NOISE_SEED), 0)));
        noise.Init(seed);
        // The wobble curve runs from the leaf's start to the timeline's end: length 100, start 20
        // and now 60 give u = 0.5. A zero span gives no wobble.
        const float fSpan = timeline.m_fLength - record.m_fStartTime;
        const float u = fSpan != 0.0f ? (timeline.m_fNow - record.m_fStartTime) / fSpan : 0.0f;
        if (u > 0.0f && std::isfinite(u))
        {
            const LumVector3 q = record.m_vecAttachPoint + record.m_matAttachFrame.GetRow(2) * (timeline.m_fNow / 300.0f);
            const float cw = SampleCurve(WOBBLE_AMOUNT, u);
            // Noise of 0.3 with a curve value of 1 and an amount of 0.5 turns the leaf by 5
            // degrees. The second angle reorders the coordinates to get a different value from the
            // same noise.
            const float fAngleX = noise.Fractal3D(q.x, q.y, q.z) / 0.6f * cw * 20.0f * w;
            const float fAngleY = noise.Fractal3D(q.y, q.z, q.x) / 0.6f * cw * 20.0f * w;
            F.RotateX(fAngleX);
            F.RotateY(fAngleY);
        }
    }
    // 14, 15.
    m_vecLeafPosition = position;
    // Overwrites the node's size with the current one; the final size stays in the record, so the
    // next frame does not build on this one.
    m_fSize = fSize;
    m_ucLeafFlags |= LEAF_GROWTH_BUILD;
    BuildLeafMeshes(m_nMeshId, m_sLod0, 0.0f, F, m_fSeasonTime, m_vecGroundNormal, LumVector3{});
    m_ucLeafFlags &= static_cast<uint8_t>(~LEAF_GROWTH_BUILD);
}
