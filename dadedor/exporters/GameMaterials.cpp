/*
 * Merges the materials of several tree geometries into one table and renumbers their chunks to
 * match. CombineGameMaterials does this in two passes: the first maps each (tree, material id)
 * pair to a combined id, reusing an equivalent entry or adding one with an id from
 * NextGameMaterialId and a name from MakeUniqueMaterialName. The second rewrites the chunks
 * through that map. The passes stay apart because the keys hold the trees' own ids, which a
 * rewritten chunk no longer has.
 */
#include "dadedor/exporters/GameMaterials.h"

#include <sstream>
#include <unordered_set>

#include "dadedor/assets/Assets.h"
#include "dadedor/tree_geometry/MaterialVariations.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"

namespace
{
constexpr int32_t kIdBlock = 4000;

bool IsDecimalInteger(const std::string& word)
{
    // Nine digits at most, so that the number and its successor fit in 32 bits: 999999999 grows to
    // 1000000000, and that ten-digit word then counts as text and gets " 2" appended.
    if (word.empty() || word.size() > 9)
        return false;
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool MeetsBakedId(int32_t nId)
{
    for (int k = 0; k <= kMaterialVariationCopies; ++k)
        if (nId + 1000 * k == 12345 || nId + 1000 * k == 12346)
            return true;
    return false;
}

const SMaterialAsset& SourceMaterial(const CTreeGeometry& geometry, int32_t nId)
{
    // Built once and kept for the program's life, because callers get a reference to it.
    static const SMaterialAsset s_Default = [] {
        SMaterialAsset material;
        material.MakeDefaultMaterial();
        return material;
    }();
    if (geometry.m_pTreeModel == nullptr)
        return s_Default;
    const CAssets& library = geometry.m_pTreeModel->GetAssets();
    const SMaterialAsset* pMaterial = library.GetMaterial(nId);
    return pMaterial != nullptr ? *pMaterial : library.GetDefaultMaterial();
}
}  // namespace

std::string MakeUniqueMaterialName(const std::string& name, const std::map<int32_t, SMaterialAsset>& table)
{
    // Split at every single blank, empty words included, so that joining gives back the same
    // spacing. An empty name yields one empty word, which keeps words.back() valid.
    std::vector<std::string> words;
    {
        size_t start = 0;
        while (true)
        {
            const size_t blank = name.find(' ', start);
            words.push_back(name.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
            if (blank == std::string::npos)
                break;
            start = blank + 1;
        }
    }
    // Walking the table again after every change only asks whether the current name is taken:
    // one set of the names answers that, so a run of taken names costs one walk, not one each.
    std::unordered_set<std::string> taken;
    for (const auto& entry : table)
        taken.insert(entry.second.m_sName);
    std::string current = name;
    while (taken.count(current) != 0)
    {
        // With "Bark" and "Bark 2" taken, "Bark" becomes "Bark 2", then "Bark 3". Leading zeros
        // are lost: "Bark 007" goes on as "Bark 8".
        if (IsDecimalInteger(words.back()))
            words.back() = std::to_string(std::stol(words.back()) + 1);
        else
            words.push_back("2");
        std::ostringstream joined;
        for (size_t i = 0; i < words.size(); ++i)
            joined << (i == 0 ? "" : " ") << words[i];
        current = joined.str();
    }
    return current;
}

int32_t NextGameMaterialId(int32_t nId)
{
    // From 1000 the loop runs through 1000-3999 and the block start 4000 to 4001; from 12345 it
    // goes on to 12347.
    while (nId % kIdBlock == 0 || nId % kIdBlock >= 1000 || MeetsBakedId(nId))
        ++nId;
    return nId;
}

void CombineGameMaterials(const std::vector<CTreeGeometry*>& geometries, bool bVariations, SGameMaterialTable& table)
{
    for (size_t m = 0; m < geometries.size(); ++m)
    {
        CTreeGeometry& geometry = *geometries[m];
        for (size_t c = 0; c < geometry.m_vecChunks.size(); ++c)
        {
            const SGeometryChunk& chunk = geometry.m_vecChunks[c];
            for (int nPart = 0; nPart < 2; ++nPart)
            {
                if (nPart == 1 && chunk.m_pSeamMesh == nullptr)
                    break;
                const int32_t nId = nPart == 0 ? chunk.m_nMaterialId : chunk.m_nSeamMaterialId;
                const std::pair<size_t, int32_t> key(m, nId);
                if (table.m_mapIds.count(key) != 0)
                    continue;
                const SMaterialAsset& material = SourceMaterial(geometry, nId);
                int32_t nCombined = -1;
                // Lowest id first, base entries alone: remainders of 1000 and up are variation
                // copies, which must not stand in for a tree's material.
                for (const auto& entry : table.m_mapCombined)
                    if (entry.first % kIdBlock < 1000 && MaterialsAreEquivalent(entry.second, material))
                    {
                        nCombined = entry.first;
                        break;
                    }
                if (nCombined < 0)
                {
                    nCombined = NextGameMaterialId(table.m_nNextId);
                    table.m_nNextId = nCombined + 1;
                    SMaterialAsset copy = material;
                    copy.m_sName = MakeUniqueMaterialName(material.m_sName, table.m_mapCombined);
                    copy.m_nID = nCombined;
                    table.m_mapCombined[nCombined] = std::move(copy);
                    // The base entry has to be in the map by now, as the copies are made from its
                    // id.
                    if (bVariations && table.m_mapCombined[nCombined].m_fVariationAmount > 0.0f)
                        MakeVariationCopies(table.m_mapCombined, nCombined);
                }
                table.m_mapIds[key] = nCombined;
            }
        }
    }
    for (size_t m = 0; m < geometries.size(); ++m)
        for (size_t c = 0; c < geometries[m]->m_vecChunks.size(); ++c)
        {
            SGeometryChunk& chunk = geometries[m]->m_vecChunks[c];
            // The lookup adds a 0 entry for an id without one. A geometry must be listed once,
            // since its chunks hold combined ids after this.
            chunk.m_nMaterialId = table.m_mapIds[{m, chunk.m_nMaterialId}];
            chunk.m_nSeamMaterialId = table.m_mapIds[{m, chunk.m_nSeamMaterialId}];
        }
}
