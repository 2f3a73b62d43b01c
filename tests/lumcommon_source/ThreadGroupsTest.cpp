// A thread takes its own group's items first, then the other groups' from the next one on, each
// item once, told the item after it in its group (the one it takes next when it runs alone).
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "lumcommon_source/LumThreadGroups.h"

namespace {

// The (item, next) pairs one thread takes from groups filled with vGroups.
std::vector<std::pair<int, int>> TakeAlone(const std::vector<std::vector<int>>& vGroups, int nThread)
{
    LumThreadGroups groups(vGroups.size());
    for (size_t g = 0; g < vGroups.size(); ++g)
        for (int nItem : vGroups[g])
            groups.Add(g, nItem);
    groups.Rewind();
    std::vector<std::pair<int, int>> vTaken;
    groups.Take(nThread, [&](int nItem, int nNext) { vTaken.emplace_back(nItem, nNext); });
    return vTaken;
}

}  // namespace

TEST(ThreadGroupsTest, AloneTakesOwnGroupFirstWithEachNextItem)
{
    struct SCase
    {
        std::vector<std::vector<int>> m_vGroups;
        int m_nThread;
        std::vector<std::pair<int, int>> m_vTaken;
    };
    const SCase cases[] = {
        {{{4, 7, 2}}, 0, {{4, 7}, {7, 2}, {2, -1}}},
        {{{1, 2}, {3}, {5, 6}}, 1, {{3, -1}, {5, 6}, {6, -1}, {1, 2}, {2, -1}}},
        {{{1, 2}, {}, {5}}, 0, {{1, 2}, {2, -1}, {5, -1}}},
        // A thread beyond the group count shares the group of its number modulo the count.
        {{{1}, {8, 9}}, 3, {{8, 9}, {9, -1}, {1, -1}}},
        {{{}, {}}, 0, {}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(TakeAlone(c.m_vGroups, c.m_nThread), c.m_vTaken) << "thread " << c.m_nThread;
}

TEST(ThreadGroupsTest, TeamTakesEveryItemOnceAfterEachRewind)
{
    constexpr int kThreads = 4;
    constexpr int kItems = 2000;
    LumThreadGroups groups(kThreads);
    for (int i = 0; i < kItems; ++i)
        groups.Add(static_cast<size_t>(i % 3), i);  // one group stays empty
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        groups.Rewind();
        std::vector<std::vector<int>> vByThread(kThreads);
        std::vector<std::thread> vTeam;
        for (int t = 0; t < kThreads; ++t)
            vTeam.emplace_back([&, t]() { groups.Take(t, [&](int nItem, int) { vByThread[t].push_back(nItem); }); });
        for (std::thread& thread : vTeam)
            thread.join();
        std::vector<int> vCount(kItems, 0);
        for (const std::vector<int>& vTaken : vByThread)
            for (int nItem : vTaken)
                ++vCount[static_cast<size_t>(nItem)];
        for (int i = 0; i < kItems; ++i)
            ASSERT_EQ(vCount[static_cast<size_t>(i)], 1) << "item " << i << " round " << nRound;
    }
}
