#pragma once
// The library side of the two material panes, without widgets: materials and material sets
// share one record list, and each pane edits only the records of its own kind, leaving the
// others where they stand. GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/asset_panes/AssetListEdits.h"

class CAssets;
class CTreeModel;
struct SMaterialAsset;

// The records of one kind (sets when bSets) as dialog entries, in library order.
std::vector<SAssetEditEntry> MaterialEntries(const CAssets& assets, bool bSets);
// Applies an accepted dialog list to the records of the kind: adds and copies (new entries
// take their IDs), removals, then order and names over the positions that the kind holds; the
// records of the other kind keep their positions. The ID maps are rebuilt.
void ApplyMaterialEntries(CAssets& assets, std::vector<SAssetEditEntry>& vEntries, bool bSets);
// Every setting of source into target (also resolution and unwrap action); target keeps its
// name and ID. Cutout mesh IDs the library lacks become -1 (a record copied from another model).
void CopyMaterialSettings(CAssets& assets, SMaterialAsset& target, const SMaterialAsset& source);
// Adds "<name> Copy" (made unique) with the current record's settings; returns its index.
uint32_t DuplicateMaterial(CAssets& assets, uint32_t uiSource);
// The index of the record with the ID, or -1.
int32_t MaterialIndexOf(const CAssets& assets, int32_t nId);

// "Name (used by A, B)" for each record of the kind that the accepted list leaves out and that
// the model's generators or forces use; empty when none is in use or there is no model.
std::vector<std::string> DroppedMaterialsInUse(const CAssets& assets, const CTreeModel* pModel,
                                               const std::vector<SAssetEditEntry>& vEntries, bool bSets);
// Asks (LumAskQuestion) whether the materials in use may go; true for "Remove". The default
// answer keeps them.
bool ConfirmDroppingMaterialsInUse(const std::vector<std::string>& vInUse, bool bSets);
// Records the undo step of text for every generator and force that uses a record the accepted
// list leaves out: a removal resets their choices, and the undo of the removal gives them back.
void RecordUsersOfDroppedMaterials(const CAssets& assets, const CTreeModel* pModel,
                                   const std::vector<SAssetEditEntry>& vEntries, bool bSets, const std::string& text);
