// The shot view's framing, drawing, fit, tracing overlay, mouse controls and shot files.
#include <GL/glew.h>

#include "dadedor/render_tools/OpenGLShotMaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <FreeImage.h>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtOpenGL/QGLPixelBuffer>

#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumImage.h"
#include "lumcommon_source/LumNavigationFlags.h"

namespace
{
// Without a main window, or in batch mode, the view gets Qt's default format. ShotShareWidget
// tests the same condition, so the main window's format and its shared context are used together
// or not at all.
QGLFormat ShotFormat(const QWidget* pParent)
{
    CShellWindow* pMain = FindMainWindow(pParent);
    return pMain != nullptr && !pMain->IsBatchMode() ? pMain->GetGLFormat() : QGLFormat::defaultFormat();
}

QGLWidget* ShotShareWidget(const QWidget* pParent)
{
    CShellWindow* pMain = FindMainWindow(pParent);
    return pMain != nullptr && !pMain->IsBatchMode() ? pMain->GetSharedGLWidget() : nullptr;
}

// Needs a current GL context, so RenderShot calls it after makeCurrent. A failed glewInit leaves
// the flag false and is tried again on the next shot.
void EnsureGlew()
{
    static bool s_bReady = false;
    if (s_bReady || CDisplaySystemWidget::IsGlewReady())
        return;
    glewExperimental = GL_TRUE;
    s_bReady = glewInit() == GLEW_OK;
}

LumMatrix4 Rotation(LumVector3 axis, float fDegrees)
{
    LumMatrix4 m;
    m.RotateAxisAngle(axis, fDegrees);
    return m;
}

// Written as "at least" rather than "below" so that a NaN zoom also fails the test and becomes
// kMinZoom.
float AtLeastMinZoom(float fZoom) { return fZoom >= COpenGLShotMaker::kMinZoom ? fZoom : COpenGLShotMaker::kMinZoom; }

// Turns the three global display flags into factors of 1 or -1; a set flag reverses the matching
// mouse movement.
void SignFactors(float& fPan, float& fRot, float& fZoom)
{
    bool bPan = false, bRot = false, bZoom = false;
    GetGlobalDisplayFlags(bPan, bRot, bZoom);
    fPan = bPan ? -1.0f : 1.0f;
    fRot = bRot ? -1.0f : 1.0f;
    fZoom = bZoom ? -1.0f : 1.0f;
}
}  // namespace

COpenGLShotMaker::COpenGLShotMaker(QWidget* pParent) : QGLWidget(ShotFormat(pParent), pParent, ShotShareWidget(pParent))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

COpenGLShotMaker::~COpenGLShotMaker() = default;

// Builds a view that turns the orientation's third row onto +Y and takes the centre as its origin.
// The zoom set here is only a generous start: the next paint narrows it through AutoFit. No
// repaint is requested here.
void COpenGLShotMaker::SetShotFrame(const float afCentre[3], const LumMatrix3& orientation, const float afBox[6])
{
    LumVector3 v = orientation.GetRow(2);
    const float fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (fLength != 0.0f)
        v *= 1.0f / fLength;
    const float fCos = v.y;  // v . (0, 1, 0)
    float fAngle = 0.0f;
    // The ends are handled apart because rounding can push the cosine just past 1 or -1, where
    // acos gives NaN. A row of length 0 counts as already upright.
    if (fLength == 0.0f || fCos >= 1.0f)
        fAngle = 0.0f;
    else if (fCos <= -1.0f)
        fAngle = 180.0f;
    else
        fAngle = std::acos(fCos) * 57.2957764f;
    // axis = v x Y
    LumVector3 axis{-v.z, 0.0f, v.x};
    // The cross product vanishes when the row is parallel to Y, so dividing by its length must be
    // guarded. For a row of (1, 0, 0) the axis is (0, 0, 1) and the angle 90.
    const float fAxis = std::sqrt(axis.x * axis.x + axis.z * axis.z);
    if (fAxis != 0.0f)
        axis *= 1.0f / fAxis;
    else if (fAngle != 0.0f)
        axis = {1.0f, 0.0f, 0.0f};  // straight down: turn about X
    LumMatrix4 view;
    if (fAngle != 0.0f)
        view.RotateAxisAngle(axis, fAngle);
    view.Translate(LumVector3{-afCentre[0], -afCentre[1], -afCentre[2]});
    m_matView = view;
    const float dx = afBox[3] - afBox[0], dy = afBox[4] - afBox[1], dz = afBox[5] - afBox[2];
    // The zoom is half the visible width. A 3 x 4 x 12 box has a diagonal of 13, giving a zoom of
    // 16.25 and a view 32.5 units wide.
    m_fZoom = AtLeastMinZoom(1.25f * std::sqrt(dx * dx + dy * dy + dz * dz));
    m_fBaseZoom = m_fZoom;
    m_bAutoFitPending = true;
}

