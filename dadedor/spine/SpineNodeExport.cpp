// The spine node's part of the export geometry: one chunk per mesh of every part, with the
// bone ids stamped into the skins. The node keeps one record, which serves every exported level
// of detail (a higher level copies the parts' bones of record 0 as its own would).
#include <algorithm>

#include "dadedor/details/Cap.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"

using namespace SpineValue;

void CSpineNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (geometry.m_Settings.m_bSelectedOnly && !IsSelected() && !(m_pGenerator != nullptr && m_pGenerator->IsSelected()))
        return;
    if (m_vLods.empty() || !IsEditable(false))
        return;
    SSpineLod& record = m_vLods[0];
    SGeometryChunk chunk;
    chunk.m_pNode = this;
    chunk.m_pGenerator = m_pGenerator;
    chunk.m_fNodeValue = GetFloatValue(LIGHTMAP_WEIGHT);
    chunk.m_pNodeValue = &m_aValues[LIGHTMAP_WEIGHT];
    const CNode* pParent = GetParentNode();
    for (int p = 0; p < PartCount(); ++p)
    {
        SSpinePart* pPart = record.m_apParts[static_cast<size_t>(p)].get();
        if (pPart == nullptr)
            continue;
        const int c = 5 * p;
        chunk.m_nMeshAssetId = 0;
        int h = pParent != nullptr ? pParent->GetBoneIdAt(GetClampedStartPercent(), m_uiSeedId) : 0;
        if (p > 0 && record.m_apParts[0] && !record.m_apParts[0]->m_vBones.empty())
            h = record.m_apParts[0]->m_vBones.back().m_nId;
        CNodeSkin* pCapSkin = pPart->m_pCap ? &pPart->m_pCap->m_cSkin : nullptr;
        for (CNodeSkin* pSkin : {pPart->m_pBranchSkin.get(), pPart->m_pFrondSkin.get(), pPart->m_pFrondMeshSkin.get(), pCapSkin})
            if (pSkin != nullptr)
                pSkin->SetSideRecordField(h);
        if ((record.m_ucFlags & SSpineLod::NO_BRANCH) == 0 && pPart->m_pBranchSkin &&
            pPart->m_pBranchSkin->m_uiNumIndices > 0)
        {
            chunk.m_nMaterialId = m_nBranchMaterial;
            chunk.m_eGeometryType = kExportBranch;
            chunk.m_pMesh = pPart->m_pBranchSkin.get();
            chunk.m_nPart = c;
            geometry.AddChunk(chunk);
        }
        if ((record.m_ucFlags & SSpineLod::NO_CAP) == 0 && pCapSkin != nullptr && pCapSkin->m_uiNumIndices > 0)
        {
            chunk.m_nMaterialId = m_nCapMaterial;
            chunk.m_eGeometryType = kExportCap;
            chunk.m_pMesh = pCapSkin;
            chunk.m_nPart = c + 3;
            geometry.AddChunk(chunk);
        }
    }
}
