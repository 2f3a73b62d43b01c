// The compute pipeline: the per-frame update, the compute entry, the generator walk order and
// per-compute generator state, the deferred pass, the level walk from the Tree node and the
// growth pass.
//
// The level walk computes one frontier (the nodes of one depth) per step in an OpenMP parallel
// loop; a node's children step runs inside the node core's critical section, so new nodes are
// created one at a time. Which nodes exist, where they sit and what they build does not depend
// on the thread count: each node reads only its parent and its own seeds. The one order that a
// parallel step would leave to chance, the generators' node lists, is rebuilt from the scene
// graph after the walk.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/BoneSplitBuild.h"
#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "dadedor/node_core/SkinMemory.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumThreadGroups.h"

namespace {

// Frontiers are reserved for at least this many nodes.
constexpr size_t kMinimumFrontier = 10000;

// A node in one of these states has work in its compute step.
constexpr uint8_t kDirtyStates = CNode::STATE_PLACEMENT_DIRTY | CNode::STATE_GEOMETRY_DIRTY | CNode::STATE_CHILDREN_DIRTY;

// Whether a node's step has work: a dirty state or a surface to refresh.
bool HasStepWork(const CNode& node) { return (node.GetStateFlags() & kDirtyStates) != 0 || node.HasSurfaceRefresh(); }

// Fewer nodes than this shape their bones, and get their visible flags, on the calling thread:
// waking the team costs more.
constexpr int kParallelNodes = 64;
// Message pairs outside the largest generator's for which the merge wakes the team.
constexpr size_t kParallelMessages = 4096;

// Sequential level steps report progress every this many nodes.
constexpr int kProgressStride = 10;

// A frontier of fewer nodes than this per thread steps its largest nodes first.
constexpr int kFewNodesPerThread = 8;

// The node's object its step reads (a branch node's whole object, kNodeStepAheadBytes) is asked
// for while the step before it runs: it was last touched a compute ago, and the step reads it
// one miss after another from its first test on. Its first kNodeStepAheadFirstBytes at that
// step's start (AskForNodeStart), the rest after its placement (CNode::ComputeStep).

LumSysApp* App()
{
    return LumSysApp::GetInstance();
}

// The level steps' progress text, built once: the parallel step reports it for every node.
const std::string& ComputingText()
{
    static const std::string text("Computing...");
    return text;
}

bool IsViewBusy(LumSysApp* pApp, const SModelActivity& activity)
{
    return pApp != nullptr && activity.IsBusy();
}

// The node asks for the deferred compute pass.
bool IsDeferredNode(const CNode* pNode)
{
    return pNode->HasKindFlag(NODE_KIND_DEFERRED_PASS);
}

// What the end of a level reads of one of its nodes, noted by the thread that stepped the node
// (while the node is in its cache): its bounds, its generator, and its children for the next
// level, kept in the thread's buffer.
struct SStepNote
{
    LumBoundingBox m_box;
    CGenerator* m_pGenerator = nullptr;
    size_t m_uFirstChild = 0;
    size_t m_uChildCount = 0;
    // Every child node, walked or not (the node tree's count).
    size_t m_uNodeChildren = 0;
    // The count of bone ids the step left prepared (SNodeTree::m_vBoneIds).
    int32_t m_nBoneIds = 0;
    int m_nBuffer = 0;
    bool m_bNoted = false;
    // Hidden or deleted: its children are not walked.
    bool m_bSkipped = false;
    bool m_bSequential = false;
    bool m_bDeferredChild = false;
    // It asked for its FinishLevel (CNode::RequestLevelEnd).
    bool m_bLevelEnd = false;
};

struct SEarlyNote;

// The notes of a node's children stepped ahead, in a thread's CEarlyNoteRoom (empty: none, or
// not yet).
struct SEarlyNotes
{
    SEarlyNote* m_pNotes = nullptr;
    size_t m_uCount = 0;

    bool empty() const { return m_uCount == 0; }
    size_t size() const { return m_uCount; }
    SEarlyNote& operator[](size_t i) const;
};

// A node stepped and noted ahead of its level (SLevelWalk::StepFewAndChildren), with the notes
// of its own children stepped ahead.
struct SEarlyNote
{
    SStepNote m_note;
    SEarlyNotes m_vChildren;
};

SEarlyNote& SEarlyNotes::operator[](size_t i) const { return m_pNotes[i]; }

// One thread's early notes for the rest of a level walk, in blocks freed with the walk: the
// notes of a few thousand nodes are then not allocated on the team and freed one node's
// children at a time after the level that reads them.
class CEarlyNoteRoom
{
public:
    // uCount notes as new.
    SEarlyNotes Take(size_t uCount)
    {
        if (m_uUsed + uCount > m_uSize)
        {
            const size_t uSize = std::max(uCount, kBlockNotes);
            std::unique_ptr<SEarlyNote[]> pBlock(new SEarlyNote[uSize]);
            m_vBlocks.push_back(std::move(pBlock));
            m_uUsed = 0;
            m_uSize = uSize;
        }
        SEarlyNotes notes{m_vBlocks.back().get() + m_uUsed, uCount};
        m_uUsed += uCount;
        return notes;
    }

private:
    static constexpr size_t kBlockNotes = 256;
    std::vector<std::unique_ptr<SEarlyNote[]>> m_vBlocks;
    size_t m_uUsed = 0;
    size_t m_uSize = 0;
};

// Levels below a frontier of few nodes that step ahead of their own level.
constexpr size_t kEarlyLevels = 6;

// One pause of a spin loop.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The generator's template computes outside the level walk.
bool ComputesOutsideLevels(const CGenerator* pGenerator)
{
    return pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_DEFERRED_PASS);
}

// Cages, deferred nodes below the Tree node, growth and collection meshes change geometry
// outside the nodes' compute steps: the skeleton is built after every compute, from the
// geometry as it is then.
bool GeometryChangesOutsideSteps(bool bGrowth, const CAssets* pAssets, const CNode* pRootNode,
                                 const std::vector<CGenerator*>& vGenerators)
{
    const CGenerator* pTree = pRootNode != nullptr ? pRootNode->GetGenerator() : nullptr;
    const CNode* pRootCage = CageNodeOf(pRootNode);
    return bGrowth || pAssets == nullptr || pAssets->HasCollectionMeshes() ||
           (CageOf(pRootCage) != nullptr && CageOf(pRootCage)->HasSources(*pRootCage)) ||
           std::any_of(vGenerators.begin(), vGenerators.end(), [pTree](const CGenerator* g) {
               const CNode* pTemplate = g->m_pTemplate;
               return g != pTree && (g->HasDeferredNodes() || ComputesOutsideLevels(g) ||
                                     CageOf(pTemplate) != nullptr);
           });
}

// After the level walk: the cage generators' nodes (in parallel, one generator per iteration),
// then the Tree's cage build the surfaces of the sources that registered during the walk.
// The scene graph stays as it is.
void BuildCageSurfaces(const std::vector<CGenerator*>& vWalkOrder, CNode* pRootNode)
{
    std::vector<CGenerator*> vCages;
    for (CGenerator* pGenerator : vWalkOrder)
    {
        const CNode* pTemplate = pGenerator->m_pTemplate;
        if (CageOf(pTemplate) != nullptr && !pGenerator->IsHidden())
            vCages.push_back(pGenerator);
    }
    const int nCages = static_cast<int>(vCages.size());
#pragma omp parallel for schedule(static) if (nCages > 1)
    for (int g = 0; g < nCages; ++g)
        for (CNode* pNode : vCages[g]->m_vNodes)
            if (!pNode->IsHidden() && !pNode->IsDeleted())
                if (const CNodeCage* pKind = CageOf(pNode))
                    pKind->BuildSurfaces(*pNode);
    if (pRootNode != nullptr)
        if (CNode* pCage = CageNodeOf(pRootNode))
            if (const CNodeCage* pKind = CageOf(pCage))
                pKind->BuildSurfaces(*pCage);
}

// A node of a deferred generator still waits for its placement, geometry or children.
bool HasDirtyDeferredNodes(const std::vector<CGenerator*>& vWalkOrder)
{
    constexpr uint8_t kDirty = CNode::STATE_PLACEMENT_DIRTY | CNode::STATE_GEOMETRY_DIRTY | CNode::STATE_CHILDREN_DIRTY;
    for (const CGenerator* pGenerator : vWalkOrder)
    {
        if (!pGenerator->HasDeferredNodes() || pGenerator->IsHidden())
            continue;
        for (const CNode* pNode : pGenerator->m_vNodes)
            if (!pNode->IsHidden() && !pNode->IsSuppressed() && (pNode->GetStateFlags() & kDirty) != 0)
                return true;
    }
    return false;
}

void AppendChildNodes(const CNode* pNode, std::vector<CNode*>& vOut)
{
    for (LumDisplayObject* pChild : pNode->GetChildList())
    {
        if (pChild != nullptr && pChild->IsNode())
            vOut.push_back(static_cast<CNode*>(pChild));
    }
}

// The depth at which a pass over the node tree (parent indices in breadth-first order) splits
// into subtrees for the threads: the first with several nodes per thread, so that unequal
// subtrees even out; -1 when one thread or few nodes would not gain. vDepths: every node's,
// left empty when one thread or few nodes would not gain.
int SplitDepth(const std::vector<int>& vParents, int nThreads, std::vector<int>& vDepths)
{
    vDepths.clear();
    if (nThreads < 2 || vParents.size() < static_cast<size_t>(kParallelNodes))
        return -1;
    vDepths.assign(vParents.size(), 0);
    std::vector<size_t> vPerDepth(1, 1);
    for (size_t i = 1; i < vParents.size(); ++i)
    {
        vDepths[i] = vDepths[static_cast<size_t>(vParents[i])] + 1;
        if (static_cast<size_t>(vDepths[i]) >= vPerDepth.size())
            vPerDepth.push_back(0);
        ++vPerDepth[static_cast<size_t>(vDepths[i])];
    }
    const size_t uWanted = 4 * static_cast<size_t>(nThreads);
    for (size_t d = 1; d < vPerDepth.size(); ++d)
        if (vPerDepth[d] >= uWanted)
            return static_cast<int>(d);
    return -1;
}

// The indices of the nodes at depth nDepth, in breadth-first order.
std::vector<size_t> NodesAtDepth(const std::vector<int>& vDepths, int nDepth)
{
    std::vector<size_t> vAt;
    for (size_t i = 0; i < vDepths.size(); ++i)
        if (vDepths[i] == nDepth)
            vAt.push_back(i);
    return vAt;
}

// The subtrees the skeleton build numbers on all threads: every node of the split depth nDepth
// (in breadth-first order, which is the skeleton walk's order within a depth), each with the
// ids its nodes take (vIds: each node's own), and in vRoots the nodes' indices. None when the
// tree does not split (nDepth < 0) or has too many ids.
std::vector<CBone::SSubtree> SkeletonSubtrees(const std::vector<CNode*>& vNodes, const std::vector<int>& vParents,
                                              const std::vector<int32_t>& vIds, const std::vector<int>& vDepths,
                                              int nDepth, std::vector<size_t>& vRoots)
{
    vRoots.clear();
    if (nDepth < 0)
        return {};
    std::vector<int64_t> vTotals(vIds.begin(), vIds.end());
    for (size_t i = vNodes.size() - 1; i > 0; --i)
        vTotals[static_cast<size_t>(vParents[i])] += vTotals[i];
    if (vTotals[0] >= INT32_MAX / 2)
        return {};
    vRoots = NodesAtDepth(vDepths, nDepth);
    std::vector<CBone::SSubtree> vSubtrees;
    vSubtrees.reserve(vRoots.size());
    for (const size_t i : vRoots)
        vSubtrees.push_back({vNodes[i], static_cast<int32_t>(vTotals[i])});
    return vSubtrees;
}

// The visible flags above the split depth nSplit, on this thread in breadth-first order (every
// parent before its children); the subtrees of that depth are set after, each whole
// (SetSubtreeVisibleFlags).
void SetVisibleFlagsAbove(const std::vector<CNode*>& vNodes, const std::vector<int>& vParents,
                          const std::vector<int>& vDepths, int nSplit)
{
    for (size_t i = 0; i < vNodes.size(); ++i)
        if (vDepths[i] < nSplit)
            vNodes[i]->UpdateOwnVisibleFlag(vParents[i] >= 0 ? vNodes[static_cast<size_t>(vParents[i])] : nullptr);
}

void SetSubtreeVisibleFlags(const std::vector<CNode*>& vNodes, const std::vector<int>& vParents, size_t i)
{
    vNodes[i]->UpdateVisibleFlagBelowParent(vNodes[static_cast<size_t>(vParents[i])]);
}

