#pragma once
// The variation copies of an export material: a material whose variation amount is above 0
// exports as four records, its own id and id + 1000, + 2000, + 3000.
#include <cstdint>
#include <map>

#include "dadedor/assets/MaterialAsset.h"

constexpr int kMaterialVariationCopies = 3;

// The three variation copies of the record at id (id + 1000 "_v2" ... id + 3000 "_v4"), each
// keeping only its own colour triple; then the base record's triples are cleared.
void MakeVariationCopies(std::map<int32_t, SMaterialAsset>& materials, int32_t nId);
