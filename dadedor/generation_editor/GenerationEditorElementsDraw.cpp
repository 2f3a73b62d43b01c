// The elements of the generation diagram: the textured quad every image goes through, the
// ground, the links, the generator icons with their badges and labels, the two force list
// icons, the overlay and the rubber band. Generator positions are portrait graph units and go
// through the orientation; the ground, the hint, the total and the rubber band are drawn in
// view units. Runs inside RenderFrame with blending on and the view's projection loaded.
#include <GL/glew.h>

#include "dadedor/generation_editor/GenerationEditor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/gl/LumTexture.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace {

// The most points one curve is drawn with, however far the view is zoomed in.
constexpr int kMaxCurvePoints = 4096;

// The point count grows with the length on the screen: factor 0.1, distance 10 and 0.01 units per
// pixel give 2 + 100 = 102 points. The result is at least nLeast and at most kMaxCurvePoints. The
// limits are applied in double, because a very small fUnitsPerPixel would give a number too large
// for int. Zero, negative and NaN units return nLeast.
int CurvePointCount(float fFactor, float fDistance, float fUnitsPerPixel, int nLeast)
{
    if (!(fUnitsPerPixel > 0.0f))
        return nLeast;
    const double dPoints = 2.0 + std::trunc(static_cast<double>(fFactor) * fDistance / fUnitsPerPixel);
    return static_cast<int>(std::min<double>(std::max<double>(nLeast, dPoints), kMaxCurvePoints));
}

void SetColor(float r, float g, float b, float a)
{
    glColor4f(r, g, b, a);
}

bool IsMeshForce(const CForceObject* pForce)
{
    return pForce->GetForceType() == CForceObject::FORCE_MESH;
}

// The kind digit of the harshest message, or 0 without messages.
char HarshestMessage(const CGenerator& generator)
{
    char cHarshest = 0;
    for (const SNodeMessageEntry& entry : generator.m_cMessages.GetEntries())
    {
        // An empty text has 0 as its first character, which is below every digit and also means
        // "no messages" in the result, so it must not take part.
        if (entry.m_pszMessage == nullptr || entry.m_pszMessage[0] == 0)
            continue;
        // A smaller digit is harsher: messages starting with '2', '0' and '1' give '0', which
        // DrawGeneratorIcon shows as an error.
        if (cHarshest == 0 || entry.m_pszMessage[0] < cHarshest)
            cHarshest = entry.m_pszMessage[0];
    }
    return cHarshest;
}

} // namespace

// Multiplies onto the current matrix, so the caller encloses it in glPushMatrix and glPopMatrix.
void CGenerationEditor::TranslateToGraph(const LumVector2& p)
{
    const LumVector2 v = GraphToView(p);
    glTranslatef(v.x, v.y, 0.0f);
}

// Draws the bound texture in the current colour, centred on a graph position. The caller binds
// first, because the wrap settings go to whichever texture is bound. Only the centre passes
// through the orientation, so images stay upright in landscape. fSize is the width and fAspect the
// height per width: 2 and 0.5 reach 1 unit sideways and 0.5 up and down. Texturing is left on.
void CGenerationEditor::DrawQuad(const LumVector2& position, float fSize, float fAspect, float fAngle)
{
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPushMatrix();
    TranslateToGraph(position);
    if (fAngle != 0.0f)
        glRotatef(fAngle, 0.0f, 0.0f, 1.0f);
    const float h = fSize * 0.5f, v = fSize * 0.5f * fAspect;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-h, -v);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(h, -v);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(h, v);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-h, v);
    glEnd();
    glPopMatrix();
}

// x follows a logistic step while y runs evenly, which gives an S shape from about a.x + 0.5 to
// about b.x - 0.5. For a = (0, 0) and b = (4, 5), s = 0 gives x = 0.507, as g is 0.0025 there, and
// s = 0.5 gives (2, 2.5). At s = 0.5 the curve passes through the midpoint of a and b, where
// DrawLinks puts its badge.
LumVector2 CGenerationEditor::LinkCurvePoint(const LumVector2& a, const LumVector2& b, float s)
{
    const float g = 1.0f / (1.0f + std::exp(-(12.0f * s - 6.0f)));
    return {a.x + 0.5f + (b.x - a.x - 1.0f) * g, a.y + (b.y - a.y) * s};
}

