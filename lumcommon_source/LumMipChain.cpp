/*
 * Builds the levels from the largest down, each averaged from the one before it. Level 0 borrows
 * the caller's pixels, which must outlive the chain; further levels own their bytes.
 */
#include "lumcommon_source/LumMipChain.h"

#include <cstddef>

namespace {

std::vector<unsigned char> HalfSize(const unsigned char* pSource, int nWidth, int nChannels, int nHalfWidth,
                                    int nHalfHeight)
{
    std::vector<unsigned char> out(size_t(nHalfWidth) * nHalfHeight * nChannels);
    const size_t nRow = size_t(nWidth) * nChannels;
    for (int y = 0; y < nHalfHeight; ++y)
        for (int x = 0; x < nHalfWidth; ++x)
        {
            // The block's far corner is at most 2 * nHalfWidth - 1 across, so an odd last column
            // or row is never read: 5 pixels halve to 2 and the fifth is dropped.
            const unsigned char* p00 = pSource + size_t(2 * y) * nRow + size_t(2 * x) * nChannels;
            const unsigned char* p10 = p00 + nChannels;
            const unsigned char* p01 = p00 + nRow;
            const unsigned char* p11 = p01 + nChannels;
            unsigned char* q = out.data() + (size_t(y) * nHalfWidth + x) * nChannels;
            for (int c = 0; c < nChannels; ++c)
            {
                const float fSum = p00[c] / 255.0f + p10[c] / 255.0f + p01[c] / 255.0f + p11[c] / 255.0f;
                // Four 255s sum to 4.0 and give 255; 1, 1, 1, 0 gives about 0.75, cut to 0.
                q[c] = static_cast<unsigned char>(fSum * 63.75f);
            }
        }
    return out;
}

} // namespace

std::vector<SLumMipLevel> BuildMipChain(const unsigned char* pPixels, int nWidth, int nHeight, int nChannels)
{
    std::vector<SLumMipLevel> chain;
    if (pPixels == nullptr || nWidth < 1 || nHeight < 1 || (nChannels != 3 && nChannels != 4))
        return chain;
    SLumMipLevel level;
    level.m_nWidth = nWidth;
    level.m_nHeight = nHeight;
    level.m_pPixels = pPixels;
    if (nWidth < 2 || nHeight < 2)
    {
        chain.push_back(std::move(level));
        return chain;
    }
    while (level.m_nHeight > 1)
    {
        SLumMipLevel half;
        half.m_nWidth = level.m_nWidth / 2;
        half.m_nHeight = level.m_nHeight / 2;
        const bool bLast = half.m_nWidth < 2;
        if (!bLast)
        {
            half.m_vOwned = HalfSize(level.m_pPixels, level.m_nWidth, nChannels, half.m_nWidth, half.m_nHeight);
            half.m_pPixels = half.m_vOwned.data();
        }
        // Moved only after HalfSize has read it. A vector move keeps its buffer, so m_pPixels
        // stays valid; a copied level would point into the original's bytes.
        chain.push_back(std::move(level));
        if (bLast)
            break;
        // A half of height 1 ends the loop unstored: 8x4 gives 8x4 and 4x2, and 2x1 is dropped.
        level = std::move(half);
    }
    return chain;
}
