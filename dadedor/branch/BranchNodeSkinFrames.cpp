#include "dadedor/branch/BranchSkinFrames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "dadedor/node_core/CachePrefetch.h"
#include "lumcommon_source/LumCpuFeatures.h"

namespace SkinFrames {

namespace {

// Lanes of floats (GCC vector extensions): every operation below is the elementwise IEEE
// operation of the one-vertex forms, in their order (LumVector3's Dot, Cross, Normalized and
// UnitOrSame written out), so that each lane gives their bits at any width.
typedef float V4 __attribute__((vector_size(16)));
#if SKIN_FRAMES_WIDE_PATH
typedef float V8 __attribute__((vector_size(32)));
typedef float V16 __attribute__((vector_size(64)));
typedef uint32_t U8 __attribute__((vector_size(32)));
typedef uint32_t U16 __attribute__((vector_size(64)));
#endif

// The eight-lane helpers are only ever inlined into the AVX2 functions below, so no call
// passes a 32-byte vector across the default ABI. (GCC warns at the end of the file, so the
// warning stays off to the end.)
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename V>
struct SLanes
{
    V x, y, z;
};

// True when no lane of a needed mask is set (no lane needs the fallback).
template <typename VU>
inline __attribute__((always_inline)) bool NoneNeeded(const VU& needed)
{
    for (size_t l = 0; l < sizeof(VU) / sizeof(needed[0]); ++l)
        if (needed[l] != 0)
            return false;
    return true;
}

#if SKIN_FRAMES_WIDE_PATH
// The same for eight lanes (the eight-lane kernels' masks): their two halves or'ed, then one
// test of the four words (in the baseline's instructions, so that the generic bodies inline it).
template <typename VU8>
inline __attribute__((always_inline)) bool NoneOfEightNeeded(const VU8& needed)
{
    static_assert(sizeof(VU8) == 32, "eight lanes");
    __m128i halves[2];
    std::memcpy(halves, &needed, sizeof(halves));
    const __m128i bits = _mm_or_si128(halves[0], halves[1]);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) == 0xffff;
}
typedef int32_t I8 __attribute__((vector_size(32)));
inline __attribute__((always_inline)) bool NoneNeeded(const I8& needed) { return NoneOfEightNeeded(needed); }
inline __attribute__((always_inline)) bool NoneNeeded(const U8& needed) { return NoneOfEightNeeded(needed); }
#endif

template <typename V>
inline __attribute__((always_inline)) V Load(const float* p)
{
    V v;
    std::memcpy(&v, p, sizeof(V));
    return v;
}

template <typename V>
inline __attribute__((always_inline)) void Store(float* p, const V& v)
{
    std::memcpy(p, &v, sizeof(V));
}

template <typename V>
inline __attribute__((always_inline)) SLanes<V> LoadLanes(const float* p, size_t uStride, size_t i)
{
    return {Load<V>(p + i), Load<V>(p + uStride + i), Load<V>(p + 2 * uStride + i)};
}

template <typename V>
inline __attribute__((always_inline)) void StoreLanes(float* p, size_t uStride, size_t i, const SLanes<V>& a)
{
    Store(p + i, a.x);
    Store(p + uStride + i, a.y);
    Store(p + 2 * uStride + i, a.z);
}

template <typename V>
inline __attribute__((always_inline)) V Sqrt(const V& a)
{
    V r;
    for (size_t l = 0; l < sizeof(V) / sizeof(float); ++l)
        r[l] = std::sqrt(a[l]);
    return r;
}

template <typename V>
inline __attribute__((always_inline)) SLanes<V> Cross(const SLanes<V>& a, const SLanes<V>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

template <typename V>
inline __attribute__((always_inline)) V Length(const SLanes<V>& a)
{
    return Sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// As LumVector3::Normalized: a length not above 0 (NaN included) gives zero.
template <typename V>
inline __attribute__((always_inline)) SLanes<V> Normalized(const SLanes<V>& a)
{
    const V len = Length(a);
    const V inv = 1.0f / len;
    const auto bPositive = len > 0.0f;
    const V zero = {};
    return {bPositive ? a.x * inv : zero, bPositive ? a.y * inv : zero, bPositive ? a.z * inv : zero};
}

// As UnitOrSame: a itself where the length is not above 0.
template <typename V>
inline __attribute__((always_inline)) SLanes<V> UnitOrSame(const SLanes<V>& a)
{
    const V len = Length(a);
    const V inv = 1.0f / len;
    const auto bPositive = len > 0.0f;
    return {bPositive ? a.x * inv : a.x, bPositive ? a.y * inv : a.y, bPositive ? a.z * inv : a.z};
}

// a + (b - a) e.
template <typename V>
inline __attribute__((always_inline)) SLanes<V> Toward(const SLanes<V>& a, const SLanes<V>& b, const V& e)
{
    return {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.z + (b.z - a.z) * e};
}

#if SKIN_FRAMES_WIDE_PATH
// N groups of lanes side by side: each operation on every group, one after the other, so that
// the groups' chains of square roots and divisions overlap in the processor.
template <typename V, size_t N>
struct SGroups
{
    V g[N];
};

template <typename V, size_t N>
inline __attribute__((always_inline)) SGroups<V, N> operator+(const SGroups<V, N>& p, const SGroups<V, N>& q)
{
    SGroups<V, N> r;
    for (size_t k = 0; k < N; ++k)
        r.g[k] = p.g[k] + q.g[k];
    return r;
}

template <typename V, size_t N>
inline __attribute__((always_inline)) SGroups<V, N> operator-(const SGroups<V, N>& p, const SGroups<V, N>& q)
{
    SGroups<V, N> r;
    for (size_t k = 0; k < N; ++k)
        r.g[k] = p.g[k] - q.g[k];
    return r;
}

template <typename V, size_t N>
inline __attribute__((always_inline)) SGroups<V, N> operator*(const SGroups<V, N>& p, const SGroups<V, N>& q)
{
    SGroups<V, N> r;
    for (size_t k = 0; k < N; ++k)
        r.g[k] = p.g[k] * q.g[k];
    return r;
}

template <typename V, size_t N>
inline __attribute__((always_inline)) SGroups<V, N> operator-(const SGroups<V, N>& p)
{
    SGroups<V, N> r;
    for (size_t k = 0; k < N; ++k)
        r.g[k] = -p.g[k];
    return r;
}

template <typename V, size_t N>
inline __attribute__((always_inline)) SGroups<V, N> Sqrt(const SGroups<V, N>& p)
{
    SGroups<V, N> r;
    for (size_t k = 0; k < N; ++k)
        r.g[k] = Sqrt(p.g[k]);
    return r;
}

template <typename V, size_t N>
inline __attribute__((always_inline)) SLanes<V> Group(const SLanes<SGroups<V, N>>& p, size_t k)
{
    return {p.x.g[k], p.y.g[k], p.z.g[k]};
}

// Group k of p set to a.
template <typename V, size_t N>
inline __attribute__((always_inline)) void SetGroup(SLanes<SGroups<V, N>>& p, size_t k, const SLanes<V>& a)
{
    p.x.g[k] = a.x;
    p.y.g[k] = a.y;
    p.z.g[k] = a.z;
}

template <typename V, size_t N>
inline __attribute__((always_inline)) SLanes<SGroups<V, N>> LoadGroups(const float* p, size_t uStride,
                                                                       const size_t (&aFirst)[N])
{
    SLanes<SGroups<V, N>> r;
    for (size_t k = 0; k < N; ++k)
        SetGroup(r, k, LoadLanes<V>(p, uStride, aFirst[k]));
    return r;
}

// Normalized and UnitOrSame of N groups: each group's operations as the one-group forms (a
// group of no length gives zero, or itself with kKeep).
template <bool kKeep, typename V, size_t N>
inline __attribute__((always_inline)) SLanes<SGroups<V, N>> UnitGroups(const SLanes<SGroups<V, N>>& p)
{
    const SGroups<V, N> len = Length(p);
    SLanes<SGroups<V, N>> r;
    for (size_t k = 0; k < N; ++k)
    {
        const V inv = 1.0f / len.g[k];
        const auto bPositive = len.g[k] > 0.0f;
        const V zero = {};
        r.x.g[k] = bPositive ? p.x.g[k] * inv : (kKeep ? p.x.g[k] : zero);
        r.y.g[k] = bPositive ? p.y.g[k] * inv : (kKeep ? p.y.g[k] : zero);
        r.z.g[k] = bPositive ? p.z.g[k] * inv : (kKeep ? p.z.g[k] : zero);
    }
    return r;
}

template <typename V, size_t N>
inline __attribute__((always_inline)) SLanes<SGroups<V, N>> Normalized(const SLanes<SGroups<V, N>>& p)
{
    return UnitGroups<false>(p);
}

template <typename V, size_t N>
inline __attribute__((always_inline)) SLanes<SGroups<V, N>> UnitOrSame(const SLanes<SGroups<V, N>>& p)
{
    return UnitGroups<true>(p);
}
#endif

// Without kFallback the fallback rows are not read: answers false where a lane below uValid
// needs its fallback (its frame is then not the one-vertex frame), else true.
// Without kTangents the tangent rows are not written.
template <typename V, bool kFallback, bool kTangents = true>
inline __attribute__((always_inline)) bool SkinFrameBody(const float* pIn, float* pOut, size_t uStride, size_t uCount,
                                                         bool bFlipped, size_t uValid)
{
    constexpr size_t kLanes = sizeof(V) / sizeof(float);
    using VI = decltype(V{} == V{});
    VI lane = {}, needed = {};
    for (size_t l = 0; l < kLanes; ++l)
        lane[l] = static_cast<int32_t>(l);
    for (size_t i = 0; i < uCount; i += kLanes)
    {
        const SLanes<V> tangentIn = LoadLanes<V>(pIn, uStride, i);
        const SLanes<V> up = LoadLanes<V>(pIn + 3 * uStride, uStride, i);
        const SLanes<V> s = LoadLanes<V>(pIn + 9 * uStride, uStride, i);
        const V w = Load<V>(pIn + 12 * uStride + i);
        SLanes<V> normal = Normalized(Cross(tangentIn, up));
        const auto bZero = (normal.x == 0.0f) & (normal.y == 0.0f) & (normal.z == 0.0f);
        if constexpr (kFallback)
        {
            const SLanes<V> f = LoadLanes<V>(pIn + 6 * uStride, uStride, i);
            normal = {bZero ? f.x : normal.x, bZero ? f.y : normal.y, bZero ? f.z : normal.z};
        }
        else
        {
            const int32_t nLeft = uValid > i ? static_cast<int32_t>(std::min(uValid - i, kLanes)) : 0;
            needed |= bZero & (lane < nLeft);
        }
        normal = UnitOrSame(Toward(s, normal, w));
        SLanes<V> binormal = Normalized(Cross(normal, tangentIn));
        SLanes<V> tangent = {};
        if constexpr (kTangents)
            tangent = Normalized(tangentIn);
        if (bFlipped)
        {
            binormal = {-binormal.x, -binormal.y, -binormal.z};
            normal = {-normal.x, -normal.y, -normal.z};
        }
        StoreLanes(pOut, uStride, i, normal);
        StoreLanes(pOut + 3 * uStride, uStride, i, binormal);
        if constexpr (kTangents)
            StoreLanes(pOut + 6 * uStride, uStride, i, tangent);
    }
    return NoneNeeded(needed);
}

template <typename V>
inline __attribute__((always_inline)) void BlendFrameBody(const float* pIn, float* pOut, size_t uStride, size_t uCount)
{
    constexpr size_t kLanes = sizeof(V) / sizeof(float);
    for (size_t i = 0; i < uCount; i += kLanes)
    {
        const V e = Load<V>(pIn + 12 * uStride + i);
        const SLanes<V> normal = UnitOrSame(
            Toward(LoadLanes<V>(pIn, uStride, i), LoadLanes<V>(pIn + 6 * uStride, uStride, i), e));
        const SLanes<V> binormal = UnitOrSame(
            Toward(LoadLanes<V>(pIn + 3 * uStride, uStride, i), LoadLanes<V>(pIn + 9 * uStride, uStride, i), e));
        const SLanes<V> tangent = Normalized(Cross(binormal, normal));
        StoreLanes(pOut, uStride, i, normal);
        StoreLanes(pOut + 3 * uStride, uStride, i, Normalized(Cross(normal, tangent)));
        StoreLanes(pOut + 6 * uStride, uStride, i, tangent);
    }
}

// pOut[k] = pA[k] - pB[k] for uCount lanes, a vector at a time, the last one overlapping.
template <typename V>
inline __attribute__((always_inline)) void DifferenceRow(const float* pA, const float* pB, float* pOut, size_t uCount)
{
    constexpr size_t kLanes = sizeof(V) / sizeof(float);
    if (uCount < kLanes)
    {
        if (kLanes > 4 && uCount >= 4)
        {
            // Two groups of four, the second overlapping.
            Store(pOut, Load<V4>(pA) - Load<V4>(pB));
            Store(pOut + uCount - 4, Load<V4>(pA + uCount - 4) - Load<V4>(pB + uCount - 4));
            return;
        }
        for (size_t k = 0; k < uCount; ++k)
            pOut[k] = pA[k] - pB[k];
        return;
    }
    for (size_t k = 0; k + kLanes < uCount; k += kLanes)
        Store(pOut + k, Load<V>(pA + k) - Load<V>(pB + k));
    Store(pOut + uCount - kLanes, Load<V>(pA + uCount - kLanes) - Load<V>(pB + uCount - kLanes));
}

template <typename V>
inline __attribute__((always_inline)) void UpBody(const float* pPos, size_t uPosStride, int n, float* pUp, size_t uStride,
                                                  size_t uCount)
{
    const size_t un = static_cast<size_t>(n);
    for (size_t c = 0; c < 3; ++c)
        DifferenceRow<V>(pPos + c * uPosStride + un, pPos + c * uPosStride - un, pUp + c * uStride, uCount);
}

// Without kTangents the tangent rows are left (the up rows alone).
template <typename V, bool kTangents = true>
inline __attribute__((always_inline)) void SkinTangentBody(const float* pPos, size_t uPosStride, int nRings, int n,
                                                           float* pIn, size_t uStride, bool bUpRows)
{
    const size_t un = static_cast<size_t>(n);
    const size_t uVertices = un * static_cast<size_t>(nRings);
    for (size_t c = 0; c < 3; ++c)
    {
        const float* pRow = pPos + c * uPosStride;
        float* pTangent = pIn + c * uStride;
        float* pUp = pIn + (3 + c) * uStride;
        // The next vertex minus the previous one (each ring's two seam lanes below).
        if constexpr (kTangents)
            DifferenceRow<V>(pRow + 1, pRow - 1, pTangent, uVertices);
        // The next ring's vertex minus the previous ring's.
        if (!bUpRows)
            continue;
        if (nRings == 1)
        {
            DifferenceRow<V>(pRow, pRow, pUp, un);
            continue;
        }
        DifferenceRow<V>(pRow + un, pRow, pUp, un);
        DifferenceRow<V>(pRow + 2 * un, pRow, pUp + un, uVertices - 2 * un);
        DifferenceRow<V>(pRow + uVertices - un, pRow + uVertices - 2 * un, pUp + uVertices - un, un);
    }
    if constexpr (!kTangents)
        return;
    // Each ring's seam lanes: its vertex 1 minus its vertex n - 2, the three rows together.
    const float* const pX = pPos;
    const float* const pY = pPos + uPosStride;
    const float* const pZ = pPos + 2 * uPosStride;
    float* const pTx = pIn;
    float* const pTy = pIn + uStride;
    float* const pTz = pIn + 2 * uStride;
    for (size_t s = 0; s < uVertices; s += un)
    {
        const size_t a = s + 1, b = s + un - 2, e = s + un - 1;
        const float fx = pX[a] - pX[b], fy = pY[a] - pY[b], fz = pZ[a] - pZ[b];
        pTx[s] = fx;
        pTx[e] = fx;
        pTy[s] = fy;
        pTy[e] = fy;
        pTz[s] = fz;
        pTz[e] = fz;
    }
}

#if SKIN_FRAMES_WIDE_PATH
__attribute__((target("avx2"))) void UpRowsWide(const float* pPos, size_t uPosStride, int n, float* pUp, size_t uStride,
                                                size_t uCount)
{
    UpBody<V8>(pPos, uPosStride, n, pUp, uStride, uCount);
}

__attribute__((target("avx2"))) void SkinFrameRowsWide(const float* pIn, float* pOut, size_t uStride, size_t uCount,
                                                       bool bFlipped)
{
    SkinFrameBody<V8, true>(pIn, pOut, uStride, uCount, bFlipped, 0);
}

__attribute__((target("avx2"))) bool SkinFrameRowsWithoutFallbackWide(const float* pIn, float* pOut, size_t uStride,
                                                                      size_t uCount, size_t uValid, bool bFlipped,
                                                                      bool bTangents)
{
    if (bTangents)
        return SkinFrameBody<V8, false>(pIn, pOut, uStride, uCount, bFlipped, uValid);
    return SkinFrameBody<V8, false, false>(pIn, pOut, uStride, uCount, bFlipped, uValid);
}

__attribute__((target("avx2"))) void BlendFrameRowsWide(const float* pIn, float* pOut, size_t uStride, size_t uCount)
{
    BlendFrameBody<V8>(pIn, pOut, uStride, uCount);
}
#endif

#if SKIN_FRAMES_WIDE_PATH
// Eight lanes of three rows as each vertex's (x y z z): vertices 0-3 in the low halves of a[0-3],
// 4-7 in the high halves.
__attribute__((target("avx2"), always_inline)) inline void VertexQuadPairs(const __m256& x, const __m256& y,
                                                                            const __m256& z, __m256 a[4])
{
    const __m256 lo = _mm256_unpacklo_ps(x, y), hi = _mm256_unpackhi_ps(x, y);
    a[0] = _mm256_shuffle_ps(lo, z, _MM_SHUFFLE(0, 0, 1, 0));
    a[1] = _mm256_shuffle_ps(lo, z, _MM_SHUFFLE(1, 1, 3, 2));
    a[2] = _mm256_shuffle_ps(hi, z, _MM_SHUFFLE(2, 2, 1, 0));
    a[3] = _mm256_shuffle_ps(hi, z, _MM_SHUFFLE(3, 3, 3, 2));
}

// The same as eight quads, vertex k's in aq[k].
__attribute__((target("avx2"), always_inline)) inline void VertexQuads(const __m256& x, const __m256& y, const __m256& z,
                                                                        __m128 aq[8])
{
    __m256 a[4];
    VertexQuadPairs(x, y, z, a);
    const __m256 a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    aq[0] = _mm256_castps256_ps128(a0);
    aq[1] = _mm256_castps256_ps128(a1);
    aq[2] = _mm256_castps256_ps128(a2);
    aq[3] = _mm256_castps256_ps128(a3);
    aq[4] = _mm256_extractf128_ps(a0, 1);
    aq[5] = _mm256_extractf128_ps(a1, 1);
    aq[6] = _mm256_extractf128_ps(a2, 1);
    aq[7] = _mm256_extractf128_ps(a3, 1);
}

// Lanes h to h + 7 of a vector's three rows.
template <typename V>
__attribute__((always_inline)) inline SLanes<V8> Eight(const SLanes<V>& a, size_t h)
{
    SLanes<V8> r;
    std::memcpy(&r.x, reinterpret_cast<const float*>(&a.x) + h, sizeof(V8));
    std::memcpy(&r.y, reinterpret_cast<const float*>(&a.y) + h, sizeof(V8));
    std::memcpy(&r.z, reinterpret_cast<const float*>(&a.z) + h, sizeof(V8));
    return r;
}

// Three vectors of eight lanes to the first uCount vertices from pWords on (a vertex's words 4-6,
// 8-10 and 12-14 when pWords is its word 4), each vector's fourth word blended back in from a
// load of it.
__attribute__((target("avx2"), always_inline)) inline void StoreVertexVectors(const SLanes<V8>* const (&apVectors)[3],
                                                                               float* pWords, size_t uCount)
{
    for (size_t v = 0; v < 3; ++v)
    {
        __m128 aq[8];
        VertexQuads(__m256(apVectors[v]->x), __m256(apVectors[v]->y), __m256(apVectors[v]->z), aq);
        for (size_t k = 0; k < uCount; ++k)
        {
            float* const p = pWords + k * CSkinVertex::kWordCount + 4 * v;
            _mm_storeu_ps(p, _mm_blend_ps(aq[k], _mm_loadu_ps(p), 0x8));
        }
    }
}

// One vertex's words 4-15 from pWords (its word 4) on: normal and binormal as (x y z z) pairs,
// tangent as (x y z z); words 7, 11 and 15 keep their bits.
__attribute__((target("avx2"), always_inline)) inline void StoreVertexFrames(float* pWords, __m256 frames, __m128 tangent)
{
    _mm256_storeu_ps(pWords, _mm256_blend_ps(frames, _mm256_loadu_ps(pWords), 0x88));
    _mm_storeu_ps(pWords + 8, _mm_blend_ps(tangent, _mm_loadu_ps(pWords + 8), 0x8));
}

// The same for eight vertices, two plain stores a vertex: its normal and binormal (words 4-11)
// and its tangent (words 12-15), words 7, 11 and 15 blended back in from a load of the same
// places (masked stores cost many cycles each on some processors). The normal and binormal rows
// are paired first (lanes 0-3 of both, then lanes 4-7), so that their quads come out side by
// side; vertex k + 4's tangent is the high half of vertex k's register.
__attribute__((target("avx2"), always_inline)) inline void StoreEightVertices(const SLanes<V8>* const (&apVectors)[3],
                                                                               float* pWords)
{
    __m256 aTangent[4];
    VertexQuadPairs(__m256(apVectors[2]->x), __m256(apVectors[2]->y), __m256(apVectors[2]->z), aTangent);
    const __m256 nx = __m256(apVectors[0]->x), ny = __m256(apVectors[0]->y), nz = __m256(apVectors[0]->z);
    const __m256 bx = __m256(apVectors[1]->x), by = __m256(apVectors[1]->y), bz = __m256(apVectors[1]->z);
    __m256 aLow[4], aHigh[4];
    VertexQuadPairs(_mm256_permute2f128_ps(nx, bx, 0x20), _mm256_permute2f128_ps(ny, by, 0x20),
                    _mm256_permute2f128_ps(nz, bz, 0x20), aLow);
    VertexQuadPairs(_mm256_permute2f128_ps(nx, bx, 0x31), _mm256_permute2f128_ps(ny, by, 0x31),
                    _mm256_permute2f128_ps(nz, bz, 0x31), aHigh);
    for (size_t k = 0; k < 4; ++k)
    {
        StoreVertexFrames(pWords + k * CSkinVertex::kWordCount, aLow[k], _mm256_castps256_ps128(aTangent[k]));
        StoreVertexFrames(pWords + (k + 4) * CSkinVertex::kWordCount, aHigh[k], _mm256_extractf128_ps(aTangent[k], 1));
    }
}

// A group's three frame vectors to its first uLeft vertices, eight vertices a store call: a
// whole group in stores of fixed places, the last group's vertices one by one.
template <typename V>
__attribute__((target("avx2"), always_inline)) inline void
StoreGroup(const SLanes<V>& normal, const SLanes<V>& binormal, const SLanes<V>& tangent, CSkinVertex* pVertices,
           size_t uLeft)
{
    constexpr size_t kLanes = sizeof(V) / sizeof(float);
    float* const pWords = pVertices->Words() + 4;
    for (size_t h = 0; h < kLanes; h += 8)
    {
        const size_t uHalf = uLeft > h ? std::min<size_t>(uLeft - h, 8) : 0;
        if (uHalf == 0)
            break;
        const SLanes<V8> aHalves[3] = {Eight(normal, h), Eight(binormal, h), Eight(tangent, h)};
        const SLanes<V8>* const apVectors[3] = {&aHalves[0], &aHalves[1], &aHalves[2]};
        float* const pHalf = pWords + h * CSkinVertex::kWordCount;
        if (uHalf == 8)
            StoreEightVertices(apVectors, pHalf);
        else
            StoreVertexVectors(apVectors, pHalf, uHalf);
    }
}

// Sets to 1 the lanes of needed below uLeft whose normal is zero: its three words are +-0 where
// their bits without the signs, or'ed, are 0 (a NaN's are not), and only 0 less 1 has the sign
// bit. Integer lanes without a compare: GCC 12 makes a sixteen-lane float compare of one word at
// a time.
template <typename V, typename VU>
inline __attribute__((always_inline)) void AddZeroNormalLanes(const SLanes<V>& normal, const VU& lane, size_t uLeft,
                                                              VU& needed)
{
    const VU bits =
        (__builtin_bit_cast(VU, normal.x) | __builtin_bit_cast(VU, normal.y) | __builtin_bit_cast(VU, normal.z)) &
        0x7fffffffu;
    const VU bZero = (bits - 1u) >> 31;
    if (uLeft == sizeof(V) / sizeof(float))
        needed |= bZero;
    else
        needed |= bZero & ((lane - static_cast<uint32_t>(uLeft)) >> 31);
}

// The vector at p, in the target of its width.
template <typename V>
__attribute__((target("avx2"), always_inline)) inline std::enable_if_t<sizeof(V) == 32, V> Row(const float* p)
{
    V v;
    std::memcpy(&v, p, sizeof(V));
    return v;
}
template <typename V>
__attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) inline std::enable_if_t<sizeof(V) == 64, V>
Row(const float* p)
{
    V v;
    std::memcpy(&v, p, sizeof(V));
    return v;
}

// Where BlendedFramesRingGroups takes a group's spine direction, weight, targets and fraction: the
// rows (pIn's rows 9-12, pBlend's rows 6-12).
struct SRowRingInputs
{
    const float* pIn;
    const float* pBlend;
    size_t uStride;

    template <typename V>
    __attribute__((always_inline)) SLanes<V> Spine(size_t i) const { return LoadLanes<V>(pIn + 9 * uStride, uStride, i); }
    // A vector returned takes its callers' target: clang refuses a vector return between a
    // function with the vector's instructions and one without.
    template <typename V>
    __attribute__((target("avx2"), always_inline)) std::enable_if_t<sizeof(V) == 32, V> Weight(size_t i) const
    {
        return Row<V>(pIn + 12 * uStride + i);
    }
    template <typename V>
    __attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) std::enable_if_t<sizeof(V) == 64, V>
    Weight(size_t i) const
    {
        return Row<V>(pIn + 12 * uStride + i);
    }
    template <typename V>
    __attribute__((always_inline)) SLanes<V> TargetNormal(size_t i) const { return LoadLanes<V>(pBlend + 6 * uStride, uStride, i); }
    template <typename V>
    __attribute__((always_inline)) SLanes<V> TargetBinormal(size_t i) const { return LoadLanes<V>(pBlend + 9 * uStride, uStride, i); }
    template <typename V>
    __attribute__((target("avx2"), always_inline)) std::enable_if_t<sizeof(V) == 32, V> Fraction(size_t i) const
    {
        return Row<V>(pBlend + 12 * uStride + i);
    }
    template <typename V>
    __attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) std::enable_if_t<sizeof(V) == 64, V>
    Fraction(size_t i) const
    {
        return Row<V>(pBlend + 12 * uStride + i);
    }
    void Next() {}
    // The frames are made by the group.
    static constexpr const float* GivenFrames() { return nullptr; }
    // No block asked for between the steps.
    static void Ask() {}
};

