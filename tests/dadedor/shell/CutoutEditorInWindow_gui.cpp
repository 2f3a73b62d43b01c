// The mesh pane's "Edit Mesh..." in the main window: the mesh becomes embedded in one undo step,
// the cutout editor opens on it, and the saved model keeps the mesh's anchors and the branches
// that grow on them through save and reopen; closing the tree lets the editor go. The editor's
// tool buttons carry pictures, a click on the main window leaves it open with its edits, and it
// opens at a usable size and at the size the user gave it.
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMdiArea>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/dialogs/OptimalMeshDialog.h"
#include "dadedor/dialogs/OptimalMeshDialogForm.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/shell/CommandLineExport.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace
{
using CutoutEditorInWindowTest = ShellWindowTest;

// The "v" lines of an OBJ file as numbers.
std::vector<double> Positions(const std::string& obj)
{
    std::vector<double> values;
    std::istringstream lines(obj);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 2 && line[0] == 'v' && line[1] == ' ')
        {
            std::istringstream fields(line.substr(2));
            for (double d = 0.0; fields >> d;)
                values.push_back(d);
        }
    return values;
}

// The mesh's anchors and oriented leaf references of every level, as bytes.
std::string Anchors(const SMeshAsset& mesh)
{
    std::string bytes;
    for (const SMeshLod& lod : mesh.m_vLods)
    {
        bytes.append(reinterpret_cast<const char*>(lod.m_vAnchors.data()), lod.m_vAnchors.size() * sizeof(SMeshAnchor));
        bytes.append(reinterpret_cast<const char*>(lod.m_vLeafReferences.data()),
                     lod.m_vLeafReferences.size() * sizeof(SMeshLeafReference));
    }
    return bytes;
}
}  // namespace

