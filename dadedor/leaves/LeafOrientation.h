#pragma once
// The frame arithmetic the leaf generators share: angles between vectors, turns of a leaf
// frame about world axes, the three orientation steps (local orientation, sensitivity, final
// adjustments), the packing of a unit direction into one vertex float, and the nearest mesh
// force a fallen leaf lands on.
//
// A leaf frame is a LumMatrix3 whose rows are the leaf's X axis, its Y axis (base to tip) and
// its Z axis (face normal) in world space; world up is +Z. Angles are in degrees. Plain
// functions on values: safe on any thread.
//
// Degenerate input never gives NaN: normalising a zero vector gives zero, an angle with a zero
// vector is 0, and a turn between antiparallel vectors (where the cross product vanishes)
// uses a defined axis at right angles to the first vector (see TurnAxis).
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

namespace LeafFrame {

constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kWorldUpX = 0.0f, kWorldUpY = 0.0f, kWorldUpZ = 1.0f;
inline LumVector3 WorldUp() { return {kWorldUpX, kWorldUpY, kWorldUpZ}; }

// Cosine of the angle between u and v; 1 when either has zero length.
float Cosine(const LumVector3& u, const LumVector3& v);
// The angle between u and v in degrees: 0 when the cosine is 1 or more or a vector has zero
// length, exactly 180 when the cosine is -1 or less.
float Angle(const LumVector3& u, const LumVector3& v);

// The unit axis that turns u toward v: normalize(u x v). When the cross product vanishes
// (parallel or antiparallel vectors) the axis is the preferred vector made perpendicular to u,
// or, when that vanishes too, the world axis least aligned with u crossed with u. Zero only
// when u itself is zero.
LumVector3 TurnAxis(const LumVector3& u, const LumVector3& v, const LumVector3& preferred);

// M := M x R with R the turn about the world axis by the angle (degrees).
void TurnAboutWorldAxis(LumMatrix3& M, const LumVector3& axis, float fAngle);

// Turns M about a world axis so that u moves toward v by the fraction f of the angle between
// them. Nothing when the cosine is 1 or more or the angle is 0.001 degrees or less; the
// antiparallel case turns by 180 x f about TurnAxis (preferred: row 0 of M). u and v are
// read before M changes (pass copies when they are rows of M).
void TurnToward(LumMatrix3& M, const LumVector3& u, const LumVector3& v, float f);

// Local orientation: sky influence, fold toward the radial direction, align and face.
void ApplyLocalOrientation(LumMatrix3& M, float fSkyInfluence, float fFold, float fAlign, float fFace,
                           bool bSide, const LumVector3& vecRadial);

// Sensitivity: the turn away from the anchor point (parent amount), then the roll that brings
// the face up (sky). The leaf size is accepted and not used. Without bKeepFirstRoll the
// opposite roll is tried too and the one whose face ends closer to up wins.
void ApplySensitivity(LumMatrix3& M, float fSky, float fParentAmount, const LumVector3& vecAttachPoint,
                      float fLeafSize, const LumVector3& vecAnchorPoint, bool bKeepFirstRoll);

// Final adjustments: up, out and right turns (sides mirror out and right), then the droop that
// sinks the tip; without bKeepFirstDroop the opposite droop is tried and the lower tip wins.
void ApplyFinalAdjustments(LumMatrix3& M, float fUp, float fRight, float fOut, float fDroop, bool bSide,
                           bool bKeepFirstDroop);

// One float for a unit direction: floor((x + 1) 50) + floor((0.99 y + 1) 50) / 100 +
// floor((0.99 z + 1) 50) / 10000.
float PackDirection(const LumVector3& d);

}  // namespace LeafFrame

class CForceObject;

// The nearest hit of the ray a fallen leaf casts on the mesh forces. Cast on each force: forces
// of other types are passed by; a mesh force marks the ray tested, and its hit is kept when it
// is the first or nearer than the one kept.
struct SMeshForceHit
{
    bool bTested = false;
    bool bHit = false;
    float fDistance = 0.0f;
    LumVector3 vecPoint;
    LumVector3 vecNormal;

    void Cast(const CForceObject& force, const LumVector3& vecOrigin, const LumVector3& vecDirection);
};
