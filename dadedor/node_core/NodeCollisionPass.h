#pragma once
// What the model's collision passes ask of a kind's nodes (SNodeKind::m_pCollisionPass): the
// leaf collision pass over a generator's nodes (NODE_KIND_COLLISION_PASS kinds) and the branch
// faces its solve tests, proxy culling (NODE_KIND_COLLIDER kinds: weight, radius, active), the
// culled state both set, and putting back what the leaf spreading moved. A node of a kind
// without it takes the defaults below (CollisionPassOrDefault answers them).
//
// Threads: the objects keep no state; the passes call them on the GUI or the collision thread.
#include <vector>

#include "dadedor/node_core/NodeForwarding.h"

class CNode;
struct SBranchCollisionChunk;

class CNodeCollisionPass
{
public:
    virtual ~CNodeCollisionPass() = default;

    // Sets or clears the node's culled state; nothing by default (the node is never culled).
    virtual void SetCulled(CNode& node, bool bCulled) const {}
    // Proxy culling: the weight that orders the candidates (heaviest kept first) and the radius
    // two kept nodes may not overlap within; 0 by default.
    virtual float GetCollisionWeight(const CNode& node) const { return 0.0f; }
    virtual float GetCollisionRadius(const CNode& node) const { return 0.0f; }
    // Whether proxy culling considers the node; true by default.
    virtual bool IsActive(const CNode& node) const { return true; }
    // Puts back the position the leaf spreading moved; nothing by default.
    virtual void RestorePosition(CNode& node) const {}
    // The leaf collision pass over the node: pPassData is the pass's map, bFlag the pass's own
    // (restore, parallel). Nothing by default.
    virtual void ApplyCollisionPass(CNode& node, void* pPassData, bool bFlag) const {}
    // The solve's branch test: appends runs of the node's skin faces; nothing by default.
    virtual void AddBranchCollisionChunks(CNode& node, std::vector<SBranchCollisionChunk>& vChunks) const {}
    // A solve removed the node or its leaves: by default the node notes it in its placement
    // flags (CNode::NoteCollisionChanged).
    virtual void MarkCollisionChanged(CNode& node) const;
};

// The collision pass of a node's kind; null for a null node or a kind without it.
const CNodeCollisionPass* CollisionPassOf(const CNode* pNode);
// The kind's, or one that answers the defaults above.
const CNodeCollisionPass& CollisionPassOrDefault(const CNode& node);

// The collision pass of a kind whose node class TNode answers with public members of the
// interface's names (NodeForwarding.h); a question TNode has no member for takes the default.
template <class TNode>
class TNodeCollisionPass : public CNodeCollisionPass
{
    static TNode& N(CNode& node) { return static_cast<TNode&>(node); }
    static const TNode& N(const CNode& node) { return static_cast<const TNode&>(node); }

public:
#define SYLVA_FORWARD(R, Name, Node, ...) \
    SYLVA_FORWARD_TO_KIND(R, CNodeCollisionPass, Name, Name, Node, ##__VA_ARGS__)
    void SetCulled(CNode& node, bool bCulled) const override { SYLVA_FORWARD(void, SetCulled, node, bCulled) }
    float GetCollisionWeight(const CNode& node) const override { SYLVA_FORWARD(float, GetCollisionWeight, node) }
    float GetCollisionRadius(const CNode& node) const override { SYLVA_FORWARD(float, GetCollisionRadius, node) }
    bool IsActive(const CNode& node) const override { SYLVA_FORWARD(bool, IsActive, node) }
    void RestorePosition(CNode& node) const override { SYLVA_FORWARD(void, RestorePosition, node) }
    void ApplyCollisionPass(CNode& node, void* pPassData, bool bFlag) const override
    {
        SYLVA_FORWARD(void, ApplyCollisionPass, node, pPassData, bFlag)
    }
    void AddBranchCollisionChunks(CNode& node, std::vector<SBranchCollisionChunk>& vChunks) const override
    {
        SYLVA_FORWARD(void, AddBranchCollisionChunks, node, vChunks)
    }
    void MarkCollisionChanged(CNode& node) const override { SYLVA_FORWARD(void, MarkCollisionChanged, node) }
#undef SYLVA_FORWARD
};
