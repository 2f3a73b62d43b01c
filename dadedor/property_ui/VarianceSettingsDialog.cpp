/*
 * Builds a popup form and moves values between its widgets and a list of curve properties.
 * EditProperties filters the list, has LoadFromProperties fill the widgets from the first entry,
 * and shows the popup. From then on the widget signals end in ApplyToProperties, which reads the
 * whole form and writes it into the listed properties. While m_bLoading is set, widgets changed by
 * code do not write back; it starts out true, so nothing is written before the first load has
 * finished.
 */
#include "dadedor/property_ui/VarianceSettingsDialog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/ThumbWheel.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSysApp.h"

// Plain pointers to the widgets the dialog reads or listens to, null until Setup has run. The
// widgets belong to their Qt parents, so deleting this struct deletes none of them.
struct CVarianceSettingsDialog::SForm
{
    CThumbWheel* m_pwVarianceWheel = nullptr;
    CDoubleSpinBox* m_pwVariance = nullptr;
    QComboBox* m_pwDistribution = nullptr;
    CClickSlider* m_pwCohesion = nullptr;
    CThumbWheel* m_pwScaleThumbwheel = nullptr;
    CDoubleSpinBox* m_pwCohesionScale = nullptr;
    CThumbWheel* m_pwOffsetThumbwheel = nullptr;
    QDoubleSpinBox* m_pwCohesionOffset = nullptr;

    void Setup(QWidget* pDialog);
};

namespace {

template <class T>
T* Named(T* pWidget, const char* pszName)
{
    pWidget->setObjectName(pszName);
    return pWidget;
}

// Row labels share one width: 60 pixels, or the widest label's when the font needs more.
QLabel* RowLabel(const char* pszText, QWidget* pParent)
{
    auto* pLabel = new QLabel(pszText, pParent);
    // Setup finds the labels to align by this name, so a label created without it, such as
    // "Random", is not widened.
    pLabel->setObjectName("RowLabel");
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pLabel;
}

// A label and one or two widgets; two share the rest of the row equally, a trailing label
// keeps its own width.
QHBoxLayout* Row(QLabel* pLabel, QWidget* pSecond, QWidget* pThird)
{
    auto* pRow = new QHBoxLayout();
    pRow->addWidget(pLabel);
    pRow->addWidget(pSecond, 1);
    if (pThird)
        pRow->addWidget(pThird, qobject_cast<QLabel*>(pThird) ? 0 : 1);
    return pRow;
}

CThumbWheel* Wheel(QWidget* pParent, const char* pszName)
{
    auto* pWheel = Named(new CThumbWheel(pParent), pszName);
    pWheel->setFixedHeight(12);
    return pWheel;
}

} // namespace

