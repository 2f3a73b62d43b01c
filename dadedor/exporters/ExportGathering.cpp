#include "dadedor/exporters/ExportGathering.h"

#include <algorithm>
#include <deque>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_geometry/ForceObjectGeometry.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"

void GatherExportGeometry(CTreeModel& model, CTreeGeometry& geometry)
{
    CNode* pRoot = model.GetRootNode();
    if (pRoot == nullptr)
        return;
    // The tree-level wind data that the last compute made stale (wind exports copy the state).
    if (model.IsWindFromTreeStale())
        model.UpdateWindFromTree();
    const int nLevels = geometry.m_Settings.m_bGameExport ? std::max(model.GetLodCount(), 1) : 1;
    for (int nLod = 0; nLod < nLevels; ++nLod)
    {
        geometry.m_Settings.m_nCurrentLod = nLod;
        std::deque<LumDisplayObject*> queue{pRoot};
        while (!queue.empty())
        {
            LumDisplayObject* pObject = queue.front();
            queue.pop_front();
            if (CNode* pNode = dynamic_cast<CNode*>(pObject))
                pNode->AddToExportGeometry(geometry);
            for (LumDisplayObject* pChild : pObject->GetChildList())
                if (pChild != nullptr)
                    queue.push_back(pChild);
        }
        // Batch nodes hold their generator's leaves outside the scene graph.
        for (CGenerator* pGenerator : model.GetWalkOrder())
            if (pGenerator != nullptr && pGenerator->m_pBatchNode != nullptr && pGenerator->UsesBatchedRendering())
                pGenerator->m_pBatchNode->AddToExportGeometry(geometry);
        AddSceneObjectsToGeometry(model, geometry, nLod == 0);
    }
}
