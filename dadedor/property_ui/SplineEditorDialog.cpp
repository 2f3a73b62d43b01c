/*
 * Runs the curve editing dialog: it builds the form, loads one or more curve properties into it
 * and passes edits back to them. EditProperties fills the controls from the first property and
 * binds the embedded editor to it; the editor answers through RecordCurveUndo, OnCurveChanged and
 * SetCoordinateFields, and OnCurveChanged copies the result to the other properties. Which curve
 * of a property is meant depends on m_bProfileCurve and the editor's parent level, and EditedCurve
 * resolves the two. m_bUpdating is up while the code itself fills controls, so that the slots
 * testing it do not take those changes for user edits. The property pointers are not owned: they
 * are dropped when the window is deactivated or one of the properties is destroyed.
 */
#include "dadedor/property_ui/SplineEditorDialog.h"

#include <algorithm>

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/BezierSplineEditor.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/property_ui/PropertyWatch.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// One row of the preset list. The pointers refer to string literals, so nothing has to be freed.
struct SPresetEntry
{
    const char* m_pszText;
    const char* m_pszIcon;  // a Qt resource, or null
};

// Index = preset code of LumBezierSpline::SetPreset.
const SPresetEntry kPresets[] = {
    {"", nullptr},
    {"Max", ":/PRESET_MAX"},
    {"Min", ":/PRESET_MIN"},
    {"Half", nullptr},
    {"Linear growth", ":/PRESET_LINEAR_GROWTH"},
    {"Linear decay", ":/PRESET_LINEAR_DECAY"},
    {"Exp growth", ":/PRESET_EXP_GROWTH"},
    {"Exp decay", ":/PRESET_EXP_DECAY"},
    {"Rise", ":/PRESET_RISE"},
    {"Droop", ":/PRESET_DROOP"},
    {"Round", ":/PRESET_ROUND"},
    {"Bell", ":/PRESET_BELL"},
    {"S-Curve", ":/PRESET_S_CURVE"},
    {"Conical", ":/PRESET_CONICAL"},
    {"Fade in/out", ":/PRESET_FADE_IN_OUT"},
    {"Season - blossom", nullptr},
    {"Season - spring", nullptr},
    {"Season - summer", nullptr},
    {"Season - transition to autumn", nullptr},
    {"Season - autumn", nullptr},
    {"Season - dead", nullptr},
    {"Resolution - standard", nullptr},
    {"Resolution - aggressive", nullptr},
    {"Resolution - draft knockout", nullptr},
};

// Callers test the result for null before using it.
LumSysApp* App()
{
    return LumSysApp::GetInstance();
}

// The trailing slash is needed because callers append bare file names. Without an application
// object the path starts at "/../app_data".
QString ImageFolder()
{
    LumSysApp* pApp = App();
    return QString::fromStdString((pApp != nullptr ? pApp->GetApplicationFolder() : std::string()) +
                                  "/../app_data/Property Bar/");
}

// Null when the container is not a generator. Unlike OwningModel, this does not accept a null
// property.
CGenerator* OwningGenerator(const CSplineProperty* pProperty)
{
    return dynamic_cast<CGenerator*>(pProperty->GetContainer());
}

// The tree model of the property's generator or node; null otherwise.
CTreeModel* OwningModel(const CSplineProperty* pProperty)
{
    if (pProperty == nullptr)
        return nullptr;
    LumPropertyContainer* pOwner = pProperty->GetContainer();
    if (auto* pGenerator = dynamic_cast<CGenerator*>(pOwner))
        return pGenerator->m_pModel;
    // A node has no model of its own here; it is reached through its generator, which may be null.
    if (auto* pNode = dynamic_cast<CNode*>(pOwner))
        return pNode->GetGenerator() != nullptr ? pNode->GetGenerator()->m_pModel : nullptr;
    return nullptr;
}

} // namespace

