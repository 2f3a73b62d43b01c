/*
 * Turns mouse input, pane sizes and saved settings into camera or grid movement for one pane.
 * CProjection keeps the common state, such as press and mouse pixels, button flags, extents and
 * aspect ratio, and the overriding button and move handlers call it first so that this state is
 * current. Perspective and scene cameras pass drags and wheel turns on to a C3dCamera, the plane
 * views move their LumGrid, and the FBX view steps the timeline. The letterbox offset, the camera
 * clipboard and the FBX scene lookup are file-wide and so shared by all panes.
 */
#include "dadedor/3d_display_system/Projection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "dadedor/3d_camera/3dCamera.h"
#include "dadedor/exporters/FbxSceneHolder.h"
#include "dadedor/node_core/ViewParameters.h"
#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMouseState.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

LumSysApp* App() { return LumSysApp::GetInstance(); }
// Seconds since the application started, or 0 without an application, in which case timed motion
// stands still.
float Now() { return App() != nullptr ? static_cast<float>(App()->GetSecondsSinceStart()) : 0.0f; }
bool UndoRestoring() { return App() != nullptr && App()->IsUndoRedo(); }

int32_t g_nLetterboxX = 0;
int32_t g_nLetterboxY = 0;

// The process-wide camera clipboard of "Copy camera" and "Paste camera".
struct SCameraClipboard
{
    LumMatrix4 m_matCamera;
    LumVector3 m_vecPivot;
    // Stays false until the first CopyCamera; pasting checks it so that an unset matrix never
    // reaches a camera.
    bool m_bFilled = false;
};
SCameraClipboard& Clipboard()
{
    static SCameraClipboard s_clipboard;
    return s_clipboard;
}

} // namespace

CFrustumCull::~CFrustumCull() = default;

// ---- CProjection ----

CProjection::CProjection(LumGrid* pGrid, SViewParameters* pView) : m_pGrid(pGrid), m_pView(pView) {}

CProjection::~CProjection() = default;

void CProjection::SetLetterboxOffset(int32_t nX, int32_t nY)
{
    g_nLetterboxX = nX;
    g_nLetterboxY = nY;
}

void CProjection::GetLetterboxOffset(int32_t& nX, int32_t& nY)
{
    nX = g_nLetterboxX;
    nY = g_nLetterboxY;
}

// Drives the capture motion by elapsed time, so its speed doesn't depend on the frame rate. A rate
// of 2 with 0.05 seconds passed gives d = 0.5 and a motion of 1. Returns true while capture is on,
// to ask for another frame.
bool CProjection::Animate()
{
    if (!m_bCaptureEnabled)
    {
        // A time of -1 means no previous frame. Resetting it here keeps the pause from counting as
        // one long step when capture is turned on again; the first frame then just stores the
        // time.
        m_fCaptureLastTime = -1.0f;
        return false;
    }
    const float fNow = Now();
    if (m_fCaptureLastTime >= 0.0f)
    {
        const float d = (fNow - m_fCaptureLastTime) * 10.0f;
        ApplyCaptureMotion(d * m_afCaptureRates[0], d * m_afCaptureRates[1], d * m_afCaptureRates[2],
                           d * m_afCaptureRates[3]);
    }
    m_fCaptureLastTime = fNow;
    return true;
}

void CProjection::SetCaptureMotion(bool bEnabled, float fLeftX, float fLeftY, float fMiddleX, float fMiddleY)
{
    m_bCaptureEnabled = bEnabled;
    m_afCaptureRates[0] = fLeftX;
    m_afCaptureRates[1] = fLeftY;
    m_afCaptureRates[2] = fMiddleX;
    m_afCaptureRates[3] = fMiddleY;
}

// Starts a new press: a finished selection box is dropped, and the press pixel is kept for
// IsDragBeyondThreshold. The current mouse pixel is set to it as well, so a press without a move
// measures as no drag.
bool CProjection::OnLeftButtonDown(int32_t nX, int32_t nY, LumMouseState&, bool, bool)
{
    m_bSelectionReady = false;
    if (m_pGrid != nullptr)
        m_pGrid->SetMouseFromPixel(static_cast<float>(nX), static_cast<float>(nY));
    m_nMouseX = m_nPressX = nX;
    m_nMouseY = m_nPressY = nY;
    m_bLeftButtonDown = true;
    return false;
}

bool CProjection::OnMiddleButtonDown(int32_t nX, int32_t nY, LumMouseState&, bool)
{
    m_bSelectionReady = false;
    if (m_pGrid != nullptr)
        m_pGrid->SetMouseFromPixel(static_cast<float>(nX), static_cast<float>(nY));
    m_nMouseX = m_nPressX = nX;
    m_nMouseY = m_nPressY = nY;
    m_bMiddleButtonDown = true;
    return false;
}

