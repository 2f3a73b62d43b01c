// The deferred work of the window: the requests that set pending flags, the idle and draw
// passes that handle them, and the event filter that keeps the key table.

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMdiSubWindow>
#include <QtGui/QFileOpenEvent>
#include <QtWidgets/QTabBar>

#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/scene_objects/Axis.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/SplineEditorDialog.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/shell/UsageRecords.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The launch is reported on the first idle pass with a model, once per process.
bool s_bLaunchNotReported = true;

// Codes of the key table that key events write: printable ASCII.
constexpr int kFirstKeyCode = 32;
constexpr int kLastKeyCode = 126;

} // namespace

// ---- requests ----

void MainWindow::RequestIdle(float fMilliseconds)
{
    if (m_bBatchMode || m_bClosing)
        return;
    if (QThread::currentThread() != thread())
    {
        ++m_nWorkerIdleRequests;
        return;
    }
    if (!m_pIdleTimer->isActive())
        m_pIdleTimer->start(static_cast<int>(fMilliseconds));
}

void MainWindow::RequestIdleDraw(float fMilliseconds)
{
    if (m_bBatchMode || m_bClosing)
        return;
    if (QThread::currentThread() != thread())
    {
        ++m_nWorkerIdleRequests;
        return;
    }
    if (!m_pDrawTimer->isActive())
        m_pDrawTimer->start(static_cast<int>(fMilliseconds));
}

void MainWindow::RequestUpdate()
{
    if (m_bBatchMode || m_bClosing || QThread::currentThread() != thread())
        return;
    m_bUpdatePending = true;
    RequestIdleDraw(1.0f);
}

void MainWindow::RequestRedraw()
{
    if (m_bBatchMode || m_bClosing || QThread::currentThread() != thread())
        return;
    m_bRedrawPending = true;
    RequestIdleDraw(1.0f);
}

void MainWindow::RequestPropertyBarRefresh(bool bFull, bool bNow)
{
    if (m_bBatchMode || m_bClosing || QThread::currentThread() != thread())
        return;
    if (bNow)
    {
        if (m_pPropertyBar != nullptr)
        {
            if (bFull)
                m_pPropertyBar->CollectSharedProperties();
            else
                m_pPropertyBar->RefreshToolbox();
        }
        return;
    }
    m_bFullPropertyRefresh = m_bFullPropertyRefresh || bFull;
    m_bPropertyBarRefreshPending = true;
    RequestIdle(1.0f);
}

void MainWindow::RequestPropertyAndEditorRefresh()
{
    if (m_bBatchMode || QThread::currentThread() != thread())
        return;
    m_bMessagePaneRefreshPending = true;
    m_bEditorRedrawPending = true;
    RequestIdle(1.0f);
}

void MainWindow::RequestEditorRedraw(unsigned int uiFlags)
{
    if (m_bBatchMode || QThread::currentThread() != thread())
        return;
    m_bUpdatePending = m_bUpdatePending || uiFlags != 0;
    m_bEditorRedrawPending = true;
    RequestIdle(1.0f);
}

void MainWindow::RequestToolbarRebuild()
{
    if (m_bBatchMode || QThread::currentThread() != thread())
        return;
    m_bToolbarRebuildPending = true;
    RequestIdle(1.0f);
}

void MainWindow::RequestMeshPaneRefresh(bool bInvalidatePreview)
{
    if (m_bBatchMode || QThread::currentThread() != thread())
        return;
    m_bMeshPaneRefreshPending = true;
    m_bMeshPaneRefreshArg = bInvalidatePreview;
    RequestIdle(1.0f);
}

void MainWindow::SetPropertyFilter(const std::string& text)
{
    if (m_bBatchMode || QThread::currentThread() != thread())
        return;
    m_strPendingFilter = text;
    RequestIdle(1.0f);
}

void MainWindow::SceneChanged(bool bNow)
{
    if (m_bBatchMode || m_bClosing || QThread::currentThread() != thread())
        return;
    m_bSceneChanged = true;
    m_bToolbarRebuildPending = true;
    if (bNow)
    {
        HandleSelectionChange();
        m_bSceneChanged = false;
    }
    else
    {
        if (CTreeDocument* pTree = FindCurrentTreeWindow())
            pTree->RecordSelection();
        RebuildUndoMenu();
    }
    RequestIdle(1.0f);
}

