/*
 * Holds an 8-bit pixel block and fills it from image files through FreeImage. Load identifies the
 * format, has the size checked by LumImageFileFits, decodes, and copies each scan line into the
 * block as blue, green, red, alpha. Standard bitmaps first become 32-bit ones and are copied byte
 * by byte, while the other types go through ConvertRow, StorePixel and ToByte, which scale from a
 * nominal range of 0 to 1. Allocate and Resize keep the three numbers and the pixel pointer in
 * step.
 */
#include "lumcommon_source/LumImage.h"

#include <FreeImage.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "lumcommon_source/LumImageCheck.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumRegularFile.h"

// The numbers are non-zero only while m_pPixels is set, so a caller may test either one for an
// empty image.
struct LumImage::SData
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nChannels = 0;
    std::unique_ptr<unsigned char[]> m_pPixels;
};

namespace {

// value x 255, clamped to 0..255 and truncated; not-a-number gives 255.
unsigned char ToByte(double dValue)
{
    // Tested first because not-a-number fails both comparisons below and would reach the cast,
    // whose result is then undefined.
    if (std::isnan(dValue))
        return 255;
    const double dScaled = dValue * 255.0;
    if (dScaled <= 0.0)
        return 0;
    if (dScaled >= 255.0)
        return 255;
    // Truncates rather than rounds: 0.5 gives 127.5 and so 127.
    return static_cast<unsigned char>(dScaled);
}

// Takes the colours as red, green, blue but stores them as blue, green, red.
void StorePixel(unsigned char* pOut, double dRed, double dGreen, double dBlue, double dAlpha)
{
    pOut[0] = ToByte(dBlue);
    pOut[1] = ToByte(dGreen);
    pOut[2] = ToByte(dRed);
    pOut[3] = ToByte(dAlpha);
}

// Converts one scan line of a non-standard bitmap type into BGRA bytes.
void ConvertRow(FREE_IMAGE_TYPE type, const BYTE* pLine, int nWidth, unsigned char* pOut)
{
    for (int j = 0; j < nWidth; ++j, pOut += 4)
    {
        switch (type)
        {
        case FIT_UINT16:
        {
            const double v = reinterpret_cast<const uint16_t*>(pLine)[j] / 65535.0;
            StorePixel(pOut, v, v, v, 1.0);
            break;
        }
        case FIT_INT16:
        {
            // Negative samples give a negative value, which ToByte turns into 0; 32767 gives 255.
            const double v = reinterpret_cast<const int16_t*>(pLine)[j] / 32767.0;
            StorePixel(pOut, v, v, v, 1.0);
            break;
        }
        case FIT_UINT32:
        {
            // Divides by 2 to the power 32, so 0x80000000 becomes 0.5 and then byte 127.
            const double v = std::ldexp(static_cast<double>(reinterpret_cast<const uint32_t*>(pLine)[j]), -32);
            StorePixel(pOut, v, v, v, 1.0);
            break;
        }
        case FIT_INT32:
        {
            // Divides by 2 to the power 31, so 0x40000000 becomes 0.5 and then 127; negative
            // samples become 0.
            const double v = std::ldexp(static_cast<double>(reinterpret_cast<const int32_t*>(pLine)[j]), -31);
            StorePixel(pOut, v, v, v, 1.0);
            break;
        }
        case FIT_FLOAT:
        {
            // Float samples are used as they are, so values above 1 end at 255 and lose their
            // differences.
            const double v = reinterpret_cast<const float*>(pLine)[j];
            StorePixel(pOut, v, v, v, 1.0);
            break;
        }
        case FIT_RGB16:
        {
            const FIRGB16& p = reinterpret_cast<const FIRGB16*>(pLine)[j];
            StorePixel(pOut, p.red / 65535.0, p.green / 65535.0, p.blue / 65535.0, 1.0);
            break;
        }
        case FIT_RGBA16:
        {
            const FIRGBA16& p = reinterpret_cast<const FIRGBA16*>(pLine)[j];
            StorePixel(pOut, p.red / 65535.0, p.green / 65535.0, p.blue / 65535.0, p.alpha / 65535.0);
            break;
        }
        case FIT_RGBF:
        {
            const FIRGBF& p = reinterpret_cast<const FIRGBF*>(pLine)[j];
            StorePixel(pOut, p.red, p.green, p.blue, 1.0);
            break;
        }
        case FIT_RGBAF:
        {
            const FIRGBAF& p = reinterpret_cast<const FIRGBAF*>(pLine)[j];
            StorePixel(pOut, p.red, p.green, p.blue, p.alpha);
            break;
        }
        default:
            StorePixel(pOut, 0.0, 0.0, 0.0, 1.0);
            break;
        }
    }
}

} // namespace

// pLine must hold nWidth pixels of the given type and pOut have room for 4 x nWidth bytes. The
// standard bitmap type has no case in ConvertRow and would come out as opaque black.
void LumConvertImageRow(int nFreeImageType, const unsigned char* pLine, int nWidth, unsigned char* pOut)
{
    ConvertRow(static_cast<FREE_IMAGE_TYPE>(nFreeImageType), pLine, nWidth, pOut);
}

LumImage::LumImage() : m_pData(new SData) {}

LumImage::~LumImage() = default;

