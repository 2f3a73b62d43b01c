#include "dadedor/generation/Generator.h"

#include <algorithm>

#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

CGenerator::CGenerator(CTreeModel* pModel, CNode* pTemplate) : m_pModel(pModel), m_pTemplate(pTemplate)
{
    if (m_pTemplate != nullptr)
        LumBase::SetName(m_pTemplate->GetDisplayName());
}

CGenerator::~CGenerator() = default;

LumTypeId CGenerator::GetTypeId() const
{
    if (m_pTemplate != nullptr)
        return m_pTemplate->GetClassId();
    LumTypeId id;
    id.m_auiWords[0] = 0x47454E45;  // "GENE"
    return id;
}

std::string CGenerator::GetTypeName() const
{
    return (m_pTemplate != nullptr ? m_pTemplate->GetTypeName() : std::string()) + " Generator";
}

CNode* CGenerator::NewNode()
{
    if (m_pTemplate == nullptr)
    {
        LumSysApp::PrintMessage("<error>Attempting to create nodes from an invalid generator %s\n", GetName().c_str());
        return nullptr;
    }
    return m_pTemplate->CreateInstance();
}

void CGenerator::AddNode(CNode* pNode)
{
    if (pNode == nullptr)
        return;
#pragma omp critical(SylvaGeneratorAddNode)
    {
        m_vNodes.push_back(pNode);
        m_vVisibleNodes.push_back(pNode);
        m_uNodeCount = static_cast<uint32_t>(m_vNodes.size());
        m_uVisibleNodeCount = static_cast<uint32_t>(m_vVisibleNodes.size());
    }
}

void CGenerator::RemoveNode(CNode* pNode)
{
#pragma omp critical(SylvaGeneratorRemoveNode)
    {
        auto it = std::find(m_vNodes.begin(), m_vNodes.end(), pNode);
        if (it != m_vNodes.end())
        {
            m_vNodes.erase(it);
            m_uNodeCount = static_cast<uint32_t>(m_vNodes.size());
            m_bChanged = true;
        }
        it = std::find(m_vVisibleNodes.begin(), m_vVisibleNodes.end(), pNode);
        if (it != m_vVisibleNodes.end())
        {
            m_vVisibleNodes.erase(it);
            m_uVisibleNodeCount = static_cast<uint32_t>(m_vVisibleNodes.size());
        }
    }
}

void CGenerator::DeleteNodes()
{
    m_bChanged = true;
    // Each deletion takes the node and its subtree out of the lists, so a node that lies in
    // the subtree of an earlier one is never deleted twice.
    while (!m_vNodes.empty())
        ObjectManager::DeleteNodeDescendants(m_vNodes.front(), true, false);
    m_vVisibleNodes.clear();
    m_uNodeCount = 0;
    m_uVisibleNodeCount = 0;
}

bool CGenerator::PlaceChildren(uint32_t, std::vector<SChildPlacement>&, float, CNode*, bool)
{
    return true;
}

void CGenerator::ApplySeedsAndCurves(CNode* pNode, bool, bool)
{
    if (pNode == nullptr)
        return;
    if (!pNode->IsTreeRoot())
        FoldSeed(pNode->GetForceRandomPosition(), pNode->GetSeedHash() * m_uiForcesSeed);
    pNode->Invalidate();
}

bool CGenerator::HasChangedProperties() const
{
    for (LumProperty* pProperty : m_vProperties)
    {
        if (pProperty != nullptr && pProperty->IsChanged())
            return true;
    }
    return false;
}

void CGenerator::GetSeasonMaterialForNode(CNode*, int, int32_t& nMaterialOut, int32_t& nSecondOut)
{
    nMaterialOut = 0;
    nSecondOut = 0;
}

void CGenerator::MarkNodesChanged()
{
    m_cMessages.Clear();
    for (CNode* pNode : m_vVisibleNodes)
        pNode->InvalidateAndRecompute();
}

void CGenerator::MarkAllNodesDirty()
{
    m_cMessages.Clear();
    m_bChanged = true;
    for (CNode* pNode : m_vVisibleNodes)
        pNode->Invalidate();
}

void CGenerator::MarkParentGeneratorsChanged()
{
    m_cMessages.Clear();
    if (m_pModel == nullptr)
        return;
    std::vector<CLink*> vLinks;
    m_pModel->GetLinksInto(this, vLinks);
    for (CLink* pLink : vLinks)
    {
        if (CGenerator* pSource = pLink->GetSource())
            pSource->MarkNodesChanged();
    }
}
