// The curve editor in its popup, bound to test curve properties: mouse gestures and every
// context-menu entry with the control points they leave and their "curve edit" undo steps,
// then the popup itself: titles, pinning, the X field over a frame range, opening on a mixed
// selection, the callers' order, the parent-level chooser and the consumed keys.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/BezierSplineEditor.h"
#include "dadedor/property_ui/CurveClipboard.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/property_ui/SplineEditorDialog.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"

namespace {

// A control point as the test tables write it. The same type serves as input to Curve() and as the
// expected result in ExpectPoints(), which compares x and y only, so fLength in an expected list
// has no effect. Handle lengths that matter are checked by the cases' own lambdas.
struct SPt
{
    float x, y, fLength;
};

// Every point gets the horizontal direction (1, 0), so fLength alone decides where its handles
// start: a point at (0.5, 0.5) with length 0.1 has them at x 0.4 and 0.6. With length 0 the
// handles sit on the point itself.
LumBezierSpline Curve(const std::vector<SPt>& vPoints)
{
    LumBezierSpline curve;
    for (const SPt& p : vPoints)
        curve.AddControlPoint({p.x, p.y}, {1.0f, 0.0f}, p.fLength);
    return curve;
}

// Reads the curve stored in the property, not the editor's working points, so the checks see what
// an edit has really written back. The property must have a profile curve, because the pointer is
// dereferenced unchecked.
LumBezierSpline& Own(CSplineProperty* pProperty)
{
    return *pProperty->m_pProfileCurve;
}

// One step of a gesture, at a curve position; modifiers are held for that step.
struct SStep
{
    enum EKind
    {
        Hover,    // a move without buttons
        Press,    // left button
        Drag,     // a move with the left button held
        Release,  // left button
        DoubleClick,
    } m_eKind;
    // Curve coordinates, not pixels. Run() converts them when the step is sent, so a table row
    // does not depend on the widget's size.
    float x, y;
    bool m_bShift = false, m_bCtrl = false, m_bAlt = false;
};

// Holds one popup per test and drives it through synthetic mouse events. Results are read from
// three places: the property's curve, the editor's m_vecPoints for selection and handles, and the
// undo steps recorded by RecordingSysApp.
class SplineEditorTest : public WidgetTest
{
public:  // the menu cases' checks use the helpers
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The clipboard and the two scaling options are global, so they are put into a known state
        // before each test; a menu command run by an earlier test could otherwise change the
        // result of this one.
        g_curveClipboard.Reset();
        CSplineEditModel::s_bApplyScaleToHandles = true;
        CSplineEditModel::s_bAllowNegativeScaling = true;
        m_pDialog = std::make_unique<CSplineEditorDialog>();
        m_pDialog->resize(538, 332);
    }

    void TearDown() override
    {
        // The hook is static too. ChooseMenuEntry() leaves a lambda in it that refers to a local
        // variable of that call, so the normal blocking menu is put back before another test can
        // reach it.
        CBezierSplineEditor::s_fnRunMenu = [](QMenu& menu, const QPoint& at) { return menu.exec(at); };
        SetModifiers(false, false, false);
        // The popup is destroyed here while m_box, and the properties it may still show, are
        // alive.
        m_pDialog.reset();
        WidgetTest::TearDown();
    }

    // Nothing in these tests deletes the property after it is handed to the box, so the returned
    // pointer is good only as long as that box. The curve is set last, once the property is marked
    // as having a profile curve.
    CSplineProperty* Make(CCurveBox& box, const LumBezierSpline& curve, const char* pszName = "Profile")
    {
        auto* p = new CSplineProperty(pszName, &box);
        box.AddProperty(p);
        p->m_bHasProfileCurve = true;
        p->SetCurve(curve);
        return p;
    }

    // Opens the popup on the property's own curve with the view -0.1..1.1 on both axes.
    void Open(CSplineProperty* pProperty)
    {
        m_pDialog->EditProperties({pProperty}, 2, QPoint(40, 40), 0.0f, 1.0f, -1);
        // The view is set only after the window is shown, when the editor has its real size. At()
        // and every gesture depend on this view, so a test that skips Open() cannot rely on the
        // same pixel positions.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDialog.get()));
        CBezierSplineEditor& e = Editor();
        e.SetViewportSize(e.width(), e.height());
        e.m_fXMin = e.m_fYMin = -0.1f;
        e.m_fXMax = e.m_fYMax = 1.1f;
        // Dropped so that CurveEditSteps() counts only what the test does after opening.
        App().m_vUndoSteps.clear();
    }

    CBezierSplineEditor& Editor() { return *m_pDialog->m_pwEditor; }

    // CurveToPixel() counts y upwards from the bottom edge while Qt counts it downwards from the
    // top, hence the subtraction from the height. Rounding to whole pixels moves a position by up
    // to half a pixel, which the tolerances of the checks have to absorb.
    QPoint At(float x, float y)
    {
        const LumVector2 p = Editor().CurveToPixel(x, y);
        return {static_cast<int>(std::lround(p.x)), Editor().height() - static_cast<int>(std::lround(p.y))};
    }

