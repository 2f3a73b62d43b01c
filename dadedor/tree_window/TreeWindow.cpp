/*
 * Joins a tree document and its model to the display system that shows them in panes: input, the
 * work of each frame and the scene commands pass through here. RenderFrame brings view properties,
 * anchors, light constants, wind and model up to date, then draws the shadow map, the panes and
 * the overlay, in that order. Forces and collision objects live in the model's lists;
 * SyncSceneObjects matches the display system's registrations to them and has to run before code
 * that relies on those registrations. Node anchors are owned here and leave the display system
 * before they are freed. Most edits just mark the model dirty and request a redraw, and the next
 * frame does the computing.
 */
#include <GL/glew.h>

#include "dadedor/tree_window/TreeWindow.h"

#include <QtOpenGL/QGLContext>
#include <QtOpenGL/QGLWidget>

#include <algorithm>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/dialogs/CollisionPrimitivesDialog.h"
#include "dadedor/draw/tree_model/AmbientOcclusionGl.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/scene_objects/Anchor.h"
#include "dadedor/scene_objects/Axis.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/tree_model/AmbientOcclusion.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMouseState.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{

// The manipulation fade takes this long to rise or fall.
constexpr double kFadeSeconds = 0.25;
// A right-button press that moves further than this (pixels) is a drag, not a menu click.
constexpr float kClickSlop = 3.0f;
// The draw-flag bit of the depth shadows.
constexpr uint32_t kShadowDrawFlag = 0x800;

// A packed colour property (red in the low byte) as four 0..1 components; white without it.
void UnpackColor(LumProperty* p, float afOut[4])
{
    // The raw bits 0x00ff8000 give red 0, green 128/255 (about 0.5), blue 1 and alpha 0. A missing
    // property has all bits set, which is opaque white.
    const uint32_t uiBits = p != nullptr ? p->GetRawValue().m_uiBits : 0xffffffffu;
    for (int i = 0; i < 4; ++i)
        afOut[i] = static_cast<float>((uiBits >> (8 * i)) & 0xffu) / 255.0f;
}

// Converts the three colour components in place; the fourth, alpha, stays as it is.
void ToLinear(float af[4])
{
    for (int i = 0; i < 3; ++i)
        af[i] = SrgbToLinear(af[i]);
}

// The default stands in for a missing object as well as for a missing property, so callers need no
// check of their own.
float FloatOf(LumDisplayObject* pObject, const char* pszName, float fDefault)
{
    LumProperty* p = pObject != nullptr ? pObject->FindProperty(pszName) : nullptr;
    return p != nullptr ? static_cast<float>(p->GetFloat()) : fDefault;
}

LumSysApp* App() { return LumSysApp::GetInstance(); }

} // namespace

// The owner, model hooks and manipulators are set before the first object is registered. Light,
// fan and axis are optional; forces and collision objects follow through SyncSceneObjects.
CTreeWindow::CTreeWindow()
{
    m_display.SetOwner(this, this);
    m_display.SetTreeModel(&GetModel());
    m_display.SetModelHooks(this);
    m_display.SetManipulators(&m_transformManipulator, &m_propertyManipulator);
    m_propertyManipulator.SetModel(&GetModel());
    // The callbacks ignore the model they are handed and call this window's own isolation methods.
    m_propertyManipulator.m_fnBeginIsolation = [this](CTreeModel&) { ModelBeginInteractiveIsolation(); };
    m_propertyManipulator.m_fnEndIsolation = [this](CTreeModel&) { ModelEndInteractiveIsolation(); };
    CTreeModel& model = GetModel();
    if (LumLight* pLight = model.GetLight())
        m_display.AddDisplayObject(pLight);
    if (CFan* pFan = model.GetFan())
        m_display.AddDisplayObject(pFan);
    if (CAxis* pAxis = model.GetAxis())
        m_display.AddDisplayObject(pAxis);
    m_display.AddDisplayObject(&model);
    SyncSceneObjects();
    CreateViewProperties();
    ApplyAllViewProperties();
}

CTreeWindow::~CTreeWindow()
{
    // Both manipulators let go of their targets before ClearAnchors frees the anchors, which may
    // be among them; the transform manipulator keeps plain pointers.
    m_propertyManipulator.ClearTargets();
    m_transformManipulator.SetTargets(*m_display.GetCurrentPaneView(), {});
    ClearAnchors();
    // The model's control points leave this view before the view goes.
    GetModel().RemoveControlPoints(nullptr, true);
}

// ---- display-system hooks ----

void CTreeWindow::OnWindowCreated() { m_display.SetDividerColor({0.5f, 0.5f, 0.5f, 1.0f}); }

void CTreeWindow::OnInitializeGL()
{
    m_display.OnGLInit();
    for (LumDisplayObject* pObject : m_display.GetRegisteredObjects())
        pObject->InitGraphics();
    CreateNoiseImage();
    // Only a request: RenderFrame does the work after the model update and the shader build, and
    // PrepareFirstFrame withdraws it when it has computed the occlusion itself.
    m_bAmbientOcclusionRequested = true;
}

void CTreeWindow::OnResize(int32_t nWidth, int32_t nHeight)
{
    CTreeDocument::OnResize(nWidth, nHeight);
    m_display.OnResize(nWidth, nHeight);
}

void CTreeWindow::OnMouseButtonDown(LumMouseState& mouse)
{
    SyncSceneObjects();
    // A right press may become a context menu. It stays pending until the release, unless a double
    // click, a cancelled drag or a movement beyond kClickSlop from the position stored here ends
    // it.
    m_bRightClickPending = mouse.GetMode() == LumMouseState::kModeRight;
    mouse.GetPosition(m_afRightPress[0], m_afRightPress[1]);
    m_display.OnMouseDown(mouse);
    RequestViewUpdate();
}

void CTreeWindow::OnMouseDoubleClick(LumMouseState& mouse)
{
    SyncSceneObjects();
    m_bRightClickPending = false;
    m_display.OnMouseDoubleClick(mouse);
    RequestViewUpdate();
}

