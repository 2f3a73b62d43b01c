#pragma once
// A small node kind and generator that drive the node core in tests: the kind places its
// children along its own local z axis, the generator makes a fixed number of evenly spaced
// placements per parent. A fixture builds a model of three generators (root -> branches ->
// twigs) and runs the compute level by level, as the tree model does.
#include <omp.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CountedControlPoint.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/TestNodeKind.h"

// Record indices of the test kind.
enum ETestRecord
{
    REC_LENGTH = 0,    // Real: the node's length
    REC_COUNT,         // Integer
    REC_FLAG,          // Boolean ("Generated"/"True"/"False")
    REC_CURVE,         // Integer, curve-valued
    REC_TYPE,          // Integer enumeration
    REC_MATERIAL,      // material rows with a geometry column
    REC_TEST_COUNT
};

class CTestNode : public CTestNodeKind<CTestNode>
{
public:
    CTestNode() { SetValueArray(m_aValues); }

    LumTypeId GetTypeId() const override
    {
        LumTypeId id;
        id.m_auiWords[0] = 0x54455354;
        return id;
    }
    std::string GetTypeName() const override { return "TestKind"; }
    static constexpr const char* kDisplayName = "Test Kind";
    static const std::vector<int>& Order() { return s_vOrder; }

    // The record table, built once.
    static PropertyRecordTable& Records()
    {
        static PropertyRecordTable s_vRecords = [] {
            PropertyRecordTable v(REC_TEST_COUNT);
            v[REC_LENGTH].m_sPath = "Shape:Length";
            v[REC_LENGTH].m_nType = 4;
            v[REC_COUNT].m_sPath = "Shape:Count";
            v[REC_COUNT].m_nType = 3;
            v[REC_FLAG].m_sPath = "Shape:Flag";
            v[REC_FLAG].m_nType = 2;
            v[REC_CURVE].m_sPath = "Shape:Curve";
            v[REC_CURVE].m_nType = 3;
            v[REC_CURVE].m_bCurve = true;
            v[REC_TYPE].m_sPath = "Shape:Type";
            v[REC_TYPE].m_nType = 3;
            v[REC_TYPE].m_vOptionNames = {"Round", "Flat"};
            v[REC_MATERIAL].m_sPath = "Material:Rows";
            v[REC_MATERIAL].m_nType = 3;
            v[REC_MATERIAL].m_bMaterialList = true;
            v[REC_MATERIAL].m_bGeometryColumn = true;
            v[REC_MATERIAL].m_bResetsFirstRow = true;
            v[REC_MATERIAL].m_nColumnOverrideIndex = 0;
            return v;
        }();
        return s_vRecords;
    }
    // The property order; tests shorten it to provoke the mismatch report.
    static std::vector<int> s_vOrder;

    float GetLength() const override { return m_aValues[REC_LENGTH].GetFloat(m_vEdits); }

    void AttachToParent()
    {
        CNode* pParent = GetParentNode();
        if (pParent == nullptr)
        {
            // The root stands at the origin, upright.
            m_vecPosition = LumVector3{};
            m_matFrame = LumMatrix3();
            m_ucStateFlags |= STATE_VALID_POSITION;
            return;
        }
        ComputeFromParent(pParent, nullptr, nullptr);
    }

    // Children sit along the local z axis at t x length, turned about it by the angle (a
    // fraction of a turn) and tilted by 40 degrees.
    bool FindAttachPoint(float fPosition, float fAngle, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                         LumMatrix3& matAttachFrame, float& fParameter, float& fRadius, const SChildPlacement*,
                         uint32_t, CGenerator*, bool)
    {
        ++m_nAttachQueries;
        if (m_bRefuseAttach)
            return false;
        vecPosition = m_vecPosition + m_matFrame.GetRow(2) * (fPosition * GetLength());
        LumMatrix3 turn;
        turn.RotateZ(fAngle * 360.0f);
        LumMatrix3 tilt;
        tilt.RotateX(40.0f);
        matAttachFrame = turn * m_matFrame;
        matFrame = tilt * matAttachFrame;
        fParameter = fPosition;
        fRadius = 0.1f * GetLength();
        return true;
    }

    void BuildGeometry()
    {
        ++m_nBuilds;
        LumBoundingBox box;
        box.GrowToInclude(m_vecPosition);
        box.GrowToInclude(m_vecPosition + m_matFrame.GetRow(2) * GetLength());
        SetBoundingBox(box);
        m_ucStateFlags |= STATE_HAS_SKIN;
    }

