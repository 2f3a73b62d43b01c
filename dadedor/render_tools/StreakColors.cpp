/*
 * Works in two steps that share the source map. BuildStreakMap gives each pixel of the mask the
 * coordinates of a nearby opaque pixel, and ApplyStreakColors then copies colours along those
 * coordinates. The map depends on the mask alone, so one map can serve several bitmaps of the same
 * size, whatever their channel layout. The second step reads the mask again for its blend weight,
 * so it needs the mask the map was built from.
 */
#include "dadedor/render_tools/StreakColors.h"

#include <cstring>

#include <Imath/half.h>

namespace
{
// Neighbour offsets (column, row) in the order they are tried.
constexpr int kNeighbours[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

inline uint8_t MaskGreen(const uint8_t* pMask, int nMaskPitch, int x, int y)
{
    return pMask[static_cast<size_t>(y) * nMaskPitch + 4 * static_cast<size_t>(x) + 1];
}

inline int32_t SquaredDistance(int x, int y, const SStreakEntry& source)
{
    // The sum is formed in 64 bits and capped one below kStreakNone, so that a resolved entry can
    // never be mistaken for an unresolved one.
    const int64_t dx = x - source.m_nX, dy = y - source.m_nY;
    const int64_t d = dx * dx + dy * dy;
    return d < kStreakNone ? static_cast<int32_t>(d) : kStreakNone - 1;
}
}  // namespace

void BuildStreakMap(const uint8_t* pMask, int nMaskPitch, int nWidth, int nHeight, std::vector<SStreakEntry>& vMap)
{
    const size_t uiCount = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    vMap.assign(uiCount, SStreakEntry{});
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            SStreakEntry& entry = vMap[static_cast<size_t>(y) * nWidth + x];
            entry.m_nX = x;
            entry.m_nY = y;
            // An opaque pixel is its own source at distance 0. The others also start with their
            // own coordinates, so an entry that is never resolved still points at a valid pixel.
            entry.m_nDistance = MaskGreen(pMask, nMaskPitch, x, y) > 250 ? 0 : kStreakNone;
        }
    std::vector<SStreakEntry> vNext(vMap);
    for (int p = 0; p < kStreakPasses; ++p)
    {
        // Even passes walk right to left, odd ones left to right. Since a row reads its own fresh
        // entries, a source can cross a whole row in one pass, but it moves only one row up or
        // down per pass.
        const bool bColumnsUp = (p % 2) == 1;
        // Rows are independent within a pass: the order of rows does not matter here.
#pragma omp parallel for schedule(static)
        for (int y = 0; y < nHeight; ++y)
        {
            SStreakEntry* pRow = &vNext[static_cast<size_t>(y) * nWidth];
            std::memcpy(pRow, &vMap[static_cast<size_t>(y) * nWidth], sizeof(SStreakEntry) * nWidth);
            for (int i = 0; i < nWidth; ++i)
            {
                const int x = bColumnsUp ? i : nWidth - 1 - i;
                SStreakEntry& entry = pRow[x];
                // Nothing can improve these: 0 is an opaque pixel and 1 a direct neighbour of one.
                if (entry.m_nDistance <= 1)
                    continue;
                for (const auto& offset : kNeighbours)
                {
                    const int nx = x + offset[0], ny = y + offset[1];
                    if (nx < 0 || nx >= nWidth || ny < 0 || ny >= nHeight)
                        continue;
                    // The own row as this pass left it, other rows as the previous pass did.
                    const SStreakEntry& neighbour =
                        ny == y ? pRow[nx] : vMap[static_cast<size_t>(ny) * nWidth + nx];
                    if (neighbour.m_nDistance == kStreakNone)
                        continue;
                    const int32_t d = SquaredDistance(x, y, neighbour);
                    // The strict comparison lets the neighbour tried first win a tie.
                    if (d < entry.m_nDistance)
                    {
                        entry.m_nX = neighbour.m_nX;
                        entry.m_nY = neighbour.m_nY;
                        entry.m_nDistance = d;
                    }
                }
            }
        }
        vMap.swap(vNext);
    }
}

void ApplyStreakColors(uint8_t* pPixels, int nPitch, int nWidth, int nHeight, int nChannels, bool bHalf,
                       const uint8_t* pMask, int nMaskPitch, const std::vector<SStreakEntry>& vMap)
{
    const std::vector<uint8_t> copy(pPixels, pPixels + static_cast<size_t>(nPitch) * nHeight);
    const size_t uiPixelBytes = static_cast<size_t>(nChannels) * (bHalf ? 2 : 1);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            const SStreakEntry& entry = vMap[static_cast<size_t>(y) * nWidth + x];
            if (entry.m_nDistance <= 0)
                continue;
            const uint8_t* s = copy.data() + static_cast<size_t>(entry.m_nY) * nPitch + entry.m_nX * uiPixelBytes;
            const uint8_t* o = copy.data() + static_cast<size_t>(y) * nPitch + x * uiPixelBytes;
            uint8_t* out = pPixels + static_cast<size_t>(y) * nPitch + x * uiPixelBytes;
            const float fX = static_cast<float>(MaskGreen(pMask, nMaskPitch, x, y)) / 255.0f;
            // Green 248 gives 0.973 and takes the source pixel whole, including any fourth
            // channel. Only 249 and 250 reach the blend below, because from 251 on the pixel is
            // opaque and was skipped above.
            if (fX <= 0.975f)
            {
                std::memcpy(out, s, uiPixelBytes);
                continue;
            }
            for (int c = 0; c < 3; ++c)
            {
                if (!bHalf)
                {
                    // With source 100, own value 200 and green 250 the result is 198.04, stored as
                    // 198.
                    out[c] = static_cast<uint8_t>(static_cast<float>(s[c]) + fX * (static_cast<float>(o[c]) - s[c]));
                    continue;
                }
                Imath::half hs, ho;
                std::memcpy(&hs, s + 2 * c, 2);
                std::memcpy(&ho, o + 2 * c, 2);
                const Imath::half h(static_cast<float>(hs) + fX * (static_cast<float>(ho) - static_cast<float>(hs)));
                std::memcpy(out + 2 * c, &h, 2);
            }
        }
}