void CVarianceSettingsDialog::SForm::Setup(QWidget* pDialog)
{
    if (pDialog->objectName().isEmpty())
        pDialog->setObjectName("CVarianceSettingsDialog");
    pDialog->resize(371, 178);
    pDialog->setWindowTitle("Form");

    auto* pLayout = new QVBoxLayout(pDialog);
    pLayout->setSpacing(3);
    pLayout->setContentsMargins(9, 9, 9, 9);

    m_pwVarianceWheel = Wheel(pDialog, "m_pwVarianceWheel");
    m_pwVariance = Named(new CDoubleSpinBox(pDialog), "m_pwVariance");
    pLayout->addLayout(Row(RowLabel("Variance", pDialog), m_pwVarianceWheel, m_pwVariance));

    m_pwDistribution = Named(new QComboBox(pDialog), "m_pwDistribution");
    // The item index is stored as m_eDistribution, so reordering the items would change the
    // meaning of values already stored.
    m_pwDistribution->addItem("Uniform (random)");
    m_pwDistribution->addItem("Gaussian (bell curve)");
    pLayout->addLayout(Row(RowLabel("Distribution", pDialog), m_pwDistribution, nullptr));

    pLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* pGroup = Named(new QGroupBox("Cohesion", pDialog), "m_pwCohesionGroup");
    auto* pGroupLayout = new QVBoxLayout(pGroup);
    pGroupLayout->setSpacing(3);
    pGroupLayout->setContentsMargins(3, 3, 3, 3);
    m_pwCohesion = Named(new CClickSlider(Qt::Horizontal, pGroup), "m_pwCohesion");
    m_pwCohesion->setRange(0, kCohesionSteps);
    pGroupLayout->addLayout(Row(RowLabel("Cohesive", pGroup), m_pwCohesion, new QLabel("Random", pGroup)));
    m_pwScaleThumbwheel = Wheel(pGroup, "m_pwScaleThumbwheel");
    m_pwCohesionScale = Named(new CDoubleSpinBox(pGroup), "m_pwCohesionScale");
    pGroupLayout->addLayout(Row(RowLabel("Scale", pGroup), m_pwScaleThumbwheel, m_pwCohesionScale));
    m_pwOffsetThumbwheel = Wheel(pGroup, "m_pwOffsetThumbwheel");
    m_pwCohesionOffset = Named(new QDoubleSpinBox(pGroup), "m_pwCohesionOffset");
    pGroupLayout->addLayout(Row(RowLabel("Offset", pGroup), m_pwOffsetThumbwheel, m_pwCohesionOffset));
    pLayout->addWidget(pGroup);

    // The search is recursive and so reaches the rows inside the group box too; it has to come
    // after the last RowLabel call. Size hints of 48 and 72 pixels make the labels 72 wide, 48 and
    // 55 make them 60.
    const QList<QLabel*> labels = pDialog->findChildren<QLabel*>("RowLabel");
    int nWidth = 60;
    for (const QLabel* pLabel : labels)
        nWidth = std::max(nWidth, pLabel->sizeHint().width());
    for (QLabel* pLabel : labels)
        pLabel->setFixedWidth(nWidth);
}

CVarianceSettingsDialog::CVarianceSettingsDialog(QWidget* pParent)
    : CClickAwayDialog(pParent), m_pForm(new SForm)
{
    SForm& f = *m_pForm;
    f.Setup(this);
    setFocusPolicy(Qt::StrongFocus);

    connect(f.m_pwCohesion, &QSlider::valueChanged, this, &CVarianceSettingsDialog::SliderMoved);
    connect(f.m_pwVarianceWheel, &CThumbWheel::SignalValueChanged, this,
            &CVarianceSettingsDialog::SlotVarianceThumbWheelMoved);
    connect(f.m_pwScaleThumbwheel, &CThumbWheel::SignalValueChanged, this,
            &CVarianceSettingsDialog::SlotThumbWheelMoved);
    connect(f.m_pwOffsetThumbwheel, &CThumbWheel::SignalValueChanged, this,
            &CVarianceSettingsDialog::SlotOffsetThumbWheelMoved);
    // The casts give the list a single element type, without which the loop could not deduce it.
    for (QDoubleSpinBox* p : {static_cast<QDoubleSpinBox*>(f.m_pwVariance),
                              static_cast<QDoubleSpinBox*>(f.m_pwCohesionScale), f.m_pwCohesionOffset})
    {
        connect(p, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &CVarianceSettingsDialog::SlotTextChanged);
        connect(p, &QDoubleSpinBox::editingFinished, this, &CVarianceSettingsDialog::SlotTextEdited);
    }
    connect(f.m_pwDistribution, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CVarianceSettingsDialog::SlotDistributionChanged);

    for (CDoubleSpinBox* p : {f.m_pwCohesionScale, f.m_pwVariance})
    {
        p->setSingleStep(0.001);
        p->setDecimals(3);
        // A QDoubleSpinBox starts with the range 0 to 99.99, which would turn a loaded -0.5 into
        // 0. The float limits also keep the later casts to float in range.
        p->setRange(-FLT_MAX, FLT_MAX);
    }
    f.m_pwCohesionOffset->setSingleStep(0.001);
    f.m_pwCohesionOffset->setDecimals(3);
    f.m_pwCohesionOffset->setRange(-FLT_MAX, FLT_MAX);
    f.m_pwVariance->setStyleSheet(QString::asprintf("background-color:rgb(%d,%d,%d);", 181, 108, 136));
}

