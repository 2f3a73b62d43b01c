#include <gtest/gtest.h>

#include <cmath>

#include "dadedor/exporters/FbxSceneHolder.h"
#include "platform/fbx/FbxScene.h"
#include "platform/fbx/FbxWriter.h"
#include "tests/support/FbxRecordWalker.h"
#include "tests/support/TestFiles.h"

namespace
{
using FbxSceneHolderTest = SylvaFileTest;

// A file with the camera "View" (40 degrees across, 16:9, near 0.5, far 900) and an animation
// of 48 frames at 24 frames per second.
void WriteCameraFile(const std::string& path)
{
    fbx::Scene scene;
    scene.GetGlobalSettings().SetTimeMode(fbx::TimeMode::Frames24);
    fbx::Node* pView = scene.Create<fbx::Node>("View");
    fbx::Camera* pCamera = scene.Create<fbx::Camera>("View");
    pCamera->m_dFieldOfView = 40.0;
    pCamera->m_dAspectWidth = 16.0;
    pCamera->m_dAspectHeight = 9.0;
    pCamera->m_dNearPlane = 0.5;
    pCamera->m_dFarPlane = 900.0;
    pView->SetNodeAttribute(pCamera);
    scene.GetRootNode()->AddChild(pView);
    fbx::AnimStack* pStack = scene.CreateInScene<fbx::AnimStack>("Take 001");
    pStack->m_nLocalStop = 2 * fbx::kTicksPerSecond;
    fbx::AnimLayer* pLayer = scene.Create<fbx::AnimLayer>("BaseLayer");
    pStack->AddLayer(pLayer);
    fbx::AnimCurveNode* pCurveNode = scene.Create<fbx::AnimCurveNode>("T");
    pCurveNode->SetTarget(pView, "Lcl Translation");
    fbx::AnimCurve* pCurve = scene.Create<fbx::AnimCurve>("");
    pCurve->AddKey(0, 0.0f);
    pCurve->AddKey(2 * fbx::kTicksPerSecond, 5.0f);
    pCurveNode->SetChannel("d|X", 0.0, pCurve);
    pCurveNode->SetChannel("d|Y", 0.0, nullptr);
    pCurveNode->SetChannel("d|Z", 0.0, nullptr);
    pLayer->AddCurveNode(pCurveNode);
    std::string bytes;
    ASSERT_TRUE(fbx::WriteBinary(scene, fbx::WriteOptions(), bytes));
    SFbxFile file;
    std::string error;
    EXPECT_TRUE(WalkFbx(bytes, file, error)) << error;
    WriteFileBytes(path, bytes);
}
}  // namespace

// Without a scene: no letterboxing (-1), the caller's view values stay, frames change nothing.
// A loader that failed to load looks through the perspective producer camera.
TEST_F(FbxSceneHolderTest, WithoutASceneNothingHappens)
{
    CFbxSceneHolder holder;
    float afView[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    GetFbxCameraView(holder, "View", afView[0], afView[1], afView[2], afView[3]);
    EXPECT_EQ(afView[0], 1.0f);
    EXPECT_EQ(afView[1], 2.0f);
    EXPECT_EQ(afView[2], 3.0f);
    EXPECT_EQ(afView[3], 4.0f);
    EXPECT_EQ(ApplyFbxCamera(holder), -1.0f);
    SetFbxSceneFrame(holder, 12);
    CloseFbxScene(holder);
    EXPECT_EQ(holder.m_pLoader, nullptr);

    // A file that is missing, or not a scene, leaves an empty loader that answers the same way.
    WriteFileBytes(PathOf("text.fbx"), "not a scene\n");
    for (const char* name : {"missing.fbx", "text.fbx"})
    {
        OpenFbxScene(holder, PathOf(name), false);
        ASSERT_NE(holder.m_pLoader, nullptr);
        EXPECT_FALSE(holder.m_pLoader->LoadFile()) << name;
        EXPECT_EQ(holder.m_pLoader->GetStatus(), CFbxSceneLoader::kUnloaded) << name;
        GetFbxCameraView(holder, "View", afView[0], afView[1], afView[2], afView[3]);
        EXPECT_NEAR(afView[0], 25.115f, 1e-4f) << name;
        EXPECT_NEAR(ApplyFbxCamera(holder), 1.6f, 1e-6f) << name;
        SetFbxSceneFrame(holder, 12);
        EXPECT_EQ(holder.m_pLoader->GetCurrentTime(), 0) << name;
        CloseFbxScene(holder);
    }
}

// With a scene: the named camera's view values (the vertical angle from the horizontal one over
// the film, the aspect), the perspective producer camera for a camera the file lacks, frames
// clamped to the selected animation's span, and one load only.
TEST_F(FbxSceneHolderTest, CameraViewAndFramesOfAScene)
{
    WriteCameraFile(PathOf("camera.fbx"));
    CFbxSceneHolder holder;
    OpenFbxScene(holder, PathOf("camera.fbx"), false);
    ASSERT_EQ(holder.m_pLoader->GetStatus(), CFbxSceneLoader::kOpened);
    ASSERT_TRUE(holder.m_pLoader->LoadFile());
    EXPECT_FALSE(holder.m_pLoader->LoadFile());
    ASSERT_EQ(holder.m_pLoader->GetCameraNodes().size(), 1u);

    EXPECT_NEAR(ApplyFbxCamera(holder), 1.6f, 1e-6f);  // no camera is current yet: the producer's
    float fov = 0.0f, aspect = 0.0f, fNear = 0.0f, fFar = 0.0f;
    GetFbxCameraView(holder, "View", fov, aspect, fNear, fFar);
    // The file's film (0.816 x 0.612 inches, no gate fit) turns the horizontal 40 degrees.
    const double dVertical = 2.0 * std::atan(std::tan(20.0 * M_PI / 180.0) * 0.75) * 180.0 / M_PI;
    EXPECT_NEAR(fov, dVertical, 1e-3);
    EXPECT_NEAR(aspect, 16.0f / 9.0f, 1e-5f);
    EXPECT_NEAR(fNear, 0.5f, 1e-6f);
    EXPECT_NEAR(fFar, 900.0f, 1e-3f);
    EXPECT_NEAR(ApplyFbxCamera(holder), 16.0f / 9.0f, 1e-5f);
    EXPECT_TRUE(holder.m_pLoader->NeedsRedraw());

    float afProducer[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    GetFbxCameraView(holder, "Elsewhere", afProducer[0], afProducer[1], afProducer[2], afProducer[3]);
    EXPECT_NEAR(afProducer[0], 25.115f, 1e-4f);
    EXPECT_NEAR(ApplyFbxCamera(holder), 1.6f, 1e-6f);

    SetFbxSceneFrame(holder, 24);
    EXPECT_EQ(holder.m_pLoader->GetCurrentTime(), 0);  // no stack selected: the span is 0 to 0
    ASSERT_TRUE(holder.m_pLoader->SelectAnimationStack(0));

    struct SCase
    {
        int32_t nFrame;
        int64_t nTime;
    } cases[] = {{-5, 0}, {0, 0}, {24, fbx::kTicksPerSecond}, {48, 2 * fbx::kTicksPerSecond},
                 {100, 2 * fbx::kTicksPerSecond}};
    for (const SCase& c : cases)
    {
        SetFbxSceneFrame(holder, c.nFrame);
        EXPECT_EQ(holder.m_pLoader->GetCurrentTime(), c.nTime) << c.nFrame;
    }
    CloseFbxScene(holder);
    EXPECT_EQ(holder.m_pLoader, nullptr);
}