// The visible flags from the root of the node tree: above the split depth on this thread, each
// subtree of that depth on a thread of the team.
void SetVisibleFlags(CNode* pRootNode, const std::vector<CNode*>& vNodes, const std::vector<int>& vParents)
{
    std::vector<int> vDepths;
    const int nSplit = SplitDepth(vParents, omp_get_max_threads(), vDepths);
    if (nSplit < 0)
    {
        pRootNode->UpdateVisibleFlag(true);
        return;
    }
    SetVisibleFlagsAbove(vNodes, vParents, vDepths, nSplit);
    const std::vector<size_t> vRoots = NodesAtDepth(vDepths, nSplit);
    const int nRoots = static_cast<int>(vRoots.size());
#pragma omp parallel for schedule(dynamic, 4)
    for (int r = 0; r < nRoots; ++r)
        SetSubtreeVisibleFlags(vNodes, vParents, vRoots[static_cast<size_t>(r)]);
}

// The skeleton from the node tree (valid, from the root node): the bones of the nodes the walk
// did not prepare are prepared on all threads, then the tree is numbered and linked, split over
// the subtrees of the split depth, else serially. With bFlags the visible flags are set too,
// those of each subtree beside its bones (one load of its nodes, no team of their own); answers
// whether they were (not when the tree did not split: the caller sets them then).
// fnWithFirstSubtree, when given, runs once on the thread that takes the first subtree, with the
// flags, and only when they are set here; it may touch no node or bone (the others are building
// theirs), and nothing the split build runs posts a message.
template <typename Tree>
bool BuildSkeletonOfTree(CNode* pRootNode, CBone& rootBone, const Tree& tree, double dTop, bool bGrassWind, bool bFlags,
                         const std::function<void()>& fnWithFirstSubtree = nullptr)
{
    const std::vector<CNode*>& vNodes = tree.m_vNodes;
    const std::vector<int>& vParents = tree.m_vParents;
    const int nNodes = static_cast<int>(vNodes.size());
    // With the bones, each node's count of ids: a node of a kind with bones of its own that has
    // none shaped (out of memory) leaves the count unknown. The walk noted the counts of the
    // nodes its steps shaped; only the others are looked at here.
    std::vector<int32_t> vIds(vNodes.size(), 0);
    const std::vector<int32_t>& vNoted = tree.m_vBoneIds;
    const bool bNoted = vNoted.size() == vNodes.size();
    std::vector<int> vUnprepared;
    if (bNoted)
        for (int i = 0; i < nNodes; ++i)
        {
            if (vNoted[static_cast<size_t>(i)] == Tree::kBonesUnprepared)
                vUnprepared.push_back(i);
            else
                vIds[static_cast<size_t>(i)] = vNoted[static_cast<size_t>(i)];
        }
    const int nUnprepared = bNoted ? static_cast<int>(vUnprepared.size()) : nNodes;
    std::atomic<bool> bCountsKnown{true};
#pragma omp parallel for schedule(dynamic, 16) if (nUnprepared >= kParallelNodes)
    for (int k = 0; k < nUnprepared; ++k)
    {
        const int i = bNoted ? vUnprepared[static_cast<size_t>(k)] : k;
        CNode* pNode = vNodes[static_cast<size_t>(i)];
        const CNodeBones* pBones = BonesOf(pNode);
        // An exception may not leave a worker: out of memory, the walk shapes the node itself.
        try
        {
            if (pNode->GetPreparedBones() == 0 && pBones != nullptr)
                pBones->PrepareBones(*pNode);
        }
        catch (const std::bad_alloc&)
        {
            pNode->ClearPreparedBones();
        }
        if (pBones != nullptr)
        {
            if (pNode->GetPreparedBones() == 0)
                bCountsKnown.store(false, std::memory_order_relaxed);
            else
                vIds[static_cast<size_t>(i)] = pNode->GetPreparedBoneIds();
        }
    }
    std::vector<int> vDepths;
    const int nSplit = bCountsKnown.load() ? SplitDepth(vParents, omp_get_max_threads(), vDepths) : -1;
    std::vector<size_t> vRoots;
    const std::vector<CBone::SSubtree> vSubtrees = SkeletonSubtrees(vNodes, vParents, vIds, vDepths, nSplit, vRoots);
    bool bFlagsSet = false;
    std::function<void(size_t)> fnFlags;
    if (bFlags && !vSubtrees.empty())
    {
        SetVisibleFlagsAbove(vNodes, vParents, vDepths, nSplit);
        fnFlags = [&](size_t i) {
            if (i == 0 && fnWithFirstSubtree)
                fnWithFirstSubtree();
            SetSubtreeVisibleFlags(vNodes, vParents, vRoots[i]);
        };
        bFlagsSet = true;
    }
    // The split build reaches every node and its kinds clear what they prepared as they link
    // it (only prepared kinds split); the serial build may pass nodes by (below a kind that
    // does not pass the build on): those are cleared after it.
    if (vSubtrees.empty() || !BuildSkeletonSplitBeside(pRootNode, rootBone, dTop, bGrassWind, vSubtrees, fnFlags))
    {
        // Nodes whose bones a failed split build linked shape them again.
        if (!vSubtrees.empty())
            for (CNode* pNode : vNodes)
                pNode->ClearPreparedBones();
        CBone::BuildSkeleton(pRootNode, rootBone, dTop, bGrassWind);
#pragma omp parallel for schedule(static) if (nNodes >= kParallelNodes)
        for (int i = 0; i < nNodes; ++i)
            vNodes[static_cast<size_t>(i)]->ClearPreparedBones();
    }
    return bFlagsSet;
}

