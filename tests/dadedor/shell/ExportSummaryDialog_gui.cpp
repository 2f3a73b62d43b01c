// The summary dialog of interactive exports: the main window shows it after a finished export
// that asks for a summary, modal, with the summary text read-only, and closes it with OK.
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/shell/ExportSummaryDialog.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/shell/MainWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

// The window reads and writes settings: a settings folder of the test's own.
class ExportSummaryDialogTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        UseSettingsFolder(PathOf("config"));
        CancelPendingAnswers();
    }
};

TEST_F(ExportSummaryDialogTest, InteractiveExportShowsTheSummaryModally)
{
    MainWindow window(false);
    SExportSettings settings;
    settings.m_bShowSummary = true;
    const std::string target = PathOf("tree.xml");

    bool bShown = false;
    QString text;
    // The export pumps events before the dialog exists: look for it until it is there.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* pDialog = dynamic_cast<InputDialog<Ui_ExportSummaryDialog>*>(QApplication::activeModalWidget());
        if (pDialog == nullptr)
            return;
        timer.stop();
        bShown = true;
        EXPECT_EQ(pDialog->objectName(), "ExportSummaryDialog");
        EXPECT_EQ(pDialog->windowTitle(), "Export Summary");
        EXPECT_EQ(pDialog->size(), QSize(551, 565));
        EXPECT_EQ(pDialog->parentWidget(), &window);
        EXPECT_TRUE(pDialog->m_pText->isReadOnly());
        EXPECT_EQ(pDialog->m_pText->tabStopDistance(), 25.0);
        EXPECT_EQ(pDialog->buttonBox->standardButtons(), QDialogButtonBox::Ok);
        text = pDialog->m_pText->toPlainText();
        pDialog->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    timer.start();
    EXPECT_TRUE(CExportManager::GetInstance()->Export(nullptr, settings, QString::fromStdString(target)));
    EXPECT_TRUE(bShown);
    EXPECT_TRUE(text.startsWith(QString::fromStdString(PathOf("tree.xml")) + "\n{\n\tGeometry\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\tOther\n\t{\n\t\tBones: 0\n")) << text.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog is gone";
}

} // namespace

namespace {

using ExportSummaryInWindowTest = ShellWindowTest;

// Answers every summary dialog with OK while it lives, keeping its text (the export's progress
// panel comes first: the dialog is looked for until it is there).
class CSummaryAnswer
{
public:
    CSummaryAnswer()
    {
        m_Timer.setInterval(20);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            auto* pDialog = dynamic_cast<InputDialog<Ui_ExportSummaryDialog>*>(QApplication::activeModalWidget());
            if (pDialog == nullptr)
                return;
            m_sText = pDialog->m_pText->toPlainText();
            pDialog->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        m_Timer.start();
    }
    QString m_sText;

private:
    QTimer m_Timer;
};

// After an export from the window the dialog lists what the file holds: the objects with their
// points, and no bones for a format that writes none although the export asked for them.
TEST_F(ExportSummaryInWindowTest, TheDialogShowsWhatTheFileHolds)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    ASSERT_TRUE(RunIdlePass(window));
    struct SCase
    {
        const char* m_pszExtension;
        bool m_bBones;  // the format writes bones
    };
    for (const SCase& c : {SCase{".obj", false}, SCase{".abc", false}, SCase{".fbx", true}})
    {
        SCOPED_TRACE(c.m_pszExtension);
        SExportSettings settings;
        settings.m_bShowSummary = true;
        settings.m_bIncludeBones = true;
        const std::string target = PathOf(std::string("tree") + c.m_pszExtension);
        CSummaryAnswer answer;
        const QString& text = answer.m_sText;
        ASSERT_TRUE(CExportManager::GetInstance()->Export(&window.FindCurrentTreeWindow()->GetModel(), settings,
                                                          QString::fromStdString(target)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 20000));
        EXPECT_TRUE(text.startsWith(QString::fromStdString(target) + "\n{\n\tGeometry\n\t{\n\t\tTrunk\n"))
            << text.toStdString();
        EXPECT_EQ(text.contains("\tBones: 0\n"), !c.m_bBones) << text.toStdString();
        if (std::string(c.m_pszExtension) == ".obj")
        {
            // The points listed are the file's "v" lines.
            long nListed = 0, nFile = 0;
            for (const QString& line : text.split('\n'))
                if (line.trimmed().startsWith("Vertices: "))
                    nListed += line.trimmed().mid(10).remove(',').toLong();
            for (const QString& line : QString::fromStdString(ReadFileBytes(target)).split('\n'))
                nFile += line.startsWith("v ") ? 1 : 0;
            EXPECT_GT(nFile, 0);
            EXPECT_EQ(nListed, nFile);
        }
    }
}

}  // namespace
