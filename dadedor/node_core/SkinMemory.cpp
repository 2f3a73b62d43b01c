#include "dadedor/node_core/SkinMemory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
std::atomic<size_t> s_uInUse{0};
std::atomic<size_t> s_uLimit{SIZE_MAX};
}  // namespace

void SetSkinMemoryLimit(size_t uBytes)
{
    s_uLimit.store(uBytes);
}

size_t GetSkinMemoryLimit()
{
    return s_uLimit.load();
}

size_t GetSkinMemoryInUse()
{
    return s_uInUse.load();
}

namespace
{
// Counts nBytes against the limit; throws CSkinMemoryExceeded past it. In line: every block
// a first compute takes passes here.
inline __attribute__((always_inline)) void CountSkinMemory(size_t nBytes)
{
    const size_t uLimit = s_uLimit.load(std::memory_order_relaxed);
    const size_t uBefore = s_uInUse.fetch_add(nBytes, std::memory_order_relaxed);
    if (nBytes > uLimit || uBefore > uLimit - nBytes)
    {
        s_uInUse.fetch_sub(nBytes, std::memory_order_relaxed);
        const size_t uRequested = uBefore > SIZE_MAX - nBytes ? SIZE_MAX : uBefore + nBytes;
        throw CSkinMemoryExceeded(uRequested, uLimit);
    }
}

// A slab of lasting blocks: kSlabBytes aligned to kSlabBytes (a block larger than a slab gets a
// mapping of its own, aligned alike), this header first, the blocks one after the other. The
// slab of a block is its address rounded down to kSlabBytes.
constexpr size_t kSlabBytes = size_t(1) << 20;
constexpr size_t kBlockAlign = 16;

struct SSlab
{
    size_t m_uMapped;  // bytes mapped from the slab's start
    size_t m_uUsed;    // bytes handed out from the start, this header included
    size_t m_uLive;    // blocks not freed yet
};
constexpr size_t kSlabHeader = (sizeof(SSlab) + kBlockAlign - 1) / kBlockAlign * kBlockAlign;

std::mutex s_slabMutex;
SSlab* s_pOpenSlab = nullptr;  // the slab new blocks are cut from
size_t s_uSlabBytesMapped = 0;

size_t RoundUp(size_t n, size_t m)
{
    return (n + m - 1) / m * m;
}

// Maps uBytes (a multiple of kSlabBytes) at an address aligned to kSlabBytes, or null.
SSlab* MapSlab(size_t uBytes)
{
    const size_t uTotal = uBytes + kSlabBytes;
    void* pMapped = mmap(nullptr, uTotal, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pMapped == MAP_FAILED)
        return nullptr;
    const uintptr_t uStart = reinterpret_cast<uintptr_t>(pMapped);
    const uintptr_t uAligned = RoundUp(uStart, kSlabBytes);
    if (uAligned > uStart)
        munmap(pMapped, uAligned - uStart);
    if (uStart + uTotal > uAligned + uBytes)
        munmap(reinterpret_cast<void*>(uAligned + uBytes), uStart + uTotal - (uAligned + uBytes));
    auto* pSlab = reinterpret_cast<SSlab*>(uAligned);
    pSlab->m_uMapped = uBytes;
    pSlab->m_uUsed = kSlabHeader;
    pSlab->m_uLive = 0;
    s_uSlabBytesMapped += uBytes;
    return pSlab;
}

void UnmapSlab(SSlab* pSlab)
{
    s_uSlabBytesMapped -= pSlab->m_uMapped;
    munmap(pSlab, pSlab->m_uMapped);
}
}  // namespace

