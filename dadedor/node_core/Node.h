#pragma once
// CNode: the base of every node kind, the objects a generator creates for each element of a
// tree (one branch, one leaf, one frond). A node is a scene-graph child of the node it grows
// on; its generator creates it from the generator's template node, owns it and deletes it
// (with its descendants) through the object manager. Scene-graph parents do not own their
// children.
//
// Threads: the compute path (CNode::ComputeStep and what it calls) runs on OpenMP workers,
// one node per worker at a time; all children steps of all nodes are serialised by one
// process-wide critical section. Selection, properties, edits, forces, hand-drawn shapes and
// XML run on the GUI thread between computes. The value getters are read-only and may be
// called by workers while nothing changes the node.
//
// Failures are reported on the message sink ("<error>..." texts); nothing throws.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/ChildInputs.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/node_core/NodeAssetOptions.h"
#include "dadedor/node_core/NodeChildren.h"
#include "dadedor/node_core/NodeForces.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/node_core/NodeValues.h"
#include "dadedor/node_core/PropertyRecord.h"
#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumRandomTable.h"
#include "dadedor/node_core/WorldBuilding.h"
#include "lumcommon_source/LumVector.h"

class CBone;
class CControlPoint;
class CForceObject;
class CGenerator;
class CNodeSkin;
class CSplineProperty;
class CTreeGeometry;
class CTreeModel;
class LumBezierSpline;
class LumMasterXMLInterface;
class LumProperty;
struct SCageFace;
struct CSkinVertex;
struct SLumRay;
struct SSkinHitRecord;
struct SBranchCollisionChunk;
struct SSpineVertex;
struct SChildPlacement;
struct SPropertyHandle;
struct SViewParameters;

// A generator's table of properties, one per property record, handed to template hooks.
using NodePropertyTable = std::vector<LumProperty*>;

// The growth timing record of a kind (CNode::GetGrowthRecord).
struct SNodeGrowthRecord
{
    float m_fStart = 0.0f;
    float m_fEnd = 0.0f;
    float m_fTimeScale = 1.0f;
    float m_fSizeScale = 1.0f;
};

// The growth state a node reports to its children (CNodeGrowth::GetGrowthState). The defaults are
// those of a node that does not grow.
struct SNodeGrowthState
{
    // The node has a growth record.
    bool m_bGrowing = false;
    // Current length / full length.
    float m_fGrownFraction = 1.0f;
    float m_fCurrentLength = 0.0f;
    float m_fFullLength = 0.0f;
    // "Growth:Speed scale" of the node.
    float m_fSpeedScale = 1.0f;
    float m_fStartTime = 0.0f;
    // The node's own grown fraction of the current frame.
    float m_fGrowthFraction = 1.0f;
    // The radius scale children follow (an extension passes on its parent's).
    float m_fRadiusScale = 1.0f;
    // Slope of the node's speed curve at its fraction.
    float m_fSpeedDerivative = 0.0f;
    bool m_bHandDrawn = false;
    bool m_bExtension = false;
};

// The bytes of a node's object the level walk asks for while the step before it runs: a branch
// node's whole object (BranchNode.cpp holds the two to the same lines). The first
// kNodeStepAheadFirstBytes at that step's start, the rest between its placement and its build
// (CNode::ComputeStep), so that they do not wait with the step's own first misses.
constexpr size_t kNodeStepAheadBytes = 4200;
constexpr size_t kNodeStepAheadFirstBytes = 1024;
static_assert(kNodeStepAheadFirstBytes <= kNodeStepAheadBytes, "the first hints are some of the node's");

class CNode;
// The two hints over a node's object: its first kNodeStepAheadFirstBytes, then the rest.
inline void AskForNodeStart(const CNode* pNode) { CachePrefetch::Lines(pNode, kNodeStepAheadFirstBytes); }
inline void AskForNodeRest(const CNode* pNode)
{
    // By address: the rest may lie past a smaller node's object.
    const uintptr_t uRest = reinterpret_cast<uintptr_t>(pNode) + kNodeStepAheadFirstBytes;
    CachePrefetch::Lines(reinterpret_cast<const void*>(uRest), kNodeStepAheadBytes - kNodeStepAheadFirstBytes);
}

