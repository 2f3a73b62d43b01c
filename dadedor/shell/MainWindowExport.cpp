// The File menu's mesh export: the target and its filter (remembered for the next export), the
// export options for the target's format and the export driver.
#include <algorithm>

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStringList>
#include <QtWidgets/QAction>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include "dadedor/dialogs/ExportMeshDialog.h"
#include "dadedor/dialogs/ExportMeshDialogGame.h"
#include "dadedor/dialogs/UnwrappedMeshDialog.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/shell/ShellText.h"
#include "dadedor/tree_window/TreeWindow.h"

namespace {

// Compared with the exporters' filter entries as a whole string, so a change of the entry's text
// there has to be made here too.
const char* const kDefaultExportFilter = "Autodesk FBX (*.fbx)";
// Written with its dot, the form FilterEntryExtension() is compared with in SlotExport().
const char* const kEngineFileExtension = ".vxe";

// The name an export suggests: the model file's last component without its extension, or the
// document's name for a model never saved.
std::string DefaultExportName(CTreeDocument& document)
{
    // The folder goes first, so a dot in a folder name cannot be taken for the extension.
    // "trees/Oak.v2.vpm" gives "Oak.v2", as the cut is made at the last dot.
    std::string name = LastPathComponent(document.m_sFileName);
    const size_t nDot = name.rfind('.');
    if (nDot != std::string::npos)
        name.erase(nDot);
    // The name is empty for a model without a file and also for a file called just ".vpm".
    return name.empty() ? document.LumBase::GetName() : name;
}

// The engine file beside the material file the export wrote: the model in its engine form. It is
// a copy: the document keeps its file name, folder and modified mark, so the user's model is
// still saved (and asked about) under its own name.
bool WriteEngineFile(CTreeDocument& document, const std::string& target, int32_t nTextureFormat)
{
    const size_t nDot = target.rfind('.');
    const std::string path = (nDot == std::string::npos ? target : target.substr(0, nDot)) + ".vxe";
    // Copied by value before Save() runs with another path, so the document's own name, folder and
    // mark can be put back afterwards.
    const std::string fileName = document.m_sFileName;
    const std::string modelFolder = document.m_sModelFolder;
    const bool bModified = document.IsModified();
    document.m_nTextureSaveFormat = nTextureFormat;
    const bool bWritten = document.Save(path, false, true);
    // Restored whether or not the write succeeded. The title is updated last, once the name and
    // the modified mark are back.
    document.SetFileName(fileName);
    document.m_sModelFolder = modelFolder;
    document.SetModified(bModified);
    document.UpdateTitle();
    return bWritten;
}

// The game dialog's title from its action's text: each blank-separated word starts upper case,
// the "..." goes.
QString GameDialogTitle(const QString& actionText)
{
    // "Export to game..." becomes "Export To Game". Two blanks in a row give an empty word, which
    // has no first letter to change and is put back as it was by the join.
    QStringList words = actionText.split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    const QString title = words.join(QLatin1Char(' '));
    // The last three characters are cut without a look at them, so the action's text has to end in
    // "...". The lower bound of 0 matters because left() with a negative length returns the whole
    // string.
    return title.left(std::max(0, title.size() - 3));
}

// A quick export takes these options from the record the last full export of the extension
// stored in the model.
void TakeQuickSaveOptions(SExportSettings& settings, const SExportSettings& stored)
{
    // Options not listed here keep the value the dialog gave them, among them the grouping and the
    // game export mark, which SlotGameExport() sets itself. A new option that a quick export
    // should repeat has to be added to this list.
    settings.m_eLodMode = stored.m_eLodMode;
    settings.m_bTransformSwapYZ = stored.m_bTransformSwapYZ;
    settings.m_bTransformFlipX = stored.m_bTransformFlipX;
    settings.m_bTransformFlipY = stored.m_bTransformFlipY;
    settings.m_bTransformFlipZ = stored.m_bTransformFlipZ;
    settings.m_fTransformScale = stored.m_fTransformScale;
    settings.m_nTextureSaveFormat = stored.m_nTextureSaveFormat;
    settings.m_nTextureMaxSize = stored.m_nTextureMaxSize;
    settings.m_nTextureBillboardSize = stored.m_nTextureBillboardSize;
    settings.m_nTextureBillboardCount = stored.m_nTextureBillboardCount;
    settings.m_bTextureBillboardTopDown = stored.m_bTextureBillboardTopDown;
    settings.m_nTextureAtlasSize = stored.m_nTextureAtlasSize;
    settings.m_bTextureFlipV = stored.m_bTextureFlipV;
    settings.m_bTextureVariations = stored.m_bTextureVariations;
    settings.m_bTextureUnwrapUVs = stored.m_bTextureUnwrapUVs;
    settings.m_bAtlasNonWrapping = stored.m_bAtlasNonWrapping;
    settings.m_bTextureUnwrapAllowVWrapping = stored.m_bTextureUnwrapAllowVWrapping;
    settings.m_bTextureUnwrapSplitMergedMaterials = stored.m_bTextureUnwrapSplitMergedMaterials;
    settings.m_bIncludeBranchSeamBlending = stored.m_bIncludeBranchSeamBlending;
    settings.m_bIncludeLeafReferences = stored.m_bIncludeLeafReferences;
    settings.m_bTextureSkipWriting = stored.m_bTextureSkipWriting;
    settings.m_bIgnoreSmoothLod = stored.m_bIgnoreSmoothLod;
    settings.m_sTexturePacking = stored.m_sTexturePacking;
    settings.m_sVertexPacking = stored.m_sVertexPacking;
    settings.m_sBillboardVertexPacking = stored.m_sBillboardVertexPacking;
}

} // namespace

