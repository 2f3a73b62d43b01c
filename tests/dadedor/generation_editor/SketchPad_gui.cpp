// The sketch pad under Xvfb: strokes drawn with mouse events, the canvas with a tracing image
// against its reference picture, the remembered tracing-image settings, and the pad run from
// File > "New from Sketch..." (Cancel adds nothing; OK adds the sketch as one undo step; the
// attribute fields size and dress the plant).
#include <cmath>

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAction>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "dadedor/generation_editor/SketchCanvas.h"
#include "dadedor/generation_editor/SketchPad.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/ImageCompare.h"

namespace {

// The canvas pixel of a point in view units.
QPoint PixelOf(const CSketch& sketch, LumVector2 point)
{
    // The point becomes a fraction of the visible range on each axis, so the mapping follows
    // whatever view the grid has at the moment and must be worked out anew after the view or the
    // widget size changes.
    const LumRect view = sketch.GetGrid().GetView();
    const double u = (point.x - view.m_fMinX) / (view.m_fMaxX - view.m_fMinX);
    const double v = (point.y - view.m_fMinY) / (view.m_fMaxY - view.m_fMinY);
    // View y grows upwards and widget y downwards, hence the subtraction from the height. Rounding
    // to whole pixels shifts a point by up to half a pixel, which is why positions are compared
    // with a tolerance after a drag.
    return {static_cast<int>(std::lround(u * sketch.width())),
            static_cast<int>(std::lround(sketch.height() - v * sketch.height()))};
}

// A left drag on the canvas through the points (view units).
void Drag(CSketch& sketch, const std::vector<LumVector2>& vPoints)
{
    // The list must not be empty: its first point is the press and its last the release.
    QTest::mousePress(&sketch, Qt::LeftButton, Qt::NoModifier, PixelOf(sketch, vPoints.front()));
    for (size_t i = 1; i < vPoints.size(); ++i)
    {
        // A move event names no button of its own but lists the left one as held, which is what
        // makes it a drag. sendEvent delivers it at once, so the canvas has handled each point
        // before the next is sent.
        QMouseEvent move(QEvent::MouseMove, PixelOf(sketch, vPoints[i]), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&sketch, &move);
    }
    QTest::mouseRelease(&sketch, Qt::LeftButton, Qt::NoModifier, PixelOf(sketch, vPoints.back()));
}

// The start comes first in the list, as Drag needs it for the press. Steps of 2 units stay clear
// of the one-unit spacing below which a stroke takes no point, even after rounding to pixels. A
// length of 30 gives 16 points; a remainder under 2 is dropped.
std::vector<LumVector2> Upward(LumVector2 from, float fLength, LumVector2 direction = {0.0f, 1.0f})
{
    std::vector<LumVector2> v{from};
    for (float t = 2.0f; t <= fLength; t += 2.0f)
        v.push_back(from + direction * t);
    return v;
}

class SketchPadTest : public ShellWindowTest
{
protected:
    // A pad with a canvas of fixed size, shown and exposed, beside the program's window (whose
    // GL context the canvas shares).
    std::unique_ptr<CSketchPad> ShowPad()
    {
        // Made with the first pad and kept for later ones in the same test, so a second pad opens
        // beside the same window.
        if (m_pWindow == nullptr)
            m_pWindow = std::make_unique<MainWindow>(true, false);
        auto pPad = std::make_unique<CSketchPad>(nullptr);
        // Fixed before the pad is shown, so that pixel positions and the grabbed picture do not
        // depend on the dialog's layout.
        pPad->GetSketch()->setFixedSize(400, 400);
        pPad->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pPad.get()));
        return pPad;
    }
    // A 1000 x 500 picture: four coloured quarters and a dark frame.
    std::string TracingImage()
    {
        // Twice as wide as high and different in each corner, so a stretched, mirrored or
        // upside-down image would not look the same on the canvas.
        QImage image(1000, 500, QImage::Format_RGB32);
        image.fill(QColor(240, 240, 240));
        QPainter painter(&image);
        painter.fillRect(0, 0, 500, 250, QColor(200, 40, 40));
        painter.fillRect(500, 250, 500, 250, QColor(40, 40, 200));
        painter.fillRect(0, 0, 1000, 20, Qt::black);
        painter.fillRect(0, 0, 20, 500, Qt::black);
        // The painter lets go of the image before it is written.
        painter.end();
        const std::string path = PathOf("tracing.png");
        image.save(QString::fromStdString(path));
        return path;
    }

    // Held by the fixture, so it outlives the pads, which are local to the test bodies.
    std::unique_ptr<MainWindow> m_pWindow;
};