void CTreeWindow::OnMouseButtonUp(LumMouseState& mouse)
{
    SyncSceneObjects();
    // Decided before the flag is cleared, while the menu itself opens last, when the display
    // system has already handled the release.
    const bool bMenu = m_bRightClickPending && mouse.GetMode() == LumMouseState::kModeRight;
    m_bRightClickPending = false;
    m_display.OnMouseUp(mouse);
    RequestViewUpdate();
    if (bMenu)
        ShowContextMenu();
}

void CTreeWindow::OnMouseWheel(LumMouseState& mouse, int32_t nDelta)
{
    m_display.OnMouseWheel(mouse, static_cast<int16_t>(nDelta));
    RequestViewUpdate();
}

bool CTreeWindow::OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool& bResync)
{
    SyncSceneObjects();
    if (m_bRightClickPending)
    {
        float fX = 0.0f, fY = 0.0f;
        mouse.GetPosition(fX, fY);
        // Each axis is tested by itself against the press position: a move of (3, 3) pixels is
        // still a click, (4, 0) is a drag. Once cleared the flag stays cleared, even if the mouse
        // comes back.
        if (std::fabs(fX - m_afRightPress[0]) > kClickSlop || std::fabs(fY - m_afRightPress[1]) > kClickSlop)
            m_bRightClickPending = false;
    }
    const SLumAuxInput* pAux = GetAuxInput();
    // An active auxiliary input scales the movement: its first value gives 2.5 at 0, normal speed
    // at 0.6 and no movement at 1.
    const float fSpeed = pAux != nullptr && pAux->m_bActive ? (1.0f - pAux->m_afValues[0]) * 2.5f : 1.0f;
    bool bJump = false;
    const bool bUsed = m_display.OnMouseMove(mouse, fDx, fDy, &bJump, fSpeed);
    // bResync is only ever raised here; without a jump the caller's value stays.
    if (bJump)
        bResync = true;
    if (bUsed)
        RequestViewUpdate();
    return bUsed;
}

// Fills the light's slots of the shared shader constants from its properties. Without a light the
// slots keep their earlier values.
void CTreeWindow::SetLightConstants()
{
    CShaderConstants& cb = g_ShaderConstants;
    LumLight* pLight = GetModel().GetLight();
    if (pLight == nullptr)
        return;
    // The light's local +z points towards the light; the shaders take the direction it shines.
    LumMatrix4 matrix;
    pLight->GetMatrix(matrix);
    // Row 2 of the matrix is the local z axis in world space; normalizing takes out the light's
    // scale.
    const LumVector3 toLight = LumVector3{matrix.At(2, 0), matrix.At(2, 1), matrix.At(2, 2)}.Normalized();
    cb[88] = -toLight.x;
    cb[89] = -toLight.y;
    cb[90] = -toLight.z;
    cb[91] = 1.0f;
    float afSky[4], afHorizon[4], afGround[4], afDirectional[4];
    UnpackColor(pLight->FindProperty("Environment:Ambient:Sky"), afSky);
    UnpackColor(pLight->FindProperty("Environment:Ambient:Horizon"), afHorizon);
    UnpackColor(pLight->FindProperty("Environment:Ambient:Ground"), afGround);
    UnpackColor(pLight->FindProperty("Environment:Directional:Color"), afDirectional);
    // Slots 113 to 116 take the directional colour as stored, so this has to come before ToLinear
    // changes the array in place.
    for (int i = 0; i < 4; ++i)
        cb[static_cast<size_t>(113 + i)] = afDirectional[i];
    ToLinear(afSky);
    ToLinear(afHorizon);
    ToLinear(afGround);
    ToLinear(afDirectional);
    GetModel().SetLightShaderConstants(afSky, afHorizon, afGround,
                                       FloatOf(pLight, "Environment:Ambient:Intensity", 1.0f));
    const float fIntensity = pLight->GetIntensity();
    // The linear colour times the intensity, in contrast to the unconverted copy at 113. Its alpha
    // goes to slot 108 without the intensity.
    for (int i = 0; i < 3; ++i)
        cb[static_cast<size_t>(105 + i)] = afDirectional[i] * fIntensity;
    cb[108] = afDirectional[3];
    cb[315] = FloatOf(pLight, "Shadows:Bias", 0.0f);
    const int nShadowSize = pLight->GetShadowMapSize();
    // The size of one shadow map texel: 1/2048 for a map of 2048, and 0 without a map, which
    // avoids the division.
    cb[316] = nShadowSize > 0 ? 1.0f / static_cast<float>(nShadowSize) : 0.0f;
    cb[338] = FloatOf(pLight, "Shadows:Ground weight", 0.0f);
    cb[383] = 0.0f;
    cb[384] = 0.0f;
    cb[385] = 1.0f;
    cb[386] = 0.0f;
    // M3, transposed on upload: the light-space matrix the shadow pass stored.
    const LumMatrix4& light = GetModel().GetDrawState().m_matLightSpace;
    // Row and column change places: element (0, 3) goes to slot 60 and element (3, 0) to slot 51.
    // The matrix takes up slots 48 to 63.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            cb[static_cast<size_t>(48 + c * 4 + r)] = light.At(r, c);
}

