#pragma once
// CGenerator: one vertex of the generation graph. It stands for one kind of part of the tree
// (branches, leaves, fronds, ...): it owns the generation properties of that part, one object
// of each of the ten generation algorithms, the list of the nodes it created and the message
// buckets of their compute. Its behaviour per node kind comes from its template node, a node
// of the wanted kind that the generator never shows: the template's class supplies the
// property records, the seed names, the factory for new nodes and a number of hooks.
//
// Generators are created, linked and deleted through the object manager; the tree model
// prepares them before each compute (UpdateGenerationState) and the node core asks them to
// place children on every parent node (PlaceChildren) and to seed new nodes
// (ApplySeedsAndCurves).
//
// Ownership: the properties belong to the container part, the algorithms and the batch node
// to the generator; the model, the template and the nodes are not owned (whoever removes a
// generator deletes its nodes first). Force groups and message texts are referenced.
//
// Threads: NewNode, AddNode and RemoveNode are reached from compute threads (AddNode and
// RemoveNode take named critical sections of their own). PlaceChildren, the evaluation
// services, ApplySeedsAndCurves (with its helpers) and GetSeasonMaterialForNode run on compute
// threads too: they read the properties' curves and a settings snapshot taken on the GUI
// thread (CaptureComputeSettings), write only the caller's records, nodes and streams and the
// calling thread's message bucket, and never write a property. Everything else runs on the
// GUI thread. Failures are reported through the message sink, never thrown.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/ForceGroup.h"
#include "dadedor/node_core/NodeMessageBuckets.h"
#include "dadedor/node_core/NodeValues.h"
#include "dadedor/generation/PropertyValueTable.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/NodeAssetOptions.h"
#include "dadedor/node_core/PropertyRecord.h"
#include "dadedor/node_core/SylvaformBaseObject.h"
#include "dadedor/node_core/ObjectToggles.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumVector.h"

class CForceObject;
class CGenerationAlgorithm;
class CNode;
class CNodeGeneratorEditing;
class CSplineProperty;
class CTreeModel;
class LumBoundingBox;
class LumMultiProperty;
class CMeshRenderBuffer;
class CNodeSkin;
class CRenderCacheBuffer;
struct SGeneratorRenderCache;
struct SRenderCacheGroup;
struct SSceneStatistics;

// Record flag helpers (the record's flag bytes by the generator's reading).
namespace GeneratorRecord {
// A curve record: profile curve, parent-level curves, or a curve even without curves.
inline bool IsCurve(const SPropertyRecord& r) { return r.m_bCurve || r.m_bGeneratorCurve || r.m_bGeneratorCurveAlways; }
// A row record: a weighted multi-property of asset rows (when not a curve record).
inline bool IsRow(const SPropertyRecord& r) { return !IsCurve(r) && r.m_bMaterialList; }
// The record's seed slot, -1 none (a change of that seed re-applies the record).
inline int SeedReference(const SPropertyRecord& r) { return r.m_nUpdateGroup; }
// The second per-node value some records also fill.
inline int LinkedIndex(const SPropertyRecord& r) { return r.m_nPairedRecord; }
} // namespace GeneratorRecord

class CTreeGeometry;

