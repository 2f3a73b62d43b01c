// Placement of a spine node: attachment on the parent, then the walk of the placement spines in
// equal steps under start angle, orientation, roll, jink, disturbance, bifurcation angles,
// forces and mesh collisions; the bifurcation decision, breaks and the keep rules. The force
// and collision steps are the ones the branch walk uses (GrowthForces.h).
//
// A Stop verdict ends the part's length at that step (L and the reported length shrink) but the
// walk goes on filling the remaining steps, so that the spine computation, which cuts the
// samples at the stop fraction, always resamples a complete placement spine. A Stop at the very
// first step leaves no branch: the node's geometry is cleared.
#include <algorithm>
#include <cmath>

#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/branch/GrowthForces.h"
#include "dadedor/details/Cap.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"

using namespace SpineValue;

namespace {

const LumVector3 kWorldUp{0.0f, 0.0f, 1.0f};

float Clamp(float x, float a, float b) { return x < a ? a : (x > b ? b : x); }

}  // namespace

const char* const CSpineNode::kSegmentsBoundedMessage = "1Spine segments limited to 4096.";

// Number of points in a placement spine. At least 2, because the walk divides by steps - 1: a
// request of 1 gives 2. Too large a request is cut to the limit and reported through bBounded.
int CSpineNode::PlacementSteps(int nAccuracy, bool& bBounded)
{
    bBounded = nAccuracy > kMaxSpineSegments;
    return std::max(2, std::min(nAccuracy, kMaxSpineSegments));
}

// Removes branch skins and caps but keeps the spine vertices and the fronds, which have their own
// ClearFronds.
void CSpineNode::ClearBranchGeometry()
{
    for (SSpineLod& record : m_vLods)
    {
        if (record.m_apParts[0])
            for (SSpineVertex& v : record.m_apParts[0]->m_vSpine)
            {
                // The ring range refers to the branch skin dropped below, so both must go together
                // or the vertex would point at rings that no longer exist.
                v.m_nRingStart = -1;
                v.m_nRingCount = 0;
            }
        for (int k = 0; k < PartCount(); ++k)
            if (SSpinePart* pPart = record.m_apParts[static_cast<size_t>(k)].get())
            {
                pPart->m_pBranchSkin.reset();
                pPart->m_pCap.reset();
            }
    }
}

void CSpineNode::ClearFronds()
{
    for (SSpineLod& record : m_vLods)
        for (auto& pPart : record.m_apParts)
            if (pPart)
            {
                for (SSpineVertex& v : pPart->m_vSpine)
                {
                    // As with the rings in ClearBranchGeometry, the guide range is voided along
                    // with the frond skins.
                    v.m_nGuideStart = -1;
                    v.m_nGuideCount = 0;
                }
                pPart->m_nFrondStart = pPart->m_nFrondEnd = -1;
                pPart->m_fFrondLength = pPart->m_fFrondLengthRange = pPart->m_fFrondStartDistance = 0.0f;
                pPart->m_nFrondIndexCount = pPart->m_nGuideVertices = pPart->m_nSkippedGuides = 0;
                pPart->m_nFrondCount = 0;
                pPart->m_pFrondSkin.reset();
                pPart->m_pFrondMeshSkin.reset();
                pPart->m_vFrondMeshPositions.clear();
            }
}

void CSpineNode::ClearSpineGeometry()
{
    // The vectors are emptied but stay allocated, so a non-null pointer does not prove that a
    // spine is present; its size has to be checked.
    for (auto& pSpine : m_apPlacementSpines)
        if (pSpine)
            pSpine->clear();
    EraseLods();
    m_boxNode.SetEmpty();
    m_uSpineFlags &= static_cast<uint8_t>(~FLAG_PLACED);
    m_fLength = 0.0f;
}

