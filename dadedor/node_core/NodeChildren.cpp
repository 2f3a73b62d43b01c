/*
 * Finds a node's children capability through its kind, as a pointer to test or a reference to call
 * directly.
 */
#include "dadedor/node_core/NodeChildren.h"

#include "dadedor/node_core/Node.h"

float CNodeChildren::GetAttachLength(const CNode& node) const
{
    return node.GetLength();
}

const CNodeChildren* ChildrenOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pChildren : nullptr;
}

const CNodeChildren& AttachOf(const CNode& node)
{
    // Holds no state, so compute threads can share this one object.
    static const CNodeChildren s_none{};
    const CNodeChildren* pChildren = node.GetKind().m_pChildren;
    return pChildren != nullptr ? *pChildren : s_none;
}
