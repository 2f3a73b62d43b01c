// The model-file commands: opening model files into tree windows (menu, recent list, samples,
// drops), new models, saving, the file dialogs of the whole program and the bookkeeping of the
// current file: the recent-file list, the sub-window title and the tab tooltip.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTabBar>

#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/dialogs/NewTreeDialog.h"
#include "dadedor/dialogs/OpenDialog.h"
#include "dadedor/shell/MainWindow.h"
#include "lumcommon_source/LumQuestion.h"

#include "dadedor/generation_editor/SketchPad.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/shell/ShellText.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"

namespace
{

// SetCurrentFileOf() drops the oldest entries beyond this number.
constexpr int kMaxRecentFiles = 16;
// Also part of a settings key: FilterKey() stores the last folder under this text, so a change to
// it forgets where the user last opened or saved a model.
const char* const kModelFilter = "Sylvaform Model Files (*.vpm)";
const char* const kNewModelName = "New Sylvaform";
const char* const kLegacyGeneratorsWarning =
    "<warning>This model uses legacy generators.  Consider upgrading them in the Generation Editor for better "
    "peformance and more modeling features.\n";

QString RecentFilesKey() { return QStringLiteral("recentFileList"); }
// The filter's own text is the key, so models, textures and export targets can each have a last
// folder of their own.
QString FilterKey(const QString& filter) { return QStringLiteral("FilterDirectories/") + filter; }

// The folder part of a hint: through its last '/' or '\\' ("" without one).
QString HintFolder(const QString& hint)
{
    return QString::fromStdString(FolderPart(hint.toStdString()));
}

} // namespace

QMdiSubWindow* MainWindow::AddTreeWindow(CTreeWindow* pWindow)
{
    // A null result means that nothing was taken over and the caller still owns the window. After
    // any other result the sub-window owns it, and the caller has to release its pointer.
    if (m_bBatchMode || m_pMdiArea == nullptr || pWindow == nullptr)
        return nullptr;
    auto* pGroup =
        new CDisplaySystemGroupWidget(pWindow, nullptr, CDisplaySystemWidget::ViewFormat(), GetSharedGLWidget());
    pGroup->setObjectName(QStringLiteral("treeWindowGroup"));
    pWindow->m_pGLWidget = pGroup->GlWidget();
    pWindow->RebuildToolbar();
    return AddTreeSubWindow(pGroup, pGroup->GlWidget(), pWindow);
}

// Opens one model in a window of its own, or in the batch slot without a window. A template is
// loaded the same way but loses its file name, so it behaves like a new model. Path, recent list
// and pending flags are settled here, so callers need just the result.
bool MainWindow::LoadModelFile(const std::string& path, bool bTemplate)
{
    // Held by a unique_ptr until a sub-window or the batch slot takes it, so a failed load frees
    // it.
    auto pWindow = std::make_unique<CTreeWindow>();
    if (!m_bBatchMode && m_ui.dockGenerationEditor != nullptr)
        m_ui.dockGenerationEditor->raise();
    // While Load() runs, the window is not in a sub-window yet, so these pointers are set first to
    // make it known to the rest of the main window.
    m_pLoadingTreeWindow = pWindow.get();
    m_pBatchTreeWindow = pWindow.get();

    const bool bLoaded = pWindow->Load(path);
    if (bLoaded)
    {
        // pWindow is empty after the hand-over below, so the later steps use this plain pointer.
        CTreeWindow* pShown = pWindow.get();
        if (m_bBatchMode)
            m_pOwnedBatchWindow = std::move(pWindow);
        else if (AddTreeWindow(pShown) != nullptr)
            pWindow.release();  // owned by its sub-window now
        if (bTemplate)
        {
            // With an empty file name SaveDocument() turns to Save As, so the template file itself
            // is not overwritten.
            pShown->SetFileName(std::string());
            pShown->LumBase::SetName(kNewModelName);
            SetCurrentFile(std::string());
        }
        else if (!m_bBatchMode && IsAutosaveCopyName(path))
        {
            // An autosave copy is not entered as the current file under its own name; it is handed
            // to the recovery step instead.
            AdoptRecoveredCopy(pShown, path);
        }
        else
        {
            SetCurrentFile(path);
        }
        if (!m_bBatchMode)
            ReportLegacyGenerators(pShown);
        // Also runs in batch mode, where the list is printed and no question is asked.
        ReportMissingAssetFiles(pShown);
        m_bRepaintPending = true;
        if (!bTemplate)
        {
            // This is the key FilterKey(kModelFilter) gives, so the next Open dialog starts in
            // this model's folder. A template's folder is not remembered.
            QSettings().setValue(QStringLiteral("FilterDirectories/") + QLatin1String(kModelFilter),
                                 QFileInfo(QString::fromStdString(path)).absolutePath());
        }
        m_bAttachPanesPending = true;
    }
    else
    {
        // Both pointers are cleared before the window is destroyed below, so SceneChanged() cannot
        // reach it through them.
        m_pLoadingTreeWindow = nullptr;
        m_pBatchTreeWindow = nullptr;
        if (!m_bBatchMode)
        {
            QSettings settings;
            QStringList files = settings.value(RecentFilesKey()).toStringList();
            // A file that fails to load leaves the recent list, and the menu is rebuilt so that it
            // is not offered again.
            files.removeAll(QString::fromStdString(path));
            settings.setValue(RecentFilesKey(), files);
            UpdateRecentFileMenu();
        }
        pWindow.reset();
        SceneChanged(false);
    }
    // Loading is over on the good path too. The batch pointer stays, as it names the loaded batch
    // model.
    m_pLoadingTreeWindow = nullptr;
    AttachAssetPanes();
    RebuildUndoMenu();
    RequestUpdate();
    return bLoaded;
}

