// The curve editor's editing model without a widget: the validity rule, the view mapping and
// fitting, the context menu's trial curves and enabled entries, flips, cyclical curves, drawn
// strokes, the X and Y fields and the bounded zoom steps.
#include <cmath>
#include <string>
#include <vector>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/CurveClipboard.h"
#include "dadedor/property_ui/SplineEditModel.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "tests/support/TestFixtures.h"

namespace {

class CBox : public LumPropertyContainer
{
public:
    CBox() { SetName("Box"); }
    LumTypeId GetTypeId() const override { return {{7, 7, 1, 1}}; }
    std::string GetTypeName() const override { return "Box"; }
};

// Records what the editor tells its dialog.
class CRecordingHost : public CSplineEditHost
{
public:
    void RecordCurveUndo() override { ++m_nUndo; }
    void OnCurveChanged(bool bChanged) override { m_vChanges.push_back(bChanged); }
    void SetCoordinateFields(bool bEnableX, float x, bool bEnableY, float y) override
    {
        m_bEnableX = bEnableX;
        m_bEnableY = bEnableY;
        m_fX = x;
        m_fY = y;
    }
    int m_nUndo = 0;
    std::vector<bool> m_vChanges;
    bool m_bEnableX = false, m_bEnableY = false;
    float m_fX = 0.0f, m_fY = 0.0f;
};

// Position and handle length of a control point; length 0 puts both handles on the point itself.
struct SPoint
{
    float x, y, fLength;
};

class SplineEditModelTest : public SylvaTest
{
protected:
    // The model points to the host, which is declared before it and so outlives it. With a 100 x
    // 100 viewport and a 0..1 view, one pixel is 0.01 of the curve.
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pCurve = new CSplineProperty("Profile", &m_box);
        m_box.AddProperty(m_pCurve);
        m_pCurve->m_bHasProfileCurve = true;
        m_model.m_pDialog = &m_host;
        m_model.SetViewportSize(100, 100);
        m_model.m_bDisabled = false;
    }

    // The own curve through the points (tangent (1, 0)), bound and loaded, view 0..1.
    void Bind(const std::vector<SPoint>& vPoints)
    {
        LumBezierSpline curve;
        for (const SPoint& p : vPoints)
            curve.AddControlPoint({p.x, p.y}, {1.0f, 0.0f}, p.fLength);
        m_pCurve->SetCurve(curve);
        // Loading must follow SetCurve, since the model edits its own copy of the points. The view
        // is reset last, so a test may bind again after zooming. The host's counters are not reset
        // and keep running across calls.
        m_model.SetProperty(m_pCurve, true, false);
        m_model.LoadPointsFromCurve();
        m_model.m_fXMin = m_model.m_fYMin = 0.0f;
        m_model.m_fXMax = m_model.m_fYMax = 1.0f;
    }

    // Reads the stored curve, not the model's m_vecPoints, so an edit of those shows here only
    // after it was committed. The result is a copy and keeps its values through later edits.
    std::vector<SLumControlPoint> Points()
    {
        const LumBezierSpline::ControlPointList& points = m_model.GetCurve().GetControlPoints();
        return {points.begin(), points.end()};
    }

    // Menu entries by data code (disabled entries carry none, so they are found by text).
    static const SCurveMenuEntry* Entry(const std::vector<SCurveMenuEntry>& v, const std::string& prefix)
    {
        for (const SCurveMenuEntry& e : v)
            if (e.m_strText.compare(0, prefix.size(), prefix) == 0)
                return &e;
        return nullptr;
    }

    // Widget pixels of a curve position in the 100 x 100 view over 0..1.
    static int Px(float x) { return static_cast<int>(std::lround(x * 100.0f)); }
    // Widget rows run downwards, curve heights upwards: Py(0.8) is row 20 and Py(0.2) row 80.
    // Rounding keeps a float product just under a whole number from losing a pixel.
    static int Py(float y) { return 100 - static_cast<int>(std::lround(y * 100.0f)); }

