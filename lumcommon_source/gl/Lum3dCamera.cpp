/*
 * Supplies the camera base's default behaviour: a stored projection type, icon colours, navigation
 * operations that do nothing, and placement from a matrix. SetFromMatrix is the one operation with
 * several steps: it decomposes the matrix, writes the transform and then updates the frame.
 */
#include "lumcommon_source/gl/Lum3dCamera.h"

#include <GL/glew.h>

#include "lumcommon_source/LumCameraPlacement.h"

struct Lum3dCamera::Lum3dCameraDef
{
    explicit Lum3dCameraDef(Lum3dCamera& owner) : m_owner(owner) {}

    Lum3dCamera& m_owner;
    int32_t m_nProjectionType = 0;
};

Lum3dCamera::Lum3dCamera() : m_pCameraDef(std::make_unique<Lum3dCameraDef>(*this)) {}

// Defined here because destroying the unique_ptr needs the complete Lum3dCameraDef, which the
// header only declares.
Lum3dCamera::~Lum3dCamera() = default;

void Lum3dCamera::ApplyIconColor()
{
    if (IsSelected())
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    else
        glColor4f(0.9f, 0.8f, 1.0f, 1.0f);
}

bool Lum3dCamera::SetFromMatrix(const LumMatrix4& matrix)
{
    SLumCameraPlacement placement;
    // Decomposing comes before any write, so a refused matrix leaves the camera untouched.
    if (!ComputeCameraPlacement(matrix, placement))
        return false;
    LumMatrix4* pStorage = GetMatrixStorage();
    // Having no matrix storage is not a failure: the answer is true although nothing was placed.
    if (pStorage == nullptr)
        return true;
    *pStorage = matrix;
    if (HasScaleGroup() && placement.m_bHasScale)
    {
        SetScale(placement.m_vecScale);
        GetTransformProperty(SCALE_UNIFORM)->SetFloat(placement.m_fUniform);
    }
    SetTranslation(placement.m_vecTranslation);
    SetRotation(placement.m_rotation);
    // Runs last, once the matrix and all transform properties have their new values.
    UpdateFrame(false);
    return true;
}

int32_t Lum3dCamera::GetFrozenState() { return 0; }
void Lum3dCamera::CopyFrom(LumDisplayObject*) {}
int32_t Lum3dCamera::GetProjectionType() { return m_pCameraDef->m_nProjectionType; }
void Lum3dCamera::SetProjectionType(int32_t nType) { m_pCameraDef->m_nProjectionType = nType; }
void Lum3dCamera::ResetMotion() {}
void Lum3dCamera::OnMouseWheel(LumMouseState&, int32_t) {}
void Lum3dCamera::OnMouseMove(LumMouseState&, float, float) {}
void Lum3dCamera::ZoomToBox(const float*, LumVector3, LumVector3, float) {}
void Lum3dCamera::GetNavigationProperties(std::vector<LumProperty*>&) {}
LumDisplayObject* Lum3dCamera::GetFocalTarget() { return nullptr; }
LumDisplayObject* Lum3dCamera::PivotOnParent() { return nullptr; }
LumProperty* Lum3dCamera::GetNavigationTypeProperty() { return nullptr; }
float Lum3dCamera::GetGridHalfSize() { return 10.0f; }