    const SNodeKind& GetKind() const override;

    // Column 0 overrides the material row's geometry choice (the kind's CNodeColumns).
    void SetColumnOverride(int nIndex, int32_t nValue)
    {
        if (nIndex == 0)
            m_nColumnOverride = nValue;
    }
    int32_t GetColumnOverride(int nIndex) const { return nIndex == 0 ? m_nColumnOverride : 0; }
    // Gives the node one control point whose going the tally counts.
    void AddCountedControlPoint() { m_vControlPointObjects.push_back(new CCountedControlPoint(m_pPointTally)); }

    // Test access to the protected state.
    using CNode::m_anCommonEditSlots;
    using CNode::m_fAbsoluteStartPercent;
    using CNode::m_fAngleStartPercent;
    using CNode::m_fLocalSizeScalar;
    using CNode::m_fRelativeStartPercent;
    using CNode::m_matFrame;
    using CNode::m_nAnchorIndex;
    using CNode::m_nPlacementKey;
    using CNode::m_nPlacementStamp;
    using CNode::m_pHandDrawn;
    using CNode::m_ucModelFlags;
    using CNode::m_ucPlacementFlags;
    using CNode::m_ucStateFlags;
    using CNode::m_uiSeedId;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;

    SNodeValue m_aValues[REC_TEST_COUNT];
    int32_t m_nColumnOverride = 0;
    float m_fResampleScalar = 1.0f;
    bool m_bRefuseAttach = false;
    int m_nBuilds = 0;
    // Counted from parallel siblings: the one write FindAttachPoint may make here is atomic.
    std::atomic<int> m_nAttachQueries{0};
    std::shared_ptr<SPointTally> m_pPointTally = std::make_shared<SPointTally>();
    int m_nControlPointCreations = 0;
    // The collection ids the node reads.
    std::vector<int32_t> m_vReadIds;
    void GetReadCollectionIds(std::vector<int32_t>& vIds) const
    {
        vIds.insert(vIds.end(), m_vReadIds.begin(), m_vReadIds.end());
    }
};

inline std::vector<int> CTestNode::s_vOrder = {0, 1, 2, 3, 4, 5};

// Test nodes count their control-point builds and refit with the scalar a test gives them.
class CTestNodeHandDrawing final : public CNodeHandDrawing
{
public:
    void CreateControlPoints(CNode& node) const override { ++static_cast<CTestNode&>(node).m_nControlPointCreations; }
    float GetResampleCurveFitScalar(const CNode& node) const override
    {
        return static_cast<const CTestNode&>(node).m_fResampleScalar;
    }
};

// The collection ids of a test node are its m_vReadIds.
class CTestNodePasses final : public CNodePasses
{
public:
    void GetReadCollectionIds(const CNode& node, std::vector<int32_t>& vIds) const override
    {
        static_cast<const CTestNode&>(node).GetReadCollectionIds(vIds);
    }
};

inline const SNodeKind& CTestNode::GetKind() const
{
    static const CTestNodeHandDrawing s_drawing;
    static const TNodeColumns<CTestNode> s_columns{};
    static const CTestNodePasses s_passes{};
    static const SNodeKind s_kind = [] {
        SNodeKind kind = TestKindOf<CTestNode>();
        kind.m_pHandDrawing = &s_drawing;
        kind.m_pColumns = &s_columns;
        kind.m_pPasses = &s_passes;
        return kind;
    }();
    return KindWithChildren<CTestNode>(s_kind);
}

// Places m_nCount children evenly along each parent, turned by a draw from the shared random
// table seeded with the parent's seed key, and gives every node the length m_fLength.
class CTestGenerator : public CGenerator
{
public:
    CTestGenerator(CTreeModel* pModel, CNode* pTemplate, int nCount, float fLength)
        : CGenerator(pModel, pTemplate), m_nCount(nCount), m_fLength(fLength)
    {
    }

    bool PlaceChildren(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float, CNode*, bool) override
    {
        SRandomPosition position = 0;
        FoldSeed(position, uiSeedIndex + 17u);
        for (int i = 0; i < m_nCount; ++i)
        {
            SChildPlacement p;
            p.m_fAbsolutePercent = static_cast<float>(i + 1) / static_cast<float>(m_nCount + 1);
            p.m_fRelativePercent = p.m_fAbsolutePercent;
            p.m_fAnglePercent = DrawRandom(position);
            p.m_fSizeScalar = 0.8f;
            p.m_pGenerator = this;
            p.m_nOrdinal = i + m_nOrdinalOffset;
            p.m_nAnchorSource = m_nKey + i;
            p.m_uFlags = m_uFlags;
            vRecords.push_back(p);
        }
        return false;
    }

