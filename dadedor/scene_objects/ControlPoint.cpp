/*
 * Lets the user shape a node's curve by dragging points and their handles. LinkChain wires the
 * entries to each other, and the owner gives each one a frame and a place through SetFrames and
 * SetPlacement. UpdateFrame then compares the position with the last known one and sends a real
 * move to the owner as an offset in the point's own frame, followed by an invalidation. Commands
 * move points through MoveTo and so take the same path. Style and selection spread from a point to
 * its handles.
 */
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/scene_objects/ControlPoint.h"

#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Shared by all control points; nothing is drawn while it is null.
CControlPoint::DrawHook s_pDrawHook = nullptr;

// Depth of a running "select to end" walk: the points it selects do not start walks of their own.
int s_nSelectWalk = 0;

const char* const kCommandNames[CControlPoint::CMD_COUNT] = {
    "Settings:Edit global properties",
    "Select:Next",
    "Select:Previous",
    "Select:To end (Alt + click)",
    "Select:Grow",
    "Select:Shrink",
    "Select:All",
    "Add Control Point:After",
    "Add Control Point:Before",
    "Tools:Smooth",
    "Tools:Align",
    "Tools:Fit to mesh",
};

void RequestFullRefresh(LumSysApp* pApp)
{
    if (pApp != nullptr)
        pApp->RequestPropertyBarRefresh(true, false);
}

} // namespace

CControlPoint::CControlPoint()
{
    LumBase::SetName("Control Point");
    m_pStyle = CreateProperty("Settings:Style", LUM_PROPERTY_INTEGER, true);
    if (m_pStyle != nullptr)
    {
        m_pStyle->SetOptions({"Corner", "Linear", "Smooth"}, {STYLE_CORNER, STYLE_LINEAR, STYLE_SMOOTH});
        m_pStyle->SetInt(STYLE_CORNER);
    }
    for (int i = 0; i < CMD_COUNT; ++i)
        m_apCommands[i] = CreateProperty(kCommandNames[i], LUM_PROPERTY_BOOLEAN, false);
    CreateTransformProperties(true, true, true);
    // Without this the style set above could still count as a change in a later Update and be
    // pushed to the owner.
    ClearPropertyChanges();
}

CControlPoint::~CControlPoint() = default;

LumTypeId CControlPoint::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x5ce6ffccu;
    id.m_auiWords[1] = 0x4a6d9f1eu;
    id.m_auiWords[2] = 0x8f7feebcu;
    id.m_auiWords[3] = 0x2f3ca1cdu;
    return id;
}

void CControlPoint::SetDrawHook(DrawHook pDraw) { s_pDrawHook = pDraw; }

void CControlPoint::Render(int, bool, const SViewParameters* pView, int nPass)
{
    if (s_pDrawHook != nullptr)
        s_pDrawHook(*this, pView, nPass);
}

CTreeModel* CControlPoint::GetModel() const { return m_pOwner != nullptr ? m_pOwner->GetModel() : nullptr; }

LumProperty* CControlPoint::GetCommandProperty(int nCommand) const
{
    return nCommand >= 0 && nCommand < CMD_COUNT ? m_apCommands[nCommand] : nullptr;
}

LumVector3 CControlPoint::GetPosition() { return GetTranslation(); }

int CControlPoint::GetStyle() { return m_pStyle != nullptr ? m_pStyle->GetInt() : STYLE_CORNER; }

// ---------------------------------------------------------------------------------------------
// Set-up

void CControlPoint::SetOwner(CNode* pOwner, int nIndex)
{
    // An index of 0 or below marks an entry whose moves UpdateFrame does not report to the owner.
    m_pOwner = pOwner;
    m_nIndex = nIndex;
}

void CControlPoint::SetLinks(int nRole, CControlPoint* pFirstLink, CControlPoint* pSecondLink,
                             CControlPoint* pPrevious, CControlPoint* pNext)
{
    m_nRole = nRole;
    m_pFirstLink = pFirstLink;
    m_pSecondLink = pSecondLink;
    m_pPrevious = pPrevious;
    m_pNext = pNext;
}

