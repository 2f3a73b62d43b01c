/*
 * Shows one or more bound curve properties as a single row and writes edits back to them.
 * BuildWidgets takes widgets from the toolbox once after a reset, lays them out on every call that
 * gets past BeginBuild, and runs Fill when forced or when the widgets are new. The first bound
 * property decides which widgets exist and what they show; the others only feed the mixed-value
 * marks. Slots go the other way: they return at once while m_bUpdating is set, otherwise they
 * change the bound properties or open a popup or editor.
 */
#include "dadedor/property_ui/StiSpline.h"
#include "lumcommon_source/LumSaturate.h"

#include <cmath>

#include <QtGui/QCursor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/node_core/SylvaformBaseObject.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "dadedor/property_ui/SplineButton.h"
#include "dadedor/property_ui/ThumbWheel.h"
#include "dadedor/property_ui/VarianceSettingsDialog.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

// Stays null until ValueVariance first runs, so other users must test it.
CVarianceSettingsDialog* g_pVarianceSettingsPopup = nullptr;

namespace {

// Gives null for a null pointer or a property of another kind; loops over bound properties skip
// those entries.
CSplineProperty* AsCurve(LumProperty* pProperty)
{
    return dynamic_cast<CSplineProperty*>(pProperty);
}

QString Rgb(int r, int g, int b)
{
    return QString::asprintf("background-color:rgb(%d,%d,%d);", r, g, b);
}

} // namespace

// The sign is dropped and the text kept short for a narrow button. 0.256 gives 25.6 + 0.5, cut to
// 26, so ".26"; 0.05 keeps its zero as ".05"; 3.14 gives "3.1" and 123.4 gives "123". Zero, values
// from 1000 up and NaN, which fails each comparison, give "+/-".
QString VarianceSummary(float fVariance)
{
    const float v = std::fabs(fVariance);
    if (v == 0.0f)
        return QStringLiteral("+/-");
    if (v < 1.0f)
        return QString::asprintf(".%02d", static_cast<int>(v * 100.0f + 0.5f));
    if (v < 10.0f)
        return QString::asprintf("%.1f", v);
    if (v < 1000.0f)
        return QString::asprintf("%d", static_cast<int>(v + 0.5f));
    return QStringLiteral("+/-");
}

// Only forgets the widget pointers; nothing is deleted here. Clearing m_bWidgetsBuilt makes the
// next BuildWidgets acquire a fresh set for the new binding.
void CStiSpline::Reset()
{
    m_pwVarianceButton = nullptr;
    m_pwParentCurveButton = nullptr;
    m_pwProfileCurveButton = nullptr;
    m_pwEnableCheckBox = nullptr;
    m_pwEnabledCombo = nullptr;
    m_bWidgetsBuilt = false;
    CStiValueRow::Reset();
}

// A curve with m_bNameButton paints no label, because PlaceNameButton puts the label text on the
// button and the two would overlap.
void CStiSpline::PaintLabel(QPainter& painter)
{
    CSplineProperty* pCurve = m_vProperties.empty() ? nullptr : AsCurve(m_vProperties.front());
    if (pCurve != nullptr && pCurve->m_bNameButton)
        return;
    CStiProperty::PaintLabel(painter);
}

// Replaces the base list, so the base's widgets are repeated here. Entries are null for widgets
// this row lacks. A new widget member has to be added, or BuildWidgets will not restack it.
std::vector<QWidget*> CStiSpline::RowWidgets() const
{
    return {m_pwWidget,     m_pwVarianceButton, m_pwParentCurveButton, m_pwProfileCurveButton,
            m_pwEnableCheckBox, m_pwNameButton, m_pwSlider, m_pwThumbWheel, m_pwEnabledCombo, m_pwRandomizeButton};
}

