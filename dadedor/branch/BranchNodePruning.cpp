// The helpers the spine pass relies on: length and oriented start frame, start radius, break
// point, late noise, straightness and interior pruning.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dadedor/assets/Assets.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchSpineValues.h"
#include "dadedor/details/TargetNode.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/Noise1D.h"
#include "dadedor/node_core/SameWords.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

// Computes values and applies passes for a branch's spine, sharing state through the node's
// members. OrientAndMeasure reads the start radius for the length and turns the placement frame
// into the start frame, so the radius has to be set first. SetBreakPoint, ApplyLateNoise and
// ApplyStraightness work on the node's spine samples or spine length, so these must exist by then.
// The two shaping passes move sample positions first and turn the sample frames along the new
// segments afterwards. PassesInteriorPrune changes nothing and answers whether the branch is kept.
constexpr float kPi = 3.14159265358979f;

// Turns the frame in world space so that its Z row points along the unit direction (angles of
// 0.0001 degrees or less leave it), then orthonormalises it.
void TurnZRowToward(LumMatrix3& frame, const LumVector3& vecDirection)
{
    const LumVector3 z = frame.GetRow(2);
    const float fAngle = AngleBetween(z, vecDirection);
    if (fAngle > 0.0001f)
    {
        // Directly opposite directions have a zero cross product and so no axis. The X row then
        // serves, being perpendicular to Z, and the frame makes its half turn about it.
        LumVector3 axis = z.Cross(vecDirection).Normalized();
        if (axis == LumVector3{})
            axis = frame.GetRow(0).Normalized();
        frame = frame * AxisRotation(axis, fAngle);
    }
    frame.Orthonormalize();
}

}  // namespace

// Adds a share of the parent's attach length, a multiple of the start radius and an absolute
// length. The radius term keeps its sign, so the sum can be negative; OrientAndMeasure turns such
// a length into -1.
float CBranchNode::ComputeLength() const
{
    using namespace BranchSpineValue;
    float fParent = 0.0f;
    if (const CNode* pParent = GetParentNode())
    {
        const float fScale = pParent->GetSizeScalar();
        const float f = std::max(0.0f, AttachOf(*pParent).GetAttachLength(*pParent) *
                                           std::fabs(GetFloatValue(LENGTH_PERCENT_OF_PARENT)));
        // Takes the parent's size back out, as OrientAndMeasure multiplies the sum by this node's
        // own size. An attach length of 10 at 0.5 under a parent of size 2 gives 5 / 2 = 2.5; a
        // parent of size 0 adds nothing.
        fParent = fScale != 0.0f ? f / fScale : 0.0f;
    }
    const float fLength = fParent + GetFloatValue(LENGTH_PERCENT_OF_RADIUS) * m_fStartRadius +
                          std::fabs(GetFloatValue(BranchValue::SPINE_LENGTH_ABSOLUTE));
    return std::isfinite(fLength) ? fLength : 0.0f;
}

// Degrees from the edited fraction of a half turn: 0.5 gives 90. Hand-drawn spines get no tilt.
float CBranchNode::GetStartAngle() const
{
    if (m_pHandDrawn)
        return 0.0f;
    return GetFloatValue(BranchSpineValue::START_ANGLE) * 180.0f;
}