// The preset pictures live in the window layer's static library: register them once.
static void InitPresetPictures()
{
    // The macro declares an external function, so it must be expanded outside any namespace. That
    // is why this function is static at file scope and not in the unnamed namespace above.
    Q_INIT_RESOURCE(CurvePresets);
}

CSplineEditorDialog::CSplineEditorDialog(QWidget* pParent) : CClickAwayDialog(pParent)
{
    // Has to come before BuildForm, which creates the icons from the ":/PRESET_..." paths.
    InitPresetPictures();
    BuildForm();
    hide();
    setFocusPolicy(Qt::StrongFocus);
    m_pwEditor->m_pDialog = this;
    // Connected only after the form is filled: adding the first preset item makes it current and
    // emits currentIndexChanged, which would otherwise run Preset on an empty dialog.
    Connect();
    m_pwPin->setChecked(false);
    // The dying property is compared by address and not used. One match drops the whole set, since
    // the edits are applied to all the properties together.
    m_nWatchId = AddPropertyDestructionListener([this](LumProperty* pProperty) {
        if (std::find(m_vProperties.begin(), m_vProperties.end(), pProperty) != m_vProperties.end())
            DropProperties();
    });
    m_bUpdating = false;
}

CSplineEditorDialog::~CSplineEditorDialog()
{
    // The listener captures this, so it must be gone before the dialog is.
    RemovePropertyDestructionListener(m_nWatchId);
    // The timer is a child of the dialog. Deleting it here also takes it off the parent's child
    // list, so it is not deleted twice; null is fine when no wind curve was ever shown.
    delete m_pWindTimer;
}

void CSplineEditorDialog::BuildForm()
{
    setObjectName(QStringLiteral("SplineEditorDialog"));
    setWindowTitle(QStringLiteral("Form"));
    resize(538, 332);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setObjectName(QStringLiteral("verticalLayout"));
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 4, 4, 4);
    auto* pRow = new QHBoxLayout();
    pRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    pRow->setSpacing(4);
    pLayout->addLayout(pRow);

    const QString folder = ImageFolder();
    m_pParentLabel = new QLabel(this);
    m_pParentLabel->setObjectName(QStringLiteral("m_pParentLabel"));
    m_pParentLabel->setToolTip(QStringLiteral("Parent level"));
    m_pParentLabel->setText(QString());
    m_pParentLabel->setPixmap(QPixmap(folder + QStringLiteral("ParentCurve.png")));
    m_pParentLabel->setScaledContents(true);
    m_pwParent = new CNoWheelComboBox(this);
    m_pwParent->setObjectName(QStringLiteral("m_pwParent"));
    m_pwParent->setToolTip(QStringLiteral("Parent level"));
    m_pwParent->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_pDraw = new QPushButton(QStringLiteral("Draw"), this);
    m_pDraw->setObjectName(QStringLiteral("m_pDraw"));
    m_pDraw->setCheckable(true);
    m_pwPresets = new CNoWheelComboBox(this);
    m_pwPresets->setObjectName(QStringLiteral("m_pwPresets"));
    m_pwPresets->setToolTip(QStringLiteral("Set curve to preset"));
    m_pwPresets->setMaxVisibleItems(40);
    // The closed box takes its width from the minimum length and the icon, so a long name such as
    // "Season - transition to autumn" does not stretch the row.
    m_pwPresets->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Room for the icon of the resting entry, which has no text.
    m_pwPresets->setMinimumContentsLength(1);
    m_pwPresets->setIconSize(QSize(24, 16));
    m_pwPresets->setEditable(false);
    // The whole table is added in order, the empty entry 0 included, so an item's index is its
    // preset code. Preset hands that index straight to SetPreset; skipping or sorting entries
    // would select the wrong shapes.
    for (int i = 0; i < static_cast<int>(sizeof(kPresets) / sizeof(kPresets[0])); ++i)
    {
        const SPresetEntry& entry = kPresets[i];
        const QIcon icon = i == 0 ? QIcon(folder + QStringLiteral("Presets.png"))
                                  : entry.m_pszIcon != nullptr ? QIcon(QString::fromLatin1(entry.m_pszIcon)) : QIcon();
        m_pwPresets->addItem(icon, QString::fromLatin1(entry.m_pszText));
    }
    label_3 = new QLabel(QStringLiteral(" X"), this);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_4 = new QLabel(QStringLiteral(" Y"), this);
    label_4->setObjectName(QStringLiteral("label_4"));
    // The range is far wider than 0..1 because X is shown between m_fXMin and m_fXMax and Y in the
    // property's displayed units.
    for (CDoubleSpinBox** ppBox : {&m_pwX, &m_pwY})
    {
        *ppBox = new CDoubleSpinBox(this);
        (*ppBox)->setDecimals(3);
        (*ppBox)->setRange(-10000000.0, 10000000.0);
        (*ppBox)->setSingleStep(0.001);
    }
    m_pwX->setObjectName(QStringLiteral("m_pwX"));
    m_pwY->setObjectName(QStringLiteral("m_pwY"));
    m_pwPin = new QPushButton(this);
    m_pwPin->setObjectName(QStringLiteral("m_pwPin"));
    m_pwPin->setCheckable(true);
    m_pwPin->setIcon(QIcon(folder + QStringLiteral("pin.png")));
    m_pwPin->setToolTip(QStringLiteral("Pin this curve editor so it doesn't go away."));

    pRow->addWidget(m_pParentLabel);
    pRow->addWidget(m_pwParent);
    pRow->addWidget(m_pDraw);
    pRow->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pRow->addWidget(m_pwPresets);
    pRow->addWidget(label_3);
    pRow->addWidget(m_pwX);
    pRow->addWidget(label_4);
    pRow->addWidget(m_pwY);
    pRow->addWidget(m_pwPin);

    m_pwEditor = new CBezierSplineEditor(this);
    m_pwEditor->setObjectName(QStringLiteral("m_pwEditor"));
    m_pwEditor->setMinimumSize(100, 100);
    // The editor has the only stretch factor in this layout, so extra window height goes to it and
    // not to the control row.
    pLayout->addWidget(m_pwEditor, 1);
}

