// Hit testing, click and rubber-band selection, the hover state with its cursors and the link
// operations of the generation editor. Distances are in portrait graph units between the
// mouse and a generator's current position. No GL.
#include <QtGui/QCursor>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

float Distance(const LumVector2& a, const LumVector2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool IsTreeGenerator(const CGenerator* pGenerator)
{
    return pGenerator->GetTypeName() == "Tree Generator";
}

// A generator without a template counts as one that cannot take children, so it is refused as a
// drop target.
bool CanHaveChildren(const CGenerator* pGenerator)
{
    return pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->CanHaveChildGenerators();
}

// Without an application no modifier counts as held, so clicks and rubber bands then act as plain
// ones.
bool ControlOrShift(LumSysApp* pApp)
{
    return pApp != nullptr && (pApp->IsControlDown() || pApp->IsShiftDown());
}

// The link pick distance in pixels and the midpoint's in graph units.
constexpr float kLinkPickPixels = 5.0f;
// Unlike the pixel distance, this does not change with the zoom, so a link keeps a target of fixed
// graph size around its middle.
constexpr float kLinkMidpointDistance = 0.2f;
// A fraction of kRadius, not a distance of its own: a press has to land within the inner three
// quarters of a generator.
constexpr float kPressRadius = 0.75f;
// Also a fraction of kRadius; RubberBandSelect widens its rectangle by it on each side.
constexpr float kRubberBandMargin = 0.7f;
// The mouse must move more than this along one axis, so 3 pixels is still a click and 4 is a drag.
constexpr int kDragThresholdPixels = 3;

} // namespace

// A quarter turn for landscape, with ViewToGraph as its exact inverse: graph (1, 2) becomes view
// (2, -1), and ViewToGraph turns that back into (1, 2). A change to one needs the matching change
// to the other, or picking and drawing drift apart.
LumVector2 CGenerationEditor::GraphToView(const LumVector2& p) const
{
    return m_bLandscape ? LumVector2{p.y, -p.x} : p;
}

LumVector2 CGenerationEditor::ViewToGraph(const LumVector2& p) const
{
    return m_bLandscape ? LumVector2{-p.y, p.x} : p;
}

LumVector2 CGenerationEditor::GetMouseGraphPosition() const
{
    return ViewToGraph(m_cView.GetMousePosition());
}

// Distance to the endless line through a and b: the size of the cross product divided by the
// line's length. For p (1, 3), a (0, 0) and b (4, 0) this is |1*0 - 3*4| / 4 = 3.
float CGenerationEditor::DistanceToLine(const LumVector2& p, const LumVector2& a, const LumVector2& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float fLength = std::hypot(dx, dy);
    // Equal end points define no line; without this the division below would be by zero.
    if (fLength == 0.0f)
        return Distance(p, a);
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / fLength;
}

// Like DistanceToLine, but bounded by the end points. For p (7, 4), a (0, 0) and b (4, 0) the line
// is 4 away, while t = 28 / 16 = 1.75 lies past b, so the result is the distance to b, 5.
float CGenerationEditor::DistanceToSegment(const LumVector2& p, const LumVector2& a, const LumVector2& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float fLengthSquared = dx * dx + dy * dy;
    if (fLengthSquared == 0.0f)
        return Distance(p, a);
    // The place of p's projection along the segment: 0 at a, 1 at b, outside that range beyond an
    // end.
    const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / fLengthSquared;
    if (t <= 0.0f)
        return Distance(p, a);
    if (t >= 1.0f)
        return Distance(p, b);
    return DistanceToLine(p, a, b);
}

