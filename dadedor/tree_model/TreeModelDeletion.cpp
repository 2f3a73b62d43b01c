// Deleting objects of the model: generators, links, nodes, forces and collision objects, with
// the node-edit loss guard that asks before edits go.
//
// Every entry of a deletion is classified before anything is destroyed: deleting one entry can
// destroy others (a node's subtree, a generator's or a link target's nodes), so later entries
// are only compared by address against what is still alive, never dereferenced blindly.
#include <algorithm>
#include <unordered_set>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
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
    const unsigned int uiEdits = CountNodeEditsAtRisk(vAffected, true);
    if (uiEdits != 0 && pApp != nullptr && !pApp->ConfirmNodeEditLoss(uiEdits))
        return false;

    bool bLinkDeleted = false;
    bool bProxyCulling = false;
    bool bDeferred = false;
    bool bChain = false;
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
    {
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
            if (pNode->AffectsProxyCulling())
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
    }

    for (CLink* pLink : vLinks)
    {
        if (!Contains(m_vLinks, pLink))
            continue;
        CGenerator* pSource = pLink->GetSource();
        CGenerator* pTarget = pLink->GetTarget();
        if (pSource != nullptr && pTarget != nullptr)
        {
            bDeferred = bDeferred || pSource->HasDeferredNodes() || pTarget->HasDeferredNodes();
            bChain = bChain || pSource->GetChainFlag() || pTarget->GetChainFlag();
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
        if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->AffectsProxyCulling())
            bProxyCulling = true;
        bDeferred = bDeferred || pGenerator->HasDeferredNodes();
        bChain = bChain || pGenerator->GetChainFlag();
        RecordUndo(pGenerator);
        if (m_pRootNode != nullptr && m_pRootNode->GetGenerator() == pGenerator)
            m_pRootNode = nullptr;
        pGenerator->ClearPropertyChanges();
        Erase(m_vGenerators, pGenerator);
        m_mapWalkState.erase(pGenerator);
        delete pGenerator;
    }

    for (CForceObject* pForce : vForces)
    {
        RecordUndo(pForce);
        pForce->ClearPropertyChanges();
        Erase(m_vForces, pForce);
        m_setChangedForces.erase(pForce);
        m_setHeldForceChanges.erase(pForce);
        delete pForce;
    }
    for (LumDisplayObject* pObject : vCollisionObjects)
    {
        RecordUndo(pObject);
        pObject->ClearPropertyChanges();
        Erase(m_vCollisionObjects, pObject);
        delete pObject;
    }

    // Pointers into what went.
    const std::unordered_set<const CNode*> setLive = LiveNodes(m_vGenerators);
    const auto Gone = [&setLive](const CNode* pNode) { return pNode != nullptr && setLive.count(pNode) == 0; };
    if (Gone(m_pEditedNode))
        m_pEditedNode = nullptr;
    if (Gone(m_pManipulatedNode))
        m_pManipulatedNode = nullptr;
    if (Gone(m_pLastInteractionNode))
        m_pLastInteractionNode = nullptr;
    m_vControlPointDropList.erase(
        std::remove_if(m_vControlPointDropList.begin(), m_vControlPointDropList.end(), Gone),
        m_vControlPointDropList.end());

    if (bChain && m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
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