void CSplineEditorDialog::Connect()
{
    connect(m_pwParent, SIGNAL(currentIndexChanged(int)), this, SLOT(Parent(int)));
    connect(m_pwPresets, SIGNAL(currentIndexChanged(int)), this, SLOT(Preset(int)));
    // StartSpin and EndSpin bracket a spin gesture, so the valueChanged signals between them share
    // one undo step. valueChanged also fires when code calls setValue, hence the m_bUpdating test
    // in its slot.
    for (CDoubleSpinBox* pBox : {m_pwX, m_pwY})
    {
        connect(pBox, SIGNAL(editingFinished()), this, SLOT(XYEditingFinished()));
        connect(pBox, SIGNAL(StartSpin()), this, SLOT(XYStartScroll()));
        connect(pBox, SIGNAL(valueChanged(double)), this, SLOT(XYValueChanged(double)));
        connect(pBox, SIGNAL(EndSpin()), this, SLOT(EndScroll()));
    }
    // clicked is not emitted by setChecked, so Pin can set the button without calling itself.
    // toggled on the next line is, which is why ShowDrawState blocks the button's signals.
    connect(m_pwPin, SIGNAL(clicked()), this, SLOT(Pin()));
    connect(m_pDraw, SIGNAL(toggled(bool)), this, SLOT(ToggledDraw(bool)));
}

// Creates the curve when it does not exist yet, so even a caller that just wants to read may grow
// the property. At parent level 2 it ensures three curves and returns the one at index 2.
LumBezierSpline& CSplineEditorDialog::EditedCurve(CSplineProperty* pProperty)
{
    if (m_bProfileCurve)
    {
        pProperty->EnsureCurve();
        return *pProperty->m_pProfileCurve;
    }
    const int nLevel = std::max(0, m_pwEditor->m_nParentLevel);
    pProperty->EnsureCurveCount(nLevel + 1);
    return pProperty->m_vecParentCurves[static_cast<size_t>(nLevel)];
}

