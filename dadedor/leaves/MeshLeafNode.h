#pragma once
// What the mesh leaf kinds (leaf meshes and cards) share as nodes: the mesh choice and its
// override (stored as "AltOffset"), the size a node was built at and the answers that follow
// from it, the wind and lightmap values the generator applies to every node again, the mesh
// lookup and the hidden-node rules of the render data.
//
// A kind derives from TMeshLeafNode<CKind, COUNT, WIND_SCALAR, LIGHTMAP_WEIGHT>, with the indices
// of its "Wind:Scalar" and "Lightmap:Weight" values; the members are instantiated for the two
// kinds in MeshLeafNode.cpp. Threads: as the node's (the getters only read).
#include <cstdint>

#include "dadedor/node_core/ValueTableNode.h"

class LumMasterXMLInterface;
struct SMeshAsset;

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
};
