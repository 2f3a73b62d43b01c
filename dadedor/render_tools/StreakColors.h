#pragma once
// "Streak colors": the transparent surroundings of a rendered model take the colour of the
// nearest opaque pixel, so that texture filtering at the cut-out edge never bleeds in the
// background. The mask is the opacity render (8-bit B, G, R, A rows); a pixel whose green
// exceeds 250 is opaque.
//
// The map is a bounded propagation of nearest opaque pixels over kStreakPasses passes (an
// approximate distance transform). Each pass reads the rows around a row as the previous pass
// left them (the two buffers swap after every pass) and the row's own entries as this pass
// leaves them, so one thread per row gives the same map for any thread count. Pixels farther
// than the passes reach stay their own source.
#include <climits>
#include <cstdint>
#include <vector>

struct SStreakEntry
{
    int32_t m_nX = 0;          // source column
    int32_t m_nY = 0;          // source row
    int32_t m_nDistance = 0;   // squared distance to the source; kStreakNone when unresolved
};

constexpr int32_t kStreakNone = INT32_MAX;
constexpr int kStreakPasses = 100;

// Builds the width x height map (row-major) from the mask rows (nMaskPitch bytes apart).
void BuildStreakMap(const uint8_t* pMask, int nMaskPitch, int nWidth, int nHeight, std::vector<SStreakEntry>& vMap);

// Fills one bitmap (rows nPitch bytes apart, nChannels interleaved channels of 8 bits or, with
// bHalf, of half floats; the first three are the colour): every pixel with a source takes the
// source's colour, blended back towards its own where the mask's green is above 0.975 x 255.
// Reads go to a copy taken first, so rows are independent.
void ApplyStreakColors(uint8_t* pPixels, int nPitch, int nWidth, int nHeight, int nChannels, bool bHalf,
                       const uint8_t* pMask, int nMaskPitch, const std::vector<SStreakEntry>& vMap);
