// Opening model files into tree windows: the sub-window, its title and tooltip, the
// recent-file list and what a failed load or a template leaves behind. Each test runs in its
// own process with its own settings folder.
#include <QtCore/QFileInfo>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabBar>

#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using TreeWindowFilesTest = ShellWindowTest;

// Follows one load through the sub-window, the widgets inside it, the stored settings and the
// menu, then destroys the sub-window and checks that the main window has let go of the model.
TEST_F(TreeWindowFilesTest, OpenedModelGetsATitledTabTheRecentListAndItsFolder)
{
    MainWindow window(true, false);
    window.show();
    const std::string path = CopyOfSample("oak.vpm");
    ASSERT_TRUE(window.LoadModelFile(path, false));
    Wait(100);

    const QList<QMdiSubWindow*> subs = window.MdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 1);
    // windowTitle() returns the raw title, in which [*] is Qt's placeholder for the modified mark,
    // so the expected text holds it whether or not the model has changes.
    EXPECT_EQ(subs[0]->windowTitle().toStdString(), "oak.vpm[*]");
    EXPECT_TRUE(subs[0]->isMaximized());
    auto* pGroup = qobject_cast<CDisplaySystemGroupWidget*>(subs[0]->widget());
    ASSERT_NE(pGroup, nullptr);
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    // The link is checked from both ends: the view draws this tree, and the tree points back to
    // the same view.
    EXPECT_EQ(pGroup->GlWidget()->GetDisplaySystem(), pTree);
    EXPECT_EQ(pTree->m_pGLWidget, pGroup->GlWidget());
    EXPECT_FALSE(pTree->GetModel().GetGenerators().empty());
    EXPECT_GT(pGroup->GlWidget()->width(), 0);

    ASSERT_FALSE(RecentFiles().isEmpty());
    EXPECT_EQ(RecentFiles().front().toStdString(), path);
    // The folder is stored per file filter, without the file name: a model at /x/oak.vpm gives /x.
    EXPECT_EQ(QSettings().value(QStringLiteral("FilterDirectories/Sylvaform Model Files (*.vpm)")).toString(),
              QFileInfo(QString::fromStdString(path)).absolutePath());
    const QList<QAction*> recent = window.Form().menuRecentFiles->actions();
    ASSERT_FALSE(recent.isEmpty());
    // The full path travels in the action's data, so this check doesn't depend on how the entry is
    // worded.
    EXPECT_EQ(recent.front()->data().toString().toStdString(), path);

    // The sub-window owns the tree window: deleting it leaves no current model behind.
    delete subs[0];
    // subs, pGroup and pTree now hold dangling pointers, so the checks from here on ask the window
    // only.
    Wait(50);
    EXPECT_TRUE(window.MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(window.FindCurrentTreeWindow(), nullptr);
}

TEST_F(TreeWindowFilesTest, FailedLoadOpensNothingAndLeavesTheRecentList)
{
    MainWindow window(true, false);
    const std::string missing = PathOf("gone.vpm");
    const std::string broken = PathOf("broken.vpm");
    WriteFileBytes(broken, "not a model");
    // Written after the window is built, so the loads must work on the stored list. The missing
    // path stands in it twice: a failed load has to drop every occurrence of its own path and keep
    // the others, which leaves just /kept.vpm.
    QSettings().setValue(QStringLiteral("recentFileList"),
                         QStringList{QString::fromStdString(missing), QStringLiteral("/kept.vpm"),
                                     QString::fromStdString(missing), QString::fromStdString(broken)});
    EXPECT_FALSE(window.LoadModelFile(missing, false));
    EXPECT_FALSE(window.LoadModelFile(broken, false));
    EXPECT_TRUE(window.MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(window.FindCurrentTreeWindow(), nullptr);
    EXPECT_EQ(RecentFiles(), QStringList{QStringLiteral("/kept.vpm")});
}

TEST_F(TreeWindowFilesTest, TemplateOpensAsANewUnnamedModel)
{
    MainWindow window(true, false);
    window.show();
    // A list with one known entry shows that a template neither adds its path nor clears what is
    // there.
    QSettings().setValue(QStringLiteral("recentFileList"), QStringList{QStringLiteral("/a.vpm")});
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("template.vpm"), true));
    ASSERT_EQ(window.MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(window.MdiArea()->subWindowList()[0]->windowTitle().toStdString(), "New Sylvaform[*]");
    ASSERT_NE(window.FindCurrentTreeWindow(), nullptr);
    EXPECT_TRUE(window.FindCurrentTreeWindow()->m_sFileName.empty());
    EXPECT_EQ(window.FindCurrentTreeWindow()->GetName(), "New Sylvaform");
    EXPECT_EQ(RecentFiles(), QStringList{QStringLiteral("/a.vpm")});
}