// Shows the frozen state of the first property's edited curve. Signals are blocked because
// ToggledDraw would otherwise record an undo step and reload the editor for a change the user did
// not make.
void CSplineEditorDialog::ShowDrawState()
{
    const bool bBlocked = m_pDraw->blockSignals(true);
    // The two kind flags are tested before EditedCurve is called, which would create a curve in a
    // property that has neither kind.
    m_pDraw->setChecked(!m_vProperties.empty() && (m_vProperties.front()->m_bHasParentCurves ||
                                                   m_vProperties.front()->m_bHasProfileCurve) &&
                        EditedCurve(m_vProperties.front()).IsFrozen());
    m_pDraw->blockSignals(bBlocked);
}

// The pin button is not in the list, so a disabled dialog can still be pinned or unpinned. With
// bWithDraw false the Draw button keeps its current state.
void CSplineEditorDialog::SetControlsEnabled(bool bEnabled, bool bWithDraw)
{
    for (QWidget* pWidget : std::initializer_list<QWidget*>{m_pwParent, m_pwPresets, m_pwX, m_pwY, m_pwEditor,
                                                            m_pParentLabel, label_3, label_4})
        pWidget->setEnabled(bEnabled);
    if (bWithDraw)
        m_pDraw->setEnabled(bEnabled);
}

// Returns the number of parent levels to offer, at least 1. Names and change marks are filled for
// a single property only; for several the longest ancestor chain counts, so chains of 2 and 4 give
// 4 levels without names.
int CSplineEditorDialog::CollectParentLevels(const std::vector<CSplineProperty*>& vProperties,
                                             std::vector<std::string>& vNames, std::vector<bool>& vChanged)
{
    vNames.clear();
    vChanged.clear();
    if (vProperties.size() == 1)
    {
        CSplineProperty* pProperty = vProperties.front();
        CGenerator* pGenerator = OwningGenerator(pProperty);
        if (pGenerator == nullptr || pGenerator->m_pModel == nullptr)
            return 1;
        std::vector<CGenerator*> vAncestors;
        pGenerator->m_pModel->GetAncestorGenerators(pGenerator, vAncestors);
        // A dashed property skips its first ancestor, so curve 0 belongs to the second: ancestors
        // A, B, C give the two levels B and C.
        if (pProperty->m_bDashed && !vAncestors.empty())
            vAncestors.erase(vAncestors.begin());
        for (size_t k = 0; k < vAncestors.size(); ++k)
        {
            vNames.push_back(vAncestors[k]->GetName());
            // A level whose curve has not been created yet counts as unchanged.
            vChanged.push_back(pProperty->m_vecParentCurves.size() > k &&
                               !pProperty->m_vecParentCurves[k].IsConstantOne());
        }
        return std::max(1, static_cast<int>(vAncestors.size()));
    }
    int nLevels = 1;
    for (CSplineProperty* pProperty : vProperties)
        if (CGenerator* pGenerator = OwningGenerator(pProperty))
            if (pGenerator->m_pModel != nullptr)
            {
                std::vector<CGenerator*> vAncestors;
                pGenerator->m_pModel->GetAncestorGenerators(pGenerator, vAncestors);
                nLevels = std::max(nLevels, static_cast<int>(vAncestors.size()));
            }
    return nLevels;
}

