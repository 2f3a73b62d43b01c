#pragma once
// Small meshes and chunks for the export geometry tests: skins filled directly from a list of
// positions and index lists, and chunks pointing at them.
#include <memory>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "tests/support/TestFixtures.h"

class GeometryTest : public SylvaTest
{
protected:
    // A skin with the given positions (anchor 0 unless set), triangles and quads.
    CNodeSkin* MakeSkin(const std::vector<LumVector3>& vecPositions, const std::vector<uint32_t>& vecTriangles,
                        const std::vector<uint32_t>& vecQuads = {})
    {
        m_vecSkins.push_back(std::make_unique<CNodeSkin>());
        CNodeSkin* pSkin = m_vecSkins.back().get();
        pSkin->ReserveVertices(static_cast<uint32_t>(vecPositions.size()));
        for (size_t i = 0; i < vecPositions.size(); ++i)
        {
            pSkin->m_pVertices[i] = CSkinVertex();
            pSkin->m_pVertices[i].m_vPosition = vecPositions[i];
            pSkin->m_pVertices[i].m_vLodPosition = vecPositions[i];
            pSkin->m_pVertices[i].m_fRefineWeight = 1.0f;
            pSkin->m_pSideRecords[i] = CSkinSideRecord();
        }
        if (!vecTriangles.empty())
        {
            pSkin->ReserveIndices(static_cast<uint32_t>(vecTriangles.size()));
            std::copy(vecTriangles.begin(), vecTriangles.end(), pSkin->m_pIndices);
            pSkin->m_uiNumIndices = static_cast<uint32_t>(vecTriangles.size());
        }
        if (!vecQuads.empty())
        {
            pSkin->ReserveQuadIndices(static_cast<uint32_t>(vecQuads.size()));
            std::copy(vecQuads.begin(), vecQuads.end(), pSkin->m_pQuadIndices);
            pSkin->m_uiNumQuadIndices = static_cast<uint32_t>(vecQuads.size());
        }
        return pSkin;
    }

    // A unit square in the z = 0 plane, offset along x: four vertices, two triangles and one quad.
    CNodeSkin* MakeSquare(float fX = 0.0f)
    {
        return MakeSkin({{fX, 0, 0}, {fX + 1, 0, 0}, {fX + 1, 1, 0}, {fX, 1, 0}}, {0, 1, 2, 0, 2, 3}, {0, 1, 2, 3});
    }

    static SGeometryChunk Chunk(CNodeSkin* pMesh, int32_t nType = kExportBranch, int32_t nMaterial = 1)
    {
        SGeometryChunk chunk;
        chunk.m_pMesh = pMesh;
        chunk.m_eGeometryType = nType;
        chunk.m_nMaterialId = nMaterial;
        return chunk;
    }

    // Builds and finishes the object tree of the geometry's chunks (as Export does before it
    // calls the exporter).
    static void Build(CTreeGeometry& geometry)
    {
        geometry.BuildObjects();
        geometry.m_nObjectCount = 0;
        geometry.m_nPolygonTotal = 0;
        geometry.FinalizeObject(geometry.m_RootObject, LumVector3{});
    }

    // The geometry of one chunk of the skin, grouped by material and blend (grouping 2), built.
    static std::unique_ptr<CTreeGeometry> BuildGrouped(CNodeSkin* pSkin)
    {
        SExportSettings settings;
        settings.m_eGrouping = 2;
        auto pGeometry = std::make_unique<CTreeGeometry>(nullptr, settings);
        pGeometry->AddChunk(Chunk(pSkin));
        Build(*pGeometry);
        return pGeometry;
    }

    std::vector<std::unique_ptr<CNodeSkin>> m_vecSkins;
};
