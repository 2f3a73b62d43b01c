// Streak colours: transparent pixels take the colour of the nearest opaque one, and the map and
// the image are the same whatever the number of threads.

#include <gtest/gtest.h>

#include "dadedor/render_tools/StreakColors.h"
#include "tests/support/ThreadCount.h"

namespace
{
constexpr int kWidth = 64, kHeight = 48;

// The opacity render: a 10 x 10 opaque block at (20, 15) and one opaque pixel at (55, 40).
std::vector<uint8_t> Mask()
{
    std::vector<uint8_t> mask(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    auto set = [&mask](int x, int y) { mask[(static_cast<size_t>(y) * kWidth + x) * 4 + 1] = 255; };
    for (int y = 15; y < 25; ++y)
        for (int x = 20; x < 30; ++x)
            set(x, y);
    set(55, 40);
    return mask;
}

// B, G, R rows: every pixel its own colour.
std::vector<uint8_t> Colours()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 3];
            p[0] = 77;
            p[1] = static_cast<uint8_t>(5 * y);
            p[2] = static_cast<uint8_t>(4 * x);
        }
    return pixels;
}

struct SStreakResult
{
    std::vector<SStreakEntry> m_vMap;
    std::vector<uint8_t> m_vPixels;
};

SStreakResult Streak(int nThreads)
{
    const SylvaThreadCount threads(nThreads);
    const std::vector<uint8_t> mask = Mask();
    SStreakResult result;
    result.m_vPixels = Colours();
    BuildStreakMap(mask.data(), kWidth * 4, kWidth, kHeight, result.m_vMap);
    ApplyStreakColors(result.m_vPixels.data(), kWidth * 3, kWidth, kHeight, 3, false, mask.data(), kWidth * 4,
                      result.m_vMap);
    return result;
}

const uint8_t* Pixel(const SStreakResult& r, int x, int y)
{
    return &r.m_vPixels[(static_cast<size_t>(y) * kWidth + x) * 3];
}
}  // namespace

TEST(StreakColorsTest, TransparentPixelsTakeTheNearestOpaqueColour)
{
    const SStreakResult r = Streak(4);
    // (x, y) and the opaque pixel whose colour it takes.
    const struct
    {
        int x, y, sx, sy;
    } cases[] = {
        {19, 20, 20, 20},  // next to the block
        {0, 0, 20, 15},    // far corner: the block's nearest corner
        {25, 47, 25, 24},  // straight below the block
        {63, 40, 55, 40},  // nearer the single pixel than the block
        {25, 20, 25, 20},  // opaque: its own colour
    };
    for (const auto& c : cases)
    {
        const SStreakEntry& entry = r.m_vMap[static_cast<size_t>(c.y) * kWidth + c.x];
        EXPECT_EQ(entry.m_nX, c.sx) << c.x << ", " << c.y;
        EXPECT_EQ(entry.m_nY, c.sy) << c.x << ", " << c.y;
        EXPECT_EQ(Pixel(r, c.x, c.y)[2], 4 * c.sx) << c.x << ", " << c.y;
        EXPECT_EQ(Pixel(r, c.x, c.y)[1], 5 * c.sy) << c.x << ", " << c.y;
    }
}

TEST(StreakColorsTest, OneAndEightThreadsGiveTheSameMapAndImage)
{
    const SStreakResult one = Streak(1);
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        const SStreakResult eight = Streak(8);
        ASSERT_EQ(eight.m_vMap.size(), one.m_vMap.size());
        for (size_t i = 0; i < one.m_vMap.size(); ++i)
        {
            ASSERT_EQ(eight.m_vMap[i].m_nX, one.m_vMap[i].m_nX) << i;
            ASSERT_EQ(eight.m_vMap[i].m_nY, one.m_vMap[i].m_nY) << i;
            ASSERT_EQ(eight.m_vMap[i].m_nDistance, one.m_vMap[i].m_nDistance) << i;
        }
        EXPECT_EQ(eight.m_vPixels, one.m_vPixels);
    }
}
