#pragma once
// The editing model of the curve editor, without widgets or GL: a working copy of one curve's
// control points with their tangent handles, the view onto it, and the gestures that select,
// drag, insert and delete points, pan and zoom, scale and paint drawn curves. The edited curve
// is the own curve or one parent-level curve of a curve property; a change reaches the curve
// only when the result keeps x rising over 1001 samples (the validity rule), and every
// accepted change is reported to the host. The GL widget (CBezierSplineEditor) forwards its
// input here in pixels and draws what this holds. GUI thread only.
#include <string>
#include <vector>

#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumVector.h"

class CSplineProperty;

// What the editor asks of its dialog.
class CSplineEditHost
{
public:
    virtual ~CSplineEditHost() = default;
    // One "curve edit" undo step for every edited property.
    virtual void RecordCurveUndo() = 0;
    // After every accepted edit; bChanged: the curve now differs from the constant 1.
    virtual void OnCurveChanged(bool bChanged) = 0;
    virtual void SetCoordinateFields(bool bEnableX, float x, bool bEnableY, float y) = 0;
};

struct SEditPoint;

// One pickable item: a control point or one of its two handles.
struct SEditHandle
{
    float x = 0.0f, y = 0.0f;
    bool selected = false;
    bool hovered = false;
    bool isHandle = false;
    bool visible = true;
    SEditPoint* owner = nullptr;
};

// A control point of the working copy: the point, its in-handle and its out-handle.
struct SEditPoint
{
    SEditPoint()
    {
        in.isHandle = true;
        out.isHandle = true;
    }
    SEditHandle point, in, out;
    bool hasHandles = true;
};

// One entry of the context menu: its data code (-1: no action), text, enabled and check state.
struct SCurveMenuEntry
{
    int m_nData = -1;
    std::string m_strText;
    bool m_bEnabled = true;
    bool m_bSeparator = false;
    bool m_bCheckable = false;
    bool m_bChecked = false;
    int m_nSubmenu = 0;  // 1: an entry of the "Scale curve" submenu
};

class CSplineEditModel
{
public:
    enum EButton
    {
        ButtonLeft,
        ButtonRight,
        ButtonMiddle,
    };
    // The keys of the shortcuts.
    enum EKey
    {
        KeyA,
        KeyC,
        KeyV,
        KeyH,
        KeyZ,
        KeyDelete,
        KeyOther,
    };
    // The largest factor one zoom event may apply (and 1 / it).
    static constexpr float kMaxZoomStep = 2.0f;

    virtual ~CSplineEditModel() = default;

    // ---- binding (the dialog) ----
    // Binds the property (null allowed) and resets the gesture state and the selection; the
    // points are not reloaded.
    void SetProperty(CSplineProperty* pProperty, bool bProfileCurve, bool bDashed);
    void SetParentLevel(int nLevel);
    void LoadPointsFromCurve();
    // Writes the working copy to the curve when the result is valid; false (nothing changed)
    // otherwise. A drawn curve is only reported.
    bool CommitPoints();
    void ClearSelection();
    void ZoomToFit(bool bSelectedOnly);
    // The X and Y fields: x in 0..1, y in displayed units (the property's value times y).
    void SetSelectionPosition(float x, float y);
    void UpdateCoordinateFields();
    // The edited curve; requires a bound property.
    LumBezierSpline& GetCurve();
    bool HasProperty() const { return m_pSplineProperty != nullptr; }
    // The curve is hand-drawn: its sample table is edited directly.
    bool IsDrawnCurve();
    // The clamp flag of the edited kind of curve.
    bool ClampFlag() const;

    // ---- input, in widget pixels (y from the top) ----
    void SetViewportSize(int nWidth, int nHeight);
    void MousePress(EButton eButton, int nX, int nY);
    void MouseMove(int nX, int nY);
    void MouseRelease(EButton eButton);
    void MouseDoubleClick(int nX, int nY);
    void Wheel(int nDelta);
    void KeyPress(EKey eKey, bool bControl);

    // ---- context menu ----
    // The right press: converts the position; while scaling only ends it (false: no menu).
    // Otherwise fills the entries of the menu to show (and selects the hovered item first).
    bool PrepareContextMenu(int nX, int nY, std::vector<SCurveMenuEntry>& vEntries);
    // Runs the chosen entry of the last prepared menu; -1 (nothing chosen) only repaints.
    void RunMenuCommand(int nData);

