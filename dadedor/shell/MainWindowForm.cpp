/*
 * Builds the widgets of a main window in one pass and keeps pointers to them for the rest of the
 * window code. The menu entries come from a static table: a loop turns each row into a QAction,
 * appends it to the menu the row names and files it in a map under its object name. Action() reads
 * that map, so code elsewhere reaches an entry by string and not by a member. The map is filled by
 * setupUi, so before that call every lookup gives null, and the Exit connection at the end of
 * setupUi depends on the loop having run.
 */
#include "dadedor/shell/MainWindowForm.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>

#include "dadedor/generation_editor/GenerationEditorDockWidget.h"
#include "dadedor/shell/ConsoleView.h"

namespace {

// The values count from 0 and serve as indexes into apMenus in setupUi, so the order here and the
// order of that array have to change together. File is 0 and picks menuFile; Help is 4 and picks
// menuHelp.
enum class EMenu
{
    File,
    Edit,
    Tools,
    Window,
    Help,
};

// One menu entry. Rows are appended in table order, so moving a row moves the entry inside its
// menu; the order of rows that belong to different menus has no effect.
struct SFormAction
{
    // Becomes both the QObject name and the key in m_mapActions, so it must be unique. With a
    // duplicate, both entries would show in the menu but the map would keep only the later one.
    const char* m_pszName;
    // Read as UTF-8. An ampersand marks the letter after it as the keyboard mnemonic.
    const char* m_pszText;
    // Must not be null, because setupUi reads the first character to see whether there is a
    // shortcut.
    const char* m_pszShortcut;  // empty: none
    EMenu m_eMenu;
    // Ignored while the menu is still empty, so a menu cannot begin with a separator.
    bool m_bSeparatorBefore;
    // Gives the entry an on/off state that the menu shows as a check mark.
    bool m_bCheckable;
};

// The menu actions in menu order. The recent-file entries are a sub-menu of their own, placed
// after "&Open...".
const SFormAction kActions[] = {
    {"actionNew", "&New", "Ctrl+N", EMenu::File, false, false},
    {"actionNew_from_Sketch", "New from Sketch...", "", EMenu::File, false, false},
    {"actionOpen", "&Open...", "Ctrl+O", EMenu::File, false, false},
    {"actionClose", "&Close", "Ctrl+W", EMenu::File, false, false},
    {"actionSave", "&Save", "Ctrl+S", EMenu::File, true, false},
    {"actionSaveIncremental", "Sa&ve incremental", "", EMenu::File, false, false},
    {"actionSaveAs", "S&ave as...", "Ctrl+Shift+S", EMenu::File, false, false},
    {"actionSaveAsWithAssets", "Save as &with assets...", "Ctrl+Alt+Shift+S", EMenu::File, false, false},
    {"actionImport_material_asset", "Import material asset...", "", EMenu::File, true, false},
    {"actionImport_mesh_asset", "Import mesh asset...", "", EMenu::File, false, false},
    {"actionImport_camera_from_FBX", "Import camera from FBX...", "", EMenu::File, false, false},
    {"actionImport_cameras_from_FBX", "Import cameras from FBX", "", EMenu::File, false, false},
    {"actionExport", "&Export mesh...", "Ctrl+E", EMenu::File, true, false},
    {"actionExportSelected", "Ex&port selected as mesh...", "", EMenu::File, false, false},
    {"actionExport_world_building_data", "Export world building data...", "", EMenu::File, false, false},
    {"actionRender_photo", "Render photo...", "F9", EMenu::File, true, false},
    {"actionExport_image", "Export image...", "", EMenu::File, false, false},
    {"actionExport_material", "Export material...", "F10", EMenu::File, false, false},
    {"actionExport_image_sequence", "Export image sequence...", "", EMenu::File, false, false},
    {"actionExit", "E&xit", "", EMenu::File, true, false},

    {"actionUndo", "&Undo", "Ctrl+Z", EMenu::Edit, false, false},
    {"actionRedo", "&Redo", "Ctrl+Y", EMenu::Edit, false, false},
    {"actionUndo_selection", "U&ndo selection", "Alt+Z", EMenu::Edit, true, false},
    {"actionRedo_selection", "R&edo selection", "Alt+Y", EMenu::Edit, false, false},
    {"actionPreferences", "&Preferences...", "", EMenu::Edit, true, false},

    {"actionGenerate_collision_primitives", "&Generate collision primitives...", "", EMenu::Tools, false, false},
    {"actionCompute_ambient_occlusion", "&Render ambient occlusion", "O", EMenu::Tools, true, false},
    {"actionClear_ambient_occlusion", "C&lear ambient occlusion", "", EMenu::Tools, false, false},
    {"actionCreate_collection_from_selection", "Cr&eate collection from selection", "", EMenu::Tools, true, false},
    {"actionRemove_unused_assets", "Remove unused assets", "", EMenu::Tools, false, false},
    {"actionReset_lightmap_scalars", "Reset lightmap scalars", "", EMenu::Tools, false, false},
    {"actionSwitch_to_Substances_where_possible", "Switch to Substances where possible", "", EMenu::Tools, false,
     false},
    {"actionArbitrary_scene_scale", "&Arbitrary scene scale...", "", EMenu::Tools, true, false},
    {"actionScene_unit_conversion", "&Scene unit conversion...", "", EMenu::Tools, false, false},
    {"actionWind_wizard", "Wind wizard...", "", EMenu::Tools, true, false},
    {"actionGrowth_wizard", "Growth wizard...", "", EMenu::Tools, false, false},
    {"actionCompile_tree", "Compile for real-time...", "", EMenu::Tools, true, false},
    {"actionSimplify", "Simplify", "", EMenu::Tools, true, false},

    {"actionEdit_Tree_Window_properties", "Edit Tree Window properties...", "", EMenu::Window, false, false},
    {"actionGeneration_editor", "&Generation editor", "", EMenu::Window, true, true},
    {"actionProperties", "&Properties", "", EMenu::Window, false, true},
    {"actionMaterials", "&Materials", "", EMenu::Window, false, true},
    {"actionMaterial_sets", "Material sets", "", EMenu::Window, false, true},
    {"actionMeshes", "M&eshes", "", EMenu::Window, false, true},
    {"actionMasks", "M&asks", "", EMenu::Window, false, true},
    {"actionDisplacements", "&Displacements", "", EMenu::Window, false, true},
    {"actionOutput", "&Output", "", EMenu::Window, false, true},
    {"actionTimeline", "Timeline", "", EMenu::Window, false, true},
    {"actionCascade", "&Cascade tree windows", "", EMenu::Window, true, false},
    {"actionTile", "&Tile tree windows", "", EMenu::Window, false, false},
    {"actionNormal", "Normal", "", EMenu::Window, true, true},
    {"actionFullscreen_2", "Full screen", "", EMenu::Window, false, true},
    {"actionFullscreen_no_bars", "Full screen, no bars", "", EMenu::Window, false, true},
    {"m_pwMenuResetLayout", "&Reset layout...", "", EMenu::Window, true, false},

    {"actionUser_manual", "&User manual...", "F1", EMenu::Help, false, false},
    {"actionVideo_tutorials", "Video tutorials...", "", EMenu::Help, false, false},
    {"actionCheck_for_updates", "&Check for updates...", "", EMenu::Help, true, false},
    {"actionShop_for_tree_models_2", "&Shop for models...", "", EMenu::Help, true, false},
    {"actionSupport_for_UE4_integration_issues", "Support for UE4 integration issues...", "", EMenu::Help, false,
     false},
    {"actionSupport_for_modeling_issues", "Support for modeling issues...", "", EMenu::Help, false, false},
    {"actionFollow_us_on_Twitter_2", "Follow us on Twitter...", "", EMenu::Help, true, false},
    {"actionYouTube_channel_2", "YouTube channel...", "", EMenu::Help, false, false},
    {"actionFacebook_2", "Facebook...", "", EMenu::Help, false, false},
    {"actionSylvaform_com", "Sylvaform web site...", "", EMenu::Help, false, false},
    {"actionAbout_Sylvaform_Dadedor", "&About Sylvaform Dadedor...", "", EMenu::Help, true, false},
};

} // namespace

