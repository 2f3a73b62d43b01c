// C3dDisplaySystem: frame rendering. The pane layouts and their viewports, the render states
// and their display list, the background and ground with their constants, the two scene-graph
// passes over the registered objects, the height ruler, the 3-D cursor lines, the labels and
// the dividers.
#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dadedor/3d_display_system/3dDisplaySystem.h"
#include "lumcommon_source/LumSaturate.h"
#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumDisplaySystem.h"
#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumDepthPick.h"
#include "lumcommon_source/gl/LumLights.h"
#include "lumcommon_source/gl/LumTexture.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace {

// May return null. Each caller in this file tests for that and falls back, for example to an empty
// folder, a figure size of 6.0 or a time of 0.
LumSysApp* App() { return LumSysApp::GetInstance(); }
// The clean view: the B key held, or an off-screen image being rendered.
bool BKeyHeld() { return App() != nullptr && (App()->IsBKeyHeld() || App()->IsRenderingOffscreen()); }

// Identity pattern of a 16-float map-parameter block: 1 at 0, 5, 10 and 15.
void IdentityBlock(int nFirst)
{
    for (int i = 0; i < 16; ++i)
        g_ShaderConstants[static_cast<size_t>(nFirst + i)] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Copies the sixteen values in the matrix's own index order, with no transpose, so slots nFirst to
// nFirst + 15 must lie inside the table.
void WriteMatrix(int nFirst, const LumMatrix4& m)
{
    for (int i = 0; i < 16; ++i)
        g_ShaderConstants[static_cast<size_t>(nFirst + i)] = m[i];
}

void ClipPlanesOff()
{
    for (int i = 0; i < 6; ++i)
        glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
}

// Emits two vertices only, so it has to be called between glBegin(GL_LINES) and glEnd.
void Line(LumVector3 a, LumVector3 b)
{
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, b.y, b.z);
}

} // namespace

// RenderOffscreenFrame also calls this, once with the image size and once with the saved widget
// size, so it must stay repeatable and hold nothing that should happen only on a real resize.
void C3dDisplaySystem::OnResize(int32_t nWidth, int32_t nHeight)
{
    m_uiWidth = static_cast<uint32_t>(std::max(0, nWidth));
    m_uiHeight = static_cast<uint32_t>(std::max(0, nHeight));
    // 800 by 400 gives 2.0. A height of zero gives 1.0 instead of a division by zero.
    m_dAspect = nHeight == 0 ? 1.0 : static_cast<double>(nWidth) / static_cast<double>(nHeight);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
}

