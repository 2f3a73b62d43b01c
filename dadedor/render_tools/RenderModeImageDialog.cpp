/*
 * Builds the image-render dialog and its image rows by hand, keeps their values consistent while
 * the user edits, and hands the chosen file name to RenderImages. Setup goes through Prepare,
 * which binds the tree window, refreshes the render-mode list and, on the first use, gives the
 * dialog the title, rows and size of its task before the modal loop starts. The holder layout is
 * the one record of the rows: adding, deleting, numbering and rendering work from what it
 * contains, in its order. Spin boxes and check boxes report programmatic changes as well as typed
 * ones, so code that writes them back holds m_bGuard, a flag shared by the size and the frame
 * calculations. OK closes the dialog when the render reports success; otherwise it stays open with
 * its settings.
 */
#include "dadedor/render_tools/RenderModeImageDialog.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QCoreApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/MiniColorDialog.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/render_tools/ImageFileDialog.h"
#include "dadedor/render_tools/RenderModeList.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// Largest width or height in pixels, used as the spin boxes' upper limit and by the code that
// scales a size down. It is itself a power of two, so the doubling in PowerOfTwoAtLeast lands
// exactly on it.
constexpr int kMaxSide = 4096;

// One row of the material task: suffix, RGB background, colour mode.
struct SMaterialRow
{
    const char* m_pszSuffix;
    int m_anBackground[3];
    const char* m_pszMode;
};
// The order here is the order of the rows in the dialog: Prepare adds one row per entry and fills
// them by position. The mode text must equal a display name in the render-mode list, otherwise
// SelectModeByName leaves that row's colour combo without a current item.
const SMaterialRow kMaterialRows[] = {
    {"", {40, 64, 32}, "Material / Color"},
    {"Opacity", {0, 0, 0}, "Material / Opacity"},
    {"Normal", {128, 128, 255}, "Material / Normal"},
    {"Gloss", {200, 200, 200}, "Material / Gloss"},
    {"AO", {255, 255, 255}, "AO"},
    {"Subsurface", {200, 225, 100}, "Material / Subsurface"},
    {"SubsurfaceAmount", {255, 255, 255}, "Material / Subsurface Amount"},
};

// Rounds up by doubling from 1: 700 gives 1024, 512 stays 512, and 0 or a negative number gives 1.
// Anything above kMaxSide gives kMaxSide.
int PowerOfTwoAtLeast(int n)
{
    int p = 1;
    while (p < n && p < kMaxSide)
        p *= 2;
    return p;
}

QLabel* FormLabel(QWidget* pParent, const char* pszName, const char* pszText)
{
    auto* pLabel = new QLabel(QString::fromUtf8(pszText), pParent);
    pLabel->setObjectName(QString::fromUtf8(pszName));
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pLabel;
}

QCheckBox* FormCheck(QWidget* pParent, const char* pszName, bool bOn)
{
    auto* pBox = new QCheckBox(pParent);
    pBox->setObjectName(QString::fromUtf8(pszName));
    pBox->setChecked(bOn);
    return pBox;
}

// The order of the setters matters. A Qt double spin box rounds its range and value to the
// decimals in force and clamps a value to the current range, so setting 512 before the range would
// cut it to the default maximum of 99.99.
CDoubleSpinBox* FormSpin(QWidget* pParent, const char* pszName, int nDecimals, double dMin, double dMax, double dValue)
{
    auto* pSpin = new CDoubleSpinBox(pParent);
    pSpin->setObjectName(QString::fromUtf8(pszName));
    pSpin->setDecimals(nDecimals);
    pSpin->setRange(dMin, dMax);
    pSpin->setValue(dValue);
    return pSpin;
}

// Passing the group to the constructor installs the form as its layout, so the group owns it and
// callers just add rows.
QFormLayout* GroupForm(QGroupBox* pGroup)
{
    auto* pForm = new QFormLayout(pGroup);
    pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pForm->setSpacing(4);
    pForm->setContentsMargins(4, 4, 4, 4);
    return pForm;
}
}  // namespace

// ---- forms ----

