// The tree window without its main window: view properties and view state through a save and
// a load, the safe frame, keys and drops reaching the model operations, the statistics lines,
// node anchors following the selection, the property handles of the selected nodes and the
// context menu.
#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/ZoneNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/scene_objects/Anchor.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/tree_window/ViewProjection.h"
#include "dadedor/3d_display_system/Projection.h"
#include "lumcommon_source/LumMouseState.h"
#include "lumcommon_source/gl/Lum3dCamera.h"
#include "lumcommon_source/LumProperty.h"
#include "platform/fbx/FbxScene.h"
#include "platform/fbx/FbxWriter.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/ModelNodes.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace {

// Sample models are only read from this folder; a test that saves writes to a PathOf path instead,
// so the samples stay the same for the next test.
std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}

// A window whose model operations are recorded instead of run ("navigate 2", "drop 1 2 77").
class CRecordingTreeWindow : public CTreeWindow
{
public:
    // Calls are kept in the order they arrive. Tests compare the whole list, so an extra or
    // repeated call fails as surely as a missing one.
    std::vector<std::string> m_vCalls;
    // Says yes to every operation number, so no entry or key is held back because an operation is
    // reported as not offered.
    bool HasModelOperation(int) const override { return true; }

protected:
    // None of these overrides calls the base class, so a key or drop changes nothing in the model;
    // a test that needs a real effect uses CTreeWindow itself.
    void ModelNavigateSelection(int32_t nCode) override { m_vCalls.push_back("navigate " + std::to_string(nCode)); }
    void ModelStepResolution(bool bUp) override { m_vCalls.push_back(bUp ? "resolution up" : "resolution down"); }
    // Only the three integers are recorded. The display object is left out, so a test cannot tell
    // from the text what the asset was dropped on.
    void ModelDropAsset(const int32_t an[3], LumDisplayObject*) override
    {
        m_vCalls.push_back("drop " + std::to_string(an[0]) + " " + std::to_string(an[1]) + " " + std::to_string(an[2]));
    }
    void ModelApplyVisibilityCommand(int32_t nKind) override { m_vCalls.push_back("visibility " + std::to_string(nKind)); }
    // The node is not recorded, only the mode: 0 for plain F and 1 with Shift in the key test.
    void ModelIsolateNodes(CNode*, int32_t nMode) override { m_vCalls.push_back("isolate " + std::to_string(nMode)); }
    void ModelUnhideAll() override { m_vCalls.push_back("unhide all"); }
    void ModelHideLastLevel() override { m_vCalls.push_back("hide level"); }
    void ModelRevealNextLevel() override { m_vCalls.push_back("reveal level"); }
    void ModelBeginInteractiveIsolation() override { m_vCalls.push_back("begin isolation"); }
    void ModelEndInteractiveIsolation() override { m_vCalls.push_back("end isolation"); }
};

// Fixture for tests that each build their own windows as locals. What outlives a test is the state
// in the RecordingSysApp singleton and the camera scene lookup, so TearDown resets the pointers
// that could still refer to such a window.
class TreeWindowStateTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        // Set here, before a test body constructs its first window, so that every window sees the
        // same application data folder.
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
    }
    void TearDown() override
    {
        // The test's windows are locals and already destroyed when TearDown runs, so a pointer
        // left in the singleton would dangle into the next test.
        RecordingSysApp::Get().m_pCurrentTreeDocument = nullptr;
        // The camera test installs a lookup that reads a window on its own stack; left in place,
        // it would reach a destroyed window.
        CFbxCamera::SetSceneLookup(nullptr);
        SylvaFileTest::TearDown();
    }
    // Calls the handler directly, without an event loop or focus. A QKeyEvent starts out accepted,
    // so a false result means the window explicitly ignored the key.
    static bool Press(CTreeWindow& window, int nKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, nKey, mods);
        window.OnKeyPress(&event);
        return event.isAccepted();
    }
    // The drop event holds a pointer to the mime data and does not own it, so both are locals that
    // live until OnDrop has returned.
    static void Drop(CTreeWindow& window, const char* pszFormat, const QByteArray& bytes)
    {
        QMimeData data;
        data.setData(QLatin1String(pszFormat), bytes);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        window.OnDrop(&event);
    }
};

}  // namespace

