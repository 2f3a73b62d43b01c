// The small GL helpers: depth picking, clip planes, light slots and the viewport origin.
#include "lumcommon_source/LumDisplaySystem.h"
#include "lumcommon_source/gl/LumDepthPick.h"
#include "lumcommon_source/gl/LumLights.h"
#include "tests/lumcommon_source/SceneFixtures.h"
#include "tests/support/GlTestWidget.h"

namespace {

class GlHelpersTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pGl = std::make_unique<GlTestWidget>();
        ASSERT_TRUE(m_pGl->IsReady());
        // Picking works from the depth buffer, and GL writes no depth while the depth test is off.
        // The clear to 1.0 gives the far value that a pick starts from.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The viewport origin is static and would outlive the fixture. Zeros put back the state with
    // no window size, in which SetViewport changes nothing.
    void TearDown() override { LumDisplaySystem::SetViewportOrigin(0, 0, 0, 0, 0, 0); }

    // A quad from (x0, y0) to (x1, y1) in normalised coordinates at depth z (-1 near, 1 far).
    static void Quad(float x0, float y0, float x1, float y1, float z)
    {
        glBegin(GL_QUADS);
        glVertex3f(x0, y0, z);
        glVertex3f(x1, y0, z);
        glVertex3f(x1, y1, z);
        glVertex3f(x0, y1, z);
        glEnd();
    }

    std::unique_ptr<GlTestWidget> m_pGl;
};

TEST_F(GlHelpersTest, FrontmostOfTwoOverlappingQuadsIsPickedInEitherOrder)
{
    TestObject nearQuad("Near"), farQuad("Far");
    struct SDraw
    {
        TestObject* m_pObject;
        float m_fZ;
    };
    // With the default depth range a z of -0.5 is stored as (-0.5 + 1) / 2 = 0.25, and 0.5 as
    // 0.75. That is where the expected 0.25 comes from.
    const SDraw kNear{&nearQuad, -0.5f}, kFar{&farQuad, 0.5f};
    // A test succeeds when the quad drawn just before it changed the depth at the pick pixel. Far
    // then near changes it twice, 1 to 0.75 to 0.25. Near then far changes it once, since the far
    // quad fails GL_LESS.
    const struct
    {
        SDraw m_first, m_second;
        bool m_bFirstTest, m_bSecondTest;
    } kOrders[] = {{kFar, kNear, true, true}, {kNear, kFar, true, false}};
    for (const auto& order : kOrders)
    {
        // The clear must come before BeginDepthPick, which takes the depth already at the pixel as
        // its starting value. Otherwise the second order would start from the 0.25 left by the
        // first.
        glClear(GL_DEPTH_BUFFER_BIT);
        BeginDepthPick(32, 32);
        EXPECT_EQ(GetPickedDepth(), 1.0f) << "the cleared depth";
        Quad(-0.8f, -0.8f, 0.4f, 0.4f, order.m_first.m_fZ);
        EXPECT_EQ(TestDepthPick(order.m_first.m_pObject), order.m_bFirstTest);
        Quad(-0.4f, -0.4f, 0.8f, 0.8f, order.m_second.m_fZ);
        EXPECT_EQ(TestDepthPick(order.m_second.m_pObject), order.m_bSecondTest);
        EXPECT_EQ(GetPickedObject(), &nearQuad) << order.m_first.m_pObject->GetName() << " first";
        EXPECT_NEAR(GetPickedDepth(), 0.25f, 1e-4f);
    }
    // Drops only the object; the last depth remains readable.
    ClearDepthPick();
    EXPECT_EQ(GetPickedObject(), nullptr);
    EXPECT_NEAR(GetPickedDepth(), 0.25f, 1e-4f) << "the depth stays";
}

