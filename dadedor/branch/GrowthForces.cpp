/*
 * Steers a growing branch by the forces on its node and records which of them it has struck.
 * SForceSet gathers the active records once, and its sums, pushes and collision steps all walk
 * that list in record order. CollideStep turns the caller's frame and sets hit marks, which
 * KeepsBranch later reads, so the verdict on a branch belongs after its last step. The set refers
 * to the node's own record list, which must stay alive and unresized while the set is in use.
 */
#include "dadedor/branch/GrowthForces.h"

#include <cmath>

#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

namespace GrowthForces {

int BoundedIterations(int nIterations)
{
    return nIterations < 1 ? 1 : (nIterations > kMaxForceIterations ? kMaxForceIterations : nIterations);
}

void TurnFrame(LumMatrix3& frame, const LumVector3& vecFrom, const LumVector3& vecTo, float fAngle)
{
    // The negated comparison also sends a NaN angle out here; the second test catches infinity.
    if (!(fAngle > 0.0001f) || !std::isfinite(fAngle))
        return;
    LumVector3 axis = vecFrom.Cross(vecTo).Normalized();
    if (axis == LumVector3{})
    {
        // Opposite directions: any axis normal to them turns one onto the other; the X row is.
        axis = frame.GetRow(0).Normalized();
        // A frame whose X row is zero offers no axis either, so it stays unturned.
        if (axis == LumVector3{})
            return;
    }
    frame = frame * AxisRotation(axis, fAngle);
    frame.Orthonormalize();
}

SForceSet::SForceSet(const CNode& node) : vRecords(node.GetForceProperties())
{
    // The pointers lead into vRecords itself, which is what lets Index find a record's place by
    // subtraction.
    for (const SForceProperty& record : vRecords)
        if (record.m_pForce != nullptr && node.IsForceActive(record, false))
            vActive.push_back(&record);
    // One bit per record, active or not, rounded up to whole words: 33 records take (33 + 31) / 32
    // = 2 words.
    vHitBits.assign((vRecords.size() + 31) / 32, 0u);
}

size_t SForceSet::Index(const SForceProperty* p) const { return static_cast<size_t>(p - vRecords.data()); }

LumVector3 SForceSet::Sum(const CNode& node, float t, const LumVector3& start, const LumMatrix3& oriented,
                          const LumVector3& P, const LumMatrix3& frame, const LumVector3& ref1,
                          const LumVector3& ref2) const
{
    LumVector3 sum;
    for (const SForceProperty* pRecord : vActive)
        sum = sum + pRecord->m_pForce->ComputeForce(node.GetForceStrength(*pRecord, t, -1.0f), start, oriented, P,
                                                    frame, ref1, ref2);
    return sum;
}

LumVector3 SForceSet::Push(const CNode& node, int nIterations, float t, const LumVector3& d0,
                           const LumVector3& start, const LumMatrix3& oriented, const LumVector3& P,
                           const LumMatrix3& frame, const LumVector3& ref1, const LumVector3& ref2) const
{
    nIterations = BoundedIterations(nIterations);
    if (nIterations < 2)
        return d0 + Sum(node, t, start, oriented, P, frame, ref1, ref2);
    LumVector3 v;
    SRandomPosition jitter = 0;
    FoldSeed(jitter, 444u);
    for (int k = 0; k < nIterations; ++k)
    {
        // Two separate statements fix the order of the draws, so X gets the first number and Y the
        // second.
        const float r1 = DrawRandom(jitter);
        const float r2 = DrawRandom(jitter);
        LumMatrix3 J;
        J.RotateX(r1 * 50.0f - 25.0f);
        J.RotateY(r2 * 50.0f - 25.0f);
        // d0 goes in on every pass, so the division by the count below leaves it in the mean
        // exactly once.
        v = v + d0 + Sum(node, t, start, oriented, P, J * frame, ref1, ref2);
    }
    return v * (1.0f / static_cast<float>(nIterations));
}

// Keep action 2 sets neither flag, because CollideStep already ends the branch on such a hit. With
// two Hits forces, one hit is enough to keep the branch.
bool SForceSet::KeepsBranch() const
{
    bool bHitsForce = false, bAccepted = false;
    for (const SForceProperty* pRecord : vActive)
    {
        const CForceObject* pForce = pRecord->m_pForce;
        if (pForce->GetForceType() != CForceObject::FORCE_MESH)
            continue;
        const int nKeep = pForce->GetKeepAction();
        if (pForce->GetCollideAction() == 0 || nKeep == 0)
        {
            bAccepted = true;
        }
        else if (nKeep == 1)
        {
            bHitsForce = true;
            bAccepted = bAccepted || HasHit(pRecord);
        }
    }
    return !bHitsForce || bAccepted;
}

unsigned CollideStep(const CNode& node, SForceSet& forces, const LumVector3& d0, const LumVector3& P, LumMatrix3& F,
                     float s, float r, float fTipRadius, float fDistance)
{
    unsigned uResult = 0;
    for (const SForceProperty* pRecord : forces.vActive)
    {
        const CForceObject* pForce = pRecord->m_pForce;
        // Read afresh for each record, so a later force sees the frame as earlier deflections left
        // it.
        const LumVector3 before = F.GetRow(2);
        LumVector3 proposed = before;
        switch (pForce->ComputeCollision(d0, P, proposed, s, r, fTipRadius, fDistance))
        {
        // This continues the record loop, so a clear verdict leaves no hit mark.
        case CForceObject::COLLISION_CLEAR: continue;
        case CForceObject::COLLISION_DEFLECTED:
            TurnFrame(F, before, proposed, AngleBetween(before, proposed));
            uResult |= STEP_MOVED;
            break;
        case CForceObject::COLLISION_PRUNE: uResult |= STEP_PRUNE; break;
        case CForceObject::COLLISION_STOP: uResult |= STEP_STOP; break;
        case CForceObject::COLLISION_DESTROY: return uResult | STEP_ENDED;
        default:
            LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s']Invalid collision type.\n", node.GetName().c_str());
            continue;
        }
        forces.SetHit(pRecord);
        if (pForce->GetCollideAction() != 0 && pForce->GetKeepAction() == 2)
            return uResult | STEP_ENDED;
    }
    return uResult;
}

}  // namespace GrowthForces