void CTreeWindow::RenderFrame()
{
    // The export's progress display pumps events while a worker reads the model.
    if (CExportManager::GetInstance()->IsExporting())
        return;
    ++m_nFrames;
    m_frameClock.Begin();
    CTreeModel& model = GetModel();
    // View properties edited since the last frame.
    Refresh();
    // TakeAnchorsStale stands first so that it is called in every frame; behind a set flag the
    // short circuit would skip it.
    if (model.TakeAnchorsStale() || m_bAnchorsStale || m_bRefreshRequested)
    {
        // Cleared before the work, so a request raised while the anchors and manipulators update
        // is kept for the next frame.
        m_bAnchorsStale = false;
        m_bRefreshRequested = false;
        RefreshAnchors();
        UpdateManipulators();
    }
    SyncAnchors();
    SetLightConstants();
    model.AdvanceWindForFrame();
    // A hand-drawing click of the last frame starts its node before the model updates.
    HandDrawingStep();
    UpdateModelForFrame();
    // The tree-level wind data (branch centre and lengths) follows every compute and wind edit.
    if (model.IsWindFromTreeStale())
        model.UpdateWindFromTree();
    ApplyScreenshotConstants();
    SModelDrawState& state = model.GetDrawState();
    const bool bAssist = state.m_afScreenshotAssist[0] > 0.0f;
    if (bAssist != m_bAssistEnabled)
    {
        // Only switching the assist on or off needs other programs; a change from one positive
        // value to another does not rebuild them.
        m_bAssistEnabled = bAssist;
        state.m_bProgramsStale = true;
    }
    PrepareFirstFrame();
    // Comes after the assist check and PrepareFirstFrame, so a rebuild asked for above still
    // reaches this frame's drawing.
    if (state.m_bProgramsStale)
        model.BuildRenderModeShaders();
    if (m_bAmbientOcclusionRequested)
    {
        // The request is dropped before the work starts, so one request leads to one computation
        // and not to one in each frame.
        m_bAmbientOcclusionRequested = false;
        if (HasModelOperation(OP_AMBIENT_OCCLUSION))
        {
            ModelComputeAmbientOcclusion();
            RequestViewUpdate();
        }
    }
    bool bShadowsOn = false;
    if (model.TakeShadowMapRequest(bShadowsOn))
    {
        const uint32_t uiFlags = model.GetDrawFlags();
        // Sets or clears just the shadow bit: flags 0x001 become 0x801 with shadows on and go back
        // to 0x001 with them off.
        model.SetDrawFlags(bShadowsOn ? (uiFlags | kShadowDrawFlag) : (uiFlags & ~kShadowDrawFlag));
        m_bShadowMapRebuild = true;
    }
    BindNoiseImage();
    // Runs after the model's updates and before any drawing, so the shadow map and the panes see
    // the scene objects as they are now.
    SyncSceneObjects();
    MarkFrameStage(FRAME_UPDATE);
    // With shadows on, the depth seen from the light for this frame's programs.
    RenderShadowMap();
    MarkFrameStage(FRAME_SHADOW);
    state.m_fBottomOverlayTop = 0.0f;
    m_display.Render();
    EndShadows();
    MarkFrameStage(FRAME_PANES);
    if (GetShowOverlay())
        DrawStatisticsOverlay();
    MarkFrameStage(FRAME_OVERLAY);
    m_frameClock.End();
}

// Without tracing the marks do not wait for the GPU, because glFinish would stall every stage of a
// normal frame.
void CTreeWindow::MarkFrameStage(EFrameStage eStage)
{
    // Traced, the driver's queued work is counted in the stage that queued it.
    if (CFrameClock::IsTracing())
        glFinish();
    m_frameClock.Mark(eStage);
}

void CTreeWindow::UpdateModelForFrame()
{
    CTreeModel& model = GetModel();
    model.Update();
    // The per-frame step: the requested compute (edits, undo, deletions) and the render caches,
    // with the current pane's last view for the level of detail.
    SModelView view;
    // The level of detail needs the pane's matrices and viewport; with no pane view the step runs
    // on a default SModelView.
    if (const SViewParameters* pView = m_display.GetCurrentPaneView())
    {
        view.m_matModelView = pView->m_matView;
        view.m_matProjection = pView->m_matProjection;
        for (int i = 0; i < 4; ++i)
            view.m_anViewport[i] = pView->m_anViewport[i];
    }
    // After an undo, a load or a property-bar edit as after the window's own toggle.
    SyncDynamicLod();
    model.Update(&view);
}

// Does its work once, guarded by m_bFramed, and needs a current GL context because it uploads.
void CTreeWindow::PrepareFirstFrame()
{
    if (m_bFramed)
        return;
    // The first frame uploads the caches (the load built them without a GL context) and
    // shows the whole model in every pane.
    CTreeModel& model = GetModel();
    model.Compute();
    // Marks every generator as changed, so that UpdateRenderCaches takes in all of them and not
    // just those edited since the load.
    for (CGenerator* pGenerator : model.GetGenerators())
        pGenerator->m_bChanged = true;
    model.UpdateRenderCaches(0, false);
    m_display.ZoomAll(true);
    // Set before the optional occlusion below, whose early returns would otherwise leave the flag
    // unset and zoom the view again in every frame.
    m_bFramed = true;
    // "Compute AO on load": the quicker occlusion, drawn in a buffer of its own; the frame goes
    // on in the context and framebuffer it started with.
    LumProperty* pOnLoad = model.GetRootNode() != nullptr ? model.GetRootNode()->FindProperty("File:Compute AO on load")
                                                          : nullptr;
    if (pOnLoad == nullptr || m_pGLWidget == nullptr)
        return;
    pOnLoad->Refresh();
    if (pOnLoad->GetRawValue().m_ucBool == 0)
        return;
    ComputeOcclusionBesideTheFrame(1);
    m_bAmbientOcclusionRequested = false;  // just computed
}

// Runs the occlusion in the middle of a frame and puts the caller's GL context and framebuffer
// back. A context must be current on entry for the framebuffer query.
void CTreeWindow::ComputeOcclusionBesideTheFrame(int nMode)
{
    if (m_pGLWidget == nullptr)
        return;
    // currentContext returns a const pointer while makeCurrent is not const, hence the cast.
    QGLContext* pContext = const_cast<QGLContext*>(QGLContext::currentContext());
    GLint nFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nFramebuffer);
    const QGLFormat format = m_pGLWidget->format();
    // The format is a local variable, so the pointer handed over is good only for the length of
    // this call.
    GetModel().ComputeAmbientOcclusion(nMode, SOcclusionContext{&format, m_pGLWidget});
    if (pContext != nullptr)
        pContext->makeCurrent();
    // The framebuffer binding belongs to a context, so it can be restored only once the old
    // context is current again.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(nFramebuffer));
}

