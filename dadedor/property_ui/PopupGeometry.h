#pragma once
// The geometry rules of the click-away popups, in plain integers: which edge a hover point
// grabs, where a drag of that edge puts the popup, and how far a popup must move to stay on a
// screen. Rectangles are inclusive (right = left + width - 1).

struct SPopupRect
{
    int m_nLeft = 0, m_nTop = 0, m_nRight = -1, m_nBottom = -1;
    int Width() const { return m_nRight - m_nLeft + 1; }
    int Height() const { return m_nBottom - m_nTop + 1; }
};

// What a left-button drag at a widget point does: 0 move, 1 left edge, 2 top-left corner,
// 3 top edge, 4 top-right corner, 5 right edge, 6 bottom-right corner, 7 bottom edge,
// 8 bottom-left corner. Corners (Manhattan distance below 2b) win over edges (below b).
int PopupResizeEdge(int nX, int nY, int nWidth, int nHeight, int nBorder);

// The popup's geometry during a drag of nEdge that started with the geometry rectPress and the
// widget point (nPressX, nPressY), the mouse now at the global (nGlobalX, nGlobalY). A moving
// left or top edge keeps the size at least (nMinWidth, nMinHeight); right and bottom edges
// are left to the widget's own minimum size.
SPopupRect PopupDragRect(int nEdge, const SPopupRect& rectPress, int nMinWidth, int nMinHeight, int nPressX,
                         int nPressY, int nGlobalX, int nGlobalY);

// The move (dx, dy) that brings the frame inside the available area inset by 20 pixels; an
// axis on which the frame sticks out on both sides is not moved.
void PopupOnScreenShift(const SPopupRect& frame, const SPopupRect& available, int& nDxOut, int& nDyOut);
