/*
 * Keeps a number box inside a soft range while the base class believes its limits are almost
 * endless. Nearly every event handler follows the same steps: copy value() into m_dValue, then
 * call ClampToSoftRange, which writes back only when the value was outside. A drag adds up in
 * m_dDrag between mousePressEvent and FinishDrag, with m_bDragging guarding the pair. Typed text
 * is judged by validate and turned into a number by valueFromText.
 */
#include "dadedor/property_ui/DoubleSpinBox.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include "lumcommon_source/LumSysApp.h"

namespace {

// Without an application object Shift counts as up.
bool IsShiftDown()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp && pApp->IsShiftDown();
}

// A finite number, the whole text.
bool IsNumber(const QString& text)
{
    bool bOk = false;
    const double d = text.toDouble(&bOk);
    return bOk && std::isfinite(d);
}

// What a user may pass through on the way to a number: nothing yet, a sign, a point, or a
// mantissa followed by an exponent mark and maybe its sign.
bool IsNumberPrefix(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == "-" || t == "+" || t == "." || t == "-." || t == "+.")
        return true;
    // The sign goes before the exponent mark is looked for: "1e-" shrinks to "1e", then to the
    // mantissa "1". For "12-" no mark is found, so the text is no prefix.
    int n = t.size();
    if (n > 0 && (t[n - 1] == '-' || t[n - 1] == '+'))
        --n;
    if (n > 1 && (t[n - 1] == 'e' || t[n - 1] == 'E'))
    {
        const QString mantissa = t.left(n - 1);
        // "1e", "-.5e": the mantissa must be a plain number ("1e5e" is not).
        return IsNumber(mantissa) && !mantissa.contains('e', Qt::CaseInsensitive);
    }
    return false;
}

} // namespace

CDoubleSpinBox::CDoubleSpinBox(QWidget* pParent) : QDoubleSpinBox(pParent)
{
    QDoubleSpinBox::setDecimals(kInternalDecimals);
    setFocusPolicy(Qt::StrongFocus);
    lineEdit()->setValidator(nullptr);
    // Lets eventFilter see double clicks before the line edit does.
    lineEdit()->installEventFilter(this);
    setContextMenuPolicy(Qt::NoContextMenu);
    lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
}

CDoubleSpinBox::~CDoubleSpinBox()
{
    // Mid-drag: the cursor comes back and the gesture ends, but no value is set any more.
    if (m_bDragging)
    {
        m_bDragging = false;
        QApplication::restoreOverrideCursor();
        emit EndSpin();
    }
}

void CDoubleSpinBox::setDecimals(int nDecimals)
{
    QDoubleSpinBox::setDecimals(std::max(nDecimals, kInternalDecimals));
}

// Moves each base limit into the soft range unless it is still the widened one. After a range of 0
// to 10 was taken over, a base maximum of 5 replaces only the soft maximum, giving 0 to 5.
void CDoubleSpinBox::TakeOverSoftRange()
{
    if (m_bSoftRange && minimum() == m_dWideMin && maximum() == m_dWideMax)
        return;
    // A limit set through the base class since the last take-over replaces the soft one.
    if (!m_bSoftRange || minimum() != m_dWideMin)
        m_dSoftMin = minimum();
    if (!m_bSoftRange || maximum() != m_dWideMax)
        m_dSoftMax = maximum();
    m_bSoftRange = true;
    QDoubleSpinBox::setRange(-static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
    // Read back instead of assumed, because the comparisons above test for exact equality.
    m_dWideMin = minimum();  // as the spin box rounded them
    m_dWideMax = maximum();
}

// Works on m_dValue, so callers refresh it from value() first. The maximum is tested last and wins
// if the limits are crossed.
void CDoubleSpinBox::ClampToSoftRange()
{
    TakeOverSoftRange();
    bool bMoved = false;
    if (m_dValue < m_dSoftMin)
    {
        m_dValue = m_dSoftMin;
        bMoved = true;
    }
    if (m_dValue > m_dSoftMax)
    {
        m_dValue = m_dSoftMax;
        bMoved = true;
    }
    if (bMoved)
        setValue(m_dValue);
}

void CDoubleSpinBox::GetSoftRange(float& fMin, float& fMax)
{
    TakeOverSoftRange();
    fMin = static_cast<float>(m_dSoftMin);
    fMax = static_cast<float>(m_dSoftMax);
}

void CDoubleSpinBox::setMinimum(double dMin)
{
    if (!m_bSoftRange)
    {
        QDoubleSpinBox::setMinimum(dMin);
        return;
    }
    // Raises the maximum along with the minimum when needed: a soft range of 0 to 10 becomes 20 to
    // 20 for a minimum of 20.
    setRange(dMin, std::max(dMin, m_dSoftMax));
}

void CDoubleSpinBox::setMaximum(double dMax)
{
    if (!m_bSoftRange)
    {
        QDoubleSpinBox::setMaximum(dMax);
        return;
    }
    setRange(std::min(dMax, m_dSoftMin), dMax);
}

void CDoubleSpinBox::setRange(double dMin, double dMax)
{
    if (!m_bSoftRange)
    {
        QDoubleSpinBox::setRange(dMin, dMax);
        return;
    }
    TakeOverSoftRange();  // in case the base limits were narrowed meanwhile
    m_dSoftMin = dMin;
    m_dSoftMax = std::max(dMin, dMax);
    m_dValue = value();
    ClampToSoftRange();
}

QString CDoubleSpinBox::textFromValue(double dValue) const
{
    const double dStep = singleStep();
    // With a step of 0.25, 0.6 becomes floor(2.4 + 0.5) = 2 steps, shown as 0.5. A zero step or an
    // overflowing quotient skips the rounding.
    if (dStep > 0.0 && std::isfinite(dValue / dStep))
        dValue = dStep * std::floor(dValue / dStep + 0.5);
    return QString::number(dValue, 'g', 6);
}

double CDoubleSpinBox::valueFromText(const QString& text) const
{
    return text.toDouble();
}

QValidator::State CDoubleSpinBox::validate(QString& text, int&) const
{
    if (IsNumber(text))
        return QValidator::Acceptable;
    return IsNumberPrefix(text) ? QValidator::Intermediate : QValidator::Invalid;
}

bool CDoubleSpinBox::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == lineEdit() && pEvent->type() == QEvent::MouseButtonDblClick)
    {
        // Returning true swallows the event, so the line edit does not go on to select just one
        // word.
        lineEdit()->selectAll();
        return true;
    }
    return QDoubleSpinBox::eventFilter(pWatched, pEvent);
}