// The message of a compute stopped by an allocation: the skin memory limit names what the
// geometry asked for (uRequested bytes) and the limit; any other failure is the machine running
// out.
std::string OutOfMemoryText(bool bSkinLimit, size_t uRequested, size_t uLimit)
{
    if (bSkinLimit)
    {
        // What was asked for rounded up, the limit down: the first stays above the second.
        const auto Megabytes = [](size_t uBytes, bool bUp) {
            const size_t uMegabytes = (uBytes >> 20) + (bUp && (uBytes & ((1u << 20) - 1)) != 0 ? 1 : 0);
            return LumPrintInt(static_cast<long long>(uMegabytes));
        };
        return FormatString("<error> The compute stopped: the model's geometry would take %s MB, more than the %s MB "
                            "the compute may use. The model stays editable: lower the generators' counts.\n",
                            Megabytes(uRequested, true).c_str(), Megabytes(uLimit, false).c_str());
    }
    return "<error> The compute stopped: out of memory while computing the model. The model stays editable: lower "
           "the generators' counts.\n";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Requests

void CTreeModel::MarkTreeDirty()
{
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    RequestCompute();
    if (LumSysApp* pApp = App())
        pApp->RequestUpdate();
}

void CTreeModel::ToggleComputing()
{
    m_bComputingSuspended = !m_bComputingSuspended;
    if (!m_bComputingSuspended && m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    if (LumSysApp* pApp = App())
        pApp->RequestUpdate();
}

void CTreeModel::ResetInteraction(bool bDirtyTree)
{
    m_bInteractiveDegradation = false;
    m_bReleaseEndsInteraction = false;
    if (bDirtyTree && m_pRootNode != nullptr)
    {
        m_pRootNode->Invalidate();
        RequestCompute();
    }
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    if (LumSysApp* pApp = App())
        pApp->RequestUpdate();
}

void CTreeModel::ClearHighlightIfPreferred()
{
    LumSysApp* pApp = App();
    if (pApp != nullptr && pApp->GetHighlightSelectedGeneratorsNodes())
        m_bHighlight = false;
}

void CTreeModel::SetInteractionNode(CNode* pNode)
{
    m_pManipulatedNode = pNode;
    m_bManipulatedValuePending = true;
    m_bRenderStateStale = true;
    if (LumSysApp* pApp = App())
        pApp->RequestUpdate();
}

// ---------------------------------------------------------------------------------------------
// The per-frame update

void CTreeModel::Update(const SModelView* pView)
{
    LumSysApp* pApp = App();
    // Finished background texture loads reach their materials (nothing without GL).
    CModelDrawHooks::Get().CollectStreamedTextures(*this);
    const bool bButtonHeld = pApp != nullptr && (pApp->IsMouseButtonDown(0) || pApp->IsMouseButtonDown(1));
    if (!bButtonHeld)
    {
        if (m_bDisplacementRefresh)
            RefreshDisplacementChoices(true, true);
        m_bKeepUpdating = false;
    }
    if (m_bKeepUpdating && pApp != nullptr)
        pApp->RequestUpdate();
    // The forces' update steps queue their changes before the queue is handed on.
    for (CForceObject* pForce : m_vForces)
        if (pForce != nullptr && pForce->IsStale())
            pForce->Refresh();
    if (m_bRebindForces)
        RebindForces();
    if (!m_setChangedForces.empty() || !m_setHeldForceChanges.empty())
        ApplyPendingForceChanges();

    const bool bWork = IsComputeRequested() || m_bInteracting;
    if (bWork)
        m_bLodCachesStale = true;
    UpdateDynamicLod(pView);
    if (bWork)
    {
        if (!m_bFirstComputeDone)
            SetDynamicLodMode(0, 0.0f);
        if (m_bInteracting && (pApp == nullptr || !pApp->IsInteracting()))
        {
            for (CGenerator* pGenerator : m_vGenerators)
            {
                if (ComputesOutsideLevels(pGenerator))
                    pGenerator->MarkAllNodesDirty();
            }
        }
        if (!Compute())
            return;
    }

    if (m_bGrowControlPointSelection)
        GrowControlPointSelection();
    if (m_bShrinkControlPointSelection)
        ShrinkControlPointSelection();

    if (pView == nullptr || !pView->m_bKeepControlPoints)
    {
        for (CNode* pNode : m_vControlPointDropList)
        {
            if (!pNode->IsSelected())
                RemoveControlPoints(pNode, false);
        }
        m_vControlPointDropList.clear();
    }

    UpdateInteractionLevel();

    const bool bDegradation = m_bInteractiveDegradation;
    if (m_bHoldInteraction)
        m_bInteractiveDegradation = false;
    if (m_bRenderCachesInvalidate)
    {
        InvalidateRenderCaches();
        m_bRenderStateStale = false;
        m_bRenderCachesInvalidate = false;
    }
    if (m_bRenderCachesRebuild)
    {
        UpdateRenderCaches(0, false);
        // New geometry takes its occlusion from the grid of the last computation.
        UpdateAmbientOcclusion();
    }
    m_bManipulatedValuePending = false;
    m_bInteractiveDegradation = bDegradation;
    // The level-of-detail preview: every level's caches once the dynamic level asks for less
    // than full detail; the view then shows the dynamic level's caches.
    if (!m_bFullDetailOverride && m_bLodPreview && m_nLodCount > 1)
    {
        try
        {
            RebuildLodRenderCaches(false);
        }
        catch (const std::bad_alloc& failure)
        {
            // Said once: the view keeps the full level until the next compute.
            m_bLodPreview = false;
            StopComputeOutOfMemory(failure);
            ReportComputeStop();
        }
        if (!m_bLodCachesStale)
            m_pDrawState->m_nShownLod = std::clamp(m_sDynamicLod.m_nIndex, 0, m_nLodCount - 1);
    }
}

void CTreeModel::UpdateInteractionLevel()
{
    if (m_pEditedNode != nullptr && m_bInteractiveDegradation && m_pEditedNode->GetGenerator() != nullptr)
        m_nLevelLimit = m_pEditedNode->GetGenerator()->GetLevel();
    LumSysApp* pApp = App();
    if (m_bReleaseEndsInteraction && pApp != nullptr && (pApp->IsMouseButtonDown(0) || pApp->IsMouseButtonDown(1)))
        return;
    m_bInteractionOver = false;
}

void CTreeModel::UpdateGrowthFrame()
{
    if (!m_sTimelineData.m_bGrowth)
        return;
    const uint32_t uiEnd = m_sTimelineData.m_uiEndFrame;
    const float t =
        uiEnd == 0 ? 0.0f : static_cast<float>(m_sTimelineData.m_uiCurrentFrame) / static_cast<float>(uiEnd);
    const float fCurve = m_pGrowthCurve != nullptr ? m_pGrowthCurve->Evaluate(t, nullptr, nullptr) : t;
    m_sTimelineData.m_fGrowthFrame = static_cast<float>(uiEnd) * fCurve;
}

// ---------------------------------------------------------------------------------------------
// Compute

bool CTreeModel::Compute()
{
    ++m_nComputes;
    if (!m_bFirstComputeDone)
        m_bLodDataReady = false;
    bool bCollisionChanged = false;
    bool bResult = false;
    try
    {
        bResult = RunCompute(bCollisionChanged);
        if (m_sTimelineData.m_bGrowth && !m_bCollisionSolvePending && !IsComputeStopped())
        {
            m_bWalkingLevels = true;
            bResult = ComputeGrowthPass();
            m_bWalkingLevels = false;
        }
    }
    catch (const std::bad_alloc& failure)
    {
        m_bWalkingLevels = false;
        StopComputeOutOfMemory(failure);
        ClearComputeRequest();
        if (LumSysApp* pApp = App())
            pApp->EndProgress();
    }
    ReportComputeStop();
    m_bFirstComputeDone = true;
    return bResult && !IsComputeStopped();
}

bool CTreeModel::FitsChildBudget(double dCount, std::string_view generatorName)
{
    if (!(dCount > static_cast<double>(m_sNodeBudget.m_uMaxChildren)))
        return true;
    StopCompute(STOP_CHILD_BUDGET,
                FormatString("<error> The compute stopped: generator [%s] asks for %s children of one node, more than "
                             "the %s a node may have. The model stays editable: lower the generator's counts.\n",
                             std::string(generatorName).c_str(), LumPrintG(dCount, 10).c_str(),
                             LumPrintInt(static_cast<long long>(m_sNodeBudget.m_uMaxChildren)).c_str()));
    return false;
}

bool CTreeModel::ReserveNodes(size_t nCount, std::string_view generatorName)
{
    const size_t uCap = m_sNodeBudget.m_uMaxNodes;
    size_t uNow = m_uBudgetNodes.load(std::memory_order_relaxed);
    do
    {
        if (nCount > uCap || uNow > uCap - nCount)
        {
            StopCompute(STOP_NODE_BUDGET,
                        FormatString("<error> The compute stopped: generator [%s] would make the model hold more than "
                                     "%s nodes. The model stays editable: lower the generators' counts.\n",
                                     std::string(generatorName).c_str(), LumPrintInt(static_cast<long long>(uCap)).c_str()));
            return false;
        }
    } while (!m_uBudgetNodes.compare_exchange_weak(uNow, uNow + nCount, std::memory_order_relaxed));
    return true;
}

bool CTreeModel::ReserveSkinVertices(uint64_t uCount, std::string_view generatorName)
{
    const uint64_t uCap = m_sNodeBudget.m_uMaxSkinVertices;
    uint64_t uNow = m_uBudgetSkinVertices.load(std::memory_order_relaxed);
    do
    {
        if (uCount > uCap || uNow > uCap - uCount)
        {
            StopCompute(STOP_VERTEX_BUDGET,
                        FormatString("<error> The compute stopped: generator [%s] asks for a skin of %s vertices, "
                                     "which would make the model's skins hold more than %s vertices. The model "
                                     "stays editable: lower the generator's segment counts.\n",
                                     std::string(generatorName).c_str(), LumPrintInt(static_cast<long long>(uCount)).c_str(),
                                     LumPrintInt(static_cast<long long>(uCap)).c_str()));
            return false;
        }
    } while (!m_uBudgetSkinVertices.compare_exchange_weak(uNow, uNow + uCount, std::memory_order_relaxed));
    return true;
}

void CTreeModel::StopForSegmentCount(double dAsked, int nLimit, const std::string& generatorName)
{
    StopCompute(STOP_VERTEX_BUDGET,
                FormatString("<error> The compute stopped: generator [%s] asks for %s radial segments, more than the "
                             "%s a skin can use. The model stays editable: lower the generator's segment counts.\n",
                             generatorName.c_str(), LumPrintG(dAsked, 10).c_str(),
                             LumPrintInt(static_cast<long long>(nLimit)).c_str()));
}

void CTreeModel::StopCompute(EComputeStop eReason, const std::string& text)
{
    int nNone = STOP_NONE;
    if (!m_nComputeStop.compare_exchange_strong(nNone, eReason))
        return;
    std::lock_guard<std::mutex> lock(m_mutexComputeStop);
    m_sComputeStopText = text;
}

void CTreeModel::StopComputeOutOfMemory(const std::bad_alloc& failure)
{
    int nNone = STOP_NONE;
    if (!m_nComputeStop.compare_exchange_strong(nNone, STOP_OUT_OF_MEMORY))
        return;
    const auto* pLimit = dynamic_cast<const CSkinMemoryExceeded*>(&failure);
    std::lock_guard<std::mutex> lock(m_mutexComputeStop);
    m_sMemoryStop.m_bPending = true;
    m_sMemoryStop.m_bSkinLimit = pLimit != nullptr;
    m_sMemoryStop.m_uRequested = pLimit != nullptr ? pLimit->m_uRequested : 0;
    m_sMemoryStop.m_uLimit = pLimit != nullptr ? pLimit->m_uLimit : 0;
}

void CTreeModel::NoteComputeWarning(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutexComputeStop);
    if (std::find(m_vComputeWarnings.begin(), m_vComputeWarnings.end(), text) == m_vComputeWarnings.end())
        m_vComputeWarnings.push_back(text);
}

void CTreeModel::ReportComputeStop()
{
    std::string text;
    std::vector<std::string> vWarnings;
    {
        std::lock_guard<std::mutex> lock(m_mutexComputeStop);
        text.swap(m_sComputeStopText);
        vWarnings.swap(m_vComputeWarnings);
        if (m_sMemoryStop.m_bPending)
            text = OutOfMemoryText(m_sMemoryStop.m_bSkinLimit, m_sMemoryStop.m_uRequested, m_sMemoryStop.m_uLimit);
        m_sMemoryStop.m_bPending = false;
    }
    for (const std::string& warning : vWarnings)
        LumSysApp::PrintMessage("%s", warning.c_str());
    if (!text.empty())
        LumSysApp::PrintMessage("%s", text.c_str());
}

// Whether the children steps test children (m_bChildChecks).
void CTreeModel::DecideChildChecks(bool bWithCollections)
{
    // The children steps test children only below a node invalidated for its own values, before
    // the compute or by a changed generator's refresh during the walk (PlaceChildren); the nodes
    // are looked at only then, so that a compute with nothing changed reads none.
    bool bOwnValues = m_bOwnValuesInvalidated.exchange(false, std::memory_order_relaxed);
    for (size_t g = 0; g < m_vGenerators.size() && !bOwnValues; ++g)
        bOwnValues = m_vGenerators[g]->IsStale();
    m_bChildChecks = bOwnValues && !m_sTimelineData.m_bGrowth && m_eCollisionQuality == 0 && !bWithCollections;
    for (size_t g = 0; g < m_vGenerators.size() && m_bChildChecks; ++g)
        for (const CNode* pNode : m_vGenerators[g]->m_vNodes)
            if (AttachOf(*pNode).ReadsBesideParent(*pNode))
            {
                m_bChildChecks = false;
                break;
            }
}

// The collection ids this compute rebuilds, their meshes cleared; the pending and changed ids
// are taken.
void CTreeModel::TakeCollectionIds(bool bWithCollections, std::set<int32_t>& setIds)
{
    if (bWithCollections && m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    setIds.swap(m_setPendingCollectionIds);
    setIds.insert(m_setChangedCollections.begin(), m_setChangedCollections.end());
    m_setChangedCollections.clear();
    if (bWithCollections)
    {
        m_setDeferredCollectionIds.clear();
        if (m_pRootNode != nullptr)
        {
            m_pRootNode->CollectMaterialIds(setIds);
            m_pRootNode->CollectCollectionIds(setIds);
        }
        m_pAssets->ClearCollectionMeshes(setIds);
        m_bDeferredCollection = false;
    }
}

// Partial computes while the user interacts: the level limit and the forced recompute.
void CTreeModel::SelectInteractionLimits()
{
    LumSysApp* pApp = App();
    if (m_bInteractiveDegradation)
    {
        if (IsViewBusy(pApp, m_activity))
        {
            m_bForceRecompute = false;
        }
        else if ((pApp != nullptr && pApp->IsInteracting()) || m_pEditedNode != nullptr)
        {
            m_bPartialCompute = true;
            m_bInteracting = true;
            m_bForceRecompute = false;
            if (m_pManipulatedNode != nullptr && m_pManipulatedNode->GetGenerator() != nullptr)
            {
                m_nLevelLimit = m_pManipulatedNode->GetGenerator()->GetLevel();
            }
            else
            {
                int nHighest = -1;
                for (CGenerator* pGenerator : m_vGenerators)
                {
                    if (pGenerator->IsSelected())
                        nHighest = std::max(nHighest, pGenerator->GetLevel());
                }
                m_nLevelLimit = nHighest >= 0 ? nHighest : INT_MAX;
            }
        }
        else if (m_bInteracting)
        {
            m_bForceRecompute = true;
            m_bInteracting = false;
        }
    }
    else
    {
        m_bForceRecompute = false;
    }
    if (m_pEditedNode != nullptr && m_bInteractiveDegradation && m_pEditedNode->GetGenerator() != nullptr)
        m_nLevelLimit = m_pEditedNode->GetGenerator()->GetLevel();
    m_pLastInteractionNode = m_pEditedNode;
}

// The node passes from the Tree node, or the bounds and reached generators of the last ones
// when nothing changed; answers whether the visible flags' pass built the skeleton.
bool CTreeModel::RunNodePasses(size_t uiReserve, bool bWithCollections, bool& bCollectionsGrew,
                               std::set<int32_t>& setIds, bool& bCollisionChanged)
{
    bool bBonesWithFlags = false;
    // With no node changed since the node passes last ran through, over the same
    // generators, the passes would leave every node, list and flag as it is: their bounds
    // and reached generators are kept instead. Changes made from here on count for the next
    // compute.
    std::vector<uintptr_t> vPassInputs = NodePassInputs(bWithCollections);
    const bool bNodesChanged = m_bNodesChanged.exchange(false, std::memory_order_relaxed);
    bool bSkipPasses = !bNodesChanged && m_bNodePassesDone && !vPassInputs.empty() &&
                       vPassInputs == m_vNodePassInputs && !m_bForceRecompute && !m_bPartialCompute &&
                       m_mapNodeActions.empty() && m_vNodePassReached.size() == m_vWalkOrder.size();
    if (m_pRootNode->ComputeStep(0))
        bSkipPasses = false;
    // The Tree node's dynamic level-of-detail settings give the count of levels the nodes
    // build (a change of them dropped it to one).
    if (const CNodeTreeSettings* pSettings = TreeSettingsOf(m_pRootNode))
    {
        SetLodCount(pSettings->GetLodCount(*m_pRootNode));
        m_bLodPreview = pSettings->IsOn(*m_pRootNode, CNodeTreeSettings::SWITCH_DYNAMIC_LOD);
    }
    if (bSkipPasses)
    {
        for (size_t g = 0; g < m_vWalkOrder.size(); ++g)
            if (SGeneratorWalkState* pState = FindWalkState(m_vWalkOrder[g]))
                pState->m_bReached = m_vNodePassReached[g] != 0;
    }
    else
    {
        ++m_nNodeWalks;
        m_bNodePassesDone = false;
        ComputeDeferredNodes();
        m_bWalkingLevels = true;
        bool bWalked = ComputeLevels(uiReserve, bWithCollections, bCollectionsGrew, setIds, bCollisionChanged);
        m_bWalkingLevels = false;
        // Deferred nodes the walk made or moved (under a cage generator's node) compute now, and
        // the walk then reaches what they grow.
        if (HasDirtyDeferredNodes(m_vWalkOrder))
        {
            ComputeDeferredNodes();
            m_bWalkingLevels = true;
            bWalked = ComputeLevels(uiReserve, bWithCollections, bCollectionsGrew, setIds, bCollisionChanged) &&
                      bWalked;
            m_bWalkingLevels = false;
        }
        BuildCageSurfaces(m_vWalkOrder, m_pRootNode);
        // The walk's node tree, unless the walk left children out.
        if (!m_sNodeTree.m_bValid)
            CollectNodeTree();
        NormalizeNodeOrder();
        const bool bStale = m_bSkeletonStale.load(std::memory_order_relaxed);
        UpdateVisibleFlags();
        bBonesWithFlags = bStale && !m_bSkeletonStale.load(std::memory_order_relaxed);
        UpdateBatchedLeaves();
        // Kept for the next compute when the walk ran through every level.
        m_bNodePassesDone = bWalked && !IsComputeStopped() && !m_bPartialCompute && !vPassInputs.empty();
        if (m_bNodePassesDone)
        {
            // The node order may have changed the lists' contents, not what the inputs hold.
            m_vNodePassInputs = NodePassInputs(bWithCollections);
            m_vNodePassReached.assign(m_vWalkOrder.size(), 0);
            for (size_t g = 0; g < m_vWalkOrder.size(); ++g)
                m_vNodePassReached[g] = WasReached(m_vWalkOrder[g]) ? 1 : 0;
        }
    }
    return bBonesWithFlags;
}

// Merges every generator's message buckets.
void CTreeModel::MergeGeneratorMessages(bool bNodeWork)
{
    // Most pairs are the clears of the largest generator's nodes: the team is woken only
    // when the other generators hold enough to gain from it.
    const int nGenerators = static_cast<int>(m_vGenerators.size());
    size_t uPairs = 0;
    size_t uLargest = 0;
    if (bNodeWork && nGenerators > 1)
        for (const CGenerator* pGenerator : m_vGenerators)
        {
            size_t uGenerator = 0;
            for (int t = 0; t < pGenerator->m_cMessages.GetListCount(); ++t)
                uGenerator += pGenerator->m_cMessages.GetPairs(t).size();
            uPairs += uGenerator;
            uLargest = std::max(uLargest, uGenerator);
        }
#pragma omp parallel for schedule(dynamic) if (uPairs - uLargest >= kParallelMessages)
    for (int g = 0; g < nGenerators; ++g)
        m_vGenerators[g]->m_cMessages.Merge();
}

bool CTreeModel::RunCompute(bool& bCollisionChanged)
{
    LumSysApp* pApp = App();
    m_timerCompute.Start();
    // The node tree of an earlier compute may hold nodes deleted since.
    m_sNodeTree.m_bValid = false;
    m_bLodCachesStale = true;
    m_bLodLevelsStale = true;
    StopCollisionThread();
    {
        // A stop belongs to one compute: placements asked outside of one leave nothing behind.
        std::lock_guard<std::mutex> lock(m_mutexComputeStop);
        m_sComputeStopText.clear();
        m_sMemoryStop.m_bPending = false;
        m_vComputeWarnings.clear();
        m_nComputeStop.store(STOP_NONE);
    }
    if (m_bComputingSuspended)
        return true;

    BreakLinkLoops();
    // The forces are prepared before any node computes; their changes reach the nodes now.
    if (m_bRebindForces)
        RebindForces();
    PrepareForces();
    if (!m_setChangedForces.empty())
        ApplyPendingForceChanges();
    BuildGeneratorOrder();
    UpdateGeneratorStates();
    UpdateInteractionLevel();
    UpdateGrowthFrame();

    // Collection meshes: rebuilt from the nodes that feed them, in two walks.
    const bool bLoading = m_bLoading || m_activity.m_bReading;
    const bool bWithCollections = m_pAssets->HasCollectionMeshes() && !bLoading;
    DecideChildChecks(bWithCollections);
    std::set<int32_t> setIds;
    TakeCollectionIds(bWithCollections, setIds);

    // Queued control-point actions re-derive their nodes' edits before the walk.
    if (!m_mapNodeActions.empty())
    {
        if (pApp != nullptr)
            pApp->RequestPropertyBarRefresh(true, false);
        for (const auto& action : m_mapNodeActions)
            action.first->InsertControlPoint(action.second);
    }

    m_bRenderStateStale = true;
    if (!bLoading)
        m_bComputed = true;
    m_bRenderCachesInvalidate = true;
    m_bPartialCompute = false;
    m_nLevelLimit = INT_MAX;

    SelectInteractionLimits();

    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->UpdateGenerationState();

    size_t uiReserve = kMinimumFrontier;
    size_t uNodes = 0;
    for (const CGenerator* pGenerator : m_vGenerators)
    {
        uiReserve = std::max(uiReserve, pGenerator->m_vNodes.size());
        uNodes += pGenerator->m_vNodes.size();
    }
    m_uBudgetNodes.store(uNodes);
    m_uBudgetSkinVertices.store(0);

    if (!m_bProgressSuppressed && pApp != nullptr && !pApp->BeginProgress("Compute", 0, true))
        return false;
    bool bCollectionsGrew = false;
    // The visible flags' pass built the skeleton (UpdateVisibleFlags), which was stale.
    bool bBonesWithFlags = false;

    m_bPackingFinishedSkins =
        m_bPackFinishedSkins && std::all_of(m_vGenerators.begin(), m_vGenerators.end(), [](const CGenerator* p) {
            return p->m_pTemplate != nullptr && p->m_pTemplate->HasKindFlag(NODE_KIND_READS_ANCESTOR_SKINS);
        });
    if (m_pRootNode != nullptr)
        bBonesWithFlags = RunNodePasses(uiReserve, bWithCollections, bCollectionsGrew, setIds, bCollisionChanged);
    else
        m_boxModelBounds.SetEmpty();
    SetBoundingBox(m_boxModelBounds);
    // Without node work there are no messages to merge either.
    const bool bNodeWork = bBonesWithFlags || m_bSkeletonStale.load(std::memory_order_relaxed);
    // A partial compute of an interaction stops at a level: its skeleton would be cut there.
    if (!m_bPartialCompute)
        BuildBones();
    // The walk packed the nodes without children as they finished; the others wait packed too.
    if (m_bPackingFinishedSkins)
        PackFinishedSkins();
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->ClearGeometryChanged();

    if (!m_bProgressSuppressed && pApp != nullptr)
        pApp->EndProgress();
    if (pApp != nullptr)
        pApp->SetThreadCount();
    m_timerCompute.Stop();
    // The children this compute invalidated for what they read have computed (or, stopped,
    // stay invalidated and are tested no more).
    m_bOwnValuesInvalidated.store(false, std::memory_order_relaxed);
    m_fLastComputeTime = m_timerCompute.ElapsedMilliseconds();
    ClearComputeRequest();
    m_bKeepUpdating = true;
    m_bSecondCompute = m_bFirstComputePending;
    m_bFirstComputePending = false;
    m_bRenderStateStale = true;
    m_bWindFromTree = true;
    if (m_pFan != nullptr)
        m_pFan->FillWindState(m_windState);
    if (pApp != nullptr)
        pApp->RequestUpdate();
    if (m_bInteracting && !m_bPartialCompute)
        m_bInteracting = false;
    if (bWithCollections && bCollectionsGrew)
    {
        // The collections changed during the walk: their feeders compute again next frame.
        if (m_pRootNode != nullptr)
            m_pRootNode->CollectCollectionIds(setIds);
        m_bInteracting = true;
        if (pApp != nullptr)
            pApp->StartRecoveryTimer();
    }
    // The nodes whose edits were re-derived are selected again.
    {
        std::map<CNode*, int32_t> mapActions;
        mapActions.swap(m_mapNodeActions);
        for (const auto& action : mapActions)
            action.first->SetSelected(true);
    }
    MergeGeneratorMessages(bNodeWork);

    if (pApp != nullptr)
    {
        pApp->RequestPropertyBarRefresh(false, false);
        pApp->RequestGenerationEditorRefresh(1);
        if (!IsViewBusy(pApp, m_activity) && pApp->GetHighlightSelectedGeneratorsNodes())
            m_bHighlight = false;
    }
    if (!setIds.empty() && pApp != nullptr)
    {
        pApp->RequestPropertyBarRefresh(true, false);
        pApp->RequestUpdate();
    }
    m_bLodCachesStale = true;
    if (bCollisionChanged && m_eCollisionQuality != 0)
        m_bCollisionSolvePending = true;
    if (!bLoading)
        m_bProxyCullRequested = true;
    if (pApp != nullptr)
        pApp->SetThreadCount();
    return true;
}

void CTreeModel::BuildGeneratorOrder()
{
    m_vWalkOrder.clear();
    if (m_pRootNode == nullptr || m_pRootNode->GetGenerator() == nullptr)
        return;
    CGenerator* pTree = m_pRootNode->GetGenerator();
    m_vWalkOrder.push_back(pTree);
    // The children of the Tree generator, then the descendants of each in turn: the descendant
    // query's own order, each generator once.
    GetDescendantGenerators(pTree, m_vWalkOrder);
}

std::vector<uintptr_t> CTreeModel::NodePassInputs(bool bWithCollections) const
{
    std::vector<uintptr_t> vInputs;
    // Growth, collisions, collection meshes, cages and deferred kinds change geometry outside
    // the nodes' steps, and batched kinds rebuild their batches after them: always walked.
    if (m_pRootNode == nullptr || bWithCollections || m_eCollisionQuality != 0 ||
        GeometryChangesOutsideSteps(m_sTimelineData.m_bGrowth, m_pAssets, m_pRootNode, m_vGenerators))
        return vInputs;
    vInputs.reserve(2 + 6 * m_vWalkOrder.size());
    vInputs.push_back(reinterpret_cast<uintptr_t>(m_pRootNode));
    vInputs.push_back(m_vGenerators.size());
    for (const CGenerator* pGenerator : m_vWalkOrder)
    {
        if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_BATCHED))
            return {};
        auto it = m_mapWalkState.find(pGenerator);
        const bool bHidden = pGenerator->IsHidden();
        uintptr_t uFlags = bHidden ? 1u : 0u;
        if (it != m_mapWalkState.end())
            uFlags |= (it->second.m_bAllHidden ? 2u : 0u) | (it->second.m_bHasComputingChild ? 4u : 0u);
        // A hidden generator computes its nodes while it has descendants or changed properties.
        if (bHidden && (pGenerator->m_bHasDescendants || pGenerator->HasChangedProperties()))
            uFlags |= 8u;
        vInputs.push_back(reinterpret_cast<uintptr_t>(pGenerator));
        vInputs.push_back(uFlags);
        vInputs.push_back(reinterpret_cast<uintptr_t>(pGenerator->m_vNodes.data()));
        vInputs.push_back(pGenerator->m_vNodes.size());
        vInputs.push_back(reinterpret_cast<uintptr_t>(pGenerator->m_vVisibleNodes.data()));
        vInputs.push_back(pGenerator->m_vVisibleNodes.size());
    }
    return vInputs;
}

