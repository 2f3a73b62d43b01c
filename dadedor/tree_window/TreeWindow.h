#pragma once
// CTreeWindow: the 3-D window of one model. It is its own document (CTreeDocument, which owns
// the tree model) and the display system of the GL widget that shows it: it owns the 3-D
// display system (panes, cameras, picking, mouse routing), registers the model with its light,
// wind object and axis there, and answers the display system's owner and model queries. Built
// without a file; the main window loads one into it and puts it into an MDI sub-window, whose
// group widget owns it from then on. GUI thread only, GL calls with the widget's context current.
#include "dadedor/3d_display_system/3dDisplaySystem.h"
#include "dadedor/3d_display_system/DisplaySystemHooks.h"
#include "dadedor/document/TreeDocument.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumTypes.h"

class QGLContext;
class QGLFramebufferObject;
struct SViewParameters;

class CTreeWindow : public CTreeDocument, public C3dDisplayOwner, public C3dModelHooks
{
public:
    CTreeWindow();
    ~CTreeWindow() override;

    C3dDisplaySystem& Display() { return m_display; }

    // --- display-system hooks ---
    void OnInitializeGL() override;
    void ReleaseGLResources() override;
    void OnResize(int32_t nWidth, int32_t nHeight) override;
    void OnMouseButtonDown(LumMouseState& mouse) override;
    void OnMouseDoubleClick(LumMouseState& mouse) override;
    void OnMouseButtonUp(LumMouseState& mouse) override;
    void OnMouseWheel(LumMouseState& mouse, int32_t nDelta) override;
    bool OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool& bResync) override;
    // The frame: the light's shader constants, the model's update, then the display system.
    void RenderFrame() override;
    bool ClearsOwnBuffers() override { return true; }
    void RequestRedraw() override;
    void AddDisplayObject(LumDisplayObject* pObject) override;
    void RemoveDisplayObject(LumDisplayObject* pObject) override;
    void GetDisplayObjects(std::vector<LumDisplayObject*>& vOut) override;
    // 0 frames every scene object in all panes, 1 the selection; others print
    // "Invalid zoom type (navigation state unchanged)\n".
    void Zoom(int32_t nKind) override;

    // Rebuilds the window's tool-bar buttons; nothing while m_pGLWidget is null.
    void RebuildToolbar();
    // Asks the application for a view update (used when the main window is activated).
    void RequestViewUpdate();

    // --- C3dModelHooks ---
    bool PickGeometry(SModelPick& result, const SViewParameters& view, int32_t nX, int32_t nY, bool bFlag) override;
    void SetHoverObject(LumDisplayObject* pObject) override;

    // The light's values into the frame slots of the shader constant block.
    void SetLightConstants();

    // ---- off-screen images (TreeWindowOffscreen.cpp) ----
    // One frame of the current pane at the size into the bound framebuffer (pFramebuffer, bound
    // here when given, after pContext was made current): with the render mode (a path below the
    // render-modes folder), the model's shadows on or off, the ground only when it is shown and
    // asked for, and the background colour when bOverrideBackground. Nothing is selected or
    // highlighted in the picture. Selection, draw flags, ground, background, render mode and
    // view size are put back afterwards; the shader constant block keeps what the caller set.
    // False when the render mode's programs could not be built (the picture is not usable).
    bool RenderOffscreen(int nUnused, int32_t nWidth, int32_t nHeight, bool bGround, bool bShadows,
                         const std::string& renderMode, bool bOverrideBackground, const float afBackground[4],
                         QGLContext* pContext, QGLFramebufferObject* pFramebuffer);
    // Off-screen renders build their programs without the shader error dialog while set (a
    // thumbnail inside a save must not end the program).
    void SetQuietOffscreenRender(bool bQuiet) { m_bQuietOffscreen = bQuiet; }
    bool IsQuietOffscreenRender() const { return m_bQuietOffscreen; }
    // The thumbnail of a save: a 512 x 512 JPEG of this window's model, rendered quietly. Nothing
    // is attempted without a GL widget or in batch mode.
    bool RenderThumbnail(std::string& jpegBytes, bool& bAttempted) override;
    // The size of the 3-D view in pixels; with bCapture and "Screenshot Safe Frame:Show" on, the
    // height follows the safe frame's aspect.
    void GetViewportSize(int32_t& nWidth, int32_t& nHeight, bool bCapture);
    // The view's background colour: red, green, blue, alpha in 0..1.
    void GetBackgroundColor(float afOut[4]) const;
    SViewParameters* GetCurrentPaneView() const { return m_display.GetCurrentPaneView(); }
    // Image-sequence hooks: nothing to do for the window's projections, and no capture camera
    // to move.
    void BeginImageSequence() {}
    void EndImageSequence() {}
    void AdvanceSequence(float) {}

    // ---- shadows (TreeWindowShadow.cpp) ----
    // The shadow-map pass: with the model's depth-shadow draw flag (0x800) the model's depth
    // seen from the light goes into the window's depth texture (LumLight::GetShadowMapSize
    // texels a side), and the light matrix, texel size, shadow switch and texture unit 5 are set
    // for the render-mode programs; a photo sample (constant block 89 y above 0) turns the
    // light's frame first. Without the flag shadows are switched off. Context current. The
    // view's frame keeps the flag in step with the light (TakeShadowMapRequest).
    void RenderShadowMap();
    // Shadows off in the constant block, unit 5 unbound.
    void EndShadows();
    void GetLightMatrix(LumMatrix4& out) override { out = m_matShadowLight; }

private:
    // The first frame of a loaded model: computed, its caches uploaded, every pane framed.
    void PrepareFirstFrame();

    void ReleaseShadowMap();

    C3dDisplaySystem m_display;
    bool m_bFramed = false;
    bool m_bQuietOffscreen = false;
    // The depth texture and framebuffer of the shadow map (GL names, owned) and the light's
    // world-to-clip matrix of the last pass.
    uint32_t m_uiShadowTexture = 0;
    uint32_t m_uiShadowFramebuffer = 0;
    int m_nShadowSize = 0;
    LumMatrix4 m_matShadowLight;
};
