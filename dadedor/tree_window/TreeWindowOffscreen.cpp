// The tree window's off-screen frame for rendered images and thumbnails, and the view queries
// the image renderer asks.
#include <GL/glew.h>

#include <algorithm>
#include <cctype>

#include <QtOpenGL/QGLContext>
#include <QtOpenGL/QGLFramebufferObject>

#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// The shadow draw flag, and the overlays an image leaves out: bones, hints, normals, cages.
constexpr uint32_t kShadowFlag = 2048u;
// These bits are cleared for the length of one off-screen frame. The 256 bit is the 0x100 that the
// "Normals" menu entry toggles.
constexpr uint32_t kOverlayFlags = 32u | 128u | 256u | 0x100000u;
// "Viewport:Background:Style": the second choice is a solid colour.
constexpr int32_t kSolidBackground = 1;

// Used to compare render mode names without regard to case. The cast to unsigned char is needed
// because tolower is undefined for negative values other than EOF.
std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

// Borrows the window's live state for one picture: it saves each setting, changes it, draws and
// puts it back. A return added in the middle would leave the window with the picture's settings.
// The result is false if shader programs failed during this frame. afBackground is read only when
// bOverrideBackground is set.
bool CTreeWindow::RenderOffscreen(int, int32_t nWidth, int32_t nHeight, bool bGround, bool bShadows,
                                  const std::string& renderMode, bool bOverrideBackground, const float afBackground[4],
                                  QGLContext* pContext, QGLFramebufferObject* pFramebuffer)
{
    CTreeModel& model = GetModel();
    SModelDrawState& state = model.GetDrawState();

    // Nothing selected in the picture; the selection comes back afterwards.
    std::vector<LumDisplayObject*> vSelected;
    // Forces and collision objects are gathered from the model's own lists in addition to what
    // CollectSelection finds. Everything in vSelected is selected again at the end.
    CollectSelection(vSelected);
    for (CForceObject* pForce : model.GetForces())
        if (pForce != nullptr && pForce->IsSelected())
            vSelected.push_back(pForce);
    for (LumDisplayObject* pObject : model.GetCollisionObjects())
        if (pObject != nullptr && pObject->IsSelected())
            vSelected.push_back(pObject);
    for (LumDisplayObject* pObject : vSelected)
        pObject->SetSelected(false);
    LumDisplayObject* pHover = state.m_pHoverObject;
    state.m_pHoverObject = nullptr;
    state.m_bSelectionBuffersStale = true;

    const uint32_t uiFlags = state.m_uiDrawFlags;
    // With flags 0x903 and bShadows false, the shadow bit 0x800 and the normals bit 0x100 go and
    // 0x3 remains; with bShadows true the result is 0x803.
    state.m_uiDrawFlags = (uiFlags & ~(kShadowFlag | kOverlayFlags)) | (bShadows ? kShadowFlag : 0u);
    const bool bGroundAllowed = m_display.m_bGroundAllowed;
    // The caller can only take the ground away; a ground that the display does not allow stays
    // off.
    m_display.m_bGroundAllowed = bGroundAllowed && bGround;
    const int32_t nBackgroundStyle = m_display.m_nBackgroundStyle;
    const LumColorRGBA background = m_display.GetBackgroundColor();
    if (bOverrideBackground)
    {
        m_display.m_nBackgroundStyle = kSolidBackground;
        m_display.SetBackgroundColor(LumColorRGBA{afBackground[0], afBackground[1], afBackground[2], 1.0f});
    }
    const std::string previousMode = state.m_sRenderModeName;
    const bool bSwitchMode = Lowered(renderMode) != Lowered(previousMode);
    if (bSwitchMode)
        model.SetRenderModeName(renderMode);

    // The context has to be current before the framebuffer is bound. A null context or framebuffer
    // leaves the one already in use.
    if (pContext != nullptr)
        pContext->makeCurrent();
    if (pFramebuffer != nullptr)
        pFramebuffer->bind();
    int32_t anOrigin[4];
    LumDisplaySystem::GetViewportOrigin(anOrigin[0], anOrigin[1], anOrigin[2], anOrigin[3]);
    LumDisplaySystem::SetViewportOrigin(0, 0, nWidth, nHeight, nWidth, nHeight);
    const bool bWasOffscreen = LumSysApp::IsAnyWindowRenderingOffscreen();
    LumSysApp::SetRenderingOffscreen(true);
    m_bRenderingOffscreen = true;
    const bool bQuiet = state.m_bQuietShaderBuild;
    state.m_bQuietShaderBuild = m_bQuietOffscreen;
    state.m_bRendersOffscreen = true;
    // Cleared first, so that a failure left from an earlier frame does not count against this one.
    state.m_bProgramsFailed = false;

    SetLightConstants();
    UpdateModelForFrame();
    if (state.m_bWindAtRest)
    {
        // Still programs and a zero wind block; the next frame on screen brings the wind back.
        model.AdvanceWindForFrame();
        // Tested after the wind step, so stale programs are rebuilt before the shadow map and the
        // frame are drawn.
        if (state.m_bProgramsStale)
            model.BuildRenderModeShaders();
    }
    PrepareFirstFrame();
    RenderShadowMap();
    m_display.RenderOffscreenFrame(nWidth, nHeight);
    EndShadows();
    // Read before the render mode is put back, so that nothing done by the restoring steps can
    // alter the result.
    const bool bDrawn = !state.m_bProgramsFailed;

    state.m_bRendersOffscreen = false;
    state.m_bQuietShaderBuild = bQuiet;
    // The application-wide flag returns to its earlier value, as another window may be rendering
    // off-screen too.
    LumSysApp::SetRenderingOffscreen(bWasOffscreen);
    m_bRenderingOffscreen = false;
    LumDisplaySystem::SetViewportOrigin(anOrigin[0], anOrigin[1], anOrigin[2], anOrigin[3], anOrigin[2], anOrigin[3]);
    if (bSwitchMode)
        model.SetRenderModeName(previousMode);
    m_display.m_nBackgroundStyle = nBackgroundStyle;
    m_display.SetBackgroundColor(background);
    m_display.m_bGroundAllowed = bGroundAllowed;
    state.m_uiDrawFlags = uiFlags;
    for (LumDisplayObject* pObject : vSelected)
        pObject->SetSelected(true);
    state.m_pHoverObject = pHover;
    // Marked stale a second time, because the frame just drawn was prepared with nothing selected.
    state.m_bSelectionBuffersStale = true;
    return bDrawn;
}

// Produces the model's thumbnail as JPEG bytes. bAttempted separates the two ways of returning
// false: it stays false without a GL widget, without an application or in batch mode, and is true
// when rendering was tried but gave no bytes.
bool CTreeWindow::RenderThumbnail(std::string& jpegBytes, bool& bAttempted)
{
    jpegBytes.clear();
    bAttempted = false;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (m_pGLWidget == nullptr || pApp == nullptr || pApp->IsBatchMode())
        return false;
    bAttempted = true;
    const QByteArray bytes = RenderModelThumbnailJpeg(this);
    jpegBytes.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return !jpegBytes.empty();
}
