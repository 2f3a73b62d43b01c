#pragma once
// The level-of-detail record of the node kinds whose geometry is one part with an optional
// back copy (leaf meshes, cards): the first skin, the second skin (used only while the kind
// says so), the mesh level the record was built from and a flag byte. A node keeps level 0
// inside itself and the further levels in an owned array. Plain value; owned by its node and
// written by the node's compute thread only.
#include <cstdint>

#include "dadedor/node_core/NodeSkin.h"

struct STwoSkinLod
{
    static constexpr uint8_t FLAG_EXCLUDED = 0x01;

    CNodeSkin m_cFirst;
    CNodeSkin m_cSecond;
    // The row of the mesh asset's level list the record was built from (-2 the built-in mesh).
    int32_t m_nMeshLod = 0;
    uint8_t m_ucFlags = 0;

    bool IsExcluded() const { return (m_ucFlags & FLAG_EXCLUDED) != 0; }
    void SetExcluded(bool bExcluded)
    {
        m_ucFlags = bExcluded ? static_cast<uint8_t>(m_ucFlags | FLAG_EXCLUDED)
                              : static_cast<uint8_t>(m_ucFlags & ~FLAG_EXCLUDED);
    }
};

// The record a node registers for render row nRow of slice nSlice (rows are dealt to the slices
// in turn), its first skin bounded by the node's box; null when the row is another slice's or
// the record is missing or excluded.
template <class TNode>
STwoSkinLod* SliceRecord(TNode& node, int nLod, int nRow, int nSlice, int nSliceCount)
{
    if (nSliceCount <= 0 || nRow % nSliceCount != nSlice)
        return nullptr;
    STwoSkinLod* pRecord = node.GetLodRecord(nLod);
    if (pRecord == nullptr || pRecord->IsExcluded())
        return nullptr;
    pRecord->m_cFirst.SetBounds(node.GetBoundingBox());
    return pRecord;
}
