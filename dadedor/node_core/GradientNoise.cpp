#include "dadedor/node_core/GradientNoise.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>

#include "lumcommon_source/LumCpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define SYLVA_NOISE_WIDE_LANES 1
namespace {
// Whether the wide lanes read the tables by gathers, and whether by permutes (which
// GathersTaken includes).
bool GathersTaken();
bool PermutesTaken();
} // namespace
#endif

namespace {

constexpr int kMask = 63;

struct SLattice
{
    int b0, b1;
    float r0, r1;
};

// Lattice cell and offsets for one coordinate; the shift keeps it positive above -4096.
inline SLattice Setup(float c)
{
    const float v = c + 4096.0f;
    const int n = static_cast<int>(v);
    SLattice l;
    l.b0 = n & kMask;
    l.b1 = (l.b0 + 1) & kMask;
    l.r0 = v - static_cast<float>(n);
    l.r1 = l.r0 - 1.0f;
    return l;
}

inline float Fade(float t) { return t * t * (3.0f - 2.0f * t); }
inline float Lerp(float t, float a, float b) { return a + t * (b - a); }

template <int N>
void Normalize(float (&v)[N])
{
    float fLength = 0.0f;
    for (float c : v)
        fLength += c * c;
    fLength = std::sqrt(fLength);
    if (fLength > 0.0f)
        for (float& c : v)
            c /= fLength;
}

} // namespace

CGradientNoise::CGradientNoise(int32_t nOctaves, float fFrequency, float fAmplitude)
    : m_nOctaves(nOctaves), m_fFrequency(fFrequency), m_fAmplitude(fAmplitude), m_uStart(kRandomTableSize)
{
    static const STables s_zero{};
    m_pTables = &s_zero;
}

namespace {

// Init's 447 draws from a start: per lattice point i, one 1-D gradient (1 draw), the 2-D one
// (2) and the 3-D one (3), then the permutation's 63 swaps.
constexpr uint32_t kPointDraws = 1 + 2 + 3;

// Items of one kind numbered in the order they are first drawn and kept side by side in blocks
// of 64, so that a compute's items share pages and the slots (one per start position, the
// number + 1, 0 while none) fit in 20 KB. Lookups take no lock; the draws take one.
template <class T>
struct SShared
{
    static constexpr uint32_t kBlock = 64;
    static constexpr uint32_t kBlocks = (kRandomTableSize + kBlock - 1) / kBlock;
    static_assert(kRandomTableSize < 0xffff, "item numbers in 16 bits");
    static std::atomic<uint16_t> s_auiSlots[kRandomTableSize];
    static std::atomic<T*> s_apBlocks[kBlocks];
    static std::mutex s_draw;
    static uint32_t s_uiDrawn;  // under s_draw
    static const T& Item(uint32_t uiNumber)
    {
        return s_apBlocks[uiNumber / kBlock].load(std::memory_order_relaxed)[uiNumber % kBlock];
    }
    // The item drawn for the start, null while none is.
    static const T* Drawn(SRandomPosition start)
    {
        const uint32_t uiSlot = s_auiSlots[start].load(std::memory_order_acquire);
        return uiSlot != 0 ? &Item(uiSlot - 1) : nullptr;
    }
};
template <class T>
std::atomic<uint16_t> SShared<T>::s_auiSlots[kRandomTableSize] = {};
template <class T>
std::atomic<T*> SShared<T>::s_apBlocks[SShared<T>::kBlocks] = {};
template <class T>
std::mutex SShared<T>::s_draw;
template <class T>
uint32_t SShared<T>::s_uiDrawn = 0;

// SharedByStart's draw under the lock, out of line so that the lookup stays small where it is
// inlined (the items are drawn once per process).
template <class T, void (*Draw)(T&, SRandomPosition)>
__attribute__((noinline, cold)) const T& DrawShared(SRandomPosition start)
{
    using S = SShared<T>;
    std::atomic<uint16_t>& slot = S::s_auiSlots[start];
    std::lock_guard<std::mutex> lock(S::s_draw);
    uint32_t uiSlot = slot.load(std::memory_order_relaxed);
    if (uiSlot != 0)
        return S::Item(uiSlot - 1);
    // At most one item per position, so never more than kBlocks blocks.
    const uint32_t uiNumber = S::s_uiDrawn++;
    T* pBlock = S::s_apBlocks[uiNumber / S::kBlock].load(std::memory_order_relaxed);
    if (pBlock == nullptr)
    {
        // Not cleared: each item is drawn in full before it is read, and a block's later items
        // are written first by their own draws instead of twice.
        pBlock = new T[S::kBlock];
        S::s_apBlocks[uiNumber / S::kBlock].store(pBlock, std::memory_order_relaxed);
    }
    Draw(pBlock[uiNumber % S::kBlock], start);
    slot.store(static_cast<uint16_t>(uiNumber + 1), std::memory_order_release);
    return pBlock[uiNumber % S::kBlock];
}

template <class T, void (*Draw)(T&, SRandomPosition)>
inline const T& SharedByStart(SRandomPosition start)
{
    const T* pItem = SShared<T>::Drawn(start);
    return pItem != nullptr ? *pItem : DrawShared<T, Draw>(start);
}

} // namespace

namespace {

// Init's 447 draws from a start, in draw order: draw k (from 1) reads entry (start + k) mod
// 10000, as DrawRandom steps and wraps. The table's own entries where the run does not go
// round its end; else the run copied into afCopy.
constexpr uint32_t kInitDraws = 64 * kPointDraws + 63;
const float* InitDraws(SRandomPosition start, float (&afCopy)[kInitDraws])
{
    const uint32_t uFirst = (start + 1) % kRandomTableSize;
    if (kRandomTableSize - uFirst >= kInitDraws)
        return RandomTable + uFirst;
    const uint32_t uBeforeEnd = kRandomTableSize - uFirst;
    std::memcpy(afCopy, RandomTable + uFirst, uBeforeEnd * sizeof(float));
    std::memcpy(afCopy + uBeforeEnd, RandomTable, (kInitDraws - uBeforeEnd) * sizeof(float));
    return afCopy;
}

} // namespace

#if defined(__SSE2__)
namespace {

// Normalize for four points at once, point k in lane k of each component: the squares summed
// from 0 in component order, the square root and the division where the length is above 0,
// the operations Normalize makes for each point.
template <int N>
inline void Normalize4(__m128* v)
{
    // Unrolled, so that the components stay in registers.
    __m128 length = _mm_setzero_ps();
#pragma GCC unroll 4
    for (int c = 0; c < N; ++c)
        length = _mm_add_ps(length, _mm_mul_ps(v[c], v[c]));
    length = _mm_sqrt_ps(length);
    const __m128 positive = _mm_cmpgt_ps(length, _mm_setzero_ps());
#pragma GCC unroll 4
    for (int c = 0; c < N; ++c)
        v[c] = _mm_or_ps(_mm_and_ps(positive, _mm_div_ps(v[c], length)), _mm_andnot_ps(positive, v[c]));
}

// Component c of four points' gradients from their draws (kPointDraws apart): 2 r - 1.
inline __m128 SignedDraws4(const float* pDraw)
{
    const __m128 r = _mm_set_ps(pDraw[3 * kPointDraws], pDraw[2 * kPointDraws], pDraw[kPointDraws], pDraw[0]);
    return _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), r), _mm_set1_ps(1.0f));
}

// The two 2-D draws of four points (kPointDraws apart) as 2 r - 1, the first's in x and the
// second's in y: each point's pair read in one load.
inline void SignedPairs4(const float* pDraw, __m128& x, __m128& y)
{
    const __m64* p = reinterpret_cast<const __m64*>(pDraw);
    const __m128 lo = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), p), reinterpret_cast<const __m64*>(pDraw + kPointDraws));
    const __m128 hi = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(pDraw + 2 * kPointDraws)),
                                   reinterpret_cast<const __m64*>(pDraw + 3 * kPointDraws));
    const __m128 two = _mm_set1_ps(2.0f), one = _mm_set1_ps(1.0f);
    x = _mm_sub_ps(_mm_mul_ps(two, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))), one);
    y = _mm_sub_ps(_mm_mul_ps(two, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))), one);
}

// One coordinate of four points (already scaled by the octave's frequency): the lattice
// cells b0 and the next one b1, wrapped, and the offsets r0 and r1 from them.
inline __attribute__((always_inline)) void Lattice4(__m128 c, __m128i& b0, __m128i& b1, __m128& r0, __m128& r1)
{
    const __m128i mask = _mm_set1_epi32(kMask);
    const __m128 v = _mm_add_ps(c, _mm_set1_ps(4096.0f));
    const __m128i n = _mm_cvttps_epi32(v);
    b0 = _mm_and_si128(n, mask);
    b1 = _mm_and_si128(_mm_add_epi32(b0, _mm_set1_epi32(1)), mask);
    r0 = _mm_sub_ps(v, _mm_cvtepi32_ps(n));
    r1 = _mm_sub_ps(r0, _mm_set1_ps(1.0f));
}

// The fade of four offsets: t t (3 - 2 t).
inline __attribute__((always_inline)) __m128 Fade4(__m128 t)
{
    return _mm_mul_ps(_mm_mul_ps(t, t), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), t)));
}

#if defined(SYLVA_NOISE_WIDE_LANES)
// The draws' gradients eight points at a time for processors with AVX: each lane by the
// four-lane forms' operations in their order, so with their bits.

// Normalize4 in eight lanes.
template <int N>
__attribute__((target("avx"), always_inline)) inline void Normalize8(__m256* v)
{
    __m256 length = _mm256_setzero_ps();
#pragma GCC unroll 4
    for (int c = 0; c < N; ++c)
        length = _mm256_add_ps(length, _mm256_mul_ps(v[c], v[c]));
    length = _mm256_sqrt_ps(length);
    const __m256 positive = _mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_GT_OQ);
#pragma GCC unroll 4
    for (int c = 0; c < N; ++c)
        v[c] = _mm256_or_ps(_mm256_and_ps(positive, _mm256_div_ps(v[c], length)), _mm256_andnot_ps(positive, v[c]));
}

// 2 r - 1 in eight lanes.
__attribute__((target("avx"), always_inline)) inline __m256 Signed8(__m256 r)
{
    return _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), r), _mm256_set1_ps(1.0f));
}

// Four-lane groups a and b as the lower and the upper half.
__attribute__((target("avx"), always_inline)) inline __m256 Halves(__m128 a, __m128 b)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1);
}

// DrawTables' 2-D gradients of the 64 points, their x to pX and their y to pY.
__attribute__((target("avx"))) void DrawGradients2Avx(const float* afDraws, float* pX, float* pY)
{
    for (int i = 0; i < 64; i += 8)
    {
        // Lanes 0-3 take points i to i + 3 as SignedPairs4 pairs them, lanes 4-7 the next four.
        const float* pDraw = afDraws + kPointDraws * static_cast<uint32_t>(i) + 1;
        const auto pairs = [pDraw](uint32_t k) __attribute__((always_inline)) {
            const float* p = pDraw + k * kPointDraws;
            return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)),
                                reinterpret_cast<const __m64*>(p + kPointDraws));
        };
        const __m256 lo = Halves(pairs(0), pairs(4)), hi = Halves(pairs(2), pairs(6));
        __m256 g[2] = {Signed8(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))),
                       Signed8(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)))};
        Normalize8<2>(g);
        _mm256_storeu_ps(pX + i, g[0]);
        _mm256_storeu_ps(pY + i, g[1]);
    }
}

// DrawRows' 3-D gradients of the 64 points: their components to both halves of the component
// rows, the points' rows (word 3 zero) to pRows.
__attribute__((target("avx"))) void DrawGradients3Avx(const float* afDraws, float (*pComponents)[128], float (*pRows)[4])
{
    const __m256 zero = _mm256_setzero_ps();
    for (int i = 0; i < 64; i += 8)
    {
        // Point i + k's three draws (and the word after them) in the lower half of r[k], point
        // i + 4 + k's in the upper; transposed in each half to the components.
        const float* pDraw = afDraws + kPointDraws * static_cast<uint32_t>(i) + 3;
        __m256 r[4];
#pragma GCC unroll 4
        for (uint32_t k = 0; k < 4; ++k)
            r[k] = Halves(_mm_loadu_ps(pDraw + k * kPointDraws), _mm_loadu_ps(pDraw + (k + 4) * kPointDraws));
        const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpacklo_ps(r[2], r[3]);
        const __m256 t2 = _mm256_unpackhi_ps(r[0], r[1]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
        __m256 g[3] = {Signed8(_mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0))),
                       Signed8(_mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2))),
                       Signed8(_mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0)))};
        Normalize8<3>(g);
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c)
        {
            _mm256_storeu_ps(&pComponents[c][i], g[c]);
            _mm256_storeu_ps(&pComponents[c][i + 64], g[c]);
        }
        // Back to rows of x, y, z and 0: row k of each half is its point k.
        const __m256 u0 = _mm256_unpacklo_ps(g[0], g[1]), u1 = _mm256_unpacklo_ps(g[2], zero);
        const __m256 u2 = _mm256_unpackhi_ps(g[0], g[1]), u3 = _mm256_unpackhi_ps(g[2], zero);
        const __m256 rows[4] = {_mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(3, 2, 3, 2)),
                                _mm256_shuffle_ps(u2, u3, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(u2, u3, _MM_SHUFFLE(3, 2, 3, 2))};
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            _mm_storeu_ps(pRows[i + k], _mm256_castps256_ps128(rows[k]));
            _mm_storeu_ps(pRows[i + 4 + k], _mm256_extractf128_ps(rows[k], 1));
        }
    }
}
#endif

} // namespace
#endif

