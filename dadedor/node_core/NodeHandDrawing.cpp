/*
 * Finds the hand drawing that a node's kind offers, either as a pointer that may be null or as a
 * reference with a fallback.
 */
#include "dadedor/node_core/NodeHandDrawing.h"

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeKind.h"

const CNodeHandDrawing* HandDrawingOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pHandDrawing : nullptr;
}

const CNodeHandDrawing& HandDrawingOrDefault(const CNode& node)
{
    // One instance can serve all nodes because it holds no data.
    static const CNodeHandDrawing s_default;
    const CNodeHandDrawing* p = node.GetKind().m_pHandDrawing;
    return p != nullptr ? *p : s_default;
}