// Takes the first visible generator in list order whose circle holds the mouse, and changes its
// selection as a side effect. The returned generator can be unselected, since a click with Control
// or Shift may have toggled it off.
CGenerator* CGenerationEditor::PickGenerator()
{
    if (m_pModel == nullptr)
        return nullptr;
    const LumVector2 mouse = GetMouseGraphPosition();
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
    {
        if (pGenerator->m_bHiddenByCollapse)
            continue;
        // Measured at the animated position for m_fAnimT, so a generator is hit where it is drawn
        // while the layout is still moving.
        if (!(Distance(pGenerator->InterpolateEditorPosition(m_fAnimT), mouse) < kRadius))
            continue;
        LumSysApp* pApp = LumSysApp::GetInstance();
        if (pApp != nullptr)
            pApp->SetGeneratorEditMode();
        // With button 2 down the modifiers do not toggle, so such a press leaves the generator
        // selected.
        if (ControlOrShift(pApp) && !pApp->IsMouseButtonDown(2))
            pGenerator->ToggleSelected();
        else
            pGenerator->SetSelected(true);
        return pGenerator;
    }
    return nullptr;
}

// Selects the first link that is near enough along its length or near its midpoint. Links are
// added to the selection here and not toggled, whatever keys are held.
bool CGenerationEditor::PickLink()
{
    if (m_pModel == nullptr)
        return false;
    const LumVector2 mouse = GetMouseGraphPosition();
    // Pixels become graph units, so the tolerance looks the same at each zoom. At 0.01 units per
    // pixel it is 0.05 and the midpoint's 0.2 reaches further; at 0.1 it is 0.5 and covers the
    // midpoint too.
    const float fPixels = kLinkPickPixels * m_cView.GetUnitsPerPixel();
    for (CLink* pLink : m_pModel->GetLinks())
    {
        CGenerator* pSource = pLink->GetSource();
        CGenerator* pTarget = pLink->GetTarget();
        if (pSource == nullptr || pTarget == nullptr)
            continue;
        const LumVector2 a = pSource->InterpolateEditorPosition(m_fAnimT);
        const LumVector2 b = pTarget->InterpolateEditorPosition(m_fAnimT);
        if (DistanceToSegment(mouse, a, b) < fPixels || Distance(mouse, (a + b) * 0.5f) < kLinkMidpointDistance)
        {
            pLink->SetSelected(true);
            return true;
        }
    }
    return false;
}

// A generator wins over a link, which is tried when no generator was hit. True means that a
// generator was hit, is selected after the click and no drag is under way; a picked link changes
// the selection but still gives false.
bool CGenerationEditor::ClickSelect(bool bDeselectFirst)
{
    if (m_pModel == nullptr)
        return false;
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Must come before the picking, or the new choice would be cleared again. Control or Shift
    // keeps the old selection so that the click can add to it or toggle.
    if (bDeselectFirst && !ControlOrShift(pApp) && pApp != nullptr)
        pApp->SelectAll(false);
    CGenerator* pPicked = PickGenerator();
    if (pPicked == nullptr && !PickLink())
        return false;
    if (pApp != nullptr)
        pApp->SceneChanged();
    return pPicked != nullptr && pPicked->IsSelected() && m_mapDragged.empty();
}

// Notes which generator a drag would start from, without touching the selection. The Tree
// Generator is left out. The loop runs to the end, so of overlapping generators the last in the
// list is kept; with no hit the earlier values stay until ClearDragState.
void CGenerationEditor::FindPressedGenerator()
{
    if (m_pModel == nullptr)
        return;
    const LumVector2 mouse = GetMouseGraphPosition();
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
    {
        if (pGenerator->m_bHiddenByCollapse || IsTreeGenerator(pGenerator))
            continue;
        const float d = Distance(pGenerator->InterpolateEditorPosition(m_fAnimT), mouse);
        if (d < kRadius && d < kPressRadius * kRadius)
        {
            m_bPressedOnGenerator = true;
            m_pPressedGenerator = pGenerator;
        }
    }
}

void CGenerationEditor::RubberBandSelect(const LumMouseState& release)
{
    if (m_pModel == nullptr)
        return;
    m_cView.SetZoomBoxEnd(static_cast<float>(release.GetDeltaX()), static_cast<float>(release.GetDeltaY()));
    LumRect r = m_cView.GetView();
    m_cView.EndZoomBox(&r);
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (!ControlOrShift(pApp) && pApp != nullptr)
        pApp->SelectAll(false);
    const float m = kRubberBandMargin * kRadius;
    // A generator is tested by its centre, so the margin lets the band catch one whose centre lies
    // up to 0.7 of a radius outside. SelectInRect uses the same widened rectangle for link
    // midpoints.
    r = {r.m_fMinX - m, r.m_fMinY - m, r.m_fMaxX + m, r.m_fMaxY + m};
    if (m_bLandscape)
        r = {-r.m_fMaxY, r.m_fMinX, -r.m_fMinY, r.m_fMaxX};
    // Applies ViewToGraph to the rectangle. The negated axis swaps its bounds: view x 1..3, y 2..5
    // becomes graph x -5..-2, y 1..3, with each minimum still below its maximum.
    SelectInRect(r);
    if (pApp != nullptr)
        pApp->SceneChanged();
}

