// The real-time compile command with a fake compiler, the preferences dialog and the theme, and
// the asset-pane commands.
#include <QtCore/QDir>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/shell_interface/AppPreferences.h"
#include "dadedor/shell/AppPreferencesDialog.h"
#include "dadedor/shell/MainWindowForm.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

class CompileAndPreferencesTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        std::filesystem::create_directories(PathOf("tmp"));
        qputenv("TMPDIR", QByteArray::fromStdString(PathOf("tmp")));
        QSettings().setValue(QStringLiteral("RealTimeCompiler/Program"),
                             QStringLiteral(SYLVA_TEST_DATA_DIR "/compiler/fake_compiler.sh"));
    }
    bool TempIsEmpty() const { return std::filesystem::is_empty(PathOf("tmp")); }
};

// The command is reached by name; its job names a model whose folder holds '&', the compiler's
// atlas and compiled model land beside the model (replacing an earlier one) and the job folder
// goes.
TEST_F(CompileAndPreferencesTest, CompileCopiesTheResultsOfTheCompiler)
{
    const std::string model = CopyOfSample("a&b \"c\"/big.oak.vpm");
    WriteFileBytes(PathOf("a&b \"c\"/tree.vrt"), "earlier");
    qputenv("FAKE_COMPILER_KEEP_JOB", QByteArray::fromStdString(PathOf("job.vcs")));
    MainWindow window(true, false);
    ASSERT_TRUE(window.LoadModelFile(model, false));
    bool bResult = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "CompileTree", Q_RETURN_ARG(bool, bResult)));
    EXPECT_FALSE(bResult);

    EXPECT_EQ(ReadFileBytes(PathOf("a&b \"c\"/big_Atlas.tga")), "atlas of " + model + "\n");
    EXPECT_EQ(ReadFileBytes(PathOf("a&b \"c\"/tree.vrt")), "compiled " + model + "\n");
    EXPECT_FALSE(std::filesystem::exists(PathOf("a&b \"c\"/log.txt")));
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_EQ(RunTool({"xmllint", "--noout", PathOf("job.vcs")}), 0);
    EXPECT_NE(ReadFileBytes(PathOf("job.vcs")).find("a&amp;b &quot;c&quot;"), std::string::npos);
    EXPECT_NE(RecordingSysApp::Get().AllText().find("Compiled 'big.oak': 2 result files copied beside the model.\n"),
              std::string::npos)
        << RecordingSysApp::Get().AllText();
}