// Acquisition happens once, layout on each pass. Without a curve in front the row stops before
// BeginBuild is even called.
void CStiSpline::BuildWidgets(int nDepth, bool bForce)
{
    CSplineProperty* A = m_vProperties.empty() ? nullptr : AsCurve(m_vProperties.front());
    if (A == nullptr || !BeginBuild(nDepth, bForce))
        return;
    if (!m_bWidgetsBuilt)
    {
        if (A->m_bHasValue || A->m_bHasVariance)
        {
            if (HasSliderRange(A))
            {
                // AcquireSlider sets the range to 0..1000, so a page step of 250 moves a quarter
                // of it.
                AcquireSlider();
                m_pwSlider->setPageStep(250);
            }
            else
                AcquireThumbWheel();
            // The same box serves a variance-only property; Fill and EditingFinished pick the
            // field it stands for.
            m_pwWidget = AcquireSpinBox(A->m_bInteger);
            auto* pScene = dynamic_cast<CSylvaformBaseObject*>(A->GetContainer());
            if (pScene != nullptr && pScene->HasRandomizeButton(A))
                AcquireRandomizeButton();
        }
        // A property with variance but no value needs no button, since its spin box shows the
        // variance directly.
        if (A->m_bHasValue && A->m_bHasVariance)
        {
            m_pwVarianceButton = m_pToolbox->AcquireButton(QStringLiteral("VarianceButton"));
            m_pToolbox->Connect(m_pwVarianceButton, SIGNAL(clicked()), this, SLOT(ValueVariance()));
        }
        if (A->m_bHasParentCurves)
        {
            m_pwParentCurveButton = m_pToolbox->Acquire<CSplineButton>(QStringLiteral("CurveButton"));
            m_pwParentCurveButton->SetSplines(m_vProperties, false, false);
            m_pToolbox->Connect(m_pwParentCurveButton, SIGNAL(clicked()), this, SLOT(ParentCurve()));
        }
        if (A->m_bHasProfileCurve)
        {
            m_pwProfileCurveButton = m_pToolbox->Acquire<CSplineButton>(QStringLiteral("CurveButton"));
            m_pwProfileCurveButton->SetSplines(m_vProperties, true, false);
            m_pToolbox->Connect(m_pwProfileCurveButton, SIGNAL(clicked()), this, SLOT(ProfileCurve()));
        }
        if (A->m_bHasEnabled)
        {
            if (A->m_bHasEnabledCombo)
            {
                m_pwEnabledCombo = m_pToolbox->Acquire<QComboBox>(QString());
                // Filled only when empty, so a combo that already has its entries does not get
                // them twice. The order matters: the index goes to SetEnabledCombo as it is, 0 for
                // Gen, 1 for True, 2 for False.
                if (m_pwEnabledCombo->count() == 0)
                    m_pwEnabledCombo->addItems({QStringLiteral("Gen"), QStringLiteral("True"), QStringLiteral("False")});
                // Connected after the items are added, because the first item moves the current
                // index from -1 to 0 and would otherwise reach the slot as a user edit.
                m_pToolbox->Connect(m_pwEnabledCombo, SIGNAL(currentIndexChanged(int)), this,
                                    SLOT(SlotEnabledComboChanged(int)));
            }
            else
            {
                m_pwEnableCheckBox = m_pToolbox->AcquireCheckBox(QString());
                // Set before connecting, so Enable is not called, and before the layout, which
                // reads the check state ahead of Fill.
                m_pwEnableCheckBox->setChecked(A->m_bEnabled);
                m_pToolbox->Connect(m_pwEnableCheckBox, SIGNAL(toggled(bool)), this, SLOT(Enable(bool)));
            }
            if (A->m_bNameButton)
                AcquireNameButton(QStringLiteral("ForceNameButton"));
        }
        m_bWidgetsBuilt = true;
        // New widgets hold no data of this property yet, so they are filled even if the caller
        // asked for layout only.
        bForce = true;
    }

    // Layout.
    const float fScale = CScrollableToolbox::DisplayScale();
    // Rounds to the nearest pixel: 17 at a scale of 1.5 is 25.5 + 0.5, so 26.
    auto scaled = [fScale](int n) { return static_cast<int>(static_cast<float>(n) * fScale + 0.5f); };
    QRect area = ValueArea();
    const bool bEnabledA = A->IsEnabled();
    if (m_pwEnableCheckBox != nullptr || m_pwEnabledCombo != nullptr)
    {
        // The switch takes the left end of the value area, and the rest of the layout works with
        // what remains.
        QWidget* pSwitch = m_pwEnableCheckBox != nullptr ? static_cast<QWidget*>(m_pwEnableCheckBox) : m_pwEnabledCombo;
        const int nWidth = m_pwEnableCheckBox != nullptr ? scaled(17) : scaled(50);
        QRect rc;
        rc.setCoords(area.left(), area.top() + 2, area.left() + nWidth - 2, area.bottom() - 2);
        pSwitch->setGeometry(rc);
        pSwitch->setEnabled(bEnabledA && !s_bVarianceMode);
        // In variance mode the combo disappears while the check box stays visible but disabled.
        // The space is kept in both cases, so the editors do not shift.
        pSwitch->setVisible(m_pwEnableCheckBox != nullptr || !s_bVarianceMode);
        area.setLeft(area.left() + nWidth);
    }
    // Only an unchecked box greys the editors; a combo set to False does not.
    const bool bOff = m_pwEnableCheckBox != nullptr && !m_pwEnableCheckBox->isChecked();
    if (m_pwNameButton != nullptr)
        PlaceNameButton();
    const int W = area.width();
    // The editor width beside a slider or wheel is a third of the area, held between 100 and 140
    // scaled pixels and never wider than the area. At scale 1, 360 gives 120, 600 gives 140 and 80
    // gives 80.
    const int E = std::min(W, std::max(scaled(100), std::min(scaled(140), W / 3)));
    QWidget* pSide = m_pwSlider != nullptr ? static_cast<QWidget*>(m_pwSlider) : m_pwThumbWheel;
    if (m_pwWidget != nullptr)
    {
        QRect rcEditor = area;
        // QRect's right edge is inclusive, hence the + 1 for a width of exactly E. Without a
        // slider or wheel the editor keeps the whole area.
        if (pSide != nullptr)
            rcEditor.setLeft(area.right() - E + 1);
        if (m_pwVarianceButton != nullptr)
            rcEditor.setRight(area.right() - scaled(20) - 4);
        m_pwWidget->setGeometry(rcEditor);
        // A property with a value but no variance is locked in variance mode, as there is nothing
        // to edit; a variance-only one stays editable.
        m_pwWidget->setEnabled(!bOff && bEnabledA &&
                               !(s_bVarianceMode && A->m_bHasValue && m_pwVarianceButton == nullptr));
        m_pwWidget->show();
    }
    if (pSide != nullptr)
    {
        QRect rcSide = area;
        rcSide.setRight(area.right() - E - 4);
        if (pSide == m_pwThumbWheel)
            rcSide.adjust(0, 4, 0, -4);
        pSide->setGeometry(rcSide);
        // Hidden when too little room is left. At scale 1 an area of 119 leaves 99, less than the
        // editor's 100, and hides it; 120 shows it 16 pixels wide after the gap of 4.
        pSide->setVisible(!s_bVarianceMode && !(W - scaled(20) < E));
        pSide->setEnabled(bEnabledA && !s_bVarianceMode && !bOff);
    }
    if (m_pwVarianceButton != nullptr)
    {
        QRect rc = area;
        rc.setLeft(area.right() - scaled(20) + 1);
        m_pwVarianceButton->setGeometry(rc);
        m_pwVarianceButton->setEnabled(bEnabledA && !bOff);
        m_pwVarianceButton->show();
    }
    const int nValueWidth = CScrollableToolbox::s_nValueWidth;
    // With a spin box the extra buttons stand in a column measured from the row's right edge;
    // without one they start right after the label column.
    const int nSlot1 = m_pwWidget != nullptr
                           ? m_rcItem.right() - CScrollableToolbox::s_nMaxIndent - nValueWidth + 3
                           : CScrollableToolbox::s_nLabelWidth + 5;
    // One slot is about half the value width, so two curve buttons fit side by side.
    auto slotRect = [&](int nLeft) {
        QRect rc;
        rc.setCoords(nLeft, m_rcItem.top() + 2, nLeft + nValueWidth / 2 - 4, m_rcItem.bottom() - 1);
        return rc;
    };
    const bool bCurvesEnabled = bEnabledA && !s_bVarianceMode && !bOff;
    if (m_pwRandomizeButton != nullptr)
    {
        m_pwRandomizeButton->setGeometry(slotRect(nSlot1));
        m_pwRandomizeButton->setEnabled(bEnabledA && !s_bVarianceMode);
        m_pwRandomizeButton->show();
    }
    if (m_pwParentCurveButton != nullptr)
    {
        m_pwParentCurveButton->setGeometry(slotRect(nSlot1));
        m_pwParentCurveButton->setEnabled(bCurvesEnabled);
        // The randomize button occupies the same slot, so its presence hides both curve buttons.
        m_pwParentCurveButton->setVisible(!s_bVarianceMode && m_pwRandomizeButton == nullptr);
    }
    if (m_pwProfileCurveButton != nullptr)
    {
        // The profile button moves to the second slot only when a parent curve button holds the
        // first.
        m_pwProfileCurveButton->setGeometry(
            slotRect(m_pwParentCurveButton != nullptr ? nSlot1 + nValueWidth / 2 - 1 : nSlot1));
        m_pwProfileCurveButton->setEnabled(bCurvesEnabled);
        m_pwProfileCurveButton->setVisible(!s_bVarianceMode && m_pwRandomizeButton == nullptr);
    }
    // Each lower() call sends its widget to the bottom of the stack, so the last entry of
    // RowWidgets ends up lowest.
    for (QWidget* pWidget : RowWidgets())
        if (pWidget != nullptr)
            pWidget->lower();

    if (bForce)
        Fill();
    // Cleared last, after the setters in Fill: their change signals must not come back through the
    // slots as edits.
    m_bUpdating = false;
}

