#pragma once
// The bitmap font's file and metrics, without GL: parsing the font data (the "6666" format
// below) into glyph records, text widths, alignment offsets and the cut of a text to a width.
// The drawing is LumTextureText (lumcommon_source/gl/LumTextureText.h).
//
// Font data, all numbers little-endian 32-bit:
//   0      the number 6666
//   4      texture width in pixels
//   8      texture height in pixels
//   12     nominal glyph height in pixels
//   16     256 glyph records for the byte values 0 to 255, six fields each: top row, left
//          column, bottom row, right column (pixel positions in the texture, row 0 at the
//          texture's bottom), present (non-zero when the glyph exists), advance (a float, a
//          fraction of the nominal height)
//   6160   width x height coverage bytes, row after row
// A glyph is drawn as a quad one advance wide and one nominal height tall whose texture
// coordinates run from (left, bottom) at its lower left corner to (right, top) at its upper
// right corner, each shifted up by 1/512.
#include <cstddef>
#include <cstdint>
#include <string>

struct SLumFontGlyph
{
    float m_fLeft = 0.0f;  // texture coordinates
    float m_fRight = 0.0f;
    float m_fTop = 0.0f;
    float m_fBottom = 0.0f;
    bool m_bPresent = false;
    float m_fAdvance = 0.0f;  // pixels at the nominal height
};

struct SLumFontData
{
    static constexpr uint32_t kMagic = 6666;
    static constexpr size_t kCoverageOffset = 16 + 256 * 24;

    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    uint32_t m_uiNominalHeight = 0;
    SLumFontGlyph m_aGlyphs[256];
    const unsigned char* m_pCoverage = nullptr;  // inside the parsed buffer
};

enum class ELumFontError
{
    None,
    TooShort,       // the buffer ends inside the header, the glyph records or the coverage
    WrongMagic,     // the first number is not 6666
    BadSize,        // a texture side or the nominal height is 0, or a side is above the limit
    BadGlyph        // a present glyph's rectangle lies outside the texture or its advance is
                    // negative or not finite
};

// Reads the font data; uiMaxSide is the largest texture side the caller can use. On success
// out.m_pCoverage points into pBytes.
ELumFontError ParseFontData(const unsigned char* pBytes, size_t nBytes, uint32_t uiMaxSide, SLumFontData& out);

// Whether a byte counts in text widths: its value read as a signed byte is above 31 (bytes 32
// to 127; control bytes and bytes 128 to 255 count nothing).
inline bool IsCountedTextByte(char c) { return static_cast<signed char>(c) > 31; }

// The sum of the advances of the counted bytes, times fScale (text height / nominal height).
float FontTextWidth(const SLumFontData& font, const std::string& text, float fScale);

// The offset of a text's lower left corner from the anchor for the alignment codes 0 to 11
// (rows: top, middle, baseline at 0.19 of the height, bottom; columns: left, centre, right);
// other codes give (0, 0).
void TextAlignmentOffset(int nCode, float fWidth, float fHeight, float& fX, float& fY);

// With fLimit > 0: adds up the scaled advances from the start until the sum reaches the limit;
// when it does, the text is cut after the byte that reached it and its last three bytes (as
// many as there are) become '.'. Otherwise the text is answered whole.
std::string CutTextToWidth(const SLumFontData& font, const std::string& text, float fScale, float fLimit);