// For a group of kLanes lanes whose first lane is vertex m of a ring of n: lane q's ring after
// the first lane's, and its vertex in its ring.
template <int kLanes>
struct SRingLaneIndexOf
{
    int32_t aRing[kLanes], aVertex[kLanes];
};

// Every m below n for n from 2 to 8, n after n: count n's first at RingLaneBase(n).
constexpr size_t RingLaneBase(int n) { return static_cast<size_t>(n * (n - 1) / 2 - 1); }
template <int kLanes>
struct SRingLaneTable
{
    SRingLaneIndexOf<kLanes> a[RingLaneBase(kMostRingInputLanes + 1)];
};
template <int kLanes>
constexpr SRingLaneTable<kLanes> MakeRingLaneTable()
{
    SRingLaneTable<kLanes> t{};
    for (int n = 2; n <= kMostRingInputLanes; ++n)
        for (int m = 0; m < n; ++m)
            for (int q = 0; q < kLanes; ++q)
            {
                t.a[RingLaneBase(n) + static_cast<size_t>(m)].aRing[q] = (m + q) / n;
                t.a[RingLaneBase(n) + static_cast<size_t>(m)].aVertex[q] = (m + q) % n;
            }
    return t;
}
// Rows of sixteen lanes (the Widest path); groups of eight read a row's first eight.
alignas(64) constexpr SRingLaneTable<16> kRingLanes16 = MakeRingLaneTable<16>();
// Sixteen lanes from a group's first lane at vertex m reach rings m / n to (m + 15) / n after
// its ring; the eight words a permute reads from that ring hold seven rings after it.
constexpr bool RingLanes16WithinWords()
{
    for (int n = 2; n <= kMostRingInputLanes; ++n)
        // The groups of sixteen start at lane 8 + 16 g: for n = 2 at a ring's vertex 0.
        for (int m = 0; m < (n == 2 ? 1 : n); ++m)
            for (int q = 0; q < 16; ++q)
                if (kRingLanes16.a[RingLaneBase(n) + static_cast<size_t>(m)].aRing[q] > 7)
                    return false;
    return true;
}
static_assert(RingLanes16WithinWords(), "a group of sixteen lanes reads eight rings' words");

