#include "dadedor/node_core/GeometryHelpers.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lumcommon_source/LumAngle.h"
#include "lumcommon_source/LumMatrixKernels.h"
#include "lumcommon_source/LumMatrixLanes.h"
#include "lumcommon_source/LumNumberText.h"

bool AngleBetweenExceeds(const LumVector3& a, const LumVector3& b, float fDegrees)
{
    // The float just below 1 is the cosine of about 0.0198 degrees: every cosine below 1 gives
    // more than a smaller angle, 1 or more (or NaN) gives 0.
    if (!(fDegrees >= 0.0f && fDegrees < 0.0197f))
        return AngleBetween(a, b) > fDegrees;
    float c = 0.0f;
    return CosineBetween(a, b, c) && c < 1.0f;
}

bool AngleBetweenNoWider(const LumVector3& a1, const LumVector3& b1, const LumVector3& a2, const LumVector3& b2)
{
    // Inside (-1, 1) the arc cosine falls at least as fast as the cosine rises: cosines 1e-5
    // apart give angles far more apart than the arc cosine's and the degrees' rounding.
    float c1 = 0.0f, c2 = 0.0f;
    if (CosineBetween(a1, b1, c1) && CosineBetween(a2, b2, c2) && c1 > -1.0f && c1 < 1.0f && c2 > -1.0f &&
        c2 < 1.0f)
    {
        if (c1 > c2 + 1e-5f)
            return true;
        if (c2 > c1 + 1e-5f)
            return false;
    }
    return AngleBetween(a1, b1) <= AngleBetween(a2, b2);
}

LumMatrix3 AxisRotation(const LumVector3& vecAxis, float fAngle)
{
    LumMatrix3 m;
    if (vecAxis.x == 0.0f && vecAxis.y == 0.0f && vecAxis.z == 0.0f)
        return m;
    // The turn applied to the identity: on finite rows the product only adds +0 to each entry.
#if defined(__SSE2__)
    __m128 r[3];
    if (LumMatrixLanes::RotationRowsPlusZero(vecAxis.x, vecAxis.y, vecAxis.z, fAngle, r))
    {
        LumMatrixLanes::StoreRows(m, r[0], r[1], r[2]);
        return m;
    }
    m.RotateAxisAngle(vecAxis, fAngle);
    return m;
#else
    float afRows[3][3];
    LumMatrixKernels::RotationRows(vecAxis.x, vecAxis.y, vecAxis.z, fAngle, afRows);
    LumMatrix3 rotation = LumMatrix3::FromArray(&afRows[0][0]);
    if (LumMatrixLanes::AddZeroIfFinite(rotation))
        return rotation;
    m.RotateAxisAngle(vecAxis, fAngle);
    return m;
#endif
}

namespace {

// The rows of the last turn TiltAboutMinusX made on this thread and its angle's bits.
struct STiltRows
{
    uint32_t uiAngleBits = 0;
    bool bSet = false;
    float afRows[9] = {};
};
thread_local STiltRows t_tiltRows;

}  // namespace

// RotateAxisAngle's operations: the rows of the general formula, then m <- R x m.
void TiltAboutMinusX(LumMatrix3& m, float fAngle)
{
    STiltRows& tilt = t_tiltRows;
    uint32_t uiBits = 0;
    std::memcpy(&uiBits, &fAngle, sizeof(float));
    if (!tilt.bSet || tilt.uiAngleBits != uiBits)
    {
        float afRows[3][3];
        LumMatrixKernels::RotationRows(-1.0f, 0.0f, 0.0f, fAngle, afRows);
        std::memcpy(tilt.afRows, afRows, sizeof(tilt.afRows));
        tilt.uiAngleBits = uiBits;
        tilt.bSet = true;
    }
    float afOut[9];
    LumMatrixKernels::MultiplyRows(tilt.afRows, m.m_af, afOut);
    std::memcpy(m.m_af, afOut, sizeof(afOut));
}

// For every finite angle cos(-x) is cos(x) and sin(-x) is -sin(x) to the bit (every float
// checked), and -(fAngle * k) is (-fAngle) * k: the two turns are RotateZ's own. A zero or
// non-finite angle takes RotateZ itself.
CZTurnBothWays::CZTurnBothWays(float fAngle, const LumMatrix3& frame) : m_fAngle(fAngle)
{
    const float fRadians = fAngle * kLumDegToRad;
    m_bPlain = fRadians == 0.0f || !std::isfinite(fRadians);
    if (m_bPlain)
    {
        LumMatrix3 plus = frame, minus = frame;
        plus.RotateZ(fAngle);
        minus.RotateZ(-fAngle);
        m_plus = plus.GetRow(0);
        m_minus = minus.GetRow(0);
        return;
    }
    m_c = std::cos(fRadians);
    m_s = std::sin(fRadians);
    float afPlus[3], afMinus[3];
    LumMatrixKernels::TurnZRow0(m_c, m_s, frame.m_af, afPlus);
    LumMatrixKernels::TurnZRow0(m_c, -m_s, frame.m_af, afMinus);
    m_plus = {afPlus[0], afPlus[1], afPlus[2]};
    m_minus = {afMinus[0], afMinus[1], afMinus[2]};
}

