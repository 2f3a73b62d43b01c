// The "Upgrade" dialog: the groups the model needs, the answers of hidden groups, the leaf
// choice, and its two buttons.
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

#include "dadedor/dialogs/UpgradeDialog.h"
#include "tests/support/TestFixtures.h"

namespace {

using UpgradeDialogTest = SylvaTest;

// Shows the upgrade dialog with different groups visible, then works its controls and both
// buttons. The first loop checks visibility and the default answers; the middle part changes the
// leaf choice and a check box and reads them back through the dialog's getters; the last loop
// compares what exec() returns with the button pressed. A new dialog is built for each case, so no
// choice carries over.
TEST_F(UpgradeDialogTest, GroupsChoicesAndButtons)
{
    const struct
    {
        bool bSpines;
        bool bLeaves;
    } groups[] = {{true, true}, {false, true}, {true, false}};
    for (const auto& g : groups)
    {
        UpgradeDialog dialog;
        dialog.ShowGroups(g.bSpines, g.bLeaves);
        dialog.show();
        // isVisible() is false for a child of a window that is not shown, so show() has to come
        // first.
        EXPECT_EQ(dialog.findChild<QGroupBox*>("m_pwSpinesGroup")->isVisible(), g.bSpines);
        EXPECT_EQ(dialog.findChild<QGroupBox*>("m_pwLeavesGroup")->isVisible(), g.bLeaves);
        // A hidden group still answers what its controls hold.
        EXPECT_TRUE(dialog.IsCreateCapsChecked());
        EXPECT_TRUE(dialog.IsCreateFrondsChecked());
        EXPECT_TRUE(dialog.IsEnableExtensionsChecked());
        EXPECT_FALSE(dialog.IsIndividualControlChosen());
    }

    UpgradeDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Upgrade");
    auto* pLeaves = dialog.findChild<QComboBox*>("m_pwLeaves");
    ASSERT_NE(pLeaves, nullptr);
    ASSERT_EQ(pLeaves->count(), 2);
    EXPECT_EQ(pLeaves->itemText(0), "Faster computing");
    EXPECT_EQ(pLeaves->itemText(1), "Individual control & LOD");
    pLeaves->setCurrentIndex(1);
    EXPECT_TRUE(dialog.IsIndividualControlChosen());
    auto* pCaps = dialog.findChild<QCheckBox*>("m_pwCaps");
    QTest::mouseClick(pCaps, Qt::LeftButton, {}, QPoint(8, pCaps->height() / 2));  // on the indicator
    EXPECT_FALSE(dialog.IsCreateCapsChecked());

    const struct
    {
        const char* pszButton;
        int nResult;
    } buttons[] = {{"m_pwUpgradeNow", QDialog::Accepted}, {"m_pwCancel", QDialog::Rejected}};
    for (const auto& b : buttons)
    {
        UpgradeDialog modal;
        // Queued before exec(), which blocks until the dialog closes; its event loop then delivers
        // the click. With the dialog as context, the call is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, &modal, [&modal, &b] {
            QTest::mouseClick(modal.findChild<QPushButton*>(b.pszButton), Qt::LeftButton);
        });
        EXPECT_EQ(modal.exec(), b.nResult) << b.pszButton;
    }
}

}  // namespace