// Loads the given properties and shows the dialog. Entries that are not curve properties are
// ignored, and an empty result leaves the editor unbound with the controls disabled. The position
// is used only while the dialog is not pinned, nLevel only in mode 1.
void CSplineEditorDialog::EditProperties(const std::vector<LumProperty*>& vGiven, int nMode, const QPoint& position,
                                         float fXMin, float fXMax, int nLevel)
{
    if (m_bUpdating)
        return;
    // A timer left from the previous property is stopped first; the end of this function starts it
    // again if the new one is a wind curve.
    if (m_pWindTimer != nullptr)
        m_pWindTimer->stop();
    m_bAnimateWind = false;
    m_bUpdating = true;
    m_fXMin = fXMin;
    m_fXMax = fXMax;

    // The callers' order, the first selected object's first, each property once.
    std::vector<CSplineProperty*> vNew;
    for (LumProperty* pGiven : vGiven)
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(pGiven))
            if (std::find(vNew.begin(), vNew.end(), pCurve) == vNew.end())
                vNew.push_back(pCurve);
    // Gives all the properties as many parent curves as the longest has, so that a level index
    // exists in each: counts of 1 and 3 both become 3.
    size_t nLongest = 0;
    for (CSplineProperty* pCurve : vNew)
        nLongest = std::max(nLongest, pCurve->m_vecParentCurves.size());
    for (CSplineProperty* pCurve : vNew)
        pCurve->EnsureCurveCount(static_cast<int>(nLongest));

    std::vector<std::string> vNames;
    std::vector<bool> vChanged;
    const int nLevels = CollectParentLevels(vNew, vNames, vChanged);
    CTreeModel* pModel = vNew.empty() ? nullptr : OwningModel(vNew.front());
    m_pwEditor->m_fResolution = pModel != nullptr ? pModel->GetResolutionLevel() : 0.0f;
    // Mode 1 asks for the parent curves and mode 2 for the own curve; another value keeps the kind
    // shown last.
    if (nMode == 1)
        m_bProfileCurve = false;
    else if (nMode == 2)
        m_bProfileCurve = true;

    int nShown = 0;
    if (vNew.empty())
    {
        m_pwEditor->SetProperty(nullptr, m_bProfileCurve, false);
        m_pwEditor->LoadPointsFromCurve();
        m_pwEditor->ZoomToFit(false);
        SetControlsEnabled(false, true);
    }
    else
    {
        SetControlsEnabled(true, true);
        CSplineProperty* pFirst = vNew.front();
        if (!pFirst->m_bHasParentCurves && !pFirst->m_bHasProfileCurve)
        {
            m_pwEditor->SetProperty(nullptr, m_bProfileCurve, false);
            m_pwEditor->LoadPointsFromCurve();
            m_pwEditor->ZoomToFit(false);
        }
        else
        {
            // Falls back to the other kind when the property lacks the requested one. At least one
            // of the two exists in this branch, so the result is a kind it has.
            if (m_bProfileCurve && !pFirst->m_bHasProfileCurve)
                m_bProfileCurve = false;
            else if (!m_bProfileCurve && !pFirst->m_bHasParentCurves)
                m_bProfileCurve = true;
            // Supplies the parent level to open with; without parent curves nShown stays 0.
            if (pFirst->m_bHasParentCurves)
                pFirst->GetFirstShapedCurve(nShown);
            // Reopening the same property with the same kind of curve keeps the current zoom and
            // pan; anything else is fitted to the view.
            const bool bOther = m_pShownProperty != pFirst || m_bShownProfile != m_bProfileCurve;
            m_pShownProperty = pFirst;
            m_bShownProfile = m_bProfileCurve;
            // The order matters: binding does not reload the points, so the load has to follow
            // once both the property and its level are set.
            m_pwEditor->SetProperty(pFirst, m_bProfileCurve, pFirst->m_bDashed);
            m_pwEditor->SetParentLevel(nShown);
            m_pwEditor->LoadPointsFromCurve();
            if (bOther)
                m_pwEditor->ZoomToFit(false);
        }
    }
    m_vProperties = vNew;
    m_pwEditor->update();

    QString title = QStringLiteral("Curve");
    if (vNew.size() >= 2)
        title += QString::asprintf(" - (%d selected)", static_cast<int>(vNew.size()));
    if (!vNew.empty())
    {
        CSplineProperty* pFirst = vNew.front();
        if (vNew.size() < 2)
        {
            LumPropertyContainer* pOwner = pFirst->GetContainer();
            title += QStringLiteral(" - ") + QString::fromStdString(pOwner != nullptr ? pOwner->GetName() : std::string()) +
                     QStringLiteral(".") + QString::fromStdString(pFirst->GetName());
        }
        title += !m_bProfileCurve              ? QStringLiteral(".Parent")
                 : pFirst->m_bDistributionCurve ? QStringLiteral(".Distribution")
                                                : QStringLiteral(".Profile");
        // With several properties the first alone decides whether the wind animation runs.
        m_bAnimateWind = pFirst->m_bWindCurve;
    }
    setWindowTitle(title);
    ShowDrawState();

    // Clearing and refilling the list emits currentIndexChanged several times. m_bUpdating is
    // still up, so Parent ignores these.
    m_pwParent->clear();
    if (!vNew.empty() && !m_bProfileCurve)
    {
        m_pwParent->setEnabled(true);
        m_pParentLabel->setEnabled(true);
        for (int i = 1; i <= nLevels; ++i)
        {
            const size_t k = static_cast<size_t>(i - 1);
            // Levels count from 1 on screen and from 0 in the code. The last character of a named
            // entry is reserved for the change mark, "2 - Branch*" or "2 - Branch ", because
            // MarkParentLevel overwrites it in place.
            if (k < vNames.size())
                m_pwParent->addItem(QString::asprintf(vChanged[k] ? "%d - %s*" : "%d - %s ", i, vNames[k].c_str()));
            else
                m_pwParent->addItem(QString::asprintf("  %d", i));
        }
        if (nShown >= 0 && nShown < nLevels)
            m_pwParent->setCurrentIndex(nShown);
    }
    else
    {
        m_pwParent->setEnabled(false);
        m_pParentLabel->setEnabled(false);
    }
    m_bUpdating = false;
    // Lifts the block that DropProperties puts on a pinned editor.
    m_pwEditor->m_bDisabled = false;

    if (!m_bPinned)
    {
        FinishLayout();
        move(position);
        KeepWidgetOnScreen(this);
    }
    // m_bUpdating must be down by now: the new index has to reach Parent, which ensures the curves
    // and switches the editor to the requested level.
    if (nMode == 1 && nLevel >= 0 && nLevel < nLevels)
        m_pwParent->setCurrentIndex(nLevel);
    showNormal();
    raise();
    activateWindow();
    setFocus();
    if (m_bAnimateWind)
    {
        // Created at the first wind curve and then reused, so the slot is connected once. An
        // interval of 30 ms gives about 33 repaints a second.
        if (m_pWindTimer == nullptr)
        {
            m_pWindTimer = new QTimer(this);
            connect(m_pWindTimer, SIGNAL(timeout()), this, SLOT(UpdateWindStrength()));
        }
        m_pWindTimer->start(30);
    }
}

