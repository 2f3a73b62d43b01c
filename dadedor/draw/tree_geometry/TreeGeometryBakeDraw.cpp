// The GL half of texture baking: every map slot of every bake group drawn into an off-screen
// buffer (the group's texture region as one quad for stacked groups, the mesh itself for
// unwrapped ones, its seam-blend part blended on top) and read back into the baked files.
// The images drawn are the corrected slot images of the export's texture writer
// (CTreeGeometry::GetBakeSourceImage), so the drawing is plain textured fixed-function GL.
// Qt's GL headers come first and bring GL itself (they do not mix with GLEW); only GL 1.x calls
// are made here, in the bake's own context.
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFramebufferObject>
#include <QtOpenGL/QGLPixelBuffer>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/tree_geometry/ExportTextures.h"
#include "dadedor/tree_geometry/TextureBaker.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// Clear colour of each slot's pass, and whether a new buffer's own clear (0, 0, 0, 0) stays.
struct SBakePass
{
    // A texel that no group covers keeps this colour in the saved file: slot 8 stays white there,
    // and slot 3 a quarter grey of about 64.
    float m_afClear[4];
    bool m_bClear;
    int m_nPair;
    bool m_bSecond;
};
// Indexed directly by the slot number in RenderBakedTiles, so the rows must stay in slot order; a
// row inserted in the middle would shift the background of the slots after it.
const SBakePass kPasses[NUM_MATERIAL_MAPS] = {
    {{0.0f, 0.0f, 0.0f, 0.0f}, false, 0, false}, {{0.0f, 0.0f, 0.0f, 1.0f}, true, 0, true},
    {{0.5f, 0.5f, 1.0f, 1.0f}, true, 1, false},  {{0.25f, 0.25f, 0.25f, 1.0f}, true, 1, true},
    {{0.75f, 0.75f, 0.75f, 1.0f}, true, 2, false}, {{0.0f, 0.0f, 0.0f, 1.0f}, true, 2, true},
    {{0.0f, 0.0f, 0.0f, 1.0f}, true, 3, false},  {{0.0f, 0.0f, 0.0f, 1.0f}, true, 3, true},
    {{1.0f, 1.0f, 1.0f, 1.0f}, true, 4, true},   {{0.0f, 0.0f, 0.0f, 1.0f}, true, 4, false},
};