// Recomputes occlusion that already exists, keeping its quality: a grid of the size mode 1 uses is
// computed again in mode 1, any other in mode 0. With an empty grid nothing happens.
void CTreeWindow::ModelComputeAmbientOcclusion()
{
    const CTreeModel& model = GetModel();
    if (model.GetOcclusionGrid().empty())
        return;
    ComputeOcclusionBesideTheFrame(model.GetOcclusionGridSize() == OcclusionSettings(1).m_nGrid ? 1 : 0);
}

void CTreeWindow::RequestRedraw()
{
    CTreeDocument::RequestRedraw();
    RequestViewUpdate();
}

// Synchronises first, so the display system does not pick targets from objects the model has
// dropped.
void CTreeWindow::UpdateManipulators()
{
    SyncSceneObjects();
    m_display.UpdateManipulators();
}

void CTreeWindow::AddDisplayObject(LumDisplayObject* pObject) { m_display.AddDisplayObject(pObject); }

// Matches the display system to the model's forces and collision objects. If the list was A, B and
// the model now has B, C, then A is forgotten, C is registered and B is left alone. With nothing
// changed it has no visible effect, so it can be called freely.
void CTreeWindow::SyncSceneObjects()
{
    const CTreeModel& model = GetModel();
    std::vector<LumDisplayObject*> vLive;
    for (CForceObject* pForce : model.GetForces())
        if (pForce != nullptr)
            vLive.push_back(pForce);
    for (LumDisplayObject* pObject : model.GetCollisionObjects())
        if (pObject != nullptr)
            vLive.push_back(pObject);
    const auto Contains = [](const std::vector<LumDisplayObject*>& v, const LumDisplayObject* p) {
        return std::find(v.begin(), v.end(), p) != v.end();
    };
    bool bChanged = false;
    // An object that left the model's lists may no longer exist, so this loop compares addresses
    // and passes the pointer on without reading through it.
    for (LumDisplayObject* pGone : m_vSceneObjects)
        if (!Contains(vLive, pGone))
        {
            m_display.ForgetDisplayObject(pGone);
            m_propertyManipulator.RemoveObject(pGone);
            bChanged = true;
        }
    // Checked against the display system's own registrations and not m_vSceneObjects, since
    // AddForce and AddCollisionObject register their objects directly and would otherwise be added
    // twice.
    for (LumDisplayObject* pObject : vLive)
        if (!Contains(m_display.GetRegisteredObjects(), pObject))
        {
            m_display.AddDisplayObject(pObject);
            bChanged = true;
        }
    m_vSceneObjects = std::move(vLive);
    if (bChanged)
    {
        // The set of objects changed under the manipulator, so a running drag ends before its
        // targets are chosen again.
        m_transformManipulator.ClearDrag();
        m_display.UpdateManipulators();
    }
}

// Takes the scene objects out of the view while they still exist, then lets the document delete
// them. Objects that are not tracked scene objects go straight to the document.
bool CTreeWindow::DeleteObjects(const std::vector<LumPropertyContainer*>& vObjects)
{
    // Everything still alive is tracked first, also what was added since the last frame.
    SyncSceneObjects();
    bool bRemoved = false;
    for (LumPropertyContainer* pObject : vObjects)
    {
        auto* pDisplayObject = dynamic_cast<LumDisplayObject*>(pObject);
        auto it = std::find(m_vSceneObjects.begin(), m_vSceneObjects.end(), pDisplayObject);
        if (pDisplayObject == nullptr || it == m_vSceneObjects.end())
            continue;
        // Taken off the list here, or the next SyncSceneObjects would treat the object as gone and
        // forget it a second time.
        m_vSceneObjects.erase(it);
        RemoveDisplayObject(pDisplayObject);
        bRemoved = true;
    }
    if (bRemoved)
        m_transformManipulator.ClearDrag();
    const bool bDeleted = CTreeDocument::DeleteObjects(vObjects);
    // This also synchronises: an object the document kept is still in the model's lists and gets
    // registered again.
    if (bRemoved)
        UpdateManipulators();
    return bDeleted;
}

// Both holders of the pointer give it up, so call this before the object is freed.
void CTreeWindow::RemoveDisplayObject(LumDisplayObject* pObject)
{
    m_propertyManipulator.RemoveObject(pObject);
    m_display.RemoveDisplayObject(pObject);
}

void CTreeWindow::GetDisplayObjects(std::vector<LumDisplayObject*>& vOut) { m_display.GetDisplayObjects(vOut); }

// Kind 0 frames the whole model, kind 1 the selection. Any other kind prints a message and
// requests no redraw.
void CTreeWindow::Zoom(int32_t nKind)
{
    if (nKind == 0)
        m_display.ZoomAll(true);
    else if (nKind == 1)
        m_display.ZoomSelected(true);
    else
    {
        LumSysApp::PrintMessage("Invalid zoom type (navigation state unchanged)\n");
        return;
    }
    RequestViewUpdate();
}

// Ends both kinds of drag and also drops a pending right click, so the coming release opens no
// menu.
void CTreeWindow::CancelDrags()
{
    m_transformManipulator.ClearDrag();
    if (m_propertyManipulator.IsDragging())
        m_propertyManipulator.EndDrag();
    m_bRightClickPending = false;
}

bool CTreeWindow::SetName(const std::string& name)
{
    const bool bSet = CTreeDocument::SetName(name);
    // The title belongs to the widget, so a name set before the widget exists changes only the
    // document.
    if (m_pGLWidget != nullptr)
        UpdateWindowTitle();
    return bSet;
}

void CTreeWindow::RequestViewUpdate()
{
    if (LumSysApp* pApp = App())
        pApp->RequestUpdate();
}

void CTreeWindow::SetViewCursor(EViewCursor eCursor) { ApplyViewCursor(eCursor); }

// ---- document ----

void CTreeWindow::SaveXml(LumMasterXMLInterface& xml)
{
    CTreeDocument::SaveXml(xml);
    m_display.SaveXml(&xml);
}

