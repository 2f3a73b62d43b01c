// The "Render Photo" dialog: its form, the size logic, the refresh tick that decides between a
// render and a reprocess, the focus click, saving and the clipboard. The render and the image
// processing are in RenderPhotoRender.cpp.
#include <GL/glew.h>

#include "dadedor/render_tools/RenderPhotoDialog.h"

#include <cstdio>

#include <FreeImage.h>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QCloseEvent>
#include <QtGui/QImage>
#include <QtOpenGL/QGLWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/assets/AssetText.h"
#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/MiniColorDialog.h"
#include "dadedor/property_ui/ThumbWheelNumber.h"
#include "dadedor/render_tools/ImageFileDialog.h"
#include "dadedor/render_tools/PhotoPreview.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/render_tools/RenderPhotoSizes.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
const char* const kContext = "CRenderPhotoDialog";

// The form is built outside the dialog class, so its tr() is not at hand. The context is passed
// explicitly and has to match the one in the translation files, or the text comes back
// untranslated.
QString Tr(const char* pszText)
{
    return QCoreApplication::translate(kContext, pszText);
}

QFormLayout* GroupForm(QGroupBox* pGroup)
{
    auto* pForm = new QFormLayout(pGroup);
    pForm->setContentsMargins(5, 5, 5, 5);
    pForm->setHorizontalSpacing(5);
    pForm->setVerticalSpacing(5);
    pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pForm;
}

CThumbWheelNumber* Wheel(QWidget* pParent, const char* pszName)
{
    auto* pWheel = new CThumbWheelNumber(pParent);
    pWheel->setObjectName(QLatin1String(pszName));
    // StrongFocus takes keyboard focus by Tab as well as by click, which the tab order at the end
    // of setupUi relies on.
    pWheel->setFocusPolicy(Qt::StrongFocus);
    return pWheel;
}

CDoubleSpinBox* SizeBox(QWidget* pParent, const char* pszName)
{
    auto* pBox = new CDoubleSpinBox(pParent);
    pBox->setObjectName(QLatin1String(pszName));
    // Whole pixels only. The maximum equals the initial m_nSizeLimit until SetSizeLimit replaces
    // it. The box clamps each setValue into its range, so a 0 becomes 8.
    pBox->setDecimals(0);
    pBox->setRange(8.0, 4096.0);
    return pBox;
}

QPushButton* Button(QWidget* pParent, const char* pszName, const char* pszText)
{
    auto* pButton = new QPushButton(Tr(pszText), pParent);
    pButton->setObjectName(QLatin1String(pszName));
    // QDialog makes its push buttons auto-default; Enter in a number box could then click one of
    // them.
    pButton->setAutoDefault(false);
    return pButton;
}
}  // namespace