void CGradientNoise::DrawTables(STables& t, SRandomPosition position)
{
    // Per lattice point: the 1-D draw, the two 2-D ones, the three 3-D ones; then the swaps.
    float afCopy[kInitDraws];
    const float* const afDraws = InitDraws(position, afCopy);
#if defined(__SSE2__)
    // The four-lane loop takes the points the eight-lane one leaves (none where that runs).
    int iFirst = 0;
#if defined(SYLVA_NOISE_WIDE_LANES)
    if (LumCpu::HasAvx())
    {
        static_assert(kLattice == 64, "DrawGradients2Avx draws 64 points");
        DrawGradients2Avx(afDraws, t.m_afGradient2[0], t.m_afGradient2[1]);
        iFirst = kLattice;
    }
#endif
    for (int i = iFirst; i < kLattice; i += 4)
    {
        const float* pDraw = afDraws + kPointDraws * static_cast<uint32_t>(i) + 1;
        __m128 g[2];
        SignedPairs4(pDraw, g[0], g[1]);
        Normalize4<2>(g);
        _mm_storeu_ps(&t.m_afGradient2[0][i], g[0]);
        _mm_storeu_ps(&t.m_afGradient2[1][i], g[1]);
    }
#else
    for (int i = 0; i < kLattice; ++i)
    {
        const float* pDraw = afDraws + kPointDraws * static_cast<uint32_t>(i) + 1;
        float g[2] = {2.0f * pDraw[0] - 1.0f, 2.0f * pDraw[1] - 1.0f};
        Normalize(g);
        t.m_afGradient2[0][i] = g[0];
        t.m_afGradient2[1][i] = g[1];
    }
#endif
    uint8_t* pPermutation = t.m_aucPermutation;
#if defined(__SSE2__)
    // Entry i is i, sixteen entries a store.
    __m128i ramp = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int i = 0; i < kLattice; i += 16, ramp = _mm_add_epi8(ramp, _mm_set1_epi8(16)))
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pPermutation + i), ramp);
#else
    for (int i = 0; i < kLattice; ++i)
        pPermutation[i] = static_cast<uint8_t>(i);
#endif
    // The swaps' partners (draws below 1, so each is below kLattice), four at a time.
    const float* pSwap = afDraws + kLattice * kPointDraws;
    int32_t anPartner[kLattice - 1];
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= kLattice - 1; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(anPartner + k),
                         _mm_cvttps_epi32(_mm_mul_ps(_mm_set1_ps(static_cast<float>(kLattice)), _mm_loadu_ps(pSwap + k))));
#endif
    for (; k < kLattice - 1; ++k)
        anPartner[k] = static_cast<int>(kLattice * pSwap[k]);
    // Unrolled: each swap is its two loads and two stores, with no loop around it.
#pragma GCC unroll 64
    for (int i = kLattice - 1; i > 0; --i)
        std::swap(pPermutation[i], pPermutation[anPartner[kLattice - 1 - i]]);
}

void CGradientNoise::DrawRows(SRows& rows, SRandomPosition position)
{
    float afCopy[kInitDraws];
    const float* const afDraws = InitDraws(position, afCopy);
#if defined(__SSE2__)
    // Each component of four points goes to the components' rows (both halves) as it is, then
    // the points' rows from its transpose; the four-lane loop takes the points the eight-lane one
    // leaves (none where that runs).
    int iFirst = 0;
#if defined(SYLVA_NOISE_WIDE_LANES)
    if (LumCpu::HasAvx())
    {
        static_assert(kLattice == 64 && sizeof(rows.m_afComponents[0]) == 2 * kLattice * sizeof(float), "two halves of 64");
        DrawGradients3Avx(afDraws, rows.m_afComponents, rows.m_afGradient3);
        iFirst = kLattice;
    }
#endif
    for (int i = iFirst; i < kLattice; i += 4)
    {
        const float* pDraw = afDraws + kPointDraws * static_cast<uint32_t>(i) + 3;
        __m128 g[4] = {SignedDraws4(pDraw), SignedDraws4(pDraw + 1), SignedDraws4(pDraw + 2), _mm_setzero_ps()};
        Normalize4<3>(g);
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c)
        {
            _mm_storeu_ps(&rows.m_afComponents[c][i], g[c]);
            _mm_storeu_ps(&rows.m_afComponents[c][i + kLattice], g[c]);
        }
        _MM_TRANSPOSE4_PS(g[0], g[1], g[2], g[3]);
        // Four stores (a loop of them becomes a string copy from the stack).
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            _mm_storeu_ps(rows.m_afGradient3[i + k], g[k]);
    }
    for (int c = 0; c < 3; ++c)
        rows.m_afGradient3[kLattice][c] = rows.m_afGradient3[0][c];
    rows.m_afGradient3[kLattice][3] = 0.0f;
#else
    for (int i = 0; i < kLattice; ++i)
    {
        const float* pDraw = afDraws + kPointDraws * static_cast<uint32_t>(i) + 3;
        float afGradient3[3] = {2.0f * pDraw[0] - 1.0f, 2.0f * pDraw[1] - 1.0f, 2.0f * pDraw[2] - 1.0f};
        Normalize(afGradient3);
        for (int c = 0; c < 3; ++c)
            rows.m_afGradient3[i][c] = afGradient3[c];
        rows.m_afGradient3[i][3] = 0.0f;
    }
    for (int c = 0; c < 4; ++c)
        rows.m_afGradient3[kLattice][c] = rows.m_afGradient3[0][c];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 2 * kLattice; ++i)
            rows.m_afComponents[c][i] = rows.m_afGradient3[i % kLattice][c];
#endif
}

const CGradientNoise::STables& CGradientNoise::SharedTables(SRandomPosition start)
{
    return SharedByStart<STables, &CGradientNoise::DrawTables>(start);
}

const CGradientNoise::SRows& CGradientNoise::SharedRows(SRandomPosition start)
{
    return SharedByStart<SRows, &CGradientNoise::DrawRows>(start);
}

const CGradientNoise::SRows& CGradientNoise::StartRows() const
{
    static const SRows s_zero{};
    return m_uStart < kRandomTableSize ? SharedRows(m_uStart) : s_zero;
}

namespace {

// Init's start for its position: every start from the last position on reads the table from its
// first entry, as the last position does; the draws then run round the table.
inline SRandomPosition StartOf(SRandomPosition position)
{
    return position < kRandomTableSize - 1 ? position : kRandomTableSize - 1;
}

}  // namespace

void CGradientNoise::PrefetchLines(const STables& tables, const SRows* pRows)
{
    static_assert(sizeof(STables) == 9 * 64, "nine lines of 2-D tables");
    auto prefetch = [](const auto& table) __attribute__((always_inline)) {
        const char* p = reinterpret_cast<const char*>(&table);
#pragma GCC unroll 32
        for (size_t uiOffset = 0; uiOffset < sizeof(table); uiOffset += 64)
            __builtin_prefetch(p + uiOffset);
    };
    prefetch(tables);
    if (pRows == nullptr)
        return;
#if defined(SYLVA_NOISE_WIDE_LANES)
    // The components where the gathers or the permutes read them, else the rows.
    if (GathersTaken())
        return prefetch(pRows->m_afComponents);
#endif
    prefetch(pRows->m_afGradient3);
}

void CGradientNoise::PrefetchSlot(SRandomPosition position, bool b3D)
{
    const SRandomPosition start = StartOf(position);
    __builtin_prefetch(&SShared<STables>::s_auiSlots[start]);
    if (b3D)
        __builtin_prefetch(&SShared<SRows>::s_auiSlots[start]);
}

void CGradientNoise::PrefetchTables(SRandomPosition position, bool b3D)
{
    const SRandomPosition start = StartOf(position);
    const STables* pTables = SShared<STables>::Drawn(start);
    if (pTables == nullptr)
        return;
    PrefetchLines(*pTables, b3D ? SShared<SRows>::Drawn(start) : nullptr);
}

void CGradientNoise::Init(SRandomPosition& position, bool b3D, bool bAskLines)
{
    constexpr uint32_t kDraws = kLattice * kPointDraws + (kLattice - 1);
    const SRandomPosition start = StartOf(position);
    m_uStart = start;
    m_pTables = &SharedTables(start);
    m_pRows = b3D ? &SharedRows(start) : nullptr;
    position = (start + kDraws) % kRandomTableSize;
    // Most users start from a position of their own and evaluate soon after.
    if (bAskLines)
        PrefetchLines(*m_pTables, m_pRows);
}

float CGradientNoise::Noise2D(float x, float y) const
{
    const SLattice lx = Setup(x), ly = Setup(y);
    const uint8_t* p = m_pTables->m_aucPermutation;
    const int i = p[lx.b0], j = p[lx.b1];
    const int b00 = p[(i + ly.b0) & kMask], b10 = p[(j + ly.b0) & kMask], b01 = p[(i + ly.b1) & kMask],
              b11 = p[(j + ly.b1) & kMask];
    const auto& g = m_pTables->m_afGradient2;
    auto dot = [&g](int k, float a, float b) { return a * g[0][k] + b * g[1][k]; };
    const float sx = Fade(lx.r0), sy = Fade(ly.r0);
    const float a = Lerp(sx, dot(b00, lx.r0, ly.r0), dot(b10, lx.r1, ly.r0));
    const float b = Lerp(sx, dot(b01, lx.r0, ly.r1), dot(b11, lx.r1, ly.r1));
    return Lerp(sy, a, b);
}

inline CGradientNoise::SColumn CGradientNoise::MakeColumn(float x, float y) const
{
    const SLattice lx = Setup(x), ly = Setup(y);
    const uint8_t* p = m_pTables->m_aucPermutation;
    const int i = p[lx.b0], j = p[lx.b1];
    return {p[(i + ly.b0) & kMask], p[(j + ly.b0) & kMask], p[(i + ly.b1) & kMask], p[(j + ly.b1) & kMask],
            lx.r0, lx.r1, ly.r0, ly.r1, Fade(lx.r0), Fade(ly.r0)};
}

namespace {

inline CGradientNoise::SHeight MakeHeight(float z)
{
    const SLattice lz = Setup(z);
    return {lz.b0, lz.b1, lz.r0, lz.r1, Fade(lz.r0)};
}

} // namespace

inline float CGradientNoise::Noise3D(const SRows& rows, const SColumn& c, const SHeight& h) const
{
    const auto& g = rows.m_afGradient3;
    auto dot = [&g](int k, float a, float b, float z) __attribute__((always_inline)) {
        k &= kMask;
        return a * g[k][0] + b * g[k][1] + z * g[k][2];
    };
    auto layer = [&](int bz, float rz) __attribute__((always_inline)) {
        const float a = Lerp(c.sx, dot(c.b00 + bz, c.rx0, c.ry0, rz), dot(c.b10 + bz, c.rx1, c.ry0, rz));
        const float b = Lerp(c.sx, dot(c.b01 + bz, c.rx0, c.ry1, rz), dot(c.b11 + bz, c.rx1, c.ry1, rz));
        return Lerp(c.sy, a, b);
    };
    const float fLow = layer(h.b0, h.r0);
    const float fHigh = layer(h.b1, h.r1);
    return Lerp(h.s, fLow, fHigh);
}

float CGradientNoise::Noise3D(const float* pfPoint) const
{
    return Noise3D(Rows(), MakeColumn(pfPoint[0], pfPoint[1]), MakeHeight(pfPoint[2]));
}

void CGradientNoise::Column(float x, float y, SColumn* pColumns) const
{
    float f = m_fFrequency;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        pColumns[i] = MakeColumn(f * x, f * y);
        f *= 2.0f;
    }
}

void CGradientNoise::Height(float z, SHeight* pHeights) const
{
    float f = m_fFrequency;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        pHeights[i] = MakeHeight(f * z);
        f *= 2.0f;
    }
}