void CTreeWindow::LoadXml(LumMasterXMLInterface& xml)
{
    // The document's reading moves the position in the file; the bookmark brings it back for the
    // view's block.
    xml.SetBookmark();
    CTreeDocument::LoadXml(xml);
    xml.ReturnToBookmark();
    // Files written before the window kept its view state have none; the view keeps its own.
    if (xml.GoToChild("Projection_Types"))
    {
        // GoToChild was only a test for the block. The position goes back to the parent, from
        // where the display system does its own reading.
        xml.GoToParent();
        m_display.LoadXml(&xml);
        // The properties are read after this block; their layout must not move the pane.
        m_nLoadedPane = m_display.GetCurrentPane();
    }
    SyncSceneObjects();
}

// The form for a command of its own: it closes the undo step, but only when something was
// recorded.
void CTreeWindow::DeleteSelectedSceneObjects()
{
    if (DeleteSelectedSceneObjectsInStep())
        FinishUndoStep();
    UpdateManipulators();
}

// Records and deletes the selected forces and collision objects, leaving the undo step open for
// the caller. True means that something was recorded, even if the deletion then failed, so the
// step still has to be finished.
bool CTreeWindow::DeleteSelectedSceneObjectsInStep()
{
    CTreeModel& model = GetModel();
    std::vector<LumPropertyContainer*> vObjects;
    bool bForces = false;
    for (CForceObject* pForce : model.GetForces())
        if (pForce != nullptr && pForce->IsSelected())
        {
            vObjects.push_back(pForce);
            bForces = true;
        }
    for (LumDisplayObject* pObject : model.GetCollisionObjects())
        if (pObject != nullptr && pObject->IsSelected())
            vObjects.push_back(pObject);
    if (vObjects.empty())
        return false;
    // The collision thread has to stand still before objects of the model are taken away.
    model.StopCollisionThread();
    // All deletions are recorded before the first object is touched, so each is stored in its full
    // state.
    for (LumPropertyContainer* pObject : vObjects)
        RecordDeletion(pObject, "object deletion");
    for (LumPropertyContainer* pObject : vObjects)
        if (auto* pDisplayObject = dynamic_cast<LumDisplayObject*>(pObject))
        {
            m_transformManipulator.ClearDrag();
            RemoveDisplayObject(pDisplayObject);
        }
    if (!DeleteObjects(vObjects))
        return true;
    // bForces was noted while collecting, because the pointers in vObjects must not be read after
    // the deletion. Collision objects alone ask for no new compute here.
    if (bForces)
    {
        model.RebindForces();
        model.MarkTreeDirty();
        model.RequestCompute();
    }
    return true;
}

void CTreeWindow::DeleteSelection()
{
    // The helper below stops the thread only when scene objects are selected; the model's own
    // deletion needs it stopped in either case.
    GetModel().StopCollisionThread();
    // The scene objects and the rest go in one undo step, which the model's deletion leaves
    // open like every user step.
    DeleteSelectedSceneObjectsInStep();
    ModelDeleteSelectedObjects();
    NotifySelectionChanged();
}

// ---- state ----

void CTreeWindow::SetDrawFlags(uint32_t uiFlags)
{
    GetModel().SetDrawFlags(uiFlags);
    RequestViewUpdate();
}

// Exclusive or flips just the given bits: 0x801 with 0x800 gives 0x001, and a second call brings
// the bit back.
void CTreeWindow::ToggleDrawFlags(uint32_t uiBits) { SetDrawFlags(GetModel().GetDrawFlags() ^ uiBits); }

int32_t CTreeWindow::GetProxyCount() const { return GetModel().GetDrawState().m_sStatistics.m_nProxies; }

std::vector<std::string> CTreeWindow::StatisticsLines() const
{
    const SModelDrawState& state = GetModel().GetDrawState();
    return BuildStatisticsLines(state.m_sStatistics, state.m_sSelectionStatistics);
}

// ---- selection and edit modes ----

void CTreeWindow::SetGeneratorEditMode()
{
    m_propertyManipulator.SetNodeEditMode(false);
    UpdateManipulators();
    RequestViewUpdate();
}

void CTreeWindow::SetNodeEditMode()
{
    m_propertyManipulator.SetNodeEditMode(true);
    UpdateManipulators();
    RequestViewUpdate();
}

void CTreeWindow::SlotNodeEdit()
{
    SetNodeEditMode();
    // The focus node is fetched before DeselectAll clears the selection. Without one only the mode
    // changes and the selection stays.
    if (CNode* pNode = ModelGetFocusNode())
    {
        DeselectAll();
        pNode->SetSelected(true);
    }
    NotifySelectionChanged();
}

void CTreeWindow::SlotGeneratorEdit()
{
    SetGeneratorEditMode();
    if (CGenerator* pGenerator = ModelGetFocusGenerator())
    {
        DeselectAll();
        pGenerator->SetSelected(true);
    }
    NotifySelectionChanged();
}

void CTreeWindow::SlotAllowNodeEditing()
{
    // Node editing and any mode above it go back to generator editing; the modes below go to node
    // editing.
    if (GetEditMode() >= CPropertyManipulator::kNodeEditing)
        SlotGeneratorEdit();
    else
        SlotNodeEdit();
}

// Appends only the selected light, fan and axis; AddSelectedSceneObjects is the counterpart for
// forces and collision objects.
void CTreeWindow::CollectSelectedSceneObjects(std::vector<LumDisplayObject*>& vOut) const
{
    const CTreeModel& model = GetModel();
    LumDisplayObject* apObjects[3] = {model.GetLight(), model.GetFan(), model.GetAxis()};
    for (LumDisplayObject* pObject : apObjects)
        if (pObject != nullptr && pObject->IsSelected())
            vOut.push_back(pObject);
}

