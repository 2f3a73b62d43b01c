// Closing trees and the window: the questions before work is lost, and the autosave copies of
// the trees that close through the program.
#include <QtCore/QSettings>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QMdiSubWindow>
#include <QtCore/QTimer>

#include "dadedor/asset_panes/AssetDisplacementPane.h"
#include "dadedor/asset_panes/AssetMaskPane.h"
#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/asset_panes/AssetMaterialSetPane.h"
#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/shell/ShellText.h"
#include "lumcommon_source/LumQuestion.h"

bool MainWindow::ConfirmCloseTree()
{
    return ConfirmCloseDocument(m_bBatchMode ? nullptr : FindCurrentTreeWindow());
}

bool MainWindow::ConfirmCloseDocument(CTreeDocument* pDocument)
{
    if (isMinimized())
        showMaximized();
    if (pDocument == nullptr)
        return true;

    std::vector<std::string> vMissing;
    if (CAssets* pAssets = pDocument->GetModel().m_pAssets)
        pAssets->GetMissingMeshFiles(vMissing);
    if (!vMissing.empty())
    {
        SLumQuestion question;
        question.m_sText = "The following meshes were unembedded but their "
                           "associated files have not been confirmed via "
                           "reloading or reassigning.\n\n";
        for (const std::string& line : vMissing)
            question.m_sText += line + "\n";
        question.m_sInformativeText = "Close anyway?";
        question.m_vButtons = {"Close", "Cancel"};
        question.m_nDefaultAnswer = 1;
        if (LumAskQuestion(question) != 0)
            return false;
    }

    if (pDocument->IsModified())
    {
        SLumQuestion question;
        const std::string& file = pDocument->m_sFileName;
        question.m_sText = file.empty() ? std::string("This tree has been modified.")
                                        : "The tree [" + LastPathComponent(file) + "] has been modified.";
        question.m_sText += "\n\nDo you wish to save your changes?\n";
        question.m_vButtons = {"Yes", "No", "Cancel"};
        question.m_nDefaultAnswer = 2;
        switch (LumAskQuestion(question))
        {
        case 0:
            // A model without a name goes through Save As; cancelling it, or a failed save,
            // refuses the close.
            return SaveDocument(pDocument);
        case 1:
            return true;
        default:
            return false;
        }
    }
    return true;
}

void MainWindow::ReleaseDocument(CTreeDocument* pDocument)
{
    if (pDocument == nullptr)
        return;
    CTreeModel* pModel = &pDocument->GetModel();
    if (m_pLastActiveTreeWindow == pDocument)
        m_pLastActiveTreeWindow = nullptr;
    if (m_pLoadingTreeWindow == pDocument)
        m_pLoadingTreeWindow = nullptr;
    if (CGenerationEditor* pEditor = GetGenerationEditor())
        if (pEditor->ReleaseModel(pModel))
            RequestEditorRedraw(0);
    // The panes show the current model, which may be this one until the sub-window goes; the
    // close attaches them to the next one.
    SetAssetPanesModel(nullptr);
    if (auto* pWindow = dynamic_cast<CTreeWindow*>(pDocument))
        for (CRenderModeImageDialog* pDialog : m_apRenderDialogs)
            if (pDialog != nullptr)
                pDialog->ReleaseTreeWindow(pWindow);
    // The cutout editor lets go of the library.
    DetachCutoutEditor(&pModel->GetAssets());
    // The property rows watch their properties; the selection they were built from goes now.
    if (m_pPropertyBar != nullptr)
        m_pPropertyBar->BuildFilterTabs({}, false);
    RequestPropertyBarRefresh(true, false);
}

void MainWindow::CloseTreeSubWindow(QMdiSubWindow* pSubWindow)
{
    if (pSubWindow == nullptr)
        return;
    ReleaseDocument(DocumentOf(pSubWindow));
    // The sub-window owns the group widget, which owns the tree window; its bookkeeping goes
    // with it (AddTreeSubWindow).
    delete pSubWindow;
    // Closing keeps the activation quiet: the editor and the panes follow the model shown now.
    const bool bClosing = m_bClosing;
    m_bClosing = false;
    WindowActivated(m_pMdiArea != nullptr ? m_pMdiArea->currentSubWindow() : nullptr);
    m_bClosing = bClosing;
}

void MainWindow::closeEvent(QCloseEvent* pEvent)
{
    if (m_bBatchMode || m_pMdiArea == nullptr)
    {
        QMainWindow::closeEvent(pEvent);
        return;
    }
    if (isVisible() && m_pPropertyBar != nullptr)
        m_pPropertyBar->BuildFilterTabs({}, false);
    RequestPropertyBarRefresh(true, false);
    if (QAction* pNormal = m_ui.Action("actionNormal"))
        pNormal->trigger();
    m_bClosing = true;
    m_pIdleTimer->stop();

    // Every sub-window in turn, most recently active first. The MDI area has no active
    // sub-window while the main window is inactive, so the list is walked, not the active one.
    for (;;)
    {
        QList<QMdiSubWindow*> subs = m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        if (subs.isEmpty())
            break;
        QMdiSubWindow* pSub = m_pMdiArea->currentSubWindow();
        if (pSub == nullptr || !subs.contains(pSub))
            pSub = subs.back();
        m_pMdiArea->setActiveSubWindow(pSub);
        CTreeDocument* pDocument = DocumentOf(pSub);
        if (!ConfirmCloseDocument(pDocument))
        {
            m_bClosing = false;
            pEvent->ignore();
            return;
        }
        if (pDocument != nullptr)
            DeleteAutosaveCopies(pDocument, pDocument->m_sFileName);
        CloseTreeSubWindow(pSub);
    }

    ReleaseSharedTextures();
    if (m_pPropertyBar != nullptr)
        m_pPropertyBar->BuildFilterTabs({}, true);
    pEvent->accept();
}

void MainWindow::SlotClose()
{
    if (m_bBatchMode || m_pMdiArea == nullptr || !ConfirmCloseTree())
        return;
    m_bClosing = true;
    if (isVisible() && m_pPropertyBar != nullptr)
        m_pPropertyBar->BuildFilterTabs({}, false);
    RequestPropertyBarRefresh(true, false);
    if (CTreeDocument* pDocument = FindCurrentTreeWindow(true))
        DeleteAutosaveCopies(pDocument, pDocument->m_sFileName);
    if (QMdiSubWindow* pSub = m_pMdiArea->currentSubWindow())
    {
        pSub->setFocus(Qt::OtherFocusReason);
        m_pMdiArea->setActiveSubWindow(pSub);
        CloseTreeSubWindow(pSub);
    }
    m_bClosing = false;
    AttachAssetPanes();
    SceneChanged(false);
    RebuildUndoMenu();
    if (m_pMdiArea->subWindowList().isEmpty() &&
        QSettings().value(QStringLiteral("ShowNewOnStart"), true).toBool())
        fileNew();
}

void MainWindow::SlotCloseTab(int nWhich)
{
    if (m_pMdiArea == nullptr)
        return;
    const QList<QMdiSubWindow*> subs = m_pMdiArea->subWindowList(QMdiArea::CreationOrder);
    if (nWhich < 0 || nWhich >= subs.size())
        return;
    m_pMdiArea->setActiveSubWindow(subs[nWhich]);
    SlotClose();
}
