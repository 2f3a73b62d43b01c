// The FBX camera view computed without GL: a Blender-made animated camera read from its file,
// the lens, roll, switcher and time rules as one table on scenes made here, and damaged
// camera records.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "dadedor/exporters/FbxSceneLoader.h"
#include "platform/fbx/FbxCameraRecords.h"
#include "platform/fbx/FbxScene.h"
#include "tests/support/TestFixtures.h"

namespace
{
using FbxCameraViewTest = SylvaTest;

// The tests drive one loader in a fixed order: a scene is loaded from a file or handed over
// ready-made, then a stack is selected, a camera named, sometimes a frame set, and the view
// evaluated into a plain struct that the checks read. The evaluation also changes state outside
// that struct: it writes the fitted film size and the animated focal length to the camera object,
// and the loader's own aspect is read after it. The loader keeps the last frame it could form, so
// the sequence of evaluations on one loader matters. Expected values come from the poses Blender
// recorded, from arithmetic on the lens and film, or from the mere demand that numbers be finite.
constexpr double kDegrees = 57.29577951308232;

std::string FbxData(const char* pszName)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/fbx/" + pszName;
}

// Blender's own record of where its cameras stood: "name frame x y z lens" per line.
struct SBlenderPose
{
    std::string m_sCamera;
    int m_nFrame = 0;
    double m_adPosition[3] = {};
    double m_dLens = 0.0;
};

// A file that cannot be opened gives an empty list rather than an error, so the caller has to
// check the count.
std::vector<SBlenderPose> ReadBlenderPoses()
{
    std::vector<SBlenderPose> poses;
    std::ifstream in(FbxData("camera_fixture.txt"));
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        SBlenderPose pose;
        fields >> pose.m_sCamera >> pose.m_nFrame >> pose.m_adPosition[0] >> pose.m_adPosition[1] >>
            pose.m_adPosition[2] >> pose.m_dLens;
        // A blank line, or one with a missing or malformed field, sets the stream's fail state and
        // is dropped. Anything after the lens is ignored.
        if (fields)
            poses.push_back(pose);
    }
    return poses;
}
}  // namespace

// The Blender file (Y up, metres, a key on every frame): both cameras in the file's order, the
// take's span of 100 frames at 24 per second, and at each rendered frame the eye where Blender
// had it (converted to Z up), the focal length's vertical angle over Blender's 36 mm film
// fitted to the 2:1 picture, and the aspect.
TEST_F(FbxCameraViewTest, BlenderCameraFollowsItsAnimation)
{
    CFbxSceneLoader loader(FbxData("camera_fixture.fbx"), 720, 486, false);
    ASSERT_TRUE(loader.LoadFile()) << loader.GetError();
    // The two names below are read by index, so a wrong count has to end the test here.
    ASSERT_EQ(loader.GetCameraNodes().size(), 2u);
    EXPECT_EQ(loader.GetCameraNodes()[0]->GetName(), "CamMove");
    EXPECT_EQ(loader.GetCameraNodes()[1]->GetName(), "CamStill");
    ASSERT_EQ(loader.GetAnimStackNames().size(), 1u);
    ASSERT_TRUE(loader.SelectAnimationStack(0));
    EXPECT_EQ(loader.GetSpanStart(), 0);
    // Times are in ticks, and a frame at 24 per second lasts a 24th of kTicksPerSecond.
    EXPECT_EQ(loader.GetSpanStop(), 100 * fbx::kTicksPerSecond / 24);

    const std::vector<SBlenderPose> poses = ReadBlenderPoses();
    // Without this count an unreadable pose file would leave the loop empty and the test would
    // pass with nothing compared.
    ASSERT_EQ(poses.size(), 4u);
    for (const SBlenderPose& pose : poses)
    {
        ASSERT_TRUE(loader.SetCurrentCamera(pose.m_sCamera.c_str()));
        loader.SetFrame(pose.m_nFrame);
        SFbxCameraView view;
        ASSERT_TRUE(loader.EvaluateCameraView(view));
        const std::string where = pose.m_sCamera + " frame " + std::to_string(pose.m_nFrame);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(view.m_adEye[k], pose.m_adPosition[k], 1e-3) << where;
        EXPECT_FALSE(view.m_bOrthographic);
        EXPECT_NEAR(view.m_dAspect, 2.0, 1e-6) << where;
        // The film is 36 mm wide, so at 2:1 it is 18 mm high and half of it is 9 mm. A 36 mm lens
        // would give 2 * atan(9 / 36), about 28.07 degrees.
        EXPECT_NEAR(view.m_dFieldOfView, 2.0 * std::atan(9.0 / pose.m_dLens) * kDegrees, 1e-3) << where;
        EXPECT_NEAR(view.m_dNear, 0.5, 1e-6) << where;
        EXPECT_NEAR(view.m_dFar, 100.0, 1e-4) << where;
        // Blender aims every camera at the box's middle, (0, 0, 1.5).
        const double adTarget[3] = {-pose.m_adPosition[0], -pose.m_adPosition[1], 1.5 - pose.m_adPosition[2]};
        double adForward[3], dTarget = 0.0, dForward = 0.0, dDot = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            adForward[k] = view.m_adCentre[k] - view.m_adEye[k];
            dTarget += adTarget[k] * adTarget[k];
            dForward += adForward[k] * adForward[k];
            dDot += adTarget[k] * adForward[k];
        }
        // The dot product over the root of the two squared lengths is the cosine of the angle
        // between the directions, so the distance from eye to centre does not matter. The
        // tolerance of 1e-6 allows about 0.08 degrees, and the opposite direction would give -1.
        EXPECT_NEAR(dDot / std::sqrt(dTarget * dForward), 1.0, 1e-6) << where;
        EXPECT_NEAR(loader.GetCameraAspect(), 2.0f, 1e-6f) << where;
    }
}