TEST_F(SketchPadTest, APressOnTheGroundLineAndADragDrawAStroke)
{
    auto pPad = ShowPad();
    CSketch& sketch = *pPad->GetSketch();
    // Away from the ground line nothing starts.
    Drag(sketch, Upward({0.0f, 8.0f}, 20.0f));
    // The press was 8 units above the ground line, the only thing to attach to in an empty sketch,
    // and the reach is under one unit.
    EXPECT_TRUE(sketch.GetRoot().m_vChildren.empty());
    Drag(sketch, Upward({5.0f, 0.0f}, 30.0f));
    ASSERT_EQ(sketch.GetRoot().m_vChildren.size(), 1u);
    // The reference stays good while a child is added further down, since children are held
    // through pointers.
    const SSketchStroke& stroke = *sketch.GetRoot().m_vChildren[0];
    EXPECT_EQ(stroke.m_nLevel, 1);
    // 5 of the 10 units from the middle of the ground line to its end; the tolerance covers the
    // rounding to pixels.
    EXPECT_NEAR(stroke.m_fPosition, 0.5f, 0.05f);
    // The drag offers 16 points; the bound leaves room for some not being taken.
    EXPECT_GE(stroke.m_vPoints.size(), 10u);
    EXPECT_EQ(stroke.m_vSmoothed.size(), stroke.m_vPoints.size()) << "finished on release";
    EXPECT_EQ(sketch.m_pCurrentStroke, nullptr);
    // A branch from the middle of the trunk.
    Drag(sketch, Upward({5.0f, 15.0f}, 14.0f, {0.8f, 0.6f}));
    ASSERT_EQ(stroke.m_vChildren.size(), 1u);
    EXPECT_EQ(stroke.m_vChildren[0]->m_nLevel, 2);
}

TEST_F(SketchPadTest, TracingImageStandsOnTheGroundLine)
{
    auto pPad = ShowPad();
    CSketch& sketch = *pPad->GetSketch();
    sketch.LoadBackgroundImage(TracingImage());
    // 1000 x 500 pixels become 40 x 20 units, 25 pixels to the unit, so the 2 : 1 shape is kept.
    EXPECT_FLOAT_EQ(sketch.m_fBackgroundWidth, 40.0f);
    EXPECT_FLOAT_EQ(sketch.m_fBackgroundHeight, 20.0f);
    Drag(sketch, Upward({0.0f, 0.0f}, 40.0f));
    Drag(sketch, Upward({0.0f, 20.0f}, 16.0f, {-0.6f, 0.8f}));
    // Repaints at once instead of waiting for the event loop, so the grabbed frame holds both
    // strokes.
    sketch.updateGL();
    const QImage picture = sketch.grabFrameBuffer();
    // Written before the comparison, so the picture exists whatever the result.
    picture.save(QString::fromStdString(PathOf("sketch_canvas.png")));
    EXPECT_TRUE(MatchesReferenceImage(picture, SYLVA_TEST_DATA_DIR "/images/sketch_canvas_tracing.png", 8, 0.01));
}

TEST_F(SketchPadTest, TracingImageAndPlacementAreRemembered)
{
    const std::string image = TracingImage();
    {
        auto pPad = ShowPad();
        CSketch& sketch = *pPad->GetSketch();
        EXPECT_FALSE(sketch.m_texBackground.IsLoaded()) << "no stored image";
        EXPECT_FLOAT_EQ(sketch.m_fBackgroundScale, 1.0f);
        sketch.LoadBackgroundImage(image);
        // The handlers take whole numbers: the offsets arrive as the same number of units, and -50
        // on the scale gives a factor of 0.5. The pad is destroyed at the end of this block, so
        // the next one can only know these values from the stored settings.
        pPad->XMoved(30);
        pPad->YMoved(-4);
        pPad->ScaleMoved(-50);
    }
    {
        auto pPad = ShowPad();
        CSketch& sketch = *pPad->GetSketch();
        EXPECT_EQ(sketch.m_strBackgroundImage, image);
        EXPECT_TRUE(sketch.m_texBackground.IsLoaded());
        EXPECT_FLOAT_EQ(sketch.m_fBackgroundX, 30.0f);
        EXPECT_FLOAT_EQ(sketch.m_fBackgroundY, -4.0f);
        EXPECT_FLOAT_EQ(sketch.m_fBackgroundScale, 0.5f);
    }
    // The image is gone (and, as in a new session, no longer cached): the pad opens without
    // it, keeps the placement and forgets the name.
    std::filesystem::remove(image);
    // Deleting the file is not enough while its texture is cached. Purging frees GL textures,
    // which needs a current context, so the shared one is made current first.
    m_pWindow->GetSharedGLWidget()->makeCurrent();
    LumTextureCache::PurgeAll(true);
    {
        auto pPad = ShowPad();
        EXPECT_FALSE(pPad->GetSketch()->m_texBackground.IsLoaded());
        EXPECT_FLOAT_EQ(pPad->GetSketch()->m_fBackgroundX, 30.0f);
    }
    EXPECT_NE(RecordingSysApp::Get().AllText().find("<error> Failed to load '" + image + "'."), std::string::npos);
    // Only the name is emptied; the scale checked next is still the 0.5 set through the first pad.
    EXPECT_TRUE(QSettings().value(QStringLiteral("SketchImage")).toString().isEmpty());
    EXPECT_FLOAT_EQ(QSettings().value(QStringLiteral("SketchScale")).toFloat(), 0.5f);
}

