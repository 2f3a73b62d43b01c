#include "dadedor/node_core/Noise1D.h"

#include <cmath>

namespace {

struct SOctave
{
    int nOffset, nCount;
    float fAmplitude;
};
constexpr SOctave kOctaves[4] = {{0, 5, 1.0f}, {5, 10, 0.5f}, {15, 20, 0.25f}, {35, 40, 0.125f}};

} // namespace

float* BuildNoise1D(float* pTable, SRandomPosition& position)
{
    for (int i = 0; i < 40; ++i)
        for (const SOctave& octave : kOctaves)
            if (i < octave.nCount)
                pTable[octave.nOffset + i] = DrawRandomSigned(position) * octave.fAmplitude;
    return pTable;
}

float SampleNoise1D(const float* pTable, float x)
{
    float t = x - std::trunc(x);
    if (t < 0.0f)
        t += 1.0f;  // keeps the indices in range for negative parameters
    float fSum = 0.0f;
#pragma GCC unroll 4
    for (const SOctave& octave : kOctaves)
    {
        const float* s = pTable + octave.nOffset;
        const int n = octave.nCount;
        int k = static_cast<int>(t * n);
        if (k >= n)
            k = 0;
        int k2 = k + 1;
        if (k2 >= n)
            k2 = 0;
        const float f = t * n - k;
        fSum += s[k] + (s[k2] - s[k]) * f;
    }
    return fSum;
}
