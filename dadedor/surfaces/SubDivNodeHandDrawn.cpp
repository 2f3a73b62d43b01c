// The drawn spine of a SubDiv node: the node edit's Bezier chain mapped into model space,
// sampled, spaced evenly by arc length, carried along by transport frames and integrated with
// the node's perturbance, roll and forces.
#include <algorithm>
#include <cmath>

#include "dadedor/branch/GrowthForces.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "lumcommon_source/LumPolyline.h"
#include "lumcommon_source/LumRandomTable.h"

using namespace SubDivValue;

namespace {

// The transport frame of the step d after prev (rows W, X, d), or prev when the step does not
// turn it.
LumMatrix3 TransportFrame(const LumMatrix3& prev, const LumVector3& d)
{
    const LumVector3 z = prev.GetRow(2);
    // A zero-length step has no direction, and the cross product of nearly parallel vectors gives
    // no dependable axis, so both cases keep prev.
    if (z.Length() * d.Length() == 0.0f || AngleBetween(z, d) < 0.001f)
        return prev;
    // With z = (0,0,1) and d = (1,0,0), X is (0,-1,0), square to the bend, and W is (0,0,1), the
    // old direction without its part along d. The rows form a right-handed frame.
    const LumVector3 X = d.Cross(z).Normalized();
    const LumVector3 W = X.Cross(d).Normalized();
    LumMatrix3 G;
    G.SetRow(0, W);
    G.SetRow(1, X);
    G.SetRow(2, d);
    return G;
}

}  // namespace

