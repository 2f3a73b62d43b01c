// Model-wide settings pushed by the Tree node's properties, the timeline and the viewport. Each
// setter stores its value and requests the work it needs; none computes at once.
#include <algorithm>
#include <deque>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The shared tail of the geometry-type setters.
void RequestRebuild(CTreeModel& model, CNode* pRoot)
{
    // A model without a root node still gets its compute and the interface refreshes; only the
    // node invalidation is skipped.
    if (pRoot != nullptr)
        pRoot->Invalidate();
    model.RequestCompute();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestUpdate();
        pApp->RequestPropertyBarRefresh(true, false);
    }
}

} // namespace

// Sets both render flags on top of the shared rebuild, which the leaf and subdivision setters do
// not do.
void CTreeModel::SetBranchGeometryType(int nType)
{
    m_sTreeSettings.m_nBranchGeometryType = nType;
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    RequestRebuild(*this, m_pRootNode);
}

void CTreeModel::SetLeafGeometryType(int nType)
{
    // Any type other than 0 passes true, and the call runs while the settings still hold the
    // previous leaf type.
    RebuildDefaultLeafIndices(nType != 0);
    m_sTreeSettings.m_nLeafGeometryType = nType;
    RequestRebuild(*this, m_pRootNode);
}

void CTreeModel::SetSubdivisionGeometryType(int nType)
{
    m_sTreeSettings.m_nSubdivisionGeometryType = nType;
    RequestRebuild(*this, m_pRootNode);
}

