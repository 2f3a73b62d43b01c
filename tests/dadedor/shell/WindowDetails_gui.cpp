// Small things a user sees in the window: the About box informs (no warning sign), windows
// without a title of their own are named after the program, and the view's render modes are
// the image dialogs' modes under their display names, the material modes included.
#include <QtGui/QScreen>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/shell/MainWindowForm.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using WindowDetailsTest = ShellWindowTest;

TEST_F(WindowDetailsTest, TheAboutBoxInformsAndUntitledWindowsCarryTheProgramsName)
{
    InstallMessageBoxAnswers();
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMessageBox::Icon eIcon = QMessageBox::NoIcon;
    QString title;
    AnswerNextModal<QMessageBox>([&](QMessageBox* pBox) {
        eIcon = pBox->icon();
        title = pBox->windowTitle();
        pBox->accept();
    });
    window.Form().Action("actionAbout_Sylvaform_Dadedor")->trigger();
    EXPECT_EQ(eIcon, QMessageBox::Information);
    EXPECT_EQ(title.toStdString(), "About Sylvaform Dadedor");
    // The name the platform gives a window without a title (message boxes, progress).
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "Sylvaform Dadedor");
}

TEST_F(WindowDetailsTest, TheViewsRenderModesAreTheImageDialogsModes)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = ShowWithCopy(window);
    ASSERT_NE(pTree, nullptr);
    std::unique_ptr<QMenu> pMenu(pTree->BuildContextMenu());
    QMenu* pModes = nullptr;
    for (QAction* pAction : pMenu->actions())
        if (pAction->menu() != nullptr && pAction->text() == QStringLiteral("Render mode"))
            pModes = pAction->menu();
    ASSERT_NE(pModes, nullptr);
    QStringList names;
    for (QAction* pAction : pModes->actions())
        names << pAction->text();
    EXPECT_EQ(names.join(QStringLiteral(", ")).toStdString(),
              "Default, AO, Material / Color, Material / Opacity, Material / Normal, Material / Gloss, "
              "Material / Subsurface, Material / Subsurface Amount, Standard");

    // A material mode chosen in the menu is the view's mode, checked the next time.
    for (QAction* pAction : pModes->actions())
        if (pAction->text() == QStringLiteral("Material / Opacity"))
            pAction->trigger();
    EXPECT_EQ(pTree->GetModel().GetDrawState().m_sRenderModeName, "_Material/____Opacity.fx");
    pMenu.reset(pTree->BuildContextMenu());
    for (QAction* pAction : pMenu->actions())
        if (pAction->menu() != nullptr && pAction->text() == QStringLiteral("Render mode"))
        {
            for (QAction* pMode : pAction->menu()->actions())
                EXPECT_EQ(pMode->isChecked(), pMode->text() == QStringLiteral("Material / Opacity"))
                    << pMode->text().toStdString();
        }
}

}  // namespace

namespace {
// Tools > "Create collection from selection" adds a collection mesh and shows it in the mesh
// pane, brought to the front.
TEST_F(WindowDetailsTest, ANewCollectionIsShownInTheMeshPane)
{
    MainWindow window(true, false);
    ASSERT_NE(ShowWithCopy(window), nullptr);
    ASSERT_TRUE(RunIdlePass(window));
    window.Form().Action("actionCreate_collection_from_selection")->trigger();
    ASSERT_TRUE(RunIdlePass(window));
    QDockWidget* pPane = window.Dock("AssetMeshPane");
    ASSERT_NE(pPane, nullptr);
    auto* pNames = pPane->findChild<QComboBox*>(QStringLiteral("m_pwNameCombo"));
    ASSERT_NE(pNames, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pPane->visibleRegion().isEmpty(); }, 5000)) << "the pane is in front";
    EXPECT_TRUE(pNames->currentText().contains(QStringLiteral("Collection"))) << pNames->currentText().toStdString();
}
}  // namespace

namespace {
// Deleting the selected trunk in the view takes the branches that grew on it out of the
// drawing as well: their nodes go with the trunk's link, and nothing of them is drawn.
TEST_F(WindowDetailsTest, DeletingTheSelectedTrunkTakesItsBranchesAlong)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = ShowWithCopy(window);
    ASSERT_NE(pTree, nullptr);
    ASSERT_TRUE(RunIdlePass(window));
    CTreeModel& model = pTree->GetModel();
    const auto drawn = [&model] { return model.GetDrawState().m_sStatistics.TotalPrimitives(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn() > 0; }, 20000));
    CGenerator* pTrunk = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == "Trunk")
            pTrunk = pGenerator;
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_FALSE(pTrunk->m_vNodes.empty());
    model.SetAllSelected(false);
    pTrunk->m_vNodes.front()->SetSelected(true);
    pTree->DeleteSelection();
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        EXPECT_NE(pGenerator->GetName(), "Trunk");
        if (pGenerator->GetName() == "Branches 1")
        {
            EXPECT_TRUE(pGenerator->m_vNodes.empty());
        }
    }
    ASSERT_TRUE(RunIdlePass(window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawn() == 0; }, 20000)) << drawn() << " primitives drawn";
}
}  // namespace