namespace {

using StartTurnWords = float[CBranchNode::SKeptStartTurns::kWords];

// The start frame's turns of OrientAndMeasure from the words they read (SKeptStartTurns's):
// matFrame gets the turned frame and fRoll the roll turned (degrees). Answers whether unify
// added its half turn.
bool TurnStartFrame(const StartTurnWords& afWords, LumMatrix3& matFrame, float& fRoll)
{
    LumMatrix3 placement;
    std::memcpy(placement.m_af, afWords, sizeof placement.m_af);
    const float fStartAngle = afWords[9], fEditedAngle = afWords[10], A = afWords[11], r = afWords[12];
    uint32_t uiFlags = 0;
    // The flags travel as raw bits in a float word, so they are copied out and not converted.
    std::memcpy(&uiFlags, &afWords[13], sizeof uiFlags);
    const bool bTurnX = (uiFlags & 1u) != 0, bUnify = (uiFlags & 2u) != 0, bHandDrawn = (uiFlags & 4u) != 0;

    fRoll = 0.0f;
    matFrame = placement;
    if (bTurnX)
        matFrame.RotateX(90.0f);

    // Tilt away from the parent's axis: row 2 turns toward row 1.
    TiltAboutMinusX(matFrame, fStartAngle);

    // The half turn about Z comes with or without "Unify": it puts the frame's X row on the
    // side where the weld rings start.
    bool bFlip = false;
    if (!bHandDrawn)
    {
        if (bUnify)
        {
            LumMatrix3 node = placement;
            // The edited angle is a fraction of a full turn: 0.25 turns the untilted placement by
            // -90 degrees. If its Y row then points against the tilted Z row, the frame gets the
            // extra half turn.
            node.RotateZ(fEditedAngle * -360.0f);
            if (node.GetRow(1).Dot(matFrame.GetRow(2)) < 0.0f)
            {
                bFlip = true;
                matFrame.RotateZ(180.0f);
            }
        }
        // After a unify flip this second half turn completes 360 degrees, so the X row ends where
        // the tilt left it. Neither half turn is counted in fRoll.
        matFrame.RotateZ(180.0f);
    }
    // A flipped frame takes alignment and roll in the opposite sense: a roll of 0.25 turns 45
    // degrees normally and -45 after a flip.
    const float s = bFlip ? -1.0f : 1.0f;

    const LumVector3 up{0.0f, 0.0f, 1.0f};
    if (A != 0.0f && AngleBetweenExceeds(matFrame.GetRow(0), up, 0.001f))
    {
        const LumVector3 z = matFrame.GetRow(2);
        // Up flattened into the plane across the Z row, the nearest to up that a turn about Z can
        // bring the X row. A vertical Z row leaves a zero vector, and alignment is skipped.
        const LumVector3 target = (up - z * up.Dot(z)).Normalized();
        if (target != LumVector3{})
        {
            // The angle has no sign, so both ways round are tried and the one leaving the X row
            // nearer to up wins, plus on a tie. With a = 90 and A = 0.5 the candidates are 45 and
            // -45 degrees.
            const float a = AngleBetween(matFrame.GetRow(0), target);
            // -a * A * s is -(a * A * s) to the bit.
            const CZTurnBothWays turns(a * A * s, matFrame);
            const bool bPlus = AngleBetweenNoWider(turns.PlusRow0(), up, turns.MinusRow0(), up);
            turns.Apply(bPlus, matFrame);
            fRoll += bPlus ? a * A * s : -a * A * s;
        }
    }

    if (r != 0.0f)
    {
        matFrame.RotateZ(r * 180.0f * s);
        fRoll += r * 180.0f * s;
    }
    return bFlip;
}

// The words of TurnStartFrame: the frame's nine, the start angle, the edited angle, the
// alignment, the roll, the flags' bits and two zeros. Four words a store where there are SSE
// lanes, so that SameWords' four-word loads take each group straight from its store (a load
// over several smaller stores waits until they have left for the cache).
void StoreStartTurnWords(StartTurnWords& afWords, const LumMatrix3& frame, float fStartAngle, float fEditedAngle,
                         float fAlignment, float fRoll, uint32_t uiFlags)
{
    static_assert(CBranchNode::SKeptStartTurns::kWords == 16, "four groups of four words");
#if defined(__SSE2__)
    _mm_storeu_ps(afWords, _mm_loadu_ps(frame.m_af));
    _mm_storeu_ps(afWords + 4, _mm_loadu_ps(frame.m_af + 4));
    _mm_storeu_ps(afWords + 8, _mm_setr_ps(frame.m_af[8], fStartAngle, fEditedAngle, fAlignment));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(afWords + 12),
                     _mm_setr_epi32(static_cast<int>(NodeFloatToBits(fRoll)), static_cast<int>(uiFlags), 0, 0));
#else
    std::memcpy(afWords, frame.m_af, sizeof frame.m_af);
    afWords[9] = fStartAngle, afWords[10] = fEditedAngle, afWords[11] = fAlignment, afWords[12] = fRoll;
    std::memcpy(&afWords[13], &uiFlags, sizeof uiFlags);
    // The caller's array starts uninitialised and all sixteen words are compared, so the padding
    // must be written too.
    afWords[14] = afWords[15] = 0.0f;
#endif
}

}  // namespace