#if SKIN_FRAMES_WIDE_PATH
// Groups of eight lanes from lane 0 over rings of n vertices (n from 2 to 8) repeat their ring
// vertices every n / gcd(8, n) groups: each group's seam lanes of that cycle, in group order,
// those holding a ring's vertex 0 (aFirst) and its vertex n - 1 (aLast) set to -1. The cycles
// one after another, n after n: count n's first at SeamCycleBase(n), in aBase[n] at run time,
// its cycle's last in aLast[n].
struct SSeamMasks
{
    int32_t aFirst[8], aLast[8];
};
// n & -n: the largest power of two dividing n.
constexpr size_t SeamCycle(int n) { return static_cast<size_t>(n / std::min(n & -n, 8)); }
constexpr size_t SeamCycleBase(int n) { return n <= 2 ? 0 : SeamCycleBase(n - 1) + SeamCycle(n - 1); }
struct SSeamMaskTable
{
    SSeamMasks a[SeamCycleBase(kMostRingInputLanes + 1)];
    uint32_t aBase[kMostRingInputLanes + 1], aLast[kMostRingInputLanes + 1];
};
constexpr SSeamMaskTable MakeSeamMaskTable()
{
    SSeamMaskTable t{};
    for (int n = 2; n <= kMostRingInputLanes; ++n)
    {
        t.aBase[n] = static_cast<uint32_t>(SeamCycleBase(n));
        t.aLast[n] = static_cast<uint32_t>(SeamCycleBase(n) + SeamCycle(n) - 1);
        for (size_t g = 0; g < SeamCycle(n); ++g)
            for (int q = 0; q < 8; ++q)
            {
                const int nVertex = static_cast<int>((8 * g + static_cast<size_t>(q)) % static_cast<size_t>(n));
                t.a[SeamCycleBase(n) + g].aFirst[q] = nVertex == 0 ? -1 : 0;
                t.a[SeamCycleBase(n) + g].aLast[q] = nVertex == n - 1 ? -1 : 0;
            }
    }
    return t;
}
alignas(32) constexpr SSeamMaskTable kSeamMasks = MakeSeamMaskTable();

// The tangent rows of eight lanes from lane i, each lane's next vertex minus its previous, where
// a ring's first lane's previous is its vertex n - 2 and its last lane's next its vertex 1 (the
// lanes of bFirst and bLast, blended in from loads at those places): each ring's seam lanes its
// vertex 1 minus its vertex n - 2, as SkinTangentBody.
__attribute__((target("avx2"), always_inline)) inline void SeamTangentGroup(const float* pPos, size_t uPosStride,
                                                                           size_t un, __m256 bFirst, __m256 bLast,
                                                                           size_t i, float* pIn, size_t uStride)
{
    for (size_t c = 0; c < 3; ++c)
    {
        const float* const p = pPos + c * uPosStride + i;
        const __m256 next = _mm256_blendv_ps(_mm256_loadu_ps(p + 1), _mm256_loadu_ps(p + 2 - un), bLast);
        const __m256 prev = _mm256_blendv_ps(_mm256_loadu_ps(p - 1), _mm256_loadu_ps(p + un - 2), bFirst);
        _mm256_storeu_ps(pIn + c * uStride + i, _mm256_sub_ps(next, prev));
    }
}

__attribute__((target("avx2"), always_inline)) inline __m256 SeamMask(const int32_t (&a)[8])
{
    return _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(a)));
}

__attribute__((target("avx2"))) void SkinTangentRowsWide(const float* pPos, size_t uPosStride, int nRings, int n,
                                                         float* pIn, size_t uStride, bool bUpRows)
{
    const size_t un = static_cast<size_t>(n), uVertices = un * static_cast<size_t>(nRings);
    if (n > kMostRingInputLanes || uVertices < 8)
        return SkinTangentBody<V8>(pPos, uPosStride, nRings, n, pIn, uStride, bUpRows);
    // Groups of eight from lane 0, the last ending at the last vertex (overlapping the one before):
    // its first lane is vertex -8 mod n, the first lane's of the cycle's last group.
    const SSeamMasks* const pBegin = kSeamMasks.a + kSeamMasks.aBase[n];
    const SSeamMasks* const pLast = kSeamMasks.a + kSeamMasks.aLast[n];
    size_t i = 0;
    if (pLast == pBegin)
    {
        // Rings of 2, 4 or 8: every group the same lanes.
        const __m256 bFirst = SeamMask(pBegin->aFirst), bLast = SeamMask(pBegin->aLast);
        for (; i + 8 < uVertices; i += 8)
            SeamTangentGroup(pPos, uPosStride, un, bFirst, bLast, i, pIn, uStride);
    }
    else
        for (const SSeamMasks* pMasks = pBegin; i + 8 < uVertices; i += 8)
        {
            SeamTangentGroup(pPos, uPosStride, un, SeamMask(pMasks->aFirst), SeamMask(pMasks->aLast), i, pIn, uStride);
            pMasks = pMasks == pLast ? pBegin : pMasks + 1;
        }
    SeamTangentGroup(pPos, uPosStride, un, SeamMask(pLast->aFirst), SeamMask(pLast->aLast), uVertices - 8, pIn, uStride);
    if (bUpRows)
        SkinTangentBody<V8, false>(pPos, uPosStride, nRings, n, pIn, uStride, true);
}
#endif

#if SKIN_FRAMES_WIDE_PATH
// The lines of SRingInputs' ahead block, a few a call (Ask) from its first range's first line,
// then its second's (AheadOf spreads them over uSteps calls). Second-level hints: a run of
// first-level ones holds the fill buffers the kernel's own stores wait for, and the block's
// writer asks for its lines into the first level again.
using SLinesAhead = CachePrefetch::SLinesSpread<CachePrefetch::LineToL2>;
inline SLinesAhead AheadOf(const SRingInputs& words, size_t uSteps)
{
    return SLinesAhead::Of(words.aAhead[0].p, words.aAhead[0].uBytes, words.aAhead[1].p, words.aAhead[1].uBytes,
                           uSteps);
}
// Ask points a group of lanes has (BlendedFramesGroup, BlendedFramesGroupPair, BlendedFramesSet).
constexpr size_t kAsksPerGroup = 2;

// Where a group's first lane is in the rings' words: the ring at pRing (its fraction at
// pFraction), its vertex's row pLane of kRingLanes16 (n's rows up to pLanesEnd; groups of eight
// lanes read a row's first eight). Next steps a group's lanes on: uRingStep rings and
// uVertexStep vertices.
struct SRingCursor
{
    size_t un;
    const float* pRing;
    const float* pFraction;
    const SRingLaneIndexOf<16>* pLane;
    const SRingLaneIndexOf<16>* pLanesEnd;
    size_t uRingStep, uVertexStep;