// Changes a spread of real, boolean and integer properties, saves, then loads into a second
// window. Using a fresh window means that a matching value can only come from the file or from a
// default, and the changed values are checked again further down on the display and the draw
// state.
TEST_F(TreeWindowStateTest, ViewPropertiesAndTheViewStateSurviveASaveAndALoad)
{
    CTreeWindow saved;
    ASSERT_TRUE(saved.Load(SampleModel("two_level_tree.vpm")));
    const struct
    {
        int m_nProperty;
        // One double carries every kind of value; the loop below converts it to the property's own
        // type.
        double m_dValue;
    } kChanges[] = {{VP_LAYOUT, 1},           {VP_BACKGROUND_STYLE, 1}, {VP_FOG_START, 0.25},
                    {VP_GRID_SPACING, 25},    {VP_SHOW_AXIS, 0},        {VP_CONSERVE_MEMORY, 1},
                    {VP_SAFE_FRAME_SHOW, 1},  {VP_SAFE_FRAME_WIDTH, 4}, {VP_CAPTURE_STYLE, 2},
                    {VP_CAPTURE_MIDDLE_Y, -3}, {VP_ASSIST_ENABLED, 1},  {VP_USER_CONSTANT_Z, 7.5}};
    for (const auto& change : kChanges)
    {
        LumProperty* p = saved.ViewProperty(change.m_nProperty);
        ASSERT_NE(p, nullptr) << change.m_nProperty;
        // The setter is chosen by the property's type, not by the table: 0.25 goes in as a real, 0
        // for VP_SHOW_AXIS becomes false, and -3 for VP_CAPTURE_MIDDLE_Y is cast to the integer
        // -3.
        if (p->GetType() == LUM_PROPERTY_REAL)
            p->SetFloat(change.m_dValue);
        else if (p->GetType() == LUM_PROPERTY_BOOLEAN)
            p->SetBool(change.m_dValue != 0.0);
        else
            p->SetInt(static_cast<int32_t>(change.m_dValue));
    }
    // The colour has red in its lowest byte: 0xff302010 is red 0x10, green 0x20, blue 0x30. The
    // clear colour checks below rely on that order, and a swap of red and blue would fail them.
    saved.ViewProperty(VP_BACKGROUND_COLOR)->SetRawInt(static_cast<int32_t>(0xff302010u));
    // In memory a path is absolute; the file keeps it relative to the model's folder.
    saved.ApplyCameraFbxFile(PathOf("cameras.fbx"));
    saved.Update();
    saved.Display().SetCurrentPane(1);
    ASSERT_TRUE(saved.Save(PathOf("view.vpm"), false, false));

    CTreeWindow loaded;
    ASSERT_TRUE(loaded.Load(PathOf("view.vpm")));
    // Goes through all properties, not just the changed ones, so a load that disturbs a neighbour
    // is caught too. The raw bits compare numbers exactly, and the string comparison covers values
    // such as the camera path.
    for (int i = 0; i < VP_COUNT; ++i)
    {
        ASSERT_NE(loaded.ViewProperty(i), nullptr) << i;
        EXPECT_EQ(loaded.ViewProperty(i)->GetRawValue().m_uiBits, saved.ViewProperty(i)->GetRawValue().m_uiBits)
            << ViewPropertyName(i);
        EXPECT_EQ(loaded.ViewProperty(i)->GetString(), saved.ViewProperty(i)->GetString()) << ViewPropertyName(i);
    }
    EXPECT_EQ(loaded.ViewProperty(VP_CAMERA_FBX_FILE)->GetString(), PathOf("cameras.fbx"));
    // The display follows the loaded properties, and the view state comes back with them.
    const C3dDisplaySystem& display = loaded.Display();
    // VP_LAYOUT was stored as 1, which the display reports as LO_FOUR.
    EXPECT_EQ(display.GetLayout(), LO_FOUR);
    EXPECT_EQ(display.m_nBackgroundStyle, 1);
    EXPECT_FLOAT_EQ(display.m_fFogStart, 0.25f);
    EXPECT_FALSE(display.m_bShowAxis);
    EXPECT_EQ(display.GetCurrentPane(), 1);
    const LumColorRGBA clear = loaded.GetClearColor();
    // Red 0x10 is 16, so the expected component is 16 / 255, about 0.063; blue 0x30 is 48 / 255,
    // about 0.188.
    EXPECT_FLOAT_EQ(clear.r, 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(clear.b, 0x30 / 255.0f);
    // Two properties end up in shader-style arrays: the assist switch as 1.0 in element 0, and the
    // Z user constant in element 2.
    EXPECT_FLOAT_EQ(loaded.GetModel().GetDrawState().m_afScreenshotAssist[0], 1.0f);
    EXPECT_FLOAT_EQ(loaded.GetModel().GetDrawState().m_afUserConstants[2], 7.5f);
}

// Zoom 0 frames the model again from wherever the camera went; any kind but 0 and 1 says so
// and leaves the camera where it is.
TEST_F(TreeWindowStateTest, ZoomFramesTheModelAndRefusesUnknownKinds)
{
    CTreeWindow window;
    ASSERT_TRUE(window.Load(SampleModel("two_level_tree.vpm")));
    window.OnResize(800, 600);
    C3dDisplaySystem& display = window.Display();
    LumDisplayObject* pCamera = display.GetProjection(display.GetCurrentPane())->GetCamera();
    // GetMatrix is available through LumDisplayObject, but placing the camera needs Lum3dCamera,
    // hence the cast and the null check.
    auto* pPlaced = dynamic_cast<Lum3dCamera*>(pCamera);
    ASSERT_NE(pPlaced, nullptr);
    // Reads the matrix anew at each call through the same camera pointer, so the test depends on
    // Zoom moving the pane's camera and not replacing it.
    const auto cameraAt = [pCamera] {
        LumMatrix4 m;
        pCamera->GetMatrix(m);
        return m.GetTranslation();
    };
    window.Zoom(0);
    const LumVector3 framed = cameraAt();
    LumMatrix4 away;
    pCamera->GetMatrix(away);
    // Elements 12 to 14 hold the translation. Adding 50 to x and 20 to z shifts the camera and
    // leaves its orientation alone.
    away[12] += 50.0f;
    away[14] += 20.0f;
    ASSERT_TRUE(pPlaced->SetFromMatrix(away));
    // Read back from the camera and not computed from the matrix, so the exact comparisons below
    // are not upset by rounding on the way in.
    const LumVector3 moved = cameraAt();

    RecordingSysApp& app = RecordingSysApp::Get();
    // Drops whatever loading reported, so the count below covers the two refused zooms only.
    app.ClearMessages();
    // One value on each side of the valid pair 0 and 1.
    for (int32_t nKind : {2, -1})
    {
        window.Zoom(nKind);
        // Exact equality is intended: a refused zoom must not touch the camera, not even to
        // recompute the same place.
        EXPECT_EQ(cameraAt().x, moved.x) << nKind;
        EXPECT_EQ(cameraAt().z, moved.z) << nKind;
    }
    const std::vector<std::string> messages = app.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Invalid zoom type (navigation state unchanged)\n"), 2);

    window.Zoom(0);
    // Framing is computed again from the moved camera, so a small tolerance is allowed here.
    EXPECT_NEAR(cameraAt().x, framed.x, 1e-3f);
    EXPECT_NEAR(cameraAt().y, framed.y, 1e-3f);
    EXPECT_NEAR(cameraAt().z, framed.z, 1e-3f);
}

// The camera file: its first camera becomes the current pane's view (position, direction and
// lens), the wheel steps the timeline only while a file is held, and a file without a scene
// says so and leaves the pane as it was.
TEST_F(TreeWindowStateTest, TheCameraFileTurnsTheCurrentPaneIntoItsFirstCamera)
{
    // "Side" stands at (10, 0, 5) turned half round, so it looks down -X; "Top" comes second,
    // 20 above the origin looking down.
    fbx::Scene scene;
    for (const char* pszName : {"Side", "Top"})
    {
        fbx::Node* pNode = scene.Create<fbx::Node>(pszName);
        fbx::Camera* pCamera = scene.Create<fbx::Camera>(pszName);
        // Both cameras share the same lens, so the checks on label, position and direction are
        // what tell them apart.
        pCamera->m_dFieldOfView = 60.0;
        pCamera->m_dAspectWidth = 2.0;
        pCamera->m_dAspectHeight = 1.0;
        pCamera->m_dNearPlane = 1.0;
        pCamera->m_dFarPlane = 500.0;
        pNode->SetNodeAttribute(pCamera);
        if (std::strcmp(pszName, "Side") == 0)
        {
            pNode->SetLclTranslation({10.0, 0.0, 5.0});
            // An FBX camera looks along its local +X axis. Half a turn about Z points it down -X;
            // the other camera's 90 degrees about Y take +X to -Z.
            pNode->SetLclRotation({0.0, 0.0, 180.0});
        }
        else
        {
            pNode->SetLclTranslation({0.0, 0.0, 20.0});
            pNode->SetLclRotation({0.0, 90.0, 0.0});
        }
        scene.GetRootNode()->AddChild(pNode);
    }
    std::string bytes;
    // The scene is written to memory first and then to the test folder, so the window reads a real
    // file through its normal path.
    ASSERT_TRUE(fbx::WriteBinary(scene, fbx::WriteOptions(), bytes));
    WriteFileBytes(PathOf("cameras.fbx"), bytes);

    // Declared before the window and therefore destroyed after it, so the widget still exists
    // while the window is torn down.
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    CTreeWindow window;
    window.OnResize(800, 600);
    RecordingSysApp& app = RecordingSysApp::Get();
    const int32_t nPane = window.Display().GetCurrentPane();
    const int32_t nKindBefore = window.Display().GetProjection(nPane)->GetProjectionType();

    // The failing file comes first, while the pane still has its original view, so an unchanged
    // projection type shows that the failure left it alone.
    window.ApplyCameraFbxFile(PathOf("missing.fbx"));
    EXPECT_EQ(window.GetFbxCameraScene(), nullptr);
    EXPECT_EQ(window.Display().GetProjection(nPane)->GetProjectionType(), nKindBefore);
    const std::vector<std::string> messages = app.Messages();
    // Looks for the file name anywhere in a message, which leaves the wording free but insists on
    // exactly one report.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("missing.fbx") != std::string::npos; }),
              1);

    window.ApplyCameraFbxFile(PathOf("cameras.fbx"));
    ASSERT_NE(window.GetFbxCameraScene(), nullptr);
    EXPECT_EQ(window.ViewProperty(VP_CAMERA_FBX_FILE)->GetString(), PathOf("cameras.fbx"));
    ASSERT_EQ(window.GetFbxCameraScene()->m_pLoader->GetCameraNodes().size(), 2u);
    CProjection* pProjection = window.Display().GetProjection(nPane);
    // Type 5 is the projection kind a pane has while it looks through a camera of the file; the
    // same number is expected after the switch to "Top".
    ASSERT_EQ(pProjection->GetProjectionType(), 5);
    EXPECT_EQ(pProjection->GetLabel(), "Side");

    // The projection reaches the scene through the lookup the main window sets.
    EXPECT_EQ(pProjection->GetCameraAspectRatio(), -1.0f);
    // Being static, the pointer can be used in the lambda without a capture. It is assigned in a
    // separate statement because a static initialiser runs only once, and a repeated run in the
    // same process would otherwise keep the earlier window's address.
    static CTreeWindow* s_pWindow = nullptr;
    s_pWindow = &window;
    CFbxCamera::SetSceneLookup([]() { return s_pWindow->GetFbxCameraScene(); });
    // With the lookup in place the ratio is 2.0 / 1.0 from the camera; without it the same call
    // gave -1, its answer for no scene.
    EXPECT_NEAR(pProjection->GetCameraAspectRatio(), 2.0f, 1e-5f);
    const SViewParameters& view = *pProjection->SetupProjection(false);
    EXPECT_NEAR(view.m_vecCameraPosition.x, 10.0f, 1e-3f);
    EXPECT_NEAR(view.m_vecCameraPosition.y, 0.0f, 1e-3f);
    EXPECT_NEAR(view.m_vecCameraPosition.z, 5.0f, 1e-3f);
    EXPECT_NEAR(view.m_vecViewDirection.x, -1.0f, 1e-3f);
    EXPECT_NEAR(view.m_vecViewDirection.z, 0.0f, 1e-3f);
    // The horizontal 60 degrees over the file's default film (0.816 x 0.612 inches).
    const double dVertical = 2.0 * std::atan(std::tan(30.0 * M_PI / 180.0) * 0.75) * 180.0 / M_PI;
    // The film ratio 0.612 / 0.816 is 0.75, so the half angle is atan(0.577 * 0.75), about 23.4
    // degrees, and the full vertical angle about 46.8. The camera's 2:1 aspect does not enter
    // here; using it would give about 32.2 degrees.
    EXPECT_NEAR(view.m_fFieldOfView, dVertical, 1e-3);
    EXPECT_NEAR(view.m_fNear, 1.0f, 1e-5f);
    EXPECT_NEAR(view.m_fFar, 500.0f, 1e-3f);

    LumMouseState mouse;
    // A wheel notch counts 120. With Shift, 240 is two notches and gives a step of 10; without it,
    // 100 falls short of one notch and is reported as a step of 0, hence {10, 0} below.
    app.m_bShiftDown = true;
    pProjection->OnMouseWheel(0, 0, 240, mouse, false);
    app.m_bShiftDown = false;
    pProjection->OnMouseWheel(0, 0, 100, mouse, false);
    EXPECT_EQ(app.m_vTimelineSteps, (std::vector<int>{10, 0}));

    // The camera menu lists the file's cameras in its order; entry i looks through camera i.
    EXPECT_EQ(window.FbxCameraNames(), (std::vector<std::string>{"Side", "Top"}));
    std::unique_ptr<QMenu> pMenu(window.BuildContextMenu());
    // The submenu is found by its object name, not its title. It belongs to the menu held in pMenu
    // and lives only as long as that.
    auto* pCameras = pMenu->findChild<QMenu*>("m_pCameraMenu");
    ASSERT_NE(pCameras, nullptr);
    ASSERT_EQ(pCameras->actions().size(), 2);
    EXPECT_EQ(pCameras->actions()[0]->text().toStdString(), "Side");
    EXPECT_TRUE(pCameras->actions()[0]->isChecked());
    pCameras->actions()[1]->trigger();
    // Fetched again after the switch, because the pane may have been given another projection.
    pProjection = window.Display().GetProjection(nPane);
    ASSERT_EQ(pProjection->GetProjectionType(), 5);
    EXPECT_EQ(pProjection->GetLabel(), "Top");
    const SViewParameters& top = *pProjection->SetupProjection(false);
    EXPECT_NEAR(top.m_vecCameraPosition.z, 20.0f, 1e-3f);
    EXPECT_NEAR(top.m_vecViewDirection.z, -1.0f, 1e-3f);
    // With two cameras the valid indices are 0 and 1, so 2 is the first one out of range. It is
    // refused, and the pane keeps "Top".
    EXPECT_FALSE(window.ChooseFbxCamera(2));
    EXPECT_EQ(window.Display().GetProjection(nPane)->GetLabel(), "Top");

    // An empty path drops the scene: the pane falls back to its fixed view, the wheel does nothing.
    window.ApplyCameraFbxFile("");
    EXPECT_EQ(window.GetFbxCameraScene(), nullptr);
    EXPECT_EQ(pProjection->GetCameraAspectRatio(), -1.0f);
    // Two full notches, which would step the timeline if a scene were held; the list keeps its two
    // earlier entries.
    pProjection->OnMouseWheel(0, 0, 240, mouse, false);
    EXPECT_EQ(app.m_vTimelineSteps.size(), 2u);
}