// Without a compiler the command says so at once; Cancel stops a compiler that runs; a model
// without a file compiles nothing. None of them leaves a job folder.
TEST_F(CompileAndPreferencesTest, MissingCompilerCancelAndUnsavedModel)
{
    const std::string model = CopyOfSample("tree.vpm");
    MainWindow window(true, false);
    ASSERT_TRUE(window.LoadModelFile(model, false));

    // Without a setting the compiler is looked for beside the program, and named so.
    QSettings().remove(QStringLiteral("RealTimeCompiler/Program"));
    window.Form().Action("actionCompile_tree")->trigger();
    const std::string beside = QCoreApplication::applicationDirPath().toStdString() + "/SylvaformCompiler";
    EXPECT_NE(RecordingSysApp::Get().AllText().find("<error>The real-time compiler \"" + beside + "\" was not found"),
              std::string::npos)
        << RecordingSysApp::Get().AllText();
    RecordingSysApp::Get().ClearMessages();

    QSettings().setValue(QStringLiteral("RealTimeCompiler/Program"), QString::fromStdString(PathOf("no compiler")));
    QElapsedTimer clock;
    clock.start();
    window.CompileTree();
    EXPECT_LT(clock.elapsed(), 2000);
    const std::string said = RecordingSysApp::Get().AllText();
    EXPECT_NE(said.find("<error>The real-time compiler \"" + PathOf("no compiler") + "\" was not found"),
              std::string::npos)
        << said;
    EXPECT_TRUE(TempIsEmpty());

    QSettings().setValue(QStringLiteral("RealTimeCompiler/Program"),
                         QStringLiteral(SYLVA_TEST_DATA_DIR "/compiler/fake_compiler.sh"));
    qputenv("FAKE_COMPILER_SLEEP", "60");
    bool bProgressShown = false;
    AnswerNextModal<QProgressDialog>([&bProgressShown](QProgressDialog* pProgress) {
        bProgressShown = pProgress->labelText() == QStringLiteral("Compiling Tree");
        pProgress->findChild<QPushButton*>()->click();
    });
    RecordingSysApp::Get().ClearMessages();
    clock.restart();
    window.CompileTree();
    qunsetenv("FAKE_COMPILER_SLEEP");
    EXPECT_TRUE(bProgressShown);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_NE(RecordingSysApp::Get().AllText().find("<warning>The compile was cancelled"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(PathOf("tree.vrt")));
    EXPECT_TRUE(TempIsEmpty());

    AnswerNewTree();
    window.fileNew();
    RecordingSysApp::Get().ClearMessages();
    window.CompileTree();
    EXPECT_NE(RecordingSysApp::Get().AllText().find("save it before compiling"), std::string::npos);
    EXPECT_TRUE(TempIsEmpty());
}

// The dialog shows the record on the page asked for and stores its controls on OK; Cancel
// changes nothing. Applying the theme leaves the process's current folder alone.
TEST_F(CompileAndPreferencesTest, PreferencesDialogAndTheme)
{
    {
        CAppPreferencesDialog dialog;
        for (const SAppPreferenceField& field : AppPreferenceFields())
            EXPECT_NE(dialog.Control(field.m_pszName), nullptr) << field.m_pszName;
        EXPECT_NE(dialog.findChild<QCheckBox*>(QStringLiteral("m_pFlipNormalsOnBacksides")), nullptr);
    }
    const QString folder = QDir::currentPath();
    MainWindow window(true, false);
    QString page;
    int nTextureIndex = -1;
    AnswerNextModal<CAppPreferencesDialog>([&](CAppPreferencesDialog* pDialog) {
        page = pDialog->Tabs()->tabText(pDialog->Tabs()->currentIndex());
        auto* pTexture = static_cast<QComboBox*>(pDialog->Control("m_nMaxTextureResolution"));
        nTextureIndex = pTexture->currentIndex();
        pTexture->setCurrentIndex(3);
        static_cast<QDoubleSpinBox*>(pDialog->Control("m_fAutosaveInterval"))->setValue(0.5);
        static_cast<QCheckBox*>(pDialog->Control("m_bUseGroupStacking"))->setChecked(false);
        pDialog->accept();
    });
    window.slotPreferences(2);
    EXPECT_EQ(page.toStdString(), "Property bar");
    EXPECT_EQ(nTextureIndex, 2);  // 2048
    EXPECT_EQ(window.Preferences().m_nMaxTextureResolution, 4096);
    EXPECT_FLOAT_EQ(window.Preferences().m_fAutosaveInterval, 0.5f);
    EXPECT_FALSE(window.Preferences().m_bUseGroupStacking);
    QTimer* pAutosave = window.findChild<QTimer*>(QStringLiteral("autosaveTimer"));
    ASSERT_NE(pAutosave, nullptr);
    EXPECT_EQ(pAutosave->interval(), 30000);
    // Accepted preferences are in the settings at once, not only after a clean exit.
    {
        QSettings written;
        written.sync();
        EXPECT_FLOAT_EQ(written.value(QStringLiteral("preferences/m_fAutosaveInterval")).toFloat(), 0.5f);
        EXPECT_FALSE(written.value(QStringLiteral("preferences/m_bUseGroupStacking")).toBool());
    }

    AnswerNextModal<CAppPreferencesDialog>([](CAppPreferencesDialog* pDialog) {
        static_cast<QDoubleSpinBox*>(pDialog->Control("m_fAutosaveInterval"))->setValue(2.0);
        pDialog->reject();
    });
    window.slotPreferences(0);
    EXPECT_FLOAT_EQ(window.Preferences().m_fAutosaveInterval, 0.5f);
    EXPECT_EQ(pAutosave->interval(), 30000);

    EXPECT_EQ(QDir::currentPath(), folder);
    EXPECT_TRUE(qApp->styleSheet().contains(QCoreApplication::applicationDirPath() +
                                            QStringLiteral("/../app_data/AppStyle/close-button.png")));
}

// The reverse panning, rotating and zooming preferences hold from the start: the window sets
// the views' navigation flags from the stored record, whatever they were before it.
TEST_F(CompileAndPreferencesTest, NavigationPreferencesHoldFromStartUp)
{
    const struct
    {
        bool m_bPan, m_bRotate, m_bZoom;
    } cases[] = {{true, false, false}, {false, true, false}, {false, false, true}, {false, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_bPan << c.m_bRotate << c.m_bZoom);
        {
            QSettings settings;
            SAppPreferences prefs;
            prefs.Load(settings);
            prefs.m_bReversePanning = c.m_bPan;
            prefs.m_bReverseRotating = c.m_bRotate;
            prefs.m_bReverseZooming = c.m_bZoom;
            prefs.Save(settings);
        }
        SetGlobalDisplayFlags(!c.m_bPan, !c.m_bRotate, !c.m_bZoom);
        MainWindow window(true, false);
        bool bPan = false, bRotate = false, bZoom = false;
        GetGlobalDisplayFlags(bPan, bRotate, bZoom);
        EXPECT_EQ(bPan, c.m_bPan);
        EXPECT_EQ(bRotate, c.m_bRotate);
        EXPECT_EQ(bZoom, c.m_bZoom);
    }
    SetGlobalDisplayFlags(false, false, false);
}

// The pane of an asset shows it; a material that the library does not hold, and a position
// outside the library, select nothing; an unknown mesh selects the first. A collection made
// with nothing selected is still added and selected.
TEST_F(CompileAndPreferencesTest, AssetPanesAndCollections)
{
    MainWindow window(true, false);
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("cards.vpm", "card_tree.vpm"), false));
    CAssets& assets = *window.FindCurrentTreeWindow()->GetModel().m_pAssets;
    // A second mesh, so that the mesh pane has a choice.
    assets.AddMesh("Extra", -1);
    assets.RebuildIdMaps();
    window.RefreshAssetPanes();
    const int nMeshes = static_cast<int>(assets.GetMeshes().size());
    const int nMaterials = static_cast<int>(assets.GetMaterials().size());
    ASSERT_GE(nMaterials, 2);
    auto* pMeshes = window.Dock("AssetMeshPane")->findChild<QComboBox*>(QStringLiteral("m_pwNameCombo"));
    ASSERT_NE(pMeshes, nullptr);
    ASSERT_GE(nMeshes, 2);
    ASSERT_EQ(pMeshes->count(), nMeshes);
    auto* pMaterials = window.Dock("AssetMaterialPane")->findChild<QComboBox*>(QStringLiteral("m_pwNameCombo"));
    ASSERT_NE(pMaterials, nullptr);
    for (int i = 0; i < 2; ++i)
        ASSERT_FALSE(assets.GetMaterials()[static_cast<size_t>(i)].m_bIsGroup);

    pMeshes->setCurrentIndex(nMeshes - 1);
    window.ShowAssetInPane(2, 987654, false);
    EXPECT_EQ(pMeshes->currentIndex(), 0);
    pMeshes->setCurrentIndex(1);
    window.ShowAssetInPane(2, nMeshes + 3, true);
    EXPECT_EQ(pMeshes->currentIndex(), 1);

    pMaterials->setCurrentIndex(0);
    window.ShowAssetInPane(1, 987654, false);
    window.ShowAssetInPane(1, nMaterials, true);
    window.ShowAssetInPane(1, -1, true);
    EXPECT_EQ(pMaterials->currentIndex(), 0);
    window.ShowAssetInPane(1, 1, true);
    EXPECT_EQ(pMaterials->currentData().toInt(), 1);
    window.ShowAssetInPane(1, assets.GetMaterials()[0].m_nID, false);
    EXPECT_EQ(pMaterials->currentData().toInt(), 0);

    window.CreateCollectionFromSelection();
    ASSERT_EQ(static_cast<int>(assets.GetMeshes().size()), nMeshes + 1);
    EXPECT_TRUE(assets.GetMeshes().back().m_bCollection);
    EXPECT_EQ(pMeshes->currentIndex(), nMeshes);
}

} // namespace
