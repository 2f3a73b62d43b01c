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

// The table of kind ids, one line per kind; its descriptor lives in its own folder. Model files
// and menus keep the ids: a new kind takes one more than the last id here, and no id is ever
// changed or reused. Ids from kFirstTestKindId up are the tests' (NodeKind.h).
const std::vector<SGeneratorKind>& GeneratorKindTable()
{
    static const std::vector<SGeneratorKind> s_table{
        {0, &TreeKind},
        {1, &SpineKind},
        {2, &LeafKind},
        {3, &ZoneKind},
        {4, &ProxyKind},
        {5, &CageKind},
        {6, &SubDivKind},
        {7, &BatchedLeafKind},
        {8, &LeafMeshKind},
        {9, &BranchKind},
        {10, &CapKind},
        {11, &KnotKind},
        {12, &FinKind},
        {13, &FrondKind},
        {14, &CardKind},
        {15, &BranchMeshKind},
        {16, &StitchKind},
        {17, &TargetKind},
    };
    return s_table;
}

bool RegisterGeneratorKinds()
{
    bool bAll = true;
    for (const SGeneratorKind& line : GeneratorKindTable())
    {
        const SNodeKind& kind = line.m_pfnKind();
        bAll = kind.m_uiFileId == line.m_uiId && RegisterNodeKind(kind) && bAll;
    }
    return bAll;
}
