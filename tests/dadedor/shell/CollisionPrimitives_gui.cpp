// The Tools menu's scene commands: Generate collision primitives (the dialog on the model's
// settings, the generated objects in the view's scene as one undo step, the settings kept for the
// next time) and Arbitrary scene scale.
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include "dadedor/dialogs/CollisionPrimitivesDialog.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using CollisionPrimitivesTest = ShellWindowTest;

// Answers the next dialog: fnEdit changes its controls, then Generate or Cancel is clicked.
void AnswerCollisionDialog(bool bGenerate, std::function<void(CollisionPrimitivesDialog*)> fnEdit = {})
{
    AnswerNextModal<CollisionPrimitivesDialog>([bGenerate, fnEdit](CollisionPrimitivesDialog* pDialog) {
        if (fnEdit)
            fnEdit(pDialog);
        auto* pButtons = pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        pButtons->button(bGenerate ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

TEST_F(CollisionPrimitivesTest, TheDialogGeneratesWhatItShowsAsOneUndoStep)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("leaf.vpm", "leaf_tree.vpm"), false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    CTreeModel& model = pTree->GetModel();
    QAction* pAction = window.Form().Action("actionGenerate_collision_primitives");

    // Cancel changes nothing.
    AnswerCollisionDialog(false, [](CollisionPrimitivesDialog* pDialog) {
        pDialog->findChild<QSpinBox*>(QStringLiteral("m_pwBranchCapsules"))->setValue(9);
    });
    pAction->trigger();
    EXPECT_TRUE(model.GetCollisionObjects().empty());
    EXPECT_EQ(pTree->GetCollisionSettings().m_nBranchCapsules, 3);

    // Two capsules, no spheres: the sphere rows follow their switch.
    bool bSphereRowsOff = false;
    AnswerCollisionDialog(true, [&bSphereRowsOff](CollisionPrimitivesDialog* pDialog) {
        EXPECT_EQ(pDialog->windowTitle().toStdString(), "Generate Collision Primitives");
        pDialog->findChild<QSpinBox*>(QStringLiteral("m_pwBranchCapsules"))->setValue(2);
        pDialog->findChild<QCheckBox*>(QStringLiteral("m_pwSpheres"))->click();
        bSphereRowsOff = !pDialog->findChild<QSpinBox*>(QStringLiteral("m_pwLeafSpheres"))->isEnabled();
    });
    pAction->trigger();
    window.OnIdle();
    EXPECT_TRUE(bSphereRowsOff);
    ASSERT_EQ(model.GetCollisionObjects().size(), 2u);
    EXPECT_EQ(pTree->GetCollisionSettings().m_nBranchCapsules, 2);
    EXPECT_FALSE(pTree->GetCollisionSettings().m_bSpheres);
    EXPECT_FLOAT_EQ(pTree->GetCollisionSettings().m_fEncompassPercentage, 0.75f);  // left as shown

    // The next run starts from the kept settings and clears the old objects; one undo each.
    bool bStartedFromKept = false;
    AnswerCollisionDialog(true, [&bStartedFromKept](CollisionPrimitivesDialog* pDialog) {
        bStartedFromKept = pDialog->findChild<QSpinBox*>(QStringLiteral("m_pwBranchCapsules"))->value() == 2;
        pDialog->findChild<QSpinBox*>(QStringLiteral("m_pwBranchCapsules"))->setValue(1);
    });
    pAction->trigger();
    window.OnIdle();  // closes the open step
    EXPECT_TRUE(bStartedFromKept);
    EXPECT_EQ(model.GetCollisionObjects().size(), 1u);
    window.SlotUndo();
    EXPECT_EQ(model.GetCollisionObjects().size(), 2u);
    window.SlotUndo();
    EXPECT_TRUE(model.GetCollisionObjects().empty());
}

// The factor typed scales the model as one undo step; Cancel and a factor of 1 change nothing.
TEST_F(CollisionPrimitivesTest, ArbitrarySceneScaleScalesTheModelAsOneUndoStep)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    // The model records its steps through the application object, here the recording one.
    RecordingSysApp::Get().m_fnOnUndoStep = [pTree](LumPropertyContainer* pObject, const std::string& text,
                                                    bool bCreated) { pTree->AddUndoStep(pObject, text, bCreated); };
    CGenerator* pTreeGenerator = pTree->GetModel().FindTreeGenerator();
    ASSERT_NE(pTreeGenerator, nullptr);
    auto* pSize = static_cast<CSplineProperty*>(pTreeGenerator->FindProperty("Generation:Size scalar"));
    ASSERT_NE(pSize, nullptr);
    const float fBefore = pSize->m_fValue;
    const struct
    {
        const char* pszTyped;  // null: Cancel
        float fScale;
    } cases[] = {{nullptr, 1.0f}, {"1", 1.0f}, {"2", 2.0f}};
    for (const auto& c : cases)
    {
        AnswerNextModal<QInputDialog>([&c](QInputDialog* pDialog) {
            if (c.pszTyped == nullptr)
            {
                pDialog->reject();
                return;
            }
            pDialog->setDoubleValue(QString::fromLatin1(c.pszTyped).toDouble());
            pDialog->accept();
        });
        window.Form().Action("actionArbitrary_scene_scale")->trigger();
        window.OnIdle();
        EXPECT_FLOAT_EQ(pSize->m_fValue, c.fScale * fBefore) << (c.pszTyped != nullptr ? c.pszTyped : "cancel");
    }
    window.RebuildUndoMenu();
    EXPECT_EQ(window.Form().Action("actionUndo")->text().toStdString(), "Undo Arbitrary scene scale");
    window.SlotUndo();
    window.OnIdle();
    EXPECT_FLOAT_EQ(pSize->m_fValue, fBefore);
}

} // namespace
