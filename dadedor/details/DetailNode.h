#pragma once
// What the cap, fin, frond and knot kinds share as nodes: their tabs (the kind's groups, the
// same for the generator), no attach point of their own, the hand-off of their skins to the
// collection meshes at the level's finish, their handles after the node base's and the start
// of their export chunks.
//
// A kind derives from TDetailNode<CKind, COUNT, SEEDS, &KindDescriptor> and gives
// FillPropertyGroups(vGroups, bGeneratorsEdited), kHandleCount with FillManipulators, and
// AddCollectionSkins (the kind's level-0 skins to the collection meshes). Threads: as the
// node's.
#include <vector>

#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/NodeExport.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "dadedor/tree_geometry/GeometryChunk.h"

struct SNodeKind;

template <typename TKind, int TCount, int TSeeds, const SNodeKind& (*TDescriptor)()>
class TDetailNode : public TValueTableNode<TKind, TCount, TSeeds>
{
public:
    const SNodeKind& GetKind() const override { return TDescriptor(); }

    // ---- Tabs ----
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override
    {
        TKind::FillPropertyGroups(vGroups, DetailKinds::AreGeneratorsEdited());
    }
    void GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable&)
    {
        this->GetPropertyGroups(vGroups);
    }

    // ---- Kind answers ----

    // ---- Collections ----
    // The generator's collection ids (a kind that reads a mesh adds it).
    void GetReadCollectionIds(std::vector<int32_t>& vIds) const { this->GetGeneratorCollectionIds(vIds); }
    // Runs inside the parallel compute: marks the node; the level's finish, which visits the
    // nodes one at a time in level order, hands its skins over (TKind::AddCollectionSkins).
    void UpdateMaterials()
    {
        m_bCollectionPending = true;
        this->RequestLevelEnd();
    }
    void FinishLevel()
    {
        if (!m_bCollectionPending)
            return;
        m_bCollectionPending = false;
        static_cast<TKind*>(this)->AddCollectionSkins();
    }

    // ---- Handles ----
    // The kind's kHandleCount handles after the node base's, filled by FillManipulators.
    void AppendHandles(std::vector<SPropertyHandle>& vHandles)
    {
        vHandles.resize(vHandles.size() + TKind::kHandleCount);
        static_cast<TKind*>(this)->FillManipulators(vHandles);
    }

    bool m_bCollectionPending = false;

protected:
    TDetailNode() = default;
    ~TDetailNode() override = default;

    // An export chunk of the node and its generator with the lightmap weight of value nValue.
    SGeometryChunk BeginExportChunk(int nValue) { return BeginNodeChunk(*this, nValue); }
};
