/*
 * Checks the colour button's menu, drops, packed form and painting. The menu tests go through
 * WithMenu, which queues its inspection before the right press because the menu holds that press
 * until it closes. The copied colour is shared by the buttons of the process and outlives a test,
 * while signal spies tell a paste from a drop. The painting tests set the display scale first and
 * then compare grabbed pixels.
 */
#include <functional>

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>

#include "dadedor/property_ui/ColorButton.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/ImageCompare.h"

namespace {

using ColorButtonTest = WidgetTest;

// Right-clicks the button and hands the menu that opens to fnInspect, which may trigger an
// entry; the menu is closed afterwards.
void WithMenu(QWidget* pButton, const std::function<void(QMenu&)>& fnInspect)
{
    bool bSeen = false;
    // Queued before the press: the timer can only fire from the event loop that the open menu runs
    // inside Press.
    QTimer::singleShot(0, [&] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(pMenu, nullptr);
        bSeen = true;
        fnInspect(*pMenu);
        // Triggering an entry from code doesn't close the menu, so it is closed here to let Press
        // return.
        if (pMenu->isVisible())
            pMenu->close();
    });
    Press(pButton, QPoint(5, 5), Qt::RightButton);
    // Fails when no menu came up before Press returned, in which case fnInspect never ran.
    EXPECT_TRUE(bSeen);
}

// Matches the whole text exactly. A missing entry is recorded as a failure and gives null.
QAction* Entry(QMenu& menu, const char* pszText)
{
    for (QAction* p : menu.actions())
        if (p->text() == pszText)
            return p;
    ADD_FAILURE() << "no entry " << pszText;
    return nullptr;
}

TEST_F(ColorButtonTest, CopyAndPasteThroughTheSharedClipboard)
{
    // The first check needs "Paste color" disabled, which holds only until something has been
    // copied in this process.
    if (CColorButton::HasCopiedColor())
        GTEST_SKIP() << "a colour was copied earlier in this process";
    CColorButton source(nullptr, QColor(10, 20, 30, 40));
    CColorButton target(nullptr, Qt::white);
    // Three spies on the target separate the causes: a paste emits pasteColor, a drop emits
    // colorChanged, and a left click would emit clicked.
    QSignalSpy pasted(&target, &CColorButton::pasteColor);
    QSignalSpy dropped(&target, &CColorButton::colorChanged);
    QSignalSpy clicked(&target, &QPushButton::clicked);

    WithMenu(&target, [](QMenu& menu) {
        EXPECT_TRUE(Entry(menu, "Copy color")->isEnabled());
        EXPECT_FALSE(Entry(menu, "Paste color")->isEnabled());
    });
    // Copied on one button and pasted on another, so the colour has to travel through state they
    // share.
    WithMenu(&source, [](QMenu& menu) { Entry(menu, "Copy color")->trigger(); });
    EXPECT_TRUE(CColorButton::HasCopiedColor());
    WithMenu(&target, [](QMenu& menu) {
        QAction* pPaste = Entry(menu, "Paste color");
        EXPECT_TRUE(pPaste->isEnabled());
        pPaste->trigger();
    });
    // The alpha of 40 must survive the trip along with the three colour channels.
    EXPECT_EQ(target.GetColor(), QColor(10, 20, 30, 40));
    ASSERT_EQ(pasted.count(), 1);
    EXPECT_EQ(qvariant_cast<QColor>(pasted.at(0).at(0)), QColor(10, 20, 30, 40));
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_EQ(clicked.count(), 0);  // a right press never clicks

    // Closing the menu without a choice changes nothing.
    target.SetColor(Qt::blue);
    WithMenu(&target, [](QMenu&) {});
    // Blue differs from the copied colour, so an unwanted paste would show here, and the count
    // stays at the one from before.
    EXPECT_EQ(target.GetColor(), QColor(Qt::blue));
    EXPECT_EQ(pasted.count(), 1);
}

TEST_F(ColorButtonTest, DropsTakeOnlyColours)
{
    CColorButton button(nullptr, Qt::white);
    QSignalSpy pasted(&button, &CColorButton::pasteColor);
    QSignalSpy dropped(&button, &CColorButton::colorChanged);
    // Sends the enter and then the drop even if the enter was refused, so the drop handler is
    // tested by itself as well. The result tells whether the enter was accepted.
    auto drop = [&button](const QMimeData& data) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that only the button's own handler can make it true.
        enter.setAccepted(false);
        QApplication::sendEvent(&button, &enter);
        QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &dropEvent);
        return enter.isAccepted();
    };
    // The text spells a colour, but it is carried as plain text and must be refused.
    QMimeData text;
    text.setText("#ff0000");
    EXPECT_FALSE(drop(text));
    EXPECT_EQ(button.GetColor(), QColor(Qt::white));
    EXPECT_EQ(dropped.count(), 0);

    QMimeData colour;
    colour.setColorData(QColor(1, 2, 3));
    EXPECT_TRUE(drop(colour));
    EXPECT_EQ(button.GetColor(), QColor(1, 2, 3));
    // The mirror image of a paste: colorChanged fires once and pasteColor stays silent.
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_EQ(pasted.count(), 0);
}

