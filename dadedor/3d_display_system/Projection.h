#pragma once
// The projections of the 3-D display's panes: how a pane builds its GL projection and
// model-view, draws its ground grid and label, turns its mouse events into camera navigation
// (perspective and camera panes) or into pan, zoom and rubber bands on its 2-D grid (plane
// panes), and saves its state in the view-state XML.
//
// Kinds (GetProjectionType): 0 CPerspective (its own C3dCamera "Perspective Camera"), 1 CXYPlane,
// 2 CXZPlane, 3 CYZPlane, 4 CCamera (a scene camera, not owned), 5 CFbxCamera (a named camera of
// the tree window's FBX camera file; without one, a fixed view from (-30, -30, 30)).
//
// A projection does not own its grid or view record (the display system does). The GL half
// (SetupProjection, CaptureViewMatrices, DrawGrid, DrawOverlay, the screen-space translation's
// unprojections) is ProjectionGl.cpp; everything else needs no GL context.
// Threads: GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumVector.h"

class C3dCamera;
class Lum3dCamera;
class LumDisplayObject;
struct CFbxSceneHolder;
class LumGrid;
class LumMasterXMLInterface;
class LumMouseState;
struct SViewParameters;

// Frustum data that nothing fills or reads yet.
class CFrustumCull
{
public:
    virtual ~CFrustumCull();
    float m_afFrustum[24] = {};
};

class CProjection : public CFrustumCull
{
public:
    CProjection(LumGrid* pGrid, SViewParameters* pView);
    ~CProjection() override;

    // --- GL (ProjectionGl.cpp) ---
    // Loads the pane's projection and model-view and captures them into the view record;
    // the result of CaptureViewMatrices.
    virtual SViewParameters* SetupProjection(bool bFlag) = 0;
    virtual void DrawGrid();
    // The pane label in pixel space (when bDrawLabel), then the label viewport is read.
    virtual void DrawOverlay(bool bCurrentPane, const uint8_t* pLabelRecord, bool bDrawLabel);
    // The label's colour over a background: dark blue (current pane) or dark grey on a light
    // background; on a dark one (luminance below 0.5) light blue or light grey, so the label
    // stays readable.
    static void GetLabelColor(bool bCurrentPane, const float afBackground[3], float afOut[4]);
    // Fills the view record from the GL matrices and viewport; null (value kept) when the
    // pixel size cannot be measured.
    SViewParameters* CaptureViewMatrices(bool bFlag);