void CTreeWindow::SelectAll(bool bSelect)
{
    CTreeModel& model = GetModel();
    LumDisplayObject* apObjects[3] = {model.GetLight(), model.GetFan(), model.GetAxis()};
    for (LumDisplayObject* pObject : apObjects)
        if (pObject != nullptr)
            pObject->SetSelected(bSelect);
    // Selecting everything works on generators and leaves single nodes alone.
    if (bSelect)
    {
        for (CGenerator* pGenerator : model.GetGenerators())
            if (pGenerator != nullptr)
                pGenerator->SetSelected(true);
        for (CForceObject* pForce : model.GetForces())
            if (pForce != nullptr)
                pForce->SetSelected(true);
        for (LumDisplayObject* pObject : model.GetCollisionObjects())
            if (pObject != nullptr)
                pObject->SetSelected(true);
    }
    else
    {
        // Forces and collision objects are cleared one by one after DeselectAll, so the result
        // does not depend on it reaching them.
        DeselectAll();
        for (CForceObject* pForce : model.GetForces())
            if (pForce != nullptr)
                pForce->SetSelected(false);
        for (LumDisplayObject* pObject : model.GetCollisionObjects())
            if (pObject != nullptr)
                pObject->SetSelected(false);
    }
    NotifySelectionChanged();
}

void CTreeWindow::SetHoveredNode(CNode* pNode)
{
    m_display.SetHoveredNode(pNode);
    UpdateManipulators();
}

// Gathers the selection from the display system's objects and hands it to the model. It does not
// refresh the property bar, unlike NotifySelectionChanged, which the commands use.
void CTreeWindow::SelectionChanged()
{
    std::vector<LumDisplayObject*> vSelected;
    for (LumDisplayObject* pObject : m_display.ObjectList())
        LumDisplayObject::CollectSelected(pObject, vSelected);
    ModelOnSelectionChanged(vSelected);
    UpdateManipulators();
    RequestViewUpdate();
}

void CTreeWindow::ModelOnSelectionChanged(const std::vector<LumDisplayObject*>& vObjects)
{
    GetModel().OnSelectionChanged(vObjects);
    SModelDrawState& state = GetModel().GetDrawState();
    // The buffers and the statistics both depend on the selection, so both are marked here for
    // later renewal.
    state.m_bSelectionBuffersStale = true;
    state.m_bStatisticsDirty = true;
}

void CTreeWindow::NotifySelectionChanged()
{
    UpdateManipulators();
    if (LumSysApp* pApp = App())
    {
        pApp->SceneChanged();
        pApp->RequestPropertyBarRefresh(true, false);
    }
    RequestViewUpdate();
}

// Appends to vOut the selected objects that go along with pExcept, which is left out so that it
// does not appear twice; null leaves out nothing.
void CTreeWindow::AddSelectedSceneObjects(std::vector<LumDisplayObject*>& vOut, LumDisplayObject* pExcept)
{
    // The selected forces and collision objects move together.
    const CTreeModel& model = GetModel();
    for (CForceObject* pForce : model.GetForces())
        if (pForce != nullptr && pForce != pExcept && pForce->IsSelected())
            vOut.push_back(pForce);
    for (LumDisplayObject* pObject : model.GetCollisionObjects())
        if (pObject != nullptr && pObject != pExcept && pObject->IsSelected())
            vOut.push_back(pObject);
}

// ---- anchors ----

void CTreeWindow::OnNodeSelectionChanged(CNode* pNode)
{
    // While m_bNodeSelectionSuppressed is set, selection changes make and remove no anchors.
    if (pNode == nullptr || m_bNodeSelectionSuppressed)
        return;
    if (pNode->IsSelected())
    {
        // The kind flag is asked only when adding. Removing needs no test, since a node without an
        // anchor is simply not found.
        if (pNode->HasKindFlag(NODE_KIND_SELECTION_ANCHOR))
            AddNodeAnchor(pNode);
    }
    else
        RemoveNodeAnchor(pNode);
}

CAnchor* CTreeWindow::FindNodeAnchor(const CNode* pNode) const
{
    for (const auto& pAnchor : m_vAnchors)
        if (pAnchor->GetNode() == pNode)
            return pAnchor.get();
    return nullptr;
}

// A node has at most one anchor: a second call returns the existing one. The result stays owned by
// m_vAnchors.
CAnchor* CTreeWindow::AddNodeAnchor(CNode* pNode)
{
    if (pNode == nullptr)
        return nullptr;
    if (CAnchor* pExisting = FindNodeAnchor(pNode))
        return pExisting;
    auto pAnchor = std::make_unique<CAnchor>();
    pAnchor->AttachToNode(pNode);
    pAnchor->SetSelected(true);
    // Taken before the move empties pAnchor. The address stays good when the vector grows, because
    // the vector holds pointers and not the anchors themselves.
    CAnchor* pResult = pAnchor.get();
    m_vAnchors.push_back(std::move(pAnchor));
    m_display.AddDisplayObject(pResult);
    UpdateManipulators();
    return pResult;
}

void CTreeWindow::RemoveNodeAnchor(CNode* pNode)
{
    for (auto it = m_vAnchors.begin(); it != m_vAnchors.end(); ++it)
        if ((*it)->GetNode() == pNode)
        {
            // The drag and the registrations end before erase frees the anchor. The erase also
            // invalidates the iterator, so the loop is left at once.
            m_transformManipulator.ClearDrag();
            RemoveDisplayObject(it->get());
            m_vAnchors.erase(it);
            UpdateManipulators();
            return;
        }
}

void CTreeWindow::SyncAnchors()
{
    // A node that went (deleted or regenerated) or lost its selection takes its anchor along.
    std::vector<CNode*> vLive;
    // Collects the selected nodes that exist now. The anchors' nodes are only compared with these
    // addresses, never read, as a node may have been deleted.
    for (CGenerator* pGenerator : GetModel().GetGenerators())
        if (pGenerator != nullptr)
            for (CNode* pNode : pGenerator->m_vNodes)
                if (pNode != nullptr && pNode->IsSelected())
                    vLive.push_back(pNode);
    bool bChanged = false;
    // Runs from the back, so an erase moves only anchors already looked at: with three anchors,
    // removing number 1 shifts number 2, which was checked before it.
    for (size_t i = m_vAnchors.size(); i-- > 0;)
    {
        CNode* pNode = m_vAnchors[i]->GetNode();
        if (std::find(vLive.begin(), vLive.end(), pNode) != vLive.end())
            continue;
        RemoveDisplayObject(m_vAnchors[i].get());
        m_vAnchors.erase(m_vAnchors.begin() + static_cast<std::ptrdiff_t>(i));
        bChanged = true;
    }
    if (bChanged)
    {
        m_transformManipulator.ClearDrag();
        UpdateManipulators();
    }
}

