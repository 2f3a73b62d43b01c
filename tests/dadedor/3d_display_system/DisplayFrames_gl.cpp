// Frames of the 3-D display in the test host: the pane viewports of every layout, pictures of
// the fixture scene in the four layouts, the frame-rendering guards and the pick passes.
#include <GL/glew.h>

#include <cmath>

#include <GL/glu.h>

#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "lumcommon_source/gl/LumDepthPick.h"
#include "tests/support/DisplaySystemTestHost.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestFixtures.h"

namespace {

// Runs the 3-D display in a test window and checks what a drawn frame leaves behind: pane
// viewports, pictures, pick results, selection and shader constants. Layout and camera changes,
// mouse input and armed picks act on the next frame, so the tests change state, redraw and then
// read. One fixture registers a ready-made scene in its set-up; the other makes cubes and leaves
// registering them to the tests, because registration order and camera framing matter there.
// Objects are passed to the display as plain pointers, which is why the window goes first at the
// end of a test.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Software rendering is exact here, but font and line smoothing may shift a little between
// Mesa versions: 16 levels per channel on at most 1 % of the pixels.
constexpr int kTolerance = 16;
// On a 400 x 300 picture this allows 1200 differing pixels.
constexpr double kMaxFraction = 0.01;

std::string ReferencePath(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/images/display_system/" + name + ".png";
}

class DisplayFramesTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pWindow = std::make_unique<CDisplaySystemTestWindow>(kWidth, kHeight);
        // A fatal failure here also skips the test body, so the tests can use the window without
        // checking it.
        ASSERT_TRUE(m_pWindow->IsReady());
        m_scene.RegisterWith(Display());
    }
    // Members are destroyed in reverse order, which would take m_scene away before the window.
    // Resetting the window here lets the display go while the registered objects still exist.
    void TearDown() override { m_pWindow.reset(); }

    C3dDisplaySystem& Display() { return m_pWindow->Display(); }

    std::unique_ptr<CDisplaySystemTestWindow> m_pWindow;
    SDisplayFixtureScene m_scene;
};

// One layout with the viewports expected in a 400 x 300 window. The gap between panes explains the
// numbers: left panes end at 200 - 2 - 1 = 197, right panes start at 200 + 2 + 1 = 203 and keep
// 400 - 203 = 197 pixels. Vertically, 150 gives 147 and 153 in the same way.
struct SLayoutCase
{
    int32_t m_nLayout;
    const char* m_pszName;
    // pane, x, y, w, h in drawing order
    int32_t m_anPanes[4][5];
    // Rows of m_anPanes beyond this count are zero-filled and would read as pane 0, so loops must
    // stop here.
    int m_nPanes;
};

// 400 x 300, splits 0.5: c = 200, e = 150, a = 2.
const SLayoutCase kLayouts[] = {
    {LO_ONE, "layout_one", {{2, 0, 0, 400, 300}}, 1},
    {LO_FOUR,
     "layout_four",
     {{2, 203, 153, 197, 147}, {0, 0, 153, 197, 147}, {1, 0, 0, 197, 147}, {3, 203, 0, 197, 147}},
     4},
    {LO_TWO_HORIZONTAL, "layout_two_over_under", {{2, 0, 153, 400, 147}, {3, 0, 0, 400, 147}}, 2},
    {LO_TWO_VERTICAL, "layout_two_side_by_side", {{2, 203, 0, 197, 300}, {0, 0, 0, 197, 300}}, 2},
};

} // namespace

