/*
 * Takes both values from the standard steady clock: its period inverted, and its ticks since the
 * epoch.
 */
#include "platform/PerformanceCounter.h"

#include <chrono>

namespace platform {

using Clock = std::chrono::steady_clock;

int64_t PerformanceFrequency()
{
    return static_cast<int64_t>(Clock::period::den / Clock::period::num);
}

int64_t PerformanceCount()
{
    return static_cast<int64_t>(Clock::now().time_since_epoch().count());
}

} // namespace platform
