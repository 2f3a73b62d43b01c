#pragma once
// The sines and cosines of a parent-frame weld's ring angles: vertex i of a ring of n sits at
// i / (n - 1) of a turn (a ring of one counting as a ring of two), half a turn more where the
// ring is turned, plus the roll. Siblings of one generator mostly share the roll's bits (in the
// reference tree three welds in four find a ring made before), so the rings made are kept by
// their count, half turn and roll bits, in slots chosen by a hash of the three.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace BranchRingTurns {

// i / (n - 1) for ring vertex i; a ring of one vertex counts as a ring of two.
inline float RingFraction(int i, int n) { return static_cast<float>(i) / static_cast<float>(std::max(n - 1, 1)); }

// The angle of vertex i of n, in radians.
inline float Angle(int i, int n, bool bHalfTurn, float fRoll)
{
    constexpr float kPi = 3.14159265358979f;
    return RingFraction(i, n) * 2.0f * kPi + (bHalfTurn ? kPi : 0.0f) + fRoll;
}

// The sines and cosines of the n vertices of a ring into pSin and pCos, the last vertex's
// repeated up to a multiple of four (both lists have that room); nothing for n < 1.
inline void FillRing(int n, bool bHalfTurn, float fRoll, float* pSin, float* pCos)
{
    if (n < 1)
        return;
    for (int i = 0; i < n; ++i)
    {
        const float phi = Angle(i, n, bHalfTurn, fRoll);
        pSin[i] = std::sin(phi);
        pCos[i] = std::cos(phi);
    }
    for (int i = n; i < (n + 3) / 4 * 4; ++i)
    {
        pSin[i] = pSin[i - 1];
        pCos[i] = pCos[i - 1];
    }
}

class CKeptTurns
{
public:
    // Rings of more vertices are not kept.
    static constexpr int kMaxCount = 8;

    // The sines and cosines of every vertex of a ring of 1 <= n <= kMaxCount, each list with
    // the last vertex repeated up to a multiple of four (valid until the next call).
    void Get(int n, bool bHalfTurn, float fRoll, const float*& pSin, const float*& pCos)
    {
        uint32_t uiRoll = 0;
        std::memcpy(&uiRoll, &fRoll, sizeof uiRoll);
        const uint32_t uiKey = 2 * static_cast<uint32_t>(n) + (bHalfTurn ? 1u : 0u);
        if (m_vSlots.empty())
            m_vSlots.resize(size_t{1} << kSlotBits);
        SSlot& slot = m_vSlots[((uiRoll ^ (uiKey << 24)) * 0x9E3779B1u) >> (32 - kSlotBits)];
        if (slot.uiKey != uiKey || slot.uiRoll != uiRoll)
            Make(slot, n, bHalfTurn, fRoll, uiRoll, uiKey);
        pSin = slot.afSin;
        pCos = slot.afCos;
    }

private:
    static constexpr unsigned kSlotBits = 11;

    struct SSlot
    {
        uint32_t uiRoll = 0;
        uint32_t uiKey = 0;  // 2 n + the half turn; 0: empty
        float afSin[kMaxCount] = {};
        float afCos[kMaxCount] = {};
    };

    // The slot's ring made anew (out of line: most rings are found).
    __attribute__((noinline)) static void Make(SSlot& slot, int n, bool bHalfTurn, float fRoll, uint32_t uiRoll,
                                               uint32_t uiKey)
    {
        slot.uiRoll = uiRoll;
        slot.uiKey = uiKey;
        FillRing(n, bHalfTurn, fRoll, slot.afSin, slot.afCos);
    }

    std::vector<SSlot> m_vSlots;  // made at the first call
};

}  // namespace BranchRingTurns
