// The GL side of LumGlHooks: the default drawing of display objects (the cube, the selection
// brackets and the icon) and the small GL calls of the compute layers.
#include "lumcommon_source/gl/LumGlHooksGl.h"

#include <GL/glew.h>

#include <map>
#include <memory>

#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumShareGroup.h"
#include "lumcommon_source/gl/LumTexture.h"

namespace {

class LumGlDrawingHooks final : public LumGlHooks
{
public:
    void RenderDisplayObject(LumDisplayObject& object, int nValue, bool bPickMode, const SViewParameters* pView,
                             int nPass) override;
    void RenderBoundingBox(LumDisplayObject& object, int nValue, bool bPickMode) override;
    void RenderIcon(LumDisplayObject& object) override;
    bool UnbindProgram() override;
    void DeleteTexture(uint32_t uiName, bool bFinish) override;
    void BindWhiteTexture() override;
    bool BindTextureFile(const std::string& sPath) override;

private:
    // Textures by path exactly as given, so two spellings of one file are loaded twice. Entries
    // are never removed, so a file is not read again after it has loaded.
    std::map<std::string, std::unique_ptr<LumTexture>> m_mapFileTextures;
};

} // namespace

// Draws a cube from -1 to 1 on each axis, whatever the object is. It draws nothing in pick mode,
// so the default shape cannot be picked. The current colour and normal stay changed afterwards.
void LumGlDrawingHooks::RenderDisplayObject(LumDisplayObject&, int, bool bPickMode, const SViewParameters*, int)
{
    if (bPickMode)
        return;
    // Each face: a fixed axis and sign, then four corners counter-clockwise seen from outside.
    static const float kCorners[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
    };
    // In the same face order as kCorners; the two tables must be reordered together.
    static const float kNormals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    glColor4f(0.2f, 1.0f, 0.5f, 1.0f);
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f)
    {
        glNormal3fv(kNormals[f]);
        for (int v = 0; v < 4; ++v)
            glVertex3fv(kCorners[f][v]);
    }
    glEnd();
}

// Draws three short yellow lines at each corner of the box instead of its full edges; an invalid
// box or pick mode draws nothing.
void LumGlDrawingHooks::RenderBoundingBox(LumDisplayObject& object, int, bool bPickMode)
{
    const LumBoundingBox& box = object.GetBoundingBox();
    if (bPickMode || !box.IsValid())
        return;
    // Saves the enable flags, line width and current colour changed below; glPopAttrib restores
    // them, so every path after this point must reach it.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    // The enable is touched only where the extension exists, since an unknown capability would
    // raise a GL error.
    if (GLEW_ARB_vertex_program)
        glDisable(GL_VERTEX_PROGRAM_ARB);
    if (GLEW_ARB_fragment_program)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glLineWidth(2.0f);
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    // Each bracket line is a tenth of the extent along its own axis.
    const LumVector3 d = box.GetExtent() * 0.1f;
    glBegin(GL_LINES);
    for (int i = 0; i < 8; ++i)
    {
        const LumVector3 corner = box.GetCorner(i);
        // Along each axis, towards the inside of the box.
        for (int axis = 0; axis < 3; ++axis)
        {
            LumVector3 end = corner;
            // Bit 0, 1 or 2 of the corner number is set when the corner lies at the maximum of x,
            // y or z, where inwards means downwards. Corner 5 (binary 101) with d = (1, 2, 3) gets
            // lines of -1 in x, +2 in y and -3 in z.
            end[axis] += (i & (1 << axis)) ? -d[axis] : d[axis];
            glVertex3fv(corner.Data());
            glVertex3fv(end.Data());
        }
    }
    glEnd();
    glPopAttrib();
}

// Fills the unit square with a different colour at each corner. The strip order makes two
// triangles that share the diagonal from (0, 1) to (1, 0).
void LumGlDrawingHooks::RenderIcon(LumDisplayObject&)
{
    glBegin(GL_TRIANGLE_STRIP);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glVertex2f(0.0f, 0.0f);
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    glVertex2f(0.0f, 1.0f);
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    glVertex2f(1.0f, 0.0f);
    glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glEnd();
}

bool LumGlDrawingHooks::UnbindProgram()
{
    // The extension loader leaves this function pointer null when the context has no shader
    // programs; false then tells the caller that nothing was unbound.
    if (glUseProgram == nullptr)
        return false;
    glUseProgram(0);
    return true;
}

void LumGlDrawingHooks::DeleteTexture(uint32_t uiName, bool bFinish)
{
    if (uiName == 0)
        return;
    // Texture names have meaning only in their own context or share group, so a context is made
    // current before the deletion.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->MakeGLContextCurrent();
    const GLuint name = uiName;
    glDeleteTextures(1, &name);
    // Waits until GL has carried out the deletion and all earlier commands.
    if (bFinish)
        glFinish();
}

void LumGlDrawingHooks::BindWhiteTexture()
{
    // Made on first use in each share group (texture names are the group's own).
    static auto* s_pTextures = new std::map<const void*, GLuint>();
    // A reference into the map, so the name generated below is stored for the next call in this
    // share group; zero means none has been made yet.
    GLuint& uiTexture = LumShareGroupEntry(*s_pTextures);
    if (uiTexture == 0)
    {
        const unsigned char aucWhite[4 * 4 * 4] = {
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &uiTexture);
        glBindTexture(GL_TEXTURE_2D, uiTexture);
        // The default minifying filter expects mipmaps, and with only level 0 supplied the texture
        // would be incomplete and not sampled as white.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, aucWhite);
        // The new texture is still bound from its creation.
        return;
    }
    glBindTexture(GL_TEXTURE_2D, uiTexture);
}

bool LumGlDrawingHooks::BindTextureFile(const std::string& sPath)
{
    std::unique_ptr<LumTexture>& pTexture = m_mapFileTextures[sPath];
    if (!pTexture)
        pTexture = std::make_unique<LumTexture>();
    // A texture that did not load keeps its entry and is tried again at the next call, so a
    // missing file costs a load attempt each time.
    if (!pTexture->IsLoaded())
        pTexture->Load(sPath, true);
    return pTexture->Bind();
}

void LumInstallGlHooks()
{
    // One object for the whole process, so repeated installs register the same hooks and keep the
    // loaded file textures.
    static LumGlDrawingHooks s_hooks;
    LumGlHooks::Install(&s_hooks);
}
