#include "dadedor/node_core/NodeHandles.h"

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeKind.h"

bool CNodeHandles::IsSelectableForEdit(const CNode& node, bool bIncludeAncestors) const
{
    const CGenerator* pGenerator = node.GetGenerator();
    if (!node.HasValidPosition() || !node.HasSkin() || node.IsDeleted() || node.IsSuppressed() || node.IsHidden() ||
        (pGenerator != nullptr && pGenerator->IsHidden()))
        return false;
    return !bIncludeAncestors || node.AreAncestorsSelectable();
}

const CNodeHandles* HandlesOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pHandles : nullptr;
}

const CNodeHandles& HandlesOrDefault(const CNode& node)
{
    static const CNodeHandles s_default;
    const CNodeHandles* p = node.GetKind().m_pHandles;
    return p != nullptr ? *p : s_default;
}
