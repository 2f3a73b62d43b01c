/*
 * Finds a kind's collision pass and supplies the one default that needs the full node class.
 */
#include "dadedor/node_core/NodeCollisionPass.h"

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeKind.h"

void CNodeCollisionPass::MarkCollisionChanged(CNode& node) const
{
    node.NoteCollisionChanged();
}

const CNodeCollisionPass* CollisionPassOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pCollisionPass : nullptr;
}

const CNodeCollisionPass& CollisionPassOrDefault(const CNode& node)
{
    // Built once on first use and kept until exit, so the returned reference outlives the call.
    static const CNodeCollisionPass s_default;
    const CNodeCollisionPass* pPass = node.GetKind().m_pCollisionPass;
    return pPass != nullptr ? *pPass : s_default;
}