class CNode : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    // The 15 common values every node has besides its kind's values (edit slot indices).
    enum ECommonValue
    {
        COMMON_POSITION = 0,
        COMMON_ROTATION,
        COMMON_SIZE_SCALAR,
        COMMON_NUM_CHILDREN,
        COMMON_X,
        COMMON_Y,
        COMMON_Z,
        COMMON_SINK,
        COMMON_ANCHOR_X,
        COMMON_ANCHOR_Y,
        COMMON_ANCHOR_Z,
        COMMON_ANCHOR_AXIS_X,
        COMMON_ANCHOR_AXIS_Y,
        COMMON_ANCHOR_AXIS_Z,
        COMMON_ANCHOR_ANGLE,
        COMMON_VALUE_COUNT
    };
    // Entries of the 17-entry common-property block (the 15 values, the clear action and
    // "Forces:Allow forces").
    enum ECommonProperty
    {
        PROP_POSITION = 0,
        PROP_ROTATION,
        PROP_SIZE_SCALAR,
        PROP_NUM_CHILDREN,
        PROP_CLEAR_EDITS,
        PROP_X,
        PROP_Y,
        PROP_Z,
        PROP_SINK,
        PROP_ALLOW_FORCES,
        PROP_ANCHOR_X,
        PROP_ANCHOR_Y,
        PROP_ANCHOR_Z,
        PROP_ANCHOR_AXIS_X,
        PROP_ANCHOR_AXIS_Y,
        PROP_ANCHOR_AXIS_Z,
        PROP_ANCHOR_ANGLE,
        COMMON_PROPERTY_COUNT
    };

    // State flags (first byte).
    static constexpr uint8_t STATE_CULLED = 0x01;
    static constexpr uint8_t STATE_VALID_POSITION = 0x02;
    static constexpr uint8_t STATE_PLACEMENT_DIRTY = 0x04;
    static constexpr uint8_t STATE_GEOMETRY_DIRTY = 0x08;
    static constexpr uint8_t STATE_CHILDREN_DIRTY = 0x10;
    // Placed by PlaceIfDirty this compute: its messages were cleared there.
    static constexpr uint8_t STATE_MESSAGES_CLEARED = 0x20;
    static constexpr uint8_t STATE_HAS_SKIN = 0x40;
    static constexpr uint8_t STATE_APPLYING_SELECTION = 0x80;
    // Model flags (second byte).
    static constexpr uint8_t MODEL_SUPPRESSED = 0x01;
    static constexpr uint8_t MODEL_DELETED = 0x02;
    static constexpr uint8_t MODEL_COMPUTED = 0x04;
    static constexpr uint8_t MODEL_NOT_GROWN = 0x08;
    static constexpr uint8_t MODEL_SUBTREE_UNEDITED = 0x10;
    static constexpr uint8_t MODEL_HAS_PROPERTIES = 0x20;
    static constexpr uint8_t MODEL_VISIBLE = 0x40;
    static constexpr uint8_t MODEL_ALLOW_FORCES = 0x80;
    // Placement flags (third byte).
    static constexpr uint8_t PLACE_TIP_CHILD = 0x01;
    static constexpr uint8_t PLACE_BRANCH_MARK = 0x02;
    static constexpr uint8_t PLACE_INHERITED_BRANCH_MARK = 0x04;
    static constexpr uint8_t PLACE_TIP_CHAIN = 0x08;
    static constexpr uint8_t PLACE_COLLISION_CHANGED = 0x10;
    static constexpr uint8_t PLACE_PARENT_GENERATION = 0x20;

    // Names of the common values in XML, by common value index.
    static const char* const kCommonValueNames[COMMON_VALUE_COUNT];
    // Names of the 17 common properties, by block entry.
    static const char* const kCommonPropertyNames[COMMON_PROPERTY_COUNT];

    CNode();
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;
    ~CNode() override;

    // ---- Operations of the framework chain that the node overrides ----

    // The generator's name, "_node_" and the position "(X:x, Y:y, Z:z)" (6 significant
    // digits each); the type name when the node has no generator.
    std::string GetName() const override;
    // Accepted and ignored: a node's name is derived.
    bool SetName(const std::string& name) override;
    // Selection builds the node's properties (node-edit mode) or passes the selection to the
    // generator (generator-edit mode); deselection removes them and compacts the edits. The
    // node must have a generator.
    void SetSelected(bool bSelected) override;
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    // The container update: CNode::Compute.
    void Update() override;
    void OnActionProperty(LumProperty* pProperty) override;
    bool IsActionProperty(LumProperty* pProperty) override;
    bool IsTransformable() const override { return false; }
    void SetHidden(bool bHidden) override;
    void ToggleHidden() override;
    // Both note the change with the model (CTreeModel::NoteNodeChange).
    void SetHiddenInherited(bool bHidden) override;
    void OnChildrenChanged() override;
    bool HidesDescendants() const override;
    // Nodes are drawn from render caches; direct rendering only reports an error.
    void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass) override;
    void RenderBoundingBox(int nValue, bool bPickMode) override;
    // The property filter of both bases: true by default.
    bool IsPropertyShown(LumProperty* pProperty) override;

    // ---- Kind ----
    // The kind's descriptor (NodeKind.h): NoNodeKind() for a node of no registered kind.
    virtual const SNodeKind& GetKind() const;
    bool HasKindFlag(uint32_t uiFlag) const { return GetKind().Has(uiFlag); }
    bool IsOfKind(const SNodeKind& kind) const { return &GetKind() == &kind; }
    // The kind's type and display names.
    std::string GetTypeName() const override;
    // The root "Tree" kind: its generator sets its size and does not seed its forces.
    bool IsTreeRoot() const { return HasKindFlag(NODE_KIND_TREE_ROOT); }
    // Drawn highlighted: not hidden (nor its generator) and selected itself or through its
    // generator.
    bool IsHighlighted() const;
    // Whether the node's in-view overlays (indicators, previews) are drawn: the same rule.
    bool ShowsOverlays() const { return IsHighlighted(); }

    // ---- Identity ----
    // Sets the generator; a kind with change hooks (NodeChanges.h) follows.
    void SetGenerator(CGenerator* pGenerator);
    CGenerator* GetGenerator() const { return m_pGenerator; }
    // Binds the kind's generation-editor icon; without one a 4x4 white texture made once.
    // Needs a current GL context.
    void BindGeneratorIcon();
    // The kind's tables (NodePropertyTables.h; empty for a kind without them): the names of
    // its random-seed properties, its class-wide record table (one record per per-node value),
    // its property order (record indices, as long as the table) and its path-to-index map.
    const std::vector<std::string>& GetSeedSlots() const;
    PropertyRecordTable& GetPropertyRecords() const;
    const std::vector<int>& GetPropertyOrder() const;
    PropertyRecordIndex& GetPropertyRecordIndex() const;
    // The node's random-table position for a seed slot, or null.
    SRandomPosition* GetSeedIndex(int nSlot);
    // Builds the kind's static property template once.
    virtual void RegisterProperties() {}
    // The generator writes the node's own values through these. A kind that overrides
    // SetNodeValue, or writes floats its own way (CNodePropertyTables::SetNodeValueFloat), must
    // also answer false to WritesValuesInPlace.
    virtual void SetNodeValue(int nIndex, const SNodeValue& value);
    void SetNodeValueFloat(int nIndex, float fValue);
    // True while both setters above only store the value (they write into GetNodeValue): the
    // generator then writes a node's values into its array directly.
    bool WritesValuesInPlace() const;

    // ---- Column overrides (geometry or mesh choices of material records) ----
    // The kind's CNodeColumns (SNodeKind::m_pColumns) with a column index from 1; nothing and 0
    // for a kind without them.
    void SetColumnOverrideOneBased(int nIndex, int32_t nValue);
    void GetColumnOverrideOneBased(int32_t& nOut, int nIndex) const;

    // ---- Placement values ----
    void SetRelativeStartPercent(float f) { m_fRelativeStartPercent = f; }
    float GetRelativeStartPercent() const { return m_fRelativeStartPercent; }
    void SetAbsoluteStartPercent(float f) { m_fAbsoluteStartPercent = f; }
    float GetAbsoluteStartPercent() const { return m_fAbsoluteStartPercent; }
    void SetAngleStartPercent(float f) { m_fAngleStartPercent = f; }
    float GetAngleStartPercent() const { return m_fAngleStartPercent; }
    void SetSink(float f) { m_fSink = f; }
    float GetSink() const { return m_fSink; }
    // (sink + the "sink" edit) x the size scalar.
    float GetScaledSink() const;
    float GetAccumulatedValue() const { return m_fAccumulatedValue; }
    // What the node adds to the accumulated value: the value of its kind's increment record
    // (CNodePropertyTables::GetIncrementRecord), 0 without one.
    float GetOwnIncrement() const;
    // Adds one for the node and passes the call to every child.
    void CountNodes(unsigned int& uiCounter);
    // The parent's answer; null at a root.
    CNode* FindBranchAncestor();

    // ---- Sizes and lengths ----
    // The extent along which children are placed; 0 or less gets no children placed.
    virtual float GetLength() const { return 0.0f; }
    // Stores the local value, invalidates the node and hands the new size scalar to every
    // child's SetInheritedSizeScalar.
    void SetLocalSizeScalar(float f);
    float GetLocalSizeScalar() const { return m_fLocalSizeScalar; }
    // Acts only when the value differs: stores it, invalidates and propagates.
    void SetInheritedSizeScalar(float f);
    // inherited x (local + the "size_scalar" edit).
    float GetSizeScalar() const;
    // Scales the kind's own sizes (NodeChanges.h), then the "x", "y", "z" and anchor offset
    // edits by the factor, one undo step per group present, then passes the call to every child.
    void ApplyEditedValueGroups(float fFactor, const std::string& undoText);

    // ---- Invalidation and compute ----
    // Sets placement, geometry and children dirty and asks the model for a compute.
    virtual void Invalidate();
    // Sets geometry dirty once, marks dependent children and asks for a compute.
    void InvalidateGeometry();
    // Sets children dirty, invalidates the owning cage of a subdivided node, asks for a compute.
    void InvalidateAndRecompute();
    // Invalidate for a change of the node's own inputs (its values, or what it read of its
    // parent): after its recompute its children are tested against what of it changed, and
    // those whose inputs came out the same keep their state. A plain Invalidate before or after
    // in the same round invalidates them all.
    void InvalidateOwnValues();
    // Asks the next compute step for the kind's RefreshFromParentSurface (NodeChildren.h); an
    // Invalidate drops the request.
    void RequestSurfaceRefresh();
    // Runs after every node of this node's level finished its compute step or growth step,
    // one node at a time in level order: the place for writes into the parent, which the
    // node's siblings may read while the level computes in parallel. Nothing by default. The
    // level walk calls it only for the nodes that asked with RequestLevelEnd; the growth and
    // deferred passes call it for every node they finish.
    // The kind's CNodeGeometry::FinishLevel.
    void FinishLevel();
    // Asks the level walk for this node's FinishLevel after its level: a kind calls it where
    // it leaves FinishLevel work (its compute step, or earlier). Not thread-safe for one node.
    void RequestLevelEnd() { m_bLevelEndPending = true; }
    bool IsLevelEndRequested() const { return m_bLevelEndPending; }
    // FinishLevel, the request dropped first.
    void RunLevelEnd();
    // The kind's placement and build (CNodeGeometry::AttachToParent, BuildGeometry).
    void AttachToParent();
    void BuildGeometry();
    // The skeleton build (CBone::BuildSkeleton): a node of a kind with bones (NodeBones.h) adds
    // its bones hung on the parent bone; the others PassBonesOn. The scale and the flag are only
    // passed on.
    void BuildBones(CBone* pParentBone, double dModelScale, bool bGrassWind);
    // The children's skeleton builds on pParentBone, unless the split build defers the subtree.
    void PassBonesOn(CBone* pParentBone, double dModelScale, bool bGrassWind);
    // PrepareBones (NodeBones.h) sets these: the prepared state, which the skeleton build clears
    // again, and the count of ids the node's own BuildBones will take.
    void ClearPreparedBones() { m_ucBonesPrepared = 0; }
    uint8_t GetPreparedBones() const { return m_ucBonesPrepared; }
    int32_t GetPreparedBoneIds() const { return m_nPreparedBoneIds; }
    // For every child: AttachToParent, BuildGeometry, RebuildSubtree; then clears children dirty.
    void RebuildSubtree();
    // Applies the generator's wind records to the node and its subtree again
    // (CNodeGeometry::ResetWindValues).
    void ForEachChildResetValues();

    // ---- Materials ----
    // The material ids of the node and its subtree (CNodeGeometry::AddMaterialIds).
    void CollectMaterialIds(std::set<int32_t>& setIds);
    void CollectMaterialMap(std::map<int32_t, int32_t>& mapUse);
    // Whether an active force record has the type (Knockout records are skipped).
    bool HasActiveForceOfType(int nForceType) const;

    // ---- Wind, levels of detail, skins ----
    LumVector3 GetWindAnchor() const;
    // The kind's skins (CNodeGeometry::CollectSkins), and those drawn at level nLod
    // (CNodeGeometry::BuildLodGeometry).
    void CollectSkins(std::vector<CNodeSkin*>& vSkins);
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    // Packs the skins a finished node keeps (CNodeSkin::Pack) or gives them back; kinds without
    // a packed form do nothing. When the model asks (CTreeModel::SetPackFinishedSkins) the
    // compute packs the skins of a node without children as soon as its step is done, every
    // other node's at its end, and gives a node's back before it computes again; readers of the
    // skins outside the compute unpack what they read.
    void PackFinishedSkins();
    void UnpackFinishedSkins();
    // Levels of detail above 0: the kind's CNodeLevels (SNodeKind::m_pLevels).
    // Grows the box by the node's own valid box, then every child does the same.
    virtual void GetBounds(LumBoundingBox& box) const;
    // Empties the edit table, resets every value and rebuilds the properties of a selected
    // node; the node reappears when it was deleted.
    void ResetNodeEdits();

    // ---- Template hooks (work on a generator's property table) ----
    // Seed visibility and property states: the kind's CNodeColumns (SNodeKind::m_pColumns).

    // ---- Selection tests ----
    bool IsPlaced() const;
    // The attach point of the ancestor nLevels up (1: the parent) where the chain of nodes down
    // to this node leaves it, moved along it by fOffset and held to 0..1; the node's position for
    // 0 levels; the origin when there is no such ancestor, it has no length or gives no point.
    LumVector3 GetAncestorAnchorPoint(int nLevels, float fOffset) const;
    bool IsSelectableForEdit2() const;
    bool AreAncestorsSelectable() const;
    // Option lists of the node's material, displacement and mesh properties from the asset
    // lists; with the flag for every descendant too.
    void RefreshMaterialOptions(const AssetChoiceList& vMaterials, bool bRecursive);
    void RefreshDisplacementOptions(const AssetChoiceList& vDisplacements, bool bRecursive);
    void RefreshMeshOptions(const AssetChoiceList& vMeshes, bool bRecursive);
    // The library's masks changed (added, removed, renamed): the kind drops what it keeps of
    // them (NodeChanges.h) and, with the flag, the news passes to every descendant.
    void OnMasksChanged(bool bRecursive);
    void ClearCachesRecursive();
    // Adds the node's geometry to the compiled export geometry (CNodeGeometry).
    void AddToExportGeometry(CTreeGeometry& geometry);
    void CollectCollisionSegments(std::vector<std::array<LumVector3, 2>>& vSegments);
    // Empties the node's skins and, where its kind says so, its subtree's (CNodeGeometry::ClearGeometry).
    void ClearGeometryRecursive();
    // Sets PLACE_COLLISION_CHANGED (the collision pass's CNodeCollisionPass::MarkCollisionChanged).
    void NoteCollisionChanged() { m_ucPlacementFlags |= PLACE_COLLISION_CHANGED; }
    // The node's wind parameters as a child of its parent (WindParametersAt the node's own
    // clamped start and anchor); the root answers four triples (0.0001, 50.5099, 0), or
    // (1, 0, 0, 1) and zeros when the run-time wind state's type is 6, and clears the flag.
    void GetInheritedWindParameters(std::array<float, 12>& afOut, bool& bFlag) const;
    void AccumulateWindCenter(LumVector3& vecSum, int& nCount, const LumMatrix4& matModel, float fValue);
    bool IsCulled() const { return (m_ucStateFlags & STATE_CULLED) != 0; }
    void SetSuppressed(bool bSuppressed);
    bool IsSuppressed() const { return (m_ucModelFlags & MODEL_SUPPRESSED) != 0; }
    // Stores the list's length as the node's first-handle index; a kind with handles
    // (CNodeHandles, SNodeKind::m_pHandles) then grows the list and fills its records.
    void AddManipulators(std::vector<SPropertyHandle>& vHandles);
    int GetFirstHandleIndex() const { return m_nFirstHandleIndex; }
    // A valid position, neither deleted nor removed by placement.
    bool CanAddManipulators() const
    {
        return HasValidPosition() && (m_ucModelFlags & (MODEL_DELETED | MODEL_SUPPRESSED)) == 0;
    }
    // The generation editor's questions to a kind, answered from its flags: may a generator of
    // the kind have child generators, is the kind a beta feature, does a hidden mesh property
    // still take a dropped mesh.
    bool CanHaveChildGenerators() const { return HasKindFlag(NODE_KIND_TAKES_CHILDREN); }
    bool IsBetaFeature() const { return HasKindFlag(NODE_KIND_BETA); }
    bool AcceptsHiddenMeshes() const { return HasKindFlag(NODE_KIND_HIDDEN_MESHES); }
    bool ProjectPoint(const LumVector3& vecPoint, float& fParameter, float& fDistance, float& fValue) const;

    // ---- Hand-drawn shapes (nothing without a record, except the two that create one) ----
    // What only the hand-drawn kinds do is their CNodeHandDrawing (SNodeKind::m_pHandDrawing).
    // With the flag and no record: creates one at the position with frame roll x frame;
    // with the flag and a record: nothing; without the flag: ClearHandDrawn. The kind's part
    // comes first.
    void SetHandDrawn(bool bCreate, const LumVector3& vecStart, const LumMatrix3& matFrame, float fControlPointScalar);
    void SetHandDrawnAttachment(const LumVector3& vecPoint, float fValue, const LumVector3& vecDirection);
    // A fresh record anchored on the parent with a straight default stroke from S. The node
    // must not have a record yet.
    void CreateDefaultHandDrawn(const LumVector3& vecStrokeStart, float fCurveFit,
                                        const LumVector3& vecReference);
    void ReanchorHandDrawn();
    // Stores the stroke and fits its control points. A stroke of fewer than two points or of
    // zero length gives one degenerate segment at its first point (none for an empty stroke).
    void SetHandDrawnPoints(const std::vector<LumVector3>& vPoints, float fCurveFit, int nStyle);
    void GetHandDrawnPoints(std::vector<LumVector3>& vOut) const;
    void GetReattachedHandDrawnPoints(std::vector<LumVector3>& vOut);
    void ResampleHandDrawn();
    // Destroys the node's control-point objects and empties their list. The model takes them
    // out of its list and view first (CTreeModel::RemoveControlPoints).
    void ReleaseControlPoints();
    // The shared body of a kind's CreateControlPoints: entry k of the chain lies at position +
    // M (p_k + offset_k) s; the objects are made ("cp.%d", linked, handed to the model) when the
    // chain's length changed, else moved.
    void PlaceControlPoints(const LumMatrix3& matNodeFrame, const LumMatrix3& M, float fScale,
                            const LumVector3& vecDisplayOffset);
    // True for the kinds whose skin is a mesh that branches follow.
    bool IsMeshBranch() const { return HasKindFlag(NODE_KIND_MESH_SURFACE); }
    // The seed the node's random streams start from (hand-drawn placement sets it).
    void SetSeedId(uint32_t uiSeed) { m_uiSeedId = uiSeed; }
    // The node was deleted (its object stays until the generator lets it go).
    bool IsMarkedDeleted() const { return IsDeleted(); }
    // Stores the offset scaled by start size scalar / size scalar.
    void SetControlPointOffset(int nIndex, const LumVector3& vecOffset);
    void SetControlPointStyle(int nIndex, int nStyle);
    void MarkControlPointsMoved();
    // Deletes the record and drops its control points, then the kind's part; answers the
    // kind's answer (false without).
    bool ClearHandDrawn();
    // m_vecPosition and (0, 0, 1) transformed by m_matFrame.
    void GetPositionAndUp(LumVector3& vecPosition, LumVector3& vecUp) const;
    // m_fAbsoluteStartPercent plus the "position" edit, clamped to [0, 1].
    float GetClampedStartPercent() const;
    // m_fAngleStartPercent plus the "rotation" edit.
    float GetEditedAngle() const;
    // The kind's anchor points of the node, then those of every child node.
    void CollectAnchorPoints(std::vector<LumVector3>& vPoints);
    void VisitSubtree(int nValue);
    void CollectProxyData(std::map<int32_t, int32_t>& mapData, int nIndex, std::vector<float>& vRecords,
                                  std::string& text);
    virtual LumVector3 GetPosition() const { return m_vecPosition; }
    bool HasValidPosition() const { return (m_ucStateFlags & STATE_VALID_POSITION) != 0; }

    // ---- Subdivision ----
    // Cages and their sources: the kind's CNodeSubdivision (NodeSubdivision.h) and CNodeCage.
    // Four pairs of (0.0001, 50.5099).
    void GetSubdivisionWindDefaults(std::array<float, 8>& afOut) const;

    // Point test of a child's mask on this node (the node the point lies on). Type 0 elevation,
    // 1 texture-coordinate region, 2 mask image; other types reject; "Exclusive" inverts.
    bool PassesMask(const LumVector3& vecPoint, const LumMatrix3& matFrame, const struct SMaskAsset& mask) const;
    bool PassesMaskUvRegion(const LumVector3& vecPoint, const LumMatrix3& matFrame, const struct SMaskAsset& mask) const;
    bool PassesMaskTexture(const LumVector3& vecPoint, const LumMatrix3& matFrame, const struct SMaskAsset& mask) const;
    // Every mask of the generator's mask list that the model's library holds, in list order;
    // false at the first that rejects. True without a generator or model.
    bool PassesGeneratorMasks(const LumVector3& vecPoint, const LumMatrix3& matFrame, const CGenerator* pGenerator) const;
    // Applies the generator's lightmap weight records to the node and its subtree again
    // (CNodeGeometry::ResetLightmapValues).
    void ForEachChildResetValues2();
    void ReleaseCachesRecursive();

    // ---- Texture styles, branch queries ----
    // Writes false to the second and, when the flag is clear, true to the first.
    void GetDecoratorFlags(bool& bFirst, bool& bSecond, bool bFlag) const;
    // Whether selection changes of this node are told to the tree window.
    bool NotifiesTreeWindow() const;

    // ---- Generation hooks: asked of a generator's template node or of a parent node ----
    // ---- What the wind wizard asks of a generator's template node ----
    // Branch-kind generators carry "Wind:Apply" and a "Wind:Weight" curve.
    bool HasBranchWind() const { return HasKindFlag(NODE_KIND_BRANCH_WIND); }

    // ---- What the model's compute and its passes ask of a node ----
    // The passes a node takes part in and the collections it reads: the kind's CNodePasses
    // (SNodeKind::m_pPasses).
    // Invalidates the nodes of the subtree that read one of the collection ids.
    void CollectCollectionIds(const std::set<int32_t>& setIds);
    // Selected itself or through its generator.
    bool IsSelfOrGeneratorSelected() const;
    // A solve culled the node: its children are built again by the next compute.
    void MarkChildrenDirty();

    // ---- Non-virtual operations ----

    // The parent display object when it is a node, else null. Inline: the compute walks up
    // the parent chain for every node.
    CNode* GetParentNode() const
    {
        LumDisplayObject* pParent = GetParent();
        return (pParent != nullptr && pParent->IsNode()) ? static_cast<CNode*>(pParent) : nullptr;
    }
    // Posts a node message ('0', '1', '2' severity first; "C" clears) to the generator's
    // message buckets. The text must outlive the next merge of the buckets.
    void QueueMessage(const char* pszText);
    // The float of the common value's edit, 0 without an edit.
    float GetCommonOffset(int nCommonValue) const
    {
        const int nSlot = m_anCommonEditSlots[nCommonValue];
        return nSlot < 0 || static_cast<size_t>(nSlot) >= m_vEdits.size() ? 0.0f : m_vEdits[nSlot].GetFloat();
    }
    float GetCommonOffsetA() const { return GetCommonOffset(COMMON_POSITION); }
    float GetCommonOffsetB() const { return GetCommonOffset(COMMON_ROTATION); }
    // The integer of the common value's edit, 0 without an edit.
    int32_t GetCommonOffsetInt(int nCommonValue) const
    {
        const int nSlot = m_anCommonEditSlots[nCommonValue];
        return nSlot < 0 || static_cast<size_t>(nSlot) >= m_vEdits.size() ? 0 : m_vEdits[nSlot].GetInt();
    }
    bool HasEditTable() const { return !m_vEdits.empty(); }
    // The node-level property of a record, or null (no properties, index outside the table).
    LumProperty* GetEditProperty(int nRecord) const;
    // The property of force record n, or null.
    CSplineProperty* GetForcePropertyAt(int n) const;
    void ResetNodeValue(int nRecord);
    // -1 outside the record table.
    int GetPairedRecord(int nRecord) const;
    bool IsValueEdited(int nRecord) const;
    // A curve property owned by the node, or null when the container refuses it.
    CSplineProperty* CreateCurveProperty(const std::string& path);
    static void CopyCurveValue(CNode* pSource, CNode* pTarget, const std::string& propertyName);
    void SyncForceCurveStates();
    void DisableForces();
    bool PassesKnockoutForces() const;
    // The last index of the transformed control points; -1 without a hand-drawn record.
    int GetShapeCount() const;
    bool IsEditable(bool bIgnoreGeneratorHidden) const;
    CNode* FindById(const LumGuid& guid);
    // True when the whole subtree carries no edit, deletion or hand-drawn shape (and the
    // generator is not the root's); stored in model flag 0x10. Visits every child.
    bool CheckSubtreeDone();
    bool GetAnchorByKind(int nKind, LumVector3& vecOut) const;
    // Marks the node deleted, drops its control points, marks the parent generators changed
    // and deselects it.
    void Hide();
    void PropagateSizeScalar(float fInheritedScalar);
    // Removes the neutral edit records and renumbers the slots of the later ones.
    void CompactEdits();
    void RemoveNodeProperties();
    // A byte switch of the owning tree model set during its compute.
    uint8_t& GetModelSwitch() const;

    // Compute path.
    // pSteppedNext: the node this thread steps next, or null: its object past
    // kNodeStepAheadFirstBytes is asked for between this node's placement and build (at the end
    // without them).
    bool ComputeStep(int nPass, const CNode* pSteppedNext = nullptr);
    void PlaceIfDirty();
    bool ComputeFromParent(CNode* pParent, const SChildPlacement* pPlacement, const LumMatrix3* pExtraRotation);
    // Makes, keeps and deletes the children from the child generators' placements. pChanges:
    // what of this node changed in the recompute just made (null: every child is invalidated).
    void ReconcileChildren(const SChildChanges* pChanges = nullptr);
    // Turns changed node properties into edits.
    void Compute();
    // 100000 x (seed id + 1) plus the same for every ancestor with the weight divided by 3
    // at each step (never below 1), in unsigned 32-bit arithmetic.
    uint32_t GetSeedHash() const;
    // Sets the visible model flag of the node and its subtree; bParentVisible is the parent's.
    void UpdateVisibleFlag(bool bParentVisible);
    // The same step for a walk that takes the tree apart: pListingParent is the node whose child
    // list holds this one, its flag set already (null at the top, as UpdateVisibleFlag(true));
    // the node's flag alone, or with its subtree.
    void UpdateOwnVisibleFlag(const CNode* pListingParent);
    void UpdateVisibleFlagBelowParent(const CNode* pListingParent);
    void MarkSubtreeGeometryDirty();
    void DeleteAllChildren();

    // Per-node values and node-level properties.
    void BuildNodeProperties(PropertyRecordTable& vRecords);
    void CreateNodeProperty(SNodeValue* pValue, const SPropertyRecord& record);
    void SyncNodeProperties(const PropertyRecordTable& vRecords);
    void RefreshAssetOptions(bool bRecursive);
    void SetNodeMaterial(int32_t nValue, int nRecord);
    void SetNodeGeometry(int32_t nValue, int nRecord);
    void SetNodeEnumValue(int32_t nValue, int nRecord);
    void RefreshNodeProperties();
    // The value of a record, or null (no value array, index outside the table).
    SNodeValue* GetNodeValue(int nRecord) const;
    int GetValueCount() const;
    // The value array itself (null without one), GetValueCount entries.
    SNodeValue* GetValueArray() const { return m_pValues; }

    // Hand-drawn control points.
    void DeleteControlPoint(int nEntry);
    // Removes the points DeleteControlPoint marked and invalidates the node.
    void RebuildEdit();
    void InsertControlPoint(int nEntry);
    // The node's control-point objects, in chain order (owned; empty while none exist).
    const std::vector<CControlPoint*>& GetControlPointObjects() const { return m_vControlPointObjects; }
    SHandDrawnRecord* GetHandDrawnRecord() const { return m_pHandDrawn.get(); }

    // Force records.
    void AddForceProperty(CForceObject* pForce, bool bEnabled);
    void CreateForceProperty(SForceProperty& record);
    void SetForcePropertyName(int nIndex, const std::string& forceName);
    void SetForceProperty(int nIndex, bool bEnabled, float fStrength, LumBezierSpline* pCurve);
    void ApplyForceProperty(int nIndex);
    void MarkActiveForces();
    bool IsForceActive(const SForceProperty& record, bool bIgnoreType) const;
    float GetForceStrength(const SForceProperty& record, float fParameter, float fGrowth) const;
    void SyncForceProperties(const std::vector<CForceObject*>& vForces);
    const std::vector<SForceProperty>& GetForceProperties() const { return m_vForceProperties; }

    // The node's random-table positions (the generator re-seeds the force position).
    SRandomPosition& GetRandomPosition() { return m_nRandomIndex; }
    SRandomPosition& GetForceRandomPosition() { return m_nForceRandomIndex; }

    // Flag and field access for the kinds, the generator and the tree model.
    uint8_t GetStateFlags() const { return m_ucStateFlags; }
    // Whether the next compute step has a surface refresh to make.
    bool HasSurfaceRefresh() const { return m_bSurfaceRefresh; }
    uint8_t GetModelFlags() const { return m_ucModelFlags; }
    uint8_t GetPlacementFlags() const { return m_ucPlacementFlags; }
    bool IsDeleted() const { return (m_ucModelFlags & MODEL_DELETED) != 0; }
    bool IsVisibleFlagSet() const { return (m_ucModelFlags & MODEL_VISIBLE) != 0; }
    bool AllowsForces() const { return (m_ucModelFlags & MODEL_ALLOW_FORCES) != 0; }
    bool HasNodeProperties() const { return (m_ucModelFlags & MODEL_HAS_PROPERTIES) != 0; }
    bool HasSkin() const { return (m_ucStateFlags & STATE_HAS_SKIN) != 0; }
    uint32_t GetSeedId() const { return m_uiSeedId; }
    int GetRandomId() const { return m_nRandomId; }
    // The node's draw from the process-wide random position, which the constructor makes
    // unless the node was built with deferred draws.
    void DrawRandomId();
    // The calling thread's count of deferred draws. While it is 0 or more, every node built on
    // the thread skips its draw and adds one to it, so that nodes can be built outside a
    // section and drawn inside it in order; -1 (the default) draws at once.
    static int& DeferredDraws();
    const LumMatrix3& GetFrame() const { return m_matFrame; }
    const LumMatrix3& GetAttachFrame() const { return m_matAttachFrame; }
    const NodeEditTable& GetEdits() const { return m_vEdits; }
    int16_t GetCommonEditSlot(int nCommonValue) const { return m_anCommonEditSlots[nCommonValue]; }
    int GetAnchorIndex() const { return m_nAnchorIndex; }
    LumProperty* GetCommonProperty(int nEntry) const;
    CTreeModel* GetModel() const;

