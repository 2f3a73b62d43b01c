#pragma once
// The pane geometry of the 3-D display: which panes a layout shows, in which order, at which
// viewports; which pane lies under a mouse position; where a position falls inside a pane; and
// which divider a position grabs. Plain functions of the widget size, the split fractions and
// the divider half width, so the tables can be checked without a window.
//
// Pixels have their origin at the bottom left of the widget. Panes: 0 upper left, 1 lower
// left, 2 upper right, 3 lower right. c = trunc(W x split x), e = trunc(H x split y),
// a = divider half width.
#include <cstdint>
#include <vector>

// Layouts (the "Viewport:Layout" choices "One", "Four", "Two (over under)", "Two (side by side)").
enum EPaneLayout : int32_t
{
    LO_ONE = 0,
    LO_FOUR = 1,
    LO_TWO_HORIZONTAL = 2,
    LO_TWO_VERTICAL = 3
};

// Divider drag values.
enum EDividerDrag : int32_t
{
    DIVIDER_BOTH = 0,
    DIVIDER_HORIZONTAL = 1,
    DIVIDER_VERTICAL = 2,
    DIVIDER_NONE_HIT = 3,
    DIVIDER_RELEASED = 4
};

struct SPaneGeometry
{
    int32_t m_nWidth = 1;
    int32_t m_nHeight = 1;
    float m_fSplitX = 0.5f;
    float m_fSplitY = 0.5f;
    int32_t m_nHalfWidth = 2;

    int32_t SplitColumn() const { return static_cast<int32_t>(static_cast<float>(m_nWidth) * m_fSplitX); }
    int32_t SplitRow() const { return static_cast<int32_t>(static_cast<float>(m_nHeight) * m_fSplitY); }
};

// One drawn pane: its number, its viewport and its slot (drawing order).
struct SPaneViewport
{
    int32_t m_nPane = 0;
    int32_t m_anViewport[4] = {0, 0, 0, 0};
    int32_t m_nSlot = 0;
};

// The panes a layout draws, in drawing order (LO_ONE shows nCurrentPane). Empty for an unknown
// layout. A pane may come out 0 or fewer pixels wide or high in a small widget.
std::vector<SPaneViewport> LayoutPanes(int32_t nLayout, int32_t nCurrentPane, const SPaneGeometry& g);
// The pane count each drawn pane's view gets: 1, 4, 2, 2 (0 for an unknown layout).
int32_t LayoutPaneCount(int32_t nLayout);
// The pane under the position; LO_ONE answers the remembered pane. -1 for an unknown layout.
int32_t PaneAtPosition(int32_t nLayout, int32_t nRememberedPane, const SPaneGeometry& g, int32_t nX, int32_t nY);
// The position relative to the pane's viewport; false (outputs unchanged) for a pane the layout
// does not show or an unknown layout.
bool PanePosition(int32_t nLayout, int32_t nPane, const SPaneGeometry& g, int32_t nX, int32_t nY, int32_t& nOutX,
                  int32_t& nOutY);
// The divider the position grabs (DIVIDER_NONE_HIT when none).
int32_t DividerAtPosition(int32_t nLayout, const SPaneGeometry& g, int32_t nX, int32_t nY);
// A split moved by a pixel delta over the size, held to [0.1, 0.9].
float MovedSplit(float fSplit, float fDelta, int32_t nSize);