// Meant to run once for a form. A second call would create a second set of widgets and actions and
// point the members and the map at the new ones, while the first set stayed alive under its
// window.
void Ui_MainWindow::setupUi(QMainWindow* pWindow)
{
    // Object names are set on the window, menus, docks and actions because Qt finds objects by
    // them: findChild and style sheets use them, and saveState identifies docks by name. Renaming
    // a dock means that a saved layout no longer matches it.
    pWindow->setObjectName(QStringLiteral("MainWindow"));
    pWindow->setWindowTitle(QStringLiteral("Sylvaform Dadedor"));
    pWindow->resize(1280, 800);

    menubar = new QMenuBar(pWindow);
    menubar->setObjectName(QStringLiteral("menubar"));
    menuFile = menubar->addMenu(QStringLiteral("&File"));
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuEdit = menubar->addMenu(QStringLiteral("&Edit"));
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    menuTools = menubar->addMenu(QStringLiteral("&Tools"));
    menuTools->setObjectName(QStringLiteral("menuTools"));
    menuWindow = menubar->addMenu(QStringLiteral("&Window"));
    menuWindow->setObjectName(QStringLiteral("menuWindow"));
    menuHelp = menubar->addMenu(QStringLiteral("&Help"));
    menuHelp->setObjectName(QStringLiteral("menuHelp"));

    // Made apart from the menu bar, since it is not a top-level menu. Its place in the File menu
    // is only known once the loop reaches "actionOpen".
    menuRecentFiles = new QMenu(QStringLiteral("&Recent files"), pWindow);
    menuRecentFiles->setObjectName(QStringLiteral("menuRecentFiles"));
    // A QMenu carries one action that stands for it in a parent menu. Registering that action by
    // hand makes the sub-menu available through Action() like the table's entries, for instance to
    // disable it.
    QAction* pRecent = menuRecentFiles->menuAction();
    pRecent->setObjectName(QStringLiteral("actionRecentFiles"));
    m_mapActions["actionRecentFiles"] = pRecent;

    // Indexed by EMenu, so the order must be that of the enum.
    QMenu* const apMenus[] = {menuFile, menuEdit, menuTools, menuWindow, menuHelp};
    for (const SFormAction& row : kActions)
    {
        // The window is the parent and deletes the action; adding an action to a menu does not
        // transfer ownership.
        auto* pAction = new QAction(QString::fromUtf8(row.m_pszText), pWindow);
        pAction->setObjectName(QString::fromUtf8(row.m_pszName));
        if (*row.m_pszShortcut != '\0')
            pAction->setShortcut(QKeySequence(QString::fromUtf8(row.m_pszShortcut)));
        pAction->setCheckable(row.m_bCheckable);
        // No range check is made, so a new EMenu value needs its menu in apMenus first.
        QMenu* pMenu = apMenus[static_cast<int>(row.m_eMenu)];
        // For "actionSave" the File menu already holds New, New from Sketch, Open, the recent
        // files and Close, so a line is drawn between Close and Save.
        if (row.m_bSeparatorBefore && !pMenu->isEmpty())
            pMenu->addSeparator();
        pMenu->addAction(pAction);
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address. If the "actionOpen" row is renamed, the recent-files sub-menu is
        // created but appears in no menu.
        if (std::string(row.m_pszName) == "actionOpen")
            pMenu->addAction(pRecent);
        m_mapActions[row.m_pszName] = pAction;
    }

    mdiArea = new QMdiArea(pWindow);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // The main window takes ownership of its central widget and deletes it when another one is
    // set, so mdiArea must not be used after such a replacement.
    pWindow->setCentralWidget(mdiArea);

    // The member is declared as a plain QDockWidget pointer, but the object is the derived class.
    // MainWindow::GenerationDock relies on that when it casts the pointer back.
    dockGenerationEditor = new CGenerationEditorDockWidget(pWindow);
    dockGenerationEditor->setObjectName(QStringLiteral("dockGenerationEditor"));
    dockGenerationEditor->setAcceptDrops(true);
    auto* pEditorContent = new QWidget(dockGenerationEditor);
    pEditorContent->setObjectName(QStringLiteral("dockWidgetContents_3"));
    // Drops are enabled on the content as well as on the dock, so a drag over the inner area is
    // offered to the content widget first.
    pEditorContent->setAcceptDrops(true);
    // Keeps the user from shrinking the dock's content below 260 by 260 pixels.
    pEditorContent->setMinimumSize(260, 260);
    dockGenerationEditor->setWidget(pEditorContent);
    dockGenerationEditor->setWindowTitle(QStringLiteral("Generation"));
    pWindow->addDockWidget(Qt::LeftDockWidgetArea, dockGenerationEditor);

    dockOutput = new QDockWidget(QStringLiteral("Output"), pWindow);
    dockOutput->setObjectName(QStringLiteral("dockOutput"));
    textOutput = new CConsoleView(dockOutput);
    textOutput->setObjectName(QStringLiteral("textOutput"));
    dockOutput->setWidget(textOutput);
    pWindow->addDockWidget(Qt::BottomDockWidgetArea, dockOutput);

    statusbar = new QStatusBar(pWindow);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    pWindow->setStatusBar(statusbar);

    // Must come after the loop, since Action() would return null before it. It also returns null
    // if the table row is renamed; the code would still compile, but the connection would fail at
    // run time and Exit would do nothing. Going through close() sends a close event, so the window
    // can still refuse to close.
    QObject::connect(Action("actionExit"), &QAction::triggered, pWindow, &QMainWindow::close);
}

// The match is exact and case-sensitive. Using find() instead of the index operator keeps the
// method const and avoids adding a null entry for an unknown name.
QAction* Ui_MainWindow::Action(const std::string& objectName) const
{
    const auto it = m_mapActions.find(objectName);
    return it == m_mapActions.end() ? nullptr : it->second;
}