void Ui_RenderModeImage::setupUi(QWidget* pRow)
{
    pRow->setObjectName(QStringLiteral("RenderModeImage"));
    pRow->resize(397, 119);
    auto* pLayout = new QHBoxLayout(pRow);
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 4, 4, 4);
    auto* pLeft = new QVBoxLayout();
    m_pDelete = new QToolButton(pRow);
    m_pDelete->setObjectName(QStringLiteral("m_pDelete"));
    m_pDelete->setText(QStringLiteral("X"));
    pLeft->addWidget(m_pDelete);
    // The expanding spacer takes up the spare height and keeps the delete button at the top of the
    // row.
    pLeft->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    pLayout->addLayout(pLeft);
    m_pName = new QGroupBox(pRow);
    m_pName->setObjectName(QStringLiteral("m_pName"));
    pLayout->addWidget(m_pName, 1);
    auto* pGrid = new QGridLayout(m_pName);
    pGrid->setSpacing(4);
    pGrid->setContentsMargins(4, 0, 4, 4);
    // Spare width is shared 5 to 2 between the mode combos and the colour buttons; the label
    // column does not stretch.
    pGrid->setColumnStretch(1, 5);
    pGrid->setColumnStretch(2, 2);
    pGrid->addWidget(FormLabel(m_pName, "label_3", "Suffix"), 0, 0);
    m_pSuffix = new QLineEdit(m_pName);
    m_pSuffix->setObjectName(QStringLiteral("m_pSuffix"));
    pGrid->addWidget(m_pSuffix, 0, 1, 1, 2);
    pGrid->addWidget(FormLabel(m_pName, "label", "RGB"), 1, 0);
    m_pRGB = new CNoWheelComboBox(m_pName);
    m_pRGB->setObjectName(QStringLiteral("m_pRGB"));
    pGrid->addWidget(m_pRGB, 1, 1);
    // Both colour buttons are children of the group box, which is a child of the row. ColorButton
    // climbs exactly these two parents to find the row, so another container in between would
    // break it.
    m_pBackgroundRGB = new CColorButton(m_pName);
    m_pBackgroundRGB->setObjectName(QStringLiteral("m_pBackgroundRGB"));
    pGrid->addWidget(m_pBackgroundRGB, 1, 2);
    pGrid->addWidget(FormLabel(m_pName, "label_2", "Alpha"), 2, 0);
    m_pAlpha = new CNoWheelComboBox(m_pName);
    m_pAlpha->setObjectName(QStringLiteral("m_pAlpha"));
    pGrid->addWidget(m_pAlpha, 2, 1);
    m_pBackgroundAlpha = new CColorButton(m_pName);
    m_pBackgroundAlpha->setObjectName(QStringLiteral("m_pBackgroundAlpha"));
    pGrid->addWidget(m_pBackgroundAlpha, 2, 2);
}

