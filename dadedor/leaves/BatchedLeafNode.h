#pragma once
// CBatchedLeafNode: the node kind of the "BatchedLeaf" generator ("Batched Leaf"). A batched
// generator owns exactly one node of this kind, its batch node, which holds every leaf of the
// generator: leaves are placed into buckets and, inside a bucket, built into one skin per leaf
// type, so that the generator computes, draws, exports and collides all its leaves as one node.
//
// Files: BatchedLeafNode.cpp (identity, template, rules, tabs, handles, small answers),
// BatchedLeafGenerate.cpp (leaf types, buckets, placement, season, type pick),
// BatchedLeafBuild.cpp (the parallel build and the per-leaf shaping), BatchedLeafExport.cpp
// (export chunks, leaf records, collision entries, statistics, picking),
// BatchedLeafNodeDraw.cpp (render buffers, GL layer).
//
// Results never depend on the thread count: a parent goes to bucket (parent index mod bucket
// count), every leaf draws its random values from its own placement, and the records that the
// export and the collision pass read are sorted by (parent index, placement) first.
//
// Threads: Generate and the builds run OpenMP loops over the buckets; each iteration writes
// only its own bucket. Everything else runs on the calling thread. Render buffers are made by
// the display side (BatchedLeafNodeDraw.cpp); generation, export and collision need no GL.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumBezierSpline.h"

class CMeshRenderBuffer;
class CSplineProperty;
struct SMeshAsset;
struct SMeshLod;

// Value indices of the 58 batched-leaf values (the record table is in BatchedLeafNode.cpp).
namespace BatchedLeafValue
{
enum : int
{
    USE_ACTUAL_SIZE = 0,
    SIZE = 1,
    FLIP = 2,
    WELD = 3,
    TYPE = 4,
    LOCAL_SKY_INFLUENCE = 5,
    LOCAL_FOLD = 6,
    LOCAL_ALIGN = 7,
    LOCAL_FACE = 8,
    SENSITIVITY_PARENT_AMOUNT = 9,
    SENSITIVITY_SKY = 10,
    FINAL_UP = 11,
    FINAL_RIGHT = 12,
    FINAL_OUT = 13,
    DEFORM_FOLD = 14,
    DEFORM_CURL = 15,
    DEFORM_SCALE_X = 16,
    DEFORM_SCALE_Y = 17,
    DEFORM_SCALE_Z = 18,
    VERTEX_AMOUNT = 19,
    VERTEX_NOISE = 20,
    PARENT_PUFFINESS_AMOUNT = 21,
    PUFFINESS = 22,
    AO_BIAS = 23,
    WIND_SCALAR = 24,
    WIND_GROUP = 25,
    SEASON_START_OFFSET = 26,
    SEASON_TIME_SCALE = 27,
    SEASON_DROP_TIME = 28,
    SEASON_DROOP = 29,
    SEASON_CURL = 30,
    SEASON_FOLD = 31,
    FALLEN_GROUND_DURATION = 32,
    FALLEN_SPREAD = 33,
    FALLEN_FLATTEN = 34,
    FALLEN_SLOPE_LIMIT = 35,
    FALLEN_JUMBLE = 36,
    MESH_LOD = 37,
    COLLISION_WEIGHT = 38,
    COLLISION_PIVOT_THRESHOLD = 39,
    COLLISION_STYLE = 40,
    COLLISION_TAKE_PARENT = 41,
    CROSS = 42,
    SIZE_INCREASE = 43,
    RED_STYLE = 44,
    RED_VALUE = 45,
    GREEN_STYLE = 46,
    GREEN_VALUE = 47,
    BLUE_STYLE = 48,
    BLUE_VALUE = 49,
    MESH_COLOR_CONTRIBUTION = 50,
    DEFORM_TWIST = 51,
    LIGHTMAP_WEIGHT = 52,
    SENSITIVITY_PARENT_ANCHOR = 53,
    PARENT_PUFFINESS_ANCHOR = 54,
    MESH_COLOR_STYLE = 55,
    LOCAL_UNIFICATION = 56,
    FIX_WINDING = 57,
    COUNT = 58
};
}  // namespace BatchedLeafValue

// One combination of material and cutout mesh that a leaf can take.
struct SLeafType
{
    int32_t m_nMaterialId = 0;
    int32_t m_nMeshId = -3;
    // The row's Weight column; not owned (the generator's property).
    CSplineProperty* m_pWeightProperty = nullptr;
    int32_t m_nBackMaterialId = 0;
    int32_t m_nSecondMeshId = 0;
    int32_t m_nReserved = -1;
    // Flat at 1 (so that it never culls a leaf) and the material choice's season curve.
    LumBezierSpline m_firstSeasonCurve;
    LumBezierSpline m_secondSeasonCurve;
    float m_fWeight = 1.0f;
    uint32_t m_uiVertexCount = 1;
};

