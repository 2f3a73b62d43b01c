/*
 * Builds a search mesh for a mesh level and answers ray and nearest-triangle queries with it.
 * BuildSearchMesh copies the level's triangles into a CNodeSkin in file units and adds an octree;
 * the query methods use what level 0 already has and build nothing themselves. SnapLeafReferences
 * does both for a given level: it builds the search mesh, then ties each leaf reference to its
 * nearest triangle. Building is guarded by one lock for the whole program, but the queries take no
 * lock, so the build has to be finished before they start.
 */
#include "dadedor/assets/MeshSearch.h"

#include <cmath>
#include <mutex>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/Octree.h"

namespace {

std::mutex& SearchMeshLock()
{
    // One lock serves all assets because copied levels share the same search mesh, and its octree
    // could be requested through either copy.
    static std::mutex s_lock;
    return s_lock;
}

} // namespace

void SMeshAsset::BuildSearchMesh(int nLevel)
{
    if (nLevel < 0 || nLevel >= static_cast<int>(m_vLods.size()))
        return;
    std::lock_guard<std::mutex> lock(SearchMeshLock());
    SMeshLod& lod = m_vLods[nLevel];
    // The mesh and its octree are tested separately, so a repeated call does only what is still
    // undone. A search mesh that exists is not refreshed when the level's vertices change later.
    if (!lod.m_pSearchMesh)
    {
        auto pSkin = std::make_shared<CNodeSkin>();
        const uint32_t nVertices = static_cast<uint32_t>(lod.m_vVertices.size());
        pSkin->ReserveIndices(static_cast<uint32_t>(lod.m_vIndices.size()));
        std::copy(lod.m_vIndices.begin(), lod.m_vIndices.end(), pSkin->m_pIndices);
        pSkin->ReserveVertices(nVertices);
        // Supplies the wind data, since the record itself is zeroed below before its fields are
        // set.
        const CSkinVertex defaults;
        for (uint32_t i = 0; i < nVertices; ++i)
        {
            const SMeshVertex& v = lod.m_vVertices[i];
            CSkinVertex& s = pSkin->m_pVertices[i];
            std::memset(static_cast<void*>(&s), 0, sizeof(s));
            // Multiplying by the scale takes the stored position back to file units, the space in
            // which queries are made.
            const LumVector3 p{v.m_afPosition[0] * lod.m_fOrigScale, v.m_afPosition[1] * lod.m_fOrigScale,
                               v.m_afPosition[2] * lod.m_fOrigScale};
            s.m_vPosition = p;
            s.m_vLodPosition = p;
            s.m_vNormal = {v.m_afNormal[0], v.m_afNormal[1], v.m_afNormal[2]};
            s.m_vBinormal = {v.m_afBinormal[0], v.m_afBinormal[1], v.m_afBinormal[2]};
            s.m_vTangent = {v.m_afTangent[0], v.m_afTangent[1], v.m_afTangent[2]};
            s.m_afTexCoords[0] = v.m_afTexcoord[0];
            s.m_afTexCoords[1] = v.m_afTexcoord[1];
            std::memcpy(s.m_afWindData, defaults.m_afWindData, sizeof(s.m_afWindData));
            s.m_fRefineWeight = 1.0f;
            s.m_uiColor = 0xFFFFFFFFu;  // the last value, -1
            CSkinSideRecord& side = pSkin->m_pSideRecords[i];
            std::memset(static_cast<void*>(&side), 0, sizeof(side));
            side.m_fOcclusion = 1.0f;
            side.m_nBoneId = 0;
            side.m_afSurfaceCoords[0] = v.m_afCarried[0];
            side.m_afSurfaceCoords[1] = v.m_afCarried[1];
        }
        LumBoundingBox bounds;
        bounds.m_vecMin = {lod.m_afExtents[0], lod.m_afExtents[1], lod.m_afExtents[2]};
        bounds.m_vecMax = {lod.m_afExtents[3], lod.m_afExtents[4], lod.m_afExtents[5]};
        pSkin->SetBounds(bounds);
        lod.m_pSearchMesh = std::move(pSkin);
    }
    CNodeSkin& skin = *lod.m_pSearchMesh;
    if (!skin.m_pOctree)
    {
        skin.BuildTriangleCache();
        // The file-unit box scaled about its centre, grown to hold every triangle of the search
        // mesh (the scaled box alone misses triangles when the unit scale is below 1).
        const float* e = lod.m_afOrigExtents;
        LumVector3 centre{0.0f, 0.0f, 0.0f};
        if (SMeshLod::IsRealBox(e))
            centre = {(e[0] + e[3]) * 0.5f, (e[1] + e[4]) * 0.5f, (e[2] + e[5]) * 0.5f};
        LumBoundingBox box;
        if (SMeshLod::IsRealBox(e))
        {
            const float s = lod.m_fOrigScale;
            // With a box from 0 to 10 and a scale of 0.5, the centre is 5 and the two corners come
            // to 2.5 and 7.5. Adding both corners also copes with a negative scale, which swaps
            // them.
            box.GrowToInclude(LumVector3{centre.x + s * (e[0] - centre.x), centre.y + s * (e[1] - centre.y),
                                         centre.z + s * (e[2] - centre.z)});
            box.GrowToInclude(LumVector3{centre.x + s * (e[3] - centre.x), centre.y + s * (e[4] - centre.y),
                                         centre.z + s * (e[5] - centre.z)});
        }
        // Indices beyond the vertices are passed over, and vertices that no triangle uses do not
        // enlarge the box.
        for (uint32_t i = 0; i < skin.m_uiNumIndices; ++i)
            if (skin.m_pIndices[i] < skin.m_uiNumVertices)
                box.GrowToInclude(skin.m_pVertices[skin.m_pIndices[i]].m_vPosition);
        skin.BuildOctree(box);
    }
}