// On the first run the start dialog offers the samples as recent models; once it is closed the
// File menu's "Recent files" lists the same models.
TEST_F(TreeWindowFilesTest, FirstRunRecentMenuListsWhatTheStartDialogOffered)
{
    MainWindow window(true, false);
    window.show();
    QAction* pRecent = window.Form().menuRecentFiles->menuAction();
    EXPECT_FALSE(pRecent->isEnabled()) << "nothing recent yet";
    QStringList offered;
    // The answer is set up before the action is triggered, because the dialog is modal and
    // trigger() returns only once it has closed. That also keeps the captured list alive while it
    // is filled.
    AnswerNextModal<CNewTreeDialog>([&offered](CNewTreeDialog* pDialog) {
        for (const COpenTreeButton* pButton : pDialog->RecentButtons())
            offered << pButton->property("filename").toString();
        // Rejecting opens no model, so the menu entries checked below can't come from a load.
        pDialog->reject();
    });
    window.Form().Action("actionNew")->trigger();
    // Without this check two empty lists would compare equal at the end.
    ASSERT_FALSE(offered.isEmpty()) << "the samples";
    EXPECT_TRUE(pRecent->isEnabled());
    QStringList listed;
    for (const QAction* pAction : window.Form().menuRecentFiles->actions())
        listed << pAction->data().toString();
    EXPECT_EQ(listed, offered);
}

// The recent-file list as a sequence of SetCurrentFile calls on one open tab.
TEST_F(TreeWindowFilesTest, RecentListMovesToTheFrontAndHoldsSixteen)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("first.vpm"), false));
    // Opening the tab put its own file in the list; removing the key lets the calls below start
    // from an empty one.
    QSettings().remove(QStringLiteral("recentFileList"));
    // Seventeen names for sixteen places, newest first: t16 ends up in front and t1 last.
    for (int i = 0; i < 17; ++i)
        window.SetCurrentFile("/trees/t" + std::to_string(i) + ".vpm");
    QStringList files = RecentFiles();
    ASSERT_EQ(files.size(), 16);
    EXPECT_EQ(files.front().toStdString(), "/trees/t16.vpm");
    EXPECT_EQ(files.back().toStdString(), "/trees/t1.vpm");  // t0 dropped

    window.SetCurrentFile("/trees/t5.vpm");
    files = RecentFiles();
    EXPECT_EQ(files.size(), 16);
    EXPECT_EQ(files.front().toStdString(), "/trees/t5.vpm");
    // The size alone would not reveal a duplicate, since a second t5 could push out the oldest
    // entry and still leave sixteen.
    EXPECT_EQ(files.count(QStringLiteral("/trees/t5.vpm")), 1);

    // Backslashes are stored as forward slashes, and the title takes only the part after the last
    // one.
    window.SetCurrentFile("C:\\trees\\old oak.vpm");
    EXPECT_EQ(RecentFiles().front().toStdString(), "C:/trees/old oak.vpm");
    QMdiSubWindow* pSub = window.MdiArea()->currentSubWindow();
    ASSERT_NE(pSub, nullptr);
    EXPECT_EQ(pSub->windowTitle().toStdString(), "old oak.vpm[*]");
    const QList<QTabBar*> bars = window.MdiArea()->findChildren<QTabBar*>();
    // The tooltip is compared only when exactly one tab bar is found under the area.
    if (bars.size() == 1)
    {
        EXPECT_EQ(bars[0]->tabToolTip(bars[0]->currentIndex()).toStdString(), "C:/trees/old oak.vpm");
    }

    // Clearing the name resets the title and the model's file name, while the recent list keeps
    // its entry.
    window.ClearCurrentFileName();
    EXPECT_EQ(pSub->windowTitle().toStdString(), "New Sylvaform[*]");
    EXPECT_TRUE(window.FindCurrentTreeWindow()->m_sFileName.empty());
    EXPECT_EQ(RecentFiles().front().toStdString(), "C:/trees/old oak.vpm");
}

} // namespace
