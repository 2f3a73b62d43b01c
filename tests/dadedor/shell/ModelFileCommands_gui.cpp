// The model-file commands driven through their dialogs: new, open by drop, save, save as,
// incremental save, closing trees and the window, and the mesh export.
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QAction>

#include <QtCore/QDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QRadioButton>

#include "dadedor/3d_display_system/Projection.h"
#include "dadedor/dialogs/ExportMeshDialog.h"
#include "dadedor/dialogs/UnwrappedMeshDialog.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/tree_geometry/TextureBaker.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "platform/fbx/FbxScene.h"
#include "platform/fbx/FbxWriter.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using ModelFileCommandsTest = ShellWindowTest;

// The next export options window: accepted (after fnEdit, when given) or rejected; its
// extension is recorded into pSeen (may be null).
void AnswerExportOptions(bool bAccept, std::string* pSeen = nullptr,
                         std::function<void(CExportMeshDialog*)> fnEdit = nullptr)
{
    AnswerNextModal<CExportMeshDialog>([=](CExportMeshDialog* pDialog) {
        if (pSeen != nullptr)
            *pSeen = pDialog->GetOptions().GetExtension();
        if (fnEdit)
            fnEdit(pDialog);
        if (bAccept)
            pDialog->accept();
        else
            pDialog->reject();
    });
}

// Save As writes the name typed (".vpm" added when the last component has no extension), makes
// it the title and the first recent file; a model named as an autosave copy asks for a name.
TEST_F(ModelFileCommandsTest, SaveAsNames)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("source.vpm"), false));
    std::filesystem::create_directories(PathOf("my.trees"));
    const std::pair<const char*, const char*> cases[] = {
        {"tree", "tree.vpm"},
        {"tree.old", "tree.old"},
        {"my.trees/tree", "my.trees/tree.vpm"},
    };
    for (const auto& c : cases)
    {
        SFileDialogSeen seen;
        AnswerFileDialog(QString::fromStdString(PathOf(c.first)), &seen);
        ASSERT_TRUE(window.SaveAs(false)) << c.first;
        EXPECT_EQ(seen.m_sCaption.toStdString(), "Save Sylvaform Model File");
        const std::string expected = PathOf(c.second);
        EXPECT_EQ(RunTool({"gzip", "-t", expected}), 0) << c.second;
        EXPECT_EQ(window.FindCurrentTreeWindow()->m_sFileName, expected);
        EXPECT_EQ(Titles(window).front(), std::filesystem::path(expected).filename().string() + "[*]");
        EXPECT_EQ(RecentFiles().front().toStdString(), expected);
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf("my.trees/tree")));

    // Cancelled: nothing written, the name stays.
    AnswerFileDialog(QString());
    EXPECT_FALSE(window.SaveAs(false));
    EXPECT_EQ(window.FindCurrentTreeWindow()->m_sFileName, PathOf("my.trees/tree.vpm"));

    // Incremental: the next numbered copy becomes the file; with a full recent list the oldest
    // entry makes room for it.
    QStringList full;
    for (int i = 0; i < 16; ++i)
        full << QStringLiteral("/old%1.vpm").arg(i);
    QSettings().setValue(QStringLiteral("recentFileList"), full);
    window.SlotSaveIncremental();
    EXPECT_EQ(window.FindCurrentTreeWindow()->m_sFileName, PathOf("my.trees/tree_001.vpm"));
    EXPECT_EQ(Titles(window).front(), "tree_001.vpm[*]");
    full.removeLast();
    full.prepend(QString::fromStdString(PathOf("my.trees/tree_001.vpm")));
    EXPECT_EQ(RecentFiles(), full);

    // A model opened from an autosave copy is never saved over it: it is saved to the model
    // the copy was written for, and the copy goes once its work is in that file.
    const std::string copy = CopyOfSample("~x.vbk");
    ASSERT_TRUE(window.LoadModelFile(copy, false));
    SFileDialogSeen seen;
    AnswerFileDialog(QString(), &seen);
    ASSERT_TRUE(window.Save());
    EXPECT_FALSE(seen.m_bShown);
    CancelPendingAnswers();
    EXPECT_EQ(RunTool({"gzip", "-t", PathOf("x.vpm")}), 0);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(window.FindCurrentTreeWindow()->m_sFileName, PathOf("x.vpm"));
}

