#pragma once
// The choice columns and property states of a kind (SNodeKind::m_pColumns): a node's own
// override of a material record's geometry or mesh choice, and the states its properties take
// by its values. Null for a kind without overrides or states of its own.
//
// Threads: the object keeps no state; each call has the threads of the node call it makes.
#include <cstdint>

#include "dadedor/node_core/NodeForwarding.h"

class CNode;

class CNodeColumns
{
public:
    virtual ~CNodeColumns() = default;

    // Sets the node's override of choice column nIndex; 0 clears it.
    virtual void SetOverride(CNode& node, int nIndex, int32_t nValue) const {}
    // The node's override of choice column nIndex; 0 for none.
    virtual int32_t GetOverride(const CNode& node, int nIndex) const { return 0; }
    // Whether the generator shows seed slot nSlot (asked of the generator's template).
    virtual bool IsSeedVisible(const CNode& node, int nSlot) const { return true; }
    // Enables or disables the node's own properties by its values.
    virtual void UpdatePropertyStates(CNode& node) const {}
};

// The columns of a kind whose node class TNode answers with public members of the interface's
// names (NodeForwarding.h), its overrides being SetColumnOverride(nIndex, nValue) and
// GetColumnOverride(nIndex); a question TNode has no member for takes the default.
template <class TNode>
class TNodeColumns : public CNodeColumns
{
    static TNode& N(CNode& node) { return static_cast<TNode&>(node); }
    static const TNode& N(const CNode& node) { return static_cast<const TNode&>(node); }

public:
#define SYLVA_FORWARD(R, Name, KindName, Node, ...) \
    SYLVA_FORWARD_TO_KIND(R, CNodeColumns, Name, KindName, Node, ##__VA_ARGS__)
    void SetOverride(CNode& node, int nIndex, int32_t nValue) const override
    {
        SYLVA_FORWARD(void, SetOverride, SetColumnOverride, node, nIndex, nValue)
    }
    int32_t GetOverride(const CNode& node, int nIndex) const override
    {
        SYLVA_FORWARD(int32_t, GetOverride, GetColumnOverride, node, nIndex)
    }
    bool IsSeedVisible(const CNode& node, int nSlot) const override
    {
        SYLVA_FORWARD(bool, IsSeedVisible, IsSeedVisible, node, nSlot)
    }
    void UpdatePropertyStates(CNode& node) const override
    {
        SYLVA_FORWARD(void, UpdatePropertyStates, UpdatePropertyStates, node)
    }
#undef SYLVA_FORWARD
};

// The columns of the node's kind; null for a null node or a kind without them.
const CNodeColumns* ColumnsOf(const CNode* pNode);
