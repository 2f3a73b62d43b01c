/*
 * Builds up a leaf's orientation by turning its frame in place, and finds where a cast ray first
 * meets a mesh force. Cosine and Angle measure, TurnAxis picks an axis, and TurnToward and the
 * orientation steps combine them into partial turns. Each step reads the rows as the previous turn
 * left them, so swapping turns changes the result. Angles carry no sign, which is why two steps
 * can try both directions and compare.
 */
#include "dadedor/leaves/LeafOrientation.h"

#include <cmath>

#include "dadedor/scene_objects/ForceObject.h"

namespace LeafFrame {

float Cosine(const LumVector3& u, const LumVector3& v)
{
    const float fLength = u.Length() * v.Length();
    // Written as a negated test so that a NaN length also returns 1, which callers treat as
    // nothing to turn.
    if (!(fLength > 0.0f))
        return 1.0f;
    return u.Dot(v) / fLength;
}

float Angle(const LumVector3& u, const LumVector3& v)
{
    const float c = Cosine(u, v);
    // Rounding can push the quotient slightly past 1, where acos would return NaN, so both ends
    // are settled before the call.
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * kDegreesPerRadian;
}

LumVector3 TurnAxis(const LumVector3& u, const LumVector3& v, const LumVector3& preferred)
{
    const LumVector3 cross = u.Cross(v);
    const float fCross = cross.Length();
    // Scaling by the lengths makes the test one on the sine of the angle, so long and short
    // vectors are judged alike.
    const float fScale = u.Length() * v.Length();
    // A cross product this small against the lengths carries no direction worth trusting.
    if (fCross > 1e-6f * fScale && fCross > 0.0f)
        return cross * (1.0f / fCross);
    const LumVector3 unit = u.Normalized();
    if (unit == LumVector3{})
        return {};
    LumVector3 axis = preferred - unit * preferred.Dot(unit);
    if (axis.Length() > 1e-4f * preferred.Length() && axis.Length() > 0.0f)
        return axis.Normalized();
    // The smallest component marks the world axis farthest from u, so the cross product cannot
    // vanish. For u = (0, 0, 1) that is X, and the result is (0, 1, 0).
    const float ax = std::fabs(unit.x), ay = std::fabs(unit.y), az = std::fabs(unit.z);
    const LumVector3 world = (ax <= ay && ax <= az) ? LumVector3{1, 0, 0}
                             : (ay <= az)           ? LumVector3{0, 1, 0}
                                                    : LumVector3{0, 0, 1};
    return unit.Cross(world).Normalized();
}

void TurnAboutWorldAxis(LumMatrix3& M, const LumVector3& axis, float fAngle)
{
    if (fAngle == 0.0f || axis == LumVector3{})
        return;
    LumMatrix3 R;
    R.RotateAxisAngle(axis, fAngle);
    M = M * R;
}

void TurnToward(LumMatrix3& M, const LumVector3& u, const LumVector3& v, float f)
{
    const float c = Cosine(u, v);
    if (c >= 1.0f)
        return;
    const float a = Angle(u, v);
    if (a <= 0.001f)
        return;
    TurnAboutWorldAxis(M, TurnAxis(u, v, M.GetRow(0)), a * f);
}

void ApplyLocalOrientation(LumMatrix3& M, float fSkyInfluence, float fFold, float fAlign, float fFace,
                           bool bSide, const LumVector3& vecRadial)
{
    if (fSkyInfluence != 0.0f)
        TurnToward(M, M.GetRow(2), WorldUp(), fSkyInfluence);
    // Uses row 1 after the sky turn. An angle of 60 degrees with fFold 0.5 gives RotateX(30).
    if (fFold != 0.0f)
    {
        const LumVector3 y = M.GetRow(1);
        const float c = Cosine(y, vecRadial);
        if (c < 1.0f)
        {
            if (c <= -1.0f)
                M.RotateX(180.0f * fFold);
            else
            {
                const float a = Angle(y, vecRadial);
                if (a > 0.001f)
                    M.RotateX(a * fFold);
            }
        }
    }
    if (bSide)
    {
        M.RotateZ(-90.0f * fAlign);
        M.RotateY(180.0f * fFace);
    }
    else
    {
        M.RotateZ(90.0f * fAlign);
        M.RotateY(-180.0f * fFace);
    }
}

void ApplySensitivity(LumMatrix3& M, float fSky, float fParentAmount, const LumVector3& vecAttachPoint,
                      float /*fLeafSize*/, const LumVector3& vecAnchorPoint, bool bKeepFirstRoll)
{
    if (fParentAmount != 0.0f)
    {
        const LumVector3 V = (vecAttachPoint - vecAnchorPoint).Normalized();
        const LumVector3 n = M.GetRow(2);
        const float a = Angle(n, V);
        if (a > 0.0f)
            TurnAboutWorldAxis(M, TurnAxis(n, V, M.GetRow(0)), a * fParentAmount);
    }
    if (fSky != 0.0f)
    {
        const LumVector3 n = M.GetRow(2);
        const LumVector3 Z = WorldUp();
        if (Cosine(n, Z) >= 1.0f || Angle(n, Z) <= 0.001f)
            return;
        const LumVector3 N = -M.GetRow(1);
        const LumVector3 H = N.Cross(Z).Normalized();
        // U is the most upward direction at right angles to the leaf's Y axis, the best a roll can
        // reach. With a vertical Y axis, H and U become zero, the angle is 0 and no roll happens.
        const LumVector3 U = H.Cross(N).Normalized();
        const float r = Angle(U, n) * fSky;
        const LumMatrix3 before = M;
        M.RotateY(-r);
        if (!bKeepFirstRoll)
        {
            LumMatrix3 B = before;
            B.RotateY(r);
            if (Angle(B.GetRow(2), Z) < Angle(M.GetRow(2), Z))
                M = B;
        }
    }
}

void ApplyFinalAdjustments(LumMatrix3& M, float fUp, float fRight, float fOut, float fDroop, bool bSide,
                           bool bKeepFirstDroop)
{
    M.RotateX(180.0f * fUp);
    if (bSide)
    {
        M.RotateZ(-180.0f * fOut);
        M.RotateY(180.0f * fRight);
    }
    else
    {
        M.RotateZ(180.0f * fOut);
        M.RotateY(-180.0f * fRight);
    }
    if (fDroop == 0.0f)
        return;
    // D points from tip to base, so turning it toward up sinks the tip: a level leaf (90 degrees)
    // with fDroop 0.5 ends 45 degrees down.
    const LumVector3 D = -M.GetRow(1);
    const LumVector3 S = WorldUp();
    const float c = Cosine(D, S);
    const float a = Angle(D, S);
    if (c >= 1.0f || (a <= 0.001f && c > -1.0f))
        return;
    const LumVector3 axis = TurnAxis(D, S, M.GetRow(0));
    const LumMatrix3 before = M;
    TurnAboutWorldAxis(M, axis, a * fDroop);
    if (!bKeepFirstDroop)
    {
        LumMatrix3 B = before;
        TurnAboutWorldAxis(B, axis, -(a * fDroop));
        if (Angle(-B.GetRow(1), S) < Angle(-M.GetRow(1), S))
            M = B;
    }
}

float PackDirection(const LumVector3& d)
{
    // The factor 0.99 keeps the y and z parts at 99 or below, so neither carries into the digits
    // before it. (0, 0, 1) gives 50 + 0.50 + 0.0099 = 50.5099.
    return std::floor((d.x + 1.0f) * 0.5f * 100.0f) + std::floor((d.y * 0.99f + 1.0f) * 0.5f * 100.0f) / 100.0f +
           std::floor((d.z * 0.99f + 1.0f) * 0.5f * 100.0f) / 10000.0f;
}

}  // namespace LeafFrame

void SMeshForceHit::Cast(const CForceObject& force, const LumVector3& vecOrigin, const LumVector3& vecDirection)
{
    if (force.GetForceType() != CForceObject::FORCE_MESH)
        return;
    bTested = true;
    LumVector3 point, normal;
    float fHitDistance = 0.0f;
    // Without the bHit test the initial distance 0 would reject every hit. Equal distances keep
    // the earlier one, and results persist between calls, so each ray needs a fresh object.
    if (force.IntersectMesh(vecOrigin, vecDirection, point, normal, fHitDistance) && (!bHit || fHitDistance < fDistance))
    {
        bHit = true;
        fDistance = fHitDistance;
        vecPoint = point;
        vecNormal = normal;
    }
}
