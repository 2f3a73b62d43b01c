// The sketch canvas's GL side: grid set-up, textures and the frame (paper, grid, tracing image,
// strokes, hover ring).
#include <GL/glew.h>

#include "dadedor/generation_editor/SketchCanvas.h"

#include <cmath>

#include "lumcommon_source/LumSysApp.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

} // namespace

void CSketch::initializeGL()
{
    m_grid.ResetView();
    m_grid.SetClipPlanes(-1.0f, 1.0f);
    m_grid.SetMapSize(10, 10);
    m_grid.SetTransSnap(false, 1.0f);
    m_grid.SetRotSnap(false, 15.0f);
    m_grid.SetScaleSnap(false, 0.1f);
    m_grid.SetDensity(1.0f);
    m_grid.SetSpacing(10);
    m_grid.SetUnitsScale(1.0f);
    m_grid.SetGridColor({0.0f, 0.0f, 0.0f, 0.05f});
    m_grid.SetGridType(0);
    m_grid.SetRenderingEnabled(true);
    m_grid.SetZoomThreshold(2.0f);
    // Frames a tall, narrow area from (-10, -1) to (10, 100). The aspect fit has to come
    // afterwards, since it adjusts the view chosen here.
    m_grid.ZoomToFit({-10.0f, -1.0f, 10.0f, 100.0f}, 0.0f, 0.0f);
    m_grid.FitViewsToAspect();

    LumSysApp* pApp = LumSysApp::GetInstance();
    const std::string folder = pApp != nullptr ? pApp->GetApplicationFolder() : std::string();
    // Qt may call initializeGL again, and textures that are already loaded are then kept.
    if (!m_texPaper.IsLoaded())
        m_texPaper.Load(folder + "/../app_data/sketch/paper.dds", true);
    if (!m_texPencil.IsLoaded())
        m_texPencil.Load(folder + "/../app_data/sketch/graphite.tga", true);
}