// Runs only from BuildWidgets, which has already checked that the front property is a curve; the
// cast result is used here without a test.
void CStiSpline::Fill()
{
    CSplineProperty* A = AsCurve(m_vProperties.front());
    bool bValueDiffers = false, bVarianceDiffers = false, bParentDiffers = false, bProfileDiffers = false;
    for (LumProperty* pProperty : m_vProperties)
    {
        CSplineProperty* B = AsCurve(pProperty);
        if (B == nullptr || B == A)
            continue;
        // Comparing with the first property is enough: if none differs from it, all are equal.
        // Values 2, 2, 5 set the flag at the third.
        bValueDiffers = bValueDiffers || (A->m_bHasValue && B->m_fValue != A->m_fValue);
        bVarianceDiffers = bVarianceDiffers || (A->m_bHasVariance && B->m_fVariance != A->m_fVariance);
        if (A->m_bHasParentCurves)
        {
            // Both Ensure calls come before the access to element 0, which needs a list that is
            // not empty.
            A->EnsureListCurve();
            B->EnsureListCurve();
            bParentDiffers = bParentDiffers || !A->m_vecParentCurves[0].IsSameShape(B->m_vecParentCurves[0]);
        }
        if (A->m_bHasProfileCurve)
        {
            A->EnsureCurve();
            B->EnsureCurve();
            bProfileDiffers = bProfileDiffers || !A->m_pProfileCurve->IsSameShape(*B->m_pProfileCurve);
        }
    }
    const QString font = QString::asprintf("font-size:%dpx; ", static_cast<int>(9.0f * CScrollableToolbox::DisplayScale() + 0.5f));
    auto* pSpin = qobject_cast<CDoubleSpinBox*>(m_pwWidget);
    // Here the spin box carries the variance and the button swaps roles, showing "#" with the
    // value in its tool tip. A value-only row in variance mode takes the other branch and still
    // shows its value.
    if ((s_bVarianceMode && m_pwVarianceButton != nullptr) || !A->m_bHasValue)
    {
        if (pSpin != nullptr)
        {
            pSpin->setValue(A->m_fVariance);
            QString style;
            // The mixed colour wins over the tint for a variance that is not zero. The tint is
            // left out for variance-only properties.
            if (bVarianceDiffers)
                style = Rgb(80, 110, 105);
            else if (A->m_bHasValue && A->m_fVariance != 0.0f)
                style = Rgb(181, 108, 136);
            style += QStringLiteral("background-image:url('") +
                     IconPath("VarianceIcon.png") +
                     QStringLiteral("'); background-position:left; background-repeat:no-repeat; padding-left:12px;");
            pSpin->setStyleSheet(style);
        }
        if (m_pwVarianceButton != nullptr)
        {
            m_pwVarianceButton->setText(QStringLiteral("#"));
            m_pwVarianceButton->setToolTip(QString::number(A->m_fValue, 'g', 6));
            m_pwVarianceButton->setStyleSheet((bValueDiffers ? Rgb(210, 210, 210) : QString()) + font +
                                              QStringLiteral("font-size:7.5pt;"));
        }
    }
    else
    {
        // The slider is hidden in variance mode, so it is not loaded then.
        if (!s_bVarianceMode)
            SetSliderFromProperty(A, m_pwSlider);
        if (pSpin != nullptr)
        {
            pSpin->setValue(A->m_bInteger ? static_cast<double>(LumSaturateInt(A->m_fValue)) : A->m_fValue);
            const bool bNode = dynamic_cast<CNode*>(A->GetContainer()) != nullptr;
            // Mixed values come first, then the tint for node values other than zero. The last
            // case sets an empty style to remove a colour left by an earlier fill.
            if (bValueDiffers)
                pSpin->setStyleSheet(MixedStyle(pSpin));
            else if (bNode && A->m_fValue != 0.0f)
                pSpin->setStyleSheet(Rgb(86, 96, 90));
            else
                pSpin->setStyleSheet(QString());
        }
        if (m_pwVarianceButton != nullptr)
        {
            m_pwVarianceButton->setText(VarianceSummary(A->m_fVariance));
            QString style;
            if (bVarianceDiffers)
                style = Rgb(80, 110, 105);
            else if (A->m_fVariance != 0.0f)
                style = Rgb(181, 108, 136);
            m_pwVarianceButton->setStyleSheet(style + QStringLiteral("font-size:7.5pt;") + font);
            m_pwVarianceButton->setToolTip(QString::number(A->m_fVariance, 'g', 6));
        }
    }
    if (m_pwThumbWheel != nullptr)
        m_pwThumbWheel->Reset();
    if (m_pwParentCurveButton != nullptr)
        m_pwParentCurveButton->SetSplines(m_vProperties, false, bParentDiffers);
    if (m_pwProfileCurveButton != nullptr)
        m_pwProfileCurveButton->SetSplines(m_vProperties, true, bProfileDiffers);
    if (m_pwEnableCheckBox != nullptr)
        m_pwEnableCheckBox->setChecked(A->m_bEnabled);
    if (m_pwEnabledCombo != nullptr)
    {
        // An index of -1 would leave the combo with no selection, so the property itself is first
        // set to 0, the Gen entry.
        if (A->m_nEnabledCombo == -1)
            A->SetEnabledCombo(0);
        m_pwEnabledCombo->setCurrentIndex(A->m_nEnabledCombo);
    }
}

