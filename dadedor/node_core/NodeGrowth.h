#pragma once
// The growth animation and the seasons of a kind (SNodeKind::m_pGrowth): the growth pass's
// step, what a child asks of its growing parent, and the season value a node takes. A node of a
// kind without it does not grow: the helpers at the end answer the defaults below for it.
//
// Threads: the objects keep no state; each call has the threads of the node call it makes (the
// growth pass steps the nodes of one level at once).
#include <cstdint>

#include "dadedor/node_core/NodeForwarding.h"

class CNode;
struct SNodeGrowthState;

class CNodeGrowth
{
public:
    virtual ~CNodeGrowth() = default;

    // The growth pass's step of the node for the current frame (parents before children).
    // Nothing by default.
    virtual void ComputeGrowth(CNode& node) const {}
    // The growth state the node reports to its children; that of a node that does not grow by
    // default.
    virtual void GetGrowthState(const CNode& node, SNodeGrowthState& state) const;
    // The four wind-level weights and their set flags of the node's growth; zeros by default.
    virtual void GetGrowthWindWeights(const CNode& node, float afWeights[4], uint8_t aucSet[4]) const;
    // The growth time at which the node's growth reaches the length along it; -1 (never) by
    // default.
    virtual float GetGrowthTimeAt(const CNode& node, float fLength) const { return -1.0f; }
    // The node's season value and whether the season drops it; 0 and kept by default.
    virtual void EvaluateSeason(const CNode& node, float& fSeason, bool& bDropped) const;
};

// The growth of a node's kind; null for a null node or a kind without it.
const CNodeGrowth* GrowthOf(const CNode* pNode);
// The kind's answers, or the defaults above for a kind without the capability.
void GrowthStateOf(const CNode& node, SNodeGrowthState& state);
void GrowthWindWeightsOf(const CNode& node, float afWeights[4], uint8_t aucSet[4]);
float GrowthTimeAt(const CNode& node, float fLength);
void SeasonOf(const CNode& node, float& fSeason, bool& bDropped);

// The growth of a kind whose node class TNode answers with public members of the interface's
// names (NodeForwarding.h); a question TNode has no member for takes the default.
template <class TNode>
class TNodeGrowth : public CNodeGrowth
{
    static TNode& N(CNode& node) { return static_cast<TNode&>(node); }
    static const TNode& N(const CNode& node) { return static_cast<const TNode&>(node); }

public:
#define SYLVA_FORWARD(R, Name, Node, ...) SYLVA_FORWARD_TO_KIND(R, CNodeGrowth, Name, Name, Node, ##__VA_ARGS__)
    void ComputeGrowth(CNode& node) const override { SYLVA_FORWARD(void, ComputeGrowth, node) }
    void GetGrowthState(const CNode& node, SNodeGrowthState& state) const override
    {
        SYLVA_FORWARD(void, GetGrowthState, node, state)
    }
    void GetGrowthWindWeights(const CNode& node, float afWeights[4], uint8_t aucSet[4]) const override
    {
        SYLVA_FORWARD(void, GetGrowthWindWeights, node, afWeights, aucSet)
    }
    float GetGrowthTimeAt(const CNode& node, float fLength) const override
    {
        SYLVA_FORWARD(float, GetGrowthTimeAt, node, fLength)
    }
    void EvaluateSeason(const CNode& node, float& fSeason, bool& bDropped) const override
    {
        SYLVA_FORWARD(void, EvaluateSeason, node, fSeason, bDropped)
    }
#undef SYLVA_FORWARD
};