// Builds the form before the constructor connects anything, so no value set here starts a refresh.
// The pointers are borrowed: Qt's parent-child tree deletes the widgets. The wheels get their
// ranges and defaults in the constructor.
void Ui_CRenderPhotoDialog::setupUi(QDialog* pDialog)
{
    pDialog->setObjectName(QStringLiteral("CRenderPhotoDialog"));
    pDialog->setWindowTitle(Tr("Render Photo"));
    pDialog->resize(968, 651);
    auto* pLayout = new QVBoxLayout(pDialog);
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 5, 5, 5);
    m_pSplitter = new QSplitter(Qt::Horizontal, pDialog);
    pLayout->addWidget(m_pSplitter, 1);

    // A widget created with a QSplitter as its parent is inserted into it, so the preview group
    // and then the control column take the left and right places by order of creation. The
    // constructor's setSizes({500, 200}) counts on that order.
    auto* pPreviewGroup = new QGroupBox(Tr("Preview"), m_pSplitter);
    auto* pPreviewLayout = new QVBoxLayout(pPreviewGroup);
    pPreviewLayout->setSpacing(0);
    pPreviewLayout->setContentsMargins(1, 1, 1, 0);
    m_pPreview = new CPhotoPreview(pPreviewGroup);
    m_pPreview->setObjectName(QStringLiteral("m_pPreview"));
    pPreviewLayout->addWidget(m_pPreview, 1);
    auto* pHint = new QHBoxLayout();
    pHint->addStretch(1);
    pHint->addWidget(new QLabel(Tr("Click to set focus"), pPreviewGroup));
    pHint->addStretch(1);
    pPreviewLayout->addLayout(pHint);

    auto* pColumn = new QWidget(m_pSplitter);
    auto* pColumnLayout = new QVBoxLayout(pColumn);
    pColumnLayout->setSpacing(5);
    pColumnLayout->setContentsMargins(0, 0, 0, 0);

    auto* pSize = new QGroupBox(Tr("Size"), pColumn);
    QFormLayout* pSizeForm = GroupForm(pSize);
    auto* pAspectRow = new QHBoxLayout();
    m_pAspectRatio = new QCheckBox(Tr("Keep aspect ratio"), pSize);
    m_pAspectRatio->setObjectName(QStringLiteral("m_pAspectRatio"));
    m_pAspectRatio->setChecked(true);
    pAspectRow->addWidget(m_pAspectRatio);
    pAspectRow->addStretch(1);
    m_pDouble = Button(pSize, "m_pDouble", "x2");
    m_pDouble->setFixedSize(24, 24);
    m_pDouble->setStyleSheet(QStringLiteral("padding: 0px"));
    // C3 B7 is the division sign in UTF-8. The literal is split before the 2 because a hex escape
    // takes in every hex digit that follows: "\xb72" would be read as one character.
    m_pHalf = Button(pSize, "m_pHalf", "\xc3\xb7" "2");
    m_pHalf->setText(QString::fromUtf8("\xc3\xb7" "2"));
    m_pHalf->setFixedSize(24, 24);
    m_pHalf->setStyleSheet(QStringLiteral("padding: 0px"));
    m_pCurrent = Button(pSize, "m_pCurrent", "Current");
    m_pCurrent->setFixedHeight(24);
    pAspectRow->addWidget(m_pDouble);
    pAspectRow->addWidget(m_pHalf);
    pAspectRow->addWidget(m_pCurrent);
    pSizeForm->addRow(pAspectRow);
    m_pWidth = SizeBox(pSize, "m_pWidth");
    m_pHeight = SizeBox(pSize, "m_pHeight");
    pSizeForm->addRow(Tr("Width"), m_pWidth);
    pSizeForm->addRow(Tr("Height"), m_pHeight);
    pColumnLayout->addWidget(pSize);

    auto* pFocus = new QGroupBox(Tr("Focus"), pColumn);
    QFormLayout* pFocusForm = GroupForm(pFocus);
    m_pFocusDistance = new CDoubleSpinBox(pFocus);
    m_pFocusDistance->setObjectName(QStringLiteral("m_pFocusDistance"));
    m_pFocusDistance->setDecimals(3);
    m_pFocusDistance->setSingleStep(0.001);
    m_pFocusDistance->setRange(0.0, 10000000.0);
    m_pFocusDistance->setValue(100.0);
    pFocusForm->addRow(Tr("Distance"), m_pFocusDistance);
    m_pApertureShape = new QComboBox(pFocus);
    m_pApertureShape->setObjectName(QStringLiteral("m_pApertureShape"));
    // The combo box index follows this order, and the first item added becomes the current one, so
    // a new dialog starts with Circle.
    for (const char* pszShape : {"Circle", "Octogon", "Heptagon", "Hexagon", "Pentagon", "Square", "Triangle"})
        m_pApertureShape->addItem(Tr(pszShape));
    pFocusForm->addRow(Tr("Aperture"), m_pApertureShape);
    m_pFocusRange = Wheel(pFocus, "m_pFocusRange");
    m_pFocusMaxBlur = Wheel(pFocus, "m_pFocusMaxBlur");
    m_pShadowSharpness = Wheel(pFocus, "m_pShadowSharpness");
    pFocusForm->addRow(Tr("Range"), m_pFocusRange);
    pFocusForm->addRow(Tr("Blur"), m_pFocusMaxBlur);
    pFocusForm->addRow(Tr("Shadow sharpness"), m_pShadowSharpness);
    pColumnLayout->addWidget(pFocus);

    auto* pBloom = new QGroupBox(Tr("Bloom"), pColumn);
    QFormLayout* pBloomForm = GroupForm(pBloom);
    m_pBloomAmount = Wheel(pBloom, "m_pBloomAmount");
    m_pBloomCutoff = Wheel(pBloom, "m_pBloomCutoff");
    m_pBloomBlur = Wheel(pBloom, "m_pBloomBlur");
    pBloomForm->addRow(Tr("Amount"), m_pBloomAmount);
    pBloomForm->addRow(Tr("Cutoff"), m_pBloomCutoff);
    pBloomForm->addRow(Tr("Blur"), m_pBloomBlur);
    pColumnLayout->addWidget(pBloom);

    auto* pEffects = new QGroupBox(Tr("Image Effects"), pColumn);
    QFormLayout* pEffectsForm = GroupForm(pEffects);
    m_pExposure = Wheel(pEffects, "m_pExposure");
    m_pBrightness = Wheel(pEffects, "m_pBrightness");
    m_pContrast = Wheel(pEffects, "m_pContrast");
    m_pSaturation = Wheel(pEffects, "m_pSaturation");
    m_pVignette = Wheel(pEffects, "m_pVignette");
    m_pSepia = Wheel(pEffects, "m_pSepia");
    m_pSepiaColor = new CColorButton(pEffects);
    m_pSepiaColor->setObjectName(QStringLiteral("m_pSepiaColor"));
    m_pSepiaColor->setAutoDefault(false);
    m_pSepiaColor->setText(QString());
    pEffectsForm->addRow(Tr("Exposure"), m_pExposure);
    pEffectsForm->addRow(Tr("Brightness"), m_pBrightness);
    pEffectsForm->addRow(Tr("Contrast"), m_pContrast);
    pEffectsForm->addRow(Tr("Saturation"), m_pSaturation);
    pEffectsForm->addRow(Tr("Vignette"), m_pVignette);
    pEffectsForm->addRow(Tr("Sepia"), m_pSepia);
    pEffectsForm->addRow(Tr("Sepia color"), m_pSepiaColor);
    pColumnLayout->addWidget(pEffects);
    pColumnLayout->addStretch(1);

    auto* pButtons = new QHBoxLayout();
    m_pToClipboard = Button(pDialog, "m_pToClipboard", "To Clipboard");
    m_pOk = Button(pDialog, "m_pOk", "Ok");
    m_pCancel = Button(pDialog, "m_pCancel", "Cancel");
    pButtons->addWidget(m_pToClipboard);
    pButtons->addStretch(1);
    pButtons->addWidget(m_pOk);
    pButtons->addWidget(m_pCancel);
    pLayout->addLayout(pButtons);

    QWidget* aTabOrder[] = {m_pWidth,      m_pHeight,   m_pFocusDistance, m_pFocusRange, m_pFocusMaxBlur,
                            m_pExposure,   m_pBrightness, m_pContrast,    m_pSaturation, m_pVignette,
                            m_pSepia,      m_pSepiaColor, m_pOk,          m_pCancel,     m_pToClipboard};
    // Links each widget to the next: 15 entries give 14 pairs, so i runs from 0 to 13 and i + 1
    // stays inside the array.
    for (size_t i = 0; i + 1 < sizeof(aTabOrder) / sizeof(aTabOrder[0]); ++i)
        QWidget::setTabOrder(aTabOrder[i], aTabOrder[i + 1]);
}