// In a view of 800 x 600 the width stays 800 and the height follows from the safe frame, but only
// when the frame is shown and the caller asks for the constrained size.
TEST_F(TreeWindowStateTest, TheSafeFrameFixesTheHeightOfACapture)
{
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    CTreeWindow window;
    window.OnResize(800, 600);
    const struct
    {
        bool m_bShow;
        int m_nWidth, m_nHeight;
        bool m_bConstrained;
        // 16:9 gives 800 * 9 / 16 = 450 and 1:2 gives 800 * 2 / 1 = 1600, so the result may be
        // taller than the view. 4:3 gives 600, the view's own height.
        int32_t m_nExpectedHeight;
    } kCases[] = {{false, 16, 9, true, 600}, {true, 16, 9, false, 600}, {true, 16, 9, true, 450},
                  {true, 1, 2, true, 1600},  {true, 4, 3, true, 600}};
    for (const auto& c : kCases)
    {
        window.ViewProperty(VP_SAFE_FRAME_SHOW)->SetBool(c.m_bShow);
        window.ViewProperty(VP_SAFE_FRAME_WIDTH)->SetInt(c.m_nWidth);
        window.ViewProperty(VP_SAFE_FRAME_HEIGHT)->SetInt(c.m_nHeight);
        int32_t nWidth = 0, nHeight = 0;
        window.GetViewportSize(nWidth, nHeight, c.m_bConstrained);
        EXPECT_EQ(nWidth, 800);
        EXPECT_EQ(nHeight, c.m_nExpectedHeight) << c.m_nWidth << ":" << c.m_nHeight << " " << c.m_bConstrained;
    }
}

