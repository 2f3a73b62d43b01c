/*
 * Teardown and table lookups for the export tree. Clear empties a node and deletes everything
 * below it, and the destructor goes through it, so deleting any node takes its whole subtree
 * along.
 */
#include "dadedor/tree_geometry/ExportObject.h"

SExportObject::~SExportObject()
{
    Clear();
}

void SExportObject::Clear()
{
    for (SExportObject* pChild : m_vecChildren)
    {
        pChild->Clear();
        delete pChild;
    }
    m_vecChildren.clear();
    m_vecChunks.clear();
    m_vecVertices.clear();
    m_vecBasicVertices.clear();
    m_vecElementKeys.clear();
    m_vecFacingExtents.clear();
    m_vecWindData.clear();
    m_vecPoints.clear();
    m_mapFaces.clear();
    m_mapLeafReferences.clear();
    m_vecSpinePoints.clear();
    m_vecSpineStarts.clear();
    m_nQuadCount = 0;
    m_nTriangleCount = 0;
    m_nPolygonCount = 0;
    m_nLeafReferenceCount = 0;
    m_vecAbsPosition = LumVector3{};
    m_vecRelPosition = LumVector3{};
    m_pHierarchyKey = nullptr;
    m_boxBounds.SetEmpty();
    m_boxTotalBounds.SetEmpty();
}

const float* SExportObject::GetWindData(size_t i) const
{
    static const float s_afNone[16] = {};
    // The whole block of 16 has to fit: with 32 floats stored, i = 1 gives the second block and i
    // = 2 the shared zeros, so the result is never null.
    return 16 * i + 16 <= m_vecWindData.size() ? m_vecWindData.data() + 16 * i : s_afNone;
}

const char* GetExportKindName(int nKind)
{
    static const char* const s_apszNames[] = {"Branches", "Fronds", "Leaves", "CameraFacingLeaves", "Billboards"};
    // kExportKindNone is 5 and falls past the table, so it gives the empty string.
    return nKind >= 0 && nKind < 5 ? s_apszNames[nKind] : "";
}

const char* GetExportGeometryTypeName(int nType)
{
    static const char* const s_apszNames[] = {"Branches", "SubDivBranches", "Caps", "Fronds",
                                              "Leaves", "CameraFacingLeaves", "Meshes"};
    return nType >= 0 && nType < 7 ? s_apszNames[nType] : "";
}
