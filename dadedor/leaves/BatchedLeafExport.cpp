// The batch's leaves handed out one at a time: export chunks, leaf-placement records and
// leaf-collision entries, all in (parent index, placement) order so that files and collision
// results are the same on every run and thread count; and the statistics, node count and pick
// lookup of the batch.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumProperty.h"

using namespace BatchedLeafValue;

// Turns each record that passes the checks below into one chunk. It also writes bone ids into this
// node's own skins, so an export changes the batch's side records as well as filling the geometry.
void CBatchedLeafNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (m_pGenerator == nullptr || (geometry.m_Settings.m_bSelectedOnly && !m_pGenerator->IsSelected()))
        return;
    // Only the level-of-detail pass 0 takes batched leaves.
    if (geometry.m_Settings.m_nCurrentLod != 0)
        return;
    std::vector<SBatchedLeafRecord> vRecords;
    BuildLeavesParallel(&vRecords);
    // One chunk object serves the whole loop. The fields set before the loop hold for the full
    // batch, while those set inside must be assigned on every pass, or a leaf would carry the
    // values of the leaf before it.
    SGeometryChunk chunk;
    chunk.m_pNode = this;
    chunk.m_pGenerator = m_pGenerator;
    chunk.m_eGeometryType = kExportLeaf;
    LumProperty* pGroup = Property(WIND_GROUP);
    chunk.m_bPartFlag = pGroup != nullptr && pGroup->GetInt() == 1;
    chunk.m_fNodeValue = m_aValues[LIGHTMAP_WEIGHT].GetFloat(m_vEdits);
    chunk.m_pNodeValue = &m_aValues[LIGHTMAP_WEIGHT];
    for (size_t i = 0; i < vRecords.size(); ++i)
    {
        const SBatchedLeafRecord& record = vRecords[i];
        CNodeSkin& skin = record.m_pGeometry->m_cFront;
        const int32_t nFirst = record.m_nFirstTriangleIndex, nEnd = nFirst + record.m_nTriangleIndexCount;
        // The triangle range is half open: first index 12 with a count of 6 gives 12 to 18 and
        // needs at least 18 indices in the skin. An empty range is skipped too. This test must
        // come before the read of m_pIndices[nFirst] below.
        if (nFirst < 0 || nEnd > static_cast<int32_t>(skin.m_uiNumIndices) || nEnd <= nFirst)
            continue;
        // A removed leaf: the vertex of its first triangle index has a zero normal.
        const uint32_t uiFirstVertex = skin.m_pIndices[nFirst];
        if (uiFirstVertex >= skin.m_uiNumVertices || skin.m_pVertices[uiFirstVertex].m_vNormal == LumVector3{})
            continue;
        chunk.m_pHierarchyParent = record.m_pLeaf->m_pParent;
        chunk.m_nMaterialId = record.m_pType != nullptr ? record.m_pType->m_nMaterialId : 0;
        chunk.m_nMeshAssetId = record.m_nMeshId;
        chunk.m_nMeshLod = record.m_nMeshLevel;
        // The part number is the record's position in the list, so skipped leaves leave gaps: if
        // record 1 is skipped, the parts run 0, 2, 3.
        chunk.m_nPart = static_cast<int32_t>(i);
        chunk.m_pMesh = &skin;
        chunk.m_nTriangleStart = nFirst;
        chunk.m_nTriangleEnd = nEnd;
        if (record.m_nQuadIndexCount > 0)
        {
            chunk.m_nQuadStart = record.m_nFirstQuadIndex;
            chunk.m_nQuadEnd = record.m_nFirstQuadIndex + record.m_nQuadIndexCount;
        }
        else
        {
            // Both ends are reset to -1 because the chunk is reused and would otherwise keep the
            // quad range of an earlier leaf.
            chunk.m_nQuadStart = chunk.m_nQuadEnd = -1;
        }
        chunk.m_vecPosition = record.m_vecPosition;
        SLumAxisAngle rotation;
        record.m_matFrame.ToAxisAngle(rotation);
        chunk.m_vecRotationAxis = rotation.GetAxis();
        chunk.m_fRotationAngle = rotation.m_fAngle;
        chunk.m_fScale = record.m_fSize;
        const CNode* pParent = record.m_pLeaf->m_pParent;
        // The bone is looked up at the leaf's position along its parent. A leaf without a parent
        // gets bone 0.
        const int32_t nBone =
            pParent != nullptr ? BoneIdAt(*pParent, record.m_pLeaf->m_sPlacement.m_fAbsolutePercent, pParent->GetSeedId())
                               : 0;
        // The end is clamped to the skin: first vertex 100 with a count of 8 would end at 108, but
        // with 104 vertices the loop stops at 104.
        const uint32_t uiEnd = std::min<uint32_t>(static_cast<uint32_t>(record.m_nFirstVertex + record.m_nVertexCount),
                                                  skin.m_uiNumVertices);
        for (uint32_t v = static_cast<uint32_t>(record.m_nFirstVertex); v < uiEnd; ++v)
            skin.m_pSideRecords[v].m_nBoneId = nBone;
        geometry.AddChunk(chunk);
    }
}