// The order matters: build the form, set ranges, defaults and the size limit, and connect last, so
// that the set-up fires none of the refresh slots. Controls then go one of two ways: NeedsRender
// for those that need new samples, NeedsProcess for those applied to the stored photo. No window
// is bound yet; Bind supplies it.
CRenderPhotoDialog::CRenderPhotoDialog(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_pUi(new Ui_CRenderPhotoDialog)
{
    Ui_CRenderPhotoDialog& ui = *m_pUi;
    ui.setupUi(this);
    ui.m_pSplitter->setSizes({500, 200});
    m_pColorDialog = new CMiniColorDialog(this);
    setMouseTracking(true);

    ui.m_pFocusDistance->setValue(100.0);
    // One row per wheel: minimum, maximum, default. A new wheel needs a row here and a place in
    // one of the two connect loops below; without the latter, turning it requests no refresh.
    const struct
    {
        CThumbWheelNumber* m_pWheel;
        float m_fMinimum, m_fMaximum, m_fDefault;
    } wheels[] = {{ui.m_pFocusRange, 0, 1, 0.1f},   {ui.m_pFocusMaxBlur, 0, 1, 0.25f}, {ui.m_pShadowSharpness, 0, 1, 0.85f},
                  {ui.m_pBloomAmount, 0, 10, 0.5f}, {ui.m_pBloomCutoff, 0, 1, 0.75f},  {ui.m_pBloomBlur, 0, 1, 0.1f},
                  {ui.m_pExposure, 0, 10, 1},       {ui.m_pBrightness, -1, 1, 0},      {ui.m_pContrast, -1, 1, 0},
                  {ui.m_pSaturation, -1, 1, 0},     {ui.m_pVignette, 0, 1, 0.1f},      {ui.m_pSepia, 0, 1, 0}};
    for (const auto& w : wheels)
    {
        w.m_pWheel->SetRange(w.m_fMinimum, w.m_fMaximum);
        w.m_pWheel->SetValue(w.m_fDefault, true);
    }
    ui.m_pSepiaColor->SetColor(QColor::fromRgbF(0.75, 0.625, 0.3, 1.0));

    // The driver's largest renderbuffer side limits the photo.
    if (CShellWindow* pMain = FindMainWindow(this))
        if (QGLWidget* pShared = pMain->GetSharedGLWidget())
        {
            // glGetIntegerv answers for the current context, so the shared one is made current
            // first. If the query yields nothing, nLimit stays 0 and the default limit of 4096
            // remains.
            pShared->makeCurrent();
            GLint nLimit = 0;
            glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &nLimit);
            if (nLimit >= 8)
                SetSizeLimit(nLimit);
        }

    connect(ui.m_pWidth, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CRenderPhotoDialog::WidthHeightChange);
    connect(ui.m_pHeight, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CRenderPhotoDialog::WidthHeightChange);
    connect(ui.m_pAspectRatio, &QCheckBox::toggled, this, &CRenderPhotoDialog::AspectChanged);
    connect(ui.m_pSepiaColor, &QPushButton::clicked, this, &CRenderPhotoDialog::ColorButton);
    connect(ui.m_pApertureShape, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            QOverload<int>::of(&CRenderPhotoDialog::NeedsRender));
    connect(ui.m_pFocusDistance, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            QOverload<double>::of(&CRenderPhotoDialog::NeedsRender));
    // Enter or leaving the box requests a render even if the value is the same, which valueChanged
    // would not report.
    connect(ui.m_pFocusDistance, &QDoubleSpinBox::editingFinished, this,
            QOverload<>::of(&CRenderPhotoDialog::NeedsRender));
    // These three need a new render. The nine wheels of the next loop only change how the stored
    // photo is processed, so their tick can do without RenderPhoto.
    for (CThumbWheelNumber* pWheel : {ui.m_pFocusMaxBlur, ui.m_pFocusRange, ui.m_pShadowSharpness})
        connect(pWheel, &CThumbWheelNumber::ValueChanged, this, QOverload<>::of(&CRenderPhotoDialog::NeedsRender));
    for (CThumbWheelNumber* pWheel : {ui.m_pBloomCutoff, ui.m_pBloomBlur, ui.m_pBloomAmount, ui.m_pExposure,
                                      ui.m_pBrightness, ui.m_pContrast, ui.m_pSaturation, ui.m_pVignette, ui.m_pSepia})
        connect(pWheel, &CThumbWheelNumber::ValueChanged, this, QOverload<>::of(&CRenderPhotoDialog::NeedsProcess));
    connect(ui.m_pPreview, &CPhotoPreview::Clicked, this, &CRenderPhotoDialog::PreviewClicked);
    connect(ui.m_pOk, &QPushButton::clicked, this, &CRenderPhotoDialog::Accepted);
    connect(ui.m_pCancel, &QPushButton::clicked, this, &CRenderPhotoDialog::reject);
    connect(ui.m_pToClipboard, &QPushButton::clicked, this, &CRenderPhotoDialog::ToClipboard);
    connect(ui.m_pDouble, &QPushButton::clicked, this, &CRenderPhotoDialog::DoubleClicked);
    connect(ui.m_pHalf, &QPushButton::clicked, this, &CRenderPhotoDialog::HalfClicked);
    connect(ui.m_pCurrent, &QPushButton::clicked, this, &CRenderPhotoDialog::CurrentClicked);
    m_bNeedsRender = true;
}

