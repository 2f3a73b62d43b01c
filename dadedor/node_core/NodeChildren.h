#pragma once
// What a node offers the nodes that grow on it (SNodeKind::m_pChildren): attach points, spines
// and ends, sizes children scale by, ray and closest-point queries on its skin, and what its
// children keep when it recomputes. A kind without it answers as a node that takes no
// children: no attach point, no hit, the defaults below.
//
// Threads: the placement and surface queries run for many children of one parent at once on
// compute threads; implementations only read the parent (and its internally locked caches).
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "dadedor/node_core/ChildInputs.h"
#include "dadedor/node_core/NodeForwarding.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CGenerator;
class CNode;
class CNodeSkin;
struct CSkinVertex;
struct SChildPlacement;
struct SLumRay;
struct SSkinHitRecord;
struct SSpineVertex;

// One end of a node as child placement sees it (GetEndInfo): how many spine points the end
// has, the radius at its first and at its last point, and whether it is skinny or a break.
struct SNodeEndInfo
{
    uint32_t m_uPointCount = 0;
    float m_fFirstRadius = 0.0f;
    float m_fLastRadius = 0.0f;
    bool m_bSkinny = false;
    bool m_bBreak = false;
};

class CNodeChildren
{
public:
    virtual ~CNodeChildren() = default;

    // ---- Placement ----
    // The attachment of a child at position t along the node and angle r: position, frame, the
    // attach frame before the child's own anchor rotation, a parameter and the radius there.
    // False when the child cannot be attached.
    virtual bool FindAttachPoint(CNode& node, float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                                 LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                                 const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                                 bool bFlag) const
    {
        return false;
    }
    // Point, frame and growth speed at a fraction of the full length along the current
    // (possibly part-grown) spine; false when the spine does not reach it.
    virtual bool GetSpineFrameAt(const CNode& node, float fFraction, float fAngle, int nAnchorIndex,
                                 LumVector3& vecPoint, LumMatrix3& matFrame, LumVector3& vecSpeed) const
    {
        return false;
    }
    // The radius at a position and a second radius; -1 for both without one.
    virtual float GetRadiusAt(const CNode& node, float fPosition, uint32_t uiSeedId, float& fSecondRadius) const
    {
        fSecondRadius = -1.0f;
        return -1.0f;
    }
    // The length children take their lengths from; the node's length.
    virtual float GetAttachLength(const CNode& node) const;
    // The length of the spine children run texture coordinates along; 0 without one.
    virtual float GetSpineLength(const CNode& node) const { return 0.0f; }
    // The radius at the base; 0 without one.
    virtual float GetBaseRadius(const CNode& node) const { return 0.0f; }
    // The spines a child may be placed on (a split branch has two, a stitch none until its
    // spine is built).
    virtual int GetSpineCount(const CNode& node) const { return 1; }
    // Ends of the node for extension children.
    virtual int GetEndCount(const CNode& node) const { return 1; }
    virtual void GetEndInfo(const CNode& node, int nEnd, SNodeEndInfo& info) const { info = SNodeEndInfo(); }
    // Bend points where children may fork off, as (t, roll in turns) pairs appended to vPoints.
    virtual void GetBifurcationPoints(const CNode& node, float fThreshold, float fSmoothing, float fHalfSpacing,
                                      std::vector<std::pair<float, float>>& vPoints) const
    {
    }
    // Asked of a node placed on its parent's box: its offset from the parent's position; zero.
    virtual LumVector3 GetBoxAttachOffset(const CNode& node) const { return LumVector3{}; }
    // Whether children are placed on the node's mesh anchors instead of along it.
    virtual bool UsesMeshAnchors(const CNode& node) const { return false; }
    // Appends one placement per usable anchor between fFirst and fLast; nAnchorChoice 0 takes
    // every anchor, n > 0 only the n-th.
    virtual void PlaceOnMeshAnchors(CNode& node, std::vector<SChildPlacement>& vPlacements, CGenerator* pGenerator,
                                    uint32_t uiSeedKey, float fFirst, float fLast, int nAnchorChoice) const
    {
    }
    // Asked of a generator's template node: the reference length of its nodes as parents.
    virtual float GetReferenceLength(const CNode& node, const CGenerator* pGenerator) const { return 1.0f; }
    // The split count and split position the generation algorithms start from.
    virtual void GetDefaultCountAndScale(const CNode& node, int& nCount, float& fScale) const
    {
        nCount = 1;
        fScale = 1.0f;
    }

