/*
 * Builds the dialog for editing one map of a material and reports edits to whoever opened it.
 * EditMaterialMap chooses the material and slot, loads the form and connects the receiver. Each
 * user change then sets a bit in m_uiEdited, raises the undo or reload flag where needed and
 * starts a short timer, whose end emits MapEdited for the whole batch. The dialog does not write
 * to the material on its own: ApplyToMaterial puts the edited fields into a map that the caller
 * passes. Losing activation sends a waiting batch and drops the receiver.
 */
#include "dadedor/asset_panes/MapDialog.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/assets/Assets.h"
#include "lumcommon_source/LumImage.h"

namespace {

// One adjustment slider with its label and reset button. The upper end is 10000 for every row, so
// only the lower end is stored.
struct SSliderRow
{
    const char* m_pszName;  // "Brightness": m_pBrightness, m_pBrightnessLabel, ...
    int m_nMinimum;
    int m_nPageStep;
    int m_nReset;
};
// The order is shared with m_apSliders, m_apResets, the slider values of the form and
// SliderFieldBit, and EditMaterialMap enables rows by these indices. A row moved here must move in
// all of them. Minimum and Maximum reset to opposite ends, 0 and 10000, which leaves the full
// range open.
const SSliderRow kSliderRows[8] = {
    {"Brightness", -10000, 1000, 0}, {"Contrast", -10000, 1000, 0}, {"Saturation", -10000, 1000, 0},
    {"Red", -10000, 1000, 0},        {"Green", -10000, 1000, 0},    {"Blue", -10000, 1000, 0},
    {"Minimum", 0, 500, 0},          {"Maximum", 0, 500, 10000},
};

QLabel* RightLabel(QWidget* pParent, const char* pszName)
{
    auto* pLabel = new QLabel(pParent);
    pLabel->setObjectName(QString::fromLatin1(pszName));
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pLabel;
}

QCheckBox* Check(QWidget* pParent, const char* pszName)
{
    auto* pBox = new QCheckBox(pParent);
    pBox->setObjectName(QString::fromLatin1(pszName));
    return pBox;
}

} // namespace

