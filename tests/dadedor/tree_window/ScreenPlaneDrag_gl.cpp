// The transform gizmo's screen-plane drag in the test host, driven by mouse events: the centre
// square grabs the selected cube, the animation tick moves it under the mouse in the plane
// facing the viewer, the frame shows the line from the press to the mouse, and the release
// ends the drag where the mouse was.
#include <GL/glew.h>

#include <cmath>
#include <memory>

#include <GL/glu.h>

#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/tree_window/TransformManipulator.h"
#include "tests/support/DisplaySystemTestHost.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestFixtures.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

class ScreenPlaneDragTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pWindow = std::make_unique<CDisplaySystemTestWindow>(kWidth, kHeight);
        ASSERT_TRUE(m_pWindow->IsReady());
        m_pCube = std::make_unique<CTestCube>("Cube", LumColorRGBA{0.2f, 0.2f, 0.9f, 1.0f});
        Display().SetCurrentPane(0);
        Display().SetLayout(LO_ONE);
        Display().SetManipulators(&m_gizmo, nullptr);
        Display().AddDisplayObject(m_pCube.get());
        Display().ZoomAll(true);
        m_pWindow->Redraw();
    }
    void TearDown() override
    {
        Display().SetManipulators(nullptr, nullptr);
        Display().RemoveDisplayObject(m_pCube.get());
        m_pWindow.reset();
    }

    C3dDisplaySystem& Display() { return m_pWindow->Display(); }

    // The window pixel (origin bottom left) of a world point in the current pane.
    QPoint PixelOf(LumVector3 p)
    {
        const SViewParameters& v = *Display().GetCurrentPaneView();
        GLdouble x = 0, y = 0, z = 0;
        gluProject(p.x, p.y, p.z, v.m_adView, v.m_adProjection, v.m_anViewport, &x, &y, &z);
        return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    }

    std::unique_ptr<CDisplaySystemTestWindow> m_pWindow;
    std::unique_ptr<CTestCube> m_pCube;
    CTransformManipulator m_gizmo;
};

// Yellow of the drag line, read where the line lies.
bool IsLineColour(QRgb c) { return qRed(c) > 200 && qGreen(c) > 180 && qBlue(c) < 80; }

}  // namespace

TEST_F(ScreenPlaneDragTest, TheCentreSquareCarriesTheCubeToTheMouseInThePlaneFacingTheViewer)
{
    m_pCube->SetSelected(true);
    Display().UpdateManipulators();
    ASSERT_TRUE(m_gizmo.HasTargets());
    m_pWindow->Redraw();
    const LumVector3 before = m_pCube->GetTranslation();
    const QPoint start = PixelOf(before);
    m_pWindow->Press(Qt::LeftButton, m_pWindow->FromBottom(start.x(), start.y()));
    ASSERT_EQ(m_gizmo.GetActiveHandle(), CTransformManipulator::HANDLE_MOVE_SCREEN);
    ASSERT_TRUE(m_gizmo.IsScreenPlaneDragging());

    const QPoint end(start.x() + 80, start.y() + 40);
    for (int i = 1; i <= 4; ++i)
        m_pWindow->Move(m_pWindow->FromBottom(start.x() + 20 * i, start.y() + 10 * i));
    // Only the tick moves the cube.
    EXPECT_EQ(m_pCube->GetTranslation().x, before.x);
    EXPECT_TRUE(Display().Animate());
    const QImage image = m_pWindow->Grab();
    const QString shot = qEnvironmentVariable("SYLVA_DRAG_SCREENSHOT");
    if (!shot.isEmpty())
        image.save(shot);
    const QPoint moved = PixelOf(m_pCube->GetTranslation());
    EXPECT_NEAR(moved.x(), end.x(), 1);
    EXPECT_NEAR(moved.y(), end.y(), 1);
    // The plane faces the viewer of the XY pane: z stays.
    EXPECT_NEAR(m_pCube->GetTranslation().z, before.z, 1e-4f);

    // The line from the press to the mouse, in top-left image rows.
    int nLinePixels = 0;
    for (int i = 10; i <= 70; ++i)
    {
        const int x = start.x() + i, y = start.y() + i / 2;
        for (int dy = -2; dy <= 2; ++dy)
            if (IsLineColour(image.pixel(x, kHeight - 1 - y + dy)))
            {
                ++nLinePixels;
                break;
            }
    }
    if (nLinePixels <= 50)
        ADD_FAILURE() << "no drag line: " << ImageCompareDetail::WriteFailureImages(image, QImage(), QImage(), "screen_plane_drag");

    // A last movement without a tick still counts at the release; then the drag is over.
    m_pWindow->Move(m_pWindow->FromBottom(end.x() + 20, end.y()));
    m_pWindow->Release(Qt::LeftButton, m_pWindow->FromBottom(end.x() + 20, end.y()));
    EXPECT_FALSE(m_gizmo.IsScreenPlaneDragging());
    EXPECT_NEAR(PixelOf(m_pCube->GetTranslation()).x(), end.x() + 20, 1);
    EXPECT_FALSE(Display().Animate() && m_gizmo.IsScreenPlaneDragging());
    const QImage after = m_pWindow->Grab();
    int nLeft = 0;
    for (int i = 10; i <= 70; ++i)
        for (int dy = -2; dy <= 2; ++dy)
            nLeft += IsLineColour(after.pixel(start.x() + i, kHeight - 1 - (start.y() + i / 2) + dy)) ? 1 : 0;
    EXPECT_LT(nLeft, 3) << "the line outlived the drag";
}
