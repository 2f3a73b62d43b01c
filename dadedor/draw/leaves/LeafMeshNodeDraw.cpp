// The leaf-mesh node's GL drawing: its points and the overlays of a selected leaf. Needs a
// current context on the GUI thread; the compute files include no GL header.
#include <GL/glew.h>

#include "dadedor/generation/Generator.h"
#include "dadedor/draw/leaves/LeafDrawCross.h"
#include "dadedor/leaves/LeafMeshNode.h"

using namespace LeafMeshValue;

void CLeafMeshNode::DrawLeafPoints(int nLod) { DrawLevelPoints(GetLodRecord(nLod)); }

void CLeafMeshNode::DrawSelectionOverlays(int nLod, bool bVertexFrames, bool bAnchors)
{
    STwoSkinLod* pRecord = GetLodRecord(nLod);
    if (!BeginLeafOverlays(*this, pRecord, bVertexFrames, 0.3f * m_fSize, (m_ucLeafFlags & LEAF_SECOND_SKIN) != 0))
        return;
    if (bAnchors)
    {
        glDepthRange(0.0, 0.0);
        LumVector3 anchor;
        if (GetFloatValue(PARENT_PUFFINESS_AMOUNT) > 0.0f && GetAnchorByKind(GetEnumValue(PARENT_PUFFINESS_ANCHOR), anchor))
            DrawPuffinessAnchor(pRecord->m_cFirst, anchor, 0.05f * m_fSize);
        if (GetFloatValue(SENSITIVITY_PARENT_AMOUNT) != 0.0f &&
            GetAnchorByKind(GetEnumValue(SENSITIVITY_PARENT_ANCHOR), anchor))
        {
            glLineWidth(2.0f);
            glColor4f(1.0f, 0.25f, 1.0f, 1.0f);
            glBegin(GL_LINES);
            DrawAxisCross(anchor, 0.05f * m_fSize);
            glVertex3f(anchor.x, anchor.y, anchor.z);
            glVertex3f(m_vecPosition.x, m_vecPosition.y, m_vecPosition.z);
            glEnd();
        }
        glDepthRange(0.0, 1.0);
    }
    glPopAttrib();
}