// Creates the widgets with Qt parents, so the dialog's widget tree owns them and the members only
// point into it. The texts are set last because retranslateUi uses these pointers without checking
// them.
void Ui_CMapDialog::setupUi(QWidget* pDialog)
{
    pDialog->setObjectName(QStringLiteral("CMapDialog"));
    pDialog->resize(605, 443);
    verticalLayout_2 = new QVBoxLayout(pDialog);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(4);
    verticalLayout_2->setContentsMargins(4, 4, 4, 4);
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(2);
    gridLayout->setContentsMargins(4, 0, 4, 0);
    label = new QLabel(pDialog);
    label->setObjectName(QStringLiteral("label"));
    gridLayout->addWidget(label, 0, 0);
    m_pFilename = new QLineEdit(pDialog);
    m_pFilename->setObjectName(QStringLiteral("m_pFilename"));
    gridLayout->addWidget(m_pFilename, 0, 1);
    m_pBrowse = new QPushButton(pDialog);
    m_pBrowse->setObjectName(QStringLiteral("m_pBrowse"));
    // Push buttons in a QDialog are auto-default, so Enter in the filename line could otherwise
    // click one of them.
    m_pBrowse->setAutoDefault(false);
    gridLayout->addWidget(m_pBrowse, 0, 2, 1, 2);
    m_pReload = new QPushButton(pDialog);
    m_pReload->setObjectName(QStringLiteral("m_pReload"));
    m_pReload->setAutoDefault(false);
    gridLayout->addWidget(m_pReload, 1, 2);
    m_pResetFilename = new QPushButton(pDialog);
    m_pResetFilename->setObjectName(QStringLiteral("m_pResetFilename"));
    m_pResetFilename->setAutoDefault(false);
    gridLayout->addWidget(m_pResetFilename, 1, 3);
    verticalLayout_2->addLayout(gridLayout);

    m_pSplitter = new QSplitter(Qt::Horizontal, pDialog);
    m_pSplitter->setObjectName(QStringLiteral("m_pSplitter"));
    m_pAdjustmentsLabel = new QGroupBox(m_pSplitter);
    m_pAdjustmentsLabel->setObjectName(QStringLiteral("m_pAdjustmentsLabel"));
    m_pAdjustmentsLabel->setFocusPolicy(Qt::NoFocus);
    m_pAdjustmentsLabel->setMouseTracking(false);
    formLayout = new QFormLayout(m_pAdjustmentsLabel);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    formLayout->setHorizontalSpacing(4);
    formLayout->setVerticalSpacing(4);
    formLayout->setContentsMargins(4, 4, 4, 4);
    m_pChannelLabel = RightLabel(m_pAdjustmentsLabel, "m_pChannelLabel");
    m_pChannel = new QComboBox(m_pAdjustmentsLabel);
    m_pChannel->setObjectName(QStringLiteral("m_pChannel"));
    // The item's index is the channel value exchanged with SMapFormValues, so the order of these
    // items must not change.
    for (const char* pszItem : {"Red", "Green", "Blue", "Alpha", "Luminance"})
        m_pChannel->addItem(QString::fromLatin1(pszItem));
    formLayout->addRow(m_pChannelLabel, m_pChannel);
    m_pToLinearLabel = RightLabel(m_pAdjustmentsLabel, "m_pToLinearLabel");
    m_pToLinear = Check(m_pAdjustmentsLabel, "m_pToLinear");
    formLayout->addRow(m_pToLinearLabel, m_pToLinear);
    m_pNormalizeLabel = RightLabel(m_pAdjustmentsLabel, "m_pNormalizeLabel");
    m_pNormalize = Check(m_pAdjustmentsLabel, "m_pNormalize");
    formLayout->addRow(m_pNormalizeLabel, m_pNormalize);
    m_pInvertLabel = RightLabel(m_pAdjustmentsLabel, "m_pInvertLabel");
    m_pInvert = Check(m_pAdjustmentsLabel, "m_pInvert");
    formLayout->addRow(m_pInvertLabel, m_pInvert);
    m_pInvertRGBLabel = RightLabel(m_pAdjustmentsLabel, "m_pInvertRGBLabel");
    auto* pInvertRow = new QHBoxLayout();
    pInvertRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_pInvertRed = Check(m_pAdjustmentsLabel, "m_pInvertRed");
    m_pInvertGreen = Check(m_pAdjustmentsLabel, "m_pInvertGreen");
    m_pInvertBlue = Check(m_pAdjustmentsLabel, "m_pInvertBlue");
    pInvertRow->addWidget(m_pInvertRed);
    pInvertRow->addWidget(m_pInvertGreen);
    pInvertRow->addWidget(m_pInvertBlue);
    pInvertRow->addStretch(1);
    formLayout->addRow(m_pInvertRGBLabel, pInvertRow);
    // Object names are put together from the row's name: "Red" gives m_pRedLabel, m_pRedGroup,
    // m_pRed and m_pResetRed.
    for (int i = 0; i < 8; ++i)
    {
        const SSliderRow& row = kSliderRows[i];
        const QString name = QString::fromLatin1(row.m_pszName);
        m_apSliderLabels[i] = new QLabel(m_pAdjustmentsLabel);
        m_apSliderLabels[i]->setObjectName(QStringLiteral("m_p") + name + QStringLiteral("Label"));
        auto* pGroup = new QHBoxLayout();
        pGroup->setObjectName(QStringLiteral("m_p") + name + QStringLiteral("Group"));
        m_apSliders[i] = new QSlider(Qt::Horizontal, m_pAdjustmentsLabel);
        m_apSliders[i]->setObjectName(QStringLiteral("m_p") + name);
        // The range comes before the value, since a slider clamps to its current range. Set first,
        // the Maximum row's 10000 would be cut to Qt's default upper limit of 99.
        m_apSliders[i]->setRange(row.m_nMinimum, 10000);
        m_apSliders[i]->setPageStep(row.m_nPageStep);
        m_apSliders[i]->setValue(row.m_nReset);
        m_apResets[i] = new QPushButton(m_pAdjustmentsLabel);
        m_apResets[i]->setObjectName(QStringLiteral("m_pReset") + name);
        m_apResets[i]->setAutoDefault(false);
        m_apResets[i]->setFixedWidth(20);
        pGroup->addWidget(m_apSliders[i], 1);
        pGroup->addWidget(m_apResets[i]);
        formLayout->addRow(m_apSliderLabels[i], pGroup);
    }
    m_pMapLabel = new QGroupBox(m_pSplitter);
    m_pMapLabel->setObjectName(QStringLiteral("m_pMapLabel"));
    m_pMapLabel->setMouseTracking(true);
    verticalLayout = new QVBoxLayout(m_pMapLabel);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(4);
    verticalLayout->setContentsMargins(4, 4, 4, 4);
    m_pPreview = new COpenGLPreview(m_pMapLabel);
    m_pPreview->setObjectName(QStringLiteral("m_pPreview"));
    verticalLayout->addWidget(m_pPreview);
    // Both boxes are already children of the splitter. Adding them again fixes their order,
    // adjustments on the left and the map on the right.
    m_pSplitter->addWidget(m_pAdjustmentsLabel);
    m_pSplitter->addWidget(m_pMapLabel);
    verticalLayout_2->addWidget(m_pSplitter, 1);
    retranslateUi(pDialog);
}

