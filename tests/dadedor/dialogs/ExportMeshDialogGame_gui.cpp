// The game export window driven by its controls: Init from stored options and the packing
// folders, a preset chosen twice, Reset answered Yes and No, a control an exporter locked, and
// the 31 keys OK stores.
#include <QtCore/QSettings>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <filesystem>

#include "dadedor/dialogs/ExportMeshDialogGame.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/shell/Application.h"
#include "lumcommon_source/LumQuestion.h"
#include "tests/dadedor/dialogs/DialogTestHelpers.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace
{
using dialogtest::Child;

// An exporter whose hook locks the scale at 2 and hides the vertex packing rows.
class CLockingExporter : public CTreeGeometryExporter
{
public:
    bool IsGameExporter() override { return true; }
    std::string GetExtension() override { return "vx"; }
    std::string GetName() override { return "Test engine"; }
    bool PrepareGameDialog(CExportMeshDialogGame* pDialog) override
    {
        // The cast is unchecked, so the name must belong to a double spin box in the form.
        auto* pScale = static_cast<QDoubleSpinBox*>(pDialog->FormWidget("m_pTransformScale"));
        pScale->setValue(2.0);
        // Being disabled is what marks the control as locked: Init then keeps the 2 and Reset
        // passes over it.
        pScale->setEnabled(false);
        for (const char* pszName : {"m_pVertexPacking", "m_pVertexPackingLabel"})
            pDialog->FormWidget(pszName)->hide();
        return true;
    }
    // Never writes anything; the tests need an exporter only for the dialog.
    bool Export(CTreeGeometry*, const std::string&) override { return false; }
};

// Gives each test an empty settings store and a small install tree with packing files, so the
// lists and stored keys the dialog shows are known in advance.
class ExportMeshDialogGameTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        // Redirected before the first QSettings is made, or the clear below would wipe the user's
        // own settings.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(PathOf("config")));
        CApplication::SetUpIdentity();
        // Starts from nothing, so the keys counted after OK are those of this test.
        QSettings().clear();
        const std::string root = PathOf("install");
        for (const char* pszFile : {"texture_packing/Standard.xml", "texture_packing/UE4.xml",
                                    "texture_packing/Unity.xml", "vertex_packing/Standard.xml",
                                    "vertex_packing/Standard_Billboard.xml"})
        {
            std::filesystem::create_directories(std::filesystem::path(root + "/" + pszFile).parent_path());
            // The dialog tests look only at the file names, so a bare element is enough content.
            WriteFileBytes(root + "/" + pszFile, "<Packing/>");
        }
        std::filesystem::create_directories(root + "/bin");
        // The application folder is bin, while the packing folders lie beside it under the install
        // root.
        RecordingSysApp::Get().m_sApplicationFolder = root + "/bin";
    }
    void TearDown() override
    {
        // The hook set in a test refers to that test's local variables, so it must go even when an
        // assertion ends the test early.
        LumSetAnswerHook(nullptr);
        SylvaFileTest::TearDown();
    }
};

// Shortens the lookups below; a name the form doesn't have is reported by Child as a failed
// expectation.
template <typename T>
T* Widget(CExportMeshDialogGame& dialog, const char* pszName)
{
    return Child<T>(dialog, pszName);
}
}  // namespace