void MainWindow::ReportLegacyGenerators(CTreeDocument* pTree)
{
    CGenerationEditor* pEditor = GetGenerationEditor();
    if (pEditor == nullptr || pTree == nullptr)
        return;
    // The legacy test looks at the model the editor holds, so the editor has to switch to this one
    // first.
    if (pEditor->GetTreeModel() != &pTree->GetModel())
        ShowModelInGenerationEditor(pTree);
    pEditor->UpdateChildFlags();
    bool bSpine = false, bLeaf = false;
    if (pEditor->HasLegacyGenerators(bSpine, bLeaf))
        LumSysApp::PrintMessage(kLegacyGeneratorsWarning);
}

// Prints the list for both modes and then, with a user present, shows it in a message that has to
// be confirmed.
void MainWindow::ReportMissingAssetFiles(CTreeDocument* pTree)
{
    if (pTree == nullptr || pTree->GetModel().m_pAssets == nullptr)
        return;
    std::vector<std::string> vMissing;
    pTree->GetModel().m_pAssets->GetMissingFiles(vMissing);
    if (vMissing.empty())
        return;
    std::string list;
    for (const std::string& line : vMissing)
        list += line + "\n";
    LumSysApp::PrintMessage("<warning>These files of the model cannot be found; what uses them is drawn in red:\n%s",
                            list.c_str());
    // Nobody can answer a question in batch mode; the printed warning has to do.
    if (m_bBatchMode)
        return;
    SLumQuestion question;
    question.m_sTitle = "Sylvaform Dadedor";
    // One missing file reads "A file of the model cannot be found:", three read "3 files of the
    // model cannot be found:".
    question.m_sText = vMissing.size() == 1 ? "A file of the model cannot be found:"
                                             : std::to_string(vMissing.size()) + " files of the model cannot be found:";
    question.m_sInformativeText = list + "\nWhat uses them is drawn in red. Point the assets at the files again in "
                                         "their panes, or put the files back and open the model again.";
    question.m_vButtons = {"OK"};
    LumAskQuestion(question);
}

void MainWindow::SetCurrentFile(const std::string& path)
{
    // The main window may not have its area of sub-windows yet. The null passed on then still lets
    // the recent list be updated.
    SetCurrentFileOf(m_pMdiArea != nullptr ? m_pMdiArea->currentSubWindow() : nullptr, path);
}

QMdiSubWindow* MainWindow::SubWindowOf(const CTreeDocument* pDocument) const
{
    for (const auto& entry : m_mapOpenTrees)
    {
        // The null test keeps a null document from matching an entry that has no document of its
        // own.
        if (pDocument != nullptr && entry.second.m_pDocument == pDocument)
            return const_cast<QMdiSubWindow*>(entry.first);
    }
    return nullptr;
}