// Needs a current GL context with GLEW already initialised, because it reads an extension flag and
// creates textures.
void C3dDisplaySystem::OnGLInit()
{
    m_bSeparateSpecular = GLEW_EXT_separate_specular_color != 0;
    const std::string folder = App() != nullptr ? App()->GetApplicationFolder() : std::string();
    LumTextureText::InitFontFromFile(folder + "/../app_data/verdana_large.fnt");
    m_pFigureTexture->Load(folder + "/../app_data/man.tga", true);
    // The texture is created once and its id kept, so a repeated initialisation does not generate
    // a second one.
    if (m_uiBlankTexture == 0)
    {
        // White texels with zero alpha. BindBackgroundImage binds this texture when no image
        // applies, so the shaders still have something to sample.
        const unsigned char aucWhite[4 * 4 * 4] = {255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0,
                                                   255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0,
                                                   255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0,
                                                   255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0};
        glGenTextures(1, &m_uiBlankTexture);
        glBindTexture(GL_TEXTURE_2D, m_uiBlankTexture);
        // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would leave
        // the texture incomplete, so a filter without mipmaps is required.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, aucWhite);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

// Setting the id back to zero matters as much as the delete: ApplyRenderStates takes zero as the
// signal to compile the list again.
void C3dDisplaySystem::DeleteGLStateDisplayList()
{
    if (m_uiStateList != 0)
        glDeleteLists(m_uiStateList, 1);
    m_uiStateList = 0;
}

// ---- frames ----

void C3dDisplaySystem::Render()
{
    m_bShowOverlay = m_pOwner->GetShowOverlay();
    if (m_pTransform->HasTargets() && !m_bDragging)
        UpdateManipulators();
    // The whole target is cleared: a scissor left from a frame of another size (an off-screen
    // render) would clear only its corner.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(m_colorBackground.r, m_colorBackground.g, m_colorBackground.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // UpdateWorldTransforms adds one for each selected object it visits, so the count has to
    // restart before the walk.
    m_nSelectedCount = 0;
    // The stored world matrices are what RenderDisplayObject reads later, so this walk has to come
    // before the panes are drawn. Root tree models are left out of it.
    for (LumDisplayObject* pObject : m_vObjects)
        if (!IsTreeModel(pObject))
            UpdateWorldTransforms(pObject, LumMatrix4());
    ApplyClipPlanes();
    // One refresh per frame is enough, so the search stops at the first projection that is a
    // camera with an index of zero or more.
    for (auto& pProjection : m_apProjections)
        if (CCamera* pCamera = dynamic_cast<CCamera*>(pProjection.get()))
            if (pCamera->GetCameraIndex() >= 0)
            {
                RefreshCameraList();
                break;
            }
    // While the flag is pending the extents are computed twice in the frame: here, so the
    // projections have a current box to draw with, and again after the panes. Only the second
    // computation clears the flag.
    if (m_bExtentsPending)
    {
        m_boxSceneExtents = ComputeSceneExtents();
        for (auto& pProjection : m_apProjections)
            pProjection->SetSceneExtents(m_boxSceneExtents);
    }
    // Layouts with several panes are drawn only if both sides exceed 10 pixels, so 10 by 200 draws
    // none. The single-pane layout has no such limit.
    const bool bLarge = m_uiWidth > 10 && m_uiHeight > 10;
    if (m_nPendingPick != 0 && (m_nLayout == LO_ONE || bLarge))
    {
        // Picking runs before the visible drawing. The target is then cleared again with the
        // scissor off, so nothing the pick left in colour, depth or stencil reaches the frame.
        PickInLayout();
        glDisable(GL_SCISSOR_TEST);
        glClearColor(m_colorBackground.r, m_colorBackground.g, m_colorBackground.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_SCISSOR_TEST);
    if (m_nLayout == LO_ONE || bLarge)
        RenderLayout(false);
    m_pTransform->DrawDragLine(static_cast<int32_t>(m_uiWidth), static_cast<int32_t>(m_uiHeight));
    if (m_bExtentsPending)
    {
        // Cleared before the computation, so a request raised during the calls below survives to
        // the next frame.
        m_bExtentsPending = false;
        m_boxSceneExtents = ComputeSceneExtents();
        for (auto& pProjection : m_apProjections)
            pProjection->SetSceneExtents(m_boxSceneExtents);
    }
    // The cursor lines last one frame; the flag must be set again for them to be drawn in the
    // next.
    m_bDrawCursor = false;
}

// Borrows the normal Render path by changing the layout, pending pick, grid and size, then putting
// them all back. It binds no framebuffer itself, so the frame goes to the one already bound.
void C3dDisplaySystem::RenderOffscreenFrame(int32_t nWidth, int32_t nHeight)
{
    const uint32_t uiWidth = m_uiWidth, uiHeight = m_uiHeight;
    const int32_t nLayout = m_nLayout, nPick = m_nPendingPick;
    LumGrid& grid = *m_apGrids[m_nCurrentPane];
    const bool bGrid = grid.IsRenderingEnabled();
    m_nLayout = LO_ONE;
    // A waiting pick is set aside and restored below, so it is answered by an on-screen frame and
    // not against the image's dimensions.
    m_nPendingPick = 0;
    grid.SetRenderingEnabled(false);
    // Must come before Render, which takes the viewport sizes from the members set here. The
    // matching call at the end restores the widget's size and aspect.
    OnResize(nWidth, nHeight);
    Render();
    grid.SetRenderingEnabled(bGrid);
    m_nLayout = nLayout;
    m_nPendingPick = nPick;
    OnResize(static_cast<int32_t>(uiWidth), static_cast<int32_t>(uiHeight));
}

void C3dDisplaySystem::RenderLayout(bool)
{
    const std::vector<SPaneViewport> panes = CurrentPanes();
    const int32_t nCount = LayoutPaneCount(m_nLayout);
    bool bFirst = true;
    for (const SPaneViewport& pane : panes)
    {
        RenderOnePane(pane, nCount, bFirst);
        bFirst = false;
    }
    // The dividers come last, in coordinates of the whole widget, so no pane can paint over them.
    // A single pane has none.
    if (panes.size() > 1)
    {
        Begin2dOverlay();
        DrawDividers();
    }
}

// Draws one pane in a fixed order: viewport, states, projection, background, flat grid, scene,
// then the overlay. Each step relies on the GL state or matrices left by those before it.
void C3dDisplaySystem::RenderOnePane(const SPaneViewport& pane, int32_t nPaneCount, bool bFirst)
{
    const int32_t* r = pane.m_anViewport;
    // A pane squeezed to nothing in a small widget is skipped.
    if (r[2] < 1 || r[3] < 1)
        return;
    // Set before anything else, because SetPaneViewport, DrawBackground and the scene pass all use
    // this index to find their projection, view or grid.
    m_nRenderingPane = pane.m_nPane;
    SViewParameters& view = RenderingView();
    CProjection& projection = *m_apProjections[m_nRenderingPane];
    view.m_nPaneSlot = pane.m_nSlot;
    view.m_nPaneCount = nPaneCount;
    SetPaneViewport(r[0], r[1], r[2], r[3], true);
    // The size is read back from GL and not taken from the pane, since SetPaneViewport may have
    // shrunk the viewport to fit a camera's aspect ratio.
    GLint anViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, anViewport);
    projection.SetSize(static_cast<uint32_t>(anViewport[2]), static_cast<uint32_t>(anViewport[3]));
    view.m_bKeepViewport = false;
    ApplyRenderStates();
    projection.SetupProjection(false);
    // The image is loaded here because a GL context is current while drawing. The name is cleared
    // after one attempt, whatever came of it, so a file that cannot be read is not tried again
    // every frame.
    if (!m_sPendingBackgroundImage.empty())
    {
        m_pBackgroundTexture->Load(m_sPendingBackgroundImage, true);
        m_sPendingBackgroundImage.clear();
    }
    DrawBackground();
    m_apGrids[m_nRenderingPane]->RenderFlat();
    // Set up a second time so that the scene starts from this pane's matrices, whatever the
    // background and flat grid left behind.
    projection.SetupProjection(false);
    RenderPane();
    // The overlay covers the whole pane, letterbox bars included, so the offset is removed and the
    // full rectangle restored.
    CProjection::SetLetterboxOffset(0, 0);
    LumDisplaySystem::SetViewport(r[0], r[1], r[2], r[3]);
    // The state list replayed by ApplyRenderStates turns the scissor test off, so it has to be
    // enabled again here.
    glEnable(GL_SCISSOR_TEST);
    projection.DrawOverlay(m_nRenderingPane == m_nCurrentPane, m_aucLabelRecord, m_bShowOverlay && m_nShowLabels != 2);
    // Top edge of the first pane, as bottom plus height, because GL counts window rows upwards.
    if (bFirst)
        m_fPaneTop = static_cast<float>(view.m_anViewport[1] + view.m_anViewport[3]);
}

// Sets the pane's viewport, shrunk and centred if the projection reports a positive camera aspect
// ratio. The bars are made by filling the whole pane with the background at 85 percent brightness,
// then filling the fitted rectangle with the plain colour.
void C3dDisplaySystem::SetPaneViewport(int32_t x, int32_t y, int32_t w, int32_t h, bool bLetterbox)
{
    // A negative ratio stands for no letterboxing and leads to the plain path at the end.
    const float r = bLetterbox ? m_apProjections[m_nRenderingPane]->GetCameraAspectRatio() : -1.0f;
    if (r > 0.0f && w > 0 && h > 0)
    {
        LumDisplaySystem::SetViewport(x, y, w, h);
        glColor4f(m_colorBackground.r * 0.85f, m_colorBackground.g * 0.85f, m_colorBackground.b * 0.85f, 1.0f);
        DrawFullViewportQuad();
        if (r > static_cast<float>(w) / static_cast<float>(h))
        {
            // Camera wider than the pane: 400 by 300 with ratio 2 gives a height of 200 and bars
            // of 50 below and above. When the remainder is odd, the integer division leaves the
            // extra row at the top.
            const int32_t hh = LumSaturateInt(static_cast<double>(w) / r);
            const int32_t d = (h - hh) / 2;
            CProjection::SetLetterboxOffset(0, d);
            y += d;
            h = hh;
        }
        else
        {
            // Camera narrower than the pane: 400 by 300 with ratio 1 gives a width of 300 and bars
            // of 50 on the left and right.
            const int32_t ww = LumSaturateInt(static_cast<double>(h) * r);
            const int32_t o = (w - ww) / 2;
            CProjection::SetLetterboxOffset(o, 0);
            x += o;
            w = ww;
        }
        LumDisplaySystem::SetViewport(x, y, w, h);
        glColor4f(m_colorBackground.r, m_colorBackground.g, m_colorBackground.b, 1.0f);
        DrawFullViewportQuad();
        glEnable(GL_SCISSOR_TEST);
        return;
    }
    CProjection::SetLetterboxOffset(0, 0);
    LumDisplaySystem::SetViewport(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
}

// Fills the current viewport with the current colour by drawing a unit square under a 0 to 1
// projection. The caller sets both first; matrices and enables are restored afterwards.
void C3dDisplaySystem::DrawFullViewportQuad()
{
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    // Without this the quad would leave depth values in front of part of the scene, and the second
    // quad SetPaneViewport draws at the same depth would fail a less-than test against the first.
    glDepthMask(GL_FALSE);
    glBegin(GL_QUADS);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glEnd();
    glDepthMask(GL_TRUE);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// Only compiles the list; nothing takes effect until ApplyRenderStates calls it. If no list can be
// allocated the id stays zero, and the caller skips these states and tries again next time.
void C3dDisplaySystem::SetGLStateDisplayList()
{
    m_uiStateList = glGenLists(1);
    if (m_uiStateList == 0)
        return;
    glNewList(m_uiStateList, GL_COMPILE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glDepthMask(GL_TRUE);
    for (int i = 0; i < 8; ++i)
        glDisable(static_cast<GLenum>(GL_LIGHT0 + i));
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    glDisable(GL_TEXTURE_1D);
    // 3-D textures entered GL with version 1.2, and naming the target on an older context raises
    // an error. The test is made while compiling, not on each replay.
    if (GLEW_VERSION_1_2)
        glDisable(GL_TEXTURE_3D);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    const GLfloat afFog[4] = {0, 0, 0, 0};
    glFogfv(GL_FOG_COLOR, afFog);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    for (int i = 0; i < 6; ++i)
        glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
    // Stencil defaults that pass every fragment and leave the buffer untouched.
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glEndList();
}

// Runs for each pane. With m_nInitialiseMode at 1 only the lights, the clip planes and the
// optional stencil marking are touched, and the rest of the GL state stays as it was.
void C3dDisplaySystem::ApplyRenderStates()
{
    DisableAllLights();
    ClipPlanesOff();
    if (m_nInitialiseMode != 1)
    {
        m_bLighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
        glPolygonMode(GL_FRONT_AND_BACK, m_bWireframe ? GL_LINE : GL_FILL);
        m_bBlending ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        m_bBackfaceCulling ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        m_bLineSmooth ? glEnable(GL_LINE_SMOOTH) : glDisable(GL_LINE_SMOOTH);
        // GL rejects a width or size of zero or less, so both are held at 1 or above.
        glLineWidth(std::max(m_fLineWidth, 1.0f));
        m_bPointSmooth ? glEnable(GL_POINT_SMOOTH) : glDisable(GL_POINT_SMOOTH);
        glPointSize(std::max(m_fPointSize, 1.0f));
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, m_bTwoSidedLighting ? GL_TRUE : GL_FALSE);
        m_bAlphaTest ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
        // When the alpha test is on, fragments with alpha of 0.1 or less are dropped and write
        // neither colour nor depth.
        glAlphaFunc(GL_GREATER, 0.1f);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, m_afModelAmbient);
        if (!m_bPlainRender)
        {
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            if (m_bLight0On)
            {
                glEnable(GL_LIGHT0);
                glLightfv(GL_LIGHT0, GL_AMBIENT, m_afLight0Ambient);
                glLightfv(GL_LIGHT0, GL_DIFFUSE, m_afLight0Diffuse);
                glLightfv(GL_LIGHT0, GL_SPECULAR, m_afLight0Specular);
                glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0.0f);
                glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f);
                glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.0f);
                const GLfloat afPosition[4] = {0, 0, 1, 0};
                const GLfloat afDirection[3] = {0, 0, -1};
                glLightfv(GL_LIGHT0, GL_POSITION, afPosition);
                glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, afDirection);
            }
        }
        // Built on first use, and again after DeleteGLStateDisplayList has reset the id.
        if (m_uiStateList == 0)
            SetGLStateDisplayList();
        if (m_uiStateList != 0)
            glCallList(m_uiStateList);
        // Specular light is then added after texturing, so a dark texture does not dull the
        // highlights.
        if (m_bSeparateSpecular)
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        m_bTextureMapping ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    }
    // Has to follow the state list, which disables the stencil test. All three operations are
    // GL_REPLACE, so even fragments that fail the depth test write a 1.
    if (m_bStencilMarking)
    {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    }
}

