/*
 * Turns wheel turns, mouse drags and framing requests into new camera matrices, through one shared
 * base and three schemes with different rules for the pivot. A move reads the camera's current
 * matrix, works out a rotation and a position, hands both to Apply, and then brings the pivot and
 * the stored offset into line. Standard and trackball moves set the camera behind a pivot, while
 * the traveler moves the camera itself and drags the pivot along in front. Apply has to come
 * before StoreCameraToPivot or PlacePivotInFront, because both read the position back from the
 * camera.
 */
#include "dadedor/3d_camera/Navigation.h"

#include <algorithm>
#include <cmath>

#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMouseState.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/Lum3dCamera.h"

namespace {

constexpr float kRadToDeg = 57.295776f;
const LumVector3 kWorldZ{0.0f, 0.0f, 1.0f};

LumSysApp* App() { return LumSysApp::GetInstance(); }

// Without an application object this reads 0 and the key, button and gesture helpers below read
// false, so a drag then forms no gesture.
int ControlScheme() { return App() != nullptr ? App()->GetControlScheme() : 0; }
bool ShiftDown() { return App() != nullptr && App()->IsShiftDown(); }
bool AltDown() { return App() != nullptr && App()->IsAltDown(); }
bool ButtonDown(int nKind) { return App() != nullptr && App()->IsMouseButtonDown(nKind); }
bool RotateGesture() { return App() != nullptr && App()->IsRotateGesture(); }
bool PanGesture() { return App() != nullptr && App()->IsPanGesture(); }
bool ZoomGesture() { return App() != nullptr && App()->IsZoomGesture(); }

// The signs P, A and Z of the reverse preferences.
void ReverseSigns(float& fP, float& fA, float& fZ)
{
    bool bPan = false, bRotate = false, bZoom = false;
    GetGlobalDisplayFlags(bPan, bRotate, bZoom);
    // P multiplies pans, A rotation angles and Z zoom distances. The preferences are read again on
    // each call, so a change counts from the next event.
    fP = bPan ? -1.0f : 1.0f;
    fA = bRotate ? -1.0f : 1.0f;
    fZ = bZoom ? -1.0f : 1.0f;
}

// Row 2 points backward, hence the minus sign.
LumVector3 Forward(const LumMatrix4& m) { return -NavigationMath::Row(m, 2); }

} // namespace

namespace NavigationMath {

LumMatrix4 Rot(LumVector3 a, float fDegrees)
{
    const float t = fDegrees / kRadToDeg;
    const float c = std::cos(t), s = std::sin(t), k = 1.0f - c;
    // Transpose of the column-vector rotation, so that v x M turns v.
    LumMatrix4 m;
    // With row vectors, row i is where axis i ends up: about z by 90 degrees row 0 becomes (0, 1,
    // 0), so x turns into y. The axis must have length 1, or the result also scales.
    m.At(0, 0) = c + a.x * a.x * k;
    m.At(1, 0) = a.x * a.y * k - a.z * s;
    m.At(2, 0) = a.x * a.z * k + a.y * s;
    m.At(0, 1) = a.y * a.x * k + a.z * s;
    m.At(1, 1) = c + a.y * a.y * k;
    m.At(2, 1) = a.y * a.z * k - a.x * s;
    m.At(0, 2) = a.z * a.x * k - a.y * s;
    m.At(1, 2) = a.z * a.y * k + a.x * s;
    m.At(2, 2) = c + a.z * a.z * k;
    return m;
}

LumMatrix4 RotationOf(const LumMatrix4& m)
{
    LumMatrix4 r = m;
    r.At(3, 0) = r.At(3, 1) = r.At(3, 2) = 0.0f;
    r.At(0, 3) = r.At(1, 3) = r.At(2, 3) = 0.0f;
    r.At(3, 3) = 1.0f;
    return r;
}

LumMatrix4 UprightAim(LumVector3 b)
{
    // The first two turns give a level camera with z up whose backward axis is -x; that is why 180
    // is taken off the yaw. Pitch then lifts the backward axis and yaw swings it round z. For b =
    // (0, -1, 0) the yaw is -270 and the pitch 0, which gives right (1, 0, 0), up (0, 0, 1) and
    // backward (0, -1, 0). A vertical b has no horizontal part to divide by, so its pitch is taken
    // as 0 and the aim comes out level.
    const float fHorizontal = std::sqrt(b.x * b.x + b.y * b.y);
    const float fYaw = std::atan2(b.y, b.x) * kRadToDeg - 180.0f;
    const float fPitch = fHorizontal > 0.0f ? std::atan(b.z / fHorizontal) * kRadToDeg : 0.0f;
    return Rot({0, 1, 0}, -90.0f) * Rot({1, 0, 0}, 90.0f) * Rot({0, 1, 0}, fPitch) * Rot({0, 0, 1}, fYaw);
}

LumVector3 NormalizeOrKeep(LumVector3 v)
{
    const float fLength = v.Length();
    return fLength > 0.0f ? v * (1.0f / fLength) : v;
}

float LongestSide(const LumBoundingBox& box)
{
    if (!box.IsValid())
        return 0.0f;
    const LumVector3 e = box.GetExtent();
    return std::max({std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)});
}

} // namespace NavigationMath

