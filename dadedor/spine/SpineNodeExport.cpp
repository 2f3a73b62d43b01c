// The spine node's part of the export geometry: bone ids stamped into every vertex of the
// skins, one chunk per mesh of every part (branch, frond or frond mesh, cap) and the parts'
// bones. The node keeps one record, which serves every exported level of detail (its bones are
// those of record 0 for every level).
#include <algorithm>

#include "dadedor/details/Cap.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"

using namespace SpineValue;

namespace {

// The vertices of one frond of the part's frond skin: frond f starts f n g vertices in (n guide
// vertices, g kept guides); a two-sided skin repeats all fronds once more.
int64_t VerticesPerFrond(const SSpinePart& part)
{
    int64_t nKept = 0;
    for (const SSpineVertex& sv : part.m_vSpine)
        nKept += sv.m_nGuideStart >= 0 && sv.m_nGuideCount > 0 ? 1 : 0;
    return nKept * std::max(part.m_nGuideVertices, 0);
}

// Writes the id into the side records [first, first + count) that the skin holds.
void StampRange(CNodeSkin& skin, int64_t nFirst, int64_t nCount, int32_t nId)
{
    if (skin.m_pSideRecords == nullptr || nFirst < 0 || nCount <= 0)
        return;
    const int64_t nEnd = std::min<int64_t>(nFirst + nCount, skin.m_uiNumVertices);
    for (int64_t i = nFirst; i < nEnd; ++i)
        skin.m_pSideRecords[i].m_nBoneId = nId;
}

}  // namespace

void CSpineNode::StampBoneIds(SSpinePart& part, int nPart, int h) const
{
    CNodeSkin* pCapSkin = part.m_pCap ? &part.m_pCap->m_cSkin : nullptr;
    if (part.m_vBones.empty())
    {
        for (CNodeSkin* pSkin : {part.m_pBranchSkin.get(), part.m_pFrondSkin.get(), part.m_pFrondMeshSkin.get(), pCapSkin})
            if (pSkin != nullptr)
                pSkin->SetSideRecordField(h);
        return;
    }
    // The last bone that starts at or below r, h before the first.
    const auto boneAt = [&](float r) {
        int nId = h;
        for (const CBone& bone : part.m_vBones)
        {
            if (bone.m_fStartPosition > r)
                break;
            nId = bone.m_nId;
        }
        return nId;
    };
    if (part.m_pBranchSkin || part.m_pFrondSkin)
    {
        const int nFronds = part.m_nFrondCount;
        const int64_t nPerFrond = VerticesPerFrond(part);
        const int64_t nAll = nPerFrond * std::max(nFronds, 0);
        const int nSides = part.m_pFrondSkin && nAll > 0 && part.m_pFrondSkin->m_uiNumVertices >= 2 * nAll ? 2 : 1;
        for (size_t i = 0; i < part.m_vSpine.size(); ++i)
        {
            const SSpineVertex& sv = part.m_vSpine[i];
            const int w = (nPart == 0 && i == 0) ? h : boneAt(sv.m_fParameter);
            if (part.m_pBranchSkin)
                StampRange(*part.m_pBranchSkin, sv.m_nRingStart, sv.m_nRingCount, w);
            if (part.m_pFrondSkin && nFronds > 0 && sv.m_nGuideStart >= 0)
                for (int d = 0; d < nSides; ++d)
                    for (int k = 0; k < nFronds; ++k)
                        StampRange(*part.m_pFrondSkin, sv.m_nGuideStart + k * nPerFrond + d * nAll, sv.m_nGuideCount, w);
        }
    }
    if (part.m_pFrondMeshSkin && !part.m_vFrondMeshPositions.empty())
    {
        CNodeSkin& skin = *part.m_pFrondMeshSkin;
        const size_t n = std::min<size_t>(skin.m_uiNumVertices, part.m_vFrondMeshPositions.size());
        for (size_t j = 0; j < n; ++j)
            skin.m_pSideRecords[j].m_nBoneId = boneAt(part.m_vFrondMeshPositions[j]);
    }
    if (pCapSkin != nullptr)
    {
        const int nLast = part.m_vBones.back().m_nId;
        pCapSkin->SetSideRecordField(nLast);
        // The cap border ring, when the branch skin holds it.
        if (part.m_pBranchSkin && !part.m_vSpine.empty() && RingInSkin(part, part.m_vSpine.size() - 1, true))
        {
            const SSpineVertex& last = part.m_vSpine.back();
            StampRange(*part.m_pBranchSkin, static_cast<int64_t>(last.m_nRingStart) + last.m_nRingCount, last.m_nRingCount,
                       nLast);
        }
    }
}

void CSpineNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (geometry.m_Settings.m_bSelectedOnly && !IsSelfOrGeneratorSelected())
        return;
    if (m_vLods.empty() || !IsEditable(false))
        return;
    SSpineLod& record = m_vLods[0];
    SGeometryChunk chunk;
    chunk.m_pNode = this;
    chunk.m_pGenerator = m_pGenerator;
    chunk.m_fNodeValue = GetFloatValue(LIGHTMAP_WEIGHT);
    chunk.m_pNodeValue = &m_aValues[LIGHTMAP_WEIGHT];
    chunk.m_pGeneratorCurve = m_pGenerator != nullptr ? m_pGenerator->GetPropertyCurve(LIGHTMAP_WEIGHT) : nullptr;
    const CNode* pParent = GetParentNode();
    const bool bLeaf = GetBoolValue(LEAF_STYLE_FRONDS);
    for (int p = 0; p < PartCount(); ++p)
    {
        SSpinePart* pPart = record.m_apParts[static_cast<size_t>(p)].get();
        if (pPart == nullptr)
            continue;
        const int c = 5 * p;
        chunk.m_nMeshAssetId = 0;
        int h = pParent != nullptr ? BoneIdAt(*pParent, GetClampedStartPercent(), m_uiSeedId) : 0;
        if (p > 0 && record.m_apParts[0] && !record.m_apParts[0]->m_vBones.empty())
            h = record.m_apParts[0]->m_vBones.back().m_nId;
        StampBoneIds(*pPart, p, h);
        CNodeSkin* pCapSkin = pPart->m_pCap ? &pPart->m_pCap->m_cSkin : nullptr;
        if ((record.m_ucFlags & SSpineLod::NO_BRANCH) == 0 && pPart->m_pBranchSkin &&
            pPart->m_pBranchSkin->m_uiNumIndices > 0)
        {
            chunk.m_nMaterialId = m_nBranchMaterial;
            chunk.m_eGeometryType = kExportBranch;
            chunk.m_pMesh = pPart->m_pBranchSkin.get();
            chunk.m_pSpine = &pPart->m_vSpine;
            chunk.m_nPart = c;
            geometry.AddChunk(chunk);
            chunk.m_pSpine = nullptr;
        }
        if ((record.m_ucFlags & SSpineLod::NO_FROND) == 0)
        {
            chunk.m_eGeometryType = bLeaf ? kExportLeaf : kExportFrond;
            chunk.m_nMaterialId = m_nFrondMaterial;
            chunk.m_bPartFlag = GetEnumValue(WIND_GROUP) == 1;
            if (pPart->m_pFrondMeshSkin && pPart->m_pFrondMeshSkin->m_uiNumIndices > 0)
            {
                chunk.m_pMesh = pPart->m_pFrondMeshSkin.get();
                chunk.m_nPart = c + 1;
                chunk.m_nMeshAssetId = GetResolvedAuxiliaryValue();
                geometry.AddChunk(chunk);
            }
            else if (pPart->m_pFrondSkin && pPart->m_pFrondSkin->m_uiNumIndices > 0)
            {
                // Each frond is a ribbon of its own: the copies around the spine meet on its
                // centre line but share no points there.
                chunk.m_pMesh = pPart->m_pFrondSkin.get();
                chunk.m_nPart = c + 2;
                const int64_t nPerFrond = VerticesPerFrond(*pPart);
                if (pPart->m_nFrondCount > 1 && nPerFrond > 0 && nPerFrond <= UINT32_MAX)
                {
                    chunk.m_uiShellVertices = static_cast<uint32_t>(nPerFrond);
                    chunk.m_uiShellCount = static_cast<uint32_t>(pPart->m_nFrondCount);
                }
                geometry.AddChunk(chunk);
                chunk.m_uiShellVertices = 0;
                chunk.m_uiShellCount = 0;
            }
            chunk.m_bPartFlag = false;
            chunk.m_nMeshAssetId = 0;
        }
        if ((record.m_ucFlags & SSpineLod::NO_CAP) == 0 && pCapSkin != nullptr && pCapSkin->m_uiNumIndices > 0)
        {
            chunk.m_nMaterialId = m_nCapMaterial;
            chunk.m_eGeometryType = kExportCap;
            chunk.m_pMesh = pCapSkin;
            chunk.m_nPart = c + 3;
            geometry.AddChunk(chunk);
        }
        for (const CBone& bone : pPart->m_vBones)
            geometry.AddBone(bone, this);
    }
}
