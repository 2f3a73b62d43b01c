#pragma once
// Short texts drawn into GL views with the one bitmap font the process shares (labels of the
// generation editor, statistics lines and height labels of the 3-D view, ...). The font is a
// texture of glyph cells plus one display list per byte value, built once by InitFont from
// the font file (LumFontFile.h); until then drawing and measuring send
// "<error> LumTextureText is not initialized." and do nothing.
//
// Drawing: call Begin, set the GL colour, translate the GL matrix to the anchor, then Draw.
// Threads: GUI thread only, with the GL context the font was built in (or one sharing its
// textures and display lists) current.
#include <memory>
#include <string>

#include "lumcommon_source/LumBoundingBox.h"

// The abstract text interface.
class LumBaseText
{
public:
    virtual ~LumBaseText() = default;
    virtual void SetAlignment(int nCode) = 0;
    virtual int GetAlignment() const = 0;
    virtual void SetSize(float fHeight) = 0;
    virtual float GetSize() const = 0;
    virtual LumBoundingBox GetBounds(const std::string& text) = 0;
    virtual void Draw(const std::string& text, float fWidthLimit) = 0;
};

class LumTextureText : public LumBaseText
{
public:
    // Height 1, alignment 9 (lower left corner at the anchor), leave-matrix flag set.
    LumTextureText();
    ~LumTextureText() override;

    // Alignment codes 0 to 11: rows top, middle, baseline, bottom at the anchor; columns left,
    // centre, right (LumFontFile.h, TextAlignmentOffset). Other codes act as 9.
    void SetAlignment(int nCode) override;
    int GetAlignment() const override;
    // The text height in GL units.
    void SetSize(float fHeight) override;
    float GetSize() const override;
    // The box the text covers at the current height and alignment (z from -0.01 to 0.01).
    LumBoundingBox GetBounds(const std::string& text) override;
    // Draws the text at the origin of the current GL matrix; with fWidthLimit > 0 a wider text
    // is cut and ends in three dots. Bytes without a glyph draw nothing and do not advance.
    void Draw(const std::string& text, float fWidthLimit) override;

    // The same as Draw with the arguments the other way round.
    void DrawText(float fWidthLimit, const std::string& text);
    // Set: Draw leaves its translation, scale and advances on the current GL matrix; clear: it
    // saves and restores the matrix.
    void SetLeaveMatrix(bool bLeave);
    // Enables blending (source alpha, one minus source alpha), 2-D texturing when bTexturing,
    // binds the font texture and sets the display-list base.
    void Begin(bool bTexturing);
    // The width of the text at the current height (bytes 32 to 127 count; see LumFontFile.h).
    float TextWidth(const std::string& text);

    // Builds the shared font from font data once; true at once when it is built already. False
    // (nothing built, no message) for data that ParseFontData refuses; a later call may try
    // again.
    static bool InitFont(const unsigned char* pBytes, size_t nBytes);
    // InitFont from a font file (read up to 64 MB); false when it cannot be read or refused.
    static bool InitFontFromFile(const std::string& path);
    static bool IsFontBuilt();
    // Forgets the built font without GL calls, for when the contexts that held its texture and
    // lists are gone: the next InitFont builds it again.
    static void ForgetFont();

private:
    struct LumTextureTextDef;
    std::unique_ptr<LumTextureTextDef> m_pDef;
};
