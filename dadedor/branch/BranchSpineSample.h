#pragma once
// SBranchSpineSample: one sample of a branch's master spine, as the placement pass grows it
// (CBranchNode::GrowSpine) and the spine build resamples it (CBranchNode::BuildSpine). Only
// the frame and the position vary along a master spine; a spine vertex made from a sample
// takes every other field at its default (AsSpineVertex). A plain value, 12 words.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define SYLVA_SPINE_SAMPLES_AVX 1
#endif

#include "dadedor/branch/BranchPointBox.h"
#include "dadedor/node_core/SameWords.h"
#include "dadedor/node_core/SpineVertex.h"
#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumCpuFeatures.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumMatrixLanes.h"
#include "lumcommon_source/LumSaturate.h"
#include "lumcommon_source/LumVector.h"

struct SBranchSpineSample
{
    LumMatrix3 m_matFrame;      // rows X, Y and Z (Z the spine direction); identity by default
    LumVector3 m_vecPosition;

    // The default spine vertex with this sample's frame and position.
    SSpineVertex AsSpineVertex() const
    {
        SSpineVertex v;
        v.m_matFrame = m_matFrame;
        v.m_vecPosition = m_vecPosition;
        return v;
    }
};

static_assert(sizeof(SBranchSpineSample) == 12 * 4, "SBranchSpineSample must be 12 words");

using SpineSampleList = std::vector<SBranchSpineSample>;

#if defined(SYLVA_SPINE_SAMPLES_AVX)
// SpineSampleBox's loop over the n samples whose words 8 to 11 start at p, two samples a
// 256-bit register: the low half takes samples 0, 2, 4 and on, the high half 1, 3, 5 and on,
// each in order from the lanes lo and hi hold. A half keeps the first of its samples' least
// (greatest) words as the four-lane loop does, and the whole list's first is the half's that
// lies below (above) the other, or either where both hold the same bits. False where the halves
// compare equal with other bits (+0 and -0): which came first is then unknown, and lo and hi are
// left for the four-lane loop.
__attribute__((target("avx"))) inline bool SpineSampleBoxAvx(const float* p, size_t n, __m128& lo, __m128& hi)
{
    constexpr size_t nStride = sizeof(SBranchSpineSample) / sizeof(float);
    __m256 lo2 = _mm256_set_m128(lo, lo), hi2 = _mm256_set_m128(hi, hi);
    auto pair = [&](const float* q) __attribute__((target("avx"), always_inline)) {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(q)), _mm_loadu_ps(q + nStride), 1);
    };
    auto include = [&](const float* q) __attribute__((target("avx"), always_inline)) {
        const __m256 v = pair(q);
        lo2 = _mm256_min_ps(v, lo2);
        hi2 = _mm256_max_ps(v, hi2);
    };
    // Eight samples a step, then two.
    const float* const pEight = p + n / 8 * 8 * nStride;
    for (; p != pEight; p += 8 * nStride)
    {
        include(p);
        include(p + 2 * nStride);
        include(p + 4 * nStride);
        include(p + 6 * nStride);
    }
    const float* const pPairs = p + (n % 8) / 2 * 2 * nStride;
    for (; p != pPairs; p += 2 * nStride)
        include(p);
    __m128 loA = _mm256_castps256_ps128(lo2), hiA = _mm256_castps256_ps128(hi2);
    if (n % 2 != 0)
    {
        // The last sample follows sample n - 3 in the low half.
        const __m128 v = _mm_loadu_ps(p);
        loA = _mm_min_ps(v, loA);
        hiA = _mm_max_ps(v, hiA);
    }
    const __m128 loB = _mm256_extractf128_ps(lo2, 1), hiB = _mm256_extractf128_ps(hi2, 1);
    // Equal and not the same bits, in lanes 1 to 3 (lane 0 is never read out).
    auto unsure = [](__m128 a, __m128 b) __attribute__((target("avx"), always_inline)) {
        const __m128 sameBits = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b)));
        return _mm_movemask_ps(_mm_andnot_ps(sameBits, _mm_cmpeq_ps(a, b))) & 0xE;
    };
    if (unsure(loA, loB) != 0 || unsure(hiA, hiB) != 0)
        return false;
    lo = _mm_min_ps(loB, loA);
    hi = _mm_max_ps(hiB, hiA);
    return true;
}
#endif

