// C3dDisplaySystem: mouse routing. The order in which a press, release, move, wheel step or
// double click is offered to the dividers, the manipulators, rubber bands, picks and the
// pane's projection; which pane is current; hover feedback and cursors.
#include <cmath>

#include "dadedor/3d_camera/3dCamera.h"
#include "dadedor/3d_display_system/3dDisplaySystem.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// GetInstance may give null, so the helpers below each test it; without an application object they
// report that no button, Alt key or Alt gesture is active.
LumSysApp* App() { return LumSysApp::GetInstance(); }
bool ButtonDown(int nKind) { return App() != nullptr && App()->IsMouseButtonDown(nKind); }
bool AltDown() { return App() != nullptr && App()->IsAltDown(); }
bool AltSchemeAltGesture() { return App() != nullptr && App()->IsAltSchemeAltGesture(); }

// Casting drops the fraction towards zero, so 12.9 becomes 12 and -0.5 becomes 0. Drags needing
// the float position call GetPosition themselves.
void Position(const LumMouseState& mouse, int32_t& nX, int32_t& nY)
{
    float fX = 0.0f, fY = 0.0f;
    mouse.GetPosition(fX, fY);
    nX = static_cast<int32_t>(fX);
    nY = static_cast<int32_t>(fY);
}

} // namespace

// Only looks the pane up; callers decide whether the result becomes m_nCurrentPane. A position
// outside the panes gives a negative index, which is reported and replaced by pane 2 so that
// callers can index their per-pane arrays.
int32_t C3dDisplaySystem::DetermineProjection(const LumMouseState& mouse)
{
    int32_t nX = 0, nY = 0;
    Position(mouse, nX, nY);
    const int32_t nPane = PaneAtPosition(m_nLayout, m_nRememberedPane, Geometry(), nX, nY);
    if (nPane < 0)
    {
        PrintOwnerError("Default reached in DetermineProjection( )\n");
        return 2;
    }
    return nPane;
}

// Coordinates are relative to m_nCurrentPane, not to the pane under the pointer, so a drag that
// leaves its pane keeps that pane's frame. On a press the current pane must therefore be set
// first. The failing path only reports an error and sets no output itself, which is why callers
// start px and py at 0.
void C3dDisplaySystem::ConvertMouseToProjectionCoordinates(const LumMouseState& mouse, int32_t& nOutX, int32_t& nOutY)
{
    int32_t nX = 0, nY = 0;
    Position(mouse, nX, nY);
    if (PanePosition(m_nLayout, m_nCurrentPane, Geometry(), nX, nY, nOutX, nOutY))
        return;
    switch (m_nLayout)
    {
    case LO_FOUR: PrintOwnerError("Default reached in ConvertMouseToProjectionCoordinates( ) (LO_FOUR)\n"); break;
    case LO_TWO_HORIZONTAL:
        PrintOwnerError("Default reached in ConvertMouseToProjectionCoordinates( ) (LO_TWO_HORIZONTAL)\n");
        break;
    case LO_TWO_VERTICAL:
        PrintOwnerError("Default reached in ConvertMouseToProjectionCoordinates( ) (LO_TWO_VERTICAL)\n");
        break;
    default: PrintOwnerError("Default reached in ConvertMouseToProjectionCoordinates( )\n"); break;
    }
}

// With bCursorOnly the hit only changes the cursor; otherwise the result is also stored in
// m_nDividerDrag, even when no divider was hit, and later moves read it there. Returns true on a
// hit, which makes OnMouseDown skip the pane and its manipulators.
bool C3dDisplaySystem::HitTestDivider(const LumMouseState& mouse, bool bCursorOnly)
{
    int32_t nX = 0, nY = 0;
    Position(mouse, nX, nY);
    const int32_t nDrag = DividerAtPosition(m_nLayout, Geometry(), nX, nY);
    if (!bCursorOnly)
        m_nDividerDrag = nDrag;
    switch (nDrag)
    {
    case DIVIDER_BOTH: m_pOwner->SetViewCursor(EViewCursor::SizeAll); return true;
    case DIVIDER_VERTICAL: m_pOwner->SetViewCursor(EViewCursor::SplitHorizontal); return true;
    case DIVIDER_HORIZONTAL: m_pOwner->SetViewCursor(EViewCursor::SplitVertical); return true;
    default: return false;
    }
}

