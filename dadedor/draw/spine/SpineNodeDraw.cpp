// The overlays of a selected spine node (skin normals, physics bones, hints: weld point,
// placement spines with their frames, wind direction), the points overlay and the highlight of
// a stretch of the spine. Fixed-function GL; needs a current context on the GUI thread.
#include <GL/glew.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/details/Cap.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineNode.h"

using namespace SpineValue;

namespace {

// Draws editing overlays of a spine node in immediate mode. DrawOverlays serves a selected node
// and chooses by flag bits between normals, bones and hints. Normals and bones need a valid level;
// the hints take the weld point from level 0, the wind line from the shown level and the placement
// spines from the node itself. DrawRecordPoints and DrawSpineHighlight are separate entry points
// that do not save the point size, line width or colour they set.
constexpr uint32_t kDrawBones = 0x20;
constexpr uint32_t kDrawHints = 0x80;
constexpr uint32_t kDrawNormals = 0x100;

float BoxExtent(const LumBoundingBox& box)
{
    if (!box.IsValid())
        return 0.0f;
    const LumVector3 e = box.m_vecMax - box.m_vecMin;
    return std::max(e.x, std::max(e.y, e.z));
}

void Vertex(const LumVector3& p) { glVertex3f(p.x, p.y, p.z); }

// The eight faces of a bone glyph: two pyramids on a square waist at a fifth of the bone.
void BoneTriangles(const CBone& bone, const LumVector3& X0)
{
    const LumVector3 S{bone.m_afStart[0], bone.m_afStart[1], bone.m_afStart[2]};
    const LumVector3 E{bone.m_afEnd[0], bone.m_afEnd[1], bone.m_afEnd[2]};
    const LumVector3 D = E - S;
    const float len = D.Length();
    // A bone of zero length keeps its zero vector, which avoids dividing by zero; the checks below
    // likewise skip normalising zero vectors.
    const LumVector3 d = len > 0.0f ? D * (1.0f / len) : D;
    LumVector3 a = d.Cross(X0);
    if (a.Length() > 0.0f)
        a = a.Normalized();
    LumVector3 b = a.Cross(d);
    if (b.Length() > 0.0f)
        b = b.Normalized();
    // Waist corners sit at plus or minus 1 on both axes, about 1.414 from the centre. The factor
    // 0.707 brings them back to the bone's radius.
    const float k = 0.707f * bone.m_fRadius;
    const float uv[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    LumVector3 W[5];
    for (int i = 0; i < 4; ++i)
        W[i] = S + D * 0.2f + (a * uv[i][0] + b * uv[i][1]) * k;
    // Repeats the first corner, so that i + 1 needs no wrap on the last side.
    W[4] = W[0];
    for (int i = 0; i < 4; ++i)
    {
        const LumVector3 n0 = (W[i] - S).Cross(W[i + 1] - S).Normalized();
        glNormal3f(n0.x, n0.y, n0.z);
        Vertex(S);
        Vertex(W[i]);
        Vertex(W[i + 1]);
        // The waist corners are taken in reverse here, so both pyramids wind the same way seen
        // from outside. Back-face culling in DrawOverlays depends on that.
        const LumVector3 n1 = (W[i + 1] - E).Cross(W[i] - E).Normalized();
        glNormal3f(n1.x, n1.y, n1.z);
        Vertex(E);
        Vertex(W[i + 1]);
        Vertex(W[i]);
    }
}

}  // namespace

void CSpineNode::DrawRecordPoints(int nLod)
{
    // The record of the level, when there is one (a build keeps a single record).
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vLods.size())
        return;
    glPointSize(12.0f);
    for (int k = 0; k < PartCount(); ++k)
    {
        const SSpinePart* pPart = m_vLods[static_cast<size_t>(nLod)].m_apParts[static_cast<size_t>(k)].get();
        if (pPart == nullptr)
            continue;
        if (pPart->m_pBranchSkin)
            pPart->m_pBranchSkin->DrawPoints();
        if (pPart->m_pFrondSkin)
            pPart->m_pFrondSkin->DrawPoints();
    }
}

