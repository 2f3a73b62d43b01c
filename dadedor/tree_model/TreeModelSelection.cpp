// What the selection flags of a model's objects add up to: the selected objects in a fixed
// order with their counts, the focus node and generator, the targets of commands and drops,
// the state kept in step after a selection change, and the arrow-key walks of the selection.
#include <algorithm>
#include <deque>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/Axis.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/TreeModelHost.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Turns the selection flags kept on the objects themselves into lists, counts and derived flags,
// and moves the selection by key codes. CollectSelection is the central step: it rebuilds the
// counts, the generators' focus flags and their stored collections, and the focus and count
// queries read what it left behind. They therefore describe the last collection, not flags changed
// since then. Changes to the selection also mark the draw state's buffers stale, so that drawing
// can catch up.
bool ViewBusy(LumSysApp* pApp, const SModelActivity& activity)
{
    return pApp != nullptr && activity.IsBusy();
}

// The edit mode of the current window: below 4 generators, from 4 nodes.
bool EditsNodes(LumSysApp* pApp) { return pApp != nullptr && pApp->GetEditMode() >= 4; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Collecting

void CTreeModel::CollectSelection(std::vector<LumDisplayObject*>& vOut, bool bNodesAndGeneratorsOnly)
{
    // The counts start from zero on each call, while vOut is only appended to. After a call for
    // nodes and generators only, the other counts are therefore 0, but m_nSelectedCurvePoints
    // keeps its earlier value.
    SSelectionCounts& c = m_sSelectionCounts;
    c = SSelectionCounts();
    m_bDeferredSelection = false;
    m_bDeferredKindSelection = false;
    if (!bNodesAndGeneratorsOnly)
    {
        for (CForceObject* pForce : m_vForces)
        {
            // Cleared on every force before MarkActiveForces is called for the selected generators
            // and nodes further down.
            pForce->m_bHighlighted = false;
            const bool bMesh = pForce->GetForceType() == CForceObject::FORCE_MESH;
            ++c.m_nAllForces;
            if (bMesh)
                ++c.m_nAllMeshForces;
            if (!pForce->IsSelected())
                continue;
            vOut.push_back(pForce);
            ++c.m_nForces;
            // One selected mesh force raises four counts: all forces, all mesh forces, selected
            // forces and selected mesh forces. An unselected one raises only the first two.
            ++(bMesh ? c.m_nMeshForces : c.m_nOtherForces);
        }
        for (CLink* pLink : m_vLinks)
        {
            if (pLink->IsSelected())
            {
                vOut.push_back(pLink);
                ++c.m_nLinks;
            }
        }
        for (LumDisplayObject* pObject : m_vCollisionObjects)
        {
            if (pObject->IsSelected())
            {
                vOut.push_back(pObject);
                ++c.m_nCollisionObjects;
            }
        }
        for (CControlPoint* pPoint : m_vControlPoints)
        {
            if (!pPoint->IsSelected())
                continue;
            ++c.m_nControlPoints;
            if (pPoint->GetRole() == CControlPoint::ROLE_POINT)
                ++c.m_nCurvePoints;
            vOut.push_back(pPoint);
        }
        m_nSelectedCurvePoints = c.m_nCurvePoints;
    }
    for (CGenerator* pGenerator : m_vGenerators)
    {
        // The flag is cleared for all generators here and set again below for those that own a
        // selected node. Selecting a generator by itself does not give it the focus.
        pGenerator->m_bFocus = false;
        if (!pGenerator->IsSelected())
            continue;
        vOut.push_back(pGenerator);
        pGenerator->MarkActiveForces();
        ++c.m_nGenerators;
        if (pGenerator->HasDeferredNodes())
            m_bDeferredSelection = m_bDeferredKindSelection = true;
    }
    std::vector<CNode*> vNodes;
    CollectSelectedNodes(m_pRootNode, vNodes);
    vOut.insert(vOut.end(), vNodes.begin(), vNodes.end());
    // Each owner is listed once, in the order its first selected node was found, so its old
    // collection is cleared and stored once however many of its nodes are selected. Generators
    // without a selected node keep their collection, which NavigateSelection uses to step back
    // down to the same children.
    std::vector<CGenerator*> vOwners;
    for (CNode* pNode : vNodes)
    {
        CGenerator* pGenerator = pNode->GetGenerator();
        if (pGenerator != nullptr && std::find(vOwners.begin(), vOwners.end(), pGenerator) == vOwners.end())
        {
            vOwners.push_back(pGenerator);
            pGenerator->m_vCollection.clear();
            pGenerator->m_bFocus = true;
        }
    }
    for (CGenerator* pGenerator : vOwners)
        pGenerator->StoreSelectionAsCollection();
    c.m_nNodes = static_cast<int32_t>(vNodes.size());
}

// Appends the selected nodes below and including pStart. It can raise m_bDeferredKindSelection but
// never clears it; only CollectSelection does that, so calls from elsewhere can leave the flag
// set.
void CTreeModel::CollectSelectedNodes(LumDisplayObject* pStart, std::vector<CNode*>& vOut)
{
    if (pStart == nullptr)
        return;
    // Depth first, a node before its children, without recursion.
    std::vector<LumDisplayObject*> vStack{pStart};
    while (!vStack.empty())
    {
        LumDisplayObject* pObject = vStack.back();
        vStack.pop_back();
        if (pObject->IsNode() && pObject->IsSelected())
        {
            auto* pNode = static_cast<CNode*>(pObject);
            if (pNode->HasKindFlag(NODE_KIND_DEFERRED_PASS))
                m_bDeferredKindSelection = true;
            pNode->MarkActiveForces();
            vOut.push_back(pNode);
        }
        // The children are visited whether or not the object itself is selected, so a selected
        // node under an unselected parent is still found.
        const std::vector<LumDisplayObject*>& vChildren = pObject->GetChildList();
        // Pushed from last to first because the stack gives back the last one pushed. Children A,
        // B, C go in as C, B, A, and A comes out with its whole subtree before B.
        for (auto it = vChildren.rbegin(); it != vChildren.rend(); ++it)
        {
            if (*it != nullptr)
                vStack.push_back(*it);
        }
    }
}

int CTreeModel::CountSelectedObjects() const
{
    // These counts come from the last CollectSelection, while the light, the fan and the axis are
    // asked directly.
    const SSelectionCounts& c = m_sSelectionCounts;
    int nCount = c.m_nGenerators + c.m_nLinks + c.m_nNodes + c.m_nForces + c.m_nCollisionObjects +
                 c.m_nControlPoints + c.m_nCurvePoints;
    if (m_pLight && m_pLight->IsSelected())
        ++nCount;
    if (m_pFan != nullptr && m_pFan->IsSelected())
        ++nCount;
    if (m_pAxis && m_pAxis->IsSelected())
        ++nCount;
    return nCount;
}

// The light, the fan and the axis are left as they are; DeselectEverything handles them itself.
void CTreeModel::SetAllSelected(bool bSelect)
{
    SetSelectedRecursive(bSelect);
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->SetSelected(bSelect);
    for (CLink* pLink : m_vLinks)
        pLink->SetSelected(bSelect);
    for (CForceObject* pForce : m_vForces)
        pForce->SetSelected(bSelect);
    for (LumDisplayObject* pObject : m_vCollisionObjects)
        pObject->SetSelected(bSelect);
    for (CControlPoint* pPoint : m_vControlPoints)
        pPoint->SetSelected(bSelect);
}

void CTreeModel::DeselectEverything()
{
    SetAllSelected(false);
    if (m_pLight)
        m_pLight->SetSelected(false);
    if (m_pFan != nullptr)
        m_pFan->SetSelected(false);
    if (m_pAxis)
        m_pAxis->SetSelected(false);
    // The window deselects what only it shows.
    if (m_pHost != nullptr)
        m_pHost->SelectAll(false);
}

// Covers all nodes of the selected generators, whether or not the nodes themselves are selected.
// Nodes without a valid box are skipped, and with no usable node the box is returned as it was
// constructed.
LumBoundingBox CTreeModel::GetSelectionBounds() const
{
    LumBoundingBox box;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (!pGenerator->IsSelected())
            continue;
        for (CNode* pNode : pGenerator->m_vNodes)
        {
            LumBoundingBox world;
            pNode->GetWorldBoundingBox(world, false);
            if (world.IsValid())
                box.GrowToInclude(world);
        }
    }
    return box;
}

