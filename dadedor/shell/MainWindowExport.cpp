// The File menu's mesh export: the target and its filter (remembered for the next export), the
// export options for the target's format and the export driver.
#include <QtCore/QSettings>
#include <QtCore/QStringList>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/ShellText.h"

namespace {

const char* const kDefaultExportFilter = "Autodesk FBX (*.fbx)";
const char* const kEngineFileExtension = ".vxe";

// The name an export suggests: the model file's last component without its extension, or the
// document's name for a model never saved.
std::string DefaultExportName(CTreeDocument& document)
{
    std::string name = LastPathComponent(document.m_sFileName);
    const size_t nDot = name.rfind('.');
    if (nDot != std::string::npos)
        name.erase(nDot);
    return name.empty() ? document.LumBase::GetName() : name;
}

} // namespace

void MainWindow::SlotExport(bool bSelected)
{
    CTreeDocument* pTree = m_bBatchMode ? nullptr : FindCurrentTreeWindow(true);
    if (pTree == nullptr)
        return;
    const QString filter = QString::fromStdString(GetExporterFileFilter(false));
    const QStringList entries = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    const QString filterKey = QStringLiteral("ExportMeshDialog/Filter");
    QString selected = QSettings().value(filterKey).toString();
    if (selected.isEmpty() || !entries.contains(selected))
        selected = entries.contains(QLatin1String(kDefaultExportFilter)) ? QLatin1String(kDefaultExportFilter)
                                                                          : entries.value(0);

    const std::string suggested = DefaultExportName(*pTree) + FilterEntryExtension(selected.toStdString());
    const QString target = GetSaveFileName(this, QStringLiteral("Export Mesh"), filter,
                                           QString::fromStdString(suggested), nullptr, &selected);
    if (target.isEmpty())
        return;
    const std::string path = target.toStdString();
    const bool bEngineFile = FilterEntryExtension(selected.toStdString()) == kEngineFileExtension;
    if (!bEngineFile && FindExporter(path) == nullptr)
    {
        const std::string key = GetExporterKey(path);
        LumSysApp::PrintMessage("<alert>No exporter writes \"%s\" files, so nothing was exported; the file's "
                                "extension chooses the format (%s).\n",
                                key.empty() ? LastPathComponent(path).c_str() : ("*." + key).c_str(),
                                GetExporterFileFilter(false).c_str());
        return;
    }

    // The options of the target's format, as the options dialog starts them.
    CTreeModel& model = pTree->GetModel();
    CExportMeshOptions options;
    options.SetFormat(&model, path);
    QSettings().setValue(filterKey, selected);
    SExportSettings settings = options.GetSettings();
    settings.m_bGameExport = false;
    settings.m_bSelectedOnly = bSelected;

    if (model.IsComputeRequested())
        model.Compute();
    CExportManager::GetInstance()->Export(&model, settings, target);
    RequestUpdate();
}