// The chain repeats point, outgoing handle, incoming handle, so a full one has 3k + 1 entries. In
// a chain of seven, entry 3 is a point with handles 2 and 4 and neighbours 0 and 6. A handle gets
// its own point as a link, and the neighbours of that point as previous and next: handle 4 links
// to 3, with 0 before and 6 after. Null entries are skipped but keep their place in the count.
void CControlPoint::LinkChain(const std::vector<CControlPoint*>& vChain)
{
    const int n = static_cast<int>(vChain.size());
    // Indexes outside the chain give null, so the cases below can reach past either end.
    const auto at = [&](int j) { return j >= 0 && j < n ? vChain[static_cast<size_t>(j)] : nullptr; };
    for (int i = 0; i < n; ++i)
    {
        CControlPoint* pEntry = vChain[static_cast<size_t>(i)];
        if (pEntry == nullptr)
            continue;
        const bool bLast = i == n - 1;
        switch (i % 3)
        {
        case 0:
            pEntry->SetLinks(ROLE_POINT, i > 0 ? at(i - 1) : nullptr, bLast ? nullptr : at(i + 1),
                             i > 0 ? at(i - 3) : nullptr, bLast ? nullptr : at(i + 3));
            break;
        case 1:
            pEntry->SetLinks(ROLE_OUT_HANDLE, at(i - 1), nullptr, i > 3 ? at(i - 4) : nullptr, at(i + 2));
            break;
        default:
            pEntry->SetLinks(ROLE_IN_HANDLE, nullptr, bLast ? nullptr : at(i + 1), at(i - 2),
                             i < n - 2 ? at(i + 4) : nullptr);
            break;
        }
    }
}

void CControlPoint::SetStyle(int nStyle)
{
    // The clamp relies on corner being the lowest style value and smooth the highest.
    if (m_pStyle != nullptr)
        m_pStyle->SetInt(nStyle < STYLE_CORNER ? STYLE_CORNER : (nStyle > STYLE_SMOOTH ? STYLE_SMOOTH : nStyle));
}

bool CControlPoint::SetFrames(const LumMatrix3& /*matNodeFrame*/, const LumMatrix3& matOwnFrame)
{
    LumMatrix3 inverse = matOwnFrame;
    if (!inverse.Invert())
    {
        // Measuring moves in a frame that cannot be inverted would store wrong offsets.
        m_bFrameValid = false;
        // Rearms the warning, so the next refused move after this set-up prints it once.
        m_bFrameWarned = false;
        return false;
    }
    m_matFrame = matOwnFrame;
    m_matInverseFrame = inverse;
    m_bFrameValid = true;
    return true;
}

void CControlPoint::SetPlacement(const LumVector3& /*vecLocalOffset*/, const LumVector3& vecWorld,
                                 const LumVector3& vecFrameOrigin)
{
    // Later moves are measured from this origin, and the transform reset returns the point to it.
    m_vecFrameOrigin = vecFrameOrigin;
    // The placed position is the one the owner already has: rebuilding the matrix later must
    // not count it as a move (and recompute the owner again).
    m_vecLastPosition = vecWorld;
    // UpdateFrame uses up this flag when SetTranslation runs it. The reset afterwards covers the
    // case where it does not run, so that the next real move is not swallowed.
    m_bPlaced = true;
    SetTranslation(vecWorld);
    m_bPlaced = false;
}

// Takes the present position as already known, so UpdateFrame does not report it as a move.
void CControlPoint::MarkRegistered() { m_vecLastPosition = GetPosition(); }

void CControlPoint::MoveTo(const LumVector3& vecPosition) { SetTranslation(vecPosition); }

void CControlPoint::UpdateHandles(float fAmount)
{
    if (m_nRole != ROLE_POINT)
        return;
    const LumVector3 P = GetPosition();
    // Each handle keeps its direction and only its distance changes: an amount of 1 gives a factor
    // of 1.1, so a handle 2 units away ends at 2.2.
    const float fScale = 1.0f + 0.1f * fAmount;
    for (CControlPoint* pHandle : {m_pFirstLink, m_pSecondLink})
    {
        if (pHandle != nullptr)
            pHandle->MoveTo(P + (pHandle->GetPosition() - P) * fScale);
    }
}

