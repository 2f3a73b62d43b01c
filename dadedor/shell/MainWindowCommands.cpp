// The menu commands of the main window: most act on the current model.
#include <cmath>

#include <QtCore/QEventLoop>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QTabWidget>

#include "dadedor/asset_panes/AssetDisplacementPane.h"
#include "dadedor/asset_panes/AssetMaskPane.h"
#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/asset_panes/AssetMaterialSetPane.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/dialogs/GrowthWizardDialog.h"
#include "dadedor/dialogs/SceneUnitDialog.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "dadedor/shell/AppPreferencesDialog.h"
#include "dadedor/shell/ExportSummaryDialog.h"
#include "dadedor/dialogs/OptimalMeshDialog.h"
#include "dadedor/shell/MainWindow.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/shell/VersionStrings.h"
#include "dadedor/shell/VxfExportDialog.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumQuestion.h"

namespace {

// Addresses of the Help menu's links: a setting each, with our own default.
struct SLink
{
    // Key under which the address is looked up in the settings; SettingText receives it together
    // with m_pszDefault, so both fields of an entry belong to the same page.
    const char* m_pszKey;
    const char* m_pszDefault;
};
const SLink kVideoTutorials = {"Help/VideoTutorials", "https://www.sylvaform.example/tutorials"};
const SLink kShop = {"Help/Shop", "https://www.sylvaform.example/models"};
const SLink kEngineSupport = {"Help/EngineSupport", "https://www.sylvaform.example/support/engines"};
const SLink kModelingSupport = {"Help/ModelingSupport", "https://www.sylvaform.example/support/modeling"};
const SLink kTwitter = {"Help/Twitter", "https://www.sylvaform.example/news"};
const SLink kYouTube = {"Help/YouTube", "https://www.sylvaform.example/videos"};
const SLink kFacebook = {"Help/Facebook", "https://www.sylvaform.example/community"};
// Used twice: by SlotWebSite, and by CheckForUpdates when it names the place to get a newer
// version.
const SLink kWebSite = {"Help/WebSite", "https://www.sylvaform.example"};

} // namespace


// ---- File ----


void MainWindow::SlotRecentFile()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing. The action carries the file path in its data, and its visible text plays no part.
    if (const auto* pAction = qobject_cast<const QAction*>(sender()))
        LoadModelFile(pAction->data().toString().toStdString(), false);
}

void MainWindow::ImportMaterialAsset()
{
    if (m_pMaterialPane != nullptr)
        m_pMaterialPane->AddSpecial();
}
// Imports a mesh with the wizard offer switched on; AddMeshAsset is the same import with the offer
// off.
void MainWindow::ImportMeshAsset()
{
    if (m_pMeshPane == nullptr)
        return;
    // The flag lives in the pane and keeps its value between imports. Both import methods
    // therefore set it themselves, before AddSpecial, or the previous choice would carry over.
    m_pMeshPane->m_bOfferWizard = true;
    m_pMeshPane->AddSpecial();
}
void MainWindow::AddMeshAsset()
{
    if (m_pMeshPane == nullptr)
        return;
    m_pMeshPane->m_bOfferWizard = false;
    m_pMeshPane->AddSpecial();
}
void MainWindow::EditCutout(int nMaterialId)
{
    if (m_pMeshPane != nullptr)
        m_pMeshPane->EditCutout(nMaterialId);
}

// Shows a mesh of a library in the one cutout editor of the window and remembers that library, so
// that DetachCutoutEditor can tell later whether a closing tree is the one being edited.
void MainWindow::OpenCutoutEditor(CAssets* pAssets, SMeshAsset* pMesh)
{
    if (m_bBatchMode)
        return;
    if (m_pCutoutEditor == nullptr)
    {
        // Built at the first use and kept for later calls. The window is its parent, so Qt
        // destroys it with the window.
        m_pCutoutEditor = new COptimalMeshDialog(this);
        m_pCutoutEditor->setObjectName(QStringLiteral("CutoutEditor"));
    }
    // Without a mesh nothing is being edited, so no library is remembered and a later detach
    // returns early.
    m_pCutoutAssets = pMesh != nullptr ? pAssets : nullptr;
    m_pCutoutEditor->EditCutout(pAssets, pMesh);
}