// Makes all bound curves equal to the number in the box. It runs when typing ends and, through
// ValueChanged, on each change during a spin gesture.
void CStiSpline::EditingFinished()
{
    auto* pSpin = qobject_cast<CDoubleSpinBox*>(m_pwWidget);
    if (m_bUpdating || pSpin == nullptr || m_vProperties.empty())
        return;
    // A copy, so the loop keeps its list even if an edit call rebinds the row. The other slots
    // copy for the same reason.
    const std::vector<LumProperty*> vProperties = m_vProperties;
    CSplineProperty* A = AsCurve(vProperties.front());
    if (A == nullptr)
        return;
    const float v = static_cast<float>(pSpin->value());
    const bool bVariance = s_bVarianceMode || !A->m_bHasValue;
    // During a gesture StartSpin has already recorded the undo, so a whole drag stays one step.
    // Otherwise it is recorded before the field is written.
    if (!m_bSpinning)
        AddUndo(A, "property change");
    float& fField = bVariance ? A->m_fVariance : A->m_fValue;
    if (fField != v)
    {
        fField = v;
        A->OnEdited();
    }
    // setValue can emit valueChanged, which during a gesture would lead through ValueChanged back
    // into this method; the flag stops that.
    m_bUpdating = true;
    pSpin->setValue(bVariance ? A->m_fVariance : A->m_fValue);
    if (!bVariance)
        SetSliderFromProperty(A, m_pwSlider);
    m_bUpdating = false;
    for (size_t i = 1; i < vProperties.size(); ++i)
    {
        CSplineProperty* B = AsCurve(vProperties[i]);
        if (B == nullptr)
            continue;
        if (!m_bSpinning)
            AddUndo(B, "property change");
        float& fOther = bVariance ? B->m_fVariance : B->m_fValue;
        // Taken from the first curve's field and not from the typed number, so if OnEdited
        // adjusted the field the others follow the adjusted value.
        const float fWanted = bVariance ? A->m_fVariance : A->m_fValue;
        if (fOther != fWanted)
        {
            fOther = fWanted;
            B->OnEdited();
        }
    }
    RequestUpdate();
    RequestRefresh(false, false);
}