// ---------------------------------------------------------------------------------------------
// Moves

void CControlPoint::UpdateFrame(bool bFromParent)
{
    // The base class goes first, before the position is compared below.
    LumDisplayObject::UpdateFrame(bFromParent);
    if (m_pOwner == nullptr || m_nIndex <= 0)
        return;
    if (m_bPlaced)
    {
        m_bPlaced = false;
        return;
    }
    const LumVector3 p = GetPosition();
    CControlPoint* pLink = m_pFirstLink != nullptr ? m_pFirstLink : m_pSecondLink;
    // The tolerance scales with the distance to a linked entry, so small curves can still be
    // edited finely: 10 units away gives about 0.000001. Without a link it is 0.001. If both lie
    // on the same spot it is 0, and the exact comparison below takes over.
    const float fTolerance = pLink != nullptr ? 1e-7f * (pLink->GetPosition() - p).Length() : 0.001f;
    const LumVector3 d = p - m_vecLastPosition;
    if (fTolerance != 0.0f)
    {
        if (std::fabs(d.x) < fTolerance && std::fabs(d.y) < fTolerance && std::fabs(d.z) < fTolerance)
            return;
    }
    else if (p == m_vecLastPosition)
    {
        return;
    }
    // Stored before anything else is notified, so a nested or repeated call with the same position
    // stops at the tolerance test. A refused move is stored too and is not reported again.
    m_vecLastPosition = p;
    if (!m_bFrameValid)
    {
        if (!m_bFrameWarned)
            LumSysApp::PrintMessage("<warning> %s cannot be moved: the frame of its node is degenerate.\n",
                                    GetName().c_str());
        m_bFrameWarned = true;
        return;
    }
    // The owner stores offsets in this point's own frame, not world positions. With an identity
    // frame and the origin at (1,0,0), a point dragged to (3,0,0) is stored as (2,0,0).
    const LumVector3 local = m_matInverseFrame.Transform(p - m_vecFrameOrigin);
    // The opposite handle moves through its own UpdateFrame and so stores its own offset with the
    // owner.
    SyncOppositeHandle();
    m_pOwner->SetControlPointOffset(m_nIndex, local);
    m_pOwner->Invalidate();
}

// Keeps the two handles of a linear or smooth point on one line through it. The handle that moved
// leads and the other follows.
void CControlPoint::SyncOppositeHandle()
{
    if (m_nRole == ROLE_POINT)
        return;
    // This handle is being moved by its opposite, so it must not answer with a move of its own.
    if (m_bSynced)
    {
        m_bSynced = false;
        return;
    }
    CControlPoint* pPoint = m_nRole == ROLE_OUT_HANDLE ? m_pFirstLink : m_pSecondLink;
    if (pPoint == nullptr)
        return;
    CControlPoint* pOpposite = m_nRole == ROLE_OUT_HANDLE ? pPoint->m_pFirstLink : pPoint->m_pSecondLink;
    const int nStyle = pPoint->GetStyle();
    // Only a selected handle leads; selecting a point selects its handles as well.
    if (nStyle == STYLE_CORNER || pOpposite == nullptr || !IsSelected())
        return;
    const LumVector3 P = pPoint->GetPosition();
    const LumVector3 self = GetPosition();
    const LumVector3 u = (P - self).Normalized();
    // Linear keeps the opposite handle's own length, while smooth copies the length of this one.
    // With the point at the origin, this handle at (3,0,0) and the other 2 units away, the other
    // goes to (-2,0,0) for linear and to (-3,0,0) for smooth.
    const float h = nStyle == STYLE_LINEAR ? (pOpposite->GetPosition() - P).Length() : (self - P).Length();
    // The opposite handle's own hook must not swing this handle back.
    pOpposite->m_bSynced = true;
    pOpposite->MoveTo(P + u * h);
    // A move below the tolerance returns before the flag is used up, so it is cleared here as
    // well.
    pOpposite->m_bSynced = false;
}