using namespace NavigationMath;

// ---- CNavigation ----

CNavigation::CNavigation(Lum3dCamera* pCamera) : m_pCamera(pCamera) {}

CNavigation::~CNavigation() = default;

void CNavigation::OnWheel(LumMouseState&, int16_t) {}
void CNavigation::OnDrag(LumMouseState&, float, float, bool*) {}
void CNavigation::FrameBox(const LumBoundingBox&, LumVector3, LumVector3) {}
void CNavigation::Update() {}
void CNavigation::DrawPivot(float) {}

void CNavigation::SetPivotAndUpdate(LumVector3 vecPivot)
{
    // The pivot goes in first because Update works from it: the standard scheme turns the camera
    // towards the new pivot, the trackball carries the camera along with it.
    SetPivot(vecPivot);
    Update();
}

void CNavigation::CopyState(const CNavigation& from)
{
    m_vecPivot = from.m_vecPivot;
    m_boxExtents = from.m_boxExtents;
    m_fTranslationScale = from.m_fTranslationScale;
    m_fRotationScale = from.m_fRotationScale;
    m_fLongestExtent = from.m_fLongestExtent;
    m_fCameraTranslationScale = from.m_fCameraTranslationScale;
    m_fCameraRotationScale = from.m_fCameraRotationScale;
    m_vecCameraToPivot = from.m_vecCameraToPivot;
    if (&from != this)
        m_matFrame = from.m_matFrame;
    m_nPinPivot = from.m_nPinPivot;
}

LumMatrix4 CNavigation::CameraMatrix() const
{
    LumMatrix4 m;
    if (m_pCamera != nullptr)
        m_pCamera->GetMatrix(m);
    return m;
}

void CNavigation::Apply(const LumMatrix4& rotation, LumVector3 vecPosition)
{
    if (m_pCamera == nullptr)
        return;
    // The translation is dropped and the axes are made orthonormal first, so rounding errors do
    // not build up over many small turns. The position is written last and reaches the camera
    // unchanged.
    LumMatrix4 m = RotationOf(rotation);
    m.Orthonormalize();
    m.At(3, 0) = vecPosition.x;
    m.At(3, 1) = vecPosition.y;
    m.At(3, 2) = vecPosition.z;
    m_pCamera->SetFromMatrix(m);
}

// Reads the camera back, so it must run after both Apply and any pivot change.
void CNavigation::StoreCameraToPivot() { m_vecCameraToPivot = CameraMatrix().GetTranslation() - m_vecPivot; }