TEST_F(CutoutEditorInWindowTest, EditMeshEmbedsTheMeshAndOpensTheEditor)
{
    MainWindow window(true, false);
    window.resize(1400, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string source = CopyOfSample("mesh_tree.vpm", "mesh_tree.vpm");
    ASSERT_TRUE(window.LoadModelFile(source, false));
    CTreeDocument* pTree = window.FindCurrentTreeWindow();
    ASSERT_NE(pTree, nullptr);
    RecordingSysApp::Get().m_pCurrentTreeDocument = pTree;
    auto* pPane = qobject_cast<CAssetMeshPane*>(window.Dock("AssetMeshPane"));
    ASSERT_NE(pPane, nullptr);
    CAssets& assets = pTree->GetModel().GetAssets();
    ASSERT_GE(pPane->GetCurrent(), 0);
    ASSERT_LT(pPane->GetCurrent(), static_cast<int>(assets.GetMeshes().size()));
    SMeshAsset* pMesh = &assets.GetMeshes()[static_cast<size_t>(pPane->GetCurrent())];
    const int32_t nMeshId = pMesh->m_nID;
    const std::string before = Anchors(*pMesh);
    ASSERT_FALSE(before.empty());
    const bool bWasEmbedded = pMesh->m_bEmbedded;

    QPushButton* pEdit = pPane->Form()->m_pMakeCutout;
    ASSERT_TRUE(pEdit->isEnabled());
    Answer({0});  // "Yes" to embedding
    pEdit->click();
    auto* pEditor = window.findChild<COptimalMeshDialog*>("CutoutEditor");
    ASSERT_NE(pEditor, nullptr);
    EXPECT_TRUE(pEditor->isVisible());
    ASSERT_NE(pEditor->EditedMesh(), nullptr);
    EXPECT_TRUE(pEditor->EditedMesh()->m_bEmbedded);
    EXPECT_EQ(pEditor->EditedMesh()->m_nID, nMeshId);
    if (!bWasEmbedded)
    {
        ASSERT_FALSE(m_vAsked.empty());
        EXPECT_NE(m_vAsked.back().m_sText.find("embedded"), std::string::npos);
    }

    // Saved and reopened: the same anchors, and the branches on them where they were.
    const std::string saved = PathOf("embedded.vpm");
    AnswerFileDialog(QString::fromStdString(saved));
    ASSERT_TRUE(window.SaveAs(false));
    CTreeDocument reopened;
    ASSERT_TRUE(reopened.Load(saved));
    const SMeshAsset* pReopened = reopened.GetModel().GetAssets().GetMesh(nMeshId);
    ASSERT_NE(pReopened, nullptr);
    EXPECT_TRUE(pReopened->m_bEmbedded);
    EXPECT_TRUE(Anchors(*pReopened) == before);
    std::filesystem::create_directories(PathOf("a"));
    std::filesystem::create_directories(PathOf("b"));
    testing::internal::CaptureStdout();
    ASSERT_EQ(ExportCommandLineTree(source, PathOf("a/tree.obj"), ""), 0);
    ASSERT_EQ(ExportCommandLineTree(saved, PathOf("b/tree.obj"), ""), 0);
    testing::internal::GetCapturedStdout();
    const std::vector<double> a = Positions(ReadFileBytes(PathOf("a/tree.obj")));
    const std::vector<double> b = Positions(ReadFileBytes(PathOf("b/tree.obj")));
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    double dWorst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        dWorst = std::max(dWorst, std::fabs(a[i] - b[i]));
    EXPECT_LE(dWorst, 1e-5);

    // Closing the tree detaches the editor before its library goes.
    window.SlotClose();
    EXPECT_EQ(pEditor->EditedMesh(), nullptr);
}

namespace
{
// The main window with mesh_tree open and the cutout editor opened from the mesh pane's "Edit...".
class CutoutEditorOpenedTest : public ShellWindowTest
{
protected:
    void Open(MainWindow& window)
    {
        window.resize(1200, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(window.LoadModelFile(CopyOfSample("mesh_tree.vpm", "mesh_tree.vpm"), false));
        CTreeDocument* pTree = window.FindCurrentTreeWindow();
        ASSERT_NE(pTree, nullptr);
        RecordingSysApp::Get().m_pCurrentTreeDocument = pTree;
        m_pPane = qobject_cast<CAssetMeshPane*>(window.Dock("AssetMeshPane"));
        ASSERT_NE(m_pPane, nullptr);
        ClickEdit();
        m_pEditor = window.findChild<COptimalMeshDialog*>("CutoutEditor");
        ASSERT_NE(m_pEditor, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pEditor));
    }
    void ClickEdit()
    {
        m_dAnswers.clear();
        Answer({0});  // "Yes" to embedding
        m_pPane->Form()->m_pMakeCutout->click();
        QTest::qWait(100);
    }
    CAssetMeshPane* m_pPane = nullptr;
    COptimalMeshDialog* m_pEditor = nullptr;
};
}  // namespace

TEST_F(CutoutEditorOpenedTest, EveryToolButtonShowsAPicture)
{
    MainWindow window(true, false);
    ASSERT_NO_FATAL_FAILURE(Open(window));
    const Ui_OptimalMeshDialog& ui = *m_pEditor->Form();
    int nTools = 0;
    for (QToolButton* pButton : {ui.m_pAddPoints, ui.m_pRemovePoints, ui.m_pResetPoints, ui.m_pAddMask, ui.m_pRemoveMask,
                                 ui.m_pResetMask, ui.m_pAddAnchors, ui.m_pRemoveAnchors, ui.m_pResetAnchors, ui.m_pPaint,
                                 ui.m_pResetColor})
    {
        ++nTools;
        const QPixmap picture = pButton->icon().pixmap(pButton->iconSize());
        EXPECT_FALSE(picture.isNull()) << pButton->objectName().toStdString() << ": no picture";
        EXPECT_FALSE(pButton->toolTip().isEmpty()) << pButton->objectName().toStdString() << ": no tip";
        // Not a blank square: some pixels are drawn.
        const QImage image = picture.toImage();
        int nInk = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                nInk += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(nInk, 6) << pButton->objectName().toStdString();
    }
    EXPECT_EQ(nTools, 11);
}

TEST_F(CutoutEditorOpenedTest, AClickOnTheMainWindowKeepsTheEditorAndItsEdits)
{
    MainWindow window(true, false);
    ASSERT_NO_FATAL_FAILURE(Open(window));
    const Ui_OptimalMeshDialog& ui = *m_pEditor->Form();
    const int nTessellation = ui.m_pTessellation->value() + 2500;
    ui.m_pTessellation->setValue(nTessellation);
    ui.m_pwDoubleSided->setChecked(!ui.m_pwDoubleSided->isChecked());
    const bool bDoubleSided = ui.m_pwDoubleSided->isChecked();

    // The user clicks the main window: the editor stays, with the edits.
    // The click and the activation it brings from the window system.
    QTest::mouseClick(window.MdiArea()->viewport(), Qt::LeftButton);
    QApplication::setActiveWindow(&window);
    QTest::qWait(300);
    EXPECT_TRUE(m_pEditor->isVisible()) << "a click outside closed the editor";
    EXPECT_EQ(ui.m_pTessellation->value(), nTessellation);

    // Closed by a key and opened again on the same mesh: the unsaved edits are still there.
    m_pEditor->hide();
    ClickEdit();
    EXPECT_TRUE(m_pEditor->isVisible());
    EXPECT_EQ(ui.m_pTessellation->value(), nTessellation) << "reopening lost the edits";
    EXPECT_EQ(ui.m_pwDoubleSided->isChecked(), bDoubleSided);
}

TEST_F(CutoutEditorOpenedTest, OpensAtAUsableSizeAndKeepsTheSizeTheUserChose)
{
    MainWindow window(true, false);
    ASSERT_NO_FATAL_FAILURE(Open(window));
    EXPECT_GE(m_pEditor->width(), 900);
    EXPECT_GE(m_pEditor->height(), 650);
    // Shrunk to a strip (as a window system may leave it): it comes back usable.
    m_pEditor->resize(638, 300);
    QTest::qWait(100);
    m_pEditor->hide();
    ClickEdit();
    EXPECT_GE(m_pEditor->width(), 760);
    EXPECT_GE(m_pEditor->height(), 520);
    m_pEditor->resize(1000, 700);
    QTest::qWait(100);
    m_pEditor->hide();
    ClickEdit();
    EXPECT_EQ(m_pEditor->size(), QSize(1000, 700)) << "reopened on the same mesh";
    m_pEditor->hide();

    // The model closed and opened again (the editor loads the mesh afresh), and the setting
    // the next start reads.
    Answer({1});  // closed without saving
    window.SlotClose();
    EXPECT_EQ(window.FindCurrentTreeWindow(), nullptr);
    RecordingSysApp::Get().m_pCurrentTreeDocument = nullptr;  // the closed window's document is gone
    ASSERT_TRUE(window.LoadModelFile(PathOf("mesh_tree.vpm"), false));
    RecordingSysApp::Get().m_pCurrentTreeDocument = window.FindCurrentTreeWindow();
    ClickEdit();
    EXPECT_TRUE(m_pEditor->isVisible());
    EXPECT_EQ(m_pEditor->size(), QSize(1000, 700)) << "reopened on a newly loaded model";
    m_pEditor->hide();
    EXPECT_EQ(QSettings().value(QStringLiteral("CutoutEditor/Size")).toSize(), QSize(1000, 700));
}
