/*
 * Reaches a kind's change hooks through the node's descriptor, without a cast.
 */
#include "dadedor/node_core/NodeChanges.h"

#include "dadedor/node_core/Node.h"

const CNodeChanges* ChangesOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pChanges : nullptr;
}
