#pragma once
// Four 3x3 matrices orthonormalised at once, one per lane. Each lane does the operations of
// LumMatrix3::Orthonormalize (Gram-Schmidt on the rows, true IEEE products, sums, square roots
// and divisions, no fused multiply-add) in their order, so every lane gives that function's bits
// on any processor. Plain values, safe on any thread.
#include <cfloat>
#include <cmath>

#include "lumcommon_source/LumMatrix3.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LumMatrixLanes {

// Orthonormalises the four matrices in place, each as LumMatrix3::Orthonormalize does. The
// pointers may repeat (a repeated matrix gets the same answer in each lane).
inline void Orthonormalize4(LumMatrix3* const apMatrix[4])
{
#if defined(__SSE2__)
    // Elements 0-3 and 4-7 of each matrix transposed into lanes; element 8 gathered alone.
    __m128 a0 = _mm_loadu_ps(apMatrix[0]->m_af), a1 = _mm_loadu_ps(apMatrix[1]->m_af);
    __m128 a2 = _mm_loadu_ps(apMatrix[2]->m_af), a3 = _mm_loadu_ps(apMatrix[3]->m_af);
    __m128 b0 = _mm_loadu_ps(apMatrix[0]->m_af + 4), b1 = _mm_loadu_ps(apMatrix[1]->m_af + 4);
    __m128 b2 = _mm_loadu_ps(apMatrix[2]->m_af + 4), b3 = _mm_loadu_ps(apMatrix[3]->m_af + 4);
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    __m128 r[3][3] = {{a0, a1, a2},
                      {a3, b0, b1},
                      {b2, b3,
                       _mm_setr_ps(apMatrix[0]->m_af[8], apMatrix[1]->m_af[8], apMatrix[2]->m_af[8],
                                   apMatrix[3]->m_af[8])}};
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
    a0 = r[0][0], a1 = r[0][1], a2 = r[0][2], a3 = r[1][0];
    b0 = r[1][1], b1 = r[1][2], b2 = r[2][0], b3 = r[2][1];
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    float afLast[4];
    _mm_storeu_ps(afLast, r[2][2]);
    // Stored in lane order, so that a repeated matrix ends with its last lane's (equal) answer.
    const __m128 aOut[4] = {a0, a1, a2, a3}, bOut[4] = {b0, b1, b2, b3};
    for (int m = 0; m < 4; ++m)
    {
        _mm_storeu_ps(apMatrix[m]->m_af, aOut[m]);
        _mm_storeu_ps(apMatrix[m]->m_af + 4, bOut[m]);
        apMatrix[m]->m_af[8] = afLast[m];
    }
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

// RotateZ by an angle of 0 radians: on a finite matrix the turn only adds +0 to every entry
// (it turns -0 into +0), which this does in place, giving true. A matrix with a NaN or an
// infinity is left as it is, giving false: it takes the full turn.
inline bool AddZeroIfFinite(LumMatrix3& m)
{
    float* p = m.m_af;
#if defined(__SSE2__)
    // Finite is |f| <= FLT_MAX (false for NaN); the packed add rounds as the scalar one.
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
    const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), big = _mm_set1_ps(FLT_MAX);
    const int nFinite =
        _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(_mm_and_ps(a, abs), big), _mm_cmple_ps(_mm_and_ps(b, abs), big)));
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

}  // namespace LumMatrixLanes
