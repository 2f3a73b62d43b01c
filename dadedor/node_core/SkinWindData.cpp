#include "dadedor/node_core/SkinWindData.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "lumcommon_source/LumCpuFeatures.h"

namespace {

const float kDefaultGroup[3] = {0.0001f, 50.5099f, 0.0f};

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// One two-digit group of the packed vector, held to dLowest..99 (NaN counts as dLowest).
double PackedDigits(double dScaled, double dLowest)
{
    const double d = std::floor(dScaled);
    if (!(d >= dLowest))
        return dLowest;
    return d > 99.0 ? 99.0 : d;
}

double Fraction(double d)
{
    double dInt = 0.0;
    return std::modf(d, &dInt);
}

bool IsPackedKind(int nKind) { return nKind >= 0 && nKind <= 5; }

// Packed vector of two records interpolated: decode, blend, normalise, encode; equal words are
// copied bit for bit.
float BlendPackedVector(float a, float b, float t)
{
    if (a == b)
        return a;
    const LumVector3 va = DecodePackedVector(a);
    const LumVector3 vb = DecodePackedVector(b);
    LumVector3 v = va + (vb - va) * t;
    if (v.Length() != 0.0f)
        v = v.Normalized();
    return EncodePackedVector(v);
}

}  // namespace

SWindData::SWindData()
{
    for (int g = 0; g < 4; ++g)
        std::memcpy(m_af + 3 * g, kDefaultGroup, sizeof(kDefaultGroup));
}

float PackWindPair(float fFirst, float fFraction) { return fFraction + std::trunc(fFirst * 1000.0f); }

void UnpackWindPair(float fPacked, float& fFirst, float& fFraction)
{
    const float fInt = std::trunc(fPacked);
    fFraction = fPacked - fInt;
    fFirst = fInt / 1000.0f;
}

float EncodePackedVector(const LumVector3& v)
{
    // x = +1 would give 100 and carry into the hundreds; z digits of 0 sit on the wrap of
    // frac(100 p), where the float's rounding can turn z = -1 into +1. Both are held off.
    const double x = PackedDigits((double(v.x) + 1.0) * 0.5 * 100.0, 0.0);
    const double y = PackedDigits((double(v.y) * 0.99 + 1.0) * 0.5 * 100.0, 0.0);
    const double z = PackedDigits((double(v.z) * 0.99 + 1.0) * 0.5 * 100.0, 1.0);
    return float(x + y / 100.0 + z / 10000.0);
}

LumVector3 DecodePackedVector(float fPacked)
{
    const double p = fPacked;
    const double x = (Fraction(p * 0.01) - 0.5) * 2.0;
    const double y = (Fraction(p) - 0.5) * 2.0;
    const double z = (Fraction(p * 100.0) - 0.5) * 2.0;
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0)
        return {float(x), float(y), float(z)};
    return {float(x / len), float(y / len), float(z / len)};
}

SWindData InterpolateWindDataPlain(const float* pA, const float* pB, float t, int nKind)
{
    SWindData out;
    float* o = out.m_af;
    if (IsPackedKind(nKind))
    {
        for (int w : {0, 2})
        {
            float fa, Aa, fb, Ab;
            UnpackWindPair(pA[w], Aa, fa);
            UnpackWindPair(pB[w], Ab, fb);
            o[w] = (fb - fa) * t + fa + std::trunc(((Ab - Aa) * t + Aa) * 1000.0f);
        }
        o[1] = BlendPackedVector(pA[1], pB[1], t);
        o[3] = BlendPackedVector(pA[3], pB[3], t);
        for (int w = 4; w < 12; ++w)
            o[w] = pA[w];
    }
    else if (nKind == 6)
    {
        for (int w : {0, 1, 2, 3, 4, 8, 9, 10})
            o[w] = Lerp(pA[w], pB[w], t);
    }
    else if (nKind == 7)
    {
        for (int g = 0; g < 4; ++g)
        {
            const float a = pA[3 * g];
            const float ia = std::trunc(a);
            const float ib = std::trunc(pB[3 * g]);
            o[3 * g] = (a - std::floor(a)) + std::trunc(10.0f * (ia / 10.0f + (ib / 10.0f - ia / 10.0f) * t));
            o[3 * g + 1] = pA[3 * g + 1];
            o[3 * g + 2] = Lerp(pA[3 * g + 2], pB[3 * g + 2], t);
        }
    }
    return out;
}