namespace
{
// A scene with one camera node "Cam" at (0, -10, 0) whose X axis (its view) points along +Y and
// whose Y axis is +Z, looking at its interest, the origin; the camera has the file defaults.
struct SCameraScene
{
    // The raw pointers below refer to objects of this scene. They stay usable after the scene is
    // moved into a loader, but only as long as that loader lives.
    std::unique_ptr<fbx::Scene> m_pScene = std::make_unique<fbx::Scene>();
    fbx::Node* m_pNode = nullptr;
    fbx::Camera* m_pCamera = nullptr;
    fbx::AnimStack* m_pStack = nullptr;
    fbx::AnimLayer* m_pLayer = nullptr;

    SCameraScene()
    {
        m_pNode = m_pScene->Create<fbx::Node>("Cam");
        m_pNode->SetLclTranslation({0.0, -10.0, 0.0});
        // The X turn comes first and takes Y to Z while leaving X alone; the Z turn then takes X
        // to Y and leaves Z alone.
        m_pNode->SetLclRotation({90.0, 0.0, 90.0});
        m_pCamera = m_pScene->Create<fbx::Camera>("Cam");
        m_pCamera->SetFileDefaults();
        // Set after the file defaults, so that the origin is the interest whatever the defaults
        // hold.
        m_pCamera->m_vInterestPosition = {};
        m_pNode->SetNodeAttribute(m_pCamera);
        m_pScene->GetRootNode()->AddChild(m_pNode);
        // There is a take even when nothing is animated, because the tests require selecting stack
        // 0 to succeed.
        m_pStack = m_pScene->CreateInScene<fbx::AnimStack>("Take 001");
        m_pLayer = m_pScene->Create<fbx::AnimLayer>("BaseLayer");
        m_pStack->AddLayer(m_pLayer);
    }

