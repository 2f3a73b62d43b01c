// C3dDisplaySystem: picking by drawing. The pending pick of a mouse handler runs here, inside
// the next frame and before the visible one: the model's colour pick and a depth-change pick
// over the other registered objects, then selection, the 3-D cursor, hover, drop targets or
// the start of a screen-plane drag by the pick kind.
#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "dadedor/3d_display_system/3dDisplaySystem.h"
#include "dadedor/node_core/GeometricTests.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumDisplaySystem.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumDepthPick.h"

namespace {

LumSysApp* App() { return LumSysApp::GetInstance(); }

// Maps a GL window pixel and a depth value back to world space; depth 0 is the near plane and 1
// the far plane, so two calls give a mouse ray. A matrix that can't be inverted or a non-finite
// result returns false and leaves out as it was, so callers must test the result before using the
// point.
bool Unproject(const SViewParameters& v, double dX, double dY, double dDepth, LumVector3& out)
{
    GLdouble x = 0, y = 0, z = 0;
    if (gluUnProject(dX, dY, dDepth, v.m_adView, v.m_adProjection, v.m_anViewport, &x, &y, &z) != GL_TRUE)
        return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return false;
    out = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return true;
}

// Gives the mouse position as a GL pixel. The float position is cut to whole window pixels first
// and then converted by WindowToGL, the form Unproject and PickGeometry take here.
void MousePixel(const LumMouseState& mouse, int32_t& nX, int32_t& nY)
{
    float fX = 0.0f, fY = 0.0f;
    mouse.GetPosition(fX, fY);
    LumDisplaySystem::WindowToGL(static_cast<int32_t>(fX), static_cast<int32_t>(fY), nX, nY);
}

} // namespace

// Prepares the current pane as a drawn frame would, then runs the pick in it. It returns false
// when the layout doesn't show the pane or its viewport is under one pixel; m_nPendingPick is
// reset inside RunPickPass, so a later call can still serve the request.
bool C3dDisplaySystem::PickInLayout()
{
    const std::vector<SPaneViewport> panes = CurrentPanes();
    auto it = std::find_if(panes.begin(), panes.end(),
                           [this](const SPaneViewport& p) { return p.m_nPane == m_nCurrentPane; });
    if (it == panes.end() || it->m_anViewport[2] < 1 || it->m_anViewport[3] < 1)
        return false;  // the pick stays pending
    // Set before the projection is looked up, because m_apProjections is indexed by the rendering
    // pane.
    m_nRenderingPane = m_nCurrentPane;
    ApplyRenderStates();
    SViewParameters& view = RenderingView();
    view.m_nPaneSlot = it->m_nSlot;
    view.m_nPaneCount = LayoutPaneCount(m_nLayout);
    SetPaneViewport(it->m_anViewport[0], it->m_anViewport[1], it->m_anViewport[2], it->m_anViewport[3], true);
    GLint anViewport[4] = {0, 0, 0, 0};
    // The size is read back from GL instead of taken from the layout entry, so the projection's
    // aspect ratio fits the viewport really in force after SetPaneViewport.
    glGetIntegerv(GL_VIEWPORT, anViewport);
    CProjection& projection = *m_apProjections[m_nRenderingPane];
    projection.SetSize(static_cast<uint32_t>(anViewport[2]), static_cast<uint32_t>(anViewport[3]));
    view.m_bKeepViewport = false;
    projection.SetupProjection(false);
    RunPickPass();
    return true;
}

// Draws one object for the depth pick and then walks its children. The matrix is popped before the
// recursion, so a child's render matrix is multiplied onto the base view and not onto its
// parent's. A hidden object isn't drawn, but its children are still visited unless it also hides
// its descendants.
void C3dDisplaySystem::RenderDisplayObjectForPick(LumDisplayObject* pObject)
{
    if (pObject == nullptr)
    {
        LumAssertFailed("3dDisplaySystem", __LINE__, "pNode");
        return;
    }
    const bool bHidden = pObject->IsHidden();
    if (!bHidden)
    {
        LumMatrix4 m;
        pObject->GetRenderMatrix(m);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(m.Data());
        if (PassesVisibilityRules(pObject))
        {
            // Both passes are drawn before the test, so depth written by either of them counts for
            // this object.
            pObject->Render(10000000, false, &RenderingView(), 0);
            pObject->Render(10000000, false, &RenderingView(), 1);
            TestDepthPick(pObject);
        }
        glPopMatrix();
    }
    if (!(bHidden && pObject->HidesDescendants()))
        for (LumDisplayObject* pChild : pObject->GetChildList())
            RenderDisplayObjectForPick(pChild);
}

