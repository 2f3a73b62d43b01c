#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "dadedor/node_core/CachePrefetch.h"

namespace {

std::map<uintptr_t, int> g_asked;

void CountLine(uintptr_t u) { ++g_asked[u]; }

// Every line a range touches is asked for once, whatever the range's start within a line and
// its length (the steps of sixteen, eight and two lines and the last line), and no other.
TEST(CachePrefetchTest, EveryLineOfARangeIsAskedForOnce)
{
    struct SCase
    {
        size_t uOffset, uBytes;
    };
    const SCase aCases[] = {{0, 0},      {0, 1},      {63, 1},          {1, 64},       {0, 64},       {63, 65},
                            {0, 8 * 64}, {1, 8 * 64}, {0, 16 * 64 + 1}, {63, 16 * 64}, {0, 40 * 164}, {7, 40 * 164}};
    alignas(64) static char s_acBlock[64 * 128];
    for (const SCase& c : aCases)
    {
        g_asked.clear();
        const char* p = s_acBlock + c.uOffset;
        CachePrefetch::LinesBy<CountLine>(p, c.uBytes);
        const uintptr_t uFirst = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(63);
        const uintptr_t uEnd = reinterpret_cast<uintptr_t>(p) + c.uBytes;
        std::map<uintptr_t, int> expected;
        for (uintptr_t u = uFirst; u < uEnd; u += 64)
            expected[u] = 1;
        EXPECT_EQ(g_asked, expected) << "offset " << c.uOffset << ", " << c.uBytes << " bytes";
    }
}

// Two ranges' lines spread over a count of calls: each line of both asked for once by the last
// call and none after, whether either range is empty, starts inside a line or has many more
// lines than there are calls.
TEST(CachePrefetchTest, SpreadLinesOfTwoRangesAreAskedForOnce)
{
    struct SCase
    {
        size_t uFirstOffset, uFirstBytes, uSecondOffset, uSecondBytes, uSteps;
    };
    const SCase aCases[] = {{0, 0, 0, 0, 4},
                            {0, 0, 0, 40 * 64, 4},
                            {0, 60 * 64, 0, 0, 4},
                            {0, 60 * 64, 0, 40 * 64, 4},
                            {1, 60 * 64, 63, 40 * 64, 4},
                            {0, 3 * 64, 0, 2 * 64, 9},
                            {5, 7000, 0, 1000, 3},
                            {0, 1, 0, 1, 1}};
    alignas(64) static char s_acFirst[64 * 128], s_acSecond[64 * 128];
    for (size_t uCase = 0; uCase < std::size(aCases); ++uCase)
    {
        const SCase& c = aCases[uCase];
        g_asked.clear();
        const char* pFirst = s_acFirst + c.uFirstOffset;
        const char* pSecond = s_acSecond + c.uSecondOffset;
        auto spread = CachePrefetch::SLinesSpread<CountLine>::Of(pFirst, c.uFirstBytes, pSecond, c.uSecondBytes,
                                                                 c.uSteps);
        for (size_t k = 0; k < c.uSteps; ++k)
            spread.Ask();
        std::map<uintptr_t, int> expected;
        for (const char* p : {pFirst, pSecond})
        {
            const size_t uBytes = p == pFirst ? c.uFirstBytes : c.uSecondBytes;
            for (uintptr_t u = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(63);
                 u < reinterpret_cast<uintptr_t>(p) + uBytes; u += 64)
                expected[u] = 1;
        }
        EXPECT_EQ(g_asked, expected) << "case " << uCase;
        spread.Ask();
        EXPECT_EQ(g_asked, expected) << "case " << uCase << ", a call after the last";
    }
}

}  // namespace
