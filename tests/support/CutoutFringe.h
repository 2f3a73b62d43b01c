#pragma once
// The colour a cut-out texture holds under its transparent texels, as filtering and mip levels
// see it: each transparent texel (coverage below one half) must have the colour of an opaque
// texel no more than one texel farther away than the nearest one, within a tolerance per
// channel. Every transparent texel within 8 texels of the cut-out is checked, and one texel in
// 16 x 16 of those up to 64 texels away (the reach of six mip levels).
#include <FreeImage.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

struct SCutoutImage
{
    int width = 0, height = 0;
    std::vector<int> rgb;      // 3 per texel
    std::vector<int> coverage;  // 0..255 per texel
};

// The texture's colour and its coverage: the alpha of coverageFile when it has one, else its
// red channel; the colour file's own alpha when coverageFile is empty. False when a file
// cannot be read or the sizes differ.
inline bool LoadCutout(const std::string& colourFile, const std::string& coverageFile, SCutoutImage& image)
{
    auto load = [](const std::string& path) -> FIBITMAP* {
        FIBITMAP* p = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
        if (p == nullptr)
            return nullptr;
        FIBITMAP* p32 = FreeImage_ConvertTo32Bits(p);
        const bool bAlpha = FreeImage_IsTransparent(p) != 0 || FreeImage_GetBPP(p) == 32;
        FreeImage_Unload(p);
        if (p32 != nullptr && !bAlpha)
            for (unsigned y = 0; y < FreeImage_GetHeight(p32); ++y)
            {
                BYTE* line = FreeImage_GetScanLine(p32, static_cast<int>(y));
                for (unsigned x = 0; x < FreeImage_GetWidth(p32); ++x)
                    line[4 * x + FI_RGBA_ALPHA] = line[4 * x + FI_RGBA_RED];  // grey without alpha
            }
        return p32;
    };
    FIBITMAP* pColour = load(colourFile);
    FIBITMAP* pCoverage = coverageFile.empty() ? nullptr : load(coverageFile);
    const bool bOk = pColour != nullptr && (coverageFile.empty() || pCoverage != nullptr) &&
                     (pCoverage == nullptr || (FreeImage_GetWidth(pCoverage) == FreeImage_GetWidth(pColour) &&
                                               FreeImage_GetHeight(pCoverage) == FreeImage_GetHeight(pColour)));
    if (bOk)
    {
        image.width = static_cast<int>(FreeImage_GetWidth(pColour));
        image.height = static_cast<int>(FreeImage_GetHeight(pColour));
        image.rgb.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
        image.coverage.assign(static_cast<size_t>(image.width) * image.height, 0);
        for (int y = 0; y < image.height; ++y)
        {
            const BYTE* c = FreeImage_GetScanLine(pColour, y);
            const BYTE* a = FreeImage_GetScanLine(pCoverage != nullptr ? pCoverage : pColour, y);
            for (int x = 0; x < image.width; ++x)
            {
                const size_t i = static_cast<size_t>(y) * image.width + x;
                image.rgb[3 * i] = c[4 * x + FI_RGBA_RED];
                image.rgb[3 * i + 1] = c[4 * x + FI_RGBA_GREEN];
                image.rgb[3 * i + 2] = c[4 * x + FI_RGBA_BLUE];
                image.coverage[i] = a[4 * x + FI_RGBA_ALPHA];
            }
        }
    }
    if (pColour != nullptr)
        FreeImage_Unload(pColour);
    if (pCoverage != nullptr)
        FreeImage_Unload(pCoverage);
    return bOk;
}

// "" when the fringe is right; else the first texel found wrong and what it holds. With a
// stride above 1 only every stride-th texel of every stride-th row is looked at (large atlases).
inline std::string CheckCutoutFringe(const SCutoutImage& image, int nTolerance, int nStride = 1)
{
    const int w = image.width, h = image.height;
    auto opaque = [&](int x, int y) { return image.coverage[static_cast<size_t>(y) * w + x] >= 128; };
    auto colour = [&](int x, int y) { return &image.rgb[(static_cast<size_t>(y) * w + x) * 3]; };
    bool bAnyOpaque = false;
    for (int v : image.coverage)
        bAnyOpaque = bAnyOpaque || v >= 128;
    if (!bAnyOpaque)
        return "no opaque texel";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (x % nStride != 0 || y % nStride != 0 || opaque(x, y))
                continue;
            const bool bSampled = x % (16 * nStride) == 0 && y % (16 * nStride) == 0;
            // The nearest opaque texel's squared distance, by rings of growing size.
            long nearest = -1;
            for (int r = 1; r < w + h; ++r)
            {
                if (nearest >= 0 && static_cast<long>(r) * r > nearest)
                    break;
                if ((!bSampled && r > 8) || r > 64)
                    if (nearest < 0)
                        break;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                    {
                        if (std::abs(dx) != r && std::abs(dy) != r)
                            continue;
                        const int qx = x + dx, qy = y + dy;
                        if (qx < 0 || qy < 0 || qx >= w || qy >= h || !opaque(qx, qy))
                            continue;
                        const long d = static_cast<long>(dx) * dx + static_cast<long>(dy) * dy;
                        if (nearest < 0 || d < nearest)
                            nearest = d;
                    }
            }
            if (nearest < 0)
                continue;
            const double reach = std::sqrt(static_cast<double>(nearest)) + 1.0;
            const int box = static_cast<int>(std::ceil(reach));
            const int* p = colour(x, y);
            bool bMatched = false;
            for (int dy = -box; dy <= box && !bMatched; ++dy)
                for (int dx = -box; dx <= box && !bMatched; ++dx)
                {
                    const int qx = x + dx, qy = y + dy;
                    if (qx < 0 || qy < 0 || qx >= w || qy >= h || !opaque(qx, qy) ||
                        static_cast<double>(dx * dx + dy * dy) > reach * reach)
                        continue;
                    const int* q = colour(qx, qy);
                    bMatched = std::abs(p[0] - q[0]) <= nTolerance && std::abs(p[1] - q[1]) <= nTolerance &&
                               std::abs(p[2] - q[2]) <= nTolerance;
                }
            if (!bMatched)
                return "texel (" + std::to_string(x) + ", " + std::to_string(y) + ") of coverage " +
                       std::to_string(image.coverage[static_cast<size_t>(y) * w + x]) + " holds " +
                       std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
                       ", no opaque texel near it has that colour";
        }
    return std::string();
}