// Returns whether the other button is still held. The release pixel isn't stored here, so the drag
// test goes by the last move.
bool CProjection::OnLeftButtonUp(int32_t, int32_t, LumMouseState&, bool)
{
    m_bLeftButtonDown = false;
    return m_bMiddleButtonDown;
}

bool CProjection::OnMiddleButtonUp(int32_t, int32_t, LumMouseState&, bool)
{
    m_bMiddleButtonDown = false;
    // A middle release also discards a finished selection box, which a left release leaves alone.
    m_bSelectionReady = false;
    return m_bLeftButtonDown;
}

bool CProjection::OnMouseMove(int32_t nX, int32_t nY, int32_t, int32_t, LumMouseState&, bool, bool*)
{
    m_nMouseX = nX;
    m_nMouseY = nY;
    return false;
}

bool CProjection::OnMouseWheel(int32_t, int32_t, int32_t, LumMouseState&, bool) { return false; }

// The mouse must be more than 3 pixels from the press on at least one axis: from 100 to 103 is
// still a click, to 104 is a drag.
bool CProjection::IsDragBeyondThreshold() const
{
    return std::fabs(static_cast<float>(m_nPressX - m_nMouseX)) > 3.0f ||
           std::fabs(static_cast<float>(m_nPressY - m_nMouseY)) > 3.0f;
}

void CProjection::SetSize(uint32_t uiWidth, uint32_t uiHeight)
{
    m_uiWidth = uiWidth;
    m_uiHeight = uiHeight;
    // A height of 0 gives the ratio 1 instead of a division by zero.
    m_fAspectRatio = uiHeight == 0 ? 1.0f : static_cast<float>(uiWidth) / static_cast<float>(uiHeight);
}

void CProjection::SetMousePosition(int32_t nX, int32_t nY)
{
    m_nMouseX = nX;
    m_nMouseY = nY;
}

// The key names must match those in LoadXml, which falls back to a default for a missing one.
void CProjection::SaveXml(LumMasterXMLInterface& xml)
{
    xml.WriteChildFloat("m_boxExtents_m_vecMin_0", m_boxExtents.m_vecMin.x);
    xml.WriteChildFloat("m_boxExtents_m_vecMin_1", m_boxExtents.m_vecMin.y);
    xml.WriteChildFloat("m_boxExtents_m_vecMin_2", m_boxExtents.m_vecMin.z);
    xml.WriteChildFloat("m_boxExtents_m_vecMax_0", m_boxExtents.m_vecMax.x);
    xml.WriteChildFloat("m_boxExtents_m_vecMax_1", m_boxExtents.m_vecMax.y);
    xml.WriteChildFloat("m_boxExtents_m_vecMax_2", m_boxExtents.m_vecMax.z);
    xml.WriteChildInt("m_uiWidth", static_cast<int>(m_uiWidth));
    xml.WriteChildInt("m_uiHeight", static_cast<int>(m_uiHeight));
    xml.WriteChildFloat("m_fAspectRatio", m_fAspectRatio);
    xml.WriteChildBool("m_bShowBackground", m_bShowBackground);
}

bool CProjection::LoadXml(LumMasterXMLInterface& xml)
{
    // Missing extents load as a box whose minimum lies above its maximum, which marks it as empty
    // and not as a box at the origin.
    m_boxExtents.m_vecMin = {xml.ReadChildFloat("m_boxExtents_m_vecMin_0", FLT_MAX),
                             xml.ReadChildFloat("m_boxExtents_m_vecMin_1", FLT_MAX),
                             xml.ReadChildFloat("m_boxExtents_m_vecMin_2", FLT_MAX)};
    m_boxExtents.m_vecMax = {xml.ReadChildFloat("m_boxExtents_m_vecMax_0", -FLT_MAX),
                             xml.ReadChildFloat("m_boxExtents_m_vecMax_1", -FLT_MAX),
                             xml.ReadChildFloat("m_boxExtents_m_vecMax_2", -FLT_MAX)};
    // Sizes are refreshed every frame; a negative one from a file counts as 0.
    m_uiWidth = static_cast<uint32_t>(std::max(0, xml.ReadChildInt("m_uiWidth", 0)));
    m_uiHeight = static_cast<uint32_t>(std::max(0, xml.ReadChildInt("m_uiHeight", 0)));
    const float fAspect = xml.ReadChildFloat("m_fAspectRatio", 1.0f);
    // NaN, infinity, zero and negative ratios from a file are replaced by 1.
    m_fAspectRatio = std::isfinite(fAspect) && fAspect > 0.0f ? fAspect : 1.0f;
    m_bShowBackground = xml.ReadChildBool("m_bShowBackground", true);
    return true;
}