TEST_F(DisplayFramesTest, EachLayoutDrawsItsPanesAtTheTableViewportsAndMatchesItsPicture)
{
    // The layouts run one after another in the same window, so a picture would also show remains
    // of the layout before it.
    for (const SLayoutCase& c : kLayouts)
    {
        SCOPED_TRACE(c.m_pszName);
        Display().SetLayout(c.m_nLayout);
        // Grabbed before the view parameters are read, so that the numbers and the picture
        // describe the same state.
        const QImage image = m_pWindow->Grab();
        for (int i = 0; i < c.m_nPanes; ++i)
        {
            const int32_t* p = c.m_anPanes[i];
            const SViewParameters* pView = Display().GetPaneView(p[0]);
            EXPECT_EQ(pView->m_anViewport[0], p[1]) << "pane " << p[0];
            EXPECT_EQ(pView->m_anViewport[1], p[2]) << "pane " << p[0];
            EXPECT_EQ(pView->m_anViewport[2], p[3]) << "pane " << p[0];
            EXPECT_EQ(pView->m_anViewport[3], p[4]) << "pane " << p[0];
            // The slot follows drawing order, not the pane number: with four panes, pane 2 has
            // slot 0 and pane 0 has slot 1.
            EXPECT_EQ(pView->m_nPaneSlot, i);
            EXPECT_EQ(pView->m_nPaneCount, c.m_nPanes);
        }
        EXPECT_TRUE(MatchesReferenceImage(image, ReferencePath(c.m_pszName), kTolerance, kMaxFraction));
    }
}

namespace {

// The XY plane pane alone, looking down on two cubes stacked along z.
class DisplayPickTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pWindow = std::make_unique<CDisplaySystemTestWindow>(kWidth, kHeight);
        ASSERT_TRUE(m_pWindow->IsReady());
        m_pLow = std::make_unique<CTestCube>("Low", LumColorRGBA{0.2f, 0.2f, 0.9f, 1.0f});
        m_pHigh = std::make_unique<CTestCube>("High", LumColorRGBA{0.9f, 0.9f, 0.2f, 1.0f});
        // The cubes reach one unit from their centre, so this one fills z from 4 to 6 above the
        // low one, which ends at 1. Seen from above they share pixels, and depth alone can tell
        // them apart.
        m_pHigh->SetTranslation({0.0f, 0.0f, 5.0f});
        m_pSide = std::make_unique<CTestCube>("Side", LumColorRGBA{0.9f, 0.2f, 0.9f, 1.0f});
        // Fills x from 5 to 7, which leaves a gap between x = 1 and x = 5 for clicks that hit
        // nothing.
        m_pSide->SetTranslation({6.0f, 0.0f, 0.0f});
        // The single-pane layout shows the current pane, so the pane is chosen before the layout.
        Display().SetCurrentPane(0);
        Display().SetLayout(LO_ONE);
    }
    // Releases the window before the cubes, which are declared after it and would otherwise be
    // destroyed first.
    void TearDown() override { m_pWindow.reset(); }

    C3dDisplaySystem& Display() { return m_pWindow->Display(); }

    // Adds the objects in the order given, frames them and brings the display to a state where a
    // click picks. Call it before PixelOf, which needs the matrices of a drawn frame.
    void Register(std::initializer_list<LumDisplayObject*> objects)
    {
        for (LumDisplayObject* p : objects)
            Display().AddDisplayObject(p);
        Display().ZoomAll(true);
        // ZoomAll moves the camera; without a frame after it PixelOf would work with outdated
        // matrices.
        m_pWindow->Redraw();
        // The first release after construction arms no pick: spend it.
        Click(1, 1);
    }

    // The window pixel (origin bottom left) of a world point in the current pane.
    QPoint PixelOf(LumVector3 p)
    {
        const SViewParameters& v = *Display().GetCurrentPaneView();
        GLdouble x = 0, y = 0, z = 0;
        // The view matrix stands in the model matrix argument because the point is already in
        // world coordinates. The depth in z is not used.
        gluProject(p.x, p.y, p.z, v.m_adView, v.m_adProjection, v.m_anViewport, &x, &y, &z);
        return QPoint(static_cast<int>(x), static_cast<int>(y));
    }

    // Press and release at the same spot merely arm a pick; the redraw carries it out. Results can
    // therefore be read as soon as this returns.
    void Click(int nX, int nY)
    {
        LumMouseState mouse;
        mouse.SetPosition(static_cast<float>(nX), static_cast<float>(nY));
        mouse.SetMode(LumMouseState::kModeLeft);
        Display().OnMouseDown(mouse);
        Display().OnMouseUp(mouse);
        m_pWindow->Redraw();
    }
    void Click(QPoint p) { Click(p.x(), p.y()); }

    std::unique_ptr<CDisplaySystemTestWindow> m_pWindow;
    std::unique_ptr<CTestCube> m_pLow, m_pHigh, m_pSide;
};

} // namespace

