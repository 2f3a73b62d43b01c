/*
 * Pins the editing rules of the numeric inputs: the spin box, the click slider, the thumb wheel
 * and the wheel-and-box pair. SpinBoxTest keeps one focused box in a shown window, while the other
 * tests build their widget on the stack. Gestures run as Press, MoveHeld and Release, and spies
 * count the signals around them. Shift is read from App().m_bShiftDown and not from the events, so
 * a test sets that flag before the press.
 */
#include <cfloat>
#include <memory>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyleOptionSpinBox>
#include <QtWidgets/QToolButton>

#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/ThumbWheel.h"
#include "dadedor/property_ui/ThumbWheelNumber.h"
#include "tests/dadedor/property_ui/WidgetTest.h"

namespace {

// A spin box 0..1 (step 0.001) in an active window, focused and showing 0.25.
class SpinBoxTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        m_pBox = new CDoubleSpinBox(&m_window);
        m_pBox->setRange(0.0, 1.0);
        m_pBox->setSingleStep(0.001);
        m_pBox->setDecimals(3);
        m_pBox->setValue(0.25);
        m_pBox->setGeometry(10, 10, 120, 28);
        m_window.resize(200, 60);
        // Focus takes effect only in an active window, so showing and activating come first.
        m_window.show();
        QApplication::setActiveWindow(&m_window);  // no window manager needed
        m_pBox->setFocus();
    }

    // Replaces the whole text but doesn't commit it: the caller sends Return or moves the focus.
    // keyClicks with an empty string would send nothing, so Backspace deletes the selection
    // instead.
    void Type(const QString& text)
    {
        m_pBox->selectAll();
        if (text.isEmpty())
            QTest::keyClick(m_pBox, Qt::Key_Backspace);
        else
            QTest::keyClicks(m_pBox, text);
    }

    // The middle of the up button, where a drag starts.
    QPoint UpButton() const
    {
        // The style decides where the button lies. The option is filled by hand because the box's
        // own initStyleOption is protected.
        QStyleOptionSpinBox option;
        option.initFrom(m_pBox);
        option.subControls = QStyle::SC_SpinBoxUp;
        option.frame = true;
        return m_pBox->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, m_pBox).center();
    }

    QLineEdit* Edit() const { return m_pBox->findChild<QLineEdit*>(); }

    QWidget m_window;
    CDoubleSpinBox* m_pBox = nullptr;
};

