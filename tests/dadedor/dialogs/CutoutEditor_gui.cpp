// The cutout editor on a mesh of a sample's library, over an authored material (a disc of
// opaque pixels in a 128 x 64 picture), driven through its controls and the canvas by QTest:
// opening, the coverage grid, the V and F labels, the modes, a reset, saving a level as a card
// with its undo step, the mismatch message, a hostile cutout record, and the editor as a picture.
#include <cmath>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/dialogs/OptimalMeshDialog.h"
#include "dadedor/dialogs/OptimalMeshDialogForm.h"
#include "dadedor/render_tools/OpenGLPreview.h"
#include "dadedor/render_tools/OptimalMeshWidget.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumQuestion.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingSysApp.h"

namespace
{
std::string ReferencePath(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/images/cutout_editor/" + name + ".png";
}

// One main window with one loaded tree serves the whole suite, while SetUp gives each test its own
// material, mesh and dialog. TearDown leaves the added assets in the tree, so a test has to reach
// its own through the stored IDs and not through list positions.
class CutoutEditorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process ID keeps two runs at the same time out of each other's folder.
        s_folder = std::filesystem::temp_directory_path() / ("sylva-cutout-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_folder);
        // Set before the identity and the window, so that settings go to the temporary folder and
        // not to the user's own.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((s_folder / "config").string()));
        CApplication::SetUpIdentity();
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        // A leaf picture: green, opaque inside a disc, transparent elsewhere.
        QImage picture(128, 64, QImage::Format_ARGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
            {
                const float dx = (x - 64.0f) / 60.0f, dy = (y - 32.0f) / 28.0f;
                // An ellipse in pixels, with half axes 60 and 28 around (64, 32). Pixel (2, 2) has
                // dx = -62 / 60, already beyond -1, and row 0 has dy = -32 / 28, so both are
                // transparent.
                const bool bIn = dx * dx + dy * dy < 1.0f;
                // Red climbs from 40 at the left edge to 167 at the right, so a mirrored picture
                // would not look the same.
                picture.setPixel(x, y, qRgba(40 + x, 160, 40, bIn ? 255 : 0));
            }
        s_image = (s_folder / "leaf.png").string();
        ASSERT_TRUE(picture.save(QString::fromStdString(s_image)));
        s_pWindow = new MainWindow(true, false);
        s_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_pWindow));
        ASSERT_TRUE(s_pWindow->LoadModelFile(SampleModel("two_level_tree.vpm"), false));
        Wait(300);
        // Assets() goes through the current tree window, so no test can run without an open tree.
        ASSERT_NE(s_pWindow->FindCurrentTreeWindow(), nullptr);
    }
    static void TearDownTestSuite()
    {
        // The window goes first, while the folder with its picture and settings still exists.
        delete s_pWindow;
        s_pWindow = nullptr;
        std::filesystem::remove_all(s_folder);
    }
    void SetUp() override
    {
        // Answers each question at once with m_nAnswer and keeps it for the test to inspect. The
        // hook captures this fixture, so it must not outlive the test.
        LumSetAnswerHook([this](const SLumQuestion& question) {
            m_vQuestions.push_back(question);
            return m_nAnswer;
        });
        CAssets& assets = Assets();
        const uint32_t uiMaterial = assets.AddMaterial("Leaf", -1);
        SMaterialAsset& material = assets.GetMaterials()[uiMaterial];
        for (int nSlot : {MAP_COLOR, MAP_OPACITY})
        {
            SMaterialMap& map = material.m_aMaps[nSlot];
            map.m_sTexFilename = s_image;
            // Both slots use the same file; the opacity slot reads its alpha channel, which
            // carries the disc.
            map.m_nTexSource = nSlot == MAP_OPACITY ? IMAGE_CHANNEL_ALPHA : 1;
            map.Set(MAP_TEX_ENABLED | MAP_NEEDS_RELOAD | MAP_LOAD_IMMEDIATELY, true);
        }
        // Two to one, the proportions of the 128 x 64 picture.
        material.m_afTextureSizes[0][0] = 2.0f;
        material.m_afTextureSizes[0][1] = 1.0f;
        m_nMaterialId = material.m_nID;
        const uint32_t uiMesh = assets.AddMesh("Card", -1);
        m_nMeshId = assets.GetMeshes()[uiMesh].m_nID;
        // Needed after both additions, because Mesh() finds the mesh by its ID.
        assets.RebuildIdMaps();
        // Cleared last, so that a test counts only the undo steps of its own actions; the first
        // test expects exactly one after its first save.
        RecordingSysApp::Get().m_vUndoSteps.clear();
        // The shared window is the dialog's parent and would delete it as a child, so the pointer
        // has to be reset while that window lives.
        m_pDialog = std::make_unique<COptimalMeshDialog>(s_pWindow);
        m_pDialog->setObjectName(QStringLiteral("CutoutEditor"));
    }
    void TearDown() override
    {
        // The dialog closes while the hook can still answer it; then the hook is dropped, as it
        // points to this fixture.
        m_pDialog.reset();
        LumSetAnswerHook(nullptr);
    }
    static CAssets& Assets() { return s_pWindow->FindCurrentTreeWindow()->GetModel().GetAssets(); }
    // Looked up on every call, so the fixture keeps no reference into the asset list.
    SMeshAsset& Mesh() { return *Assets().GetMesh(m_nMeshId); }
    Ui_OptimalMeshDialog& Ui() { return *m_pDialog->Form(); }
    // Shows the editor on the test's mesh. Whatever the editor should find there, such as a
    // material ID or a cutout record, must be written to the mesh before this call. A failed
    // assertion here leaves only this helper, not the calling test.
    void Open()
    {
        m_pDialog->m_bHideOnDeactivate = false;
        m_pDialog->EditCutout(&Assets(), &Mesh());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDialog.get()));
        WaitForTimersDue(10);
    }

    static MainWindow* s_pWindow;
    static std::filesystem::path s_folder;
    static std::string s_image;
    std::unique_ptr<COptimalMeshDialog> m_pDialog;
    std::vector<SLumQuestion> m_vQuestions;
    // The answer given to every question: 0 stands for Yes and 1 for No.
    int m_nAnswer = 0;
    int32_t m_nMaterialId = -1;
    int32_t m_nMeshId = -1;
};
MainWindow* CutoutEditorTest::s_pWindow = nullptr;
std::filesystem::path CutoutEditorTest::s_folder;
std::string CutoutEditorTest::s_image;
}  // namespace