float CBranchNode::OrientAndMeasure(LumMatrix3& matFrame, float& fRoll)
{
    using namespace BranchSpineValue;
    float fLength = GetSizeScalar() * ComputeLength();
    // Here the length follows from the circumference and replaces the one computed above. A radius
    // of 0.5, ratio 1 and V scale 2 give 3.14 / 2 = 1.57. A zero or non-finite denominator counts
    // as 1.
    if (GetBoolValue(MATCH_ONE_V_TILE))
    {
        STextureMappingSettings settings;
        GetTextureMappingSettings(settings);
        float fRatio = 1.0f;
        if (const CTreeModel* pModel = GetModel())
            fRatio = pModel->GetAssets().GetMaterialAspectRatio(m_nMaterialId);
        float fDenominator = fRatio * settings.m_fVScale;
        if (fDenominator == 0.0f || !std::isfinite(fDenominator))
            fDenominator = 1.0f;
        fLength = m_fStartRadius * 2.0f * kPi / fDenominator;
    }

    // Parents whose frame's Z row is their up or axis direction (the Tree, zones, targets,
    // stitches, meshes without an anchor) turn the start frame as the Tree does, so that a
    // "Start angle" of 0.5 runs along that direction.
    const CNode* pParent = GetParentNode();
    bool bTurnX = false;
    if (pParent != nullptr && !m_pHandDrawn)
    {
        const SNodeKind& kind = pParent->GetKind();
        bTurnX = &kind == &TargetKind() || kind.Has(NODE_KIND_TREE_ROOT | NODE_KIND_GROUND | NODE_KIND_JOINS_PARENT) ||
                 (kind.Has(NODE_KIND_MESH_SURFACE) && m_nAnchorIndex < 0);
    }
    const float fStartAngle = GetStartAngle();
    const bool bUnify = !m_pHandDrawn && GetBoolValue(UNIFY);
    // Read only with unify, so that editing the angle without it leaves the words, and with them
    // the kept turns, unchanged.
    const float fEditedAngle = bUnify ? GetEditedAngle() : 0.0f;
    const float fAlignment = m_pHandDrawn ? 0.0f : GetFloatValue(ALIGNMENT);
    const float fRollValue = GetFloatValue(ROLL);
    const uint32_t uiFlags = (bTurnX ? 1u : 0u) | (bUnify ? 2u : 0u) | (m_pHandDrawn ? 4u : 0u);
    // The words the turns read (TurnStartFrame's); the turns kept for the same words are taken.
    StartTurnWords afWords;
    StoreStartTurnWords(afWords, m_matFrame, fStartAngle, fEditedAngle, fAlignment, fRollValue, uiFlags);
    SKeptStartTurns& kept = m_keptStartTurns;
    // Any new input to TurnStartFrame has to become one of these words, or a change to it would go
    // on returning the old frame. The length is not among the kept results and is worked out on
    // each call.
    if (!kept.bKept || !SameWords<CBranchNode::SKeptStartTurns::kWords>(kept.afWords, afWords))
    {
        kept.bFlip = TurnStartFrame(afWords, kept.matFrame, kept.fRoll);
        std::memcpy(kept.afWords, afWords, sizeof afWords);
        kept.bKept = true;
    }
    matFrame = kept.matFrame;
    fRoll = kept.fRoll;
    // Set from the kept result as well, so the flag matches the returned frame on both paths.
    m_bWeldRingTurned = kept.bFlip;
    // -1 tells the caller that there is no usable length; the frame and roll are filled in
    // regardless.
    return (fLength > 0.0f && std::isfinite(fLength)) ? fLength : -1.0f;
}

