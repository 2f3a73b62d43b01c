// The export panel of the interactive program: it shows during an export, its Cancel fails the
// export without leaving a file, the next export is not cancelled, and the window's timers stay
// still while the export pumps events.
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include "dadedor/dialogs/ProgressDialog.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

namespace
{
class ExportProgressTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        UseSettingsFolder(PathOf("config"));
        CancelPendingAnswers();
        ResetProcessRandomState();
        CApplication::SetUpIdentity();
        QSettings settings;
        settings.setValue(QStringLiteral("MainWindow/Maximized"), false);
    }
    void TearDown() override
    {
        CExportManager::GetInstance()->SetPollHook(nullptr);
        SylvaFileTest::TearDown();
    }
    static SExportSettings ObjSettings(CTreeModel& model, const std::string& path)
    {
        CExportMeshOptions options;
        options.SetFormat(&model, path);
        return options.GetSettings();
    }
};
}  // namespace

TEST_F(ExportProgressTest, CancelFailsTheExportAndTheNextOneRuns)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CTreeDocument document;
    ASSERT_TRUE(document.Load(SampleModel("large_tree.vpm")));
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(model.Compute());

    CExportManager& manager = *CExportManager::GetInstance();
    auto* pPanel = dynamic_cast<CExportProgressDialog*>(manager.GetProgressPanel());
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(pPanel->parentWidget(), &window);

    // At the third poll: the panel shows the export; timers asked for now fire but their
    // passes do nothing; Cancel.
    int nPolls = 0;
    bool bShown = false;
    bool bTimersFired = false;
    int nIdleDelta = -1, nDrawDelta = -1;
    manager.SetPollHook([&] {
        if (++nPolls != 3)
            return;
        bShown = pPanel->isVisible() && manager.IsExporting();
        const int nIdle = window.IdlePassCount(), nDraw = window.DrawPassCount();
        window.RequestIdle(1.0f);
        window.RequestIdleDraw(1.0f);
        bTimersFired = WaitForTimersDue(1);
        nIdleDelta = window.IdlePassCount() - nIdle;
        nDrawDelta = window.DrawPassCount() - nDraw;
        QTest::mouseClick(pPanel->CancelButton(), Qt::LeftButton);
    });
    const std::string target = PathOf("tree.obj");
    EXPECT_FALSE(manager.Export(&model, ObjSettings(model, target), QString::fromStdString(target)));
    EXPECT_GE(nPolls, 3);
    EXPECT_TRUE(bShown);
    EXPECT_TRUE(bTimersFired);
    EXPECT_EQ(nIdleDelta, 0);
    EXPECT_EQ(nDrawDelta, 0);
    EXPECT_FALSE(pPanel->isVisible());
    EXPECT_FALSE(manager.IsExporting());
    // No file and no temporary file: the material files are put in place only with the mesh.
    const std::vector<std::string> expected = {"config"};
    EXPECT_EQ(Listing(), expected);

    // The next export starts uncancelled and writes its file; the timers run again afterwards.
    manager.SetPollHook(nullptr);
    EXPECT_TRUE(manager.Export(&model, ObjSettings(model, target), QString::fromStdString(target)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(target)));
    const int nIdle = window.IdlePassCount();
    window.RequestIdle(1.0f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.IdlePassCount() > nIdle; }, 30000));
}
