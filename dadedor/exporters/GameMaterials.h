#pragma once
// The shared materials of a game export of several trees: equal materials of different trees
// (MaterialsAreEquivalent) become one, numbered 1, 2, 3... in the order the trees' chunks meet
// them; names made unique ("Bark", "Bark 2"); variation copies under id + 1000, + 2000, + 3000.
// Base ids stay below 1000 within each block of 4000 (1-999, 4001-4999, ...), so no base id
// reaches another's variation copies, and none meets the baked materials 12345 and 12346.
// Plain data; one thread.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dadedor/assets/MaterialAsset.h"

class CTreeGeometry;

struct SGameMaterialTable
{
    // (tree index, the tree's material id) to the combined id.
    std::map<std::pair<size_t, int32_t>, int32_t> m_mapIds;
    std::map<int32_t, SMaterialAsset> m_mapCombined;
    int32_t m_nNextId = 1;
};

// The name to use for a material among the table's names: while an entry has it, the last
// blank-separated word grows by 1 when it is a decimal integer, else " 2" is appended.
std::string MakeUniqueMaterialName(const std::string& name, const std::map<int32_t, SMaterialAsset>& table);

// The base id after nId (nId itself when it is one).
int32_t NextGameMaterialId(int32_t nId);

// Combines the materials of the geometries' chunks (each chunk's material and, when it has a
// seam-blend part, that part's), then gives every chunk its combined ids (0 for a seam id the
// walk never met). Materials come from each geometry's tree library, or its default material.
void CombineGameMaterials(const std::vector<CTreeGeometry*>& geometries, bool bVariations, SGameMaterialTable& table);
