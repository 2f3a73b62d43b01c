#pragma once
// The DDS reader's parsing half: the header of a DDS image held in memory, the table of its
// mipmap levels, and the in-place vertical flip of a level. Plain bytes, no GL; the upload is
// ReadDdsFile (lumcommon_source/gl/LumTexture.h).
//
// Accepted: DXT1, DXT3 and DXT5 (FourCC flag set) and uncompressed bytes (luminance with or
// without alpha, BGR, BGRA; the header's bit count is not used). Refused: fewer than 128 bytes,
// a magic other than "DDS ", another FourCC, a cube map, a side of 0, a side above 65535 or the
// caller's limit, more levels than log2(largest side) + 1, or level data running past the end.
// Level sizes are computed in 64 bits, so no header makes the reader step outside the buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ELumDdsFormat
{
    Dxt1,
    Dxt3,
    Dxt5,
    Uncompressed
};

struct SLumDdsLevel
{
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    size_t m_nOffset = 0;  // from the start of the file
    size_t m_nBytes = 0;
};

struct SLumDdsImage
{
    ELumDdsFormat m_eFormat = ELumDdsFormat::Uncompressed;
    // Uncompressed only: 1 luminance, 2 luminance with alpha, 3 BGR, 4 BGRA.
    uint32_t m_uiBytesPerPixel = 0;
    // 8 for DXT1, 16 for DXT3 and DXT5, 0 uncompressed.
    uint32_t m_uiBlockBytes = 0;
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    // The header's mipmap count; 0 means one level without mipmaps.
    uint32_t m_uiMipmapCount = 0;
    std::vector<SLumDdsLevel> m_vLevels;  // level 0 first

    bool IsCompressed() const { return m_eFormat != ELumDdsFormat::Uncompressed; }
};

// Parses the header and the level table of nBytes bytes; uiMaxSide is the largest side the
// caller can use (the GL texture size limit). False, with sError saying why, when refused.
bool ParseDdsImage(const unsigned char* pBytes, size_t nBytes, uint32_t uiMaxSide, SLumDdsImage& out,
                   std::string& sError);

// Turns a level of the image upside down in place (pLevel: its first byte). Uncompressed
// levels swap their rows; compressed levels swap block rows and reverse the pixel rows inside
// every block (for levels under 4 pixels tall only the valid rows). Answers false and changes
// nothing for a compressed level taller than 4 pixels whose height is not a multiple of 4:
// its rows cross block boundaries (see IsDdsLevelFlippableInPlace).
bool FlipDdsLevel(unsigned char* pLevel, const SLumDdsImage& image, const SLumDdsLevel& level);
bool IsDdsLevelFlippableInPlace(const SLumDdsImage& image, const SLumDdsLevel& level);

// Reverse the first nRows pixel rows (1 to 4) of each block. DXT1: the four index bytes; DXT3:
// the four 16-bit alpha rows and the four colour index bytes; DXT5: the four 12-bit rows of
// the 48-bit alpha index field and the four colour index bytes. End points stay.
void FlipDxt1Blocks(unsigned char* pBlocks, size_t nBlocks, int nRows = 4);
void FlipDxt3Blocks(unsigned char* pBlocks, size_t nBlocks, int nRows = 4);
void FlipDxt5Blocks(unsigned char* pBlocks, size_t nBlocks, int nRows = 4);
