/*
 * Treats a press as a move, so both set the value from the pointer's position, bypass QSlider's
 * own mouse handling and then emit the resulting value.
 */
#include "dadedor/property_ui/ClickSlider.h"

#include <QtGui/QMouseEvent>

CClickSlider::CClickSlider(QWidget* pParent) : QSlider(pParent) {}

CClickSlider::CClickSlider(Qt::Orientation orientation, QWidget* pParent) : QSlider(orientation, pParent) {}

void CClickSlider::mousePressEvent(QMouseEvent* pEvent)
{
    CClickSlider::mouseMoveEvent(pEvent);
}

void CClickSlider::mouseMoveEvent(QMouseEvent* pEvent)
{
    const QRect groove = rect().adjusted(10, 10, -9, -9);
    double f = 0.0;
    if (orientation() == Qt::Horizontal)
        f = groove.width() > 0 ? static_cast<double>(pEvent->pos().x()) / groove.width() : 0.0;
    else
        f = groove.height() > 0 ? 1.0 - static_cast<double>(pEvent->pos().y()) / groove.height() : 0.0;
    // Adding 0.5 rounds: a widget 219 wide has a groove of 200, so x = 50 in a range of 0 to 100
    // gives 25.5, cut to 25. QSlider bounds values beyond either end.
    setValue(static_cast<int>(f * (maximum() - minimum()) + minimum() + 0.5));
    pEvent->accept();
    emit sliderMoved(value());
}
