// The card's GL drawing: its points and the overlays of a selected card. Needs a current
// context on the GUI thread; the compute files include no GL header.
#include <GL/glew.h>

#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafDrawCross.h"

using namespace CardValue;

void CCardNode::DrawCardPoints(int nLod) { DrawLevelPoints(GetLodRecord(nLod)); }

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
        DrawPuffinessAnchor(pRecord->m_cFirst, anchor, 0.05f * m_fSize);
        glDepthRange(0.0, 1.0);
    }
    glPopAttrib();
}
