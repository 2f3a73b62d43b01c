#pragma once
// What a child asks of its parent for its wind (SNodeKind::m_pWind): the wind parameters and
// the wind lock at its start, the colour there (children take it into their vertex colours,
// which a wind type reads) and the wind level the parent sits on. A node of a kind without it
// answers as the defaults below say; the helpers at the end ask the kind or take the default.
//
// Threads: the objects keep no state; each call has the threads of the node call it makes.
#include <array>
#include <cstdint>

#include "dadedor/node_core/NodeForwarding.h"

class CNode;
struct LumVector3;

class CNodeWind
{
public:
    virtual ~CNodeWind() = default;

    // Twelve floats a child at fPosition along the node (or at its anchor) reads for its wind;
    // by default the node's own inherited ones (CNode::GetInheritedWindParameters).
    virtual void GetWindParameters(const CNode& node, std::array<float, 12>& afOut, float fPosition,
                                   int nAnchorIndex, bool& bFlag) const;
    // The wind lock a child asks at its anchor: the point its wind turns about, with bWithWeight
    // the wind weight there, and a packed direction word. By default the outputs stay as the
    // caller set them.
    virtual void GetWindReference(const CNode& node, int nAnchorIndex, bool bWithWeight, LumVector3& vecPoint,
                                  float& fWeight, uint32_t& uiWord) const
    {
    }
    // The node's colour (0..1 per channel) where a child attaches: at fPosition along it, or at
    // a mesh anchor. (0, 0, 0) by default.
    virtual void GetAnchorColor(const CNode& node, float afColor[3], float fPosition, int nAnchorIndex,
                                bool bAttachMode, const LumVector3& vecPoint) const;
    // The wind level the node sits on; -1 (none) by default.
    virtual int GetWindLevel(const CNode& node) const { return -1; }
};

// The wind of a node's kind; null for a null node or a kind without it.
const CNodeWind* WindOf(const CNode* pNode);
// The kind's answers, or the defaults above for a kind without the capability.
void WindParametersAt(const CNode& node, std::array<float, 12>& afOut, float fPosition, int nAnchorIndex,
                      bool& bFlag);
void WindReferenceAt(const CNode& node, int nAnchorIndex, bool bWithWeight, LumVector3& vecPoint, float& fWeight,
                     uint32_t& uiWord);
void AnchorColorAt(const CNode& node, float afColor[3], float fPosition, int nAnchorIndex, bool bAttachMode,
                   const LumVector3& vecPoint);
int WindLevelOf(const CNode& node);

// The wind of a kind whose node class TNode answers with public members of the interface's
// names (NodeForwarding.h); a question TNode has no member for takes the default.
template <class TNode>
class TNodeWind : public CNodeWind
{
    static TNode& N(CNode& node) { return static_cast<TNode&>(node); }
    static const TNode& N(const CNode& node) { return static_cast<const TNode&>(node); }

public:
#define SYLVA_FORWARD(R, Name, Node, ...) SYLVA_FORWARD_TO_KIND(R, CNodeWind, Name, Name, Node, ##__VA_ARGS__)
    void GetWindParameters(const CNode& node, std::array<float, 12>& afOut, float fPosition, int nAnchorIndex,
                           bool& bFlag) const override
    {
        SYLVA_FORWARD(void, GetWindParameters, node, afOut, fPosition, nAnchorIndex, bFlag)
    }
    void GetWindReference(const CNode& node, int nAnchorIndex, bool bWithWeight, LumVector3& vecPoint, float& fWeight,
                          uint32_t& uiWord) const override
    {
        SYLVA_FORWARD(void, GetWindReference, node, nAnchorIndex, bWithWeight, vecPoint, fWeight, uiWord)
    }
    void GetAnchorColor(const CNode& node, float afColor[3], float fPosition, int nAnchorIndex, bool bAttachMode,
                        const LumVector3& vecPoint) const override
    {
        SYLVA_FORWARD(void, GetAnchorColor, node, afColor, fPosition, nAnchorIndex, bAttachMode, vecPoint)
    }
    int GetWindLevel(const CNode& node) const override { SYLVA_FORWARD(int, GetWindLevel, node) }
#undef SYLVA_FORWARD
};
