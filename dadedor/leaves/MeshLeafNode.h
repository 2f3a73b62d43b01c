#pragma once
// What the mesh leaf kinds (leaf meshes and cards) share as nodes: the mesh choice and its
// override (stored as "AltOffset"), the size a node was built at and the answers that follow
// from it, the wind and lightmap values the generator applies to every node again, the mesh
// lookup and the hidden-node rules of the render data, the leaf collision entry, the export
// chunk, the placement record and the wind wizard's row.
//
// A kind derives from TMeshLeafNode<CKind, COUNT, WIND_SCALAR, LIGHTMAP_WEIGHT>, with the indices
// of its "Wind:Scalar" and "Lightmap:Weight" values, and gives kCollisionRecords,
// FinishCollisionEntry and GetBoundingSphere; the members are instantiated for the two kinds in
// MeshLeafNode.cpp. Threads: as the node's (the getters only read).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dadedor/node_core/ValueTableNode.h"

class CTreeGeometry;
class LumMasterXMLInterface;
struct LumMatrix3;
struct LumBoundingBox;
struct SLeafCollisionEntry;
struct SMeshAsset;
struct STwoSkinLod;

// The record indices of a mesh leaf kind's collision values.
struct SMeshLeafCollisionRecords
{
    int m_nStyle;             // "Collision:Style"
    int m_nTakeParent;        // "Collision:Take parent"
    int m_nWeight;            // "Collision:Weight"
    int m_nSphereThreshold;   // "Collision:Sphere threshold"
};

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
class TMeshLeafNode : public TValueTableNode<TKind, TCount, 3>
{
public:
    // The generator's wind scalar (first pass) and lightmap weight (second pass) on the node
    // again, then on its children.
    void ForEachChildResetValues() override;
    void ForEachChildResetValues2() override;
    // "AltOffset" when the override is not 0. Read before the node base's data, whose reading
    // leaves the cursor where it ends.
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;

    // ---- Choices ----
    // Column 0 is the choice override of "Leaves:Type" ("AltOffset"); other columns have none.
    void SetColumnOverride(int nIndex, int32_t nValue) override;
    bool HasNoColumnOverride(int nIndex) const override;
    void GetColumnOverride(int32_t& nOut, int nIndex) const override;
    int32_t GetOwnChoice() const { return m_nOwnChoice; }
    int32_t GetChoiceOverride() const { return m_nChoiceOverride; }
    // Override 0: the own choice; -2 stays -2; -1 gives 0; any other override.
    int32_t GetMeshChoice() const;

    // ---- Leaf collision ----
    // The leaf collision pass (pPassData is a LeafCollisionPassMap): the node's entry, which
    // the kind finishes (TKind::FinishCollisionEntry, with the box of its placed vertices),
    // filed under the node's grandparent; nothing for a node that takes no part.
    void ApplyCollisionPass(void* pPassData, bool bRestore) override;

    // ---- Template hooks ----
    // "Lightmap:Weight" of the generator back to 0 with one parent curve of preset 1.
    void ResetLightmapScalars(NodePropertyTable& vTable) override;

    // ---- Kind answers ----
    float GetLength() const override { return m_fSize; }
    // The area of a disc as wide as the node.
    float GetArea() const override;
    float GetCollisionRadius() const override { return m_fSize / 3.0f; }
    void SetCulled(bool bCulled) override;
    // A hidden, deleted or culled node does nothing (its children neither); else the children.
    void BuildRenderData() override;
    // The model's built-in leaf mesh for -3, none below 1, else the mesh asset of the id.
    const SMeshAsset* FindMesh(int32_t nId) const;
    // A value's curve as the generator has it, without the node's edit.
    float SampleGeneratorCurve(int nIndex, float t) const;

    int32_t m_nOwnChoice = 0;
    int32_t m_nChoiceOverride = 0;
    // The size the node was built at.
    float m_fSize = 1.0f;

protected:
    TMeshLeafNode() = default;
    ~TMeshLeafNode() override = default;
    // Sets or clears the valid-position state.
    void SetValid(bool bValid);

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
