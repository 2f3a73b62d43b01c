#pragma once
// The object manager: the module of free functions through which the model's objects are
// created and a node is deleted with its whole subtree.
class CNode;

namespace ObjectManager {

// Deletes the node's whole subtree and then the node. Each child is detached, its subtree
// collected in pre-order and destroyed last collected first (every node is taken out of its
// generator before it goes). bRemoveFromGenerator also takes the node itself out of its
// generator's lists; bKeepParentEntry is for callers that remove the node's entry from its
// parent's child list themselves. Reached from compute threads inside the node children
// step's critical section.
void DeleteNodeDescendants(CNode* pNode, bool bRemoveFromGenerator, bool bKeepParentEntry);

} // namespace ObjectManager