CTreeModel::SGeneratorWalkState* CTreeModel::FindWalkState(const CGenerator* pGenerator)
{
    auto it = m_mapWalkState.find(pGenerator);
    return it != m_mapWalkState.end() ? &it->second : nullptr;
}

bool CTreeModel::IsAllHidden(const CGenerator* pGenerator) const
{
    auto it = m_mapWalkState.find(pGenerator);
    return it != m_mapWalkState.end() && it->second.m_bAllHidden;
}

bool CTreeModel::WasReached(const CGenerator* pGenerator) const
{
    auto it = m_mapWalkState.find(pGenerator);
    return it != m_mapWalkState.end() && it->second.m_bReached;
}

void CTreeModel::UpdateGeneratorStates()
{
    m_mapWalkState.clear();
    std::vector<CGenerator*> vBelow;
    std::vector<CGenerator*> vChildren;
    for (CGenerator* pGenerator : m_vWalkOrder)
    {
        SGeneratorWalkState& state = m_mapWalkState[pGenerator];
        pGenerator->UpdateSeasonPresence();
        vBelow.clear();
        GetDescendantGenerators(pGenerator, vBelow);
        state.m_bAllHidden = pGenerator->IsHidden() &&
                             std::all_of(vBelow.begin(), vBelow.end(), [](CGenerator* g) { return g->IsHidden(); });
        pGenerator->m_bDescendantsHidden = state.m_bAllHidden;
        pGenerator->UpdateAllChildrenHidden();
        vChildren.clear();
        GetChildGenerators(pGenerator, vChildren);
        state.m_bHasComputingChild = std::any_of(vChildren.begin(), vChildren.end(), [](CGenerator* g) {
            return g->SelectedAlgorithmUsesParentShape();
        });
    }
}

bool CTreeModel::HasComputingChild(const CGenerator* pGenerator) const
{
    auto it = m_mapWalkState.find(pGenerator);
    return it != m_mapWalkState.end() && it->second.m_bHasComputingChild;
}

void CTreeModel::InvalidateDeferredGenerators(CGenerator* pGenerator)
{
    m_bDeferredPassRequested = true;
    if (pGenerator == nullptr)
    {
        for (CGenerator* pEach : m_vGenerators)
        {
            if (ComputesOutsideLevels(pEach))
                pEach->MarkAllNodesDirty();
        }
        return;
    }
    if (!pGenerator->HasDeferredNodes())
        return;
    std::vector<CGenerator*> vAbove;
    GetParentGenerators(pGenerator, vAbove);
    const size_t uiParents = vAbove.size();
    for (size_t i = 0; i < uiParents; ++i)
        GetAncestorGenerators(vAbove[i], vAbove);
    std::unordered_set<const CGenerator*> setDone;
    for (CGenerator* pEach : vAbove)
    {
        if (ComputesOutsideLevels(pEach) && setDone.insert(pEach).second)
            pEach->MarkAllNodesDirty();
    }
}

