// Deleting objects of the model: generators, links, nodes, forces and collision objects, with
// the node-edit loss guard that asks before edits go.
//
// Every entry of a deletion is classified before anything is destroyed: deleting one entry can
// destroy others (a node's subtree, a generator's or a link target's nodes), so later entries
// are only compared by address against what is still alive, never dereferenced blindly.
#include <algorithm>
#include <initializer_list>
#include <unordered_set>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/TreeModelHost.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

constexpr const char* kUndoText = "object deletion";

// Every node a generator list holds, by address.
std::unordered_set<const CNode*> LiveNodes(const std::vector<CGenerator*>& vGenerators)
{
    std::unordered_set<const CNode*> set;
    for (const CGenerator* pGenerator : vGenerators)
        set.insert(pGenerator->m_vNodes.begin(), pGenerator->m_vNodes.end());
    return set;
}

// Clears every node pointer that no longer names a node of the generators, and drops such
// nodes from the list.
void ForgetGoneNodes(const std::vector<CGenerator*>& vGenerators, std::initializer_list<CNode**> vPointers,
                     std::vector<CNode*>& vList)
{
    const std::unordered_set<const CNode*> setLive = LiveNodes(vGenerators);
    const auto Gone = [&setLive](const CNode* pNode) { return pNode != nullptr && setLive.count(pNode) == 0; };
    for (CNode** ppNode : vPointers)
        if (Gone(*ppNode))
            *ppNode = nullptr;
    vList.erase(std::remove_if(vList.begin(), vList.end(), Gone), vList.end());
}

// The node and every node below it in the scene graph.
void CollectSubtree(CNode* pNode, std::vector<CNode*>& vOut)
{
    const size_t uiStart = vOut.size();
    vOut.push_back(pNode);
    for (size_t i = uiStart; i < vOut.size(); ++i)
    {
        for (LumDisplayObject* pChild : vOut[i]->GetChildList())
        {
            if (pChild != nullptr && pChild->IsNode())
                vOut.push_back(static_cast<CNode*>(pChild));
        }
    }
}

template <typename T>
bool Contains(const std::vector<T*>& v, const void* p)
{
    return std::find(v.begin(), v.end(), p) != v.end();
}

template <typename T>
void Erase(std::vector<T*>& v, const void* p)
{
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end())
        v.erase(it);
}

} // namespace

unsigned int CTreeModel::CountNodeEditsAtRisk(const std::vector<CGenerator*>& vGenerators, bool bDescendants) const
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr && !pApp->GetWarnAboutNodeEditLosses())
        return 0;
    // Each generator counts once, however many listed generators or paths reach it.
    std::unordered_set<const CGenerator*> setCounted;
    std::vector<CGenerator*> vFrontier = vGenerators;
    std::vector<CGenerator*> vNext;
    unsigned int uiSum = 0;
    for (bool bFirstLevel = true; !vFrontier.empty(); bFirstLevel = false)
    {
        vNext.clear();
        for (CGenerator* g : vFrontier)
        {
            if (g == nullptr || !setCounted.insert(g).second)
                continue;
            if (!g->IsSelected() || bFirstLevel)
                uiSum += g->CountEditedNodes();
            GetChildGenerators(g, vNext);
        }
        if (!bDescendants)
            break;
        vFrontier.swap(vNext);
    }
    return uiSum;
}

// DeleteObjects' stage for the listed nodes; answers whether one of them culls proxies.
bool CTreeModel::DeleteNodeSubtrees(const std::vector<CNode*>& vNodes,
                                    const std::function<void(LumPropertyContainer*)>& RecordUndo)
{
    bool bProxyCulling = false;
    std::unordered_set<const CNode*> setLive = LiveNodes(m_vGenerators);
    const std::unordered_set<const CNode*> setListed(vNodes.begin(), vNodes.end());
    const auto HasListedAncestor = [&setListed](const CNode* pNode) {
        for (const LumDisplayObject* p = pNode->GetParent(); p != nullptr; p = p->GetParent())
            if (p->IsNode() && setListed.count(static_cast<const CNode*>(p)) != 0)
                return true;
        return false;
    };
    std::vector<CNode*> vTop;
    for (CNode* pNode : vNodes)
        if (!HasListedAncestor(pNode))
            vTop.push_back(pNode);
    std::vector<CNode*> vSubtree;
    for (CNode* pNode : vTop)
    {
        if (setLive.count(pNode) == 0)
            continue;
        if (pNode->HasKindFlag(NODE_KIND_CULLS_PROXIES))
            bProxyCulling = true;
        RecordUndo(pNode);
        pNode->ClearPropertyChanges();
        vSubtree.clear();
        CollectSubtree(pNode, vSubtree);
        for (const CNode* pGone : vSubtree)
        {
            setLive.erase(pGone);
            if (pGone == m_pRootNode)
                m_pRootNode = nullptr;
        }
        ObjectManager::DeleteNodeDescendants(pNode, true, false);
    }
    return bProxyCulling;
}