bool SMeshAsset::TestOctreeHit(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float& fDistance,
                               bool bTwoSided) const
{
    // Without levels or without a search mesh the answer is no hit, and the output arguments are
    // left untouched.
    const CNodeSkin* pSkin = m_vLods.empty() ? nullptr : m_vLods[0].m_pSearchMesh.get();
    return pSkin && pSkin->IntersectOctree(ray, hitVertex, hit, fDistance, bTwoSided);
}

int32_t SMeshAsset::FindNearestTriangle(const LumVector3& point, LumVector3& closest, float& fDistance,
                                        bool bBothSides) const
{
    CNodeSkin* pSkin = m_vLods.empty() ? nullptr : m_vLods[0].m_pSearchMesh.get();
    // Here the octree itself must exist too; otherwise the caller gets -1 as for no triangle.
    if (!pSkin || !pSkin->m_pOctree)
        return -1;
    return pSkin->ClosestTriangleFast(point, closest, fDistance, bBothSides);
}

void SMeshAsset::CollectOctreeTriangles(const SLumRay& ray, std::vector<SOctreeHit>& hits, bool bTwoSided) const
{
    // Without a search mesh the hit list stays as the caller passed it.
    if (const CNodeSkin* pSkin = m_vLods.empty() ? nullptr : m_vLods[0].m_pSearchMesh.get())
        pSkin->QueryOctree(ray, hits, bTwoSided);
}

// Run this once per loaded level: it overwrites positions with weights and turns the frames in
// place, so a second run would take weights for positions. The level number must be valid, because
// it is used as an index without a check.
void SnapLeafReferences(SMeshAsset& mesh, int nLevel, const SMeshTransform& M, float fUnit)
{
    mesh.BuildSearchMesh(nLevel);
    SMeshLod& lod = mesh.m_vLods[nLevel];
    CNodeSkin* pSkin = lod.m_pSearchMesh.get();
    // The search mesh holds the level's positions times OrigScale; a query point goes there.
    const float fToSearch = fUnit * lod.m_fOrigScale;
    for (SMeshLeafReference& ref : lod.m_vLeafReferences)
    {
        float p[3];
        M.Apply(ref.m_afPosition, p);
        for (int r = 0; r < 3; ++r)
        {
            float row[3];
            M.Apply(&ref.m_afFrame[r * 3], row);
            std::copy(row, row + 3, &ref.m_afFrame[r * 3]);
        }
        // This is the distance from the origin, not from the triangle found below.
        ref.m_fDistance = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) * fUnit;
        // A scale of 0 would put every search position at the origin and divide by zero further
        // down. Such a reference keeps its transformed position.
        if (!pSkin || lod.m_fOrigScale == 0.0f)
        {
            std::copy(p, p + 3, ref.m_afPosition);
            continue;
        }
        LumVector3 closest;
        float fDistance = 0.0f;
        const int32_t nTriangle =
            pSkin->ClosestTriangleFast(LumVector3{p[0] * fToSearch, p[1] * fToSearch, p[2] * fToSearch}, closest,
                                       fDistance, true);
        // The result is the position of a triangle's first index, so two more must follow. With 6
        // indices, 3 is accepted and 4 is not.
        if (nTriangle < 0 || static_cast<size_t>(nTriangle) + 2 >= lod.m_vIndices.size())
        {
            std::copy(p, p + 3, ref.m_afPosition);
            continue;
        }
        ref.m_nTriangle = nTriangle;
        // Goes back from file units to the level's own space, where the triangle corners are
        // stored. With a unit of 0.1 and a scale of 10, a coordinate of 2 is searched at 2 and
        // comes back as 0.2.
        const float q[3] = {closest.x / lod.m_fOrigScale, closest.y / lod.m_fOrigScale, closest.z / lod.m_fOrigScale};
        BarycentricWeights(q, lod.m_vVertices[lod.m_vIndices[nTriangle]].m_afPosition,
                           lod.m_vVertices[lod.m_vIndices[nTriangle + 1]].m_afPosition,
                           lod.m_vVertices[lod.m_vIndices[nTriangle + 2]].m_afPosition, ref.m_afPosition[0],
                           ref.m_afPosition[1], ref.m_afPosition[2]);
    }
}