// The box around the samples' positions: LumBoundingBox::GrowToInclude of each position in
// turn, bit for bit (CPointBox's tests).
inline LumBoundingBox SpineSampleBox(const SpineSampleList& vSamples)
{
    static_assert(offsetof(SBranchSpineSample, m_vecPosition) == 9 * sizeof(float), "the frame's last word first");
#if defined(__SSE2__)
    // Words 8 to 11 of each sample as they lie: lanes 1 to 3 hold the position, lane 0 (the
    // frame's last word) is never read out. Each lane takes its samples in order, as CPointBox
    // does; four samples a step.
    const LumBoundingBox start;
    __m128 lo = _mm_setr_ps(0.0f, start.m_vecMin.x, start.m_vecMin.y, start.m_vecMin.z);
    __m128 hi = _mm_setr_ps(0.0f, start.m_vecMax.x, start.m_vecMax.y, start.m_vecMax.z);
    const size_t n = vSamples.size();
    const float* p = n != 0 ? &vSamples[0].m_matFrame.m_af[8] : nullptr;
    constexpr size_t kStride = sizeof(SBranchSpineSample) / sizeof(float);
    size_t k = 0;
#if defined(SYLVA_SPINE_SAMPLES_AVX)
    if (LumCpu::HasAvx() && SpineSampleBoxAvx(p, n, lo, hi))
        k = n;
#endif
    for (; k + 4 <= n; k += 4, p += 4 * kStride)
    {
        const __m128 v0 = _mm_loadu_ps(p), v1 = _mm_loadu_ps(p + kStride);
        const __m128 v2 = _mm_loadu_ps(p + 2 * kStride), v3 = _mm_loadu_ps(p + 3 * kStride);
        lo = _mm_min_ps(v0, lo);
        hi = _mm_max_ps(v0, hi);
        lo = _mm_min_ps(v1, lo);
        hi = _mm_max_ps(v1, hi);
        lo = _mm_min_ps(v2, lo);
        hi = _mm_max_ps(v2, hi);
        lo = _mm_min_ps(v3, lo);
        hi = _mm_max_ps(v3, hi);
    }
    for (; k < n; ++k, p += kStride)
    {
        const __m128 v = _mm_loadu_ps(p);
        lo = _mm_min_ps(v, lo);
        hi = _mm_max_ps(v, hi);
    }
    float afLo[4], afHi[4];
    _mm_storeu_ps(afLo, lo);
    _mm_storeu_ps(afHi, hi);
    LumBoundingBox box;
    box.m_vecMin = LumVector3{afLo[1], afLo[2], afLo[3]};
    box.m_vecMax = LumVector3{afHi[1], afHi[2], afHi[3]};
    return box;
#else
    CPointBox box{LumBoundingBox{}};
    for (const SBranchSpineSample& v : vSamples)
        box.IncludeWords123(&v.m_matFrame.m_af[8]);
    return box.Box();
#endif
}

// Where the resampled spine reads the master samples d..Z at list parameter K: the samples F and
// G = min(F + 1, Z) and the fraction B between them (1 where F = G), F the truncation of
// fSpan K + d saturated and clamped to d..Z (fSpan = Z - d). The plain form.
inline void SpineResamplePlacePlain(float K, float fSpan, int d, int Z, int& F, int& G, float& B)
{
    F = std::min(std::max(LumSaturateInt(fSpan * K + static_cast<float>(d)), d), Z);
    G = std::min(F + 1, Z);
    B = 1.0f;
    if (F < G)
    {
        const float h = static_cast<float>(F - d) / fSpan;
        const float g = static_cast<float>(G - d) / fSpan;
        B = (K - h) / (g - h);
    }
}

