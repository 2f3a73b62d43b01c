// The mouse record the GL widget hands to display systems, and the input display object.
#include <QtGui/QMouseEvent>

#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumInput.h"
#include "lumcommon_source/LumMouseState.h"
#include "tests/lumcommon_source/SceneFixtures.h"

namespace {

class MouseStateTest : public SylvaTest {};

// The comparison of x and y is exact, so callers pass floats that the state can hand back without
// rounding. The checks are EXPECT, not ASSERT, so one call can report several wrong parts at once.
void ExpectState(const LumMouseState& state, int nMode, float fX, float fY, bool bLeft, bool bMiddle, bool bRight)
{
    // Starts at -1 so that a GetPosition that wrote nothing could not pass for the 0, 0 of a new
    // state.
    float x = -1, y = -1;
    state.GetPosition(x, y);
    EXPECT_EQ(state.GetMode(), nMode);
    EXPECT_EQ(x, fX);
    EXPECT_EQ(y, fY);
    EXPECT_EQ(state.GetButton(0), bLeft);
    EXPECT_EQ(state.GetButton(1), bMiddle);
    EXPECT_EQ(state.GetButton(2), bRight);
}

TEST_F(MouseStateTest, NewStateHasNoButtonNoPositionAndCodeFour)
{
    LumMouseState state;
    ExpectState(state, 4, 0.0f, 0.0f, false, false, false);
    state.SetButton(3, true);   // outside the three buttons: ignored
    state.SetButton(-1, true);
    EXPECT_FALSE(state.GetButton(3));
    // Neither rejected write may have spilled into a real button, the mode or the position.
    ExpectState(state, 4, 0.0f, 0.0f, false, false, false);
}

TEST_F(MouseStateTest, DeltasTruncateTowardZero)
{
    const struct
    {
        float x, y;
        int dx, dy;
    } kCases[] = {{10.7f, -3.2f, 10, -3}, {-0.9f, 0.9f, 0, 0}, {-7.99f, 1e6f, -7, 1000000}};
    // One state serves all rows, so the deltas must follow the position just set: after 10.7 the
    // second row expects 0 for -0.9, not a difference of about -11. The same row would give -1 if
    // the value were floored.
    LumMouseState state;
    for (const auto& c : kCases)
    {
        state.SetPosition(c.x, c.y);
        EXPECT_EQ(state.GetDeltaX(), c.dx) << c.x;
        EXPECT_EQ(state.GetDeltaY(), c.dy) << c.y;
    }
}

TEST_F(MouseStateTest, CopyLeavesTheStatesIndependent)
{
    LumMouseState a, b;
    a.SetButton(0, true);
    a.SetButton(2, true);
    a.SetPosition(5.5f, 6.5f);
    a.SetMode(2);
    b.CopyFrom(a);
    ExpectState(b, 2, 5.5f, 6.5f, true, false, true);

    // Each kind of value in the source changes after the copy. If the two states shared storage, b
    // would change with it.
    a.SetButton(0, false);
    a.SetPosition(1, 1);
    a.SetMode(0);
    ExpectState(b, 2, 5.5f, 6.5f, true, false, true);
    // Copying a state onto itself must leave it as it was.
    b.CopyFrom(b);
    ExpectState(b, 2, 5.5f, 6.5f, true, false, true);
}

TEST_F(MouseStateTest, TestButtonsAsksTheLiveMouse)
{
    LumMouseState state;
    state.SetButton(0, true);  // the stored bytes do not count
    EXPECT_FALSE(state.TestButtons(0));
    App().m_abMouseButtons[1] = true;
    EXPECT_TRUE(state.TestButtons(1));
    EXPECT_FALSE(state.TestButtons(0));
}

TEST_F(MouseStateTest, QtEventsFillCodePositionAndButtons)
{
    const int kHeight = 100;
    // The mode follows the button that caused the event, and the three flags follow the set of
    // buttons held down. The second row shows the difference: the right button causes it, but the
    // middle one is held too.
    const struct
    {
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        int nMode;
        bool bLeft, bMiddle, bRight;
    } kCases[] = {
        {Qt::LeftButton, Qt::LeftButton, 0, true, false, false},
        {Qt::RightButton, Qt::RightButton | Qt::MiddleButton, 2, false, true, true},
        {Qt::MiddleButton, Qt::MiddleButton, 1, false, true, false},
        {Qt::BackButton, Qt::NoButton, 1, false, false, false},  // any other button is 1
    };
    for (const auto& c : kCases)
    {
        LumMouseState state;
        const QMouseEvent event(QEvent::MouseButtonPress, QPointF(12, 30), c.button, c.buttons, Qt::NoModifier);
        state.SetFromButtonEvent(event, kHeight);
        ExpectState(state, c.nMode, 12.0f, 70.0f, c.bLeft, c.bMiddle, c.bRight);  // y from the bottom
    }

    LumMouseState state;
    state.SetFromMoveEvent(QMouseEvent(QEvent::MouseMove, QPointF(3, 99), Qt::NoButton, Qt::NoButton, Qt::NoModifier),
                           kHeight);
    // The check follows both calls, so the wheel call has to keep the position of the move: x 3
    // and y 100 - 99 = 1.
    state.SetFromWheelEvent();
    ExpectState(state, 1, 3.0f, 1.0f, false, false, false);
}

class TestInput : public LumInput
{
public:
    LumTypeId GetTypeId() const override { return {{7, 7, 7, 7}}; }
    std::string GetTypeName() const override { return "Test Input"; }
};

TEST_F(MouseStateTest, InputObjectsStayOutOfTheSceneBounds)
{
    TestObject root("Root", true);
    TestInput input;
    input.CreateTransformProperties(true, false, false);
    input.SetTranslation({100, 0, 0});
    input.SetBoundingBox(LumBoundingBox({99, -1, -1}, {101, 1, 1}));
    root.AddChild(&input, true);

    EXPECT_EQ(input.GetObjectCategory(), 2);
    EXPECT_EQ(input.GetIconColor(), (LumColorRGBA{1.0f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(input.GetInputRect().m_fMaxX, 60.0f);
    EXPECT_EQ(input.GetInputRect().m_fMaxY, 10.0f);

    LumBoundingBox bounds;
    LumMatrix4 matrix;
    root.TransformBounds(bounds, matrix, false);
    EXPECT_FALSE(bounds.IsValid()) << "only the input object has a box, and it does not count";
    // input is a local declared after root, so it is destroyed first. Removing it here takes it
    // out of the tree while both objects still exist.
    root.RemoveChild(&input, true);
}

} // namespace
