#pragma once
// Computations shared by LumMatrix3 and LumMatrix4, on row-major element arrays with a given
// row stride. Internal to the two matrix types.
#include <cstring>

#include "lumcommon_source/LumAxisAngle.h"
#include "lumcommon_source/LumQuaternion.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace LumMatrixKernels {

// The rows of the rotation about (x, y, z) by fAngle degrees, general formula, axis as given.
void RotationRows(float fX, float fY, float fZ, float fAngle, float afRows[3][3]);

#if defined(__SSE2__)
// The products below in lanes: row i of out is ((+0 + x0 b0) + x1 b1) + x2 b2, the plain sums'
// operations in their order, with xk broadcast and bk row k of the right operand.
namespace ProductLanes {
inline __m128 Row(__m128 x0, __m128 x1, __m128 x2, __m128 b0, __m128 b1, __m128 b2)
{
    const __m128 s = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(x0, b0));
    return _mm_add_ps(_mm_add_ps(s, _mm_mul_ps(x1, b1)), _mm_mul_ps(x2, b2));
}
// Rows 0 to 2 of m in lanes 0 to 2 (the fourth lanes hold what follows or a repeat).
inline void LoadRows(const float (&m)[9], __m128& r0, __m128& r1, __m128& r2)
{
    r0 = _mm_loadu_ps(m);
    r1 = _mm_loadu_ps(m + 3);
    const __m128 t = _mm_loadu_ps(m + 5);
    r2 = _mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 3, 2, 1));
}
// Each row's fourth lane lands on the next row's first word, written after it; the last row
// writes three words.
inline void StoreRows(__m128 r0, __m128 r1, __m128 r2, float (&out)[9])
{
    _mm_storeu_ps(out, r0);
    _mm_storeu_ps(out + 3, r1);
    _mm_storel_pi(reinterpret_cast<__m64*>(out + 6), r2);
    _mm_store_ss(out + 8, _mm_movehl_ps(r2, r2));
}
template <int k>
inline __m128 Broadcast(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(k, k, k, k));
}
}  // namespace ProductLanes

// out = a x b: the sums run in the same order as ever (from +0, k = 0, 1, 2), a row a step.
// Every operand is read before out is written: out may be a or b.
inline void MultiplyRows(const float (&a)[9], const float (&b)[9], float (&out)[9])
{
    using namespace ProductLanes;
    __m128 b0, b1, b2;
    LoadRows(b, b0, b1, b2);
    const __m128 a0 = _mm_loadu_ps(a), a4 = _mm_loadu_ps(a + 4), a8 = _mm_load1_ps(a + 8);
    const __m128 r0 = Row(Broadcast<0>(a0), Broadcast<1>(a0), Broadcast<2>(a0), b0, b1, b2);
    const __m128 r1 = Row(Broadcast<3>(a0), Broadcast<0>(a4), Broadcast<1>(a4), b0, b1, b2);
    const __m128 r2 = Row(Broadcast<2>(a4), Broadcast<3>(a4), a8, b0, b1, b2);
    StoreRows(r0, r1, r2, out);
}

// m <- R x m (3x3, row-major) for the turn about z of cosine c and sine s, R's rows (c, s, 0),
// (-s, c, 0), (0, 0, 1): MultiplyRows' sums, R's 1 folded (1 x v is v).
inline void TurnZ(float c, float s, float (&m)[9])
{
    using namespace ProductLanes;
    __m128 m0, m1, m2;
    LoadRows(m, m0, m1, m2);
    const __m128 zero = _mm_setzero_ps(), cs = _mm_set1_ps(c), ss = _mm_set1_ps(s);
    const __m128 r0 = Row(cs, ss, zero, m0, m1, m2);
    const __m128 r1 = Row(_mm_set1_ps(-s), cs, zero, m0, m1, m2);
    const __m128 t = _mm_add_ps(_mm_add_ps(zero, _mm_mul_ps(zero, m0)), _mm_mul_ps(zero, m1));
    StoreRows(r0, r1, _mm_add_ps(t, m2), m);
}
#else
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

#endif

// Row 0 of TurnZ's product alone, the same sums: (c, s, 0) x m.
inline void TurnZRow0(float c, float s, const float (&m)[9], float (&out)[3])
{
#if defined(__SSE2__)
    using namespace ProductLanes;
    __m128 m0, m1, m2;
    LoadRows(m, m0, m1, m2);
    const __m128 p = Row(_mm_set1_ps(c), _mm_set1_ps(s), _mm_setzero_ps(), m0, m1, m2);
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
