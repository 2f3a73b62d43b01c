// What a SubDiv node gives the model's export (its two skins bound to bones, its bones), the
// mesh collections of its cage generator, and the legacy "LODs" record of older files.
#include <algorithm>
#include <set>
#include <vector>

#include "dadedor/generation/Generator.h"
#include "dadedor/generators/ReadyToCompute.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeForces.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/surfaces/CageNode.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumMasterXMLInterface.h"

using namespace SubDivValue;

namespace {

// A file's "LODs" record is only walked this far.
constexpr int kMaxLodRecords = 64;

}  // namespace

// Assigns bone ids to the side records first, then hands over the skins and bones. One chunk is
// filled with the shared values and reused for both skins, so only type, material and mesh change
// between them.
void CSubDivNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (geometry.m_Settings.m_bSelectedOnly && !IsSelfOrGeneratorSelected())
        return;
    if (!IsEditable(false))
        return;

    SGeometryChunk chunk;
    chunk.m_pNode = this;
    chunk.m_pGenerator = m_pGenerator;
    chunk.m_fNodeValue = GetFloatValue(LIGHTMAP_WEIGHT);
    chunk.m_pNodeValue = &m_aValues[LIGHTMAP_WEIGHT];
    // The index and the cast are both checked, because the generator may have fewer properties or
    // another kind in this place. The curve pointer is borrowed from the generator.
    if (m_pGenerator != nullptr && static_cast<size_t>(LIGHTMAP_WEIGHT) < m_pGenerator->m_vProperties.size())
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(m_pGenerator->m_vProperties[LIGHTMAP_WEIGHT]))
            chunk.m_pGeneratorCurve = pCurve->m_pProfileCurve.get();

    // Vertices carry their spine parameter as the bone source; a vertex at the base stays on
    // the parent's bone.
    const CNode* pParent = GetParentNode();
    int32_t nBone = pParent != nullptr ? BoneIdAt(*pParent, m_fAbsoluteStartPercent, m_uiSeedId) : 0;
    CNodeSkin& branch = m_cBranchSkin;
    if (m_vBones.empty())
    {
        // Without bones of its own, the whole branch moves with the parent's bone.
        branch.SetSideRecordField(nBone);
    }
    else
    {
        for (uint32_t i = 0; i < branch.m_uiNumVertices; ++i)
        {
            const float t = branch.m_pSideRecords[i].m_fBoneSource;
            int32_t nId = nBone;
            // The same rule as in GetBoneIdAt: with bones starting at 0 and 0.5, a source of 0.6
            // takes the second, 0.3 the first, and 0 the parent's bone.
            if (t > 0.0f)
                for (const CBone& bone : m_vBones)
                    if (bone.m_fStartPosition <= t)
                        nId = bone.m_nId;
            branch.m_pSideRecords[i].m_nBoneId = nId;
        }
        // The cap sits at the tip, so it follows the last bone of the chain, or the parent's bone
        // if there is none.
        nBone = m_vBones.back().m_nId;
    }
    m_cCapSkin.SetSideRecordField(nBone);

    chunk.m_pSpine = &m_vCageSpine;
    // A skin without indices adds no chunk, but the bones below are added either way.
    if (branch.m_uiNumIndices != 0)
    {
        chunk.m_eGeometryType = kExportSubDBranch;
        chunk.m_nMaterialId = m_nBranchMaterial;
        chunk.m_pMesh = &branch;
        geometry.AddChunk(chunk);
    }
    if (m_cCapSkin.m_uiNumIndices != 0)
    {
        chunk.m_eGeometryType = kExportCap;
        chunk.m_nMaterialId = m_nCapMaterial;
        chunk.m_pMesh = &m_cCapSkin;
        geometry.AddChunk(chunk);
    }
    for (const CBone& bone : m_vBones)
        geometry.AddBone(bone, this);
}

// Each successful step down in the XML is paired with a GoToParent, so the base class starts
// reading from the element this method was given.
void CSubDivNode::LoadXml(LumMasterXMLInterface& xml)
{
    // Skins of older files: read (bounded by their data), then rebuilt by the next compute.
    if (xml.GoToChild("LODs"))
    {
        if (xml.GoToFirstChild())
        {
            int nVisited = 0;
            do
            {
                // In this loop, continue jumps to the condition, so a skipped record still counts
                // towards the limit and the walk moves on to its next sibling. Only level 0 is
                // loaded.
                if (xml.GetElementName() != "LOD" || xml.ReadAttributeInt("Level", 0) != 0)
                    continue;
                if (!xml.GoToFirstChild())
                    continue;
                if (xml.GetElementName() == "Part")
                {
                    m_cBranchSkin.LoadXml(xml, "Branch", "", false);
                    m_cCapSkin.LoadXml(xml, "Cap", "", false);
                }
                // Back up to the LOD element; otherwise the next step would visit siblings of the
                // part instead of the next record.
                xml.GoToParent();
            } while (++nVisited < kMaxLodRecords && xml.GoToNextSibling());
            xml.GoToParent();
        }
        xml.GoToParent();
    }
    CNode::LoadXml(xml);
    Invalidate();
}

// Collects the mesh ids of active mesh forces and the collections enabled on the cage generator.
// The ids are appended without removing duplicates.
void CSubDivNode::GetReadCollectionIds(std::vector<int32_t>& vIds) const
{
    for (const SForceProperty& record : GetForceProperties())
        if (record.m_pForce != nullptr && record.m_pForce->GetForceType() == CForceObject::FORCE_MESH &&
            IsForceActive(record, false))
            vIds.push_back(record.m_pForce->GetMeshAssetId());
    const CCageNode* pCage = FindCageNode();
    if (pCage != nullptr && pCage->GetGenerator() != nullptr)
        pCage->GetGenerator()->GetEnabledCollectionIds(vIds);
}

// Builds the cage skin once per request, and only if the generator has at least one collection
// enabled to receive it.
void CSubDivNode::FinishLevel()
{
    if (!m_bCollectionPending)
        return;
    // Cleared before the checks, so a request that cannot be met is dropped and not tried again on
    // the next call.
    m_bCollectionPending = false;
    if (GetCageFaces() == nullptr || !GetBoolValue(SubDivValue::CONTRIBUTE_TO_COLLECTIONS))
        return;
    CCageNode* pCage = FindCageNode();
    if (pCage == nullptr || pCage->GetGenerator() == nullptr)
        return;
    std::vector<int32_t> vIds;
    pCage->GetGenerator()->GetEnabledCollectionIds(vIds);
    if (!vIds.empty())
        pCage->BuildCageSkin();
}

// A node without a cage node has nothing to wait for and accepts every pass; otherwise the cage's
// generator decides readiness.
bool CSubDivNode::AcceptsPass(int nPass) const
{
    const CCageNode* pCage = FindCageNode();
    return pCage == nullptr || IsReadyToCompute(*this, nPass, pCage->GetGenerator());
}
