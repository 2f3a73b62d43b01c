/*
 * Turns the bytes of a DDS image into a checked table of mipmap levels and flips single levels
 * vertically in place. ParseDdsImage validates the header, then walks the levels from the largest
 * down, recording where each lies. FlipDdsLevel takes one of those levels with its image, whose
 * format decides between swapping pixel rows and flipping blocks. The caller adds the level's
 * offset to the file pointer itself.
 */
#include "lumcommon_source/LumDdsFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr uint32_t kFlagFourCC = 0x4;
constexpr uint32_t kFlagAlpha = 0x1;
constexpr uint32_t kFlagLuminance = 0x20000;
constexpr uint32_t kCapsCubeMap = 0x200;

uint32_t ReadU32(const unsigned char* p)
{
    // Assembling the value byte by byte gives the little-endian reading on any host and needs no
    // alignment of p.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t FloorLog2(uint32_t v)
{
    uint32_t n = 0;
    while (v > 1)
    {
        v >>= 1;
        ++n;
    }
    return n;
}

uint64_t LevelBytes(const SLumDdsImage& image, uint64_t w, uint64_t h)
{
    // Blocks cover 4x4 pixels and a partly filled one takes its full size: 10x6 pixels in DXT1 are
    // 3 * 2 blocks of 8 bytes, 48 in all.
    if (image.IsCompressed())
        return ((w + 3) / 4) * ((h + 3) / 4) * image.m_uiBlockBytes;
    return w * h * image.m_uiBytesPerPixel;
}

// Reverses the order of rows of nRowBytes bytes each, the first nRows of them.
void ReverseRows(unsigned char* p, size_t nRowBytes, size_t nRows)
{
    std::vector<unsigned char> tmp(nRowBytes);
    for (size_t i = 0; i < nRows / 2; ++i)
    {
        unsigned char* a = p + i * nRowBytes;
        unsigned char* b = p + (nRows - 1 - i) * nRowBytes;
        std::memcpy(tmp.data(), a, nRowBytes);
        std::memcpy(a, b, nRowBytes);
        std::memcpy(b, tmp.data(), nRowBytes);
    }
}

void FlipBlocks(ELumDdsFormat eFormat, unsigned char* p, size_t nBlocks, int nRows)
{
    if (eFormat == ELumDdsFormat::Dxt1)
        FlipDxt1Blocks(p, nBlocks, nRows);
    else if (eFormat == ELumDdsFormat::Dxt3)
        FlipDxt3Blocks(p, nBlocks, nRows);
    else if (eFormat == ELumDdsFormat::Dxt5)
        FlipDxt5Blocks(p, nBlocks, nRows);
}

} // namespace

bool ParseDdsImage(const unsigned char* pBytes, size_t nBytes, uint32_t uiMaxSide, SLumDdsImage& out,
                   std::string& sError)
{
    // Cleared first, so a refused file leaves an empty image, not the caller's earlier one.
    out = SLumDdsImage();
    if (pBytes == nullptr || nBytes < kHeaderBytes)
    {
        sError = "shorter than a DDS header";
        return false;
    }
    if (std::memcmp(pBytes, "DDS ", 4) != 0)
    {
        sError = "not a DDS file";
        return false;
    }
    SLumDdsImage image;
    image.m_uiHeight = ReadU32(pBytes + 12);
    image.m_uiWidth = ReadU32(pBytes + 16);
    image.m_uiMipmapCount = ReadU32(pBytes + 28);
    const uint32_t uiFlags = ReadU32(pBytes + 80);
    const unsigned char* pFourCC = pBytes + 84;
    if ((ReadU32(pBytes + 112) & kCapsCubeMap) != 0)
    {
        sError = "cube maps are not read";
        return false;
    }
    if ((uiFlags & kFlagFourCC) != 0)
    {
        if (std::memcmp(pFourCC, "DXT1", 4) == 0)
        {
            image.m_eFormat = ELumDdsFormat::Dxt1;
            image.m_uiBlockBytes = 8;
        }
        else if (std::memcmp(pFourCC, "DXT3", 4) == 0)
        {
            image.m_eFormat = ELumDdsFormat::Dxt3;
            image.m_uiBlockBytes = 16;
        }
        else if (std::memcmp(pFourCC, "DXT5", 4) == 0)
        {
            image.m_eFormat = ELumDdsFormat::Dxt5;
            image.m_uiBlockBytes = 16;
        }
        else
        {
            sError = "unsupported compression";
            return false;
        }
    }
    else
    {
        const bool bAlpha = (uiFlags & kFlagAlpha) != 0;
        const bool bLuminance = (uiFlags & kFlagLuminance) != 0;
        image.m_uiBytesPerPixel = bLuminance ? (bAlpha ? 2 : 1) : (bAlpha ? 4 : 3);
    }
    const uint32_t uiLimit = std::min<uint32_t>(uiMaxSide, 65535u);
    if (image.m_uiWidth == 0 || image.m_uiHeight == 0 || image.m_uiWidth > uiLimit || image.m_uiHeight > uiLimit)
    {
        sError = "image size out of range";
        return false;
    }
    const uint32_t uiLevels = image.m_uiMipmapCount == 0 ? 1 : image.m_uiMipmapCount;
    // A 256x64 image may have 8 + 1 = 9 levels, down to 1x1.
    if (uiLevels > FloorLog2(std::max(image.m_uiWidth, image.m_uiHeight)) + 1)
    {
        sError = "more mipmap levels than the size allows";
        return false;
    }
    uint64_t offset = kHeaderBytes;
    uint64_t w = image.m_uiWidth, h = image.m_uiHeight;
    for (uint32_t i = 0; i < uiLevels; ++i)
    {
        const uint64_t size = LevelBytes(image, w, h);
        // offset never passes nBytes, since the header and each size added were checked first, so
        // the subtraction cannot wrap.
        if (size > nBytes - offset)
        {
            sError = "the file ends inside its image data";
            return false;
        }
        SLumDdsLevel level;
        level.m_uiWidth = static_cast<uint32_t>(w);
        level.m_uiHeight = static_cast<uint32_t>(h);
        level.m_nOffset = static_cast<size_t>(offset);
        level.m_nBytes = static_cast<size_t>(size);
        image.m_vLevels.push_back(level);
        offset += size;
        // A side stops at 1 while the other keeps halving: 8x2 goes on as 4x1, 2x1, 1x1.
        w = std::max<uint64_t>(1, w / 2);
        h = std::max<uint64_t>(1, h / 2);
    }
    out = image;
    return true;
}