// Goes from the transformed control points to m_vSamples, then to one frame per segment, and hands
// BuildHandDrawnSpine only the turns between neighbouring frames, so that random turns and forces
// can be mixed in on the way. m_bPlaced is set both for a placed spine and for one of no length,
// but not on the early returns.
void CSubDivNode::PlaceHandDrawn()
{
    if (!m_pHandDrawn)
        return;
    SHandDrawnRecord& edit = *m_pHandDrawn;
    const std::vector<LumVector3>& T = edit.m_vTransformedControlPoints;
    const size_t n = T.size();
    if (n < 2)
        return;
    // A chain of k cubic pieces with shared end points has 3k + 1 points, so 4, 7 and 10 pass and
    // 6 does not.
    if (n % 3 != 1)
    {
        // Not a Bezier chain: the spine stays as it was.
        QueueMessage(kControlPointsMessage);
        return;
    }

    LumMatrix3 B = m_matFrame;
    B.RotateAxisAngle(-1.0f, 0.0f, 0.0f, GetStartAngle());
    LumMatrix3 S;
    if (CNode* pParent = GetParentNode())
    {
        LumVector3 p;
        LumMatrix3 scratch;
        float fParameter = 0.0f, fRadius = 0.0f;
        LumMatrix3 frame;
        if (AttachOf(*pParent).FindAttachPoint(*pParent, m_fAbsoluteStartPercent, m_fAngleStartPercent, GetAnchorIndex(), p, frame,
                                     scratch, fParameter, fRadius, nullptr, m_uiSeedId, m_pGenerator, true))
            S = frame;
    }
    if (!m_pHandDrawnSpine)
        m_pHandDrawnSpine = std::make_unique<SHandDrawnSpine>();
    SHandDrawnSpine& spine = *m_pHandDrawnSpine;
    spine.m_matBase = B;

    // The points are scaled by the present size scalar over the stored start one: 3 over 1.5
    // doubles them. A stored 0 leaves the division out.
    float s = GetSizeScalar();
    if (edit.m_fStartSizeScalar != 0.0f)
        s /= edit.m_fStartSizeScalar;
    const bool bOffsets = edit.m_vControlPointOffsets.size() == n;
    spine.m_vControlPoints.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        const LumVector3 local = bOffsets ? T[i] + edit.m_vControlPointOffsets[i] : T[i];
        spine.m_vControlPoints[i] = m_vecPosition + B.Transform(local) * s;
    }

    // Accuracy 0 or 1 samples as 2, as the grown spine does.
    const int N = std::min(std::max(GetIntValue(SEGMENTS_ACCURACY), 2), kMaxSpineVertices);
    std::vector<LumVector3> vSamples;
    // Equal parameter steps give uneven spacing on a Bezier curve, so the second resampling evens
    // it out and supplies the length.
    PolylineResampleByParameter(spine.m_vControlPoints, N, vSamples);
    const float fLength = PolylineResample(vSamples, spine.m_vSamples, N);
    m_fSpineLength = std::isfinite(fLength) ? fLength : 0.0f;
    // Coinciding control points sample to rounding noise, not to a length.
    const bool bSpread = std::any_of(spine.m_vControlPoints.begin(), spine.m_vControlPoints.end(),
                                     [&](const LumVector3& p) { return !(p == spine.m_vControlPoints[0]); });
    if (!bSpread || spine.m_vSamples.size() != static_cast<size_t>(N) || !(m_fSpineLength > 0.0f))
    {
        // A drawn spine of no length is not placed.
        m_fSpineLength = 0.0f;
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
        edit.m_bPlaced = true;
        return;
    }

    const std::vector<LumVector3>& Q = spine.m_vSamples;
    std::vector<LumMatrix3> G(static_cast<size_t>(N));
    LumMatrix3 prev = S;
    for (int i = 0; i + 1 < N; ++i)
    {
        const LumVector3 d = (Q[static_cast<size_t>(i) + 1] - Q[static_cast<size_t>(i)]).Normalized();
        LumMatrix3 frame = TransportFrame(prev, d);
        // The cross product changes sign where the curve begins to bend the other way, which would
        // swing the side rows round by half a circle. A half turn about row 2 undoes that and
        // leaves the direction alone.
        if (i > 0)
        {
            const LumVector3 a = G[static_cast<size_t>(i) - 1].GetRow(0), b = frame.GetRow(0);
            if (a.Length() > 0.0f && b.Length() > 0.0f && AngleBetween(a, b) > 90.0f)
                frame.RotateZ(180.0f);
        }
        G[static_cast<size_t>(i)] = frame;
        prev = frame;
    }
    G[static_cast<size_t>(N) - 1] = G[static_cast<size_t>(N) - 2];
    spine.m_matSpineStart = G[0];

    std::vector<LumMatrix3> L(static_cast<size_t>(N));
    for (int i = 1; i + 1 < N; ++i)
    {
        LumMatrix3 inverse = G[static_cast<size_t>(i) - 1];
        inverse.Invert();
        // L[i] * G[i - 1] gives G[i] back, which is how BuildHandDrawnSpine applies it. Slot 0 has
        // no earlier frame and keeps the default matrix.
        L[static_cast<size_t>(i)] = G[static_cast<size_t>(i)] * inverse;
        L[static_cast<size_t>(i)].Orthonormalize();
    }
    BuildHandDrawnSpine(L);

    if (!m_vControlPointObjects.empty() || IsSelected())
        CreateControlPoints();
    edit.m_bPlaced = true;
}