void MainWindow::HandleSelectionChange()
{
    // The tree window's manipulators follow the selection; the property bar's filter tabs and
    // rows are built from the selected scene objects.
    if (CTreeDocument* pTree = FindCurrentTreeWindow())
    {
        pTree->RecordSelection();
        RebuildUndoMenu();
    }
    if (CTreeWindow* pWindow = CurrentTreeView())
        pWindow->SelectionChanged();
    std::vector<LumPropertyContainer*> vSelection = CurrentSelectionForPropertyBar();
    // Selecting anything else ends the window's own selection.
    if (CTreeDocument* pTree = FindCurrentTreeWindow())
        if (pTree->IsSelected() && !(vSelection.size() == 1 && vSelection.front() == pTree))
            pTree->SetSelected(false);
    if (m_pPropertyBar != nullptr)
        m_pPropertyBar->BuildFilterTabs(vSelection, false);
    if (m_pTimeline != nullptr)
        m_pTimeline->UpdateFromModel();
    m_bFullPropertyRefresh = false;
    m_bAttachPanesPending = true;
}

void MainWindow::StartRecoveryTimer()
{
    if (m_bBatchMode)
        return;
    if (m_pRecoveryTimer == nullptr)
    {
        m_pRecoveryTimer = new QTimer(this);
        m_pRecoveryTimer->setSingleShot(true);
        m_pRecoveryTimer->setInterval(2);
        connect(m_pRecoveryTimer, &QTimer::timeout, this, &MainWindow::SlotRecoverFromInteractiveDegradation);
    }
    if (!m_pRecoveryTimer->isActive())
        m_pRecoveryTimer->start();
}

void MainWindow::SlotRecoverFromInteractiveDegradation()
{
    if (QApplication::mouseButtons() != Qt::NoButton)
    {
        m_pRecoveryTimer->start();
        return;
    }
    RequestUpdate();
}

void MainWindow::StartAutosaveTimer()
{
    if (m_bBatchMode)
        return;
    if (m_pAutosaveTimer != nullptr)
        m_pAutosaveTimer->stop();
    if (!m_Preferences.m_bEnableAutosave)
        return;
    if (m_pAutosaveTimer == nullptr)
    {
        m_pAutosaveTimer = new QTimer(this);
        m_pAutosaveTimer->setObjectName(QStringLiteral("autosaveTimer"));
        m_pAutosaveTimer->setSingleShot(true);
        connect(m_pAutosaveTimer, &QTimer::timeout, this, &MainWindow::SlotAutoSave);
    }
    m_pAutosaveTimer->start(static_cast<int>(m_Preferences.m_fAutosaveInterval * 60.0f * 1000.0f));
}

void MainWindow::SaveAndExit()
{
    if (m_bBatchMode)
        return;
    m_bSaveAndExitPending = true;
    RequestIdle(1.0f);
}

std::vector<LumPropertyContainer*> MainWindow::CurrentSelectionForPropertyBar() const
{
    std::vector<LumPropertyContainer*> vSelection;
    if (CTreeDocument* pTree = FindCurrentTreeWindow())
    {
        // The light, the wind object and the axis first, then the model's objects; the window
        // itself (its window properties) only when nothing else is selected.
        const CTreeModel& model = pTree->GetModel();
        LumPropertyContainer* apScene[] = {model.GetLight(), model.GetFan(), model.GetAxis()};
        for (LumPropertyContainer* pObject : apScene)
            if (pObject != nullptr && pObject->IsSelected())
                vSelection.push_back(pObject);
        std::vector<LumDisplayObject*> vObjects;
        pTree->CollectSelection(vObjects);
        vSelection.insert(vSelection.end(), vObjects.begin(), vObjects.end());
        if (vSelection.empty() && pTree->IsSelected())
            vSelection.push_back(pTree);
    }
    return vSelection;
}

// ---- the idle pass ----

