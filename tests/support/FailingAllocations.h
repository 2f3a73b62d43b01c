#pragma once
// Allocations that fail inside OpenMP regions while a CFailAllocationsInParallel is alive, for
// the tests that show such a failure is thrown after the region instead of ending the program.
// Defines the program's operator new and delete (weak: a sanitizer runtime linked into the
// program keeps its own, and Available() says so; the same weak definitions in several source
// files of one program are one).
#include <omp.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_allocations {
inline std::atomic<bool> g_bArmed{false};
inline std::atomic<bool> g_bProbed{false};
}  // namespace failing_allocations

class CFailAllocationsInParallel
{
public:
    CFailAllocationsInParallel() { failing_allocations::g_bArmed.store(true); }
    ~CFailAllocationsInParallel() { failing_allocations::g_bArmed.store(false); }
    CFailAllocationsInParallel(const CFailAllocationsInParallel&) = delete;
    CFailAllocationsInParallel& operator=(const CFailAllocationsInParallel&) = delete;

    // Whether the program allocates through the operator new below.
    static bool Available()
    {
        failing_allocations::g_bProbed.store(false);
        ::operator delete(::operator new(1));
        return failing_allocations::g_bProbed.load();
    }
};

namespace failing_allocations {
// Null when the allocation fails (armed inside an OpenMP region, or out of memory).
inline void* Allocate(std::size_t nBytes) noexcept
{
    g_bProbed.store(true, std::memory_order_relaxed);
    if (g_bArmed.load(std::memory_order_relaxed) && omp_get_level() > 0)
        return nullptr;
    return std::malloc(nBytes != 0 ? nBytes : 1);
}
}  // namespace failing_allocations

// Every plain and nothrow form, so that no block is freed by another allocator than the one
// that gave it (the aligned forms stay the library's, in pairs).
__attribute__((weak)) void* operator new(std::size_t nBytes)
{
    if (void* p = failing_allocations::Allocate(nBytes))
        return p;
    throw std::bad_alloc();
}
__attribute__((weak)) void* operator new[](std::size_t nBytes) { return ::operator new(nBytes); }
__attribute__((weak)) void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept
{
    return failing_allocations::Allocate(nBytes);
}
__attribute__((weak)) void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept
{
    return failing_allocations::Allocate(nBytes);
}
__attribute__((weak)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((weak)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((weak)) void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
__attribute__((weak)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((weak)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
__attribute__((weak)) void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
