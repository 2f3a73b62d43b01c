/*
 * Drives the popup with synthetic keys, mouse events and window activation, and checks when it
 * hides, where it may stand and how its edges resize it. The fixture's popup is 200 by 100 and
 * Open shows it at (300, 300), so the drag tests derive their coordinates from that geometry. A
 * test must call Open before it sends input, and may call it again once the popup has hidden.
 */
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "dadedor/property_ui/ClickAwayDialog.h"
#include "tests/dadedor/property_ui/WidgetTest.h"

namespace {

// Lets a test set the popup's protected state and read its resize edge.
class CTestPopup : public CClickAwayDialog
{
public:
    CTestPopup()
    {
        resize(200, 100);
        // QDialog emits finished from done, accept and reject but not from a plain hide, so the
        // counter tells the two ways of closing apart.
        QObject::connect(this, &QDialog::finished, [this] { ++m_nFinished; });
    }
    // The tests below meet 0 away from the edges, 1 at the left, 5 at the right and 6 in the
    // bottom right corner.
    int ResizeEdge() const { return m_eResizeEdge; }
    QSize MinimumSize() const { return m_sizeMin; }
    int m_nFinished = 0;
};

class ClickAwayDialogTest : public WidgetTest
{
protected:
    // Makes the popup the active window as well, so that activating another window afterwards
    // really deactivates it.
    void Open()
    {
        m_popup.move(300, 300);
        m_popup.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_popup));
        QApplication::setActiveWindow(&m_popup);
        ASSERT_EQ(QApplication::activeWindow(), &m_popup);
    }

    CTestPopup m_popup;
};