// The colour dialog is also a Qt child of this dialog; deleting it here detaches it, so the base
// class does not delete it again. m_pUi is a plain struct without a Qt parent and needs its own
// delete, while its widgets go with the base class.
CRenderPhotoDialog::~CRenderPhotoDialog()
{
    FreeBuffers();
    delete m_pColorDialog;
    delete m_pUi;
}

// The floor of 8 is the boxes' minimum, which Qt would lower along with a smaller maximum. A lower
// maximum also clamps the current value: with a limit of 2048 a width of 3000 becomes 2048, and
// once the slots are connected that emits valueChanged.
void CRenderPhotoDialog::SetSizeLimit(int nLimit)
{
    m_nSizeLimit = std::max(nLimit, 8);
    m_pUi->m_pWidth->setMaximum(m_nSizeLimit);
    m_pUi->m_pHeight->setMaximum(m_nSizeLimit);
}

// Both pointers are nulled, so a second call is harmless, as when ToClipboard frees the buffers
// and its close() then reaches closeEvent. Without a depth map PreviewClicked ignores clicks and
// the next render picks its own focus.
void CRenderPhotoDialog::FreeBuffers()
{
    if (m_pDepthMap != nullptr)
        FreeImage_Unload(m_pDepthMap);
    if (m_pPhoto != nullptr)
        FreeImage_Unload(m_pPhoto);
    m_pDepthMap = m_pPhoto = nullptr;
}

