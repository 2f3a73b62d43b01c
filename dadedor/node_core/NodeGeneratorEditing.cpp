/*
 * Looks up the generator editing capability of a node's kind, as a nullable pointer or as a
 * reference that falls back to the defaults.
 */
#include "dadedor/node_core/NodeGeneratorEditing.h"

#include "dadedor/node_core/Node.h"

std::string CNodeGeneratorEditing::GetSuffixedTypeName(const CNode& node, const NodePropertyTable&) const
{
    return node.GetTypeName();
}

const CNodeGeneratorEditing* GeneratorEditingOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pGeneratorEditing : nullptr;
}

const CNodeGeneratorEditing& GeneratorEditing(const CNode& node)
{
    // One stateless fallback object, shared by the kinds without the capability.
    static const CNodeGeneratorEditing s_defaults;
    const CNodeGeneratorEditing* p = node.GetKind().m_pGeneratorEditing;
    return p != nullptr ? *p : s_defaults;
}
