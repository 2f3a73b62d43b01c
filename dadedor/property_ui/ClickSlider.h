#pragma once
// A slider whose value jumps to the pointer on a press and follows it while the button is
// held. It emits sliderMoved(int) on every press and move, never sliderPressed() or
// sliderReleased(). GUI thread only.
#include <QtWidgets/QSlider>

class CClickSlider : public QSlider
{
    Q_OBJECT

public:
    explicit CClickSlider(QWidget* pParent = nullptr);
    CClickSlider(Qt::Orientation orientation, QWidget* pParent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    // The groove is the widget less 10 pixels at the left and top and 9 at the right and
    // bottom; the pointer is measured from the widget's own left (top) edge.
    void mouseMoveEvent(QMouseEvent* pEvent) override;
};