// DeleteObjects' stage for the listed forces and collision objects.
void CTreeModel::DeleteSceneObjects(const std::vector<CForceObject*>& vForces,
                                    const std::vector<LumDisplayObject*>& vCollisionObjects,
                                    const std::function<void(LumPropertyContainer*)>& RecordUndo)
{
    for (CForceObject* pForce : vForces)
    {
        RecordUndo(pForce);
        if (m_pHost != nullptr)
            m_pHost->RemoveSceneObject(pForce);
        pForce->ClearPropertyChanges();
        Erase(m_vForces, pForce);
        m_setChangedForces.erase(pForce);
        m_setHeldForceChanges.erase(pForce);
        delete pForce;
    }
    for (LumDisplayObject* pObject : vCollisionObjects)
    {
        RecordUndo(pObject);
        if (m_pHost != nullptr)
            m_pHost->RemoveSceneObject(pObject);
        pObject->ClearPropertyChanges();
        Erase(m_vCollisionObjects, pObject);
        delete pObject;
    }
}

bool CTreeModel::DeleteObjects(const std::vector<LumDisplayObject*>& vObjects, bool bUserAction)
{
    StopCollisionThread();
    LumSysApp* pApp = LumSysApp::GetInstance();

    // The work list, with everything hidden below a collapsed generator.
    std::vector<LumDisplayObject*> vWork = vObjects;
    for (LumDisplayObject* pObject : vObjects)
    {
        auto it = std::find(m_vGenerators.begin(), m_vGenerators.end(), pObject);
        if (it == m_vGenerators.end() || !(*it)->m_bCollapsed)
            continue;
        CGenerator* pGenerator = *it;
        std::vector<CGenerator*> vBelow;
        GetChildGenerators(pGenerator, vBelow);
        const size_t uiChildren = vBelow.size();
        for (size_t i = 0; i < uiChildren; ++i)
            GetDescendantGenerators(vBelow[i], vBelow);
        vWork.insert(vWork.end(), vBelow.begin(), vBelow.end());
    }
    std::sort(vWork.begin(), vWork.end());
    vWork.erase(std::unique(vWork.begin(), vWork.end()), vWork.end());
    vWork.erase(std::remove(vWork.begin(), vWork.end(), nullptr), vWork.end());

    // Classify while every entry is alive: membership of the model's lists decides the kind.
    const std::unordered_set<const CNode*> setNodesBefore = LiveNodes(m_vGenerators);
    std::vector<CGenerator*> vGenerators;
    std::vector<CLink*> vLinks;
    std::vector<CNode*> vNodes;
    std::vector<CForceObject*> vForces;
    std::vector<LumDisplayObject*> vCollisionObjects;
    for (LumDisplayObject* pObject : vWork)
    {
        if (auto it = std::find(m_vGenerators.begin(), m_vGenerators.end(), pObject); it != m_vGenerators.end())
            vGenerators.push_back(*it);
        else if (auto itLink = std::find(m_vLinks.begin(), m_vLinks.end(), pObject); itLink != m_vLinks.end())
            vLinks.push_back(*itLink);
        else if (auto itForce = std::find(m_vForces.begin(), m_vForces.end(), pObject); itForce != m_vForces.end())
            vForces.push_back(*itForce);
        else if (Contains(m_vCollisionObjects, pObject))
            vCollisionObjects.push_back(pObject);
        else if (pObject->IsNode() && setNodesBefore.count(static_cast<CNode*>(pObject)) != 0)
            vNodes.push_back(static_cast<CNode*>(pObject));
    }

    // Affected generators: the listed ones and the targets of the listed links.
    std::vector<CGenerator*> vAffected = vGenerators;
    for (CLink* pLink : vLinks)
    {
        if (pLink->GetTarget() != nullptr)
            vAffected.push_back(pLink->GetTarget());
    }
    // Only a user's deletion asks: file reading and undo restore a state the user already chose.
    const unsigned int uiEdits = bUserAction ? CountNodeEditsAtRisk(vAffected, true) : 0u;
    if (uiEdits != 0 && pApp != nullptr && !pApp->ConfirmNodeEditLoss(uiEdits))
        return false;

    bool bLinkDeleted = false;
    bool bProxyCulling = false;
    bool bDeferred = false;
    const auto RecordUndo = [&](LumPropertyContainer* pObject) {
        if (!bUserAction)
            return;
        if (m_fnUndoRecorder)
            m_fnUndoRecorder(pObject, kUndoText);
        else if (pApp != nullptr)
            pApp->AddUndoStep(pObject, kUndoText, false);
    };
    const auto DeleteLink = [&](CLink* pLink) {
        RecordUndo(pLink);
        pLink->ClearPropertyChanges();
        Erase(m_vLinks, pLink);
        delete pLink;
        bLinkDeleted = true;
    };

    // A user's deletion also takes the links left hanging by the deleted generators.
    if (bUserAction)
    {
        for (CGenerator* pGenerator : vGenerators)
        {
            std::vector<CLink*> vHanging;
            for (CLink* pLink : m_vLinks)
            {
                if ((pLink->GetSource() == pGenerator || pLink->GetTarget() == pGenerator) &&
                    !Contains(vLinks, pLink))
                    vHanging.push_back(pLink);
            }
            for (CLink* pLink : vHanging)
                DeleteLink(pLink);
        }
    }

    // Nodes, each with its subtree; a node listed below another listed node goes with it (the
    // work list's address order must not decide which of them records the step).
    if (DeleteNodeSubtrees(vNodes, RecordUndo))
        bProxyCulling = true;

    for (CLink* pLink : vLinks)
    {
        if (!Contains(m_vLinks, pLink))
            continue;
        CGenerator* pSource = pLink->GetSource();
        CGenerator* pTarget = pLink->GetTarget();
        if (pSource != nullptr && pTarget != nullptr)
        {
            pTarget->ClearRenderCache();
            bDeferred = bDeferred || pSource->HasDeferredNodes() || pTarget->HasDeferredNodes();
        }
        DeleteLink(pLink);
    }

    for (CGenerator* pGenerator : vGenerators)
    {
        // Links that stay (not a user's deletion) must not point at a generator that goes.
        for (CLink* pLink : m_vLinks)
        {
            if (pLink->GetSource() == pGenerator)
                pLink->SetSource(nullptr);
            if (pLink->GetTarget() == pGenerator)
                pLink->SetTarget(nullptr);
        }
        if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_CULLS_PROXIES))
            bProxyCulling = true;
        bDeferred = bDeferred || pGenerator->HasDeferredNodes();
        RecordUndo(pGenerator);
        if (m_pRootNode != nullptr && m_pRootNode->GetGenerator() == pGenerator)
            m_pRootNode = nullptr;
        pGenerator->ClearPropertyChanges();
        Erase(m_vGenerators, pGenerator);
        m_mapWalkState.erase(pGenerator);
        delete pGenerator;
    }

    DeleteSceneObjects(vForces, vCollisionObjects, RecordUndo);

    // Pointers into what went.
    ForgetGoneNodes(m_vGenerators, {&m_pEditedNode, &m_pManipulatedNode, &m_pLastInteractionNode},
                    m_vControlPointDropList);
    // The view's hovered object and node handles may name what went.
    SetHoverObject(nullptr);
    if (m_pHost != nullptr)
    {
        m_pHost->ClearPropertyManipulatorTargets();
        m_pHost->SetHoveredNode(nullptr);
    }

    if (bLinkDeleted)
    {
        RequestCompute();
        m_bProxyCullRequested = true;
    }
    if (bProxyCulling)
        m_bProxyCullRequested = true;
    if (bDeferred)
    {
        for (CGenerator* pGenerator : m_vGenerators)
        {
            if (pGenerator->HasDeferredNodes())
                pGenerator->MarkAllNodesDirty();
        }
    }
    BuildGeneratorOrder();
    ClearUnreachedRenderCaches();
    if (pApp != nullptr)
    {
        pApp->RequestUpdate();
        pApp->RequestPropertyBarRefresh(true, false);
        pApp->SceneChanged();
    }
    m_bRenderCachesInvalidate = true;
    return true;
}

