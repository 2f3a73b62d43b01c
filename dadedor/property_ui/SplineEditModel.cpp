/*
 * Turns mouse, key and menu input into edits of one curve of a property, either its profile curve
 * or one parent level. LoadPointsFromCurve copies the curve into a working list of points with two
 * handles, gestures and commands change that list, and CommitPoints builds a spline from it and
 * writes it back if it is valid. When it is not, callers undo their step or load the points again.
 * A hand-drawn curve takes another path: DrawStroke writes its samples directly. Undo is recorded
 * through the dialog before the curve is written, and the visible range converts between pixels
 * and curve units.
 */
#include "dadedor/property_ui/SplineEditModel.h"

#include <algorithm>
#include <cmath>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/CurveClipboard.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "lumcommon_source/LumSysApp.h"

// Both options are static, so toggling one in the menu changes scaling in all editors of the
// process.
bool CSplineEditModel::s_bApplyScaleToHandles = true;
bool CSplineEditModel::s_bAllowNegativeScaling = true;

namespace {

// Without an application object the three key helpers report the key as up, so gestures act as if
// no modifier were held.
bool Ctrl()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr && pApp->IsControlDown();
}

bool Shift()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr && pApp->IsShiftDown();
}

bool Alt()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr && pApp->IsAltDown();
}

// The rotation flag is fetched just to fill the call and then dropped, as this view has only pan
// and zoom.
void ReverseFlags(bool& bPan, bool& bZoom)
{
    bool bRotate = false;
    GetGlobalDisplayFlags(bPan, bRotate, bZoom);
}

float Length(LumVector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Data codes of the menus.
enum : int
{
    kSelectAll = 0,
    kCopy = 1,
    kPaste = 2,
    kZoomAll = 3,
    kZoomSelected = 4,
    kToggleHandles = 5,
    kMakeCyclical = 6,
    kFlipH = 7,
    kFlipV = 8,
    kScaleHandles = 9,
    kNegativeScaling = 10,
    // Codes 11 to 18 are the eight scale references, in the order of the label table in
    // PrepareContextMenu.
    kScaleFirst = 11,
    kScaleLast = 18,
    kDelete = 19,
    // Codes 20 to 23 minus kInsertFirst index m_aTrials and m_abTrialValid, so the range has to
    // stay as long as those arrays.
    kInsertFirst = 20,
    kInsertLast = 23,
};

// The drawn curve's menu: copy 0, paste 1, zoom all 2, zoom selected 3.
enum : int
{
    // These values overlap the codes above: 0 means copy here but select all there. RunMenuCommand
    // tells them apart by m_bMenuDrawn.
    kDrawnCopy = 0,
    kDrawnPaste = 1,
    kDrawnZoomAll = 2,
    kDrawnZoomSelected = 3,
};

// Says nothing about an empty clipboard; both callers test for control points as well.
bool ClipboardPastable()
{
    // A hand-drawn curve's samples are its shape: it pastes even when its points are not in
    // order.
    return g_curveClipboard.IsMonotonic(LumBezierSpline::kSampleCount) || g_curveClipboard.IsFrozen();
}

} // namespace

// ---- binding ----

void CSplineEditModel::SetProperty(CSplineProperty* pProperty, bool bProfileCurve, bool bDashed)
{
    // Passing null unbinds, after which the input methods return early. The working points are not
    // loaded here, so SetParentLevel or LoadPointsFromCurve has to follow, or the list still
    // describes the earlier curve.
    m_pSplineProperty = pProperty;
    m_bProfileCurve = bProfileCurve;
    m_bDashedCurve = bDashed;
    m_nHovered = -1;
    m_nCurrent = -1;
    m_bMoved = false;
    m_bDragBackup = false;
    m_bRubberBand = false;
    m_bScaling = false;
    m_bIgnoreNextMove = false;
    m_bLeftPressed = false;
    m_bPanning = false;
    m_fScaleFactor = 1.0f;
    for (SEditPoint& point : m_vecPoints)
        point.point.selected = point.in.selected = point.out.selected = false;
}

// Negative levels become 0. In profile mode the level is stored too, but GetCurve does not use it.
void CSplineEditModel::SetParentLevel(int nLevel)
{
    m_nParentLevel = std::max(0, nLevel);
    LoadPointsFromCurve();
}

// Needs a bound property. Missing curves are created on demand, which is why this is not const:
// level 2 asks for a list of at least 3. Growing the list may move its curves, so do not hold the
// reference across another call that can grow it.
LumBezierSpline& CSplineEditModel::GetCurve()
{
    CSplineProperty* pProperty = m_pSplineProperty;
    if (m_bProfileCurve)
    {
        pProperty->EnsureCurve();
        return *pProperty->m_pProfileCurve;
    }
    pProperty->EnsureCurveCount(m_nParentLevel + 1);
    return pProperty->m_vecParentCurves[static_cast<size_t>(m_nParentLevel)];
}

bool CSplineEditModel::IsDrawnCurve()
{
    return m_pSplineProperty != nullptr && GetCurve().IsFrozen();
}

// The two modes have separate clamp flags: the profile curve follows the output flag, a parent
// curve the input flag.
bool CSplineEditModel::ClampFlag() const
{
    if (m_pSplineProperty == nullptr)
        return false;
    return m_bProfileCurve ? m_pSplineProperty->m_bClampOutput : m_pSplineProperty->m_bClampInput;
}

// The factor between curve heights and the numbers in the coordinate fields. With a property value
// of 4, a point at 0.5 shows as 2. A value of 0 would show 0 for any height, so 1 stands in for
// it.
float CSplineEditModel::DisplayedValue() const
{
    const float fValue = m_pSplineProperty != nullptr ? m_pSplineProperty->m_fValue : 0.0f;
    return fValue != 0.0f ? fValue : 1.0f;
}

// Each point adds three entries in the order point, in, out, so items 3 to 5 belong to point 1.
// The entries and owner links are raw pointers into m_vecPoints: call this after any change of
// that vector's size, before an item is used. Indices past the new end are reset; with 3 points
// left there are 9 items, so index 10 becomes -1 while 4 stays.
void CSplineEditModel::RebuildItems()
{
    m_vecItems.clear();
    for (SEditPoint& point : m_vecPoints)
    {
        point.point.owner = point.in.owner = point.out.owner = &point;
        m_vecItems.push_back(&point.point);
        m_vecItems.push_back(&point.in);
        m_vecItems.push_back(&point.out);
    }
    const int nItems = static_cast<int>(m_vecItems.size());
    if (m_nHovered >= nItems)
        m_nHovered = -1;
    if (m_nCurrent >= nItems)
        m_nCurrent = -1;
}

void CSplineEditModel::LoadPointsFromCurve()
{
    if (m_pSplineProperty == nullptr)
        return;
    const LumBezierSpline::ControlPointList vPoints = GetCurve().GetControlPoints();
    // Resizing keeps the surviving entries, and the loop sets no selection flags, so a reload
    // after a commit leaves the same positions in the list selected.
    m_vecPoints.resize(vPoints.size());
    for (size_t i = 0; i < vPoints.size(); ++i)
    {
        const SLumControlPoint& cp = vPoints[i];
        SEditPoint& point = m_vecPoints[i];
        point.point.x = cp.m_fX;
        point.point.y = cp.m_fY;
        // The handles lie opposite each other at the tangent's length. For a point at x 0.5 with
        // length 0.1 and tangent (1, 0), they sit at 0.4 and 0.6. With length 0 both fall on the
        // point and are hidden.
        point.in.x = cp.m_fX - cp.m_fLength * cp.m_fTangentX;
        point.in.y = cp.m_fY - cp.m_fLength * cp.m_fTangentY;
        point.out.x = cp.m_fX + cp.m_fLength * cp.m_fTangentX;
        point.out.y = cp.m_fY + cp.m_fLength * cp.m_fTangentY;
        point.hasHandles = cp.m_fLength > 0.0f;
        point.in.visible = point.out.visible = point.hasHandles;
    }
    RebuildItems();
    UpdateCoordinateFields();
}

