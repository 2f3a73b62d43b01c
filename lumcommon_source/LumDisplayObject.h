#pragma once
// The last link of the object chain and the scene graph itself: one parent, an ordered list of
// children, the matrix the object is drawn with (its world matrix, stored by the 3-D display's
// world-matrix pass or by the object itself), and the rendering and linking hooks.
//
// Ownership: parents do not own their children. Destroying a parent only clears its children's
// parent references; destroying a child removes it from its parent's list (unless the caller
// tears that list down itself, see SetParentListTornDown). Deleting objects is the object
// manager's work. The render matrix is owned.
//
// Invariant kept by LinkTo and AddChild with their link argument set: an object is in its
// parent's child list exactly once, its parent reference names that parent, and no object is
// its own ancestor. Links that would make a cycle are refused with a warning. Calls with the
// link argument clear maintain one side only; the framework makes them for the far side of a
// link it is making or breaking.
//
// Threads: no lock; linking, unlinking and the walks run on the GUI thread (or while nothing
// changes the same part of the graph).
#include <cstdint>
#include <memory>
#include <vector>

#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumNode.h"
#include "lumcommon_source/LumVector.h"

struct SViewParameters;

class LumDisplayObject : public LumNode
{
public:
    // Unlinked: no parent, no children, no render matrix.
    LumDisplayObject();
    // Unlinks from the parent (unless torn down by the caller) and clears the children's parent
    // references; the children survive.
    ~LumDisplayObject() override;

    // (0.5, 0.75, 1, 1), or (0.75, 0.87, 1, 1) while hidden.
    LumColorRGBA GetIconColor() const override;
    // Runs the transform's update.
    void Update() override;
    // Always empty.
    std::string GetPropertyDescription(LumProperty* pProperty) override;
    // Passes the notification to every child with bFromParent true.
    void UpdateFrame(bool bFromParent) override;