    // The first lane's place, stepping uLanes lanes a group.
    static SRingCursor Start(size_t un, const float* pRing, const float* pFraction, size_t uLanes)
    {
        const SRingLaneIndexOf<16>* const pLanes = kRingLanes16.a + RingLaneBase(static_cast<int>(un));
        return {un, pRing, pFraction, pLanes, pLanes + un, uLanes / un, uLanes % un};
    }
    // The same place, stepping uLanes lanes a group.
    SRingCursor Stepping(size_t uLanes) const
    {
        return {un, pRing, pFraction, pLane, pLanesEnd, uLanes / un, uLanes % un};
    }
    void Next()
    {
        pRing += uRingStep;
        pFraction += uRingStep;
        pLane += uVertexStep;
        if (pLane >= pLanesEnd)
        {
            pLane -= un;
            ++pRing;
            ++pFraction;
        }
    }
};

// The same from the rings' words (SRingInputs), eight lanes a group, the groups one after
// another from lane 0 (Next steps to the next group): each lane's word of its ring, and its
// vertex's of the table, by a permute of the eight words from the group's first lane's ring
// (at) or of the table's row (in afTable, eight floats a row). With kRing0 the lanes of ring 0
// take their targets and fraction from the rows.
template <bool kRing0>
struct SWordRingInputs
{
    SRowRingInputs rows;
    SRingCursor at;
    size_t uWordStride;
    const float (*afTable)[8];
    // Ring 0's group: its frames before the blend in rows 0-5 here where not null.
    const float* pFrames = nullptr;
    SLinesAhead* pAhead = nullptr;

    const float* GivenFrames() const { return kRing0 ? pFrames : nullptr; }
    __attribute__((always_inline)) void Ask() const
    {
        if (pAhead != nullptr)
            pAhead->Ask();
    }

    __attribute__((target("avx2"), always_inline)) __m256i RingIndex() const
    {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(at.pLane->aRing));
    }
    __attribute__((target("avx2"), always_inline)) static V8 Word(const float* pRow, __m256i index)
    {
        return V8(_mm256_permutevar8x32_ps(_mm256_loadu_ps(pRow), index));
    }
    // Ring 0's lanes (below n) of the rows, the others as given.
    __attribute__((target("avx2"), always_inline)) V8 Ring0(V8 v, const V8& fromRows) const
    {
        if constexpr (!kRing0)
            return v;
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256 bRing0 = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(at.un)), lane));
        return V8(_mm256_blendv_ps(__m256(v), __m256(fromRows), bRing0));
    }
    __attribute__((target("avx2"), always_inline)) SLanes<V8> Targets(size_t c, const SLanes<V8>& fromRows) const
    {
        const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(at.pLane->aVertex));
        return {Ring0(Word(afTable[c], index), fromRows.x), Ring0(Word(afTable[c + 1], index), fromRows.y),
                Ring0(Word(afTable[c + 2], index), fromRows.z)};
    }

    template <typename V>
    __attribute__((target("avx2"), always_inline)) SLanes<V8> Spine(size_t) const
    {
        const __m256i index = RingIndex();
        return {Word(at.pRing, index), Word(at.pRing + uWordStride, index), Word(at.pRing + 2 * uWordStride, index)};
    }
    template <typename V>
    __attribute__((target("avx2"), always_inline)) V8 Weight(size_t) const
    {
        return Word(at.pRing + 3 * uWordStride, RingIndex());
    }
    template <typename V>
    __attribute__((target("avx2"), always_inline)) SLanes<V8> TargetNormal(size_t i) const
    {
        return Targets(0, kRing0 ? rows.TargetNormal<V8>(i) : SLanes<V8>{});
    }
    template <typename V>
    __attribute__((target("avx2"), always_inline)) SLanes<V8> TargetBinormal(size_t i) const
    {
        return Targets(3, kRing0 ? rows.TargetBinormal<V8>(i) : SLanes<V8>{});
    }
    template <typename V>
    __attribute__((target("avx2"), always_inline)) V8 Fraction(size_t i) const
    {
        return Ring0(Word(at.pFraction, RingIndex()), kRing0 ? rows.Fraction<V8>(i) : V8{});
    }
    void Next() { at.Next(); }
};

// SWordRingInputs<false> for groups of sixteen lanes from lane 8 + 16 g: each lane's word by a
// permute of the eight words from the group's first lane's ring (RingLanes16WithinWords), its
// vertex's of the table's row.
struct SWordRingInputs16
{
    SRingCursor at;
    size_t uWordStride;
    const float (*afTable)[8];
    SLinesAhead* pAhead;

    __attribute__((always_inline)) void Ask() const { pAhead->Ask(); }
    // Every index is below 8: the row's upper lanes are not read. (The permute zeroing no lane,
    // as this compiler's headers give the plain one an undefined value to merge into.)
    __attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) static V16 Word(const float* pRow, __m512i index)
    {
        return V16(_mm512_maskz_permutexvar_ps(0xffff, index, _mm512_castps256_ps512(_mm256_loadu_ps(pRow))));
    }
    __attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) __m512i RingIndex() const
    {
        return _mm512_load_si512(at.pLane->aRing);
    }
    __attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) SLanes<V16> Targets(size_t c) const
    {
        const __m512i index = _mm512_load_si512(at.pLane->aVertex);
        return {Word(afTable[c], index), Word(afTable[c + 1], index), Word(afTable[c + 2], index)};
    }
    template <typename V>
    __attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) SLanes<V16> Spine(size_t) const
    {
        const __m512i index = RingIndex();
        return {Word(at.pRing, index), Word(at.pRing + uWordStride, index), Word(at.pRing + 2 * uWordStride, index)};
    }
    template <typename V>
    __attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) V16 Weight(size_t) const
    {
        return Word(at.pRing + 3 * uWordStride, RingIndex());
    }
    template <typename V>
    __attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) SLanes<V16> TargetNormal(size_t) const
    {
        return Targets(0);
    }
    template <typename V>
    __attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) SLanes<V16> TargetBinormal(size_t) const
    {
        return Targets(3);
    }
    template <typename V>
    __attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) V16 Fraction(size_t) const
    {
        return Word(at.pFraction, RingIndex());
    }
    void Next() { at.Next(); }
};
#endif

// The frames of one group of BlendedFramesRingGroups before the blend (SkinFrameBody's normal
// and binormal), from lane i, its first uLeft lanes below uValid.
template <typename V, bool kUpFromPositions, typename VU, typename TRing>
__attribute__((target("avx2"), always_inline)) inline void
GroupFrames(const float* pIn, const float* pPos, size_t uPosStride, size_t un, const TRing& ring, size_t uStride,
            size_t i, size_t uLeft, bool bFlipped, VU& needed, SLanes<V>& normalOut, SLanes<V>& binormalOut)
{
    constexpr size_t kLanes = sizeof(V) / sizeof(float);
    VU lane = {};
    for (size_t l = 0; l < kLanes; ++l)
        lane[l] = static_cast<uint32_t>(l);
    const SLanes<V> tangentIn = LoadLanes<V>(pIn, uStride, i);
    SLanes<V> up;
    if constexpr (kUpFromPositions)
    {
        const SLanes<V> next = LoadLanes<V>(pPos + un, uPosStride, i), prev = LoadLanes<V>(pPos - un, uPosStride, i);
        up = {next.x - prev.x, next.y - prev.y, next.z - prev.z};
    }
    else
        up = LoadLanes<V>(pIn + 3 * uStride, uStride, i);
    const SLanes<V> s = ring.template Spine<V>(i);
    const V w = ring.template Weight<V>(i);
    SLanes<V> normal = Normalized(Cross(tangentIn, up));
    AddZeroNormalLanes(normal, lane, uLeft, needed);
    normal = UnitOrSame(Toward(s, normal, w));
    SLanes<V> binormal = Normalized(Cross(normal, tangentIn));
    if (bFlipped)
    {
        binormal = {-binormal.x, -binormal.y, -binormal.z};
        normal = {-normal.x, -normal.y, -normal.z};
    }
    normalOut = normal;
    binormalOut = binormal;
}

// One group of BlendedFramesRingGroups from lane i, its first uLeft lanes below uValid.
template <typename V, bool kUpFromPositions, typename VU, typename TRing>
__attribute__((target("avx2"), always_inline)) inline void
BlendedFramesGroup(const float* pIn, const float* pPos, size_t uPosStride, size_t un, const TRing& ring,
                   size_t uStride, size_t i, size_t uLeft, bool bFlipped, CSkinVertex* pVertices, VU& needed)
{
    SLanes<V> normal, binormal;
    ring.Ask();
    if (const float* const pGiven = ring.GivenFrames())
    {
        normal = LoadLanes<V>(pGiven, uStride, i);
        binormal = LoadLanes<V>(pGiven + 3 * uStride, uStride, i);
    }
    else
        GroupFrames<V, kUpFromPositions>(pIn, pPos, uPosStride, un, ring, uStride, i, uLeft, bFlipped, needed, normal,
                                         binormal);
    const V e = ring.template Fraction<V>(i);
    const SLanes<V> blendNormal = UnitOrSame(Toward(normal, ring.template TargetNormal<V>(i), e));
    ring.Ask();
    const SLanes<V> blendBinormal = UnitOrSame(Toward(binormal, ring.template TargetBinormal<V>(i), e));
    const SLanes<V> tangent = Normalized(Cross(blendBinormal, blendNormal));
    const SLanes<V> binormalOut = Normalized(Cross(blendNormal, tangent));
    StoreGroup(blendNormal, binormalOut, tangent, pVertices + i, uLeft);
}

// The sign bits of p's words flipped where bFlipped.
template <typename V, size_t N>
__attribute__((target("avx2"), always_inline)) inline void FlipSigns(SLanes<SGroups<V, N>>& p, bool bFlipped)
{
    using VU = decltype(V{} == V{});
    // The scalar in the lanes' own type: clang takes no unsigned scalar into signed lanes.
    using E = std::remove_cv_t<std::remove_reference_t<decltype(VU{}[0])>>;
    const VU sign = VU{} + static_cast<E>(bFlipped ? 0x80000000u : 0u);
    for (size_t k = 0; k < N; ++k)
    {
        p.x.g[k] = __builtin_bit_cast(V, __builtin_bit_cast(VU, p.x.g[k]) ^ sign);
        p.y.g[k] = __builtin_bit_cast(V, __builtin_bit_cast(VU, p.y.g[k]) ^ sign);
        p.z.g[k] = __builtin_bit_cast(V, __builtin_bit_cast(VU, p.z.g[k]) ^ sign);
    }
}