// Builds a spline without touching the property, which lets callers test a change first. The
// points are added in list order with no sorting, so points dragged past each other yield a curve
// that IsValidCurve rejects.
LumBezierSpline CSplineEditModel::BuildCurve(const std::vector<SLumControlPoint>& vInsert, float fInsertX) const
{
    LumBezierSpline curve;
    // With nothing to insert this starts out true, so neither place below adds anything.
    bool bInserted = vInsert.empty();
    auto insert = [&] {
        for (const SLumControlPoint& cp : vInsert)
            curve.AddControlPoint({cp.m_fX, cp.m_fY}, {cp.m_fTangentX, cp.m_fTangentY}, cp.m_fLength);
        bInserted = true;
    };
    for (const SEditPoint& point : m_vecPoints)
    {
        // The new points go in as one block before the first point further right. A point exactly
        // at fInsertX stays in front of them.
        if (!bInserted && point.point.x > fInsertX)
            insert();
        // Only the out handle is read; the in handle is taken to be its mirror, so code that moves
        // one has to move the other. An offset of (0.03, 0.04) gives length 0.05 and tangent (0.6,
        // 0.8).
        const LumVector2 offset{point.out.x - point.point.x, point.out.y - point.point.y};
        const float fLength = Length(offset);
        if (point.hasHandles && fLength > 0.0f)
            curve.AddControlPoint({point.point.x, point.point.y}, offset * (1.0f / fLength), fLength);
        else
            curve.AddControlPoint({point.point.x, point.point.y}, {0.0f, 0.0f}, 0.0f);
    }
    if (!bInserted)
        insert();
    return curve;
}

// The point count matters as much as the order: an empty spline, as MakeInsertTrial returns when
// it cannot insert, is rejected by it.
bool CSplineEditModel::IsValidCurve(const LumBezierSpline& curve)
{
    return curve.GetControlPoints().size() >= 2 && curve.IsMonotonic(LumBezierSpline::kSampleCount);
}

// On false the property keeps its last valid curve while the working points keep the rejected
// change, so the caller has to repair them. Without a property there is nothing to repair, hence
// true.
bool CSplineEditModel::CommitPoints()
{
    if (m_pSplineProperty == nullptr)
        return true;
    // The shape of a drawn curve is in its samples. Assigning a spline built from the points would
    // replace them, so this path just notifies and repaints.
    if (IsDrawnCurve())
    {
        if (m_pDialog != nullptr)
            m_pDialog->OnCurveChanged(true);
        Repaint();
        return true;
    }
    const LumBezierSpline trial = BuildCurve();
    if (!IsValidCurve(trial))
        return false;
    GetCurve().Assign(trial);
    if (m_pDialog != nullptr)
        m_pDialog->OnCurveChanged(!trial.IsConstantOne());
    Repaint();
    return true;
}

// Clearing m_nCurrent also changes what a double click does: it then inserts a point or zooms
// instead of toggling handles.
void CSplineEditModel::ClearSelection()
{
    for (SEditHandle* pItem : m_vecItems)
        pItem->selected = pItem->hovered = false;
    m_nHovered = -1;
    m_nCurrent = -1;
    m_bRubberBandArmed = false;
}

void CSplineEditModel::RecordUndo()
{
    if (m_pDialog != nullptr)
        m_pDialog->RecordCurveUndo();
}

// Expects a curve that has passed IsValidCurve. The points are loaded before the commit; otherwise
// the commit would write the old points over the new curve. The commit also tells the dialog about
// the change.
void CSplineEditModel::ReplaceCurve(const LumBezierSpline& trial)
{
    RecordUndo();
    GetCurve().Assign(trial);
    LoadPointsFromCurve();
    CommitPoints();
}

// ---- view ----

void CSplineEditModel::SetViewportSize(int nWidth, int nHeight)
{
    // At least one pixel each way, because PixelToCurve divides by these.
    m_nWidth = std::max(1, nWidth);
    m_nHeight = std::max(1, nHeight);
}

// Takes y counted from the bottom, whereas mouse events count from the top, so callers pass the
// height minus y. In a view 200 pixels high showing 0 to 1, a mouse at y 50 becomes 150 and gives
// 0.75.
LumVector2 CSplineEditModel::PixelToCurve(int nX, int nYFromBottom) const
{
    return {m_fXMin + (m_fXMax - m_fXMin) * static_cast<float>(nX) / static_cast<float>(m_nWidth),
            m_fYMin + (m_fYMax - m_fYMin) * static_cast<float>(nYFromBottom) / static_cast<float>(m_nHeight)};
}

// A range of zero size maps to pixel 0 instead of dividing by zero.
LumVector2 CSplineEditModel::CurveToPixel(float x, float y) const
{
    const float fW = m_fXMax - m_fXMin, fH = m_fYMax - m_fYMin;
    return {fW != 0.0f ? (x - m_fXMin) / fW * static_cast<float>(m_nWidth) : 0.0f,
            fH != 0.0f ? (y - m_fYMin) / fH * static_cast<float>(m_nHeight) : 0.0f};
}

void CSplineEditModel::ZoomAboutCentre(float f)
{
    // One event never shrinks the view to nothing or turns it over.
    f = std::min(std::max(f, 1.0f / kMaxZoomStep), kMaxZoomStep);
    const float cx = 0.5f * (m_fXMin + m_fXMax), cy = 0.5f * (m_fYMin + m_fYMax);
    const float hx = 0.5f * (m_fXMax - m_fXMin) * f, hy = 0.5f * (m_fYMax - m_fYMin) * f;
    m_fXMin = cx - hx;
    m_fXMax = cx + hx;
    m_fYMin = cy - hy;
    m_fYMax = cy + hy;
}