// Finds the registered object under the mouse and leaves it, with its depth, in m_pPickResult and
// m_fPickedDepth for the code after it. BeginDepthPick gets the window position, not the GL pixel
// that the model pick uses. Tree models are skipped because PickGeometry handles them.
void C3dDisplaySystem::ObjectPick()
{
    float fX = 0.0f, fY = 0.0f;
    m_mouse.GetPosition(fX, fY);
    BeginDepthPick(static_cast<int32_t>(fX), static_cast<int32_t>(fY));
    for (LumDisplayObject* pObject : m_vObjects)
        if (!IsTreeModel(pObject))
            RenderDisplayObjectForPick(pObject);
    m_pPickResult = GetPickedObject();
    m_fPickedDepth = ::GetPickedDepth();  // the framework's depth, not this class's copy
}

// Runs the pending pick by kind: 1 selects, 2 starts a screen-plane drag, 3 starts or extends a
// hand-drawn stroke, 4 and 7 hover, 5 looks for a drop target and 6 places the cursor on the
// model. A case must leave by break and not by return, since the code after the switch clears the
// pick flag, turns dithering back on and resets the pending kind.
void C3dDisplaySystem::RunPickPass()
{
    glUseProgram(0);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The colour pick reads exact bytes: no dithering, no multisampling.
    glDisable(GL_DITHER);
    if (GLEW_VERSION_1_3)
        glDisable(GL_MULTISAMPLE);
    // Comes before DeselectAll, so the hook still finds the selection as it was before this click.
    m_pModelHooks->SaveGeneratorSelection();
    const int32_t nKind = m_nPendingPick;
    LumSysApp* pApp = App();
    const bool bControl = pApp != nullptr && pApp->IsControlDown();
    const bool bModifier =
        pApp != nullptr && (bControl || pApp->IsAltDown() || pApp->IsShiftDown() || pApp->IsKeyDown('t'));
    // A plain click replaces the selection. With Control, Alt, Shift or t held the old selection
    // stays, and the picked object is added to it further down.
    if (nKind == 1 && !bModifier)
        DeselectAll();
    SViewParameters& view = RenderingView();
    SModelPick model;
    // Stores the pixel that modelPick reads, so it has to run before modelPick. The flag it raises
    // stays on until the end of the pass.
    auto pixelStep = [&]() {
        MousePixel(m_mouse, m_nPickPixelX, m_nPickPixelY);
        view.m_bPickRender = true;
    };
    // Starts from an empty result, so a hook that writes nothing leaves a miss with depth 1. The
    // hook's return value isn't used; a hit is read from the pointers through IsHit().
    auto modelPick = [&](bool bFlag) {
        model = SModelPick();
        m_pModelHooks->PickGeometry(model, view, m_nPickPixelX, m_nPickPixelY, bFlag);
    };
    const int32_t nEditMode = m_pProperty->GetEditMode();
    switch (nKind)
    {
    case 1:
    {
        pixelStep();
        modelPick(true);
        ObjectPick();
        // With t held the click moves the manipulator's targets to the picked point and leaves
        // before the selection code. The point comes from the depth ObjectPick has just stored.
        if (pApp != nullptr && pApp->IsKeyDown('t'))
        {
            UnprojectCursorDepth();
            m_pTransform->MoveTargetsToPoint(m_vecCursorPoint);
            break;
        }
        // The smaller depth is nearer and wins. With an object at 0.42 and the model at 0.37 the
        // model is taken; at equal depths the object stays.
        if (model.IsHit() && (m_pPickResult == nullptr || m_fPickedDepth > model.m_fDepth))
        {
            if (nEditMode < 4)
            {
                // Below edit mode 4 a generator object goes before a node hit along with it. A
                // node is picked just when no generator came with the hit, and that also switches
                // to node editing.
                if (model.m_pNode == nullptr || model.m_pGeneratorObject != nullptr)
                    m_pPickResult = model.m_pGeneratorObject;
                else
                {
                    m_pProperty->SetNodeEditMode(true);
                    m_pPickResult = model.m_pNode;
                }
            }
            else if (model.m_pNode != nullptr)
                m_pPickResult = model.m_pNode;
            m_fPickedDepth = model.m_fDepth;
        }
        m_pHoveredNode = model.m_pNode;
        m_bHoveredNodeSet = true;
        if (m_pPickResult != nullptr)
        {
            m_pPickResult->SetSelected(true);
            UnprojectCursorDepth();
            // Lights and fans get the rotate handles and no 3-D cursor. This must follow
            // UnprojectCursorDepth, which would set the cursor valid again.
            if (IsLight(m_pPickResult) || IsFan(m_pPickResult))
            {
                m_pTransform->SetHandleFlags(56);
                m_bLightOrFanPicked = true;
                m_bCursorValid = false;
            }
        }
        else
            m_bCursorValid = false;
        UpdateManipulators();
        SceneChanged(true);
        break;
    }
    case 2:
        pixelStep();
        ObjectPick();
        // A miss passes null here, which clears any earlier screen-plane drag.
        BeginScreenSpaceTranslation(m_pPickResult);
        break;
    case 3:
        ObjectPick();
        // A control point under the mouse extends the node that owns it, and the model isn't
        // picked at all. Otherwise a node hit gives the start point, and after that the ground
        // plane is tried.
        if (auto* pPoint = dynamic_cast<CControlPoint*>(m_pPickResult))
        {
            UnprojectCursorDepth();
            ExtendHandDrawnStroke(pPoint);
            if (m_mouse.GetButton(LumMouseState::kModeLeft))
                m_bNoClickOnNextRelease = true;
            break;
        }
        pixelStep();
        modelPick(true);
        if (model.m_pNode != nullptr)
        {
            m_fPickedDepth = model.m_fDepth;
            UnprojectCursorDepth();
            m_pModelHooks->SetHoverObject(nullptr);
            // The owner starts the new hand-drawn node from the hit point.
            if (m_bCursorValid)
                m_pModelHooks->OnHandDrawnStrokeStart(model.m_pNode, m_vecCursorPoint, view.m_vecViewDirection);
        }
        else if (GroundStrokeStart())
            m_pModelHooks->OnHandDrawnStrokeStart(m_pTreeModel->GetRootNode(), m_vecCursorPoint,
                                                  view.m_vecViewDirection);
        else
            m_bCursorValid = false;  // a miss leaves the cursor invalid, not on the far plane
        // The release of this press selects nothing (it may have come before the pick).
        if (m_mouse.GetButton(LumMouseState::kModeLeft))
            m_bNoClickOnNextRelease = true;
        break;
    case 4:
    case 7:
        // Hover kind 4 pauses while a stroke is open; kind 7 shares the code but goes on.
        if (nKind == 4 && m_bStrokeActive)
            break;
        pixelStep();
        modelPick(true);
        m_pModelHooks->SetHoverObject(model.m_pNode);
        if (model.IsHit())
        {
            m_fPickedDepth = model.m_fDepth;
            UnprojectCursorDepth();
        }
        else
            m_bCursorValid = false;
        break;
    case 5:
        if (m_bStrokeActive)
            break;
        pixelStep();
        modelPick(true);
        ObjectPick();
        if (model.IsHit() && (m_pPickResult == nullptr || m_fPickedDepth > model.m_fDepth))
        {
            // Below edit mode 4 the node becomes the drop target and the generator the hover
            // object; from 4 up the node itself is the hover object.
            if (nEditMode < 4)
            {
                m_pModelHooks->SetDropNode(model.m_pNode);
                m_pModelHooks->SetHoverObject(model.m_pGeneratorObject);
            }
            else
                m_pModelHooks->SetHoverObject(model.m_pNode);
            m_fPickedDepth = model.m_fDepth;
            UnprojectCursorDepth();
        }
        else
        {
            m_pModelHooks->SetHoverObject(m_pPickResult);
            if (m_pPickResult != nullptr)
                UnprojectCursorDepth();
        }
        break;
    case 6:
        pixelStep();
        // The registered objects aren't drawn for this kind, so the cursor lands on the model or
        // becomes invalid.
        modelPick(false);
        if (model.IsHit())
        {
            m_bDrawCursor = true;
            m_fPickedDepth = model.m_fDepth;
            UnprojectCursorDepth();
        }
        else
            m_bCursorValid = false;
        break;
    default: break;
    }
    view.m_bPickRender = false;
    glUseProgram(0);
    glEnable(GL_DITHER);
    m_nPendingPick = 0;
}