protected:
    // Points the base at the kind's embedded value array (one entry per record).
    void SetValueArray(SNodeValue* pValues) { m_pValues = pValues; }
    // Appends an edit record and stores its slot; answers the record.
    SNodeEdit& EnsureCommonEdit(int nCommonValue);
    SNodeEdit& EnsureValueEdit(SNodeValue& value);
    SNodeEdit& EnsureForceEdit(SForceProperty& record);
    // Adds an offset along the three rows of m_matFrame.
    void AddFrameOffset(float fX, float fY, float fZ);
    // Appends the collection ids switched on in the node's generator (none without one).
    void GetGeneratorCollectionIds(std::vector<int32_t>& vIds) const;
    // Whether the node reads one of the collection ids (its kind's CNodePasses).
    bool ReadsAnyCollection(const std::set<int32_t>& setIds) const;
    // Hands the skin to each of those collections (CTreeModel::AddCollectionMesh); nothing
    // without a model or a generator. For the level's finish, one node at a time.
    void AddSkinToCollections(const CNodeSkin* pSkin, const LumVector3& origin, int nKind, bool bSpineFilter);

    LumMatrix3 m_matFrame;
    LumMatrix3 m_matAttachFrame;
    std::vector<SForceProperty> m_vForceProperties;
    LumVector3 m_vecPosition;
    SRandomPosition m_nRandomIndex;
    SRandomPosition m_nForceRandomIndex;
    CGenerator* m_pGenerator = nullptr;
    std::unique_ptr<std::array<LumProperty*, COMMON_PROPERTY_COUNT>> m_apCommonProperties;
    SNodeValue* m_pValues = nullptr;
    uint32_t m_uiSeedId = 0;
    float m_fAbsoluteStartPercent = 0.0f;
    float m_fRelativeStartPercent = -1.0f;
    float m_fAngleStartPercent = 0.0f;
    float m_fLocalSizeScalar = 1.0f;
    float m_fInheritedSizeScalar = 1.0f;
    float m_fSink = 0.0f;
    float m_fAccumulatedValue = 0.0f;
    float m_fParentRadius = -1.0f;
    float m_fParentRadius2 = -1.0f;
    int m_nFirstHandleIndex = -1;
    float m_fAttachParameter = 0.0f;
    std::unique_ptr<SHandDrawnRecord> m_pHandDrawn;
    // The control-point objects made from the hand-drawn record (owned).
    std::vector<CControlPoint*> m_vControlPointObjects;
    int m_nRandomId = 0;
    int m_nPlacementStamp = 5000000;
    float m_fClampedStartPercent = 0.0f;
    int m_nPlacementTag = 2;
    std::array<int16_t, COMMON_VALUE_COUNT> m_anCommonEditSlots;
    NodeEditTable m_vEdits;
    int16_t m_nPlacementKey = 0;
    int m_nSeedKey = 0;
    int m_nAnchorIndex = -1;
    uint8_t m_ucStateFlags = STATE_PLACEMENT_DIRTY | STATE_GEOMETRY_DIRTY;
    uint8_t m_ucModelFlags = MODEL_VISIBLE | MODEL_ALLOW_FORCES;
    uint8_t m_ucPlacementFlags = 0;
    // What PrepareBones left for the next BuildBones (0: nothing, the build works it out).
    uint8_t m_ucBonesPrepared = 0;
    // Set by RequestLevelEnd, cleared by RunLevelEnd.
    bool m_bLevelEndPending = false;
    // With m_ucBonesPrepared set: the ids the node's own bones take.
    int32_t m_nPreparedBoneIds = 0;
    // Set by InvalidateOwnValues, cleared by Invalidate and the compute step (see there).
    bool m_bKeepChildren = false;
    // ReleaseStepData freed the data of the last placement.
    bool m_bStepDataReleased = false;
    // Set by RequestSurfaceRefresh, cleared by Invalidate and the compute step.
    bool m_bSurfaceRefresh = false;