// The shape is computed in portrait units and each point is turned afterwards, so landscape shows
// the same curve rotated. At least 20 points are used, which also keeps the divisor n - 1 above
// zero.
void CGenerationEditor::DrawLinkCurve(const LumVector2& a, const LumVector2& b)
{
    const float d = std::hypot(b.x - a.x, b.y - a.y);
    const int n = CurvePointCount(0.1f, d, m_cView.GetUnitsPerPixel(), 20);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n; ++i)
    {
        const LumVector2 v = GraphToView(LinkCurvePoint(a, b, static_cast<float>(i) / static_cast<float>(n - 1)));
        glVertex2f(v.x, v.y);
    }
    glEnd();
}

// Like DrawLinkCurve, but leaves out the points close to either end, so that the line does not run
// into the icons. Ends that lie very near each other may leave no points, and then nothing is
// drawn.
void CGenerationEditor::DrawTrimmedLinkCurve(const LumVector2& a, const LumVector2& b)
{
    const float d = std::hypot(b.x - a.x, b.y - a.y);
    // About 2.1 points per pixel of distance instead of 0.1, so the line is cut close to the
    // circles and not at a coarse step before them. The least count is 0, so a view without a
    // valid scale draws nothing; the test below also prevents a division by n - 1 = 0.
    const int n = CurvePointCount(2.1f, d, m_cView.GetUnitsPerPixel(), 0);
    if (n <= 1)
        return;
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n; ++i)
    {
        const LumVector2 p = LinkCurvePoint(a, b, static_cast<float>(i) / static_cast<float>(n - 1));
        if (std::hypot(p.x - a.x, p.y - a.y) <= 0.85f * kRadius || std::hypot(p.x - b.x, p.y - b.y) <= 0.85f * kRadius)
            continue;
        const LumVector2 v = GraphToView(p);
        glVertex2f(v.x, v.y);
    }
    glEnd();
}

// Fills the visible part of the view below y = 0 in portrait, or left of x = 0 in landscape. A
// view from -3 to 10 in y gets a band from -3 to 0. The coordinates are view units, so no turning
// is applied.
void CGenerationEditor::DrawOrientationBand()
{
    glDisable(GL_TEXTURE_2D);
    const LumRect v = m_cView.GetView();
    SetColor(0.431373f, 0.490196f, 0.564706f, 1.0f);
    if (!m_bLandscape && v.m_fMinY < 0.0f)
        glRectf(v.m_fMinX, v.m_fMinY, v.m_fMaxX, 0.0f);
    else if (m_bLandscape && v.m_fMinX < 0.0f)
        glRectf(v.m_fMinX, v.m_fMinY, 0.0f, v.m_fMaxY);
}

