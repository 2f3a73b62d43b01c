/*
 * Turns image files into float grids and reads them back. LoadImageChannel loads, optionally
 * shrinks, extracts one channel through ChannelValue and blurs with BlurGrid;
 * ApplyDisplacementLevels can then adjust the values in place. SampleGridWrapped reads such a grid
 * as an endlessly repeating tile, which is why the blur wraps at the edges too: otherwise
 * smoothing would leave a seam.
 */
#include "dadedor/assets/AssetImages.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

#include "lumcommon_source/LumImage.h"

namespace {

// Pixels are stored blue, green, red, then alpha if there is a fourth byte. An image without alpha
// counts as fully opaque. Bytes 0, 255, 255 give a grey of about 0.667.
float ChannelValue(const unsigned char* p, int nChannels, int nChannel)
{
    const float b = p[0] / 255.0f, g = p[1] / 255.0f, r = p[2] / 255.0f;
    switch (nChannel)
    {
    case IMAGE_CHANNEL_GREY: return (r + g + b) / 3.0f;
    case IMAGE_CHANNEL_RED: return r;
    case IMAGE_CHANNEL_GREEN: return g;
    case IMAGE_CHANNEL_BLUE: return b;
    case IMAGE_CHANNEL_ALPHA: return nChannels >= 4 ? p[3] / 255.0f : 1.0f;
    default: return 0.0f;
    }
}

// Separable Gaussian blur of a wrapping grid.
void BlurGrid(float* pGrid, int nWidth, int nHeight, float fSigma)
{
    std::vector<float> vWeights;
    // Keeps the kernel's reach below the shorter side, so that an index leaves the grid by less
    // than one width or height and a single add or subtract wraps it.
    const int nMax = std::min(nWidth, nHeight);
    const double dNorm = fSigma * std::sqrt(2.0 * 3.14159265358979323846);
    for (int i = 0; i < nMax; ++i)
    {
        const double e = -double(i) * i / (2.0 * double(fSigma) * fSigma);
        // Weights below e^-10 are dropped. For a sigma of 1 the exponent is -8 at i = 4 and -12.5
        // at i = 5, so five weights remain and the kernel spans nine cells. fSigma must be above
        // 0, as it is a divisor.
        if (e < -10.0)
            break;
        vWeights.push_back(static_cast<float>(std::exp(e) / dNorm));
    }
    // Only one half of the symmetric kernel is stored, so every weight but the centre counts
    // twice. Dividing by the sum makes up for the cut tail and keeps a flat grid at its value.
    float fSum = vWeights[0];
    for (size_t i = 1; i < vWeights.size(); ++i)
        fSum += 2.0f * vWeights[i];
    for (float& w : vWeights)
        w /= fSum;
    const int K = static_cast<int>(vWeights.size());

    // The row pass writes here and the column pass reads from here, so neither reads cells it has
    // already changed. Threads work on separate rows, then on separate columns.
    std::vector<float> vScratch(static_cast<size_t>(nWidth) * nHeight);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y)
    {
        const float* pRow = pGrid + static_cast<size_t>(y) * nWidth;
        float* pOut = vScratch.data() + static_cast<size_t>(y) * nWidth;
        for (int x = 0; x < nWidth; ++x)
        {
            float fValue = 0.0f;
            for (int k = -(K - 1); k <= K - 1; ++k)
            {
                int xx = x + k;
                if (xx < 0)
                    xx += nWidth;
                else if (xx >= nWidth)
                    xx -= nWidth;
                fValue += vWeights[std::abs(k)] * pRow[xx];
            }
            pOut[x] = fValue;
        }
    }
#pragma omp parallel for schedule(static)
    for (int x = 0; x < nWidth; ++x)
    {
        for (int y = 0; y < nHeight; ++y)
        {
            float fValue = 0.0f;
            for (int k = -(K - 1); k <= K - 1; ++k)
            {
                int yy = y + k;
                if (yy < 0)
                    yy += nHeight;
                else if (yy >= nHeight)
                    yy -= nHeight;
                fValue += vWeights[std::abs(k)] * vScratch[static_cast<size_t>(yy) * nWidth + x];
            }
            pGrid[static_cast<size_t>(y) * nWidth + x] = fValue;
        }
    }
}

} // namespace

