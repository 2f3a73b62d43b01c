// Hand-drawn spine nodes: the drawn control points in world space, sampled as a chain of cubic
// segments and evened out by length, a frame per point, and the walk that re-grows the main
// placement spine along that shape under disturbance, jink, forces and collisions.
#include <algorithm>
#include <cmath>

#include "dadedor/branch/GrowthForces.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumPolyline.h"

using namespace SpineValue;

namespace {

const LumVector3 kWorldUp{0.0f, 0.0f, 1.0f};

// A unit vector perpendicular to d, from the candidates in order (zero when d is zero).
LumVector3 PerpendicularTo(const LumVector3& d, const LumVector3& a, const LumVector3& b)
{
    // Each candidate loses its part along d, which leaves a perpendicular remainder only while d
    // has unit length. A candidate parallel to d leaves nothing and the next one is tried. The
    // fixed X and Y axes come last because a unit d cannot be parallel to both.
    for (const LumVector3& c : {a, b, LumVector3{1.0f, 0.0f, 0.0f}, LumVector3{0.0f, 1.0f, 0.0f}})
    {
        const LumVector3 p = (c - d * c.Dot(d)).Normalized();
        if (p != LumVector3{})
            return p;
    }
    return LumVector3{};
}

}  // namespace

// Both settings count in half turns, so a value of 0.5 turns by 90 degrees. The product is not
// commutative; PlaceHandDrawn puts the result to the left of the node frame, so these turns act in
// the node's own axes.
LumMatrix3 CSpineNode::GetRollFrame() const
{
    LumMatrix3 A, B;
    A.RotateAxisAngle(LumVector3{-1.0f, 0.0f, 0.0f}, GetFloatValue(START_ANGLE) * 180.0f);
    B.RotateAxisAngle(LumVector3{0.0f, -1.0f, 0.0f}, GetFloatValue(ROLL) * 180.0f);
    return B * A;
}

void CSpineNode::SampleBezierChain(const std::vector<LumVector3>& P, int n, std::vector<LumVector3>& vOut)
{
    vOut.clear();
    // Whole segments only: a count that is not 3k + 1 drops the points past the last segment.
    const int k = P.size() >= 4 ? static_cast<int>((P.size() - 1) / 3) : 0;
    // At least two samples are needed because the parameter divides by n - 1. The output is
    // already cleared, so callers see an empty list when there is nothing to sample.
    if (k == 0 || n < 2)
        return;
    const int last = 3 * k;
    vOut.reserve(static_cast<size_t>(n));
    for (int s = 0; s < n; ++s)
    {
        const float a = static_cast<float>(s) / static_cast<float>(n - 1);
        // l is the index of the segment's first control point. With 7 points k is 2 and last is 6:
        // a = 0.25 gives l = 0 and u = 0.5, and a = 0.5 gives l = 3 and u = 0. At a = 1 l reaches
        // 6, where reading P[l + 3] would run past the end, so the end point is copied instead.
        const int l = std::min(3 * static_cast<int>(a * static_cast<float>(k)), last);
        if (l >= last)
        {
            vOut.push_back(P[static_cast<size_t>(last)]);
            continue;
        }
        const float u = a * static_cast<float>(k) - static_cast<float>(l / 3);
        const float v = 1.0f - u;
        const size_t i = static_cast<size_t>(l);
        vOut.push_back(P[i] * (v * v * v) + P[i + 1] * (3.0f * u * v * v) + P[i + 2] * (3.0f * u * u * v) +
                       P[i + 3] * (u * u * u));
    }
}