float CGradientNoise::Fractal3D(const SColumn* pColumns, const SHeight* pHeights) const
{
    const SRows& rows = Rows();
    float w = m_fAmplitude, fSum = 0.0f;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        fSum += w * Noise3D(rows, pColumns[i], pHeights[i]);
        w *= 0.5f;
    }
    return fSum;
}

#if defined(__SSE2__)
namespace {
// One octave of Column4 in lanes at frequency f: the cells' fractions and fades stored, and the
// lattice indices of x's and y's two cells that the permutation lookups take.
struct SColumnCells
{
    __m128i bx0, bx1, by0, by1;
};
inline __attribute__((always_inline)) SColumnCells ColumnFields(CGradientNoise::SColumn4& c4, __m128 x, __m128 y,
                                                                float f)
{
    const __m128i mask = _mm_set1_epi32(kMask), one = _mm_set1_epi32(1);
    const __m128 shift = _mm_set1_ps(4096.0f), fOne = _mm_set1_ps(1.0f), fTwo = _mm_set1_ps(2.0f),
                 fThree = _mm_set1_ps(3.0f);
    const __m128 fv = _mm_set1_ps(f);
    const __m128 vx = _mm_add_ps(_mm_mul_ps(fv, x), shift), vy = _mm_add_ps(_mm_mul_ps(fv, y), shift);
    const __m128i nx = _mm_cvttps_epi32(vx), ny = _mm_cvttps_epi32(vy);
    const __m128i bx0 = _mm_and_si128(nx, mask), by0 = _mm_and_si128(ny, mask);
    const __m128 rx0 = _mm_sub_ps(vx, _mm_cvtepi32_ps(nx)), ry0 = _mm_sub_ps(vy, _mm_cvtepi32_ps(ny));
    _mm_store_ps(c4.rx0, rx0);
    _mm_store_ps(c4.rx1, _mm_sub_ps(rx0, fOne));
    _mm_store_ps(c4.ry0, ry0);
    _mm_store_ps(c4.ry1, _mm_sub_ps(ry0, fOne));
    _mm_store_ps(c4.sx, _mm_mul_ps(_mm_mul_ps(rx0, rx0), _mm_sub_ps(fThree, _mm_mul_ps(fTwo, rx0))));
    _mm_store_ps(c4.sy, _mm_mul_ps(_mm_mul_ps(ry0, ry0), _mm_sub_ps(fThree, _mm_mul_ps(fTwo, ry0))));
    return {bx0, _mm_and_si128(_mm_add_epi32(bx0, one), mask), by0, _mm_and_si128(_mm_add_epi32(by0, one), mask)};
}
}  // namespace
#endif

#if defined(SYLVA_NOISE_WIDE_LANES)
namespace {
void Column4Gather(const uint8_t* p, int nOctaves, float fFrequency, const float* afX, const float* afY,
                   CGradientNoise::SColumn4* pColumns);
void Column4Permute(const uint8_t* p, int nOctaves, float fFrequency, const float* afX, const float* afY,
                    CGradientNoise::SColumn4* pColumns);
} // namespace
#endif

void CGradientNoise::Column4(const float (&afX)[4], const float (&afY)[4], SColumn4* pColumns) const
{
#if defined(SYLVA_NOISE_WIDE_LANES)
    if (PermutesTaken())
        return Column4Permute(m_pTables->m_aucPermutation, m_nOctaves, m_fFrequency, afX, afY, pColumns);
    if (GathersTaken())
        return Column4Gather(m_pTables->m_aucPermutation, m_nOctaves, m_fFrequency, afX, afY, pColumns);
#endif
    float f = m_fFrequency;
#if defined(__SSE2__)
    // Setup and Fade in lanes (as Fractal2D4 makes them), the permutation lookups per lane.
    const uint8_t* p = m_pTables->m_aucPermutation;
    const __m128 x = _mm_loadu_ps(afX), y = _mm_loadu_ps(afY);
    for (int o = 0; o < m_nOctaves; ++o)
    {
        SColumn4& c4 = pColumns[o];
        const SColumnCells cells = ColumnFields(c4, x, y, f);
        alignas(16) int32_t aX0[4], aX1[4], aY0[4], aY1[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(aX0), cells.bx0);
        _mm_store_si128(reinterpret_cast<__m128i*>(aX1), cells.bx1);
        _mm_store_si128(reinterpret_cast<__m128i*>(aY0), cells.by0);
        _mm_store_si128(reinterpret_cast<__m128i*>(aY1), cells.by1);
        for (int l = 0; l < 4; ++l)
        {
            const int i = p[aX0[l]], j = p[aX1[l]];
            c4.b00[l] = p[(i + aY0[l]) & kMask];
            c4.b10[l] = p[(j + aY0[l]) & kMask];
            c4.b01[l] = p[(i + aY1[l]) & kMask];
            c4.b11[l] = p[(j + aY1[l]) & kMask];
        }
        f *= 2.0f;
    }
#else
    for (int i = 0; i < m_nOctaves; ++i)
    {
        SColumn4& c4 = pColumns[i];
        for (int l = 0; l < 4; ++l)
        {
            const SColumn c = MakeColumn(f * afX[l], f * afY[l]);
            c4.b00[l] = c.b00;
            c4.b10[l] = c.b10;
            c4.b01[l] = c.b01;
            c4.b11[l] = c.b11;
            c4.rx0[l] = c.rx0;
            c4.rx1[l] = c.rx1;
            c4.ry0[l] = c.ry0;
            c4.ry1[l] = c.ry1;
            c4.sx[l] = c.sx;
            c4.sy[l] = c.sy;
        }
        f *= 2.0f;
    }
#endif
}

#if defined(__SSE2__)
namespace {

inline __m128 Lerp4(__m128 t, __m128 a, __m128 b) { return _mm_add_ps(a, _mm_mul_ps(t, _mm_sub_ps(b, a))); }

// a * g0 + b * g1 + z * g2 as the scalar dot associates it.
inline __m128 Dot4(__m128 g0, __m128 g1, __m128 g2, __m128 a, __m128 b, __m128 z)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, g0), _mm_mul_ps(b, g1)), _mm_mul_ps(z, g2));
}

// Words 0-2 of four rows, one row per lane.
struct SRows3
{
    __m128 x, y, z;
};
inline SRows3 Transpose3(__m128 r0, __m128 r1, __m128 r2, __m128 r3)
{
    const __m128 t0 = _mm_unpacklo_ps(r0, r1), t1 = _mm_unpacklo_ps(r2, r3);
    const __m128 t2 = _mm_unpackhi_ps(r0, r1), t3 = _mm_unpackhi_ps(r2, r3);
    return {_mm_movelh_ps(t0, t1), _mm_movehl_ps(t1, t0), _mm_movelh_ps(t2, t3)};
}

} // namespace
#endif

#if defined(SYLVA_NOISE_WIDE_LANES)
namespace {

// Which form Fractal3D4 takes: 0 the 128-bit lanes, 1 the 256-bit ones with row loads, 2 with
// gathers, 3 as 2 but with the tables held in 512-bit registers and read by permutes where a
// form has them. The settings the tests make are kept apart so that each can be undone alone.
enum ELanes : int
{
    kNarrow = 0,
    kWide = 1,
    kGather = 2,
    kPermute = 3
};
std::atomic<bool> s_bWideAllowed{true}, s_bGathersAllowed{true}, s_bPermutesAllowed{true};
int LanesAllowed()
{
    if (!s_bWideAllowed.load(std::memory_order_relaxed) || !LumCpu::HasAvx())
        return kNarrow;
    if (!s_bGathersAllowed.load(std::memory_order_relaxed) || !LumCpu::HasAvx2())
        return kWide;
    return s_bPermutesAllowed.load(std::memory_order_relaxed) && LumCpu::HasAvx512f() ? kPermute : kGather;
}
std::atomic<int> s_nLanes{LanesAllowed()};
bool GathersTaken() { return s_nLanes.load(std::memory_order_relaxed) >= kGather; }
bool PermutesTaken() { return s_nLanes.load(std::memory_order_relaxed) == kPermute; }

#define SYLVA_WIDE __attribute__((target("avx"), always_inline)) inline

SYLVA_WIDE __m256 Both(const float* p) { return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p)); }

SYLVA_WIDE __m256 Lerp8(__m256 t, __m256 a, __m256 b) { return _mm256_add_ps(a, _mm256_mul_ps(t, _mm256_sub_ps(b, a))); }

// One corner of four columns: the dot products with the rows of the lower layer in the lower
// half and with the next rows (the upper layer) in the upper half, as Dot4 associates them.
SYLVA_WIDE __m256 Corner8(const char* pRows, const int32_t* pb, __m128i bz, __m256 a, __m256 b, __m256 z)
{
    alignas(16) uint32_t auiRow[4];
    const __m128i k = _mm_and_si128(_mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(pb)), bz), _mm_set1_epi32(kMask));
    _mm_store_si128(reinterpret_cast<__m128i*>(auiRow), _mm_slli_epi32(k, 4));
    const __m256 r0 = _mm256_loadu_ps(reinterpret_cast<const float*>(pRows + auiRow[0]));
    const __m256 r1 = _mm256_loadu_ps(reinterpret_cast<const float*>(pRows + auiRow[1]));
    const __m256 r2 = _mm256_loadu_ps(reinterpret_cast<const float*>(pRows + auiRow[2]));
    const __m256 r3 = _mm256_loadu_ps(reinterpret_cast<const float*>(pRows + auiRow[3]));
    const __m256d t0 = _mm256_castps_pd(_mm256_unpacklo_ps(r0, r1)), t1 = _mm256_castps_pd(_mm256_unpacklo_ps(r2, r3));
    const __m256d t2 = _mm256_castps_pd(_mm256_unpackhi_ps(r0, r1)), t3 = _mm256_castps_pd(_mm256_unpackhi_ps(r2, r3));
    const __m256 gx = _mm256_castpd_ps(_mm256_unpacklo_pd(t0, t1));
    const __m256 gy = _mm256_castpd_ps(_mm256_unpackhi_pd(t0, t1));
    const __m256 gz = _mm256_castpd_ps(_mm256_unpacklo_pd(t2, t3));
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a, gx), _mm256_mul_ps(b, gy)), _mm256_mul_ps(z, gz));
}

// Fractal3D4 in 256-bit lanes: the lower half holds a corner's dot products in the lower layer
// and the upper half those in the upper one, from one load of two neighbouring gradient rows per
// column. Every lane does the float operations of the 128-bit path in its order.
__attribute__((target("avx"))) void Fractal3D4Wide(const char* pRows, const CGradientNoise::SColumn4* pColumns,
                                                   const CGradientNoise::SHeight* pHeights, int nOctaves,
                                                   float fAmplitude, float* pfOut)
{
    __m128 w = _mm_set1_ps(fAmplitude), sum = _mm_setzero_ps();
    for (int i = 0; i < nOctaves; ++i)
    {
        const CGradientNoise::SColumn4& c = pColumns[i];
        const CGradientNoise::SHeight& h = pHeights[i];
        const __m256 rx0 = Both(c.rx0), rx1 = Both(c.rx1), ry0 = Both(c.ry0), ry1 = Both(c.ry1);
        const __m256 rz = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(h.r0)), _mm_set1_ps(h.r1), 1);
        const __m128i bz = _mm_set1_epi32(h.b0);
        const __m256 d00 = Corner8(pRows, c.b00, bz, rx0, ry0, rz);
        const __m256 d10 = Corner8(pRows, c.b10, bz, rx1, ry0, rz);
        const __m256 d01 = Corner8(pRows, c.b01, bz, rx0, ry1, rz);
        const __m256 d11 = Corner8(pRows, c.b11, bz, rx1, ry1, rz);
        const __m256 sx = Both(c.sx), sy = Both(c.sy);
        const __m256 layers = Lerp8(sy, Lerp8(sx, d00, d10), Lerp8(sx, d01, d11));
        const __m128 fLow = _mm256_castps256_ps128(layers), fHigh = _mm256_extractf128_ps(layers, 1);
        sum = _mm_add_ps(sum, _mm_mul_ps(w, Lerp4(_mm_set1_ps(h.s), fLow, fHigh)));
        w = _mm_mul_ps(w, _mm_set1_ps(0.5f));
    }
    _mm_storeu_ps(pfOut, sum);
}

#undef SYLVA_WIDE

#define SYLVA_GATHER __attribute__((target("avx2"), always_inline)) inline

// One corner's dot products: lane i of the lower half reads gradient b8[i] + bz[i] of the
// components' rows, of the upper half the same with the upper layer's cell.
SYLVA_GATHER __m256 CornerLanes(const float (*pComponents)[128], const __m256i& b8, __m256i bz, const __m256& a,
                                const __m256& b, __m256 z)
{
    const __m256i k = _mm256_add_epi32(b8, bz);
    const __m256 gx = _mm256_i32gather_ps(pComponents[0], k, 4);
    const __m256 gy = _mm256_i32gather_ps(pComponents[1], k, 4);
    const __m256 gz = _mm256_i32gather_ps(pComponents[2], k, 4);
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a, gx), _mm256_mul_ps(b, gy)), _mm256_mul_ps(z, gz));
}

