/*
 * Holds the view state that the property bar, the mouse and saved scenes share, and passes it on
 * to one exchangeable navigation scheme. The properties are the source of the settings: Update
 * reacts to their change flags, swapping the scheme or handing over new scales, and the input
 * handlers hand the scales over again before they call the scheme. Wheel and drag input goes to
 * the scheme or, if zooming is set to change the field of view, is turned into degrees here.
 * Framing works out a box and a pivot first and leaves the placement to the scheme.
 */
#include "dadedor/3d_camera/3dCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dadedor/node_core/ViewParameters.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Pairs a property name with its help text. GetPropertyDescription compares the whole name, so an
// entry here has to be spelled exactly as in the constructor's CreateProperty call.
struct SCameraPropertyText
{
    const char* m_pszName;
    const char* m_pszDescription;
};

// Descriptions of the camera's own properties, in creation order.
const SCameraPropertyText kDescriptions[] = {
    {"Projection type", "Sets the type of projection used by the camera (perspective or orthographic)"},
    {"Navigation type", "Determines the type of mouse-based navigation"},
    {"Translation scale", "Scales movement of the camera (panning, zooming)"},
    {"Rotation scale", "Scales rotation of the camera"},
    {"Grid size", "Sets the outer limit of the grid in 3D projections"},
    {"Frozen", "Controls when and how the camera can be moved"},
    {"Color", "The color of the 3D icon"},
    {"Field of view", "Controls the projection's field of view"},
    {"Icon size scale", "Scales the icon"},
    {"Target", "When linked, the camera will 'look' at this object"},
};

// The largest finite float; as an upper clamp it leaves a property bounded from below only.
constexpr float kMaxFloat = 3.4028235e38f;

LumSysApp* App() { return LumSysApp::GetInstance(); }

// False as soon as one of the 16 elements is infinite or not a number.
bool IsFiniteMatrix(const LumMatrix4& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

} // namespace

// The scheme is created while the property pointers are still null. A standard scheme matches both
// the first option of "Navigation type" and the initial 0 of m_nCurrentNavigationType, so the
// first Update has nothing to swap.
C3dCamera::C3dCamera() : m_pNavigation(std::make_unique<CStandardNavigation>(this))
{
    LumBase::SetName("Camera");
    m_pProjectionType = CreateProperty("Projection type", LUM_PROPERTY_INTEGER, true);
    m_pProjectionType->SetOptions({"Perspective", "Orthographic"}, {});
    m_pNavigationType = CreateProperty("Navigation type", LUM_PROPERTY_INTEGER, true);
    m_pNavigationType->SetOptions({"Standard", "Trackball", "Traveler"}, {});
    m_pTranslationScale = CreateProperty("Translation scale", LUM_PROPERTY_REAL, true);
    m_pTranslationScale->SetFloat(1.0);
    m_pRotationScale = CreateProperty("Rotation scale", LUM_PROPERTY_REAL, true);
    m_pRotationScale->SetFloat(1.0);
    m_pGridSize = CreateProperty("Grid size", LUM_PROPERTY_REAL, true);
    m_pGridSize->SetClampFloat(0.0f, kMaxFloat);
    m_pGridSize->SetFloat(60.0);
    m_pState = CreateProperty("Frozen", LUM_PROPERTY_INTEGER, true);
    m_pState->SetOptions({"Normal", "Frozen", "Locked"}, {});
    m_pColor = CreateProperty("Color", LUM_PROPERTY_COLOR, true);
    m_pColor->SetRawInt(static_cast<int32_t>(0xff808080u));
    m_pFieldOfView = CreateProperty("Field of view", LUM_PROPERTY_REAL, true);
    // The lower bound keeps the angle above zero, the upper one below the half turn.
    m_pFieldOfView->SetClampFloat(0.001f, kMaxFieldOfView);
    m_pFieldOfView->SetFloat(45.0);
    m_pIconSizeScale = CreateProperty("Icon size scale", LUM_PROPERTY_REAL, true);
    m_pIconSizeScale->SetClampFloat(0.001f, kMaxFloat);
    m_pIconSizeScale->SetFloat(1.0);
    m_pTarget = CreateProperty("Target", LUM_PROPERTY_DISPLAY_OBJECT, true);
    m_pZoomHandling = CreateProperty("Handle zooming by", LUM_PROPERTY_INTEGER, true);
    m_pZoomHandling->SetOptions({"Moving the camera", "Changing the field of view"}, {});
    // Acts as a button rather than a value: IsActionProperty reports it and OnActionProperty
    // answers it with FrameTarget.
    m_pLookAtFocalPoint = CreateProperty("Look at focal point", LUM_PROPERTY_BOOLEAN, false);
    CreateTransformProperties(true, true, true);
    if (LumProperty* pContributes = FindProperty("Display Object Properties:Contributes to scene extents"))
        pContributes->SetBool(false);
    SetBoundingBox(LumBoundingBox({0, 0, 0}, {0, 0, 0}));
    Refresh();
}

