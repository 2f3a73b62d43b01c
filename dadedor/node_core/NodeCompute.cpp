// The node's compute step: placement on the parent, geometry, reconciliation of the children
// with the placements of the child generators, the turning of changed node properties into
// edits, and the helpers around them (seed hash, size scalar, invalidation, visibility).
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <tuple>
#include <utility>

#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/HeldThreadLists.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeMessageBuckets.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

constexpr const char* kClearMessages = "C";

template <typename Fn>
void ForEachChildNode(const LumDisplayObject& object, Fn&& fn)
{
    for (LumDisplayObject* pChild : object.GetChildList())
    {
        if (pChild != nullptr && pChild->IsNode())
            fn(*static_cast<CNode*>(pChild));
    }
}

bool HasChildNode(const LumDisplayObject& object)
{
    for (const LumDisplayObject* pChild : object.GetChildList())
        if (pChild != nullptr && pChild->IsNode())
            return true;
    return false;
}

bool IsChildOf(const LumDisplayObject* pChild, const CGenerator* pGenerator)
{
    return pChild->IsNode() && static_cast<const CNode*>(pChild)->GetGenerator() == pGenerator;
}

// Where the run of the generator's children starts: its first child, or the end of the list.
size_t FirstChildOf(const std::vector<LumDisplayObject*>& vChildren, const CGenerator* pGenerator)
{
    size_t n = 0;
    while (n < vChildren.size() && !IsChildOf(vChildren[n], pGenerator))
        ++n;
    return n;
}

// How many children the generator's run holds (the run from FirstChildOf on).
size_t RunLength(const std::vector<LumDisplayObject*>& vChildren, const CGenerator* pGenerator)
{
    const size_t nRun = FirstChildOf(vChildren, pGenerator);
    size_t nKept = 0;
    while (nRun + nKept < vChildren.size() && IsChildOf(vChildren[nRun + nKept], pGenerator))
        ++nKept;
    return nKept;
}

// The children a node is about to make, built before the section that links them, so that only
// linking stays serial. Per link one slot per placement: null where the placement will keep an
// existing child (the run of the link's generator), where memory ran out or where the kind
// builds further nodes in its constructor. The built nodes leave their draw from the
// process-wide random position to the section (CNode::DrawRandomId), where it keeps its order.
// bKeepsEveryRun: every link's run of children holds one child per placement already; the
// placements then make, link and delete no node, and the children step writes only this node's
// children (their records and states). A recompute with unchanged counts takes that path on
// every parent.
void BuildNewChildren(const std::vector<LumDisplayObject*>& vChildren, const std::vector<CLink*>& vLinks,
                      const std::vector<std::vector<SChildPlacement>>& vPlacements,
                      std::vector<std::vector<CNode*>>& vBuilt, bool& bKeepsEveryRun)
{
    bKeepsEveryRun = true;
    vBuilt.resize(vLinks.size());
    for (std::vector<CNode*>& vSlots : vBuilt)
        vSlots.clear();
    for (size_t k = 0; k < vLinks.size(); ++k)
    {
        CGenerator* pG = vLinks[k]->GetTarget();
        if (pG == nullptr)
            continue;
        const size_t nKept = RunLength(vChildren, pG);
        const std::vector<SChildPlacement>& vList = vPlacements[k];
        if (nKept != vList.size())
            bKeepsEveryRun = false;
        if (nKept >= vList.size())
            continue;
        vBuilt[k].assign(vList.size(), nullptr);
        for (size_t i = nKept; i < vList.size(); ++i)
        {
            CGenerator* pMaker = vList[i].m_pGenerator != nullptr ? vList[i].m_pGenerator : pG;
            if (pMaker->m_pTemplate == nullptr)
                break;
            int& nDeferred = CNode::DeferredDraws();
            nDeferred = 0;
            CNode* pNode = pMaker->NewNode();
            const int nDraws = nDeferred;
            nDeferred = -1;
            if (pNode != nullptr && nDraws != 1)
            {
                delete pNode;
                pNode = nullptr;
            }
            if (pNode == nullptr)
                break;
            vBuilt[k][i] = pNode;
        }
    }
}

// The node built ahead for placement i, taken out of its slot; null when there is none.
CNode* TakeBuiltChild(std::vector<CNode*>& vSlots, size_t i)
{
    if (i >= vSlots.size())
        return nullptr;
    CNode* pNode = vSlots[i];
    vSlots[i] = nullptr;
    return pNode;
}

// The children step's working lists, kept per thread so that a parent's step reuses the blocks
// of the last one instead of making and freeing its own: the links out of the node's generator,
// each link's placements and the children built ahead. A step that runs while another holds
// them (a nested one) takes lists of its own.
struct SChildStepLists
{
    std::vector<CLink*> vLinks;
    std::vector<std::vector<SChildPlacement>> vPlacements;
    std::vector<std::vector<CNode*>> vBuilt;
    bool bHeld = false;
};
thread_local SChildStepLists t_childStepLists;

// Reserves the nodes the placements make beyond the nHave children pParent has, in the name of
// the link whose generator places the most; false when the model's node budget refuses them.
bool ReservePlacedNodes(const std::vector<CLink*>& vLinks, const std::vector<std::vector<SChildPlacement>>& vPlacements,
                        size_t nHave, CNode* pParent)
{
    size_t nPlaced = 0;
    size_t nLargest = 0;
    for (size_t k = 0; k < vPlacements.size(); ++k)
    {
        nPlaced += vPlacements[k].size();
        if (vPlacements[k].size() > vPlacements[nLargest].size())
            nLargest = k;
    }
    CGenerator* pLargest = vLinks[nLargest]->GetTarget();
    return !(nPlaced > nHave && pLargest != nullptr && !pLargest->ReserveNodes(nPlaced - nHave, pParent));
}

