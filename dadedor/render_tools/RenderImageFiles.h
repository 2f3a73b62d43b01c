#pragma once
// File names and pixel steps of rendered images: the frame-number pattern of sequences, the
// names of per-row image files and per-frame EXR files, the alpha combine, and the layered
// half-float EXR frame. GL-free; pixel loops run in OpenMP parallel loops over rows.
#include <cstdint>
#include <string>
#include <vector>

// "_%0Nd" with N the digit count of the frame count, at least 4.
std::string FramePattern(int nFrameCount);
// The pattern applied to a frame index ("_0007").
std::string FormatFrame(const std::string& pattern, int nFrame);
// True when the name ends with ".exr" in any letter case.
bool IsExrFileName(const std::string& fileName);
// base (the name up to its last "."), "_" + suffix unless the suffix is empty (no second "_"
// when it begins with one), the frame for a sequence, "." + the lower-cased extension.
std::string RowImageFileName(const std::string& fileName, const std::string& suffix, bool bSequence, int nFrame,
                             const std::string& pattern);
// base, the frame for a sequence, "." + the lower-cased extension.
std::string ExrFrameFileName(const std::string& fileName, bool bSequence, int nFrame, const std::string& pattern);

// The colour channels of the colour bitmap (3 channels) into the alpha bitmap (4 channels),
// whose alpha becomes the luminance 0.21 R + 0.72 G + 0.07 B of its own render (8-bit: clamped
// and truncated; half floats: in float). Channel order B, G, R(, A) in both.
void CombineAlpha(uint8_t* pAlpha, int nAlphaPitch, const uint8_t* pColor, int nColorPitch, int nWidth, int nHeight,
                  bool bHalf);

// One layer of an EXR frame: half-float B, G, R(, A) rows (top row first) with its name prefix
// ("" or "suffix."), alpha, and whether the colour channels are marked perceptually linear.
struct SExrLayer
{
    std::string m_sPrefix;
    const uint8_t* m_pPixels = nullptr;
    int m_nPitch = 0;
    bool m_bAlpha = false;
    bool m_bLinearMarked = false;
};
// Writes the frame (ZIP compression, increasing Y, pixel aspect 1) with every layer's channels;
// a later layer with the same prefix replaces an earlier one. False with the library's
// message when the file could not be written.
bool WriteExrFrame(const std::string& path, int nWidth, int nHeight, const std::vector<SExrLayer>& vLayers,
                   std::string& error);
