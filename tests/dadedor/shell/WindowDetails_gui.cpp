// Small things a user sees in the window: the About box informs (no warning sign), windows
// without a title of their own are named after the program, and the view's render modes are
// the image dialogs' modes under their display names, the material modes included.
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>

#include "dadedor/shell/MainWindowForm.h"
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
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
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
            for (QAction* pMode : pAction->menu()->actions())
                EXPECT_EQ(pMode->isChecked(), pMode->text() == QStringLiteral("Material / Opacity"))
                    << pMode->text().toStdString();
}

}  // namespace
