#pragma once
// What a kind with handles of its own answers (SNodeKind::m_pHandles; null for a kind without):
// the property manipulator's handles of its nodes, whether they take part in an edit, and the
// buttons of its generators' tables. The object keeps no state; each call has the threads of
// the node call it makes (the GUI thread for all of these).
#include <vector>

#include "dadedor/node_core/NodeForwarding.h"
#include "dadedor/node_core/PropertyHandle.h"

class CNode;
class LumProperty;
using NodePropertyTable = std::vector<LumProperty*>;

class CNodeHandles
{
public:
    virtual ~CNodeHandles() = default;

    // Grows the list by the node's handles after its first handle index (CNode::AddManipulators
    // set it to the list's size) and fills them; may set the index to -1 for a node without.
    virtual void AddManipulators(CNode& node, std::vector<SPropertyHandle>& vHandles) const {}
    // Fills the node's records of the list again from its first handle index.
    virtual void FillManipulators(CNode& node, std::vector<SPropertyHandle>& vHandles) const {}
    // 0 or 2 let the property manipulator build handles for the node; any other answer makes it
    // drop its targets. The node core refuses (3).
    virtual int GetPropertyHandleMode(const CNode& node) const { return 3; }
    // Whether the node takes part in an edit: by default placed, with a skin, neither deleted,
    // suppressed nor hidden, nor its generator hidden; with the flag its ancestors too.
    virtual bool IsSelectableForEdit(const CNode& node, bool bIncludeAncestors) const;
    // A button of the generator's table was pressed; asked of the generator's first node.
    virtual void OnPropertyButton(CNode& node, LumProperty* pProperty, NodePropertyTable& vTable) const {}
};

// The handles of a node's kind; null for a null node or a kind without them.
const CNodeHandles* HandlesOf(const CNode* pNode);
// The kind's handles, or the node core's answers for a kind without them.
const CNodeHandles& HandlesOrDefault(const CNode& node);

inline bool IsSelectableForEdit(const CNode& node, bool bIncludeAncestors)
{
    return HandlesOrDefault(node).IsSelectableForEdit(node, bIncludeAncestors);
}

// The handles of a kind whose node class TNode answers with public members of the interface's
// names (NodeForwarding.h), its AppendHandles(vHandles) adding its manipulators; a question TNode
// has no member for takes the default. The manipulator's mode is TMode.
// A kind's forwarder: `const TNodeHandles<CMyNode> kHandles{};`, `.m_pHandles = &kHandles`.
template <class TNode, int TMode = 3>
class TNodeHandles : public CNodeHandles
{
    static TNode& N(CNode& node) { return static_cast<TNode&>(node); }
    static const TNode& N(const CNode& node) { return static_cast<const TNode&>(node); }

public:
#define SYLVA_FORWARD(R, Name, KindName, Node, ...) \
    SYLVA_FORWARD_TO_KIND(R, CNodeHandles, Name, KindName, Node, ##__VA_ARGS__)
    void AddManipulators(CNode& node, std::vector<SPropertyHandle>& vHandles) const override
    {
        SYLVA_FORWARD(void, AddManipulators, AppendHandles, node, vHandles)
    }
    void FillManipulators(CNode& node, std::vector<SPropertyHandle>& vHandles) const override
    {
        SYLVA_FORWARD(void, FillManipulators, FillManipulators, node, vHandles)
    }
    int GetPropertyHandleMode(const CNode&) const override { return TMode; }
    bool IsSelectableForEdit(const CNode& node, bool bIncludeAncestors) const override
    {
        SYLVA_FORWARD(bool, IsSelectableForEdit, IsSelectableForEdit, node, bIncludeAncestors)
    }
    void OnPropertyButton(CNode& node, LumProperty* pProperty, NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(void, OnPropertyButton, OnPropertyButton, node, pProperty, vTable)
    }
#undef SYLVA_FORWARD
};
