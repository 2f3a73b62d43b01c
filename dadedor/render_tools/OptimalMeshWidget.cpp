// The cutout editor canvas's drawing and its Qt event forwarding.
#include <GL/glew.h>

#include "dadedor/render_tools/OptimalMeshWidget.h"

#include <cmath>

#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QMenu>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/render_tools/CutoutDrawing.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "lumcommon_source/gl/LumTexture.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace
{
constexpr float kPi = 3.14159265f;

// Outside a running shell window, or in batch mode, the canvas falls back to Qt's default format.
// CanvasShareWidget tests the same condition, so the shell's format and its shared context are
// taken together or not at all.
QGLFormat CanvasFormat(const QWidget* pParent)
{
    CShellWindow* pMain = FindMainWindow(pParent);
    return pMain != nullptr && !pMain->IsBatchMode() ? pMain->GetGLFormat() : QGLFormat::defaultFormat();
}

// A null result makes QGLWidget create a context that shares no textures or display lists with
// another one.
QGLWidget* CanvasShareWidget(const QWidget* pParent)
{
    CShellWindow* pMain = FindMainWindow(pParent);
    return pMain != nullptr && !pMain->IsBatchMode() ? pMain->GetSharedGLWidget() : nullptr;
}

// Looked up afresh on each call rather than stored, because the current document can change or
// close between two paints. Null when there is no main window or no open document, and callers
// have to test for it.
CTreeModel* CurrentModel()
{
    CShellWindow* pMain = FindMainWindow(nullptr);
    CTreeDocument* pDocument = pMain != nullptr ? pMain->FindCurrentTreeWindow(false) : nullptr;
    return pDocument != nullptr ? &pDocument->GetModel() : nullptr;
}

// glewInit needs a current GL context, so this is called from paintGL and not from the
// constructor. Work already done by the display widget counts as ready, and a failed attempt
// leaves the flag false, so the next paint tries again.
void EnsureGlew()
{
    static bool s_bReady = false;
    if (s_bReady || CDisplaySystemWidget::IsGlewReady())
        return;
    glewExperimental = GL_TRUE;
    s_bReady = glewInit() == GLEW_OK;
}

// Translates Qt's button flags into the canvas's own bits, so CCutoutCanvas is handed no Qt button
// types. A single button converts to the flag set as well, which is why mousePressEvent can use
// this for both the pressed button and the held ones.
int Buttons(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? CCutoutCanvas::BUTTON_LEFT : 0) |
           (buttons & Qt::RightButton ? CCutoutCanvas::BUTTON_RIGHT : 0) |
           (buttons & Qt::MiddleButton ? CCutoutCanvas::BUTTON_MIDDLE : 0);
}

// The disc fan and its outline loop, shared by every canvas.
GLuint DiscLists()
{
    static GLuint s_uiLists = 0;
    static uint32_t s_uiGeneration = 0;
    if (s_uiLists != 0 && s_uiGeneration == LumTextureCache::GetGeneration())
        return s_uiLists;
    // First use, or the shared GL context was made again: its lists went with the old one.
    s_uiGeneration = LumTextureCache::GetGeneration();
    // Two consecutive list names: the first is the filled disc, the next one its outline. Both
    // have radius 1 around the origin, and DrawDisc scales and moves them.
    s_uiLists = glGenLists(2);
    glNewList(s_uiLists, GL_COMPILE);
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(0.0f, 0.0f, 0.0f);
    // Runs to 32 inclusive, giving 33 rim points: the last repeats the first at angle 2 pi and
    // closes the fan. Stopping at 31 would leave a wedge open.
    for (int i = 0; i <= 32; ++i)
        glVertex3f(std::cos(i * 2.0f * kPi / 32.0f), std::sin(i * 2.0f * kPi / 32.0f), 0.0f);
    glEnd();
    glEndList();
    glNewList(s_uiLists + 1, GL_COMPILE);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i <= 32; ++i)
        glVertex3f(std::cos(i * 2.0f * kPi / 32.0f), std::sin(i * 2.0f * kPi / 32.0f), 0.0f);
    glEnd();
    glEndList();
    return s_uiLists;
}

