// The knot node's GL drawing: the normal, tangent and binormal lines of a selected knot's three
// skins. GUI thread with a current context.
#include <GL/glew.h>

#include <algorithm>
#include <cfloat>

#include "dadedor/details/KnotNode.h"
#include "dadedor/details/SkinNormalLines.h"
#include "dadedor/generation/Generator.h"

// Walks the indices, not the vertices, so unreferenced vertices get no lines and shared ones are
// drawn once per use. With fLength 2 and unit vectors, the blue normal is 1 long, the red tangent
// and green binormal 0.5 each. It changes the current colour, which the caller has to save.
void DrawSkinNormalLines(const CNodeSkin& skin, float fLength)
{
    glBegin(GL_LINES);
    for (uint32_t i = 0; i < skin.m_uiNumIndices; ++i)
    {
        const uint32_t k = skin.m_pIndices[i];
        // Skipping an index cannot break the line pairing, as each index emits three complete
        // lines of its own.
        if (k >= skin.m_uiNumVertices)
            continue;
        const CSkinVertex& v = skin.m_pVertices[k];
        const LumVector3& p = v.m_vPosition;
        const LumVector3 n = p + v.m_vNormal * (0.5f * fLength);
        const LumVector3 t = p + v.m_vTangent * (0.25f * fLength);
        const LumVector3 b = p + v.m_vBinormal * (0.25f * fLength);
        glColor3f(0.0f, 0.0f, 1.0f);
        glVertex3f(p.x, p.y, p.z);
        glVertex3f(n.x, n.y, n.z);
        glColor3f(1.0f, 0.0f, 0.0f);
        glVertex3f(p.x, p.y, p.z);
        glVertex3f(t.x, t.y, t.z);
        glColor3f(0.0f, 1.0f, 0.0f);
        glVertex3f(p.x, p.y, p.z);
        glVertex3f(b.x, b.y, b.z);
    }
    glEnd();
}

void CKnotNode::DrawKnotOverlays(int nLod, bool bNormals)
{
    if (IsHidden() || IsDeleted() || IsCulled())
        return;
    SThreeSkinLod* pRecord = GetLodRecord(nLod);
    const bool bGeneratorHidden = m_pGenerator != nullptr && m_pGenerator->IsHidden();
    const bool bSelected = IsSelfOrGeneratorSelected();
    if (pRecord == nullptr || !bNormals || bGeneratorHidden || !bSelected)
        return;
    // The line length from the outer skin's bounds (0 when they are unset or unordered).
    LumBoundingBox box;
    pRecord->m_acSkins[0].ComputeBounds(box);
    float fLength = 0.0f;
    if (box.IsValid())
    {
        const LumVector3 e = box.GetExtent();
        // A tenth of the largest side: an extent of 2 by 3 by 10 gives 1, hence normal lines half
        // a unit long.
        fLength = 0.1f * std::max(e.x, std::max(e.y, e.z));
    }
    glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT);
    // The three skins share the one length, so their lines stay comparable in size.
    for (int k : {1, 0, 2})
        DrawSkinNormalLines(pRecord->m_acSkins[k], fLength);
    glPopAttrib();
}
