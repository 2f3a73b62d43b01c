#pragma once
// The popup in which a user sets the variance part of one or more curve properties: variance,
// distribution, and cohesion with its noise scale and offset. Every change is written at
// once into all the properties of the last opening; the first change after an opening records
// one "Variance edit" undo step per property's container. Fields the user left alone are
// written back exactly as they were loaded (the widgets round what they show).
// Created once by its owner, hidden, reused. GUI thread only.
#include <memory>
#include <vector>

#include <QtCore/QPoint>

#include "dadedor/property_ui/ClickAwayDialog.h"

class CSplineProperty;
class LumProperty;

class CVarianceSettingsDialog : public CClickAwayDialog
{
    Q_OBJECT

public:
    // The cohesion slider runs from "Cohesive" at 0 (cohesion 1) to "Random" at this (0).
    static constexpr int kCohesionSteps = 999;

    explicit CVarianceSettingsDialog(QWidget* pParent = nullptr);
    ~CVarianceSettingsDialog() override;

    // Opens the popup 10 pixels right of the global position for the curve properties among
    // the given ones (others are skipped; none is owned), loaded from the first.
    void EditProperties(const std::vector<LumProperty*>& vecProperties, const QPoint& position);
    void LoadFromProperties();
    void ApplyToProperties();

    const std::vector<CSplineProperty*>& GetProperties() const { return m_vecCurveProperties; }
    // The slider position of a cohesion, rounded.
    static int CohesionToSlider(float fCohesion);

public slots:
    void SliderMoved(int nValue);
    void SlotVarianceThumbWheelMoved(int nDelta);
    void SlotThumbWheelMoved(int nDelta);
    void SlotOffsetThumbWheelMoved(int nDelta);
    void SlotTextChanged(double dValue);
    void SlotTextEdited();
    void SlotDistributionChanged(int nIndex);

private:
    struct SForm;
    // What LoadFromProperties put into the widgets, and the exact values it came from.
    struct SLoaded
    {
        double m_dVarianceShown = 0.0, m_dScaleShown = 0.0, m_dOffsetShown = 0.0;
        int m_nCohesionShown = 0;
        float m_fVariance = 0.0f, m_fCohesion = 0.0f, m_fScale = 1.0f, m_fOffset = 0.0f;
    };

    std::unique_ptr<SForm> m_pForm;
    std::vector<CSplineProperty*> m_vecCurveProperties;
    SLoaded m_loaded;
    bool m_bLoading = true;
    bool m_bUndoPending = false;
};
