#pragma once
// The row of Integer and Real properties: a spin box (or a combo box for an enumeration) with
// a slider for bounded Real values, a thumb wheel for the others, or a randomize button for a
// random seed. A spin gesture (spin-box drag, thumb-wheel drag, slider press) is one undo step.
#include "dadedor/property_ui/StiProperty.h"

class CThumbWheel;
class QPushButton;
class QSlider;

class CStiNumber : public CStiProperty
{
    Q_OBJECT

public:
    void Reset() override;
    void BuildWidgets(int nDepth, bool bForce) override;
    void Activate() override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    bool m_bSpinning = false;
    QPushButton* m_pwRandomizeButton = nullptr;
    QPushButton* m_pwNameButton = nullptr;
    CThumbWheel* m_pwThumbWheel = nullptr;
    QSlider* m_pwSlider = nullptr;
    // The value the spin box was last given: leaving the field with it unchanged is no edit.
    double m_dShownValue = 0.0;

public slots:
    void ValueChanged(double dValue);
    void EditingFinished();
    void StartSpin();
    void EndSpin();
    void ComboChange(int iItem);
    void Randomize();
    void NameClick();
    void SlotSliderMoved(int nValue);
    void SlotThumbWheelMoved(int nDelta);

private:
    // Lets the user import a material (else a mesh) into the current model's library; the id of
    // the first asset added, or -1 when none was (cancelled, no model).
    int ImportAsset(bool bMaterial);
    void HideWidgets();
    void ShowValue(LumProperty* pProperty);
};