bool CTreeModel::HasSelectedGenerators() const
{
    return std::any_of(m_vGenerators.begin(), m_vGenerators.end(),
                       [](const CGenerator* p) { return p->IsSelected(); });
}

// A node being manipulated wins even when it is not selected. Otherwise it is the first node of
// the first selected generator in walk order that has nodes, or null.
CNode* CTreeModel::GetFocusNode() const
{
    if (m_pManipulatedNode != nullptr)
        return m_pManipulatedNode;
    for (CGenerator* pGenerator : m_vWalkOrder)
    {
        if (pGenerator->IsSelected() && !pGenerator->m_vNodes.empty())
            return pGenerator->m_vNodes.front();
    }
    return nullptr;
}

// Without a manipulated node this rests on m_bFocus, which CollectSelection sets from the selected
// nodes, so a selection made since then does not show here yet.
CGenerator* CTreeModel::GetFocusGenerator() const
{
    if (m_pManipulatedNode != nullptr)
        return m_pManipulatedNode->GetGenerator();
    for (CGenerator* pGenerator : m_vWalkOrder)
    {
        if (pGenerator->m_bFocus)
            return pGenerator;
    }
    return nullptr;
}

// A command on an unselected generator acts on that one alone and leaves the selection out; on a
// selected one it acts on the whole selection, in the order of m_vGenerators.
void CTreeModel::GetActionTargets(CGenerator* pObject, std::vector<CGenerator*>& vOut) const
{
    if (pObject == nullptr)
        return;
    if (!pObject->IsSelected())
    {
        vOut.insert(vOut.begin(), pObject);
        return;
    }
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->IsSelected())
            vOut.push_back(pGenerator);
    }
}