TEST_F(TreeWindowStateTest, KeysReachTheModelOperations)
{
    // No model is loaded: the operations are only recorded, so the keys can be tested without one.
    CRecordingTreeWindow window;
    const struct
    {
        int m_nKey;
        Qt::KeyboardModifiers m_mods;
        // The full text expected in the record. D and F appear with different modifiers, which
        // must lead to different operations.
        const char* m_pszCall;
    } kKeys[] = {{Qt::Key_Left, Qt::NoModifier, "navigate 2"}, {Qt::Key_Up, Qt::NoModifier, "navigate 4"},
                 {Qt::Key_Right, Qt::NoModifier, "navigate 1"}, {Qt::Key_Down, Qt::NoModifier, "navigate 0"},
                 {Qt::Key_D, Qt::NoModifier, "resolution up"}, {Qt::Key_D, Qt::ShiftModifier, "resolution down"},
                 {Qt::Key_H, Qt::NoModifier, "visibility 0"},  {Qt::Key_I, Qt::NoModifier, "visibility 1"},
                 {Qt::Key_F, Qt::NoModifier, "isolate 0"},     {Qt::Key_F, Qt::ShiftModifier, "isolate 1"},
                 {Qt::Key_F, Qt::ControlModifier, "unhide all"}, {Qt::Key_C, Qt::NoModifier, "hide level"},
                 {Qt::Key_X, Qt::NoModifier, "reveal level"}};
    for (const auto& key : kKeys)
    {
        // Cleared for each key, so the comparison proves that one press causes exactly one call.
        window.m_vCalls.clear();
        EXPECT_TRUE(Press(window, key.m_nKey, key.m_mods));
        EXPECT_EQ(window.m_vCalls, std::vector<std::string>{key.m_pszCall}) << key.m_pszCall;
    }
    // A key the view does not know goes back to Qt.
    window.m_vCalls.clear();
    EXPECT_FALSE(Press(window, Qt::Key_K));
    EXPECT_TRUE(window.m_vCalls.empty());

    // The handle keys choose the gizmo; Tab switches between generator and node editing.
    const struct
    {
        int m_nKey;
        // The values are separate groups of three bits: 7, then 7 << 3 = 56, then 7 << 6 = 448.
        // Each key replaces the flags instead of adding to them, and Q leaves none set.
        int32_t m_nFlags;
    } kHandles[] = {{Qt::Key_E, 56}, {Qt::Key_R, 448}, {Qt::Key_Q, 0}, {Qt::Key_W, 7}};
    for (const auto& key : kHandles)
    {
        Press(window, key.m_nKey);
        EXPECT_EQ(window.GetTransformManipulator().GetHandleFlags(), key.m_nFlags);
    }
    Press(window, Qt::Key_Tab);
    // The first Tab must lead to 4 and the second back to 0, so the window is expected to start
    // outside node editing.
    EXPECT_EQ(window.GetEditMode(), 4);
    Press(window, Qt::Key_Tab);
    EXPECT_EQ(window.GetEditMode(), 0);
    // 1 switches the leaves and back.
    const uint32_t uiFlags = window.GetDrawFlags();
    Press(window, Qt::Key_1);
    // The key flips the two lowest bits and no others. If they were 01 they become 10, and the
    // second press restores the original value exactly.
    EXPECT_EQ(window.GetDrawFlags(), uiFlags ^ 0x3u);
    Press(window, Qt::Key_1);
    EXPECT_EQ(window.GetDrawFlags(), uiFlags);
}