    // A one-key curve on the object's property.
    void Animate(fbx::Object* pObject, const std::string& property, float fValue)
    {
        fbx::AnimCurveNode* pCurveNode = m_pScene->Create<fbx::AnimCurveNode>(property);
        pCurveNode->SetTargetObject(pObject, property);
        fbx::AnimCurve* pCurve = m_pScene->Create<fbx::AnimCurve>("");
        pCurve->AddKey(0, fValue);
        // The same value is the channel's default and its key, so the two cannot disagree.
        pCurveNode->SetChannel("d|" + property, fValue, pCurve);
        // The constructor has already put this layer in the stack, so selecting stack 0 is enough
        // to bring the curve into play.
        m_pLayer->AddCurveNode(pCurveNode);
    }
};

// One row of the table: the setup edits the scene before the loader takes it, and the check runs
// after the evaluation. The check gets the camera as well as the view because some results are
// written to the camera itself.
struct SViewCase
{
    const char* m_pszName;
    std::function<void(SCameraScene&)> m_fnSetup;
    std::function<void(CFbxSceneLoader&, const SFbxCameraView&, const fbx::Camera&)> m_fnCheck;
    // Rows that leave this out view through the fixture's own camera; the switcher rows name the
    // switcher instead.
    const char* m_pszCamera = "Cam";
};

// A tolerance of 0 asks for exact equality, which the row for the kept default frame uses.
void ExpectVector(const double adActual[3], const fbx::Vector3& expected, double dTolerance, const char* pszName)
{
    EXPECT_NEAR(adActual[0], expected.x, dTolerance) << pszName;
    EXPECT_NEAR(adActual[1], expected.y, dTolerance) << pszName;
    EXPECT_NEAR(adActual[2], expected.z, dTolerance) << pszName;
}
}  // namespace