// A kept start is returned without comparing any inputs, so whoever owns pKeep must clear m_bKept
// when they change. That path also leaves m_bWeldRingTurned as it stands. A length of -1 is kept
// like any other.
float CBranchNode::OrientAndMeasureKept(LumMatrix3& matFrame, float& fRoll, SOrientedStart* pKeep)
{
    if (pKeep != nullptr && pKeep->m_bKept)
    {
        matFrame = pKeep->m_matFrame;
        fRoll = pKeep->m_fRoll;
        return pKeep->m_fLength;
    }
    const float fLength = OrientAndMeasure(matFrame, fRoll);
    if (pKeep != nullptr)
        *pKeep = SOrientedStart{matFrame, fRoll, fLength, true};
    return fLength;
}

float CBranchNode::ComputeStartRadius() const
{
    using namespace BranchSpineValue;
    // While this flag is set, the radius already stored is the answer and nothing is derived from
    // the parent.
    if (m_bGrowthReskin)
        return m_fStartRadius;
    const CNode* pParent = GetParentNode();
    if (IsExtension())
    {
        // An extension continues the radius at the end of the parent spine it follows.
        if (const auto* pBranch = dynamic_cast<const CBranchNode*>(pParent))
        {
            const SpineVertexList* pSpine = nullptr;
            const CNodeSkin* pSkin = nullptr;
            const CNodeSkin* pBlend = nullptr;
            bool bThin = false, bBroken = false;
            pBranch->GetArmGeometry(GetArmIndex(), 0, pSpine, pSkin, pBlend, bThin, bBroken);
            if (pSpine != nullptr && !pSpine->empty())
                return std::max(0.0f, pSpine->back().m_fRadius);
        }
        return 0.0f;
    }
    // A parent radius below 0 means the parent gave none: it adds nothing.
    const float fLimit = m_fParentRadius;
    float fParentRadius = fLimit;
    // Exactly -1 means no limit was given, so the parent is asked for its radius at the start
    // position. Other negative limits end up as a parent radius of 0 below.
    if (fLimit == -1.0f && pParent != nullptr)
    {
        float fSecond = 0.0f;
        fParentRadius = AttachOf(*pParent).GetRadiusAt(*pParent, GetClampedStartPercent(), m_uiSeedId, fSecond);
    }
    if (!(fParentRadius > 0.0f))
        fParentRadius = 0.0f;
    const float fPlacementSize = GetLocalSizeScalar() + GetCommonOffset(COMMON_SIZE_SCALAR);
    float r = std::max(0.0f, GetFloatValue(BranchValue::RADIUS_PERCENT_OF_PARENT)) * fParentRadius * fPlacementSize;
    // Caps only the share taken from the parent; the absolute radius is added afterwards and may
    // exceed the limit unless the clamp is on. With limit 2, a share of 3 becomes 2, an absolute
    // 0.5 makes 2.5, and the clamp brings it back to 2.
    if (fLimit >= 0.0f)
        r = std::min(r, fLimit);
    r += GetSizeScalar() * std::max(0.0f, GetFloatValue(BranchValue::RADIUS_ABSOLUTE));
    if (GetBoolValue(RADIUS_CLAMP_TO_PARENT) && fLimit >= 0.0f)
        r = std::min(r, fLimit);
    return (std::isfinite(r) && r > 0.0f) ? r : 0.0f;
}

// Blends from the floor to 1 by the curve: with a floor of 0.2, a curve value of 0.5 gives 0.6.
float CBranchNode::GetRadiusScaleAt(float t) const
{
    const float b = SampleCurve(BranchValue::RADIUS_ABSOLUTE, t);
    return (1.0f - b) * m_fRadiusFloor + b;
}