// The quad is fixed in view units, 10 wide and 2.5 high, and is therefore the same in both
// orientations. It is blended at 35 percent over the band.
void CGenerationEditor::DrawGround()
{
    BindTexture(TEX_GROUND);
    SetColor(1.0f, 1.0f, 1.0f, 0.35f);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-5.0f, -2.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(5.0f, -2.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(5.0f, 0.5f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-5.0f, 0.5f);
    glEnd();
}

void CGenerationEditor::DrawLinks()
{
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.5f);
    m_pLabelFont->SetSize(0.45f);
    for (CLink* pLink : m_pModel->GetLinks())
    {
        CGenerator* pSource = pLink->GetSource();
        CGenerator* pTarget = pLink->GetTarget();
        // Links to dragged generators are left to DrawDraggedLinks, which follows the mouse.
        // Drawing them here as well would leave a second curve at the old position.
        if (pSource == nullptr || pTarget == nullptr || IsDragged(pSource) || IsDragged(pTarget) ||
            pTarget->m_eFadePolicy == CGenerator::FADE_GONE)
            continue;
        // Both ends use the same m_fAnimT as the icons, so the links stay attached while
        // generators move to new positions.
        const LumVector2 a = pSource->InterpolateEditorPosition(m_fAnimT);
        const LumVector2 b = pTarget->InterpolateEditorPosition(m_fAnimT);
        glDisable(GL_TEXTURE_2D);
        // A faint black copy, shifted by 0.05 graph units, goes under the line as its shadow and
        // must be drawn before it.
        SetColor(0.0f, 0.0f, 0.0f, 0.1f);
        DrawLinkCurve(a + LumVector2{0.05f, 0.0f}, b + LumVector2{0.05f, 0.0f});
        if (pLink->IsSelected())
            SetColor(1.0f, 1.0f, 0.0f, 1.0f);
        else
            SetColor(0.9f, 0.93f, 0.9f, 1.0f);
        DrawLinkCurve(a, b);
        const LumVector2 mid = (a + b) * 0.5f;
        BindTexture(TEX_LINK);
        DrawQuad(mid, 0.4f, 1.0f, 0.0f);
        m_pLabelFont->SetAlignment(3);
        m_pLabelFont->Begin(true);
        glPushMatrix();
        // Landscape turns a graph point (x, y) into (y, -x). The offset is added after the turn:
        // for a midpoint of (1, 4) the count goes to (1.24, 4) in portrait and to (4, -1.3) in
        // landscape, beside or below the badge.
        if (m_bLandscape)
            glTranslatef(mid.y, -mid.x - 0.3f, 0.0f);
        else
            glTranslatef(mid.x + 0.24f, mid.y, 0.0f);
        std::string count;
        pTarget->DescribeNodeCount(count);
        m_pLabelFont->Draw(count, 0.0f);
        glPopMatrix();
        glDisable(GL_TEXTURE_2D);
    }
    m_pLabelFont->SetSize(0.75f);
}