// Restores an exact view. The pending fit is cancelled because the next paint would otherwise
// replace the given zoom with a fitted one.
void COpenGLShotMaker::SetShotView(float fZoom, const LumMatrix4& matView)
{
    m_fZoom = fZoom;
    m_matView = matView;
    m_bAutoFitPending = false;
    updateGL();
}

void COpenGLShotMaker::SetCutoutSettings(bool bOutline, const SCutoutSettings& settings)
{
    m_cutoutSettings = settings;
    m_bOutline = bOutline;
    updateGL();
}

// Draws the model into the widget, or into pBuffer when one is given, and leaves that context
// current. With bClear it also clears to alpha 0 and draws the base dot; AutoFit depends on both
// to tell covered pixels from background.
void COpenGLShotMaker::RenderShot(int nWidth, int nHeight, bool bClear, QGLPixelBuffer* pBuffer)
{
    if (pBuffer != nullptr)
        pBuffer->makeCurrent();
    else
        makeCurrent();
    EnsureGlew();
    // Also catches NaN. Returning before glPushAttrib keeps the attribute stack balanced.
    if (!(m_fZoom > 0.0f))
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    // The context may carry state from earlier drawing, so fixed-function switches, old assembly
    // programs and the current shader program are all turned off first.
    for (GLenum e : {GLenum(GL_LIGHTING), GLenum(GL_CULL_FACE), GLenum(GL_NORMALIZE), GLenum(GL_TEXTURE_2D),
                     GLenum(GL_ALPHA_TEST), GLenum(GL_COLOR_MATERIAL)})
        glDisable(e);
    if (GLEW_ARB_vertex_program)
        glDisable(GL_VERTEX_PROGRAM_ARB);
    if (GLEW_ARB_fragment_program)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (glUseProgram != nullptr)
        glUseProgram(0);
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, nWidth, nHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The origin sits at the middle of the bottom edge, not at the centre. A zoom of 10 shows x
    // from -10 to 10 and y from 0 to 20, with depth from -100 to 100. The range is the same for
    // any viewport shape, so a viewport that isn't square stretches the picture.
    glOrtho(-m_fZoom, m_fZoom, 0.0, 2.0 * m_fZoom, -10.0 * m_fZoom, 10.0 * m_fZoom);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    LumMatrix4 projection;
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m_af);
    if (bClear)
    {
        if (m_pTreeWindow != nullptr)
        {
            float af[4] = {0, 0, 0, 0};
            m_pTreeWindow->GetBackgroundColor(af);
            // Alpha is 0 whatever the background colour, so the alpha channel separates drawn
            // pixels from background.
            glClearColor(af[0], af[1], af[2], 0.0f);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    if (m_pTreeModel != nullptr)
    {
        glPushMatrix();
        glLoadMatrixf(m_matView.m_af);
        SViewParameters view;
        view.m_matView = m_matView;
        view.m_matCamera = m_matView;
        // The camera matrix is the inverse of the view; position and axes are read from it. The
        // view direction is negated because a GL camera looks along its negative Z axis.
        view.m_matCamera.Invert();
        view.m_vecCameraPosition = view.m_matCamera.GetTranslation();
        view.m_vecViewDirection = LumVector3{-view.m_matCamera.At(2, 0), -view.m_matCamera.At(2, 1), -view.m_matCamera.At(2, 2)};
        view.m_vecRight = LumVector3{view.m_matCamera.At(0, 0), view.m_matCamera.At(0, 1), view.m_matCamera.At(0, 2)};
        view.m_vecUp = LumVector3{view.m_matCamera.At(1, 0), view.m_matCamera.At(1, 1), view.m_matCamera.At(1, 2)};
        view.m_matProjection = projection;
        view.m_bOrthographic = true;
        view.m_anViewport[2] = nWidth;
        view.m_anViewport[3] = nHeight;
        view.m_nPaneWidth = nWidth;
        view.m_nPaneHeight = nHeight;
        SModelView modelView;
        modelView.m_matModelView = m_matView;
        modelView.m_matProjection = projection;
        modelView.m_anViewport[2] = nWidth;
        modelView.m_anViewport[3] = nHeight;
        // Called around both model calls, so that even if one of them switches contexts, the next
        // call and glPopMatrix work on the context whose matrix was pushed.
        auto current = [this, pBuffer] {
            if (pBuffer != nullptr)
                pBuffer->makeCurrent();
            else
                makeCurrent();
        };
        current();
        m_pTreeModel->Update(&modelView);
        current();
        m_pTreeModel->Render(0, false, &view, 0);
        current();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    if (bClear)
    {
        // The model's drawing can leave a program bound, which would override the fixed colour of
        // the dot.
        if (glUseProgram != nullptr)
            glUseProgram(0);
        // Without the depth test the model can't hide the dot. The modelview matrix is the
        // identity again here, so the dot lands at the middle of the bottom edge whatever the
        // view.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glPointSize(6.0f);
        glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_POINTS);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glEnd();
    }
    glPopAttrib();
}

// Finds the zoom at which the drawn picture just fills the view, by rendering at the base zoom and
// measuring the covered pixels. It leaves the base zoom picture in the framebuffer, so the caller
// has to draw again.
void COpenGLShotMaker::AutoFit()
{
    // Each fit starts from the base zoom, so repeated fits don't narrow the view further and
    // further.
    m_fZoom = m_fBaseZoom;
    const int w = m_nWidth, h = m_nHeight;
    // The clamps stop a negative size from wrapping to a huge allocation. An empty buffer skips
    // the measuring, and the fallbacks below then keep the base zoom.
    std::vector<unsigned char> pixels(static_cast<size_t>(std::max(0, w)) * std::max(0, h) * 4);
    // The base dot is always drawn: a picture without any covered pixel was lost before it was
    // read (the first frame of a window just shown can be), so it is drawn once more.
    for (int nTry = 0; nTry < 2; ++nTry)
    {
        RenderShot(m_nWidth, m_nHeight, true);
        glFinish();
        if (pixels.empty())
            break;
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        bool bCovered = false;
        for (size_t i = 3; i < pixels.size() && !bCovered; i += 4)
            bCovered = pixels[i] > 0;
        if (bCovered)
            break;
    }
    // Rows are read from the bottom up, so the largest covered y is the top of the picture. The
    // bottom isn't measured, because the view's lower edge is fixed at the origin.
    int top = 0, left = w, right = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixels[(static_cast<size_t>(y) * w + x) * 4 + 3] > 0)
            {
                top = std::max(top, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    const int half = w / 2;
    const float fy = top > 0 && h > 0 ? static_cast<float>(top) / static_cast<float>(h) : 1.0f;
    const float fl = left < w && half > 0 ? static_cast<float>(half - left) / static_cast<float>(half) : 1.0f;
    const float fr = right > 0 && w > 0 ? static_cast<float>(right - half) / static_cast<float>(half > 0 ? half : 1) : 1.0f;
    // Takes the largest share of the view in use plus 5 percent margin, held between 0.1 and 1, so
    // a fit never widens the view. In a 200 x 200 view with top 120, left 60 and right 130 the
    // shares are 0.6, 0.4 and 0.3, and the factor is 0.63.
    const float s = std::min(1.0f, std::max(0.1f, std::max({fr, fl, fy}) * 1.05f));
    m_fZoom = AtLeastMinZoom(m_fZoom * s);
    m_bAutoFitPending = false;
}

void COpenGLShotMaker::resizeGL(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    // Once the user has moved the view, a resize keeps their zoom instead of fitting again.
    if (!m_bUserMoved)
        m_bAutoFitPending = true;
}

// Runs any pending fit, draws the shot, lets the owner dialog store it, and only then traces and
// draws the outline, so a picture read by StoreShot has no outline in it.
void COpenGLShotMaker::paintGL()
{
    makeCurrent();
    if (m_bBusy)
        return;
    if (m_bAutoFitPending)
        AutoFit();
    RenderShot(m_nWidth, m_nHeight, true);
    if (m_pOwnerDialog != nullptr)
        m_pOwnerDialog->StoreShot();
    // StoreShot may have made another context current; the readback below must come from this
    // widget.
    makeCurrent();
    if (m_pReadback == nullptr)
        m_pReadback = std::make_unique<LumImage>();
    glFinish();
    if (!m_bOutline)
        return;
    m_pReadback->Allocate(m_nWidth, m_nHeight, 4);
    if (m_pReadback->GetPixels() == nullptr)
        return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_nWidth, m_nHeight, GL_BGRA, GL_UNSIGNED_BYTE, m_pReadback->GetPixels());
    m_cutout.SetImage(m_pReadback.get());
    m_cutout.Build(m_cutoutSettings);
    std::vector<LumVector3> points;
    std::vector<int> indices;
    m_cutout.GetResult(points, indices);

    // The polygon bit is saved as well, so the wireframe mode set below doesn't leak into later
    // drawing.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    if (glUseProgram != nullptr)
        glUseProgram(0);
    glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The traced points are taken as running from -1 to 1 across the whole widget, independent of
    // the shot's zoom.
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const int n = static_cast<int>(points.size());
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        // A triangle with an index outside the point list is skipped rather than read out of
        // bounds.
        if (std::max({indices[i], indices[i + 1], indices[i + 2]}) >= n || std::min({indices[i], indices[i + 1], indices[i + 2]}) < 0)
            continue;
        for (int k = 0; k < 3; ++k)
            glVertex3f(points[indices[i + k]].x, points[indices[i + k]].y, points[indices[i + k]].z);
    }
    glEnd();
    glPopAttrib();
}