// ---- CPerspective ----

CPerspective::CPerspective(LumGrid* pGrid, SViewParameters* pView)
    : CProjection(pGrid, pView), m_pCamera(std::make_unique<C3dCamera>())
{
    m_pCamera->SetName("Perspective Camera");
}

CPerspective::~CPerspective() = default;

LumDisplayObject* CPerspective::GetCamera() { return m_pCamera.get(); }

// Stores the matrix together with the navigation pivot, since a paste restores both. The clipboard
// is shared by all perspective panes, so a view can be copied from one to another.
void CPerspective::CopyCamera()
{
    SCameraClipboard& clip = Clipboard();
    clip.m_bFilled = true;
    m_pCamera->GetMatrix(clip.m_matCamera);
    clip.m_vecPivot = m_pCamera->GetNavigation()->GetPivot();
}

void CPerspective::PasteCamera()
{
    const SCameraClipboard& clip = Clipboard();
    if (!clip.m_bFilled)
        return;
    m_pCamera->SetFromMatrix(clip.m_matCamera);
    // Set after the matrix, so the copied pivot is the one that remains whatever SetFromMatrix
    // does to it.
    m_pCamera->GetNavigation()->SetPivot(clip.m_vecPivot);
    if (App() != nullptr)
        App()->RequestUpdate();
}

// Returns to the view captured by the last LoadXml that found a camera. Before such a load there
// is nothing to go back to and the call does nothing.
void CPerspective::ResetCamera()
{
    if (!m_bResetAvailable)
        return;
    m_pCamera->SetFromMatrix(m_matReset);
    m_pCamera->GetNavigation()->SetPivot(m_vecResetPivot);
    if (App() != nullptr)
        App()->RequestUpdate();
}

bool CPerspective::CanPasteCamera() { return Clipboard().m_bFilled; }

void CPerspective::ZoomAll(LumVector3 vecRight, LumVector3 vecUp, float fScale)
{
    m_pCamera->FrameBox(m_boxExtents, vecRight, vecUp, fScale);
}

void CPerspective::ZoomBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp, float fScale)
{
    m_pCamera->FrameBox(box, vecRight, vecUp, fScale);
}

// Advances the capture motion and then the pivot glide started by FocusOn. A negative
// m_fFocusStart means no glide is running, and then the base result decides whether to redraw.
bool CPerspective::Animate()
{
    bool bRedraw = CProjection::Animate();
    if (m_fFocusStart < 0.0f)
        return bRedraw;
    const float fNow = Now();
    // An end that isn't after the start counts as finished, which avoids dividing by zero.
    float s = m_fFocusEnd > m_fFocusStart ? (fNow - m_fFocusStart) / (m_fFocusEnd - m_fFocusStart) : 1.0f;
    s = std::min(1.0f, std::max(0.0f, s));
    // A logistic curve eases the glide in and out: s = 0 gives about 0.0025, s = 0.5 gives 0.5 and
    // s = 1 gives about 0.9975 of the way.
    const float e = 1.0f / (1.0f + std::exp(-(12.0f * s - 6.0f)));
    m_pCamera->GetNavigation()->SetPivotAndUpdate(m_vecFocusStartPivot + (m_vecFocusTarget - m_vecFocusStartPivot) * e);
    // Checked after the pivot update, so a frame that comes late still applies the final position
    // with s held at 1.
    if (fNow > m_fFocusEnd)
        m_fFocusStart = m_fFocusEnd = -1.0f;
    return true;
}

// Starts a half-second glide of the pivot to the point; Animate does the moving. It begins at the
// pivot's present place, so a call during a running glide continues from there without a jump.
void CPerspective::FocusOn(LumVector3 vecPoint)
{
    const float t0 = Now();
    m_fFocusStart = t0;
    m_fFocusEnd = t0 + 0.5f;
    m_vecFocusStartPivot = m_pCamera->GetNavigation()->GetPivot();
    m_vecFocusTarget = vecPoint;
}

// Feeds the camera two made-up drags so that capture uses the same path as the mouse. The mark
// byte forces rotation for the left values and panning for the middle ones, in place of a real
// button state.
void CPerspective::ApplyCaptureMotion(float fLeftDx, float fLeftDy, float fMiddleDx, float fMiddleDy)
{
    LumMouseState rotate;
    rotate.SetMarkByte(0, kNavigationForcedRotate);
    m_pCamera->OnDrag(rotate, fLeftDx, fLeftDy, nullptr);
    LumMouseState pan;
    pan.SetMarkByte(0, kNavigationForcedPan);
    m_pCamera->OnDrag(pan, fMiddleDx, fMiddleDy, nullptr);
}