// The buffer the passes draw into: a pixel buffer when the platform has them, else a framebuffer
// object of an off-screen surface's context.
class CBakeTarget
{
public:
    // Failure is not thrown: both buffer pointers stay null and IsValid() returns false, which
    // RenderBakedTiles turns into an error text. On success the chosen buffer is current or bound
    // when the constructor ends, so GL calls can follow at once.
    CBakeTarget(int nWidth, int nHeight)
    {
        // A context of our own first: without one the platform has no GL at all (the
        // offscreen platform without a display), and asking for pixel buffers would fail.
        m_pSurface = std::make_unique<QOffscreenSurface>();
        m_pSurface->create();
        m_pContext = std::make_unique<QOpenGLContext>();
        if (!m_pSurface->isValid() || !m_pContext->create() || !m_pContext->makeCurrent(m_pSurface.get()))
        {
            m_pContext.reset();
            return;
        }
        // The pixel buffer brings a context of its own, which replaces m_pContext as the current
        // one. If it cannot be made or made current it is dropped, and the framebuffer object
        // below gets its turn.
        if (QGLPixelBuffer::hasOpenGLPbuffers())
        {
            QGLFormat format(QGL::SingleBuffer | QGL::Rgba | QGL::AlphaChannel | QGL::DirectRendering |
                             QGL::NoSampleBuffers | QGL::NoStencilBuffer | QGL::NoAccumBuffer);
            format.setAlphaBufferSize(8);
            m_pPixelBuffer = std::make_unique<QGLPixelBuffer>(nWidth, nHeight, format);
            if (!m_pPixelBuffer->isValid() || !m_pPixelBuffer->makeCurrent())
                m_pPixelBuffer.reset();
        }
        // The failed pixel buffer attempt may have changed the current context, and a framebuffer
        // object belongs to the context that is current when it is made. So the own context is
        // made current once more before the object is built.
        if (m_pPixelBuffer == nullptr && m_pContext->makeCurrent(m_pSurface.get()))
        {
            // No depth attachment is asked for: the bake draws flat shapes with the depth test
            // off, and their drawing order decides what ends up on top.
            m_pFramebuffer = std::make_unique<QOpenGLFramebufferObject>(nWidth, nHeight);
            if (!m_pFramebuffer->isValid() || !m_pFramebuffer->bind())
                m_pFramebuffer.reset();
        }
    }
    // The order matters. The framebuffer object can give back its GL names only while its context
    // is current, so the context is made current first, then the object is unbound and destroyed,
    // and the context is let go last.
    ~CBakeTarget()
    {
        if (m_pPixelBuffer != nullptr)
        {
            m_pPixelBuffer->doneCurrent();
            m_pPixelBuffer.reset();
        }
        if (m_pContext != nullptr && m_pContext->makeCurrent(m_pSurface.get()))
        {
            if (m_pFramebuffer != nullptr)
                m_pFramebuffer->release();
            m_pFramebuffer.reset();
            m_pContext->doneCurrent();
        }
    }
    bool IsValid() const { return m_pPixelBuffer != nullptr || m_pFramebuffer != nullptr; }

private:
    std::unique_ptr<QGLPixelBuffer> m_pPixelBuffer;
    std::unique_ptr<QOffscreenSurface> m_pSurface;
    // Members are destroyed in reverse order, so the context goes before the surface it was made
    // current on. Keep it declared after m_pSurface.
    std::unique_ptr<QOpenGLContext> m_pContext;
    std::unique_ptr<QOpenGLFramebufferObject> m_pFramebuffer;
};

// The textures of one bake, by material id and slot; deleted with the bake.
std::map<std::pair<int32_t, int>, GLuint> s_mapBakeTextures;

// Has to run while the bake's context is still current, because the names belong to it.
void DeleteBakeTextures()
{
    for (const auto& entry : s_mapBakeTextures)
        glDeleteTextures(1, &entry.second);
    // Names left here would look like finished uploads to the next bake, whose new context doesn't
    // know them.
    s_mapBakeTextures.clear();
}

// Turns the float RGB image into an opaque 8-bit RGBA texture with a full mipmap chain and leaves
// it bound, which BindBakeMaterial and SetWrap count on.
GLuint UploadImage(const SMapImage& image)
{
    GLuint uiName = 0;
    glGenTextures(1, &uiName);
    glBindTexture(GL_TEXTURE_2D, uiName);
    // GL needs at least one texel, so an empty image becomes a single white one.
    const int w = std::max(1, image.m_nWidth), h = std::max(1, image.m_nHeight);
    // The fill value does two jobs: it is the alpha of every texel, and it makes texels white for
    // which the image holds no data.
    std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 4, 255);
    // Guards against a pixel vector shorter than the stated size. A 2 x 2 image with 9 floats
    // yields 3 copied texels, and the fourth stays white.
    const size_t uCount = std::min(static_cast<size_t>(w) * h, image.m_vecPixels.size() / 3);
    for (size_t i = 0; i < uCount; ++i)
        for (int c = 0; c < 3; ++c)
        {
            // Clamping comes before the conversion, as a value above 1 would not fit the byte. 0.5
            // becomes lround(127.5) = 128.
            const float f = std::min(1.0f, std::max(0.0f, image.m_vecPixels[3 * i + c]));
            bytes[4 * i + c] = static_cast<unsigned char>(std::lround(f * 255.0f));
        }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Builds every level down to 1 x 1, which the mipmap filter set next needs for the texture to
    // be complete. Sizes that are no powers of two are resampled by GLU.
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return uiName;
}

// Wrapping is stored in the bound texture, not in the context, so the texture has to be bound
// first and the setting stays with it for later groups that share it.
void SetWrap(GLint nWrap)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, nWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, nWrap);
}

