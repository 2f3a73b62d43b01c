// The control point in the 3D view: a camera-facing icon of a fixed pixel size, always on top,
// with a white line from each handle to its point.
#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumTexture.h"

namespace {

// The two icons, shared by every control point and loaded on first use.
LumTexture& Icon(bool bHandDraw)
{
    static LumTexture s_plain;
    static LumTexture s_handDraw;
    // Once per shared GL context (a failed load is not tried again in it).
    static uint32_t s_uiGeneration = UINT32_MAX;
    // The start value stands for nothing loaded yet. When the cache reports another generation,
    // both icons are loaded again, since textures of the former one cannot be relied on.
    if (s_uiGeneration != LumTextureCache::GetGeneration())
    {
        s_uiGeneration = LumTextureCache::GetGeneration();
        LumSysApp* pApp = LumSysApp::GetInstance();
        const std::string folder = pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".");
        s_plain.Load(folder + "/../app_data/ControlPoint.png", true);
        s_handDraw.Load(folder + "/../app_data/ControlPointHandDraw.png", true);
    }
    return bHandDraw ? s_handDraw : s_plain;
}

// The world size of one pixel at the point (the view's icon scale when it cannot be measured).
float PixelSize(const LumVector3& p, const SViewParameters& view)
{
    const GLint anViewport[4] = {view.m_anViewport[0], view.m_anViewport[1], view.m_anViewport[2],
                                 view.m_anViewport[3]};
    // Projects the point and a second one a step along the view's right vector, then inverts their
    // distance in pixels. If they land 50 pixels apart, one pixel is 0.02 world units, provided
    // the right vector has length 1.
    const LumVector3 q = p + view.m_vecRight;
    double ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
    const bool bProjected =
        gluProject(p.x, p.y, p.z, view.m_adView, view.m_adProjection, anViewport, &ax, &ay, &az) == GL_TRUE &&
        gluProject(q.x, q.y, q.z, view.m_adView, view.m_adProjection, anViewport, &bx, &by, &bz) == GL_TRUE;
    const double d = bProjected ? std::hypot(bx - ax, by - ay) : 0.0;
    // A failed projection or two points on the same pixel give 0, which must not be divided by.
    return d > 0.0 ? static_cast<float>(1.0 / d) : view.m_fIconScale;
}

// Places one corner sx along the right and sy along the up vector from the centre. The texture
// coordinate goes first because glVertex3f emits the vertex with the coordinate current at that
// moment.
void Corner(const LumVector3& c, const LumVector3& r, const LumVector3& u, float sx, float sy, float tx, float ty)
{
    glTexCoord2f(tx, ty);
    glVertex3f(c.x + r.x * sx + u.x * sy, c.y + r.y * sx + u.y * sy, c.z + r.z * sx + u.z * sy);
}

// Draws in pass 1 alone and needs a view, since both size and orientation come from it. Hidden
// points and offscreen rendering are skipped before any GL state is touched.
void DrawControlPoint(CControlPoint& point, const SViewParameters* pView, int nPass)
{
    if (nPass != 1 || pView == nullptr || point.IsHidden())
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr && pApp->IsRenderingOffscreen())
        return;
    const SViewParameters& view = *pView;
    const bool bHandDrawing = view.m_bHandDrawing;
    const LumVector3 position = point.GetPosition();
    const float s = PixelSize(position, view);

    if (glUseProgram != nullptr)
        glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT |
                 GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_LIGHTING);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (GLEW_ARB_multisample)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    // A depth range of 0 to 0 puts the icon in front of the scene. In a pick render with button 0
    // held it is left out, so the icon keeps its real depth and nearer geometry can cover it.
    const bool bSelectPick = view.m_bPickRender && pApp != nullptr && pApp->IsMouseButtonDown(0);
    if (!bSelectPick)
        glDepthRange(0.0, 0.0);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The vertices below are in world space, so the view matrix replaces whatever modelview matrix
    // the caller had set. The caller's projection is used as it stands.
    glLoadMatrixd(view.m_adView);
    const LumVector3& offset = point.GetDisplayOffset();
    if (view.m_bPickRender)
    {
        // Texels with an alpha of 0.1 or less are dropped, so the see-through rim of the icon does
        // not count as a hit.
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.1f);
    }
    else if (!bHandDrawing)
    {
        // Depth writes are off, so line and icon leave the depth buffer as it was for later
        // drawing.
        glDepthMask(GL_FALSE);
        if (CControlPoint* pLink = point.GetSecondLink())
        {
            // Both ends get this point's display offset, so the line moves as a whole and still
            // meets the icon drawn at the same offset.
            const LumVector3 a = position + offset;
            const LumVector3 b = pLink->GetPosition() + offset;
            glDisable(GL_TEXTURE_2D);
            glLineWidth(2.0f);
            glColor4f(1, 1, 1, 1);
            glBegin(GL_LINES);
            glVertex3f(a.x, a.y, a.z);
            glVertex3f(b.x, b.y, b.z);
            glEnd();
        }
    }

    bool bDraw = true;
    if (bHandDrawing)
    {
        // Only the owner's last point shows while a stroke is drawn.
        const CNode* pOwner = point.GetOwner();
        bDraw = pOwner != nullptr && !pOwner->GetControlPointObjects().empty() &&
                pOwner->GetControlPointObjects().back() == &point;
    }
    if (bDraw)
    {
        LumTexture& icon = Icon(bHandDrawing);
        glEnable(GL_TEXTURE_2D);
        icon.Bind();
        // Half the icon's side in world units: 10 pixels at 0.02 units each give 0.2, an icon 20
        // pixels wide. While hand drawing it is 40 pixels wide.
        float h = (bHandDrawing ? 20.0f : 10.0f) * s;
        if (point.GetRole() == CControlPoint::ROLE_POINT)
        {
            if (point.IsSelected())
                glColor4f(1, 1, 0, 1);
            else if (bHandDrawing)
                glColor4f(1, 1, 1, 1);
            else
                glColor4f(0, 1, 0, 1);
        }
        else
        {
            // Points of another role are smaller, 15 pixels wide instead of 20, and paler unless
            // selected, which tells them apart from the points proper.
            h *= 0.75f;
            if (point.IsSelected())
                glColor4f(1, 1, 0, 1);
            else
                glColor4f(0.75f, 1, 0.75f, 1);
        }
        const LumVector3 c = position + offset;
        glBegin(GL_QUADS);
        // The corners run counter-clockwise from the upper right, and each texture coordinate
        // matches its corner's signs, so the icon is not mirrored on screen.
        Corner(c, view.m_vecRight, view.m_vecUp, h, h, 1, 1);
        Corner(c, view.m_vecRight, view.m_vecUp, -h, h, 0, 1);
        Corner(c, view.m_vecRight, view.m_vecUp, -h, -h, 0, 0);
        Corner(c, view.m_vecRight, view.m_vecUp, h, -h, 1, 0);
        glEnd();
        // The pushed groups do not include the texture binding, so it is reset by hand.
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    glPopMatrix();
    glDepthRange(0.0, 1.0);
    glDepthMask(GL_TRUE);
    glPopAttrib();
}

}  // namespace

void InstallControlPointDrawing() { CControlPoint::SetDrawHook(&DrawControlPoint); }
