// A SubDiv node's GL overlays (the cage of an unjoined node, bone glyphs, skin frames, the
// cage spine), its pick cage and its spine indicator. GUI thread, current context, fixed function.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Bits of uiDrawFlags read by DrawOverlays. The normals and hints also need a selection, and the
// cages need a failed junction.
constexpr uint32_t kDrawBones = 0x20;
constexpr uint32_t kDrawHints = 0x80;
constexpr uint32_t kDrawNormals = 0x100;
constexpr uint32_t kDrawCages = 0x100000;

bool IsNodeOrGeneratorHidden(const CSubDivNode& node)
{
    const CGenerator* pGenerator = node.GetGenerator();
    return node.IsHidden() || (pGenerator != nullptr && pGenerator->IsHidden());
}

bool IsNodeOrGeneratorSelected(const CSubDivNode& node)
{
    const CGenerator* pGenerator = node.GetGenerator();
    return node.IsSelected() || (pGenerator != nullptr && pGenerator->IsSelected());
}

// Sends only positions, four corners per face. Colour and polygon mode stay with the caller, which
// lets the wireframe overlay and the pick drawing share it.
void EmitCageQuads(const std::vector<SCageFaceRecord>& vFaces)
{
    glBegin(GL_QUADS);
    for (const SCageFaceRecord& face : vFaces)
        for (int k = 0; k < 4; ++k)
        {
            const LumVector3 p = face.CornerPosition(k);
            glVertex3f(p.x, p.y, p.z);
        }
    glEnd();
}

// A zero vector comes back unchanged instead of being divided by its length, so degenerate bones
// and triangles produce zeros and not NaN.
LumVector3 Normalised(const LumVector3& v)
{
    const float f = v.Length();
    return f > 0.0f ? v * (1.0f / f) : v;
}

// Gives the triangle one flat normal that follows the winding: (0,0,0), (1,0,0), (0,1,0) yields
// (0,0,1). Swapping two corners flips it.
void EmitTriangle(const LumVector3& a, const LumVector3& b, const LumVector3& c)
{
    const LumVector3 n = Normalised((b - a).Cross(c - a));
    glNormal3f(n.x, n.y, n.z);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, b.y, b.z);
    glVertex3f(c.x, c.y, c.z);
}

// Material values belong to GL_LIGHTING_BIT, which DrawOverlays pushes, so they end with its
// glPopAttrib.
void SetMaterial(const float afDiffuse[4])
{
    const float afAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float afSpecular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afSpecular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afBlack);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 35.0f);
    glColor4fv(afDiffuse);
}

// The selection colour of the overlays.
const float kSelected[4] = {1.0f, 0.85f, 0.2f, 1.0f};

}  // namespace

