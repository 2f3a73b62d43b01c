#include "dadedor/tree_model/ComputeMemory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "dadedor/node_core/SkinMemory.h"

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
        SetSkinMemoryLimit(DefaultSkinMemoryLimit());
    });
}

CFreedMemoryReturnScope::CFreedMemoryReturnScope()
{
    mallopt(M_TOP_PAD, 0);
}

CFreedMemoryReturnScope::~CFreedMemoryReturnScope()
{
    mallopt(M_TOP_PAD, kComputeTopPad);
}
