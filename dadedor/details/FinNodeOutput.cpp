// The fin node's output: the per-level skin lists, the export chunk (a frond chunk: positions
// in model space, each vertex anchored at its surface point), the collection meshes and the
// leaf-collision entry.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/details/FinNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"

using namespace FinValue;

namespace {

bool IsHiddenOrGone(const CNode& node)
{
    const CGenerator* pGenerator = node.GetGenerator();
    return node.IsHidden() || (pGenerator != nullptr && pGenerator->IsHidden()) || node.IsDeleted() || node.IsCulled();
}

}  // namespace

void CFinNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    STwoSkinLod* pRecord = GetLodRecord(nLod);
    if (IsHiddenOrGone(*this) || pRecord == nullptr || pRecord->IsExcluded())
        return;
    vOut.push_back(&pRecord->m_cFirst);
}

void CFinNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    if (m_pGenerator == nullptr || IsHiddenOrGone(*this) || !IsVisibleFlagSet())
        return;
    STwoSkinLod* pRecord = SliceRecord(*this, nLod, nRow, nSlice, nSliceCount);
    if (pRecord == nullptr)
        return;
    m_pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::FROND, nRow, 3, nLod, nSlice,
                                               static_cast<uint32_t>(std::max(m_nMaterial, 0)), &pRecord->m_cFirst,
                                               0, 0, 0);
}

void CFinNode::CollectSkins(std::vector<CNodeSkin*>& vSkins) { vSkins.push_back(&m_cLod0.m_cFirst); }

void CFinNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (geometry.m_Settings.m_bSelectedOnly && !IsSelfOrGeneratorSelected())
        return;
    if (!IsEditable(false))
        return;
    STwoSkinLod* pRecord = GetLodRecord(geometry.m_Settings.m_nCurrentLod);
    if (pRecord == nullptr || pRecord->IsExcluded() || pRecord->m_cFirst.m_uiNumIndices == 0)
        return;
    const CNode* pParent = GetParentNode();
    SGeometryChunk chunk;
    chunk.m_pNode = this;
    chunk.m_pGenerator = m_pGenerator;
    chunk.m_fNodeValue = GetFloatValue(LIGHTMAP_WEIGHT);
    chunk.m_pNodeValue = &m_aValues[LIGHTMAP_WEIGHT];
    chunk.m_eGeometryType = kExportFrond;
    chunk.m_nPart = 0;
    chunk.m_nMeshAssetId = m_nMesh;
    chunk.m_nMeshLod = pRecord->m_nMeshLod;
    chunk.m_nMaterialId = m_nMaterial < 0 ? 0 : m_nMaterial;
    chunk.m_pMesh = &pRecord->m_cFirst;
    pRecord->m_cFirst.SetSideRecordField(pParent != nullptr ? pParent->GetBoneIdAt(GetClampedStartPercent(), m_uiSeedId)
                                                            : 0);
    geometry.AddChunk(chunk);
}

void CFinNode::UpdateMaterials()
{
    // Runs inside the parallel compute: the hand-off waits for the level's finish, which
    // visits the nodes one at a time in level order.
    m_bCollectionPending = true;
}

void CFinNode::FinishLevel()
{
    if (!m_bCollectionPending)
        return;
    m_bCollectionPending = false;
    if (!m_cLod0.IsExcluded() && m_cLod0.m_cFirst.m_uiNumIndices > 0)
        AddSkinToCollections(&m_cLod0.m_cFirst, m_vecPosition, 6, false);
}

void CFinNode::AddToLeafCollision(LeafCollisionPassMap& map)
{
    const int32_t s = GetEnumValue(COLLISION_STYLE);
    const CNodeSkin& skin = m_cLod0.m_cFirst;
    if (IsHiddenOrGone(*this) || s == 3 || m_cLod0.IsExcluded() || skin.m_pVertices == nullptr)
        return;
    SLeafCollisionEntry entry;
    // Fin positions are in model space already (their anchors are the surface points).
    for (uint32_t i = 0; i < skin.m_uiNumIndices; ++i)
    {
        const uint32_t k = skin.m_pIndices[i];
        if (k >= skin.m_uiNumVertices)
            continue;
        const LumVector3& p = skin.m_pVertices[k].m_vPosition;
        for (int c = 0; c < 3; ++c)
        {
            entry.m_afBox[c] = std::min(entry.m_afBox[c], p[c]);
            entry.m_afBox[3 + c] = std::max(entry.m_afBox[3 + c], p[c]);
        }
    }
    SRandomPosition position = 0;
    const LumVector3& x = m_vecPosition;
    const int32_t nSeed = static_cast<int32_t>(GetEditedAngle() * 500.0f) + static_cast<int32_t>(x.z * 100.0f) +
                          static_cast<int32_t>(x.y * 100.0f) + static_cast<int32_t>(x.x * 100.0f);
    FoldSeed(position, static_cast<uint32_t>(nSeed));
    entry.m_fWeight = GetFloatValue(COLLISION_WEIGHT) * DrawRandom(position);
    float fLargest = 0.0f;
    bool bEmpty = false;
    for (int c = 0; c < 3; ++c)
    {
        const float d = entry.m_afBox[3 + c] - entry.m_afBox[c];
        bEmpty = bEmpty || !(d >= 0.0f);
        fLargest = std::max(fLargest, d);
    }
    entry.m_fPivotSize = bEmpty ? 0.0f : GetFloatValue(COLLISION_PIVOT_THRESHOLD) * fLargest;
    entry.m_ucIgnoreSiblings = s == 1 ? 1 : 0;
    entry.m_pParent = GetParentNode();
    entry.m_pLeaf = this;
    entry.m_nIndexCount = static_cast<int32_t>(skin.m_uiNumIndices);
    entry.m_fTolerance = 0.1f;
    entry.m_pVertices = skin.m_pVertices;
    entry.m_pIndices = skin.m_pIndices;
    entry.m_ucQuads = 0;
    SLeafCollisionKey key;
    const CNode* pParent = GetParentNode();
    const CNode* pGrandparent = pParent != nullptr ? pParent->GetParentNode() : nullptr;
    if (pGrandparent != nullptr)
    {
        const LumVector3 g = pGrandparent->GetPosition();
        key.x = g.x;
        key.y = g.y;
        key.z = g.z;
    }
    FindOrAddLeafCollisionGroup(map, key).Append(entry);
}
