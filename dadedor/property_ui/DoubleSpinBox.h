#pragma once
// The spin box of every numeric editor: free typing (no validator on the line edit), a
// vertical drag on the step buttons that changes the value with a hidden cursor, a soft range
// that the widget enforces itself at Return, focus changes and drag steps (the spin box's own
// limits are widened to +-FLT_MAX), and "%g"-style text rounded to the single step.
//
// A drag is one gesture: StartSpin at the press, EndSpin at the release (or when the box is
// hidden or destroyed mid-drag), so owners can group it into one undo step.
//
// Internal precision: the spin box keeps its value to kInternalDecimals decimals whatever
// setDecimals asks for less; the text is shaped by textFromValue alone. GUI thread only.
#include <QtWidgets/QDoubleSpinBox>

class CDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    static constexpr int kInternalDecimals = 10;

    explicit CDoubleSpinBox(QWidget* pParent = nullptr);
    ~CDoubleSpinBox() override;

    // Takes the soft range over when not done yet, then clamps the remembered value into it
    // and shows the clamped value when it moved.
    void ClampToSoftRange();
    // The soft range (taken over first when not done yet).
    void GetSoftRange(float& fMin, float& fMax);

    // These set the soft range once it is taken over (the spin box's own limits stay wide), so
    // the range follows every change, and clamp the value into it.
    void setMinimum(double dMin);
    void setMaximum(double dMax);
    void setRange(double dMin, double dMax);
    // Keeps at least kInternalDecimals.
    void setDecimals(int nDecimals);

    // The single step times the nearest whole number of steps, in the 'g' format with six
    // significant digits.
    QString textFromValue(double dValue) const override;
    double valueFromText(const QString& text) const override;
    // Acceptable: the whole text is a finite number. Intermediate: a beginning of one (empty,
    // a sign, a point, an exponent without digits). Otherwise Invalid.
    QValidator::State validate(QString& text, int& nPos) const override;

    bool IsDragging() const { return m_bDragging; }

signals:
    void StartSpin();
    void EndSpin();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    // Copies the spin box's own limits into the soft range and widens them; runs when the soft
    // range was never taken over or the own limits were narrowed again through the base class.
    void TakeOverSoftRange();
    // Ends a drag: cursor restored, EndSpin.
    void FinishDrag();

    QPoint m_ptPress;
    double m_dValue = 0.0;
    double m_dDrag = 0.0;
    double m_dSoftMin = 0.0;
    double m_dSoftMax = 0.0;
    double m_dWideMin = 0.0, m_dWideMax = 0.0;  // the own limits after widening
    bool m_bSoftRange = false;
    bool m_bDragging = false;
};