// SetPropertyFromSlider does the conversion for each property; the box then shows the result of
// the last one.
void CStiSpline::SlotSliderMoved(int)
{
    if (m_bUpdating || m_pwSlider == nullptr)
        return;
    float fLast = 0.0f;
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
        fLast = SetPropertyFromSlider(pProperty, m_pwSlider);
    if (auto* pSpin = qobject_cast<CDoubleSpinBox*>(m_pwWidget))
    {
        m_bUpdating = true;
        pSpin->setValue(fLast);
        m_bUpdating = false;
    }
}

// Moves each value by the same amount, so differences survive: with 50 pixels of travel, real
// values 1 and 3 become 1.5 and 3.5. The spin box, in contrast, makes all values equal.
void CStiSpline::SlotThumbWheelMoved(int nDelta)
{
    if (m_bUpdating || m_pwThumbWheel == nullptr)
        return;
    const int nSteps = m_pwThumbWheel->m_nSteps;
    bool bIntegerWithoutStep = false;
    CSplineProperty* pLast = nullptr;
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        CSplineProperty* pCurve = AsCurve(pProperty);
        if (pCurve == nullptr)
            continue;
        const float fOld = pCurve->m_fValue;
        if (pCurve->m_bInteger)
        {
            // Integers move only by whole wheel steps. A move that completes none leaves the value
            // alone and, below, skips the box update and refresh.
            if (nSteps == 0)
            {
                bIntegerWithoutStep = true;
                continue;
            }
            pCurve->m_fValue += static_cast<float>(nSteps);
        }
        else
        {
            // One pixel is 0.01, so 25 pixels add 0.25, or 2.5 with Shift, whose factor of 10 is
            // already in nDelta.
            pCurve->m_fValue += static_cast<float>(nDelta) / 100.0f;
        }
        if (pCurve->m_fValue != fOld)
            pCurve->OnEdited();
        pLast = pCurve;
    }
    if (bIntegerWithoutStep || pLast == nullptr)
        return;
    if (auto* pSpin = qobject_cast<CDoubleSpinBox*>(m_pwWidget))
    {
        // Without the flag this setValue would run EditingFinished in the middle of the gesture
        // and copy one value over all curves, losing their differences.
        m_bUpdating = true;
        pSpin->setValue(pLast->m_fValue);
        m_bUpdating = false;
    }
    RequestUpdate();
    RequestRefresh(false, false);
}

