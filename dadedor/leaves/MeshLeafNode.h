#pragma once
// What the mesh leaf kinds (leaf meshes and cards) share as nodes: the mesh choice and its
// override (stored as "AltOffset"), the size a node was built at and the answers that follow
// from it, the wind and lightmap values the generator applies to every node again, the mesh
// lookup and the hidden-node rules of the render data, the leaf collision entry, the export
// chunk, the placement record and the wind wizard's row.
//
// They also share their level records (level 0 inside the node, the further levels in an owned
// array) and the steps of a level's build, the model settings they read, the common rules of the
// property bar and the vertex colours of the deformation record.
//
// A kind derives from TMeshLeafNode<CKind, COUNT, WIND_SCALAR, LIGHTMAP_WEIGHT>, with the indices
// of its "Wind:Scalar" and "Lightmap:Weight" values, and gives kCollisionRecords, kValueRecords,
// FinishCollisionEntry, GetBoundingSphere and BuildLodMesh; the members are instantiated for the
// two kinds in MeshLeafNode.cpp. Threads: as the node's (the getters only read).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/leaves/TwoSkinLod.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CGenerator;
class CTreeGeometry;
class LumMasterXMLInterface;
struct LumMatrix3;
struct LumBoundingBox;
struct SLeafCollisionEntry;
struct SLeafDeformParams;
struct SLumRay;
struct SPropertyHandle;
struct SMeshAsset;
struct SMeshLod;

// The record indices of a mesh leaf kind's collision values.
struct SMeshLeafCollisionRecords
{
    int m_nStyle;             // "Collision:Style"
    int m_nTakeParent;        // "Collision:Take parent"
    int m_nWeight;            // "Collision:Weight"
    int m_nSphereThreshold;   // "Collision:Sphere threshold"
};

// The record indices of the other values the shared code reads, and how a kind's level scaling
// treats a level folded to nothing.
struct SMeshLeafValueRecords
{
    int m_nWindGroup;               // "Wind:Group"
    int m_nWindSeed;                // "Wind:Seed"
    int m_nDynamicLodScaleFactor;   // "Dynamic LOD:Scale factor"
    int m_anColorStyles[3];         // "Vertex Color:Red:Style", green, blue
    int m_anColorValues[3];         // "Vertex Color:Red:Value", green, blue
    int m_nMeshColorContribution;   // "Vertex Color:Mesh Asset:Contribution"
    int m_nMeshColorStyle;          // "Vertex Color:Mesh Asset:Style"
    int m_nParentPuffinessAmount;   // "Lighting:Parent Puffiness:Amount"
    int m_nParentPuffinessAnchor;   // "Lighting:Parent Puffiness:Anchor"
    int m_nPuffiness;               // "Lighting:Puffiness"
    int m_nFixWinding;              // "Leaves:Fix winding"
    int m_nVertexSeed;              // "Deformation:Vertex:Seed"
    int m_nVertexAmount;            // "Deformation:Vertex:Amount"
    int m_nVertexNoise;             // "Deformation:Vertex:Noise"
    int m_anDeformScale[3];         // "Deformation:Scale:X", Y, Z
    // A level scaled to nothing keeps its positions (else they are scaled all the same).
    bool m_bFoldedLevelKeepsPositions;
};

// One property ring of a kind's in-view handles as its table gives it: the label, the bound value,
// the kind's frame choice, the drag limit, the radii (in units of the handles' scale), the style,
// the half-angle in degrees, the label arc and the arc in degrees.
struct SMeshLeafRingRow
{
    const char* pszLabel;
    int nValue;
    int nFrame;
    float fLimit;
    float fInner;
    float fOuter;
    int nStyle;
    float fHalfAngle;
    float afLabelArc[2];
    float afArc[2];
};