// Intersects the mouse ray with the drawing plane that the root's tree settings supply. On success
// the hit becomes the cursor point in this class and in every view; on failure the cursor is left
// unchanged for the caller to deal with.
bool C3dDisplaySystem::GroundStrokeStart()
{
    const SViewParameters& view = CurrentView();
    CNode* pRoot = m_pTreeModel != nullptr ? m_pTreeModel->GetRootNode() : nullptr;
    SPlane ground;
    float afPlane[4];
    const CNodeTreeSettings* pSettings = TreeSettingsOf(pRoot);
    if (pSettings == nullptr || !pSettings->GetDrawingPlane(*pRoot, afPlane))
        return false;
    ground.m_vecNormal = {afPlane[0], afPlane[1], afPlane[2]};
    ground.m_fD = afPlane[3];
    int32_t nX = 0, nY = 0;
    MousePixel(m_mouse, nX, nY);
    LumVector3 a, b, hit;
    if (!Unproject(view, nX, nY, 0.0, a) || !Unproject(view, nX, nY, 1.0, b) ||
        !IntersectRayPlane(a, b - a, ground, hit))
        return false;
    // The owner asks the root for an attachment; the cursor marks the point meanwhile.
    m_bCursorValid = true;
    m_vecCursorPoint = hit;
    for (auto& pView : m_apViews)
        pView->m_vecCursorPoint = hit;
    return true;
}

