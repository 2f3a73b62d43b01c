#pragma once
// CCardNode: the node kind of the "Card" generator. Each node is one leaf card: a flat or
// cut-out leaf taken from its material's cutout mesh (or the model's built-in card mesh),
// laid out in its own frame around the card position, built by the shared leaf builder
// (BuildDeformedLeafMesh) and exported as a facing leaf with the attachment frame beside it.
//
// The class keeps one static template of 45 records (CardProperties.cpp). Files:
// CardNode.cpp (identity, values, rules, file data, choices), CardGeometry.cpp (attachment,
// frame, mesh, levels of detail, bounds), CardPlacement.cpp (child services, handles, leaf
// collision, export), CardNodeDraw.cpp (GL drawing).
//
// The card answers the leaf mesh's type id (files of both kinds share it): identify a card by
// its type name ("Card") or class id, never by the type id.
//
// Ownership: the node owns its level records and weld record. Threads: one compute thread per
// node; the compute writes only the node's own members and reads its parent, the assets, the
// curves and the random table. Failures are node messages or empty skins.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/leaves/MeshLeafNode.h"
#include "dadedor/leaves/LeafValues.h"
#include "dadedor/leaves/TwoSkinLod.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/node_core/Node.h"

struct SMeshAsset;
struct SMeshLod;

// Value indices of the 45 card values (the record table is in CardProperties.cpp).
namespace CardValue
{
enum : int
{
    SIZE = 0,
    FLIP = 1,
    WELD = 2,
    TYPE = 3,
    FINAL_UP = 4,
    FINAL_RIGHT = 5,
    FINAL_OUT = 6,
    DEFORM_SCALE_X = 7,
    DEFORM_SCALE_Y = 8,
    DEFORM_SCALE_Z = 9,
    VERTEX_AMOUNT = 10,
    VERTEX_NOISE = 11,
    VERTEX_SEED = 12,
    PARENT_PUFFINESS_AMOUNT = 13,
    PUFFINESS = 14,
    WIND_SCALAR = 15,
    WIND_GROUP = 16,
    SEASON_START_OFFSET = 17,
    SEASON_TIME_SCALE = 18,
    SEASON_DROP_TIME = 19,
    LIGHTMAP_WEIGHT = 20,
    WIND_SEED = 21,
    MESH_LOD_OFFSET = 22,
    MESH_LOD = 23,
    COLLISION_STYLE = 24,
    COLLISION_TAKE_PARENT = 25,
    COLLISION_WEIGHT = 26,
    SIZE_INCREASE = 27,
    DYNAMIC_LOD_MESH_INDEX = 28,
    DYNAMIC_LOD_WEIGHT = 29,
    DYNAMIC_LOD_SCALE_FACTOR = 30,
    RED_STYLE = 31,
    RED_VALUE = 32,
    GREEN_STYLE = 33,
    GREEN_VALUE = 34,
    BLUE_STYLE = 35,
    BLUE_VALUE = 36,
    MESH_COLOR_CONTRIBUTION = 37,
    COLLISION_SPHERE_THRESHOLD = 38,
    LIGHTING_UP = 39,
    LIGHTING_OUT = 40,
    LIGHTING_RIGHT = 41,
    FIX_WINDING = 42,
    PARENT_PUFFINESS_ANCHOR = 43,
    MESH_COLOR_STYLE = 44,
    COUNT = 45
};
}  // namespace CardValue

class CCardNode : public TMeshLeafNode<CCardNode, CardValue::COUNT, CardValue::WIND_SCALAR, CardValue::LIGHTMAP_WEIGHT>
{
public:
    // Card flags (m_ucCardFlags).
    static constexpr uint8_t CARD_FLIPPED = 0x01;
    static constexpr uint8_t CARD_WELD = 0x02;
    static constexpr uint8_t CARD_WINDING_REVERSED = 0x20;
    // Cutout mesh id of the model's built-in card mesh.
    static constexpr int32_t kBuiltInCardMesh = -3;
    static constexpr int kHandleCount = 6;
    static const char* const kTemplateMismatchMessage;
    static const char* const kAnchorOutOfBoundsMessage;

