/*
 * Carries out the 3x3 operations, mostly by handing m_af to LumMatrixKernels with a size or row
 * stride of 3. Turns about X, Y or a free axis build R and go through ApplyFirst, while a turn
 * about Z lets TurnZ update the elements in place. As R lands on the left, the rotation applied
 * last is the first to act on a vector given to Transform. ToAxisAngle goes through ToQuaternion,
 * which supplies the normalised quaternion that the angle step expects.
 */
#include "lumcommon_source/LumMatrix3.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "lumcommon_source/LumAngle.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumMatrixKernels.h"
#include "lumcommon_source/LumMatrixLanes.h"

namespace {

inline void ApplyFirst(LumMatrix3& m, const LumMatrix3& x)
{
    float result[9];
    LumMatrixKernels::MultiplyRows(x.m_af, m.m_af, result);
    std::memcpy(m.m_af, result, sizeof(result));
}

LumMatrix3 FromRows(LumVector3 r0, LumVector3 r1, LumVector3 r2)
{
    LumMatrix3 m;
    m.SetRow(0, r0);
    m.SetRow(1, r1);
    m.SetRow(2, r2);
    return m;
}

}  // namespace

LumMatrix3 LumMatrix3::FromArray(const float afValues[9])
{
    LumMatrix3 m;
    std::memcpy(m.m_af, afValues, sizeof(m.m_af));
    return m;
}

bool operator==(const LumMatrix3& a, const LumMatrix3& b)
{
    // Exact comparison without tolerance: -0 equals +0, and a matrix holding a NaN is not equal
    // even to itself.
    for (int i = 0; i < 9; ++i)
        if (a.m_af[i] != b.m_af[i])
            return false;
    return true;
}

void LumMatrix3::Multiply(LumMatrix3& out, const LumMatrix3& other) const
{
    LUM_ASSERT(&out != this && &out != &other);
    LumMatrixKernels::MultiplyRows(other.m_af, m_af, out.m_af);
}

void LumMatrix3::RotateAxisAngle(float fX, float fY, float fZ, float fAngle)
{
    // A zero axis would scale by cos(angle) instead of rotating.
    if (fX == 0.0f && fY == 0.0f && fZ == 0.0f)
        return;
    float afRows[3][3];
    LumMatrixKernels::RotationRows(fX, fY, fZ, fAngle, afRows);
    ApplyFirst(*this, FromArray(&afRows[0][0]));
}

void LumMatrix3::RotateAxisAngleRecord(const SLumAxisAngle& rotation)
{
    RotateAxisAngle(rotation.m_fX, rotation.m_fY, rotation.m_fZ, rotation.m_fAngle);
}

void LumMatrix3::RotateX(float fAngle)
{
    const float c = std::cos(fAngle * kLumDegToRad), s = std::sin(fAngle * kLumDegToRad);
    // At 90 degrees c is about 0 and s is 1, so row 1 takes the old row 2 and row 2 the negated
    // old row 1.
    ApplyFirst(*this, FromRows({1, 0, 0}, {0, c, s}, {0, -s, c}));
}

void LumMatrix3::RotateY(float fAngle)
{
    const float c = std::cos(fAngle * kLumDegToRad), s = std::sin(fAngle * kLumDegToRad);
    ApplyFirst(*this, FromRows({c, 0, -s}, {0, 1, 0}, {s, 0, c}));
}

void LumMatrix3::RotateZ(float fAngle)
{
    const float fRadians = fAngle * kLumDegToRad;
    // R is the identity with signed zeros off the diagonal: on finite entries R x M only turns
    // -0 into +0 (the product's sums start from +0).
    if (fRadians == 0.0f && LumMatrixLanes::AddZeroIfFinite(*this))
        return;
    // A zero angle also arrives here when AddZeroIfFinite answers false; the product then runs in
    // full, and 0 times an infinite entry gives NaN.
    LumMatrixKernels::TurnZ(std::cos(fRadians), std::sin(fRadians), m_af);
}

void LumMatrix3::Orthonormalize()
{
    LumMatrixKernels::Orthonormalize(m_af, 3);
}

bool LumMatrix3::Invert()
{
    return LumMatrixKernels::InvertSquare(m_af, 3);
}

void LumMatrix3::ToQuaternion(SLumQuaternion& out) const
{
    out = LumMatrixKernels::QuaternionFromRows(m_af, 3);
}

void LumMatrix3::ToAxisAngle(SLumAxisAngle& out) const
{
    SLumQuaternion q;
    ToQuaternion(q);
    out = LumMatrixKernels::AxisAngleFromQuaternion(q);
}

LumVector3 LumMatrix3::Transform(LumVector3 v) const
{
    // The weights run down the columns: after RotateZ(90) on the identity, (1, 0, 0) picks row 0
    // and gives about (0, 1, 0).
    return {v.x * m_af[0] + v.y * m_af[3] + v.z * m_af[6],
            v.x * m_af[1] + v.y * m_af[4] + v.z * m_af[7],
            v.x * m_af[2] + v.y * m_af[5] + v.z * m_af[8]};
}
