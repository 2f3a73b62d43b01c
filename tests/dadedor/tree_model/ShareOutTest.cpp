// Index sharing: every index runs exactly once whatever the thread count, and the caller does
// not wait for helpers that have not started (as a thread that gets no processor on a busy
// machine): it does the work alone and returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dadedor/tree_model/ShareOut.h"

namespace {

TEST(ShareOut, EveryIndexRunsOnceOnAnyThreadCount)
{
    const struct
    {
        int nCount;
        int nThreads;
    } kCases[] = {{0, 4}, {1, 1}, {1, 8}, {7, 3}, {100, 1}, {100, 16}, {3, 64}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::to_string(c.nCount) + " on " + std::to_string(c.nThreads));
        std::vector<std::atomic<int>> vRuns(static_cast<size_t>(c.nCount));
        for (auto& n : vRuns)
            n = 0;
        ModelThreads::ShareOut(c.nCount, c.nThreads, [&](int i) { ++vRuns[static_cast<size_t>(i)]; });
        for (int i = 0; i < c.nCount; ++i)
            EXPECT_EQ(vRuns[static_cast<size_t>(i)].load(), 1) << i;
    }
}

TEST(ShareOut, TheCallerDoesNotWaitForHelpersThatHaveNotStarted)
{
    // Helpers are held at their start until the sharing has returned: the caller runs all items.
    std::mutex mutex;
    std::condition_variable cv;
    bool bRelease = false;
    std::atomic<int> nStarted{0};
    std::atomic<int> nLeft{0};
    const std::function<void()> hold = [&] {
        ++nStarted;
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return bRelease; });
        ++nLeft;
    };
    std::atomic<int> nRuns{0};
    ModelThreads::ShareOut(50, 8, [&](int) { ++nRuns; }, &hold);
    EXPECT_EQ(nRuns.load(), 50);
    {
        std::lock_guard<std::mutex> lock(mutex);
        bRelease = true;
    }
    cv.notify_all();
    // The late helpers find nothing left and leave; the captures of this test outlive them.
    const auto start = std::chrono::steady_clock::now();
    while (nLeft.load() < nStarted.load() || nStarted.load() < 7)
    {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        std::this_thread::yield();
    }
    EXPECT_EQ(nRuns.load(), 50);
}

}  // namespace
