/*
 * Finds a node's property tables through its kind and supplies the default value write and seed
 * lookup.
 */
#include "dadedor/node_core/NodePropertyTables.h"

#include "dadedor/node_core/Node.h"

void CNodePropertyTables::SetNodeValueFloat(CNode& node, int nIndex, float fValue) const
{
    if (SNodeValue* pValue = node.GetNodeValue(nIndex))
        pValue->SetRawFloat(fValue);
}

const CNodePropertyTables* PropertyTablesOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pPropertyTables : nullptr;
}

size_t CNodePropertyTables::GetSeedIndices(CNode& node, SRandomPosition** apSeeds, size_t nSlots) const
{
    for (size_t i = 0; i < nSlots; ++i)
        apSeeds[i] = GetSeedIndex(node, static_cast<int>(i));
    // Zero even with every slot filled, because the positions are not compared for null or
    // duplicates here.
    return 0;
}
