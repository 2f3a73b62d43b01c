// The File menu's mesh export: the target and its filter (remembered for the next export), the
// export options for the target's format and the export driver.
#include <QtCore/QSettings>
#include <QtCore/QStringList>

#include "dadedor/dialogs/ExportMeshDialog.h"
#include "dadedor/dialogs/UnwrappedMeshDialog.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/ShellText.h"
#include "dadedor/tree_window/TreeWindow.h"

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

// The engine file beside the material file the export wrote: the model in its engine form. It is
// a copy: the document keeps its file name, folder and modified mark, so the user's model is
// still saved (and asked about) under its own name.
bool WriteEngineFile(CTreeDocument& document, const std::string& target, int32_t nTextureFormat)
{
    const size_t nDot = target.rfind('.');
    const std::string path = (nDot == std::string::npos ? target : target.substr(0, nDot)) + ".vxe";
    const std::string fileName = document.m_sFileName;
    const std::string modelFolder = document.m_sModelFolder;
    const bool bModified = document.IsModified();
    document.m_nTextureSaveFormat = nTextureFormat;
    const bool bWritten = document.Save(path, false, true);
    document.SetFileName(fileName);
    document.m_sModelFolder = modelFolder;
    document.SetModified(bModified);
    document.UpdateTitle();
    return bWritten;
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

    // The options of the target's format: restored for its extension, shown unless the
    // exporter declines (the engine file, which has no exporter, always shows them).
    CTreeModel& model = pTree->GetModel();
    auto* pWindow = dynamic_cast<CTreeWindow*>(pTree);
    CExportMeshDialog dialog(this);
    dialog.SetFormat(&model, path);
    CTreeGeometryExporter* pExporter = bEngineFile ? nullptr : FindExporter(path);
    const bool bShow = pExporter == nullptr || pExporter->PrepareDialog(&dialog);
    if (bShow && dialog.exec() != QDialog::Accepted)
    {
        // The view takes the request on its next frame: ask for one (a repaint after the
        // dialog closed is not sure to come).
        if (pWindow != nullptr)
            pWindow->RequestAmbientOcclusion();
        RequestUpdate();
        return;
    }
    QSettings().setValue(filterKey, selected);
    SExportSettings settings = dialog.GetSettings();
    settings.m_bGameExport = false;
    settings.m_bSelectedOnly = bSelected;

    if (settings.m_bTextureUnwrapUVs)
    {
        CUnwrappedMeshDialog* pUnwrap = CUnwrappedMeshDialog::GetInstance(false);
        pUnwrap->SetModel(&model);
        if (pUnwrap->exec() != QDialog::Accepted)
            return;
        CExportManager::GetInstance()->SetUnwrapOptions(pUnwrap->GetOptions());
    }

    if (model.IsComputeRequested())
        model.Compute();
    if (CExportManager::GetInstance()->Export(&model, settings, target) && bEngineFile)
        WriteEngineFile(*pTree, path, settings.m_nTextureSaveFormat);
    if (pWindow != nullptr)
        pWindow->RequestAmbientOcclusion();
    RequestUpdate();
}
