#pragma once
// A self-contained number field: a thumb wheel, a spin box and a reset button that appears
// when a reset value is set. A wheel move adds its pixel travel / 100, kept inside the spin
// box's soft range. GUI thread only.
#include <QtWidgets/QWidget>

class CDoubleSpinBox;
class CThumbWheel;
class QToolButton;

class CThumbWheelNumber : public QWidget
{
    Q_OBJECT

public:
    explicit CThumbWheelNumber(QWidget* pParent = nullptr);

    // The spin box limits (its soft range).
    void SetRange(float fMinimum, float fMaximum);
    // Sets the value; with bSetAsReset it also becomes the reset value, and the reset button
    // shows (FLT_MAX means no reset value and hides it). Always resets the wheel.
    void SetValue(float fValue, bool bSetAsReset);
    float GetValue() const;

    CThumbWheel* GetWheel() const { return m_pWheel; }
    CDoubleSpinBox* GetSpinBox() const { return m_pSpinBox; }
    QToolButton* GetResetButton() const { return m_pResetButton; }

signals:
    // Whenever the spin box value changes: typing, stepping, the wheel or the reset.
    void ValueChanged();

public slots:
    void ThumbWheelChanged(int iSteps);
    void SpinBoxChanged(double dValue);
    void Reset();

private:
    CThumbWheel* m_pWheel;
    CDoubleSpinBox* m_pSpinBox;
    QToolButton* m_pResetButton;
    float m_fResetValue;
};