// Expects a rectangle in portrait graph units. Links are considered when no generator lies inside,
// so a band over both takes the generators alone. Points exactly on the border count as outside.
void CGenerationEditor::SelectInRect(const LumRect& r)
{
    if (m_pModel == nullptr)
        return;
    const auto Inside = [&r](const LumVector2& p) {
        return r.m_fMinX < p.x && p.x < r.m_fMaxX && r.m_fMinY < p.y && p.y < r.m_fMaxY;
    };
    bool bAny = false;
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
    {
        if (pGenerator->m_bHiddenByCollapse || !Inside(pGenerator->InterpolateEditorPosition(m_fAnimT)))
            continue;
        if (!bAny)
        {
            if (LumSysApp* pApp = LumSysApp::GetInstance())
                pApp->SetGeneratorEditMode();
        }
        bAny = true;
        pGenerator->SetSelected(true);
    }
    if (bAny)
        return;
    for (CLink* pLink : m_pModel->GetLinks())
    {
        if (pLink->GetSource() == nullptr || pLink->GetTarget() == nullptr)
            continue;
        const LumVector2 mid = (pLink->GetSource()->InterpolateEditorPosition(m_fAnimT) +
                                pLink->GetTarget()->InterpolateEditorPosition(m_fAnimT)) *
                               0.5f;
        if (Inside(mid))
            pLink->SetSelected(true);
    }
}

// Refreshes the hovered generator, the cursor and the icon highlight. True tells the caller that a
// redraw was requested or that the pointer state changed since the last call.
bool CGenerationEditor::UpdateHover()
{
    if (m_pModel == nullptr)
        return false;
    const bool bPointerBefore = m_bHoverPointer;
    m_bHoverPointer = false;
    const bool bDragging = !m_mapDragged.empty();
    const LumVector2 mouse = GetMouseGraphPosition();
    CGenerator* pCandidate = nullptr;
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
    {
        if (pGenerator->m_bHiddenByCollapse ||
            !(Distance(pGenerator->InterpolateEditorPosition(m_fAnimT), mouse) < kRadius))
            continue;
        pCandidate = pGenerator;
        // During a drag the pointing cursor is given over generators that can take children;
        // otherwise over each visible one. The last hit in the list becomes the candidate.
        if (m_pwGLWidget != nullptr && (!bDragging || CanHaveChildren(pGenerator)))
        {
            m_bHoverPointer = true;
            if (m_pPointCursor)
                m_pwGLWidget->setCursor(*m_pPointCursor);
        }
    }
    // A dragged generator travels with the mouse and would hide the real target, so it does not
    // count as hovered.
    if (pCandidate != nullptr && IsDragged(pCandidate))
        pCandidate = nullptr;
    bool bRedraw = false;
    if (pCandidate != m_pHoverGenerator)
    {
        m_pHoverGenerator = pCandidate;
        bRedraw = true;
    }
    if (m_pwGLWidget != nullptr)
    {
        if (bDragging && pCandidate != nullptr)
        {
            std::vector<CGenerator*> vParents;
            if (m_pPressedGenerator != nullptr)
                m_pModel->GetParentGenerators(m_pPressedGenerator, vParents);
            // A drop on the pressed generator's present parent would change nothing, so it gets
            // the forbidden cursor, as does a target that cannot take children.
            if (CanHaveChildren(pCandidate) && (vParents.empty() || vParents.front() != pCandidate))
            {
                m_bHoverPointer = true;
                if (m_pGrabCursor)
                    m_pwGLWidget->setCursor(*m_pGrabCursor);
            }
            else
            {
                m_bHoverPointer = false;
                m_pwGLWidget->setCursor(Qt::ForbiddenCursor);
            }
        }
        else if (bDragging)
        {
            // Over empty space the drag shows the grab cursor when there are drop slots to land
            // in.
            if (m_vecDropSlots.empty() || !m_pGrabCursor)
                m_pwGLWidget->setCursor(Qt::ForbiddenCursor);
            else
                m_pwGLWidget->setCursor(*m_pGrabCursor);
        }
        else if (pCandidate == nullptr)
            m_pwGLWidget->setCursor(Qt::ArrowCursor);
    }
    const LumVector2 meshIcon{kMeshForceIconX, kListIconY};
    const bool bOverIcon = Distance(mouse, m_vecForceIconPos) < kListIconRadius ||
                           Distance(mouse, meshIcon) < kListIconRadius ||
                           Distance(mouse, {0.0f, -2.5f}) < kListIconRadius;
    // Compared with the stored state, so moving the mouse within an icon, or outside all three,
    // asks for no redraw.
    if (bOverIcon != m_bHoverIcon)
    {
        m_bHoverIcon = bOverIcon;
        bRedraw = true;
    }
    if (bRedraw)
        RequestRedraw();
    return bRedraw || m_bHoverPointer != bPointerBefore;
}

