// Ways out that a user looks for: full screen is left by Esc, F11 or the same command, and the
// menu comes back; Ctrl+W closes the current model also while the view has the focus.
#include <QtWidgets/QAction>
#include <QtWidgets/QMenuBar>

#include "dadedor/shell/MainWindowForm.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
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
        QTest::qWait(200);
        ASSERT_TRUE(window.menuWidget()->isHidden()) << exit;
        ASSERT_TRUE(window.windowState() & Qt::WindowFullScreen) << exit;
        const std::string how = exit;
        if (how == "command")
            window.Form().Action("actionFullscreen_no_bars")->trigger();
        // A key's shortcut needs the active window, which tests beside this one on the same
        // display may take away: asked for again before each try.
        for (int nTry = 0; nTry < 5 && how != "command" && (window.windowState() & Qt::WindowFullScreen); ++nTry)
        {
            window.activateWindow();
            static_cast<void>(QTest::qWaitForWindowActive(&window, 2000));
            QTest::keyClick(&window, how == "Esc" ? Qt::Key_Escape : Qt::Key_F11);
            QTest::qWait(200);
        }
        QTest::qWait(200);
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
    bool bClosed = false;
    for (int nTry = 0; nTry < 5 && !bClosed; ++nTry)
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

}  // namespace