    virtual std::string GetLabel() = 0;
    virtual int32_t GetProjectionType() const = 0;
    virtual LumDisplayObject* GetCamera() { return nullptr; }
    virtual void CopyCamera() {}
    virtual void PasteCamera() {}
    virtual void ResetCamera() {}
    virtual bool CanCopyCamera() { return false; }
    virtual bool CanPasteCamera() { return false; }
    virtual bool CanResetCamera() { return false; }
    virtual void SetSceneExtents(const LumBoundingBox& box) { m_boxExtents = box; }
    const LumBoundingBox& GetSceneExtents() const { return m_boxExtents; }
    virtual void ZoomAll(LumVector3 vecRight, LumVector3 vecUp, float fScale) {}
    virtual void ZoomBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp, float fScale) {}
    int32_t GetLabelWidth() const { return m_nLabelWidth; }
    virtual bool GetSelectionBox(LumBoundingBox& box) { return false; }
    virtual void OnObjectRemoved(LumDisplayObject* pObject) {}
    // Capture motion; true asks for a redraw.
    virtual bool Animate();
    virtual bool OnLeftButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate, bool bHandDrawing);
    virtual bool OnLeftButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate);
    virtual bool OnMiddleButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate);
    virtual bool OnMiddleButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate);
    virtual bool OnMouseMove(int32_t nX, int32_t nY, int32_t nDx, int32_t nDy, LumMouseState& mouse, bool bNavigate,
                             bool* pHandled);
    virtual bool OnMouseWheel(int32_t nX, int32_t nY, int32_t nDelta, LumMouseState& mouse, bool bNavigate);
    // More than 3 pixels from the press in x or y.
    bool IsDragBeyondThreshold() const;
    // Stores the size and the aspect ratio (1 for a height of 0).
    virtual void SetSize(uint32_t uiWidth, uint32_t uiHeight);
    void SetMousePosition(int32_t nX, int32_t nY);
    virtual void SaveXml(LumMasterXMLInterface& xml);
    virtual bool LoadXml(LumMasterXMLInterface& xml);
    virtual void ScaleScene(float fFactor) {}
    virtual void SetCameraName(const std::string& name) {}
    // -1: no fixed aspect.
    virtual float GetCameraAspectRatio() { return -1.0f; }
    virtual void FocusOn(LumVector3 vecPoint) {}
    virtual void ApplyCaptureMotion(float fLeftDx, float fLeftDy, float fMiddleDx, float fMiddleDy) {}
    void SetCaptureMotion(bool bEnabled, float fLeftX, float fLeftY, float fMiddleX, float fMiddleY);

    LumGrid* GetGrid() const { return m_pGrid; }
    SViewParameters* GetView() const { return m_pView; }
    void SetDragScale(float fScale) { m_fDragScale = fScale; }
    bool GetShowBackground() const { return m_bShowBackground; }
    void SetShowBackground(bool bShow) { m_bShowBackground = bShow; }
    bool IsLeftButtonDown() const { return m_bLeftButtonDown; }
    bool IsMiddleButtonDown() const { return m_bMiddleButtonDown; }
    void GetMousePosition(int32_t& nX, int32_t& nY) const
    {
        nX = m_nMouseX;
        nY = m_nMouseY;
    }
    float GetAspectRatio() const { return m_fAspectRatio; }
    uint32_t GetWidth() const { return m_uiWidth; }
    uint32_t GetHeight() const { return m_uiHeight; }

    // The letterbox offset of the pane being drawn (process-wide; pick positions are
    // corrected by it).
    static void SetLetterboxOffset(int32_t nX, int32_t nY);
    static void GetLetterboxOffset(int32_t& nX, int32_t& nY);

protected:
    LumGrid* m_pGrid;
    SViewParameters* m_pView;
    bool m_bLeftButtonDown = false;
    bool m_bMiddleButtonDown = false;
    int32_t m_nMouseX = 0, m_nMouseY = 0;
    int32_t m_nPressX = 0, m_nPressY = 0;
    float m_fAspectRatio = 1.0f;
    uint32_t m_uiWidth = 0, m_uiHeight = 0;
    LumBoundingBox m_boxExtents{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    bool m_bSelectionReady = false;
    float m_fDragScale = 1.0f;
    int32_t m_nLabelWidth = 0;
    bool m_bShowBackground = true;
    bool m_bCaptureEnabled = false;
    float m_afCaptureRates[4] = {0, 0, 0, 0};
    float m_fCaptureLastTime = -1.0f;
};

class CPerspective : public CProjection
{
public:
    CPerspective(LumGrid* pGrid, SViewParameters* pView);
    ~CPerspective() override;

    SViewParameters* SetupProjection(bool bFlag) override;
    void DrawGrid() override;
    std::string GetLabel() override { return "perspective"; }
    int32_t GetProjectionType() const override { return 0; }
    LumDisplayObject* GetCamera() override;
    void CopyCamera() override;
    void PasteCamera() override;
    void ResetCamera() override;
    bool CanCopyCamera() override { return true; }
    bool CanPasteCamera() override;
    bool CanResetCamera() override { return m_bResetAvailable; }
    void ZoomAll(LumVector3 vecRight, LumVector3 vecUp, float fScale) override;
    void ZoomBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp, float fScale) override;
    bool Animate() override;
    bool OnLeftButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate, bool bHandDrawing) override;
    bool OnLeftButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMiddleButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMiddleButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMouseMove(int32_t nX, int32_t nY, int32_t nDx, int32_t nDy, LumMouseState& mouse, bool bNavigate,
                     bool* pHandled) override;
    bool OnMouseWheel(int32_t nX, int32_t nY, int32_t nDelta, LumMouseState& mouse, bool bNavigate) override;
    void SaveXml(LumMasterXMLInterface& xml) override;
    bool LoadXml(LumMasterXMLInterface& xml) override;
    void ScaleScene(float fFactor) override;
    void FocusOn(LumVector3 vecPoint) override;
    void ApplyCaptureMotion(float fLeftDx, float fLeftDy, float fMiddleDx, float fMiddleDy) override;

    C3dCamera* GetPerspectiveCamera() const { return m_pCamera.get(); }
    bool IsFocusRunning() const { return m_fFocusStart >= 0.0f; }

