// The simplification tool opened from the generation editor's Simplify slot on a sample saved
// in the test folder: the output folder beside the model, the shot list, OK with the library's
// material maker (no material: the model stays) and with a test maker (one undo step, the
// summary); the shot view draws the selected generator and the shot follows its drawing; the
// Tools menu's "Simplify" opens the tool and its run takes triangles out of the model.
#include <QtCore/QDir>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/generation_editor/SimplifyDialog.h"
#include "dadedor/generation_editor/SimplifyRun.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/render_tools/OpenGLShotMaker.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/ImageCompare.h"

namespace {

// Drives the tool through a real main window. A test opens the sample with OpenSample(), arms
// AnswerNextModal() with the clicks to make, starts the tool, and then reads m_vAsked, the undo
// stack and the saved model. SavedBytes() and LastDifference() share the counter m_nSaves.
class SimplifyToolTest : public ShellWindowTest
{
protected:
    // The sample open in the window, its Trunk selected alone.
    CTreeDocument* OpenSample(MainWindow& window)
    {
        RecordingSysApp::Get().m_fnCreateCurveProperty = &CreateCurvePropertyIn;
        EXPECT_TRUE(window.LoadModelFile(CopyOfSample("model/tree.vpm"), false));
        CTreeDocument* pTree = window.FindCurrentTreeWindow();
        EXPECT_TRUE(RunIdlePass(window));
        // The test's application answers for the window's current tree (and, above, makes the
        // curve properties of material rows, as the program's does).
        RecordingSysApp::Get().m_pCurrentTreeDocument = pTree;
        // The document takes the name of the file it saves to: from now on always check.vpm.
        EXPECT_TRUE(pTree->Save(PathOf("model/check.vpm"), false, false));
        pTree->DeselectAll();
        for (CGenerator* pGenerator : pTree->GetModel().GetGenerators())
            if (pGenerator->GetName() == "Trunk")
                pGenerator->SetSelected(true);
        return pTree;
    }
    static QStringList Items(CSimplifyDialog* pDialog)
    {
        QStringList items;
        for (int i = 0; i < pDialog->Form().m_pwList->count(); ++i)
            items << pDialog->Form().m_pwList->item(i)->text();
        return items;
    }
    // Saves to the same file each time, because the document's name is part of what is written,
    // and keeps each state in a numbered copy: check_0.vpm, check_1.vpm and so on.
    // LastDifference() reads those copies.
    std::string SavedBytes(CTreeDocument* pTree)
    {
        EXPECT_TRUE(pTree->Save(PathOf("model/check.vpm"), false, false));
        const std::string bytes = ReadFileBytes(PathOf("model/check.vpm"));
        WriteFileBytes(PathOf("model/check_" + std::to_string(m_nSaves++) + ".vpm"), bytes);
        return bytes;
    }
    // The differing lines of the last two saves.
    std::string LastDifference()
    {
        std::string diff;
        // Needs at least two calls of SavedBytes() before it: after two, m_nSaves is 2 and copies
        // 0 and 1 are compared. As a failure message it is evaluated after the save in the
        // condition, so it shows the state that failed.
        RunTool({"bash", "-c", "diff <(zcat \"$0\") <(zcat \"$1\") | head -30",
                 PathOf("model/check_" + std::to_string(m_nSaves - 2) + ".vpm"),
                 PathOf("model/check_" + std::to_string(m_nSaves - 1) + ".vpm")},
                diff);
        return diff;
    }
    // A dialog whose run makes one material per image (the library's maker makes none).
    static void MakeMaterials(CGenerationEditor* pEditor, CTreeModel& model)
    {
        // Replaces the editor's dialog factory, so the tool still opens its own dialog class, with
        // only the material maker changed. Both lambdas hold the model by reference, so it must
        // outlive the editor's use of them.
        pEditor->m_fnMakeSimplifyDialog = [&model](CGenerator* pSource) {
            auto* pDialog = new CSimplifyDialog(pSource, nullptr);
            pDialog->m_fnMakeMaterial = [&model](const std::string&, int nId, bool) {
                const uint32_t uiAt = model.GetAssets().AddMaterial("shot", nId);
                return static_cast<int>(model.GetAssets().GetMaterials()[uiAt].m_nID);
            };
            return pDialog;
        };
    }
    // The triangles the views draw, as the statistics overlay counts them (after a frame of
    // every view, which fills the render caches).
    static int64_t Triangles(MainWindow& window, CTreeDocument* pTree)
    {
        EXPECT_TRUE(RunIdlePass(window));
        // Order matters: drawing first fills the caches, and only then can UpdateStatistics()
        // count what is in them. Hidden views are left out.
        for (CDisplaySystemWidget* pView : window.findChildren<CDisplaySystemWidget*>())
            if (pView->isVisible())
            {
                pView->makeCurrent();
                pView->updateGL();
            }
        pTree->GetModel().UpdateStatistics();
        const SSceneStatistics& statistics = pTree->GetModel().GetDrawState().m_sStatistics;
        std::array<int32_t, 21> anCounters{};
        std::copy(statistics.m_anPrimitives, statistics.m_anPrimitives + 21, anCounters.begin());
        return Simplify::CountedPolygons(anCounters);
    }
    static QAction* ToolsAction(MainWindow& window, const QString& text)
    {
        for (QAction* pAction : window.Form().menuTools->actions())
            if (pAction->text() == text)
                return pAction;
        return nullptr;
    }
    int m_nSaves = 0;
};

TEST_F(SimplifyToolTest, TheToolsMenuOpensTheToolAndItsRunRemovesTriangles)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAction* pSimplify = ToolsAction(window, QStringLiteral("Simplify"));
    ASSERT_NE(pSimplify, nullptr) << "a Tools menu entry";
    EXPECT_FALSE(pSimplify->icon().isNull());
    EXPECT_FALSE(pSimplify->isEnabled()) << "no tree window yet";
    CTreeDocument* pTree = OpenSample(window);
    window.RebuildUndoMenu();
    EXPECT_TRUE(pSimplify->isEnabled());
    EXPECT_TRUE(window.Form().menuTools->isEnabled());
    CGenerationEditor* pEditor = window.GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    MakeMaterials(pEditor, pTree->GetModel());
    // The editor's update requests reach the window, as in the program.
    RecordingSysApp::Get().m_fnRequestUpdate = [&window] { window.RequestUpdate(); };
    const int64_t nBefore = Triangles(window, pTree);
    ASSERT_GT(nBefore, 0);