// Takes the library away from the cutout editor. A null pAssets detaches whatever library is held;
// any other value detaches only if it is the remembered one, so closing one tree leaves the
// editing of another tree's mesh alone.
void MainWindow::DetachCutoutEditor(const CAssets* pAssets)
{
    if (m_pCutoutEditor == nullptr || m_pCutoutAssets == nullptr ||
        (pAssets != nullptr && pAssets != m_pCutoutAssets))
        return;
    // The editor is emptied while the library still exists: ReleaseDocument calls this before the
    // sub-window that owns the tree is deleted.
    m_pCutoutEditor->EditCutout(nullptr, nullptr);
    m_pCutoutAssets = nullptr;
}
void MainWindow::SlotImportCamera()
{
    auto* pWindow = dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow(true));
    if (pWindow == nullptr)
        return;
    const QStringList files = GetOpenFileNames(this, QStringLiteral("Import Camera from fbx"),
                                               QStringLiteral("FBX Files (*.fbx)"), QString());
    // Files are applied in list order to the same window, and one update is requested after the
    // last of them.
    for (const QString& file : files)
        pWindow->ApplyCameraFbxFile(file.toStdString());
    if (!files.isEmpty())
        RequestUpdate();
}
void MainWindow::SlotExportSelected() { SlotExport(true); }
// Asks for the export options first and for the file second, because the file filter depends on
// the chosen options.
void MainWindow::SlotExportViz()
{
    if (m_bBatchMode || FindCurrentTreeWindow() == nullptr)
        return;
    QSettings settings;
    InputDialog<Ui_VxfExportDialog> dialog(this);
    dialog.SetOptions(SWorldExportOptions::Load(settings));
    // The flag is raised just for the time exec runs and lowered before the result is looked at,
    // so an early return cannot leave it set. The other dialogs here follow the same pattern.
    m_bInModalDialog = true;
    const bool bAccepted = dialog.exec() == QDialog::Accepted;
    m_bInModalDialog = false;
    if (!bAccepted)
        return;
    const SWorldExportOptions options = dialog.Options();
    const QString path =
        GetSaveFileName(nullptr, QStringLiteral("Export World Building Data"), options.FileFilter(), QString());
    // The tree asked about may have gone while the dialogs were open.
    CTreeDocument* pTree = FindCurrentTreeWindow();
    if (!path.isEmpty() && pTree != nullptr)
        pTree->GetModel().ExportWorldBuilding(path.toStdString(), options.m_nNameSource, options.m_nTiles,
                                              options.m_nFormat);
    // Options that were accepted are kept even when no file is chosen afterwards; cancelling the
    // options dialog returns earlier and leaves the stored ones as they were.
    options.Save(settings);
}

// ---- Edit ----

void MainWindow::SlotUndo()
{
    CTreeDocument* pTree = FindCurrentTreeWindow();
    if (pTree == nullptr)
        return;
    pTree->Undo();
    // The refreshes come after the step, so panes, property rows, view and undo menu are all
    // brought up to date from the state that the undo left. SlotRedo keeps the same order.
    AttachAssetPanes();
    RequestPropertyBarRefresh(true, false);
    RequestUpdate();
    RebuildUndoMenu();
}

void MainWindow::SlotRedo()
{
    CTreeDocument* pTree = FindCurrentTreeWindow();
    if (pTree == nullptr)
        return;
    pTree->Redo();
    AttachAssetPanes();
    RequestPropertyBarRefresh(true, false);
    RequestUpdate();
    RebuildUndoMenu();
}

