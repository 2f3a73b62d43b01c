#include "dadedor/node_core/SkinVertex.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define SYLVA_SKIN_WIDE_LANES 1
#endif

#include "dadedor/node_core/SkinWindData.h"
#include "lumcommon_source/LumCpuFeatures.h"

namespace {

float Word(const CSkinVertex& v, int i) { return SkinWord(v, i); }
void SetWord(CSkinVertex& v, int i, float f) { SetSkinWord(v, i, f); }

// Normalised unless of length 0.
LumVector3 NormalizedOrSame(const LumVector3& v)
{
    const float len = v.Length();
    return len != 0.0f ? v * (1.0f / len) : v;
}

bool Close(float a, float b) { return std::fabs(a - b) <= 0.00001f; }

bool Close(const LumVector3& a, const LumVector3& b) { return Close(a.x, b.x) && Close(a.y, b.y) && Close(a.z, b.z); }

// -1, 0, +1 for a before, equivalent to, after b; NaN is equivalent to NaN and after numbers.
int CompareTotal(double a, double b)
{
    const bool bNanA = std::isnan(a);
    const bool bNanB = std::isnan(b);
    if (bNanA || bNanB)
        return bNanA == bNanB ? 0 : (bNanA ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

CSkinVertex::CSkinVertex()
    : m_vPosition{0.0f, 0.0f, 0.0f},
      m_fOcclusion(1.0f),
      m_vNormal{0.0f, 0.0f, 1.0f},
      m_fNormalW(0.0f),
      m_vBinormal{0.0f, 1.0f, 0.0f},
      m_fBinormalW(0.0f),
      m_vTangent{1.0f, 0.0f, 0.0f},
      m_afTexCoords{0.0f, 0.0f},
      m_fWindExtra1(0.0f),
      m_fWindExtra2(0.0f),
      m_vLodPosition{0.0f, 0.0f, 0.0f},
      m_fRefineWeight(0.0f),
      m_afWindData{},
      m_vAnchor{0.0f, 0.0f, 0.0f},
      m_fWindExtra3(0.0f),
      m_uiVertexId(0),
      m_uiColor(0)
{
    static const SWindData s_wind;  // the default words, built once
    std::memcpy(m_afWindData, s_wind.m_af, sizeof(m_afWindData));
}

void CSkinVertex::ResetForMesh()
{
    m_vPosition = {0.0f, 0.0f, 0.0f};
    m_fOcclusion = 1.0f;
    m_vNormal = {0.0f, 0.0f, 1.0f};
    m_vBinormal = {0.0f, 1.0f, 0.0f};
    m_fBinormalW = 1.0f;
    m_vTangent = {1.0f, 0.0f, 0.0f};
    for (int w = 15; w <= 21; ++w)
        SetWord(*this, w, 0.0f);
    m_fRefineWeight = 1.0f;
    for (int w = 24; w <= 37; ++w)
        SetWord(*this, w, 0.0f);
    m_fWindExtra3 = 1.0f;
    m_uiVertexId = 0xFFFFFFFFu;
    m_uiColor = 0xFFFFFFFFu;
}

namespace {

// InterpolatePlain with the wind words given.
void InterpolatePlainWithWind(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t, const SWindData& wind)
{
    uint32_t uiColor = 0;
    for (int c = 0; c < 4; ++c)
    {
        const float ca = float((a.m_uiColor >> (8 * c)) & 0xFFu) / 255.0f;
        const float cb = float((b.m_uiColor >> (8 * c)) & 0xFFu) / 255.0f;
        const uint32_t uiChannel = uint32_t(std::trunc(((cb - ca) * t + ca) * 255.0f)) & 0xFFu;
        uiColor |= uiChannel << (8 * c);
    }
    float afWords[CSkinVertex::kWordCount];
    for (int w = 0; w < CSkinVertex::kWordCount; ++w)
        afWords[w] = Word(out, w);
    for (int w = 0; w <= 22; ++w)
        afWords[w] = Word(a, w) + (Word(b, w) - Word(a, w)) * t;
    for (int w = 35; w <= 38; ++w)
        afWords[w] = Word(a, w) + (Word(b, w) - Word(a, w)) * t;
    std::memcpy(afWords + 23, wind.m_af, sizeof(wind.m_af));
    for (int w = 0; w < 39; ++w)
        SetWord(out, w, afWords[w]);
    out.m_uiColor = uiColor;
    out.m_vNormal = NormalizedOrSame(out.m_vNormal);
    out.m_vBinormal = NormalizedOrSame(out.m_vBinormal);
    out.m_vTangent = NormalizedOrSame(out.m_vTangent);
}

}  // namespace

void CSkinVertex::InterpolatePlain(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t, int nWindKind)
{
    InterpolatePlainWithWind(out, a, b, t, InterpolateWindDataPlain(a.m_afWindData, b.m_afWindData, t, nWindKind));
}

void CSkinVertex::Interpolate(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t, int nWindKind)
{
    InterpolateSkinVertex(out, a, b, t, InterpolateWindData(a.m_afWindData, b.m_afWindData, t, nWindKind));
}

#if defined(__SSE2__)
namespace {

// Words w to w + 3 of a + (b - a) t.
inline __m128 LerpWords(const float* pa, const float* pb, int w, __m128 T)
{
    const __m128 x = _mm_loadu_ps(pa + w);
    return _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(pb + w), x), T));
}

// Words 4-15 (g[0] to g[2]) with the normal, binormal and tangent (words 4-6, 8-10, 12-14)
// each normalised unless of length 0: lane l of the transposed squares is vector l's
// (x x + y y) + z z; the three lengths share one square root and one division.
inline void NormalizeFrames(__m128 g[3])
{
    __m128 r0 = _mm_mul_ps(g[0], g[0]), r1 = _mm_mul_ps(g[1], g[1]), r2 = _mm_mul_ps(g[2], g[2]), r3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(r0, r1), r2));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 inv = _mm_div_ps(one, len);
    // Each vector times 1 / length where the length is not 0 (NaN included), times 1 elsewhere
    // and in the fourth word. The words are sums made here, never signalling NaNs, so times 1
    // keeps their bits.
    const __m128 use = _mm_cmpneq_ps(len, _mm_setzero_ps());
    const __m128 factor = _mm_or_ps(_mm_and_ps(use, inv), _mm_andnot_ps(use, one));
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)), w1 = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    const auto unit = [&](__m128 v, __m128 factor4) { return _mm_mul_ps(v, _mm_or_ps(_mm_and_ps(xyz, factor4), w1)); };
    g[0] = unit(g[0], _mm_shuffle_ps(factor, factor, 0x00));
    g[1] = unit(g[1], _mm_shuffle_ps(factor, factor, 0x55));
    g[2] = unit(g[2], _mm_shuffle_ps(factor, factor, 0xAA));
}