// A save that cannot be written keeps the file, the modified mark, the title, the recent list
// and the autosave copy; Save As removes the old name's copy only after it succeeded.
TEST_F(ModelFileCommandsTest, FailedSaveKeepsEverything)
{
    MainWindow window(true, false);
    window.show();
    RecordingSysApp::Get().m_fnIsAutosaving = [&window] { return window.IsAutosaving(); };
    const std::string path = CopyOfSample("keep.vpm");
    ASSERT_TRUE(window.LoadModelFile(path, false));
    CTreeDocument* pTree = window.FindCurrentTreeWindow();
    pTree->SetModified(true);
    window.RebuildUndoMenu();
    window.SlotAutoSave();
    ASSERT_TRUE(std::filesystem::exists(PathOf("~keep.vbk")));
    QMdiSubWindow* pSub = window.MdiArea()->subWindowList().front();
    ASSERT_TRUE(pSub->isWindowModified());
    const std::string before = ReadFileBytes(path);
    const QStringList recent = RecentFiles();
    {
        SylvaFileSizeLimit full(4096);
        EXPECT_FALSE(window.Save());
        AnswerFileDialog(QString::fromStdString(PathOf("other.vpm")));
        EXPECT_FALSE(window.SaveAs(false));
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_TRUE(pSub->isWindowModified());
    EXPECT_EQ(pSub->windowTitle().toStdString(), "keep.vpm[*]");
    EXPECT_EQ(RecentFiles(), recent);
    EXPECT_EQ(pTree->m_sFileName, path);
    EXPECT_FALSE(std::filesystem::exists(PathOf("other.vpm")));
    EXPECT_TRUE(std::filesystem::exists(PathOf("~keep.vbk")));
    EXPECT_NE(RecordingSysApp::Get().AllText().find("<alert>There was an error saving"), std::string::npos);

    AnswerFileDialog(QString::fromStdString(PathOf("other.vpm")));
    ASSERT_TRUE(window.SaveAs(false));
    EXPECT_FALSE(std::filesystem::exists(PathOf("~keep.vbk")));
    EXPECT_FALSE(window.LiveBackupFiles().contains(QString::fromStdString(PathOf("~keep.vbk"))));
    EXPECT_FALSE(pSub->isWindowModified());
}

// File > New opens the starting tree as a new model, which Save sends to Save As; files dropped
// on the window open in drop order, a file that cannot be read opens nothing.
TEST_F(ModelFileCommandsTest, NewModelAndDroppedFiles)
{
    MainWindow window(true, false);
    window.show();
    // File > New starts from a template (the first plant, after the blank one): a model without
    // a file name.
    AnswerNewTree(1);
    window.Form().Action("actionNew")->trigger();
    ASSERT_EQ(Titles(window), std::vector<std::string>{"New Sylvaform[*]"});
    CTreeDocument* pNew = window.FindCurrentTreeWindow();
    ASSERT_NE(pNew, nullptr);
    EXPECT_TRUE(pNew->m_sFileName.empty());
    EXPECT_GT(pNew->GetModel().GetGenerators().size(), 2u);
    SFileDialogSeen seen;
    AnswerFileDialog(QString(), &seen);
    EXPECT_FALSE(window.Save());
    EXPECT_TRUE(seen.m_bShown);

    WriteFileBytes(PathOf("broken.vpm"), "not a model");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(CopyOfSample("a.vpm"))),
                  QUrl::fromLocalFile(QString::fromStdString(PathOf("broken.vpm"))),
                  QUrl::fromLocalFile(QString::fromStdString(CopyOfSample("b.vpm"))),
                  QUrl(QStringLiteral("https://example.com/c.vpm"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(Titles(window), (std::vector<std::string>{"New Sylvaform[*]", "a.vpm[*]", "b.vpm[*]"}));
}

// Closing the window asks about every modified tree, most recent first; Cancel keeps the trees
// not closed yet and the window, whether or not the main window is the active window.
TEST_F(ModelFileCommandsTest, ClosingTheWindowAsksForEveryModifiedTree)
{
    for (const bool bActive : {true, false})
    {
        SCOPED_TRACE(bActive ? "active window" : "another window active");
        m_vAsked.clear();
        auto pWindow = std::make_unique<MainWindow>(true, false);
        MainWindow& window = *pWindow;
        window.show();
        // The window system activates windows in its own time: wait for it, never a fixed time.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        static_cast<void>(QTest::qWaitForWindowActive(&window, 2000));
        for (const char* name : {"a.vpm", "b.vpm", "c.vpm"})
        {
            ASSERT_TRUE(window.LoadModelFile(CopyOfSample(name), false));
            window.FindCurrentTreeWindow()->SetModified(true);
        }
        QWidget other;
        if (!bActive)
        {
            other.setObjectName(QStringLiteral("otherWindow"));
            other.resize(200, 200);
            other.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
            // A focus request of the main window still on its way may take the focus back (and
            // windows of other tests on the same display may take it too): ask until it stays.
            QElapsedTimer clock;
            clock.start();
            do
            {
                other.activateWindow();
                static_cast<void>(QTest::qWaitForWindowActive(&other, 500));
                Wait(50);
            } while ((window.isActiveWindow() || !other.isActiveWindow()) && clock.elapsed() < 20000);
            ASSERT_FALSE(window.isActiveWindow());
        }
        Answer({1, 2});  // No, then Cancel
        EXPECT_FALSE(window.close());
        ASSERT_EQ(m_vAsked.size(), 2u);
        EXPECT_EQ(m_vAsked[0].m_sText, "The tree [c.vpm] has been modified.\n\nDo you wish to save your changes?\n");
        EXPECT_EQ(m_vAsked[1].m_sText.rfind("The tree [b.vpm]", 0), 0u);
        EXPECT_EQ(m_vAsked[0].m_vButtons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
        EXPECT_EQ(m_vAsked[0].m_nDefaultAnswer, 2);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(Titles(window), (std::vector<std::string>{"a.vpm[*]", "b.vpm[*]"}));

        Answer({1, 1});
        EXPECT_TRUE(window.close());
        EXPECT_EQ(m_vAsked.size(), 4u);
        EXPECT_TRUE(window.MdiArea()->subWindowList().isEmpty());
    }
}

// File > Close: an unchanged tree closes without a question and takes its autosave copy along;
// the last one leaves an empty area when the start dialog is switched off; closing a tab by an
// index outside the tabs does nothing.
TEST_F(ModelFileCommandsTest, CloseTreesAndTabs)
{
    QSettings().setValue(QStringLiteral("ShowNewOnStart"), false);
    MainWindow window(true, false);
    window.show();
    RecordingSysApp::Get().m_fnIsAutosaving = [&window] { return window.IsAutosaving(); };
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("a.vpm"), false));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("b.vpm"), false));
    // Copied while modified, then unchanged again (as after an undo), with its copy still there.
    window.FindCurrentTreeWindow()->SetModified(true);
    window.SlotAutoSave();
    window.FindCurrentTreeWindow()->SetModified(false);
    ASSERT_TRUE(std::filesystem::exists(PathOf("~b.vbk")));
    window.SlotCloseTab(2);
    window.SlotCloseTab(-1);
    EXPECT_EQ(Titles(window).size(), 2u);

    window.SlotCloseTab(1);
    EXPECT_TRUE(m_vAsked.empty());
    EXPECT_EQ(Titles(window), std::vector<std::string>{"a.vpm[*]"});
    EXPECT_FALSE(std::filesystem::exists(PathOf("~b.vbk")));
    EXPECT_TRUE(window.LiveBackupFiles().isEmpty());

    // Modified: Cancel keeps it, No closes it.
    window.FindCurrentTreeWindow()->SetModified(true);
    Answer({2});
    window.Form().Action("actionClose")->trigger();
    EXPECT_EQ(Titles(window).size(), 1u);
    Answer({1});
    window.Form().Action("actionClose")->trigger();
    EXPECT_TRUE(window.MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(m_vAsked.size(), 2u);
}

