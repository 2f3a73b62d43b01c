#pragma once
// The base of the rows that edit a number (the Integer and Real rows, the curve rows): the
// build's preamble (rows outside the visible band hide, deeper rows and group rows build as
// plain rows), the value's spin box with a slider for bounded values or a thumb wheel for the
// others, the randomize button of seeds, the name button left of the value, and the spin
// gesture (spin-box drag, thumb-wheel drag, slider press) that is one undo step.
#include <vector>

#include <QtCore/QString>

#include "dadedor/property_ui/StiProperty.h"

class CDoubleSpinBox;
class CThumbWheel;
class QPushButton;
class QSlider;

class CStiValueRow : public CStiProperty
{
    Q_OBJECT

public:
    void Reset() override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    bool m_bSpinning = false;
    QPushButton* m_pwRandomizeButton = nullptr;
    QPushButton* m_pwNameButton = nullptr;
    QSlider* m_pwSlider = nullptr;
    CThumbWheel* m_pwThumbWheel = nullptr;

public slots:
    void ValueChanged(double dValue);
    virtual void EditingFinished() = 0;
    void StartSpin();
    void EndSpin();

protected:
    std::vector<QWidget*> RowWidgets() const override;
    // The value's spin box, connected to the value slots.
    CDoubleSpinBox* AcquireSpinBox(bool bInteger);
    // The slider (0..1000) or the thumb wheel beside the spin box, connected to the gesture.
    void AcquireSlider();
    void AcquireThumbWheel();
    void AcquireRandomizeButton();
    void AcquireNameButton(const QString& objectName);
    // The name button over the label column, showing the elided label.
    void PlaceNameButton();
};
