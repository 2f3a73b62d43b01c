#pragma once
// The library side of the mesh, displacement and mask panes, without widgets: each kind keeps
// its records in a list of its own, and a record's derived data (a mesh's search meshes, an
// image's sampled grid) is never shared by a copy: a record that takes copied settings builds
// its own. GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/asset_panes/AssetListEdits.h"

class CAssets;
struct SDisplacementAsset;
struct SMaskAsset;
struct SMeshAsset;

// The records of a kind as add/remove dialog entries, in library order.
std::vector<SAssetEditEntry> MeshEntries(const CAssets& assets);
std::vector<SAssetEditEntry> DisplacementEntries(const CAssets& assets);
std::vector<SAssetEditEntry> MaskEntries(const CAssets& assets);

// Applies an accepted dialog list: adds and copies (new entries take their IDs), removals,
// then order and names. The ID maps are rebuilt.
void ApplyMeshEntries(CAssets& assets, std::vector<SAssetEditEntry>& vEntries);
void ApplyDisplacementEntries(CAssets& assets, std::vector<SAssetEditEntry>& vEntries);
void ApplyMaskEntries(CAssets& assets, std::vector<SAssetEditEntry>& vEntries);

// Every setting and the geometry of source into target, which keeps its name and ID; the
// target's old search meshes are released and the copy has none.
void CopyMeshSettings(SMeshAsset& target, const SMeshAsset& source);
// Every setting of source into target, which keeps its name and ID and builds its own grid.
void CopyDisplacementSettings(SDisplacementAsset& target, const SDisplacementAsset& source);
void CopyMaskSettings(SMaskAsset& target, const SMaskAsset& source);
// A record as the pane clipboard holds it: settings only (no search meshes, no grid).
SMeshAsset ClipboardMesh(const SMeshAsset& mesh);
SDisplacementAsset ClipboardDisplacement(const SDisplacementAsset& record);
SMaskAsset ClipboardMask(const SMaskAsset& record);

// Adds "<name> Copy" (made unique) with the settings of the record at uiSource and its own
// derived data; returns the new index. The ID maps are rebuilt.
uint32_t DuplicateMesh(CAssets& assets, uint32_t uiSource);
uint32_t DuplicateDisplacement(CAssets& assets, uint32_t uiSource);
uint32_t DuplicateMask(CAssets& assets, uint32_t uiSource);

// The index of the record with the ID, or -1.
int32_t MeshIndexOf(CAssets& assets, int32_t nId);
int32_t DisplacementIndexOf(CAssets& assets, int32_t nId);
int32_t MaskIndexOf(CAssets& assets, int32_t nId);