void CBranchNode::SetBreakPoint(int nCutIndex)
{
    using namespace BranchSpineValue;
    m_bBroken = false;
    m_fBreakPoint = -1.0f;
    // A cut index overrides the break settings and becomes a fraction of the spine: index 3 of 11
    // samples gives 0.3. With fewer than two samples the branch stays unbroken.
    if (nCutIndex >= 0)
    {
        const size_t n = m_vSpineSamples.size();
        if (n >= 2)
        {
            m_bBroken = true;
            m_fBreakPoint = std::min(1.0f, static_cast<float>(nCutIndex) / static_cast<float>(n - 1));
        }
        return;
    }
    SRandomPosition position = 0;
    FoldSeed(position, static_cast<uint32_t>(GetIntValue(BREAK_SEED)));
    // State 0 leaves the break to chance, 1 forces it, and other values mean no break.
    const uint32_t uiState = m_aValues[BREAK_BROKEN].GetEditValue(m_vEdits);
    bool bBreak = false;
    if (uiState == 0)
        bBreak = GetFloatValue(BREAK_CHANCE) > DrawRandom(position);
    else if (uiState == 1)
        bBreak = true;
    if (!bBreak)
        return;
    float fSpot = GetFloatValue(BREAK_SPOT);
    // Keeps the break at least one parent radius along the spine: radius 1 on a length of 10
    // raises a spot of 0.05 to 0.1.
    if (m_fParentRadius > 0.0f && m_fSpineLength > 0.0f)
        fSpot = std::max(fSpot, m_fParentRadius / m_fSpineLength);
    if (fSpot > 0.0f && std::isfinite(fSpot))
    {
        m_bBroken = true;
        m_fBreakPoint = fSpot;
    }
}

void CBranchNode::ApplyLateNoise(float fAmount)
{
    using namespace BranchSpineValue;
    SpineSampleList& v = m_vSpineSamples;
    const size_t n = v.size();
    if (n < 2)
        return;
    // The noise fades in over the first three start radii of length, which holds the base nearly
    // in place. A zero radius means no fade.
    const float F = m_fStartRadius > 0.0f ? 3.0f * m_fStartRadius : 0.0f;
    SRandomPosition position = 0;
    FoldSeed(position, static_cast<uint32_t>(GetIntValue(NOISE_SEED) + 1000));
    float afTable1[kNoise1DSize], afTable2[kNoise1DSize];
    BuildNoise1D(afTable1, position);
    BuildNoise1D(afTable2, position);
    const float T = GetFloatValue(LATE_NOISE_TURBULENCE);
    const float S = std::sqrt(std::min(std::max(GetFloatValue(LATE_NOISE_SMOOTH), 0.0f), 1.0f));
    LumVector3 previous;
    for (size_t i = 0; i < n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        float g = 0.0f, h = 0.0f;
        SampleNoise1DPair(afTable1, afTable2, t * T, &g, &h);
        float w = SampleCurve(LATE_NOISE_AMOUNT, t);
        if (F > 0.0f)
        {
            const float f = std::min(t * m_fSpineLength / F, 1.0f);
            // A logistic ramp: about 0.0025 at the start, 0.5 halfway and 0.9975 at the end of the
            // fade.
            w *= 1.0f / (1.0f + std::exp(-(12.0f * f - 6.0f)));
        }
        const LumVector3 offset = (v[i].m_matFrame.GetRow(0) * g + v[i].m_matFrame.GetRow(1) * h) * (fAmount * w);
        // Each offset is pulled toward the previous smoothed one. At S = 0 the noise passes
        // unchanged; at S = 1 the offsets stay at their zero start and nothing moves.
        const LumVector3 o = offset + (previous - offset) * S;
        previous = o;
        v[i].m_vecPosition = v[i].m_vecPosition + o;
    }
    // Runs after all positions have moved, since each frame points at the next sample's final
    // place. The last sample has no next one and copies its neighbour's frame.
    for (size_t i = 1; i < n; ++i)
        TurnZRowToward(v[i - 1].m_matFrame, (v[i].m_vecPosition - v[i - 1].m_vecPosition).Normalized());
    v[n - 1].m_matFrame = v[n - 2].m_matFrame;
}