TEST_F(TreeWindowStateTest, OnlyATwelveByteAssetPayloadReachesTheModel)
{
    CRecordingTreeWindow window;
    const int32_t anPayload[3] = {1, 2, 77};
    // The length is passed explicitly because the integers contain zero bytes, at which a plain C
    // string constructor would stop. Three 32-bit integers make the 12 bytes.
    const QByteArray twelve(reinterpret_cast<const char*>(anPayload), 12);
    // One byte too few, one too many, then the right length under a foreign format. Nothing is
    // cleared in between, so the single empty check covers all three.
    Drop(window, "VX_Mesh", twelve.left(11));
    Drop(window, "VX_Mesh", twelve + QByteArray(1, '\0'));
    Drop(window, "text/plain", twelve);
    EXPECT_TRUE(window.m_vCalls.empty());
    // The four formats lead to the same call, and the payload's three integers arrive unchanged
    // and in order.
    for (const char* pszFormat : {"VX_Material", "VX_Mesh", "VX_Roughness", "VX_Mask"})
    {
        window.m_vCalls.clear();
        Drop(window, pszFormat, twelve);
        EXPECT_EQ(window.m_vCalls, std::vector<std::string>{"drop 1 2 77"}) << pszFormat;
    }
}

TEST_F(TreeWindowStateTest, StatisticsLinesShowTheModelAndOnlyANonEmptySelection)
{
    SSceneStatistics model, selection;
    // Both records are reset before use, so that every count not set below is zero and the
    // selection counts as empty.
    ResetStatisticsRecord(model);
    ResetStatisticsRecord(selection);
    // Slots 0 and 1 are added up in one "branches" line, 100 + 20 = 120. Slot 8 is the leaf
    // meshes, whose type 7 makes the line say quads.
    model.m_anPrimitives[0] = 100;
    model.m_anPrimitives[1] = 20;
    model.m_anPrimitives[8] = 30;
    model.m_anPrimitiveTypes[8] = 7;
    model.m_nMeshForcePrimitives = 5;
    model.m_nBones = 3;
    const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    std::vector<std::string> lines = BuildStatisticsLines(model, selection);
    EXPECT_EQ(lines.front(), "POLYGONS - MODEL");
    // The total is 120 + 30 + 5 = 155: triangles and quads count one each, and the 3 bones are
    // left out.
    for (const char* pszLine : {"branches: 120 tris", "leaf meshes: 30 quads", "mesh forces: 5 tris", "TOTAL: 155",
                                "bones: 3"})
        EXPECT_TRUE(has(lines, pszLine)) << pszLine;
    // A kind with a count of zero gets no line at all, instead of one that shows 0.
    EXPECT_FALSE(has(lines, "cages: 0"));
    EXPECT_FALSE(has(lines, "POLYGONS - SELECTED"));

    // A single non-zero count is enough to bring in the selection block, which follows the model's
    // lines and ends with its own total.
    selection.m_anPrimitives[0] = 10;
    lines = BuildStatisticsLines(model, selection);
    ASSERT_TRUE(has(lines, "POLYGONS - SELECTED"));
    const auto it = std::find(lines.begin(), lines.end(), "POLYGONS - SELECTED");
    EXPECT_EQ(*std::next(it), "branches: 10 tris");
    EXPECT_EQ(lines.back(), "TOTAL: 10");
}

TEST_F(TreeWindowStateTest, StatisticsOverlayKeepsAboveTheBandPreviewWhileItFits)
{
    // 10 lines of 15 pixels with an 8-pixel margin.
    const struct
    {
        // Height from the bottom of the view up to which something else is drawn, in pixels.
        float fCoveredTop;
        int nHeight;
        float fBase;
    } kCases[] = {
        {0.0f, 600, 8.0f},      // nothing drawn over the bottom
        {80.0f, 600, 88.0f},    // above the preview's frame
        {500.0f, 600, 442.0f},  // as high as the lines fit
        {80.0f, 100, 8.0f},     // a view lower than the lines: from the margin
    };
    // The lines take 10 * 15 = 150 pixels, so the highest base in a view of 600 is 600 - 150 - 8 =
    // 442; a covered top of 500 asks for 508 and is held there. In a view of 100 that limit is
    // -58, and the margin of 8 wins.
    for (const auto& c : kCases)
        EXPECT_FLOAT_EQ(StatisticsOverlayBase(10, c.fCoveredTop, c.nHeight), c.fBase)
            << c.fCoveredTop << " in " << c.nHeight;
}