    CBox m_box;
    CSplineProperty* m_pCurve = nullptr;
    CRecordingHost m_host;
    CSplineEditModel m_model;
};

TEST_F(SplineEditModelTest, ValidityRuleRefusesWhatBreaksXOrder)
{
    Bind({{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}});
    EXPECT_TRUE(m_model.CommitPoints());
    // The middle point past the last: refused, the curve keeps its shape.
    m_model.m_vecPoints[1].point.x = 1.2f;
    // The handles move along with the point; what breaks the order is then its x of 1.2 against
    // the last point's 1.
    m_model.m_vecPoints[1].in.x = m_model.m_vecPoints[1].out.x = 1.2f;
    EXPECT_FALSE(m_model.CommitPoints());
    EXPECT_FLOAT_EQ(Points()[1].m_fX, 0.5f);

    LumBezierSpline one;
    one.AddControlPoint({0.5f, 0.5f}, {1.0f, 0.0f}, 0.0f);
    EXPECT_FALSE(CSplineEditModel::IsValidCurve(one)) << "one point evaluates to (0, 0) everywhere";
    EXPECT_FALSE(CSplineEditModel::IsValidCurve(LumBezierSpline()));
}

TEST_F(SplineEditModelTest, ZoomToFitPadsAndWidens)
{
    struct
    {
        const char* m_pszCase;
        std::vector<SPoint> m_vPoints;
        float m_fXMin, m_fXMax, m_fYMin, m_fYMax;
    } cases[] = {
        {"points at 0 and 1", {{0, 0, 0}, {1, 1, 0}}, -0.112f, 1.112f, -0.112f, 1.112f},
        {"points between 0.2 and 0.8", {{0, 0.2f, 0}, {0.5f, 0.8f, 0}, {1, 0.5f, 0}}, -0.112f, 1.112f, -0.1f, 1.1f},
    };
    for (const auto& c : cases)
    {
        Bind(c.m_vPoints);
        // The argument limits the fit to selected points. In the second case the points span only
        // 0.6 in height, yet the view becomes 1.2 high around 0.5, so a low curve is not blown up
        // to fill it.
        m_model.ZoomToFit(false);
        EXPECT_NEAR(m_model.m_fXMin, c.m_fXMin, 1e-5f) << c.m_pszCase;
        EXPECT_NEAR(m_model.m_fXMax, c.m_fXMax, 1e-5f) << c.m_pszCase;
        EXPECT_NEAR(m_model.m_fYMin, c.m_fYMin, 1e-5f) << c.m_pszCase;
        EXPECT_NEAR(m_model.m_fYMax, c.m_fYMax, 1e-5f) << c.m_pszCase;
    }
    // Nothing selected: zoom selected leaves the view.
    const float fBefore = m_model.m_fXMin;
    m_model.ZoomToFit(true);
    EXPECT_FLOAT_EQ(m_model.m_fXMin, fBefore);
    // Pixels map linearly, y from the bottom.
    m_model.m_fXMin = m_model.m_fYMin = 0.0f;
    m_model.m_fXMax = m_model.m_fYMax = 2.0f;
    // This function takes y counted from the bottom already: 75 of 100 over a range of 2 is 1.5.
    // The mouse handlers take widget rows instead, hence Py in their calls.
    const LumVector2 p = m_model.PixelToCurve(25, 75);
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    EXPECT_FLOAT_EQ(p.y, 1.5f);
}

