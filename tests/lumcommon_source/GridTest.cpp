// The grid view's navigation, snapping, grid positions and XML.
#include <chrono>
#include <future>
#include <limits>

#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/TestFixtures.h"

namespace {

// Compares within 1e-4, as the views come out of float arithmetic. A failure is reported at these
// lines rather than at the caller, so pszWhat tells the calls of one test apart.
void ExpectRect(const LumRect& r, float x0, float y0, float x1, float y1, const char* pszWhat = "")
{
    EXPECT_NEAR(r.m_fMinX, x0, 1e-4f) << pszWhat;
    EXPECT_NEAR(r.m_fMinY, y0, 1e-4f) << pszWhat;
    EXPECT_NEAR(r.m_fMaxX, x1, 1e-4f) << pszWhat;
    EXPECT_NEAR(r.m_fMaxY, y1, 1e-4f) << pszWhat;
}

// Puts the same range on both axes, so the two lists have to match and one of them is enough to
// return.
std::vector<float> Positions(float fLo, float fHi, float fStep)
{
    LumGrid grid;
    grid.SetView({fLo, fLo, fHi, fHi});
    grid.SetDensity(fStep);
    std::vector<float> vX, vY;
    grid.GetGridPositions(vX, vY);
    EXPECT_EQ(vX, vY);
    return vX;
}

class GridTest : public SylvaTest {};

TEST_F(GridTest, GridStepIsDensityTimesUnitsTimesSpacing)
{
    LumGrid grid;
    EXPECT_EQ(grid.GetGridStep(), 1.0f);
    // Each setter takes effect on the step at once: 2 x 5 = 10, then halved to 5 by the units
    // scale.
    grid.SetSpacing(5);
    grid.SetDensity(2.0f);
    EXPECT_EQ(grid.GetGridStep(), 10.0f);
    grid.SetUnitsScale(0.5f);
    EXPECT_EQ(grid.GetGridStep(), 5.0f);
    // Turning translation snap on changes the drawn step as well, from 5 to 5 x 0.25 = 1.25.
    grid.SetTransSnap(true, 0.25f);
    EXPECT_EQ(grid.GetGridStep(), 1.25f);
    bool bSnap = false;
    float fDistance = 0;
    grid.GetTransSnap(bSnap, fDistance);
    EXPECT_TRUE(bSnap);
    EXPECT_EQ(fDistance, 0.25f);
}

TEST_F(GridTest, SnappingRoundsHalvesAwayFromZero)
{
    LumGrid grid;
    // 128 units over 128 pixels starting at 0 make pixel and world coordinates equal, so the cases
    // can be read as world positions.
    grid.SetView({0, 0, 128, 128});
    grid.SetMapSize(128, 128);
    grid.SetTransSnap(true, 0.5f);
    const struct
    {
        // The value is divided by the step, rounded and multiplied back. 0.25 / 0.5 = 0.5 rounds
        // to 1 and gives 0.5; -0.75 / 0.5 = -1.5 rounds to -2 and gives -1. 1.26 is no tie: 2.52
        // rounds to 3 and gives 1.5.
        float x, y, sx, sy;
    } kCases[] = {{1.26f, -0.74f, 1.5f, -0.5f}, {0.25f, 0.0f, 0.5f, 0.0f}, {-0.25f, -0.75f, -0.5f, -1.0f}};
    for (const auto& c : kCases)
    {
        grid.SetMouseFromPixel(c.x, c.y);
        float afOut[2];
        grid.GetSnappedMouse(afOut, false);
        EXPECT_NEAR(afOut[0], c.sx, 1e-6f) << c.x;
        EXPECT_NEAR(afOut[1], c.sy, 1e-6f) << c.y;
        // Passing true skips the snapping although it is switched on.
        grid.GetSnappedMouse(afOut, true);
        EXPECT_NEAR(afOut[0], c.x, 1e-5f) << "no snap";
    }
    grid.SetTransSnap(true, 0.0f);  // no step: nothing to snap to
    grid.SetMouseFromPixel(1.26f, 0);
    float afOut[2];
    grid.GetSnappedMouse(afOut, false);
    EXPECT_NEAR(afOut[0], 1.26f, 1e-5f);
}

TEST_F(GridTest, FirstGridLineFollowsTheEdgeRule)
{
    // The expected lists fit one rule: divide the lower edge by the step, cut towards zero, and
    // add one if the edge is not negative. -2.5 starts at -2, while 0.5 with a step of 0.5 starts
    // at 1.0 and leaves out its own edge. The upper edge is included.
    EXPECT_EQ(Positions(0, 3, 1), (std::vector<float>{1, 2, 3})) << "an edge at 0 starts one step in";
    EXPECT_EQ(Positions(-2, 1, 1), (std::vector<float>{-2, -1, 0, 1})) << "a negative edge on a multiple";
    EXPECT_EQ(Positions(-2.5f, -0.5f, 1), (std::vector<float>{-2, -1}));
    EXPECT_EQ(Positions(0.5f, 2.0f, 0.5f), (std::vector<float>{1.0f, 1.5f, 2.0f}));
    // 100 / 0.125 = 800 steps, plus one for the line on the closing edge. This is dense but still
    // under the cap.
    EXPECT_EQ(Positions(-50, 50, 0.125f).size(), 801u);
}

TEST_F(GridTest, StepsThatAreNotPositiveAndFiniteOrTooDenseDrawNoGrid)
{
    // Over the 100 units of the view, 1e-9 would be 10^11 lines and 1/32 is 3201: above the cap.
    const float kSteps[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), 1e-9f, 0.03125f};
    for (float fStep : kSteps)
    {
        // Computed on another thread, so that a step that never ends fails instead of hanging.
        std::future<size_t> count =
            std::async(std::launch::async, [fStep] { return Positions(-50, 50, fStep).size(); });
        ASSERT_EQ(count.wait_for(std::chrono::seconds(10)), std::future_status::ready) << fStep;
        EXPECT_EQ(count.get(), 0u) << fStep;
    }
    // A huge view with a small step gives no grid either, however far the edges are.
    LumGrid grid;
    // The width, 6e38, is beyond the largest float (about 3.4e38), so computing it in float
    // overflows. The axes are judged separately: Y still gets its three lines.
    grid.SetView({-3e38f, -1, 3e38f, 1});
    std::vector<float> vX, vY;
    grid.GetGridPositions(vX, vY);
    EXPECT_TRUE(vX.empty());
    EXPECT_EQ(vY, (std::vector<float>{-1, 0, 1}));
}

