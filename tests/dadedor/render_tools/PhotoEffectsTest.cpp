// The photo's processor passes as tables: aperture samples, depth linearisation, the blurs
// against brute-force convolutions, the effect chain's edge cases and layouts, and the same
// bytes with one and with several threads.
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dadedor/render_tools/PhotoEffects.h"
#include "tests/support/ThreadCount.h"

namespace
{
std::vector<float> RandomImage(int nWidth, int nHeight, unsigned uiSeed, float fScale = 1.0f)
{
    std::mt19937 random(uiSeed);
    std::uniform_real_distribution<float> value(0.0f, fScale);
    std::vector<float> image(3 * static_cast<size_t>(nWidth) * nHeight);
    for (float& v : image)
        v = value(random);
    return image;
}

// The dither offset of row r, column c.
float Dither(int r, int c)
{
    return static_cast<float>(kBayer8[r % 8][c % 8]) * 0.03125f / 255.0f - 0.0078125f;
}

int Byte(float x, int r, int c)
{
    const float v = (x + Dither(r, c)) * 255.0f;
    return v > 0.0f ? static_cast<int>(std::min(v, 255.0f)) : 0;
}

// The chain on one pixel at (row, column) of an image of the size; red, green, blue bytes.
std::array<int, 3> Process(const float afColor[3], const SPhotoEffectControls& controls, int nWidth = 1,
                           int nHeight = 1, int nRow = 0, int nColumn = 0)
{
    std::vector<float> photo(3 * static_cast<size_t>(nWidth) * nHeight, 0.0f);
    std::copy(afColor, afColor + 3, &photo[3 * (static_cast<size_t>(nRow) * nWidth + nColumn)]);
    std::vector<uint8_t> out(3 * static_cast<size_t>(nWidth) * nHeight);
    ProcessPhotoPixels(photo.data(), nWidth, nHeight, 12 * nWidth, nullptr,
                       ComputePhotoEffectParameters(controls, nWidth, nHeight), false, out.data(), 3 * nWidth);
    const uint8_t* p = &out[3 * (static_cast<size_t>(nRow) * nWidth + nColumn)];
    return {p[2], p[1], p[0]};
}

// Neutral controls: no bloom, vignette or sepia.
SPhotoEffectControls Neutral()
{
    SPhotoEffectControls c;
    c.m_fBloomAmount = 0.0f;
    c.m_fVignette = 0.0f;
    return c;
}

// A brute-force separable convolution with edge pixels extended, in double precision.
std::vector<float> Convolve(const std::vector<float>& image, int nWidth, int nHeight, const std::vector<double>& kernel)
{
    const int J = static_cast<int>(kernel.size()) / 2;
    auto clampTo = [](int p, int n) { return std::min(std::max(p, 0), n - 1); };
    std::vector<double> rows(image.size());
    for (int r = 0; r < nHeight; ++r)
        for (int c = 0; c < nWidth; ++c)
            for (int ch = 0; ch < 3; ++ch)
            {
                double s = 0;
                for (int k = -J; k <= J; ++k)
                    s += kernel[static_cast<size_t>(k + J)] * image[3 * (static_cast<size_t>(r) * nWidth + clampTo(c + k, nWidth)) + ch];
                rows[3 * (static_cast<size_t>(r) * nWidth + c) + ch] = s;
            }
    std::vector<float> out(image.size());
    for (int r = 0; r < nHeight; ++r)
        for (int c = 0; c < nWidth; ++c)
            for (int ch = 0; ch < 3; ++ch)
            {
                double s = 0;
                for (int k = -J; k <= J; ++k)
                    s += kernel[static_cast<size_t>(k + J)] * rows[3 * (static_cast<size_t>(clampTo(r + k, nHeight)) * nWidth + c) + ch];
                out[3 * (static_cast<size_t>(r) * nWidth + c) + ch] = static_cast<float>(s);
            }
    return out;
}

// The normalised Gaussian of sigma D / 2, cut where the exponent falls below -10.
std::vector<double> GaussianKernel(double dDiameter)
{
    const double sigma = dDiameter / 2;
    std::vector<double> half;
    for (int j = 0; -j * j / (2 * sigma * sigma) >= -10; ++j)
        half.push_back(std::exp(-j * j / (2 * sigma * sigma)));
    std::vector<double> kernel(half.rbegin(), half.rend());
    kernel.insert(kernel.end(), half.begin() + 1, half.end());
    double total = 0;
    for (double w : kernel)
        total += w;
    for (double& w : kernel)
        w /= total;
    return kernel;
}

}  // namespace

