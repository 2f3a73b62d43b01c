#include "dadedor/tree_model/TreeModel.h"

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"

CTreeModel::CTreeModel() = default;

CTreeModel::~CTreeModel()
{
    for (CLink* pLink : m_vLinks)
        delete pLink;
    m_vLinks.clear();
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->DeleteNodes();
    for (CGenerator* pGenerator : m_vGenerators)
        delete pGenerator;
    m_vGenerators.clear();
}

LumTypeId CTreeModel::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x54524545;  // "TREE"
    id.m_auiWords[1] = 0x4D4F444C;  // "MODL"
    return id;
}

void CTreeModel::GetLinksOutOf(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetSource() == pGenerator)
            vOut.push_back(pLink);
    }
}

void CTreeModel::GetLinksInto(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetTarget() == pGenerator)
            vOut.push_back(pLink);
    }
}

void CTreeModel::AddGenerator(CGenerator* pGenerator)
{
    if (pGenerator != nullptr)
        m_vGenerators.push_back(pGenerator);
}

void CTreeModel::AddLink(CLink* pLink)
{
    if (pLink != nullptr)
        m_vLinks.push_back(pLink);
}

void CTreeModel::GetAssetChoices(AssetChoiceList& vMaterials, AssetChoiceList& vDisplacements,
                                 AssetChoiceList& vMeshes) const
{
    vMaterials.clear();
    vDisplacements.clear();
    vMeshes.clear();
    if (m_pAssets == nullptr)
        return;
    const auto Convert = [](const std::vector<SAssetListEntry>& vFrom, AssetChoiceList& vTo) {
        vTo.reserve(vFrom.size());
        for (const SAssetListEntry& entry : vFrom)
            vTo.emplace_back(entry.m_sName, entry.m_nID);
    };
    std::vector<SAssetListEntry> vList;
    m_pAssets->GetMaterialList(vList);
    Convert(vList, vMaterials);
    m_pAssets->GetDisplacementList(vList);
    Convert(vList, vDisplacements);
    m_pAssets->GetMeshList(vList);
    Convert(vList, vMeshes);
}

void CTreeModel::RemoveControlPoints(CNode* pNode, bool)
{
    // The control-point objects of the view join this list with the scene objects; until
    // then only the nodes' own hooks run.
    if (pNode != nullptr)
    {
        pNode->RemoveControlPoints();
        return;
    }
    for (CGenerator* pGenerator : m_vGenerators)
    {
        for (CNode* pEach : pGenerator->m_vNodes)
        {
            if (pEach->GetHandDrawnRecord() != nullptr)
                pEach->RemoveControlPoints();
        }
    }
}