// Draws the current view into a square off-screen buffer and writes it as a 32-bit Targa. Only map
// kind 1 is handled. The zoom is used as it stands; a pending fit isn't run first.
bool COpenGLShotMaker::SaveShot(const std::string& path, int nMapKind)
{
    if (nMapKind != 1 || m_nResolution <= 0 || path.empty())
        return false;
    CShellWindow* pMain = FindMainWindow(this);
    QGLFormat format = pMain != nullptr ? pMain->GetGLFormat() : QGLFormat::defaultFormat();
    // Without alpha planes the clear's alpha of 0 would be lost and the file couldn't tell
    // background from model.
    format.setAlpha(true);
    format.setSampleBuffers(false);
    std::unique_ptr<QGLPixelBuffer> pBuffer(
        new QGLPixelBuffer(m_nResolution, m_nResolution, format, pMain != nullptr ? pMain->GetSharedGLWidget() : this));
    if (!pBuffer->isValid())
        return false;
    RenderShot(m_nResolution, m_nResolution, true, pBuffer.get());
    glFinish();
    FIBITMAP* pBitmap = FreeImage_Allocate(m_nResolution, m_nResolution, 32);
    bool bWritten = false;
    if (pBitmap != nullptr)
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Both keep the bottom row first.
        for (int y = 0; y < m_nResolution; ++y)
            glReadPixels(0, y, m_nResolution, 1, GL_BGRA, GL_UNSIGNED_BYTE, FreeImage_GetScanLine(pBitmap, y));
        // Written under a temporary name and renamed when complete, so a failed write doesn't
        // damage an existing file at the path.
        const std::string temporary = path + ".partial";
        bWritten = FreeImage_Save(FIF_TARGA, pBitmap, temporary.c_str(), TARGA_DEFAULT) != 0;
        std::error_code error;
        if (bWritten)
            std::filesystem::rename(temporary, path, error);
        else
            std::filesystem::remove(temporary, error);
        // Success needs both the write and the rename to have worked.
        bWritten = bWritten && !error;
        FreeImage_Unload(pBitmap);
    }
    pBuffer->doneCurrent();
    // Gives the widget its context back before the buffer is destroyed on return.
    makeCurrent();
    return bWritten;
}

