// The display system's defaults and the window-wide viewport origin.
#include "lumcommon_source/LumDisplaySystem.h"
#include "lumcommon_source/LumMouseState.h"
#include "tests/support/TestFixtures.h"

namespace {

class TestDisplaySystem : public LumDisplaySystem
{
public:
    LumTypeId GetTypeId() const override { return {{5, 5, 5, 5}}; }
    std::string GetTypeName() const override { return "Test Display System"; }
};

class DisplaySystemTest : public SylvaTest
{
protected:
    void TearDown() override { LumDisplaySystem::SetViewportOrigin(0, 0, 0, 0, 0, 0); }
};

TEST_F(DisplaySystemTest, NewDisplaySystemHasItsDefaults)
{
    TestDisplaySystem display;
    EXPECT_EQ(display.GetName(), "Display System Template");
    EXPECT_EQ(display.GetIconColor(), (LumColorRGBA{0.85f, 0.5f, 0.9f, 1.0f}));
    EXPECT_TRUE(display.IsRedrawRequested());
    EXPECT_TRUE(display.GetOptionFlag());
    EXPECT_FALSE(display.ClearsOwnBuffers());
    EXPECT_EQ(display.GetClearMask(), 0x4500u);
    EXPECT_EQ(display.GetClearColor(), (LumColorRGBA{0, 0, 0, 0}));
    EXPECT_EQ(display.GetDisplayObjectList(), nullptr);
    int32_t w = -1, h = -1;
    display.GetViewportSize(w, h, true);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    const SLumAuxInput* pAux = display.GetAuxInput();
    ASSERT_NE(pAux, nullptr);
    EXPECT_FALSE(pAux->m_bActive);
    EXPECT_EQ(pAux->m_afValues[5], 0.0f);
}

TEST_F(DisplaySystemTest, StateFollowsItsSetters)
{
    TestDisplaySystem display;
    display.ClearRedrawRequest();
    EXPECT_FALSE(display.IsRedrawRequested());
    display.RequestRedraw();
    EXPECT_TRUE(display.IsRedrawRequested());
    display.SetOptionFlag(false);
    EXPECT_FALSE(display.GetOptionFlag());
    display.OnResize(640, 480);
    int32_t w = 0, h = 0;
    display.GetViewportSize(w, h, false);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    SLumAuxInput aux;
    aux.m_bActive = true;
    aux.m_afValues[0] = 0.25f;
    aux.m_afValues[5] = 6.0f;
    display.SetAuxInput(aux);
    aux.m_afValues[0] = 0.0f;  // the display system keeps its own copy
    EXPECT_TRUE(display.GetAuxInput()->m_bActive);
    EXPECT_EQ(display.GetAuxInput()->m_afValues[0], 0.25f);
    EXPECT_EQ(display.GetAuxInput()->m_afValues[5], 6.0f);

    LumMouseState mouse;
    bool bResync = false;
    EXPECT_FALSE(display.OnMouseMove(mouse, 1.0f, 1.0f, bResync));
    EXPECT_FALSE(bResync);
}

TEST_F(DisplaySystemTest, ViewportOriginMovesViewportsAndWindowPositions)
{
    int32_t anRect[4] = {7, 7, 7, 7};
    int32_t x = 0, y = 0;
    LumDisplaySystem::WindowToGL(10, 20, x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_FALSE(LumDisplaySystem::GetOriginViewport(0, 0, 64, 64, anRect)) << "window size 0 before the first paint";
    EXPECT_EQ(anRect[0], 7);

    LumDisplaySystem::SetViewportOrigin(100, 50, 300, 200, 800, 600);
    int32_t ox, oy, ow, oh;
    LumDisplaySystem::GetViewportOrigin(ox, oy, ow, oh);
    EXPECT_EQ(ox, 100);
    EXPECT_EQ(oy, 50);
    EXPECT_EQ(ow, 300);
    EXPECT_EQ(oh, 200);
    LumDisplaySystem::WindowToGL(10, 20, x, y);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 70);
    ASSERT_TRUE(LumDisplaySystem::GetOriginViewport(5, 6, 64, 32, anRect));
    EXPECT_EQ(anRect[0], 105);
    EXPECT_EQ(anRect[1], 56);
    EXPECT_EQ(anRect[2], 64);
    EXPECT_EQ(anRect[3], 32);

    LumDisplaySystem::SetViewportOrigin(0, 0, 10, 10, 10, 0);
    EXPECT_FALSE(LumDisplaySystem::GetOriginViewport(0, 0, 10, 10, anRect)) << "one window side still 0";
}

} // namespace