// The start values set here run none of the dialog's slots, because the constructor connects the
// signals after this returns. They therefore have to agree with each other as written.
void Ui_RenderModeImageDialog::setupUi(QDialog* pDialog)
{
    pDialog->setObjectName(QStringLiteral("RenderModeImageDialog"));
    pDialog->resize(500, 500);
    auto* pLayout = new QVBoxLayout(pDialog);
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 4, 4, 4);
    auto* pTop = new QHBoxLayout();

    groupBox_2 = new QGroupBox(QStringLiteral("Options"), pDialog);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    QFormLayout* pOptions = GroupForm(groupBox_2);
    m_pAspectRatio = FormCheck(groupBox_2, "m_pAspectRatio", true);
    pOptions->addRow(FormLabel(groupBox_2, "label_3", "Keep aspect ratio"), m_pAspectRatio);
    m_pWidth = FormSpin(groupBox_2, "m_pWidth", 0, 8, kMaxSide, 512);
    pOptions->addRow(FormLabel(groupBox_2, "label", "Width"), m_pWidth);
    m_pHeight = FormSpin(groupBox_2, "m_pHeight", 0, 8, kMaxSide, 512);
    pOptions->addRow(FormLabel(groupBox_2, "label_2", "Height"), m_pHeight);
    m_pOverrideBackground = FormCheck(groupBox_2, "m_pOverrideBackground", false);
    pOptions->addRow(FormLabel(groupBox_2, "label_12", "Override bkgd"), m_pOverrideBackground);
    m_pShadows = FormCheck(groupBox_2, "m_pShadows", true);
    pOptions->addRow(FormLabel(groupBox_2, "label_9", "Shadows"), m_pShadows);
    m_pStreak = FormCheck(groupBox_2, "m_pStreak", false);
    pOptions->addRow(FormLabel(groupBox_2, "label_11", "Streak colors"), m_pStreak);
    m_pGround = FormCheck(groupBox_2, "m_pGround", true);
    pOptions->addRow(FormLabel(groupBox_2, "label_10", "Ground"), m_pGround);
    m_pClipGround = FormCheck(groupBox_2, "m_pClipGround", false);
    pOptions->addRow(FormLabel(groupBox_2, "label_13", "Clip below ground"), m_pClipGround);
    pTop->addWidget(groupBox_2);

    m_pSequence = new QGroupBox(QStringLiteral("Sequence"), pDialog);
    m_pSequence->setObjectName(QStringLiteral("m_pSequence"));
    // A checkable group box disables its children while it is unchecked, so the sequence fields
    // can be edited once the sequence is switched on.
    m_pSequence->setCheckable(true);
    m_pSequence->setChecked(false);
    QFormLayout* pSequence = GroupForm(m_pSequence);
    m_pUseTimeline = FormCheck(m_pSequence, "m_pUseTimeline", false);
    pSequence->addRow(FormLabel(m_pSequence, "label_4", "Use timeline"), m_pUseTimeline);
    m_pWind = FormCheck(m_pSequence, "m_pWind", true);
    pSequence->addRow(FormLabel(m_pSequence, "label_8", "Include wind"), m_pWind);
    m_pLength = FormSpin(m_pSequence, "m_pLength", 2, 1, 3600, 10);
    pSequence->addRow(FormLabel(m_pSequence, "label_6", "Length (s)"), m_pLength);
    m_pFps = FormSpin(m_pSequence, "m_pFps", 2, 1, 1000, 30);
    pSequence->addRow(FormLabel(m_pSequence, "label_7", "Frame rate (fps)"), m_pFps);
    // The limits follow from the two fields above: 3600 s at 1000 fps is 3600000 frames, and the
    // defaults of 10 s at 30 fps make 300. The field shows a result of ComputeFrames and takes no
    // typing.
    m_pFrames = FormSpin(m_pSequence, "m_pFrames", 0, 0, 3600000, 300);
    m_pFrames->setReadOnly(true);
    pSequence->addRow(FormLabel(m_pSequence, "label_5", "Frames"), m_pFrames);
    pTop->addWidget(m_pSequence);
    pLayout->addLayout(pTop);

    groupBox = new QGroupBox(QStringLiteral("Images"), pDialog);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* pImages = new QVBoxLayout(groupBox);
    pImages->setContentsMargins(4, 4, 4, 4);
    m_pImageScroll = new QScrollArea(groupBox);
    m_pImageScroll->setObjectName(QStringLiteral("m_pImageScroll"));
    m_pImageScroll->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it over to the scroll area, which
    // then owns it.
    m_pImageHolder = new QWidget();
    m_pImageHolder->setObjectName(QStringLiteral("m_pImageHolder"));
    m_pHolderLayout = new QVBoxLayout(m_pImageHolder);
    m_pHolderLayout->setSpacing(4);
    m_pHolderLayout->setContentsMargins(4, 4, 4, 4);
    // The stretch and the Add Image button stay the last two items of this layout. AddImage counts
    // on that when it inserts at count - 2, so a further fixed item here needs a change there.
    m_pHolderLayout->addStretch(1);
    m_pAddImage = new QPushButton(QStringLiteral("Add Image"), m_pImageHolder);
    m_pAddImage->setObjectName(QStringLiteral("m_pAddImage"));
    m_pHolderLayout->addWidget(m_pAddImage);
    m_pImageScroll->setWidget(m_pImageHolder);
    pImages->addWidget(m_pImageScroll);
    pLayout->addWidget(groupBox, 1);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, pDialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    pLayout->addWidget(buttonBox);
}

CShellWindow* FindMainWindow(const QWidget* pNear)
{
    // The walk starts with the widget itself, so passing a main window returns it. A null pointer
    // skips the loop and goes on to the application object.
    for (const QWidget* p = pNear; p != nullptr; p = p->parentWidget())
        if (auto* pMain = dynamic_cast<CShellWindow*>(const_cast<QWidget*>(p)))
            return pMain;
    if (auto* pMain = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance()))
        return pMain;
    for (QWidget* pTop : QApplication::topLevelWidgets())
        if (auto* pMain = dynamic_cast<CShellWindow*>(pTop))
            return pMain;
    return nullptr;
}

