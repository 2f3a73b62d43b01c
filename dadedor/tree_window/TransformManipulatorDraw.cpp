// The gizmo's GL drawing: arms with end boxes and turn circles in the axis colours, the hovered
// or active handle in yellow, on top of the scene.
#include <GL/glew.h>

#include <cmath>

#include "dadedor/tree_window/TransformManipulator.h"

namespace
{

// Indexed by axis, X, Y, Z, so the move, turn and scale handles of one axis share a colour.
const float kAxisColors[3][3] = {{0.9f, 0.2f, 0.2f}, {0.2f, 0.85f, 0.2f}, {0.25f, 0.4f, 1.0f}};
const float kHighlight[3] = {1.0f, 0.9f, 0.1f};
const float kScreenColor[3] = {0.9f, 0.9f, 0.9f};

void Vertex(const LumVector3& p) { glVertex3f(p.x, p.y, p.z); }

} // namespace

// Draws one pane's gizmo. Only the current pane's view is copied to m_view; the other panes draw
// with the view they were given and leave the stored one alone.
void CTransformManipulator::Draw(SViewParameters& view, bool bCurrentPane)
{
    if (!ShowsHandles())
        return;
    if (bCurrentPane)
        m_view = view;
    const LumVector3 centre = GetCentre();
    const float fArm = GetArmLength(view);
    // Written as a negated comparison so that a NaN length ends the drawing as well as zero or a
    // negative one.
    if (!(fArm > 0.0f))
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_DEPTH_BUFFER_BIT);
    // The attribute stack does not hold the current program, so program 0 is still bound after
    // glPopAttrib.
    glUseProgram(0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glLineWidth(bCurrentPane ? 2.0f : 1.0f);
    const LumVector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (IsHandleShown(HANDLE_MOVE_SCREEN))
    {
        // The centre square faces the viewer: its corners step along the view's right and up.
        const float* c = (m_nActive == HANDLE_MOVE_SCREEN || m_nHovered == HANDLE_MOVE_SCREEN) ? kHighlight : kScreenColor;
        glColor3f(c[0], c[1], c[2]);
        // fArm is the world length of kArmPixels, so this turns pixels into world units: 6 of 80
        // pixels is 0.075 of the arm, half the square's side.
        const float s = kScreenHandlePixels * fArm / kArmPixels;
        const LumVector3 r = view.m_vecRight * s, u = view.m_vecUp * s;
        glBegin(GL_LINE_LOOP);
        Vertex(centre - r - u);
        Vertex(centre + r - u);
        Vertex(centre + r + u);
        Vertex(centre - r + u);
        glEnd();
    }
    for (int nAxis = 0; nAxis < 3; ++nAxis)
    {
        const auto color = [&](int32_t nHandle) {
            const float* c = (nHandle == m_nActive || nHandle == m_nHovered) ? kHighlight : kAxisColors[nAxis];
            glColor3f(c[0], c[1], c[2]);
        };
        const LumVector3 tip = centre + axes[nAxis] * fArm;
        // The ids of each group run in axis order, so for Y (axis 1) these are 2, 12 and 8.
        const int32_t nMove = HANDLE_MOVE_X + nAxis;
        const int32_t nScale = HANDLE_SCALE_X + nAxis;
        const int32_t nTurn = HANDLE_TURN_X + nAxis;
        if (IsHandleShown(nMove) || IsHandleShown(nScale))
        {
            // The arm serves both move and scale but lights up by the move id; a hovered scale
            // handle shows only in its box.
            color(nMove);
            glBegin(GL_LINES);
            Vertex(centre);
            Vertex(tip);
            glEnd();
        }
        if (IsHandleShown(nScale))
        {
            color(nScale);
            const float s = fArm * 0.05f;
            glBegin(GL_QUADS);
            // The two other axes in cyclic order, for Y these are Z and X. The box is a flat
            // square across the arm's tip.
            const LumVector3 u = axes[(nAxis + 1) % 3] * s, v = axes[(nAxis + 2) % 3] * s;
            Vertex(tip - u - v);
            Vertex(tip + u - v);
            Vertex(tip + u + v);
            Vertex(tip - u + v);
            glEnd();
        }
        if (IsHandleShown(nTurn))
        {
            color(nTurn);
            const LumVector3 u = axes[(nAxis + 1) % 3], v = axes[(nAxis + 2) % 3];
            glBegin(GL_LINE_LOOP);
            for (int i = 0; i < 48; ++i)
            {
                // Steps of 7.5 degrees; at i = 12 the point lies on v. The line loop joins the
                // last point to the first.
                const float a = 6.2831853f * static_cast<float>(i) / 48.0f;
                Vertex(centre + (u * std::cos(a) + v * std::sin(a)) * fArm);
            }
            glEnd();
        }
    }
    glPopAttrib();
}

void CTransformManipulator::DrawDragLine(int32_t nWidth, int32_t nHeight)
{
    if (!IsScreenPlaneDragging() || nWidth <= 0 || nHeight <= 0)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_VIEWPORT_BIT | GL_SCISSOR_BIT);
    glUseProgram(0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_FOG);
    // Viewport and projection span the whole window, one unit per pixel with y up, which is how
    // the press and mouse positions are kept.
    glViewport(0, 0, nWidth, nHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, nWidth, 0.0, nHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLineWidth(1.0f);
    glColor3f(kHighlight[0], kHighlight[1], kHighlight[2]);
    glBegin(GL_LINES);
    // Half a pixel moves the ends from pixel corners to pixel centres.
    glVertex2f(m_vecPressPixel.x + 0.5f, m_vecPressPixel.y + 0.5f);
    glVertex2f(m_vecMousePixel.x + 0.5f, m_vecMousePixel.y + 0.5f);
    glEnd();
    glPopMatrix();
    // The pushed attributes cover neither the matrices nor the matrix mode, so both are put back
    // by hand, ending in modelview mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