// The scheme was given a pointer to this camera, so it is destroyed first, while the camera's
// members and bases still exist.
C3dCamera::~C3dCamera() { m_pNavigation.reset(); }

LumColorRGBA C3dCamera::GetIconColor() const { return {0.6f, 0.682353f, 0.898039f, 1.0f}; }

LumTypeId C3dCamera::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x176f12deu;
    id.m_auiWords[1] = 0x407a9231u;
    id.m_auiWords[2] = 0xa46bcdaeu;
    id.m_auiWords[3] = 0x9c9bca86u;
    return id;
}

void C3dCamera::SaveXml(LumMasterXMLInterface& xml) { m_pNavigation->SaveXml(xml); }

void C3dCamera::LoadXml(LumMasterXMLInterface& xml) { m_pNavigation->LoadXml(xml); }

void C3dCamera::Update()
{
    LumDisplayObject::Update();
    if (m_pProjectionType->IsChanged())
        SetProjectionType(m_pProjectionType->GetInt());
    // Without a change of type only the scales can concern the scheme. If type and scales change
    // in the same pass, this branch is skipped and the scales reach the new scheme with the next
    // HandOverScales.
    if (!m_pNavigationType->IsChanged())
    {
        if (m_pTranslationScale->IsChanged() || m_pRotationScale->IsChanged())
            HandOverScales();
        return;
    }
    const int32_t t = m_pNavigationType->GetInt();
    // The property can be flagged as changed and still hold the current type; the scheme and its
    // state are kept then. CopyFrom counts on this test, since it stores the type of its cloned
    // scheme in both places.
    if (t == m_nCurrentNavigationType)
        return;
    std::unique_ptr<CNavigation> pNew = CreateNavigation(t, this);
    if (pNew == nullptr)
        PrintError("Default reached in C3dCamera::Calculate( ) [%d]\n", t);
    else
    {
        // The state has to be copied before the assignment below, which destroys the old scheme.
        pNew->CopyState(*m_pNavigation);
        m_pNavigation = std::move(pNew);
        m_pNavigation->Update();
    }
    // Recorded for an unknown type too: the old scheme stays in use, and the error is not repeated
    // while the property keeps that value.
    m_nCurrentNavigationType = t;
}

void C3dCamera::OnActionProperty(LumProperty* pProperty)
{
    if (pProperty == m_pLookAtFocalPoint)
        FrameTarget();
    else
        Lum3dCamera::OnActionProperty(pProperty);
}

// Looks the name up in the table; a null property, or one without an entry such as "Handle zooming
// by", is left to the base class.
std::string C3dCamera::GetPropertyDescription(LumProperty* pProperty)
{
    if (pProperty != nullptr)
        for (const SCameraPropertyText& text : kDescriptions)
            if (pProperty->GetName() == text.m_pszName)
                return text.m_pszDescription;
    return Lum3dCamera::GetPropertyDescription(pProperty);
}

bool C3dCamera::IsActionProperty(LumProperty* pProperty)
{
    return pProperty == m_pLookAtFocalPoint || Lum3dCamera::IsActionProperty(pProperty);
}

LumProperty* C3dCamera::FindCameraProperty(const char* pszName) const { return FindProperty(pszName); }

float C3dCamera::GetFieldOfView() { return static_cast<float>(m_pFieldOfView->GetFloat()); }
float C3dCamera::GetTranslationScale() { return static_cast<float>(m_pTranslationScale->GetFloat()); }
float C3dCamera::GetRotationScale() { return static_cast<float>(m_pRotationScale->GetFloat()); }
float C3dCamera::GetGridHalfSize() { return static_cast<float>(m_pGridSize->GetFloat()) * 0.5f; }
int32_t C3dCamera::GetFrozenState() { return m_pState->GetInt(); }

// Copies the property values into the scheme, which keeps scales of its own. CopyFrom goes the
// other way, from scheme to properties.
void C3dCamera::HandOverScales() { m_pNavigation->SetScales(GetTranslationScale(), GetRotationScale()); }

void C3dCamera::SetupView(SViewParameters& view)
{
    LumMatrix4 local;
    GetRenderMatrix(local);
    // The render matrix leads from camera to world; its inverse, stored next, leads from world to
    // camera.
    view.m_matView = local;
    view.m_matCamera = local;
    view.m_matCamera.Invert();
    view.m_bAutomaticClipping = true;
    view.m_fFieldOfView = GetFieldOfView();
    LumMatrix4 frame;
    // The scheme gets the parent's current matrix each time the view is set up, so it follows a
    // parent that has moved. Without a parent it gets a default-constructed matrix.
    if (GetParent() != nullptr)
        GetParent()->GetRenderMatrix(frame);
    m_pNavigation->SetFrameMatrix(frame);
}

