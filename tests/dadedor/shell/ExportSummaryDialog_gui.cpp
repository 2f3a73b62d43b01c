// The summary dialog of interactive exports: the main window shows it after a finished export
// that asks for a summary, modal, with the summary text read-only, and closes it with OK.
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/shell/ExportSummaryDialog.h"
#include "dadedor/shell/MainWindow.h"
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