bool CPerspective::OnLeftButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate, bool bHandDrawing)
{
    CProjection::OnLeftButtonDown(nX, nY, mouse, bNavigate, bHandDrawing);
    return true;
}

bool CPerspective::OnLeftButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnLeftButtonUp(nX, nY, mouse, bNavigate);
    // The camera is told of the release after the base has cleared its button flag, so its drag
    // ends with the button.
    m_pCamera->OnRelease();
    return true;
}

bool CPerspective::OnMiddleButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnMiddleButtonDown(nX, nY, mouse, bNavigate);
    return true;
}

bool CPerspective::OnMiddleButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnMiddleButtonUp(nX, nY, mouse, bNavigate);
    m_pCamera->OnRelease();
    return true;
}

bool CPerspective::OnMouseMove(int32_t nX, int32_t nY, int32_t nDx, int32_t nDy, LumMouseState& mouse, bool bNavigate,
                               bool* pHandled)
{
    CProjection::OnMouseMove(nX, nY, nDx, nDy, mouse, bNavigate, pHandled);
    // The drag scale is applied here and not in CCamera, which passes the pixel deltas on
    // unscaled.
    m_pCamera->OnDrag(mouse, static_cast<float>(nDx) * m_fDragScale, static_cast<float>(nDy) * m_fDragScale, pHandled);
    return true;
}

bool CPerspective::OnMouseWheel(int32_t nX, int32_t nY, int32_t nDelta, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnMouseWheel(nX, nY, nDelta, mouse, bNavigate);
    m_pCamera->OnWheel(mouse, static_cast<int16_t>(nDelta));
    return true;
}

void CPerspective::SaveXml(LumMasterXMLInterface& xml)
{
    CProjection::SaveXml(xml);
    // During undo or redo the camera is left out, so stepping through edits doesn't move the view.
    // LoadXml makes the same test and must stay in step with this one.
    if (UndoRestoring())
        return;
    if (!xml.AddChild("Camera"))
        return;
    m_pCamera->SaveXml(xml);
    m_pCamera->SaveCameraAttributes(xml);
    // Goes back up from the Camera element; without it the caller's next values would be written
    // inside that element.
    xml.GoToParent();
}

bool CPerspective::LoadXml(LumMasterXMLInterface& xml)
{
    const bool bBase = CProjection::LoadXml(xml);
    // An undo or redo step holds no camera (SaveXml leaves it out): the view stays as it is.
    if (UndoRestoring())
        return bBase;
    // A missing camera is reported but doesn't fail the load: the camera and the reset view stay
    // as they were.
    if (!xml.GoToChild("Camera"))
    {
        LumSysApp::PrintMessage("<error>Scene Graph Renderer:  Failed to find child node 'Camera'\n");
        return bBase;
    }
    m_pCamera->LoadXml(xml);
    m_pCamera->LoadCameraAttributes(xml);
    m_bResetAvailable = true;
    // Taken after the matrix and attributes are loaded, so ResetCamera returns to the view as it
    // stood in the file.
    m_pCamera->GetMatrix(m_matReset);
    m_vecResetPivot = m_pCamera->GetNavigation()->GetPivot();
    xml.GoToParent();
    return bBase;
}

void CPerspective::ScaleScene(float fFactor) { m_pCamera->ScaleScene(fFactor); }

// ---- plane views ----

COrthoProjection::COrthoProjection(LumGrid* pGrid, SViewParameters* pView, int nFirstAxis, int nSecondAxis,
                                   int nFreeAxis)
    : CProjection(pGrid, pView), m_nFirstAxis(nFirstAxis), m_nSecondAxis(nSecondAxis), m_nFreeAxis(nFreeAxis)
{
}

// Sets clip planes symmetric about zero along the axis the view looks down. An extent from -2 to
// 10 gives a range of 4 x 10 = 40 and planes at -40 and 40.
void COrthoProjection::SetSceneExtents(const LumBoundingBox& box)
{
    CProjection::SetSceneExtents(box);
    const float fMin = box.m_vecMin[m_nFreeAxis], fMax = box.m_vecMax[m_nFreeAxis];
    m_fDepthRange = 4.0f * std::max(std::fabs(fMin), std::fabs(fMax));
    if (m_pGrid != nullptr)
        m_pGrid->SetClipPlanes(-m_fDepthRange, m_fDepthRange);
}