    static RecordingSysApp& App() { return RecordingSysApp::Get(); }

    // Modifier keys are set as state of the recording application; the mouse helpers are called
    // without them. All three are written each time, so a key held in one step is released in the
    // next unless that step asks for it again.
    static void SetModifiers(bool bShift, bool bCtrl, bool bAlt)
    {
        App().m_bShiftDown = bShift;
        App().m_bControlDown = bCtrl;
        App().m_bAltDown = bAlt;
    }

    void Run(const std::vector<SStep>& vSteps)
    {
        QWidget* pWidget = &Editor();
        for (const SStep& s : vSteps)
        {
            SetModifiers(s.m_bShift, s.m_bCtrl, s.m_bAlt);
            // Worked out anew for each step, so a step that changes the view does not send the
            // following ones to the wrong place.
            const QPoint at = At(s.x, s.y);
            switch (s.m_eKind)
            {
            case SStep::Hover: SendMouse(pWidget, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); break;
            case SStep::Press: Press(pWidget, at); break;
            case SStep::Drag: MoveHeld(pWidget, at); break;
            case SStep::Release: Release(pWidget, at); break;
            case SStep::DoubleClick:
                // Qt delivers a double click as press, release, double click, release. The whole
                // sequence is sent because the editor also reacts to the plain click that comes
                // first.
                Press(pWidget, at);
                Release(pWidget, at);
                SendMouse(pWidget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
                Release(pWidget, at);
                break;
            }
        }
        SetModifiers(false, false, false);
    }

    // Right-clicks at the position and chooses the entry whose text starts with the prefix (in
    // the menu or its submenu); false when there is none or it is disabled.
    bool ChooseMenuEntry(float x, float y, const std::string& prefix)
    {
        // Stays false when the menu never opens, so the caller sees that as a missing entry as
        // well.
        bool bFound = false;
        // Stands in for the blocking menu: it searches the entries and returns the chosen action
        // as if the user had picked it, or null as if the menu had been dismissed.
        CBezierSplineEditor::s_fnRunMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
            std::vector<QMenu*> vMenus{&menu};
            // Goes by index because submenus are appended during the walk, which can move the
            // vector's storage. The inner loop is not disturbed, since actions() returns its own
            // list.
            for (size_t k = 0; k < vMenus.size(); ++k)
                for (QAction* pAction : vMenus[k]->actions())
                {
                    if (pAction->menu() != nullptr)
                        vMenus.push_back(pAction->menu());
                    else if (pAction->text().toStdString().compare(0, prefix.size(), prefix) == 0 &&
                             pAction->isEnabled())
                    {
                        bFound = true;
                        return pAction;
                    }
                }
            return nullptr;
        };
        Press(&Editor(), At(x, y), Qt::RightButton);
        Release(&Editor(), At(x, y), Qt::RightButton);
        return bFound;
    }

    // Returns -1 as soon as a step with another text is present. Two "curve edit" steps and one
    // foreign step give n = 2 against a size of 3, hence -1, which equals no expected count.
    int CurveEditSteps() const
    {
        int n = 0;
        for (const auto& step : App().m_vUndoSteps)
            n += step.m_sText == "curve edit" ? 1 : 0;
        return static_cast<int>(App().m_vUndoSteps.size()) == n ? n : -1;
    }

    // The default tolerance allows for mouse positions in whole pixels: over the view of 1.2 units
    // one pixel is roughly 0.002 wide and 0.004 high. Exact placements need a smaller value passed
    // in.
    static void ExpectPoints(const LumBezierSpline& curve, const std::vector<SPt>& vExpected, const char* pszCase,
                             float fTolerance = 0.01f)
    {
        const LumBezierSpline::ControlPointList v = curve.GetControlPoints();
        // Ends the function on a different count, since the loop below would otherwise index past
        // the shorter list.
        ASSERT_EQ(v.size(), vExpected.size()) << pszCase;
        for (size_t i = 0; i < v.size(); ++i)
        {
            EXPECT_NEAR(v[i].m_fX, vExpected[i].x, fTolerance) << pszCase << ", point " << i;
            EXPECT_NEAR(v[i].m_fY, vExpected[i].y, fTolerance) << pszCase << ", point " << i;
        }
    }

    // One character per editor point in curve order, '1' for selected: "0110" means that only the
    // two inner points of four are selected.
    std::string Selection()
    {
        std::string s;
        for (const SEditPoint& point : Editor().m_vecPoints)
            s += point.point.selected ? '1' : '0';
        return s;
    }

    // For curves that live as long as the test. The table-driven tests make a fresh box for each
    // case instead.
    CCurveBox m_box;
    std::unique_ptr<CSplineEditorDialog> m_pDialog;
};

using K = SStep;