void MainWindow::RetabifyDocks()
{
    QTabBar* pBar = m_pRearrangedTabBar.data();
    m_pRearrangedTabBar = nullptr;
    if (pBar == nullptr)
        return;
    const QList<QDockWidget*> docks = findChildren<QDockWidget*>();
    QList<QDockWidget*> ordered;
    for (int i = 0; i < pBar->count(); ++i)
    {
        const QString text = pBar->tabText(i);
        for (QDockWidget* pDock : docks)
        {
            if (pDock->windowTitle() == text)
            {
                ordered.append(pDock);
                break;
            }
        }
    }
    const int nCurrent = pBar->currentIndex();
    for (int i = 1; i < ordered.size(); ++i)
        tabifyDockWidget(ordered.front(), ordered[i]);
    pBar->updateGeometry();
    if (nCurrent >= 0 && nCurrent < pBar->count())
        pBar->setCurrentIndex(nCurrent);
}

void MainWindow::OnIdle()
{
    if (m_bConstructing || m_bClosing || m_bInModalDialog || CExportManager::GetInstance()->IsExporting())
        return;
    ++m_nIdlePasses;

    if (m_bMeshPaneRefreshPending)
    {
        const bool bInvalidate = m_bMeshPaneRefreshArg;
        m_bMeshPaneRefreshPending = false;
        m_bMeshPaneRefreshArg = false;
        if (m_pMeshPane != nullptr)
            m_pMeshPane->OnIdle(bInvalidate);
    }

    if (m_pRearrangedTabBar != nullptr)
    {
        if (IsMouseButtonDown(0))
            RequestIdle(1.0f);
        else
            RetabifyDocks();
    }

    // The current sub-window, also while another program is active (the active one can be
    // null then, and the pass would drop the view's requests).
    QMdiSubWindow* pSub = m_pMdiArea != nullptr ? m_pMdiArea->currentSubWindow() : nullptr;
    CTreeDocument* pTree = DocumentOf(pSub);
    const auto itOpen = m_mapOpenTrees.find(pSub);
    QWidget* pView = itOpen != m_mapOpenTrees.end() ? itOpen->second.m_pView.data() : nullptr;

    // A: the current model animates; O, without a current one: any open one does. Each
    // window and the timeline take one animation step per pass; the draw pass reads the result.
    bool bAnimating = false;
    bool bOtherAnimating = false;
    if (auto* pCurrent = dynamic_cast<CTreeWindow*>(pTree))
        bAnimating = pCurrent->Animate();
    else
        for (const auto& entry : m_mapOpenTrees)
            if (auto* pWindow = dynamic_cast<CTreeWindow*>(DocumentOf(entry.first)))
                bOtherAnimating = pWindow->Animate() || bOtherAnimating;
    // The timeline plays the current model.
    if (m_pTimeline != nullptr && m_pTimeline->OnIdle())
        bAnimating = true;
    m_bViewAnimating = bAnimating;
    if (pTree != nullptr)
    {
        // The step closes first: closing it is what marks the document changed, and the tab's
        // "*" and the undo entries follow the document, whatever changed it.
        const bool bStepOpen = pTree->IsUndoStepOpen();
        pTree->FinishUndoStep();
        if (bStepOpen || (pSub != nullptr && pSub->isWindowModified() != pTree->IsModified()))
            RebuildUndoMenu();
        if (!IsMouseButtonDown(0) && !IsMouseButtonDown(1))
        {
            MakeGLContextCurrent();
            pTree->GetModel().OnIdleStep(false);
        }
        // The requested compute runs in the view's next frame: the pass asks for that frame
        // itself (the model's own request may go to other application services, and a frame
        // that only a layout change happened to cause is no drive).
        if (pTree->GetModel().IsComputeRequested())
            m_bUpdatePending = true;
        if (s_bLaunchNotReported)
        {
            ReportAnalyticsLaunch();
            s_bLaunchNotReported = false;
        }
    }
    // E: the generation editor animates.
    const bool bEditorAnimating = AnimateGenerationEditor();

    if (m_bSceneChanged || m_bRedrawPending || m_bUpdatePending || bAnimating)
    {
        m_bRedrawPending = false;
        if (m_bSceneChanged)
            HandleSelectionChange();
        m_bSceneChanged = false;
        m_bRedrawPending = false;
        m_bUpdatePending = true;
        m_bEditorRedrawPending = true;
    }

    if (m_bPropertyBarRefreshPending)
    {
        if (m_pPropertyBar != nullptr)
        {
            if (m_bFullPropertyRefresh)
                m_pPropertyBar->CollectSharedProperties();
            else
            {
                m_pPropertyBar->RefreshToolbox();
                // A compute asks for this refresh once its node messages are in.
                m_pPropertyBar->RefreshMessagePane();
            }
        }
        if (m_pTimeline != nullptr)
            m_pTimeline->UpdateFromModel();
        m_bFullPropertyRefresh = false;
    }

    if (m_bUpdatePending && pView != nullptr)
    {
        pView->update();
        if (m_bRepaintPending && pTree != nullptr)
        {
            m_bRepaintPending = false;
            pView->repaint();
        }
    }

    if (m_bToolbarRebuildPending && pTree != nullptr)
    {
        m_bToolbarRebuildPending = false;
        if (auto* pWindow = dynamic_cast<CTreeWindow*>(pTree))
            pWindow->RebuildToolbar();
    }

    m_bEditorRedrawPending = m_bEditorRedrawPending || bEditorAnimating;

    if (!m_bInModalDialog && (bEditorAnimating || bAnimating || bOtherAnimating))
        RequestIdle(1.0f);

    if (m_bMessagePaneRefreshPending && m_pPropertyBar != nullptr)
        m_pPropertyBar->RefreshMessagePane();

    IdleGenerationEditor(m_bEditorRedrawPending);
    m_bEditorRedrawPending = bEditorAnimating;
    m_bRedrawPending = false;
    m_bUpdatePending = false;
    m_bPropertyBarRefreshPending = false;
    m_bMessagePaneRefreshPending = false;

    if (m_bAttachPanesPending)
    {
        AttachAssetPanes();
        m_bAttachPanesPending = false;
    }
    if (!m_strPendingFilter.empty())
    {
        const std::string filter = m_strPendingFilter;
        m_strPendingFilter.clear();
        if (m_pPropertyBar != nullptr)
            m_pPropertyBar->SetFilterText(filter);
    }

    if (m_bSaveAndExitPending)
        HandleSaveAndExit();
}