void C3dCamera::CopyFrom(LumDisplayObject* pOther)
{
    // The cast gives null for a null pointer as well as for another kind of object, so both end
    // here without a change.
    C3dCamera* pCamera = dynamic_cast<C3dCamera*>(pOther);
    if (pCamera == nullptr || pCamera == this)
        return;
    m_pNavigation = pCamera->m_pNavigation->Clone(this);
    m_pNavigationType->SetInt(m_pNavigation->GetType());
    float fTranslation = 1.0f, fRotation = 1.0f;
    // The scales are read back from the clone, so that properties and scheme agree before Refresh.
    m_pNavigation->GetScales(fTranslation, fRotation);
    m_pTranslationScale->SetFloat(fTranslation);
    m_pRotationScale->SetFloat(fRotation);
    m_pState->SetInt(0);
    m_nCurrentNavigationType = m_pNavigation->GetType();
    Refresh();
}

// Alt alone zooms four times as fast, Control alone at a quarter of the speed; both together,
// neither, or no application object give 1.
float C3dCamera::ZoomKeyFactor()
{
    const bool bAlt = App() != nullptr && App()->IsAltDown();
    const bool bControl = App() != nullptr && App()->IsControlDown();
    if (bAlt && !bControl)
        return 4.0f;
    if (bControl && !bAlt)
        return 0.25f;
    return 1.0f;
}

void C3dCamera::SetFieldOfView(float fDegrees)
{
    // Non-finite sums (a huge translation scale) keep the old value.
    if (std::isfinite(fDegrees))
        m_pFieldOfView->SetFloat(fDegrees);
}

void C3dCamera::OnWheel(LumMouseState& mouse, int16_t nDelta)
{
    if (m_pZoomHandling->GetInt() == 0)
    {
        HandOverScales();
        m_pNavigation->OnWheel(mouse, nDelta);
        return;
    }
    bool bPan = false, bRotate = false, bZoom = false;
    GetGlobalDisplayFlags(bPan, bRotate, bZoom);
    const float r = bZoom ? -1.0f : 1.0f;
    // With a translation scale of 1 and no keys, a delta of 120 adds 1 * 40 * 120 * 0.001 = 4.8
    // degrees, so 45 becomes 49.8, or 40.2 when the zoom flag reverses the direction. Alt makes
    // the step 19.2.
    SetFieldOfView(GetFieldOfView() +
                   GetTranslationScale() * 40.0f * r * ZoomKeyFactor() * static_cast<float>(nDelta) * 0.001f);
}

void C3dCamera::OnDrag(LumMouseState& mouse, float fDx, float fDy, bool* pHandled)
{
    const bool bBoth = App() != nullptr && App()->IsMouseButtonDown(0) && App()->IsMouseButtonDown(1);
    // Only a drag with both buttons held changes the field of view; other drags still go to the
    // scheme. On the field-of-view path pHandled is not written.
    if (m_pZoomHandling->GetInt() == 0 || !bBoth)
    {
        HandOverScales();
        m_pNavigation->OnDrag(mouse, fDx, fDy, pHandled);
        return;
    }
    bool bPan = false, bRotate = false, bZoom = false;
    GetGlobalDisplayFlags(bPan, bRotate, bZoom);
    const float r = bZoom ? -1.0f : 1.0f;
    SetFieldOfView(GetFieldOfView() + GetTranslationScale() * r * ZoomKeyFactor() * fDy);
}

void C3dCamera::OnRelease() { m_pNavigation->OnRelease(); }

void C3dCamera::OnMouseWheel(LumMouseState& mouse, int32_t nDelta)
{
    OnWheel(mouse, static_cast<int16_t>(nDelta));
}

void C3dCamera::OnMouseMove(LumMouseState& mouse, float fDx, float fDy) { OnDrag(mouse, fDx, fDy, nullptr); }

void C3dCamera::ZoomToBox(const float afBox[6], LumVector3 vecRight, LumVector3 vecUp, float fScale)
{
    // The six floats are the minimum corner followed by the maximum corner.
    FrameBox(LumBoundingBox({afBox[0], afBox[1], afBox[2]}, {afBox[3], afBox[4], afBox[5]}), vecRight, vecUp, fScale);
}