// Updates the recent list and the sub-window's title together. An empty path means a model without
// a file: the title falls back to the new model's name and the recent list is left alone.
void MainWindow::SetCurrentFileOf(QMdiSubWindow* pSub, const std::string& path)
{
    if (m_bBatchMode)
        return;
    QString file = QString::fromStdString(path);
    if (!file.isEmpty())
    {
        // One form of slash makes "C:\trees\Oak.vpm" and "C:/trees/Oak.vpm" the same entry.
        file.replace('\\', '/');
        QSettings settings;
        QStringList files = settings.value(RecentFilesKey()).toStringList();
        // Removing before adding moves a known file to the front without listing it twice.
        files.removeAll(file);
        files.prepend(file);
        // A loop and not a single removal, as a stored list may be longer than the limit by more
        // than one.
        while (files.size() > kMaxRecentFiles)
            files.removeLast();
        settings.setValue(RecentFilesKey(), files);
        UpdateRecentFileMenu();
    }
    if (pSub != nullptr)
    {
        if (!file.isEmpty())
        {
            // "[*]" is Qt's placeholder: it shows as an asterisk while the window is marked as
            // modified and as nothing otherwise.
            pSub->setWindowTitle(QString::fromStdString(LastPathComponent(path)) + QStringLiteral("[*]"));
            const QList<QTabBar*> tabBars = m_pMdiArea->findChildren<QTabBar*>();
            const int nTab = m_pMdiArea->subWindowList().indexOf(pSub);
            // The area's tab bar is found by searching its children, so the tooltip is set just
            // when a single bar turns up and there is no doubt which one it is. The index is -1
            // for a sub-window that is not in the area.
            if (tabBars.size() == 1 && nTab >= 0)
                tabBars.front()->setTabToolTip(nTab, file);
        }
        else
        {
            pSub->setWindowTitle(QLatin1String(kNewModelName) + QStringLiteral("[*]"));
        }
    }
    RebuildUndoMenu();
}

// Makes the current model nameless, so that the next Save asks for a file.
void MainWindow::ClearCurrentFileName()
{
    if (CTreeDocument* pTree = FindCurrentTreeWindow())
        pTree->SetFileName(std::string());
    SetCurrentFile(std::string());
}

// ---- file dialogs ----

