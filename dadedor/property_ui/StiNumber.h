#pragma once
// The row of Integer and Real properties: a spin box (or a combo box for an enumeration) with
// a slider for bounded Real values, a thumb wheel for the others, or a randomize button for a
// random seed; masks have a name button that shows the mask.
#include "dadedor/property_ui/StiValueRow.h"

class CStiNumber : public CStiValueRow
{
    Q_OBJECT

public:
    void Reset() override;
    void BuildWidgets(int nDepth, bool bForce) override;
    void Activate() override;

    // The value the spin box was last given: leaving the field with it unchanged is no edit.
    double m_dShownValue = 0.0;

public slots:
    void EditingFinished() override;
    void ComboChange(int iItem);
    void Randomize();
    void NameClick();
    void SlotSliderMoved(int nValue);
    void SlotThumbWheelMoved(int nDelta);

private:
    // Lets the user import a material (else a mesh) into the current model's library; the id of
    // the first asset added, or -1 when none was (cancelled, no model).
    int ImportAsset(bool bMaterial);
    void ShowValue(LumProperty* pProperty);
};
