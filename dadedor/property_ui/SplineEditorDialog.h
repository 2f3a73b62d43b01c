#pragma once
// The one "Curve Editor" popup: the curve editor widget under a row with the parent-level
// chooser, the Draw toggle, the presets, the X and Y fields of the selection and the Pin
// button. It edits the own curve or one parent-level curve of one or more curve properties:
// it shows the first one's curve and copies it to the others after every accepted edit. The
// main window makes it once, hidden, and opens it through ShowCurveEditor. A click elsewhere
// hides it unless it is pinned; a pinned popup stays, cleared, as "Curve Editor". GUI thread
// only.
#include <string>
#include <vector>

#include "dadedor/property_ui/ClickAwayDialog.h"
#include "dadedor/property_ui/SplineEditModel.h"

class CBezierSplineEditor;
class CDoubleSpinBox;
class CNoWheelComboBox;
class CSplineProperty;
class LumProperty;
class QLabel;
class QPushButton;
class QTimer;

class CSplineEditorDialog : public CClickAwayDialog, public CSplineEditHost
{
    Q_OBJECT

public:
    explicit CSplineEditorDialog(QWidget* pParent = nullptr);
    ~CSplineEditorDialog() override;

    // Opens on the curve properties among the given ones, in their order (duplicates
    // dropped). nMode 1: the parent-level curves, 2: the own curve, other: as before. The X
    // field shows x 0..1 as fXMin..fXMax. nLevel: a parent level to select, -1 for none.
    void EditProperties(const std::vector<LumProperty*>& vProperties, int nMode, const QPoint& position, float fXMin,
                        float fXMax, int nLevel);

    // CSplineEditHost
    void OnCurveChanged(bool bChanged) override;
    void RecordCurveUndo() override;
    void SetCoordinateFields(bool bEnableX, float x, bool bEnableY, float y) override;

    // Ends the chooser's current entry in '*' (changed) or a blank; entries of unnamed levels
    // ("  %d") keep their number and get no marker.
    void MarkParentLevel(bool bChanged);
    // The number of parent-level entries (at least 1), their generator names (none for a
    // selection of several or for an owner that is no generator) and whether each level's
    // curve differs from the constant 1.
    static int CollectParentLevels(const std::vector<CSplineProperty*>& vProperties, std::vector<std::string>& vNames,
                                   std::vector<bool>& vChanged);

    const std::vector<CSplineProperty*>& GetProperties() const { return m_vProperties; }
    bool IsProfileCurve() const { return m_bProfileCurve; }
    bool IsPinned() const { return m_bPinned; }
    bool IsAnimatingWind() const { return m_bAnimateWind; }

    // The form.
    QLabel* m_pParentLabel = nullptr;
    CNoWheelComboBox* m_pwParent = nullptr;
    QPushButton* m_pDraw = nullptr;
    CNoWheelComboBox* m_pwPresets = nullptr;
    QLabel* label_3 = nullptr;
    CDoubleSpinBox* m_pwX = nullptr;
    QLabel* label_4 = nullptr;
    CDoubleSpinBox* m_pwY = nullptr;
    QPushButton* m_pwPin = nullptr;
    CBezierSplineEditor* m_pwEditor = nullptr;

public slots:
    void XYEditingFinished();
    void XYStartScroll();
    void XYValueChanged(double dValue);
    void EndScroll();
    void Preset(int iItem);
    void Parent(int iItem);
    void Pin();
    void UpdateWindStrength();
    void ToggledDraw(bool bDraw);

protected:
    bool event(QEvent* pEvent) override;

private:
    void BuildForm();
    void Connect();
    // The own curve (made when missing) or the curve at the editor's level.
    LumBezierSpline& EditedCurve(CSplineProperty* pProperty);
    // The Draw button shows whether the first property's curve is drawn, without running
    // ToggledDraw.
    void ShowDrawState();
    void SetControlsEnabled(bool bEnabled, bool bWithDraw);
    // The X and Y fields move the selection; typed values record their own undo step.
    void ApplyFields(bool bClampX);
    void DropProperties();

    float m_fXMin = 0.0f, m_fXMax = 1.0f;
    bool m_bProfileCurve = false;
    bool m_bUpdating = true;
    // The edited properties in the callers' order, the first selected object's first.
    std::vector<CSplineProperty*> m_vProperties;
    bool m_bPinned = false;
    bool m_bAnimateWind = false;
    QTimer* m_pWindTimer = nullptr;
    bool m_bSpinning = false;
    // What the editor showed last (compared only, never read through).
    const void* m_pShownProperty = nullptr;
    bool m_bShownProfile = false;
    int m_nWatchId = 0;
};
