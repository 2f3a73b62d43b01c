#pragma once
// Monotonic high-resolution counter standing in for the performance-counter pair
// (frequency and current count). Thread safe; never fails.
#include <cstdint>

namespace platform {

// Counter ticks per second; constant for the life of the process.
int64_t PerformanceFrequency();

// Current counter value in ticks, from a monotonic clock.
int64_t PerformanceCount();

} // namespace platform
