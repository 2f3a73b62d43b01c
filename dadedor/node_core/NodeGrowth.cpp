/*
 * Supplies the growth and season defaults and the helpers that ask a node's kind for its answers.
 * The helpers taking a node reference go through GrowthOrNone, so a kind without the capability
 * answers as a node that does not grow; GrowthOf instead returns null, which lets a caller tell
 * the two apart.
 */
#include "dadedor/node_core/NodeGrowth.h"

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeKind.h"

void CNodeGrowth::GetGrowthState(const CNode&, SNodeGrowthState& state) const
{
    state = SNodeGrowthState();
}

void CNodeGrowth::GetGrowthWindWeights(const CNode&, float afWeights[4], uint8_t aucSet[4]) const
{
    for (int i = 0; i < 4; ++i)
    {
        // Both arrays are written in full, so the caller need not initialise them.
        afWeights[i] = 0.0f;
        aucSet[i] = 0;
    }
}

void CNodeGrowth::EvaluateSeason(const CNode&, float& fSeason, bool& bDropped) const
{
    fSeason = 0.0f;
    bDropped = false;
}

namespace {
const CNodeGrowth kNoGrowth{};

const CNodeGrowth& GrowthOrNone(const CNode& node)
{
    const CNodeGrowth* pGrowth = node.GetKind().m_pGrowth;
    return pGrowth != nullptr ? *pGrowth : kNoGrowth;
}
} // namespace

const CNodeGrowth* GrowthOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pGrowth : nullptr;
}

void GrowthStateOf(const CNode& node, SNodeGrowthState& state)
{
    GrowthOrNone(node).GetGrowthState(node, state);
}

void GrowthWindWeightsOf(const CNode& node, float afWeights[4], uint8_t aucSet[4])
{
    GrowthOrNone(node).GetGrowthWindWeights(node, afWeights, aucSet);
}

float GrowthTimeAt(const CNode& node, float fLength)
{
    return GrowthOrNone(node).GetGrowthTimeAt(node, fLength);
}

void SeasonOf(const CNode& node, float& fSeason, bool& bDropped)
{
    GrowthOrNone(node).EvaluateSeason(node, fSeason, bDropped);
}
