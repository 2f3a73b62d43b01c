#pragma once
// CPropertyManipulator: the in-view property handles of the tree window. It asks the nodes
// under edit for their handle records (SPropertyHandle, filled by the node kinds), hit-tests
// them under the mouse, and turns a drag of one into a change of the value it is bound to: the
// mouse movement divided by the handle's drag divisors. A drag is one undo step named by the
// handle's label and runs inside the model's interactive isolation. It also holds the window's
// edit mode (0 generator editing, 4 node editing) and the painting brush's radius.
//
// The handle list is shared by the nodes: each node records the index of its first handle and
// fills its records from there; the list's length bounds those indices. Geometry and hit tests
// need no GL; Draw is PropertyManipulatorDraw.cpp. GUI thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "dadedor/3d_display_system/DisplaySystemHooks.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/ViewParameters.h"

class CNode;
class CTreeModel;

class CPropertyManipulator : public CPropertyManipulatorBase
{
public:
    static constexpr int32_t kGeneratorEditing = 0;
    static constexpr int32_t kNodeEditing = 4;
    // A handle is under the mouse within this many pixels of its centre (or of its drawn size).
    static constexpr float kPickPixels = 8.0f;

    // Starts dragging the handle under (x, y) (pane pixels): records the undo step and begins
    // the model's interactive isolation. False when no handle is there.
    bool BeginDrag(SViewParameters& view, int32_t nX, int32_t nY) override;
    // Applies the movement to the active handle's value; false without an active handle.
    bool Drag(SViewParameters& view, int32_t nX, int32_t nY, float fDx, float fDy) override;
    // Ends a drag (and the isolation); false when none was running.
    bool EndDrag() override;
    // The handle under the window position becomes the hovered one; true when that changed.
    bool HoverHandles(float fX, float fY, SViewParameters& view) override;
    void Draw(SViewParameters& view, bool bCurrentPane) override;
    // Rebuilds the handle list: in node editing from every selected node, otherwise from the
    // hovered node of a selected generator. A node takes part only when its handle mode is 0 or
    // 2 (any other answer drops every target) and it may add manipulators.
    void SetTargets(bool bHoveredSet, CNode* pNode, bool bCursorValid, const std::vector<LumDisplayObject*>& targets,
                    float fValue) override;
    // An object that goes away is forgotten (its handles with it).
    void RemoveObject(LumDisplayObject* pObject) override;
    void SetNodeEditMode(bool bNodes) override;
    int32_t GetEditMode() override { return m_nEditMode; }
    bool IsEditingProfile() override { return false; }
    // The brush radius grows by the delta (never below 0).
    void AdjustBrushSize(float fDelta) override;
    CNode* GetHoveredNode() override { return m_pHoveredNode; }
    bool IsHandleUnderMouse() override { return m_nActive >= 0 || m_nHovered >= 0; }
    bool IsDragging() override { return m_nActive >= 0; }
    bool Animate(double dSeconds) override { return false; }

    // Drops every handle and target (and a running drag).
    void ClearTargets();
    float GetBrushDiameter() const { return m_fBrushRadius * 2.0f; }
    float GetBrushRadius() const { return m_fBrushRadius; }
    const PropertyHandleList& GetHandles() const { return m_vHandles; }
    int GetActiveHandle() const { return m_nActive; }
    int GetHoveredHandle() const { return m_nHovered; }
    const std::vector<CNode*>& GetTargetNodes() const { return m_vTargetNodes; }
    bool IsGizmoShown() const { return m_bGizmoShown; }
    void SetGizmoShown(bool bShown) { m_bGizmoShown = bShown; }
    void SetModel(CTreeModel* pModel) { m_pModel = pModel; }

    // The model's interactive isolation around a drag (the tree window connects them).
    std::function<void(CTreeModel&)> m_fnBeginIsolation;
    std::function<void(CTreeModel&)> m_fnEndIsolation;

    // The value change of a drag by (dx, dy) pixels: for a position handle (kind 5) the
    // movement along the handle's direction on the screen (from its origin to its tip) divided
    // by the first divisor; for a brush handle (kind 13) dx over the first divisor; otherwise
    // dx over the first and dy over the second divisor. A divisor of 0 adds nothing.
    static float DragDelta(const SPropertyHandle& handle, float fDx, float fDy, const LumVector3& screenDirection);

private:
    // The index of the handle nearest the window position within reach, or -1.
    int FindHandle(float fX, float fY, const SViewParameters& view) const;
    CNode* OwnerOf(int nHandle) const;
    void AddNodeHandles(CNode* pNode);
    bool ApplyDelta(int nHandle, float fDelta);

    PropertyHandleList m_vHandles;
    // The node that added each handle.
    std::vector<CNode*> m_vHandleOwners;
    std::vector<CNode*> m_vTargetNodes;
    CNode* m_pHoveredNode = nullptr;
    CNode* m_pCurrentNode = nullptr;
    CTreeModel* m_pModel = nullptr;
    int m_nActive = -1;
    int m_nHovered = -1;
    int32_t m_nEditMode = kGeneratorEditing;
    float m_fBrushRadius = 0.25f;
    bool m_bGizmoShown = true;
    SViewParameters m_lastView;
};
