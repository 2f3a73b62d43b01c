// The photo's processor passes. The large blurs follow the usual box approximation of a Gaussian
// (W. M. Wells, "Efficient synthesis of Gaussian filters by cascaded uniform filters", 1986;
// widths chosen as in P. Kovesi, "Fast almost-Gaussian filtering", 2010); the tone curve is a
// rational fit of the ACES filmic curve (K. Narkowicz, 2015) applied to luminance.
#include "dadedor/render_tools/PhotoEffects.h"

#include <algorithm>
#include <cmath>

#include "dadedor/assets/AssetText.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegrees = 57.295776f;
constexpr float kLumaRed = 0.2126f, kLumaGreen = 0.7152f, kLumaBlue = 0.0722f;

// The pitch counts bytes, so the step is taken on a char pointer; added to the float pointer it
// would move four times too far.
inline float* Row(float* p, int nPitch, int r)
{
    return reinterpret_cast<float*>(reinterpret_cast<char*>(p) + static_cast<size_t>(nPitch) * r);
}
inline const float* Row(const float* p, int nPitch, int r)
{
    return reinterpret_cast<const float*>(reinterpret_cast<const char*>(p) + static_cast<size_t>(nPitch) * r);
}

// 0 for anything not above 0 (NaN too), 1 for anything not below 1.
inline float Clamp01(float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

inline float Luminance(float r, float g, float b)
{
    return kLumaRed * r + kLumaGreen * g + kLumaBlue * b;
}

// The angle at the point between the vectors to two corners, in degrees.
float CornerAngle(float px, float py, const SApertureSample& a, const SApertureSample& b)
{
    const float ax = a.x - px, ay = a.y - py, bx = b.x - px, by = b.y - py;
    // A point on a corner gives a zero length and counts as 0, which leaves its angle sum short of
    // a full turn. Rounding can also push the cosine just past 1 or -1, where acos returns NaN,
    // hence the two limits further down.
    const float fLengths = std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by);
    if (fLengths == 0.0f)
        return 0.0f;
    const float c = (ax * bx + ay * by) / fLengths;
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * kDegrees;
}

inline int Tap(int p, int n, bool bWrap)
{
    // One step of n brings back an index up to n beyond an edge, and the clamp holds whatever is
    // still outside at the edge pixel. With n = 5, -2 becomes 3, while -7 becomes -2 and then 0.
    if (bWrap)
    {
        if (p < 0)
            p += n;
        else if (p >= n)
            p -= n;
    }
    return std::min(std::max(p, 0), n - 1);
}

// Columns go through the column pass in strips of this many, copied out and back row by row,
// so that the pass reads and writes whole cache lines.
constexpr int kStripColumns = 16;

