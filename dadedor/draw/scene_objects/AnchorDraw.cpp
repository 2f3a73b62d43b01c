// The anchor in the 3D view: its X, Y and Z axes, faint and dashed where hidden, and a point
// at its centre, yellow while it, its node or the node's generator is selected.
#include <GL/glew.h>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/Anchor.h"

namespace {

void DrawAxes(float fAlpha)
{
    glBegin(GL_LINES);
    glColor4f(1, 0, 0, fAlpha);
    glVertex3f(-0.1f, 0, 0);
    glVertex3f(0.5f, 0, 0);
    glColor4f(0, 1, 0, fAlpha);
    glVertex3f(0, -0.1f, 0);
    glVertex3f(0, 0.5f, 0);
    glColor4f(0, 0, 1, fAlpha);
    glVertex3f(0, 0, -0.1f);
    glVertex3f(0, 0, 0.5f);
    glEnd();
}

void DrawAnchor(CAnchor& anchor, const SViewParameters* /*pView*/, int /*nPass*/)
{
    if (glUseProgram != nullptr)
        glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_POINT_BIT);
    glDisable(GL_ALPHA_TEST);
    if (GLEW_ARB_multisample)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0xF0F0);
    glLineWidth(2.0f);
    DrawAxes(0.2f);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_LINE_STIPPLE);
    glDepthMask(GL_TRUE);
    DrawAxes(1.0f);

    const CNode* pNode = anchor.GetNode();
    const bool bSelected = anchor.IsSelected() || (pNode != nullptr && pNode->IsSelected()) ||
                           (pNode != nullptr && pNode->GetGenerator() != nullptr && pNode->GetGenerator()->IsSelected());
    if (bSelected)
        glColor4f(1, 1, 0, 1);
    else
        glColor4f(0, 0, 0, 0.5f);
    glDepthRange(0.0, 0.01);
    glPointSize(20.0f);
    glBegin(GL_POINTS);
    glVertex3f(0, 0, 0);
    glEnd();
    glDepthRange(0.0, 1.0);
    glPopAttrib();
}

}  // namespace

void InstallAnchorDrawing() { CAnchor::SetDrawHook(&DrawAnchor); }