void CSketch::paintGL()
{
    // A widget of no height has nothing to show, and the aspect below divides by the height.
    if (m_nHeight == 0)
        return;
    makeCurrent();
    // Saves the enables, line settings, colour and blend state that the rest of the frame changes;
    // glPopAttrib at the end restores them. Viewport and projection are not covered and are set
    // anew in each frame.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    // Everything lies in one plane and is drawn in order.
    glDisable(GL_DEPTH_TEST);
    // The drawing below uses fixed-function GL, which a bound shader program would override.
    glUseProgram(0);

    // The paper stays fixed on the screen while the view pans and zooms.
    glViewport(0, 0, m_nWidth, m_nHeight);
    glClearColor(0.831373f, 0.815686f, 0.745098f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const double dAspect = static_cast<double>(m_nWidth) / static_cast<double>(m_nHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The screen is one unit high and as many units wide as the aspect, so the paper keeps its 2:1
    // shape. At 800 by 400 pixels x runs from -1 to 1 and the sheet fits exactly; a narrower
    // widget crops its sides, a wider one shows the clear colour beside it.
    glOrtho(-0.5 * dAspect, 0.5 * dAspect, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    m_texPaper.Bind();
    glBegin(GL_QUADS);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, 0.0f);
    glEnd();

    // From here on everything is in view units.
    m_grid.Render();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    if (m_texBackground.IsLoaded())
    {
        // Half transparent, so paper and grid show through; the strokes come later and lie on top.
        glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
        m_texBackground.Bind();
        glPushMatrix();
        // GL applies the scale to the vertices first, so the offset itself is not scaled. With
        // width 40, scale 2 and x offset 5 the image spans -35 to 45.
        glTranslatef(m_fBackgroundX, m_fBackgroundY, 0.0f);
        glScalef(m_fBackgroundScale, m_fBackgroundScale, m_fBackgroundScale);
        // The origin is the middle of the lower edge, so scaling grows the image upwards and to
        // both sides while its foot stays in place.
        const float w = m_fBackgroundWidth * 0.5f;
        const float h = m_fBackgroundHeight;
        glBegin(GL_QUADS);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(w, h);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(-w, h);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-w, 0.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(w, 0.0f);
        glEnd();
        glPopMatrix();
    }

    m_texPencil.Bind();
    glEnable(GL_TEXTURE_2D);
    DrawStroke(&m_root);
    DrawHoverMarker();
    glPopAttrib();
}

// Draws a stroke and then, recursively, its children on top of it. A single point becomes a disc,
// several become a ribbon, and an empty stroke draws nothing itself but still passes on to its
// children.
void CSketch::DrawStroke(const SSketchStroke* pStroke)
{
    glDisable(GL_TEXTURE_2D);
    const std::vector<SSketchPoint>& vPoints = pStroke->m_vPoints;
    glDisable(GL_BLEND);
    glColor4f(0.2f, 0.2f, 0.2f, 1.0f);
    if (vPoints.size() == 1)
    {
        const SSketchPoint& p = vPoints[0];
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(p.x, p.y);
        // The index includes 32 so that the last rim point repeats the first and closes the fan.
        for (int i = 0; i <= 32; ++i)
        {
            const float a = static_cast<float>(i) * kTwoPi / 32.0f;
            glVertex2f(p.x + 0.8f * std::cos(a), p.y + 0.8f * std::sin(a));
        }
        glEnd();
        glBegin(GL_QUADS);
        // Each quad spans from step i to i + 1, so 32 quads go once round, widening the disc from
        // radius 0.8 to 1.0.
        for (int i = 0; i < 32; ++i)
        {
            const float a0 = static_cast<float>(i) * kTwoPi / 32.0f;
            const float a1 = static_cast<float>(i + 1) * kTwoPi / 32.0f;
            glVertex2f(p.x + 0.8f * std::cos(a0), p.y + 0.8f * std::sin(a0));
            glVertex2f(p.x + 1.0f * std::cos(a0), p.y + 1.0f * std::sin(a0));
            glVertex2f(p.x + 1.0f * std::cos(a1), p.y + 1.0f * std::sin(a1));
            glVertex2f(p.x + 0.8f * std::cos(a1), p.y + 0.8f * std::sin(a1));
        }
        glEnd();
    }
    else if (vPoints.size() > 1)
    {
        // Each point gives one vertex on either side along its normal; with unit normals the
        // ribbon is 0.6 units wide.
        glBegin(GL_QUAD_STRIP);
        for (const SSketchPoint& p : vPoints)
        {
            glVertex2f(p.x - 0.3f * p.normalX, p.y - 0.3f * p.normalY);
            glVertex2f(p.x + 0.3f * p.normalX, p.y + 0.3f * p.normalY);
        }
        glEnd();
    }
    // The two smoothing stages over a finished stroke.
    auto drawCurve = [](const std::vector<LumVector2>& vCurve) {
        glBegin(GL_LINE_STRIP);
        for (const LumVector2& point : vCurve)
            glVertex2f(point.x, point.y);
        glEnd();
    };
    // A curve is drawn only when it has one entry per stroke point, so one that does not match the
    // points is left out. The first stage is blue.
    if (!vPoints.empty() && pStroke->m_vSmoothedOnce.size() == vPoints.size())
    {
        glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
        drawCurve(pStroke->m_vSmoothedOnce);
    }
    // The second stage is red and covers the blue where the two coincide.
    if (!vPoints.empty() && pStroke->m_vSmoothed.size() == vPoints.size())
    {
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        drawCurve(pStroke->m_vSmoothed);
    }
    // The colour left over here does not matter, as each call sets its own at the start.
    for (const std::unique_ptr<SSketchStroke>& pChild : pStroke->m_vChildren)
        DrawStroke(pChild.get());
}

void CSketch::DrawHoverMarker()
{
    if (m_pHoverStroke == nullptr)
        return;
    // Width and smoothing stay set after this method until paintGL restores them, which is one
    // reason the marker is drawn last.
    glLineWidth(2.0f);
    glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINE_STRIP);
    // The 33rd point closes the ring. Its radius of 1.5 view units keeps it clear of the disc of a
    // single-point stroke, and it grows and shrinks with the zoom.
    for (int i = 0; i <= 32; ++i)
    {
        const float a = static_cast<float>(i) * kTwoPi / 32.0f;
        glVertex2f(m_vecHoverPoint.x + 1.5f * std::cos(a), m_vecHoverPoint.y + 1.5f * std::sin(a));
    }
    glEnd();
}