TEST_F(GridTest, ZeroMapSizeChangesNothing)
{
    LumGrid grid;
    // A new grid has no map size yet and shows -50 to 50. The scale reads 0 instead of dividing by
    // zero, and pan and zoom leave the view alone.
    EXPECT_EQ(grid.GetUnitsPerPixel(), 0.0f);
    grid.PanPixels(10, 10);
    grid.ZoomPixels(10, 10);
    ExpectRect(grid.GetView(), -50, -50, 50, 50);
    // One side of zero is enough to block navigation.
    grid.SetMapSize(100, 0);
    grid.PanPixels(10, 10);
    grid.ZoomPixels(10, 10);
    ExpectRect(grid.GetView(), -50, -50, 50, 50);
    grid.SetMapSize(200, 100);
    // The scale comes from the width: 100 units / 200 pixels. The height would have given 1.
    EXPECT_EQ(grid.GetUnitsPerPixel(), 0.5f);
}

TEST_F(GridTest, PanAndZoomFollowThePixelDeltas)
{
    LumGrid grid;
    grid.SetMapSize(100, 100);
    // One unit per pixel here. Dragging to the right moves the view to the left, so the contents
    // follow the mouse.
    grid.PanPixels(10, 0);
    ExpectRect(grid.GetView(), -60, -50, 40, 50, "pan");
    grid.SetView({-50, -50, 50, 50});
    // Positive y zooms out, by 10 units on each side here, and positive x zooms in. The scale is
    // then 1.2, so 200 pixels would take 240 units off each side of a view 120 wide.
    grid.ZoomPixels(0, 10);
    ExpectRect(grid.GetView(), -60, -60, 60, 60, "zoom out");
    grid.ZoomPixels(200, 0);  // would turn the view inside out: refused
    ExpectRect(grid.GetView(), -60, -60, 60, 60, "refused");
}

