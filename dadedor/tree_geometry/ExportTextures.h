#pragma once
// Texture files of an export: one map slot's image is loaded, resized to the export limits,
// corrected by the slot's map settings and saved in the chosen format (FreeImage), or
// compressed to DXT5 DDS with a mip chain built here (NVIDIA Texture Tools).
//
// Free functions of the export geometry's texture writer; they read only their arguments.
// Pixel passes run OpenMP loops over rows; results do not depend on the thread count.
// Failures return false and print nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/tree_geometry/ExportedTexture.h"

struct FIBITMAP;
class LumSaveFile;
class LumSaveFileGroup;
struct SExportSettings;
struct SMaterialAsset;

// The float image of one slot: width x height x 3 floats, rows in the source bitmap's
// scan-line order (bottom row first), channels red, green, blue, values normally 0 to 1.
struct SMapImage
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nChannels = 3;
    std::vector<float> m_vecPixels;

    float* Row(int y) { return m_vecPixels.data() + static_cast<size_t>(y) * m_nWidth * 3; }
    const float* Row(int y) const { return m_vecPixels.data() + static_cast<size_t>(y) * m_nWidth * 3; }
};

// ".bmp", ".dds", ".exr", ".jpg", ".png", ".tga", ".tif" for the save formats 0 to 6; ".png"
// for any other value.
const char* GetTextureExtensionOf(int nSaveFormat);
// Longer-side limit of m_nTextureMaxSize: 0 none, then 4096, 2048, 1024, 512, 256.
int GetTextureSizeLimit(int nMaxSize);
// True for the colour slots Color, Specular, SubsurfaceColor and Custom.
bool IsColourMapSlot(int nSlot);
// The export size of a w x h source: sides at least 4, the longer side limited (truncating),
// sides rounded up to powers of two in a game export; a billboard material keeps its size.
void GetTextureTargetSize(const SExportSettings& settings, bool bBillboard, int nWidth, int nHeight,
                          int& nTargetWidth, int& nTargetHeight);

// Loads and processes the slot's source image (the file named by TexFilename). bBaked: the
// image is a baked texture that already carries the corrections. False when the slot is
// disabled, names no file, or the file cannot be read.
bool BuildMapImage(const SExportSettings& settings, const SMaterialAsset& material, int nSlot, bool bBaked,
                   SMapImage& image);

// Gives every texel whose coverage (the coverage image's first channel) is below one half the
// colour of the nearest covered texel (jump flooding over the texel grid), so that filtering
// and mip levels at cut-out edges average the cut-out's own colours. False, with the colour
// unchanged, when the sizes differ or no texel is covered.
bool FillUncoveredColour(SMapImage& colour, const SMapImage& coverage);

// Converts the image to a bitmap of the path's format and writes it; fills the record.
// bSingleValue writes one grey channel (not for DDS); bColourMap converts linear to sRGB for
// 8-bit formats. bValueAsAlpha (opacity maps) also stores the grey value as the alpha of the
// formats that have one (PNG, TGA, TIFF, DDS), for readers that take coverage from alpha.
// False for a format FreeImage cannot write or a failed write.
bool SaveTextureImage(const std::string& path, bool bSingleValue, const SMapImage& image, bool bColourMap,
                      SExportedTexture& record, LumSaveFileGroup* pGroup = nullptr, bool bValueAsAlpha = false);

// Writes the bitmap: DDS (by the file name) as DXT5 from a 32-bit bitmap whose first scan line
// is the top row, with the program's own box-filtered mip levels; other formats through
// FreeImage with the format's save flags. Fills the record; false when nothing was written.
// The file is written beside the target and put in place when complete, with pGroup's other
// files when given (a failure is then noted in the group).
bool WriteTextureFile(FIBITMAP* pBitmap, const std::string& path, SExportedTexture& record,
                      LumSaveFileGroup* pGroup = nullptr);

// The bitmap encoded by FreeImage in format nFormat (a FREE_IMAGE_FORMAT) with its save flags,
// appended to the open file; false when the encoding or a write failed (the file's error
// then names it).
bool WriteBitmapTo(LumSaveFile& file, FIBITMAP* pBitmap, int nFormat, int nFlags);
