#pragma once
// The FBX scene holder: at most one loaded FBX scene (CFbxSceneLoader) and five small operations
// on it that do nothing, or give a fixed answer, when no scene is held. The asset library keeps
// a holder for one mesh load; a tree window keeps one for its camera file.
//
// The owner keeps the holder; OpenFbxScene and CloseFbxScene stand for its construction and
// destruction (the loader is freed with the holder in any case). One thread per holder.
#include <cstdint>
#include <memory>
#include <string>

#include "dadedor/exporters/FbxSceneLoader.h"

struct CFbxSceneHolder
{
    std::unique_ptr<CFbxSceneLoader> m_pLoader;  // the scene; null when none is held
};

// Puts a new loader for the path into the holder (view 720 x 486 pixels, the flag passed on),
// replacing a held one. The file is not read yet: CFbxSceneLoader::LoadFile is the caller's
// next step.
void OpenFbxScene(CFbxSceneHolder& holder, const std::string& path, bool bFlag);
// Frees the held loader, if any.
void CloseFbxScene(CFbxSceneHolder& holder);
// With a scene: makes the named camera current and writes its vertical field of view
// (degrees), width over height, near and far distances at the current time (a name that no
// camera has looks through the perspective producer camera). Without a scene, or for an
// orthographic camera, the four values stay as they were.
void GetFbxCameraView(CFbxSceneHolder& holder, const char* pszCamera, float& fFieldOfView, float& fAspect,
                      float& fNear, float& fFar);
// With a scene: makes the named camera current and fills the whole view
// (CFbxSceneLoader::EvaluateCameraView); false, the view untouched, without a scene.
bool GetFbxCameraView(CFbxSceneHolder& holder, const char* pszCamera, SFbxCameraView& view);
// With a scene: the width over height of the active camera's picture, -1 for an orthographic
// camera. Without a scene: -1.
float ApplyFbxCamera(CFbxSceneHolder& holder);
// With a scene: moves its current time to the frame, clamped to the scene's start and stop.
// Without a scene: nothing.
void SetFbxSceneFrame(CFbxSceneHolder& holder, int32_t nFrame);
