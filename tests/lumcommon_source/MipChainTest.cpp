// The CPU mipmap chain of textures made from images.
#include "lumcommon_source/LumMipChain.h"
#include "tests/support/TestFixtures.h"

namespace {

// Both sides are halved with integer division, and the chain stops before either side would fall
// below 2. So 100x60 passes through 25x15 and 12x7 to 6x3 and ends there, because the next level
// would be 3x1, while 3x100 keeps level 0 alone because half of 3 is 1.
TEST(MipChainTest, ChainsEndWithTheLastLevelTwoPixelsEachWay)
{
    const struct
    {
        int w, h;
        std::vector<std::pair<int, int>> m_vSizes;
    } kCases[] = {
        {256, 256, {{256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}}},
        {256, 64, {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}}},
        {100, 60, {{100, 60}, {50, 30}, {25, 15}, {12, 7}, {6, 3}}},
        {3, 100, {{3, 100}}},
        {2, 2, {{2, 2}}},
        // One pixel wide or tall: level 0 alone (a chain of no level would leave an
        // incomplete texture).
        {1, 64, {{1, 64}}},
        {64, 1, {{64, 1}}},
        {1, 1, {{1, 1}}},
    };
    for (const auto& c : kCases)
    {
        // With every byte 7, the mean of any four pixels is 7 too, so a different first byte in a
        // smaller level means it was not filled from the image.
        const std::vector<unsigned char> pixels(size_t(c.w) * c.h * 4, 7);
        const std::vector<SLumMipLevel> chain = BuildMipChain(pixels.data(), c.w, c.h, 4);
        // This has to stop the test on a mismatch, since the loop below uses the chain's index on
        // the expected sizes.
        ASSERT_EQ(chain.size(), c.m_vSizes.size()) << c.w << "x" << c.h;
        // Level 0 points into the caller's buffer, so the image must stay alive as long as the
        // chain is used.
        EXPECT_EQ(chain[0].m_pPixels, pixels.data()) << "level 0 is the image itself";
        for (size_t i = 0; i < chain.size(); ++i)
        {
            EXPECT_EQ(chain[i].m_nWidth, c.m_vSizes[i].first) << c.w << "x" << c.h << " level " << i;
            EXPECT_EQ(chain[i].m_nHeight, c.m_vSizes[i].second) << c.w << "x" << c.h << " level " << i;
            EXPECT_EQ(chain[i].m_pPixels[0], 7) << c.w << "x" << c.h << " level " << i;
        }
    }
    // No pixels, two channels and a zero width are each answered with an empty chain, unlike a
    // valid 1x1 image, which still gets its level 0.
    EXPECT_TRUE(BuildMipChain(nullptr, 4, 4, 4).empty());
    const unsigned char pixel[4] = {};
    EXPECT_TRUE(BuildMipChain(pixel, 1, 1, 2).empty());
    EXPECT_TRUE(BuildMipChain(pixel, 0, 1, 4).empty());
}

TEST(MipChainTest, HalfSizePixelsAreTheTruncatedMeanOfFour)
{
    const std::vector<unsigned char> pixels(4 * 2 * 3, 0);
    EXPECT_EQ(BuildMipChain(pixels.data(), 4, 2, 3).size(), 1u) << "the 2x1 half image is the last and is not kept";

    const std::vector<unsigned char> square = {
        1, 255, 0, 9,  2, 255, 0, 9,   // row 0
        3, 255, 0, 9,  4, 254, 0, 8,   // row 1
    };
    // The 2x2 square is tiled over 4x4 pixels, so each 2x2 block averages the same four pixels and
    // checking the first pixel of level 1 is enough.
    std::vector<unsigned char> big(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                big[(y * 4 + x) * 4 + c] = square[((y % 2) * 2 + x % 2) * 4 + c];
    const std::vector<SLumMipLevel> chain4 = BuildMipChain(big.data(), 4, 4, 4);
    ASSERT_EQ(chain4.size(), 2u);
    const unsigned char* p = chain4[1].m_pPixels;
    // (1 + 2 + 3 + 4) / 4 = 2.5 truncates to 2; (255 x 3 + 254) / 4 = 254.75 to 254;
    // alpha (9 x 3 + 8) / 4 = 8.75 to 8.
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], 254);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 8);
}

} // namespace