// Lens, aspect, gate fit, depth, switcher, roll and the mends for frames and sizes that cannot
// be used, each on its own small scene, evaluated through the view function.
TEST_F(FbxCameraViewTest, EdgeCases)
{
    namespace c = fbx::camera;
    using L = CFbxSceneLoader;
    using V = SFbxCameraView;
    using C = fbx::Camera;
    // A row sets only what it is about; the rest comes from the file defaults and the fixture's
    // placement.
    const SViewCase cases[] = {
        {"plain frame", [](SCameraScene&) {},
         [](L&, const V& v, const C&) {
             ExpectVector(v.m_adEye, {0.0, -10.0, 0.0}, 1e-9, "eye");
             ExpectVector(v.m_adCentre, {0.0, 0.0, 0.0}, 1e-9, "centre");
             ExpectVector(v.m_adUp, {0.0, 0.0, 1.0}, 1e-9, "up");
         }},
        {"vertical 40 whatever the film",
         [](SCameraScene& s) {
             s.m_pCamera->m_nApertureMode = c::kApertureVertical;
             s.m_pCamera->m_dFieldOfView = 40.0;
             // The odd 3 by 0.5 film would distort the angle if the film's shape entered into it.
             s.m_pCamera->m_dFilmWidth = 3.0;
             s.m_pCamera->m_dFilmHeight = 0.5;
         },
         [](L&, const V& v, const C&) { EXPECT_NEAR(v.m_dFieldOfView, 40.0, 1e-9); }},
        {"horizontal 90, square film",
         [](SCameraScene& s) {
             s.m_pCamera->m_nApertureMode = c::kApertureHorizontal;
             s.m_pCamera->m_dFieldOfView = 90.0;
             s.m_pCamera->m_dFilmWidth = s.m_pCamera->m_dFilmHeight = 1.0;
         },
         [](L&, const V& v, const C&) { EXPECT_NEAR(v.m_dFieldOfView, 90.0, 1e-9); }},
        {"horizontal 90, film 36 x 24",
         [](SCameraScene& s) {
             s.m_pCamera->m_nApertureMode = c::kApertureHorizontal;
             s.m_pCamera->m_dFieldOfView = 90.0;
             // The horizontal angle becomes a vertical one through the film's shape: tan(45) * 24
             // / 36 is 0.6667, whose arctangent is 33.69 degrees, and twice that is 67.38.
             s.m_pCamera->m_dFilmWidth = 36.0;
             s.m_pCamera->m_dFilmHeight = 24.0;
         },
         [](L&, const V& v, const C&) { EXPECT_NEAR(v.m_dFieldOfView, 67.38, 0.005); }},
        {"window size 1920 x 1080",
         [](SCameraScene& s) {
             s.m_pCamera->m_nAspectRatioMode = c::kAspectWindowSize;
             s.m_pCamera->m_dAspectWidth = 1920.0;
             s.m_pCamera->m_dAspectHeight = 1080.0;
         },
         [](L& loader, const V& v, const C&) {
             // The ratio, about 1.778, comes from the camera's two numbers and not from the 720 by
             // 486 given to the loader, which would make about 1.481.
             EXPECT_NEAR(v.m_dAspect, 1920.0 / 1080.0, 1e-9);
             EXPECT_NEAR(loader.GetCameraAspect(), 1920.0f / 1080.0f, 1e-6f);
         }},
        {"aspect mode 7", [](SCameraScene& s) { s.m_pCamera->m_nAspectRatioMode = 7; },
         [](L&, const V& v, const C&) { EXPECT_NEAR(v.m_dAspect, 1.333333, 1e-9); }},
        {"gate fit horizontal at 2:1 writes the height",
         [](SCameraScene& s) {
             s.m_pCamera->m_nAspectRatioMode = c::kAspectFixedRatio;
             s.m_pCamera->m_dAspectWidth = 2.0;
             s.m_pCamera->m_nGateFit = c::kGateFitHorizontal;
             s.m_pCamera->m_dFilmWidth = 36.0;
             s.m_pCamera->m_dFilmHeight = 24.0;
         },
         [](L&, const V& v, const C& camera) {
             // A horizontal fit keeps the width and derives the height from the aspect: 36 / 2 is
             // 18, which replaces the 24 set above.
             EXPECT_NEAR(camera.m_dFilmHeight, 18.0, 1e-9);
             EXPECT_NEAR(camera.m_dFilmWidth, 36.0, 1e-9);
             EXPECT_NEAR(v.m_dAspect, 2.0, 1e-9);
         }},
        {"Z scale 2 doubles near and far",
         [](SCameraScene& s) {
             // X and Y stay at 1, so the doubled depths can only come from the Z scale.
             s.m_pNode->SetLclScaling({1.0, 1.0, 2.0});
             s.m_pCamera->m_dNearPlane = 0.5;
             s.m_pCamera->m_dFarPlane = 300.0;
         },
         [](L&, const V& v, const C&) {
             EXPECT_NEAR(v.m_dNear, 1.0, 1e-9);
             EXPECT_NEAR(v.m_dFar, 600.0, 1e-9);
         }},
        {"switcher 1.9 picks camera node 0",
         [](SCameraScene& s) {
             fbx::Node* pNode = s.m_pScene->Create<fbx::Node>("Camera Switcher");
             auto* pSwitcher = s.m_pScene->Create<fbx::CameraSwitcher>("Camera Switcher");
             pNode->SetNodeAttribute(pSwitcher);
             s.m_pScene->GetRootNode()->AddChild(pNode);
             // The index is cut to a whole number and counts from 1, so 1.9 means 1, the first
             // camera node. Rounding would give 2, and this scene has only one camera.
             s.Animate(pSwitcher, "CameraIndex", 1.9f);
         },
         [](L&, const V& v, const C&) { ExpectVector(v.m_adEye, {0.0, -10.0, 0.0}, 1e-9, "switcher 1.9"); },
         "Camera Switcher"},
        {"switcher 0.5 falls back to the producer",
         [](SCameraScene& s) {
             auto* pSwitcher = s.m_pScene->Create<fbx::CameraSwitcher>("Camera Switcher");
             // Cut to a whole number this is 0, which names no camera node, so the eye expected is
             // a producer camera's, far from the fixture's (0, -10, 0). Unlike in the row above,
             // no node carries the switcher here.
             s.Animate(pSwitcher, "CameraIndex", 0.5f);
         },
         [](L&, const V& v, const C&) { ExpectVector(v.m_adEye, {0.0, -287.5, 71.3}, 1e-9, "switcher 0.5"); },
         "Camera Switcher"},
        {"a target node is the centre; up stays the scene's",
         [](SCameraScene& s) {
             fbx::Node* pTarget = s.m_pScene->Create<fbx::Node>("Target");
             pTarget->SetLclTranslation({3.0, 4.0, 5.0});
             s.m_pScene->GetRootNode()->AddChild(pTarget);
             // The interest is still the origin, so a centre at (3, 4, 5) shows that the target
             // takes precedence. The line of sight now climbs, yet up is not tilted to stand
             // square to it.
             s.m_pNode->SetLookAtTarget(pTarget);
         },
         [](L&, const V& v, const C&) {
             ExpectVector(v.m_adCentre, {3.0, 4.0, 5.0}, 1e-9, "target");
             ExpectVector(v.m_adUp, {0.0, 0.0, 1.0}, 1e-9, "up");
         }},
        {"roll 90 turns up into right", [](SCameraScene& s) { s.Animate(s.m_pCamera, "Roll", 90.0f); },
         [](L&, const V& v, const C&) { ExpectVector(v.m_adUp, {1.0, 0.0, 0.0}, 1e-9, "roll"); }},
        {"animated focal length",
         [](SCameraScene& s) {
             s.m_pCamera->m_nApertureMode = c::kApertureFocalLength;
             // A gate fit could reshape the square film, as in the 2:1 row, and the angle would no
             // longer be a plain 90 degrees.
             s.m_pCamera->m_nGateFit = c::kGateFitNone;
             s.m_pCamera->m_dFilmWidth = s.m_pCamera->m_dFilmHeight = 1.0;
             s.Animate(s.m_pCamera, "FocalLength", 12.7f);
         },
         [](L&, const V& v, const C& camera) {
             // The curve holds single-precision values and 12.7 is not exact in them, hence the
             // wider tolerances here.
             EXPECT_NEAR(camera.m_dFocalLength, 12.7, 1e-5);
             EXPECT_NEAR(v.m_dFieldOfView, 90.0, 1e-4);  // a 25.4 mm film at 12.7 mm
         }},
        // Mends: no frame or size that divides by zero reaches the matrices.
        {"interest at the eye keeps the last good frame",
         [](SCameraScene& s) { s.m_pCamera->m_vInterestPosition = {0.0, -10.0, 0.0}; },
         [](L&, const V& v, const C&) {
             // Eye and interest coincide, so there is no direction to look in. Nothing was
             // evaluated before on this loader, so the frame it falls back on is the one it starts
             // with.
             ExpectVector(v.m_adEye, {0.0, 1.0, 0.0}, 0.0, "default eye");
             ExpectVector(v.m_adCentre, {0.0, 0.0, 0.0}, 0.0, "default centre");
             ExpectVector(v.m_adUp, {0.0, 0.0, 1.0}, 0.0, "default up");
         }},
        {"zero aspect height", [](SCameraScene& s) { s.m_pCamera->m_dAspectHeight = 0.0; },
         [](L& loader, const V& v, const C&) {
             // Both the view and the loader must take the substitute ratio. The next row repeats
             // this with NaN, which is unequal to everything, so a comparison with zero alone
             // would not catch it.
             EXPECT_NEAR(v.m_dAspect, 1.333333, 1e-9);
             EXPECT_NEAR(loader.GetCameraAspect(), 1.333333f, 1e-6f);
         }},
        {"aspect height not a number", [](SCameraScene& s) { s.m_pCamera->m_dAspectHeight = std::nan(""); },
         [](L&, const V& v, const C&) { EXPECT_NEAR(v.m_dAspect, 1.333333, 1e-9); }},
        {"zero film width",
         [](SCameraScene& s) {
             // The settings below all bring the zero width into play: a vertical fit would rewrite
             // it, a horizontal angle is scaled by height over width, and an offset has no width
             // to be measured against.
             s.m_pCamera->m_dFilmWidth = 0.0;
             s.m_pCamera->m_nGateFit = c::kGateFitVertical;
             s.m_pCamera->m_nApertureMode = c::kApertureHorizontal;
             s.m_pCamera->m_dFilmOffsetX = 0.5;
         },
         [](L&, const V& v, const C& camera) {
             EXPECT_EQ(camera.m_dFilmWidth, 0.0);  // left as it is
             // No particular angle is demanded, only one that a projection can use.
             EXPECT_TRUE(std::isfinite(v.m_dFieldOfView) && v.m_dFieldOfView > 0.0) << v.m_dFieldOfView;
             EXPECT_EQ(v.m_dOffsetX, 0.0);
         }},
        {"orthographic, pixel ratio 0.5",
         [](SCameraScene& s) {
             s.m_pCamera->m_eProjection = fbx::ProjectionType::Orthogonal;
             s.m_pCamera->m_dPixelAspectRatio = 0.5;
         },
         [](L& loader, const V& v, const C&) {
             EXPECT_TRUE(v.m_bOrthographic);
             // Half the height is 178 and half the width follows the picture size, 178 * 720 /
             // 486, about 263.7. The pixel ratio of 0.5 has no part in it; it would halve this to
             // about 131.9.
             EXPECT_NEAR(v.m_dOrthoRight, 178.0 * 720.0 / 486.0, 1e-9);
             EXPECT_NEAR(v.m_dOrthoTop, 178.0, 1e-9);
             // An orthographic view reports -1 in place of an aspect.
             EXPECT_EQ(loader.GetCameraAspect(), -1.0f);
             // The fives are markers: a 5 that survives the call shows that the output was left
             // untouched.
             float afOut[4] = {5.0f, 5.0f, 5.0f, 5.0f};
             loader.GetCameraFrame(afOut[0], afOut[1], afOut[2], afOut[3]);
             EXPECT_EQ(afOut[0], 5.0f);
         }},
    };
    for (const SViewCase& row : cases)
    {
        // A new fixture for each row keeps one row's edits, and a loader's kept frame, out of the
        // next.
        SCameraScene fixture;
        row.m_fnSetup(fixture);
        const fbx::Camera& camera = *fixture.m_pCamera;
        // The setup has to be finished by now, since the move leaves the fixture's scene pointer
        // null. The camera reference stays valid because the loader holds the scene until the end
        // of the row.
        CFbxSceneLoader loader(std::move(fixture.m_pScene), 720, 486);
        ASSERT_TRUE(loader.SelectAnimationStack(0)) << row.m_pszName;
        ASSERT_TRUE(loader.SetCurrentCamera(row.m_pszCamera));
        SFbxCameraView view;
        ASSERT_TRUE(loader.EvaluateCameraView(view)) << row.m_pszName;
        // The check functions mostly do not name their row, so the trace adds the name to their
        // failures.
        SCOPED_TRACE(row.m_pszName);
        row.m_fnCheck(loader, view, camera);
    }
}

