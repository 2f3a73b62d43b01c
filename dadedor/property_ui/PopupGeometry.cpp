/*
 * Works out popup geometry without touching any widget or keeping any state. The number from
 * PopupResizeEdge() is passed to PopupDragRect() as nEdge for as long as the drag lasts, and each
 * call starts again from the press rectangle, so rounding or clamping never adds up.
 * PopupOnScreenShift() is independent of the two.
 */
#include "dadedor/property_ui/PopupGeometry.h"

#include <algorithm>
#include <cstdlib>

int PopupResizeEdge(int nX, int nY, int nWidth, int nHeight, int nBorder)
{
    const int nRight = nWidth - 1, nBottom = nHeight - 1;
    // With a border of 5, the point (4, 5) has distance 9 from the top-left corner and gives 2;
    // (4, 6) has distance 10 and falls through to the left edge, 1.
    auto near = [&](int cx, int cy) { return std::abs(nX - cx) + std::abs(nY - cy) < 2 * nBorder; };
    if (near(0, 0))
        return 2;
    if (near(nRight, 0))
        return 4;
    if (near(nRight, nBottom))
        return 6;
    if (near(0, nBottom))
        return 8;
    if (nX < nBorder)
        return 1;
    if (nRight - nX < nBorder)
        return 5;
    if (nY < nBorder)
        return 3;
    if (nBottom - nY < nBorder)
        return 7;
    return 0;
}

SPopupRect PopupDragRect(int nEdge, const SPopupRect& rectPress, int nMinWidth, int nMinHeight, int nPressX,
                         int nPressY, int nGlobalX, int nGlobalY)
{
    SPopupRect r = rectPress;
    // The right and bottom edges still have their press values here and anchor the limits: with
    // right 299 and a minimum width of 100 the left edge stops at 199.
    const int nLeftLimit = r.m_nRight - nMinWidth, nTopLimit = r.m_nBottom - nMinHeight;
    switch (nEdge)
    {
    case 0:
        r.m_nLeft = nGlobalX - nPressX;
        r.m_nTop = nGlobalY - nPressY;
        r.m_nRight = r.m_nLeft + rectPress.Width() - 1;
        r.m_nBottom = r.m_nTop + rectPress.Height() - 1;
        break;
    case 1:
        r.m_nLeft = std::min(nGlobalX, nLeftLimit);
        break;
    case 2:
        r.m_nLeft = std::min(nGlobalX, nLeftLimit);
        r.m_nTop = std::min(nGlobalY, nTopLimit);
        break;
    case 3:
        r.m_nTop = std::min(nGlobalY, nTopLimit);
        break;
    case 4:
        r.m_nTop = std::min(nGlobalY, nTopLimit);
        r.m_nRight = nGlobalX;
        break;
    case 5:
        r.m_nRight = nGlobalX;
        break;
    case 6:
        r.m_nRight = nGlobalX;
        r.m_nBottom = nGlobalY;
        break;
    case 7:
        r.m_nBottom = nGlobalY;
        break;
    case 8:
        r.m_nLeft = std::min(nGlobalX, nLeftLimit);
        r.m_nBottom = nGlobalY;
        break;
    default:
        break;
    }
    return r;
}

void PopupOnScreenShift(const SPopupRect& frame, const SPopupRect& available, int& nDxOut, int& nDyOut)
{
    const int nInset = 20;
    const int nRight = std::max(0, frame.m_nRight - (available.m_nRight - nInset));
    const int nBottom = std::max(0, frame.m_nBottom - (available.m_nBottom - nInset));
    const int nLeft = std::max(0, (available.m_nLeft + nInset) - frame.m_nLeft);
    const int nTop = std::max(0, (available.m_nTop + nInset) - frame.m_nTop);
    // If only the right side sticks out, say right 1950 on an area ending at 1919, the limit is
    // 1899 and dx is -51.
    nDxOut = nLeft - nRight;
    nDyOut = nTop - nBottom;
}