void CNavigation::PlacePivotInFront()
{
    // Only the length of the stored offset is used and the offset itself is left alone, so
    // repeated moves keep the pivot at the same distance.
    const LumMatrix4 m = CameraMatrix();
    m_vecPivot = m.GetTranslation() + Forward(m) * m_vecCameraToPivot.Length();
}

float CNavigation::SetStepsFromBox(const LumBoundingBox& box, float fRotation, float fTranslationFactor)
{
    const float fLongest = LongestSide(box);
    // The member falls back to 1 for an empty or invalid box, since it is later used as a divisor,
    // while the caller still gets the true 0. A longest side of 200 with factor 0.01 gives a
    // translation step of 2.
    m_fLongestExtent = fLongest != 0.0f ? fLongest : 1.0f;
    m_fRotationScale = fRotation;
    m_fTranslationScale = m_fLongestExtent * fTranslationFactor;
    return fLongest;
}

float CNavigation::DollyDistance(float f, float g) const
{
    float fP, fA, fZ;
    ReverseSigns(fP, fA, fZ);
    const float w = ControlScheme() == 2 ? -1.0f : 1.0f;
    // From f = 100 with scale 1 and positive signs, g = 10 gives 110. A g of -200 would give -100,
    // on the far side of the pivot; the lower bound holds the camera in front of it instead.
    return std::max(f * (1.0f + 0.01f * fZ * m_fCameraTranslationScale * g * w), 0.001f * m_fLongestExtent);
}

void CNavigation::MovePivotAlongForward(const LumMatrix4& rotation, float f, float g)
{
    if (m_fLongestExtent == 0.0f)
        return;
    float fP, fA, fZ;
    ReverseSigns(fP, fA, fZ);
    const float w = ControlScheme() == 2 ? -1.0f : 1.0f;
    // The step grows with the distance, and the 0.1 keeps it from dying out close to the pivot.
    // With extent 200, step 2, f = 400 and g = 10, v is 2.1 and the pivot moves 10.5 units
    // backward. The caller keeps f, so the camera travels the same way.
    const float v = f / m_fLongestExtent + 0.1f;
    m_vecPivot += Forward(rotation) * (-g * fZ * m_fTranslationScale * v * 0.25f * m_fCameraTranslationScale * w);
}

void CNavigation::PanPivot(const LumMatrix4& rotation, float f, float fDx, float fDy)
{
    if (m_fLongestExtent == 0.0f)
        return;
    float fP, fA, fZ;
    ReverseSigns(fP, fA, fZ);
    // Uses the same distance weighting as MovePivotAlongForward. The pivot moves against the drag
    // along the camera's right and up axes: with extent 200, step 2 and f = 400, an fDx of 10
    // shifts it 10.5 units to the left.
    const float v = f / m_fLongestExtent + 0.1f;
    const float s = fP * m_fTranslationScale * v * 0.25f * m_fCameraTranslationScale;
    m_vecPivot = m_vecPivot - Row(rotation, 0) * (fDx * s) - Row(rotation, 1) * (fDy * s);
}

void CNavigation::ScaleScene(float fFactor)
{
    m_vecPivot *= fFactor;
    if (m_pCamera != nullptr)
        m_pCamera->SetTranslation(m_pCamera->GetTranslation() * fFactor);
    Update();
}

