#pragma once
// The gradient strip of the colour picker: a slider drawn as a gradient through its colour
// stops (spread evenly along it) with a thin handle. A press jumps to the pointer and a drag
// follows it; there is no page stepping. GUI thread only.
#include <vector>

#include <QtGui/QColor>
#include <QtWidgets/QSlider>

class CColorSlider : public QSlider
{
    Q_OBJECT

public:
    explicit CColorSlider(QWidget* pParent = nullptr);
    CColorSlider(Qt::Orientation orientation, QWidget* pParent = nullptr);

    // The colour stops, first at the minimum end.
    std::vector<QColor> m_vecStops;

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    // value = minimum + range x pointer / extent (integer division), clamped by the slider.
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
};
