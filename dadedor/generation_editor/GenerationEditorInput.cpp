// The generation editor's mouse, keys and drops: selection and boxes, pan and zoom gestures,
// dragging a generator with everything below it into another place of a row, another row or
// onto a new parent, the "Mesh Forces" menu and assets dropped from the asset panes.
#include <QtCore/QMimeData>
#include <QtGui/QCursor>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/PropertyRecord.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Measured in graph units like the icon positions it is compared with, so the pick area grows and
// shrinks with the icons when the view zooms.
constexpr float kListIconPickRadius = 0.66f;
// Travels as the menu entry's data. The library meshes in the same menu start at 11, so this value
// can't be mistaken for one of them.
constexpr int kMeshForceType = 6;

LumSysApp* App()
{
    return LumSysApp::GetInstance();
}

// The gesture code passes 0 for selecting, 1 for navigating and 2 for the right button. Without an
// application object no button counts as held.
bool Held(int nKind)
{
    return App() != nullptr && App()->IsMouseButtonDown(nKind);
}

bool AltDown()
{
    return App() != nullptr && App()->IsAltDown();
}

bool ControlOrShift()
{
    return App() != nullptr && (App()->IsControlDown() || App()->IsShiftDown());
}

// Scheme 1 turns Alt with the right button into navigation, and scheme 2 flips the vertical zoom
// direction. Without an application object the answer is 0, which does neither.
int ControlScheme()
{
    return App() != nullptr ? App()->GetControlScheme() : 0;
}

// The right button navigates in the first external scheme while Alt is held.
bool RightButtonNavigation()
{
    return ControlScheme() == 1 && AltDown();
}

