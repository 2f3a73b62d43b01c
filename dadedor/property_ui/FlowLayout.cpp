/*
 * Arranges items in rows, with one routine for both measuring and placing. heightForWidth runs
 * DoLayout without touching the items, and setGeometry runs it again to move them, so the promised
 * height and the real rows agree. Spacings are looked up afresh during each run, so a changed
 * style takes effect at the next one.
 */
#include "dadedor/property_ui/FlowLayout.h"

#include <algorithm>

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

CFlowLayout::CFlowLayout(QWidget* pParent, int nMargin, int nHorizontalSpacing, int nVerticalSpacing)
    : QLayout(pParent), m_nHorizontalSpacing(nHorizontalSpacing), m_nVerticalSpacing(nVerticalSpacing)
{
    setContentsMargins(nMargin, nMargin, nMargin, nMargin);
}

CFlowLayout::CFlowLayout(int nMargin, int nHorizontalSpacing, int nVerticalSpacing)
    : m_nHorizontalSpacing(nHorizontalSpacing), m_nVerticalSpacing(nVerticalSpacing)
{
    setContentsMargins(nMargin, nMargin, nMargin, nMargin);
}

CFlowLayout::~CFlowLayout()
{
    // takeAt answers null once the list is empty, which ends the loop. Deleting a layout item
    // leaves its widget alone.
    while (QLayoutItem* pItem = takeAt(0))
        delete pItem;
}

void CFlowLayout::addItem(QLayoutItem* pItem)
{
    m_listItems.append(pItem);
}

int CFlowLayout::count() const
{
    return m_listItems.size();
}

QLayoutItem* CFlowLayout::itemAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_listItems.size() ? m_listItems.at(nIndex) : nullptr;
}

QLayoutItem* CFlowLayout::takeAt(int nIndex)
{
    return nIndex >= 0 && nIndex < m_listItems.size() ? m_listItems.takeAt(nIndex) : nullptr;
}

Qt::Orientations CFlowLayout::expandingDirections() const
{
    return {};
}

bool CFlowLayout::hasHeightForWidth() const
{
    return true;
}

int CFlowLayout::heightForWidth(int nWidth) const
{
    return DoLayout(QRect(0, 0, nWidth, 0), true);
}

void CFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    DoLayout(rect, false);
}

QSize CFlowLayout::minimumSize() const
{
    // Any real item replaces the -1 in both directions.
    QSize size;  // (-1, -1)
    for (const QLayoutItem* pItem : m_listItems)
        size = size.expandedTo(pItem->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize CFlowLayout::sizeHint() const
{
    return minimumSize();
}

int CFlowLayout::HorizontalSpacing() const
{
    // Zero is a real spacing; only negative values are looked up.
    return m_nHorizontalSpacing >= 0 ? m_nHorizontalSpacing : SmartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int CFlowLayout::VerticalSpacing() const
{
    return m_nVerticalSpacing >= 0 ? m_nVerticalSpacing : SmartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int CFlowLayout::SmartSpacing(QStyle::PixelMetric metric) const
{
    QObject* pParent = parent();
    if (!pParent)
        return -1;
    if (pParent->isWidgetType())
    {
        auto* pWidget = static_cast<QWidget*>(pParent);
        return pWidget->style()->pixelMetric(metric, nullptr, pWidget);
    }
    // A layout's parent is either a widget or another layout, which is what makes this cast valid.
    return static_cast<QLayout*>(pParent)->spacing();
}

int CFlowLayout::DoLayout(const QRect& rect, bool bTestOnly) const
{
    const QMargins m = contentsMargins();
    const QRect effective = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = effective.x();
    int y = effective.y();
    int nLineHeight = 0;

    // Three items of 40 by 20 with spacing 5 in a width of 100 and no margins: the second ends at
    // 85 and fits, the third would reach 130, beyond right() = 99, and moves to x = 0, y = 25. The
    // height is 25 + 20 = 45.
    for (QLayoutItem* pItem : m_listItems)
    {
        const QWidget* pWidget = pItem->widget();
        const QStyle* pStyle = pWidget ? pWidget->style() : QApplication::style();
        int nSpaceX = HorizontalSpacing();
        if (nSpaceX == -1)
            nSpaceX = pStyle->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        int nSpaceY = VerticalSpacing();
        if (nSpaceY == -1)
            nSpaceY = pStyle->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);

        const QSize hint = pItem->sizeHint();
        int nNextX = x + hint.width() + nSpaceX;
        // An item wider than the row on an empty row stays on it.
        if (x + hint.width() > effective.right() && nLineHeight > 0)
        {
            x = effective.x();
            y = y + nLineHeight + nSpaceY;
            nNextX = x + hint.width() + nSpaceX;
            // Zero also marks the new row as empty for the test above.
            nLineHeight = 0;
        }
        if (!bTestOnly)
            pItem->setGeometry(QRect(QPoint(x, y), hint));
        x = nNextX;
        nLineHeight = std::max(nLineHeight, hint.height());
    }
    // Subtracting rect.y() makes the height independent of where the rectangle lies; the top
    // margin is already part of y.
    return y + nLineHeight - rect.y() + m.bottom();
}