TEST_F(TreeWindowStateTest, SelectingAMeshNodeAttachesAnAnchorAndDeselectingRemovesIt)
{
    CTreeWindow window;
    ASSERT_TRUE(window.Load(SampleModel("mesh_tree.vpm")));
    RecordingSysApp& app = RecordingSysApp::Get();
    // Selection goes through the nodes here, not through the window, so the application object is
    // told the current document and node edit mode (4) before the first node is selected.
    app.m_pCurrentTreeDocument = &window;
    app.m_nEditMode = 4;
    const std::vector<CBranchMeshNode*> vMeshes = NodesOf<CBranchMeshNode>(window.GetModel());
    const std::vector<CBranchNode*> vBranches = NodesOf<CBranchNode>(window.GetModel());
    ASSERT_FALSE(vMeshes.empty());
    ASSERT_FALSE(vBranches.empty());
    // Compares addresses only and never follows the pointer, so it can still be asked about an
    // anchor after the window has removed it.
    const auto registered = [&window](const CAnchor* pAnchor) {
        const auto& v = window.Display().GetRegisteredObjects();
        return std::find(v.begin(), v.end(), pAnchor) != v.end();
    };

    vBranches.front()->SetSelected(true);
    EXPECT_EQ(window.GetAnchorCount(), 0u);  // a branch moves with its parent, not by an anchor
    vMeshes.front()->SetSelected(true);
    // The branch is still selected at this point, so a count of 1 shows that only the mesh node
    // received an anchor.
    ASSERT_EQ(window.GetAnchorCount(), 1u);
    CAnchor* pAnchor = window.FindNodeAnchor(vMeshes.front());
    ASSERT_NE(pAnchor, nullptr);
    EXPECT_EQ(pAnchor->GetNode(), vMeshes.front());
    EXPECT_TRUE(registered(pAnchor));
    vMeshes.front()->SetSelected(false);
    EXPECT_EQ(window.GetAnchorCount(), 0u);
    EXPECT_FALSE(registered(pAnchor));

    // While suppressed, the node can still be selected but the window does not answer with an
    // anchor.
    window.SetNodeSelectionSuppressed(true);
    vMeshes.front()->SetSelected(true);
    EXPECT_EQ(window.GetAnchorCount(), 0u);
}

TEST_F(TreeWindowStateTest, SelectedNodesOfferHandlesAndADragIsOneNamedUndoStep)
{
    // The model is real here, so nodes and handles exist, but isolation is only recorded, which
    // lets the test check its begin and end calls.
    CRecordingTreeWindow window;
    ASSERT_TRUE(window.Load(SampleModel("zone_tree.vpm")));
    CTreeModel& model = window.GetModel();
    // Computed before the nodes are collected, so the pointers below refer to the nodes this
    // compute leaves behind.
    model.Compute();
    RecordingSysApp& app = RecordingSysApp::Get();
    app.m_nEditMode = 4;
    window.SetNodeEditMode();
    CPropertyManipulator& manipulator = window.GetPropertyManipulator();
    const std::vector<CZoneNode*> vZones = NodesOf<CZoneNode>(model);
    ASSERT_FALSE(vZones.empty());
    CNode* pRoot = model.GetRootNode();
    ASSERT_NE(pRoot, nullptr);
    CZoneNode* pZone = vZones.front();

    pZone->SetSelected(true);
    ASSERT_TRUE(pZone->IsSelected());
    // The manipulator is brought up to date by this call, so it is repeated after each change of
    // selection before targets or handles are checked.
    window.UpdateManipulators();
    ASSERT_EQ(manipulator.GetTargetNodes(), std::vector<CNode*>{pZone});
    ASSERT_FALSE(manipulator.GetHandles().empty());

    // A node that refuses handles (the Tree node) takes every target away.
    pRoot->SetSelected(true);
    ASSERT_TRUE(pRoot->IsSelected());
    window.UpdateManipulators();
    EXPECT_TRUE(manipulator.GetTargetNodes().empty());
    EXPECT_TRUE(manipulator.GetHandles().empty());
    pRoot->SetSelected(false);
    window.UpdateManipulators();
    // The zone was never deselected, so dropping the root from the selection is enough to bring
    // its handles back.
    ASSERT_FALSE(manipulator.GetHandles().empty());

    // A view centred on the first shown handle: it sits in the middle of a 200 x 200 pane.
    const PropertyHandleList& handles = manipulator.GetHandles();
    const auto itHandle = std::find_if(handles.begin(), handles.end(),
                                       [](const SPropertyHandle& h) { return h.m_nKind != SPropertyHandle::KIND_NONE; });
    ASSERT_NE(itHandle, handles.end());
    // Label, property and divisor are taken out before the drag, so the later checks do not depend
    // on the manipulator's own handle list staying as it is.
    const std::string label = itHandle->m_sLabel;
    // The handle stores its property as an untyped const pointer, so constness and type are both
    // restored here.
    auto* pBound = static_cast<LumProperty*>(const_cast<void*>(itHandle->m_pBoundProperty));
    ASSERT_NE(pBound, nullptr);
    const double dBefore = pBound->GetFloat();
    const float fDivisor = itHandle->m_afDragScale[0];
    SViewParameters view;
    // Moving the view by minus the handle's position puts the handle at the origin, which projects
    // to pixel (100, 100). The scale of 0.01 over a half width of 100 pixels makes one unit one
    // pixel.
    view.m_matView.Translate(LumVector3{} - itHandle->m_vecPosition);
    for (int i = 0; i < 3; ++i)
        view.m_matProjection.At(i, i) = 0.01f;
    view.m_anViewport[2] = view.m_anViewport[3] = 200;
    app.m_vUndoSteps.clear();
    window.m_vCalls.clear();
    ASSERT_TRUE(manipulator.BeginDrag(view, 100, 100));
    EXPECT_TRUE(window.IsManipulatingProperty());
    ASSERT_EQ(app.m_vUndoSteps.size(), 1u);
    // The step is named after the handle's label, or "property change" when the label is empty.
    EXPECT_EQ(app.m_vUndoSteps.front().m_sText, label.empty() ? std::string("property change") : label);
    manipulator.Drag(view, 110, 100, 10.0f, 0.0f);
    // A drag of 10 pixels changes the value by 10 divided by the handle's drag scale; a scale of 4
    // would give 2.5.
    EXPECT_NEAR(pBound->GetFloat() - dBefore, 10.0 / fDivisor, 1e-5);
    EXPECT_TRUE(manipulator.EndDrag());
    // Without a drag in progress EndDrag returns false, and the record below shows that it does
    // not end the isolation a second time.
    EXPECT_FALSE(manipulator.EndDrag());
    EXPECT_EQ(window.m_vCalls, (std::vector<std::string>{"begin isolation", "end isolation"}));
    // Still the one step taken when the drag began; neither the movement nor the end adds another.
    EXPECT_EQ(app.m_vUndoSteps.size(), 1u);
}

