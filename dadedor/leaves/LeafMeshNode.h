#pragma once
// CLeafMeshNode: the node kind of the "Leaf Mesh" generator. Each node is one leaf built from
// a mesh asset: it attaches to its parent, orients itself (local orientation, sensitivity,
// final adjustments, forces, weld, fallen-leaf landing), deforms a copy of the chosen mesh
// level into its skins and offers them to the render caches, the export, the leaf-collision
// pass and the children that grow on its mesh anchors.
//
// The class keeps one static property template of 89 records shared by every leaf-mesh node
// and the template node (RegisterProperties builds it once, on the GUI thread, before any
// compute). Files: LeafMeshNode.cpp (identity, values, rules, hooks), LeafMeshProperties.cpp
// (the template), LeafMeshLod.cpp (handles, levels of detail, render cache, season),
// LeafMeshPlacement.cpp (attachment and child services, collision, export),
// LeafMeshOrient.cpp, LeafMeshBuild.cpp, LeafMeshGrowth.cpp, LeafMeshNodeDraw.cpp (GL drawing).
//
// Ownership: the node owns its level records, growth and weld records. Threads: one compute
// thread per node at a time; the compute writes only the node's own members and reads its
// parent, the assets, the curves and the random table. The queries children ask (anchors,
// wind reference, colour, growth) only read the built node. Failures are node messages.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/leaves/MeshLeafNode.h"
#include "dadedor/leaves/LeafValues.h"
#include "dadedor/leaves/TwoSkinLod.h"
#include "dadedor/node_core/Node.h"

class LumBezierSpline;
struct SMeshAsset;
struct SMeshLod;
struct STimelineSettings;

// Value indices of the 89 leaf-mesh values (the record table is in LeafMeshProperties.cpp).
namespace LeafMeshValue
{
enum : int
{
    SIZE = 0,
    USE_ACTUAL_SIZE = 1,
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
    VERTEX_SEED = 21,
    PARENT_PUFFINESS_AMOUNT = 22,
    PUFFINESS = 23,
    WIND_SCALAR = 24,
    WIND_GROUP = 25,
    GROWTH_SPEED_SCALE = 26,
    GROWTH_ORIENTATION_STYLE = 27,
    GROWTH_ORIENTATION = 28,
    GROWTH_CURL = 29,
    GROWTH_FOLD = 30,
    GROWTH_START = 31,
    GROWTH_STYLE = 32,
    GROWTH_OFFSET = 33,
    GROWTH_SIZE = 34,
    SEASON_START_OFFSET = 35,
    SEASON_TIME_SCALE = 36,
    SEASON_DROP_TIME = 37,
    SEASON_DROOP = 38,
    SEASON_CURL = 39,
    SEASON_FOLD = 40,
    FALLEN_GROUND_DURATION = 41,
    FALLEN_SPREAD = 42,
    FALLEN_FLATTEN = 43,
    FALLEN_SLOPE_LIMIT = 44,
    FALLEN_JUMBLE = 45,
    LIGHTMAP_WEIGHT = 46,
    WIND_SEED = 47,
    MESH_LOD_OFFSET = 48,
    MESH_LOD = 49,
    COLLISION_STYLE = 50,
    COLLISION_TAKE_PARENT = 51,
    COLLISION_WEIGHT = 52,
    COLLISION_PIVOT_THRESHOLD = 53,
    CROSS = 54,
    SIZE_INCREASE = 55,
    DYNAMIC_LOD_MESH_INDEX = 56,
    DYNAMIC_LOD_WEIGHT = 57,
    DYNAMIC_LOD_SCALE_FACTOR = 58,
    RED_STYLE = 59,
    RED_VALUE = 60,
    GREEN_STYLE = 61,
    GREEN_VALUE = 62,
    BLUE_STYLE = 63,
    BLUE_VALUE = 64,
    MESH_COLOR_CONTRIBUTION = 65,
    DEFORM_TWIST = 66,
    COLLISION_SPHERE_THRESHOLD = 67,
    LIGHTING_UP = 68,
    LIGHTING_OUT = 69,
    LIGHTING_RIGHT = 70,
    FIX_WINDING = 71,
    LIGHTING_UNIFY = 72,
    LOCAL_UNIFICATION = 73,
    SENSITIVITY_PARENT_ANCHOR = 74,
    PARENT_PUFFINESS_ANCHOR = 75,
    MESH_COLOR_STYLE = 76,
    WOBBLE_AMOUNT = 77,
    WOBBLE_FREQUENCY = 78,
    GROWTH_NOISE_SEED = 79,
    SPEED_NOISE_AMOUNT = 80,
    SPEED_NOISE_FREQUENCY = 81,
    GROWTH_SMOOTHING = 82,
    LIGHTING_SMOOTH = 83,
    COLLISION_REMOVE_DESCENDANTS = 84,
    COLLISION_IGNORE_PARENT = 85,
    PERCENT_OF_PARENT = 86,
    WIND_LOCK_TO_PARENT = 87,
    WIND_CROSS = 88,
    COUNT = 89
};
}  // namespace LeafMeshValue

