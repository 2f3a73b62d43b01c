/*
 * Builds transforms for a 4x4 matrix and applies them on the left of the current one. Translate,
 * RotateAxisAngle, Perspective and LookAt start from a local matrix, fill in the elements that
 * matter and pass it to ApplyFirst, so calls made later act earlier on a point. Work on the upper
 * 3x3 block and the inverse goes to LumMatrixKernels with stride or size 4. IntersectPlaneRay
 * stands apart: it reads the first four elements as a plane, not as part of a transform.
 */
#include "lumcommon_source/LumMatrix4.h"

#include <cmath>
#include <cstring>

#include "lumcommon_source/LumAngle.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumMatrixKernels.h"

namespace {

// M <- X x M, through a temporary as the product needs a separate output.
void ApplyFirst(LumMatrix4& m, const LumMatrix4& x)
{
    LumMatrix4 result;
    // Multiply puts its argument on the left, so this is x x m and not m x x.
    m.Multiply(result, x);
    m = result;
}

}  // namespace

LumMatrix4 LumMatrix4::FromArray(const float afValues[16])
{
    LumMatrix4 m;
    std::memcpy(m.m_af, afValues, sizeof(m.m_af));
    return m;
}

bool operator==(const LumMatrix4& a, const LumMatrix4& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.m_af[i] != b.m_af[i])
            return false;
    return true;
}

void LumMatrix4::Multiply(LumMatrix4& out, const LumMatrix4& other) const
{
    // Elements of out are stored while the operands are still being read, so a shared object would
    // feed finished results into later sums.
    LUM_ASSERT(&out != this && &out != &other);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float fSum = 0.0f;
            for (int k = 0; k < 4; ++k)
                fSum += other.m_af[4 * i + k] * m_af[4 * k + j];
            out.m_af[4 * i + j] = fSum;
        }
}

void LumMatrix4::Translate(LumVector3 vecOffset)
{
    LumMatrix4 t;
    // T x M changes row 3 alone, adding x, y and z times rows 0, 1 and 2. The offset thus follows
    // the object's own axes: after a 90 degree turn about z, (2, 0, 0) moves it by about (0, 2,
    // 0).
    t.m_af[12] = vecOffset.x;
    t.m_af[13] = vecOffset.y;
    t.m_af[14] = vecOffset.z;
    ApplyFirst(*this, t);
}

void LumMatrix4::RotateAxisAngle(LumVector3 a, float fAngle)
{
    LumMatrix4 r;
    // The tests are exact, so (0, 0, -1) or an axis that is a rounding step off takes the general
    // formula.
    const bool bUnitX = a.x == 1.0f && a.y == 0.0f && a.z == 0.0f;
    const bool bUnitY = a.x == 0.0f && a.y == 1.0f && a.z == 0.0f;
    const bool bUnitZ = a.x == 0.0f && a.y == 0.0f && a.z == 1.0f;
    if (bUnitX || bUnitY || bUnitZ)
    {
        // Only the four elements the rotation changes: the general formula without its rounding.
        const float fRad = fAngle * kLumDegToRad;
        const float c = std::cos(fRad);
        const float s = std::sin(fRad);
        if (bUnitX)
        {
            r.At(1, 1) = r.At(2, 2) = c;
            r.At(1, 2) = a.x * s;
            r.At(2, 1) = -a.x * s;
        }
        else if (bUnitY)
        {
            r.At(0, 0) = r.At(2, 2) = c;
            r.At(2, 0) = a.y * s;
            r.At(0, 2) = -a.y * s;
        }
        else
        {
            r.At(0, 0) = r.At(1, 1) = c;
            r.At(0, 1) = a.z * s;
            r.At(1, 0) = -a.z * s;
        }
    }
    else
    {
        // A zero axis would scale by cos(angle) instead of rotating.
        if (a.x == 0.0f && a.y == 0.0f && a.z == 0.0f)
            return;
        float afRows[3][3];
        LumMatrixKernels::RotationRows(a.x, a.y, a.z, fAngle, afRows);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.At(i, j) = afRows[i][j];
    }
    ApplyFirst(*this, r);
}

void LumMatrix4::RotateAxisAngleRecord(const SLumAxisAngle& rotation)
{
    RotateAxisAngle(rotation.GetAxis(), rotation.m_fAngle);
}