// Turns the mouse pixel and m_fPickedDepth into the 3-D cursor point, so the depth of the winning
// hit must be stored before the call. The point is copied to all views because each holds its own.
// If the unprojection fails, the cursor point and its valid flag keep their old values.
void C3dDisplaySystem::UnprojectCursorDepth()
{
    m_fUnprojectedDepth = m_fPickedDepth;
    int32_t nX = 0, nY = 0;
    MousePixel(m_mouse, nX, nY);
    LumVector3 p;
    if (!Unproject(CurrentView(), nX, nY, m_fPickedDepth, p))
        return;
    m_bCursorValid = true;
    m_vecCursorPoint = p;
    for (auto& pView : m_apViews)
        pView->m_vecCursorPoint = p;
}

// Returns the near and far points under the mouse. The outputs are written together after both
// unprojections succeed; otherwise they get a fixed segment along y from -10 to 10, so the caller
// has a usable line either way.
void C3dDisplaySystem::UnprojectMouseRay(LumVector3& vecStart, LumVector3& vecEnd)
{
    int32_t nX = 0, nY = 0;
    MousePixel(m_mouse, nX, nY);
    LumVector3 a, b;
    if (Unproject(CurrentView(), nX, nY, 0.0, a) && Unproject(CurrentView(), nX, nY, 1.0, b))
    {
        vecStart = a;
        vecEnd = b;
        return;
    }
    LumSysApp::PrintMessage("<warning> Failed to compute automatic force location\n");
    vecStart = {0.0f, -10.0f, 0.0f};
    vecEnd = {0.0f, 10.0f, 0.0f};
}

// A region selection replaces the old one unless Control is held, in which case it adds to it.
void C3dDisplaySystem::SelectObjectsInRegion(const LumBoundingBox& region)
{
    if (!(App() != nullptr && App()->IsControlDown()))
        DeselectAll();
    for (LumDisplayObject* pObject : m_vObjects)
        SelectInsideBox(pObject, LumMatrix4(), region);
    SceneChanged(false);
}

