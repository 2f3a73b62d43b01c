// The model's list of the control points its view shows, the queued node actions of the
// points, their selection requests and the end of a hand-drawn stroke.
#include <algorithm>
#include <set>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/TreeModelHost.h"

// Keeps m_vControlPoints, a duplicate-free list, in step with the scene objects of the host: a
// point enters both together and leaves both together. Nothing here deletes a point; removal ends
// by asking the owning node to release its points, after the list has dropped them. The selection,
// counting and visibility methods walk that same list, so a point that was not listed is untouched
// unless it is a neighbour of a listed one. Queued actions and the stroke pointers are keyed by
// raw node address, which is why ForgetNode must clear them when a node goes.
void CTreeModel::AddControlPoint(CControlPoint* pPoint)
{
    // Only the model's own view shows its points: without one the point is not listed.
    if (pPoint == nullptr || m_pHost == nullptr)
        return;
    if (std::find(m_vControlPoints.begin(), m_vControlPoints.end(), pPoint) != m_vControlPoints.end())
        return;
    pPoint->MarkRegistered();
    m_vControlPoints.push_back(pPoint);
    m_pHost->AddSceneObject(pPoint);
}

// With a node, removes that node's points, or none of them if one is selected and bForce is false.
// With null, removes every listed point whatever its selection; bForce then only decides whether
// manipulator drags are ended first.
void CTreeModel::RemoveControlPoints(CNode* pNode, bool bForce)
{
    if (m_vControlPoints.empty())
    {
        // Points that never were listed still go with their node.
        if (pNode != nullptr)
            pNode->ReleaseControlPoints();
        return;
    }
    if (pNode != nullptr)
    {
        bool bListed = false;
        bool bSelected = false;
        // The whole list is checked before anything changes, so a refusal leaves the node's points
        // complete.
        for (const CControlPoint* pPoint : m_vControlPoints)
        {
            if (pPoint->GetOwner() != pNode)
                continue;
            bListed = true;
            bSelected = bSelected || pPoint->IsSelected();
        }
        if (bSelected && !bForce)
            return;
        if (bListed && bForce && m_pHost != nullptr)
            m_pHost->EndManipulatorDrags();
        std::vector<CControlPoint*> vKept;
        vKept.reserve(m_vControlPoints.size());
        for (CControlPoint* pPoint : m_vControlPoints)
        {
            if (pPoint->GetOwner() != pNode)
            {
                vKept.push_back(pPoint);
                continue;
            }
            if (m_pHost != nullptr)
                m_pHost->RemoveSceneObject(pPoint);
        }
        // The list drops the points before the node releases them, so it holds none of them during
        // the release.
        m_vControlPoints.swap(vKept);
        pNode->ReleaseControlPoints();
        return;
    }
    if (bForce && m_pHost != nullptr)
        m_pHost->EndManipulatorDrags();
    // Owners are gathered once each while their points can still be read, and release them only
    // after the list is empty.
    std::vector<CNode*> vNodes;
    while (!m_vControlPoints.empty())
    {
        CControlPoint* pPoint = m_vControlPoints.front();
        if (m_pHost != nullptr)
            m_pHost->RemoveSceneObject(pPoint);
        m_vControlPoints.erase(m_vControlPoints.begin());
        if (pPoint->GetOwner() != nullptr &&
            std::find(vNodes.begin(), vNodes.end(), pPoint->GetOwner()) == vNodes.end())
            vNodes.push_back(pPoint->GetOwner());
    }
    for (CNode* pEach : vNodes)
        pEach->ReleaseControlPoints();
}

// Looks at points of every role, so it can be true while CountSelectedControlPoints, which takes
// only ROLE_POINT, gives 0.
bool CTreeModel::HasSelectedControlPoints() const
{
    return std::any_of(m_vControlPoints.begin(), m_vControlPoints.end(),
                       [](const CControlPoint* p) { return p->IsSelected(); });
}

int CTreeModel::CountSelectedControlPoints()
{
    m_nSelectedCurvePoints = 0;
    for (const CControlPoint* pPoint : m_vControlPoints)
    {
        if (pPoint->GetRole() == CControlPoint::ROLE_POINT && pPoint->IsSelected())
            ++m_nSelectedCurvePoints;
    }
    return m_nSelectedCurvePoints;
}