// The geometry of one leaf type within one bucket. A copy-constructed record is empty (as a
// new one); assignment copies skins, counters, anchors, bounds and render id. The render
// buffers are made and filled by the display side (null until then).
struct SLeafTypeGeometry
{
    SLeafTypeGeometry();
    SLeafTypeGeometry(const SLeafTypeGeometry&);
    SLeafTypeGeometry& operator=(const SLeafTypeGeometry& other);
    ~SLeafTypeGeometry();
    // Empties both skins (storage kept), zeroes the counters and anchors, empties the bounds.
    void Reset();
    bool BoundsValid() const;

    CNodeSkin m_cFront;
    std::unique_ptr<CMeshRenderBuffer> m_pFrontBuffer;
    CNodeSkin m_cBack;
    std::unique_ptr<CMeshRenderBuffer> m_pBackBuffer;
    int32_t m_nAssigned = 0;
    int32_t m_nBuilt = 0;
    int32_t m_nFailed = 0;
    LumVector3 m_vecSensitivityAnchor;
    LumVector3 m_vecPuffinessAnchor;
    float m_afBounds[6];
    int32_t m_nRenderId = 0;
};

// One leaf of a bucket: its placement as the generator made it and what generation adds.
struct SBatchedLeaf
{
    static constexpr uint8_t CULLED = 0x01;
    static constexpr uint8_t PARENT_GENERATION = 0x02;
    static constexpr uint8_t FALLEN = 0x04;
    static constexpr uint8_t GONE = 0x08;

    SChildPlacement m_sPlacement;
    CNode* m_pParent = nullptr;
    // Index of the parent in the parent generator's node list, and of the placement among
    // the parent's placements: the order of export and collision.
    uint32_t m_uiParentIndex = 0;
    uint32_t m_uiOrdinal = 0;
    int32_t m_nType = -1;
    float m_fSeason = 0.0f;
    uint8_t m_ucFlags = 0;
};

struct SLeafBucket
{
    std::vector<SBatchedLeaf> m_vLeaves;
    std::vector<SLeafTypeGeometry> m_vTypes;
};

// One built leaf, as the export and the leaf records read it.
struct SBatchedLeafRecord
{
    const SBatchedLeaf* m_pLeaf = nullptr;
    SLeafTypeGeometry* m_pGeometry = nullptr;
    const SLeafType* m_pType = nullptr;
    LumVector3 m_vecPosition;
    LumMatrix3 m_matFrame;
    float m_fSize = 0.0f;
    int32_t m_nFirstVertex = 0;
    int32_t m_nVertexCount = 0;
    int32_t m_nFirstTriangleIndex = 0;
    int32_t m_nTriangleIndexCount = 0;
    int32_t m_nFirstQuadIndex = 0;
    int32_t m_nQuadIndexCount = 0;
    int32_t m_nLod = 0;
    int32_t m_nMeshId = 0;
    int32_t m_nMeshLevel = 0;
    int32_t m_nBucket = 0;
};

class CBatchedLeafNode : public TValueTableNode<CBatchedLeafNode, BatchedLeafValue::COUNT, 0>
{
public:
    static const char* const kTemplateMismatchMessage;
    static const char* const kNoMaterialMessage;
    static constexpr int kHandleCount = 14;

    CBatchedLeafNode();
    ~CBatchedLeafNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    // {6C8E8170-9CE2-4389-BAD4-D7313A3DA3A8}, also the type id.
    LumTypeId GetClassId() const override { return GetTypeId(); }
    // Slot 0, "Random Seeds:Leaves".
    SRandomPosition* GetSeedIndex(int nSlot) override;
    void RegisterProperties() override;
    static const std::array<int, BatchedLeafValue::COUNT>& DisplayOrder();

    // ---- File data: the batch keeps none (its leaves are generated) ----
    void SaveXml(LumMasterXMLInterface&) override {}
    void LoadXml(LumMasterXMLInterface&) override {}

