#pragma once
// What the model's collision passes ask of a kind's nodes (SNodeKind::m_pCollisionPass): the
// leaf collision pass over a generator's nodes (NODE_KIND_COLLISION_PASS kinds) and the branch
// faces its solve tests, proxy culling (NODE_KIND_COLLIDER kinds: weight, radius, active), the
// culled state both set, and putting back what the leaf spreading moved. A node of a kind
// without it takes the defaults below (CollisionPassOrDefault answers them).
//
// Threads: the objects keep no state; the passes call them on the GUI or the collision thread.
#include <vector>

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

// The leaf collision pass of a kind whose node class TNode has ApplyCollisionPass(void*, bool).
template <class TNode>
class TNodeCollisionPass : public CNodeCollisionPass
{
public:
    void ApplyCollisionPass(CNode& node, void* pPassData, bool bFlag) const override
    {
        static_cast<TNode&>(node).ApplyCollisionPass(pPassData, bFlag);
    }
};

// TNodeCollisionPass of a leaf kind whose pass culls its nodes through TNode::SetCulled(bool).
template <class TNode>
class TNodeLeafCollision : public TNodeCollisionPass<TNode>
{
public:
    void SetCulled(CNode& node, bool bCulled) const override { static_cast<TNode&>(node).SetCulled(bCulled); }
};
