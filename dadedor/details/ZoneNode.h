#pragma once
// CZoneNode: the node kind of the "Zone" generator. A zone is an area set off from its
// parent's attach point, either a flat disc or a mesh asset (the zone mesh) that the zone
// places, scales and orients; the generators linked below it grow their nodes on it. Disc
// children are spread by polar coordinates; mesh children land on candidate triangles picked
// by area, weighed by forces, filtered by the child generator's masks and sunk into the surface.
//
// Files: ZoneNode.cpp (identity, template, values, file data, property rules, small answers,
// handles, export), ZonePlacement.cpp (placing, disc, zone mesh, bounds), ZoneChildPlacement.cpp
// (candidate triangles, attach points, mask tests), ZoneNodeDraw.cpp (overlays and icon, GL).
//
// Threads: the placement runs on one compute worker per zone; FindAttachPoint runs on many
// workers at once and only reads the zone, except for the mask cache, which one named OpenMP
// critical section shared by all zones guards (a node-based map: entries stay valid while
// others are inserted; they are only dropped by a build or DropMaskCache, never during a
// compute's level walk).
#include <array>
#include <cfloat>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "dadedor/node_core/NodeSkin.h"

class CAssets;
class LumPropertyContainer;
struct SMaskAsset;
struct SMeshAsset;

namespace ZoneValue
{
enum : int
{
    MESH_SIZE = 0,
    USE_ACTUAL_SIZE = 1,
    ALIGNMENT = 2,
    HANG = 3,
    UP_ROTATION = 4,
    OUT_ROTATION = 5,
    RIGHT_ROTATION = 6,
    MAX_DISTANCE = 7,
    MIN_DISTANCE = 8,
    EXPONENT = 9,
    DISTANCE = 10,
    ANGLE = 11,
    MESH_ENABLE = 12,
    INCLUDE_IN_MODEL = 13,
    MESHES = 14,
    AO_OFFSET = 15,
    AO_CONTRAST = 16,
    AO_MIN = 17,
    AO_MAX = 18,
    RADIUS = 19,
    FORCE_INFLUENCE = 20,
    ITERATION_SCALE = 21,
    ADAPT_TO_MASKS = 22,
    SURFACE_ADHESION = 23,
    CONSTANT_SINK = 24,
    SLOPE_SINK = 25,
    LEVEL_OF_DETAIL = 26,
    APPLY_WIND = 27,
    AREA_INFLUENCE = 28,
    PLACE_AT_ORIGIN = 29,
    LIGHTMAP_WEIGHT = 30,
    FAN_OUT = 31,
    COUNT = 32
};
}  // namespace ZoneValue

// One candidate triangle of the zone mesh.
struct SZoneTriangle
{
    // Position of the triangle's first index in the skin's index list.
    uint32_t m_uiFirstIndex = 0xFFFF;
    float m_fWeight = -FLT_MAX;
    float m_fArea = 0.0f;
};

// The candidates of one mask list: the masks the ids name (missing ids left out) and the
// triangles that may pass all of them.
struct SZoneMaskEntry
{
    std::vector<const SMaskAsset*> m_vMasks;
    std::vector<SZoneTriangle> m_vTriangles;
    // Running sums of the triangles' areas, for picks weighted by area.
    std::vector<double> m_vCumulativeAreas;
};

// A point the mask tests read: a skin vertex or an interpolated point.
struct SZonePoint
{
    LumVector3 m_vecPosition;
    LumVector3 m_vecNormal;
    float m_afTexCoords[2] = {0.0f, 0.0f};
};

// Result codes of the mask tests.
enum EZoneMaskCode : int
{
    ZONE_MASK_ABOVE = 0,
    ZONE_MASK_BELOW = 1,
    ZONE_MASK_INSIDE = 2
};

class CZoneNode : public TValueTableNode<CZoneNode, ZoneValue::COUNT, 3>
{
public:
    static constexpr int kHandleCount = 6;
    // The disc never gets more segments than this, whatever its radius.
    static constexpr int kMaxDiscSegments = 4096;
    // The count scale and the scaled child count are held below these.
    static constexpr float kMaxCountScale = 1000.0f;
    static constexpr int kMaxScaledCount = 100000;
    // Mesh attempts per candidate triangle, at most.
    static constexpr int kMaxTriesPerCandidate = 64;
    // Skins a model file may give a zone, at most (the "LOD" children present bound it too).
    static constexpr int kMaxFileSkins = 3;
    static const char* const kTemplateMismatchMessage;
    static const char* const kLodBasisMessage;

    CZoneNode();
    ~CZoneNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    void RegisterProperties() override;
    static const std::array<int, ZoneValue::COUNT>& DisplayOrder();