// Fits the grid to the scene extents on the view's two axes. The scale argument is ignored here,
// while ZoomBox applies it.
void COrthoProjection::ZoomAll(LumVector3, LumVector3, float)
{
    if (m_pGrid != nullptr)
        m_pGrid->ZoomToRect({m_boxExtents.m_vecMin[m_nFirstAxis], m_boxExtents.m_vecMin[m_nSecondAxis],
                             m_boxExtents.m_vecMax[m_nFirstAxis], m_boxExtents.m_vecMax[m_nSecondAxis]});
}

void COrthoProjection::ZoomBox(const LumBoundingBox& box, LumVector3, LumVector3, float fScale)
{
    if (m_pGrid == nullptr)
        return;
    // Scales the rectangle about its centre. From 2 to 6 with scale 1.5 the centre is 4 and the
    // half size 3, so the grid shows 1 to 7 before any fit of its own.
    const float c1 = (box.m_vecMin[m_nFirstAxis] + box.m_vecMax[m_nFirstAxis]) * 0.5f;
    const float c2 = (box.m_vecMin[m_nSecondAxis] + box.m_vecMax[m_nSecondAxis]) * 0.5f;
    const float e1 = (box.m_vecMax[m_nFirstAxis] - box.m_vecMin[m_nFirstAxis]) * 0.5f * fScale;
    const float e2 = (box.m_vecMax[m_nSecondAxis] - box.m_vecMin[m_nSecondAxis]) * 0.5f * fScale;
    m_pGrid->ZoomToRect({c1 - e1, c2 - e2, c1 + e1, c2 + e2});
}

// Builds the region from the press and release points in grid units. Sorting them lets the user
// drag in any direction. The box stays available until the next press or a middle release; false
// leaves the argument untouched.
bool COrthoProjection::GetSelectionBox(LumBoundingBox& box)
{
    if (!m_bSelectionReady)
        return false;
    box.m_vecMin[m_nFirstAxis] = std::min(m_afPress[0], m_afRelease[0]);
    box.m_vecMax[m_nFirstAxis] = std::max(m_afPress[0], m_afRelease[0]);
    box.m_vecMin[m_nSecondAxis] = std::min(m_afPress[1], m_afRelease[1]);
    box.m_vecMax[m_nSecondAxis] = std::max(m_afPress[1], m_afRelease[1]);
    // The free axis spans the whole float range, so the depth of an object doesn't matter to the
    // inside test of a region selection.
    box.m_vecMin[m_nFreeAxis] = -3.4028235e38f;
    box.m_vecMax[m_nFreeAxis] = 3.4028235e38f;
    return true;
}

void COrthoProjection::SetSize(uint32_t uiWidth, uint32_t uiHeight)
{
    CProjection::SetSize(uiWidth, uiHeight);
    if (m_pGrid == nullptr)
        return;
    // The map size goes in first, so that the fit works with the new pane size.
    m_pGrid->SetMapSize(static_cast<int32_t>(uiWidth), static_cast<int32_t>(uiHeight));
    m_pGrid->FitWidthToAspect();
}

bool COrthoProjection::OnLeftButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate, bool bHandDrawing)
{
    CProjection::OnLeftButtonDown(nX, nY, mouse, bNavigate, bHandDrawing);
    if (m_pGrid == nullptr)
        return false;
    m_pGrid->SetMouseFromPixel(static_cast<float>(nX), static_cast<float>(nY));
    // Keeps the press in grid units, because the grid may pan or zoom before the release.
    m_pGrid->GetSnappedMouse(m_afPress, false);
    if (!m_bMiddleButtonDown && bNavigate)
    {
        // Shift at the press chooses a zoom box, otherwise a selection box. The choice is held in
        // the grid's overlay mode, so letting go of Shift during the drag doesn't change it.
        const bool bShift = App() != nullptr && App()->IsShiftDown();
        m_pGrid->BeginZoomBox(static_cast<float>(nX), static_cast<float>(nY),
                              bShift ? LumGrid::kOverlayZoom : LumGrid::kOverlaySelect);
    }
    return false;
}

// Finishes the box opened at the press: a zoom box zooms the grid, and a selection box marks the
// selection ready for GetSelectionBox. A drag of 3 pixels or less does neither and counts as a
// click. The mode is read before it is cleared, since it tells the two apart.
bool COrthoProjection::OnLeftButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnLeftButtonUp(nX, nY, mouse, bNavigate);
    if (m_pGrid == nullptr)
        return m_bMiddleButtonDown;
    m_pGrid->SetMouseFromPixel(static_cast<float>(nX), static_cast<float>(nY));
    m_pGrid->GetSnappedMouse(m_afRelease, false);
    if (bNavigate)
    {
        const int32_t nMode = m_pGrid->GetOverlayMode();
        if (nMode == LumGrid::kOverlayZoom && IsDragBeyondThreshold())
            m_pGrid->EndZoomBox(nullptr);
        else if (nMode == LumGrid::kOverlaySelect && IsDragBeyondThreshold())
        {
            m_bSelectionReady = true;
            m_pGrid->SetMouseFromPixel(static_cast<float>(nX), static_cast<float>(nY));
        }
        m_pGrid->SetOverlayMode(LumGrid::kOverlayNone);
    }
    return m_bMiddleButtonDown || m_bLeftButtonDown;
}