// Defaulted here and not in the header, because unique_ptr needs the complete SForm to delete it.
CVarianceSettingsDialog::~CVarianceSettingsDialog() = default;

// The scale is inverted and rounded to the nearest step: cohesion 0.25 gives 0.75 * 999 = 749.25,
// so 749. Position 749 read back would be about 0.25025, which is why the exact cohesion is
// remembered at load time.
int CVarianceSettingsDialog::CohesionToSlider(float fCohesion)
{
    return static_cast<int>(std::lround((1.0 - static_cast<double>(fCohesion)) * kCohesionSteps));
}

// Replaces the earlier list, so a call while the popup is open points it at other properties. The
// raw pointers are kept after the popup closes; the properties have to stay alive for as long as a
// widget change can reach ApplyToProperties.
void CVarianceSettingsDialog::EditProperties(const std::vector<LumProperty*>& vecProperties, const QPoint& position)
{
    setWindowTitle("Variance Settings");
    move(position + QPoint(10, 0));
    m_vecCurveProperties.clear();
    // dynamic_cast yields null for other kinds of property and for a null entry, so both are
    // dropped. If nothing remains, the popup still opens, with the contents it had before.
    for (LumProperty* p : vecProperties)
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(p))
            m_vecCurveProperties.push_back(pCurve);
    LoadFromProperties();
    FinishLayout();
    KeepWidgetOnScreen(this);
    showNormal();
    raise();
    activateWindow();
    m_pForm->m_pwVariance->selectAll();
    m_pForm->m_pwVariance->setFocus();
}

// Reads the first property only. The others take over its values at the first change, including
// those of fields the user did not touch.
void CVarianceSettingsDialog::LoadFromProperties()
{
    SForm& f = *m_pForm;
    // Each setter below can emit a change signal; without the flag the first of them would write a
    // half-loaded form back into the properties.
    m_bLoading = true;
    m_bUndoPending = true;
    if (!m_vecCurveProperties.empty())
    {
        const CSplineProperty* p = m_vecCurveProperties.front();
        f.m_pwVariance->setValue(p->m_fVariance);
        f.m_pwCohesion->setValue(CohesionToSlider(p->m_fCohesion));
        f.m_pwCohesionScale->setValue(p->m_fCohesionScale);
        f.m_pwCohesionOffset->setValue(p->m_fCohesionOffset);
        f.m_pwDistribution->setCurrentIndex(p->m_eDistribution);
        // Read back from the widget, not copied from the property, because the box rounds to three
        // decimals: a variance of 0.12345 is shown as 0.123. ApplyToProperties compares with these
        // numbers to see which fields were changed.
        m_loaded.m_dVarianceShown = f.m_pwVariance->value();
        m_loaded.m_nCohesionShown = f.m_pwCohesion->value();
        m_loaded.m_dScaleShown = f.m_pwCohesionScale->value();
        m_loaded.m_dOffsetShown = f.m_pwCohesionOffset->value();
        m_loaded.m_fVariance = p->m_fVariance;
        m_loaded.m_fCohesion = p->m_fCohesion;
        m_loaded.m_fScale = p->m_fCohesionScale;
        m_loaded.m_fOffset = p->m_fCohesionOffset;
    }
    m_bLoading = false;
}