TEST_F(TreeWindowStateTest, TheContextMenuRunsWhatTheModelOffersAndDisablesTheRest)
{
    CTreeWindow window;
    ASSERT_TRUE(window.Load(SampleModel("two_level_tree.vpm")));
    CTreeModel& model = window.GetModel();
    // Only an action that carries a submenu can match, so a plain entry with the same text is
    // passed over.
    const auto submenu = [](QMenu* pMenu, const char* pszTitle) -> QMenu* {
        for (QAction* pAction : pMenu->actions())
            if (pAction->menu() != nullptr && pAction->text() == QLatin1String(pszTitle))
                return pAction->menu();
        return nullptr;
    };
    const auto entry = [](QMenu* pMenu, const char* pszText) -> QAction* {
        for (QAction* pAction : pMenu->actions())
            if (pAction->text() == QString::fromUtf8(pszText))
                return pAction;
        return nullptr;
    };
    std::unique_ptr<QMenu> pMenu(window.BuildContextMenu());

    // The seven selection steps reach the model: "Parent" from the Branches 1 generator selects
    // the Trunk generator.
    QMenu* pSelect = submenu(pMenu.get(), "Select");
    ASSERT_NE(pSelect, nullptr);
    ASSERT_EQ(pSelect->actions().size(), 7);
    EXPECT_EQ(pSelect->actions()[0]->text(), QStringLiteral("Parent\tDown"));
    for (QAction* pAction : pSelect->actions())
        EXPECT_TRUE(pAction->isEnabled()) << pAction->text().toStdString();
    CGenerator* pTrunk = nullptr;
    CGenerator* pBranches = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        if (pGenerator->GetName() == "Trunk")
            pTrunk = pGenerator;
        else if (pGenerator->GetName() == "Branches 1")
            pBranches = pGenerator;
    }
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pBranches, nullptr);
    pBranches->SetSelected(true);
    // The menu was built before this generator was selected, so the action must work on the
    // selection at the time it is triggered.
    pSelect->actions()[0]->trigger();
    EXPECT_TRUE(pTrunk->IsSelected());
    EXPECT_FALSE(pBranches->IsSelected());
    model.SetAllSelected(false);
    ASSERT_NE(entry(pMenu.get(), "Cut"), nullptr);
    EXPECT_TRUE(entry(pMenu.get(), "Cut")->isEnabled());

    // Collision quality, then the cluster planes that only a quality above 0 allows.
    QMenu* pCollision = submenu(pMenu.get(), "Collision");
    ASSERT_NE(pCollision, nullptr);
    EXPECT_FALSE(submenu(pCollision, "Cluster plane overlap prevention")->isEnabled());
    entry(pCollision, "Medium quality")->trigger();
    EXPECT_EQ(model.GetCollisionQuality(), 2);
    // The menu is built again to pick up the new quality. This destroys the previous menu with its
    // submenus, so pSelect and pCollision must not be used from here on.
    pMenu.reset(window.BuildContextMenu());
    QMenu* pCluster = submenu(submenu(pMenu.get(), "Collision"), "Cluster plane overlap prevention");
    ASSERT_TRUE(pCluster->isEnabled());
    entry(pCluster, "High")->trigger();
    EXPECT_FLOAT_EQ(model.GetClusterPlaneScale(), 0.8f);

    // A force from the menu: named after its kind, selected, one undo step.
    const size_t uiForces = model.GetForces().size();
    entry(submenu(pMenu.get(), "Add force"), "Magnet")->trigger();
    ASSERT_EQ(model.GetForces().size(), uiForces + 1);
    // A new force is appended, so it is the last one in the list.
    CForceObject* pForce = model.GetForces().back();
    EXPECT_EQ(pForce->GetName(), "Magnet");
    EXPECT_TRUE(pForce->IsSelected());
    ASSERT_FALSE(window.GetUndoStack().empty());
    EXPECT_EQ(window.GetUndoStack().back().m_sDescription, "new force");
}

