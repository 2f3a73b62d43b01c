#pragma once
// CLeafNode: the node kind of the older "Leaf" generator. Each node is one leaf on a parent
// node, either a four-corner card (row geometry 0) or an instance of a mesh asset, chosen per
// leaf from the "Leaves:Type" rows (Geometry, Material, Weight). The leaf is set off from its
// attach point by a distance rule or welded onto the parent's surface, takes part in the
// model's leaf-collision pass and writes its collision result, alternate geometry and
// per-vertex occlusion into the model file.
//
// Files: LeafNodeProperties.cpp (the 77-record template), LeafNode.cpp (identity, values,
// rules, change reactions, buttons, file data, level of detail), LeafNodePlacement.cpp
// (placement, collision, handles, render cache, export, collections), LeafNodeGeometry.cpp
// (card and mesh building), LeafNodeDraw.cpp (GL points and selection overlays).
//
// Threads: one compute thread per node; a build writes only the node's own members and skin
// and reads its parent, the assets, the curves, the random table and the LOD basis map (which
// only the serial preparation of a compute writes). Failures give culled or empty leaves.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/leaves/LeafValues.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ValueTableNode.h"

struct SMeshAsset;

// Value indices of the 77 leaf values (the record table is in LeafNodeProperties.cpp).
namespace LeafValue
{
enum : int
{
    SIZE = 0,
    FLIP = 1,
    ASPECT = 2,
    PIVOT_X = 3,
    PIVOT_Y = 4,
    CARD_JITTER = 5,
    OFFSET_A = 6,
    OFFSET_B = 7,
    OFFSET_C = 8,
    OFFSET_D = 9,
    ALIGNMENT = 10,
    HANG = 11,
    UP_ROTATION = 12,
    OUT_ROTATION = 13,
    RIGHT_ROTATION = 14,
    MAX_DISTANCE = 15,
    MIN_DISTANCE = 16,
    EXPONENT = 17,
    DISTANCE = 18,
    ANGLE = 19,
    TYPE = 20,
    LOCAL_SMOOTHING = 21,
    GLOBAL_REFERENCE = 22,
    GLOBAL_SMOOTHING = 23,
    CARD_SMOOTHING = 24,
    AO_DIMMING = 25,
    LOD_KEEP_OVERRIDE = 26,
    LOD_KEEP = 28,
    LOD_POSITION_INFLUENCE = 29,
    LOD_SIZE_INFLUENCE = 30,
    LOD_FUZZINESS = 31,
    LIGHTING_RANGE = 32,
    SPREAD_SCALAR = 33,
    CULL_SCALAR = 34,
    EDIT_COLLISION = 35,
    IGNORE_SPREAD = 36,
    WIND_SCALAR = 37,
    WIND_GROUP = 38,
    MESH_INDEX = 39,
    EDIT_WIND = 40,
    WELD = 41,
    SURFACE_ADHESION = 42,
    MESH_JITTER = 44,
    ORIENTATION = 45,
    SENS_PARENT = 46,
    SENS_SKY = 47,
    SENS_ANGLE = 48,
    SENS_PARENT_AMOUNT = 49,
    USE_ACTUAL_SIZE = 50,
    GLOBAL_STYLE = 65,
    GLOBAL_ANCHOR = 66,
    PER_VERTEX_SMOOTHING = 67,
    PUFFINESS = 74,
    LIGHTMAP_WEIGHT = 75,
    UNIFY_ORIENTATION = 76,
    COUNT = 77
};
}  // namespace LeafValue

// One level-of-detail record of a leaf: the owned skin (null when not built or culled) and
// the culled bit.
struct SLeafLodRecord
{
    static constexpr uint8_t FLAG_CULLED = 0x01;
    std::unique_ptr<CNodeSkin> m_pSkin;
    uint32_t m_auiReserved[4] = {0, 0, 0, 0};
    uint8_t m_ucFlags = 0;
    bool IsCulled() const { return (m_ucFlags & FLAG_CULLED) != 0; }
};

class CLeafNode : public TValueTableNode<CLeafNode, LeafValue::COUNT, 3>
{
public:
    static constexpr uint8_t LEAF_FLIPPED = 0x01;
    static constexpr uint8_t LEAF_WELDED = 0x02;
    static constexpr uint8_t LEAF_FACING = 0x04;
    static constexpr int32_t kBuiltInMesh = -3;
    static const char* const kTemplateMismatchMessage;
    static const char* const kMissingBasisMessage;

    CLeafNode();
    ~CLeafNode() override;