// Corner8 with the gradients read by gathers: lane i of the lower half reads gradient b + b0 of
// column i, of the upper half gradient b + b1, the ones Corner8 reads there (the components
// repeat from 64 on). The same products and sums in the same order.
SYLVA_GATHER __m256 CornerGather(const float (*pComponents)[128], const int32_t* pb, __m256i bz, __m256 a, __m256 b,
                                 __m256 z)
{
    return CornerLanes(pComponents, _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pb))), bz,
                       a, b, z);
}

// One octave of a column group from its height's cells bz and offsets rz: the two layers' noise
// by gathers, blended by the fade s.
SYLVA_GATHER __m128 OctaveGather(const float (*pRows)[128], const CGradientNoise::SColumn4& c, __m256i bz, __m256 rz,
                                 __m128 s)
{
    const __m256 rx0 = Both(c.rx0), rx1 = Both(c.rx1), ry0 = Both(c.ry0), ry1 = Both(c.ry1);
    const __m256 d00 = CornerGather(pRows, c.b00, bz, rx0, ry0, rz);
    const __m256 d10 = CornerGather(pRows, c.b10, bz, rx1, ry0, rz);
    const __m256 d01 = CornerGather(pRows, c.b01, bz, rx0, ry1, rz);
    const __m256 d11 = CornerGather(pRows, c.b11, bz, rx1, ry1, rz);
    const __m256 sx = Both(c.sx), sy = Both(c.sy);
    const __m256 layers = Lerp8(sy, Lerp8(sx, d00, d10), Lerp8(sx, d01, d11));
    return Lerp4(s, _mm256_castps256_ps128(layers), _mm256_extractf128_ps(layers, 1));
}

// Fractal3D4Wide with CornerGather for Corner8.
__attribute__((target("avx2"))) void Fractal3D4Gather(const float (*pRows)[128], const CGradientNoise::SColumn4* pColumns,
                                                      const CGradientNoise::SHeight* pHeights, int nOctaves,
                                                      float fAmplitude, float* pfOut)
{
    __m128 w = _mm_set1_ps(fAmplitude), sum = _mm_setzero_ps();
    for (int i = 0; i < nOctaves; ++i)
    {
        const CGradientNoise::SColumn4& c = pColumns[i];
        const CGradientNoise::SHeight& h = pHeights[i];
        const __m256 rz = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(h.r0)), _mm_set1_ps(h.r1), 1);
        const __m256i bz = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi32(h.b0)), _mm_set1_epi32(h.b1), 1);
        sum = _mm_add_ps(sum, _mm_mul_ps(w, OctaveGather(pRows, c, bz, rz, _mm_set1_ps(h.s))));
        w = _mm_mul_ps(w, _mm_set1_ps(0.5f));
    }
    _mm_storeu_ps(pfOut, sum);
}

// One octave's height f z in the lanes as MakeHeight makes it: the lower half the lower layer's
// cell and offset, the upper half the upper layer's; the fade from the lower offset.
struct SHeightLanes
{
    __m256i bz;
    __m256 rz;
    __m128 s;
};

SYLVA_GATHER SHeightLanes HeightLanes(float fz)
{
    const __m256i mask = _mm256_set1_epi32(kMask), upperCell = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256 upperOffset = _mm256_setr_ps(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    // Setup(f z): v, its truncation n, the cells n & 63 and (n & 63) + 1 & 63, the offsets v - n
    // and that less 1 (less 0 in the lower half, which keeps every bit).
    const __m256 v = _mm256_add_ps(_mm256_set1_ps(fz), _mm256_set1_ps(4096.0f));
    const __m256i n = _mm256_cvttps_epi32(v);
    const __m256 r = _mm256_sub_ps(v, _mm256_cvtepi32_ps(n));
    const __m128 r0 = _mm256_castps256_ps128(r);
    return {_mm256_and_si256(_mm256_add_epi32(_mm256_and_si256(n, mask), upperCell), mask), _mm256_sub_ps(r, upperOffset),
            _mm_mul_ps(_mm_mul_ps(r0, r0), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), r0)))};
}

// Fractal3D4Gather of a group at the height z, each octave's height from HeightLanes, with the
// frequency doubled per octave as Height doubles it.
SYLVA_GATHER __m128 GroupGatherAtHeight(const float (*pRows)[128], const CGradientNoise::SColumn4* pGroup, int nOctaves,
                                        float fFrequency, float fAmplitude, float z)
{
    float f = fFrequency;
    __m128 w = _mm_set1_ps(fAmplitude), sum = _mm_setzero_ps();
    for (int i = 0; i < nOctaves; ++i)
    {
        const SHeightLanes h = HeightLanes(f * z);
        sum = _mm_add_ps(sum, _mm_mul_ps(w, OctaveGather(pRows, pGroup[i], h.bz, h.rz, h.s)));
        w = _mm_mul_ps(w, _mm_set1_ps(0.5f));
        f *= 2.0f;
    }
    return sum;
}

// HeightLanes of both octaves at once: f0 z and f1 z made in two lanes, then spread.
SYLVA_GATHER void HeightLanes2(float z, __m128 f01, SHeightLanes& h0, SHeightLanes& h1)
{
    const __m128i mask = _mm_set1_epi32(kMask);
    const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(z), f01), _mm_set1_ps(4096.0f));
    const __m128i n = _mm_cvttps_epi32(v);
    const __m128 r = _mm_sub_ps(v, _mm_cvtepi32_ps(n));
    const __m128i b0 = _mm_and_si128(n, mask), b1 = _mm_and_si128(_mm_add_epi32(b0, _mm_set1_epi32(1)), mask);
    const __m128 s = _mm_mul_ps(_mm_mul_ps(r, r), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), r)));
    // Lanes 0 to 3: octave 0's lower and upper, octave 1's lower and upper.
    const __m256i cells = _mm256_castsi128_si256(_mm_unpacklo_epi32(b0, b1));
    const __m256 offsets = _mm256_castps128_ps256(_mm_unpacklo_ps(r, _mm_sub_ps(r, _mm_set1_ps(1.0f))));
    const __m256i first = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), second = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    h0.bz = _mm256_permutevar8x32_epi32(cells, first);
    h1.bz = _mm256_permutevar8x32_epi32(cells, second);
    h0.rz = _mm256_permutevar8x32_ps(offsets, first);
    h1.rz = _mm256_permutevar8x32_ps(offsets, second);
    h0.s = _mm_shuffle_ps(s, s, _MM_SHUFFLE(0, 0, 0, 0));
    h1.s = _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 1, 1));
}

// The two-octave sum at heights takes its lanes in pairs: lanes 2 i and 2 i + 1 are column i in
// the lower and in the upper layer. A corner's two gradients of a column are neighbours in the
// components' rows (the upper layer's cell is the lower one's plus 1, and the rows repeat from 64
// on), so each pair is read as one 64-bit word: four-lane gathers of eight bytes, from each
// column's cell plus the height's lower cell. The height's two offsets are one 64-bit word
// broadcast to every pair.

// A group's records of one octave spread to the pairs: each column's offsets and fades in both
// lanes of its pair; the cells as they are, one per column.
struct alignas(32) SColumnPairLanes
{
    __m128i b[4];
    __m256 rx0, rx1, ry0, ry1, sx, sy;
};

// Words 0, 0, 1, 1, 2, 2, 3, 3 of four.
SYLVA_GATHER __m256 SpreadToPairs(const float* p)
{
    return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_load_ps(p)), _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
}

SYLVA_GATHER void ColumnPairLanes(const CGradientNoise::SColumn4& c, SColumnPairLanes& lanes)
{
    lanes.b[0] = _mm_load_si128(reinterpret_cast<const __m128i*>(c.b00));
    lanes.b[1] = _mm_load_si128(reinterpret_cast<const __m128i*>(c.b10));
    lanes.b[2] = _mm_load_si128(reinterpret_cast<const __m128i*>(c.b01));
    lanes.b[3] = _mm_load_si128(reinterpret_cast<const __m128i*>(c.b11));
    lanes.rx0 = SpreadToPairs(c.rx0);
    lanes.rx1 = SpreadToPairs(c.rx1);
    lanes.ry0 = SpreadToPairs(c.ry0);
    lanes.ry1 = SpreadToPairs(c.ry1);
    lanes.sx = SpreadToPairs(c.sx);
    lanes.sy = SpreadToPairs(c.sy);
}

// A pair of words broadcast to every pair of lanes, as one 64-bit word.
SYLVA_GATHER __m256 BroadcastPair(const void* p) { return _mm256_castpd_ps(_mm256_broadcast_sd(static_cast<const double*>(p))); }

// Up to eight heights' lanes for both octaves, as HeightLanes makes each: per octave and height
// the lower cell, the lower and the upper offset side by side, and the fade.
struct alignas(32) SHeightPairs
{
    int32_t aCells[2][8];
    float aOffsets[2][8][2];
    float aFades[2][8];
};

// Heights pZ[0] to pZ[nCount - 1] (nCount 1 to 8; the lanes past them are not read) at the
// frequencies f0 and f1.
SYLVA_GATHER void HeightPairs(const float* pZ, int nCount, float f0, float f1, SHeightPairs& out)
{
    const __m256i inCount = _mm256_cmpgt_epi32(_mm256_set1_epi32(nCount), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 z = _mm256_maskload_ps(pZ, inCount);
    const __m256i mask = _mm256_set1_epi32(kMask);
    const float afFrequency[2] = {f0, f1};
    for (int o = 0; o < 2; ++o)
    {
        // Setup(f z) and Fade of its offset, each lane as HeightLanes2 makes them.
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(z, _mm256_set1_ps(afFrequency[o])), _mm256_set1_ps(4096.0f));
        const __m256i n = _mm256_cvttps_epi32(v);
        const __m256 r = _mm256_sub_ps(v, _mm256_cvtepi32_ps(n));
        const __m256 r1 = _mm256_sub_ps(r, _mm256_set1_ps(1.0f));
        const __m256 s = _mm256_mul_ps(_mm256_mul_ps(r, r), _mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_mul_ps(_mm256_set1_ps(2.0f), r)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out.aCells[o]), _mm256_and_si256(n, mask));
        // The unpacks pair heights 0, 1, 4, 5 and 2, 3, 6, 7; the lane swaps put them in order.
        const __m256 rLow = _mm256_unpacklo_ps(r, r1), rHigh = _mm256_unpackhi_ps(r, r1);
        _mm256_store_ps(out.aOffsets[o][0], _mm256_permute2f128_ps(rLow, rHigh, 0x20));
        _mm256_store_ps(out.aOffsets[o][4], _mm256_permute2f128_ps(rLow, rHigh, 0x31));
        _mm256_store_ps(out.aFades[o], s);
    }
}

// Entries k[i] and k[i] + 1 of the row in lanes 2 i and 2 i + 1: one eight-byte read each. (This
// compiler's header starts the gather from an undefined value, which it takes for an
// uninitialized one.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
SYLVA_GATHER __m256 NeighbourPairs(const float* pRow, __m128i k)
{
    return _mm256_castpd_ps(_mm256_i32gather_pd(reinterpret_cast<const double*>(pRow), k, 4));
}
#pragma GCC diagnostic pop

// One corner's dot products in the pair lanes: column i's gradients at its cell b[i] plus the
// lower cell bz in lane 2 i and at the next cell in lane 2 i + 1, as CornerLanes reads them (the
// cells are below 64, so the next one is within the repeated rows).
SYLVA_GATHER __m256 CornerPairLanes(const float (*pComponents)[128], __m128i b, __m128i bz, const __m256& x,
                                    const __m256& y, __m256 z)
{
    const __m128i k = _mm_add_epi32(b, bz);
    const __m256 gx = NeighbourPairs(pComponents[0], k), gy = NeighbourPairs(pComponents[1], k);
    const __m256 gz = NeighbourPairs(pComponents[2], k);
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, gx), _mm256_mul_ps(y, gy)), _mm256_mul_ps(z, gz));
}

// One octave of a group at a height from its pair lanes: OctaveGather's float operations, the
// layers blended in the even lanes (the odd lanes hold nothing read).
SYLVA_GATHER __m256 OctavePairLanes(const float (*pRows)[128], const SColumnPairLanes& c, __m128i bz, __m256 rz, __m256 s)
{
    const __m256 d00 = CornerPairLanes(pRows, c.b[0], bz, c.rx0, c.ry0, rz);
    const __m256 d10 = CornerPairLanes(pRows, c.b[1], bz, c.rx1, c.ry0, rz);
    const __m256 d01 = CornerPairLanes(pRows, c.b[2], bz, c.rx0, c.ry1, rz);
    const __m256 d11 = CornerPairLanes(pRows, c.b[3], bz, c.rx1, c.ry1, rz);
    const __m256 layers = Lerp8(c.sy, Lerp8(c.sx, d00, d10), Lerp8(c.sx, d01, d11));
    // Lerp4(s, lower, upper): the upper layer's value copied down to its pair's even lane.
    return Lerp8(s, layers, _mm256_movehdup_ps(layers));
}

