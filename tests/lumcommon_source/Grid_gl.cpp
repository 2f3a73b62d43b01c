// The grid view's drawing: axes and lines where the step puts them, bounded drawing for steps
// read from a file, and the rubber-band overlay.
#include <chrono>
#include <limits>

#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/TestFixtures.h"

namespace {

constexpr int kSize = 64;

int Green(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return rgba[1];
}

class GridDrawTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pGl = std::make_unique<GlTestWidget>(kSize, kSize);
        ASSERT_TRUE(m_pGl->IsReady());
    }
    std::unique_ptr<GlTestWidget> m_pGl;
};

TEST_F(GridDrawTest, LinesAndAxesFallOnTheStep)
{
    LumGrid grid;
    grid.SetMapSize(kSize, kSize);
    grid.SetView({-8.125f, -8.125f, 7.875f, 7.875f});  // lines through pixel centres
    grid.SetDensity(2);                                // a line every 8 pixels
    grid.Render();
    glFinish();
    EXPECT_EQ(Green(40, 5), 102) << "the line at x = 2 in the grid colour 0.4";
    EXPECT_EQ(Green(44, 5), 0) << "between lines";
    EXPECT_EQ(Green(5, 24), 102) << "the line at y = -2";
    EXPECT_GT(Green(33, 5), 0) << "the vertical axis is three pixels wide";
    EXPECT_GT(Green(31, 5), 0);

    // Too dense for the pixels: only the axes.
    m_pGl->ResetView();
    grid.SetDensity(0.5f);  // two pixels a step, not more than four
    grid.Render();
    EXPECT_EQ(Green(36, 5), 0);
    EXPECT_GT(Green(32, 5), 0);

    m_pGl->ResetView();
    grid.SetDensity(2);
    grid.SetGridType(LumGrid::kGridPoints);
    grid.Render();
    EXPECT_GT(Green(40, 24), 0) << "a point at (2, -2)";
    EXPECT_EQ(Green(40, 20), 0) << "no line between the points";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A grid element of a model file with a step of 0, NaN or 1e-9 loads and draws at once.
TEST_F(GridDrawTest, StepsFromAFileDrawInBoundedTime)
{
    for (const char* pszStep : {"0", "nan", "1e-09", "-3", "inf"})
    {
        const std::string text = std::string("<Grid><m_cView><min_x>-1e6</min_x><min_y>-1e6</min_y>"
                                             "<max_x>1e6</max_x><max_y>1e6</max_y></m_cView>"
                                             "<m_fGridDensity>") + pszStep + "</m_fGridDensity></Grid>";
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(text)) << pszStep;
        LumGrid grid;
        grid.LoadXml(xml);
        const auto start = std::chrono::steady_clock::now();
        for (int nType : {LumGrid::kGridLines, LumGrid::kGridPoints, LumGrid::kGridCrosses})
        {
            m_pGl->ResetView();
            grid.SetGridType(nType);
            grid.Render();
            grid.RenderFlat();
            glFinish();
            EXPECT_EQ(Green(5, 5), 0) << pszStep << " type " << nType << ": no grid";
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 5.0) << pszStep;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << pszStep;
    }
}

TEST_F(GridDrawTest, RubberBandsShowInTheirModeColours)
{
    LumGrid grid;
    grid.SetMapSize(kSize, kSize);
    grid.DrawOverlay(false);  // no box: nothing
    EXPECT_EQ(Green(10, 10), 0);

    unsigned char rgba[4];
    const struct
    {
        int m_nMode;
        unsigned char m_ucRed, m_ucGreen;
    } kModes[] = {{LumGrid::kOverlayZoom, 255, 0}, {LumGrid::kOverlaySelect, 255, 255}};
    for (const auto& m : kModes)
    {
        m_pGl->ResetView();
        grid.BeginZoomBox(10.5f, 40.5f, m.m_nMode);  // dragged forwards: no stipple
        grid.SetZoomBoxEnd(50.5f, 10.5f);
        grid.DrawOverlay(true);  // pick mode draws nothing
        EXPECT_EQ(Green(30, 10), 0);
        grid.DrawOverlay(false);
        glReadPixels(30, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        EXPECT_EQ(rgba[0], m.m_ucRed) << m.m_nMode;
        EXPECT_EQ(rgba[1], m.m_ucGreen) << m.m_nMode;
        EXPECT_EQ(Green(30, 25), 0) << "inside the box";
        grid.EndZoomBox(nullptr);
    }
}

} // namespace
