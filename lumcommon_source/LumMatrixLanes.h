#pragma once
// Four 3x3 matrices orthonormalised at once, one per lane. Each lane does the operations of
// LumMatrix3::Orthonormalize (Gram-Schmidt on the rows, true IEEE products, sums, square roots
// and divisions, no fused multiply-add) in their order, so every lane gives that function's bits
// on any processor. Plain values, safe on any thread.
#include <cfloat>
#include <cmath>

#include "lumcommon_source/LumAngle.h"
#include "lumcommon_source/LumCpuFeatures.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumMatrixKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace LumMatrixLanes {

#if defined(__SSE2__)
namespace Detail {

// Elements 0-3 and 4-7 of each of four matrices transposed into lanes, element 8 gathered
// alone: r[i][k] holds element 3 i + k of the four.
inline void LoadLanes4(const LumMatrix3* const apMatrix[4], __m128 (&r)[3][3])
{
    __m128 a0 = _mm_loadu_ps(apMatrix[0]->m_af), a1 = _mm_loadu_ps(apMatrix[1]->m_af);
    __m128 a2 = _mm_loadu_ps(apMatrix[2]->m_af), a3 = _mm_loadu_ps(apMatrix[3]->m_af);
    __m128 b0 = _mm_loadu_ps(apMatrix[0]->m_af + 4), b1 = _mm_loadu_ps(apMatrix[1]->m_af + 4);
    __m128 b2 = _mm_loadu_ps(apMatrix[2]->m_af + 4), b3 = _mm_loadu_ps(apMatrix[3]->m_af + 4);
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    r[0][0] = a0, r[0][1] = a1, r[0][2] = a2;
    r[1][0] = a3, r[1][1] = b0, r[1][2] = b1;
    r[2][0] = b2, r[2][1] = b3;
    r[2][2] = _mm_setr_ps(apMatrix[0]->m_af[8], apMatrix[1]->m_af[8], apMatrix[2]->m_af[8], apMatrix[3]->m_af[8]);
}

// LoadLanes4 backwards, the matrices stored in lane order (a repeated matrix ends with its last
// lane's answer).
inline void StoreLanes4(const __m128 (&r)[3][3], LumMatrix3* const apMatrix[4])
{
    __m128 a0 = r[0][0], a1 = r[0][1], a2 = r[0][2], a3 = r[1][0];
    __m128 b0 = r[1][1], b1 = r[1][2], b2 = r[2][0], b3 = r[2][1];
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    float afLast[4];
    _mm_storeu_ps(afLast, r[2][2]);
    const __m128 aOut[4] = {a0, a1, a2, a3}, bOut[4] = {b0, b1, b2, b3};
    for (int m = 0; m < 4; ++m)
    {
        _mm_storeu_ps(apMatrix[m]->m_af, aOut[m]);
        _mm_storeu_ps(apMatrix[m]->m_af + 4, bOut[m]);
        apMatrix[m]->m_af[8] = afLast[m];
    }
}

}  // namespace Detail
#endif

// Orthonormalises the four matrices in place, each as LumMatrix3::Orthonormalize does. The
// pointers may repeat (a repeated matrix gets the same answer in each lane).
inline void Orthonormalize4(LumMatrix3* const apMatrix[4])
{
#if defined(__SSE2__)
    __m128 r[3][3];
    Detail::LoadLanes4(apMatrix, r);
    const __m128 zero = _mm_setzero_ps();
    for (int i = 0; i < 3; ++i)
    {
        __m128* pRow = r[i];
        for (int j = 0; j < i; ++j)
        {
            const __m128* pPrev = r[j];
            const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(pRow[0], pPrev[0]), _mm_mul_ps(pRow[1], pPrev[1])),
                                          _mm_mul_ps(pRow[2], pPrev[2]));
            for (int k = 0; k < 3; ++k)
                pRow[k] = _mm_sub_ps(pRow[k], _mm_mul_ps(dot, pPrev[k]));
        }
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(
            _mm_add_ps(_mm_mul_ps(pRow[0], pRow[0]), _mm_mul_ps(pRow[1], pRow[1])), _mm_mul_ps(pRow[2], pRow[2])));
        // A zero length gives +0 elements, as the one-matrix form's choice does.
        const __m128 isZero = _mm_cmpeq_ps(length, zero);
        for (int k = 0; k < 3; ++k)
            pRow[k] = _mm_andnot_ps(isZero, _mm_div_ps(pRow[k], length));
    }
    Detail::StoreLanes4(r, apMatrix);