// BlendedFramesGroup of two whole groups at once, from lane i with ring's inputs and from lane
// i + kLanes with next's (neither with given frames): each step on both groups one after the
// other (SGroups), so that the two chains of square roots and divisions overlap in the processor
// (one group's chain leaves it mostly waiting). The same operations on the same lanes.
template <typename V, bool kUpFromPositions, typename VU, typename TRing>
__attribute__((target("avx2"), always_inline)) inline void
BlendedFramesGroupPair(const float* pIn, const float* pPos, size_t uPosStride, size_t un, const TRing& ring,
                       const TRing& next, size_t uStride, size_t i, bool bFlipped, CSkinVertex* pVertices, VU& needed)
{
    constexpr size_t kLanes = sizeof(V) / sizeof(float);
    using W = SGroups<V, 2>;
    const TRing* const apRing[2] = {&ring, &next};
    const size_t aFirst[2] = {i, i + kLanes};
    const SLanes<W> tangentIn = LoadGroups<V, 2>(pIn, uStride, aFirst);
    SLanes<W> up;
    if constexpr (kUpFromPositions)
    {
        const SLanes<W> after = LoadGroups<V, 2>(pPos + un, uPosStride, aFirst),
                        before = LoadGroups<V, 2>(pPos - un, uPosStride, aFirst);
        up = {after.x - before.x, after.y - before.y, after.z - before.z};
    }
    else
        up = LoadGroups<V, 2>(pIn + 3 * uStride, uStride, aFirst);
    SLanes<W> normal = Normalized(Cross(tangentIn, up));
    // Each Toward by group, its inputs read right before it.
    SLanes<W> toward;
    // The pair's asks as one group's (the rings' asks are one cursor's).
    ring.Ask();
    for (size_t k = 0; k < 2; ++k)
    {
        AddZeroNormalLanes(Group(normal, k), VU{}, kLanes, needed);  // whole groups: no lane numbers read
        SetGroup(toward, k, Toward(apRing[k]->template Spine<V>(aFirst[k]), Group(normal, k),
                                   apRing[k]->template Weight<V>(aFirst[k])));
    }
    normal = UnitOrSame(toward);
    SLanes<W> binormal = Normalized(Cross(normal, tangentIn));
    // Flipped: both negated, by the sign bit's xor (what a negation does) instead of a branch.
    FlipSigns(normal, bFlipped);
    FlipSigns(binormal, bFlipped);
    W e;
    for (size_t k = 0; k < 2; ++k)
    {
        e.g[k] = apRing[k]->template Fraction<V>(aFirst[k]);
        SetGroup(toward, k, Toward(Group(normal, k), apRing[k]->template TargetNormal<V>(aFirst[k]), e.g[k]));
    }
    const SLanes<W> blendNormal = UnitOrSame(toward);
    ring.Ask();
    for (size_t k = 0; k < 2; ++k)
        SetGroup(toward, k, Toward(Group(binormal, k), apRing[k]->template TargetBinormal<V>(aFirst[k]), e.g[k]));
    const SLanes<W> blendBinormal = UnitOrSame(toward);
    const SLanes<W> tangent = Normalized(Cross(blendBinormal, blendNormal));
    const SLanes<W> binormalOut = Normalized(Cross(blendNormal, tangent));
    for (size_t k = 0; k < 2; ++k)
        StoreGroup(Group(blendNormal, k), Group(binormalOut, k), Group(tangent, k), pVertices + aFirst[k], kLanes);
}

// SkinFrameBody without the fallback and tangent rows, BlendFrameBody of its normal and binormal
// towards the targets and fractions ring gives (SRowRingInputs: pBlend's rows 6-12), with the
// spine directions and weights it gives, and StoreFrameRowsWide of the blend,
// a group of kLanes lanes at a time in registers from lane uBegin, while lanes below uValid are
// left and the group ends by uEnd (the last group's lanes from uValid on are not stored): the
// same operations on the same lanes. Sets a lane of needed to 1 where SkinFrameBody finds the
// lane needs its fallback; answers the first lane not made.
// The groups whose lanes are all below uValid come first, two at a time while two are left (where
// the ring gives no frames), then the one that is not.
template <typename V, bool kUpFromPositions, typename VU, typename TRing>
__attribute__((target("avx2"), always_inline)) inline size_t
BlendedFramesRingGroups(const float* pIn, const float* pPos, size_t uPosStride, size_t un, TRing& ring,
                        size_t uStride, size_t uBegin, size_t uEnd, size_t uValid, bool bFlipped,
                        CSkinVertex* pVertices, VU& needed)
{
    constexpr size_t kLanes = sizeof(V) / sizeof(float);
    size_t i = uBegin;
    if (!ring.GivenFrames() && i + 2 * kLanes <= uValid && i + 2 * kLanes <= uEnd)
    {
        // ring at the even groups from uBegin, odd at the odd ones.
        TRing odd = ring;
        odd.Next();
        for (; i + 2 * kLanes <= uValid && i + 2 * kLanes <= uEnd; i += 2 * kLanes)
        {
            BlendedFramesGroupPair<V, kUpFromPositions>(pIn, pPos, uPosStride, un, ring, odd, uStride, i, bFlipped,
                                                        pVertices, needed);
            ring.Next();
            ring.Next();
            odd.Next();
            odd.Next();
        }
    }
    for (; i + kLanes <= uValid && i + kLanes <= uEnd; i += kLanes)
    {
        BlendedFramesGroup<V, kUpFromPositions>(pIn, pPos, uPosStride, un, ring, uStride, i, kLanes, bFlipped,
                                                pVertices, needed);
        ring.Next();
    }
    if (i < uValid && i + kLanes <= uEnd)
    {
        BlendedFramesGroup<V, kUpFromPositions>(pIn, pPos, uPosStride, un, ring, uStride, i, uValid - i, bFlipped,
                                                pVertices, needed);
        ring.Next();
        i += kLanes;
    }
    return i;
}

// BlendedFramesRingGroups with the ring inputs from the rows.
template <typename V, bool kUpFromPositions, typename VU>
__attribute__((target("avx2"), always_inline)) inline size_t
BlendedFramesGroups(const float* pIn, const float* pPos, size_t uPosStride, size_t un, const float* pBlend,
                    size_t uStride, size_t uBegin, size_t uEnd, size_t uValid, bool bFlipped, CSkinVertex* pVertices,
                    VU& needed)
{
    SRowRingInputs ring{pIn, pBlend, uStride};
    return BlendedFramesRingGroups<V, kUpFromPositions>(pIn, pPos, uPosStride, un, ring, uStride, uBegin, uEnd,
                                                        uValid, bFlipped, pVertices, needed);
}

// BlendedFramesRingGroups on N groups of sixteen lanes at once (SGroups), group k from lane
// aFirst[k] (each below uValid, within the rows) with aRing[k]'s inputs: the same operations on
// the same lanes.
template <size_t N, bool kUpFromPositions, typename TRing>
__attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) inline void
BlendedFramesSet(const float* pIn, const float* pPos, size_t uPosStride, size_t un, const TRing (&aRing)[N],
                 size_t uStride, const size_t (&aFirst)[N], size_t uValid, bool bFlipped, CSkinVertex* pVertices,
                 U16& needed)
{
    constexpr size_t kLanes = 16;
    using W = SGroups<V16, N>;
    U16 lane = {};
    for (size_t l = 0; l < kLanes; ++l)
        lane[l] = static_cast<uint32_t>(l);
    const SLanes<W> tangentIn = LoadGroups<V16, N>(pIn, uStride, aFirst);
    SLanes<W> up;
    if constexpr (kUpFromPositions)
    {
        const SLanes<W> next = LoadGroups<V16, N>(pPos + un, uPosStride, aFirst),
                        prev = LoadGroups<V16, N>(pPos - un, uPosStride, aFirst);
        up = {next.x - prev.x, next.y - prev.y, next.z - prev.z};
    }
    else
        up = LoadGroups<V16, N>(pIn + 3 * uStride, uStride, aFirst);
    SLanes<W> s;
    W w;
    for (size_t k = 0; k < N; ++k)
    {
        aRing[k].Ask();
        SetGroup(s, k, aRing[k].template Spine<V16>(aFirst[k]));
        w.g[k] = aRing[k].template Weight<V16>(aFirst[k]);
    }
    SLanes<W> normal = Normalized(Cross(tangentIn, up));
    for (size_t k = 0; k < N; ++k)
    {
        AddZeroNormalLanes(Group(normal, k), lane, std::min(uValid - aFirst[k], kLanes), needed);
    }
    normal = UnitOrSame(Toward(s, normal, w));
    SLanes<W> binormal = Normalized(Cross(normal, tangentIn));
    if (bFlipped)
    {
        binormal = {-binormal.x, -binormal.y, -binormal.z};
        normal = {-normal.x, -normal.y, -normal.z};
    }
    W e;
    SLanes<W> target;
    for (size_t k = 0; k < N; ++k)
    {
        e.g[k] = aRing[k].template Fraction<V16>(aFirst[k]);
        SetGroup(target, k, aRing[k].template TargetNormal<V16>(aFirst[k]));
    }
    const SLanes<W> blendNormal = UnitOrSame(Toward(normal, target, e));
    for (size_t k = 0; k < N; ++k)
    {
        aRing[k].Ask();
        SetGroup(target, k, aRing[k].template TargetBinormal<V16>(aFirst[k]));
    }
    const SLanes<W> blendBinormal = UnitOrSame(Toward(binormal, target, e));
    const SLanes<W> tangent = Normalized(Cross(blendBinormal, blendNormal));
    const SLanes<W> binormalOut = Normalized(Cross(blendNormal, tangent));
    for (size_t k = 0; k < N; ++k)
        StoreGroup(Group(blendNormal, k), Group(binormalOut, k), Group(tangent, k), pVertices + aFirst[k],
                   std::min(uValid - aFirst[k], kLanes));
}

template <bool kUpFromPositions>
__attribute__((target("avx2"), always_inline)) inline bool
BlendedFramesBody(const float* pIn, const float* pPos, size_t uPosStride, size_t un, const float* pBlend,
                  size_t uStride, size_t uValid, bool bFlipped, CSkinVertex* pVertices)
{
    U8 needed = {};
    BlendedFramesGroups<V8, kUpFromPositions>(pIn, pPos, uPosStride, un, pBlend, uStride, 0, uValid + 7, uValid,
                                              bFlipped, pVertices, needed);
    return NoneNeeded(needed);
}

__attribute__((target("avx2"))) bool BlendedFramesToVerticesWide(const float* pIn, const float* pBlend, size_t uStride,
                                                                 size_t uValid, bool bFlipped, CSkinVertex* pVertices)
{
    return BlendedFramesBody<false>(pIn, nullptr, 0, 0, pBlend, uStride, uValid, bFlipped, pVertices);
}

__attribute__((target("avx2"))) bool BlendedFramesToVerticesWide(const float* pIn, const float* pPos, size_t uPosStride,
                                                                 size_t un, const float* pBlend, size_t uStride,
                                                                 size_t uValid, bool bFlipped, CSkinVertex* pVertices)
{
    return BlendedFramesBody<true>(pIn, pPos, uPosStride, un, pBlend, uStride, uValid, bFlipped, pVertices);
}

// The opening of the forms with the ring inputs from the rings' words (SRingInputs): the table's
// rows in afTable, eight floats a row, then group 0 of eight lanes, which holds ring 0 (n up to 8),
// with ring 0's targets and fraction from the rows; at then the place of lane 8 in the words.
__attribute__((target("avx2"), always_inline)) inline void
BlendedFramesRing0Group(const float* pIn, const float* pPos, size_t uPosStride, size_t un, const SRingInputs& words,
                        const float* pBlend, size_t uStride, size_t uValid, bool bFlipped, CSkinVertex* pVertices,
                        float (&afTable)[6][8], SRingCursor& at, U8& needed, SLinesAhead& ahead)
{
    for (size_t c = 0; c < 6; ++c)
        _mm256_store_ps(afTable[c], _mm256_loadu_ps(words.pTable + c * un));
    SWordRingInputs<true> first{{pIn, pBlend, uStride},
                                SRingCursor::Start(un, words.pWords, words.pFractions, 8),
                                words.uWordStride,
                                afTable,
                                words.bFirstFrames ? pBlend : nullptr,
                                &ahead};
    BlendedFramesRingGroups<V8, true>(pIn, pPos, uPosStride, un, first, uStride, 0, 8, uValid, bFlipped, pVertices,
                                      needed);
    at = first.at;
}

// The same with the ring inputs from the rings' words: group 0 (BlendedFramesRing0Group), then
// the others.
__attribute__((target("avx2"))) bool BlendedFramesToVerticesWide(const float* pIn, const float* pPos, size_t uPosStride,
                                                                 size_t un, const SRingInputs& words,
                                                                 const float* pBlend, size_t uStride, size_t uValid,
                                                                 bool bFlipped, CSkinVertex* pVertices)
{
    U8 needed = {};
    alignas(32) float afTable[6][8];
    SRingCursor at;
    // Ring 0's group, then the others mostly in pairs, which ask as one group.
    SLinesAhead ahead = AheadOf(words, kAsksPerGroup * (1 + (uValid + 7) / 16));
    BlendedFramesRing0Group(pIn, pPos, uPosStride, un, words, pBlend, uStride, uValid, bFlipped, pVertices, afTable, at,
                            needed, ahead);
    SWordRingInputs<false> rest{{pIn, pBlend, uStride}, at, words.uWordStride, afTable, nullptr, &ahead};
    BlendedFramesRingGroups<V8, true>(pIn, pPos, uPosStride, un, rest, uStride, 8, uValid + 7, uValid, bFlipped,
                                      pVertices, needed);
    return NoneNeeded(needed);
}