// Turns p counterclockwise by a radians about the origin: (1, 0) with a = pi/2 gives (0, 1).
// DrawMesh turns texture coordinates into the group's box with the angle, and DrawStackedGroup
// turns the box's corners back with its negative.
LumVector2 Rotate(LumVector2 p, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return {p.x * c - p.y * s, p.y * c + p.x * s};
}

class CTextureBakerGl : public CTextureBaker
{
public:
    bool RenderBakedTiles(CTreeGeometry& geometry, bool bAtlas, int nWidth, int nHeight,
                          const std::string& exportPath) override
    {
        // The bake's off-screen target is destroyed inside this call, and its destructor leaves no
        // context current. That is why the application's context has to be restored afterwards,
        // whether the bake succeeded or not.
        const bool bRendered = geometry.RenderBakedTiles(bAtlas, nWidth, nHeight, exportPath);
        // The window's drawing finds its own context current again.
        LumSysApp* pApp = LumSysApp::GetInstance();
        if (pApp != nullptr && !pApp->IsBatchMode())
            pApp->MakeGLContextCurrent();
        return bRendered;
    }
};
CTextureBakerGl s_baker;

// Draws the triangles of a mesh in the group's normalised space: a vertex's texture
// coordinates are its own, its position its point in the group's rotated box (or, in node-bake
// mode, its unwrapped position). Seam parts carry their opacity in the colour's alpha; in the
// occlusion pass the colour carries the vertex's occlusion, which modulates the slot's image.
void DrawMesh(const CTreeGeometry& geometry, const SBakeGroup& group, const SGeometryChunk& chunk,
              const CNodeSkin& mesh, int32_t nStart, int32_t nEnd, bool bSeam, bool bOcclusion)
{
    // A mesh without indices or vertices draws nothing and is no error.
    if (mesh.m_pIndices == nullptr || mesh.m_pVertices == nullptr)
        return;
    const float fBoxU = group.m_fMaxU - group.m_fMinU, fBoxV = group.m_fMaxV - group.m_fMinV;
    // A box without width or height gets scale 0, which collapses that axis to 0 where a division
    // would give infinite positions.
    const float fScaleU = fBoxU != 0.0f ? 1.0f / fBoxU : 0.0f, fScaleV = fBoxV != 0.0f ? 1.0f / fBoxV : 0.0f;
    nStart = std::max(0, nStart);
    // The chunk's range is cut to the indices the mesh has. The loop then takes whole triangles:
    // with a range of 0 to 8 it draws those at 0 and 3 and leaves the last two indices out.
    nEnd = std::min<int32_t>(nEnd, static_cast<int32_t>(mesh.m_uiNumIndices));
    glBegin(GL_TRIANGLES);
    for (int32_t i = nStart; i + 3 <= nEnd; i += 3)
    {
        const uint32_t* p = mesh.m_pIndices + i;
        // One bad index drops its triangle, not the mesh.
        if (p[0] >= mesh.m_uiNumVertices || p[1] >= mesh.m_uiNumVertices || p[2] >= mesh.m_uiNumVertices)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            const CSkinVertex& v = mesh.m_pVertices[p[k]];
            // Stands in for every vertex of a mesh without side records, so the code below needs
            // no second path.
            static const CSkinSideRecord s_side;
            const CSkinSideRecord& side = mesh.m_pSideRecords != nullptr ? mesh.m_pSideRecords[p[k]] : s_side;
            LumVector2 position;
            if (geometry.m_bNodeBake)
            {
                // The unwrapped position is used as it stands, without offset, rotation or box,
                // and so has to lie in 0 to 1 to land in the viewport.
                position = {side.m_afTexCoords[0], side.m_afTexCoords[1]};
            }
            else
            {
                // A seam vertex's own texture coordinates address the seam's material, so its
                // place in the tile comes from the side record. An ordinary vertex has one pair of
                // coordinates for both uses. The first surface coordinate is taken off u in either
                // case.
                const LumVector2 q = bSeam ? LumVector2{side.m_afTexCoords[0] - side.m_afSurfaceCoords[0],
                                                        side.m_afTexCoords[1]}
                                           : LumVector2{v.m_afTexCoords[0] - side.m_afSurfaceCoords[0],
                                                        v.m_afTexCoords[1]};
                // The offset is added before the rotation, because the group's minimum and maximum
                // are measured in the rotated frame.
                const LumVector2 r = Rotate(q + chunk.m_vecUvOffset, group.m_fAngle);
                // Maps the box to the unit square: with a box from 2 to 4 in u, a rotated u of 3
                // gives (3 - 2) * 0.5 = 0.5.
                position = {(r.x - group.m_fMinU) * fScaleU, (r.y - group.m_fMinV) * fScaleV};
            }
            const float fOpacity = bSeam ? std::min(1.0f, std::max(0.0f, v.m_fRefineWeight)) : 1.0f;
            const float fShade = bOcclusion ? std::min(1.0f, std::max(0.0f, v.m_fOcclusion)) : 1.0f;
            // Colour and texture coordinate must precede glVertex3f, which takes over their
            // current values. The texture environment multiplies this colour into the image.
            glColor4f(fShade, fShade, fShade, fOpacity);
            glTexCoord2f(v.m_afTexCoords[0], v.m_afTexCoords[1]);
            glVertex3f(position.x, position.y, 0.0f);
        }
    }
    glEnd();
}

