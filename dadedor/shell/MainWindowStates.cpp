// The action states, the undo texts, the tab bars, the open models' sub-windows and the
// Window menu's docks.
#include <QtCore/QSettings>
#include <QtWidgets/QAction>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QShortcut>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabBar>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/shell/ShellText.h"

namespace {

// Most entries of the recent-file menu.
constexpr int kMaxRecentFiles = 16;

// The Window-menu action of each dock.
struct SDockAction
{
    // Name looked up with m_ui.Action; both users of the table depend on it matching an existing
    // action.
    const char* m_pszAction;
    // Name handed to Dock, which may find nothing; both users check for null.
    const char* m_pszDock;
};
// Read in two directions: RebuildUndoMenu goes from dock to action to set check marks,
// SlotToggleVisibilityAndRaise from the triggering action to its dock. The output and timeline
// rows serve only the check marks, as that slot skips them.
const SDockAction kDockActions[] = {
    {"actionGeneration_editor", "dockGenerationEditor"},
    {"actionProperties", "dockPropertyBar"},
    {"actionMaterials", "AssetMaterialPane"},
    {"actionMaterial_sets", "AssetMaterialSetPane"},
    {"actionMeshes", "AssetMeshPane"},
    {"actionMasks", "AssetMaskPane"},
    {"actionDisplacements", "AssetDisplacementPane"},
    {"actionOutput", "dockOutput"},
    {"actionTimeline", "dockTimeline"},
};

} // namespace