// GroupGatherAtHeight of nGroups groups at nHeights heights, height h's group g to
// pfOut + 4 (h nGroups + g). Two octaves (the displacement's) are written out in the pair lanes:
// the groups' lanes made once for all heights (in blocks of groups), the heights' cells, offsets
// and fades eight heights at a time.
__attribute__((target("avx2"))) void Fractal3D4GatherAtHeights(const float (*pRows)[128],
                                                               const CGradientNoise::SColumn4* pColumns, int nGroups,
                                                               int nOctaves, float fFrequency, float fAmplitude,
                                                               const float* pZ, int nHeights, float* pfOut)
{
    if (nOctaves != 2)
    {
        for (int h = 0; h < nHeights; ++h)
            for (int g = 0; g < nGroups; ++g, pfOut += 4)
                _mm_storeu_ps(pfOut, GroupGatherAtHeight(pRows, pColumns + static_cast<ptrdiff_t>(g) * nOctaves, nOctaves,
                                                         fFrequency, fAmplitude, pZ[h]));
        return;
    }
    const __m256 w0 = _mm256_set1_ps(fAmplitude), w1 = _mm256_mul_ps(w0, _mm256_set1_ps(0.5f));
    const float f0 = fFrequency, f1 = fFrequency * 2.0f;
    // The even lanes, in order.
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    constexpr int kBlock = 8;
    SColumnPairLanes aLanes[2 * kBlock];
    SHeightPairs heights;
    for (int g0 = 0; g0 < nGroups; g0 += kBlock)
    {
        const int nBlock = std::min(kBlock, nGroups - g0);
        for (int k = 0; k < 2 * nBlock; ++k)
            ColumnPairLanes(pColumns[2 * static_cast<ptrdiff_t>(g0) + k], aLanes[k]);
        for (int h0 = 0; h0 < nHeights; h0 += 8)
        {
            const int nCount = std::min(8, nHeights - h0);
            HeightPairs(pZ + h0, nCount, f0, f1, heights);
            for (int i = 0; i < nCount; ++i)
            {
                const __m128i bz0 = _mm_set1_epi32(heights.aCells[0][i]), bz1 = _mm_set1_epi32(heights.aCells[1][i]);
                const __m256 rz0 = BroadcastPair(heights.aOffsets[0][i]), rz1 = BroadcastPair(heights.aOffsets[1][i]);
                const __m256 s0 = _mm256_broadcast_ss(&heights.aFades[0][i]), s1 = _mm256_broadcast_ss(&heights.aFades[1][i]);
                float* pOut = pfOut + 4 * ((static_cast<ptrdiff_t>(h0) + i) * nGroups + g0);
                for (int g = 0; g < nBlock; ++g, pOut += 4)
                {
                    const __m256 sum = _mm256_add_ps(_mm256_setzero_ps(), _mm256_mul_ps(w0, OctavePairLanes(pRows, aLanes[2 * g], bz0, rz0, s0)));
                    const __m256 both = _mm256_add_ps(sum, _mm256_mul_ps(w1, OctavePairLanes(pRows, aLanes[2 * g + 1], bz1, rz1, s1)));
                    _mm_storeu_ps(pOut, _mm256_castps256_ps128(_mm256_permutevar8x32_ps(both, even)));
                }
            }
        }
    }
}

SYLVA_GATHER __m256 Pair(__m128 lo, __m128 hi) { return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1); }
SYLVA_GATHER __m256i Pair(__m128i lo, __m128i hi) { return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1); }

// A ring of D displaced vertices (3 or 5) has its D columns in lanes 0 to D - 1 of its groups and
// the last column again in the lanes after them. Its sums at heights take four heights' 4 D
// columns in D groups of lanes instead of four heights' groups each, every lane at its own
// height: lane i of group g is column (4 g + i) mod D at height (4 g + i) / D of the four.

// A lane selector as _MM_SHUFFLE makes it: lane i takes entry p_i.
constexpr int Lanes(int p0, int p1, int p2, int p3) { return p0 | p1 << 2 | p2 << 4 | p3 << 6; }
// The column and the height of lane i of group g.
constexpr int PackedColumn(int nColumns, int g, int i) { return (4 * g + i) % nColumns; }
constexpr int PackedHeights(int nColumns, int g)
{
    return Lanes(4 * g / nColumns, (4 * g + 1) / nColumns, (4 * g + 2) / nColumns, (4 * g + 3) / nColumns);
}

// A ring's column records of one octave two fields to a register: where it has one group (three
// columns) two fields of it side by side (b00 and b10, b01 and b11, rx0 and rx1, ry0 and ry1,
// sx and sy in the first five registers); where it has two, a field of the first group then the
// same field of the second (b00, b10, b01, b11, rx0, rx1, ry0, ry1, sx, sy).
template <int kColumns>
SYLVA_GATHER void LoadColumnFields(const CGradientNoise::SColumn4* pColumns, int nOctave, __m256 (&fields)[10])
{
    static_assert(sizeof(CGradientNoise::SColumn4) == 10 * 4 * sizeof(float), "ten fields of four words");
    const float* const p = reinterpret_cast<const float*>(pColumns + nOctave);
    if constexpr (kColumns < 4)
    {
        for (int k = 0; k < 5; ++k)
            fields[k] = _mm256_loadu_ps(p + 8 * k);
    }
    else
    {
        // The second group's records follow the first's two.
        const float* const q = reinterpret_cast<const float*>(pColumns + 2 + nOctave);
        for (int k = 0; k < 10; ++k)
            fields[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(p + 4 * k)), _mm_load_ps(q + 4 * k), 1);
    }
}

// ColumnPairLanes of group g of a block: lane i (pair i) takes column PackedColumn(kColumns, g, i).
template <int kColumns, int g>
SYLVA_GATHER void PackedColumnLanes(const __m256 (&fields)[10], SColumnPairLanes& lanes)
{
    static_assert(offsetof(SColumnPairLanes, b) == 0 && sizeof(lanes.b) == 64, "the cells two to a register");
    constexpr int c0 = PackedColumn(kColumns, g, 0), c1 = PackedColumn(kColumns, g, 1), c2 = PackedColumn(kColumns, g, 2),
                  c3 = PackedColumn(kColumns, g, 3);
    const __m256i pairs = _mm256_setr_epi32(c0, c0, c1, c1, c2, c2, c3, c3);
    __m256* const pOffsets[6] = {&lanes.rx0, &lanes.rx1, &lanes.ry0, &lanes.ry1, &lanes.sx, &lanes.sy};
    if constexpr (kColumns < 4)
    {
        // Both fields of a register take the columns at once; the second's words are 4 on.
        constexpr int kCells = Lanes(c0, c1, c2, c3);
        __m256i* const pCells = reinterpret_cast<__m256i*>(lanes.b);
        _mm256_store_si256(pCells, _mm256_shuffle_epi32(_mm256_castps_si256(fields[0]), kCells));
        _mm256_store_si256(pCells + 1, _mm256_shuffle_epi32(_mm256_castps_si256(fields[1]), kCells));
        const __m256i secondPairs = _mm256_add_epi32(pairs, _mm256_set1_epi32(4));
        for (int k = 0; k < 3; ++k)
        {
            *pOffsets[2 * k] = _mm256_permutevar8x32_ps(fields[2 + k], pairs);
            *pOffsets[2 * k + 1] = _mm256_permutevar8x32_ps(fields[2 + k], secondPairs);
        }
    }
    else
    {
        const __m256i columns = _mm256_setr_epi32(c0, c1, c2, c3, c0, c1, c2, c3);
        for (int k = 0; k < 4; ++k)
            lanes.b[k] = _mm_castps_si128(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(fields[k], columns)));
        for (int k = 0; k < 6; ++k)
            *pOffsets[k] = _mm256_permutevar8x32_ps(fields[4 + k], pairs);
    }
}

// Four heights at both octaves, each as HeightPairs makes it: the lower cells one a lane; the
// lower and upper offsets, and the fade twice, as one 64-bit word a height.
struct SHeightQuad
{
    __m128i cells[2];
    __m256 offsets[2], fades[2];
};

SYLVA_GATHER SHeightQuad HeightQuad(__m128 z, float f0, float f1)
{
    SHeightQuad q;
    const float afFrequency[2] = {f0, f1};
    for (int o = 0; o < 2; ++o)
    {
        const __m128 v = _mm_add_ps(_mm_mul_ps(z, _mm_set1_ps(afFrequency[o])), _mm_set1_ps(4096.0f));
        const __m128i n = _mm_cvttps_epi32(v);
        const __m128 r = _mm_sub_ps(v, _mm_cvtepi32_ps(n));
        const __m128 r1 = _mm_sub_ps(r, _mm_set1_ps(1.0f));
        const __m128 s = _mm_mul_ps(_mm_mul_ps(r, r), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), r)));
        q.cells[o] = _mm_and_si128(n, _mm_set1_epi32(kMask));
        q.offsets[o] = Pair(_mm_unpacklo_ps(r, r1), _mm_unpackhi_ps(r, r1));
        q.fades[o] = Pair(_mm_unpacklo_ps(s, s), _mm_unpackhi_ps(s, s));
    }
    return q;
}

// Words 2 p_i and 2 p_i + 1 to lanes 2 i and 2 i + 1.
template <int kHeights>
SYLVA_GATHER __m256 SpreadPairs(__m256 words)
{
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(words), kHeights));
}

