#include "dadedor/tree_model/ComputeMemory.h"

#include <malloc.h>

#include <mutex>

void ConfigureComputeMemory()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        // A pad of a whole per-thread heap (64 MiB) makes a new heap writable in one step.
        // Setting it turns off glibc's sliding mmap threshold, so the threshold is fixed at
        // the sliding one's ceiling.
        mallopt(M_TOP_PAD, 64 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    });
}
