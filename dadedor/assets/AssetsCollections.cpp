/*
 * Merges finished node skins into level 0 of a collection mesh, one call per skin. The level is
 * kept scaled so that its largest side is 1, while its original box and scale remember the real
 * size. Each call therefore scales the stored vertices back up, appends the skin's triangles and
 * vertices relative to the mesh pivot, grows the original box and scales everything down again.
 * Cage skins also leave behind the counts that let a later call cut them off and put a new cage in
 * their place.
 */
#include <algorithm>

#include "dadedor/assets/Assets.h"
#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumMatrix4.h"

void CAssets::AddSkinToCollectionMesh(const CNodeSkin* pSkin, int32_t nMeshId, const LumVector3& origin, int nKind,
                                      const LumMatrix4* pTransform, bool bReplace, bool bSpineFilter)
{
    SMeshAsset* pMesh = GetMesh(nMeshId);
    if (!pMesh || !pMesh->m_bCollection || pMesh->m_vLods.empty())
        return;
    // Spine style 1 leaves out branches and caps (0 and 4), style 0 leaves out fronds (6); other
    // kinds pass the filter.
    if (bSpineFilter && (((nKind == 0 || nKind == 4) && pMesh->m_nSpineStyle == 1) || (nKind == 6 && pMesh->m_nSpineStyle == 0)))
        return;
    SMeshAsset& mesh = *pMesh;
    SMeshLod& lod = mesh.m_vLods[0];
    lod.m_vNormalizedRadii.clear();
    lod.m_vQuadIndices.clear();

    if (nKind == 3 || nKind == 5)
    {
        if (bReplace)
        {
            // The cut can only shrink the lists. With 100 vertices before a cage of 40, the base
            // count is 100, so replacing cuts 140 back to 100 and also drops whatever was added
            // after the cage.
            lod.m_vVertices.resize(std::min(lod.m_vVertices.size(), static_cast<size_t>(std::max(0, mesh.m_nCollectionBaseVertexCount))));
            lod.m_vIndices.resize(std::min(lod.m_vIndices.size(), static_cast<size_t>(std::max(0, mesh.m_nCollectionBaseIndexCount))));
        }
        else
        {
            mesh.m_nCollectionBaseVertexCount = static_cast<int32_t>(lod.m_vVertices.size());
            mesh.m_nCollectionBaseIndexCount = static_cast<int32_t>(lod.m_vIndices.size());
        }
    }
    // The first skin's origin becomes the pivot. This comes before the null check so that a call
    // without a skin can still settle it.
    if (lod.m_vVertices.empty() && mesh.m_nPivotStyle == 1 && mesh.m_afPivot[0] == 0.0f && mesh.m_afPivot[1] == 0.0f &&
        mesh.m_afPivot[2] == 0.0f)
    {
        mesh.m_afPivot[0] = origin.x;
        mesh.m_afPivot[1] = origin.y;
        mesh.m_afPivot[2] = origin.z;
    }
    if (!pSkin)
        return;

    const LumVector3 offset = pSkin->m_bAnchorAdded ? pSkin->m_vAnchor : LumVector3{};
    for (SMeshVertex& v : lod.m_vVertices)
        for (float& p : v.m_afPosition)
            p *= lod.m_fOrigScale;
    // Taken after the cut above, because the skin's own indices 0, 1, 2 become n, n + 1, n + 2.
    const uint32_t n = static_cast<uint32_t>(lod.m_vVertices.size());
    // A triangle naming a vertex the skin does not have is dropped whole.
    for (uint32_t t = 0; t + 2 < pSkin->m_uiNumIndices; t += 3)
    {
        const uint32_t* c = pSkin->m_pIndices + t;
        if (c[0] < pSkin->m_uiNumVertices && c[1] < pSkin->m_uiNumVertices && c[2] < pSkin->m_uiNumVertices)
            lod.m_vIndices.insert(lod.m_vIndices.end(), {n + c[0], n + c[1], n + c[2]});
    }
    const bool bOwnAnchor = nKind >= 7 && nKind <= 10;
    for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
    {
        const CSkinVertex& s = pSkin->m_pVertices[i];
        LumVector3 p = offset + s.m_vPosition;
        if (bOwnAnchor)
            p += s.m_vAnchor;
        if (pTransform)
        {
            const float* M = pTransform->m_af;
            p = {p.x * M[0] + p.y * M[4] + p.z * M[8] + M[12], p.x * M[1] + p.y * M[5] + p.z * M[9] + M[13],
                 p.x * M[2] + p.y * M[6] + p.z * M[10] + M[14]};
        }
        SMeshVertex v;
        v.m_afPosition[0] = p.x - mesh.m_afPivot[0];
        v.m_afPosition[1] = p.y - mesh.m_afPivot[1];
        v.m_afPosition[2] = p.z - mesh.m_afPivot[2];
        v.m_afNormal[0] = s.m_vNormal.x;
        v.m_afNormal[1] = s.m_vNormal.y;
        v.m_afNormal[2] = s.m_vNormal.z;
        v.m_afBinormal[0] = s.m_vBinormal.x;
        v.m_afBinormal[1] = s.m_vBinormal.y;
        v.m_afBinormal[2] = s.m_vBinormal.z;
        v.m_afTangent[0] = s.m_vTangent.x;
        v.m_afTangent[1] = s.m_vTangent.y;
        v.m_afTangent[2] = s.m_vTangent.z;
        v.m_afTexcoord[0] = s.m_afTexCoords[0];
        v.m_afTexcoord[1] = s.m_afTexCoords[1];
        SMeshLod::GrowBox(lod.m_afOrigExtents, v.m_afPosition);
        lod.m_vVertices.push_back(v);
    }
    const float* e = lod.m_afOrigExtents;
    // A box with sides 2, 4 and 1 gives scale 4 and factor 0.25. Without a real box both become 0,
    // which avoids the division.
    lod.m_fOrigScale = SMeshLod::IsRealBox(e) ? std::max({e[3] - e[0], e[4] - e[1], e[5] - e[2]}) : 0.0f;
    const float f = lod.m_fOrigScale != 0.0f ? 1.0f / lod.m_fOrigScale : 0.0f;
    for (SMeshVertex& v : lod.m_vVertices)
        for (float& p : v.m_afPosition)
            p *= f;
    for (int k = 0; k < 6; ++k)
        lod.m_afExtents[k] = lod.m_afOrigExtents[k] * f;
}
