/*
 * Turns a raw font buffer into glyph metrics and uses them to measure, align and shorten text.
 * ParseFontData checks the buffer in stages and hands out a filled record only when all of it
 * passes. FontTextWidth and CutTextToWidth then add up the advances in that record, counting the
 * same bytes by the same test, so their widths agree. The coverage pixels are not copied, so the
 * source buffer must outlive the parsed record.
 */
#include "lumcommon_source/LumFontFile.h"

#include <cmath>
#include <cstring>

namespace {

// Building the value from single bytes works on hosts of either byte order and at unaligned
// addresses.
uint32_t ReadU32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float ReadF32(const unsigned char* p)
{
    const uint32_t u = ReadU32(p);
    float f;
    // Copies the bit pattern; reading the integer through a float pointer would break the aliasing
    // rules.
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

// Alignment rows (y offset in heights) and columns (x offset in widths) of the codes 0 to 11.
const float kRowOffsets[4] = {-1.0f, -0.5f, -0.19f, 0.0f};
const float kColumnOffsets[3] = {0.0f, -0.5f, -1.0f};

} // namespace

ELumFontError ParseFontData(const unsigned char* pBytes, size_t nBytes, uint32_t uiMaxSide, SLumFontData& out)
{
    // Resetting first means a failed parse leaves an empty record, never data from an earlier
    // font.
    out = SLumFontData();
    if (pBytes == nullptr || nBytes < 4)
        return ELumFontError::TooShort;
    // Tested before the full header length, so a short buffer with a different first number
    // reports WrongMagic rather than TooShort.
    if (ReadU32(pBytes) != SLumFontData::kMagic)
        return ELumFontError::WrongMagic;
    if (nBytes < SLumFontData::kCoverageOffset)
        return ELumFontError::TooShort;
    SLumFontData font;
    font.m_uiWidth = ReadU32(pBytes + 4);
    font.m_uiHeight = ReadU32(pBytes + 8);
    font.m_uiNominalHeight = ReadU32(pBytes + 12);
    if (font.m_uiWidth == 0 || font.m_uiHeight == 0 || font.m_uiNominalHeight == 0 || font.m_uiWidth > uiMaxSide ||
        font.m_uiHeight > uiMaxSide)
        return ELumFontError::BadSize;
    // The product needs 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the length
    // test. The subtraction below cannot wrap, because the length was checked against the offset
    // above.
    const uint64_t coverage = uint64_t(font.m_uiWidth) * font.m_uiHeight;
    if (coverage > nBytes - SLumFontData::kCoverageOffset)
        return ELumFontError::TooShort;

    const float fWidth = static_cast<float>(font.m_uiWidth);
    const float fHeight = static_cast<float>(font.m_uiHeight);
    for (int i = 0; i < 256; ++i)
    {
        const unsigned char* p = pBytes + 16 + 24 * i;
        const uint32_t uiTop = ReadU32(p), uiLeft = ReadU32(p + 4), uiBottom = ReadU32(p + 8),
                       uiRight = ReadU32(p + 12);
        SLumFontGlyph& glyph = font.m_aGlyphs[i];
        glyph.m_bPresent = ReadU32(p + 16) != 0;
        const float fAdvance = ReadF32(p + 20);
        // Only present glyphs are checked, so unused records may hold arbitrary numbers without
        // rejecting the font. An edge equal to the texture side is allowed, as it maps to
        // coordinate 1.
        if (glyph.m_bPresent && (uiLeft > font.m_uiWidth || uiRight > font.m_uiWidth ||
                                 uiTop > font.m_uiHeight || uiBottom > font.m_uiHeight ||
                                 !std::isfinite(fAdvance) || fAdvance < 0.0f))
            return ELumFontError::BadGlyph;
        glyph.m_fLeft = uiLeft / fWidth;
        glyph.m_fRight = uiRight / fWidth;
        glyph.m_fTop = uiTop / fHeight;
        glyph.m_fBottom = uiBottom / fHeight;
        // Turns the fraction into pixels: 0.5 at a nominal height of 32 gives 16. The finite test
        // matters for absent glyphs, which skipped the check above and still take part in width
        // sums.
        glyph.m_fAdvance = std::isfinite(fAdvance) ? fAdvance * static_cast<float>(font.m_uiNominalHeight) : 0.0f;
    }
    font.m_pCoverage = pBytes + SLumFontData::kCoverageOffset;
    out = font;
    return ELumFontError::None;
}

float FontTextWidth(const SLumFontData& font, const std::string& text, float fScale)
{
    float fSum = 0.0f;
    for (char c : text)
        if (IsCountedTextByte(c))
            fSum += font.m_aGlyphs[static_cast<unsigned char>(c)].m_fAdvance;
    return fSum * fScale;
}

void TextAlignmentOffset(int nCode, float fWidth, float fHeight, float& fX, float& fY)
{
    fX = 0.0f;
    fY = 0.0f;
    if (nCode < 0 || nCode > 11)
        return;
    // The remainder picks the column and the quotient the row. Code 7 is column 1, row 2: a text
    // 100 wide and 20 high moves by (-50, -3.8).
    fX = kColumnOffsets[nCode % 3] * fWidth;
    fY = kRowOffsets[nCode / 3] * fHeight;
}

std::string CutTextToWidth(const SLumFontData& font, const std::string& text, float fScale, float fLimit)
{
    // Written as a negation so that a NaN limit, like zero or a negative one, returns the text
    // whole.
    if (!(fLimit > 0.0f))
        return text;
    float fSum = 0.0f;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (IsCountedTextByte(text[i]))
            fSum += font.m_aGlyphs[static_cast<unsigned char>(text[i])].m_fAdvance * fScale;
        // Reaching the limit exactly also cuts, even on the last byte.
        if (fSum >= fLimit)
        {
            std::string cut = text.substr(0, i + 1);
            // With advances of 10, scale 1 and limit 40, "abcdef" is cut to "abcd" and becomes
            // "a...". A cut shorter than three bytes turns entirely into dots.
            for (size_t j = cut.size() >= 3 ? cut.size() - 3 : 0; j < cut.size(); ++j)
                cut[j] = '.';
            return cut;
        }
    }
    return text;
}
