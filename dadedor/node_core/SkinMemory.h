#pragma once
// The storage of every skin (vertex blocks and index lists of CNodeSkin) counts against one
// process-wide limit, checked before the storage is taken: a compute that would pass it stops
// with CSkinMemoryExceeded instead of running the process out of memory. A failed allocation
// throws std::bad_alloc. Any thread.
#include <cstddef>
#include <new>

class CSkinMemoryExceeded : public std::bad_alloc
{
public:
    CSkinMemoryExceeded(size_t uRequested, size_t uLimit) : m_uRequested(uRequested), m_uLimit(uLimit) {}
    const char* what() const noexcept override { return "skin memory limit exceeded"; }
    // The bytes skins would hold with the refused block, and the limit.
    size_t m_uRequested;
    size_t m_uLimit;
};

// The limit in bytes; no limit (the default) is SIZE_MAX.
void SetSkinMemoryLimit(size_t uBytes);
size_t GetSkinMemoryLimit();
// Bytes that skins hold now.
size_t GetSkinMemoryInUse();

// A block of nBytes (zeroed when bZero) counted against the limit; throws CSkinMemoryExceeded
// past the limit and std::bad_alloc when the allocation fails. Never null.
void* TakeSkinMemory(size_t nBytes, bool bZero);
// Frees a block of TakeSkinMemory (null: nothing) and uncounts its nBytes.
void GiveSkinMemory(void* pBlock, size_t nBytes);
// With bKeep, blocks that GiveSkinMemory frees are kept (up to 256 MiB and a quarter of the
// limit) for TakeSkinMemory of any thread, which takes one whose size fits before it allocates:
// a model computed after another was closed reuses its pages, whichever threads build which
// skins. Off by default; turning it off frees the kept blocks, and ReturnFreePages frees them
// too. Contents of a kept block are those of the skin it served (zeroed when the taker asks for
// zeroes).
void KeepFreedSkinMemory(bool bKeep);
// Bytes of the blocks kept now.
size_t GetKeptSkinMemory();
// The same for blocks that live until the model goes (packed skins): they come from slabs of
// their own, mapped apart from the allocator's heaps, and a slab goes back to the system as
// soon as its last block is freed. Blocks of such a model's nodes lie between the nodes' other
// data; in the heaps, freeing them all would leave few pages wholly free.
void* TakeLastingSkinMemory(size_t nBytes);
void GiveLastingSkinMemory(void* pBlock, size_t nBytes);
// Bytes that the slabs of lasting blocks map now.
size_t GetLastingSkinMemoryMapped();
// Grows the main heap by the allocator's top pad now (M_TOP_PAD, set before) and asks for huge
// pages in the new memory before anything writes there: the blocks a compute writes before its
// first skin block otherwise take 4 KiB pages. For the start of a process; no result changes.
void GrowMainHeapAhead();
// Frees the kept blocks and hands the whole free pages of the allocator's heaps back to the
// system: for a process whose skins are freed for good while it goes on allocating (a
// command-line export frees the model's meshes as it copies them). The freed blocks lie between
// live ones, where the allocator would otherwise keep their pages. Costs a walk over the free
// blocks. No trim under the address and thread sanitizers, whose allocators are not the C
// library's: there is nothing of ours to trim.
void ReturnFreePages();
