#include <cstddef>
#include <cstdint>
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

}  // namespace