// InterpolatePlain four words at a time: each lane does its operations in its order, the three
// lengths share one square root and one division (1/len in each lane). Every word but the
// colour, which the caller writes: each is read before any is written, so out may be a or b.
inline __attribute__((always_inline)) void InterpolateWords(CSkinVertex& out, const CSkinVertex& a,
                                                            const CSkinVertex& b, float t, const SWindData& wind)
{
    static_assert(sizeof(CSkinVertex) == CSkinVertex::kWordCount * sizeof(float), "a skin vertex is 41 words");
    const float* pa = a.Words();
    const float* pb = b.Words();
    const __m128 T = _mm_set1_ps(t);
    // Words 0-23 (23 is the wind's, written below) and 35-38.
    __m128 g[6];
    for (int k = 0; k < 6; ++k)
        g[k] = LerpWords(pa, pb, 4 * k, T);
    const __m128 g35 = LerpWords(pa, pb, 35, T);

    // The normal, binormal and tangent (words 4-6, 8-10, 12-14).
    NormalizeFrames(g + 1);

    float* po = out.Words();
    for (int k = 0; k < 6; ++k)
        _mm_storeu_ps(po + 4 * k, g[k]);
    std::memcpy(out.m_afWindData, wind.m_af, sizeof(wind.m_af));
    _mm_storeu_ps(po + 35, g35);
}

}  // namespace