// Conflicts between the placements of different links: the lower priority loses, and of
// equal priorities the placement of the later link survives.
void RemovePlacementConflicts(std::vector<std::vector<SChildPlacement>>& vPlacements)
{
    for (size_t a = 0; a < vPlacements.size(); ++a)
    {
        for (SChildPlacement& p : vPlacements[a])
        {
            if (p.IsRemoved() || !p.IsConflictCandidate())
                continue;
            for (size_t b = 0; b < vPlacements.size() && !p.IsRemoved(); ++b)
            {
                if (b == a)
                    continue;
                for (SChildPlacement& q : vPlacements[b])
                {
                    if (!q.IsConflictCandidate() || q.IsRemoved() || q.m_nAnchorSource != p.m_nAnchorSource)
                        continue;
                    if (p.m_nOrdinal <= q.m_nOrdinal)
                    {
                        p.m_uFlags |= SChildPlacement::FLAG_REMOVED;
                        break;
                    }
                    q.m_uFlags |= SChildPlacement::FLAG_REMOVED;
                }
            }
        }
    }
}

// The generator test shared by the compute step and the deferred preparation: a hidden
// generator computes its nodes only while it has descendants or changed properties.
bool GeneratorAllowsCompute(const CGenerator* pGenerator)
{
    if (pGenerator == nullptr || !pGenerator->IsHidden())
        return true;
    return pGenerator->m_bHasDescendants || pGenerator->HasChangedProperties();
}

// Sets a generator's flag that the steps of all its nodes set: stored only while it is clear,
// so that the steps on other threads keep the generator's cache line they read.
void RaiseShared(std::atomic<bool>& bFlag)
{
    if (!bFlag.load(std::memory_order_relaxed))
        bFlag.store(true, std::memory_order_relaxed);
}

bool ForceRecompute(const CTreeModel* pModel)
{
    return pModel != nullptr && pModel->m_bForceRecompute;
}

// The steps of a kind without geometry: each does nothing.
const CNodeGeometry kNoGeometry;

} // namespace

// ---------------------------------------------------------------------------------------------
// Compute step