// Appends 13 floats per leaf to the list of its material name: three for position, nine for the
// frame matrix, one for scale. A reader must step by 13. Lists already in the map are extended,
// not cleared, and materials that share a name share a list.
void CBatchedLeafNode::CollectLeafPlacements(std::map<std::string, std::vector<float>>& mapOut)
{
    const CTreeModel* pModel = GetModel();
    if (pModel == nullptr)
        return;
    std::vector<SBatchedLeafRecord> vRecords;
    BuildLeavesParallel(&vRecords);
    // The material list and mesh divisor are kept from one record to the next, so lookups happen
    // only when the id changes. pList can be held across insertions because std::map never moves
    // its elements.
    int32_t nMaterial = INT32_MIN, nMesh = INT32_MIN;
    std::vector<float>* pList = nullptr;
    float fDivisor = 1.0f;
    for (const SBatchedLeafRecord& record : vRecords)
    {
        const int32_t nRecordMaterial = record.m_pType != nullptr ? record.m_pType->m_nMaterialId : 0;
        if (pList == nullptr || nRecordMaterial != nMaterial)
        {
            nMaterial = nRecordMaterial;
            pList = &mapOut[pModel->GetAssets().GetMaterialName(nMaterial)];
        }
        if (record.m_nMeshId != nMesh)
        {
            nMesh = record.m_nMeshId;
            const SMeshAsset* pMesh = FindMesh(nMesh);
            // The size is written relative to the original scale of the mesh's first level: size 6
            // with scale 2 gives 3. With no mesh, no levels or a scale that is not positive, the
            // divisor is 1 and the size goes out unchanged.
            fDivisor = pMesh != nullptr && !pMesh->m_vLods.empty() && pMesh->m_vLods[0].m_fOrigScale > 0.0f
                           ? pMesh->m_vLods[0].m_fOrigScale
                           : 1.0f;
        }
        pList->insert(pList->end(), {record.m_vecPosition.x, record.m_vecPosition.y, record.m_vecPosition.z});
        pList->insert(pList->end(), record.m_matFrame.m_af, record.m_matFrame.m_af + 9);
        pList->push_back(record.m_fSize / fDivisor);
    }
}

