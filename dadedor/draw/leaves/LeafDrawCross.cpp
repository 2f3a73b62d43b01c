// The GL marks the leaf kinds share.
#include "dadedor/draw/leaves/LeafDrawCross.h"

#include <GL/glew.h>

#include "dadedor/leaves/TwoSkinLod.h"
#include "dadedor/node_core/Node.h"

// Immediate-mode helpers that emit crosses, anchor lines, vertex frames and points from a skin or
// level record. DrawAxisCross only emits vertices, so its caller owns the glBegin block, colour
// and width, as DrawPuffinessAnchor shows.
void DrawAxisCross(const LumVector3& c, float h)
{
    glVertex3f(c.x - h, c.y, c.z);
    glVertex3f(c.x + h, c.y, c.z);
    glVertex3f(c.x, c.y - h, c.z);
    glVertex3f(c.x, c.y + h, c.z);
    glVertex3f(c.x, c.y, c.z - h);
    glVertex3f(c.x, c.y, c.z + h);
}

void DrawPuffinessAnchor(const CNodeSkin& skin, const LumVector3& anchor, float h)
{
    glLineWidth(2.0f);
    glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
    glBegin(GL_LINES);
    DrawAxisCross(anchor, h);
    glEnd();
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
    {
        // The stored position is relative to the vertex's own anchor, so the sum gives the placed
        // point.
        const LumVector3 p = skin.m_pVertices[i].m_vPosition + skin.m_pVertices[i].m_vAnchor;
        const LumVector3 q = anchor + (p - anchor) * 1.1f;
        glVertex3f(anchor.x, anchor.y, anchor.z);
        glVertex3f(q.x, q.y, q.z);
    }
    glEnd();
}

bool BeginLeafOverlays(const CNode& node, const STwoSkinLod* pRecord, bool bVertexFrames, float fLength, bool bSecond)
{
    if (pRecord == nullptr || node.IsHidden() || node.IsDeleted() || node.IsCulled())
        return false;
    // Reached only when true will be returned, so a caller that gets false must not pop.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    if (bVertexFrames)
    {
        pRecord->m_cFirst.DrawVertexFrames(fLength, true, nullptr, false);
        if (bSecond)
            pRecord->m_cSecond.DrawVertexFrames(fLength, true, nullptr, false);
    }
    return true;
}

void DrawLevelPoints(const STwoSkinLod* pRecord)
{
    if (pRecord == nullptr)
        return;
    glPointSize(12.0f);
    pRecord->m_cFirst.DrawPoints();
}