bool LoadImageChannel(AssetGrid& grid, uint32_t& uiWidth, uint32_t& uiHeight, const std::string& fileName,
                      int nChannel, float fSmoothing)
{
    grid.reset();
    uiWidth = uiHeight = 0;
    LumImage image;
    if (!image.Load(fileName))
        return false;

    if (fSmoothing > 0.0f)
    {
        // A smoothing of 2 gives 0.8, so 1000 x 500 becomes 800 x 400. The lower bound takes over
        // for strong smoothing: 1024 x 256 at 10 gets 32 / 256 = 0.125 and becomes 128 x 32. It
        // can also exceed 1, so a 16 x 16 image grows to 32 x 32.
        float fScale = 1.0f - 0.1f * fSmoothing;
        const int nShorter = std::min(image.GetWidth(), image.GetHeight());
        if (nShorter > 0)
            fScale = std::max(fScale, 32.0f / static_cast<float>(nShorter));
        // Dividing and multiplying by 2 in integers rounds down to an even size, 801 to 800 for
        // example.
        const int nNewWidth = std::max(32, static_cast<int>(image.GetWidth() * fScale) / 2 * 2);
        const int nNewHeight = std::max(32, static_cast<int>(image.GetHeight() * fScale) / 2 * 2);
        image.Resize(nNewWidth, nNewHeight);  // a failed resample keeps the size
    }

    uiWidth = static_cast<uint32_t>(image.GetWidth());
    uiHeight = static_cast<uint32_t>(image.GetHeight());
    const int nChannels = image.GetChannels();
    // ChannelValue reads three bytes of each pixel whatever the channel, so images with fewer
    // channels are refused.
    if (uiWidth < 2 || uiHeight < 2 || nChannels < 3)
        return false;

    const size_t nCells = static_cast<size_t>(uiWidth) * uiHeight;
    // The non-throwing new turns a lack of memory into a false result.
    AssetGrid pNew(new (std::nothrow) float[nCells]);
    if (!pNew)
    {
        uiWidth = uiHeight = 0;
        return false;
    }
    const unsigned char* pPixels = image.GetPixels();
    for (size_t i = 0; i < nCells; ++i)
        pNew[i] = ChannelValue(pPixels + i * nChannels, nChannels, nChannel);
    if (fSmoothing > 0.0f)
        BlurGrid(pNew.get(), static_cast<int>(uiWidth), static_cast<int>(uiHeight), fSmoothing);
    // The caller's grid is set only once the values are complete; until then it stays null.
    grid = std::move(pNew);
    return true;
}

void ApplyDisplacementLevels(float* pGrid, size_t nCount, float fBrightness, float fContrast, bool bNormalize)
{
    // The slope of the contrast curve: -0.5 gives 0.5, 0 gives 1 (no change) and 0.5 gives 3.
    const float k = fContrast < 0.0f ? fContrast + 1.0f : 4.0f * fContrast + 1.0f;
    float fMin = FLT_MAX, fMax = -FLT_MAX;
    const long long n = static_cast<long long>(nCount);
#pragma omp parallel for schedule(static) reduction(min : fMin) reduction(max : fMax)
    for (long long i = 0; i < n; ++i)
    {
        // Brightness shifts the value and contrast then scales it about 0.5. A cell of 0.6 with
        // brightness 0.1 and slope 3 gives 0.2 * 3 + 0.5 = 1.1, clamped to 1.
        const float v = std::clamp((fBrightness + pGrid[i] - 0.5f) * k + 0.5f, 0.0f, 1.0f);
        pGrid[i] = v;
        fMin = std::min(fMin, v);
        fMax = std::max(fMax, v);
    }
    // A flat grid has no range to divide by and is left as it is; an empty one also ends here, as
    // fMax is then still below fMin.
    if (!bNormalize || !(fMax - fMin > 0.0f))
        return;
    const float fRange = fMax - fMin;
#pragma omp parallel for schedule(static)
    for (long long i = 0; i < n; ++i)
        pGrid[i] = std::clamp((pGrid[i] - fMin) / fRange, 0.0f, 1.0f);
}

float SampleGridWrapped(const float* pGrid, uint32_t uiWidth, uint32_t uiHeight, float u, float v)
{
    // Infinities and NaN must not reach the integer casts below, where their result would be
    // undefined.
    if (!pGrid || uiWidth == 0 || uiHeight == 0 || !std::isfinite(u) || !std::isfinite(v))
        return 0.0f;
    // Subtracting the floor wraps negative coordinates as well: -0.25 becomes 0.75.
    float fu = u - std::floor(u);
    float fv = v - std::floor(v);
    if (fu < 0.0f)
        fu += 1.0f;
    if (fv < 0.0f)
        fv += 1.0f;
    const float x = fu * static_cast<float>(uiWidth);
    const float y = fv * static_cast<float>(uiHeight);
    uint32_t c0 = static_cast<uint32_t>(x);
    uint32_t r0 = static_cast<uint32_t>(y);
    const float tx = x - static_cast<float>(c0);
    const float ty = y - static_cast<float>(r0);
    // For a tiny negative u the fraction rounds to exactly 1, which puts x at uiWidth. That column
    // is column 0 of the next repeat, and tx is already 0.
    if (c0 >= uiWidth)
        c0 = 0;
    if (r0 >= uiHeight)
        r0 = 0;
    // The last column blends with the first. With four columns and u = 0.9, x is 3.6, so column 3
    // mixes with column 0 at a weight of 0.6.
    const uint32_t c1 = c0 + 1 >= uiWidth ? 0 : c0 + 1;
    const uint32_t r1 = r0 + 1 >= uiHeight ? 0 : r0 + 1;
    const float g00 = pGrid[static_cast<size_t>(r0) * uiWidth + c0];
    const float g10 = pGrid[static_cast<size_t>(r0) * uiWidth + c1];
    const float g01 = pGrid[static_cast<size_t>(r1) * uiWidth + c0];
    const float g11 = pGrid[static_cast<size_t>(r1) * uiWidth + c1];
    const float top = g00 + (g10 - g00) * tx;
    const float bottom = g01 + (g11 - g01) * tx;
    return top + (bottom - top) * ty;
}

const float* GetNoiseTile()
{
    // Built on the first call; the language makes this initialization thread-safe. Values run from
    // -0.5 to 0.5, centred on 0 unlike the image grids.
    static const std::vector<float> s_vTile = [] {
        std::vector<float> v(64 * 64);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = g_aucNoiseTileLevels[i] / 255.0f - 0.5f;
        return v;
    }();
    return s_vTile.data();
}
