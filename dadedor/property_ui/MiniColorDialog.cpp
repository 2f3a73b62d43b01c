/*
 * Runs a small colour popup whose sliders, edits, eyedropper and reset button all change one
 * colour, m_colCurrent. Each input slot alters that colour and calls UpdateControls, which writes
 * it back to every control and emits colorChanged. While it writes, m_bUpdating makes the slots
 * return at once, so the controls cannot feed back into the colour. OpenFor connects one receiver
 * per opening, and hideEvent drops it again. Picking from the screen is a separate mode, held in
 * m_bPicking, during which the dialog grabs the mouse.
 */
#include "dadedor/property_ui/MiniColorDialog.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/ColorSlider.h"
#include "lumcommon_source/LumSysApp.h"

// Holds plain pointers to the controls. The widgets are children of the dialog, which deletes
// them.
struct CMiniColorDialog::SForm
{
    QWidget* m_pColorSpace = nullptr;
    CColorButton* m_pwLast = nullptr;
    QToolButton* m_pwEyedropper = nullptr;
    CColorSlider* m_pwBrightHue = nullptr;
    CColorSlider* m_pwGray = nullptr;
    CColorSlider* m_pwHue = nullptr;
    CColorSlider* m_pwSaturation = nullptr;
    CColorSlider* m_pwValue = nullptr;
    CColorSlider* m_pwRed = nullptr;
    CColorSlider* m_pwGreen = nullptr;
    CColorSlider* m_pwBlue = nullptr;
    QLineEdit* m_pwHueEdit = nullptr;
    QLineEdit* m_pwSaturationEdit = nullptr;
    QLineEdit* m_pwValueEdit = nullptr;
    QLineEdit* m_pwRedEdit = nullptr;
    QLineEdit* m_pwGreenEdit = nullptr;
    QLineEdit* m_pwBlueEdit = nullptr;

    void Setup(QWidget* pDialog);
};

namespace {

// Hands the pointer back with its own type, so a widget can be created, named and stored in one
// expression.
template <class T>
T* Named(T* pWidget, const char* pszName)
{
    pWidget->setObjectName(pszName);
    return pWidget;
}

QIcon AppIcon(const char* pszFile)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Without an application object the icons are looked up relative to the working directory.
    const std::string folder = pApp ? pApp->GetApplicationFolder() : std::string(".");
    return QIcon(QString::fromStdString(folder + "/../app_data/" + pszFile));
}

bool IsClosingKey(int nKey)
{
    return nKey == Qt::Key_Space || nKey == Qt::Key_Escape || nKey == Qt::Key_Return || nKey == Qt::Key_Enter;
}

} // namespace

