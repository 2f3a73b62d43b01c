// The GL widget host in a bare window under Xvfb, with synthesised Qt events.
#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLayout>
#include <QtWidgets/QToolBar>

#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/property_ui/FlowLayout.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "tests/dadedor/tree_window/RecordingDisplaySystem.h"
#include "tests/support/TestFixtures.h"

namespace {

class DisplaySystemWidgetTest : public SylvaTest
{
protected:
    // The display system is set before the widget is shown, so that it is there for the first
    // paint. The size of 120 x 80 is what the expected positions rest on: a Qt y of 20 is reported
    // as 80 - 20 = 60.
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pWidget = new CDisplaySystemWidget(nullptr, CDisplaySystemWidget::ViewFormat());
        m_pSystem = new RecordingDisplaySystem;
        m_pWidget->SetDisplaySystem(m_pSystem);
        m_pWidget->resize(120, 80);
        m_pWidget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWidget));
        QApplication::setActiveWindow(m_pWidget);  // no window manager needed
        QApplication::processEvents();
        // Repeated because the events just processed may have taken the focus away again.
        Activate();
        ASSERT_TRUE(m_pWidget->isActiveWindow());
    }
    // The test programs share one display: another program taking the focus deactivates this
    // window whenever events are processed, and the widget drops moves outside the active window.
    void Activate()
    {
        if (!m_pWidget->isActiveWindow())
            QApplication::setActiveWindow(m_pWidget);
    }
    // Deletes the widget alone; the display system goes with it.
    void TearDown() override { delete m_pWidget; }

    // Sends the event directly instead of posting it, so the recorded calls are complete on
    // return. The first button is the one that changed, while the second argument holds those
    // still down after the event. The window is activated first, since a move would otherwise be
    // dropped.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Activate();
        QMouseEvent event(type, at, m_pWidget->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(m_pWidget, &event);
    }

    CDisplaySystemWidget* m_pWidget = nullptr;
    RecordingDisplaySystem* m_pSystem = nullptr;  // owned by the widget
};

// Counts the renders of every paint.
class PaintCountingWidget : public CDisplaySystemWidget
{
public:
    using CDisplaySystemWidget::CDisplaySystemWidget;
    // One entry per paint, in order, so index 0 is the widget's first paint.
    std::vector<size_t> m_vRendersPerPaint;

protected:
    // Takes the difference of the recorded render calls around the base class paint, so calls from
    // earlier paints don't count. Without a display system the entry is 0. The cast requires that
    // only a RecordingDisplaySystem is ever set on this widget.
    void paintGL() override
    {
        auto* pSystem = static_cast<RecordingDisplaySystem*>(GetDisplaySystem());
        const size_t uiBefore = pSystem != nullptr ? pSystem->Calls("render").size() : 0;
        CDisplaySystemWidget::paintGL();
        m_vRendersPerPaint.push_back(pSystem != nullptr ? pSystem->Calls("render").size() - uiBefore : 0);
    }
};

TEST_F(DisplaySystemWidgetTest, FirstPaintRendersThreeTimesLaterPaintsOnce)
{
    ASSERT_TRUE(CDisplaySystemWidget::IsGlewReady());
    EXPECT_EQ(m_pSystem->Calls("init gl").size(), 1u);
    ASSERT_FALSE(m_pSystem->Calls("resize").empty());
    EXPECT_EQ(m_pSystem->Calls("resize").back(), "resize 120x80");
    // Lower bounds, because a driver may grant more bits than were asked for.
    EXPECT_GE(m_pWidget->format().depthBufferSize(), 24);
    EXPECT_GE(m_pWidget->format().stencilBufferSize(), 8);

    // Shares its GL context with the fixture's widget. As a local it is destroyed before TearDown
    // deletes that widget, so the share partner outlives it.
    PaintCountingWidget fresh(nullptr, CDisplaySystemWidget::ViewFormat(), m_pWidget);
    auto* pSystem = new RecordingDisplaySystem;
    fresh.SetDisplaySystem(pSystem);
    fresh.resize(40, 40);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    QApplication::processEvents();
    // Two forced paints on top of the one from showing the widget give the three entries required
    // below, however many expose events arrive.
    fresh.updateGL();
    fresh.updateGL();
    ASSERT_GE(fresh.m_vRendersPerPaint.size(), 3u);
    EXPECT_EQ(fresh.m_vRendersPerPaint[0], 3u);
    for (size_t i = 1; i < fresh.m_vRendersPerPaint.size(); ++i)
        EXPECT_EQ(fresh.m_vRendersPerPaint[i], 1u) << "paint " << i;
    EXPECT_LT(fresh.RepaintCount(), 0);
    EXPECT_TRUE(fresh.acceptDrops());  // a widget with a share widget accepts drops
    EXPECT_TRUE(fresh.isSharing());
}