void CSplineEditModel::ZoomToFit(bool bSelectedOnly)
{
    // The limits start turned inside out, so that the first item taken replaces them.
    float xmin = 100.0f, ymin = 100.0f, xmax = -100.0f, ymax = -100.0f;
    int nCount = 0;
    for (const SEditHandle* pItem : m_vecItems)
    {
        if (!pItem->visible || (bSelectedOnly && !pItem->selected))
            continue;
        // Counted before the handle test: a selected handle outside 0 to 1 counts as a selection
        // but does not stretch the limits.
        ++nCount;
        if (pItem->isHandle && (pItem->x < 0.0f || pItem->x > 1.0f))
            continue;
        xmin = std::min(xmin, pItem->x);
        xmax = std::max(xmax, pItem->x);
        ymin = std::min(ymin, pItem->y);
        ymax = std::max(ymax, pItem->y);
    }
    if (bSelectedOnly && nCount == 0)
        return;
    if (!bSelectedOnly)
    {
        xmin = 0.0f;
        xmax = 1.0f;
    }
    xmin -= 0.01f;
    ymin -= 0.01f;
    xmax += 0.01f;
    ymax += 0.01f;
    if (bSelectedOnly)
    {
        if (xmax > xmin && ymax > ymin)
        {
            m_fXMin = xmin;
            m_fXMax = xmax;
            m_fYMin = ymin;
            m_fYMax = ymax;
        }
    }
    else
    {
        // The whole-curve view takes in the unit square at least, which also absorbs the
        // inside-out y limits when there are no items. For heights from 0 to 2 the padded limits
        // are -0.01 and 2.01, and the tenth added below makes them -0.212 and 2.212.
        m_fXMin = std::min(0.0f, xmin);
        m_fXMax = std::max(1.0f, xmax);
        m_fYMin = std::min(0.0f, ymin);
        m_fYMax = std::max(1.0f, ymax);
    }
    const float fW = 0.1f * (m_fXMax - m_fXMin), fH = 0.1f * (m_fYMax - m_fYMin);
    m_fXMin -= fW;
    m_fXMax += fW;
    m_fYMin -= fH;
    m_fYMax += fH;
}

// ---- selection ----

void CSplineEditModel::ApplySelectionRule(bool bClick)
{
    const bool bCtrl = Ctrl();
    SEditHandle* pHovered = m_nHovered >= 0 ? m_vecItems[static_cast<size_t>(m_nHovered)] : nullptr;
    SEditHandle* pCurrent = m_nCurrent >= 0 ? m_vecItems[static_cast<size_t>(m_nCurrent)] : nullptr;
    // Without Ctrl, pressing an item that is already selected keeps the group, so several points
    // can be dragged together. A handle is never selected along with other items: the flags are
    // cleared when one is under the mouse or was current.
    const bool bClear = (!bCtrl && (pHovered == nullptr || !pHovered->selected)) ||
                        (pHovered != nullptr && pHovered->isHandle) || (pCurrent != nullptr && pCurrent->isHandle);
    if (bClear)
        for (SEditHandle* pItem : m_vecItems)
            pItem->selected = false;
    // Ctrl toggles on a click, but at the start of a drag the item is selected in any case, or the
    // drag would have nothing to move. A Ctrl click on a handle also selects it, since the flags
    // were cleared just before.
    if (pHovered != nullptr)
        pHovered->selected = bClick && bCtrl ? !pHovered->selected : true;
    // Over empty space this becomes -1, which is what lets MouseMove start a rubber band.
    m_nCurrent = m_nHovered;
    UpdateCoordinateFields();
}

void CSplineEditModel::SelectAllPoints()
{
    for (SEditHandle* pItem : m_vecItems)
        pItem->selected = !pItem->isHandle;
}

// With nothing selected the fields follow the mouse and are disabled. One selected item shows its
// own position. With several, the first one's numbers show and just y stays editable, since one x
// for all would stack them.
void CSplineEditModel::UpdateCoordinateFields()
{
    const float fValue = DisplayedValue();
    float x = m_vecMouse.x, y = m_vecMouse.y * fValue;
    bool bEnableX = false, bEnableY = false;
    bool bFound = false;
    for (const SEditHandle* pItem : m_vecItems)
    {
        if (!pItem->selected)
            continue;
        if (bFound)
        {
            bEnableX = false;
            break;
        }
        bFound = true;
        x = pItem->x;
        y = pItem->y * fValue;
        // A point at exactly 0 or 1 is an end of the curve and keeps its x; a handle there may
        // still be moved.
        bEnableX = pItem->isHandle || (pItem->x != 0.0f && pItem->x != 1.0f);
        bEnableY = true;
    }
    if (m_pDialog != nullptr)
        m_pDialog->SetCoordinateFields(bEnableX, x, bEnableY, y);
}

void CSplineEditModel::SetSelectionPosition(float x, float y)
{
    if (m_pSplineProperty == nullptr)
        return;
    std::vector<size_t> vGathered;
    for (size_t i = 0; i < m_vecPoints.size(); ++i)
        if (m_vecPoints[i].point.selected && !(i == 0 && m_pSplineProperty->m_bLockFirstPoint))
            vGathered.push_back(i);
    // Reverses the factor of DisplayedValue: with a value of 4, a typed 2 becomes 0.5. For a value
    // of 0 that factor was 1, so y is taken as it is.
    if (m_pSplineProperty->m_fValue != 0.0f)
        y /= m_pSplineProperty->m_fValue;
    if (!vGathered.empty())
    {
        RecordUndo();
        const size_t nLast = m_vecPoints.size() - 1;
        for (size_t i : vGathered)
        {
            SEditPoint& point = m_vecPoints[i];
            const float fOx = point.out.x - point.point.x, fOy = point.out.y - point.point.y;
            // The ends are pinned to 0 and 1, and a typed x applies just to a single inner point.
            // With three points selected, each keeps its x and all get the same y.
            point.point.x = i == 0 ? 0.0f : i == nLast ? 1.0f : vGathered.size() > 1 ? point.point.x : x;
            point.point.y = y;
            // The offset taken before the move is put back on both sides, so the tangent survives.
            point.out.x = point.point.x + fOx;
            point.out.y = point.point.y + fOy;
            point.in.x = point.point.x - fOx;
            point.in.y = point.point.y - fOy;
        }
    }
    else
    {
        SEditPoint* pPoint = nullptr;
        bool bIn = true;
        for (SEditPoint& point : m_vecPoints)
            if (point.in.selected)
            {
                pPoint = &point;
                break;
            }
        if (pPoint == nullptr)
        {
            bIn = false;
            for (SEditPoint& point : m_vecPoints)
                if (point.out.selected)
                {
                    pPoint = &point;
                    break;
                }
        }
        if (pPoint == nullptr)
            return;
        RecordUndo();
        SEditHandle& moved = bIn ? pPoint->in : pPoint->out;
        SEditHandle& mirrored = bIn ? pPoint->out : pPoint->in;
        moved.x = x;
        moved.y = y;
        // Reflects the typed position through the point: with the point at 0.5, a handle typed to
        // 0.6 puts the other one at 0.4.
        mirrored.x = 2.0f * pPoint->point.x - x;
        mirrored.y = 2.0f * pPoint->point.y - y;
    }
    // If the typed position makes x run backwards, the reload brings back the last valid points.
    if (!CommitPoints())
        LoadPointsFromCurve();
}

// ---- mouse ----

void CSplineEditModel::MousePress(EButton eButton, int nX, int nY)
{
    if (m_bDisabled || m_pSplineProperty == nullptr)
        return;
    const int nYUp = m_nHeight - nY;
    const bool bAlt = Alt();
    if (eButton == ButtonLeft && !bAlt)
    {
        m_nPressX = m_nLastX = nX;
        m_nPressY = m_nLastY = nYUp;
        m_vecLockOffset = {};
        m_vecMouse = PixelToCurve(nX, nYUp);
        // A press during scaling just ends it and keeps the scaled curve; no drag or selection
        // starts from it.
        if (m_bScaling)
        {
            m_bScaling = false;
            Repaint();
            return;
        }
        if (IsDrawnCurve())
        {
            // The stroke's undo step comes before its first paint.
            RecordUndo();
            // Equal ends paint a dot, so a click without movement leaves a mark too.
            DrawStroke(m_vecMouse, m_vecMouse);
        }
        m_bLeftPressed = true;
        // The band is merely armed here. It starts in MouseMove once the selection rule has found
        // no item under the mouse.
        m_bRubberBandArmed = true;
        // MouseRelease tells a click from a drag by this flag.
        m_bMoved = false;
        return;
    }
    if (eButton == ButtonMiddle || (eButton == ButtonLeft && bAlt))
    {
        m_nLastX = nX;
        m_nLastY = nYUp;
        m_vecMouse = PixelToCurve(nX, nYUp);
        if (m_bScaling)
        {
            m_bScaling = false;
            Repaint();
            return;
        }
        TakeFocus();
        // m_bLeftPressed is left alone: pressing the middle button while the left one is held sets
        // both flags, which MouseMove treats as a zoom.
        m_bPanning = true;
    }
}