void CNavigation::SaveXml(LumMasterXMLInterface& xml) const
{
    // The camera's two scales, the frame matrix and the pin are not written, so loading leaves
    // them as they are. The element names must match those in LoadXml.
    xml.WriteChildFloat("m_vecPivot_0", m_vecPivot.x);
    xml.WriteChildFloat("m_vecPivot_1", m_vecPivot.y);
    xml.WriteChildFloat("m_vecPivot_2", m_vecPivot.z);
    xml.WriteChildFloat("m_boxExtents_min_0", m_boxExtents.m_vecMin.x);
    xml.WriteChildFloat("m_boxExtents_min_1", m_boxExtents.m_vecMin.y);
    xml.WriteChildFloat("m_boxExtents_min_2", m_boxExtents.m_vecMin.z);
    xml.WriteChildFloat("m_boxExtents_max_0", m_boxExtents.m_vecMax.x);
    xml.WriteChildFloat("m_boxExtents_max_1", m_boxExtents.m_vecMax.y);
    xml.WriteChildFloat("m_boxExtents_max_2", m_boxExtents.m_vecMax.z);
    xml.WriteChildFloat("m_fTranslationScale", m_fTranslationScale);
    xml.WriteChildFloat("m_fRotationScale", m_fRotationScale);
    xml.WriteChildFloat("m_fLongestExtent", m_fLongestExtent);
    xml.WriteChildFloat("m_vecCameraToPivot_0", m_vecCameraToPivot.x);
    xml.WriteChildFloat("m_vecCameraToPivot_1", m_vecCameraToPivot.y);
    xml.WriteChildFloat("m_vecCameraToPivot_2", m_vecCameraToPivot.z);
}

void CNavigation::LoadXml(LumMasterXMLInterface& xml)
{
    // Sets the state only and does not move the camera; a caller that wants the two in line has to
    // call Update.
    m_vecPivot = {xml.ReadChildFloat("m_vecPivot_0", 0.0f), xml.ReadChildFloat("m_vecPivot_1", 0.0f),
                  xml.ReadChildFloat("m_vecPivot_2", 0.0f)};
    m_boxExtents.m_vecMin = {xml.ReadChildFloat("m_boxExtents_min_0", -1.0f),
                             xml.ReadChildFloat("m_boxExtents_min_1", -1.0f),
                             xml.ReadChildFloat("m_boxExtents_min_2", -1.0f)};
    m_boxExtents.m_vecMax = {xml.ReadChildFloat("m_boxExtents_max_0", 1.0f),
                             xml.ReadChildFloat("m_boxExtents_max_1", 1.0f),
                             xml.ReadChildFloat("m_boxExtents_max_2", 1.0f)};
    m_fTranslationScale = xml.ReadChildFloat("m_fTranslationScale", 1.0f);
    m_fRotationScale = xml.ReadChildFloat("m_fRotationScale", 0.5f);
    m_fLongestExtent = xml.ReadChildFloat("m_fLongestExtent", 1.0f);
    m_vecCameraToPivot = {xml.ReadChildFloat("m_vecCameraToPivot_0", 0.0f),
                          xml.ReadChildFloat("m_vecCameraToPivot_1", 0.0f),
                          xml.ReadChildFloat("m_vecCameraToPivot_2", 0.0f)};
}

std::unique_ptr<CNavigation> CreateNavigation(int32_t nType, Lum3dCamera* pCamera)
{
    // The numbers are those GetType answers, so a type taken from a scheme recreates the same
    // class. Callers must be ready for null.
    switch (nType)
    {
    case 0: return std::make_unique<CStandardNavigation>(pCamera);
    case 1: return std::make_unique<CTrackballNavigation>(pCamera);
    case 2: return std::make_unique<CTravelerNavigation>(pCamera);
    default: return nullptr;
    }
}

namespace {

template <class T>
std::unique_ptr<CNavigation> CloneAs(const T& from, Lum3dCamera* pCamera)
{
    auto p = std::make_unique<T>(pCamera);
    p->CopyState(from);
    return p;
}

// The wheel of the standard and trackball schemes.
float WheelDistance(float f, int16_t nDelta, float fTranslationScale, float fLongest)
{
    // The caller passes the camera's own translation scale here, not the step derived from the
    // box. With scale 1, a delta of 120 takes f = 100 to 112, or to 88 when the sign is flipped
    // for control schemes 1 and 2. DollyDistance flips for scheme 2 only.
    float fP, fA, fZ;
    ReverseSigns(fP, fA, fZ);
    if (ControlScheme() == 1 || ControlScheme() == 2)
        fZ = -fZ;
    f = f * (1.0f + 0.001f * fTranslationScale * static_cast<float>(nDelta) * fZ);
    return std::max(f, 0.001f * fLongest);
}

} // namespace

