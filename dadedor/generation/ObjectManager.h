#pragma once
// The object manager: the free functions through which all code creates the model's
// generators, links and forces and deletes a node with its whole subtree. Each creating
// function puts the new object at the end of the model's list of its kind and brings the
// model's dependent state up to date; none records the creation for undo (the caller does).
// The functions hold no state. Creation runs on the GUI thread; see DeleteNodeDescendants for
// the deletion.
#include <cstdint>

class CCollisionObject;
class CForceObject;
class CGenerator;
class CLink;
class CNode;
class CTreeModel;

namespace ObjectManager {

// A generator for the template, appended to the model's list, with a force group per force of
// the model and the asset choices of the library. The model must be given (asserted); null
// when no generator results.
CGenerator* CreateGenerator(CTreeModel* pModel, CNode* pTemplate);
// As CreateGenerator, for the reader of a whole model file: only the new generator takes the
// asset choices, and the model's own state is left to the reader, which refreshes every
// generator's choices once all are read (without that, reading n generators refreshes them
// n^2 / 2 times).
CGenerator* CreateGeneratorForRead(CTreeModel* pModel, CNode* pTemplate);
// A link from source to target (either may be null), appended to the model's list. The
// source's nodes are marked changed. Every link already into the target is recorded for undo
// and deleted, so that a generator is the target of at most one link; when the user refuses
// that deletion the new link is not made and null is returned. A hand-drawn target becomes
// the source's one hand-drawn child.
CLink* CreateLink(CTreeModel* pModel, CGenerator* pSource, CGenerator* pTarget);
// A force of the type ("Force:Type", 0-10), named uniquely from "Force" and appended.
CForceObject* CreateForce(CTreeModel* pModel, int32_t nForceType);
// A collision sphere (radius 5) named uniquely from "Collision", appended to the model's list.
CCollisionObject* CreateCollisionObject(CTreeModel* pModel);

// Deletes the node's whole subtree and then the node. Each child is detached, its subtree
// collected in pre-order and destroyed last collected first (every node is taken out of its
// generator before it goes). bRemoveFromGenerator also takes the node itself out of its
// generator's lists; bKeepParentEntry is for callers that remove the node's entry from its
// parent's child list themselves. Reached from compute threads inside the node children
// step's critical section.
void DeleteNodeDescendants(CNode* pNode, bool bRemoveFromGenerator, bool bKeepParentEntry);

} // namespace ObjectManager
