// The frond node's GL drawing: its points, the normal lines of a selected frond, the puffiness
// anchor's cross and rays (for a selected frond or the model's focus node). Needs a current
// context on the GUI thread; the compute files include no GL header.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "dadedor/details/FrondNode.h"
#include "dadedor/details/SkinNormalLines.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/draw/leaves/LeafDrawCross.h"
#include "dadedor/tree_model/TreeModel.h"

using namespace FrondValue;

void CFrondNode::DrawFrondPoints(int nLod)
{
    STwoSkinLod* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr)
        return;
    glPointSize(10.0f);
    pRecord->m_cFirst.DrawPoints();
}

void CFrondNode::DrawFrondOverlays(int nLod, bool bNormals, bool bHelpers)
{
    STwoSkinLod* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr || IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()) ||
        !IsSelfOrGeneratorSelected())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    if (bNormals)
    {
        const LumBoundingBox& box = GetBoundingBox();
        float fLength = 0.0f;
        if (box.IsValid())
        {
            const LumVector3 e = box.GetExtent();
            fLength = 0.1f * std::max(e.x, std::max(e.y, e.z));
        }
        DrawSkinNormalLines(pRecord->m_cFirst, fLength);
    }
    const CTreeModel* pModel = GetModel();
    const bool bCurrent = IsSelected() || (pModel != nullptr && pModel->GetFocusNode() == this);
    LumVector3 anchor;
    if (bHelpers && bCurrent && GetFloatValue(PUFFINESS_AMOUNT) > 0.0f &&
        GetAnchorByKind(GetEnumValue(PUFFINESS_ANCHOR), anchor))
    {
        glDepthRange(0.0, 0.0);
        glLineWidth(2.0f);
        glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
        glBegin(GL_LINES);
        DrawAxisCross(anchor, 0.05f * m_fFrondWidth);
        glEnd();
        glLineWidth(1.0f);
        glBegin(GL_LINES);
        const CNodeSkin& skin = pRecord->m_cFirst;
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        {
            const LumVector3 q = anchor + (skin.m_pVertices[i].m_vPosition - anchor) * 1.1f;
            glVertex3f(anchor.x, anchor.y, anchor.z);
            glVertex3f(q.x, q.y, q.z);
        }
        glEnd();
        glDepthRange(0.0, 1.0);
    }
    glPopAttrib();
}
