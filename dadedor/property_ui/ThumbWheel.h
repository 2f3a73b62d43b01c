#pragma once
// The jog control for numbers: a strip of grooves dragged sideways. Every move reports the
// pixel travel of that move (ten times with Shift) through SignalValueChanged; the owner turns
// it into a change of its value. m_nSteps counts the whole steps (more than m_nStepPixels of
// travel in one direction) that the last move completed. A drag runs from SignalStartSpin
// (press) to SignalEndSpin (release). The wheel keeps no value, only the drag state.
// GUI thread only.
#include <QtWidgets/QWidget>

class CThumbWheel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kGrooveSpacing = 20;

    explicit CThumbWheel(QWidget* pParent = nullptr);

    // Clears the drag state and puts the grooves back to rest; owners call it after they load
    // a new value.
    void Reset();

    // Pixels of travel per whole step (20 after construction; at least 1).
    void SetStepPixels(int nPixels) { m_nStepPixels = nPixels > 0 ? nPixels : 1; }
    int GetOffset() const { return m_nOffset; }
    int GetRemainder() const { return m_nRemainder; }

    // Signed number of whole steps that the last move completed; read after the value signal.
    int m_nSteps = 0;

signals:
    void SignalStartSpin();
    void SignalEndSpin();
    // The pixel delta of one move (after the Shift factor).
    void SignalValueChanged(int nValue);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

private:
    int m_nOffset = 0;      // total travel since the reset; drives the grooves
    int m_nDelta = 0;
    int m_nLastX = 0;
    int m_nPreviousX = 0;
    int m_nRemainder = 0;   // travel towards the next whole step, negative leftwards
    int m_nStepPixels = 20;
};