// Selects objects whose world-space box lies strictly inside the region on all three axes. For a
// region from 1 to 6, a box from 2 to 5 passes, while one from 1 to 5 fails because it touches the
// edge. Matrices are accumulated down the tree, unlike in the pick drawing above.
void C3dDisplaySystem::SelectInsideBox(LumDisplayObject* pObject, const LumMatrix4& parent, const LumBoundingBox& region)
{
    if (pObject == nullptr)
    {
        LumAssertFailed("3dDisplaySystem", __LINE__, "pNode");
        return;
    }
    LumMatrix4 local;
    pObject->GetMatrix(local);
    LumMatrix4 world;
    parent.Multiply(world, local);
    // A hidden object can't be selected, but its children are still tested.
    if (!pObject->IsHidden())
    {
        LumBoundingBox box = pObject->GetBoundingBox();
        if (box.IsValid())
        {
            box.Transform(world);
            bool bInside = true;
            for (int i = 0; i < 3; ++i)
                bInside = bInside && box.m_vecMin[i] > region.m_vecMin[i] && box.m_vecMax[i] < region.m_vecMax[i];
            if (bInside)
                pObject->SetSelected(true);
        }
    }
    for (LumDisplayObject* pChild : pObject->GetChildList())
        SelectInsideBox(pChild, world, region);
}

// Decides whether the picked object may be dragged in the screen plane. A force must be selected
// and not of type 6, a collision object must be selected, and fans and lights are refused; other
// objects start at once. A refusal clears the old drag, so its targets can't move on.
void C3dDisplaySystem::BeginScreenSpaceTranslation(LumDisplayObject* pObject)
{
    if (pObject == nullptr)
    {
        m_screenTranslation.Clear();
        return;
    }
    bool bStart = true;
    if (CForceObject* pForce = dynamic_cast<CForceObject*>(pObject))
        bStart = pForce->IsSelected() && pForce->GetForceType() != 6;
    else if (dynamic_cast<CCollisionObject*>(pObject) != nullptr)
        bStart = pObject->IsSelected();
    else if (IsFan(pObject) || IsLight(pObject))
        bStart = false;
    if (!bStart)
    {
        m_screenTranslation.Clear();
        return;
    }
    std::vector<LumDisplayObject*> targets{pObject};
    // The picked object is already in the list, so it is passed as the one to leave out.
    m_pModelHooks->AddSelectedSceneObjects(targets, pObject);
    int32_t nX = 0, nY = 0;
    MousePixel(m_mouse, nX, nY);
    m_screenTranslation.Begin(CurrentView(), nX, nY, m_fPickedDepth, targets);
}

// Opens a new stroke at vecStart on the plane spanned by the chosen up vector and the view's right
// vector. The button is checked first because it may have been released before the pick ran.
bool C3dDisplaySystem::BeginHandDrawnStroke(const LumVector3& vecStart, bool bWorldUp)
{
    if (!CurrentProjection().IsLeftButtonDown())
    {
        m_bStrokeActive = false;
        return false;
    }
    const SViewParameters& view = CurrentView();
    const LumVector3 up = bWorldUp ? LumVector3{0.0f, 0.0f, 1.0f} : view.m_vecUp;
    float afPlane[4];
    // Written as a negated comparison so that a NaN from PlaneFromPoints is refused as well.
    if (!(PlaneFromPoints(afPlane, vecStart, vecStart + up, vecStart + view.m_vecRight) > 0.0f))
        return false;
    std::copy(afPlane, afPlane + 4, m_afDrawingPlane);
    // The path needs this first point: ContinueHandDrawing does nothing on an empty list and
    // measures its spacing from the last entry.
    m_vStrokePoints.assign(1, vecStart);
    m_fMinimumPointSpacing = 0.1f;
    m_nMouseOffsetX = m_nMouseOffsetY = 0;
    m_bStrokeActive = true;
    m_pProperty->SetNodeEditMode(true);
    m_bNoClickOnNextRelease = true;
    return true;
}