bool CNode::ComputeStep(int nPass, const CNode* pSteppedNext)
{
    // The rest of the next node's object, asked for once: after the placement, or on leaving.
    struct SAskForRest
    {
        const CNode* m_pNode;
        void Now()
        {
            if (m_pNode != nullptr)
                AskForNodeRest(m_pNode);
            m_pNode = nullptr;
        }
        ~SAskForRest() { Now(); }
    } askForRest{pSteppedNext};
    // A clean node that has computed before: the step would change nothing (every test below
    // only reads).
    if ((m_ucStateFlags & (STATE_PLACEMENT_DIRTY | STATE_GEOMETRY_DIRTY | STATE_CHILDREN_DIRTY |
                           STATE_MESSAGES_CLEARED)) == 0 &&
        !m_bSurfaceRefresh && (m_ucModelFlags & MODEL_COMPUTED) != 0 && !ForceRecompute(GetModel()))
        return false;
    const bool bDeferred = HasKindFlag(NODE_KIND_DEFERRED_PASS);
    if ((nPass == -1) != bDeferred)
        return false;
    if (IsHidden() || IsSuppressed() || !GeneratorAllowsCompute(m_pGenerator))
        return false;

    const CTreeModel* pModel = GetModel();
    // The kind's steps, read once for the node.
    const CNodeGeometry* pGeometry = GetKind().m_pGeometry;
    const CNodeGeometry& geometry = pGeometry != nullptr ? *pGeometry : kNoGeometry;
    // A node that computes again reads and rebuilds its skins as they were.
    geometry.UnpackFinishedSkins(*this);
    // A build reads what the placement left: freed, it is made again.
    if (m_bStepDataReleased && (m_ucStateFlags & STATE_GEOMETRY_DIRTY) != 0)
        m_ucStateFlags |= STATE_PLACEMENT_DIRTY;
    const bool bForce = ForceRecompute(pModel);
    // The parent changed only the surface this node copied: the node takes it in without a new
    // placement and build when it can; its children are tested against what of it changed.
    bool bRefreshed = false;
    if (m_bSurfaceRefresh)
    {
        m_bSurfaceRefresh = false;
        if ((m_ucStateFlags & (STATE_PLACEMENT_DIRTY | STATE_GEOMETRY_DIRTY)) == 0 && !bForce &&
            !m_bStepDataReleased && (m_ucModelFlags & MODEL_COMPUTED) != 0)
        {
            const bool bDescribe =
                pModel != nullptr && pModel->AllowsChildChecks() && HasChildNode(*this);
            SChildInputs before;
            if (bDescribe)
            {
                AttachOf(*this).DescribeForChildren(*this, before);
                before.CopyData();
            }
            const ESurfaceRefresh eRefresh = AttachOf(*this).RefreshFromParentSurface(*this);
            if (eRefresh == SURFACE_REFRESH_FAILED)
            {
                InvalidateOwnValues();
            }
            else if (eRefresh == SURFACE_REFRESH_CHANGED)
            {
                bRefreshed = true;
                if (m_pGenerator != nullptr)
                    RaiseShared(m_pGenerator->m_bChanged);
                if (HasChildNode(*this))
                {
                    SChildChanges refreshChanges;
                    if (bDescribe && before.m_bKnown)
                    {
                        SChildInputs after;
                        AttachOf(*this).DescribeForChildren(*this, after);
                        refreshChanges.Compare(before, after);
                    }
                    if (refreshChanges.m_bAll && PropagatesGeometryChange(*this))
                        ForEachChildNode(*this, [](CNode& child) { child.MarkSubtreeGeometryDirty(); });
                    ReconcileChildren(&refreshChanges);
                }
            }
        }
        else if ((m_ucStateFlags & STATE_PLACEMENT_DIRTY) == 0)
        {
            InvalidateOwnValues();
        }
    }

    const bool bCleared = (m_ucStateFlags & STATE_MESSAGES_CLEARED) != 0;
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_MESSAGES_CLEARED);
    if (!bCleared && (m_ucStateFlags & (STATE_PLACEMENT_DIRTY | STATE_GEOMETRY_DIRTY)) != 0 &&
        m_pGenerator != nullptr)
    {
        RaiseShared(m_pGenerator->m_bMessagesChanged);
        QueueMessage(kClearMessages);
    }

    bool bPlaced = false;
    // Built again for its own values without a placement (InvalidateGeometry): its children's
    // geometry was left to the test below.
    const bool bOwnGeometry = m_bKeepChildren && (m_ucStateFlags & STATE_PLACEMENT_DIRTY) == 0 &&
                              (m_ucStateFlags & STATE_GEOMETRY_DIRTY) != 0;
    // A node placed or built again for a change of its own inputs, that computed before and
    // has children: what they may read of it is described before and after, and the children
    // step keeps those whose reads did not change.
    const bool bCheckChildren = m_bKeepChildren && !bForce &&
                                (m_ucStateFlags & (STATE_PLACEMENT_DIRTY | STATE_GEOMETRY_DIRTY)) != 0 &&
                                (m_ucModelFlags & MODEL_COMPUTED) != 0 && pModel != nullptr &&
                                pModel->AllowsChildChecks() && HasChildNode(*this);
    m_bKeepChildren = false;
    bool bMarkSubtree = bOwnGeometry && bCheckChildren;
    if (bOwnGeometry && !bCheckChildren)
        ForEachChildNode(*this, [](CNode& child) { child.MarkSubtreeGeometryDirty(); });
    bool bBuilt = false;
    // The placement and the build.
    const auto PlaceAndBuild = [&]() {
        if ((m_ucStateFlags & STATE_PLACEMENT_DIRTY) != 0 || bForce)
        {
            const bool bGeometryWasDirty = (m_ucStateFlags & STATE_GEOMETRY_DIRTY) != 0;
            m_nPlacementStamp = 0;
            geometry.AttachToParent(*this);
            m_bStepDataReleased = false;
            m_ucStateFlags &= ~STATE_PLACEMENT_DIRTY;
            if (!bGeometryWasDirty)
            {
                if (bCheckChildren)
                    bMarkSubtree = true;
                else
                    MarkSubtreeGeometryDirty();
            }
            m_ucStateFlags &= ~STATE_HAS_SKIN;
            m_ucStateFlags |= STATE_GEOMETRY_DIRTY | STATE_CHILDREN_DIRTY;
            bPlaced = true;
        }
        askForRest.Now();
        if ((m_ucStateFlags & STATE_GEOMETRY_DIRTY) != 0 || bForce)
        {
            geometry.BuildGeometry(*this);
            m_ucStateFlags &= ~STATE_GEOMETRY_DIRTY;
            bBuilt = true;
        }
        if ((bBuilt || bPlaced) && m_pGenerator != nullptr)
            RaiseShared(m_pGenerator->m_bChanged);
        if (bBuilt || bPlaced)
            if (CTreeModel* pWorkModel = GetModel())
                pWorkModel->MarkSkeletonStale();
    };

    SChildChanges changes;
    if (bCheckChildren)
    {
        // The descriptions before and after the steps live only here: most steps check no
        // children, and would make and destroy them unread.
        SChildInputs before;
        AttachOf(*this).DescribeForChildren(*this, before);
        before.CopyData();
        PlaceAndBuild();
        if (before.m_bKnown)
        {
            SChildInputs after;
            AttachOf(*this).DescribeForChildren(*this, after);
            changes.Compare(before, after);
        }
    }
    else
    {
        PlaceAndBuild();
    }
    // Every child invalidated: the subtree's geometry is marked as the placement would have.
    if (bMarkSubtree && changes.m_bAll && (bOwnGeometry || PropagatesGeometryChange(*this)))
        ForEachChildNode(*this, [](CNode& child) { child.MarkSubtreeGeometryDirty(); });
    // A build without a placement tests its children when it can tell what changed; otherwise
    // their geometry was marked as above.
    if ((m_ucStateFlags & STATE_CHILDREN_DIRTY) != 0 || (bOwnGeometry && bCheckChildren && !changes.m_bAll))
        ReconcileChildren(bCheckChildren ? &changes : nullptr);

    if ((bPlaced || bBuilt) && nPass == 0)
        geometry.UpdateMaterials(*this);
    m_ucModelFlags |= MODEL_COMPUTED;
    // No child reads the skins of a node without children: they wait packed for the export.
    // No other node reads what the steps left for the node's own builds.
    if (pModel != nullptr && pModel->IsPackingFinishedSkins())
    {
        if (GetChildCount() == 0)
            geometry.PackFinishedSkins(*this);
        if (geometry.ReleaseStepData(*this))
            m_bStepDataReleased = true;
    }
    return bPlaced || bBuilt || bRefreshed;
}