    bool bOpened = false;
    // Armed before trigger(), which does not return while the modal dialog is open; the callback
    // runs inside it and presses OK. bOpened tells a dialog that never came from one that was
    // answered.
    AnswerNextModal<CSimplifyDialog>([&](CSimplifyDialog* pDialog) {
        bOpened = true;
        pDialog->Form().m_pwButtonBox->button(QDialogButtonBox::Ok)->click();
    });
    pSimplify->trigger();
    ASSERT_TRUE(bOpened);
    // The editor's dialog pointer becomes null when the tool is done, which can be after trigger()
    // returns. Waiting up to 5 seconds makes sure the summary is the last recorded question before
    // back() is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pEditor->m_pSimplifyDialog == nullptr; }, 5000)) << "summary shown";
    ASSERT_FALSE(m_vAsked.empty());
    EXPECT_NE(m_vAsked.back().m_sText.find("3 generators replaced."), std::string::npos) << m_vAsked.back().m_sText;
    EXPECT_EQ(pTree->GetUndoStack().back().m_sDescription, "Simplify");
    const int64_t nAfter = Triangles(window, pTree);
    std::printf("triangles before %lld, after %lld\n", static_cast<long long>(nBefore), static_cast<long long>(nAfter));
    // Asks for less than a quarter of the triangles: from 10,000 at most 2,499 may remain. The
    // factor is on the small side to stay in whole numbers.
    EXPECT_LT(nAfter * 4, nBefore) << "the trunk and its branches became a few textured cards";
    std::printf("%s\n", m_vAsked.back().m_sText.c_str());

    // A wrong selection is refused with the tool's note, as from the dock.
    pTree->DeselectAll();
    // No modal answer is armed here, because the selection check has to stop the tool before a
    // dialog opens. The note is caught through m_fnShowMessage instead of a message box.
    std::string shown;
    pEditor->m_fnShowMessage = [&shown](const QString& text) { shown = text.toStdString(); };
    pSimplify->trigger();
    EXPECT_NE(shown.find("You must select exactly one generator"), std::string::npos);
}