// Split positions are fractions of the window size, while fDx and fDy are mouse movements, so
// MovedSplit also needs the width or height. Grabbing the crossing moves both fractions.
void C3dDisplaySystem::MoveDivider(float fDx, float fDy)
{
    if (m_nDividerDrag == DIVIDER_BOTH || m_nDividerDrag == DIVIDER_VERTICAL)
        m_fSplitX = MovedSplit(m_fSplitX, fDx, static_cast<int32_t>(m_uiWidth));
    if (m_nDividerDrag == DIVIDER_BOTH || m_nDividerDrag == DIVIDER_HORIZONTAL)
        m_fSplitY = MovedSplit(m_fSplitY, fDy, static_cast<int32_t>(m_uiHeight));
    // Keeps each side of a split at a tenth of the window or more: at a width of 1000, the
    // vertical divider stays between 100 and 900.
    m_fSplitX = std::min(0.9f, std::max(0.1f, m_fSplitX));
    m_fSplitY = std::min(0.9f, std::max(0.1f, m_fSplitY));
    m_bDividerMoved = true;
}

// A null pMouse means the last stored mouse state. The label is a strip 14 units high at the top
// end of the viewport's y range, borders included: with a viewport of {0, 300, 400, 300} and a
// label width of 60, x from 0 to 60 and y from 586 to 600 hit.
bool C3dDisplaySystem::HitTestPaneLabel(const LumMouseState* pMouse)
{
    const LumMouseState& mouse = pMouse != nullptr ? *pMouse : m_mouse;
    int32_t nX = 0, nY = 0;
    Position(mouse, nX, nY);
    const int32_t* v = CurrentView().m_anLabelViewport;
    const int32_t w = CurrentProjection().GetLabelWidth();
    return v[0] <= nX && nX <= v[0] + w && v[1] + v[3] - 14 <= nY && nY <= v[1] + v[3];
}

float C3dDisplaySystem::GetDividerY() const
{
    switch (m_nLayout)
    {
    case LO_ONE:
    case LO_TWO_VERTICAL: return static_cast<float>(m_uiHeight) * 0.5f;
    case LO_FOUR:
    // The inner cast cuts to a whole pixel: height 601 with a split of 0.5 gives 300, whereas the
    // layouts above would return 300.5.
    case LO_TWO_HORIZONTAL: return static_cast<float>(static_cast<int32_t>(static_cast<float>(m_uiHeight) * m_fSplitY));
    default: return 0.5f;
    }
}

// Handle 0 and numbers above 17 get the arrow, 7 to 10 the rotation cursor, and 1 to 6 and 11 to
// 17 the four-way cursor.
void C3dDisplaySystem::SetManipulatorCursor(int32_t nHandle)
{
    if (nHandle == 0 || nHandle > 17)
        m_pOwner->SetViewCursor(EViewCursor::Arrow);
    else if (nHandle >= 7 && nHandle <= 10)
        m_pOwner->SetViewCursor(EViewCursor::Rotate);
    else
        m_pOwner->SetViewCursor(EViewCursor::SizeAll);
}

// Copies the current pane's snap settings at the press. OnMouseMove hands this copy to the
// transform drag, so grid changes made during a drag have no effect on it until the next press.
// Call it after the current pane has been chosen.
void C3dDisplaySystem::CacheSnapSettings()
{
    LumGrid& grid = *m_apGrids[m_nCurrentPane];
    grid.GetTransSnap(m_snapCache.m_bTranslation, m_snapCache.m_fTranslation);
    grid.GetRotSnap(m_snapCache.m_bRotation, m_snapCache.m_fRotation);
    grid.GetScaleSnap(m_snapCache.m_bScale, m_snapCache.m_fScale);
}

// Gathers the selected objects afresh and gives them to both manipulators, using the current view;
// call it again whenever the selection or the current pane changes.
void C3dDisplaySystem::UpdateManipulators()
{
    std::vector<LumDisplayObject*> targets;
    for (LumDisplayObject* pObject : m_vObjects)
        LumDisplayObject::CollectSelected(pObject, targets);
    m_pTransform->SetTargets(CurrentView(), targets);
    // While editing in the view is suspended, the property manipulator gets no targets and the
    // interaction node is cleared, but the transform manipulator above keeps its targets.
    if (m_pModelHooks->IsInViewEditingSuspended())
    {
        if (m_pTreeModel != nullptr)
            m_pTreeModel->SetInteractionNode(nullptr);
        m_pProperty->SetTargets(false, nullptr, m_bCursorValid, {}, -1.0f);
    }
    else
    {
        if (m_bHoveredNodeSet && m_pTreeModel != nullptr)
            m_pTreeModel->SetInteractionNode(m_pHoveredNode);
        // Nodes offer no value at a point yet: -1 as for no hovered node.
        const float fValue = -1.0f;
        m_pProperty->SetTargets(m_bHoveredNodeSet, m_pHoveredNode, m_bCursorValid, targets, fValue);
    }
    // A hover result serves one call only. Without this reset, a later update would pass on a node
    // that may no longer be under the pointer.
    m_pHoveredNode = nullptr;
    m_bHoveredNodeSet = false;
}