// Only stores the flag; listed points change when ApplyControlPointVisibility runs.
void CTreeModel::SetSelectionHighlighting(bool bOn) { m_pDrawState->m_bHighlight = bOn; }

bool CTreeModel::IsSelectionHighlighting() const { return m_pDrawState->m_bHighlight; }

void CTreeModel::ApplyControlPointVisibility()
{
    const bool bHidden = !IsSelectionHighlighting();
    for (CControlPoint* pPoint : m_vControlPoints)
        pPoint->SetHidden(bHidden);
}

// One action is held per node, the latest winning: queuing 2 and then 5 leaves 5.
void CTreeModel::QueueNodeAction(CNode* pNode, int nIndex)
{
    if (pNode != nullptr)
        m_mapNodeActions[pNode] = nIndex;
}

void CTreeModel::GrowControlPointSelection()
{
    m_bGrowControlPointSelection = false;
    // The neighbours of every selected point, gathered first so that the growth is one step.
    std::vector<CControlPoint*> vAdded;
    for (CControlPoint* pPoint : m_vControlPoints)
    {
        if (pPoint->GetRole() != CControlPoint::ROLE_POINT || !pPoint->IsSelected())
            continue;
        for (CControlPoint* pNeighbour : {pPoint->GetPreviousPoint(), pPoint->GetNextPoint()})
        {
            if (pNeighbour != nullptr && !pNeighbour->IsSelected())
                vAdded.push_back(pNeighbour);
        }
    }
    // With only point 2 of a curve selected, this gives 1, 2 and 3. Selecting inside the loop
    // above could let 3 pass the selection on to 4 and beyond.
    for (CControlPoint* pPoint : vAdded)
        pPoint->SetSelected(true);
}

void CTreeModel::ShrinkControlPointSelection()
{
    m_bShrinkControlPointSelection = false;
    // Every selected point at the end of a selected run (a neighbour missing or unselected).
    std::vector<CControlPoint*> vEnds;
    for (CControlPoint* pPoint : m_vControlPoints)
    {
        if (pPoint->GetRole() != CControlPoint::ROLE_POINT || !pPoint->IsSelected())
            continue;
        const CControlPoint* pPrevious = pPoint->GetPreviousPoint();
        const CControlPoint* pNext = pPoint->GetNextPoint();
        if (pPrevious == nullptr || !pPrevious->IsSelected() || pNext == nullptr || !pNext->IsSelected())
            vEnds.push_back(pPoint);
    }
    // A selected run 1, 2, 3 shrinks to 2, and a run of one or two points vanishes. Deselecting
    // during the scan would make 2 look like an end as well.
    for (CControlPoint* pPoint : vEnds)
        pPoint->SetSelected(false);
}

void CTreeModel::FinishHandDrawnNode()
{
    if (CNode* pNode = m_pEditedNode)
    {
        const CNodeHandDrawing& drawing = HandDrawingOrDefault(*pNode);
        drawing.FinishDrawing(*pNode);
        drawing.CreateControlPoints(*pNode);
    }
    // The stroke state is reset even when no node was being edited.
    m_fHandDrawPosition = -1.0f;
    m_pEditedNode = nullptr;
    m_pHandDrawParent = nullptr;
}

// Uses pNode only as an address to compare, never reading the node itself.
void CTreeModel::ForgetNode(const CNode* pNode)
{
    if (pNode == nullptr)
        return;
    m_mapNodeActions.erase(const_cast<CNode*>(pNode));
    m_vControlPointDropList.erase(std::remove(m_vControlPointDropList.begin(), m_vControlPointDropList.end(), pNode),
                                  m_vControlPointDropList.end());
    if (m_pEditedNode == pNode)
        m_pEditedNode = nullptr;
    if (m_pManipulatedNode == pNode)
        m_pManipulatedNode = nullptr;
    if (m_pLastInteractionNode == pNode)
        m_pLastInteractionNode = nullptr;
    if (m_pHandDrawParent == pNode)
        m_pHandDrawParent = nullptr;
}