void CBranchNode::ApplyStraightness()
{
    // The setting scales to degrees: 0.2 lets directions within 9 degrees of the run's first
    // sample count as one straight run.
    const float fThreshold = GetFloatValue(BranchSpineValue::STRAIGHTNESS) * 45.0f;
    SpineSampleList& v = m_vSpineSamples;
    const size_t n = v.size();
    if (!(fThreshold > 0.0f) || n < 2)
        return;
    size_t j = 0;
    while (j + 1 < n)
    {
        size_t l = j + 1;
        // Compares with the run's first sample and not the previous one, so a slow steady bend
        // still ends the run.
        while (l < n - 1 && AngleBetween(v[l].m_matFrame.GetRow(2), v[j].m_matFrame.GetRow(2)) <= fThreshold)
            ++l;
        const LumVector3 A = v[j].m_vecPosition;
        const LumVector3 axis = v[l].m_vecPosition - A;
        const float fAxis = axis.Dot(axis);
        // Drops the inner samples onto the chord from j to l, leaving two at each end in place to
        // soften the joins. With j = 0 and l = 6, samples 2 to 4 move and the next run starts at
        // 8. A chord of zero length is skipped, as it would divide by zero.
        if (fAxis > 0.0f)
            for (size_t k = j + 2; k + 2 <= l; ++k)
                v[k].m_vecPosition = A + axis * ((v[k].m_vecPosition - A).Dot(axis) / fAxis);
        j = l + 2;
    }
    // The frames are turned only now because the run search above reads their old directions.
    for (size_t i = 0; i + 1 < n; ++i)
        TurnZRowToward(v[i].m_matFrame, (v[i + 1].m_vecPosition - v[i].m_vecPosition).Normalized());
    v[n - 1].m_matFrame = v[n - 2].m_matFrame;
}

// Answers true to keep the branch. It climbs the ancestors, at each level comparing the branch's
// start and direction with the middle of the parent's siblings from the same generator, and one
// failing level prunes it.
bool CBranchNode::PassesInteriorPrune(float fAmount, const LumVector3& vecDirection) const
{
    if (m_pHandDrawn || IsExtension())
        return true;
    const CNode* pA = GetParentNode();
    const CNode* pG = pA != nullptr ? pA->GetParentNode() : nullptr;
    LumVector3 own = m_vecPosition;
    // A welded branch is measured from one start radius behind the weld's centre, against its
    // direction.
    if (IsWelded())
        own = m_pWeld->m_vecCentre - vecDirection * m_fStartRadius;
    float t = GetClampedStartPercent();
    while (pA != nullptr && pG != nullptr)
    {
        LumVector3 sum;
        int nCount = 0;
        // The parent itself is among these children. Those without an attach point at t are left
        // out of the mean.
        for (unsigned int i = 0; i < pG->GetChildCount(); ++i)
        {
            auto* pChild = dynamic_cast<CNode*>(pG->GetChild(i));
            if (pChild == nullptr || pChild->GetGenerator() != pA->GetGenerator())
                continue;
            LumVector3 point;
            LumMatrix3 frame, attach;
            float fParameter = 0.0f, fRadius = 0.0f;
            if (AttachOf(*pChild).FindAttachPoint(*pChild, t, 0.0f, -1, point, frame, attach, fParameter, fRadius,
                                                  nullptr, pChild->GetSeedId(), nullptr, false))
            {
                sum = sum + point;
                ++nCount;
            }
        }
        // A single point has no interior around it. This ends the whole climb, so higher levels
        // are not tested.
        if (nCount < 2)
            return true;
        const LumVector3 D = sum * (1.0f / static_cast<float>(nCount)) - own;
        const float fDistance = D.Length();
        const float fLength = pG->GetLength();
        const float v = fLength > 0.0f ? fDistance / fLength : 1.0f;
        const float fCos = fDistance > 0.0f ? vecDirection.Dot(D * (1.0f / fDistance)) : 0.0f;
        // Branches near the middle or pointing toward it go first. At a quarter of the
        // grandparent's length, sqrt(v) is 0.5: pointing outward gives 0.5, sideways 0.25 and
        // straight inward 0, so an amount of 0.3 prunes the last two.
        if (fAmount > std::sqrt(v) * (1.0f - (fCos + 1.0f) * 0.5f))
            return false;
        // Taken before pA moves up: it is where pA starts on pG, the place at which the next
        // level's siblings are sampled.
        t = pA->GetClampedStartPercent();
        pA = pG;
        pG = pG->GetParentNode();
    }
    return true;
}