void Ui_CMapDialog::retranslateUi(QWidget* pDialog)
{
    pDialog->setWindowTitle(QStringLiteral("Form"));
    label->setText(QStringLiteral("Filename "));
    m_pBrowse->setText(QStringLiteral("..."));
    m_pBrowse->setToolTip(QStringLiteral("Browse..."));
    m_pReload->setToolTip(QStringLiteral("Reload"));
    m_pReload->setText(QStringLiteral("\u21BB"));
    m_pResetFilename->setToolTip(QStringLiteral("Clear"));
    m_pResetFilename->setText(QStringLiteral("\u2715"));
    m_pAdjustmentsLabel->setTitle(QStringLiteral("Adjustments"));
    m_pChannelLabel->setText(QStringLiteral("Channel"));
    m_pToLinearLabel->setText(QStringLiteral("sRGB to Linear"));
    m_pNormalizeLabel->setText(QStringLiteral("Normalize"));
    m_pInvertLabel->setText(QStringLiteral("Invert"));
    m_pInvertRGBLabel->setText(QStringLiteral("Invert RGB"));
    for (int i = 0; i < 8; ++i)
    {
        m_apSliderLabels[i]->setText(QString::fromLatin1(kSliderRows[i].m_pszName));
        m_apResets[i]->setToolTip(QStringLiteral("Reset"));
        m_apResets[i]->setText(QStringLiteral("\u2022"));
    }
    m_pMapLabel->setTitle(QStringLiteral("Map"));
}