void CMiniColorDialog::SForm::Setup(QWidget* pDialog)
{
    if (pDialog->objectName().isEmpty())
        pDialog->setObjectName("MiniColorSelector");
    pDialog->resize(300, 187);
    pDialog->setMinimumSize(300, 175);
    pDialog->setWindowTitle("Form");

    auto* pLayout = new QVBoxLayout(pDialog);
    pLayout->setSpacing(6);
    pLayout->setContentsMargins(4, 0, 4, 4);

    auto* pUpper = new QGridLayout();
    pUpper->setSpacing(4);
    pUpper->setContentsMargins(0, 0, 0, 0);
    // Only reserves the place and width of the swatch; the dialog's paintEvent does the drawing.
    m_pColorSpace = Named(new QWidget(pDialog), "m_pColorSpace");
    m_pColorSpace->setMinimumSize(40, 40);
    pUpper->addWidget(m_pColorSpace, 0, 0, 3, 1);
    m_pwLast = Named(new CColorButton(pDialog, QColor(Qt::gray)), "m_pwLast");
    // An auto-default button could be triggered by Return pressed in one of the edits.
    m_pwLast->setAutoDefault(false);
    m_pwLast->setStyleSheet(QString());
    m_pwLast->setToolTip("Reset color");
    m_pwLast->setText(QString());
    m_pwLast->setIcon(AppIcon("Asset Bars/undo_faded.png"));
    pUpper->addWidget(m_pwLast, 1, 1, 2, 1);
    m_pwEyedropper = Named(new QToolButton(pDialog), "m_pwEyedropper");
    m_pwEyedropper->setToolTip("Select color with eyedropper");
    m_pwEyedropper->setText(QString());
    m_pwEyedropper->setIcon(AppIcon("AppStyle/eyedropper.png"));
    pUpper->addWidget(m_pwEyedropper, 1, 2, 2, 1);
    m_pwBrightHue = Named(new CColorSlider(Qt::Horizontal, pDialog), "m_pwBrightHue");
    m_pwBrightHue->setRange(0, 359);
    pUpper->addWidget(m_pwBrightHue, 1, 3);
    m_pwGray = Named(new CColorSlider(Qt::Horizontal, pDialog), "m_pwGray");
    m_pwGray->setRange(0, 255);
    pUpper->addWidget(m_pwGray, 2, 3);
    pUpper->setRowStretch(0, 1);
    pUpper->setColumnStretch(3, 1);
    pLayout->addLayout(pUpper);

    auto* pLower = new QGridLayout();
    pLower->setSpacing(4);
    const char* apszLabels[6] = {"H", "S", "V", "R", "G", "B"};
    // Addresses of the members, so that the loop below can fill them. The label, slider and edit
    // arrays share one index and must stay in the same order.
    CColorSlider** appSliders[6] = {&m_pwHue, &m_pwSaturation, &m_pwValue, &m_pwRed, &m_pwGreen, &m_pwBlue};
    const char* apszSliders[6] = {"m_pwHue", "m_pwSaturation", "m_pwValue", "m_pwRed", "m_pwGreen", "m_pwBlue"};
    QLineEdit** appEdits[6] = {&m_pwHueEdit,  &m_pwSaturationEdit, &m_pwValueEdit,
                               &m_pwRedEdit,  &m_pwGreenEdit,      &m_pwBlueEdit};
    const char* apszEdits[6] = {"m_pwHueEdit", "m_pwSaturationEdit", "m_pwValueEdit",
                                "m_pwRedEdit", "m_pwGreenEdit",      "m_pwBlueEdit"};
    // Row 0 is the hue, which runs to 359 because 360 would be the same colour as 0; the other
    // rows run to 255.
    for (int i = 0; i < 6; ++i)
    {
        pLower->addWidget(new QLabel(apszLabels[i], pDialog), i, 0);
        *appSliders[i] = Named(new CColorSlider(Qt::Horizontal, pDialog), apszSliders[i]);
        (*appSliders[i])->setRange(0, i == 0 ? 359 : 255);
        pLower->addWidget(*appSliders[i], i, 1);
        *appEdits[i] = Named(new QLineEdit(pDialog), apszEdits[i]);
        (*appEdits[i])->setMinimumWidth(i == 0 ? 20 : 50);
        pLower->addWidget(*appEdits[i], i, 2);
    }
    pLower->setColumnStretch(1, 100);
    pLower->setColumnStretch(2, 1);
    pLayout->addLayout(pLower, 1);
}