// Carries a frame from point to point, starting at A, with row 2 along the step to the next point.
// Each frame is built from the one before it, so the points must be visited in order.
void CSpineNode::ComputeDrawnFrames(const std::vector<LumVector3>& C, const LumMatrix3& A,
                                    std::vector<LumMatrix3>& vFrames) const
{
    const size_t n = C.size();
    vFrames.assign(n, A);
    if (n < 2)
        return;
    const float fAlignment = GetFloatValue(ALIGNMENT);
    const float fRoll0 = SampleCurve(ROLL, 0.0f);
    LumMatrix3 P = A;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const LumVector3 d = (C[i + 1] - C[i]).Normalized();
        const LumVector3 z = P.GetRow(2);
        LumMatrix3 G = P;
        // A step of no length, or one that continues straight on, keeps the previous frame whole,
        // without alignment or roll. The zero and dot tests come first, so AngleBetween is not
        // asked about those cases.
        if (!(d == LumVector3{} || z == LumVector3{} || d.Dot(z) >= 1.0f || AngleBetween(d, z) < 0.001f))
        {
            // A spine that doubles back has no cross product: the previous up axis, made
            // perpendicular, takes its place.
            LumVector3 y = d.Cross(z).Normalized();
            if (y == LumVector3{})
                y = PerpendicularTo(d, P.GetRow(1), P.GetRow(0));
            const LumVector3 x = y.Cross(d).Normalized();
            G.SetRow(0, x);
            G.SetRow(1, y);
            G.SetRow(2, d);
            // Row 1 is the axis the spine bends about, so it flips when the curve changes from
            // bending one way to the other. The half turn keeps row 0 on the side it had before.
            // The first point is exempt because its predecessor is the starting frame A, not a
            // drawn step.
            if (i > 0 && AngleBetween(x, P.GetRow(0)) > 90.0f)
                G.RotateZ(180.0f);
            if (fAlignment != 0.0f && AngleBetween(G.GetRow(0), kWorldUp) > 0.001f)
            {
                // Only the first point leans towards world up, by the alignment fraction. Later
                // points follow the previous row 0 in full, which passes that first choice along
                // the spine.
                const LumVector3 reference = i == 0 ? kWorldUp : P.GetRow(0);
                const float fFactor = i == 0 ? fAlignment : 1.0f;
                const LumVector3 w = G.GetRow(2);
                const LumVector3 nrm = w.Cross(reference).Normalized();
                // A reference along the spine names no side: no alignment.
                if (nrm != LumVector3{})
                {
                    // m is the reference with its part along the spine removed, the closest
                    // direction row 0 can reach by turning about the spine.
                    const LumVector3 m = nrm.Cross(w).Normalized();
                    const float phi = AngleBetween(G.GetRow(0), m);
                    // The angle carries no sign, so both directions are tried and the one ending
                    // nearer the reference is kept. With phi = 40 and a factor of 0.5 the
                    // candidates turn by +20 and -20 degrees, leaving row 0 either 20 or 60
                    // degrees from m.
                    LumMatrix3 G1 = G, G2 = G;
                    G1.RotateZ(phi * fFactor);
                    G2.RotateZ(-phi * fFactor);
                    G = AngleBetween(G2.GetRow(0), reference) < AngleBetween(G1.GetRow(0), reference) ? G2 : G1;
                }
            }
            // The twist follows the curve's change since the start, so a constant curve adds none
            // and a rise of 0.2 turns this frame by 1 degree. With alignment on, the next point
            // aligns to this turned row 0, so the twists add up.
            G.RotateZ((SampleCurve(ROLL, static_cast<float>(i) / static_cast<float>(n - 1)) - fRoll0) * 5.0f);
        }
        vFrames[i] = G;
        P = G;
    }
    // The last point has no outgoing step to take a direction from.
    vFrames[n - 1] = vFrames[n - 2];
}