// The two-octave sum of group g of a block, its lane i at height PackedHeights' p_i of the quad:
// the operations of Fractal3D4GatherAtHeights' group, in its order. Where the block's first
// kMade groups are all its heights read, fill stands in for the others.
template <int kColumns, int g, int kMade>
SYLVA_GATHER __m128 PackedGroupSum(const float (*pRows)[128], const SColumnPairLanes (*pLanes)[2], const SHeightQuad& q,
                                   __m256 w0, __m256 w1, __m128 fill)
{
    if constexpr (g >= kMade)
        return fill;
    constexpr int kHeights = PackedHeights(kColumns, g);
    const SColumnPairLanes* const pGroup = pLanes[g];
    const __m256 first = OctavePairLanes(pRows, pGroup[0], _mm_shuffle_epi32(q.cells[0], kHeights),
                                         SpreadPairs<kHeights>(q.offsets[0]), SpreadPairs<kHeights>(q.fades[0]));
    const __m256 sum = _mm256_add_ps(_mm256_setzero_ps(), _mm256_mul_ps(w0, first));
    const __m256 second = OctavePairLanes(pRows, pGroup[1], _mm_shuffle_epi32(q.cells[1], kHeights),
                                          SpreadPairs<kHeights>(q.offsets[1]), SpreadPairs<kHeights>(q.fades[1]));
    const __m256 both = _mm256_add_ps(sum, _mm256_mul_ps(w1, second));
    return _mm256_castps256_ps128(_mm256_permutevar8x32_ps(both, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// Words k to k + 3 of the eight of low and high (k 1 to 3).
template <int k>
SYLVA_GATHER __m128 WordsFrom(__m128 low, __m128 high)
{
    return _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(high), _mm_castps_si128(low), 4 * k));
}

// The block's groups of lanes that its first kHeights heights read, written as
// Fractal3D4AtHeights writes four heights to pOut (16 or 32 floats): each height's columns in
// order, the last one again in the lanes after them.
template <int kColumns, int kHeights>
SYLVA_GATHER void PackedBlock(const float (*pRows)[128], const SColumnPairLanes (*pLanes)[2], const SHeightQuad& q,
                              __m256 w0, __m256 w1, float* pOut)
{
    static_assert(kColumns == 3 || kColumns == 5, "three or five columns");
    static_assert(kHeights >= 1 && kHeights <= 4, "one block");
    constexpr int kMade = (kColumns * kHeights + 3) / 4;
    const __m128 r0 = PackedGroupSum<kColumns, 0, kMade>(pRows, pLanes, q, w0, w1, _mm_setzero_ps());
    const __m128 r1 = PackedGroupSum<kColumns, 1, kMade>(pRows, pLanes, q, w0, w1, r0);
    const __m128 r2 = PackedGroupSum<kColumns, 2, kMade>(pRows, pLanes, q, w0, w1, r0);
    if constexpr (kColumns == 3)
    {
        // Heights 0 to 3 start at words 0, 3, 6 and 9 of r0 to r2.
        _mm_storeu_ps(pOut, _mm_shuffle_ps(r0, r0, _MM_SHUFFLE(2, 2, 1, 0)));
        const __m128 second = WordsFrom<3>(r0, r1);
        _mm_storeu_ps(pOut + 4, _mm_shuffle_ps(second, second, _MM_SHUFFLE(2, 2, 1, 0)));
        _mm_storeu_ps(pOut + 8, _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(0, 0, 3, 2)));
        _mm_storeu_ps(pOut + 12, _mm_shuffle_ps(r2, r2, _MM_SHUFFLE(3, 3, 2, 1)));
    }
    else
    {
        // Heights 0 to 3 start at words 0, 5, 10 and 15 of r0 to r4; each one's fifth column
        // fills its second group.
        const __m128 r3 = PackedGroupSum<kColumns, 3, kMade>(pRows, pLanes, q, w0, w1, r0);
        const __m128 r4 = PackedGroupSum<kColumns, 4, kMade>(pRows, pLanes, q, w0, w1, r0);
        _mm_storeu_ps(pOut, r0);
        _mm_storeu_ps(pOut + 4, _mm_shuffle_ps(r1, r1, _MM_SHUFFLE(0, 0, 0, 0)));
        _mm_storeu_ps(pOut + 8, WordsFrom<1>(r1, r2));
        _mm_storeu_ps(pOut + 12, _mm_shuffle_ps(r2, r2, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_storeu_ps(pOut + 16, _mm_shuffle_ps(r2, r3, _MM_SHUFFLE(1, 0, 3, 2)));
        _mm_storeu_ps(pOut + 20, _mm_shuffle_ps(r3, r3, _MM_SHUFFLE(2, 2, 2, 2)));
        _mm_storeu_ps(pOut + 24, WordsFrom<3>(r3, r4));
        _mm_storeu_ps(pOut + 28, _mm_shuffle_ps(r4, r4, _MM_SHUFFLE(3, 3, 3, 3)));
    }
}

// The column lanes of a block's kColumns groups, both octaves.
template <int kColumns, int... g>
SYLVA_GATHER void PackedColumnLanesOfBlock(const CGradientNoise::SColumn4* pColumns, SColumnPairLanes (*pLanes)[2],
                                           std::integer_sequence<int, g...>)
{
    for (int o = 0; o < 2; ++o)
    {
        __m256 fields[10];
        LoadColumnFields<kColumns>(pColumns, o, fields);
        (PackedColumnLanes<kColumns, g>(fields, pLanes[g][o]), ...);
    }
}

// Fractal3D4GatherAtHeights of two octaves for a ring of kColumns displaced vertices (the groups
// at pColumns, their lanes past the last column repeating it), four heights at a time.
template <int kColumns>
__attribute__((target("avx2"))) void Fractal3D4GatherAtHeightsPacked(const float (*pRows)[128],
                                                                     const CGradientNoise::SColumn4* pColumns, float fFrequency,
                                                                     float fAmplitude, const float* pZ, int nHeights, float* pfOut)
{
    constexpr int kGroupWords = 4 * ((kColumns + 3) / 4);
    const __m256 w0 = _mm256_set1_ps(fAmplitude), w1 = _mm256_mul_ps(w0, _mm256_set1_ps(0.5f));
    const float f0 = fFrequency, f1 = fFrequency * 2.0f;
    SColumnPairLanes aLanes[kColumns][2];
    PackedColumnLanesOfBlock<kColumns>(pColumns, aLanes, std::make_integer_sequence<int, kColumns>());
    int h = 0;
    for (; h + 4 <= nHeights; h += 4)
        PackedBlock<kColumns, 4>(pRows, aLanes, HeightQuad(_mm_loadu_ps(pZ + h), f0, f1), w0, w1,
                                 pfOut + kGroupWords * static_cast<ptrdiff_t>(h));
    const int nLeft = nHeights - h;
    if (nLeft <= 0)
        return;
    // The last one to three heights with zeros after them, their values made in a scratch block.
    const __m128i inLeft = _mm_cmpgt_epi32(_mm_set1_epi32(nLeft), _mm_setr_epi32(0, 1, 2, 3));
    const SHeightQuad q = HeightQuad(_mm_maskload_ps(pZ + h, inLeft), f0, f1);
    alignas(16) float afLast[4 * kGroupWords];
    switch (nLeft)
    {
    case 1: PackedBlock<kColumns, 1>(pRows, aLanes, q, w0, w1, afLast); break;
    case 2: PackedBlock<kColumns, 2>(pRows, aLanes, q, w0, w1, afLast); break;
    default: PackedBlock<kColumns, 3>(pRows, aLanes, q, w0, w1, afLast); break;
    }
    std::copy_n(afLast, kGroupWords * nLeft, pfOut + kGroupWords * static_cast<ptrdiff_t>(h));
}

// Entries of the permutation at the indices, one per lane (the four bytes from each, the first kept).
SYLVA_GATHER __m256i Permuted(const uint8_t* p, __m256i k)
{
    return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(p), k, 1), _mm256_set1_epi32(0xff));
}

// Fractal2D4 with the lookups made by gathers: the corners (0, 0) and (0, 1) side by side in
// one vector, (1, 0) and (1, 1) in the other, so that the lerp along x makes both rows at once.
// The float operations of the 128-bit path in its order. g: the x components, then the y ones.
__attribute__((target("avx2"))) void Fractal2D4Gather(const uint8_t* p, const float* g, int nOctaves, float fFrequency,
                                                      float fAmplitude, const float* afX, const float* afY, float* pfOut)
{
    const __m128 x = _mm_loadu_ps(afX), y = _mm_loadu_ps(afY);
    const __m256i mask8 = _mm256_set1_epi32(kMask);
    float f = fFrequency;
    __m128 w = _mm_set1_ps(fAmplitude), sum = _mm_setzero_ps();
    for (int o = 0; o < nOctaves; ++o)
    {
        const __m128 fv = _mm_set1_ps(f);
        __m128i bx0, bx1, by0, by1;
        __m128 rx0, rx1, ry0, ry1;
        Lattice4(_mm_mul_ps(fv, x), bx0, bx1, rx0, rx1);
        Lattice4(_mm_mul_ps(fv, y), by0, by1, ry0, ry1);
        const __m256i ij = Permuted(p, Pair(bx0, bx1));
        const __m256i by = Pair(by0, by1);
        const __m256i ii = _mm256_permute2x128_si256(ij, ij, 0x00), jj = _mm256_permute2x128_si256(ij, ij, 0x11);
        const __m256i k0 = Permuted(p, _mm256_and_si256(_mm256_add_epi32(ii, by), mask8));
        const __m256i k1 = Permuted(p, _mm256_and_si256(_mm256_add_epi32(jj, by), mask8));
        const __m256 b = Pair(ry0, ry1);
        const __m256 d0 = _mm256_add_ps(_mm256_mul_ps(Pair(rx0, rx0), _mm256_i32gather_ps(g, k0, 4)),
                                        _mm256_mul_ps(b, _mm256_i32gather_ps(g + kMask + 1, k0, 4)));
        const __m256 d1 = _mm256_add_ps(_mm256_mul_ps(Pair(rx1, rx1), _mm256_i32gather_ps(g, k1, 4)),
                                        _mm256_mul_ps(b, _mm256_i32gather_ps(g + kMask + 1, k1, 4)));
        const __m128 sx = Fade4(rx0), sy = Fade4(ry0);
        const __m256 ab = Lerp8(Pair(sx, sx), d0, d1);
        sum = _mm_add_ps(sum, _mm_mul_ps(w, Lerp4(sy, _mm256_castps256_ps128(ab), _mm256_extractf128_ps(ab, 1))));
        f *= 2.0f;
        w = _mm_mul_ps(w, _mm_set1_ps(0.5f));
    }
    _mm_storeu_ps(pfOut, sum);
}

// The cells of the lower row (i and j's) and of the upper one to their records.
SYLVA_GATHER void StoreCells(CGradientNoise::SColumn4& c4, __m256i low, __m256i high)
{
    _mm_store_si128(reinterpret_cast<__m128i*>(c4.b00), _mm256_castsi256_si128(low));
    _mm_store_si128(reinterpret_cast<__m128i*>(c4.b10), _mm256_extracti128_si256(low, 1));
    _mm_store_si128(reinterpret_cast<__m128i*>(c4.b01), _mm256_castsi256_si128(high));
    _mm_store_si128(reinterpret_cast<__m128i*>(c4.b11), _mm256_extracti128_si256(high, 1));
}

// Column4 with the permutation lookups made by gathers: (i, j) from one, then the cells of the
// lower and of the upper row side by side.
__attribute__((target("avx2"))) void Column4Gather(const uint8_t* p, int nOctaves, float fFrequency, const float* afX,
                                                   const float* afY, CGradientNoise::SColumn4* pColumns)
{
    const __m128 x = _mm_loadu_ps(afX), y = _mm_loadu_ps(afY);
    const __m256i mask8 = _mm256_set1_epi32(kMask);
    float f = fFrequency;
    for (int o = 0; o < nOctaves; ++o, f *= 2.0f)
    {
        // x's two cells side by side, then each of y's two cells in both halves.
        const SColumnCells cells = ColumnFields(pColumns[o], x, y, f);
        const __m256i ij = Permuted(p, Pair(cells.bx0, cells.bx1));
        StoreCells(pColumns[o], Permuted(p, _mm256_and_si256(_mm256_add_epi32(ij, Pair(cells.by0, cells.by0)), mask8)),
                   Permuted(p, _mm256_and_si256(_mm256_add_epi32(ij, Pair(cells.by1, cells.by1)), mask8)));
    }
}

// The 512-bit casts and conversions of this compiler's headers start from an undefined value,
// which it takes for an uninitialized one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define SYLVA_PERMUTE __attribute__((target("avx512f"), always_inline)) inline

// A table of 64 words in four 512-bit registers.
struct STable64
{
    __m512 q[4];
};
struct STable64i
{
    __m512i q[4];
};

SYLVA_PERMUTE STable64 Table64(const float* p)
{
    return {{_mm512_loadu_ps(p), _mm512_loadu_ps(p + 16), _mm512_loadu_ps(p + 32), _mm512_loadu_ps(p + 48)}};
}

// The 64 entries of the permutation widened to words.
SYLVA_PERMUTE STable64i Table64(const uint8_t* p)
{
    const __m128i* q = reinterpret_cast<const __m128i*>(p);
    return {{_mm512_cvtepu8_epi32(_mm_loadu_si128(q)), _mm512_cvtepu8_epi32(_mm_loadu_si128(q + 1)),
             _mm512_cvtepu8_epi32(_mm_loadu_si128(q + 2)), _mm512_cvtepu8_epi32(_mm_loadu_si128(q + 3))}};
}

// Entries k mod 64 of a table, one per lane: two lookups of 32 entries each by permutes, bit 5
// choosing between them. The lookups read only the low five bits of each index.
SYLVA_PERMUTE __m512 Look(const STable64& t, __m512i k, __mmask16 upper)
{
    return _mm512_mask_blend_ps(upper, _mm512_permutex2var_ps(t.q[0], k, t.q[1]),
                                _mm512_permutex2var_ps(t.q[2], k, t.q[3]));
}
SYLVA_PERMUTE __mmask16 Upper(__m512i k) { return _mm512_test_epi32_mask(k, _mm512_set1_epi32(32)); }
SYLVA_PERMUTE __m256 Look(const STable64& t, __m256i k)
{
    const __m512i k16 = _mm512_castsi256_si512(k);
    return _mm512_castps512_ps256(Look(t, k16, Upper(k16)));
}
SYLVA_PERMUTE __m256i Look(const STable64i& t, __m256i k)
{
    const __m512i k16 = _mm512_castsi256_si512(k);
    return _mm512_castsi512_si256(_mm512_mask_blend_epi32(Upper(k16), _mm512_permutex2var_epi32(t.q[0], k16, t.q[1]),
                                                          _mm512_permutex2var_epi32(t.q[2], k16, t.q[3])));
}

// Column4Gather with the permutation held in registers and read by permutes instead of gathers.
__attribute__((target("avx512f"))) void Column4Permute(const uint8_t* pPermutation, int nOctaves, float fFrequency,
                                                       const float* afX, const float* afY,
                                                       CGradientNoise::SColumn4* pColumns)
{
    const STable64i p = Table64(pPermutation);
    const __m128 x = _mm_loadu_ps(afX), y = _mm_loadu_ps(afY);
    const __m256i mask8 = _mm256_set1_epi32(kMask);
    float f = fFrequency;
    for (int o = 0; o < nOctaves; ++o, f *= 2.0f)
    {
        const SColumnCells cells = ColumnFields(pColumns[o], x, y, f);
        const __m256i ij = Look(p, Pair(cells.bx0, cells.bx1));
        StoreCells(pColumns[o], Look(p, _mm256_and_si256(_mm256_add_epi32(ij, Pair(cells.by0, cells.by0)), mask8)),
                   Look(p, _mm256_and_si256(_mm256_add_epi32(ij, Pair(cells.by1, cells.by1)), mask8)));
    }
}

