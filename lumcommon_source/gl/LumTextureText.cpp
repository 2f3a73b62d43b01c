/*
 * Builds one font for the whole process and measures and draws strings with it. InitFont parses
 * the font data, uploads the glyph image and compiles 256 display lists, then publishes everything
 * in s_font. Begin binds that texture and list base, and Draw scales the glyphs from their nominal
 * height to the object's height and runs one list per byte. The objects hold only height,
 * alignment and the matrix flag, so they can be made before the font exists.
 */
#include "lumcommon_source/gl/LumTextureText.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>
#include <vector>

#include "lumcommon_source/LumFontFile.h"
#include "lumcommon_source/LumRegularFile.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Filled in one go at the end of InitFont, so m_bBuilt set means that the texture, lists and glyph
// data are there too.
struct SSharedFont
{
    bool m_bBuilt = false;
    SLumFontData m_data;  // m_pCoverage is not kept
    GLuint m_uiTexture = 0;
    GLuint m_uiListBase = 0;
};

SSharedFont s_font;

const char* const kNotInitialized = "<error> LumTextureText is not initialized.\n";

// Prints on each failing call, so a view that draws text every frame repeats the message every
// frame.
bool CheckFont()
{
    if (s_font.m_bBuilt)
        return true;
    LumSysApp::PrintMessage("%s", kNotInitialized);
    return false;
}

} // namespace

struct LumTextureText::LumTextureTextDef
{
    explicit LumTextureTextDef(LumTextureText& owner) : m_owner(owner) {}

    float m_fHeight = 1.0f;
    bool m_bLeaveMatrix = true;
    int m_nAlignment = 9;
    LumTextureText& m_owner;
};

LumTextureText::LumTextureText() : m_pDef(std::make_unique<LumTextureTextDef>(*this)) {}

LumTextureText::~LumTextureText() = default;

void LumTextureText::SetAlignment(int nCode) { m_pDef->m_nAlignment = nCode; }
int LumTextureText::GetAlignment() const { return m_pDef->m_nAlignment; }
void LumTextureText::SetSize(float fHeight) { m_pDef->m_fHeight = fHeight; }
float LumTextureText::GetSize() const { return m_pDef->m_fHeight; }
void LumTextureText::SetLeaveMatrix(bool bLeave) { m_pDef->m_bLeaveMatrix = bLeave; }
void LumTextureText::DrawText(float fWidthLimit, const std::string& text) { Draw(text, fWidthLimit); }
bool LumTextureText::IsFontBuilt() { return s_font.m_bBuilt; }
void LumTextureText::ForgetFont() { s_font = SSharedFont(); }

float LumTextureText::TextWidth(const std::string& text)
{
    if (!CheckFont())
        return 0.0f;
    // Glyph widths are in nominal units: height 2 with a nominal height of 32 gives a scale of
    // 0.0625.
    return FontTextWidth(s_font.m_data, text, m_pDef->m_fHeight / s_font.m_data.m_uiNominalHeight);
}

// With alignment 9, width 3 and height 1 the box runs from (0, 0) to (3, 1). Without a font the
// width is 0, and so is that of the box.
LumBoundingBox LumTextureText::GetBounds(const std::string& text)
{
    const float w = TextWidth(text);
    const float h = m_pDef->m_fHeight;
    float x, y;
    TextAlignmentOffset(m_pDef->m_nAlignment, w, h, x, y);
    return LumBoundingBox({x, y, -0.01f}, {x + w, y + h, 0.01f});
}

// Nothing is pushed, so blending, texture binding and list base stay set after the text is drawn.
void LumTextureText::Begin(bool bTexturing)
{
    if (!CheckFont())
        return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (bTexturing)
        glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, s_font.m_uiTexture);
    glListBase(s_font.m_uiListBase);
}

void LumTextureText::Draw(const std::string& text, float fWidthLimit)
{
    if (!CheckFont() || text.empty())
        return;
    const float s = m_pDef->m_fHeight / s_font.m_data.m_uiNominalHeight;
    // Cut before measuring, so that centred and right-aligned text is placed by the width really
    // drawn.
    const std::string copy = CutTextToWidth(s_font.m_data, text, s, fWidthLimit);
    float x, y;
    TextAlignmentOffset(m_pDef->m_nAlignment, FontTextWidth(s_font.m_data, copy, s), m_pDef->m_fHeight, x, y);
    if (!m_pDef->m_bLeaveMatrix)
        glPushMatrix();
    // Translation comes before the scale because x and y are already in final units, while the
    // glyph lists work in nominal ones.
    glTranslatef(x, y, 0.0f);
    glScalef(s, s, 1.0f);
    // GL adds each byte to the list base: byte 65 runs list base + 65, which draws its quad and
    // moves the matrix on for the next byte.
    glCallLists(static_cast<GLsizei>(copy.size()), GL_UNSIGNED_BYTE, copy.data());
    // With the flag set, successive calls compound: two draws at scale 0.5 leave the second text
    // at 0.25 unless the caller resets the matrix.
    if (!m_pDef->m_bLeaveMatrix)
        glPopMatrix();
}

