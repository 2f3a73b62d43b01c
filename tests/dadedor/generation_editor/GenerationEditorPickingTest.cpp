// The generation editor's hit tests, rubber band, linking and view control, with the mouse
// placed through the editor's view (200 x 200 pixels over (-10, -10)-(10, 10): 0.1 unit a pixel).
#include <map>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/LumMouseState.h"
#include "tests/dadedor/generation_editor/LetteredGraphTest.h"
#include "tests/support/TestFixtures.h"

namespace {

// Builds a generator graph from two-letter strings, places the mouse in units of the fixed view
// and reads the selection back as one string, so that a test compares all of it at once. Build
// comes before MouseAt, which counts on the view set there. Tests that loop over graphs or mouse
// positions run SetUp and Build anew for each case, because Build adds to the graph that is
// already there.
class EditorPickTest : public LetteredGraphTest
{
protected:
    // "XY": Y a new branch generator below X; then the editor shows the model in the fixed view.
    void Build(const std::vector<std::string>& vLinks)
    {
        // Parents must come before their children: at() throws for a letter that is not in the map
        // yet, so {"TA", "AC"} works and {"AC"} alone does not. A child letter given twice makes a
        // second generator and takes over the map entry; it does not give one child two parents.
        for (const std::string& link : vLinks)
        {
            CGenerator* pChild = SampleModels::AddBranchGenerator(m_model, m_mapGenerators.at(link[0]), 1.0f);
            pChild->LumBase::SetName(std::string(1, link[1]));
            m_mapGenerators[link[1]] = pChild;
        }
        m_editor.SetTreeModel(&m_model);
        SetView(200, 200, {-10.0f, -10.0f, 10.0f, 10.0f});
    }

    void SetView(int nWidth, int nHeight, const LumRect& view)
    {
        m_editor.LumDisplaySystem::OnResize(nWidth, nHeight);
        m_editor.m_cView.SetMapSize(nWidth, nHeight);
        m_editor.m_cView.SetView(view);
    }

    void MouseAt(const LumVector2& p)
    {
        // The inverse of the view set by Build, with y growing the same way in pixels and units:
        // (-1, 2) becomes pixel (90, 120). After a SetView with other numbers the result no longer
        // fits.
        m_editor.m_cView.SetMouseFromPixel((p.x + 10.0f) * 10.0f, (p.y + 10.0f) * 10.0f);
    }

    void DeselectAll()
    {
        for (CGenerator* g : m_model.GetGenerators())
            g->SetSelected(false);
        for (CLink* l : m_model.GetLinks())
            l->SetSelected(false);
    }