// A ring as the kind sets it up for the node: its row, the bound property (may be null) and value
// index (-1 none), its frame before the tilt about x, the drag limit and whether the first option
// byte is set.
struct SMeshLeafRing
{
    const SMeshLeafRingRow* pRow;
    LumProperty* pBound;
    int nValueIndex;
    LumMatrix3 matFrame;
    float fTilt;
    float fLimit;
    bool bFirstOption;
};

// The position and rotation handles of a node, as the kind sets them up: where they stand, the
// unit of their sizes and value scales, the rotation ring's radius, whether the position handle's
// tip starts at vecOrigin (else at the node's position) and the rotation ring's style (-1 leaves
// it as it is).
struct SMeshLeafPlacementHandles
{
    LumVector3 vecOrigin;
    float fScale;
    float fRadius;
    bool bPositionTipAtOrigin;
    int nRotationStyle;
};

// The model settings the mesh leaf kinds read; the defaults without a model.
struct SMeshLeafModelSettings
{
    float m_fResolution = 0.0f;
    int m_nWindType = 0;
    bool m_bQuads = false;
    bool m_bVertexColors = false;
    bool m_bShowDroppedLeaves = false;
    float m_fSeason = 0.0f;
};

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
class TMeshLeafNode : public TValueTableNode<TKind, TCount, 3>
{
public:
    // The generator's wind scalar (first pass) and lightmap weight (second pass) on the node
    // again.
    void ResetWindValues();
    void ResetLightmapValues();
    // "AltOffset" when the override is not 0. Read before the node base's data, whose reading
    // leaves the cursor where it ends.
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;

    // ---- Choices ----
    // Column 0 is the choice override of "Leaves:Type" ("AltOffset"); other columns have none.
    void SetColumnOverride(int nIndex, int32_t nValue);
    int32_t GetColumnOverride(int nIndex) const;
    int32_t GetOwnChoice() const { return m_nOwnChoice; }
    int32_t GetChoiceOverride() const { return m_nChoiceOverride; }
    // Override 0: the own choice; -2 stays -2; -1 gives 0; any other override.
    int32_t GetMeshChoice() const;

    // ---- Leaf collision ----
    // The leaf collision pass (pPassData is a LeafCollisionPassMap): the node's entry, which
    // the kind finishes (TKind::FinishCollisionEntry, with the box of its placed vertices),
    // filed under the node's grandparent; nothing for a node that takes no part.
    void ApplyCollisionPass(void* pPassData, bool bRestore);

    // ---- Template hooks ----
    // "Lightmap:Weight" of the generator back to 0 with one parent curve of preset 1.
    void ResetLightmapScalars(NodePropertyTable& vTable);

    // ---- Kind answers ----
    float GetLength() const override { return m_fSize; }
    // The area of a disc as wide as the node.
    float GetArea() const;
    void SetCulled(bool bCulled);
    // A hidden, deleted or culled node does nothing (its children neither); else the children.
    // The model's built-in leaf mesh for -3, none below 1, else the mesh asset of the id.
    const SMeshAsset* FindMesh(int32_t nId) const;
    // A value's curve as the generator has it, without the node's edit.
    float SampleGeneratorCurve(int nIndex, float t) const;

    // ---- Levels of detail ----
    // The record of a level: level 0's inside the node, else the further level's; null beyond.
    STwoSkinLod* GetLodRecord(int nIndex);
    void CollectLodRecords(std::vector<STwoSkinLod*>& vOut) { vOut.push_back(&m_sLod0); }
    // Records for levels 1 .. nCount - 1 (none for one level); level 0 is no longer excluded.
    void SetLodCount(int nCount);
    // Builds the record of level nIndex: excluded while level 0 has no vertices or its first
    // normal is zero; a level above 0 is built again first (TKind::BuildLodMesh). With bCollapse
    // the level is excluded and the level below folds towards vecCentre; else its first skin is
    // scaled about vecCentre by "Dynamic LOD:Scale factor" (fScaleNow for the positions,
    // fScaleAtLod for the level positions).
    void BuildLod(int nIndex, float fLodValue, bool bCollapse, const LumVector3& vecCentre, float fScaleNow,
                  float fScaleAtLod);
    // Level nLevel at its value fFactor, unscaled about the centre of the node's bounding sphere.
    void BuildLod(int nLevel, float fFactor);