namespace {

template <typename T>
bool MoveEntry(std::vector<T*>& v, const LumDisplayObject* p, size_t uiIndex)
{
    auto it = std::find_if(v.begin(), v.end(), [p](const T* pEntry) { return pEntry == p; });
    if (it == v.end())
        return false;
    T* pEntry = *it;
    v.erase(it);
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(std::min(uiIndex, v.size())), pEntry);
    return true;
}

} // namespace

bool CTreeModel::MoveInList(const LumDisplayObject* pObject, size_t uiIndex)
{
    return MoveEntry(m_vGenerators, pObject, uiIndex) || MoveEntry(m_vLinks, pObject, uiIndex) ||
           MoveEntry(m_vForces, pObject, uiIndex);
}

void CTreeModel::RecordUserStep(LumPropertyContainer* pObject, const char* pszText)
{
    if (pObject == nullptr)
        return;
    if (m_fnUndoRecorder)
        m_fnUndoRecorder(pObject, pszText);
    else if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(pObject, pszText, false);
}

void CTreeModel::DeleteSelectedObjects()
{
    StopCollisionThread();
    LumSysApp* pApp = LumSysApp::GetInstance();

    // Control points: the curve points of each node, the node's step recorded before its first
    // point goes, its points deleted from the highest index down.
    {
        std::vector<std::pair<CNode*, std::vector<int>>> vByNode;
        for (const CControlPoint* pPoint : m_vControlPoints)
        {
            CNode* pNode = pPoint->GetOwner();
            if (!pPoint->IsSelected() || pNode == nullptr || pPoint->GetIndex() < 0 || pPoint->GetIndex() % 3 != 0)
                continue;
            auto it = std::find_if(vByNode.begin(), vByNode.end(), [pNode](const auto& e) { return e.first == pNode; });
            if (it == vByNode.end())
                it = vByNode.insert(vByNode.end(), {pNode, {}});
            it->second.push_back(pPoint->GetIndex());
        }
        for (auto& entry : vByNode)
        {
            RecordUserStep(entry.first, kUndoText);
            std::sort(entry.second.rbegin(), entry.second.rend());
            for (int nIndex : entry.second)
                entry.first->DeleteControlPoint(nIndex);
            entry.first->RebuildEdit();
        }
    }

    bool bProxyCulling = false;
    // Nodes, children before the nodes above them.
    {
        std::vector<CNode*> vNodes;
        CollectSelectedNodes(m_pRootNode, vNodes);
        for (auto it = vNodes.rbegin(); it != vNodes.rend(); ++it)
        {
            CNode* pNode = *it;
            if (pNode->HasKindFlag(NODE_KIND_CULLS_PROXIES))
                bProxyCulling = true;
            if (pNode->GetHandDrawnRecord() != nullptr)
            {
                // No generator grows a hand-drawn node again: it goes with its subtree.
                RecordUserStep(pNode, kUndoText);
                RecordUserStep(pNode->GetGenerator(), kUndoText);
                if (auto* pParent = dynamic_cast<LumPropertyContainer*>(pNode->GetParent()))
                    RecordUserStep(pParent, kUndoText);
                pNode->ClearPropertyChanges();
                std::vector<CNode*> vSubtree;
                CollectSubtree(pNode, vSubtree);
                for (const CNode* pGone : vSubtree)
                    if (pGone == m_pRootNode)
                        m_pRootNode = nullptr;
                ObjectManager::DeleteNodeDescendants(pNode, true, false);
                continue;
            }
            RecordUserStep(pNode, kUndoText);
            // A procedural node stays as a marker, so the generator does not grow it again.
            pNode->Hide();
        }
    }

    // Collision objects.
    {
        std::vector<LumDisplayObject*> vGoing;
        for (LumDisplayObject* pObject : m_vCollisionObjects)
            if (pObject->IsSelected())
                vGoing.push_back(pObject);
        for (LumDisplayObject* pObject : vGoing)
        {
            RecordUserStep(pObject, kUndoText);
            if (m_pHost != nullptr)
                m_pHost->RemoveSceneObject(pObject);
            pObject->ClearPropertyChanges();
            Erase(m_vCollisionObjects, pObject);
            delete pObject;
        }
    }

    // Forces: every generator and node changes its force records.
    {
        std::vector<CForceObject*> vGoing;
        for (CForceObject* pForce : m_vForces)
            if (pForce->IsSelected())
                vGoing.push_back(pForce);
        for (CForceObject* pForce : vGoing)
        {
            RecordUserStep(pForce, kUndoText);
            Erase(m_vForces, pForce);
            m_setChangedForces.erase(pForce);
            m_setHeldForceChanges.erase(pForce);
        }
        if (!vGoing.empty())
        {
            for (CGenerator* pGenerator : m_vGenerators)
            {
                RecordUserStep(pGenerator, kUndoText);
                for (CNode* pNode : pGenerator->m_vNodes)
                    RecordUserStep(pNode, kUndoText);
            }
            // The nodes drop their records of the going forces while those still exist.
            for (CGenerator* pGenerator : m_vGenerators)
                pGenerator->SyncForceGroups(m_vForces);
            for (CForceObject* pForce : vGoing)
            {
                if (m_pHost != nullptr)
                    m_pHost->RemoveSceneObject(pForce);
                pForce->ClearPropertyChanges();
                delete pForce;
            }
            m_bRebindForces = false;
        }
    }

    // Generators other than the Tree generator, with every link that touches them.
    {
        std::vector<CGenerator*> vGoing;
        for (CGenerator* pGenerator : m_vGenerators)
            if (pGenerator->IsSelected() && !pGenerator->m_bIsTreeGenerator)
                vGoing.push_back(pGenerator);
        for (CGenerator* pGenerator : vGoing)
        {
            std::vector<CLink*> vTouching;
            for (CLink* pLink : m_vLinks)
                if (pLink->GetSource() == pGenerator || pLink->GetTarget() == pGenerator)
                    vTouching.push_back(pLink);
            for (CLink* pLink : vTouching)
            {
                RecordUserStep(pLink, kUndoText);
                pLink->ClearPropertyChanges();
                Erase(m_vLinks, pLink);
                delete pLink;
            }
            if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_CULLS_PROXIES))
                bProxyCulling = true;
            RecordUserStep(pGenerator, kUndoText);
            pGenerator->ClearPropertyChanges();
            Erase(m_vGenerators, pGenerator);
            m_mapWalkState.erase(pGenerator);
            delete pGenerator;
        }
    }

    // Pointers into what went.
    ForgetGoneNodes(m_vGenerators, {&m_pEditedNode, &m_pManipulatedNode, &m_pLastInteractionNode},
                    m_vControlPointDropList);
    // The view's hovered object and node handles may name what went.
    SetHoverObject(nullptr);
    if (m_pHost != nullptr)
    {
        m_pHost->ClearPropertyManipulatorTargets();
        m_pHost->SetHoveredNode(nullptr);
    }

    if (bProxyCulling)
        m_bProxyCullRequested = true;
    m_bRenderCachesInvalidate = true;
    BuildGeneratorOrder();
    ClearUnreachedRenderCaches();
    RequestCompute();
    if (pApp != nullptr)
    {
        pApp->RequestPropertyBarRefresh(true, false);
        pApp->SceneChanged();
        pApp->RequestUpdate();
    }
}

