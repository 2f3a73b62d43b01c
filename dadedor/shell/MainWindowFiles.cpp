// Opening model files into tree windows and the bookkeeping of the current file: the
// recent-file list, the sub-window title and the tab tooltip.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTabBar>

#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"

namespace
{

constexpr int kMaxRecentFiles = 16;
const char* const kModelFilter = "Sylvaform Model Files (*.vpm)";
const char* const kNewModelName = "New Sylvaform";

QString RecentFilesKey() { return QStringLiteral("recentFileList"); }

// The text after the last '/' or '\'.
QString LastPathComponent(const QString& path)
{
    const int nSlash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(nSlash + 1);
}

} // namespace

QMdiSubWindow* MainWindow::AddTreeWindow(CTreeWindow* pWindow)
{
    if (m_bBatchMode || m_pMdiArea == nullptr || pWindow == nullptr)
        return nullptr;
    auto* pGroup =
        new CDisplaySystemGroupWidget(pWindow, nullptr, CDisplaySystemWidget::ViewFormat(), GetSharedGLWidget());
    pGroup->setObjectName(QStringLiteral("treeWindowGroup"));
    pWindow->m_pGLWidget = pGroup->GlWidget();
    pWindow->RebuildToolbar();
    return AddTreeSubWindow(pGroup, pGroup->GlWidget(), pWindow);
}

bool MainWindow::LoadModelFile(const std::string& path, bool bTemplate)
{
    auto pWindow = std::make_unique<CTreeWindow>();
    if (!m_bBatchMode && m_ui.dockGenerationEditor != nullptr)
        m_ui.dockGenerationEditor->raise();
    m_pLoadingTreeWindow = pWindow.get();
    m_pBatchTreeWindow = pWindow.get();

    const bool bLoaded = pWindow->Load(path);
    if (bLoaded)
    {
        CTreeWindow* pShown = pWindow.get();
        if (m_bBatchMode)
            m_pOwnedBatchWindow = std::move(pWindow);
        else if (AddTreeWindow(pShown) != nullptr)
            pWindow.release();  // owned by its sub-window now
        if (bTemplate)
        {
            pShown->SetFileName(std::string());
            pShown->LumBase::SetName(kNewModelName);
            SetCurrentFile(std::string());
        }
        else
        {
            SetCurrentFile(path);
        }
        m_bRepaintPending = true;
        if (!bTemplate)
        {
            QSettings().setValue(QStringLiteral("FilterDirectories/") + QLatin1String(kModelFilter),
                                 QFileInfo(QString::fromStdString(path)).absolutePath());
        }
        m_bAttachPanesPending = true;
    }
    else
    {
        m_pLoadingTreeWindow = nullptr;
        m_pBatchTreeWindow = nullptr;
        if (!m_bBatchMode)
        {
            QSettings settings;
            QStringList files = settings.value(RecentFilesKey()).toStringList();
            files.removeAll(QString::fromStdString(path));
            settings.setValue(RecentFilesKey(), files);
            UpdateRecentFileMenu();
        }
        pWindow.reset();
        SceneChanged(false);
    }
    m_pLoadingTreeWindow = nullptr;
    AttachAssetPanes();
    RebuildUndoMenu();
    RequestUpdate();
    return bLoaded;
}

void MainWindow::SetCurrentFile(const std::string& path)
{
    if (m_bBatchMode)
        return;
    QString file = QString::fromStdString(path);
    if (!file.isEmpty())
    {
        file.replace('\\', '/');
        QSettings settings;
        QStringList files = settings.value(RecentFilesKey()).toStringList();
        files.removeAll(file);
        files.prepend(file);
        while (files.size() > kMaxRecentFiles)
            files.removeLast();
        settings.setValue(RecentFilesKey(), files);
        UpdateRecentFileMenu();
    }
    if (QMdiSubWindow* pSub = m_pMdiArea != nullptr ? m_pMdiArea->currentSubWindow() : nullptr)
    {
        if (!file.isEmpty())
        {
            pSub->setWindowTitle(LastPathComponent(file) + QStringLiteral("[*]"));
            const QList<QTabBar*> tabBars = m_pMdiArea->findChildren<QTabBar*>();
            if (tabBars.size() == 1)
                tabBars.front()->setTabToolTip(tabBars.front()->currentIndex(), file);
        }
        else
        {
            pSub->setWindowTitle(QLatin1String(kNewModelName) + QStringLiteral("[*]"));
        }
    }
    RebuildUndoMenu();
}

void MainWindow::ClearCurrentFileName()
{
    if (CTreeDocument* pTree = FindCurrentTreeWindow())
        pTree->SetFileName(std::string());
    SetCurrentFile(std::string());
}