private:
    std::unique_ptr<C3dCamera> m_pCamera;
    LumMatrix4 m_matReset;
    LumVector3 m_vecResetPivot;
    bool m_bResetAvailable = false;
    LumVector3 m_vecFocusStartPivot;
    LumVector3 m_vecFocusTarget;
    float m_fFocusStart = -1.0f;
    float m_fFocusEnd = -1.0f;
};

// A plane view: two world axes on the view's x and y, one free axis.
class COrthoProjection : public CProjection
{
public:
    COrthoProjection(LumGrid* pGrid, SViewParameters* pView, int nFirstAxis, int nSecondAxis, int nFreeAxis);

    SViewParameters* SetupProjection(bool bFlag) override;
    void DrawOverlay(bool bCurrentPane, const uint8_t* pLabelRecord, bool bDrawLabel) override;
    void SetSceneExtents(const LumBoundingBox& box) override;
    void ZoomAll(LumVector3 vecRight, LumVector3 vecUp, float fScale) override;
    void ZoomBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp, float fScale) override;
    bool GetSelectionBox(LumBoundingBox& box) override;
    void SetSize(uint32_t uiWidth, uint32_t uiHeight) override;
    bool OnLeftButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate, bool bHandDrawing) override;
    bool OnLeftButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMiddleButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMiddleButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMouseMove(int32_t nX, int32_t nY, int32_t nDx, int32_t nDy, LumMouseState& mouse, bool bNavigate,
                     bool* pHandled) override;
    bool OnMouseWheel(int32_t nX, int32_t nY, int32_t nDelta, LumMouseState& mouse, bool bNavigate) override;

    float GetDepthRange() const { return m_fDepthRange; }

protected:
    // The plane's model-view rotation after the grid set the projection (GL).
    virtual void RotateModelView() {}

    int m_nFirstAxis, m_nSecondAxis, m_nFreeAxis;
    float m_afPress[2] = {0, 0};
    float m_afRelease[2] = {0, 0};
    float m_afCurrent[2] = {0, 0};
    float m_fDepthRange = 0.0f;
};

class CXYPlane : public COrthoProjection
{
public:
    CXYPlane(LumGrid* pGrid, SViewParameters* pView) : COrthoProjection(pGrid, pView, 0, 1, 2) {}
    std::string GetLabel() override { return "xy plane"; }
    int32_t GetProjectionType() const override { return 1; }
};

class CXZPlane : public COrthoProjection
{
public:
    CXZPlane(LumGrid* pGrid, SViewParameters* pView) : COrthoProjection(pGrid, pView, 0, 2, 1) {}
    std::string GetLabel() override { return "xz plane"; }
    int32_t GetProjectionType() const override { return 2; }

protected:
    void RotateModelView() override;
};

class CYZPlane : public COrthoProjection
{
public:
    CYZPlane(LumGrid* pGrid, SViewParameters* pView) : COrthoProjection(pGrid, pView, 1, 2, 0) {}
    std::string GetLabel() override { return "yz plane"; }
    int32_t GetProjectionType() const override { return 3; }

protected:
    void RotateModelView() override;
};

class CCamera : public CProjection
{
public:
    // pCamera may be null (a pane rebuilt from the view state resolves its index later).
    CCamera(LumGrid* pGrid, SViewParameters* pView, Lum3dCamera* pCamera);