void CNode::PlaceIfDirty()
{
    if (IsHidden() || IsSuppressed() || !GeneratorAllowsCompute(m_pGenerator))
        return;
    if ((m_ucStateFlags & STATE_PLACEMENT_DIRTY) == 0 && !ForceRecompute(GetModel()))
        return;
    QueueMessage(kClearMessages);
    // Placed here, the children's test of the step would describe the node after its placement.
    m_bKeepChildren = false;
    AttachToParent();
    m_bStepDataReleased = false;
    m_ucStateFlags &= ~(STATE_PLACEMENT_DIRTY | STATE_HAS_SKIN);
    m_ucStateFlags |= STATE_GEOMETRY_DIRTY | STATE_CHILDREN_DIRTY | STATE_MESSAGES_CLEARED;
}

// ---------------------------------------------------------------------------------------------
// Placement

void CNode::AddFrameOffset(float fX, float fY, float fZ)
{
    m_vecPosition += m_matFrame.GetRow(0) * fX + m_matFrame.GetRow(1) * fY +
                     m_matFrame.GetRow(2) * fZ;
}

void CNode::ApplyAnchorRotation()
{
    // Without edits every offset below is 0.
    if (!HasEditTable())
        return;
    const float fAnchorX = GetCommonOffset(COMMON_ANCHOR_X);
    const float fAnchorY = GetCommonOffset(COMMON_ANCHOR_Y);
    const float fAnchorZ = GetCommonOffset(COMMON_ANCHOR_Z);
    const float fAngle = GetCommonOffset(COMMON_ANCHOR_ANGLE);
    if (fAnchorX == 0.0f && fAnchorY == 0.0f && fAnchorZ == 0.0f && fAngle == 0.0f)
        return;
    AddFrameOffset(fAnchorX, fAnchorY, fAnchorZ);
    if (fAngle == 0.0f)
        return;
    LumVector3 axis{GetCommonOffset(COMMON_ANCHOR_AXIS_X), GetCommonOffset(COMMON_ANCHOR_AXIS_Y),
                    GetCommonOffset(COMMON_ANCHOR_AXIS_Z)};
    if (axis.Length() != 0.0f)
        axis = axis.Normalized();
    LumMatrix3 rotation;
    rotation.RotateAxisAngle(axis, fAngle);
    m_matFrame = rotation * m_matFrame;
}

bool CNode::ComputeFromParent(CNode* pParent, const SChildPlacement* pPlacement, const LumMatrix3* pExtraRotation)
{
    if (pParent == nullptr || !pParent->IsNode())
    {
        LumSysApp::PrintMessage("<error>Attempting to compute node with no parent\n");
        m_ucStateFlags &= ~STATE_VALID_POSITION;
        return false;
    }
    if (m_pHandDrawn)
        m_nAnchorIndex = -1;

    bool bAnswer = false;
    bool bAccumulate = true;
    if ((m_ucPlacementFlags & PLACE_PARENT_GENERATION) != 0)
    {
        m_vecPosition = pParent->GetPosition();
        m_matFrame = pParent->m_matFrame;
        AddFrameOffset(GetCommonOffset(COMMON_X), GetCommonOffset(COMMON_Y), GetCommonOffset(COMMON_Z));
        bAnswer = true;
        bAccumulate = false;
    }
    else
    {
        const bool bTipChild = (m_ucPlacementFlags & PLACE_TIP_CHILD) != 0;
        const bool bParentChain = (pParent->m_ucPlacementFlags & PLACE_TIP_CHAIN) != 0;
        if (bTipChild && (bParentChain || m_nPlacementKey == -5))
            m_ucPlacementFlags |= PLACE_TIP_CHAIN;
        else
            m_ucPlacementFlags &= ~PLACE_TIP_CHAIN;

        if (pParent->GetLength() <= 0.0f)
        {
            bAccumulate = false;
        }
        else
        {
            float t = m_fAbsoluteStartPercent + GetCommonOffset(COMMON_POSITION);
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            m_fClampedStartPercent = t;
            const float r = m_fAngleStartPercent + GetCommonOffset(COMMON_ROTATION);
            bAnswer = PlaceOnParent(pParent, pPlacement, pExtraRotation, t, r, bTipChild);
        }
    }
    if (bAccumulate)
        m_fAccumulatedValue = pParent->GetAccumulatedValue() + GetOwnIncrement();
    if (bAnswer)
        m_ucStateFlags |= STATE_VALID_POSITION;
    else
        m_ucStateFlags &= ~STATE_VALID_POSITION;
    return bAnswer;
}