CMiniColorDialog::CMiniColorDialog(QWidget* pParent) : CClickAwayDialog(pParent), m_pForm(new SForm)
{
    SForm& f = *m_pForm;
    f.Setup(this);

    // Sliders use the int overloads of the slots and edits the ones without arguments, hence
    // qOverload.
    connect(f.m_pwRed, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetRed));
    connect(f.m_pwGreen, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetGreen));
    connect(f.m_pwBlue, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetBlue));
    connect(f.m_pwHue, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetHue));
    connect(f.m_pwSaturation, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetSaturation));
    connect(f.m_pwValue, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetValue));
    connect(f.m_pwBrightHue, &QSlider::valueChanged, this, &CMiniColorDialog::SetBrightHue);
    connect(f.m_pwGray, &QSlider::valueChanged, this, &CMiniColorDialog::SetGray);
    // editingFinished comes at Return or when focus leaves, so half-typed numbers are not applied.
    connect(f.m_pwRedEdit, &QLineEdit::editingFinished, this, qOverload<>(&CMiniColorDialog::SetRed));
    connect(f.m_pwGreenEdit, &QLineEdit::editingFinished, this, qOverload<>(&CMiniColorDialog::SetGreen));
    connect(f.m_pwBlueEdit, &QLineEdit::editingFinished, this, qOverload<>(&CMiniColorDialog::SetBlue));
    connect(f.m_pwHueEdit, &QLineEdit::editingFinished, this, qOverload<>(&CMiniColorDialog::SetHue));
    connect(f.m_pwSaturationEdit, &QLineEdit::editingFinished, this, qOverload<>(&CMiniColorDialog::SetSaturation));
    connect(f.m_pwValueEdit, &QLineEdit::editingFinished, this, qOverload<>(&CMiniColorDialog::SetValue));
    connect(f.m_pwEyedropper, &QToolButton::clicked, this, &CMiniColorDialog::EyeDropper);
    connect(f.m_pwLast, &QPushButton::clicked, this, &CMiniColorDialog::LastClicked);

    // Must come before UpdateControls, which writes the seven hue stops by index.
    f.m_pwHue->m_vecStops.resize(7);
    f.m_pwBrightHue->m_vecStops.resize(7);
    for (CColorSlider* p : {f.m_pwSaturation, f.m_pwValue, f.m_pwRed, f.m_pwGreen, f.m_pwBlue, f.m_pwGray})
        p->m_vecStops.resize(2);
    // Seven stops, 60 degrees apart, close the circle at red. These stops and the gray ones never
    // depend on the current colour, so they are set only here.
    for (int i = 0; i < 7; ++i)
        f.m_pwBrightHue->m_vecStops[i] = QColor::fromHsv(i == 6 ? 0 : 60 * i, 255, 255);
    f.m_pwGray->m_vecStops[0] = Qt::black;
    f.m_pwGray->m_vecStops[1] = Qt::white;

    UpdateControls();
}

CMiniColorDialog::~CMiniColorDialog() = default;

void CMiniColorDialog::OpenFor(const QString& title, const QColor& color, QObject* pReceiver, const char* pszSlot,
                               const QPoint& position)
{
    // The previous receiver goes first, because UpdateControls below emits colorChanged and would
    // send it a colour meant for the next one.
    disconnect(this, SIGNAL(colorChanged(QColor)), nullptr, nullptr);
    m_colCurrent = color.toRgb();
    UpdateControls();
    // Remembers the opening colour, which LastClicked brings back.
    m_pForm->m_pwLast->SetColor(color);
    setWindowTitle(title);
    move(position);
    FinishLayout();
    KeepWidgetOnScreen(this);
    showNormal();
    raise();
    activateWindow();
    setFocus();
    // Connected last, so the receiver hears of changes but not of the colour it passed in. Without
    // a receiver or slot the popup opens and reports to nobody through this connection.
    if (pReceiver && pszSlot)
        connect(this, SIGNAL(colorChanged(QColor)), pReceiver, pszSlot);
}

// Also emits colorChanged, through UpdateControls.
void CMiniColorDialog::SetColor(QColor color)
{
    m_colCurrent = color;
    UpdateControls();
}

