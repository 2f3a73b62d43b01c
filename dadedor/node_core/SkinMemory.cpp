#include "dadedor/node_core/SkinMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>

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

void* TakeSkinMemory(size_t nBytes, bool bZero)
{
    const size_t uLimit = s_uLimit.load(std::memory_order_relaxed);
    const size_t uBefore = s_uInUse.fetch_add(nBytes, std::memory_order_relaxed);
    if (nBytes > uLimit || uBefore > uLimit - nBytes)
    {
        s_uInUse.fetch_sub(nBytes, std::memory_order_relaxed);
        const size_t uRequested = uBefore > SIZE_MAX - nBytes ? SIZE_MAX : uBefore + nBytes;
        throw CSkinMemoryExceeded(uRequested, uLimit);
    }
    void* pBlock = bZero ? std::calloc(nBytes, 1) : std::malloc(nBytes);
    if (pBlock == nullptr)
    {
        s_uInUse.fetch_sub(nBytes, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    return pBlock;
}

void GiveSkinMemory(void* pBlock, size_t nBytes)
{
    if (pBlock == nullptr)
        return;
    std::free(pBlock);
    s_uInUse.fetch_sub(nBytes, std::memory_order_relaxed);
}

void ReturnFreePages()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    malloc_trim(0);
#endif
}
