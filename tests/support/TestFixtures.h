#pragma once
// Shared fixtures of the test programs.
#include <gtest/gtest.h>

#include "dadedor/generation/SeedClock.h"
#include "tests/support/RecordingSysApp.h"

// Gives each test a clean recording of messages and questions, and a seed clock that stands
// still: new generators take time-based seeds, and two models built a second apart would
// differ.
class SylvaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App().Reset();
        SetSeedClock(&StillClock);
    }
    static uint32_t StillClock() { return 1700000000u; }
    static RecordingSysApp& App() { return RecordingSysApp::Get(); }
};