TEST_F(ClickAwayDialogTest, StartsHiddenAndFrameless)
{
    EXPECT_FALSE(m_popup.isVisible());
    EXPECT_TRUE(m_popup.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(m_popup.hasMouseTracking());
    EXPECT_EQ(m_popup.focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(m_popup.m_bHideOnDeactivate);
    EXPECT_EQ(m_popup.m_nKeysToIgnore, 0);
    // Has no size from a test constructor, so it shows what the class itself starts with.
    CClickAwayDialog bare;
    EXPECT_EQ(bare.size(), QSize(0, 0));
}

TEST_F(ClickAwayDialogTest, ClosingKeysHideWithoutRejecting)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
    {
        Open();
        // A key outside the closing set must leave the popup open, which also shows that the next
        // key is what hides it.
        QTest::keyClick(&m_popup, Qt::Key_A);
        EXPECT_TRUE(m_popup.isVisible());
        QTest::keyClick(&m_popup, key);
        EXPECT_FALSE(m_popup.isVisible()) << key;
    }
    EXPECT_EQ(m_popup.m_nFinished, 0);  // accept and reject never ran
    // QDialog::Rejected is 0 too, so this line only rules out an accept; the counter above covers
    // a reject.
    EXPECT_EQ(m_popup.result(), 0);
}

TEST_F(ClickAwayDialogTest, IgnoredKeysCountOnlyClosingKeys)
{
    Open();
    // The first Return lowers the count to 1, X leaves it alone, and the second Return lowers it
    // to 0 with the popup still open. Only the third Return hides it.
    m_popup.m_nKeysToIgnore = 2;
    QTest::keyClick(&m_popup, Qt::Key_Return);
    QTest::keyClick(&m_popup, Qt::Key_X);
    QTest::keyClick(&m_popup, Qt::Key_Return);
    EXPECT_TRUE(m_popup.isVisible());
    EXPECT_EQ(m_popup.m_nKeysToIgnore, 0);
    QTest::keyClick(&m_popup, Qt::Key_Return);
    EXPECT_FALSE(m_popup.isVisible());
}

TEST_F(ClickAwayDialogTest, ClickIntoAnotherWindowHides)
{
    QWidget other;
    // Ends at 149 in both directions, clear of the popup that starts at 300.
    other.setGeometry(50, 50, 100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    for (bool bHide : {false, true})
    {
        SCOPED_TRACE(bHide ? "hides" : "kept by a box of its own");
        Open();
        m_popup.m_bHideOnDeactivate = bHide;
        // The click and the activation it brings from the window system.
        QTest::mouseClick(&other, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QApplication::setActiveWindow(&other);
        EXPECT_EQ(m_popup.isVisible(), !bHide);
        // In the first round the popup is still visible, so it is hidden before the next Open.
        m_popup.hide();
    }
}

TEST_F(ClickAwayDialogTest, KeptTwentyPixelsInsideTheScreen)
{
    const QRect avail = m_popup.screen()->availableGeometry();
    // A QRect's bottom is its last pixel: a popup 100 high ends 99 below its top, hence bottom -
    // 20 - 99. The fixed x of 500 needs an available area that reaches at least 500 + 199 + 20 =
    // 719.
    const struct
    {
        const char* name;
        QPoint place;
        QSize size;
        QPoint expected;
    } cases[] = {
        {"below the bottom", {500, avail.bottom() - 30}, {200, 100}, {500, avail.bottom() - 20 - 99}},
        {"right and top", {avail.right() - 50, -40}, {200, 100}, {avail.right() - 20 - 199, avail.top() + 20}},
        {"inside stays", {400, 400}, {200, 100}, {400, 400}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CClickAwayDialog popup;
        popup.resize(c.size);
        popup.move(c.place);
        KeepWidgetOnScreen(&popup);
        EXPECT_EQ(popup.frameGeometry().topLeft(), c.expected);
    }
}

TEST_F(ClickAwayDialogTest, EdgeDragsKeepTheFirstShownSize)
{
    Open();
    // Showing the popup recorded its size, which then limits the drag of the left edge.
    EXPECT_EQ(m_popup.MinimumSize(), QSize(200, 100));
    const QRect start = m_popup.geometry();

    // Hover over the left edge, then drag it far to the right.
    MoveHeld(&m_popup, QPoint(1, 50), Qt::NoButton);
    // The edge is chosen while hovering with no button down, so each drag below starts with such a
    // move.
    EXPECT_EQ(m_popup.ResizeEdge(), 1);
    EXPECT_EQ(m_popup.cursor().shape(), Qt::SizeHorCursor);
    Press(&m_popup, QPoint(1, 50));
    // The event takes widget coordinates, so the global target is mapped back. Its y of 350 is the
    // popup's top plus 50, which keeps the drag level.
    SendMouse(&m_popup, QEvent::MouseMove, m_popup.mapFromGlobal(QPoint(start.right() + 100, 350)), Qt::NoButton,
              Qt::LeftButton);
    // With the right side at 499 and a minimum of 200, the left side stops at 299; 299 to 499
    // inclusive is 201 pixels.
    EXPECT_EQ(m_popup.geometry().width(), 201);  // x1 = x2 - mw
    EXPECT_EQ(m_popup.geometry().right(), start.right());
    Release(&m_popup, QPoint(1, 50));
    EXPECT_EQ(m_popup.cursor().shape(), Qt::ArrowCursor);

    // The right edge goes left down to the widget's own minimum only.
    m_popup.setMinimumSize(50, 50);
    const QRect before = m_popup.geometry();
    const QPoint right(before.width() - 2, 50);
    MoveHeld(&m_popup, right, Qt::NoButton);
    EXPECT_EQ(m_popup.ResizeEdge(), 5);
    Press(&m_popup, right);
    SendMouse(&m_popup, QEvent::MouseMove, m_popup.mapFromGlobal(QPoint(before.left() - 500, 350)), Qt::NoButton,
              Qt::LeftButton);
    // Below the recorded 200, so that size doesn't limit the right edge.
    EXPECT_EQ(m_popup.geometry().width(), 50);
    Release(&m_popup, right);

    // A background drag moves without resizing.
    const QRect moved = m_popup.geometry();
    MoveHeld(&m_popup, QPoint(25, 25), Qt::NoButton);
    EXPECT_EQ(m_popup.ResizeEdge(), 0);
    Press(&m_popup, QPoint(25, 25));
    // From (25, 25) to (35, 45) is a step of (10, 20), and the whole rectangle must shift by it.
    SendMouse(&m_popup, QEvent::MouseMove, QPoint(35, 45), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(m_popup.geometry(), moved.translated(10, 20));
    Release(&m_popup, QPoint(35, 45));
}

TEST_F(ClickAwayDialogTest, ShowSetsMarginsFromScaleAndFont)
{
    // Set before Open, because the margins are worked out when the popup is shown.
    App().m_fDisplayScale = 3.0f;
    Open();
    const QMargins m = m_popup.contentsMargins();
    EXPECT_EQ(m, QMargins(6, m_popup.fontMetrics().height(), 6, 6));
    // Corner zones are 2b = 24 pixels (Manhattan) at scale 3.
    MoveHeld(&m_popup, QPoint(199 - 10, 99 - 13), Qt::NoButton);
    // The point lies 10 and 13 pixels from the last one at (199, 99): 23 in total, just inside the
    // 24.
    EXPECT_EQ(m_popup.ResizeEdge(), 6);
    EXPECT_EQ(m_popup.cursor().shape(), Qt::SizeFDiagCursor);
}

} // namespace
