#pragma once
// C3dCamera: the scene-graph camera that a perspective pane owns and looks through (and that a
// camera pane may look through). Its properties ("Projection type", "Navigation type", "Field
// of view", "Frozen" and the others) are edited in the property bar; it owns exactly one
// navigation scheme, replaced (state copied) when "Navigation type" changes; it zooms by moving
// or by changing the field of view, frames boxes, scales with the scene and saves its
// "Special_Camera_Attributes".
//
// Its transform matrix is camera-to-world, looking along local -Z with +Y up.
// Threads: GUI thread only.
#include <cstdint>
#include <memory>

#include "dadedor/3d_camera/Navigation.h"
#include "lumcommon_source/gl/Lum3dCamera.h"

class C3dCamera : public Lum3dCamera
{
public:
    // Named "Camera", standard navigation, the twelve properties and the three transform
    // groups, an empty box at the origin.
    C3dCamera();
    ~C3dCamera() override;

    LumColorRGBA GetIconColor() const override;
    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Camera"; }
    // The navigation's state as children of the cursor element.
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    // Calculate.
    void Update() override;
    void OnActionProperty(LumProperty* pProperty) override;
    std::string GetPropertyDescription(LumProperty* pProperty) override;
    bool IsActionProperty(LumProperty* pProperty) override;
    bool Supports3dRendering() const override { return true; }
    bool IsIncludedInBounds() const override { return false; }
    void Render(int, bool, const SViewParameters*, int) override {}
    void RenderBoundingBox(int, bool) override {}

    // --- camera operations ---
    void SetupView(SViewParameters& view) override;
    // "Frozen": 0 normal, 1 frozen, 2 locked.
    int32_t GetFrozenState() override;
    int32_t GetState() { return GetFrozenState(); }
    // From another C3dCamera: a clone of its navigation, its scales, state "Normal".
    void CopyFrom(LumDisplayObject* pOther) override;
    void OnMouseWheel(LumMouseState& mouse, int32_t nDelta) override;
    void OnMouseMove(LumMouseState& mouse, float fDx, float fDy) override;
    void ZoomToBox(const float afBox[6], LumVector3 vecRight, LumVector3 vecUp, float fScale) override;
    LumProperty* GetNavigationTypeProperty() override { return m_pNavigationType; }
    float GetGridHalfSize() override;

    void OnRelease();
    void OnWheel(LumMouseState& mouse, int16_t nDelta);
    // pHandled may be null.
    void OnDrag(LumMouseState& mouse, float fDx, float fDy, bool* pHandled);
    void FrameBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp, float fScale);
    // The pivot to the parent's box centre, then the navigation's Update; nothing without a
    // parent.
    void FrameTarget();
    // Writes the "Special_Camera_Attributes" child of the cursor element.
    void SaveCameraAttributes(LumMasterXMLInterface& xml);
    // Reads it back. False, with an error message, when the element is missing or its matrix
    // is not finite or singular (the camera keeps its placement then).
    bool LoadCameraAttributes(LumMasterXMLInterface& xml);
    void ScaleScene(float fFactor);
    CNavigation* GetNavigation() const { return m_pNavigation.get(); }

    // The property values.
    float GetFieldOfView();
    float GetTranslationScale();
    float GetRotationScale();
    LumProperty* FindCameraProperty(const char* pszName) const;

    // The field of view stays below a half turn (gluPerspective turns inside out at 180).
    static constexpr float kMaxFieldOfView = 179.0f;

private:
    // k and r of the field-of-view zoom.
    static float ZoomKeyFactor();
    void SetFieldOfView(float fDegrees);
    void HandOverScales();

    LumProperty* m_pProjectionType = nullptr;
    LumProperty* m_pNavigationType = nullptr;
    LumProperty* m_pTranslationScale = nullptr;
    LumProperty* m_pRotationScale = nullptr;
    LumProperty* m_pGridSize = nullptr;
    LumProperty* m_pState = nullptr;
    LumProperty* m_pColor = nullptr;
    LumProperty* m_pFieldOfView = nullptr;
    LumProperty* m_pIconSizeScale = nullptr;
    LumProperty* m_pTarget = nullptr;
    LumProperty* m_pZoomHandling = nullptr;
    LumProperty* m_pLookAtFocalPoint = nullptr;
    int32_t m_nCurrentNavigationType = 0;
    std::unique_ptr<CNavigation> m_pNavigation;
};
