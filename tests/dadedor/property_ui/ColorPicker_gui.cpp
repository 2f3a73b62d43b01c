/*
 * Drives the colour picker popup and its colour strip with synthetic events and checks what a
 * listening object hears. The picker tests open through Open, which links m_receiver to the
 * dialog, then change child controls found by object name and compare the dialog's colour with the
 * recorded ones. The last two tests use WidgetTest directly, because they need a dialog built
 * later or none at all. The moc include at the end belongs to the Q_OBJECT class defined here.
 */
#include <vector>

#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/ColorSlider.h"
#include "dadedor/property_ui/MiniColorDialog.h"
#include "tests/dadedor/property_ui/WidgetTest.h"

namespace {

// Q_OBJECT is needed because SLOT(Take(QColor)) is looked up by its text at run time; a changed
// slot signature would still compile but no longer connect.
class CColourReceiver : public QObject
{
    Q_OBJECT

public slots:
    void Take(QColor color) { m_vecColors.push_back(color); }

public:
    std::vector<QColor> m_vecColors;
};

class ColorPickerTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        m_pPicker.reset(new CMiniColorDialog);
    }

    void Open(const QColor& color)
    {
        m_pPicker->OpenFor("Leaf color", color, &m_receiver, SLOT(Take(QColor)), QPoint(200, 200));
        QApplication::setActiveWindow(m_pPicker.get());
    }

    // findChild matches type and object name together, so a control that was renamed or is now
    // another class gives null. T defaults to CColorSlider, which lets Child("m_pwHue") do without
    // a template argument.
    template <class T = CColorSlider>
    T* Child(const char* pszName) const
    {
        T* p = m_pPicker->findChild<T*>(pszName);
        EXPECT_NE(p, nullptr) << pszName;
        return p;
    }

    int Slider(const char* pszName) const { return Child(pszName)->value(); }

    // Declared before the dialog and so destroyed after it: a signal during the dialog's
    // destruction finds the receiver alive.
    CColourReceiver m_receiver;
    std::unique_ptr<CMiniColorDialog> m_pPicker;
};

TEST_F(ColorPickerTest, OpensGreyAsHueZeroWithoutTellingTheReceiver)
{
    Open(QColor(128, 128, 128));
    EXPECT_TRUE(m_pPicker->isVisible());
    EXPECT_EQ(m_pPicker->windowTitle(), "Leaf color");
    // QColor reports hue -1 for greys, as they have none, but the hue sliders must show 0.
    EXPECT_EQ(Slider("m_pwHue"), 0);
    EXPECT_EQ(Slider("m_pwSaturation"), 0);
    EXPECT_EQ(Slider("m_pwValue"), 128);
    EXPECT_EQ(Slider("m_pwGray"), 128);
    EXPECT_EQ(Slider("m_pwBrightHue"), 0);
    EXPECT_EQ(Child<QLineEdit>("m_pwRedEdit")->text(), "0.502");
    EXPECT_EQ(Child<CColorButton>("m_pwLast")->GetColor(), QColor(128, 128, 128));
    // Filling the controls on opening must stay silent, or merely opening the dialog would count
    // as an edit.
    EXPECT_TRUE(m_receiver.m_vecColors.empty());

    // One move of this strip sets hue, saturation and value together: the grey with saturation 0
    // becomes full green. The other sliders follow, yet the receiver hears one change, not one per
    // slider.
    Child("m_pwBrightHue")->setValue(120);
    EXPECT_EQ(m_pPicker->GetColor().rgb(), QColor(0, 255, 0).rgb());
    EXPECT_EQ(Slider("m_pwGray"), 0);
    ASSERT_EQ(m_receiver.m_vecColors.size(), 1u);
    EXPECT_EQ(m_receiver.m_vecColors[0].rgb(), QColor(0, 255, 0).rgb());

    // The reset button goes back to the opening colour.
    Child<CColorButton>("m_pwLast")->click();
    EXPECT_EQ(m_pPicker->GetColor().rgb(), QColor(128, 128, 128).rgb());
}

