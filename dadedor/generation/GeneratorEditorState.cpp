// The generator's state for the generation editor: its box's animated position, collapsing
// of the boxes below it, fading, its icon and its wind-level badge. The walks below the
// generator visit each generator once, so a loop in a graph read from a file ends.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Collapses or expands the generators of vPending and below; setSeen holds those not to visit
// (a loop in a graph read from a file then ends). An expanded generator that is itself
// collapsed keeps its own children hidden.
void CollapseWalk(const CTreeModel* pModel, std::vector<CGenerator*> vPending, std::unordered_set<const CGenerator*>& setSeen,
                  bool bCollapse, const LumVector2& position)
{
    std::reverse(vPending.begin(), vPending.end());
    while (!vPending.empty())
    {
        CGenerator* pGenerator = vPending.back();
        vPending.pop_back();
        if (bCollapse)
        {
            if (!pGenerator->m_bHiddenByCollapse)
                pGenerator->m_eFadePolicy = CGenerator::FADE_OUT;
            pGenerator->m_bHiddenByCollapse = true;
            pGenerator->SetEditorPosition(position, false);
        }
        else
        {
            if (pGenerator->m_bHiddenByCollapse)
                pGenerator->m_eFadePolicy = CGenerator::FADE_IN;
            pGenerator->m_bHiddenByCollapse = false;
            pGenerator->SetEditorPosition(position, true);
            if (pGenerator->m_bCollapsed)
                continue;
        }
        std::vector<CGenerator*> vChildren;
        if (pModel != nullptr)
            pModel->GetChildGenerators(pGenerator, vChildren);
        for (auto it = vChildren.rbegin(); it != vChildren.rend(); ++it)
            if (setSeen.insert(*it).second)
                vPending.push_back(*it);
    }
}

} // namespace

void CGenerator::BuildIcon()
{
    if (m_pTemplate == nullptr)
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s']No template node, computing for this generator "
                                "disabled.\n",
                                GetName().c_str());
        return;
    }
    m_pTemplate->BindGeneratorIcon();
}

std::array<int32_t, 4> CGenerator::GetEditorPosition() const
{
    return {m_aEditorBox[0], m_aEditorBox[1], m_aEditorBox[2], m_aEditorBox[3]};
}

LumVector2 CGenerator::InterpolateEditorPosition(float t)
{
    float* pTarget = &m_afEditorPositions[0];
    float* pStart = &m_afEditorPositions[2];
    float* pCurrent = &m_afEditorPositions[4];
    for (int i = 0; i < 2; ++i)
        pCurrent[i] = pStart[i] + (pTarget[i] - pStart[i]) * t;
    return {pCurrent[0], pCurrent[1]};
}

LumVector2 CGenerator::GetEditorTarget() const
{
    return {m_afEditorPositions[0], m_afEditorPositions[1]};
}

void CGenerator::SetEditorPosition(const LumVector2& position, bool bImmediate)
{
    if (bImmediate)
    {
        m_afEditorPositions[4] = position.x;
        m_afEditorPositions[5] = position.y;
    }
    m_afEditorPositions[2] = m_afEditorPositions[4];
    m_afEditorPositions[3] = m_afEditorPositions[5];
    m_afEditorPositions[0] = position.x;
    m_afEditorPositions[1] = position.y;
}

float CGenerator::GetFadeFactor(float t)
{
    switch (m_eFadePolicy)
    {
    case FADE_NONE:
        return 1.0f;
    case FADE_IN:
        if (t < 1.0f)
            return 1.0f - std::pow(1.0f - t, 1.5f);
        m_eFadePolicy = FADE_NONE;
        return 1.0f;
    case FADE_GONE:
        return 0.0f;
    case FADE_OUT:
        if (t < 1.0f)
            return std::pow(1.0f - t, 1.5f);
        m_eFadePolicy = FADE_GONE;
        return 0.0f;
    default:
        LumSysApp::PrintMessage("<error>INTERNAL ERROR:  Invalid fade policy for %s.\n", GetName().c_str());
        return 1.0f;
    }
}

void CGenerator::ToggleCollapsed(float t)
{
    if (m_pModel == nullptr)
        return;
    std::vector<CGenerator*> vChildren;
    m_pModel->GetChildGenerators(this, vChildren);
    if (vChildren.empty())
        return;
    m_bCollapsed = !m_bCollapsed;
    std::unordered_set<const CGenerator*> setSeen{this};
    std::vector<CGenerator*> vStart;
    for (CGenerator* pChild : vChildren)
        if (setSeen.insert(pChild).second)
            vStart.push_back(pChild);
    CollapseWalk(m_pModel, vStart, setSeen, m_bCollapsed, InterpolateEditorPosition(t));
}

void CGenerator::CollapseSubtree(bool bCollapse, const LumVector2& position, float)
{
    std::unordered_set<const CGenerator*> setSeen{this};
    CollapseWalk(m_pModel, {this}, setSeen, bCollapse, position);
}

void CGenerator::SyncCollapsedDescendants(float t)
{
    if (m_pModel == nullptr)
        return;
    // This generator and everything below it, ancestors before their descendants, so that a
    // collapsed box inside a collapsed one gathers its own subtree last.
    std::vector<CGenerator*> vWalk{this};
    m_pModel->GetDescendantGenerators(this, vWalk);
    for (CGenerator* pGenerator : vWalk)
    {
        if (!pGenerator->m_bCollapsed)
            continue;
        const LumVector2 position = pGenerator->InterpolateEditorPosition(t);
        std::vector<CGenerator*> vDescendants;
        m_pModel->GetDescendantGenerators(pGenerator, vDescendants);
        for (CGenerator* pDescendant : vDescendants)
            pDescendant->SetEditorPosition(position, false);
    }
}

int CGenerator::GetEditorBadge() const
{
    for (CNode* pNode : m_vNodes)
    {
        if (pNode != nullptr && IsSelectableForEdit(*pNode, true))
            return WindLevelOf(*pNode);
    }
    return 0;
}