void MainWindow::HandleSaveAndExit()
{
    m_bSaveAndExitPending = false;
    CTreeDocument* pTree = FindCurrentTreeWindow();
    if (pTree != nullptr)
    {
        // A model without a file, or an autosave copy ("~" name), needs the save dialog, which
        // needs the user: no exit.
        const size_t nSlash = pTree->m_sFileName.find_last_of('/');
        const bool bNeedsName = pTree->m_sFileName.empty() ||
                                pTree->m_sFileName.compare(nSlash == std::string::npos ? 0 : nSlash + 1, 1, "~") == 0;
        if (bNeedsName)
        {
            OutputMessage("<alert>The model has no file name yet and could not be saved, so the program stays "
                          "open; your work is kept.\n");
            return;
        }
        // A failed save has said why already.
        if (!pTree->Save(std::string(), false, false))
        {
            OutputMessage("<error>The model could not be saved, so the program stays open; your work is kept.\n");
            return;
        }
    }
    // -1 through the normal shutdown: the event loop ends and main destroys the window.
    QCoreApplication::exit(255);
}

void MainWindow::OnIdleDraw()
{
    // The export panel pumps events while the export walks the model: no redraw inside it.
    if (m_bConstructing || m_bClosing || m_bInModalDialog || CExportManager::GetInstance()->IsExporting())
        return;
    ++m_nDrawPasses;
    QMdiSubWindow* pSub = m_pMdiArea != nullptr ? m_pMdiArea->currentSubWindow() : nullptr;
    const auto it = m_mapOpenTrees.find(pSub);
    QWidget* pView = it != m_mapOpenTrees.end() ? it->second.m_pView.data() : nullptr;
    // While the tree window or the timeline animates (as the last idle pass found, which took
    // their step) the pass re-arms at 1 ms.
    const bool bAnimating = pView != nullptr && m_bViewAnimating;
    if (pView != nullptr && (m_bRedrawPending || m_bUpdatePending || bAnimating))
        pView->update();
    if (bAnimating && !m_bRenderInProgress)
        RequestIdleDraw(1.0f);
}

// ---- input ----