// Where GroupFrames takes ring 0's group's spine directions and weights: each lane's ring's words
// by a permute of the eight words from ring 0 (FirstRingRowsWide's lanes).
struct SFirstRingWords
{
    const float* pWords;
    size_t uWordStride;
    __m256i ring;

    template <typename V>
    __attribute__((target("avx2"), always_inline)) SLanes<V8> Spine(size_t) const
    {
        return {Word(0), Word(1), Word(2)};
    }
    template <typename V>
    __attribute__((target("avx2"), always_inline)) V8 Weight(size_t) const
    {
        return Word(3);
    }
    __attribute__((target("avx2"), always_inline)) V8 Word(size_t c) const
    {
        return V8(_mm256_permutevar8x32_ps(_mm256_loadu_ps(pWords + c * uWordStride), ring));
    }
};

__attribute__((target("avx2"))) bool FirstRingFramesWide(const float* pIn, const float* pPos, size_t uPosStride, size_t un,
                                                         const float* pWords, size_t uWordStride, float* pOut,
                                                         size_t uStride, size_t uValid, bool bFlipped)
{
    const SFirstRingWords ring{
        pWords, uWordStride,
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kRingLanes16.a[RingLaneBase(static_cast<int>(un))].aRing))};
    U8 needed = {};
    SLanes<V8> normal, binormal;
    GroupFrames<V8, true>(pIn, pPos, uPosStride, un, ring, uStride, 0, std::min<size_t>(uValid, 8), bFlipped, needed,
                          normal, binormal);
    StoreLanes(pOut, uStride, 0, normal);
    StoreLanes(pOut + 3 * uStride, uStride, 0, binormal);
    return NoneNeeded(needed);
}

// One set of N groups of sixteen lanes from lane i (BlendedFramesSet), group k with ring's inputs
// stepped k groups on; ring and i then step past the set.
template <size_t N, bool kUpFromPositions, typename TRing>
__attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) inline void
BlendedFramesNextSet(const float* pIn, const float* pPos, size_t uPosStride, size_t un, TRing& ring, size_t uStride,
                     size_t& i, size_t uValid, bool bFlipped, CSkinVertex* pVertices, U16& needed)
{
    TRing aRing[N] = {};
    size_t aFirst[N];
    for (size_t k = 0; k < N; ++k, ring.Next())
    {
        aRing[k] = ring;
        aFirst[k] = i + 16 * k;
    }
    BlendedFramesSet<N, kUpFromPositions>(pIn, pPos, uPosStride, un, aRing, uStride, aFirst, uValid, bFlipped,
                                          pVertices, needed);
    i += 16 * N;
}

// The set of the uLeft groups (at most N) left, as BlendedFramesNextSet of that count.
template <size_t N, bool kUpFromPositions, typename TRing>
__attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) inline void
BlendedFramesLastSet(size_t uLeft, const float* pIn, const float* pPos, size_t uPosStride, size_t un, TRing& ring,
                     size_t uStride, size_t& i, size_t uValid, bool bFlipped, CSkinVertex* pVertices, U16& needed)
{
    if (uLeft == N)
        BlendedFramesNextSet<N, kUpFromPositions>(pIn, pPos, uPosStride, un, ring, uStride, i, uValid, bFlipped,
                                                  pVertices, needed);
    else if constexpr (N > 1)
        BlendedFramesLastSet<N - 1, kUpFromPositions>(uLeft, pIn, pPos, uPosStride, un, ring, uStride, i, uValid,
                                                      bFlipped, pVertices, needed);
}

// uGroups groups of sixteen lanes from lane uBegin in sets made at once: four while more than
// five groups are left, then the two to five left as one set (one alone). Twice the lanes a
// square root and a division where the processor's units take sixteen, and up to five groups'
// chains in flight. Answers the first lane after them.
template <bool kUpFromPositions, typename TRing>
__attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) inline size_t
BlendedFramesSets(const float* pIn, const float* pPos, size_t uPosStride, size_t un, TRing& ring, size_t uStride,
                  size_t uBegin, size_t uGroups, size_t uValid, bool bFlipped, CSkinVertex* pVertices, U16& needed)
{
    size_t i = uBegin, uLeft = uGroups;
    for (; uLeft > 5; uLeft -= 4)
        BlendedFramesNextSet<4, kUpFromPositions>(pIn, pPos, uPosStride, un, ring, uStride, i, uValid, bFlipped,
                                                  pVertices, needed);
    BlendedFramesLastSet<5, kUpFromPositions>(uLeft, pIn, pPos, uPosStride, un, ring, uStride, i, uValid, bFlipped,
                                              pVertices, needed);
    return i;
}

// True when no lane of the sixteen- and the eight-lane groups' masks is set.
__attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) inline bool NoneNeeded(const U16& needed16,
                                                                                         const U8& needed8)
{
    for (size_t l = 0; l < 16; ++l)
        if (needed16[l] != 0 || (l < 8 && needed8[l] != 0))
            return false;
    return true;
}

// The rows' groups of eight (the lanes of uValid rounded up to eight) as sets of groups of
// sixteen (BlendedFramesSets), then one group of eight.
template <bool kUpFromPositions>
__attribute__((target(LUM_AVX512_KERNELS_TARGET), always_inline)) inline bool
BlendedFramesBodyWidest(const float* pIn, const float* pPos, size_t uPosStride, size_t un, const float* pBlend,
                        size_t uStride, size_t uValid, bool bFlipped, CSkinVertex* pVertices)
{
    U16 needed16 = {};
    U8 needed8 = {};
    const size_t uRows = (uValid + 7) & ~size_t(7);
    SRowRingInputs ring{pIn, pBlend, uStride};
    const size_t i = BlendedFramesSets<kUpFromPositions>(pIn, pPos, uPosStride, un, ring, uStride, 0, uRows / 16,
                                                         uValid, bFlipped, pVertices, needed16);
    BlendedFramesGroups<V8, kUpFromPositions>(pIn, pPos, uPosStride, un, pBlend, uStride, i, uRows, uValid, bFlipped,
                                              pVertices, needed8);
    return NoneNeeded(needed16, needed8);
}

__attribute__((target(LUM_AVX512_KERNELS_TARGET))) bool
BlendedFramesToVerticesWidest(const float* pIn, const float* pBlend, size_t uStride, size_t uValid, bool bFlipped,
                              CSkinVertex* pVertices)
{
    return BlendedFramesBodyWidest<false>(pIn, nullptr, 0, 0, pBlend, uStride, uValid, bFlipped, pVertices);
}

__attribute__((target(LUM_AVX512_KERNELS_TARGET))) bool
BlendedFramesToVerticesWidest(const float* pIn, const float* pPos, size_t uPosStride, size_t un, const float* pBlend,
                              size_t uStride, size_t uValid, bool bFlipped, CSkinVertex* pVertices)
{
    return BlendedFramesBodyWidest<true>(pIn, pPos, uPosStride, un, pBlend, uStride, uValid, bFlipped, pVertices);
}

// The same with the ring inputs from the rings' words: group 0 as on the Wide path
// (BlendedFramesRing0Group), then sets of groups of sixteen from lane 8 (SWordRingInputs16), then
// the last group of eight as on the Wide path.
__attribute__((target(LUM_AVX512_KERNELS_TARGET))) bool
BlendedFramesToVerticesWidest(const float* pIn, const float* pPos, size_t uPosStride, size_t un,
                              const SRingInputs& words, const float* pBlend, size_t uStride, size_t uValid,
                              bool bFlipped, CSkinVertex* pVertices)
{
    U16 needed16 = {};
    U8 needed8 = {};
    alignas(32) float afTable[6][8];
    SRingCursor at;
    const size_t uRows = (uValid + 7) & ~size_t(7);
    // Ring 0's group, the groups of sixteen, the last group of eight where there is one.
    const size_t uGroups = uRows <= 8 ? 1 : 1 + (uRows - 8) / 16 + ((uRows - 8) % 16 != 0 ? 1 : 0);
    SLinesAhead ahead = AheadOf(words, kAsksPerGroup * uGroups);
    BlendedFramesRing0Group(pIn, pPos, uPosStride, un, words, pBlend, uStride, uValid, bFlipped, pVertices, afTable, at,
                            needed8, ahead);
    if (uRows <= 8)
        return NoneNeeded(needed16, needed8);
    SWordRingInputs16 ring{at.Stepping(16), words.uWordStride, afTable, &ahead};
    const size_t i = BlendedFramesSets<true>(pIn, pPos, uPosStride, un, ring, uStride, 8, (uRows - 8) / 16, uValid,
                                             bFlipped, pVertices, needed16);
    SWordRingInputs<false> rest{
        {pIn, pBlend, uStride}, ring.at.Stepping(8), words.uWordStride, afTable, nullptr, &ahead};
    BlendedFramesRingGroups<V8, true>(pIn, pPos, uPosStride, un, rest, uStride, i, uValid + 7, uValid, bFlipped,
                                      pVertices, needed8);
    return NoneNeeded(needed16, needed8);
}
#endif

// The frames of lanes uBegin to uEnd to their vertices, four at a time: each three rows give the
// four vertices' three words of one vector (x and y as a pair, z alone).
void StoreFrameRowsPlain(CSkinVertex* pVertices, const float* pOut, size_t uStride, size_t uBegin, size_t uEnd)
{
    const float* const r0 = pOut;
    const float* const r1 = r0 + uStride;
    const float* const r2 = r1 + uStride;
    const float* const r3 = r2 + uStride;
    const float* const r4 = r3 + uStride;
    const float* const r5 = r4 + uStride;
    const float* const r6 = r5 + uStride;
    const float* const r7 = r6 + uStride;
    const float* const r8 = r7 + uStride;
    size_t q = uBegin;
#if defined(__SSE2__)
    const auto store4 = [&](const float* rx, const float* ry, const float* rz, size_t uWord) {
        const __m128 x = _mm_loadu_ps(rx + q), y = _mm_loadu_ps(ry + q), z = _mm_loadu_ps(rz + q);
        const __m128 lo = _mm_unpacklo_ps(x, y), hi = _mm_unpackhi_ps(x, y);
        float* const p0 = pVertices[q].Words() + uWord;
        float* const p1 = pVertices[q + 1].Words() + uWord;
        float* const p2 = pVertices[q + 2].Words() + uWord;
        float* const p3 = pVertices[q + 3].Words() + uWord;
        _mm_storel_pi(reinterpret_cast<__m64*>(p0), lo);
        _mm_storeh_pi(reinterpret_cast<__m64*>(p1), lo);
        _mm_storel_pi(reinterpret_cast<__m64*>(p2), hi);
        _mm_storeh_pi(reinterpret_cast<__m64*>(p3), hi);
        _mm_store_ss(p0 + 2, z);
        _mm_store_ss(p1 + 2, _mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_store_ss(p2 + 2, _mm_movehl_ps(z, z));
        _mm_store_ss(p3 + 2, _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 3, 3, 3)));
    };
    static_assert(offsetof(CSkinVertex, m_vNormal) == 4 * sizeof(float) &&
                      offsetof(CSkinVertex, m_vBinormal) == 8 * sizeof(float) &&
                      offsetof(CSkinVertex, m_vTangent) == 12 * sizeof(float),
                  "the frame's words");
    for (; q + 4 <= uEnd; q += 4)
    {
        store4(r0, r1, r2, 4);
        store4(r3, r4, r5, 8);
        store4(r6, r7, r8, 12);
    }
#endif
    for (; q < uEnd; ++q)
    {
        CSkinVertex& vertex = pVertices[q];
        vertex.m_vNormal = {r0[q], r1[q], r2[q]};
        vertex.m_vBinormal = {r3[q], r4[q], r5[q]};
        vertex.m_vTangent = {r6[q], r7[q], r8[q]};
    }
}