// The colour channels in lanes, truncated to int32, whose low byte matches the uint32
// truncation's for every input (beyond 2^31 in size both are 0).
uint32_t InterpolateSkinColor(uint32_t uiA, uint32_t uiB, float t)
{
    // One colour at both ends and a finite t: each channel is trunc((0 t + c / 255) 255), c
    // itself for every byte c.
    if (uiA == uiB && std::isfinite(t))
        return uiA;
    const __m128 T = _mm_set1_ps(t);
    const __m128i zero = _mm_setzero_si128();
    const auto channels = [&](uint32_t c) {
        const __m128i x = _mm_cvtsi32_si128(static_cast<int>(c));
        return _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(x, zero), zero)), _mm_set1_ps(255.0f));
    };
    const __m128 ca = channels(uiA), cb = channels(uiB);
    const __m128 mix = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(cb, ca), T), ca), _mm_set1_ps(255.0f));
    __m128i bytes = _mm_and_si128(_mm_cvttps_epi32(mix), _mm_set1_epi32(0xFF));
    bytes = _mm_packus_epi16(_mm_packs_epi32(bytes, zero), zero);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
}

void InterpolateSkinVertex(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t, const SWindData& wind)
{
    const uint32_t uiColor = InterpolateSkinColor(a.m_uiColor, b.m_uiColor, t);
    InterpolateWords(out, a, b, t, wind);
    out.m_uiColor = uiColor;
}

void InterpolateSkinVertex(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t, const SWindData& wind,
                           uint32_t uiColor)
{
    InterpolateWords(out, a, b, t, wind);
    out.m_uiColor = uiColor;
}

#if defined(SYLVA_SKIN_WIDE_LANES)
namespace {

#define SYLVA_SKIN_WIDE __attribute__((target("avx"), always_inline)) inline

// Words w to w + 3 of a + (b - a) t for two vertices, the first's in the low half.
SYLVA_SKIN_WIDE __m256 LerpWordsPair(const float* pa0, const float* pb0, const float* pa1, const float* pb1, int w,
                                     __m256 T)
{
    const __m256 x = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(pa0 + w)), _mm_loadu_ps(pa1 + w), 1);
    const __m256 y = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(pb0 + w)), _mm_loadu_ps(pb1 + w), 1);
    return _mm256_add_ps(x, _mm256_mul_ps(_mm256_sub_ps(y, x), T));
}

// v times its factor in lanes 0-2 of each half and times 1 in lane 3 (NormalizeFrames' unit).
SYLVA_SKIN_WIDE __m256 UnitPair(__m256 v, __m256 factor4)
{
    const __m256 xyz = _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0));
    const __m256 w1 = _mm256_setr_ps(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    return _mm256_mul_ps(v, _mm256_or_ps(_mm256_and_ps(xyz, factor4), w1));
}

// NormalizeFrames in each half of g[0] to g[2] (words 4-15 of two vertices).
SYLVA_SKIN_WIDE void NormalizeFramesPair(__m256 g[3])
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 r0 = _mm256_mul_ps(g[0], g[0]), r1 = _mm256_mul_ps(g[1], g[1]), r2 = _mm256_mul_ps(g[2], g[2]);
    // _MM_TRANSPOSE4_PS of r0, r1, r2 and zeros, its first three rows.
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, zero);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, zero);
    const __m256 c0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 c1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 c2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 len = _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(c0, c1), c2));
    const __m256 inv = _mm256_div_ps(one, len);
    const __m256 use = _mm256_cmp_ps(len, zero, _CMP_NEQ_UQ);
    const __m256 factor = _mm256_or_ps(_mm256_and_ps(use, inv), _mm256_andnot_ps(use, one));
    g[0] = UnitPair(g[0], _mm256_shuffle_ps(factor, factor, 0x00));
    g[1] = UnitPair(g[1], _mm256_shuffle_ps(factor, factor, 0x55));
    g[2] = UnitPair(g[2], _mm256_shuffle_ps(factor, factor, 0xAA));
}