bool MainWindow::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    switch (pEvent->type())
    {
    case QEvent::MouseButtonRelease:
        RequestIdle(1.0f);
        // A drag of a dock separator (the window's own mouse events) sets the columns' widths.
        if (pWatched == this)
            RememberDockWidths();
        break;
    case QEvent::ShortcutOverride:
        if (RouteUndoKey(pWatched, static_cast<QKeyEvent*>(pEvent)))
            return true;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    {
        const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
        if (nKey >= kFirstKeyCode && nKey <= kLastKeyCode)
            m_abKeyDown[nKey] = pEvent->type() == QEvent::KeyPress;
        if (pEvent->type() == QEvent::KeyPress && RouteUndoKey(pWatched, static_cast<QKeyEvent*>(pEvent)))
            return true;
        break;
    }
    case QEvent::DragLeave:
    case QEvent::Drop:
        SendMouseRelease();
        break;
    case QEvent::FileOpen:
        LoadModelFile(static_cast<QFileOpenEvent*>(pEvent)->file().toStdString(), false);
        return true;
    case QEvent::Shortcut:
    {
        const QKeySequence& keys = static_cast<QShortcutEvent*>(pEvent)->key();
        const int nKey = keys.isEmpty() ? 0 : keys[0];
        if (nKey >= kFirstKeyCode && nKey <= kLastKeyCode)
            m_abKeyDown[nKey] = true;
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(pWatched, pEvent);
}

bool MainWindow::RouteUndoKey(QObject* pWatched, QKeyEvent* pEvent)
{
    auto* pWidget = qobject_cast<QWidget*>(pWatched);
    if (pWidget == nullptr || m_bBatchMode || (pWidget->window() != this && pWidget->window() != static_cast<QWidget*>(m_pCurveEditor)))
        return false;
    const QKeySequence keys(static_cast<int>(pEvent->modifiers() & ~Qt::KeypadModifier) | pEvent->key());
    QAction* pAction = nullptr;
    for (const char* pszName : {"actionUndo", "actionRedo"})
        if (QAction* p = m_ui.Action(pszName); p != nullptr && !p->shortcut().isEmpty() && p->shortcut() == keys)
            pAction = p;
    if (pAction == nullptr)
        return false;
    if (pEvent->type() == QEvent::ShortcutOverride)
    {
        // Left to the shortcut: nothing on the way takes it.
        pEvent->ignore();
        return true;
    }
    // The shortcut did not run the action: it is off, or the focus lies where it does not reach.
    pEvent->accept();
    if (pAction->isEnabled())
        pAction->trigger();
    else
        OutputMessage(keys.toString().toStdString() + ": " + pAction->text().toStdString() + ".\n");
    return true;
}

bool MainWindow::event(QEvent* pEvent)
{
    switch (pEvent->type())
    {
    case QEvent::WindowDeactivate:
        std::fill(std::begin(m_abKeyDown), std::end(m_abKeyDown), false);
        break;
    case QEvent::WindowActivate:
        if (m_pMdiArea != nullptr)
        {
            const auto it = m_mapOpenTrees.find(m_pMdiArea->currentSubWindow());
            if (it != m_mapOpenTrees.end() && it->second.m_pView != nullptr)
            {
                QWidget* pView = it->second.m_pView.data();
                pView->raise();
                pView->activateWindow();
                pView->setFocus(Qt::OtherFocusReason);
                RequestUpdate();
            }
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Semicolon)
            SlotChangeTheme(1);
        break;
    default:
        break;
    }
    return QMainWindow::event(pEvent);
}

bool MainWindow::IsKeyDown(char cKey)
{
    const int nCode = static_cast<unsigned char>(cKey);
    if (nCode >= 128)
        return false;
    const int nUpper = nCode >= 'a' && nCode <= 'z' ? nCode - 'a' + 'A' : nCode;
    return m_abKeyDown[nUpper];
}

void MainWindow::SendMouseRelease()
{
    if (m_bBatchMode)
        return;
    const QPoint global = QCursor::pos();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(mapFromGlobal(global)), QPointF(global),
                        Qt::LeftButton, Qt::NoButton, QApplication::keyboardModifiers());
    QCoreApplication::sendEvent(this, &release);
}