TEST_F(DisplaySystemWidgetTest, ButtonsAreReportedByIndexWithYFromTheBottom)
{
    // Drops what showing and activating the widget recorded, so that the whole call list can be
    // compared.
    m_pSystem->m_vCalls.clear();
    Mouse(QEvent::MouseButtonPress, QPoint(10, 20), Qt::RightButton, Qt::RightButton);
    // Released outside the widget: Qt reports it only through the next move.
    Mouse(QEvent::MouseMove, QPoint(30, 25), Qt::NoButton, Qt::NoButton);
    // From here on two buttons overlap: the middle one goes down while the left is held, then the
    // left goes up while the middle is held. Each event must report only the button that changed.
    Mouse(QEvent::MouseButtonPress, QPoint(30, 25), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonPress, QPoint(30, 25), Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(30, 25), Qt::LeftButton, Qt::MiddleButton);
    // Right is 2, left 0 and middle 1. The move runs from (10, 60) to (30, 55), hence 20,-5, and
    // it comes before the missed release, which is then reported at the new position.
    EXPECT_EQ(m_pSystem->m_vCalls, (std::vector<std::string>{"down 2 @10,60", "move 20,-5 @30,55", "up 2 @30,55",
                                                              "down 0 @30,55", "down 1 @30,55", "up 0 @30,55"}));
}