    // ---- Kind answers ----
    // Children of a zone grow like children of the root: branches stand up, are not pruned.
    float GetLength() const override;
    // |max(M, m) - m| + 1 of the generator's distances, held to 1 .. kMaxCountScale.
    float GetCountFactor(const CGenerator* pGenerator) const;
    static float CountScale(float fMax, float fMin);
    // The child count times the scale, held to 0 .. kMaxScaledCount.
    static int ScaledChildCount(int nCount, float fScale);
    // The mean length of the generator's zones, or sqrt(2 pi r^2) of its radius in disc mode.
    static float EstimateGeneratorLength(const CGenerator& generator);
    float GetReferenceLength(const CGenerator* pGenerator) const
    {
        return pGenerator != nullptr ? EstimateGeneratorLength(*pGenerator) : 1.0f;
    }
    // Collection meshes: an included zone mesh is handed to the switched-on collections after
    // its level (FinishLevel, one node at a time); a changed id of the zone's mesh, a force mesh
    // or a collection invalidates the zone.
    void UpdateMaterials()
    {
        m_bCollectionPending = true;
        RequestLevelEnd();
    }
    void FinishLevel();
    // Its zone mesh, its active forces' meshes and its generator's collection ids.
    void GetReadCollectionIds(std::vector<int32_t>& vIds) const;
    bool AcceptsPass(int nPass) const;
    // Ray queries through the zone land on its zone mesh (mesh mode only).
    bool CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float fSearchLength,
                       const std::array<int32_t, 3>* pHint) const;
    bool IsSelectableForEdit(bool bIncludeAncestors) const;
    int32_t GetMeshAssetValue() const { return GetZoneMeshId(); }
    int GetMaterialValueIndex() const { return ZoneValue::MESHES; }
    // No mesh row is no fault: a disc zone, a spike proxy.
    bool AllowsNoMaterial() const { return true; }
    // The library's masks changed (CNodeChanges::OnMasksChanged): empties the mask cache.
    void DropMaskCache();
    void SetColumnOverride(int nIndex, int32_t nValue);
    int32_t GetColumnOverride(int nIndex) const;
    void OnGeneratorAssetsAssigned(NodePropertyTable& vTable);
    // "Lightmap:Weight" of the generator back to 1 with one flat curve.
    void ResetLightmapScalars(NodePropertyTable& vTable);
    // The zone's mesh id: the own id with the override code resolved.
    int32_t GetZoneMeshId() const { return ResolveIntOverride(m_nOwnMeshId, m_aiOverride[0]); }
    // The mesh pane's "add as zone": mesh on, place at origin on, the id into every row's
    // geometry column (one row made when there is none). Nothing for a non-multi property.
    static void AssignMeshAsset(LumProperty* pMeshes, LumProperty* pEnable, LumProperty* pPlaceAtOrigin,
                                int32_t nMeshId);
    void AssignMeshAsset(int32_t nMeshId, NodePropertyTable& vTable);

    // ---- Property rules and file data ----
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors);
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    // The skin count a file's "LODs" element asks for, bounded by the "LOD" children present
    // and kMaxFileSkins; 1 without one, and for a negative count.
    static int FileSkinCount(int nCount, int nLodChildren);

    // ---- LOD basis (per generator: largest and smallest "Meshes:Size") ----
    void StoreLodBasis(CGenerator* pGenerator, float fLargest, float fSmallest);
    const std::array<float, 2>* GetLodBasis(const CGenerator* pGenerator) const;

    // ---- Placement (ZonePlacement.cpp) ----
    void AttachToParent();
    void BuildGeometry();
    void PlaceOnParent();
    void BuildDisc();
    void BuildZoneMesh();
    void BuildZoneMesh(const SMeshAsset* pMesh, bool bCollection);
    void UpdateBounds();
    void UncullSubtree();
    static int DiscSegmentCount(float fRadius);
    // The LOD row to read: from the curve value, clamped to the mesh's rows that have
    // vertices; -1 for an empty skin (a negative curve value, or no rows).
    static int ChooseMeshLod(float w, const SMeshAsset* pMesh);
    // The distance d of the centre from the attach point, before the size scalar and radius.
    static float ZoneDistance(float fLargest, float fSmallest, float fDistance, float fExponent);
    // Turns the frame about the world axis normalise(z x up) by fAngle; about the frame's X
    // axis when the cross product is zero (a zone facing straight down).
    static void TurnTowardUp(LumMatrix3& frame, float fAngle);

    // ---- Child placement (ZoneChildPlacement.cpp) ----
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag);
    void WeighTriangles();
    // Weighs with given per-triangle force sums (tests and forces-free builds pass none).
    void WeighTriangles(bool bForceActs, const std::vector<LumVector3>* pForceSums);
    static void SumAreas(const std::vector<SZoneTriangle>& vTriangles, std::vector<double>& vSums);
    bool FindMeshAttachPoint(float a, float b, LumVector3& vecPosition, LumMatrix3& matFrame, uint32_t uiSeedId,
                             const std::vector<int32_t>& vMaskIds, CAssets* pAssets);
    // The entry of the mask list (built and inserted under the shared critical section).
    const SZoneMaskEntry& FindMaskEntry(const std::vector<int32_t>& vMaskIds, CAssets* pAssets);
    void BuildMaskCandidates(const std::vector<int32_t>& vMaskIds, CAssets* pAssets, SZoneMaskEntry& entry) const;
    bool TriangleMayPassMask(const SZoneTriangle& triangle, const LumVector3& Zf, const SMaskAsset& mask) const;
    bool MaskCodeAtVertex(uint32_t uiVertex, const LumVector3& Zf, const SMaskAsset& mask, int& nCode,
                          SRandomPosition* pRandom, bool bAnchor) const;
    bool PassesTerrainMask(const SZonePoint& point, const LumVector3& Zf, const SMaskAsset& mask, int* pCode,
                           SRandomPosition* pRandom, bool bAnchor) const;
    bool PassesTexcoordMask(const SZonePoint& point, const SMaskAsset& mask, int* pCode,
                            SRandomPosition* pRandom) const;
    bool PassesImageMask(const SZonePoint& point, const SMaskAsset& mask, int* pCode, SRandomPosition* pRandom) const;
    // The test of the mask's type at a point of an attempt, inverted for an exclusive mask.
    bool PassesMaskAtPoint(const SZonePoint& point, const LumVector3& Zf, const SMaskAsset& mask,
                           SRandomPosition& random) const;
    size_t GetMaskCacheSize() const { return m_mapMaskCache.size(); }

    // ---- Output ----
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    // Mesh mode: the zone mesh under kind 0 (wind applied) or 15; disc mode: outline and fill
    // under kinds 16 and 17.
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    // True when the zone gives the view nothing now: hidden, unplaced, or an overlay-only zone
    // during the occlusion pass, an off-screen render or the held-key preview.
    bool IsSkippedForDrawing() const;
    void CollectSkins(std::vector<CNodeSkin*>& vSkins);
    void AddToExportGeometry(CTreeGeometry& geometry);
    // Zones add no export instance; with the world-building bit they widen the extents.
    void GrowExportExtents(LumBoundingBox& box) const;
    void FillManipulators(std::vector<SPropertyHandle>& vHandles);
    void AppendHandles(std::vector<SPropertyHandle>& vHandles);
    // GL (ZoneNodeDraw.cpp): the normal lines of a selected zone mesh.
    void DrawZoneOverlays(int nLod, bool bNormals);
    static void BindZoneIcon(bool bMeshMode);

    // ---- Values ----
    // The profile curve of value n, with its row's preset (1 for none) where the generator has no curve.
    SLeafCurve GetCurve(int nIndex) const;
    bool IsMeshMode() const { return m_bMeshMode; }
    int32_t GetZoneMaterialId() const;

    // ---- State ----
    int32_t m_nOwnMeshId = 0;
    int32_t m_nMaterialId = 0;
    int32_t m_aiOverride[2] = {0, 0};
    LumVector3 m_vecCentre;
    float m_fDistance = 0.0f;
    float m_fRadius = 1.0f;
    float m_fAreaMeasure = 6.2831855f;
    std::vector<CNodeSkin> m_vZoneSkins;
    float m_afHeightRange[2] = {FLT_MAX, -FLT_MAX};
    std::vector<SZoneTriangle> m_vCandidates;
    std::vector<double> m_vCumulativeAreas;
    std::map<std::vector<int32_t>, SZoneMaskEntry> m_mapMaskCache;
    std::map<const CGenerator*, std::array<float, 2>> m_mapLodBasis;
    float m_afBasePlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    CNodeSkin m_cDiscOutline;
    CNodeSkin m_cDiscFill;
    bool m_bMeshMode = false;
    bool m_bCollectionMesh = false;
    bool m_bForceActs = false;
    bool m_bCollectionPending = false;

    using CNode::m_fAbsoluteStartPercent;
    using CNode::m_fAngleStartPercent;
    using CNode::m_fParentRadius;
    using CNode::m_fRelativeStartPercent;
    using CNode::m_matFrame;
    using CNode::m_ucStateFlags;
    using CNode::m_uiSeedId;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;
};

// The Zone kind's descriptor (ZoneNode.cpp).
const SNodeKind& ZoneKind();