void LumImage::Allocate(int nWidth, int nHeight, int nChannels)
{
    // The old block goes first, so old and new never take memory together, and the zeroed numbers
    // already describe an empty image if a later step returns.
    m_pData->m_pPixels.reset();
    m_pData->m_nWidth = m_pData->m_nHeight = m_pData->m_nChannels = 0;
    if (nWidth <= 0 || nHeight <= 0 || nChannels <= 0)
        return;
    // Each factor is widened before multiplying: 40000 x 30000 x 4 is 4800000000, more than an int
    // holds.
    const size_t nBytes = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * static_cast<size_t>(nChannels);
    m_pData->m_pPixels.reset(new (std::nothrow) unsigned char[nBytes]);
    if (!m_pData->m_pPixels)
        return;
    m_pData->m_nWidth = nWidth;
    m_pData->m_nHeight = nHeight;
    m_pData->m_nChannels = nChannels;
}

int LumImage::GetWidth() const { return m_pData->m_nWidth; }
int LumImage::GetHeight() const { return m_pData->m_nHeight; }
int LumImage::GetChannels() const { return m_pData->m_nChannels; }
unsigned char* LumImage::GetPixels() { return m_pData->m_pPixels.get(); }
const unsigned char* LumImage::GetPixels() const { return m_pData->m_pPixels.get(); }

bool LumImage::Resize(int nNewWidth, int nNewHeight)
{
    if (!m_pData->m_pPixels || nNewWidth <= 0 || nNewHeight <= 0)
        return false;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (!pApp)
        return false;
    // The old pixels are the resampler's input and must stay alive until it returns.
    unsigned char* pNew = pApp->ResampleImage(m_pData->m_nWidth, m_pData->m_nHeight, m_pData->m_nChannels,
                                              m_pData->m_pPixels.get(), nNewWidth, nNewHeight);
    if (!pNew)
        return false;
    // The image takes ownership of the returned block and later frees it with delete[], so the
    // resampler must allocate it with new[]. The channel count stays the same.
    m_pData->m_pPixels.reset(pNew);
    m_pData->m_nWidth = nNewWidth;
    m_pData->m_nHeight = nNewHeight;
    return true;
}

bool LumImage::Load(const std::string& path, bool /*bFlag*/)
{
    // Emptied before the first check, so that each early return below leaves no pixels of the
    // previous image.
    Allocate(0, 0, 0);
    if (!LumIsRegularFile(path))
        return false;

    // The contents decide the format first; the file name's extension counts only when they are
    // not recognised.
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN)
        format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
        return false;
    // Must come before FreeImage_Load, which allocates memory for the whole picture.
    if (!LumImageFileFits(path, format))
        return false;

    int nFlags = 0;
    if (format == FIF_ICO)
        nFlags = ICO_MAKEALPHA;
    else if (format == FIF_JPEG)
        nFlags = JPEG_ACCURATE | JPEG_EXIFROTATE;
    FIBITMAP* pBitmap = FreeImage_Load(format, path.c_str(), nFlags);
    if (!pBitmap)
        return false;

    // Read after decoding, since JPEG_EXIFROTATE can swap width and height.
    const int nWidth = static_cast<int>(FreeImage_GetWidth(pBitmap));
    const int nHeight = static_cast<int>(FreeImage_GetHeight(pBitmap));
    Allocate(nWidth, nHeight, 4);
    if (!m_pData->m_pPixels)
    {
        FreeImage_Unload(pBitmap);
        return false;
    }

    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(pBitmap);
    bool bTransparent = false;
    if (type == FIT_BITMAP)
    {
        // Makes a separate bitmap, so the first one is unloaded whether or not the conversion
        // worked. From here on pBitmap is the 32-bit copy.
        FIBITMAP* p32 = FreeImage_ConvertTo32Bits(pBitmap);
        FreeImage_Unload(pBitmap);
        pBitmap = p32;
        if (!pBitmap)
        {
            Allocate(0, 0, 0);
            return false;
        }
        bTransparent = FreeImage_IsTransparent(pBitmap) != FALSE;
    }

    unsigned char* pPixels = m_pData->m_pPixels.get();
#pragma omp parallel for schedule(static)
    // Each pass writes only its own row of nWidth x 4 bytes and only reads the bitmap, so the
    // threads need no lock.
    for (int i = 0; i < nHeight; ++i)
    {
        const BYTE* pLine = FreeImage_GetScanLine(pBitmap, i);
        unsigned char* pOut = pPixels + static_cast<size_t>(i) * static_cast<size_t>(nWidth) * 4;
        if (type == FIT_BITMAP)
        {
            // 8-bit channels: value / 255 x 255 is every byte unchanged.
            for (int j = 0; j < nWidth; ++j)
            {
                const BYTE* p = pLine + j * 4;
                // The FI_RGBA constants give FreeImage's byte positions, which depend on the
                // platform, while the output order is fixed.
                pOut[j * 4 + 0] = p[FI_RGBA_BLUE];
                pOut[j * 4 + 1] = p[FI_RGBA_GREEN];
                pOut[j * 4 + 2] = p[FI_RGBA_RED];
                // Without transparency the stored alpha is ignored and the pixel made opaque.
                pOut[j * 4 + 3] = bTransparent ? p[FI_RGBA_ALPHA] : 255;
            }
        }
        else
        {
            ConvertRow(type, pLine, nWidth, pOut);
        }
    }

    // Only after the loop, because the scan line pointers point into the bitmap.
    FreeImage_Unload(pBitmap);
    return true;
}

// Double semicolons separate the entries. The list does not limit Load, which also has a case for
// icon files, for example.
std::string LumImage::FileFilter()
{
    return "Images (*.bmp *.gif *.jpg *.jpeg *.png *.tga *.tif *.tiff);;Bitmap (*.bmp);;Compuserve GIF (*.gif);;"
           "JPEG (*.jpg *.jpeg);;PNG (*.png);;Targa (*.tga);;TIFF (*.tif *.tiff);;All (*.*);;";
}
