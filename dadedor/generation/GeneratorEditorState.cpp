// The generator's state for the generation editor: its box's animated position, collapsing
// of the boxes below it, fading, its icon and its wind-level badge.
#include <algorithm>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Every generator below pGenerator, each once, in the order of a depth-first walk.
void CollectDescendants(const CTreeModel& model, const CGenerator* pGenerator, std::vector<CGenerator*>& vOut)
{
    std::vector<CGenerator*> vChildren;
    model.GetChildGenerators(pGenerator, vChildren);
    for (CGenerator* pChild : vChildren)
    {
        if (pChild == nullptr || std::find(vOut.begin(), vOut.end(), pChild) != vOut.end())
            continue;
        vOut.push_back(pChild);
        CollectDescendants(model, pChild, vOut);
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
    const LumVector2 position = InterpolateEditorPosition(t);
    for (CGenerator* pChild : vChildren)
        pChild->CollapseSubtree(m_bCollapsed, position, t);
}

void CGenerator::CollapseSubtree(bool bCollapse, const LumVector2& position, float t)
{
    std::vector<CGenerator*> vChildren;
    if (m_pModel != nullptr)
        m_pModel->GetChildGenerators(this, vChildren);
    if (bCollapse)
    {
        if (!m_bHiddenByCollapse)
            m_eFadePolicy = FADE_OUT;
        m_bHiddenByCollapse = true;
        SetEditorPosition(position, false);
    }
    else
    {
        if (m_bHiddenByCollapse)
            m_eFadePolicy = FADE_IN;
        m_bHiddenByCollapse = false;
        SetEditorPosition(position, true);
        // A collapsed box keeps its own children hidden.
        if (m_bCollapsed)
            return;
    }
    for (CGenerator* pChild : vChildren)
    {
        if (pChild != this)
            pChild->CollapseSubtree(bCollapse, position, t);
    }
}

void CGenerator::SyncCollapsedDescendants(float t)
{
    if (m_pModel == nullptr)
        return;
    if (m_bCollapsed)
    {
        const LumVector2 position = InterpolateEditorPosition(t);
        std::vector<CGenerator*> vDescendants;
        CollectDescendants(*m_pModel, this, vDescendants);
        for (CGenerator* pDescendant : vDescendants)
            pDescendant->SetEditorPosition(position, false);
    }
    std::vector<CGenerator*> vChildren;
    m_pModel->GetChildGenerators(this, vChildren);
    for (CGenerator* pChild : vChildren)
    {
        if (pChild != this)
            pChild->SyncCollapsedDescendants(t);
    }
}

int CGenerator::GetEditorBadge() const
{
    for (CNode* pNode : m_vNodes)
    {
        if (pNode != nullptr && pNode->IsSelectableForEdit(true))
            return pNode->GetWindLevel();
    }
    return 0;
}