    // ---- Handles ----
    // The node's handles after the common ones: TKind::kHandleCount more, filled by the kind.
    void AppendHandles(std::vector<SPropertyHandle>& vHandles);

    // ---- Property bar ----
    // The rules both kinds share: nothing for a null property, the child count, the value
    // nHidden (-1: none), "Lightmap:" values, "Vertex Color:" values without vertex colours and,
    // with wind type 8, the wind group and seed.
    bool IsMeshLeafPropertyShown(LumProperty* pProperty, int nHidden);

    int32_t m_nOwnChoice = 0;
    int32_t m_nChoiceOverride = 0;
    // The size the node was built at.
    float m_fSize = 1.0f;
    STwoSkinLod m_sLod0;
    std::unique_ptr<std::vector<STwoSkinLod>> m_pLodRecords;
    // The weld hint onto the parent's surface, while welding is on.
    std::unique_ptr<std::array<int32_t, 3>> m_pWeld;

    // Test and pass access to the placement state of the node base.
    using CNode::m_fAbsoluteStartPercent;
    using CNode::m_matFrame;
    using CNode::m_nAnchorIndex;
    using CNode::m_ucPlacementFlags;
    using CNode::m_ucStateFlags;
    using CNode::m_uiSeedId;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;

protected:
    TMeshLeafNode() = default;
    ~TMeshLeafNode() override = default;
    // Sets or clears the valid-position state.
    void SetValid(bool bValid);
    SMeshLeafModelSettings GetModelSettings() const;
    bool IsAttachMode() const { return (this->m_ucPlacementFlags & CNode::PLACE_PARENT_GENERATION) != 0; }
    // Empties level 0's skins.
    void EmptySkins();
    // With "Leaves:Weld" on, welding starts: true, and a weld hint is kept.
    bool BeginWeld(int nWeldRecord);
    // The weld onto the parent's surface (with bWeld) and the parent's colour at the node: the
    // surface's weld hint is kept and, with bCast, the ray cast on the surface; a hit moves
    // vecPosition to the hit vertex and takes its colour into vecColor. Without a hit and with
    // vertex colours on, or with wind type 8, vecColor is the parent's colour at the anchor.
    void WeldAndTakeParentColor(bool bWeld, const SLumRay& ray, bool bCast, float fSize,
                                const SMeshLeafModelSettings& settings, LumVector3& vecPosition,
                                LumVector3& vecColor);
    // The start of a build: the collision-changed and has-skin flags cleared, the material and its
    // second choice resolved from "Leaves:Type"; without a material (-9) the node loses its
    // place and its skins.
    void BeginBuild(int32_t& nMaterial, int32_t& nSecond);
    // The start of a level's mesh build: the record's skins emptied, then the mesh of nMeshId
    // (FindMesh); null, and nothing to build, without a mesh or for a node of no finite size.
    const SMeshAsset* BeginMeshBuild(int32_t nMeshId, STwoSkinLod& record);
    // The record of render row nRow of slice nSlice (SliceRecord) with the generator it is
    // registered in; null for a node that is not drawn (deleted, hidden, culled, not visible, or
    // of a hidden generator or none).
    STwoSkinLod* BeginSlice(int nLod, int nRow, int nSlice, int nSliceCount, CGenerator*& pGenerator);
    // Reserves skin for the vertices of mesh level lod and copies its triangle indices and, with
    // quads on, its quad indices (else none); a flipped node's winding is turned; the skin has no
    // anchor.
    void PrepareMeshSkin(CNodeSkin& skin, const SMeshLod& lod, bool bFlipped);
    // The vertex colours of the deformation record: with vertex colours on, each channel's
    // value and curve on 0 or (style "Offset from parent") vecParentColor, and the mesh asset's
    // contribution; with wind type 8 only vecParentColor as the base.
    // The parts of the deformation record of the node's mesh in frame F that both kinds fill
    // alike: the size, quads, the wind scalar and its curve, the mesh's wind direction packed,
    // the two wind phases and the node's random value (drawn from "Wind:Seed" in that order),
    // the vertex noise, the deformation scale, level data on and the node.
    void SetDeformBase(SLeafDeformParams& p, const SMeshLeafModelSettings& settings, const LumMatrix3& F,
                       const SMeshAsset& mesh) const;
    void SetDeformColors(SLeafDeformParams& p, const SMeshLeafModelSettings& settings,
                         const LumVector3& vecParentColor) const;
    // The node's property rings from its first handle on, standing at vecPosition, their sizes
    // and value scales in units of fScale. False, after a warning, when vHandles ends first.
    // The parent puffiness (towards the anchor the kind's anchor value names, about vecCentre)
    // and the normal puffiness on the first uiCount vertices of skin.
    void ApplyPuffiness(CNodeSkin& skin, const LumVector3& vecCentre, uint32_t uiCount) const;
    // With "Leaves:Fix winding" on, turns the skin's triangles to one winding; true when a
    // level-0 build (fLodValue 0) turned any.
    bool FixWinding(CNodeSkin& skin, float fLodValue) const;
    bool FillRingHandles(std::vector<SPropertyHandle>& vHandles, const SMeshLeafRing* pRings, int nCount,
                         const LumVector3& vecPosition, float fScale);
    // The position and rotation handles at handle nFirst (counted from the node's first); a
    // warning, and the rest left, when vHandles ends first.
    void FillPlacementHandles(std::vector<SPropertyHandle>& vHandles, int nFirst,
                              const SMeshLeafPlacementHandles& placement);