// The signals are connected after setupUi has set the sliders to their reset values, so building
// the form starts no timer and marks no edit.
CMapDialog::CMapDialog(QWidget* pParent) : CClickAwayDialog(pParent), m_pUi(new Ui_CMapDialog)
{
    m_pUi->setupUi(this);
    setFocusPolicy(Qt::StrongFocus);
    m_pUi->m_pSplitter->setSizes({300, 500});
    connect(m_pUi->m_pBrowse, &QPushButton::clicked, this, &CMapDialog::Browse);
    connect(m_pUi->m_pFilename, &QLineEdit::editingFinished, this, &CMapDialog::FilenameEdited);
    for (int i = 0; i < 8; ++i)
    {
        connect(m_pUi->m_apSliders[i], &QSlider::sliderPressed, this, &CMapDialog::SliderPressed);
        connect(m_pUi->m_apSliders[i], &QSlider::valueChanged, this, &CMapDialog::SliderMoved);
        connect(m_pUi->m_apResets[i], &QPushButton::clicked, this, &CMapDialog::ResetSlider);
    }
    // clicked comes from the user and not from setChecked, so loading the form in EditMaterialMap
    // does not reach Checkbox.
    for (QCheckBox* pBox : {m_pUi->m_pToLinear, m_pUi->m_pNormalize, m_pUi->m_pInvert, m_pUi->m_pInvertRed,
                            m_pUi->m_pInvertGreen, m_pUi->m_pInvertBlue})
        connect(pBox, &QCheckBox::clicked, this, &CMapDialog::Checkbox);
    connect(m_pUi->m_pChannel, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CMapDialog::Combobox);
    connect(m_pUi->m_pResetFilename, &QPushButton::clicked, this, &CMapDialog::ResetFilename);
    connect(m_pUi->m_pReload, &QPushButton::clicked, this, &CMapDialog::Reload);
    FinishLayout();
    hide();
}

// Only the structure of pointers is freed here. The widgets are children of the dialog and go with
// it.
CMapDialog::~CMapDialog() { delete m_pUi; }

// Looks the material up by ID on each call instead of keeping a pointer for edits, since the
// library's records can change while the dialog is open. Gives null without a library or with a
// negative ID.
SMaterialAsset* CMapDialog::Material() const
{
    return m_pAssets != nullptr && m_nMaterialId >= 0 ? m_pAssets->GetMaterial(m_nMaterialId) : nullptr;
}

SMapFormValues CMapDialog::FormValues() const
{
    SMapFormValues form;
    form.m_sFile = PaneText(m_pUi->m_pFilename->text());
    form.m_nChannelIndex = m_pUi->m_pChannel->currentIndex();
    for (int i = 0; i < 8; ++i)
        form.m_anSliders[i] = m_pUi->m_apSliders[i]->value();
    // The order of the boxes is the meaning of m_abChecks and must match the arrays in
    // EditMaterialMap and Checkbox.
    const QCheckBox* apChecks[6] = {m_pUi->m_pToLinear,  m_pUi->m_pNormalize,   m_pUi->m_pInvert,
                                    m_pUi->m_pInvertRed, m_pUi->m_pInvertGreen, m_pUi->m_pInvertBlue};
    for (int i = 0; i < 6; ++i)
        form.m_abChecks[i] = apChecks[i]->isChecked();
    return form;
}