TEST(PhotoEffectsTest, ApertureSamples)
{
    auto points = [](int nSides, int n, unsigned w, unsigned h) {
        std::vector<std::pair<float, float>> v;
        for (const SApertureSample& s : BuildApertureSamples(nSides, n, w, h))
            v.emplace_back(s.x, s.y);
        return v;
    };
    using P = std::vector<std::pair<float, float>>;
    EXPECT_EQ(points(0, 1, 64, 64), (P{{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(points(4, 1, 64, 64), (P{{0, 0}}));  // the other candidates lie on corners or outside
    EXPECT_EQ(points(0, 1, 200, 100), (P{{0, -1}, {-0.5f, 0}, {0, 0}, {0.5f, 0}, {0, 1}}));
    EXPECT_EQ(points(0, 1, 100, 200), (P{{0, -0.5f}, {-1, 0}, {0, 0}, {1, 0}, {0, 0.5f}}));
    // The square stands on a corner ((1, 0), (0, 1), ...): at N = 2 its edge points (+-0.5, +-0.5)
    // are inside, its corners outside.
    const P square = points(4, 2, 64, 64);
    EXPECT_EQ(square.size(), 9u);
    EXPECT_EQ(square.front(), (std::pair<float, float>(-0.5f, -0.5f)));
    // The sample counts of the default focus blur at 1024 pixels.
    EXPECT_EQ(ApertureGridHalfSize(1024, 768, 0.025f, true), 6);
    EXPECT_EQ(ApertureGridHalfSize(1024, 768, 0.025f, false), 12);
    EXPECT_EQ(ApertureGridHalfSize(1024, 768, 0.0f, false), 1);
    EXPECT_EQ(BuildApertureSamples(0, 6, 1024, 1024).size(), 113u);
    EXPECT_EQ(BuildApertureSamples(0, 12, 1024, 1024).size(), 441u);
    const int anSides[] = {0, 8, 7, 6, 5, 4, 3, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ApertureSides(i), anSides[i]) << i;
    // Every polygon lies inside the circle.
    const size_t nCircle = BuildApertureSamples(0, 8, 64, 64).size();
    for (int nSides : {8, 7, 6, 5, 4, 3})
    {
        const std::vector<SApertureSample> v = BuildApertureSamples(nSides, 8, 64, 64);
        EXPECT_LT(v.size(), nCircle) << nSides;
        for (const SApertureSample& s : v)
            EXPECT_LE(s.x * s.x + s.y * s.y, 1.0f + 1e-5f) << nSides;
    }
}

TEST(PhotoEffectsTest, DepthBecomesDistance)
{
    float afDepth[4] = {0.0f, 1.0f, 0.5f, 0.0f};
    LinearizeDepth(afDepth, 3, 1, 16, 0.1f, 100.0f);
    EXPECT_NEAR(afDepth[0], 0.1f, 1e-6f);
    EXPECT_NEAR(afDepth[1], 100.0f, 0.01f);  // the far plane gives the far distance
    EXPECT_NEAR(afDepth[2], 2.0f * 0.1f * 100.0f / 100.1f, 1e-5f);
    EXPECT_EQ(afDepth[3], 0.0f);  // past the row: untouched
}

TEST(PhotoEffectsTest, BlurMatchesBruteForceConvolution)
{
    const int nWidth = 201, nHeight = 163;
    const std::vector<float> image = RandomImage(nWidth, nHeight, 7);
    // Below 10 the Gaussian itself, over the whole image (rounding only); from 10 on the box
    // passes approximate it, compared from 3 sigma inside the edges (where the edge pixels
    // extend, repeated box passes weigh them differently from one Gaussian).
    const struct
    {
        float fDiameter;
        float fMaxError;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 2e-6f}, {9.99f, 2e-6f}, {10.0f, 0.01f}, {40.0f, 0.01f}};
    for (const auto& c : cases)
    {
        std::vector<float> single = image, dual = image;
        BlurRgbF<float>(c.fDiameter, single.data(), nWidth, nHeight, 12 * nWidth, false);
        BlurRgbF<double>(c.fDiameter, dual.data(), nWidth, nHeight, 12 * nWidth, false);
        const std::vector<float> expected =
            c.fDiameter == 0.0f ? image : Convolve(image, nWidth, nHeight, GaussianKernel(c.fDiameter));
        const int nMargin = c.fDiameter < 10.0f ? 0 : static_cast<int>(std::ceil(1.5f * c.fDiameter));
        float fSingle = 0.0f, fDual = 0.0f;
        for (int r = nMargin; r < nHeight - nMargin; ++r)
            for (int x = 3 * nMargin; x < 3 * (nWidth - nMargin); ++x)
            {
                const size_t i = 3 * static_cast<size_t>(r) * nWidth + x;
                fSingle = std::max(fSingle, std::fabs(single[i] - expected[i]));
                fDual = std::max(fDual, std::fabs(dual[i] - expected[i]));
            }
        EXPECT_LE(fSingle, c.fMaxError) << c.fDiameter;
        EXPECT_LE(fDual, c.fMaxError) << c.fDiameter;
    }
    // A constant image stays constant through every blur, with and without wrap.
    for (bool bWrap : {false, true})
        for (float fDiameter : {3.0f, 25.0f})
        {
            std::vector<float> flat(3 * nWidth * nHeight, 0.25f);
            BlurRgbF<float>(fDiameter, flat.data(), nWidth, nHeight, 12 * nWidth, bWrap);
            for (float v : flat)
                ASSERT_NEAR(v, 0.25f, 1e-5f) << fDiameter;
        }
}

TEST(PhotoEffectsTest, BoxBlurIsTheRunningMean)
{
    // One row: a unit impulse spreads over the width (an even width grows by one).
    std::vector<float> row(3 * 9, 0.0f);
    row[3 * 4] = 1.0f;
    BoxBlurRgbF<double>(4, row.data(), 9, 1, 12 * 9, false);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(row[3 * i], i >= 2 && i <= 6 ? 0.2f : 0.0f, 1e-6f) << i;
}

TEST(PhotoEffectsTest, EffectChainEdgeCases)
{
    const float afBlack[3] = {0, 0, 0}, afGrey[3] = {0.18f, 0.18f, 0.18f}, afColour[3] = {0.5f, 0.2f, 0.05f};
    const float afTiny[3] = {0.0001f, 0.0001f, 0.0001f};
    SPhotoEffectControls c = Neutral();
    EXPECT_EQ(Process(afBlack, c), (std::array<int, 3>{0, 0, 0}));  // luminance 0 stays black
    // Below about 0.0009 the encoding turns negative: 0 with any brightness.
    EXPECT_EQ(Process(afTiny, c), (std::array<int, 3>{0, 0, 0}));
    c.m_fBrightness = -0.5f;
    EXPECT_EQ(Process(afTiny, c), (std::array<int, 3>{0, 0, 0}));

    c = Neutral();
    c.m_fBrightness = 1.0f;  // exponent 0: every channel 1
    const int nWhite = Byte(1.0f, 0, 0);
    EXPECT_EQ(Process(afColour, c), (std::array<int, 3>{nWhite, nWhite, nWhite}));
    c = Neutral();
    c.m_fContrast = -1.0f;  // factor 0: every channel 0.5
    const int nHalf = Byte(0.5f, 0, 0);
    EXPECT_EQ(Process(afColour, c), (std::array<int, 3>{nHalf, nHalf, nHalf}));
    c = Neutral();
    c.m_fSaturation = -1.0f;  // grey at the luminance
    const std::array<int, 3> grey = Process(afColour, c);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
    EXPECT_GT(grey[0], 0);

    // Sepia 1 at a luminance of 0.5 gives the linear sepia colour.
    c = Neutral();
    c.m_fContrast = -1.0f;
    c.m_fSepia = 1.0f;
    const std::array<int, 3> sepia = Process(afColour, c);
    const float afLinear[3] = {std::pow((0.75f + 0.055f) / 1.055f, 2.4f), std::pow((0.625f + 0.055f) / 1.055f, 2.4f),
                               std::pow((0.3f + 0.055f) / 1.055f, 2.4f)};
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(sepia[static_cast<size_t>(ch)], Byte(afLinear[ch], 0, 0), 1) << ch;

    // Vignette 0 changes nothing anywhere; vignette 1 blackens the far corner and keeps the centre.
    c = Neutral();
    const std::array<int, 3> plain = Process(afGrey, c, 1, 1);
    EXPECT_EQ(Process(afGrey, c, 41, 31, 0, 0), plain);  // the corner has the same dither as (0, 0)
    c.m_fVignette = 1.0f;
    EXPECT_EQ(Process(afGrey, c, 41, 31, 0, 0), (std::array<int, 3>{0, 0, 0}));
    const std::array<int, 3> centre = Process(afGrey, c, 41, 31, 15, 20);
    c.m_fVignette = 0.0f;
    EXPECT_EQ(centre, Process(afGrey, c, 41, 31, 15, 20));
}

TEST(PhotoEffectsTest, EffectParameters)
{
    SPhotoEffectControls c;
    c.m_fBloomAmount = 0.0f;
    EXPECT_EQ(ComputePhotoEffectParameters(c, 64, 32).m_fBloomWeight, 0.0f);
    c = SPhotoEffectControls();
    c.m_fBloomBlur = 0.0f;
    EXPECT_EQ(ComputePhotoEffectParameters(c, 64, 32).m_fBloomWeight, 0.0f);
    c = SPhotoEffectControls();
    c.m_fBloomCutoff = 0.0f;
    c.m_fBrightness = -1.0f;
    c.m_fContrast = 1.0f;
    c.m_fSaturation = -0.5f;
    const SPhotoEffectParameters p = ComputePhotoEffectParameters(c, 64, 32);
    EXPECT_EQ(p.m_fBloomThreshold, 0.0f);
    EXPECT_FLOAT_EQ(p.m_fBloomWeight, 0.5f * 0.1f * 0.1f * 10.0f);
    EXPECT_FLOAT_EQ(p.m_fBloomDiameter, 32 * 0.5f * 0.1f);
    EXPECT_FLOAT_EQ(p.m_fBrightnessExponent, 11.0f);
    EXPECT_FLOAT_EQ(p.m_fContrastFactor, 3.0f);
    EXPECT_FLOAT_EQ(p.m_fSaturationFactor, 0.75f);
    EXPECT_FLOAT_EQ(p.m_fVignetteScale, 2.0f / 64 / 1.414f);

    // Cutoff 0: every pixel passes as the square root of its channels.
    const float afPhoto[6] = {0.25f, 0.0f, 4.0f, 0.01f, 0.04f, 0.09f};
    float afBright[6] = {};
    BloomBrightPass(afPhoto, afBright, 2, 1, 24, p.m_fBloomThreshold);
    const float afExpected[6] = {0.5f, 0.0f, 2.0f, 0.1f, 0.2f, 0.3f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(afBright[i], afExpected[i]) << i;
    BloomBrightPass(afPhoto, afBright, 2, 1, 24, 1.0f);  // only the first pixel reaches 1
    EXPECT_FLOAT_EQ(afBright[2], 2.0f);
    EXPECT_EQ(afBright[4], 0.0f);
}

TEST(PhotoEffectsTest, BothLayoutsOfAThreeByTwoImage)
{
    // Line 0 is the bottom row: pure red, green, blue; the top row white, grey, black.
    const float afPhoto[2][9] = {{4, 0, 0, 0, 4, 0, 0, 0, 4}, {4, 4, 4, 0.18f, 0.18f, 0.18f, 0, 0, 0}};
    SPhotoEffectControls c = Neutral();
    const SPhotoEffectParameters p = ComputePhotoEffectParameters(c, 3, 2);
    uint8_t aucFile[2][12] = {}, aucPreview[2][12] = {};  // pitch 12: rows padded like FreeImage's
    ProcessPhotoPixels(&afPhoto[0][0], 3, 2, 36, nullptr, p, false, &aucFile[0][0], 12);
    ProcessPhotoPixels(&afPhoto[0][0], 3, 2, 36, nullptr, p, true, &aucPreview[0][0], 12);
    // File layout: blue, green, red, bottom row first. Preview: red, green, blue, top row first.
    EXPECT_GT(aucFile[0][2], 200);   // red pixel's red
    EXPECT_EQ(aucFile[0][0], 0);     // and its blue
    EXPECT_GT(aucFile[0][3 + 1], 200);
    EXPECT_GT(aucFile[0][6 + 0], 200);  // blue pixel's blue first
    EXPECT_GT(aucFile[1][0], 200);      // white on the second line
    for (int r = 0; r < 2; ++r)
        for (int px = 0; px < 3; ++px)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(aucPreview[1 - r][3 * px + ch], aucFile[r][3 * px + 2 - ch]) << r << px << ch;
    EXPECT_EQ(aucFile[0][9], 0);  // padding untouched
}

TEST(PhotoEffectsTest, OneAndManyThreadsGiveTheSameBytes)
{
    const int nWidth = 97, nHeight = 61;
    const std::vector<float> photo = RandomImage(nWidth, nHeight, 3, 3.0f);
    std::vector<float> depth(static_cast<size_t>(nWidth) * nHeight);
    for (size_t i = 0; i < depth.size(); ++i)
        depth[i] = 0.9f + 0.1f * static_cast<float>(i % 17) / 17.0f;
    auto run = [&](int nThreads) {
        const SylvaThreadCount threads(nThreads);
        std::vector<float> sums = photo, blurred = photo, d = depth;
        LinearizeDepth(d.data(), nWidth, nHeight, 4 * nWidth, 0.1f, 100.0f);
        BlurRgbF<float>(2.0f, blurred.data(), nWidth, nHeight, 12 * nWidth, false);
        ApplyDefocusSmoothing(sums.data(), blurred.data(), nWidth, nHeight, 12 * nWidth, d.data(), nWidth, nHeight,
                              4 * nWidth, 5.0f, 2.0f);
        NormalizeSampleSums(sums.data(), nWidth, nHeight, 12 * nWidth, 3);
        SPhotoEffectControls c;
        c.m_fBloomBlur = 0.4f;
        c.m_fSepia = 0.3f;
        const SPhotoEffectParameters p = ComputePhotoEffectParameters(c, nWidth, nHeight);
        std::vector<float> bright(sums.size());
        BloomBrightPass(sums.data(), bright.data(), nWidth, nHeight, 12 * nWidth, p.m_fBloomThreshold);
        BlurRgbF<double>(p.m_fBloomDiameter, bright.data(), nWidth, nHeight, 12 * nWidth, false);
        std::vector<uint8_t> out(3 * static_cast<size_t>(nWidth) * nHeight);
        ProcessPhotoPixels(sums.data(), nWidth, nHeight, 12 * nWidth, bright.data(), p, true, out.data(), 3 * nWidth);
        return std::make_pair(sums, out);
    };
    const auto one = run(1);
    const auto many = run(6);
    EXPECT_EQ(std::memcmp(one.first.data(), many.first.data(), one.first.size() * sizeof(float)), 0);
    EXPECT_EQ(one.second, many.second);
}

TEST(PhotoEffectsTest, DefocusSmoothingFollowsTheDistanceFromFocus)
{
    // Two pixels: one at the focus distance keeps its sum, one far behind takes the blurred value.
    float afSums[6] = {1, 1, 1, 1, 1, 1};
    const float afBlurred[6] = {0, 0, 0, 0, 0, 0};
    const float afDepth[2] = {5.0f, 1000.0f};
    ApplyDefocusSmoothing(afSums, afBlurred, 2, 1, 24, afDepth, 2, 1, 8, 5.0f, 1.0f);
    EXPECT_FLOAT_EQ(afSums[0], 1.0f);
    EXPECT_NEAR(afSums[3], 1.0f - 995.0f / 1000.0f, 1e-6f);
    float afPixels[3] = {3, 6, 9};
    NormalizeSampleSums(afPixels, 1, 1, 12, 3);
    EXPECT_EQ(afPixels[0], 3.0f);
    EXPECT_EQ(afPixels[2], 1.0f);
}