TEST_F(ColorPickerTest, EditsReadFractions)
{
    Open(QColor(10, 20, 30));
    // Text is rounded to three decimals and held to 0..1, and text that is no number reads as 0:
    // 0.2346 becomes 0.235 and 7 becomes 1. Trailing zeros are dropped, so 0.500 is written as
    // 0.5.
    const struct
    {
        const char* typed;
        double fraction;
        const char* written;
    } cases[] = {{"0.5004", 0.5, "0.5"}, {"7", 1.0, "1"}, {"-2", 0.0, "0"}, {"leaf", 0.0, "0"}, {"0.2346", 0.235, "0.235"}};
    QLineEdit* pRed = Child<QLineEdit>("m_pwRedEdit");
    for (const auto& c : cases)
    {
        pRed->setText(c.typed);
        EXPECT_DOUBLE_EQ(m_pPicker->ReadUnitEdit(pRed), c.fraction) << c.typed;
        EXPECT_EQ(pRed->text(), c.written) << c.typed;
    }
    pRed->setText("0.5004");
    QTest::keyClick(pRed, Qt::Key_Return);
    // 0.5 * 255 = 127.5 reads as 128 in eight bits. QColor keeps sixteen bits per channel, so the
    // field still shows 0.5 and not 128 / 255 = 0.502.
    EXPECT_EQ(m_pPicker->GetColor().red(), 128);
    EXPECT_EQ(pRed->text(), "0.5");  // rewritten from the colour's own fraction
    EXPECT_EQ(m_pPicker->GetColor().green(), 20);
}

TEST_F(ColorPickerTest, EveryControlKeepsTheAlpha)
{
    Open(QColor(200, 100, 50, 77));
    for (const char* pszSlider : {"m_pwRed", "m_pwGreen", "m_pwBlue", "m_pwHue", "m_pwSaturation", "m_pwValue",
                                  "m_pwBrightHue", "m_pwGray"})
    {
        // setValue signals only a changed value, so a slider already at 40 goes to 41 and the
        // control surely acts.
        Child(pszSlider)->setValue(Child(pszSlider)->value() == 40 ? 41 : 40);
        EXPECT_EQ(m_pPicker->GetColor().alpha(), 77) << pszSlider;
    }
    for (const char* pszEdit :
         {"m_pwRedEdit", "m_pwGreenEdit", "m_pwBlueEdit", "m_pwHueEdit", "m_pwSaturationEdit", "m_pwValueEdit"})
    {
        Child<QLineEdit>(pszEdit)->setText("0.3");
        QTest::keyClick(Child<QLineEdit>(pszEdit), Qt::Key_Return);
        EXPECT_EQ(m_pPicker->GetColor().alpha(), 77) << pszEdit;
    }
    EXPECT_NEAR(m_pPicker->GetColor().valueF(), 0.3, 0.002);
}

TEST_F(ColorPickerTest, HidingCutsTheReceiver)
{
    QSignalSpy done(m_pPicker.get(), &CMiniColorDialog::doneEditing);
    Open(QColor(1, 2, 3));
    Child("m_pwRed")->setValue(50);
    EXPECT_EQ(m_receiver.m_vecColors.size(), 1u);
    QTest::keyClick(m_pPicker.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_pPicker->isVisible());
    EXPECT_EQ(done.count(), 1);
    m_pPicker->SetColor(QColor(9, 9, 9));
    EXPECT_EQ(m_receiver.m_vecColors.size(), 1u);

    // A new opening for another receiver: only that one hears.
    CColourReceiver second;
    m_pPicker->OpenFor("Bark", QColor(4, 5, 6), &second, SLOT(Take(QColor)), QPoint(10, 10));
    // Opening twice for one receiver must replace the link, not add to it; two links would record
    // the change below twice.
    m_pPicker->OpenFor("Bark", QColor(4, 5, 6), &second, SLOT(Take(QColor)), QPoint(10, 10));
    Child("m_pwGreen")->setValue(60);
    EXPECT_EQ(second.m_vecColors.size(), 1u);
    EXPECT_EQ(m_receiver.m_vecColors.size(), 1u);
}

TEST_F(ColorPickerTest, EscapeCancelsAnArmedPickFirst)
{
    Open(QColor(1, 2, 3));
    Child<QToolButton>("m_pwEyedropper")->click();
    EXPECT_TRUE(m_pPicker->IsPicking());
    // The grab brings clicks from anywhere on the screen to the dialog while a pick is armed.
    EXPECT_EQ(QWidget::mouseGrabber(), m_pPicker.get());
    QTest::keyClick(m_pPicker.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_pPicker->IsPicking());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_TRUE(m_pPicker->isVisible());
    EXPECT_EQ(m_pPicker->GetColor().rgb(), QColor(1, 2, 3).rgb());
    QTest::keyClick(m_pPicker.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_pPicker->isVisible());
}