// Paints one generator in layers, from the shadow up to the badges; later layers cover earlier
// ones. The fade factor scales the alpha, so the parts fade together. Dragged generators are
// skipped because DrawDragFeedback draws them at the mouse.
void CGenerationEditor::DrawGeneratorIcon(CGenerator* pGenerator)
{
    if (pGenerator->m_eFadePolicy == CGenerator::FADE_GONE || IsDragged(pGenerator))
        return;
    const LumVector2 p = pGenerator->InterpolateEditorPosition(m_fAnimT);
    const float f = pGenerator->GetFadeFactor(m_fAnimT);
    const bool bSelected = pGenerator->IsSelected();

    // The shift is in graph units, so the shadow lies below the icon in portrait and to its left
    // in landscape.
    BindTexture(TEX_SHADOW);
    SetColor(0.0f, 0.0f, 0.0f, 0.5f * f);
    DrawQuad(p - LumVector2{0.0f, 0.15f}, 2.2f, 1.0f, 0.0f);

    // Drawn before the icon and slightly larger, 2.3 against 2.0, so the quad reaches 0.15 units
    // past the icon on each side.
    if (pGenerator->HasSelectedActiveForce())
    {
        BindTexture(TEX_HIGHLIGHT);
        SetColor(1.0f, 1.0f, 0.0f, f);
        DrawQuad(p, 2.3f, 1.0f, 0.0f);
    }

    // Only levels 1 to 4 are shown as a number. With wind enabled the icon is dimmed to 0.2 of its
    // brightness beneath it; with wind disabled the number appears on an icon of normal
    // brightness.
    const int nWindLevel = pGenerator->GetEditorBadge();
    const bool bWindLevel = nWindLevel >= 1 && nWindLevel <= 4;
    const float b = m_pModel->IsWindEnabled() && bWindLevel ? 0.2f : 1.0f;
    if (pGenerator->m_bSeasonPresent)
        pGenerator->BuildIcon();
    else
        BindTexture(TEX_ZZZ);
    // The colour tints the icon: without blue, a selected generator looks yellow.
    if (bSelected)
        SetColor(b, b, 0.0f, f);
    else
        SetColor(b, b, b, f);
    DrawQuad(p, 2.0f, 1.0f, 0.0f);

    if (bWindLevel)
    {
        // The current colour is saved because the hidden badge further down reuses the icon's
        // tint.
        glPushAttrib(GL_CURRENT_BIT);
        glPushMatrix();
        if (bSelected)
            SetColor(1.0f, 1.0f, 0.0f, f);
        else
            SetColor(1.0f, 1.0f, 1.0f, f);
        TranslateToGraph(p);
        m_pLabelFont->SetSize(1.5f);
        m_pLabelFont->SetAlignment(4);
        m_pLabelFont->Begin(true);
        const int nType = m_pModel->GetWindState().GetType();
        const std::string text = nType == 6 || nType == 8 ? std::string("W") : std::to_string(nWindLevel);
        // Drawing the same text twice with blending makes its partly transparent pixels denser: a
        // coverage of 0.5 becomes 0.75.
        m_pLabelFont->Draw(text, 0.0f);
        m_pLabelFont->Draw(text, 0.0f);
        glPopMatrix();
        glPopAttrib();
    }

    if (pGenerator == m_pHoverGenerator)
    {
        glPushAttrib(GL_CURRENT_BIT);
        SetColor(1.0f, 1.0f, 1.0f, f);
        BindTexture(TEX_RING);
        DrawQuad(p, 2.0f, 1.0f, 0.0f);
        glPopAttrib();
    }

    // No colour is set here on purpose of reuse: the image takes the tint of the icon, yellow when
    // selected and dark when dimmed. The blocks above restore the current colour for this, and a
    // new step in between must do so too.
    if (pGenerator->IsHiddenSelf())
    {
        BindTexture(TEX_HIDDEN);
        DrawQuad(p, 2.0f, 1.0f, 0.0f);
    }

    if (pGenerator->m_bCollapsed)
    {
        SetColor(1.0f, 1.0f, 1.0f, f);
        // Both offsets come out one unit below the icon on the screen, since (1, 0) in the graph
        // turns into (0, -1) in landscape.
        const LumVector2 marks = m_bLandscape ? p + LumVector2{1.0f, 0.0f} : p - LumVector2{0.0f, 1.0f};
        std::vector<CGenerator*> vDescendants;
        m_pModel->GetDescendantGenerators(pGenerator, vDescendants);
        // A selected generator anywhere below switches both images, so a selection inside a
        // collapsed group still shows.
        const bool bSelectedBelow = std::any_of(vDescendants.begin(), vDescendants.end(),
                                                [](const CGenerator* g) { return g->IsSelected(); });
        BindTexture(bSelectedBelow ? TEX_GROUP_TOP_SELECTED : TEX_GROUP_TOP);
        DrawQuad(marks, 2.0f, 0.5f, 0.0f);
        BindTexture(bSelectedBelow ? TEX_GROUP_BOTTOM_SELECTED : TEX_GROUP_BOTTOM);
        DrawQuad(marks, 2.0f, 0.5f, 0.0f);
    }

    if (const char cKind = HarshestMessage(*pGenerator))
    {
        SetColor(1.0f, 1.0f, 1.0f, f);
        BindTexture(cKind == '0' ? TEX_ERROR : (cKind == '1' ? TEX_WARNING : TEX_NOTE));
        // The 90 degrees between the angles cancel the landscape turn. Both put the badge at about
        // (-1.03, 0.38) from the icon on the screen, at its upper left.
        const float fAngle = (m_bLandscape ? 250.0f : 160.0f) * 3.14159265f / 180.0f;
        DrawQuad(p + LumVector2{1.1f * std::cos(fAngle), 1.1f * std::sin(fAngle)}, 1.0f, 1.0f, 0.0f);
    }

    if (pGenerator->m_bHandDrawn)
    {
        SetColor(1.0f, 1.0f, 1.0f, f);
        // Lower right of the icon in both orientations: (0.5, 0.5) turns into (0.5, -0.5) in
        // landscape.
        const LumVector2 badge = p + (m_bLandscape ? LumVector2{0.5f, 0.5f} : LumVector2{0.5f, -0.5f});
        BindTexture(TEX_HAND_DRAWN);
        DrawQuad(badge, 2.0f, 1.0f, 0.0f);
        if (pGenerator->m_bHandDrawnTarget)
        {
            BindTexture(TEX_TARGET);
            DrawQuad(badge, 2.0f, 1.0f, 0.0f);
        }
    }

    if (!pGenerator->m_bHandDrawnSource)
    {
        BindTexture(TEX_NOT_SOURCE);
        // Lower left in both orientations, as (0.5, -0.75) turns into (-0.75, -0.5) in landscape.
        DrawQuad(p + (m_bLandscape ? LumVector2{0.5f, -0.75f} : LumVector2{-0.75f, -0.5f}), 1.0f, 1.0f, 0.0f);
    }

    if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->IsBetaFeature())
    {
        BindTexture(TEX_BETA);
        DrawQuad(p, 2.0f, 1.0f, 0.0f);
    }
}

