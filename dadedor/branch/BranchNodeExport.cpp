// The export pass of a branch: its level-0 skin as one geometry chunk (the weld band as the
// seam-blend part), every skin vertex bound to the bone that carries it, and its bones.
#include <algorithm>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_geometry/TreeGeometry.h"

void CBranchNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    using namespace BranchValue;
    if (geometry.m_Settings.m_bSelectedOnly && !IsSelfOrGeneratorSelected())
        return;
    if (!IsEditable(false))
        return;

    SGeometryChunk chunk;
    chunk.m_pNode = this;
    chunk.m_pGenerator = m_pGenerator;
    chunk.m_fNodeValue = GetFloatValue(LIGHTMAP_WEIGHT);
    chunk.m_pNodeValue = &m_aValues[LIGHTMAP_WEIGHT];
    if (m_pGenerator != nullptr && static_cast<size_t>(LIGHTMAP_WEIGHT) < m_pGenerator->m_vProperties.size())
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(m_pGenerator->m_vProperties[LIGHTMAP_WEIGHT]))
            chunk.m_pGeneratorCurve = pCurve->m_pProfileCurve.get();

    // Packed skins are read and bound to their bones unpacked, and packed again.
    const bool bPacked = m_sLod0.m_cSkin.IsPacked() || m_sLod0.m_cBlendSkin.IsPacked();
    if (bPacked)
        UnpackFinishedSkins();
    SBranchLodRecord& record = m_sLod0;
    const bool bSkin = (record.m_ucFlags & SBranchLodRecord::FLAG_NO_SKIN) == 0 && record.m_cSkin.m_uiNumIndices != 0;
    if (bSkin && GetEnumValue(SKIN_TYPE) != SKIN_SPINE_ONLY)
    {
        const bool bSubd = IsSubdSkin() && m_pCage != nullptr;
        chunk.m_eGeometryType = bSubd ? kExportSubDBranch : kExportBranch;
        chunk.m_nMaterialId = m_nMaterialId;
        CNodeSkin& mesh = bSubd ? m_pCage->m_cLimitSkin : record.m_cSkin;
        chunk.m_pMesh = &mesh;
        chunk.m_pSpine = &record.m_vSpine;
        CNode* pParent = GetParentNode();
        CNodeSkin& seam = record.m_cBlendSkin;
        if (pParent != nullptr && seam.m_uiNumVertices > 0)
        {
            const auto* pBranchParent = dynamic_cast<const CBranchNode*>(pParent);
            chunk.m_nSeamMaterialId = pBranchParent != nullptr ? pBranchParent->GetMaterialId(MATERIALS_BRANCH) : 0;
            chunk.m_pSeamMesh = &seam;
        }

        // Bone binding. A ring vertex's position along the branch is its spine vertex's; the
        // limit surface of a SubD skin has no rings and stays on the bone the branch hangs on.
        const int32_t nBase = pParent != nullptr ? BoneIdAt(*pParent, m_fAbsoluteStartPercent, m_uiSeedId) : 0;
        for (uint32_t i = 0; i < mesh.m_uiNumVertices; ++i)
            mesh.m_pSideRecords[i].m_nBoneId = nBase;
        if (!record.m_vBones.empty() && !bSubd)
            for (const SSpineVertex& v : record.m_vSpine)
            {
                if (v.m_nRingStart < 0 || v.m_nRingCount <= 0)
                    continue;
                const CBone* pBone = v.m_fParameter > 0.0f ? FindCarrierBone(record.m_vBones, v.m_fParameter) : nullptr;
                const int32_t nId = pBone != nullptr ? pBone->m_nId : nBase;
                const uint32_t uiEnd = std::min<uint32_t>(mesh.m_uiNumVertices,
                                                          static_cast<uint32_t>(v.m_nRingStart + v.m_nRingCount));
                for (uint32_t i = static_cast<uint32_t>(v.m_nRingStart); i < uiEnd; ++i)
                    mesh.m_pSideRecords[i].m_nBoneId = nId;
            }
        if (chunk.m_pSeamMesh != nullptr)
            for (uint32_t i = 0; i < seam.m_uiNumVertices; ++i)
                seam.m_pSideRecords[i].m_nBoneId = i < mesh.m_uiNumVertices ? mesh.m_pSideRecords[i].m_nBoneId : nBase;
        geometry.AddChunk(chunk);
    }
    for (const CBone& bone : record.m_vBones)
        geometry.AddBone(bone, this);
    if (bPacked)
        PackFinishedSkins();
}