// Finds the node's place on its parent and then places the spine, drawn or walked. The flags are
// dropped first, so a placement that gives up early leaves the node without a valid position.
void CSpineNode::AttachToParent()
{
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_VALID_POSITION | STATE_HAS_SKIN));
    // Created on first need and kept afterwards; this method does not drop it when welding is
    // turned off.
    if (!m_pWeldRecord && GetBoolValue(WELDING_ENABLED))
        m_pWeldRecord = std::make_unique<SSpineAttachInfo>();
    if (ComputeFromParent(GetParentNode(), nullptr, nullptr))
    {
        // The weld record: where the node sits on a spine parent, for the weld's ray casts.
        if (m_pWeldRecord)
        {
            *m_pWeldRecord = SSpineAttachInfo();
            // With another kind of parent the record stays at the defaults just assigned, so
            // nothing from an earlier parent remains.
            if (const auto* pSpineParent = dynamic_cast<const CSpineNode*>(GetParentNode()))
            {
                LumVector3 p;
                LumMatrix3 f;
                float fParameter = 0.0f, fRadius = 0.0f;
                pSpineParent->FindAttachPointInfo(GetClampedStartPercent(), GetEditedAngle(), p, f, fParameter, fRadius,
                                                  m_pWeldRecord.get(), m_uiSeedId, nullptr, false);
            }
        }
        // Has to follow ComputeFromParent, and the lengths are zeroed before placement so that an
        // early return there does not leave old ones behind.
        m_vecUp = m_matFrame.GetRow(1);
        m_fLength = m_fReportedLength = m_fGeometryLength = 0.0f;
        if (m_pHandDrawn)
            PlaceHandDrawn();
        else
            PlaceAndCollide();
    }
    else
    {
        ClearSpineGeometry();
    }
    SetBoundingBox(m_boxNode);
}

// Length before the node's own size scalar, which PlaceAndCollide multiplies in. The relative
// style therefore divides by the parent's scalar: a parent 10 long with scalar 2 and a fraction of
// 0.5 gives 2.5.
float CSpineNode::ComputeLength() const
{
    const CNode* pParent = GetParentNode();
    const float fAbsolute = std::max(0.0f, std::fabs(GetFloatValue(SPINE_LENGTH)));
    if (GetEnumValue(LENGTH_STYLE) == 1 && pParent != nullptr)
    {
        const float fScale = pParent->GetSizeScalar();
        float f = fScale != 0.0f
                      ? std::max(0.0f, pParent->GetLength() * std::fabs(GetFloatValue(LENGTH_PERCENT))) / fScale
                      : 0.0f;
        // The absolute length doubles as the cap of a relative one: 2.5 with an absolute length of
        // 2 gives 2.
        if (GetBoolValue(LIMIT_LENGTH))
            f = std::min(f, fAbsolute);
        return std::isfinite(f) ? f : 0.0f;
    }
    return fAbsolute;
}

// Returns the primary radius and stores the secondary one in m_fSecondaryRadius. A parent radius
// of -1 means there is none to relate to, and the absolute branch is taken.
float CSpineNode::ComputeBaseRadius()
{
    float r = GetFloatValue(BRANCH_RADIUS);
    float fSecondary = r;
    const float rp = m_fParentRadius, r2p = m_fParentRadius2;
    if (rp != -1.0f && rp != 0.0f && GetEnumValue(RADIUS_STYLE) == 1)
    {
        const float s = m_fLocalSizeScalar + GetCommonOffset(COMMON_SIZE_SCALAR);
        // Must come before r is overwritten. With r = 0.5, s = 1, rp = 2 and r2p = 1.6 the
        // secondary radius is 0.8 and the primary one 1.
        fSecondary = s * r2p * r;
        r = s * r * rp;
    }
    else
    {
        r *= GetSizeScalar();
        fSecondary = r;
    }
    if (GetBoolValue(CLAMP_RADIUS))
    {
        // Each radius is held to its own counterpart on the parent; a negative value marks a
        // missing one and sets no limit.
        if (rp >= 0.0f)
            r = std::min(r, rp);
        if (r2p >= 0.0f)
            fSecondary = std::min(fSecondary, r2p);
    }
    m_fSecondaryRadius = std::isfinite(fSecondary) ? fSecondary : 0.0f;
    return std::isfinite(r) ? r : 0.0f;
}

