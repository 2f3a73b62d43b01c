#pragma once
// The upgrade of legacy generators: every selected "Leaf" generator is replaced by a leaf-mesh
// generator (leafMeshes) or a batched-leaf generator, every selected "Spine" or "SubDiv"
// generator by a branch generator with, on request, cap and frond generators below it. The new
// generator takes the old one's place in the generator list, its level, its links, its name and
// editor settings, its generation settings and its other settings through fixed property maps.
// One undo step, "Upgrade generator". GUI thread only.
#include <set>
#include <string>

class CGenerator;
class CTreeDocument;
class CTreeModel;

extern const char* const kUpgradeUndoText;

struct SUpgradeOptions
{
    bool bKeepOld = false;       // the replaced generators stay, unlinked, at the end of the list
    bool bCreateCaps = false;    // spine generators with "Geometry Types:Cap" on, and subdivision ones
    bool bCreateFronds = false;  // spine generators with "Geometry Types:Frond" on
    bool bExtendParent = false;  // "Generation:Shared:Extend parent" on the new branch generators
    bool bLeafMeshes = true;     // leaf-mesh generators; batched-leaf generators when false
};

// Converts the selected legacy generators, level by level. Answers the number converted.
int UpgradeLegacyGenerators(CTreeDocument& document, const SUpgradeOptions& options);

// Every "Generation" property of the old generator into its namesake of the new one: curves
// as curves, anything else by type and value. Properties without a namesake are skipped.
void CopyGenerationProperties(CGenerator& oldGenerator, CGenerator& newGenerator);
// The leaf map: material rows (with the cutout pairing, first pairing of a material or mesh
// wins within one upgrade), size, flip, actual size, weld, orientation, final rotations,
// puffiness and parent puffiness.
void MapLeafProperties(CTreeModel& model, CGenerator& oldGenerator, CGenerator& newGenerator,
                       std::set<int>& setUsedMaterials, std::set<int>& setUsedMeshes);
// The rows of one multi-property replaced by copies of the other's, column by column.
void CopyMultiProperty(CGenerator& oldGenerator, const char* pszOld, CGenerator& newGenerator, const char* pszNew);
// Spine generator to branch generator: length, orientation, break, noise and force groups
// (MapSpineProperties), then skin, displacement, texture coordinates, segments and flares
// (MapSpineSkinProperties). bTrunk: a parent starts trunks (the Tree or a zone generator).
void MapSpineProperties(CTreeModel& model, CGenerator& oldGenerator, CGenerator& newGenerator, bool bTrunk);
void MapSpineSkinProperties(CGenerator& oldGenerator, CGenerator& newGenerator, bool bTrunk);
// Subdivision generator to branch generator, all of it.
void MapSubDivProperties(CTreeModel& model, CGenerator& oldGenerator, CGenerator& newGenerator, bool bTrunk);
