#pragma once
// The upgrade of legacy generators: every selected "Leaf" generator is replaced by a leaf-mesh
// generator (leafMeshes) or a batched-leaf generator that takes its place in the generator
// list, its level, its links, its name and editor settings, its generation settings and its
// other settings through a fixed property map. One undo step, "Upgrade generator".
//
// Spine and subdivision generators are not converted here: a selected one is named in a
// warning and left as it is. GUI thread only.
#include <set>
#include <string>

class CGenerator;
class CTreeDocument;
class CTreeModel;

extern const char* const kUpgradeUndoText;

// Converts the selected leaf generators into leaf-mesh generators (bLeafMeshes) or batched-leaf
// generators. Answers the number of generators converted.
int UpgradeLegacyGenerators(CTreeDocument& document, bool bLeafMeshes);

// Every "Generation" property of the old generator into its namesake of the new one: curves
// as curves, anything else by type and value. Properties without a namesake are skipped.
void CopyGenerationProperties(CGenerator& oldGenerator, CGenerator& newGenerator);
// The leaf map: material rows (with the cutout pairing, first pairing of a material or mesh
// wins within one upgrade), size, flip, actual size, weld, orientation, final rotations,
// puffiness and parent puffiness.
void MapLeafProperties(CTreeModel& model, CGenerator& oldGenerator, CGenerator& newGenerator,
                       std::set<int>& setUsedMaterials, std::set<int>& setUsedMeshes);