// Reads m_fLength and m_fParentRadius2, so the length must be set before the call.
void CSpineNode::ComputeWeldZone()
{
    bool bWelded = GetBoolValue(WELDING_ENABLED) && GetBoolValue(GEOMETRY_BRANCH);
    if (bWelded)
    {
        const float r2p = m_fParentRadius2;
        if (GetEnumValue(WELDING_STYLE) >= 1)
        {
            // Zero at a start angle of 0.5 and 1 at either end, which stretches the zone from 1 to
            // 2.5 times: ratio 1 and parent radius 2 give 4 at the middle and 10 at an end.
            const float x = std::fabs(GetFloatValue(START_ANGLE) - 0.5f) * 2.0f;
            m_fWeldZoneLength = std::max(0.0f, GetFloatValue(WELDING_RATIO) * r2p * 2.0f * (x * x * 1.5f + 1.0f));
        }
        else
        {
            m_fWeldZoneLength = std::max(0.0f, GetFloatValue(WELDING_DISTANCE) * GetSizeScalar() +
                                                   (r2p == -1.0f ? 0.0f : r2p / 0.85f));
            // Only this style gives up the weld when its zone is longer than the branch.
            if (m_fWeldZoneLength > m_fLength)
                bWelded = false;
        }
    }
    if (bWelded)
        m_uSpineFlags |= FLAG_WELDED;
    else
        m_uSpineFlags &= static_cast<uint8_t>(~FLAG_WELDED);
}

// Amplitudes in degrees, zero when perturbance is off. Both streams are seeded even then, because
// the walk goes on drawing from them.
CSpineNode::SPerturbance CSpineNode::MakePerturbance() const
{
    SPerturbance p;
    const bool bPerturb = GetBoolValue(PERTURBANCE);
    p.m_fDisturbance = bPerturb ? GetFloatValue(DISTURBANCE) * 45.0f : 0.0f;
    p.m_fJinkAmount = bPerturb ? GetFloatValue(JINK_AMOUNT) * 90.0f : 0.0f;
    p.m_fJinkFrequency = bPerturb ? GetFloatValue(JINK_FREQUENCY) : 0.0f;
    const uint32_t uSeed = GetSeedValue(DISTURBANCE_SEED);
    FoldSeed(p.m_disturbanceStream, uSeed);
    FoldSeed(p.m_jinkStream, 7u * uSeed);
    return p;
}

// One draw per step decides whether the step jinks at all; the return value is the jink's
// amplitude in degrees, which Perturb then scales with a random sign and size.
float CSpineNode::DrawJink(SPerturbance& p, float P) const
{
    const float r = DrawRandom(p.m_jinkStream);
    return r < SampleCurve(JINK_FREQUENCY, P) * p.m_fJinkFrequency ? SampleCurve(JINK_AMOUNT, P) * p.m_fJinkAmount : 0.0f;
}

void CSpineNode::Perturb(SPerturbance& p, LumMatrix3& F, float P, float fJink) const
{
    const float u = SampleCurve(DISTURBANCE, P);
    // Drawn whatever the amplitudes are, so a zero amplitude does not shift the later draws.
    // Separate variables fix the order, which a single expression would leave open, and the same
    // seed would then no longer promise the same shape.
    const float r1 = DrawRandom(p.m_disturbanceStream), r2 = DrawRandom(p.m_jinkStream);
    const float r3 = DrawRandom(p.m_disturbanceStream), r4 = DrawRandom(p.m_jinkStream);
    // 2r - 1 maps a draw onto -1 to 1: a draw of 0.75 with a disturbance of 45 and a curve value
    // of 1 turns by 22.5 degrees.
    F.RotateY((2.0f * r1 - 1.0f) * p.m_fDisturbance * u + (2.0f * r2 - 1.0f) * fJink);
    F.RotateX((2.0f * r3 - 1.0f) * p.m_fDisturbance * u + (2.0f * r4 - 1.0f) * fJink);
}

