/*
 * Checks how a picture file becomes a grid of floats, and how such grids are then adjusted and
 * sampled. The loading tests write a PNG into a temporary folder, load one channel of it and
 * compare the size or the cell values; grid rows run from the bottom of the picture up. Levels,
 * wrapped sampling and the noise tile are tested on plain float arrays without files. The blur is
 * also run with two thread counts, whose results must be identical.
 */
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <cmath>
#include <vector>

#include "dadedor/assets/AssetImages.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/ThreadCount.h"

namespace {

class AssetImagesTest : public SylvaTest
{
protected:
    // Writes a PNG whose pixel (x, y) (y = 0 at the top of the picture) is colour(x, y).
    template <class F>
    std::string WritePng(const char* pszName, int nWidth, int nHeight, F colour)
    {
        // ARGB32 stores colour without multiplying it by alpha, so the fully transparent blue
        // pixel of the channel test keeps its 255.
        QImage image(nWidth, nHeight, QImage::Format_ARGB32);
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                image.setPixel(x, y, colour(x, y));
        const QString path = m_dir.filePath(pszName);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path.toStdString();
    }

    QTemporaryDir m_dir;
};

TEST_F(AssetImagesTest, SmoothingShrinksBeforeBlurring)
{
    struct SCase
    {
        int m_nWidth, m_nHeight;
        float m_fSmooth;
        uint32_t m_uiGridWidth, m_uiGridHeight;
    };
    // For positive smoothing the scale is 1 - smooth / 10, but never so small that the shorter
    // side drops below 32. For 1024 x 512 at 10 it would be 0 and is held at 32 / 512 = 0.0625,
    // giving 64 x 32. For 20 x 20 the limit is 32 / 20 = 1.6, which enlarges.
    const SCase kCases[] = {
        {1024, 512, 0.0f, 1024, 512},  // no smoothing: full size
        {1024, 512, -1.0f, 1024, 512},
        {1024, 512, 5.0f, 512, 256},   // scale 0.5
        {1024, 512, 10.0f, 64, 32},    // scale held at 32 / 512
        {1024, 512, 25.0f, 64, 32},
        {20, 20, 1.0f, 32, 32},        // small pictures are enlarged to 32
        {101, 67, 1.0f, 90, 60},       // 0.9: 90.9 -> 90, 60.3 -> 60 (even)
    };
    for (const SCase& c : kCases)
    {
        const std::string path = WritePng("size.png", c.m_nWidth, c.m_nHeight, [](int x, int y) {
            return qRgb((x * 7) & 255, (y * 3) & 255, 0);
        });
        AssetGrid grid;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(LoadImageChannel(grid, w, h, path, IMAGE_CHANNEL_RED, c.m_fSmooth));
        EXPECT_EQ(w, c.m_uiGridWidth) << c.m_nWidth << "x" << c.m_nHeight << " smooth " << c.m_fSmooth;
        EXPECT_EQ(h, c.m_uiGridHeight) << c.m_nWidth << "x" << c.m_nHeight << " smooth " << c.m_fSmooth;
        EXPECT_NE(grid, nullptr);
    }
}

TEST_F(AssetImagesTest, ChannelsAreReadFromTheBottomRowUp)
{
    // Top row (10, 20, 30, 40) (50, 60, 70, 80); bottom row (90, 120, 150, 255) (0, 0, 255, 0).
    const QRgb kTop[2] = {qRgba(10, 20, 30, 40), qRgba(50, 60, 70, 80)};
    const QRgb kBottom[2] = {qRgba(90, 120, 150, 255), qRgba(0, 0, 255, 0)};
    const std::string path = WritePng("channels.png", 2, 2, [&](int x, int y) { return y == 0 ? kTop[x] : kBottom[x]; });
    struct SCase
    {
        int m_nChannel;
        float m_afExpected[4];  // bottom row first
    };
    // Grey is the plain mean of red, green and blue: (90 + 120 + 150) / 3 = 120 and (0 + 0 + 255)
    // / 3 = 85, with alpha left out. A channel number outside the named ones still loads, as a
    // grid of zeros.
    const SCase kCases[] = {
        {IMAGE_CHANNEL_GREY, {120 / 255.0f, 85 / 255.0f, 20 / 255.0f, 60 / 255.0f}},
        {IMAGE_CHANNEL_RED, {90 / 255.0f, 0.0f, 10 / 255.0f, 50 / 255.0f}},
        {IMAGE_CHANNEL_GREEN, {120 / 255.0f, 0.0f, 20 / 255.0f, 60 / 255.0f}},
        {IMAGE_CHANNEL_BLUE, {150 / 255.0f, 1.0f, 30 / 255.0f, 70 / 255.0f}},
        {IMAGE_CHANNEL_ALPHA, {1.0f, 0.0f, 40 / 255.0f, 80 / 255.0f}},
        {5, {0, 0, 0, 0}},
        {-1, {0, 0, 0, 0}},
    };
    for (const SCase& c : kCases)
    {
        AssetGrid grid;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(LoadImageChannel(grid, w, h, path, c.m_nChannel, 0.0f));
        ASSERT_EQ(w, 2u);
        ASSERT_EQ(h, 2u);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(grid[i], c.m_afExpected[i], 1e-6f) << "channel " << c.m_nChannel << " cell " << i;
    }
}

TEST_F(AssetImagesTest, UnusableImagesLeaveNoGrid)
{
    const std::string thin = WritePng("thin.png", 1, 9, [](int, int) { return qRgb(255, 255, 255); });
    // Starts with memory in the grid so that a failed load is seen to release it instead of
    // leaving old values; the 7s serve the same end for the sizes.
    AssetGrid grid(new float[4]);
    uint32_t w = 7, h = 7;
    EXPECT_FALSE(LoadImageChannel(grid, w, h, thin, IMAGE_CHANNEL_GREY, 0.0f));
    EXPECT_EQ(grid, nullptr);
    EXPECT_FALSE(LoadImageChannel(grid, w, h, m_dir.filePath("missing.png").toStdString(), 0, 0.0f));
    EXPECT_EQ(grid, nullptr);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
}

TEST_F(AssetImagesTest, BlurKeepsFlatPicturesFlatAndDoesNotDependOnThreads)
{
    const std::string flat = WritePng("flat.png", 40, 40, [](int, int) { return qRgb(0, 0, 102); });
    AssetGrid grid;
    uint32_t w, h;
    ASSERT_TRUE(LoadImageChannel(grid, w, h, flat, IMAGE_CHANNEL_BLUE, 3.0f));
    for (uint32_t i = 0; i < w * h; ++i)
        ASSERT_NEAR(grid[i], 0.4f, 1e-5f) << i;  // the kernel sums to 1 and wraps

    const std::string path = WritePng("blur.png", 64, 48, [](int x, int y) { return qRgb((x * 37 + y * 11) & 255, 0, 0); });
    std::vector<std::vector<float>> results;
    for (int t : {1, 4})
    {
        const SylvaThreadCount threads(t);
        ASSERT_TRUE(LoadImageChannel(grid, w, h, path, IMAGE_CHANNEL_RED, 0.5f));
        results.emplace_back(grid.get(), grid.get() + w * h);
    }
    // Compared without a tolerance, so the way work is split between threads may not alter a
    // single cell.
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(AssetImagesTest, DisplacementLevels)
{
    struct SCase
    {
        float m_fBrightness, m_fContrast;
        bool m_bNormalize;
        std::vector<float> m_vIn, m_vOut;
    };
    // Cells follow (v + brightness - 0.5) * factor + 0.5, held to 0..1: brightness 0.5 takes 0.6
    // to 1.1, stored as 1. Contrast -1 means factor 0, so every cell becomes 0.5. The 0.7 row ends
    // there too, which shows that brightness is added before the scaling.
    const SCase kCases[] = {
        {0.0f, -1.0f, false, {0.0f, 0.3f, 1.0f}, {0.5f, 0.5f, 0.5f}},
        {0.7f, -1.0f, true, {0.0f, 0.3f, 1.0f}, {0.5f, 0.5f, 0.5f}},  // flat: not stretched
        {0.5f, 0.0f, false, {0.0f, 0.3f, 0.6f}, {0.5f, 0.8f, 1.0f}},
        {0.0f, 0.25f, false, {0.4f, 0.5f, 0.6f}, {0.3f, 0.5f, 0.7f}},  // factor 2
        {0.0f, 0.0f, true, {0.25f, 0.5f, 0.75f}, {0.0f, 0.5f, 1.0f}},
        {0.0f, -0.5f, false, {0.0f, 1.0f}, {0.25f, 0.75f}},
    };
    for (const SCase& c : kCases)
    {
        std::vector<float> v = c.m_vIn;
        ApplyDisplacementLevels(v.data(), v.size(), c.m_fBrightness, c.m_fContrast, c.m_bNormalize);
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(v[i], c.m_vOut[i], 1e-6f) << c.m_fBrightness << " " << c.m_fContrast << " cell " << i;
    }
}

TEST_F(AssetImagesTest, WrappedBilinearSampling)
{
    const float grid[] = {0.0f, 1.0f, 0.5f, 0.25f,   // row 0
                          0.2f, 0.4f, 0.6f, 0.8f};   // row 1
    // Column i sits at u = i / 4 and values between cells are blended: u = 0.125 is column 0.5,
    // halfway from 0 to 1. At u = 0.875, column 3.5 blends 0.25 with the wrapped 0, giving 0.125.
    auto s = [&](float u, float v) { return SampleGridWrapped(grid, 4, 2, u, v); };
    EXPECT_EQ(s(0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(s(0.5f / 4.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(s(1.0f, 0.0f), s(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(s(-0.25f, 0.0f), s(0.75f, 0.0f));
    EXPECT_FLOAT_EQ(s(0.875f, 0.0f), 0.125f);       // between the last column and the first
    EXPECT_FLOAT_EQ(s(0.0f, 0.75f), 0.1f);          // between the last row and the first
    EXPECT_FLOAT_EQ(s(-1e-9f, 0.0f), 0.0f);         // rounds onto the edge: wraps to column 0
    EXPECT_EQ(SampleGridWrapped(nullptr, 4, 2, 0.3f, 0.3f), 0.0f);
    // Converting NaN to an integer index is undefined in C++, so it has to be caught before the
    // cell lookup.
    EXPECT_EQ(s(NAN, 0.0f), 0.0f);
}

TEST_F(AssetImagesTest, NoiseTileIsSmoothAndSeamless)
{
    const float* p = GetNoiseTile();
    const int kRow0[8] = {128, 126, 119, 105, 89, 87, 92, 93};
    const int kRow1[8] = {130, 123, 111, 96, 86, 81, 83, 84};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(p[i], kRow0[i] / 255.0f - 0.5f);
        EXPECT_FLOAT_EQ(p[64 + i], kRow1[i] / 255.0f - 0.5f);
    }
    double dSum = 0.0;
    float fInner = 0.0f, fSeam = 0.0f;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
        {
            const float v = p[r * 64 + c];
            EXPECT_GE(v, -0.5f);
            EXPECT_LE(v, 0.5f);
            dSum += v;
            // The % 64 pairs the last column with the first, and the next line does the same for
            // rows; those differences go to fSeam, the others to fInner.
            const float right = std::fabs(v - p[r * 64 + (c + 1) % 64]);
            const float up = std::fabs(v - p[((r + 1) % 64) * 64 + c]);
            (c == 63 ? fSeam : fInner) = std::max(c == 63 ? fSeam : fInner, right);
            (r == 63 ? fSeam : fInner) = std::max(r == 63 ? fSeam : fInner, up);
        }
    EXPECT_NEAR(dSum / 4096.0, -0.084, 0.01);
    EXPECT_LE(fSeam, fInner);
    EXPECT_LT(fInner, 0.2f);  // smooth: neighbouring levels differ by well under a fifth
}

} // namespace
