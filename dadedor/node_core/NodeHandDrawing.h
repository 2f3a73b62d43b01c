#pragma once
// What a kind whose nodes can be hand drawn answers (SNodeKind::m_pHandDrawing; null for a kind
// that cannot be): its part in making and clearing a node's hand-drawn record, the spine a
// stroke starts from, its stroke settings and its control-point objects. CNode keeps what all
// hand-drawn nodes share (HandDrawn.h, NodeHandDrawn.cpp). The object keeps no state; each call
// has the threads of the node call it makes.
#include <vector>

#include "dadedor/node_core/NodeForwarding.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CNode;
class LumProperty;
using NodePropertyTable = std::vector<LumProperty*>;

class CNodeHandDrawing
{
public:
    virtual ~CNodeHandDrawing() = default;

    // The roll a record's start frame takes before the node's frame.
    virtual LumMatrix3 GetRollFrame(const CNode& node) const { return LumMatrix3(); }
    // The kind's part of CNode::SetHandDrawn, before a record is made (bCreate) or cleared.
    virtual void SetHandDrawn(CNode& node, bool bCreate) const {}
    // The kind's part of CNode::ClearHandDrawn, after the record went; its answer is that call's.
    virtual bool ClearHandDrawn(CNode& node) const { return false; }
    // Appends the points of the spine a new record starts from.
    virtual void GetHandDrawnSpine(const CNode& node, std::vector<LumVector3>& vOut) const {}
    // Builds or refreshes the node's control-point objects and hands new ones to the model
    // (CTreeModel::AddControlPoint).
    virtual void CreateControlPoints(CNode& node) const {}
    // The end of a stroke drawn for the node.
    virtual void FinishDrawing(CNode& node) const {}
    // Moves the point to the middle of the parent's cross-section in the frame's XY plane;
    // false (point unchanged) when it finds none.
    virtual bool CenterPointInParent(CNode& node, LumVector3& vecPoint, const LumMatrix3& matFrame) const
    {
        return false;
    }
    // The curve fit and control-point style of a new stroke.
    virtual float GetNewCurveFit(const CNode& node) const { return 1.0f; }
    virtual int GetNewControlPointStyle(const CNode& node) const { return 1; }
    // The scalar of the curve fit and the control-point style of a refit.
    virtual float GetResampleCurveFitScalar(const CNode& node) const { return 1.0f; }
    virtual int GetResampleControlPointStyle(const CNode& node) const { return 1; }
    // Appends the node's own anchor points (CNode::CollectAnchorPoints walks on to the children).
    virtual void CollectAnchorPoints(CNode& node, std::vector<LumVector3>& vPoints) const {}
    // Asked of a generator's template node when the generator turns hand drawn: sets its table.
    virtual void OnHandDrawn(CNode& node, NodePropertyTable& vTable) const {}
};

// The hand drawing of a kind whose node class TNode answers with public members of the
// interface's names (NodeForwarding.h), except three that CNode itself declares: the kind's part
// of SetHandDrawn is its PrepareHandDrawn(bool), of ClearHandDrawn its ClearDrawnSpine() and of
// CollectAnchorPoints its AddAnchorPoints(vPoints). A question TNode has no member for takes
// the default. A kind's forwarder: `const TNodeHandDrawing<CMyNode> kHandDrawing{};`.
template <class TNode>
class TNodeHandDrawing : public CNodeHandDrawing
{
    static TNode& N(CNode& node) { return static_cast<TNode&>(node); }
    static const TNode& N(const CNode& node) { return static_cast<const TNode&>(node); }

public:
#define SYLVA_FORWARD(R, Name, KindName, Node, ...) \
    SYLVA_FORWARD_TO_KIND(R, CNodeHandDrawing, Name, KindName, Node, ##__VA_ARGS__)
    LumMatrix3 GetRollFrame(const CNode& node) const override
    {
        SYLVA_FORWARD(LumMatrix3, GetRollFrame, GetRollFrame, node)
    }
    void SetHandDrawn(CNode& node, bool bCreate) const override
    {
        SYLVA_FORWARD(void, SetHandDrawn, PrepareHandDrawn, node, bCreate)
    }
    bool ClearHandDrawn(CNode& node) const override { SYLVA_FORWARD(bool, ClearHandDrawn, ClearDrawnSpine, node) }
    void GetHandDrawnSpine(const CNode& node, std::vector<LumVector3>& vOut) const override
    {
        SYLVA_FORWARD(void, GetHandDrawnSpine, GetHandDrawnSpine, node, vOut)
    }
    void CreateControlPoints(CNode& node) const override
    {
        SYLVA_FORWARD(void, CreateControlPoints, CreateControlPoints, node)
    }
    void FinishDrawing(CNode& node) const override { SYLVA_FORWARD(void, FinishDrawing, FinishDrawing, node) }
    bool CenterPointInParent(CNode& node, LumVector3& vecPoint, const LumMatrix3& matFrame) const override
    {
        SYLVA_FORWARD(bool, CenterPointInParent, CenterPointInParent, node, vecPoint, matFrame)
    }
    float GetNewCurveFit(const CNode& node) const override
    {
        SYLVA_FORWARD(float, GetNewCurveFit, GetNewCurveFit, node)
    }
    int GetNewControlPointStyle(const CNode& node) const override
    {
        SYLVA_FORWARD(int, GetNewControlPointStyle, GetNewControlPointStyle, node)
    }
    float GetResampleCurveFitScalar(const CNode& node) const override
    {
        SYLVA_FORWARD(float, GetResampleCurveFitScalar, GetResampleCurveFitScalar, node)
    }
    int GetResampleControlPointStyle(const CNode& node) const override
    {
        SYLVA_FORWARD(int, GetResampleControlPointStyle, GetResampleControlPointStyle, node)
    }
    void CollectAnchorPoints(CNode& node, std::vector<LumVector3>& vPoints) const override
    {
        SYLVA_FORWARD(void, CollectAnchorPoints, AddAnchorPoints, node, vPoints)
    }
    void OnHandDrawn(CNode& node, NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(void, OnHandDrawn, OnHandDrawn, node, vTable)
    }
#undef SYLVA_FORWARD
};

// The hand drawing of a node's kind; null for a null node or a kind whose nodes cannot be drawn.
const CNodeHandDrawing* HandDrawingOf(const CNode* pNode);
// The kind's hand drawing, or the node core's answers for a kind without it.
const CNodeHandDrawing& HandDrawingOrDefault(const CNode& node);

inline bool CanBeHandDrawn(const CNode& node)
{
    return HandDrawingOf(&node) != nullptr;
}