// Size and alignment come from DrawGenerators, which sets them once before the label pass.
void CGenerationEditor::DrawGeneratorLabel(CGenerator* pGenerator)
{
    if (IsDragged(pGenerator))
        return;
    const LumVector2 p = pGenerator->InterpolateEditorPosition(m_fAnimT);
    const float f = pGenerator->GetFadeFactor(m_fAnimT);
    const bool bSelected = pGenerator->IsSelected();
    m_pLabelFont->Begin(true);
    // Must follow Begin, because the filter goes to the texture bound at that moment. It is set
    // for each label since DrawListIcon chooses a different filter for its text.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    if (bSelected)
        SetColor(1.0f, 1.0f, 0.0f, f);
    else
        SetColor(0.1f, 0.1f, 0.1f, f);
    glPushMatrix();
    // The 0.9 is added after the turn, so the label sits above the icon in both orientations.
    if (m_bLandscape)
        glTranslatef(p.y, 0.9f - p.x, 0.0f);
    else
        glTranslatef(p.x, p.y + 0.9f, 0.0f);
    m_pLabelFont->SetLeaveMatrix(false);
    const bool bFull = bSelected || pGenerator == m_pHoverGenerator;
    m_pLabelFont->Draw(pGenerator->GetName(), bFull ? 0.0f : 4.0f);
    glPopMatrix();
}

// Draws one list icon with its caption and count for DrawForceIcon and DrawMeshForceIcon. An empty
// list is faded to 0.35 unless it is highlighted. The font size is set back to 0.75 at the end for
// the text drawn later.
void CGenerationEditor::DrawListIcon(const LumVector2& centre, int nCount, bool bHighlight, ETexture eIcon,
                                     ETexture eHover, const char* pszCaption)
{
    if (bHighlight)
    {
        BindTexture(TEX_OBJECT_SELECTED);
        SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        DrawQuad(centre, 1.32f, 1.0f, 0.0f);
    }
    BindTexture(bHighlight ? eHover : eIcon);
    SetColor(1.0f, 1.0f, 1.0f, bHighlight || nCount > 0 ? 1.0f : 0.35f);
    DrawQuad(centre, 1.32f, 1.0f, 0.0f);

    m_pLabelFont->SetAlignment(10);
    m_pLabelFont->Begin(true);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_pLabelFont->SetSize(0.375f);
    SetColor(0.1f, 0.1f, 0.1f, 1.0f);
    glPushMatrix();
    TranslateToGraph(centre);
    // Half of the icon size 1.32, which puts the caption at the upper edge. It is applied after
    // TranslateToGraph, so it points up in landscape too.
    glTranslatef(0.0f, 0.66f, 0.0f);
    m_pLabelFont->Draw(pszCaption, 0.0f);
    glPopMatrix();

    m_pLabelFont->SetSize(0.28125f);
    SetColor(1.0f, 1.0f, 1.0f, 0.8f);
    m_pLabelFont->SetAlignment(3);
    m_pLabelFont->Begin(true);
    glPushMatrix();
    TranslateToGraph(centre);
    glTranslatef(0.462f, 0.462f, 0.0f);
    m_pLabelFont->Draw(FormatThousands(nCount), 0.0f);
    glPopMatrix();
    m_pLabelFont->SetSize(0.75f);
}