TEST_F(GridTest, NarrowViewsAreWidenedAndFittedToTheAspect)
{
    LumGrid grid;
    grid.SetMapSize(100, 100);
    grid.SetView({0, 0, 0.5f, 0.5f});
    // SetView stores the rectangle as given; the minimum size is applied by the next navigation
    // step, so even a pan by nothing widens the view. 0.5 + 2 x 0.251 = 1.002.
    grid.PanPixels(0, 0);  // the guarded update of the unchanged view
    ExpectRect(grid.GetView(), -0.251f, -0.251f, 0.751f, 0.751f, "0.251 on each side");

    grid.SetMapSize(100, 50);
    grid.SetView({0, 0, 10, 10});
    // The map is twice as wide as high, so the height of 10 stays and the width grows to 20 around
    // the centre at 5.
    grid.FitViewsToAspect();
    ExpectRect(grid.GetView(), -5, 0, 15, 10, "aspect fit");

    grid.SetMapSize(50, 100);
    grid.SetView({0, 0, 10, 10});
    // The height stays 10 and the width becomes 10 x 50 / 100 = 5 around the centre. Here the view
    // gets narrower.
    EXPECT_TRUE(grid.FitWidthToAspect());
    ExpectRect(grid.GetView(), 2.5f, 0, 7.5f, 10, "width to aspect");
}

TEST_F(GridTest, RubberBandsZoomSelectOrRestore)
{
    LumGrid grid;
    grid.SetMapSize(100, 100);

    // Narrower than 10 pixels in zoom mode: the view from before the box comes back.
    grid.BeginZoomBox(10, 10, LumGrid::kOverlayZoom);
    EXPECT_EQ(grid.GetZoomStackSize(), 1u);
    // Moves the view while the box is open, so that the restored rectangle can only be the one
    // pushed by BeginZoomBox. The box itself ends 5 pixels wide.
    grid.PanPixels(20, 0);
    grid.SetZoomBoxEnd(15, 5);
    EXPECT_FALSE(grid.EndZoomBox(nullptr));
    ExpectRect(grid.GetView(), -50, -50, 50, 50, "restored");
    EXPECT_EQ(grid.GetOverlayMode(), LumGrid::kOverlayNone);
    EXPECT_EQ(grid.GetZoomStackSize(), 0u);

    // A zoom box over the lower left quarter, dragged upwards (backwards).
    grid.BeginZoomBox(0, 0, LumGrid::kOverlayZoom);
    grid.SetZoomBoxEnd(50, 50);
    EXPECT_TRUE(grid.EndZoomBox(nullptr));
    ExpectRect(grid.GetView(), -50, -50, 0, 0, "zoomed");
    ExpectRect(grid.GetOriginal(), -50, -50, 50, 50, "original");
    // A zoom that succeeds keeps its entry on the stack, whereas the refused one above took its
    // own off again.
    EXPECT_EQ(grid.GetZoomStackSize(), 1u);

    // A selection box answers its world rectangle and leaves the view.
    grid.BeginZoomBox(100, 100, LumGrid::kOverlaySelect);
    // The view is now 50 units over 100 pixels, so pixel 50 is x = -50 + 25 = -25. The drag runs
    // from the upper right to the lower left, yet the answer has its minimum and maximum in order.
    grid.SetZoomBoxEnd(50, 0);
    LumRect selected;
    EXPECT_TRUE(grid.EndZoomBox(&selected));
    ExpectRect(selected, -25, -50, 0, 0, "selection");
    ExpectRect(grid.GetView(), -50, -50, 0, 0, "view kept");
    EXPECT_EQ(grid.GetOverlayMode(), LumGrid::kOverlayNone);

    // Empties the zoom stack, unlike ZoomToFit below, which leaves an entry on it. The margin is
    // 10 pixels at 10 units / 100 pixels, which is 1 unit.
    grid.ZoomToRect({0, 0, 10, 10});
    EXPECT_EQ(grid.GetZoomStackSize(), 0u);
    ExpectRect(grid.GetView(), -1, -1, 11, 11, "ten pixels of margin");
    grid.ZoomToFit({0, 0, 10, 10}, 0, 0);
    EXPECT_EQ(grid.GetZoomStackSize(), 1u);
}

