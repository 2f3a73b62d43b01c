/*
 * Runs a popup's closing, dragging and painting from a few remembered values. A move without a
 * button picks the resize edge under the pointer, a press records the pointer and the geometry,
 * and moves with the left button held compute the new geometry from these. A closing key normally
 * only activates the main window, and the popup then hides when its own deactivation reaches the
 * event handler. The top margin set here is the strip that painting fills with the title and
 * grips.
 */
#include "dadedor/property_ui/ClickAwayDialog.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QLayout>

#include "dadedor/property_ui/PopupGeometry.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

float DisplayScale()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp ? pApp->GetDisplayScale() : 1.0f;
}

// Right and bottom are the last pixels inside, as QRect defines them: left 100 and width 50 give
// right 149. The drag code rebuilds its QRect from two corner points under the same convention, so
// sizes survive the round trip.
SPopupRect ToPopupRect(const QRect& r)
{
    SPopupRect p;
    p.m_nLeft = r.left();
    p.m_nTop = r.top();
    p.m_nRight = r.right();
    p.m_nBottom = r.bottom();
    return p;
}

bool IsClosingKey(int nKey)
{
    return nKey == Qt::Key_Space || nKey == Qt::Key_Escape || nKey == Qt::Key_Return || nKey == Qt::Key_Enter;
}

} // namespace

CClickAwayDialog::CClickAwayDialog(QWidget* pParent) : QDialog(pParent, Qt::FramelessWindowHint)
{
    hide();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    resize(0, 0);
}

bool CClickAwayDialog::event(QEvent* pEvent)
{
    if (m_bHideOnDeactivate && pEvent->type() == QEvent::WindowDeactivate)
        hide();
    if (pEvent->type() == QEvent::Leave || pEvent->type() == QEvent::HoverLeave)
        setCursor(Qt::ArrowCursor);
    return QWidget::event(pEvent);  // not the dialog's: Escape never rejects
}

void CClickAwayDialog::FinishLayout()
{
    const int n2s = static_cast<int>(2.0f * DisplayScale());
    setContentsMargins(n2s, fontMetrics().height(), n2s, n2s);
    if (QLayout* pLayout = layout())
        pLayout->activate();
}

void CClickAwayDialog::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    const int n2s = static_cast<int>(2.0f * DisplayScale());
    setContentsMargins(n2s, fontMetrics().height(), n2s, n2s);
    // A size of 0 by 0 marks the minimum as not yet taken. Later shows leave it alone, so
    // enlarging the popup does not raise its minimum.
    if (m_sizeMin.width() == 0 && m_sizeMin.height() == 0)
        m_sizeMin = QSize(width(), height());
}

void CClickAwayDialog::keyPressEvent(QKeyEvent* pEvent)
{
    if (!IsClosingKey(pEvent->key()))
    {
        // Other keys go straight to QWidget, past the key handling of QDialog.
        QWidget::keyPressEvent(pEvent);
        return;
    }
    // An ignored key is still consumed: with the counter at 1, the first Return only lowers it and
    // the second closes the popup.
    if (m_nKeysToIgnore > 0)
    {
        --m_nKeysToIgnore;
        return;
    }
    CloseByKey();
}

void CClickAwayDialog::CloseByKey()
{
    // The cast gives null both when there is no application object and when that object is not a
    // widget. With hiding on deactivation switched off, neither branch hides the popup.
    if (auto* pMainWindow = dynamic_cast<QWidget*>(LumSysApp::GetInstance()); pMainWindow && pMainWindow->isVisible())
        pMainWindow->activateWindow();
    else if (m_bHideOnDeactivate)
        hide();  // no window to take the activation: the hide it would cause
}

void CClickAwayDialog::mousePressEvent(QMouseEvent* pEvent)
{
    m_ptPress = pEvent->pos();
    m_rectPress = geometry();
    pEvent->accept();
}

void CClickAwayDialog::mouseReleaseEvent(QMouseEvent* pEvent)
{
    setCursor(Qt::ArrowCursor);
    pEvent->accept();
}

