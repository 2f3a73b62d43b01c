/*
 * Computes pane rectangles, hit tests and divider moves from the widget size and split fractions,
 * keeping no state. The functions share the split column c, the split row e and the half width a,
 * so the viewports LayoutPanes returns and the offsets PanePosition subtracts must change
 * together. Slots follow drawing order, not pane number.
 */
#include "dadedor/3d_display_system/PaneLayout.h"

#include <algorithm>

namespace {

SPaneViewport Pane(int32_t nPane, int32_t x, int32_t y, int32_t w, int32_t h, int32_t nSlot)
{
    SPaneViewport p;
    p.m_nPane = nPane;
    p.m_anViewport[0] = x;
    p.m_anViewport[1] = y;
    p.m_anViewport[2] = w;
    p.m_anViewport[3] = h;
    p.m_nSlot = nSlot;
    return p;
}

} // namespace

// With W = 100, split 0.5 and a = 2, c is 50: the left pane covers columns 0 to 46 and the right
// one starts at 53 with width 47, leaving the divider free.
std::vector<SPaneViewport> LayoutPanes(int32_t nLayout, int32_t nCurrentPane, const SPaneGeometry& g)
{
    const int32_t W = g.m_nWidth, H = g.m_nHeight, a = g.m_nHalfWidth;
    const int32_t c = g.SplitColumn(), e = g.SplitRow();
    switch (nLayout)
    {
    case LO_ONE: return {Pane(nCurrentPane, 0, 0, W, H, 0)};
    case LO_FOUR:
        return {Pane(2, c + a + 1, e + a + 1, W - (c + a + 1), H - (e + a + 1), 0),
                Pane(0, 0, e + a + 1, c - a - 1, H - (e + a + 1), 1), Pane(1, 0, 0, c - a - 1, e - a - 1, 2),
                Pane(3, c + a + 1, 0, W - (c + a + 1), e - a - 1, 3)};
    case LO_TWO_HORIZONTAL: return {Pane(2, 0, e + a + 1, W, H - (e + a + 1), 0), Pane(3, 0, 0, W, e - a - 1, 1)};
    case LO_TWO_VERTICAL: return {Pane(2, c + a + 1, 0, W - (c + a + 1), H, 0), Pane(0, 0, 0, c - a - 1, H, 1)};
    default: return {};
    }
}

int32_t LayoutPaneCount(int32_t nLayout)
{
    switch (nLayout)
    {
    case LO_ONE: return 1;
    case LO_FOUR: return 4;
    case LO_TWO_HORIZONTAL:
    case LO_TWO_VERTICAL: return 2;
    default: return 0;
    }
}

// Has no gap for the divider: a position on it goes to the pane on its side of the split.
int32_t PaneAtPosition(int32_t nLayout, int32_t nRememberedPane, const SPaneGeometry& g, int32_t x, int32_t y)
{
    const int32_t c = g.SplitColumn(), e = g.SplitRow();
    switch (nLayout)
    {
    case LO_ONE: return nRememberedPane;
    case LO_FOUR:
        if (x >= c)
            return y >= e ? 2 : 3;
        return y < e ? 1 : 0;
    case LO_TWO_HORIZONTAL: return y < e ? 3 : 2;
    case LO_TWO_VERTICAL: return x < c ? 0 : 2;
    default: return -1;
    }
}

// Subtracts the pane's origin without a range check, so a position outside the pane gives negative
// or too large values.
bool PanePosition(int32_t nLayout, int32_t nPane, const SPaneGeometry& g, int32_t x, int32_t y, int32_t& nOutX,
                  int32_t& nOutY)
{
    const int32_t d = g.m_nHalfWidth + 1, c = g.SplitColumn(), e = g.SplitRow();
    int32_t ox = 0, oy = 0;
    switch (nLayout)
    {
    case LO_ONE: break;
    case LO_FOUR:
        if (nPane == 0)
            oy = d + e;
        else if (nPane == 2)
            ox = d + c, oy = d + e;
        else if (nPane == 3)
            ox = d + c;
        else if (nPane != 1)
            return false;
        break;
    case LO_TWO_HORIZONTAL:
        if (nPane == 2)
            oy = d + e;
        else if (nPane != 3)
            return false;
        break;
    case LO_TWO_VERTICAL:
        if (nPane == 2)
            ox = d + c;
        else if (nPane != 0)
            return false;
        break;
    default: return false;
    }
    nOutX = x - ox;
    nOutY = y - oy;
    return true;
}

// With c = e = 50 and a = 2 the vertical divider is grabbed at x 48 to 52 and the horizontal one
// at y 49 to 52. The crossing is tested first, as either single test would also match there.
int32_t DividerAtPosition(int32_t nLayout, const SPaneGeometry& g, int32_t x, int32_t y)
{
    const int32_t c = g.SplitColumn(), e = g.SplitRow(), a = g.m_nHalfWidth;
    const bool bVertical = c - a <= x && x <= c + a;
    const bool bHorizontal = e - a < y && y <= e + a;
    switch (nLayout)
    {
    case LO_FOUR:
        if (bVertical && bHorizontal)
            return DIVIDER_BOTH;
        if (bVertical)
            return DIVIDER_VERTICAL;
        if (bHorizontal)
            return DIVIDER_HORIZONTAL;
        return DIVIDER_NONE_HIT;
    case LO_TWO_HORIZONTAL: return bHorizontal ? DIVIDER_HORIZONTAL : DIVIDER_NONE_HIT;
    case LO_TWO_VERTICAL: return bVertical ? DIVIDER_VERTICAL : DIVIDER_NONE_HIT;
    default: return DIVIDER_NONE_HIT;
    }
}

// A split of 0.5 moved 50 pixels in 200 becomes 0.75; moved 100 it would be 1.0 and is held at
// 0.9. A size of 0 skips the division.
float MovedSplit(float fSplit, float fDelta, int32_t nSize)
{
    if (nSize > 0)
        fSplit += fDelta / static_cast<float>(nSize);
    return std::min(0.9f, std::max(0.1f, fSplit));
}
