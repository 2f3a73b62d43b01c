// The menu commands of the main window. Commands of parts of the program that are not built
// yet print one line saying so; the others act on the current model.
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "lumcommon_source/LumQuestion.h"

namespace {

// Addresses of the Help menu's links: a setting each, with our own default.
struct SLink
{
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
const SLink kWebSite = {"Help/WebSite", "https://www.sylvaform.example"};

} // namespace

void MainWindow::NotAvailable(const char* pszCommand)
{
    LumSysApp::PrintMessage("<warning>%s is not available yet.\n", pszCommand);
}

void MainWindow::SlotAutoSave()
{
    // Nothing to write while no model is open; the countdown starts again.
    if (FindCurrentTreeWindow() != nullptr)
        NotAvailable("Autosave");
    StartAutosaveTimer();
}

// ---- File ----

void MainWindow::fileNew() { NotAvailable("File > New"); }
void MainWindow::fileOpen() { NotAvailable("File > Open"); }
void MainWindow::SlotClose() { NotAvailable("File > Close"); }
void MainWindow::SlotCloseTab(int) { NotAvailable("Closing a tree window"); }
void MainWindow::SlotSave() { NotAvailable("File > Save"); }
void MainWindow::SlotSaveIncremental() { NotAvailable("File > Save incremental"); }
void MainWindow::SlotSaveAs() { NotAvailable("File > Save as"); }
void MainWindow::SlotSaveAsWithAssets() { NotAvailable("File > Save as with assets"); }

void MainWindow::SlotRecentFile()
{
    if (const auto* pAction = qobject_cast<const QAction*>(sender()))
        LoadModelFile(pAction->data().toString().toStdString(), false);
}

void MainWindow::ImportMaterialAsset() { NotAvailable("Importing material assets"); }
void MainWindow::ImportMeshAsset() { NotAvailable("Importing mesh assets"); }
void MainWindow::SlotImportCamera() { NotAvailable("Importing a camera from FBX"); }
void MainWindow::SlotExport(bool bSelected) { NotAvailable(bSelected ? "Exporting the selection" : "File > Export mesh"); }
void MainWindow::SlotExportSelected() { SlotExport(true); }
void MainWindow::SlotExportViz()
{
    CTreeDocument* pTree = FindCurrentTreeWindow();
    if (pTree == nullptr)
        return;
    // The options keep their last values (the options dialog is not built yet).
    QSettings settings;
    const int nNameSource = settings.value(QStringLiteral("WorldExport_NameSource"), 0).toInt();
    const int nTiles = settings.value(QStringLiteral("WorldExport_Tile"), 1).toInt();
    const int nFormat = settings.value(QStringLiteral("WorldExport_Format"), 0).toInt();
    const QString filter = nFormat == 1 ? QStringLiteral("Sylvaform Forest Files (*.vxf);;All Files (*.*);;")
                                        : QStringLiteral("Sylvaform World Building Files - ASCII (*.vwa);;All Files (*.*);;");
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export World Building Data"), QString(), filter);
    if (path.isEmpty())
        return;
    pTree->GetModel().ExportWorldBuilding(path.toStdString(), nNameSource, nTiles, nFormat);
    settings.setValue(QStringLiteral("WorldExport_NameSource"), nNameSource);
    settings.setValue(QStringLiteral("WorldExport_Tile"), nTiles);
    settings.setValue(QStringLiteral("WorldExport_Format"), nFormat);
}
void MainWindow::SlotGameExport() { NotAvailable("Exporting to a game engine"); }
void MainWindow::SlotRenderPhoto() { NotAvailable("Rendering a photo"); }
void MainWindow::SlotScreenshot() { NotAvailable("Exporting an image"); }
void MainWindow::SlotExportMaterial() { NotAvailable("Exporting a material"); }
void MainWindow::SlotImageSequence() { NotAvailable("Exporting an image sequence"); }

// ---- Edit ----

void MainWindow::SlotUndo()
{
    CTreeDocument* pTree = FindCurrentTreeWindow();
    if (pTree == nullptr)
        return;
    pTree->Undo();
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

void MainWindow::slotPreferences(int) { NotAvailable("The preferences dialog"); }

// ---- Tools ----

void MainWindow::SlotGenerateCollsionPrimitives() { NotAvailable("Generating collision primitives"); }

void MainWindow::SlotComputeAmbientOcclusion()
{
    if (FindCurrentTreeWindow() != nullptr)
        NotAvailable("Ambient occlusion");
}

void MainWindow::SlotClearAmbientOcclusion()
{
    if (FindCurrentTreeWindow() != nullptr)
        NotAvailable("Ambient occlusion");
}

void MainWindow::CreateCollectionFromSelection() { NotAvailable("Making a collection from the selection"); }
void MainWindow::SlotArbitrarySceneScale() { NotAvailable("Arbitrary scene scale"); }
void MainWindow::SlotSceneUnitConversion() { NotAvailable("Scene unit conversion"); }
void MainWindow::SlotWindWizard() { NotAvailable("The wind wizard"); }
void MainWindow::SlotGrowthWizard() { NotAvailable("The growth wizard"); }
void MainWindow::SlotRemoveUnusedAssets() { NotAvailable("Removing unused assets"); }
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

void MainWindow::ResetLayout()
{
    SLumQuestion question;
    question.m_sTitle = "Reset layout";
    question.m_sText = "Put the docks back where they are at the first start?";
    question.m_sInformativeText = "The default layout shows at the next start of the program.";
    question.m_vButtons = {"Reset", "Cancel"};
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
    const QString text = m_pwSearchHelp->text().trimmed();
    if (text.isEmpty())
        return;
    OpenUrl(SettingText("Help/DocumentationServer", "https://docs.sylvaform.example") +
            QStringLiteral("/dadedor/doku.php?do=search&id=") + QString::fromUtf8(QUrl::toPercentEncoding(text)));
}

void MainWindow::SlotVideoTutorials() { OpenUrl(SettingText(kVideoTutorials.m_pszKey, kVideoTutorials.m_pszDefault)); }
void MainWindow::CheckForUpdates(bool) { NotAvailable("Checking for updates"); }

void MainWindow::SlotAbout()
{
    SLumQuestion question;
    question.m_sTitle = "About Sylvaform Dadedor";
    question.m_sText = m_strProductText;
    question.m_sInformativeText = std::string("Procedural modelling of trees and plants. Qt ") + qVersion() + ".";
    question.m_vButtons = {"OK"};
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