// The mesh export offers the registered formats, FBX first time, the one last used afterwards;
// a name without extension gets the chosen filter's, an extension no exporter writes is said.
TEST_F(ModelFileCommandsTest, ExportWritesTheMeshAndRemembersTheFilter)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));

    SFileDialogSeen first;
    AnswerFileDialog(QString::fromStdString(PathOf("out.obj")), &first, QStringLiteral("Wavefront OBJ (*.obj)"));
    std::string shownFor;
    AnswerExportOptions(true, &shownFor);
    window.Form().Action("actionExport")->trigger();
    EXPECT_EQ(shownFor, "obj");
    EXPECT_EQ(first.m_sCaption.toStdString(), "Export Mesh");
    EXPECT_EQ(first.m_sSelectedFilter.toStdString(), "Autodesk FBX (*.fbx)");
    ASSERT_FALSE(first.m_vSelectedFiles.isEmpty());
    EXPECT_TRUE(first.m_vSelectedFiles.front().endsWith(QStringLiteral("/tree.fbx")));
    const std::string obj = ReadFileBytes(PathOf("out.obj"));
    EXPECT_NE(obj.find("\nv "), std::string::npos);
    EXPECT_NE(obj.find("\nf "), std::string::npos);

    SFileDialogSeen second;
    AnswerFileDialog(QString::fromStdString(PathOf("again")), &second);
    AnswerExportOptions(true);
    window.SlotExport(false);
    EXPECT_EQ(second.m_sSelectedFilter.toStdString(), "Wavefront OBJ (*.obj)");
    EXPECT_TRUE(second.m_vSelectedFiles.front().endsWith(QStringLiteral("/tree.obj")));
    EXPECT_TRUE(std::filesystem::exists(PathOf("again.obj")));

    RecordingSysApp::Get().ClearMessages();
    AnswerFileDialog(QString::fromStdString(PathOf("tree.stl")), nullptr, QStringLiteral("Wavefront OBJ (*.obj)"));
    window.SlotExport(false);
    EXPECT_FALSE(std::filesystem::exists(PathOf("tree.stl")));
    EXPECT_NE(RecordingSysApp::Get().AllText().find("<alert>No exporter writes \"*.stl\" files"), std::string::npos)
        << RecordingSysApp::Get().AllText();
}

