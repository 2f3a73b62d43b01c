#pragma once
// The navigation schemes of a 3-D camera: CNavigation holds the state shared by all schemes
// (pivot, steps, extents, the camera's scales), and the standard, trackball and traveler
// schemes turn wheel turns and mouse drags into new camera matrices: orbit, pan and dolly about
// the pivot, framing of a box, re-aiming. A scheme reads the camera's transform matrix and
// hands the new one back (Lum3dCamera::SetFromMatrix); it writes no GL state except in
// DrawPivot.
//
// Matrices are row vectors: rows 0, 1, 2 of a camera matrix are its right, up and backward
// axes, row 3 its position; the camera looks along -(row 2). Rot(axis, a) turns by a degrees
// right-handed; A x B applies A first.
//
// The camera owns its scheme; the scheme keeps a plain pointer to it (never null while moves
// run). Threads: GUI thread only.
#include <cstdint>
#include <memory>

#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumVector.h"

class Lum3dCamera;
class LumMasterXMLInterface;
class LumMouseState;

// Marks a synthetic drag carries in its mouse state (mark byte 0): the capture motion's forced
// rotation and forced pan.
constexpr uint8_t kNavigationForcedRotate = 0x01;
constexpr uint8_t kNavigationForcedPan = 0x02;

// Plain rotation and camera-matrix math of the schemes.
namespace NavigationMath {
// The 3x3 rotation (row-vector convention) by fDegrees about the unit axis.
LumMatrix4 Rot(LumVector3 vecAxis, float fDegrees);
// The rotation part of a matrix (translation row cleared).
LumMatrix4 RotationOf(const LumMatrix4& m);
// Rows 0 to 2 of a matrix.
inline LumVector3 Row(const LumMatrix4& m, int r) { return {m.At(r, 0), m.At(r, 1), m.At(r, 2)}; }
// The upright aim for a backward direction: backward along b, right horizontal, up upward.
LumMatrix4 UprightAim(LumVector3 vecBackward);
// Normalised, or unchanged when the length is 0.
LumVector3 NormalizeOrKeep(LumVector3 v);
// The longest side of a box, 0 for an invalid box.
float LongestSide(const LumBoundingBox& box);
} // namespace NavigationMath

class CNavigation
{
public:
    explicit CNavigation(Lum3dCamera* pCamera);
    virtual ~CNavigation();

    // A new scheme of the same class bound to pCamera, holding a copy of this state.
    virtual std::unique_ptr<CNavigation> Clone(Lum3dCamera* pCamera) const = 0;
    // 0 standard, 1 trackball, 2 traveler.
    virtual int32_t GetType() const = 0;
    // The camera's release hook: nothing.
    virtual void OnRelease() {}
    virtual void OnWheel(LumMouseState& mouse, int16_t nDelta);
    // Sets *pHandled (when given) to true when the event formed a gesture of the scheme.
    virtual void OnDrag(LumMouseState& mouse, float fDx, float fDy, bool* pHandled);
    virtual void FrameBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp);
    void SetPivot(LumVector3 vecPivot) { m_vecPivot = vecPivot; }
    void SetPivotAndUpdate(LumVector3 vecPivot);
    LumVector3 GetPivot() const { return m_vecPivot; }
    void SetFrameMatrix(const LumMatrix4& matrix) { m_matFrame = matrix; }
    const LumMatrix4& GetFrameMatrix() const { return m_matFrame; }
    // Brings the camera in line with the state (nothing here).
    virtual void Update();
    void SetPinPivot(int32_t nPin) { m_nPinPivot = nPin; }
    int32_t GetPinPivot() const { return m_nPinPivot; }
    // The state as child elements of the cursor element.
    void SaveXml(LumMasterXMLInterface& xml) const;
    void LoadXml(LumMasterXMLInterface& xml);
    // A white cross at the pivot (GL; nothing here).
    virtual void DrawPivot(float fSize);
    // Scales the pivot and the camera's translation, then Update.
    void ScaleScene(float fFactor);

    // Everything but the camera pointer (which stays this scheme's own when copying onto
    // another camera's scheme); the frame matrix unless copying onto itself.
    void CopyState(const CNavigation& from);
    void SetScales(float fTranslation, float fRotation)
    {
        m_fCameraTranslationScale = fTranslation;
        m_fCameraRotationScale = fRotation;
    }
    void GetScales(float& fTranslation, float& fRotation) const
    {
        fTranslation = m_fCameraTranslationScale;
        fRotation = m_fCameraRotationScale;
    }

    Lum3dCamera* GetCamera() const { return m_pCamera; }
    float GetTranslationStep() const { return m_fTranslationScale; }
    float GetRotationStep() const { return m_fRotationScale; }
    float GetLongestExtent() const { return m_fLongestExtent; }
    LumVector3 GetCameraToPivot() const { return m_vecCameraToPivot; }
    const LumBoundingBox& GetExtents() const { return m_boxExtents; }

