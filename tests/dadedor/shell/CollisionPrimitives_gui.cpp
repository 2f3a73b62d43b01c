// The Tools menu's scene commands: Generate collision primitives (the dialog on the model's
// settings, the generated objects in the view's scene as one undo step, the settings kept for the
// next time), Arbitrary scene scale, Scene unit conversion and Remove unused assets; and the
// Help menu's update check.
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include "dadedor/assets/Assets.h"
#include "dadedor/dialogs/CollisionPrimitivesDialog.h"
#include "dadedor/dialogs/SceneUnitDialog.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using CollisionPrimitivesTest = ShellWindowTest;

// The model records its steps through the application object, here the recording one: they go
// to the tree window's undo stack.
void RecordUndoStepsOf(CTreeWindow* pTree)
{
    RecordingSysApp::Get().m_fnOnUndoStep = [pTree](LumPropertyContainer* pObject, const std::string& text,
                                                    bool bCreated) { pTree->AddUndoStep(pObject, text, bCreated); };
}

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
    RecordUndoStepsOf(pTree);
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

// From centimetres to metres scales the model by 0.01 as one undo step; Cancel changes nothing.
TEST_F(CollisionPrimitivesTest, SceneUnitConversionScalesByTheUnitsRatio)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    RecordUndoStepsOf(pTree);
    auto* pSize = static_cast<CSplineProperty*>(pTree->GetModel().FindTreeGenerator()->FindProperty("Generation:Size scalar"));
    ASSERT_NE(pSize, nullptr);
    const float fBefore = pSize->m_fValue;
    for (const bool bAccept : {false, true})
    {
        QString shownFactor;
        AnswerNextModal<CSceneUnitDialog>([bAccept, &shownFactor](CSceneUnitDialog* pDialog) {
            pDialog->findChild<QComboBox*>(QStringLiteral("m_pFrom"))->setCurrentIndex(1);
            pDialog->findChild<QComboBox*>(QStringLiteral("m_pTo"))->setCurrentIndex(2);
            shownFactor = pDialog->findChild<QLabel*>(QStringLiteral("m_pFactor"))->text();
            bAccept ? pDialog->accept() : pDialog->reject();
        });
        window.Form().Action("actionScene_unit_conversion")->trigger();
        window.OnIdle();
        EXPECT_EQ(shownFactor.toStdString(), "0.01");
        EXPECT_FLOAT_EQ(pSize->m_fValue, bAccept ? 0.01f * fBefore : fBefore);
    }
    window.RebuildUndoMenu();
    EXPECT_EQ(window.Form().Action("actionUndo")->text().toStdString(), "Undo Scene unit conversion");
    window.SlotUndo();
    window.OnIdle();
    EXPECT_FLOAT_EQ(pSize->m_fValue, fBefore);
    RecordingSysApp::Get().m_fnOnUndoStep = nullptr;
}

// In every plant sample each asset is in use and stays; a material nothing refers to goes, and
// undo brings it back.
TEST_F(CollisionPrimitivesTest, RemoveUnusedAssetsKeepsWhatTheModelUses)
{
    MainWindow window(true, false);
    window.show();
    for (const char* pszSample : {"broadleaf_tree.vpm", "conifer.vpm", "palm.vpm", "flowering_shrub.vpm", "grass_clump.vpm"})
    {
        SCOPED_TRACE(pszSample);
        ASSERT_TRUE(window.LoadModelFile(PlantSample(pszSample), false));
        auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
        ASSERT_NE(pTree, nullptr);
        RecordUndoStepsOf(pTree);
        CAssets& assets = pTree->GetModel().GetAssets();
        QAction* pRemove = window.Form().Action("actionRemove_unused_assets");
        const size_t nMaterials = assets.GetMaterials().size(), nMeshes = assets.GetMeshes().size();
        ASSERT_GE(nMaterials, 1u);
        pRemove->trigger();
        window.OnIdle();
        ASSERT_EQ(assets.GetMaterials().size(), nMaterials);
        ASSERT_EQ(assets.GetMeshes().size(), nMeshes);
        assets.AddMaterial("Nobody's", -1);
        assets.RebuildIdMaps();
        pRemove->trigger();
        window.OnIdle();
        EXPECT_EQ(assets.GetMaterials().size(), nMaterials);
        window.SlotUndo();
        window.OnIdle();
        ASSERT_EQ(assets.GetMaterials().size(), nMaterials + 1);
        EXPECT_EQ(assets.GetMaterials().back().m_sName, "Nobody's");
        RecordingSysApp::Get().m_fnOnUndoStep = nullptr;
    }
}

// The update check reads the server the settings name (here a file) and says what it found.
TEST_F(CollisionPrimitivesTest, UpdateCheckTellsWhatTheServerSaid)
{
    MainWindow window(true, false);
    const std::string newer = PathOf("newer.txt"), same = PathOf("same.txt");
    WriteFileBytes(newer, "99.0.0\n");
    WriteFileBytes(same, "8.4.0\n");
    const struct
    {
        QString server;
        const char* text;
        size_t nButtons;
    } cases[] = {
        {QUrl::fromLocalFile(QString::fromStdString(newer)).toString(), "Dadedor 99.0.0 is available; this is 8.4.0.", 2},
        {QUrl::fromLocalFile(QString::fromStdString(same)).toString(), "Dadedor 8.4.0 is the newest version.", 1},
        {QUrl::fromLocalFile(QString::fromStdString(PathOf("missing.txt"))).toString(), "The update check failed: ", 1},
        {QStringLiteral("ftp://example.org/latest.txt"), "The update check has no server to ask.", 1},
    };
    for (const auto& c : cases)
    {
        QSettings().setValue(QStringLiteral("Help/UpdateServer"), c.server);
        m_vAsked.clear();
        Answer({1});  // "Close" where the box offers the web site
        window.Form().Action("actionCheck_for_updates")->trigger();
        ASSERT_EQ(m_vAsked.size(), 1u) << c.server.toStdString();
        EXPECT_EQ(m_vAsked[0].m_sText.rfind(c.text, 0), 0u) << m_vAsked[0].m_sText;
        EXPECT_EQ(m_vAsked[0].m_vButtons.size(), c.nButtons);
        m_dAnswers.clear();
    }
}

} // namespace