float Distance(const LumVector2& a, const LumVector2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool CanHaveChildren(const CGenerator* pGenerator)
{
    return pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->CanHaveChildGenerators();
}

// The id is one of the library's assets of the kind.
bool LibraryHolds(const CAssets& assets, int32_t nKind, int32_t nId)
{
    // An unknown kind is refused here, so OnDrop's own switch is reached only with the kinds 1 to
    // 4.
    std::vector<SAssetListEntry> list;
    switch (nKind)
    {
    case 1: assets.GetMaterialList(list); break;
    case 2: assets.GetMeshList(list); break;
    case 3: assets.GetDisplacementList(list); break;
    case 4: assets.GetMaskList(list); break;
    default: return false;
    }
    return std::any_of(list.begin(), list.end(), [nId](const SAssetListEntry& e) { return e.m_nID == nId; });
}

// "Leaves:Type" gives "type", and a path without a colon is lowered whole. The lambda takes
// unsigned char because std::tolower is undefined for negative values, which bytes outside ASCII
// would otherwise be where char is signed.
std::string LastPathPart(const std::string& path)
{
    const size_t colon = path.rfind(':');
    std::string s = colon == std::string::npos ? path : path.substr(colon + 1);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

// GetMode names the button this event is about, while Held asks which buttons are down at the
// moment. The press state is kept in m_cPressMouse, so that later moves and the release can tell a
// click from a drag.
void CGenerationEditor::OnMouseButtonDown(LumMouseState& mouse)
{
    if (m_pModel == nullptr)
        return;
    m_cPressMouse.CopyFrom(mouse);
    m_cMouse.CopyFrom(mouse);
    float x = 0.0f, y = 0.0f;
    mouse.GetPosition(x, y);
    // The list icons open their menus.
    const auto IconMenus = [this]() {
        // Reads the position last given to the view, so SetMouseFromPixel has to run before this
        // is called. True means a menu was shown and the press is used up.
        const LumVector2 p = GetMouseGraphPosition();
        if (Distance(p, m_vecForceIconPos) < kListIconPickRadius)
        {
            ShowForceMenu();
            return true;
        }
        if (Distance(p, {kMeshForceIconX, kListIconY}) < kListIconPickRadius)
        {
            ShowMeshForceMenu();
            return true;
        }
        return false;
    };
    switch (mouse.GetMode())
    {
    case LumMouseState::kModeLeft:
        m_cView.SetMouseFromPixel(x, y);
        // The icons come first, so a press on one starts neither a generator drag nor a box. With
        // the navigation button already down a left press starts nothing, since the two together
        // belong to a view gesture.
        if (!IconMenus() && !Held(1))
        {
            FindPressedGenerator();
            if (!m_bPressedOnGenerator)
                m_cView.BeginZoomBox(x, y, AltDown() ? LumGrid::kOverlayZoom : LumGrid::kOverlaySelect);
        }
        break;
    case LumMouseState::kModeMiddle:
        m_cView.SetMouseFromPixel(x, y);
        m_cView.SetOverlayMode(LumGrid::kOverlayNone);
        break;
    case LumMouseState::kModeRight:
        if (!RightButtonNavigation())
        {
            m_cView.SetMouseFromPixel(x, y);
            if (!IconMenus())
            {
                // The selection is settled before the menu opens, so that its actions work on what
                // was just clicked.
                ClickSelect(true);
                RequestRedraw();
                ShowActionsMenu();
            }
        }
        break;
    default:
        break;
    }
    m_vecPressPos = m_cView.GetMousePosition();
}

// Which buttons are down picks one of the branches: box, generator drag, pan or zoom. The hover
// and the drag row are brought up to date whichever branch runs, and the answer tells whether a
// redraw was requested.
bool CGenerationEditor::OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool&)
{
    if (m_pModel == nullptr)
        return false;
    m_cMouse.CopyFrom(mouse);
    // A larger horizontal step is dropped before it can pan, zoom or drag. m_cMouse already holds
    // the new state by then, but the view's mouse position and the hover stay as they were.
    if (std::fabs(fDx) > 300.0f)
        return false;
    float x = 0.0f, y = 0.0f;
    mouse.GetPosition(x, y);
    m_cView.SetMouseFromPixel(x, y);
    // Kept because UpdateHover may replace m_pHoverGenerator, and the selection step further down
    // needs the generator hovered before this move.
    CGenerator* pHoverBefore = m_pHoverGenerator;
    bool bRedraw = UpdateHover();

    const bool bSelect = Held(0), bNavigate = Held(1), bRight = Held(2);
    bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
    GetGlobalDisplayFlags(bReversePan, bReverseRotate, bReverseZoom);
    if (bRight && !bSelect && !bNavigate && !RightButtonNavigation())
    {
        m_cView.SetZoomBoxEnd(x, y);
        bRedraw = true;
    }
    else if (bSelect && !bNavigate && !bRight)
    {
        if (m_bPressedOnGenerator)
        {
            // An empty map means that no drag is running. BeginGeneratorDrag leaves it empty for a
            // generator on level 0, so such a press never turns into a drag, however far the mouse
            // goes.
            if (m_mapDragged.empty() && IsDragBeyondThreshold(mouse))
                BeginGeneratorDrag(GetMouseGraphPosition());
            bRedraw = bRedraw || !m_mapDragged.empty();
        }
        else if (m_mapDragged.empty())
        {
            m_cView.SetZoomBoxEnd(x, y);
            bRedraw = true;
            if (pHoverBefore != nullptr && SelectedGenerators().size() >= 2)
            {
                if (!ControlOrShift())
                {
                    DeselectAllGenerators();
                    pHoverBefore->SetSelected(true);
                }
                else
                    m_pHoverGenerator = nullptr;
            }
        }
    }
    else if (App() != nullptr && App()->IsPanGesture())
    {
        const float s = bReversePan ? -1.0f : 1.0f;
        m_cView.PanPixels(s * fDx, s * fDy);
        bRedraw = true;
    }
    else if (App() != nullptr && App()->IsZoomGesture())
    {
        // The two reversals add up. With fDy = 5, scheme 2 gives -5, and the reverse zoom setting
        // turns that back into 5, while fDx is touched by the setting alone.
        float dx = fDx, dy = ControlScheme() == 2 ? -fDy : fDy;
        if (bReverseZoom)
        {
            dx = -dx;
            dy = -dy;
        }
        m_cView.ZoomPixels(dx, dy);
        bRedraw = true;
    }
    // Comes after the branches on purpose: a drag begun in this very move built its slots for the
    // row known so far, and a changed row rebuilds them here.
    if (UpdateDragRow())
        bRedraw = true;
    if (bRedraw)
        RequestRedraw();
    return bRedraw;
}

// A left release ends one of three things: a generator drag, a click, or a box. The drag is
// recognised by its filled map, so the map must not be cleared before this point.
void CGenerationEditor::OnMouseButtonUp(LumMouseState& mouse)
{
    if (m_pModel == nullptr)
        return;
    if (m_pwGLWidget != nullptr)
        m_pwGLWidget->setCursor(Qt::ArrowCursor);
    m_cMouse.CopyFrom(mouse);
    float x = 0.0f, y = 0.0f;
    mouse.GetPosition(x, y);
    if (mouse.GetMode() == LumMouseState::kModeLeft)
    {
        if (!m_mapDragged.empty())
        {
            m_cView.SetMouseFromPixel(x, y);
            DropDraggedGenerators(GetMouseGraphPosition());
        }
        else
        {
            const bool bMoved = IsDragBeyondThreshold(mouse);
            bool bClicked = false;
            // With Alt the press opened a zoom box rather than a selection box, so a short Alt
            // click must not change the selection.
            if (!bMoved && !AltDown())
            {
                m_cView.SetMouseFromPixel(x, y);
                bClicked = ClickSelect(true);
            }
            // The overlay mode was chosen at the press, so letting go of Alt before the button
            // still ends the box as a zoom. A selection box counts only after real movement and
            // when no generator was clicked.
            if (m_cView.GetOverlayMode() == LumGrid::kOverlayZoom)
                m_cView.EndZoomBox(nullptr);
            else if (!bClicked && m_cView.GetOverlayMode() == LumGrid::kOverlaySelect && bMoved)
            {
                m_cView.SetMouseFromPixel(x, y);
                RubberBandSelect(mouse);
            }
            // A click leaves no band behind either.
            m_cView.SetOverlayMode(LumGrid::kOverlayNone);
        }
    }
    else if (mouse.GetMode() == LumMouseState::kModeMiddle)
        m_cView.SetOverlayMode(LumGrid::kOverlayNone);
    // Runs for every button, so a middle or right release in the middle of a drag gets here
    // without anything having been dropped.
    ClearDragState();
    RequestRedraw();
}

// The first visible generator in list order within kRadius of the mouse wins. A double click on
// empty ground frames the whole graph instead.
void CGenerationEditor::OnMouseDoubleClick(LumMouseState& mouse)
{
    if (m_pModel == nullptr)
        return;
    float x = 0.0f, y = 0.0f;
    mouse.GetPosition(x, y);
    m_cView.SetMouseFromPixel(x, y);
    const LumVector2 p = GetMouseGraphPosition();
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
    {
        // The distance test is negated rather than turned round, so that a NaN position counts as
        // a miss.
        if (pGenerator->m_bHiddenByCollapse || !(Distance(pGenerator->InterpolateEditorPosition(m_fAnimT), p) < kRadius))
            continue;
        if (App() != nullptr && App()->IsControlDown())
            SlotSelectAllLike();
        else
            ToggleCollapse(pGenerator);
        return;
    }
    ZoomAll();
}

// Row n reaches half a spacing to either side of its line at n * kSpacing. A mouse at 1.6 spacings
// gives 2.1 and so row 2. In landscape the levels run along the view's x axis. The answer is true
// only when the row changed.
bool CGenerationEditor::UpdateDragRow()
{
    const LumVector2 view = m_cView.GetMousePosition();
    const float c = m_bLandscape ? view.x : view.y;
    const float fRow = (kSpacing * 0.5f + c) / kSpacing;
    // Converting a float that doesn't fit into an int is undefined, so the value is clamped first,
    // and an infinite or NaN one becomes row 0.
    const int nRow = std::isfinite(fRow) ? static_cast<int>(std::max(-1e6f, std::min(1e6f, fRow))) : 0;
    if (nRow == m_nDragRow)
        return false;
    m_nDragRow = nRow;
    // The slots describe one row only and are stale as soon as the row changes.
    if (!m_mapDragged.empty())
        BuildDropSlots();
    return true;
}

// Fills m_mapDragged with the pressed generator and all its descendants, each with its offset from
// the grab point. The drop adds the offsets to the release point, so the group keeps its shape.
// Level 0 is refused, which leaves the map empty and the source level at INT_MAX.
void CGenerationEditor::BeginGeneratorDrag(const LumVector2& p)
{
    m_nDragSourceLevel = INT_MAX;
    m_mapDragged.clear();
    CGenerator* pPressed = m_pPressedGenerator;
    if (m_pModel == nullptr || pPressed == nullptr || pPressed->GetLevel() == 0)
        return;
    m_nDragSourceLevel = pPressed->GetLevel();
    std::vector<CGenerator*> vDragged{pPressed};
    m_pModel->GetDescendantGenerators(pPressed, vDragged);
    // Across the row the grab point is the mouse itself, but along the levels it is the line of
    // the row. Taken in row 3, a generator on that line gets a level offset of 0 and its child one
    // of kSpacing. Row 1 is the lowest one used.
    const LumVector2 grab{p.x, static_cast<float>(std::max(1, m_nDragRow)) * kSpacing};
    for (CGenerator* pGenerator : vDragged)
        m_mapDragged[pGenerator] = pGenerator->InterpolateEditorPosition(m_fAnimT) - grab;
    BuildDropSlots();
}

// Lays out the free stretches of the current row as targets for the drop. An empty list means that
// nothing can be placed there, and DropDraggedGenerators then tries the hovered generator as a new
// parent.
void CGenerationEditor::BuildDropSlots()
{
    m_vecDropSlots.clear();
    if (m_pModel == nullptr || m_mapDragged.empty() || m_pPressedGenerator == nullptr)
        return;
    std::vector<CGenerator*> vParents;
    m_pModel->GetParentGenerators(m_pPressedGenerator, vParents);
    // A generator must stay below its first parent: with that parent on level 2, row 3 is the
    // first one offered. Without a parent everything from row 1 on is open.
    const int nLowest = vParents.empty() ? 1 : vParents.front()->GetLevel() + 1;
    if (m_nDragRow < nLowest)
        return;
    std::vector<float> vX;
    // The dragged generators are left out, so the indices count only the others. LayoutGraph
    // places a row in list order, which makes these x values ascend and lets neighbours bound a
    // slot.
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
        if (pGenerator->GetLevel() == m_nDragRow && !IsDragged(pGenerator) && !pGenerator->m_bHiddenByCollapse)
            vX.push_back(pGenerator->InterpolateEditorPosition(m_fAnimT).x);
    const float y0 = static_cast<float>(m_nDragRow) * kSpacing - kSpacing * 0.5f;
    const float y1 = y0 + kSpacing;
    const LumRect view = m_cView.GetView();
    // Stretches the two end slots well past the visible width, so that a drop far beside the row
    // still lands in one of them.
    const float e = 2.0f * (view.m_fMaxX - view.m_fMinX);
    const auto Add = [&](float x0, float x1, int nKind, int nIndex) {
        SDropSlot slot;
        slot.x0 = x0;
        slot.x1 = x1;
        slot.y0 = y0;
        slot.y1 = y1;
        slot.nKind = nKind;
        slot.nIndex = nIndex;
        m_vecDropSlots.push_back(slot);
    };
    if (vX.empty())
    {
        Add(-kRadius * e, kRadius * e, 1, 0);
        return;
    }
    Add(vX.front() - kRadius * e, vX.front() - kRadius, 2, 0);
    for (size_t i = 0; i < vX.size(); ++i)
    {
        // The index is the place among the row's other generators. With three of them the slots
        // carry 0 before the first, 1 and 2 in the gaps, and 3 behind the last.
        const int nIndex = static_cast<int>(i) + 1;
        // The slots stop kRadius short of each icon. A drop right on an icon thus hits no slot and
        // is taken as a wish for a new parent.
        if (i + 1 < vX.size())
            Add(vX[i] + kRadius, vX[i + 1] - kRadius, 1, nIndex);
        else
            Add(vX[i] + kRadius, vX[i] + kRadius * e, 0, nIndex);
    }
}

// A slot under the mouse wins and sets the row and the place in it. Otherwise the hovered
// generator becomes the parent if it may, and failing that the drag is cancelled. In each case the
// positions are set before StartAnimation runs.
void CGenerationEditor::DropDraggedGenerators(const LumVector2& p)
{
    if (m_pModel == nullptr || m_mapDragged.empty() || m_pPressedGenerator == nullptr)
        return;
    CGenerator* pDropped = m_pPressedGenerator;
    const auto itSlot =
        std::find_if(m_vecDropSlots.begin(), m_vecDropSlots.end(), [&p](const SDropSlot& s) { return s.Contains(p); });
    // One shift for the whole group keeps the level differences inside it: a drag from level 2 to
    // row 4 takes a child from 3 to 5. A shift of 0 is a plain reordering within the row.
    const auto MoveDragged = [&](int nDelta) {
        for (const auto& entry : m_mapDragged)
        {
            entry.first->SetLevel(entry.first->GetLevel() + nDelta);
            entry.first->SetEditorPosition(p + entry.second, true);
        }
    };
    if (itSlot != m_vecDropSlots.end())
    {
        const int nRow = m_nDragRow;
        // A negative index would turn into a huge size_t, so it is raised to 0 here. The upper end
        // is capped at the row's size where the block is built.
        const size_t uiIndex = static_cast<size_t>(std::max(0, itSlot->nIndex));
        // Levels and the order change: every generator is recorded first.
        RecordGeneratorOrder("generator move");
        MoveDragged(nRow - m_nDragSourceLevel);
        // The row's other generators and the dropped one go back where the last of them stood,
        // the dropped one before the one that had the slot's index.
        const std::vector<CGenerator*>& vList = m_pModel->GetGenerators();
        std::vector<CGenerator*> vRow;
        for (CGenerator* pGenerator : vList)
            if (pGenerator != pDropped && pGenerator->GetLevel() == nRow)
                vRow.push_back(pGenerator);
        std::vector<CGenerator*> vBlock = vRow;
        vBlock.insert(vBlock.begin() + static_cast<std::ptrdiff_t>(std::min(uiIndex, vRow.size())), pDropped);
        const std::unordered_set<const CGenerator*> setBlock(vBlock.begin(), vBlock.end());
        std::vector<CGenerator*> vOrder;
        // The row is left out wherever it stands and written as one block at its last member.
        // Dropping D at index 1 into the row A, B of the list T, D, A, C, B, with C on another
        // level, gives T, C, A, D, B.
        for (CGenerator* pGenerator : vList)
        {
            if (setBlock.count(pGenerator) == 0)
                vOrder.push_back(pGenerator);
            else if (!vRow.empty() && pGenerator == vRow.back())
                vOrder.insert(vOrder.end(), vBlock.begin(), vBlock.end());
        }
        // An empty row has no last member to mark the spot, and without this line the dropped
        // generator would be missing from the new order.
        if (vRow.empty())
            vOrder.push_back(pDropped);
        m_pModel->SetGeneratorOrder(vOrder);
        // The row below follows the new order of its parents. This call also runs LayoutGraph,
        // which works out the places the icons then move to.
        SortLevel(nRow + 1);
        if (m_pwGLWidget != nullptr)
            m_pwGLWidget->setCursor(Qt::ArrowCursor);
        ClearDragState();
        StartAnimation();
        RequestRedraw();
        return;
    }

    std::vector<CGenerator*> vParents;
    m_pModel->GetParentGenerators(pDropped, vParents);
    CGenerator* pParent = m_pHoverGenerator;
    // A dragged generator as parent would close a loop, as the map holds the pressed one and
    // everything below it. The present first parent is refused too, since the link is already
    // there.
    if (pParent != nullptr && !IsDragged(pParent) && CanHaveChildren(pParent) &&
        (vParents.empty() || vParents.front() != pParent))
    {
        RecordGeneratorOrder("generator move");
        // A folded parent is opened while the link and the levels change, and folded again
        // afterwards even if no link came about.
        const bool bCollapsed = pParent->m_bCollapsed;
        if (bCollapsed)
            pParent->ToggleCollapsed(m_fAnimT);
        if (CLink* pLink = ObjectManager::CreateLink(m_pModel, pParent, pDropped))
        {
            if (App() != nullptr)
                App()->AddUndoStep(pLink, "link creation", true);
            // The dropped generator ends up one level below its new parent. From level 3 onto a
            // parent on level 1 the shift is 2 - 3 = -1, and its descendants move up by one as
            // well.
            MoveDragged(pParent->GetLevel() + 1 - m_nDragSourceLevel);
            pParent->MarkAllNodesDirty();
            pParent->m_bHasDescendants = true;
            m_pModel->InvalidateDeferredGenerators(pParent);
            SortLevel(m_nDragSourceLevel + 1);
        }
        if (bCollapsed)
            pParent->ToggleCollapsed(m_fAnimT);
    }
    else
    {
        // Cancelled: everything stays, the dragged icons glide back.
        for (CGenerator* pGenerator : m_pModel->GetGenerators())
            pGenerator->SetEditorPosition(pGenerator->InterpolateEditorPosition(m_fAnimT), false);
        for (const auto& entry : m_mapDragged)
        {
            // Has to be read before the next call, which puts the icon under the mouse and would
            // overwrite the place it must return to.
            const LumVector2 former = entry.first->InterpolateEditorPosition(m_fAnimT);
            entry.first->SetEditorPosition(p + entry.second, true);
            entry.first->SetEditorPosition(former, false);
        }
    }
    StartAnimation();
    ClearDragState();
    RequestRedraw();
    if (App() != nullptr)
        App()->RequestUpdate();
}

void CGenerationEditor::OnDragMove(QDragMoveEvent* pEvent)
{
    if (m_pModel == nullptr || pEvent == nullptr)
        return;
    int32_t nWidth = 0, nHeight = 0;
    GetViewportSize(nWidth, nHeight, false);
    // Qt counts pixels from the top and the view from the bottom: in a viewport 600 high, y = 100
    // becomes 500.
    m_cView.SetMouseFromPixel(static_cast<float>(pEvent->pos().x()), static_cast<float>(nHeight - pEvent->pos().y()));
    const bool bHover = UpdateHover();
    // UpdateHover has already run and UpdateDragRow stands first, so the short circuit can't skip
    // either of the two updates.
    if (UpdateDragRow() || bHover)
        RequestRedraw();
}

// The asset goes to the first visible generator under the mouse, and a drop on empty ground does
// nothing. The position is set anew here, as the last drag move may have been elsewhere.
void CGenerationEditor::OnDrop(QDropEvent* pEvent)
{
    if (m_pModel == nullptr || pEvent == nullptr || pEvent->mimeData() == nullptr)
        return;
    int32_t nWidth = 0, nHeight = 0;
    GetViewportSize(nWidth, nHeight, false);
    m_cView.SetMouseFromPixel(static_cast<float>(pEvent->pos().x()), static_cast<float>(nHeight - pEvent->pos().y()));
    const LumVector2 p = GetMouseGraphPosition();
    CGenerator* pTarget = nullptr;
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
        if (!pGenerator->m_bHiddenByCollapse && Distance(pGenerator->InterpolateEditorPosition(m_fAnimT), p) < kRadius)
        {
            pTarget = pGenerator;
            break;
        }
    const QStringList formats = pEvent->mimeData()->formats();
    if (pTarget == nullptr || formats.isEmpty())
        return;
    const QByteArray data = pEvent->mimeData()->data(formats.first());
    // The payload is three 4-byte integers: kind, row and id. Checking the exact size first keeps
    // the copies below inside the buffer, and memcpy avoids reading through a misaligned pointer.
    if (data.size() != 12)
        return;
    SAssetDrop drop;
    std::memcpy(&drop.nKind, data.constData(), 4);
    std::memcpy(&drop.nRow, data.constData() + 4, 4);
    std::memcpy(&drop.nId, data.constData() + 8, 4);
    // Another running copy of the program carries another library's ids.
    if (!LibraryHolds(m_pModel->GetAssets(), drop.nKind, drop.nId))
        return;
    switch (drop.nKind)
    {
    case 1: DropMaterial(drop, pTarget); break;
    case 2: DropMesh(drop, pTarget); break;
    case 3: DropDisplacement(drop, pTarget); break;
    case 4: DropMaskOnGenerators(drop, pTarget); break;
    default: break;
    }
}

bool CGenerationEditor::DropMaterial(const SAssetDrop& drop, CGenerator* pTarget)
{
    return DropAssetList(drop, pTarget);
}

bool CGenerationEditor::DropMesh(const SAssetDrop& drop, CGenerator* pTarget)
{
    return DropAssetList(drop, pTarget);
}

bool CGenerationEditor::DropDisplacement(const SAssetDrop& drop, CGenerator* pTarget)
{
    return DropAssetList(drop, pTarget);
}

// Looks for the target's properties that can take the asset, asks with a menu when there are
// several, then writes the id into that property of every generator concerned. False means that
// nothing fitted or the menu was dismissed, and then nothing has changed.
bool CGenerationEditor::DropAssetList(const SAssetDrop& drop, CGenerator* pTarget)
{
    if (m_pModel == nullptr || pTarget == nullptr || pTarget->m_pTemplate == nullptr)
        return false;
    const bool bMesh = drop.nKind == 2, bDisplacement = drop.nKind == 3;
    const std::vector<SPropertyRecord>& vRecords = pTarget->GetPropertyRecordCopies();
    std::vector<int> vCandidates;
    // Records and properties are matched by index, so the walk ends with the shorter of the two
    // lists.
    for (size_t r = 0; r < vRecords.size() && r < pTarget->m_vProperties.size(); ++r)
    {
        const SPropertyRecord& record = vRecords[r];
        // A mesh needs a list with a geometry column. A displacement needs a paired record, and
        // the cast of that index further down relies on this test.
        if (!record.m_bMaterialList || (bMesh && !record.m_bGeometryColumn) ||
            (bDisplacement && record.m_nPairedRecord < 0))
            continue;
        const int nRecord = static_cast<int>(r);
        if (pTarget->IsPropertyShownAt(nRecord) || (bMesh && pTarget->m_pTemplate->HasKindFlag(NODE_KIND_HIDDEN_MESHES)))
            vCandidates.push_back(nRecord);
    }
    if (vCandidates.empty())
        return false;
    int nChosen = vCandidates.front();
    bool bAdd = false;
    if (vCandidates.size() > 1)
    {
        // Alt is read before the menu opens, so the entries say "Add" or "Replace" accordingly,
        // and an "Add" holds even if the key is released before the choice.
        const bool bAltAtOpen = AltDown() && !bDisplacement;
        const char* pszKind = bMesh ? " mesh" : (bDisplacement ? " displacement source" : " material");
        QMenu menu;
        for (int nRecord : vCandidates)
        {
            const std::string text = std::string(bAltAtOpen ? "Add " : "Replace ") +
                                     LastPathPart(vRecords[static_cast<size_t>(nRecord)].m_sPath) + pszKind;
            menu.addAction(QString::fromStdString(text))->setData(nRecord);
        }
        QAction* pChosen = RunMenu(&menu);
        if (pChosen == nullptr)
            return false;
        nChosen = pChosen->data().toInt();
        bAdd = bAltAtOpen;
    }
    bAdd = bAdd || (AltDown() && !bDisplacement);
    const char* pszStep = bMesh ? "dropped mesh" : (bDisplacement ? "dropped displacement" : "dropped material");
    const SPropertyRecord& record = vRecords[static_cast<size_t>(nChosen)];
    // In a list with a geometry column the mesh sits in column 0 and the material in column 1.
    // Without one the material takes column 0.
    const int nColumn = bMesh ? 0 : (record.m_bGeometryColumn ? 1 : 0);
    for (CGenerator* pGenerator : ActionTargets(pTarget))
    {
        // The chosen index has a meaning only for generators of the same template, so others in
        // the selection are passed over.
        if (pGenerator->m_pTemplate != pTarget->m_pTemplate || static_cast<size_t>(nChosen) >= pGenerator->m_vProperties.size())
            continue;
        if (App() != nullptr)
            App()->AddUndoStep(pGenerator, pszStep, false);
        if (bDisplacement)
        {
            // A displacement goes into the paired property and leaves the list's rows alone.
            const size_t uiPaired = static_cast<size_t>(record.m_nPairedRecord);
            if (uiPaired < pGenerator->m_vProperties.size() && pGenerator->m_vProperties[uiPaired] != nullptr)
                pGenerator->m_vProperties[uiPaired]->SetInt(drop.nId);
            continue;
        }
        LumProperty* pProperty = pGenerator->m_vProperties[static_cast<size_t>(nChosen)];
        auto* pRows = pProperty != nullptr && pProperty->IsMulti() ? static_cast<LumMultiProperty*>(pProperty) : nullptr;
        if (pRows == nullptr)
        {
            if (pProperty != nullptr)
                pProperty->SetInt(drop.nId);
            continue;
        }
        // An empty list gets its first row even when replacing, as there would be nothing to write
        // into otherwise.
        if (bAdd || pRows->GetRowCount() == 0)
            pRows->AddRow();
        // Adding writes only the new last row, replacing writes all of them. With three rows,
        // "Add" creates and fills row 3, while "Replace" overwrites rows 0 to 2.
        const int nFirst = bAdd ? pRows->GetRowCount() - 1 : 0;
        for (int nRow = nFirst; nRow < pRows->GetRowCount(); ++nRow)
        {
            const std::vector<LumProperty*> vRow = pRows->GetRow(nRow);
            if (static_cast<size_t>(nColumn) < vRow.size() && vRow[static_cast<size_t>(nColumn)] != nullptr)
                vRow[static_cast<size_t>(nColumn)]->SetInt(drop.nId);
        }
    }
    m_pModel->RequestCompute();
    m_pModel->InvalidateRenderCaches();
    if (App() != nullptr)
    {
        App()->RequestUpdate();
        App()->RequestPropertyBarRefresh(true, true);
    }
    return true;
}

// Works on the same set of generators as the other drops but without comparing templates: each
// generator handles the mask itself.
void CGenerationEditor::DropMaskOnGenerators(const SAssetDrop& drop, CGenerator* pTarget)
{
    if (m_pModel == nullptr || pTarget == nullptr)
        return;
    for (CGenerator* pGenerator : ActionTargets(pTarget))
        pGenerator->DropMask(drop.nId);
    m_pModel->RequestCompute();
    m_pModel->InvalidateRenderCaches();
    if (App() != nullptr)
    {
        App()->RequestUpdate();
        App()->RequestPropertyBarRefresh(true, true);
    }
}

// A target outside the selection stands alone. One inside it brings the whole selection along, so
// a drop on any selected generator reaches them all. Null gives an empty list.
std::vector<CGenerator*> CGenerationEditor::ActionTargets(CGenerator* pTarget) const
{
    if (pTarget == nullptr || !pTarget->IsSelected())
        return pTarget != nullptr ? std::vector<CGenerator*>{pTarget} : std::vector<CGenerator*>{};
    return SelectedGenerators();
}

// Lists the existing forces first, then the "Add" submenu, and offers the visibility toggle only
// if there is a force to toggle. The menu lives on the stack, so its entries exist only until this
// method returns.
void CGenerationEditor::ShowMeshForceMenu()
{
    if (m_pModel == nullptr)
        return;
    QMenu menu;
    const int nForces = AddForceEntries(menu, true, 1);
    const QString folder =
        QString::fromStdString(App() != nullptr ? App()->GetApplicationFolder() : std::string("."));
    QMenu* pAdd = menu.addMenu(QIcon(folder + QStringLiteral("/../app_data/Tree Window ToolBar/force-mesh.png")),
                               tr("Add"));
    QAction* pPlain = pAdd->addAction(tr("No specified mesh"));
    pPlain->setData(kMeshForceType);
    connect(pPlain, &QAction::triggered, this, &CGenerationEditor::SlotAddMeshForce);
    std::vector<SAssetListEntry> vMeshes;
    m_pModel->GetAssets().GetMeshList(vMeshes);
    if (!vMeshes.empty())
        pAdd->addSeparator();
    for (size_t i = 0; i < vMeshes.size(); ++i)
    {
        QAction* pMesh = pAdd->addAction(QString::fromStdString(vMeshes[i].m_sName));
        // Carries the mesh's position in the list plus 11, not its id: the third mesh travels as
        // 13. The receiver therefore depends on the order of GetMeshList.
        pMesh->setData(QVariant::fromValue<uint>(static_cast<uint>(11 + i)));
        connect(pMesh, &QAction::triggered, this, &CGenerationEditor::SlotAddMeshForce);
    }
    if (nForces > 0)
    {
        menu.addSeparator();
        QAction* pToggle = menu.addAction(tr("Toggle visibility"));
        connect(pToggle, &QAction::triggered, this, &CGenerationEditor::SlotToggleMeshForceVisibility);
    }
    RunMenu(&menu);
}

// Several letters do different things with and without Control: C copies or hides the last level,
// and X cuts or reveals the next one. A redraw is requested after every key, even one without an
// action.
void CGenerationEditor::OnKeyPress(QKeyEvent* pEvent)
{
    if (m_pModel == nullptr || pEvent == nullptr)
        return;
    const bool bControl = (pEvent->modifiers() & Qt::ControlModifier) != 0;
    const bool bShift = (pEvent->modifiers() & Qt::ShiftModifier) != 0;
    switch (pEvent->key())
    {
    case Qt::Key_A: ZoomAll(); break;
    case Qt::Key_C:
        if (bControl)
            SlotCopy();
        else
            m_pModel->HideLastLevel();
        break;
    case Qt::Key_D:
        if (bControl)
            DuplicateSelected();
        break;
    // These five keys are passed on unchanged. The cast gives null when the current document is of
    // another kind, and the key is then ignored.
    case Qt::Key_E:
    case Qt::Key_Q:
    case Qt::Key_R:
    case Qt::Key_W:
    case Qt::Key_Tab:
        // The tree window's manipulator keys.
        if (App() != nullptr)
            if (auto* pTree = dynamic_cast<CQtGuiLayer*>(App()->GetCurrentTreeDocument()))
                pTree->OnKeyPress(pEvent);
        break;
    case Qt::Key_F: SetFrondCollisionNone(); break;
    case Qt::Key_H: ToggleVisibilitySelected(); break;
    case Qt::Key_I: m_pModel->ApplyVisibilityCommand(1); break;
    case Qt::Key_L: SlotToggleLock(); break;
    case Qt::Key_T: SlotTarget(); break;
    // Control pastes, Control with Shift pastes into the selection, and V alone does nothing.
    case Qt::Key_V:
        if (bControl && !bShift)
            SlotPaste();
        else if (bControl)
            SlotPasteInto();
        break;
    case Qt::Key_X:
        if (bControl)
            SlotCut();
        else
            m_pModel->RevealNextLevel();
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: DeleteSelected(); break;
    case Qt::Key_Left: m_pModel->NavigateSelection(2); break;
    case Qt::Key_Up: m_pModel->NavigateSelection(4); break;
    case Qt::Key_Right: m_pModel->NavigateSelection(1); break;
    case Qt::Key_Down: m_pModel->NavigateSelection(0); break;
    case Qt::Key_F2: SlotRename(); break;
    default: break;
    }
    RequestRedraw();
}