    // ---- Surface queries children make when they attach and weld ----
    // The node whose skin answers surface queries made through this node; the node itself.
    virtual CNode* GetSurfaceNode(CNode& node) const { return &node; }
    // Ray query on the level-0 skin, first near the hint (parent sample index, length bits)
    // within the search length along the spine, then over the whole skin. pHint may be null.
    // False (outputs untouched) on a miss.
    virtual bool CastRayOnSkin(const CNode& node, const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit,
                               float fSearchLength, const std::array<int32_t, 3>* pHint) const
    {
        return false;
    }
    // Nearest hit of the ray on the back side of the level-0 skin's triangles (rays from inside
    // the surface outward).
    virtual bool IntersectSkin(const CNode& node, const SLumRay& ray, CSkinVertex& hitVertex,
                               SSkinHitRecord& hit) const
    {
        return false;
    }
    // The distance along the ray to the node's surface; false on a miss.
    virtual bool IntersectRay(CNode& node, const LumVector3& vecOrigin, const LumVector3& vecDirection,
                              float& fDistance) const
    {
        return false;
    }
    // The triangle of the node's mesh closest to the segment A-B and its distance.
    virtual bool FindClosestTriangle(CNode& node, const LumVector3& vecA, const LumVector3& vecB, float& fDistance,
                                     uint32_t& uiIndex) const
    {
        return false;
    }
    // One spine of the node: -1 the main spine, -5 the extension spine, 0 and up a split arm;
    // level nLod. Outputs the samples, the skin and the weld skin (null where missing) and two
    // flags (thin arm, broken). False when the node has no such spine.
    virtual bool GetSpineRecord(const CNode& node, int nSpine, int nLod, const std::vector<SSpineVertex>*& pSpine,
                                const CNodeSkin*& pSkin, const CNodeSkin*& pWeldSkin, bool& bThin, bool& bBroken,
                                bool bForwardGrowth) const
    {
        pSpine = nullptr;
        pSkin = nullptr;
        pWeldSkin = nullptr;
        bThin = false;
        bBroken = false;
        return false;
    }

    // ---- What children keep when the node recomputes ----
    // What the node's children may read of it, described before and after a recompute
    // (ChildInputs.h). Unknown: every child is invalidated.
    virtual void DescribeForChildren(const CNode& node, SChildInputs& inputs) const { inputs = SChildInputs(); }
    // Asked of a child: what it does when its parent recomputed with these changes, its
    // placement record and inherited inputs being the same: keep its state, refresh what it
    // took of the parent's surface (CNode::RequestSurfaceRefresh), or be placed and built again.
    virtual EParentChangeStep KeepsThroughParentChange(const CNode& node, const SChildChanges& changes) const
    {
        return PARENT_CHANGE_REBUILD;
    }
    // Asked of a child after RequestSurfaceRefresh: takes the parent's recomputed surface into
    // what the child copied of it. The result is the one a new placement and build would give;
    // FAILED when the child cannot tell, and the step then places and builds it.
    virtual ESurfaceRefresh RefreshFromParentSurface(CNode& node) const { return SURFACE_REFRESH_FAILED; }
    // Asked of a child: whether it reads the nodes beside its parent (their spines) while it is
    // placed; a model holding one invalidates every child of a recomputed node.
    virtual bool ReadsBesideParent(const CNode& node) const { return false; }
};

// The capability of a node's kind; null for a null node or a kind without it.
const CNodeChildren* ChildrenOf(const CNode* pNode);
// The capability of the node's kind, or the answers of a node that takes no children.
const CNodeChildren& AttachOf(const CNode& node);