bool CNode::PlaceOnParent(CNode* pParent, const SChildPlacement* pPlacement, const LumMatrix3* pExtraRotation,
                          float t, float r, bool bTipChild)
{
    bool bAnswer = bTipChild;
    if (bTipChild)
    {
        m_fAbsoluteStartPercent = 1.0f;
        m_fRelativeStartPercent = 1.0f;
    }
    if (HasKindFlag(NODE_KIND_ON_PARENT_BOX))
    {
        m_vecPosition = pParent->GetPosition();
        m_matFrame = pParent->m_matFrame;
        m_matAttachFrame = pParent->m_matFrame;
        const LumBoundingBox& box = pParent->GetBoundingBox();
        const LumVector3 extent = box.IsValid() ? box.GetExtent() : LumVector3{};
        m_fParentRadius = 0.2f * std::max(extent.x, std::max(extent.y, extent.z));
        const LumVector3 offset = AttachOf(*this).GetBoxAttachOffset(*this);
        AddFrameOffset(offset.x, offset.y, offset.z);
    }
    else if (!AttachOf(*pParent).FindAttachPoint(*pParent, t, r, m_nAnchorIndex, m_vecPosition, m_matFrame,
                                                 m_matAttachFrame, m_fAttachParameter, m_fParentRadius, pPlacement,
                                                 m_uiSeedId, m_pGenerator, true))
    {
        return bAnswer;
    }

    m_fParentRadius2 = m_fParentRadius;
    if (pExtraRotation != nullptr)
    {
        m_matFrame = *pExtraRotation * m_matFrame;
        m_matAttachFrame = *pExtraRotation * m_matAttachFrame;
    }
    AddFrameOffset(GetCommonOffset(COMMON_X), GetCommonOffset(COMMON_Y), GetCommonOffset(COMMON_Z));
    ApplyAnchorRotation();

    const CTreeModel* pModel = GetModel();
    if (pModel != nullptr && pModel->m_sTimelineData.m_bGrowth && m_nPlacementStamp == 5000000)
        return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Children

// Gives the child what its placement record holds (seed id i among the generator's
// placements); bChanged: the child is new or moved along this node. Answers whether the
// record changed what the child had.
bool CNode::ApplyPlacementRecord(CNode& child, const SChildPlacement& p, size_t i, const CGenerator& generator,
                                 bool& bChanged)
{
    // What the placement record gives the child, as it stood: a child given the same
    // again may keep its state.
    const auto Record = [](const CNode& c) {
        return std::make_tuple(c.m_uiSeedId, c.m_ucPlacementFlags, c.IsSuppressed(),
                               c.m_fRelativeStartPercent, c.m_fAbsoluteStartPercent,
                               c.m_fAngleStartPercent, c.m_fLocalSizeScalar, c.m_fInheritedSizeScalar,
                               c.m_fSink, c.m_nPlacementTag, c.m_nPlacementKey, c.m_nSeedKey,
                               c.m_nAnchorIndex);
    };
    const auto recordBefore = Record(child);
    WritePlacementRecord(child, p, i, generator, bChanged);
    return Record(child) != recordBefore;
}

// ApplyPlacementRecord's writes, without the comparison.
void CNode::WritePlacementRecord(CNode& child, const SChildPlacement& p, size_t i, const CGenerator& generator,
                                 bool& bChanged)
{
    child.m_uiSeedId = static_cast<uint32_t>(i);
    if (p.m_uFlags & SChildPlacement::FLAG_PARENT_GENERATION)
        child.m_ucPlacementFlags |= PLACE_PARENT_GENERATION;
    else
        child.m_ucPlacementFlags &= ~PLACE_PARENT_GENERATION;
    child.SetSuppressed(p.IsRemoved());

    if (child.m_fRelativeStartPercent != p.m_fRelativePercent)
        bChanged = true;
    if (!generator.m_bHandDrawn && !child.m_pHandDrawn)
    {
        child.m_fRelativeStartPercent = p.m_fRelativePercent;
        child.m_fAbsoluteStartPercent = p.m_fAbsolutePercent;
        child.m_fAngleStartPercent = p.m_fAnglePercent;
    }
    if (bChanged || child.m_fLocalSizeScalar != p.m_fSizeScalar)
    {
        child.SetLocalSizeScalar(p.m_fSizeScalar);
        child.SetInheritedSizeScalar(GetSizeScalar());
    }
    child.m_fSink = p.m_fSink;
    child.m_nPlacementTag = p.m_nSide;
    if (p.m_uFlags & SChildPlacement::FLAG_CONFLICT_CANDIDATE)
        child.m_ucPlacementFlags |= PLACE_TIP_CHILD;
    else
        child.m_ucPlacementFlags &= ~PLACE_TIP_CHILD;
    child.m_nPlacementKey = static_cast<int16_t>(p.m_nAnchorSource & 0xFFFF);
    if ((m_ucPlacementFlags & (PLACE_BRANCH_MARK | PLACE_INHERITED_BRANCH_MARK)) != 0)
        child.m_ucPlacementFlags |= PLACE_INHERITED_BRANCH_MARK;
    else
        child.m_ucPlacementFlags &= ~PLACE_INHERITED_BRANCH_MARK;
    child.m_nSeedKey = p.m_nSeed;
    child.m_nAnchorIndex = p.m_nAnchorIndex;
}

void CNode::ReconcileChildren(const SChildChanges* pChanges)
{
    const bool bInvalidateAll = pChanges == nullptr || pChanges->m_bAll;
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr)
    {
        LumSysApp::PrintMessage("<error>Failed to find generation information.  Compute halted.\n");
        return;
    }
    // A node of a generator that leads nowhere (a last level's node) needs none of the lists.
    const std::vector<CLink*>& vModelLinks = pModel->GetLinks();
    if (std::none_of(vModelLinks.begin(), vModelLinks.end(),
                     [this](const CLink* pLink) { return pLink->GetSource() == m_pGenerator; }))
    {
        DeleteAllChildren();
        m_ucStateFlags &= ~STATE_CHILDREN_DIRTY;
        return;
    }
    CHeldThreadLists<SChildStepLists> held(t_childStepLists);
    SChildStepLists& lists = held.Get();
    std::vector<CLink*>& vLinks = lists.vLinks;
    vLinks.clear();
    pModel->GetLinksOutOf(m_pGenerator, vLinks);

    const float s = GetSizeScalar();
    const float fInverse = s != 0.0f ? 1.0f / s : 0.0f;
    m_ucModelFlags &= ~MODEL_NOT_GROWN;
    const uint32_t uiSeedKey = HasKindFlag(NODE_KIND_SEEDS_BY_KEY) ? static_cast<uint32_t>(m_nSeedKey) : m_uiSeedId;

    // One list per link, empty (each keeps the block of the thread's last step).
    std::vector<std::vector<SChildPlacement>>& vPlacements = lists.vPlacements;
    vPlacements.resize(vLinks.size());
    for (std::vector<SChildPlacement>& vList : vPlacements)
        vList.clear();
    for (size_t k = 0; k < vLinks.size(); ++k)
    {
        CGenerator* pTarget = vLinks[k]->GetTarget();
        if (pTarget == nullptr)
            continue;
        pTarget->PlaceChildren(uiSeedKey, vPlacements[k], GetLength() * fInverse, this, false);
    }
    // Over the budget (here or on another node): the compute stops, nothing more is made.
    if (pModel->IsComputeStopped())
    {
        m_ucStateFlags &= ~STATE_CHILDREN_DIRTY;
        return;
    }

    if (vLinks.size() >= 2)
        RemovePlacementConflicts(vPlacements);

    if ((m_ucModelFlags & MODEL_NOT_GROWN) != 0)
        return;

    // The model's node budget, before any node is made: over it, this node keeps the
    // children it has and the compute stops.
    if (!ReservePlacedNodes(vLinks, vPlacements, GetChildList().size(), this))
    {
        m_ucStateFlags &= ~STATE_CHILDREN_DIRTY;
        return;
    }

    // The placements above only read this node and the generators (many parents place at once).
    // Creating, linking and deleting nodes touches the shared scene graph and the model: one
    // node at a time, process-wide. A parent that keeps every child as it is (bKeepsEveryRun)
    // writes only its children and needs no section. The new children are seeded afterwards,
    // outside the section: seeding writes only the child.
    std::vector<std::pair<CGenerator*, CNode*>> vToSeed;
    std::vector<LumDisplayObject*>& vChildren = GetMutableChildList();
    bool bKeepsEveryRun = false;
    std::vector<std::vector<CNode*>>& vBuilt = lists.vBuilt;
    BuildNewChildren(vChildren, vLinks, vPlacements, vBuilt, bKeepsEveryRun);
    // No exception may leave the section: out of memory, the children made so far stay and the
    // compute stops, naming the generator.
    const CGenerator* pOutOfMemory = nullptr;
    const auto LinkChildren = [&]() {
        const CGenerator* pMaking = nullptr;
        try
        {
            // The list and the seeding list grow once for the children made below.
            size_t nNew = 0;
            for (size_t k = 0; k < vLinks.size(); ++k)
                if (!vBuilt[k].empty())
                    nNew += vPlacements[k].size() - std::min(vPlacements[k].size(),
                                                             RunLength(vChildren, vLinks[k]->GetTarget()));
            if (nNew > 0)
            {
                vChildren.reserve(vChildren.size() + nNew);
                vToSeed.reserve(nNew);
            }
            for (size_t k = 0; k < vLinks.size(); ++k)
            {
                CGenerator* pG = vLinks[k]->GetTarget();
                if (pG == nullptr)
                    continue;
                pMaking = pG;
                // The run of children made by G: from its first child up to the next child of another
                // generator; an empty run lies at the end of the list.
                const size_t nRun = FirstChildOf(vChildren, pG);
                size_t nPos = nRun;
                const auto InRun = [&](size_t i) { return i < vChildren.size() && IsChildOf(vChildren[i], pG); };

                const std::vector<SChildPlacement>& vList = vPlacements[k];
                for (size_t i = 0; i < vList.size(); ++i)
                {
                    const SChildPlacement& p = vList[i];
                    CNode* pChild = nullptr;
                    bool bChanged = false;
                    if (InRun(nPos))
                    {
                        pChild = static_cast<CNode*>(vChildren[nPos]);
                    }
                    else
                    {
                        CGenerator* pMaker = p.m_pGenerator != nullptr ? p.m_pGenerator : pG;
                        pChild = TakeBuiltChild(vBuilt[k], i);
                        if (pChild != nullptr)
                            pChild->DrawRandomId();
                        else
                            pChild = pMaker->NewNode();
                        if (pChild == nullptr)
                            break;
                        try
                        {
                            vChildren.insert(vChildren.begin() + static_cast<std::ptrdiff_t>(nPos), pChild);
                        }
                        catch (const std::bad_alloc&)
                        {
                            delete pChild;
                            throw;
                        }
                        // Grown again where a regrow took a node: that node's id.
                        LumGuid kept;
                        if (pMaker == pG && pG->TakeRegrownId(GetUniqueId(), static_cast<uint32_t>(nPos - nRun), kept))
                            pChild->SetUniqueId(kept);
                        pChild->SetGenerator(pMaker);
                        try
                        {
                            pMaker->AddNode(pChild);
                        }
                        catch (const std::bad_alloc&)
                        {
                            vChildren.erase(vChildren.begin() + static_cast<std::ptrdiff_t>(nPos));
                            pChild->SetGenerator(nullptr);
                            delete pChild;
                            throw;
                        }
                        // Listed above already: only its parent is set (a linking add would search the
                        // whole list for it, quadratic in the children of one node).
                        pChild->LinkTo(this, false);
                        bChanged = true;
                    }
                    ++nPos;

                    // A new child, or any child when all are invalidated, is invalidated whatever
                    // its record held: only the others compare theirs.
                    bool bRecordChanged = false;
                    if (bChanged || bInvalidateAll)
                        WritePlacementRecord(*pChild, p, i, *pG, bChanged);
                    else
                        bRecordChanged = ApplyPlacementRecord(*pChild, p, i, *pG, bChanged);
                    if (bChanged)
                        vToSeed.emplace_back(pG, pChild);
                    if (bChanged || bInvalidateAll || bRecordChanged)
                        pChild->Invalidate();
                    else
                        switch (AttachOf(*pChild).KeepsThroughParentChange(*pChild, *pChanges))
                        {
                        case PARENT_CHANGE_KEEP: break;
                        case PARENT_CHANGE_REFRESH_WELD: pChild->RequestSurfaceRefresh(); break;
                        case PARENT_CHANGE_REBUILD: pChild->InvalidateOwnValues(); break;
                        }
                }

                // The rest of the run is surplus.
                size_t nEnd = nPos;
                while (InRun(nEnd))
                    ++nEnd;
                if (pG->m_bHandDrawn)
                {
                    for (size_t i = nPos; i < nEnd; ++i)
                        static_cast<CNode*>(vChildren[i])->Invalidate();
                }
                else if (nEnd > nPos)
                {
                    std::vector<CNode*> vSurplus;
                    for (size_t i = nPos; i < nEnd; ++i)
                        vSurplus.push_back(static_cast<CNode*>(vChildren[i]));
                    vChildren.erase(vChildren.begin() + static_cast<std::ptrdiff_t>(nPos),
                                    vChildren.begin() + static_cast<std::ptrdiff_t>(nEnd));
                    for (CNode* pSurplus : vSurplus)
                        ObjectManager::DeleteNodeDescendants(pSurplus, true, true);
                    OnChildrenChanged();
                }
            }
        }
        catch (const std::bad_alloc&)
        {
            pOutOfMemory = pMaking != nullptr ? pMaking : m_pGenerator;
            OnChildrenChanged();
        }
    };
    if (bKeepsEveryRun)
    {
        LinkChildren();
    }
    else
    {
#pragma omp critical(SylvaNodeChildrenStep)
        LinkChildren();
    }
    for (std::vector<CNode*>& vLeft : vBuilt)
    {
        for (CNode* pLeft : vLeft)
            delete pLeft;
        vLeft.clear();
    }
    if (pOutOfMemory != nullptr)
    {
        pModel->StopCompute(
            CTreeModel::STOP_OUT_OF_MEMORY,
            FormatString("<error> The compute stopped: out of memory while making the nodes of generator "
                         "[%s]. The model stays editable: lower the generators' counts.\n",
                         pOutOfMemory->GetName().c_str()));
        m_ucStateFlags &= ~STATE_CHILDREN_DIRTY;
        return;
    }
    for (const auto& seed : vToSeed)
        seed.first->ApplySeedsAndCurves(seed.second, false, true);
    m_ucStateFlags &= ~STATE_CHILDREN_DIRTY;
}