// repaint() draws the emptied preview at once instead of waiting for the event loop.
void CRenderPhotoDialog::ClearPreview()
{
    m_pUi->m_pPreview->SetImage(nullptr);
    m_pUi->m_pPreview->repaint();
}

// The max() calls matter to Bind, which casts the result to unsigned: a negative float has no
// defined value there.
void CRenderPhotoDialog::ViewSize(float& fWidth, float& fHeight) const
{
    int32_t nWidth = 0, nHeight = 0;
    if (m_pWindow != nullptr)
        m_pWindow->GetViewportSize(nWidth, nHeight, true);
    fWidth = static_cast<float>(std::max(nWidth, 0));
    fHeight = static_cast<float>(std::max(nHeight, 0));
}

// The boxes are filled on the first bind only, so a chosen size outlives a change of window; the
// Current button still gets the new window's size through m_uiCurrentWidth and m_uiCurrentHeight.
// The buffers go because they show the former view, and an old depth map would keep the next
// render from taking its focus from the new one.
void CRenderPhotoDialog::Bind(CTreeWindow* pWindow)
{
    const bool bBoundBefore = m_pWindow != nullptr;
    m_pWindow = pWindow;
    float fWidth = 0.0f, fHeight = 0.0f;
    ViewSize(fWidth, fHeight);
    m_uiCurrentWidth = static_cast<unsigned>(fWidth);
    m_uiCurrentHeight = static_cast<unsigned>(fHeight);
    CapPhotoSize(static_cast<float>(m_nSizeLimit), m_uiCurrentWidth, m_uiCurrentHeight);
    if (!bBoundBefore)
    {
        // With the guard up, WidthHeightChange returns at once. Otherwise setting one box would
        // recompute the other from the aspect ratio and the stored pair could change.
        m_bSizeGuard = true;
        m_pUi->m_pWidth->setValue(m_uiCurrentWidth);
        m_pUi->m_pHeight->setValue(m_uiCurrentHeight);
        m_bSizeGuard = false;
    }
    NeedsRender();
    m_nPendingAction = 0;
    FreeBuffers();
}

// Bind starts the one-second timer; its tick renders the first preview once exec() has shown the
// dialog and is running events.
void CRenderPhotoDialog::Open(CTreeWindow* pWindow)
{
    Bind(pWindow);
    exec();
}

// ---- refresh ----

void CRenderPhotoDialog::NeedsRender()
{
    // The timer is shared with NeedsProcess; whichever is called first creates it.
    if (m_pTimer == nullptr)
    {
        m_pTimer = new QTimer(this);
        m_pTimer->setSingleShot(true);
        connect(m_pTimer, &QTimer::timeout, this, &CRenderPhotoDialog::OnTimer);
    }
    // RenderPhoto pumps events, so a control can call in while it works. Such a request is dropped
    // and starts no tick in the middle of the render.
    if (m_bRendering)
        return;
    m_bNeedsRender = true;
    // A running timer is not restarted: changes at 0, 0.4 and 0.9 seconds share the tick at 1
    // second, so steady changes cannot put it off for good.
    if (!m_pTimer->isActive())
        m_pTimer->start(1000);
}

// The int and double overloads let signals that carry a value connect here; the value itself is
// dropped.
void CRenderPhotoDialog::NeedsRender(int)
{
    NeedsRender();
}

void CRenderPhotoDialog::NeedsRender(double)
{
    NeedsRender();
}

// Leaves m_bNeedsRender alone. If a render is already due, the shared tick still renders; if not,
// it goes straight to ProcessPhoto.
void CRenderPhotoDialog::NeedsProcess()
{
    if (m_pTimer == nullptr)
    {
        m_pTimer = new QTimer(this);
        m_pTimer->setSingleShot(true);
        connect(m_pTimer, &QTimer::timeout, this, &CRenderPhotoDialog::OnTimer);
    }
    if (m_bRendering)
        return;
    if (!m_pTimer->isActive())
        m_pTimer->start(1000);
}

void CRenderPhotoDialog::NeedsProcess(int)
{
    NeedsProcess();
}

void CRenderPhotoDialog::NeedsProcess(double)
{
    NeedsProcess();
}

