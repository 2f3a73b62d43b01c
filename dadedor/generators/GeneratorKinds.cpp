#include "dadedor/generators/GeneratorKinds.h"

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/CapNode.h"
#include "dadedor/details/FinNode.h"
#include "dadedor/details/FrondNode.h"
#include "dadedor/details/KnotNode.h"
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/details/ProxyNode.h"
#include "dadedor/details/TargetNode.h"
#include "dadedor/details/ZoneNode.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/surfaces/CageNode.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/NodeKinds.h"

// One line per kind.
void RegisterGeneratorKinds()
{
    RegisterNodeKind(NODE_KIND_BRANCH, &CreateNodeOfKind<CBranchNode>);
    RegisterNodeKind(NODE_KIND_LEAF_MESH, &CreateNodeOfKind<CLeafMeshNode>);
    RegisterNodeKind(NODE_KIND_CAP, &CreateNodeOfKind<CCapNode>);
    RegisterNodeKind(NODE_KIND_FIN, &CreateNodeOfKind<CFinNode>);
    RegisterNodeKind(NODE_KIND_FROND, &CreateNodeOfKind<CFrondNode>);
    RegisterNodeKind(NODE_KIND_KNOT, &CreateNodeOfKind<CKnotNode>);
    RegisterNodeKind(NODE_KIND_SPINE, &CreateNodeOfKind<CSpineNode>);
    RegisterNodeKind(NODE_KIND_CARD, &CreateNodeOfKind<CCardNode>);
    RegisterNodeKind(NODE_KIND_LEAF, &CreateNodeOfKind<CLeafNode>);
    RegisterNodeKind(NODE_KIND_BATCHED_LEAF, &CreateNodeOfKind<CBatchedLeafNode>);
    RegisterNodeKind(NODE_KIND_ZONE, &CreateNodeOfKind<CZoneNode>);
    RegisterNodeKind(NODE_KIND_TARGET, &CreateNodeOfKind<CTargetNode>);
    RegisterNodeKind(NODE_KIND_PROXY, &CreateNodeOfKind<CProxyNode>);
    RegisterNodeKind(NODE_KIND_CAGE, &CreateNodeOfKind<CCageNode>);
    RegisterNodeKind(NODE_KIND_BRANCH_MESH, &CreateNodeOfKind<CBranchMeshNode>);
    RegisterNodeKind(NODE_KIND_SUBDIV, &CreateNodeOfKind<CSubDivNode>);
    RegisterNodeKind(NODE_KIND_STITCH, &CreateNodeOfKind<CStitchNode>);
}