// Counts the forces that are not mesh forces; one selected force among them is enough to highlight
// the icon. DrawMeshForceIcon counts the rest, so each force belongs to exactly one icon.
void CGenerationEditor::DrawForceIcon()
{
    int nCount = 0;
    bool bSelected = false;
    for (const CForceObject* pForce : m_pModel->GetForces())
        if (!IsMeshForce(pForce))
        {
            ++nCount;
            bSelected = bSelected || pForce->IsSelected();
        }
    DrawListIcon(m_vecForceIconPos, nCount, bSelected, TEX_FORCE_ICON, TEX_FORCE_ICON_HOVER, "Forces");
}

void CGenerationEditor::DrawMeshForceIcon()
{
    int nCount = 0;
    bool bSelected = false;
    for (const CForceObject* pForce : m_pModel->GetForces())
        if (IsMeshForce(pForce))
        {
            ++nCount;
            bSelected = bSelected || pForce->IsSelected();
        }
    DrawListIcon({kMeshForceIconX, kListIconY}, nCount, bSelected, TEX_MESH_FORCE_ICON, TEX_MESH_FORCE_ICON_HOVER,
                 "Mesh Forces");
}

// Draws what must lie above the generators: the hint, the marks under the mouse, the links being
// dragged and the node total. The drag feedback comes last, so the dragged icons cover all of it.
void CGenerationEditor::DrawOverlay()
{
    // The hint shows while the tree has a single generator. Its text and line use view units, with
    // separate positions for each orientation.
    if (m_pModel->GetGenerators().size() == 1)
    {
        m_pLabelFont->SetSize(0.5625f);
        m_pLabelFont->Begin(true);
        SetColor(0.9f, 0.9f, 0.9f, 1.0f);
        glPushMatrix();
        if (m_bLandscape)
        {
            m_pLabelFont->SetAlignment(9);
            glTranslatef(3.0f, 0.0f, 0.0f);
        }
        else
        {
            m_pLabelFont->SetAlignment(10);
            glTranslatef(0.0f, 4.0f, 0.0f);
        }
        m_pLabelFont->Draw("Add to this generator", 0.0f);
        glTranslatef(0.0f, -0.5625f, 0.0f);
        m_pLabelFont->Draw("to begin modeling", 0.0f);
        glPopMatrix();
        m_pLabelFont->SetSize(0.75f);
        // Saves the enable bits so that texturing, switched off for the plain line, is back as it
        // was afterwards.
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_TEXTURE_2D);
        SetColor(0.815686f, 0.831373f, 0.85098f, 1.0f);
        glBegin(GL_LINES);
        if (m_bLandscape)
        {
            glVertex2f(3.0f, 0.0f);
            glVertex2f(1.5f, 0.0f);
        }
        else
        {
            // The line starts where the second text line is placed, 4 - 0.5625 = 3.4375, and ends
            // at the arrow at 2.5.
            glVertex2f(0.0f, 3.4375f);
            glVertex2f(0.0f, 2.5f);
        }
        glEnd();
        glPopAttrib();
        BindTexture(TEX_ARROW);
        // DrawQuad expects graph units, unlike the line above: (0, 1.5) turns into (1.5, 0), the
        // end of the landscape line. The image itself is not turned by the orientation, hence the
        // -90 degrees.
        if (m_bLandscape)
            DrawQuad({0.0f, 1.5f}, 0.5f, 1.0f, -90.0f);
        else
            DrawQuad({0.0f, 2.5f}, 0.5f, 1.0f, 0.0f);
    }

    const bool bDragging = !m_mapDragged.empty();
    if (bDragging && m_pHoverGenerator != nullptr && m_bHoverPointer)
    {
        SetColor(0.75f, 1.0f, 1.0f, 1.0f);
        BindTexture(TEX_CROSSHAIR);
        DrawQuad(m_pHoverGenerator->InterpolateEditorPosition(m_fAnimT), 2.0f, 1.0f, 0.0f);
    }

    const LumVector2 mouse = GetMouseGraphPosition();
    const LumVector2 meshIcon{kMeshForceIconX, kListIconY};
    SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The mouse and the icons are both in graph units, so the distance test works in either
    // orientation. The hover image is painted over the icon that was drawn earlier in the frame.
    if (std::hypot(mouse.x - m_vecForceIconPos.x, mouse.y - m_vecForceIconPos.y) < kListIconRadius)
    {
        BindTexture(TEX_FORCE_ICON_HOVER);
        DrawQuad(m_vecForceIconPos, 1.32f, 1.0f, 0.0f);
    }
    if (std::hypot(mouse.x - meshIcon.x, mouse.y - meshIcon.y) < kListIconRadius)
    {
        BindTexture(TEX_MESH_FORCE_ICON_HOVER);
        DrawQuad(meshIcon, 1.32f, 1.0f, 0.0f);
    }

    if (bDragging && IsDragBeyondThreshold(m_cMouse))
        DrawDraggedLinks();

    m_pLabelFont->SetSize(0.28125f);
    m_pLabelFont->Begin(true);
    // Summed in 64 bits and limited to INT_MAX before the cast, so a huge tree shows the largest
    // int and not a wrapped number.
    long long nTotal = 0;
    for (const CGenerator* pGenerator : m_pModel->GetGenerators())
        nTotal += static_cast<long long>(pGenerator->m_vNodes.size());
    // DrawDraggedLinks leaves texturing off, and the text needs it.
    glEnable(GL_TEXTURE_2D);
    SetColor(1.0f, 1.0f, 1.0f, 0.8f);
    glPushMatrix();
    if (m_bLandscape)
    {
        m_pLabelFont->SetAlignment(0);
        glTranslatef(0.0f, -1.0f, 0.0f);
    }
    else
    {
        m_pLabelFont->SetAlignment(2);
        glTranslatef(-1.0f, 0.0f, 0.0f);
    }
    m_pLabelFont->Draw("Total: " + FormatThousands(static_cast<int>(std::min<long long>(nTotal, INT_MAX))), 0.0f);
    glPopMatrix();
    m_pLabelFont->SetSize(0.75f);

    DrawDragFeedback();
}