// Draws triangles from x and y only, with the colour, line width and polygon mode the caller has
// set. Under the image transform in paintGL the points are image coordinates, 0 to 1 across the
// image.
void DrawMesh(const std::vector<LumVector3>& points, const std::vector<int>& indices)
{
    const int n = static_cast<int>(points.size());
    glBegin(GL_TRIANGLES);
    // Writing the test as i + 2 < size keeps the unsigned arithmetic from wrapping on an empty
    // list and ignores one or two left-over indices at the end.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        // A triangle with one index outside the point list is dropped whole. Skipping single
        // vertices instead would shift the grouping of the triangles that follow within the same
        // glBegin.
        if (indices[i] < 0 || indices[i + 1] < 0 || indices[i + 2] < 0 || indices[i] >= n || indices[i + 1] >= n ||
            indices[i + 2] >= n)
            continue;
        for (int k = 0; k < 3; ++k)
            glVertex2f(points[indices[i + k]].x, points[indices[i + k]].y);
    }
    glEnd();
}

// Creates the texture on first use and writes its name back through the reference. Later calls
// redefine the whole image under the same name, so the side length may change between uploads.
// Ends with no texture bound, so callers must bind it again before drawing.
void UploadGrid(GLuint& uiTexture, int nSide, const void* pTexels)
{
    if (uiTexture == 0)
        glGenTextures(1, &uiTexture);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Nearest filtering keeps the grid cells as sharp squares when a small grid is stretched over
    // the image; linear filtering would blur neighbouring cells into one another. It also avoids
    // the need for mipmaps, which the default minifying filter expects.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nSide, nSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nSide > 0 ? pTexels : nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}
}  // namespace

COptimalMeshWidget::COptimalMeshWidget(QWidget* pParent)
    : QGLWidget(CanvasFormat(pParent), pParent, CanvasShareWidget(pParent)), m_pLabelText(new LumTextureText)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt sends move events only while a button is held, and the brush disc and
    // the cursor shape would not follow a free mouse.
    setMouseTracking(true);
}

COptimalMeshWidget::~COptimalMeshWidget()
{
    // Texture names belong to a context, so this widget's context has to be current before
    // deleting. If just one of the two was created the other is 0, which glDeleteTextures ignores.
    if ((m_uiMaskTexture != 0 || m_uiColorTexture != 0) && context() != nullptr && context()->isValid())
    {
        makeCurrent();
        glDeleteTextures(1, &m_uiMaskTexture);
        glDeleteTextures(1, &m_uiColorTexture);
    }
}

// Only the pointer is kept, and later paints read through it. The caller must set another
// material, or null, before this one is destroyed.
void COptimalMeshWidget::SetMaterial(SMaterialAsset* pMaterial, bool bShowOpacity, int nEditedMeshId)
{
    m_pMaterial = pMaterial;
    m_bShowOpacity = bShowOpacity;
    m_nEditedMeshId = nEditedMeshId;
    update();
}

void COptimalMeshWidget::SetMode(int nMode)
{
    m_canvas.SetMode(nMode);
    update();
}

void COptimalMeshWidget::ResetView()
{
    m_canvas.ResetView();
    update();
}

// Like the other editing calls below, changes the canvas first and emits last, so a directly
// connected slot that reads the points back sees the new state. The repaint is just scheduled by
// update() and happens later.
void COptimalMeshWidget::ResetPoints()
{
    m_canvas.ResetPoints();
    update();
    emit PivotMoved();
}

void COptimalMeshWidget::ResetAnchors()
{
    m_canvas.ResetAnchors();
    update();
    emit PivotMoved();
}

void COptimalMeshWidget::ResetMask()
{
    m_canvas.ResetMask();
    update();
    emit PivotMoved();
}