// Steps back through the selection by the document's own UndoSelection, apart from Undo; the undo
// menu is not rebuilt here, only the scene change is announced.
void MainWindow::UndoSelection()
{
    if (CTreeDocument* pTree = FindCurrentTreeWindow())
    {
        pTree->UndoSelection();
        SceneChanged(false);
    }
}

void MainWindow::RedoSelection()
{
    if (CTreeDocument* pTree = FindCurrentTreeWindow())
    {
        pTree->RedoSelection();
        SceneChanged(false);
    }
}

// Opens the preferences on the tab with index iPage and applies them after acceptance. Stored
// flags, timer, theme, threads and property bar are each updated here, so a new preference that
// must act at once needs its own step below.
void MainWindow::slotPreferences(int iPage)
{
    if (m_bBatchMode)
        return;
    CAppPreferencesDialog dialog(this);
    dialog.SetPreferences(m_Preferences);
    dialog.Tabs()->setCurrentIndex(iPage);
    m_bInModalDialog = true;
    const bool bAccepted = dialog.exec() == QDialog::Accepted;
    m_bInModalDialog = false;
    if (!bAccepted)
        return;
    // m_Preferences is overwritten only past the check above, so Cancel keeps the old values. The
    // steps that follow read the new ones and have to stay after this line.
    dialog.GetPreferences(m_Preferences);
    SetGlobalDisplayFlags(m_Preferences.m_bReversePanning, m_Preferences.m_bReverseRotating,
                          m_Preferences.m_bReverseZooming);
    // Written at once: a program that ends without closing its window keeps them too.
    {
        QSettings settings;
        m_Preferences.Save(settings);
        // Forces the values out now instead of leaving it to the settings object's own later
        // write.
        settings.sync();
    }
    StartAutosaveTimer();
    SlotChangeTheme(1);
    SetThreadCount(true);
    if (m_pPropertyBar != nullptr)
    {
        m_pPropertyBar->SetGroupStacking(m_Preferences.m_bUseGroupStacking);
        // Group click mode is on for the choice 0 and off for any other value.
        m_pPropertyBar->GetToolbox()->SetGroupClickMode(m_Preferences.m_iGroupClick == 0);
    }
    RequestPropertyBarRefresh(true, false);
}

