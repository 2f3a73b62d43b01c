#include "dadedor/generators/GeneratorKinds.h"

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/CapNode.h"
#include "dadedor/details/FinNode.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/surfaces/CageNode.h"
#include "dadedor/tree_model/NodeKinds.h"

// One line per kind.
void RegisterGeneratorKinds()
{
    RegisterNodeKind(NODE_KIND_BRANCH, &CreateNodeOfKind<CBranchNode>);
    RegisterNodeKind(NODE_KIND_LEAF_MESH, &CreateNodeOfKind<CLeafMeshNode>);
    RegisterNodeKind(NODE_KIND_CAP, &CreateNodeOfKind<CCapNode>);
    RegisterNodeKind(NODE_KIND_FIN, &CreateNodeOfKind<CFinNode>);
    RegisterNodeKind(NODE_KIND_CAGE, &CreateNodeOfKind<CCageNode>);
    RegisterNodeKind(NODE_KIND_BRANCH_MESH, &CreateNodeOfKind<CBranchMeshNode>);
}
