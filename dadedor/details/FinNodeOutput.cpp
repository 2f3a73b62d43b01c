// The fin node's output: the per-level skin lists, the export chunk (a frond chunk: positions
// in model space, each vertex anchored at its surface point), the collection meshes and the
// leaf-collision entry.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/FinNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"

using namespace FinValue;

using DetailKinds::IsHiddenOrGone;

void CFinNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    DetailKinds::AddFirstSkinOfLevel(*this, nLod, vOut);
}

void CFinNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    DetailKinds::AddFirstSkinSlice(*this, nLod, nRow, nSlice, nSliceCount, m_nMaterial);
}

void CFinNode::CollectSkins(std::vector<CNodeSkin*>& vSkins) { vSkins.push_back(&m_cLod0.m_cFirst); }

// Hands the fin's skin at the geometry's current level to the export as one chunk. A missing or
// excluded level, or one without indices, adds nothing.
void CFinNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (!DetailKinds::IsGathered(*this, geometry))
        return;
    STwoSkinLod* pRecord = GetLodRecord(geometry.m_Settings.m_nCurrentLod);
    if (pRecord == nullptr || pRecord->IsExcluded() || pRecord->m_cFirst.m_uiNumIndices == 0)
        return;
    const CNode* pParent = GetParentNode();
    SGeometryChunk chunk = BeginExportChunk(LIGHTMAP_WEIGHT);
    chunk.m_eGeometryType = kExportFrond;
    chunk.m_nPart = 0;
    chunk.m_nMeshAssetId = m_nMesh;
    chunk.m_nMeshLod = pRecord->m_nMeshLod;
    chunk.m_nMaterialId = m_nMaterial < 0 ? 0 : m_nMaterial;
    // The chunk refers to the node's own skin instead of a copy, so the skin must stay alive and
    // unchanged while the chunk is in use.
    chunk.m_pMesh = &pRecord->m_cFirst;
    // Ties the skin to the parent's bone at the fin's start position, with the seed passed along
    // for the choice; without a parent the id is 0. It is written to the skin before the chunk is
    // added.
    pRecord->m_cFirst.SetSideRecordField(pParent != nullptr ? BoneIdAt(*pParent, GetClampedStartPercent(), m_uiSeedId)
                                                            : 0);
    geometry.AddChunk(chunk);
}

// Offers only the first-level skin to the collections, and only when it has something to draw.
void CFinNode::AddCollectionSkins()
{
    if (!m_cLod0.IsExcluded() && m_cLod0.m_cFirst.m_uiNumIndices > 0)
        AddSkinToCollections(&m_cLod0.m_cFirst, m_vecPosition, 6, false);
}

// Adds the fin to the leaf-collision groups unless it is hidden, excluded, without vertices or set
// to collision style 3.
void CFinNode::AddToLeafCollision(LeafCollisionPassMap& map)
{
    const int32_t s = GetEnumValue(COLLISION_STYLE);
    const CNodeSkin& skin = m_cLod0.m_cFirst;
    if (IsHiddenOrGone(*this) || s == 3 || m_cLod0.IsExcluded() || skin.m_pVertices == nullptr)
        return;
    SLeafCollisionEntry entry;
    // Fin positions are in model space already (their anchors are the surface points).
    DetailKinds::FillSkinCollisionEntry(entry, *this, skin, s, GetFloatValue(COLLISION_WEIGHT),
                                        GetFloatValue(COLLISION_PIVOT_THRESHOLD));
    entry.m_ucQuads = 0;
    SLeafCollisionKey key;
    const CNode* pParent = GetParentNode();
    // Groups are keyed by the grandparent's position, so fins whose parents share a grandparent
    // land in one group. Without a grandparent the key keeps its defaults, which puts such fins
    // together.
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