TEST_F(ColorButtonTest, PackedColoursTradeRedAndBlue)
{
    // Alpha sits in the top byte and red in the lowest. 0x80FF0000 thus has alpha 0x80 = 128 and
    // 0xFF in the blue byte, while red and green are 0.
    const struct
    {
        uint32_t packed;
        QColor color;
    } cases[] = {
        {0xFF0000FFu, QColor(255, 0, 0, 255)},
        {0x80FF0000u, QColor(0, 0, 255, 128)},
        {0x00332211u, QColor(0x11, 0x22, 0x33, 0)},
    };
    CColorButton button;
    for (const auto& c : cases)
    {
        button.SetPackedColor(c.packed);
        EXPECT_EQ(button.GetColor(), c.color) << std::hex << c.packed;
        // The round trip must be exact, even for 0x00332211, whose colour channels must outlast an
        // alpha of 0.
        EXPECT_EQ(button.GetPackedColor(), c.packed);
    }
}

TEST_F(ColorButtonTest, PaintsAgainstReferences)
{
    // The name labels a failure and also picks the reference image.
    const struct
    {
        const char* name;
        QColor color;
        bool enabled;
        float scale;
    } cases[] = {
        {"color_button_translucent", QColor(200, 40, 40, 128), true, 1.0f},
        {"color_button_opaque", QColor(40, 120, 200), true, 1.0f},
        {"color_button_disabled", QColor(40, 200, 40, 100), false, 1.0f},
        {"color_button_scale_3_4", QColor(200, 200, 40, 160), true, 3.4f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Comes before the button is built, so construction and painting both see the case's
        // scale.
        App().m_fDisplayScale = c.scale;
        CColorButton button(nullptr, c.color);
        button.setEnabled(c.enabled);
        button.resize(60, 22);
        EXPECT_TRUE(MatchesReferenceImage(button.grab().toImage(), ReferencePath(c.name)));
    }
}

TEST_F(ColorButtonTest, TranslucentColourShowsTheCheckerboardOnlyThenHidesIt)
{
    // Inset 2 at scale 1, 3 at scale 3.4: the first pixel of the colour area's middle row.
    for (float fScale : {1.0f, 3.4f})
    {
        App().m_fDisplayScale = fScale;
        // Follows the button's own inset, so that the sample points below stay right at both
        // scales.
        const int d = fScale > 3 ? 3 : 2;
        CColorButton button(nullptr, QColor(0, 0, 255));
        button.resize(80, 30);
        const QImage opaque = button.grab().toImage();
        EXPECT_EQ(opaque.pixelColor(40, 15), QColor(0, 0, 255)) << fScale;
        // Column d - 1 is the last one of the frame and must not show the colour, while d + 4 is
        // well inside the area.
        EXPECT_NE(opaque.pixelColor(d - 1, 15), QColor(0, 0, 255)) << fScale;
        EXPECT_EQ(opaque.pixelColor(d + 4, 15), QColor(0, 0, 255)) << fScale;

        button.SetColor(QColor(0, 0, 255, 128));
        const QImage translucent = button.grab().toImage();
        // Columns of side c = height / 2 alternate upper and lower dark squares.
        const int c = (30 - 2 * d) / 2;
        // Samples the middle of the squares. At scale 1, d is 2 and c is 13, so the points are (8,
        // 8) and (8, 21); at 3.4, d is 3 and c is 12, which gives (9, 9) and (9, 21).
        const QColor upperFirst = translucent.pixelColor(d + c / 2, d + c / 2);
        const QColor lowerFirst = translucent.pixelColor(d + c / 2, d + c + c / 2);
        EXPECT_NE(upperFirst, lowerFirst) << fScale;
        // One column further the pattern is swapped, so the lower square there matches the upper
        // one of the first column.
        EXPECT_EQ(translucent.pixelColor(d + c + c / 2, d + c + c / 2), upperFirst) << fScale;
    }
}

TEST_F(ColorButtonTest, ColourAreaUnderTwoPixelsHighStillPaints)
{
    // 5 high with an inset of 2: a one-pixel area.
    CColorButton button(nullptr, QColor(0, 0, 255, 128));
    // Lifts the minimum size, which could otherwise keep the button taller than the 5 and 4 pixels
    // asked for.
    button.setMinimumSize(0, 0);
    button.resize(40, 5);
    // Half of a one-pixel height is 0 in whole numbers, and a checkerboard that advanced by such a
    // side would never reach the end of the row.
    const QImage image = button.grab().toImage();  // must return
    EXPECT_EQ(image.height(), 5);
    // 4 minus an inset of 2 above and below leaves 0 rows, and painting must cope with that too.
    button.resize(40, 4);  // no area at all
    EXPECT_EQ(button.grab().toImage().height(), 4);
}

} // namespace