bool LumTextureText::InitFontFromFile(const std::string& path)
{
    if (s_font.m_bBuilt)
        return true;
    FILE* pFile = LumOpenRegularFile(path, "rb");
    if (pFile == nullptr)
        return false;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t n = 0;
    // The size is tested after each read, so a longer file is cut at 64 MiB and the parser gets
    // the part read so far.
    while ((n = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0 && bytes.size() < (size_t(64) << 20))
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(pFile);
    return InitFont(bytes.data(), bytes.size());
}

bool LumTextureText::InitFont(const unsigned char* pBytes, size_t nBytes)
{
    if (s_font.m_bBuilt)
        return true;
    GLint nMaxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMaxSide);
    // A local copy, so a refused font leaves s_font untouched.
    SLumFontData data;
    if (ParseFontData(pBytes, nBytes, nMaxSide > 0 ? static_cast<uint32_t>(nMaxSide) : 0u, data) !=
        ELumFontError::None)
        return false;

    // Two bytes a texel: white luminance, then coverage as alpha. A coverage of 128 becomes 255,
    // 128, so the glyph shape comes from alpha alone.
    std::vector<unsigned char> image(size_t(data.m_uiWidth) * data.m_uiHeight * 2);
    for (size_t i = 0; i < size_t(data.m_uiWidth) * data.m_uiHeight; ++i)
    {
        image[2 * i] = 255;
        image[2 * i + 1] = data.m_pCoverage[i];
    }
    // Cleared once the coverage is copied, so the shared font keeps no pointer beyond this call.
    data.m_pCoverage = nullptr;
    GLuint uiTexture = 0;
    glGenTextures(1, &uiTexture);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, data.m_uiWidth, data.m_uiHeight, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                      image.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL_CLAMP_TO_EDGE exists from GL 1.2 on; older contexts get GL_CLAMP.
    const GLint nWrap = GLEW_VERSION_1_2 ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, nWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, nWrap);

    const GLuint uiBase = glGenLists(256);
    if (uiBase == 0)
    {
        // The texture is already made at this point and would leak otherwise. As m_bBuilt is still
        // false, a later call can try again.
        glDeleteTextures(1, &uiTexture);
        return false;
    }
    // Added to every vertical texture coordinate; on a texture 256 texels high it is half a texel.
    const float fShift = 1.0f / 512.0f;
    const float fNominal = static_cast<float>(data.m_uiNominalHeight);
    for (int i = 0; i < 256; ++i)
    {
        const SLumFontGlyph& g = data.m_aGlyphs[i];
        glNewList(uiBase + i, GL_COMPILE);
        // An absent glyph still gets a list, an empty one, so uiBase plus any byte value names a
        // valid list.
        if (g.m_bPresent)
        {
            glBegin(GL_QUADS);
            glNormal3f(0.0f, 0.0f, 1.0f);
            glTexCoord2f(g.m_fLeft, g.m_fBottom + fShift);
            glVertex2f(0.0f, 0.0f);
            glTexCoord2f(g.m_fRight, g.m_fBottom + fShift);
            glVertex2f(g.m_fAdvance, 0.0f);
            glTexCoord2f(g.m_fRight, g.m_fTop + fShift);
            glVertex2f(g.m_fAdvance, fNominal);
            glTexCoord2f(g.m_fLeft, g.m_fTop + fShift);
            glVertex2f(0.0f, fNominal);
            glEnd();
            // Part of the list and in nominal units, so Draw's scale applies: an advance of 20 at
            // scale 0.05 moves on by 1 unit.
            glTranslatef(g.m_fAdvance, 0.0f, 0.0f);
        }
        glEndList();
    }
    s_font.m_data = data;
    s_font.m_uiTexture = uiTexture;
    s_font.m_uiListBase = uiBase;
    s_font.m_bBuilt = true;
    return true;
}