void CSpineNode::DrawOverlays(int nLevel, uint32_t uiDrawFlags) const
{
    // The check for levels matters beyond this line, as the hints read level 0 without testing
    // again.
    if (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()) || m_vLods.empty())
        return;
    const bool bSelected = IsSelfOrGeneratorSelected();
    if (!bSelected)
        return;
    // An invalid level drops normals, bones and the wind line, but the other hints are still
    // drawn.
    const bool bRecord = nLevel >= 0 && static_cast<size_t>(nLevel) < m_vLods.size();
    glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_POINT_BIT |
                 GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // 1. Normals.
    if ((uiDrawFlags & kDrawNormals) != 0 && bRecord)
    {
        // Frond frames are a fifth of the node's largest side, 2 for a side of 10. Branch and cap
        // frames use the base radius as length.
        const float fFrond = 0.2f * BoxExtent(m_boxNode);
        for (int k = 0; k < PartCount(); ++k)
        {
            const SSpinePart* pPart = m_vLods[static_cast<size_t>(nLevel)].m_apParts[static_cast<size_t>(k)].get();
            if (pPart == nullptr)
                continue;
            if (pPart->m_pBranchSkin)
                pPart->m_pBranchSkin->DrawVertexFrames(m_fBaseRadius, false, nullptr, false);
            if (pPart->m_pCap)
                pPart->m_pCap->m_cSkin.DrawVertexFrames(m_fBaseRadius, false, nullptr, false);
            // The frond mesh skin takes precedence if it has triangles; the plain frond skin is
            // the fallback, so the two are not drawn together.
            if (pPart->m_pFrondMeshSkin && pPart->m_pFrondMeshSkin->m_uiNumIndices > 0)
                pPart->m_pFrondMeshSkin->DrawVertexFrames(fFrond, false, nullptr, false);
            else if (pPart->m_pFrondSkin)
                pPart->m_pFrondSkin->DrawVertexFrames(fFrond, false, nullptr, false);
        }
    }
    // 2. Bones.
    if ((uiDrawFlags & kDrawBones) != 0 && bRecord)
    {
        const SSpineLod& record = m_vLods[static_cast<size_t>(nLevel)];
        const SSpinePart* pMain = record.m_apParts[0].get();
        // The first frame row of the main part orients the waists of bones in every part. The x
        // axis stands in when that part has no spine.
        const LumVector3 X0 = pMain != nullptr && !pMain->m_vSpine.empty() ? pMain->m_vSpine[0].m_matFrame.GetRow(0)
                                                                            : LumVector3{1.0f, 0.0f, 0.0f};
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_ALPHA_TEST);
        // Two rounds: first without depth test at 0.8 alpha, so that bones inside the geometry
        // show through, then opaque with depth test over the visible ones.
        for (const float fAlpha : {0.8f, 1.0f})
        {
            if (fAlpha < 1.0f)
                glDisable(GL_DEPTH_TEST);
            else
                glEnable(GL_DEPTH_TEST);
            // Fill first, black outline on top. The polygon mode cannot change between glBegin and
            // glEnd, so the triangles are sent once for each.
            for (const bool bOutline : {false, true})
            {
                glPolygonMode(GL_FRONT_AND_BACK, bOutline ? GL_LINE : GL_FILL);
                if (bOutline)
                    glColor4f(0.0f, 0.0f, 0.0f, fAlpha);
                else
                    glColor4f(0.5f, 0.55f, 0.6f, fAlpha);
                glBegin(GL_TRIANGLES);
                for (int k = 0; k < PartCount(); ++k)
                    if (const SSpinePart* pPart = record.m_apParts[static_cast<size_t>(k)].get())
                        for (const CBone& bone : pPart->m_vBones)
                            BoneTriangles(bone, X0);
                glEnd();
            }
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        }
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
    }
    // 3. Hints, on top of everything.
    if ((uiDrawFlags & kDrawHints) != 0)
    {
        // Maps all depths to 0, the nearest value, which puts the hints in front of the scene. The
        // range is not among the pushed groups and is reset below.
        glDepthRange(0.0, 0.0);
        const SSpineLod& record0 = m_vLods[0];
        if (GetBoolValue(WELDING_ENABLED) && m_fLength > 0.0f)
        {
            // The weld zone as a fraction of the spine: length 2 on a spine of 10 gives 0.2.
            const float c = m_fWeldZoneLength / m_fLength;
            const SSpinePart* pMain = record0.m_apParts[0].get();
            int nPart = 0;
            // Beyond the bifurcation spot, or past the last vertex of the main part, the weld
            // point lies on a fork. The lowest seed bit picks it: odd seeds take part 2, even
            // seeds part 1.
            if (IsBifurcated() && (c > m_fBifurcationSpot || (pMain != nullptr && !pMain->m_vSpine.empty() &&
                                                              c > pMain->m_vSpine.back().m_fParameter)))
                nPart = (m_uiSeedId & 1u) != 0 ? 2 : 1;
            const SSpinePart* pPart = record0.m_apParts[static_cast<size_t>(nPart)].get();
            size_t a = 0, b = 0;
            float f = 0.0f;
            if (pPart != nullptr && LocateOnPart(c, *pPart, a, b, f, nullptr))
            {
                glPointSize(18.0f);
                glColor4f(0.5f, 1.0f, 0.5f, 1.0f);
                glBegin(GL_POINTS);
                // Interpolates between the two vertices LocateOnPart found: f = 0.25 is a quarter
                // of the way from a to b.
                Vertex(pPart->m_vSpine[a].m_vecPosition + (pPart->m_vSpine[b].m_vecPosition - pPart->m_vSpine[a].m_vecPosition) * f);
                glEnd();
            }
        }
        glLineWidth(2.0f);
        for (int k = 0; k < PartCount(); ++k)
        {
            const std::vector<SSpineVertex>* pSpine = m_apPlacementSpines[static_cast<size_t>(k)].get();
            if (pSpine == nullptr || pSpine->empty())
                continue;
            glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
            glBegin(GL_LINE_STRIP);
            for (const SSpineVertex& v : *pSpine)
                Vertex(v.m_vecPosition);
            glEnd();
            glBegin(GL_LINES);
            for (const SSpineVertex& v : *pSpine)
                for (int row = 0; row < 3; ++row)
                {
                    // Colours the frame axes: row 0 red, row 1 green, row 2 blue.
                    glColor4f(row == 0 ? 1.0f : 0.0f, row == 1 ? 1.0f : 0.0f, row == 2 ? 1.0f : 0.0f, 1.0f);
                    Vertex(v.m_vecPosition);
                    Vertex(v.m_vecPosition + v.m_matFrame.GetRow(row));
                }
            glEnd();
        }
        const SSpinePart* pMain = bRecord ? m_vLods[static_cast<size_t>(nLevel)].m_apParts[0].get() : nullptr;
        if (pMain != nullptr && pMain->m_pBranchSkin && pMain->m_pBranchSkin->m_uiNumVertices > 0 && m_nWindLevel > 0 &&
            !pMain->m_vSpine.empty())
        {
            const float k = m_nWindLevel == 1 ? m_afWindRecord[1] : m_afWindRecord[3];
            const float h = 0.1f * BoxExtent(m_boxNode);
            const LumVector3 M = pMain->m_vSpine[pMain->m_vSpine.size() / 2].m_vecPosition;
            // Turns one number into a scattered direction by taking fractional parts, less a half,
            // at three scales. For k = 12.25 these are 0.1225, 0.25 and 0, giving (-0.3775, -0.25,
            // -0.5). With h a tenth of the node's size, the line spans at most a tenth of that
            // size along an axis.
            const LumVector3 d{k * 0.01f - std::floor(k * 0.01f) - 0.5f, k - std::floor(k) - 0.5f,
                               k * 100.0f - std::floor(k * 100.0f) - 0.5f};
            glColor4f(0.0f, 0.5f, 0.25f, 1.0f);
            glBegin(GL_LINES);
            Vertex(M);
            Vertex(M + d * (2.0f * h));
            glEnd();
        }
        glDepthRange(0.0, 1.0);
    }
    glPopAttrib();
}