#if SKIN_FRAMES_WIDE_PATH
// Eight vertices at a time, each vector's three words in one masked store (the word after them
// stays); answers the first lane not stored.
__attribute__((target("avx2"))) size_t StoreFrameRowsWide(CSkinVertex* pVertices, const float* pOut, size_t uStride,
                                                          size_t q, size_t uEnd)
{
    const __m128i mask = _mm_setr_epi32(-1, -1, -1, 0);
    for (; q + 8 <= uEnd; q += 8)
    {
        float* apWords[8];
        for (size_t i = 0; i < 8; ++i)
            apWords[i] = pVertices[q + i].Words() + 4;
        for (size_t v = 0; v < 3; ++v)
        {
            const float* r = pOut + 3 * v * uStride + q;
            const __m256 x = _mm256_loadu_ps(r), y = _mm256_loadu_ps(r + uStride), z = _mm256_loadu_ps(r + 2 * uStride);
            // Per half: (x0 y0 x1 y1) and (x2 y2 x3 y3), then each vertex's (x y z z).
            const __m256 lo = _mm256_unpacklo_ps(x, y), hi = _mm256_unpackhi_ps(x, y);
            const __m256 a0 = _mm256_shuffle_ps(lo, z, _MM_SHUFFLE(0, 0, 1, 0));
            const __m256 a1 = _mm256_shuffle_ps(lo, z, _MM_SHUFFLE(1, 1, 3, 2));
            const __m256 a2 = _mm256_shuffle_ps(hi, z, _MM_SHUFFLE(2, 2, 1, 0));
            const __m256 a3 = _mm256_shuffle_ps(hi, z, _MM_SHUFFLE(3, 3, 3, 2));
            const size_t uWord = 4 * v;
            _mm_maskstore_ps(apWords[0] + uWord, mask, _mm256_castps256_ps128(a0));
            _mm_maskstore_ps(apWords[1] + uWord, mask, _mm256_castps256_ps128(a1));
            _mm_maskstore_ps(apWords[2] + uWord, mask, _mm256_castps256_ps128(a2));
            _mm_maskstore_ps(apWords[3] + uWord, mask, _mm256_castps256_ps128(a3));
            _mm_maskstore_ps(apWords[4] + uWord, mask, _mm256_extractf128_ps(a0, 1));
            _mm_maskstore_ps(apWords[5] + uWord, mask, _mm256_extractf128_ps(a1, 1));
            _mm_maskstore_ps(apWords[6] + uWord, mask, _mm256_extractf128_ps(a2, 1));
            _mm_maskstore_ps(apWords[7] + uWord, mask, _mm256_extractf128_ps(a3, 1));
        }
    }
    return q;
}
#endif
#if SKIN_FRAMES_WIDE_PATH
__attribute__((target("avx2"))) void RingTargetRowsWide(float* pRows, size_t uStride, size_t uFirst, int nRings, int n,
                                                        const float* pTable, const float* pFractions)
{
    const size_t un = static_cast<size_t>(n);
    if (n >= 4 && n <= 8 && nRings >= 1)
    {
        // One group a row for each ring, the table's groups loaded once: ring after ring, each
        // running over into the next one's lanes only (which it then writes); the last ring
        // exactly.
        __m256 aTable[6];
        for (size_t c = 0; c < 6; ++c)
            aTable[c] = _mm256_loadu_ps(pTable + c * un);
        float* pRing = pRows + uFirst;
        for (int r = 0; r + 1 < nRings; ++r, pRing += un)
        {
            for (size_t c = 0; c < 6; ++c)
                _mm256_storeu_ps(pRing + c * uStride, aTable[c]);
            _mm256_storeu_ps(pRing + 6 * uStride, _mm256_broadcast_ss(pFractions + r));
        }
        CopyRows<6>(pRing, uStride, pTable, un, n);
        FillRows(pRing + 6 * uStride, uStride, 1, n, pFractions + nRings - 1);
        return;
    }
    // Row by row, ring after ring: a ring's last group runs over into the next ring's lanes,
    // which that ring then writes.
    for (size_t c = 0; c < 6; ++c)
    {
        float* pRow = pRows + c * uStride + uFirst;
        const float* pFrom = pTable + c * un;
        for (int r = 0; r < nRings; ++r, pRow += un)
            for (size_t k = 0; k < un; k += 8)
                _mm256_storeu_ps(pRow + k, _mm256_loadu_ps(pFrom + k));
    }
    float* pRow = pRows + 6 * uStride + uFirst;
    for (int r = 0; r < nRings; ++r, pRow += un)
    {
        const __m256 e = _mm256_set1_ps(pFractions[r]);
        for (size_t k = 0; k < un; k += 8)
            _mm256_storeu_ps(pRow + k, e);
    }
}
#endif

#if SKIN_FRAMES_WIDE_PATH
// Words 0-3 of eight vertices, the halves of each register four vertices apart, transposed;
// answers the first vertex not gathered.
__attribute__((target("avx2"))) size_t GatherPositionRowsWide(const CSkinVertex* pVertices, size_t uCount, float* pRows,
                                                              size_t uStride)
{
    float* pX = pRows;
    float* pY = pRows + uStride;
    float* pZ = pRows + 2 * uStride;
    size_t v = 0;
    for (; v + 8 <= uCount; v += 8)
    {
        __m256 av[4];
        for (size_t i = 0; i < 4; ++i)
            av[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(pVertices[v + i].Words())),
                                         _mm_loadu_ps(pVertices[v + i + 4].Words()), 1);
        const __m256 a = av[0], b = av[1], c = av[2], d = av[3];
        const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d);
        const __m256 t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(c, d);
        _mm256_storeu_ps(pX + v, _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm256_storeu_ps(pY + v, _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2)));
        _mm256_storeu_ps(pZ + v, _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0)));
    }
    return v;
}
#endif

#if SKIN_FRAMES_WIDE_PATH
// RingRows' rings while eight lanes or more are left from their first: each row's eight lanes
// from a broadcast; answers the first ring not written.
__attribute__((target("avx2"))) int RingRowsWide(float* pRows, size_t uStride, int nRings, int n, const float* pWords,
                                                 size_t uWordStride)
{
    if (n > 8)
        return 0;
    const size_t un = static_cast<size_t>(n), uLanes = un * static_cast<size_t>(nRings);
    int r = 0;
    for (size_t q = 0; r + 1 < nRings && q + 8 <= uLanes; ++r, q += un, ++pWords)
        for (size_t c = 0; c < 4; ++c)
            _mm256_storeu_ps(pRows + c * uStride + q, _mm256_broadcast_ss(pWords + c * uWordStride));
    return r;
}

__attribute__((target("avx2"))) void FirstRingRowsWide(float* pRows, size_t uStride, int n, const float* pWords,
                                                       size_t uWordStride)
{
    const __m256i ring = _mm256_load_si256(reinterpret_cast<const __m256i*>(kRingLanes16.a[RingLaneBase(n)].aRing));
    for (size_t c = 0; c < 4; ++c)
        _mm256_storeu_ps(pRows + c * uStride, _mm256_permutevar8x32_ps(_mm256_loadu_ps(pWords + c * uWordStride), ring));
}

// Each row's word as TurnedRow1 sums it: ((0 + -s m[j]) + c m[3 + j]) + 0 m[6 + j].
__attribute__((target("avx2"))) void TurnedRowsEightWide(const float* m, const float* pTurnRows, int n, float* pRow,
                                                         size_t uStride)
{
    const __m256 c = _mm256_loadu_ps(pTurnRows), ns = _mm256_loadu_ps(pTurnRows + 8), zero = _mm256_setzero_ps();
    const __m256i bKept = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    for (size_t j = 0; j < 3; ++j)
    {
        const __m256 w = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(zero, _mm256_mul_ps(ns, _mm256_set1_ps(m[j]))),
                                                     _mm256_mul_ps(c, _mm256_set1_ps(m[3 + j]))),
                                       _mm256_set1_ps(0.0f * m[6 + j]));
        _mm256_maskstore_ps(pRow + j * uStride, bKept, w);
    }
}

__attribute__((target("avx2"))) void SpreadRowsWide(const float* pRows, size_t uStride, const SSpreadPlaces& places, int n,
                                                    float* pOut)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(places.a));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(places.b));
    const __m256 g = _mm256_loadu_ps(places.g);
    for (size_t c = 0; c < 6; ++c, pRows += uStride, pOut += n)
    {
        const __m256 row = _mm256_loadu_ps(pRows);
        const __m256 fA = _mm256_permutevar8x32_ps(row, a);
        const __m256 fB = _mm256_permutevar8x32_ps(row, b);
        _mm256_storeu_ps(pOut, _mm256_add_ps(fA, _mm256_mul_ps(_mm256_sub_ps(fB, fA), g)));
    }
}

// RowsToVectorPairs of up to eight lanes: each lane's two vectors by three-word masked stores.
__attribute__((target("avx2"))) void RowsToVectorPairsWide(const float* pRows, size_t uStride, size_t n, float* pOut)
{
    __m256 aFirst[4], aSecond[4];
    VertexQuadPairs(_mm256_loadu_ps(pRows), _mm256_loadu_ps(pRows + uStride), _mm256_loadu_ps(pRows + 2 * uStride),
                    aFirst);
    VertexQuadPairs(_mm256_loadu_ps(pRows + 3 * uStride), _mm256_loadu_ps(pRows + 4 * uStride),
                    _mm256_loadu_ps(pRows + 5 * uStride), aSecond);
    const __m128i mask = _mm_setr_epi32(-1, -1, -1, 0);
    // Lane k's vectors in the low halves of register k, lane k + 4's in the high ones.
    for (size_t k = 0; k < n; ++k)
    {
        const __m128 first = k < 4 ? _mm256_castps256_ps128(aFirst[k & 3]) : _mm256_extractf128_ps(aFirst[k & 3], 1);
        const __m128 second = k < 4 ? _mm256_castps256_ps128(aSecond[k & 3]) : _mm256_extractf128_ps(aSecond[k & 3], 1);
        _mm_maskstore_ps(pOut + 6 * k, mask, first);
        _mm_maskstore_ps(pOut + 6 * k + 3, mask, second);
    }
}

// FramesToRows of four to eight vertices: vertices 0-3, then n - 4 to n - 1 (overlapping them
// where n is below 8), each four as their words 4-11 transposed: the lanes of those four in one
// 16-byte store a row.
__attribute__((target("avx2"))) void FramesToRowsWide(const CSkinVertex* pVertices, size_t n, float* pRows, size_t uStride)
{
    for (size_t uFirst : {size_t(0), n - 4})
    {
        // Per vertex (normal x y z, word 7 | binormal x y z, word 11).
        __m256 v[4];
        for (size_t k = 0; k < 4; ++k)
            v[k] = _mm256_loadu_ps(pVertices[uFirst + k].Words() + 4);
        const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpacklo_ps(v[2], v[3]);
        const __m256 t2 = _mm256_unpackhi_ps(v[0], v[1]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
        // (normal x of the four | binormal x of the four), then y, then z.
        const __m256 a[3] = {_mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0)),
                             _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2)),
                             _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0))};
        for (size_t c = 0; c < 3; ++c)
        {
            _mm_storeu_ps(pRows + c * uStride + uFirst, _mm256_castps256_ps128(a[c]));
            _mm_storeu_ps(pRows + (3 + c) * uStride + uFirst, _mm256_extractf128_ps(a[c], 1));
        }
        if (n == 4)
            break;
    }
}
#endif

EKernelPath DetectKernelPath()
{
#if SKIN_FRAMES_WIDE_PATH
    if (!LumCpu::HasAvx2())
        return EKernelPath::Default;
    return LumCpu::HasAvx512Kernels() ? EKernelPath::Widest : EKernelPath::Wide;
#else
    return EKernelPath::Default;
#endif
}

// Found as the program starts: a read without a guard. (A static initialiser elsewhere that ran
// before this one would read Default, whose bits every path gives.)
const EKernelPath g_bestPath = DetectKernelPath();

}  // namespace

// Each path's processor has the paths before it.
bool HasKernelPath(EKernelPath path) { return static_cast<int>(path) <= static_cast<int>(g_bestPath); }

EKernelPath BestKernelPath() { return g_bestPath; }

void SkinFrameRows(const float* pIn, float* pOut, size_t uStride, size_t uCount, bool bFlipped, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
    {
        SkinFrameRowsWide(pIn, pOut, uStride, uCount, bFlipped);
        return;
    }
#else
    (void)path;
#endif
    SkinFrameBody<V4, true>(pIn, pOut, uStride, uCount, bFlipped, 0);
}