void CZTurnBothWays::Apply(bool bPlus, LumMatrix3& frame) const
{
    if (m_bPlain)
        frame.RotateZ(bPlus ? m_fAngle : -m_fAngle);
    else
        LumMatrixKernels::TurnZ(m_c, bPlus ? m_s : -m_s, frame.m_af);
}

float DistancePointToSegment(const LumVector3& P, const LumVector3& A, const LumVector3& B, LumVector3& vecClosest)
{
    const LumVector3 d = B - A;
    const float f = (P - A).Dot(d);
    const float l2 = d.Dot(d);
    if (f <= 0.0f)
        vecClosest = A;
    else if (f >= l2)
        vecClosest = B;
    else
        vecClosest = A + d * (f / l2);
    return (P - vecClosest).Length();
}

bool IntersectRayPlane(const LumVector3& O, const LumVector3& D, const SPlane& plane, LumVector3& vecHit)
{
    const float den = plane.m_vecNormal.Dot(D);
    if (!(den < 0.0f))
        return false;
    const float t = -(plane.m_vecNormal.Dot(O) + plane.m_fD) / den;
    if (!(t >= 0.0f))
        return false;
    vecHit = O + D * t;
    return true;
}

float RaySphereExitDistance(const LumVector3& O, const LumVector3& D, const LumVector3& C, float r)
{
    const float g = (C - O).Dot(D);
    const LumVector3 oc = O - C;
    const float disc = g * g - (oc.Dot(oc) - r * r);
    if (!(disc >= 0.0f))
        return FLT_MAX;
    return -(g + std::sqrt(disc));
}

SPlane PlaneThroughPoints(const LumVector3& P0, const LumVector3& P1, const LumVector3& P2)
{
    SPlane plane;
    LumVector3 n = (P1 - P0).Cross(P2 - P0);
    const float len = n.Length();
    if (len != 0.0f)
        n = n * (1.0f / len);
    plane.m_vecNormal = n;
    plane.m_fD = -n.Dot(P0);
    return plane;
}

float PlaneFromNormalAndPointLength(SPlane& plane, const LumVector3& normal, const LumVector3& point)
{
    const float len = normal.Length();
    plane.m_vecNormal = len != 0.0f ? normal * (1.0f / len) : normal;
    plane.m_fD = -plane.m_vecNormal.Dot(point);
    return len;
}

SPlane PlaneFromNormalAndPoint(SPlane& plane, const LumVector3& normal, const LumVector3& point)
{
    PlaneFromNormalAndPointLength(plane, normal, point);
    return plane;
}

float RotateFrameToward(const LumVector3& A, const LumVector3& T, const LumVector3& B, LumMatrix3& frame)
{
    const LumVector3 N = B.Cross(A).Normalized().Cross(B).Normalized();
    const float fAngle = AngleBetween(T, N);
    if (fAngle <= 0.001f)
        return fAngle;
    const LumMatrix3 plus = AxisRotation(B, fAngle);
    const LumMatrix3 minus = AxisRotation(B, -fAngle);
    const float fPlus = AngleBetween(plus.Transform(T), N);
    const float fMinus = AngleBetween(minus.Transform(T), N);
    frame = frame * (fPlus < fMinus ? plus : minus);
    return fAngle;
}

float AlignFrameToDirection(const LumVector3& vecDirection, const LumVector3& vecAxis, LumMatrix3& frame)
{
    const LumVector3 current = frame.Transform(vecAxis);
    const float fAngle = AngleBetween(current, vecDirection);
    if (fAngle <= 0.001f)
        return 0.0f;
    LumVector3 axis = current.Cross(vecDirection).Normalized();
    if (axis == LumVector3{})
    {
        // Opposite directions: any axis perpendicular to the current one does.
        axis = current.Cross(LumVector3{1.0f, 0.0f, 0.0f}).Normalized();
        if (axis == LumVector3{})
            axis = current.Cross(LumVector3{0.0f, 1.0f, 0.0f}).Normalized();
    }
    frame = frame * AxisRotation(axis, fAngle);
    return fAngle;
}

std::string PointToString(const LumVector3& p)
{
    return "(X:" + LumGcvt(p.x, 6) + ", Y:" + LumGcvt(p.y, 6) + ", Z:" + LumGcvt(p.z, 6) + ")";
}