// PlaceAndCollide's end of a fork of a walk of the given steps: dropped when the main arm stops
// before it or the fork lies at the last step, else the arms' alignments at it.
void CSpineNode::SettleBifurcation(int steps)
{
    const auto cancel = [this] { m_uSpineFlags &= static_cast<uint8_t>(~FLAG_BIFURCATED); };
    const int b = m_nBifurcationStep;
    // -1 means the main arm never stopped; without that test it would count as a stop before the
    // fork.
    if (m_afStopFraction[0] != -1.0f && m_afStopFraction[0] < m_fBifurcationSpot)
    {
        cancel();
    }
    else
    {
        // A stop of the main arm beyond the fork no longer matters once the two side arms carry on
        // from there.
        m_afStopFraction[0] = -1.0f;
        // The directions below read point b + 1 of each arm, so the fork needs at least one step
        // after it.
        if (b >= steps - 1)
        {
            cancel();
        }
        else
        {
            const auto dir = [&](int j) {
                const std::vector<SSpineVertex>& v = *m_apPlacementSpines[static_cast<size_t>(j)];
                return (v[static_cast<size_t>(b + 1)].m_vecPosition - v[static_cast<size_t>(b)].m_vecPosition)
                    .Normalized();
            };
            const LumVector3 t = dir(0), l = dir(1), r = dir(2);
            // Order: right with left, main with left, main with right. Arms 60 degrees apart give
            // 0.5, and anything beyond a right angle is held at 0.
            m_afAlignment = {std::max(0.0f, r.Dot(l)), std::max(0.0f, t.Dot(l)), std::max(0.0f, t.Dot(r))};
        }
    }
}

// PlaceAndCollide's start frame: the attach frame turned by the start angle, flipped to the
// unified side (FLAG_FLIPPED; sign -1 when flipped), aligned toward the world's up and rolled
// by the roll fRoll and its curve's start roll0.
LumMatrix3 CSpineNode::PlacementStartFrame(float& sign, float& fRoll, float& roll0)
{
    LumMatrix3 F = m_matFrame;
    // The start angle is a fraction of a half turn: 0.5 gives 90 degrees.
    F.RotateAxisAngle(LumVector3{-1.0f, 0.0f, 0.0f}, GetFloatValue(START_ANGLE) * 180.0f);
    m_uSpineFlags &= static_cast<uint8_t>(~FLAG_FLIPPED);
    if (GetBoolValue(UNIFY_ORIENTATION))
    {
        LumMatrix3 U = m_matFrame;
        // Undoes the node's turn around the parent, a fraction of a full circle (0.25 gives -90
        // degrees), so that nodes all round are compared with one common side.
        U.RotateZ(-(m_fAngleStartPercent + GetCommonOffset(COMMON_ROTATION)) * 360.0f);
        if (U.GetRow(1).Dot(F.GetRow(2)) < 0.0f)
        {
            m_uSpineFlags |= FLAG_FLIPPED;
            F.RotateZ(180.0f);
        }
    }
    F.RotateAxisAngle(LumVector3{0.0f, 0.0f, 1.0f}, 180.0f);
    // A flipped frame has been turned by half, so the later turns about Z take the opposite sign.
    sign = (m_uSpineFlags & FLAG_FLIPPED) != 0 ? -1.0f : 1.0f;
    const float fAlignment = GetFloatValue(ALIGNMENT);
    if (fAlignment != 0.0f && AngleBetween(F.GetRow(0), kWorldUp) > 0.001f)
    {
        const LumVector3 w = F.GetRow(2);
        const LumVector3 n = w.Cross(kWorldUp).Normalized();
        // m is the part of the world's up at right angles to the growth direction, the closest the
        // frame's first row can come to it by a turn about that direction.
        const LumVector3 m = n.Cross(w).Normalized();
        const float phi = AngleBetween(F.GetRow(0), m);
        LumMatrix3 A = F, Bm = F;
        // The angle has no sign, so both directions are tried and the one ending closer to the
        // world's up is kept. An alignment of 0.5 covers half the angle.
        A.RotateZ(phi * fAlignment * sign);
        Bm.RotateZ(-phi * fAlignment * sign);
        F = AngleBetween(Bm.GetRow(0), kWorldUp) < AngleBetween(A.GetRow(0), kWorldUp) ? Bm : A;
    }
    fRoll = GetFloatValue(ROLL);
    // Handed back so that the walk adds only the difference to the roll already applied here.
    roll0 = SampleCurve(ROLL, 0.0f);
    if (fRoll != 0.0f)
        F.RotateZ(fRoll * 180.0f * roll0 * sign);
    return F;
}