    // ---- Identity and class tables ----
    // {19E97B12-874D-4B6D-BB26-F66D425C9830}.
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    // {FF6D32DC-3D7C-4B70-BD94-B5D765314A4A}.
    // Builds the template once; later calls return at once.
    void RegisterProperties() override;
    static const std::array<int, LeafValue::COUNT>& DisplayOrder();

    // ---- Property rules and hooks ----
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors);
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override;
    void GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable& vTable);
    void ResetWindCurves(NodePropertyTable& vTable);
    void ResetLightmapScalars(NodePropertyTable& vTable);
    // The wind wizard's row: a group above 1 zeroes the generator's "Wind:Scalar" ("Wind:Group"
    // has only two options); otherwise sets the group and, for group 1 or nFlag, the scalar's
    // curve preset 1.
    void OnGeneratorProperties(NodePropertyTable& vTable, int nGroup, int nFlag);
    bool IsLeafLike(const NodePropertyTable&) const { return true; }
    int GetWindCurveIndex() const { return LeafValue::WIND_SCALAR; }
    static int GetWindScalarIndex() { return LeafValue::WIND_SCALAR; }
    static int GetLeafTypeValueIndex() { return LeafValue::TYPE; }
    void ResetWindValues();
    void ResetLightmapValues();
    // Reacts to changed node properties: invalidates the node or its geometry by each changed
    // record's flags and asks for a property-bar rebuild where they say so. A deleted leaf
    // does nothing.
    void Update() override;

    // ---- Buttons ("Placement:Edit leaf collision...", "Wind:Edit global wind") ----
    // Both refuse while the document loads, reads an object or undoes.
    bool IsActionProperty(LumProperty* pProperty) override;
    void OnActionProperty(LumProperty* pProperty) override;
    bool IsGeneratorActionProperty(LumProperty* pProperty, NodePropertyTable& vTable);
    void OnPropertyButton(LumProperty* pProperty, NodePropertyTable& vTable);
    // Selects only the model's wind object.
    void EditGlobalWind();
    // Focuses the property bar on "Leaf Collision" and selects only the Tree generator.
    void EditLeafCollision();
    // Prepares the generator's LOD basis (serial, before the level walk).
    void PrepareGeneratorProperties(CGenerator* pGenerator, NodePropertyTable& vTable);

    // ---- File data ----
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;

    // ---- Choices (column 0: row geometry / alternate geometry) ----
    void SetColumnOverride(int nIndex, int32_t nValue);
    int32_t GetColumnOverride(int nIndex) const;
    int32_t GetMeshChoice() const;
    int32_t GetMeshAssetValue() const { return GetMeshChoice(); }
    int GetMaterialValueIndex() const { return LeafValue::TYPE; }
    void AddMaterialIds(std::set<int32_t>& setIds) const;

    // ---- Kind answers ----
    bool IsCardFacing() const { return (m_ucLeafFlags & LEAF_FACING) != 0; }
    float GetLength() const override { return 0.0f; }
    float GetDistanceSpan() const;

    // ---- Level of detail ----
    // Stores (v x cmax + |w|, v x cmin - |w|) of the generator's "Leaves:Size" under the generator.
    static void PrepareLodBasis(const CGenerator* pGenerator, NodePropertyTable& vTable);
    // The generator's basis pair (max, min); false with an "<error>" message when none.
    static bool ComputeLods(const CGenerator* pGenerator, std::pair<float, float>& basis);
    bool IsCulledAtLod(float x) const;

    // ---- Placement and leaf collision (LeafNodePlacement.cpp) ----
    void AttachToParent();
    void PlaceLeaf();
    // Centre and radius: of the LOD-0 mesh with bUseMesh, else the (unspread) position and width / 3.
    void GetBoundingSphere(bool bUseUnspread, bool bUseMesh, float afOut[4]) const;
    float GetCullScalar() const { return GetFloatValue(LeafValue::CULL_SCALAR); }
    float GetSpreadScalar() const { return GetFloatValue(LeafValue::SPREAD_SCALAR); }
    void SetCulled(bool bCulled);
    void ApplySpread(const LumVector3& point);
    void ResetSpread();
    // Files one sphere-tested entry into the pass map (a LeafCollisionPassMap); bRestore first
    // clears the culled flag of the last pass and resets the spread.
    void ApplyCollisionPass(void* pPassData, bool bRestore);
    // The pass culled the leaf: it keeps its skin but is culled (not drawn, exported or edited).
    bool ClearGeometry()
    {
        SetCulled(true);
        return false;
    }
    void AddToExportGeometry(CTreeGeometry& geometry);
    void CollectLeafPlacements(std::map<std::string, std::vector<float>>& mapOut);
    void CollectLodSkins(int nLod, std::vector<CNodeSkin*>& vSkins);
    // The render-cache slice: a shown, unculled leaf whose list position falls in the column
    // registers its LOD-0 skin with kind 7 to 10 (facing, wind group).
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    // Kind 7 (facing, group "1"), 8 (mesh, "1"), 9 (facing, "2") or 10 (mesh, "2").
    int GetRenderKind() const;
    // The drawn skin of the leaf (its LOD-0 skin), for the selection lists.
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut) { CollectLodSkins(0, vOut); }

    // ---- Handles: "Size", "Position", "Rotation" ----
    static constexpr int kHandleCount = 3;
    void AppendHandles(std::vector<SPropertyHandle>& vHandles);
    void FillManipulators(std::vector<SPropertyHandle>& vHandles);

    // ---- Mesh collections ----
    // The hand-off of the LOD-0 skin waits for the level's finish (serial, level order).
    void UpdateMaterials()
    {
        m_bCollectionPending = true;
        RequestLevelEnd();
    }
    void FinishLevel();
    // Its generator's collection ids.
    void GetReadCollectionIds(std::vector<int32_t>& vIds) const;
    // Waits while a collection mesh it reads (its own mesh or a Mesh force's) is unfinished.
    bool AcceptsPass(int nPass) const;

    // ---- GL (LeafNodeDraw.cpp, a current context on the GUI thread) ----
    // The vertices of a level as points of size 12.
    void DrawLeafPoints(int nLod);
    // A selected leaf (or one of a selected generator): its vertex frames (draw flag 0x100)
    // and its anchor markers (0x80).
    void DrawOverlays(int nLod, uint32_t uiDrawFlags);
    // The sky-sensitivity anchor and the lighting centre the overlays mark; false when none.
    bool GetSkyAnchor(LumVector3& out) const;

    // ---- Geometry (LeafNodeGeometry.cpp) ----
    void BuildGeometry();
    bool OrientCard(LumVector3& normal, LumVector3& binormal, LumVector3& tangent);
    void BuildCard(SLeafLodRecord& record, float x, const LumVector3& normal, const LumVector3& binormal,
                   const LumVector3& tangent);
    void OrientMesh(int32_t nId, LumMatrix3& M, LumVector3& normal, LumVector3& binormal, LumVector3& tangent);
    void OrientSkySensitive(LumMatrix3& M, const LumVector3& origin);
    void BuildMesh(int32_t nId, SLeafLodRecord& record, float x, const LumMatrix3& M);
    bool IsFlipped() const;
    bool GetGlobalLightingCenter(LumVector3& out) const;
    LumVector3 GetAncestorPointAt(float f) const;
    bool GetParentCurveCenter(LumVector3& out) const;
    LumVector3 RemapNormal(const LumVector3& v) const;
    void UpdateBounds();
    // The mesh of an id: the model's built-in mesh for -3, else the library's (or null).
    const SMeshAsset* FindMesh(int32_t nId) const;
    // The leaf's random value from "Cards:Leaf card offset B".
    float LeafRandomValue() const;

    // ---- Values and curves ----
    // The per-leaf edit of a tri-state Boolean: 1 forced on, 2 forced off, 0 none.
    int32_t GetTriState(int nIndex) const;

    // ---- State ----
    int32_t m_nRowGeometry = 0;
    int32_t m_nAltGeometry = 0;
    std::vector<SLeafLodRecord> m_vLods;
    LumVector3 m_vecAttachOrigin;
    LumVector3 m_vecLeafPosition;
    LumVector3 m_vecUnspread;
    LumVector3 m_vecFrameUp;
    LumVector3 m_vecCollisionOffset;
    float m_afPivot[2] = {0.0f, 0.0f};
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_afOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_nMaterialId = 0;
    std::unique_ptr<std::array<int32_t, 3>> m_pHitBuffer;
    uint8_t m_ucLeafFlags = 0;
    bool m_bCollectionPending = false;

    using CNode::m_matFrame;
    using CNode::m_ucModelFlags;
    using CNode::m_ucStateFlags;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;

private:
    bool HasLeafEdits() const;
    void ReanchorSkins();
};

// The Leaf kind's descriptor (LeafNode.cpp).
const SNodeKind& LeafKind();