void CSplineEditorDialog::OnCurveChanged(bool bChanged)
{
    LumSysApp* pApp = App();
    // While mouse button 0 is held and the model is interacting, the copy to the other properties,
    // OnEdited and the refresh requests are all left out.
    if (pApp != nullptr && pApp->IsMouseButtonDown(0) && !m_vProperties.empty())
        if (CTreeModel* pModel = OwningModel(m_vProperties.front()))
            if (pModel->IsInteracting())
                return;
    if (m_vProperties.size() >= 2)
    {
        // The editor works on the first property, so its curve is the source. The loop starts at 1
        // to avoid assigning that curve to itself.
        const LumBezierSpline& shown = EditedCurve(m_vProperties.front());
        for (size_t i = 1; i < m_vProperties.size(); ++i)
            EditedCurve(m_vProperties[i]).Assign(shown);
    }
    for (CSplineProperty* pProperty : m_vProperties)
    {
        pProperty->OnEdited();
        pProperty->GetFloat();
    }
    MarkParentLevel(bChanged);
    ShowDrawState();
    if (pApp != nullptr)
    {
        pApp->RequestUpdate();
        pApp->RequestPropertyBarRefresh(false, false);
    }
}

// Updates the change mark of the shown parent level without refilling the list, so the current
// index stays put and Parent is not triggered.
void CSplineEditorDialog::MarkParentLevel(bool bChanged)
{
    if (m_bProfileCurve)
        return;
    const int nIndex = m_pwEditor->m_nParentLevel;
    if (nIndex < 0 || nIndex >= m_pwParent->count())
        return;
    QString text = m_pwParent->itemText(nIndex);
    // Entries without a name, such as "  2", have no place for a mark; replacing their last
    // character would erase the number.
    if (text.length() <= 1 || !text.contains(QStringLiteral(" - ")))
        return;
    text[text.length() - 1] = bChanged ? QLatin1Char('*') : QLatin1Char(' ');
    m_pwParent->setItemText(nIndex, text);
}

