// The 3-D display system without a GL context: layouts and pane geometry, settings, object
// registration, scene extents and clip planes, and the view-state XML with hostile values.
#include <cmath>

#include "dadedor/3d_camera/3dCamera.h"
#include "dadedor/3d_display_system/3dDisplaySystem.h"
#include "dadedor/node_core/ViewParameters.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/TestFixtures.h"

namespace {

// Checks the display's settings, geometry and saved view state by calling it directly, with no
// frame drawn. The boxes here stand in for scene objects with a fixed extent; their two flags
// steer how registration treats them, as plain 3-D objects, as ones without 3-D support or as ones
// to be drawn first. Messages and mode flags go through the shared App() object, so tests that
// compare messages reset it right before the step they examine. The view-state tests save to or
// parse an XML document, load it into a display and compare panes and cameras.
class CBox : public LumDisplayObject
{
public:
    CBox(const std::string& name, LumBoundingBox box, bool b3d = true, bool bFirst = false)
        : m_b3d(b3d), m_bFirst(bFirst)
    {
        SetName(name);
        CreateTransformProperties(true, true, true);
        SetBoundingBox(box);
    }
    LumTypeId GetTypeId() const override { return {{1, 2, 3, 4}}; }
    std::string GetTypeName() const override { return m_bFirst ? "Light" : "Box"; }
    bool Supports3dRendering() const override { return m_b3d; }
    bool IsDrawnFirst() const override { return m_bFirst; }
    bool m_b3d, m_bFirst;
};

class DisplaySystemStateTest : public SylvaTest
{
};

} // namespace

