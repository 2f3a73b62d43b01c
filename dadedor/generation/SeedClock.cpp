/*
 * Answers the seconds used for seeds: the calling thread's override wins, otherwise the
 * process-wide clock function is called, which is never null because SetSeedClock replaces null.
 */
#include "dadedor/generation/SeedClock.h"

#include <atomic>
#include <ctime>

namespace {

uint32_t WallClockSeconds()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

std::atomic<SeedClockFunction> g_pfnSeedClock{&WallClockSeconds};
thread_local bool t_bOverridden = false;
thread_local uint32_t t_uOverride = 0;

} // namespace

uint32_t SeedClockSeconds()
{
    if (t_bOverridden)
        return t_uOverride;
    return g_pfnSeedClock.load(std::memory_order_relaxed)();
}

void SetSeedClock(SeedClockFunction pfnClock)
{
    g_pfnSeedClock.store(pfnClock != nullptr ? pfnClock : &WallClockSeconds, std::memory_order_relaxed);
}

CSeedClockOverride::CSeedClockOverride(uint32_t uSeconds)
{
    t_bOverridden = true;
    t_uOverride = uSeconds;
}

// The flag is cleared, not restored, so an inner override would end the outer one.
CSeedClockOverride::~CSeedClockOverride() { t_bOverridden = false; }