// SpineResamplePlacePlain of four parameters at once (0 <= d <= Z, both far inside the float's
// whole numbers): the clamp before the truncation gives the same F (the bounds are whole), a NaN
// clamps to d as its saturation to 0 does, and the small whole numbers and their differences
// are exact as floats, so each lane's products and quotients are the plain form's.
inline void SpineResamplePlaces4(const float* pK, float fSpan, int d, int Z, int* pF, int* pG, float* pB)
{
#if defined(__SSE2__)
    const __m128 K = _mm_loadu_ps(pK);
    const __m128 span = _mm_set1_ps(fSpan);
    const __m128 lo = _mm_set1_ps(static_cast<float>(d));
    const __m128 hi = _mm_set1_ps(static_cast<float>(Z));
    const __m128 one = _mm_set1_ps(1.0f);
    // max keeps its second operand for a NaN first one.
    const __m128 x = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(span, K), lo), lo), hi);
    const __m128i fi = _mm_cvttps_epi32(x);
    const __m128 f = _mm_cvtepi32_ps(fi);
    const __m128 g = _mm_min_ps(_mm_add_ps(f, one), hi);
    const __m128 h = _mm_div_ps(_mm_sub_ps(f, lo), span);
    const __m128 b = _mm_div_ps(_mm_sub_ps(K, h), _mm_sub_ps(_mm_div_ps(_mm_sub_ps(g, lo), span), h));
    const __m128 split = _mm_cmplt_ps(f, g);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pF), fi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pG), _mm_cvttps_epi32(g));
    _mm_storeu_ps(pB, _mm_or_ps(_mm_and_ps(split, b), _mm_andnot_ps(split, one)));
#else
    for (int k = 0; k < 4; ++k)
        SpineResamplePlacePlain(pK[k], fSpan, d, Z, pF[k], pG[k], pB[k]);
#endif
}

// The frame and position between samples a and b at fraction f, word by word a + (b - a) f (the
// frame not orthonormalised): the plain form.
inline void BlendSpineSamplesPlain(const SBranchSpineSample& a, const SBranchSpineSample& b, float f,
                                   LumMatrix3& frame, LumVector3& position)
{
    position = a.m_vecPosition + (b.m_vecPosition - a.m_vecPosition) * f;
    for (int i = 0; i < 9; ++i)
        frame.m_af[i] = a.m_matFrame.m_af[i] + (b.m_matFrame.m_af[i] - a.m_matFrame.m_af[i]) * f;
}

// BlendSpineSamplesPlain four words at a time (a sample's twelve words are the frame's nine and
// the position's three): each lane makes the plain form's subtraction, product and sum.
inline void BlendSpineSamples(const SBranchSpineSample& a, const SBranchSpineSample& b, float f, LumMatrix3& frame,
                              LumVector3& position)
{
#if defined(__SSE2__)
    static_assert(offsetof(SBranchSpineSample, m_vecPosition) == 9 * sizeof(float), "the position follows the frame");
    const float* pa = a.m_matFrame.m_af;
    const float* pb = b.m_matFrame.m_af;
    const __m128 f4 = _mm_set1_ps(f);
    auto blend4 = [&](int i) {
        const __m128 x = _mm_loadu_ps(pa + i);
        return _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(pb + i), x), f4));
    };
    const __m128 w0 = blend4(0), w4 = blend4(4), w8 = blend4(8);
    _mm_storeu_ps(frame.m_af, w0);
    _mm_storeu_ps(frame.m_af + 4, w4);
    float afRest[4];
    _mm_storeu_ps(afRest, w8);
    frame.m_af[8] = afRest[0];
    position = LumVector3{afRest[1], afRest[2], afRest[3]};
#else
    BlendSpineSamplesPlain(a, b, f, frame, position);
#endif
}

