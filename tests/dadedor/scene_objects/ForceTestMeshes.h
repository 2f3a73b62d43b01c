/*
 * Registers an embedded cube with the model's assets, gives each detail level the same geometry
 * and bounds, and returns the asset id after refreshing the model's mesh choices.
 */
#pragma once
// Small mesh assets for the force tests: a closed axis-aligned cube of half size h about the
// origin (12 triangles wound outward), in all three levels.
#include <algorithm>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/tree_model/TreeModel.h"

inline int32_t AddCubeMesh(CTreeModel& model, float h)
{
    CAssets& assets = model.GetAssets();
    // AddMesh returns a position in the mesh list, which is used only to reach the new entry;
    // callers get m_nID instead.
    const uint32_t uiPosition = assets.AddMesh("Cube", -1);
    SMeshAsset& mesh = assets.GetMeshes()[uiPosition];
    mesh.m_bEmbedded = true;
    const float c[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                           {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    const uint32_t f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                               {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (SMeshLod& lod : mesh.m_vLods)
    {
        lod.m_vVertices.clear();
        lod.m_vIndices.clear();
        for (const auto& p : c)
        {
            SMeshVertex v;
            std::copy(p, p + 3, v.m_afPosition);
            // Corners are shared by three faces, so this +Z normal is no face normal; facing comes
            // from the index order.
            v.m_afNormal[2] = 1.0f;
            lod.m_vVertices.push_back(v);
        }
        for (const auto& t : f)
            lod.m_vIndices.insert(lod.m_vIndices.end(), t, t + 3);
        // The box is reset first, so the extents cover only these eight corners.
        SMeshLod::ResetBox(lod.m_afExtents);
        for (const SMeshVertex& v : lod.m_vVertices)
            SMeshLod::GrowBox(lod.m_afExtents, v.m_afPosition);
        std::copy(lod.m_afExtents, lod.m_afExtents + 6, lod.m_afOrigExtents);
        lod.m_fOrigScale = 1.0f;
        lod.m_sFilename.clear();
    }
    model.RefreshMeshChoices(true, false);
    return mesh.m_nID;
}
