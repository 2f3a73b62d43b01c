/*
 * Keeps the levels above 0 one place down in their array, level n at index n - 1, because level 0
 * is the caller's own lod0.
 */
#include "dadedor/leaves/ThreeSkinLod.h"

#include <new>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/tree_model/TreeModel.h"

ThreeSkinLevels MakeThreeSkinLevels(int nCount)
{
    if (nCount <= 1)
        return nullptr;
    try
    {
        return std::make_unique<std::vector<SThreeSkinLod>>(static_cast<size_t>(nCount - 1));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

SThreeSkinLod* FindThreeSkinLevel(SThreeSkinLod& lod0, const ThreeSkinLevels& pLevels, int nLevel)
{
    if (nLevel == 0)
        return &lod0;
    // With a count of 4 the array holds 3 records: level 3 reads index 2, level 4 fails the bound
    // test.
    if (nLevel >= 1 && pLevels && static_cast<size_t>(nLevel - 1) < pLevels->size())
        return &(*pLevels)[static_cast<size_t>(nLevel - 1)];
    return nullptr;
}

bool PrepareLevelBuild(CNode& node, bool bLevelsMade, int nLevel)
{
    if (nLevel < 1)
        return false;
    if (!bLevelsMade)
    {
        const CTreeModel* pModel = node.GetModel();
        const CNodeLevels* pLevels = LevelsOf(&node);
        if (pModel != nullptr && pLevels != nullptr && nLevel < pModel->GetLodCount())
            pLevels->SetLodCount(node, pModel->GetLodCount());
    }
    // True means only that the level is above 0: the records can still be missing, as with a null
    // model.
    return true;
}