// Brings up the pane that shows an asset and selects the asset in its name list. nKind is 1 for
// materials, 2 for meshes, 3 for displacements and 4 for masks; other kinds are ignored. nId is a
// library position if bByIndex is set, otherwise an asset id.
void MainWindow::ShowAssetInPane(int nKind, int nId, bool bByIndex)
{
    CTreeDocument* pTree = m_bBatchMode ? nullptr : FindCurrentTreeWindow(true);
    if (pTree == nullptr || pTree->GetModel().m_pAssets == nullptr)
        return;
    CAssets& assets = *pTree->GetModel().m_pAssets;
    std::vector<SAssetListEntry> list;
    QDockWidget* pPane = nullptr;
    switch (nKind)
    {
    // No pane is chosen yet: materials are spread over two panes, and which one applies is known
    // only after the entry has been found.
    case 1:
        assets.GetMaterialList(list);
        break;
    case 2:
        assets.GetMeshList(list);
        pPane = static_cast<QDockWidget*>(m_pMeshPane);
        break;
    case 3:
        assets.GetDisplacementList(list);
        pPane = static_cast<QDockWidget*>(m_pDisplacementPane);
        break;
    case 4:
        assets.GetMaskList(list);
        pPane = static_cast<QDockWidget*>(m_pMaskPane);
        break;
    default:
        return;
    }
    // The library position of the asset: an id that the library does not hold is -1, and so
    // is a position outside the list.
    int nIndex = -1;
    // With the ids 7, 3, 9 in the list, nId 3 taken as an id gives position 1, while nId 3 taken
    // as a position is outside the three entries and gives -1. If an id occurred twice, the first
    // match would win.
    if (bByIndex)
        nIndex = nId >= 0 && nId < static_cast<int>(list.size()) ? nId : -1;
    else
        for (size_t i = 0; i < list.size() && nIndex < 0; ++i)
            if (list[i].m_nID == nId)
                nIndex = static_cast<int>(i);

    if (nKind == 1)
    {
        // An unknown material shows no pane at all, unlike the other kinds, which fall back to the
        // first asset when an id is not found.
        if (nIndex < 0)
            return;
        // The position found in the list from GetMaterialList is used directly on GetMaterials, so
        // the two must keep the same order and length.
        pPane = assets.GetMaterials()[static_cast<size_t>(nIndex)].m_bIsGroup ? static_cast<QDockWidget*>(m_pMaterialSetPane)
                                                                           : static_cast<QDockWidget*>(m_pMaterialPane);
        if (pPane == nullptr)
            return;
        if (auto* pCombo = pPane->findChild<QComboBox*>(QStringLiteral("m_pwNameCombo")))
        {
            // The row is found by the library position stored as its data, not by its row number,
            // since groups and single materials have separate panes. A position without a row
            // leaves the selection as it is.
            const int nItem = pCombo->findData(nIndex, Qt::UserRole);
            if (nItem >= 0)
                pCombo->setCurrentIndex(nItem);
        }
        pPane->show();
        pPane->raise();
        return;
    }
    if (pPane == nullptr)
        return;
    pPane->show();
    pPane->raise();
    // An unknown id shows the first asset; a position outside the list changes nothing.
    if (!bByIndex && nIndex < 0)
        nIndex = 0;
    auto* pCombo = pPane->findChild<QComboBox*>(QStringLiteral("m_pwNameCombo"));
    // Here the library position is used as the row itself. The check against the row count also
    // covers the fallback to 0 with an empty list, where there is nothing to select.
    if (pCombo != nullptr && nIndex >= 0 && nIndex < pCombo->count())
        pCombo->setCurrentIndex(nIndex);
}

// ---- Tools ----

void MainWindow::SlotGenerateCollsionPrimitives()
{
    if (auto* pWindow = dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow(true)))
        pWindow->EditCollisionPrimitiveSettings();
}