bool COrthoProjection::OnMiddleButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnMiddleButtonDown(nX, nY, mouse, bNavigate);
    if (m_pGrid == nullptr)
        return false;
    // A middle press cancels an open box: with no overlay mode left, the later left release
    // neither zooms nor selects.
    m_pGrid->SetOverlayMode(LumGrid::kOverlayNone);
    m_pGrid->SetMouseFromPixel(static_cast<float>(nX), static_cast<float>(nY));
    m_pGrid->GetSnappedMouse(m_afPress, false);
    return false;
}

bool COrthoProjection::OnMiddleButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnMiddleButtonUp(nX, nY, mouse, bNavigate);
    if (m_pGrid != nullptr)
    {
        m_pGrid->SetOverlayMode(LumGrid::kOverlayNone);
        m_pGrid->SetMouseFromPixel(static_cast<float>(nX), static_cast<float>(nY));
        m_pGrid->GetSnappedMouse(m_afRelease, false);
    }
    return m_bLeftButtonDown || m_bMiddleButtonDown;
}

// Applies the gesture to the grid. Without navigation it just updates the mouse position and
// returns true; with navigation, false means that no gesture matched or there is no application.
bool COrthoProjection::OnMouseMove(int32_t nX, int32_t nY, int32_t nDx, int32_t nDy, LumMouseState& mouse,
                                   bool bNavigate, bool* pHandled)
{
    CProjection::OnMouseMove(nX, nY, nDx, nDy, mouse, bNavigate, pHandled);
    if (m_pGrid == nullptr)
        return false;
    m_pGrid->SetMouseFromPixel(static_cast<float>(nX), static_cast<float>(nY));
    m_pGrid->GetSnappedMouse(m_afCurrent, false);
    if (!bNavigate)
        return true;
    bool bPan = false, bRotate = false, bZoom = false;
    GetGlobalDisplayFlags(bPan, bRotate, bZoom);
    LumSysApp* pApp = App();
    if (pApp == nullptr)
        return false;
    float fDx = static_cast<float>(nDx), fDy = static_cast<float>(nDy);
    // A plane view can't rotate, so the rotate gesture stretches the zoom or selection box
    // instead.
    if (pApp->IsRotateGesture())
        m_pGrid->SetZoomBoxEnd(static_cast<float>(nX), static_cast<float>(nY));
    else if (pApp->IsPanGesture())
    {
        if (bPan)
            fDx = -fDx, fDy = -fDy;
        m_pGrid->PanPixels(fDx, fDy);
    }
    else if (pApp->IsZoomGesture())
    {
        // The two inversions build on each other: with scheme 2 a dy of 5 becomes -5, and with the
        // zoom flag also set it turns back to 5 while dx is negated.
        if (pApp->GetControlScheme() == 2)
            fDy = -fDy;
        if (bZoom)
            fDx = -fDx, fDy = -fDy;
        m_pGrid->ZoomPixels(fDx, fDy);
    }
    else
        return false;
    return true;
}

bool COrthoProjection::OnMouseWheel(int32_t, int32_t, int32_t nDelta, LumMouseState&, bool)
{
    if (m_pGrid == nullptr)
        return true;
    bool bPan = false, bRotate = false, bZoom = false;
    GetGlobalDisplayFlags(bPan, bRotate, bZoom);
    const int nScheme = App() != nullptr ? App()->GetControlScheme() : 0;
    // Schemes other than 0 turn the meaning of the zoom flag round. A wheel delta of 120 gives a
    // step of 60; with the flag clear, scheme 0 zooms by 60 and the others by -60.
    const bool bInvert = nScheme == 0 ? bZoom : !bZoom;
    const int nStep = nDelta / 2;
    m_pGrid->ZoomPixels(0.0f, static_cast<float>(bInvert ? -nStep : nStep));
    return true;
}

// ---- CCamera ----

CCamera::CCamera(LumGrid* pGrid, SViewParameters* pView, Lum3dCamera* pCamera)
    : CProjection(pGrid, pView), m_pCamera(pCamera)
{
}

// Falls back to a fixed text when no camera is set, for instance after its object was removed.
std::string CCamera::GetLabel() { return m_pCamera != nullptr ? m_pCamera->GetName() : "No camera specified"; }

