/*
 * Turns a "Control by" choice into row labels, taken from a fixed table or from the model, and
 * maps the size index to texels and across a layout switch. The functions keep no state.
 */
#include "dadedor/tree_geometry/UnwrapControls.h"

#include <algorithm>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"

namespace
{
const char* const kGeometryKinds[] = {"Branches", "SubD branches", "Caps", "Fronds", "Leaves", "Facing leaves", "Meshes"};
const int kSizes[] = {4096, 2048, 1024, 512, 256};
}  // namespace

std::vector<std::string> UnwrapControlRows(const CTreeModel* pModel, int nControlBy, std::vector<CGenerator*>* pGenerators)
{
    std::vector<std::string> rows;
    if (pGenerators != nullptr)
        pGenerators->clear();
    // This choice returns ahead of the model check, so its labels come even with a null model;
    // pGenerators stays empty.
    if (nControlBy == UNWRAP_BY_GEOMETRY_TYPE)
        return std::vector<std::string>(std::begin(kGeometryKinds), std::end(kGeometryKinds));
    if (pModel == nullptr)
        return rows;
    if (nControlBy == UNWRAP_BY_MATERIAL)
    {
        for (const SMaterialAsset& material : pModel->GetAssets().GetMaterials())
            rows.push_back(material.m_sName);
        return rows;
    }
    std::vector<CGenerator*> generators;
    if (CGenerator* pTree = pModel->FindTreeGenerator())
        pModel->GetDescendantGenerators(pTree, generators);
    for (CGenerator* pGenerator : generators)
        rows.push_back(pGenerator->GetName());
    if (pGenerators != nullptr)
        *pGenerators = generators;
    return rows;
}

int UnwrapTextureSize(int nIndex)
{
    return kSizes[std::max(0, std::min(4, nIndex))];
}

int UnwrapSizeAfterLayout(int nIndex, bool bAtlas)
{
    // Index 3 (512) turned to atlas gives 1 (2048), and UDIM gives 3 again. At index 1 atlas stops
    // at 0, from where UDIM gives 2.
    return std::max(0, std::min(4, bAtlas ? nIndex - 2 : nIndex + 2));
}