TEST_F(SplineEditModelTest, ZoomStepsAreBoundedPerEvent)
{
    Bind({{0, 0, 0}, {1, 1, 0}});
    // A fast flick out and a long two-button drag in: the view neither collapses nor turns over.
    m_model.Wheel(-3000);
    // A negative delta zooms in. 3000 is 25 notches of 120; at 0.12 each, 1 - 3 would turn the
    // range over, but this event stops at half.
    EXPECT_GT(m_model.m_fXMax - m_model.m_fXMin, 0.0f);
    EXPECT_NEAR(m_model.m_fXMax - m_model.m_fXMin, 0.5f, 1e-5f);
    m_model.Wheel(120);
    EXPECT_NEAR(m_model.m_fXMax - m_model.m_fXMin, 0.56f, 1e-5f) << "one notch out: 1.12";

    Bind({{0, 0, 0}, {1, 1, 0}});
    m_model.MousePress(CSplineEditModel::ButtonLeft, 50, 50);
    // A second button pressed while the first is held turns the drag into a zoom.
    m_model.MousePress(CSplineEditModel::ButtonMiddle, 50, 50);
    m_model.MouseMove(50, 250);  // 200 pixels down: 1 - 2 would invert the view
    EXPECT_GT(m_model.m_fYMax - m_model.m_fYMin, 0.0f);
    EXPECT_TRUE(m_model.m_bZoomDragged);
    m_model.MouseRelease(CSplineEditModel::ButtonMiddle);
    m_model.MouseRelease(CSplineEditModel::ButtonLeft);
    EXPECT_EQ(m_host.m_nUndo, 0) << "zooming records nothing";

    // Zooming in stops once the larger range is 0.1; zooming out never does.
    m_model.m_fXMin = m_model.m_fYMin = 0.0f;
    m_model.m_fXMax = m_model.m_fYMax = 0.1f;
    m_model.Wheel(-120);
    EXPECT_FLOAT_EQ(m_model.m_fXMax, 0.1f);
}

