#pragma once
// Allocations that fail inside OpenMP regions while a CFailAllocationsInParallel is alive, for
// the tests that show such a failure is thrown after the region instead of ending the program.
// Defines the program's operator new and delete: include it in one source file of a test
// program only.
#include <omp.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_allocations {
inline std::atomic<bool> g_bArmed{false};
}  // namespace failing_allocations

class CFailAllocationsInParallel
{
public:
    CFailAllocationsInParallel() { failing_allocations::g_bArmed.store(true); }
    ~CFailAllocationsInParallel() { failing_allocations::g_bArmed.store(false); }
    CFailAllocationsInParallel(const CFailAllocationsInParallel&) = delete;
    CFailAllocationsInParallel& operator=(const CFailAllocationsInParallel&) = delete;
};

void* operator new(std::size_t nBytes)
{
    if (failing_allocations::g_bArmed.load(std::memory_order_relaxed) && omp_get_level() > 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(nBytes != 0 ? nBytes : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
