#pragma once
// CBone: one physics bone of the model's skeleton, a capsule from a start point to an end
// point with a radius and a mass. Nodes with spines make bones during the skeleton build
// (CNode::BuildBones) and keep them in their own records; a bone's child list points into the
// records of other nodes, so a node reserves its bone list in full before adding any bone and
// never grows it during the build. Ids follow tree order (depth first, a node's own bones
// before its children's): the serial build takes them from one counter as it walks; the split
// build (below) gives each subtree the range that walk would have given it.
#include <cstdint>
#include <vector>

class CNode;
class LumMasterXMLInterface;
struct LumVector3;

class CBone
{
public:
    // Own mass plus the masses of every descendant, stored in MassWithChildren; answers it.
    float SumMassWithChildren();
    // NumChildren := the number of descendants; answers NumChildren + 1.
    int CountDescendants();
    // Depth := nDepth, the children get nDepth + 1.
    void SetDepth(int nDepth);
    // Appends a "Bone" element (attribute "ID"; ParentID, Radius, Mass, MassWithChildren,
    // Depth, NumChildren, Breakable; then "Start" and "End" with X, Y, Z) and returns to the
    // element that was current.
    void WriteXml(LumMasterXMLInterface& xml) const;
    // Start := a, End := b.
    void SetEnds(const LumVector3& a, const LumVector3& b);

    // The id counter of the skeleton build, one per thread: the build sets it to 1 (the root
    // keeps 0); every new bone takes the counter's value and advances it.
    static void ResetIdCounter(int32_t nNext);
    static int32_t TakeNextId();

    // The skeleton build: root := a bone with ID 0 and no children, the counter set to 1, the
    // root node's CNode::BuildBones with the root bone, then the masses, counts and depths
    // from the root. A null node leaves just the root bone.
    static void BuildSkeleton(CNode* pRootNode, CBone& root, double dModelScale, bool bGrassWind);

    // A subtree the split build numbers on a worker: its root node and the ids its nodes take.
    struct SSubtree
    {
        CNode* m_pNode = nullptr;
        int32_t m_nIds = 0;
    };
    // The same skeleton, with the subtrees (disjoint, none an ancestor of another) built on all
    // threads: the walk from the root node defers each subtree it reaches (DefersSubtree) and
    // moves the counter past its ids; then every subtree is built on its own thread from its
    // first id, hung on a stand-in of its parent bone whose children are put back in their
    // place afterwards, so that ids, links, masses, counts and depths come out as the serial
    // build gives them. False when a subtree took another count of ids than it was given, or
    // ran out of memory: the skeleton is then unusable and must be built again serially from
    // nodes that shape their bones again.
    static bool BuildSkeletonSplit(CNode* pRootNode, CBone& root, double dModelScale, bool bGrassWind,
                                   const std::vector<SSubtree>& vSubtrees);
    // Called by BuildBones before anything else: true when a split build defers the node's
    // subtree (it then does nothing more). Always false outside a split build's first walk.
    static bool DefersSubtree(CNode& node, CBone* pParentBone);

    int32_t m_nId = 0;
    int32_t m_nParentId = 0;
    float m_afStart[3] = {0.0f, 0.0f, 0.0f};
    float m_afEnd[3] = {0.0f, 0.0f, 0.0f};
    float m_fRadius = 0.0f;
    float m_fMass = 0.0f;
    float m_fMassWithChildren = 0.0f;
    int32_t m_nDepth = 0;
    int32_t m_nNumChildren = 0;
    bool m_bBreakable = false;
    // Normalised position along the owner's spine of the bone's first spine vertex.
    float m_fStartPosition = 0.0f;
    // Not owned.
    std::vector<CBone*> m_vChildren;
};