TEST_F(DisplaySystemWidgetTest, MovesReportTheirDeltaAndDropZeroMoves)
{
    // Gives the widget a known last position; its own report is cleared because its delta depends
    // on where the mouse was before.
    Mouse(QEvent::MouseMove, QPoint(50, 40), Qt::NoButton, Qt::NoButton);
    m_pSystem->m_vCalls.clear();
    Mouse(QEvent::MouseMove, QPoint(50, 40), Qt::NoButton, Qt::NoButton);  // the same position
    Mouse(QEvent::MouseMove, QPoint(53, 38), Qt::NoButton, Qt::NoButton);
    // From (50, 40) to (53, 42) counted from the bottom: moving up by 2 in Qt's coordinates gives
    // a positive y delta.
    EXPECT_EQ(m_pSystem->Calls("move"), std::vector<std::string>{"move 3,2 @53,42"});
    EXPECT_EQ(App().Messages().size(), 0u);

    // A display system that asks for a resync makes the next move start from its own position.
    m_pSystem->m_vCalls.clear();
    // The move during which the resync is asked for is still reported with its normal delta, 60 -
    // 53 = 7 and 40 - 42 = -2. The effect shows on the move after it.
    m_pSystem->m_bAskResync = true;
    Mouse(QEvent::MouseMove, QPoint(60, 40), Qt::NoButton, Qt::NoButton);
    m_pSystem->m_bAskResync = false;
    // Starts from its own position, so its delta is zero and it is dropped like any other zero
    // move. It still becomes the last position, which is why the next move reports 1,0 and not
    // 31,30.
    Mouse(QEvent::MouseMove, QPoint(90, 10), Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseMove, QPoint(91, 10), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(m_pSystem->Calls("move"), (std::vector<std::string>{"move 7,-2 @60,40", "move 1,0 @91,70"}));
}

TEST_F(DisplaySystemWidgetTest, DoubleClickAndWheel)
{
    m_pSystem->m_vCalls.clear();
    Mouse(QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    // The angle delta of -120 is one notch of a common wheel, turned towards the user. The pixel
    // delta is left empty, so the reported value has to come from the angle.
    QWheelEvent wheel(QPointF(5, 5), m_pWidget->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pWidget, &wheel);
    EXPECT_EQ(m_pSystem->Calls("double"), std::vector<std::string>{"double 2 @5,75"});
    EXPECT_EQ(m_pSystem->Calls("wheel"), std::vector<std::string>{"wheel -120 1 @5,75"});
}

// Qt offers a key event to the parent only if the widget ignores it. This widget has no parent, so
// an ignored event comes back unaccepted.
TEST_F(DisplaySystemWidgetTest, AltReturnIsLeftToTheParent)
{
    m_pSystem->m_vCalls.clear();
    QKeyEvent altReturn(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
    // A new key event counts as accepted, so the widget has to refuse it actively. The test passes
    // if either the return value or the flag says it was not taken.
    EXPECT_FALSE(QApplication::sendEvent(m_pWidget, &altReturn) && altReturn.isAccepted());
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(m_pWidget, &plain);
    // Holds a single entry, which shows that the Alt combination never reached the display system.
    EXPECT_EQ(m_pSystem->Calls("key"), std::vector<std::string>{"key " + std::to_string(Qt::Key_Return)});
}

TEST_F(DisplaySystemWidgetTest, DragsAreAcceptedByAssetFormat)
{
    const struct
    {
        const char* m_pszFormat;
        bool m_bAccepted;
    } kCases[] = {{"VX_ColorSet", true}, {"VX_Material", true}, {"VX_Mesh", true}, {"VX_Roughness", true},
                  {"VX_Mask", true},     {"text/plain", false}};
    // Qt passes drag events only to widgets that accept drops, and the fixture's widget was made
    // without a share widget, so this has to be switched on by hand.
    m_pWidget->setAcceptDrops(true);
    for (const auto& c : kCases)
    {
        QMimeData data;
        // The content is a dummy, as the choice depends on the format name alone.
        data.setData(c.m_pszFormat, "x");
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starts out refused, so that an accepted event can only be the widget's doing.
        event.setAccepted(false);
        QApplication::sendEvent(m_pWidget, &event);
        EXPECT_EQ(event.isAccepted(), c.m_bAccepted) << c.m_pszFormat;
    }
}

TEST_F(DisplaySystemWidgetTest, WithoutADisplaySystemNothingIsCalled)
{
    m_pWidget->SetDisplaySystem(nullptr);
    // The widget has let go of the system, so the test drops its pointer too and cannot use it by
    // mistake.
    m_pSystem = nullptr;
    Mouse(QEvent::MouseButtonPress, QPoint(10, 20), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPoint(12, 20), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonDblClick, QPoint(12, 20), Qt::LeftButton, Qt::LeftButton);
    // Painting has to cope with the missing system as well, not just the input events.
    m_pWidget->updateGL();
    EXPECT_FALSE(m_pWidget->MouseState().GetButton(0));  // no state was stored either
}

TEST_F(DisplaySystemWidgetTest, GroupWidgetLayout)
{
    auto* pSystem = new RecordingDisplaySystem;
    // The last argument is the share widget, which is why the inner GL widget is expected to
    // accept drops further down.
    CDisplaySystemGroupWidget group(pSystem, nullptr, CDisplaySystemWidget::ViewFormat(), m_pWidget);
    EXPECT_EQ(group.objectName(), "DisplaySystem");
    EXPECT_EQ(group.GlWidget()->GetDisplaySystem(), pSystem);
    EXPECT_EQ(group.Ribbon()->objectName(), "Ribbon");
    auto* pFlow = dynamic_cast<CFlowLayout*>(group.Ribbon()->layout());
    ASSERT_NE(pFlow, nullptr);
    EXPECT_EQ(pFlow->HorizontalSpacing(), 1);
    EXPECT_EQ(pFlow->VerticalSpacing(), 2);
    EXPECT_EQ(pFlow->contentsMargins(), QMargins(4, 4, 4, 4));
    EXPECT_EQ(group.ToolBar()->iconSize(), QSize(19, 19));
    EXPECT_EQ(group.layout()->contentsMargins(), QMargins(0, 4, 0, 4));
    EXPECT_EQ(group.layout()->spacing(), 1);
    auto* pFrame = qobject_cast<QFrame*>(group.GlWidget()->parentWidget());
    ASSERT_NE(pFrame, nullptr);
    // Qt keeps shape and shadow in one value, so both are compared in a single step.
    EXPECT_EQ(pFrame->frameStyle(), QFrame::Box | QFrame::Sunken);
    EXPECT_EQ(group.sizeHint(), QSize(300, 400));
    EXPECT_TRUE(group.GlWidget()->acceptDrops());
    QCloseEvent close;
    // A close event starts out accepted, so a false flag means that the group refuses to be
    // closed. Sending it directly tests just that answer and closes nothing.
    QApplication::sendEvent(&group, &close);
    EXPECT_FALSE(close.isAccepted());
}

} // namespace

namespace
{
// A display system that draws its frame itself (as a tree window does) and reads, in its
// frames, what the display shows of the widget: first before it draws anything,
// then, with a paint asked for inside its frame, after that nested paint.
class FrontReadingSystem : public RecordingDisplaySystem
{
public:
    // Has to be set before the first frame, because RenderFrame reads the screen through it.
    CDisplaySystemWidget* m_pWidget = nullptr;
    // Works once: RenderFrame clears it when it asks for the nested paint.
    bool m_bNest = false;
    // The first entry is the screen before the very first drawing, the second the screen after the
    // nested paint. Later frames add nothing.
    std::vector<QRgb> m_vFront;

    bool ClearsOwnBuffers() override { return true; }
    // In 8-bit levels this is 51, 102 and 153 (0.2 x 255 and so on), the colour the test looks for
    // in the first sample.
    LumColorRGBA GetClearColor() override { return {0.2f, 0.4f, 0.6f, 1.0f}; }
    // Paints red as the unfinished state and green as the finished one, so a pixel read from the
    // screen tells which stage was presented. The first sample is taken before any drawing and
    // only while the list is empty, since a first paint renders several times.
    void RenderFrame() override
    {
        RecordingDisplaySystem::RenderFrame();
        if (m_vFront.empty())
            m_vFront.push_back(Front());
        Fill(1.0f, 0.0f, 0.0f);  // the frame half drawn
        if (m_bNest)
        {
            // Cleared before the paint is asked for, or a nested call of this method would ask for
            // another one without end.
            m_bNest = false;
            m_pWidget->updateGL();
            m_vFront.push_back(Front());
        }
        Fill(0.0f, 1.0f, 0.0f);  // the frame done
    }
    static void Fill(float r, float g, float b)
    {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The middle pixel of the window as the display shows it.
    QRgb Front() const
    {
        // Waits until the GL commands issued so far are complete. The pixel is then grabbed from
        // the screen and not read from a GL buffer, because only the screen shows what was really
        // presented.
        glFinish();
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(m_pWidget->winId()).toImage();
        // A failed grab gives 0, which is near neither the background nor green, so those checks
        // fail instead of passing on no data.
        return shown.isNull() ? 0u : shown.pixel(shown.width() / 2, shown.height() / 2);
    }
};

// Compares each channel by itself and ignores alpha. For a green level of 102, anything from 99 to
// 105 matches, which leaves room for rounding on the way to the screen.
bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 && std::abs(qBlue(a) - qBlue(b)) <= 3;
}
}  // namespace

// A new view (a new tab) shows its clear colour at once, before its first frame computes and
// draws, never what its buffer or the screen held (another tab's view); a paint inside a
// frame presents nothing of the half-drawn frame. Read from the display, within 3 levels.
TEST_F(DisplaySystemWidgetTest, TheScreenShowsTheBackgroundFirstAndOnlyWholeFramesAfter)
{
    CDisplaySystemWidget fresh(nullptr, CDisplaySystemWidget::ViewFormat(), m_pWidget);
    auto* pSystem = new FrontReadingSystem;
    pSystem->m_pWidget = &fresh;
    fresh.SetDisplaySystem(pSystem);
    fresh.resize(64, 48);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    QApplication::processEvents();
    fresh.updateGL();
    ASSERT_GE(pSystem->m_vFront.size(), 1u);
    EXPECT_TRUE(Near(pSystem->m_vFront[0], qRgb(51, 102, 153))) << std::hex << pSystem->m_vFront[0];

    // Set after the first paints, so a complete green frame has already been drawn when the nested
    // paint is asked for.
    pSystem->m_bNest = true;
    fresh.updateGL();
    ASSERT_EQ(pSystem->m_vFront.size(), 2u);
    EXPECT_FALSE(Near(pSystem->m_vFront[1], qRgb(255, 0, 0))) << "the half-drawn frame was shown";
    // Read after the outer paint has returned, when the finished frame must be on the screen.
    EXPECT_TRUE(Near(pSystem->Front(), qRgb(0, 255, 0))) << std::hex << pSystem->Front();
}
