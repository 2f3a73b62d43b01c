#pragma once
// A kind whose nodes keep something of their own in step when the model changes what every
// node has (SNodeKind::m_pChanges): the node's generator, the scale of its offsets, the
// library's masks. CNode does the shared part and then calls the kind's.
//
// Threads: GUI thread, as the CNode calls that make them.
#include <string>

class CGenerator;
class CNode;

class CNodeChanges
{
public:
    virtual ~CNodeChanges() = default;

    // The node's generator was set (CNode::SetGenerator).
    virtual void OnGeneratorSet(CNode& node, CGenerator* pGenerator) const {}
    // The node's own sizes scale by the factor, before its offset edits do
    // (CNode::ApplyEditedValueGroups).
    virtual void ScaleValues(CNode& node, float fFactor, const std::string& undoText) const {}
    // The library's masks changed: drops what the node keeps of them.
    virtual void OnMasksChanged(CNode& node) const {}
};

// The change hooks of a node's kind; null for a null node or a kind without them.
const CNodeChanges* ChangesOf(const CNode* pNode);