// Options of "Collision:Style".
enum ELeafCollisionStyle
{
    LEAF_COLLIDE_EVERYTHING = 0,
    LEAF_COLLIDE_IGNORE_SIBLINGS = 1,
    LEAF_COLLIDE_KNOCK_OUT_OTHERS_ONLY = 2,
    LEAF_COLLIDE_NOTHING = 3
};

// The growth record of one leaf, present while the model's timeline animates growth.
struct SLeafMeshGrowthState
{
    float m_fPositionOnParent = 0.0f;
    float m_fAngleOnParent = 0.0f;
    LumMatrix3 m_matFinalFrame;
    LumMatrix3 m_matAttachFrame;
    // Final frame x inverse(attach frame).
    LumMatrix3 m_matRelativeFrame;
    float m_fStartTime = 0.0f;
    LumVector3 m_vecAttachPoint;
    float m_fFinalSize = 0.0f;
    float m_fCurlOffset = 0.0f;
    float m_fFoldOffset = 0.0f;
    // Unit vector and distance from the attach point to the final leaf position.
    LumVector3 m_vecOffsetDirection;
    float m_fOffsetDistance = 0.0f;
    LumMatrix3 m_matInverseFinalFrame;
    // The node was selectable for editing at the last build.
    bool m_bVisible = false;
    float m_fEndValue = 0.0f;
    float m_fGrowthFraction = 0.0f;
    bool m_bFollowsParent = false;
};

// The parent's growth as a leaf reads it (from CNode::GetGrowthState).
struct SLeafParentGrowth
{
    bool m_bGrowing = false;
    float m_fFraction = 1.0f;
    float m_fCurrentLength = 0.0f;
    float m_fFinalLength = 0.0f;
    float m_fSpeed = 1.0f;
    float m_fStartTime = 0.0f;
    float m_fScale = 1.0f;
    bool m_bAttachMode = false;
    float m_fEndValue = 0.0f;
};

// The timeline values the leaf growth reads, from STimelineSettings.
struct SLeafTimeline
{
    bool m_bGrowth = false;
    float m_fDistanceUnit = 0.1f;
    float m_fSpeedUnit = 0.01f;
    float m_fLength = 300.0f;
    float m_fNow = 0.0f;

    static SLeafTimeline From(const STimelineSettings& timeline);
};