void* TakeLastingSkinMemory(size_t nBytes)
{
    CountSkinMemory(nBytes);
    const size_t uSize = RoundUp(nBytes == 0 ? 1 : nBytes, kBlockAlign);
    std::lock_guard<std::mutex> lock(s_slabMutex);
    if (kSlabHeader + uSize > kSlabBytes)
    {
        SSlab* pOwn = MapSlab(RoundUp(kSlabHeader + uSize, kSlabBytes));
        if (pOwn == nullptr)
        {
            s_uInUse.fetch_sub(nBytes, std::memory_order_relaxed);
            throw std::bad_alloc();
        }
        pOwn->m_uUsed = pOwn->m_uMapped;
        pOwn->m_uLive = 1;
        return reinterpret_cast<unsigned char*>(pOwn) + kSlabHeader;
    }
    if (s_pOpenSlab == nullptr || s_pOpenSlab->m_uUsed + uSize > s_pOpenSlab->m_uMapped)
    {
        SSlab* pNew = MapSlab(kSlabBytes);
        if (pNew == nullptr)
        {
            s_uInUse.fetch_sub(nBytes, std::memory_order_relaxed);
            throw std::bad_alloc();
        }
        // The slab it replaces goes with its last block; one without blocks goes now.
        if (s_pOpenSlab != nullptr && s_pOpenSlab->m_uLive == 0)
            UnmapSlab(s_pOpenSlab);
        s_pOpenSlab = pNew;
    }
    unsigned char* pBlock = reinterpret_cast<unsigned char*>(s_pOpenSlab) + s_pOpenSlab->m_uUsed;
    s_pOpenSlab->m_uUsed += uSize;
    ++s_pOpenSlab->m_uLive;
    return pBlock;
}

