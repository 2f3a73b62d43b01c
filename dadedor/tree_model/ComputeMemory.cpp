#include "dadedor/tree_model/ComputeMemory.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "dadedor/node_core/SkinMemory.h"
#include "lumcommon_source/LumProcessMemory.h"

size_t DefaultSkinMemoryLimit()
{
    size_t uSpace = SIZE_MAX;
    struct rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        uSpace = static_cast<size_t>(limit.rlim_cur);
    const long nPages = sysconf(_SC_PHYS_PAGES);
    const long nPageSize = sysconf(_SC_PAGESIZE);
    if (nPages > 0 && nPageSize > 0)
        uSpace = std::min(uSpace, static_cast<size_t>(nPages) * static_cast<size_t>(nPageSize));
    return uSpace == SIZE_MAX ? SIZE_MAX : uSpace / 100 * kSkinMemoryPercent;
}

namespace
{
// A pad of a whole per-thread heap (64 MiB) makes a new heap writable in one step.
constexpr int kComputeTopPad = 64 << 20;
}  // namespace

void ConfigureComputeMemory()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        // Setting the pad turns off glibc's sliding mmap threshold, so the threshold is fixed
        // at the sliding one's ceiling.
        mallopt(M_TOP_PAD, kComputeTopPad);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        GrowMainHeapAhead();
        SetSkinMemoryLimit(DefaultSkinMemoryLimit());
        KeepFreedSkinMemory(true);
    });
}

CFreedMemoryReturnScope::CFreedMemoryReturnScope()
{
    mallopt(M_TOP_PAD, 0);
    KeepFreedSkinMemory(false);
}

CFreedMemoryReturnScope::~CFreedMemoryReturnScope()
{
    mallopt(M_TOP_PAD, kComputeTopPad);
    KeepFreedSkinMemory(true);
}

int ThreadsTheProcessCanStart(int nWanted)
{
    // glibc reserves 64 MiB of address space for each thread's arena.
    constexpr size_t kArenaBytes = size_t(64) << 20;
    size_t uStack = size_t(8) << 20;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0)
    {
        pthread_attr_getstacksize(&attr, &uStack);
        pthread_attr_destroy(&attr);
    }
    long long nCap = nWanted;
    const size_t uLeft = LumMemoryLeft();
    if (uLeft != SIZE_MAX)
        nCap = std::min<long long>(nCap, static_cast<long long>(uLeft / 2 / (uStack + kArenaBytes)));
    rlimit processes{};
    if (getrlimit(RLIMIT_NPROC, &processes) == 0 && processes.rlim_cur != RLIM_INFINITY)
        nCap = std::min<long long>(nCap, static_cast<long long>(processes.rlim_cur / 2));
    return static_cast<int>(std::max<long long>(nCap, 1));
}
