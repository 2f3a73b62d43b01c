#pragma once
// Option lists of node-level material, geometry, mesh and displacement choices, rebuilt from
// the model's asset library. Each filler works on one property (or one column of a
// material-row multi-property), keeps the current choice when it is still listed and
// otherwise resets it to its "Generated" value. GUI thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class LumProperty;
struct SPropertyRecord;

// (name, id) pairs of one kind of asset, in library order.
using AssetChoiceList = std::vector<std::pair<std::string, int32_t>>;

// "Generated" 0, "Inherit" -1 (when allowed), then each material.
void FillMaterialOptions(LumProperty* pProperty, const SPropertyRecord& record, const AssetChoiceList& vMaterials,
                         bool bAllowInherit);
// Column 0: "Generated" 0, "Cards"/"None" -1, "Inherit" -2, "Simple leaf" -3, then each mesh.
void FillGeometryOptions(LumProperty* pProperty, const SPropertyRecord& record, const AssetChoiceList& vMeshes);
// The mesh column: "Generated" 0, "Simple leaf" -3, then each mesh.
void FillMeshOptions(LumProperty* pProperty, const SPropertyRecord& record, const AssetChoiceList& vMeshes);
// "Generated" -1, "Noise" -2, "Use material" -3, then each displacement.
void FillDisplacementOptions(LumProperty* pProperty, const SPropertyRecord& record,
                             const AssetChoiceList& vDisplacements);
