#include "dadedor/shell/CommandLineExport.h"

#include <cstdio>

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/shell/MainWindow.h"
#include "lumcommon_source/LumMessageTags.h"
#include "lumcommon_source/LumSaveFile.h"

namespace
{
int Fail(const std::string& text)
{
    std::printf("%s%s\n", kTagCommandLineError, text.c_str());
    std::fflush(stdout);
    return 1;
}

std::string BasePath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}
}  // namespace

int ExportCommandLineTree(const std::string& modelPath, const std::string& exportPath,
                          const std::string& optionsPath)
{
    // The exporter first: an unknown extension needs no model to be refused.
    if (FindExporter(exportPath) == nullptr)
    {
        const std::string key = GetExporterKey(exportPath);
        return Fail("No exporter writes \"" + (key.empty() ? exportPath : "*." + key) +
                    "\" files; the mesh file's extension chooses the format (" + GetExporterFileFilter(false) + ").");
    }

    CTreeDocument document;
    // The program's window answers for the document while it is read and exported: its
    // reading state and the folder that the model's relative asset paths start from.
    struct SCurrentDocument
    {
        MainWindow* m_pWindow;
        SCurrentDocument(MainWindow* pWindow, const CTreeDocument& document) : m_pWindow(pWindow)
        {
            if (m_pWindow != nullptr)
                m_pWindow->SetCurrentDocument(&document);
        }
        ~SCurrentDocument()
        {
            if (m_pWindow != nullptr)
                m_pWindow->SetCurrentDocument(nullptr);
        }
    } current(dynamic_cast<MainWindow*>(LumSysApp::GetInstance()), document);
    if (!document.Load(modelPath))
        return Fail("The model file \"" + modelPath + "\" could not be loaded.");
    CTreeModel& model = document.GetModel();
    if (!model.Compute())
        return Fail("The model \"" + modelPath + "\" could not be computed.");

    // As the export dialog prepares itself: the model's wind, then the options last stored for
    // the extension, then the options file on top.
    CExportMeshOptions options;
    options.TakeModelWind(&model);
    options.SetFormat(&model, exportPath);
    {
        QSettings stored;
        stored.beginGroup(QString::fromStdString(CExportMeshOptions::SettingsGroup(options.GetExtension())));
        options.ReadOptions(stored);
        stored.endGroup();
    }
    std::string error;
    if (!optionsPath.empty() && !options.LoadOptionsFile(optionsPath, error))
        return Fail(error);
    SExportSettings settings = options.GetSettings();
    settings.m_bGameExport = false;
    settings.m_bSelectedOnly = false;

    // A folder that cannot take the file is said before any work, and again as the likely cause
    // of a failure (the disk may fill meanwhile).
    std::string problem = LumDescribeWriteProblem(exportPath);
    if (!problem.empty())
        return Fail("The export to \"" + exportPath + "\" failed: " + problem + "; no file was written there.");
    if (!CExportManager::GetInstance()->Export(&model, settings, QString::fromStdString(exportPath)))
    {
        problem = LumDescribeWriteProblem(exportPath);
        return Fail("The export to \"" + exportPath + "\" failed" + (problem.empty() ? std::string() : ": " + problem) +
                    "; no file was written there" + (problem.empty() ? " (the messages above say why)." : "."));
    }

    const std::string absolute = QFileInfo(QString::fromStdString(exportPath)).absoluteFilePath().toStdString();
    std::printf("Exported \"%s\" to \"%s\"\n", modelPath.c_str(), absolute.c_str());
    if (GetExporterKey(exportPath) == "obj")
    {
        const std::string base = BasePath(absolute);
        std::printf("  material library \"%s.mtl\", material file \"%s.vxmat\"\n", base.c_str(), base.c_str());
    }
    else if (GetExporterKey(exportPath) == "fbx" || GetExporterKey(exportPath) == "abc")
    {
        std::printf("  material file \"%s.vxmat\"\n", BasePath(absolute).c_str());
    }
    for (const SExportedTexture& texture : CExportManager::GetInstance()->GetLastExportedTextures())
        std::printf("  texture \"%s\" (%s, %d x %d)\n", texture.m_sPath.c_str(), texture.m_sFormat.c_str(),
                    texture.m_nWidth, texture.m_nHeight);
    for (const std::string& cache : CExportManager::GetInstance()->GetLastExportedCacheFiles())
        std::printf("  point cache \"%s\"\n",
                    QFileInfo(QString::fromStdString(cache)).absoluteFilePath().toStdString().c_str());
    std::fflush(stdout);
    return 0;
}
