#pragma once
// The abstract base of cameras: a scene-graph display object with a transform that a 3-D view
// looks through. It fixes the operations through which a view's projection and navigation talk
// to a camera and gives each a do-nothing default, so that a concrete camera overrides only what
// it uses; SetupView alone must be provided.
// Threads: GUI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumNavigationFlags.h"

class LumMouseState;
class LumProperty;
struct SViewParameters;

class Lum3dCamera : public LumDisplayObject
{
public:
    // Projection type 0 (perspective).
    Lum3dCamera();
    ~Lum3dCamera() override;

    // The GL colour of the camera's icon: (0.9, 0.8, 1, 1), or (1, 1, 0, 1) while selected.
    void ApplyIconColor() override;

    // Places the camera from the matrix: the matrix is copied into the transform, then the
    // scale (when the camera has scale properties and the matrix gives one, see
    // ComputeCameraPlacement), the translation and the rotation are written to the transform
    // properties, and UpdateFrame(false) follows. Nothing happens to a camera that is not
    // transformable. A matrix with an element that is not finite is refused (false) and the
    // camera stays as it was.
    bool SetFromMatrix(const LumMatrix4& matrix);

    // --- operations added here, in order ---
    // Fills the pane's view record.
    virtual void SetupView(SViewParameters& view) = 0;
    // 0 normal, 1 frozen, 2 locked; a projection frames boxes through the camera only at 0.
    virtual int32_t GetFrozenState();
    virtual void CopyFrom(LumDisplayObject* pOther);
    // 0 perspective, 1 orthographic.
    virtual int32_t GetProjectionType();
    virtual void SetProjectionType(int32_t nType);
    virtual void ResetMotion();
    virtual void OnMouseWheel(LumMouseState& mouse, int32_t nDelta);
    virtual void OnMouseMove(LumMouseState& mouse, float fDx, float fDy);
    // afBox: minimum x, y, z, then maximum x, y, z; fScale scales the half-extents.
    virtual void ZoomToBox(const float afBox[6], LumVector3 vecDirection, LumVector3 vecUp, float fScale);
    // Appends the camera's navigation properties (nothing here).
    virtual void GetNavigationProperties(std::vector<LumProperty*>& vProperties);
    // Null here.
    virtual LumDisplayObject* GetFocalTarget();
    // Null here.
    virtual LumDisplayObject* PivotOnParent();
    // Null here.
    virtual LumProperty* GetNavigationTypeProperty();
    // Half the side of the square the pane's 2-D grid shows: 10 here.
    virtual float GetGridHalfSize();

private:
    struct Lum3dCameraDef;
    std::unique_ptr<Lum3dCameraDef> m_pCameraDef;
};