// Returns false only for a projection of type 4 whose camera is in frozen state 2; callers then
// drop the navigation. State 1 is made navigable by replacing the projection, and anything else
// passes unchanged.
bool C3dDisplaySystem::EnsurePaneNavigable()
{
    CProjection& projection = CurrentProjection();
    if (projection.GetProjectionType() != 4)
        return true;
    Lum3dCamera* pCamera = dynamic_cast<Lum3dCamera*>(projection.GetCamera());
    if (pCamera == nullptr)
        return true;
    const int32_t nState = pCamera->GetFrozenState();
    if (nState == 2)
        return false;
    if (nState != 1)
        return true;
    // A frozen camera: the pane becomes a free perspective view at the camera's place.
    LumMatrix4 matrix;
    // The placement has to be read before the pane's projection is replaced.
    pCamera->GetMatrix(matrix);
    ReplaceWithPerspective(m_nCurrentPane);
    FrameCurrentPane();
    // CurrentProjection() is fetched anew here because the reference taken at the top belongs to
    // the replaced projection.
    CurrentProjection().SetSceneExtents(ComputeSceneExtents());
    CurrentProjection().ZoomAll({1, 0, 0}, {0, 0, 1}, 1.0f);
    if (C3dCamera* pNew = dynamic_cast<C3dCamera*>(CurrentProjection().GetCamera()))
    {
        // Applied after ZoomAll, so the frozen camera's placement overrides the general framing.
        // If the new camera is not a C3dCamera, that framing stays.
        pNew->SetFromMatrix(matrix);
        pNew->CopyFrom(pCamera);
    }
    return true;
}

void C3dDisplaySystem::OnMouseDown(LumMouseState& mouse)
{
    m_mouse.CopyFrom(mouse);
    m_bDragging = false;
    m_pTransform->ClearDrag();
    // Dividers come first: a hit leaves the current pane and any pending pick as they were, and
    // the press never reaches the manipulators.
    if (!HitTestDivider(m_mouse, false))
    {
        m_nCurrentPane = DetermineProjection(m_mouse);
        int32_t px = 0, py = 0;
        ConvertMouseToProjectionCoordinates(m_mouse, px, py);
        switch (m_mouse.GetMode())
        {
        case LumMouseState::kModeLeft:
            // Short-circuit order matters: the transform manipulator is offered the press only if
            // the property manipulator declines, and the projection only if both do.
            if (!m_pProperty->BeginDrag(CurrentView(), px, py) && !m_pTransform->BeginDrag(CurrentView(), m_mouse, px, py))
            {
                const bool bNavigate = ButtonDown(1);
                const bool bHandDrawing = m_pOwner->IsHandDrawing();
                if (!bNavigate)
                    m_nPendingPick = bHandDrawing ? 3 : 2;
                CurrentProjection().OnLeftButtonDown(px, py, m_mouse, true, bHandDrawing);
                // Arms the click that OnMouseUp turns into a pick. Holding the navigation button
                // without Alt disarms it; with Alt the press can still end as a click.
                m_bClickPickArmed = !(bNavigate && !AltDown());
            }
            break;
        case LumMouseState::kModeMiddle:
            m_bClickPickArmed = false;
            CurrentProjection().OnMiddleButtonDown(px, py, m_mouse, true);
            break;
        default: break;
        }
    }
    RequestUpdate();
    CacheSnapSettings();
    UpdateManipulators();
}

