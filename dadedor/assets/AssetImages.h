#pragma once
// Image grids of displacement and mask assets: one image channel as row-major floats in 0..1
// (row 0 is the bottom row of the picture), optional downscaling and Gaussian smoothing, and
// the wrapped bilinear sampler. Loading runs on one thread at a time and spreads its loops over
// the OpenMP threads; sampling only reads and may run on any number of threads at once.
#include <cstdint>
#include <memory>
#include <string>

// A sampled image grid, shared by record copies; null means no image.
using AssetGrid = std::shared_ptr<float[]>;

// Channel codes: 0 greyscale, 1 red, 2 green, 3 blue, 4 alpha; any other gives 0.
enum EImageChannel
{
    IMAGE_CHANNEL_GREY = 0,
    IMAGE_CHANNEL_RED = 1,
    IMAGE_CHANNEL_GREEN = 2,
    IMAGE_CHANNEL_BLUE = 3,
    IMAGE_CHANNEL_ALPHA = 4,
};

// Builds the grid of one channel of an image file. The old grid is released first. With
// fSmoothing > 0 the image is first shrunk by 10 % per unit (the shorter side kept at 32 pixels
// or more) and the grid is then blurred with a wrapping Gaussian of that standard deviation.
// False, with no grid, when the file cannot be loaded or is smaller than 2 x 2 pixels.
bool LoadImageChannel(AssetGrid& grid, uint32_t& uiWidth, uint32_t& uiHeight, const std::string& fileName,
                      int nChannel, float fSmoothing);

// Brightness, contrast (factor c + 1 below 0, else 4c + 1) and optional stretching to 0..1 of a
// displacement grid, in place; every value ends in 0..1.
void ApplyDisplacementLevels(float* pGrid, size_t nCount, float fBrightness, float fContrast, bool bNormalize);

// Wrapped bilinear sample: u runs across the columns, v across the rows; both repeat every 1.
// An empty grid gives 0.
float SampleGridWrapped(const float* pGrid, uint32_t uiWidth, uint32_t uiHeight, float u, float v);

// The built-in 64 x 64 noise tile of the displacement choice "Noise": levels n / 255 - 0.5.
const float* GetNoiseTile();
extern const unsigned char g_aucNoiseTileLevels[64 * 64];
