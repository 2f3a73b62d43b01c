// Hiding and showing parts of a model: the selection, isolation (through the inherited hidden
// flag only), focus on nodes and their relatives, whole generation levels, and the force and
// collision-object overlays.
#include <algorithm>
#include <climits>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Edit modes from 4 upwards work on single nodes, lower ones on whole generators. Without an
// application object the answer is false, so the generator paths are taken.
bool EditsNodes() { return LumSysApp::GetInstance() != nullptr && LumSysApp::GetInstance()->GetEditMode() >= 4; }

void RequestUpdate()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void RequestEditorRefresh()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestGenerationEditorRefresh(1);
        pApp->RequestUpdate();
    }
}

void RequestToolBarRefresh()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestToolBarUpdate();
}

bool IsMeshForce(const CForceObject* pForce) { return pForce->GetForceType() == CForceObject::FORCE_MESH; }

} // namespace

void CTreeModel::ApplyVisibilityCommand(int nKind)
{
    switch (nKind)
    {
    case 0: ToggleSelectedHidden(); break;
    case 1: ToggleIsolation(); break;
    case 2: ShowEverything(); break;
    default: break;
    }
    // The commands only change flags and marks, so each generator's list of visible nodes is
    // brought up to date afterwards. An unknown kind changes no flag but still runs this refresh.
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->UpdateVisibleNodes();
    RequestEditorRefresh();
}

// Selected forces and collision objects are toggled in every edit mode. After that the mode
// decides whether the selected generators or the selected nodes follow, never both.
void CTreeModel::ToggleSelectedHidden()
{
    for (CForceObject* pForce : m_vForces)
        if (pForce->IsSelected())
            pForce->ToggleHidden();
    for (LumDisplayObject* pObject : m_vCollisionObjects)
        if (pObject->IsSelected())
            pObject->ToggleHidden();
    if (!EditsNodes())
    {
        for (CGenerator* pGenerator : m_vGenerators)
        {
            if (!pGenerator->IsSelected())
                continue;
            const bool bWasHidden = pGenerator->IsHidden();
            pGenerator->ToggleHidden();
            // Only a generator that really reappears needs new nodes. IsHidden is asked again
            // because toggling its own flag does not have to make it visible: isolation may still
            // hide it through the inherited flag.
            if (bWasHidden && !pGenerator->IsHidden())
            {
                pGenerator->MarkNodesChanged();
                RequestCompute();
                // With deferred nodes a plain change mark is not enough here: all nodes are marked
                // dirty and the deferred generators are invalidated starting from this one.
                if (pGenerator->HasDeferredNodes())
                {
                    pGenerator->MarkAllNodesDirty();
                    InvalidateDeferredGenerators(pGenerator);
                }
            }
        }
        return;
    }
    std::vector<CNode*> vNodes;
    CollectSelectedNodes(m_pRootNode, vNodes);
    for (CNode* pNode : vNodes)
        pNode->ToggleHidden();
}

// Appends to vOut without clearing it. ToggleIsolation relies on this when it calls a second time
// with the opposite argument to have nodes and generators in one list.
void CTreeModel::CollectIsolationCandidates(bool bNodes, std::vector<LumDisplayObject*>& vOut) const
{
    if (bNodes)
    {
        if (m_pRootNode != nullptr)
            LumDisplayObject::CollectObjects(m_pRootNode, vOut, false);
    }
    else
    {
        vOut.insert(vOut.end(), m_vGenerators.begin(), m_vGenerators.end());
    }
}

// Acts as a switch. With one of five generators selected and all shown, the first call hides the
// other four; the next finds no unselected object still shown and ends the isolation. With nothing
// selected it goes straight to ending it.
void CTreeModel::ToggleIsolation()
{
    m_bIsolationActive = false;
    const bool bNodes = EditsNodes();
    std::vector<LumDisplayObject*> vCandidates;
    CollectIsolationCandidates(bNodes, vCandidates);
    vCandidates.insert(vCandidates.end(), m_vForces.begin(), m_vForces.end());
    vCandidates.insert(vCandidates.end(), m_vCollisionObjects.begin(), m_vCollisionObjects.end());
    const bool bAnySelected =
        std::any_of(vCandidates.begin(), vCandidates.end(), [](LumDisplayObject* p) { return p->IsSelected(); });
    const bool bAnyShownOther = std::any_of(vCandidates.begin(), vCandidates.end(),
                                            [](LumDisplayObject* p) { return !p->IsSelected() && !p->IsHidden(); });
    if (bAnySelected && bAnyShownOther)
    {
        for (LumDisplayObject* pObject : vCandidates)
        {
            // Selected objects have their inherited flag cleared, which also moves an existing
            // isolation to a new selection. The object's own hidden flag is not written, so what
            // the user hid by hand is still known afterwards.
            const bool bHide = !pObject->IsSelected();
            pObject->SetHiddenInherited(bHide);
            m_bIsolationActive = m_bIsolationActive || bHide;
        }
        m_bRenderStateStale = true;
        m_bRenderCachesInvalidate = true;
        return;
    }
    // End isolation over every kind of object.
    CollectIsolationCandidates(!bNodes, vCandidates);
    // The list now holds both nodes and generators, so an isolation made in one edit mode can be
    // ended in the other.
    for (LumDisplayObject* pObject : vCandidates)
    {
        const bool bWasHidden = pObject->IsHidden();
        pObject->SetHiddenInherited(false);
        // Skips objects that were visible all along and those still hidden by their own flag. Only
        // what reappears is worth a compute.
        if (!bWasHidden || pObject->IsHidden())
            continue;
        // Generators are marked as changed and nodes invalidated, each with a compute request.
        // Forces and collision objects need no more than the cleared flag.
        if (auto* pGenerator = dynamic_cast<CGenerator*>(pObject))
        {
            pGenerator->MarkNodesChanged();
            RequestCompute();
        }
        else if (pObject->IsNode())
        {
            static_cast<CNode*>(pObject)->Invalidate();
            RequestCompute();
        }
    }
}