// Each case starts from a fresh curve and the same view, plays its steps, then compares the stored
// points, the number of undo steps and, where given, the selection and a check of its own.
// Gestures that only select or change the view must leave the curve as it was and record no step.
TEST_F(SplineEditorTest, GesturesLeaveTheseControlPoints)
{
    // The points lie on y = x with zero-length handles, so the expected values are easy to follow.
    // With Shift, the first move of (0.1, 0.02) is larger in x, so only x follows from then on and
    // the point ends at (0.7, 0.5).
    const std::vector<SPt> vLine{{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}};
    // The band from (0.2, 1.0) to (0.7, 0.2) encloses the two inner points and leaves both ends
    // outside. In the Ctrl case the point at 0.3 is selected beforehand, so toggling turns "0100"
    // into "0010". Dragging that point to x 0.8 passes the neighbour at 0.6, so the last accepted
    // x of 0.55 remains.
    const std::vector<SPt> vFour{{0, 0.1f, 0}, {0.3f, 0.3f, 0}, {0.6f, 0.6f, 0}, {1, 0.9f, 0}};
    const struct
    {
        const char* m_pszCase;
        std::vector<SPt> m_vCurve;
        std::vector<SStep> m_vSteps;
        std::vector<SPt> m_vExpected;
        // A whole drag counts as one step however many moves it has.
        int m_nUndo;
        const char* m_pszSelection;  // null: not checked
        // Runs after the common checks, for what they do not cover: handle positions and the
        // visible range. The fitted view starts at -0.112 and Open() sets -0.1, so a tolerance of
        // 0.001 tells a fit from an unchanged view.
        std::function<void(CBezierSplineEditor&)> m_fnCheck;
    } cases[] = {
        {"an interior point dragged",
         vLine,
         {{K::Hover, 0.5f, 0.5f}, {K::Press, 0.5f, 0.5f}, {K::Drag, 0.5f, 0.6f}, {K::Drag, 0.45f, 0.7f}, {K::Release, 0.45f, 0.7f}},
         {{0, 0, 0}, {0.45f, 0.7f, 0}, {1, 1, 0}},
         1,
         "010",
         nullptr},
        {"a point dragged past its neighbour keeps the last valid shape",
         vFour,
         {{K::Hover, 0.3f, 0.3f}, {K::Press, 0.3f, 0.3f}, {K::Drag, 0.45f, 0.3f}, {K::Drag, 0.55f, 0.3f},
          {K::Drag, 0.8f, 0.3f}, {K::Release, 0.8f, 0.3f}},
         {{0, 0.1f, 0}, {0.55f, 0.3f, 0}, {0.6f, 0.6f, 0}, {1, 0.9f, 0}},
         1,
         nullptr,
         nullptr},
        {"end points move only vertically",
         vFour,
         {{K::Hover, 1.0f, 0.9f}, {K::Press, 1.0f, 0.9f}, {K::Drag, 0.8f, 0.7f}, {K::Drag, 0.7f, 0.5f}, {K::Release, 0.7f, 0.5f}},
         {{0, 0.1f, 0}, {0.3f, 0.3f, 0}, {0.6f, 0.6f, 0}, {1, 0.5f, 0}},
         1,
         "0001",
         nullptr},
        {"a dragged handle keeps the other one mirrored",
         {{0, 0.5f, 0}, {0.5f, 0.5f, 0.1f}, {1, 0.5f, 0}},
         {{K::Hover, 0.6f, 0.5f}, {K::Press, 0.6f, 0.5f}, {K::Drag, 0.6f, 0.55f}, {K::Drag, 0.6f, 0.6f}, {K::Release, 0.6f, 0.6f}},
         {{0, 0.5f, 0}, {0.5f, 0.5f, 0}, {1, 0.5f, 0}},
         1,
         nullptr,
         [](CBezierSplineEditor& e) {
             // Handle positions are absolute. The outgoing one was dragged to (0.6, 0.6), an
             // offset of (0.1, 0.1) from the point, so the incoming one must lie at the opposite
             // offset, (0.4, 0.4).
             const SEditPoint& p = e.m_vecPoints[1];
             EXPECT_NEAR(p.out.x, 0.6f, 0.01f);
             EXPECT_NEAR(p.out.y, 0.6f, 0.01f);
             EXPECT_NEAR(p.in.x, 0.4f, 0.01f);
             EXPECT_NEAR(p.in.y, 0.4f, 0.01f);
         }},
        {"Shift locks the axis of the larger first move",
         vLine,
         {{K::Hover, 0.5f, 0.5f}, {K::Press, 0.5f, 0.5f, true}, {K::Drag, 0.6f, 0.52f, true},
          {K::Drag, 0.7f, 0.58f, true}, {K::Release, 0.7f, 0.58f, true}},
         {{0, 0, 0}, {0.7f, 0.5f, 0}, {1, 1, 0}},
         1,
         nullptr,
         nullptr},
        {"a double click at x 0.5 inserts on the curve",
         {{0, 0, 0}, {1, 1, 0}},
         {{K::Hover, 0.5f, 0.52f}, {K::DoubleClick, 0.5f, 0.52f}},
         {{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}},
         1,
         nullptr,
         nullptr},
        {"a double click away from the curve fits the view",
         {{0, 0, 0}, {1, 1, 0}},
         {{K::Hover, 0.5f, 0.9f}, {K::DoubleClick, 0.5f, 0.9f}},
         {{0, 0, 0}, {1, 1, 0}},
         0,
         nullptr,
         [](CBezierSplineEditor& e) { EXPECT_NEAR(e.m_fXMin, -0.112f, 1e-3f); }},
        {"a rubber band selects the points inside",
         vFour,
         {{K::Hover, 0.2f, 1.0f}, {K::Press, 0.2f, 1.0f}, {K::Drag, 0.2f, 1.0f}, {K::Drag, 0.7f, 0.2f},
          {K::Release, 0.7f, 0.2f}},
         vFour,
         0,
         "0110",
         nullptr},
        {"with Ctrl the band toggles the points inside",
         vFour,
         {{K::Hover, 0.3f, 0.3f}, {K::Press, 0.3f, 0.3f}, {K::Release, 0.3f, 0.3f}, {K::Hover, 0.2f, 1.0f, false, true},
          {K::Press, 0.2f, 1.0f, false, true}, {K::Drag, 0.2f, 1.0f, false, true}, {K::Drag, 0.7f, 0.2f, false, true}, {K::Release, 0.7f, 0.2f, false, true}},
         vFour,
         0,
         "0010",
         nullptr},
        {"with Alt at the release the band becomes the view",
         vFour,
         {{K::Hover, 0.2f, 0.8f}, {K::Press, 0.2f, 0.8f}, {K::Drag, 0.2f, 0.8f}, {K::Drag, 0.6f, 0.4f},
          {K::Release, 0.6f, 0.4f, false, false, true}},
         vFour,
         0,
         "0000",
         [](CBezierSplineEditor& e) {
             // The band ran from (0.2, 0.8) down to (0.6, 0.4), so its corners have to be sorted
             // into minimum and maximum. Alt is held only in the release step, which is when the
             // choice between selecting and zooming is made.
             EXPECT_NEAR(e.m_fXMin, 0.2f, 0.01f);
             EXPECT_NEAR(e.m_fXMax, 0.6f, 0.01f);
             EXPECT_NEAR(e.m_fYMin, 0.4f, 0.01f);
             EXPECT_NEAR(e.m_fYMax, 0.8f, 0.01f);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszCase);
        CCurveBox box;
        CSplineProperty* pCurve = Make(box, Curve(c.m_vCurve));
        Open(pCurve);
        Run(c.m_vSteps);
        ExpectPoints(Own(pCurve), c.m_vExpected, c.m_pszCase);
        EXPECT_EQ(CurveEditSteps(), c.m_nUndo);
        if (c.m_pszSelection != nullptr)
        {
            EXPECT_EQ(Selection(), c.m_pszSelection);
        }
        if (c.m_fnCheck)
            c.m_fnCheck(Editor());
        // The popup outlives the case's box, so it is closed while the curve still exists.
        m_pDialog->hide();
    }
}

TEST_F(SplineEditorTest, EveryMenuEntryDoesItsCommand)
{
    // The values give the scale entries their references: minimum 0.2, maximum 0.6, middle 0.4.
    // The mean of the three y values is also 0.4, which is why "From curve middle" and "From curve
    // average" expect the same result. The middle point has a handle length so that collapsing it
    // shows.
    const std::vector<SPt> vThree{{0, 0.2f, 0}, {0.5f, 0.6f, 0.1f}, {1, 0.4f, 0}};
    // Also the clipboard content at the start of every case, and therefore what "Paste curve" must
    // leave.
    const std::vector<SPt> vFlat{{0, 0.5f, 0}, {1, 0.5f, 0}};
    // The scale entries, each checked after a 10-pixel upward move: factor 1.2 about the reference.
    auto scaled = [&vThree](float fReference) {
        // The reference height stays put and the distances from it grow by a fifth. For 0.4, the
        // points 0.2, 0.6 and 0.4 become 0.16, 0.64 and 0.4; for 0.9 they become 0.06, 0.54 and
        // 0.3.
        std::vector<SPt> v = vThree;
        for (SPt& p : v)
            p.y = fReference + (p.y - fReference) * 1.2f;
        return v;
    };
    const struct
    {
        const char* m_pszEntry;
        std::vector<SPt> m_vCurve;
        // Needs one character for each point of m_vCurve, because the loop that applies it indexes
        // the string by point.
        const char* m_pszSelected;  // points selected before the menu opens
        float mx, my;               // where the menu opens
        // Deleting with "110" selected removes only the middle point, as the end points have to
        // stay. A step at x 0.3 becomes two points 0.0025 to either side, the left one at the
        // height of the previous point and the right one at that of the next.
        std::vector<SPt> m_vExpected;
        int m_nUndo;
        std::function<void(SplineEditorTest&, CSplineProperty&)> m_fnCheck;
    } cases[] = {
        {"Select all control points", vThree, "000", 0.3f, 0.9f, vThree, 0,
         [](SplineEditorTest& t, CSplineProperty&) { EXPECT_EQ(t.Selection(), "111"); }},
        {"Copy curve", vThree, "000", 0.3f, 0.9f, vThree, 0,
         [](SplineEditorTest&, CSplineProperty&) { ExpectPoints(g_curveClipboard, {{0, 0.2f, 0}, {0.5f, 0.6f, 0}, {1, 0.4f, 0}}, "clipboard"); }},
        {"Paste curve", vThree, "000", 0.3f, 0.9f, vFlat, 1, nullptr},
        {"Zoom all", vThree, "000", 0.3f, 0.9f, vThree, 0,
         [](SplineEditorTest& t, CSplineProperty&) { EXPECT_NEAR(t.Editor().m_fXMax, 1.112f, 1e-3f); }},
        {"Zoom selected", vThree, "010", 0.3f, 0.9f, vThree, 0,
         [](SplineEditorTest& t, CSplineProperty&) {
             // Open() already centres the view on 0.5, so the centre alone would prove nothing. It
             // is the width, down from 1.2 to less than 0.5, that shows the zoom took place.
             EXPECT_NEAR(0.5f * (t.Editor().m_fXMin + t.Editor().m_fXMax), 0.5f, 1e-3f);
             EXPECT_LT(t.Editor().m_fXMax - t.Editor().m_fXMin, 0.5f);
         }},
        {"Collapse/expand handles", vThree, "010", 0.3f, 0.9f, vThree, 1,
         [](SplineEditorTest&, CSplineProperty& p) { EXPECT_EQ(Own(&p).GetControlPoints()[1].m_fLength, 0.0f); }},
        {"Make cyclical", vThree, "000", 0.3f, 0.9f, {{0, 0.2f, 0}, {0.5f, 0.6f, 0}, {1, 0.2f, 0}}, 1, nullptr},
        {"Flip curve horizontally", vThree, "000", 0.3f, 0.9f, {{0, 0.4f, 0}, {0.5f, 0.6f, 0}, {1, 0.2f, 0}}, 1, nullptr},
        {"Flip curve vertically", vThree, "000", 0.3f, 0.9f, {{0, 0.8f, 0}, {0.5f, 0.4f, 0}, {1, 0.6f, 0}}, 1, nullptr},
        {"Apply scale to handles", vThree, "000", 0.3f, 0.9f, vThree, 0,
         [](SplineEditorTest&, CSplineProperty&) { EXPECT_FALSE(CSplineEditModel::s_bApplyScaleToHandles); }},
        {"Allow negative scaling", vThree, "000", 0.3f, 0.9f, vThree, 0,
         [](SplineEditorTest&, CSplineProperty&) { EXPECT_FALSE(CSplineEditModel::s_bAllowNegativeScaling); }},
        {"From min", vThree, "000", 0.3f, 0.9f, scaled(0.0f), 1, nullptr},
        {"From middle", vThree, "000", 0.3f, 0.9f, scaled(0.5f), 1, nullptr},
        {"From max", vThree, "000", 0.3f, 0.9f, scaled(1.0f), 1, nullptr},
        {"From curve min", vThree, "000", 0.3f, 0.9f, scaled(0.2f), 1, nullptr},
        {"From curve middle", vThree, "000", 0.3f, 0.9f, scaled(0.4f), 1, nullptr},
        {"From curve average", vThree, "000", 0.3f, 0.9f, scaled(0.4f), 1, nullptr},
        {"From curve max", vThree, "000", 0.3f, 0.9f, scaled(0.6f), 1, nullptr},
        {"From here", vThree, "000", 0.3f, 0.9f, scaled(0.9f), 1, nullptr},
        {"Delete selected control points", vThree, "110", 0.3f, 0.9f, {{0, 0.2f, 0}, {1, 0.4f, 0}}, 1, nullptr},
        {"Insert pulse to here", vFlat, "00", 0.5f, 0.9f,
         {{0, 0.5f, 0}, {0.49f, 0.5f, 0}, {0.4925f, 0.9f, 0}, {0.5075f, 0.9f, 0}, {0.51f, 0.5f, 0}, {1, 0.5f, 0}}, 1, nullptr},
        {"Insert step here", {{0, 0.2f, 0}, {0.6f, 0.8f, 0}, {1, 0.8f, 0}}, "000", 0.3f, 0.5f,
         {{0, 0.2f, 0}, {0.2975f, 0.2f, 0}, {0.3025f, 0.8f, 0}, {0.6f, 0.8f, 0}, {1, 0.8f, 0}}, 1, nullptr},
        {"Insert point here", vFlat, "00", 0.4f, 0.7f, {{0, 0.5f, 0}, {0.4f, 0.7f, 0}, {1, 0.5f, 0}}, 1,
         [](SplineEditorTest&, CSplineProperty& p) { EXPECT_FLOAT_EQ(Own(&p).GetControlPoints()[1].m_fLength, 0.05f); }},
        {"Insert collapsed point here", vFlat, "00", 0.4f, 0.7f, {{0, 0.5f, 0}, {0.4f, 0.7f, 0}, {1, 0.5f, 0}}, 1,
         [](SplineEditorTest&, CSplineProperty& p) { EXPECT_EQ(Own(&p).GetControlPoints()[1].m_fLength, 0.0f); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszEntry);
        // Reset for every case, not just once per test: the two option entries switch these off
        // ahead of the scale cases, and "Copy curve" overwrites the clipboard just before "Paste
        // curve" needs it.
        CSplineEditModel::s_bApplyScaleToHandles = true;
        CSplineEditModel::s_bAllowNegativeScaling = true;
        g_curveClipboard.Assign(Curve(vFlat));
        CCurveBox box;
        CSplineProperty* pCurve = Make(box, Curve(c.m_vCurve));
        Open(pCurve);
        // Possible only after Open(), which fills the editor's points from the property.
        for (size_t i = 0; i < Editor().m_vecPoints.size(); ++i)
            Editor().m_vecPoints[i].point.selected = c.m_pszSelected[i] == '1';
        Run({{K::Hover, c.mx, c.my}});
        ASSERT_TRUE(ChooseMenuEntry(c.mx, c.my, c.m_pszEntry));
        // Only the scale entries begin with "From ". They start a mode instead of changing the
        // curve at once, so these cases need mouse moves and a closing click before the points can
        // be compared.
        if (std::string(c.m_pszEntry).compare(0, 5, "From ") == 0)
        {
            // Scaling follows the mouse until a click: the first two moves only settle.
            QWidget* pWidget = &Editor();
            const QPoint at = At(c.mx, c.my);
            for (const QPoint& p : {at, at, QPoint(at.x(), at.y() - 10), QPoint(at.x(), at.y() - 10)})
                SendMouse(pWidget, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
            // The click is back at the starting position, yet the expected points keep the factor
            // 1.2: it ends the scaling without counting as another move.
            Press(pWidget, at);
            Release(pWidget, at);
            EXPECT_FALSE(Editor().m_bScaling);
        }
        // Tighter than in the gesture test, because the points inserted for a step or a pulse are
        // only a few thousandths apart in x.
        ExpectPoints(Own(pCurve), c.m_vExpected, c.m_pszEntry, 0.002f);
        EXPECT_EQ(CurveEditSteps(), c.m_nUndo);
        if (c.m_fnCheck)
            c.m_fnCheck(*this, *pCurve);
        m_pDialog->hide();
    }

    // A drawn curve has its own short menu.
    CCurveBox box;
    CSplineProperty* pDrawn = Make(box, Curve(vThree));
    // Frozen is the state of a curve drawn freehand; the editor offers fewer commands for it.
    Own(pDrawn).SetFrozen(true);
    Open(pDrawn);
    for (const char* pszEntry : {"Copy curve", "Zoom all", "Zoom selected"})
        EXPECT_TRUE(ChooseMenuEntry(0.3f, 0.9f, pszEntry)) << pszEntry;
    EXPECT_FALSE(ChooseMenuEntry(0.3f, 0.9f, "Flip curve vertically"));
    // Copying carries the frozen state along, so the paste that follows puts a drawn curve back.
    EXPECT_TRUE(g_curveClipboard.IsFrozen());
    EXPECT_TRUE(ChooseMenuEntry(0.3f, 0.9f, "Paste curve"));
    // The paste is the only step: copying and zooming record nothing, and the entry that was not
    // found ran no command.
    EXPECT_EQ(CurveEditSteps(), 1);
}

TEST_F(SplineEditorTest, DrawModeRecordsTheStrokeBeforePainting)
{
    CSplineProperty* pCurve = Make(m_box, Curve({{0, 0.5f, 0}, {1, 0.5f, 0}}));
    Own(pCurve).SetFrozen(true);
    Open(pCurve);
    std::vector<float> vAtStep;
    // Called while the step is being recorded, so the sample shows the curve that undo would
    // return to. It is taken at x 0.2, where the stroke begins and the first paint would show.
    App().m_fnOnUndoStep = [&](LumPropertyContainer*, const std::string&, bool) {
        vAtStep.push_back(Own(pCurve).SampleValue(0.2f));
    };
    Run({{K::Hover, 0.2f, 0.9f}, {K::Press, 0.2f, 0.9f}, {K::Drag, 0.4f, 0.9f}, {K::Release, 0.4f, 0.9f}});
    // The callback refers to a local vector and must not stay behind in the shared application
    // object.
    App().m_fnOnUndoStep = nullptr;
    ASSERT_EQ(vAtStep.size(), 1u);
    EXPECT_NEAR(vAtStep[0], 0.5f, 1e-3f) << "the undo step saw the curve before the stroke";
    // x 0.3 lies between the two mouse positions 0.2 and 0.4, so this also checks that the gap
    // between them is filled.
    EXPECT_NEAR(Own(pCurve).SampleValue(0.3f), 0.9f, 0.02f);
}

TEST_F(SplineEditorTest, PopupTitlesPinningAndFrameRange)
{
    CSplineProperty* apCurves[3];
    for (int i = 0; i < 3; ++i)
        apCurves[i] = Make(m_box, Curve({{0, 0.1f * i, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}}),
                           ("Curve" + std::to_string(i)).c_str());
    m_pDialog->EditProperties({apCurves[0], apCurves[1], apCurves[2]}, 2, QPoint(40, 40), 0.0f, 1.0f, -1);
    EXPECT_EQ(m_pDialog->windowTitle(), QStringLiteral("Curve - (3 selected).Profile"));
    m_pDialog->EditProperties({apCurves[1]}, 2, QPoint(40, 40), 0.0f, 1.0f, -1);
    EXPECT_EQ(m_pDialog->windowTitle(), QStringLiteral("Curve - Box.Curve1.Profile"));

    // Frames 0..120 on the X axis: a typed 60 puts the selected point at x 0.5, one undo step.
    m_pDialog->EditProperties({apCurves[0]}, 2, QPoint(40, 40), 0.0f, 120.0f, -1);
    // Setting the flag directly bypasses the editor's own handling of selection, so the coordinate
    // fields have to be refreshed by hand.
    Editor().m_vecPoints[1].point.selected = true;
    Editor().UpdateCoordinateFields();
    EXPECT_NEAR(m_pDialog->m_pwX->value(), 60.0, 1e-3);
    App().m_vUndoSteps.clear();
    // The field shows frames while the curve stores 0..1: 90 of 120 frames is 0.75, and 60 is 0.5.
    // Each change of the value is an undo step of its own.
    m_pDialog->m_pwX->setValue(90.0);
    EXPECT_NEAR(Own(apCurves[0]).GetControlPoints()[1].m_fX, 0.75f, 1e-5f);
    m_pDialog->m_pwX->setValue(60.0);
    EXPECT_NEAR(Own(apCurves[0]).GetControlPoints()[1].m_fX, 0.5f, 1e-5f);
    EXPECT_EQ(CurveEditSteps(), 2);

    // The editor takes every key: Escape leaves the popup open.
    m_pDialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDialog.get()));
    QTest::keyClick(&Editor(), Qt::Key_Escape);
    EXPECT_TRUE(m_pDialog->isVisible());

    // A click elsewhere: unpinned the popup goes; pinned it stays, empty, as "Curve Editor".
    QWidget other;
    other.resize(100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // The popup is made active first so that it has an activation to lose when the other window
    // takes over.
    QApplication::setActiveWindow(m_pDialog.get());
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    EXPECT_FALSE(m_pDialog->isVisible());

    m_pDialog->EditProperties({apCurves[0]}, 2, QPoint(40, 40), 0.0f, 1.0f, -1);
    QTest::mouseClick(m_pDialog->m_pwPin, Qt::LeftButton);
    ASSERT_TRUE(m_pDialog->IsPinned());
    QApplication::setActiveWindow(m_pDialog.get());
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    EXPECT_TRUE(m_pDialog->isVisible());
    EXPECT_EQ(m_pDialog->windowTitle(), QStringLiteral("Curve Editor"));
    // Pinning keeps the window but not the binding: the curve is let go and the editor is
    // disabled.
    EXPECT_TRUE(m_pDialog->GetProperties().empty());
    EXPECT_FALSE(Editor().isEnabled());
    // Keys and the wheel reach the unbound editor harmlessly.
    QTest::keyClick(&Editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&Editor(), Qt::Key_Delete);
}

TEST_F(SplineEditorTest, OpeningOnAMixedSelectionChangesNoCurve)
{
    CSplineProperty* pPlain = Make(m_box, Curve({{0, 0.2f, 0}, {0.4f, 0.9f, 0.1f}, {1, 0.3f, 0}}), "Plain");
    CSplineProperty* pDrawn = Make(m_box, Curve({{0, 0.7f, 0}, {1, 0.1f, 0}}), "Drawn");
    Own(pDrawn).SetFrozen(true);
    // This property has parent curves but no profile curve, so mode 2 finds nothing of its own to
    // show for it. The levels must be created before level 1 can be assigned.
    CSplineProperty* pParentOnly = Make(m_box, Curve({{0, 0, 0}, {1, 1, 0}}), "Levels");
    pParentOnly->m_bHasProfileCurve = false;
    pParentOnly->m_bHasParentCurves = true;
    pParentOnly->EnsureCurveCount(2);
    pParentOnly->m_vecParentCurves[1] = Curve({{0, 0.4f, 0}, {1, 0.6f, 0}});
    // Gives 21 heights at steps of 0.05 plus the frozen flag as a last entry, so a curve that
    // keeps its shape but changes kind is noticed as well. The lists are compared exactly, since
    // an untouched curve gives identical samples.
    auto samples = [](const LumBezierSpline& c) {
        std::vector<float> v;
        for (int i = 0; i <= 20; ++i)
            v.push_back(c.SampleValue(0.05f * static_cast<float>(i)));
        v.push_back(c.IsFrozen() ? 1.0f : 0.0f);
        return v;
    };
    const std::vector<float> vPlain = samples(Own(pPlain)), vDrawn = samples(Own(pDrawn)),
                             vLevel = samples(pParentOnly->m_vecParentCurves[1]);
    App().m_vUndoSteps.clear();
    // The orders put each kind of curve first once, and one contains a duplicate. Both modes are
    // opened in turn on the same popup without closing it, so rebinding from one selection to the
    // next is covered too.
    for (const std::vector<LumProperty*>& vOrder : std::vector<std::vector<LumProperty*>>{
             {pDrawn, pPlain, pParentOnly}, {pPlain, pDrawn, pPlain}, {pParentOnly, pDrawn}})
    {
        for (int nMode : {2, 1})
        {
            m_pDialog->EditProperties(vOrder, nMode, QPoint(40, 40), 0.0f, 1.0f, -1);
            EXPECT_EQ(samples(Own(pPlain)), vPlain);
            EXPECT_EQ(samples(Own(pDrawn)), vDrawn);
            EXPECT_EQ(samples(pParentOnly->m_vecParentCurves[1]), vLevel);
        }
    }
    EXPECT_TRUE(App().m_vUndoSteps.empty());

    // The callers' order, duplicates dropped: the first one's curve is shown and copied on.
    m_pDialog->EditProperties({pDrawn, pPlain, pDrawn}, 2, QPoint(40, 40), 0.0f, 1.0f, -1);
    ASSERT_EQ(m_pDialog->GetProperties().size(), 2u);
    EXPECT_EQ(m_pDialog->GetProperties().front(), pDrawn);
    // The draw button follows the first curve in the list, which is the frozen one.
    EXPECT_TRUE(m_pDialog->m_pDraw->isChecked());
    m_pDialog->m_pwPresets->setCurrentIndex(4);  // "Linear growth"
    // The preset goes to every bound property and replaces the drawn curve with an ordinary one.
    // The frozen flag is part of the samples, so both must now agree on that too.
    EXPECT_EQ(samples(Own(pPlain)), samples(Own(pDrawn)));
    EXPECT_NEAR(Own(pPlain).SampleValue(0.25f), 0.25f, 1e-3f);
    EXPECT_FALSE(m_pDialog->m_pDraw->isChecked());
    EXPECT_EQ(CurveEditSteps(), 2) << "one step for each edited property";
}

TEST_F(SplineEditorTest, ParentLevelsAreNamedAndMarked)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    std::vector<std::unique_ptr<CTestNode>> vTemplates;
    std::vector<CGenerator*> vGenerators;
    for (const char* pszName : {"Trunk", "Branches", "Twigs"})
    {
        // The template nodes are kept here for the length of the test, as each generator gets only
        // a plain pointer to its own.
        vTemplates.push_back(std::make_unique<CTestNode>());
        auto* pGenerator = new CGenerator(&model, vTemplates.back().get());
        pGenerator->SetName(pszName);
        model.AddGenerator(pGenerator);
        // Links each generator to the one before it, giving the chain Trunk, Branches, Twigs. The
        // first has no parent and gets no link.
        if (!vGenerators.empty())
        {
            auto* pLink = new CLink(&model);
            pLink->SetSource(vGenerators.back());
            pLink->SetTarget(pGenerator);
            model.AddLink(pLink);
        }
        vGenerators.push_back(pGenerator);
    }
    auto* pCurve = new CSplineProperty("Length", vGenerators[2]);
    vGenerators[2]->AddProperty(pCurve);
    pCurve->m_bHasParentCurves = true;
    pCurve->EnsureCurveCount(2);
    // Levels count from the nearest parent: for Twigs, level 0 is Branches and level 1 is Trunk.
    // Only Trunk gets a curve of its own here.
    pCurve->m_vecParentCurves[1] = Curve({{0, 0.2f, 0}, {1, 0.8f, 0}});

    m_pDialog->EditProperties({pCurve}, 1, QPoint(40, 40), 0.0f, 1.0f, 0);
    ASSERT_EQ(m_pDialog->m_pwParent->count(), 2);
    // A star marks a level whose curve is no longer constant one; otherwise a space takes its
    // place. The numbers shown start at 1, so level 0 reads "1 - Branches ".
    EXPECT_EQ(m_pDialog->m_pwParent->itemText(0), QStringLiteral("1 - Branches "));
    EXPECT_EQ(m_pDialog->m_pwParent->itemText(1), QStringLiteral("2 - Trunk*"));
    EXPECT_EQ(m_pDialog->windowTitle(), QStringLiteral("Curve - Twigs.Length.Parent"));
    // The preset changes level 0, and its label must gain the star at once, without reopening the
    // popup.
    m_pDialog->m_pwPresets->setCurrentIndex(11);  // "Bell"
    EXPECT_EQ(m_pDialog->m_pwParent->itemText(0), QStringLiteral("1 - Branches*"));
    EXPECT_FALSE(pCurve->m_vecParentCurves[0].IsConstantOne());

    // A curve of a plain object has one unnamed level, which keeps its number unmarked.
    CSplineProperty* pPlain = Make(m_box, Curve({{0, 1, 0}, {1, 1, 0}}), "Plain");
    pPlain->m_bHasParentCurves = true;
    m_pDialog->EditProperties({pPlain}, 1, QPoint(40, 40), 0.0f, 1.0f, -1);
    // EnsureCurveCount() is not called for this property, yet the chooser must still offer one
    // level.
    ASSERT_EQ(m_pDialog->m_pwParent->count(), 1);
    m_pDialog->m_pwPresets->setCurrentIndex(11);
    EXPECT_EQ(m_pDialog->m_pwParent->itemText(0), QStringLiteral("  1"));
}

} // namespace