void CMiniColorDialog::UpdateControls()
{
    SForm& f = *m_pForm;
    // Each setValue below emits valueChanged straight into a slot of this class. Without the flag,
    // the first slider would start a nested update and rewrite the colour from rounded numbers.
    m_bUpdating = true;

    QColor hsv = m_colCurrent.toHsv();
    // QColor gives grays the hue -1, which fits neither the slider nor the gradients, so hue 0
    // stands in for it. Gray 128 becomes HSV (0, 0, 128) and returns to RGB as 128, 128, 128.
    if (hsv.hsvHue() == -1)
    {
        hsv = QColor::fromHsv(0, hsv.hsvSaturation(), hsv.value(), m_colCurrent.alpha());
        m_colCurrent = hsv.toRgb();
        m_colCurrent.setAlpha(hsv.alpha());
    }
    const int r = m_colCurrent.red(), g = m_colCurrent.green(), b = m_colCurrent.blue();
    const int h = hsv.hsvHue(), s = hsv.hsvSaturation(), v = hsv.value();

    f.m_pwRed->setValue(r);
    f.m_pwGreen->setValue(g);
    f.m_pwBlue->setValue(b);
    f.m_pwHue->setValue(h);
    f.m_pwSaturation->setValue(m_colCurrent.hsvSaturation());
    f.m_pwValue->setValue(m_colCurrent.value());

    // Edits show fractions of 1 with three significant digits: red 128 is 128 / 255, shown as
    // "0.502".
    auto text = [](double d) { return QString::number(d, 'g', 3); };
    f.m_pwRedEdit->setText(text(m_colCurrent.redF()));
    f.m_pwGreenEdit->setText(text(m_colCurrent.greenF()));
    f.m_pwBlueEdit->setText(text(m_colCurrent.blueF()));
    f.m_pwHueEdit->setText(text(hsv.hsvHueF()));
    f.m_pwSaturationEdit->setText(text(hsv.hsvSaturationF()));
    f.m_pwValueEdit->setText(text(hsv.valueF()));

    // Each strip previews its own channel from end to end with the other two held at their current
    // values.
    f.m_pwRed->m_vecStops = {QColor(0, g, b), QColor(255, g, b)};
    f.m_pwGreen->m_vecStops = {QColor(r, 0, b), QColor(r, 255, b)};
    f.m_pwBlue->m_vecStops = {QColor(r, g, 0), QColor(r, g, 255)};
    for (int i = 0; i < 7; ++i)
        f.m_pwHue->m_vecStops[i] = QColor::fromHsv(i == 6 ? 0 : 60 * i, s, v);  // hue 360 is 0 again
    f.m_pwSaturation->m_vecStops = {QColor::fromHsv(h, 0, v), QColor::fromHsv(h, 255, v)};
    f.m_pwValue->m_vecStops = {QColor::fromHsv(h, s, 0), QColor::fromHsv(h, s, 255)};

    // These two sliders have a position only for colours they can produce, equal channels for the
    // gray one and full saturation and value for the hue one. Otherwise they rest at 0.
    f.m_pwGray->setValue(r == g && g == b ? r : 0);
    f.m_pwBrightHue->setValue(s == 255 && v == 255 ? h : 0);

    // Cleared before the signal goes out, so that a control changed by a receiver counts as an
    // edit again.
    m_bUpdating = false;
    repaint();
    // The stops are plain data and changing them redraws nothing, so a strip whose slider value
    // stayed the same still needs this.
    for (CColorSlider* p : {f.m_pwHue, f.m_pwSaturation, f.m_pwValue, f.m_pwRed, f.m_pwGreen, f.m_pwBlue})
        p->update();
    emit colorChanged(m_colCurrent);
}

void CMiniColorDialog::SetRed(int nValue)
{
    if (m_bUpdating)
        return;
    // Alpha and the other two channels stay as they are.
    m_colCurrent.setRed(nValue);
    UpdateControls();
}

void CMiniColorDialog::SetGreen(int nValue)
{
    if (m_bUpdating)
        return;
    m_colCurrent.setGreen(nValue);
    UpdateControls();
}

void CMiniColorDialog::SetBlue(int nValue)
{
    if (m_bUpdating)
        return;
    m_colCurrent.setBlue(nValue);
    UpdateControls();
}