// Ignored while m_bUpdating is up. ApplyFields relies on this: it records its own step before
// raising the flag, so a request made by the editor during the change adds no second one.
void CSplineEditorDialog::RecordCurveUndo()
{
    if (m_bUpdating)
        return;
    if (LumSysApp* pApp = App())
        for (CSplineProperty* pProperty : m_vProperties)
            pApp->AddUndoStep(pProperty->GetContainer(), "curve edit", false);
}

// x arrives in 0..1 and is mapped to the shown range: with 10..30, an x of 0.25 is displayed as
// 15. y is already in displayed units. While ApplyFields runs the call is ignored, so the value
// being entered is not overwritten.
void CSplineEditorDialog::SetCoordinateFields(bool bEnableX, float x, bool bEnableY, float y)
{
    if (m_bUpdating)
        return;
    // setValue emits valueChanged; without the flag it would come back through XYValueChanged as
    // an edit.
    m_bUpdating = true;
    m_pwX->setEnabled(bEnableX);
    m_pwY->setEnabled(bEnableY);
    m_pwX->setValue(m_fXMin + (m_fXMax - m_fXMin) * x);
    m_pwY->setValue(y);
    m_bUpdating = false;
}

// Reverses the mapping of SetCoordinateFields: 15 in a range of 10..30 gives x = 0.25. A range of
// zero width gives 0 instead of a division by zero.
void CSplineEditorDialog::ApplyFields(bool bClampX)
{
    const float fRange = m_fXMax - m_fXMin;
    float x = fRange != 0.0f ? (static_cast<float>(m_pwX->value()) - m_fXMin) / fRange : 0.0f;
    // Values outside the range go to the nearer end: 35 in 10..30 gives 1.25, which becomes 1.
    if (bClampX)
        x = x > 0.0f ? std::min(x, 1.0f) : 0.0f;
    const float y = static_cast<float>(m_pwY->value());
    // A typed value is an edit of its own; a spin gesture recorded at its start.
    if (!m_bSpinning)
        RecordCurveUndo();
    m_bUpdating = true;
    m_pwEditor->SetSelectionPosition(x, y);
    m_pwEditor->update();
    m_bUpdating = false;
}

void CSplineEditorDialog::XYEditingFinished()
{
    if (!m_bUpdating)
        ApplyFields(false);
}

void CSplineEditorDialog::XYValueChanged(double)
{
    if (!m_bUpdating)
        ApplyFields(true);
}

void CSplineEditorDialog::XYStartScroll()
{
    if (m_bUpdating)
        return;
    // The one undo step of the whole gesture. ApplyFields records none while m_bSpinning is set,
    // however many values the spin runs through.
    RecordCurveUndo();
    m_bSpinning = true;
}

void CSplineEditorDialog::EndScroll()
{
    m_bSpinning = false;
}