#if defined(__SSE2__)
namespace {

// std::trunc in lanes: below 2^23 in size through int32 with x's sign (so -0.5 gives -0), else
// x itself (x + 0 quiets a NaN as the library's trunc does).
inline __m128 TruncLanes(__m128 x)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(sign, x), _mm_set1_ps(8388608.0f));
    const __m128 t = _mm_or_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(x)), _mm_and_ps(x, sign));
    return _mm_or_ps(_mm_and_ps(small, t), _mm_andnot_ps(small, _mm_add_ps(x, _mm_setzero_ps())));
}

// std::floor in lanes: the truncation, one less where it lies above x.
inline __m128 FloorLanes(__m128 x)
{
    const __m128 t = TruncLanes(x);
    return _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), _mm_set1_ps(1.0f)));
}

// The groups' first words (0, 3, 6, 9) and third words (2, 5, 8, 11), shuffled out of a
// record's three quads.
inline __m128 GroupFirsts(__m128 x0, __m128 x1, __m128 x2)
{
    return _mm_shuffle_ps(x0, _mm_shuffle_ps(x1, x2, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
}
inline __m128 GroupThirds(__m128 x0, __m128 x1, __m128 x2)
{
    return _mm_shuffle_ps(_mm_shuffle_ps(x0, x1, _MM_SHUFFLE(1, 1, 2, 2)), x2, _MM_SHUFFLE(3, 0, 2, 0));
}

// Kind 7's record from the groups' new first words f and third words h and a's quads a0 to a2
// (the second words): words 0-3 (f0 a1 h0 f1), 4-7 (a4 h1 f2 a7), 8-11 (h2 f3 a10 h3).
inline SWindData Kind7Record(__m128 f, __m128 h, __m128 a0, __m128 a1, __m128 a2)
{
    const auto pick = [](__m128 x, __m128 y) { return _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)); };
    SWindData out;
    _mm_storeu_ps(out.m_af, pick(_mm_shuffle_ps(f, a0, _MM_SHUFFLE(1, 1, 1, 0)), _mm_shuffle_ps(h, f, _MM_SHUFFLE(1, 1, 0, 0))));
    _mm_storeu_ps(out.m_af + 4,
                  pick(_mm_shuffle_ps(a1, h, _MM_SHUFFLE(1, 1, 0, 0)), _mm_shuffle_ps(f, a1, _MM_SHUFFLE(3, 3, 2, 2))));
    _mm_storeu_ps(out.m_af + 8,
                  pick(_mm_shuffle_ps(h, f, _MM_SHUFFLE(3, 3, 2, 2)), _mm_shuffle_ps(a2, h, _MM_SHUFFLE(3, 3, 2, 2))));
    return out;
}

