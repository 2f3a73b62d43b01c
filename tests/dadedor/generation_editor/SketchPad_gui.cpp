// The sketch pad under Xvfb: strokes drawn with mouse events, the canvas with a tracing image
// against its reference picture, the remembered tracing-image settings, and the pad run from
// File > "New from Sketch..." (Cancel adds nothing; OK adds the sketch as one undo step).
#include <cmath>

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAction>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/SketchCanvas.h"
#include "dadedor/generation_editor/SketchPad.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/ImageCompare.h"

namespace {

// The canvas pixel of a point in view units.
QPoint PixelOf(const CSketch& sketch, LumVector2 point)
{
    const LumRect view = sketch.GetGrid().GetView();
    const double u = (point.x - view.m_fMinX) / (view.m_fMaxX - view.m_fMinX);
    const double v = (point.y - view.m_fMinY) / (view.m_fMaxY - view.m_fMinY);
    return {static_cast<int>(std::lround(u * sketch.width())),
            static_cast<int>(std::lround(sketch.height() - v * sketch.height()))};
}

// A left drag on the canvas through the points (view units).
void Drag(CSketch& sketch, const std::vector<LumVector2>& vPoints)
{
    QTest::mousePress(&sketch, Qt::LeftButton, Qt::NoModifier, PixelOf(sketch, vPoints.front()));
    for (size_t i = 1; i < vPoints.size(); ++i)
    {
        QMouseEvent move(QEvent::MouseMove, PixelOf(sketch, vPoints[i]), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&sketch, &move);
    }
    QTest::mouseRelease(&sketch, Qt::LeftButton, Qt::NoModifier, PixelOf(sketch, vPoints.back()));
}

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
        if (m_pWindow == nullptr)
            m_pWindow = std::make_unique<MainWindow>(true, false);
        auto pPad = std::make_unique<CSketchPad>(nullptr);
        pPad->GetSketch()->setFixedSize(400, 400);
        pPad->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pPad.get()));
        return pPad;
    }
    // A 1000 x 500 picture: four coloured quarters and a dark frame.
    std::string TracingImage()
    {
        QImage image(1000, 500, QImage::Format_RGB32);
        image.fill(QColor(240, 240, 240));
        QPainter painter(&image);
        painter.fillRect(0, 0, 500, 250, QColor(200, 40, 40));
        painter.fillRect(500, 250, 500, 250, QColor(40, 40, 200));
        painter.fillRect(0, 0, 1000, 20, Qt::black);
        painter.fillRect(0, 0, 20, 500, Qt::black);
        painter.end();
        const std::string path = PathOf("tracing.png");
        image.save(QString::fromStdString(path));
        return path;
    }

    std::unique_ptr<MainWindow> m_pWindow;
};

TEST_F(SketchPadTest, APressOnTheGroundLineAndADragDrawAStroke)
{
    auto pPad = ShowPad();
    CSketch& sketch = *pPad->GetSketch();
    // Away from the ground line nothing starts.
    Drag(sketch, Upward({0.0f, 8.0f}, 20.0f));
    EXPECT_TRUE(sketch.GetRoot().m_vChildren.empty());
    Drag(sketch, Upward({5.0f, 0.0f}, 30.0f));
    ASSERT_EQ(sketch.GetRoot().m_vChildren.size(), 1u);
    const SSketchStroke& stroke = *sketch.GetRoot().m_vChildren[0];
    EXPECT_EQ(stroke.m_nLevel, 1);
    EXPECT_NEAR(stroke.m_fPosition, 0.5f, 0.05f);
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
    EXPECT_FLOAT_EQ(sketch.m_fBackgroundWidth, 40.0f);
    EXPECT_FLOAT_EQ(sketch.m_fBackgroundHeight, 20.0f);
    Drag(sketch, Upward({0.0f, 0.0f}, 40.0f));
    Drag(sketch, Upward({0.0f, 20.0f}, 16.0f, {-0.6f, 0.8f}));
    sketch.updateGL();
    const QImage picture = sketch.grabFrameBuffer();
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
    m_pWindow->GetSharedGLWidget()->makeCurrent();
    LumTextureCache::PurgeAll(true);
    {
        auto pPad = ShowPad();
        EXPECT_FALSE(pPad->GetSketch()->m_texBackground.IsLoaded());
        EXPECT_FLOAT_EQ(pPad->GetSketch()->m_fBackgroundX, 30.0f);
    }
    EXPECT_NE(RecordingSysApp::Get().AllText().find("<error> Failed to load '" + image + "'."), std::string::npos);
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

    AnswerNextModal<CSketchPad>([](CSketchPad* pPad) {
        Drag(*pPad->GetSketch(), Upward({0.0f, 0.0f}, 30.0f));
        pPad->GetForm()->m_pwButtonBox->button(QDialogButtonBox::Cancel)->click();
    });
    pAction->trigger();
    CTreeDocument* pCancelled = window.FindCurrentTreeWindow();
    ASSERT_NE(pCancelled, nullptr);
    EXPECT_EQ(pCancelled->GetModel().GetGenerators().size(), 1u);
    EXPECT_TRUE(pCancelled->GetModel().GetForces().empty());

    AnswerNextModal<CSketchPad>([](CSketchPad* pPad) {
        CSketch& sketch = *pPad->GetSketch();
        Drag(sketch, Upward({0.0f, 0.0f}, 40.0f));
        Drag(sketch, Upward({0.0f, 20.0f}, 16.0f, {0.6f, 0.8f}));
        pPad->GetForm()->m_pwButtonBox->button(QDialogButtonBox::Ok)->click();
    });
    pAction->trigger();
    CTreeDocument* pSketched = window.FindCurrentTreeWindow();
    ASSERT_NE(pSketched, nullptr);
    ASSERT_NE(pSketched, pCancelled) << "a new tree window";
    const std::vector<CGenerator*>& vGenerators = pSketched->GetModel().GetGenerators();
    ASSERT_EQ(vGenerators.size(), 3u);
    EXPECT_EQ(vGenerators[1]->GetName(), "Trunk");
    EXPECT_EQ(vGenerators[2]->GetName(), "Branches");
    EXPECT_EQ(pSketched->GetModel().GetForces().size(), 3u);
    EXPECT_EQ(RecordingSysApp::Get().AllText().find("not available"), std::string::npos);
    window.Form().Action("actionUndo")->trigger();
    EXPECT_EQ(pSketched->GetModel().GetGenerators().size(), 1u);
    EXPECT_TRUE(pSketched->GetModel().GetForces().empty());
}

} // namespace