// ---------------------------------------------------------------------------------------------
// Style and selection

void CControlPoint::Update()
{
    // Sampled before the base class runs, so the result does not depend on how the base treats the
    // change marks.
    const bool bStyleChanged = m_pStyle != nullptr && m_pStyle->IsChanged();
    LumDisplayObject::Update();
    if (bStyleChanged && m_nRole == ROLE_POINT && m_pOwner != nullptr)
        OnStyleChanged();
    RefreshCommandStates();
}

void CControlPoint::OnStyleChanged()
{
    const int nStyle = GetStyle();
    m_pOwner->SetControlPointStyle(m_nIndex, nStyle);
    // The incoming handle leads if there is one, so the outgoing handle is the one that swings
    // into line. At either end of the chain there is no opposite handle and nothing moves.
    CControlPoint* pHandle = m_pFirstLink != nullptr ? m_pFirstLink : m_pSecondLink;
    if (pHandle == nullptr)
        return;
    pHandle->SetStyle(nStyle);
    pHandle->Refresh();
    pHandle->SyncOppositeHandle();
}

void CControlPoint::SetSelected(bool bSelected)
{
    const bool bWasSelected = IsSelected();
    LumDisplayObject::SetSelected(bSelected);
    if (m_nRole == ROLE_POINT)
    {
        const int nStyle = GetStyle();
        for (CControlPoint* pHandle : {m_pFirstLink, m_pSecondLink})
        {
            if (pHandle == nullptr)
                continue;
            // Calling the base version directly skips this override, so a handle does not notify
            // the owner or refresh its commands a second time.
            pHandle->LumDisplayObject::SetSelected(bSelected);
            pHandle->SetStyle(nStyle);
        }
        LumSysApp* pApp = LumSysApp::GetInstance();
        // Holding Alt while a point becomes selected extends the selection to the end of the
        // chain. The counter keeps points selected by that walk from starting walks of their own
        // while Alt is still down.
        if (bSelected && !bWasSelected && s_nSelectWalk == 0 && pApp != nullptr && pApp->IsAltDown())
            SelectToEnd(true, false);
    }
    if (!IsSelected() && m_pOwner != nullptr)
        m_pOwner->MarkControlPointsMoved();
    RefreshCommandStates();
}

// A handle has no say of its own here: it counts as active while the point it belongs to is
// selected.
bool CControlPoint::IsActive() const
{
    switch (m_nRole)
    {
    case ROLE_POINT:
        return IsSelected();
    case ROLE_OUT_HANDLE:
        return m_pFirstLink != nullptr && m_pFirstLink->IsSelected();
    case ROLE_IN_HANDLE:
        return m_pSecondLink != nullptr && m_pSecondLink->IsSelected();
    default:
        LumSysApp::PrintMessage("<error>INTERNAL ERROR: Invalid control point style.\n");
        return false;
    }
}

bool CControlPoint::IsOnlySelectedPoint() const
{
    CTreeModel* pModel = GetModel();
    // The count covers the whole model, so a second selected point on another node makes this
    // false too.
    return pModel != nullptr && pModel->CountSelectedControlPoints() == 1;
}

void CControlPoint::RefreshCommandStates()
{
    // These commands start from a single point, so on points they are disabled unless exactly one
    // is selected. On handles they stay enabled.
    const bool bEnabled = m_nRole != ROLE_POINT || IsOnlySelectedPoint();
    for (int nCommand : {CMD_SELECT_NEXT, CMD_SELECT_PREVIOUS, CMD_ADD_AFTER, CMD_ADD_BEFORE})
    {
        if (m_apCommands[nCommand] != nullptr)
            m_apCommands[nCommand]->SetEnabled(bEnabled);
    }
}

