#pragma once
// CTreeModel: the scene root of one model. It owns the node templates (one per node kind),
// the generators and links of the generation graph, the forces and collision objects, the
// timeline record with the "Growth" and "Wind Strength" curves and the root "Tree" node (owned
// through its generator), answers the generation-graph queries, and runs the compute: edits only
// request it, the per-frame Update runs it, and it walks the nodes level by level from the Tree
// node in OpenMP parallel loops.
//
// Threads: everything runs on the GUI thread except RequestCompute, which compute workers may
// call, and the node compute steps that Compute runs on OpenMP workers. The graph queries only
// read the generator and link lists; they may run inside a compute while nothing changes them.
// Failures are reported on the message sink ("<error>..."), never thrown.
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dadedor/assets/AssetsOwner.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/node_core/NodeAssetOptions.h"
#include "dadedor/node_core/Bone.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/tree_model/ModelActivity.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumGeometryBuffer.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumTimer.h"
#include "lumcommon_source/LumVector.h"
#include "runtime_core/WindStateMgr.h"

class CAssets;
class CFan;
class CForceObject;
class CCollisionThread;
class CAxis;
class LumLight;
class CNodeSkin;
class LumPropertyContainer;
class CGenerator;
class CLink;
class CNode;
class CSplineProperty;
class CControlPoint;
class CTreeModelHost;
class CTreeGeometry;
class LumProperty;
class LumMasterXMLInterface;
struct SModelDrawState;
struct SModelDrawView;
struct SOcclusionContext;
struct SOcclusionTarget;
class CMeshRenderBuffer;

// What the model's per-frame update needs of the view it is drawn in: the matrices and
// viewport of the dynamic level of detail and the view's keep-control-points switch.
struct SModelView
{
    LumMatrix4 m_matModelView;
    LumMatrix4 m_matProjection;
    // x, y, width, height in pixels.
    int m_anViewport[4] = {0, 0, 0, 0};
    bool m_bKeepControlPoints = false;
};

// The result of the dynamic level-of-detail rule.
struct SDynamicLod
{
    // 0 full detail .. 1 coarsest.
    float m_fValue = 0.0f;
    // 0 full detail .. LOD count - 1.
    int m_nIndex = 0;
    // 0 .. 1 within the current level.
    float m_fTransition = 1.0f;
};

// The four id sets of one asset-reference walk (materials and material sets share one).
struct SAssetReferences
{
    std::set<int32_t> m_setMaterials;
    std::set<int32_t> m_setMeshes;
    std::set<int32_t> m_setDisplacements;
    std::set<int32_t> m_setMasks;
};

// Adds the asset ids a container refers to: every Integer property with options whose name
// matches a row of the reference table, and for a node its mesh and its per-node material and
// displacement values. Ids above 0 count; 0 counts too (an asset may carry id 0), below 0
// never.
void CollectAssetReferences(LumPropertyContainer& container, SAssetReferences& references);

// The extents text of the world-building export: "{ min:(X:.., Y:.., Z:..)\n  max:(..) }\n".
std::string FormatExtents(const LumVector3& vecMin, const LumVector3& vecMax);

class CTreeModel : public LumDisplayObject, public CAssetsOwner
{
public:
    // Builds the templates of every node kind that exists, the Tree generator with the Tree
    // node (when the Tree kind exists) and the two curves, and requests a compute.
    CTreeModel();
    CTreeModel(const CTreeModel&) = delete;
    CTreeModel& operator=(const CTreeModel&) = delete;
    // Stops the collision solve, deletes every object, the templates and the curves.
    ~CTreeModel() override;