    // The generator's own seeding first (it applies the records' defaults), then the length.
    void ApplySeedsAndCurves(CNode* pNode, bool bFlag, bool bAllValues) override
    {
        CGenerator::ApplySeedsAndCurves(pNode, bFlag, bAllValues);
        pNode->SetNodeValueFloat(REC_LENGTH, m_fLength);
    }

    int m_nCount;
    float m_fLength;
    int m_nOrdinalOffset = 0;
    int m_nKey = 0;
    uint8_t m_uFlags = 0;
};

// One model: root -> branches (3 per root) -> twigs (2 per branch).
class NodeModelFixture : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
        m_pRootGen = AddGenerator(0, 1, 10.0f);
        m_pBranchGen = AddGenerator(1, 3, 4.0f);
        m_pTwigGen = AddGenerator(2, 2, 1.0f);
        Link(m_pRootGen, m_pBranchGen);
        Link(m_pBranchGen, m_pTwigGen);

        m_pRoot = static_cast<CTestNode*>(m_pRootGen->NewNode());
        m_pRoot->SetGenerator(m_pRootGen);
        m_pRootGen->AddNode(m_pRoot);
        m_pRoot->LinkTo(m_pModel.get(), true);
        m_pRootGen->ApplySeedsAndCurves(m_pRoot, false, true);
        m_pModel->m_pRootNode = m_pRoot;
    }

    void TearDown() override
    {
        m_pModel.reset();
        m_vTemplates.clear();
        CTestNode::s_vOrder = {0, 1, 2, 3, 4, 5};
    }

    CTestGenerator* AddGenerator(int nLevel, int nCount, float fLength)
    {
        m_vTemplates.push_back(std::make_unique<CTestNode>());
        auto* pGenerator = new CTestGenerator(m_pModel.get(), m_vTemplates.back().get(), nCount, fLength);
        pGenerator->SetLevel(nLevel);
        m_pModel->AddGenerator(pGenerator);
        return pGenerator;
    }

    CLink* Link(CGenerator* pSource, CGenerator* pTarget)
    {
        auto* pLink = new CLink(m_pModel.get());
        pLink->SetSource(pSource);
        pLink->SetTarget(pTarget);
        m_pModel->AddLink(pLink);
        return pLink;
    }

    // The level walk of a compute: every node of a level in parallel, then the next level.
    // Answers how many nodes were placed or built.
    int Compute(int nThreads = 1)
    {
        omp_set_num_threads(nThreads);
        std::atomic<int> nWork{0};
        std::vector<CNode*> vLevel{m_pRoot};
        for (int nPass = 0; !vLevel.empty(); ++nPass)
        {
            const int nCount = static_cast<int>(vLevel.size());
#pragma omp parallel for schedule(dynamic, 1)
            for (int i = 0; i < nCount; ++i)
            {
                if (vLevel[i]->ComputeStep(nPass))
                    ++nWork;
            }
            std::vector<CNode*> vNext;
            for (CNode* pNode : vLevel)
            {
                for (LumDisplayObject* pChild : pNode->GetChildList())
                {
                    if (pChild->IsNode())
                        vNext.push_back(static_cast<CNode*>(pChild));
                }
            }
            vLevel.swap(vNext);
        }
        m_pRoot->UpdateVisibleFlag(true);
        return nWork.load();
    }

public:
    static std::vector<CTestNode*> ChildrenOf(CNode* pNode)
    {
        std::vector<CTestNode*> v;
        for (LumDisplayObject* pChild : pNode->GetChildList())
        {
            if (pChild->IsNode())
                v.push_back(static_cast<CTestNode*>(pChild));
        }
        return v;
    }

protected:
    std::unique_ptr<CTreeModel> m_pModel;
    std::vector<std::unique_ptr<CTestNode>> m_vTemplates;
    CTestGenerator* m_pRootGen = nullptr;
    CTestGenerator* m_pBranchGen = nullptr;
    CTestGenerator* m_pTwigGen = nullptr;
    CTestNode* m_pRoot = nullptr;
};

// The bits of a float, for exact comparisons.
inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
