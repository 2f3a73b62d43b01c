#pragma once
// What the detail and surface kinds share when they hand their skins to an export: whether the
// node takes part, and the chunk of one skin.
#include <cstdint>

#include "dadedor/node_core/Node.h"
#include "dadedor/tree_geometry/ExportSettings.h"
#include "dadedor/tree_geometry/GeometryChunk.h"

// Whether the node's skins go into the export: the node is editable and, when only the
// selection is exported, it or its generator is selected.
inline bool IsNodeExported(const CNode& node, const SExportSettings& settings)
{
    return (!settings.m_bSelectedOnly || node.IsSelfOrGeneratorSelected()) && node.IsEditable(false);
}

// A chunk of the node's export geometry carrying the node, its generator and the node's value
// nValue (its lightmap weight). TKind is a kind with a value table (TValueTableNode).
template <typename TKind>
SGeometryChunk BeginNodeChunk(TKind& node, int nValue)
{
    SGeometryChunk chunk;
    chunk.m_pNode = &node;
    chunk.m_pGenerator = node.GetGenerator();
    chunk.m_fNodeValue = node.GetFloatValue(nValue);
    chunk.m_pNodeValue = &node.m_aValues[nValue];
    return chunk;
}

// Part nPart of the node's export geometry: the skin in material nMaterial (0 for a negative
// id), of export type nType, begun as BeginNodeChunk.
template <typename TKind>
SGeometryChunk MakeNodeChunk(TKind& node, int nValue, int32_t nType, int32_t nPart, CNodeSkin& skin,
                             int32_t nMaterial)
{
    SGeometryChunk chunk = BeginNodeChunk(node, nValue);
    chunk.m_eGeometryType = nType;
    chunk.m_nPart = nPart;
    chunk.m_nMaterialId = nMaterial < 0 ? 0 : nMaterial;
    chunk.m_pMesh = &skin;
    return chunk;
}