// ---- standard ----

std::unique_ptr<CNavigation> CStandardNavigation::Clone(Lum3dCamera* pCamera) const { return CloneAs(*this, pCamera); }

void CStandardNavigation::OnWheel(LumMouseState&, int16_t nDelta)
{
    // The orientation stays and the position is rebuilt from the pivot, so the pivot ends up on
    // the view axis even if it was off it before.
    const LumMatrix4 m = CameraMatrix();
    const float f = WheelDistance((m.GetTranslation() - m_vecPivot).Length(), nDelta, m_fCameraTranslationScale,
                                  m_fLongestExtent);
    Apply(m, m_vecPivot - Forward(m) * f);
    StoreCameraToPivot();
}

void CStandardNavigation::OnDrag(LumMouseState& mouse, float fDx, float fDy, bool* pHandled)
{
    float fP, fA, fZ;
    ReverseSigns(fP, fA, fZ);
    LumMatrix4 r = RotationOf(CameraMatrix());
    // Measured before a pinned pivot is reset, so it is the distance to the old pivot.
    float f = (CameraMatrix().GetTranslation() - m_vecPivot).Length();
    if (m_nPinPivot != 0)
        m_vecPivot = {};
    const uint8_t ucMark = mouse.GetMarkByte(0);
    if (RotateGesture() || (ucMark & kNavigationForcedRotate) != 0)
    {
        if (pHandled != nullptr)
            *pHandled = true;
        const float s = m_fRotationScale * m_fCameraRotationScale;
        // Multiplying on the right turns about world axes: first about world z, then about the
        // right axis as it stands after that turn. This keeps a level horizon level. With a
        // combined scale of 0.5, an fDx of 10 turns by 5 degrees.
        r = r * Rot(kWorldZ, -fDx * fA * s);
        r = r * Rot(Row(r, 0), fDy * fA * s);
    }
    else if (ZoomGesture())
    {
        if (pHandled != nullptr)
            *pHandled = true;
        // Control scheme 1 zooms with both mouse axes, the others with the vertical one only.
        const float g = ControlScheme() == 1 ? fDy - fDx : fDy;
        // Shift moves the pivot instead of changing the distance, unless Alt is held as well.
        if (!ShiftDown() || AltDown())
            f = DollyDistance(f, g);
        else
            MovePivotAlongForward(r, f, g);
    }
    else if (PanGesture() || (ucMark & kNavigationForcedPan) != 0)
    {
        if (pHandled != nullptr)
            *pHandled = true;
        PanPivot(r, f, fDx, fDy);
    }
    // Cleared a second time because a pan or Shift-zoom above may have moved the pinned pivot.
    if (m_nPinPivot != 0)
        m_vecPivot = {};
    // Runs even when no gesture matched, which puts the pivot back on the view axis.
    Apply(r, m_vecPivot - Forward(r) * f);
    StoreCameraToPivot();
}

void CStandardNavigation::FrameBox(const LumBoundingBox& box, LumVector3, LumVector3)
{
    // Framing works around the current pivot, not the box centre, so the pivot must be set
    // beforehand. A longest side of 200 puts the camera 400 away; an invalid box puts it on the
    // pivot.
    const float L = SetStepsFromBox(box, 0.5f, 0.01f);
    LumMatrix4 r = RotationOf(CameraMatrix());
    // A rotation angle of exactly 0 is replaced by a level view with z up, looking midway between
    // +x and +y.
    if (m_pCamera != nullptr && m_pCamera->GetRotation().m_fAngle == 0.0f)
        r = Rot({0, 1, 0}, -45.0f) * Rot({1, 0, 0}, 90.0f);
    Apply(r, m_vecPivot - Forward(r) * (2.0f * L));
    StoreCameraToPivot();
}