// The stored step of 3 disagrees on purpose with density x spacing = 10, which shows which of them
// the load uses. max_y and the target rectangle are left out to reach the defaults.
const char* const kSavedGrid = R"(<Grid>
  <m_fDensity>2</m_fDensity>
  <m_nSpacing>5</m_nSpacing>
  <m_fGridDensity>3</m_fGridDensity>
  <m_cView><min_x>-4</min_x><min_y>-3</min_y><max_x>4</max_x></m_cView>
</Grid>)";

TEST_F(GridTest, LoadTakesDefaultsForMissingElementsAndTheStepAsStored)
{
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString(kSavedGrid));
    LumGrid grid;
    // Set before loading to show what survives: the file has no colour, so red, green and blue
    // become 0 while alpha keeps its 0.75.
    grid.SetGridColor({0.5f, 0.5f, 0.5f, 0.75f});
    grid.LoadXml(xml);
    EXPECT_EQ(grid.GetGridStep(), 3.0f) << "not recomputed from density and spacing";
    EXPECT_EQ(grid.GetSpacing(), 5);
    ExpectRect(grid.GetView(), -4, -3, 4, 0, "a missing child reads 0");
    ExpectRect(grid.GetTarget(), 0, 0, 0, 0, "a missing rectangle reads 0");
    EXPECT_EQ(grid.GetGridColor(), (LumColorRGBA{0, 0, 0, 0.75f})) << "alpha is not stored";
    // Starts as true so that the false below must have been written by GetRotSnap.
    bool bSnap = true;
    float fStep = 0;
    grid.GetRotSnap(bSnap, fStep);
    EXPECT_FALSE(bSnap);
    EXPECT_EQ(fStep, 15.0f);
    grid.GetScaleSnap(bSnap, fStep);
    EXPECT_EQ(fStep, 0.5f);
    EXPECT_EQ(grid.GetUnitsPerPixel(), 0.0f) << "map size 0";
}

// Returns the saved document as raw bytes. The buffer belongs to the caller and is freed here as
// an array; its length comes from nBytes, since the data need not end in a zero.
std::string SavedText(LumGrid& grid)
{
    LumMasterXMLInterface xml;
    xml.NewDocument("Grid");
    grid.SaveXml(xml);
    size_t nBytes = 0;
    std::unique_ptr<unsigned char[]> pData(xml.SaveToCompressedBuffer(nBytes));
    return std::string(reinterpret_cast<const char*>(pData.get()), nBytes);
}

TEST_F(GridTest, SaveAndLoadKeepEveryStoredValue)
{
    LumGrid grid;
    grid.SetMapSize(300, 200);
    grid.SetView({-1.5f, -2.25f, 3, 4});
    grid.SetTransSnap(true, 0.125f);
    grid.SetRotSnap(true, 7.5f);
    grid.SetScaleSnap(true, 0.25f);
    grid.SetSpacing(3);
    grid.SetGridType(LumGrid::kGridCrosses);
    grid.SetGridColor({0.25f, 0.5f, 0.75f, 1});
    grid.SetClipPlanes(-7, 9);
    grid.SetZoomThreshold(0.01f);
    grid.SetRenderingEnabled(false);
    grid.SetMouseFromPixel(30, 40);
    // The box is left open, so the grid is saved in the middle of a selection.
    grid.BeginZoomBox(1, 2, LumGrid::kOverlaySelect);
    grid.SetZoomBoxEnd(3, 4);

    const std::string saved = SavedText(grid);
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromCompressedBuffer(saved.data(), saved.size()));
    LumGrid loaded;
    loaded.LoadXml(xml);
    // Saving the loaded grid again must give the same bytes. This notices a value that is written
    // but not read back, but not one that SaveXml leaves out.
    EXPECT_EQ(SavedText(loaded), saved);
    EXPECT_EQ(loaded.GetUnitsPerPixel(), grid.GetUnitsPerPixel());
}

} // namespace