// Returns null in batch mode or without an MDI area or content. A null pDocument is accepted: the
// sub-window is still recorded and gets the default title.
QMdiSubWindow* MainWindow::AddTreeSubWindow(QWidget* pContent, QWidget* pView, CTreeDocument* pDocument)
{
    if (m_bBatchMode || m_pMdiArea == nullptr || pContent == nullptr)
        return nullptr;
    QMdiSubWindow* pSub = m_pMdiArea->addSubWindow(pContent);
    // Closing therefore destroys the sub-window, and the destroyed handler below is what drops its
    // record.
    pSub->setAttribute(Qt::WA_DeleteOnClose);
    // The sub-window's own menu binds Ctrl+W (and Ctrl+F4) to a close that asks nothing and
    // makes File > Close's Ctrl+W ambiguous, so that neither runs: File > Close keeps it.
    if (QMenu* pSystemMenu = pSub->systemMenu())
        for (QAction* pAction : pSystemMenu->actions())
            if (pAction->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
                pAction->setShortcuts(QList<QKeySequence>());
    const std::string name = pDocument != nullptr ? LastPathComponent(pDocument->m_sFileName) : std::string();
    // Qt shows its modified mark in place of "[*]" once RebuildUndoMenu calls setWindowModified;
    // without the placeholder that call has nothing to show.
    pSub->setWindowTitle(QString::fromStdString(name.empty() ? "New Sylvaform" : name) + QStringLiteral("[*]"));
    // Stored before the window is shown and activated, because DocumentOf finds a document only
    // through this map.
    m_mapOpenTrees[pSub] = SOpenTree{pDocument, pView};
    // By the time destroyed is emitted only the QObject part of the sub-window is left, so pSub
    // serves purely as a map key here and must not be dereferenced.
    connect(pSub, &QObject::destroyed, this, [this, pSub] {
        const auto it = m_mapOpenTrees.find(pSub);
        if (it == m_mapOpenTrees.end())
            return;
        // A later document could be allocated at the same address; with the old pointer kept,
        // WindowActivated would take it for the one already active and return early.
        if (m_pLastActiveTreeWindow == it->second.m_pDocument)
            m_pLastActiveTreeWindow = nullptr;
        // Needs the document pointer held in the entry, so it comes before the erase that
        // invalidates the iterator.
        m_mapAutosaveCopies.erase(it->second.m_pDocument);
        m_mapOpenTrees.erase(it);
    });
    pSub->showMaximized();
    m_pMdiArea->setActiveSubWindow(pSub);
    pContent->setFocus(Qt::OtherFocusReason);
    RebuildUndoMenu();
    return pSub;
}

CTreeDocument* MainWindow::DocumentOf(const QMdiSubWindow* pSubWindow) const
{
    // A null or unrecorded sub-window gives null, the same result as a recorded one without a
    // document.
    const auto it = m_mapOpenTrees.find(pSubWindow);
    return it == m_mapOpenTrees.end() ? nullptr : it->second.m_pDocument;
}

// The batch document wins over everything, then the loading one if the caller prefers it, then the
// MDI area's current sub-window. The result can be null in batch mode too.
CTreeDocument* MainWindow::FindCurrentTreeWindow(bool bPreferLoading) const
{
    if (m_bBatchMode)
        return m_pBatchTreeWindow;
    if (bPreferLoading && m_pLoadingTreeWindow != nullptr)
        return m_pLoadingTreeWindow;
    return m_pMdiArea != nullptr ? DocumentOf(m_pMdiArea->currentSubWindow()) : nullptr;
}

// Recomputes every state from the current sub-window instead of tracking changes, so it can be
// called after any change and as often as needed. It does nothing in batch mode or while closing.
void MainWindow::RebuildUndoMenu()
{
    if (m_bBatchMode || m_bClosing || m_pMdiArea == nullptr)
        return;
    QMdiSubWindow* pSub = m_pMdiArea->currentSubWindow();
    const bool bOpen = pSub != nullptr;
    CTreeDocument* pTree = DocumentOf(pSub);
    // The result is used without a null check, so each name passed here has to exist in the UI.
    auto act = [this](const char* pszName) { return m_ui.Action(pszName); };

    if (pSub != nullptr && pTree != nullptr)
        pSub->setWindowModified(pTree->IsModified());

    for (const char* pszName : {"actionSave", "actionSaveAs", "actionSaveAsWithAssets", "actionClose", "actionExport",
                                "actionExport_image", "actionExport_material", "actionExport_image_sequence",
                                "actionRender_photo", "actionImport_material_asset", "actionImport_mesh_asset"})
        act(pszName)->setEnabled(bOpen);
    // An incremental save needs an existing file name to start from, so a model that has none
    // keeps this disabled.
    act("actionSaveIncremental")->setEnabled(bOpen && pTree != nullptr && !pTree->m_sFileName.empty());
    // The proxies of the statistics overlay (counted when the render caches were filled).
    const int nProxies = pTree != nullptr ? pTree->GetModel().GetDrawState().m_sStatistics.m_nProxies : 0;
    act("actionExport_world_building_data")->setEnabled(bOpen && nProxies > 0);

    size_t nSelected = 0;
    if (bOpen && pTree != nullptr)
    {
        std::vector<LumDisplayObject*> vSelected;
        pTree->CollectSelection(vSelected);
        nSelected = vSelected.size();
    }
    act("actionExportSelected")->setEnabled(nSelected > 0);
    act("actionCreate_collection_from_selection")->setEnabled(nSelected > 0);

    // Takes the description of the newest step, the back of the stack. An empty string stands for
    // "no step", so a step needs a description for its action to be enabled: "Move" gives "Undo
    // Move", an empty stack "Nothing to undo".
    auto stepText = [pTree](bool bUndo) -> std::string {
        if (pTree == nullptr)
            return std::string();
        const std::vector<SUndoStep>& steps = bUndo ? pTree->GetUndoStack() : pTree->GetRedoStack();
        return steps.empty() ? std::string() : steps.back().m_sDescription;
    };
    const std::string undo = stepText(true);
    act("actionUndo")->setEnabled(!undo.empty());
    act("actionUndo")->setText(undo.empty() ? QStringLiteral("Nothing to undo")
                                            : QStringLiteral("Undo ") + QString::fromStdString(undo));
    const std::string redo = stepText(false);
    act("actionRedo")->setEnabled(!redo.empty());
    act("actionRedo")->setText(redo.empty() ? QStringLiteral("Nothing to redo")
                                            : QStringLiteral("Redo ") + QString::fromStdString(redo));
    act("actionUndo_selection")->setEnabled(pTree != nullptr && pTree->CanUndoSelection());
    act("actionRedo_selection")->setEnabled(pTree != nullptr && pTree->CanRedoSelection());

    m_ui.menuTools->setEnabled(bOpen);
    // Overwrites each entry's own enabled state, so a state set elsewhere on a Tools action lasts
    // only until the next rebuild.
    for (QAction* pAction : m_ui.menuTools->actions())
        pAction->setEnabled(bOpen);

    if (m_pPropertyBar != nullptr)
    {
        act("actionEdit_Tree_Window_properties")->setEnabled(bOpen);
        for (const SDockAction& row : kDockActions)
        {
            const QDockWidget* pDock = Dock(row.m_pszDock);
            act(row.m_pszAction)->setChecked(pDock != nullptr && pDock->isVisible());
        }
        act("actionNormal")->setChecked(m_nFullScreenMode == 0);
        act("actionFullscreen_2")->setChecked(m_nFullScreenMode == 1);
        act("actionFullscreen_no_bars")->setChecked(m_nFullScreenMode == 2);
    }

    // Qt creates the tab bars of docks when docks are tabbed together, so they are searched for
    // again on each rebuild.
    for (QTabBar* pBar : findChildren<QTabBar*>())
    {
        pBar->setElideMode(Qt::ElideNone);
        // QMainWindow makes the dock tab bars its direct children; this leaves out deeper ones
        // such as the MDI area's.
        if (pBar->parent() == this)
        {
            pBar->setMovable(true);
            // Without this, each rebuild would add another connection: after three rebuilds one
            // tab move would call the slot three times.
            disconnect(pBar, &QTabBar::tabMoved, this, &MainWindow::SlotRearrangeTab);
            connect(pBar, &QTabBar::tabMoved, this, &MainWindow::SlotRearrangeTab);
        }
    }

    const QString styleFolder = QString::fromStdString(m_strAppFolder + "/../app_data/AppStyle/");
    for (QMdiSubWindow* pWindow : findChildren<QMdiSubWindow*>())
    {
        pWindow->setWindowIcon(windowIcon());
        if (QMenu* pMenu = pWindow->systemMenu())
        {
            for (QAction* pAction : pMenu->actions())
            {
                // The entries are recognised by Qt's English texts, mnemonic included; a
                // translated system menu would match none and keep its icons.
                if (pAction->text() == QLatin1String("&Close"))
                    pAction->setIcon(QIcon(styleFolder + QStringLiteral("close-button.png")));
                else if (pAction->text() == QLatin1String("&Restore"))
                    pAction->setIcon(QIcon(styleFolder + QStringLiteral("float-button.png")));
                else if (pAction->text() == QLatin1String("Mi&nimize"))
                    pAction->setIcon(QIcon(styleFolder + QStringLiteral("minimize.png")));
            }
        }
    }
}

void MainWindow::UpdateRecentFileMenu()
{
    if (m_bBatchMode || m_ui.menuRecentFiles == nullptr)
        return;
    // Also deletes the old actions the menu owns, and their connections with them.
    m_ui.menuRecentFiles->clear();
    const QStringList files = QSettings().value(QStringLiteral("recentFileList")).toStringList();
    for (int i = 0; i < files.size() && i < kMaxRecentFiles; ++i)
    {
        // Only the first nine entries get a digit as mnemonic: i = 0 gives "&1 path", i = 9 just
        // the indented path.
        const QString text = i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(files[i])
                                   : QStringLiteral("   %1").arg(files[i]);
        QAction* pAction = m_ui.menuRecentFiles->addAction(text);
        // The slot can read the plain path from here, since the text carries a number or indent.
        pAction->setData(files[i]);
        connect(pAction, &QAction::triggered, this, &MainWindow::SlotRecentFile);
    }
    m_ui.menuRecentFiles->menuAction()->setEnabled(!files.isEmpty());
}

// Compares documents, not sub-windows, so activating the same model again costs nothing. A null
// sub-window counts as the null document and is passed on as such.
void MainWindow::WindowActivated(QMdiSubWindow* pSubWindow)
{
    if (m_bClosing)
        return;
    CTreeDocument* pTree = DocumentOf(pSubWindow);
    if (pTree == m_pLastActiveTreeWindow)
        return;
    // The generation editor and the asset panes follow the active model.
    m_pLastActiveTreeWindow = pTree;
    ShowModelInGenerationEditor(pTree);
    m_bAttachPanesPending = true;
    RebuildUndoMenu();
    RequestIdle(1.0f);
}

// The flag is ignored because RebuildUndoMenu asks each dock for its visibility.
void MainWindow::DockingBarsChanged(bool)
{
    RebuildUndoMenu();
}

void MainWindow::SlotRearrangeTab(int, int)
{
    // sender() is valid only while a signal is being delivered, so the bar is stored now; the tab
    // positions are not kept.
    m_pRearrangedTabBar = qobject_cast<QTabBar*>(sender());
    RequestIdle(1.0f);
}

void MainWindow::SlotToggleVisibilityAndRaise()
{
    const QObject* pSender = sender();
    QDockWidget* pDock = nullptr;
    for (const SDockAction& row : kDockActions)
    {
        if (pSender == m_ui.Action(row.m_pszAction))
            pDock = Dock(row.m_pszDock);
    }
    // The console and the timeline follow their actions' check marks instead.
    if (pDock == nullptr || pDock == m_ui.dockOutput || pDock == m_pTimeline)
        return;
    pDock->setVisible(!pDock->isVisible());
    // Still false if a parent is hidden; raising matters for a dock tabbed behind others.
    if (pDock->isVisible())
        pDock->raise();
}

void MainWindow::ToggleFullscreen()
{
    const auto* pAction = qobject_cast<const QAction*>(sender());
    if (pAction == nullptr)
        return;
    // The mode travels in the action's data; an action without data yields 0, the normal window.
    // Choosing 2 while in mode 2 gives 0, choosing 2 while in mode 1 gives 2.
    const int nMode = pAction->data().toInt();
    if (nMode < 0 || nMode > 2)
        return;
    // The same command again leaves full screen: with the bars hidden it is the one way back
    // besides Esc and F11.
    SetFullScreenMode(nMode != 0 && nMode == m_nFullScreenMode ? 0 : nMode);
}

void MainWindow::SetFullScreenMode(int nMode)
{
    // Created once, on the first call. They belong to the window itself, not to a menu, so they do
    // not depend on the menu bar that mode 2 hides.
    if (m_vFullScreenExits.empty())
        for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_F11)})
        {
            auto* pShortcut = new QShortcut(key, this);
            connect(pShortcut, &QShortcut::activated, this, [this] { SetFullScreenMode(0); });
            m_vFullScreenExits.push_back(pShortcut);
        }
    // Disabled in the normal window, so that Esc and F11 are left to other widgets and actions
    // there.
    for (QShortcut* pShortcut : m_vFullScreenExits)
        pShortcut->setEnabled(nMode != 0);
    const bool bBars = nMode != 2;
    // menuWidget() only reports what is there, while menuBar() would create an empty bar if none
    // existed.
    if (menuWidget() != nullptr)
        menuWidget()->setVisible(bBars);
    if (m_ui.statusbar != nullptr)
        m_ui.statusbar->setVisible(bBars);
    if (nMode == 0)
    {
        // Mode 0 on a window that is not full screen leaves its size alone; leaving full screen
        // always ends maximized.
        if (isFullScreen())
            showMaximized();
    }
    else
    {
        showFullScreen();
    }
    // Set before the rebuild, which reads it for the check marks of the three view modes.
    m_nFullScreenMode = nMode;
    RebuildUndoMenu();
}