// Opening a model with legacy generators warns once; a model without them does not.
TEST_F(ModelFileCommandsTest, LegacyGeneratorsWarnOnLoad)
{
    MainWindow window(true, false);
    window.show();
    const std::string warning = "This model uses legacy generators.";
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("plain.vpm"), false));
    EXPECT_EQ(RecordingSysApp::Get().AllText().find(warning), std::string::npos);
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("legacy.vpm", "legacy_tree.vpm"), false));
    const std::string text = RecordingSysApp::Get().AllText();
    ASSERT_NE(text.find(warning), std::string::npos) << text;
    EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos);
}

// The options window decides: Cancel exports nothing but the view recomputes its occlusion;
// with "Unwrap UVs" ticked the unwrapped-mesh window follows, and its Cancel exports nothing
// and leaves the occlusion alone; the engine file always shows the options.
TEST_F(ModelFileCommandsTest, ExportOptionsAndUnwrapWindowsDecide)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    Wait(300);

    struct SCase
    {
        const char* target;
        bool accept;
        bool unwrap;          // tick "Unwrap UVs" (the unwrapped-mesh window is then cancelled)
        bool written, occlusion;
    } cases[] = {
        {"cancelled.obj", false, false, false, true},
        {"unwrapped.obj", true, true, false, false},
        {"plain.obj", true, false, true, true},
    };
    for (const SCase& c : cases)
    {
        // The view takes an earlier occlusion request on its next frame (software GL on a loaded
        // machine can take long over it).
        ASSERT_TRUE(QTest::qWaitFor([pTree] { return !pTree->IsAmbientOcclusionRequested(); }, 60000)) << c.target;
        AnswerFileDialog(QString::fromStdString(PathOf(c.target)), nullptr, QStringLiteral("Wavefront OBJ (*.obj)"));
        std::string shownFor;
        AnswerExportOptions(c.accept, &shownFor, [&c](CExportMeshDialog* pDialog) {
            auto* pUnwrap = qobject_cast<QCheckBox*>(pDialog->KeyWidget("TextureUnwrapUVs"));
            if (pUnwrap->isChecked() != c.unwrap)
                pUnwrap->click();
        });
        bool bUnwrapShown = false;
        if (c.unwrap)
            AnswerNextModal<CUnwrappedMeshDialog>([&bUnwrapShown](CUnwrappedMeshDialog* pDialog) {
                bUnwrapShown = true;
                pDialog->reject();
            });
        window.SlotExport(false);
        const int nDrawPasses = window.DrawPassCount();
        EXPECT_EQ(shownFor, "obj") << c.target;
        EXPECT_EQ(bUnwrapShown, c.unwrap) << c.target;
        EXPECT_EQ(std::filesystem::exists(PathOf(c.target)), c.written) << c.target;
        EXPECT_EQ(pTree->IsAmbientOcclusionRequested(), c.occlusion) << c.target;
        // The request asks for the view's next frame itself: a closing dialog's repaint of the
        // window may not come.
        if (c.occlusion)
        {
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.DrawPassCount() > nDrawPasses; }, 30000)) << c.target;
        }
    }
    // The options last accepted are the ones stored for OBJ.
    EXPECT_FALSE(QSettings().value(QStringLiteral("ExportMeshDialog2_obj/TextureUnwrapUVs")).toBool());

    // The engine file has no exporter but always asks for its options; accepted, it writes the
    // engine copy of the model and its material file, and the model keeps its own name and mark.
    for (bool bAccept : {false, true})
    {
        std::string shownFor;
        AnswerFileDialog(QString::fromStdString(PathOf("engine.vxe")), nullptr, QStringLiteral("Sylvaform Engine (*.vxe)"));
        AnswerExportOptions(bAccept, &shownFor);
        pTree->SetModified(true);
        window.SlotExport(false);
        EXPECT_EQ(shownFor, "vxe");
        EXPECT_EQ(std::filesystem::exists(PathOf("engine.vxe")), bAccept);
        EXPECT_EQ(std::filesystem::exists(PathOf("engine.vxmat")), bAccept);
        EXPECT_EQ(pTree->m_sFileName, PathOf("tree.vpm"));
        EXPECT_TRUE(pTree->IsModified());
    }
    EXPECT_EQ(RunTool({"gzip", "-t", PathOf("engine.vxe")}), 0);
    EXPECT_EQ(RecentFiles().front().toStdString(), PathOf("tree.vpm"));
}