// Adds a new mesh marked as a collection and hands its id to the selected generators and to the
// selected forces that qualify. The pane is then turned to the new entry, except in batch mode.
void MainWindow::CreateCollectionFromSelection()
{
    CTreeDocument* pTree = FindCurrentTreeWindow(true);
    if (pTree == nullptr || pTree->GetModel().m_pAssets == nullptr)
        return;
    CTreeModel& model = pTree->GetModel();
    CAssets& assets = *model.m_pAssets;
    const uint32_t uiIndex = assets.AddMesh("Collection", -1);
    // AddMesh returns a position, and one outside the mesh list means that there is no entry to
    // work on. Nothing has been assigned to the selection by then.
    if (uiIndex >= assets.GetMeshes().size())
        return;
    assets.GetMeshes()[uiIndex].m_bCollection = true;
    // The mesh choices are refreshed after the entry is marked as a collection and before its id
    // is handed out, so they are rebuilt with the new entry already in the library.
    model.RefreshMeshChoices(true, true, true);
    // From here on the id is used, not the position: objects refer to the collection by id, while
    // the pane below is addressed by position.
    const int32_t nId = assets.GetMeshes()[uiIndex].m_nID;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator != nullptr && pGenerator->IsSelected())
            pGenerator->EnableCollectionEntries(nId);
    for (CForceObject* pForce : model.GetForces())
    {
        if (pForce == nullptr || !pForce->IsSelected())
            continue;
        LumProperty* pType = pForce->FindProperty("Force:Type");
        LumProperty* pInclude = pForce->FindProperty("Mesh:Include in model");
        // A force takes the collection only if both properties exist, its type is 6 and it is
        // included in the model; other selected forces stay unchanged.
        if (pType != nullptr && pType->GetInt() == 6 && pInclude != nullptr && pInclude->GetInt() != 0)
            pForce->SelectCollection(nId);
    }
    if (!m_bBatchMode)
    {
        AttachAssetPanes();
        // Kind 2 is the mesh list, and uiIndex is a position in it, hence the true for bByIndex.
        // The panes are attached first so that their lists can show the new entry.
        ShowAssetInPane(2, static_cast<int>(uiIndex), true);
    }
    RequestPropertyBarRefresh(true, false);
}
void MainWindow::SlotArbitrarySceneScale()
{
    auto* pWindow = dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow(true));
    if (pWindow == nullptr)
        return;
    bool bAccepted = false;
    m_bInModalDialog = true;
    // The input box limits the factor to 0.001 to 1000 with three decimals and starts at 1.
    // Accepting that 1 changes nothing, as ScaleCurrentScene returns for it.
    const double dFactor = QInputDialog::getDouble(this, tr("Arbitrary scene scale"), tr("Scale the scene by:"), 1.0,
                                                   0.001, 1000.0, 3, &bAccepted);
    m_bInModalDialog = false;
    if (bAccepted)
        ScaleCurrentScene(*pWindow, dFactor, "Arbitrary scene scale");
}
void MainWindow::SlotSceneUnitConversion()
{
    auto* pWindow = dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow(true));
    if (pWindow == nullptr || m_bBatchMode)
        return;
    CSceneUnitDialog dialog(this);
    m_bInModalDialog = true;
    const bool bAccepted = dialog.exec() == QDialog::Accepted;
    m_bInModalDialog = false;
    // The tree asked about may have gone while the dialog was open.
    pWindow = dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow(true));
    if (bAccepted && pWindow != nullptr)
        ScaleCurrentScene(*pWindow, dialog.Factor(), "Scene unit conversion");
}
// Shared end of both scaling commands: scales the model and the view by one factor and closes the
// change as one undo step named pszUndoText.
void MainWindow::ScaleCurrentScene(CTreeWindow& window, double dFactor, const char* pszUndoText)
{
    // A factor of 1 would only leave an empty change behind. The negated comparison also turns
    // away NaN, for which dFactor <= 0.0 would be false; infinity passes the comparison and is
    // stopped by isfinite.
    if (dFactor == 1.0 || !(dFactor > 0.0) || !std::isfinite(dFactor))
        return;
    // The model, its scene objects and the view scale alike.
    window.GetModel().ScaleScene(static_cast<float>(dFactor), pszUndoText);
    window.GetModel().RequestCompute();
    window.Display().SetProjectionScaleAll(static_cast<float>(dFactor));
    window.FinishUndoStep();
    RequestUpdate();
}
void MainWindow::SlotWindWizard()
{
    auto* pWindow = dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow(true));
    // A missing window yields a null fan too, so the single check below covers both cases and
    // pWindow may be used after it.
    CFan* pFan = pWindow != nullptr ? pWindow->GetModel().GetFan() : nullptr;
    if (pFan == nullptr)
        return;
    // Closes whatever change is still open, so that it does not end up in the same undo step as
    // the wizard's edits; the second call closes the wizard's own step.
    pWindow->FinishUndoStep();
    pFan->RunWindWizard();
    pWindow->FinishUndoStep();
    RebuildUndoMenu();
    RequestPropertyBarRefresh(true, false);
    RequestUpdate();
}
void MainWindow::SlotSimplify()
{
    CGenerationEditor* pEditor = GetGenerationEditor();
    if (m_bBatchMode || pEditor == nullptr || FindCurrentTreeWindow() == nullptr)
        return;
    // The editor's command runs under the same flag as the dialogs opened directly by this class.
    m_bInModalDialog = true;
    pEditor->SlotSimplify();
    m_bInModalDialog = false;
    RebuildUndoMenu();
}
void MainWindow::SlotGrowthWizard()
{
    // Without a tree there is nothing to convert or animate.
    if (m_bBatchMode || dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow(true)) == nullptr)
        return;
    // The dialog lives until the end of the method, so its reveal choice can still be read after
    // exec has returned.
    CGrowthWizardDialog dialog(nullptr);
    m_bInModalDialog = true;
    const bool bAccepted = dialog.exec() == QDialog::Accepted;
    m_bInModalDialog = false;
    // The tree asked about may have gone while the dialog was open.
    auto* pWindow = dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow(true));
    if (bAccepted && pWindow != nullptr)
        ApplyGrowthWizard(*pWindow, dialog.IsRevealChecked());
}