void CGenerationEditor::DrawDraggedLinks()
{
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.5f);
    const LumVector2 mouse = GetMouseGraphPosition();
    // A dragged generator is placed at the mouse plus its stored offset, the others at their
    // animated position. A link therefore stretches from a resting source to the moving target,
    // while a link between two dragged generators moves as a whole.
    const auto EndOf = [this, &mouse](CGenerator* pGenerator) {
        const auto it = m_mapDragged.find(pGenerator);
        return it != m_mapDragged.end() ? mouse + it->second : pGenerator->InterpolateEditorPosition(m_fAnimT);
    };
    SetColor(1.0f, 1.0f, 1.0f, 0.2f);
    for (CLink* pLink : m_pModel->GetLinks())
    {
        CGenerator* pSource = pLink->GetSource();
        CGenerator* pTarget = pLink->GetTarget();
        if (pSource == nullptr || pTarget == nullptr || !IsDragged(pTarget))
            continue;
        DrawTrimmedLinkCurve(EndOf(pSource), EndOf(pTarget));
    }
    m_pLabelFont->SetSize(0.75f);
}

void CGenerationEditor::DrawDragFeedback()
{
    // An empty map means that no drag is under way. The drop slots are then ignored, whatever they
    // hold.
    if (m_mapDragged.empty())
        return;
    const LumVector2 mouse = GetMouseGraphPosition();
    for (const SDropSlot& slot : m_vecDropSlots)
    {
        if (!slot.Contains(mouse))
            continue;
        // Kind 0 puts the mark 1.5 units inside the x0 edge, kind 1 in the middle and other kinds
        // 1.5 units inside the x1 edge. A slot from 0 to 8 gives 1.5, 4 or 6.5.
        const float x = slot.nKind == 0 ? slot.x0 + 1.5f : (slot.nKind == 1 ? (slot.x0 + slot.x1) * 0.5f : slot.x1 - 1.5f);
        SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        BindTexture(TEX_DROP);
        DrawQuad({x, (slot.y0 + slot.y1) * 0.5f}, 2.0f, 1.0f, 0.0f);
    }
    // All icons come before all labels, as in DrawGenerators, so no dragged icon hides the name of
    // another.
    for (const auto& entry : m_mapDragged)
        DrawDraggedIcon(entry.first, mouse + entry.second, 0.2f);
    m_pLabelFont->SetAlignment(10);
    m_pLabelFont->Begin(true);
    m_pLabelFont->SetSize(0.75f);
    for (const auto& entry : m_mapDragged)
        DrawDraggedLabel(entry.first, mouse + entry.second, 0.4f);
}