void CControlPoint::SelectToEnd(bool bForward, bool bBackward)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    ++s_nSelectWalk;
    // Pass 0 follows the next links and pass 1 the previous ones. This point itself is not
    // selected by either.
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        if ((nPass == 0 && !bForward) || (nPass == 1 && !bBackward))
            continue;
        CControlPoint* pPoint = nPass == 0 ? m_pNext : m_pPrevious;
        // The walk ends at the end of the chain or on coming back to this point. The counter
        // bounds it if the links form a loop that does not contain this point.
        for (int nGuard = 0; pPoint != nullptr && pPoint != this && nGuard < 1000000; ++nGuard)
        {
            pPoint->SetSelected(true);
            RequestFullRefresh(pApp);
            if (pApp != nullptr)
                pApp->SceneChanged();
            pPoint = nPass == 0 ? pPoint->m_pNext : pPoint->m_pPrevious;
        }
    }
    --s_nSelectWalk;
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CControlPoint::IsActionProperty(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    for (LumProperty* pCommand : m_apCommands)
    {
        if (pCommand == pProperty)
            return true;
    }
    return LumDisplayObject::IsActionProperty(pProperty);
}

void CControlPoint::OnActionProperty(LumProperty* pProperty)
{
    int nCommand = -1;
    for (int i = 0; i < CMD_COUNT; ++i)
    {
        if (m_apCommands[i] == pProperty)
            nCommand = i;
    }
    LumSysApp* pApp = LumSysApp::GetInstance();
    CTreeModel* pModel = GetModel();
    const bool bPoint = m_nRole == ROLE_POINT;
    switch (nCommand)
    {
    case CMD_SELECT_NEXT:
    case CMD_SELECT_PREVIOUS:
    {
        CControlPoint* pNeighbour = nCommand == CMD_SELECT_NEXT ? m_pNext : m_pPrevious;
        if (IsOnlySelectedPoint() && pNeighbour != nullptr)
        {
            // The old point is deselected first, so that one point stays selected in the model. A
            // handle only deselects itself and passes nothing on.
            SetSelected(false);
            if (bPoint)
            {
                pNeighbour->SetSelected(true);
                RequestFullRefresh(pApp);
                if (pApp != nullptr)
                    pApp->SceneChanged();
            }
        }
        break;
    }
    case CMD_SELECT_TO_END:
        SelectToEnd(true, false);
        break;
    case CMD_SELECT_ALL:
        SelectToEnd(true, true);
        break;
    case CMD_SELECT_GROW:
        if (pModel != nullptr)
            pModel->RequestControlPointSelectionGrowth();
        break;
    case CMD_SELECT_SHRINK:
        if (pModel != nullptr)
            pModel->RequestControlPointSelectionShrink();
        break;
    case CMD_ADD_AFTER:
        if (bPoint && IsOnlySelectedPoint() && pModel != nullptr && m_pOwner != nullptr)
        {
            // The point is not inserted here: the request is queued with the model, and
            // invalidating the owner makes it recompute.
            pModel->QueueNodeAction(m_pOwner, m_nIndex);
            m_pOwner->Invalidate();
        }
        break;
    case CMD_ADD_BEFORE:
        // Points sit three entries apart, so an index above 2 means there is a previous point:
        // index 6 queues the action for index 3.
        if (bPoint && m_nIndex > 2 && pModel != nullptr && m_pOwner != nullptr)
        {
            // A new point after the previous one.
            pModel->QueueNodeAction(m_pOwner, m_nIndex - 3);
            m_pOwner->Invalidate();
        }
        break;
    case CMD_SMOOTH:
        if (bPoint && m_pFirstLink != nullptr && m_pSecondLink != nullptr)
        {
            const LumVector3 P = GetPosition();
            // The sum equals the vector from the first handle to the second, and each handle gets
            // half its length on its own side of the point. With handles at (-1,0,0) and (3,0,0)
            // around (0,1,0), they move to (-2,1,0) and (2,1,0). All values are taken before the
            // first move, since moving one handle can move the other. Coinciding handles give a
            // zero length and stay put.
            const LumVector3 v = (m_pSecondLink->GetPosition() - P) + (P - m_pFirstLink->GetPosition());
            const float fLength = v.Length();
            if (fLength > 0.0f)
            {
                const LumVector3 u = v * (1.0f / fLength);
                const float h = fLength * 0.5f;
                m_pFirstLink->MoveTo(P - u * h);
                m_pSecondLink->MoveTo(P + u * h);
            }
        }
        break;
    case CMD_ALIGN:
        if (bPoint)
        {
            const LumVector3 P = GetPosition();
            if (m_pNext != nullptr && m_pSecondLink != nullptr)
            {
                // Each handle turns towards the neighbour on its side and keeps its length: 2
                // units away from a point at the origin, with the next point at (0,0,10), it goes
                // to (0,0,2).
                const float h = (P - m_pSecondLink->GetPosition()).Length();
                m_pSecondLink->MoveTo(P + (m_pNext->GetPosition() - P).Normalized() * h);
            }
            if (m_pPrevious != nullptr && m_pFirstLink != nullptr)
            {
                const float h = (P - m_pFirstLink->GetPosition()).Length();
                m_pFirstLink->MoveTo(P + (m_pPrevious->GetPosition() - P).Normalized() * h);
            }
        }
        break;
    case CMD_FIT_TO_MESH:
        if (m_pOwner != nullptr)
        {
            LumVector3 P = GetPosition();
            // Adds up the curve direction from whichever handles exist, so end points with a
            // single handle work too. The frame built from it is passed on as the orientation for
            // the centring.
            LumVector3 v;
            if (m_pSecondLink != nullptr)
                v += m_pSecondLink->GetPosition() - P;
            if (m_pFirstLink != nullptr)
                v += P - m_pFirstLink->GetPosition();
            LumMatrix3 frame;
            AlignFrameToDirection(v.Normalized(), LumVector3{0.0f, 0.0f, 1.0f}, frame);
            // If the centring fails, the point stays where it is.
            if (HandDrawingOrDefault(*m_pOwner).CenterPointInParent(*m_pOwner, P, frame))
                MoveTo(P);
        }
        break;
    case CMD_EDIT_GLOBAL:
        if (pApp != nullptr)
        {
            pApp->ShowPropertyBar();
            pApp->ShowPropertyGroup("Hand Drawing");
        }
        break;
    default:
        // Resetting returns the point to its frame origin, which is a zero offset for the owner,
        // instead of running the base class's reset.
        if (pProperty != nullptr && pProperty == GetTransformProperty(TRANS_RESET))
        {
            MoveTo(m_vecFrameOrigin);
            break;
        }
        LumDisplayObject::OnActionProperty(pProperty);
        break;
    }
    // Any command may have changed how many points are selected, and the enabled states depend on
    // that count.
    RefreshCommandStates();
}