TEST_F(SplineEditModelTest, MenuTrialsAndEnabledEntries)
{
    std::vector<SCurveMenuEntry> v;
    // Outside 0 < x < 1 every insert entry is disabled and says so.
    Bind({{0, 0.2f, 0}, {1, 0.8f, 0}});
    ASSERT_TRUE(m_model.PrepareContextMenu(Px(0.0f) - 5, Py(0.5f), v));
    for (const char* pszText : {"Cannot insert pulse to here", "Cannot insert step point here",
                                "Cannot insert point here", "Cannot insert collapsed point here"})
    {
        const SCurveMenuEntry* pEntry = Entry(v, pszText);
        ASSERT_NE(pEntry, nullptr) << pszText;
        EXPECT_FALSE(pEntry->m_bEnabled) << pszText;
    }
    EXPECT_FALSE(Entry(v, "Delete selected control points")->m_bEnabled) << "two points";
    EXPECT_TRUE(Entry(v, "Apply scale to handles")->m_bChecked);
    EXPECT_EQ(Entry(v, "Apply scale to handles")->m_nSubmenu, 1);

    // Step at x = 0.3: two points 0.0025 to either side take the neighbours' heights, 0.2 and 0.8;
    // the mouse height of 0.5 plays no part. The pulse does use it: its top at 0.9 spans 0.4925 to
    // 0.5075, with feet on the flat curve at 0.49 and 0.51.
    struct
    {
        const char* m_pszCase;
        std::vector<SPoint> m_vCurve;
        float mx, my;
        int m_nData;
        std::vector<SPoint> m_vExpected;  // the inserted points
    } cases[] = {
        {"step from 0.2 to 0.8", {{0, 0.2f, 0}, {0.6f, 0.8f, 0}, {1, 0.8f, 0}}, 0.3f, 0.5f, 21,
         {{0.2975f, 0.2f, 0}, {0.3025f, 0.8f, 0}}},
        {"pulse to 0.9 on a flat curve at 0.5", {{0, 0.5f, 0}, {1, 0.5f, 0}}, 0.5f, 0.9f, 20,
         {{0.49f, 0.5f, 0}, {0.4925f, 0.9f, 0}, {0.5075f, 0.9f, 0}, {0.51f, 0.5f, 0}}},
        {"point", {{0, 0.5f, 0}, {1, 0.5f, 0}}, 0.4f, 0.7f, 22, {{0.4f, 0.7f, 0.05f}}},
        {"collapsed point", {{0, 0.5f, 0}, {1, 0.5f, 0}}, 0.4f, 0.7f, 23, {{0.4f, 0.7f, 0}}},
    };
    for (const auto& c : cases)
    {
        Bind(c.m_vCurve);
        const int nUndo = m_host.m_nUndo;
        ASSERT_TRUE(m_model.PrepareContextMenu(Px(c.mx), Py(c.my), v)) << c.m_pszCase;
        // Preparing the menu stores the click position for the command, so x must survive the
        // round trip through pixels: 0.3 is column 30 and back to 0.3.
        ASSERT_NEAR(m_model.m_vecMouse.x, c.mx, 1e-6f);
        m_model.RunMenuCommand(c.m_nData);
        EXPECT_EQ(m_host.m_nUndo, nUndo + 1) << c.m_pszCase << ": one undo step";
        const std::vector<SLumControlPoint> vPoints = Points();
        ASSERT_EQ(vPoints.size(), c.m_vCurve.size() + c.m_vExpected.size()) << c.m_pszCase;
        for (size_t i = 0; i < c.m_vExpected.size(); ++i)
        {
            // Every case clicks between the first two points, so the inserted ones start at index
            // 1.
            EXPECT_NEAR(vPoints[1 + i].m_fX, c.m_vExpected[i].x, 1e-5f) << c.m_pszCase << " point " << i;
            EXPECT_NEAR(vPoints[1 + i].m_fY, c.m_vExpected[i].y, 1e-4f) << c.m_pszCase << " point " << i;
            EXPECT_NEAR(vPoints[1 + i].m_fLength, c.m_vExpected[i].fLength, 1e-6f) << c.m_pszCase;
        }
    }

    // Delete: only interior points, and only with three points or more.
    Bind({{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}});
    m_model.m_vecPoints[0].point.selected = true;
    m_model.PrepareContextMenu(Px(0.3f), Py(0.9f), v);
    EXPECT_FALSE(Entry(v, "Delete selected control points")->m_bEnabled) << "only the first point";
    m_model.m_vecPoints[1].point.selected = true;
    m_model.PrepareContextMenu(Px(0.3f), Py(0.9f), v);
    EXPECT_TRUE(Entry(v, "Delete selected control points")->m_bEnabled);
    // Both the first and the middle point are selected, but just the middle one goes: three points
    // become two.
    m_model.RunMenuCommand(19);
    EXPECT_EQ(Points().size(), 2u);
    EXPECT_FLOAT_EQ(Points()[0].m_fX, 0.0f) << "the first point stays";
}