void CTreeModel::ComputeDeferredNodes()
{
    CNode* pCage = CageNodeOf(m_pRootNode);
    if (pCage != nullptr)
        pCage->AttachToParent();

    std::vector<CGenerator*> vOrder = m_vWalkOrder;
    std::stable_sort(vOrder.begin(), vOrder.end(),
                     [](const CGenerator* a, const CGenerator* b) { return a->GetLevel() < b->GetLevel(); });
    for (CGenerator* pGenerator : vOrder)
    {
        if (!pGenerator->HasDeferredNodes() || IsAllHidden(pGenerator))
            continue;
        std::vector<CNode*> vNodes = pGenerator->m_vNodes;
        for (CNode* pNode : vNodes)
            pNode->PlaceIfDirty();
        const int nCount = static_cast<int>(vNodes.size());
#pragma omp parallel for schedule(static) if (nCount > 1)
        for (int i = 0; i < nCount; ++i)
            vNodes[i]->ComputeStep(-1);
        // Hand-offs to the collection meshes, one node at a time in list order.
        for (CNode* pNode : vNodes)
            if (pNode->HasKindFlag(NODE_KIND_DEFERRED_PASS))
                pNode->FinishLevel();
    }
}


// One pass of the level walk (ComputeLevels): the frontier of one level at a time, the notes
// its steps leave, the next frontier gathered from them and the node tree grown from the
// frontiers.
struct CTreeModel::SLevelWalk
{
    // Children come in runs of one generator: a run asks once whether its generator is all
    // hidden, and the answer carries over from one parent to the next.
    struct SChildRun
    {
        const CGenerator* m_pGenerator = nullptr;
        bool m_bAllHidden = false;
    };
    // How a pass ended.
    enum EEnd
    {
        END_DONE,
        // Cancelled by the user: the edit is reverted.
        END_CANCELLED,
        // Over the node budget: the walk ends, the model keeps what it has.
        END_STOPPED,
    };

    CTreeModel& m;
    LumSysApp* const m_pApp;
    const std::string& m_text;
    const bool m_bPrepareBones;
    const bool m_bWithCollections;
    std::set<int32_t>& m_setIds;
    const int m_nPass;
    const bool m_bEarly;
    // Without collection meshes the end of a level reads the notes (SStepNote).
    const bool m_bNotes;
    std::vector<CNode*>& m_vCurrent;
    std::vector<CNode*>& m_vNext;
    bool m_bSequential = false;
    bool m_bCollectionQuery = false;
    // The node tree grows from the notes, a level at a time, while every child node is
    // walked: the frontiers one after the other are then the tree's breadth-first order.
    bool m_bTreeWhole;
    std::vector<SStepNote> m_vNotes;
    std::vector<std::vector<CNode*>> m_vChildBuffers;
    // The frontier's indices by the thread that stepped their parent (its buffer): each
    // thread steps those first, with the parent's spine and skin still in its cache, then
    // takes the others' that are left. Empty when the frontier was sorted or not noted, or
    // when every node of it was noted ahead.
    LumThreadGroups m_byParentThread;
    bool m_bByParentThread = false;
    // A frontier of few nodes also steps the levels below it, each node as soon as its parent
    // is done (StepFewAndChildren). Per node of the frontier, the notes of its children stepped
    // ahead, which take their places in the next frontier's notes; the children of a node
    // noted k levels ahead go to the k-th early buffers, which become the child buffers of
    // that level.
    std::vector<SEarlyNotes> m_vEarly;
    std::vector<SEarlyNotes> m_vNextEarly;
    std::vector<CEarlyNoteRoom> m_vEarlyRooms;
    std::vector<std::vector<std::vector<CNode*>>> m_vEarlyBuffers;
    std::vector<SStepNote> m_vNextNotes;
    // The next frontier's notes taken early: its nodes are neither stepped nor noted again.
    bool m_bNextNoted = false;
    bool m_bCurrentNoted = false;
    // No generator is all hidden: every shown child is walked, whichever node leads its frontier.
    bool m_bNoneAllHidden = false;

    SLevelWalk(CTreeModel& model, LumSysApp* pApp, bool bPrepareBones, bool bWithCollections,
               std::set<int32_t>& setIds, int nPass, std::vector<CNode*>& vCurrent, std::vector<CNode*>& vNext)
        : m(model), m_pApp(pApp), m_text(ComputingText()), m_bPrepareBones(bPrepareBones),
          m_bWithCollections(bWithCollections), m_setIds(setIds), m_nPass(nPass),
          m_bEarly(model.m_bSecondCompute && !IsViewBusy(pApp, model.m_activity)), m_bNotes(!bWithCollections),
          m_vCurrent(vCurrent), m_vNext(vNext), m_bTreeWhole(m_bNotes),
          m_vChildBuffers(static_cast<size_t>(std::max(omp_get_max_threads(), 1))),
          m_byParentThread(m_vChildBuffers.size()),
          m_vEarlyBuffers(kEarlyLevels, std::vector<std::vector<CNode*>>(m_vChildBuffers.size())),
          m_bNoneAllHidden(std::none_of(model.m_vWalkOrder.begin(), model.m_vWalkOrder.end(),
                                        [&model](const CGenerator* g) { return model.IsAllHidden(g); }))
    {
    }

    // Visits the shown child nodes; answers the count of child nodes, shown or not.
    template <typename Fn>
    size_t ForEachShownChild(const CNode* pNode, SChildRun& run, Fn&& Visit) const
    {
        size_t uNodes = 0;
        for (LumDisplayObject* pChildObject : pNode->GetChildList())
        {
            if (pChildObject == nullptr || !pChildObject->IsNode())
                continue;
            ++uNodes;
            CNode* pChild = static_cast<CNode*>(pChildObject);
            if (pChild->GetGenerator() != run.m_pGenerator || run.m_pGenerator == nullptr)
            {
                run.m_pGenerator = pChild->GetGenerator();
                run.m_bAllHidden = m.IsAllHidden(run.m_pGenerator);
            }
            if (!run.m_bAllHidden)
                Visit(pChild);
        }
        return uNodes;
    }

    void Note(int j, int nBuffer) { NoteNode(m_vCurrent[j], m_vNotes[j], nBuffer, m_vChildBuffers[nBuffer]); }

    void NoteNode(CNode* pNode, SStepNote& note, int nBuffer, std::vector<CNode*>& vBuffer) const
    {
        note.m_box = pNode->GetBoundingBox();
        note.m_pGenerator = pNode->GetGenerator();
        note.m_nBuffer = nBuffer;
        note.m_uFirstChild = vBuffer.size();
        note.m_bNoted = true;
        note.m_bSkipped = pNode->IsHidden() || pNode->IsDeleted();
        note.m_bSequential = false;
        note.m_bDeferredChild = false;
        if (!note.m_bSkipped)
        {
            note.m_bSequential = ComputesSequentially(*pNode);
            SChildRun run;
            try
            {
                note.m_uNodeChildren = ForEachShownChild(pNode, run, [&](CNode* pChild) {
                    if (IsDeferredNode(pChild))
                        note.m_bDeferredChild = true;
                    vBuffer.push_back(pChild);
                });
            }
            catch (const std::bad_alloc& failure)
            {
                // No room for the child list: the compute stops (this level's children are
                // then not walked) and the note lists none, so that no exception leaves a
                // worker.
                vBuffer.resize(note.m_uFirstChild);
                note.m_bSkipped = true;
                note.m_uNodeChildren = 0;
                m.StopComputeOutOfMemory(failure);
            }
        }
        else
        {
            note.m_uNodeChildren = 0;
            for (const LumDisplayObject* pChild : pNode->GetChildList())
                if (pChild != nullptr && pChild->IsNode())
                    ++note.m_uNodeChildren;
        }
        note.m_uChildCount = vBuffer.size() - note.m_uFirstChild;
        note.m_bLevelEnd = pNode->IsLevelEndRequested();
        note.m_nBoneIds = pNode->GetPreparedBones() == 0                 ? SNodeTree::kBonesUnprepared
                          : BonesOf(pNode) == nullptr ? 0
                                                                      : pNode->GetPreparedBoneIds();
    }

    // The frontier's steps one node at a time, with a progress report every few nodes.
    void StepSequential(int nCount, bool& bCancel, bool& bChanged)
    {
        for (int j = 0; j < nCount && !bCancel && !m.IsComputeStopped(); ++j)
        {
            if (!m.m_bProgressSuppressed && j % kProgressStride == 0 && m_pApp != nullptr &&
                !m_pApp->UpdateProgress(0, m_text))
            {
                bCancel = true;
                break;
            }
            if (m_vCurrent[j]->ComputeStep(m_nPass))
                bChanged = true;
        }
    }

