// FBX viewport camera: one camera animated over 1,000 frames (a key per frame on its
// translation, rotation and focal length), evaluated at successive frames as the timeline
// plays. Reports camera evaluations per second (time set, animation evaluated, view formed).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "dadedor/exporters/FbxSceneLoader.h"
#include "platform/fbx/FbxScene.h"

namespace {

// Index of the last frame, not a count: keys run from 0 through 1000, so a curve holds 1001 of
// them.
constexpr int kFrames = 1000;

std::unique_ptr<fbx::Scene> AnimatedCameraScene()
{
    auto pScene = std::make_unique<fbx::Scene>();
    fbx::GlobalSettings& settings = pScene->GetGlobalSettings();
    settings.SetTimeMode(fbx::TimeMode::Frames24);
    fbx::Node* pNode = pScene->Create<fbx::Node>("Orbit");
    fbx::Camera* pCamera = pScene->Create<fbx::Camera>("Orbit");
    pCamera->SetFileDefaults();
    pCamera->m_nApertureMode = fbx::camera::kApertureFocalLength;
    pCamera->m_nGateFit = fbx::camera::kGateFitHorizontal;
    pNode->SetNodeAttribute(pCamera);
    pNode->SetFileTransform({});
    pScene->GetRootNode()->AddChild(pNode);
    fbx::AnimStack* pStack = pScene->CreateInScene<fbx::AnimStack>("Take 001");
    pStack->m_bTakeInfo = true;
    pStack->m_nTakeStop = settings.GetFrameTime(kFrames);
    fbx::AnimLayer* pLayer = pScene->Create<fbx::AnimLayer>("BaseLayer");
    pStack->AddLayer(pLayer);
    // Samples fn at the frame numbers into a new curve, hangs it on a new curve node for the
    // property and returns that node, so the caller can attach further channels. fn is a plain
    // function pointer, so the lambdas passed in cannot capture.
    const auto Channel = [&](fbx::Object* pTarget, const char* pszProperty, const char* pszChannel,
                             double (*fn)(double)) {
        fbx::AnimCurveNode* pCurveNode = pScene->Create<fbx::AnimCurveNode>(pszProperty);
        pCurveNode->SetTargetObject(pTarget, pszProperty);
        fbx::AnimCurve* pCurve = pScene->Create<fbx::AnimCurve>("");
        for (int f = 0; f <= kFrames; ++f)
            pCurve->AddKey(settings.GetFrameTime(f), static_cast<float>(fn(f)));
        pCurveNode->SetChannel(pszChannel, fn(0), pCurve);
        pLayer->AddCurveNode(pCurveNode);
        return pCurveNode;
    };
    // Circle of radius 500: 0.00628 radians per frame gives 6.28 at frame 1000, almost a full
    // turn, so the jump back to frame 0 is tiny. Frame 250 is at 1.57 radians, about (0.4, 500).
    fbx::AnimCurveNode* pTranslation =
        Channel(pNode, "Lcl Translation", "d|X", [](double f) { return 500.0 * std::cos(f * 0.00628); });
    // Y is keyed by hand because another Channel call would create a second curve node for the
    // translation instead of adding to this one.
    fbx::AnimCurve* pY = pScene->Create<fbx::AnimCurve>("");
    for (int f = 0; f <= kFrames; ++f)
        pY->AddKey(settings.GetFrameTime(f), static_cast<float>(500.0 * std::sin(f * 0.00628)));
    pTranslation->SetChannel("d|Y", 0.0, pY);
    // Turns 0.36 degrees per frame, from 180 to 540, which keeps pace with the orbit.
    Channel(pNode, "Lcl Rotation", "d|Z", [](double f) { return 180.0 + f * 0.36; });
    Channel(pCamera, "FocalLength", "d|FocalLength", [](double f) { return 30.0 + f * 0.02; });
    return pScene;
}

void BM_EvaluateAnimatedCamera(benchmark::State& state)
{
    CFbxSceneLoader loader(AnimatedCameraScene(), 720, 486);
    if (!loader.SelectAnimationStack(0) || !loader.SetCurrentCamera("Orbit"))
    {
        state.SkipWithError("the animated camera could not be selected");
        return;
    }
    int nFrame = 0;
    SFbxCameraView view;
    for (auto _ : state)
    {
        loader.SetFrame(nFrame);
        loader.EvaluateCameraView(view);
        benchmark::DoNotOptimize(view.m_adEye[0]);
        // Wraps after frame 1000, the last key, so playback stays within the keyed range however
        // many iterations run.
        nFrame = nFrame == kFrames ? 0 : nFrame + 1;
    }
    // One evaluation per iteration: the flag multiplies the 1.0 by the iteration count and divides
    // by the elapsed time.
    state.counters["evaluations/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_EvaluateAnimatedCamera)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