class CGenerator : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    // Number of generation algorithms, and the values of "Generation:Mode".
    static constexpr int kAlgorithmCount = 10;
    enum EMode
    {
        MODE_CLASSIC = 0,
        MODE_PROPORTIONAL,
        MODE_PROPORTIONAL_STEPS,
        MODE_ABSOLUTE,
        MODE_ABSOLUTE_STEPS,
        MODE_PHYLLOTAXY,
        MODE_INTERVAL,
        MODE_BIFURCATION,
        MODE_FLOOD,
        MODE_PARENT
    };
    // Values of "Generation:Shared:Extend parent".
    enum EExtendParent
    {
        EXTEND_NONE = 0,
        EXTEND_ANY,
        EXTEND_SPLIT_1,
        EXTEND_SPLIT_2,
        EXTEND_SKINNY,
        EXTEND_FAT,
        EXTEND_BREAKS_ONLY,
        EXTEND_BOTTOM
    };

    // Builds the generator for the model and the template (neither owned; the template may be
    // null, the generator then has no property table and creates no nodes): the algorithms,
    // the shared, template and seed properties with their defaults, time-based seeds from
    // the seed clock and the noise tables. The name becomes the template's display name.
    CGenerator(CTreeModel* pModel, CNode* pTemplate);
    // Frees the algorithms and the batch node; the nodes are not deleted here.
    ~CGenerator() override;

    // ---- framework operations ----
    // Deletes every node, then the container's own handling (all change marks cleared).
    void ClearPropertyChanges() override;
    LumTypeId GetTypeId() const override;
    // The template's type name followed by " Generator".
    std::string GetTypeName() const override;
    bool IsTransformable() const override { return false; }
    int GetObjectCategory() const override { return 2; }
    // The generator's own model-file entries, inside its "Extra" element.
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    // The property-change reaction.
    void Update() override;
    void OnActionProperty(LumProperty* pProperty) override;
    bool IsActionProperty(LumProperty* pProperty) override;
    // The property-visibility test (also the mix-in's).
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool HasRandomizeButton(LumProperty* pProperty) override;
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override;
    // The framework's hide or toggle, then the changed flag.
    void SetHidden(bool bHidden) override;
    void ToggleHidden() override;

    // ---- operations the generator adds ----
    virtual int GetLevel() const { return m_nLevel; }
    virtual void SetLevel(int nLevel) { m_nLevel = nLevel; }
    // ---- generation-editor state and force groups (GeneratorEditorState.cpp,
    // GeneratorForceGroups.cpp); GUI thread ----
    // Lets the template bind the generator's editor icon (needs a current GL context); without
    // a template an internal error is printed instead.
    virtual void BuildIcon();
    // The four editor box values as stored.
    virtual std::array<int32_t, 4> GetEditorPosition() const;
    // current = start + (target - start) t per coordinate, in single precision; answers current.
    virtual LumVector2 InterpolateEditorPosition(float t);
    virtual LumVector2 GetEditorTarget() const;
    // bImmediate: current becomes the position; then start = current and target = position.
    virtual void SetEditorPosition(const LumVector2& position, bool bImmediate);
    // The force's properties changed: every node on which its record acts is invalidated (a
    // batched template rebuilds its batch), and the deferred generators above follow.
    virtual void ApplyForceObject(CForceObject* pForce);
    // Keeps one force group per force of the model, in list order, and the nodes' force
    // records with them.
    virtual void SyncForceGroups(const std::vector<CForceObject*>& vForces);
    // Asset-slot handlers: rebuild the option lists of asset-choosing properties from the
    // library's list of one kind (library order).
    virtual void UpdateMaterialProperties(const AssetChoiceList& vMaterials);
    virtual void UpdateDisplacementProperties(const AssetChoiceList& vDisplacements);
    virtual void UpdateMeshProperties(const AssetChoiceList& vMeshes);
    virtual void UpdateMaskProperties(const AssetChoiceList& vMasks);

    // ---- nodes ----
    // A new node of the template's kind, not yet registered; null (with an error) without a
    // template. Any thread.
    CNode* NewNode();
    // Appends the node to both node lists under the registration critical section, then gives
    // it one force record per force group. Any thread.
    void AddNode(CNode* pNode);
    // Removes the node's first occurrence from both lists under a critical section of its own;
    // the changed flag is set only when it was in the node list. Any thread.
    void RemoveNode(CNode* pNode);
    // Deletes every node with its subtree and empties both lists.
    void DeleteNodes();
    // Marks the parents changed, unlinks every node from its parent node and deletes it with its
    // subtree; empties both lists.
    void DetachAndDeleteNodes();
    // Destroys every node object directly (the model is being cleared); empties both lists.
    void DestroyNodes();
    // Before a regrow (a new generation seed) deletes the nodes: notes the id of every node of
    // the subtrees that go, in its own generator, by its parent's id and its place in the run
    // of that generator's children, so that the nodes grown again in the same places take the
    // same ids (the saved file names nodes by id; a regrow and its undo keep them).
    void KeepIdsForRegrow();
    // The id noted for the child grown at uiPlace of this generator's run under the parent,
    // handed out once; false when none was noted. Inside the children step's section only.
    bool TakeRegrownId(const LumGuid& parent, uint32_t uiPlace, LumGuid& guidOut);

    // ---- placement (compute threads) ----
    // Appends the placements of this generator's children on the parent to vRecords (records
    // already there are left alone): through the parent's mesh anchors, the selected algorithm
    // or the template's one-per-parent rule, then knock-out, containers, extensions, clipping
    // and per-child seeds. True when the generator has no generation properties or the
    // algorithm placed nothing early; false otherwise.
    virtual bool PlaceChildren(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
                               CNode* pParent, bool bForce);
    // True when dCount children on pParent fit the model's per-parent cap; otherwise posts a
    // node message on the parent, stops the compute and answers false. The algorithms ask
    // before they make their records. Any thread.
    bool FitsChildBudget(double dCount, CNode* pParent);
    // True when nCount new nodes fit the model's node cap (and counts them); otherwise as above.
    bool ReserveNodes(size_t nCount, CNode* pParent);
    // True when a skin of uCount vertices on pNode fits the model's skin vertex cap (and counts
    // them); otherwise posts a node message on pNode, stops the compute and answers false.
    // Any thread.
    bool ReserveSkinVertices(uint64_t uCount, CNode* pNode);
    // A segment count of pNode past the usable limit: posts a node message on pNode and stops
    // the compute. Any thread.
    void RefuseSegmentCount(double dAsked, int nLimit, CNode* pNode);
    // Seeds one node and applies changed values (all of them with bAll); with bForcesChanged
    // or bAll also its force records. Nothing for a hidden node or a locked model.
    virtual void ApplySeedsAndCurves(CNode* pNode, bool bForcesChanged, bool bAll);
    // Applies the value of the table property at the record index to one node.
    void ApplyRecordToNode(CNode* pNode, int nRecord);
    // Whether new nodes take their direct records, and computed nodes test their unchanged ones,
    // through the new-node steps, not the per-record dispatch (the default); answers the previous
    // setting. Tests turn it off to compare both paths. Not for use while a compute runs.
    static bool SetDirectNewNodeRecords(bool bDirect);
    // The per-compute preparation: template hook, container lists, settings snapshot and the
    // new nodes' record steps.
    void UpdateGenerationState();
    // Takes the snapshot of integer, Boolean and row values that compute threads read; while
    // the model defers captures (SModelActivity::m_bDeferCaptures) it only notes that one is due.
    void CaptureComputeSettings();
    // Takes the snapshot when one was put off.
    void CaptureDeferredSettings();

    // ---- property evaluation (compute threads) ----
    float EvaluatePropertyCurve(int nIndex, float x) const;
    float EvaluateCurveChain(const CNode* pNode, const CSplineProperty* pProperty, float x) const;
    float EvaluateNodeValue(const CNode* pNode, const CSplineProperty* pProperty, SRandomPosition* pPosition,
                            float fExtra) const;
    float EvaluateVariedCurve(const CNode* pNode, const CSplineProperty* pProperty, SRandomPosition* pPosition,
                              float x, float y, float fSalt) const;
    // The seed offset a varied draw with cohesion reads for pNode (its seed hash, the draw's salt
    // and the generation seed).
    float CohesionOffset(const CNode* pNode, float fSalt) const;
    // Writes First and Last for the node and returns Last.
    float EvaluateBoundaries(const CNode* pNode, float& fFirst, float& fLast) const;
    // The node's material pair by the season settings (0 and 0 when nothing is chosen, -9 and
    // -9 when the season leaves the node without material).
    virtual void GetSeasonMaterialForNode(CNode* pNode, int nRecordIndex, int32_t& nMaterialOut,
                                          int32_t& nSecondOut);

    // ---- applying properties (GUI thread) ----
    void ApplySizeScalar();
    void ApplySink();
    void ApplyPropertyToNodes(int nRecord);
    // Season presence and the all-children-hidden flag, before every compute.
    void UpdateSeasonPresence();
    void UpdateAllChildrenHidden();
    // New seeds from the caller's position (2^30 x a table value each), or from the stand-in
    // rand() without one; records the undo step "randomize".
    void Randomize(SRandomPosition* pPosition);

    // ---- properties ----
    // The property-table entry; null with an internal error outside the table.
    LumProperty* GetProperty(int nIndex) const;
    // The profile curve of the curve property at the index, created on first use; null when
    // the entry is not a curve property.
    LumBezierSpline* GetPropertyCurve(int nIndex);
    void SetPropertyIntAt(int nValue, int nIndex);
    bool IsPropertyShownAt(int nIndex);
    // True when a property of the table reports a change since it was applied.
    virtual bool HasChangedProperties() const;
    void GetEnabledCollectionIds(std::vector<int32_t>& vIds) const;
    bool AnyCollectionEnabled() const;
    void GetMaskIds(std::vector<int32_t>& vIds) const;
    // Whether the generator has mask rows (GetMaskIds gives none without).
    bool HasMaskRows() const;
    bool HasGenerationProperties() const { return m_pGenerationSeedProperty != nullptr; }
    // An Integer (clamped) or Boolean property's value as of the last settings snapshot, for
    // compute threads; a property the snapshot does not hold is read directly on a single
    // thread and gives 0 on a compute thread.
    int32_t ReadInt(const LumProperty* pProperty) const;
    bool ReadBool(const LumProperty* pProperty) const;
    // The generation seed of the settings snapshot.
    uint32_t GetGenerationSeedValue() const { return m_sSettings.m_uGenerationSeed; }
    // The id names a mesh collection of the model's library (false without a library).
    bool IsMeshCollectionId(int32_t nId) const;
    // Rebuilds the mask choices from the model's library.
    void RefreshMaskChoices();
    const std::vector<LumProperty*>& GetPropertyTable() const { return m_vProperties; }
    const std::vector<SPropertyRecord>& GetPropertyRecordCopies() const { return m_vPropertyRecords.Get(); }

    // ---- small services ----
    void ClearNodeEditsBelowRoot();
    void SetHandDrawn(bool bOn);
    void ResetGenerationMode(int nCount);
    void TemplatePropertyHook(int nA, int nB);
    void ResetLightmapScalars();
    void CopyPropertiesFrom(CGenerator* pOther);
    void CopySettingsTo(CGenerator* pTarget) const;
    std::string GetSuffixedTypeName() const;
    void ResetWindCurves();
    void DecreaseGenerationAmount();
    void IncreaseGenerationAmount();
    bool SelectedAlgorithmUsesParentShape() const;
    void ClearGeometryChanged() { m_bGeometryChanged = false; }
    CGenerationAlgorithm* GetAlgorithm(int nMode) const;
    CGenerationAlgorithm* GetSelectedAlgorithm() const { return GetAlgorithm(m_nMode); }
    int GetMode() const { return m_nMode; }
    void EnableForceGroupProperties();
    // A force of the selection acts on this generator (a group with Enabled on).
    bool HasSelectedActiveForce() const;
    // Flags every force whose group has Enabled on as acting on the selection.
    void MarkActiveForces();
    // Selects the first group's force whose name equals the text exactly (nothing else).
    void SelectForceByName(const std::string& name);
    // The group's curve property; null outside the group list.
    CSplineProperty* GetForceGroupProperty(int nIndex) const;
    // The group's first parent-level curve at x; 1 outside the group list. Compute threads
    // may call it (it only reads).
    float EvaluateForceGroupCurve(int nIndex, float x) const;
    // With as many groups on both, the other's group properties become copies of these.
    void CopyForceGroupCurves(CGenerator* pOther) const;
    // Values of m_eFadePolicy.
    enum EFadePolicy
    {
        FADE_NONE = 0,
        FADE_IN = 1,
        FADE_GONE = 2,
        FADE_OUT = 3
    };
    // The alpha factor of the editor box while it animates with t from 0 to 1; the first call
    // with t >= 1 ends a fade. Another policy value prints an internal error and gives 1.
    float GetFadeFactor(float t);
    // Collapses or expands the boxes below this one (nothing without child generators).
    void ToggleCollapsed(float t);
    void CollapseSubtree(bool bCollapse, const LumVector2& position, float t);
    // Keeps the boxes below a collapsed one on its animated position.
    void SyncCollapsedDescendants(float t);
    // The wind level of the first node selectable with its ancestors; 0 without one.
    int GetEditorBadge() const;

    // ---- node management ----
    void RememberHiddenState();
    void RestoreHiddenState();
    void HideAllNodes();
    void ShowAllNodes();
    void RevealHiddenNodes();
    void UpdateVisibleNodes();
    void AccumulateNodeBounds(LumBoundingBox& box) const;
    void SelectNodesWithEdits();
    unsigned int CountEditedNodes() const;
    void CopyNodesTo(size_t& nCursor, std::vector<CNode*>& vOut) const;
    bool HasDeferredNodes() const;
    void StoreSelectionAsCollection();
    void GetCollectionNodes(std::vector<CNode*>& vOut) const;
    void EnableCollectionEntries(int32_t nId);
    void AssignAssetToSlots(int32_t nPairedId, int32_t nOldId, int32_t nNewId, int nRecord, bool bAll, bool bAppend);
    void DropMask(int32_t nMaskIndex);
    // After a drop: refresh, clear the buckets, set the changed flag, invalidate visible nodes.
    void FinishAssetDrop();
    // Clears the buckets; every visible node recomputes its children (a batched template sets
    // the batch-rebuild flag instead).
    void MarkNodesChanged();
    // Clears the buckets, sets the changed flag and invalidates every visible node.
    void MarkAllNodesDirty();
    // Clears this generator's buckets and gives every generator linking into it the treatment
    // of MarkNodesChanged (MarkParentGeneratorsDirty: MarkAllNodesDirty).
    void MarkParentGeneratorsChanged();
    void MarkParentGeneratorsDirty();
    // Clears this generator's buckets and, for every generator linking into it, clears its
    // buckets and calls pfnMark on it.
    void ForEachParentGenerator(void (*pfnMark)(CGenerator&));
    void NotifyParentNodes();
    void ClearNodeEdits();
    bool UsesBatchedRendering() const;
    // The batch node's export chunks, while the generator renders batched.
    void AddBatchToExportGeometry(CTreeGeometry& geometry);
    void EnsureBatchNode();
    void RebuildBatch();

    // ---- Render cache (GeneratorRenderCache.cpp; GL half in GeneratorDraw.cpp) ----
    // A node's part for one level and column: the buffer of (kind, material) in that column,
    // made on first use; a skin with vertices is appended (with the node index as pick id).
    // Called by CNode::ComputeSlice on the worker that owns the column. Null for a level or
    // column outside the cache.
    CRenderCacheBuffer* FindOrCreateRenderCacheEntry(int nKind, int nNodeIndex, int nMaterialPropertyIndex,
                                                     int nLevel, int nColumn, uint32_t uiMaterialId,
                                                     CNodeSkin* pSkin, int nProxyCount, int nBoneCount,
                                                     int nThirdCount);
    // Rebuilds one level (one OpenMP loop over the columns) unless the generator is hidden or
    // unchanged; clears the changed flag when the last level was rebuilt. No GL.
    void BuildRenderCache(int nLevel, int nLevelCount);
    // Keeps the structure when the level count is unchanged (contents cleared), else rebuilds
    // it empty; sets the changed flag.
    void ResetRenderCache(int nLevelCount);
    // Destroys every buffer and level.
    void ClearRenderCache();
    // The cache (never null).
    SGeneratorRenderCache& GetRenderCache();
    const SGeneratorRenderCache& GetRenderCache() const;
    // The entry whose pick id equals the id, in key order over the level's columns: its
    // material id and material property index. False for a hidden generator or no match.
    bool LookupNodeGeometry(int nLevel, uint32_t uiPickId, uint32_t& uiMaterialId, int32_t& nMaterialPropertyIndex);
    // Adds the level's primitives, proxies, bones and bounds to the records.
    void AccumulateStatistics(int nLevel, SSceneStatistics& totals, SSceneStatistics& selection);
    // The selection index lists of the level (node editing only); no GL.
    void BuildSelectionLists(int nLevel);
    // The current-object lists; true when the generator itself is the edited object.
    bool BuildCurrentObjectLists(int nLevel, CNode* pCurrentNode, CGenerator* pCurrentGenerator);
    // Every buffer with indices, for the occlusion pass.
    void CollectOcclusionGeometry(std::vector<CMeshRenderBuffer*>& vBuffers, std::vector<uint32_t>& vMaterialIds,
                                  std::vector<bool>& vLeafFlags);
    // GL (GeneratorDraw.cpp): uploads the level's buffers. In buffer-object mode the buffers of
    // each (kind, material) go into the level's merged buffers (SRenderCacheGroup), copied on
    // OpenMP workers into the mapped GL buffers; a buffer that cannot share them (an attached
    // skin, or a key whose buffers differ in primitive kind or line mode) uploads its own.
    void UploadRenderCache(int nLevel);
    // GL: the selection and current-object element buffers.
    void UploadVertexBuffers(int nLevel);
    void UploadNodeVertexBuffers(int nLevel, CNode* pCurrentNode, CGenerator* pCurrentGenerator);
    // GL: draws the generator for one pass and stage; true when an entry waits for a later stage.
    bool RenderNodes(int nPass, int nLevel, int nSubPass, uint32_t& uiPickCounter);
    void DrawCacheEntry(int nPass, int nKind, CRenderCacheBuffer& buffer, uint32_t& uiPickCounter);
    void DrawCacheEntryRange(int nPass, int nKind, CRenderCacheBuffer& buffer, uint32_t uiIndexBuffer,
                             uint32_t uiIndexCount);
    // GL: the node under (x, y) of the entry with the pick id, or null.
    CNode* PickNodeInEntry(int nLevel, uint32_t uiPickId, int x, int y);
    // GL: pass 0 of the entries of one (kind, material) with the kind's state (offsets,
    // blending, ground colours), set once with the material for all of them; in one draw from
    // pGroup when it is not null (it serves vBuffers).
    void DrawShadedEntries(int nKind, uint32_t uiMaterialId, const std::vector<CRenderCacheBuffer*>& vBuffers,
                           const SRenderCacheGroup* pGroup, uint32_t& uiPickCounter);
    void ApplyToNodes(void* pPassData, bool bFlag);
    void DescribeNodeCount(std::string& text) const;
    bool ShouldWriteProperty(LumProperty* pProperty);

    // ---- fields ----
    // The model the generator belongs to; not owned.
    CTreeModel* m_pModel = nullptr;
    // The template node; not owned (the model keeps its templates).
    CNode* m_pTemplate = nullptr;
    // Level in the generation graph; 0 for the root "Tree" generator.
    int m_nLevel = 0;
    int32_t m_aEditorBox[4] = {0, 0, 0, 0};
    // The template is the root "Tree" kind; fixed at construction.
    bool m_bIsTreeGenerator = false;
    // Every node this generator created, in creation order, and the ones that are not hidden.
    std::vector<CNode*> m_vNodes;
    uint32_t m_uNodeCount = 0;
    std::vector<CNode*> m_vVisibleNodes;
    uint32_t m_uVisibleNodeCount = 0;
    // The template class's records and one property per record at its index (owned by the
    // container part; entries may be null). A kind keeps its record table for the program's
    // life: its generators read that table rather than a copy each.
    class CRecordTable
    {
    public:
        CRecordTable() = default;
        CRecordTable(const CRecordTable&) = delete;
        CRecordTable& operator=(const CRecordTable&) = delete;
        void Share(const std::vector<SPropertyRecord>& vTable)
        {
            m_vOwn.clear();
            m_pTable = &vTable;
        }
        const std::vector<SPropertyRecord>& Get() const;
        size_t size() const { return m_pTable != nullptr ? m_pTable->size() : 0; }
        const SPropertyRecord& operator[](size_t i) const { return (*m_pTable)[i]; }
        // Record i to change for this generator alone: the table becomes its own copy first.
        SPropertyRecord& Own(size_t i);
        // True once Own made the table this generator's copy (its records may change any time).
        bool IsOwnCopy() const { return m_pTable == &m_vOwn; }

    private:
        const std::vector<SPropertyRecord>* m_pTable = nullptr;
        std::vector<SPropertyRecord> m_vOwn;
    };
    CRecordTable m_vPropertyRecords;
    uint32_t m_uPropertyRecordCount = 0;
    std::vector<LumProperty*> m_vProperties;
    // The per-slot seed properties named by the template, each with its changed flag.
    struct SSlotSeed
    {
        LumProperty* m_pProperty = nullptr;
        bool m_bChanged = false;
    };
    std::vector<SSlotSeed> m_vSlotSeeds;
    uint32_t m_uSlotSeedCount = 0;
    // The shared generation properties.
    LumProperty* m_pModeProperty = nullptr;
    CSplineProperty* m_pFirstProperty = nullptr;
    CSplineProperty* m_pLastProperty = nullptr;
    CSplineProperty* m_pSizeScalarProperty = nullptr;
    CSplineProperty* m_pSinkProperty = nullptr;
    CSplineProperty* m_pPruningProperty = nullptr;
    CSplineProperty* m_pKnockoutProperty = nullptr;
    CSplineProperty* m_pResolutionProperty = nullptr;
    LumProperty* m_pGenerationSeedProperty = nullptr;
    LumMultiProperty* m_pMasksProperty = nullptr;
    LumProperty* m_pRandomizeAllProperty = nullptr;
    LumProperty* m_pIncludeContainersProperty = nullptr;
    LumProperty* m_pExcludeContainersProperty = nullptr;
    LumProperty* m_pExtendParentProperty = nullptr;
    CSplineProperty* m_pProximityRangeProperty = nullptr;
    CSplineProperty* m_pProximityWeightProperty = nullptr;
    CSplineProperty* m_pActiveProperty = nullptr;
    CSplineProperty* m_pRotationProperty = nullptr;
    CSplineProperty* m_pPositionProperty = nullptr;
    CSplineProperty* m_pClipProperty = nullptr;
    LumProperty* m_pForcesSeedProperty = nullptr;
    LumProperty* m_pAllowForcesProperty = nullptr;
    LumProperty* m_pAnchorsProperty = nullptr;
    // One record per force of the model.
    std::vector<ForceGroup> m_vForceGroups;
    std::string m_strForcePrefix = "Forces:";
    // The generator has child generators; a hidden generator still computes its nodes then.
    bool m_bHasDescendants = false;
    // The nodes are drawn by hand: no generation, surplus children stay.
    bool m_bHandDrawn = false;
    // Set before each compute: a child generator places its nodes with the bifurcation, flood
    // or parent algorithm (those follow the parent's spine segments, so its segment count
    // must not depend on the resolution level).
    bool m_bChildFollowsParentSegments = false;
    bool m_bHandDrawnTarget = false;
    bool m_bHandDrawnSource = true;
    bool m_bEverBeenLinked = false;
    float m_afEditorPositions[6] = {0, 0, 0, 0, 0, 0};
    // Stored node selection (node indices).
    std::vector<uint32_t> m_vCollection;
    bool m_bCollapsed = false;
    bool m_bHiddenByCollapse = false;
    // Every generator below this one is of a leaf kind (also true without any); the
    // generation editor's layout keeps it.
    bool m_bLeafOnly = true;
    int32_t m_eFadePolicy = 0;
    // Record index of the first row property (the primary material rows); 0 means none.
    int32_t m_nPrimaryRowsIndex = 0;
    // The "Generation:Collections:" switches, one per mesh of the library.
    std::vector<SObjectToggle> m_vCollectionToggles;
    int32_t m_nOrderValue = 0;
    // One object of each algorithm, owned; index = mode. Entries may be null for modes whose
    // algorithm is not built in.
    CGenerationAlgorithm* m_apAlgorithms[kAlgorithmCount] = {};
    int32_t m_nMode = 0;
    bool m_bRememberedHidden = false;
    // The batch node of a batched-leaf generator, created on first use; owned.
    CNode* m_pBatchNode = nullptr;
    bool m_bDrawWholeEntries = false;
    // The render cache, made on first use; owned.
    std::unique_ptr<SGeneratorRenderCache> m_pRenderCache;
    // Changed since the render data was last rebuilt (set from compute threads).
    std::atomic<bool> m_bChanged{true};
    // The node messages changed during the last compute (set from compute threads).
    std::atomic<bool> m_bMessagesChanged{false};
    // Nodes of this generator that are selected.
    int m_nSelectedNodeCount = 0;
    // Mesh forces named by the include and exclude container texts; not owned.
    std::vector<CForceObject*> m_vIncludeContainers;
    std::vector<CForceObject*> m_vExcludeContainers;
    bool m_bUseIncludeContainers = false;
    bool m_bUseExcludeContainers = false;
    // Per-thread node messages.
    CNodeMessageBuckets m_cMessages;
    bool m_bGeometryChanged = false;
    bool m_bDescendantsHidden = false;
    bool m_bSeasonPresent = true;
    SRandomPosition m_nNoisePosition = 0;
    CGradientNoise m_cNoise{1, 0.8f, 1.0f};
    // The last placement went through mesh anchors (a hint only; compute threads set it).
    std::atomic<bool> m_bAnchorsUsed{false};
    bool m_bAllChildrenHidden = false;
    bool m_bPassThrough = false;
    // While set, applying a property value to a node does not invalidate it.
    bool m_bSuppressInvalidate = false;
    // The focus of the last selection gathering (the first selected generator, or the one of
    // the first selected node).
    bool m_bFocus = false;
    // Drawn see-through while a mesh branch of it is selected.
    bool m_bSeeThrough = false;

