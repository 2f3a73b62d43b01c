// The GL half of the pane projections: set-up of the pane's matrices, their capture into the
// view record, the ground grid, the pane label and the screen-space translation's
// unprojections.
#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "dadedor/3d_camera/3dCamera.h"
#include "dadedor/3d_display_system/Projection.h"
#include "dadedor/exporters/FbxSceneHolder.h"
#include "dadedor/node_core/ViewParameters.h"
#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace {

// Sets up GL_PROJECTION and GL_MODELVIEW for a pane, reads both back into the view record, and
// draws the ground grid and the pane label. The SetupProjection overrides differ in how they load
// the matrices, but they all end in CaptureViewMatrices, which derives the camera axes and the
// pixel scale from what GL then holds. Begin and Drag work from that captured record alone, so a
// pane has to be set up before a drag can start on it. Set-up and drawing need a current GL
// context.
LumSysApp* App() { return LumSysApp::GetInstance(); }
// The clean view: the B key held, or an off-screen image being rendered.
bool BKeyHeld() { return App() != nullptr && (App()->IsBKeyHeld() || App()->IsRenderingOffscreen()); }

// Leaves GL_MODELVIEW as the current matrix mode; callers load their view matrix straight
// afterwards without selecting it again.
void LoadPerspective(const SViewParameters& view, float fAspect)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(view.m_fFieldOfView, fAspect, view.m_fNear, view.m_fFar);
    glMatrixMode(GL_MODELVIEW);
}

// The rows of a 4x4 matrix made orthonormal (Gram-Schmidt), translation kept.
LumMatrix4 Orthonormalised(const LumMatrix4& m)
{
    LumMatrix4 r = m;
    r.Orthonormalize();
    return r;
}

// The plane through three points: normal (b - a) x (c - a) normalised, distance -n.a.
void PlaneFromPoints(LumVector3 a, LumVector3 b, LumVector3 c, float afPlane[4])
{
    // With a = (0, 0, 5), b one unit along x and c one unit along y, the normal is (0, 0, 1) and
    // the distance -5, so a point p lies on the plane when n.p - 5 = 0. Points on one line have no
    // cross product to normalise.
    const LumVector3 n = (b - a).Cross(c - a).Normalized();
    afPlane[0] = n.x;
    afPlane[1] = n.y;
    afPlane[2] = n.z;
    afPlane[3] = -n.Dot(a);
}

// Window position and depth back to world space, where depth 0 is the near plane and 1 the far
// plane. On failure out keeps its old value.
bool Unproject(const SViewParameters& view, double dX, double dY, double dDepth, LumVector3& out)
{
    GLdouble x = 0, y = 0, z = 0;
    if (gluUnProject(dX, dY, dDepth, view.m_adView, view.m_adProjection, view.m_anViewport, &x, &y, &z) != GL_TRUE)
        return false;
    // GLU reports a singular matrix, but NaN or overflow in its inputs can still come through as a
    // result.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return false;
    out = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return true;
}

} // namespace

// Reads whatever the GL matrices hold, so both must be final before the call. Null means that the
// pixel scale could not be measured; the matrices and axes in the record are already replaced by
// then, while m_fWorldUnitsPerPixel keeps its previous value.
SViewParameters* CProjection::CaptureViewMatrices(bool)
{
    SViewParameters& v = *m_pView;
    glGetDoublev(GL_MODELVIEW_MATRIX, v.m_adView);
    glGetFloatv(GL_MODELVIEW_MATRIX, v.m_matView.Data());
    v.m_matCamera = v.m_matView;
    // From here on m_matView is world to camera and m_matCamera its inverse, camera to world. The
    // SetupProjection methods use the two the other way round between SetupView and this capture.
    v.m_matCamera.Invert();
    glGetFloatv(GL_PROJECTION_MATRIX, v.m_matProjection.Data());
    glGetDoublev(GL_PROJECTION_MATRIX, v.m_adProjection);
    std::copy(v.m_adProjection, v.m_adProjection + 16, v.m_adPickProjection);
    // A kept viewport is the one already in the record, and the pixel scale below is then measured
    // against it.
    if (!v.m_bKeepViewport)
        glGetIntegerv(GL_VIEWPORT, v.m_anViewport);
    v.m_nPaneWidth = static_cast<int32_t>(m_uiWidth);
    v.m_nPaneHeight = static_cast<int32_t>(m_uiHeight);
    const LumMatrix4& c = v.m_matCamera;
    v.m_vecCameraPosition = c.GetTranslation();
    // The first three rows of the camera matrix are its axes in world space. The view direction is
    // negated because a GL camera looks down its own -z: an identity modelview gives right (1, 0,
    // 0), up (0, 1, 0) and direction (0, 0, -1).
    v.m_vecRight = {c.At(0, 0), c.At(0, 1), c.At(0, 2)};
    v.m_vecUp = {c.At(1, 0), c.At(1, 1), c.At(1, 2)};
    v.m_vecViewDirection = {-c.At(2, 0), -c.At(2, 1), -c.At(2, 2)};
    // The pixel scale is measured by projecting two points one right vector apart, at a tenth of
    // the far distance. If they land 50 pixels apart, one pixel is 0.02 world units. In a
    // perspective view this holds for that depth only.
    const LumVector3 p = v.m_vecCameraPosition + v.m_vecViewDirection * (v.m_fFar * 0.1f);
    const LumVector3 q = p + v.m_vecRight;
    GLdouble ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
    const bool bA = gluProject(p.x, p.y, p.z, v.m_adView, v.m_adProjection, v.m_anViewport, &ax, &ay, &az) == GL_TRUE;
    const bool bB = gluProject(q.x, q.y, q.z, v.m_adView, v.m_adProjection, v.m_anViewport, &bx, &by, &bz) == GL_TRUE;
    const double d = std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
    // Written as !(d > 0.0) so that NaN is refused together with zero, before the division.
    if (!bA || !bB || !(d > 0.0) || !std::isfinite(d))
        return nullptr;
    v.m_fWorldUnitsPerPixel = static_cast<float>(1.0 / d);
    return &v;
}

