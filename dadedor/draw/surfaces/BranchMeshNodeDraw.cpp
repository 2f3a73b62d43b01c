// The branch-mesh node's GL overlays: the two weld rings (red after a failed weld, cyan
// otherwise) and the failure lines of rays that missed the parent. GUI thread, current context.
#include <GL/glew.h>

#include <cmath>

#include "dadedor/surfaces/BranchMeshNode.h"

void CBranchMeshNode::DrawWeldOverlays() const
{
    if ((m_ucMeshFlags & FLAG_WELD_ATTEMPTED) == 0 || IsHidden() || IsDeleted())
        return;
    const bool bFailed = (m_ucMeshFlags & FLAG_WELD_FAILED) != 0;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    if (bFailed)
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    else
        glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
    const LumVector3 a = m_matFrame.GetRow(0), b = m_matFrame.GetRow(2);
    for (const LumVector3& c : {m_vecRing1, m_vecRing2})
    {
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < 64; ++i)
        {
            const float t = 6.2831853f * static_cast<float>(i) / 64.0f;
            const LumVector3 p = c + (a * std::cos(t) + b * std::sin(t)) * m_fRingRadius;
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
    }
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glPointSize(10.0f);
    glBegin(GL_POINTS);
    for (size_t i = 0; i < m_vWeldFailureLines.size(); i += 2)
        glVertex3f(m_vWeldFailureLines[i].x, m_vWeldFailureLines[i].y, m_vWeldFailureLines[i].z);
    glEnd();
    glBegin(GL_LINES);
    for (size_t i = 0; i + 1 < m_vWeldFailureLines.size(); i += 2)
    {
        glVertex3f(m_vWeldFailureLines[i].x, m_vWeldFailureLines[i].y, m_vWeldFailureLines[i].z);
        glVertex3f(m_vWeldFailureLines[i + 1].x, m_vWeldFailureLines[i + 1].y, m_vWeldFailureLines[i + 1].z);
    }
    glEnd();
    glPopAttrib();
}
