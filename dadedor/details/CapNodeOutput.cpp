// The cap node's output: the per-level skin lists, the export chunks (the band as part of the
// branch, the surface as a cap) and the collection meshes.
#include "dadedor/details/CapNode.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"

using namespace CapValue;

using DetailKinds::IsHiddenOrGone;

// Offers the band skin (m_cSecond) alone; the cap surface in m_cFirst is not listed here. The band
// is pushed even when it has no indices, so the list can hold an empty skin. The pointer leads
// into this node's own record, which must outlive the list.
void CCapNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    const STwoSkinLod* pRecord = GetLodRecord(nLod);
    if (IsHiddenOrGone(*this) || pRecord == nullptr || pRecord->IsExcluded())
        return;
    vOut.push_back(&GetLodRecord(nLod)->m_cSecond);
}

void CCapNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    if (m_pGenerator == nullptr || IsDeleted() || IsCulled())
        return;
    // Geometry counts as ready when the model has been computed or when this node was built during
    // growth; with neither there is nothing to register.
    if ((GetModelFlags() & MODEL_COMPUTED) == 0 && !m_bBuiltWhileGrowing)
        return;
    if (IsHidden() || m_pGenerator->IsHidden())
        return;
    STwoSkinLod* pRecord = SliceRecord(*this, nLod, nRow, nSlice, nSliceCount);
    if (pRecord == nullptr)
        return;
    // The cap entry is requested whatever its index count, while the band below needs at least one
    // index.
    m_pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::CAP, nRow, 0, nLod, nSlice,
                                               static_cast<uint32_t>(m_nCapMaterial), &pRecord->m_cFirst, 0, 0, 0);
    if (pRecord->m_cSecond.m_uiNumIndices > 0)
    {
        // The band takes the bounding box of the whole node, set before its cache entry is
        // requested.
        pRecord->m_cSecond.SetBounds(GetBoundingBox());
        m_pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::BRANCH, nRow, 0, nLod, nSlice,
                                                   static_cast<uint32_t>(m_nBandMaterial), &pRecord->m_cSecond, 0, 0,
                                                   0);
    }
}

// Hands out both level 0 skins with no test for hidden, deleted or excluded state, so callers must
// filter for themselves.
void CCapNode::CollectSkins(std::vector<CNodeSkin*>& vSkins)
{
    vSkins.push_back(&m_sLod0.m_cFirst);
    vSkins.push_back(&m_sLod0.m_cSecond);
}

void CCapNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (!DetailKinds::IsGathered(*this, geometry))
        return;
    STwoSkinLod* pRecord = GetLodRecord(geometry.m_Settings.m_nCurrentLod);
    if (pRecord == nullptr || pRecord->IsExcluded())
        return;
    const CNode* pParent = GetParentNode();
    // Cap and band follow the bone of the parent at the point where this node starts. Without a
    // parent the id is 0. The same id is written to both skins so that the two move together.
    const int nBone = pParent != nullptr ? BoneIdAt(*pParent, GetClampedStartPercent(), m_uiSeedId) : 0;
    if (pRecord->m_cSecond.m_uiNumIndices > 0)
    {
        SGeometryChunk chunk = BeginExportChunk(LIGHTMAP_BRANCH_WEIGHT);
        chunk.m_nMaterialId = m_nBandMaterial;
        // The chunk refers to the skin by pointer, so the level record has to stay in place while
        // the chunk is in use.
        chunk.m_pMesh = &pRecord->m_cSecond;
        chunk.m_eGeometryType = kExportBranch;
        chunk.m_nPart = 0;
        pRecord->m_cSecond.SetSideRecordField(nBone);
        geometry.AddChunk(chunk);
    }
    if (pRecord->m_cFirst.m_uiNumIndices > 0)
    {
        SGeometryChunk chunk = BeginExportChunk(LIGHTMAP_CAP_WEIGHT);
        chunk.m_nMaterialId = m_nCapMaterial;
        chunk.m_pMesh = &pRecord->m_cFirst;
        chunk.m_eGeometryType = kExportCap;
        // The limit surface a cage wrote into both skins is one surface: band and cap share
        // the points of their common ring.
        chunk.m_nPart = UsesSubdivision() ? 0 : 1;
        pRecord->m_cFirst.SetSideRecordField(nBone);
        geometry.AddChunk(chunk);
    }
}

// Collections receive only the cap surface, and only from level 0; the band is left out.
void CCapNode::AddCollectionSkins()
{
    if (!m_sLod0.IsExcluded() && m_sLod0.m_cFirst.m_uiNumIndices > 0)
        AddSkinToCollections(&m_sLod0.m_cFirst, m_vecPosition, 4, false);
}