void CMiniColorDialog::SetHue(int nValue)
{
    if (m_bUpdating)
        return;
    const QColor c = m_colCurrent;
    // The result stays in QColor's HSV form, so a colour with a defined hue keeps it even when
    // value or saturation is taken down to 0.
    m_colCurrent = QColor::fromHsv(nValue, c.hsvSaturation(), c.value(), c.alpha());
    UpdateControls();
}

void CMiniColorDialog::SetSaturation(int nValue)
{
    if (m_bUpdating)
        return;
    const QColor c = m_colCurrent;
    // For a gray, hsvHue() is -1 here and UpdateControls turns it into 0: gray 128 at saturation
    // 255 becomes the red (128, 0, 0).
    m_colCurrent = QColor::fromHsv(c.hsvHue(), nValue, c.value(), c.alpha());
    UpdateControls();
}

void CMiniColorDialog::SetValue(int nValue)
{
    if (m_bUpdating)
        return;
    const QColor c = m_colCurrent;
    m_colCurrent = QColor::fromHsv(c.hsvHue(), c.hsvSaturation(), nValue, c.alpha());
    UpdateControls();
}

void CMiniColorDialog::SetBrightHue(int nValue)
{
    if (m_bUpdating)
        return;
    // Jumps to the pure colour of that hue, dropping the old saturation and value but keeping
    // alpha.
    m_colCurrent = QColor::fromHsv(nValue, 255, 255, m_colCurrent.alpha());
    UpdateControls();
}

void CMiniColorDialog::SetGray(int nValue)
{
    if (m_bUpdating)
        return;
    m_colCurrent = QColor(nValue, nValue, nValue, m_colCurrent.alpha());
    UpdateControls();
}

// Reads an edit as a number from 0 to 1 and writes the cleaned number back. "0.12345" gives
// floor(123.95) = 123, so 0.123; "5" is cut to 1, and text that is no finite number counts as 0.
double CMiniColorDialog::ReadUnitEdit(QLineEdit* pEdit)
{
    bool bOk = false;
    double x = pEdit->text().toDouble(&bOk);
    if (!bOk || !std::isfinite(x))
        x = 0.0;
    x = std::floor(static_cast<float>(x * 1000.0 + 0.5)) * 0.001;
    x = std::min(std::max(x, 0.0), 1.0);
    // The earlier state is put back instead of plain false, so a call made during an update would
    // not end that update's protection.
    const bool bWasUpdating = m_bUpdating;
    m_bUpdating = true;
    pEdit->setText(QString::number(x, 'g', 6));
    m_bUpdating = bWasUpdating;
    return x;
}

void CMiniColorDialog::SetRed()
{
    if (m_bUpdating)
        return;
    // setRedF expects 0 to 1, which ReadUnitEdit guarantees.
    m_colCurrent.setRedF(ReadUnitEdit(m_pForm->m_pwRedEdit));
    UpdateControls();
}

void CMiniColorDialog::SetGreen()
{
    if (m_bUpdating)
        return;
    m_colCurrent.setGreenF(ReadUnitEdit(m_pForm->m_pwGreenEdit));
    UpdateControls();
}

void CMiniColorDialog::SetBlue()
{
    if (m_bUpdating)
        return;
    m_colCurrent.setBlueF(ReadUnitEdit(m_pForm->m_pwBlueEdit));
    UpdateControls();
}

void CMiniColorDialog::SetHue()
{
    if (m_bUpdating)
        return;
    const double f = ReadUnitEdit(m_pForm->m_pwHueEdit);
    const QColor c = m_colCurrent;
    // The hue is a fraction of the full circle: 0.5 means 180 degrees.
    m_colCurrent.setHsvF(f, c.hsvSaturationF(), c.valueF(), c.alphaF());
    UpdateControls();
}

void CMiniColorDialog::SetSaturation()
{
    if (m_bUpdating)
        return;
    const double f = ReadUnitEdit(m_pForm->m_pwSaturationEdit);
    const QColor c = m_colCurrent;
    m_colCurrent.setHsvF(c.hsvHueF(), f, c.valueF(), c.alphaF());
    UpdateControls();
}