// Kind 7 with its four groups in four lanes: the groups' first and third words shuffled out of
// the record's three quads and back into them.
SWindData InterpolateWindDataKind7(const float* pA, const float* pB, float t)
{
    const __m128 a0 = _mm_loadu_ps(pA), a1 = _mm_loadu_ps(pA + 4), a2 = _mm_loadu_ps(pA + 8);
    const __m128 b0 = _mm_loadu_ps(pB), b1 = _mm_loadu_ps(pB + 4), b2 = _mm_loadu_ps(pB + 8);
    const __m128 a = GroupFirsts(a0, a1, a2), b = GroupFirsts(b0, b1, b2);
    const __m128 aThird = GroupThirds(a0, a1, a2), bThird = GroupThirds(b0, b1, b2);
    const __m128 T = _mm_set1_ps(t), ten = _mm_set1_ps(10.0f);
    const __m128 ia = _mm_div_ps(TruncLanes(a), ten);
    const __m128 ib = _mm_div_ps(TruncLanes(b), ten);
    const __m128 tenths = TruncLanes(_mm_mul_ps(ten, _mm_add_ps(ia, _mm_mul_ps(_mm_sub_ps(ib, ia), T))));
    const __m128 f = _mm_add_ps(_mm_sub_ps(a, FloorLanes(a)), tenths);
    const __m128 h = _mm_add_ps(aThird, _mm_mul_ps(_mm_sub_ps(bThird, aThird), T));
    return Kind7Record(f, h, a0, a1, a2);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define SYLVA_WIND_AVX 1
// TruncLanes by the processor's rounding toward zero.
__attribute__((target("avx"), always_inline)) inline __m128 TruncLanesAvx(__m128 x)
{
    return _mm_round_ps(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// InterpolateWindDataKind7 with the truncations and floors by the processor's rounding toward
// zero and down (vroundps), the same bits for every input: a whole number or one of 2^23 and
// beyond in size stays as it is, -0.5 truncates to -0, and a NaN comes back quiet with its
// payload, as x + 0 leaves it.
__attribute__((target("avx"))) SWindData InterpolateWindDataKind7Avx(const float* pA, const float* pB, float t)
{
    const __m128 a0 = _mm_loadu_ps(pA), a1 = _mm_loadu_ps(pA + 4), a2 = _mm_loadu_ps(pA + 8);
    const __m128 b0 = _mm_loadu_ps(pB), b1 = _mm_loadu_ps(pB + 4), b2 = _mm_loadu_ps(pB + 8);
    const __m128 a = GroupFirsts(a0, a1, a2), b = GroupFirsts(b0, b1, b2);
    const __m128 aThird = GroupThirds(a0, a1, a2), bThird = GroupThirds(b0, b1, b2);
    const __m128 T = _mm_set1_ps(t), ten = _mm_set1_ps(10.0f);
    const __m128 ia = _mm_div_ps(TruncLanesAvx(a), ten);
    const __m128 ib = _mm_div_ps(TruncLanesAvx(b), ten);
    const __m128 tenths = TruncLanesAvx(_mm_mul_ps(ten, _mm_add_ps(ia, _mm_mul_ps(_mm_sub_ps(ib, ia), T))));
    const __m128 f = _mm_add_ps(_mm_sub_ps(a, _mm_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)), tenths);
    const __m128 h = _mm_add_ps(aThird, _mm_mul_ps(_mm_sub_ps(bThird, aThird), T));
    return Kind7Record(f, h, a0, a1, a2);
}
#endif

}  // namespace

SWindData InterpolateWindData(const float* pA, const float* pB, float t, int nKind)
{
    if (nKind != 7)
        return InterpolateWindDataPlain(pA, pB, t, nKind);
#if defined(SYLVA_WIND_AVX)
    if (WindAvx())
        return InterpolateWindDataKind7Avx(pA, pB, t);
#endif
    return InterpolateWindDataKind7(pA, pB, t);
}
#else
SWindData InterpolateWindData(const float* pA, const float* pB, float t, int nKind)
{
    return InterpolateWindDataPlain(pA, pB, t, nKind);
}
#endif

namespace {
std::atomic<bool> s_bWindAvx{true};
}  // namespace

bool SetWindAvx(bool bAvx) { return s_bWindAvx.exchange(bAvx, std::memory_order_relaxed); }

bool WindAvx() { return LumCpu::HasAvx() && s_bWindAvx.load(std::memory_order_relaxed); }

const SWindData& CWindPairCache::Refresh(const float* pA, const float* pB, float t, int nKind)
{
    m_wind = InterpolateWindData(pA, pB, t, nKind);
    std::memcpy(m_afA, pA, sizeof(m_afA));
    std::memcpy(m_afB, pB, sizeof(m_afB));
    m_fT = t;
    m_nKind = nKind;
    m_bKept = true;
    return m_wind;
}

void InterpolateBranchWind(float* pOut, const float* pP0, const float* pP1, const float* pP2, float w0,
                           float w1, float w2, int nKind)
{
    const SWindData def;
    if (IsPackedKind(nKind) || nKind == 7)
        std::memcpy(pOut, pP0, sizeof(def.m_af));
    else if (nKind == 6)
        for (int w = 0; w < 12; ++w)
            pOut[w] = w0 * pP0[w] + w1 * pP1[w] + w2 * pP2[w];
    else
        std::memcpy(pOut, def.m_af, sizeof(def.m_af));
}