// Follows the same rule as GetActionTargets, for nodes: an unselected node stands alone, and a
// selected one brings all selected nodes, parents before children.
void CTreeModel::GetDropTargetNodes(CNode* pNode, std::vector<CNode*>& vOut)
{
    if (pNode == nullptr)
        return;
    if (!pNode->IsSelected())
    {
        vOut.push_back(pNode);
        return;
    }
    CollectSelectedNodes(m_pRootNode, vOut);
}

// pExcept is the object the caller leaves out of the list; null excludes nothing.
void CTreeModel::CollectTransformPartners(std::vector<LumDisplayObject*>& vOut, const LumDisplayObject* pExcept) const
{
    for (CForceObject* pForce : m_vForces)
    {
        if (pForce->IsSelected() && pForce != pExcept)
            vOut.push_back(pForce);
    }
    for (CControlPoint* pPoint : m_vControlPoints)
    {
        if (pPoint->IsSelected() && pPoint != pExcept)
            vOut.push_back(pPoint);
    }
}

// The last entry of the list, or null when there are no forces.
CForceObject* CTreeModel::GetMostRecentForce() const { return m_vForces.empty() ? nullptr : m_vForces.back(); }

// ---------------------------------------------------------------------------------------------
// After a change

void CTreeModel::OnSelectionChanged(const std::vector<LumDisplayObject*>& vObjects)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Highlighting is not switched on while the model's activity is busy. Without an application
    // the view never counts as busy.
    if (!ViewBusy(pApp, m_activity))
        SetSelectionHighlighting(true);
    m_pDrawState->m_bSelectionBuffersStale = true;
    m_pDrawState->m_bHoverBuffersStale = true;
    m_pDrawState->m_bStatisticsDirty = true;
    // The manipulated node is kept as long as it or its generator is still selected. When both are
    // deselected, the host drops its manipulator targets before the node is released.
    if (m_pManipulatedNode != nullptr && !m_pManipulatedNode->IsSelected() &&
        (m_pManipulatedNode->GetGenerator() == nullptr || !m_pManipulatedNode->GetGenerator()->IsSelected()))
    {
        if (m_pHost != nullptr)
            m_pHost->ClearPropertyManipulatorTargets();
        SetInteractionNode(nullptr);
    }
    UpdateSeeThroughGenerators(vObjects);
}