TEST_F(SpinBoxTest, TypedTextIsClampedOrRefusedOnReturn)
{
    const struct
    {
        const char* typed;
        double value;
        const char* shown;
    } cases[] = {
        {"abc", 0.25, "0.25"},   // not a number: nothing changes
        {"-0.5", 0.0, "0"},      // typed over the selection, clamped to the soft minimum
        {"5", 1.0, "1"},         // accepted while typing, clamped on Return
        {"", 0.0, "0"},          // a cleared field gives 0
        {"0.0004", 0.0004, "0"}, // kept beyond the three decimals; shown to the step
        {"1e-1", 0.1, "0.1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Each case starts from 0.25 again, so a refused text such as abc is seen to leave the
        // value alone.
        m_pBox->setValue(0.25);
        Type(c.typed);
        QTest::keyClick(m_pBox, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(m_pBox->value(), c.value);
        EXPECT_EQ(Edit()->text().toStdString(), c.shown);
    }
}

TEST_F(SpinBoxTest, ValidateAcceptsNumbersAndTheirBeginnings)
{
    // Intermediate texts are beginnings that more typing can complete; without 1e among them, 1e-1
    // couldn't be typed. -2 is acceptable although the soft minimum is 0, since clamping waits for
    // the commit. 1e999 is refused because it overflows a double.
    const struct
    {
        const char* text;
        QValidator::State state;
    } cases[] = {
        {"0.5", QValidator::Acceptable},   {"-2", QValidator::Acceptable},
        {"1e3", QValidator::Acceptable},   {" 3 ", QValidator::Acceptable},
        {"", QValidator::Intermediate},    {"-", QValidator::Intermediate},
        {".", QValidator::Intermediate},   {"-.", QValidator::Intermediate},
        {"1e", QValidator::Intermediate},  {"1.5E-", QValidator::Intermediate},
        {"-.5e+", QValidator::Intermediate},
        {"nan", QValidator::Invalid},      {"inf", QValidator::Invalid},
        {"-inf", QValidator::Invalid},     {"1e999", QValidator::Invalid},
        {"abc", QValidator::Invalid},      {"1e5e", QValidator::Invalid},
        {"1-", QValidator::Invalid},       {"e", QValidator::Invalid},
    };
    for (const auto& c : cases)
    {
        QString text = c.text;
        int nPos = 0;
        EXPECT_EQ(m_pBox->validate(text, nPos), c.state) << '"' << c.text << '"';
    }
}

TEST_F(SpinBoxTest, TextIsTheValueRoundedToTheStepInSixDigits)
{
    // First to the step, then to six significant digits: 0.12345 / 0.001 = 123.45 rounds to 123
    // and gives 0.123. A negative value that rounds to zero loses its sign, and step 0 means no
    // rounding to a step.
    const struct
    {
        double step, value;
        const char* text;
    } cases[] = {
        {0.001, 0.12345, "0.123"}, {0.001, 1.5, "1.5"},       {0.001, 1234567, "1.23457e+06"},
        {1, 2147483647, "2.14748e+09"}, {0.001, -0.0004, "0"}, {0.001, -0.0006, "-0.001"},
        {0, 0.12345, "0.12345"},
    };
    for (const auto& c : cases)
    {
        m_pBox->setSingleStep(c.step);
        EXPECT_EQ(m_pBox->textFromValue(c.value).toStdString(), c.text) << c.value << " step " << c.step;
    }
}

TEST_F(SpinBoxTest, SoftRangeFollowsEveryRangeChange)
{
    m_pBox->ClampToSoftRange();  // takes the soft range over
    float fMin = 0, fMax = 0;
    m_pBox->GetSoftRange(fMin, fMax);
    EXPECT_EQ(fMin, 0.0f);
    EXPECT_EQ(fMax, 1.0f);
    // The range of the Qt base class is opened to FLT_MAX, while the limit of 1 lives on as the
    // soft range.
    EXPECT_EQ(m_pBox->maximum(), static_cast<double>(FLT_MAX));

    // A pooled box moves to an integer row 0..10.
    m_pBox->setRange(0.0, 10.0);
    Type("5");
    QTest::keyClick(m_pBox, Qt::Key_Return);
    EXPECT_EQ(m_pBox->value(), 5.0);

    // ... and back to a row 0..1: the value is clamped at once.
    m_pBox->setMaximum(1.0);
    EXPECT_EQ(m_pBox->value(), 1.0);
    m_pBox->GetSoftRange(fMin, fMax);
    EXPECT_EQ(fMax, 1.0f);

    // A limit set through the base class is taken over at the next clamp; the other stays.
    static_cast<QDoubleSpinBox*>(m_pBox)->setMaximum(3.0);
    m_pBox->GetSoftRange(fMin, fMax);
    EXPECT_EQ(fMin, 0.0f);
    EXPECT_EQ(fMax, 3.0f);
    Type("-4");
    QTest::keyClick(m_pBox, Qt::Key_Return);
    EXPECT_EQ(m_pBox->value(), 0.0);
}

TEST_F(SpinBoxTest, FocusChangesReportOnlyChangedValues)
{
    QLineEdit other(&m_window);
    other.setGeometry(10, 40, 50, 20);
    // The window is already visible, so a child added now stays hidden, and couldn't take the
    // focus, until it is shown.
    other.show();
    QSignalSpy finished(m_pBox, &QDoubleSpinBox::editingFinished);

    other.setFocus();  // left without a change
    EXPECT_EQ(finished.count(), 0);

    m_pBox->setFocus();
    Type("0.5");
    other.setFocus();
    EXPECT_EQ(m_pBox->value(), 0.5);
    EXPECT_EQ(finished.count(), 2);  // the base's and the box's own

    // A double click in the text selects all of it.
    m_pBox->setFocus();
    // Clears the selection first, so that the whole text can only be selected by the double click.
    Edit()->setCursorPosition(1);
    QTest::mouseDClick(Edit(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Edit()->selectedText(), Edit()->text());
}

TEST_F(SpinBoxTest, DragMovesQuadraticallyInOneGesture)
{
    // Each move adds 0.01 * pixels squared * step, with the sign of the direction: 10 pixels give
    // 1 step, 1 pixel a hundredth. Shift multiplies by ten.
    const struct
    {
        int pixels;
        bool shift;
        double perEvent;  // in steps of 1
    } cases[] = {
        {1, false, 0.01},
        {10, false, 1.0},
        {1, true, 0.1},
        {10, true, 10.0},
        {-10, false, -1.0},
    };
    m_pBox->setRange(-1000.0, 1000.0);
    m_pBox->setSingleStep(1.0);
    const QPoint press = UpButton();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pixels << " pixels, shift " << c.shift);
        App().m_bShiftDown = c.shift;
        m_pBox->setValue(0.0);
        QSignalSpy starts(m_pBox, &CDoubleSpinBox::StartSpin);
        QSignalSpy ends(m_pBox, &CDoubleSpinBox::EndSpin);

        Press(m_pBox, press);
        EXPECT_EQ(m_pBox->value(), 1.0);  // the press on the up button steps once
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);
        // Five moves to the same point each count in full, as the distance is taken from the press
        // point: 10 pixels give 1 + 5 * 1.0 = 6.
        for (int i = 0; i < 5; ++i)
            MoveHeld(m_pBox, press - QPoint(0, c.pixels));
        Release(m_pBox, press);

        EXPECT_NEAR(m_pBox->value(), 1.0 + 5 * c.perEvent, 1e-9);
        EXPECT_EQ(starts.count(), 1);
        EXPECT_EQ(ends.count(), 1);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(SpinBoxTest, DragOvershootMustComeBackBeforeTheValueMoves)
{
    // A move of 20 pixels adds 0.01 * 400 * 0.1 = 0.4. The drag keeps an unclamped total, 1.3,
    // then 1.2, then 0.8, and only the value is held at 1.
    m_pBox->setSingleStep(0.1);
    m_pBox->setValue(0.8);
    const QPoint press = UpButton();
    Press(m_pBox, press);                     // 0.9
    MoveHeld(m_pBox, press - QPoint(0, 20));  // +0.4, unclamped 1.3
    EXPECT_DOUBLE_EQ(m_pBox->value(), 1.0);
    MoveHeld(m_pBox, press + QPoint(0, 10));  // -0.1: still above the limit
    EXPECT_DOUBLE_EQ(m_pBox->value(), 1.0);
    MoveHeld(m_pBox, press + QPoint(0, 20));  // -0.4: back inside
    EXPECT_NEAR(m_pBox->value(), 0.8, 1e-9);
    Release(m_pBox, press);
}

TEST_F(SpinBoxTest, HiddenOrDestroyedMidDragRestoresCursorAndEndsTheGesture)
{
    // The override cursor is application-wide, so a gesture cut short must give it back or the
    // pointer would stay blank everywhere.
    QSignalSpy ends(m_pBox, &CDoubleSpinBox::EndSpin);
    Press(m_pBox, UpButton());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    m_window.hide();  // a rebuild hides the row
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ends.count(), 1);
    EXPECT_FALSE(m_pBox->IsDragging());
    Release(m_pBox, UpButton());  // the late release does nothing more
    EXPECT_EQ(ends.count(), 1);

    m_window.show();
    int nEnds = 0;
    // The signal has to leave before ~QObject drops the connections, so the box's own destructor
    // must end the gesture.
    QObject::connect(m_pBox, &CDoubleSpinBox::EndSpin, [&nEnds] { ++nEnds; });
    Press(m_pBox, UpButton());
    // Deleting a child takes it off its parent's list, so the window doesn't delete it again;
    // m_pBox dangles from here on.
    delete m_pBox;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(nEnds, 1);
}

// ---------------------------------------------------------------- click slider

TEST_F(WidgetTest, ClickSliderJumpsToThePointer)
{
    // The usable way is 281 of the 300 pixels: 140 / 281 of 100 is 49.8 and rounds to 50. Vertical
    // sliders have their maximum at the top, and points outside are held to the ends.
    const struct
    {
        Qt::Orientation orientation;
        int at;  // x for horizontal, y for vertical; the slider is 300 long
        int value;
    } cases[] = {
        {Qt::Horizontal, 0, 0},    {Qt::Horizontal, 281, 100}, {Qt::Horizontal, 400, 100},
        {Qt::Horizontal, 140, 50}, {Qt::Horizontal, -30, 0},   {Qt::Vertical, 0, 100},
        {Qt::Vertical, 281, 0},    {Qt::Vertical, 140, 50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.orientation == Qt::Horizontal ? "horizontal at " : "vertical at ")
                                        << c.at);
        CClickSlider slider(c.orientation);
        slider.setRange(0, 100);
        // 37 is none of the expected results, so each press has to move the slider.
        slider.setValue(37);
        slider.resize(c.orientation == Qt::Horizontal ? QSize(300, 30) : QSize(30, 300));
        QSignalSpy moved(&slider, &QSlider::sliderMoved);
        QSignalSpy pressed(&slider, &QSlider::sliderPressed);
        const QPoint pos = c.orientation == Qt::Horizontal ? QPoint(c.at, 15) : QPoint(15, c.at);
        Press(&slider, pos);
        EXPECT_EQ(slider.value(), c.value);
        ASSERT_EQ(moved.count(), 1);
        EXPECT_EQ(moved.at(0).at(0).toInt(), c.value);
        EXPECT_EQ(pressed.count(), 0);
        MoveHeld(&slider, c.orientation == Qt::Horizontal ? QPoint(0, 15) : QPoint(15, 281));
        EXPECT_EQ(slider.value(), 0);  // follows a drag
        Release(&slider, pos);
    }
}

