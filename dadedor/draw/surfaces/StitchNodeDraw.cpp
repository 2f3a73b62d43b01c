// The stitch's GL overlays: the ring outline, the location indicators with the clearance and
// height outlines, the error markers of failed ray casts and the band-texture preview. GUI
// thread, current context.
#include <GL/glew.h>

#include <algorithm>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SkinAttributes.h"
#include "dadedor/surfaces/MissMarkers.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"

using namespace StitchValue;

namespace {

// Bit of uiDrawFlags that adds the vertex frames of two LOD 0 skins to DrawOverlays.
constexpr uint32_t kDrawNormals = 0x100;

void Vertex(const LumVector3& p) { glVertex3f(p.x, p.y, p.z); }

}  // namespace

// Draws in three stages. An unselected node gets only its ring outline, the overlays proper follow
// once ShowsOverlays agrees, and the band preview comes last under an attribute push of its own.
// Each return after the first glPushAttrib has to pop it.
void CStitchNode::DrawOverlays(uint32_t uiDrawFlags) const
{
    if (IsHidden() || IsDeleted() || IsCulled())
        return;
    const bool bSelected = IsSelfOrGeneratorSelected();
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // The loops below read vertices 0 to 63, so a ring with fewer than 64 is not drawn.
    if (!bSelected && m_cRingIndicator.m_uiNumVertices >= 64)
    {
        glLineWidth(2.0f);
        glColor4f(m_afIndicatorColor[0], m_afIndicatorColor[1], m_afIndicatorColor[2], 1.0f);
        // Two open strips, one through the even vertices 0, 2 to 62 and one through the odd
        // vertices 1, 3 to 63, so neighbours in the array are never joined to each other.
        for (int nStart = 0; nStart < 2; ++nStart)
        {
            glBegin(GL_LINE_STRIP);
            for (int i = nStart; i < 64; i += 2)
            {
                const LumVector3& p = m_cRingIndicator.m_pVertices[i].m_vPosition;
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
        }
    }
    // The rest shows only while the node's overlays are (selected, or through its parent).
    if (!ShowsOverlays())
    {
        glPopAttrib();
        return;
    }
    if ((uiDrawFlags & kDrawNormals) != 0)
    {
        const float fLength = 0.2f * m_sShape.m_fOuterRadius;
        m_cLod0.m_acSkins[1].DrawVertexFrames(fLength, false, nullptr, false);
        m_cLod0.m_acSkins[2].DrawVertexFrames(fLength, false, nullptr, false);
    }
    // Faint through the geometry, then a black outline under the coloured rays where visible.
    glDisable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    DrawLocationIndicators(0.25f, true);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(3.0f);
    glPointSize(20.0f);
    DrawLocationIndicators(1.0f, true);
    // The coloured pass repeats the geometry of the black pass at the same depth. Under GL_LESS
    // those equal depths would be rejected and the rays would stay black.
    glDepthFunc(GL_LEQUAL);
    glLineWidth(1.0f);
    glPointSize(15.0f);
    DrawLocationIndicators(1.0f, false);
    glDepthFunc(GL_LESS);
    // This sets its own colour and point size and does not restore them, so it belongs before the
    // pop.
    DrawMissMarkers(m_vErrorMarkers);
    glPopAttrib();
    // The band-texture preview, for a band without a material of its own.
    const bool bOnly = m_pGenerator != nullptr && m_pGenerator->m_vNodes.size() == 1;
    // When the generator has a single node, selecting the generator is enough to show the preview.
    // With several nodes the node itself must be selected, which keeps siblings from drawing their
    // previews over one another.
    if (m_nBandMaterialId <= 0 && m_nStyle == STITCH_TEXTURE_BAND && GetBoolValue(BLEND_SHOW) && (bOnly || IsSelected()))
    {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        DrawBandTexturePreview();
        glPopAttrib();
    }
}

namespace {

// The triangles of a skin in band-texture space: attributes 1 to 11 from the vertex, the
// position from the side record's u and v.
void DrawInBandSpace(const CNodeSkin& skin, const SBandPreviewLayout& layout)
{
    if (skin.m_pVertices == nullptr || skin.m_pIndices == nullptr || skin.m_pSideRecords == nullptr)
        return;
    glBegin(GL_TRIANGLES);
    // A trailing incomplete triangle is dropped: 8 indices give the triangles at 0 and 3, and the
    // last two indices are ignored.
    for (uint32_t j = 0; j + 3 <= skin.m_uiNumIndices; j += 3)
    {
        const uint32_t* t = skin.m_pIndices + j;
        // One index out of range skips the whole triangle, since leaving out a single vertex would
        // shift the grouping of all that follow.
        if (t[0] >= skin.m_uiNumVertices || t[1] >= skin.m_uiNumVertices || t[2] >= skin.m_uiNumVertices)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            SubmitSkinAttributes(skin.m_pVertices[t[k]], true);
            const float* uv = skin.m_pSideRecords[t[k]].m_afTexCoords;
            const LumVector3 p = layout.Position(uv[0], uv[1]);
            // Attribute 0 completes the vertex in immediate mode, so it must be sent after the
            // others. Sent first, the vertex would carry the attributes of the one before it.
            glVertexAttrib4f(0, p.x, p.y, 0.0f, 1.0f);
        }
    }
    glEnd();
}

}  // namespace

