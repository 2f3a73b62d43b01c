#pragma once
// Asks for the cache lines of a byte range ahead of the loads and stores that use it: a node's
// object and its skin block are touched again a whole compute after their last use, long out of
// the caches, and a skin's rings are too short for the hardware to see the stream before the
// stores reach it. Three hints: Line into the first level cache (prefetcht0) and LineToL2 into
// the second only (prefetcht1), read hints in every x86-64 (on one core the line arrives
// unshared, so the store needs no second request); LineForWrite (prefetchw) asks for the line
// owned. Only a hint: it reads and writes nothing, and a range past a block's end does not
// fault. On x86-64 it is an asm statement, which the optimiser keeps where it is written;
// elsewhere the compiler's prefetch builtin (read at locality 3 and 2, write at 3).
#include <cstddef>
#include <cstdint>

namespace CachePrefetch {

inline void Line(uintptr_t u)
{
#if defined(__GNUC__) && defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(u)));
#else
    __builtin_prefetch(reinterpret_cast<const void*>(u), 0, 3);
#endif
}

// A hint into the second level cache only (prefetcht1), for a block written or read well after
// the hint: a long run of first-level hints waits on the misses it has in flight, and on an Ice
// Lake server a run of these waits less.
inline void LineToL2(uintptr_t u)
{
#if defined(__GNUC__) && defined(__x86_64__)
    asm volatile("prefetcht1 %0" : : "m"(*reinterpret_cast<const char*>(u)));
#else
    __builtin_prefetch(reinterpret_cast<const void*>(u), 0, 2);
#endif
}

// A write hint (prefetchw): the line arrives owned, as the store that follows asks for it,
// wherever it was last written. For the AVX2 writers: no processor with AVX2 faults on it (the
// first ones run it as a no-op).
inline void LineForWrite(uintptr_t u)
{
#if defined(__GNUC__) && defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*reinterpret_cast<const char*>(u)));
#else
    __builtin_prefetch(reinterpret_cast<const void*>(u), 1, 3);
#endif
}

// Sixteen lines a step while the range has them, then eight once, then two (a skin's rings
// span several), each by Hint. The step's test reads one pointer: against the last line that
// starts a whole step.
template <void (*Hint)(uintptr_t)>
inline void LinesBy(const void* p, size_t uBytes)
{
    const uintptr_t uEnd = reinterpret_cast<uintptr_t>(p) + uBytes;
    uintptr_t u = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(63);
    if (uEnd > 15 * 64)
        for (const uintptr_t uLastStep = uEnd - 15 * 64; u < uLastStep; u += 16 * 64)
            for (uintptr_t uLine = 0; uLine < 16 * 64; uLine += 64)
                Hint(u + uLine);
    if (u + 7 * 64 < uEnd)
    {
        for (uintptr_t uLine = 0; uLine < 8 * 64; uLine += 64)
            Hint(u + uLine);
        u += 8 * 64;
    }
    for (; u + 64 < uEnd; u += 128)
    {
        Hint(u);
        Hint(u + 64);
    }
    if (u < uEnd)
        Hint(u);
}

inline void Lines(const void* p, size_t uBytes) { LinesBy<Line>(p, uBytes); }

// Lines into the second level cache only.
inline void LinesToL2(const void* p, size_t uBytes) { LinesBy<LineToL2>(p, uBytes); }

// Lines by write hints.
inline void LinesForWrite(const void* p, size_t uBytes) { LinesBy<LineForWrite>(p, uBytes); }

// The lines of nCount elements from p.
template <typename T>
inline void Elements(const T* p, size_t nCount)
{
    Lines(p, nCount * sizeof(T));
}

// The lines of nCount elements from p, into the second level cache only.
template <typename T>
inline void ElementsToL2(const T* p, size_t nCount)
{
    LinesToL2(p, nCount * sizeof(T));
}

// The lines of nCount elements from p, by write hints.
template <typename T>
inline void ElementsForWrite(const T* p, size_t nCount)
{
    LinesForWrite(p, nCount * sizeof(T));
}

// The lines of the element at p, one hint per 64 bytes of it from its first byte, without a
// loop: calls for consecutive elements ask for every line of them.
template <typename T>
inline void Element(const T* p)
{
    const uintptr_t u = reinterpret_cast<uintptr_t>(p);
    for (size_t uOffset = 0; uOffset < sizeof(T); uOffset += 64)
        Line(u + uOffset);
}

// Every line of the element at p wherever it starts: Element's hints and one for its last byte
// (an element that starts inside a line can end in a line past Element's last hint).
template <typename T>
inline void WholeElement(const T* p)
{
    Element(p);
    Line(reinterpret_cast<uintptr_t>(p) + sizeof(T) - 1);
}

// The lines of two byte ranges (either empty: no start or no bytes), uPer a call (Ask) from the
// first range's first line, then the second's, each by Hint: Of spreads them over uSteps calls.
template <void (*Hint)(uintptr_t)>
struct SLinesSpread
{
    uintptr_t u = 0, uEnd = 0, uNext = 0, uNextEnd = 0;
    size_t uPer = 0;

    static SLinesSpread Of(const void* pFirst, size_t uFirstBytes, const void* pSecond, size_t uSecondBytes,
                           size_t uSteps)
    {
        SLinesSpread a;
        const auto range = [](const void* p, size_t uBytes, uintptr_t& uFrom, uintptr_t& uTo) {
            const uintptr_t uStart = reinterpret_cast<uintptr_t>(p);
            uFrom = uStart & ~uintptr_t(63);
            uTo = uStart != 0 && uBytes > 0 ? uStart + uBytes : uFrom;
        };
        range(pFirst, uFirstBytes, a.u, a.uEnd);
        range(pSecond, uSecondBytes, a.uNext, a.uNextEnd);
        const size_t uLines = (a.uEnd - a.u + 63) / 64 + (a.uNextEnd - a.uNext + 63) / 64;
        a.uPer = uSteps > 0 ? (uLines + uSteps - 1) / uSteps : uLines;
        return a;
    }
    // The next uPer lines: where the range it is in ends, the rest of them from the next range's.
    __attribute__((always_inline)) void Ask()
    {
        size_t uLeft = uPer;
        for (; uLeft > 0 && u < uEnd; --uLeft, u += 64)
            Hint(u);
        if (u >= uEnd)
        {
            u = uNext;
            uEnd = uNextEnd;
            uNext = uNextEnd;
            for (; uLeft > 0 && u < uEnd; --uLeft, u += 64)
                Hint(u);
        }
    }
};

}  // namespace CachePrefetch
