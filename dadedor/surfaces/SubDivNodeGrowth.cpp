// The grown spine of a SubDiv node: one pass from the node's start, turned by the return pull,
// the forces, the roll and the perturbance, and deflected, pruned or destroyed by collisions.
#include <algorithm>
#include <cmath>

#include "dadedor/branch/GrowthForces.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SubDivValue;

// Walks a moving frame F from m_vecPosition in n - 1 equal steps and records a position and a
// frame per vertex in m_vSpine. In each step the return pull and the forces bend F, the roll and
// the random turns rotate it, and P then advances along its third row. m_vecPosition and
// m_matFrame must be set before the call. A length that is not positive, or a destroying
// collision, leaves the node without STATE_VALID_POSITION, on which AttachToParent clears its
// geometry.
void CSubDivNode::GrowSpine()
{
    const int n = std::min(std::max(GetIntValue(SEGMENTS_ACCURACY), 2), kMaxSpineVertices);
    m_fRadius = GetRadius();
    const int nRadiusCurve = GetEnumValue(RADIUS_STYLE) == 0 ? ABSOLUTE_RADIUS : RELATIVE_RADIUS;
    const float fTipRadius = std::max(m_fRadius * SampleCurve(nRadiusCurve, 1.0f), 0.0f);
    const float L = GetSizeScalar() * GetSpineLengthValue();
    m_fSpineLength = std::isfinite(L) ? L : 0.0f;
    if (!(m_fSpineLength > 0.0f))
    {
        m_fSpineLength = 0.0f;
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
        return;
    }
    const float fSegment = m_fSpineLength / static_cast<float>(n - 1);

    LumVector3 P = m_vecPosition;
    LumMatrix3 F = m_matFrame;
    const LumMatrix3 F0 = m_matFrame;
    const float a = GetStartAngle();
    // Under such a parent the start shifts along the frame's second row by the radius times |cos
    // a|: the whole radius at 0 degrees, half of it at 60, none at 90.
    if (const CNode* pParent = GetParentNode())
        if (pParent->HasKindFlag(NODE_KIND_DEFERRED_PASS))
            P = P + F.GetRow(1).Normalized() * (m_fRadius * std::fabs(std::cos(a * 3.14159265358979f / 180.0f)));
    F.RotateAxisAngle(-1.0f, 0.0f, 0.0f, a);
    const float fRoll = GetFloatValue(ROLL);
    // The curve's start value is applied once here; the loop then uses differences from r0, so
    // vertex 0 gets no further roll.
    const float r0 = SampleCurve(ROLL, 0.0f);
    if (fRoll != 0.0f)
        F.RotateZ(fRoll * 180.0f * r0);

    const bool bPerturb = GetBoolValue(PERTURBANCE_ENABLED);
    const float fDisturb = bPerturb ? GetFloatValue(DISTURBANCE) * 45.0f : 0.0f;
    const float fJinkAmount = bPerturb ? GetFloatValue(JINK_AMOUNT) * 90.0f : 0.0f;
    // The fourth power thins out the jinks at low settings: 0.5 becomes 0.0625.
    const float fJinkFrequency = bPerturb ? std::pow(GetFloatValue(JINK_FREQUENCY), 4.0f) : 0.0f;
    const float fReturn = GetFloatValue(RETURN);
    // Keeps jinks apart: n = 50 gives int(5.9) = 5, so the first can come at i = 6 and, after one
    // there, the next at i = 12.
    const int nMinGap = static_cast<int>(0.1f * static_cast<float>(n - 1) + 1.0f);
    int nLastJink = 0;
    const int64_t nSeed = GetSeedValue(PERTURBANCE_SEED);
    SRandomPosition A = 0, B = 0;
    FoldSeed64(A, nSeed);
    FoldSeed64(B, nSeed * 7);

    m_vSpine.assign(static_cast<size_t>(n), SSpineVertex());
    P = P - F.GetRow(2) * GetScaledSink();
    const LumVector3 Z0 = m_matFrame.GetRow(2);
    const LumVector3 D0 = F.GetRow(2);
    bool bStopped = false;
    GrowthForces::SForceSet forces(*this);
    const bool bForces = !GetForceProperties().empty();

    for (int i = 0; i < n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        SSpineVertex& vertex = m_vSpine[static_cast<size_t>(i)];
        vertex.m_vecPosition = P;
        float fJink = 0.0f;
        // A step takes three draws from B and two from A even when the perturbance is off, so
        // switching a setting does not shift the random numbers of later steps.
        const float r = DrawRandom(B);
        if (r < SampleCurve(JINK_FREQUENCY, t) * fJinkFrequency && nMinGap + nLastJink < i)
        {
            fJink = SampleCurve(JINK_AMOUNT, t) * fJinkAmount;
            nLastJink = i;
        }
        const LumVector3 d0 = F.GetRow(2);
        // With a weight of 0.25, a direction at right angles to D0 turns back by about 14 degrees,
        // before the forces are added.
        LumVector3 d = d0 + D0 * (fReturn * SampleCurve(RETURN, t));
        if (!bStopped)
            d = d + forces.Sum(*this, t, m_vecPosition, F0, P, F, D0, Z0);
        d = d.Normalized();
        GrowthForces::TurnFrame(F, d0, d, AngleBetween(d0, d));
        // F is carried on, so these turns add up: with ROLL 1 and curve differences of 0, 0.1 and
        // 0.2, vertex 2 has been rolled by 18 + 36 = 54 degrees.
        if (fRoll != 0.0f)
            F.RotateZ((SampleCurve(ROLL, t) - r0) * fRoll * 180.0f);
        // Stored before the random turns, which therefore first show in the segment that leaves
        // this vertex.
        vertex.m_matFrame = F;

        const float dc = SampleCurve(DISTURBANCE, t);
        const float A1 = DrawRandom(A), B1 = DrawRandom(B), A2 = DrawRandom(A), B2 = DrawRandom(B);
        F.RotateY((2.0f * A1 - 1.0f) * fDisturb * dc + (2.0f * B1 - 1.0f) * fJink);
        F.RotateX((2.0f * A2 - 1.0f) * fDisturb * dc + (2.0f * B2 - 1.0f) * fJink);

        const LumVector3 dNew = F.GetRow(2);
        LumVector3 next = P + dNew * fSegment;
        if (bForces && !bStopped)
        {
            const float rt = m_fRadius * SampleCurve(nRadiusCurve, t);
            const float cs = SampleCurve(COLLISION_RADIUS_SCALE, t) * GetFloatValue(COLLISION_RADIUS_SCALE);
            bool bDeflected = false;
            LumVector3 direction = dNew;
            for (const SForceProperty* pRecord : forces.vActive)
            {
                switch (pRecord->m_pForce->ComputeCollision(d0, P, direction, fSegment, cs * rt, fTipRadius,
                                                            static_cast<float>(i) * fSegment))
                {
                case CForceObject::COLLISION_CLEAR: break;
                case CForceObject::COLLISION_DEFLECTED:
                    bDeflected = true;
                    GrowthForces::TurnFrame(F, dNew, direction, AngleBetween(dNew, direction));
                    F.Orthonormalize();
                    break;
                case CForceObject::COLLISION_PRUNE: bStopped = true; break;
                case CForceObject::COLLISION_STOP: break;
                // ClearGeometry empties m_vSpine, so the reference vertex dangles from here on and
                // the loop must be left at once.
                case CForceObject::COLLISION_DESTROY: ClearGeometry(); return;
                default:
                    LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s']Invalid collision type.\n",
                                            GetName().c_str());
                    break;
                }
            }
            if (bDeflected)
                next = P + F.GetRow(2) * fSegment;
        }
        P = next;
    }
}
