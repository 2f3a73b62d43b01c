// The export options window driven by clicks: the rows each format shows, the rules a tick sets
// off, the options stored for an extension on OK (and only then), and a malformed options file.
#include <QtCore/QSettings>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include "dadedor/dialogs/ExportMeshDialog.h"
#include "dadedor/shell/Application.h"
#include "lumcommon_source/LumQuestion.h"
#include "tests/dadedor/dialogs/DialogTestHelpers.h"
#include "tests/support/TestFiles.h"

namespace
{
class ExportMeshDialogTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(PathOf("config")));
        CApplication::SetUpIdentity();
        QSettings().clear();
    }
};

using dialogtest::Child;
using dialogtest::ClickButton;

void ClickOk(CExportMeshDialog& dialog)
{
    QDialogButtonBox* pBox = Child<QDialogButtonBox>(dialog, "buttonBox");
    QTest::mouseClick(pBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
}
}  // namespace

// The groups and rows each format shows; a capitalised extension counts as its lower case.
TEST_F(ExportMeshDialogTest, FormatsShowTheirRows)
{
    struct SCase
    {
        const char* target;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"/out/Tree.FBX",
         {"m_pAnimationGroup", "m_pCacheOptions", "m_pCacheFBXFormat", "m_pIncludeBones", "m_pSaveLoad"},
         {"m_pAnimationGrowth", "m_pCacheAlembicFormat"}},
        {"/out/tree.obj", {"m_pIncludeGroup", "m_pOrientationGroup"},
         {"m_pInclude3dGeometry", "m_pIncludeBones", "m_pAnimationGroup", "m_pCacheOptions"}},
        {"/out/tree.abc", {"m_pAnimationGrowth", "m_pCacheAlembicFormat", "m_pAnimationVelocities"},
         {"m_pIncludeBones", "m_pCacheFBXFormat", "m_pBonesSmooth"}},
        {"/out/tree.vxe", {"groupBox_3", "m_pTextureSaveFormat", "m_pShowSummary"},
         {"m_pGroupByGroup", "m_pIncludeGroup", "m_pOrientationGroup", "m_pAnimationGroup", "m_pCacheOptions",
          "m_pTextureUnwrapUVs", "m_pTextureVariations", "m_pSaveLoad"}},
    };
    for (const SCase& c : cases)
    {
        CExportMeshDialog dialog(nullptr);
        dialog.SetFormat(nullptr, c.target);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (const char* name : c.shown)
            EXPECT_TRUE(Child<QWidget>(dialog, name)->isVisible()) << c.target << " " << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(Child<QWidget>(dialog, name)->isVisible()) << c.target << " " << name;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export Mesh"));
    }

    // Cinema 4D: "Animation" stands where the hidden "Transform" would be.
    CExportMeshDialog c4d(nullptr);
    c4d.SetFormat(nullptr, "/out/tree.c4d");
    auto* pGrid = qobject_cast<QGridLayout*>(c4d.layout());
    ASSERT_NE(pGrid, nullptr);
    int nRow = -1, nColumn = -1, nRows = 0, nColumns = 0;
    pGrid->getItemPosition(pGrid->indexOf(Child<QWidget>(c4d, "m_pAnimationGroup")), &nRow, &nColumn, &nRows, &nColumns);
    EXPECT_EQ(nRow, 1);
    EXPECT_EQ(nColumn, 0);
}