// Retargets the one dialog to another slot. The form is filled before the receiver is connected,
// and the receiver is connected before Browse can run, so loading is not reported while a file
// picked at once is.
void CMapDialog::EditMaterialMap(CAssets* pAssets, int32_t nMaterialId, int nSlot, QObject* pReceiver,
                                 const char* pszSlot, const QPoint& point)
{
    m_pAssets = pAssets;
    m_nMaterialId = nMaterialId;
    // Out-of-range slots are pulled to the nearest end: -1 becomes 0, and NUM_MATERIAL_MAPS
    // becomes the last slot.
    m_nSlot = std::max(0, std::min(nSlot, NUM_MATERIAL_MAPS - 1));
    // Starts a new set of edits, so ApplyToMaterial does not carry over fields touched on the
    // previous slot.
    m_uiEdited = 0;
    // Forgetting the shown material makes UpdatePreview set the map anew. Otherwise moving to
    // another slot of the same material would compare equal and only redraw.
    m_pShownMaterial = nullptr;
    m_pUi->m_pPreview->SetMaterialMap(nullptr, m_nSlot, false);
    setWindowTitle(QStringLiteral("Edit Map - ") + QString::fromLatin1(GetMaterialMapName(m_nSlot)));
    // Puts the dialog to the left of the point: at x 1000 and a width of 605 the left edge goes to
    // 395. It is then adjusted to the screen.
    move(point.x() - width(), point.y());
    KeepWidgetOnScreen(this);
    showNormal();
    raise();
    activateWindow();
    setFocus();

    SMaterialAsset* pMaterial = Material();
    const EMapSlotClass eClass = ClassOfMapSlot(m_nSlot);
    if (pMaterial != nullptr)
    {
        // The form is loaded without signals: opening on a slot is no edit.
        const SMapFormValues form = MapFormFromSlot(pMaterial->m_aMaps[m_nSlot]);
        // Combobox and SliderMoved return at once while this is set, a second guard beside the
        // signal blockers.
        m_bLoading = true;
        const QSignalBlocker blockName(m_pUi->m_pFilename), blockChannel(m_pUi->m_pChannel);
        m_pUi->m_pFilename->setText(QString::fromStdString(form.m_sFile));
        m_pUi->m_pChannel->setCurrentIndex(form.m_nChannelIndex);
        for (int i = 0; i < 8; ++i)
        {
            const QSignalBlocker block(m_pUi->m_apSliders[i]);
            m_pUi->m_apSliders[i]->setValue(form.m_anSliders[i]);
        }
        QCheckBox* apChecks[6] = {m_pUi->m_pToLinear,  m_pUi->m_pNormalize,   m_pUi->m_pInvert,
                                  m_pUi->m_pInvertRed, m_pUi->m_pInvertGreen, m_pUi->m_pInvertBlue};
        for (int i = 0; i < 6; ++i)
            apChecks[i]->setChecked(form.m_abChecks[i]);
        m_bLoading = false;
    }

    // Channel and Normalize belong to single-channel slots, the separate red, green and blue
    // inversion to the other slots, and saturation with the colour sliders to colour slots. Normal
    // slots also lose the linear conversion and the brightness, minimum and maximum sliders.
    // Contrast and Invert stay available throughout.
    const bool bSingle = eClass == EMapSlotClass::SingleChannel;
    const bool bColour = eClass == EMapSlotClass::Colour;
    for (QWidget* pWidget : {static_cast<QWidget*>(m_pUi->m_pChannel), static_cast<QWidget*>(m_pUi->m_pChannelLabel),
                             static_cast<QWidget*>(m_pUi->m_pNormalize), static_cast<QWidget*>(m_pUi->m_pNormalizeLabel)})
        pWidget->setEnabled(bSingle);
    for (QWidget* pWidget : {static_cast<QWidget*>(m_pUi->m_pInvertRed), static_cast<QWidget*>(m_pUi->m_pInvertGreen),
                             static_cast<QWidget*>(m_pUi->m_pInvertBlue), static_cast<QWidget*>(m_pUi->m_pInvertRGBLabel)})
        pWidget->setEnabled(!bSingle);
    for (int i = 2; i <= 5; ++i)  // saturation, red, green, blue
    {
        m_pUi->m_apSliderLabels[i]->setEnabled(bColour);
        m_pUi->m_apSliders[i]->setEnabled(bColour);
        m_pUi->m_apResets[i]->setEnabled(bColour);
    }
    const bool bNotNormal = eClass != EMapSlotClass::Normal;
    m_pUi->m_pToLinear->setEnabled(bNotNormal);
    m_pUi->m_pToLinearLabel->setEnabled(bNotNormal);
    for (int i : {0, 6, 7})  // brightness, minimum, maximum
    {
        m_pUi->m_apSliderLabels[i]->setEnabled(bNotNormal);
        m_pUi->m_apSliders[i]->setEnabled(bNotNormal);
        m_pUi->m_apResets[i]->setEnabled(true);
    }
    m_pUi->m_apSliderLabels[1]->setEnabled(true);
    m_pUi->m_apSliders[1]->setEnabled(true);
    m_pUi->m_apResets[1]->setEnabled(true);
    m_pUi->m_pInvert->setEnabled(true);
    m_pUi->m_pInvertLabel->setEnabled(true);

    UpdatePreview();
    m_pUi->m_pMapLabel->setTitle(
        pMaterial != nullptr ? QString::fromStdString(MapGroupTitle(*pMaterial, m_nSlot)) : QStringLiteral("Map"));
    // Drops the previous receiver first. Without this, opening the dialog again would report each
    // edit to the old receiver as well as the new one.
    disconnect(this, &CMapDialog::MapEdited, nullptr, nullptr);
    if (pReceiver != nullptr && pszSlot != nullptr)
        connect(this, SIGNAL(MapEdited(bool, bool)), pReceiver, pszSlot);
    // A slot without a file goes straight to the file dialog, as there is nothing to adjust yet.
    if (pMaterial != nullptr && pMaterial->m_aMaps[m_nSlot].m_sTexFilename.empty())
        Browse();
}

