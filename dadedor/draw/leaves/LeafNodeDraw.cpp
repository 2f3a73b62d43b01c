// The leaf's GL drawing: the vertices of a level as points and the overlays of a selected leaf.
// Needs a current context on the GUI thread; the compute files include no GL header.
#include <GL/glew.h>

#include "dadedor/generation/Generator.h"
#include "dadedor/draw/leaves/LeafDrawCross.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/node_core/NodeSkin.h"

namespace {

constexpr uint32_t kDrawHints = 0x80;
constexpr uint32_t kDrawNormals = 0x100;

// A point of size 8 and three crossing lines of width 2, each +-h along X, Y and Z.
void DrawMarker(const LumVector3& p, float h, const float afColor[4])
{
    glColor4fv(afColor);
    glPointSize(8.0f);
    glBegin(GL_POINTS);
    glVertex3f(p.x, p.y, p.z);
    glEnd();
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    DrawAxisCross(p, h);
    glEnd();
}

}  // namespace

void CLeafNode::DrawLeafPoints(int nLod)
{
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vLods.size() || !m_vLods[static_cast<size_t>(nLod)].m_pSkin)
        return;
    glPointSize(12.0f);
    m_vLods[static_cast<size_t>(nLod)].m_pSkin->DrawPoints();
}

void CLeafNode::DrawOverlays(int nLod, uint32_t uiDrawFlags)
{
    if (IsHidden() || IsDeleted() || IsCulled() || !IsVisibleFlagSet() || m_vLods.empty() || m_vLods[0].IsCulled())
        return;
    if (!IsSelfOrGeneratorSelected())
        return;
    const size_t uiLevel = nLod >= 0 && static_cast<size_t>(nLod) < m_vLods.size() ? static_cast<size_t>(nLod) : 0;
    glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    if ((uiDrawFlags & kDrawNormals) != 0 && m_vLods[uiLevel].m_pSkin)
    {
        glLineWidth(1.0f);
        m_vLods[uiLevel].m_pSkin->DrawVertexFrames(m_fWidth * 0.3f, IsCardFacing(), nullptr, false);
    }
    if ((uiDrawFlags & kDrawHints) != 0)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthRange(0.0, 0.0);
        const float h = m_fWidth * 0.05f;
        LumVector3 point;
        static const float kSky[4] = {1.0f, 0.25f, 1.0f, 0.5f};
        static const float kLighting[4] = {1.0f, 0.5f, 0.0f, 0.5f};
        if (GetSkyAnchor(point))
            DrawMarker(point, h, kSky);
        if (GetGlobalLightingCenter(point))
            DrawMarker(point, h, kLighting);
        glDepthRange(0.0, 1.0);
    }
    glPopAttrib();
}