// Control points among the objects decide the result: the generator that owns each point is a
// seed, and the mesh branches above it become see-through. A list without control points clears
// the flag everywhere.
void CTreeModel::UpdateSeeThroughGenerators(const std::vector<LumDisplayObject*>& vObjects)
{
    std::vector<CGenerator*> vSeeds;
    for (LumDisplayObject* pObject : vObjects)
    {
        auto* pPoint = dynamic_cast<CControlPoint*>(pObject);
        if (pPoint != nullptr && pPoint->GetOwner() != nullptr && pPoint->GetOwner()->GetGenerator() != nullptr)
            vSeeds.push_back(pPoint->GetOwner()->GetGenerator());
    }
    // Flags from the previous selection are cleared first, since the loop below reaches only
    // generators above the current seeds.
    for (CGenerator* pGenerator : m_vWalkOrder)
        pGenerator->m_bSeeThrough = false;
    for (CGenerator* pSeed : vSeeds)
    {
        std::vector<CGenerator*> vAbove;
        GetParentGenerators(pSeed, vAbove);
        // The number of parents is fixed before the loop because GetAncestorGenerators appends to
        // the same list; testing the growing size would walk the ancestors' ancestors again. The
        // list is read by index because growing it can move its elements.
        const size_t uParents = vAbove.size();
        for (size_t i = 0; i < uParents; ++i)
            GetAncestorGenerators(vAbove[i], vAbove);
        for (CGenerator* pGenerator : vAbove)
            pGenerator->m_bSeeThrough = pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->IsMeshBranch();
    }
}

void CTreeModel::ToggleLockSelected()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (!pGenerator->IsSelected())
            continue;
        // The step is recorded before the flag flips so that it holds the old state.
        if (pApp != nullptr)
            pApp->AddUndoStep(pGenerator, "Toggle lock", false);
        pGenerator->m_bHandDrawnSource = !pGenerator->m_bHandDrawnSource;
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestGenerationEditorRefresh(0);
}