// Decides the fork, sets radius and length, builds the start frame, walks up to three placement
// spines, then settles breaks and fork. Values pass through members, so the order is fixed:
// ComputeWeldZone needs m_fLength, and the fork's place needs the weld zone. STATE_VALID_POSITION
// is set only at the very end.
void CSpineNode::PlaceAndCollide()
{
    // Setup.
    m_nBifurcationStep = -1;
    m_uSpineFlags &= static_cast<uint8_t>(~(FLAG_BIFURCATED | FLAG_BIFURCATED_COPY));
    // Set before the checks below, so a suppressed node, or one without length, counts as placed
    // although its spines are empty.
    m_uSpineFlags |= FLAG_PLACED;
    for (auto& pSpine : m_apPlacementSpines)
        if (pSpine)
            pSpine->clear();
    m_afStopFraction = {-1.0f, -1.0f, -1.0f};
    if (IsSuppressed())
        return;
    bool bBounded = false;
    const int steps = PlacementSteps(GetIntValue(SEGMENTS_ACCURACY), bBounded);
    if (bBounded)
        QueueMessage(kSegmentsBoundedMessage);
    m_nPlacementSteps = steps;

    // Bifurcation decision.
    SRandomPosition bifurcationStream = 0;
    FoldSeed(bifurcationStream, GetSeedValue(BIFURCATION_SEED));
    const uint32_t uForced = GetEditCode(BIFURCATED);
    bool bBifurcated = false;
    // An edit code of 0 leaves the fork to chance, 1 forces it and any other value prevents it.
    // Only the first case draws here, so forcing a fork also shifts the later draws from this
    // stream.
    if (uForced == 0)
        bBifurcated = DrawRandom(bifurcationStream) < GetFloatValue(BIFURCATION_CHANCE);
    else
        bBifurcated = uForced == 1;
    m_afArmAngleOffset = {0.0f, 0.0f};
    if (bBifurcated)
    {
        const float vr = NodeBitsToFloat(m_anAuxValues[2]), va = NodeBitsToFloat(m_anAuxValues[1]);
        const float r1 = DrawRandom(bifurcationStream), r2 = DrawRandom(bifurcationStream);
        const float r3 = DrawRandom(bifurcationStream), r4 = DrawRandom(bifurcationStream);
        m_afArmRadiusOffset = {(2.0f * r1 - 1.0f) * vr, (2.0f * r2 - 1.0f) * vr};
        m_afArmAngleOffset = {(2.0f * r3 - 1.0f) * va, (2.0f * r4 - 1.0f) * va};
        m_uSpineFlags |= FLAG_BIFURCATED | FLAG_BIFURCATED_COPY;
    }

    // Radius and length.
    m_fBaseRadius = ComputeBaseRadius();
    const float R0 = m_fBaseRadius;
    const float fTipRadius = std::max(0.0f, SampleCurve(BRANCH_RADIUS, 1.0f) * R0);
    float L = GetSizeScalar() * ComputeLength();
    // Written as a negated comparison so that a NaN length ends up here too.
    if (!(L > 0.0f) || !std::isfinite(L))
    {
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
        ClearBranchGeometry();
        m_uSpineFlags &= static_cast<uint8_t>(~(FLAG_BIFURCATED | FLAG_BIFURCATED_COPY));
        m_fLength = m_fReportedLength = 0.0f;
        return;
    }
    m_fReportedLength = L;
    // The walk covers more than the reported length: a length of 10 and a secondary parent radius
    // of 1.7 give 12 to walk and 10 reported.
    L += m_fParentRadius2 == -1.0f ? 0.0f : m_fParentRadius2 / 0.85f;
    m_fLength = L;
    // The points number one more than the segments between them: 12 over 5 points gives steps of
    // 3.
    const float h = L / static_cast<float>(steps - 1);

    // Start frame.
    const LumVector3 start = m_vecPosition;
    float sign = 1.0f, fRoll = 0.0f, roll0 = 0.0f;
    const LumMatrix3 S0 = PlacementStartFrame(sign, fRoll, roll0);
    LumMatrix3 F = S0;
    const LumVector3 ds = S0.GetRow(2), da = m_matFrame.GetRow(2);

    SPerturbance perturbance = MakePerturbance();

    ComputeWeldZone();

    // Bifurcation placement.
    float spread = 0.0f;
    if (IsBifurcated())
    {
        float N = GetFloatValue(BIFURCATION_SPOT);
        // Moves the fork past the weld zone with a quarter to spare: a zone of 4 on a length of 10
        // turns a spot of 0.3 into 0.5.
        if ((m_uSpineFlags & FLAG_WELDED) != 0 && m_fWeldZoneLength * 1.25f > L * N)
            N = m_fWeldZoneLength * 1.25f / L;
        // Held between step 2 and the last one; a fork on the last step is dropped later by
        // SettleBifurcation. m_fBifurcationSpot keeps the fraction as it was before this limit.
        m_nBifurcationStep =
            static_cast<int>(std::min(std::max(static_cast<float>(steps) * N, 2.0f), static_cast<float>(steps - 1)));
        m_fBifurcationSpot = N;
        spread = GetFloatValue(BIFURCATION_ANGLE);
    }

    GrowthForces::SForceSet forces(*this);
    const CTreeModel* pModel = GetModel();
    const int nIterations = GrowthForces::BoundedIterations(pModel != nullptr ? pModel->m_sTimelineData.m_nForceIterations : 1);
    std::array<int, 3> anPrune = {-1, -1, -1};
    LumMatrix3 Fb = S0;

    // The walk.
    for (int j = 0; j < 3 && (j == 0 || IsBifurcated()); ++j)
    {
        anPrune[static_cast<size_t>(j)] = -1;
        if (!m_apPlacementSpines[static_cast<size_t>(j)])
            m_apPlacementSpines[static_cast<size_t>(j)] = std::make_unique<std::vector<SSpineVertex>>();
        std::vector<SSpineVertex>& spine = *m_apPlacementSpines[static_cast<size_t>(j)];
        spine.assign(static_cast<size_t>(steps), SSpineVertex());
        const int b = m_nBifurcationStep;
        const float fSideAngle = j == 1 ? GetFloatValue(BIFURCATION_LEFT_ANGLE) : GetFloatValue(BIFURCATION_RIGHT_ANGLE);
        const float fTurnSign = j == 1 ? 1.0f : -1.0f;
        LumVector3 p = start;
        F = S0;
        int k0 = 0;
        if (j > 0)
        {
            const std::vector<SSpineVertex>& main = *m_apPlacementSpines[0];
            // Both arms share the main spine's points before b and start again at b itself, so the
            // main spine has to be walked first.
            std::copy(main.begin(), main.begin() + b, spine.begin());
            p = main[static_cast<size_t>(b)].m_vecPosition;
            F = main[static_cast<size_t>(b)].m_matFrame;
            k0 = b;
        }
        bool bPrune = false;
        for (int k = k0; k < steps; ++k)
        {
            const float P = static_cast<float>(k) / static_cast<float>(steps - 1);
            if (j > 0 && k == b)
            {
                m_fBifurcationRadius = std::max(0.0f, SampleCurve(BRANCH_RADIUS, P) * R0);
                // The arm's own angle plus half the spread, at most a right angle: 0.05 and a
                // spread of 0.2 give 0.15, or 27 degrees. The turn sign sends the two arms to
                // opposite sides.
                const float W = Clamp(fSideAngle + 0.5f * spread + m_afArmAngleOffset[static_cast<size_t>(j - 1)], 0.0f, 0.5f);
                F.RotateX(W * 180.0f * fTurnSign);
            }
            spine[static_cast<size_t>(k)].m_vecPosition = p;
            // The main arm's frame on arrival at the fork, before this step's forces and roll; the
            // arms are blended toward it below.
            if (j == 0 && k == b)
                Fb = F;
            const float jink = DrawJink(perturbance, P);
            if (j > 0 && k >= b)
            {
                const float q = SampleCurve(BIFURCATION_ANGLE, static_cast<float>(k - b) / static_cast<float>(steps - b));
                if (q != 1.0f)
                {
                    // A factor of 0 gives the main arm's frame at the fork, 1 leaves the arm
                    // alone. Blending the elements does not yield a pure rotation, hence the
                    // Orthonormalize.
                    for (int e = 0; e < 9; ++e)
                        F[e] = Fb[e] + (F[e] - Fb[e]) * q;
                    F.Orthonormalize();
                }
            }
            const LumVector3 d = F.GetRow(2);
            // Once a prune is reported, the rest of this arm is walked without forces and
            // collisions.
            if (!forces.vActive.empty() && !bPrune)
            {
                const LumVector3 D =
                    forces.Push(*this, nIterations, P, d, m_vecPosition, S0, p, F, ds, da).Normalized();
                const float alpha = AngleBetween(d, D);
                // For nearly equal directions there is hardly an axis to turn about, so the frame
                // is left as it is.
                if (alpha > 0.0001f)
                    GrowthForces::TurnFrame(F, d, D, alpha);
            }
            if (fRoll != 0.0f)
                F.RotateZ((SampleCurve(ROLL, P) - roll0) * fRoll * 180.0f);
            spine[static_cast<size_t>(k)].m_matFrame = F;
            // The frame is stored before this turn, which therefore shows in the position of the
            // next point and in the frames after it.
            Perturb(perturbance, F, P, jink);
            LumVector3 next = p + F.GetRow(2) * h;
            if (!forces.vActive.empty() && !bPrune)
            {
                const float radius = std::max(0.0f, SampleCurve(BRANCH_RADIUS, P) * R0);
                const unsigned uStep = GrowthForces::CollideStep(*this, forces, d, p, F, h, radius, fTipRadius,
                                                                 static_cast<float>(k) * h);
                // Ends the whole node, including arms already walked, and not just this one.
                if ((uStep & GrowthForces::STEP_ENDED) != 0)
                {
                    ClearSpineGeometry();
                    return;
                }
                if ((uStep & GrowthForces::STEP_PRUNE) != 0)
                {
                    bPrune = true;
                    // The cut goes to the point after the collision; on the last step there is
                    // none, and -1 means no cut.
                    anPrune[static_cast<size_t>(j)] = k + 1 < steps ? k + 1 : -1;
                }
                // F was changed by the collision, so the point computed from the old direction is
                // replaced.
                if ((uStep & GrowthForces::STEP_MOVED) != 0)
                    next = p + F.GetRow(2) * h;
                // Only an arm's first stop counts.
                if ((uStep & GrowthForces::STEP_STOP) != 0 && m_afStopFraction[static_cast<size_t>(j)] < 0.0f)
                {
                    if (!(P > 0.0f))
                    {
                        // Stopped at its base: nothing grows.
                        ClearSpineGeometry();
                        return;
                    }
                    m_afStopFraction[static_cast<size_t>(j)] = P;
                    // Stops of several arms multiply: 10 with the main arm stopped at 0.8 and the
                    // left one at 0.5 becomes 8, then 4. The step size h is not changed by this.
                    L *= P;
                    m_fLength = L;
                    m_fReportedLength = j < 2 ? L : std::min(m_fReportedLength, L);
                }
            }
            p = next;
        }
    }

    // After the walk: a fork that an arm's stop left too close to it is dropped.
    if (IsBifurcated())
    {
        const float s0 = m_afStopFraction[0], s1 = m_afStopFraction[1], s2 = m_afStopFraction[2];
        // The second test measures the distance from the fork to the nearer of two stopped arms:
        // with R0 = 0.2, a stop at 0.6, a fork at 0.5 and L = 10, 1.2 exceeds 1.0 and the fork
        // goes.
        if ((s0 > -1.0f && s0 < m_fBifurcationSpot) ||
            (s1 > -1.0f && s2 > -1.0f && R0 * 6.0f > std::fabs(std::min(s1, s2) - m_fBifurcationSpot) * L))
            m_uSpineFlags &= static_cast<uint8_t>(~FLAG_BIFURCATED);
    }
    if (!forces.KeepsBranch())
    {
        ClearSpineGeometry();
        return;
    }
    // Drawn on every walk that gets here, whether or not a break uses them.
    const float r5 = DrawRandom(bifurcationStream);
    const float r6 = DrawRandom(bifurcationStream);
    ComputeBreaks(anPrune, r6, r5);
    // Asked again because ComputeBreaks may have cancelled the fork.
    if (IsBifurcated())
        SettleBifurcation(steps);
    m_ucStateFlags |= STATE_VALID_POSITION;
}

