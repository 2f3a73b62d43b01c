// Construction of the main window, its docks and the wiring of its menu actions.
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/SplineEditorDialog.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/property_ui/ScrollableToolbox.h"

#include <algorithm>
#include <iterator>

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTabBar>

#include "dadedor/3d_display_system/Projection.h"
#include "dadedor/asset_panes/AssetDisplacementPane.h"
#include "dadedor/asset_panes/AssetMaskPane.h"
#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/asset_panes/AssetMaterialSetPane.h"
#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/dialogs/ProgressDialog.h"
#include "dadedor/dialogs/WindWizardDialog.h"
#include "dadedor/wind/WindWizard.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/generation_editor/GenerationEditorDockWidget.h"
#include "dadedor/exporters/TreeGeometryCustomExporter.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/shell/ExportSummaryDialog.h"
#include "dadedor/shell/ConsoleView.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/shell/VersionStrings.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "lumcommon_source/gl/LumTexture.h"
#include "lumcommon_source/gl/LumTextureText.h"
#include "runtime_core/WindStateMgr.h"

namespace {

// Docks the window makes itself, by object name (the saved layout finds each dock by it).
constexpr const char* kPropertyBarName = "dockPropertyBar";
constexpr const char* kTimelineName = "dockTimeline";

// New models take the node budget of the user's settings.
void ApplyNodeBudget(const SAppPreferences& prefs)
{
    CTreeModel::SNodeBudget budget;
    budget.m_uMaxChildren = static_cast<size_t>(std::max(prefs.m_nMaxChildrenPerNode, 1));
    budget.m_uMaxNodes = static_cast<size_t>(std::max(prefs.m_nMaxNodesPerModel, 1));
    CTreeModel::SetDefaultNodeBudget(budget);
}

// The window whose current tree window FBX camera panes look through (GUI thread only).
MainWindow* g_pCameraSceneWindow = nullptr;

} // namespace

MainWindow::MainWindow(bool bInteractive, bool bOfferStartDialog, QWidget* pParent)
    : QMainWindow(pParent), LumSysApp(this), m_bBatchMode(!bInteractive)
{
    std::string version;
    BuildVersionStrings(version, m_strProductText, m_strEditionText);
    setAcceptDrops(true);
    setUnifiedTitleAndToolBarOnMac(true);
    // FBX camera panes look through the current tree window's camera file.
    g_pCameraSceneWindow = this;
    CFbxCamera::SetSceneLookup(
        []() { return g_pCameraSceneWindow != nullptr ? g_pCameraSceneWindow->GetFbxCameraScene() : nullptr; });

    m_pIdleTimer = new QTimer(this);
    m_pIdleTimer->setSingleShot(true);
    connect(m_pIdleTimer, &QTimer::timeout, this, &MainWindow::OnIdle);
    m_pDrawTimer = new QTimer(this);
    m_pDrawTimer->setSingleShot(true);
    connect(m_pDrawTimer, &QTimer::timeout, this, &MainWindow::OnIdleDraw);
    m_StartTimer.Start();
    m_strAppFolder = QCoreApplication::applicationDirPath().toStdString();
    while (m_strAppFolder.size() > 1 && m_strAppFolder.back() == '/')
        m_strAppFolder.pop_back();
    // The run-time wind code reports its failed checks through the message sink as well.
    CWindStateMgr::SetAssertHandler(&LumAssertFailed);
    LoadCustomExporters();
    {
        // The budget holds in command-line exports too.
        QSettings settings;
        SAppPreferences prefs;
        prefs.Load(settings);
        ApplyNodeBudget(prefs);
    }
    if (!m_bBatchMode)
    {
        // The wind wizard's questions, modal like every dialog of the window.
        SetWindWizardService([this](SWindWizardAnswers& answers) {
            m_bInModalDialog = true;
            const bool bAccepted = RunWindWizardDialog(answers);
            m_bInModalDialog = false;
            return bAccepted;
        });
        CExportManager::GetInstance()->SetSummaryPresenter(
            [this](const std::string& text) { ShowExportSummaryDialog(this, text); });
        InstallExportProgressPanel(this);
        CExportManager::GetInstance()->SetImageFileChooser(
            [this](const std::string& caption, const std::string& filter, const std::string& suggested,
                   const std::string& selected) {
                QString chosen = QString::fromStdString(selected);
                return GetSaveFileName(this, tr(caption.c_str()), QString::fromStdString(filter),
                                       QString::fromStdString(suggested), nullptr, &chosen)
                    .toStdString();
            });
    }

    if (!m_bBatchMode)
        BuildWindow(bOfferStartDialog);
    m_bConstructing = false;
}