    // ---- curve-wide commands ----
    void CopyCurve();
    void PasteCurve();
    void ToggleHandles();
    void SelectAllPoints();
    // Erases the selected interior points (never the first or the last); from the menu the
    // undo step is recorded up front, from the keys at the first erase.
    void DeleteSelectedPoints(bool bFromMenu);
    void FlipHorizontally();
    void FlipVertically();
    void StartScaling(float fReference);
    // Paints the drawn curve's samples between a and b (curve units).
    void DrawStroke(LumVector2 a, LumVector2 b);

    // ---- view mapping ----
    LumVector2 PixelToCurve(int nX, int nYFromBottom) const;
    // An item's position in pixels, y from the bottom.
    LumVector2 CurveToPixel(float x, float y) const;

    // Trial curves of the context menu at the mouse (empty when not 0 < mx < 1).
    enum EInsert
    {
        InsertPulse,
        InsertStep,
        InsertPoint,
        InsertCollapsed,
    };
    LumBezierSpline MakeInsertTrial(EInsert eKind);
    LumBezierSpline MakeToggleTrial() const;
    static bool IsValidCurve(const LumBezierSpline& curve);

    // ---- editor-wide options (shared by every editor) ----
    static bool s_bApplyScaleToHandles;
    static bool s_bAllowNegativeScaling;

    // ---- the working copy, the view and the gesture state ----
    CSplineProperty* m_pSplineProperty = nullptr;
    bool m_bProfileCurve = true;
    bool m_bDashedCurve = true;
    CSplineEditHost* m_pDialog = nullptr;
    std::vector<SEditPoint> m_vecPoints;
    std::vector<SEditHandle*> m_vecItems;
    int m_nHovered = -1;
    int m_nCurrent = -1;
    bool m_bMoved = false;
    bool m_bDragBackup = false;
    bool m_bRubberBandArmed = false;
    float m_fXMin = 0.0f, m_fXMax = 1.0f, m_fYMin = 0.0f, m_fYMax = 1.0f;
    bool m_bRubberBand = false;
    float m_fBandX0 = 0.0f, m_fBandY0 = 0.0f, m_fBandX1 = 0.0f, m_fBandY1 = 0.0f;
    LumVector2 m_vecMouse;
    LumBezierSpline m_backupCurve;
    int m_nLastX = 0, m_nLastY = 0;    // pixels, y from the bottom
    int m_nPressX = 0, m_nPressY = 0;  // pixels, y from the bottom
    LumVector2 m_vecLockOffset;
    bool m_bLeftPressed = false;
    bool m_bMenuClosed = false;
    bool m_bPanning = false;
    bool m_bZoomDragged = false;
    bool m_bScaling = false;
    bool m_bScaleSkipMove = false;
    float m_fScaleFactor = 1.0f;
    float m_fScaleReference = 0.0f;
    bool m_bIgnoreNextMove = false;
    bool m_bLockHorizontal = false;
    bool m_bLockVertical = false;
    bool m_bDisabled = true;
    int m_nParentLevel = 0;
    float m_fResolution = 0.0f;
    int m_nWidth = 1, m_nHeight = 1;

protected:
    // The widget repaints (schedules an update).
    virtual void Repaint() {}
    // The widget takes the keyboard focus; whether it has it.
    virtual void TakeFocus() {}
    virtual bool HasFocus() const { return false; }

private:
    void RebuildItems();
    // The curve of the working copy, with extra points inserted before the first point whose
    // x is above fInsertX (none when vInsert is empty).
    LumBezierSpline BuildCurve(const std::vector<SLumControlPoint>& vInsert = {}, float fInsertX = 0.0f) const;
    void ApplySelectionRule(bool bClick);
    void FinishGesture();
    void RecordUndo();
    void MoveHandleAndMirror(SEditHandle& dragged, SEditHandle& other, float dx, float dy);
    void ScaleStep(float dpy);
    void Hover(int nX, int nY);
    void ZoomAboutCentre(float f);
    void ReplaceCurve(const LumBezierSpline& trial);
    int InsertIndex(float x) const;
    float DisplayedValue() const;

    bool m_bMenuDrawn = false;  // the last prepared menu was the drawn curve's
    LumBezierSpline m_aTrials[4];
    bool m_abTrialValid[4] = {false, false, false, false};
    LumBezierSpline m_toggleTrial;
};