// The position between samples a and b at fraction f, BlendSpineSamplesPlain's, in the lanes of
// words 8 to 11 (word 8, the frame's last, is blended and dropped).
inline void BlendSpinePosition(const SBranchSpineSample& a, const SBranchSpineSample& b, float f, LumVector3& position)
{
#if defined(__SSE2__)
    const __m128 x = _mm_loadu_ps(a.m_matFrame.m_af + 8);
    const __m128 w8 = _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(b.m_matFrame.m_af + 8), x), _mm_set1_ps(f)));
    float afRest[4];
    _mm_storeu_ps(afRest, w8);
    position = LumVector3{afRest[1], afRest[2], afRest[3]};
#else
    position = a.m_vecPosition + (b.m_vecPosition - a.m_vecPosition) * f;
#endif
}

// True when the two frames hold the same nine words, bit for bit.
inline bool SameFrameWords(const LumMatrix3& a, const LumMatrix3& b)
{
    static_assert(sizeof a.m_af == 9 * sizeof(float), "nine words");
    return SameWords<9>(a.m_af, b.m_af);
}

// Orthonormalises the frames of vertices nFirst to nEnd - 1 in place, as
// LumMatrix3::Orthonormalize does each. A frame whose words are those of the frame before it
// takes that frame's answer instead (a master spine of one frame blends every vertex alike);
// the first frames of four runs at a time go through the lanes.
inline void OrthonormalizeSpineFrames(SSpineVertex* pSpine, size_t nFirst, size_t nEnd)
{
    size_t anStarts[5];
    size_t nStarts = 0;
    // The runs that start at anStarts[0..nStarts), the last ending before nRunsEnd.
    const auto finish = [&](size_t nRunsEnd) {
        anStarts[nStarts] = nRunsEnd;
        if (nStarts == 4)
        {
            LumMatrix3* const apFrames[4] = {&pSpine[anStarts[0]].m_matFrame, &pSpine[anStarts[1]].m_matFrame,
                                             &pSpine[anStarts[2]].m_matFrame, &pSpine[anStarts[3]].m_matFrame};
            LumMatrixLanes::Orthonormalize4(apFrames);
        }
        else
            for (size_t r = 0; r < nStarts; ++r)
                pSpine[anStarts[r]].m_matFrame.Orthonormalize();
        for (size_t r = 0; r < nStarts; ++r)
        {
            const LumMatrix3 frame = pSpine[anStarts[r]].m_matFrame;
            for (size_t q = anStarts[r] + 1; q < anStarts[r + 1]; ++q)
                pSpine[q].m_matFrame = frame;
        }
        nStarts = 0;
    };
    // The words of the last run's first frame, as blended.
    LumMatrix3 blended;
    for (size_t q = nFirst; q < nEnd; ++q)
    {
        if (nStarts > 0 && SameFrameWords(pSpine[q].m_matFrame, blended))
            continue;
        if (nStarts == 4)
            finish(q);
        blended = pSpine[q].m_matFrame;
        anStarts[nStarts++] = q;
    }
    finish(nEnd);
}

// Vertices 1 to nList - 1 of the spine resampled from the master samples d to Z at the list's
// parameters: frames and positions blended, the frames not orthonormalised. The samples and
// fractions four parameters at a time (the sample indices whole floats).
inline void ResampleSpine(const SBranchSpineSample* pSamples, int d, int Z, const float* pList, size_t nList,
                          SSpineVertex* pOut)
{
    const float fSpan = static_cast<float>(Z - d);
    size_t k = 1;
    for (; Z < (1 << 24) && k + 4 <= nList; k += 4)
    {
        int aF[4], aG[4];
        float aB[4];
        SpineResamplePlaces4(pList + k, fSpan, d, Z, aF, aG, aB);
        for (size_t i = 0; i < 4; ++i)
        {
            SSpineVertex& v = pOut[k + i];
            BlendSpineSamples(pSamples[aF[i]], pSamples[aG[i]], aB[i], v.m_matFrame, v.m_vecPosition);
        }
    }
    for (; k < nList; ++k)
    {
        int F = 0, G = 0;
        float B = 1.0f;
        SpineResamplePlacePlain(pList[k], fSpan, d, Z, F, G, B);
        BlendSpineSamples(pSamples[F], pSamples[G], B, pOut[k].m_matFrame, pOut[k].m_vecPosition);
    }
}