// Runs fnLine(source, n, out, out stride in floats) over every row, then over every column: the
// source is an unfiltered copy of the line (three floats per pixel, contiguous), the output the
// line itself. Each thread has its own buffers; every strip and row is independent, so the result
// does not depend on the thread count.
template <typename FnLine>
void SeparablePasses(float* pPixels, int nWidth, int nHeight, int nPitch, FnLine fnLine)
{
    // Rounded up, so a last narrow strip takes the remainder: 40 columns make three strips of 16,
    // 16 and 8.
    const int nStrips = (nWidth + kStripColumns - 1) / kStripColumns;
    const size_t nStripStride = 3 * static_cast<size_t>(kStripColumns);
#pragma omp parallel
    {
        std::vector<float> source, strip;
#pragma omp for schedule(static)
        for (int r = 0; r < nHeight; ++r)
        {
            float* pRow = Row(pPixels, nPitch, r);
            // fnLine overwrites the row while its later pixels still need unfiltered neighbours,
            // so it reads from this copy.
            source.assign(pRow, pRow + 3 * static_cast<size_t>(nWidth));
            fnLine(source.data(), nWidth, pRow, size_t(3));
        }
#pragma omp for schedule(static)
        // Columns filter the result of the rows, so all rows must be done first. The implicit
        // barrier at the end of the row loop ensures that; a nowait there would mix filtered and
        // unfiltered rows.
        for (int nStrip = 0; nStrip < nStrips; ++nStrip)
        {
            const int c0 = nStrip * kStripColumns;
            const int nColumns = std::min(kStripColumns, nWidth - c0);
            // The stride stays at 48 floats even in a narrow last strip, so the indexing is the
            // same for every strip and only nColumns limits what is copied.
            strip.resize(nStripStride * static_cast<size_t>(nHeight));
            source.resize(3 * static_cast<size_t>(nHeight));
            for (int r = 0; r < nHeight; ++r)
            {
                const float* pRow = Row(pPixels, nPitch, r) + 3 * static_cast<size_t>(c0);
                std::copy(pRow, pRow + 3 * nColumns, &strip[nStripStride * static_cast<size_t>(r)]);
            }
            for (int j = 0; j < nColumns; ++j)
            {
                for (int r = 0; r < nHeight; ++r)
                {
                    const float* pIn = &strip[nStripStride * static_cast<size_t>(r) + 3 * static_cast<size_t>(j)];
                    std::copy(pIn, pIn + 3, &source[3 * static_cast<size_t>(r)]);
                }
                // The filtered column goes back into the strip at its own offset. The other
                // columns there are untouched, and the image itself is written once the whole
                // strip is done.
                fnLine(source.data(), nHeight, &strip[3 * static_cast<size_t>(j)], nStripStride);
            }
            for (int r = 0; r < nHeight; ++r)
            {
                const float* pIn = &strip[nStripStride * static_cast<size_t>(r)];
                std::copy(pIn, pIn + 3 * nColumns, Row(pPixels, nPitch, r) + 3 * static_cast<size_t>(c0));
            }
        }
    }
}
}  // namespace