// Asks for the target first and for the options second, because the chosen file decides which
// exporter prepares the options dialog. Up to the end of the dialogs a cancel leaves the method
// without writing a file.
void MainWindow::SlotExport(bool bSelected)
{
    // Batch mode takes the same way out as having no current tree, before a dialog could open.
    CTreeDocument* pTree = m_bBatchMode ? nullptr : FindCurrentTreeWindow(true);
    if (pTree == nullptr)
        return;
    const QString filter = QString::fromStdString(GetExporterFileFilter(false));
    const QStringList entries = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    const QString filterKey = QStringLiteral("ExportMeshDialog/Filter");
    QString selected = QSettings().value(filterKey).toString();
    // A remembered filter counts if the exporters still offer it. Otherwise the default is taken,
    // then the first entry; value(0) gives an empty string for an empty list where an index would
    // fail.
    if (selected.isEmpty() || !entries.contains(selected))
        selected = entries.contains(QLatin1String(kDefaultExportFilter)) ? QLatin1String(kDefaultExportFilter)
                                                                          : entries.value(0);

    const std::string suggested = DefaultExportName(*pTree) + FilterEntryExtension(selected.toStdString());
    // The filter goes in as the preselected entry and comes back as the one the user left
    // selected, so the lines below work with the final choice.
    const QString target = GetSaveFileName(this, QStringLiteral("Export Mesh"), filter,
                                           QString::fromStdString(suggested), nullptr, &selected);
    if (target.isEmpty())
        return;
    const std::string path = target.toStdString();
    // The engine file is recognised by the selected filter, while the other formats are found by
    // the extension of the path.
    const bool bEngineFile = FilterEntryExtension(selected.toStdString()) == kEngineFileExtension;
    if (!bEngineFile && FindExporter(path) == nullptr)
    {
        // The key is the extension without its dot, so the message shows "*.abc" for a file
        // "Oak.abc". For a name without an extension the key is empty and the file name is shown
        // instead.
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
    // Null when the document is not a tree window; the requests to the view below are skipped
    // then.
    auto* pWindow = dynamic_cast<CTreeWindow*>(pTree);
    CExportMeshDialog dialog(this);
    dialog.SetFormat(&model, path);
    CTreeGeometryExporter* pExporter = bEngineFile ? nullptr : FindExporter(path);
    // The null test comes first, so the engine file shows the dialog without asking an exporter.
    // An exporter that returns false skips the dialog, and the export runs with the options
    // restored by SetFormat().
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
    // Stored once the options are accepted, so a cancel in either dialog before this leaves the
    // remembered filter alone.
    QSettings().setValue(filterKey, selected);
    SExportSettings settings = dialog.GetSettings();
    settings.m_bGameExport = false;
    // The caller decides between the whole model and the selection; this overrides what the
    // dialog's settings hold.
    settings.m_bSelectedOnly = bSelected;

    // Unwrapping needs a second set of options. Its dialog gets the model before it is shown, and
    // a cancel there ends the export.
    if (settings.m_bTextureUnwrapUVs)
    {
        CUnwrappedMeshDialog* pUnwrap = CUnwrappedMeshDialog::GetInstance(false);
        pUnwrap->SetModel(&model);
        if (pUnwrap->exec() != QDialog::Accepted)
            return;
        // The options travel through the shared export manager and not in the settings, so they
        // have to be set before Export() is called.
        CExportManager::GetInstance()->SetUnwrapOptions(pUnwrap->GetOptions());
    }

    // A compute that is still pending runs now, so that the export works on the model as it was
    // last edited.
    if (model.IsComputeRequested())
        model.Compute();
    // The engine file follows a successful export: if Export() returns false, the && stops and
    // WriteEngineFile() is not called.
    if (CExportManager::GetInstance()->Export(&model, settings, target) && bEngineFile)
        WriteEngineFile(*pTree, path, settings.m_nTextureSaveFormat);
    if (pWindow != nullptr)
        pWindow->RequestAmbientOcclusion();
    RequestUpdate();
}

// One slot serves several menu actions, and the action that sent the signal tells them apart: its
// text marks a quick export and its data picks the format. A quick export repeats the options of
// the last full export to the same extension and asks for the target alone.
void MainWindow::SlotGameExport()
{
    // sender() is null when the slot is called directly and not through a signal, and then there
    // is no action to read.
    auto* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr)
        return;
    // The mode hangs on the visible text: an action whose text no longer starts with "Quick"
    // becomes a full export.
    const bool bQuick = pAction->text().startsWith(QLatin1String("Quick"));
    CTreeDocument* pTree = m_bBatchMode ? nullptr : FindCurrentTreeWindow();
    if (pTree == nullptr)
        return;
    const QString filterKey = QStringLiteral("ExportMeshDialogGame/Filter");
    const QStringList entries =
        QString::fromStdString(GetExporterFileFilter(true)).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    QString offered, selected;
    // -1 offers all the formats. Another value is an index into the filter entries, so the
    // actions' data has to follow the order of the exporters' list.
    const int nData = pAction->data().toInt();
    if (nData == -1)
    {
        offered = entries.join(QStringLiteral(";;"));
        selected = QSettings().value(filterKey).toString();
        if (selected.isEmpty() || !entries.contains(selected))
            selected = entries.contains(QStringLiteral("UE4 / Unity3D (*.vx)")) ? QStringLiteral("UE4 / Unity3D (*.vx)")
                                                                                 : entries.value(0);
    }
    else
    {
        // An index outside the list ends the command; with three entries, 0 to 2 are valid.
        if (nData < 0 || nData >= entries.size())
            return;
        // With one fixed format, selected stays empty until the file dialog fills it, which is why
        // the next step falls back on offered.
        offered = entries[nData];
    }
    const std::string extension = FilterEntryExtension((selected.isEmpty() ? offered : selected).toStdString());
    const QString target = GetSaveFileName(this, QStringLiteral("Export Mesh"), offered,
                                           QString::fromStdString(DefaultExportName(*pTree) + extension), nullptr,
                                           &selected);
    if (target.isEmpty())
        return;
    // Looked up by the path the user ended up with, so an extension typed by hand outweighs the
    // selected filter.
    CTreeGeometryExporter* pExporter = FindGameExporter(target.toStdString());
    if (pExporter == nullptr)
        return;

    // The open trees in the order their tabs were made.
    std::vector<CTreeModel*> models;
    std::vector<std::string> names;
    // DocumentOf() gives null for a sub-window without a document, and that one is passed over.
    // Both lists grow together, so names[i] belongs to models[i].
    for (QMdiSubWindow* pSub : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
        if (CTreeDocument* pDocument = DocumentOf(pSub))
        {
            models.push_back(&pDocument->GetModel());
            names.push_back(DefaultExportName(*pDocument));
        }

    CExportMeshDialogGame dialog(this);
    dialog.setWindowTitle(GameDialogTitle(pAction->text()));
    const bool bShow = pExporter->PrepareGameDialog(&dialog);
    CTreeModel& model = pTree->GetModel();
    // The last argument tells the dialog whether more than one tree is open, the case in which
    // combining them has a meaning.
    dialog.Init(&model, pExporter, target.toStdString(), models.size() > 1);
    // A quick export does not show the dialog but still builds it, as GetSettings() supplies the
    // options that the stored record does not replace.
    if (bShow && !bQuick && dialog.exec() != QDialog::Accepted)
        return;

    const QFileInfo info(target);
    // suffix() is the part after the last dot, in lower case here: "Oak.LOD.VX" gives "vx". The
    // key names the quick-save record and later the extension of a combined export.
    const std::string key = info.suffix().toLower().toStdString();
    QSettings().setValue(filterKey, selected);
    SExportSettings settings = dialog.GetSettings();
    if (bQuick)
    {
        // find() does not add an entry for an extension that was not exported before; a quick
        // export then runs on the dialog's own settings.
        const auto it = pTree->m_mapQuickSave.find(key);
        if (it != pTree->m_mapQuickSave.end())
            TakeQuickSaveOptions(settings, it->second);
    }
    settings.m_bGameExport = true;
    // The exporter's need comes after the dialog and the stored record, so neither can undo it. It
    // also stands before the record is written, which therefore holds this grouping.
    if (pExporter->UsesKindGrouping())
        settings.m_eGrouping = 3;
    // A full export leaves its record before the files are written, so the next quick export has
    // the options even if this export fails.
    if (!bQuick)
        pTree->m_mapQuickSave[key] = settings;

    // The atlas size chosen here reset the unwrapped-mesh dialog; baking takes its choices.
    if (CUnwrappedMeshDialog* pUnwrap = CUnwrappedMeshDialog::GetInstance(false))
        CExportManager::GetInstance()->SetUnwrapOptions(pUnwrap->GetOptions());
    if (model.IsComputeRequested())
        model.Compute();
    if (dialog.CombineOpenModels())
    {
        // The names given to the models are replaced by the target's. With "Forest.vx" and three
        // trees they become "Forest", "Forest_2" and "Forest_3".
        if (dialog.UsesFirstNaming())
            for (size_t i = 0; i < names.size(); ++i)
                names[i] = info.completeBaseName().toStdString() +
                           (i == 0 ? std::string() : QStringLiteral("_%1").arg(i + 1).toStdString());
        // The manager gets the folder, the names and the extension apart, because one target
        // stands for several models. The key has no dot, so it is put back here.
        CExportManager::GetInstance()->GameExport(models, names, settings, info.absolutePath(),
                                                  QStringLiteral(".") + QString::fromStdString(key),
                                                  dialog.GetAtlasName());
        // The export took in the open trees, so their windows get the request too and not just the
        // current one.
        for (QMdiSubWindow* pSub : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
            if (auto* pWindow = dynamic_cast<CTreeWindow*>(DocumentOf(pSub)))
                pWindow->RequestAmbientOcclusion();
    }
    else
    {
        CExportManager::GetInstance()->Export(&model, settings, target);
        if (auto* pWindow = dynamic_cast<CTreeWindow*>(pTree))
            pWindow->RequestAmbientOcclusion();
    }
    CUnwrappedMeshDialog::GetInstance(true);
    RequestUpdate();
}
