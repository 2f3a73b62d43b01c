#pragma once
// What the 3-D display system asks of the layers above it, as narrow interfaces with neutral
// defaults: the tree window that owns it (C3dDisplayOwner: overlay, hand drawing, pending
// click mode, stroke settings, cursors), its two in-scene manipulators (the transform and
// property manipulators) and the drawing side of the tree model (C3dModelHooks: the colour
// pick, the shader camera constants, the ground and background programs, hover and drop
// state). The tree window fills them; until it does, the defaults draw and pick nothing of
// their own, and a display system works with its registered display objects alone.
// Threads: GUI thread only.
#include <cstdint>
#include <vector>

#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumVector.h"

class CNode;
class LumDisplayObject;
class LumMouseState;
struct SRenderModeProgram;
struct SViewParameters;

// Cursors the display system shows on the owner's widget.
enum class EViewCursor : int32_t
{
    Arrow,
    SizeAll,
    Rotate,
    SplitHorizontal,  // Qt cursor shape 12: the vertical divider
    SplitVertical     // Qt cursor shape 11: the horizontal divider
};

// The snap settings copied from the current pane's grid at every press.
struct SSnapCache
{
    bool m_bTranslation = false;
    float m_fTranslation = 1.0f;
    bool m_bRotation = false;
    float m_fRotation = 5.0f;
    bool m_bScale = false;
    float m_fScale = 0.1f;
};

class C3dDisplayOwner
{
public:
    virtual ~C3dDisplayOwner() = default;
    virtual bool GetShowOverlay() { return true; }
    // Space bar held and hand drawing allowed.
    virtual bool IsHandDrawing() { return false; }
    // 0 none, 1 and others.
    virtual int32_t GetPendingClickMode() { return 0; }
    virtual void GetStrokeSettings(int32_t& nValue, float& fFirst, float& fSecond)
    {
        nValue = 0;
        fFirst = fSecond = 0.0f;
    }
    virtual void SetViewCursor(EViewCursor eCursor) {}
};

class CTransformManipulatorBase
{
public:
    virtual ~CTransformManipulatorBase() = default;
    virtual void ClearDrag() {}
    virtual bool BeginDrag(SViewParameters& view, LumMouseState& mouse, int32_t nX, int32_t nY) { return false; }
    virtual void Drag(SViewParameters& view, LumMouseState& mouse, float fDx, float fDy, const SSnapCache& snap) {}
    virtual void ClearHover(SViewParameters& view) {}
    virtual int32_t HitTestHandles(float fX, float fY, bool bFlag) { return 0; }
    virtual void SetTargets(SViewParameters& view, const std::vector<LumDisplayObject*>& targets) {}
    virtual void Draw(SViewParameters& view, bool bCurrentPane) {}
    virtual void DrawDragLine(int32_t nWidth, int32_t nHeight) {}
    virtual bool ApplyScreenPlaneDrag() { return false; }
    virtual void MoveTargetsToPoint(LumVector3 vecPoint) {}
    virtual bool HasTargets() const { return false; }
    virtual bool HasActiveHandle() const { return false; }
    virtual int32_t GetActiveHandle() const { return 0; }
    virtual int32_t GetHoveredHandle() const { return 0; }
    virtual bool ShowsHandles() const { return false; }
    // 56: the rotate handles.
    virtual void SetHandleFlags(int32_t nFlags) {}
    virtual bool IsScreenPlaneDragging() const { return false; }
};

class CPropertyManipulatorBase
{
public:
    virtual ~CPropertyManipulatorBase() = default;
    virtual bool BeginDrag(SViewParameters& view, int32_t nX, int32_t nY) { return false; }
    virtual bool Drag(SViewParameters& view, int32_t nX, int32_t nY, float fDx, float fDy) { return false; }
    virtual bool EndDrag() { return false; }
    virtual bool HoverHandles(float fX, float fY, SViewParameters& view) { return false; }
    virtual void Draw(SViewParameters& view, bool bCurrentPane) {}
    virtual void SetTargets(bool bHoveredSet, CNode* pNode, bool bCursorValid,
                            const std::vector<LumDisplayObject*>& targets, float fValue)
    {
    }
    virtual void RemoveObject(LumDisplayObject* pObject) {}
    virtual void SetNodeEditMode(bool bNodes) {}
    virtual int32_t GetEditMode() { return 0; }
    virtual bool IsEditingProfile() { return false; }
    virtual void AdjustBrushSize(float fDelta) {}
    virtual CNode* GetHoveredNode() { return nullptr; }
    // Its active handle, or its hover flag while the second hover flag is clear.
    virtual bool IsHandleUnderMouse() { return false; }
    virtual bool IsDragging() { return false; }
    // The animation hook: no change.
    virtual bool Animate(double dSeconds) { return false; }
};

// The result of the model's colour pick at one pixel.
struct SModelPick
{
    LumDisplayObject* m_pGeneratorObject = nullptr;
    CNode* m_pNode = nullptr;
    float m_fDepth = 1.0f;

    bool IsHit() const { return m_pGeneratorObject != nullptr || m_pNode != nullptr; }
};

class C3dModelHooks
{
public:
    virtual ~C3dModelHooks() = default;
    // Draws the model in pick colours and reads the pixel; false (nothing hit) by default.
    virtual bool PickGeometry(SModelPick& result, const SViewParameters& view, int32_t nX, int32_t nY, bool bFlag)
    {
        return false;
    }
    virtual void SaveGeneratorSelection() {}
    virtual void SetShaderCameraConstants(const SViewParameters& view) {}
    virtual const SRenderModeProgram* GetGroundProgram() { return nullptr; }
    virtual const SRenderModeProgram* GetBackgroundProgram() { return nullptr; }
    virtual void GetLightMatrix(LumMatrix4& out) { out.SetIdentity(); }
    virtual bool IsIndicatorSuppressed() { return false; }
    virtual bool IsInViewEditingSuspended() { return false; }
    virtual void SetHoverObject(LumDisplayObject* pObject) {}
    virtual void SetDropNode(CNode* pNode) {}
    virtual void AddSelectedSceneObjects(std::vector<LumDisplayObject*>& vOut, LumDisplayObject* pExcept) {}
    virtual LumBoundingBox GetSelectedGeneratorsBox() { return {}; }
    virtual void IsolateNodes(CNode* pNode, bool bDescendants) {}
    // A click while the owner hand-draws hit the node at a world point, seen along the view
    // direction (the pick pass of the frame; the node is only valid during the call).
    virtual void OnHandDrawnStrokeStart(CNode* pNode, const LumVector3& vecPoint, const LumVector3& vecDirection) {}
    // The open stroke gained a point (world points, the first one the attachment point); the
    // node is the extended one, or null for the model's new hand-drawn node.
    virtual void OnHandDrawnStrokeChanged(CNode* pNode, const std::vector<LumVector3>& vPoints) {}
    // The select button was released while a stroke was open.
    virtual void OnHandDrawnStrokeEnd() {}
};