    // A frontier of few nodes a thread takes the nodes with the most children (of the last
    // compute) first, so that no large one is left for the end; the order of the steps
    // changes nothing they compute. Empty for a frontier of many nodes.
    std::vector<int> LargestFirstOrder(int nCount) const
    {
        std::vector<int> vOrder;
        if (IsFewNodes(static_cast<size_t>(nCount)))
        {
            std::vector<std::pair<size_t, int>> vSizes(static_cast<size_t>(nCount));
            for (int j = 0; j < nCount; ++j)
                vSizes[static_cast<size_t>(j)] = {m_vCurrent[j]->GetChildList().size(), j};
            std::stable_sort(vSizes.begin(), vSizes.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            vOrder.reserve(vSizes.size());
            for (const auto& size : vSizes)
                vOrder.push_back(size.second);
        }
        return vOrder;
    }

    // The frontier's steps on the team, each noted by its thread.
    void StepParallel(int nCount, bool& bCancel, bool& bChangedOut)
    {
        bool bChanged = bChangedOut;
        // A frontier with less than two nodes to compute runs on this thread alone: waking
        // the team costs more than the step, and much more on a busy machine. Not a lone node
        // whose children step ahead with it (LoneStepsWithChildren).
        int nDirty = 0;
        int nLastDirty = -1;
        for (int j = 0; j < nCount && nDirty < 2; ++j)
            if (!IsNotedEarly(j) && (m.m_bForceRecompute || HasStepWork(*m_vCurrent[j])))
            {
                ++nDirty;
                nLastDirty = j;
            }
        std::atomic<bool> bSharedCancel{false};
        // One node's step, with the progress report when bReports; an exception may not
        // leave a worker: allocation failure stops the compute. pNext: the node the thread
        // steps next if it knows (null if not): its first kNodeStepAheadFirstBytes asked for
        // here, the rest by this step (ComputeStep).
        const auto Step = [&](CNode* pNode, bool bReports, const CNode* pNext) {
            if (pNext != nullptr)
                AskForNodeStart(pNext);
            if (bReports && !m.m_bProgressSuppressed && m_pApp != nullptr && !m_pApp->UpdateProgress(0, m_text))
                bSharedCancel.store(true, std::memory_order_relaxed);
            if (bSharedCancel.load(std::memory_order_relaxed) || m.IsComputeStopped())
                return false;
            try
            {
                if (!pNode->ComputeStep(m_nPass, pNext))
                    return false;
                // A node that was placed or built shapes its bones while its spine is
                // in this thread's cache (the step marked the skeleton stale).
                if (const CNodeBones* pBones = m_bPrepareBones ? BonesOf(pNode) : nullptr)
                    pBones->PrepareBones(*pNode);
                return true;
            }
            catch (const std::bad_alloc& failure)
            {
                pNode->ClearPreparedBones();
                m.StopComputeOutOfMemory(failure);
                return false;
            }
        };
        if (nDirty < 2 && !LoneStepsWithChildren(nDirty, nLastDirty))
        {
            // The parallel loop's body, in its order, without the team's scheduling.
            for (int j = 0; j < nCount; ++j)
            {
                if (IsNotedEarly(j))
                    continue;
                if (Step(m_vCurrent[j], true, j + 1 < nCount ? m_vCurrent[j + 1] : nullptr))
                    bChanged = true;
                if (m_bNotes)
                    Note(j, 0);
            }
        }
        else
        {
            const std::vector<int> vOrder = LargestFirstOrder(nCount);
            const auto StepAndNote = [&](int j, int nThread, int nNext) {
                if (IsNotedEarly(j))
                    return false;
                const bool bStepChanged =
                    Step(m_vCurrent[j], nThread == 0, nNext >= 0 && nNext < nCount ? m_vCurrent[nNext] : nullptr);
                // A team larger than the buffers (a nested or changed count) notes at the end.
                if (m_bNotes && static_cast<size_t>(nThread) < m_vChildBuffers.size())
                    Note(j, nThread);
                return bStepChanged;
            };
            if (!vOrder.empty() && StepsChildrenEarly())
            {
                StepFewAndChildren(vOrder, bSharedCancel, bChanged, Step, StepAndNote);
            }
            else if (vOrder.empty() && m_bByParentThread)
            {
                m_byParentThread.Rewind();
#pragma omp parallel reduction(|| : bChanged)
                {
                    const int nThread = omp_get_thread_num();
                    m_byParentThread.Take(nThread, [&](int j, int nNext) {
                        if (StepAndNote(j, nThread, nNext))
                            bChanged = true;
                    });
                }
            }
            else
            {
                // The next node of the loop is a thread's next one when it runs alone.
                const auto At = [&](int k) { return vOrder.empty() ? k : vOrder[static_cast<size_t>(k)]; };
#pragma omp parallel for schedule(dynamic) reduction(|| : bChanged)
                for (int k = 0; k < nCount; ++k)
                    if (StepAndNote(At(k), omp_get_thread_num(), k + 1 < nCount ? At(k + 1) : -1))
                        bChanged = true;
            }
        }
        bCancel = bSharedCancel.load();
        bChangedOut = bChanged;
    }

    // A frontier of so few nodes that the team takes the largest first and may step the levels
    // below it (LargestFirstOrder, StepFewAndChildren).
    static bool IsFewNodes(size_t nCount)
    {
        return nCount < static_cast<size_t>(kFewNodesPerThread * omp_get_max_threads());
    }

    // A frontier with one node to compute (at nDirtyAt), which had two or more children in the
    // last compute, steps on the team when its children may step ahead (StepFewAndChildren):
    // the team wakes while that node's step runs, not after it.
    bool LoneStepsWithChildren(int nDirty, int nDirtyAt) const
    {
        return nDirty == 1 && IsFewNodes(m_vCurrent.size()) &&
               m_vCurrent[static_cast<size_t>(nDirtyAt)]->GetChildList().size() >= 2 && StepsChildrenEarly();
    }

    // The node at j of the frontier was stepped and noted with its parent's frontier.
    bool IsNotedEarly(int j) const { return m_bCurrentNoted && m_vNotes[static_cast<size_t>(j)].m_bNoted; }

    // Whether this frontier's nodes may step their children as they finish: the children of
    // a node then read what they would read after the level (their parent, done; the level
    // ends write into the level's parents, the sorted and sequential frontiers are told apart
    // after the level and keep their own steps). Not with a forced recompute: a node's second
    // step is a no-op only for a clean node. One thread has no level end to wait for.
    bool StepsChildrenEarly() const
    {
        return m_bNotes && !m_bCurrentNoted && !m.m_bForceRecompute && m_bNoneAllHidden && m_vChildBuffers.size() > 1 &&
               static_cast<size_t>(omp_get_max_threads()) == m_vChildBuffers.size();
    }

    // Whether the noted node's children step with its level: they would step on the team
    // (at least two of them to compute), in a frontier that is neither sorted nor sequential
    // for this node's sake.
    bool ChildrenStepEarly(const SStepNote& note, const std::vector<CNode*>& vBuffer) const
    {
        if (!note.m_bNoted || note.m_bSkipped || note.m_bSequential || note.m_bDeferredChild || note.m_bLevelEnd ||
            note.m_uChildCount < 2 || m.IsComputeStopped())
            return false;
        int nDirty = 0;
        for (size_t c = 0; c < note.m_uChildCount && nDirty < 2; ++c)
        {
            if (HasStepWork(*vBuffer[note.m_uFirstChild + c]))
                ++nDirty;
        }
        return nDirty >= 2;
    }

    // A frontier of few nodes, in vOrder, with the levels below it: each node's children are
    // stepped and noted as soon as it is done (m_vEarly), down to kEarlyLevels below the
    // frontier, so that the team does not wait at each level's end for its largest node. Each
    // thread takes the frontier's nodes first, then the children its own nodes left, the last
    // first (their parent still in its cache), then the oldest of the other threads'.
    template <typename StepFn, typename StepAndNoteFn>
    void StepFewAndChildren(const std::vector<int>& vOrder, std::atomic<bool>& bSharedCancel, bool& bChanged,
                            const StepFn& Step, const StepAndNoteFn& StepAndNote)
    {
        struct SEarlyChild
        {
            CNode* m_pNode;
            SEarlyNote* m_pNote;
            // Levels below the frontier, from 1.
            size_t m_uLevel;
        };
        struct alignas(64) SQueue
        {
            std::mutex m_mutex;
            std::deque<SEarlyChild> m_dqItems;
            // The deque's size, written under the lock and read without it by threads looking
            // for work: they lock only a queue that has some.
            std::atomic<int> m_nItems{0};
            // Under the lock, after a change of the deque.
            void Publish() { m_nItems.store(static_cast<int>(m_dqItems.size()), std::memory_order_relaxed); }
        };
        // A count on a line of its own: changed by the steps, read on every idle pass.
        struct alignas(64) SCount
        {
            std::atomic<int> m_n;
        };
        // One thread's counts, on a line of its own: the children it queued and the nodes it
        // finished. The walk ends when the finished ones of all threads make up the frontier
        // and every queued child (AllDone), which only an idle thread asks.
        struct alignas(64) SThreadCounts
        {
            std::atomic<int> m_nQueued{0};
            std::atomic<int> m_nFinished{0};
            // Written by their thread alone (bOwn): a load and a store, not a locked add, which
            // would wait for the step's stores to drain. A team larger than the counts shares them.
            static void Add(std::atomic<int>& n, int nBy, bool bOwn)
            {
                if (bOwn)
                    n.store(n.load(std::memory_order_relaxed) + nBy, std::memory_order_release);
                else
                    n.fetch_add(nBy, std::memory_order_release);
            }
        };
        const size_t uThreads = m_vChildBuffers.size();
        std::unique_ptr<SQueue[]> pQueues(new SQueue[uThreads]);
        m_vEarly.assign(m_vCurrent.size(), SEarlyNotes());
        m_vEarlyRooms.resize(uThreads);
        const int nCount = static_cast<int>(vOrder.size());
        SCount nextNode{{0}};
        std::atomic<int>& nNextNode = nextNode.m_n;
        const size_t uCounts = std::max(uThreads, static_cast<size_t>(std::max(omp_get_max_threads(), 1)));
        std::unique_ptr<SThreadCounts[]> pCounts(new SThreadCounts[uCounts]);
        // A node's children are counted queued before it is counted finished, and a thread
        // counts a child finished only after taking it: read in this order, the finished
        // counts match only when no node is left.
        const auto AllDone = [&]() {
            int nFinished = 0;
            for (size_t t = 0; t < uCounts; ++t)
                nFinished += pCounts[t].m_nFinished.load(std::memory_order_acquire);
            int nQueued = 0;
            for (size_t t = 0; t < uCounts; ++t)
                nQueued += pCounts[t].m_nQueued.load(std::memory_order_acquire);
            return nFinished == nCount + nQueued;
        };
        // Out of memory in the walk's own records stops the compute (the walk ends after this
        // level, whose records are then not read); no exception leaves a worker.
        // Queues the shown children of a node noted uLevel levels below the frontier into
        // vEarly, when they step ahead; their notes are taken from the room of the thread
        // whose queue uQueue is (only that thread queues there). Then counts the node done
        // in counts (its thread's).
        const auto QueueChildrenAndFinish = [&](const SStepNote& note, const std::vector<CNode*>& vBuffer,
                                                SEarlyNotes& vEarly, size_t uLevel, size_t uQueue,
                                                SThreadCounts& counts, bool bOwnCounts) {
            if (uLevel > kEarlyLevels || !ChildrenStepEarly(note, vBuffer) ||
                bSharedCancel.load(std::memory_order_relaxed))
            {
                SThreadCounts::Add(counts.m_nFinished, 1, bOwnCounts);
                return;
            }
            try
            {
                vEarly = m_vEarlyRooms[uQueue].Take(note.m_uChildCount);
            }
            catch (const std::bad_alloc& failure)
            {
                m.StopComputeOutOfMemory(failure);
                SThreadCounts::Add(counts.m_nFinished, 1, bOwnCounts);
                return;
            }
            SQueue& queue = pQueues[uQueue];
            std::lock_guard<std::mutex> lock(queue.m_mutex);
            int nQueuedHere = 0;
            try
            {
                // Taken from the back: the first child first.
                for (size_t c = note.m_uChildCount; c-- > 0; ++nQueuedHere)
                    queue.m_dqItems.push_back({vBuffer[note.m_uFirstChild + c], &vEarly[c], uLevel});
            }
            catch (const std::bad_alloc& failure)
            {
                m.StopComputeOutOfMemory(failure);
            }
            // Counted before the lock lets another thread take them.
            SThreadCounts::Add(counts.m_nQueued, nQueuedHere, bOwnCounts);
            SThreadCounts::Add(counts.m_nFinished, 1, bOwnCounts);
            queue.Publish();
        };
        // pNext: the child the thread takes next from its own queue unless another takes it.
        const auto TakeChild = [&](size_t uQueue, bool bOwn, SEarlyChild& item, const CNode*& pNext) {
            SQueue& queue = pQueues[uQueue];
            std::lock_guard<std::mutex> lock(queue.m_mutex);
            if (queue.m_dqItems.empty())
                return false;
            if (bOwn)
            {
                item = queue.m_dqItems.back();
                queue.m_dqItems.pop_back();
                if (!queue.m_dqItems.empty())
                    pNext = queue.m_dqItems.back().m_pNode;
            }
            else
            {
                item = queue.m_dqItems.front();
                queue.m_dqItems.pop_front();
            }
            queue.Publish();
            return true;
        };
#pragma omp parallel reduction(|| : bChanged)
        {
            const int nThread = omp_get_thread_num();
            const size_t uOwn = static_cast<size_t>(nThread) % uThreads;
            // A team larger than the buffers steps the frontier only.
            const bool bNotes = static_cast<size_t>(nThread) < uThreads;
            SThreadCounts& counts = pCounts[static_cast<size_t>(nThread) % uCounts];
            const bool bOwnCounts = static_cast<size_t>(omp_get_num_threads()) <= uCounts;
            const auto Finish = [&counts, bOwnCounts]() { SThreadCounts::Add(counts.m_nFinished, 1, bOwnCounts); };
            int nIdle = 0;
            for (;;)
            {
                const int k = nNextNode.load(std::memory_order_relaxed) < nCount
                                  ? nNextNode.fetch_add(1, std::memory_order_relaxed)
                                  : nCount;
                if (k < nCount)
                {
                    const int j = vOrder[static_cast<size_t>(k)];
                    if (StepAndNote(j, nThread, k + 1 < nCount ? vOrder[static_cast<size_t>(k + 1)] : -1))
                        bChanged = true;
                    if (bNotes)
                    {
                        const SStepNote& note = m_vNotes[static_cast<size_t>(j)];
                        QueueChildrenAndFinish(note, m_vChildBuffers[static_cast<size_t>(note.m_nBuffer)],
                                               m_vEarly[static_cast<size_t>(j)], 1, uOwn, counts, bOwnCounts);
                    }
                    else
                        Finish();
                    continue;
                }
                SEarlyChild item{};
                const CNode* pNext = nullptr;
                bool bTaken = false;
                if (bNotes)
                    for (size_t o = 0; o < uThreads && !bTaken; ++o)
                    {
                        const size_t uQueue = (uOwn + o) % uThreads;
                        if (pQueues[uQueue].m_nItems.load(std::memory_order_relaxed) > 0)
                            bTaken = TakeChild(uQueue, o == 0, item, pNext);
                    }
                if (!bTaken)
                {
                    if (AllDone())
                        break;
                    // Waiting for a node's children: a short spin, then the processor is
                    // offered to other work.
                    if (++nIdle < 64)
                        CpuRelax();
                    else
                        std::this_thread::yield();
                    continue;
                }
                nIdle = 0;
                if (Step(item.m_pNode, nThread == 0, pNext))
                    bChanged = true;
                std::vector<CNode*>& vBuffer = m_vEarlyBuffers[item.m_uLevel - 1][uOwn];
                bool bNoted = false;
                try
                {
                    NoteNode(item.m_pNode, item.m_pNote->m_note, nThread, vBuffer);
                    bNoted = true;
                }
                catch (const std::bad_alloc& failure)
                {
                    m.StopComputeOutOfMemory(failure);
                }
                if (bNoted)
                    QueueChildrenAndFinish(item.m_pNote->m_note, vBuffer, item.m_pNote->m_vChildren, item.m_uLevel + 1,
                                           uOwn, counts, bOwnCounts);
                else
                    Finish();
            }
        }
    }

    // The nodes a step left without a note (after a stop, or on a sequential level), the level
    // ends and the model bounds.
    void FinishFrontier(int nCount)
    {
        if (m_bNotes)
            for (int j = 0; j < nCount; ++j)
                if (!m_vNotes[j].m_bNoted)
                    Note(j, 0);
        // The bounds grow in a local box (no level end reads the model's).
        LumBoundingBox bounds = m.m_boxModelBounds;
        for (int j = 0; j < nCount; ++j)
        {
            // The notes tell which nodes asked for it: the others are not loaded again.
            if (!m_bNotes || m_vNotes[j].m_bLevelEnd)
                m_vCurrent[j]->RunLevelEnd();
            bounds.GrowToInclude(m_bNotes ? m_vNotes[j].m_box : m_vCurrent[j]->GetBoundingBox());
        }
        m.m_boxModelBounds = bounds;
    }

    // The notes' children in node order; the walk states marked reached one run of a
    // generator at a time.
    void GatherFromNotes(bool& bAnyDeferredChild)
    {
        const CGenerator* pNodeGenerator = nullptr;
        for (const SStepNote& note : m_vNotes)
        {
            if (note.m_pGenerator != pNodeGenerator || pNodeGenerator == nullptr)
            {
                pNodeGenerator = note.m_pGenerator;
                if (SGeneratorWalkState* pNodeState = m.FindWalkState(pNodeGenerator))
                    pNodeState->m_bReached = true;
            }
            if (note.m_bDeferredChild)
                bAnyDeferredChild = true;
            const std::vector<CNode*>& vBuffer = m_vChildBuffers[note.m_nBuffer];
            m_vNext.insert(m_vNext.end(), vBuffer.begin() + static_cast<std::ptrdiff_t>(note.m_uFirstChild),
                           vBuffer.begin() + static_cast<std::ptrdiff_t>(note.m_uFirstChild + note.m_uChildCount));
        }
        if (!m_vNext.empty())
            m_bSequential = std::any_of(m_vNotes.begin(), m_vNotes.end(),
                                        [](const SStepNote& note) { return !note.m_bSkipped && note.m_bSequential; });
    }

    // The next frontier's indices (in GatherFromNotes' order) in the groups of the threads
    // that noted their parents.
    void GroupByParentThread()
    {
        int nNext = 0;
        for (const SStepNote& note : m_vNotes)
            for (size_t c = 0; c < note.m_uChildCount; ++c)
                m_byParentThread.Add(static_cast<size_t>(note.m_nBuffer), nNext++);
    }

    // The frontier's children walked node by node, with their collection ids.
    void GatherFromNodes(bool& bAnyDeferredChild)
    {
        // The nodes of a frontier come in runs of one generator: each run looks its walk
        // state up once (the map does not change during the walk).
        const CGenerator* pNodeGenerator = nullptr;
        SGeneratorWalkState* pNodeState = nullptr;
        SChildRun run;
        for (CNode* pNode : m_vCurrent)
        {
            if (pNode->GetGenerator() != pNodeGenerator || pNodeGenerator == nullptr)
            {
                pNodeGenerator = pNode->GetGenerator();
                pNodeState = m.FindWalkState(pNodeGenerator);
            }
            if (pNodeState != nullptr)
                pNodeState->m_bReached = true;
            if (pNode->IsHidden() || pNode->IsDeleted())
                continue;
            ForEachShownChild(pNode, run, [&](CNode* pChild) {
                if (IsDeferredNode(pChild))
                    bAnyDeferredChild = true;
                if (!m_bWithCollections)
                {
                    m_vNext.push_back(pChild);
                    return;
                }
                const CNodePasses* pPasses = PassesOf(pChild);
                if (!m_bSequential && pPasses != nullptr &&
                    pPasses->NeedsSequentialCollection(*pChild, m_bEarly, m_setIds))
                    m_bSequential = true;
                pChild->CollectMaterialIds(m_setIds);
                if (pPasses == nullptr || pPasses->AcceptsPass(*pChild, m_nPass))
                    m_vNext.push_back(pChild);
            });
        }
        // The flag tells how the next frontier steps (and whether it is sorted), so the
        // nodes are asked only when there is one (not below the last level, most of them).
        if (!m_bSequential && !m_vNext.empty())
            m_bSequential = std::any_of(m_vCurrent.begin(), m_vCurrent.end(), [](const CNode* pNode) {
                return !pNode->IsHidden() && !pNode->IsDeleted() && ComputesSequentially(*pNode);
            });
    }

    // The next frontier, sorted where its steps must not depend on the order the parallel
    // step left; answers whether it was sorted.
    bool GatherNext(bool& bCollectionsGrew)
    {
        m_vNext.clear();
        m_byParentThread.Clear();
        m_bSequential = false;
        const size_t uiIdsBefore = m_setIds.size();
        m_bCollectionQuery = true;
        bool bAnyDeferredChild = false;
        if (m_bNotes && !m.IsAllHidden(m_vCurrent.front()->GetGenerator()))
            GatherFromNotes(bAnyDeferredChild);
        else if (!m.IsAllHidden(m_vCurrent.front()->GetGenerator()))
            GatherFromNodes(bAnyDeferredChild);
        bool bSort = bAnyDeferredChild;
        if (m_bWithCollections)
        {
            if (m_setIds.size() != uiIdsBefore)
            {
                bCollectionsGrew = true;
                m_bSequential = true;
            }
            bSort = bSort || m_bSequential;
        }
        if (bSort)
        {
            // Sequential steps create nodes in this order, so it must not depend on the
            // order the parallel step left.
            std::stable_sort(m_vNext.begin(), m_vNext.end(), [](const CNode* a, const CNode* b) {
                const int nA = a->GetGenerator() != nullptr ? a->GetGenerator()->m_nOrderValue : 0;
                const int nB = b->GetGenerator() != nullptr ? b->GetGenerator()->m_nOrderValue : 0;
                return nA != nB ? nA < nB : a->GetSeedId() < b->GetSeedId();
            });
        }
        const size_t uNoted = PlaceEarlyNotes(bSort);
        // Only the next level's steps read the groups: none when every node of it was stepped
        // ahead.
        m_bByParentThread = m_bNotes && !bAnyDeferredChild && uNoted < m_vNext.size();
        if (m_bByParentThread)
            GroupByParentThread();
        return bSort;
    }

    // The notes of the children stepped ahead of the next frontier, at their places in its
    // notes (with the notes of their own children stepped ahead); a sorted or sequential next
    // frontier steps (a no-op for those) and notes all its nodes again, and the levels below.
    // Answers the count of nodes noted.
    size_t PlaceEarlyNotes(bool bSort)
    {
        m_bNextNoted = false;
        size_t uNoted = 0;
        if (!bSort && !m_bSequential && !m_vEarly.empty() && m_vEarly.size() == m_vNotes.size())
        {
            size_t uPosition = 0;
            for (size_t j = 0; j < m_vNotes.size(); ++j)
            {
                // The notes another thread wrote, two nodes ahead.
                if (j + 2 < m_vEarly.size())
                    CachePrefetch::Elements(m_vEarly[j + 2].m_pNotes, m_vEarly[j + 2].m_uCount);
                const SEarlyNotes& vEarly = m_vEarly[j];
                if (!vEarly.empty() && vEarly.size() == m_vNotes[j].m_uChildCount)
                {
                    if (!m_bNextNoted)
                    {
                        m_vNextNotes.clear();
                        m_vNextNotes.reserve(m_vNext.size());
                    }
                    m_bNextNoted = true;
                    uNoted += vEarly.size();
                    // The nodes before, not noted ahead, as new notes; the notes are written once.
                    m_vNextNotes.resize(uPosition);
                    for (size_t c = 0; c < vEarly.size(); ++c)
                    {
                        m_vNextNotes.push_back(vEarly[c].m_note);
                        if (vEarly[c].m_vChildren.empty())
                            continue;
                        if (m_vNextEarly.empty())
                            m_vNextEarly.resize(m_vNext.size());
                        m_vNextEarly[uPosition + c] = vEarly[c].m_vChildren;
                    }
                }
                uPosition += m_vNotes[j].m_uChildCount;
            }
            if (m_bNextNoted)
                m_vNextNotes.resize(m_vNext.size());
        }
        m_vEarly.clear();
        if (!m_bNextNoted)
            for (std::vector<std::vector<CNode*>>& vBuffers : m_vEarlyBuffers)
                for (std::vector<CNode*>& vBuffer : vBuffers)
                    vBuffer.clear();
        return uNoted;
    }

    // Adds the next frontier to the node tree while the walk reaches every child.
    void GrowTree(bool bSort)
    {
        SNodeTree& tree = m.m_sNodeTree;
        const size_t uBase = tree.m_vGenerators.size();
        size_t uChildren = 0;
        for (size_t j = 0; j < m_vNotes.size(); ++j)
        {
            tree.m_vGenerators.push_back(m_vNotes[j].m_pGenerator);
            tree.m_vBoneIds.push_back(m_vNotes[j].m_nBoneIds);
            tree.m_vParents.insert(tree.m_vParents.end(), m_vNotes[j].m_uNodeChildren, static_cast<int>(uBase + j));
            uChildren += m_vNotes[j].m_uNodeChildren;
        }
        // A child left out (hidden, below a hidden node) or a sorted frontier: the tree
        // is collected after the walk instead.
        m_bTreeWhole = !bSort && uChildren == m_vNext.size() && tree.m_vNodes.size() == uBase + m_vNotes.size();
        if (m_bTreeWhole)
            tree.m_vNodes.insert(tree.m_vNodes.end(), m_vNext.begin(), m_vNext.end());
    }

    EEnd Run(bool& bCollectionsGrew, bool& bCollisionChanged)
    {
        m_vCurrent.assign(1, m.m_pRootNode);
        m.m_boxModelBounds.SetEmpty();
        SNodeTree& tree = m.m_sNodeTree;
        tree.m_bValid = false;
        if (m_bTreeWhole)
        {
            tree.m_vNodes.assign(1, m.m_pRootNode);
            tree.m_vParents.assign(1, -1);
            tree.m_vGenerators.clear();
            tree.m_vBoneIds.clear();
        }
        while (!m_vCurrent.empty())
        {
            m.m_bDeferredCollection = m_bWithCollections && m_bCollectionQuery;
            const int nCount = static_cast<int>(m_vCurrent.size());
            m_bCurrentNoted = m_bNextNoted;
            m_bNextNoted = false;
            if (m_bCurrentNoted)
            {
                // The notes taken with the last frontier, their children in the first early
                // buffers; the others move up a level.
                m_vNotes.swap(m_vNextNotes);
                m_vEarly.swap(m_vNextEarly);
                m_vNextEarly.clear();
                m_vChildBuffers.swap(m_vEarlyBuffers.front());
                std::rotate(m_vEarlyBuffers.begin(), m_vEarlyBuffers.begin() + 1, m_vEarlyBuffers.end());
                for (std::vector<CNode*>& vBuffer : m_vEarlyBuffers.back())
                    vBuffer.clear();
            }
            else if (m_bNotes)
            {
                m_vNotes.assign(static_cast<size_t>(nCount), SStepNote());
                for (std::vector<CNode*>& vBuffer : m_vChildBuffers)
                    vBuffer.clear();
            }
            bool bCancel = false;
            bool bChanged = false;
            if (m_bSequential)
                StepSequential(nCount, bCancel, bChanged);
            else
                StepParallel(nCount, bCancel, bChanged);
            if (bChanged)
                bCollisionChanged = true;
            if (m_nPass == 0 && m_bWithCollections && m_bCollectionQuery)
                m.FlushDeferredCollections();
            if (bCancel)
            {
                if (m_pApp != nullptr)
                {
                    m_pApp->RevertLastChange();
                    m_pApp->EndProgress();
                }
                return END_CANCELLED;
            }
            FinishFrontier(nCount);
            if (m.IsComputeStopped())
                return END_STOPPED;
            const bool bSort = GatherNext(bCollectionsGrew);
            if (m_bTreeWhole)
                GrowTree(bSort);
            m_vCurrent.swap(m_vNext);
        }
        tree.m_bValid = m_bTreeWhole;
        return END_DONE;
    }
};

bool CTreeModel::ComputeLevels(size_t uiReserve, bool bWithCollections, bool& bCollectionsGrew,
                               std::set<int32_t>& setIds, bool& bCollisionChanged)
{
    LumSysApp* pApp = App();
    std::vector<CNode*> vCurrent;
    std::vector<CNode*> vNext;
    vCurrent.reserve(uiReserve);
    vNext.reserve(uiReserve);

    // The skeleton build after the walk reads what the steps built, unless a partial compute
    // skips it or geometry changes after the steps.
    const bool bPrepareBones =
        !m_bPartialCompute &&
        !GeometryChangesOutsideSteps(m_sTimelineData.m_bGrowth, m_pAssets, m_pRootNode, m_vGenerators);
    // With collection meshes the whole walk runs twice: pass 0 feeds them, pass 1 reads them.
    for (int nPass = 0; nPass < (bWithCollections ? 2 : 1); ++nPass)
    {
        SLevelWalk walk(*this, pApp, bPrepareBones, bWithCollections, setIds, nPass, vCurrent, vNext);
        switch (walk.Run(bCollectionsGrew, bCollisionChanged))
        {
        case SLevelWalk::END_DONE: break;
        case SLevelWalk::END_CANCELLED: return false;
        case SLevelWalk::END_STOPPED: return true;
        }
    }
    return true;
}


void CTreeModel::CollectNodeTree()
{
    std::vector<CNode*>& vNodes = m_sNodeTree.m_vNodes;
    std::vector<int>& vParents = m_sNodeTree.m_vParents;
    std::vector<CGenerator*>& vGenerators = m_sNodeTree.m_vGenerators;
    vNodes.clear();
    vParents.clear();
    vGenerators.clear();
    m_sNodeTree.m_vBoneIds.clear();
    m_sNodeTree.m_bValid = true;
    if (m_pRootNode == nullptr)
        return;
    size_t uNodes = 1;
    for (const CGenerator* pGenerator : m_vGenerators)
        uNodes += pGenerator->m_vNodes.size();
    vNodes.reserve(uNodes);
    vParents.reserve(uNodes);
    vGenerators.reserve(uNodes);
    vNodes.push_back(m_pRootNode);
    vParents.push_back(-1);
    for (size_t i = 0; i < vNodes.size(); ++i)
    {
        vGenerators.push_back(vNodes[i]->GetGenerator());
        AppendChildNodes(vNodes[i], vNodes);
        vParents.resize(vNodes.size(), static_cast<int>(i));
    }
}

void CTreeModel::UpdateVisibleFlags()
{
    if (m_pRootNode == nullptr)
        return;
    if (!m_sNodeTree.m_bValid)
        CollectNodeTree();
    // The skeleton build after the walk runs whatever the flags do (stale), and nothing before
    // it reads them (no partial compute, no batched kind, no geometry changed outside the
    // steps): it is built here, with the flags of each subtree set beside its bones. BuildBones
    // then finds it current. Neither reads what the other writes; the flags may mark the
    // skeleton stale, which the build after them would have cleared.
    const bool bBonesFollow =
        !m_bPartialCompute && m_bSkeletonStale.load(std::memory_order_relaxed) &&
        std::none_of(m_vWalkOrder.begin(), m_vWalkOrder.end(),
                     [](const CGenerator* g) {
                         return g->m_pTemplate != nullptr && g->m_pTemplate->HasKindFlag(NODE_KIND_BATCHED);
                     }) &&
        !GeometryChangesOutsideSteps(m_sTimelineData.m_bGrowth, m_pAssets, m_pRootNode, m_vGenerators);
    if (!bBonesFollow)
    {
        SetVisibleFlags(m_pRootNode, m_sNodeTree.m_vNodes, m_sNodeTree.m_vParents);
        return;
    }
    const double dTop = m_boxModelBounds.IsValid() ? m_boxModelBounds.m_vecMax.z : 0.0;
    std::vector<uint64_t> vInputs = SkeletonInputs(dTop);
    // The walk's messages are merged on one thread of the skeleton's team; the merge after the
    // compute takes the rest (all of them when the tree did not split, what was posted after,
    // what this one could not fold for want of memory).
    const auto MergeMessages = [this]() {
        try
        {
            MergeGeneratorMessages(false);
        }
        catch (const std::bad_alloc&)
        {}
    };
    bool bFlagsSet = false;
    try
    {
        bFlagsSet = BuildSkeletonOfTree(m_pRootNode, m_cRootBone, m_sNodeTree, dTop, m_bGrassWind, true, MergeMessages);
    }
    catch (const std::bad_alloc&)
    {
        // The flags stay right; the skeleton is built again by the next compute.
        m_pRootNode->UpdateVisibleFlag(true);
        throw;
    }
    if (!bFlagsSet)
        SetVisibleFlags(m_pRootNode, m_sNodeTree.m_vNodes, m_sNodeTree.m_vParents);
    m_cRootBone.m_bBreakable = true;
    m_vSkeletonInputs.swap(vInputs);
    m_bSkeletonStale.store(false, std::memory_order_relaxed);
}

// The generators' node lists in scene-graph order (breadth first from the Tree node); nodes
// that are not in the scene graph keep their order behind the others.
void CTreeModel::NormalizeNodeOrder()
{
    if (!m_sNodeTree.m_bValid)
        CollectNodeTree();
    const std::vector<CNode*>& vQueue = m_sNodeTree.m_vNodes;
    const std::vector<CGenerator*>& vQueueGenerators = m_sNodeTree.m_vGenerators;
    // Usually every list is in order already: the walk only checks each node against the next
    // one its generator's list expects (one cursor per generator, the last one cached). The
    // tree's generators spare loading every node.
    std::vector<std::pair<CGenerator*, size_t>> vCursors;
    vCursors.reserve(m_vGenerators.size());
    size_t uLast = 0;
    bool bInOrder = true;
    for (size_t i = 0; i < vQueue.size() && bInOrder; ++i)
    {
        CNode* pNode = vQueue[i];
        if (CGenerator* pGenerator = vQueueGenerators[i]; pGenerator != nullptr)
        {
            if (uLast >= vCursors.size() || vCursors[uLast].first != pGenerator)
            {
                uLast = 0;
                while (uLast < vCursors.size() && vCursors[uLast].first != pGenerator)
                    ++uLast;
                if (uLast == vCursors.size())
                    vCursors.emplace_back(pGenerator, 0);
            }
            size_t& uNext = vCursors[uLast].second;
            if (uNext < pGenerator->m_vNodes.size() && pGenerator->m_vNodes[uNext] == pNode)
                ++uNext;
            else
                bInOrder = false;
        }
    }
    for (const auto& cursor : vCursors)
        if (cursor.second != cursor.first->m_vNodes.size())
            bInOrder = false;
    if (bInOrder)
        return;

    std::unordered_map<CGenerator*, std::vector<CNode*>> mapOrder;
    for (CNode* pNode : vQueue)
    {
        if (pNode->GetGenerator() != nullptr)
            mapOrder[pNode->GetGenerator()].push_back(pNode);
    }
    for (CGenerator* pGenerator : m_vGenerators)
    {
        auto it = mapOrder.find(pGenerator);
        if (it == mapOrder.end() || it->second == pGenerator->m_vNodes)
            continue;
        std::vector<CNode*>& vOrder = it->second;
        const std::unordered_set<CNode*> setInTree(vOrder.begin(), vOrder.end());
        for (CNode* pNode : pGenerator->m_vNodes)
        {
            if (setInTree.count(pNode) == 0)
                vOrder.push_back(pNode);
        }
        if (vOrder.size() != pGenerator->m_vNodes.size())
            continue;
        const std::unordered_set<CNode*> setVisible(pGenerator->m_vVisibleNodes.begin(),
                                                    pGenerator->m_vVisibleNodes.end());
        std::vector<CNode*> vVisible;
        vVisible.reserve(setVisible.size());
        for (CNode* pNode : vOrder)
        {
            if (setVisible.count(pNode) != 0)
                vVisible.push_back(pNode);
        }
        if (vVisible.size() != pGenerator->m_vVisibleNodes.size())
            continue;
        pGenerator->m_vNodes.swap(vOrder);
        pGenerator->m_vVisibleNodes.swap(vVisible);
    }
}

bool CTreeModel::ComputeGrowthPass()
{
    LumSysApp* pApp = App();
    if (m_pRootNode == nullptr)
        return true;
    std::vector<CNode*> vCurrent;
    std::vector<CNode*> vNext;
    vCurrent.reserve(kMinimumFrontier);
    vNext.reserve(kMinimumFrontier);
    vCurrent.assign(1, m_pRootNode);
    while (!vCurrent.empty())
    {
        const int nCount = static_cast<int>(vCurrent.size());
        std::atomic<bool> bCancel{false};
#pragma omp parallel for schedule(static)
        for (int j = 0; j < nCount; ++j)
        {
            if (omp_get_thread_num() == 0 && !m_bProgressSuppressed && pApp != nullptr &&
                !pApp->UpdateProgress(0, ComputingText()))
                bCancel.store(true, std::memory_order_relaxed);
            const CNodeGrowth* pGrowth = GrowthOf(vCurrent[j]);
            if (pGrowth != nullptr && !bCancel.load(std::memory_order_relaxed))
                pGrowth->ComputeGrowth(*vCurrent[j]);
        }
        if (bCancel.load())
            return false;
        vNext.clear();
        for (CNode* pNode : vCurrent)
        {
            pNode->FinishLevel();
            if (pNode->IsHidden())
                continue;
            if (SGeneratorWalkState* pState = FindWalkState(pNode->GetGenerator()))
                pState->m_bReached = true;
            AppendChildNodes(pNode, vNext);
        }
        vCurrent.swap(vNext);
    }
    for (CGenerator* pGenerator : m_vWalkOrder)
    {
        if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_BATCHED))
            pGenerator->RebuildBatch();
    }
    m_pRootNode->UpdateVisibleFlag(true);
    InvalidateRenderCaches();
    return true;
}