void CSpineNode::DrawSpineHighlight(int nRecord, bool bDots, float s0, float s1, float d, float w, float k,
                                    const CNode* pChild, unsigned int uiList, bool bColour) const
{
    if (!IsEditable(false) || IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()) ||
        nRecord < 0 || static_cast<size_t>(nRecord) >= m_vLods.size() || s1 == s0)
        return;
    if (bColour)
        glColor4f(0.49f, 0.588f, 0.647f, 1.0f);
    else
        glColor4f(0.616f, 0.753f, 0.447f, 1.0f);
    glLineWidth(4.0f);
    if (bDots)
    {
        std::vector<SHighlightDot> vDots;
        ComputeSpineHighlight(nRecord, s0, s1, d, w, k, vDots);
        for (const SHighlightDot& dot : vDots)
        {
            // Push and pop per dot keep shifts and scales from adding up along the spine.
            glPushMatrix();
            glTranslatef(dot.m_vecPosition.x, dot.m_vecPosition.y, dot.m_vecPosition.z);
            glScalef(dot.m_fScale, dot.m_fScale, dot.m_fScale);
            glCallList(uiList);
            glPopMatrix();
        }
        return;
    }
    // The line runs up to this parameter: s0 = 0.2, s1 = 0.6 and d = 0.5 give 0.4.
    const float r0 = s0 + (s1 - s0) * d;
    const SSpineLod& record = m_vLods[static_cast<size_t>(nRecord)];
    const uint32_t uiSeed = pChild != nullptr ? pChild->GetSeedId() : 0u;
    for (int p = 0; p < PartCount(); ++p)
    {
        // Part 0 is drawn regardless. Of the forks, an even child seed keeps part 1 and an odd one
        // part 2, the same split as for the weld point. Without a child the seed counts as 0, so
        // part 1 is used.
        if (p > 0 && (p == 1) != ((uiSeed & 1u) == 0))
            continue;
        const SSpinePart* pPart = record.m_apParts[static_cast<size_t>(p)].get();
        glBegin(GL_LINE_STRIP);
        if (p == 0)
            Vertex(m_vecPosition);
        // Set when the loop gets through the last vertex of the part. If it stops earlier, the
        // line is finished at the child's position instead.
        bool bLastDrawn = false;
        if (pPart != nullptr)
            for (size_t i = 0; i < pPart->m_vSpine.size() && pPart->m_vSpine[i].m_fParameter < r0; ++i)
            {
                Vertex(pPart->m_vSpine[i].m_vecPosition);
                bLastDrawn = i + 1 == pPart->m_vSpine.size();
            }
        if (!bLastDrawn && pChild != nullptr)
            Vertex(pChild->GetPosition());
        glEnd();
    }
}