// All curve rows share the one popup, which is kept after first use and pointed at this row's
// properties at the cursor.
void CStiSpline::ValueVariance()
{
    if (m_bUpdating)
        return;
    if (g_pVarianceSettingsPopup == nullptr)
        g_pVarianceSettingsPopup = new CVarianceSettingsDialog();
    g_pVarianceSettingsPopup->EditProperties(m_vProperties, QCursor::pos());
}

void CStiSpline::ParentCurve()
{
    OpenCurveEditor(1, m_pwParentCurveButton);
}

void CStiSpline::ProfileCurve()
{
    OpenCurveEditor(2, m_pwProfileCurveButton);
}

// Mode 1 edits the parent curves and mode 2 the profile curve. Nothing opens if the application
// object is not a CShellWindow. The editor is placed at the button's top right corner in screen
// coordinates.
void CStiSpline::OpenCurveEditor(int nMode, QWidget* pButton)
{
    auto* pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    if (m_bUpdating || pWindow == nullptr || pButton == nullptr)
        return;
    pWindow->ShowCurveEditor(m_vProperties, nMode, pButton->mapToGlobal(pButton->rect().topRight()), 0.0f, 1.0f, -1);
}

// Writes the state to all bound curves, including those that already had it, each with its own
// undo record.
void CStiSpline::Enable(bool bState)
{
    if (m_bUpdating)
        return;
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
        if (CSplineProperty* pCurve = AsCurve(pProperty))
        {
            AddUndo(pCurve, "property change");
            pCurve->m_bEnabled = bState;
            pCurve->OnEdited();
        }
    RequestRefresh(false, false);
}