bool IsDdsLevelFlippableInPlace(const SLumDdsImage& image, const SLumDdsLevel& level)
{
    // A level 6 pixels tall has two padding rows in its last blocks, and flipping whole blocks
    // would bring them to the top. Up to 4 rows lie in a single block row, which can be flipped by
    // itself.
    return !image.IsCompressed() || level.m_uiHeight <= 4 || level.m_uiHeight % 4 == 0;
}

bool FlipDdsLevel(unsigned char* pLevel, const SLumDdsImage& image, const SLumDdsLevel& level)
{
    if (!IsDdsLevelFlippableInPlace(image, level))
        return false;
    if (!image.IsCompressed())
    {
        ReverseRows(pLevel, size_t(level.m_uiWidth) * image.m_uiBytesPerPixel, level.m_uiHeight);
        return true;
    }
    const size_t nBlocksAcross = (size_t(level.m_uiWidth) + 3) / 4;
    const size_t nRowBytes = nBlocksAcross * image.m_uiBlockBytes;
    if (level.m_uiHeight < 4)
    {
        // Just the pixel rows in use are reversed, so the padding below them stays below.
        FlipBlocks(image.m_eFormat, pLevel, nBlocksAcross, static_cast<int>(level.m_uiHeight));
        return true;
    }
    const size_t nBlockRows = level.m_uiHeight / 4;
    // Two steps make the full flip: rows 0123 4567 become 3210 7654 inside the blocks, then 7654
    // 3210 once the block rows swap.
    FlipBlocks(image.m_eFormat, pLevel, nBlocksAcross * nBlockRows, 4);
    ReverseRows(pLevel, nRowBytes, nBlockRows);
    return true;
}

void FlipDxt1Blocks(unsigned char* pBlocks, size_t nBlocks, int nRows)
{
    for (size_t i = 0; i < nBlocks; ++i)
        std::reverse(pBlocks + i * 8 + 4, pBlocks + i * 8 + 4 + nRows);
}

void FlipDxt3Blocks(unsigned char* pBlocks, size_t nBlocks, int nRows)
{
    for (size_t i = 0; i < nBlocks; ++i)
    {
        unsigned char* p = pBlocks + i * 16;
        for (int r = 0; r < nRows / 2; ++r)
        {
            // Both alpha bytes of a row move together and keep their order. With nRows = 3, rows 0
            // and 2 swap and row 1 stays.
            std::swap(p[2 * r], p[2 * (nRows - 1 - r)]);
            std::swap(p[2 * r + 1], p[2 * (nRows - 1 - r) + 1]);
        }
        std::reverse(p + 12, p + 12 + nRows);
    }
}

void FlipDxt5Blocks(unsigned char* pBlocks, size_t nBlocks, int nRows)
{
    for (size_t i = 0; i < nBlocks; ++i)
    {
        unsigned char* p = pBlocks + i * 16;
        uint64_t bits = 0;
        for (int b = 0; b < 6; ++b)
            bits |= uint64_t(p[2 + b]) << (8 * b);
        // Starting from the old bits keeps the rows past nRows: with nRows = 2, bits 0-11 and
        // 12-23 change places and 24-47 stay. Rows are read from bits, not from flipped, so an
        // overwritten row is not read back.
        uint64_t flipped = bits;
        for (int r = 0; r < nRows; ++r)
        {
            const uint64_t row = (bits >> (12 * r)) & 0xFFF;
            const int target = nRows - 1 - r;
            flipped &= ~(uint64_t(0xFFF) << (12 * target));
            flipped |= row << (12 * target);
        }
        for (int b = 0; b < 6; ++b)
            p[2 + b] = static_cast<unsigned char>(flipped >> (8 * b));
        std::reverse(p + 12, p + 12 + nRows);
    }
}
