#pragma once
// The row of curve properties: the value (or, in variance mode, the variance) in a spin box
// with a slider or thumb wheel, a button that summarises the variance and opens the variance
// popup, curve buttons for the parent-level curves and the own curve, the enabled switch, a
// randomize button for seeds and a name button for force curves.
#include <QtCore/QString>

#include "dadedor/property_ui/StiValueRow.h"

class CSplineButton;
class CVarianceSettingsDialog;
class QCheckBox;
class QComboBox;

// The one variance popup of the curve rows, created on first use.
extern CVarianceSettingsDialog* g_pVarianceSettingsPopup;

// The variance button's summary of |variance|: "+/-", ".26", "3.1", "123".
QString VarianceSummary(float fVariance);

class CStiSpline : public CStiValueRow
{
    Q_OBJECT

public:
    void Reset() override;
    void PaintLabel(QPainter& painter) override;
    void BuildWidgets(int nDepth, bool bForce) override;

    QPushButton* m_pwVarianceButton = nullptr;
    CSplineButton* m_pwParentCurveButton = nullptr;
    CSplineButton* m_pwProfileCurveButton = nullptr;
    QCheckBox* m_pwEnableCheckBox = nullptr;
    QComboBox* m_pwEnabledCombo = nullptr;
    bool m_bWidgetsBuilt = false;

public slots:
    void EditingFinished() override;
    void ValueVariance();
    void ParentCurve();
    void ProfileCurve();
    void Enable(bool bState);
    void NameClick();
    void Randomize();
    void SlotSliderMoved(int nValue);
    void SlotThumbWheelMoved(int nDelta);
    void SlotEnabledComboChanged(int nIndex);

private:
    std::vector<QWidget*> RowWidgets() const override;
    void OpenCurveEditor(int nMode, QWidget* pButton);
    void Fill();
};
