// The generator's queries and reactions on its force groups: a changed force, the editor's
// and the 3D view's questions about active forces, selection by name, the groups' curves.
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// A group without a property counts as disabled, so callers need no null check of their own before
// asking.
bool IsGroupEnabled(const ForceGroup& group)
{
    return group.m_pProperty != nullptr && group.m_pProperty->m_bEnabled;
}

} // namespace

// A force's place in m_vForceGroups is also its index in the nodes' force records, so the group
// found here addresses the node side directly. A force without a group leaves nIndex at -1: no
// node is touched, but the batched check further down still runs.
void CGenerator::ApplyForceObject(CForceObject* pForce)
{
    int nIndex = -1;
    for (size_t i = 0; i < m_vForceGroups.size(); ++i)
    {
        if (m_vForceGroups[i].m_pForce == pForce)
        {
            nIndex = static_cast<int>(i);
            break;
        }
    }
    bool bPlacementDirty = false;
    if (nIndex >= 0 && !m_vNodes.empty())
    {
        for (CNode* pNode : m_vNodes)
            pNode->ApplyForceProperty(nIndex);
        // One node left with a dirty placement is enough to invalidate the deferred generators, so
        // this scan stops at the first it meets.
        for (CNode* pNode : m_vNodes)
        {
            if ((pNode->GetStateFlags() & CNode::STATE_PLACEMENT_DIRTY) != 0)
            {
                bPlacementDirty = true;
                break;
            }
        }
    }
    // For a batched template, one enabled group is enough to ask for new geometry, whether or not
    // it is the group of pForce.
    if (m_pTemplate != nullptr && m_pTemplate->HasKindFlag(NODE_KIND_BATCHED))
    {
        for (const ForceGroup& group : m_vForceGroups)
        {
            if (IsGroupEnabled(group))
            {
                m_bGeometryChanged = true;
                if (m_pModel != nullptr)
                    m_pModel->RequestCompute();
                break;
            }
        }
    }
    if (bPlacementDirty && m_pModel != nullptr)
        m_pModel->InvalidateDeferredGenerators(this);
}

bool CGenerator::HasSelectedActiveForce() const
{
    for (const ForceGroup& group : m_vForceGroups)
    {
        if (group.m_pForce != nullptr && group.m_pForce->IsSelected() && IsGroupEnabled(group))
            return true;
    }
    return false;
}

void CGenerator::MarkActiveForces()
{
    for (const ForceGroup& group : m_vForceGroups)
    {
        if (group.m_pForce != nullptr && IsGroupEnabled(group))
            group.m_pForce->m_bActsOnNodes = true;
    }
}

// Takes the first force with this name. The old selection is dropped only after a match, so an
// unknown name changes nothing. Without an application object the force is still selected, but
// nothing is deselected and no scene change is announced.
void CGenerator::SelectForceByName(const std::string& name)
{
    for (const ForceGroup& group : m_vForceGroups)
    {
        if (group.m_pForce == nullptr || group.m_pForce->GetName() != name)
            continue;
        LumSysApp* pApp = LumSysApp::GetInstance();
        if (pApp != nullptr)
            pApp->SelectAll(false);
        group.m_pForce->SetSelected(true);
        if (pApp != nullptr)
            pApp->SceneChanged();
        return;
    }
}

CSplineProperty* CGenerator::GetForceGroupProperty(int nIndex) const
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vForceGroups.size())
        return nullptr;
    return m_vForceGroups[static_cast<size_t>(nIndex)].m_pProperty;
}

// An index out of range, a group without a property and a property without parent curves all give
// 1.0. Otherwise only the first parent curve is sampled.
float CGenerator::EvaluateForceGroupCurve(int nIndex, float x) const
{
    const CSplineProperty* pProperty = GetForceGroupProperty(nIndex);
    if (pProperty == nullptr || pProperty->m_vecParentCurves.empty())
        return 1.0f;
    return pProperty->m_vecParentCurves.front().SampleValue(x);
}

// Groups are paired by position, not by force, so both generators must hold them in the same
// order. Different counts copy nothing, and a pair that lacks a property on either side is
// skipped.
void CGenerator::CopyForceGroupCurves(CGenerator* pOther) const
{
    if (pOther == nullptr || pOther->m_vForceGroups.size() != m_vForceGroups.size())
        return;
    for (size_t i = 0; i < m_vForceGroups.size(); ++i)
    {
        CSplineProperty* pFrom = m_vForceGroups[i].m_pProperty;
        CSplineProperty* pTo = pOther->m_vForceGroups[i].m_pProperty;
        if (pFrom != nullptr && pTo != nullptr)
            pTo->CopyFrom(*pFrom);
    }
}