protected:
    // What compute threads read instead of property values (CaptureComputeSettings).
    struct SRowValues
    {
        int32_t m_anIds[3] = {0, 0, 0};
        CSplineProperty* m_pWeight = nullptr;
        int m_nChildCount = 0;
    };
    // One record as a new node takes it: a plain value (the snapshot's) or a curve evaluated
    // for the node, each written straight into the node's value array, a row record by
    // ApplyMultiPropertyToNode, or anything else through ApplyRecordToNode. A planned record
    // has no linked value of a curve, no random scale and a valid seed slot (m_nSeed, -1
    // none); one that refits a hand-drawn node (m_bRefits) takes the dispatch's refit after its
    // value (RefitHandDrawn).
    enum ENewNodeRecord : uint8_t
    {
        NEW_NODE_DISPATCH = 0,
        NEW_NODE_VALUE,
        NEW_NODE_CURVE,
        NEW_NODE_ROW
    };
    struct SNewNodeRecord
    {
        ENewNodeRecord m_eKind = NEW_NODE_DISPATCH;
        bool m_bRefits = false;
        int32_t m_nSeed = -1;
        const CSplineProperty* m_pCurve = nullptr;
    };
    // What one record does for a new node of this generator, taken once a compute from the
    // new-node plan and the record's curve (PrepareNewNodeSteps): the bits every node gets; the
    // value with a uniform deviation drawn from seed slot m_uSlot (a parent curve that is 1
    // everywhere); or the one parent curve read at the node's own percent, with the curve's
    // value, variance, flags and, drawn, the slot of its uniform draw. Any other record goes
    // by its plan entry.
    enum ENewNodeStep : uint8_t
    {
        NEW_NODE_STEP_PLANNED = 0,
        NEW_NODE_STEP_BITS,
        NEW_NODE_STEP_VALUE_DRAWN,
        NEW_NODE_STEP_OWN_CURVE,
        NEW_NODE_STEP_OWN_CURVE_DRAWN
    };
    struct SNewNodeStep
    {
        ENewNodeStep m_eStep = NEW_NODE_STEP_PLANNED;
        bool m_bClampInput = false;
        bool m_bInteger = false;
        uint8_t m_uSlot = 0;
        uint32_t m_uBits = 0;
        float m_fValue = 0.0f;
        float m_fVariance = 0.0f;
        const LumBezierSpline* m_pParentCurve = nullptr;
    };
    // The same steps in runs, for the new nodes' loop: each run's bits steps (the value index and
    // its bits), then the value draws waiting for it slot by slot (in record order within a
    // slot), then the step that ends the run, any step of another kind (kNoRunEnd: none). A
    // slot's draws wait past the run ends that neither draw from that slot nor read the values
    // drawn. A value draw moves only its slot's position and each record writes only its own
    // value, so the runs give the values and the positions the steps in record order give. A
    // group is a run's draws of one slot: they read the slot's next positions in turn, the draw
    // at m_uOffset in record order the position that many after the first; its float draws are
    // listed before its integers.
    struct SNewNodeWrite
    {
        uint32_t m_uIndex;
        uint32_t m_uBits;
    };
    struct SNewNodeDraw
    {
        uint32_t m_uIndex;
        uint8_t m_uSlot;
        bool m_bInteger;
        uint16_t m_uOffset;
        float m_fValue;
        float m_fVariance;
        // 2 * m_fVariance, the draw's first product.
        float m_fTwiceVariance;
    };
    struct SNewNodeDrawGroup
    {
        uint32_t m_uCount;
        uint32_t m_uFloats;
        uint32_t m_uSlot;
    };
    struct SNewNodeRun
    {
        static constexpr uint32_t kNoRunEnd = 0xFFFFFFFFu;
        uint32_t m_uWritesEnd;
        uint32_t m_uGroupsEnd;
        uint32_t m_uEnd;
    };
    struct SComputeSettings
    {
        uint32_t m_uGenerationSeed = 0;
        uint32_t m_uForcesSeed = 0;
        int m_nExtendParent = 0;
        int m_nAnchors = 0;
        bool m_bAllowForces = true;
        // The template's SharesPrimaryChoice over the generator's properties.
        bool m_bSharesPrimaryChoice = false;
        std::vector<uint32_t> m_vSlotSeeds;
        // Per record: the plain value, or the rows of a row record.
        std::vector<LumPropertyValue> m_vRecordValues;
        std::vector<std::vector<SRowValues>> m_vRecordRows;
        // Every Integer and Boolean property of the container (clamped integers, Boolean bytes).
        CPropertyValueTable m_mapValues;
        // How a node never computed takes each record (ApplyRecordsToNewNode), from the record
        // table alone (planned only for a kind's shared table), and whether the records it writes directly invalidate the node or its
        // geometry.
        std::vector<SNewNodeRecord> m_vNewNodeRecords;
        bool m_bNewNodeRecordsPlanned = false;
        bool m_bNewNodeInvalidatesNode = false;
        bool m_bNewNodeInvalidatesGeometry = false;
        // What the plan was made from (the record table, its record count, the number of seed
        // slots and the property list): a capture with the same keeps the last one's plan.
        const std::vector<SPropertyRecord>* m_pPlannedTable = nullptr;
        uint32_t m_uPlannedRecordCount = 0;
        size_t m_nPlannedSlotSeeds = 0;
        std::vector<LumProperty*> m_vPlannedProperties;
    };
    // The settings of one node's seeding: the primary row chosen for this node (handed to its
    // linked row records) and the work a compute thread leaves to the GUI thread.
    struct SApplyContext
    {
        int m_nPrimaryRow = -1;
        bool m_bDeferSideEffects = false;
        bool m_bRemoveControlPoints = false;
        // The parent's seed hash of m_pHashedNode, kept so that the records of one node walk
        // the ancestors once (ParentSeedHash).
        const CNode* m_pHashedNode = nullptr;
        uint32_t m_uParentSeedHash = 0;
        // What every record of m_pFrameNode reads of it, taken once (PrepareNodeFrame): the
        // relative start percents of the node and its ancestors (m_nChain of them, the whole
        // walk when m_bChainComplete), its noise coordinates, the parent's seed hash as a
        // float and the node's positions of the first seed slots (m_nSeeds of them).
        static constexpr size_t kChainDepth = 16;
        static constexpr size_t kSeedSlots = 8;
        const CNode* m_pFrameNode = nullptr;
        std::array<float, kChainDepth> m_afChain{};
        size_t m_nChain = 0;
        bool m_bChainComplete = false;
        float m_fNoiseU = 0.0f;
        float m_fNoiseV = 0.0f;
        float m_fParentHash = 0.0f;
        std::array<SRandomPosition*, kSeedSlots> m_apSeeds{};
        size_t m_nSeeds = 0;
        // How many of the first positions are known to be the node's own (GetSeedIndices).
        size_t m_nOwnSeeds = 0;
        // The node's value array (m_nValues of them) when it writes its values in place.
        SNodeValue* m_pValues = nullptr;
        int m_nValues = 0;
        bool m_bValuesInPlace = false;
        // The node's editing capability (null for a kind without it).
        const CNodeGeneratorEditing* m_pEditing = nullptr;
        // While m_bGatherInvalidation is set, the records' invalidations of the node are
        // gathered here instead of made.
        bool m_bGatherInvalidation = false;
        bool m_bInvalidateNode = false;
        bool m_bInvalidateGeometry = false;
    };
    // pNode's invalidation by one record: made now, or gathered into the context.
    static void InvalidateByRecord(CNode* pNode, bool bNode, bool bGeometry, SApplyContext& context);
    // Whether record r's own property (or a cell of its rows) is changed.
    bool RecordPropertyChanged(size_t r) const;
    // Fills the context's frame for pNode.
    void PrepareNodeFrame(CNode* pNode, SApplyContext& context) const;
    // The noise coordinates of pNode's curve values: its relative and angle start percents,
    // turned into a disc on the first level.
    void NoiseCoordinates(const CNode* pNode, float& fU, float& fV) const;
    // pNode's position of seed slot nSlot, through the context's frame when it holds it.
    static SRandomPosition* SeedPosition(CNode* pNode, int nSlot, const SApplyContext& context);
    // pNode->SetNodeValue / SetNodeValueFloat, into the frame's value array when it holds it.
    static void WriteNodeValue(CNode* pNode, int nIndex, const SNodeValue& value, const SApplyContext& context);
    static void WriteNodeValueFloat(CNode* pNode, int nIndex, float fValue, const SApplyContext& context);
    // The kind's SetLinkedValue of pNode, through the frame's capability when it holds it.
    static void WriteLinkedValue(CNode* pNode, int nIndex, const SNodeValue& value, const SApplyContext& context);
    // The seed hash of pNode's parent (0 without one), through the context's copy when it
    // belongs to pNode.
    static uint32_t ParentSeedHash(const CNode* pNode, SApplyContext* pContext);
    // EvaluateNodeValue with the parent's seed hash taken through the context (may be null).
    float EvaluateNodeValue(const CNode* pNode, const CSplineProperty* pProperty, SRandomPosition* pPosition,
                            float fExtra, SApplyContext* pContext) const;

    // Registration steps of the constructor.
    void RegisterModeAndAlgorithms();
    void RegisterSharedProperties();
    void RegisterTemplateProperties();
    void ApplySharedSettings();
    void ApplyPropertyRecords(uint32_t uiSeconds);
    void CreateSeedProperties();

    // The stages of Update.
    void UpdateGenerationProperties(bool D, bool bUndoing, bool& R, bool& L);
    void ReseedVisibleNodes(bool F, bool A);
    void ApplySeedsAndCurves(CNode* pNode, bool bForcesChanged, bool bAll, SApplyContext& context);
    void ApplyRecordToNode(CNode* pNode, int nRecord, SApplyContext& context);
    // Every record applied to pNode, a node never computed whose values the context's frame
    // holds in place, as ApplyRecordToNode applies them in record order (the same values and
    // random draws), with the direct records of m_vNewNodeRecords written without the dispatch.
    void ApplyRecordsToNewNode(CNode* pNode, SApplyContext& context);
    // The plan of m_vNewNodeRecords for the record table.
    void PlanNewNodeRecords(SComputeSettings& settings) const;
    // m_vNewNodeSteps from the snapshot's plan and the records' curves as they are now (after
    // the snapshot of a compute's preparation, on the GUI thread); the one parent curves'
    // tables are built or classified here, as the first new node's read would.
    void PrepareNewNodeSteps();
    // m_vRowSumsOf and m_vRowSums from the snapshot's rows and their weights as they are now.
    void PrepareRowSums();
    // The value bits of a step (its draw taken from apSeeds[m_uSlot] when it draws), for a node
    // whose own percent is at `own` (bOwn: the percent is set); false for a step that leaves its
    // record to the plan entry.
    static bool NewNodeStepBits(const SNewNodeStep& step, const LumBezierSpline::SSamplePoint& own, bool bOwn,
                                SRandomPosition* const* apSeeds, uint32_t& uBits);
    void ApplyPropertyToNode(CNode* pNode, int nValueIndex, const SPropertyRecord& record, LumProperty* pProperty,
                             CSplineProperty* pCurve, SRandomPosition* pPosition, SApplyContext& context);
    void ApplyMultiPropertyToNode(CNode* pNode, int nValueIndex, const SPropertyRecord& record,
                                  SRandomPosition* pPosition, SApplyContext& context);
    // A refitting record's work after its value: the node's control points go when the
    // record's property changed (outside a document's read).
    void RefitHandDrawn(CNode* pNode, LumProperty* pProperty, SApplyContext& context);
    // Row weights of a node; negative weights count as 0.
    void UpdateMaterialSumPerNode(const CNode* pNode, int nRecord, const SPropertyRecord& record,
                                  float& fSum, std::vector<float>& vCumulative) const;
    // Sets negative row weights to 0 (on the GUI thread, before nodes are seeded).
    void CorrectNegativeWeights();
    // The column layout of a row record: asset id column, weight column, row size.
    static void RowColumns(const SPropertyRecord& record, int& nIdColumn, int& nWeightColumn, int& nRowSize);
    bool IsSharedProperty(const LumProperty* pProperty) const;
    bool IsSeedProperty(const LumProperty* pProperty) const;
    bool IsForceGroupProperty(const LumProperty* pProperty) const;
    int FindSlotSeed(const LumProperty* pProperty) const;
    // PlaceChildren's stage for the extensions at the parent's ends.
    void AddExtensionRecords(CNode* pParent, std::vector<SChildPlacement>& vRecords, SRandomPosition& stream) const;
    // The single-child and extension record template.
    SChildPlacement MakeTemplateRecord(CNode* pParent, float fPosition, int32_t nAnchorSource, uint8_t uFlags,
                                       SRandomPosition& stream) const;
    void UpdateMaterialProperty(int nRecord, const AssetChoiceList& vMaterials);
    void UpdateMeshAssetProperty(int nRecord, const AssetChoiceList& vMeshes);
    void UpdateManyMeshAssetProperty(int nRecord, bool bKeep);
    bool RecordsMatchTable(const char* pszContext) const;

    SComputeSettings m_sSettings;
    bool m_bCaptureDeferred = false;
    // One step per record of m_sSettings' new-node plan, taken by the compute's preparation;
    // a snapshot taken since (an edit) sets it aside until the next preparation.
    std::vector<SNewNodeStep> m_vNewNodeSteps;
    std::vector<SNewNodeWrite> m_vNewNodeWrites;
    std::vector<SNewNodeDraw> m_vNewNodeDraws;
    std::vector<SNewNodeDrawGroup> m_vNewNodeDrawGroups;
    std::vector<SNewNodeRun> m_vNewNodeRuns;
    // One value per step: a bits step's bits, every other value 0 without an edit. Each run's
    // records are bits steps and value draws alone, so a node without edits takes all its
    // values from here in one copy, the draws and the runs' end steps written after.
    std::vector<SNodeValue> m_vNewNodeBits;
    bool m_bNewNodeStepsReady = false;
    // The seed slots the drawn steps use (each below SApplyContext::kSeedSlots).
    size_t m_nNewNodeStepSeeds = 0;
    // Per record, taken with the steps: a row record whose weights are the same for every node
    // (none has parent curves) has its running sums from m_uFirst in m_vRowSums, as
    // UpdateMaterialSumPerNode makes them for any node.
    struct SRowSums
    {
        bool m_bShared = false;
        uint32_t m_uFirst = 0;
        float m_fSum = 0.0f;
    };
    std::vector<SRowSums> m_vRowSumsOf;
    std::vector<float> m_vRowSums;
    bool m_bRowSumsReady = false;
    // KeepIdsForRegrow's ids by parent id and place; each is taken once.
    std::map<std::pair<LumGuid, uint32_t>, LumGuid> m_mapRegrownIds;
};

// The free form of a material drop onto a generator's row property.
void AssignAssetToPropertySlots(CGenerator* pGenerator, int32_t nOldId, int32_t nNewId, int nRecord, bool bAll,
                                bool bAppend);

// The application's curve-property factory, handed to multi-properties whose rows hold curves
// (material weights): on a generator, a curve property of the name with one list curve of
// preset shape 1; null for any other container, or when the generator refuses the name. The
// save flag is not used.
LumProperty* CreateCurvePropertyIn(LumPropertyContainer* pContainer, const std::string& name, bool bSave);
