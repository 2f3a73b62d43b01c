// Ways out that a user looks for: full screen is left by Esc, F11 or the same command, and the
// menu comes back; Ctrl+W closes the current model also while the view has the focus; a sample
// opened from the installation is saved into the documents folder, never over itself.
#include <fstream>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenuBar>

#include "dadedor/shell/MainWindowForm.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/document/TreeDocument.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using WindowTrapsTest = ShellWindowTest;

TEST_F(WindowTrapsTest, FullScreenWithoutBarsIsLeftByEscF11OrTheSameCommand)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(window.menuWidget(), nullptr);
    const char* const exits[] = {"Esc", "F11", "command"};
    for (const char* exit : exits)
    {
        window.Form().Action("actionFullscreen_no_bars")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.menuWidget()->isHidden(); }, 10000)) << exit;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (window.windowState() & Qt::WindowFullScreen) != 0; }, 10000))
            << exit;
        const std::string how = exit;
        if (how == "command")
            window.Form().Action("actionFullscreen_no_bars")->trigger();
        // A key's shortcut needs the active window, which tests beside this one on the same
        // display may take away (a program another test starts may hold it for a while): asked
        // for again before each try, for up to a minute.
        const auto isFullScreen = [&] { return (window.windowState() & Qt::WindowFullScreen) != 0; };
        QElapsedTimer clock;
        clock.start();
        while (how != "command" && isFullScreen() && clock.elapsed() < 60000)
        {
            window.activateWindow();
            static_cast<void>(QTest::qWaitForWindowActive(&window, 2000));
            QTest::keyClick(&window, how == "Esc" ? Qt::Key_Escape : Qt::Key_F11);
            static_cast<void>(QTest::qWaitFor([&] { return !isFullScreen(); }, 1000));
        }
        static_cast<void>(QTest::qWaitFor([&] { return !window.menuWidget()->isHidden() && !isFullScreen(); }, 10000));
        EXPECT_FALSE(window.menuWidget()->isHidden()) << exit;
        EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen) << exit;
        EXPECT_TRUE(window.Form().Action("actionNormal")->isChecked()) << exit;
    }
    // Outside full screen Esc is left to the widgets.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
}

TEST_F(WindowTrapsTest, CtrlWClosesTheModelWhileTheViewHasTheFocus)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("one.vpm"), false));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("two.vpm"), false));
    ASSERT_EQ(window.MdiArea()->subWindowList().size(), 2);
    auto* pGroup = qobject_cast<CDisplaySystemGroupWidget*>(window.MdiArea()->currentSubWindow()->widget());
    ASSERT_NE(pGroup, nullptr);
    CDisplaySystemWidget* pView = pGroup->GlWidget();
    // A shortcut needs the active window; tests running beside this one on the same display may
    // take the activation away, so it is asked for again before each try.
    // A program another test starts may hold the activation for a while: keep asking for a minute.
    bool bClosed = false;
    QElapsedTimer clock;
    clock.start();
    while (!bClosed && clock.elapsed() < 60000)
    {
        window.activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(&window, 2000));
        pView->setFocus();
        QTest::qWait(100);
        QTest::keyClick(pView, Qt::Key_W, Qt::ControlModifier);
        bClosed = QTest::qWaitFor([&] { return window.MdiArea()->subWindowList().size() == 1; }, 1000);
    }
    EXPECT_TRUE(bClosed);
    EXPECT_EQ(Titles(window).size(), 1u);
}

TEST_F(WindowTrapsTest, BrowsedSamplesAreSavedIntoTheDocumentsFolder)
{
    const std::string docs = PathOf("docs");
    std::filesystem::create_directories(docs);
    std::filesystem::create_directories(PathOf("config"));
    std::ofstream(PathOf("config/user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"" << docs << "\"\n";
    const std::string sample = QCoreApplication::applicationDirPath().toStdString() + "/../samples/grass_clump.vpm";
    const std::string bytes = ReadFileBytes(sample);
    ASSERT_FALSE(bytes.empty());

    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // What the property bar's "Browse samples..." calls (its buttons reach the registered
    // services, which are the recording ones here).
    SFileDialogSeen opened;
    AnswerOpenDialog(QString::fromStdString(sample), &opened);
    window.BrowseSamples();
    EXPECT_TRUE(opened.m_bShown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.FindCurrentTreeWindow() != nullptr; }, 30000));
    CTreeDocument* pTree = window.FindCurrentTreeWindow();
    EXPECT_TRUE(window.IsInstalledSample(pTree->m_sFileName));
    pTree->SetModified(true);

    // The autosave copy goes to the data folder, not among the samples (the window answers
    // whether it is autosaving: the recording services are the registered ones here).
    RecordingSysApp::Get().m_fnIsAutosaving = [&window] { return window.IsAutosaving(); };
    window.SlotAutoSave();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(sample).parent_path() / "~grass_clump.vbk"));
    EXPECT_EQ(window.LiveBackupFiles().value(0).toStdString(), DataFolder() + "/~grass_clump.vbk");

    // Ctrl+S asks where to save, proposing the sample's name in the documents folder.
    // The answer is armed again before each try: an answer waits 20 s, and a try whose key
    // does not reach the window (no activation) would leave the next dialog unanswered. A
    // program another test starts may hold the activation for a while: keep trying for a minute.
    SFileDialogSeen seen;
    bool bSaved = false;
    QElapsedTimer clock;
    clock.start();
    while (!bSaved && clock.elapsed() < 60000)
    {
        window.activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(&window, 2000));
        CancelPendingAnswers();
        AnswerFileDialog(QString::fromStdString(docs + "/mine.vpm"), &seen);
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        bSaved = QTest::qWaitFor([&] { return std::filesystem::exists(docs + "/mine.vpm"); }, 5000);
    }
    EXPECT_TRUE(bSaved);
    EXPECT_TRUE(seen.m_bShown);
    EXPECT_EQ(seen.m_sDirectory.toStdString(), docs);
    EXPECT_EQ(seen.m_sFileName.toStdString(), "grass_clump.vpm");
    EXPECT_EQ(pTree->m_sFileName, docs + "/mine.vpm");
    EXPECT_EQ(ReadFileBytes(sample), bytes);
    EXPECT_EQ(Titles(window), std::vector<std::string>{"mine.vpm[*]"});
}

}  // namespace
