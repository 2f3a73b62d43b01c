/*
 * Keeps a flat list of handle records with a parallel list of their owners, and turns mouse input
 * into changes of the bound values. SetTargets rebuilds both lists from the nodes under edit,
 * HoverHandles and BeginDrag search them through FindHandle, and Drag sends the movement through
 * DragDelta and ApplyDelta before refilling the owner's records. The hovered and active handles
 * are indices into these lists, so the lists are not rebuilt while a drag runs, and clearing them
 * ends the drag first.
 */
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/tree_window/PropertyManipulator.h"

#include <algorithm>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/ViewProjection.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

float Divided(float fValue, float fDivisor)
{
    // A zero, infinite or NaN divisor gives 0, so such a handle leaves its value alone.
    return fDivisor != 0.0f && std::isfinite(fDivisor) ? fValue / fDivisor : 0.0f;
}

}  // namespace

float CPropertyManipulator::DragDelta(const SPropertyHandle& handle, float fDx, float fDy,
                                      const LumVector3& screenDirection)
{
    switch (handle.m_nKind)
    {
    case SPropertyHandle::KIND_POSITION:
    {
        const float fLength = std::sqrt(screenDirection.x * screenDirection.x + screenDirection.y * screenDirection.y);
        // Written as a negated comparison so that a NaN length is rejected too; a handle pointing
        // straight at the viewer has no direction on the screen.
        if (!(fLength > 1e-6f))
            return 0.0f;
        // Projection onto the screen direction: with a direction of (30, 40), length 50, a
        // movement of (5, 10) gives (150 + 400) / 50 = 11 pixels, and a divisor of 100 turns that
        // into 0.11.
        const float fAlong = (fDx * screenDirection.x + fDy * screenDirection.y) / fLength;
        return Divided(fAlong, handle.m_afDragScale[handle.m_aucOptions[0] != 0 ? 1 : 0]);
    }
    case SPropertyHandle::KIND_BRUSH_SIZE: return Divided(fDx, handle.m_afDragScale[0]);
    default: return Divided(fDx, handle.m_afDragScale[0]) + Divided(fDy, handle.m_afDragScale[1]);
    }
}

void CPropertyManipulator::ClearTargets()
{
    // Has to run before the lists and m_nActive are reset: EndDrag does nothing once m_nActive is
    // -1, and the model's isolation would stay open.
    if (m_nActive >= 0)
        EndDrag();
    m_vHandles.clear();
    m_vHandleOwners.clear();
    m_vTargetNodes.clear();
    m_pCurrentNode = nullptr;
    m_nHovered = -1;
    m_nActive = -1;
}

void CPropertyManipulator::SetNodeEditMode(bool bNodes)
{
    const int32_t nMode = bNodes ? kNodeEditing : kGeneratorEditing;
    // Setting the mode already in force keeps the targets and a running drag.
    if (nMode == m_nEditMode)
        return;
    ClearTargets();
    m_nEditMode = nMode;
}

void CPropertyManipulator::AdjustBrushSize(float fDelta)
{
    // A NaN or infinite delta is ignored, since it would stay in the radius through all later
    // additions.
    if (std::isfinite(fDelta))
        m_fBrushRadius = std::max(0.0f, m_fBrushRadius + fDelta);
}

void CPropertyManipulator::RemoveObject(LumDisplayObject* pObject)
{
    if (pObject == nullptr)
        return;
    if (pObject == m_pHoveredNode)
        m_pHoveredNode = nullptr;
    // Only pointers are compared here. When the object is held, the whole list goes, because the
    // nodes refer to their records by index and taking out one node's records would shift the
    // others.
    const bool bHeld = std::find(m_vTargetNodes.begin(), m_vTargetNodes.end(), pObject) != m_vTargetNodes.end() ||
                       std::find(m_vHandleOwners.begin(), m_vHandleOwners.end(), pObject) != m_vHandleOwners.end();
    if (bHeld)
        ClearTargets();
}