// Nothing by default. The plane views render their grid inside SetupProjection instead.
void CProjection::DrawGrid() {}

void CProjection::DrawOverlay(bool bCurrentPane, const uint8_t*, bool bDrawLabel)
{
    const bool bOffscreen = App() != nullptr && App()->IsRenderingOffscreen();
    if (bDrawLabel && !bOffscreen && !BKeyHeld() && LumTextureText::IsFontBuilt())
    {
        // The attribute stack covers neither the matrices nor the bound program: the matrices are
        // pushed separately below, and program 0 stays bound after the label.
        glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // One unit is one pixel with the origin at the bottom left, so the label's anchor is
        // measured down from m_uiHeight.
        glOrtho(0, m_uiWidth, 0, m_uiHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_ALPHA_TEST);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glLineWidth(1.0f);
        glUseProgram(0);
        const float s = App() != nullptr ? App()->GetDisplayScale() : 1.0f;
        LumTextureText text;
        text.SetSize(14.0f * s);
        text.SetAlignment(0);  // top left at the anchor
        text.SetLeaveMatrix(false);
        text.Begin(true);
        // The frame was cleared with the background colour.
        float afClear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, afClear);
        float afColor[4];
        GetLabelColor(bCurrentPane, afClear, afColor);
        glColor4fv(afColor);
        const std::string label = GetLabel();
        // At display scale 2 in a pane 600 pixels high, the text starts at (8, 596).
        glTranslatef(4.0f * s, static_cast<float>(m_uiHeight) - 2.0f * s, 0.0f);
        text.Draw(label, 0.0f);
        const LumBoundingBox box = text.GetBounds(label);
        // A label without valid bounds leaves only the left margin as the width; at scale 1 a text
        // 50 wide gives 54.
        const float fWidth = box.IsValid() ? box.m_vecMax.x - box.m_vecMin.x : 0.0f;
        m_nLabelWidth = static_cast<int32_t>(4.0f * s + fWidth);
        // Each mode has its own matrix stack, so each is selected before its pop. Modelview comes
        // last and stays current for the code that follows.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
    }
    // Recorded even when no label was drawn; m_nLabelWidth then keeps the value of the last label.
    glGetIntegerv(GL_VIEWPORT, m_pView->m_anLabelViewport);
}

// ---- CPerspective ----

SViewParameters* CPerspective::SetupProjection(bool bFlag)
{
    LumMatrix4 m;
    m_pCamera->GetMatrix(m);
    m_pCamera->SetRenderMatrix(m);
    // Has to run before the two loads below, which take their values from the record it is given.
    m_pCamera->SetupView(*m_pView);
    LoadPerspective(*m_pView, m_fAspectRatio);
    // At this point m_matCamera serves as the world to camera matrix; the capture then overwrites
    // it with the inverse.
    glLoadMatrixf(m_pView->m_matCamera.Data());
    m_pView->m_bOrthographic = false;
    return CaptureViewMatrices(bFlag);
}

