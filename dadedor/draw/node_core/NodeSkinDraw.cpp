// Debug drawing of a CNodeSkin in immediate-mode GL. Needs a current context on the GUI thread.
#include <GL/glew.h>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinAttributes.h"
#include "lumcommon_source/LumMatrix4.h"

// Walks the index list, not the vertices: a vertex shared by six triangles is submitted six times,
// and one that no index names is not drawn. Indices past the vertex count are skipped.
void CNodeSkin::DrawPoints() const
{
    if (m_pVertices == nullptr || m_pIndices == nullptr)
        return;
    glBegin(GL_POINTS);
    for (uint32_t j = 0; j < m_uiNumIndices; ++j)
    {
        const uint32_t i = m_pIndices[j];
        if (i >= m_uiNumVertices)
            continue;
        const CSkinVertex& v = m_pVertices[i];
        SubmitSkinAttributes(v, false);
        // Setting attribute 0 between glBegin and glEnd emits the vertex with the current values
        // of the others, so it must come last.
        glVertexAttrib4f(0, SkinWord(v, 0), SkinWord(v, 1), SkinWord(v, 2), SkinWord(v, 3));
    }
    glEnd();
}

// Sets attributes 1 to 11 but not the position, which the caller submits afterwards. The word
// numbers are the byte offsets of the buffer layout divided by four: attribute 4 starts at word
// 15, byte 60.
void SubmitSkinAttributes(const CSkinVertex& v, bool bWhite)
{
    float w[CSkinVertex::kWordCount];
    for (int k = 0; k < CSkinVertex::kWordCount; ++k)
        w[k] = SkinWord(v, k);
    glVertexAttrib4fv(1, w + 4);
    glVertexAttrib4fv(2, w + 8);
    glVertexAttrib3fv(3, w + 12);
    glVertexAttrib4fv(4, w + 15);
    glVertexAttrib4fv(5, w + 19);
    glVertexAttrib4fv(6, w + 23);
    glVertexAttrib4fv(7, w + 27);
    glVertexAttrib4fv(8, w + 31);
    glVertexAttrib4fv(9, w + 35);
    // Attribute 10 gets a constant here instead of the vertex's own value.
    glVertexAttrib1f(10, 0.0f);
    const uint32_t c = bWhite ? 0xFFFFFFFFu : v.m_uiColor;
    // The colour is unpacked from the low byte up: 0x80FF0000 gives 0, 0, 255, 128, which GL
    // scales to the range 0 to 1.
    const GLubyte aColor[4] = {GLubyte(c & 0xFFu), GLubyte((c >> 8) & 0xFFu), GLubyte((c >> 16) & 0xFFu),
                               GLubyte((c >> 24) & 0xFFu)};
    glVertexAttrib4Nubv(11, aColor);
}

void CNodeSkin::DrawVertexFrames(float fLength, bool bAnchored, const LumMatrix4* pMatrix,
                                 bool bIgnoreVertexAnchors) const
{
    if (m_pVertices == nullptr)
        return;
    // The quad list is preferred when it has entries, otherwise the triangle indices are used.
    const bool bQuads = m_pQuadIndices != nullptr && m_uiNumQuadIndices > 0;
    const uint32_t* pList = bQuads ? m_pQuadIndices : m_pIndices;
    const uint32_t uiCount = bQuads ? m_uiNumQuadIndices : m_uiNumIndices;
    if (pList == nullptr)
        return;
    const LumVector3 offset = (m_bAnchorAdded || bAnchored) ? m_vAnchor : LumVector3{};
    glBegin(GL_LINES);
    for (uint32_t j = 0; j < uiCount; ++j)
    {
        const uint32_t i = pList[j];
        if (i >= m_uiNumVertices)
            continue;
        const CSkinVertex& v = m_pVertices[i];
        LumVector3 base;
        // A vertex with its own anchor is placed by that anchor alone; matrix and skin offset
        // apply only in the other branch.
        if (m_bNoAnchor && !bIgnoreVertexAnchors)
            base = v.m_vAnchor + v.m_vPosition;
        else
        {
            base = v.m_vPosition;
            if (pMatrix != nullptr)
            {
                const LumMatrix4& m = *pMatrix;
                // The translation sits in elements 12 to 14. The matrix is applied before the
                // offset, so the offset is not rotated or scaled by it.
                base = {base.x * m[0] + base.y * m[4] + base.z * m[8] + m[12],
                        base.x * m[1] + base.y * m[5] + base.z * m[9] + m[13],
                        base.x * m[2] + base.y * m[6] + base.z * m[10] + m[14]};
            }
            base += offset;
        }
        struct SLine
        {
            float r, g, b;
            LumVector3 to;
        };
        // With fLength 2 and unit vectors the blue normal is 1 long, the red tangent and green
        // binormal 0.5.
        const SLine lines[3] = {{0.0f, 0.0f, 1.0f, base + v.m_vNormal * (0.5f * fLength)},
                                {1.0f, 0.0f, 0.0f, base + v.m_vTangent * (0.25f * fLength)},
                                {0.0f, 1.0f, 0.0f, base + v.m_vBinormal * (0.25f * fLength)}};
        for (const SLine& line : lines)
        {
            glColor4f(line.r, line.g, line.b, 1.0f);
            glVertex3f(base.x, base.y, base.z);
            glVertex3f(line.to.x, line.to.y, line.to.z);
        }
    }
    glEnd();
}