LumDisplayObject* CCamera::GetCamera() { return m_pCamera; }

// Returns the camera if the user may move it: it must be a C3dCamera in state 0. Zooming, drags,
// wheel turns and releases all go through this test, so other cameras can be looked through but
// stay where they are.
C3dCamera* CCamera::NavigableCamera() const
{
    C3dCamera* pCamera = dynamic_cast<C3dCamera*>(m_pCamera);
    return pCamera != nullptr && pCamera->GetState() == 0 ? pCamera : nullptr;
}

// Second half of loading: LoadXml keeps just the index, and this swaps it for the pointer once the
// camera list is there. An index past the end stays pending, so a later call can succeed when the
// list has grown. -1 means nothing is pending.
void CCamera::ResolveCameraIndex()
{
    if (m_nCameraIndex < 0 || m_pCameraList == nullptr)
        return;
    if (static_cast<size_t>(m_nCameraIndex) < m_pCameraList->size())
    {
        m_pCamera = (*m_pCameraList)[static_cast<size_t>(m_nCameraIndex)];
        m_nCameraIndex = -1;
    }
}

void CCamera::ZoomAll(LumVector3 vecRight, LumVector3 vecUp, float fScale)
{
    if (C3dCamera* pCamera = NavigableCamera())
        pCamera->FrameBox(m_boxExtents, vecRight, vecUp, fScale);
}

void CCamera::ZoomBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp, float fScale)
{
    if (C3dCamera* pCamera = NavigableCamera())
        pCamera->FrameBox(box, vecRight, vecUp, fScale);
}

// The projection doesn't own the camera, so it must drop the pointer when the object goes away.
void CCamera::OnObjectRemoved(LumDisplayObject* pObject)
{
    if (pObject != nullptr && pObject == m_pCamera)
        m_pCamera = nullptr;
}

bool CCamera::Animate()
{
    CProjection::Animate();
    return false;
}

bool CCamera::OnLeftButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate, bool bHandDrawing)
{
    CProjection::OnLeftButtonDown(nX, nY, mouse, bNavigate, bHandDrawing);
    return true;
}

bool CCamera::OnLeftButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnLeftButtonUp(nX, nY, mouse, bNavigate);
    if (C3dCamera* pCamera = NavigableCamera())
        pCamera->OnRelease();
    return true;
}

bool CCamera::OnMiddleButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnMiddleButtonDown(nX, nY, mouse, bNavigate);
    return true;
}

bool CCamera::OnMiddleButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnMiddleButtonUp(nX, nY, mouse, bNavigate);
    if (C3dCamera* pCamera = NavigableCamera())
        pCamera->OnRelease();
    return true;
}

bool CCamera::OnMouseMove(int32_t nX, int32_t nY, int32_t nDx, int32_t nDy, LumMouseState& mouse, bool bNavigate,
                          bool* pHandled)
{
    CProjection::OnMouseMove(nX, nY, nDx, nDy, mouse, bNavigate, pHandled);
    if (C3dCamera* pCamera = NavigableCamera())
        pCamera->OnDrag(mouse, static_cast<float>(nDx), static_cast<float>(nDy), pHandled);
    return true;
}

bool CCamera::OnMouseWheel(int32_t nX, int32_t nY, int32_t nDelta, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnMouseWheel(nX, nY, nDelta, mouse, bNavigate);
    if (C3dCamera* pCamera = NavigableCamera())
        pCamera->OnWheel(mouse, static_cast<int16_t>(nDelta));
    return true;
}

// Saves the camera as its place in the shared list, so the list must come back in the same order.
// A camera not in the list is written as -1; with no camera nothing is written, which LoadXml also
// reads as -1.
void CCamera::SaveXml(LumMasterXMLInterface& xml)
{
    CProjection::SaveXml(xml);
    if (m_pCamera == nullptr)
        return;
    int32_t nIndex = -1;
    if (m_pCameraList != nullptr)
        for (size_t i = 0; i < m_pCameraList->size(); ++i)
            if ((*m_pCameraList)[i] == m_pCamera)
            {
                nIndex = static_cast<int32_t>(i);
                break;
            }
    xml.WriteChildInt("Camera_Index", nIndex);
}

bool CCamera::LoadXml(LumMasterXMLInterface& xml)
{
    const bool bBase = CProjection::LoadXml(xml);
    m_nCameraIndex = xml.ReadChildInt("Camera_Index", -1);
    if (m_nCameraIndex < -1)
        m_nCameraIndex = -1;
    // True means that a camera index waits for ResolveCameraIndex; false can simply mean that none
    // was saved.
    return bBase && m_nCameraIndex != -1;
}