void LumMatrix4::Perspective(float fFovY, float fAspect, float fNear, float fFar)
{
    const float fTan = std::tan(fFovY * kLumDegToRad * 0.5f);
    // A NaN tangent passes the comparisons with 0, so isfinite has to catch it.
    if (fAspect == 0.0f || fNear == fFar || fTan == 0.0f || !std::isfinite(fTan))
        return;
    const float f = 1.0f / fTan;
    LumMatrix4 p;
    // The default is the identity, whose 1 at (3, 3) would otherwise be added to w; the result
    // needs w' = -z.
    std::memset(p.m_af, 0, sizeof(p.m_af));
    p.At(0, 0) = f / fAspect;
    p.At(1, 1) = f;
    // Depth runs from -1 at near to 1 at far after division by w. With near 1 and far 3 the two
    // terms are -2 and -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
    p.At(2, 2) = (fNear + fFar) / (fNear - fFar);
    p.At(2, 3) = -1.0f;
    p.At(3, 2) = 2.0f * fNear * fFar / (fNear - fFar);
    ApplyFirst(*this, p);
}

void LumMatrix4::LookAt(LumVector3 vecViewer, LumVector3 vecTarget, LumVector3 vecUp)
{
    LumVector3 vecForward = vecTarget - vecViewer;
    const float fForward = vecForward.Length();
    if (fForward != 0.0f)
        vecForward *= 1.0f / fForward;
    const float fUp = vecUp.Length();
    if (fUp != 0.0f)
        vecUp *= 1.0f / fUp;
    // The side vector is as long as the sine of the angle between forward and up and is not
    // rescaled: at 30 degrees it and the true up have length 0.5, and a parallel up makes both
    // zero.
    const LumVector3 vecSide = vecForward.Cross(vecUp);
    const LumVector3 vecTrueUp = vecSide.Cross(vecForward);

    LumMatrix4 v;
    for (int r = 0; r < 3; ++r)
    {
        // The view axes go into columns, so that p x V takes the dot product of p with each axis.
        v.At(r, 0) = vecSide[r];
        v.At(r, 1) = vecTrueUp[r];
        v.At(r, 2) = -vecForward[r];
    }
    ApplyFirst(*this, v);
    // Applied after V and therefore acting before it: points are first moved so that the viewer is
    // at the origin, then turned.
    Translate(-vecViewer);
}

void LumMatrix4::Orthonormalize()
{
    // Stride 4 steps over the fourth column, which stays as it is, like the translation row.
    LumMatrixKernels::Orthonormalize(m_af, 4);
}

void LumMatrix4::ToQuaternion(SLumQuaternion& out) const
{
    out = LumMatrixKernels::QuaternionFromRows(m_af, 4);
}

void LumMatrix4::ToAxisAngle(SLumAxisAngle& out) const
{
    SLumQuaternion q;
    ToQuaternion(q);
    out = LumMatrixKernels::AxisAngleFromQuaternion(q);
}

bool LumMatrix4::Invert()
{
    return LumMatrixKernels::InvertSquare(m_af, 4);
}

bool LumMatrix4::IntersectPlaneRay(const SLumRay& ray, LumVector3& vecPoint, float& fDistance) const
{
    const LumVector3 vecNormal{m_af[0], m_af[1], m_af[2]};
    const float fDenominator = vecNormal.Dot(ray.m_vecDirection);
    if (fDenominator == 0.0f)
        return false;
    // Solves n . (origin + t direction) + d = 0 for t. Plane (0, 1, 0, -2) and a ray from (0, 5,
    // 0) along (0, -1, 0) give -(5 - 2) / -1 = 3, a hit at (0, 2, 0).
    fDistance = -(vecNormal.Dot(ray.m_vecOrigin) + m_af[3]) / fDenominator;
    // Written as a negated test so that NaN is refused too; an origin lying in the plane, distance
    // 0, is no hit.
    if (!(fDistance > 0.0f))
        return false;
    vecPoint = ray.m_vecOrigin + ray.m_vecDirection * fDistance;
    return true;
}

LumVector3 LumMatrix4::TransformPoint(LumVector3 p) const
{
    return {p.x * m_af[0] + p.y * m_af[4] + p.z * m_af[8] + m_af[12],
            p.x * m_af[1] + p.y * m_af[5] + p.z * m_af[9] + m_af[13],
            p.x * m_af[2] + p.y * m_af[6] + p.z * m_af[10] + m_af[14]};
}

LumVector3 LumMatrix4::TransformDirection(LumVector3 v) const
{
    return {v.x * m_af[0] + v.y * m_af[4] + v.z * m_af[8],
            v.x * m_af[1] + v.y * m_af[5] + v.z * m_af[9],
            v.x * m_af[2] + v.y * m_af[6] + v.z * m_af[10]};
}
