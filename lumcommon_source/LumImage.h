#pragma once
// An 8-bit image in memory: width, height, bytes a pixel (3 or 4) and one pixel block.
// Rows follow one another without gaps, row 0 first; each pixel is blue, green, red and, with
// four bytes a pixel, alpha. An image loaded from a file always has four bytes a pixel and
// holds the file's bottom row as row 0 (the row order of GL textures).
// One owner thread at a time; Load spreads its pixel conversion over the OpenMP threads.
#include <memory>
#include <string>

// One scan line of a FreeImage bitmap of a type other than the standard bitmap (16- and 32-bit
// greys, float greys, 48/64-bit and float RGB(A)) as 8-bit BGRA: greys give alpha 1, unknown
// types opaque black; every channel x 255, clamped. nFreeImageType is a FREE_IMAGE_TYPE.
void LumConvertImageRow(int nFreeImageType, const unsigned char* pLine, int nWidth, unsigned char* pOut);

class LumImage
{
public:
    // An empty image: all three numbers 0, no pixels.
    LumImage();
    LumImage(const LumImage&) = delete;
    LumImage& operator=(const LumImage&) = delete;
    // Frees the pixels.
    virtual ~LumImage();

    // Frees the old pixels and allocates nWidth x nHeight x nChannels bytes (contents
    // undefined). A non-positive number, or an allocation that fails, leaves the image empty.
    void Allocate(int nWidth, int nHeight, int nChannels);

    int GetWidth() const;
    int GetHeight() const;
    int GetChannels() const;
    // The pixel block, owned by the image; null when the image is empty.
    unsigned char* GetPixels();
    const unsigned char* GetPixels() const;

    // Resamples to the new size through LumSysApp::ResampleImage. False, with the image
    // unchanged, when the image is empty, a size is not positive or the resampler answers null.
    bool Resize(int nNewWidth, int nNewHeight);

    // Replaces the image with the file's contents as blue, green, red, alpha bytes; every pixel
    // type of the image library is converted to 8 bits a channel. bFlag has no effect.
    // False, with the image empty and no message, when the file is missing, not recognised or
    // cannot be decoded.
    bool Load(const std::string& path, bool bFlag = false);

    // The filter string of image file dialogs.
    static std::string FileFilter();

private:
    struct SData;
    std::unique_ptr<SData> m_pData;
};
