// The card's GL drawing: its points and the overlays of a selected card. Needs a current
// context on the GUI thread; the compute files include no GL header.
#include <GL/glew.h>

#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafDrawCross.h"

using namespace CardValue;

void CCardNode::DrawCardPoints(int nLod)
{
    STwoSkinLod* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr)
        return;
    glPointSize(12.0f);
    pRecord->m_cFirst.DrawPoints();
}

void CCardNode::DrawSelectionOverlays(int nLod, bool bVertexFrames, bool bAnchors)
{
    STwoSkinLod* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr || IsHidden() || IsDeleted() || IsCulled())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    if (bVertexFrames)
        pRecord->m_cFirst.DrawVertexFrames(0.3f * m_fSize, true, nullptr, false);
    LumVector3 anchor;
    if (bAnchors && GetFloatValue(PARENT_PUFFINESS_AMOUNT) > 0.0f &&
        GetAnchorByKind(GetEnumValue(PARENT_PUFFINESS_ANCHOR), anchor))
    {
        glDepthRange(0.0, 0.0);
        glLineWidth(2.0f);
        glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
        const float h = 0.05f * m_fSize;
        glBegin(GL_LINES);
        DrawAxisCross(anchor, h);
        glEnd();
        glLineWidth(1.0f);
        glBegin(GL_LINES);
        const CNodeSkin& skin = pRecord->m_cFirst;
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        {
            const LumVector3 p = skin.m_pVertices[i].m_vPosition + skin.m_pVertices[i].m_vAnchor;
            const LumVector3 q = anchor + (p - anchor) * 1.1f;
            glVertex3f(anchor.x, anchor.y, anchor.z);
            glVertex3f(q.x, q.y, q.z);
        }
        glEnd();
        glDepthRange(0.0, 1.0);
    }
    glPopAttrib();
}