// ---------------------------------------------------------------- thumb wheel

TEST_F(WidgetTest, ThumbWheelCountsStepsAndRemainder)
{
    // Travel is counted in steps of 20, but a step counts only once the travel exceeds 20: 21
    // gives one step and remainder 1, 20 none and remainder 20. The remainder carries over to the
    // next move, so 15 + 15 gives one step and 10, but a move back or no travel clears it. Delta
    // and steps describe the last move, offset the whole gesture.
    const struct
    {
        const char* name;
        bool shift;
        std::vector<int> xs;  // press at the first, then one move to each
        int delta, steps, remainder, offset;
    } cases[] = {
        {"45 right", false, {0, 45}, 45, 2, 5, 45},
        {"then 3 left", false, {0, 45, 42}, -3, 0, 0, 42},
        {"21 is one step", false, {0, 21}, 21, 1, 1, 21},
        {"20 is none", false, {0, 20}, 20, 0, 20, 20},
        {"45 left", false, {50, 5}, -45, -2, -5, -45},
        {"no travel clears", false, {0, 15, 15}, 0, 0, 0, 15},
        {"shift 3", true, {0, 3}, 30, 1, 10, 30},
        {"two moves", false, {0, 15, 30}, 15, 1, 10, 30},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        App().m_bShiftDown = c.shift;
        CThumbWheel wheel;
        wheel.resize(100, 12);
        QSignalSpy values(&wheel, &CThumbWheel::SignalValueChanged);
        QSignalSpy starts(&wheel, &CThumbWheel::SignalStartSpin);
        QSignalSpy ends(&wheel, &CThumbWheel::SignalEndSpin);
        Press(&wheel, QPoint(c.xs[0], 6));
        for (size_t i = 1; i < c.xs.size(); ++i)
            MoveHeld(&wheel, QPoint(c.xs[i], 6));
        ASSERT_EQ(values.count(), static_cast<int>(c.xs.size()) - 1);
        EXPECT_EQ(values.last().at(0).toInt(), c.delta);
        EXPECT_EQ(wheel.m_nSteps, c.steps);
        EXPECT_EQ(wheel.GetRemainder(), c.remainder);
        EXPECT_EQ(wheel.GetOffset(), c.offset);
        Release(&wheel, QPoint(c.xs.back(), 6), Qt::RightButton);  // any button ends the gesture
        EXPECT_EQ(starts.count(), 1);
        EXPECT_EQ(ends.count(), 1);
        wheel.Reset();
        EXPECT_EQ(wheel.GetOffset(), 0);
        EXPECT_EQ(wheel.GetRemainder(), 0);
    }
}