TEST_F(CutoutEditorTest, OpensOnTheDefaultCutoutAndSavesLevelsAsCards)
{
    Open();
    EXPECT_EQ(m_pDialog->windowTitle(), QStringLiteral("Edit Cutout - Card"));
    EXPECT_EQ(Ui().m_pMaterial->currentIndex(), 0);
    EXPECT_EQ(Ui().m_pMaterial->itemText(0), QStringLiteral("None"));
    // A fresh mesh starts with a plain square: four points, two triangles.
    EXPECT_EQ(Ui().m_pMainLabel->text(), QStringLiteral("V:4  F:2"));
    EXPECT_EQ(Ui().m_pLabelHigh->text(), QStringLiteral("V:0  F:0"));
    // Opening alone leaves a cutout record on level 2, though no card has been saved to it. The
    // load of "Low" at the end meets this record.
    EXPECT_TRUE(Mesh().m_vLods[2].m_bHasCutout);
    EXPECT_TRUE(m_vQuestions.empty());

    // Tessellation at the full slider: 5000 insertions.
    Ui().m_pTessellation->setValue(10000);
    // 4 corners plus 5000 insertions give 5004. The face count is left open.
    EXPECT_TRUE(Ui().m_pMainLabel->text().startsWith(QStringLiteral("V:5004  F:")));
    // After a rebuild slower than 50 ms the next requests are coalesced into one rebuild of the
    // idle pass, which shows the last of them.
    const bool bSlow = m_pDialog->LastRebuildMs() > COptimalMeshDialog::kSlowRebuildMs;
    // No events are handled between these three changes, so requests can pile up when rebuilds are
    // slow.
    Ui().m_pTessellation->setValue(5000);
    Ui().m_pTessellation->setValue(100);
    Ui().m_pTessellation->setValue(0);
    // The expectation follows the measured time, so the test holds on fast machines, which rebuild
    // at once, and on slow ones, which queue.
    EXPECT_EQ(m_pDialog->IsRebuildQueued(), bSlow);
    ASSERT_TRUE(WaitForTimersDue(0));
    EXPECT_FALSE(m_pDialog->IsRebuildQueued());
    // Both ways must end at the last value set, 0, which is the bare square again.
    EXPECT_EQ(Ui().m_pMainLabel->text(), QStringLiteral("V:4  F:2"));

    // Save "High" one-sided and "Med" two-sided.
    QTest::mouseClick(Ui().m_pSaveHigh, Qt::LeftButton);
    // Asserted and not merely expected, since the next lines read entry 0.
    ASSERT_EQ(RecordingSysApp::Get().m_vUndoSteps.size(), 1u);
    EXPECT_EQ(RecordingSysApp::Get().m_vUndoSteps[0].m_sText, "edit mesh");
    EXPECT_EQ(RecordingSysApp::Get().m_vUndoSteps[0].m_pObject, &Assets());
    EXPECT_TRUE(Mesh().m_bEmbedded);
    EXPECT_EQ(Mesh().m_vLods[0].m_vVertices.size(), 4u);
    // Two triangles of three indices each.
    EXPECT_EQ(Mesh().m_vLods[0].m_vIndices.size(), 6u);
    EXPECT_EQ(Ui().m_pLabelHigh->text(), QStringLiteral("V:4  F:2"));
    Ui().m_pwDoubleSided->setChecked(true);
    QTest::mouseClick(Ui().m_pSaveMed, Qt::LeftButton);
    // The second side has its own vertices and faces: 2 x 4 and 2 x 2. The main label goes on
    // counting one side.
    EXPECT_EQ(Ui().m_pLabelMed->text(), QStringLiteral("V:8  F:4"));
    EXPECT_TRUE(Mesh().m_vLods[1].m_bCutoutTwoSided);

    // Loading the two-sided level raises no mismatch; loading the empty "Low" level does.
    QTest::mouseClick(Ui().m_pLoadMed, Qt::LeftButton);
    EXPECT_EQ(m_pDialog->LoadedLod(), 1);
    EXPECT_TRUE(Ui().m_pwDoubleSided->isChecked());
    EXPECT_TRUE(m_vQuestions.empty());
    QTest::mouseClick(Ui().m_pLoadLow, Qt::LeftButton);
    ASSERT_EQ(m_vQuestions.size(), 1u);
    EXPECT_EQ(m_vQuestions[0].m_sTitle, "Cutout");
    EXPECT_EQ(m_vQuestions[0].m_sText, "This cutout information has been updated from an older version. It may not match this LOD.");
    // The box was checked until this load, so the level's own one-sided state has replaced it.
    EXPECT_FALSE(Ui().m_pwDoubleSided->isChecked());
}

