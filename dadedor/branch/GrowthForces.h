#pragma once
// The force and collision steps that the growth walks of the branch and spine generators share:
// the active force records of a node with one hit mark each, the summed push of the forces
// (with the timeline's jittered iterations), the collision verdicts of one step with the frame
// turns of deflections, and the keep rules of mesh forces. The walks differ in what they do
// with the outcome; these steps are the same. Any thread (reads the node and its forces).
#include <cstdint>
#include <vector>

#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CNode;
struct SForceProperty;

namespace GrowthForces {

// Force iterations per step are held to this many (a model file may ask for any number).
constexpr int kMaxForceIterations = 64;
// The timeline's force iterations within 1 .. kMaxForceIterations.
int BoundedIterations(int nIterations);

// Turns the frame in world space so that the direction vecFrom goes onto vecTo by fAngle
// degrees (0.0001 or less, or not finite: no turn), then orthonormalises it. Opposite
// directions (a zero cross product) turn about the frame's X row, never into a NaN frame.
void TurnFrame(LumMatrix3& frame, const LumVector3& vecFrom, const LumVector3& vecTo, float fAngle);

// The force records acting on a node and the hit mark of each record.
struct SForceSet
{
    explicit SForceSet(const CNode& node);
    size_t Index(const SForceProperty* p) const;
    void SetHit(const SForceProperty* p) { vHitBits[Index(p) / 32] |= 1u << (Index(p) % 32); }
    bool HasHit(const SForceProperty* p) const { return (vHitBits[Index(p) / 32] & (1u << (Index(p) % 32))) != 0; }
    // The sum of the active forces at the fraction t for a step at P with the frame: start and
    // oriented are the node's position and start frame, the two references the directions the
    // forces compare against.
    LumVector3 Sum(const CNode& node, float t, const LumVector3& start, const LumMatrix3& oriented,
                   const LumVector3& P, const LumMatrix3& frame, const LumVector3& ref1, const LumVector3& ref2) const;
    // d0 plus the sum; with two or more iterations the mean of d0 plus the sum over frames
    // jittered by up to 25 degrees about X and Y, drawn from a stream seeded with 444 at every
    // call. Not normalised.
    LumVector3 Push(const CNode& node, int nIterations, float t, const LumVector3& d0, const LumVector3& start,
                    const LumMatrix3& oriented, const LumVector3& P, const LumMatrix3& frame, const LumVector3& ref1,
                    const LumVector3& ref2) const;
    // The keep-hits rule: false when a Hits mesh force exists and no mesh force accepts.
    bool KeepsBranch() const;

    const std::vector<SForceProperty>& vRecords;
    std::vector<const SForceProperty*> vActive;
    std::vector<uint32_t> vHitBits;
};

// Outcome bits of one step's collisions.
enum : unsigned
{
    STEP_ENDED = 1,  // destroyed, or hit by a Misses force: the caller removes the branch
    STEP_MOVED = 2,  // a deflection turned the frame
    STEP_PRUNE = 4,
    STEP_STOP = 8
};

// The collision verdicts of every active force for one step, in record order; turns the frame
// on deflections and marks the records hit. An unknown verdict prints an internal error with
// the node's name and is skipped.
unsigned CollideStep(const CNode& node, SForceSet& forces, const LumVector3& d0, const LumVector3& P, LumMatrix3& F,
                     float s, float r, float fTipRadius, float fDistance);

}  // namespace GrowthForces