TEST_F(SplineEditModelTest, FlipsAndCyclicalCurves)
{
    Bind({{0, 0.1f, 0.1f}, {0.3f, 0.7f, 0.05f}, {0.6f, 0.4f, 0}, {1, 0.9f, 0.2f}});
    const std::vector<SLumControlPoint> vStart = Points();
    m_model.FlipHorizontally();
    EXPECT_FLOAT_EQ(Points()[0].m_fY, 0.9f) << "the ends swap heights";
    // Mirroring maps x to 1 - x and reverses the order, so the third point at 0.6 is now the
    // second at 0.4.
    EXPECT_NEAR(Points()[1].m_fX, 0.4f, 1e-6f);
    m_model.FlipHorizontally();
    const std::vector<SLumControlPoint> vTwice = Points();
    ASSERT_EQ(vTwice.size(), vStart.size());
    for (size_t i = 0; i < vStart.size(); ++i)
    {
        EXPECT_NEAR(vTwice[i].m_fX, vStart[i].m_fX, 1e-5f) << i;
        EXPECT_NEAR(vTwice[i].m_fY, vStart[i].m_fY, 1e-5f) << i;
        EXPECT_NEAR(vTwice[i].m_fLength, vStart[i].m_fLength, 1e-5f) << i;
    }
    m_model.FlipVertically();
    // Heights map to 1 - y, so 0.7 becomes 0.3. The second horizontal flip restored the order, so
    // index 1 is the same point as at the start.
    EXPECT_NEAR(Points()[1].m_fY, 0.3f, 1e-6f);

    // A rising line made cyclical is flat at its start height.
    Bind({{0, 0, 0}, {1, 1, 0}});
    std::vector<SCurveMenuEntry> v;
    m_model.PrepareContextMenu(Px(0.5f), Py(0.5f), v);
    // The command gives the last point the height of the first, 1 becoming 0; otherwise the curve
    // would jump where it repeats.
    m_model.RunMenuCommand(6);
    ASSERT_EQ(Points().size(), 2u);
    EXPECT_FLOAT_EQ(Points()[1].m_fY, 0.0f);
    EXPECT_FLOAT_EQ(m_model.GetCurve().SampleValue(0.5f), 0.0f);
}

TEST_F(SplineEditModelTest, DrawnStrokesAreReadBackWhereTheyWereDrawn)
{
    Bind({{0, 0.5f, 0}, {1, 0.5f, 0}});
    // A frozen curve is read from samples instead of control points, so the mouse paints heights
    // rather than moving points.
    m_model.GetCurve().SetFrozen(true);
    ASSERT_TRUE(m_model.IsDrawnCurve());
    // A click paints the sample under it; the press records the undo step before painting.
    m_model.MousePress(CSplineEditModel::ButtonLeft, Px(0.5f), Py(0.8f));
    EXPECT_EQ(m_host.m_nUndo, 1);
    EXPECT_NEAR(m_model.GetCurve().SampleValue(0.5f), 0.8f, 1e-4f);
    m_model.MouseMove(Px(0.7f), Py(0.2f));
    EXPECT_EQ(m_host.m_nUndo, 1) << "the stroke's one step";
    // Moves are joined by a straight line: halfway from (0.5, 0.8) to (0.7, 0.2) is (0.6, 0.5).
    // The tolerance leaves room for the spacing of the samples.
    EXPECT_NEAR(m_model.GetCurve().SampleValue(0.6f), 0.5f, 0.02f) << "between the two positions";
    EXPECT_NEAR(m_model.GetCurve().SampleValue(0.7f), 0.2f, 0.01f);
    m_model.MouseRelease(CSplineEditModel::ButtonLeft);
    // One entry, so neither the press nor the move has reported a change on its own.
    EXPECT_EQ(m_host.m_vChanges, std::vector<bool>({true})) << "the release reports the drawn curve";

    // Clamped curves are painted inside 0..1.
    m_pCurve->m_bClampOutput = true;
    m_model.DrawStroke({0.2f, 1.5f}, {0.3f, 1.5f});
    EXPECT_FLOAT_EQ(m_model.GetCurve().SampleValue(0.25f), 1.0f);
}