// Moves the handles in opposite directions, which keeps them symmetric about the point. A second
// call with negated distances takes the step back.
void CSplineEditModel::MoveHandleAndMirror(SEditHandle& dragged, SEditHandle& other, float dx, float dy)
{
    dragged.x += dx;
    dragged.y += dy;
    other.x -= dx;
    other.y -= dy;
}

void CSplineEditModel::MouseMove(int nX, int nY)
{
    if (m_bDisabled || m_pSplineProperty == nullptr)
        return;
    const int nYUp = m_nHeight - nY;
    const int dpx = nX - m_nLastX, dpy = nYUp - m_nLastY;
    // Stored before the early returns below, so the distance of an ignored move is not added to
    // the next one.
    m_nLastX = nX;
    m_nLastY = nYUp;
    const float fW = static_cast<float>(m_nWidth), fH = static_cast<float>(m_nHeight);
    float dx = (m_fXMax - m_fXMin) * static_cast<float>(dpx) / fW;
    float dy = (m_fYMax - m_fYMin) * static_cast<float>(dpy) / fH;

    if (Shift())
    {
        // While an axis is locked, the suppressed travel collects in m_vecLockOffset; letting go
        // of Shift adds it back, so the item catches up with the mouse.
        if (m_bLockHorizontal)
        {
            m_vecLockOffset.y += dy;
            dy = 0.0f;
        }
        else if (m_bLockVertical)
        {
            m_vecLockOffset.x += dx;
            dx = 0.0f;
        }
        else
        {
            // The axis is chosen by the distance from the press: 30 pixels across and 4 up locks
            // to horizontal, a tie to vertical. The sideways drift since the press is subtracted
            // from this move, which returns the item to its starting line.
            const int nDx = nX - m_nPressX, nDy = nYUp - m_nPressY;
            if (std::abs(nDx) > std::abs(nDy))
            {
                m_bLockHorizontal = true;
                m_vecLockOffset.y = (m_fYMax - m_fYMin) * static_cast<float>(nDy) / fH;
                dy -= m_vecLockOffset.y;
            }
            else
            {
                m_bLockVertical = true;
                m_vecLockOffset.x = (m_fXMax - m_fXMin) * static_cast<float>(nDx) / fW;
                dx -= m_vecLockOffset.x;
            }
        }
    }
    else
    {
        m_bLockHorizontal = m_bLockVertical = false;
        dx += m_vecLockOffset.x;
        dy += m_vecLockOffset.y;
        m_vecLockOffset = {};
    }

    m_vecMouse = PixelToCurve(nX, nYUp);
    // After a scale step the next move just updates the stored positions, so its travel does not
    // count towards the scale.
    if (m_bIgnoreNextMove)
    {
        m_bIgnoreNextMove = false;
        return;
    }

    bool bRepaint = true;
    // The first move after a context menu is not taken as a drag, even if the left button counts
    // as pressed.
    if (m_bLeftPressed && !m_bMenuClosed)
    {
        if (m_bPanning)
        {
            bool bReversePan = false, bReverseZoom = false;
            ReverseFlags(bReversePan, bReverseZoom);
            const int nStep = bReverseZoom ? -dpy : dpy;
            // One pixel changes the range by one percent; 10 pixels up give a factor of 1.1 unless
            // zoom is reversed. Once the larger side of the range is down to 0.1, only zooming out
            // is let through.
            if (nStep > 0 || std::max(m_fXMax - m_fXMin, m_fYMax - m_fYMin) > 0.1f)
                ZoomAboutCentre(1.0f + static_cast<float>(nStep) * 0.01f);
            else
                bRepaint = false;
            // Tells the release that the points did not change, so it skips the commit.
            m_bZoomDragged = true;
        }
        else if (IsDrawnCurve())
        {
            // Taking this event's distance off the mouse position gives the previous one, so
            // without an axis lock successive strokes join up. DrawStroke repaints by itself.
            DrawStroke(m_vecMouse - LumVector2{dx, dy}, m_vecMouse);
            bRepaint = false;
        }
        else
        {
            const bool bFirst = !m_bMoved;
            // The rule waits until the first move, so the item pressed on becomes selected before
            // anything is dragged, and a plain click is left to the release.
            if (bFirst)
                ApplySelectionRule(false);
            if (m_nCurrent >= 0)
            {
                if (bFirst)
                {
                    // Recorded on the first move alone, so a whole drag is one undo step, and a
                    // rubber band records none.
                    RecordUndo();
                    m_backupCurve.Assign(GetCurve());
                    m_bDragBackup = true;
                }
                SEditHandle* pCurrent = m_vecItems[static_cast<size_t>(m_nCurrent)];
                if (pCurrent->isHandle)
                {
                    SEditPoint& point = *pCurrent->owner;
                    const bool bOut = point.out.selected;
                    SEditHandle& dragged = bOut ? point.out : point.in;
                    SEditHandle& other = bOut ? point.in : point.out;
                    MoveHandleAndMirror(dragged, other, dx, dy);
                    // A handle stops at its last valid position, because the failed step is taken
                    // back at once.
                    if (!CommitPoints())
                        MoveHandleAndMirror(dragged, other, -dx, -dy);
                }
                else
                {
                    // Points, unlike handles, keep following the mouse through invalid positions,
                    // so one can be dragged past a neighbour and back; meanwhile the property
                    // holds its last valid curve.
                    bool bAnyMoved = false;
                    const size_t nLast = m_vecPoints.size() - 1;
                    for (size_t i = 0; i < m_vecPoints.size(); ++i)
                    {
                        SEditPoint& point = m_vecPoints[i];
                        if (!point.point.selected)
                            continue;
                        if (i == 0 && m_bProfileCurve && m_pSplineProperty->m_bLockFirstPoint)
                            continue;
                        // The first and last point move just up and down, which keeps the curve
                        // spanning its full x range.
                        const float ex = i == 0 || i == nLast ? 0.0f : dx;
                        if (ex == 0.0f && dy == 0.0f)
                            continue;
                        for (SEditHandle* pPart : {&point.point, &point.in, &point.out})
                        {
                            pPart->x += ex;
                            pPart->y += dy;
                        }
                        bAnyMoved = true;
                    }
                    if (bAnyMoved)
                        CommitPoints();  // the release repairs an invalid working copy
                    else
                        bRepaint = false;
                }
            }
            else if (m_bRubberBandArmed)
            {
                if (!m_bRubberBand)
                {
                    // The band starts where the first move lands, and its moving corner is kept
                    // inside the visible range.
                    m_fBandX0 = m_vecMouse.x;
                    m_fBandY0 = m_vecMouse.y;
                    m_bRubberBand = true;
                }
                m_fBandX1 = std::min(std::max(m_vecMouse.x, m_fXMin), m_fXMax);
                m_fBandY1 = std::min(std::max(m_vecMouse.y, m_fYMin), m_fYMax);
            }
            else
            {
                bRepaint = false;
            }
        }
    }
    else if (m_bPanning)
    {
        bool bReversePan = false, bReverseZoom = false;
        ReverseFlags(bReversePan, bReverseZoom);
        if (bReversePan)
        {
            dx = -dx;
            dy = -dy;
        }
        // The range moves against the drag, which keeps the same curve position under the mouse:
        // dragging right by 0.1 turns 0 to 1 into -0.1 to 0.9.
        m_fXMin -= dx;
        m_fXMax -= dx;
        m_fYMin -= dy;
        m_fYMax -= dy;
    }
    else if (m_bScaling)
    {
        // This move is dropped and the next is marked to be ignored as well, so scaling starts
        // with the third move after the menu command.
        if (m_bScaleSkipMove)
        {
            m_bScaleSkipMove = false;
            m_bIgnoreNextMove = true;
            return;
        }
        ScaleStep(static_cast<float>(dpy));
    }
    else
    {
        Hover(nX, nYUp);
    }

    if (HasFocus())
        UpdateCoordinateFields();
    m_bMoved = true;
    if (bRepaint)
        Repaint();
    m_bMenuClosed = false;
}

