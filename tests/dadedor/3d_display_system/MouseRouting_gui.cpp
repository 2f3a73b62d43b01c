// Mouse routing of the 3-D display, driven by synthesised Qt events through the GL widget of
// the test host: dividers, click picks, jumps, pane maximising and locked camera panes.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "dadedor/3d_camera/3dCamera.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "tests/support/DisplaySystemTestHost.h"
#include "tests/support/TestFixtures.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

class MouseRoutingTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pWindow = std::make_unique<CDisplaySystemTestWindow>(kWidth, kHeight);
        ASSERT_TRUE(m_pWindow->IsReady());
        m_scene.RegisterWith(Display());
        m_pWindow->Redraw();
    }
    void TearDown() override { m_pWindow.reset(); }

    C3dDisplaySystem& Display() { return m_pWindow->Display(); }
    CDisplaySystemTestWindow& W() { return *m_pWindow; }
    // Qt position of a bottom-left pixel.
    QPoint At(int x, int y) { return W().FromBottom(x, y); }

    std::unique_ptr<CDisplaySystemTestWindow> m_pWindow;
    SDisplayFixtureScene m_scene;
};

} // namespace

TEST_F(MouseRoutingTest, ADividerCrossingDragMovesBothSplitsAndClampsThem)
{
    Display().SetLayout(LO_FOUR);
    struct SStep
    {
        int x, y;
        float fSplitX, fSplitY;
    } const kSteps[] = {
        {250, 180, 0.625f, 0.6f},  // both dividers follow
        {399, 299, 0.9f, 0.9f},    // held at 0.9
        {150, 150, 0.2775f, 0.403333f},  // deltas count from the held value
        {1, 1, 0.1f, 0.1f},        // held at 0.1
    };
    W().Move(At(200, 150));
    W().Press(Qt::LeftButton, At(200, 150));
    EXPECT_EQ(Display().GetDividerDrag(), DIVIDER_BOTH);
    for (const SStep& s : kSteps)
    {
        W().Move(At(s.x, s.y));
        EXPECT_NEAR(Display().GetSplitX(), s.fSplitX, 1e-4f) << s.x << "," << s.y;
        EXPECT_NEAR(Display().GetSplitY(), s.fSplitY, 1e-4f) << s.x << "," << s.y;
    }
    W().Release(Qt::LeftButton, At(1, 1));
    EXPECT_EQ(Display().GetDividerDrag(), DIVIDER_RELEASED);
    EXPECT_EQ(m_pWindow->Host().m_eCursor, EViewCursor::SizeAll);
}

TEST_F(MouseRoutingTest, TheHostsInputReachesTheDisplayAfterAnotherClientTookTheFocus)
{
    // What a focus-out from another program on the shared display does while events are processed.
    QApplication::setActiveWindow(nullptr);
    ASSERT_FALSE(W().Widget().isActiveWindow());
    Display().SetLayout(LO_FOUR);
    W().Move(At(200, 150));
    W().Press(Qt::LeftButton, At(200, 150));
    W().Move(At(250, 180));
    EXPECT_NEAR(Display().GetSplitX(), 0.625f, 1e-4f);
    EXPECT_NEAR(Display().GetSplitY(), 0.6f, 1e-4f);
    W().Release(Qt::LeftButton, At(250, 180));
}

TEST_F(MouseRoutingTest, AClickPicksOnTheNextFrameOnlyWithoutAMoveBetween)
{
    // The perspective pane alone; the green cube sits at the centre of the view's lower half.
    const QPoint cube = At(250, 110);
    W().Press(Qt::LeftButton, At(5, 5));  // the first release after construction arms no pick
    W().Release(Qt::LeftButton, At(5, 5));
    struct SCase
    {
        const char* m_pszName;
        bool m_bMove;
        bool m_bSelected;
    } const kCases[] = {{"press and release", false, true}, {"moved between", true, false}};
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        m_scene.m_green.SetSelected(false);
        W().Move(cube);
        W().Press(Qt::LeftButton, cube);
        if (c.m_bMove)
            W().Move(cube + QPoint(1, 0));
        W().Release(Qt::LeftButton, cube + QPoint(c.m_bMove ? 1 : 0, 0));
        EXPECT_EQ(Display().GetPendingPick(), c.m_bMove ? 2 : 1);
        EXPECT_FALSE(m_scene.m_green.IsSelected());  // nothing before the frame
        W().Redraw();
        EXPECT_EQ(m_scene.m_green.IsSelected(), c.m_bSelected);
        EXPECT_EQ(Display().GetPendingPick(), 0);
    }
}

TEST_F(MouseRoutingTest, AWideHorizontalJumpIsIgnoredAndReported)
{
    Display().SetLayout(LO_FOUR);
    W().Move(At(10, 280));  // pane 0
    EXPECT_EQ(Display().GetCurrentPane(), 0);
    W().Move(At(390, 280));  // 380 pixels to the right: ignored
    EXPECT_EQ(m_pWindow->Host().m_nJumps, 1);
    EXPECT_EQ(Display().GetCurrentPane(), 0);
    W().Move(At(390, 200));
    W().Move(At(390, 20));  // 180 pixels down: taken, pane 3 becomes current by hovering
    EXPECT_EQ(Display().GetCurrentPane(), 3);
}

TEST_F(MouseRoutingTest, AMiddleDoubleClickMaximisesThePaneAndASecondRestoresTheLayout)
{
    Display().SetLayout(LO_FOUR);
    W().Move(At(20, 280));
    W().DoubleClick(Qt::MiddleButton, At(20, 280));
    EXPECT_EQ(Display().GetLayout(), LO_ONE);
    EXPECT_EQ(Display().GetRememberedPane(), 0);
    EXPECT_EQ(Display().GetProjection(0)->GetProjectionType(), 1);
    W().DoubleClick(Qt::MiddleButton, At(20, 280));
    EXPECT_EQ(Display().GetLayout(), LO_FOUR);
    EXPECT_EQ(Display().GetCurrentPane(), 2);
}

TEST_F(MouseRoutingTest, TheWheelOverALockedCameraPaneDoesNothing)
{
    C3dCamera camera;
    camera.SetName("Shot camera");
    Display().AddDisplayObject(&camera);
    Display().SetPaneProjection(4, &camera, "");
    ASSERT_EQ(Display().GetCurrentProjectionCamera(), &camera);
    W().Redraw();
    struct SCase
    {
        int32_t m_nState;
        bool m_bMoves;
    } const kCases[] = {{2, false}, {0, true}};
    for (const SCase& c : kCases)
    {
        camera.FindCameraProperty("Frozen")->SetInt(c.m_nState);
        LumMatrix4 before;
        camera.GetMatrix(before);
        W().Move(At(200, 150));
        W().Wheel(At(200, 150), 120);
        LumMatrix4 after;
        camera.GetMatrix(after);
        EXPECT_EQ(before != after, c.m_bMoves) << "state " << c.m_nState;
        EXPECT_EQ(Display().GetCurrentProjectionKind(), 4);
    }
    Display().RemoveDisplayObject(&camera);
    EXPECT_EQ(Display().GetCurrentProjectionKind(), 0);
}