    // Generators come first, in the model's order, then the links, each named after its child
    // only. With the Tree generator and the link from T to A selected the result is "T-A"; with
    // nothing selected it is empty.
    std::string SelectedNames() const
    {
        std::string s;
        for (const CGenerator* g : m_model.GetGenerators())
            if (g->IsSelected())
                s += g == m_model.FindTreeGenerator() ? 'T' : g->LumBase::GetName()[0];
        for (const CLink* l : m_model.GetLinks())
            if (l->IsSelected())
                s += std::string("-") + (l->GetTarget()->LumBase::GetName()[0]);
        return s;
    }

};

TEST_F(EditorPickTest, OverlappingIconsPickTheFirstAndHoverAndPressTheLast)
{
    Build({"TA", "TB"});
    // B over A, a little to the right.
    G('B')->SetEditorPosition(G('A')->GetEditorTarget() + LumVector2{0.3f, 0.0f}, true);
    const LumVector2 a = G('A')->GetEditorTarget();

    // Halfway between the centres, 0.15 from each, so that closeness cannot decide which icon is
    // taken, only the order of the generators can.
    MouseAt(a + LumVector2{0.15f, 0.0f});
    EXPECT_EQ(m_editor.PickGenerator(), G('A'));
    EXPECT_EQ(SelectedNames(), "A");
    m_editor.FindPressedGenerator();
    EXPECT_EQ(m_editor.m_pPressedGenerator, G('B'));
    EXPECT_TRUE(m_editor.UpdateHover());
    EXPECT_EQ(m_editor.m_pHoverGenerator, G('B'));
    EXPECT_FALSE(m_editor.UpdateHover());  // nothing changed
}

TEST_F(EditorPickTest, APressArmsADragOnlyNearTheCentreAndNeverOnTheTreeGenerator)
{
    struct SCase
    {
        const char* m_pszName;
        char m_cAt;
        float m_fOffset;
        bool m_bPicked;
        bool m_bPressed;
    };
    // The offsets enclose two limits: a press counts up to somewhere between 0.7 and 0.8 units
    // from the centre, a pick up to somewhere between 0.8 and 1.05. In the ring between them an
    // icon is selected but cannot be dragged.
    const SCase kCases[] = {
        {"centre", 'A', 0.0f, true, true},
        {"0.7 from the centre", 'A', 0.7f, true, true},
        {"0.8 from the centre", 'A', 0.8f, true, false},
        {"outside the icon", 'A', 1.05f, false, false},
        {"the Tree generator", 'T', 0.0f, true, false},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        SetUp();
        Build({"TA"});
        MouseAt(G(c.m_cAt)->GetEditorTarget() + LumVector2{0.0f, -c.m_fOffset});
        EXPECT_EQ(m_editor.PickGenerator() != nullptr, c.m_bPicked);
        m_editor.FindPressedGenerator();
        EXPECT_EQ(m_editor.m_bPressedOnGenerator, c.m_bPressed);
        EXPECT_EQ(m_editor.m_pPressedGenerator, c.m_bPressed ? G(c.m_cAt) : nullptr);
    }
}

TEST_F(EditorPickTest, LinksArePickedNearTheLineOrAtTheMidpoint)
{
    // T (0, 0), A (-2, 4), B (2, 4); n is the unit normal of the line from T to A.
    const LumVector2 n{-0.8944272f, -0.4472136f};
    // A quarter of the way from T to A, more than a unit from the midpoint, so that the cases
    // beside the line test the distance to the line and not the midpoint's own hit area.
    const LumVector2 quarter{-0.5f, 1.0f};
    struct SCase
    {
        const char* m_pszName;
        LumVector2 m_mouse;
        std::string m_sSelected;
    };
    // At 0.1 unit a pixel, n * 0.3 is 3 pixels and n * 0.8 is 8, so the limit lies between them.
    // The last point is 1.5 units from A, where the segment ends, though the endless line would
    // pass it at about 0.67.
    const SCase kCases[] = {
        {"midpoint", {-1.0f, 2.0f}, "-A"},
        {"3 pixels off the line", quarter + n * 0.3f, "-A"},
        {"8 pixels off the line", quarter + n * 0.8f, ""},
        {"beyond the child", {-2.0f, 5.5f}, ""},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        SetUp();
        Build({"TA", "TB"});
        MouseAt(c.m_mouse);
        EXPECT_EQ(m_editor.PickLink(), !c.m_sSelected.empty());
        EXPECT_EQ(SelectedNames(), c.m_sSelected);
    }
}

TEST_F(EditorPickTest, ABoxSelectsGeneratorsAndOnlyWithoutThemTheLinkMidpoints)
{
    // The midpoints are (-1, 2) and (1, 2), the generators at y 0 and 4. The first box holds both
    // midpoints and no centre; the second reaches down to y -0.5 and so takes in T as well, which
    // keeps the same two midpoints from being selected.
    const struct
    {
        const char* m_pszName;
        LumRect m_box;
        std::string m_sSelected;
    } kCases[] = {
        {"midpoints only", {-1.5f, 1.5f, 1.5f, 2.5f}, "-A-B"},
        {"a generator and midpoints", {-1.5f, -0.5f, 1.5f, 2.5f}, "T"},
        {"nothing", {5.0f, 5.0f, 6.0f, 6.0f}, ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        SetUp();
        Build({"TA", "TB"});
        m_editor.SelectInRect(c.m_box);
        EXPECT_EQ(SelectedNames(), c.m_sSelected);
    }
}

TEST_F(EditorPickTest, TheLastSelectedGeneratorAboveBecomesTheHoveredOnesParent)
{
    Build({"TA", "TB", "AC"});
    m_editor.m_pHoverGenerator = G('C');
    G('A')->SetSelected(true);
    G('B')->SetSelected(true);

    // Two selected: only a forced link.
    m_editor.LinkSelectedToHovered(false);
    std::vector<CGenerator*> vParents;
    m_model.GetParentGenerators(G('C'), vParents);
    EXPECT_EQ(vParents, std::vector<CGenerator*>{G('A')});
    EXPECT_TRUE(App().m_vUndoSteps.empty());

    m_editor.LinkSelectedToHovered(true);
    // Cleared first, so that the check holds whether the call appends to the vector or replaces
    // it. C then has B alone: the forced link takes the place of the one from A.
    vParents.clear();
    m_model.GetParentGenerators(G('C'), vParents);
    EXPECT_EQ(vParents, std::vector<CGenerator*>{G('B')});
    ASSERT_FALSE(App().m_vUndoSteps.empty());
    EXPECT_EQ(App().m_vUndoSteps.back().m_sText, "link creation");
    EXPECT_TRUE(G('C')->m_bEverBeenLinked);
}

TEST_F(EditorPickTest, TheWheelZoomsAQuarterOfItsDeltaInPixels)
{
    // A notch of 120 gives 120 / 4 = 30 pixels. In the last case the delta is 65656, whose low 16
    // bits are 120 again; taken whole it would zoom by 16414 pixels.
    const struct
    {
        const char* m_pszName;
        int32_t m_nDelta;
        int m_nScheme;
        float m_fPixels;
    } kCases[] = {
        {"one notch", 120, 0, 30.0f},
        {"one notch back", -120, 0, -30.0f},
        {"an external control scheme turns it", 120, 1, -30.0f},
        {"only the low 16 bits count", 0x10000 + 120, 0, 30.0f},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        SetUp();
        Build({});
        App().m_nControlScheme = c.m_nScheme;
        // A second grid with the same size and view is zoomed directly, so the test does not
        // repeat the zoom formula. It must copy the editor's view before the wheel turns.
        LumGrid expected;
        expected.SetMapSize(200, 200);
        expected.SetView(m_editor.m_cView.GetView());
        expected.ZoomPixels(0.0f, c.m_fPixels);
        LumMouseState mouse;
        m_editor.OnMouseWheel(mouse, c.m_nDelta);
        const LumRect got = m_editor.m_cView.GetView(), want = expected.GetView();
        EXPECT_FLOAT_EQ(got.m_fMinX, want.m_fMinX);
        EXPECT_FLOAT_EQ(got.m_fMaxY, want.m_fMaxY);
        // Guards against both grids staying unchanged, which the two comparisons above would
        // accept.
        EXPECT_NE(got.m_fMaxX, 10.0f);
    }
}

TEST_F(EditorPickTest, AutomaticOrientationTurnsATallGraphInAWideViewAndAWideGraphInATallOne)
{
    const struct
    {
        const char* m_pszName;
        std::vector<std::string> m_vLinks;
        int m_nWidth, m_nHeight;
        bool m_bLandscape;
    } kCases[] = {
        {"tall graph, tall view", {"TA", "AB", "BC"}, 200, 400, false},
        {"tall graph, wide view", {"TA", "AB", "BC"}, 400, 200, true},
        {"wide graph, wide view", {"TA", "TB", "TC", "TD", "TE"}, 400, 200, false},
        {"wide graph, tall view", {"TA", "TB", "TC", "TD", "TE"}, 200, 400, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        SetUp();
        Build(c.m_vLinks);
        SetView(c.m_nWidth, c.m_nHeight, {-10.0f, -10.0f, 10.0f, 10.0f});
        // Starting from portrait, a true result shows that the call turned the view, and a false
        // one that it left it alone.
        m_editor.m_bLandscape = false;
        m_editor.UpdateAutoOrientation();
        EXPECT_EQ(m_editor.m_bLandscape, c.m_bLandscape);
        if (!c.m_bLandscape)
            continue;
        // Landscape maps the graph's (x, y) to the view's (y, -x), for the mouse too.
        const LumVector2 a = G('A')->GetEditorTarget();
        // (-2, 4) would go to (4, 2) and back to (-2, 4). Only a swap and a change of sign are
        // involved, so exact comparison is right, also for x = 0, since -0 equals 0.
        const LumVector2 v = m_editor.GraphToView(a);
        EXPECT_EQ(v.x, a.y);
        EXPECT_EQ(v.y, -a.x);
        const LumVector2 back = m_editor.ViewToGraph(v);
        EXPECT_EQ(back.x, a.x);
        EXPECT_EQ(back.y, a.y);
    }
}

TEST_F(EditorPickTest, IconsGlideOverAFifthOfASecondEasingOut)
{
    Build({"TA"});
    App().m_dSeconds = 10.0;
    m_editor.StartAnimation();
    // At 10.1 half of the 0.2 seconds has passed, and easing out gives 1 - (1 - 0.5)^2 = 0.75.
    // Past the end the value stays at 1 and Animate reports no movement.
    const struct
    {
        double m_dSeconds;
        bool m_bMoving;
        float m_fT;
    } kSteps[] = {{10.0, true, 0.0f}, {10.1, true, 0.75f}, {10.2, false, 1.0f}, {11.0, false, 1.0f}};
    for (const auto& step : kSteps)
    {
        App().m_dSeconds = step.m_dSeconds;
        EXPECT_EQ(m_editor.Animate(), step.m_bMoving) << step.m_dSeconds;
        EXPECT_NEAR(m_editor.m_fAnimT, step.m_fT, 1e-5f) << step.m_dSeconds;
    }
}

} // namespace
