// The wind object's corner fan, drawn into a test widget.
#include <GL/glew.h>

#include <QtGui/QImage>

#include <vector>

#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/TestFixtures.h"

namespace {

// Width, height and row length all use this value, so the view's viewport and the pixel index
// below stay in step when it changes.
constexpr int kSide = 256;

class FanDrawTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        App().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/samples";
    }

    // The lit pixels of the frame, by region: inside the corner square of side 65 and outside.
    void Count(int& nInside, int& nOutside)
    {
        // A row takes 256 * 4 = 1024 bytes, a multiple of OpenGL's default pack alignment of 4, so
        // rows follow each other without padding and the plain index below holds.
        std::vector<unsigned char> pixels(kSide * kSide * 4);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        nInside = nOutside = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const unsigned char* p = &pixels[(y * kSide + x) * 4];
                if (p[0] + p[1] + p[2] == 0)
                    continue;
                // glReadPixels delivers the bottom row first, so y grows upwards. The square
                // covers x 191 to 255 and y 126 to 190, which leaves a strip of 65 rows free above
                // it.
                const bool bInside = x >= kSide - 65 && y >= kSide - 130 && y < kSide - 65;
                ++(bInside ? nInside : nOutside);
            }
        QImage image(pixels.data(), kSide, kSide, QImage::Format_RGBA8888);
        // The flip turns the bottom-up rows into an upright picture. Each count overwrites the
        // same file, so it ends up showing the last frame counted.
        image.mirrored().save(QString::fromUtf8("/tmp/fan_corner.png"));
    }
};

}  // namespace

TEST_F(FanDrawTest, CornerFanSitsInTheTopRightSquare)
{
    GlTestWidget widget(kSide, kSide);
    ASSERT_TRUE(widget.IsReady());
    CTreeModel model;
    CFan& fan = *model.GetFan();
    CFan::SCornerView view;
    view.m_anViewport[2] = view.m_anViewport[3] = kSide;
    fan.DrawCornerFan(view);
    EXPECT_NE(0u, fan.m_uiBodyList);
    EXPECT_NE(0u, fan.m_uiBladeList);
    int nInside = 0, nOutside = 0;
    Count(nInside, nOutside);
    EXPECT_GT(nInside, 200);
    EXPECT_EQ(0, nOutside);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(kSide, viewport[2]);  // the pane's viewport comes back

    // Mode 1 draws only while the object is selected; mode 0 never.
    widget.ResetView();
    view.m_nIndicatorMode = 1;
    fan.DrawCornerFan(view);
    Count(nInside, nOutside);
    EXPECT_EQ(0, nInside);
}

TEST_F(FanDrawTest, PickPassDrawsNothing)
{
    GlTestWidget widget(kSide, kSide);
    ASSERT_TRUE(widget.IsReady());
    InstallFanDrawing();
    CTreeModel model;
    CFan& fan = *model.GetFan();
    fan.InitGraphics();
    widget.ResetView();
    fan.Render(0, true, nullptr, 0);
    int nInside = 0, nOutside = 0;
    Count(nInside, nOutside);
    EXPECT_EQ(0, nInside + nOutside);
    // The view is not reset after the pick pass, so the pixels counted next must come from this
    // ordinary pass.
    fan.Render(0, false, nullptr, 0);
    Count(nInside, nOutside);
    EXPECT_GT(nInside, 200);
    EXPECT_FALSE(fan.IsFirstDrawPending());
    // The hooks are set on the class, not on this fan, so they would outlive the model and reach
    // later tests.
    CFan::SetDrawHooks(nullptr, nullptr);
}
