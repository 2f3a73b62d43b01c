#include "dadedor/exporters/ExportGathering.h"

#include <deque>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"

namespace
{
// A branch that hands over nothing itself gives its level-0 skin as one Branch chunk (its weld
// band as the seam part, its spine for exported spines), so that computed branches export
// before their own export pass exists.
void AddBranchSkin(CBranchNode& branch, CTreeGeometry& geometry)
{
    if (geometry.m_Settings.m_bSelectedOnly || !branch.IsEditable(false))
        return;
    SBranchLodRecord* pRecord = branch.GetLodRecord(0);
    if (pRecord == nullptr || pRecord->m_cSkin.m_uiNumIndices == 0)
        return;
    SGeometryChunk chunk;
    chunk.m_pNode = &branch;
    chunk.m_pGenerator = branch.GetGenerator();
    chunk.m_eGeometryType = kExportBranch;
    chunk.m_nMaterialId = branch.m_nMaterialId;
    chunk.m_pMesh = &pRecord->m_cSkin;
    const auto* pParent = dynamic_cast<const CBranchNode*>(branch.GetParentNode());
    if (pParent != nullptr && pRecord->m_cBlendSkin.m_uiNumVertices > 0 && pRecord->m_cBlendSkin.m_uiNumIndices > 0)
    {
        chunk.m_pSeamMesh = &pRecord->m_cBlendSkin;
        chunk.m_nSeamMaterialId = pParent->m_nMaterialId;
    }
    chunk.m_pSpine = &pRecord->m_vSpine;
    geometry.AddChunk(chunk);
}
}  // namespace

void GatherExportGeometry(CTreeModel& model, CTreeGeometry& geometry)
{
    CNode* pRoot = model.GetRootNode();
    if (pRoot == nullptr)
        return;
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
            {
                const size_t nChunks = geometry.m_vecChunks.size();
                pNode->AddToExportGeometry(geometry);
                if (auto* pBranch = dynamic_cast<CBranchNode*>(pNode); pBranch != nullptr && geometry.m_vecChunks.size() == nChunks)
                    AddBranchSkin(*pBranch, geometry);
            }
            for (LumDisplayObject* pChild : pObject->GetChildList())
                if (pChild != nullptr)
                    queue.push_back(pChild);
        }
    }
}