// A frame that cannot be formed keeps the frame seen before it; time is clamped to the take;
// a stack that does not exist is refused without changing the span.
TEST_F(FbxCameraViewTest, LastGoodFrameAndTime)
{
    SCameraScene fixture;
    fixture.m_pStack->m_bTakeInfo = true;
    // Read while the fixture still owns the scene; after the move below, this pointer chain would
    // start at null.
    fixture.m_pStack->m_nTakeStop = fixture.m_pScene->GetGlobalSettings().GetFrameTime(100.0);
    const int64_t nStop = fixture.m_pStack->m_nTakeStop;
    CFbxSceneLoader loader(std::move(fixture.m_pScene), 720, 486);
    ASSERT_TRUE(loader.SelectAnimationStack(0));
    // The scene has a single stack, so 1 is just past the end.
    EXPECT_FALSE(loader.SelectAnimationStack(1));
    EXPECT_FALSE(loader.SelectAnimationStack(-1));
    EXPECT_EQ(loader.GetSpanStop(), nStop);
    // Frame 1000 lies past the 100-frame take and lands on its stop; frame -5 lands on 0. The 0 is
    // spelled as int64_t because both pairs must have the same type for the list to be deduced.
    for (const auto& c : {std::make_pair(1000, nStop), std::make_pair(-5, int64_t{0})})
    {
        loader.SetFrame(c.first);
        EXPECT_EQ(loader.GetCurrentTime(), c.second) << c.first;
    }

    SFbxCameraView good, view;
    ASSERT_TRUE(loader.SetCurrentCamera("Cam"));
    // This evaluation gives the loader a usable frame to fall back on, and the copy to compare it
    // with.
    ASSERT_TRUE(loader.EvaluateCameraView(good));
    // The top producer camera looks straight down its up axis.
    ASSERT_TRUE(loader.SetCurrentCamera("Producer Top"));
    // With the view direction along the up axis no sideways axis can be formed. The evaluation
    // still reports success and supplies the kept frame.
    ASSERT_TRUE(loader.EvaluateCameraView(view));
    for (int k = 0; k < 3; ++k)
    {
        // Compared exactly, because the frame is expected to be carried over and not computed
        // again.
        EXPECT_EQ(view.m_adEye[k], good.m_adEye[k]);
        EXPECT_EQ(view.m_adCentre[k], good.m_adCentre[k]);
        EXPECT_EQ(view.m_adUp[k], good.m_adUp[k]);
    }
    // Eye, centre and up are carried over, but the projection is the producer camera's own.
    EXPECT_TRUE(view.m_bOrthographic);
}