#else
    // Each matrix once, so that a repeated one is not orthonormalised twice.
    for (int m = 0; m < 4; ++m)
    {
        bool bSeen = false;
        for (int k = 0; k < m; ++k)
            bSeen = bSeen || apMatrix[k] == apMatrix[m];
        if (!bSeen)
            apMatrix[m]->Orthonormalize();
    }
#endif
}

#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#define LUM_MATRIX_LANES_EIGHT 1
// True where the processor runs Orthonormalize8.
inline bool HasEightLanes()
{
    return LumCpu::HasAvx();
}

// Orthonormalize4 on eight matrices at once, 256-bit lanes (the same operations in the same
// order; the ordered compare gives NaN the SSE2 compare's answer), for several groups whose
// square roots and divisions would otherwise run as separate chains. Only where HasEightLanes().
__attribute__((target("avx"))) inline void Orthonormalize8(LumMatrix3* const apMatrix[8])
{
    __m128 lo[3][3], hi[3][3];
    Detail::LoadLanes4(apMatrix, lo);
    Detail::LoadLanes4(apMatrix + 4, hi);
    __m256 r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            r[i][k] = _mm256_insertf128_ps(_mm256_castps128_ps256(lo[i][k]), hi[i][k], 1);
    const __m256 zero = _mm256_setzero_ps();
    for (int i = 0; i < 3; ++i)
    {
        __m256* pRow = r[i];
        for (int j = 0; j < i; ++j)
        {
            const __m256* pPrev = r[j];
            const __m256 dot = _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(pRow[0], pPrev[0]), _mm256_mul_ps(pRow[1], pPrev[1])),
                _mm256_mul_ps(pRow[2], pPrev[2]));
            for (int k = 0; k < 3; ++k)
                pRow[k] = _mm256_sub_ps(pRow[k], _mm256_mul_ps(dot, pPrev[k]));
        }
        const __m256 length = _mm256_sqrt_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(pRow[0], pRow[0]), _mm256_mul_ps(pRow[1], pRow[1])),
                          _mm256_mul_ps(pRow[2], pRow[2])));
        const __m256 isZero = _mm256_cmp_ps(length, zero, _CMP_EQ_OQ);
        for (int k = 0; k < 3; ++k)
            pRow[k] = _mm256_andnot_ps(isZero, _mm256_div_ps(pRow[k], length));
    }
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
        {
            lo[i][k] = _mm256_castps256_ps128(r[i][k]);
            hi[i][k] = _mm256_extractf128_ps(r[i][k], 1);
        }
    Detail::StoreLanes4(lo, apMatrix);
    Detail::StoreLanes4(hi, apMatrix + 4);
}
#else
#define LUM_MATRIX_LANES_EIGHT 0
#endif

#if defined(__SSE2__)
// All ones in the lanes of v that are finite (|f| <= FLT_MAX, false for NaN), else 0.
inline __m128 FiniteLanes(__m128 v)
{
    const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), big = _mm_set1_ps(FLT_MAX);
    return _mm_cmple_ps(_mm_and_ps(v, abs), big);
}

// m's rows from lanes 0-2 of r0, r1 and r2. Each row's fourth lane lands on the next row's
// first word, written after it.
inline void StoreRows(LumMatrix3& m, __m128 r0, __m128 r1, __m128 r2)
{
    LumMatrixKernels::ProductLanes::StoreRows(r0, r1, r2, m.m_af);
}
#endif

