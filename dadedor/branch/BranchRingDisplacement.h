#pragma once
// The displacement of a plain ring of a branch skin (the main noise alone: no fine noise, asset
// source, parent ring or subdivision): each vertex moves along its offset from the ring's centre
// by its noise value read through the sharpness curve. Plain values, safe on any thread.
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumVector.h"

namespace RingDisplacement {

static_assert(offsetof(CSkinVertex, m_vPosition) == 0 && offsetof(CSkinVertex, m_vLodPosition) == 19 * sizeof(float),
              "the moved point's words");

// A skin whose displaced rings all take the plain clamped form is displaced in runs of rings of one
// count, each run's noise in one call. Tests turn that off to check the runs against the form that
// displaces one ring at a time, with the same bits; answers the previous setting. Not for use while
// other threads build skins.
bool SetRuns(bool bRuns);

// Where the processor has AVX, the texture pass displaces its runs of plain rings (DisplaceClamped
// and the seams) by the same operations compiled for it, with the same bits. Tests turn that off
// to check the default build's code; answers the previous setting. Not for use while other threads
// build skins.
bool SetAvxRuns(bool bAvx);

// What holds for the whole ring.
struct SRing
{
    LumVector3 centre;
    float fScale = 0.0f;      // the spine vertex's scale
    float fAmount = 0.0f;     // the main amount at the ring
    float fFineTerm = 0.0f;   // 0 times the fine amount at the ring
    float fWeldScale = 1.0f;  // the welded rings' fade
};

inline float Finite(float f, float fElse) { return std::isfinite(f) ? f : fElse; }

#if defined(__SSE2__)
// Lanes 0-2 of moved into a vertex's position (words 0-2) and level-of-detail position (words
// 19-21); the words after each, the occlusion and the refinement weight, stay.
inline void StoreMovedPoint(float* pWords, __m128 moved)
{
    const __m128 z = _mm_movehl_ps(moved, moved);
    _mm_storel_pi(reinterpret_cast<__m64*>(pWords), moved);
    _mm_store_ss(pWords + 2, z);
    _mm_storel_pi(reinterpret_cast<__m64*>(pWords + 19), moved);
    _mm_store_ss(pWords + 21, z);
}
#endif

// Vertices 0 to n - 1 of pRing, one at a time: vertex l by the noise value pNoise[l] read
// through sharpness (a float to float callable); position and level-of-detail position get the
// moved point.
template <class FSharpness>
inline void DisplacePlain(CSkinVertex* pRing, int n, const float* pNoise, const SRing& ring, const FSharpness& sharpness)
{
    for (int l = 0; l < n; ++l)
    {
        CSkinVertex& vertex = pRing[l];
        const float fMain = sharpness((pNoise[l] + 0.81f) / 1.62f) * 1.62f - 0.81f;
        const float fTotal = Finite((fMain * ring.fAmount + ring.fFineTerm) * ring.fWeldScale, 0.0f);
        const LumVector3 offset = vertex.m_vPosition - ring.centre;
        const float fScale = 1.0f + fTotal * ring.fScale;
        const LumVector3 moved = ring.centre + offset * Finite(fScale, 1.0f);
        vertex.m_vPosition = moved;
        vertex.m_vLodPosition = moved;
    }
}

// The sharpness of a curve that passes its parameter through (the identity shape): the
// parameter clamped to 0..1, NaN read as 0, -0 kept.
inline float Clamped(float t) { return LumBezierSpline::ClampUnit(t); }

// DisplacePlain with Clamped for the sharpness, four vertices at a time: each lane does the
// same operations in the same order, each point's three words too, so the bits are the same.
// pNoise is read in whole groups of four (room for n rounded up to 4).
inline void DisplaceClamped(CSkinVertex* pRing, int n, const float* pNoise, const SRing& ring)
{
#if defined(__SSE2__)
    const __m128 fShift = _mm_set1_ps(0.81f), fSpan = _mm_set1_ps(1.62f), fOne = _mm_set1_ps(1.0f);
    const __m128 fZero = _mm_setzero_ps();
    const __m128 fAmount = _mm_set1_ps(ring.fAmount), fFine = _mm_set1_ps(ring.fFineTerm);
    const __m128 fWeld = _mm_set1_ps(ring.fWeldScale), fRingScale = _mm_set1_ps(ring.fScale);
    const __m128 fAbs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), fMax = _mm_set1_ps(3.40282347e38f);
    const __m128 centre = _mm_setr_ps(ring.centre.x, ring.centre.y, ring.centre.z, 0.0f);
    // isfinite: |x| not above the largest float (NaN compares false).
    const auto finite = [&](__m128 x, __m128 fElse) {
        const __m128 bFinite = _mm_cmple_ps(_mm_and_ps(x, fAbs), fMax);
        return _mm_or_ps(_mm_and_ps(bFinite, x), _mm_andnot_ps(bFinite, fElse));
    };
    for (int k = 0; k < n; k += 4)
    {
        const __m128 t = _mm_div_ps(_mm_add_ps(_mm_loadu_ps(pNoise + k), fShift), fSpan);
        // Clamped: t where t >= 0 (0 for NaN and below), then the smaller of it and 1.
        const __m128 fSharp = _mm_min_ps(_mm_and_ps(_mm_cmpge_ps(t, fZero), t), fOne);
        const __m128 fMain = _mm_sub_ps(_mm_mul_ps(fSharp, fSpan), fShift);
        const __m128 fTotal = finite(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(fMain, fAmount), fFine), fWeld), fZero);
        alignas(16) float afScale[4];
        _mm_store_ps(afScale, finite(_mm_add_ps(fOne, _mm_mul_ps(fTotal, fRingScale)), fOne));
        const int m = n - k < 4 ? n - k : 4;
        CSkinVertex* const pGroup = pRing + k;
        for (int i = 0; i < m; ++i)
        {
            float* pWords = pGroup[i].Words();
            // Words 0-3 (the fourth, the occlusion, is not written back).
            const __m128 moved =
                _mm_add_ps(centre, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(pWords), centre), _mm_set1_ps(afScale[i])));
            StoreMovedPoint(pWords, moved);
        }
    }
#else
    DisplacePlain(pRing, n, pNoise, ring, Clamped);
#endif
}

}  // namespace RingDisplacement