void CSplineEditorDialog::Preset(int iItem)
{
    // Also stops the reset to entry 0 further down from applying preset 0.
    if (m_bUpdating)
        return;
    RecordCurveUndo();
    m_pwEditor->ClearSelection();
    for (CSplineProperty* pProperty : m_vProperties)
    {
        LumBezierSpline& curve = EditedCurve(pProperty);
        curve.SetFrozen(false);
        curve.SetPreset(iItem);
        pProperty->OnEdited();
        pProperty->GetFloat();
    }
    // The preset unfroze the curves; the button only follows (one undo step for the preset).
    ShowDrawState();
    m_pwEditor->LoadPointsFromCurve();
    m_pwEditor->ZoomToFit(false);
    m_pwEditor->update();
    m_bUpdating = true;
    // Back to the resting entry, so that choosing the same preset again is a change of index and
    // emits the signal.
    m_pwPresets->setCurrentIndex(0);
    m_bUpdating = false;
    // Preset 1, "Max", counts as the unchanged curve, so it clears the mark; other choices set it.
    MarkParentLevel(iItem != 1);
    if (LumSysApp* pApp = App())
    {
        pApp->RequestPropertyBarRefresh(false, false);
        pApp->RequestUpdate();
    }
}

// The index is -1 when the list is emptied, which is not a level. Choosing item 2 ensures three
// curves in all the properties before the editor is switched to that level.
void CSplineEditorDialog::Parent(int iItem)
{
    if (m_bUpdating || iItem < 0)
        return;
    for (CSplineProperty* pProperty : m_vProperties)
        pProperty->EnsureCurveCount(iItem + 1);
    m_pwEditor->SetParentLevel(iItem);
    m_pwEditor->update();
    if (LumSysApp* pApp = App())
    {
        pApp->RequestPropertyBarRefresh(false, false);
        pApp->RequestUpdate();
    }
}

// A pinned dialog stays open when it loses activation, and EditProperties leaves it where it
// stands. The button is set from m_bPinned, so the two cannot drift apart.
void CSplineEditorDialog::Pin()
{
    m_bPinned = !m_bPinned;
    m_pwPin->setChecked(m_bPinned);
    m_bHideOnDeactivate = !m_bPinned;
}

// Timer slot while a wind curve is shown; it only redraws the editor and changes no curve.
void CSplineEditorDialog::UpdateWindStrength()
{
    m_pwEditor->updateGL();
}

// Reached by the user's click alone, as ShowDrawState blocks the signal. The undo step is recorded
// before the flag changes, and the editor reloads afterwards because its working copy was taken
// from the curve in its former state.
void CSplineEditorDialog::ToggledDraw(bool bDraw)
{
    RecordCurveUndo();
    for (CSplineProperty* pProperty : m_vProperties)
        EditedCurve(pProperty).SetFrozen(bDraw);
    m_pwEditor->LoadPointsFromCurve();
    m_pwEditor->ZoomToFit(false);
    m_pwEditor->update();
}

// Can run while one of the properties is being destroyed, so the list is just cleared and nothing
// is read through its pointers.
void CSplineEditorDialog::DropProperties()
{
    if (m_pWindTimer != nullptr)
        m_pWindTimer->stop();
    m_vProperties.clear();
    m_bProfileCurve = false;
    // The editor lets go of the property too: keys and the wheel reach it without a check of
    // the disabled state.
    m_pwEditor->SetProperty(nullptr, false, false);
    // A pinned dialog stays visible but disabled until EditProperties loads something again; an
    // unpinned one is hidden.
    if (m_bPinned)
    {
        m_pwEditor->m_bDisabled = true;
        SetControlsEnabled(false, false);
        setWindowTitle(QStringLiteral("Curve Editor"));
        m_pwEditor->update();
        update();
    }
    else
    {
        hide();
    }
}

bool CSplineEditorDialog::event(QEvent* pEvent)
{
    // Deactivation releases the properties of a pinned dialog too. The base class still gets the
    // event afterwards for its own handling.
    if (pEvent->type() == QEvent::WindowDeactivate)
        DropProperties();
    return CClickAwayDialog::event(pEvent);
}