void COptimalMeshWidget::ResetColor()
{
    m_canvas.ResetColor();
    update();
    emit PivotMoved();
}

// Emits even when the new points equal the old ones. A slot on PivotMoved that calls this setter,
// or one of the other emitting setters, would therefore trigger itself again.
void COptimalMeshWidget::SetPoints(const std::vector<LumVector3>& points)
{
    m_canvas.SetPoints(points);
    update();
    emit PivotMoved();
}

void COptimalMeshWidget::SetAnchors(const std::vector<LumVector3>& points, const std::vector<int>& ids,
                                    const std::vector<int>& sides)
{
    m_canvas.SetAnchors(points, ids, sides);
    update();
    emit PivotMoved();
}

void COptimalMeshWidget::SetMask(const std::vector<uint32_t>& words, int nBits)
{
    m_canvas.SetMask(words, nBits);
    update();
    emit PivotMoved();
}

void COptimalMeshWidget::SetColors(const std::vector<uint32_t>& colors)
{
    m_canvas.SetColors(colors);
    update();
    emit PivotMoved();
}

// Staying silent lets a PivotMoved slot compute a new outline and store it here without starting
// another round of signals.
void COptimalMeshWidget::SetOutlineMesh(const std::vector<LumVector3>& points, const std::vector<int>& indices)
{
    m_canvas.SetOutlineMesh(points, indices);
}

void COptimalMeshWidget::SetTessellatedMesh(const std::vector<LumVector3>& points, const std::vector<int>& indices)
{
    m_canvas.SetTessellatedMesh(points, indices);
}

// ---- drawing ----

void COptimalMeshWidget::DrawDisc(const LumVector3& window, float fRadius, const float afColor[4], bool bOutline)
{
    // The lists contain positions and no colour, so the colour set below applies to the fill. The
    // caller's modelview must be in window pixels, since both centre and radius are given in
    // pixels.
    const GLuint uiLists = DiscLists();
    glPushMatrix();
    glColor4fv(afColor);
    glTranslatef(window.x, window.y, 0.0f);
    glScalef(fRadius, fRadius, 1.0f);
    glCallList(uiLists);
    if (bOutline)
    {
        // Blending stays enabled and the line width stays at 1.5 after an outlined disc;
        // glPopMatrix restores the matrix alone.
        glEnable(GL_BLEND);
        glLineWidth(1.5f);
        glColor4f(0.1f, 0.1f, 0.1f, 0.6f);
        glCallList(uiLists + 1);
    }
    glPopMatrix();
}

// Draws the material picture as the unit square, relying on paintGL having put the image-to-window
// transform on the modelview. Leaves the checkerboard visible when there is no material, no
// document or no image to show.
void COptimalMeshWidget::DrawImage()
{
    CTreeModel* pModel = CurrentModel();
    if (m_pMaterial == nullptr || pModel == nullptr)
        return;
    pModel->GetAssets().UpdateMaterialTextures(*m_pMaterial);
    // Updating the textures runs code outside this widget, so its context is made current again
    // before the drawing calls that follow.
    makeCurrent();
    if (!PrepareMaterialImage(*m_pMaterial, m_bShowOpacity))
        return;
    UseTexturePreviewProgram(*pModel);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    DrawImageQuad(0.0f, 0.0f, 1.0f, 1.0f);
    FinishMaterialImage(m_bShowOpacity);
}