TEST_F(SketchPadTest, NewFromSketchCancelAddsNothingAndOneUndoTakesTheSketchBack)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAction* pAction = window.Form().Action("actionNew_from_Sketch");
    ASSERT_NE(pAction, nullptr);
    EXPECT_EQ(pAction->text(), QStringLiteral("New from Sketch..."));

    // The answer has to be set up before the action is triggered, because the modal pad holds up
    // trigger() until it is closed.
    AnswerNextModal<CSketchPad>([](CSketchPad* pPad) {
        Drag(*pPad->GetSketch(), Upward({0.0f, 0.0f}, 30.0f));
        pPad->GetForm()->m_pwButtonBox->button(QDialogButtonBox::Cancel)->click();
    });
    pAction->trigger();
    CTreeDocument* pCancelled = window.FindCurrentTreeWindow();
    ASSERT_NE(pCancelled, nullptr);
    // Cancel still leaves a new tree window open, with nothing in it but the tree generator.
    EXPECT_EQ(pCancelled->GetModel().GetGenerators().size(), 1u);
    EXPECT_TRUE(pCancelled->GetModel().GetForces().empty());

    AnswerNextModal<CSketchPad>([](CSketchPad* pPad) {
        CSketch& sketch = *pPad->GetSketch();
        Drag(sketch, Upward({0.0f, 0.0f}, 40.0f));
        // Starts halfway up the trunk of 40 units, so it becomes a branch on level 2.
        Drag(sketch, Upward({0.0f, 20.0f}, 16.0f, {0.6f, 0.8f}));
        pPad->GetForm()->m_pwButtonBox->button(QDialogButtonBox::Ok)->click();
    });
    pAction->trigger();
    CTreeDocument* pSketched = window.FindCurrentTreeWindow();
    ASSERT_NE(pSketched, nullptr);
    ASSERT_NE(pSketched, pCancelled) << "a new tree window";
    const std::vector<CGenerator*>& vGenerators = pSketched->GetModel().GetGenerators();
    // The tree generator, two from the drawn levels, and the leaves, which no stroke was drawn
    // for.
    ASSERT_EQ(vGenerators.size(), 4u);
    EXPECT_EQ(vGenerators[1]->GetName(), "Trunk");
    EXPECT_EQ(vGenerators[2]->GetName(), "Branches");
    EXPECT_EQ(vGenerators[3]->GetName(), "Leaves") << "the leaf style's first entry, Broadleaf";
    EXPECT_EQ(pSketched->GetModel().GetForces().size(), 3u);
    EXPECT_EQ(RecordingSysApp::Get().AllText().find("not available"), std::string::npos);
    window.Form().Action("actionUndo")->trigger();
    // The leaves go with the same undo step as the sketched levels.
    EXPECT_EQ(pSketched->GetModel().GetGenerators().size(), 1u);
    EXPECT_TRUE(pSketched->GetModel().GetForces().empty());
}

