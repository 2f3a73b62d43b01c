#pragma once
#include <cstddef>

// Process-wide allocator settings for the compute, made once before the first model is computed.

// Each thread's malloc arena gets its whole heap writable at once (one mprotect instead of one
// per page as it grows, each taken under the process memory lock while the other threads fault
// in their pages), and blocks up to 32 MiB come from the heaps instead of fresh mappings.
// Skins may take kSkinMemoryPercent of the memory the process can have (the smaller of its
// address-space limit and the machine's memory; SkinMemory.h): the rest is left to the nodes,
// the render data and an export's copy of the geometry. Freed skin blocks are kept for the next
// skins of any thread (KeepFreedSkinMemory). Changes no result that fits. Safe to call more than
// once; only the first call acts.
void ConfigureComputeMemory();

// While one lives, memory freed at the top of any thread's heap goes back to the system at once
// instead of staying as the heap's pad: for a stretch that frees much of what another thread
// allocated (a command-line export's load frees the document the file's reading thread parsed,
// whose pages the heap of that thread would keep, since malloc_trim does not shrink the heaps
// of other threads); freed skin blocks are not kept meanwhile (those kept are freed). The pad of
// ConfigureComputeMemory and the keeping come back at the end. Not nested; no
// compute may run meanwhile.
class CFreedMemoryReturnScope
{
public:
    CFreedMemoryReturnScope();
    ~CFreedMemoryReturnScope();
    CFreedMemoryReturnScope(const CFreedMemoryReturnScope&) = delete;
    CFreedMemoryReturnScope& operator=(const CFreedMemoryReturnScope&) = delete;
};

inline constexpr size_t kSkinMemoryPercent = 35;
// The skin memory limit ConfigureComputeMemory sets: kSkinMemoryPercent of what the process may
// have; SIZE_MAX when neither limit is known.
size_t DefaultSkinMemoryLimit();

// The most threads of nWanted that the process can start: each takes its stack and a malloc
// arena of address space, of which the threads may have half of what is left; and no more than
// half the processes the user may still have. At least 1.
int ThreadsTheProcessCanStart(int nWanted);