// Rebuilds the drawn shape for the node's present position, frame and size, then hands it to
// CollideWithObjects as turns between neighbouring frames. With no record or fewer than two
// points, existing geometry stays untouched.
void CSpineNode::PlaceHandDrawn()
{
    const SHandDrawnRecord* pRecord = m_pHandDrawn.get();
    if (pRecord == nullptr || pRecord->m_vTransformedControlPoints.size() < 2)
        return;
    const std::vector<LumVector3>& vLocal = pRecord->m_vTransformedControlPoints;
    const size_t c = vLocal.size();
    // 2. - 3.
    const LumMatrix3 M = GetRollFrame() * m_matFrame;
    LumMatrix3 A;
    if (CNode* pParent = GetParentNode())
    {
        LumVector3 P;
        LumMatrix3 attach;
        float fParameter = 0.0f, fRadius = -1.0f;
        // Of the values passed by reference here only A is read later, as the starting frame for
        // ComputeDrawnFrames. Without a parent it keeps its default value.
        AttachOf(*pParent).FindAttachPoint(*pParent, m_fAbsoluteStartPercent, m_fAngleStartPercent, m_nAnchorIndex, P,
                                           A, attach, fParameter, fRadius, nullptr, m_uiSeedId, m_pGenerator, true);
    }
    // 4. - 5.
    if (!m_pDrawnSpine)
        m_pDrawnSpine = std::make_unique<SSpineHandDrawn>();
    SSpineHandDrawn& drawn = *m_pDrawnSpine;
    drawn.m_matControlPoints = M;
    float g = GetSizeScalar();
    // The shape scales by the ratio to the stored size: 3 now against 2 stored gives 1.5. A stored
    // zero skips the division.
    if (pRecord->m_fStartSizeScalar != 0.0f)
        g /= pRecord->m_fStartSizeScalar;
    // Offsets count only when there is one for each control point; otherwise the whole set is
    // ignored, which also keeps the index in range.
    const bool bOffsets = pRecord->m_vControlPointOffsets.size() == c;
    drawn.m_vWorldControlPoints.resize(c);
    for (size_t i = 0; i < c; ++i)
    {
        const LumVector3 p = bOffsets ? vLocal[i] + pRecord->m_vControlPointOffsets[i] : vLocal[i];
        // Offsets are added before the rotation and scaling, so they turn and grow with the shape.
        // The position goes in last, making it the centre of the scaling.
        drawn.m_vWorldControlPoints[i] = m_vecPosition + M.Transform(p) * g;
    }
    // 6. - 7. Fewer than one whole segment, or a too small accuracy, leave nothing to sample.
    bool bBounded = false;
    const int n = PlacementSteps(GetIntValue(SEGMENTS_ACCURACY), bBounded);
    if (bBounded)
        QueueMessage(kSegmentsBoundedMessage);
    std::vector<LumVector3> vSamples;
    SampleBezierChain(drawn.m_vWorldControlPoints, n, vSamples);
    drawn.m_vSpinePoints.clear();
    const float fLength = vSamples.size() >= 2 ? PolylineResample(vSamples, drawn.m_vSpinePoints, n) : 0.0f;
    // The negated comparison also catches a NaN length, which fails every ordering test.
    if (drawn.m_vSpinePoints.size() < 2 || !(fLength > 0.0f) || !std::isfinite(fLength))
    {
        ClearSpineGeometry();
        m_fReportedLength = 0.0f;
        return;
    }
    m_fLength = m_fReportedLength = fLength;
    // 8. - 9.
    std::vector<LumMatrix3> vFrames;
    ComputeDrawnFrames(drawn.m_vSpinePoints, A, vFrames);
    drawn.m_matFirst = vFrames[0];
    // Row 0 of the first successful sampling is kept as the reference. Later placements leave it
    // alone, so ComputeHandDrawnRoll can measure how far the first frame has turned since.
    if (!m_pHandDrawn->m_bHasReferenceSide)
    {
        m_pHandDrawn->m_vecReferenceSide = vFrames[0].GetRow(0);
        m_pHandDrawn->m_bHasReferenceSide = true;
    }
    const size_t N = vFrames.size();
    std::vector<LumMatrix3> vRelative(N);
    // Each entry is the turn that takes frame i - 1 to frame i, so multiplying it onto frame i - 1
    // gives frame i back. The first entry has no predecessor, the last frame merely repeats its
    // neighbour, and both keep the default matrix, as does an entry whose predecessor cannot be
    // inverted.
    for (size_t i = 1; i + 1 < N; ++i)
    {
        LumMatrix3 inverse = vFrames[i - 1];
        if (!inverse.Invert())
            continue;
        vRelative[i] = vFrames[i] * inverse;
        vRelative[i].Orthonormalize();
    }
    // 10.
    CollideWithObjects(vRelative);
    m_pHandDrawn->m_bPlaced = true;
}

void CSpineNode::ComputeHandDrawnRoll()
{
    if (!m_pHandDrawn || !m_pHandDrawn->m_bHasReferenceSide || !m_pDrawnSpine)
        return;
    const LumVector3 reference = m_pHandDrawn->m_vecReferenceSide;
    const LumVector3 s = m_pDrawnSpine->m_matFirst.GetRow(0).Normalized();
    float fRoll = AngleBetween(reference, s);
    const LumVector3 axis = s.Cross(reference).Normalized();
    const LumVector3 dir = m_pDrawnSpine->m_matFirst.GetRow(2);
    // The sign comes from the side of the spine direction the axis falls on. With the direction
    // along +Z and s along +X, a reference along +Y gives +90 and one along -Y gives -90. Parallel
    // sides have no axis, so the angle stays unsigned.
    if (axis != LumVector3{} && (axis.Dot(dir) <= -1.0f || AngleBetween(axis, dir) > 90.0f))
        fRoll = -fRoll;
    m_pHandDrawn->m_fRollAngle = std::isfinite(fRoll) ? fRoll : 0.0f;
}

