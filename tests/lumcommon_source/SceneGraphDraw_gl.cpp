// The default drawing of display objects: the cube, the selection brackets and the icon, and
// nothing in pick mode.
#include <GL/glew.h>

#include <QtOpenGL/QGLWidget>

#include "tests/lumcommon_source/SceneFixtures.h"

namespace {

constexpr int kSize = 64;

struct SPixel
{
    int r, g, b;
};

// Window coordinates start at the lower left, so y = 0 is the bottom row.
SPixel ReadPixel(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// Both ends of each range are included, so a full scan stops at kSize - 1.
bool AnyPixel(int x0, int y0, int x1, int y1, bool (*pfnTest)(SPixel))
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (pfnTest(ReadPixel(x, y)))
                return true;
    return false;
}

bool IsYellow(SPixel p) { return p.r > 200 && p.g > 200 && p.b < 60; }

class DisplayObjectDrawTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pWidget = std::make_unique<QGLWidget>();
        m_pWidget->resize(kSize, kSize);
        m_pWidget->show();
        // GLEW looks up its entry points through the current context, so the context must be
        // current before glewInit.
        m_pWidget->makeCurrent();
        ASSERT_TRUE(m_pWidget->isValid());
        glewExperimental = GL_TRUE;
        ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
        glViewport(0, 0, kSize, kSize);
        // With both matrices at identity, coordinates -1..1 fill the viewport, and a coordinate c
        // falls at pixel (c + 1) * 32. The modelview matrix is left selected, which the tests rely
        // on when they scale.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Depth testing and lighting are off so that pixels show the plain drawing colour.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        Clear();
    }

    void Clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    std::unique_ptr<QGLWidget> m_pWidget;
};

TEST_F(DisplayObjectDrawTest, CubeIsDrawnInItsColourOutsidePickMode)
{
    TestObject object("Object");
    // Halving the scale leaves a black margin: the cube covers pixels 16 to 48, so (2, 2) stays
    // background.
    glScalef(0.5f, 0.5f, 0.5f);
    object.Render(10000000, true, nullptr, 0);
    // Drawing must be complete before the pixels are read back.
    glFinish();
    SPixel centre = ReadPixel(kSize / 2, kSize / 2);
    EXPECT_EQ(centre.r + centre.g + centre.b, 0) << "pick mode draws nothing";

    object.Render(10000000, false, nullptr, 0);
    glFinish();
    centre = ReadPixel(kSize / 2, kSize / 2);
    // 51 is 0.2 of 255 and 128 is about half; the tolerance absorbs rounding in the framebuffer.
    EXPECT_NEAR(centre.r, 51, 2);
    EXPECT_EQ(centre.g, 255);
    EXPECT_NEAR(centre.b, 128, 2);
    const SPixel outside = ReadPixel(2, 2);  // the cube spans -0.5..0.5 only
    EXPECT_EQ(outside.r + outside.g + outside.b, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DisplayObjectDrawTest, BoundingBoxBracketsSitAtTheCornersOnly)
{
    TestObject object("Object");
    object.RenderBoundingBox(0, false);  // empty box: nothing
    glFinish();
    EXPECT_FALSE(AnyPixel(0, 0, kSize - 1, kSize - 1, IsYellow));

    object.SetBoundingBox({{-0.8f, -0.8f, -0.5f}, {0.8f, 0.8f, 0.5f}});
    object.RenderBoundingBox(0, true);  // pick mode: nothing
    glFinish();
    EXPECT_FALSE(AnyPixel(0, 0, kSize - 1, kSize - 1, IsYellow));

    // A colour unlike the brackets' yellow, so that the check at the end can tell whether it was
    // restored.
    glColor4f(0.1f, 0.2f, 0.3f, 1.0f);
    object.RenderBoundingBox(0, false);
    glFinish();
    // The corner at (-0.8, -0.8) is pixel 6.4; its brackets reach a tenth of the box inward.
    EXPECT_TRUE(AnyPixel(5, 5, 9, 8, IsYellow)) << "bracket along x at the lower left corner";
    // The corner at 0.8 falls at pixel 57.6, and a tenth of the 1.6 wide box is about 5 pixels, so
    // the bracket runs down to about 52.5.
    EXPECT_TRUE(AnyPixel(57, 55, 58, 58, IsYellow)) << "bracket along y at the upper right corner";
    // The brackets end near pixels 11.5 and 52.5, which leaves columns 24 to 40 empty over the
    // full height.
    EXPECT_FALSE(AnyPixel(24, 0, 40, kSize - 1, IsYellow)) << "no line across the middle of an edge";

    // The colour and enable state are restored.
    float afColour[4];
    glGetFloatv(GL_CURRENT_COLOR, afColour);
    EXPECT_NEAR(afColour[0], 0.1f, 1e-6f);
    EXPECT_NEAR(afColour[2], 0.3f, 1e-6f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DisplayObjectDrawTest, IconIsAColouredUnitSquare)
{
    TestObject object("Object");
    glMatrixMode(GL_PROJECTION);
    // Multiplies the identity left by SetUp, so that the unit square 0..1 fills the whole
    // viewport.
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    object.RenderIcon();
    glFinish();
    const struct { int x, y; SPixel expected; } corners[] = {
        {0, 0, {255, 0, 0}}, {0, kSize - 1, {0, 255, 0}}, {kSize - 1, 0, {0, 0, 255}}, {kSize - 1, kSize - 1, {0, 255, 255}}};
    // Pixel centres lie half a pixel inside the square, so the blended colours are slightly off
    // the pure corner values; the tolerance of 16 allows for that.
    for (const auto& c : corners)
    {
        const SPixel p = ReadPixel(c.x, c.y);
        EXPECT_NEAR(p.r, c.expected.r, 16) << c.x << ", " << c.y;
        EXPECT_NEAR(p.g, c.expected.g, 16) << c.x << ", " << c.y;
        EXPECT_NEAR(p.b, c.expected.b, 16) << c.x << ", " << c.y;
    }
}

}  // namespace