TEST_F(DisplayPickTest, TheFrontObjectWinsInEitherDrawingOrder)
{
    for (bool bHighFirst : {true, false})
    {
        SCOPED_TRACE(bHighFirst ? "front drawn first" : "front drawn last");
        // A new window brings an empty display, so the second pass really registers in the
        // opposite order. The pane and layout chosen in SetUp belonged to the old display and are
        // set again.
        m_pWindow = std::make_unique<CDisplaySystemTestWindow>(kWidth, kHeight);
        Display().SetCurrentPane(0);
        Display().SetLayout(LO_ONE);
        // The cubes outlive the window, and the high one is still selected from the first pass.
        m_pHigh->SetSelected(false);
        m_pLow->SetSelected(false);
        if (bHighFirst)
            Register({m_pHigh.get(), m_pLow.get()});
        else
            Register({m_pLow.get(), m_pHigh.get()});
        const QPoint px = PixelOf({0, 0, 0});
        Click(px);
        EXPECT_EQ(Display().GetPickResult(), m_pHigh.get());
        EXPECT_TRUE(m_pHigh->IsSelected());
        EXPECT_FALSE(m_pLow->IsSelected());
        EXPECT_TRUE(Display().IsCursorValid());
        // A cursor taken from the low cube would have z = 1, far outside the tolerance.
        EXPECT_NEAR(Display().GetCursorPoint().z, 6.0f, 0.05f) << Display().GetPickedDepth();  // the top face of the high cube
    }
}

TEST_F(DisplayPickTest, AClickOnEmptySpaceDeselectsUnlessControlIsHeld)
{
    Register({m_pLow.get(), m_pSide.get()});
    Click(PixelOf({6, 0, 0}));
    ASSERT_TRUE(m_pSide->IsSelected());
    // Cleared after the set-up clicks, so that the count covers just the clicks on empty space.
    App().m_nSelectAllCalls = 0;
    App().m_bControlDown = true;
    // The point (3, 3) lies beyond both cubes, which reach no further than 1 in y.
    Click(PixelOf({3, 3, 0}));
    EXPECT_EQ(App().m_nSelectAllCalls, 0);
    EXPECT_TRUE(m_pSide->IsSelected());
    // Control protects the selection but not the cursor: a miss still invalidates it and clears
    // the pick result.
    EXPECT_FALSE(Display().IsCursorValid());
    EXPECT_EQ(Display().GetPickResult(), nullptr);
    App().m_bControlDown = false;
    Click(PixelOf({3, 3, 0}));
    // Deselecting goes through the application, so the test counts that call and does not look at
    // the cube's own flag.
    EXPECT_EQ(App().m_nSelectAllCalls, 1);
}

TEST_F(DisplayPickTest, AMoveBetweenPressAndReleaseMakesNoClickPick)
{
    Register({m_pLow.get()});
    const QPoint p = PixelOf({0, 0, 0});
    LumMouseState mouse;
    mouse.SetPosition(static_cast<float>(p.x()), static_cast<float>(p.y()));
    mouse.SetMode(LumMouseState::kModeLeft);
    Display().OnMouseDown(mouse);
    // The mouse state still holds the press position; the movement is told by the 1.0f passed
    // beside it.
    Display().OnMouseMove(mouse, 1.0f, 0.0f, nullptr, 1.0f);
    Display().OnMouseUp(mouse);
    EXPECT_EQ(Display().GetPendingPick(), 2);  // the press pick only, no click pick
    // The pending press pick runs in this frame and must leave the selection alone.
    m_pWindow->Redraw();
    EXPECT_FALSE(m_pLow->IsSelected());
}