void CTreeModel::ClearUnreachedRenderCaches()
{
    // The rebuild walks only the generators reached from the Tree generator: one cut off by a
    // deletion (its parent gone) would keep drawing the branches it had.
    for (CGenerator* pGenerator : m_vGenerators)
        if (!Contains(m_vWalkOrder, pGenerator))
            pGenerator->ClearRenderCache();
}

void CTreeModel::RandomizeGenerators(bool bSelectedOnly, SRandomPosition* pPosition)
{
    std::vector<CGenerator*> vGenerators;
    for (CGenerator* pGenerator : m_vGenerators)
        if (!bSelectedOnly || pGenerator->IsSelected())
            vGenerators.push_back(pGenerator);
    LumSysApp* pApp = LumSysApp::GetInstance();
    const unsigned int uiEdits = CountNodeEditsAtRisk(vGenerators, true);
    if (uiEdits != 0 && pApp != nullptr && !pApp->ConfirmNodeEditLoss(uiEdits))
        return;
    // New seeds place the nodes below again. A generator flagged hand drawn whose nodes hold
    // no drawn shape would lose its nodes for good (hand-drawn generators place none): it
    // turns procedural first, so that its nodes are placed again.
    std::vector<CGenerator*> vBelow;
    for (CGenerator* pGenerator : vGenerators)
        GetDescendantGenerators(pGenerator, vBelow);
    std::unordered_set<const CGenerator*> setSeen;
    for (CGenerator* pGenerator : vBelow)
    {
        if (!setSeen.insert(pGenerator).second || !pGenerator->m_bHandDrawn || pGenerator->m_vNodes.empty())
            continue;
        const bool bDrawn = std::any_of(pGenerator->m_vNodes.begin(), pGenerator->m_vNodes.end(),
                                        [](const CNode* pNode) { return pNode->GetHandDrawnRecord() != nullptr; });
        if (bDrawn)
            continue;
        if (pApp != nullptr)
            pApp->AddUndoStep(pGenerator, "randomize", false);
        pGenerator->SetHandDrawn(false);
        pGenerator->m_bHandDrawnTarget = false;
    }
    for (CGenerator* pGenerator : vGenerators)
        pGenerator->Randomize(pPosition);
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    RequestCompute();
    if (pApp != nullptr)
        pApp->RequestUpdate();
}