void GiveLastingSkinMemory(void* pBlock, size_t nBytes)
{
    if (pBlock == nullptr)
        return;
    s_uInUse.fetch_sub(nBytes, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(s_slabMutex);
    auto* pSlab = reinterpret_cast<SSlab*>(reinterpret_cast<uintptr_t>(pBlock) / kSlabBytes * kSlabBytes);
    if (--pSlab->m_uLive != 0)
        return;
    if (pSlab != s_pOpenSlab)
    {
        UnmapSlab(pSlab);
        return;
    }
    // Cut again from its start; the pages past the first go back meanwhile.
    static const size_t s_uPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t uFirstPage = reinterpret_cast<uintptr_t>(pSlab) + s_uPage;
    const uintptr_t uUsedEnd = RoundUp(reinterpret_cast<uintptr_t>(pSlab) + pSlab->m_uUsed, s_uPage);
    if (uUsedEnd > uFirstPage)
        madvise(reinterpret_cast<void*>(uFirstPage), uUsedEnd - uFirstPage, MADV_DONTNEED);
    pSlab->m_uUsed = kSlabHeader;
}

size_t GetLastingSkinMemoryMapped()
{
    std::lock_guard<std::mutex> lock(s_slabMutex);
    return s_uSlabBytesMapped;
}

namespace
{
// A heap grows at its top, whose pages were never touched: faulting them in one at a time
// costs about twice what one MADV_POPULATE_WRITE of the same pages costs. A block that ends in
// such memory gets its pages and the next kPopulateAhead bytes (the heap's top, where the
// thread's next blocks come from) populated in one call; a thread's populated stretch is
// [t_uPopulatedBegin, t_uPopulatedEnd). A block in memory used before (a page of it that the
// allocator's headers do not touch is there already) costs one residency check.
constexpr uintptr_t kPopulateAhead = uintptr_t(1) << 20;
thread_local uintptr_t t_uPopulatedBegin = 0;
thread_local uintptr_t t_uPopulatedEnd = 0;
// Most blocks that end past the populated stretch lie in pages the allocator's other blocks
// touched already. One residency check reads the pages from the probe up to kResidentScan
// bytes on, and the resident run found is kept as [t_uResidentBegin, t_uResidentEnd): the next
// blocks probed in it need no check. ReturnFreePages, which gives pages of the heaps back,
// and the end of keeping (the heaps may give pages back meanwhile) count a new epoch that drops
// every thread's stretches.
constexpr uintptr_t kResidentScan = uintptr_t(2) << 20;
thread_local uintptr_t t_uResidentBegin = 0;
thread_local uintptr_t t_uResidentEnd = 0;
std::atomic<unsigned> s_uPageEpoch{0};
thread_local unsigned t_uPageEpoch = 0;

// New heap memory is asked for in huge pages where the system gives them on request: the
// kernel's work per page, not the clearing, is most of a first compute's time in the kernel
// (here 148 MB took a tenth of the kernel's time in 2 MiB pages that it took in 4 KiB pages).
// The advice goes from the block up to the next kHeapAlign boundary, the end of an allocator
// heap other than the main one, so that the allocator's own first writes ahead of the block get
// huge pages too; a block of half a heap or more is mapped on its own and advised alone. The
// main heap ends at the program break instead: a block in it is advised up to the break (after
// the heap grew, from the end advised before), so that the pages the heap's other blocks write
// before the next skin block reaches them are advised too. Advised up to a kHeapAlign boundary
// only, the stretch past it took 4 KiB pages: 2 MiB of them for each 64 MiB of the heap. A
// thread's advised stretch is [t_uAdvisedBegin, t_uAdvisedEnd).
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
constexpr uintptr_t kHeapAlign = uintptr_t(64) << 20;
thread_local uintptr_t t_uAdvisedBegin = 0;
thread_local uintptr_t t_uAdvisedEnd = 0;

// The break at the start (before the program's own allocations): the main heap's blocks lie
// from there up to the break. 0 while the statics are made, or where the system has no break.
const uintptr_t s_uBreakAtStart = [] {
    const uintptr_t uBreak = reinterpret_cast<uintptr_t>(sbrk(0));
    return uBreak == uintptr_t(-1) ? uintptr_t(0) : uBreak;
}();

// The break, when uBegin lies in the main heap; else 0.
uintptr_t MainHeapBreak(uintptr_t uBegin)
{
    if (s_uBreakAtStart == 0 || uBegin < s_uBreakAtStart)
        return 0;
    const uintptr_t uBreak = reinterpret_cast<uintptr_t>(sbrk(0));
    return uBegin < uBreak ? uBreak : 0;
}

void AdviseHugePages(uintptr_t uBegin, uintptr_t uEnd, size_t nBlockBytes)
{
#if defined(MADV_HUGEPAGE)
    if (uBegin >= t_uAdvisedBegin && uEnd <= t_uAdvisedEnd)
        return;
    const uintptr_t uBreak = MainHeapBreak(uBegin);
    uintptr_t uFrom = uBegin;
    if (uBreak != 0 && t_uAdvisedEnd >= s_uBreakAtStart && t_uAdvisedEnd < uBegin)
        uFrom = t_uAdvisedEnd;
    uFrom = uFrom / kHugePage * kHugePage;
    // The main heap is advised up to the break: what lies past it is advised once the heap grew
    // there (advice past it would fail and leave the stretch it reaches unadvised).
    if (uBreak != 0 && uFrom >= t_uAdvisedBegin && uBreak <= t_uAdvisedEnd)
        return;
    const uintptr_t uTo = uBreak != 0 ? uBreak : nBlockBytes >= kHeapAlign / 2 ? uEnd : RoundUp(uEnd, kHeapAlign);
    // An unmapped stretch in the range (past another heap's end) fails the call and leaves the
    // mapped ones advised; the heap may grow there later, so then only [uBegin, uEnd) counts.
    const bool bAll = madvise(reinterpret_cast<void*>(uFrom), uTo - uFrom, MADV_HUGEPAGE) == 0;
    t_uAdvisedBegin = uFrom;
    t_uAdvisedEnd = bAll ? uTo : uEnd;
#else
    (void)uBegin;
    (void)uEnd;
    (void)nBlockBytes;
#endif
}

#if defined(MADV_POPULATE_WRITE) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// PopulateNewBlock past its stretches: the residency check, then the populating.
__attribute__((noinline)) void ProbeAndPopulate(uintptr_t uBegin, uintptr_t uEnd, uintptr_t uProbe, size_t nBytes,
                                                uintptr_t uPage)
{
    unsigned char aucResident[kResidentScan / 4096];
    const size_t nScan = std::min<size_t>(sizeof(aucResident), kResidentScan / uPage);
    // Past the end of the mapping the call fails: then half the pages are read, until the scan
    // ends inside the mapping. The run found then reaches at least half way to its end, so
    // that the blocks cut there next need no check of their own (one page a check would take
    // two calls for each block near the end of the heap).
    size_t nPages = nScan;
    while (mincore(reinterpret_cast<void*>(uProbe), nPages * uPage, aucResident) != 0)
    {
        if (nPages == 1 || errno != ENOMEM)
            return;
        nPages /= 2;
    }
    // The resident run from the probe, eight pages a step while all eight are there.
    size_t nRun = 0;
    constexpr uint64_t kAllResident = 0x0101010101010101ull;
    for (uint64_t uEight = 0; nRun + 8 <= nPages; nRun += 8)
    {
        std::memcpy(&uEight, aucResident + nRun, sizeof(uEight));
        if ((uEight & kAllResident) != kAllResident)
            break;
    }
    while (nRun < nPages && (aucResident[nRun] & 1) != 0)
        ++nRun;
    if (nRun > 0)
    {
        const bool bJoins = uProbe >= t_uResidentBegin && uProbe <= t_uResidentEnd;
        if (!bJoins)
            t_uResidentBegin = uProbe;
        t_uResidentEnd = uProbe + nRun * uPage;
        return;
    }
    const bool bContinues = uBegin >= t_uPopulatedBegin && uBegin <= t_uPopulatedEnd;
    const uintptr_t uFrom = bContinues ? t_uPopulatedEnd : uBegin;
    const uintptr_t uTo = RoundUp(uEnd + kPopulateAhead, kHugePage);
    AdviseHugePages(uFrom, uTo, nBytes);
    // Past the end of the heap's mapping the call fails after populating what lies before:
    // the block, but how much of the heap after it is unknown (the heap may grow there later).
    const bool bAhead = madvise(reinterpret_cast<void*>(uFrom), uTo - uFrom, MADV_POPULATE_WRITE) == 0;
    if (!bContinues)
        t_uPopulatedBegin = uBegin;
    t_uPopulatedEnd = bAhead ? uTo : uEnd;
}
#endif

void PopulateNewBlock(const void* pBlock, size_t nBytes)
{
#if defined(MADV_POPULATE_WRITE) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    static const uintptr_t s_uPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The page size is a power of two: the block's pages by a mask, not a division.
    const uintptr_t uPageMask = ~(s_uPage - 1);
    const uintptr_t uBegin = reinterpret_cast<uintptr_t>(pBlock) & uPageMask;
    const uintptr_t uEnd = (reinterpret_cast<uintptr_t>(pBlock) + nBytes + s_uPage - 1) & uPageMask;
    const unsigned uEpoch = s_uPageEpoch.load(std::memory_order_relaxed);
    if (uEpoch != t_uPageEpoch)
    {
        t_uPageEpoch = uEpoch;
        t_uPopulatedBegin = t_uPopulatedEnd = t_uResidentBegin = t_uResidentEnd = 0;
    }
    if (uEnd >= t_uPopulatedBegin && uEnd < t_uPopulatedEnd)
        return;
    // The allocator writes the next chunk's header just past the block, which can touch the
    // page after it or the block's last page: a block of three pages or more is probed at its
    // last page but one.
    const uintptr_t uProbe = uEnd - uBegin >= 3 * s_uPage ? uEnd - 2 * s_uPage : uEnd;
    if (uProbe >= t_uResidentBegin && uProbe < t_uResidentEnd)
        return;
    ProbeAndPopulate(uBegin, uEnd, uProbe, nBytes, s_uPage);
#else
    (void)pBlock;
    (void)nBytes;
#endif
}
}  // namespace

namespace
{
// Freed skin blocks kept for the next skins, which any thread may take: the allocator's heaps
// are per thread, and a thread that builds more skins of the next model than of the closed one
// would otherwise take new pages while the closed model's pages lie free in the other threads'
// heaps. Blocks by usable size; a kept block's first word links the next of its size.
struct SKeptBlocks
{
    std::mutex m_mutex;
    std::map<size_t, void*> m_mapFirst;
    size_t m_uBytes = 0;
    bool m_bKeep = false;
    // Whether m_mapFirst holds a block, stored under the lock and read without it: a first
    // compute takes every block new and need not lock for each.
    std::atomic<bool> m_bAny{false};
};

inline __attribute__((always_inline)) SKeptBlocks& KeptBlocks()
{
    // Never destroyed: skins of static objects are freed after the statics of this file.
    static SKeptBlocks* s_pKept = new SKeptBlocks;
    return *s_pKept;
}

// Kept bytes: at most 256 MiB and a quarter of the skin memory limit, so that a process given
// little memory leaves what it freed to its other allocations.
size_t MostKeptBytes()
{
    return std::min(size_t(256) << 20, s_uLimit.load(std::memory_order_relaxed) / 4);
}
// A kept block serves a request of up to a quarter fewer bytes.
size_t MostUsableFor(size_t nBytes)
{
    return nBytes + nBytes / 4;
}

// Unlinks the first block of it; the lock held.
void* UnlinkFirst(SKeptBlocks& kept, std::map<size_t, void*>::iterator it)
{
    void* pBlock = it->second;
    void* pNext = nullptr;
    std::memcpy(&pNext, pBlock, sizeof(pNext));
    kept.m_uBytes -= it->first;
    if (pNext != nullptr)
        it->second = pNext;
    else
        kept.m_mapFirst.erase(it);
    kept.m_bAny.store(!kept.m_mapFirst.empty(), std::memory_order_relaxed);
    return pBlock;
}

// A kept block for nBytes, or null. A miss hands the kept block next below that size to the
// allocator, so that blocks of sizes no longer asked for do not pile up while skins grow.
void* TakeKeptBlock(size_t nBytes)
{
    SKeptBlocks& kept = KeptBlocks();
    if (!kept.m_bAny.load(std::memory_order_relaxed))
        return nullptr;
    void* pStale = nullptr;
    {
        std::lock_guard<std::mutex> lock(kept.m_mutex);
        if (kept.m_mapFirst.empty())
            return nullptr;
        auto it = kept.m_mapFirst.lower_bound(nBytes);
        if (it != kept.m_mapFirst.end() && it->first <= MostUsableFor(nBytes))
            return UnlinkFirst(kept, it);
        if (it != kept.m_mapFirst.begin())
            pStale = UnlinkFirst(kept, std::prev(it));
    }
    std::free(pStale);
    return nullptr;
}

// Keeps a freed block; false when it is not kept (keeping off, or the kept bytes at their most).
bool KeepBlock(void* pBlock)
{
    SKeptBlocks& kept = KeptBlocks();
    const size_t uUsable = malloc_usable_size(pBlock);
    if (uUsable < sizeof(void*))
        return false;
    std::lock_guard<std::mutex> lock(kept.m_mutex);
    if (!kept.m_bKeep || kept.m_uBytes + uUsable > MostKeptBytes())
        return false;
    void*& pFirst = kept.m_mapFirst[uUsable];
    std::memcpy(pBlock, &pFirst, sizeof(pFirst));
    pFirst = pBlock;
    kept.m_uBytes += uUsable;
    kept.m_bAny.store(true, std::memory_order_relaxed);
    return true;
}

// Frees every kept block.
void FreeKeptBlocks()
{
    SKeptBlocks& kept = KeptBlocks();
    std::map<size_t, void*> mapFirst;
    {
        std::lock_guard<std::mutex> lock(kept.m_mutex);
        mapFirst.swap(kept.m_mapFirst);
        kept.m_uBytes = 0;
        kept.m_bAny.store(false, std::memory_order_relaxed);
    }
    for (const auto& [uUsable, pFirst] : mapFirst)
        for (void* pBlock = pFirst; pBlock != nullptr;)
        {
            void* pNext = nullptr;
            std::memcpy(&pNext, pBlock, sizeof(pNext));
            std::free(pBlock);
            pBlock = pNext;
        }
}
}  // namespace

void KeepFreedSkinMemory(bool bKeep)
{
    SKeptBlocks& kept = KeptBlocks();
    {
        std::lock_guard<std::mutex> lock(kept.m_mutex);
        kept.m_bKeep = bKeep;
    }
    if (!bKeep)
    {
        FreeKeptBlocks();
        s_uPageEpoch.fetch_add(1, std::memory_order_relaxed);
    }
}

size_t GetKeptSkinMemory()
{
    SKeptBlocks& kept = KeptBlocks();
    std::lock_guard<std::mutex> lock(kept.m_mutex);
    return kept.m_uBytes;
}

void* TakeSkinMemory(size_t nBytes, bool bZero)
{
    CountSkinMemory(nBytes);
    if (void* pKept = TakeKeptBlock(nBytes))
    {
        if (bZero)
            std::memset(pKept, 0, nBytes);
        return pKept;
    }
    void* pBlock = bZero ? std::calloc(nBytes, 1) : std::malloc(nBytes);
    if (pBlock == nullptr)
    {
        s_uInUse.fetch_sub(nBytes, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    PopulateNewBlock(pBlock, nBytes);
    return pBlock;
}

void GiveSkinMemory(void* pBlock, size_t nBytes)
{
    if (pBlock == nullptr)
        return;
    if (!KeepBlock(pBlock))
        std::free(pBlock);
    s_uInUse.fetch_sub(nBytes, std::memory_order_relaxed);
}

void GrowMainHeapAhead()
{
#if defined(MADV_HUGEPAGE) && defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33) &&                        \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (s_uBreakAtStart == 0)
        return;
    // A request above the top's size (the main heap's, mallinfo2's keepcost) that no free
    // block fits grows the heap by the request and the pad: the allocator writes the block's
    // header, below the old break, and the new top's a few bytes past it, nothing else. A free
    // block that fits is held while the next request tries.
    const uintptr_t uBefore = reinterpret_cast<uintptr_t>(sbrk(0));
    void* apHeld[16] = {};
    uintptr_t uAfter = uBefore;
    for (void*& pHeld : apHeld)
    {
        const size_t uTop = mallinfo2().keepcost;
        if (uTop > (size_t(16) << 20) || (pHeld = std::malloc(uTop + 64)) == nullptr)
            break;
        uAfter = reinterpret_cast<uintptr_t>(sbrk(0));
        if (uAfter != uBefore)
            break;
    }
    if (uAfter > uBefore && uBefore % static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) == 0)
        madvise(reinterpret_cast<void*>(uBefore), uAfter - uBefore, MADV_HUGEPAGE);
    for (void* pHeld : apHeld)
        std::free(pHeld);
    // The free may give the top's end back: the advice counts up to the break.
    const uintptr_t uBreak = reinterpret_cast<uintptr_t>(sbrk(0));
    if (uAfter > uBefore && uBreak > uBefore)
    {
        t_uAdvisedBegin = uBefore;
        t_uAdvisedEnd = std::min(uAfter, uBreak);
    }
#endif
}

void ReturnFreePages()
{
    FreeKeptBlocks();
    s_uPageEpoch.fetch_add(1, std::memory_order_relaxed);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    malloc_trim(0);
#endif
}
