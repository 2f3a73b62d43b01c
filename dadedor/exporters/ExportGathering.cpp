// The model's export walk: every node, batched-leaf batch and Mesh force to the export
// geometry once per level of detail, the collision objects once.
#include <algorithm>
#include <deque>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_geometry/ForceObjectGeometry.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"

void CTreeModel::GatherExportGeometry(CTreeGeometry& geometry)
{
    // The solve writes the leaves the walk reads.
    WaitForCollisionThread();
    if (IsWindFromTreeStale())
        UpdateWindFromTree();
    int nPasses = 1;
    if (geometry.m_Settings.m_bGameExport)
    {
        nPasses = std::max(GetLodCount(), 1);
        if (nPasses > 1)
        {
            BuildLodLevels();
            RebuildLodRenderCaches(true);
        }
    }
    for (int nLod = 0; nLod < nPasses; ++nLod)
    {
        geometry.m_Settings.m_nCurrentLod = nLod;
        if (m_pRootNode != nullptr)
        {
            // A queue, not recursion: deep trees need no stack.
            std::deque<LumDisplayObject*> queue{m_pRootNode};
            while (!queue.empty())
            {
                LumDisplayObject* pObject = queue.front();
                queue.pop_front();
                if (pObject->IsNode())
                    static_cast<CNode*>(pObject)->AddToExportGeometry(geometry);
                for (LumDisplayObject* pChild : pObject->GetChildList())
                    if (pChild != nullptr)
                        queue.push_back(pChild);
            }
        }
        for (CGenerator* pGenerator : m_vGenerators)
            if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_BATCHED))
                pGenerator->AddBatchToExportGeometry(geometry);
        AddForcesToGeometry(*this, geometry);
    }
    AddCollisionObjectsToGeometry(*this, geometry);
}