    // --- operations added here, in order ---
    // Whether the object draws in a 3-D display system. False here.
    virtual bool Supports3dRendering() const;
    // Draws, unless in pick mode, the cube from -1 to 1 in (0.2, 1, 0.5, 1). GL context current;
    // pView is the pane's view record and may be null.
    virtual void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass);
    // Outside pick mode, draws the corner brackets of a valid box (the selection highlight).
    virtual void RenderBoundingBox(int nValue, bool bPickMode);
    // Called once the object and its subtree were drawn in a pass. No action here.
    virtual void AfterRender();
    // True when the object draws its children itself: the world-matrix pass and TransformBounds
    // do not descend below it. False here.
    virtual bool HandlesChildren() const;
    virtual LumVector2 GetDefaultSize() const;
    // A unit square as one triangle strip with red, green, blue and cyan corners.
    virtual void RenderIcon();
    // Re-parents the object (see the class comment); a null parent unlinks it.
    virtual void LinkTo(LumDisplayObject* pNewParent, bool bLink);
    // Objects answering true go to the front of a child list instead of the back.
    virtual bool IsDrawnFirst() const;
    // Called after the child list (or, from LinkTo, the parent) changed. No action here.
    virtual void OnChildrenChanged();
    // The render matrix, or the identity when none was stored.
    virtual void GetRenderMatrix(LumMatrix4& out) const;
    // The parent's render matrix, or the identity at a root.
    virtual void GetParentMatrix(LumMatrix4& out) const;
    // 4 here; input objects, generators and links answer 2.
    virtual int GetObjectCategory() const;
    // True for the generator nodes: the flag the node class sets from its constructor to the end
    // of its destructor's body. Not virtual: the compute asks it of every child and parent it walks.
    bool IsNode() const { return m_bNodeKind; }
    // No action here; anchors attach themselves at the point.
    virtual void MoveToPoint(LumVector3 vecPoint, bool bFlag);

    // --- tree access ---
    LumDisplayObject* GetParent() const { return m_pParent; }
    const std::vector<LumDisplayObject*>& GetChildList() const { return m_listChildren; }
    unsigned int GetChildCount() const { return static_cast<unsigned int>(m_listChildren.size()); }
    // The child at the index from the front; an index outside the list is an assertion (null).
    LumDisplayObject* GetChild(unsigned int uiIndex) const;
    // Inserts the parent chain at the front of the vector, so that it reads from the root down
    // to the parent followed by what the vector held.
    void GetAncestors(std::vector<LumDisplayObject*>& vAncestors) const;

    // --- linking ---
    // Adds the child to this object's list (front for objects drawn first, unless the
    // application is loading). Refuses, with a warning, a child that is this object's ancestor;
    // ignores this object itself; a child already in the list is not added again. With bLink the
    // child's parent reference follows. Null is an assertion. True when the child is in the list.
    bool AddChild(LumDisplayObject* pChild, bool bLink);
    // Removes the child's first entry; with bUnlink its parent reference is cleared too.
    void RemoveChild(LumDisplayObject* pChild, bool bUnlink);
    // The object manager sets this when it tears the parent's child list down itself.
    void SetParentListTornDown(bool bTornDown);

    // --- collections: children in list order, depth first, the object before its children ---
    // Appends the subtree; with bSkipHidden hidden objects are left out, and the subtree of a
    // hidden object that hides its descendants too.
    static void CollectObjects(LumDisplayObject* pObject, std::vector<LumDisplayObject*>& vOut, bool bSkipHidden);
    // Appends every selected object of the subtree.
    static void CollectSelected(LumDisplayObject* pObject, std::vector<LumDisplayObject*>& vOut);
    // Selects or deselects the object and all its descendants.
    void SetSelectedRecursive(bool bSelected);

    // --- matrices and bounds ---
    // Stores the matrix the object is drawn with; objects that are not transformable store
    // nothing.
    void SetRenderMatrix(const LumMatrix4& matrix);
    bool HasRenderMatrix() const { return m_pRenderMatrix != nullptr; }
    // The product of the transforms from the root down to this object (render matrices are not
    // used): it maps local to world coordinates.
    void GetWorldMatrix(LumMatrix4& out);
    const LumBoundingBox& GetBoundingBox() const { return m_boxBounds; }
    // Stores a changed box and recomputes the bounding radius (0 for an invalid box).
    void SetBoundingBox(const LumBoundingBox& box);
    // Largest distance of a box corner from the origin; +FLT_MAX until a box was stored.
    float GetBoundingRadius() const { return m_fBoundingRadius; }
    // The stored box (grown to contain the origin when asked) in world coordinates; an invalid
    // box stays as it is.
    void GetWorldBoundingBox(LumBoundingBox& out, bool bIncludeOrigin);
    // The scene-bounds walk: matrix <- own transform x matrix; grows the accumulated box by the
    // object's box (if it is shown and included in bounds) and walks the children with a copy
    // of the matrix, each child's origin counting towards the bounds.
    void TransformBounds(LumBoundingBox& boxAccumulated, LumMatrix4& matrix, bool bIncludeOrigin);

protected:
    static constexpr uint8_t kFlagParentListTornDown = 0x04;

    // The child list itself, for derived classes that place children at given positions (the
    // node children step). The caller keeps the invariant: each child once, its parent set.
    std::vector<LumDisplayObject*>& GetMutableChildList() { return m_listChildren; }
    void SetNodeKind(bool bNode) { m_bNodeKind = bNode; }

private:
    bool IsAncestorOrSelf(const LumDisplayObject* pObject) const;
    bool EraseChildEntry(LumDisplayObject* pChild);

    std::unique_ptr<LumMatrix4> m_pRenderMatrix;
    std::vector<LumDisplayObject*> m_listChildren;
    LumDisplayObject* m_pParent = nullptr;
    uint8_t m_ucDisplayFlags = 0;
    bool m_bNodeKind = false;
};