namespace
{
// A scene as assimp leaves the camera fixture: two camera nodes of the fixture's names.
std::unique_ptr<fbx::Scene> FixtureNodes()
{
    // The records are read into these nodes, so their names have to be the ones the file uses.
    auto pScene = std::make_unique<fbx::Scene>();
    for (const char* pszName : {"CamMove", "CamStill"})
    {
        fbx::Node* pNode = pScene->Create<fbx::Node>(pszName);
        pNode->SetNodeAttribute(pScene->Create<fbx::Camera>(pszName));
        pScene->GetRootNode()->AddChild(pNode);
    }
    return pScene;
}
}  // namespace

// The camera records of damaged bytes (cut at many lengths, or with a byte flipped at many
// places) are read or refused without a fault, and every view formed from what was read is
// finite.
TEST_F(FbxCameraViewTest, DamagedRecordsGiveFiniteViews)
{
    // Binary mode matters: on Windows, text mode would translate line ends and change the bytes.
    std::ifstream in(FbxData("camera_fixture.fbx"), std::ios::binary);
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1000u);
    size_t uiRead = 0, uiCases = 0;
    // A failed ASSERT inside the lambda leaves only the lambda, so the remaining cases still run,
    // and the text in "what" tells which one failed.
    const auto Check = [&](const std::string& damaged, const std::string& what) {
        ++uiCases;
        // Each case reads into new nodes, so a half-finished read cannot leave values behind for
        // the next.
        std::unique_ptr<fbx::Scene> pScene = FixtureNodes();
        // Refusing damaged bytes is a valid outcome; only what was accepted goes on to be
        // evaluated.
        if (!fbx::ReadCameraRecords(damaged, *pScene))
            return;
        ++uiRead;
        CFbxSceneLoader loader(std::move(pScene), 720, 486);
        // The result is ignored on purpose: the nodes come without a stack, and damaged records
        // need not supply one.
        loader.SelectAnimationStack(0);
        for (const char* pszCamera : {"CamMove", "CamStill"})
        {
            loader.SetCurrentCamera(pszCamera);
            // Both ends of the intact file's 100-frame span, and one frame between.
            for (int nFrame : {0, 37, 100})
            {
                loader.SetFrame(nFrame);
                SFbxCameraView view;
                ASSERT_TRUE(loader.EvaluateCameraView(view)) << what;
                for (double d : {view.m_adEye[0], view.m_adEye[1], view.m_adEye[2], view.m_adCentre[0],
                                 view.m_adCentre[1], view.m_adCentre[2], view.m_adUp[0], view.m_adUp[1],
                                 view.m_adUp[2], view.m_dFieldOfView, view.m_dAspect, view.m_dNear, view.m_dFar,
                                 view.m_dOffsetX, view.m_dOffsetY, view.m_dOrthoRight, view.m_dOrthoTop})
                    ASSERT_TRUE(std::isfinite(d)) << what << ", " << pszCamera << " at " << nFrame;
            }
        }
    };
    Check(bytes, "whole");
    // The intact file has to be accepted first; a reader that refused everything would otherwise
    // pass the loops below.
    ASSERT_EQ(uiRead, 1u);
    // The first cut leaves no bytes at all, the next ones 97, 194 and so on.
    for (size_t n = 0; n < bytes.size(); n += 97)
        Check(bytes.substr(0, n), std::to_string(n) + " bytes");
    // Starts at 27, where the first record begins, behind the file header.
    for (size_t at = 27; at < bytes.size(); at += 13)
    {
        std::string damaged = bytes;
        // XOR with a nonzero value changes the byte whatever it was, so no case is the intact file
        // again. The operation yields an int, hence the cast.
        damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
        Check(damaged, "byte " + std::to_string(at) + " flipped");
    }
    // More than the intact file was read, so the finite checks did run on damaged records; the
    // next line makes sure that some damage was refused too.
    EXPECT_GT(uiRead, 1u);
    EXPECT_LT(uiRead, uiCases);
}
