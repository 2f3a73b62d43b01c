#pragma once
// A node kind that owns a chain of control points, a hand-drawn record they write back to and
// a model host that records what the model shows in its view. Header only, free of the test
// framework.
#include <memory>
#include <vector>

#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/tree_model/TreeModelHost.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/CountedControlPoint.h"

// Chain entry i starts at (i, 0, 0), measured in the identity frame, so a move of entry i to p
// writes back the offset p - (i, 0, 0). The node's hand-drawn record holds the same chain, its
// offsets at kUnwritten and its styles at -1 until a point writes them.
class CChainNode : public CModelTestNode
{
public:
    const SNodeKind& GetKind() const override;

    // The record once, and the chain's objects when there are none; their going is counted.
    void CreateControlPoints()
    {
        ++m_nCreations;
        if (!m_pHandDrawn)
        {
            m_pHandDrawn = std::make_unique<SHandDrawnRecord>();
            for (int i = 0; i < m_nChainLength; ++i)
                m_pHandDrawn->m_vTransformedControlPoints.push_back({static_cast<float>(i), 0.0f, 0.0f});
            m_pHandDrawn->m_vControlPointOffsets.assign(m_nChainLength, kUnwritten);
            m_pHandDrawn->m_vControlPointStyles.assign(m_nChainLength, -1);
            m_pHandDrawn->m_fStartSizeScalar = GetSizeScalar();
        }
        if (!m_vControlPointObjects.empty())
            return;
        for (int i = 0; i < m_nChainLength; ++i)
        {
            auto* pPoint = new CCountedControlPoint(m_pPointTally);
            pPoint->SetOwner(this, i);
            pPoint->SetFrames(LumMatrix3(), m_matPointFrame);
            const LumVector3 base{static_cast<float>(i), 0.0f, 0.0f};
            pPoint->SetPlacement(LumVector3{}, base, base);
            pPoint->ClearPropertyChanges();
            m_vControlPointObjects.push_back(pPoint);
        }
        CControlPoint::LinkChain(m_vControlPointObjects);
        if (CTreeModel* pModel = GetModel())
        {
            for (CControlPoint* pPoint : m_vControlPointObjects)
                pModel->AddControlPoint(pPoint);
        }
    }
    void Invalidate() override
    {
        ++m_nInvalidations;
        CModelTestNode::Invalidate();
    }
    bool CenterPointInParent(LumVector3& vecPoint, const LumMatrix3& matFrame)
    {
        m_vecCenterFrameZ = matFrame.GetRow(2);
        if (!m_bCenters)
            return false;
        vecPoint = m_vecCenter;
        return true;
    }

    CControlPoint* Point(int i) const
    {
        return i >= 0 && static_cast<size_t>(i) < m_vControlPointObjects.size() ? m_vControlPointObjects[i] : nullptr;
    }
    // What the points wrote back to entry i of the record.
    const LumVector3& Offset(int i) const { return m_pHandDrawn->m_vControlPointOffsets.at(i); }
    bool OffsetWritten(int i) const { return !(Offset(i) == kUnwritten); }
    int Style(int i) const { return m_pHandDrawn->m_vControlPointStyles.at(i); }

    static inline const LumVector3 kUnwritten{-99.0f, -99.0f, -99.0f};
    using CNode::m_pHandDrawn;

    int m_nChainLength = 7;
    LumMatrix3 m_matPointFrame;
    int m_nCreations = 0;
    int m_nInvalidations = 0;
    std::shared_ptr<SPointTally> m_pPointTally = std::make_shared<SPointTally>();
    bool m_bCenters = false;
    LumVector3 m_vecCenter;
    LumVector3 m_vecCenterFrameZ;
};

// The chain node's control points and centre, as the model and the points ask them.
class CChainHandDrawing final : public CNodeHandDrawing
{
public:
    void CreateControlPoints(CNode& node) const override { static_cast<CChainNode&>(node).CreateControlPoints(); }
    bool CenterPointInParent(CNode& node, LumVector3& vecPoint, const LumMatrix3& matFrame) const override
    {
        return static_cast<CChainNode&>(node).CenterPointInParent(vecPoint, matFrame);
    }
};

inline const SNodeKind& CChainNode::GetKind() const
{
    static const CChainHandDrawing s_drawing;
    static const SNodeKind s_kind = [] {
        SNodeKind kind = KindWithChildren<CChainNode>(TestKindOf<CChainNode>());
        kind.m_pHandDrawing = &s_drawing;
        return kind;
    }();
    return s_kind;
}

// Records the model's view calls.
class CRecordingHost : public CTreeModelHost
{
public:
    void AddSceneObject(LumDisplayObject* pObject) override { m_vShown.push_back(pObject); }
    void RemoveSceneObject(LumDisplayObject* pObject) override
    {
        for (auto it = m_vShown.begin(); it != m_vShown.end(); ++it)
        {
            if (*it == pObject)
            {
                m_vShown.erase(it);
                break;
            }
        }
        ++m_nRemovals;
    }
    void EndManipulatorDrags() override { ++m_nDragEnds; }
    void SelectAll(bool bSelect) override { m_vSelectAll.push_back(bSelect); }
    CForceObject* AddForce(int32_t nKind) override
    {
        m_vForceKinds.push_back(nKind);
        return nullptr;
    }

    std::vector<LumDisplayObject*> m_vShown;
    int m_nRemovals = 0;
    int m_nDragEnds = 0;
    std::vector<bool> m_vSelectAll;
    std::vector<int> m_vForceKinds;
};

// A test-kind model with a host and one generator of chain nodes that the test owns.
class CChainModel
{
public:
    explicit CChainModel(bool bHost = true)
    {
        InstallModelTestKinds(m_model);
        if (bHost)
            m_model.SetHost(&m_host);
        m_pGenerator = AddTestGenerator(m_model, nullptr, 1, 1.0f);
    }
    ~CChainModel()
    {
        for (CChainNode* pNode : m_vNodes)
        {
            m_pGenerator->RemoveNode(pNode);
            delete pNode;
        }
        m_model.SetHost(nullptr);
    }
    CChainNode* AddNode(int nChainLength = 7)
    {
        auto* pNode = new CChainNode();
        pNode->m_nChainLength = nChainLength;
        pNode->SetGenerator(m_pGenerator);
        m_pGenerator->AddNode(pNode);
        m_vNodes.push_back(pNode);
        pNode->CreateControlPoints();
        return pNode;
    }
    // The node goes the way a deleted node does (its destructor).
    void DestroyNode(CChainNode* pNode)
    {
        for (auto it = m_vNodes.begin(); it != m_vNodes.end(); ++it)
        {
            if (*it == pNode)
            {
                m_vNodes.erase(it);
                break;
            }
        }
        m_pGenerator->RemoveNode(pNode);
        delete pNode;
    }

    CTreeModel m_model;
    CRecordingHost m_host;
    CModelTestGenerator* m_pGenerator = nullptr;
    std::vector<CChainNode*> m_vNodes;
};