void CNode::DeleteAllChildren()
{
    std::vector<LumDisplayObject*>& vChildren = GetMutableChildList();
    std::vector<CNode*> vNodes;
    for (LumDisplayObject* pChild : vChildren)
    {
        if (pChild->IsNode())
            vNodes.push_back(static_cast<CNode*>(pChild));
    }
    // Only this node's step changes its child list: one without child nodes (a last level
    // node) deletes nothing and leaves the shared section to the others.
    if (vNodes.empty())
        return;
#pragma omp critical(SylvaNodeChildrenStep)
    {
        // Other children (anchors) stay linked.
        vChildren.erase(std::remove_if(vChildren.begin(), vChildren.end(),
                                       [](LumDisplayObject* pChild) { return pChild->IsNode(); }),
                        vChildren.end());
        for (CNode* pNode : vNodes)
            ObjectManager::DeleteNodeDescendants(pNode, true, true);
        OnChildrenChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Seed hash, size scalar, invalidation

uint32_t CNode::GetSeedHash() const
{
    // From this node up, each node adds its weight times its seed id plus 1; the weights start
    // at 100000, each a third of the one before (rounded down), and are 1 from where a third
    // would be 0. The ten weights above 1 are summed on their own, beside the seed ids'
    // products (the same sum modulo 2^32): once the loop is unrolled that sum is a constant at
    // each depth.
    static constexpr uint32_t kWeights[] = {100000, 33333, 11111, 3703, 1234, 411, 137, 45, 15, 5};
    uint32_t uiSum = 0, uiWeights = 0;
    const CNode* p = this;
    for (const uint32_t uiWeight : kWeights)
    {
        if (p == nullptr)
            return uiSum + uiWeights;
        uiSum += uiWeight * p->m_uiSeedId;
        uiWeights += uiWeight;
        p = p->GetParentNode();
    }
    uiSum += uiWeights;
    for (; p != nullptr; p = p->GetParentNode())
        uiSum += p->m_uiSeedId + 1u;
    return uiSum;
}

float CNode::GetSizeScalar() const
{
    return m_fInheritedSizeScalar * (m_fLocalSizeScalar + GetCommonOffset(COMMON_SIZE_SCALAR));
}

void CNode::SetLocalSizeScalar(float f)
{
    m_fLocalSizeScalar = f;
    Invalidate();
    const float fScalar = GetSizeScalar();
    ForEachChildNode(*this, [&](CNode& child) { child.SetInheritedSizeScalar(fScalar); });
}

void CNode::SetInheritedSizeScalar(float f)
{
    if (f == m_fInheritedSizeScalar)
        return;
    m_fInheritedSizeScalar = f;
    PropagateSizeScalar(GetSizeScalar());
}

void CNode::PropagateSizeScalar(float fInheritedScalar)
{
    Invalidate();
    ForEachChildNode(*this, [&](CNode& child) { child.SetInheritedSizeScalar(fInheritedScalar); });
}

void CNode::Invalidate()
{
    m_ucStateFlags |= STATE_PLACEMENT_DIRTY | STATE_GEOMETRY_DIRTY | STATE_CHILDREN_DIRTY;
    m_bKeepChildren = false;
    m_bSurfaceRefresh = false;
    if (CTreeModel* pModel = GetModel())
        pModel->RequestCompute();
}

void CNode::InvalidateOwnValues()
{
    const bool bKeep = (m_ucStateFlags & STATE_PLACEMENT_DIRTY) == 0 || m_bKeepChildren;
    Invalidate();
    m_bKeepChildren = bKeep;
    if (CTreeModel* pModel = GetModel())
        pModel->NoteOwnValuesInvalidated();
}

void CNode::RequestSurfaceRefresh()
{
    m_bSurfaceRefresh = true;
    if (CTreeModel* pModel = GetModel())
        pModel->RequestCompute();
}

// A change of the node's own values that its placement does not read. A node that computed
// before is built again without being placed: the compute step describes what its children may
// read of it around the build and keeps the children whose reads came out the same, and marks
// their geometry as below when it cannot tell. Nodes of the deferred pass, whose children may
// compute before them, mark their children here.
void CNode::InvalidateGeometry()
{
    if ((m_ucStateFlags & STATE_GEOMETRY_DIRTY) != 0)
        return;
    m_ucStateFlags |= STATE_GEOMETRY_DIRTY;
    CTreeModel* pModel = GetModel();
    if ((m_ucStateFlags & STATE_PLACEMENT_DIRTY) == 0 && (m_ucModelFlags & MODEL_COMPUTED) != 0 && !IsHidden() &&
        !IsSuppressed() && !HasKindFlag(NODE_KIND_DEFERRED_PASS) && pModel != nullptr)
    {
        m_bKeepChildren = true;
        pModel->NoteOwnValuesInvalidated();
    }
    else
    {
        ForEachChildNode(*this, [](CNode& child) { child.MarkSubtreeGeometryDirty(); });
    }
    if (pModel != nullptr)
        pModel->RequestCompute();
}

void CNode::MarkChildrenDirty()
{
    m_ucStateFlags |= STATE_CHILDREN_DIRTY;
    if (CTreeModel* pModel = GetModel())
        pModel->NoteNodeChange();
}

void CNode::MarkSubtreeGeometryDirty()
{
    if (!PropagatesGeometryChange(*this))
        return;
    m_ucStateFlags |= STATE_GEOMETRY_DIRTY;
    if (CTreeModel* pModel = GetModel())
        pModel->NoteNodeChange();
    ForEachChildNode(*this, [](CNode& child) { child.MarkSubtreeGeometryDirty(); });
}

void CNode::InvalidateAndRecompute()
{
    m_ucStateFlags |= STATE_CHILDREN_DIRTY;
    m_bKeepChildren = false;
    if (CTreeModel* pModel = GetModel())
        pModel->RequestCompute();
}

void CNode::RebuildSubtree()
{
    ForEachChildNode(*this, [](CNode& child) {
        const CNodeGeometry* pGeometry = child.GetKind().m_pGeometry;
        const CNodeGeometry& geometry = pGeometry != nullptr ? *pGeometry : kNoGeometry;
        geometry.AttachToParent(child);
        child.m_bStepDataReleased = false;
        geometry.BuildGeometry(child);
        child.RebuildSubtree();
    });
    m_ucStateFlags &= ~STATE_CHILDREN_DIRTY;
}

// ---------------------------------------------------------------------------------------------
// Visibility

void CNode::UpdateVisibleFlag(bool bParentVisible)
{
    UpdateVisibleFlagBelow(bParentVisible, nullptr);
}

void CNode::UpdateOwnVisibleFlag(const CNode* pListingParent)
{
    if (pListingParent == nullptr)
    {
        SetVisibleFlag(true, nullptr);
        return;
    }
    const bool bParentVisible = pListingParent->IsVisibleFlagSet();
    SetVisibleFlag(bParentVisible, bParentVisible ? pListingParent : nullptr);
}

void CNode::UpdateVisibleFlagBelowParent(const CNode* pListingParent)
{
    if (pListingParent == nullptr)
    {
        UpdateVisibleFlagBelow(true, nullptr);
        return;
    }
    const bool bParentVisible = pListingParent->IsVisibleFlagSet();
    UpdateVisibleFlagBelow(bParentVisible, bParentVisible ? pListingParent : nullptr);
}

void CNode::UpdateVisibleFlagBelow(bool bParentVisible, const CNode* pVisibleParent)
{
    const bool bVisible = SetVisibleFlag(bParentVisible, pVisibleParent);
    // A few flags per node: one thread walks the subtree faster than a team would.
    for (LumDisplayObject* pChild : GetChildList())
    {
        if (pChild->IsNode())
            static_cast<CNode*>(pChild)->UpdateVisibleFlagBelow(bVisible, bVisible ? this : nullptr);
    }
}

// pVisibleParent: the parent node, when it has just been found visible. Its visibility holds
// every test IsEditable makes of the ancestors (GetParentNode() is the parent when the parent
// object is a node, as the visible one is), so of IsEditable only the node's culled and hidden
// tests remain; its other tests are made here anyway.
bool CNode::SetVisibleFlag(bool bParentVisible, const CNode* pVisibleParent)
{
    const bool bParentChecked = pVisibleParent != nullptr && GetParent() == pVisibleParent;
    const bool bVisible = !IsSuppressed() && !IsDeleted() && HasValidPosition() && bParentVisible &&
                          (m_ucModelFlags & MODEL_NOT_GROWN) == 0 &&
                          (bParentChecked ? !IsCulled() && !IsHidden() : IsEditable(true));
    const bool bWasVisible = IsVisibleFlagSet();
    if (bVisible)
        m_ucModelFlags |= MODEL_VISIBLE;
    else
        m_ucModelFlags &= ~MODEL_VISIBLE;
    if (bVisible != bWasVisible && m_pGenerator != nullptr)
        m_pGenerator->m_bChanged = true;
    if (bVisible != bWasVisible)
        if (CTreeModel* pModel = GetModel())
            pModel->MarkSkeletonStale();
    return bVisible;
}
