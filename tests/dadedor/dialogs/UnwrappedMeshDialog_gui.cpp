// The unwrapped-mesh layout window driven by clicks: the size steps with the layout, the rows of
// each "Control by" choice, row answers, and the reset of a game export.
#include <algorithm>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>

#include "dadedor/assets/Assets.h"
#include "dadedor/dialogs/UnwrappedMeshDialog.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/tree_geometry/UnwrapControls.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/dialogs/DialogTestHelpers.h"
#include "tests/support/TestFixtures.h"

namespace
{
using UnwrappedMeshDialogTest = SylvaTest;

using dialogtest::Child;
using dialogtest::ClickButton;

std::string SamplePath(const char* pszName)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + pszName;
}
}  // namespace

TEST_F(UnwrappedMeshDialogTest, SizeFollowsTheLayout)
{
    CTreeDocument document;
    ASSERT_TRUE(document.Load(SamplePath("two_level_tree.vpm")));
    CUnwrappedMeshDialog* pDialog = CUnwrappedMeshDialog::GetInstance(true);
    EXPECT_EQ(CUnwrappedMeshDialog::GetInstance(false), pDialog);
    pDialog->SetModel(&document.GetModel());
    pDialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pDialog));
    auto* pSize = Child<QComboBox>(*pDialog, "m_pSize");
    auto* pLabel = Child<QLabel>(*pDialog, "m_pSizeLabel");
    auto* pAtlas = Child<QRadioButton>(*pDialog, "m_pTypeAtlas");
    auto* pUdim = Child<QRadioButton>(*pDialog, "m_pTypeUDIM");
    EXPECT_TRUE(pDialog->IsAtlas());
    EXPECT_EQ(pDialog->GetTextureSize(), 4096);  // the first model moves 2048 up
    EXPECT_FLOAT_EQ(pDialog->GetAtlasFavor(), 0.25f);
    EXPECT_EQ(pDialog->GetRowCount(), 7);

    // (size index before, button clicked, size after, label after)
    struct SCase
    {
        int before;
        bool atlas;
        int size;
        const char* label;
    } cases[] = {
        {0, false, 1024, "Tile Size"}, {2, true, 4096, "Size"}, {3, false, 256, "Tile Size"},
        {1, true, 4096, "Size"},  // clicking the checked "Atlas" steps again
    };
    for (const SCase& c : cases)
    {
        pSize->setCurrentIndex(c.before);
        ClickButton(c.atlas ? pAtlas : pUdim);
        EXPECT_EQ(pDialog->GetTextureSize(), c.size) << c.before;
        EXPECT_EQ(pLabel->text().toStdString(), c.label) << c.before;
        EXPECT_EQ(pDialog->IsAtlas(), c.atlas);
    }
    delete pDialog;
}