// The children capability of a kind whose node class TNode answers with public members of the
// interface's names (NodeForwarding.h); a question TNode has no member for takes the default. A
// kind's forwarder: `const TNodeChildren<CMyNode> kChildren{};`, `.m_pChildren = &kChildren`.
template <class TNode>
class TNodeChildren : public CNodeChildren
{
    static TNode& N(CNode& node) { return static_cast<TNode&>(node); }
    static const TNode& N(const CNode& node) { return static_cast<const TNode&>(node); }

public:
// The answer's type is the default's.
#define SYLVA_FORWARD(Name, Node, ...)                                                                   \
    SYLVA_FORWARD_TO_KIND(decltype(CNodeChildren::Name(Node, ##__VA_ARGS__)), CNodeChildren, Name, Name, \
                          Node, ##__VA_ARGS__)
    bool FindAttachPoint(CNode& node, float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag) const override
    {
        SYLVA_FORWARD(FindAttachPoint, node, fPosition, fAngle, nAnchorIndex, vecPosition, matFrame, matAttachFrame,
                      fParameter, fRadius, pPlacement, uiSeedId, pGenerator, bFlag)
    }
    bool GetSpineFrameAt(const CNode& node, float fFraction, float fAngle, int nAnchorIndex, LumVector3& vecPoint,
                         LumMatrix3& matFrame, LumVector3& vecSpeed) const override
    {
        SYLVA_FORWARD(GetSpineFrameAt, node, fFraction, fAngle, nAnchorIndex, vecPoint, matFrame, vecSpeed)
    }
    float GetRadiusAt(const CNode& node, float fPosition, uint32_t uiSeedId, float& fSecondRadius) const override
    {
        SYLVA_FORWARD(GetRadiusAt, node, fPosition, uiSeedId, fSecondRadius)
    }
    float GetAttachLength(const CNode& node) const override { SYLVA_FORWARD(GetAttachLength, node) }
    float GetSpineLength(const CNode& node) const override { SYLVA_FORWARD(GetSpineLength, node) }
    float GetBaseRadius(const CNode& node) const override { SYLVA_FORWARD(GetBaseRadius, node) }
    int GetSpineCount(const CNode& node) const override { SYLVA_FORWARD(GetSpineCount, node) }
    int GetEndCount(const CNode& node) const override { SYLVA_FORWARD(GetEndCount, node) }
    void GetEndInfo(const CNode& node, int nEnd, SNodeEndInfo& info) const override
    {
        SYLVA_FORWARD(GetEndInfo, node, nEnd, info)
    }
    void GetBifurcationPoints(const CNode& node, float fThreshold, float fSmoothing, float fHalfSpacing,
                              std::vector<std::pair<float, float>>& vPoints) const override
    {
        SYLVA_FORWARD(GetBifurcationPoints, node, fThreshold, fSmoothing, fHalfSpacing, vPoints)
    }
    LumVector3 GetBoxAttachOffset(const CNode& node) const override { SYLVA_FORWARD(GetBoxAttachOffset, node) }
    bool UsesMeshAnchors(const CNode& node) const override { SYLVA_FORWARD(UsesMeshAnchors, node) }
    void PlaceOnMeshAnchors(CNode& node, std::vector<SChildPlacement>& vPlacements, CGenerator* pGenerator,
                            uint32_t uiSeedKey, float fFirst, float fLast, int nAnchorChoice) const override
    {
        SYLVA_FORWARD(PlaceOnMeshAnchors, node, vPlacements, pGenerator, uiSeedKey, fFirst, fLast, nAnchorChoice)
    }
    float GetReferenceLength(const CNode& node, const CGenerator* pGenerator) const override
    {
        SYLVA_FORWARD(GetReferenceLength, node, pGenerator)
    }
    void GetDefaultCountAndScale(const CNode& node, int& nCount, float& fScale) const override
    {
        SYLVA_FORWARD(GetDefaultCountAndScale, node, nCount, fScale)
    }
    CNode* GetSurfaceNode(CNode& node) const override { SYLVA_FORWARD(GetSurfaceNode, node) }
    bool CastRayOnSkin(const CNode& node, const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit,
                       float fSearchLength, const std::array<int32_t, 3>* pHint) const override
    {
        SYLVA_FORWARD(CastRayOnSkin, node, ray, hitVertex, hit, fSearchLength, pHint)
    }
    bool IntersectSkin(const CNode& node, const SLumRay& ray, CSkinVertex& hitVertex,
                       SSkinHitRecord& hit) const override
    {
        SYLVA_FORWARD(IntersectSkin, node, ray, hitVertex, hit)
    }
    bool IntersectRay(CNode& node, const LumVector3& vecOrigin, const LumVector3& vecDirection,
                      float& fDistance) const override
    {
        SYLVA_FORWARD(IntersectRay, node, vecOrigin, vecDirection, fDistance)
    }
    bool FindClosestTriangle(CNode& node, const LumVector3& vecA, const LumVector3& vecB, float& fDistance,
                             uint32_t& uiIndex) const override
    {
        SYLVA_FORWARD(FindClosestTriangle, node, vecA, vecB, fDistance, uiIndex)
    }
    bool GetSpineRecord(const CNode& node, int nSpine, int nLod, const std::vector<SSpineVertex>*& pSpine,
                        const CNodeSkin*& pSkin, const CNodeSkin*& pWeldSkin, bool& bThin, bool& bBroken,
                        bool bForwardGrowth) const override
    {
        SYLVA_FORWARD(GetSpineRecord, node, nSpine, nLod, pSpine, pSkin, pWeldSkin, bThin, bBroken, bForwardGrowth)
    }
    void DescribeForChildren(const CNode& node, SChildInputs& inputs) const override
    {
        SYLVA_FORWARD(DescribeForChildren, node, inputs)
    }
    EParentChangeStep KeepsThroughParentChange(const CNode& node, const SChildChanges& changes) const override
    {
        SYLVA_FORWARD(KeepsThroughParentChange, node, changes)
    }
    ESurfaceRefresh RefreshFromParentSurface(CNode& node) const override
    {
        SYLVA_FORWARD(RefreshFromParentSurface, node)
    }
    bool ReadsBesideParent(const CNode& node) const override { SYLVA_FORWARD(ReadsBesideParent, node) }
#undef SYLVA_FORWARD
};
