/*
 * Builds the screenshot dialog in code and keeps its linked fields consistent. Width and height
 * follow each other through the reference size while the aspect box is ticked, and frame rate and
 * length follow each other through the frame count. Both pairs share one guard flag that stops a
 * field set by a handler from triggering the opposite handler. The transparent and wireframe boxes
 * control the shadow box, and the wind box controls the rate and length fields.
 */
#include "dadedor/render_tools/ScreenshotDialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/MiniColorDialog.h"

namespace
{
CDoubleSpinBox* Box(QWidget* pParent, int nDecimals, double dMinimum, double dMaximum, double dValue)
{
    auto* pBox = new CDoubleSpinBox(pParent);
    // Decimals and range come before the value, because the spin box rounds and clamps a value to
    // whatever is set at that moment.
    pBox->setDecimals(nDecimals);
    pBox->setRange(dMinimum, dMaximum);
    pBox->setValue(dValue);
    return pBox;
}
}  // namespace

CScreenshotDialog::CScreenshotDialog(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(tr("Screenshot"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pForm = new QFormLayout();
    pLayout->addLayout(pForm);
    m_pBackground = new CColorButton(this, QColor(Qt::black));
    pForm->addRow(tr("Background"), m_pBackground);
    m_pAspect = new QCheckBox(tr("Keep aspect ratio"), this);
    m_pAspect->setChecked(true);
    pForm->addRow(m_pAspect);
    m_pWidth = Box(this, 0, 8, 16384, 1024);
    m_pHeight = Box(this, 0, 8, 16384, 1024);
    pForm->addRow(tr("Width"), m_pWidth);
    pForm->addRow(tr("Height"), m_pHeight);
    m_pTransparent = new QCheckBox(tr("Transparent background"), this);
    m_pWireframe = new QCheckBox(tr("Wireframe"), this);
    pForm->addRow(m_pTransparent);
    pForm->addRow(m_pWireframe);
    m_pShadow = new QCheckBox(this);
    m_pShadowLabel = new QLabel(tr("Shadow"), this);
    pForm->addRow(m_pShadowLabel, m_pShadow);
    m_pWind = new QCheckBox(tr("Wind"), this);
    pForm->addRow(m_pWind);
    m_pFrameRate = Box(this, 2, 0, 1000, 30);
    m_pFrameRateLabel = new QLabel(tr("Frame rate"), this);
    pForm->addRow(m_pFrameRateLabel, m_pFrameRate);
    m_pLength = Box(this, 2, 0, 100000, 1);
    m_pLengthLabel = new QLabel(tr("Length"), this);
    pForm->addRow(m_pLengthLabel, m_pLength);
    m_pFrameCount = Box(this, 0, 1, 100000, 30);
    pForm->addRow(tr("Frames"), m_pFrameCount);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pClipboard = pButtons->addButton(tr("To Clipboard"), QDialogButtonBox::ActionRole);
    pLayout->addWidget(pButtons);
    m_pColorPicker = new CMiniColorDialog(this);

    // Connected after the initial values are set, so building the dialog does not run the
    // handlers.
    connect(m_pBackground, &QPushButton::clicked, this, &CScreenshotDialog::BackgroundPressed);
    connect(m_pWidth, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &CScreenshotDialog::WidthChanged);
    connect(m_pHeight, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &CScreenshotDialog::HeightChanged);
    connect(m_pAspect, &QCheckBox::stateChanged, this, &CScreenshotDialog::AspectChanged);
    connect(m_pClipboard, &QPushButton::clicked, this, &CScreenshotDialog::Clipboard);
    connect(m_pTransparent, &QCheckBox::toggled, this, &CScreenshotDialog::UpdateShadow);
    connect(m_pWireframe, &QCheckBox::toggled, this, &CScreenshotDialog::UpdateShadow);
    connect(m_pFrameRate, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CScreenshotDialog::SlotFrameRateChanged);
    connect(m_pLength, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CScreenshotDialog::SlotLengthChanged);
    connect(m_pWind, &QCheckBox::toggled, this, &CScreenshotDialog::SlotWind);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Brings the rate and length fields into line with the unticked wind box, since no toggle
    // signal has been sent yet.
    SlotWind(false);
}

// Nothing to free by hand: the widgets and the colour picker are children of the dialog, and Qt
// deletes them with it.
CScreenshotDialog::~CScreenshotDialog() = default;

void CScreenshotDialog::SetReferenceSize(int32_t nWidth, int32_t nHeight)
{
    m_nReferenceWidth = nWidth;
    m_nReferenceHeight = nHeight;
}

void CScreenshotDialog::BackgroundPressed()
{
    // The slot is passed by its text, so renaming ColorChanged or changing its parameter still
    // compiles and fails only at run time.
    m_pColorPicker->OpenFor(tr("Background"), m_pBackground->GetColor(), this, SLOT(ColorChanged(QColor)),
                            m_pBackground->mapToGlobal(m_pBackground->rect().bottomLeft()));
}

void CScreenshotDialog::ColorChanged(QColor color)
{
    m_pBackground->SetColor(color);
}

void CScreenshotDialog::WidthChanged(double dValue)
{
    // A reference size of 0 has no ratio to keep.
    if (m_bGuard || !isVisible() || m_pAspect->checkState() != Qt::Checked || m_nReferenceWidth == 0)
        return;
    // Setting the height emits its own valueChanged; without the guard HeightChanged would write a
    // rounded width back over the one being typed. With a reference of 1920 x 1080, a width of
    // 1280 gives 720. Before the dialog is visible the sides can be set independently.
    m_bGuard = true;
    m_pHeight->setValue(dValue / m_nReferenceWidth * m_nReferenceHeight);
    m_bGuard = false;
}

void CScreenshotDialog::HeightChanged(double dValue)
{
    if (m_bGuard || !isVisible() || m_pAspect->checkState() != Qt::Checked || m_nReferenceHeight == 0)
        return;
    m_bGuard = true;
    m_pWidth->setValue(dValue / m_nReferenceHeight * m_nReferenceWidth);
    m_bGuard = false;
}

void CScreenshotDialog::AspectChanged(int nState)
{
    if (m_bAspectGuard || nState == Qt::Unchecked)
        return;
    // Ticking the box keeps the larger side and recomputes the other: 800 x 600 with a reference
    // of 1000 x 500 becomes 800 x 400. On a tie the height is kept.
    if (m_pWidth->value() > m_pHeight->value())
        WidthChanged(m_pWidth->value());
    else
        HeightChanged(m_pHeight->value());
}

void CScreenshotDialog::Clipboard()
{
    // Set before accept(), because both this button and Ok end in an accepted dialog and only the
    // flag tells them apart.
    m_bToClipboard = true;
    accept();
}

void CScreenshotDialog::UpdateShadow(bool)
{
    const bool bEnabled = !m_pTransparent->isChecked() && !m_pWireframe->isChecked();
    m_pShadow->setEnabled(bEnabled);
    m_pShadowLabel->setEnabled(bEnabled);
    // The tick is removed, not just greyed out, and it does not come back when the shadow box is
    // enabled again.
    if (!bEnabled && m_pShadow->isChecked())
        m_pShadow->setChecked(false);
}

void CScreenshotDialog::SlotFrameRateChanged(double dValue)
{
    if (m_bGuard)
        return;
    m_bGuard = true;
    const int nFrames = static_cast<int>(m_pFrameCount->value());
    // The frame count stays fixed: 30 frames at a rate of 60 give a length of 0.5. A rate of 0
    // gives 0 instead of dividing by it.
    m_pLength->setValue(dValue > 0.0 ? nFrames / dValue : 0.0);
    m_bGuard = false;
}

void CScreenshotDialog::SlotLengthChanged(double dValue)
{
    if (m_bGuard)
        return;
    m_bGuard = true;
    const int nFrames = static_cast<int>(m_pFrameCount->value());
    // The inverse of the rate handler: 30 frames over a length of 2 give 15. A very short length
    // such as 0.01 would give 3000, which the box holds at 1000.
    m_pFrameRate->setValue(dValue > 0.0 ? nFrames / dValue : 0.0);
    m_bGuard = false;
}

void CScreenshotDialog::SlotWind(bool)
{
    // Reads the box and ignores the argument, so the constructor's direct call and the signal give
    // the same result.
    const bool bOn = m_pWind->isChecked();
    for (QWidget* pWidget : {static_cast<QWidget*>(m_pFrameRate), static_cast<QWidget*>(m_pFrameRateLabel),
                             static_cast<QWidget*>(m_pLength), static_cast<QWidget*>(m_pLengthLabel)})
        pWidget->setEnabled(bOn);
}