void C3dCamera::FrameBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp, float s)
{
    const bool bValid = box.IsValid();
    const LumVector3 c = bValid ? (box.m_vecMin + box.m_vecMax) * 0.5f : LumVector3{};
    LumBoundingBox work;
    if (bValid)
    {
        // Scales the box about its centre: 0 to 10 with s = 1.2 has centre 5 and half size 6,
        // which gives -1 to 11.
        const LumVector3 h = box.GetExtent() * (0.5f * s);
        work = LumBoundingBox(c - h, c + h);
    }
    LumDisplayObject* pParent = GetParent();
    if (pParent != nullptr && work.IsValid())
    {
        LumMatrix4 parentMatrix;
        pParent->GetRenderMatrix(parentMatrix);
        const LumVector3 p = parentMatrix.GetTranslation();
        // If the box is not centred on the parent's position, a cube about the origin replaces it,
        // with half the distance to the farthest corner as its half edge. A farthest corner 20
        // away gives a cube from -10 to 10.
        if (p != c)
        {
            float fFar = 0.0f;
            for (int i = 0; i < 8; ++i)
                fFar = std::max(fFar, (work.GetCorner(i) - p).Length());
            const float d = 0.5f * fFar;
            work = LumBoundingBox({-d, -d, -d}, {d, d, d});
        }
    }
    HandOverScales();
    LumVector3 vecPivot;
    if (pParent != nullptr)
    {
        // The pivot is the centre of the parent's own box, not of the box being framed, which
        // serves as pivot only when there is no parent.
        const LumBoundingBox& parentBox = pParent->GetBoundingBox();
        if (parentBox.IsValid())
            vecPivot = (parentBox.m_vecMin + parentBox.m_vecMax) * 0.5f;
    }
    else if (work.IsValid())
        vecPivot = (work.m_vecMin + work.m_vecMax) * 0.5f;
    m_pNavigation->SetPivot(vecPivot);
    m_pNavigation->FrameBox(work, vecRight, vecUp);
}

void C3dCamera::FrameTarget()
{
    LumDisplayObject* pParent = GetParent();
    if (pParent == nullptr)
        return;
    const LumBoundingBox& box = pParent->GetBoundingBox();
    m_pNavigation->SetPivot(box.IsValid() ? (box.m_vecMin + box.m_vecMax) * 0.5f : LumVector3{});
    m_pNavigation->Update();
}

void C3dCamera::SaveCameraAttributes(LumMasterXMLInterface& xml)
{
    if (!xml.AddChild("Special_Camera_Attributes"))
        return;
    xml.WriteChildInt("Navigation_type", m_pNavigationType->GetInt());
    xml.WriteChildFloat("Translation_scale", GetTranslationScale());
    xml.WriteChildFloat("Rotation_scale", GetRotationScale());
    LumMatrix4 m;
    GetMatrix(m);
    char szName[32];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            // LoadCameraAttributes builds the same names, "transform_0_0" to "transform_3_3"; a
            // change here has to be made there too.
            std::snprintf(szName, sizeof(szName), "transform_%d_%d", i, j);
            xml.WriteChildFloat(szName, m.At(i, j));
        }
    xml.GoToParent();
}

bool C3dCamera::LoadCameraAttributes(LumMasterXMLInterface& xml)
{
    if (!xml.GoToChild("Special_Camera_Attributes"))
    {
        PrintError("Failed to find child node 'Special_Camera_Attributes'\n");
        return false;
    }
    m_pNavigationType->SetInt(xml.ReadChildInt("Navigation_type", 0));
    // The type is refreshed apart from the scales, because Update passes over changed scales when
    // the type is flagged in the same pass.
    Refresh();
    m_pTranslationScale->SetFloat(xml.ReadChildFloat("Translation_scale", 1.0f));
    m_pRotationScale->SetFloat(xml.ReadChildFloat("Rotation_scale", 1.0f));
    LumMatrix4 m;
    char szName[32];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            std::snprintf(szName, sizeof(szName), "transform_%d_%d", i, j);
            // An element missing from the file takes its value from the identity matrix.
            m.At(i, j) = xml.ReadChildFloat(szName, i == j ? 1.0f : 0.0f);
        }
    // The cursor goes back before the matrix is checked, so that both exits leave it on the
    // caller's element.
    xml.GoToParent();
    // The inverse serves only as a test for a singular matrix, as SetupView has to invert the
    // placement. If the test fails, the navigation type and scales read above stay in force.
    LumMatrix4 inverse = m;
    if (!IsFiniteMatrix(m) || !inverse.Invert())
    {
        PrintError("Invalid camera matrix in 'Special_Camera_Attributes' (camera kept)\n");
        return false;
    }
    SetFromMatrix(m);
    Refresh();
    return true;
}

void C3dCamera::ScaleScene(float fFactor) { m_pNavigation->ScaleScene(fFactor); }
