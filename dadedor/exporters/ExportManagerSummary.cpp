// The export summary: a plain-text list of what an export wrote (objects with vertex, polygon
// and draw-call counts, texture files per material, bones and collision objects).
#include <algorithm>
#include <cstdio>

#include <QtCore/QFileInfo>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// "}" followed by the empty line that every closed block gets.
const char* const kBlockEnd = "}\n";
}  // namespace

void AppendSummaryLine(const std::string& text, std::string& summary, int nIndent)
{
    summary.append(static_cast<size_t>(std::max(nIndent, 0)), '\t');
    summary += text;
    summary += '\n';
}

void CExportManager::SummaryLines(const SExportObject& object, std::string& text, int& nIndent, bool bPoints)
{
    // An object without points or faces writes nothing a reader shows (the root of a hierarchy
    // usually): its children stand in its place.
    size_t uiFaces = 0;
    for (const auto& group : object.m_mapFaces)
        uiFaces += group.second.size();
    if (object.m_vecPoints.empty() && uiFaces == 0)
    {
        for (const SExportObject* pChild : object.m_vecChildren)
            if (pChild != nullptr)
                SummaryLines(*pChild, text, nIndent, bPoints);
        return;
    }
    AppendSummaryLine(object.m_sName, text, nIndent);
    AppendSummaryLine("{", text, nIndent);
    ++nIndent;
    // A material group without faces is no draw call (the files write nothing for it).
    int nDrawCalls = 0;
    for (const auto& group : object.m_mapFaces)
        nDrawCalls += group.second.empty() ? 0 : 1;
    // The vertices of OBJ, FBX and Alembic files are the object's points ("v" lines, control
    // points, positions); the raw XML file lists the export vertices.
    const size_t uVertices = bPoints ? object.m_vecPoints.size() : object.GetVertexCount();
    AppendSummaryLine("Vertices: " + FormatThousands(static_cast<int>(uVertices)), text, nIndent);
    AppendSummaryLine("Polygons: " + FormatThousands(static_cast<int>(uiFaces)), text, nIndent);
    AppendSummaryLine("Draw calls: " + FormatThousands(nDrawCalls), text, nIndent);
    ++nIndent;
    for (const auto& group : object.m_mapFaces)
        if (!group.second.empty())
            AppendSummaryLine("MaterialID " + std::to_string(group.first) + " - " +
                                  FormatThousands(static_cast<int>(group.second.size())) + " polygons",
                              text, nIndent);
    --nIndent;
    if (!object.m_vecChildren.empty())
    {
        AppendSummaryLine("", text, nIndent);
        for (const SExportObject* pChild : object.m_vecChildren)
            if (pChild != nullptr)
                SummaryLines(*pChild, text, nIndent, bPoints);
    }
    --nIndent;
    AppendSummaryLine(kBlockEnd, text, nIndent);
}