void CDoubleSpinBox::mousePressEvent(QMouseEvent* pEvent)
{
    if (m_bDragging)
        FinishDrag();  // a second button: the first gesture ends before the next begins
    // Sent before the click's own step, so that this change already belongs to the gesture.
    emit StartSpin();
    // A click on a step button steps once and never repeats.
    QDoubleSpinBox::mousePressEvent(pEvent);
    // The made-up release ends the base class's press handling at once; the real one later only
    // finishes the drag.
    QMouseEvent release(QEvent::MouseButtonRelease, pEvent->localPos(), pEvent->windowPos(), pEvent->screenPos(),
                        pEvent->button(), Qt::NoButton, pEvent->modifiers());
    QDoubleSpinBox::mouseReleaseEvent(&release);
    m_dValue = value();
    ClampToSoftRange();
    // Override cursors form a stack, so this call needs exactly one restore, in FinishDrag or the
    // destructor.
    QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    m_bDragging = true;
    m_ptPress = pEvent->pos();
    m_dValue = m_dDrag = value();
}

void CDoubleSpinBox::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_bDragging || pEvent->buttons() == Qt::NoButton)
        return;
    // Screen y grows downwards, so moving up is positive. The change grows with the square of the
    // distance: with a step of 0.1, 10 pixels add 0.1 and 20 pixels add 0.4.
    const double d = m_ptPress.y() - pEvent->pos().y();
    double dDelta = singleStep() * 0.01 * d * std::fabs(d);
    if (IsShiftDown())
        dDelta *= 10.0;
    m_dDrag += dDelta;
    setValue(m_dDrag);
    m_dValue = value();
    ClampToSoftRange();  // m_dDrag stays unclamped: an overshoot has to come back first
    // The pointer returns to the press point, so each move is measured from there and the screen
    // edge never stops a drag. The move event this causes has d = 0 and adds nothing.
    QCursor::setPos(mapToGlobal(m_ptPress));
    update();
}

void CDoubleSpinBox::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_bDragging)
        return;
    m_dValue = value();
    FinishDrag();
}

void CDoubleSpinBox::FinishDrag()
{
    // Cleared first, so that a handler reached from here cannot finish the same drag twice.
    m_bDragging = false;
    setCursor(Qt::ArrowCursor);
    QApplication::restoreOverrideCursor();
    m_dValue = value();
    ClampToSoftRange();
    emit EndSpin();
}

void CDoubleSpinBox::hideEvent(QHideEvent* pEvent)
{
    if (m_bDragging)
        FinishDrag();
    QDoubleSpinBox::hideEvent(pEvent);
}

void CDoubleSpinBox::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)
    {
        if (lineEdit()->text().isEmpty())
            setValue(0.0);
        // The clamp comes before the base handler, which emits editingFinished for Return;
        // listeners then read a value inside the range.
        m_dValue = value();
        ClampToSoftRange();
    }
    QDoubleSpinBox::keyPressEvent(pEvent);
}

void CDoubleSpinBox::keyReleaseEvent(QKeyEvent* pEvent)
{
    QDoubleSpinBox::keyReleaseEvent(pEvent);
}

void CDoubleSpinBox::focusInEvent(QFocusEvent* pEvent)
{
    m_dValue = value();
    ClampToSoftRange();
    QDoubleSpinBox::focusInEvent(pEvent);
}

void CDoubleSpinBox::focusOutEvent(QFocusEvent* pEvent)
{
    if (lineEdit()->text().isEmpty())
        setValue(0.0);
    // Compared before m_dValue is refreshed. If the value is still the remembered one, the base
    // handler and editingFinished run with signals blocked, so merely passing through the box
    // tells owners nothing.
    const bool bUnchanged = value() == m_dValue;
    m_dValue = value();
    ClampToSoftRange();
    const bool bWasBlocked = bUnchanged ? blockSignals(true) : signalsBlocked();
    QDoubleSpinBox::focusOutEvent(pEvent);
    emit editingFinished();
    blockSignals(bWasBlocked);
}