// Turns the tree into one that is set up for growth, all within one undo step. Recording,
// conversion, timeline and model changes must keep their order, because the undo entries have to
// hold the state before the change.
void MainWindow::ApplyGrowthWizard(CTreeWindow& window, bool bReveal)
{
    // The conversion, the growth switch and the style are one undo step: the generators that
    // stay and the document's timeline are recorded first; converted generators are recorded
    // as deleted and their replacements as created by the conversion itself.
    window.FinishUndoStep();
    CTreeModel& model = window.GetModel();
    // The stack size before recording tells later whether this run added an entry. With 5 steps
    // before and 6 after, the last one belongs to the wizard and gets its name; with 5 after, the
    // last one is older and keeps its own.
    const size_t nSteps = window.GetUndoStack().size();
    // Generators whose template is batched are left out, since the conversion records those
    // itself. Generators without a template count as staying and are recorded.
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->m_pTemplate == nullptr || !pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_BATCHED))
            window.AddUndoStep(pGenerator, "growth wizard", false);
    window.AddUndoStep(&window, "growth wizard", false);
    // Comes after the recording loop, because it replaces generators in the model.
    if (CGenerationEditor* pEditor = GetGenerationEditor())
        pEditor->ConvertBatchedLeavesToLeafMesh();
    if (m_pTimeline != nullptr)
        m_pTimeline->StartGrowthWizard();
    model.ApplyGrowthWizard(bReveal);
    // The name is set at the end, so the step reads the same whichever entry came last, also when
    // the conversion added entries of its own.
    if (window.GetUndoStack().size() > nSteps)
        window.UndoStack().back().m_sDescription = "growth wizard";
    window.FinishUndoStep();
    if (CNode* pRoot = model.GetRootNode())
        pRoot->Invalidate();
    // Requested after the root node has been invalidated, so that the computation finds the tree
    // marked as changed.
    model.RequestCompute();
    SceneChanged(true);
    RequestPropertyBarRefresh(true, false);
    RequestUpdate();
}
// Removes the assets that the model does not use and reports them, always as a printed message and
// outside batch mode also in a question box.
void MainWindow::SlotRemoveUnusedAssets()
{
    CTreeDocument* pTree = FindCurrentTreeWindow(true);
    if (pTree == nullptr)
        return;
    const std::vector<std::string> vRemoved = pTree->GetModel().RemoveUnusedAssets();
    // Closes the removal as an undo step of its own, which is what the promise in the text below,
    // that Undo brings the assets back, relies on.
    if (auto* pWindow = dynamic_cast<CTreeWindow*>(pTree))
        pWindow->FinishUndoStep();
    std::string list;
    for (const std::string& line : vRemoved)
        list += line + "\n";
    // The ending follows the count: 1 gives "Removed 1 unused asset", 2 gives "Removed 2 unused
    // assets".
    if (vRemoved.empty())
        LumSysApp::PrintMessage("Every asset of the model is in use: nothing was removed.\n");
    else
        LumSysApp::PrintMessage("Removed %zu unused asset%s:\n%s", vRemoved.size(), vRemoved.size() == 1 ? "" : "s",
                                list.c_str());
    if (!m_bBatchMode)
    {
        SLumQuestion question;
        question.m_sTitle = "Remove unused assets";
        question.m_eIcon = SLumQuestion::EIcon::Information;
        question.m_sText = vRemoved.empty() ? "Every asset of the model is in use: nothing was removed."
                                            : "Removed " + std::to_string(vRemoved.size()) + " unused asset" +
                                                  (vRemoved.size() == 1 ? "" : "s") + " (Undo brings them back):";
        question.m_sInformativeText = list;
        question.m_vButtons = {"OK"};
        LumAskQuestion(question);
    }
    // The panes may still list assets that are gone, so they are attached again; batch mode skips
    // this along with the box.
    if (!m_bBatchMode)
        AttachAssetPanes();
    RequestPropertyBarRefresh(true, false);
    RequestUpdate();
}
void MainWindow::SlotResetLightmapScalars()
{
    if (CTreeDocument* pTree = FindCurrentTreeWindow())
        pTree->GetModel().ResetLightmapScalars();
}

