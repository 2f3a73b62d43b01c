#pragma once
// The displacement of a plain ring of a branch skin (the main noise alone: no fine noise, asset
// source, parent ring or subdivision): each vertex moves along its offset from the ring's centre
// by its noise value read through the sharpness curve. Plain values, safe on any thread.
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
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
// and the seams) by the same operations compiled for it, with the same bits (and with AVX2 reads
// their spine vertices eight at a time). Tests turn that off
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

// Vertices 0 to n - 1 of pRing, one at a time: vertex l by the main value mainOf(pNoise[l]);
// position and level-of-detail position get the moved point.
template <class FMain>
inline void DisplaceByMain(CSkinVertex* pRing, int n, const float* pNoise, const SRing& ring, const FMain& mainOf)
{
    for (int l = 0; l < n; ++l)
    {
        CSkinVertex& vertex = pRing[l];
        const float fMain = mainOf(pNoise[l]);
        const float fTotal = Finite((fMain * ring.fAmount + ring.fFineTerm) * ring.fWeldScale, 0.0f);
        const LumVector3 offset = vertex.m_vPosition - ring.centre;
        const float fScale = 1.0f + fTotal * ring.fScale;
        const LumVector3 moved = ring.centre + offset * Finite(fScale, 1.0f);
        vertex.m_vPosition = moved;
        vertex.m_vLodPosition = moved;
    }
}

// DisplaceByMain of the noise values read through sharpness (a float to float callable).
template <class FSharpness>
inline void DisplacePlain(CSkinVertex* pRing, int n, const float* pNoise, const SRing& ring, const FSharpness& sharpness)
{
    DisplaceByMain(pRing, n, pNoise, ring, [&sharpness](float f) { return sharpness((f + 0.81f) / 1.62f) * 1.62f - 0.81f; });
}

// The sharpness of a curve that passes its parameter through (the identity shape): the
// parameter clamped to 0..1, NaN read as 0, -0 kept.
inline float Clamped(float t) { return LumBezierSpline::ClampUnit(t); }

#if defined(__SSE2__)
// The main values of four noise values through Clamped (DisplacePlain's fMain).
inline __m128 ClampedMain(__m128 fNoise)
{
    const __m128 fShift = _mm_set1_ps(0.81f), fSpan = _mm_set1_ps(1.62f);
    const __m128 t = _mm_div_ps(_mm_add_ps(fNoise, fShift), fSpan);
    // Clamped: t where t >= 0 (0 for NaN and below), then the smaller of it and 1.
    const __m128 fSharp = _mm_min_ps(_mm_and_ps(_mm_cmpge_ps(t, _mm_setzero_ps()), t), _mm_set1_ps(1.0f));
    return _mm_sub_ps(_mm_mul_ps(fSharp, fSpan), fShift);
}
#endif

// The noise values p[0] to p[uCount - 1] replaced by their main values through Clamped, for the
// forms that take main values (DisplaceClamped<true>, ScalesOfTwoFromMain).
inline void ToClampedMains(float* p, size_t uCount)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= uCount; i += 4)
        _mm_storeu_ps(p + i, ClampedMain(_mm_loadu_ps(p + i)));
#endif
    for (; i < uCount; ++i)
        p[i] = Clamped((p[i] + 0.81f) / 1.62f) * 1.62f - 0.81f;
}

#if defined(__SSE2__)
// DisplacePlain's steps through Clamped in four lanes, one vertex a lane: the ring's values and
// the constants made once a ring.
class CClampedLanes
{
public:
    explicit CClampedLanes(const SRing& ring)
        : m_fAmount(_mm_set1_ps(ring.fAmount)), m_fFine(_mm_set1_ps(ring.fFineTerm)),
          m_fWeld(_mm_set1_ps(ring.fWeldScale)), m_fRingScale(_mm_set1_ps(ring.fScale))
    {
    }
    // The scale factors (Finite(1 + fTotal * fScale, 1)) of four vertices from their noise values.
    __m128 Scales(const float* pNoise) const { return ScalesOfMain(ClampedMain(_mm_loadu_ps(pNoise))); }
    // The same from their main values.
    __m128 ScalesOfMain(__m128 fMain) const
    {
        const __m128 fOne = _mm_set1_ps(1.0f);
        const __m128 fTotal =
            Finite4(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(fMain, m_fAmount), m_fFine), m_fWeld), _mm_setzero_ps());
        return Finite4(_mm_add_ps(fOne, _mm_mul_ps(fTotal, m_fRingScale)), fOne);
    }

