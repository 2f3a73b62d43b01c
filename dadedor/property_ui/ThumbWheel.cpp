/*
 * Turns horizontal mouse travel into pixel deltas and whole steps, and draws grooves that follow
 * the drag. Press and release frame the gesture with signals, and moves update the counters before
 * they emit.
 */
#include "dadedor/property_ui/ThumbWheel.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

#include "lumcommon_source/LumSysApp.h"

CThumbWheel::CThumbWheel(QWidget* pParent) : QWidget(pParent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void CThumbWheel::Reset()
{
    // The step size returns to 20 as well, so a custom SetStepPixels value must be set again after
    // a reset.
    m_nStepPixels = 20;
    m_nOffset = m_nDelta = m_nLastX = m_nPreviousX = m_nRemainder = m_nSteps = 0;
}

void CThumbWheel::mousePressEvent(QMouseEvent* pEvent)
{
    m_nLastX = m_nPreviousX = pEvent->pos().x();
    m_nDelta = 0;
    emit SignalStartSpin();
}

void CThumbWheel::mouseReleaseEvent(QMouseEvent* pEvent)
{
    m_nLastX = m_nPreviousX = pEvent->pos().x();
    m_nDelta = 0;
    emit SignalEndSpin();
}

void CThumbWheel::mouseMoveEvent(QMouseEvent* pEvent)
{
    const int x = pEvent->pos().x();
    m_nDelta = x - m_nPreviousX;
    m_nLastX = x;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp && pApp->IsShiftDown())
        m_nDelta *= 10;
    m_nOffset += m_nDelta;
    m_nPreviousX = x;
    // Counts for this move only, so a receiver has to read it while handling the signal.
    m_nSteps = 0;

    if (m_nDelta > 0 && m_nRemainder >= 0)
    {
        m_nRemainder += m_nDelta;
        // Strictly greater: 20 pixels give no step, 21 give one with 1 left over. A Shift move of
        // 5 counts as 50 and gives two steps with 10 left.
        while (m_nRemainder > m_nStepPixels)
        {
            m_nRemainder -= m_nStepPixels;
            ++m_nSteps;
        }
    }
    else if (m_nDelta < 0 && m_nRemainder <= 0)
    {
        m_nRemainder += m_nDelta;
        while (m_nRemainder < -m_nStepPixels)
        {
            m_nRemainder += m_nStepPixels;
            --m_nSteps;
        }
    }
    else
        m_nRemainder = 0;  // a change of direction, or no travel

    emit SignalValueChanged(m_nDelta);
    update();
}

void CThumbWheel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    QPen pen(QColor(54, 54, 54), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRect contents = contentsRect();
    const int w = contents.width(), h = contents.height();
    if (w < 2)
        return;
    // A negative offset keeps its sign under %, so -7 starts just outside the left edge and the
    // next groove falls at 13.
    for (int x = m_nOffset % kGrooveSpacing; x < w; x += kGrooveSpacing)
        painter.drawLine(x, h - 2, x, 1);
}