// Decides what one tick does: wait, render, pass on a waiting button press, or just reprocess.
// RenderPhoto pumps events, so the visibility and the pending action can change during the call
// and are looked at after it.
void CRenderPhotoDialog::OnTimer()
{
    // A tick still due after Cancel finds the dialog hidden: nothing to show.
    if (!isVisible())
        return;
    // While a mouse button is held, as in dragging a wheel, the tick tries again every 500 ms.
    // m_bNeedsRender stays as it is, so the request survives until the release.
    if (QApplication::mouseButtons() != Qt::NoButton)
    {
        m_pTimer->start(500);
        return;
    }
    int nWidth = 0, nHeight = 0;
    PhotoPreviewSize(m_pUi->m_pPreview->width(), m_pUi->m_pPreview->height(),
                     static_cast<float>(m_pUi->m_pWidth->value()), static_cast<float>(m_pUi->m_pHeight->value()),
                     nWidth, nHeight);
    // The preview renders at the size worked out from the preview widget, not at the size in the
    // boxes; a zero side skips the render.
    if (m_bNeedsRender && nWidth > 0 && nHeight > 0)
        RenderPhoto(static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight), true);
    m_bNeedsRender = false;
    // Ok or To Clipboard pressed during the preview run now that it has stopped; a Cancel or a
    // close during it left the dialog hidden.
    if (m_nPendingAction != 0)
    {
        // Copied and cleared first, since a value left standing would run the action again at the
        // next tick. singleShot(0) starts it from the event loop, after this slot has returned.
        const int nAction = m_nPendingAction;
        m_nPendingAction = 0;
        QTimer::singleShot(0, this, nAction == 1 ? &CRenderPhotoDialog::Accepted : &CRenderPhotoDialog::ToClipboard);
        return;
    }
    if (!isVisible())
        return;
    // Without a photo (a stopped first render) the preview stays as it is until a change asks
    // for a render: no render starts by itself.
    FIBITMAP* pImage = ProcessPhoto(true);
    if (pImage == nullptr)
        return;
    m_pUi->m_pPreview->SetImage(pImage);
    m_pUi->m_pPreview->repaint();
}

// Focuses on the clicked point by reading its distance from the depth map of the last render.
// After Bind there is no map, so clicks do nothing until a render has made one.
void CRenderPhotoDialog::PreviewClicked(float fX, float fY)
{
    if (m_bRendering || m_pDepthMap == nullptr)
        return;
    const int nDepthWidth = static_cast<int>(FreeImage_GetWidth(m_pDepthMap));
    const int nDepthHeight = static_cast<int>(FreeImage_GetHeight(m_pDepthMap));
    int nColumn = 0, nRow = 0;
    PhotoDepthCell(nDepthWidth, nDepthHeight, fX, fY, nColumn, nRow);
    // The map holds one float per pixel, so the row pointer is indexed by column. FreeImage counts
    // scan lines from the bottom, and nRow has to follow that.
    const float* pRow = reinterpret_cast<const float*>(FreeImage_GetScanLine(m_pDepthMap, nRow));
    // The box rounds to three decimals: 123.45678 becomes 123.457. It emits valueChanged only when
    // the value differs, so NeedsRender is also called directly.
    m_pUi->m_pFocusDistance->setValue(pRow[nColumn]);
    NeedsRender();
}

// ---- size ----

void CRenderPhotoDialog::WidthHeightChange(double)
{
    // The setValue calls below emit valueChanged again; without the guard the two boxes would go
    // on adjusting each other.
    if (m_bSizeGuard || !m_pUi->m_pAspectRatio->isChecked())
        return;
    m_bSizeGuard = true;
    float fViewWidth = 0.0f, fViewHeight = 0.0f;
    ViewSize(fViewWidth, fViewHeight);
    int nWidth = static_cast<int>(m_pUi->m_pWidth->value());
    int nHeight = static_cast<int>(m_pUi->m_pHeight->value());
    // A hidden or unsized window has no aspect to keep: the boxes stay as they are.
    if (KeepPhotoAspect(sender() == m_pUi->m_pWidth, fViewWidth, fViewHeight, static_cast<float>(m_nSizeLimit), nWidth,
                        nHeight))
    {
        m_pUi->m_pWidth->setValue(nWidth);
        m_pUi->m_pHeight->setValue(nHeight);
    }
    m_bSizeGuard = false;
    NeedsRender();
}

// Ticking the box brings the sizes in line at once. On unticking, isChecked() is already false and
// WidthHeightChange returns early.
void CRenderPhotoDialog::AspectChanged(bool)
{
    WidthHeightChange(0.0);
}

