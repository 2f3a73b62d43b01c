// CTreeGeometry::Export: builds and finishes the export object tree, transforms bones and
// collision objects, and hands the geometry to the exporter of the path's extension.
#include <cctype>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"

bool CTreeGeometry::Export(const std::string& path)
{
    m_vecExportedTextures.clear();

    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t nameDot = name.rfind('.');
    if (nameDot != std::string::npos)
        name = name.substr(0, nameDot);
    m_RootObject.m_sName = name;

    const size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "vxe")
    {
        // The engine file: every material of the library; the document itself is saved by the
        // tree window that is current, which batch mode never has.
        return WriteMaterialFile(path.substr(0, dot) + ".vxmat", path, nullptr, true);
    }

    CTreeGeometryExporter* pExporter = m_Settings.m_bGameExport ? FindGameExporter(path) : FindExporter(path);
    const bool bBuild = m_Settings.m_bInclude3dGeometry || m_Settings.m_bIncludeBones ||
                        m_Settings.m_bIncludeBranchSpines || m_Settings.m_bIncludeLeafReferences;
    // The model's meshes go as they are copied only when nothing reads them again: a writer of
    // the export objects alone, no animation (which builds the objects again, frame by frame)
    // and no leaf references (which the writers take from the chunks).
    const bool bReleaseMeshes = m_Settings.m_bReleaseModelMeshes && pExporter != nullptr &&
                                pExporter->WritesExportObjectsOnly() && !m_Settings.m_bAnimationGrowth &&
                                !m_Settings.m_bAnimationWind && !m_Settings.m_bIncludeLeafReferences;
    // Such a writer may also take the vertices in their basic form, if it reads no more of them.
    if (bBuild)
        BuildObjects(bReleaseMeshes, bReleaseMeshes && pExporter->ReadsVertexBasicsOnly());
    m_nObjectCount = 0;
    m_nPolygonTotal = 0;
    if (bBuild)
        FinalizeObject(m_RootObject, LumVector3{});

    FinalizeBones();
    for (SExportCollisionObject& object : m_vecCollisionObjects)
    {
        object.m_vecStart = m_matExport.Transform(object.m_vecStart);
        object.m_vecEnd = m_matExport.Transform(object.m_vecEnd);
        object.m_fRadius *= m_Settings.m_fTransformScale;
    }
    CExportManager::GetInstance()->CountSteps(nullptr);

    return pExporter != nullptr && pExporter->Export(this, path);
}
