// The pivot marker of the standard and trackball schemes.
#include <GL/glew.h>

#include "dadedor/3d_camera/Navigation.h"

namespace {

void DrawCross(const LumMatrix4& frame, LumVector3 p, float s)
{
    // The pushed groups cover the enables, depth mask, blending, line width and colour set below.
    // They do not cover the program or the matrix mode, so program 0 and modelview mode remain set
    // on return.
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glUseProgram(0);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The point p is therefore given in the frame matrix's coordinates.
    glMultMatrixf(frame.Data());
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        // The first pass ignores depth and shows the cross faintly through geometry; the second
        // draws it solid white where nothing hides it.
        if (nPass == 0)
        {
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            glColor4f(1, 1, 1, 0.1f);
        }
        else
        {
            glEnable(GL_DEPTH_TEST);
            glColor4f(1, 1, 1, 1);
        }
        glBegin(GL_LINES);
        glVertex3f(p.x - s, p.y, p.z);
        glVertex3f(p.x + s, p.y, p.z);
        glVertex3f(p.x, p.y - s, p.z);
        glVertex3f(p.x, p.y + s, p.z);
        glVertex3f(p.x, p.y, p.z - s);
        glVertex3f(p.x, p.y, p.z + s);
        glEnd();
        glDepthMask(GL_TRUE);
    }
    glPopMatrix();
    glPopAttrib();
}

} // namespace

void CStandardNavigation::DrawPivot(float fSize) { DrawCross(m_matFrame, m_vecPivot, fSize); }

void CTrackballNavigation::DrawPivot(float fSize) { DrawCross(m_matFrame, m_vecPivot, fSize); }
