#include "dadedor/generators/GeneratorKinds.h"

#include "dadedor/branch/BranchNode.h"
#include "dadedor/tree_model/NodeKinds.h"

// One line per kind.
void RegisterGeneratorKinds()
{
    RegisterNodeKind(NODE_KIND_BRANCH, &CreateNodeOfKind<CBranchNode>);
}
