// The "Growth Wizard" dialog: its default, its answer, the ways it is refused, and its picture.
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include "dadedor/dialogs/GrowthWizardDialog.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/ImageCompare.h"

namespace {

using GrowthWizardDialogTest = WidgetTest;

// Each round builds a fresh dialog, queues one way of answering it, then compares what exec()
// returns and which radio button is left chosen.
TEST_F(GrowthWizardDialogTest, AnswersAndRefusals)
{
    const struct
    {
        const char* pszCase;
        // Serves both as the input and as the expected state: true clicks the reveal button first,
        // and IsRevealChecked() must then give the same value.
        bool bReveal;
        int nResult;
    } cases[] = {{"ok", false, QDialog::Accepted},
                 {"ok", true, QDialog::Accepted},
                 {"cancel", false, QDialog::Rejected},
                 {"escape", true, QDialog::Rejected},
                 {"close", true, QDialog::Rejected}};
    for (const auto& c : cases)
    {
        CGrowthWizardDialog dialog;
        const std::string what = c.pszCase;
        const bool bReveal = c.bReveal;
        // Must be queued before exec(), which blocks until the dialog ends; the zero timer fires
        // once its event loop runs. The default choice is checked there before anything is
        // clicked.
        QTimer::singleShot(0, &dialog, [&dialog, what, bReveal] {
            EXPECT_TRUE(dialog.findChild<QRadioButton*>("m_pwGrow")->isChecked());
            if (bReveal)
                QTest::mouseClick(dialog.findChild<QRadioButton*>("m_pwReveal"), Qt::LeftButton, {}, QPoint(6, 8));
            auto* pButtons = dialog.findChild<QDialogButtonBox*>();
            if (what == "ok")
                pButtons->button(QDialogButtonBox::Ok)->click();
            else if (what == "cancel")
                pButtons->button(QDialogButtonBox::Cancel)->click();
            else if (what == "escape")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        EXPECT_EQ(dialog.exec(), c.nResult) << what;
        // Refusing does not undo the choice: the escape and close cases click reveal, return
        // Rejected and still expect true here.
        EXPECT_EQ(dialog.IsRevealChecked(), c.bReveal) << what;
    }
}

TEST_F(GrowthWizardDialogTest, Picture)
{
    CGrowthWizardDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The title is checked on its own because grab() draws the widget without its window frame.
    EXPECT_EQ(dialog.windowTitle(), "Growth Wizard");
    EXPECT_TRUE(MatchesReferenceImage(dialog.grab().toImage(),
                                      std::string(SYLVA_TEST_DATA_DIR) + "/dialogs/growth_wizard.png"));
}

}  // namespace