TEST_F(GlHelpersTest, PicksAwayFromTheCandidatesOrOnTheSameDepthTakeNothing)
{
    TestObject a("A"), b("B");
    // Pixel (2, 2) is near -0.92 in normalised coordinates, while the quad ends at -0.5.
    BeginDepthPick(2, 2);  // outside both quads
    Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
    EXPECT_FALSE(TestDepthPick(&a));
    EXPECT_EQ(GetPickedObject(), nullptr);
    EXPECT_EQ(GetPickedDepth(), 1.0f);

    glClear(GL_DEPTH_BUFFER_BIT);
    // GL_LEQUAL lets the second coplanar quad through the depth test. Its write leaves the value
    // as it was, so the pick still belongs to the first object.
    glDepthFunc(GL_LEQUAL);
    BeginDepthPick(32, 32);
    Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
    EXPECT_TRUE(TestDepthPick(&a));
    Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f);  // coplanar: the same depth is written again
    EXPECT_FALSE(TestDepthPick(&b));
    EXPECT_EQ(GetPickedObject(), &a);
}

TEST_F(GlHelpersTest, PickPositionsGoThroughTheViewportOrigin)
{
    TestObject a("A");
    LumDisplaySystem::SetViewportOrigin(20, 10, 32, 32, 64, 64);
    BeginDepthPick(2, 2);  // window (22, 12): inside the quad below
    // In pixels this quad covers about x 19 to 32 and y 6 to 19. It holds (22, 12) but not (2, 2),
    // so the pick succeeds only if the origin (20, 10) is added.
    Quad(-0.4f, -0.8f, 0.0f, -0.4f, 0.0f);
    EXPECT_TRUE(TestDepthPick(&a));
    BeginDepthPick(40, 40);  // window (60, 50): outside
    // Starting a new pick has already dropped the object found by the previous one.
    EXPECT_EQ(GetPickedObject(), nullptr);
    EXPECT_FALSE(TestDepthPick(&a));
}

TEST_F(GlHelpersTest, SetViewportMovesViewportAndScissorOnceTheWindowHasASize)
{
    // Odd values that no call below would produce, so an untouched viewport can be recognised by
    // its width of 3.
    glViewport(1, 2, 3, 4);
    glScissor(1, 2, 3, 4);
    LumDisplaySystem::SetViewport(0, 0, 64, 64);
    GLint anViewport[4], anScissor[4];
    glGetIntegerv(GL_VIEWPORT, anViewport);
    EXPECT_EQ(anViewport[2], 3) << "window size 0 x 0: nothing changes";

    LumDisplaySystem::SetViewportOrigin(10, 20, 30, 40, 64, 64);
    LumDisplaySystem::SetViewport(1, 2, 16, 8);
    glGetIntegerv(GL_VIEWPORT, anViewport);
    glGetIntegerv(GL_SCISSOR_BOX, anScissor);
    // The origin is added to the position, 10 + 1 and 20 + 2, and the size goes through as given.
    // Y is not flipped.
    const GLint kExpected[4] = {11, 22, 16, 8};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(anViewport[i], kExpected[i]) << i;
        EXPECT_EQ(anScissor[i], kExpected[i]) << i;
    }
}

TEST_F(GlHelpersTest, ClipPlanesAndLightsAreSwitchedOff)
{
    for (int i = 0; i < 6; ++i)
        glEnable(GL_CLIP_PLANE0 + i);
    DisableClipPlanes();
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0 + i)) << i;

    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    // The answer is the GL enum of the lowest light that is switched off, not an index. With all
    // eight on it is -1, so callers must check before using it.
    EXPECT_EQ(FindFreeLight(), GL_LIGHT2);
    for (int i = 0; i < 8; ++i)
        glEnable(GL_LIGHT0 + i);
    for (int nCall = 1; nCall <= 2; ++nCall)
    {
        EXPECT_EQ(FindFreeLight(), -1);
        ASSERT_EQ(App().Messages().size(), size_t(nCall)) << "one warning a call";
        EXPECT_EQ(App().Messages().back(), "<warning>More than 8 lights active at once is not supported.\n");
    }
    DisableAllLights();
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
    EXPECT_EQ(FindFreeLight(), GL_LIGHT0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
