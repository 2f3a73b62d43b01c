#pragma once
// A layout that places its items left to right in their size hints and wraps them into further
// rows when the width runs out; its height follows the width (heightForWidth). Owns its items.
// GUI thread only.
#include <QtCore/QList>
#include <QtWidgets/QLayout>
#include <QtWidgets/QStyle>

class CFlowLayout : public QLayout
{
public:
    // All four contents margins become nMargin. A negative spacing is taken from the
    // surroundings at every pass: the parent widget's style, the parent layout's spacing, or
    // else the item's style spacing between two push buttons.
    CFlowLayout(QWidget* pParent, int nMargin, int nHorizontalSpacing, int nVerticalSpacing);
    CFlowLayout(int nMargin, int nHorizontalSpacing, int nVerticalSpacing);
    ~CFlowLayout() override;

    void addItem(QLayoutItem* pItem) override;
    int count() const override;
    // Null outside the list.
    QLayoutItem* itemAt(int nIndex) const override;
    // Removes and returns the item, or null (nothing changes) outside the list.
    QLayoutItem* takeAt(int nIndex) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int nWidth) const override;
    void setGeometry(const QRect& rect) override;
    // The largest minimum size of the items plus both margins in each direction.
    QSize minimumSize() const override;
    QSize sizeHint() const override;

    int HorizontalSpacing() const;
    int VerticalSpacing() const;

private:
    // Places the items in the rectangle (only measures in test mode) and answers the height the
    // rows need.
    int DoLayout(const QRect& rect, bool bTestOnly) const;
    int SmartSpacing(QStyle::PixelMetric metric) const;

    QList<QLayoutItem*> m_listItems;
    int m_nHorizontalSpacing;
    int m_nVerticalSpacing;
};