TEST_F(ColorPickerTest, HiddenWhilePickingReleasesTheMouse)
{
    Open(QColor(1, 2, 3));
    Child<QToolButton>("m_pwEyedropper")->click();
    ASSERT_EQ(QWidget::mouseGrabber(), m_pPicker.get());
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);  // a click elsewhere took the activation
    EXPECT_FALSE(m_pPicker->isVisible());
    EXPECT_FALSE(m_pPicker->IsPicking());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(Child<QToolButton>("m_pwEyedropper")->isDown());
}

TEST_F(ColorPickerTest, PicksAnOpaquePixelFromTheScreen)
{
    // A patch of known colour in the top-right corner, where no popup goes (they keep 20
    // pixels from the edges).
    const QRect screen = m_pPicker->screen()->geometry();
    QWidget patch(nullptr, Qt::FramelessWindowHint);
    patch.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    patch.setPalette(palette);
    patch.setGeometry(screen.right() - 15, screen.top() + 2, 12, 12);
    patch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&patch));
    const QPoint target = patch.geometry().center();
    auto screenPixel = [&] { return m_pPicker->screen()->grabWindow(0, target.x(), target.y(), 1, 1).toImage().pixel(0, 0); };
    QTRY_COMPARE(screenPixel(), QColor(10, 200, 30).rgb());

    // The opening alpha of 90 shows that a pick, unlike the sliders and fields, sets alpha to 255.
    Open(QColor(50, 60, 70, 90));
    Child<QToolButton>("m_pwEyedropper")->click();
    // The target lies outside the dialog, so the event is sent straight to it, as the mouse grab
    // would deliver it.
    QMouseEvent press(QEvent::MouseButtonPress, m_pPicker->mapFromGlobal(target), target, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pPicker.get(), &press);
    EXPECT_FALSE(m_pPicker->IsPicking());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(m_pPicker->GetColor().rgba(), QColor(10, 200, 30, 255).rgba());
    ASSERT_FALSE(m_receiver.m_vecColors.empty());
    EXPECT_EQ(m_receiver.m_vecColors.back().rgba(), QColor(10, 200, 30).rgba());
    EXPECT_TRUE(m_pPicker->isVisible());
}

TEST_F(WidgetTest, PickerIconsComeFromTheApplicationData)
{
    // A folder beside data/app_data, as the program's bin folder lies beside app_data.
    App().m_sApplicationFolder = SYLVA_TEST_DATA_DIR "/../../data/samples";
    // Built only now, after the folder is set; the ColorPickerTest fixture would have made its
    // dialog too early.
    CMiniColorDialog picker;
    EXPECT_EQ(picker.objectName(), "MiniColorSelector");
    for (const char* pszButton : {"m_pwLast", "m_pwEyedropper"})
    {
        auto* pButton = picker.findChild<QAbstractButton*>(pszButton);
        ASSERT_NE(pButton, nullptr) << pszButton;
        EXPECT_FALSE(pButton->icon().pixmap(16).isNull()) << pszButton;
        EXPECT_TRUE(pButton->text().isEmpty()) << pszButton;
    }
    EXPECT_EQ(picker.findChild<QAbstractButton*>("m_pwLast")->toolTip(), "Reset color");
    EXPECT_EQ(picker.findChild<QAbstractButton*>("m_pwEyedropper")->toolTip(), "Select color with eyedropper");
}

TEST_F(WidgetTest, ColorStripJumpsToTheClick)
{
    // Values match position * 255 / length, truncated: 50 * 255 / 101 = 126. Vertical strips count
    // from the bottom, so (101 - 50) * 255 / 101 = 128. Positions past the end stay at 255.
    const struct
    {
        Qt::Orientation orientation;
        int at;
        int value;
    } cases[] = {{Qt::Horizontal, 50, 126}, {Qt::Horizontal, 0, 0}, {Qt::Horizontal, 101, 255},
                 {Qt::Horizontal, 500, 255}, {Qt::Vertical, 50, 128}, {Qt::Vertical, 0, 255}};
    for (const auto& c : cases)
    {
        CColorSlider strip(c.orientation);
        strip.setRange(0, 255);
        strip.resize(c.orientation == Qt::Horizontal ? QSize(101, 16) : QSize(16, 101));
        Press(&strip, c.orientation == Qt::Horizontal ? QPoint(c.at, 8) : QPoint(8, c.at));
        EXPECT_EQ(strip.value(), c.value) << c.at;
        Release(&strip, QPoint(0, 0));
    }
}

} // namespace

#include "ColorPicker_gui.moc"