// InterpolateWords of two vertices at once, one in each 128-bit half of the 256-bit lanes: each
// half does the four-word lanes' operations in their order (the transpose, the shuffles and the
// compares work within halves), so each vertex's bits are the narrow form's. Every input word
// is read before any is written.
__attribute__((target("avx"))) void InterpolateWordsPair(CSkinVertex& out0, const CSkinVertex& a0,
                                                         const CSkinVertex& b0, CSkinVertex& out1,
                                                         const CSkinVertex& a1, const CSkinVertex& b1, float t,
                                                         const SWindData& wind, uint32_t uiColor)
{
    const float *pa0 = a0.Words(), *pb0 = b0.Words(), *pa1 = a1.Words(), *pb1 = b1.Words();
    const __m256 T = _mm256_set1_ps(t);
    __m256 g[6];
    for (int k = 0; k < 6; ++k)
        g[k] = LerpWordsPair(pa0, pb0, pa1, pb1, 4 * k, T);
    const __m256 g35 = LerpWordsPair(pa0, pb0, pa1, pb1, 35, T);

    NormalizeFramesPair(g + 1);

    float *po0 = out0.Words(), *po1 = out1.Words();
    for (int k = 0; k < 6; ++k)
    {
        _mm_storeu_ps(po0 + 4 * k, _mm256_castps256_ps128(g[k]));
        _mm_storeu_ps(po1 + 4 * k, _mm256_extractf128_ps(g[k], 1));
    }
    std::memcpy(out0.m_afWindData, wind.m_af, sizeof(wind.m_af));
    std::memcpy(out1.m_afWindData, wind.m_af, sizeof(wind.m_af));
    _mm_storeu_ps(po0 + 35, _mm256_castps256_ps128(g35));
    _mm_storeu_ps(po1 + 35, _mm256_extractf128_ps(g35, 1));
    out0.m_uiColor = uiColor;
    out1.m_uiColor = uiColor;
}

// Half H of v: the first vertex's words (0) or the second's (1).
template <int H>
SYLVA_SKIN_WIDE __m128 HalfOf(__m256 v)
{
    return H == 0 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1);
}

// The twelve wind words in a 256-bit and a 128-bit register.
struct SWindLanes
{
    __m256 first8;
    __m128 last4;
};

// The words of one vertex as InterpolateWordsPair stores them, from half H of g (words 0-23
// in g[0] to g[5], 35-38 in g[6]); the wind words, vertex id and colour from registers.
template <int H>
SYLVA_SKIN_WIDE void StoreWordsHalf(CSkinVertex& out, const __m256 (&g)[7], const SWindLanes& wind, __m128i idColor)
{
    float* const po = out.Words();
    for (int k = 0; k < 6; ++k)
        _mm_storeu_ps(po + 4 * k, HalfOf<H>(g[k]));
    _mm256_storeu_ps(po + 23, wind.first8);
    _mm_storeu_ps(po + 31, wind.last4);
    _mm_storeu_ps(po + 35, HalfOf<H>(g[6]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(po + 39), idColor);
}

// x + (y - x) t of the seven four-word groups InterpolateWords blends (words 0-23, 35-38),
// the frames normalised in each half.
SYLVA_SKIN_WIDE void LerpGroupsPair(__m256 (&g)[7], const __m256 (&x)[7], const __m256 (&y)[7], __m256 T)
{
    for (int k = 0; k < 7; ++k)
        g[k] = _mm256_add_ps(x[k], _mm256_mul_ps(_mm256_sub_ps(y[k], x[k]), T));
    NormalizeFramesPair(g + 1);
}

// The word offsets of the seven groups.
constexpr int kGroupWord[7] = {0, 4, 8, 12, 16, 20, 35};

// InterpolateSkinRingWithDiagonals in 256-bit lanes: vertex 0 in both halves (the second
// half unused), then vertices 2 i - 1 and 2 i in the two halves, which share b[i]. Each half
// does InterpolateWordsPair's operations, so each vertex has its bits.
__attribute__((target("avx"))) void InterpolateRingWithDiagonalsWide(CSkinVertex* pOut, const CSkinVertex* pA,
                                                                     const CSkinVertex* pB, int n, float t,
                                                                     const SWindData& wind, uint32_t uiColor)
{
    const __m256 T = _mm256_set1_ps(t);
    const SWindLanes aWind{_mm256_loadu_ps(wind.m_af), _mm_loadu_ps(wind.m_af + 8)};
    const __m128i idColor = _mm_setr_epi32(0, static_cast<int>(uiColor), 0, 0);
    __m256 x[7], y[7], g[7];
    for (int k = 0; k < 7; ++k)
    {
        x[k] = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(pA[0].Words() + kGroupWord[k]));
        y[k] = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(pB[0].Words() + kGroupWord[k]));
    }
    LerpGroupsPair(g, x, y, T);
    StoreWordsHalf<0>(pOut[0], g, aWind, idColor);
    for (int i = 1; i < n; ++i)
    {
        const float *pa0 = pA[i - 1].Words(), *pa1 = pA[i].Words(), *pb = pB[i].Words();
        for (int k = 0; k < 7; ++k)
        {
            const int w = kGroupWord[k];
            x[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(pa0 + w)), _mm_loadu_ps(pa1 + w), 1);
            y[k] = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(pb + w));
        }
        LerpGroupsPair(g, x, y, T);
        StoreWordsHalf<0>(pOut[2 * i - 1], g, aWind, idColor);
        StoreWordsHalf<1>(pOut[2 * i], g, aWind, idColor);
    }
}