bool CControlPoint::IsPropertyShown(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    const std::string& name = pProperty->GetName();
    // The constructor creates the scale properties along with the other transform ones, but they
    // are kept out of view here.
    if (name.find("Scale:") != std::string::npos)
        return false;
    const bool bTranslation = pProperty == GetTransformProperty(TRANS_X) || pProperty == GetTransformProperty(TRANS_Y) ||
                              pProperty == GetTransformProperty(TRANS_Z) ||
                              pProperty == GetTransformProperty(TRANS_RESET);
    if (bTranslation)
        return IsTranslatable();
    // These appear only while the point, or the point a handle belongs to, is selected. Properties
    // not caught by any test here are shown.
    const LumProperty* const apWhileActive[] = {m_pStyle,
                                                m_apCommands[CMD_SELECT_NEXT],
                                                m_apCommands[CMD_SELECT_PREVIOUS],
                                                m_apCommands[CMD_ALIGN],
                                                m_apCommands[CMD_SMOOTH],
                                                m_apCommands[CMD_SELECT_TO_END],
                                                m_apCommands[CMD_ADD_AFTER],
                                                m_apCommands[CMD_ADD_BEFORE]};
    for (const LumProperty* p : apWhileActive)
    {
        if (p == pProperty)
            return IsActive();
    }
    return true;
}
