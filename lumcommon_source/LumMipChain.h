#pragma once
// The mipmap chain a texture is made from when its file is not a DDS image: level 0 is the
// image itself; each further level halves width and height (rounded down), each pixel being
// the mean of its four source pixels computed as (v0/255 + v1/255 + v2/255 + v3/255) x 63.75
// in single precision and truncated. The chain ends with the last level at least 2 pixels in
// both directions; an image 1 pixel wide or tall is a chain of level 0 alone.
// Plain bytes (3 or 4 a pixel, rows without gaps), any thread.
#include <vector>

struct SLumMipLevel
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    const unsigned char* m_pPixels = nullptr;  // level 0: the caller's pixels; else m_vOwned
    std::vector<unsigned char> m_vOwned;
};

// Empty for an image without pixels, a size below 1 or a channel count other than 3 or 4.
std::vector<SLumMipLevel> BuildMipChain(const unsigned char* pPixels, int nWidth, int nHeight, int nChannels);