void CTreeWindow::RefreshAnchors()
{
    for (const auto& pAnchor : m_vAnchors)
        pAnchor->UpdateFromNode();
}

// Does not touch the manipulators, so their targets must have been cleared first, as the
// destructor does.
void CTreeWindow::ClearAnchors()
{
    for (const auto& pAnchor : m_vAnchors)
        m_display.RemoveDisplayObject(pAnchor.get());
    m_vAnchors.clear();
}

// ---- in-view editing ----

bool CTreeWindow::Animate()
{
    bool bAnimating = m_display.Animate();
    LumSysApp* pApp = App();
    const double dNow = pApp != nullptr ? pApp->GetSecondsSinceStart() : 0.0;
    // A negative last time means no tick has run yet, and the first step is then 0. The lower
    // limit keeps a clock that went back from reversing the fade.
    const double dStep = m_dLastAnimateSeconds < 0.0 ? 0.0 : std::max(0.0, dNow - m_dLastAnimateSeconds);
    m_dLastAnimateSeconds = dNow;
    const float fTarget = IsManipulatingProperty() ? 1.0f : 0.0f;
    if (m_fManipulationFade != fTarget)
    {
        const float fStep = static_cast<float>(dStep / kFadeSeconds);
        // A tick of 0.05 s moves the fade by 0.2, so it takes five from 0 to 1. The limit lands it
        // exactly on the target, which lets the comparison above end the animation.
        m_fManipulationFade = fTarget > m_fManipulationFade ? std::min(fTarget, m_fManipulationFade + fStep)
                                                            : std::max(fTarget, m_fManipulationFade - fStep);
        bAnimating = true;
        RequestViewUpdate();
    }
    if (m_propertyManipulator.Animate(dNow))
        bAnimating = true;
    // A swaying model draws continuously; with the wind off the view waits for changes.
    if (GetModel().IsWindAnimating())
    {
        bAnimating = true;
        RequestViewUpdate();
    }
    return bAnimating;
}

// ---- commands ----

CForceObject* CTreeWindow::AddForce(int32_t nKind)
{
    if (nKind < 0)
        return nullptr;
    CTreeModel& model = GetModel();
    int32_t nMeshId = -1;
    std::string name;
    if (nKind > CForceObject::FORCE_KNOCKOUT)
    {
        const std::vector<SMeshAsset>& vMeshes = model.GetAssets().GetMeshes();
        // FORCE_KNOCKOUT + 1 is mesh 0, FORCE_KNOCKOUT + 2 is mesh 1, and so on.
        const size_t uiIndex = static_cast<size_t>(nKind - CForceObject::FORCE_KNOCKOUT - 1);
        if (uiIndex >= vMeshes.size())
            return nullptr;
        nMeshId = vMeshes[uiIndex].m_nID;
        name = vMeshes[uiIndex].m_sName;
    }
    // Each mesh kind makes the same FORCE_MESH type; which mesh it is gets set through the
    // property below.
    CForceObject* pForce =
        ObjectManager::CreateForce(&model, nMeshId >= 0 ? static_cast<int32_t>(CForceObject::FORCE_MESH) : nKind);
    if (pForce == nullptr)
        return nullptr;
    if (nMeshId >= 0)
        if (LumProperty* pMesh = pForce->FindProperty("Mesh:Mesh"))
            pMesh->SetInt(nMeshId);
    // Built-in kinds, and meshes without a name, fall back to the type's name. If that is empty
    // too, the force keeps the name it was created with.
    if (name.empty())
        name = CForceObject::ForceTypeName(nKind);
    if (!name.empty())
        pForce->SetName(model.MakeUniqueForceName(name, pForce));
    if (m_display.IsCursorValid())
        pForce->SetTranslation(m_display.GetCursorPoint());
    // Recorded after name, mesh and position are set, so the undo step holds the finished force.
    AddUndoStep(pForce, "new force", true);
    m_display.AddDisplayObject(pForce);
    // The other forces are deselected by hand besides DeselectAll, which leaves the new force as
    // the only selected one.
    for (CForceObject* pOther : model.GetForces())
        if (pOther != nullptr)
            pOther->SetSelected(false);
    DeselectAll();
    pForce->SetSelected(true);
    model.MarkForceChanged(pForce);
    FinishUndoStep();
    NotifySelectionChanged();
    return pForce;
}

// The base is both the start of the unique name and the choice of shape: "Capsule" sets type 1,
// anything else keeps the type the object was created with.
void CTreeWindow::AddCollisionObject(const std::string& base)
{
    CTreeModel& model = GetModel();
    CCollisionObject* pObject = ObjectManager::CreateCollisionObject(&model);
    if (pObject == nullptr)
        return;
    pObject->SetName(model.MakeUniqueCollisionObjectName(base));
    if (base == "Capsule")
        if (LumProperty* pType = pObject->FindProperty("Collision object:Type"))
            pType->SetInt(1);
    if (m_display.IsCursorValid())
        pObject->SetTranslation(m_display.GetCursorPoint());
    AddUndoStep(pObject, "new collision object", true);
    m_display.AddDisplayObject(pObject);
    DeselectAll();
    pObject->SetSelected(true);
    model.MarkTreeDirty();
    FinishUndoStep();
    NotifySelectionChanged();
}

