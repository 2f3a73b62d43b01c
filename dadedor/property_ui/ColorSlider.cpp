/*
 * Maps the pointer to a slider value and the value back to a handle position. A press runs the
 * same code as a drag, and setValue there reports the change and leads to the repaint. The
 * gradient is rebuilt from m_vecStops at every paint.
 */
#include "dadedor/property_ui/ColorSlider.h"

#include <algorithm>

#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

CColorSlider::CColorSlider(QWidget* pParent) : QSlider(pParent) {}

CColorSlider::CColorSlider(Qt::Orientation orientation, QWidget* pParent) : QSlider(orientation, pParent) {}

void CColorSlider::mousePressEvent(QMouseEvent* pEvent)
{
    CColorSlider::mouseMoveEvent(pEvent);
}

void CColorSlider::mouseMoveEvent(QMouseEvent* pEvent)
{
    const int nRange = maximum() - minimum();
    int nValue = minimum();
    if (orientation() == Qt::Horizontal)
    {
        // The width test keeps the division off zero. With a range of 0 to 255 and a width of 200,
        // x = 100 gives 255 * 100 / 200 = 127.
        if (width() > 0)
            nValue = minimum() + nRange * pEvent->pos().x() / width();
    }
    else if (height() > 0)
        nValue = minimum() + nRange * (height() - pEvent->pos().y()) / height();
    setValue(nValue);
    pEvent->accept();
}

void CColorSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const bool bHorizontal = orientation() == Qt::Horizontal;

    QLinearGradient gradient(r.left(), r.bottom(), bHorizontal ? r.right() : r.left(),
                             bHorizontal ? r.bottom() : r.top());
    const size_t n = m_vecStops.size();
    // Seven stops land at i / 6, so stop 3 sits at 0.5; a lone stop avoids 0 / 0.
    for (size_t i = 0; i < n; ++i)
        gradient.setColorAt(n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0, m_vecStops[i]);
    painter.fillRect(r, gradient);
    painter.setPen(Qt::darkGray);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);

    const QRect inner = r.adjusted(1, 1, 0, 0);
    const int L = bHorizontal ? inner.width() : inner.height();
    const int nRange = maximum() - minimum();
    int p = nRange != 0 ? value() * L / nRange : 0;  // every strip here starts at 0
    if (!bHorizontal)
        p = L - p;
    p = std::max(p, 1);

    // A wide dark line first, then a thin white one over it, keeps the handle visible on any
    // colour.
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        painter.setPen(QPen(nPass == 0 ? QColor(Qt::darkGray) : QColor(Qt::white), nPass == 0 ? 3 : 1));
        if (bHorizontal)
            painter.drawLine(p, inner.bottom(), p, inner.top());
        else
            painter.drawLine(inner.left(), p, inner.right(), p);
    }
}