void CPropertyManipulator::AddNodeHandles(CNode* pNode)
{
    pNode->AddManipulators(m_vHandles);
    // resize fills only the new entries: with 3 handles present and 2 added by this node, entries
    // 3 and 4 get pNode while 0 to 2 keep their owners.
    m_vHandleOwners.resize(m_vHandles.size(), pNode);
    m_vTargetNodes.push_back(pNode);
}

void CPropertyManipulator::SetTargets(bool bHoveredSet, CNode* pNode, bool /*bCursorValid*/,
                                      const std::vector<LumDisplayObject*>& targets, float /*fValue*/)
{
    if (m_nActive >= 0)
        return;  // the handles stay while one of them is dragged
    // Without bHoveredSet the earlier hovered node stays and is used again below; RemoveObject
    // clears it when that node goes away.
    if (bHoveredSet)
        m_pHoveredNode = pNode;
    m_vHandles.clear();
    m_vHandleOwners.clear();
    m_vTargetNodes.clear();
    m_pCurrentNode = nullptr;
    m_nHovered = -1;

    std::vector<CNode*> vCandidates;
    if (m_nEditMode >= kNodeEditing)
    {
        for (LumDisplayObject* pObject : targets)
            if (CNode* p = dynamic_cast<CNode*>(pObject))
                if (p->IsSelected())
                    vCandidates.push_back(p);
    }
    else if (m_pHoveredNode != nullptr && m_pHoveredNode->GetGenerator() != nullptr &&
             m_pHoveredNode->GetGenerator()->IsSelected())
    {
        vCandidates.push_back(m_pHoveredNode);
    }
    for (CNode* p : vCandidates)
    {
        const int nMode = HandlesOrDefault(*p).GetPropertyHandleMode(*p);
        // One refusing node empties the list even if nodes before it have already added their
        // handles.
        if (nMode != 0 && nMode != 2)
        {
            ClearTargets();
            return;
        }
        if (!p->CanAddManipulators())
            continue;
        AddNodeHandles(p);
        m_pCurrentNode = p;
    }
}

int CPropertyManipulator::FindHandle(float fX, float fY, const SViewParameters& view) const
{
    int nBest = -1;
    float fBest = 0.0f;
    for (size_t i = 0; i < m_vHandles.size(); ++i)
    {
        const SPropertyHandle& h = m_vHandles[i];
        if (h.m_nKind == SPropertyHandle::KIND_NONE)
            continue;
        LumVector3 w;
        // A depth outside 0 to 1 lies in front of the near plane or beyond the far one, so a
        // handle that isn't drawn can't be picked.
        if (!ProjectToWindow(view, h.m_vecPosition, w) || w.z < 0.0f || w.z > 1.0f)
            continue;
        const float fUnits = WorldUnitsPerPixel(view, h.m_vecPosition);
        // The drawn size is converted from world units to pixels: size 0.5 at 0.02 units per pixel
        // reaches 25 pixels, while size 0.1 would reach 5 and gets kPickPixels instead.
        const float fReach = std::max(kPickPixels, fUnits > 0.0f ? h.m_fSize / fUnits : 0.0f);
        const float fDistance = std::hypot(w.x - fX, w.y - fY);
        // The strict comparison lets the earlier handle win when two are equally near.
        if (fDistance <= fReach && (nBest < 0 || fDistance < fBest))
        {
            nBest = static_cast<int>(i);
            fBest = fDistance;
        }
    }
    return nBest;
}

bool CPropertyManipulator::HoverHandles(float fX, float fY, SViewParameters& view)
{
    m_lastView = view;
    if (m_nActive >= 0)
        return false;
    const int nOld = m_nHovered;
    m_nHovered = FindHandle(fX, fY, view);
    return m_nHovered != nOld;
}

CNode* CPropertyManipulator::OwnerOf(int nHandle) const
{
    return nHandle >= 0 && static_cast<size_t>(nHandle) < m_vHandleOwners.size() ? m_vHandleOwners[nHandle] : nullptr;
}