// "Unwrap UVs" and OK in "Export Unwrapped Mesh": the export bakes with the window's choices
// (here UDIM tiles of 1024) and names the baked maps; the window is grabbed for a look
// (build/image_failures/unwrap_dialog.png).
TEST_F(ModelFileCommandsTest, UnwrappedExportBakesWithTheWindowsChoices)
{
    InstallTextureBaker();
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    AnswerFileDialog(QString::fromStdString(PathOf("baked.obj")), nullptr, QStringLiteral("Wavefront OBJ (*.obj)"));
    AnswerExportOptions(true, nullptr, [](CExportMeshDialog* pDialog) {
        auto* pUnwrap = qobject_cast<QCheckBox*>(pDialog->KeyWidget("TextureUnwrapUVs"));
        if (!pUnwrap->isChecked())
            pUnwrap->click();
    });
    bool bShown = false;
    AnswerNextModal<CUnwrappedMeshDialog>([&bShown](CUnwrappedMeshDialog* pDialog) {
        bShown = true;
        pDialog->findChild<QRadioButton*>(QStringLiteral("m_pTypeUDIM"))->click();
        pDialog->findChild<QComboBox*>(QStringLiteral("m_pSize"))->setCurrentIndex(2);
        QDir().mkpath("image_failures");
        pDialog->grab().save("image_failures/unwrap_dialog.png");
        pDialog->accept();
    });
    window.SlotExport(false);
    CTextureBaker::Install(nullptr);
    EXPECT_TRUE(bShown);
    ASSERT_TRUE(std::filesystem::exists(PathOf("baked.obj"))) << RecordingSysApp::Get().AllText();
    const std::string mtl = ReadFileBytes(PathOf("baked.mtl"));
    EXPECT_NE(mtl.find("map_Kd baked.<UDIM>."), std::string::npos) << mtl;
    EXPECT_TRUE(std::filesystem::exists(PathOf("baked.1001.png")) || std::filesystem::exists(PathOf("baked.1001.tga")) ||
                std::filesystem::exists(PathOf("baked.1001.dds")))
        << RecordingSysApp::Get().AllText();
}