void COptimalMeshWidget::DrawOtherCutouts()
{
    CTreeModel* pModel = CurrentModel();
    if (m_pMaterial == nullptr || m_nEditedMeshId < 0 || pModel == nullptr)
        return;
    std::vector<int32_t> ids = {m_pMaterial->m_nCutoutMeshID};
    ids.insert(ids.end(), m_pMaterial->m_vSupplementalCutoutMeshIDs.begin(), m_pMaterial->m_vSupplementalCutoutMeshIDs.end());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2.0f);
    // The pass is the outer loop so that the fills of all the meshes are drawn before the
    // outlines. With the loops swapped, a later mesh's fill would cover the outline of an earlier
    // one.
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        glPolygonMode(GL_FRONT_AND_BACK, nPass == 0 ? GL_FILL : GL_LINE);
        if (nPass == 0)
            glColor4f(1.0f, 0.3f, 0.0f, 0.3f);
        else
            glColor4f(1.0f, 0.2f, 0.0f, 0.4f);
        for (int32_t nId : ids)
        {
            // A negative id means no mesh, and the edited mesh is left out because paintGL draws
            // it separately from the canvas's outline.
            if (nId < 0 || nId == m_nEditedMeshId)
                continue;
            const SMeshAsset* pMesh = pModel->GetAssets().GetMesh(nId);
            if (pMesh == nullptr || pMesh->m_vLods.empty() || pMesh->m_vLods[0].m_vIndices.empty())
                continue;
            const SMeshLod& lod = pMesh->m_vLods[0];
            glBegin(GL_TRIANGLES);
            for (size_t i = 0; i + 2 < lod.m_vIndices.size(); i += 3)
            {
                if (lod.m_vIndices[i] >= lod.m_vVertices.size() || lod.m_vIndices[i + 1] >= lod.m_vVertices.size() ||
                    lod.m_vIndices[i + 2] >= lod.m_vVertices.size())
                    continue;
                // Texture coordinates serve as positions here: they say where on the image a
                // cutout's corner lies, which is the space the modelview is set to.
                for (int k = 0; k < 3; ++k)
                    glVertex2fv(lod.m_vVertices[lod.m_vIndices[i + k]].m_afTexcoord);
            }
            glEnd();
        }
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

// Rebuilds a grid texture only after the canvas has flagged a change, or on the first paint when
// its name is still 0. The flag is cleared after the upload, so ordinary repaints such as mouse
// moves cost no upload.
void COptimalMeshWidget::UpdateGridTextures()
{
    if (m_canvas.m_bMaskChanged || m_uiMaskTexture == 0)
    {
        // The bit count is limited to what the words really hold, and the side is the rounded-down
        // square root. With 2 words and a count of 100, 64 bits remain and the side is 8; with 3
        // words and a count of 70 the side is also 8 and the last 6 bits are not shown.
        const int nBits = std::max(0, std::min<int>(m_canvas.m_nMaskBits, static_cast<int>(m_canvas.m_vMaskWords.size() * 32)));
        const int nSide = static_cast<int>(std::sqrt(static_cast<double>(nBits)));
        std::vector<uint32_t> texels(static_cast<size_t>(nSide) * nSide);
        // A set bit becomes a transparent texel and a clear bit an opaque one, so the orange tint
        // paintGL lays over the image covers the cells whose bit is clear.
        for (int i = 0; i < nSide * nSide; ++i)
            texels[i] = m_canvas.MaskBit(i) ? 0x00FFFFFFu : 0xFFFFFFFFu;  // bytes 255, 255, 255, alpha
        UploadGrid(m_uiMaskTexture, nSide, texels.data());
        m_canvas.m_bMaskChanged = false;
    }
    if (m_canvas.m_bColorChanged || m_uiColorTexture == 0)
    {
        const std::vector<uint32_t>& colors = m_canvas.GetColors();
        const int nSide = static_cast<int>(std::sqrt(static_cast<double>(colors.size())));
        UploadGrid(m_uiColorTexture, nSide, colors.data());
        m_canvas.m_bColorChanged = false;
    }
}