void MainWindow::ConnectDockAction(const char* pszAction, QDockWidget* pDock)
{
    if (QAction* pAction = m_ui.Action(pszAction))
        connect(pAction, &QAction::triggered, this, &MainWindow::SlotToggleVisibilityAndRaise);
    connect(pDock, &QDockWidget::visibilityChanged, this, &MainWindow::DockingBarsChanged);
}

void MainWindow::BuildWindow(bool bOfferStartDialog)
{
    // The form, with our MDI area in place of its own.
    m_ui.setupUi(this);
    delete m_ui.mdiArea;
    m_pMdiArea = new CMdiAreaWithImage(this);
    m_ui.mdiArea = m_pMdiArea;
    m_pMdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_pMdiArea->setFrameShape(QFrame::StyledPanel);
    m_pMdiArea->setViewMode(QMdiArea::TabbedView);
    m_pMdiArea->setDocumentMode(true);
    m_pMdiArea->setTabShape(QTabWidget::Rounded);
    m_pMdiArea->setTabPosition(QTabWidget::North);
    if (QTabBar* pTabs = m_pMdiArea->findChild<QTabBar*>())
    {
        pTabs->setTabsClosable(true);
        pTabs->setExpanding(false);
        pTabs->setDrawBase(false);
        connect(pTabs, &QTabBar::tabCloseRequested, this, &MainWindow::SlotCloseTab);
    }
    connect(m_pMdiArea, &CMdiAreaWithImage::OpenRequested, this, &MainWindow::fileOpen);
    setCentralWidget(m_pMdiArea);
    // The bottom-right corner belongs to the bottom area: the timeline, its only dock, runs to
    // the window's right edge when it shows (between the side columns its slider was a stub);
    // the left column keeps its height for the property bar.
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
    setWindowIcon(QIcon(QString::fromStdString(m_strAppFolder + "/../app_data/sylvaform.png")));

    QSettings settings;

    // The menu row: menus, then the help search box.
    auto* pRow = new QWidget(this);
    pRow->setObjectName(QStringLiteral("MenuWrapper"));
    auto* pRowLayout = new QHBoxLayout(pRow);
    pRowLayout->setContentsMargins(1, 1, 1, 1);
    pRowLayout->addWidget(m_ui.menubar, 1);
    pRowLayout->addWidget(new QLabel(QStringLiteral("Search Help:"), pRow));
    m_pwSearchHelp = new QLineEdit(pRow);
    m_pwSearchHelp->setObjectName(QStringLiteral("m_pwSearchHelp"));
    m_pwSearchHelp->setMinimumWidth(200);
    pRowLayout->addWidget(m_pwSearchHelp);
    setMenuWidget(pRow);
    connect(m_pwSearchHelp, &QLineEdit::returnPressed, this, &MainWindow::SearchHelp);

    // Left: the generation editor above the property bar. The shared GL context is a hidden
    // widget of its own, which the editor's view shares too (the label font's texture).
    m_ui.dockGenerationEditor->setFloating(false);
    addDockWidget(Qt::LeftDockWidgetArea, m_ui.dockGenerationEditor);
    CreateSharedGLWidget();
    if (CGenerationEditorDockWidget* pDock = GenerationDock())
        pDock->CreateEditor(GetGLFormat(), m_pSharedGLWidget);
    ConnectDockAction("actionGeneration_editor", m_ui.dockGenerationEditor);

    m_pPropertyBar = new CPropertyBar(this);
    m_pPropertyBar->setObjectName(QString::fromUtf8(kPropertyBarName));
    m_pPropertyBar->setFloating(false);
    m_pPropertyBar->SetGroupStacking(m_Preferences.m_bUseGroupStacking);
    m_pPropertyBar->GetToolbox()->SetGroupClickMode(m_Preferences.m_iGroupClick == 0);
    m_pPropertyBar->SetSelectionPruner([this](std::vector<LumPropertyContainer*>& vSelection) {
        // Objects that undo, redo or a deletion removed since the selection was taken.
        const std::vector<LumPropertyContainer*> vLive = CurrentSelectionForPropertyBar();
        std::vector<LumPropertyContainer*> vKept;
        for (LumPropertyContainer* pObject : vSelection)
            if (std::find(vLive.begin(), vLive.end(), pObject) != vLive.end())
                vKept.push_back(pObject);
        vSelection.swap(vKept);
    });
    splitDockWidget(m_ui.dockGenerationEditor, m_pPropertyBar, Qt::Vertical);
    ConnectDockAction("actionProperties", m_pPropertyBar);
    m_pCurveEditor = new CSplineEditorDialog(this);

    // Right: the material pane with the output console below it.
    InstallAssetPaneHost();
    m_pMaterialPane = new CAssetMaterialPane(this);
    m_pMaterialPane->setFloating(false);
    addDockWidget(Qt::RightDockWidgetArea, m_pMaterialPane);
    m_pMaterialPane->show();
    ConnectDockAction("actionMaterials", m_pMaterialPane);
    m_ui.dockOutput->setFixedHeight(250);
    splitDockWidget(m_pMaterialPane, m_ui.dockOutput, Qt::Vertical);
    m_ui.dockOutput->parentWidget()->resize(m_ui.dockOutput->parentWidget()->width(), 250);

    // The other asset panes tabbed behind the material pane.
    m_pMaterialSetPane = new CAssetMaterialSetPane(this);
    m_pMaterialSetPane->setFloating(false);
    tabifyDockWidget(m_pMaterialPane, m_pMaterialSetPane);
    m_pMaterialSetPane->show();
    ConnectDockAction("actionMaterial_sets", m_pMaterialSetPane);
    m_pMeshPane = new CAssetMeshPane(this);
    m_pMeshPane->setFloating(false);
    tabifyDockWidget(m_pMaterialPane, m_pMeshPane);
    m_pMeshPane->show();
    ConnectDockAction("actionMeshes", m_pMeshPane);
    m_pMaskPane = new CAssetMaskPane(this);
    m_pMaskPane->setFloating(false);
    tabifyDockWidget(m_pMaterialPane, m_pMaskPane);
    m_pMaskPane->show();
    ConnectDockAction("actionMasks", m_pMaskPane);
    m_pDisplacementPane = new CAssetDisplacementPane(this);
    m_pDisplacementPane->setFloating(false);
    tabifyDockWidget(m_pMaterialPane, m_pDisplacementPane);
    m_pDisplacementPane->show();
    ConnectDockAction("actionDisplacements", m_pDisplacementPane);
    m_pMaterialPane->raise();

    // Bottom: the timeline, hidden.
    m_pTimeline = new CTimelineDockWidget(this);
    m_pTimeline->setObjectName(QString::fromUtf8(kTimelineName));
    // Below the view and the right column (in the right column it had a third of the width
    // and a slider too short to scrub).
    addDockWidget(Qt::BottomDockWidgetArea, m_pTimeline);
    m_pTimeline->hide();
    connect(m_pTimeline, &QDockWidget::visibilityChanged, this, [this](bool bVisible) {
        if (bVisible)
            RequestDockFit();
    });

    connect(m_ui.Action("actionOutput"), &QAction::triggered, m_ui.dockOutput, &QDockWidget::setVisible);
    connect(m_ui.dockOutput, &QDockWidget::visibilityChanged, this, &MainWindow::DockingBarsChanged);
    connect(m_ui.Action("actionTimeline"), &QAction::triggered, m_pTimeline, &QDockWidget::setVisible);
    connect(m_pTimeline, &QDockWidget::visibilityChanged, this, &MainWindow::DockingBarsChanged);

    SlotChangeTheme(1);

    // The saved layout and size; on a first start the property bar takes the larger share of
    // the left side.
    const QByteArray savedState = settings.value(QStringLiteral("MainWindow/Geometry")).toByteArray();
    if (savedState.isEmpty())
        resizeDocks({m_ui.dockGenerationEditor, m_pPropertyBar}, {2, 3}, Qt::Vertical);
    restoreState(savedState, 0);
    // Without a stored size the window takes the screen's free area (the form's size, cut to
    // the console's height above, would be a strip on a desktop that does not maximise).
    const QRect screen = QGuiApplication::primaryScreen() != nullptr
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, width(), height());
    resize(settings.value(QStringLiteral("MainWindow/Width"), screen.width()).toInt(),
           settings.value(QStringLiteral("MainWindow/Height"), screen.height()).toInt());
    m_ui.dockGenerationEditor->show();
    if (settings.value(QStringLiteral("MainWindow/Maximized"), true).toBool())
        showMaximized();
    else
        show();
    QCoreApplication::processEvents();
    // The side columns take the widths of the stored layout, or on a first start widths of
    // their own (their contents' size hints, small with the program's font, would leave the
    // property bar a strip), as far as the window has room for them.
    if (!savedState.isEmpty())
        RememberDockWidths();
    FitDocksToWindow();
    // The console keeps its 250 until the first layout; then it takes any height.
    m_ui.dockOutput->setMinimumHeight(0);
    m_ui.dockOutput->setMaximumHeight(QWIDGETSIZE_MAX);

    m_Preferences.Load(settings);
    ApplyNodeBudget(m_Preferences);
    // The views turn mouse motion the way the stored preferences say from the first drag on.
    SetGlobalDisplayFlags(m_Preferences.m_bReversePanning, m_Preferences.m_bReverseRotating,
                          m_Preferences.m_bReverseZooming);
    SlotChangeTheme(1);
    SetThreadCount(true);
    StartAutosaveTimer();

    CreateActions();
    // The curve editor is a window of its own: undo and redo reach the model from there too.
    m_pCurveEditor->addAction(m_ui.Action("actionUndo"));
    m_pCurveEditor->addAction(m_ui.Action("actionRedo"));
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &MainWindow::WindowActivated);
    m_pMdiArea->setActivationOrder(QMdiArea::StackingOrder);
    OfferBackupRecovery();
    qApp->installEventFilter(this);
    OutputMessage(m_strGLDescription + "\n");
    OutputMessage("\nReady.\n");

    // Once the window is up: the start dialog is modal and belongs over it.
    if (bOfferStartDialog && settings.value(QStringLiteral("ShowNewOnStart"), true).toBool())
        QTimer::singleShot(0, this, &MainWindow::fileNew);
    SlotChangeTheme(1);
}