// ---- row ----

CRenderModeImage::CRenderModeImage(QWidget* pParent) : QWidget(pParent), m_pUi(new Ui_RenderModeImage)
{
    m_pUi->setupUi(this);
}

// Frees the struct of pointers alone; the widgets it points to are children of the row and are
// destroyed by Qt.
CRenderModeImage::~CRenderModeImage() { delete m_pUi; }

// The stored index counts from 0 and the title from 1, so index 0 shows "1".
void CRenderModeImage::SetIndex(int nIndex)
{
    m_nIndex = nIndex;
    m_pUi->m_pName->setTitle(QString::number(nIndex + 1));
}

// ---- dialog ----

CRenderModeImageDialog::CRenderModeImageDialog(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_pUi(new Ui_RenderModeImageDialog)
{
    // Has to come first: everything below uses the widgets it creates, and connecting later keeps
    // the start values from triggering the slots.
    m_pUi->setupUi(this);
    // One colour picker serves all rows; m_pColorRow and m_bColorRgb remember which button it was
    // opened for.
    m_pColorDialog = new CMiniColorDialog(this);
    m_pUi->m_pFrames->setEnabled(false);
    // Return accepts the dialog wherever the focus is; the dialog's other buttons take Space.
    m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    m_pUi->m_pAddImage->setAutoDefault(false);
    connect(m_pUi->m_pAddImage, &QPushButton::clicked, this, &CRenderModeImageDialog::AddImage);
    connect(m_pUi->buttonBox, &QDialogButtonBox::accepted, this, &CRenderModeImageDialog::Accepted);
    connect(m_pUi->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pUi->m_pWidth, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CRenderModeImageDialog::WidthHeightChange);
    connect(m_pUi->m_pHeight, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CRenderModeImageDialog::WidthHeightChange);
    // toggled also fires for setChecked in code, not just for a click, so AspectChanged can run in
    // the middle of Prepare.
    connect(m_pUi->m_pAspectRatio, &QCheckBox::toggled, this, &CRenderModeImageDialog::AspectChanged);
    connect(m_pUi->m_pLength, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CRenderModeImageDialog::ComputeFrames);
    connect(m_pUi->m_pFps, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CRenderModeImageDialog::ComputeFrames);
    connect(m_pUi->m_pUseTimeline, &QCheckBox::toggled, this, &CRenderModeImageDialog::TimelineChanged);
}

// As with the row, this releases the pointer struct while Qt destroys the child widgets.
CRenderModeImageDialog::~CRenderModeImageDialog() { delete m_pUi; }

// Filters the layout items by type. The stretch has no widget and the Add Image button fails the
// cast, so neither gets into the result. A row taken out of the layout is gone from here at once,
// even before it is deleted.
std::vector<CRenderModeImage*> CRenderModeImageDialog::Rows() const
{
    std::vector<CRenderModeImage*> vRows;
    for (int i = 0; i < m_pUi->m_pHolderLayout->count(); ++i)
        if (auto* pRow = qobject_cast<CRenderModeImage*>(m_pUi->m_pHolderLayout->itemAt(i)->widget()))
            vRows.push_back(pRow);
    return vRows;
}

// The leading :: reaches the free function, which this member of the same name would otherwise
// hide.
void CRenderModeImageDialog::ScanRenderModes(const QString& folder) { ::ScanRenderModes(RenderModes(), folder); }

// A combo with more entries than the list is taken to be an alpha combo with "None" in front. With
// 12 modes the alpha combo holds 13 entries, and mode 3 of the list sits at index 4 there but at
// index 3 in the colour combo. This relies on the combo having been filled from the list as it now
// stands.
void CRenderModeImageDialog::SelectModeByName(QComboBox* pCombo, const QString& name)
{
    const SRenderModeList& list = RenderModes();
    const int nFound = list.FindByName(name.toStdString());
    const bool bWithNone = pCombo->count() > list.Size();
    if (nFound < 0)
        pCombo->setCurrentIndex(bWithNone ? 0 : -1);
    else
        pCombo->setCurrentIndex(nFound + (bWithNone ? 1 : 0));
}

// Both results are zeroed first, so without a bound window the callers get 0 x 0.
void CRenderModeImageDialog::CaptureSize(int32_t& nWidth, int32_t& nHeight) const
{
    nWidth = nHeight = 0;
    if (m_pTreeWindow != nullptr)
        m_pTreeWindow->GetViewportSize(nWidth, nHeight, true);
}

void CRenderModeImageDialog::Prepare(CTreeWindow* pWindow, int nTask)
{
    // The window is bound again and the modes are scanned on each call, before the first-use test.
    // The scan must precede AddImage, which fills its combos from that list.
    m_pTreeWindow = pWindow;
    ScanRenderModes(QString());
    // The size and the task's switches are set the first time only; later runs keep the
    // user's choices.
    if (m_bPrepared)
        return;
    m_bPrepared = true;
    int32_t nWidth = 0, nHeight = 0;
    CaptureSize(nWidth, nHeight);
    // Each test scales the other side by the same factor, and the second works on the result of
    // the first. A view of 5000 x 10000 becomes 4096 x 8192 in the first step and 2048 x 4096 in
    // the second.
    if (nWidth > kMaxSide)
    {
        nHeight = static_cast<int32_t>(static_cast<float>(nHeight) * kMaxSide / static_cast<float>(nWidth));
        nWidth = kMaxSide;
    }
    if (nHeight > kMaxSide)
    {
        nWidth = static_cast<int32_t>(static_cast<float>(nWidth) * kMaxSide / static_cast<float>(nHeight));
        nHeight = kMaxSide;
    }
    Ui_RenderModeImageDialog& ui = *m_pUi;
    switch (nTask)
    {
    case 1:
    {
        setWindowTitle(QStringLiteral("Export Material"));
        ui.m_pOverrideBackground->setChecked(true);
        ui.m_pShadows->setChecked(false);
        ui.m_pStreak->setChecked(true);
        ui.m_pGround->setChecked(false);
        ui.m_pClipGround->setChecked(false);
        // Unticking the box calls AspectChanged from inside setChecked; under the guard it returns
        // at once. The ratio is given up for this task because the sides are rounded separately
        // below.
        m_bGuard = true;
        ui.m_pAspectRatio->setChecked(false);
        m_bGuard = false;
        for (size_t i = 0; i < sizeof(kMaterialRows) / sizeof(kMaterialRows[0]); ++i)
            AddImage();
        const std::vector<CRenderModeImage*> vRows = Rows();
        // AddImage has already given these rows a numbered suffix and the window's background; the
        // table values replace them. The second bound keeps the index inside the table if there
        // are more rows than entries.
        for (size_t i = 0; i < vRows.size() && i < sizeof(kMaterialRows) / sizeof(kMaterialRows[0]); ++i)
        {
            const SMaterialRow& row = kMaterialRows[i];
            Ui_RenderModeImage& r = *vRows[i]->m_pUi;
            r.m_pSuffix->setText(QString::fromUtf8(row.m_pszSuffix));
            r.m_pBackgroundRGB->SetColor(QColor(row.m_anBackground[0], row.m_anBackground[1], row.m_anBackground[2]));
            SelectModeByName(r.m_pRGB, QString::fromUtf8(row.m_pszMode));
            r.m_pAlpha->setCurrentIndex(0);
        }
        // Each side is rounded up for itself, so a view of 1000 x 700 becomes 1024 x 1024.
        nWidth = PowerOfTwoAtLeast(nWidth);
        nHeight = PowerOfTwoAtLeast(nHeight);
        break;
    }
    // Differs from the plain image just in its title and the ticked sequence group; the user can
    // untick it again.
    case 2:
        setWindowTitle(QStringLiteral("Export Image Sequence"));
        AddImage();
        ui.m_pSequence->setChecked(true);
        break;
    default:
        setWindowTitle(QStringLiteral("Export Tree Image"));
        AddImage();
        break;
    }
    // Without the guard, setting the width would derive a new height and setting the height would
    // then derive a new width. With no bound window the values are 0 here, or 1 for a material,
    // and the spin boxes raise them to their minimum of 8.
    m_bGuard = true;
    ui.m_pWidth->setValue(nWidth);
    ui.m_pHeight->setValue(nHeight);
    m_bGuard = false;
}

void CRenderModeImageDialog::showEvent(QShowEvent* pEvent)
{
    // Grows to what the contents ask for but never shrinks below the current size here; the screen
    // limit comes second and so wins over both.
    QSize size = this->size().expandedTo(sizeHint()).expandedTo(minimumSizeHint());
    if (const QScreen* pScreen = screen())
        size = size.boundedTo(pScreen->availableGeometry().size() - (frameGeometry().size() - this->size()));
    // Resized before the base class handles the event, so the dialog appears with its final size.
    if (size != this->size())
        resize(size);
    QDialog::showEvent(pEvent);
}

// Blocks in exec until the dialog is accepted or rejected. The result is not passed on, since
// Accepted has done the rendering by then.
void CRenderModeImageDialog::Setup(CTreeWindow* pWindow, int nTask)
{
    Prepare(pWindow, nTask);
    exec();
}

void CRenderModeImageDialog::AddImage()
{
    QVBoxLayout* pLayout = m_pUi->m_pHolderLayout;
    // The count includes the stretch and the button. With three rows it is 5, so the new row gets
    // index 3 and goes in at position 3, right after the others. It has to be read before the
    // insertion.
    const int n = pLayout->count();
    const std::vector<CRenderModeImage*> vExisting = Rows();
    // The dialog is the parent just until insertWidget below, which moves the row under the image
    // holder.
    auto* pRow = new CRenderModeImage(this);
    pRow->SetIndex(n - 2);
    Ui_RenderModeImage& r = *pRow->m_pUi;
    connect(r.m_pDelete, &QToolButton::clicked, this, &CRenderModeImageDialog::DeleteImage);
    connect(r.m_pBackgroundRGB, &QPushButton::clicked, this, &CRenderModeImageDialog::ColorButton);
    connect(r.m_pBackgroundAlpha, &QPushButton::clicked, this, &CRenderModeImageDialog::ColorButton);
    r.m_pBackgroundRGB->setAutoDefault(false);
    r.m_pBackgroundAlpha->setAutoDefault(false);
    const SRenderModeList& list = RenderModes();
    // "None" goes in before the modes, so the alpha combo's indices are one ahead of the list's.
    // SelectModeByName depends on this offset.
    r.m_pAlpha->addItem(QStringLiteral("None"));
    for (const std::string& name : list.m_vNames)
    {
        r.m_pRGB->addItem(QString::fromStdString(name));
        r.m_pAlpha->addItem(QString::fromStdString(name));
    }
    // With an empty mode list there is nothing to select, and -1 leaves the combo without a
    // current item.
    r.m_pRGB->setCurrentIndex(list.Size() > 0 ? 0 : -1);
    r.m_pAlpha->setCurrentIndex(0);
    // Opaque black is used when no window is bound. The window's own alpha value is dropped below,
    // where the colour is built with alpha 1.
    float afBackground[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (m_pTreeWindow != nullptr)
        m_pTreeWindow->GetBackgroundColor(afBackground);
    r.m_pBackgroundRGB->SetColor(QColor::fromRgbF(afBackground[0], afBackground[1], afBackground[2], 1.0));
    r.m_pBackgroundAlpha->SetColor(QColor(Qt::black));
    // The first row is left without a suggested suffix; later rows get the lowest free number from
    // 2 up.
    if (!vExisting.empty())
    {
        int nSuffix = 2;
        // Every clash raises the number and starts over, because an earlier row may hold the new
        // one. With suffixes "3" and "2", the number 2 clashes with the second row, 3 then clashes
        // with the first, and 4 is used; going on without the restart would have given a second
        // "3".
        for (size_t i = 0; i < vExisting.size(); ++i)
        {
            if (vExisting[i]->m_pUi->m_pSuffix->text() == QString::number(nSuffix))
            {
                ++nSuffix;
                // The largest size_t wraps to 0 at the loop's ++i, so the scan resumes at the
                // first row.
                i = static_cast<size_t>(-1);
            }
        }
        r.m_pSuffix->setText(QString::number(nSuffix));
    }
    pLayout->insertWidget(n - 2, pRow);
    // Pending layout events have to run before the scroll bar's maximum takes the new row into
    // account. Other waiting events are delivered here too, so further slots may run before this
    // method returns.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QScrollBar* pBar = m_pUi->m_pImageScroll->verticalScrollBar();
    // The bar clamps the value to its maximum, which scrolls the new row into view.
    pBar->setValue(pBar->maximum() + 1);
}

void CRenderModeImageDialog::DeleteImage()
{
    // sender() is set while a signal runs the slot. In a plain call it is null, the search finds
    // no row, and nothing is deleted.
    auto* pButton = qobject_cast<QWidget*>(sender());
    CRenderModeImage* pGone = nullptr;
    for (QWidget* p = pButton; p != nullptr && pGone == nullptr; p = p->parentWidget())
        pGone = qobject_cast<CRenderModeImage*>(p);
    if (pGone == nullptr)
        return;
    // The button's own signal is still running: the row goes once it returned.
    m_pUi->m_pHolderLayout->removeWidget(pGone);
    // Outside the layout the row would still be drawn at its old place until the deferred
    // deletion.
    pGone->hide();
    pGone->deleteLater();
    // The removed row is no longer in Rows(), so the rest are numbered without a gap: deleting the
    // second of four leaves the titles 1 to 3. Suffixes are kept as they are.
    int i = 0;
    for (CRenderModeImage* pRow : Rows())
        pRow->SetIndex(i++);
}

void CRenderModeImageDialog::ColorButton()
{
    auto* pButton = qobject_cast<CColorButton*>(sender());
    if (pButton == nullptr || pButton->parentWidget() == nullptr)
        return;
    // Button, group box, row: the two parent steps match the nesting made in
    // Ui_RenderModeImage::setupUi.
    m_pColorRow = qobject_cast<CRenderModeImage*>(pButton->parentWidget()->parentWidget());
    if (m_pColorRow == nullptr)
        return;
    // Row and button kind must be stored before the picker opens, because ColorChanged has nothing
    // but the colour to go by. SLOT() names that slot as text, so after a rename or a changed
    // parameter this line still compiles but no longer finds it.
    m_bColorRgb = pButton == m_pColorRow->m_pUi->m_pBackgroundRGB;
    m_pColorDialog->OpenFor(QString(), pButton->GetColor(), this, SLOT(ColorChanged(QColor)),
                            pButton->mapToGlobal(pButton->rect().bottomLeft()));
}

void CRenderModeImageDialog::ColorChanged(QColor color)
{
    // m_pColorRow is a QPointer and turns null when its row is destroyed, so a colour that arrives
    // after that is ignored.
    if (m_pColorRow == nullptr)
        return;
    if (m_bColorRgb)
    {
        m_pColorRow->m_pUi->m_pBackgroundRGB->SetColor(color);
        return;
    }
    // The alpha background is a single brightness, so the picked colour is reduced to grey with
    // the usual luma weights. They add up to 1, which keeps white white; pure red becomes 0.299,
    // about 76 of 255.
    const float g = static_cast<float>(0.299 * color.redF() + 0.587 * color.greenF() + 0.114 * color.blueF());
    m_pColorRow->m_pUi->m_pBackgroundAlpha->SetColor(QColor::fromRgbF(g, g, g, 1.0));
}

void CRenderModeImageDialog::ApplyWidthHeight(bool bFromWidth)
{
    // The guard also ends the recursion: the setValue calls below fire WidthHeightChange, which
    // comes back here and returns.
    if (m_bGuard || !m_pUi->m_pAspectRatio->isChecked())
        return;
    int32_t nViewWidth = 0, nViewHeight = 0;
    CaptureSize(nViewWidth, nViewHeight);
    // A hidden or unsized window has no ratio to keep.
    if (nViewWidth <= 0 || nViewHeight <= 0)
        return;
    // No return may be placed between here and the reset at the end, or later size and frame edits
    // would be ignored.
    m_bGuard = true;
    const float vw = static_cast<float>(nViewWidth), vh = static_cast<float>(nViewHeight);
    int nWidth = static_cast<int>(m_pUi->m_pWidth->value());
    int nHeight = static_cast<int>(m_pUi->m_pHeight->value());
    if (bFromWidth)
    {
        // For a 1920 x 1080 view a width of 1000 gives 562, the fraction being cut off. If the
        // derived side is too large, it is capped and the edited side is reduced instead: with a
        // 1000 x 2000 view, a width of 3000 asks for a height of 6000 and ends as 2048 x 4096.
        nHeight = static_cast<int>(static_cast<float>(nWidth) * vh / vw);
        if (nHeight > kMaxSide)
        {
            nHeight = kMaxSide;
            nWidth = static_cast<int>(vw * kMaxSide / vh);
        }
    }
    else
    {
        nWidth = static_cast<int>(static_cast<float>(nHeight) * vw / vh);
        if (nWidth > kMaxSide)
        {
            nWidth = kMaxSide;
            nHeight = static_cast<int>(vh * kMaxSide / vw);
        }
    }
    // Both fields are written, since the cap may have changed the one the user edited.
    m_pUi->m_pWidth->setValue(nWidth);
    m_pUi->m_pHeight->setValue(nHeight);
    m_bGuard = false;
}

// The sender tells which field was edited; that one leads and the other is derived.
void CRenderModeImageDialog::WidthHeightChange(double) { ApplyWidthHeight(sender() == m_pUi->m_pWidth); }

// Ticking the box keeps the height and derives the width from it; unticking changes nothing, as
// ApplyWidthHeight then returns early.
void CRenderModeImageDialog::AspectChanged(bool) { ApplyWidthHeight(false); }

void CRenderModeImageDialog::ComputeFrames(double)
{
    if (m_bGuard)
        return;
    m_bGuard = true;
    Ui_RenderModeImageDialog& ui = *m_pUi;
    if (ui.m_pUseTimeline->isChecked())
    {
        // Without a main window the range stays 0 to 0, which gives 0 frames.
        int nFirst = 0, nLast = 0;
        if (CShellWindow* pWindow = FindMainWindow(this))
            pWindow->GetTimelineRange(nFirst, nLast);
        const double dFrames = static_cast<double>(nLast - nFirst);
        ui.m_pFrames->setValue(dFrames);
        // The timeline fixes the frame count, so length and rate must give way to each other. With
        // 300 frames, a length of 5 s sets 60 fps, while a rate of 30 fps sets 10 s. Neither
        // division can be by zero, as both fields have a minimum of 1.
        if (sender() == ui.m_pLength)
            ui.m_pFps->setValue(dFrames / ui.m_pLength->value());
        else
            ui.m_pLength->setValue(dFrames / ui.m_pFps->value());
    }
    else
    {
        // The field has no decimals and rounds the product: 1.25 s at 25 fps is 31.25 and shows
        // 31.
        ui.m_pFrames->setValue(ui.m_pFps->value() * ui.m_pLength->value());
    }
    m_bGuard = false;
}

// Called this way, the sender is the check box, so ComputeFrames keeps the rate and adjusts the
// length. Switching the timeline off leaves the numbers alone until length or rate is edited.
void CRenderModeImageDialog::TimelineChanged(bool bOn)
{
    if (bOn)
        ComputeFrames(0.0);
}

// OK is connected here rather than to accept, so the dialog can stay open when there are no rows,
// no file name or an incomplete render.
void CRenderModeImageDialog::Accepted()
{
    if (Rows().empty())
        return;
    // Suggests the tree's own name: "trees/Oak.abc" loses its ending, then its folder, and is
    // offered as "Oak.png".
    std::string name = m_pTreeWindow != nullptr ? m_pTreeWindow->m_sFileName : std::string();
    const size_t nDot = name.rfind('.');
    if (nDot != std::string::npos)
        name.resize(nDot);
    const size_t nSlash = name.find_last_of("/\\");
    if (nSlash != std::string::npos)
        name = name.substr(nSlash + 1);
    CShellWindow* pMain = FindMainWindow(this);
    const QString fileName = AskSaveFileName(
        this, tr("Save Image"),
        QStringLiteral("Bitmap (*.bmp);;OpenEXR (*.exr);;JPEG (*.jpg *.jpeg);;Portable Network Graphics (*.png);;"
                       "Targa (*.tga);;TIFF (*.tif *.tiff);;"),
        QString::fromStdString(name + ".png"), QStringLiteral("Portable Network Graphics (*.png)"));
    // The file question ends the main window's render flag; the render needs it again.
    if (pMain != nullptr)
        pMain->SetRenderInProgress(true);
    // An empty name ends the attempt without closing the dialog, so rows and options are still
    // there.
    if (fileName.isEmpty())
        return;
    // A render that could not write everything said why; the dialog stays for another try.
    if (RenderImages(fileName, nullptr))
        accept();
}
