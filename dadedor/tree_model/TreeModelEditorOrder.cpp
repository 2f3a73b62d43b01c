// The order of the generator list and the order values the generation editor writes back
// into the model (the compute sorts sibling nodes by them).
#include <algorithm>
#include <map>
#include <unordered_set>

#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

bool CTreeModel::SetGeneratorOrder(const std::vector<CGenerator*>& vOrder)
{
    if (vOrder.size() != m_vGenerators.size())
        return false;
    const std::unordered_set<const CGenerator*> setNow(m_vGenerators.begin(), m_vGenerators.end());
    std::unordered_set<const CGenerator*> setSeen;
    for (const CGenerator* pGenerator : vOrder)
    {
        if (setNow.count(pGenerator) == 0 || !setSeen.insert(pGenerator).second)
            return false;
    }
    m_vGenerators = vOrder;
    return true;
}

bool CTreeModel::UpdateOrderValues()
{
    // A map, not a vector of rows: a damaged file's level may be huge or negative.
    std::map<int, std::vector<CGenerator*>> mapRows;
    for (CGenerator* pGenerator : m_vGenerators)
        mapRows[pGenerator->GetLevel()].push_back(pGenerator);
    if (!mapRows.empty())
    {
        const auto itRoot = mapRows.find(0);
        const size_t uiRoots = itRoot == mapRows.end() ? 0 : itRoot->second.size();
        if (uiRoots != 1)
            LumSysApp::PrintMessage("<error>Failure to find exactly one start node (found %d).\n",
                                    static_cast<int>(uiRoots));
    }
    bool bChanged = false;
    int32_t nNext = 0;
    for (auto& row : mapRows)
    {
        std::vector<CGenerator*>& vRow = row.second;
        std::stable_sort(vRow.begin(), vRow.end(), [](const CGenerator* a, const CGenerator* b) {
            return a->GetEditorTarget().x < b->GetEditorTarget().x;
        });
        for (CGenerator* pGenerator : vRow)
        {
            if (pGenerator->m_nOrderValue != nNext)
            {
                pGenerator->m_nOrderValue = nNext;
                bChanged = true;
            }
            ++nNext;
        }
    }
    if (bChanged)
        MarkTreeDirty();
    return bChanged;
}

void CTreeModel::MarkStructureChanged()
{
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    RequestCompute();
}