std::string CExportManager::SummaryText(const std::vector<CTreeGeometry*>& geometries,
                                        const std::vector<std::string>& names, const QString& folder,
                                        const QString& extension)
{
    if (geometries.empty() || geometries.front() == nullptr || !geometries.front()->m_Settings.m_bShowSummary)
        return std::string();
    std::string text;
    int nIndent = 0;
    const std::string prefix = folder.toStdString() + "/";
    const std::string suffix = extension.toStdString();
    for (size_t i = 0; i < names.size() && i < geometries.size(); ++i)
    {
        CTreeGeometry* pGeometry = geometries[i];
        if (pGeometry == nullptr)
            continue;
        AppendSummaryLine(prefix + names[i] + suffix, text, nIndent);
        AppendSummaryLine("{", text, nIndent++);

        AppendSummaryLine("Geometry", text, nIndent);
        AppendSummaryLine("{", text, nIndent++);
        // With the default grouping the whole mesh is the root object's.
        const bool bPoints = extension.compare(".obj", Qt::CaseInsensitive) == 0 ||
                             extension.compare(".fbx", Qt::CaseInsensitive) == 0 ||
                             extension.compare(".abc", Qt::CaseInsensitive) == 0;
        SummaryLines(pGeometry->m_RootObject, text, nIndent, bPoints);
        AppendSummaryLine(kBlockEnd, text, --nIndent);

        AppendSummaryLine("Materials", text, nIndent);
        AppendSummaryLine("{", text, nIndent++);
        std::vector<SExportedTexture>& textures = pGeometry->m_vecExportedTextures;
        // Equal material and pixel count: by path, so the listing never depends on write order.
        std::stable_sort(textures.begin(), textures.end(), [](const SExportedTexture& a, const SExportedTexture& b) {
            const long long nPixelsA = static_cast<long long>(a.m_nWidth) * a.m_nHeight;
            const long long nPixelsB = static_cast<long long>(b.m_nWidth) * b.m_nHeight;
            if (a.m_nMaterialId != b.m_nMaterialId)
                return a.m_nMaterialId < b.m_nMaterialId;
            if (nPixelsA != nPixelsB)
                return nPixelsA < nPixelsB;
            return a.m_sPath < b.m_sPath;
        });
        bool bMaterialOpen = false;
        for (size_t t = 0; t < textures.size(); ++t)
        {
            const SExportedTexture& texture = textures[t];
            if (t == 0 || texture.m_nMaterialId != textures[t - 1].m_nMaterialId)
            {
                if (bMaterialOpen)
                    AppendSummaryLine(kBlockEnd, text, --nIndent);
                const auto material = pGeometry->m_mapMaterials.find(texture.m_nMaterialId);
                const std::string name = material != pGeometry->m_mapMaterials.end() ? material->second.m_sName : "";
                AppendSummaryLine("ID " + std::to_string(texture.m_nMaterialId) + " - " + name, text, nIndent);
                AppendSummaryLine("{", text, nIndent++);
                bMaterialOpen = true;
            }
            // Empty when the file is gone.
            const QString canonical = QFileInfo(QString::fromStdString(texture.m_sPath)).canonicalFilePath();
            AppendSummaryLine(canonical.toLocal8Bit().toStdString(), text, nIndent);
            AppendSummaryLine(std::to_string(texture.m_nWidth) + "x" + std::to_string(texture.m_nHeight), text,
                              nIndent + 1);
            AppendSummaryLine(texture.m_sFormat, text, nIndent + 1);
        }
        if (bMaterialOpen)
            AppendSummaryLine(kBlockEnd, text, --nIndent);
        AppendSummaryLine(kBlockEnd, text, --nIndent);

        AppendSummaryLine("Other", text, nIndent);
        AppendSummaryLine("{", text, nIndent++);
        // The geometry always collects its bones; only an export that includes them writes them
        // (OBJ and Alembic never do).
        const bool bBonesWritten = pGeometry->m_Settings.m_bIncludeBones &&
                                   extension.compare(".obj", Qt::CaseInsensitive) != 0 &&
                                   extension.compare(".abc", Qt::CaseInsensitive) != 0;
        const int nBones = bBonesWritten ? static_cast<int>(pGeometry->m_mapBones.size()) : 0;
        AppendSummaryLine("Bones: " + FormatThousands(nBones), text, nIndent);
        AppendSummaryLine(
            "Collision objects: " + FormatThousands(static_cast<int>(pGeometry->m_vecCollisionObjects.size())), text,
            nIndent);
        AppendSummaryLine(kBlockEnd, text, --nIndent);
        AppendSummaryLine(kBlockEnd, text, --nIndent);
    }
    return text;
}

void CExportManager::ShowSummary(const std::vector<CTreeGeometry*>& geometries, const std::vector<std::string>& names,
                                 const QString& folder, const QString& extension)
{
    const std::string text = SummaryText(geometries, names, folder, extension);
    if (text.empty())
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp == nullptr || pApp->IsBatchMode())
    {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return;
    }
    if (m_fnSummaryPresenter)
        m_fnSummaryPresenter(text);
}
