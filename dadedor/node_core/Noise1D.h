#pragma once
// Periodic 1-D fractal noise over a table of 75 values drawn from the shared random table:
// four octaves of 5, 10, 20 and 40 samples (amplitudes 1, 0.5, 0.25, 0.125) one after the
// other, each sample already scaled by its octave's amplitude. Callers keep the table on the
// stack for one compute; building and sampling touch no shared state.
#include "lumcommon_source/LumRandomTable.h"

constexpr int kNoise1DSize = 75;

// Fills pTable (kNoise1DSize floats, caller-owned) with 75 draws from the position, the
// octaves interleaved (pass i draws for every octave that has a sample i). Returns pTable.
float* BuildNoise1D(float* pTable, SRandomPosition& position);

// The noise at x, period 1: the sum of the four octaves, each interpolated linearly between
// its two samples around the fraction of x and wrapping at its end. Lies in [-1.875, 1.875].
// Negative x is folded into [0, 1) like positive x (x - floor(x)).
float SampleNoise1D(const float* pTable, float x);

// SampleNoise1D of two tables at the same x (*pfA from pTableA, *pfB from pTableB, the same
// bits), sharing the octave positions.
void SampleNoise1DPair(const float* pTableA, const float* pTableB, float x, float* pfA, float* pfB);