void CRenderPhotoDialog::DoubleClicked()
{
    if (m_bRendering)
        return;
    // With the aspect kept, only the width is set here; its valueChanged runs WidthHeightChange,
    // which adjusts the height. The box clamps at its maximum: under a limit of 4096, 3000 becomes
    // 4096, not 6000.
    m_pUi->m_pWidth->setValue(2.0 * static_cast<int>(m_pUi->m_pWidth->value()));
    if (!m_pUi->m_pAspectRatio->isChecked())
        m_pUi->m_pHeight->setValue(2.0 * static_cast<int>(m_pUi->m_pHeight->value()));
}

void CRenderPhotoDialog::HalfClicked()
{
    if (m_bRendering)
        return;
    // Integer division drops the half, so 1025 gives 512. The box minimum holds as well: 10 gives
    // 8, not 5.
    m_pUi->m_pWidth->setValue(static_cast<int>(m_pUi->m_pWidth->value()) / 2);
    if (!m_pUi->m_pAspectRatio->isChecked())
        m_pUi->m_pHeight->setValue(static_cast<int>(m_pUi->m_pHeight->value()) / 2);
}

void CRenderPhotoDialog::CurrentClicked()
{
    if (m_bRendering)
        return;
    // The stored sizes belong together, so the guard keeps WidthHeightChange from altering one
    // after the other. It also suppresses that slot's refresh request, hence the direct call of
    // NeedsRender.
    m_bSizeGuard = true;
    m_pUi->m_pWidth->setValue(m_uiCurrentWidth);
    m_pUi->m_pHeight->setValue(m_uiCurrentHeight);
    m_bSizeGuard = false;
    NeedsRender();
}

// ---- colour ----

void CRenderPhotoDialog::ColorButton()
{
    // The dialog is placed in screen coordinates at the button's lower left corner. SLOT() names
    // ColorChanged by text, so a change to its name or parameter still compiles but breaks the
    // connection at run time.
    const QPoint position = m_pUi->m_pSepiaColor->mapToGlobal(m_pUi->m_pSepiaColor->rect().bottomLeft());
    m_pColorDialog->OpenFor(QString(), m_pUi->m_pSepiaColor->GetColor(), this, SLOT(ColorChanged(QColor)), position);
}

// The sepia colour is one of the effects laid over the stored photo, so reprocessing is enough.
void CRenderPhotoDialog::ColorChanged(QColor cColor)
{
    m_pUi->m_pSepiaColor->SetColor(cColor);
    NeedsProcess();
}

// ---- output ----

bool CRenderPhotoDialog::SavePhoto(FIBITMAP* pImage, const QString& path, QString& reason)
{
    const QByteArray localPath = path.toLocal8Bit();
    // The format comes from the final name, because the file written first ends in ".part". The
    // 24-bit test matches what ProcessPhoto delivers: a .gif name is turned down here, as GIF
    // holds at most 8 bits per pixel.
    const FREE_IMAGE_FORMAT eFormat = FreeImage_GetFIFFromFilename(localPath.constData());
    if (eFormat == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(eFormat) ||
        !FreeImage_FIFSupportsExportBPP(eFormat, 24))
    {
        reason = QStringLiteral("its extension names no image format that can be written (BMP, JPEG, PNG, Targa or "
                                "TIFF)");
        return false;
    }
    // Written beside the target first, so that a failed write leaves an existing file as it was.
    const QByteArray partPath = localPath + ".part";
    // For "oak.png" the data goes to "oak.png.part". When the save or the rename fails, that file
    // is removed again.
    if (!FreeImage_Save(eFormat, pImage, partPath.constData(), 0))
    {
        std::remove(partPath.constData());
        reason = QStringLiteral("the file could not be written");
        return false;
    }
    if (std::rename(partPath.constData(), localPath.constData()) != 0)
    {
        std::remove(partPath.constData());
        reason = QStringLiteral("the file could not be replaced");
        return false;
    }
    return true;
}