// The edit bits add up from the opening of the slot and are not cleared when a batch is emitted,
// so a later call passes the earlier edits again with the form's present values.
void CMapDialog::ApplyToMaterial(SMaterialMap& map) const { ApplyMapForm(FormValues(), m_uiEdited, map); }

// Hands the map to the preview only when the material's pointer has changed, otherwise a redraw is
// enough.
void CMapDialog::UpdatePreview()
{
    SMaterialAsset* pMaterial = Material();
    if (pMaterial != m_pShownMaterial)
    {
        m_pShownMaterial = pMaterial;
        m_pUi->m_pPreview->SetMaterialMap(pMaterial, m_nSlot, false);
    }
    else
        m_pUi->m_pPreview->Invalidate();
}

void CMapDialog::StartEmitTimer()
{
    if (m_pEmitTimer == nullptr)
    {
        m_pEmitTimer = new QTimer(this);
        m_pEmitTimer->setSingleShot(true);
        m_pEmitTimer->setInterval(100);
        m_pEmitTimer->setTimerType(Qt::PreciseTimer);  // a batch ends 100 ms after its first edit
        connect(m_pEmitTimer, &QTimer::timeout, this, &CMapDialog::EmitTimer);
    }
    // A running timer is not restarted, so a long slider drag reports as it goes instead of only
    // at its end. Edits at 0, 40 and 90 ms leave together at about 100 ms, and one at 120 ms opens
    // the next batch.
    if (!m_pEmitTimer->isActive())
        m_pEmitTimer->start();
}

void CMapDialog::EmitTimer()
{
    // Both flags are copied and cleared before the signal, so an edit caused by the receiver
    // counts for the next batch instead of being wiped afterwards.
    const bool bSaveForUndo = m_bSaveForUndo, bForceReload = m_bForceReload;
    m_bSaveForUndo = false;
    m_bForceReload = false;
    emit MapEdited(bSaveForUndo, bForceReload);
    // The receiver has had its chance to change the material by now, so the preview follows the
    // signal.
    UpdatePreview();
}

void CMapDialog::Browse()
{
    m_pUi->m_pBrowse->setDown(false);
    QString start = m_pUi->m_pFilename->text();
    // With no name in the line, the dialog starts from the first map of the material that has a
    // file, in slot order.
    if (start.isEmpty())
        if (const SMaterialAsset* pMaterial = Material())
            for (const SMaterialMap& map : pMaterial->m_aMaps)
                if (!map.m_sTexFilename.empty())
                {
                    start = QString::fromStdString(map.m_sTexFilename);
                    break;
                }
    // The file dialog takes activation from this window. With the flag left on, event() would
    // disconnect the receiver before the chosen file could be reported.
    m_bHideOnDeactivate = false;
    const QString file = PaneGetOpenFileName(this, QStringLiteral("Open Map"),
                                             QString::fromStdString(LumImage::FileFilter()), start);
    if (!file.isEmpty())
    {
        m_pUi->m_pFilename->setText(file);
        // setText does not emit editingFinished, so the edit is marked by hand here.
        m_uiEdited |= MAP_FIELD_FILE;
        m_bSaveForUndo = true;
        m_bForceReload = true;
        StartEmitTimer();
    }
    // Activation is taken back before hiding on deactivation is allowed again.
    activateWindow();
    setFocus();
    m_bHideOnDeactivate = true;
}