TEST_F(DisplaySystemStateTest, PaneTablesOfTheFourLayouts)
{
    SPaneGeometry g;
    g.m_nWidth = 100;
    g.m_nHeight = 100;
    const std::vector<SPaneViewport> four = LayoutPanes(LO_FOUR, 2, g);
    ASSERT_EQ(four.size(), 4u);
    // The sides are 100 and the dividers sit at 50, so right and upper panes start at 50 + 3 = 53
    // and left and lower ones are 50 - 3 = 47 long. The rows stand in drawing order, pane number
    // first.
    const int32_t kExpected[4][5] = {{2, 53, 53, 47, 47}, {0, 0, 53, 47, 47}, {1, 0, 0, 47, 47}, {3, 53, 0, 47, 47}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(four[i].m_nPane, kExpected[i][0]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(four[i].m_anViewport[k], kExpected[i][k + 1]) << i << " " << k;
        EXPECT_EQ(four[i].m_nSlot, i);
    }
    // Which pane lies under a point, where it falls in the pane, which divider it grabs.
    struct SCase
    {
        // Points are counted from the lower left, and positions in a pane are the point minus the
        // pane's origin: (10, 90) in pane 0, which starts at y = 53, gives y = 37. Points on a
        // divider still belong to a pane, so (50, 50) gives -3, -3 in pane 2 and (48, 10) lies
        // past pane 1's width of 47. The grab ranges differ by axis: 48 grabs the divider in x but
        // not in y.
        int32_t x, y, nPane, nPaneX, nPaneY, nDivider;
    } const kCases[] = {
        {10, 90, 0, 10, 37, DIVIDER_NONE_HIT}, {10, 10, 1, 10, 10, DIVIDER_NONE_HIT},
        {60, 60, 2, 7, 7, DIVIDER_NONE_HIT},   {60, 10, 3, 7, 10, DIVIDER_NONE_HIT},
        {50, 50, 2, -3, -3, DIVIDER_BOTH},     {48, 10, 1, 48, 10, DIVIDER_VERTICAL},
        {10, 52, 0, 10, -1, DIVIDER_HORIZONTAL}, {10, 48, 1, 10, 48, DIVIDER_NONE_HIT},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(PaneAtPosition(LO_FOUR, 2, g, c.x, c.y), c.nPane);
        int32_t px = 0, py = 0;
        EXPECT_TRUE(PanePosition(LO_FOUR, c.nPane, g, c.x, c.y, px, py));
        EXPECT_EQ(px, c.nPaneX);
        EXPECT_EQ(py, c.nPaneY);
        EXPECT_EQ(DividerAtPosition(LO_FOUR, g, c.x, c.y), c.nDivider);
    }
    // Side by side shows panes 2 and 0. Asking for pane 3 fails and leaves the output as it was,
    // which the start value of 7 reveals.
    int32_t px = 7, py = 7;
    EXPECT_FALSE(PanePosition(LO_TWO_VERTICAL, 3, g, 1, 1, px, py));
    EXPECT_EQ(px, 7);
    // An unknown layout number gives -1 instead of a pane.
    EXPECT_EQ(PaneAtPosition(9, 2, g, 1, 1), -1);
    // 1000 pixels over a length of 100 would move the split from 0.5 to 10.5; the result is held
    // between 0.1 and 0.9, so a pane cannot be dragged away entirely.
    EXPECT_FLOAT_EQ(MovedSplit(0.5f, 1000.0f, 100), 0.9f);
    EXPECT_FLOAT_EQ(MovedSplit(0.5f, -1000.0f, 100), 0.1f);
}

TEST_F(DisplaySystemStateTest, LayoutChoicesRememberThePaneAndThePreviousLayout)
{
    C3dDisplaySystem display;
    EXPECT_EQ(display.GetLayout(), LO_ONE);
    display.SetCurrentPane(3);
    display.SetLayout(LO_ONE);  // "One" twice: Four is what a restore brings back
    EXPECT_EQ(display.GetPreviousLayout(), LO_FOUR);
    // Choosing the single layout also remembers the pane that was current at that moment.
    EXPECT_EQ(display.GetRememberedPane(), 3);
    display.SetCurrentPane(0);
    display.SetLayout(LO_TWO_HORIZONTAL);
    EXPECT_EQ(display.GetCurrentPane(), 2);  // a multi-pane layout makes pane 2 current
    EXPECT_EQ(display.GetPreviousLayout(), LO_ONE);
    // Repeating a multi-pane layout must not record it as its own predecessor, or a restore would
    // lead nowhere.
    display.SetLayout(LO_TWO_HORIZONTAL);
    EXPECT_EQ(display.GetPreviousLayout(), LO_ONE);
}

TEST_F(DisplaySystemStateTest, RegistrationKeepsOneEntryPutsLightsFirstAndWarnsAbout2dObjects)
{
    C3dDisplaySystem display;
    CBox model("Model", LumBoundingBox({0, 0, 0}, {1, 1, 1}));
    CBox light("Light", LumBoundingBox(), true, true);
    CBox flat("Flat", LumBoundingBox(), false);
    display.AddDisplayObject(&model);
    // Adding the same object again is accepted and ignored: four calls leave three entries.
    display.AddDisplayObject(&model);
    display.AddDisplayObject(&light);
    display.AddDisplayObject(&flat);
    std::vector<LumDisplayObject*> objects;
    display.GetDisplayObjects(objects);
    ASSERT_EQ(objects.size(), 3u);
    // The light was added after the model but is listed before it, because it reports itself as
    // drawn first.
    EXPECT_EQ(objects[0], &light);
    EXPECT_EQ(objects[1], &model);
    // The warning does not refuse the object; the flat box is one of the three counted above.
    EXPECT_NE(App().AllText().find("'Flat' does not support 3D rendering but has been added to a scene graph renderer"),
              std::string::npos);
    // While a document loads, drawn-first objects keep their place.
    App().m_bLoading = true;
    C3dDisplaySystem loading;
    loading.AddDisplayObject(&model);
    loading.AddDisplayObject(&light);
    EXPECT_EQ(loading.GetRegisteredObjects().front(), &model);
    // Cleared before the work on the first display goes on, so that it runs in the normal mode
    // again.
    App().m_bLoading = false;
    display.RemoveDisplayObject(&model);
    display.ForgetDisplayObject(&light);
    // Removing and forgetting both drop the entry, which leaves the flat box.
    EXPECT_EQ(display.GetRegisteredObjects().size(), 1u);
}

TEST_F(DisplaySystemStateTest, SceneExtentsGiveTheClipDistances)
{
    C3dDisplaySystem display;
    CBox plane("Plane", LumBoundingBox({-3, -4, 0}, {3, 4, 0}));
    display.AddDisplayObject(&plane);
    const LumBoundingBox box = display.ComputeSceneExtents();
    // A plane has no height, so its z range is widened by 0.1 on both sides.
    EXPECT_FLOAT_EQ(box.m_vecMin.z, -0.1f);
    EXPECT_FLOAT_EQ(box.m_vecMax.z, 0.1f);
    display.UpdateSceneExtents();
    // The diagonal of the widened box, with sides 6, 8 and 0.2: the root of 100.04, about 10.002.
    // That puts the automatic near distance at about 0.01 and the far one at about 120.
    const float l = std::sqrt(36.0f + 64.0f + 0.04f);
    EXPECT_NEAR(display.GetAutomaticNear(), 0.001f * l, 1e-6f);
    EXPECT_NEAR(display.GetAutomaticFar(), 12.0f * l, 1e-4f);
    display.m_fNearScale = 2.0f;
    display.m_fFarScale = 0.5f;
    // The scales multiply the automatic distances: 2 x 0.001 gives 0.002 and 0.5 x 12 gives 6
    // times the diagonal. The panes receive the result through this call.
    display.ApplyClipPlanes();
    EXPECT_NEAR(display.GetPaneView(2)->m_fNear, 0.002f * l, 1e-6f);
    EXPECT_NEAR(display.GetPaneView(0)->m_fFar, 6.0f * l, 1e-4f);
    // From here on the distances no longer follow the size of the scene.
    display.m_bAutomaticClipping = false;
    display.ApplyClipPlanes();
    EXPECT_FLOAT_EQ(display.GetPaneView(3)->m_fNear, 0.1f);
    EXPECT_FLOAT_EQ(display.GetPaneView(3)->m_fFar, 100.0f);
    C3dDisplaySystem empty;
    // Without objects there is nothing to measure, so a fixed box keeps the extents usable.
    EXPECT_EQ(empty.ComputeSceneExtents(), LumBoundingBox({-20, -20, -5}, {20, 20, 50}));
}

TEST_F(DisplaySystemStateTest, GridSettingsFollowApplyToAllPanes)
{
    C3dDisplaySystem display;
    // With the option off, a grid setting reaches the current pane alone: pane 1 loses its grid
    // and pane 0 keeps it.
    display.SetApplyToAllPanes(false);
    display.SetCurrentPane(1);
    display.SetShowGrid(false);
    EXPECT_FALSE(display.GetPaneGrid(1)->IsRenderingEnabled());
    EXPECT_TRUE(display.GetPaneGrid(0)->IsRenderingEnabled());
    EXPECT_FALSE(display.GetCurrentPaneOption());
    display.SetApplyToAllPanes(true);
    display.SetTranslationSnapSpacing(2.5f);
    for (int i = 0; i < 4; ++i)
    {
        // Starts as true, so the check below proves that GetTransSnap wrote it. Setting a spacing
        // does not switch snapping on.
        bool bOn = true;
        float f = 0.0f;
        display.GetPaneGrid(i)->GetTransSnap(bOn, f);
        EXPECT_FALSE(bOn);
        EXPECT_FLOAT_EQ(f, 2.5f);
    }
}

TEST_F(DisplaySystemStateTest, PaneSizesOfZeroHeightTakeAspectOne)
{
    C3dDisplaySystem display;
    CProjection* pProjection = display.GetProjection(2);
    // Width over height would divide by zero here; the projection takes 1 instead.
    pProjection->SetSize(200, 0);
    EXPECT_FLOAT_EQ(pProjection->GetAspectRatio(), 1.0f);
    pProjection->SetSize(200, 100);
    EXPECT_FLOAT_EQ(pProjection->GetAspectRatio(), 2.0f);
}

TEST_F(DisplaySystemStateTest, ViewStateSavesAndReloadsEqual)
{
    C3dDisplaySystem display;
    CBox model("Model", LumBoundingBox({-1, -1, 0}, {1, 1, 4}));
    display.AddDisplayObject(&model);
    display.ZoomAll(true);
    display.SetCurrentPane(1);
    display.SetCurrentPane(1);
    display.SetPaneProjection(0, nullptr, "");  // lower left becomes a perspective pane
    // Pane 3 differs from the starting pane 2, so finding it after loading shows that it came from
    // the document.
    display.SetCurrentPane(3);
    display.GetPaneGrid(0)->ZoomToRect({-7, -3, 5, 9});
    auto* pCamera = static_cast<C3dCamera*>(display.GetProjection(2)->GetCamera());
    // These fractions are exact in binary and short in decimal, so they survive the way through
    // text and can be compared for equality below.
    pCamera->GetNavigation()->SetPivot({0.5f, 0.25f, 2.0f});

    LumMasterXMLInterface xml;
    xml.NewDocument("Window");
    display.SaveXml(&xml);
    // Drops whatever came up before, so that the empty text expected later speaks for the loading.
    App().Reset();
    C3dDisplaySystem loaded;
    // Loading starts from the document's current position, which has to be back at the root after
    // saving.
    xml.GoToTop();
    loaded.LoadXml(&xml);
    EXPECT_EQ(App().AllText(), "");
    EXPECT_EQ(loaded.GetCurrentPane(), 3);
    EXPECT_EQ(loaded.GetRememberedPane(), 3);
    // Pane 1 has kind 0 because it was made a perspective pane above; the other three keep the
    // kinds they started with.
    const int32_t kKinds[4] = {1, 0, 0, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loaded.GetProjection(i)->GetProjectionType(), kKinds[i]) << i;
    const LumRect a = display.GetPaneGrid(0)->GetView(), b = loaded.GetPaneGrid(0)->GetView();
    EXPECT_FLOAT_EQ(a.m_fMinX, b.m_fMinX);
    EXPECT_FLOAT_EQ(a.m_fMaxY, b.m_fMaxY);
    auto* pLoadedCamera = static_cast<C3dCamera*>(loaded.GetProjection(2)->GetCamera());
    EXPECT_EQ(pLoadedCamera->GetNavigation()->GetPivot(), pCamera->GetNavigation()->GetPivot());
    LumMatrix4 m1, m2;
    pCamera->GetMatrix(m1);
    pLoadedCamera->GetMatrix(m2);
    // Matrix elements pass through decimal text and the camera's own calculations, hence a
    // tolerance and not equality.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m1[i], m2[i], 1e-4f) << i;
    // Saved with six digits ("%g").
    EXPECT_NEAR(loaded.GetAutomaticFar(), display.GetAutomaticFar(), 1e-4f * display.GetAutomaticFar());
    EXPECT_TRUE(loaded.GetProjection(2)->CanResetCamera());
}

// An undo or redo step keeps the view's camera out of the step, and applying it reports nothing
// missing and leaves the camera where it is.
TEST_F(DisplaySystemStateTest, UndoStepsLeaveTheCameraAndSayNothing)
{
    C3dDisplaySystem display;
    CBox model("Model", LumBoundingBox({-1, -1, 0}, {1, 1, 4}));
    display.AddDisplayObject(&model);
    display.ZoomAll(true);
    auto* pCamera = static_cast<C3dCamera*>(display.GetProjection(2)->GetCamera());
    LumMatrix4 before, after;
    pCamera->GetMatrix(before);
    // Set for the save as well as the load, since both sides treat the camera differently in an
    // undo step.
    App().m_bUndoRedo = true;
    LumMasterXMLInterface xml;
    xml.NewDocument("Window");
    display.SaveXml(&xml);
    // Changes the navigation after saving, so the display no longer equals the document when it is
    // loaded.
    pCamera->GetNavigation()->SetPivot({0.5f, 0.25f, 2.0f});
    App().Reset();
    // Set again after the reset, so the load runs as an undo step whatever the reset does to the
    // flag.
    App().m_bUndoRedo = true;
    xml.GoToTop();
    display.LoadXml(&xml);
    App().m_bUndoRedo = false;
    EXPECT_EQ(App().AllText(), "");
    pCamera->GetMatrix(after);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(before[i], after[i], 1e-5f) << i;
}

TEST_F(DisplaySystemStateTest, HostileViewStatesGiveTheirMessagesAndAUsableView)
{
    struct SCase
    {
        const char* m_pszName;
        const char* m_pszXml;
        // One document can raise several messages, so this is searched for as a part of the text.
        // That is why the bare Window element serves three cases, each looking for a different
        // message.
        const char* m_pszMessage;
        // Pane 2 is kept when the document names no pane or an impossible one; 3 is valid and is
        // taken over even though the camera beside it is missing.
        int32_t m_nCurrentPane;
    } const kCases[] = {
        {"Current_Projection 9",
         "<Window><Projection_Types/><Current_Projection>9</Current_Projection></Window>",
         "Current_Projection 9 is not a pane (pane 2 kept)", 2},
        {"Current_Projection -1", "<Window><Current_Projection>-1</Current_Projection></Window>",
         "Current_Projection -1 is not a pane (pane 2 kept)", 2},
        {"missing elements", "<Window/>", "Failed to locate node 'Projection_Types'", 2},
        {"missing grid", "<Window/>", "Failed to locate node 'Grid_Lower_Right'", 2},
        {"missing projection", "<Window/>", "Failed to locate node 'Projection_Upper_Left'", 2},
        {"missing camera",
         "<Window><Projection_Upper_Right></Projection_Upper_Right><Current_Projection>3</Current_Projection></Window>",
         "Failed to find child node 'Camera'", 3},
        {"NaN camera matrix",
         "<Window><Projection_Upper_Right><Camera><Special_Camera_Attributes><transform_0_0>nan</transform_0_0>"
         "</Special_Camera_Attributes></Camera></Projection_Upper_Right></Window>",
         "Invalid camera matrix in 'Special_Camera_Attributes'", 2},
        {"unknown pane kinds keep the panes",
         "<Window><Projection_Types><PT_UPPER_LEFT>77</PT_UPPER_LEFT></Projection_Types></Window>",
         "Failed to locate node 'Grid_Upper_Left'", 2},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        App().Reset();
        // Each case gets its own display, so damage from one document cannot reach the next.
        C3dDisplaySystem display;
        CBox model("Model", LumBoundingBox({-1, -1, 0}, {1, 1, 4}));
        display.AddDisplayObject(&model);
        display.ZoomAll(true);
        LumMatrix4 before;
        display.GetProjection(2)->GetCamera()->GetMatrix(before);
        LumMasterXMLInterface xml;
        // The texts are well-formed XML; their faults lie in the content, so parsing must succeed
        // before the loading is tested.
        ASSERT_TRUE(xml.LoadFromString(c.m_pszXml));
        display.LoadXml(&xml);
        EXPECT_NE(App().AllText().find(c.m_pszMessage), std::string::npos) << App().AllText();
        EXPECT_EQ(display.GetCurrentPane(), c.m_nCurrentPane);
        // Panes 0 and 2 keep their starting kinds, even where the document gives 77 for the upper
        // left one.
        EXPECT_EQ(display.GetProjection(0)->GetProjectionType(), 1);
        EXPECT_EQ(display.GetProjection(2)->GetProjectionType(), 0);
        LumMatrix4 after;
        display.GetProjection(2)->GetCamera()->GetMatrix(after);
        // A NaN taken over from the document would make the view undrawable, so each matrix
        // element must be a finite number.
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(after[i]));
    }
}