// ---- Window ----

void MainWindow::SlotShowWindowProperties()
{
    ShowPropertyBar();
}

void MainWindow::Cascade()
{
    if (m_pMdiArea != nullptr)
        m_pMdiArea->cascadeSubWindows();
}

void MainWindow::Tile()
{
    if (m_pMdiArea != nullptr)
        m_pMdiArea->tileSubWindows();
}

// Drops the stored layout after a confirmation. No dock moves during this run: the saved entry is
// removed and a flag is raised, and the default shows at the next start.
void MainWindow::ResetLayout()
{
    SLumQuestion question;
    question.m_sTitle = "Reset layout";
    question.m_sText = "Put the docks back where they are at the first start?";
    question.m_sInformativeText = "The default layout shows at the next start of the program.";
    question.m_vButtons = {"Reset", "Cancel"};
    // The default is Cancel, so simply confirming the box with the keyboard does not discard the
    // layout.
    question.m_nDefaultAnswer = 1;
    if (LumAskQuestion(question) != 0)
        return;
    m_bLayoutReset = true;
    QSettings().remove(QStringLiteral("MainWindow/Geometry"));
    LumSysApp::PrintMessage("The default layout shows at the next start.\n");
}

// ---- Help ----

void MainWindow::Help()
{
    OpenHelpPage(QStringLiteral("start"));
}

void MainWindow::SearchHelp()
{
    if (m_pwSearchHelp == nullptr)
        return;
    // Text made of blanks alone becomes empty here and opens no page.
    const QString text = m_pwSearchHelp->text().trimmed();
    if (text.isEmpty())
        return;
    // The text is percent-encoded to stay a single query value: "leaf mesh" becomes "leaf%20mesh",
    // and "a&b" becomes "a%26b" instead of starting another parameter.
    OpenUrl(SettingText("Help/DocumentationServer", "https://docs.sylvaform.example") +
            QStringLiteral("/dadedor/doku.php?do=search&id=") + QString::fromUtf8(QUrl::toPercentEncoding(text)));
}

