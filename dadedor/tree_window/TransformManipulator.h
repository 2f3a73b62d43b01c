#pragma once
// CTransformManipulator: the move, rotate and scale gizmo of the tree window. Its targets are
// the selected objects that have a transform (forces, collision objects, the light, the wind
// object, anchors); it shows the handles its flags allow (bits 0-2 move along X, Y, Z, bits 3-5
// turn about them, bits 6-8 scale along them) at the targets' centre, hit-tests them in window
// pixels and turns a drag into a change of every target's transform, with the grid's snap
// settings. A drag is one undo step. Handle ids: 1-3 move X, Y, Z; 4 move in the screen plane
// (the square at the centre, shown with all three move handles); 7-9 turn about X, Y, Z;
// 11-13 scale X, Y, Z (the display system chooses cursors by them).
//
// A screen-plane drag only records the mouse; the display system's animation tick applies it
// (ApplyScreenPlaneDrag), moving the targets to where the mouse lies on the plane through the
// drag's start point facing the viewer, and the frame ends with a line from the press to the
// mouse (DrawDragLine).
//
// Geometry and drags need no GL; Draw is TransformManipulatorDraw.cpp. GUI thread only.
#include <cstdint>
#include <vector>

#include "dadedor/3d_display_system/DisplaySystemHooks.h"
#include "dadedor/node_core/ViewParameters.h"
#include "lumcommon_source/LumVector.h"

class LumTransform;

class CTransformManipulator : public CTransformManipulatorBase
{
public:
    static constexpr int32_t kMoveHandles = 7;
    static constexpr int32_t kTurnHandles = 56;
    static constexpr int32_t kScaleHandles = 448;
    // The gizmo's arms are this many pixels long; a handle is hit within kPickPixels of it.
    static constexpr float kArmPixels = 80.0f;
    static constexpr float kPickPixels = 6.0f;

    enum EHandle : int32_t
    {
        HANDLE_NONE = 0,
        HANDLE_MOVE_X = 1,
        HANDLE_MOVE_Y = 2,
        HANDLE_MOVE_Z = 3,
        HANDLE_MOVE_SCREEN = 4,
        HANDLE_TURN_X = 7,
        HANDLE_TURN_Y = 8,
        HANDLE_TURN_Z = 9,
        HANDLE_SCALE_X = 11,
        HANDLE_SCALE_Y = 12,
        HANDLE_SCALE_Z = 13
    };

    void ClearDrag() override;
    // Grabs the handle under the pane position: records the undo step of every target.
    bool BeginDrag(SViewParameters& view, LumMouseState& mouse, int32_t nX, int32_t nY) override;
    // Moves, turns or scales the targets by the movement, snapped when the grid says so. A move
    // of a single target whose translation is locked does nothing.
    void Drag(SViewParameters& view, LumMouseState& mouse, float fDx, float fDy, const SSnapCache& snap) override;
    void ClearHover(SViewParameters& view) override { m_nHovered = HANDLE_NONE; }
    // The handle under the window position (0 for none); it becomes the hovered one.
    int32_t HitTestHandles(float fX, float fY, bool bFlag) override;
    // Keeps the selected objects that have a transform.
    void SetTargets(SViewParameters& view, const std::vector<LumDisplayObject*>& targets) override;
    void Draw(SViewParameters& view, bool bCurrentPane) override;
    // The line from the press to the mouse of a screen-plane drag, in window pixels.
    void DrawDragLine(int32_t nWidth, int32_t nHeight) override;
    // Moves the targets to the mouse's point on the drag plane (snapped per axis when the grid
    // snaps); true when a target moved. A single target whose translation is locked stays.
    bool ApplyScreenPlaneDrag() override;
    // Anchors with a node go to the point through the anchor (turning towards it in rotate
    // mode); other targets move there when they may be translated.
    void MoveTargetsToPoint(LumVector3 vecPoint) override;
    bool HasTargets() const override { return !m_vTargets.empty(); }
    bool HasActiveHandle() const override { return m_nActive != HANDLE_NONE; }
    int32_t GetActiveHandle() const override { return m_nActive; }
    int32_t GetHoveredHandle() const override { return m_nHovered; }
    bool ShowsHandles() const override { return !m_vTargets.empty() && m_nFlags != 0; }
    void SetHandleFlags(int32_t nFlags) override { m_nFlags = nFlags; }
    bool IsScreenPlaneDragging() const override { return m_bScreenPlane && m_nActive == HANDLE_MOVE_SCREEN; }

    int32_t GetHandleFlags() const { return m_nFlags; }
    const std::vector<LumDisplayObject*>& GetTargets() const { return m_vTargets; }
    // The targets' centre (world) and the arm length there for the view.
    LumVector3 GetCentre() const;
    float GetArmLength(const SViewParameters& view) const;
    // Whether a handle id is allowed by the flags and by every target's transform groups.
    bool IsHandleShown(int32_t nHandle) const;
    // The press and the mouse of a screen-plane drag in window pixels (y up).
    const LumVector3& GetDragStart() const { return m_vecPressPixel; }
    const LumVector3& GetDragMouse() const { return m_vecMousePixel; }
    // Half the side of the centre square, in pixels.
    static constexpr float kScreenHandlePixels = 6.0f;

private:
    static int AxisOf(int32_t nHandle);
    bool TranslateTargets(const LumVector3& vecOffset);
    void TurnTargets(int nAxis, float fDegrees);
    void ScaleTargets(int nAxis, float fFactor);
    float Snapped(float fValue, bool bSnap, float fStep) const;

    std::vector<LumDisplayObject*> m_vTargets;
    int32_t m_nFlags = kMoveHandles;
    int32_t m_nActive = HANDLE_NONE;
    int32_t m_nHovered = HANDLE_NONE;
    SViewParameters m_view;
    // The drag so far, before snapping, and what of it was applied.
    float m_fAccumulated = 0.0f;
    float m_fApplied = 0.0f;
    // The screen-plane drag: press and mouse pixels (z is the window depth of the start point),
    // the start point, the targets' translations at the press and the grid's snap.
    bool m_bScreenPlane = false;
    LumVector3 m_vecPressPixel;
    LumVector3 m_vecMousePixel;
    LumVector3 m_vecAnchor;
    std::vector<LumVector3> m_vStartTranslations;
    bool m_bSnap = false;
    float m_fSnapStep = 0.0f;
};
