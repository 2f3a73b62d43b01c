/*
 * Keeps a name table and a factory table with one slot per kind, so that registration and lookup
 * are array accesses behind a range check.
 */
#include "dadedor/tree_model/NodeKinds.h"

#include <array>

#include "dadedor/generation/StartNode.h"

namespace {

// Indexed by ENodeKind.
constexpr const char* kClassNames[NODE_KIND_COUNT] = {
    "CStartNode", "CSpineNode", "CLeafNode",   "CZoneNode",       "CProxyNode",     "CCageNode",
    "CSubDivNode", "CBatchedLeafNode", "CLeafMeshNode", "CBranchNode", "CCapNode", "CKnotNode",
    "CFinNode",   "CFrondNode", "CCardNode",   "CBranchMeshNode", "CStitchNode",    "CTargetNode",
};

std::array<PfnCreateNode, NODE_KIND_COUNT>& Factories()
{
    // Built on the first call, so a registration made during static initialisation still finds the
    // table ready. The empty braces null every slot before the start kind is filled.
    static std::array<PfnCreateNode, NODE_KIND_COUNT> s_factories = [] {
        std::array<PfnCreateNode, NODE_KIND_COUNT> factories{};
        factories[NODE_KIND_START] = &CreateNodeOfKind<CStartNode>;
        return factories;
    }();
    return s_factories;
}

} // namespace

void RegisterNodeKind(ENodeKind eKind, PfnCreateNode pfnCreate)
{
    // A kind out of range is ignored without a report.
    if (eKind >= 0 && eKind < NODE_KIND_COUNT)
        Factories()[eKind] = pfnCreate;
}

PfnCreateNode GetNodeKindFactory(uint32_t uiKind)
{
    return uiKind < NODE_KIND_COUNT ? Factories()[uiKind] : nullptr;
}

const char* GetNodeKindClassName(uint32_t uiKind)
{
    return uiKind < NODE_KIND_COUNT ? kClassNames[uiKind] : "";
}
