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

namespace {

// Sums the octaves of each table at x (SampleNoise1D's arithmetic, one position per octave).
template <int N>
inline void SampleTables(const float* const (&apTables)[N], float x, float (&afSums)[N])
{
    float t = x - std::trunc(x);
    if (t < 0.0f)
        t += 1.0f;  // keeps the indices in range for negative parameters
    else if (!(t >= 0.0f))
        t = 0.0f;  // NaN or infinite x: the table's start, not an index out of range
    for (float& f : afSums)
        f = 0.0f;
#pragma GCC unroll 4
    for (const SOctave& octave : kOctaves)
    {
        const int n = octave.nCount;
        int k = static_cast<int>(t * n);
        if (k >= n)
            k = 0;
        int k2 = k + 1;
        if (k2 >= n)
            k2 = 0;
        const float f = t * n - k;
        for (int i = 0; i < N; ++i)
        {
            const float* s = apTables[i] + octave.nOffset;
            afSums[i] += s[k] + (s[k2] - s[k]) * f;
        }
    }
}

} // namespace

float SampleNoise1D(const float* pTable, float x)
{
    const float* const apTables[1] = {pTable};
    float afSums[1];
    SampleTables(apTables, x, afSums);
    return afSums[0];
}

void SampleNoise1DPair(const float* pTableA, const float* pTableB, float x, float* pfA, float* pfB)
{
    const float* const apTables[2] = {pTableA, pTableB};
    float afSums[2];
    SampleTables(apTables, x, afSums);
    *pfA = afSums[0];
    *pfB = afSums[1];
}
