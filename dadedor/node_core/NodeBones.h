#pragma once
// The skeleton of a kind whose nodes carry bones (SNodeKind::m_pBones): the skeleton build
// (CNode::BuildBones) hands such a node to its kind, children and exports bind to the bone ids
// it answers, and the bend-weighted placement reads the bends of its spine. A node of a kind
// without it passes the parent bone on to its children and answers its parent's bone.
//
// Threads: the objects keep no state; each call has the threads of the node call it makes.
#include <cstdint>
#include <utility>
#include <vector>

#include "dadedor/node_core/NodeForwarding.h"

class CBone;
class CNode;

class CNodeBones
{
public:
    virtual ~CNodeBones() = default;

    // The node's own skeleton build: its bones hung on pParentBone, then the children's builds
    // (CNode::PassBonesOn hangs them on pParentBone). A kind whose PrepareBones sets the
    // prepared state first asks CBone::DefersSubtree (the split build defers subtrees only when
    // every node of such a kind is prepared).
    virtual void BuildBones(CNode& node, CBone* pParentBone, double dModelScale, bool bGrassWind) const;
    // The part of BuildBones that reads only the node, done ahead of the skeleton build for many
    // nodes at once on compute threads: sets the node's prepared state, which the skeleton build
    // clears again, and the count of ids its own BuildBones will take. Nothing by default.
    virtual void PrepareBones(CNode& node) const {}
    // The id of the bone that carries a point at a normalised position along the node; by
    // default the parent's bone at the node's own start (ParentBoneId).
    virtual int GetBoneIdAt(const CNode& node, float fPosition, uint32_t uiSeedId) const;
    // The bends of the node's spine as (position 0..1, angle in degrees) from base to tip; empty
    // by default (no spine to bend).
    virtual void GetBendSamples(const CNode& node, std::vector<std::pair<float, float>>& vSamples) const {}
};

// The bones of a node's kind; null for a null node or a kind without bones.
const CNodeBones* BonesOf(const CNode* pNode);
// The bone id at a position along the node: its kind's answer, else ParentBoneId.
int BoneIdAt(const CNode& node, float fPosition, uint32_t uiSeedId);
// The parent's bone id at the node's own start and seed id; 0 at a root.
int ParentBoneId(const CNode& node);

// The bones of a kind whose node class TNode answers with public members of the interface's
// names (NodeForwarding.h); a question TNode has no member for takes the default.
template <class TNode>
class TNodeBones : public CNodeBones
{
    static TNode& N(CNode& node) { return static_cast<TNode&>(node); }
    static const TNode& N(const CNode& node) { return static_cast<const TNode&>(node); }

public:
#define SYLVA_FORWARD(R, Name, Node, ...) SYLVA_FORWARD_TO_KIND(R, CNodeBones, Name, Name, Node, ##__VA_ARGS__)
    void BuildBones(CNode& node, CBone* pParentBone, double dModelScale, bool bGrassWind) const override
    {
        SYLVA_FORWARD(void, BuildBones, node, pParentBone, dModelScale, bGrassWind)
    }
    void PrepareBones(CNode& node) const override { SYLVA_FORWARD(void, PrepareBones, node) }
    int GetBoneIdAt(const CNode& node, float fPosition, uint32_t uiSeedId) const override
    {
        SYLVA_FORWARD(int, GetBoneIdAt, node, fPosition, uiSeedId)
    }
    void GetBendSamples(const CNode& node, std::vector<std::pair<float, float>>& vSamples) const override
    {
        SYLVA_FORWARD(void, GetBendSamples, node, vSamples)
    }
#undef SYLVA_FORWARD
};