// Sets up a pixel-sized 2D projection over the current viewport, paints a black frame, then draws
// the child skin and the blend skin inside a scissor box. The matrix stacks and the shader
// constants are outside glPushAttrib, so they are saved and restored by hand. All early returns
// come before the first state change.
void CStitchNode::DrawBandTexturePreview() const
{
    if (!HasValidPosition() || m_afChildTextureRange[4] == 0.0f || m_afChildTextureRange[5] == 0.0f)
        return;
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr)
        return;
    GLint anViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, anViewport);
    const SBandPreviewLayout layout = BandPreviewLayout(anViewport[2], anViewport[3]);
    if (!layout.IsDrawable())
        return;
    // The frame's top edge in window pixels, for the overlays drawn after the view.
    float& fCoveredTop = pModel->GetDrawState().m_fBottomOverlayTop;
    // The maximum keeps the highest edge when several previews are drawn. The frame is relative to
    // the viewport, so a viewport starting at y 100 with a frame top of 350 gives 450.
    fCoveredTop = std::max(fCoveredTop, static_cast<float>(anViewport[1]) + layout.m_aFrame[3].y);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT | GL_POLYGON_BIT |
                 GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_TEXTURE_2D);
    // Squeezes the preview to the front of the depth buffer: z 0 lands at window depth 0.0005,
    // ahead of nearly everything drawn with the full range.
    glDepthRange(0.0, 0.001);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, layout.m_fWidth, 0.0, layout.m_fHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    UnbindShaderProgram();
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_TRIANGLE_FAN);
    for (const LumVector3& p : layout.m_aFrame)
        glVertex2f(p.x, p.y);
    glEnd();
    glEnable(GL_SCISSOR_TEST);
    // Scissor boxes are in window pixels while the projection is relative to the viewport, hence
    // the added origin. A viewport at (200, 100) puts the corner at (250, 150).
    glScissor(anViewport[0] + 50, anViewport[1] + 50, static_cast<GLsizei>(layout.m_fSide),
              static_cast<GLsizei>(layout.m_fSide * layout.m_fAspect));
    // The programs read the world-to-clip matrix from the constant block: the 2D projection.
    CShaderConstants& cb = g_ShaderConstants;
    float afSaved[16];
    for (int i = 0; i < 16; ++i)
        afSaved[i] = cb[static_cast<size_t>(CShaderConstants::kMatrixWorldToClip + i)];
    const float fW = layout.m_fWidth, fH = layout.m_fHeight;
    // The same mapping as the glOrtho call above, with the translation in the last four entries.
    // For a width of 800, x 0 gives -1, x 400 gives 0 and x 800 gives 1.
    const float afOrtho[16] = {2.0f / fW, 0, 0, 0, 0, 2.0f / fH, 0, 0, 0, 0, -1.0f, 0, -1.0f, -1.0f, 0, 1.0f};
    for (int i = 0; i < 16; ++i)
        cb[static_cast<size_t>(CShaderConstants::kMatrixWorldToClip + i)] = afOrtho[i];
    SetBandTextureConstants(0.0f);
    const SModelDrawState& state = pModel->GetDrawState();
    // Child pass.
    pModel->BindMaterialForDrawing(m_nChildMaterialId, false);
    state.m_aKindPrograms[GeometryKind::BRANCH].m_RenderMode.Use();
    // Both skins lie flat at z 0, so without a depth test draw order alone puts the blend pass
    // over the child pass.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    DrawInBandSpace(m_cChildBandSource, layout);
    // Blend pass.
    SetBandTextureConstants(1.0f);
    pModel->BindMaterialForDrawing(m_nBlendMaterialId, false);
    state.m_aKindPrograms[GeometryKind::BRANCH_BLEND].m_RenderMode.Use();
    // Alpha has to act as a blend weight here. The alpha test would discard fragments and alpha to
    // coverage would turn alpha into a sample mask.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawInBandSpace(m_cBlendSkin, layout);
    UnbindShaderProgram();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // The constant block is global, so later draws would use the 2D projection if the saved matrix
    // were not put back.
    for (int i = 0; i < 16; ++i)
        cb[static_cast<size_t>(CShaderConstants::kMatrixWorldToClip + i)] = afSaved[i];
    cb[403] = 0.0f;
    glDepthMask(GL_TRUE);
    glDepthRange(0.0, 1.0);
    glPopAttrib();
}

