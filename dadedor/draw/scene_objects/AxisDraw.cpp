// The world-axis triad in the upper right corner of a pane, left of the light's indicator:
// three short lines seen with the pane camera's orientation, each with its letter facing the
// viewer.
#include <GL/glew.h>
#include <GL/glu.h>

#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/scene_objects/Axis.h"
#include "dadedor/scene_objects/CornerView.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace {

LumTextureText& AxisLabel()
{
    static LumTextureText label;
    // The comma expression runs SetSize once, when the static is first initialised, and yields
    // true for the flag.
    static const bool bSized = (label.SetSize(10.0f), true);
    (void)bSized;
    return label;
}

void DrawAxis(CAxis& axis, const SViewParameters* pView, int /*nPass*/)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr && (pApp->IsRenderingOffscreen() || pApp->IsBKeyHeld()))
        return;
    const int nIconMode = pView != nullptr ? pView->m_nIconMode : 2;
    // Mode 0 hides the triad, mode 1 shows it while the axis is selected, and other values show
    // it. A missing view counts as mode 2.
    if (nIconMode == 0 || (nIconMode == 1 && !axis.IsSelected()))
        return;
    if (glUseProgram != nullptr)
        glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT |
                 GL_DEPTH_BUFFER_BIT);
    glDisable(GL_ALPHA_TEST);
    if (GLEW_ARB_multisample)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_LIGHTING);

    // Viewport and camera matrix have to be read before the calls below replace them.
    GLint anViewport[4];
    glGetIntegerv(GL_VIEWPORT, anViewport);
    GLfloat afCamera[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, afCamera);
    const float fScale = pApp != nullptr ? pApp->GetDisplayScale() : 1.0f;
    const int s = static_cast<int>(65.0f * fScale);
    // In a 1000 by 800 pane at the origin with scale 1, s is 65, so the square starts at x = 1000
    // - 130 + 13 = 883 and y = 800 - 65 - 16 = 719. That leaves 52 pixels free on its right.
    glViewport(anViewport[0] + anViewport[2] - 2 * s + static_cast<int>(0.2f * s),
               anViewport[1] + anViewport[3] - s - static_cast<int>(0.25f * s), s, s);

    const double dNear = pView != nullptr && pView->m_fNear > 0.0f ? pView->m_fNear : 0.1;
    const double dFar = pView != nullptr ? pView->m_fFar : 100.0;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The far plane keeps the pane's ratio of far to near: 0.1 and 100 give 2 and 2000.
    gluPerspective(20.0, 1.0, 2.0, 2.0 * (dFar / dNear));
    const SCornerView corner(afCamera);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(corner.afView);

    glDisable(GL_TEXTURE_2D);
    // Without the depth test the scene already drawn in this corner cannot hide the triad.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    static const GLfloat kColours[3][4] = {{1, 0, 0, 0.7f}, {0, 1, 0, 0.7f}, {0, 0, 1, 0.7f}};
    glBegin(GL_LINES);
    for (int i = 0; i < 3; ++i)
    {
        glColor4fv(kColours[i]);
        glVertex3f(0, 0, 0);
        glVertex3f(i == 0 ? 0.28f : 0.0f, i == 1 ? 0.28f : 0.0f, i == 2 ? 0.28f : 0.0f);
    }
    glEnd();

    if (LumTextureText::IsFontBuilt())
    {
        LumTextureText& label = AxisLabel();
        label.SetAlignment(4);
        label.Begin(true);
        static const char* const kLetters[3] = {"X", "Y", "Z"};
        for (int i = 0; i < 3; ++i)
        {
            glColor4fv(kColours[i]);
            glPushMatrix();
            // GL applies these to the letter in reverse: it is scaled, turned to the viewer about
            // its own origin, then moved to 0.36, just past the line's end at 0.28.
            glTranslatef(i == 0 ? 0.36f : 0.0f, i == 1 ? 0.36f : 0.0f, i == 2 ? 0.36f : 0.0f);
            glMultMatrixf(corner.afFacing);
            glScalef(0.016f, 0.016f, 0.016f);
            label.Draw(kLetters[i], 0.0f);
            glPopMatrix();
        }
    }

    // The attribute pop does not cover the matrix stacks or the matrix mode, so both matrices are
    // popped by hand and the mode is left at modelview.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDepthRange(0.0, 1.0);
    glPopAttrib();
}

}  // namespace

void InstallAxisDrawing() { CAxis::SetDrawHook(&DrawAxis); }
