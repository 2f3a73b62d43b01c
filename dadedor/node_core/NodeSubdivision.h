#pragma once
// A kind whose nodes take part in subdivision around a cage (SNodeKind::m_pSubdivision): the
// cage node their sources register with (CNodeCage::AddSource), and what children read of a
// subdivided parent. Null for a kind outside subdivision.
//
// Threads: the object keeps no state; each call has the threads of the node call it makes.
class CNode;

class CNodeSubdivision
{
public:
    virtual ~CNodeSubdivision() = default;

    // The cage node the node's sources register with; null for none.
    virtual CNode* GetCageNode(const CNode& node) const { return nullptr; }
    // Whether the node's surface is a subdivision skin the cage builds (children cut into it).
    virtual bool HasSubdivisionSkin(const CNode& node) const { return false; }
    // Whether the node failed to attach to its cage: its own children stay off.
    virtual bool HasFailedCageAttach(const CNode& node) const { return false; }
};

// The subdivision of a node's kind; null for a null node or a kind without it.
const CNodeSubdivision* SubdivisionOf(const CNode* pNode);
// The cage node the node's sources register with: a cage node is its own, other nodes answer
// through their kind; null for a null node or none.
CNode* CageNodeOf(const CNode* pNode);
// The kind's answers; false for a null node or a kind without subdivision.
bool HasSubdivisionSkin(const CNode* pNode);
bool IsCageAttachFailed(const CNode* pNode);