void CStandardNavigation::Update()
{
    // The camera stays where it is and turns to face the pivot, losing any roll.
    const LumVector3 p = CameraMatrix().GetTranslation();
    Apply(UprightAim(p - m_vecPivot), p);
    StoreCameraToPivot();
}

// ---- trackball ----

std::unique_ptr<CNavigation> CTrackballNavigation::Clone(Lum3dCamera* pCamera) const { return CloneAs(*this, pCamera); }

void CTrackballNavigation::OnWheel(LumMouseState&, int16_t nDelta)
{
    const LumMatrix4 m = CameraMatrix();
    const float f = WheelDistance((m.GetTranslation() - m_vecPivot).Length(), nDelta, m_fCameraTranslationScale,
                                  m_fLongestExtent);
    Apply(m, m_vecPivot - Forward(m) * f);
    StoreCameraToPivot();
}

void CTrackballNavigation::OnDrag(LumMouseState&, float fDx, float fDy, bool* pHandled)
{
    float fP, fA, fZ;
    ReverseSigns(fP, fA, fZ);
    LumMatrix4 r = RotationOf(CameraMatrix());
    float f = (CameraMatrix().GetTranslation() - m_vecPivot).Length();
    if (RotateGesture())
    {
        if (pHandled != nullptr)
            *pHandled = true;
        const float s = m_fRotationScale * m_fCameraRotationScale;
        // Multiplying on the left turns about the camera's own right and up axes, so unlike the
        // standard scheme the horizon may tilt. The pin and the forced marks play no part here.
        r = Rot({1, 0, 0}, fDy * fA * s) * Rot({0, 1, 0}, -fDx * fA * s) * r;
    }
    else if (ZoomGesture())
    {
        if (pHandled != nullptr)
            *pHandled = true;
        const float g = ControlScheme() == 1 ? fDy - fDx : fDy;
        if (ShiftDown())
            MovePivotAlongForward(r, f, g);
        else
            f = DollyDistance(f, g);
    }
    else if (PanGesture())
    {
        if (pHandled != nullptr)
            *pHandled = true;
        PanPivot(r, f, fDx, fDy);
    }
    Apply(r, m_vecPivot - Forward(r) * f);
    StoreCameraToPivot();
}

void CTrackballNavigation::FrameBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp)
{
    const float L = SetStepsFromBox(box, 0.5f, 0.01f);
    // Right and up should be perpendicular, otherwise z is shorter than 1 and the camera lands
    // nearer than 2 L. Right (1, 0, 0) with up (0, 0, 1) gives z = (0, -1, 0), a view along +y.
    const LumVector3 x = NormalizeOrKeep(vecRight), y = NormalizeOrKeep(vecUp), z = x.Cross(y);
    LumMatrix4 r;
    for (int c = 0; c < 3; ++c)
    {
        r.At(0, c) = x[c];
        r.At(1, c) = y[c];
        r.At(2, c) = z[c];
    }
    Apply(r, m_vecPivot + z * (2.0f * L));
    StoreCameraToPivot();
}

void CTrackballNavigation::Update()
{
    // Keeps the orientation and restores the stored offset, so the camera follows a pivot that was
    // moved.
    Apply(CameraMatrix(), m_vecPivot + m_vecCameraToPivot);
    StoreCameraToPivot();
}

// ---- traveler ----

std::unique_ptr<CNavigation> CTravelerNavigation::Clone(Lum3dCamera* pCamera) const { return CloneAs(*this, pCamera); }

void CTravelerNavigation::OnWheel(LumMouseState&, int16_t nDelta)
{
    const LumMatrix4 m = CameraMatrix();
    LumMatrix4 r = RotationOf(m);
    // The wheel tilts the view here instead of changing the distance: a delta of 120 at step 0.25
    // and scale 1 gives 3 degrees.
    const float fAngle = static_cast<float>(nDelta) * m_fRotationScale * m_fCameraRotationScale * 0.1f;
    r = r * Rot(Row(r, 0), fAngle);
    Apply(r, m.GetTranslation());
    PlacePivotInFront();
}

