// The axis indicator in a 3-D view: it draws its triad in the pane's upper right corner and
// nothing at the world origin (the framework's placeholder box must never show there).
#include <QtGui/QImage>

#include "dadedor/scene_objects/Axis.h"
#include "tests/support/DisplaySystemTestHost.h"
#include "tests/support/TestFixtures.h"

namespace {

// Pixels in the rectangle whose colour is dominated by the one channel (0 red, 1 green, 2 blue).
int DominantPixels(const QImage& image, const QRect& area, int nChannel)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
        {
            const QRgb c = image.pixel(x, y);
            const int a[3] = {qRed(c), qGreen(c), qBlue(c)};
            const int o1 = a[(nChannel + 1) % 3], o2 = a[(nChannel + 2) % 3];
            n += a[nChannel] > 120 && a[nChannel] > o1 + 60 && a[nChannel] > o2 + 60;
        }
    return n;
}

class AxisDrawTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pWindow = std::make_unique<CDisplaySystemTestWindow>(400, 300);
        ASSERT_TRUE(m_pWindow->IsReady());
        // Two grey cubes on either side of the origin give the view something to frame.
        for (int i = 0; i < 2; ++i)
        {
            m_aFrame[i].SetTranslation({i == 0 ? -4.0f : 4.0f, 0.0f, 0.0f});
            m_aFrame[i].SetScale({0.5f, 0.5f, 0.5f});
            m_pWindow->Display().AddDisplayObject(&m_aFrame[i]);
        }
        m_pWindow->Display().AddDisplayObject(&m_axis);
        m_pWindow->Display().ZoomAll(true);
    }
    void TearDown() override
    {
        m_pWindow->Display().RemoveDisplayObject(&m_axis);
        for (CTestCube& cube : m_aFrame)
            m_pWindow->Display().RemoveDisplayObject(&cube);
        m_pWindow.reset();
        CAxis::SetDrawHook(nullptr);
    }

    CTestCube m_aFrame[2] = {{"Left", {0.5f, 0.5f, 0.5f, 1.0f}}, {"Right", {0.5f, 0.5f, 0.5f, 1.0f}}};
    CAxis m_axis{nullptr};
    std::unique_ptr<CDisplaySystemTestWindow> m_pWindow;
};

} // namespace

TEST_F(AxisDrawTest, TheTriadIsInTheCornerAndNothingAtTheOrigin)
{
    const QRect centre(0, 90, 400, 210);
    const QRect corner(400 - 140, 0, 140, 90);
    const QImage bare = m_pWindow->Grab();
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(DominantPixels(bare, centre, c), 0) << "without a draw hook nothing is drawn, channel " << c;
        EXPECT_EQ(DominantPixels(bare, corner, c), 0) << c;
    }

    InstallAxisDrawing();
    const QImage drawn = m_pWindow->Grab();
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(DominantPixels(drawn, centre, c), 0) << "channel " << c;
        // Blue (Z) points up the screen, red (X) across; green (Y) runs away from the camera
        // and may be short, but every axis leaves a few pixels.
        EXPECT_GT(DominantPixels(drawn, corner, c), 2) << "channel " << c;
    }
}