protected:
    // The camera's transform matrix (identity without one).
    LumMatrix4 CameraMatrix() const;
    // Orthonormalises rotation R with the position and gives it to the camera.
    void Apply(const LumMatrix4& rotation, LumVector3 vecPosition);
    // camera-to-pivot = the camera's position - pivot (standard and trackball).
    void StoreCameraToPivot();
    // pivot = position + forward x |camera-to-pivot| (traveler).
    void PlacePivotInFront();
    // Framing steps shared by all schemes: longest extent and steps; answers L.
    float SetStepsFromBox(const LumBoundingBox& box, float fRotation, float fTranslationFactor);
    // The standard and trackball dolly: f x (1 + 0.01 Z s g w) held at 0.001 x longest extent.
    float DollyDistance(float f, float g) const;
    // The pivot move along the forward vector of the standard and trackball Shift-zoom.
    void MovePivotAlongForward(const LumMatrix4& rotation, float f, float g);
    // The pan of the standard and trackball schemes.
    void PanPivot(const LumMatrix4& rotation, float f, float fDx, float fDy);

    LumVector3 m_vecPivot;
    LumBoundingBox m_boxExtents;
    Lum3dCamera* m_pCamera = nullptr;
    float m_fTranslationScale = 1.0f;
    float m_fRotationScale = 0.5f;
    float m_fLongestExtent = 1.0f;
    float m_fCameraTranslationScale = 1.0f;
    float m_fCameraRotationScale = 1.0f;
    LumVector3 m_vecCameraToPivot;
    LumMatrix4 m_matFrame;
    int32_t m_nPinPivot = 0;
};

class CStandardNavigation : public CNavigation
{
public:
    using CNavigation::CNavigation;
    std::unique_ptr<CNavigation> Clone(Lum3dCamera* pCamera) const override;
    int32_t GetType() const override { return 0; }
    void OnWheel(LumMouseState& mouse, int16_t nDelta) override;
    void OnDrag(LumMouseState& mouse, float fDx, float fDy, bool* pHandled) override;
    void FrameBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp) override;
    void Update() override;
    void DrawPivot(float fSize) override;
};

class CTrackballNavigation : public CNavigation
{
public:
    using CNavigation::CNavigation;
    std::unique_ptr<CNavigation> Clone(Lum3dCamera* pCamera) const override;
    int32_t GetType() const override { return 1; }
    void OnWheel(LumMouseState& mouse, int16_t nDelta) override;
    void OnDrag(LumMouseState& mouse, float fDx, float fDy, bool* pHandled) override;
    void FrameBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp) override;
    void Update() override;
    void DrawPivot(float fSize) override;
};

class CTravelerNavigation : public CNavigation
{
public:
    using CNavigation::CNavigation;
    std::unique_ptr<CNavigation> Clone(Lum3dCamera* pCamera) const override;
    int32_t GetType() const override { return 2; }
    void OnWheel(LumMouseState& mouse, int16_t nDelta) override;
    void OnDrag(LumMouseState& mouse, float fDx, float fDy, bool* pHandled) override;
    void FrameBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp) override;
    void Update() override;
};

// A new scheme of the type (0, 1, 2) for the camera; null for any other type.
std::unique_ptr<CNavigation> CreateNavigation(int32_t nType, Lum3dCamera* pCamera);