    CCardNode();
    ~CCardNode() override;

    // ---- Identity and class tables ----
    // The leaf mesh's type id (see the file comment).
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    // {53228FDA-22EF-4931-84FC-6F2DF17A15BA}.
    LumTypeId GetClassId() const override;
    // Builds the template once (GUI thread, before any compute); later calls return at once.
    void RegisterProperties() override;
    static const std::array<int, CardValue::COUNT>& DisplayOrder();

    // ---- Property rules, tabs, template hooks ----
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors) override;
    // The leaf mesh's tabs.
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override;
    void GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable& vTable) override;
    void ResetWindCurves(NodePropertyTable& vTable) override;
    // The wind wizard's row, as the leaf mesh's.
    void OnGeneratorProperties(NodePropertyTable& vTable, int nGroup, int nFlag) override;
    bool IsLeafLike(const NodePropertyTable&) const override { return true; }
    int GetWindCurveIndex() const override { return CardValue::WIND_SCALAR; }
    static int GetWindScalarIndex() { return CardValue::WIND_SCALAR; }

    // ---- Choices (TMeshLeafNode has the choice override, column 0) ----
    int32_t GetMeshAssetValue() const override { return m_nCutoutMeshId; }
    int GetMaterialValueIndex() const override { return CardValue::TYPE; }
    void CollectMaterialIds(std::set<int32_t>& setIds) override;
    bool IsWindingReversed() const { return (m_ucCardFlags & CARD_WINDING_REVERSED) != 0; }

    // ---- Kind answers ----
    bool UsesMeshAnchors() const { return true; }
    bool IsCardFacing() const override { return true; }
    // Centre (the card position) and radius (size / 3).
    void GetBoundingSphere(LumVector3& vecCentre, float& fRadius) const;
    float GetDynamicLodWeight() const { return GetFloatValue(CardValue::DYNAMIC_LOD_WEIGHT); }
    // Zeroes the level-0 skin's vertex positions inside the render buffer it was appended to,
    // when its recorded range still lies inside that buffer (a rebuilt buffer leaves it stale);
    // plain memory only, no GL (the collision pass calls it from its thread). Then the children.
    void ClearGeometryRecursive() override;

    // ---- Geometry (CardGeometry.cpp) ----
    void AttachToParent() override;
    void BuildGeometry() override;
    // The card's place on the season timeline (0..1) and whether it dropped.
    float EvaluateSeasonTime(bool& bDropped) const;
    // Card position, size, flip, the frame of final adjustments, weld, colour and placement offset.
    bool ComputeCardFrame(LumMatrix3& matFrame);
    // Builds the card mesh of the cutout mesh id into the skin (the record's second skin is emptied).
    void BuildCardMesh(int32_t nMeshId, STwoSkinLod& record, float fLodValue, const LumMatrix3& matFrame);
    // The row of the mesh's level list to use, or -2 for the built-in card mesh.
    int ChooseMeshLod(const SMeshAsset* pMesh, bool bDraftIsSimple, float x) const;
    // The row rule alone: m the "Mesh LOD" curve at the model's resolution, d the offset,
    // nRows the mesh's row count (3 without a mesh), bNoChildShown whether the generator
    // shows none of its child generators. Rows without vertices are not stepped over here.
    static int ChooseMeshRow(float m, int d, int nRows, bool bDraftIsSimple, bool bNoChildShown, float x);
    void UpdateBounds();
    // A further level's mesh, from the card's frame at the level's value.
    void BuildLodMesh(STwoSkinLod& record, float fLodValue)
    {
        BuildCardMesh(m_nCutoutMeshId, record, fLodValue, m_matCard);
    }
    // The value indices the shared code reads; a scaled level is moved all the same.
    static constexpr SMeshLeafValueRecords kValueRecords{
        CardValue::WIND_GROUP, CardValue::WIND_SEED, CardValue::DYNAMIC_LOD_SCALE_FACTOR,
        {CardValue::RED_STYLE, CardValue::GREEN_STYLE, CardValue::BLUE_STYLE},
        {CardValue::RED_VALUE, CardValue::GREEN_VALUE, CardValue::BLUE_VALUE},
        CardValue::MESH_COLOR_CONTRIBUTION, CardValue::MESH_COLOR_STYLE,
        CardValue::PARENT_PUFFINESS_AMOUNT, CardValue::PARENT_PUFFINESS_ANCHOR, CardValue::PUFFINESS, CardValue::FIX_WINDING,
        CardValue::VERTEX_SEED, CardValue::VERTEX_AMOUNT, CardValue::VERTEX_NOISE,
        {CardValue::DEFORM_SCALE_X, CardValue::DEFORM_SCALE_Y, CardValue::DEFORM_SCALE_Z}, false};
    // Appends the level's first skin unless the node or level is hidden, deleted, culled or excluded.
    void CollectLodSkins(int nLod, std::vector<CNodeSkin*>& vSkins);
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut) override { CollectLodSkins(nLod, vOut); }
    // Registers the level's first skin in the generator's render cache: kind 7 (wind group "1")
    // or 9 (group "2"). Nothing for a hidden, deleted, culled or invisible node, another
    // column's node or an excluded level.
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount) override;

    // ---- Child services, handles, collision, export (CardPlacement.cpp) ----
    void PlaceOnMeshAnchors(std::vector<SChildPlacement>& vPlacements, CGenerator* pGenerator, uint32_t uiSeedKey,
                            float fFirst, float fLast, int nRestriction);
    // The point and frame of vertex anchor nAnchorIndex of the chosen row (-1 asks the parent).
    // False when the card has no usable mesh or the anchor is out of bounds (node message).
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag);
    void GetAnchorColor(float afColor[3], float fPosition, int nAnchorIndex, bool bAttachMode,
                        const LumVector3& vecPoint) const override;
    void FillManipulators(std::vector<SPropertyHandle>& vHandles) override;
    // The collision entry's box: a cube around the card position as wide as twice the card's
    // largest extent; tested with the sphere test.
    static constexpr SMeshLeafCollisionRecords kCollisionRecords{CardValue::COLLISION_STYLE, CardValue::COLLISION_TAKE_PARENT,
                                                                 CardValue::COLLISION_WEIGHT,
                                                                 CardValue::COLLISION_SPHERE_THRESHOLD};
    void FinishCollisionEntry(SLeafCollisionEntry& entry, const LumBoundingBox& box) const;
    // One facing-leaf chunk of the collector's level; a card whose skin has no indices or a
    // first vertex with a zero normal adds none.
    void AddToExportGeometry(CTreeGeometry& geometry) override;
    // Appends centre, attachment frame and radius (13 floats) under the material's name (the
    // generator's name for material 0).
    void CollectLeafPlacements(std::map<std::string, std::vector<float>>& mapOut);

    // ---- Drawing (CardNodeDraw.cpp in the GL layer: a current context on the GUI thread) ----
    void DrawCardPoints(int nLod);
    // The vertex frames (bVertexFrames) and the parent-puffiness anchor lines (bAnchors).
    void DrawSelectionOverlays(int nLod, bool bVertexFrames, bool bAnchors);

    // ---- State ----
    LumMatrix3 m_matCard;
    float m_fSeasonTime = 0.0f;
    LumVector3 m_vecCardPosition;
    LumVector3 m_vecParentColor;
    int32_t m_nMaterialId = -1;
    int32_t m_nCutoutMeshId = -1;
    int32_t m_nBackMaterialId = -1;
    uint8_t m_ucCardFlags = 0;

private:
    // The row of the cutout mesh that the level-0 skin was built from, for the child services:
    // null when the card is not placed, has no vertices, uses the built-in mesh or names no mesh.
    const SMeshLod* ServiceLevel() const;
};

// The Card kind's descriptor (CardNode.cpp).
const SNodeKind& CardKind();