void MainWindow::SlotVideoTutorials() { OpenUrl(SettingText(kVideoTutorials.m_pszKey, kVideoTutorials.m_pszDefault)); }
// Asks the update server (setting "Help/UpdateServer": an http, https or file address whose reply
// starts with the newest version) and tells the user what it said. bAuto: quiet unless a newer
// version is offered.
void MainWindow::CheckForUpdates(bool bAuto)
{
    const QString server = SettingText("Help/UpdateServer", "https://www.sylvaform.example/dadedor/latest.txt");
    const QUrl url(server);
    // Each outcome below fills in this one question, which is printed and asked at the end. Its
    // number of buttons carries the result: one for plain news or a failure, two when a newer
    // version is offered.
    SLumQuestion question;
    question.m_sTitle = "Check for updates";
    question.m_vButtons = {"OK"};
    std::string version, product, edition;
    BuildVersionStrings(version, product, edition);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("file")))
    {
        question.m_sText = "The update check has no server to ask.";
        question.m_sInformativeText = "The setting Help/UpdateServer (" + server.toStdString() +
                                      ") is not an http, https or file address.";
    }
    else
    {
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        // Redirects are followed as long as they do not lead from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* pReply = network.get(request);
        QEventLoop loop;
        // The loop ends through whichever comes first, the finished reply or the 15 second timer.
        // The loop does not tell which it was, so isFinished is asked afterwards.
        connect(pReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A reply that is already done skips the loop, as there may be no further signal to end
        // the wait. User input is held back meanwhile, so no other command can be started from
        // inside this one.
        if (pReply->isRunning())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        QApplication::restoreOverrideCursor();
        if (!pReply->isFinished())
        {
            pReply->abort();
            question.m_sText = "The update server did not answer within 15 seconds.";
            question.m_sInformativeText = "Asked " + server.toStdString() + ".";
        }
        else if (pReply->error() != QNetworkReply::NoError)
        {
            question.m_sText = "The update check failed: " + pReply->errorString().toStdString();
            question.m_sInformativeText = "Asked " + server.toStdString() + ".";
        }
        else
        {
            // At most 4096 bytes are read: the version stands at the start of the reply, so a
            // longer page does not have to be taken in whole.
            const SUpdateCheckAnswer answer =
                AnswerUpdateReply(version, pReply->read(4096).toStdString(), server.toStdString());
            question.m_sText = answer.m_sText;
            question.m_sInformativeText = answer.m_sInformativeText;
            if (answer.m_bNewer)
            {
                question.m_sInformativeText = "Get it from " + SettingText(kWebSite.m_pszKey, kWebSite.m_pszDefault).toStdString() + ".";
                question.m_vButtons = {"Open web site", "Close"};
                // Answer 1 is Close, so the browser opens only on a deliberate choice.
                question.m_nDefaultAnswer = 1;
            }
            else if (bAuto)
            {
                // An automatic check without a newer version ends here, with neither a message nor
                // a box.
                pReply->deleteLater();
                return;
            }
        }
        pReply->deleteLater();
    }
    // One button means an invalid address, a timeout or a failed request at this point; an
    // automatic check passes over these silently, while a check started by the user goes on to
    // report them.
    if (bAuto && question.m_vButtons.size() == 1)
        return;
    LumSysApp::PrintMessage("%s\n", question.m_sText.c_str());
    // A plain OK is answer 0 as well, so the button count is needed to tell it from "Open web
    // site".
    if (LumAskQuestion(question) == 0 && question.m_vButtons.size() == 2)
        SlotWebSite();
}

void MainWindow::SlotAbout()
{
    SLumQuestion question;
    question.m_sTitle = "About Sylvaform Dadedor";
    question.m_sText = m_strProductText;
    // qVersion gives the version of the Qt library that is running, which can differ from the one
    // the program was built with.
    question.m_sInformativeText = std::string("Procedural modelling of trees and plants. Qt ") + qVersion() + ".";
    question.m_vButtons = {"OK"};
    question.m_eIcon = SLumQuestion::EIcon::Information;
    LumAskQuestion(question);
}

void MainWindow::SlotShopForTrees() { OpenUrl(SettingText(kShop.m_pszKey, kShop.m_pszDefault)); }
void MainWindow::SlotUE4Issues() { OpenUrl(SettingText(kEngineSupport.m_pszKey, kEngineSupport.m_pszDefault)); }
void MainWindow::SlotUE4ModelingIssues()
{
    OpenUrl(SettingText(kModelingSupport.m_pszKey, kModelingSupport.m_pszDefault));
}
void MainWindow::SlotTwitter() { OpenUrl(SettingText(kTwitter.m_pszKey, kTwitter.m_pszDefault)); }
void MainWindow::SlotYouTube() { OpenUrl(SettingText(kYouTube.m_pszKey, kYouTube.m_pszDefault)); }
void MainWindow::SlotFacebook() { OpenUrl(SettingText(kFacebook.m_pszKey, kFacebook.m_pszDefault)); }
void MainWindow::SlotWebSite() { OpenUrl(SettingText(kWebSite.m_pszKey, kWebSite.m_pszDefault)); }