// ---- CFbxCamera ----

CFbxCamera::CFbxCamera(LumGrid* pGrid, SViewParameters* pView) : CProjection(pGrid, pView) {}

namespace
{
// Null until SetSceneLookup is called; CameraScene then finds no scene.
CFbxCamera::FSceneLookup g_fnSceneLookup = nullptr;  // GUI thread only
}

void CFbxCamera::SetSceneLookup(FSceneLookup fnLookup) { g_fnSceneLookup = fnLookup; }

// Returns the scene only if it also has a loader, so callers may use m_pLoader without testing it.
CFbxSceneHolder* CFbxCamera::CameraScene()
{
    CFbxSceneHolder* pScene = g_fnSceneLookup != nullptr ? g_fnSceneLookup() : nullptr;
    return pScene != nullptr && pScene->m_pLoader != nullptr ? pScene : nullptr;
}

// Returns -1 when there is no scene to take a ratio from. An empty camera name keeps whichever
// camera the loader has current.
float CFbxCamera::GetCameraAspectRatio()
{
    CFbxSceneHolder* pScene = CameraScene();
    if (pScene == nullptr)
        return -1.0f;
    // The letterbox is set before the projection: this pane's camera must be the current one.
    if (!m_sCameraName.empty())
        pScene->m_pLoader->SetCurrentCamera(m_sCameraName.c_str());
    return ApplyFbxCamera(*pScene);
}

bool CFbxCamera::OnLeftButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate, bool bHandDrawing)
{
    CProjection::OnLeftButtonDown(nX, nY, mouse, bNavigate, bHandDrawing);
    return true;
}

bool CFbxCamera::OnLeftButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnLeftButtonUp(nX, nY, mouse, bNavigate);
    return true;
}

bool CFbxCamera::OnMiddleButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnMiddleButtonDown(nX, nY, mouse, bNavigate);
    return true;
}

bool CFbxCamera::OnMiddleButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnMiddleButtonUp(nX, nY, mouse, bNavigate);
    return true;
}

bool CFbxCamera::OnMouseMove(int32_t nX, int32_t nY, int32_t nDx, int32_t nDy, LumMouseState& mouse, bool bNavigate,
                             bool* pHandled)
{
    CProjection::OnMouseMove(nX, nY, nDx, nDy, mouse, bNavigate, pHandled);
    return true;
}

bool CFbxCamera::OnMouseWheel(int32_t nX, int32_t nY, int32_t nDelta, LumMouseState& mouse, bool bNavigate)
{
    CProjection::OnMouseWheel(nX, nY, nDelta, mouse, bNavigate);
    if (HasCameraFile() && App() != nullptr)
    {
        // Whole notches count: a delta of 120 steps one frame, 240 with Shift steps 10, and 60
        // steps none.
        const int n = nDelta / 120;
        App()->StepTimelineFrame(App()->IsShiftDown() ? 5 * n : n);
    }
    return true;
}

void CFbxCamera::SaveXml(LumMasterXMLInterface& xml)
{
    CProjection::SaveXml(xml);
    // The camera name is treated like the perspective camera: undo and redo neither store nor
    // change it.
    if (!UndoRestoring())
        xml.WriteChildString("CameraName", m_sCameraName);
}

bool CFbxCamera::LoadXml(LumMasterXMLInterface& xml)
{
    const bool bBase = CProjection::LoadXml(xml);
    if (!UndoRestoring())
        m_sCameraName = xml.ReadChildString("CameraName", "");
    return bBase;
}

// Picks a label colour that stands out from the background. The weights are those of Rec. 709
// luminance: pure blue gives 0.0722 and gets a light label, pure green gives 0.7152 and gets a
// dark one.
void CProjection::GetLabelColor(bool bCurrentPane, const float afBackground[3], float afOut[4])
{
    const float fLuminance = 0.2126f * afBackground[0] + 0.7152f * afBackground[1] + 0.0722f * afBackground[2];
    const bool bDark = fLuminance < 0.5f;
    static const float kLight[2][3] = {{0.25f, 0.25f, 0.25f}, {0.15f, 0.15f, 0.35f}};
    static const float kDark[2][3] = {{0.75f, 0.75f, 0.75f}, {0.8f, 0.85f, 1.0f}};
    // kDark and kLight are named after the background, not the text; the second row of each is the
    // bluish tint of the current pane.
    const float* c = bDark ? kDark[bCurrentPane ? 1 : 0] : kLight[bCurrentPane ? 1 : 0];
    afOut[0] = c[0];
    afOut[1] = c[1];
    afOut[2] = c[2];
    afOut[3] = 1.0f;
}