namespace {

// The ground grid of the perspective and camera panes.
void DrawGroundGrid(LumGrid* pGrid, const LumBoundingBox& box)
{
    if (pGrid == nullptr)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    if (GLEW_VERSION_1_3)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    // A box whose x range still stands at the limits of float counts as empty, so no size is taken
    // from it.
    const bool bValid = box.IsValid() && box.m_vecMin.x < 3.4e38f && box.m_vecMax.x > -3.4e38f;
    float s = 0.0f;
    if (bValid)
    {
        const LumVector3 e = box.GetExtent();
        s = std::max({e.x, e.y, e.z});
    }
    float h = s * 0.5f;
    bool bSnap = false;
    float fSnap = 0.0f;
    pGrid->GetTransSnap(bSnap, fSnap);
    const float m = fSnap * static_cast<float>(pGrid->GetSpacing());
    // Rounds the half size up to the next whole grid step. A largest extent of 10 gives h = 5;
    // with snap 1 and spacing 2 the step is 2 and h becomes 6. An exact multiple also grows by a
    // step (4 becomes 6), and an empty box gives one step rather than zero.
    if (m != 0.0f && std::isfinite(h / m))
        h = (std::floor(h / m) + 1.0f) * m;
    // The square is centred on the world origin, not on the box.
    pGrid->SetView({-h, -h, h, h});
    pGrid->RenderFlat();
    glPopAttrib();
}

} // namespace

void CPerspective::DrawGrid()
{
    if (BKeyHeld())
        return;
    DrawGroundGrid(m_pGrid, m_boxExtents);
}

// ---- plane views ----

SViewParameters* COrthoProjection::SetupProjection(bool bFlag)
{
    // The grid is rendered before the pane's rotation is applied, so it is drawn with the
    // unrotated modelview.
    if (m_pGrid != nullptr)
        m_pGrid->Render();
    m_pView->m_bOrthographic = true;
    glMatrixMode(GL_MODELVIEW);
    // This multiplies onto the current modelview, and no projection is loaded here: the capture
    // takes both as they stand after the grid's Render.
    RotateModelView();
    return CaptureViewMatrices(bFlag);
}

// Turns world z to screen up, with world y pointing away from the viewer.
void CXZPlane::RotateModelView() { glRotatef(-90.0f, 1.0f, 0.0f, 0.0f); }

void CYZPlane::RotateModelView()
{
    // GL applies the later rotation to the points first: the turn about z brings world y to screen
    // right, then the turn about x brings world z up. World x ends up facing the viewer.
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
}

void COrthoProjection::DrawOverlay(bool bCurrentPane, const uint8_t* pLabelRecord, bool bDrawLabel)
{
    if (m_pGrid != nullptr)
    {
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_CULL_FACE);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glUseProgram(0);
        // Drawn whether or not a label is wanted, and before the base class so that the label lies
        // on top.
        m_pGrid->DrawOverlay(false);
        glPopAttrib();
    }
    CProjection::DrawOverlay(bCurrentPane, pLabelRecord, bDrawLabel);
}

// ---- CCamera ----

SViewParameters* CCamera::SetupProjection(bool bFlag)
{
    ResolveCameraIndex();
    float fHalf = 1.0f;
    if (m_pCamera != nullptr)
    {
        LumMatrix4 m;
        // Without a matrix the camera keeps the render matrix it had.
        if (m_pCamera->GetMatrix(m))
            m_pCamera->SetRenderMatrix(m);
        m_pCamera->SetupView(*m_pView);
        const bool bOrtho = m_pCamera->GetProjectionType() == 1;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (bOrtho)
        {
            // For an orthographic camera the field of view acts as a size: 50 gives h = 1, a view
            // 2 units high, and 3 wide at an aspect ratio of 1.5.
            const float h = m_pView->m_fFieldOfView * 0.02f;
            glOrtho(-h * m_fAspectRatio, h * m_fAspectRatio, -h, h, m_pView->m_fNear, m_pView->m_fFar);
        }
        else
            gluPerspective(m_pView->m_fFieldOfView, m_fAspectRatio, m_pView->m_fNear, m_pView->m_fFar);
        m_pView->m_bOrthographic = bOrtho;
        glMatrixMode(GL_MODELVIEW);
        // m_matView is camera to world here, hence the inversion. Orthonormalising first keeps a
        // scale on the camera from scaling the whole scene.
        LumMatrix4 view = Orthonormalised(m_pView->m_matView);
        view.Invert();
        glLoadMatrixf(view.Data());
        fHalf = m_pCamera->GetGridHalfSize();
    }
    else
    {
        LoadPerspective(*m_pView, m_fAspectRatio);
        glLoadIdentity();
        m_pView->m_bOrthographic = false;
    }
    if (m_pGrid != nullptr)
        m_pGrid->SetView({-fHalf, -fHalf, fHalf, fHalf});
    return CaptureViewMatrices(bFlag);
}

// Gives the grid a new size from the box extents, in place of the half size set in
// SetupProjection.
void CCamera::DrawGrid() { DrawGroundGrid(m_pGrid, m_boxExtents); }

// ---- CFbxCamera ----