void C3dDisplaySystem::OnMouseUp(LumMouseState& mouse)
{
    // Ends the extension of a node before anything else handles the release; clearing the pointer
    // makes this run once per extension.
    if (m_pExtendedNode != nullptr)
    {
        m_pProperty->SetNodeEditMode(false);
        HandDrawingOrDefault(*m_pExtendedNode).CreateControlPoints(*m_pExtendedNode);
        m_pExtendedNode = nullptr;
    }
    m_mouse.CopyFrom(mouse);
    m_bDragging = false;
    m_bDividerMoved = false;
    m_nDividerDrag = DIVIDER_RELEASED;
    int32_t px = 0, py = 0;
    ConvertMouseToProjectionCoordinates(m_mouse, px, py);
    if (m_pProperty->EndDrag())
    {
        UpdateManipulators();
        RequestUpdate();
    }
    else if (m_pTransform->HasActiveHandle())
    {
        // Makes the next hover move clear the transform manipulator's hover state even if the
        // pointer stays in the same pane.
        m_bGridsChanged = true;
        m_pTransform->ClearDrag();
        UpdateManipulators();
    }
    else if (m_mouse.GetMode() == LumMouseState::kModeLeft)
    {
        if (ButtonDown(1))
            m_bClickPickArmed = false;
        CurrentProjection().OnLeftButtonUp(px, py, m_mouse, true);
        // A hand-drawing press whose pick has not run yet keeps it.
        if (m_bClickPickArmed && m_nPendingPick != 3)
            m_nPendingPick = m_bNoClickOnNextRelease ? 0 : 1;
        m_bClickPickArmed = false;
        if (m_bStrokeActive)
        {
            m_bStrokeActive = false;
            m_pProperty->SetNodeEditMode(false);
            m_pModelHooks->OnHandDrawnStrokeEnd();
        }
        LumBoundingBox region;
        if (CurrentProjection().GetSelectionBox(region))
        {
            SelectObjectsInRegion(region);
            UpdateManipulators();
        }
    }
    else if (m_mouse.GetMode() == LumMouseState::kModeMiddle)
    {
        m_bClickPickArmed = false;
        CurrentProjection().OnMiddleButtonUp(px, py, m_mouse, true);
    }
    RequestUpdate();
    m_screenTranslation.Clear();
    // Cleared on every release, so a request to suppress the click never outlasts one release.
    m_bNoClickOnNextRelease = false;
}

bool C3dDisplaySystem::OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool* pJump, float fDragScale)
{
    m_bClickPickArmed = false;
    const bool bSelect = ButtonDown(0);
    const bool bNavigate = ButtonDown(1);
    const bool bRight = ButtonDown(2);
    if (!bSelect && !m_pOwner->IsHandDrawing())
        m_bStrokeActive = false;
    // Treats a horizontal step above 300 as a pointer jump: the move is dropped before m_mouse is
    // updated, and the caller learns of it through pJump if given.
    if (std::fabs(fDx) > 300.0f)
    {
        if (pJump != nullptr)
            *pJump = true;
        return false;
    }
    m_mouse.CopyFrom(mouse);
    const bool bAltRight = bRight && AltSchemeAltGesture();
    if (bSelect || bNavigate || bAltRight)
        m_bDragging = true;
    int32_t px = 0, py = 0;
    ConvertMouseToProjectionCoordinates(m_mouse, px, py);
    const int32_t nHover = DetermineProjection(m_mouse);
    bool bChanged = false;
    float fX = 0.0f, fY = 0.0f;
    m_mouse.GetPosition(fX, fY);
    // While one of the picks 4 to 7 is pending, the move only passes the position on, and
    // dividers, manipulators and navigation are skipped.
    if (m_nPendingPick >= 4 && m_nPendingPick <= 7)
    {
        CurrentProjection().SetMousePosition(px, py);
        bChanged = true;
    }
    else if (bSelect && m_nDividerDrag <= DIVIDER_VERTICAL)
        MoveDivider(fDx, fDy);
    else if (!bSelect && !bNavigate && !bRight)
    {
        bChanged = m_pProperty->HoverHandles(fX, fY, CurrentView());
        if (nHover != m_nHoverPane || m_bGridsChanged)
            m_pTransform->ClearHover(*m_apViews[nHover]);
        // Hovering alone makes a pane current, so the wheel acts on the pane under the pointer. px
        // and py still refer to the former pane, but this branch does not use them.
        if (nHover != m_nCurrentPane)
        {
            m_nCurrentPane = nHover;
            UpdateManipulators();
            bChanged = true;
        }
        if (m_pProperty->IsHandleUnderMouse())
            m_pOwner->SetViewCursor(EViewCursor::SizeAll);
        else if (m_pTransform->ShowsHandles())
        {
            const int32_t nHandle = m_pTransform->HitTestHandles(fX, fY, false);
            if (nHandle != m_pTransform->GetHoveredHandle())
                bChanged = true;
            SetManipulatorCursor(nHandle);
        }
    }
    else if (bSelect && !bNavigate && m_screenTranslation.IsActive())
    {
        CurrentProjection().SetMousePosition(px, py);
        m_screenTranslation.Drag(CurrentView(), static_cast<int32_t>(fX), static_cast<int32_t>(fY));
        m_bClickPickArmed = false;
    }
    else if (bSelect || bNavigate || bAltRight)
    {
        // The empty body is deliberate control flow: a drag taken by the property manipulator must
        // reach neither the transform manipulator nor the camera.
        if (m_pProperty->Drag(CurrentView(), px, py, fDx, fDy))
        {
        }
        else if (m_pTransform->HasActiveHandle())
        {
            m_pTransform->Drag(CurrentView(), m_mouse, fDx, fDy, m_snapCache);
            SetManipulatorCursor(m_pTransform->GetActiveHandle());
            RequestUpdate();
        }
        else
        {
            m_pTransform->ClearHover(CurrentView());
            if (EnsurePaneNavigable())
            {
                // An active stroke takes the move; in hand-drawing mode without a stroke the move
                // is ignored, so drawing never turns the camera.
                if (m_bStrokeActive)
                    ContinueHandDrawing(static_cast<int32_t>(fX), static_cast<int32_t>(fY));
                else if (!m_pOwner->IsHandDrawing())
                {
                    CurrentProjection().SetDragScale(fDragScale);
                    CurrentProjection().OnMouseMove(px, py, static_cast<int32_t>(fDx), static_cast<int32_t>(fDy),
                                                    m_mouse, true, pJump);
                }
            }
        }
    }
    // Runs after the handle test so that a divider's cursor wins over a handle's. Passing true
    // keeps mere hovering from starting a divider drag.
    if (m_nDividerDrag > DIVIDER_VERTICAL && !bSelect && !bNavigate)
        HitTestDivider(m_mouse, true);
    m_nHoverPane = nHover;
    m_bGridsChanged = false;
    return bSelect || bNavigate || bRight || bChanged;
}

