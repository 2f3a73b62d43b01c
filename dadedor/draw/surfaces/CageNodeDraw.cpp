// The cage node's GL drawing: the cage of the last build as a wireframe of quads and, after a
// bad cage, the error marker. Needs a current context on the GUI thread; reads only the cage
// points and quads the compute left (never the sources).
#include <GL/glew.h>

#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/CageNode.h"

void CCageNode::DrawCageWireframe() const
{
    if (IsDeleted())
        return;
    if (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return;
    const bool bSelected = IsSelfOrGeneratorSelected();
    if (!bSelected)
        return;
    const size_t uiQuads = m_cage.QuadCount();
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(0.0f, -5.0f);
    glBegin(GL_QUADS);
    for (size_t q = 0; q < uiQuads; ++q)
    {
        const int32_t* pQuad = &m_cage.m_vFaceVertices[4 * q];
        bool bInside = true;
        for (int k = 0; k < 4; ++k)
            bInside = bInside && pQuad[k] >= 0 && static_cast<size_t>(pQuad[k]) < m_cage.m_vPoints.size();
        if (!bInside)
            continue;
        // Quads left out of a failed refinement red, the others cyan.
        if (q < m_vQuadFailed.size() && m_vQuadFailed[q] != 0)
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        else
            glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
        for (int k = 0; k < 4; ++k)
        {
            const LumVector3& p = m_cage.m_vPoints[static_cast<size_t>(pQuad[k])];
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
    if (m_bErrorMarker)
    {
        glPointSize(12.0f);
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glBegin(GL_POINTS);
        glVertex3f(m_vErrorMarker.x, m_vErrorMarker.y, m_vErrorMarker.z);
        glEnd();
    }
    glPopAttrib();
}