std::vector<uint64_t> CTreeModel::SkeletonInputs(double dTop) const
{
    std::vector<uint64_t> vInputs;
    vInputs.reserve(3 * m_vGenerators.size() + 3);
    uint64_t uTop = 0;
    std::memcpy(&uTop, &dTop, sizeof(uTop));
    vInputs.push_back(uTop);
    vInputs.push_back(m_bGrassWind ? 1 : 0);
    vInputs.push_back(reinterpret_cast<uintptr_t>(m_pRootNode));
    for (const CGenerator* pGenerator : m_vGenerators)
    {
        vInputs.push_back(reinterpret_cast<uintptr_t>(pGenerator));
        vInputs.push_back(pGenerator->m_vNodes.size());
        vInputs.push_back(pGenerator->IsHidden() ? 1 : 0);
    }
    return vInputs;
}

void CTreeModel::BuildBones()
{
    const double dTop = m_boxModelBounds.IsValid() ? m_boxModelBounds.m_vecMax.z : 0.0;
    std::vector<uint64_t> vInputs = SkeletonInputs(dTop);
    const bool bAlways = GeometryChangesOutsideSteps(m_sTimelineData.m_bGrowth, m_pAssets, m_pRootNode, m_vGenerators);
    if (!bAlways && !m_bSkeletonStale.load(std::memory_order_relaxed) && vInputs == m_vSkeletonInputs)
    {
        m_sNodeTree.m_bValid = false;
        return;
    }
    m_bSkeletonStale.store(false, std::memory_order_relaxed);
    m_vSkeletonInputs.swap(vInputs);
    if (!m_sNodeTree.m_bValid)
        CollectNodeTree();
    BuildSkeletonOfTree(m_pRootNode, m_cRootBone, m_sNodeTree, dTop, m_bGrassWind, false);
    m_cRootBone.m_bBreakable = true;
    m_sNodeTree.m_bValid = false;
}