// Only the press asks for an undo step, not the moves that follow. In a drag that spans several
// batches, the first one carries the flag and the later ones do not, so the drag makes one step.
void CMapDialog::SliderPressed() { m_bSaveForUndo = true; }

// The new value is ignored here, because FormValues reads the sliders when the edit is applied.
// The sender only tells which field was touched.
void CMapDialog::SliderMoved(int)
{
    if (m_bLoading)
        return;
    for (int i = 0; i < 8; ++i)
        if (sender() == m_pUi->m_apSliders[i])
            m_uiEdited |= SliderFieldBit(i);
    StartEmitTimer();
}

void CMapDialog::Checkbox()
{
    const QObject* apChecks[6] = {m_pUi->m_pToLinear,  m_pUi->m_pNormalize,   m_pUi->m_pInvert,
                                  m_pUi->m_pInvertRed, m_pUi->m_pInvertGreen, m_pUi->m_pInvertBlue};
    for (int i = 0; i < 6; ++i)
        if (sender() == apChecks[i])
            m_uiEdited |= CheckFieldBit(i);
    m_bSaveForUndo = true;
    StartEmitTimer();
}

void CMapDialog::Combobox(int)
{
    if (m_bLoading)
        return;
    m_uiEdited |= MAP_FIELD_CHANNEL;
    m_bSaveForUndo = true;
    // A changed channel asks for a reload, unlike the sliders and check boxes, which leave this
    // flag alone.
    m_bForceReload = true;
    StartEmitTimer();
}

void CMapDialog::ResetSlider()
{
    for (int i = 0; i < 8; ++i)
        if (sender() == m_pUi->m_apResets[i])
        {
            // The bit and the timer are set here as well as in SliderMoved, since setValue emits
            // nothing when the slider already stands at its reset value.
            m_uiEdited |= SliderFieldBit(i);
            m_pUi->m_apSliders[i]->setValue(kSliderRows[i].m_nReset);
            m_bSaveForUndo = true;
            StartEmitTimer();
            return;
        }
}

void CMapDialog::ResetFilename()
{
    m_pUi->m_pResetFilename->setDown(false);
    // clear() does not emit editingFinished, so the steps of a typed name are repeated here.
    m_pUi->m_pFilename->clear();
    m_uiEdited |= MAP_FIELD_FILE;
    m_bSaveForUndo = true;
    m_bForceReload = true;
    StartEmitTimer();
}

void CMapDialog::Reload()
{
    m_pUi->m_pReload->setDown(false);
    // Sent at once instead of through the timer, with no field marked and no undo step. A batch
    // already waiting keeps its flags and still goes out on its own.
    emit MapEdited(false, true);
}

// Runs on Enter and when the line loses focus, and marks the file as edited without comparing it
// with the stored name.
void CMapDialog::FilenameEdited()
{
    m_uiEdited |= MAP_FIELD_FILE;
    m_bSaveForUndo = true;
    m_bForceReload = true;
    m_nKeysToIgnore = 2;
    StartEmitTimer();
}

bool CMapDialog::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::WindowDeactivate && m_bHideOnDeactivate)
    {
        // A batch still waiting is sent before the receiver is disconnected. Otherwise an edit
        // made less than 100 ms before the user clicked elsewhere would be lost.
        if (m_pEmitTimer != nullptr && m_pEmitTimer->isActive())
        {
            m_pEmitTimer->stop();
            EmitTimer();
        }
        disconnect(this, &CMapDialog::MapEdited, nullptr, nullptr);
    }
    // The base class gets the event in either case, after the last batch has gone out.
    return CClickAwayDialog::event(pEvent);
}