TEST_F(TreeWindowStateTest, TheViewFollowsTheModelsForcesThroughALoadAndUndo)
{
    const auto registered = [](CTreeWindow& window, const LumDisplayObject* pObject) {
        // Counts instead of just searching, so that an object registered twice fails the test as
        // well.
        const std::vector<LumDisplayObject*>& v = window.Display().GetRegisteredObjects();
        return std::count(v.begin(), v.end(), pObject);
    };
    {
        // The saving window lives in its own scope, so it is gone before the file is loaded into
        // the next one.
        CTreeWindow saved;
        ASSERT_TRUE(saved.Load(SampleModel("two_level_tree.vpm")));
        ASSERT_NE(saved.AddForce(CForceObject::FORCE_MAGNET), nullptr);
        saved.SlotAddCollisionSphere();
        ASSERT_TRUE(saved.Save(PathOf("forces.vpm"), false, false));
    }

    // What the file brings is drawn and picked like what the menu adds, from the first frame on.
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    CTreeWindow window;
    ASSERT_TRUE(window.Load(PathOf("forces.vpm")));
    CTreeModel& model = window.GetModel();
    ASSERT_EQ(model.GetForces().size(), 1u);
    ASSERT_EQ(model.GetCollisionObjects().size(), 1u);
    window.OnInitializeGL();
    window.OnResize(64, 64);
    const auto frame = [&] {
        gl.MakeCurrent();
        window.RenderFrame();
    };
    frame();
    EXPECT_EQ(registered(window, model.GetForces()[0]), 1);
    EXPECT_EQ(registered(window, model.GetCollisionObjects()[0]), 1);
    // Taken after the first frame, so it includes everything the display registers for itself; the
    // checks below compare differences from this number.
    const size_t uiRegistered = window.Display().GetRegisteredObjects().size();

    // Deleted, then restored by the undo as a new object: registered again by the next frame.
    window.SelectAll(false);
    model.GetForces()[0]->SetSelected(true);
    window.DeleteSelection();
    ASSERT_TRUE(model.GetForces().empty());
    // No frame lies in between: deletion has to unregister the object at once, or the view would
    // keep a pointer to a force the model no longer holds.
    EXPECT_EQ(window.Display().GetRegisteredObjects().size(), uiRegistered - 1);
    window.Undo();
    ASSERT_EQ(model.GetForces().size(), 1u);
    frame();
    // Indexed again through the model, because the undo created a new object and the old address
    // is no longer valid.
    EXPECT_EQ(registered(window, model.GetForces()[0]), 1);
    EXPECT_EQ(window.Display().GetRegisteredObjects().size(), uiRegistered);

    // A force the undo takes away again leaves nothing behind in the view.
    ASSERT_NE(window.AddForce(CForceObject::FORCE_TWIST), nullptr);
    EXPECT_EQ(window.Display().GetRegisteredObjects().size(), uiRegistered + 1);
    window.Undo();
    ASSERT_EQ(model.GetForces().size(), 1u);
    // Checked both before and after a frame: the undo itself unregisters the force, and the next
    // frame must not bring it back.
    EXPECT_EQ(window.Display().GetRegisteredObjects().size(), uiRegistered);
    frame();
    EXPECT_EQ(window.Display().GetRegisteredObjects().size(), uiRegistered);
}

TEST_F(TreeWindowStateTest, DeleteIsOneUndoStepAndTheFramesAfterItsUndoDrawTheRestoredBranches)
{
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    CTreeWindow window;
    ASSERT_TRUE(window.Load(SampleModel("two_level_tree.vpm")));
    CTreeModel& model = window.GetModel();
    window.OnInitializeGL();
    window.OnResize(64, 64);
    const auto frame = [&] {
        gl.MakeCurrent();
        window.RenderFrame();
    };
    frame();
    // Counts the entries the render cache visits for level 0; their contents do not matter, only
    // whether there is anything to draw.
    const auto buffers = [](const CGenerator* pGenerator) {
        size_t n = 0;
        pGenerator->GetRenderCache().ForEach(0, [&n](const auto&, const auto&) { ++n; });
        return n;
    };
    const auto walked = [&model](const CGenerator* pGenerator) {
        const std::vector<CGenerator*>& v = model.GetWalkOrder();
        return std::find(v.begin(), v.end(), pGenerator) != v.end();
    };
    ASSERT_NE(window.AddForce(CForceObject::FORCE_MAGNET), nullptr);
    // Taken after the magnet was added, so the force's own undo step is already included and the
    // deletion must add exactly one.
    const size_t uSteps = window.GetUndoStack().size();
    const size_t uGenerators = model.GetGenerators().size();

    // A force and the outermost branches in one selection: one press of Delete, one step.
    window.SelectAll(false);
    model.GetForces().back()->SetSelected(true);
    model.GetGenerators().back()->SetSelected(true);
    window.DeleteSelection();
    // Closes the step before the stack is counted, so that the force and the generator are seen
    // together in one entry.
    window.FinishUndoStep();
    EXPECT_TRUE(model.GetForces().empty());
    EXPECT_EQ(model.GetGenerators().size(), uGenerators - 1);
    ASSERT_EQ(window.GetUndoStack().size(), uSteps + 1);
    EXPECT_EQ(window.GetUndoStack().back().m_sDescription, "object deletion");
    // Draws once without the branches, so what the later frame shows for them has to be made anew
    // after the undo.
    frame();

    // The undo brings both back, and the next frame computes and draws the restored branches
    // (nothing else asks for a compute here).
    window.Undo();
    ASSERT_EQ(model.GetGenerators().size(), uGenerators);
    EXPECT_EQ(model.GetForces().size(), 1u);
    frame();
    // Looked up again, since the deleted generator's pointer cannot be relied on; the restored one
    // is expected at the end of the list.
    CGenerator* pRestored = model.GetGenerators().back();
    EXPECT_TRUE(walked(pRestored));
    // The frame must have carried out the compute that the undo asked for, leaving no request
    // open, and the buffers below show that its result reached the render cache.
    EXPECT_FALSE(model.IsComputeRequested());
    EXPECT_GT(buffers(pRestored), 0u);
}