TEST_F(SimplifyToolTest, ShotsOptionsAndTheRunWithoutMaterials)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CTreeDocument* pTree = OpenSample(window);
    const std::string before = SavedBytes(pTree);
    CGenerationEditor* pEditor = window.GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    std::string shown;
    pEditor->m_fnShowMessage = [&shown](const QString& text) { shown = text.toStdString(); };

    QStringList seen;
    std::string folder;
    std::vector<bool> gridEnabled;
    int storedType = -1;
    AnswerNextModal<CSimplifyDialog>([&](CSimplifyDialog* pDialog) {
        folder = pDialog->GetOutputFolder();
        // The list starts as shot_1. Two adds give shot_2 and shot_3, row 1 (shot_2) is removed,
        // and the next add gives shot_4: the removed number is not used again. seen holds the
        // first list followed by the last.
        seen = Items(pDialog);
        pDialog->Form().m_pwAdd->click();
        pDialog->Form().m_pwAdd->click();
        pDialog->Form().m_pwList->setCurrentRow(1);
        pDialog->Form().m_pwRemove->click();
        pDialog->Form().m_pwAdd->click();
        seen << Items(pDialog);
        // Grid outlines use the step counts, adaptive ones the corners; the shot follows.
        pDialog->Form().m_pwType->setCurrentIndex(1);
        gridEnabled = {pDialog->Form().m_pwCorners->isEnabled(), pDialog->Form().m_pwWidthSteps->isEnabled(),
                       pDialog->Form().m_pwHeightSteps->isEnabled()};
        // Read before OK, to show that the change of type reaches the stored shot at once and not
        // only when the dialog closes. back() is shot_4, the one just added.
        storedType = pDialog->Shots().back().m_cutout.m_eType;
        // Differs from the default index 3, so the settings check below shows that the choice was
        // stored.
        pDialog->Form().m_pwResolution->setCurrentIndex(5);
        pDialog->Form().m_pwButtonBox->button(QDialogButtonBox::Ok)->click();
    });
    pEditor->SlotSimplify();
    EXPECT_EQ(shown, "");
    EXPECT_EQ(gridEnabled, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(storedType, 1);
    EXPECT_EQ(seen, (QStringList{"shot_1", "shot_1", "shot_3", "shot_4"}));
    ASSERT_FALSE(folder.empty());
    // The output folder lies beside the model file. Only the first 11 characters, the length of
    // "Simplified_", are compared, as a date and time follow.
    EXPECT_EQ(QFileInfo(QString::fromStdString(folder)).absolutePath().toStdString(), PathOf("model"));
    EXPECT_EQ(QFileInfo(QString::fromStdString(folder)).fileName().left(11), QStringLiteral("Simplified_"));
    // The folders of the three kept shots are there even though this run ends without a material.
    for (const char* pszShot : {"shot_1", "shot_3", "shot_4"})
        EXPECT_TRUE(QDir(QString::fromStdString(folder + "/" + pszShot)).exists()) << pszShot;
    ASSERT_FALSE(m_vAsked.empty());
    EXPECT_EQ(m_vAsked.front().m_sText, "Unable to create any of the saved materials.");
    // Compared inside EXPECT_TRUE so that a failure prints the differing XML lines and not two
    // files of packed bytes.
    EXPECT_TRUE(SavedBytes(pTree) == before) << "the model stays as it was:\n" << LastDifference();
    QSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("Simplify/m_pwResolution")).toInt(), 5);
    for (const char* pszKey : {"Simplify/m_pwExtraMaps", "Simplify/m_pwFoldMeshes", "Simplify/m_pwCrossPieces",
                               "Simplify/m_pwNormalIntensity"})
        EXPECT_TRUE(settings.contains(QString::fromLatin1(pszKey))) << pszKey;
}

TEST_F(SimplifyToolTest, TheLastShotStaysAndARunIsOneUndoStep)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CTreeDocument* pTree = OpenSample(window);
    const std::string before = SavedBytes(pTree);
    CGenerationEditor* pEditor = window.GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    MakeMaterials(pEditor, pTree->GetModel());
    int nItems = -1;
    AnswerNextModal<CSimplifyDialog>([&](CSimplifyDialog* pDialog) {
        pDialog->Form().m_pwRemove->click();  // refused: one shot must stay
        nItems = pDialog->Form().m_pwList->count();
        pDialog->Form().m_pwButtonBox->button(QDialogButtonBox::Ok)->click();
    });
    const size_t uiSteps = pTree->GetUndoStack().size();
    pEditor->SlotSimplify();
    EXPECT_EQ(nItems, 1);
    ASSERT_FALSE(m_vAsked.empty());
    // The refusal is the first recorded question and the summary the last, which is why the checks
    // read front() for one and back() for the other.
    EXPECT_EQ(m_vAsked.front().m_sTitle, "Unsupported Action");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pEditor->m_pSimplifyDialog == nullptr; }, 5000)) << "summary shown";
    EXPECT_NE(m_vAsked.back().m_sText.find("3 generators replaced.<br />"), std::string::npos) << m_vAsked.back().m_sText;
    EXPECT_EQ(pTree->GetUndoStack().size(), uiSteps + 1);
    EXPECT_EQ(pTree->GetUndoStack().back().m_sDescription, "Simplify");
    window.Form().Action("actionUndo")->trigger();
    EXPECT_TRUE(SavedBytes(pTree) == before) << "the undo step restores the model:\n" << LastDifference();
}