// Paints back to front: checkerboard, image, other cutouts, tessellation and outline, mask and
// colour grid, the darkened surroundings, then the fold line, points, anchors and brush. Layers up
// to the colour grid use image coordinates, the rest window pixels, so a new layer must go into
// the matching half.
void COptimalMeshWidget::paintGL()
{
    CShellWindow* pMain = FindMainWindow(this);
    if (pMain == nullptr || pMain->FindCurrentTreeWindow(false) == nullptr)
        return;
    EnsureGlew();
    const int W = width(), H = height();
    // The view and image sizes must reach the canvas before UpdateView, and UpdateView must run
    // before the ImageToWindow calls below, so that the drawing matches the current widget size
    // and material.
    m_canvas.SetViewSize(W, H);
    if (m_pMaterial != nullptr)
        m_canvas.SetImageSize(m_pMaterial->m_afTextureSizes[0][0], m_pMaterial->m_afTextureSizes[0][1]);
    else
        m_canvas.SetImageSize(1.0f, 1.0f);
    m_canvas.UpdateView();

    glViewport(0, 0, W, H);
    glClearColor(0.35f, 0.35f, 0.35f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // GL state survives from one paint to the next, so whatever could disturb plain coloured
    // drawing is turned off here before anything is drawn.
    for (GLenum e : {GLenum(GL_LIGHTING), GLenum(GL_CULL_FACE), GLenum(GL_DEPTH_TEST), GLenum(GL_NORMALIZE),
                     GLenum(GL_TEXTURE_2D), GLenum(GL_ALPHA_TEST), GLenum(GL_BLEND), GLenum(GL_COLOR_MATERIAL),
                     GLenum(GL_MULTISAMPLE)})
        glDisable(e);
    if (GLEW_ARB_vertex_program)
        glDisable(GL_VERTEX_PROGRAM_ARB);
    if (GLEW_ARB_fragment_program)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    UnbindShaderProgram();
    glEnable(GL_LINE_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel with the origin at the bottom left. The mouse handlers flip Qt's y to
    // match.
    glOrtho(0.0, W, 0.0, H, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Checkerboard of 7-pixel squares.
    glColor4f(0.4f, 0.4f, 0.4f, 1.0f);
    const int nColumns = static_cast<int>(W / 7.0f + 0.5f), nRows = static_cast<int>(H / 7.0f + 0.5f);
    // Only squares with an odd column plus row are drawn; the others show the clear colour.
    glBegin(GL_QUADS);
    for (int j = 0; j < nRows; ++j)
        for (int i = 0; i < nColumns; ++i)
            if ((i + j) % 2 == 1)
            {
                glVertex2i(i * 7, j * 7);
                glVertex2i(i * 7 + 7, j * 7);
                glVertex2i(i * 7 + 7, j * 7 + 7);
                glVertex2i(i * 7, j * 7 + 7);
            }
    glEnd();

    // Image space: the image-to-window transform on the modelview.
    const LumVector3 origin = m_canvas.ImageToWindow({0, 0, 0}), unit = m_canvas.ImageToWindow({1, 1, 1});
    // Maps image point (0, 0) to origin and (1, 1) to unit. For example, an origin of (100, 50)
    // and a unit of (500, 350) give a shift by (100, 50) and a scale of 400 by 300.
    glTranslatef(origin.x, origin.y, 0.0f);
    glScalef(unit.x - origin.x, unit.y - origin.y, unit.z);
    glColor4f(1, 1, 1, 1);
    DrawImage();
    DrawOtherCutouts();

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Set again although switched off at the top, because the image drawing in between goes
    // through helpers that change GL state.
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 1.0f, 1.0f, 0.2f);
    glLineWidth(1.0f);
    DrawMesh(m_canvas.m_vTessellatedPoints, m_canvas.m_vTessellatedIndices);
    glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
    glLineWidth(2.0f);
    DrawMesh(m_canvas.m_vOutlinePoints, m_canvas.m_vOutlineIndices);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // Has to come before the bind below, since an upload ends by unbinding the texture.
    UpdateGridTextures();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_uiMaskTexture);
    glColor4f(1.0f, 0.5f, 0.0f, 0.5f);
    DrawImageQuad(0.0f, 0.0f, 1.0f, 1.0f);
    if (m_canvas.GetMode() == CCutoutCanvas::MODE_COLOR)
    {
        glBindTexture(GL_TEXTURE_2D, m_uiColorTexture);
        glColor4f(1.0f, 1.0f, 1.0f, 0.75f);
        DrawImageQuad(0.0f, 0.0f, 1.0f, 1.0f);
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    // Window pixels: darken outside the image.
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    const float x0 = origin.x, y0 = origin.y, x1 = unit.x, y1 = unit.y;
    glBegin(GL_QUADS);
    // Left and right strips take the full height, while the bottom and top ones span just x0 to
    // x1, so no corner is darkened twice. When the image reaches past a window edge, that side's
    // strip falls outside the window and is clipped.
    glVertex2f(0, 0), glVertex2f(x0, 0), glVertex2f(x0, H), glVertex2f(0, H);
    glVertex2f(x1, 0), glVertex2f(W, 0), glVertex2f(W, H), glVertex2f(x1, H);
    glVertex2f(x0, 0), glVertex2f(x1, 0), glVertex2f(x1, y0), glVertex2f(x0, y0);
    glVertex2f(x0, y1), glVertex2f(x1, y1), glVertex2f(x1, H), glVertex2f(x0, H);
    glEnd();

    // Fold line through the pivot.
    const std::vector<LumVector3>& points = m_canvas.m_vPoints;
    const LumVector3 pivot = points.empty() ? LumVector3{0.5f, 0.25f, 0.0f} : points[0];
    // The quarter turn makes angle 0 point straight up. From a pivot of (0.5, 0.25) the end is
    // then (0.5, 2.25). A length of 2 exceeds the unit square's diagonal of about 1.41, so the
    // line leaves the image from a pivot anywhere inside it.
    const float a = m_canvas.m_fAngle + kPi / 2.0f;
    const LumVector3 end = pivot + LumVector3{2.0f * std::cos(a), 2.0f * std::sin(a), 0.0f};
    const LumVector3 w0 = m_canvas.ImageToWindow(pivot), w1 = m_canvas.ImageToWindow(end);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
    glBegin(GL_LINES);
    glVertex2f(w0.x, w0.y);
    glVertex2f(w1.x, w1.y);
    glEnd();

    const int nMode = m_canvas.GetMode();
    const float afWhite[4] = {1, 1, 1, 1}, afRed[4] = {1, 0, 0, 0.75f}, afYellow[4] = {1, 1, 0, 0.75f};
    // Runs backwards so that point 0, the larger white pivot, is drawn last and stays on top of
    // points it overlaps.
    for (int i = static_cast<int>(points.size()) - 1; i >= 0; --i)
    {
        const float r = i == 0 ? 10.0f : 7.0f;
        const float* pColor = i == 0 ? afWhite : afRed;
        if (nMode == CCutoutCanvas::MODE_ADD_POINTS && i == m_canvas.GetSelectedPoint())
            pColor = afYellow;
        DrawDisc(m_canvas.ImageToWindow(points[i]), r, pColor, true);
    }

    // Anchor ids, moved a little towards the pivot.
    const std::vector<LumVector3>& anchors = m_canvas.m_vAnchorPoints;
    // Anchor points come in pairs, the anchor at 2k and its handle at 2k + 1, with one id per
    // pair. Taking the smaller count keeps both lists in range if their lengths differ.
    const size_t nAnchors = std::min(anchors.size() / 2, m_canvas.m_vAnchorIds.size());
    m_pLabelText->SetSize(20.0f);
    m_pLabelText->SetAlignment(4);
    m_pLabelText->Begin(true);
    for (size_t k = 0; k < nAnchors; ++k)
    {
        LumVector3 p = anchors[2 * k];
        const LumVector3 d = pivot - p;
        // An anchor lying exactly on the pivot has length 0 and is not moved, which avoids a
        // division by zero. Otherwise the shift is 0.035 image units: from (0.5, 0.75) towards a
        // pivot at (0.5, 0.25) the label goes to (0.5, 0.715).
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (l > 0.0f)
            p += d * (0.035f / l);
        const LumVector3 w = m_canvas.ImageToWindow(p);
        const std::string text = std::to_string(m_canvas.m_vAnchorIds[k]);
        glPushMatrix();
        // The dark copy, one pixel right and down, is drawn first as a shadow so that the green
        // number over it stays readable on a bright image.
        glTranslatef(w.x + 1.0f, w.y - 1.0f, 0.0f);
        glColor4f(0.0f, 0.0f, 0.0f, 0.75f);
        m_pLabelText->Draw(text, 0.0f);
        glPopMatrix();
        glPushMatrix();
        glTranslatef(w.x, w.y, 0.0f);
        glColor4f(0.5f, 1.0f, 0.5f, 1.0f);
        m_pLabelText->Draw(text, 0.0f);
        glPopMatrix();
    }
    // The lines and discs that follow carry no texture coordinates, so texturing must be off for
    // their plain colours to show.
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_LINES);
    for (size_t k = 0; k + 1 < anchors.size(); k += 2)
    {
        const LumVector3 a0 = m_canvas.ImageToWindow(anchors[k]), a1 = m_canvas.ImageToWindow(anchors[k + 1]);
        glVertex2f(a0.x, a0.y);
        glVertex2f(a1.x, a1.y);
    }
    glEnd();
    const float afGreen[4] = {0, 1, 0, 0.75f}, afHandle[4] = {1, 1, 1, 0.75f};
    for (int i = static_cast<int>(anchors.size()) - 1; i >= 0; --i)
    {
        // Even indices are the anchors, green and larger; odd ones are their handles, white and
        // smaller. The yellow highlight appears only in the mode that edits anchors.
        const float r = i % 2 == 0 ? 7.0f : 5.25f;
        const float* pColor = i % 2 == 0 ? afGreen : afHandle;
        if (nMode == CCutoutCanvas::MODE_ADD_ANCHORS && i == m_canvas.GetSelectedAnchorPoint())
            pColor = afYellow;
        DrawDisc(m_canvas.ImageToWindow(anchors[i]), r, pColor, true);
    }

    // The brush under the cursor.
    const uint32_t c = m_canvas.m_uiPaintColor;
    // The lowest byte is red and the highest alpha, the byte order in which a little-endian
    // machine uploads the colour grid as RGBA. 0xFF0000FF gives (1, 0, 0, 1), opaque red.
    const float afPaint[4] = {(c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f,
                              ((c >> 24) & 0xFF) / 255.0f};
    const float afOrange[4] = {1, 0.5f, 0, 0.75f}, afErase[4] = {1, 0.25f, 0, 0.75f};
    struct SBrush
    {
        const float* m_pColor;
        float m_fRadius;
    };
    // Indexed directly by the mode, 0 to 6, so the order must follow the canvas's mode values and
    // a new mode needs its own entry. Modes with a null colour show no brush.
    const SBrush brushes[7] = {{nullptr, 0}, {afRed, 20}, {afOrange, 10}, {afErase, 20}, {nullptr, 0}, {afGreen, 20}, {afPaint, 20}};
    if (brushes[nMode].m_pColor != nullptr)
        DrawDisc(m_canvas.m_lastMouse, brushes[nMode].m_fRadius, brushes[nMode].m_pColor, false);
    glDisable(GL_BLEND);
}

// ---- events ----

void COptimalMeshWidget::mousePressEvent(QMouseEvent* pEvent)
{
    // Qt counts y down from the top, the canvas up from the bottom: in a widget 400 pixels high, a
    // click at y 30 is passed on as 370.
    const float fX = static_cast<float>(pEvent->x()), fY = static_cast<float>(height() - pEvent->y());
    const int nButton = Buttons(pEvent->button());
    const CCutoutCanvas::SPressResult result = m_canvas.Press(nButton, Buttons(pEvent->buttons()), fX, fY);
    update();
    pEvent->accept();
    // The signal goes out before the menu opens, because exec in AnchorMenu blocks until the menu
    // is closed. The owner thus learns of the press at once, and a choice in the menu emits its
    // own signal.
    if (result.m_bSignal)
        emit PivotMoved();
    if (result.m_bAnchorMenu)
        AnchorMenu(pEvent->globalPos());
}

void COptimalMeshWidget::AnchorMenu(const QPoint& globalPos)
{
    const int nAnchor = m_canvas.GetSelectedAnchorPoint() / 2;
    if (nAnchor < 0 || static_cast<size_t>(nAnchor) >= m_canvas.m_vAnchorIds.size())
        return;
    QMenu menu(this);
    QMenu* pIds = menu.addMenu(tr("ID"));
    QMenu* pSides = menu.addMenu(tr("Side"));
    for (int nId = 1; nId <= 5; ++nId)
    {
        QAction* pAction = pIds->addAction(QString::number(nId));
        pAction->setCheckable(true);
        pAction->setChecked(m_canvas.m_vAnchorIds[nAnchor] == nId);
        // Both submenus report through one exec call, so the stored number tells them apart: ids
        // use 1 to 5, sides 10 to 12. A result of 11 is read below as side 1, Left. More than nine
        // ids would run into the side range.
        pAction->setData(nId);
    }
    const char* apszSides[3] = {"Automatic", "Left", "Right"};
    for (int nSide = 0; nSide < 3; ++nSide)
    {
        QAction* pAction = pSides->addAction(tr(apszSides[nSide]));
        pAction->setCheckable(true);
        pAction->setChecked(m_canvas.m_vAnchorSides[nAnchor] == nSide);
        pAction->setData(10 + nSide);
    }
    QAction* pChosen = menu.exec(globalPos);
    // Null means the menu was closed without a choice, and the anchor stays as it was.
    if (pChosen == nullptr)
        return;
    const int nData = pChosen->data().toInt();
    const bool bChanged = nData >= 10 ? m_canvas.SetAnchorSide(nAnchor, nData - 10) : m_canvas.SetAnchorId(nAnchor, nData);
    update();
    // The canvas setters report whether something changed, and the owner is signalled only in that
    // case.
    if (bChanged)
        emit PivotMoved();
}

void COptimalMeshWidget::mouseMoveEvent(QMouseEvent* pEvent)
{
    bool bReversePanning = false, bReverseRotating = false, bReverseZooming = false;
    GetGlobalDisplayFlags(bReversePanning, bReverseRotating, bReverseZooming);
    const float fX = static_cast<float>(pEvent->x()), fY = static_cast<float>(height() - pEvent->y());
    const bool bSignal = m_canvas.Move(Buttons(pEvent->buttons()), fX, fY, bReversePanning, bReverseZooming);
    switch (m_canvas.GetCursor())
    {
    case CCutoutCanvas::CURSOR_SIZE_VERTICAL: setCursor(Qt::SizeVerCursor); break;
    case CCutoutCanvas::CURSOR_SIZE_ALL:
    {
        CShellWindow* pMain = FindMainWindow(this);
        QCursor* pCursor = pMain != nullptr ? pMain->GetSizeAllCursor() : nullptr;
        // The shell's own cursor is preferred, with Qt's standard one as a fallback when there is
        // no main window or it has none to offer.
        setCursor(pCursor != nullptr ? *pCursor : QCursor(Qt::SizeAllCursor));
        break;
    }
    default: setCursor(Qt::ArrowCursor); break;
    }
    update();
    pEvent->accept();
    if (bSignal)
        emit PivotMoved();
}

void COptimalMeshWidget::mouseReleaseEvent(QMouseEvent* pEvent)
{
    m_canvas.Release();
    update();
    pEvent->accept();
}

void COptimalMeshWidget::wheelEvent(QWheelEvent* pEvent)
{
    m_canvas.Wheel(pEvent->angleDelta().y());
    update();
    pEvent->accept();
}
