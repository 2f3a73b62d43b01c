#pragma once
// The choice columns and property states of a kind (SNodeKind::m_pColumns): a node's own
// override of a material record's geometry or mesh choice, and the states its properties take
// by its values. Null for a kind without overrides or states of its own.
//
// Threads: the object keeps no state; each call has the threads of the node call it makes.
#include <cstdint>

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

// The columns of a kind whose node class TNode has SetColumnOverride(int, int32_t) and
// GetColumnOverride(int).
template <class TNode>
class TNodeColumns : public CNodeColumns
{
public:
    void SetOverride(CNode& node, int nIndex, int32_t nValue) const override
    {
        static_cast<TNode&>(node).SetColumnOverride(nIndex, nValue);
    }
    int32_t GetOverride(const CNode& node, int nIndex) const override
    {
        return static_cast<const TNode&>(node).GetColumnOverride(nIndex);
    }
};

// The columns of the node's kind; null for a null node or a kind without them.
const CNodeColumns* ColumnsOf(const CNode* pNode);
