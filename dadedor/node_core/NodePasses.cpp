/*
 * Looks up the pass object of a node's kind and puts two yes-or-no questions to it, answering
 * false where the kind has none.
 */
#include "dadedor/node_core/NodePasses.h"

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeKind.h"

const CNodePasses* PassesOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pPasses : nullptr;
}

bool PropagatesGeometryChange(const CNode& node)
{
    const CNodePasses* pPasses = PassesOf(&node);
    return pPasses != nullptr && pPasses->PropagatesGeometryChange(node);
}

bool ComputesSequentially(const CNode& node)
{
    const CNodePasses* pPasses = PassesOf(&node);
    return pPasses != nullptr && pPasses->ComputesSequentially(node);
}