MainWindow::~MainWindow()
{
    m_bClosing = true;
    if (!m_bBatchMode)
        SetWindWizardService(nullptr);
    if (g_pCameraSceneWindow == this)
    {
        g_pCameraSceneWindow = nullptr;
        CFbxCamera::SetSceneLookup(nullptr);
    }
    if (m_bBatchMode)
        return;
    SetAssetPaneHost(nullptr);
    CExportManager::GetInstance()->SetSummaryPresenter(nullptr);
    CExportManager::GetInstance()->SetProgressPanelFactory(nullptr);
    CExportManager::GetInstance()->SetImageFileChooser(nullptr);
    qApp->removeEventFilter(this);
    // Children hidden by ~QWidget would otherwise reach slots of the half-destroyed window.
    for (QObject* pChild : findChildren<QObject*>())
        QObject::disconnect(pChild, nullptr, this, nullptr);
    // The sub-windows go while the window's members still exist (their documents may not).
    ShowModelInGenerationEditor(nullptr);
    if (m_pMdiArea != nullptr)
        qDeleteAll(m_pMdiArea->subWindowList());
    m_mapOpenTrees.clear();
    QSettings settings;
    if (!m_bLayoutReset)
        settings.setValue(QStringLiteral("MainWindow/Geometry"), saveState(0));
    const QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
    settings.setValue(QStringLiteral("MainWindow/Width"), size.width());
    settings.setValue(QStringLiteral("MainWindow/Height"), size.height());
    settings.setValue(QStringLiteral("MainWindow/Maximized"), isMaximized());
    m_Preferences.Save(settings);
    // Messages sent while the docks go (and after) print on standard output.
    m_ui.textOutput = nullptr;
    delete m_pSizeAllCursor;
    delete m_pRotateCursor;
    // The label font and the cached textures live in the window's shared GL contexts, which go
    // with it.
    LumTextureText::ForgetFont();
    if (m_pSharedGLWidget != nullptr && m_pSharedGLWidget->isValid())
    {
        m_pSharedGLWidget->makeCurrent();
        LumTextureCache::PurgeAll(true);
    }
}

