#pragma once
// The clock behind the time-based seeds of new generators: whole seconds as an unsigned
// 32-bit value. It reads the wall clock unless a caller (a test, a batch run that wants
// repeatable models) installs a fixed source. Install and reset on the GUI thread before
// generators are created; reading is safe from any thread.
#include <cstdint>

using SeedClockFunction = uint32_t (*)();

// The current seconds of the installed source (the wall clock by default).
uint32_t SeedClockSeconds();
// Installs a source; null restores the wall clock.
void SetSeedClock(SeedClockFunction pfnClock);

// While one lives, new generators made on this thread take uSeconds in place of the installed
// source: a model file whose generator has no seeds gets fixed ones. Not nested.
class CSeedClockOverride
{
public:
    explicit CSeedClockOverride(uint32_t uSeconds);
    ~CSeedClockOverride();
    CSeedClockOverride(const CSeedClockOverride&) = delete;
    CSeedClockOverride& operator=(const CSeedClockOverride&) = delete;
};