private:
    // isfinite: |x| not above the largest float (NaN compares false).
    static __m128 Finite4(__m128 x, __m128 fElse)
    {
        const __m128 fAbs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), fMax = _mm_set1_ps(3.40282347e38f);
        const __m128 bFinite = _mm_cmple_ps(_mm_and_ps(x, fAbs), fMax);
        return _mm_or_ps(_mm_and_ps(bFinite, x), _mm_andnot_ps(bFinite, fElse));
    }
    __m128 m_fAmount, m_fFine, m_fWeld, m_fRingScale;
};

// centre + (position - centre) * scale of the vertex (words 0-2; lane 3 is not stored), stored to
// its position and level-of-detail position.
inline __m128 MoveVertex(float* pWords, __m128 centre, __m128 scale)
{
    const __m128 moved = _mm_add_ps(centre, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(pWords), centre), scale));
    StoreMovedPoint(pWords, moved);
    return moved;
}

// Lane l of four, in every lane.
template <int l>
inline __m128 Lane(__m128 v)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(l, l, l, l)));
}
#endif

// DisplacePlain with Clamped for the sharpness, four vertices at a time: each lane does the
// same operations in the same order, each point's three words too, so the bits are the same.
// pNoise is read in whole groups of four (room for n rounded up to 4). kMains: pNoise holds the
// main values (ToClampedMains) instead of the noise.
template <bool kMains = false>
inline void DisplaceClamped(CSkinVertex* pRing, int n, const float* pNoise, const SRing& ring)
{
#if defined(__SSE2__)
    const CClampedLanes lanes(ring);
    const __m128 centre = _mm_setr_ps(ring.centre.x, ring.centre.y, ring.centre.z, 0.0f);
    for (int k = 0; k < n; k += 4)
    {
        alignas(16) float afScale[4];
        _mm_store_ps(afScale, kMains ? lanes.ScalesOfMain(_mm_loadu_ps(pNoise + k)) : lanes.Scales(pNoise + k));
        const int m = n - k < 4 ? n - k : 4;
        CSkinVertex* const pGroup = pRing + k;
        for (int i = 0; i < m; ++i)
            MoveVertex(pGroup[i].Words(), centre, _mm_set1_ps(afScale[i]));
    }
#else
    if (kMains)
        DisplaceByMain(pRing, n, pNoise, ring, [](float f) { return f; });
    else
        DisplacePlain(pRing, n, pNoise, ring, Clamped);
#endif
}

#if defined(__SSE2__)
// The first kCount (1 to 4) vertices of a ring moved by the scale factors in lanes 0 to kCount - 1;
// the ring's centre in lanes 0-2 of centre (lane 3 is not stored). Answers vertex 0's moved point.
template <int kCount>
inline __m128 MoveGroup(CSkinVertex* pRing, __m128 scale, __m128 centre)
{
    static_assert(kCount >= 1 && kCount <= 4, "one group");
    const __m128 first = MoveVertex(pRing[0].Words(), centre, Lane<0>(scale));
    if (kCount > 1)
        MoveVertex(pRing[1].Words(), centre, Lane<1>(scale));
    if (kCount > 2)
        MoveVertex(pRing[2].Words(), centre, Lane<2>(scale));
    if (kCount > 3)
        MoveVertex(pRing[3].Words(), centre, Lane<3>(scale));
    return first;
}