QStringList MainWindow::RunFileDialog(QWidget* pParent, const QString& caption, const QString& start,
                                      const QString& filter, bool bOpen, bool bSeveral, bool bNative, int* pOptions,
                                      QString* pSelectedFilter)
{
    // The same empty list as for a cancelled dialog, so callers have one case to test.
    if (m_bBatchMode)
        return {};
    QFileDialog dialog(pParent, caption, start, filter);
    dialog.setObjectName(QStringLiteral("fileDialog"));
    // A null pointer means no options of the caller's; the ban on the native dialog is added to
    // whatever was given.
    QFileDialog::Options options(pOptions != nullptr ? *pOptions : 0);
    if (!bNative)
        options |= QFileDialog::DontUseNativeDialog;
    dialog.setOptions(options);
    dialog.setAcceptMode(bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(!bOpen ? QFileDialog::AnyFile
                              : (bSeveral ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    if (pSelectedFilter != nullptr && !pSelectedFilter->isEmpty())
        dialog.selectNameFilter(*pSelectedFilter);
    // exec() runs an event loop of its own, so other code of the window can run meanwhile; the
    // flag tells it that a dialog is open. It is cleared before the result is looked at, so a
    // cancel clears it too.
    m_bInModalDialog = true;
    const bool bAccepted = dialog.exec() == QDialog::Accepted;
    m_bInModalDialog = false;
    if (!bAccepted)
        return {};
    // Written back after an accepted dialog; a cancel leaves the caller's filter as it was.
    if (pSelectedFilter != nullptr)
        *pSelectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles();
}

QStringList MainWindow::GetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter,
                                         const QString& startHint, int* pOptions)
{
    const QString samples = QString::fromStdString(m_strAppFolder) + QStringLiteral("/../samples/");
    // A hint with a folder sets the start folder and its file name is dropped: "C:/trees/Oak.vpm"
    // starts in "C:/trees/". A bare name is looked for in the folder remembered for this filter.
    QString start = HintFolder(startHint);
    if (start.isEmpty())
    {
        start = QSettings().value(FilterKey(filter), samples).toString();
        if (!startHint.isEmpty())
            start += QStringLiteral("/") + startHint;
        // The remembered folder may have been deleted or its drive removed, and a hinted name may
        // not exist in it. The samples are the fallback for both.
        if (!QFileInfo::exists(start))
            start = samples;
    }
    QStringList files;
    if (m_Preferences.m_bAlwaysUseNativeFileDialog)
    {
        files = RunFileDialog(pParent, caption, start, filter, true, true, true, pOptions, nullptr);
    }
    else
    {
        // The program's own dialog does not pass through RunFileDialog(), so the modal flag is
        // handled here.
        m_bInModalDialog = true;
        files = COpenDialog::GetOpenFileNames(this, caption, filter, start);
        m_bInModalDialog = false;
    }
    // The folder is remembered after a real choice; a cancel keeps the old one.
    if (!files.isEmpty())
        QSettings().setValue(FilterKey(filter), QFileInfo(files.front()).absolutePath());
    RequestUpdate();
    return files;
}

QString MainWindow::GetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter,
                                    const QString& startHint, int* pOptions)
{
    QString start = HintFolder(startHint);
    if (start.isEmpty())
    {
        start = QSettings()
                    .value(FilterKey(filter), QString::fromStdString(m_strAppFolder) + QStringLiteral("/../samples/"))
                    .toString();
        // A hint such as "bark.png" has no folder, so it is joined to the remembered one.
        if (!startHint.isEmpty())
            start += QStringLiteral("/") + startHint;
    }
    QString file;
    if (m_Preferences.m_bAlwaysUseNativeFileDialog)
    {
        const QStringList files = RunFileDialog(pParent, caption, start, filter, true, false, true, pOptions, nullptr);
        // front() may not be called on an empty list, which is what a cancelled dialog returns.
        file = files.isEmpty() ? QString() : files.front();
    }
    else
    {
        m_bInModalDialog = true;
        file = COpenDialog::GetOpenFileName(this, caption, filter, start);
        m_bInModalDialog = false;
    }
    if (!file.isEmpty())
        QSettings().setValue(FilterKey(filter), QFileInfo(file).absolutePath());
    RequestUpdate();
    return file;
}

QString MainWindow::GetSaveFileName(QWidget* pParent, const QString& caption, const QString& filter,
                                    const QString& suggested, int* pOptions, QString* pSelectedFilter)
{
    QString start;
    // Unlike the open dialogs, a suggestion with a folder is used whole, because its file name is
    // the name to offer.
    if (!HintFolder(suggested).isEmpty())
    {
        start = suggested;
    }
    else
    {
        // Always with the '/': without a suggested name a folder that does not exist yet would
        // otherwise be taken for the file's name.
        start = QSettings()
                    .value(FilterKey(filter), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                    .toString() +
                QStringLiteral("/") + suggested;
    }
    // A local copy, so the selected filter is known for the extension below even when the caller
    // passes no pointer.
    QString selected = pSelectedFilter != nullptr ? *pSelectedFilter : QString();
    const QStringList files = RunFileDialog(pParent, caption, start, filter, false, false, true, pOptions, &selected);
    if (files.isEmpty())
        return QString();
    // Qt's dialogs here add no extension: the chosen filter's, for a name without one.
    QString file = files.front();
    const std::string extension = FilterEntryExtension(selected.toStdString());
    // An extension holding '*', a blank or ';' is a pattern and not something to append, and one
    // of a single character would be no more than the dot.
    if (extension.size() > 1 && extension.find_first_of("* ;") == std::string::npos)
        file = QString::fromStdString(AppendMissingExtension(file.toStdString(), extension));
    if (pSelectedFilter != nullptr)
        *pSelectedFilter = selected;
    QSettings().setValue(FilterKey(filter), QFileInfo(file).absolutePath());
    RequestUpdate();
    return file;
}

// ---- opening ----

bool MainWindow::ShowNewTreeWindow(std::unique_ptr<CTreeWindow> pWindow)
{
    if (m_ui.dockGenerationEditor != nullptr)
        m_ui.dockGenerationEditor->raise();
    // On failure pWindow still owns the window and destroys it on return, so the caller may not
    // use a pointer to it afterwards.
    if (AddTreeWindow(pWindow.get()) == nullptr)
        return false;
    pWindow.release();  // owned by its sub-window now
    // An empty path gives the sub-window the title of a new model.
    SetCurrentFile(std::string());
    m_bAttachPanesPending = true;
    AttachAssetPanes();
    SceneChanged(false);
    RequestUpdate();
    return true;
}

void MainWindow::fileNew()
{
    if (m_bBatchMode)
        return;
    CNewTreeDialog dialog(this);
    m_bInModalDialog = true;
    dialog.exec();
    m_bInModalDialog = false;
    // Stored however the dialog was closed, as the check box is a setting and not part of the new
    // model.
    QSettings().setValue(QStringLiteral("ShowNewOnStart"), dialog.IsShowOnStartupChecked());
    // The dialog fills an empty recent list with the samples on the first run.
    UpdateRecentFileMenu();
}

void MainWindow::OpenModelFiles(const QString& startHint)
{
    const QStringList files = GetOpenFileNames(this, QStringLiteral("Open Sylvaform Model File"),
                                               QLatin1String(kModelFilter), startHint, nullptr);
    // Each file gets its own window, and one that fails to load does not stop the others.
    for (const QString& file : files)
        LoadModelFile(file.toStdString(), false);
}

void MainWindow::fileOpen()
{
    OpenModelFiles(QString());
}

bool MainWindow::IsInstalledSample(const std::string& path) const
{
    // Canonical paths have ".." and links resolved, so two spellings of one folder compare as
    // equal. They are empty for a folder that does not exist.
    const QString samples = QDir(QString::fromStdString(m_strAppFolder) + QStringLiteral("/../samples")).canonicalPath();
    const QString folder = QFileInfo(QString::fromStdString(path)).dir().canonicalPath();
    // Without the tests for empty, a missing samples folder would match a path whose folder is
    // missing too. The added '/' lets "samples/trees" count as inside but keeps "samples_old" out.
    return !samples.isEmpty() && !folder.isEmpty() &&
           (folder == samples || folder.startsWith(samples + QStringLiteral("/")));
}

void MainWindow::OpenCommandLineModel(const std::string& path)
{
    if (path.empty())
        return;
    for (const auto& entry : m_mapOpenTrees)
    {
        // A model that is already open is not loaded a second time. The names are compared as
        // plain text.
        if (entry.second.m_pDocument != nullptr && entry.second.m_pDocument->m_sFileName == path)
            return;
    }
    LoadModelFile(path, false);
}

void MainWindow::BrowseSamples()
{
    // The '/' at the end matters: HintFolder() keeps everything through the last slash, so without
    // it "samples" would be cut off as a file name.
    OpenModelFiles(QString::fromStdString(m_strAppFolder) + QStringLiteral("/../samples/"));
}

void MainWindow::SlotNewFromSketch()
{
    if (m_bBatchMode)
        return;
    auto pWindow = std::make_unique<CTreeWindow>();
    // Taken before the move, since pWindow is empty after it. If ShowNewTreeWindow() returns false
    // the window is gone, so the method has to leave without using this pointer.
    CTreeWindow* pShown = pWindow.get();
    if (!ShowNewTreeWindow(std::move(pWindow)))
        return;
    m_bInModalDialog = true;
    RunSketchPad(pShown);
    m_bInModalDialog = false;
    SceneChanged(false);
    RequestUpdate();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* pEvent)
{
    // Qt delivers a drop after its drag was accepted. URLs of all kinds are let in here, and
    // dropEvent() picks out the local files.
    if (pEvent->mimeData() != nullptr && pEvent->mimeData()->hasUrls())
        pEvent->acceptProposedAction();
    else
        QMainWindow::dragEnterEvent(pEvent);
}

void MainWindow::dropEvent(QDropEvent* pEvent)
{
    if (pEvent->mimeData() != nullptr)
    {
        for (const QUrl& url : pEvent->mimeData()->urls())
        {
            // Only files on this machine can be opened.
            const QString file = url.toLocalFile();
            if (!file.isEmpty())
                LoadModelFile(file.toStdString(), false);
        }
    }
    pEvent->acceptProposedAction();
    pEvent->accept();
}

// ---- saving ----

bool MainWindow::SaveDocument(CTreeDocument* pDocument)
{
    if (pDocument == nullptr)
        return false;
    bool bWritten = false;
    // Three kinds of model may not be written back in place and go to Save As: one without a file,
    // one opened from an autosave copy and one from the installed samples.
    if (pDocument->m_sFileName.empty() || IsAutosaveCopyName(pDocument->m_sFileName) ||
        IsInstalledSample(pDocument->m_sFileName))
    {
        bWritten = SaveDocumentAs(pDocument, false);
    }
    else
    {
        // The empty path stands for the document's own file, whose name is then used for the title
        // and the recent list.
        bWritten = pDocument->Save(std::string(), false, false);
        if (bWritten)
            SetCurrentFileOf(SubWindowOf(pDocument), pDocument->m_sFileName);
    }
    // After a failed or cancelled save the autosave copies stay, as they may hold the newest work
    // on disk.
    if (bWritten)
    {
        // The file holds everything now: a copy would only offer older work after a crash.
        DeleteAutosaveCopies(pDocument, pDocument->m_sFileName);
        StartAutosaveTimer();
    }
    RebuildUndoMenu();
    return bWritten;
}

bool MainWindow::SaveDocumentAs(CTreeDocument* pDocument, bool bWithAssets)
{
    if (pDocument == nullptr)
        return false;
    // Kept by value, because the document may have its new name by the time the old name's copies
    // are deleted.
    const std::string previous = pDocument->m_sFileName;
    // Empty for a nameless model or an autosave copy, so the dialog opens in the last used folder
    // and does not offer the copy's name.
    QString suggestion =
        previous.empty() || IsAutosaveCopyName(previous) ? QString() : QString::fromStdString(previous);
    // A sample is saved as the user's own copy, in the documents folder.
    if (!suggestion.isEmpty() && IsInstalledSample(previous))
        suggestion = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/") +
                     QString::fromStdString(LastPathComponent(previous));
    const QString chosen = GetSaveFileName(this, QStringLiteral("Save Sylvaform Model File"),
                                           QLatin1String(kModelFilter), suggestion, nullptr, nullptr);
    if (chosen.isEmpty())
        return false;
    // GetSaveFileName() may already have added the selected filter's extension; a name that still
    // has none gets ".vpm" here.
    const std::string name = AppendMissingExtension(chosen.toStdString(), ".vpm");
    if (!pDocument->Save(name, bWithAssets, false))
    {
        RebuildUndoMenu();
        return false;
    }
    // The copies of the old name go only now: a failed save keeps them.
    DeleteAutosaveCopies(pDocument, previous);
    // The sub-window is looked up from the document, so saving a tree that is not the current one
    // still changes the right title.
    SetCurrentFileOf(SubWindowOf(pDocument), name);
    return true;
}

bool MainWindow::Save()
{
    // In batch mode the null document makes SaveDocument() return false before a dialog is
    // reached.
    return SaveDocument(m_bBatchMode ? nullptr : FindCurrentTreeWindow());
}

bool MainWindow::SaveAs(bool bWithAssets)
{
    return SaveDocumentAs(m_bBatchMode ? nullptr : FindCurrentTreeWindow(), bWithAssets);
}

void MainWindow::SlotSave() { Save(); }
void MainWindow::SlotSaveAs() { SaveAs(false); }
void MainWindow::SlotSaveAsWithAssets() { SaveAs(true); }

void MainWindow::SlotSaveIncremental()
{
    CTreeDocument* pDocument = m_bBatchMode ? nullptr : FindCurrentTreeWindow();
    // A sample does not get numbered versions beside it in the installation: it goes through Save
    // As, which suggests the documents folder.
    if (pDocument != nullptr && IsInstalledSample(pDocument->m_sFileName))
    {
        SaveDocumentAs(pDocument, false);
        return;
    }
    // The name is read again after the save, as an incremental save may have given the document a
    // new one.
    if (pDocument != nullptr && pDocument->SaveIncremental())
        SetCurrentFileOf(SubWindowOf(pDocument), pDocument->m_sFileName);
    RebuildUndoMenu();
}
