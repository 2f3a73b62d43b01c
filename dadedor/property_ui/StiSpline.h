#pragma once
// The row of curve properties: the value (or, in variance mode, the variance) in a spin box
// with a slider or thumb wheel, a button that summarises the variance and opens the variance
// popup, curve buttons for the parent-level curves and the own curve, the enabled switch, a
// randomize button for seeds and a name button for force curves.
#include <QtCore/QString>

#include "dadedor/property_ui/StiProperty.h"

class CSplineButton;
class CThumbWheel;
class CVarianceSettingsDialog;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;

// The one variance popup of the curve rows, created on first use.
extern CVarianceSettingsDialog* g_pVarianceSettingsPopup;

// The variance button's summary of |variance|: "+/-", ".26", "3.1", "123".
QString VarianceSummary(float fVariance);

class CStiSpline : public CStiProperty
{
    Q_OBJECT

public:
    void Reset() override;
    void PaintLabel(QPainter& painter) override;
    void BuildWidgets(int nDepth, bool bForce) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    bool m_bSpinning = false;
    QPushButton* m_pwVarianceButton = nullptr;
    CSplineButton* m_pwParentCurveButton = nullptr;
    CSplineButton* m_pwProfileCurveButton = nullptr;
    QCheckBox* m_pwEnableCheckBox = nullptr;
    QPushButton* m_pwNameButton = nullptr;
    QSlider* m_pwSlider = nullptr;
    CThumbWheel* m_pwThumbWheel = nullptr;
    QComboBox* m_pwEnabledCombo = nullptr;
    bool m_bWidgetsBuilt = false;
    QPushButton* m_pwRandomizeButton = nullptr;

public slots:
    void ValueChanged(double dValue);
    void EditingFinished();
    void StartSpin();
    void EndSpin();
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
    std::vector<QWidget*> Widgets() const;
    void OpenCurveEditor(int nMode, QWidget* pButton);
    void Fill();
};
