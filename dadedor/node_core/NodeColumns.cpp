/*
 * Reads the column capability from the node's kind; callers must test for null.
 */
#include "dadedor/node_core/NodeColumns.h"

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeKind.h"

const CNodeColumns* ColumnsOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pColumns : nullptr;
}