// Works in two passes: it first gathers an entry per leaf from all buckets and types, then sorts
// them and files them into groups. Filing directly would leave the groups in bucket and type order
// instead of key order.
void CBatchedLeafNode::CollideLeaves(void* pPassData, bool bRestore)
{
    auto* pMap = static_cast<LeafCollisionPassMap*>(pPassData);
    LumProperty* pStyle = Property(COLLISION_STYLE);
    // Style 3 files nothing, 1 sets the ignore-siblings flag, and 2 sets the knock-out-others
    // flag. Other values, and a missing property (read as 0), set neither flag.
    const int32_t s = pStyle != nullptr ? pStyle->GetInt() : 0;
    const CTreeModel* pModel = GetModel();
    if (pMap == nullptr || s == 3 || m_vBuckets.empty() || pModel == nullptr)
        return;
    LumProperty* pPivot = Property(COLLISION_PIVOT_THRESHOLD);
    const float fPivot = pPivot != nullptr ? static_cast<float>(pPivot->GetFloat()) : 0.2f;
    LumProperty* pTake = Property(COLLISION_TAKE_PARENT);
    const bool bTakeParent = pTake != nullptr && pTake->GetRawValue().m_ucBool != 0;
    const bool bQuads = pModel->GetLeafGeometryType();

    // The entries with their order key: every built leaf's (parent index, placement).
    struct SKeyed
    {
        uint64_t uKey;
        SLeafCollisionEntry entry;
    };
    std::vector<SKeyed> vEntries;
    for (SLeafBucket& bucket : m_vBuckets)
    {
        for (size_t k = 0; k < bucket.m_vTypes.size(); ++k)
        {
            CNodeSkin& skin = bucket.m_vTypes[k].m_cFront;
            if (skin.m_uiNumVertices == 0 || skin.m_uiNumIndices == 0)
                continue;
            // Must run before the boxes are measured, since they are built from the vertex
            // positions.
            if (bRestore)
                skin.RestoreStoredPositions();
            // The index array, its count and the step per leaf must all be of the same kind, quad
            // or triangle, or the runs below would straddle leaves.
            const uint32_t* pIndices = bQuads ? skin.m_pQuadIndices : skin.m_pIndices;
            const uint32_t uiCount = bQuads ? skin.m_uiNumQuadIndices : skin.m_uiNumIndices;
            const uint32_t uiPerLeaf = bQuads ? skin.m_uiQuadIndicesPerInstance : skin.m_uiIndicesPerInstance;
            // A mesh without indices of this kind files nothing (a step of 0 would never end).
            if (pIndices == nullptr || uiPerLeaf == 0)
                continue;
            // The built leaves of this type, in bucket order, name the keys.
            std::vector<const SBatchedLeaf*> vBuilt;
            // Run n of the index array is paired with the nth leaf kept here, so this filter and
            // its order must match how the skin was filled. With leaf types 0, 1, 0 and none
            // culled, type 0 pairs run 0 with leaf 0 and run 1 with leaf 2.
            for (const SBatchedLeaf& leaf : bucket.m_vLeaves)
                if (leaf.m_nType == static_cast<int32_t>(k) && (leaf.m_ucFlags & SBatchedLeaf::CULLED) == 0)
                    vBuilt.push_back(&leaf);
            uint32_t uiLeaf = 0;
            // With 14 indices and 6 per leaf the runs start at 0 and 6, and the last 2 indices are
            // ignored. uiLeaf advances in the loop header so that a continue in the body cannot
            // shift later leaves onto the wrong key.
            for (uint32_t i = 0; i + uiPerLeaf <= uiCount; i += uiPerLeaf, ++uiLeaf)
            {
                SLeafCollisionEntry entry;
                LumBoundingBox box;
                for (uint32_t j = i; j < i + uiPerLeaf; ++j)
                    if (pIndices[j] < skin.m_uiNumVertices)
                        box.GrowToInclude(skin.m_pVertices[pIndices[j]].m_vPosition + skin.m_pVertices[pIndices[j]].m_vAnchor);
                if (box.IsValid())
                {
                    for (int c = 0; c < 3; ++c)
                    {
                        entry.m_afBox[c] = box.m_vecMin[c];
                        entry.m_afBox[c + 3] = box.m_vecMax[c];
                    }
                    const LumVector3 e = box.GetExtent();
                    // The longest side of the box counts: extents 2, 5 and 1 with a threshold of
                    // 0.2 give 1.0.
                    entry.m_fPivotSize = std::max(e.x, std::max(e.y, e.z)) * fPivot;
                }
                const uint32_t uiFirstVertex = pIndices[i];
                if (uiFirstVertex >= skin.m_uiNumVertices)
                    continue;
                // The side record of the run's first vertex speaks for the whole leaf, supplying
                // both parent and weight. Its user data is an untyped pointer, so whatever is
                // stored there must be a CNode pointer.
                const CSkinSideRecord& side = skin.m_pSideRecords[uiFirstVertex];
                entry.m_pParent = static_cast<CNode*>(side.m_pUserData);
                if (entry.m_pParent == nullptr)
                    continue;
                entry.m_nFirstIndex = static_cast<int32_t>(i);
                entry.m_fWeight = side.m_fBoneSource;
                entry.m_ucIgnoreSiblings = s == 1 ? 1 : 0;
                entry.m_ucKnockOutOthersOnly = s == 2 ? 1 : 0;
                entry.m_ucTakeParent = bTakeParent ? 1 : 0;
                entry.m_pLeaf = nullptr;
                entry.m_nIndexCount = static_cast<int32_t>(uiPerLeaf);
                entry.m_fTolerance = 0.1f;
                // The entry points into the skin's own arrays, and m_nFirstIndex is an offset into
                // them, so the skin must not be rebuilt or freed while entries are in use.
                entry.m_pVertices = skin.m_pVertices;
                entry.m_pIndices = pIndices;
                entry.m_ucQuads = bQuads ? 1 : 0;
                const SBatchedLeaf* pLeaf = uiLeaf < vBuilt.size() ? vBuilt[uiLeaf] : nullptr;
                // The parent index fills the high 32 bits, so it outranks the ordinal: parent 2,
                // ordinal 0 sorts after parent 1, ordinal 900. The cast has to come before the
                // shift to keep those bits. A run with no matching leaf gets the largest key and
                // goes last.
                const uint64_t uKey = pLeaf != nullptr ? (static_cast<uint64_t>(pLeaf->m_uiParentIndex) << 32) | pLeaf->m_uiOrdinal
                                                       : UINT64_MAX;
                vEntries.push_back({uKey, entry});
            }
        }
    }
    // The sort is stable so that entries with equal keys, such as those without a matching leaf,
    // stay in the order they were gathered.
    std::stable_sort(vEntries.begin(), vEntries.end(),
                     [](const SKeyed& a, const SKeyed& b) { return a.uKey < b.uKey; });
    for (const SKeyed& keyed : vEntries)
    {
        SLeafCollisionKey key;
        // Groups are keyed by the position of the parent's parent, not by its identity. Entries
        // whose parent has no parent share the default key.
        if (const CNode* pGrandparent = keyed.entry.m_pParent->GetParentNode())
        {
            const LumVector3 p = pGrandparent->GetPosition();
            key = SLeafCollisionKey{p.x, p.y, p.z};
        }
        FindOrAddLeafCollisionGroup(*pMap, key).Append(keyed.entry);
    }
}

