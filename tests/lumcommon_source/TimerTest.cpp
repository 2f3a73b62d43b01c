/*
 * Checks that a timer reads zero before it is started, holds its reading between calls and
 * measures up to the latest Stop.
 */
#include <thread>

#include "lumcommon_source/LumTimer.h"
#include "tests/support/TestFixtures.h"

namespace {

TEST(TimerTest, ReadingsFollowStartAndStop)
{
    LumTimer timer;
    EXPECT_EQ(timer.ElapsedSeconds(), 0.0f);
    EXPECT_EQ(timer.ElapsedMilliseconds(), 0.0f);

    timer.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    timer.Stop();
    const float first = timer.ElapsedMilliseconds();
    EXPECT_GE(first, 2.0f);
    EXPECT_EQ(timer.ElapsedMilliseconds(), first);  // reading does not stop the timer
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // A second Stop without a new Start must lengthen the reading.
    timer.Stop();
    EXPECT_GT(timer.ElapsedMilliseconds(), first);
}

} // namespace
