#pragma once
// The node kinds and their factories. The model's template table has one slot per kind (the
// indices are stored in files and never move); a generator library fills the slots of its kinds
// through RegisterNodeKind, once at start-up before the first model is made (the program's and
// the tests' main call RegisterGeneratorKinds, dadedor/generators/GeneratorKinds.h). A kind
// without a factory has no template. The Tree kind is the core's own and always registered.
#include <cstdint>

class CNode;

// Kind indices of the node-template table.
enum ENodeKind
{
    NODE_KIND_START = 0,
    NODE_KIND_SPINE,
    NODE_KIND_LEAF,
    NODE_KIND_ZONE,
    NODE_KIND_PROXY,
    NODE_KIND_CAGE,
    NODE_KIND_SUBDIV,
    NODE_KIND_BATCHED_LEAF,
    NODE_KIND_LEAF_MESH,
    NODE_KIND_BRANCH,
    NODE_KIND_CAP,
    NODE_KIND_KNOT,
    NODE_KIND_FIN,
    NODE_KIND_FROND,
    NODE_KIND_CARD,
    NODE_KIND_BRANCH_MESH,
    NODE_KIND_STITCH,
    NODE_KIND_TARGET,
    NODE_KIND_COUNT
};

using PfnCreateNode = CNode* (*)();

// Sets the factory of a kind (GUI thread, before any model exists); a second call replaces it.
void RegisterNodeKind(ENodeKind eKind, PfnCreateNode pfnCreate);
// The factory of a kind index, or null for an unregistered kind or an index out of range.
PfnCreateNode GetNodeKindFactory(uint32_t uiKind);
// The class name of a kind ("CBranchNode"): its template is named after it. Empty out of range.
const char* GetNodeKindClassName(uint32_t uiKind);

template <typename TNode>
CNode* CreateNodeOfKind()
{
    return new TNode();
}