// Ten pixels up raise the factor from 1 to 1.2. Heights are worked out from the backup curve and
// not from the last step, so errors do not build up and a factor of 1 gives the original back.
// With reference 0.5 and factor 1.2, a height of 0.75 becomes 0.8.
void CSplineEditModel::ScaleStep(float dpy)
{
    m_fScaleFactor += dpy * 0.02f;
    // The factor stops at 0, where the points lie flat on the reference; below that the curve
    // would turn upside down.
    if (!s_bAllowNegativeScaling)
        m_fScaleFactor = std::max(m_fScaleFactor, 0.0f);
    const float f = m_fScaleFactor, ref = m_fScaleReference;
    const LumBezierSpline::ControlPointList& vBackup = m_backupCurve.GetControlPoints();
    for (size_t i = 0; i < m_vecPoints.size() && i < vBackup.size(); ++i)
    {
        const SLumControlPoint& cp = vBackup[i];
        SEditPoint& point = m_vecPoints[i];
        const float fNewY = ref + (cp.m_fY - ref) * f;
        if (s_bApplyScaleToHandles)
        {
            point.in.y = ref + (cp.m_fY - cp.m_fLength * cp.m_fTangentY - ref) * f;
            point.out.y = ref + (cp.m_fY + cp.m_fLength * cp.m_fTangentY - ref) * f;
        }
        else
        {
            // The handles shift with their point, so the slope stays the same while the heights
            // change.
            point.in.y += fNewY - point.point.y;
            point.out.y += fNewY - point.point.y;
        }
        point.point.y = fNewY;
    }
    CommitPoints();
    LoadPointsFromCurve();
    m_bIgnoreNextMove = true;
}

void CSplineEditModel::Hover(int nX, int nYUp)
{
    m_nHovered = -1;
    // A squared distance: an item is hit when nearer than 10 pixels. One that is 6 and 7 pixels
    // off (85) counts, 6 and 8 (100) does not. On a tie the earlier item wins, so a point beats
    // its own handles.
    float fBest = 100.0f;
    for (size_t i = 0; i < m_vecItems.size(); ++i)
    {
        SEditHandle* pItem = m_vecItems[i];
        pItem->hovered = false;
        if (!pItem->visible)
            continue;
        const LumVector2 p = CurveToPixel(pItem->x, pItem->y);
        const float dx = p.x - static_cast<float>(nX), dy = p.y - static_cast<float>(nYUp);
        const float d2 = dx * dx + dy * dy;
        if (d2 < fBest)
        {
            fBest = d2;
            m_nHovered = static_cast<int>(i);
        }
    }
    if (m_nHovered >= 0)
        m_vecItems[static_cast<size_t>(m_nHovered)]->hovered = true;
}

void CSplineEditModel::MouseRelease(EButton eButton)
{
    if (m_bDisabled || m_pSplineProperty == nullptr)
        return;
    if (eButton == ButtonLeft)
    {
        if (m_bPanning)
        {
            m_bPanning = false;
            FinishGesture();
        }
        m_bLeftPressed = false;
        // No movement since the press means a click, where Ctrl toggles the item.
        if (!m_bMoved)
            ApplySelectionRule(true);
        else if (!m_bRubberBand && !m_bZoomDragged)
        {
            // Point drags may end in an invalid order; the reload then returns the points to the
            // last curve that was accepted.
            if (!CommitPoints())
                LoadPointsFromCurve();
        }
        m_bZoomDragged = false;
        FinishGesture();
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestPropertyBarRefresh(false, false);
        return;
    }
    if (eButton == ButtonMiddle)
        m_bPanning = false;
    FinishGesture();
}

// Can run twice for one release. The first call clears m_bRubberBand, so the second does not
// toggle the banded points again.
void CSplineEditModel::FinishGesture()
{
    if (m_bRubberBand)
    {
        const bool bCtrl = Ctrl();
        // Alt is read at the release, since a press with Alt down pans instead. A band at most
        // 0.001 wide is treated as a selection, which avoids zooming into an almost empty range.
        if (Alt() && std::fabs(m_fBandX1 - m_fBandX0) > 0.001f)
        {
            m_fXMin = std::min(m_fBandX0, m_fBandX1);
            m_fXMax = std::max(m_fBandX0, m_fBandX1);
            m_fYMin = std::min(m_fBandY0, m_fBandY1);
            m_fYMax = std::max(m_fBandY0, m_fBandY1);
        }
        else
        {
            const float x0 = std::min(m_fBandX0, m_fBandX1), x1 = std::max(m_fBandX0, m_fBandX1);
            const float y0 = std::min(m_fBandY0, m_fBandY1), y1 = std::max(m_fBandY0, m_fBandY1);
            for (SEditHandle* pItem : m_vecItems)
            {
                if (pItem->isHandle)
                {
                    pItem->selected = false;
                    continue;
                }
                const bool bInside = pItem->x >= x0 && pItem->x <= x1 && pItem->y >= y0 && pItem->y <= y1;
                // With Ctrl the points inside are toggled and the rest left alone; without it the
                // band replaces the selection. Points on the edge count as inside.
                if (bInside)
                    pItem->selected = bCtrl ? !pItem->selected : true;
                else if (!bCtrl)
                    pItem->selected = false;
            }
        }
    }
    m_bRubberBand = false;
    if (!m_bPanning && !m_bLeftPressed)
        Repaint();
    m_bDragBackup = false;
    m_bRubberBandArmed = false;
    m_bLockHorizontal = m_bLockVertical = false;
}

// Uses the same comparison as BuildCurve, so the neighbours read here are the ones that the insert
// lands between. With points at 0, 0.5 and 1, x 0.5 gives 2 and x 1 gives the size, 3.
int CSplineEditModel::InsertIndex(float x) const
{
    for (size_t i = 0; i < m_vecPoints.size(); ++i)
        if (m_vecPoints[i].point.x > x)
            return static_cast<int>(i);
    return static_cast<int>(m_vecPoints.size());
}