const uint8_t kBayer8[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                               {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                               {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                               {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

int ApertureSides(int nShape)
{
    static const int kSides[7] = {0, 8, 7, 6, 5, 4, 3};
    return nShape >= 0 && nShape < 7 ? kSides[nShape] : 0;
}

std::vector<SApertureSample> BuildApertureSamples(int nSides, int nGridHalfSize, unsigned uiWidth, unsigned uiHeight)
{
    const int n = std::max(nGridHalfSize, 1);
    std::vector<SApertureSample> corners;
    if (nSides > 0)
        for (int i = 0; i <= nSides; ++i)
        {
            // One corner more than there are sides: the last repeats the first, up to rounding, so
            // that side k can use corners k and k + 1 without wrapping.
            const float a = static_cast<float>(i) * kTwoPi / static_cast<float>(nSides);
            corners.push_back({std::cos(a), std::sin(a)});
        }
    const float fStep = 1.0f / static_cast<float>(n);
    std::vector<SApertureSample> samples;
    for (int i = -n; i <= n; ++i)
        for (int j = -n; j <= n; ++j)
        {
            const float x = static_cast<float>(j) * fStep, y = static_cast<float>(i) * fStep;
            bool bInside = false;
            if (nSides <= 0)
            {
                bInside = std::sqrt(x * x + y * y) <= 1.0f;
            }
            else
            {
                // Seen from inside, the sides span a full turn: the centre of a square sums four
                // angles of 90. From outside the sum is smaller. On an edge that side alone gives
                // 180 and the others the remaining 180, so the point counts as inside. The
                // tolerance absorbs the rounding of the summed angles.
                float fSum = 0.0f;
                for (int k = 0; k < nSides; ++k)
                    fSum += CornerAngle(x, y, corners[static_cast<size_t>(k)], corners[static_cast<size_t>(k) + 1]);
                bInside = std::fabs(fSum - 360.0f) <= 0.01f;
            }
            if (!bInside)
                continue;
            // The shape test above uses the unscaled grid point; scaling first would test a
            // squashed shape against the regular one. At 1920 x 1080, x is multiplied by 0.5625
            // and y is kept.
            SApertureSample s{x, y};
            if (uiWidth < uiHeight)
                s.y *= static_cast<float>(uiWidth) / static_cast<float>(uiHeight);
            else
                s.x *= static_cast<float>(uiHeight) / static_cast<float>(uiWidth);
            samples.push_back(s);
        }
    return samples;
}

int ApertureGridHalfSize(unsigned uiWidth, unsigned uiHeight, float fFocusBlur, bool bPreview)
{
    const float fSide = static_cast<float>(std::max(uiWidth, uiHeight));
    // For 1600 x 900 and a focus blur of 0.1 this is 40 x 0.1 x 8 = 32, so the preview uses 32 and
    // the final render 64. Doubling the half-size roughly quadruples the number of samples.
    const int g = static_cast<int>(std::sqrt(fSide) * fFocusBlur * 8.0f);
    return std::max(bPreview ? g : 2 * g, 1);
}

void LinearizeDepth(float* pDepth, int nWidth, int nHeight, int nPitch, float fNear, float fFar)
{
#pragma omp parallel for schedule(static)
    // A value of 0 maps to fNear and 1 to fFar, with most of the range spent close to the camera:
    // for near 1 and far 100, 0.5 becomes about 1.98. The values are replaced, so a map must go
    // through here only once.
    for (int r = 0; r < nHeight; ++r)
    {
        float* p = Row(pDepth, nPitch, r);
        for (int c = 0; c < nWidth; ++c)
            p[c] = 2.0f * fNear * fFar / (fFar + fNear - (fFar - fNear) * (2.0f * p[c] - 1.0f));
    }
}

template <typename TSum>
void GaussianBlurRgbF(float fDiameter, float* pPixels, int nWidth, int nHeight, int nPitch, bool bWrap)
{
    // Written as a negated comparison so that a NaN diameter returns here too.
    if (!(fDiameter >= 0.00001f) || nWidth <= 0 || nHeight <= 0)
        return;
    const TSum sigma = static_cast<TSum>(fDiameter) / 2;
    const TSum twoSigma2 = 2 * sigma * sigma;
    const TSum norm = std::sqrt(static_cast<TSum>(3.14159265358979) * twoSigma2);
    std::vector<TSum> g;
    // Limiting the kernel to the shorter side keeps its reach below the length of any line, so one
    // wrap in Tap is enough for every index.
    const int nLimit = std::min(nWidth, nHeight);
    for (int j = 0; j < nLimit; ++j)
    {
        // The cut falls at about 4.47 sigma. For a diameter of 4, sigma is 2 and twoSigma2 is 8: j
        // = 8 gives -8 and stays, j = 9 gives -10.1 and ends the loop, which leaves 17 taps.
        const TSum e = -static_cast<TSum>(j) * static_cast<TSum>(j) / twoSigma2;
        if (e < -10)
            break;
        g.push_back(std::exp(e) / norm);
    }
    // g holds the centre and one side only, so every weight but the first counts twice. Dividing
    // by this total makes the truncated kernel sum to 1; otherwise the blur would change the
    // brightness of flat areas. The centre weight exists because both sides are at least 1.
    TSum total = g[0];
    for (size_t j = 1; j < g.size(); ++j)
        total += 2 * g[j];
    for (TSum& w : g)
        w /= total;
    const int J = static_cast<int>(g.size()) - 1;
    SeparablePasses(pPixels, nWidth, nHeight, nPitch, [&](const float* pSource, int n, float* pOut, size_t nStride) {
        for (int i = 0; i < n; ++i)
        {
            TSum s[3] = {0, 0, 0};
            for (int k = -J; k <= J; ++k)
            {
                const float* p = pSource + 3 * static_cast<size_t>(Tap(i + k, n, bWrap));
                const TSum w = g[static_cast<size_t>(std::abs(k))];
                s[0] += w * p[0];
                s[1] += w * p[1];
                s[2] += w * p[2];
            }
            // The stride is 3 along a row and 48 down a strip column, while the source is
            // contiguous in both cases.
            float* q = pOut + nStride * static_cast<size_t>(i);
            q[0] = static_cast<float>(s[0]);
            q[1] = static_cast<float>(s[1]);
            q[2] = static_cast<float>(s[2]);
        }
    });
}

template <typename TSum>
void BoxBlurRgbF(int nBoxWidth, float* pPixels, int nWidth, int nHeight, int nPitch, bool bWrap)
{
    if (nBoxWidth < 2 || nWidth <= 0 || nHeight <= 0)
        return;
    // An odd width has a middle pixel, so the result does not shift sideways: 4 becomes 5, with a
    // radius of 2.
    const int k = nBoxWidth % 2 == 0 ? nBoxWidth + 1 : nBoxWidth;
    const int nRadius = k / 2;
    const TSum inverse = static_cast<TSum>(1) / static_cast<TSum>(k);
    SeparablePasses(pPixels, nWidth, nHeight, nPitch, [&](const float* pSource, int n, float* pOut, size_t nStride) {
        auto at = [&](int p) { return pSource + 3 * static_cast<size_t>(Tap(p, n, bWrap)); };
        // The sum starts with the full window around pixel 0, including the taps before the edge,
        // which Tap maps back into the line.
        TSum s[3] = {0, 0, 0};
        for (int p = -nRadius; p <= nRadius; ++p)
            for (int ch = 0; ch < 3; ++ch)
                s[ch] += at(p)[ch];
        for (int i = 0; i < n; ++i)
        {
            float* q = pOut + nStride * static_cast<size_t>(i);
            for (int ch = 0; ch < 3; ++ch)
                q[ch] = static_cast<float>(s[ch] * inverse);
            // Moving the window one pixel on adds the one that enters and drops the one that
            // leaves, so the cost per pixel does not grow with the box width. Rounding errors stay
            // in the running sum along the line, which is where TSum matters. The pOut declared
            // here hides the output pointer, which q has already used.
            const float* pIn = at(i + nRadius + 1);
            const float* pOut = at(i - nRadius);
            for (int ch = 0; ch < 3; ++ch)
                s[ch] += static_cast<TSum>(pIn[ch]) - static_cast<TSum>(pOut[ch]);
        }
    });
}

template <typename TSum>
void BlurRgbF(float fDiameter, float* pPixels, int nWidth, int nHeight, int nPitch, bool bWrap)
{
    if (!(fDiameter >= 0.00001f))
        return;
    // The direct kernel costs more the wider it gets; below this limit it reaches at most 22
    // pixels to each side.
    if (fDiameter < 10.0f)
    {
        GaussianBlurRgbF<TSum>(fDiameter, pPixels, nWidth, nHeight, nPitch, bWrap);
        return;
    }
    const float sigma = fDiameter / 2.0f;
    // The ideal width of five equal boxes whose variances add up to sigma squared. Real boxes need
    // odd widths, so the passes mix the odd width wl at or below it with wl + 2.
    const float w = std::sqrt(12.0f * sigma * sigma / 5.0f + 1.0f);
    int wl = static_cast<int>(w);
    if (wl % 2 == 0)
        --wl;
    const float fWl = static_cast<float>(wl);
    // m is how many of the five passes use the narrower box, rounded to nearest. For a diameter of
    // 20, sigma is 10, w is 15.5 and wl is 15; the quotient is -240 / -64 = 3.75, so m is 4: four
    // passes of 15 and one of 17.
    const int m = static_cast<int>((12.0f * sigma * sigma - 5.0f * fWl * fWl - 20.0f * fWl - 15.0f) /
                                       (-4.0f * fWl - 4.0f) +
                                   0.5f);
    for (int i = 0; i < 5; ++i)
        BoxBlurRgbF<TSum>(i < m ? wl : wl + 2, pPixels, nWidth, nHeight, nPitch, bWrap);
}

// The template bodies are in this source file, so callers elsewhere can link only against the
// precisions instantiated here.
template void BlurRgbF<float>(float, float*, int, int, int, bool);
template void BlurRgbF<double>(float, float*, int, int, int, bool);
template void GaussianBlurRgbF<float>(float, float*, int, int, int, bool);
template void GaussianBlurRgbF<double>(float, float*, int, int, int, bool);
template void BoxBlurRgbF<float>(int, float*, int, int, int, bool);
template void BoxBlurRgbF<double>(int, float*, int, int, int, bool);

void ApplyDefocusSmoothing(float* pSums, const float* pBlurred, int nWidth, int nHeight, int nPitch,
                           const float* pDepth, int nDepthWidth, int nDepthHeight, int nDepthPitch,
                           float fFocusDistance, float fRangeExponent)
{
    // With an empty map the limits below would become index -1.
    if (nDepthWidth <= 0 || nDepthHeight <= 0)
        return;
#pragma omp parallel for schedule(static)
    for (int r = 0; r < nHeight; ++r)
    {
        float* p = Row(pSums, nPitch, r);
        const float* b = Row(pBlurred, nPitch, r);
        // The nearest lower row of the map is taken, without interpolation: with 1000 photo rows
        // and 500 depth rows, row 501 reads row 250. The upper limit guards against the float
        // product rounding up to the height.
        const int nDepthRow = std::min(
            static_cast<int>(static_cast<float>(r) * static_cast<float>(nDepthHeight) / static_cast<float>(nHeight)),
            nDepthHeight - 1);
        const float* d = Row(pDepth, nDepthPitch, nDepthRow);
        for (int c = 0; c < nWidth; ++c)
        {
            const int nDepthColumn = std::min(
                static_cast<int>(static_cast<float>(c) * static_cast<float>(nDepthWidth) / static_cast<float>(nWidth)),
                nDepthWidth - 1);
            const float fDepth = d[nDepthColumn];
            // The ratio needs distances as LinearizeDepth produces them, not raw depth-buffer
            // values. With the focus at 10, depth 20 gives 0.5, and an exponent of 2 makes that a
            // mix of 0.25. Depths of 5 or less reach 1 and take the blurred pixel fully.
            const float k = Clamp01(std::fabs(fDepth - fFocusDistance) / fDepth);
            const float m = std::pow(k, fRangeExponent);
            for (int ch = 0; ch < 3; ++ch)
            {
                float& s = p[3 * c + ch];
                s = s + (b[3 * c + ch] - s) * m;
            }
        }
    }
}

void NormalizeSampleSums(float* pPixels, int nWidth, int nHeight, int nPitch, int nSamples)
{
    // A count of 0 is treated as 1, which avoids a division by zero.
    const float fCount = static_cast<float>(std::max(nSamples, 1));
#pragma omp parallel for schedule(static)
    for (int r = 0; r < nHeight; ++r)
    {
        float* p = Row(pPixels, nPitch, r);
        for (int c = 0; c < nWidth; ++c)
        {
            float* q = p + 3 * c;
            // All three are read before any is written, since the first and third change places. A
            // second call would divide again and undo the exchange.
            const float f0 = q[0] / fCount, f1 = q[1] / fCount, f2 = q[2] / fCount;
            q[0] = f2;
            q[1] = f1;
            q[2] = f0;
        }
    }
}

SPhotoEffectParameters ComputePhotoEffectParameters(const SPhotoEffectControls& c, int nWidth, int nHeight)
{
    SPhotoEffectParameters p;
    // The tenth power gives fine control over low thresholds: a cutoff of 0.5 yields about 0.1,
    // 0.75 about 5.6 and 1 yields 100, in linear photo units before exposure.
    p.m_fBloomThreshold = 100.0f * std::pow(c.m_fBloomCutoff, 10.0f);
    p.m_fBloomWeight = c.m_fBloomAmount * c.m_fBloomBlur * c.m_fBloomBlur * 10.0f;
    p.m_fBloomDiameter = static_cast<float>(std::min(nWidth, nHeight)) * 0.5f * c.m_fBloomBlur;
    p.m_fExposure = c.m_fExposure;
    const float b = c.m_fBrightness;
    // The exponent is applied to values from 0 to 1, so one below 1 brightens: 0.5 gives 0.75 and
    // -0.5 gives 3.5. At 1 it is 0, which turns everything white.
    p.m_fBrightnessExponent = b > 0.0f ? 1.0f - b * b : 1.0f + 10.0f * b * b;
    const float k = c.m_fContrast;
    // The factor stretches values around mid grey: a contrast of 1 gives 3, and -1 gives 0, a flat
    // grey.
    p.m_fContrastFactor = k >= 0.0f ? 1.0f + 2.0f * k * k : 1.0f - k * k;
    // Multiplying by the absolute value squares the control but keeps its sign: 0.5 gives 1.25,
    // and -1 gives 0, which removes all colour.
    p.m_fSaturationFactor = 1.0f + c.m_fSaturation * std::fabs(c.m_fSaturation);
    p.m_fVignette = c.m_fVignette;
    // Scales a distance in pixels so that the corner of a square with the longer side as its edge
    // lies at about 1; the corners of any other format stay below that.
    p.m_fVignetteScale = 2.0f / static_cast<float>(std::max(std::max(nWidth, nHeight), 1)) / 1.414f;
    p.m_fSepia = c.m_fSepia;
    const LumVector3 sepia = ColorToLinearRgb(LumVector3{c.m_afSepiaColor[0], c.m_afSepiaColor[1], c.m_afSepiaColor[2]});
    p.m_afSepiaColor[0] = sepia.x;
    p.m_afSepiaColor[1] = sepia.y;
    p.m_afSepiaColor[2] = sepia.z;
    return p;
}

void BloomBrightPass(const float* pPhoto, float* pBright, int nWidth, int nHeight, int nPitch, float fThreshold)
{
#pragma omp parallel for schedule(static)
    for (int r = 0; r < nHeight; ++r)
    {
        const float* p = Row(pPhoto, nPitch, r);
        float* q = Row(pBright, nPitch, r);
        for (int c = 0; c < nWidth; ++c)
        {
            const float* s = p + 3 * c;
            float* d = q + 3 * c;
            // The largest channel decides for the whole pixel, so a saturated colour passes with
            // its weaker channels intact. The square root tames very bright spots: 16 adds only 4
            // to the bloom.
            if (std::max(std::max(s[0], s[1]), s[2]) < fThreshold)
            {
                d[0] = d[1] = d[2] = 0.0f;
            }
            else
            {
                for (int ch = 0; ch < 3; ++ch)
                    d[ch] = std::sqrt(s[ch]);
            }
        }
    }
}

void ProcessPhotoPixels(const float* pPhoto, int nWidth, int nHeight, int nPitch, const float* pBloom,
                        const SPhotoEffectParameters& params, bool bPreviewLayout, uint8_t* pOut, int nOutPitch)
{
    const SPhotoEffectParameters& P = params;
#pragma omp parallel for schedule(static)
    for (int r = 0; r < nHeight; ++r)
    {
        const float* pRow = Row(pPhoto, nPitch, r);
        const float* pBloomRow = pBloom != nullptr ? Row(pBloom, nPitch, r) : nullptr;
        // Only the output row is mirrored; the vignette and dither below keep using the photo's
        // own row.
        uint8_t* pOutRow = pOut + static_cast<size_t>(nOutPitch) * (bPreviewLayout ? nHeight - 1 - r : r);
        for (int c = 0; c < nWidth; ++c)
        {
            float x[3];
            for (int ch = 0; ch < 3; ++ch)
            {
                x[ch] = pRow[3 * c + ch] * P.m_fExposure;
                if (pBloomRow != nullptr)
                    x[ch] += P.m_fBloomWeight * pBloomRow[3 * c + ch];
            }
            // Tone curve on luminance, as a ratio so that the hue stays.
            const float L = Luminance(x[0], x[1], x[2]);
            // For L = 1 the ratio is 2.54 / 3.16, about 0.80. A black pixel divides 0 by 0 here,
            // and Clamp01 turns the resulting NaN back into 0.
            const float t = L * (2.51f * L + 0.03f) / (L * (2.43f * L + 0.59f) + 0.14f) / L;
            for (float& v : x)
                v = Clamp01(v * t);
            // Approximate sRGB encoding, then brightness, contrast.
            for (float& v : x)
            {
                // The roots are v to the 1/2, 1/4 and 1/8, and the three weights add up to 1, so
                // white stays white.
                const float r1 = std::sqrt(v), r2 = std::sqrt(r1), r3 = std::sqrt(r2);
                v = std::pow(0.5851224f * r1 + 0.78314036f * r2 - 0.36826274f * r3, P.m_fBrightnessExponent);
                v = Clamp01((v - 0.5f) * P.m_fContrastFactor + 0.5f);
            }
            // Taken again because contrast has changed the channels. Each channel moves away from
            // or towards this grey, so a factor of 0 leaves only the luminance.
            const float L2 = Luminance(x[0], x[1], x[2]);
            for (float& v : x)
                v = Clamp01((v - L2) * P.m_fSaturationFactor + L2);
            // Vignette.
            const float dx = static_cast<float>(c - nWidth / 2), dy = static_cast<float>(r - nHeight / 2);
            const float d = Clamp01(std::sqrt(dx * dx + dy * dy) * P.m_fVignetteScale);
            // A vignette of 0 gives a factor of 1 everywhere. At 0.1 and distance 1, a is 0.9 and
            // the factor 0.99 x 0.81, about 0.80.
            const float a = 1.0f - d * d * P.m_fVignette;
            const float fVignette = ((a - 1.0f) * P.m_fVignette + 1.0f) * a * a;
            for (float& v : x)
                v *= fVignette;
            // Sepia toning towards the tint of the luminance.
            const float L3 = Luminance(x[0], x[1], x[2]);
            for (int ch = 0; ch < 3; ++ch)
            {
                const float s = P.m_afSepiaColor[ch];
                // The tint runs from black through the sepia colour at 0.5 to white, so shadows
                // and highlights keep their range. With s = 0.6, a luminance of 0.25 gives 0.3 and
                // 0.75 gives 0.8.
                const float tint = L3 < 0.5f ? s * 2.0f * L3 : s + (1.0f - s) * (L3 - 0.5f) * 2.0f;
                x[ch] = x[ch] + (tint - x[ch]) * P.m_fSepia;
            }
            // In 8-bit steps the offset runs from about -1.99 for entry 0 to -0.02 for entry 63.
            // The pattern follows photo coordinates, so both layouts dither the same pixel alike.
            const float o = static_cast<float>(kBayer8[r % 8][c % 8]) * 0.03125f / 255.0f - 0.0078125f;
            uint8_t b[3];
            for (int ch = 0; ch < 3; ++ch)
            {
                const float v = (x[ch] + o) * 255.0f;
                // Converting a float outside the byte range is undefined, so the value is limited
                // before the cast; the comparison sends negative values and NaN to 0.
                b[ch] = v >= 1.0f ? static_cast<uint8_t>(std::min(v, 255.0f)) : 0;
            }
            uint8_t* q = pOutRow + 3 * c;
            if (bPreviewLayout)
            {
                q[0] = b[0];
                q[1] = b[1];
                q[2] = b[2];
            }
            else
            {
                q[0] = b[2];
                q[1] = b[1];
                q[2] = b[0];
            }
        }
    }
}