// Follows one dialog from stored options through a preset and two resets to OK, each stage
// building on the state the last one left. The order matters: the preset's 30.48 is what Reset
// must leave alone and OK must store.
TEST_F(ExportMeshDialogGameTest, InitPresetsAndResetAsTheControlsShowThem)
{
    {
        QSettings settings;
        // Extension plus "game", in small letters although the path given to Init ends in ".VX".
        settings.beginGroup("ExportMeshDialog2_vxgame");
        settings.setValue("TextureBillboardCount", 2);
        settings.setValue("TransformScale", 9.0);  // the exporter locked the scale
        settings.setValue("TexturePacking", "Unity");
        settings.endGroup();
        settings.setValue("ExportMeshDialog2_vx/TextureBillboardCount", 7);  // the plain dialog's group
    }
    CLockingExporter exporter;
    CExportMeshDialogGame dialog(nullptr);
    // Runs before Init, because the lock has to be in place when the stored options are read;
    // otherwise the stored 9 would replace the 2.
    exporter.PrepareGameDialog(&dialog);
    dialog.Init(nullptr, &exporter, "/out/Tree.VX", false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    auto* pPacking = Widget<QComboBox>(dialog, "m_pTexturePacking");
    // One entry for each file in the texture_packing folder.
    EXPECT_EQ(pPacking->count(), 3);
    EXPECT_EQ(pPacking->currentText(), "Unity");
    auto* pBillboard = Widget<QComboBox>(dialog, "m_pBillboardVertexPacking");
    // The list shows the file name with a space for the underscore; GetSettings below gives the
    // name with the underscore back.
    EXPECT_EQ(pBillboard->currentText(), "Standard Billboard");
    // The stored 2 is not the number shown: the list reads "5" for it.
    EXPECT_EQ(Widget<QComboBox>(dialog, "m_pTextureBillboardCount")->currentText(), "5");
    auto* pScale = Widget<QDoubleSpinBox>(dialog, "m_pTransformScale");
    EXPECT_DOUBLE_EQ(pScale->value(), 2.0);
    // Checked only after show(), as a child of a hidden dialog never counts as visible.
    EXPECT_FALSE(Widget<QGroupBox>(dialog, "m_pVariationsGroup")->isVisible());
    EXPECT_FALSE(dialog.CombineOpenModels());
    EXPECT_TRUE(dialog.UsesFirstNaming());
    EXPECT_EQ(dialog.GetAtlasName(), "Atlas");

    // "Unreal Engine 4" twice: the list shows its blank entry again after each choice.
    auto* pPreset = Widget<QComboBox>(dialog, "m_pPreset");
    for (int i = 0; i < 2; ++i)
    {
        // The second round works only because the list went back to entry 0. Had it stayed at 2,
        // setting 2 again would be no change and the combo box would send no signal.
        pPreset->setCurrentIndex(2);
        EXPECT_EQ(pPreset->currentIndex(), 0);
        EXPECT_DOUBLE_EQ(pScale->value(), 30.48);  // a preset sets a locked control too
        EXPECT_EQ(pPacking->currentText(), "UE4");
        EXPECT_TRUE(Widget<QCheckBox>(dialog, "m_pTextureFlipV")->isChecked());
    }
    // This button and the box below are moved off their defaults so that Reset has something to
    // restore, along with the flip the preset turned on.
    Widget<QRadioButton>(dialog, "m_pLodBillboard")->setChecked(true);
    Widget<QCheckBox>(dialog, "m_pTransformFlipZ")->setChecked(true);

    // Reset answered No changes nothing; Yes restores every enabled control, not the locked
    // scale, nor the packing lists.
    int nAsked = 0;
    int nAnswer = 1;
    // The variables are captured by reference, so changing nAnswer between the clicks changes the
    // reply: 1 is No, 0 is Yes.
    LumSetAnswerHook([&](const SLumQuestion& question) {
        ++nAsked;
        EXPECT_EQ(question.m_sText, "Are you sure you wish to reset all settings to default?");
        return nAnswer;
    });
    QTest::mouseClick(Widget<QPushButton>(dialog, "m_pReset"), Qt::LeftButton);
    EXPECT_TRUE(Widget<QRadioButton>(dialog, "m_pLodBillboard")->isChecked());
    nAnswer = 0;
    QTest::mouseClick(Widget<QPushButton>(dialog, "m_pReset"), Qt::LeftButton);
    EXPECT_EQ(nAsked, 2);
    EXPECT_TRUE(Widget<QRadioButton>(dialog, "m_pLodAll")->isChecked());
    EXPECT_FALSE(Widget<QCheckBox>(dialog, "m_pTransformFlipZ")->isChecked());
    EXPECT_FALSE(Widget<QCheckBox>(dialog, "m_pTextureFlipV")->isChecked());
    // Still the preset's value and not the exporter's 2: Reset doesn't touch a disabled control.
    EXPECT_DOUBLE_EQ(pScale->value(), 30.48);
    EXPECT_EQ(pPacking->currentText(), "UE4");

    const SExportSettings s = dialog.GetSettings();
    // The "all" button that Reset checked comes out as mode 1.
    EXPECT_EQ(s.m_eLodMode, 1);
    EXPECT_FLOAT_EQ(s.m_fTransformScale, 30.48f);
    EXPECT_EQ(s.m_sTexturePacking, "UE4");
    EXPECT_EQ(s.m_sBillboardVertexPacking, "Standard_Billboard");

    // OK stores all 31 keys in the game group only.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QSettings settings;
    settings.beginGroup("ExportMeshDialog2_vxgame");
    // The three keys stored at the start are among the 31 and are overwritten, not added to.
    EXPECT_EQ(settings.childKeys().size(), 31);
    // A locked control is stored too, with its current value, in place of the 9 written at the
    // start.
    EXPECT_DOUBLE_EQ(settings.value("TransformScale").toDouble(), 30.48);
    EXPECT_EQ(settings.value("TexturePacking").toString(), "UE4");
    settings.endGroup();
    // The plain dialog's group keeps its own value under the same key name.
    EXPECT_EQ(settings.value("ExportMeshDialog2_vx/TextureBillboardCount").toInt(), 7);
}

// With several trees open the "Variations" group offers combining them into one atlas.
TEST_F(ExportMeshDialogGameTest, SeveralTreesShowTheCombineChoices)
{
    CExportMeshDialogGame dialog(nullptr);
    // No exporter is passed, so nothing is locked; the last argument is what brings up the
    // "Variations" group.
    dialog.Init(nullptr, nullptr, "/out/forest.vx", true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(Widget<QGroupBox>(dialog, "m_pVariationsGroup")->isVisible());
    dialogtest::ClickButton(Widget<QCheckBox>(dialog, "m_pCombinedTrees"));
    // The second entry switches off the first naming, which the other test found in use by
    // default.
    Widget<QComboBox>(dialog, "m_pCombinedFilenames")->setCurrentIndex(1);
    EXPECT_TRUE(dialog.CombineOpenModels());
    EXPECT_FALSE(dialog.UsesFirstNaming());
}