void CTreeModel::UpdateBatchedLeaves()
{
    std::vector<CGenerator*> vAbove;
    for (CGenerator* pGenerator : m_vWalkOrder)
    {
        if (pGenerator->m_pTemplate == nullptr || !pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_BATCHED))
            continue;
        bool bChanged = pGenerator->m_bGeometryChanged;
        if (!bChanged)
        {
            vAbove.clear();
            GetAncestorGenerators(pGenerator, vAbove);
            bChanged = std::any_of(vAbove.begin(), vAbove.end(), [](CGenerator* g) { return g->m_bGeometryChanged; });
        }
        if (bChanged)
        {
            pGenerator->EnsureBatchNode();
            m_sNodeTree.m_bValid = false;
        }
    }
}

void CTreeModel::PackFinishedSkins()
{
    if (m_pRootNode == nullptr)
        return;
    std::vector<LumDisplayObject*> vObjects;
    LumDisplayObject::CollectObjects(m_pRootNode, vObjects, false);
    const int nObjects = static_cast<int>(vObjects.size());
#pragma omp parallel for schedule(dynamic, 16)
    for (int i = 0; i < nObjects; ++i)
        if (vObjects[i]->IsNode())
            static_cast<CNode*>(vObjects[i])->PackFinishedSkins();
    // The freed blocks lie between live ones: their pages go back, so that the export's arrays
    // do not come on top of them.
    ReturnFreePages();
}

void CTreeModel::UnpackFinishedSkins()
{
    if (m_pRootNode == nullptr)
        return;
    std::vector<LumDisplayObject*> vObjects;
    LumDisplayObject::CollectObjects(m_pRootNode, vObjects, false);
    for (LumDisplayObject* pObject : vObjects)
        if (pObject->IsNode())
            static_cast<CNode*>(pObject)->UnpackFinishedSkins();
}
