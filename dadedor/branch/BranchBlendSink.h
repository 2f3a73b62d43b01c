#pragma once
// The main skin's rings under a weld blend skin sink towards the spine: each vertex of a ring
// moves by fMove along its direction to the ring's centre (not at all where it is at the
// centre), its position and level-of-detail position both. Plain values, safe on any thread.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define SYLVA_BLEND_SINK_AVX 1
#endif

#include "dadedor/branch/BranchRingDisplacement.h"
#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumCpuFeatures.h"
#include "lumcommon_source/LumVector.h"

namespace BlendSink {

// One vertex at a time by LumVector3's operations.
inline void SinkRingPlain(CSkinVertex* pRing, int n, const LumVector3& centre, float fMove)
{
    for (int i = 0; i < n; ++i)
    {
        CSkinVertex& v = pRing[i];
        const LumVector3 dir = (centre - v.m_vPosition).Normalized();
        v.m_vPosition = v.m_vPosition + dir * fMove;
        v.m_vLodPosition = v.m_vPosition;
    }
}

#if defined(__SSE2__)
// One vertex of SinkRing in the lanes of its words, with the centre c and fMove in every lane of
// move: the length from (x x + y y) + z z, the direction the offset times 1 / length where the
// length is above 0, else 0.
inline void SinkVertex(CSkinVertex& v, __m128 c, __m128 move)
{
    float* const pWords = v.Words();
    const __m128 p = _mm_loadu_ps(pWords);
    const __m128 offset = _mm_sub_ps(c, p);
    const __m128 sq = _mm_mul_ps(offset, offset);
    const __m128 len = _mm_sqrt_ss(_mm_add_ss(_mm_add_ss(sq, _mm_shuffle_ps(sq, sq, 1)), _mm_movehl_ps(sq, sq)));
    const __m128 inv = _mm_div_ss(_mm_set_ss(1.0f), len);
    const __m128 positive = _mm_cmpgt_ss(len, _mm_setzero_ps());
    const __m128 dir = _mm_and_ps(_mm_shuffle_ps(positive, positive, 0), _mm_mul_ps(offset, _mm_shuffle_ps(inv, inv, 0)));
    RingDisplacement::StoreMovedPoint(pWords, _mm_add_ps(p, _mm_mul_ps(dir, move)));
}
#endif

#if defined(SYLVA_BLEND_SINK_AVX)
// SinkRing two vertices at a time, one in each 128-bit half of 256-bit lanes: each half does
// SinkVertex's operations (its sums, square root, division and compare in the half's lane 0,
// then spread over the half), so each vertex has its bits.
__attribute__((target("avx"))) inline void SinkRingAvx(CSkinVertex* pRing, int n, const LumVector3& centre, float fMove)
{
    const __m256 c = _mm256_setr_ps(centre.x, centre.y, centre.z, 0.0f, centre.x, centre.y, centre.z, 0.0f);
    const __m256 move = _mm256_set1_ps(fMove), one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    int k = 0;
    for (; k + 2 <= n; k += 2)
    {
        float* const p0 = pRing[k].Words();
        float* const p1 = pRing[k + 1].Words();
        const __m256 p = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p0)), _mm_loadu_ps(p1), 1);
        const __m256 offset = _mm256_sub_ps(c, p);
        const __m256 sq = _mm256_mul_ps(offset, offset);
        const __m256 len = _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(sq, _mm256_permute_ps(sq, 1)), _mm256_permute_ps(sq, 2)));
        const __m256 inv = _mm256_div_ps(one, len);
        const __m256 positive = _mm256_cmp_ps(len, zero, _CMP_GT_OQ);
        const __m256 dir = _mm256_and_ps(_mm256_permute_ps(positive, 0), _mm256_mul_ps(offset, _mm256_permute_ps(inv, 0)));
        const __m256 moved = _mm256_add_ps(p, _mm256_mul_ps(dir, move));
        RingDisplacement::StoreMovedPairAvx(p0, p1, moved, p);
    }
    if (k < n)
        SinkVertex(pRing[k], _mm256_castps256_ps128(c), _mm256_castps256_ps128(move));
}

#endif

// SinkRingPlain where there are SSE2 lanes, one vertex at a time in the lanes of its words
// (SinkVertex), two at a time where the processor has AVX (SinkRingAvx). The same operations in
// the same order, so the same bits.
inline void SinkRing(CSkinVertex* pRing, int n, const LumVector3& centre, float fMove)
{
#if defined(SYLVA_BLEND_SINK_AVX)
    if (LumCpu::HasAvx())
        return SinkRingAvx(pRing, n, centre, fMove);
#endif
#if defined(__SSE2__)
    const __m128 c = _mm_setr_ps(centre.x, centre.y, centre.z, 0.0f), move = _mm_set1_ps(fMove);
    for (int k = 0; k < n; ++k)
        SinkVertex(pRing[k], c, move);
#else
    SinkRingPlain(pRing, n, centre, fMove);
#endif
}

}  // namespace BlendSink