// The axes are tested separately: a move of (3, 3) is still a click, though its diagonal is over 4
// pixels.
bool CGenerationEditor::IsDragBeyondThreshold(const LumMouseState& mouse) const
{
    return std::abs(mouse.GetDeltaX() - m_cPressMouse.GetDeltaX()) > kDragThresholdPixels ||
           std::abs(mouse.GetDeltaY() - m_cPressMouse.GetDeltaY()) > kDragThresholdPixels;
}

void CGenerationEditor::ClearDragState()
{
    m_bPressedOnGenerator = false;
    m_mapDragged.clear();
    m_pPressedGenerator = nullptr;
}

// Recomputes the flag from the links that leave each generator, so it has to run again after links
// are made or removed.
void CGenerationEditor::UpdateChildFlags()
{
    if (m_pModel == nullptr)
        return;
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
    {
        std::vector<CLink*> vOut;
        m_pModel->GetLinksOutOf(pGenerator, vOut);
        pGenerator->m_bHasDescendants = !vOut.empty();
    }
}

void CGenerationEditor::LinkGenerators(CGenerator* pParent, CGenerator* pChild)
{
    if (m_pModel == nullptr)
        return;
    // CreateLink can fail and return null; then no undo step is made and the model's flags stay as
    // they are.
    CLink* pLink = ObjectManager::CreateLink(m_pModel, pParent, pChild);
    if (pLink == nullptr)
        return;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(pLink, "link creation", true);
    UpdateChildFlags();
    m_pModel->InvalidateDeferredGenerators(pParent);
}

// Makes the hovered generator a child of the selected ones. Without bForce exactly one generator
// must be selected. A selected hovered generator is refused, which also rules out linking it to
// itself.
void CGenerationEditor::LinkSelectedToHovered(bool bForce)
{
    if (m_pModel == nullptr || m_pHoverGenerator == nullptr || m_pHoverGenerator->IsSelected())
        return;
    CGenerator* pHovered = m_pHoverGenerator;
    if (!bForce && SelectedGenerators().size() != 1)
        return;
    // Each link replaces the one made before it (a generator keeps one parent), so the last
    // selected generator above the hovered one ends as its parent.
    for (CGenerator* pGenerator : SelectedGenerators())
    {
        // A parent needs a strictly lower level than its child. With the hovered generator at 3,
        // selected ones at 1 and 2 are linked and another at 3 is passed over.
        if (pGenerator->GetLevel() >= pHovered->GetLevel())
            continue;
        CLink* pLink = ObjectManager::CreateLink(m_pModel, pGenerator, pHovered);
        if (pLink == nullptr)
            continue;
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->AddUndoStep(pLink, "link creation", true);
        pHovered->m_bEverBeenLinked = true;
    }
    UpdateChildFlags();
}
