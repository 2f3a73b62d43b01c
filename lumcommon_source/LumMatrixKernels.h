#pragma once
// Computations shared by LumMatrix3 and LumMatrix4, on row-major element arrays with a given
// row stride. Internal to the two matrix types.
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "lumcommon_source/LumAxisAngle.h"
#include "lumcommon_source/LumQuaternion.h"

namespace LumMatrixKernels {

// The rows of the rotation about (x, y, z) by fAngle degrees, general formula, axis as given.
void RotationRows(float fX, float fY, float fZ, float fAngle, float afRows[3][3]);

#if defined(__SSE2__)
// b's rows in lanes 0-2 (lane 3 of the last is 0).
inline void RowsInLanes(const float (&b)[9], __m128 (&r)[3])
{
    r[0] = _mm_loadu_ps(b);
    r[1] = _mm_loadu_ps(b + 3);
    r[2] = _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(b + 6)), _mm_load_ss(b + 8));
}

// (a0, a1, a2) x b from b's rows in lanes: entry j is ((0 + a0 b(0, j)) + a1 b(1, j)) + a2 b(2, j).
inline __m128 RowTimes(float a0, float a1, float a2, const __m128 (&r)[3])
{
    const __m128 x = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(_mm_set1_ps(a0), r[0]));
    const __m128 y = _mm_add_ps(x, _mm_mul_ps(_mm_set1_ps(a1), r[1]));
    return _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(a2), r[2]));
}
#endif

// out = a x b, every entry the sum from 0 over k = 0, 1, 2 of a(i, k) b(k, j) in that order: a
// row of the product at a time in SSE lanes where there are, else one entry at a time (the
// operands copied first so that the compiler need not reload them after each store). Both
// operands are read before out is written.
inline void MultiplyRows(const float (&a)[9], const float (&b)[9], float (&out)[9])
{
#if defined(__SSE2__)
    __m128 r[3];
    RowsInLanes(b, r);
    const __m128 p0 = RowTimes(a[0], a[1], a[2], r), p1 = RowTimes(a[3], a[4], a[5], r);
    const __m128 p2 = RowTimes(a[6], a[7], a[8], r);
    // Each row's fourth lane lands on the next row's first entry, written after it.
    _mm_storeu_ps(out, p0);
    _mm_storeu_ps(out + 3, p1);
    _mm_storel_pi(reinterpret_cast<__m64*>(out + 6), p2);
    _mm_store_ss(out + 8, _mm_movehl_ps(p2, p2));
#else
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
#endif
}

// m <- R x m (3x3, row-major) for the turn about z of cosine c and sine s, R's rows (c, s, 0),
// (-s, c, 0), (0, 0, 1), by MultiplyRows.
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
#if defined(__SSE2__)
    __m128 r[3];
    RowsInLanes(m, r);
    const __m128 p = RowTimes(c, s, 0.0f, r);
    _mm_storel_pi(reinterpret_cast<__m64*>(out), p);
    _mm_store_ss(out + 2, _mm_movehl_ps(p, p));
#else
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
#endif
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