    // ---- Property rules, tabs, hooks ----
    // "Vertex Color:" properties show only while the model computes vertex colours.
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors) override;
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override;
    void GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable& vTable) override;
    void ResetLightmapScalars(NodePropertyTable& vTable) override;
    // The wind wizard's row: group 0 or 1 into "Wind:Group", with "Wind:Scalar" preset 1 for
    // group 1 and a curve rising from 0.8 for group 0; a group above 1 zeroes the scalar's
    // value instead. Batched leaves keep their curve value when stationary: no wind-curve index.
    void OnGeneratorProperties(NodePropertyTable& vTable, int nGroup, int nFlag) override;
    bool IsLeafLike(const NodePropertyTable&) const override { return true; }
    void ForEachChildResetValues2() override;
    // False for "Knock out others only" and "Nothing".
    bool CanBeKnockedOut() const;
    void AddManipulators(std::vector<SPropertyHandle>&) override {}
    int GetPropertyHandleMode(bool, CNode*, int) const override { return 1; }
    // Fourteen records from the node's first handle index: eleven property rings and three
    // menu buttons; a list too short gets the warning and stays partly filled.
    void FillManipulators(std::vector<SPropertyHandle>& vHandles) override;

    // ---- Kind answers ----
    bool UsesMeshCollections() const override { return false; }

    // ---- Generation (BatchedLeafGenerate.cpp) ----
    // Rebuilds the leaf types, the buckets and all geometry (the kind's batches capability).
    void Generate();
    void BuildBatchGeometry() { BuildLeavesParallel(nullptr); }
    void BuildLeafTypeTable();
    // Buckets for T threads: 24 rounded up to a multiple of T (at least T).
    static int BucketCount(int nThreads);
    // The leaf's season value; sets fallen and gone.
    float ComputeSeasonState(const SBatchedLeaf& leaf, SRandomPosition* pRandom, bool& bFallen, bool& bGone) const;
    // The value of a generator property for one leaf (the property at nIndex when pProperty is null).
    float EvaluateLeafProperty(int nIndex, SRandomPosition* pRandom, float fPosition, float fAngle,
                               const CNode* pParent, const CSplineProperty* pProperty = nullptr) const;
    float LeafValue(int nIndex, SRandomPosition* pRandom, const SBatchedLeaf& leaf) const;
    // 0, 1 or 2 for the model's level-of-detail value, or -2 (the default mesh).
    int ChooseMeshLod(bool bAllowDefault) const;
    static int ChooseMeshRow(float c, bool bAllowDefault);
    // The index k of the first running sum with C[k] >= total x r, or -1 (empty or zero total).
    static int PickWeighted(const std::vector<float>& vWeights, float r);

    // ---- Building (BatchedLeafBuild.cpp) ----
    // Rebuilds every type geometry of every bucket; with pOut also one record per built leaf,
    // sorted by (parent index, placement). Sets the node's bounds.
    void BuildLeavesParallel(std::vector<SBatchedLeafRecord>* pOut);
    // The triangle (and quad) indices of nCount consecutive leaves of the level.
    void BuildLeafIndices(const SMeshLod& lod, CNodeSkin& skin, int nCount, bool bFlip,
                          const std::vector<uint32_t>& vFlipBits, bool bFixWinding) const;
    // The mesh of an id: the model's default simple leaf for -3, the library's, or null.
    const SMeshAsset* FindMesh(int32_t nId) const;

    // ---- Export, records, collision, statistics, picking (BatchedLeafExport.cpp) ----
    void AddToExportGeometry(CTreeGeometry& geometry) override;
    void CollectLeafPlacements(std::map<std::string, std::vector<float>>& mapOut);
    void ApplyCollisionPass(void* pPassData, bool bRestore) override { CollideLeaves(pPassData, bRestore); }
    void CollideLeaves(void* pPassData, bool bRestore);
    // The built leaves of every bucket with thousands separators ("1,234,567").
    std::string GetBatchSummary() const { return DescribeNodeCount(); }
    std::string DescribeNodeCount() const;
    // The material id (and 4) of the entry that carries the pick id.
    bool LookupPickedGeometry(int nLod, int32_t nId, int32_t& nFirst, int32_t& nSecond) const;
    void AddStatistics(int64_t& nModelCount, int64_t& nSelectionCount, int32_t& nModelPrimitive,
                       int32_t& nSelectionPrimitive, LumBoundingBox& modelBounds, LumBoundingBox& selectionBounds) const;

    // The geometry kind the batch draws and counts under: 10 for "Wind:Group" "2", else 8.
    int GetRenderKind() const;

    // ---- Drawing (BatchedLeafNodeDraw.cpp in the GL layer; GUI thread) ----
    // Makes every skin with content drawable through its render buffer and uploads them.
    void BuildBatchRenderData();
    void UploadVertices();
    // Draws the batch for one render pass of the generator (0 shaded, 1 and 8 the selection,
    // 2 and 9 the edited object, 3 pick, 4 shadow map, 7 wire overlay): nothing while the model
    // hides leaf meshes, nor in passes 1 and 8 while the generator is not selected. The pick
    // pass numbers every drawable front buffer from uiPickCounter. Shaded drawing of a selected
    // generator adds the vertex frames and anchor crosses the draw flags ask for.
    void Draw(int nPass, uint32_t& uiPickCounter);

    // ---- State ----
    std::vector<SRandomPosition> m_vSeedStates;
    std::vector<SLeafBucket> m_vBuckets;
    std::vector<SLeafType> m_vTypes;
    bool m_bRenderDataStale = false;
    float m_fLeafSize = 1.0f;

private:
    CSplineProperty* CurveProperty(int nIndex) const;
    LumProperty* Property(int nIndex) const;
    // One leaf of the build (the per-leaf shaping); false when it built nothing.
    struct SBuildInputs;
    struct SBuildCursor;
    bool BuildOneLeaf(const SBuildInputs& in, SBatchedLeaf& leaf, SLeafTypeGeometry& geometry, const SMeshAsset& mesh,
                      const SMeshLod& lod, float fWidth, SBuildCursor& cursor, std::vector<SBatchedLeafRecord>* pOut,
                      int nBucket) const;

    // The stages of one leaf's build (BatchedLeafBuild.cpp).
    struct SLeafShaping;
};

// The BatchedLeaf kind's descriptor (BatchedLeafNode.cpp).
const SNodeKind& BatchedLeafKind();