// Clears both the object's own flag and the inherited one, so it undoes manual hiding as well as
// isolation.
void CTreeModel::ShowEverything()
{
    std::vector<LumDisplayObject*> vObjects(m_vForces.begin(), m_vForces.end());
    vObjects.insert(vObjects.end(), m_vCollisionObjects.begin(), m_vCollisionObjects.end());
    if (m_pRootNode != nullptr)
        LumDisplayObject::CollectObjects(m_pRootNode, vObjects, false);
    for (LumDisplayObject* pObject : vObjects)
    {
        pObject->SetHidden(false);
        pObject->SetHiddenInherited(false);
    }
    for (CGenerator* pGenerator : m_vGenerators)
    {
        // Must be read before the flags are cleared, since it alone tells which generators were
        // hidden and now need their nodes recomputed.
        const bool bWasHidden = pGenerator->IsHidden();
        pGenerator->SetHidden(false);
        pGenerator->SetHiddenInherited(false);
        if (bWasHidden)
        {
            pGenerator->MarkNodesChanged();
            RequestCompute();
        }
    }
    m_bIsolationActive = false;
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
}

// Derives the isolation state from the inherited flags the objects carry. Beside forces and
// collision objects it asks only nodes or only generators, depending on the current edit mode.
void CTreeModel::UpdateIsolationFlagAfterLoad()
{
    m_bIsolationActive = false;
    std::vector<LumDisplayObject*> vCandidates;
    CollectIsolationCandidates(EditsNodes(), vCandidates);
    vCandidates.insert(vCandidates.end(), m_vForces.begin(), m_vForces.end());
    vCandidates.insert(vCandidates.end(), m_vCollisionObjects.begin(), m_vCollisionObjects.end());
    m_bIsolationActive = std::any_of(vCandidates.begin(), vCandidates.end(),
                                     [](LumDisplayObject* p) { return p->IsHiddenInherited(); });
}

// Hides all nodes and then shows the given ones with some relatives. It writes the nodes' hidden
// flag through SetHidden and leaves alone the inherited flag and m_bIsolationActive, which belong
// to ToggleIsolation.
void CTreeModel::IsolateNodes(const std::vector<CNode*>& vNodes, int nMode)
{
    // The previous value is put back at the end, so a caller that had already suspended computing
    // stays suspended.
    const bool bSuspended = m_bComputingSuspended;
    m_bComputingSuspended = true;
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->HideAllNodes();
    for (CNode* pNode : vNodes)
    {
        // The chain of ancestors is shown too, up to the first parent that is not a node, so that
        // an isolated node does not hang below a hidden one.
        for (LumDisplayObject* p = pNode; p != nullptr && p->IsNode(); p = p->GetParent())
            p->SetHidden(false);
    }
    for (CNode* pNode : vNodes)
    {
        // Mode 0 adds everything below the node, mode 1 the other children of its parent. Any
        // other mode leaves just the node and its ancestors visible, and in mode 1 a node without
        // a parent adds nothing.
        if (nMode == 0)
        {
            std::vector<LumDisplayObject*> vSubtree;
            LumDisplayObject::CollectObjects(pNode, vSubtree, false);
            pNode->SetHidden(false);
            for (LumDisplayObject* p : vSubtree)
                p->SetHidden(false);
        }
        else if (nMode == 1)
        {
            if (CNode* pParent = pNode->GetParentNode())
                for (LumDisplayObject* pChild : pParent->GetChildList())
                    if (pChild != nullptr)
                        pChild->SetHidden(false);
        }
    }
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->UpdateVisibleNodes();
    // Drops the compute and proxy-cull requests, so isolating does not itself lead to a recompute
    // or a culling pass in the next idle step.
    ClearComputeRequest();
    m_bProxyCullRequested = false;
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    m_bRenderCachesInvalidate = true;
    m_bComputingSuspended = bSuspended;
    RequestUpdate();
}

// Shows all nodes of every generator; it does not bring back which nodes were hidden before
// IsolateNodes ran.
void CTreeModel::UnhideAll()
{
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->ShowAllNodes();
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->UpdateVisibleNodes();
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    m_bRenderCachesInvalidate = true;
    RequestUpdate();
}

