/*
 * Looks up what a node's kind adds to the world-building export and gathers it depth first into
 * one shared map and box.
 */
#include "dadedor/node_core/WorldBuilding.h"

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeKind.h"

const CNodeWorldBuilding* WorldBuildingOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pWorldBuilding : nullptr;
}

void CollectWorldBuilding(const CNode& root, ProxyInstanceMap& map, int nNameSource, LumBoundingBox& box,
                          const std::string& folder, uint32_t uiDrawFlags)
{
    if (const CNodeWorldBuilding* pWorld = root.GetKind().m_pWorldBuilding)
        pWorld->Collect(root, map, nNameSource, box, folder, uiDrawFlags);
    // A child that is not a node is skipped with everything below it; a node whose kind adds
    // nothing is still descended into.
    for (const LumDisplayObject* pChild : root.GetChildList())
        if (pChild != nullptr && pChild->IsNode())
            CollectWorldBuilding(*static_cast<const CNode*>(pChild), map, nNameSource, box, folder, uiDrawFlags);
}