void CTreeModel::ToggleTargetSelected()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Every generator whose flag changes records its step first (a sibling that loses the
    // target too).
    const auto set = [pApp](CGenerator* pGenerator, bool bTarget) {
        // A generator that already has the wanted state records no step, so siblings that never
        // had the target leave no trace in the undo list.
        if (pGenerator->m_bHandDrawnTarget == bTarget)
            return;
        if (pApp != nullptr)
            pApp->AddUndoStep(pGenerator, "Toggle target", false);
        pGenerator->m_bHandDrawnTarget = bTarget;
    };
    for (CGenerator* pGenerator : m_vGenerators)
    {
        // Only hand-drawn generators can gain or lose the target directly; the siblings cleared
        // below are not tested for that.
        if (!pGenerator->m_bHandDrawn || !pGenerator->IsSelected())
            continue;
        if (pGenerator->m_bHandDrawnTarget)
        {
            set(pGenerator, false);
            continue;
        }
        // Siblings are the children of the first incoming link's source, and all of them lose the
        // target before this one gets it. With A and B both selected and neither a target, A gets
        // it first, then B's turn clears A, and B keeps it. Without an incoming link, nothing else
        // is cleared.
        std::vector<CLink*> vInto;
        GetLinksInto(pGenerator, vInto);
        if (!vInto.empty() && vInto.front()->GetSource() != nullptr)
        {
            std::vector<CGenerator*> vSiblings;
            GetChildGenerators(vInto.front()->GetSource(), vSiblings);
            for (CGenerator* pSibling : vSiblings)
                set(pSibling, false);
        }
        set(pGenerator, true);
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestGenerationEditorRefresh(0);
}

// ---------------------------------------------------------------------------------------------
// Arrow keys

namespace {

// The sibling after (bNext) or before the entry, wrapping; the entry itself for an only one.
template <typename T>
T* WrappedSibling(const std::vector<T*>& vSiblings, const void* pEntry, bool bNext)
{
    const auto it = std::find(vSiblings.begin(), vSiblings.end(), pEntry);
    if (it == vSiblings.end())
        return nullptr;
    const size_t i = static_cast<size_t>(it - vSiblings.begin());
    const size_t n = vSiblings.size();
    // Adding n before subtracting keeps the unsigned index from wrapping below zero. Of three
    // siblings, the one before index 0 is (0 + 3 - 1) % 3 = 2, and the one after index 2 is 3 % 3
    // = 0.
    return vSiblings[bNext ? (i + 1) % n : (i + n - 1) % n];
}

} // namespace

// Code 0 goes to the parents, 1 to the next sibling, 2 to the previous one, 3 to all siblings, 4
// to the first child or the remembered children, and 5 to all children; 6 adds everything below.
// For codes 0 to 5 the new selection is gathered in two lists and applied after the loop, so
// moving one object does not affect the next. Code 6 sets the flags directly and leaves both lists
// empty.
void CTreeModel::NavigateSelection(int nCode)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    std::vector<CGenerator*> vSelectGenerators;
    std::vector<CNode*> vSelectNodes;
    if (!EditsNodes(pApp))
    {
        // A copy of the selection, because code 6 selects more generators while the loop runs.
        std::vector<CGenerator*> vSelected;
        for (CGenerator* pGenerator : m_vGenerators)
        {
            if (pGenerator->IsSelected())
                vSelected.push_back(pGenerator);
        }
        for (CGenerator* g : vSelected)
        {
            std::vector<CGenerator*> vParents;
            GetParentGenerators(g, vParents);
            std::vector<CGenerator*> vSiblings;
            // Siblings are taken from the first parent only. A generator without a parent has
            // none, so codes 1 to 3 add nothing for it.
            if (!vParents.empty())
                GetChildGenerators(vParents.front(), vSiblings);
            std::vector<CGenerator*> vChildren;
            GetChildGenerators(g, vChildren);
            switch (nCode)
            {
            case 0:
                vSelectGenerators.insert(vSelectGenerators.end(), vParents.begin(), vParents.end());
                break;
            case 1:
            case 2:
                if (CGenerator* pSibling = WrappedSibling(vSiblings, g, nCode == 1))
                    vSelectGenerators.push_back(pSibling);
                break;
            case 3:
                vSelectGenerators.insert(vSelectGenerators.end(), vSiblings.begin(), vSiblings.end());
                break;
            case 4:
                if (!vChildren.empty())
                    vSelectGenerators.push_back(vChildren.front());
                break;
            case 5:
                vSelectGenerators.insert(vSelectGenerators.end(), vChildren.begin(), vChildren.end());
                break;
            case 6:
            {
                std::vector<CGenerator*> vBelow;
                GetDescendantGenerators(g, vBelow);
                // These stay selected together with g, because the empty lists keep
                // DeselectEverything from running after the loop.
                for (CGenerator* pBelow : vBelow)
                    pBelow->SetSelected(true);
                break;
            }
            default:
                break;
            }
        }
    }
    else
    {
        std::vector<CNode*> vSelected;
        CollectSelectedNodes(m_pRootNode, vSelected);
        // Must come after the collecting, which would otherwise find nothing. Unlike with
        // generators, the old selection is gone even when the move finds no target.
        DeselectEverything();
        for (CNode* x : vSelected)
        {
            LumDisplayObject* P = x->GetParent();
            const std::vector<LumDisplayObject*> vSiblings =
                P != nullptr ? P->GetChildList() : std::vector<LumDisplayObject*>();
            const auto asNode = [](LumDisplayObject* p) { return p != nullptr && p->IsNode() ? static_cast<CNode*>(p) : nullptr; };
            switch (nCode)
            {
            case 0:
                // The step up stops below the root node, which is never selected this way.
                if (P != nullptr && P != m_pRootNode && asNode(P) != nullptr)
                    vSelectNodes.push_back(asNode(P));
                break;
            case 1:
            case 2:
                if (P != nullptr)
                {
                    // The neighbour is taken among all children of the parent; if it is not a
                    // node, nothing is added and the step does not go on to the next one.
                    if (CNode* pSibling = asNode(WrappedSibling(vSiblings, x, nCode == 1)))
                        vSelectNodes.push_back(pSibling);
                }
                break;
            case 3:
                for (LumDisplayObject* pSibling : vSiblings)
                    if (CNode* pNode = asNode(pSibling))
                        vSelectNodes.push_back(pNode);
                break;
            case 4:
            {
                const std::vector<LumDisplayObject*>& vChildren = x->GetChildList();
                CNode* c = vChildren.empty() ? nullptr : asNode(vChildren.front());
                if (c == nullptr)
                    break;
                // The first child's generator supplies the collection stored when its nodes were
                // last selected, and the children of x found in it are selected again. With
                // children A, B, C and a collection of B and C, both B and C are chosen; if none
                // of the children is in it, A is.
                std::vector<CNode*> vCollection;
                if (c->GetGenerator() != nullptr)
                    c->GetGenerator()->GetCollectionNodes(vCollection);
                bool bAny = false;
                for (LumDisplayObject* pChild : vChildren)
                {
                    const auto n = std::count(vCollection.begin(), vCollection.end(), pChild);
                    for (long k = 0; k < n; ++k)
                        vSelectNodes.push_back(static_cast<CNode*>(pChild));
                    bAny = bAny || n > 0;
                }
                if (!bAny)
                    vSelectNodes.push_back(c);
                break;
            }
            case 5:
                for (LumDisplayObject* pChild : x->GetChildList())
                    if (CNode* pNode = asNode(pChild))
                        vSelectNodes.push_back(pNode);
                break;
            case 6:
            {
                std::vector<LumDisplayObject*> vSubtree;
                // The flags are set here directly, which works because the old selection was
                // already cleared before the loop.
                LumDisplayObject::CollectObjects(x, vSubtree, true);
                x->SetSelected(true);
                for (LumDisplayObject* pObject : vSubtree)
                    pObject->SetSelected(true);
                break;
            }
            default:
                break;
            }
        }
    }

    // The host lets go of its targets before the manipulated node is dropped, as in
    // OnSelectionChanged.
    if (m_pHost != nullptr)
        m_pHost->ClearPropertyManipulatorTargets();
    m_pManipulatedNode = nullptr;
    // Deselects only when there is something to select instead. This keeps the result of code 6,
    // and in generator mode also the old selection when a move leads nowhere.
    if (!vSelectGenerators.empty() || !vSelectNodes.empty())
        DeselectEverything();
    // An object can be listed twice, such as the shared parent of two selected siblings; it is
    // then simply selected again.
    for (CGenerator* pGenerator : vSelectGenerators)
        pGenerator->SetSelected(true);
    for (CNode* pNode : vSelectNodes)
        pNode->SetSelected(true);
    // In generator mode the node list is empty, so the hover is cleared.
    if (m_pHost != nullptr)
        m_pHost->SetHoveredNode(vSelectNodes.empty() ? nullptr : vSelectNodes.front());
    m_pDrawState->m_bSelectionBuffersStale = true;
    if (pApp != nullptr)
    {
        pApp->SceneChanged();
        pApp->RequestUpdate();
    }
}
