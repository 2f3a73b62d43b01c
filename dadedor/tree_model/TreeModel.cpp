#include "dadedor/tree_model/TreeModel.h"

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSysApp.h"

#include <algorithm>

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
    for (CForceObject* pForce : m_vForces)
        delete pForce;
    m_vForces.clear();
    for (CNode* pTemplate : m_vNodeTemplates)
        delete pTemplate;
    m_vNodeTemplates.clear();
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

void CTreeModel::GetChildGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetSource() == pGenerator && pLink->GetTarget() != nullptr)
            vOut.push_back(pLink->GetTarget());
    }
}

bool CTreeModel::IsLinkedAsChild(const CGenerator* pGenerator) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetTarget() == pGenerator)
            return true;
    }
    return false;
}

bool CTreeModel::DeleteObjects(const std::vector<LumDisplayObject*>& vObjects, bool bRecordUndo)
{
    std::vector<CLink*> vLinks;
    unsigned int uiEdited = 0;
    for (LumDisplayObject* pObject : vObjects)
    {
        auto it = std::find(m_vLinks.begin(), m_vLinks.end(), pObject);
        if (it == m_vLinks.end() || std::find(vLinks.begin(), vLinks.end(), *it) != vLinks.end())
            continue;
        vLinks.push_back(*it);
        if (CGenerator* pTarget = (*it)->GetTarget())
            uiEdited += pTarget->CountEditedNodes();
    }
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (uiEdited > 0 && pApp != nullptr && !pApp->ConfirmNodeEditLoss(uiEdited))
        return false;
    for (CLink* pLink : vLinks)
    {
        if (bRecordUndo && pApp != nullptr)
            pApp->AddUndoStep(pLink, "object deletion", false);
        pLink->ClearPropertyChanges();
        m_vLinks.erase(std::find(m_vLinks.begin(), m_vLinks.end(), pLink));
        delete pLink;
    }
    return true;
}

void CTreeModel::AddForce(CForceObject* pForce, const std::string& baseName)
{
    if (pForce == nullptr || std::find(m_vForces.begin(), m_vForces.end(), pForce) != m_vForces.end())
        return;
    pForce->SetName(MakeUniqueForceName(baseName));
    m_vForces.push_back(pForce);
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->SyncForceGroups(m_vForces);
}

std::string CTreeModel::MakeUniqueForceName(const std::string& baseName) const
{
    const auto Taken = [this](const std::string& name) {
        for (const CForceObject* pForce : m_vForces)
        {
            if (pForce->GetName() == name)
                return true;
        }
        return false;
    };
    if (!Taken(baseName))
        return baseName;
    for (int n = 1;; ++n)
    {
        const std::string name = baseName + LumPrintInt(n);
        if (!Taken(name))
            return name;
    }
}

void CTreeModel::AddNodeTemplate(CNode* pTemplate)
{
    if (pTemplate != nullptr && std::find(m_vNodeTemplates.begin(), m_vNodeTemplates.end(), pTemplate) == m_vNodeTemplates.end())
        m_vNodeTemplates.push_back(pTemplate);
}

CNode* CTreeModel::FindNodeTemplateByName(const std::string& typeName) const
{
    for (CNode* pTemplate : m_vNodeTemplates)
    {
        if (pTemplate->GetTypeName() == typeName)
            return pTemplate;
    }
    return nullptr;
}

void CTreeModel::InvalidateDeferredGenerators(CGenerator*)
{
    m_bDeferredPassRequested = true;
}

void CTreeModel::RefreshMaterialChoices(bool bGenerators, bool bTreeNode)
{
    AssetChoiceList vMaterials, vDisplacements, vMeshes;
    GetAssetChoices(vMaterials, vDisplacements, vMeshes);
    if (bGenerators)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->UpdateMaterialProperties(vMaterials);
    }
    if (bTreeNode && m_pRootNode != nullptr)
        m_pRootNode->RefreshMaterialOptions(vMaterials, false);
}

void CTreeModel::RefreshDisplacementChoices(bool bGenerators, bool bTreeNode)
{
    AssetChoiceList vMaterials, vDisplacements, vMeshes;
    GetAssetChoices(vMaterials, vDisplacements, vMeshes);
    if (bGenerators)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->UpdateDisplacementProperties(vDisplacements);
    }
    if (bTreeNode && m_pRootNode != nullptr)
        m_pRootNode->RefreshDisplacementOptions(vDisplacements, false);
    RequestCompute();
}

void CTreeModel::RefreshMeshChoices(bool bGenerators, bool bTreeNode, bool)
{
    AssetChoiceList vMaterials, vDisplacements, vMeshes;
    GetAssetChoices(vMaterials, vDisplacements, vMeshes);
    if (bGenerators)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->UpdateMeshProperties(vMeshes);
    }
    if (bTreeNode && m_pRootNode != nullptr)
        m_pRootNode->RefreshMeshOptions(vMeshes, false);
    RequestCompute();
}

void CTreeModel::RefreshMaskChoices(bool bGenerators, bool)
{
    AssetChoiceList vMasks;
    if (m_pAssets != nullptr)
    {
        std::vector<SAssetListEntry> vList;
        m_pAssets->GetMaskList(vList);
        for (const SAssetListEntry& entry : vList)
            vMasks.emplace_back(entry.m_sName, entry.m_nID);
    }
    if (bGenerators)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->UpdateMaskProperties(vMasks);
    }
    RequestCompute();
}
