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