// The pad as a new user meets it: its title and drawing hint, strokes drawn with the mouse, then
// Height, Target and Leaf style. The plant stands at that height, carries its leaves and has the
// target's skins or levels of detail; the trunk, the branches and the leaves all have materials
// with pictures.
TEST_F(SketchPadTest, NewFromSketchHonoursHeightLeafStyleAndDressesThePlant)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Both cases use the same drawing, with a trunk of 40 units, and change all three fields, so
    // any difference between the plants comes from the fields. The heights lie well below and well
    // above the drawn length.
    const struct
    {
        double dHeight;
        int nLeafStyle;
        const char* pszLeaves;
        int nTarget;  // 1 subdivision-surface skins, 2 real-time levels of detail
    } aCases[] = {{5.0, 1, "Needle cards", 1}, {120.0, 0, "Leaves", 2}};
    for (const auto& c : aCases)
    {
        // Copied out inside the handler and checked after it, since the pad is no longer at hand
        // once trigger() returns.
        QString title, hint;
        AnswerNextModal<CSketchPad>([&](CSketchPad* pPad) {
            title = pPad->windowTitle();
            hint = pPad->GetForm()->m_pwHint->text();
            CSketch& sketch = *pPad->GetSketch();
            Drag(sketch, Upward({0.0f, 0.0f}, 40.0f));
            Drag(sketch, Upward({0.0f, 18.0f}, 16.0f, {0.6f, 0.8f}));
            // Leans to the other side and starts 10 units above the first branch, so both attach
            // to the trunk and share level 2.
            Drag(sketch, Upward({0.0f, 28.0f}, 12.0f, {-0.6f, 0.8f}));
            pPad->GetForm()->doubleSpinBox->setValue(c.dHeight);
            pPad->GetForm()->comboBox->setCurrentIndex(c.nLeafStyle);
            pPad->GetForm()->comboBox_2->setCurrentIndex(c.nTarget);
            pPad->GetForm()->m_pwButtonBox->button(QDialogButtonBox::Ok)->click();
        });
        window.Form().Action("actionNew_from_Sketch")->trigger();
        EXPECT_EQ(title, QStringLiteral("New from Sketch"));
        EXPECT_TRUE(hint.contains(QStringLiteral("ground line"))) << hint.toStdString();
        CTreeDocument* pTree = window.FindCurrentTreeWindow();
        ASSERT_NE(pTree, nullptr);
        CTreeModel& model = pTree->GetModel();
        // The bounds and the node counts read below are results of this computation.
        ASSERT_TRUE(model.Compute());
        const LumBoundingBox& bounds = model.GetModelBounds();
        ASSERT_TRUE(bounds.IsValid());
        // The height is the top of the bounds above z = 0, within 5 percent: 0.25 for a height of
        // 5 and 6 for 120.
        EXPECT_NEAR(bounds.m_vecMax.z, c.dHeight, 0.05 * c.dHeight) << c.pszLeaves;

        // Found by name, so a wrong leaf style shows up as a null pointer here.
        const CGenerator* pLeaves = nullptr;
        for (const CGenerator* pGenerator : model.GetGenerators())
            if (pGenerator->GetName() == c.pszLeaves)
                pLeaves = pGenerator;
        ASSERT_NE(pLeaves, nullptr) << c.pszLeaves;
        EXPECT_GT(pLeaves->m_vNodes.size(), 10u) << "leaves generated";
        // Levels of detail are on for target 2 only; the first case checks that they stay off.
        EXPECT_EQ(model.FindTreeGenerator()->FindProperty("Level of Detail:Enabled")->GetFloat() != 0.0,
                  c.nTarget == 2);
        // Every generator below the Tree draws with a material whose colour picture exists.
        for (CGenerator* pGenerator : model.GetGenerators())
        {
            if (pGenerator == model.FindTreeGenerator())
                continue;
            // Trunk and branches have skin type 1 for target 1 and type 0 otherwise; leaves are
            // left out of this check.
            if (pGenerator != pLeaves)
                EXPECT_EQ(pGenerator->FindProperty("Skin:Type")->GetInt(), c.nTarget == 1 ? 1 : 0);
            // Leaves keep their materials in a different property from the trunk and the branches,
            // but both are lists of rows whose first column holds the material's id.
            const char* pszRows = pGenerator == pLeaves ? "Leaves:Type" : "Materials:Branch";
            auto* pRows = dynamic_cast<LumMultiProperty*>(pGenerator->FindProperty(pszRows));
            ASSERT_NE(pRows, nullptr) << pGenerator->GetName();
            // Checked before GetChild(0, 0), which needs a first row.
            ASSERT_GT(pRows->GetRowCount(), 0) << pGenerator->GetName();
            const SMaterialAsset* pMaterial = model.GetAssets().GetMaterial(pRows->GetChild(0, 0)->GetInt());
            ASSERT_NE(pMaterial, nullptr) << pGenerator->GetName();
            const std::string picture = pMaterial->m_aMaps[MAP_COLOR].m_sTexFilename;
            EXPECT_TRUE(std::filesystem::exists(picture)) << pGenerator->GetName() << ": " << picture;
        }
    }
}

} // namespace