void CTreeModel::BeginInteractiveIsolation()
{
    // Mode 1 keeps the siblings of the manipulated node in view while it is being moved.
    if (m_pManipulatedNode != nullptr && m_bInteractiveDegradation)
        IsolateNodes({m_pManipulatedNode}, 1);
}

void CTreeModel::EndInteractiveIsolation()
{
    // Tests the same two conditions as the begin call, so it has to run while the manipulated node
    // is still set and the degradation flag unchanged; otherwise the nodes stay hidden.
    if (m_pManipulatedNode != nullptr && m_bInteractiveDegradation)
        UnhideAll();
}

// Shows one more generation level per call. With levels 0 and 1 shown, 2 and 3 hidden and nothing
// selected, the reference is 1 and level 2 appears; the next call shows level 3.
void CTreeModel::RevealNextLevel()
{
    int nReference = INT_MIN;
    for (CGenerator* pGenerator : m_vWalkOrder)
        if (pGenerator->IsSelected())
            nReference = std::max(nReference, pGenerator->GetLevel());
    // The deepest selected generator sets the reference, hidden or not. Only without a selection
    // does the deepest visible one take over, and if none is visible either, the method returns
    // without a refresh.
    if (nReference == INT_MIN)
        for (CGenerator* pGenerator : m_vWalkOrder)
            if (!pGenerator->IsHidden())
                nReference = std::max(nReference, pGenerator->GetLevel());
    if (nReference == INT_MIN)
        return;
    int nTarget = INT_MAX;
    // The comparison includes the reference level itself, so a hidden generator beside a visible
    // one at level 2 is revealed before anything at level 3.
    for (CGenerator* pGenerator : m_vWalkOrder)
        if (pGenerator->IsHidden() && pGenerator->GetLevel() >= nReference)
            nTarget = std::min(nTarget, pGenerator->GetLevel());
    if (nTarget != INT_MAX)
    {
        for (CGenerator* pGenerator : m_vWalkOrder)
        {
            if (!pGenerator->IsHidden() || pGenerator->GetLevel() != nTarget)
                continue;
            pGenerator->SetHidden(false);
            pGenerator->MarkNodesChanged();
            RequestCompute();
        }
    }
    RequestEditorRefresh();
}

// Hides the deepest visible level below a floor. With levels 0 to 3 shown and no selection, calls
// hide level 3, then level 2, and then nothing more.
void CTreeModel::HideLastLevel()
{
    int nFloor = INT_MIN;
    for (CGenerator* pGenerator : m_vWalkOrder)
        if (pGenerator->IsSelected())
            nFloor = std::max(nFloor, pGenerator->GetLevel());
    // Without a selection the floor is 1, and since only levels above the floor qualify, levels 0
    // and 1 cannot be hidden this way. A selected generator at level 2 protects everything up to
    // level 2.
    if (nFloor == INT_MIN)
        nFloor = 1;
    int nTarget = INT_MIN;
    for (CGenerator* pGenerator : m_vWalkOrder)
        if (!pGenerator->IsHidden() && pGenerator->GetLevel() > nFloor)
            nTarget = std::max(nTarget, pGenerator->GetLevel());
    if (nTarget != INT_MIN)
    {
        // Hiding needs no compute. RevealNextLevel marks the nodes as changed when the level is
        // shown again.
        for (CGenerator* pGenerator : m_vWalkOrder)
            if (!pGenerator->IsHidden() && pGenerator->GetLevel() == nTarget)
                pGenerator->SetHidden(true);
    }
    RequestEditorRefresh();
}

void CTreeModel::ToggleCollisionObjectVisibility()
{
    // A mixed state is first made uniform: if one of three objects is visible, all three get
    // hidden, and the next call shows them all.
    const bool bAnyShown = std::any_of(m_vCollisionObjects.begin(), m_vCollisionObjects.end(),
                                       [](LumDisplayObject* p) { return !p->IsHidden(); });
    for (LumDisplayObject* pObject : m_vCollisionObjects)
        pObject->SetHidden(bAnyShown);
    RequestUpdate();
    RequestToolBarRefresh();
}

void CTreeModel::ToggleForceGroupVisibility(bool bMesh)
{
    // Only forces of the requested group are looked at and changed, so a visible mesh force has no
    // influence on toggling the other forces, and the reverse.
    const bool bAnyShown = std::any_of(m_vForces.begin(), m_vForces.end(), [bMesh](CForceObject* p) {
        return IsMeshForce(p) == bMesh && !p->IsHidden();
    });
    for (CForceObject* pForce : m_vForces)
        if (IsMeshForce(pForce) == bMesh)
            pForce->SetHidden(bAnyShown);
    RequestToolBarRefresh();
    RequestUpdate();
}

void CTreeModel::ToggleForceVisibility() { ToggleForceGroupVisibility(false); }

void CTreeModel::ToggleMeshForceVisibility() { ToggleForceGroupVisibility(true); }
