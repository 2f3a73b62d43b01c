#include <algorithm>
#include <vector>

#include "dadedor/property_ui/SplineMiniature.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "tests/support/TestFixtures.h"

namespace {

LumBezierSpline Preset(int nCode)
{
    LumBezierSpline curve;
    curve.SetPreset(nCode);
    return curve;
}

// Rises from 0.2 to 1.6 in the middle and falls to -0.4 at the end.
LumBezierSpline Overshoot()
{
    LumBezierSpline curve;
    curve.AddControlPoint(LumVector2{0, 0.2f}, LumVector2{1, 0}, 0);
    curve.AddControlPoint(LumVector2{0.5f, 1.6f}, LumVector2{1, 0}, 0);
    curve.AddControlPoint(LumVector2{1, -0.4f}, LumVector2{1, 0}, 0);
    return curve;
}

using SplineMiniatureTest = SylvaTest;

TEST_F(SplineMiniatureTest, RowsFitTheCurveIntoTheHeight)
{
    const int W = 100, H = 48;  // rows 0 .. H - 8 = 40
    const struct
    {
        const char* name;
        LumBezierSpline curve;
        bool clamp;
        int first, last, top, bottom;  // rows at t = 0 and 1, least and greatest row
    } cases[] = {
        // Inside 0..1 the full range 0..1 is the height: a constant is not stretched.
        {"max", Preset(1), false, 0, 0, 0, 0},
        {"min", Preset(2), false, 40, 40, 40, 40},
        {"half", Preset(3), false, 20, 20, 20, 20},
        {"growth", Preset(4), false, 40, 0, 0, 40},
        // Outside: the range -0.4 .. 1.6 spans the height (value 1.6 on top).
        {"overshoot", Overshoot(), false, 28, 40, 0, 40},
        // Clamped to 0..1 first.
        {"overshoot clamped", Overshoot(), true, 32, 40, 0, 40},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<int> rows;
        SampleMiniatureRows(c.curve, W, H, c.clamp, rows);
        ASSERT_EQ(rows.size(), static_cast<size_t>(W));
        EXPECT_EQ(rows.front(), c.first);
        EXPECT_EQ(rows.back(), c.last);
        EXPECT_EQ(*std::min_element(rows.begin(), rows.end()), c.top);
        EXPECT_EQ(*std::max_element(rows.begin(), rows.end()), c.bottom);
    }
}

TEST_F(SplineMiniatureTest, TooSmallGivesNothing)
{
    std::vector<int> rows = {1, 2};
    SampleMiniatureRows(Preset(4), 1, 40, false, rows);
    EXPECT_TRUE(rows.empty());
    SSplineMiniatureStyle style;
    EXPECT_TRUE(BuildSplineMiniature(Preset(4), 0, 10, style).isNull());
    EXPECT_TRUE(BuildSplineMiniature(Preset(4), 10, 0, style).isNull());
    const QImage image = BuildSplineMiniature(Preset(4), 148, 18, style);
    EXPECT_EQ(image.size(), QSize(148, 18));
}

} // namespace