private:
    void UpdateVisibleFlagBelow(bool bParentVisible, const CNode* pVisibleParent);
    bool SetVisibleFlag(bool bParentVisible, const CNode* pVisibleParent);
    void RenumberSlotsAfterRemoval(int nRemoved);
    bool IsEditNeutral(int nEdit, int& nOwnerKind, int& nOwnerIndex) const;
    void RemoveEditRecord(int nEdit);
    void DropUnownedEdits();
    void ApplyRecordPropertyChange(int nRecord, bool& bStored, bool& bInvalidateParent);
    void ApplyAnchorRotation();
    bool PlaceOnParent(CNode* pParent, const SChildPlacement* pPlacement, const LumMatrix3* pExtraRotation, float t,
                       float r, bool bTipChild);
    // ReconcileChildren's stage that gives a child its placement record: Apply answers whether
    // the record changed what the child had, Write only writes it.
    bool ApplyPlacementRecord(CNode& child, const SChildPlacement& p, size_t i, const CGenerator& generator,
                              bool& bChanged);
    void WritePlacementRecord(CNode& child, const SChildPlacement& p, size_t i, const CGenerator& generator,
                              bool& bChanged);
    bool FitControlPoints(float fSmoothness, int nStyle);

    // Value array allocated by BuildNodeProperties when the kind had none.
    std::unique_ptr<SNodeValue[]> m_pOwnedValues;
    // The node's own record properties by record index (empty while it has none).
    std::vector<LumProperty*> m_vRecordProperties;
};

// Fills the kind's path-to-index map from its record table.
void BuildPropertyRecordIndex(CNode& templateNode);