TEST_F(UnwrappedMeshDialogTest, RowsAndGameReset)
{
    CTreeDocument document;
    ASSERT_TRUE(document.Load(SamplePath("two_level_tree.vpm")));
    CTreeModel& model = document.GetModel();
    CUnwrappedMeshDialog* pDialog = CUnwrappedMeshDialog::GetInstance(true);
    pDialog->SetModel(&model);
    pDialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pDialog));

    // A row set to "Unwrapped" at a quarter answers so; rows that do not exist are neutral.
    Child<QComboBox>(*pDialog, "m_pRowAction0")->setCurrentIndex(1);
    Child<QSlider>(*pDialog, "m_pRowScale0")->setValue(250);
    EXPECT_TRUE(pDialog->IsRowActionSecond(0));
    EXPECT_FLOAT_EQ(pDialog->GetRowScale(0), 0.25f);
    for (int nRow : {-1, 7})
    {
        EXPECT_FALSE(pDialog->IsRowActionSecond(nRow));
        EXPECT_FLOAT_EQ(pDialog->GetRowScale(nRow), 1.0f);
    }

    // Switching "Control by" rebuilds the rows: one per generator below the Tree generator,
    // and back to geometry types with every row reset.
    ClickButton(Child<QRadioButton>(*pDialog, "m_pControlGenerator"));
    std::vector<CGenerator*> generators;
    const std::vector<std::string> rows = UnwrapControlRows(&model, UNWRAP_BY_GENERATOR, &generators);
    ASSERT_FALSE(generators.empty());
    EXPECT_EQ(pDialog->GetControlBy(), UNWRAP_BY_GENERATOR);
    EXPECT_EQ(pDialog->GetRowCount(), static_cast<int>(rows.size()));
    EXPECT_EQ(pDialog->GetGeneratorRow(generators.back()), static_cast<int>(generators.size()) - 1);
    EXPECT_EQ(pDialog->GetGeneratorRow(model.FindTreeGenerator()), 0);
    EXPECT_EQ(rows.front(), generators.front()->GetName());
    ClickButton(Child<QRadioButton>(*pDialog, "m_pControlGeometryType"));
    EXPECT_FALSE(pDialog->IsRowActionSecond(0));
    EXPECT_FLOAT_EQ(pDialog->GetRowScale(0), 1.0f);

    // A game export's reset: atlas, the given size, favour 50, one row per material.
    ClickButton(Child<QRadioButton>(*pDialog, "m_pTypeUDIM"));
    pDialog->ResetForGameExport(3);
    EXPECT_TRUE(pDialog->IsAtlas());
    EXPECT_EQ(pDialog->GetTextureSize(), 512);
    EXPECT_FLOAT_EQ(pDialog->GetAtlasFavor(), 0.5f);
    EXPECT_EQ(pDialog->GetControlBy(), UNWRAP_BY_MATERIAL);
    EXPECT_EQ(pDialog->GetRowCount(), static_cast<int>(model.GetAssets().GetMaterials().size()));

    // Recreated: the defaults again.
    CUnwrappedMeshDialog* pFresh = CUnwrappedMeshDialog::GetInstance(true);
    EXPECT_EQ(pFresh->GetControlBy(), UNWRAP_BY_GEOMETRY_TYPE);
    EXPECT_EQ(pFresh->GetTextureSize(), 2048);
    delete pFresh;
}

// Rows recorded per generator go when the rows are rebuilt: a generator made after another was
// deleted (often at the freed address) is not given the deleted one's row.
TEST_F(UnwrappedMeshDialogTest, RebuiltRowsForgetDeletedGenerators)
{
    CTreeDocument document;
    ASSERT_TRUE(document.Load(SamplePath("two_level_tree.vpm")));
    CTreeModel& model = document.GetModel();
    CUnwrappedMeshDialog* pDialog = CUnwrappedMeshDialog::GetInstance(true);
    pDialog->SetModel(&model);
    pDialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pDialog));

    auto* pByGenerator = Child<QRadioButton>(*pDialog, "m_pControlGenerator");
    ClickButton(pByGenerator);
    std::vector<CGenerator*> generators;
    UnwrapControlRows(&model, UNWRAP_BY_GENERATOR, &generators);
    ASSERT_GE(generators.size(), 2u);
    CGenerator* pOld = generators.back();
    const int nOldRow = static_cast<int>(generators.size()) - 1;
    ASSERT_EQ(pDialog->GetGeneratorRow(pOld), nOldRow);

    ASSERT_TRUE(model.DeleteObjects({pOld}, false));
    CGenerator* pNew = ObjectManager::CreateGenerator(&model, model.GetNodeTemplate(0));
    ASSERT_NE(pNew, nullptr);
    ClickButton(pByGenerator);
    std::vector<CGenerator*> after;
    UnwrapControlRows(&model, UNWRAP_BY_GENERATOR, &after);
    const auto it = std::find(after.begin(), after.end(), pNew);
    const int nExpected = it != after.end() ? static_cast<int>(it - after.begin()) : 0;
    EXPECT_EQ(pDialog->GetGeneratorRow(pNew), nExpected) << (pNew == pOld ? "at the freed address" : "elsewhere");
    EXPECT_NE(pDialog->GetGeneratorRow(pNew), nOldRow);
    delete pDialog;
}
