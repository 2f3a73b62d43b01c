#pragma once
// V continued down a weld's rings (the texture pass's ContinueWeldedV): the V change per unit of
// distance between two rings, and a ring's V made from the ring above it by that change. The lane
// forms make each vertex's float operations in the plain forms' order, so the bits are the same.
// Plain values, safe on any thread.
#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumMatrixLanes.h"
#include "lumcommon_source/LumVector.h"

namespace WeldedV {

// Over the vertex pairs of two rings at a distance above 0: the sum of (b's V - a's V) / distance,
// added in vertex order, and the count of those pairs.
struct SSlopeSum
{
    float fSum = 0.0f;
    int nPairs = 0;
};

inline float PairDistance(const CSkinVertex& a, const CSkinVertex& b)
{
    return (b.m_vPosition - a.m_vPosition).Length();
}

// The sum of rings a and b (n vertices each) added to sum.
inline SSlopeSum SlopeSumPlain(const CSkinVertex* pA, const CSkinVertex* pB, int n, SSlopeSum sum = {})
{
    for (const CSkinVertex* const pEnd = pA + n; pA < pEnd; ++pA, ++pB)
    {
        const float fDist = PairDistance(*pA, *pB);
        if (fDist > 0.0f)
        {
            sum.fSum += (pB->m_afTexCoords[1] - pA->m_afTexCoords[1]) / fDist;
            ++sum.nPairs;
        }
    }
    return sum;
}

// Ring a's V (n vertices, and its side records' V) from ring b's: b's V less the pair's distance
// times fSlope, 0 where that is not finite.
inline void ContinueRingPlain(CSkinVertex* pA, CSkinSideRecord* pSides, const CSkinVertex* pB, int n, float fSlope)
{
    for (CSkinVertex* const pEnd = pA + n; pA < pEnd; ++pA, ++pB, ++pSides)
    {
        const float f = pB->m_afTexCoords[1] - PairDistance(*pA, *pB) * fSlope;
        pA->m_afTexCoords[1] = std::isfinite(f) ? f : 0.0f;
        pSides->m_afTexCoords[1] = pA->m_afTexCoords[1];
    }
}

#if defined(__SSE2__)
// The distances of four vertex pairs in lanes, each as PairDistance makes it: (x x + y y) + z z,
// then the root. Each vertex's position is read with the word after it, whose lane is dropped.
inline __m128 PairDistances4(const CSkinVertex* pA, const CSkinVertex* pB)
{
    __m128 d0 = _mm_sub_ps(_mm_loadu_ps(pB[0].Words()), _mm_loadu_ps(pA[0].Words()));
    __m128 d1 = _mm_sub_ps(_mm_loadu_ps(pB[1].Words()), _mm_loadu_ps(pA[1].Words()));
    __m128 d2 = _mm_sub_ps(_mm_loadu_ps(pB[2].Words()), _mm_loadu_ps(pA[2].Words()));
    __m128 d3 = _mm_sub_ps(_mm_loadu_ps(pB[3].Words()), _mm_loadu_ps(pA[3].Words()));
    d0 = _mm_mul_ps(d0, d0);
    d1 = _mm_mul_ps(d1, d1);
    d2 = _mm_mul_ps(d2, d2);
    d3 = _mm_mul_ps(d3, d3);
    _MM_TRANSPOSE4_PS(d0, d1, d2, d3);
    return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(d0, d1), d2));
}

// The V of four vertices in lanes.
inline __m128 V4(const CSkinVertex* p)
{
    return _mm_setr_ps(p[0].m_afTexCoords[1], p[1].m_afTexCoords[1], p[2].m_afTexCoords[1], p[3].m_afTexCoords[1]);
}
#endif

// SlopeSumPlain from +0, four pairs at a time, the rest one at a time.
inline SSlopeSum SlopeSum(const CSkinVertex* pA, const CSkinVertex* pB, int n)
{
    SSlopeSum sum;
    const CSkinVertex* const pEnd = pA + n;
#if defined(__SSE2__)
    for (const CSkinVertex* const pGroupsEnd = pA + (std::max(n, 0) & ~3); pA != pGroupsEnd; pA += 4, pB += 4)
    {
        const __m128 dist = PairDistances4(pA, pB);
        const __m128 bNear = _mm_cmpgt_ps(dist, _mm_setzero_ps());
        // A pair at no distance adds +0 instead, which leaves the sum as it is: the sum starts at +0
        // and so is never -0.
        alignas(16) float afTerm[4];
        _mm_store_ps(afTerm, _mm_and_ps(bNear, _mm_div_ps(_mm_sub_ps(V4(pB), V4(pA)), dist)));
        sum.fSum = sum.fSum + afTerm[0] + afTerm[1] + afTerm[2] + afTerm[3];
        // The count of set bits of the four-bit mask, read from a table of sixteen nibbles.
        sum.nPairs += static_cast<int>((UINT64_C(0x4332322132212110) >> (4 * _mm_movemask_ps(bNear))) & 0xf);
    }
#endif
    return SlopeSumPlain(pA, pB, static_cast<int>(pEnd - pA), sum);
}

// ContinueRingPlain, four vertices at a time, the rest one at a time.
inline void ContinueRing(CSkinVertex* pA, CSkinSideRecord* pSides, const CSkinVertex* pB, int n, float fSlope)
{
    CSkinVertex* const pEnd = pA + n;
#if defined(__SSE2__)
    const __m128 slope = _mm_set1_ps(fSlope);
    for (CSkinVertex* const pGroupsEnd = pA + (std::max(n, 0) & ~3); pA != pGroupsEnd; pA += 4, pB += 4, pSides += 4)
    {
        const __m128 f = _mm_sub_ps(V4(pB), _mm_mul_ps(PairDistances4(pA, pB), slope));
        alignas(16) float afV[4];
        _mm_store_ps(afV, _mm_and_ps(LumMatrixLanes::FiniteLanes(f), f));
        for (int l = 0; l < 4; ++l)
        {
            pA[l].m_afTexCoords[1] = afV[l];
            pSides[l].m_afTexCoords[1] = afV[l];
        }
    }
#endif
    ContinueRingPlain(pA, pSides, pB, static_cast<int>(pEnd - pA), fSlope);
}

}  // namespace WeldedV