bool CPropertyManipulator::BeginDrag(SViewParameters& view, int32_t nX, int32_t nY)
{
    m_lastView = view;
    // The viewport origin turns pane pixels into the window pixels that ProjectToWindow yields.
    const int nHandle =
        FindHandle(static_cast<float>(nX + view.m_anViewport[0]), static_cast<float>(nY + view.m_anViewport[1]), view);
    if (nHandle < 0)
        return false;
    m_nActive = nHandle;
    m_nHovered = nHandle;
    const SPropertyHandle& h = m_vHandles[nHandle];
    CNode* pOwner = OwnerOf(nHandle);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        // The undo step covers the container expected to change: the node for a bound property,
        // its generator when the handle has none.
        LumPropertyContainer* pRecorded = pOwner;
        if (pOwner != nullptr && h.m_pBoundProperty == nullptr && pOwner->GetGenerator() != nullptr)
            pRecorded = pOwner->GetGenerator();
        pApp->AddUndoStep(pRecorded, h.m_sLabel.empty() ? std::string("property change") : h.m_sLabel, false);
    }
    if (m_pModel != nullptr && m_fnBeginIsolation)
        m_fnBeginIsolation(*m_pModel);
    return true;
}

bool CPropertyManipulator::ApplyDelta(int nHandle, float fDelta)
{
    SPropertyHandle& h = m_vHandles[nHandle];
    if (h.m_nKind == SPropertyHandle::KIND_BRUSH_SIZE)
    {
        AdjustBrushSize(fDelta);
        return true;
    }
    if (fDelta == 0.0f)
        return false;
    if (h.m_pBoundProperty != nullptr)
    {
        // The bound property belongs to the handle's node (its per-node property).
        auto* pProperty = static_cast<LumProperty*>(const_cast<void*>(h.m_pBoundProperty));
        pProperty->SetFloat(pProperty->GetFloat() + fDelta);
        if (LumPropertyContainer* pContainer = pProperty->GetContainer())
            pContainer->Refresh();
        return true;
    }
    // A value without a property (generator editing) is the generator's to change; the handle
    // only shows it.
    return false;
}

bool CPropertyManipulator::Drag(SViewParameters& view, int32_t /*nX*/, int32_t /*nY*/, float fDx, float fDy)
{
    if (m_nActive < 0 || static_cast<size_t>(m_nActive) >= m_vHandles.size())
        return false;
    m_lastView = view;
    const SPropertyHandle& h = m_vHandles[m_nActive];
    LumVector3 a, b, direction;
    // If either end fails to project, the direction isn't set from the screen.
    if (ProjectToWindow(view, h.m_vecPosition, a) && ProjectToWindow(view, h.m_vecTip, b))
        direction = LumVector3{b.x - a.x, b.y - a.y, 0.0f};
    if (ApplyDelta(m_nActive, DragDelta(h, fDx, fDy, direction)))
    {
        if (CNode* pOwner = OwnerOf(m_nActive))
        {
            // The node's records follow the new value in place.
            const int nFirst = pOwner->GetFirstHandleIndex();
            // Refilling in place keeps the number and order of the records, so m_nActive still
            // names the dragged handle; a negative first index means the node has no records here.
            const CNodeHandles* pHandles = HandlesOf(pOwner);
            if (nFirst >= 0 && pHandles != nullptr)
                pHandles->FillManipulators(*pOwner, m_vHandles);
        }
        if (m_pModel != nullptr)
            m_pModel->RequestCompute();
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestUpdate();
    }
    // True says that a drag took the movement, even when the value stayed the same.
    return true;
}

bool CPropertyManipulator::EndDrag()
{
    if (m_nActive < 0)
        return false;
    // Cleared before the callback, so code reached from it already sees no drag.
    m_nActive = -1;
    if (m_pModel != nullptr && m_fnEndIsolation)
        m_fnEndIsolation(*m_pModel);
    return true;
}