// Works the other way round from DrawMesh: the target is the full unit square, and the box's
// corners are rotated back to find which part of the source image fills it.
void DrawStackedGroup(const SBakeGroup& group)
{
    // The corners run in the same order as kQuad, so entry i of one belongs to entry i of the
    // other.
    const LumVector2 aCorners[4] = {{group.m_fMinU, group.m_fMinV},
                                    {group.m_fMaxU, group.m_fMinV},
                                    {group.m_fMaxU, group.m_fMaxV},
                                    {group.m_fMinU, group.m_fMaxV}};
    static const float kQuad[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    LumVector2 aTex[4];
    bool bOutside = false;
    for (int i = 0; i < 4; ++i)
    {
        aTex[i] = Rotate(aCorners[i], -group.m_fAngle);
        // Here v is forced to exactly 0 or 1, so the tile covers one full period of the image in
        // height and its top meets its bottom.
        if (group.m_bWrapV)
            aTex[i].y = kQuad[i][1];
        bOutside = bOutside || aTex[i].x < 0.0f || aTex[i].x > 1.0f || aTex[i].y < 0.0f || aTex[i].y > 1.0f;
    }
    // A region past the image's edge, such as u from 0.5 to 1.5, needs the image to repeat. One
    // that stays inside is clamped, so that filtering at the border doesn't mix in texels of the
    // opposite edge.
    SetWrap(bOutside ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    // Modulation is on, and the last vertex of an earlier DrawMesh left its shade and opacity as
    // the current colour; without this reset they would tint the quad.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i)
    {
        glTexCoord2f(aTex[i].x, aTex[i].y);
        glVertex3f(kQuad[i][0], kQuad[i][1], 0.0f);
    }
    glEnd();
    // The texture is shared through the bake's map and may be drawn with a mesh next, whose
    // coordinates can leave 0 to 1.
    SetWrap(GL_REPEAT);
}

// Fills vecBgra with tightly packed rows, the bottom row first as GL delivers them. The vector is
// resized here, so the caller can reuse one for images of different sizes.
bool ReadBack(int x, int y, int nWidth, int nHeight, std::vector<uint8_t>& vecBgra)
{
    vecBgra.assign(static_cast<size_t>(nWidth) * nHeight * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, nWidth);
    glReadPixels(x, y, nWidth, nHeight, GL_BGRA, GL_UNSIGNED_BYTE, vecBgra.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // GL keeps an error until it is asked for, so a failure in the drawing before the read also
    // makes this false.
    return glGetError() == GL_NO_ERROR;
}
}  // namespace

// Hands out the address of a file-level object, which stays alive as long as the program.
void InstallTextureBaker()
{
    CTextureBaker::Install(&s_baker);
    // "Generate textures..." of a stitch bakes its band through the export driver.
    SetBakeNodeTextureImage([](CNode& node, int nWidth, int nHeight) {
        return CExportManager::GetInstance()->BakeNodeTextureImage(&node, static_cast<float>(nWidth),
                                                                   static_cast<float>(nHeight));
    });
}

// Binds the texture for a material and slot, uploading it on first use. The groups of a bake that
// share a material therefore share one texture per slot.
void CTreeGeometry::BindBakeMaterial(int32_t nMaterialId, int nSlot, int /*nPair*/, bool /*bSecond*/)
{
    NoteBakedMaterial(nMaterialId);
    // Ids below 1 and ids without a material fall back to key 0, so they share one texture and
    // don't each upload the same image.
    const int32_t nKey = nMaterialId >= 1 && m_mapMaterials.count(nMaterialId) != 0 ? nMaterialId : 0;
    // The lookup inserts 0 for a new key, and GL never hands out 0 as a texture name, so 0 means
    // not uploaded yet. The reference lets the upload fill the map entry directly.
    GLuint& uiName = s_mapBakeTextures[{nKey, nSlot}];
    if (uiName == 0)
        uiName = UploadImage(GetBakeSourceImage(nKey, nSlot));
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, uiName);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Runs once over the material slots and, within each, over the bake groups. An atlas gathers the
// groups of a slot in one image that is saved after the inner loop; separate tiles are drawn, read
// and saved one by one inside it. False comes with a text in m_sBakeError, except after a cancel,
// which leaves the text empty.
bool CTreeGeometry::RenderBakedTiles(bool bAtlas, int nWidth, int nHeight, const std::string& /*exportPath*/)
{
    // Separate tiles ignore the size passed in: they share one fixed buffer and each uses its
    // lower left corner at the group's own size.
    if (!bAtlas)
        nWidth = nHeight = 4096;
    if (nWidth <= 0 || nHeight <= 0)
    {
        m_sBakeError = "the baked texture would be " + std::to_string(nWidth) + " x " + std::to_string(nHeight) +
                       " pixels";
        return false;
    }
    // Has to live until the last GL call below; its destructor takes the context away.
    CBakeTarget target(nWidth, nHeight);
    if (!target.IsValid())
    {
        m_sBakeError = "no " + std::to_string(nWidth) + " x " + std::to_string(nHeight) +
                       " off-screen OpenGL buffer could be made (baking needs a display: run under X, e.g. xvfb-run)";
        return false;
    }
    GLint anMaxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, anMaxViewport);
    // glViewport silently cuts a size above this limit, which would squeeze the drawing into part
    // of the image with no GL error. So the size is checked before anything is drawn.
    if (glGetError() != GL_NO_ERROR || nWidth > anMaxViewport[0] || nHeight > anMaxViewport[1])
    {
        m_sBakeError = "the OpenGL driver cannot draw " + std::to_string(nWidth) + " x " + std::to_string(nHeight) +
                       " pixels";
        return false;
    }
    CExportManager* pManager = CExportManager::GetInstance();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the unit square over the whole viewport. DrawMesh and DrawStackedGroup both work in 0
    // to 1, so the viewport alone decides where a group lands and how large it is.
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    bool bResult = true;
    std::vector<uint8_t> pixels;
    for (int nSlot = 0; nSlot < NUM_MATERIAL_MAPS && bResult; ++nSlot)
    {
        // Asked once per slot, so a cancel takes effect after the current slot's images are
        // written. Leaving the loop by break still reaches the texture clean-up at the end.
        if (pManager->PollCancel())
        {
            m_sBakeError.clear();
            bResult = false;
            break;
        }
        const SBakePass& pass = kPasses[nSlot];
        glViewport(0, 0, nWidth, nHeight);
        glClearColor(pass.m_afClear[0], pass.m_afClear[1], pass.m_afClear[2], pass.m_afClear[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        // The colour slot's file has no suffix. With the base name oak and tile 3 it is oak.3.tif,
        // while another slot puts an underscore and its map name before the tile number.
        const std::string slotName = nSlot > MAP_COLOR ? std::string("_") + GetMaterialMapName(nSlot) : std::string();
        for (auto& entry : m_mapBakeGroups)
        {
            SBakeGroup& group = entry.second;
            // The placement is stored as fractions of the atlas: 0.25 at a width of 2048 starts at
            // pixel 512. The casts cut fractions of a pixel off.
            if (bAtlas)
                glViewport(static_cast<GLint>(group.m_fPlaceX * static_cast<float>(nWidth)),
                           static_cast<GLint>(group.m_fPlaceY * static_cast<float>(nHeight)),
                           static_cast<GLsizei>(group.m_fPlaceWidth * static_cast<float>(nWidth)),
                           static_cast<GLsizei>(group.m_fPlaceHeight * static_cast<float>(nHeight)));
            else
                glViewport(0, 0, static_cast<GLsizei>(group.m_fWidth), static_cast<GLsizei>(group.m_fHeight));
            if (!bAtlas)
            {
                // The buffer still holds the previous group's tile. In atlas mode this clear must
                // not happen, since glClear ignores the viewport and would wipe the groups already
                // placed.
                glClear(GL_COLOR_BUFFER_BIT);
            }
            BindBakeMaterial(entry.first.m_nMaterialID, nSlot, pass.m_nPair, pass.m_bSecond);
            // Drawn for unwrapped groups too, where it fills the texels that the mesh drawn next
            // doesn't cover.
            DrawStackedGroup(group);
            // The group's first chunk stands for the whole group; further chunks are not drawn.
            if (group.m_bUnwrapped && !group.m_vecChunks.empty() && group.m_vecChunks.front()->m_pMesh != nullptr)
            {
                const SGeometryChunk& chunk = *group.m_vecChunks.front();
                SetWrap(GL_REPEAT);
                const bool bOcclusion = nSlot == MAP_AO;
                DrawMesh(*this, group, chunk, *chunk.m_pMesh, chunk.m_nTriangleStart, chunk.m_nTriangleEnd, false,
                         bOcclusion);
                if (chunk.m_pSeamMesh != nullptr)
                {
                    // The seam part fades in over the base by its vertices' opacity, so it has to
                    // come after the base mesh. Blending goes off again afterwards, so that the
                    // next group's quad replaces what lies beneath it.
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                    // The seam can have a material of its own, so the texture is bound again
                    // before its mesh is drawn.
                    BindBakeMaterial(chunk.m_nSeamMaterialId, nSlot, pass.m_nPair, pass.m_bSecond);
                    SetWrap(GL_REPEAT);
                    DrawMesh(*this, group, chunk, *chunk.m_pSeamMesh, 0,
                             static_cast<int32_t>(chunk.m_pSeamMesh->m_uiNumIndices), true, bOcclusion);
                    glDisable(GL_BLEND);
                }
            }
            if (!bAtlas)
            {
                const int w = static_cast<int>(group.m_fWidth), h = static_cast<int>(group.m_fHeight);
                const std::string name = m_sBakeBaseName + slotName + "." + std::to_string(group.m_nTile) + ".tif";
                if (!ReadBack(0, 0, w, h, pixels) || !SaveBakedImage(name, w, h, pixels))
                {
                    // A more exact message set while saving is kept; this one is for when there is
                    // none.
                    if (m_sBakeError.empty())
                        m_sBakeError = "the tile " + name + " could not be read back";
                    bResult = false;
                    // Leaves the group loop, and bResult then ends the slot loop as well.
                    break;
                }
            }
        }
        if (bResult && bAtlas)
        {
            std::string name = m_sBakeBaseName + slotName + ".tif";
            if (m_bNodeBake)
                name = m_sBakeBaseName + slotName + GetTextureExtension();
            if (!ReadBack(0, 0, nWidth, nHeight, pixels) || !SaveBakedImage(name, nWidth, nHeight, pixels))
            {
                if (m_sBakeError.empty())
                    m_sBakeError = "the atlas " + name + " could not be read back";
                bResult = false;
            }
        }
        pManager->StepProgress();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // Must stay ahead of the return, where the target's destructor ends the context that owns
    // these names.
    DeleteBakeTextures();
    return bResult;
}
