#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "dadedor/node_core/SameWords.h"

namespace {

float FromBits(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Every word of runs with and without a tail past their groups of four: any one word changed
// (one bit, or 0 against -0) makes the runs differ; the same bits, a NaN's included, do not.
template <size_t N>
void ExpectSameWordsByBits()
{
    float afA[N];
    for (size_t w = 0; w < N; ++w)
        afA[w] = w % 3 == 0 ? 0.0f : static_cast<float>(w) * 0.37f;
    afA[N - 1] = std::numeric_limits<float>::quiet_NaN();
    float afB[N];
    std::memcpy(afB, afA, sizeof afB);
    EXPECT_TRUE(SameWords<N>(afA, afB)) << N << " words";
    for (size_t w = 0; w < N; ++w)
        for (const float fOther :
             {std::nextafter(afA[w], 1e9f), afA[w] == 0.0f ? -0.0f : -afA[w], FromBits(0x7fc00001u)})
        {
            float afC[N];
            std::memcpy(afC, afA, sizeof afC);
            afC[w] = fOther;
            if (std::memcmp(afC, afA, sizeof afC) != 0)
            {
                EXPECT_FALSE(SameWords<N>(afA, afC)) << N << " words, word " << w;
            }
        }
}

TEST(SameWordsTest, OneChangedWordOfAnyRunMakesItDiffer)
{
    ExpectSameWordsByBits<4>();
    ExpectSameWordsByBits<9>();
    ExpectSameWordsByBits<12>();
    ExpectSameWordsByBits<16>();
}

}  // namespace
