#pragma once
// Bitwise equality of short runs of words, for answers kept by the words they came from.

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SameWordsLanes {
#if defined(__SSE2__)
// The lanes of the groups of four words from word W on that lie wholly below N: all ones where
// every group's words agree.
template <size_t W, size_t N>
inline __m128i Groups(const float* pA, const float* pB)
{
    const __m128i same = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pA + W)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(pB + W)));
    if constexpr (W + 8 <= N)
        return _mm_and_si128(same, Groups<W + 4, N>(pA, pB));
    else
        return same;
}
#endif
// Words W to N - 1 one by one.
template <size_t W, size_t N>
inline bool SameTail(const float* pA, const float* pB)
{
    if constexpr (W == N)
        return true;
    else
    {
        uint32_t uA = 0, uB = 0;
        std::memcpy(&uA, pA + W, sizeof uA);
        std::memcpy(&uB, pB + W, sizeof uB);
        return uA == uB && SameTail<W + 1, N>(pA, pB);
    }
}
}  // namespace SameWordsLanes

// Whether the N words at pA are those at pB, bit for bit (memcmp's equality: 0 and -0 differ,
// a NaN equals its own bits): four words a compare, the words past the last group one by one.
template <size_t N>
inline bool SameWords(const float* pA, const float* pB)
{
#if defined(__SSE2__)
    static_assert(N >= 4, "at least one group of four words");
    return _mm_movemask_epi8(SameWordsLanes::Groups<0, N>(pA, pB)) == 0xFFFF &&
           SameWordsLanes::SameTail<N / 4 * 4, N>(pA, pB);
#else
    return std::memcmp(pA, pB, N * sizeof(float)) == 0;
#endif
}
