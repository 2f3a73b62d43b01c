// The branch node's overlays: drawn by the model's overlay step on top of the cached geometry.
#include <GL/glew.h>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/draw/branch/BranchNodeDraw.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

// "Skin:Type" 3 shows the spine only.
constexpr int kSpineOnlySkin = 3;

// One spine vertex with the generic attributes the solid program reads.
void EmitSpineVertex(const SSpineVertex& vertex)
{
    glVertexAttrib4f(1, 0.0f, 0.0f, 1.0f, 0.0f);
    glVertexAttrib4f(2, 0.0f, 1.0f, 0.0f, 0.0f);
    glVertexAttrib3f(3, 1.0f, 0.0f, 0.0f);
    glVertexAttrib4f(4, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(5, vertex.m_vecPosition.x, vertex.m_vecPosition.y, vertex.m_vecPosition.z, 1.0f);
    glVertexAttrib4f(9, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib1f(10, 0.0f);
    glVertexAttrib4Nub(11, 255, 255, 255, 255);
    // Attribute 0 has to come last: between glBegin and glEnd, setting it emits the vertex with
    // the other attributes' values of that moment, so anything set after it would reach the next
    // vertex instead.
    glVertexAttrib4f(0, vertex.m_vecPosition.x, vertex.m_vecPosition.y, vertex.m_vecPosition.z, 1.0f);
}

} // namespace

void DrawBranchOverlays(CBranchNode& node, CTreeModel& model, int nLod, uint32_t, const SModelDrawView&)
{
    CGenerator* pGenerator = node.GetGenerator();
    if (pGenerator == nullptr)
        return;
    // Selecting the generator counts as selecting each of its nodes, so one click there shows all
    // their spines.
    const bool bSelected = node.IsSelected() || pGenerator->IsSelected();
    if (node.IsHidden() || pGenerator->IsHidden() || !bSelected)
        return;
    const SBranchLodRecord* pRecord = node.GetLodRecord(nLod);
    if (pRecord == nullptr)
        return;
    if (node.GetEnumValue(BranchValue::SKIN_TYPE) == kSpineOnlySkin && !pRecord->m_vSpine.empty())
    {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        const float afYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
        model.SetDrawColor(afYellow);
        model.UseKindProgram(GeometryKind::BRANCH, false, false, true);
        // Squeezes the spine into the nearest thousandth of the depth range, so it shows over the
        // cached geometry: a depth of 0.5 is tested as 0.0005.
        glDepthRange(0.0, 0.001);
        glPointSize(5.0f);
        glBegin(GL_POINTS);
        for (const SSpineVertex& vertex : pRecord->m_vSpine)
            EmitSpineVertex(vertex);
        glEnd();
        glBegin(GL_LINE_STRIP);
        for (const SSpineVertex& vertex : pRecord->m_vSpine)
            EmitSpineVertex(vertex);
        glEnd();
        glUseProgram(0);
        // The attribute bits pushed above cover neither the program nor the depth range, so both
        // are set back by hand; otherwise later draws would keep the squeezed depth.
        glDepthRange(0.0, 1.0);
        glPopAttrib();
    }
}

void DrawBranchBrushStroke(const CBranchNode& node, int nLod, bool bDraw, float s, float e, float c, float d, float h,
                           int nDisplayList, bool bHighlight)
{
    std::vector<CBranchNode::SBrushGlyph> vGlyphs;
    node.ComputeBrushStroke(nLod, s, e, c, d, h, vGlyphs);
    if (s == e || node.IsDeleted() || node.IsHidden())
        return;
    if (bHighlight)
        glColor4f(0.49f, 0.588f, 0.647f, 1.0f);
    else
        glColor4f(0.616f, 0.753f, 0.447f, 1.0f);
    glLineWidth(4.0f);
    // Without bDraw the call ends here, having set just the colour and line width. No attributes
    // are pushed, so both stay in force for the caller.
    if (!bDraw)
        return;
    glDepthMask(GL_FALSE);
    for (const CBranchNode::SBrushGlyph& glyph : vGlyphs)
    {
        glPushMatrix();
        glTranslatef(glyph.m_vecPosition.x, glyph.m_vecPosition.y, glyph.m_vecPosition.z);
        // Scaling after the translation keeps each glyph centred on its stroke point: with x = 10
        // and scale 2, a list vertex at x = 1 lands at 12.
        glScalef(glyph.m_fScale, glyph.m_fScale, glyph.m_fScale);
        glCallList(static_cast<GLuint>(nDisplayList));
        glPopMatrix();
    }
    glDepthMask(GL_TRUE);
}
