#pragma once
// The base of every property row: a toolbox item bound to the same-named property of every
// selected object (the first is read for display). It paints the label (grey when disabled),
// paints the rows of a multi-property as framed boxes with a delete button, copies its
// property into the copy buffer and maps sliders onto value ranges. Every edit slot of every
// row returns at once while m_bUpdating is set, and iterates a copy of the bound list, because
// an edit may drop the bindings (the toolbox clears itself when a bound property dies).
#include <string>
#include <vector>

#include <QtCore/QRect>

#include "dadedor/property_ui/ScrollableToolboxItem.h"

class LumProperty;
class LumPropertyContainer;
class QSlider;

// While set, number and curve rows show and edit variances and button rows are disabled.
extern bool s_bVarianceMode;

class CStiProperty : public CScrollableToolboxItem
{
    Q_OBJECT

public:
    CStiProperty();

    LumProperty* GetProperty() override;
    void Reset() override;
    void Paint(QPainter& painter, int nDepth) override;
    void PaintLabel(QPainter& painter) override;
    void BuildWidgets(int nDepth, bool bForce) override;
    void Copy(std::vector<SPropertySnapshot>& vList) override;
    virtual bool IsEnabled(bool bIncludeChildren);

    void SetProperties(const std::vector<LumProperty*>& vProperties);
    const std::vector<LumProperty*>& GetProperties() const { return m_vProperties; }

    static bool HasSliderRange(LumProperty* pProperty);
    static void SetSliderFromProperty(LumProperty* pProperty, QSlider* pSlider);
    static float SetPropertyFromSlider(LumProperty* pProperty, QSlider* pSlider);

    std::vector<LumProperty*> m_vProperties;
    bool m_bMultiRow = false;
    bool m_bUpdating = false;

public slots:
    void PressedMultipropDelete();

protected:
    // Shared helpers of the row classes.
    // The value area (L + 5, top + 1)-(right - W - D - nRightInset, bottom - 1).
    QRect ValueArea(int nRightInset = 0) const;
    // Whether the row lies outside the toolbox's visible band.
    bool OutsideVisibleBand() const;
    // The row's widgets, hidden together outside the visible band.
    virtual std::vector<QWidget*> RowWidgets() const { return {m_pwWidget}; }
    // The start of BuildWidgets: false when the row is done (hidden, or built as a plain row);
    // else m_bUpdating is set and bForce says whether the value must be shown again.
    bool BeginBuild(int nDepth, bool& bForce);
    static void AddUndo(LumProperty* pProperty, const char* pszText);
    static void RequestUpdate();
    static void RequestRefresh(bool bFull, bool bNow);
    static QString IconPath(const char* pszFile);
    // The style sheet of a mixed value: the disabled Window colour made 10 percent darker.
    QString MixedStyle(const QWidget* pWidget) const;
};