// RotateZ by an angle of 0 radians: on a finite matrix the turn only adds +0 to every entry
// (it turns -0 into +0), which this does in place, giving true. A matrix with a NaN or an
// infinity is left as it is, giving false: it takes the full turn.
inline bool AddZeroIfFinite(LumMatrix3& m)
{
    float* p = m.m_af;
#if defined(__SSE2__)
    // The packed add rounds as the scalar one.
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
    const int nFinite = _mm_movemask_ps(_mm_and_ps(FiniteLanes(a), FiniteLanes(b)));
    if (nFinite != 0xF || !std::isfinite(p[8]))
        return false;
    const __m128 zero = _mm_setzero_ps();
    _mm_storeu_ps(p, _mm_add_ps(a, zero));
    _mm_storeu_ps(p + 4, _mm_add_ps(b, zero));
    p[8] += 0.0f;
#else
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(p[i]))
            return false;
    for (int i = 0; i < 9; ++i)
        p[i] += 0.0f;
#endif
    return true;
}

#if defined(__SSE2__)
// The rows of LumMatrixKernels::RotationRows (a turn about the axis (x, y, z) by fAngle
// degrees) with +0 added to every entry, row i in lanes 0-2 of r[i]: false, with r unset, when
// an entry is not finite. Each entry is the kernel's product and sum (y x t for x y t and
// a + -b for a - b, both the same bits), so the rows are AddZeroIfFinite's of the kernel's.
// RotationRowsPlusZeroOfTurn takes the cosine c and sine s of the angle in radians (fAngle *
// kLumDegToRad) at hand.
inline bool RotationRowsPlusZeroOfTurn(float x, float y, float z, float c, float s, __m128 (&r)[3])
{
    const __m128 t = _mm_set1_ps(1.0f - c);
    const __m128 v = _mm_setr_ps(x, y, z, 0.0f);
    // The sine and cosine terms of each row: (c, z s, -y s), (-z s, c, x s), (y s, -x s, c),
    // picked from w = (x s, y s, z s, c) and its negation (lane 3 of a row is not used).
    const __m128 sv = _mm_mul_ps(v, _mm_set1_ps(s));
    const __m128 zc = _mm_shuffle_ps(sv, _mm_set1_ps(c), _MM_SHUFFLE(0, 0, 2, 2));  // (z s, z s, c, c)
    const __m128 w = _mm_shuffle_ps(sv, zc, _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 nw = _mm_xor_ps(w, _mm_set1_ps(-0.0f));
    const __m128 q0 = _mm_shuffle_ps(w, nw, _MM_SHUFFLE(0, 1, 2, 3));
    const __m128 m1 = _mm_shuffle_ps(nw, w, _MM_SHUFFLE(3, 0, 2, 1));  // (-y s, -z s, x s, c)
    const __m128 q1 = _mm_shuffle_ps(m1, m1, _MM_SHUFFLE(0, 2, 3, 1));
    const __m128 m2 = _mm_shuffle_ps(w, nw, _MM_SHUFFLE(0, 0, 3, 1));  // (y s, c, -x s, -x s)
    const __m128 q2 = _mm_shuffle_ps(m2, m2, _MM_SHUFFLE(0, 1, 2, 0));
    const __m128 r0 = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(x), v), t), q0);
    const __m128 r1 = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(y), v), t), q1);
    const __m128 r2 = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(z), v), t), q2);
    // Lanes 0-2 finite.
    const __m128 finite = _mm_and_ps(_mm_and_ps(FiniteLanes(r0), FiniteLanes(r1)), FiniteLanes(r2));
    if ((_mm_movemask_ps(finite) & 7) != 7)
        return false;
    const __m128 zero = _mm_setzero_ps();
    r[0] = _mm_add_ps(r0, zero);
    r[1] = _mm_add_ps(r1, zero);
    r[2] = _mm_add_ps(r2, zero);
    return true;
}
inline bool RotationRowsPlusZero(float x, float y, float z, float fAngle, __m128 (&r)[3])
{
    const float fRad = fAngle * kLumDegToRad;
    return RotationRowsPlusZeroOfTurn(x, y, z, std::cos(fRad), std::sin(fRad), r);
}
#endif

}  // namespace LumMatrixLanes