void CSplineEditModel::MouseDoubleClick(int nX, int nY)
{
    if (m_bDisabled || m_pSplineProperty == nullptr)
        return;
    // The first click of the pair has already set the current item, so a double click on a point
    // toggles its handles and one on empty space goes on below.
    if (m_nCurrent != -1)
    {
        ToggleHandles();
    }
    else
    {
        const LumVector2 mouse = PixelToCurve(nX, m_nHeight - nY);
        bool bInserted = false;
        if (mouse.x > 0.0f && mouse.x < 1.0f)
        {
            const float v = GetCurve().SampleValue(mouse.x);
            // Within 0.05 in curve units, whatever the zoom. The point takes the curve's own
            // height and not the mouse's.
            if (std::fabs(mouse.y - v) < 0.05f)
            {
                SLumControlPoint cp;
                cp.m_fX = mouse.x;
                cp.m_fY = v;
                const LumBezierSpline trial = BuildCurve({cp}, mouse.x);
                if (IsValidCurve(trial))
                {
                    ReplaceCurve(trial);
                    bInserted = true;
                }
            }
        }
        if (!bInserted)
            ZoomToFit(false);
    }
    Repaint();
    // The release that follows then counts as a click and commits nothing.
    m_bMoved = false;
}

// m_bDisabled is not consulted, so the view of a disabled editor still zooms. A delta of 120 asks
// for a factor of 1.12, which ZoomAboutCentre may limit.
void CSplineEditModel::Wheel(int nDelta)
{
    if (m_pSplineProperty == nullptr)
        return;
    bool bReversePan = false, bReverseZoom = false;
    ReverseFlags(bReversePan, bReverseZoom);
    if (bReverseZoom)
        nDelta = -nDelta;
    if (nDelta <= 0 && std::max(m_fXMax - m_fXMin, m_fYMax - m_fYMin) <= 0.1f)
        return;
    ZoomAboutCentre(1.0f + static_cast<float>(nDelta) * 0.001f);
    Repaint();
}

// ---- commands ----

LumBezierSpline CSplineEditModel::MakeToggleTrial() const
{
    // Shows what toggling would produce while leaving the working points as they are. A selected
    // point with handles gets length 0, one without gets a level tangent of length 0.05; keep this
    // in step with ToggleHandles.
    LumBezierSpline trial;
    for (const SEditPoint& point : m_vecPoints)
    {
        const LumVector2 offset{point.out.x - point.point.x, point.out.y - point.point.y};
        const float fLength = Length(offset);
        if (point.point.selected)
            trial.AddControlPoint({point.point.x, point.point.y}, {1.0f, 0.0f}, point.hasHandles ? 0.0f : 0.05f);
        else if (point.hasHandles && fLength > 0.0f)
            trial.AddControlPoint({point.point.x, point.point.y}, offset * (1.0f / fLength), fLength);
        else
            trial.AddControlPoint({point.point.x, point.point.y}, {0.0f, 0.0f}, 0.0f);
    }
    return trial;
}

void CSplineEditModel::ToggleHandles()
{
    // Tested before the undo step, so a refused toggle leaves no trace.
    if (m_pSplineProperty == nullptr || !IsValidCurve(MakeToggleTrial()))
        return;
    RecordUndo();
    for (SEditPoint& point : m_vecPoints)
    {
        if (!point.point.selected)
            continue;
        // Switched point by point: in a mixed selection some points gain handles while others lose
        // them.
        point.hasHandles = !point.hasHandles;
        point.in.visible = point.out.visible = point.hasHandles;
        if (point.hasHandles)
        {
            point.in.x = point.point.x - 0.05f;
            point.in.y = point.point.y;
            point.out.x = point.point.x + 0.05f;
            point.out.y = point.point.y;
        }
    }
    CommitPoints();
    LoadPointsFromCurve();
}

// An empty spline means that the insert is impossible here. The result can also be invalid when
// the new points overlap a neighbour, so callers have to test it.
LumBezierSpline CSplineEditModel::MakeInsertTrial(EInsert eKind)
{
    const float mx = m_vecMouse.x, my = m_vecMouse.y;
    if (!(mx > 0.0f && mx < 1.0f) || m_pSplineProperty == nullptr)
        return LumBezierSpline();
    const int nAt = InsertIndex(mx);
    // The step needs a height on either side, so the place must lie between two existing points.
    if (nAt == 0 || nAt >= static_cast<int>(m_vecPoints.size()))
        return LumBezierSpline();
    const float fPrev = m_vecPoints[static_cast<size_t>(nAt - 1)].point.y;
    const float fNext = m_vecPoints[static_cast<size_t>(nAt)].point.y;
    auto cp = [](float x, float y, float fLength) {
        SLumControlPoint point;
        point.m_fX = x;
        point.m_fY = y;
        point.m_fLength = fLength;
        return point;
    };
    std::vector<SLumControlPoint> vInsert;
    switch (eKind)
    {
    case InsertPoint: vInsert = {cp(mx, my, 0.05f)}; break;
    case InsertCollapsed: vInsert = {cp(mx, my, 0.0f)}; break;
    // Two points 0.005 apart, at the heights of the left and right neighbour. At x 0.5 they go to
    // 0.4975 and 0.5025.
    case InsertStep: vInsert = {cp(mx - 0.0025f, fPrev, 0.0f), cp(mx + 0.0025f, fNext, 0.0f)}; break;
    case InsertPulse:
    {
        // Both feet of the pulse use this one height. At x 0.5 the feet are at 0.49 and 0.51 and
        // the top runs from 0.4925 to 0.5075 at the mouse's height.
        const float h = GetCurve().SampleValue(mx - 0.005f);
        vInsert = {cp(mx - 0.01f, h, 0.0f), cp(mx - 0.0075f, my, 0.0f), cp(mx + 0.0075f, my, 0.0f),
                   cp(mx + 0.01f, h, 0.0f)};
        break;
    }
    }
    return BuildCurve(vInsert, mx);
}

void CSplineEditModel::CopyCurve()
{
    if (m_pSplineProperty != nullptr)
        g_curveClipboard.Assign(GetCurve());
}

void CSplineEditModel::PasteCurve()
{
    if (m_pSplineProperty == nullptr || g_curveClipboard.GetControlPoints().empty())
        return;
    // A curve whose x does not rise would break the edited curve; a hand-drawn one is kept by
    // its samples.
    if (!ClipboardPastable())
        return;
    RecordUndo();
    GetCurve().Assign(g_curveClipboard);
    // Without this reload the next commit would write the old points over the pasted curve.
    LoadPointsFromCurve();
    if (m_pDialog != nullptr)
        m_pDialog->OnCurveChanged(!g_curveClipboard.IsConstantOne());
    Repaint();
}

void CSplineEditModel::DeleteSelectedPoints(bool bFromMenu)
{
    if (m_pSplineProperty == nullptr)
        return;
    // The menu records at once, while the key records when it meets the first point to delete, so
    // pressing it with nothing to remove adds no undo step.
    if (bFromMenu)
        RecordUndo();
    bool bRecorded = bFromMenu;
    // Starts at 1 and stops before the last entry, so the end points survive even when selected.
    for (size_t i = 1; i + 1 < m_vecPoints.size();)
    {
        if (!m_vecPoints[i].point.selected)
        {
            ++i;
            continue;
        }
        if (!bRecorded)
        {
            RecordUndo();
            bRecorded = true;
        }
        m_vecPoints.erase(m_vecPoints.begin() + static_cast<std::ptrdiff_t>(i));
        i = 1;
    }
    // Erasing shifts the points in memory and leaves the item and owner pointers stale, so this
    // comes before anything that uses them.
    RebuildItems();
    CommitPoints();
    LoadPointsFromCurve();
}