// Saved levels written as OBJ read back in assimp with the editor's V and F counts.
TEST_F(CutoutEditorTest, SavedLevelsReadInAssimpWithTheEditorsCounts)
{
    Open();
    struct SCase
    {
        QToolButton* m_pSave;
        int m_nLod;
        int m_nTessellation;
        bool m_bDoubleSided;
    };
    // One case for each level, with the two-sided one in the middle, so the box is switched both
    // on and off between saves.
    const SCase cases[] = {{Ui().m_pSaveHigh, 0, 2000, false}, {Ui().m_pSaveMed, 1, 500, true}, {Ui().m_pSaveLow, 2, 0, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nLod);
        Ui().m_pwDoubleSided->setChecked(c.m_bDoubleSided);
        Ui().m_pTessellation->setValue(c.m_nTessellation);
        // A slow rebuild may still be queued; without this wait the label and the saved card could
        // belong to an earlier slider value.
        ASSERT_TRUE(WaitForTimersDue(0));
        QTest::mouseClick(c.m_pSave, Qt::LeftButton);
        // Splitting at everything but digits turns "V:4  F:2" into "4" and "2", so entry 0 is the
        // vertex count and entry 1 the face count.
        const QStringList main = Ui().m_pMainLabel->text().split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts);
        ASSERT_EQ(main.size(), 2);
        // The label counts one side but the file holds both, so a two-sided card has twice the
        // label's numbers.
        const int nSides = c.m_bDoubleSided ? 2 : 1;
        const std::string path = (s_folder / ("card" + std::to_string(c.m_nLod) + ".obj")).string();
        Assets().WriteObj(Mesh(), c.m_nLod, path);
        QProcess assimp;
        assimp.start(QStringLiteral("assimp"), {QStringLiteral("info"), QString::fromStdString(path)});
        // Needs the assimp command line tool; if it can't be started, the wait returns false and
        // the test stops here.
        ASSERT_TRUE(assimp.waitForFinished(60000));
        const QString info = QString::fromUtf8(assimp.readAllStandardOutput());
        const QRegularExpressionMatch vertices = QRegularExpression(QStringLiteral("Vertices:\\s+(\\d+)")).match(info);
        const QRegularExpressionMatch faces = QRegularExpression(QStringLiteral("Faces:\\s+(\\d+)")).match(info);
        ASSERT_TRUE(vertices.hasMatch()) << info.toStdString();
        ASSERT_TRUE(faces.hasMatch()) << info.toStdString();
        EXPECT_EQ(faces.captured(1).toInt(), main[1].toInt() * nSides);
        EXPECT_EQ(vertices.captured(1).toInt(), main[0].toInt() * nSides);
    }
}

