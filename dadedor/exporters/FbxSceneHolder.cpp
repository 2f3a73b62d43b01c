/*
 * Creates, frees and forwards to the scene loader kept in a holder. The functions that use a scene
 * test for a null loader first, so they may be called on a holder that was never opened or is
 * already closed.
 */
#include "dadedor/exporters/FbxSceneHolder.h"

namespace
{
constexpr int kViewWidth = 720;
constexpr int kViewHeight = 486;
}  // namespace

void OpenFbxScene(CFbxSceneHolder& holder, const std::string& path, bool bFlag)
{
    // The new loader is complete before the held one is freed.
    holder.m_pLoader = std::make_unique<CFbxSceneLoader>(path, kViewWidth, kViewHeight, bFlag);
}

void CloseFbxScene(CFbxSceneHolder& holder)
{
    holder.m_pLoader.reset();
}

void GetFbxCameraView(CFbxSceneHolder& holder, const char* pszCamera, float& fFieldOfView, float& fAspect,
                      float& fNear, float& fFar)
{
    if (holder.m_pLoader == nullptr)
        return;
    // The camera is chosen first because the values read next are those of the current camera.
    holder.m_pLoader->SetCurrentCamera(pszCamera);
    holder.m_pLoader->GetCameraFrame(fFieldOfView, fAspect, fNear, fFar);
}

bool GetFbxCameraView(CFbxSceneHolder& holder, const char* pszCamera, SFbxCameraView& view)
{
    if (holder.m_pLoader == nullptr)
        return false;
    holder.m_pLoader->SetCurrentCamera(pszCamera);
    return holder.m_pLoader->EvaluateCameraView(view);
}

float ApplyFbxCamera(CFbxSceneHolder& holder)
{
    return holder.m_pLoader != nullptr ? holder.m_pLoader->GetCameraAspect() : -1.0f;
}

void SetFbxSceneFrame(CFbxSceneHolder& holder, int32_t nFrame)
{
    if (holder.m_pLoader != nullptr)
        holder.m_pLoader->SetFrame(nFrame);
}