TEST_F(WidgetTest, ThumbWheelGroovesFollowTheOffset)
{
    CThumbWheel wheel;
    wheel.resize(100, 12);
    const QColor groove(54, 54, 54);
    // Reads the middle row of the painted wheel and returns the x of each pixel in the groove
    // colour.
    auto grooveColumns = [&wheel, &groove] {
        const QImage image = wheel.grab().toImage();
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, 6) == groove)
                columns.push_back(x);
        return columns;
    };
    // Grooves lie 20 pixels apart, shifted by the offset modulo 20: an offset of 30 starts them at
    // 10, one of -20 back at 0.
    EXPECT_EQ(grooveColumns(), (std::vector<int>{0, 20, 40, 60, 80}));

    App().m_bShiftDown = true;  // 3 pixels move the grooves by 30
    Press(&wheel, QPoint(10, 6));
    MoveHeld(&wheel, QPoint(13, 6));
    EXPECT_EQ(grooveColumns(), (std::vector<int>{10, 30, 50, 70, 90}));
    MoveHeld(&wheel, QPoint(8, 6));  // -50: offset -20
    EXPECT_EQ(grooveColumns(), (std::vector<int>{0, 20, 40, 60, 80}));
    Release(&wheel, QPoint(8, 6));

    // Narrower than 2 pixels: only the background.
    wheel.resize(1, 12);
    const QImage narrow = wheel.grab().toImage();
    for (int y = 0; y < narrow.height(); ++y)
        EXPECT_NE(narrow.pixelColor(0, y), groove) << y;
}