    // The wind wizard's row: a group of 0 or 1 into the wind group record with the wind
    // scalar's own curve preset nPreset (the kind's pick for the group); a group above 1 zeroes
    // the scalar's value instead.
    static void ApplyWindGroup(NodePropertyTable& vTable, int nGroup, int nWindGroupRecord, int nPreset);

    // The start of a leaf collision pass entry: the entry of lod0's first skin (restored to its
    // stored positions first when bRestore) with its flags, weight and tolerance (the kind's
    // records), and the box of its placed vertices. False, and nothing filled, for a node that
    // takes no part (style "nothing", hidden, deleted, culled or excluded, no vertices or no
    // parent).
    bool BeginCollisionEntry(bool bRestore, STwoSkinLod& lod0, const SMeshLeafCollisionRecords& records,
                             SLeafCollisionEntry& entry, LumBoundingBox& box);

    // Whether the geometry gathers the node: editable, and selected when only the selection
    // is gathered.
    bool IsGathered(const CTreeGeometry& geometry) const;
    // Adds the export chunk of record (the level being gathered) as both kinds make it: the
    // node's geometry type, material (0 for none), mesh id, wind part (wind group record 1),
    // lightmap weight, mesh level and first skin, its bounding sphere's centre and scale
    // (TKind::GetBoundingSphere) and the rotation of frame; the skin takes the parent's bone.
    void AddExportChunk(CTreeGeometry& geometry, STwoSkinLod& record, int32_t nGeometryType, int32_t nMaterialId,
                        int32_t nMeshAssetId, int nWindGroupRecord, const LumMatrix3& frame);
    // Appends the node's placement record (its bounding sphere's centre, its frame and the
    // sphere's radius) under the name of material nMaterial, or the generator's name for none.
    void AddLeafPlacement(std::map<std::string, std::vector<float>>& mapOut, int32_t nMaterial) const;
};