// Adds the point where the mouse ray meets the stroke plane, then hands the whole path to the
// model. Moves are ignored when the ray is parallel to the plane, when the plane lies behind the
// ray's start, or when the new point is no farther than the minimum spacing from the last one.
void C3dDisplaySystem::ContinueHandDrawing(int32_t nX, int32_t nY)
{
    if (!m_bStrokeActive || m_vStrokePoints.empty())
        return;
    int32_t nGlX = 0, nGlY = 0;
    LumDisplaySystem::WindowToGL(nX, nY, nGlX, nGlY);
    nGlX -= m_nMouseOffsetX;
    nGlY -= m_nMouseOffsetY;
    const SViewParameters& view = CurrentView();
    LumVector3 a, b;
    if (!Unproject(view, nGlX, nGlY, 0.0, a) || !Unproject(view, nGlX, nGlY, 1.0, b))
        return;
    const LumVector3 d = (b - a).Normalized();
    const LumVector3 n{m_afDrawingPlane[0], m_afDrawingPlane[1], m_afDrawingPlane[2]};
    const float fDenominator = n.Dot(d);
    if (fDenominator == 0.0f)
        return;
    // The direction has unit length, so t is a distance. With normal (0, 0, 1), D = 0, a at z = 10
    // and d = (0, 0, -1), t = -(10 + 0) / -1 = 10 and the point lands on z = 0.
    const float t = -(n.Dot(a) + m_afDrawingPlane[3]) / fDenominator;
    if (!(t >= 0.0f) || !std::isfinite(t))
        return;
    const LumVector3 p = a + d * t;
    if ((p - m_vStrokePoints.back()).Length() <= m_fMinimumPointSpacing)
        return;
    m_vStrokePoints.push_back(p);
    m_pModelHooks->OnHandDrawnStrokeChanged(m_pExtendedNode, m_vStrokePoints);
    RequestUpdate();
}

// Reopens the stroke of the node that owns the control point. A node without a hand-drawn record
// ends the call with m_pExtendedNode null and no stroke opened. The undo step is recorded before
// the selection and the control points change.
void C3dDisplaySystem::ExtendHandDrawnStroke(CControlPoint* pPoint)
{
    CNode* pNode = pPoint != nullptr ? pPoint->GetOwner() : nullptr;
    m_pExtendedNode = nullptr;
    if (pNode == nullptr || pNode->GetHandDrawnRecord() == nullptr)
        return;
    if (App() != nullptr)
    {
        App()->AddUndoStep(pNode, "Hand drawn extension", false);
        App()->SelectAll(false);
    }
    if (m_pTreeModel != nullptr)
        m_pTreeModel->SetInteractionNode(nullptr);
    m_pExtendedNode = pNode;
    const LumVector3 C = pPoint->GetPosition();
    const SViewParameters& view = *m_apViews[m_nRenderingPane];
    // The stroke plane faces the viewer and passes through C. With up (0, 1, 0) and right (1, 0,
    // 0) the normal is (0, 0, -1); for C = (2, 3, 5) D is 5, and n.C + D = 0.
    const LumVector3 n = view.m_vecUp.Cross(view.m_vecRight).Normalized();
    m_afDrawingPlane[0] = n.x;
    m_afDrawingPlane[1] = n.y;
    m_afDrawingPlane[2] = n.z;
    m_afDrawingPlane[3] = -n.Dot(C);
    m_vStrokePoints.clear();
    pNode->GetHandDrawnPoints(m_vStrokePoints);
    m_vStrokePoints.push_back(C);
    // The drag continues from the point, wherever on it the press was.
    m_nMouseOffsetX = m_nMouseOffsetY = 0;
    GLdouble x = 0, y = 0, z = 0;
    if (gluProject(C.x, C.y, C.z, view.m_adView, view.m_adProjection, view.m_anViewport, &x, &y, &z) == GL_TRUE &&
        std::isfinite(x) && std::isfinite(y))
    {
        int32_t nX = 0, nY = 0;
        MousePixel(m_mouse, nX, nY);
        // If the point projects to x = 100 and the press was at 104, the offset is 4, and a later
        // mouse x of 110 draws at 106. When the projection fails the offset stays 0.
        m_nMouseOffsetX = nX - static_cast<int32_t>(std::lround(x));
        m_nMouseOffsetY = nY - static_cast<int32_t>(std::lround(y));
    }
    // Nodes offer no length unit: the spacing of a new stroke.
    m_fMinimumPointSpacing = 0.1f;
    if (m_pTreeModel != nullptr)
        m_pTreeModel->RemoveControlPoints(nullptr, true);
    m_bStrokeActive = true;
    m_bNoClickOnNextRelease = true;
}
