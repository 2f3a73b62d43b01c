#pragma once
// The form of the main window: its menu actions (object name, text, shortcut and menu, from one
// table), the menus, the output dock with the console view, the generation-editor dock, the
// status bar and a plain MDI area that the window replaces by its own. "E&xit" is connected
// to close(). The form owns nothing: every object is a child of the window it is set up on.
#include <map>
#include <string>

class CConsoleView;
class QAction;
class QDockWidget;
class QMainWindow;
class QMdiArea;
class QMenu;
class QMenuBar;
class QStatusBar;

class Ui_MainWindow
{
public:
    void setupUi(QMainWindow* pWindow);

    // The action with that object name; null for a name the form does not have.
    QAction* Action(const std::string& objectName) const;
    const std::map<std::string, QAction*>& Actions() const { return m_mapActions; }

    QMenuBar* menubar = nullptr;
    QMenu* menuFile = nullptr;
    QMenu* menuRecentFiles = nullptr;
    QMenu* menuEdit = nullptr;
    QMenu* menuTools = nullptr;
    QMenu* menuWindow = nullptr;
    QMenu* menuHelp = nullptr;
    QMdiArea* mdiArea = nullptr;
    QDockWidget* dockOutput = nullptr;
    CConsoleView* textOutput = nullptr;
    QDockWidget* dockGenerationEditor = nullptr;
    QStatusBar* statusbar = nullptr;

private:
    std::map<std::string, QAction*> m_mapActions;
};