std::string CBatchedLeafNode::DescribeNodeCount() const
{
    int64_t nBuilt = 0;
    for (const SLeafBucket& bucket : m_vBuckets)
        for (const SLeafTypeGeometry& geometry : bucket.m_vTypes)
            nBuilt += geometry.m_nBuilt;
    // The sum is kept in 64 bits and capped at INT32_MAX before the cast, so a huge count cannot
    // wrap to a negative number.
    return FormatThousands(static_cast<int>(std::min<int64_t>(nBuilt, INT32_MAX)));
}

// The first drawable front buffer with the wanted render id wins. When nothing matches, both
// outputs keep the caller's values. The type index k is shared by the bucket's list and m_vTypes,
// hence the double bound.
bool CBatchedLeafNode::LookupPickedGeometry(int, int32_t nId, int32_t& nFirst, int32_t& nSecond) const
{
    for (const SLeafBucket& bucket : m_vBuckets)
        for (size_t k = 0; k < bucket.m_vTypes.size() && k < m_vTypes.size(); ++k)
        {
            const SLeafTypeGeometry& geometry = bucket.m_vTypes[k];
            const CMeshRenderBuffer* pBuffer = geometry.m_pFrontBuffer.get();
            if (pBuffer != nullptr && pBuffer->GetIndexCount() > 0 && pBuffer->GetVertexCount() > 0 &&
                geometry.m_nRenderId == nId)
            {
                nFirst = m_vTypes[k].m_nMaterialId;
                nSecond = 4;
                return true;
            }
        }
    return false;
}

// Uses the same wind group test that sets the part flag in AddToExportGeometry, so the two should
// change together.
int CBatchedLeafNode::GetRenderKind() const
{
    LumProperty* pGroup = Property(WIND_GROUP);
    return pGroup != nullptr && pGroup->GetInt() == 1 ? 10 : 8;
}

// Counts and bounds are added to what the caller passes in, while the primitive values are
// overwritten. The selection outputs stay untouched unless the generator is selected.
void CBatchedLeafNode::AddStatistics(int64_t& nModelCount, int64_t& nSelectionCount, int32_t& nModelPrimitive,
                                     int32_t& nSelectionPrimitive, LumBoundingBox& modelBounds,
                                     LumBoundingBox& selectionBounds) const
{
    const CTreeModel* pModel = GetModel();
    const bool bSelected = m_pGenerator != nullptr && m_pGenerator->IsSelected();
    int64_t nSum = 0;
    for (const SLeafBucket& bucket : m_vBuckets)
        for (const SLeafTypeGeometry& geometry : bucket.m_vTypes)
        {
            // Front and back buffers both count, so a type that has both adds the primitives of
            // each.
            for (const CMeshRenderBuffer* pBuffer : {geometry.m_pFrontBuffer.get(), geometry.m_pBackBuffer.get()})
                if (pBuffer != nullptr)
                    nSum += pBuffer->GetPrimitiveCount();
            LumBoundingBox box;
            geometry.m_cFront.ComputeBounds(box);
            if (box.IsValid())
                modelBounds.GrowToInclude(box);
            if (bSelected && geometry.BoundsValid())
            {
                // The six stored floats are two opposite corners, three coordinates each, so
                // growing by both points covers the box.
                selectionBounds.GrowToInclude(LumVector3{geometry.m_afBounds[0], geometry.m_afBounds[1], geometry.m_afBounds[2]});
                selectionBounds.GrowToInclude(LumVector3{geometry.m_afBounds[3], geometry.m_afBounds[4], geometry.m_afBounds[5]});
            }
        }
    // The flag that makes CollideLeaves read quad indices selects 7 here. A missing model falls
    // back to 4.
    const int32_t nPrimitive = pModel != nullptr && pModel->GetLeafGeometryType() ? 7 : 4;
    nModelCount += nSum;
    nModelPrimitive = nPrimitive;
    if (bSelected)
    {
        nSelectionCount += nSum;
        nSelectionPrimitive = nPrimitive;
    }
}