bool SkinFrameRowsWithoutFallback(const float* pIn, float* pOut, size_t uStride, size_t uCount, size_t uValid,
                                  bool bFlipped, bool bTangents, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
        return SkinFrameRowsWithoutFallbackWide(pIn, pOut, uStride, uCount, uValid, bFlipped, bTangents);
#else
    (void)path;
#endif
    if (bTangents)
        return SkinFrameBody<V4, false>(pIn, pOut, uStride, uCount, bFlipped, uValid);
    return SkinFrameBody<V4, false, false>(pIn, pOut, uStride, uCount, bFlipped, uValid);
}

bool FirstRingFrames(float* pIn, const float* pPos, size_t uPosStride, int n, const float* pWords, size_t uWordStride,
                     float* pOut, size_t uStride, size_t uValid, bool bFlipped, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
        return FirstRingFramesWide(pIn, pPos, uPosStride, static_cast<size_t>(n), pWords, uWordStride, pOut, uStride,
                                   uValid, bFlipped);
#endif
    FewUpRows(pPos, uPosStride, n, pIn + 3 * uStride, uStride, 8, path);
    FirstRingRows(pIn + 9 * uStride, uStride, n, pWords, uWordStride, path);
    return SkinFrameRowsWithoutFallback(pIn, pOut, uStride, 8, uValid, bFlipped, false, path);
}

void BlendFrameRows(const float* pIn, float* pOut, size_t uStride, size_t uCount, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
    {
        BlendFrameRowsWide(pIn, pOut, uStride, uCount);
        return;
    }
#else
    (void)path;
#endif
    BlendFrameBody<V4>(pIn, pOut, uStride, uCount);
}

bool BlendedFramesToVertices(float* pIn, const float* pPos, size_t uPosStride, int n, float* pOut, size_t uStride,
                             size_t uValid, bool bFlipped, CSkinVertex* pVertices, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (path == EKernelPath::Widest && HasKernelPath(path))
        return BlendedFramesToVerticesWidest(pIn, pPos, uPosStride, static_cast<size_t>(n), pOut, uStride, uValid,
                                             bFlipped, pVertices);
    if (EightLanes(path))
        return BlendedFramesToVerticesWide(pIn, pPos, uPosStride, static_cast<size_t>(n), pOut, uStride, uValid, bFlipped,
                                           pVertices);
#endif
    UpRows(pPos, uPosStride, n, pIn + 3 * uStride, uStride, uStride, path);
    return BlendedFramesToVertices(pIn, pOut, uStride, uValid, bFlipped, pVertices, path);
}

bool BlendedFramesToVertices(float* pIn, const float* pPos, size_t uPosStride, int n, const SRingInputs& rings,
                             float* pOut, size_t uStride, size_t uValid, bool bFlipped, CSkinVertex* pVertices,
                             EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (path == EKernelPath::Widest && HasKernelPath(path))
        return BlendedFramesToVerticesWidest(pIn, pPos, uPosStride, static_cast<size_t>(n), rings, pOut, uStride,
                                             uValid, bFlipped, pVertices);
    if (EightLanes(path))
        return BlendedFramesToVerticesWide(pIn, pPos, uPosStride, static_cast<size_t>(n), rings, pOut, uStride, uValid,
                                           bFlipped, pVertices);
#endif
    // The rows from the words; ring 0's targets and fraction kept (the target rows' fills may run
    // over into the first lanes of the row after).
    const size_t un = static_cast<size_t>(n);
    const int nRings = static_cast<int>(uValid / un);
    RingRows(pIn + 9 * uStride, uStride, nRings, n, rings.pWords, rings.uWordStride, path);
    float* const pTargets = pOut + 6 * uStride;
    float afRing0[7][kMostRingInputLanes];
    for (size_t c = 0; c < 7; ++c)
        std::copy_n(pTargets + c * uStride, un, afRing0[c]);
    RingTargetRows(pTargets, uStride, un, nRings - 1, n, rings.pTable, rings.pFractions + 1, path);
    for (size_t c = 0; c < 7; ++c)
        std::copy_n(afRing0[c], un, pTargets + c * uStride);
    return BlendedFramesToVertices(pIn, pPos, uPosStride, n, pOut, uStride, uValid, bFlipped, pVertices, path);
}

bool BlendedFramesToVertices(float* pIn, float* pOut, size_t uStride, size_t uValid, bool bFlipped,
                             CSkinVertex* pVertices, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (path == EKernelPath::Widest && HasKernelPath(path))
        return BlendedFramesToVerticesWidest(pIn, pOut, uStride, uValid, bFlipped, pVertices);
    if (EightLanes(path))
        return BlendedFramesToVerticesWide(pIn, pOut, uStride, uValid, bFlipped, pVertices);
#endif
    if (!SkinFrameRowsWithoutFallback(pIn, pOut, uStride, uStride, uValid, bFlipped, false, path))
        return false;
    float* const pBlendOut = pOut + kBlendFrameInputRows * uStride;
    BlendFrameRows(pOut, pBlendOut, uStride, uStride, path);
    StoreFrameRows(pVertices, pBlendOut, uStride, 0, uValid, path);
    return true;
}

void SkinTangentRows(const float* pPos, size_t uPosStride, int nRings, int n, float* pIn, size_t uStride,
                     EKernelPath path, bool bUpRows)
{
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
    {
        SkinTangentRowsWide(pPos, uPosStride, nRings, n, pIn, uStride, bUpRows);
        return;
    }
#else
    (void)path;
#endif
    SkinTangentBody<V4>(pPos, uPosStride, nRings, n, pIn, uStride, bUpRows);
}

void UpRows(const float* pPos, size_t uPosStride, int n, float* pUp, size_t uStride, size_t uCount, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
    {
        UpRowsWide(pPos, uPosStride, n, pUp, uStride, uCount);
        return;
    }
#else
    (void)path;
#endif
    UpBody<V4>(pPos, uPosStride, n, pUp, uStride, uCount);
}

void StoreFrameRows(CSkinVertex* pVertices, const float* pOut, size_t uStride, size_t uBegin, size_t uEnd,
                    EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
        uBegin = StoreFrameRowsWide(pVertices, pOut, uStride, uBegin, uEnd);
#else
    (void)path;
#endif
    StoreFrameRowsPlain(pVertices, pOut, uStride, uBegin, uEnd);
}

void RingTargetRows(float* pRows, size_t uStride, size_t uFirst, int nRings, int n, const float* pTable,
                    const float* pFractions, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
    {
        RingTargetRowsWide(pRows, uStride, uFirst, nRings, n, pTable, pFractions);
        return;
    }
#else
    (void)path;
#endif
    float* pRing = pRows + uFirst;
    for (int r = 0; r < nRings; ++r, pRing += n)
    {
        CopyRows<6>(pRing, uStride, pTable, static_cast<size_t>(n), n);
        FillRows(pRing + 6 * uStride, uStride, 1, n, pFractions + r);
    }
}

void GatherPositionRows(const CSkinVertex* pVertices, size_t uCount, float* pRows, size_t uStride, EKernelPath path)
{
    size_t v = 0;
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
        v = GatherPositionRowsWide(pVertices, uCount, pRows, uStride);
#else
    (void)path;
#endif
    GatherPositions(pVertices + v, uCount - v, pRows + v, uStride);
}

void RingRows(float* pRows, size_t uStride, int nRings, int n, const float* pWords, size_t uWordStride,
              EKernelPath path)
{
    if (nRings < 1)
        return;
    int r = 0;
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
        r = RingRowsWide(pRows, uStride, nRings, n, pWords, uWordStride);
#else
    (void)path;
#endif
    const size_t un = static_cast<size_t>(n);
    const auto words = [&](int k) {
        std::array<float, 4> af;
        for (size_t c = 0; c < 4; ++c)
            af[c] = pWords[c * uWordStride + static_cast<size_t>(k)];
        return af;
    };
    // Each ring but the last runs over into the next one's lanes, which that one writes.
    for (; r + 1 < nRings; ++r)
        FillRowsRunningOver<4>(pRows + static_cast<size_t>(r) * un, uStride, n, words(r).data());
    FillRows<4>(pRows + static_cast<size_t>(r) * un, uStride, n, words(r).data());
}

void TurnedRowsEight(const float* m, const float* pTurnRows, int n, float* pRow, size_t uStride, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
        return TurnedRowsEightWide(m, pTurnRows, n, pRow, uStride);
#else
    (void)path;
#endif
    for (int k = 0; k < n; ++k)
    {
        // The negated sine's negation gives the sine's bits back.
        const LumVector3 tangent = TurnedRow1(m, pTurnRows[k], -pTurnRows[8 + k]);
        for (size_t j = 0; j < 3; ++j)
            pRow[j * uStride + static_cast<size_t>(k)] = tangent[static_cast<int>(j)];
    }
}

void FirstRingRows(float* pRows, size_t uStride, int n, const float* pWords, size_t uWordStride, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
    {
        FirstRingRowsWide(pRows, uStride, n, pWords, uWordStride);
        return;
    }
#else
    (void)path;
#endif
    for (size_t c = 0; c < 4; ++c)
        for (size_t q = 0; q < 8; ++q)
            pRows[c * uStride + q] = pWords[c * uWordStride + q / static_cast<size_t>(n)];
}

#if SKIN_FRAMES_WIDE_PATH
// Eight lanes at either end of each row: the eight before lane 0 from the eight ending at ring
// 0's last vertex, the eight after the skin from the eight from the last ring's first vertex.
__attribute__((target("avx2"))) void CopyEndRingsWide(float* pPos, size_t uPosStride, int nRings, int n)
{
    const size_t un = static_cast<size_t>(n), uVertices = un * static_cast<size_t>(nRings);
    for (int c = 0; c < 3; ++c, pPos += uPosStride)
    {
        const __m256 first = _mm256_loadu_ps(pPos + un - 8), last = _mm256_loadu_ps(pPos + uVertices - un);
        _mm256_storeu_ps(pPos - 8, first);
        _mm256_storeu_ps(pPos + uVertices, last);
    }
}
#endif

void SpreadRows(const float* pRows, size_t uStride, const SSpreadPlaces& places, int n, float* pOut, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (EightLanes(path))
    {
        SpreadRowsWide(pRows, uStride, places, n, pOut);
        return;
    }
#else
    (void)path;
#endif
    for (int c = 0; c < 6; ++c, pRows += uStride, pOut += n)
        for (int i = 0; i < n; ++i)
        {
            const float fA = pRows[places.a[i]];
            pOut[i] = fA + (pRows[places.b[i]] - fA) * places.g[i];
        }
}

void RowsToVectorPairs(const float* pRows, size_t uStride, int n, LumVector3* pOut, EKernelPath path)
{
    static_assert(sizeof(LumVector3) == 3 * sizeof(float), "a vector's three words");
#if SKIN_FRAMES_WIDE_PATH
    if (n >= 1 && n <= 8 && EightLanes(path))
        return RowsToVectorPairsWide(pRows, uStride, static_cast<size_t>(n), &pOut[0].x);
#else
    (void)path;
#endif
    for (int i = 0; i < n; ++i)
    {
        const size_t k = static_cast<size_t>(i);
        pOut[2 * k] = {pRows[k], pRows[uStride + k], pRows[2 * uStride + k]};
        pOut[2 * k + 1] = {pRows[3 * uStride + k], pRows[4 * uStride + k], pRows[5 * uStride + k]};
    }
}

void FramesToRows(const CSkinVertex* pVertices, int n, float* pRows, size_t uStride, EKernelPath path)
{
#if SKIN_FRAMES_WIDE_PATH
    if (n >= 4 && n <= 8 && EightLanes(path))
        return FramesToRowsWide(pVertices, static_cast<size_t>(n), pRows, uStride);
#else
    (void)path;
#endif
    for (int i = 0; i < n; ++i)
    {
        const LumVector3& normal = pVertices[i].m_vNormal;
        const LumVector3& binormal = pVertices[i].m_vBinormal;
        const float afFrame[6] = {normal.x, normal.y, normal.z, binormal.x, binormal.y, binormal.z};
        for (int c = 0; c < 6; ++c)
            pRows[static_cast<size_t>(c) * uStride + static_cast<size_t>(i)] = afFrame[c];
    }
}

}  // namespace SkinFrames
