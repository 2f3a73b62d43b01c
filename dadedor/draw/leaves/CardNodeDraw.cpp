// The card's GL drawing: its points and the overlays of a selected card. Needs a current
// context on the GUI thread; the compute files include no GL header.
#include <GL/glew.h>

#include "dadedor/leaves/CardNode.h"
#include "dadedor/draw/leaves/LeafDrawCross.h"

using namespace CardValue;

void CCardNode::DrawCardPoints(int nLod) { DrawLevelPoints(GetLodRecord(nLod)); }

void CCardNode::DrawSelectionOverlays(int nLod, bool bVertexFrames, bool bAnchors)
{
    STwoSkinLod* pRecord = GetLodRecord(nLod);
    if (!BeginLeafOverlays(*this, pRecord, bVertexFrames, 0.3f * m_fSize, false))
        return;
    LumVector3 anchor;
    if (bAnchors && GetFloatValue(PARENT_PUFFINESS_AMOUNT) > 0.0f &&
        GetAnchorByKind(GetEnumValue(PARENT_PUFFINESS_ANCHOR), anchor))
    {
        glDepthRange(0.0, 0.0);
        DrawPuffinessAnchor(pRecord->m_cFirst, anchor, 0.05f * m_fSize);
        glDepthRange(0.0, 1.0);
    }
    glPopAttrib();
}