// Words 23-30, 27-34 or 33-40 of v (k of 0 to 2): the wind words 23-34 and the colour, 40.
SYLVA_SKIN_WIDE __m256 WindGroup(const CSkinVertex& v, int k)
{
    constexpr int kWindGroupWord[3] = {23, 27, 33};
    return _mm256_loadu_ps(v.Words() + kWindGroupWord[k]);
}

// EachRingHoldsOneWindRecord in 256-bit lanes: the bits in which each vertex's words 23-30,
// 27-34 and 33-40 differ from its ring's first vertex's, gathered by or over both rings, with no
// test until the end; of words 33-40 only the colour (40) counts there (33 and 34 are in 27-34,
// 35-39 are no wind words).
__attribute__((target("avx"))) bool EachRingHoldsOneWindRecordWide(const CSkinVertex* pA, const CSkinVertex* pB,
                                                                    int n)
{
    __m256 a0[3], b0[3], diff[3];
    for (int k = 0; k < 3; ++k)
    {
        a0[k] = WindGroup(pA[0], k);
        b0[k] = WindGroup(pB[0], k);
        diff[k] = _mm256_setzero_ps();
    }
    for (int i = 1; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            diff[k] = _mm256_or_ps(diff[k], _mm256_or_ps(_mm256_xor_ps(WindGroup(pA[i], k), a0[k]),
                                                         _mm256_xor_ps(WindGroup(pB[i], k), b0[k])));
    const __m256 colorWord = _mm256_castsi256_ps(_mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, -1));
    const __m256 any = _mm256_or_ps(_mm256_or_ps(diff[0], diff[1]), _mm256_and_ps(diff[2], colorWord));
    return _mm256_testz_si256(_mm256_castps_si256(any), _mm256_castps_si256(any)) != 0;
}

}  // namespace
#endif

void CSkinVertex::InterpolateFrames(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t)
{
    const __m128 T = _mm_set1_ps(t);
    __m128 g[3];
    for (int k = 0; k < 3; ++k)
        g[k] = LerpWords(a.Words(), b.Words(), 4 + 4 * k, T);
    NormalizeFrames(g);
    float afFrames[12];
    for (int k = 0; k < 3; ++k)
        _mm_storeu_ps(afFrames + 4 * k, g[k]);
    out.m_vNormal = {afFrames[0], afFrames[1], afFrames[2]};
    out.m_vBinormal = {afFrames[4], afFrames[5], afFrames[6]};
    out.m_vTangent = {afFrames[8], afFrames[9], afFrames[10]};
}
#else
uint32_t InterpolateSkinColor(uint32_t uiA, uint32_t uiB, float t)
{
    CSkinVertex a, b;
    a.m_uiColor = uiA;
    b.m_uiColor = uiB;
    InterpolatePlainWithWind(a, a, b, t, SWindData());
    return a.m_uiColor;
}

void InterpolateSkinVertex(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t, const SWindData& wind)
{
    InterpolatePlainWithWind(out, a, b, t, wind);
}

void InterpolateSkinVertex(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t, const SWindData& wind,
                           uint32_t uiColor)
{
    InterpolatePlainWithWind(out, a, b, t, wind);
    out.m_uiColor = uiColor;
}

void CSkinVertex::InterpolateFrames(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t)
{
    CSkinVertex v = a;
    InterpolatePlain(v, a, b, t, 0);
    out.m_vNormal = v.m_vNormal;
    out.m_vBinormal = v.m_vBinormal;
    out.m_vTangent = v.m_vTangent;
}
#endif