TEST_F(WidgetTest, ThumbWheelNumberResetButtonAndSoftRange)
{
    CThumbWheelNumber number;
    QToolButton* pReset = number.GetResetButton();
    EXPECT_EQ(pReset->objectName(), "ThumbwheelReset");
    EXPECT_TRUE(pReset->isHidden());

    // The steps run on one widget, in order. A value given as reset value shows the button and is
    // remembered, FLT_MAX as reset value hides it, and a plain value leaves it as it was.
    const struct
    {
        float value;
        bool asReset;
        bool hidden;
    } steps[] = {{0.5f, true, false}, {0.7f, false, false}, {FLT_MAX, true, true}, {0.2f, false, true},
                 {0.3f, true, false}};
    for (const auto& s : steps)
    {
        number.SetValue(s.value, s.asReset);
        EXPECT_EQ(pReset->isHidden(), s.hidden) << s.value << " " << s.asReset;
    }
    number.SetValue(0.6f, false);
    // Back to 0.3, the last value given as reset value, not to the 0.6 set since.
    pReset->click();
    EXPECT_FLOAT_EQ(number.GetValue(), 0.3f);

    // The wheel stops at the soft maximum although the box takes larger typed values.
    number.SetRange(0.0f, 1.0f);
    number.SetValue(0.9f, false);
    QSignalSpy changed(&number, &CThumbWheelNumber::ValueChanged);
    CThumbWheel* pWheel = number.GetWheel();
    pWheel->resize(100, 12);
    // Here a pixel is worth 0.01: 0.9 + 5 * 0.01 = 0.95, then 50 more pixels would reach 1.45 and
    // stop at 1.
    Press(pWheel, QPoint(0, 6));
    MoveHeld(pWheel, QPoint(5, 6));  // +0.05
    EXPECT_NEAR(number.GetValue(), 0.95f, 1e-6);
    MoveHeld(pWheel, QPoint(55, 6));  // +0.5
    EXPECT_FLOAT_EQ(number.GetValue(), 1.0f);
    Release(pWheel, QPoint(55, 6));
    EXPECT_EQ(changed.count(), 2);
    number.GetSpinBox()->setValue(5.0);
    EXPECT_EQ(number.GetValue(), 5.0f);
}

} // namespace