TEST_F(DisplaySystemStateTest, AFrozenOrLockedCameraPaneHandlesNavigation)
{
    C3dDisplaySystem display;
    C3dCamera scene;
    display.AddDisplayObject(&scene);
    display.SetCurrentPane(2);
    display.SetPaneProjection(4, nullptr, "");  // the first scene camera
    ASSERT_EQ(display.GetCurrentProjectionKind(), 4);
    ASSERT_EQ(display.GetCurrentProjectionCamera(), &scene);
    // With 2 the pane is not made navigable and stays on the scene camera. With 1, set below, the
    // call succeeds by switching the pane to kind 0, its own perspective view.
    scene.FindCameraProperty("Frozen")->SetInt(2);
    EXPECT_FALSE(display.EnsurePaneNavigable());
    EXPECT_EQ(display.GetCurrentProjectionKind(), 4);
    scene.FindCameraProperty("Frozen")->SetInt(1);
    EXPECT_TRUE(display.EnsurePaneNavigable());
    EXPECT_EQ(display.GetCurrentProjectionKind(), 0);
    // The camera is destroyed before the display, being declared after it, so the display must let
    // go of it first.
    display.RemoveDisplayObject(&scene);
}

TEST_F(DisplaySystemStateTest, TheHeightRulerTicksOnlyForAPositiveSpacingAndAtMostACap)
{
    struct SCase
    {
        // Ticks lie strictly below the top: spacing 10 gives 10, 20 and 30 under 35, but just 10
        // and 20 under 30. A zero, negative or NaN spacing and an infinite top give none, while a
        // huge finite top is cut to the cap.
        float m_fSpacing, m_fTop;
        int32_t m_nTicks;
    } const kCases[] = {
        {10.0f, 35.0f, 3},  {10.0f, 30.0f, 2},   {10.0f, 5.0f, 0},
        {0.0f, 35.0f, 0},   {-10.0f, 35.0f, 0},  {1.0f, 1e9f, C3dDisplaySystem::kMaxHeightTicks},
        {NAN, 35.0f, 0},    {10.0f, INFINITY, 0},
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(C3dDisplaySystem::HeightTickCount(c.m_fSpacing, c.m_fTop), c.m_nTicks)
            << c.m_fSpacing << " " << c.m_fTop;
}

TEST_F(DisplaySystemStateTest, TheForceRayOfAViewWithoutMatricesFallsBackWithAWarning)
{
    C3dDisplaySystem display;  // no frame drawn: the pane matrices are still zero
    LumVector3 start, end;
    display.UnprojectMouseRay(start, end);
    // Zero matrices cannot be inverted, so there is no ray under the mouse; a fixed one along y
    // takes its place and the warning tells of it.
    EXPECT_EQ(start, (LumVector3{0.0f, -10.0f, 0.0f}));
    EXPECT_EQ(end, (LumVector3{0.0f, 10.0f, 0.0f}));
    EXPECT_NE(App().AllText().find("<warning> Failed to compute automatic force location"), std::string::npos);
}

// The pane label keeps a contrast of at least half the range in luminance with the background:
// dark labels over light backgrounds, light ones over the default dark blue and black.
TEST_F(DisplaySystemStateTest, PaneLabelsStayReadableOverAnyBackground)
{
    // The weights add up to 1, so black gives 0 and white gives 1.
    const auto luminance = [](const float* c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; };
    const struct
    {
        float m_afBackground[3];
        bool m_bCurrent;
        float m_afExpected[3];
    } kCases[] = {
        {{0.2f, 0.3f, 0.4f}, false, {0.75f, 0.75f, 0.75f}},   // the default background
        {{0.2f, 0.3f, 0.4f}, true, {0.8f, 0.85f, 1.0f}},
        {{0.0f, 0.0f, 0.0f}, false, {0.75f, 0.75f, 0.75f}},
        {{0.8f, 0.8f, 0.8f}, false, {0.25f, 0.25f, 0.25f}},   // light: the dark grey and blue
        {{0.8f, 0.8f, 0.8f}, true, {0.15f, 0.15f, 0.35f}},
        {{1.0f, 1.0f, 1.0f}, true, {0.15f, 0.15f, 0.35f}},
    };
    for (const auto& c : kCases)
    {
        // Three colour values and an opacity, which is expected to be 1.
        float afColor[4];
        CProjection::GetLabelColor(c.m_bCurrent, c.m_afBackground, afColor);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(afColor[i], c.m_afExpected[i]) << c.m_afBackground[0] << " " << c.m_bCurrent;
        EXPECT_FLOAT_EQ(afColor[3], 1.0f);
        // The closest case is the grey label over the default background: 0.75 against about
        // 0.286, a difference of 0.464.
        EXPECT_GT(std::fabs(luminance(afColor) - luminance(c.m_afBackground)), 0.4f) << c.m_afBackground[0];
    }
}