// Draws one pass of the indicators. Line width, point size and depth state come from DrawOverlays,
// which calls this three times, so only the colour and the stipple are set here.
void CStitchNode::DrawLocationIndicators(float fAlpha, bool bBlack) const
{
    const LumVector3 c = m_vecPosition;
    if (bBlack)
        glColor4f(0.0f, 0.0f, 0.0f, fAlpha);
    else
        glColor4f(m_afIndicatorColor[0], m_afIndicatorColor[1], m_afIndicatorColor[2], fAlpha);
    // A band with its own material hides the rays and their end points, but the outlines below are
    // still drawn.
    if (!(m_nStyle == STITCH_TEXTURE_BAND && m_nBandMaterialId > 0))
    {
        glBegin(GL_LINES);
        // Only the odd entries are ray ends: a list of 9 uses entries 1, 3, 5 and 7.
        for (size_t i = 1; i < m_vIndicators.size(); i += 2)
        {
            glVertex3f(c.x, c.y, c.z);
            glVertex3f(m_vIndicators[i].x, m_vIndicators[i].y, m_vIndicators[i].z);
        }
        glEnd();
        glBegin(GL_POINTS);
        for (size_t i = 1; i < m_vIndicators.size(); i += 2)
            glVertex3f(m_vIndicators[i].x, m_vIndicators[i].y, m_vIndicators[i].z);
        glEnd();
    }
    if (!HasValidPosition())
        return;
    // The clearance scales the distance from the centre to each ray end: 1 puts the outline on the
    // ends and 0.5 halfway. The height is a multiple of the outer radius.
    const float b = GetFloatValue(BLEND_CLEARANCE);
    const float h = GetFloatValue(BLEND_HEIGHT) * m_sShape.m_fOuterRadius;
    const LumVector3 Z = m_matFrame.GetRow(2);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0xF0F0);
    glBegin(GL_LINE_LOOP);
    for (size_t i = 1; i < m_vIndicators.size(); i += 2)
    {
        const LumVector3 p = c + (m_vIndicators[i] - c) * b;
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    const size_t n = m_vIndicators.size();
    glBegin(GL_LINE_LOOP);
    for (size_t k = 1; k < n; k += 2)
    {
        // Position along the curve by list index: with 9 entries the samples fall at 1/8, 3/8, 5/8
        // and 7/8.
        const float t = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
        const LumVector3 p = c + (m_vIndicators[k] - c) * b + Z * (SampleCurve(BLEND_HEIGHT, t) * h);
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
    // The arrow reads entries 1 and 3, so it needs at least four.
    if (n < 4)
        return;
    // An arrow from the first ray toward the second: the way the band's u grows.
    const LumVector3 a0 = c + (m_vIndicators[1] - c) * b;
    const LumVector3 a1 = c + (m_vIndicators[3] - c) * b;
    const LumVector3 zh = Z * h;
    const LumVector3 tip = a1 + zh * 1.1f;
    // The arrow shaft runs at 1.1 times the height, and its barbs start from lines at 1.15 and
    // 1.05. With a height of 10 that is 11, 11.5 and 10.5.
    const LumVector3 m0 = a0 + zh * 1.15f, m1 = a0 + zh * 1.05f;
    glBegin(GL_LINES);
    Vertex(a0);
    Vertex(a0 + zh);
    glEnd();
    // One strip draws the shaft and both barbs by returning to the tip after each barb. A barb
    // starts 80 percent of the way from the first ray to the second.
    glBegin(GL_LINE_STRIP);
    Vertex(a0 + zh * 1.1f);
    Vertex(tip);
    Vertex(m0 + ((a1 + zh * 1.15f) - m0) * 0.8f);
    Vertex(tip);
    Vertex(m1 + ((a1 + zh * 1.05f) - m1) * 0.8f);
    Vertex(tip);
    glEnd();
    glBegin(GL_POINTS);
    Vertex(a0 + zh * 1.1f);
    glEnd();
}