// Asks for the path, renders at the full size, processes, saves and closes. If processing or
// saving fails, the dialog stays open with its buffers, so Ok can be pressed again with another
// path.
void CRenderPhotoDialog::Accepted()
{
    if (m_bRendering)
    {
        // A preview under way stops and Ok runs after it; Ok's own render goes on.
        if (!m_bFinalRender)
        {
            m_bStopRequested = true;
            m_nPendingAction = 1;
        }
        return;
    }
    std::string suggestion;
    if (m_pWindow != nullptr)
        suggestion = TextAfterLastOfOrAll(TextBeforeLast(m_pWindow->m_sFileName, '.'), "/\\");
    suggestion += ".png";
    const QString path = AskSaveFileName(
        this, Tr("Save Image"),
        QStringLiteral("Bitmap (*.bmp);;JPEG (*.jpg *.jpeg);;Portable Network Graphics (*.png);;Targa (*.tga);;TIFF "
                       "(*.tif *.tiff);;"),
        QString::fromStdString(suggestion), QStringLiteral("Portable Network Graphics (*.png)"));
    if (path.isEmpty())
        return;
    // RenderPhoto pumps events, so Ok or To Clipboard can be pressed before it returns. The flag
    // turns such a press into a no-op instead of a stop request, and it is cleared before the
    // checks that may leave early.
    m_bFinalRender = true;
    RenderPhoto(static_cast<unsigned>(m_pUi->m_pWidth->value()), static_cast<unsigned>(m_pUi->m_pHeight->value()),
                false);
    m_bFinalRender = false;
    // Cancelled or closed during the render: nothing is written.
    if (m_bStopRequested || !isVisible())
        return;
    // False asks for FreeImage's own byte and row order, which FreeImage_Save expects.
    FIBITMAP* pImage = ProcessPhoto(false);
    if (pImage == nullptr)
    {
        LumSysApp::PrintMessage("<alert>The photo \"%s\" was not written: there is no rendered photo.\n",
                                path.toUtf8().constData());
        return;
    }
    QString reason;
    const bool bSaved = SavePhoto(pImage, path, reason);
    FreeImage_Unload(pImage);
    if (!bSaved)
    {
        LumSysApp::PrintMessage("<alert>The photo \"%s\" was not written: %s.\n", path.toUtf8().constData(),
                                reason.toUtf8().constData());
        return;
    }
    // Reached only once the file stands under its final name. accept() comes last, as it hides the
    // dialog and ends exec().
    ++m_nSaved;
    ClearPreview();
    FreeBuffers();
    accept();
}

// Takes the same course as Accepted without a file: a press during a preview is kept as action 2,
// and the final render uses the size in the boxes.
void CRenderPhotoDialog::ToClipboard()
{
    if (m_bRendering)
    {
        if (!m_bFinalRender)
        {
            m_bStopRequested = true;
            m_nPendingAction = 2;
        }
        return;
    }
    m_bFinalRender = true;
    RenderPhoto(static_cast<unsigned>(m_pUi->m_pWidth->value()), static_cast<unsigned>(m_pUi->m_pHeight->value()),
                false);
    m_bFinalRender = false;
    if (m_bStopRequested || !isVisible())
        return;
    if (FIBITMAP* pImage = ProcessPhoto(false))
    {
        // The view borrows FreeImage's pixels without copying them. It needs the pitch because
        // rows are padded to four bytes: 101 pixels take 303 bytes, stored as 304.
        const QImage view(FreeImage_GetBits(pImage), static_cast<int>(FreeImage_GetWidth(pImage)),
                          static_cast<int>(FreeImage_GetHeight(pImage)), static_cast<int>(FreeImage_GetPitch(pImage)),
                          QImage::Format_RGB888);
        // rgbSwapped() turns blue, green, red into the order the format expects, and
        // mirrored(false, true) puts the top row first. The results own their memory, so the
        // clipboard does not depend on pImage after the unload.
        QApplication::clipboard()->setImage(view.rgbSwapped().mirrored(false, true), QClipboard::Clipboard);
        FreeImage_Unload(pImage);
    }
    ClearPreview();
    FreeBuffers();
    close();
}

// ---- events ----

void CRenderPhotoDialog::reject()
{
    // The dialog hides at once although RenderPhoto may still be on the call stack; OnTimer,
    // Accepted and ToClipboard find it hidden when the render returns. Clearing the action keeps
    // an earlier Ok from running after Cancel.
    if (m_bRendering)
        m_bStopRequested = true;
    m_nPendingAction = 0;
    QDialog::reject();
}

void CRenderPhotoDialog::closeEvent(QCloseEvent* pEvent)
{
    // The render under way keeps its buffers: it stops at its next sample.
    if (m_bRendering)
    {
        // The dialog still closes without the base handler: a QCloseEvent starts out accepted, so
        // Qt hides the window.
        m_bStopRequested = true;
        m_nPendingAction = 0;
        return;
    }
    if (m_pTimer != nullptr)
        m_pTimer->stop();
    ClearPreview();
    FreeBuffers();
    // The base handler calls reject() while the dialog is visible, so the override above runs too;
    // with no render under way it just clears the pending action and hides the dialog.
    QDialog::closeEvent(pEvent);
}

void CRenderPhotoDialog::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    // The preview's render size depends on the widget's size, so a resize needs a new render, not
    // just reprocessing.
    NeedsRender();
}