void CClickAwayDialog::mouseMoveEvent(QMouseEvent* pEvent)
{
    const int b = static_cast<int>(4.0f * DisplayScale());
    if (pEvent->buttons() & Qt::LeftButton)
    {
        const QPoint g = pEvent->globalPos();
        // Each step starts from the geometry at the press instead of the last one, so rounding and
        // clamping do not add up during a drag. The edge is the one found by the last move without
        // the left button.
        const SPopupRect r = PopupDragRect(m_eResizeEdge, ToPopupRect(m_rectPress), m_sizeMin.width(),
                                           m_sizeMin.height(), m_ptPress.x(), m_ptPress.y(), g.x(), g.y());
        setGeometry(QRect(QPoint(r.m_nLeft, r.m_nTop), QPoint(r.m_nRight, r.m_nBottom)));
        pEvent->accept();
        return;
    }
    m_eResizeEdge = PopupResizeEdge(pEvent->pos().x(), pEvent->pos().y(), width(), height(), b);
    static const Qt::CursorShape s_aShapes[9] = {
        Qt::ArrowCursor,    Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
        Qt::SizeHorCursor,  Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor};
    // The edge is used as an index and must be 0 to 8, with 0 showing the plain arrow. Entries
    // four apart share a shape, since opposite edges and corners resize along the same line.
    setCursor(s_aShapes[m_eResizeEdge]);
}

void CClickAwayDialog::paintEvent(QPaintEvent* pEvent)
{
    QPainter painter(this);
    const float s = DisplayScale();
    const int h = fontMetrics().height();
    const int b = static_cast<int>(4.0f * s);
    const int W = width();
    const QRect own = rect();
    const int c = (own.left() + own.right()) / 2;
    // Three grip lines at 20, 50 and 80 percent of the text height; a height of 20 gives 5, 11 and
    // 17.
    const int ay[3] = {static_cast<int>(0.2 * h + 1.25), static_cast<int>(0.5 * h + 1.25),
                       static_cast<int>(0.8 * h + 1.25)};

    // Without a title both halves meet in the centre. With one they stop short of it: a text 100
    // wide and b = 4 leave 58 pixels free on each side of the centre.
    int L = c, R = c;
    const QString title = windowTitle();
    if (!title.isEmpty())
    {
        painter.setPen(palette().color(QPalette::Active, QPalette::Text));
        painter.drawText(QRect(0, 0, W, h), Qt::AlignCenter, title);
        const int w = fontMetrics().horizontalAdvance(title);
        L = c - w / 2 - 2 * b;
        R = c + w / 2 + 2 * b;
    }
    const QColor window = palette().color(QPalette::Window);
    for (int p = 0; p < 2; ++p)
    {
        // The dark pass comes first and the light one lies a pixel higher, which gives the relief.
        // The division is in integers, so a text height under 10 gives width 0, which Qt draws as
        // a one-pixel line.
        QPen pen(p == 0 ? window.darker(150) : window.lighter(150), static_cast<qreal>(h / 10), Qt::SolidLine,
                 Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        for (int y : ay)
        {
            painter.drawLine(b, y - p, L, y - p);
            painter.drawLine(R, y - p, W - b, y - p);
        }
    }
    pEvent->accept();
}

void KeepWidgetOnScreen(QWidget* pWidget)
{
    if (!pWidget)
        return;
    QScreen* pScreen = nullptr;
    // The cursor's screen is asked for only when there are several. The cursor may lie on none of
    // them, and then the widget's own screen is used.
    if (QScreen* pPrimary = QGuiApplication::primaryScreen(); pPrimary && pPrimary->virtualSiblings().size() > 1)
        pScreen = QGuiApplication::screenAt(QCursor::pos());
    if (!pScreen)
        pScreen = pWidget->screen();
    if (!pScreen)
        return;
    int dx = 0, dy = 0;
    PopupOnScreenShift(ToPopupRect(pWidget->frameGeometry()), ToPopupRect(pScreen->availableGeometry()), dx, dy);
    if (dx != 0 || dy != 0)
        pWidget->move(pWidget->pos() + QPoint(dx, dy));
}