// Turns prunes and the random or forced break into one cut per arm. a and b are draws that choose
// between the side arms. A cut at or below the fork takes the fork away, since nothing beyond it
// remains.
void CSpineNode::ComputeBreaks(const std::array<int, 3>& anPrune, float a, float b)
{
    for (SCut& cut : m_aCuts)
        cut = SCut();
    const auto cancel = [this] { m_uSpineFlags &= static_cast<uint8_t>(~FLAG_BIFURCATED); };
    const int nSteps = m_apPlacementSpines[0] ? static_cast<int>(m_apPlacementSpines[0]->size()) : 0;
    const float fLast = static_cast<float>(std::max(1, nSteps - 1));
    const int i0 = anPrune[0];
    // Without a fork m_nBifurcationStep is -1, just like an absent prune, so the equality alone
    // would prove nothing.
    if (i0 == m_nBifurcationStep && IsBifurcated())
        cancel();
    // A prune below the fork outranks any break: point 30 of 61 cuts at 0.5. A main arm prune
    // beyond a remaining fork is ignored, as the side arms have their own.
    if (i0 != -1 && (!IsBifurcated() || i0 < m_nBifurcationStep))
    {
        m_aCuts[0] = {static_cast<float>(i0) / fLast, true};
        cancel();
        return;
    }
    SRandomPosition breakStream = 0;
    FoldSeed(breakStream, GetSeedValue(BREAK_SEED));
    const uint32_t uCode = GetEditCode(BROKEN);
    // An edit code of 1 forces the break, any other non-zero code prevents it, and 0 compares the
    // chance with a draw.
    const bool bBroken = uCode != 0 ? uCode == 1 : GetFloatValue(BREAK_CHANCE) > DrawRandom(breakStream);
    if (bBroken)
    {
        float spot = GetFloatValue(BREAK_SPOT);
        // The break comes no closer to the base than the parent's radius: radius 1 on a length of
        // 4 raises the spot to at least 0.25.
        if (m_fParentRadius > 0.0f && m_fLength > 0.0f && m_fParentRadius / m_fLength > spot)
            spot = m_fParentRadius / m_fLength;
        if (spot > 0.0f)
        {
            if (!IsBifurcated())
            {
                m_aCuts[0] = {spot, true};
            }
            else if (static_cast<int>(fLast * spot) < m_nBifurcationStep)
            {
                cancel();
                m_aCuts[0] = {spot, true};
            }
            else
            {
                const auto breakArm = [&](int nArm, int nValue) {
                    const float v = GetFloatValue(nValue) + spot;
                    if (v > 0.0f)
                    {
                        // Kept between the fork and the tip. A spot of 0.6 with an arm offset of
                        // 0.1 cuts at 0.7; with 0.5 it reaches 1 and the arm stays whole.
                        const float c = std::min(std::max(v, m_fBifurcationSpot), 1.0f);
                        m_aCuts[static_cast<size_t>(nArm)] = {c, c < 1.0f};
                    }
                };
                switch (GetEnumValue(BIFURCATION_BREAK_STYLE))
                {
                case 0:
                    // One or both arms may break. The right one is spared only if the left was
                    // really cut and b is at least 0.5, so a failed left break always leads to a
                    // try on the right.
                    if (a < 0.5f)
                        breakArm(1, BIFURCATION_LEFT_BREAK);
                    if (!(b >= 0.5f && m_aCuts[1].m_bCut))
                        breakArm(2, BIFURCATION_RIGHT_BREAK);
                    break;
                case 1: breakArm(1, BIFURCATION_LEFT_BREAK); break;
                case 2: breakArm(2, BIFURCATION_RIGHT_BREAK); break;
                case 3:
                    breakArm(1, BIFURCATION_LEFT_BREAK);
                    breakArm(2, BIFURCATION_RIGHT_BREAK);
                    break;
                default: break;
                }
            }
        }
    }
    if (IsBifurcated() && !m_aCuts[0].m_bCut)
        for (int nArm = 1; nArm <= 2; ++nArm)
        {
            const int nPrune = anPrune[static_cast<size_t>(nArm)];
            if (nPrune == -1)
                continue;
            SCut& cut = m_aCuts[static_cast<size_t>(nArm)];
            cut.m_bCut = true;
            const int nArmSteps =
                m_apPlacementSpines[static_cast<size_t>(nArm)] ? static_cast<int>(m_apPlacementSpines[static_cast<size_t>(nArm)]->size()) : 0;
            const float fLimit = static_cast<float>(nPrune) / static_cast<float>(std::max(1, nArmSteps - 1));
            // The cut nearer to the base wins: a break at 0.7 and a prune at 0.5 give 0.5.
            if (cut.m_fPosition > fLimit)
                cut.m_fPosition = fLimit;
        }
}
