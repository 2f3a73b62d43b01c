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
        if (how == "Esc")
            QTest::keyClick(&window, Qt::Key_Escape);
        else if (how == "F11")
            QTest::keyClick(&window, Qt::Key_F11);
        else
            window.Form().Action("actionFullscreen_no_bars")->trigger();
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
    pView->setFocus();
    QTest::qWait(100);
    QTest::keyClick(pView, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.MdiArea()->subWindowList().size() == 1; }, 5000));
    EXPECT_EQ(Titles(window).size(), 1u);
}

}  // namespace