void CMiniColorDialog::SetValue()
{
    if (m_bUpdating)
        return;
    const double f = ReadUnitEdit(m_pForm->m_pwValueEdit);
    const QColor c = m_colCurrent;
    m_colCurrent.setHsvF(c.hsvHueF(), c.hsvSaturationF(), f, c.alphaF());
    UpdateControls();
}

void CMiniColorDialog::EyeDropper()
{
    // The grab sends the next press to this dialog even when the pointer is over something else.
    // StopPicking must follow on every way out of this mode, or the mouse stays captured.
    m_bPicking = true;
    m_pForm->m_pwEyedropper->setDown(true);
    grabMouse(Qt::CrossCursor);
}

void CMiniColorDialog::StopPicking()
{
    m_pForm->m_pwEyedropper->setDown(false);
    releaseMouse();
    setCursor(Qt::ArrowCursor);
    m_bPicking = false;
}

void CMiniColorDialog::LastClicked()
{
    // The reset button keeps its colour, so it can be used repeatedly during one opening.
    m_colCurrent = m_pForm->m_pwLast->GetColor();
    UpdateControls();
}

void CMiniColorDialog::mousePressEvent(QMouseEvent* pEvent)
{
    if (!m_bPicking)
    {
        CClickAwayDialog::mousePressEvent(pEvent);
        return;
    }
    // Ends the mode before the screen is read, so the grab is released even if no pixel can be
    // had.
    StopPicking();
    const QPoint global = pEvent->globalPos();
    // No screen is found for a point outside all of them; the primary screen then serves instead.
    QScreen* pScreen = QGuiApplication::screenAt(global);
    if (!pScreen)
        pScreen = QGuiApplication::primaryScreen();
    if (pScreen)
    {
        // grabWindow counts from the corner of its own screen: on a screen that starts at x =
        // 1920, global x = 2000 becomes 80.
        const QPoint local = global - pScreen->geometry().topLeft();
        const QImage image = pScreen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
        if (!image.isNull())
        {
            QColor picked = image.pixelColor(0, 0);
            // A picked colour is fully opaque, whatever alpha was set before.
            picked.setAlpha(255);
            m_colCurrent = picked;
        }
    }
    // Runs even when the grab gave no image; the old colour is then reported once more.
    UpdateControls();
    pEvent->accept();
}

void CMiniColorDialog::keyPressEvent(QKeyEvent* pEvent)
{
    // While picking, these keys only cancel the pick and go no further; a second press reaches the
    // base class.
    if (m_bPicking && IsClosingKey(pEvent->key()))
    {
        StopPicking();
        pEvent->accept();
        return;
    }
    CClickAwayDialog::keyPressEvent(pEvent);
}

void CMiniColorDialog::paintEvent(QPaintEvent* pEvent)
{
    CClickAwayDialog::paintEvent(pEvent);
    QPainter painter(this);
    // The swatch is a square that follows the width of the placeholder and ignores its height.
    // Both corners are inclusive, so 2 to W + 1 is W pixels.
    const int W = m_pForm->m_pColorSpace->width();
    painter.setPen(QColor(54, 54, 54));
    painter.setBrush(m_colCurrent);
    painter.drawRect(QRect(QPoint(2, 2), QPoint(W + 1, W + 1)));
}

void CMiniColorDialog::hideEvent(QHideEvent* pEvent)
{
    if (m_bPicking)
        StopPicking();  // no grab or cross cursor outlives the popup
    // Emitted while the receivers are still connected. Both signals are then cut off from
    // everyone, so a listener for doneEditing has to connect again for each opening.
    emit doneEditing();
    disconnect(this, SIGNAL(colorChanged(QColor)), nullptr, nullptr);
    disconnect(this, SIGNAL(doneEditing()), nullptr, nullptr);
    QWidget::hideEvent(pEvent);
}