// A stitch's "Generate textures..." asks for the image file and bakes its band into it.
TEST_F(ModelFileCommandsTest, StitchBandTexturesAreBaked)
{
    InstallTextureBaker();
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("band.vpm", "stitch_band.vpm"), false));
    CTreeModel& model = window.FindCurrentTreeWindow()->GetModel();
    if (model.IsComputeRequested())
        model.Compute();
    CStitchNode* pStitch = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* p = dynamic_cast<CStitchNode*>(pNode))
                pStitch = pStitch != nullptr ? pStitch : p;
    ASSERT_NE(pStitch, nullptr);
    SFileDialogSeen seen;
    AnswerFileDialog(QString::fromStdString(PathOf("band.png")), &seen);
    EXPECT_TRUE(pStitch->GenerateBandTextures()) << RecordingSysApp::Get().AllText();
    CTextureBaker::Install(nullptr);
    EXPECT_EQ(seen.m_sCaption.toStdString(), "Save Image");
    EXPECT_EQ(seen.m_sSelectedFilter.toStdString(), "Portable Network Graphics (*.png)");
    const QImage band(QString::fromStdString(PathOf("band.png")));
    ASSERT_FALSE(band.isNull());
    int nWidth = 0, nHeight = 0;
    CStitchNode::BandTextureSize(pStitch->GetIntValue(StitchValue::TEXTURE_SIZE), pStitch->m_fBandAspect, nWidth,
                                 nHeight);
    EXPECT_EQ(band.width(), nWidth);
    EXPECT_EQ(band.height(), nHeight);
    EXPECT_EQ(RecordingSysApp::Get().AllText().find("no texture baker"), std::string::npos);
    band.scaled(512, 512, Qt::KeepAspectRatio).save("image_failures/stitch_band.png");
}

// While another program is active the MDI area can be left without an active sub-window (as
// when another program takes the focus around a modal dialog); the current tree's view still
// draws the frames it is asked for.
TEST_F(ModelFileCommandsTest, AnInactiveWindowStillDrawsItsCurrentView)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = ShowWithCopy(window);
    ASSERT_NE(pTree, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([pTree] { return !pTree->IsAmbientOcclusionRequested(); }, 60000));
    // The window's activation has come (or another program is active), then another program
    // takes the focus and the area is left without an active sub-window. A late activation
    // may still come: repeat until the state holds after the repaints it brings are over.
    static_cast<void>(QTest::qWaitForWindowActive(&window, 5000));
    QElapsedTimer clock;
    clock.start();
    do
    {
        QApplication::setActiveWindow(nullptr);
        window.MdiArea()->setActiveSubWindow(nullptr);
        ASSERT_TRUE(WaitForTimersDue(100));
    } while ((window.isActiveWindow() || window.MdiArea()->activeSubWindow() != nullptr) && clock.elapsed() < 20000);
    ASSERT_FALSE(window.isActiveWindow());
    ASSERT_EQ(window.MdiArea()->activeSubWindow(), nullptr);
    ASSERT_EQ(window.FindCurrentTreeWindow(), pTree);
    pTree->RequestAmbientOcclusion();
    window.RequestUpdate();
    EXPECT_TRUE(QTest::qWaitFor([pTree] { return !pTree->IsAmbientOcclusionRequested(); }, 30000));
}

// File > Import camera sets the chosen FBX file as the current view's camera file.
TEST_F(ModelFileCommandsTest, ImportCameraSetsTheViewsCameraFile)
{
    MainWindow window(true, false);
    window.show();
    window.SlotImportCamera();  // no tree: nothing asked
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    const std::string fbx = PathOf("cameras.fbx");
    {
        fbx::Scene scene;
        fbx::Node* pNode = scene.Create<fbx::Node>("Shot");
        pNode->SetNodeAttribute(scene.Create<fbx::Camera>("Shot"));
        scene.GetRootNode()->AddChild(pNode);
        std::string bytes;
        ASSERT_TRUE(fbx::WriteBinary(scene, fbx::WriteOptions(), bytes));
        WriteFileBytes(fbx, bytes);
    }
    EXPECT_EQ(CFbxCamera::CameraScene(), nullptr);
    SFileDialogSeen seen;
    AnswerOpenDialog(QString::fromStdString(fbx), &seen);
    window.Form().Action("actionImport_camera_from_FBX")->trigger();
    EXPECT_EQ(seen.m_sCaption.toStdString(), "Import Camera from fbx");
    EXPECT_EQ(seen.m_sSelectedFilter.toStdString(), "FBX Files (*.fbx)");
    EXPECT_EQ(pTree->ViewProperty(VP_CAMERA_FBX_FILE)->GetString(), fbx);
    // The current pane looks through the file's camera, which the projection finds through the
    // main window.
    ASSERT_NE(pTree->GetFbxCameraScene(), nullptr);
    EXPECT_EQ(CFbxCamera::CameraScene(), pTree->GetFbxCameraScene());
    const CProjection* pProjection = pTree->Display().GetProjection(pTree->Display().GetCurrentPane());
    EXPECT_EQ(pProjection->GetProjectionType(), 5);
    EXPECT_EQ(dynamic_cast<const CFbxCamera&>(*pProjection).GetCameraName(), "Shot");
}

