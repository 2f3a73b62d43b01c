/*
 * Rebuilds the random table from its generating rule and compares it with the stored one entry by
 * entry, then pins some entries to literal values so that an error shared by both sides would
 * still show. The folding and drawing tests follow a position that the caller owns: FoldSeed sets
 * it from a seed, and each draw moves it and returns the entry it lands on. The last test covers a
 * separate generator, SylvaSrand and SylvaRand, whose state belongs to the calling thread.
 */
#include <random>
#include <thread>

#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumRandomTable.h"
#include "tests/support/TestFixtures.h"

namespace {

// The table rule, written the plain way: the standard library's MT19937, double, float, then
// six significant digits through text.
std::vector<float> TableByTheRule()
{
    std::mt19937 mt(0);
    std::vector<float> table;
    for (uint32_t i = 0; i < kRandomTableSize; ++i)
    {
        // The added half keeps the value above zero even when the generator returns 0. The first
        // output for seed 0 is 2357136044, which gives about 0.5488135 and, after the six-digit
        // text step, 0.548814.
        const float f = static_cast<float>((static_cast<double>(mt()) + 0.5) / 4294967296.0);
        float value = 0.0f;
        EXPECT_TRUE(LumParseFloat(LumPrintG(f, 6), value));
        table.push_back(value);
    }
    return table;
}

TEST(RandomTableTest, EveryEntryFollowsTheRule)
{
    const std::vector<float> expected = TableByTheRule();
    for (uint32_t i = 0; i < kRandomTableSize; ++i)
    {
        ASSERT_EQ(RandomTable[i], expected[i]) << "entry " << i;
        ASSERT_GT(RandomTable[i], 0.0f) << "entry " << i;
        ASSERT_LT(RandomTable[i], 1.0f) << "entry " << i;
    }
}

TEST(RandomTableTest, AnchoredEntries)
{
    const struct
    {
        uint32_t m_uiIndex;
        float m_fValue;
    } kCases[] = {
        {0, 0.548814f},   {1, 0.592845f},   {2, 0.715189f},   {3, 0.844266f},   {4, 0.602763f},
        {5, 0.857946f},   {6, 0.544883f},   {7, 0.847252f},   {8, 0.423655f},   {9, 0.623564f},
        {620, 0.770581f}, {621, 0.304582f}, {622, 0.146947f},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(RandomTable[c.m_uiIndex], c.m_fValue) << "entry " << c.m_uiIndex;
}

TEST(RandomTableTest, FoldSeedAndDraw)
{
    const struct
    {
        uint32_t m_uiSeed;
        SRandomPosition m_position;
    } kFolds[] = {
        {0, 0}, {9999, 0}, {19998, 0}, {10000, 1}, {9998, 9998}, {0xFFFFFFFFu, 0xFFFFFFFFu % 9999u},
    };
    for (const auto& c : kFolds)
    {
        // The odd starting value shows that folding replaces the position and does not add to it.
        // Seeds are taken modulo 9999, so 10000 gives 1 and 19998 gives 0.
        SRandomPosition position = 1234;
        EXPECT_EQ(FoldSeed(position, c.m_uiSeed), c.m_position) << "seed " << c.m_uiSeed;
        EXPECT_EQ(position, c.m_position) << "seed " << c.m_uiSeed;
    }

    // From a position, the next draw reads this entry and leaves the position there.
    const struct
    {
        SRandomPosition m_start;
        uint32_t m_uiEntry;
    } kDraws[] = {
        {0, 1}, {9998, 9999}, {9999, 0}, {10000, 0}, {123456, 0}, {0xFFFFFFFFu, 0},
    };
    // A draw steps first and reads afterwards: 9998 moves on to 9999, while 9999 or anything
    // larger wraps to 0.
    for (const auto& c : kDraws)
    {
        SRandomPosition position = c.m_start;
        EXPECT_EQ(DrawRandom(position), RandomTable[c.m_uiEntry]) << "from " << c.m_start;
        EXPECT_EQ(position, c.m_uiEntry) << "from " << c.m_start;
    }

    SRandomPosition position = 0;
    FoldSeed(position, 0);
    EXPECT_EQ(DrawRandom(position), 0.592845f);
    // The second draw reads entry 2 and maps it from 0..1 to -1..1: 2 * 0.715189 - 1 is about
    // 0.430378.
    EXPECT_EQ(DrawRandomSigned(position), 2.0f * 0.715189f - 1.0f);
}

TEST(RandomTableTest, ClassicGeneratorSequences)
{
    const struct
    {
        uint32_t m_uiSeed;
        int m_anValues[3];
    } kCases[] = {
        {1, {41, 18467, 6334}},
        {0, {38, 7719, 21238}},
        {12345, {7584, 19164, 25795}},
    };
    for (const auto& c : kCases)
    {
        SylvaSrand(c.m_uiSeed);
        for (int nExpected : c.m_anValues)
            EXPECT_EQ(SylvaRand(), nExpected) << "seed " << c.m_uiSeed;
    }

    // Each thread has its own sequence, starting as if seeded with 1.
    SylvaSrand(0);
    int nOther = -1;
    std::thread([&] { nOther = SylvaRand(); }).join();
    EXPECT_EQ(nOther, 41);
    // This is still the first value for seed 0, so the other thread's draw did not advance this
    // thread's sequence.
    EXPECT_EQ(SylvaRand(), 38);
}

} // namespace
