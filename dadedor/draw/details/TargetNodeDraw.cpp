// The target's GL drawing: a translucent red sphere at the node and the red line to its target
// (or, thicker, to the end of a laser that hit nothing). GUI thread, context current.
#include <GL/glew.h>
#include <GL/glu.h>

#include "dadedor/details/TargetNode.h"
#include "dadedor/generation/Generator.h"

void CTargetNode::DrawTargetOverlays(bool bSphere)
{
    if (IsSuppressed() || IsDeleted() || IsCulled())
        return;
    const CGenerator* pGenerator = GetGenerator();
    // The node shows when it or its generator is selected, and hiding either one overrides that. A
    // node without a generator depends on its own state.
    const bool bShows = !IsHidden() && !(pGenerator != nullptr && pGenerator->IsHidden()) &&
                        (IsSelected() || (pGenerator != nullptr && pGenerator->IsSelected()));
    if (!bShows)
        return;
    static GLUquadric* s_pQuadric = nullptr;
    // Made at the first shown target and then shared by all of them. If creation fails, the sphere
    // is left out, the line is still drawn, and the next call tries again.
    if (s_pQuadric == nullptr)
        s_pQuadric = gluNewQuadric();
    if (bSphere && s_pQuadric != nullptr)
    {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
        glPushMatrix();
        glTranslatef(m_vecPosition.x, m_vecPosition.y, m_vecPosition.z);
        glColor4f(1.0f, 0.0f, 0.0f, 0.6f);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Without the depth test the sphere shows through any geometry in front of it.
        glDisable(GL_DEPTH_TEST);
        // The radius is a quarter of SIZE, so a SIZE of 8 gives a radius of 2.
        gluSphere(s_pQuadric, 0.25 * GetFloatValue(TargetValue::SIZE), 12, 12);
        glDepthMask(GL_TRUE);
        glPopMatrix();
        glPopAttrib();
    }
    // Any other style gets no line, just the sphere if that is switched on.
    if (m_nStyle == STYLE_LASER || m_nStyle == STYLE_CLOSEST || m_nStyle == STYLE_LOCKED)
    {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glLineWidth(m_bHasTarget ? 1.0f : 2.0f);
        const LumVector3& end = m_bHasTarget ? m_vecTarget : m_vecMiss;
        glBegin(GL_LINES);
        glVertex3f(m_vecPosition.x, m_vecPosition.y, m_vecPosition.z);
        glVertex3f(end.x, end.y, end.z);
        glEnd();
        glPopAttrib();
    }
}