// File > "Import cameras from FBX" reads the file's cameras into the current tree's views, as
// the single-camera entry does: all of them, in file order, and the pane looks through the
// first. Without a tree nothing is asked; a cancelled dialog changes nothing.
TEST_F(ModelFileCommandsTest, ImportCamerasReadsEveryCameraOfTheFile)
{
    MainWindow window(true, false);
    window.show();
    QAction* pImport = window.Form().Action("actionImport_cameras_from_FBX");
    ASSERT_NE(pImport, nullptr);
    SFileDialogSeen seen;
    AnswerOpenDialog(QString(), &seen);
    pImport->trigger();  // no tree
    EXPECT_FALSE(seen.m_bShown);
    CancelPendingAnswers();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    const std::string fbx = PathOf("shots.fbx");
    {
        fbx::Scene scene;
        for (const char* name : {"Wide", "Close"})
        {
            fbx::Node* pNode = scene.Create<fbx::Node>(name);
            pNode->SetNodeAttribute(scene.Create<fbx::Camera>(name));
            scene.GetRootNode()->AddChild(pNode);
        }
        std::string bytes;
        ASSERT_TRUE(fbx::WriteBinary(scene, fbx::WriteOptions(), bytes));
        WriteFileBytes(fbx, bytes);
    }

    AnswerOpenDialog(QString(), &seen);
    pImport->trigger();
    EXPECT_TRUE(seen.m_bShown);
    EXPECT_TRUE(pTree->FbxCameraNames().empty());
    EXPECT_EQ(pTree->GetFbxCameraScene(), nullptr);

    seen = SFileDialogSeen();
    AnswerOpenDialog(QString::fromStdString(fbx), &seen);
    pImport->trigger();
    EXPECT_EQ(seen.m_sCaption.toStdString(), "Import Camera from fbx");
    EXPECT_EQ(seen.m_sSelectedFilter.toStdString(), "FBX Files (*.fbx)");
    EXPECT_EQ(pTree->ViewProperty(VP_CAMERA_FBX_FILE)->GetString(), fbx);
    EXPECT_EQ(pTree->FbxCameraNames(), (std::vector<std::string>{"Wide", "Close"}));
    const CProjection* pProjection = pTree->Display().GetProjection(pTree->Display().GetCurrentPane());
    EXPECT_EQ(pProjection->GetProjectionType(), 5);
    EXPECT_EQ(dynamic_cast<const CFbxCamera&>(*pProjection).GetCameraName(), "Wide");
}

// An exporter that declines the options window: the export runs at once with the options stored
// for its extension.
class CDecliningExporter : public CTreeGeometryExporter
{
public:
    std::string GetExtension() override { return "tst"; }
    std::string GetName() override { return "Declining Test"; }
    bool PrepareDialog(CExportMeshDialog*) override
    {
        ++m_nPrepared;
        return false;
    }
    bool Export(CTreeGeometry* pGeometry, const std::string& path) override
    {
        m_nTextureFormat = pGeometry->m_Settings.m_nTextureSaveFormat;
        WriteFileBytes(path, "test");
        return true;
    }
    int m_nPrepared = 0;
    int m_nTextureFormat = -1;
};

TEST_F(ModelFileCommandsTest, ExporterDecliningItsOptionsExportsAtOnce)
{
    CDecliningExporter exporter;
    RegisterExporter(&exporter, "tst");
    QSettings().setValue(QStringLiteral("ExportMeshDialog2_tst/TextureSaveFormat"), 2);
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    bool bShown = false;
    AnswerNextModal<CExportMeshDialog>([&bShown](CExportMeshDialog* pDialog) {
        bShown = true;
        pDialog->reject();
    });
    AnswerFileDialog(QString::fromStdString(PathOf("out.tst")), nullptr, QStringLiteral("Declining Test (*.tst)"));
    window.SlotExport(false);
    UnregisterExporter(&exporter, "tst");
    EXPECT_FALSE(bShown);
    EXPECT_EQ(exporter.m_nPrepared, 1);
    EXPECT_EQ(exporter.m_nTextureFormat, 2);
    EXPECT_EQ(ReadFileBytes(PathOf("out.tst")), "test");
}

} // namespace
