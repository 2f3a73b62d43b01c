#pragma once
// The processor side of the photo render: the aperture samples of the lens, the depth-buffer
// linearisation, the defocus smoothing and normalisation of the summed samples, the separable
// blurs and the effect chain that turns the linear photo into 8-bit pixels (bloom, exposure, a
// filmic tone curve, sRGB encoding, brightness, contrast, saturation, vignette, sepia, ordered
// dither). No GL: images are plain float or byte rows with a pitch in bytes. The loops run in
// parallel over rows (or columns) with a static schedule and every iteration writes only its own
// line, so results do not depend on the thread count. Call from one thread at a time per image.
#include <cstdint>
#include <vector>

struct SApertureSample
{
    float x = 0.0f;
    float y = 0.0f;
};

// The number of sides of an aperture shape index (0 Circle, 1 Octogon, 2 Heptagon, 3 Hexagon,
// 4 Pentagon, 5 Square, 6 Triangle); 0 for the circle and for unknown indices.
int ApertureSides(int nShape);
// The grid points (i / N, j / N), i and j from -N to N, row by row, that lie inside the unit
// circle (nSides 0) or the regular polygon with a corner on +x (a point on an edge is inside, on
// a corner outside); scaled to the image aspect (y by width / height when the image is higher
// than wide, else x by height / width). N below 1 counts as 1.
std::vector<SApertureSample> BuildApertureSamples(int nSides, int nGridHalfSize, unsigned uiWidth, unsigned uiHeight);
// The grid half-size of a render: trunc(sqrt(max side) x focus blur x 8), doubled for the final
// render, at least 1.
int ApertureGridHalfSize(unsigned uiWidth, unsigned uiHeight, float fFocusBlur, bool bPreview);

// Depth-buffer values (0..1) to distances from the camera, in place: 2nf / (f + n - (f - n)(2d - 1)).
// nPitch in bytes.
void LinearizeDepth(float* pDepth, int nWidth, int nHeight, int nPitch, float fNear, float fFar);

// Blurs an image of three floats per pixel in place (rows nPitch bytes apart). Below a diameter
// of 1e-5 nothing happens; below 10 one Gaussian of sigma D / 2 (truncated where the weight falls
// under e^-10); from 10 on five running-sum box passes that approximate it. bWrap repeats the
// image at its edges, otherwise edge pixels extend. TSum is the precision of the sums (float or
// double).
template <typename TSum>
void BlurRgbF(float fDiameter, float* pPixels, int nWidth, int nHeight, int nPitch, bool bWrap);
template <typename TSum>
void GaussianBlurRgbF(float fDiameter, float* pPixels, int nWidth, int nHeight, int nPitch, bool bWrap);
// The mean over nBoxWidth pixels (an even width grows by one; below 2 nothing).
template <typename TSum>
void BoxBlurRgbF(int nBoxWidth, float* pPixels, int nWidth, int nHeight, int nPitch, bool bWrap);

// Mixes every pixel of the summed samples (three floats, rows nPitch bytes apart) towards its
// blurred copy by m = k ^ range exponent, k = |depth - focus| / depth clamped to [0, 1], depth
// looked up in the depth map (its own size, rows nDepthPitch bytes apart) at the scaled position.
void ApplyDefocusSmoothing(float* pSums, const float* pBlurred, int nWidth, int nHeight, int nPitch,
                           const float* pDepth, int nDepthWidth, int nDepthHeight, int nDepthPitch,
                           float fFocusDistance, float fRangeExponent);
// Divides the three channels by the sample count and exchanges the first and the third.
void NormalizeSampleSums(float* pPixels, int nWidth, int nHeight, int nPitch, int nSamples);

// The control values the effect chain reads.
struct SPhotoEffectControls
{
    float m_fBloomAmount = 0.5f;
    float m_fBloomCutoff = 0.75f;
    float m_fBloomBlur = 0.1f;
    float m_fExposure = 1.0f;
    float m_fBrightness = 0.0f;
    float m_fContrast = 0.0f;
    float m_fSaturation = 0.0f;
    float m_fVignette = 0.1f;
    float m_fSepia = 0.0f;
    float m_afSepiaColor[3] = {0.75f, 0.625f, 0.3f};  // sRGB, 0..1
};

// The derived parameters of the chain for an image of that size.
struct SPhotoEffectParameters
{
    float m_fBloomThreshold = 0.0f;
    float m_fBloomWeight = 0.0f;
    float m_fBloomDiameter = 0.0f;
    float m_fExposure = 1.0f;
    float m_fBrightnessExponent = 1.0f;
    float m_fContrastFactor = 1.0f;
    float m_fSaturationFactor = 1.0f;
    float m_fVignette = 0.0f;
    float m_fVignetteScale = 0.0f;
    float m_fSepia = 0.0f;
    float m_afSepiaColor[3] = {0.0f, 0.0f, 0.0f};  // linear
};
SPhotoEffectParameters ComputePhotoEffectParameters(const SPhotoEffectControls& controls, int nWidth, int nHeight);

// The bright pass of the bloom into pBright (same layout as the photo): black where the largest
// channel is below the threshold, else the square root of each channel.
void BloomBrightPass(const float* pPhoto, float* pBright, int nWidth, int nHeight, int nPitch, float fThreshold);

// The per-pixel chain from the linear photo (red, green, blue floats, line 0 the bottom row) to
// 24-bit pixels (rows nOutPitch bytes apart). pBloom is the blurred bright pass or null. The file
// layout writes blue, green, red into the same row; the preview layout red, green, blue into row
// height - 1 - r.
void ProcessPhotoPixels(const float* pPhoto, int nWidth, int nHeight, int nPitch, const float* pBloom,
                        const SPhotoEffectParameters& params, bool bPreviewLayout, uint8_t* pOut, int nOutPitch);

// The standard 8 x 8 ordered-dither matrix (0..63).
extern const uint8_t kBayer8[8][8];