TEST_F(DisplayPickTest, RegionSelectionTakesOnlyObjectsStrictlyInside)
{
    Register({m_pLow.get(), m_pSide.get()});
    struct SCase
    {
        const char* m_pszName;
        // The huge z range keeps depth out of the decision, so x and y decide. The side cube spans
        // x from 5 to 7: a region ending at 6 cuts it, one ending at 8 encloses it.
        LumBoundingBox m_region;
        bool m_bLow, m_bSide;
    } const kCases[] = {
        {"around the low cube", LumBoundingBox({-2, -2, -1e38f}, {2, 2, 1e38f}), true, false},
        {"touching the faces", LumBoundingBox({-1, -1, -1e38f}, {1, 1, 1e38f}), false, false},
        {"half over the side cube", LumBoundingBox({-2, -2, -1e38f}, {6, 2, 1e38f}), true, false},
        {"around both", LumBoundingBox({-2, -2, -1e38f}, {8, 2, 1e38f}), true, true},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        // Cleared for each region, so a flag from the case before cannot pass for a hit.
        m_pLow->SetSelected(false);
        m_pSide->SetSelected(false);
        Display().SelectObjectsInRegion(c.m_region);
        EXPECT_EQ(m_pLow->IsSelected(), c.m_bLow);
        EXPECT_EQ(m_pSide->IsSelected(), c.m_bSide);
    }
}

TEST_F(DisplayPickTest, AClickAfterThePickedObjectWasRemovedNamesNothingStale)
{
    Register({m_pLow.get(), m_pSide.get()});
    Click(PixelOf({6, 0, 0}));
    ASSERT_EQ(Display().GetPickResult(), m_pSide.get());
    ASSERT_EQ(GetPickedObject(), m_pSide.get());
    // Removal has to come before the cube is destroyed below, as the display holds a plain
    // pointer. It clears the display's pick result and the global picked object at once, without
    // waiting for a frame.
    Display().RemoveDisplayObject(m_pSide.get());
    EXPECT_EQ(Display().GetPickResult(), nullptr);
    EXPECT_EQ(GetPickedObject(), nullptr);
    m_pSide.reset();
    // Clicks where the destroyed cube stood; the click after it shows that picking still works for
    // the remaining one.
    Click(PixelOf({6, 0, 0}));
    EXPECT_EQ(Display().GetPickResult(), nullptr);
    Click(PixelOf({0, 0, 0}));
    EXPECT_EQ(Display().GetPickResult(), m_pLow.get());
}

TEST_F(DisplayPickTest, AHandDrawingPickThatMissesLeavesTheCursorInvalid)
{
    Register({m_pLow.get()});
    // Makes the cursor valid first, so that the later check sees it change.
    Click(PixelOf({0, 0, 0}));
    ASSERT_TRUE(Display().IsCursorValid());
    LumMouseState mouse;
    const QPoint empty = PixelOf({5, 5, 0});
    mouse.SetPosition(static_cast<float>(empty.x()), static_cast<float>(empty.y()));
    Display().OnMouseMove(mouse, 0.0f, 0.0f, nullptr, 1.0f);
    // Arms the pick directly, without a press; the frame consumes it and sets the pending value
    // back to 0.
    Display().SetPendingPick(3);
    m_pWindow->Redraw();
    EXPECT_EQ(Display().GetPendingPick(), 0);
    EXPECT_FALSE(Display().IsCursorValid());
}