    // The fixed type identifier 0x849e89e6 0x4914ee35 0x2d9055a5 0x913948e4.
    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "TreeModel"; }
    bool IsTransformable() const override { return false; }
    // The display system's world-matrix and bounding walks stop here: the model walks its nodes.
    bool HandlesChildren() const override { return true; }
    // The property-change step: with timeline growth on and a changed "Growth" curve, the Tree
    // node is invalidated and an update is requested.
    void Update() override;
    // The model's own element (timeline, season labels, collision quality, curves, settings);
    // the cursor is on the model's element and stays there. Missing items keep their values.
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;

    // ---- The document's activity (GUI thread) ----
    // What the document is doing to the model (ModelActivity.h); the document sets it.
    const SModelActivity& GetActivity() const { return m_activity; }
    SModelActivity& Activity() { return m_activity; }

    // ---- Node templates (GUI thread) ----
    // One slot per kind id (GetNodeKindSlotCount, NodeKind.h); an id no kind holds has no
    // template (null).
    uint32_t GetNodeTemplateCount() const { return static_cast<uint32_t>(m_vNodeTemplates.size()); }
    // The template of a kind index, or null: an index not below the count also prints an
    // internal error.
    CNode* GetNodeTemplate(uint32_t uiIndex) const;
    // The first template whose type name equals the text exactly, else null.
    CNode* FindNodeTemplateByName(const std::string& typeName) const;
    // Installs the template of a kind that the model's own table does not build (its class
    // comes from elsewhere); the model owns it and deletes the one it replaces. The template's
    // properties are registered and indexed here. False for an index out of range (nothing
    // changes; the caller keeps the node).
    bool SetNodeTemplate(uint32_t uiIndex, CNode* pTemplate);
    // Takes ownership of a template of a kind outside the table; FindNodeTemplateByName finds
    // it after the table's kinds. Null or a template already held: nothing.
    void AddNodeTemplate(CNode* pTemplate);
    // Creates the Tree generator (level 0) for template 0 and the Tree node named "Tree" as the
    // model's display child, seeds it and requests a compute. Prints an error and creates
    // nothing without a template 0.
    void CreateRootGenerator();

    // ---- Objects ----
    // Takes ownership of a generator or link and appends it to its list (null: nothing).
    void AddGenerator(CGenerator* pGenerator);
    void AddLink(CLink* pLink);
    // Moves a generator of the list to position uiIndex (clamped to the list); others keep
    // their order. Nothing for a generator outside the list.
    void MoveGeneratorTo(CGenerator* pGenerator, size_t uiIndex);
    const std::vector<CGenerator*>& GetGenerators() const { return m_vGenerators; }
    const std::vector<CLink*>& GetLinks() const { return m_vLinks; }
    const std::vector<CForceObject*>& GetForces() const { return m_vForces; }
    const std::vector<LumDisplayObject*>& GetCollisionObjects() const { return m_vCollisionObjects; }
    // The model's axis indicator (owned, never null).
    CAxis* GetAxis() const { return m_pAxis.get(); }
    // The model's one light (never null).
    LumLight* GetLight() const { return m_pLight.get(); }
    // The light's depth shadows were switched on or off: the view keeps its draw-flag bit 0x800
    // in step and rebuilds its shadow map (TakeShadowMapRequest).
    void RequestShadowMap(bool bShadowsOn)
    {
        m_bShadowsOn = bShadowsOn;
        m_bShadowMapRequested = true;
    }
    // An edit may have moved anchored nodes: the window re-reads its anchors in one pass.
    // Any thread (node edits may be applied on compute threads).
    void MarkAnchorsStale() { m_bAnchorsStale.store(true, std::memory_order_relaxed); }
    // True once per marking.
    bool TakeAnchorsStale() { return m_bAnchorsStale.exchange(false, std::memory_order_relaxed); }
    // True once per request, with the asked state.
    bool TakeShadowMapRequest(bool& bShadowsOn)
    {
        bShadowsOn = m_bShadowsOn;
        const bool bRequested = m_bShadowMapRequested;
        m_bShadowMapRequested = false;
        return bRequested;
    }
    // Takes ownership of a collision object (null: nothing).
    void AddCollisionObject(LumDisplayObject* pObject);
    // Deletes the listed generators, links, nodes, forces and collision objects (with every
    // generator hidden below a listed collapsed one). Objects that are not the model's are
    // skipped. Asks ConfirmNodeEditLoss first when node edits would go, and returns false with
    // nothing deleted when the user declines. With bUserAction each deletion is recorded as
    // "object deletion" and the links left hanging by deleted generators go too. A deleted
    // node takes its subtree with it; deleting the Tree generator or node leaves the model
    // without a root. Requests a compute where the graph changed.
    bool DeleteObjects(const std::vector<LumDisplayObject*>& vObjects, bool bUserAction);
    // Takes the undo records of a user's deletion in place of LumSysApp::AddUndoStep: the
    // model's document sets it, so that the deletion lands in that document's undo stack. Each
    // call comes right before its object goes. Empty (the default): the application's.
    using UndoRecorder = std::function<void(LumPropertyContainer* pObject, const std::string& text)>;
    void SetUndoRecorder(UndoRecorder fnRecorder) { m_fnUndoRecorder = std::move(fnRecorder); }
    // Moves a generator, link or force of the model to the index of its list (the end when the
    // index lies beyond it); false, nothing moved, for any other object.
    bool MoveInList(const LumDisplayObject* pObject, size_t uiIndex);
    // Replaces the generator list's order: vOrder must hold every generator of the model
    // exactly once; otherwise false and nothing changes (TreeModelEditorOrder.cpp).
    bool SetGeneratorOrder(const std::vector<CGenerator*>& vOrder);
    // The generation editor's order values: the generators grouped by level (lowest first),
    // each row sorted by the x of its editor target (ties keep list order), numbered 0, 1, 2
    // ... through the rows into m_nOrderValue. When a number changed the tree is marked dirty,
    // since the compute sorts by it; answers whether one did. A model whose level 0 does not
    // hold exactly one generator is reported once per call and still numbered.
    bool UpdateOrderValues();
    // The generators or links of the graph changed: the render caches are rebuilt and the
    // model computes again.
    void MarkStructureChanged();
    // The node edits that changing the generators would lose: their edited nodes and, with
    // bDescendants, those of every generator below (a selected generator below the first
    // level is not counted again). Each generator counts once, so a diamond or a loop in the
    // graph neither doubles the count nor loops. 0 when the user turned the warning off.
    unsigned int CountNodeEditsAtRisk(const std::vector<CGenerator*>& vGenerators, bool bDescendants) const;
    // Set by a compute (unless loading) and by deletions; the idle step then culls proxies.
    bool IsProxyCullRequested() const { return m_bProxyCullRequested; }
    // The first generator whose template is the root "Tree" kind, else null.
    CGenerator* FindTreeGenerator() const;
    CNode* GetRootNode() const { return m_pRootNode; }
    // The root of the skeleton the last compute built (id 0); its children are the bones of
    // the nodes under the Tree node, which own them.
    const CBone& GetRootBone() const { return m_cRootBone; }
    // Node work the skeleton reads happened (any thread): the next compute builds it again.
    void MarkSkeletonStale()
    {
        // Read first: every building node calls this, and a store would bounce the line between cores.
        if (!m_bSkeletonStale.load(std::memory_order_relaxed))
            m_bSkeletonStale.store(true, std::memory_order_relaxed);
    }
    // True while the compute or the growth pass walks the levels: nodes then leave their
    // writes into parents to CNode::FinishLevel.
    bool IsWalkingLevels() const { return m_bWalkingLevels; }
    // With bGraph: deletes the nodes of every generator, then the links, generators, forces and
    // collision objects (each first cleared of its property changes). With bTemplates: the
    // templates the same way. Always forgets the Tree node.
    void DeleteAllObjects(bool bGraph, bool bTemplates);
    // "Collision:Style" becomes 3 on every generator whose kind has NODE_KIND_COLLISION_RESET
    // (after loading an older file, and the generation editor's reset).
    void ResetCollisionStyles();
    // Set by every compute; while a mouse button is held the per-frame update keeps asking for
    // updates.
    bool GetContinuousUpdate() const { return m_bKeepUpdating; }
    // The Tree node's SDK user-data text, empty without a Tree node.
    std::string GetSdkUserData() const;
    // The asset library's material, displacement and mesh lists.
    void GetAssetChoices(AssetChoiceList& vMaterials, AssetChoiceList& vDisplacements,
                         AssetChoiceList& vMeshes) const;
    // The model's asset library (owned, never null).
    CAssets& GetAssets() const { return *m_pAssets; }
    // Appends a node whose control points the next update drops unless it is still selected.
    void AddEditNode(CNode* pNode) { m_vControlPointDropList.push_back(pNode); }

    // ---- The document and window that show this model (TreeModelHost.h) ----
    // Not owned; null without one (the model then works alone). The document sets itself.
    void SetHost(CTreeModelHost* pHost) { m_pHost = pHost; }
    CTreeModelHost* GetHost() const { return m_pHost; }

    // ---- Control points (TreeModelControlPoints.cpp) ----
    // The list of every control point the model's view shows, in registration order; the
    // nodes own the points.
    const std::vector<CControlPoint*>& GetControlPoints() const { return m_vControlPoints; }
    // Lists the point and shows it in the model's view; without a host nothing happens (the
    // point is not listed). The point's present position is taken as it stands.
    void AddControlPoint(CControlPoint* pPoint);
    // Takes the points of the node (of every node for null) out of the view and the list, then
    // lets each such node release its point objects once. Without bForce nothing happens
    // while a point of the node is selected; with it any running handle drag ends first.
    void RemoveControlPoints(CNode* pNode, bool bForce);
    bool HasSelectedControlPoints() const;
    // The selected curve points (role 1); also stored as the selected-curve-points counter.
    int CountSelectedControlPoints();
    // Every listed point hidden while selection highlighting is off, shown while it is on.
    void ApplyControlPointVisibility();
    // The selection highlighting switch (drawn selection and shown control points).
    void SetSelectionHighlighting(bool bOn);
    bool IsSelectionHighlighting() const;
    // Stores a control-point index for the node (replacing an earlier one): the next compute
    // re-derives the node's edit with it before the level walk (CNode::InsertControlPoint, a new point
    // after that index) and selects the node afterwards.
    void QueueNodeAction(CNode* pNode, int nIndex);
    const std::map<CNode*, int32_t>& GetNodeActions() const { return m_mapNodeActions; }
    // The grow and shrink requests of the control points' selection, carried out by the next
    // update: growing selects the neighbouring points of every selected point, shrinking
    // deselects every selected point at an end of a selected run (its handles follow).
    void RequestControlPointSelectionGrowth() { m_bGrowControlPointSelection = true; }
    void RequestControlPointSelectionShrink() { m_bShrinkControlPointSelection = true; }
    bool IsControlPointSelectionGrowthRequested() const { return m_bGrowControlPointSelection; }
    bool IsControlPointSelectionShrinkRequested() const { return m_bShrinkControlPointSelection; }
    void GrowControlPointSelection();
    void ShrinkControlPointSelection();
    // Ends the drawing of a hand-drawn node: the node finishes its shape and makes its control
    // points; the drawing state is cleared in any case.
    void FinishHandDrawnNode();
    // The hand-drawing state of the stroke in progress.
    LumPropertyContainer* GetHandDrawParent() const { return m_pHandDrawParent; }
    CNode* GetHandDrawNode() const { return m_pEditedNode; }
    float GetHandDrawPosition() const { return m_fHandDrawPosition; }
    // A node is going away: the model forgets every reference it keeps to it.
    void ForgetNode(const CNode* pNode);

    // ---- Selection (TreeModelSelection.cpp) ----
    // The counts of the last CollectSelection.
    struct SSelectionCounts
    {
        int32_t m_nGenerators = 0;
        int32_t m_nLinks = 0;
        int32_t m_nNodes = 0;
        int32_t m_nForces = 0;
        int32_t m_nCollisionObjects = 0;
        int32_t m_nControlPoints = 0;
        int32_t m_nCurvePoints = 0;
        int32_t m_nMeshForces = 0;
        int32_t m_nOtherForces = 0;
        int32_t m_nAllForces = 0;
        int32_t m_nAllMeshForces = 0;
    };
    const SSelectionCounts& GetSelectionCounts() const { return m_sSelectionCounts; }
    // Appends the selected objects: forces, links, collision objects and control points
    // (unless bNodesAndGeneratorsOnly), then generators, then the nodes depth first from the
    // Tree node. Recounts, clears the force highlights, refreshes the focus flags and stores
    // each owning generator's selected nodes as its collection.
    void CollectSelection(std::vector<LumDisplayObject*>& vOut, bool bNodesAndGeneratorsOnly);
    // The selected nodes of the subtree, a node before its children; notes deferred nodes.
    void CollectSelectedNodes(LumDisplayObject* pStart, std::vector<CNode*>& vOut);
    // The counts of the last gathering plus the selected light, wind object and axis.
    int CountSelectedObjects() const;
    // Every node, generator, link, force, collision object and control point.
    void SetAllSelected(bool bSelect);
    // SetAllSelected(false), the light, wind object and axis, and what the host shows.
    void DeselectEverything();
    // The world bounds of the nodes of the selected generators (invalid when none).
    LumBoundingBox GetSelectionBounds() const;
    bool HasSelectedGenerators() const;
    // The node being manipulated, else the first node of the first selected generator in walk
    // order.
    CNode* GetFocusNode() const;
    // The manipulated node's generator, else the first focused generator in walk order.
    CGenerator* GetFocusGenerator() const;
    // The generators a command on pObject acts on: pObject alone when it is not selected,
    // otherwise every selected generator.
    void GetActionTargets(CGenerator* pObject, std::vector<CGenerator*>& vOut) const;
    // The nodes a drop on pNode reaches: pNode alone when it is not selected, otherwise every
    // selected node.
    void GetDropTargetNodes(CNode* pNode, std::vector<CNode*>& vOut);
    // The selected forces and control points that move along with a transform drag.
    void CollectTransformPartners(std::vector<LumDisplayObject*>& vOut, const LumDisplayObject* pExcept) const;
    CForceObject* GetMostRecentForce() const;
    bool IsDeferredSelection() const { return m_bDeferredSelection; }
    bool IsDeferredKindSelection() const { return m_bDeferredKindSelection; }
    // After the selection changed: highlighting on (unless saving, undoing or reading), the
    // selection buffers and statistics stale, a manipulated node that lost its selection let
    // go, and the see-through flags refreshed.
    void OnSelectionChanged(const std::vector<LumDisplayObject*>& vObjects);
    // Mesh-branch generators above the owner of a selected control point draw see-through.
    void UpdateSeeThroughGenerators(const std::vector<LumDisplayObject*>& vObjects);
    // Flip the hand-drawn source lock, or the hand-drawn target (one per parent's children),
    // of the selected generators.
    void ToggleLockSelected();
    void ToggleTargetSelected();
    // The arrow-key walks: 0 parent, 1 next sibling, 2 previous sibling (both wrapping), 3 all
    // siblings, 4 first child, 5 all children, 6 the whole subtree added. Generators in the
    // generator edit modes, nodes in the node modes.
    void NavigateSelection(int nCode);

    // ---- Hiding and isolating (TreeModelVisibility.cpp) ----
    // 0 toggles the selection's hidden flags, 1 toggles isolation, 2 shows everything.
    void ApplyVisibilityCommand(int nKind);
    void ToggleSelectedHidden();
    // Hides every unselected generator (or node, in the node modes) through the inherited
    // hidden flag, or undoes that.
    void ToggleIsolation();
    void ShowEverything();
    bool IsIsolationActive() const { return m_bIsolationActive; }
    // Isolation is active after a load when anything is hidden by inheritance.
    void UpdateIsolationFlagAfterLoad();
    // Shows only the nodes and their ancestors, with (nMode 0) their subtrees or (1) their
    // siblings; 2 the ancestors alone.
    void IsolateNodes(const std::vector<CNode*>& vNodes, int nMode);
    void UnhideAll();
    // Isolation while a mouse button is held (ended by the release).
    void BeginInteractiveIsolation();
    void EndInteractiveIsolation();
    // Shows the next generation level, or hides the deepest shown one.
    void RevealNextLevel();
    void HideLastLevel();
    void ToggleCollisionObjectVisibility();
    void ToggleForceVisibility();
    void ToggleMeshForceVisibility();

    // ---- Deleting and randomizing (TreeModelDeletion.cpp) ----
    // Deletes the selected control points (the node's undo record first, each node's points
    // from its highest index down), then the other selected objects as a user's deletion.
    void DeleteSelectedObjects();
    // New seeds for every generator (or the selected ones), drawn from pPosition when given;
    // asks before losing node edits.
    void RandomizeGenerators(bool bSelectedOnly, SRandomPosition* pPosition);

    // ---- Hand drawing (TreeModelHandDrawn.cpp) ----
    // Turns a node to hand drawn (bToHandDrawn with bForce, else the opposite of its state);
    // false when nothing changed.
    bool ToggleNodeHandDrawn(CNode* pNode, bool bForce, bool bToHandDrawn, bool bEditFlag);
    // Makes a procedural generator and its nodes hand drawn. With bBothWays a hand-drawn
    // generator turns back into a procedural one (its nodes lose their drawn shapes and its
    // parents place its nodes again); without it a hand-drawn generator is left alone.
    void ToggleHandDrawn(CGenerator* pGenerator, bool bBothWays = false);
    void ToggleSelectedNodesHandDrawn();
    // Keeps one hand-drawn target among a parent's hand-drawn children.
    void UpdateHandDrawnTarget(CGenerator* pGenerator);
    CGenerator* FindHandDrawnTarget(CGenerator* pParent) const;
    // The template a new hand-drawn child is made from, by parent level and kind.
    static std::string GetHandDrawnTemplatePath(int nParentLevel, bool bDeferred, bool bMeshBranch);
    // Starts a stroke on a node: a new hand-drawn child at the parent's position fPosition
    // (fSecond across), begun at vecStart heading vecDirection. False when no child could be
    // made.
    bool StartHandDrawnNode(LumPropertyContainer* pParentObject, float fPosition, float fSecond,
                            const LumVector3& vecStart, const LumVector3& vecDirection);

    // ---- Pasting properties (TreeModelPaste.cpp) ----
    // Pastes the copied property records onto the selected objects (only pTarget's record when
    // given, only names matching the filter when it is not empty); with bQueryOnly nothing
    // changes. True when a record matched.
    bool PasteProperties(const std::string& filter, LumProperty* pTarget, bool bQueryOnly);
    // PasteProperties (not query only) with each (filter, target match name or "") in turn, as
    // the toolbox pastes every row; each changed object recomputes once at the end instead of
    // after every match. True when a record matched.
    bool PastePropertiesByRows(const std::vector<std::pair<std::string, std::string>>& vRows);
    // Sets a property of the named generator from text (numbers converted to its type).
    void SetGeneratorProperty(const std::string& generatorName, const std::string& propertyName,
                              const std::string& value);

    // ---- Asset drops (TreeModelDrops.cpp) ----
    // The asset panes' drag payload: kind 1 material, 2 mesh, 3 displacement, 4 mask.
    struct SAssetDragPayload
    {
        int32_t m_nKind = 0;
        int32_t m_nLibraryIndex = -1;
        int32_t m_nAssetId = -1;
    };
    static_assert(sizeof(SAssetDragPayload) == 12, "the drag payload is 12 bytes");
    // A drop onto the object under the pointer (null: empty space). A payload whose asset id
    // or library index this model's library does not hold is refused with a warning.
    void DropAsset(const SAssetDragPayload& payload, LumDisplayObject* pTarget);
    void DropMaterial(const SAssetDragPayload& payload, LumDisplayObject* pTarget);
    void DropMesh(const SAssetDragPayload& payload, LumDisplayObject* pTarget);
    void DropDisplacement(const SAssetDragPayload& payload, LumDisplayObject* pTarget);
    void DropMask(const SAssetDragPayload& payload, LumDisplayObject* pTarget);
    // What the picking pass found under the pointer: the node (null over empty space or a
    // batched leaf), the asset id the piece was drawn with and the template index of the
    // property that chose it (both -1 when nothing was picked).
    CNode* m_pPickedNode = nullptr;
    int32_t m_nPickedAssetId = -1;
    int32_t m_nPickedAssetProperty = -1;

    // ---- Scene-wide commands (TreeModelCommands.cpp) ----
    // Scales the Tree node's distances, the wind object, the forces and the collision objects,
    // one undo step with the text on each.
    void ScaleScene(float fFactor, const std::string& undoText);
    // Lightmap scalars of every node, force, generator and material back to 1.
    void ResetLightmapScalars();
    // The growth wizard's Reveal (bReveal) or Grow settings on every generator, in walk order.
    void ApplyGrowthWizard(bool bReveal);
    // The resolution level one step along 0, 0.333, 0.667, 1 (exact values); any other level
    // stays. Both deselect everything first.
    void StepResolutionUp();
    void StepResolutionDown();
    // Drops the node edits of the selected generators (the Tree generator's excepted) after
    // the node-edit question.
    void ClearNodeEdits();

    // ---- Generation-graph queries (read the generator and link lists only) ----
    // Direct neighbours, in link order; a neighbour joined by two links comes twice.
    void GetParentGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    void GetChildGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    // Every generator below (above) the generator: first a whole level of children (parents),
    // then the descendants (ancestors) of each in turn. Each generator comes once and the
    // generator itself never, so a diamond or a cycle cannot repeat or loop. Appends; items on
    // entry stay and are not expanded. No recursion: chains of any depth are safe.
    void GetDescendantGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    void GetAncestorGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    // GetDescendantGenerators for every generator, in list order, from one scan of the links.
    void GetDescendantsOfEach(std::vector<std::vector<CGenerator*>>& vOut) const;
    // Every link whose source (GetLinksOutOf) or target (GetLinksInto) is the generator.
    void GetLinksOutOf(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const;
    void GetLinksInto(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const;
    bool IsLinkedAsChild(const CGenerator* pGenerator) const;
    // Removes, with a warning each, the link of every loop that comes last in the link list;
    // answers how many. Runs before every compute, so that no walk of the graph can loop
    // (link creation does not refuse a link that closes a loop).
    int BreakLinkLoops();
    // Run once after a model file was read: breaks link cycles and second links into one
    // generator (each reported), drops stale generators with their links and repairs the
    // collapse flags. No undo step, no compute request.
    void CleanUpGeneratorsAfterLoad();

    // ---- Compute ----
    // Marks the model as needing a compute; any thread. Reads first: compute threads call it
    // for every value they seed, and a store each time would pass the flag's cache line from
    // core to core.
    void RequestCompute()
    {
        if (!m_bComputeRequested.load(std::memory_order_relaxed))
            m_bComputeRequested.store(true, std::memory_order_relaxed);
        NoteNodeChange();
    }
    // A node's state, its children or a generator's node list changed (any thread; every
    // compute request counts as one). A compute that finds no change since its node passes last
    // ran through, over the same generators, keeps what they left and skips them. Reads first,
    // as RequestCompute does.
    void NoteNodeChange()
    {
        if (!m_bNodesChanged.load(std::memory_order_relaxed))
            m_bNodesChanged.store(true, std::memory_order_relaxed);
    }
    bool IsComputeRequested() const { return m_bComputeRequested.load(std::memory_order_relaxed); }
    void ClearComputeRequest() { m_bComputeRequested.store(false, std::memory_order_relaxed); }
    // Invalidates the Tree node, requests a compute and an update.
    void MarkTreeDirty();
    // Suspends or resumes computing; resuming invalidates the Tree node.
    void ToggleComputing();
    bool IsComputingSuspended() const { return m_bComputingSuspended; }
    // Ends the interactive degradation; with bDirtyTree the Tree node is invalidated and a
    // compute requested.
    virtual void ResetInteraction(bool bDirtyTree);
    // Clears the highlight when the application's highlight preference asks for it.
    void ClearHighlightIfPreferred();
    // The per-frame step: forces, the compute when requested, the edit nodes, the interaction
    // level and the render-cache rules. pView may be null (no view: full detail).
    void Update(const SModelView* pView);
    // Runs a compute and, with timeline growth on, the growth pass. False when the compute was
    // refused or the growth pass cancelled.
    bool Compute();
    // Computes run so far (an idle model runs none).
    int GetComputeCount() const { return m_nComputes; }
    // Computes so far that walked the nodes (the others found nothing changed).
    int GetNodeWalkCount() const { return m_nNodeWalks; }
    // Milliseconds of the last compute.
    float GetLastComputeTime() const { return m_fLastComputeTime; }
    // The generators in compute order: the Tree generator, then its descendants (rebuilt before
    // every compute).
    const std::vector<CGenerator*>& GetWalkOrder() const { return m_vWalkOrder; }
    // Rebuilds the walk order from the graph.
    void BuildGeneratorOrder();
    // Empties the render caches of the generators the walk order does not reach (after a
    // deletion cut them off), so that nothing they held is drawn any more.
    void ClearUnreachedRenderCaches();
    // True when the generator and every generator below it are hidden (as of the last compute).
    bool IsAllHidden(const CGenerator* pGenerator) const;
    // True when the selected algorithm of a child generator places from its parents' shape.
    bool HasComputingChild(const CGenerator* pGenerator) const;
    // True when a node of the generator was reached by the last level walk.
    bool WasReached(const CGenerator* pGenerator) const;
    // With null: marks all nodes dirty of every generator whose template computes outside the
    // level walk; otherwise the same for such parents and ancestors of a generator that has
    // deferred nodes.
    void InvalidateDeferredGenerators(CGenerator* pGenerator);
    // Interaction state.
    void SetInteractiveDegradation(bool bOn) { m_bInteractiveDegradation = bOn; }
    void SetEditedNode(CNode* pNode) { m_pEditedNode = pNode; }
    void SetInteractionNode(CNode* pNode);
    CNode* GetInteractionNode() const { return m_pManipulatedNode; }
    // The reduced drawing while a node is edited interactively: scene objects draw nothing.
    bool IsInteractionReduced() const { return m_pEditedNode != nullptr && m_bInteractiveDegradation; }
    int GetLevelLimit() const { return m_nLevelLimit; }
    bool IsInteracting() const { return m_bInteracting; }
    // Asks the computes to keep the skins of nodes without children packed (CNode::
    // PackFinishedSkins): for a model whose skins only an export reads afterwards (a
    // command-line export), never for one that is drawn or edited. The computes pack only when
    // every generator's kind reads no skins but its ancestors' (NODE_KIND_READS_ANCESTOR_SKINS),
    // so that no node reads a packed skin. Off by default.
    void SetPackFinishedSkins(bool bPack) { m_bPackFinishedSkins = bPack; }
    // True while a compute packs finished skins (read by the nodes' compute steps).
    bool IsPackingFinishedSkins() const { return m_bPackingFinishedSkins; }
    // Gives every node's packed skins back (CNode::UnpackFinishedSkins); GUI thread, not
    // during a compute.
    void UnpackFinishedSkins();

private:
    // Packs every node's skins (CNode::PackFinishedSkins), the nodes spread over the threads,
    // and hands the freed pages back (ReturnFreePages): the end of a compute that packs.
    void PackFinishedSkins();

public:

    // ---- Render caches and levels of detail (the rules that need no GL context) ----
    // Marks the render caches stale; the next update rebuilds them.
    void InvalidateRenderCaches();
    // The generators whose caches a rebuild at the current level limit refreshes: those of the
    // walk order whose level is not above the limit.
    void GetGeneratorsToRebuild(std::vector<CGenerator*>& vOut) const;
    // Rebuilds the render caches of a level of detail: the generators of GetGeneratorsToRebuild.
    void UpdateRenderCaches(int nLod, bool bPreviewPass);
    // The start rule of the collision solve: not in batch mode, no preview pass, no stale LOD
    // caches, LOD 0, a solve pending, a collision quality above 0, no solve running and no
    // interactive edit.
    bool MayStartCollisionSolve(int nLod, bool bPreviewPass) const;
    // Sets the stop flag (under the model mutex) and waits for a running solve; in batch mode
    // it only sets the flag.
    void StopCollisionThread();
    bool IsCollisionStopRequested() const;
    // Waits, without a time limit, for a running solve to end (no stop request).
    void WaitForCollisionThread();
    // Starts the collision thread when a solve is pending, the quality is not 0, no solve runs
    // and the program is not in batch mode; clears the stop flag first. True when started.
    bool StartCollisionThread();
    bool IsCollisionSolveRunning() const;
    bool IsCollisionSolvePending() const { return m_bCollisionSolvePending; }
    // The whole solve, on the calling thread (the collision thread or an export).
    void SolveCollision();
    // The solve's passes over filled groups (boxes, order, the tests by the model's quality,
    // the cluster-plane pass, the apply pass); false when it stopped at a stop request.
    bool SolveCollisionMap(LeafCollisionPassMap& map, const std::vector<SBranchCollisionChunk>& vChunks);
    bool WasLastSolveStopped() const { return m_bLastSolveStopped; }
    // The end of a solve on the GUI thread: a solve that ran to its end clears the pending
    // request and asks for new render caches; a stopped one changes nothing.
    void OnCollisionSolved(bool bStopped);
    // The export paths: stops the thread and solves at once (nothing at quality 0).
    void SolveCollisionNow();
    // The growth pass that a compute leaves out while a collision solve is pending; nothing
    // without growth or while a solve is still pending.
    void ComputeLodData();
    void SetClusterPlaneScale(float fScale) { m_fClusterPlaneScale = fScale; }
    void SetSphericalTests(bool bOn) { m_bSphericalTests = bOn; }
    // Faces collapsed inside batches by the last finished solve.
    uint32_t GetLastCulledFaceCount() const { return m_uiLastCulledFaces; }
    // The groups of the last solve, in key order.
    const LeafCollisionPassMap& GetCollisionMap() const { return m_mapCollision; }
    // The dynamic level of detail from the view (mode, user value and model bounds).
    void UpdateDynamicLod(const SModelView* pView);
    // The rule itself: dProjected is the distance in pixels between the projected centre and
    // the projected point one radius up, nArea the viewport area.
    static SDynamicLod ComputeDynamicLod(int nMode, float fUserValue, float fRadius, double dProjected,
                                         double dArea, int nLodCount, bool bForceLowest);
    const SDynamicLod& GetDynamicLod() const { return m_sDynamicLod; }
    void SetDynamicLodMode(int nMode, float fUserValue);
    void SetFullDetailOverride(bool bOn) { m_bFullDetailOverride = bOn; }
    void SetForceLowestLod(bool bOn) { m_bForceLowestLod = bOn; }
    int GetLodCount() const { return m_nLodCount; }
    // At most kMaxLodLevels; a new count makes the nodes build their levels again.
    void SetLodCount(int nCount);
    void SetLodPreview(bool bOn) { m_bLodPreview = bOn; }
    bool IsLodPreviewOn() const { return m_bLodPreview; }
    // The levels of detail a model builds at most (a file may ask for up to 10000).
    static constexpr int kMaxLodLevels = 16;
    // Every node's records of the levels 1 .. LOD count - 1 (SetLodCount, then BuildLod with
    // the level's fraction), generator by generator in walk order, once after each compute;
    // nothing with one level. The export of several levels and the LOD preview call it.
    void BuildLodLevels();
    // The fraction a level's build gets: 0 for full detail, 1 for the coarsest level.
    static float LodFraction(int nLevel, int nLevelCount);
    bool AreLodLevelsStale() const { return m_bLodLevelsStale; }
    bool AreLodCachesStale() const { return m_bLodCachesStale; }
    bool IsRenderCacheRebuildPending() const { return m_bRenderCachesRebuild; }

    // ---- Exports ----
    // The export walk (dadedor/exporters/ExportGathering.cpp): after any running collision
    // solve ends, every node breadth first from the Tree node, the batched-leaf batches and the
    // Mesh forces go to the geometry once per level of detail (every level for a game export),
    // then the collision objects once.
    void GatherExportGeometry(CTreeGeometry& geometry);
    // Rebuilds the render caches of every level of detail when the LOD caches are stale, LOD
    // preview is on, there is more than one level and the dynamic LOD is above 0 or bForce.
    void RebuildLodRenderCaches(bool bForce);
    // The world-building export (TreeModelWorldBuilding.cpp): the proxy instances, repeated
    // over a centred grid of (2 nTiles - 1)^2 tiles of the zones' extents, as VWA (nFormat 0)
    // or VXF (1) text. nNameSource: 0 mesh file, 1 mesh name, 2 material name, 3 generator.
    // The file is written beside the target and renamed over it; a grid of more than
    // kMaxWorldBuildingInstances instances is refused. False on any failure (reported).
    bool ExportWorldBuilding(const std::string& path, int nNameSource, int nTiles, int nFormat);
    static constexpr uint64_t kMaxWorldBuildingInstances = 10000000;

    // ---- Drawing (TreeModelDrawing.cpp; GL half in TreeModelDraw.cpp) ----
    // The drawing state (never null).
    SModelDrawState& GetDrawState() const { return *m_pDrawState; }
    // The display-object render slot: draws through the installed model draw hooks with the
    // view the GL layer reads from the current matrices; pass 0 only.
    void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass) override;
    bool Supports3dRendering() const override { return true; }
    // Stores the mask; asks for a property-bar refresh and an update.
    void SetDrawFlags(uint32_t uiFlags);
    uint32_t GetDrawFlags() const;
    // Refills the whole-model and selection statistics from the render caches of the shown
    // level of detail.
    void UpdateStatistics();
    // The camera entries of the shader constant block for a pane.
    void SetShaderCameraConstants(const SModelDrawView& view);
    // Floats 92 to 104: three light colours and one light value.
    void SetLightShaderConstants(const float afFirst[4], const float afSecond[4], const float afThird[4], float fValue);
    // The common #define block of every render-mode program (shadow samples, the fixed wind
    // lines, the 29 legacy wind lines for a legacy wind type, Screenshot Assist).
    std::string BuildWindShaderDefines() const;
    // The render modes beside the executable: the ".fx" files of the render-mode folder,
    // sorted case-insensitively by their upper-cased names.
    static std::vector<std::string> ListRenderModes(const std::string& folder);
    // Sets the render-mode name and the flags it implies; the programs are rebuilt at the
    // next frame.
    void SetRenderModeName(const std::string& name);
    // The model's camera-facing matrix from the view direction.
    void UpdateFacingMatrix(const SModelDrawView& view);
    // ---- GL drawing services (TreeModelDraw.cpp, GL layer) ----
    // Applies the material (CAssets::ApplyMaterial), remembers it and its colour.
    void BindMaterialForDrawing(int32_t nMaterialId, bool bProxyMode);
    // The GL current colour and the constant block's draw colour (floats 363 to 366).
    void SetDrawColor(const float afColor[4]);
    // Binds the kind's depth program (bDepth), else its solid program (either solid flag), else
    // its render-mode program.
    void UseKindProgram(int nKind, bool bDepth, bool bSolid, bool bSolidAgain);
    // Builds every kind's programs from the current render mode (GL context current).
    void BuildRenderModeShaders();
    // The whole model for one pane: the generators by stage, the wireframe overlay, the node
    // overlays, then the selection and hover highlights.
    void RenderView(const SModelDrawView& view, int nPass);
    void DrawGenerators(const SModelDrawView& view);
    // Every generator for one pass (1 selection stencil, 2 hover, 8 selection wire, 9 hover
    // outline), stage 0.
    void RenderPass(int nPass);
    void SetBrushConstants(int nPass);
    void DrawSelectionHighlight(const SModelDrawView& view);
    void DrawHoverHighlight(const SModelDrawView& view);
    // The per-frame overlays of the nodes (spines of "Spine only" branches, bones, hints), whatever
    // the draw flags say about the cached pieces.
    void DrawNodeOverlays(const SModelDrawView& view);
    void ApplyTransparencyStyle();
    void SetHoverObject(LumDisplayObject* pObject);
    // The pick pass at window position (x, y): the picked generator, with bWantObject the node
    // under the position (null on empty space), and the depth there.
    void PickNodeAt(const SModelDrawView& view, int x, int y, bool bWantObject, CGenerator*& pGenerator,
                    LumDisplayObject*& pObject, float& fDepth);

    // ---- Ambient occlusion (TreeModelOcclusion.cpp; the depth renders in AmbientOcclusionGl.cpp) ----
    // Draws the model's depth from the views of the mode (0 the command, 1 on load) into an
    // off-screen buffer (a pixel buffer with the context's format, sharing with its widget, else a
    // framebuffer object in the widget's context; draw/tree_model/AmbientOcclusionGl.h), builds
    // the occlusion grid and writes the vertices. False when nothing was computed: no Tree node,
    // an empty box, no buffer. Needs GL; GUI thread.
    bool ComputeAmbientOcclusion(int nMode, const SOcclusionContext& context);
    // Writes every vertex's occlusion from the grid and re-uploads it; nothing without a grid.
    void UpdateAmbientOcclusion();
    // Every vertex back to open (1), re-uploaded; the grid goes too, so that a later rebuild of
    // the render caches does not bring the old occlusion back.
    void ClearAmbientOcclusion();
    int GetOcclusionGridSize() const { return m_nOcclusionGridSize; }
    const std::vector<LumVector4>& GetOcclusionGrid() const { return m_vOcclusionGrid; }
    // The vertex lists the occlusion writes (generator buffers, then mesh forces) and the
    // render buffers to re-upload.
    void CollectOcclusionTargets(std::vector<SOcclusionTarget>& vTargets,
                                 std::vector<CMeshRenderBuffer*>& vBuffers) const;

    // ---- Wind ----
    // The model's wind object (created with the model, never null after construction) and the
    // run-time wind state it fills.
    CFan* GetFan() const { return m_pFan; }
    CWindStateMgr& GetWindState() { return m_windState; }
    const LumBoundingBox& GetModelBounds() const { return m_boxModelBounds; }
    // The tree-level wind data is computed again at the next update.
    void MarkWindFromTreeStale() { m_bWindFromTree = true; }
    bool IsWindFromTreeStale() const { return m_bWindFromTree; }
    // The wind shader mode changed: the render-mode programs and the render caches are rebuilt.
    void RequestWindShaderRebuild();
    bool IsWindShaderRebuildRequested() const { return m_bWindShaderRebuild; }
    void ClearWindShaderRebuild() { m_bWindShaderRebuild = false; }
    // The #define block of the wind shader mode, put before every render-mode shader source.
    std::string GetWindShaderDefines() const;
    // "Settings:Enabled" of the wind object.
    bool IsWindEnabled() const;
    // The wind is on and its type has a shader block: the view moves as time passes.
    bool IsWindAnimating() const;
    // Once per frame of the view: advances the run-time wind state to the application's
    // seconds since start (during an image sequence the sequence time drives it), animated
    // when the wind is on and the render mode is not a lightmap one; writes the animation time
    // (float 319) and the state's shader block (floats 511 on). While the wind does not animate
    // the block is zeroed, so the view stands still.
    void AdvanceWindForFrame();
    // The current wind strength: the timeline's "Wind Strength" curve while the timeline drives
    // the wind (then *pbTimeline is true), else the wind state's effective strength.
    float GetCurrentWindStrength(bool* pbTimeline) const;
    // Every generator's wind curves back to their defaults.
    void ResetWindCurves();
    // Scales the wind object's distances with a whole-tree scale.
    void ScaleWind(float fFactor);
    // The tree-level wind data of the run-time wind state from the placed branch nodes: the
    // centre of the level-1 branches and the longest branch of wind levels 1 and 2 (0 becomes
    // 1), written into the block of the state's type; clears the wind-from-tree flag.
    void UpdateWindFromTree();

    // ---- Image sequences (TreeModelSequence.cpp) ----
    // A rendered image sequence starts: the run-time wind clock restarts, the sequence flag is
    // set and computes show no progress. EndImageSequence clears both.
    void BeginImageSequence();
    void EndImageSequence();
    bool IsImageSequence() const { return m_bImageSequence; }
    // Adds the step to the running sequence time; during a sequence the wind state is advanced
    // to that time.
    void AdvanceSequenceTime(float fSeconds);
    double GetSequenceTime() const { return m_dSequenceTime; }

    // ---- Timeline ----
    const STimelineSettings& GetTimelineData() const { return m_sTimelineData; }
    // Replaces the timeline record; working rates follow the branch rate shown (/10, /100),
    // forces go off; a growth-relevant change invalidates the Tree node.
    void SetTimelineData(const STimelineSettings& data);
    CSplineProperty* GetGrowthCurve() const { return m_pGrowthCurve; }
    CSplineProperty* GetWindStrengthCurve() const { return m_pWindStrengthCurve; }
    // The model's run-time wind state (an animated export starts from a copy of it).
    const CWindStateMgr& GetWindState() const { return m_windState; }
    // The growth frame: end frame x the "Growth" curve at current / end frame (float division,
    // 0 when the end frame is 0); only with growth on.
    void UpdateGrowthFrame();

    // ---- Model settings (pushed by the Tree node's properties) ----
    // Virtual so that the tree window and tests can follow the calls. Geometry types: 0
    // triangles, 1 quads; each setter stores, invalidates the Tree node and requests a compute.
    virtual void SetBranchGeometryType(int nType);
    virtual void SetLeafGeometryType(int nType);
    virtual void SetSubdivisionGeometryType(int nType);
    int GetBranchGeometryType() const { return m_sTreeSettings.m_nBranchGeometryType; }
    int GetSubdivisionGeometryType() const { return m_sTreeSettings.m_nSubdivisionGeometryType; }
    virtual void SetComputeVertexColors(bool bOn);
    bool GetComputeVertexColors() const { return m_bComputeVertexColors; }
    // With a Tree node: the LOD caches are no longer stale and the LOD count drops to 1.
    virtual void ResetToSingleLod();
    void SetPreviewLod(int nLod);
    int GetPreviewLod() const { return m_nPreviewLod; }
    void SetCurrentFrame(uint32_t uiFrame);
    // Nothing: the leaf-collision modes 2 to 4 handle this themselves.
    void ResetLeafCollision() {}
    // The Tree node's "Leaf Collision" and "Proxy Collision" settings. The tolerance and the
    // spread factor are only stored; changing the automatic mode or the style first restores
    // culled leaves and leaf positions; switching leaf collision off restores them too (setting
    // the current value does nothing); automatic proxy culling on culls, off restores; a new
    // proxy scale culls at once with bCullNow.
    virtual void SetLeafCullTolerance(float fValue);
    virtual void SetLeafSpreadFactor(float fValue);
    virtual void SetLeafCollisionAutomatic(int nMode);
    virtual void SetLeafCollisionEnabled(bool bOn);
    virtual void SetLeafCollisionStyle(int nStyle);
    virtual void SetAutomaticProxyCulling(bool bOn);
    virtual void SetProxyCollisionScale(float fScale, bool bRecullNow);
    // Seeds the project generator, draws new seeds on every generator (each records
    // "randomize") and requests a compute.
    virtual void RandomizeAll(int nSeed);
    // The idle pass: nothing while a compute is pending or an interaction goes on (an update is
    // asked for instead); a pending proxy cull (or bForce) culls when automatic culling is on.
    virtual void OnIdleStep(bool bForce);
    // Clears the culled bit of every leaf-kind node; nothing while a document is being read or
    // restored.
    virtual void RestoreCulledLeaves();
    // Puts every leaf node back where the spreading found it, breadth first from the Tree node.
    virtual void RestoreLeafPositions();
    // Greedy culling: every proxy is culled, then the heaviest ones are kept, each only when it
    // overlaps no proxy kept before (centre distance below the radii sum x the proxy scale).
    // Hidden or inactive proxies stay culled; a cancelled pass leaves every proxy culled.
    virtual void CullProxies();
    // Clears the culled bit of every proxy node.
    virtual void RestoreProxies();
    // The values the whole-tree setters stored.
    struct STreeSettings
    {
        int m_nBranchGeometryType = 0;
        int m_nLeafGeometryType = 0;
        int m_nSubdivisionGeometryType = 0;
        // "Compute Flags:Vertex colors", also in m_bComputeVertexColors.
        bool m_bComputeVertexColors = false;
        float m_fLeafCullTolerance = 0.0f;
        float m_fLeafSpreadFactor = 1.0f;
        int m_nLeafCollisionAutomatic = 0;
        bool m_bLeafCollisionEnabled = false;
        int m_nLeafCollisionStyle = 2;
        bool m_bAutomaticProxyCulling = false;
        float m_fProxyCollisionScale = 1.0f;
    };
    STreeSettings m_sTreeSettings;
    int GetCollisionQuality() const { return m_eCollisionQuality; }
    void SetCollisionQuality(int nQuality) { m_eCollisionQuality = nQuality; }
    float GetResolutionLevel() const { return m_fResolution; }
    float GetClusterPlaneScale() const { return m_fClusterPlaneScale; }
    bool GetSphericalTests() const { return m_bSphericalTests; }
    bool IsRenderStateStale() const { return m_bRenderStateStale; }
    // The two render-cache flags: the next Update invalidates the render caches and clears them.
    void MarkRenderCachesStale()
    {
        m_bRenderStateStale = true;
        m_bRenderCachesInvalidate = true;
    }
    void ClearRenderStateStale() { m_bRenderStateStale = false; }

    // ---- Assets ----
    // The two "Simple leaf" cards (index 0 hangs below the origin, 1 stands above it); their
    // geometry is in level 0.
    const SMeshAsset& GetDefaultLeafMesh(int nIndex) const { return m_aDefaultLeafMeshes[nIndex != 0 ? 1 : 0]; }
    // Empties the first card's quad list; with bQuads refills it with 0, 1, 2, 3.
    void RebuildDefaultLeafIndices(bool bQuads);
    // The library's displacement value at (u, v) for the id (-2 built-in noise, -3 flat).
    float EvaluateDisplacement(int32_t nDisplacementId, float u, float v) const;
    // Hands a node skin to a collection mesh of the library; kinds 3 and 5 replace what the
    // same skin added last time. While collections are deferred the id waits for
    // FlushDeferredCollections.
    void AddCollectionMesh(const CNodeSkin* pSkin, int32_t nMeshId, const LumVector3& origin, int nKind,
                           const LumMatrix4* pTransform, bool bSpineFilter);
    void FlushDeferredCollections();
    const std::set<int32_t>& GetDeferredCollectionIds() const { return m_setDeferredCollectionIds; }
    void SetCollectionsDeferred(bool bDeferred) { m_bDeferredCollection = bDeferred; }
    // The ids of every asset in use: every generator, every Mesh force and every object of the
    // scene graph from the Tree node (breadth first), with the members of used material sets
    // and the meshes of used materials.
    void CollectUsedAssets(SAssetReferences& references) const;
    // Removes from the library every asset nobody refers to, as one undo step
    // ("remove unused assets", recorded only when something goes). Returns what went, one
    // "Kind: name" line per asset in library order (empty when nothing did).
    std::vector<std::string> RemoveUnusedAssets();
    // The names of the generators and forces that use the material, directly, through their
    // nodes or through a material set that has it as a member; in model order, each once.
    std::vector<std::string> GetMaterialUsers(int32_t nMaterialId) const;
    // The generators and forces of GetMaterialUsers (for a node, its generator), each once.
    std::vector<LumPropertyContainer*> GetMaterialUserObjects(int32_t nMaterialId) const;
    // Hand the library's current choice lists to the generators (when asked), the Tree node
    // and its descendants (when asked; the mask news always reach them) and the forces; the
    // mesh, mask and displacement lists also invalidate the Tree node and request a compute.
    void RefreshMaterialChoices(bool bToGenerators, bool bToTreeNode) override;
    void RefreshMeshChoices(bool bToGenerators, bool bToTreeNode, bool bFlag = false) override;
    void RefreshDisplacementChoices(bool bToGenerators, bool bToTreeNode) override;
    void RefreshMaskChoices(bool bToGenerators, bool bFlag = false) override;
    // True when leaf, frond and mesh geometry is built as quads.
    bool GetLeafGeometryType() const override { return m_sTreeSettings.m_nLeafGeometryType != 0; }
    void RefreshAssetPanes() override;
    uint32_t GetOwnerDrawFlags() const override;
    SModelActivity GetOwnerActivity() const override { return m_activity; }
    // The host's folder (CTreeModelHost::GetFilesFolder); empty without a host.
    std::string GetOwnerPathFolder() const override;

    // ---- Forces and collision objects ----
    // Adds a force (named uniquely from the base name unless it is already in the list), then
    // refreshes the choices and rebinds the generators; selects it unless a document is being
    // restored.
    void AddForce(CForceObject* pForce, const std::string& baseName);
    // The base name when no force other than pExcept bears it; else the stem (the text before
    // the last space) and the highest number of the forces with that stem plus one.
    std::string MakeUniqueForceName(const std::string& baseName, const CForceObject* pExcept = nullptr) const;
    // "base n" with the first n from 1 that no collision object bears.
    std::string MakeUniqueCollisionObjectName(const std::string& base) const;
    // Every generator rebuilds its force groups against the force list; clears the rebind flag.
    void RebindForces();
    void FlagForceRebind() { m_bRebindForces = true; }
    // Queues a force whose settings changed; the next update hands it to every generator.
    // During an interactive drag (degradation on, select button held) it waits for the release.
    void QueueForceChange(CForceObject* pForce);
    bool IsForceRebindPending() const { return m_bRebindForces; }
    // A force was renamed: the generators' force curves follow at the next rebind.
    void MarkForceNamesChanged() { m_bRebindForces = true; }
    // A force's settings changed: its generators' nodes compute again.
    void MarkForceChanged(CForceObject* pForce);
    // An included mesh force changed or moved: the render caches and statistics follow.
    void MarkMeshForcesChanged();
    bool AreMeshForcesChanged() const { return m_bMeshForcesChanged; }
    // Brings every force up to date and prepares it for evaluation (one parallel loop), then
    // pushes pending collection meshes. Every compute runs it before any node computes.
    void PrepareForces();

    // --- the node budget ---
    // Caps well above any real tree, checked before placement allocates: a parent asking one
    // generator for more children than m_uMaxChildren, or a compute that would make the model
    // hold more than m_uMaxNodes nodes, stops the compute (a node message on the parent and
    // one "<error>"); the model stays as it was and editable. Branch skins count their ring
    // vertices against m_uMaxSkinVertices before they take their storage: the vertices one
    // compute builds (a full compute builds every skin), so that raised segment counts stop
    // the compute before the skins and the welds through them take minutes.
    struct SNodeBudget
    {
        size_t m_uMaxChildren = 100000;
        size_t m_uMaxNodes = 1000000;
        size_t m_uMaxSkinVertices = size_t(16) << 20;
    };
    SNodeBudget m_sNodeBudget;
    // The budget new models start with (the user's settings; the defaults above otherwise).
    static void SetDefaultNodeBudget(const SNodeBudget& budget);
    static SNodeBudget GetDefaultNodeBudget();
    // Why the last compute stopped early.
    enum EComputeStop
    {
        STOP_NONE = 0,
        STOP_CHILD_BUDGET,
        STOP_NODE_BUDGET,
        STOP_OUT_OF_MEMORY,
        STOP_VERTEX_BUDGET,
    };
    // True when dCount children of one parent fit the per-parent cap; otherwise stops the
    // compute. Any thread.
    bool FitsChildBudget(double dCount, std::string_view generatorName);
    // True when nCount more nodes fit the model's cap, and counts them; otherwise stops the
    // compute. Any thread.
    bool ReserveNodes(size_t nCount, std::string_view generatorName);
    // True when a skin of uCount vertices fits this compute's skin vertex cap, and counts
    // them; otherwise stops the compute. Any thread.
    bool ReserveSkinVertices(uint64_t uCount, std::string_view generatorName);
    // A segment count past what a skin can use (dAsked, the limit nLimit) stops the compute:
    // the skin would be built at the limit, slowly, and the result refused. Any thread.
    void StopForSegmentCount(double dAsked, int nLimit, const std::string& generatorName);
    // Stops the running compute (the first reason is kept); any thread.
    void StopCompute(EComputeStop eReason, const std::string& text);
    // StopCompute for a failed allocation, allocating nothing (any thread, inside a parallel
    // loop too): its message is made when the stop is reported.
    void StopComputeOutOfMemory(const std::bad_alloc& failure);
    // A message line for the end of the running compute (each text once); any thread.
    void NoteComputeWarning(const std::string& text);
    bool IsComputeStopped() const { return m_nComputeStop.load(std::memory_order_relaxed) != STOP_NONE; }
    // Whether this compute's children steps may keep a child whose inputs came out the same
    // (CNode::ReconcileChildren): only after a node was invalidated for its own values
    // (NoteOwnValuesInvalidated, any thread), and not while the model grows, collides, feeds
    // collection meshes or holds a node that reads beside its parent.
    bool AllowsChildChecks() const { return m_bChildChecks; }
    void NoteOwnValuesInvalidated() { m_bOwnValuesInvalidated.store(true, std::memory_order_relaxed); }
    // The reason the last compute stopped early, STOP_NONE when it ran through.
    EComputeStop GetComputeStop() const { return static_cast<EComputeStop>(m_nComputeStop.load()); }

    // ---- State that the node core reads (public fields) ----
    // The root "Tree" node; not owned (its generator owns it).
    CNode* m_pRootNode = nullptr;
    STimelineSettings m_sTimelineData;
    SModelActivity m_activity;
    // The full recompute after an interaction: every node's compute step re-places and
    // rebuilds.
    bool m_bForceRecompute = false;
    bool m_bPackFinishedSkins = false;     // asked by SetPackFinishedSkins
    bool m_bPackingFinishedSkins = false;  // this compute packs (asked, and every kind allows it)
    bool m_bChildChecks = false;
    std::atomic<bool> m_bOwnValuesInvalidated{false};
    // Generators at or above this level build no render data.
    int m_nShownLevelLimit = 1000000;
    // Set and cleared by the model during its compute.
    uint8_t m_ucComputeSwitch = 0;
    // The edit nodes: nodes whose control points the next update drops unless still selected.
    std::vector<CNode*> m_vControlPointDropList;
    // The model's asset library, owned (the model deletes it last).
    CAssets* m_pAssets = nullptr;
    LumVector3 m_vecUpAxis{0.0f, 0.0f, 1.0f};
    // Type of the run-time wind state; 6 selects the fixed root wind parameters. Branches read
    // it as the wind shader mode of their wind data (0-5 legacy, 6 single level, 7 and 8 wind
    // levels, 9 off).
    int m_nWindStateType = 0;
    // The run-time SDK grass wind is in use (set by the wind object on the GUI thread).
    bool m_bGrassWind = false;
    // Resolution level (0, 0.333, 0.667 or 1) at which branch skins read their resolution
    // curves; 0 reads them at full detail.
    float m_fResolution = 0.0f;
    // Generation state the generators read or set.
    float m_fSeason = 0.0f;                  // current season value, 0..1 (the timeline's)
    bool m_bComputeVertexColors = false;     // "Compute Flags:Vertex colors"
    bool m_bLocked = false;                  // no node is re-seeded while set
    bool m_bRebuildAllLevels = false;        // the next update rebuilds every level's caches
    bool m_bKeepCounters = true;             // cleared: the next update resets its counters
    bool m_bInteractionReset = false;
    bool m_bDeferredPassRequested = false;   // set by InvalidateDeferredGenerators
    std::set<int32_t> m_setChangedCollections;

private:
    // One paste over the targets (pTargetName: the target property's match name, or null);
    // with pDeferRefresh the changed objects are collected there instead of refreshed after
    // every match.
    bool PasteRecords(const std::string& filter, const std::string* pTargetName, bool bQueryOnly,
                      std::vector<LumPropertyContainer*>* pDeferRefresh);
    // The requests after a paste that changed something.
    void FinishPaste();

private:
    // Line buffers kept with the model: three immediate-mode buffers (room for 200 vertices,
    // the first with the primitive value 10000) and an index, -1. Nothing draws through them.
    struct SLineBufferRecord
    {
        std::unique_ptr<LumImmediateModeBuffer> m_apBuffers[3];
        int32_t m_nIndex = -1;
    };
    SLineBufferRecord m_aLineBuffers[4];

    struct SGeneratorWalkState
    {
        bool m_bAllHidden = false;
        bool m_bReached = false;
        bool m_bHasComputingChild = false;
    };

    void InitDefaultLeafSetup();
    void CreateNodeTemplates();
    void InstallTemplate(uint32_t uiIndex, CNode* pTemplate);
    bool RunCompute(bool& bCollisionChanged);
    // The stages of RunCompute.
    void DecideChildChecks(bool bWithCollections);
    void TakeCollectionIds(bool bWithCollections, std::set<int32_t>& setIds);
    void SelectInteractionLimits();
    bool RunNodePasses(size_t uiReserve, bool bWithCollections, bool& bCollectionsGrew, std::set<int32_t>& setIds,
                       bool& bCollisionChanged);
    void MergeGeneratorMessages(bool bNodeWork);
    // Prints the reason of a stopped compute as an "<error>".
    void ReportComputeStop();
    std::atomic<int> m_nComputeStop{STOP_NONE};
    // Every skin build adds to the budgets: their own cache line, apart from the stop flag
    // that every step reads.
    alignas(64) std::atomic<size_t> m_uBudgetNodes{0};
    std::atomic<uint64_t> m_uBudgetSkinVertices{0};
    std::mutex m_mutexComputeStop;
    std::string m_sComputeStopText;
    // A stop for a failed allocation not reported yet (StopComputeOutOfMemory): the skin
    // memory limit's figures where the failure was that limit.
    struct SMemoryStop
    {
        bool m_bPending = false;
        bool m_bSkinLimit = false;
        size_t m_uRequested = 0;
        size_t m_uLimit = 0;
    } m_sMemoryStop;
    std::vector<std::string> m_vComputeWarnings;
    void UpdateGeneratorStates();
    void ComputeDeferredNodes();
    // The level walk from the Tree node: one pass, or two with collection meshes. False when
    // cancelled (the edit is reverted).
    bool ComputeLevels(size_t uiReserve, bool bWithCollections, bool& bCollectionsGrew, std::set<int32_t>& setIds,
                       bool& bCollisionChanged);
    // One pass of the level walk, in stages (TreeModelCompute.cpp).
    struct SLevelWalk;
    bool ComputeGrowthPass();
    void UpdateBatchedLeaves();
    // The skeleton after every compute that is not partial: a fresh root bone (id 0, breakable), the Tree node's
    // bone pass with the top of the model bounds, then the masses, counts and depths. Skipped when no node was
    // placed, built or shown or hidden since the last build and its other inputs are the same.
    void BuildBones();
    // The nodes from the Tree node down, breadth first (each node's children in list order),
    // with each one's parent index (-1 at the Tree node) and generator: taken from the level
    // walk's frontiers when the walk went through every child, else collected after it, for
    // the node order, the visible flags and the skeleton, and held while the scene graph stays
    // as it was (m_bValid).
    struct SNodeTree
    {
        std::vector<CNode*> m_vNodes;
        std::vector<int> m_vParents;
        std::vector<CGenerator*> m_vGenerators;
        // From the walk only (else empty): each node's count of bone ids as its step left it
        // prepared, 0 for a kind without bones of its own, kBonesUnprepared for a node the
        // skeleton build prepares.
        std::vector<int32_t> m_vBoneIds;
        static constexpr int32_t kBonesUnprepared = -1;
        bool m_bValid = false;
    };
    void CollectNodeTree();
    // CNode::UpdateVisibleFlag from the Tree node, with the subtrees of one depth on all threads.
    void UpdateVisibleFlags();
    // The generators, their node counts and hidden flags, the top and the grass flag the skeleton was built with.
    std::vector<uint64_t> SkeletonInputs(double dTop) const;
    void UpdateInteractionLevel();
    void ApplyPendingForceChanges();
    void NormalizeNodeOrder();
    void BreakLinkCyclesAndDiamonds();
    // One loop of links (in path order), found by a depth-first walk without recursion.
    bool FindLinkLoop(std::vector<CLink*>& vLoop) const;
    void RemoveLink(CLink* pLink);
    SGeneratorWalkState* FindWalkState(const CGenerator* pGenerator);
    // Unbinds the shader program through the GL layer; false (nothing done) without GL (no GL
    // layer installed, or its entry points not loaded yet).
    static bool UnbindGlProgram();
    // The window coordinates of a point under the view's matrices and viewport (as gluProject;
    // false when the point projects to w = 0).
    static bool ProjectToWindow(const SModelView& view, const LumVector3& point, LumVector3& windowOut);

    // Objects.
    std::vector<CNode*> m_vNodeTemplates;
    // Templates of kinds outside the table (AddNodeTemplate), owned.
    std::vector<CNode*> m_vExtraTemplates;
    std::vector<CGenerator*> m_vGenerators;
    std::vector<CGenerator*> m_vWalkOrder;
    std::vector<CLink*> m_vLinks;
    std::vector<CForceObject*> m_vForces;
    std::vector<LumDisplayObject*> m_vCollisionObjects;
    std::set<CForceObject*> m_setChangedForces;
    std::set<CForceObject*> m_setHeldForceChanges;
    std::unordered_map<const CGenerator*, SGeneratorWalkState> m_mapWalkState;
    UndoRecorder m_fnUndoRecorder;
    CTreeModelHost* m_pHost = nullptr;

    // Selection and visibility state.
    SSelectionCounts m_sSelectionCounts;
    bool m_bDeferredSelection = false;
    bool m_bDeferredKindSelection = false;
    bool m_bIsolationActive = false;
    void CollectIsolationCandidates(bool bNodes, std::vector<LumDisplayObject*>& vOut) const;
    void ToggleForceGroupVisibility(bool bMesh);
    // True when the level moved.
    bool StepResolution(bool bUp);
    // Compute, render caches, view update and an immediate full property-bar rebuild.
    void FinishDropEdit();
    // The selected forces when the target is selected, else the target alone.
    void GetForceTargets(CForceObject* pTarget, std::vector<CForceObject*>& vOut) const;
    // Records an undo step for a user's edit, through the undo recorder when one is set.
    void RecordUserStep(LumPropertyContainer* pObject, const char* pszText);
    void PlaceHandDrawnNode(CNode* pNode, CNode* pParent, float fPosition, float fSecond, uint32_t uiSeed,
                            const LumVector3& P, const LumVector3& V, LumVector3& vecOut);

    // Control points and hand drawing.
    std::vector<CControlPoint*> m_vControlPoints;
    int m_nSelectedCurvePoints = 0;
    std::map<CNode*, int32_t> m_mapNodeActions;
    bool m_bGrowControlPointSelection = false;
    bool m_bShrinkControlPointSelection = false;
    LumPropertyContainer* m_pHandDrawParent = nullptr;
    float m_fHandDrawPosition = -1.0f;

    // Compute state.
    std::atomic<bool> m_bComputeRequested{false};
    bool m_bRenderCachesRebuild = false;
    bool m_bRenderCachesInvalidate = false;
    bool m_bComputed = false;
    bool m_bRebindForces = false;
    bool m_bKeepUpdating = false;
    bool m_bComputingSuspended = false;
    bool m_bRenderStateStale = false;
    bool m_bLoading = false;
    bool m_bSecondCompute = false;
    bool m_bFirstComputePending = true;
    bool m_bFirstComputeDone = false;
    int m_nComputes = 0;
    int m_nNodeWalks = 0;
    // NoteNodeChange since the node passes last began; whether they then ran through; what of
    // the generators they saw (NodePassInputs) and which generators the walk reached.
    std::atomic<bool> m_bNodesChanged{true};
    bool m_bNodePassesDone = false;
    std::vector<uintptr_t> m_vNodePassInputs;
    std::vector<uint8_t> m_vNodePassReached;
    // The model's and the generators' state the node passes read beside the nodes themselves.
    std::vector<uintptr_t> NodePassInputs(bool bWithCollections) const;
    bool m_bLodDataReady = false;
    bool m_bHighlight = false;
    bool m_bProgressSuppressed = false;
    bool m_bImageSequence = false;
    double m_dSequenceTime = 0.0;
    bool m_bWindFromTree = false;
    float m_fLastComputeTime = 0.0f;
    LumTimer m_timerCompute;
    LumBoundingBox m_boxModelBounds;
    CBone m_cRootBone;
    std::atomic<bool> m_bSkeletonStale{true};
    std::vector<uint64_t> m_vSkeletonInputs;
    SNodeTree m_sNodeTree;
    bool m_bWalkingLevels = false;

    // Interaction.
    bool m_bPartialCompute = false;
    bool m_bInteractionOver = false;
    bool m_bInteractiveDegradation = false;
    bool m_bReleaseEndsInteraction = false;
    bool m_bInteracting = false;
    bool m_bHoldInteraction = false;
    int m_nLevelLimit = INT_MAX;
    CNode* m_pLastInteractionNode = nullptr;
    CNode* m_pEditedNode = nullptr;
    CNode* m_pManipulatedNode = nullptr;
    bool m_bManipulatedValuePending = false;
    float m_fManipulatedValue = -100.0f;

    // Levels of detail.
    SDynamicLod m_sDynamicLod;
    float m_fDynamicLodUserValue = 0.0f;
    int m_nDynamicLodMode = 0;
    bool m_bFullDetailOverride = false;
    bool m_bForceLowestLod = false;
    bool m_bAmbientOcclusionDrawing = false;
    // N^3 cells of (direction, visibility); N = 0 without a grid.
    std::vector<LumVector4> m_vOcclusionGrid;
    int m_nOcclusionGridSize = 0;
    int m_nPreviewLod = 0;
    int m_nLodCount = 1;
    bool m_bLodPreview = false;
    bool m_bLodCachesStale = false;
    // Set by every compute and by a new LOD count; cleared when the nodes built their levels.
    bool m_bLodLevelsStale = true;

    // Settings.
    int m_eCollisionQuality = 0;
    bool m_bSphericalTests = false;
    float m_fClusterPlaneScale = 0.0f;

    // Assets.
    SMeshAsset m_aDefaultLeafMeshes[2];
    std::set<int32_t> m_setPendingCollectionIds;
    std::set<int32_t> m_setDeferredCollectionIds;
    bool m_bDeferredCollection = false;
    bool m_bDisplacementRefresh = false;
    const CNodeSkin* m_pLastCollectionMesh = nullptr;

    // Curves (owned) and the run-time wind state.
    CSplineProperty* m_pGrowthCurve = nullptr;
    CSplineProperty* m_pWindStrengthCurve = nullptr;
    CWindStateMgr m_windState{8};
    CFan* m_pFan = nullptr;
    bool m_bWindShaderRebuild = false;

    // Proxy culling.
    bool m_bProxyCullRequested = false;
    bool m_bMeshForcesChanged = false;

    // Collision solve.
    mutable std::mutex m_mutexModel;
    // Read without the mutex by every worker of the solve, after every unit of work.
    std::atomic<bool> m_bCollisionStop{false};
    bool m_bCollisionSolvePending = false;
    bool m_bLastSolveStopped = false;
    LeafCollisionPassMap m_mapCollision;
    uint32_t m_uiCulledFaces = 0;
    uint32_t m_uiLastCulledFaces = 0;
    std::unique_ptr<CCollisionThread> m_pCollisionThread;
    std::unique_ptr<CAxis> m_pAxis;
    std::unique_ptr<LumLight> m_pLight;
    bool m_bShadowsOn = true;
    bool m_bShadowMapRequested = false;
    std::atomic<bool> m_bAnchorsStale{false};
    std::unique_ptr<SModelDrawState> m_pDrawState;
    bool ReadCollisionStop() const;
    bool TestCollisionPair(const SLeafCollisionEntry& a, const SLeafCollisionEntry& b) const;
    // The stages of DeleteObjects.
    bool DeleteNodeSubtrees(const std::vector<CNode*>& vNodes,
                            const std::function<void(LumPropertyContainer*)>& RecordUndo);
    void DeleteSceneObjects(const std::vector<CForceObject*>& vForces,
                            const std::vector<LumDisplayObject*>& vCollisionObjects,
                            const std::function<void(LumPropertyContainer*)>& RecordUndo);
    // The stages of SolveCollisionMap after the groups' own tests.
    bool CollideAcrossGroups(const std::vector<SLeafCollisionGroup*>& vGroups) const;
    bool CollideClusterPlanes(const std::vector<SLeafCollisionGroup*>& vGroups) const;
    bool ApplyCollisionCulls(const std::vector<SLeafCollisionGroup*>& vGroups);
};