void CStiSpline::SlotEnabledComboChanged(int nIndex)
{
    if (m_bUpdating)
        return;
    const std::vector<LumProperty*> vProperties = m_vProperties;
    // Bound curves without the combo keep their state.
    for (LumProperty* pProperty : vProperties)
        if (CSplineProperty* pCurve = AsCurve(pProperty))
            if (pCurve->m_bHasEnabledCombo)
            {
                AddUndo(pCurve, "property change");
                pCurve->SetEnabledCombo(nIndex);
            }
}

void CStiSpline::Randomize()
{
    if (m_bUpdating)
        return;
    // Drawn once before the loop, so all bound curves receive the same seed.
    const int r = SylvaRand();
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
        if (CSplineProperty* pCurve = AsCurve(pProperty))
        {
            AddUndo(pCurve, "randomize");
            // A draw of 65000 becomes 5000. Results stay below 30000, which a float holds exactly.
            pCurve->m_fValue = static_cast<float>(r % 30000);
            pCurve->OnEdited();
        }
    RequestRefresh(false, false);
    RequestUpdate();
}

// The owner is either a generator or a node that leads to one; with neither, the click does
// nothing.
void CStiSpline::NameClick()
{
    if (m_bUpdating || m_vProperties.empty() || AsCurve(m_vProperties.front()) == nullptr)
        return;
    LumPropertyContainer* pOwner = m_vProperties.front()->GetContainer();
    CGenerator* pGenerator = dynamic_cast<CGenerator*>(pOwner);
    if (pGenerator == nullptr)
        if (auto* pNode = dynamic_cast<CNode*>(pOwner))
            pGenerator = pNode->GetGenerator();
    // Looks up the full label, not the button text, which may be shortened.
    if (pGenerator != nullptr)
        pGenerator->SelectForceByName(m_strLabel.toStdString());
}
