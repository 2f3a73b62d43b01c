#pragma once
// What a kind asks of the model's compute (SNodeKind::m_pPasses): whether a re-placed parent
// dirties its subtree, whether its children are placed one at a time, whether it takes part in a
// pass of the level walk, and the collection meshes it reads. Null for a kind that takes every
// pass and reads no collection.
//
// Threads: the object keeps no state; each call has the threads of the node call it makes.
#include <cstdint>
#include <set>
#include <vector>

#include "dadedor/node_core/NodeForwarding.h"

class CNode;

class CNodePasses
{
public:
    virtual ~CNodePasses() = default;

    // Whether a re-placed parent marks the node's subtree geometry dirty.
    virtual bool PropagatesGeometryChange(const CNode& node) const { return false; }
    // Whether the node's children are placed one at a time, in order.
    virtual bool ComputesSequentially(const CNode& node) const { return false; }
    // Whether the node takes part in pass nPass (0 or 1) of the level walk (a node that still
    // waits for collection meshes sits out pass 0).
    virtual bool AcceptsPass(const CNode& node, int nPass) const { return true; }
    // Whether the next level step must run one node at a time for the collection ids (bEarly:
    // the compute right after the first one).
    virtual bool NeedsSequentialCollection(const CNode& node, bool bEarly, const std::set<int32_t>& setIds) const
    {
        return false;
    }
    // Appends the collection ids whose meshes the node reads.
    virtual void GetReadCollectionIds(const CNode& node, std::vector<int32_t>& vIds) const {}
};

// The passes of a kind whose node class TNode answers with public members of the interface's
// names (NodeForwarding.h); a question TNode has no member for takes the default.
template <class TNode>
class TNodePasses : public CNodePasses
{
    static TNode& N(CNode& node) { return static_cast<TNode&>(node); }
    static const TNode& N(const CNode& node) { return static_cast<const TNode&>(node); }

public:
#define SYLVA_FORWARD(R, Name, Node, ...) SYLVA_FORWARD_TO_KIND(R, CNodePasses, Name, Name, Node, ##__VA_ARGS__)
    bool PropagatesGeometryChange(const CNode& node) const override
    {
        SYLVA_FORWARD(bool, PropagatesGeometryChange, node)
    }
    bool ComputesSequentially(const CNode& node) const override { SYLVA_FORWARD(bool, ComputesSequentially, node) }
    bool AcceptsPass(const CNode& node, int nPass) const override { SYLVA_FORWARD(bool, AcceptsPass, node, nPass) }
    bool NeedsSequentialCollection(const CNode& node, bool bEarly, const std::set<int32_t>& setIds) const override
    {
        SYLVA_FORWARD(bool, NeedsSequentialCollection, node, bEarly, setIds)
    }
    void GetReadCollectionIds(const CNode& node, std::vector<int32_t>& vIds) const override
    {
        SYLVA_FORWARD(void, GetReadCollectionIds, node, vIds)
    }
#undef SYLVA_FORWARD
};

// The passes of the node's kind; null for a null node or a kind without them.
const CNodePasses* PassesOf(const CNode* pNode);
// The kind's answers for the node; false for a kind without passes.
bool PropagatesGeometryChange(const CNode& node);
bool ComputesSequentially(const CNode& node);
