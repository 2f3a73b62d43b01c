#include "dadedor/generation/SeedClock.h"

#include <atomic>
#include <ctime>

namespace {

uint32_t WallClockSeconds()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

std::atomic<SeedClockFunction> g_pfnSeedClock{&WallClockSeconds};

} // namespace

uint32_t SeedClockSeconds()
{
    return g_pfnSeedClock.load(std::memory_order_relaxed)();
}

void SetSeedClock(SeedClockFunction pfnClock)
{
    g_pfnSeedClock.store(pfnClock != nullptr ? pfnClock : &WallClockSeconds, std::memory_order_relaxed);
}