// Runs in two passes: the first integrates positions from m_vecPosition, the second rebuilds the
// frames after vertex 0 from those positions. Of the samples, only the distances between
// neighbours are read.
void CSubDivNode::BuildHandDrawnSpine(const std::vector<LumMatrix3>& L)
{
    const std::vector<LumVector3>& Q = m_pHandDrawnSpine->m_vSamples;
    const size_t n = Q.size();
    m_fRadius = GetRadius();
    LumVector3 P = m_vecPosition;
    LumMatrix3 F = m_pHandDrawnSpine->m_matSpineStart;
    const LumMatrix3 F0 = F;
    const LumVector3 D0 = F.GetRow(2);
    const LumVector3 Z0 = m_matFrame.GetRow(2);

    const bool bPerturb = GetBoolValue(PERTURBANCE_ENABLED);
    const float fDisturb = bPerturb ? GetFloatValue(DISTURBANCE) * 45.0f : 0.0f;
    const float fJinkAmount = bPerturb ? GetFloatValue(JINK_AMOUNT) * 90.0f : 0.0f;
    const float fJinkFrequency = bPerturb ? GetFloatValue(JINK_FREQUENCY) : 0.0f;
    const int64_t nSeed = GetSeedValue(PERTURBANCE_SEED);
    SRandomPosition A = 0, Bs = 0;
    FoldSeed64(A, nSeed);
    FoldSeed64(Bs, nSeed * 7);
    const float fRoll = GetFloatValue(ROLL);
    const float r0 = SampleCurve(ROLL, 0.0f);
    if (m_pHandDrawn)
        m_pHandDrawn->m_fRollAngle = 0.0f;

    m_vSpine.assign(n, SSpineVertex());
    const GrowthForces::SForceSet forces(*this);
    const bool bForces = !GetForceProperties().empty();
    const float fLast = n > 1 ? static_cast<float>(n - 1) : 1.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const float t = static_cast<float>(i) / fLast;
        m_vSpine[i].m_vecPosition = P;
        float fJink = 0.0f;
        if (DrawRandom(Bs) < SampleCurve(JINK_FREQUENCY, t) * fJinkFrequency)
            fJink = SampleCurve(JINK_AMOUNT, t) * fJinkAmount;
        if (bForces)
        {
            const LumVector3 d0 = F.GetRow(2);
            const LumVector3 sum = (d0 + forces.Sum(*this, t, m_vecPosition, F0, P, F, D0, Z0)).Normalized();
            GrowthForces::TurnFrame(F, d0, sum, AngleBetween(d0, sum));
        }
        m_vSpine[i].m_matFrame = F;
        const float A1 = DrawRandom(A), B1 = DrawRandom(Bs), A2 = DrawRandom(A), B2 = DrawRandom(Bs);
        // The disturbance grows with t: for draws between 0 and 1, a setting of 0.1 allows up to
        // 4.5 degrees at the tip, 2.25 halfway and nothing at the start.
        F.RotateY((2.0f * A1 - 1.0f) * fDisturb * t + (2.0f * B1 - 1.0f) * fJink);
        F.RotateX((2.0f * A2 - 1.0f) * fDisturb * t + (2.0f * B2 - 1.0f) * fJink);
        if (i + 1 < n)
        {
            // The drawn turn is applied to the already disturbed frame, so earlier deviations
            // carry on while the curve keeps bending as drawn. The step length comes from the
            // samples, so the turns do not change it.
            F = L[i] * F;
            P = P + F.GetRow(2) * (Q[i + 1] - Q[i]).Length();
        }
    }

    if (n < 2)
        return;
    LumVector3 xPrev;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        LumMatrix3& frame = m_vSpine[i].m_matFrame;
        if (i == 0)
        {
            for (int r = 0; r < 3; ++r)
                frame.SetRow(r, frame.GetRow(r).Normalized());
        }
        else
        {
            const LumVector3 d = (m_vSpine[i + 1].m_vecPosition - m_vSpine[i].m_vecPosition).Normalized();
            // The two cross products take out of xPrev its part along d: d = (0,0,1) and xPrev =
            // (0.6,0,0.8) give Y = (0,1,0) and X = (1,0,0). Carrying X along like this avoids
            // sudden twists.
            const LumVector3 Y = d.Cross(xPrev).Normalized();
            const LumVector3 X = Y.Cross(d).Normalized();
            frame.SetRow(0, X);
            frame.SetRow(1, Y);
            frame.SetRow(2, d);
        }
        if (fRoll != 0.0f)
            frame.RotateZ((SampleCurve(ROLL, static_cast<float>(i) / fLast) - r0) * fRoll * 180.0f);
        // Taken after the roll, so the roll of one vertex adds to that of the ones before.
        xPrev = frame.GetRow(0).Normalized();
    }
    m_vSpine[n - 1].m_matFrame = m_vSpine[n - 2].m_matFrame;
}
