/*
 * Checks the plain integer geometry of popup windows with tables: which border zone a point hits,
 * what rectangle a drag gives, and how far a frame must move to keep clear of the screen edges. No
 * widget is made; rectangles go in and numbers come out.
 */
#include "dadedor/property_ui/PopupGeometry.h"
#include "tests/support/TestFixtures.h"

namespace {

// Right and bottom are the last pixels inside, so Rect(100, 50, 299, 149) is 200 x 100.
SPopupRect Rect(int nLeft, int nTop, int nRight, int nBottom)
{
    SPopupRect r;
    r.m_nLeft = nLeft;
    r.m_nTop = nTop;
    r.m_nRight = nRight;
    r.m_nBottom = nBottom;
    return r;
}

using PopupGeometryTest = SylvaTest;

TEST_F(PopupGeometryTest, HoverZonesPreferCorners)
{
    // A 200 x 100 popup with b = 4: corners within Manhattan 8, edges within 4.
    const struct
    {
        // Zones run clockwise from 1 on the left over 2 in the top-left corner to 8 at the bottom
        // left; 0 is the inside. Column 3 still hits the left edge, column 4 doesn't.
        int x, y, edge;
    } cases[] = {
        {0, 0, 2},    {7, 0, 2},   {4, 3, 2},    {8, 0, 3},    {0, 8, 1},   {199, 0, 4},  {192, 0, 4},
        {199, 99, 6}, {195, 96, 6}, {0, 99, 8},  {3, 50, 1},   {4, 50, 0},  {196, 50, 5}, {195, 50, 0},
        {100, 3, 3},  {100, 4, 0}, {100, 96, 7}, {100, 95, 0}, {100, 50, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PopupResizeEdge(c.x, c.y, 200, 100, 4), c.edge) << c.x << "," << c.y;
}

TEST_F(PopupGeometryTest, DragsHoldLeftAndTopEdgesAtTheFirstShownSize)
{
    const SPopupRect press = Rect(100, 50, 299, 149);  // 200 x 100, first shown 150 x 80
    // Left and top stop where the first shown size still fits: 299 - 150 = 149 and 149 - 80 = 69.
    // Edge 0 moves the whole popup and keeps the grabbed point under the pointer: 500 - 10 = 490.
    const struct
    {
        int edge, gx, gy;
        SPopupRect expected;
    } cases[] = {
        {0, 500, 400, Rect(490, 390, 689, 489)},  // pressed at (10, 10)
        {1, 90, 0, Rect(90, 50, 299, 149)},
        {1, 280, 0, Rect(149, 50, 299, 149)},     // x1 = x2 - mw: one pixel wider than mw
        {2, 280, 140, Rect(149, 69, 299, 149)},
        {3, 0, 140, Rect(100, 69, 299, 149)},
        {4, 350, 40, Rect(100, 40, 350, 149)},
        {5, 120, 0, Rect(100, 50, 120, 149)},     // only the widget's own minimum stops this
        {6, 400, 300, Rect(100, 50, 400, 300)},
        {7, 0, 60, Rect(100, 50, 299, 60)},
        {8, 250, 200, Rect(149, 50, 299, 200)},
    };
    for (const auto& c : cases)
    {
        const SPopupRect r = PopupDragRect(c.edge, press, 150, 80, 10, 10, c.gx, c.gy);
        EXPECT_EQ(r.m_nLeft, c.expected.m_nLeft) << "edge " << c.edge;
        EXPECT_EQ(r.m_nTop, c.expected.m_nTop) << "edge " << c.edge;
        EXPECT_EQ(r.m_nRight, c.expected.m_nRight) << "edge " << c.edge;
        EXPECT_EQ(r.m_nBottom, c.expected.m_nBottom) << "edge " << c.edge;
    }
}

TEST_F(PopupGeometryTest, ScreenShiftKeepsTwentyPixelsFree)
{
    const SPopupRect screen = Rect(0, 0, 1279, 1023);
    const struct
    {
        const char* name;
        SPopupRect frame;
        int dx, dy;
    } cases[] = {
        {"inside", Rect(100, 100, 299, 199), 0, 0},
        {"below the bottom", Rect(100, 950, 299, 1049), 0, -(1049 - 1003)},
        {"past the right", Rect(1200, 100, 1399, 199), -(1399 - 1259), 0},
        {"over the top left", Rect(-10, 5, 189, 104), 30, 15},
        {"as tall as the screen", Rect(100, 0, 299, 1023), 0, 0},  // out by 20 on both sides
        {"exactly at the inset", Rect(20, 20, 1259, 1003), 0, 0},
    };
    for (const auto& c : cases)
    {
        // Starts at 99 to prove that both outputs are written, even when no shift is needed.
        int dx = 99, dy = 99;
        PopupOnScreenShift(c.frame, screen, dx, dy);
        EXPECT_EQ(dx, c.dx) << c.name;
        EXPECT_EQ(dy, c.dy) << c.name;
    }
}

} // namespace