TEST_F(SimplifyToolTest, TheShotViewDrawsTheGeneratorAndTheShotFollows)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CTreeDocument* pTree = OpenSample(window);
    CGenerationEditor* pEditor = window.GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    // Stays black if the document is not a CTreeWindow. The shot view is expected to show the tree
    // window's background colour, and pixels are judged against it further down.
    float afBackground[4] = {0, 0, 0, 0};
    if (auto* pWindow = dynamic_cast<CTreeWindow*>(pTree))
        pWindow->GetBackgroundColor(afBackground);
    const QColor background = QColor::fromRgbF(afBackground[0], afBackground[1], afBackground[2]);

    bool bShotMaker = false;
    QImage shot;
    // Each pair starts with unequal values, so the comparisons at the end fail if the callback
    // leaves before filling them.
    float fViewZoom = 0.0f, fStoredZoom = -1.0f;
    float fViewMatrix = 0.0f, fStoredMatrix = -1.0f;
    AnswerNextModal<CSimplifyDialog>([&](CSimplifyDialog* pDialog) {
        auto* pShot = qobject_cast<COpenGLShotMaker*>(pDialog->Form().m_pwShotMaker);
        bShotMaker = pShot != nullptr;
        // The dialog has to be closed on this path too, or SlotSimplify() would not return.
        // bShotMaker and the null shot then report which condition failed.
        if (pShot == nullptr || !QTest::qWaitForWindowExposed(pShot))
        {
            pDialog->reject();
            return;
        }
        // Painting fits the framing and updates the selected shot, so the frame is drawn before
        // either camera is read.
        pShot->updateGL();
        shot = pShot->grabFrameBuffer(false);
        fViewZoom = pShot->m_fZoom;
        fViewMatrix = pShot->m_matView.m_af[13];
        ASSERT_EQ(pDialog->Shots().size(), 1u);
        fStoredZoom = pDialog->Shots().front().m_camera.m_fZoom;
        fStoredMatrix = pDialog->Shots().front().m_camera.m_afMatrix[13];
        pDialog->reject();
    });
    pEditor->SlotSimplify();
    ASSERT_TRUE(bShotMaker) << "the editor group holds the shot maker";
    ASSERT_FALSE(shot.isNull()) << "the shot view was shown";
    // The trunk fills a good part of the view; the cyan base dot alone is a few dozen pixels.
    int nDrawn = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
        {
            const QColor c = shot.pixelColor(x, y);
            // A pixel counts as background only if all three channels are within 8 of it, which
            // leaves room for rounding. With 100 as the background value, 108 still matches and
            // 109 counts as drawn.
            const bool bBackground = std::abs(c.red() - background.red()) <= 8 &&
                                     std::abs(c.green() - background.green()) <= 8 &&
                                     std::abs(c.blue() - background.blue()) <= 8;
            // Left out of the count, because the dot alone must not pass for a drawn generator.
            const bool bDot = c.red() < 40 && c.green() > 200 && c.blue() > 200;
            nDrawn += !bBackground && !bDot ? 1 : 0;
        }
    const int nPixels = shot.width() * shot.height();
    // More than 2% of the view must be drawn: for 400 x 300 pixels, over 2,400. The images are
    // written only when this fails, as the message is not evaluated otherwise.
    EXPECT_GT(nDrawn, nPixels / 50) << "drawn " << nDrawn << " of " << nPixels << ", see "
                                    << ImageCompareDetail::WriteFailureImages(shot, QImage(), QImage(),
                                                                              "simplify_shot");
    // After the paint (which fits the framing) the selected shot holds the view's camera.
    EXPECT_EQ(fStoredZoom, fViewZoom);
    EXPECT_EQ(fStoredMatrix, fViewMatrix);
}

} // namespace