class CLeafMeshNode : public TMeshLeafNode<CLeafMeshNode, LeafMeshValue::COUNT, LeafMeshValue::WIND_SCALAR,
                                           LeafMeshValue::LIGHTMAP_WEIGHT>
{
public:
    // Leaf flags (m_ucLeafFlags).
    static constexpr uint8_t LEAF_MIRRORED = 0x01;
    static constexpr uint8_t LEAF_WELD = 0x02;
    static constexpr uint8_t LEAF_SECOND_SKIN = 0x04;
    static constexpr uint8_t LEAF_OTHER_SIDE = 0x08;
    static constexpr uint8_t LEAF_FALLEN = 0x10;
    static constexpr uint8_t LEAF_WINDING_REVERSED = 0x20;
    static constexpr uint8_t LEAF_GROWTH_BUILD = 0x40;
    static constexpr uint8_t LEAF_KEPT = 0x80;
    // The registrars of the record table, in their registration order.
    enum ERegistrar
    {
        REG_LEAVES = 0,
        REG_ORIENTATION,
        REG_SENSITIVITY,
        REG_ADJUSTMENTS,
        REG_DEFORMATION,
        REG_LIGHTING,
        REG_WIND,
        REG_GROWTH,
        REG_SEASON,
        REG_LIGHTMAP,
        REG_COLLISION,
        REG_DYNAMIC_LOD,
        REG_VERTEX_COLOR,
        REG_COUNT
    };
    // "<alert>" text of a template whose record count is not 89.
    static const char* const kTemplateMismatchMessage;
    static const char* const kAnchorOutOfBoundsMessage;
    // A node's eight in-view handles.
    static constexpr int kHandleCount = 8;

    CLeafMeshNode();
    ~CLeafMeshNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    LumTypeId GetClassId() const override;
    // Builds the template once; later calls return at once.
    void RegisterProperties() override;
    static void RegisterLeavesProperties();
    static void RegisterOrientationProperties();
    static void RegisterSensitivityProperties();
    static void RegisterAdjustmentProperties();
    static void RegisterDeformationProperties();
    static void RegisterLightingProperties();
    static void RegisterWindProperties();
    static void RegisterGrowthProperties();
    static void RegisterSeasonProperties();
    static void RegisterLightmapProperties();
    static void RegisterCollisionProperties();
    static void RegisterDynamicLodProperties();
    static void RegisterVertexColorProperties();
    // The display order (value indices, first shown first).
    static const std::array<int, LeafMeshValue::COUNT>& DisplayOrder();
    // The record index of an older file's value order: 0-8 stay, 9 and 10 are dropped, 11-23
    // move down by 2, 24 and 25 are dropped, from 26 on down by 4. Anything that would not name
    // one of the 89 values (negative, or above 92) is dropped (-1).
    static int MapLegacyValueIndex(int nOrder);
    int GetValueIndexByOrder(int nOrder) const override { return MapLegacyValueIndex(nOrder); }

    // ---- Property rules, tabs, template hooks ----
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors) override;
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override;
    void GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable& vTable) override;
    // The tabs, with "Gen" first while generators are edited.
    static void FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited);
    void ResetWindCurves(NodePropertyTable& vTable) override;
    // The wind wizard's row: group 0 or 1 into "Wind:Group" with "Wind:Scalar" preset 4 or 1;
    // a group above 1 zeroes the scalar's value instead (the flag is ignored).
    void OnGeneratorProperties(NodePropertyTable& vTable, int nGroup, int nFlag) override;
    bool IsLeafLike(const NodePropertyTable&) const override { return true; }
    int GetWindCurveIndex() const override { return LeafMeshValue::WIND_SCALAR; }
    void ApplyGrowthWizard(NodePropertyTable& vTable, bool bReveal);
    void ApplyGrowthWizard(NodePropertyTable& vTable, bool bReveal, int) override { ApplyGrowthWizard(vTable, bReveal); }
    static int GetWindScalarIndex() { return LeafMeshValue::WIND_SCALAR; }

    // ---- Choices (TMeshLeafNode has the choice override, column 0) ----
    int32_t GetMeshAssetValue() const override { return m_nMeshId; }
    int GetMaterialValueIndex() const override { return LeafMeshValue::TYPE; }
    void CollectMaterialIds(std::set<int32_t>& setIds) override;
    bool IsWindingReversed() const { return (m_ucLeafFlags & LEAF_WINDING_REVERSED) != 0; }
    // The season value that material choices see; a leaf is dropped by its own season state,
    // never by the material draw.
    void EvaluateSeason(float& fSeason, bool& bDropped) const override;

    // ---- Kind answers ----
    bool UsesMeshAnchors() const { return true; }
    // Centre (the leaf position) and radius (size / 3).
    void GetBoundingSphere(LumVector3& vecCentre, float& fRadius) const;
    // False for "Knock out others only" and "Nothing".
    bool CanBeKnockedOut() const;
    void ClearGeometryRecursive() override;
    // The collision pass removed the leaf: it stays removed in growth frames, and so do the
    // descendants its removal clears ("Collision:Remove descendants").
    void MarkCollisionChanged() override;
    // Raises the maximum to the node's largest box extent, then asks the children.
    void GrowMaxExtent(float& fMaximum);

    // ---- Placement and child services (LeafMeshPlacement.cpp) ----
    void AttachToParent() override;
    void ComputeLeafBounds();
    void PlaceOnMeshAnchors(std::vector<SChildPlacement>& vPlacements, CGenerator* pGenerator, uint32_t uiSeedKey,
                            float fFirst, float fLast, int nRestriction);
    // The point and frame of the anchor nAnchorIndex of the chosen mesh level (-1 asks the
    // parent). False when the leaf has no usable mesh or the anchor is out of bounds (node
    // message).
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag);
    // FindAttachPoint with scratch outputs (the leaf's form of the part-grown attachment).
    bool GetSpineFrameAt(float fFraction, float fAngle, int nAnchorIndex, LumVector3& vecPoint, LumMatrix3& matFrame,
                         LumVector3& vecSpeed) const;
    void GetWindReference(int nAnchorIndex, bool bWithWeight, LumVector3& vecPoint, float& fWeight,
                          uint32_t& uiWord) const override;
    void GetAnchorColor(float afColor[3], float fPosition, int nAnchorIndex, bool bAttachMode,
                        const LumVector3& vecPoint) const override;
    void GetGrowthState(SNodeGrowthState& state) const override;
    bool FindClosestTriangle(const LumVector3& vecA, const LumVector3& vecB, float& fDistance,
                             uint32_t& uiIndex);
    // The collision entry's box: the box of the placed vertices, its pivot size the largest
    // extent times "Collision:Pivot threshold".
    static constexpr SMeshLeafCollisionRecords kCollisionRecords{
        LeafMeshValue::COLLISION_STYLE, LeafMeshValue::COLLISION_TAKE_PARENT, LeafMeshValue::COLLISION_WEIGHT,
        LeafMeshValue::COLLISION_SPHERE_THRESHOLD};
    void FinishCollisionEntry(SLeafCollisionEntry& entry, const LumBoundingBox& box) const;
    void AddToExportGeometry(CTreeGeometry& geometry) override;
    // Appends centre, attachment frame and radius (13 floats) under the material's name (the
    // generator's name for material 0).
    void CollectLeafPlacements(std::map<std::string, std::vector<float>>& mapOut);

    // ---- Levels of detail, handles, season (LeafMeshLod.cpp) ----
    void FillManipulators(std::vector<SPropertyHandle>& vHandles) override;
    // A further level's meshes, from the leaf's frame and season at the level's value.
    void BuildLodMesh(STwoSkinLod& record, float fLodValue)
    {
        BuildLeafMeshes(m_nMeshId, record, fLodValue, m_matLeaf, m_fSeasonTime, m_vecGroundNormal, LumVector3{});
    }
    // The value indices the shared code reads; a level scaled to nothing stays.
    static constexpr SMeshLeafValueRecords kValueRecords{
        LeafMeshValue::WIND_GROUP, LeafMeshValue::WIND_SEED, LeafMeshValue::DYNAMIC_LOD_SCALE_FACTOR,
        {LeafMeshValue::RED_STYLE, LeafMeshValue::GREEN_STYLE, LeafMeshValue::BLUE_STYLE},
        {LeafMeshValue::RED_VALUE, LeafMeshValue::GREEN_VALUE, LeafMeshValue::BLUE_VALUE},
        LeafMeshValue::MESH_COLOR_CONTRIBUTION, LeafMeshValue::MESH_COLOR_STYLE,
        LeafMeshValue::PARENT_PUFFINESS_AMOUNT, LeafMeshValue::PARENT_PUFFINESS_ANCHOR, LeafMeshValue::PUFFINESS, LeafMeshValue::FIX_WINDING,
        LeafMeshValue::VERTEX_SEED, LeafMeshValue::VERTEX_AMOUNT, LeafMeshValue::VERTEX_NOISE,
        {LeafMeshValue::DEFORM_SCALE_X, LeafMeshValue::DEFORM_SCALE_Y, LeafMeshValue::DEFORM_SCALE_Z}, true};
    // Registers the level's skins in the generator's render cache: kind 8 (wind group "1") or
    // 10 (group "2"), the back copy with the back material. Nothing for a hidden, deleted,
    // culled or invisible node, another column's node or an excluded level.
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount) override;
    // Appends the level's first skin and, when in use, its back copy; nothing when the node or
    // its generator is hidden, the node deleted or culled, or the level excluded.
    void CollectLodSkins(int nLod, std::vector<CNodeSkin*>& vSkins);
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut) override { CollectLodSkins(nLod, vOut); }
    float GetDynamicLodWeight() const { return GetFloatValue(LeafMeshValue::DYNAMIC_LOD_WEIGHT); }
    // The row of the mesh's level list to use, or -2 for the model's built-in simple mesh.
    int ChooseMeshLod(const SMeshAsset* pMesh, bool bDraftIsSimple, float x) const;
    // The season position in 0..1 and whether the leaf dropped and is gone.
    float ComputeSeasonState(bool& bDropped, bool& bGone) const;

    // ---- Orientation, building, growth ----
    bool OrientLeaves(LumMatrix3& matLeaf, float fSeasonTime, LumVector3& vecGroundNormal);
    bool LandFallenLeaf(uint32_t uiHash, LumVector3& P, LumVector3& vecGroundNormal) const;
    void BuildGeometry() override;
    void BuildLeafMeshes(int32_t nMeshId, STwoSkinLod& record, float fLodValue, const LumMatrix3& matLeaf,
                         float fSeasonTime, const LumVector3& vecGroundNormal, const LumVector3& vecSideOffset);
    void ComputeGrowth() override;
    float ComputeGrowthFraction(const SLeafTimeline& timeline, const SLeafParentGrowth& parent, bool& bInPlace,
                                bool& bParent);

    // ---- Drawing (LeafMeshNodeDraw.cpp in the GL layer: a current context on the GUI thread;
    // not virtual, so that the compute layers link without GL) ----
    // The first skin of the level as points of size 12.
    void DrawLeafPoints(int nLod);
    // The overlays of a selected or highlighted node: with bVertexFrames the vertex frames of
    // the level's skins (length 0.3 x size), with bAnchors the crosses and lines of the parent
    // puffiness and parent sensitivity anchors. GL state is saved and restored.
    void DrawSelectionOverlays(int nLod, bool bVertexFrames, bool bAnchors);

    // ---- State ----
    LumMatrix3 m_matLeaf;
    LumMatrix3 m_matFinal;
    LumVector3 m_vecGroundNormal;
    float m_fSeasonTime = 0.0f;
    LumVector3 m_vecLeafPosition;
    LumVector3 m_vecColor;
    int32_t m_nMaterialId = -1;
    int32_t m_nMeshId = -1;
    int32_t m_nBackMaterialId = -1;
    std::unique_ptr<SLeafMeshGrowthState> m_pGrowth;
    uint8_t m_ucLeafFlags = 0;

    // Test and pass access to more of the placement state of the node base.
    using CNode::m_fAngleStartPercent;
    using CNode::m_nPlacementTag;
    using CNode::m_ucModelFlags;

private:
    bool IsGrowthHidden() const { return (m_ucModelFlags & MODEL_NOT_GROWN) != 0; }
    void SetGrowthHidden(bool bHidden);
    // The chosen mesh level of the leaf for child services: null when the node is not placed,
    // has no vertices or no mesh.
    const SMeshLod* ServiceLevel(bool* pbFramed) const;
};

// The Leaf Mesh kind's descriptor (LeafMeshNode.cpp).
const SNodeKind& LeafMeshKind();