SYLVA_PERMUTE __m512 Lerp16(__m512 t, __m512 a, __m512 b)
{
    return _mm512_add_ps(a, _mm512_mul_ps(t, _mm512_sub_ps(b, a)));
}

// Fractal2D4Gather with the tables held in registers and read by permutes instead of gathers:
// the same cells, the same gradients and the same float operations.
__attribute__((target("avx512f"))) void Fractal2D4Permute(const uint8_t* pPermutation, const float* g, int nOctaves,
                                                          float fFrequency, float fAmplitude, const float* afX,
                                                          const float* afY, float* pfOut)
{
    const STable64i p = Table64(pPermutation);
    const STable64 gx = Table64(g), gy = Table64(g + kMask + 1);
    const __m128 x = _mm_loadu_ps(afX), y = _mm_loadu_ps(afY);
    float f = fFrequency;
    __m128 w = _mm_set1_ps(fAmplitude), sum = _mm_setzero_ps();
    for (int o = 0; o < nOctaves; ++o)
    {
        const __m128 fv = _mm_set1_ps(f);
        __m128i bx0, bx1, by0, by1;
        __m128 rx0, rx1, ry0, ry1;
        Lattice4(_mm_mul_ps(fv, x), bx0, bx1, rx0, rx1);
        Lattice4(_mm_mul_ps(fv, y), by0, by1, ry0, ry1);
        const __m256i ij = Look(p, Pair(bx0, bx1));
        const __m256i by = Pair(by0, by1);
        const __m256i ii = _mm256_permute2x128_si256(ij, ij, 0x00), jj = _mm256_permute2x128_si256(ij, ij, 0x11);
        const __m256i k0 = Look(p, _mm256_add_epi32(ii, by)), k1 = Look(p, _mm256_add_epi32(jj, by));
        const __m256 b = Pair(ry0, ry1);
        const __m256 d0 = _mm256_add_ps(_mm256_mul_ps(Pair(rx0, rx0), Look(gx, k0)), _mm256_mul_ps(b, Look(gy, k0)));
        const __m256 d1 = _mm256_add_ps(_mm256_mul_ps(Pair(rx1, rx1), Look(gx, k1)), _mm256_mul_ps(b, Look(gy, k1)));
        const __m128 sx = Fade4(rx0), sy = Fade4(ry0);
        const __m256 ab = Lerp8(Pair(sx, sx), d0, d1);
        sum = _mm_add_ps(sum, _mm_mul_ps(w, Lerp4(sy, _mm256_castps256_ps128(ab), _mm256_extractf128_ps(ab, 1))));
        f *= 2.0f;
        w = _mm_mul_ps(w, _mm_set1_ps(0.5f));
    }
    _mm_storeu_ps(pfOut, sum);
}

// Two column groups' records of one octave in 16 lanes: group a's in lanes 0 to 7 (its four
// columns twice, for the two layers), group b's in lanes 8 to 15.
struct alignas(64) SColumnPair
{
    __m512i b[4];
    __m512 rx0, rx1, ry0, ry1, sx, sy;
};

SYLVA_PERMUTE __m512 Both16(const float* pa, const float* pb)
{
    return _mm512_shuffle_f32x4(_mm512_castps128_ps512(_mm_load_ps(pa)), _mm512_castps128_ps512(_mm_load_ps(pb)), 0);
}
SYLVA_PERMUTE __m512i Both16(const int32_t* pa, const int32_t* pb)
{
    return _mm512_shuffle_i32x4(_mm512_castsi128_si512(_mm_load_si128(reinterpret_cast<const __m128i*>(pa))),
                                _mm512_castsi128_si512(_mm_load_si128(reinterpret_cast<const __m128i*>(pb))), 0);
}

SYLVA_PERMUTE void ColumnPair(const CGradientNoise::SColumn4& a, const CGradientNoise::SColumn4& b, SColumnPair& lanes)
{
    lanes.b[0] = Both16(a.b00, b.b00);
    lanes.b[1] = Both16(a.b10, b.b10);
    lanes.b[2] = Both16(a.b01, b.b01);
    lanes.b[3] = Both16(a.b11, b.b11);
    lanes.rx0 = Both16(a.rx0, b.rx0);
    lanes.rx1 = Both16(a.rx1, b.rx1);
    lanes.ry0 = Both16(a.ry0, b.ry0);
    lanes.ry1 = Both16(a.ry1, b.ry1);
    lanes.sx = Both16(a.sx, b.sx);
    lanes.sy = Both16(a.sy, b.sy);
}

// The 3-D gradients' components, each a table of 64.
struct SComponents
{
    STable64 x, y, z;
};

// CornerLanes for two groups, the gradients read by permutes.
SYLVA_PERMUTE __m512 CornerPair(const SComponents& t, __m512i b16, __m512i bz, __m512 a, __m512 b, __m512 z)
{
    const __m512i k = _mm512_add_epi32(b16, bz);
    const __mmask16 upper = Upper(k);
    const __m512 gx = Look(t.x, k, upper), gy = Look(t.y, k, upper), gz = Look(t.z, k, upper);
    return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(a, gx), _mm512_mul_ps(b, gy)), _mm512_mul_ps(z, gz));
}

// OctaveGather for two groups: group a's four values in the lower half, group b's in the upper.
SYLVA_PERMUTE __m256 OctavePair(const SComponents& t, const SColumnPair& c, __m512i bz, __m512 rz, __m256 s)
{
    const __m512 d00 = CornerPair(t, c.b[0], bz, c.rx0, c.ry0, rz);
    const __m512 d10 = CornerPair(t, c.b[1], bz, c.rx1, c.ry0, rz);
    const __m512 d01 = CornerPair(t, c.b[2], bz, c.rx0, c.ry1, rz);
    const __m512 d11 = CornerPair(t, c.b[3], bz, c.rx1, c.ry1, rz);
    const __m512 layers = Lerp16(c.sy, Lerp16(c.sx, d00, d10), Lerp16(c.sx, d01, d11));
    // The lower layers (quarters 0 and 2) and the upper ones (1 and 3).
    const __m512 split = _mm512_shuffle_f32x4(layers, layers, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256 low = _mm512_castps512_ps256(split);
    const __m256 high = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(split), 1));
    return Lerp8(s, low, high);
}

// Both octaves' height lanes for two groups in 16 lanes: lanes 0 to 7 from a, 8 to 15 from b,
// and the fades, a's in the lower half and b's in the upper (as OctavePair blends the layers).
struct SHeightPair
{
    __m512i bz0, bz1;
    __m512 rz0, rz1;
    __m256 s0, s1;
};

SYLVA_PERMUTE __m512i Join(__m256i lo, __m256i hi) { return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1); }
SYLVA_PERMUTE __m512 Join(__m256 lo, __m256 hi)
{
    return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(lo)), _mm256_castps_pd(hi), 1));
}

SYLVA_PERMUTE SHeightPair HeightPair(const SHeightLanes (&a)[2], const SHeightLanes (&b)[2])
{
    SHeightPair p;
    p.bz0 = Join(a[0].bz, b[0].bz);
    p.bz1 = Join(a[1].bz, b[1].bz);
    p.rz0 = Join(a[0].rz, b[0].rz);
    p.rz1 = Join(a[1].rz, b[1].rz);
    p.s0 = Pair(a[0].s, b[0].s);
    p.s1 = Pair(a[1].s, b[1].s);
    return p;
}

// Both octaves of two groups' lanes at their heights, summed: the lower half the first group's four
// values, the upper half the second's.
SYLVA_PERMUTE __m256 SumPair(const SComponents& t, const SColumnPair* pPair, const SHeightPair& h, __m256 w0, __m256 w1)
{
    const __m256 sum = _mm256_add_ps(_mm256_setzero_ps(),
                                     _mm256_mul_ps(w0, OctavePair(t, pPair[0], h.bz0, h.rz0, h.s0)));
    return _mm256_add_ps(sum, _mm256_mul_ps(w1, OctavePair(t, pPair[1], h.bz1, h.rz1, h.s1)));
}

// The two-octave form of Fractal3D4GatherAtHeights with the gradients held in registers and read
// by permutes, two groups at a time in 16 lanes: the same gradients and the same float operations
// in every lane. An odd block's last group fills both halves at two heights at a time (a ring of
// up to four displaced vertices is one group); an odd last height is stored once.
__attribute__((target("avx512f"))) void Fractal3D4PermuteAtHeights(const float (*pRows)[128],
                                                                   const CGradientNoise::SColumn4* pColumns,
                                                                   int nGroups, float fFrequency, float fAmplitude,
                                                                   const float* pZ, int nHeights, float* pfOut)
{
    const SComponents t{Table64(pRows[0]), Table64(pRows[1]), Table64(pRows[2])};
    const __m256 w0 = _mm256_set1_ps(fAmplitude), w1 = _mm256_mul_ps(w0, _mm256_set1_ps(0.5f));
    const __m128 f01 = _mm_setr_ps(fFrequency, fFrequency * 2.0f, 0.0f, 0.0f);
    constexpr int kBlock = 8;
    SColumnPair aPairs[kBlock];
    const ptrdiff_t nStride = 4 * static_cast<ptrdiff_t>(nGroups);
    for (int g0 = 0; g0 < nGroups; g0 += kBlock)
    {
        const int nBlock = std::min(kBlock, nGroups - g0);
        const int nPairs = nBlock / 2;
        const CGradientNoise::SColumn4* const pBlock = pColumns + 2 * static_cast<ptrdiff_t>(g0);
        for (int k = 0; k < (nBlock + 1) / 2; ++k)
        {
            const int a = 2 * k, b = std::min(2 * k + 1, nBlock - 1);
            ColumnPair(pBlock[2 * a], pBlock[2 * b], aPairs[2 * k]);
            ColumnPair(pBlock[2 * a + 1], pBlock[2 * b + 1], aPairs[2 * k + 1]);
        }
        if (nPairs > 0)
            for (int h = 0; h < nHeights; ++h)
            {
                SHeightLanes ah[2];
                HeightLanes2(pZ[h], f01, ah[0], ah[1]);
                // Each height's lanes in both groups' halves.
                const SHeightPair hp = HeightPair(ah, ah);
                float* pOut = pfOut + h * nStride + 4 * g0;
                for (int k = 0; k < nPairs; ++k, pOut += 8)
                    _mm256_storeu_ps(pOut, SumPair(t, aPairs + 2 * k, hp, w0, w1));
            }
        if (nBlock % 2 == 0)
            continue;
        // The last group, paired with itself: height h in the lower half, h + 1 in the upper.
        const SColumnPair* const pLast = aPairs + 2 * nPairs;
        float* const pOut = pfOut + 4 * (g0 + nBlock - 1);
        for (int h = 0; h < nHeights; h += 2)
        {
            const int h1 = std::min(h + 1, nHeights - 1);
            SHeightLanes ah[2], bh[2];
            HeightLanes2(pZ[h], f01, ah[0], ah[1]);
            HeightLanes2(pZ[h1], f01, bh[0], bh[1]);
            const __m256 out = SumPair(t, pLast, HeightPair(ah, bh), w0, w1);
            _mm_storeu_ps(pOut + h * nStride, _mm256_castps256_ps128(out));
            if (h1 != h)
                _mm_storeu_ps(pOut + h1 * nStride, _mm256_extractf128_ps(out, 1));
        }
    }
}

#undef SYLVA_PERMUTE
#pragma GCC diagnostic pop

#undef SYLVA_GATHER

} // namespace
#endif

bool CGradientNoise::SetWideLanes(bool bWide)
{
#if defined(SYLVA_NOISE_WIDE_LANES)
    const bool bWas = s_bWideAllowed.exchange(bWide, std::memory_order_relaxed);
    s_nLanes.store(LanesAllowed(), std::memory_order_relaxed);
    return bWas;
#else
    (void)bWide;
    return false;
#endif
}

bool CGradientNoise::SetGathers(bool bGathers)
{
#if defined(SYLVA_NOISE_WIDE_LANES)
    const bool bWas = s_bGathersAllowed.exchange(bGathers, std::memory_order_relaxed);
    s_nLanes.store(LanesAllowed(), std::memory_order_relaxed);
    return bWas;
#else
    (void)bGathers;
    return false;
#endif
}

bool CGradientNoise::SetPermutes(bool bPermutes)
{
#if defined(SYLVA_NOISE_WIDE_LANES)
    const bool bWas = s_bPermutesAllowed.exchange(bPermutes, std::memory_order_relaxed);
    s_nLanes.store(LanesAllowed(), std::memory_order_relaxed);
    return bWas;
#else
    (void)bPermutes;
    return false;
#endif
}