bool CSkinVertex::NearlyEqual(const CSkinVertex& a, const CSkinVertex& b)
{
    return Close(a.m_vPosition, b.m_vPosition) && Close(a.m_vAnchor, b.m_vAnchor) && Close(a.m_vNormal, b.m_vNormal) &&
           Close(a.m_vBinormal, b.m_vBinormal) && Close(a.m_vTangent, b.m_vTangent) &&
           Close(a.m_afTexCoords[0], b.m_afTexCoords[0]) && Close(a.m_afTexCoords[1], b.m_afTexCoords[1]) &&
           a.m_uiVertexId == b.m_uiVertexId && a.m_uiColor == b.m_uiColor;
}

bool CSkinVertex::Less(const CSkinVertex& a, const CSkinVertex& b)
{
    for (int w = 0; w < kWordCount; ++w)
    {
        const int n = CompareTotal(Word(a, w), Word(b, w));
        if (n != 0)
            return n < 0;
    }
    return false;
}

CSkinSideRecord::CSkinSideRecord()
    : m_afTexCoords{0.0f, 0.0f},
      m_vGrowthReference{0.0f, 0.0f, 0.0f},
      m_fOcclusion(1.0f),
      m_nBoneId(0),
      m_afSurfaceCoords{0.0f, 0.0f},
      m_afDetail{0.0f, 0.0f, 0.0f},
      m_afAlternateCoords{0.0f, 0.0f},
      m_pUserData(nullptr),
      m_fBoneSource(0.0f),
      m_vStoredPosition{-FLT_MAX, -FLT_MAX, -FLT_MAX}
{
}

SSkinHitRecord::SSkinHitRecord()
{
    m_vGrowthReference = {1.0f, 0.0f, 0.0f};
    m_fOcclusion = 1.0f;
    m_vStoredPosition = {0.0f, 0.0f, 0.0f};
}

bool PositionLess(const LumVector3& a, const LumVector3& b)
{
    const double kGrid = 0.00001;
    for (int i = 0; i < 3; ++i)
    {
        const int n = CompareTotal(std::floor(double(a[i]) / kGrid), std::floor(double(b[i]) / kGrid));
        if (n != 0)
            return n < 0;
    }
    return false;
}

void InterpolateSkinVertexPair(CSkinVertex& out0, const CSkinVertex& a0, const CSkinVertex& b0, CSkinVertex& out1,
                               const CSkinVertex& a1, const CSkinVertex& b1, float t, const SWindData& wind,
                               uint32_t uiColor)
{
#if defined(SYLVA_SKIN_WIDE_LANES)
    if (LumCpu::HasAvx())
        return InterpolateWordsPair(out0, a0, b0, out1, a1, b1, t, wind, uiColor);
#endif
    InterpolateSkinVertex(out0, a0, b0, t, wind, uiColor);
    InterpolateSkinVertex(out1, a1, b1, t, wind, uiColor);
}

void InterpolateSkinRingWithDiagonals(CSkinVertex* pOut, const CSkinVertex* pA, const CSkinVertex* pB, int n, float t,
                                      const SWindData& wind, uint32_t uiColor)
{
    if (n < 1)
        return;
#if defined(SYLVA_SKIN_WIDE_LANES)
    if (LumCpu::HasAvx())
        return InterpolateRingWithDiagonalsWide(pOut, pA, pB, n, t, wind, uiColor);
#endif
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
        {
            InterpolateSkinVertex(pOut[2 * i - 1], pA[i - 1], pB[i], t, wind, uiColor);
            pOut[2 * i - 1].m_uiVertexId = 0;
        }
        InterpolateSkinVertex(pOut[2 * i], pA[i], pB[i], t, wind, uiColor);
        pOut[2 * i].m_uiVertexId = 0;
    }
}

bool EachRingHoldsOneWindRecord(const CSkinVertex* pA, const CSkinVertex* pB, int n)
{
    if (n < 2)
        return true;
#if defined(SYLVA_SKIN_WIDE_LANES)
    if (WindAvx())
        return EachRingHoldsOneWindRecordWide(pA, pB, n);
#endif
    const auto oneRecord = [n](const CSkinVertex* p) {
        for (int i = 1; i < n; ++i)
            if (!SameWindWords(p[i].m_afWindData, p[0].m_afWindData) || p[i].m_uiColor != p[0].m_uiColor)
                return false;
        return true;
    };
    return oneRecord(pA) && oneRecord(pB);
}