void C3dDisplaySystem::OnMouseWheel(LumMouseState& mouse, int16_t nDelta)
{
    m_mouse.CopyFrom(mouse);
    // With x held, the wheel changes the brush size instead of zooming: a delta of 120 adjusts it
    // by 0.012.
    if (App() != nullptr && App()->IsKeyDown('x'))
        m_pProperty->AdjustBrushSize(static_cast<float>(nDelta) * 0.0001f);
    else
    {
        if (m_pOwner->IsHandDrawing())
            return;
        if (!EnsurePaneNavigable())
            return;
        int32_t px = 0, py = 0;
        ConvertMouseToProjectionCoordinates(m_mouse, px, py);
        CurrentProjection().OnMouseWheel(px, py, nDelta, m_mouse, true);
        m_bGridsChanged = true;
    }
    RequestUpdate();
}

void C3dDisplaySystem::OnMouseDoubleClick(LumMouseState& mouse)
{
    m_mouse.CopyFrom(mouse);
    m_bDragging = false;
    switch (m_mouse.GetMode())
    {
    case LumMouseState::kModeMiddle:
        m_nCurrentPane = DetermineProjection(m_mouse);
        // Toggles between a multi-pane layout and the clicked pane alone. The old layout and the
        // pane are remembered, the latter because PaneAtPosition takes it as input.
        if (m_nLayout != LO_ONE)
        {
            m_nPreviousLayout = m_nLayout;
            m_nLayout = LO_ONE;
            m_nRememberedPane = m_nCurrentPane;
            m_bGridsChanged = true;
        }
        else
            SetLayout(m_nPreviousLayout);
        break;
    case LumMouseState::kModeLeft:
        if (m_pProperty->IsEditingProfile())
            return;
        // Without a valid cursor point there is nothing to aim at, so the whole scene is framed.
        // Otherwise Alt isolates the hovered node, if there is one, and a plain double click
        // retargets the pane.
        if (!m_bCursorValid)
            ZoomAll(false);
        else if (AltDown())
        {
            if (CNode* pNode = m_pProperty->GetHoveredNode())
                m_pModelHooks->IsolateNodes(pNode, true);
        }
        else
            SetPaneTargetToCursorPoint();
        break;
    default: return;
    }
    RequestUpdate();
}