QDockWidget* MainWindow::Dock(const char* pszObjectName) const
{
    return findChild<QDockWidget*>(QString::fromUtf8(pszObjectName), Qt::FindDirectChildrenOnly);
}

void MainWindow::CreateActions()
{
    using Slot = void (MainWindow::*)();
    struct SCommand
    {
        const char* m_pszAction;
        Slot m_pSlot;
    };
    static const SCommand kCommands[] = {
        {"actionNew", &MainWindow::fileNew},
        {"actionNew_from_Sketch", &MainWindow::SlotNewFromSketch},
        {"actionOpen", &MainWindow::fileOpen},
        {"actionClose", &MainWindow::SlotClose},
        {"actionSave", &MainWindow::SlotSave},
        {"actionSaveIncremental", &MainWindow::SlotSaveIncremental},
        {"actionSaveAs", &MainWindow::SlotSaveAs},
        {"actionSaveAsWithAssets", &MainWindow::SlotSaveAsWithAssets},
        {"actionImport_material_asset", &MainWindow::ImportMaterialAsset},
        {"actionImport_mesh_asset", &MainWindow::ImportMeshAsset},
        {"actionImport_camera_from_FBX", &MainWindow::SlotImportCamera},
        {"actionImport_cameras_from_FBX", &MainWindow::SlotImportCamera},
        {"actionExportSelected", &MainWindow::SlotExportSelected},
        {"actionExport_world_building_data", &MainWindow::SlotExportViz},
        {"actionRender_photo", &MainWindow::SlotRenderPhoto},
        {"actionExport_image", &MainWindow::SlotScreenshot},
        {"actionExport_material", &MainWindow::SlotExportMaterial},
        {"actionExport_image_sequence", &MainWindow::SlotImageSequence},
        {"actionUndo", &MainWindow::SlotUndo},
        {"actionRedo", &MainWindow::SlotRedo},
        {"actionUndo_selection", &MainWindow::UndoSelection},
        {"actionRedo_selection", &MainWindow::RedoSelection},
        {"actionGenerate_collision_primitives", &MainWindow::SlotGenerateCollsionPrimitives},
        {"actionCompute_ambient_occlusion", &MainWindow::SlotComputeAmbientOcclusion},
        {"actionClear_ambient_occlusion", &MainWindow::SlotClearAmbientOcclusion},
        {"actionCreate_collection_from_selection", &MainWindow::CreateCollectionFromSelection},
        {"actionArbitrary_scene_scale", &MainWindow::SlotArbitrarySceneScale},
        {"actionScene_unit_conversion", &MainWindow::SlotSceneUnitConversion},
        {"actionWind_wizard", &MainWindow::SlotWindWizard},
        {"actionGrowth_wizard", &MainWindow::SlotGrowthWizard},
        {"actionSimplify", &MainWindow::SlotSimplify},
        {"actionRemove_unused_assets", &MainWindow::SlotRemoveUnusedAssets},
        {"actionReset_lightmap_scalars", &MainWindow::SlotResetLightmapScalars},
        {"actionEdit_Tree_Window_properties", &MainWindow::SlotShowWindowProperties},
        {"actionCascade", &MainWindow::Cascade},
        {"actionTile", &MainWindow::Tile},
        {"actionNormal", &MainWindow::ToggleFullscreen},
        {"actionFullscreen_2", &MainWindow::ToggleFullscreen},
        {"actionFullscreen_no_bars", &MainWindow::ToggleFullscreen},
        {"m_pwMenuResetLayout", &MainWindow::ResetLayout},
        {"actionUser_manual", &MainWindow::Help},
        {"actionVideo_tutorials", &MainWindow::SlotVideoTutorials},
        {"actionAbout_Sylvaform_Dadedor", &MainWindow::SlotAbout},
        {"actionShop_for_tree_models_2", &MainWindow::SlotShopForTrees},
        {"actionSupport_for_UE4_integration_issues", &MainWindow::SlotUE4Issues},
        {"actionSupport_for_modeling_issues", &MainWindow::SlotUE4ModelingIssues},
        {"actionFollow_us_on_Twitter_2", &MainWindow::SlotTwitter},
        {"actionYouTube_channel_2", &MainWindow::SlotYouTube},
        {"actionFacebook_2", &MainWindow::SlotFacebook},
        {"actionSylvaform_com", &MainWindow::SlotWebSite},
    };
    for (const SCommand& command : kCommands)
    {
        if (QAction* pAction = m_ui.Action(command.m_pszAction))
            connect(pAction, &QAction::triggered, this, command.m_pSlot);
    }
    // The commands with a defaulted argument run without it from the menus.
    connect(m_ui.Action("actionExport"), &QAction::triggered, this, [this] { SlotExport(false); });
    connect(m_ui.Action("actionPreferences"), &QAction::triggered, this, [this] { slotPreferences(0); });
    connect(m_ui.Action("actionCheck_for_updates"), &QAction::triggered, this, [this] { CheckForUpdates(false); });
    connect(m_ui.Action("actionCompile_tree"), &QAction::triggered, this, [this] { CompileTree(); });

    m_ui.Action("actionRedo")->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Y")),
                                             QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
    // Hidden, not removed: the action keeps its command and its enabled state (it has no
    // shortcut that hiding would switch off).
    m_ui.Action("actionExport_world_building_data")->setVisible(false);
    m_ui.Action("actionSwitch_to_Substances_where_possible")->setVisible(false);
    m_ui.Action("actionReset_lightmap_scalars")->setVisible(false);
    m_ui.Action("actionNormal")->setData(0);
    m_ui.Action("actionFullscreen_2")->setData(1);
    m_ui.Action("actionFullscreen_no_bars")->setData(2);

    const std::pair<const char*, const char*> aLinkIcons[] = {
        {"actionFollow_us_on_Twitter_2", "/../app_data/twitter.png"},
        {"actionYouTube_channel_2", "/../app_data/youtube.png"},
        {"actionSylvaform_com", "/../app_data/sylvaform.png"},
        {"actionFacebook_2", "/../app_data/facebook.png"},
    };
    for (const auto& link : aLinkIcons)
        m_ui.Action(link.first)->setIcon(QIcon(QString::fromStdString(m_strAppFolder + link.second)));
    // The simplification tool has no visible button in the generation editor's dock: the Tools
    // menu is its way in, with the dock button's icon and tip.
    QAction* pSimplify = m_ui.Action("actionSimplify");
    pSimplify->setIcon(QIcon(QString::fromStdString(m_strAppFolder + "/../app_data/Generation ToolBar/simplify.png")));
    pSimplify->setToolTip(QStringLiteral("Replace the selected generator and its descendants with images mapped to "
                                         "simple geometry.\nUse this tool to aggressively reduce polygon counts in "
                                         "the model."));
    pSimplify->setStatusTip(pSimplify->toolTip());
    for (const char* pszHidden : {"actionShop_for_tree_models_2", "actionSupport_for_UE4_integration_issues",
                                  "actionSupport_for_modeling_issues"})
        m_ui.Action(pszHidden)->setVisible(false);

    // Game-engine export entries, one per registered game exporter kind.
    QAction* pExport = m_ui.Action("actionExport");
    m_pGameExportAction = pExport;
    QStringList names;
    for (const QString& name : QString::fromStdString(GetGameExporterNames()).split(QLatin1Char(';')))
    {
        if (!name.isEmpty())
            names.append(name);
    }
    if (!names.isEmpty())
    {
        const bool bOne = names.size() == 1;
        const QString text = bOne ? QStringLiteral("Export to ") + names.front().trimmed() + QStringLiteral("...")
                                  : QStringLiteral("Export to game...");
        const int nData = bOne ? 0 : -1;
        auto* pGame = new QAction(text, this);
        pGame->setData(nData);
        connect(pGame, &QAction::triggered, this, &MainWindow::SlotGameExport);
        m_ui.menuFile->insertAction(pExport, pGame);
        auto* pQuick = new QAction(QStringLiteral("Quick ") + text.toLower(), this);
        pQuick->setData(nData);
        connect(pQuick, &QAction::triggered, this, &MainWindow::SlotGameExport);
        m_ui.menuFile->insertAction(pExport, pQuick);
        m_ui.menuFile->insertSeparator(pExport);
        pExport->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+E")));
        pGame->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
        m_pGameExportAction = pGame;
    }

    RebuildUndoMenu();
    UpdateRecentFileMenu();
}