    SViewParameters* SetupProjection(bool bFlag) override;
    void DrawGrid() override;
    std::string GetLabel() override;
    int32_t GetProjectionType() const override { return 4; }
    LumDisplayObject* GetCamera() override;
    void ZoomAll(LumVector3 vecRight, LumVector3 vecUp, float fScale) override;
    void ZoomBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp, float fScale) override;
    void OnObjectRemoved(LumDisplayObject* pObject) override;
    bool Animate() override;
    bool OnLeftButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate, bool bHandDrawing) override;
    bool OnLeftButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMiddleButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMiddleButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMouseMove(int32_t nX, int32_t nY, int32_t nDx, int32_t nDy, LumMouseState& mouse, bool bNavigate,
                     bool* pHandled) override;
    bool OnMouseWheel(int32_t nX, int32_t nY, int32_t nDelta, LumMouseState& mouse, bool bNavigate) override;
    void SaveXml(LumMasterXMLInterface& xml) override;
    bool LoadXml(LumMasterXMLInterface& xml) override;

    // The list a loaded camera index is resolved against (the display system's scene-camera
    // list; the process-wide list of the application services is always empty). Not owned.
    void SetCameraList(const std::vector<Lum3dCamera*>* pList) { m_pCameraList = pList; }
    // Takes the pending index from the list when it is in range.
    void ResolveCameraIndex();
    int32_t GetCameraIndex() const { return m_nCameraIndex; }
    Lum3dCamera* GetSceneCamera() const { return m_pCamera; }

private:
    // A C3dCamera in state "Normal".
    C3dCamera* NavigableCamera() const;

    Lum3dCamera* m_pCamera;
    int32_t m_nCameraIndex = -1;
    const std::vector<Lum3dCamera*>* m_pCameraList = nullptr;
};

class CFbxCamera : public CProjection
{
public:
    CFbxCamera(LumGrid* pGrid, SViewParameters* pView);

    SViewParameters* SetupProjection(bool bFlag) override;
    std::string GetLabel() override { return m_sCameraName.empty() ? "FbxCamera" : m_sCameraName; }
    int32_t GetProjectionType() const override { return 5; }
    bool OnLeftButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate, bool bHandDrawing) override;
    bool OnLeftButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMiddleButtonDown(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMiddleButtonUp(int32_t nX, int32_t nY, LumMouseState& mouse, bool bNavigate) override;
    bool OnMouseMove(int32_t nX, int32_t nY, int32_t nDx, int32_t nDy, LumMouseState& mouse, bool bNavigate,
                     bool* pHandled) override;
    bool OnMouseWheel(int32_t nX, int32_t nY, int32_t nDelta, LumMouseState& mouse, bool bNavigate) override;
    void SaveXml(LumMasterXMLInterface& xml) override;
    bool LoadXml(LumMasterXMLInterface& xml) override;
    void SetCameraName(const std::string& name) override { m_sCameraName = name; }
    const std::string& GetCameraName() const { return m_sCameraName; }

    // The current camera's width over height; -1 without a camera file.
    float GetCameraAspectRatio() override;

    // The current tree window's camera scene, or null when it has no camera file. The shell
    // sets the lookup; without one there is no scene.
    using FSceneLookup = CFbxSceneHolder* (*)();
    static void SetSceneLookup(FSceneLookup fnLookup);
    static CFbxSceneHolder* CameraScene();
    static bool HasCameraFile() { return CameraScene() != nullptr; }

private:
    std::string m_sCameraName;
};

// Drags the selected objects in the screen plane through the anchor point under the mouse.
struct SScreenSpaceTarget
{
    LumDisplayObject* m_pObject = nullptr;
    LumVector3 m_vecStart;
};

class CScreenSpaceTranslation
{
public:
    // The anchor from the pixel at the window depth (GL unprojection); a failed unprojection
    // cancels. One undo step "screen space translation" per target.
    void Begin(const SViewParameters& view, int32_t nX, int32_t nY, float fDepth,
               const std::vector<LumDisplayObject*>& objects);
    void Drag(const SViewParameters& view, int32_t nX, int32_t nY);
    void Clear() { m_vTargets.clear(); }
    void Cancel()
    {
        m_bActive = false;
        m_vTargets.clear();
    }
    bool IsActive() const { return m_bActive && !m_vTargets.empty(); }
    bool HasMoved() const { return m_bMoved; }
    const std::vector<SScreenSpaceTarget>& GetTargets() const { return m_vTargets; }

private:
    std::vector<SScreenSpaceTarget> m_vTargets;
    bool m_bActive = false;
    bool m_bMoved = false;
    LumVector3 m_vecAnchor;
    float m_afPlane[4] = {0, 0, 1, 0};
};
