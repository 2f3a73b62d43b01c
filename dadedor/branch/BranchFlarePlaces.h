#pragma once
// Where the flare noise is read around a ring: the radial profile's flared rings and the weld's
// ring 0 both place vertex i of a ring of n at cos and sin of its angle, i / (n - 1) of a turn
// (a ring of one counting as a ring of two) turned by the flare angle, times the noise scale.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dadedor/branch/BranchRingTurns.h"

namespace BranchFlarePlaces {

// Vertex i of n's place (x, y).
inline void Place(int i, int n, float fAngle, float fScale, float& x, float& y)
{
    const float b = (BranchRingTurns::RingFraction(i, n) + fAngle) * 6.28318530718f;  // 2 pi: the float of 2.0f * 3.14159265358979f
    x = std::cos(b) * fScale;
    y = std::sin(b) * fScale;
}

// The places of every vertex of a ring, x then y, each list with the last place repeated up to
// a multiple of four vertices (for reads four at a time). Kept for each count while the flare
// angle's and noise scale's bits stay: the skins and welds of a generator share them, in rings
// of a few counts, so one kept ring alone would be made again at every change of count.
class CKeptPlaces
{
public:
    // The places of a ring of n >= 0 (pX and pY stay valid until the next call).
    void Get(int n, float fAngle, float fScale, const float*& pX, const float*& pY)
    {
        uint32_t auiBits[2];
        std::memcpy(&auiBits[0], &fAngle, sizeof(float));
        std::memcpy(&auiBits[1], &fScale, sizeof(float));
        const size_t uCount = static_cast<size_t>(std::max(n, 0));
        const SCount* pKept = uCount < m_apCounts.size() ? m_apCounts[uCount].get() : nullptr;
        if (pKept == nullptr || auiBits[0] != pKept->auiBits[0] || auiBits[1] != pKept->auiBits[1])
            pKept = &Make(n, fAngle, fScale, auiBits);
        pX = pKept->vXY.data();
        pY = pX + (uCount + 3) / 4 * 4;
    }

private:
    struct SCount
    {
        uint32_t auiBits[2];
        std::vector<float> vXY;
    };

    // A count's places made anew for the values whose bits are auiBits (out of line: the rings
    // of a count mostly keep theirs).
    __attribute__((noinline)) SCount& Make(int n, float fAngle, float fScale, const uint32_t (&auiBits)[2])
    {
        const size_t uCount = static_cast<size_t>(std::max(n, 0));
        const size_t uSlots = (uCount + 3) / 4 * 4;
        if (m_apCounts.size() <= uCount)
            m_apCounts.resize(uCount + 1);
        std::unique_ptr<SCount>& pKept = m_apCounts[uCount];
        if (!pKept)
            pKept = std::make_unique<SCount>();
        SCount& kept = *pKept;
        kept.auiBits[0] = auiBits[0];
        kept.auiBits[1] = auiBits[1];
        kept.vXY.resize(2 * uSlots);
        float* const pX = kept.vXY.data();
        float* const pY = pX + uSlots;
        for (int i = 0; i < n; ++i)
            Place(i, n, fAngle, fScale, pX[i], pY[i]);
        for (size_t i = std::max<size_t>(uCount, 1); i < uSlots; ++i)
        {
            pX[i] = pX[i - 1];
            pY[i] = pY[i - 1];
        }
        return kept;
    }

    std::vector<std::unique_ptr<SCount>> m_apCounts;
};

}  // namespace BranchFlarePlaces
