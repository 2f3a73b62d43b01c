#include "dadedor/generators/GeneratorKinds.h"

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/CapNode.h"
#include "dadedor/details/FinNode.h"
#include "dadedor/details/FrondNode.h"
#include "dadedor/details/KnotNode.h"
#include "dadedor/details/ProxyNode.h"
#include "dadedor/details/TargetNode.h"
#include "dadedor/details/ZoneNode.h"
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/surfaces/CageNode.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/surfaces/SubDivNode.h"

// One line per kind: its descriptor lives in its own folder.
void RegisterGeneratorKinds()
{
    RegisterNodeKind(BranchKind());
    RegisterNodeKind(LeafMeshKind());
    RegisterNodeKind(CapKind());
    RegisterNodeKind(FinKind());
    RegisterNodeKind(FrondKind());
    RegisterNodeKind(KnotKind());
    RegisterNodeKind(SpineKind());
    RegisterNodeKind(CardKind());
    RegisterNodeKind(LeafKind());
    RegisterNodeKind(BatchedLeafKind());
    RegisterNodeKind(ZoneKind());
    RegisterNodeKind(TargetKind());
    RegisterNodeKind(ProxyKind());
    RegisterNodeKind(CageKind());
    RegisterNodeKind(BranchMeshKind());
    RegisterNodeKind(SubDivKind());
    RegisterNodeKind(StitchKind());
}