// Fails in a fresh build folder (its label reads "V:1  F:0" after the four clicks); off until mended.
TEST_F(CutoutEditorTest, ModesResetsAndTheMaterialCoverage)
{
    // Written before Open, so the editor starts on the leaf material and has a coverage grid from
    // the beginning.
    Mesh().m_nCutoutMaterialID = m_nMaterialId;
    Open();
    ASSERT_TRUE(Ui().m_pMaterial->currentText().startsWith(QStringLiteral("Leaf")));
    // The opacity map is 128 x 64: a grid of that size, the border never opaque.
    ASSERT_EQ(m_pDialog->CoverageWidth(), 128);
    ASSERT_EQ(m_pDialog->CoverageHeight(), 64);
    EXPECT_TRUE(m_pDialog->CoverageBit(64, 32));
    EXPECT_FALSE(m_pDialog->CoverageBit(2, 2));
    EXPECT_FALSE(m_pDialog->CoverageBit(64, 0));
    int nSet = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            nSet += m_pDialog->CoverageBit(x, y);
    // The area of the ellipse is about 5278 pixels; the margin of 200 takes up the steps along its
    // edge.
    EXPECT_NEAR(nSet, 3.14159 * 60 * 28, 200);

    // Modes: one checked button, the canvas in its mode.
    QToolButton* apButtons[7] = {Ui().m_pAddPoints, Ui().m_pRemovePoints, Ui().m_pAddMask, Ui().m_pRemoveMask,
                                 Ui().m_pAddAnchors, Ui().m_pRemoveAnchors, Ui().m_pPaint};
    // The array is in the order of the canvas mode numbers. Counting down ends at mode 0, Add
    // Points, which stays active for the clicks on the canvas further down.
    for (int nMode = 6; nMode >= 0; --nMode)
    {
        QTest::mouseClick(apButtons[nMode], Qt::LeftButton);
        EXPECT_EQ(Ui().m_pwPreview->GetCanvas().GetMode(), nMode);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(apButtons[i]->isChecked(), i == nMode) << nMode << " " << i;
    }

    // Reset points: No keeps them, Yes leaves the pivot alone.
    m_nAnswer = 1;
    QTest::mouseClick(Ui().m_pResetPoints, Qt::LeftButton);
    EXPECT_EQ(Ui().m_pMainLabel->text(), QStringLiteral("V:4  F:2"));
    m_nAnswer = 0;
    QTest::mouseClick(Ui().m_pResetPoints, Qt::LeftButton);
    // Both clicks asked, the one answered No as well.
    ASSERT_EQ(m_vQuestions.size(), 2u);
    EXPECT_EQ(m_vQuestions[1].m_sTitle, "Reset Points");
    EXPECT_EQ(Ui().m_pMainLabel->text(), QStringLiteral("V:0  F:0"));

    // Four clicks on the canvas outline the disc again; the triangles over transparent pixels
    // (none here, the disc fills the square) stay.
    COptimalMeshWidget* pCanvas = Ui().m_pwPreview;
    pCanvas->updateGL();
    const float afCorners[4][2] = {{0.3f, 0.3f}, {0.7f, 0.3f}, {0.7f, 0.7f}, {0.3f, 0.7f}};
    for (const auto& c : afCorners)
    {
        const LumVector3 w = pCanvas->GetCanvas().ImageToWindow({c[0], c[1], 0.0f});
        const QPoint p(static_cast<int>(std::lround(w.x)), static_cast<int>(std::lround(pCanvas->height() - w.y)));
        SendMouseMove(pCanvas, p);
        QTest::mouseClick(pCanvas, Qt::LeftButton, Qt::NoModifier, p);
        pCanvas->updateGL();
    }
    EXPECT_EQ(Ui().m_pMainLabel->text(), QStringLiteral("V:4  F:2"));
    // A material change to "None" drops the grid and writes the mesh's material ID at once.
    Ui().m_pMaterial->setCurrentIndex(0);
    EXPECT_EQ(m_pDialog->CoverageWidth(), 0);
    EXPECT_EQ(Mesh().m_nCutoutMaterialID, -1);
}

