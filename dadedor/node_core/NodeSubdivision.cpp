/*
 * Answers subdivision questions about a node through the capability object on its kind. A null
 * node or a kind without that object becomes null or false here, so callers need no check of their
 * own.
 */
#include "dadedor/node_core/NodeSubdivision.h"

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeKind.h"

const CNodeSubdivision* SubdivisionOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pSubdivision : nullptr;
}

CNode* CageNodeOf(const CNode* pNode)
{
    // Tested before the kind, so a node that is itself a cage never reaches GetCageNode.
    if (CageOf(pNode) != nullptr)
        return const_cast<CNode*>(pNode);
    const CNodeSubdivision* pSubdivision = SubdivisionOf(pNode);
    return pSubdivision != nullptr ? pSubdivision->GetCageNode(*pNode) : nullptr;
}

bool HasSubdivisionSkin(const CNode* pNode)
{
    const CNodeSubdivision* pSubdivision = SubdivisionOf(pNode);
    return pSubdivision != nullptr && pSubdivision->HasSubdivisionSkin(*pNode);
}

bool IsCageAttachFailed(const CNode* pNode)
{
    const CNodeSubdivision* pSubdivision = SubdivisionOf(pNode);
    return pSubdivision != nullptr && pSubdivision->HasFailedCageAttach(*pNode);
}