void CTravelerNavigation::OnDrag(LumMouseState&, float fDx, float fDy, bool* pHandled)
{
    const LumMatrix4 m = CameraMatrix();
    LumMatrix4 r = RotationOf(m);
    const LumVector3 p = m.GetTranslation();
    const bool bLeft = ButtonDown(0), bMiddle = ButtonDown(1);
    const float fTurn = m_fRotationScale * m_fCameraRotationScale;
    const float fStep = m_fTranslationScale * m_fCameraTranslationScale;
    float d = 0.0f;
    LumVector3 vecMove;
    // Left alone turns and walks, left with middle looks around on the spot, and middle alone
    // slides the camera. The reverse preferences are not consulted.
    if (bLeft && !bMiddle)
    {
        if (pHandled != nullptr)
            *pHandled = true;
        r = r * Rot(kWorldZ, -fDx * fTurn);
        d = fDy * fStep;
    }
    else if (bLeft && bMiddle)
    {
        if (pHandled != nullptr)
            *pHandled = true;
        r = r * Rot(kWorldZ, -fDx * fTurn);
        r = r * Rot(Row(r, 0), fDy * fTurn);
    }
    else if (bMiddle)
    {
        if (pHandled != nullptr)
            *pHandled = true;
        // With Shift the slide follows the camera's own right and up axes; without it, the
        // horizontal part of right and world z.
        if (ShiftDown())
            vecMove = -(Row(r, 0) * fDx + Row(r, 1) * fDy) * (fStep * 0.5f);
        else
        {
            const LumVector3 right = Row(r, 0);
            const LumVector3 h = LumVector3{right.x, right.y, 0.0f}.Normalized();
            vecMove = (h * (-fDx) + LumVector3{0.0f, 0.0f, -fDy}) * (fStep * 0.5f);
        }
    }
    // Taken after the turn, so walking follows the new heading. Without Shift it stays level; for
    // a vertical view the levelled vector is zero and NormalizeOrKeep avoids a division by 0.
    LumVector3 k = Forward(r);
    if (!ShiftDown())
        k.z = 0.0f;
    k = NormalizeOrKeep(k);
    // Subtracting vecMove undoes its minus signs: at step 1.5 an fDx of 10 slides the camera 7.5
    // units to the right.
    Apply(r, p + k * d - vecMove);
    PlacePivotInFront();
}

void CTravelerNavigation::FrameBox(const LumBoundingBox& box, LumVector3 vecRight, LumVector3 vecUp)
{
    const float L = SetStepsFromBox(box, 0.25f, 0.0075f);
    const LumVector3 x = NormalizeOrKeep(vecRight);
    LumVector3 y = NormalizeOrKeep(vecUp);
    LumVector3 z = x.Cross(y);
    // UprightAim has no pitch for a vertical direction, so up is tipped a little. Right (1, 0, 0)
    // and up (0, 1, 0) then give about (0, -0.1, 0.995) for z, a steep view down.
    if (std::fabs(z.z) == 1.0f)
    {
        y.z += 0.1f;
        y = NormalizeOrKeep(y);
        z = NormalizeOrKeep(x.Cross(y));
    }
    const LumVector3 vecPosition = m_vecPivot + z * (2.0f * L);
    Apply(UprightAim(vecPosition - m_vecPivot), vecPosition);
    Update();
}

void CTravelerNavigation::Update()
{
    // Replaces loaded or copied steps with this scheme's own, the same values FrameBox uses.
    m_fRotationScale = 0.25f;
    m_fTranslationScale = m_fLongestExtent * 0.0075f;
    const LumMatrix4 m = CameraMatrix();
    // Aiming along the camera's own backward axis removes roll and keeps the viewing direction.
    Apply(UprightAim(Row(m, 2)), m.GetTranslation());
    PlacePivotInFront();
}