// A tick on "Leaf references" stops every animation: wind and frame rate go grey and the FBX
// cache falls back to "MCC"; OK stores all options of the extension, Cancel none.
TEST_F(ExportMeshDialogTest, TicksApplyTheRulesAndOkStores)
{
    {
        CExportMeshDialog dialog(nullptr);
        dialog.SetFormat(nullptr, "/out/tree.fbx");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* pWind = Child<QCheckBox>(dialog, "m_pAnimationWind");
        ClickButton(pWind);
        ASSERT_TRUE(pWind->isChecked());
        auto* pCache = Child<QComboBox>(dialog, "m_pCacheFBXFormat");
        // Nothing animated at first, so the cache showed "MCC"; wind lets it be chosen, and
        // brings back its default "MCX".
        EXPECT_TRUE(pCache->isEnabled());
        EXPECT_EQ(pCache->currentIndex(), 1);
        pCache->setCurrentIndex(2);  // "PC2"
        EXPECT_EQ(dialog.GetSettings().m_nCacheFBXFormat, 2);
        EXPECT_TRUE(Child<QWidget>(dialog, "m_pAnimationFPS")->isEnabled());

        ClickButton(Child<QCheckBox>(dialog, "m_pIncludeLeafReferences"));
        EXPECT_FALSE(pWind->isEnabled());
        EXPECT_FALSE(pWind->isChecked());
        EXPECT_FALSE(Child<QWidget>(dialog, "m_pAnimationFPS")->isEnabled());
        EXPECT_FALSE(pCache->isEnabled());
        EXPECT_EQ(pCache->currentIndex(), 0);  // "MCC"
        EXPECT_EQ(dialog.TotalFramesLabel()->text(), QStringLiteral("150"));

        // Grouping by material takes the spines away.
        ClickButton(Child<QRadioButton>(dialog, "m_pGroupMaterial"));
        EXPECT_FALSE(Child<QWidget>(dialog, "m_pIncludeBranchSpines")->isEnabled());
        EXPECT_FALSE(Child<QWidget>(dialog, "m_pGroupHierarchyLevel")->isEnabled());
        EXPECT_EQ(dialog.GetSettings().m_eGrouping, 1);
        ClickOk(dialog);
    }
    QSettings settings;
    settings.beginGroup(QStringLiteral("ExportMeshDialog2_fbx"));
    EXPECT_EQ(settings.childKeys().size(), 38);
    EXPECT_TRUE(settings.value(QStringLiteral("IncludeLeafReferences")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("GroupMaterial")).toBool());
    EXPECT_FALSE(settings.value(QStringLiteral("GroupHierarchy")).toBool());
    settings.endGroup();

    // The next FBX export starts from what was stored; a rejected dialog stores nothing.
    CExportMeshDialog again(nullptr);
    again.SetFormat(nullptr, "/elsewhere/other.fbx");
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(Child<QCheckBox>(again, "m_pIncludeLeafReferences")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(again, "m_pGroupMaterial")->isChecked());
    ClickButton(Child<QCheckBox>(again, "m_pIncludeLeafReferences"));
    again.reject();
    EXPECT_TRUE(QSettings().value(QStringLiteral("ExportMeshDialog2_fbx/IncludeLeafReferences")).toBool());
    EXPECT_FALSE(QSettings().childGroups().contains(QStringLiteral("ExportMeshDialog2_obj")));
}

// An options file: its keys apply on top; a malformed one warns once and keeps what was read.
TEST_F(ExportMeshDialogTest, OptionsFiles)
{
    std::vector<SLumQuestion> asked;
    LumSetAnswerHook([&asked](const SLumQuestion& question) {
        asked.push_back(question);
        return 0;
    });
    WriteFileBytes(PathOf("good.ini"), "[Options]\nIncludeBones=true\nTextureSaveFormat=1\n");
    WriteFileBytes(PathOf("bad.ini"), "[Options]\nTransformFlipX=true\n[broken\n");
    CExportMeshDialog dialog(nullptr);
    dialog.SetFormat(nullptr, "/out/tree.fbx");
    dialog.LoadOptionsFile(PathOf("good.ini"));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.KeyWidget("IncludeBones"))->isChecked());
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.KeyWidget("BonesSmooth"))->isEnabled());
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.KeyWidget("TextureSaveFormat"))->currentIndex(), 1);
    dialog.LoadOptionsFile(PathOf("missing.ini"));
    EXPECT_TRUE(asked.empty());
    dialog.LoadOptionsFile(PathOf("bad.ini"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].m_sText, "This option file is malformed, and some options may not have been loaded.");
    EXPECT_EQ(dialog.GetSettings().m_nTextureSaveFormat, 1);
    LumSetAnswerHook(nullptr);
}