// Does not record undo; the menu command does so first. The selection stays with the list
// positions and does not follow the moved points.
void CSplineEditModel::FlipHorizontally()
{
    const size_t n = m_vecPoints.size();
    if (n == 0)
        return;
    struct SOld
    {
        float x, y, ox, oy;
        bool hasHandles;
    };
    // The old values are copied first, because the swaps below overwrite points that are still to
    // be read.
    std::vector<SOld> vOld;
    for (const SEditPoint& point : m_vecPoints)
        vOld.push_back({point.point.x, point.point.y, point.out.x - point.point.x, point.out.y - point.point.y,
                        point.hasHandles});
    auto set = [this](size_t i, float x, float y, float ox, float oy, bool bHandles) {
        SEditPoint& point = m_vecPoints[i];
        point.point.x = x;
        point.point.y = y;
        point.out.x = x + ox;
        point.out.y = y + oy;
        point.in.x = x - ox;
        point.in.y = y - oy;
        point.hasHandles = bHandles;
        point.in.visible = point.out.visible = bHandles;
    };
    if (n >= 2)
    {
        // The end points trade heights but keep their own x. Mirroring swaps the in and out sides
        // of a tangent, so the x offset stays and just the y offset changes sign.
        const SOld& first = vOld.front();
        const SOld& last = vOld.back();
        set(0, first.x, last.y, last.ox, -last.oy, last.hasHandles);
        set(n - 1, last.x, first.y, first.ox, -first.oy, first.hasHandles);
        // Works inwards in pairs and maps x to 1 - x: inner points at 0.2 and 0.7 end up at 0.3
        // and 0.8, still in rising order.
        for (size_t i = 1; i < n / 2; ++i)
        {
            const SOld& a = vOld[i];
            const SOld& b = vOld[n - 1 - i];
            set(i, 1.0f - b.x, b.y, b.ox, -b.oy, b.hasHandles);
            set(n - 1 - i, 1.0f - a.x, a.y, a.ox, -a.oy, a.hasHandles);
        }
    }
    // An odd count leaves a middle point without a partner; it is mirrored by itself.
    if (n % 2 == 1)
    {
        const SOld& m = vOld[n / 2];
        set(n / 2, 1.0f - m.x, m.y, m.ox, -m.oy, m.hasHandles);
    }
    CommitPoints();
    LoadPointsFromCurve();
}

void CSplineEditModel::FlipVertically()
{
    // Handles are reflected along with their points, so they stay symmetric: 0.3 becomes 0.7 for
    // either. The x values do not change.
    for (SEditHandle* pItem : m_vecItems)
        pItem->y = 1.0f - pItem->y;
    CommitPoints();
    LoadPointsFromCurve();
}

// Only sets the scene; the moves that follow do the scaling until a press or a context menu ends
// it. The single undo step here covers the whole gesture.
void CSplineEditModel::StartScaling(float fReference)
{
    m_fScaleReference = fReference;
    RecordUndo();
    m_fScaleFactor = 1.0f;
    m_backupCurve.Assign(GetCurve());
    m_bScaleSkipMove = true;
    m_bScaling = true;
}

void CSplineEditModel::DrawStroke(LumVector2 a, LumVector2 b)
{
    if (m_pSplineProperty == nullptr)
        return;
    a.x = std::min(std::max(a.x, 0.0f), 1.0f);
    b.x = std::min(std::max(b.x, 0.0f), 1.0f);
    // The table is filled from left to right, so a stroke drawn leftwards is turned round.
    if (b.x < a.x)
        std::swap(a, b);
    // The table is read at x times 999: strokes are written where they are read back.
    const int nLastEntry = LumBezierSpline::kSampleCount - 1;
    // The ends are widened by half an entry before truncation. A dot at x 0.5 gives 499 and 500,
    // so n is 2 and the loop writes entries 499 to 501, which leaves no gap between strokes.
    const int i0 = std::min(std::max(static_cast<int>(a.x * 999.0f - 0.5f), 0), nLastEntry);
    const int i1 = std::min(std::max(static_cast<int>(b.x * 999.0f + 0.5f), 0), nLastEntry);
    const int n = i1 - i0 + 1;
    const bool bClamp = ClampFlag();
    std::vector<LumVector2> vSamples;
    for (int k = 0; k <= n; ++k)
    {
        // The loop runs one past n, so it has to stop at the end of the table.
        if (i0 + k >= LumBezierSpline::kSampleCount)
            break;
        const float t = static_cast<float>(k) / static_cast<float>(n);
        LumVector2 p = a + (b - a) * t;
        if (bClamp)
            p.y = std::min(std::max(p.y, 0.0f), 1.0f);
        vSamples.push_back(p);
    }
    GetCurve().WriteFrozenSamples(i0, vSamples);
    Repaint();
}

// Keys are handled without looking at m_bDisabled. A has two uses: with Ctrl it selects the
// points, alone it zooms to the whole curve.
void CSplineEditModel::KeyPress(EKey eKey, bool bControl)
{
    if (m_pSplineProperty == nullptr)
        return;
    switch (eKey)
    {
    case KeyA:
        if (bControl)
            SelectAllPoints();
        else
            ZoomToFit(false);
        break;
    case KeyC:
        if (bControl)
            CopyCurve();
        break;
    case KeyV:
        if (bControl)
            PasteCurve();
        break;
    case KeyH: ToggleHandles(); break;
    case KeyZ: ZoomToFit(true); break;
    case KeyDelete: DeleteSelectedPoints(false); break;
    case KeyOther: break;
    }
    Repaint();
}

// ---- context menu ----