// Fills a level with values out of range, NaN and lists whose lengths don't agree, then opens and
// saves it. Loading has to bring the record into shape, because the save builds geometry from it.
TEST_F(CutoutEditorTest, HostileCutoutRecordLoadsWithoutFault)
{
    const float fNaN = std::nanf("");
    SMeshLod& lod = Mesh().m_vLods[0];
    lod.m_bHasCutout = true;
    lod.m_vPoints = {-2.0f, 0.5f, fNaN, 3.0f, 0.5f};
    // Far from the 65536 bits of a 256 x 256 mask, the size expected after the save.
    lod.m_vMaskBits.assign(999, false);
    lod.m_vCutoutColors.assign(5, 0xFF0000FFu);
    // Seven coordinates, four IDs and one side can't describe the same anchors; one anchor is
    // expected to remain.
    lod.m_vCutoutAnchors = {0.5f, 0.5f, 0.6f, 0.6f, 2.0f, 2.0f, -1.0f};
    lod.m_vAnchorIds = {1, 2, 3, 4};
    lod.m_vAnchorSides = {2};
    lod.m_fPivotX = fNaN;
    lod.m_fPivotY = 7.0f;
    lod.m_fTessellation = -4.0f;
    Open();
    EXPECT_EQ(Ui().m_pwPreview->GetCanvas().m_vPoints.size(), 3u);
    EXPECT_EQ(Ui().m_pwPreview->GetCanvas().m_vAnchorIds.size(), 1u);
    // The stored tessellation of -4 shows as the slider's lowest value.
    EXPECT_EQ(Ui().m_pTessellation->value(), 0);
    QTest::mouseClick(Ui().m_pSaveHigh, Qt::LeftButton);
    // No triangle may refer to a vertex the saved card doesn't have.
    EXPECT_TRUE(Mesh().m_vLods[0].IndicesInRange());
    EXPECT_EQ(Mesh().m_vLods[0].m_vMaskBits.size(), 256u * 256u);
}

TEST_F(CutoutEditorTest, EditorPicture)
{
    Mesh().m_nCutoutMaterialID = m_nMaterialId;
    Open();
    // The reference image depends on this window size and on the tessellation below; changing
    // either calls for a new image.
    m_pDialog->resize(1029, 780);
    Ui().m_pTessellation->setValue(3000);
    QTest::mouseClick(Ui().m_pSaveHigh, Qt::LeftButton);
    Wait(200);
    // Only the canvas is compared, but drawing all three previews also covers levels without a
    // saved card, as only "High" was saved.
    for (COpenGLPreview* p : {Ui().m_pwMeshPreviewHigh, Ui().m_pwMeshPreviewMed, Ui().m_pwMeshPreviewLow})
        p->updateGL();
    Ui().m_pwPreview->updateGL();
    // The false leaves the alpha channel out of the grabbed picture.
    EXPECT_TRUE(MatchesReferenceImage(Ui().m_pwPreview->grabFrameBuffer(false), ReferencePath("editor_canvas_leaf")));
}