// Fills the image and colour constants shared by the background and the ground and binds the
// matching texture. It overwrites slot 353 for style 1 and slots 92 to 103 for any style but 0, so
// a caller that needs the old values must save them first.
void C3dDisplaySystem::BindBackgroundImage()
{
    CShaderConstants& cb = g_ShaderConstants;
    const bool bImage = m_nBackgroundStyle >= 2 && m_nBackgroundStyle <= 5 && m_pBackgroundTexture->IsLoaded();
    IdentityBlock(151);
    if (bImage)
    {
        m_pBackgroundTexture->Bind();
        const float c = m_fPanoramaContrast;
        // Negative contrast counts once, positive four times: -0.5 gives 0.5, 0 gives 1 and 0.5
        // gives 3. The slot is a diagonal entry of the block reset above, so with no image it
        // stays at 1.
        cb[156] = (c < 0.0f ? c : 4.0f * c) + 1.0f;
        cb[160] = m_fPanoramaBrightness;
        cb[163] = 8.0f;
    }
    else
        BindTextureUnit(m_uiBlankTexture, 0, false, false);
    IdentityBlock(167);
    cb[147] = 0.0f;
    // Converts radians to turns, so a rotation of pi becomes 0.5.
    cb[148] = m_fPanoramaRotation / 6.2831855f;
    float su = 1.0f, sv = 1.0f;
    if (m_nBackgroundStyle == 5)
    {
        su = -1.0f;
        // Height over width, so a 1024 by 512 image gives 0.5. The width test prevents a division
        // by zero when no image is loaded.
        sv = m_pBackgroundTexture->GetWidth() > 0
                 ? static_cast<float>(m_pBackgroundTexture->GetHeight()) / m_pBackgroundTexture->GetWidth()
                 : 1.0f;
    }
    else if (m_nBackgroundStyle != 4 && m_pBackgroundTexture->GetWidth() > 0 && m_pBackgroundTexture->GetHeight() > 0)
    {
        const SViewParameters& v = RenderingView();
        float sx = static_cast<float>(v.m_anViewport[2]) / m_pBackgroundTexture->GetWidth();
        float sy = static_cast<float>(v.m_anViewport[3]) / m_pBackgroundTexture->GetHeight();
        if (sx > 0.0f && sy > 0.0f)
        {
            // Scales the pair so that the smaller is 1 and their ratio is kept. A 400 by 400 image
            // in an 800 by 600 viewport starts as 2 and 1.5 and becomes 1.333 and 1. The division
            // must come before its divisor is overwritten with 1.
            if (sx < sy)
                sy = sy / sx, sx = 1.0f;
            else
                sx = sx / sy, sy = 1.0f;
            // Style 2 scales by the larger value instead, so the same example ends as 1 and 0.75.
            if (m_nBackgroundStyle == 2)
            {
                const float fLarger = std::max(sx, sy);
                sx /= fLarger;
                sy /= fLarger;
            }
        }
        su = sx;
        sv = sy;
    }
    cb[149] = su;
    cb[150] = sv;
    // Only the three colour channels are converted; alpha is already linear and passes unchanged.
    const float afLinear[4] = {SrgbToLinear(m_colorBackground.r), SrgbToLinear(m_colorBackground.g),
                               SrgbToLinear(m_colorBackground.b), m_colorBackground.a};
    for (int i = 0; i < 4; ++i)
        cb[static_cast<size_t>(363 + i)] = afLinear[i];
    // Colours 23 to 25 are slots 92 to 103, the same twelve values DrawBackground saves and
    // restores. Style 0 leaves them as they are.
    if (m_nBackgroundStyle != 0)
        for (int nColor = 23; nColor <= 25; ++nColor)
            for (int i = 0; i < 4; ++i)
                cb[static_cast<size_t>(nColor * 4 + i)] = afLinear[i];
    if (m_nBackgroundStyle == 1)
        cb[353] = 1.0f;
}

