/*
 * Exercises a wrapping layout, a combo box that gives up the wheel while unfocused and a line edit
 * that reports focus, all on real Qt widgets. Layout results are compared with pixel positions
 * worked out by hand, while the focus tests need a shown, active window before setFocus takes
 * effect. Wheel input is sent straight to the combo, and the event's accepted flag tells whether
 * the combo kept it. Each test builds its own widgets.
 */
#include <memory>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/property_ui/FlowLayout.h"
#include "dadedor/property_ui/MyLineEdit.h"
#include "dadedor/property_ui/MyLineEditBuddy.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "tests/dadedor/property_ui/WidgetTest.h"

namespace {

using SmallWidgetTest = WidgetTest;

TEST_F(SmallWidgetTest, FlowLayoutWrapsRows)
{
    const struct
    {
        const char* name;
        int width, margin, spacing;
        std::vector<int> itemWidths;  // all 20 high
        std::vector<QPoint> places;
        int height;
    } cases[] = {
        {"two and one", 70, 2, 2, {30, 30, 30}, {{2, 2}, {34, 2}, {2, 24}}, 2 + 20 + 2 + 20 + 2},
        {"one row", 200, 2, 2, {30, 30, 30}, {{2, 2}, {34, 2}, {66, 2}}, 24},
        {"too wide stays on its empty row", 70, 2, 2, {100, 30}, {{2, 2}, {2, 24}}, 46},
        {"empty: the margins", 70, 2, 2, {}, {}, 4},
        {"ribbon spacings", 60, 1, 1, {30, 30}, {{1, 1}, {1, 22}}, 1 + 20 + 1 + 20 + 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto* pLayout = new CFlowLayout(&host, c.margin, c.spacing, c.spacing);
        std::vector<QPushButton*> buttons;
        for (int w : c.itemWidths)
        {
            buttons.push_back(new QPushButton(&host));
            buttons.back()->setFixedSize(w, 20);
            pLayout->addWidget(buttons.back());
        }
        EXPECT_TRUE(pLayout->hasHeightForWidth());
        // First case: margin 2 leaves x from 2 to 68. Two buttons end at 32 and 64; a third from
        // 66 would end at 96, so it wraps to y = 2 + 20 + 2 = 24, and the height is 24 + 20 + 2 =
        // 46.
        EXPECT_EQ(pLayout->heightForWidth(c.width), c.height);
        pLayout->setGeometry(QRect(0, 0, c.width, c.height));
        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->pos(), c.places[i]) << "item " << i;
    }
}

TEST_F(SmallWidgetTest, FlowLayoutListEdges)
{
    CFlowLayout layout(2, 2, 2);
    EXPECT_EQ(layout.minimumSize(), QSize(3, 3));  // (2 x margin - 1) each way
    EXPECT_EQ(layout.sizeHint(), layout.minimumSize());
    EXPECT_EQ(layout.expandingDirections(), Qt::Orientations());

    QWidget host;
    QWidget a(&host), b(&host);
    a.setMinimumSize(10, 30);
    b.setMinimumSize(25, 5);
    layout.addWidget(&a);
    layout.addWidget(&b);
    // Widest item plus both margins, 25 + 4, by tallest item plus both margins, 30 + 4; the two
    // maxima come from different widgets.
    EXPECT_EQ(layout.minimumSize(), QSize(29, 34));
    for (int nIndex : {-1, 2, 100})
    {
        EXPECT_EQ(layout.itemAt(nIndex), nullptr) << nIndex;
        EXPECT_EQ(layout.takeAt(nIndex), nullptr) << nIndex;
    }
    EXPECT_EQ(layout.count(), 2);
    // takeAt hands the item to the caller, who must delete it; the widget behind it stays.
    delete layout.takeAt(0);
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(layout.itemAt(0)->widget(), &b);
    // The layout was declared before the widgets and so outlives them; emptying it leaves no item
    // pointing at a destroyed widget.
    delete layout.takeAt(0);

    // A negative spacing comes from the parent layout.
    QWidget outer;
    auto* pOuter = new QVBoxLayout(&outer);
    pOuter->setSpacing(7);
    auto* pInner = new CFlowLayout(0, -1, -1);
    pOuter->addLayout(pInner);
    EXPECT_EQ(pInner->HorizontalSpacing(), 7);
    EXPECT_EQ(pInner->VerticalSpacing(), 7);
}

TEST_F(SmallWidgetTest, UnfocusedComboLeavesTheWheelToThePanel)
{
    QScrollArea area;
    auto* pPanel = new QWidget;
    auto* pLayout = new QVBoxLayout(pPanel);
    auto* pCombo = new CNoWheelComboBox;
    pCombo->addItems({"one", "two", "three"});
    // Starting in the middle leaves room for one step down, so an unchanged index means the wheel
    // was refused.
    pCombo->setCurrentIndex(1);
    pLayout->addWidget(pCombo);
    pLayout->addSpacing(2000);
    QLineEdit* pOther = new QLineEdit;
    pLayout->addWidget(pOther);
    area.setWidget(pPanel);
    area.resize(200, 200);
    area.show();
    QApplication::setActiveWindow(&area);
    pOther->setFocus();
    EXPECT_EQ(pCombo->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(pCombo->maxVisibleItems(), 100);

    // An ignored wheel event is what the window system's delivery hands on to the parents.
    auto wheelDown = [pCombo] {
        const QPoint pos(10, 10);
        // An angle delta of -120 is one notch towards the user, which moves a combo box to its
        // next entry.
        QWheelEvent event(pos, pCombo->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(pCombo, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(wheelDown());
    EXPECT_EQ(pCombo->currentIndex(), 1);

    pCombo->setFocus();  // a click into the box gives it the focus
    EXPECT_TRUE(wheelDown());
    EXPECT_EQ(pCombo->currentIndex(), 2);
}

// Keeps the reported edits in order, repeats included, so a test can count focus gains.
class CFocusBuddy : public CCMyLineEditBuddy
{
public:
    void OnLineEditFocus(CMyLineEdit* pEdit) override { m_vecFocused.push_back(pEdit); }
    std::vector<CMyLineEdit*> m_vecFocused;
};

TEST_F(SmallWidgetTest, LineEditTellsItsBuddyAboutFocus)
{
    QWidget window;
    auto* pPlain = new CMyLineEdit(&window);
    auto* pWatched = new CMyLineEdit(&window);
    pWatched->move(0, 30);
    CFocusBuddy buddy;
    pWatched->m_pBuddy = &buddy;
    window.show();
    QApplication::setActiveWindow(&window);

    pPlain->setFocus();  // no buddy: a plain line edit
    EXPECT_TRUE(pPlain->hasFocus());
    pWatched->setFocus();
    pPlain->setFocus();
    pWatched->setFocus();
    // The watched edit gained the focus twice and lost it once in between; two entries mean that
    // the loss is not reported.
    EXPECT_EQ(buddy.m_vecFocused, (std::vector<CMyLineEdit*>{pWatched, pWatched}));
}

} // namespace
