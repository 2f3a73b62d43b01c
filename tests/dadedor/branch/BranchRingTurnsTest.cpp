// The weld ring's kept sines and cosines against the library's, word for word, whichever ring
// a slot held before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "dadedor/branch/BranchRingTurns.h"

namespace {

using BranchRingTurns::CKeptTurns;

uint32_t Bits(float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

struct SRing
{
    int n;
    bool bHalfTurn;
    float fRoll;
};

// Every entry of the answer, the repeats up to a multiple of four included, is the library's
// sine and cosine of its vertex's angle.
void ExpectRing(CKeptTurns& turns, const SRing& ring)
{
    const float* pSin = nullptr;
    const float* pCos = nullptr;
    turns.Get(ring.n, ring.bHalfTurn, ring.fRoll, pSin, pCos);
    for (int i = 0; i < (ring.n + 3) / 4 * 4; ++i)
    {
        const float phi = BranchRingTurns::Angle(std::min(i, ring.n - 1), ring.n, ring.bHalfTurn, ring.fRoll);
        ASSERT_EQ(Bits(pSin[i]), Bits(std::sin(phi)))
            << "n " << ring.n << " half " << ring.bHalfTurn << " roll " << ring.fRoll << " vertex " << i;
        ASSERT_EQ(Bits(pCos[i]), Bits(std::cos(phi)))
            << "n " << ring.n << " half " << ring.bHalfTurn << " roll " << ring.fRoll << " vertex " << i;
    }
}

// Rings of every kept count, with and without the half turn, at neighbouring rolls (their last
// bit changed) and at a few far ones.
std::vector<SRing> RingTable()
{
    const float afRolls[] = {0.0f,
                             -0.0f,
                             1.0f,
                             std::nextafter(1.0f, 2.0f),
                             -2.5f,
                             3.14159265f,
                             1e-8f,
                             100.0f,
                             std::numeric_limits<float>::quiet_NaN()};
    std::vector<SRing> v;
    for (int n = 1; n <= CKeptTurns::kMaxCount; ++n)
        for (const bool bHalfTurn : {false, true})
            for (const float fRoll : afRolls)
                v.push_back({n, bHalfTurn, fRoll});
    return v;
}

TEST(BranchRingTurnsTest, EveryRingIsTheLibrarysAfterAnyOther)
{
    const std::vector<SRing> vTable = RingTable();
    CKeptTurns turns;
    // Made, then found in the other order: a key without the count, the half turn or any bit
    // of the roll answers with a neighbour's ring.
    for (const SRing& ring : vTable)
        ExpectRing(turns, ring);
    for (auto it = vTable.rbegin(); it != vTable.rend(); ++it)
        ExpectRing(turns, *it);
    // More rolls than slots, each asked twice, then the table again: slots held by other rings
    // are made anew.
    for (int k = 0; k < 5000; ++k)
    {
        const SRing ring{4 + k % 2, k % 3 == 0, 0.001f * static_cast<float>(k) - 2.0f};
        ExpectRing(turns, ring);
        ExpectRing(turns, ring);
    }
    for (const SRing& ring : vTable)
        ExpectRing(turns, ring);
}

}  // namespace