bool CSplineEditModel::PrepareContextMenu(int nX, int nY, std::vector<SCurveMenuEntry>& vEntries)
{
    vEntries.clear();
    if (m_bDisabled || m_pSplineProperty == nullptr)
        return false;
    // Kept for the commands: the inserts and "From here" use this position and not the one the
    // mouse has when an entry is picked.
    m_vecMouse = PixelToCurve(nX, m_nHeight - nY);
    // A right click during scaling ends it and shows no menu, hence false.
    if (m_bScaling)
    {
        m_bScaling = false;
        Repaint();
        return false;
    }
    m_bMenuClosed = true;
    auto add = [&vEntries](int nData, const std::string& text, bool bEnabled) {
        SCurveMenuEntry entry;
        // A disabled entry carries -1, which RunMenuCommand turns into a plain repaint.
        entry.m_nData = bEnabled ? nData : -1;
        entry.m_strText = text;
        entry.m_bEnabled = bEnabled;
        vEntries.push_back(entry);
    };
    auto separator = [&vEntries] {
        SCurveMenuEntry entry;
        entry.m_bSeparator = true;
        vEntries.push_back(entry);
    };
    const bool bPaste = ClipboardPastable() && !g_curveClipboard.GetControlPoints().empty();
    // Remembered for RunMenuCommand, so that the chosen code is read against the menu that was
    // actually shown.
    m_bMenuDrawn = IsDrawnCurve();
    if (m_bMenuDrawn)
    {
        add(kDrawnCopy, "Copy curve\tCtrl-C", true);
        add(kDrawnPaste, "Paste curve\tCtrl-V", bPaste);
        separator();
        add(kDrawnZoomAll, "Zoom all\tA", true);
        add(kDrawnZoomSelected, "Zoom selected\tZ", true);
        return true;
    }

    // The point under the mouse joins the selection, and the loop after it drops the handles, so
    // the commands act on points alone.
    if (m_nHovered >= 0)
        m_vecItems[static_cast<size_t>(m_nHovered)]->selected = true;
    for (SEditHandle* pItem : m_vecItems)
        if (pItem->isHandle)
            pItem->selected = false;
    Repaint();

    bool bAnySelected = false, bInteriorSelected = false;
    for (size_t i = 0; i < m_vecPoints.size(); ++i)
        if (m_vecPoints[i].point.selected)
        {
            bAnySelected = true;
            bInteriorSelected = bInteriorSelected || (i > 0 && i + 1 < m_vecPoints.size());
        }
    // The tested curves are kept until a command is picked, so the command applies what was
    // checked here.
    m_toggleTrial = MakeToggleTrial();
    const bool bToggle = bAnySelected && IsValidCurve(m_toggleTrial);
    for (int k = 0; k < 4; ++k)
    {
        // Checked before the copy: copying an empty curve gives the constant one.
        const LumBezierSpline trial = MakeInsertTrial(static_cast<EInsert>(k));
        m_abTrialValid[k] = IsValidCurve(trial);
        m_aTrials[k] = trial;
    }

    add(kSelectAll, "Select all control points\tCtrl-A", true);
    add(kCopy, "Copy curve\tCtrl-C", true);
    add(kPaste, "Paste curve\tCtrl-V", bPaste);
    separator();
    add(kZoomAll, "Zoom all\tA", true);
    add(kZoomSelected, "Zoom selected\tZ", true);
    separator();
    add(kToggleHandles, bToggle ? "Collapse/expand handles\tH" : "Cannot collapse/expand handles\tH", bToggle);
    add(kMakeCyclical, "Make cyclical", true);
    add(kFlipH, "Flip curve horizontally", true);
    add(kFlipV, "Flip curve vertically", true);
    const char* const apszScale[] = {"From min", "From middle", "From max", "From curve min", "From curve middle",
                                     "From curve average", "From curve max", "From here"};
    {
        SCurveMenuEntry option;
        option.m_nSubmenu = 1;
        option.m_bCheckable = true;
        option.m_nData = kScaleHandles;
        option.m_strText = "Apply scale to handles";
        option.m_bChecked = s_bApplyScaleToHandles;
        vEntries.push_back(option);
        option.m_nData = kNegativeScaling;
        option.m_strText = "Allow negative scaling";
        option.m_bChecked = s_bAllowNegativeScaling;
        vEntries.push_back(option);
        separator();
        // The separator helper makes a top-level entry, so it is moved into the submenu
        // afterwards.
        vEntries.back().m_nSubmenu = 1;
        for (int k = 0; k < 8; ++k)
        {
            add(kScaleFirst + k, apszScale[k], true);
            vEntries.back().m_nSubmenu = 1;
        }
    }
    separator();
    add(kDelete, "Delete selected control points\tDEL", bInteriorSelected && m_vecPoints.size() >= 3);
    separator();
    // The row order has to match EInsert, because k picks the label, the trial and the command
    // code alike.
    const char* const apszInsert[4][2] = {{"Insert pulse to here", "Cannot insert pulse to here"},
                                          {"Insert step here", "Cannot insert step point here"},
                                          {"Insert point here", "Cannot insert point here"},
                                          {"Insert collapsed point here", "Cannot insert collapsed point here"}};
    for (int k = 0; k < 4; ++k)
    {
        add(kInsertFirst + k, apszInsert[k][m_abTrialValid[k] ? 0 : 1], m_abTrialValid[k]);
    }
    return true;
}

// Relies on the state left by the last PrepareContextMenu: the mouse position, the kind of menu
// and the tested trials.
void CSplineEditModel::RunMenuCommand(int nData)
{
    if (m_pSplineProperty == nullptr || nData < 0)
    {
        Repaint();
        return;
    }
    if (m_bMenuDrawn)
    {
        switch (nData)
        {
        case kDrawnCopy: CopyCurve(); break;
        case kDrawnPaste: PasteCurve(); break;
        case kDrawnZoomAll: ZoomToFit(false); break;
        case kDrawnZoomSelected: ZoomToFit(true); break;
        default: break;
        }
        Repaint();
        return;
    }
    if (nData >= kInsertFirst && nData <= kInsertLast)
    {
        if (m_abTrialValid[nData - kInsertFirst])
            ReplaceCurve(m_aTrials[nData - kInsertFirst]);
        Repaint();
        return;
    }
    if (nData >= kScaleFirst && nData <= kScaleLast)
    {
        // Serves "From here", the one scale code that falls through to default.
        float fReference = m_vecMouse.y;
        float fMin = 100000.0f, fMax = -100000.0f, fSum = 0.0f;
        for (const SEditPoint& point : m_vecPoints)
        {
            fMin = std::min(fMin, point.point.y);
            fMax = std::max(fMax, point.point.y);
            fSum += point.point.y;
        }
        float fCurveMax = -10000.0f;
        for (const SEditPoint& point : m_vecPoints)
            fCurveMax = std::max(fCurveMax, point.point.y);
        switch (nData)
        {
        case kScaleFirst: fReference = 0.0f; break;
        case kScaleFirst + 1: fReference = 0.5f; break;
        case kScaleFirst + 2: fReference = 1.0f; break;
        case kScaleFirst + 3: fReference = fMin; break;
        case kScaleFirst + 4: fReference = 0.5f * (fMin + fMax); break;
        // The average differs from the middle: heights 0, 0 and 0.9 average 0.3, while their
        // middle is 0.45. An empty list gives 0 and avoids the division.
        case kScaleFirst + 5:
            fReference = m_vecPoints.empty() ? 0.0f : fSum / static_cast<float>(m_vecPoints.size());
            break;
        case kScaleFirst + 6: fReference = fCurveMax; break;
        default: break;
        }
        StartScaling(fReference);
        Repaint();
        return;
    }
    switch (nData)
    {
    case kSelectAll: SelectAllPoints(); break;
    case kCopy: CopyCurve(); break;
    case kPaste: PasteCurve(); break;
    case kZoomAll: ZoomToFit(false); break;
    case kZoomSelected: ZoomToFit(true); break;
    case kToggleHandles:
        if (IsValidCurve(m_toggleTrial))
            ReplaceCurve(m_toggleTrial);
        break;
    case kMakeCyclical:
        RecordUndo();
        // This changes the property's curve directly, so the points are loaded from it before the
        // commit; the other way round, the commit would undo the change.
        if (GetCurve().MakeCyclic())
        {
            LoadPointsFromCurve();
            CommitPoints();
        }
        break;
    case kFlipH:
        RecordUndo();
        FlipHorizontally();
        break;
    case kFlipV:
        RecordUndo();
        FlipVertically();
        break;
    // Neither option touches the curve, so no undo is recorded; the next scale step reads the new
    // setting.
    case kScaleHandles: s_bApplyScaleToHandles = !s_bApplyScaleToHandles; break;
    case kNegativeScaling: s_bAllowNegativeScaling = !s_bAllowNegativeScaling; break;
    case kDelete: DeleteSelectedPoints(true); break;
    default: break;
    }
    Repaint();
}