// Walks the spine from the node's position and applies the drawn turns to a frame that forces and
// disturbance may already have changed. PlaceHandDrawn must have filled the points and first frame
// beforehand. Earlier results are reset before the early returns, so a spine that cannot be walked
// ends up empty.
void CSpineNode::CollideWithObjects(const std::vector<LumMatrix3>& vRelative)
{
    // 1. - 2.
    m_nBifurcationStep = -1;
    m_uSpineFlags &= static_cast<uint8_t>(~(FLAG_BIFURCATED | FLAG_BIFURCATED_COPY));
    m_uSpineFlags |= FLAG_PLACED;
    for (auto& pSpine : m_apPlacementSpines)
        if (pSpine)
            pSpine->clear();
    m_afStopFraction = {-1.0f, -1.0f, -1.0f};
    if (!m_pDrawnSpine)
        return;
    const std::vector<LumVector3>& C = m_pDrawnSpine->m_vSpinePoints;
    const size_t n = std::min(C.size(), vRelative.size());
    // Two points are the minimum: the fractions divide by n - 1 and the last frame is copied from
    // index n - 2.
    if (n < 2)
        return;
    if (!m_apPlacementSpines[0])
        m_apPlacementSpines[0] = std::make_unique<std::vector<SSpineVertex>>();
    std::vector<SSpineVertex>& spine = *m_apPlacementSpines[0];
    spine.assign(n, SSpineVertex());
    m_nPlacementSteps = static_cast<int>(n);

    // 3. - 6.
    m_fBaseRadius = ComputeBaseRadius();
    const float R0 = m_fBaseRadius;
    const float fTipRadius = std::max(0.0f, SampleCurve(BRANCH_RADIUS, 1.0f) * R0);
    const LumVector3 start = m_vecPosition;
    const LumMatrix3 S0 = m_pDrawnSpine->m_matFirst;
    const LumVector3 ds = S0.GetRow(2), da = m_matFrame.GetRow(2);
    SPerturbance perturbance = MakePerturbance();
    ComputeWeldZone();
    const float fRoll = GetFloatValue(ROLL);
    const float roll0 = SampleCurve(ROLL, 0.0f);
    ComputeHandDrawnRoll();
    const float fDrawnRoll = m_pHandDrawn ? m_pHandDrawn->m_fRollAngle : 0.0f;

    // 7. The walk.
    GrowthForces::SForceSet forces(*this);
    bool bPrune = false;
    LumVector3 p = start;
    LumMatrix3 F = S0;
    for (size_t i = 0; i < n; ++i)
    {
        const float P = static_cast<float>(i) / static_cast<float>(n - 1);
        spine[i].m_vecPosition = p;
        const float jink = DrawJink(perturbance, P);
        const LumVector3 d = F.GetRow(2);
        if (!forces.vActive.empty() && !bPrune)
        {
            const LumVector3 D = forces.Push(*this, 1, P, d, m_vecPosition, S0, p, F, ds, da).Normalized();
            const float alpha = AngleBetween(d, D);
            if (alpha > 0.0001f)
                GrowthForces::TurnFrame(F, d, D, alpha);
        }
        spine[i].m_matFrame = F;
        // The drawn roll goes on the stored copy, not on F, so it does not steer the walk. It
        // lasts mainly through the first frame, whose row 0 seeds the side axis for the later
        // pass.
        spine[i].m_matFrame.RotateZ(fDrawnRoll);
        Perturb(perturbance, F, P, jink);
        // The turn applies in the axes of the current frame, so a drawn 10 degree bend stays a 10
        // degree bend relative to a spine already pushed off course.
        F = vRelative[i] * F;
        const float b = i + 1 < n ? (C[i + 1] - C[i]).Length() : 0.0f;
        LumVector3 next = p + F.GetRow(2) * b;
        if (!forces.vActive.empty() && !bPrune)
        {
            const float radius = std::max(0.0f, SampleCurve(BRANCH_RADIUS, P) * R0);
            const unsigned uStep = GrowthForces::CollideStep(*this, forces, d, p, F, b, radius, fTipRadius,
                                                             static_cast<float>(i) * b);
            if ((uStep & GrowthForces::STEP_ENDED) != 0)
            {
                ClearSpineGeometry();
                return;
            }
            // Once set, this stays set: the remaining steps skip forces and collisions and follow
            // the drawn turns and disturbance alone.
            bPrune = bPrune || (uStep & GrowthForces::STEP_PRUNE) != 0;
            // next was computed before the collision step, so it has to be derived again from the
            // current position and frame.
            if ((uStep & GrowthForces::STEP_MOVED) != 0)
                next = p + F.GetRow(2) * b;
            // The walk continues after a stop, and a later stop overwrites this fraction.
            if ((uStep & GrowthForces::STEP_STOP) != 0)
                m_afStopFraction[0] = P;
        }
        p = next;
    }
    // 8.
    if (!forces.KeepsBranch())
    {
        ClearSpineGeometry();
        return;
    }
    // 9. Frames carried along the placed positions.
    LumVector3 side;
    // The walked frames no longer match the final positions exactly, so row 2 is set to the real
    // step and row 0 stays as near as possible to the previous side axis. This avoids twist beyond
    // the roll added below.
    for (size_t l = 0; l + 1 < n; ++l)
    {
        LumMatrix3& frame = spine[l].m_matFrame;
        if (l == 0)
        {
            for (int r = 0; r < 3; ++r)
                frame.SetRow(r, frame.GetRow(r).Normalized());
        }
        else
        {
            const LumVector3 t = (spine[l + 1].m_vecPosition - spine[l].m_vecPosition).Normalized();
            LumVector3 up = t.Cross(side).Normalized();
            // A step along the kept side axis (or of no length) keeps the previous frame's up.
            if (up == LumVector3{})
                up = PerpendicularTo(t, spine[l - 1].m_matFrame.GetRow(1), spine[l - 1].m_matFrame.GetRow(0));
            if (t != LumVector3{} && up != LumVector3{})
            {
                frame.SetRow(0, up.Cross(t).Normalized());
                frame.SetRow(1, up);
                frame.SetRow(2, t);
            }
            else
            {
                frame = spine[l - 1].m_matFrame;
            }
        }
        if (fRoll != 0.0f)
            frame.RotateZ((SampleCurve(ROLL, static_cast<float>(l) / static_cast<float>(n - 1)) - roll0) * fRoll * 180.0f);
        // Taken after the roll, so each point's twist carries into the next. A curve 0.25 above
        // its start with a roll of 1 adds 45 degrees at that point.
        side = frame.GetRow(0).Normalized();
    }
    spine[n - 1].m_matFrame = spine[n - 2].m_matFrame;
    m_ucStateFlags |= STATE_VALID_POSITION;
}

// Appends to vOut without clearing it, so points from earlier calls remain.
void CSpineNode::GetHandDrawnSpine(std::vector<LumVector3>& vOut) const
{
    if (!m_apPlacementSpines[0])
        return;
    vOut.reserve(vOut.size() + m_apPlacementSpines[0]->size());
    for (const SSpineVertex& v : *m_apPlacementSpines[0])
        vOut.push_back(v.m_vecPosition);
}

void CSpineNode::CollectExtensionPoints(std::vector<LumVector3>& vOut) const
{
    if (!m_apPlacementSpines[0] || m_apPlacementSpines[0]->empty())
        return;
    const std::vector<SSpineVertex>& v = *m_apPlacementSpines[0];
    vOut.push_back(v[0].m_vecPosition);
    // Distance is measured from the last point kept, not from the previous vertex, so short steps
    // add up. On a straight spine with steps of 0.04, the third vertex after a kept one is taken,
    // at 0.12. The final vertex is dropped when it lies within 0.1 of the last kept point.
    for (size_t k = 1; k < v.size(); ++k)
        if ((v[k].m_vecPosition - vOut.back()).Length() > 0.1f)
            vOut.push_back(v[k].m_vecPosition);
}