// DisplaceClamped of a ring of kCount (1 to 4) vertices, one group with its count known, as
// MoveGroup takes the centre and answers.
template <int kCount>
inline __m128 DisplaceClampedGroup(CSkinVertex* pRing, const float* pNoise, const SRing& ring, __m128 centre)
{
    return MoveGroup<kCount>(pRing, CClampedLanes(ring).Scales(pNoise), centre);
}
#endif

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define SYLVA_RING_DISPLACEMENT_AVX 1
// CClampedLanes::ScalesOfMain in eight lanes, for processors with AVX: each lane of fMain by its
// lane of the ring values, by the same operations. kFaded false: rings without a fine term (+-0)
// or a fade (1), whose sum skips their add and multiply (the sum's zero sign is lost in
// 1 + total * scale); fFine and fWeld are then not read.
template <bool kFaded = true>
__attribute__((target("avx"))) inline __m256 ScalesOfMainInEight(__m256 fMain, __m256 fAmount, __m256 fRingScale, __m256 fFine,
                                                                   __m256 fWeld)
{
    const __m256 fOne = _mm256_set1_ps(1.0f);
    const __m256 fAbs = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)), fMax = _mm256_set1_ps(3.40282347e38f);
    __m256 fSum = _mm256_mul_ps(fMain, fAmount);
    if constexpr (kFaded)
        fSum = _mm256_mul_ps(_mm256_add_ps(fSum, fFine), fWeld);
    const __m256 bSumFinite = _mm256_cmp_ps(_mm256_and_ps(fSum, fAbs), fMax, _CMP_LE_OQ);
    const __m256 fTotal = _mm256_and_ps(bSumFinite, fSum);
    const __m256 fScale = _mm256_add_ps(fOne, _mm256_mul_ps(fTotal, fRingScale));
    const __m256 bScaleFinite = _mm256_cmp_ps(_mm256_and_ps(fScale, fAbs), fMax, _CMP_LE_OQ);
    return _mm256_or_ps(_mm256_and_ps(bScaleFinite, fScale), _mm256_andnot_ps(bScaleFinite, fOne));
}

// fA in the lower four lanes, fB in the upper.
__attribute__((target("avx"))) inline __m256 HalvesOf(float fA, float fB)
{
    return _mm256_insertf128_ps(_mm256_set1_ps(fA), _mm_set1_ps(fB), 1);
}

// ScalesOfMainInEight of two rings: ring a's from the lower half of fMain, ring b's from the upper.
template <bool kFaded = true>
__attribute__((target("avx"))) inline __m256 ScalesOfTwoFromMain(__m256 fMain, const SRing& a, const SRing& b)
{
    return ScalesOfMainInEight<kFaded>(fMain, HalvesOf(a.fAmount, b.fAmount), HalvesOf(a.fScale, b.fScale),
                                       HalvesOf(a.fFineTerm, b.fFineTerm), HalvesOf(a.fWeldScale, b.fWeldScale));
}

// ScalesOfMainInEight of eight vertices of one ring (two groups of four).
template <bool kFaded = true>
__attribute__((target("avx"))) inline __m256 ScalesOfEightFromMain(__m256 fMain, const SRing& ring)
{
    return ScalesOfMainInEight<kFaded>(fMain, _mm256_set1_ps(ring.fAmount), _mm256_set1_ps(ring.fScale),
                                       _mm256_set1_ps(ring.fFineTerm), _mm256_set1_ps(ring.fWeldScale));
}

// StoreMovedPoint for code compiled for AVX: the position and the level-of-detail position each
// in one 16-byte store of lanes 0-2 of moved and the word after them (the occlusion, the
// refinement weight) blended back, so that word keeps its bits. from: the vertex's words 0-3 as
// they were before the move.
__attribute__((target("avx"))) inline void StoreMovedPointAvx(float* pWords, __m128 moved, __m128 from)
{
    _mm_storeu_ps(pWords, _mm_blend_ps(moved, from, 8));
    _mm_storeu_ps(pWords + 19, _mm_blend_ps(moved, _mm_loadu_ps(pWords + 19), 8));
}

