/*
 * Finds the handles that a node's kind offers, either as a pointer that may be null or as a
 * reference with a fallback.
 */
#include "dadedor/node_core/NodeHandles.h"

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeKind.h"

// CNodeHandles::IsSelectableForEdit reads the generator: Node.cpp.

const CNodeHandles* HandlesOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pHandles : nullptr;
}

const CNodeHandles& HandlesOrDefault(const CNode& node)
{
    // Built on first use and shared by all kinds without handles.
    static const CNodeHandles s_default;
    const CNodeHandles* p = node.GetKind().m_pHandles;
    return p != nullptr ? *p : s_default;
}
