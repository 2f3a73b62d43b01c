#pragma once
// Computations shared by LumMatrix3 and LumMatrix4, on row-major element arrays with a given
// row stride. Internal to the two matrix types.
#include <cstring>

#include "lumcommon_source/LumAxisAngle.h"
#include "lumcommon_source/LumQuaternion.h"

namespace LumMatrixKernels {

// The rows of the rotation about (x, y, z) by fAngle degrees, general formula, axis as given.
void RotationRows(float fX, float fY, float fZ, float fAngle, float afRows[3][3]);

// out = a x b. The operands are copied first so that the compiler need not reload them after
// each store, and the loops are unrolled so that the constant entries of a rotation fold; the
// sums run in the same order as ever (from 0, k = 0, 1, 2).
inline void MultiplyRows(const float (&a)[9], const float (&b)[9], float (&out)[9])
{
    float x[9], y[9];
#pragma GCC unroll 9
    for (int i = 0; i < 9; ++i)
    {
        x[i] = a[i];
        y[i] = b[i];
    }
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j)
        {
            float fSum = 0.0f;
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k)
                fSum += x[3 * i + k] * y[3 * k + j];
            out[3 * i + j] = fSum;
        }
}

// m <- R x m (3x3, row-major) for the turn about z of cosine c and sine s, R's rows (c, s, 0),
// (-s, c, 0), (0, 0, 1), by MultiplyRows (R's constant entries fold).
inline void TurnZ(float c, float s, float (&m)[9])
{
    const float x[9] = {c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f};
    float out[9];
    MultiplyRows(x, m, out);
    std::memcpy(m, out, sizeof out);
}

// Row 0 of TurnZ's product alone, the same sums: (c, s, 0) x m.
inline void TurnZRow0(float c, float s, const float (&m)[9], float (&out)[3])
{
    const float x[3] = {c, s, 0.0f};
#pragma GCC unroll 3
    for (int j = 0; j < 3; ++j)
    {
        float fSum = 0.0f;
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k)
            fSum += x[k] * m[3 * k + j];
        out[j] = fSum;
    }
}

// The unit quaternion of the upper 3x3 block of m (row stride nStride).
SLumQuaternion QuaternionFromRows(const float* m, int nStride);

// Axis and angle (in (-180, 180]) of a unit quaternion.
SLumAxisAngle AxisAngleFromQuaternion(const SLumQuaternion& q);

// Gram-Schmidt on the first three elements of rows 0, 1, 2 of m.
void Orthonormalize(float* m, int nStride);
// The same one float at a time (Orthonormalize gives its bits).
void OrthonormalizePlain(float* m, int nStride);

// Inverts the n x n matrix m (row stride n) in place through LuDecompose; false and m
// unchanged when singular or when the inverse is not finite.
bool InvertSquare(float* m, int n);

}  // namespace LumMatrixKernels