void CGradientNoise::Fractal3D4(const SColumn4* pColumns, const SHeight* pHeights, float* pfOut) const
{
#if defined(SYLVA_NOISE_WIDE_LANES)
    if (s_nLanes.load(std::memory_order_relaxed) >= kGather)
        return Fractal3D4Gather(Rows().m_afComponents, pColumns, pHeights, m_nOctaves, m_fAmplitude, pfOut);
#endif
    Fractal3D4Loads(pColumns, pHeights, pfOut);
}

void CGradientNoise::Fractal3D4AtHeight(const SColumn4* pColumns, int nGroups, float z, SHeight* pHeights,
                                        float* pfOut) const
{
    Fractal3D4AtHeights(pColumns, nGroups, &z, 1, pHeights, pfOut);
}

void CGradientNoise::Fractal3D4AtHeights(const SColumn4* pColumns, int nGroups, const float* pZ, int nHeights,
                                         SHeight* pHeights, float* pfOut) const
{
#if defined(SYLVA_NOISE_WIDE_LANES)
    const int nLanes = s_nLanes.load(std::memory_order_relaxed);
    if (nLanes == kPermute && m_nOctaves == 2)
        return Fractal3D4PermuteAtHeights(Rows().m_afComponents, pColumns, nGroups, m_fFrequency, m_fAmplitude, pZ,
                                          nHeights, pfOut);
    if (nLanes >= kGather)
        return Fractal3D4GatherAtHeights(Rows().m_afComponents, pColumns, nGroups, OctaveCount(), m_fFrequency,
                                         m_fAmplitude, pZ, nHeights, pfOut);
#endif
    for (int h = 0; h < nHeights; ++h)
        Fractal3D4AtHeightLoads(pColumns, nGroups, pZ[h], pHeights, pfOut + 4 * static_cast<ptrdiff_t>(h) * nGroups);
}

void CGradientNoise::Fractal3D4AtHeightsOfRing(const SColumn4* pColumns, int nColumns, const float* pZ, int nHeights,
                                               SHeight* pHeights, float* pfOut) const
{
#if defined(SYLVA_NOISE_WIDE_LANES)
    if (s_nLanes.load(std::memory_order_relaxed) == kGather && m_nOctaves == 2 && (nColumns == 3 || nColumns == 5))
    {
        const auto sum = nColumns == 3 ? Fractal3D4GatherAtHeightsPacked<3> : Fractal3D4GatherAtHeightsPacked<5>;
        return sum(Rows().m_afComponents, pColumns, m_fFrequency, m_fAmplitude, pZ, nHeights, pfOut);
    }
#endif
    Fractal3D4AtHeights(pColumns, (nColumns + 3) / 4, pZ, nHeights, pHeights, pfOut);
}

__attribute__((noinline)) void CGradientNoise::Fractal3D4AtHeightLoads(const SColumn4* pColumns, int nGroups, float z,
                                                                       SHeight* pHeights, float* pfOut) const
{
    Height(z, pHeights);
    for (int g = 0; g < nGroups; ++g)
        Fractal3D4Loads(pColumns + static_cast<ptrdiff_t>(g) * OctaveCount(), pHeights, pfOut + 4 * g);
}

__attribute__((noinline)) void CGradientNoise::Fractal3D4Loads(const SColumn4* pColumns, const SHeight* pHeights,
                                                               float* pfOut) const
{
#if defined(SYLVA_NOISE_WIDE_LANES)
    if (s_nLanes.load(std::memory_order_relaxed) == kWide)
        return Fractal3D4Wide(reinterpret_cast<const char*>(Rows().m_afGradient3), pColumns, pHeights, m_nOctaves,
                              m_fAmplitude, pfOut);
#endif
#if defined(__SSE2__)
    const char* pRows = reinterpret_cast<const char*>(Rows().m_afGradient3);
    static_assert(sizeof(SRows::m_afGradient3[0]) == 16, "rows of 16 bytes");
    const __m128i mask = _mm_set1_epi32(kMask);
    __m128 w = _mm_set1_ps(m_fAmplitude), sum = _mm_setzero_ps();
    for (int i = 0; i < m_nOctaves; ++i)
    {
        const SColumn4& c = pColumns[i];
        const SHeight& h = pHeights[i];
        const __m128 rx0 = _mm_load_ps(c.rx0), rx1 = _mm_load_ps(c.rx1), ry0 = _mm_load_ps(c.ry0),
                     ry1 = _mm_load_ps(c.ry1);
        const __m128 rz0 = _mm_set1_ps(h.r0), rz1 = _mm_set1_ps(h.r1);
        const __m128i bz = _mm_set1_epi32(h.b0);
        // The corner's dot products in the lower and the upper layer: the four lanes' gradient
        // rows, transposed. The upper layer's index is the lower one's plus 1 modulo 64 (Height
        // makes b1 so), which is the next row.
        auto corner = [&](const int32_t* pb, __m128 a, __m128 b, __m128& low, __m128& high) __attribute__((always_inline)) {
            alignas(16) uint32_t auiRow[4];
            const __m128i k = _mm_and_si128(_mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(pb)), bz), mask);
            _mm_store_si128(reinterpret_cast<__m128i*>(auiRow), _mm_slli_epi32(k, 4));
            const float* p0 = reinterpret_cast<const float*>(pRows + auiRow[0]);
            const float* p1 = reinterpret_cast<const float*>(pRows + auiRow[1]);
            const float* p2 = reinterpret_cast<const float*>(pRows + auiRow[2]);
            const float* p3 = reinterpret_cast<const float*>(pRows + auiRow[3]);
            const SRows3 gl = Transpose3(_mm_load_ps(p0), _mm_load_ps(p1), _mm_load_ps(p2), _mm_load_ps(p3));
            low = Dot4(gl.x, gl.y, gl.z, a, b, rz0);
            const SRows3 gh = Transpose3(_mm_load_ps(p0 + 4), _mm_load_ps(p1 + 4), _mm_load_ps(p2 + 4), _mm_load_ps(p3 + 4));
            high = Dot4(gh.x, gh.y, gh.z, a, b, rz1);
        };
        __m128 d00l, d00h, d10l, d10h, d01l, d01h, d11l, d11h;
        corner(c.b00, rx0, ry0, d00l, d00h);
        corner(c.b10, rx1, ry0, d10l, d10h);
        corner(c.b01, rx0, ry1, d01l, d01h);
        corner(c.b11, rx1, ry1, d11l, d11h);
        const __m128 sx = _mm_load_ps(c.sx), sy = _mm_load_ps(c.sy);
        const __m128 fLow = Lerp4(sy, Lerp4(sx, d00l, d10l), Lerp4(sx, d01l, d11l));
        const __m128 fHigh = Lerp4(sy, Lerp4(sx, d00h, d10h), Lerp4(sx, d01h, d11h));
        sum = _mm_add_ps(sum, _mm_mul_ps(w, Lerp4(_mm_set1_ps(h.s), fLow, fHigh)));
        w = _mm_mul_ps(w, _mm_set1_ps(0.5f));
    }
    _mm_storeu_ps(pfOut, sum);
#else
    const SRows& rows = Rows();
    for (int l = 0; l < 4; ++l)
    {
        float w = m_fAmplitude, fSum = 0.0f;
        for (int i = 0; i < m_nOctaves; ++i)
        {
            const SColumn4& c4 = pColumns[i];
            const SColumn c{c4.b00[l], c4.b10[l], c4.b01[l], c4.b11[l], c4.rx0[l], c4.rx1[l],
                            c4.ry0[l], c4.ry1[l], c4.sx[l],  c4.sy[l]};
            fSum += w * Noise3D(rows, c, pHeights[i]);
            w *= 0.5f;
        }
        pfOut[l] = fSum;
    }
#endif
}

void CGradientNoise::Fractal2D4(const float (&afX)[4], const float (&afY)[4], float* pfOut) const
{
#if defined(SYLVA_NOISE_WIDE_LANES)
    const int nLanes = s_nLanes.load(std::memory_order_relaxed);
    if (nLanes == kPermute)
        return Fractal2D4Permute(m_pTables->m_aucPermutation, m_pTables->m_afGradient2[0], m_nOctaves, m_fFrequency,
                                 m_fAmplitude, afX, afY, pfOut);
    if (nLanes == kGather)
        return Fractal2D4Gather(m_pTables->m_aucPermutation, m_pTables->m_afGradient2[0], m_nOctaves, m_fFrequency,
                                m_fAmplitude, afX, afY, pfOut);
#endif
    Fractal2D4Lookups(afX, afY, pfOut);
}

__attribute__((noinline)) void CGradientNoise::Fractal2D4Lookups(const float (&afX)[4], const float (&afY)[4],
                                                                 float* pfOut) const
{
#if defined(__SSE2__)
    const uint8_t* p = m_pTables->m_aucPermutation;
    const auto& g = m_pTables->m_afGradient2;
    const __m128 x = _mm_loadu_ps(afX), y = _mm_loadu_ps(afY);
    float f = m_fFrequency;
    __m128 w = _mm_set1_ps(m_fAmplitude), sum = _mm_setzero_ps();
    for (int o = 0; o < m_nOctaves; ++o)
    {
        const __m128 fv = _mm_set1_ps(f);
        __m128i bx0, bx1, by0, by1;
        __m128 rx0, rx1, ry0, ry1;
        Lattice4(_mm_mul_ps(fv, x), bx0, bx1, rx0, rx1);
        Lattice4(_mm_mul_ps(fv, y), by0, by1, ry0, ry1);
        alignas(16) int32_t aX0[4], aX1[4], aY0[4], aY1[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(aX0), bx0);
        _mm_store_si128(reinterpret_cast<__m128i*>(aX1), bx1);
        _mm_store_si128(reinterpret_cast<__m128i*>(aY0), by0);
        _mm_store_si128(reinterpret_cast<__m128i*>(aY1), by1);
        alignas(16) float g00[2][4], g10[2][4], g01[2][4], g11[2][4];
        for (int l = 0; l < 4; ++l)
        {
            const int i = p[aX0[l]], j = p[aX1[l]];
            const int b00 = p[(i + aY0[l]) & kMask], b10 = p[(j + aY0[l]) & kMask], b01 = p[(i + aY1[l]) & kMask],
                      b11 = p[(j + aY1[l]) & kMask];
            for (int k = 0; k < 2; ++k)
            {
                g00[k][l] = g[k][b00];
                g10[k][l] = g[k][b10];
                g01[k][l] = g[k][b01];
                g11[k][l] = g[k][b11];
            }
        }
        auto dot = [](const float (&gk)[2][4], __m128 a, __m128 b) __attribute__((always_inline)) {
            return _mm_add_ps(_mm_mul_ps(a, _mm_load_ps(gk[0])), _mm_mul_ps(b, _mm_load_ps(gk[1])));
        };
        const __m128 sx = Fade4(rx0), sy = Fade4(ry0);
        const __m128 a = Lerp4(sx, dot(g00, rx0, ry0), dot(g10, rx1, ry0));
        const __m128 b = Lerp4(sx, dot(g01, rx0, ry1), dot(g11, rx1, ry1));
        sum = _mm_add_ps(sum, _mm_mul_ps(w, Lerp4(sy, a, b)));
        f *= 2.0f;
        w = _mm_mul_ps(w, _mm_set1_ps(0.5f));
    }
    _mm_storeu_ps(pfOut, sum);
#else
    for (int l = 0; l < 4; ++l)
        pfOut[l] = Fractal2D(afX[l], afY[l]);
#endif
}

float CGradientNoise::Fractal2D(float x, float y) const
{
    float f = m_fFrequency, w = m_fAmplitude, fSum = 0.0f;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        fSum += w * Noise2D(f * x, f * y);
        f *= 2.0f;
        w *= 0.5f;
    }
    return fSum;
}

float CGradientNoise::FractalAtPoint(float (&afPoint)[2]) const
{
    afPoint[0] *= m_fFrequency;
    afPoint[1] *= m_fFrequency;
    float w = m_fAmplitude, fSum = 0.0f;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        fSum += w * Noise2D(afPoint[0], afPoint[1]);
        afPoint[0] *= 2.0f;
        afPoint[1] *= 2.0f;
        w *= 0.5f;
    }
    return fSum;
}

float CGradientNoise::Fractal3D(float x, float y, float z) const
{
    const SRows& rows = Rows();
    float f = m_fFrequency, w = m_fAmplitude, fSum = 0.0f;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        fSum += w * Noise3D(rows, MakeColumn(f * x, f * y), MakeHeight(f * z));
        f *= 2.0f;
        w *= 0.5f;
    }
    return fSum;
}