// The switch is held twice, as a member and inside the tree settings, so both must change
// together. It invalidates the tree but, unlike the geometry-type setters, calls neither
// RequestCompute nor the property bar refresh.
void CTreeModel::SetComputeVertexColors(bool bOn)
{
    m_bComputeVertexColors = bOn;
    m_sTreeSettings.m_bComputeVertexColors = bOn;
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CTreeModel::ResetToSingleLod()
{
    // Without a root neither field is touched, so a stale LOD mark and the old count survive the
    // call.
    if (m_pRootNode == nullptr)
        return;
    m_bLodCachesStale = false;
    m_nLodCount = 1;
}

// Choosing another LOD for display stales only the render state. No compute is requested and the
// render caches are not invalidated, and setting the current level again does not even cause a
// redraw.
void CTreeModel::SetPreviewLod(int nLod)
{
    if (nLod == m_nPreviewLod)
        return;
    m_nPreviewLod = nLod;
    m_bRenderStateStale = true;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CTreeModel::SetCurrentFrame(uint32_t uiFrame)
{
    m_sTimelineData.m_uiCurrentFrame = uiFrame;
    // The frame number is stored in any case, but a recompute for each frame is paid for only when
    // growth is on. With growth off, a frame change just requests an update.
    if (m_sTimelineData.m_bGrowth)
    {
        RequestCompute();
        MarkRenderCachesStale();
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

// ---------------------------------------------------------------------------------------------
// Leaf collision, proxies, randomising, idle work

namespace {

// The nodes of every generator whose template answers the kind test, in generator order.
template <typename Test>
std::vector<CNode*> CollectNodesOfKind(const std::vector<CGenerator*>& vGenerators, Test&& isKind)
{
    // The first pass only counts, so the result is allocated once. It must use the same test as
    // the second pass, because CopyNodesTo writes into slots that already exist. With matching
    // generators of 3 and 5 nodes the vector gets 8 slots, filled as 0 to 2 and then 3 to 7.
    size_t uiCount = 0;
    for (const CGenerator* pGenerator : vGenerators)
    {
        if (pGenerator->m_pTemplate != nullptr && isKind(*pGenerator->m_pTemplate))
            uiCount += pGenerator->m_vNodes.size();
    }
    std::vector<CNode*> vNodes(uiCount);
    size_t uiCursor = 0;
    for (const CGenerator* pGenerator : vGenerators)
    {
        if (pGenerator->m_pTemplate != nullptr && isKind(*pGenerator->m_pTemplate))
            pGenerator->CopyNodesTo(uiCursor, vNodes);
    }
    // Cuts the vector to what was written. Slots left over would be null pointers, and the callers
    // dereference the entries without a check.
    vNodes.resize(uiCursor);
    return vNodes;
}

// Clears the culled bit of every node, with progress ("<title>", "<step> %d of %d").
void RestoreCulled(const std::vector<CNode*>& vNodes, const char* pszTitle, const char* pszStep)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const int nCount = static_cast<int>(vNodes.size());
    if (pApp != nullptr)
        pApp->BeginProgress(pszTitle, nCount, true);
    for (int i = 0; i < nCount; ++i)
    {
        // Without an application object there is no progress and no way to stop, so all nodes are
        // done. If the user stops at i = 3 of 10, nodes 0 to 3 are restored and 4 to 9 keep their
        // culled bit.
        const bool bGoOn =
            pApp == nullptr || pApp->UpdateProgress(i, FormatString("%s %d of %d", pszStep, i, nCount));
        // The node of the step that answered stop is still restored.
        CNode& node = *vNodes[static_cast<size_t>(i)];
        CollisionPassOrDefault(node).SetCulled(node, false);
        if (!bGoOn)
            break;
    }
    if (pApp != nullptr)
        pApp->EndProgress();
}

} // namespace

// Only stores the value; neither a compute nor a redraw is requested here. The spread factor below
// behaves the same way.
void CTreeModel::SetLeafCullTolerance(float fValue)
{
    m_sTreeSettings.m_fLeafCullTolerance = fValue;
}

void CTreeModel::SetLeafSpreadFactor(float fValue)
{
    m_sTreeSettings.m_fLeafSpreadFactor = fValue;
}

void CTreeModel::SetLeafCollisionAutomatic(int nMode)
{
    // Re-applying the same mode (the Tree's values after a load) keeps the loaded results.
    if (nMode == m_sTreeSettings.m_nLeafCollisionAutomatic)
        return;
    // A mode change discards the results made under the old mode: culled leaves come back first,
    // then moved leaves return to their places. Both steps run before the new mode is stored, so
    // they still see the old one.
    RestoreCulledLeaves();
    RestoreLeafPositions();
    m_sTreeSettings.m_nLeafCollisionAutomatic = nMode;
}

void CTreeModel::SetLeafCollisionEnabled(bool bOn)
{
    if (bOn == m_sTreeSettings.m_bLeafCollisionEnabled)
        return;
    m_sTreeSettings.m_bLeafCollisionEnabled = bOn;
    // Switching on only records the flag and leaves the leaves as they are. Switching off has to
    // undo both effects of the collision, the culling and the moved positions.
    if (!bOn)
    {
        RestoreCulledLeaves();
        RestoreLeafPositions();
    }
}

void CTreeModel::SetLeafCollisionStyle(int nStyle)
{
    if (nStyle == m_sTreeSettings.m_nLeafCollisionStyle)
        return;
    RestoreCulledLeaves();
    RestoreLeafPositions();
    m_sTreeSettings.m_nLeafCollisionStyle = nStyle;
}

// There is no test for an unchanged value, so passing true again repeats the whole culling pass
// with the current scale.
void CTreeModel::SetAutomaticProxyCulling(bool bOn)
{
    m_sTreeSettings.m_bAutomaticProxyCulling = bOn;
    if (bOn)
        CullProxies();
    else
        RestoreProxies();
}

// With bCullNow false the scale just waits for the next CullProxies. With true the culling runs
// even if automatic proxy culling is off.
void CTreeModel::SetProxyCollisionScale(float fScale, bool bCullNow)
{
    m_sTreeSettings.m_fProxyCollisionScale = fScale;
    if (bCullNow)
        CullProxies();
}

// Greedy thinning of the collider nodes: all are culled first, then visited from the heaviest
// down, and a node is kept only if it overlaps none of those already kept. The kept ones get their
// culled bit cleared at the end.
void CTreeModel::CullProxies()
{
    const std::vector<CNode*> vNodes =
        CollectNodesOfKind(m_vGenerators, [](const CNode& t) { return t.HasKindFlag(NODE_KIND_COLLIDER); });
    struct SCandidate
    {
        CNode* m_pNode;
        float m_fWeight;
    };
    std::vector<SCandidate> vCandidates;
    vCandidates.reserve(vNodes.size());
    NoteNodeChange();
    for (CNode* pNode : vNodes)
    {
        const CNodeCollisionPass& pass = CollisionPassOrDefault(*pNode);
        // The weight is read before the culled bit is set, so the ranking cannot be affected by
        // the culling done in this loop.
        vCandidates.push_back({pNode, pass.GetCollisionWeight(*pNode)});
        pass.SetCulled(*pNode, true);
    }
    // Heaviest first; equal weights keep their generator order, so the result is repeatable.
    std::stable_sort(vCandidates.begin(), vCandidates.end(),
                     [](const SCandidate& a, const SCandidate& b) { return a.m_fWeight > b.m_fWeight; });

    LumSysApp* pApp = LumSysApp::GetInstance();
    const int nCount = static_cast<int>(vCandidates.size());
    if (pApp != nullptr)
        pApp->BeginProgress("Culling Proxies", nCount, true);
    const float fScale = m_sTreeSettings.m_fProxyCollisionScale;
    std::vector<CNode*> vKept;
    std::vector<float> vKeptRadii;
    bool bCancel = false;
    for (int b = 0; b < nCount && !bCancel; ++b)
    {
        CNode* pCandidate = vCandidates[static_cast<size_t>(b)].m_pNode;
        const CNodeCollisionPass& pass = CollisionPassOrDefault(*pCandidate);
        // Inactive or hidden proxies are passed over: they stay culled and, not being in vKept,
        // push no other proxy out.
        if (!pass.IsActive(*pCandidate) || pCandidate->IsHidden())
            continue;
        if (pApp != nullptr && !pApp->UpdateProgress(b, FormatString("Pass %d of %d", b, nCount)))
        {
            bCancel = true;
            break;
        }
        const LumVector3 position = pCandidate->GetPosition();
        const float fRadius = pass.GetCollisionRadius(*pCandidate);
        bool bOverlaps = false;
        // Only kept proxies count as obstacles. If B overlaps the heavier A it is dropped, and a
        // lighter C that overlaps B but not A is still kept. The cost grows with candidates times
        // kept proxies.
        for (size_t k = 0; k < vKept.size(); ++k)
        {
            // Radii 2 and 1 with a scale of 0.5 give a limit of 1.5: centres 1.4 apart overlap,
            // centres exactly 1.5 apart do not. A scale of 0 gives a limit of 0, so nothing
            // overlaps and even coinciding proxies are kept.
            const float fLimit = (vKeptRadii[k] + fRadius) * fScale;
            if ((vKept[k]->GetPosition() - position).Length() < fLimit)
            {
                bOverlaps = true;
                break;
            }
        }
        if (!bOverlaps)
        {
            vKept.push_back(pCandidate);
            vKeptRadii.push_back(fRadius);
        }
    }
    if (!bCancel)
    {
        for (CNode* pNode : vKept)
            CollisionPassOrDefault(*pNode).SetCulled(*pNode, false);
    }
    if (pApp != nullptr)
        pApp->EndProgress();
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    if (pApp != nullptr)
        pApp->RequestUpdate();
}

void CTreeModel::RestoreProxies()
{
    // Culling outside a compute changes what the next one's visibility pass gives.
    NoteNodeChange();
    RestoreCulled(CollectNodesOfKind(m_vGenerators, [](const CNode& t) { return t.HasKindFlag(NODE_KIND_COLLIDER); }),
                  "Restoring Proxies", "Proxy");
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CTreeModel::RestoreCulledLeaves()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // While a restore is in progress, the culled bits stay as they are and no redraw is requested.
    // The check applies only when an application object exists.
    if (pApp != nullptr && m_activity.IsRestoring())
        return;
    NoteNodeChange();
    RestoreCulled(CollectNodesOfKind(m_vGenerators, [](const CNode& t) { return t.HasKindFlag(NODE_KIND_LEAVES); }),
                  "Restoring culled leaves", "Restoring");
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    if (pApp != nullptr)
        pApp->RequestUpdate();
}

// Walks the tree breadth first from the root and tests the kind of each node itself, where
// RestoreCulledLeaves goes through the generators and tests their templates. The number of nodes
// is not known beforehand, so progress runs with a total of 0.
void CTreeModel::RestoreLeafPositions()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr)
        pApp->BeginProgress("Restoring leaf positions", 0, true);
    std::deque<CNode*> queue;
    if (m_pRootNode != nullptr)
        queue.push_back(m_pRootNode);
    while (!queue.empty())
    {
        CNode* pNode = queue.front();
        queue.pop_front();
        const bool bGoOn = pApp == nullptr || pApp->UpdateProgress(0, std::string());
        if (pNode->HasKindFlag(NODE_KIND_LEAVES))
            CollisionPassOrDefault(*pNode).RestorePosition(*pNode);
        // The current node has already been handled when a stop takes effect; its children and the
        // rest of the queue are left as they are.
        if (!bGoOn)
            break;
        for (LumDisplayObject* pChild : pNode->GetChildList())
        {
            // The child list may hold null entries and objects that are not nodes. The IsNode test
            // is what makes the cast valid, and whatever hangs below a non-node is not visited.
            if (pChild != nullptr && pChild->IsNode())
                queue.push_back(static_cast<CNode*>(pChild));
        }
    }
    if (pApp != nullptr)
        pApp->EndProgress();
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    if (pApp != nullptr)
        pApp->RequestUpdate();
}

void CTreeModel::RandomizeAll(int nSeed)
{
    // Seeded once ahead of the loop and not per generator, so the order of m_vGenerators can
    // influence the outcome. A negative seed wraps around: -1 becomes 4294967295.
    SylvaSrand(static_cast<uint32_t>(nSeed));
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->Randomize(nullptr);
    m_bRenderCachesInvalidate = true;
    RequestCompute();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CTreeModel::OnIdleStep(bool bForce)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // While a compute is pending or the user is interacting, the step only asks for another
    // update. The proxy-cull request stays set and is served by a later step.
    if (IsComputeRequested() || m_bInteracting)
    {
        if (pApp != nullptr)
            pApp->RequestUpdate();
        return;
    }
    // bForce stands in for a missing request but does not override the setting: with automatic
    // culling off nothing is culled. The request is cleared even then, so it cannot fire later;
    // switching the setting on culls by itself.
    if (m_bProxyCullRequested || bForce)
    {
        if (m_sTreeSettings.m_bAutomaticProxyCulling)
            CullProxies();
        m_bProxyCullRequested = false;
    }
    // Comes last so that the proxies are already culled when the collision thread is started.
    StartCollisionThread();
}
