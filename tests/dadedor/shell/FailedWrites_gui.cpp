// Writes that fail in the window: a mesh export, with or without its summary, and a model save
// into a folder that cannot take the file each give an alert that names the file and the
// cause; the window shows an alert as a message box and a console line.
#include <QtCore/QDir>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMessageBox>

#include "dadedor/dialogs/ExportMeshDialog.h"
#include "dadedor/shell/ConsoleView.h"
#include "dadedor/shell/MainWindowForm.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using FailedWritesTest = ShellWindowTest;

// The alerts recorded so far.
std::vector<std::string> Alerts()
{
    std::vector<std::string> alerts;
    for (const std::string& message : RecordingSysApp::Get().Messages())
        if (message.rfind("<alert>", 0) == 0)
            alerts.push_back(message);
    return alerts;
}

// The folder "out" goes away while the export options are shown (root writes into a read-only
// folder, so a missing one stands for it), or every file is limited to 1 kB (a full disk).
TEST_F(FailedWritesTest, FailedExportsAndSavesNameTheFileAndTheCause)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));

    struct SCase
    {
        const char* target;
        const char* filter;  // empty: a model save
        bool summary;
        bool diskFull;
        const char* cause;
    } cases[] = {
        {"out/tree.obj", "Wavefront OBJ (*.obj)", false, false, "No such file or directory"},
        {"out/tree.fbx", "Autodesk FBX (*.fbx)", true, false, "No such file or directory"},
        {"out/full.fbx", "Autodesk FBX (*.fbx)", true, true, "File too large"},
        {"out/tree.vpm", "", false, false, "No such file or directory"},
    };
    for (const SCase& c : cases)
    {
        std::filesystem::create_directories(PathOf("out"));
        const std::string target = PathOf(c.target);
        RecordingSysApp::Get().ClearMessages();
        m_vAsked.clear();
        std::unique_ptr<SylvaFileSizeLimit> pLimit;
        AnswerFileDialog(QString::fromStdString(target), nullptr, QString::fromUtf8(c.filter));
        if (*c.filter != '\0')
        {
            AnswerNextModal<CExportMeshDialog>([&](CExportMeshDialog* pDialog) {
                auto* pSummary = qobject_cast<QCheckBox*>(pDialog->KeyWidget("ShowSummary"));
                if (pSummary != nullptr && pSummary->isChecked() != c.summary)
                    pSummary->click();
                if (c.diskFull)
                    pLimit = std::make_unique<SylvaFileSizeLimit>(1024);
                else
                    std::filesystem::remove_all(PathOf("out"));
                pDialog->accept();
            });
            window.SlotExport(false);
        }
        else
        {
            std::filesystem::remove_all(PathOf("out"));
            EXPECT_FALSE(window.SaveAs(false)) << c.target;
        }
        pLimit.reset();
        const std::vector<std::string> alerts = Alerts();
        ASSERT_EQ(alerts.size(), 1u) << c.target << "\n" << RecordingSysApp::Get().AllText();
        EXPECT_NE(alerts[0].find("[" + target + "]"), std::string::npos) << alerts[0];
        EXPECT_NE(alerts[0].find(c.cause), std::string::npos) << alerts[0];
        EXPECT_FALSE(std::filesystem::exists(target)) << c.target;
        // No summary of a file that was not written.
        EXPECT_TRUE(m_vAsked.empty()) << c.target;
    }
}

// The window shows the alert of a failed export in a message box and as a console line; the
// picture of the box is written to shots/ in the working folder.
TEST_F(FailedWritesTest, TheWindowShowsTheAlertAsABoxAndAConsoleLine)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    AnswerFileDialog(QString::fromStdString(PathOf("out/tree.obj")), nullptr, QStringLiteral("Wavefront OBJ (*.obj)"));
    AnswerNextModal<CExportMeshDialog>([](CExportMeshDialog* pDialog) { pDialog->accept(); });
    RecordingSysApp::Get().ClearMessages();
    window.SlotExport(false);
    ASSERT_EQ(Alerts().size(), 1u);
    const std::string alert = Alerts()[0];

    // The recording application stands in for the window in tests: hand the alert to the window.
    InstallMessageBoxAnswers();
    std::vector<SMessageBoxSeen> seen;
    QImage shot;
    AnswerNextModal<QMessageBox>([&](QMessageBox* pBox) {
        seen.push_back({pBox->windowTitle(), pBox->text(), {}});
        QTest::qWait(100);
        shot = pBox->grab().toImage();
        pBox->accept();
    });
    window.OutputMessage(alert);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 20000));
    LumSetAnswerHook(nullptr);
    EXPECT_EQ(seen[0].m_sText.toStdString(), alert.substr(7, alert.size() - 8));
    QDir().mkpath(QStringLiteral("shots"));
    EXPECT_TRUE(shot.save(QStringLiteral("shots/export_failure_message.png")));

    auto* pConsole = window.findChild<CConsoleView*>();
    ASSERT_NE(pConsole, nullptr);
    pConsole->Refresh();
    EXPECT_TRUE(pConsole->toPlainText().contains(QStringLiteral("The export to [")));
}

}  // namespace
