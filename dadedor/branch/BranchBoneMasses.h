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

#include "dadedor/node_core/SpineVertex.h"

// The weight of segment j (1 <= j < the spine's size): the plain form.
inline float BoneSegmentMassPlain(const SSpineVertex* pSpine, size_t j, float fDensityPi, float fFlatRadius,
                                  float fRadiusScalar)
{
    const float r = 0.5f * (pSpine[j - 1].m_fRadius + pSpine[j].m_fRadius) * fFlatRadius * fRadiusScalar;
    return fDensityPi * r * r * (pSpine[j].m_vecPosition - pSpine[j - 1].m_vecPosition).Length();
}

// afMass[j] := BoneSegmentMassPlain of j for 1 <= j < nSpine (afMass[0] is left), four segments
// at a time: each lane makes the plain form's differences, squares, sums (x, then y, then z), root
// and products in its order, so every weight has the plain form's bits.
inline void BoneSegmentMasses(const SSpineVertex* pSpine, size_t nSpine, float fDensityPi, float fFlatRadius,
                              float fRadiusScalar, float* afMass)
{
    size_t j = 1;
#if defined(__SSE2__)
    static_assert(offsetof(SSpineVertex, m_vecPosition) + 4 * sizeof(float) <= sizeof(SSpineVertex),
                  "a position is followed by a word of its vertex");
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 flat = _mm_set1_ps(fFlatRadius);
    const __m128 scalar = _mm_set1_ps(fRadiusScalar);
    const __m128 density = _mm_set1_ps(fDensityPi);
    for (; j + 4 <= nSpine; j += 4)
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
    }
#endif
    for (; j < nSpine; ++j)
        afMass[j] = BoneSegmentMassPlain(pSpine, j, fDensityPi, fFlatRadius, fRadiusScalar);
}