void CTreeWindow::EditCollisionPrimitiveSettings()
{
    CollisionPrimitivesDialog dialog(GetCollisionSettings(), m_pGLWidget);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // GenerateCollisionPrimitives takes no arguments, so the accepted settings have to be stored
    // before it runs. A cancelled dialog returns above and changes nothing.
    GetCollisionSettings() = dialog.Settings();
    GenerateCollisionPrimitives();
    FinishUndoStep();
    // Registers the generated objects now, without waiting for the next frame or mouse event.
    SyncSceneObjects();
    RequestViewUpdate();
}

void CTreeWindow::SlotToggleHighlighting()
{
    SModelDrawState& state = GetModel().GetDrawState();
    state.m_bHighlight = !state.m_bHighlight;
    // Whether control points are visible has to be applied again after the highlight state has
    // flipped.
    ModelApplyControlPointVisibility();
    RequestViewUpdate();
}

void CTreeWindow::SetCollisionQuality(int nQuality)
{
    CTreeModel& model = GetModel();
    // Values outside 0 to 3 are limited, so 7 becomes 3 and -1 becomes 0.
    model.SetCollisionQuality(std::clamp(nQuality, 0, 3));
    model.MarkTreeDirty();
    RequestViewUpdate();
}

void CTreeWindow::SetClusterPlaneScale(float fScale)
{
    CTreeModel& model = GetModel();
    model.SetClusterPlaneScale(fScale);
    model.MarkTreeDirty();
    RequestViewUpdate();
}

void CTreeWindow::ToggleSphericalTests()
{
    CTreeModel& model = GetModel();
    model.SetSphericalTests(!model.GetSphericalTests());
    model.MarkTreeDirty();
    RequestViewUpdate();
}

// Flips one switch on the tree's root node as an undo step of its own. Without settings or a
// generator for the root nothing is recorded or changed. bRecompute is for switches whose effect
// needs a new compute.
void CTreeWindow::ToggleTreeSetting(CNodeTreeSettings::ESwitch eSwitch, bool bRecompute)
{
    CTreeModel& model = GetModel();
    CNode* pTree = model.GetRootNode();
    const CNodeTreeSettings* pSettings = TreeSettingsOf(pTree);
    if (pSettings == nullptr || pTree->GetGenerator() == nullptr)
        return;
    // Recorded before the toggle, so undo returns to the old value.
    AddUndoStep(pTree->GetGenerator(), "property change", false);
    pSettings->Toggle(*pTree, eSwitch);
    FinishUndoStep();
    if (bRecompute)
        model.MarkTreeDirty();
    SyncDynamicLod();
    RequestViewUpdate();
}

void CTreeWindow::SlotToggleDynamicLod()
{
    // The level count and the levels come from the next compute.
    ToggleTreeSetting(CNodeTreeSettings::SWITCH_DYNAMIC_LOD, true);
}

// Like the low-detail navigation switch, this marks nothing dirty; a redraw is enough.
void CTreeWindow::SlotToggleInteractiveDegradation()
{
    ToggleTreeSetting(CNodeTreeSettings::SWITCH_INTERACTIVE_DEGRADATION, false);
}

void CTreeWindow::SlotToggleLowDetailNavigation()
{
    ToggleTreeSetting(CNodeTreeSettings::SWITCH_LOW_DETAIL_NAVIGATION, false);
}

// Copies the switch from the root node into the model. It runs in every frame, so it must stay
// cheap; a missing root or missing settings count as off.
void CTreeWindow::SyncDynamicLod()
{
    CTreeModel& model = GetModel();
    const CNode* pTree = model.GetRootNode();
    const CNodeTreeSettings* pSettings = TreeSettingsOf(pTree);
    const bool bOn = pSettings != nullptr && pSettings->IsOn(*pTree, CNodeTreeSettings::SWITCH_DYNAMIC_LOD);
    model.SetLodPreview(bOn);
    model.SetDynamicLodMode(bOn ? 1 : 0, 0.0f);
}

void CTreeWindow::SetRenderMode(const std::string& name)
{
    GetModel().SetRenderModeName(name);
    RequestViewUpdate();
}

// ---- model hooks ----

bool CTreeWindow::PickGeometry(SModelPick& result, const SViewParameters& view, int32_t nX, int32_t nY, bool bFlag)
{
    SModelDrawView drawView;
    drawView.m_matModelView = view.m_matView;
    drawView.m_matProjection = view.m_matProjection;
    // The camera matrix serves as the inverse of the view matrix, which saves computing it here.
    drawView.m_matInverseModelView = view.m_matCamera;
    drawView.m_vecPosition = view.m_vecCameraPosition;
    drawView.m_vecDirection = view.m_vecViewDirection;
    drawView.m_vecRight = view.m_vecRight;
    drawView.m_vecUp = view.m_vecUp;
    drawView.m_bOrthographic = view.m_bOrthographic;
    drawView.m_fFar = view.m_fFar;
    drawView.m_bPick = true;
    for (int i = 0; i < 4; ++i)
        drawView.m_anViewport[i] = view.m_anViewport[i];
    CGenerator* pGenerator = nullptr;
    LumDisplayObject* pObject = nullptr;
    // Starts at the far end of the depth range, the value reported if the pick writes none.
    float fDepth = 1.0f;
    GetModel().PickNodeAt(drawView, nX, nY, bFlag, pGenerator, pObject, fDepth);
    result.m_pGeneratorObject = pGenerator;
    // Null when the pick found nothing or found an object that is not a node.
    result.m_pNode = dynamic_cast<CNode*>(pObject);
    result.m_fDepth = fDepth;
    return result.IsHit();
}

void CTreeWindow::SetHoverObject(LumDisplayObject* pObject) { GetModel().SetHoverObject(pObject); }

// Without a light the result is the identity, so the caller's matrix is not left unset.
void CTreeWindow::GetLightMatrix(LumMatrix4& out)
{
    if (LumLight* pLight = GetModel().GetLight())
        pLight->GetMatrix(out);
    else
        out.SetIdentity();
}

// Every operation id from 0 up to, but not including, OP_COUNT counts as available.
bool CTreeWindow::HasModelOperation(int nOperation) const
{
    return nOperation >= 0 && nOperation < OP_COUNT;
}