void CVarianceSettingsDialog::ApplyToProperties()
{
    if (m_bLoading)
        return;
    const SForm& f = *m_pForm;
    // A widget still showing what was loaded gives back the exact loaded value.
    const float fVariance = f.m_pwVariance->value() == m_loaded.m_dVarianceShown
                                ? m_loaded.m_fVariance
                                : static_cast<float>(f.m_pwVariance->value());
    const int s = f.m_pwCohesion->value();
    // With cohesion 0.25 loaded at position 749, an unmoved slider returns exactly 0.25, while
    // position 750 gives 1 - 750 / 999, about 0.249.
    const float fCohesion = s == m_loaded.m_nCohesionShown
                                ? m_loaded.m_fCohesion
                                : 1.0f - static_cast<float>(s) / static_cast<float>(kCohesionSteps);
    // Testing doubles for equality works here because both sides come from value() of the same
    // box.
    const float fScale = f.m_pwCohesionScale->value() == m_loaded.m_dScaleShown
                             ? m_loaded.m_fScale
                             : static_cast<float>(f.m_pwCohesionScale->value());
    const float fOffset = f.m_pwCohesionOffset->value() == m_loaded.m_dOffsetShown
                              ? m_loaded.m_fOffset
                              : static_cast<float>(f.m_pwCohesionOffset->value());
    const int d = f.m_pwDistribution->currentIndex();

    LumSysApp* pApp = LumSysApp::GetInstance();
    for (CSplineProperty* p : m_vecCurveProperties)
    {
        // The undo step is requested ahead of the writes below, while the property still has its
        // old values. The flag is cleared only after the loop, so that each property in the list
        // gets its step.
        if (m_bUndoPending && pApp)
            pApp->AddUndoStep(p->GetContainer(), "Variance edit", false);
        if (p->m_fVariance != fVariance)
        {
            p->m_fVariance = fVariance;
            p->OnEdited();
        }
        p->m_fCohesion = fCohesion;
        p->OnEdited();
        p->m_fCohesionScale = fScale;
        p->OnEdited();
        p->m_fCohesionOffset = fOffset;
        p->OnEdited();
        p->m_eDistribution = d;
        // Refreshed after the last field is written, so the container does not work with a partly
        // updated property.
        if (LumPropertyContainer* pContainer = p->GetContainer())
            pContainer->Refresh();
    }
    m_bUndoPending = false;
    // Without an application object the values are still written, just with no undo step and no
    // refresh request.
    if (pApp)
    {
        pApp->RequestPropertyBarRefresh(false, false);
        pApp->RequestUpdate();
    }
}

void CVarianceSettingsDialog::SliderMoved(int)
{
    ApplyToProperties();
}

// One wheel unit is 0.001, the last decimal shown: from 0.5 a delta of 3 leads to 0.503. The flag
// mutes the box's own valueChanged during setValue, leaving one write at the end; it must be
// cleared before that call, which would otherwise return at once.
void CVarianceSettingsDialog::SlotVarianceThumbWheelMoved(int nDelta)
{
    if (m_bLoading)
        return;
    m_bLoading = true;
    QDoubleSpinBox* p = m_pForm->m_pwVariance;
    p->setValue(static_cast<float>(p->value()) + static_cast<float>(nDelta) * 0.001f);
    m_bLoading = false;
    ApplyToProperties();
}

// Steps the cohesion scale in the same way, with no stop at zero: from 0.002 a delta of -5 gives
// -0.003.
void CVarianceSettingsDialog::SlotThumbWheelMoved(int nDelta)
{
    if (m_bLoading)
        return;
    m_bLoading = true;
    QDoubleSpinBox* p = m_pForm->m_pwCohesionScale;
    p->setValue(static_cast<float>(p->value()) + static_cast<float>(nDelta) * 0.001f);
    m_bLoading = false;
    ApplyToProperties();
}

void CVarianceSettingsDialog::SlotOffsetThumbWheelMoved(int nDelta)
{
    if (m_bLoading)
        return;
    // Muted for the same reason as in the variance wheel's slot, so one turn leads to one write.
    m_bLoading = true;
    QDoubleSpinBox* p = m_pForm->m_pwCohesionOffset;
    p->setValue(static_cast<float>(p->value()) + static_cast<float>(nDelta) * 0.001f);
    m_bLoading = false;
    ApplyToProperties();
}

void CVarianceSettingsDialog::SlotTextChanged(double)
{
    if (!m_bLoading)
        ApplyToProperties();
}

void CVarianceSettingsDialog::SlotTextEdited()
{
    if (!m_bLoading)
        ApplyToProperties();
}

// The index passed in is not needed, as ApplyToProperties reads the combo box itself.
void CVarianceSettingsDialog::SlotDistributionChanged(int)
{
    if (!m_bLoading)
        ApplyToProperties();
}
