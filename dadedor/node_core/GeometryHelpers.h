#pragma once
// Small vector-geometry helpers shared by the branch code and by other generators, the
// subdivision cage, the display system and the scene objects. Points and vectors are
// LumVector3; frames are LumMatrix3 (rows are the local axes, vectors transform as row
// vectors); angles are degrees. No function keeps state; all may run on any thread.
// The one-sided ray/triangle test is IntersectRayTriangle of the node meshes
// (dadedor/node_core/GeometricTests.h); the repeating curve sample the pruning pass needs is
// LumBezierSpline::SampleValueContinued.
#include <cmath>
#include <string>

#include "lumcommon_source/LumAngle.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

// A plane n . p + d = 0.
struct SPlane
{
    LumVector3 m_vecNormal;
    float m_fD = 0.0f;
};

// The angle in degrees of a cosine: 0 from 1 up and for NaN, 180 from -1 down.
inline float AngleOfCosine(float c)
{
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    if (std::isnan(c))
        return 0.0f;
    return std::acos(c) * kLumRadToDeg;
}
// The cosine of the angle between two vectors into c; false (c untouched) when either has zero
// (or NaN) length.
inline bool CosineBetween(const LumVector3& a, const LumVector3& b, float& c)
{
    const float la = a.Length();
    const float lb = b.Length();
    if (!(la > 0.0f) || !(lb > 0.0f))
        return false;
    c = a.Dot(b) / (la * lb);
    return true;
}
// The angle between two vectors in degrees: 0 when either has zero length, 0 for a cosine of
// 1 or more, 180 for -1 or less; never NaN. In line: the spine and skin passes take it per
// vertex.
inline float AngleBetween(const LumVector3& a, const LumVector3& b)
{
    float c = 0.0f;
    return CosineBetween(a, b, c) ? AngleOfCosine(c) : 0.0f;
}
// AngleBetween(a, b) > fDegrees; below 0.0197 degrees without the arc cosine.
bool AngleBetweenExceeds(const LumVector3& a, const LumVector3& b, float fDegrees);
// AngleBetween(a1, b1) <= AngleBetween(a2, b2); the arc cosines only for cosines close together.
bool AngleBetweenNoWider(const LumVector3& a1, const LumVector3& b1, const LumVector3& a2, const LumVector3& b2);

// The rotation about the axis (used as given; a zero axis gives the identity) by the angle,
// as a row-vector matrix: v x R turns v.
LumMatrix3 AxisRotation(const LumVector3& vecAxis, float fAngle);

// m.RotateAxisAngle(-1, 0, 0, fAngle) to the bit, the turn's rows kept by the thread for the
// last angle's bits (the start frames of a level's branches mostly share their tilt).
void TiltAboutMinusX(LumMatrix3& m, float fAngle);

// The turns frame.RotateZ(fAngle) and frame.RotateZ(-fAngle) with one sine and cosine, for a
// caller that keeps one of them by its row 0: both rows 0 at once, the kept turn made after
// (Apply), each to RotateZ's bit.
class CZTurnBothWays
{
public:
    CZTurnBothWays(float fAngle, const LumMatrix3& frame);
    const LumVector3& PlusRow0() const { return m_plus; }
    const LumVector3& MinusRow0() const { return m_minus; }
    // frame: the frame given to the constructor.
    void Apply(bool bPlus, LumMatrix3& frame) const;

private:
    float m_fAngle = 0.0f, m_c = 1.0f, m_s = 0.0f;
    bool m_bPlain = false;  // a zero or non-finite angle: RotateZ itself
    LumVector3 m_plus, m_minus;
};

// Distance from P to the segment A-B; vecClosest receives the nearest point (A for a
// zero-length segment).
float DistancePointToSegment(const LumVector3& P, const LumVector3& A, const LumVector3& B, LumVector3& vecClosest);

// Hit of the ray on a plane that faces it (n . D < 0) in front of the origin.
bool IntersectRayPlane(const LumVector3& O, const LumVector3& D, const SPlane& plane, LumVector3& vecHit);

// Minus the distance along the unit direction D from O to where the ray leaves the sphere;
// FLT_MAX when the line misses it. From the centre the result is -r.
float RaySphereExitDistance(const LumVector3& O, const LumVector3& D, const LumVector3& C, float r);

// The plane through three points (normal (P1 - P0) x (P2 - P0), normalised unless zero).
SPlane PlaneThroughPoints(const LumVector3& P0, const LumVector3& P1, const LumVector3& P2);

// The plane with the normalised normal (a zero normal kept) through the point, d = -n . point;
// written to plane and answered. The Length form answers the given normal's length instead.
SPlane PlaneFromNormalAndPoint(SPlane& plane, const LumVector3& normal, const LumVector3& point);
float PlaneFromNormalAndPointLength(SPlane& plane, const LumVector3& normal, const LumVector3& point);

// Turns the frame about the axis B by the angle between T and the part of A perpendicular to
// B, in the sense that brings T closer to it; angles of 0.001 degrees or less leave the frame
// alone. Answers the angle.
float RotateFrameToward(const LumVector3& A, const LumVector3& T, const LumVector3& B, LumMatrix3& frame);

// Turns the frame about the unit cross product of its transformed axis and the direction so
// that the transformed axis points along the direction; 0.001 degrees or less: no turn.
// Answers the angle turned.
float AlignFrameToDirection(const LumVector3& vecDirection, const LumVector3& vecAxis, LumMatrix3& frame);

// "(X:x, Y:y, Z:z)" with 6 significant digits each.
std::string PointToString(const LumVector3& p);
