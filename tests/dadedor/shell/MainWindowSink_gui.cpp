/*
 * Drives the main window in batch mode, where it stands in as message sink, id source and update
 * target with nothing on screen. Each test gets its own settings folder first, then constructs a
 * window and calls it directly. Messages are checked through captured stdout, requests through the
 * pass counters.
 */
#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>

#include "dadedor/shell/MainWindow.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

// The window reads and writes settings: a settings folder of the test's own.
class MainWindowSinkTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        UseSettingsFolder(PathOf("config"));
        // An answer left queued by an earlier test must not reach a dialog of this one.
        CancelPendingAnswers();
    }
};

TEST_F(MainWindowSinkTest, BatchModePrintsErrorsAndWarningsAsCommandLineLines)
{
    MainWindow window(true);  // the recording services stay registered
    testing::internal::CaptureStdout();
    window.OutputMessage("<warning>Trunk - dropped\n<flush>");
    window.OutputMessage("plain text is dropped\n");
    window.OutputMessage("<error>Trunk - no template node\n<flush>");
    // An alert is printed under the error label, and the text after the tag keeps its leading
    // space.
    window.OutputMessage("<alert> Meshes cannot be dropped.\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "<sylvaform warning>Trunk - dropped\n<sylvaform error>Trunk - no template node\n"
              "<sylvaform error> Meshes cannot be dropped.\n");
    EXPECT_TRUE(window.IsBatchMode());
}

TEST_F(MainWindowSinkTest, UniqueIdsAreNewGuids)
{
    MainWindow window(true);
    LumGuid a, b;
    window.NewUniqueId(a);
    window.NewUniqueId(b);
    EXPECT_FALSE(a.IsNull());
    EXPECT_NE(a, b);
    EXPECT_EQ(QUuid::createUuid().version(), QUuid::Random);
}

// Batch mode builds no form and shows nothing; requests start no pass.
TEST_F(MainWindowSinkTest, BatchModeShowsNothingAndRequestsDoNothing)
{
    MainWindow window(false, true);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Dock("dockOutput"), nullptr);
    EXPECT_EQ(window.MdiArea(), nullptr);
    window.RequestUpdate();
    window.RequestPropertyBarRefresh(true, false);
    window.SceneChanged(true);
    window.SaveAndExit();
    // Two rounds let a queued pass run, and also one queued by the first round, before the
    // counters are read.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.IdlePassCount(), 0);
    EXPECT_EQ(window.DrawPassCount(), 0);
    // No answer is queued here: the call has to return true without asking.
    EXPECT_TRUE(window.ConfirmNodeEditLoss(3));
    EXPECT_EQ(window.FindCurrentTreeWindow(), nullptr);
}

} // namespace