// ---- mouse ----

void COpenGLShotMaker::mousePressEvent(QMouseEvent* pEvent) { m_ptMouse = pEvent->pos(); }

void COpenGLShotMaker::mouseReleaseEvent(QMouseEvent*)
{
    setCursor(Qt::ArrowCursor);
    updateGL();
}

// Asks for a new fit on the next paint, replacing a zoom chosen by hand; the rotation and pan
// stay.
void COpenGLShotMaker::mouseDoubleClickEvent(QMouseEvent*)
{
    m_bAutoFitPending = true;
    updateGL();
}

// Applies the movement since the last event, then stores the new position, so the steps add up
// over a drag.
void COpenGLShotMaker::mouseMoveEvent(QMouseEvent* pEvent)
{
    float sPan, sRot, sZoom;
    SignFactors(sPan, sRot, sZoom);
    const float dx = static_cast<float>(pEvent->pos().x() - m_ptMouse.x());
    const float dy = static_cast<float>(pEvent->pos().y() - m_ptMouse.y());
    const Qt::MouseButtons buttons = pEvent->buttons();
    // Tested before the single buttons, or the left button alone would claim the drag. Moving down
    // 100 pixels multiplies the zoom by 0.9 and so enlarges the model, unless the zoom flag
    // reverses it.
    if ((buttons & Qt::LeftButton) && (buttons & Qt::MiddleButton))
        m_fZoom = AtLeastMinZoom(m_fZoom * (1.0f - dy * 0.001f * sZoom));
    else if (buttons & Qt::LeftButton)
        m_matView = m_matView * Rotation({1.0f, 0.0f, 0.0f}, dy * 0.09f * sRot) * Rotation({0.0f, 1.0f, 0.0f}, dx * 0.09f * sRot);
    else if (buttons & Qt::RightButton)
        m_matView = m_matView * Rotation({0.0f, 0.0f, 1.0f}, -dx * 0.09f * sRot);
    else if (buttons & Qt::MiddleButton)
    {
        LumMatrix4 t;
        // Scaled by the zoom so that a pixel moves the model by the same share of the view at
        // every zoom: 100 pixels at zoom 10 are 2 of the 20 visible units. The y step is negated
        // because widget coordinates grow downwards.
        t.Translate(LumVector3{dx * 0.002f * m_fZoom * sPan, -dy * 0.002f * m_fZoom * sPan, 0.0f});
        m_matView = m_matView * t;
    }
    m_bUserMoved = true;
    m_ptMouse = pEvent->pos();
    updateGL();
}

// A usual wheel notch of 120 multiplies the zoom by 1.12, so 10 becomes 11.2 and more of the scene
// shows.
void COpenGLShotMaker::wheelEvent(QWheelEvent* pEvent)
{
    float sPan, sRot, sZoom;
    SignFactors(sPan, sRot, sZoom);
    // A turn of 1000 units or more would make the zoom 0 or less and the view blank.
    m_fZoom = AtLeastMinZoom(m_fZoom * (1.0f + static_cast<float>(pEvent->angleDelta().y()) * 0.001f * sZoom));
    m_bUserMoved = true;
    updateGL();
}