// A reduced form of DrawGeneratorIcon: shadow and tinted icon without badges, at the given
// position and alpha instead of the animated position and fade factor.
void CGenerationEditor::DrawDraggedIcon(CGenerator* pGenerator, const LumVector2& position, float fAlpha)
{
    BindTexture(TEX_SHADOW);
    SetColor(0.0f, 0.0f, 0.0f, 0.1f);
    DrawQuad(position - LumVector2{0.0f, 0.15f}, 2.2f, 1.0f, 0.0f);
    pGenerator->BuildIcon();
    if (pGenerator->IsSelected())
        SetColor(1.0f, 1.0f, 0.0f, fAlpha);
    else
        SetColor(1.0f, 1.0f, 1.0f, fAlpha);
    DrawQuad(position, 2.0f, 1.0f, 0.0f);
}

void CGenerationEditor::DrawDraggedLabel(CGenerator* pGenerator, const LumVector2& position, float fAlpha)
{
    m_pLabelFont->Begin(true);
    SetColor(0.1f, 0.1f, 0.1f, fAlpha);
    glPushMatrix();
    // The same placement as in DrawGeneratorLabel, 0.9 above the icon after the turn, so a name
    // keeps its place relative to the icon when a drag starts.
    if (m_bLandscape)
        glTranslatef(position.y, 0.9f - position.x, 0.0f);
    else
        glTranslatef(position.x, position.y + 0.9f, 0.0f);
    m_pLabelFont->SetLeaveMatrix(false);
    m_pLabelFont->Draw(pGenerator->GetName(), pGenerator->IsSelected() ? 0.0f : 4.0f);
    glPopMatrix();
}

void CGenerationEditor::DrawRubberBand()
{
    // The overlay mode picks the colour, grey for zooming and yellow for selecting. Other modes
    // return before any state is changed.
    const int32_t nMode = m_cView.GetOverlayMode();
    if (nMode == LumGrid::kOverlayZoom)
        SetColor(0.8f, 0.8f, 0.8f, 0.8f);
    else if (nMode == LumGrid::kOverlaySelect)
        SetColor(1.0f, 1.0f, 0.0f, 0.8f);
    else
        return;
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2.0f);
    // The press point and the current mouse position are opposite corners in view units. Either
    // may be the smaller one, as the outline closes the same way for every drag direction.
    const LumVector2 a = m_vecPressPos;
    const LumVector2 b = m_cView.GetMousePosition();
    glBegin(GL_LINE_LOOP);
    glVertex2f(a.x, a.y);
    glVertex2f(b.x, a.y);
    glVertex2f(b.x, b.y);
    glVertex2f(a.x, b.y);
    glEnd();
    glLineWidth(1.0f);
}
