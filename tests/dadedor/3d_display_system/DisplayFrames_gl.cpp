// Frames of the 3-D display in the test host: the pane viewports of every layout, pictures of
// the fixture scene in the four layouts, the frame-rendering guards and the pick passes.
#include <GL/glew.h>

#include <cmath>

#include "dadedor/node_core/ViewParameters.h"
#include "lumcommon_source/gl/LumDepthPick.h"
#include "tests/support/DisplaySystemTestHost.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestFixtures.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Software rendering is exact here, but font and line smoothing may shift a little between
// Mesa versions: 16 levels per channel on at most 1 % of the pixels.
constexpr int kTolerance = 16;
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
        ASSERT_TRUE(m_pWindow->IsReady());
        m_scene.RegisterWith(Display());
    }
    void TearDown() override { m_pWindow.reset(); }

    C3dDisplaySystem& Display() { return m_pWindow->Display(); }

    std::unique_ptr<CDisplaySystemTestWindow> m_pWindow;
    SDisplayFixtureScene m_scene;
};

struct SLayoutCase
{
    int32_t m_nLayout;
    const char* m_pszName;
    // pane, x, y, w, h in drawing order
    int32_t m_anPanes[4][5];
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
    for (const SLayoutCase& c : kLayouts)
    {
        SCOPED_TRACE(c.m_pszName);
        Display().SetLayout(c.m_nLayout);
        const QImage image = m_pWindow->Grab();
        for (int i = 0; i < c.m_nPanes; ++i)
        {
            const int32_t* p = c.m_anPanes[i];
            const SViewParameters* pView = Display().GetPaneView(p[0]);
            EXPECT_EQ(pView->m_anViewport[0], p[1]) << "pane " << p[0];
            EXPECT_EQ(pView->m_anViewport[1], p[2]) << "pane " << p[0];
            EXPECT_EQ(pView->m_anViewport[2], p[3]) << "pane " << p[0];
            EXPECT_EQ(pView->m_anViewport[3], p[4]) << "pane " << p[0];
            EXPECT_EQ(pView->m_nPaneSlot, i);
            EXPECT_EQ(pView->m_nPaneCount, c.m_nPanes);
        }
        EXPECT_TRUE(MatchesReferenceImage(image, ReferencePath(c.m_pszName), kTolerance, kMaxFraction));
    }
}