// StoreMovedPointAvx of two vertices, moved and from in the halves of 256-bit lanes (the lower
// half p0's, the upper p1's).
__attribute__((target("avx"))) inline void StoreMovedPairAvx(float* p0, float* p1, __m256 moved, __m256 from)
{
    const __m256 position = _mm256_blend_ps(moved, from, 0x88);
    _mm_storeu_ps(p0, _mm256_castps256_ps128(position));
    _mm_storeu_ps(p1, _mm256_extractf128_ps(position, 1));
    _mm_storeu_ps(p0 + 19, _mm_blend_ps(_mm256_castps256_ps128(moved), _mm_loadu_ps(p0 + 19), 8));
    _mm_storeu_ps(p1 + 19, _mm_blend_ps(_mm256_extractf128_ps(moved, 1), _mm_loadu_ps(p1 + 19), 8));
}

// MoveVertex for code compiled for AVX (StoreMovedPointAvx).
__attribute__((target("avx"))) inline __m128 MoveVertexAvx(float* pWords, __m128 centre, __m128 scale)
{
    const __m128 from = _mm_loadu_ps(pWords);
    const __m128 moved = _mm_add_ps(centre, _mm_mul_ps(_mm_sub_ps(from, centre), scale));
    StoreMovedPointAvx(pWords, moved, from);
    return moved;
}

// Vertices l and l + 1 of a group moved in the two halves of 256-bit lanes by MoveVertex's
// operations: centre in both halves, scale the group's four factors in both halves. Answers the
// lower vertex's moved point.
template <int l>
__attribute__((target("avx"))) inline __m128 MovePairAvx(CSkinVertex* pGroup, __m256 centre, __m256 scale)
{
    float* const p0 = pGroup[l].Words();
    float* const p1 = pGroup[l + 1].Words();
    const __m256 from = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p0)), _mm_loadu_ps(p1), 1);
    const __m256 pairScale = _mm256_permutevar_ps(scale, _mm256_setr_epi32(l, l, l, l, l + 1, l + 1, l + 1, l + 1));
    const __m256 moved = _mm256_add_ps(centre, _mm256_mul_ps(_mm256_sub_ps(from, centre), pairScale));
    StoreMovedPairAvx(p0, p1, moved, from);
    return _mm256_castps256_ps128(moved);
}

// MoveGroup for code compiled for AVX: two vertices at a time, two 16-byte stores a point instead
// of four (StoreMovedPointAvx). The same operations in each lane, so the same bits.
template <int kCount>
__attribute__((target("avx"))) inline __m128 MoveGroupAvx(CSkinVertex* pRing, __m128 scale, __m128 centre)
{
    static_assert(kCount >= 1 && kCount <= 4, "one group");
    if constexpr (kCount == 1)
        return MoveVertexAvx(pRing[0].Words(), centre, Lane<0>(scale));
    else
    {
        const __m256 centres = _mm256_set_m128(centre, centre);
        const __m256 scales = _mm256_set_m128(scale, scale);
        const __m128 first = MovePairAvx<0>(pRing, centres, scales);
        if constexpr (kCount == 3)
            MoveVertexAvx(pRing[2].Words(), centre, Lane<2>(scale));
        if constexpr (kCount == 4)
            MovePairAvx<2>(pRing, centres, scales);
        return first;
    }
}

// ToClampedMains eight values at a time, for processors with AVX: each lane by ClampedMain's
// operations; the last values (fewer than eight) by ToClampedMains.
__attribute__((target("avx"))) inline void ToClampedMainsAvx(float* p, size_t uCount)
{
    const __m256 fShift = _mm256_set1_ps(0.81f), fSpan = _mm256_set1_ps(1.62f);
    const __m256 fZero = _mm256_setzero_ps(), fOne = _mm256_set1_ps(1.0f);
    size_t i = 0;
    for (; i + 8 <= uCount; i += 8)
    {
        const __m256 t = _mm256_div_ps(_mm256_add_ps(_mm256_loadu_ps(p + i), fShift), fSpan);
        const __m256 fSharp = _mm256_min_ps(_mm256_and_ps(_mm256_cmp_ps(t, fZero, _CMP_GE_OS), t), fOne);
        _mm256_storeu_ps(p + i, _mm256_sub_ps(_mm256_mul_ps(fSharp, fSpan), fShift));
    }
    ToClampedMains(p + i, uCount - i);
}
#endif

}  // namespace RingDisplacement