// The one frame of the last one-frame resample (ResampleSpineOfOneFrame): sample d's frame words
// as read and the orthonormalised blend made of them, which the same words give again. A branch
// keeps it from build to build (its master spine's frame mostly stays from compute to compute).
struct SKeptSpineFrame
{
    LumMatrix3 m_matWords;
    LumMatrix3 m_matFrame;
    bool m_bKept = false;  // false: nothing kept
};

// The first turns of a branch's last level-0 spine build onto its chords, in the order made:
// each the words it read (the frame's nine, the unit axis and the cosine) and the turned frame,
// which the same words give again. A branch keeps them from build to build; most of its spines
// turn three or four vertices (the ends and the first resampled vertex).
struct SKeptSpineTurns
{
    static constexpr size_t kTurns = 4;
    struct STurn
    {
        float afWords[13];
        LumMatrix3 matTurned;
    };
    STurn aTurns[kTurns];
    size_t nKept = 0;  // turns 0 to nKept - 1 hold what they read
    size_t nNext = 0;  // the number of the build's next turn
};

#if defined(SYLVA_SPINE_SAMPLES_AVX)
// ResampleSpine and then OrthonormalizeSpineFrames of vertices 1 to nList - 1, where the samples
// the vertices read hold one finite frame, sample d's: b - a is then +0 in every frame word and
// its product with a finite fraction of clear sign +0, so every vertex blends the frame of the
// blend at fraction 1 and takes its one orthonormalised answer; only the positions are blended.
// False where a sample read holds another frame, the frame is not finite or a fraction is
// negative (-0 too) or not finite; the vertices are then to be made by ResampleSpine.
// False too for one sample (d = Z), whose reads hold no pair. The frame is taken from kept where
// kept holds sample d's words; else made and kept there.
__attribute__((target("avx"))) inline bool ResampleSpineOfOneFrameAvx(const SBranchSpineSample* pSamples, int d, int Z,
                                                                      const float* pList, size_t nList,
                                                                      SSpineVertex* pOut, SKeptSpineFrame& kept)
{
    static_assert(sizeof(SBranchSpineSample) == 12 * sizeof(float), "two samples are three registers");
    if (Z <= d)
        return false;
    const SBranchSpineSample& a = pSamples[d];
    if (!kept.m_bKept || !SameFrameWords(kept.m_matWords, a.m_matFrame))
    {
        // The differences are not zeros where a word is infinite or NaN.
        for (float f : a.m_matFrame.m_af)
            if (!std::isfinite(f))
                return false;
        LumVector3 position;
        BlendSpineSamplesPlain(a, a, 1.0f, kept.m_matFrame, position);
        kept.m_matFrame.Orthonormalize();
        kept.m_matWords = a.m_matFrame;
        kept.m_bKept = true;
    }
    const LumMatrix3 frame = kept.m_matFrame;
    // A vertex reads samples F and G = F + 1 (F alone at Z): the 24 words from G - 1's, three
    // registers, against the words of two samples of sample d, their differences gathered. The
    // registers hold sample d's words 0-7, 8-11 and 0-3, 4-11, loaded from the sample itself.
    const float* const pa = a.m_matFrame.m_af;
    const __m256 r0 = _mm256_loadu_ps(pa), r2 = _mm256_loadu_ps(pa + 4);
    const __m256 r1 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(pa + 8)), _mm_loadu_ps(pa), 1);
    __m256 d0 = _mm256_setzero_ps(), d1 = d0, d2 = d0;
    // The vertex between samples f = F and g = G (g - 1 is the sample before g).
    const auto vertex = [&](size_t k, const SBranchSpineSample& f, const SBranchSpineSample& g, float B)
                            __attribute__((target("avx"), always_inline)) {
        const float* const p = (&g - 1)->m_matFrame.m_af;
        d0 = _mm256_or_ps(d0, _mm256_xor_ps(_mm256_loadu_ps(p), r0));
        d1 = _mm256_or_ps(d1, _mm256_xor_ps(_mm256_loadu_ps(p + 8), r1));
        d2 = _mm256_or_ps(d2, _mm256_xor_ps(_mm256_loadu_ps(p + 16), r2));
        pOut[k].m_matFrame = frame;
        BlendSpinePosition(f, g, B, pOut[k].m_vecPosition);
    };
    // The sample at a byte offset from the first; the offsets of four vertices' samples are
    // made in lanes (whole numbers below 2^24 samples: no product overflows).
    const auto at = [pSamples](int nByteOffset) -> const SBranchSpineSample& {
        return *reinterpret_cast<const SBranchSpineSample*>(reinterpret_cast<const char*>(pSamples) + nByteOffset);
    };
    const __m128i sampleBytes = _mm_set1_epi32(static_cast<int>(sizeof(SBranchSpineSample)));
    // ResampleSpine's walk. Each fraction times 0 has no bit set where the fraction
    // is finite and of clear sign.
    const __m128 zero = _mm_setzero_ps();
    __m128 fractionBits = zero;
    // Whether a frame read so far differs from sample d's or a fraction is not finite and of
    // clear sign. Frame words: 0 to 7 of the first register, 8 and 12 to 15 of the second, 16 to
    // 20 of the third.
    const __m256 frame1 = _mm256_castsi256_ps(_mm256_setr_epi32(-1, 0, 0, 0, -1, -1, -1, -1));
    const __m256 frame2 = _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, -1, -1, 0, 0, 0));
    const auto declines = [&]() __attribute__((target("avx"), always_inline)) {
        const __m256 any = _mm256_or_ps(d0, _mm256_or_ps(_mm256_and_ps(d1, frame1), _mm256_and_ps(d2, frame2)));
        return _mm256_testz_si256(_mm256_castps_si256(any), _mm256_castps_si256(any)) == 0 ||
               _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(fractionBits), _mm_setzero_si128())) != 0xFFFF;
    };
    const float fSpan = static_cast<float>(Z - d);
    size_t k = 1;
    for (; Z < (1 << 24) && k + 4 <= nList; k += 4)
    {
        int aF[4], aG[4];
        float aB[4];
        SpineResamplePlaces4(pList + k, fSpan, d, Z, aF, aG, aB);
        fractionBits = _mm_or_ps(fractionBits, _mm_mul_ps(_mm_loadu_ps(aB), zero));
        int aFBytes[4], aGBytes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aFBytes),
                         _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aF)), sampleBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aGBytes),
                         _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aG)), sampleBytes));
        for (size_t i = 0; i < 4; ++i)
            vertex(k + i, at(aFBytes[i]), at(aGBytes[i]), aB[i]);
        // A spine of several frames mostly reads another within its first group: it is left to
        // the blends there.
        if (k == 1 && declines())
            return false;
    }
    for (; k < nList; ++k)
    {
        int F = 0, G = 0;
        float B = 1.0f;
        SpineResamplePlacePlain(pList[k], fSpan, d, Z, F, G, B);
        fractionBits = _mm_or_ps(fractionBits, _mm_mul_ss(_mm_set_ss(B), zero));
        vertex(k, pSamples[F], pSamples[G], B);
    }
    return !declines();
}
#endif

// ResampleSpineOfOneFrameAvx where the processor has 256-bit lanes; false (the blends to be
// made) where it has not.
inline bool ResampleSpineOfOneFrame(const SBranchSpineSample* pSamples, int d, int Z, const float* pList, size_t nList,
                                    SSpineVertex* pOut, SKeptSpineFrame& kept)
{
#if defined(SYLVA_SPINE_SAMPLES_AVX)
    if (LumCpu::HasAvx())
        return ResampleSpineOfOneFrameAvx(pSamples, d, Z, pList, nList, pOut, kept);
#endif
    (void)kept;
    return false;
}