TEST_F(DisplayFramesTest, SmallWidgetsSkipEmptyPanesAndAFarDistanceOfOneWritesNoFogRange)
{
    m_pWindow = std::make_unique<CDisplaySystemTestWindow>(12, 12);
    m_scene.RegisterWith(Display());
    Display().SetLayout(LO_FOUR);
    // 12 x 0.1 is cut to 1, so a left pane would be 1 - 3 = -2 pixels wide, while pane 2 starts at
    // 4 and keeps 8 pixels each way.
    Display().SetSplits(0.1f, 0.1f);  // c = e = 1: panes 0, 1 and 3 are under a pixel
    // glGetError returns one recorded error per call, so the loop empties them before the frame is
    // drawn.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    m_pWindow->Redraw();
    EXPECT_EQ(Display().GetProjection(1)->GetHeight(), 0u);  // never given a size
    EXPECT_GT(Display().GetProjection(2)->GetWidth(), 0u);
    EXPECT_LT(Display().GetProjection(2)->GetWidth(), 13u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(Display().GetProjection(i)->GetAspectRatio()));
    m_pWindow = std::make_unique<CDisplaySystemTestWindow>(kWidth, kHeight);
    m_scene.RegisterWith(Display());
    // The manual distances below take effect only with automatic clipping off.
    Display().m_bAutomaticClipping = false;
    Display().m_fManualFar = 1.0f;
    Display().m_fManualNear = 0.01f;
    Display().m_fFogStart = 0.5f;
    m_pWindow->Redraw();
    EXPECT_EQ(g_ShaderConstants[384], 0.0f);
    Display().m_fManualFar = 11.0f;
    m_pWindow->Redraw();
    // The values agree with a start of 0.5 x (11 - 1) = 5 and a factor of 1 / (10 - 5) = 0.2. With
    // a far distance of 1 the same sums would divide by zero.
    EXPECT_FLOAT_EQ(g_ShaderConstants[383], 5.0f);
    EXPECT_FLOAT_EQ(g_ShaderConstants[384], 0.2f);
}

namespace {

// Keeps the last flags and targets it was handed, so the test can see what a pick passes on.
class CRecordingTransformManipulator : public CTransformManipulatorBase
{
public:
    void SetHandleFlags(int32_t nFlags) override { m_nFlags = nFlags; }
    void SetTargets(SViewParameters&, const std::vector<LumDisplayObject*>& targets) override { m_vTargets = targets; }
    int32_t m_nFlags = 0;
    std::vector<LumDisplayObject*> m_vTargets;
};

} // namespace

TEST_F(DisplayPickTest, AClickedLightTurnsTheHandlesToRotationAndLeavesNoCursor)
{
    CTestLight light;
    light.SetTranslation({0.0f, 0.0f, 0.0f});
    CRecordingTransformManipulator transform;
    Display().SetManipulators(&transform, nullptr);
    Display().m_bShowLight = true;
    Register({m_pLow.get(), &light});
    // Moved after registration, so the camera was framed with the light at the origin. The redraw
    // that follows draws it at its new place before the click.
    light.SetTranslation({0.0f, 0.0f, 3.0f});  // above the cube
    m_pWindow->Redraw();
    Click(PixelOf({0, 0, 0}));
    EXPECT_EQ(Display().GetPickResult(), &light);
    EXPECT_TRUE(Display().WasLightOrFanPicked());
    EXPECT_EQ(transform.m_nFlags, 56);
    EXPECT_FALSE(Display().IsCursorValid());
    ASSERT_EQ(transform.m_vTargets.size(), 1u);
    EXPECT_EQ(transform.m_vTargets[0], &light);
    // With "show light" off the light is neither drawn nor picked.
    light.SetSelected(false);
    Display().m_bShowLight = false;
    Click(PixelOf({0, 0, 0}));
    // The same pixel now yields the cube that the light had covered.
    EXPECT_EQ(Display().GetPickResult(), m_pLow.get());
    // The manipulator and the light are local to this test, while the display lives until
    // TearDown, so both are detached here.
    Display().SetManipulators(nullptr, nullptr);
    Display().RemoveDisplayObject(&light);
}