// Draws the background with its shader, on one quad in an orthographic view and on the inside of a
// box otherwise. The shader constants it alters for its own use are put back at the end.
void C3dDisplaySystem::DrawBackground()
{
    const SRenderModeProgram* pProgram = m_pModelHooks->GetBackgroundProgram();
    if (pProgram == nullptr || !pProgram->IsValid())
        return;  // the clear colour is the background
    SViewParameters& v = RenderingView();
    CShaderConstants& cb = g_ShaderConstants;
    LumMatrix4 worldToClip;  // view first, then projection (row vectors)
    v.m_matProjection.Multiply(worldToClip, v.m_matView);
    WriteMatrix(CShaderConstants::kMatrixWorldToClip, worldToClip);
    WriteMatrix(CShaderConstants::kMatrixObjectToWorld, v.m_matView);
    LumMatrix4 light;
    m_pModelHooks->GetLightMatrix(light);
    WriteMatrix(CShaderConstants::kMatrixLight, light);
    m_pModelHooks->SetShaderCameraConstants(v);
    // Saved after SetShaderCameraConstants, so the restore brings back this pane's camera values
    // and not those of an earlier pane.
    float afSaved[12], afCamera[4];
    for (int i = 0; i < 12; ++i)
        afSaved[i] = cb[static_cast<size_t>(92 + i)];
    for (int i = 0; i < 4; ++i)
        afCamera[i] = cb[static_cast<size_t>(80 + i)];
    const float fSaved353 = cb[353];
    if (v.m_bOrthographic)
    {
        cb[80] = cb[81] = cb[82] = 0.0f;
        cb[83] = 1.0f;
    }
    BindBackgroundImage();
    pProgram->Use();
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    // The background must not write depth, or scene objects behind its surface would be hidden.
    glDepthMask(GL_FALSE);
    glBegin(GL_QUADS);
    // An orthographic view needs only the visible rectangle of the pane's grid, moved into world
    // space by the camera matrix.
    if (v.m_bOrthographic)
    {
        const LumRect r = m_apGrids[m_nRenderingPane]->GetView();
        const LumVector3 corners[4] = {{r.m_fMinX, r.m_fMinY, 0}, {r.m_fMaxX, r.m_fMinY, 0},
                                       {r.m_fMaxX, r.m_fMaxY, 0}, {r.m_fMinX, r.m_fMaxY, 0}};
        for (const LumVector3& c : corners)
        {
            const LumVector3 w = v.m_matCamera.TransformPoint(c);
            glVertex3f(w.x, w.y, w.z);
        }
    }
    else
    {
        // Half the edge of the box. Near 1 and far 1001 give 250.5, with corners about 434 from
        // the centre, inside the far distance. The faces stay beyond the near distance while far
        // is more than three times near.
        const float s = (v.m_fNear + v.m_fFar) * 0.25f;
        // The two arrays hold the same square in opposite winding. With culling off, either order
        // is visible.
        const float q[4][2] = {{-s, -s}, {-s, s}, {s, s}, {s, -s}};
        const float p[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
        for (auto& a : q) glVertex3f(a[0], a[1], -s);
        for (auto& a : p) glVertex3f(a[0], a[1], s);
        for (auto& a : q) glVertex3f(-s, a[0], a[1]);
        for (auto& a : p) glVertex3f(s, a[0], a[1]);
        for (auto& a : p) glVertex3f(a[0], -s, a[1]);
        for (auto& a : q) glVertex3f(a[0], s, a[1]);
    }
    glEnd();
    glDepthMask(GL_TRUE);
    glPopAttrib();
    glUseProgram(0);
    for (int i = 0; i < 12; ++i)
        cb[static_cast<size_t>(92 + i)] = afSaved[i];
    for (int i = 0; i < 4; ++i)
        cb[static_cast<size_t>(80 + i)] = afCamera[i];
    // This slot ends at 1 whatever value was saved.
    cb[83] = 1.0f;
    cb[353] = fSaved353;
}

// Switches to pixel coordinates over the whole widget, origin at the bottom left. It replaces the
// matrices without pushing them, so 3-D drawing afterwards needs SetupProjection again.
void C3dDisplaySystem::Begin2dOverlay()
{
    glDisable(GL_DEPTH_TEST);
    CProjection::SetLetterboxOffset(0, 0);
    LumDisplaySystem::SetViewport(0, 0, static_cast<int32_t>(m_uiWidth), static_cast<int32_t>(m_uiHeight));
    glEnable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, m_uiWidth, 0, m_uiHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Expects the pixel projection from Begin2dOverlay. Each divider is a band centred on the split,
// so a split at 400 with a half width of 2 covers 398 to 402.
void C3dDisplaySystem::DrawDividers()
{
    const SPaneGeometry g = Geometry();
    const float W = static_cast<float>(m_uiWidth), H = static_cast<float>(m_uiHeight);
    const float a = static_cast<float>(g.m_nHalfWidth);
    const float c = static_cast<float>(g.SplitColumn()), e = static_cast<float>(g.SplitRow());
    const float x0 = c - a, x1 = c + a, y0 = e - a, y1 = e + a;
    ClipPlanesOff();
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glUseProgram(0);
    glDisable(GL_LIGHTING);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1.0f);
    const bool bHorizontal = m_nLayout == LO_FOUR || m_nLayout == LO_TWO_HORIZONTAL;
    const bool bVertical = m_nLayout == LO_FOUR || m_nLayout == LO_TWO_VERTICAL;
    glColor3f(m_colorDivider.r, m_colorDivider.g, m_colorDivider.b);
    glBegin(GL_QUADS);
    if (bHorizontal)
    {
        glVertex2f(0, y0);
        glVertex2f(W, y0);
        glVertex2f(W, y1);
        glVertex2f(0, y1);
    }
    if (bVertical)
    {
        glVertex2f(x0, 0);
        glVertex2f(x1, 0);
        glVertex2f(x1, H);
        glVertex2f(x0, H);
    }
    glEnd();
    // White on the top and left edges and black on the bottom and right make the bands look
    // raised. With four panes the lines stop at the central crossing, so the bands join there
    // without a seam.
    if (m_nLayout == LO_FOUR)
    {
        glColor3f(1, 1, 1);
        glBegin(GL_LINE_STRIP);
        glVertex2f(0, y1);
        glVertex2f(x0, y1);
        glVertex2f(x0, H);
        glEnd();
        glBegin(GL_LINES);
        glVertex2f(x1, y1);
        glVertex2f(W, y1);
        glVertex2f(x0, y0);
        glVertex2f(x0, 0);
        glEnd();
        glColor3f(0, 0, 0);
        glBegin(GL_LINE_STRIP);
        glVertex2f(x1, 0);
        glVertex2f(x1, y0);
        glVertex2f(W, y0);
        glEnd();
        glBegin(GL_LINES);
        glVertex2f(0, y0);
        glVertex2f(x0, y0);
        glVertex2f(x1, y1);
        glVertex2f(x1, H);
        glEnd();
    }
    else if (m_nLayout == LO_TWO_HORIZONTAL)
    {
        glBegin(GL_LINES);
        glColor3f(1, 1, 1);
        glVertex2f(0, y1);
        glVertex2f(W, y1);
        glColor3f(0, 0, 0);
        glVertex2f(0, y0);
        glVertex2f(W, y0);
        glEnd();
    }
    else if (m_nLayout == LO_TWO_VERTICAL)
    {
        glBegin(GL_LINES);
        glColor3f(1, 1, 1);
        glVertex2f(x0, 0);
        glVertex2f(x0, H);
        glColor3f(0, 0, 0);
        glVertex2f(x1, 0);
        glVertex2f(x1, H);
        glEnd();
    }
    glPopAttrib();
}

// Copies the display system's current state into the pane's view before drawing, because objects
// receive that view as their parameter in Render.
void C3dDisplaySystem::RenderPane()
{
    SViewParameters& v = RenderingView();
    v.m_bCurrentPane = m_nRenderingPane == m_nCurrentPane;
    v.m_pCameraObject = m_apProjections[m_nRenderingPane]->GetCamera();
    v.m_bDragging = m_bDragging;
    v.m_pHoverObject = m_pHoverObject;
    v.m_bKeepViewport = false;
    v.m_bHandDrawing = m_bStrokeActive;
    v.m_bPlainRender = m_bPlainRender;
    RenderSceneGraph();
}

// Draws the pane's contents in order: objects in pass 0, the ground, objects in pass 1, then the
// ruler, cursor lines, grid and manipulators. Whatever pass 1 blends therefore lies over the
// ground.
void C3dDisplaySystem::RenderSceneGraph()
{
    SViewParameters& v = RenderingView();
    CShaderConstants& cb = g_ShaderConstants;
    // The fog start is a fraction of the far distance less 1. Far 101 with a start of 0.5 stores
    // 50 as the start and 1/50 = 0.02 as the inverse of the remaining range.
    const float f = v.m_fFar - 1.0f, s = m_fFogStart;
    const float fDenominator = f - s * f;
    cb[383] = s * f;
    // A far distance of exactly 1 leaves no fog range.
    cb[384] = (s < 1.0f && fDenominator != 0.0f) ? 1.0f / fDenominator : 0.0f;
    cb[385] = m_fFogExponent;
    cb[386] = 0.0f;
    if (m_bPrintSceneGraph && m_nRenderingPane == m_nCurrentPane)
        LumSysApp::PrintMessage("----Scene graph begin----\n");
    if (m_pTransform->HasTargets() && !m_bDragging)
        UpdateManipulators();
    // Discards errors left by earlier calls. The cap keeps the loop finite if glGetError never
    // reports a clean state, as can happen without a current context.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    for (LumDisplayObject* pObject : m_vObjects)
        RenderDisplayObject(pObject, 0);
    if (!m_bPlainRender)
        DrawGround();
    for (LumDisplayObject* pObject : m_vObjects)
        RenderDisplayObject(pObject, 1);
    if (!m_bPlainRender)
    {
        DrawHeightIndicator();
        if (m_nRenderingPane == m_nCurrentPane && m_bDrawCursor)
            Draw3dCursorLine();
    }
    // Objects may leave a shader bound, which would otherwise also apply to the grid and
    // manipulators.
    glUseProgram(0);
    m_apProjections[m_nRenderingPane]->DrawGrid();
    if (!BKeyHeld())
    {
        m_pTransform->Draw(v, m_nRenderingPane == m_nCurrentPane);
        m_pProperty->Draw(v, m_nRenderingPane == m_nCurrentPane);
    }
}

// Stores each object's world matrix, its local matrix followed by its parent's, and counts
// selected objects on the way down. The caller resets the count first.
void C3dDisplaySystem::UpdateWorldTransforms(LumDisplayObject* pObject, const LumMatrix4& parent)
{
    if (pObject == nullptr)
    {
        LumAssertFailed("3dDisplaySystem", __LINE__, "pNode");
        return;
    }
    if (pObject->IsSelected())
        ++m_nSelectedCount;
    LumMatrix4 local;
    pObject->GetMatrix(local);
    LumMatrix4 world;
    parent.Multiply(world, local);
    pObject->SetRenderMatrix(world);
    // An object that handles its own children ends the walk, so its descendants get no matrix here
    // and are not counted as selected.
    if (!pObject->HandlesChildren())
        for (LumDisplayObject* pChild : pObject->GetChildList())
            UpdateWorldTransforms(pChild, world);
}

// Draws an object and then its children, using the matrices left by UpdateWorldTransforms.
void C3dDisplaySystem::RenderDisplayObject(LumDisplayObject* pObject, int32_t nPass)
{
    if (pObject == nullptr)
    {
        LumAssertFailed("3dDisplaySystem", __LINE__, "pNode");
        return;
    }
    SViewParameters& v = RenderingView();
    LumMatrix4 m;
    pObject->GetRenderMatrix(m);
    const bool bHidden = pObject->IsHidden();
    if (!bHidden)
    {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // The matrix is already a full world matrix. The pop below therefore comes before the
        // children are visited, since nesting would apply the parent's transform twice.
        glMultMatrixf(m.Data());
        // Failing these rules skips only the object itself; its children are still visited.
        if (PassesVisibilityRules(pObject))
        {
            pObject->Render(10000000, false, &v, nPass);
            if (!m_bPlainRender && pObject->IsSelected())
            {
                LumMatrix4 combined;
                v.m_matView.Multiply(combined, m);
                // View times world is loaded outright, so the bounding box does not depend on what
                // the object's Render did to the matrix.
                glLoadMatrixf(combined.Data());
                pObject->RenderBoundingBox(10000000, false);
            }
        }
        glPopMatrix();
    }
    // A hidden object still lets its children draw unless it says that it hides its descendants.
    // Children of tree models are not walked here.
    if ((!bHidden || !pObject->HidesDescendants()) && !IsTreeModel(pObject))
        for (LumDisplayObject* pChild : pObject->GetChildList())
            RenderDisplayObject(pChild, 0);
    // Called for hidden objects as well, but not during plain renders.
    if (!m_bPlainRender)
        pObject->AfterRender();
}

// Draws a disc at height zero, centred on the model's extents, with a radius of three times the
// largest extent. With invalid extents every vertex falls on the origin and nothing shows.
void C3dDisplaySystem::DrawGround()
{
    if (!m_bGroundAllowed || !m_bShowGround)
        return;
    const SRenderModeProgram* pProgram = m_pModelHooks->GetGroundProgram();
    if (pProgram == nullptr || !pProgram->IsValid())
        return;  // the ground has no fixed-function look
    glPushAttrib(GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    if (GLEW_VERSION_1_3)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    // The fan runs counterclockwise seen from above, so culling hides the ground when the viewer
    // is below it.
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Pushes the ground slightly back in depth, so geometry lying at height zero wins over it
    // without flicker.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 2.0f);
    const bool bValid = m_boxModelExtents.IsValid();
    const float cx = bValid ? (m_boxModelExtents.m_vecMin.x + m_boxModelExtents.m_vecMax.x) * 0.5f : 0.0f;
    const float cy = bValid ? (m_boxModelExtents.m_vecMin.y + m_boxModelExtents.m_vecMax.y) * 0.5f : 0.0f;
    float g = 0.0f;
    if (bValid)
    {
        const LumVector3 e = m_boxModelExtents.GetExtent();
        g = std::max({e.x, e.y, e.z});
    }
    m_pModelHooks->SetShaderCameraConstants(RenderingView());
    const float fSaved353 = g_ShaderConstants[353];
    BindBackgroundImage();
    pProgram->Use();
    // Five segments per unit of extent, held between 20 and 1000: an extent of 2 gives 20, 10
    // gives 50 and 300 gives 1000.
    const float fSegments = std::min(1000.0f, std::max(20.0f, std::floor(5.0f * g)));
    const int n = static_cast<int>(fSegments);
    glBegin(GL_TRIANGLE_FAN);
    // Attribute 4 is 1 at the centre and 0 on the rim, so the shader receives a value that falls
    // evenly outwards.
    glVertexAttrib2f(4, 1.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(cx, cy, -0.0f);
    for (int i = 0; i < n; ++i)
    {
        // Dividing by n - 1 puts the last vertex at a full turn, on top of the first, which closes
        // the disc. The minimum of 20 segments keeps the divisor above zero.
        const float t = static_cast<float>(i) / static_cast<float>(n - 1) * 6.2831855f;
        glVertexAttrib2f(4, 0.0f, 0.0f);
        glVertex3f(cx + 3.0f * g * std::cos(t), cy + 3.0f * g * std::sin(t), -0.0f);
    }
    glEnd();
    glUseProgram(0);
    glPopAttrib();
    g_ShaderConstants[353] = fSaved353;
}

// Draws the height ruler beside the model, with a tick for each grid step, a figure for scale and
// the height as text. It needs valid model bounds.
void C3dDisplaySystem::DrawHeightIndicator()
{
    if (m_pModelHooks->IsIndicatorSuppressed() || (App() != nullptr && App()->IsRenderingOffscreen()) || BKeyHeld() ||
        m_apProjections[m_nRenderingPane]->GetProjectionType() == 1 || !m_bShowHeight || m_pTreeModel == nullptr ||
        !m_pTreeModel->GetModelBounds().IsValid())
        return;
    const LumBoundingBox& box = m_pTreeModel->GetModelBounds();
    // Taken from the current pane's grid, not the one being drawn, so the panes agree on tick
    // spacing and colour.
    LumGrid& grid = *m_apGrids[m_nCurrentPane];
    const LumColorRGBA color = grid.GetGridColor();
    const float h = static_cast<float>(grid.GetSpacing());
    const float X = box.m_vecMax.x, Z = box.m_vecMax.z;
    // Stands off from the model by twice the tick length: a spacing of 10 and a maximum x of 20
    // put the ruler at 21.5.
    const float r = X + h * 0.075f * 2.0f;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LINE_SMOOTH);
    if (GLEW_VERSION_1_3)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glEnable(GL_BLEND);
    glUseProgram(0);
    glLineWidth(2.0f);
    glColor4f(color.r, color.g, color.b, color.a);
    glBegin(GL_LINES);
    Line({r, 0, 0}, {r, 0, Z});
    // No ticks without a positive spacing, and never more than the cap.
    const int32_t nTicks = HeightTickCount(h, Z);
    for (int32_t i = 1; i <= nTicks; ++i)
    {
        // Multiplied afresh for each tick, so rounding errors do not build up along the ruler.
        const float k = h * static_cast<float>(i);
        Line({r, 0, k}, {r + 0.075f * h, 0, k});
    }
    glEnd();
    // Line width cannot change inside glBegin and glEnd, so the base line needs its own block.
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    Line({0, 0, 0}, {r, 0, 0});
    glEnd();
    const SViewParameters& v = RenderingView();
    GLdouble wx = 0, wy = 0, wz = 0;
    const bool bProjected =
        gluProject(r, 0, Z, v.m_adView, v.m_adProjection, v.m_anViewport, &wx, &wy, &wz) == GL_TRUE;
    // A size of zero or less switches off both the figure and the height text.
    const float u0 = App() != nullptr ? App()->GetSizeIndicator() : 6.0f;
    if (u0 > 0.0f && bProjected)
    {
        // The quad is u high and half as wide, and A shifts it so the ruler passes just inside its
        // left edge. A size of 9.45 gives u = 10, x from -0.42 to 4.58 and z from -0.33 to 9.67.
        const float u = u0 / 0.945f, vHalf = u * 0.5f, A = vHalf * 0.084f;
        const LumVector3 right{v.m_vecRight.x, v.m_vecRight.y, 0.0f};
        // Direction of the view's right vector on the ground, in degrees. Turning the figure by it
        // about the vertical keeps it facing the viewer.
        const float fAngle = std::atan2(right.y, right.x) * 57.295776f;
        // A figure size of 6 needs a model taller than 5.1; beside lower models only the ruler and
        // text are drawn.
        if (Z > 0.85f * u0 && m_pFigureTexture->IsLoaded())
        {
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glTranslatef(r, 0, 0);
            glRotatef(fAngle, 0, 0, 1);
            glEnable(GL_TEXTURE_2D);
            m_pFigureTexture->Bind();
            // Otherwise the transparent parts of the quad would write depth and hide things drawn
            // behind it later.
            glDepthMask(GL_FALSE);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex3f(-A, 0, -0.033f * u);
            glTexCoord2f(0, 1);
            glVertex3f(-A, 0, u - 0.033f * u);
            glTexCoord2f(1, 1);
            glVertex3f(vHalf - A, 0, u - 0.033f * u);
            glTexCoord2f(1, 0);
            glVertex3f(vHalf - A, 0, -0.033f * u);
            glEnd();
            glDepthMask(GL_TRUE);
            glDisable(GL_TEXTURE_2D);
            glPopMatrix();
        }
        if (LumTextureText::IsFontBuilt())
        {
            // Attribute pushes do not cover matrices, so both are pushed here and popped after the
            // text to give later drawing its 3-D view back.
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            glOrtho(0, v.m_anViewport[2], 0, v.m_anViewport[3], -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            glDisable(GL_DEPTH_TEST);
            char szText[64];
            std::snprintf(szText, sizeof(szText), "%4.2f", static_cast<double>(Z));
            LumTextureText text;
            text.SetSize(10.0f);
            text.SetLeaveMatrix(false);
            text.Begin(true);
            glColor4f(0, 0, 0, 0.5f);
            // gluProject returns window coordinates that include the viewport's origin, while the
            // projection above starts at zero in the pane, so the origin is subtracted.
            glTranslatef(static_cast<float>(wx) - v.m_anViewport[0], static_cast<float>(wy) - v.m_anViewport[1], 0);
            text.Draw(szText, 0.0f);
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
        }
    }
    glPopAttrib();
}

// Joins the cursor point to the four corners of the model's extents at height zero. Without valid
// extents there are no corners and nothing is drawn.
void C3dDisplaySystem::Draw3dCursorLine()
{
    const LumBoundingBox& b = m_boxModelExtents;
    if (!b.IsValid())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    if (GLEW_VERSION_1_3)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const LumVector3 p = m_vecCursorPoint;
    const LumVector3 corners[4] = {{b.m_vecMin.x, b.m_vecMin.y, 0}, {b.m_vecMin.x, b.m_vecMax.y, 0},
                                   {b.m_vecMax.x, b.m_vecMax.y, 0}, {b.m_vecMax.x, b.m_vecMin.y, 0}};
    // With depth writes on, the thin second set of lines would compete with the wide first set at
    // the same depth.
    glDepthMask(GL_FALSE);
    if (m_pOwner->GetPendingClickMode() != 1)
        glColor4f(1, 1, 0, 1);
    else
        glColor4f(0, 1, 1, 1);
    glLineWidth(4.0f);
    glBegin(GL_LINES);
    for (const LumVector3& c : corners)
        Line(p, c);
    glEnd();
    glDepthMask(GL_TRUE);
    glColor4f(1, 1, 1, 1);
    // White lines of half the width over the coloured ones leave a white core with a coloured
    // border.
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    for (const LumVector3& c : corners)
        Line(p, c);
    glEnd();
    glPopAttrib();
}

// Draws the objects into a square viewport with the view and projection of pane 2, in pass 0 only,
// without background, ground, ruler or selection boxes. It clears nothing and applies no render
// states, so the caller has to prepare both.
void C3dDisplaySystem::RenderPlain(int32_t nSize)
{
    m_bPlainRender = true;
    m_nSelectedCount = 0;
    // Unlike Render, this walk includes root tree models.
    for (LumDisplayObject* pObject : m_vObjects)
        UpdateWorldTransforms(pObject, LumMatrix4());
    m_nRenderingPane = 2;
    SViewParameters& v = *m_apViews[2];
    v.m_nPaneSlot = 0;
    v.m_nPaneCount = 1;
    // Stays set after the call; RenderOnePane resets it when it next draws this pane.
    v.m_bKeepViewport = true;
    v.m_bPlainRender = true;
    CProjection::SetLetterboxOffset(0, 0);
    LumDisplaySystem::SetViewport(0, 0, nSize, nSize);
    glEnable(GL_SCISSOR_TEST);
    m_apProjections[2]->SetSize(static_cast<uint32_t>(std::max(0, nSize)), static_cast<uint32_t>(std::max(0, nSize)));
    m_apProjections[2]->SetupProjection(false);
    for (LumDisplayObject* pObject : m_vObjects)
        RenderDisplayObject(pObject, 0);
    v.m_bPlainRender = false;
    m_bPlainRender = false;
}

// Returns true while a screen-plane drag or a projection's animation is running.
bool C3dDisplaySystem::Animate()
{
    m_pProperty->Animate(App() != nullptr ? App()->GetSecondsSinceStart() : 0.0);
    // The drag takes precedence, and the projections do not advance in a step that applies it.
    if (m_pTransform->IsScreenPlaneDragging())
    {
        m_pTransform->ApplyScreenPlaneDrag();
        return true;
    }
    bool bAnimate = false;
    for (auto& pProjection : m_apProjections)
        bAnimate = pProjection->Animate() || bAnimate;
    return bAnimate;
}