TEST_F(SplineEditModelTest, CoordinateFieldsAndTypedPositions)
{
    // With a value of 2 the fields and the curve differ: a stored 0.2 shows as 0.4, and a typed
    // 1.0 is stored as 0.5.
    m_pCurve->m_fValue = 2.0f;
    Bind({{0, 0, 0}, {0.3f, 0.2f, 0}, {0.6f, 0.4f, 0}, {1, 1, 0}});
    m_model.m_vecPoints[1].point.selected = true;
    m_model.UpdateCoordinateFields();
    EXPECT_TRUE(m_host.m_bEnableX);
    EXPECT_FLOAT_EQ(m_host.m_fY, 0.4f) << "shown times the value";
    m_model.SetSelectionPosition(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(Points()[1].m_fX, 0.5f);
    EXPECT_FLOAT_EQ(Points()[1].m_fY, 0.5f) << "typed heights are divided by the value";

    // Two points: X is not editable; a typed Y moves both and keeps their x.
    m_model.m_vecPoints[2].point.selected = true;
    m_model.UpdateCoordinateFields();
    EXPECT_FALSE(m_host.m_bEnableX);
    EXPECT_TRUE(m_host.m_bEnableY);
    // The typed 0.9 is ignored, as it would put both points at the same x; 1.2 / 2 gives both the
    // height 0.6.
    m_model.SetSelectionPosition(0.9f, 1.2f);
    EXPECT_FLOAT_EQ(Points()[1].m_fX, 0.5f);
    EXPECT_FLOAT_EQ(Points()[2].m_fX, 0.6f);
    EXPECT_FLOAT_EQ(Points()[2].m_fY, 0.6f);

    // An end point's X is not editable.
    m_model.ClearSelection();
    // The old selection has to be gone first: with several points selected X is disabled anyway,
    // and the end point's own rule would go unchecked.
    m_model.m_vecPoints[3].point.selected = true;
    m_model.UpdateCoordinateFields();
    EXPECT_FALSE(m_host.m_bEnableX);
}

TEST_F(SplineEditModelTest, HoverPicksTheNearestAndTheEarlierOnATie)
{
    Bind({{0, 0, 0}, {0.5f, 0.5f, 0.04f}, {1, 1, 0}});
    // The middle point at (50, 50) px, its handles at (46, 50) and (54, 50).
    m_model.MouseMove(Px(0.5f), Py(0.5f));
    // Hover numbers run in threes: 3 is the middle point, index 1 times 3, and 5 its out-handle.
    EXPECT_EQ(m_model.m_nHovered, 3) << "the point itself";
    // Column 53 is 3 pixels from the point but 1 from the handle at 54; column 48 further down is
    // 2 from both the point and the in-handle at 46.
    m_model.MouseMove(53, Py(0.5f));
    EXPECT_EQ(m_model.m_nHovered, 5) << "the out-handle is nearer";
    m_model.MouseMove(48, Py(0.5f));
    EXPECT_EQ(m_model.m_nHovered, 3) << "equal distance: the point comes first";
    m_model.MouseMove(80, 80);
    EXPECT_EQ(m_model.m_nHovered, -1) << "nothing within 10 pixels";
}

TEST_F(SplineEditModelTest, PastingRefusesCurvesThatBreakXOrderUnlessDrawn)
{
    Bind({{0, 0, 0}, {1, 1, 0}});
    g_curveClipboard.Invalidate();
    g_curveClipboard.AddControlPoint({0.0f, 0.2f}, {1.0f, 0.0f}, 0.0f);
    g_curveClipboard.AddControlPoint({0.8f, 0.2f}, {1.0f, 0.0f}, 0.0f);
    g_curveClipboard.AddControlPoint({0.4f, 0.2f}, {1.0f, 0.0f}, 0.0f);
    m_model.KeyPress(CSplineEditModel::KeyV, true);
    EXPECT_FLOAT_EQ(Points()[1].m_fY, 1.0f) << "the curve stays";
    // The refusal leaves no undo step behind, so the user does not get one that changes nothing.
    EXPECT_EQ(m_host.m_nUndo, 0);
    // The same unordered points pass once the curve is frozen, because then the samples count and
    // not the order of the points.
    g_curveClipboard.SetFrozen(true);
    m_model.KeyPress(CSplineEditModel::KeyV, true);
    EXPECT_TRUE(m_model.GetCurve().IsFrozen()) << "a drawn curve pastes by its samples";
    EXPECT_EQ(m_host.m_nUndo, 1);
    // The clipboard is a global; left frozen it would carry over into whichever test runs next.
    g_curveClipboard.Invalidate();
    g_curveClipboard.SetFrozen(false);
}

}  // namespace