// Works from the widest condition to the narrowest: the cage of a failed junction, then the bone
// glyphs, then the frames and hints of a selected node. Lighting starts off, and each block that
// changes shared state such as lighting, polygon mode or depth test sets it back for the next.
void CSubDivNode::DrawOverlays(uint32_t uiDrawFlags) const
{
    if (IsHidden() || IsDeleted())
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bSelected = IsNodeOrGeneratorSelected(*this);
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT |
                 GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);

    // An unselected node shows its cage too in edit modes from 4 up or while the space key is
    // held. Without an application instance only the selection counts.
    if (m_bJunctionFailed && (uiDrawFlags & kDrawCages) != 0 &&
        (bSelected || (pApp != nullptr && (pApp->GetEditMode() >= 4 || pApp->IsKeyDown(' ')))))
    {
        glLineWidth(1.0f);
        if (m_bRevertedToCage)
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        else
            glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        EmitCageQuads(m_vCageFaces);
        // The bone glyphs below are filled triangles and would come out as wireframe if line mode
        // stayed on.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    // The node's own hidden flag has already returned above, so this catches a hidden generator,
    // whose nodes may still show the cage but nothing further.
    if (IsNodeOrGeneratorHidden(*this))
    {
        glPopAttrib();
        return;
    }

    // Bones outlive the cage spine until the next skeleton pass: without it there is no frame.
    if ((uiDrawFlags & kDrawBones) != 0 && !m_vCageSpine.empty())
    {
        const LumVector3 X0 = m_vCageSpine.front().m_matFrame.GetRow(0);
        const float afGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        for (const CBone& bone : m_vBones)
        {
            const LumVector3 a{bone.m_afStart[0], bone.m_afStart[1], bone.m_afStart[2]};
            const LumVector3 e{bone.m_afEnd[0], bone.m_afEnd[1], bone.m_afEnd[2]};
            const LumVector3 d = e - a;
            const float L = d.Length();
            const LumVector3 n = L > 0.0f ? d * (1.0f / L) : d;
            // S and W are perpendicular to the bone and to each other, each as long as the bone
            // radius. A bone along (0,0,1) with radius 2 and X0 (1,0,0) gives S (0,2,0) and W
            // (2,0,0).
            const LumVector3 S = Normalised(n.Cross(X0)) * bone.m_fRadius;
            const LumVector3 W = Normalised(Normalised(n.Cross(X0)).Cross(n)) * bone.m_fRadius;
            const LumVector3 tip = a + n * L;
            // The widest part of the glyph sits a fifth of the way along, so a bone of length 10
            // has its ring 2 units from the start, and the long taper points to the end.
            const LumVector3 c = a + n * (0.2f * L);
            // The factor 0.707 brings the diagonal sums of S and W back to the bone radius. The
            // corners go around in order, so ring[(k + 1) % 4] is always a neighbour.
            const LumVector3 ring[4] = {c + (S * -1.0f - W) * 0.707f, c + (S - W) * 0.707f, c + (S + W) * 0.707f,
                                        c + (W - S) * 0.707f};
            // The default light of GL (white, along the view) lights the glyph.
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pushes the filled faces slightly back in depth so that the black edges drawn at the
            // same positions are not lost in them.
            glPolygonOffset(1.0f, 2.0f);
            SetMaterial(bSelected ? kSelected : afGrey);
            glBegin(GL_TRIANGLES);
            for (int k = 0; k < 4; ++k)
            {
                const LumVector3& p = ring[k];
                const LumVector3& q = ring[(k + 1) % 4];
                EmitTriangle(a, q, p);
                EmitTriangle(tip, p, q);
            }
            glEnd();
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_LIGHTING);
            glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
            glBegin(GL_LINES);
            for (int k = 0; k < 4; ++k)
            {
                const LumVector3& p = ring[k];
                const LumVector3& q = ring[(k + 1) % 4];
                // Each corner sends a line to its neighbour, to the start and to the tip, so the
                // four corners cover the 12 edges of the glyph once each.
                for (const LumVector3* pEnd : {&q, &a, &tip})
                {
                    glVertex3f(p.x, p.y, p.z);
                    glVertex3f(pEnd->x, pEnd->y, pEnd->z);
                }
            }
            glEnd();
        }
    }

    if (bSelected)
    {
        if ((uiDrawFlags & kDrawNormals) != 0)
        {
            const LumBoundingBox& box = GetBoundingBox();
            float fLength = 0.0f;
            if (box.IsValid())
            {
                const LumVector3 size = box.m_vecMax - box.m_vecMin;
                // Frame length is 5 percent of the longest box side: a box of 2 by 10 by 4 gives
                // 0.5. An invalid box or a size that is not finite gives 0.
                fLength = 0.05f * std::max({size.x, size.y, size.z});
                if (!std::isfinite(fLength))
                    fLength = 0.0f;
            }
            m_cBranchSkin.DrawVertexFrames(fLength, false, nullptr, false);
            m_cCapSkin.DrawVertexFrames(fLength, false, nullptr, false);
        }
        if ((uiDrawFlags & kDrawHints) != 0)
        {
            glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
            // The hints lie inside the surface, so they are drawn without a depth test, the spine
            // as a line in stored order and the cage vertices as points.
            glDisable(GL_DEPTH_TEST);
            glBegin(GL_LINE_STRIP);
            for (const SSpineVertex& v : m_vCageSpine)
                glVertex3f(v.m_vecPosition.x, v.m_vecPosition.y, v.m_vecPosition.z);
            glEnd();
            glPointSize(3.0f);
            glBegin(GL_POINTS);
            for (const SCageVertexRecord& v : m_vCageVertices)
                glVertex3f(v.m_vecPosition.x, v.m_vecPosition.y, v.m_vecPosition.z);
            glEnd();
            glEnable(GL_DEPTH_TEST);
        }
    }
    glPopAttrib();
}

// Emits the same quads as the cage overlay, but without its flag, selection or edit mode
// conditions. Colour and fill mode are the caller's.
void CSubDivNode::DrawPickGeometry() const
{
    if (IsHidden() || IsDeleted() || !m_bJunctionFailed)
        return;
    EmitCageQuads(m_vCageFaces);
}

// Marks the part of the spine from s0 to s1 either with spheres or with a line along the cage
// spine up to a fraction f of that range. There is no attribute push, so the colour and line width
// remain set after the call.
void CSubDivNode::DrawSpineIndicator(bool bShow, float s0, float s1, float f, float w, float p,
                                     const LumVector3* pEnd, unsigned int uiList, bool bStyle) const
{
    // An empty range has nothing to mark.
    if (IsDeleted() || IsNodeOrGeneratorHidden(*this) || s1 == s0)
        return;
    if (bStyle)
        glColor4f(0.49f, 0.588f, 0.647f, 1.0f);
    else
        glColor4f(0.616f, 0.753f, 0.447f, 1.0f);
    glLineWidth(4.0f);
    if (bShow)
    {
        std::vector<std::pair<LumVector3, float>> vSpheres;
        GetSpineIndicatorSpheres(s0, s1, f, w, p, vSpheres);
        for (const auto& sphere : vSpheres)
        {
            glPushMatrix();
            glTranslatef(sphere.first.x, sphere.first.y, sphere.first.z);
            // The display list is drawn once per sphere, scaled by the second value of the pair.
            glScalef(sphere.second, sphere.second, sphere.second);
            glCallList(uiList);
            glPopMatrix();
        }
        return;
    }
    // The parameter at which the line stops: s0 2, s1 6 and f 0.25 give 3.
    const float r = s0 + f * (s1 - s0);
    glBegin(GL_LINE_STRIP);
    glVertex3f(m_vecPosition.x, m_vecPosition.y, m_vecPosition.z);
    bool bAllBelow = true;
    for (const SSpineVertex& v : m_vCageSpine)
    {
        // Stops at the first spine vertex at or past r, which relies on the parameters growing
        // along the spine.
        if (!(v.m_fParameter < r))
        {
            bAllBelow = false;
            break;
        }
        glVertex3f(v.m_vecPosition.x, v.m_vecPosition.y, v.m_vecPosition.z);
    }
    // The given end point closes the line only when the spine reaches r. Otherwise the line
    // already ends at the last spine vertex.
    if (!bAllBelow && pEnd != nullptr)
        glVertex3f(pEnd->x, pEnd->y, pEnd->z);
    glEnd();
}