SViewParameters* CFbxCamera::SetupProjection(bool bFlag)
{
    CFbxSceneHolder* pScene = CameraScene();
    SFbxCameraView view;
    if (pScene == nullptr || !GetFbxCameraView(*pScene, m_sCameraName.c_str(), view))
    {
        // No camera file: a plain look at the origin.
        LoadPerspective(*m_pView, m_fAspectRatio);
        glLoadIdentity();
        gluLookAt(-30.0, -30.0, 30.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
        m_pView->m_bOrthographic = false;
        return CaptureViewMatrices(bFlag);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (view.m_bOrthographic)
    {
        // The record's field of view, depth range and aspect keep their earlier values here. The
        // pixel scale does not suffer, as it is the same at every depth of an orthographic view.
        glOrtho(-view.m_dOrthoRight, view.m_dOrthoRight, -view.m_dOrthoTop, view.m_dOrthoTop, view.m_dNear, view.m_dFar);
    }
    else
    {
        m_pView->m_fFieldOfView = static_cast<float>(view.m_dFieldOfView);
        m_pView->m_fNear = static_cast<float>(view.m_dNear);
        m_pView->m_fFar = static_cast<float>(view.m_dFar);
        // Replaces the pane's own aspect ratio with the one from the scene camera.
        m_fAspectRatio = static_cast<float>(view.m_dAspect);
        // Coming before gluPerspective, the translation acts on the projected image and not on the
        // scene: an offset of 0.5 shifts the picture by a quarter of the pane's width, since
        // normalised x runs from -1 to 1.
        glTranslated(view.m_dOffsetX, view.m_dOffsetY, 0.0);
        gluPerspective(view.m_dFieldOfView, view.m_dAspect, view.m_dNear, view.m_dFar);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(view.m_adEye[0], view.m_adEye[1], view.m_adEye[2], view.m_adCentre[0], view.m_adCentre[1],
              view.m_adCentre[2], view.m_adUp[0], view.m_adUp[1], view.m_adUp[2]);
    m_pView->m_bOrthographic = view.m_bOrthographic;
    return CaptureViewMatrices(bFlag);
}

// ---- CScreenSpaceTranslation ----

void CScreenSpaceTranslation::Begin(const SViewParameters& view, int32_t nX, int32_t nY, float fDepth,
                                    const std::vector<LumDisplayObject*>& objects)
{
    if (!Unproject(view, nX, nY, fDepth, m_vecAnchor))
    {
        Cancel();
        return;
    }
    // The plane passes through the grabbed point parallel to the screen, so objects follow the
    // pointer without changing their depth in the view.
    PlaneFromPoints(m_vecAnchor, m_vecAnchor + view.m_vecRight, m_vecAnchor + view.m_vecUp, m_afPlane);
    m_bActive = true;
    m_bMoved = false;
    m_vTargets.clear();
    for (LumDisplayObject* pObject : objects)
    {
        if (pObject == nullptr)
            continue;
        // Asked for before the first Drag can move the object.
        if (App() != nullptr)
            App()->AddUndoStep(pObject, "screen space translation", false);
        m_vTargets.push_back({pObject, pObject->GetTranslation()});
    }
}

// Casts a ray through the pointer from the near to the far plane, meets it with the plane from
// Begin, and moves the targets by the distance between that hit and the anchor.
void CScreenSpaceTranslation::Drag(const SViewParameters& view, int32_t nX, int32_t nY)
{
    if (m_vTargets.empty())
        return;
    LumVector3 a, b;
    if (!Unproject(view, nX, nY, 0.0, a) || !Unproject(view, nX, nY, 1.0, b))
        return;
    const LumVector3 d = (b - a).Normalized();
    const LumVector3 n{m_afPlane[0], m_afPlane[1], m_afPlane[2]};
    const float fDenominator = n.Dot(d);
    if (fDenominator == 0.0f)
        return;
    // For the plane z = 5 (n = (0, 0, 1), distance -5) and a ray from (1, 0, 10) along -z, the
    // denominator is -1 and t = 5, so the hit is (1, 0, 5). With the anchor at (0, 0, 5) the
    // targets move by (1, 0, 0).
    const float t = -(n.Dot(a) + m_afPlane[3]) / fDenominator;
    // Refuses hits behind the near plane, and NaN as well.
    if (!(t >= 0.0f) || !std::isfinite(t))
        return;
    const LumVector3 delta = a + d * t - m_vecAnchor;
    if (delta == LumVector3{})
        return;
    // Each move starts from the position saved in Begin, so rounding errors do not add up over a
    // long drag.
    for (SScreenSpaceTarget& target : m_vTargets)
        target.m_pObject->SetTranslation(target.m_vecStart + delta);
    m_bMoved = true;
}
