#pragma once
// The masses of a branch's spine segments for its bones where the density and radius curves are
// flat (CBranchNode::PrepareBones): segment j, from vertex j - 1 to vertex j, weighs
// fDensityPi r r |P_j - P_j-1| with r = 0.5 (R_j-1 + R_j) fFlatRadius fRadiusScalar, each
// product and sum in that order.
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define SYLVA_BONE_MASSES_AVX 1
#endif

#include "dadedor/node_core/SpineVertex.h"
#include "lumcommon_source/LumCpuFeatures.h"

// The weight of segment j (1 <= j < the spine's size): the plain form.
inline float BoneSegmentMassPlain(const SSpineVertex* pSpine, size_t j, float fDensityPi, float fFlatRadius,
                                  float fRadiusScalar)
{
    const float r = 0.5f * (pSpine[j - 1].m_fRadius + pSpine[j].m_fRadius) * fFlatRadius * fRadiusScalar;
    return fDensityPi * r * r * (pSpine[j].m_vecPosition - pSpine[j - 1].m_vecPosition).Length();
}

#if defined(SYLVA_BONE_MASSES_AVX)
// The position words of vertices k (low half) and k + 4 (high half), each with the word after it.
__attribute__((target("avx"), always_inline)) inline __m256 BonePositionPair(const SSpineVertex* p, int k)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(&p[k].m_vecPosition.x)),
                                _mm_loadu_ps(&p[k + 4].m_vecPosition.x), 1);
}

// BoneSegmentMasses of a spine of 9 vertices or more, eight segments at a time: the low half of
// each register holds segments j to j + 3, the high half j + 4 to j + 7 (vertex k beside vertex
// k + 4), each lane with the steps of the groups of four. The last group ends at the spine's end,
// making some weights of the group before it again, with the same bits.
__attribute__((target("avx"))) inline void BoneSegmentMassesEight(const SSpineVertex* pSpine, size_t nSpine,
                                                                  float fDensityPi, float fFlatRadius,
                                                                  float fRadiusScalar, float* afMass)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 flat = _mm256_set1_ps(fFlatRadius);
    const __m256 scalar = _mm256_set1_ps(fRadiusScalar);
    const __m256 density = _mm256_set1_ps(fDensityPi);
    for (size_t j = 1;; j = j + 16 <= nSpine ? j + 8 : nSpine - 8)
    {
        const SSpineVertex* p = pSpine + j;
        __m256 previous = BonePositionPair(p, -1);
        __m256 aSquares[4];
        for (int k = 0; k < 4; ++k)
        {
            const __m256 current = BonePositionPair(p, k);
            const __m256 d = _mm256_sub_ps(current, previous);
            aSquares[k] = _mm256_mul_ps(d, d);
            previous = current;
        }
        // _MM_TRANSPOSE4_PS in each half: the x, y and z squares of four segments.
        const __m256 t0 = _mm256_unpacklo_ps(aSquares[0], aSquares[1]);
        const __m256 t1 = _mm256_unpackhi_ps(aSquares[0], aSquares[1]);
        const __m256 t2 = _mm256_unpacklo_ps(aSquares[2], aSquares[3]);
        const __m256 t3 = _mm256_unpackhi_ps(aSquares[2], aSquares[3]);
        const __m256 x = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 y = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 z = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(x, y), z));
        const __m256 r0 = _mm256_setr_ps(p[-1].m_fRadius, p[0].m_fRadius, p[1].m_fRadius, p[2].m_fRadius,
                                         p[3].m_fRadius, p[4].m_fRadius, p[5].m_fRadius, p[6].m_fRadius);
        const __m256 r1 = _mm256_setr_ps(p[0].m_fRadius, p[1].m_fRadius, p[2].m_fRadius, p[3].m_fRadius,
                                         p[4].m_fRadius, p[5].m_fRadius, p[6].m_fRadius, p[7].m_fRadius);
        const __m256 r = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(half, _mm256_add_ps(r0, r1)), flat), scalar);
        _mm256_storeu_ps(afMass + j, _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(density, r), r), length));
        if (j + 8 == nSpine)
            return;
    }
}
#endif

#if defined(__SSE2__)
// BoneSegmentMasses of a spine of 5 vertices or more, four segments at a time, the last group
// ending at the spine's end as in BoneSegmentMassesEight.
inline void BoneSegmentMassesFour(const SSpineVertex* pSpine, size_t nSpine, float fDensityPi, float fFlatRadius,
                                  float fRadiusScalar, float* afMass)
{
    static_assert(offsetof(SSpineVertex, m_vecPosition) + 4 * sizeof(float) <= sizeof(SSpineVertex),
                  "a position is followed by a word of its vertex");
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 flat = _mm_set1_ps(fFlatRadius);
    const __m128 scalar = _mm_set1_ps(fRadiusScalar);
    const __m128 density = _mm_set1_ps(fDensityPi);
    for (size_t j = 1;; j = j + 8 <= nSpine ? j + 4 : nSpine - 4)
    {
        const SSpineVertex* p = pSpine + j;
        __m128 previous = _mm_loadu_ps(&p[-1].m_vecPosition.x);
        __m128 aSquares[4];
        for (int k = 0; k < 4; ++k)
        {
            const __m128 current = _mm_loadu_ps(&p[k].m_vecPosition.x);
            const __m128 d = _mm_sub_ps(current, previous);
            aSquares[k] = _mm_mul_ps(d, d);
            previous = current;
        }
        _MM_TRANSPOSE4_PS(aSquares[0], aSquares[1], aSquares[2], aSquares[3]);
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(aSquares[0], aSquares[1]), aSquares[2]));
        const __m128 r0 = _mm_setr_ps(p[-1].m_fRadius, p[0].m_fRadius, p[1].m_fRadius, p[2].m_fRadius);
        const __m128 r1 = _mm_setr_ps(p[0].m_fRadius, p[1].m_fRadius, p[2].m_fRadius, p[3].m_fRadius);
        const __m128 r = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, _mm_add_ps(r0, r1)), flat), scalar);
        _mm_storeu_ps(afMass + j, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(density, r), r), length));
        if (j + 4 == nSpine)
            return;
    }
}
#endif

// afMass[j] := BoneSegmentMassPlain of j for 1 <= j < nSpine (afMass[0] is left), eight or four
// segments at a time where the spine is long enough: each lane makes the plain form's
// differences, squares, sums (x, then y, then z), root and products in its order, so every weight
// has the plain form's bits.
inline void BoneSegmentMasses(const SSpineVertex* pSpine, size_t nSpine, float fDensityPi, float fFlatRadius,
                              float fRadiusScalar, float* afMass)
{
#if defined(SYLVA_BONE_MASSES_AVX)
    if (nSpine >= 9 && LumCpu::HasAvx())
    {
        BoneSegmentMassesEight(pSpine, nSpine, fDensityPi, fFlatRadius, fRadiusScalar, afMass);
        return;
    }
#endif
#if defined(__SSE2__)
    if (nSpine >= 5)
    {
        BoneSegmentMassesFour(pSpine, nSpine, fDensityPi, fFlatRadius, fRadiusScalar, afMass);
        return;
    }
#endif
    for (size_t j = 1; j < nSpine; ++j)
        afMass[j] = BoneSegmentMassPlain(pSpine, j, fDensityPi, fFlatRadius, fRadiusScalar);
}
