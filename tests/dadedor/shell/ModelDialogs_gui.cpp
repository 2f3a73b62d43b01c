// The model dialogs reached from the main window: the growth wizard (the slot and its one undo
// step) and the season popup from its three ways in.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QApplication>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>

#include "dadedor/dialogs/GrowthWizardDialog.h"
#include "dadedor/dialogs/SeasonSelector.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using ModelDialogsTest = ShellWindowTest;

// One entry per generator in model order, with an empty string where there is no template, so two
// snapshots can be compared for both content and order.
std::vector<std::string> Kinds(CTreeDocument& tree)
{
    std::vector<std::string> v;
    for (CGenerator* pGenerator : tree.GetModel().GetGenerators())
        v.push_back(pGenerator->m_pTemplate != nullptr ? pGenerator->m_pTemplate->GetTypeName() : "");
    return v;
}

// Hidden selectors are skipped, so a test has to hide the popup from one way in before trying the
// next. Gives null when none is showing.
CSeasonSelector* VisibleSelector()
{
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<CSeasonSelector*>(pWidget); p != nullptr && p->isVisible())
            return p;
    return nullptr;
}

TEST_F(ModelDialogsTest, GrowthWizardIsOneUndoStep)
{
    MainWindow window(true, false);
    window.show();
    // Without a tree the wizard does not even open.
    window.SlotGrowthWizard();
    EXPECT_EQ(RecordingSysApp::Get().AllText().find("not available"), std::string::npos);

    // The first name is the copy's, the second the sample's. This sample is used because it
    // contains a "BatchedLeaf" generator, which the wizard has to replace.
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("batched.vpm", "batched_tree.vpm"), false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    MakeCurrent(pTree);
    const std::vector<std::string> before = Kinds(*pTree);
    ASSERT_NE(std::find(before.begin(), before.end(), "BatchedLeaf"), before.end());
    // Growth has to be off beforehand, or finding it on after the wizard would prove nothing.
    ASSERT_FALSE(pTree->GetModel().GetTimelineData().m_bGrowth);
    const size_t nSteps = pTree->GetUndoStack().size();

    // The answer is queued before the slot is called, because the slot returns only after the
    // modal dialog has closed.
    AnswerNextModal<CGrowthWizardDialog>([](CGrowthWizardDialog* pDialog) {
        pDialog->findChild<QRadioButton*>("m_pwReveal")->setChecked(true);
        pDialog->accept();
    });
    window.SlotGrowthWizard();
    const std::vector<std::string> after = Kinds(*pTree);
    // The wizard has swapped the batched leaves for "Leaf Mesh" generators and switched growth on.
    EXPECT_EQ(std::find(after.begin(), after.end(), "BatchedLeaf"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "Leaf Mesh"), after.end());
    EXPECT_TRUE(pTree->GetModel().GetTimelineData().m_bGrowth);
    // Both changes share a single step, which is why the one Undo below has to bring back the
    // generators and the growth flag together.
    ASSERT_EQ(pTree->GetUndoStack().size(), nSteps + 1);
    EXPECT_EQ(pTree->GetUndoStack().back().m_sDescription, "growth wizard");

    pTree->Undo();
    EXPECT_EQ(Kinds(*pTree), before);
    EXPECT_FALSE(pTree->GetModel().GetTimelineData().m_bGrowth);

    // Cancel changes nothing and records nothing.
    AnswerNextModal<CGrowthWizardDialog>([](CGrowthWizardDialog* pDialog) { pDialog->reject(); });
    // Counted afresh rather than reusing nSteps, so the cancel check does not depend on how Undo
    // leaves the stack.
    const size_t nAfterUndo = pTree->GetUndoStack().size();
    window.SlotGrowthWizard();
    EXPECT_EQ(Kinds(*pTree), before);
    EXPECT_EQ(pTree->GetUndoStack().size(), nAfterUndo);
    EXPECT_EQ(RecordingSysApp::Get().AllText().find("not available"), std::string::npos);
}

TEST_F(ModelDialogsTest, SeasonPopupFromButtonKeyAndMenu)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    MakeCurrent(pTree);
    ASSERT_TRUE(RunIdlePass(window));

    QToolButton* pButton = nullptr;
    // Looked up by object name; if several buttons share it, the last one found is used.
    for (QToolButton* p : window.findChildren<QToolButton*>("edit_season_icon"))
        pButton = p;
    ASSERT_NE(pButton, nullptr);
    EXPECT_TRUE(pButton->isEnabled());
    pButton->click();
    CSeasonSelector* pSelector = VisibleSelector();
    ASSERT_NE(pSelector, nullptr);
    // The popup opened by the button has no title, while the one opened by the key below is titled
    // "Season".
    EXPECT_EQ(pSelector->windowTitle(), "");
    pSelector->hide();

    // The event goes straight to the tree window's handler, so the test does not depend on which
    // widget has the keyboard focus.
    QKeyEvent altS(QEvent::KeyPress, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
    pTree->OnKeyPress(&altS);
    // Qt events start out accepted, so this checks that the handler did not ignore the key.
    EXPECT_TRUE(altS.isAccepted());
    pSelector = VisibleSelector();
    ASSERT_NE(pSelector, nullptr);
    EXPECT_EQ(pSelector->windowTitle(), "Season");
    // Moving it to "Autumn" writes the model's season.
    pSelector->GetSlider()->setValue(6660);
    // The slider works in whole steps of 1/10000 of the season: 6660 / 10000 = 0.666.
    EXPECT_FLOAT_EQ(pTree->GetModel().GetTimelineData().m_fSeason, 0.666f);
    pSelector->hide();

    // The caller owns the menu. It has to outlive the trigger below, as the actions found in it
    // are its children.
    std::unique_ptr<QMenu> pMenu(pTree->BuildContextMenu());
    ASSERT_NE(pMenu, nullptr);
    QAction* pSeason = nullptr;
    // The search is recursive, so the entry is found in a submenu too.
    for (QAction* pAction : pMenu->findChildren<QAction*>())
        if (pAction->text() == "Season...")
            pSeason = pAction;
    ASSERT_NE(pSeason, nullptr);
    EXPECT_TRUE(pSeason->isEnabled());
    pSeason->trigger();
    EXPECT_NE(VisibleSelector(), nullptr);
}

}  // namespace
