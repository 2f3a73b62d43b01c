// The compute: the level walk from the Tree node, the model bounds, diamonds and loops in the
// graph, hidden generators, suspension, interaction limits, the growth frame, and results that
// do not depend on the thread count.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "dadedor/assets/Assets.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/SplineProperty.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/FailingAllocations.h"
#include "tests/support/TestFixtures.h"

namespace {

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

std::vector<CModelTestNode*> ChildNodesOf(const CNode* pNode)
{
    std::vector<CModelTestNode*> v;
    for (LumDisplayObject* pChild : pNode->GetChildList())
    {
        if (pChild->IsNode())
            v.push_back(static_cast<CModelTestNode*>(pChild));
    }
    return v;
}

// Every node of the subtree, depth first.
void CollectNodes(CModelTestNode* pNode, std::vector<CModelTestNode*>& vOut)
{
    vOut.push_back(pNode);
    for (CModelTestNode* pChild : ChildNodesOf(pNode))
        CollectNodes(pChild, vOut);
}

class ComputeFixture : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
        InstallModelTestKinds(*m_pModel);
        m_pTreeGen = m_pModel->FindTreeGenerator();
    }
    void TearDown() override { omp_set_num_threads(omp_get_num_procs()); }

    CModelTestNode* Root() const { return static_cast<CModelTestNode*>(m_pModel->GetRootNode()); }

    std::vector<CModelTestNode*> AllNodes() const
    {
        std::vector<CModelTestNode*> v;
        CollectNodes(Root(), v);
        return v;
    }

    // The union of the boxes of every node of the scene graph.
    LumBoundingBox UnionOfNodeBoxes() const
    {
        LumBoundingBox box;
        for (const CModelTestNode* pNode : AllNodes())
            box.GrowToInclude(pNode->GetBoundingBox());
        return box;
    }

    std::unique_ptr<CTreeModel> m_pModel;
    CGenerator* m_pTreeGen = nullptr;
};

using TreeModelComputeTest = ComputeFixture;

TEST_F(TreeModelComputeTest, GrowsLevelByLevelWithTheBoundsOfItsNodes)
{
    CGenerator* pBranches = AddTestGenerator(*m_pModel, m_pTreeGen, 3, 4.0f);
    CGenerator* pTwigs = AddTestGenerator(*m_pModel, pBranches, 2, 1.0f);
    ASSERT_TRUE(m_pModel->IsComputeRequested());
    ASSERT_TRUE(m_pModel->Compute());

    EXPECT_FALSE(m_pModel->IsComputeRequested());
    EXPECT_EQ(m_pModel->GetWalkOrder(), (std::vector<CGenerator*>{m_pTreeGen, pBranches, pTwigs}));
    ASSERT_EQ(ChildNodesOf(Root()).size(), 3u);
    for (CModelTestNode* pBranch : ChildNodesOf(Root()))
    {
        EXPECT_EQ(ChildNodesOf(pBranch).size(), 2u);
        EXPECT_TRUE(pBranch->HasSkin());
        EXPECT_EQ(pBranch->m_nBuilds, 1);
    }
    EXPECT_EQ(pTwigs->m_vNodes.size(), 6u);
    for (CGenerator* g : {m_pTreeGen, pBranches, pTwigs})
        EXPECT_TRUE(m_pModel->WasReached(g));

    const LumBoundingBox expected = UnionOfNodeBoxes();
    ASSERT_TRUE(expected.IsValid());
    EXPECT_EQ(m_pModel->GetBoundingBox(), expected);
    // The twigs reach beyond the root's own box.
    EXPECT_NE(expected, Root()->GetBoundingBox());

    // Nothing is dirty any more: a second compute builds nothing again.
    m_pModel->RequestCompute();
    ASSERT_TRUE(m_pModel->Compute());
    for (CModelTestNode* pNode : AllNodes())
        EXPECT_EQ(pNode->m_nBuilds, 1);
    EXPECT_EQ(App().AllText(), "");
}

TEST_F(TreeModelComputeTest, OnlyTheTreeNodeGivesItsOwnBox)
{
    ASSERT_TRUE(m_pModel->Compute());
    EXPECT_EQ(m_pModel->GetWalkOrder(), std::vector<CGenerator*>{m_pTreeGen});
    ASSERT_TRUE(Root()->GetBoundingBox().IsValid());
    EXPECT_EQ(m_pModel->GetBoundingBox(), Root()->GetBoundingBox());
}

TEST_F(TreeModelComputeTest, DiamondComputesEachGeneratorOnce)
{
    CGenerator* pB = AddTestGenerator(*m_pModel, m_pTreeGen, 3, 4.0f);
    CGenerator* pC = AddTestGenerator(*m_pModel, m_pTreeGen, 2, 3.0f);
    CGenerator* pD = AddTestGenerator(*m_pModel, pB, 2, 1.0f);
    AddTestLink(*m_pModel, pC, pD);
    ASSERT_TRUE(m_pModel->Compute());

    EXPECT_EQ(m_pModel->GetWalkOrder(), (std::vector<CGenerator*>{m_pTreeGen, pB, pC, pD}));
    // Two D children on each of the three B and two C nodes, each computed once.
    ASSERT_EQ(pD->m_vNodes.size(), 10u);
    for (CNode* pNode : pD->m_vNodes)
    {
        EXPECT_EQ(static_cast<CModelTestNode*>(pNode)->m_nBuilds, 1);
        const CGenerator* pParentGen = pNode->GetParentNode()->GetGenerator();
        EXPECT_TRUE(pParentGen == pB || pParentGen == pC);
    }
    EXPECT_EQ(m_pModel->GetBoundingBox(), UnionOfNodeBoxes());
}

TEST_F(TreeModelComputeTest, AllHiddenGeneratorIsNotWalked)
{
    CGenerator* pBranches = AddTestGenerator(*m_pModel, m_pTreeGen, 3, 4.0f);
    CGenerator* pTwigs = AddTestGenerator(*m_pModel, pBranches, 2, 6.0f);
    pTwigs->SetHidden(true);
    ASSERT_TRUE(m_pModel->Compute());

    EXPECT_TRUE(m_pModel->IsAllHidden(pTwigs));
    EXPECT_FALSE(m_pModel->IsAllHidden(pBranches));
    EXPECT_FALSE(m_pModel->WasReached(pTwigs));
    for (CNode* pTwig : pTwigs->m_vNodes)
        EXPECT_EQ(static_cast<CModelTestNode*>(pTwig)->m_nBuilds, 0);
    // The bounds are those of the nodes that were computed.
    LumBoundingBox expected = Root()->GetBoundingBox();
    for (CNode* pBranch : pBranches->m_vNodes)
        expected.GrowToInclude(pBranch->GetBoundingBox());
    EXPECT_EQ(m_pModel->GetBoundingBox(), expected);
}

TEST_F(TreeModelComputeTest, SuspendedComputingTouchesNoNode)
{
    AddTestGenerator(*m_pModel, m_pTreeGen, 3, 4.0f);
    m_pModel->ToggleComputing();
    ASSERT_TRUE(m_pModel->Compute());
    EXPECT_TRUE(ChildNodesOf(Root()).empty());
    EXPECT_EQ(Root()->m_nBuilds, 0);
    EXPECT_TRUE(m_pModel->IsComputeRequested());

    m_pModel->ToggleComputing();
    ASSERT_TRUE(m_pModel->Compute());
    EXPECT_EQ(ChildNodesOf(Root()).size(), 3u);
    EXPECT_FALSE(m_pModel->IsComputeRequested());
}

TEST_F(TreeModelComputeTest, LoopInTheGraphIsReportedAndBrokenBeforeTheWalk)
{
    CGenerator* pB = AddTestGenerator(*m_pModel, m_pTreeGen, 2, 2.0f);
    CGenerator* pC = AddTestGenerator(*m_pModel, pB, 2, 2.0f);
    CGenerator* pD = AddTestGenerator(*m_pModel, pC, 1, 2.0f);
    CLink* pBack = AddTestLink(*m_pModel, pD, pB);
    ASSERT_TRUE(m_pModel->Compute());
    EXPECT_NE(App().AllText().find("<warning>The generators below"), std::string::npos) << App().AllText();
    EXPECT_EQ(std::find(m_pModel->GetLinks().begin(), m_pModel->GetLinks().end(), pBack), m_pModel->GetLinks().end());
    EXPECT_EQ(m_pModel->GetWalkOrder(), (std::vector<CGenerator*>{m_pTreeGen, pB, pC, pD}));
    EXPECT_EQ(pD->m_vNodes.size(), 4u);
    // The next compute finds nothing to break.
    App().Reset();
    m_pModel->RequestCompute();
    ASSERT_TRUE(m_pModel->Compute());
    EXPECT_EQ(App().AllText(), "");
}

// A kind that counts the passes it is offered and may feed a collection id.
class CPassCountingNode : public CModelTestNode
{
public:
    bool AcceptsPass(int nPass) const override
    {
        ++s_anPasses[nPass == 0 ? 0 : 1];
        return true;
    }
    // Only nodes not built yet feed the id, so it is new to the walk that creates them.
    class CGeometry : public TTestGeometry<CModelTestNode>
    {
    public:
        void AddMaterialIds(const CNode& node, std::set<int32_t>& setIds) const override
        {
            if (s_nFeedsId != 0 && static_cast<const CPassCountingNode&>(node).m_nBuilds == 0)
                setIds.insert(s_nFeedsId);
        }
    };
    const SNodeKind& GetKind() const override
    {
        static const CGeometry s_geometry;
        static const SNodeKind s_kind = WithGeometry(ModelTestKindOf<CPassCountingNode>(), &s_geometry);
        return s_kind;
    }
    static inline std::atomic<int> s_anPasses[2];
    static inline int s_nFeedsId = 0;
};

TEST_F(TreeModelComputeTest, CollectionMeshesMakeTheWalkRunTwice)
{
    m_pModel->SetNodeTemplate(BranchKind().m_uiFileId, new CPassCountingNode());
    CGenerator* pBranches = AddTestGenerator(*m_pModel, m_pTreeGen, 3, 4.0f);
    AddTestGenerator(*m_pModel, pBranches, 2, 1.0f);
    CPassCountingNode::s_anPasses[0] = CPassCountingNode::s_anPasses[1] = 0;
    ASSERT_TRUE(m_pModel->Compute());
    EXPECT_EQ(CPassCountingNode::s_anPasses[0] + CPassCountingNode::s_anPasses[1], 0) << "no collection mesh";
    const LumBoundingBox without = m_pModel->GetBoundingBox();

    CAssets& assets = m_pModel->GetAssets();
    const uint32_t uiPosition = assets.AddMesh("Collection", -1);
    CAssets::SetMeshCollection(assets.GetMeshes()[uiPosition], true);
    ASSERT_TRUE(assets.HasCollectionMeshes());
    m_pModel->RequestCompute();
    ASSERT_TRUE(m_pModel->Compute());
    // Every branch and twig was offered both passes, and the result is the same tree.
    EXPECT_EQ(CPassCountingNode::s_anPasses[0], 9);
    EXPECT_EQ(CPassCountingNode::s_anPasses[1], 9);
    EXPECT_EQ(m_pModel->GetBoundingBox(), without);
    EXPECT_EQ(AllNodes().size(), 10u);
    EXPECT_FALSE(m_pModel->IsInteracting());

    // New nodes that add collection ids during the walk end it in the interaction that
    // recomputes what feeds them.
    CPassCountingNode::s_nFeedsId = static_cast<int>(assets.GetMeshes()[uiPosition].m_nID);
    AddTestGenerator(*m_pModel, pBranches, 1, 1.0f);
    m_pModel->RequestCompute();
    ASSERT_TRUE(m_pModel->Compute());
    CPassCountingNode::s_nFeedsId = 0;
    EXPECT_TRUE(m_pModel->IsInteracting());
    EXPECT_EQ(AllNodes().size(), 13u);
}

TEST_F(TreeModelComputeTest, InteractionLimitsTheRebuiltLevelsThenRecomputesAll)
{
    CGenerator* pBranches = AddTestGenerator(*m_pModel, m_pTreeGen, 3, 4.0f);
    CGenerator* pTwigs = AddTestGenerator(*m_pModel, pBranches, 2, 1.0f);
    ASSERT_TRUE(m_pModel->Compute());

    // A drag on a branch: only the generators up to the branch level rebuild their caches.
    m_pModel->SetInteractiveDegradation(true);
    m_pModel->SetEditedNode(pBranches->m_vNodes[0]);
    m_pModel->RequestCompute();
    ASSERT_TRUE(m_pModel->Compute());
    EXPECT_EQ(m_pModel->GetLevelLimit(), 1);
    EXPECT_TRUE(m_pModel->IsInteracting());
    std::vector<CGenerator*> vRebuild;
    m_pModel->GetGeneratorsToRebuild(vRebuild);
    EXPECT_EQ(vRebuild, (std::vector<CGenerator*>{m_pTreeGen, pBranches}));

    // The release: one full recompute of every node, then back to normal.
    m_pModel->SetEditedNode(nullptr);
    m_pModel->RequestCompute();
    ASSERT_TRUE(m_pModel->Compute());
    EXPECT_FALSE(m_pModel->IsInteracting());
    EXPECT_TRUE(m_pModel->m_bForceRecompute);
    for (CNode* pTwig : pTwigs->m_vNodes)
        EXPECT_EQ(static_cast<CModelTestNode*>(pTwig)->m_nBuilds, 2);
    vRebuild.clear();
    m_pModel->GetGeneratorsToRebuild(vRebuild);
    EXPECT_EQ(vRebuild.size(), 3u);
}

TEST_F(TreeModelComputeTest, GrowthFrameTakesTheFrameFractionAsAFloat)
{
    struct SCase
    {
        bool m_bGrowth;
        uint32_t m_uiCurrent;
        uint32_t m_uiEnd;
        float m_fFraction;  // -1: the frame stays as it was
    };
    const SCase kCases[] = {
        {true, 150, 300, 0.5f}, {true, 1, 3, 1.0f / 3.0f}, {true, 300, 300, 1.0f}, {true, 7, 0, 0.0f},
        {false, 150, 300, -1.0f},
    };
    for (const SCase& c : kCases)
    {
        STimelineSettings t = m_pModel->GetTimelineData();
        t.m_bGrowth = c.m_bGrowth;
        t.m_uiCurrentFrame = c.m_uiCurrent;
        t.m_uiEndFrame = c.m_uiEnd;
        t.m_fGrowthFrame = -5.0f;
        m_pModel->SetTimelineData(t);
        m_pModel->UpdateGrowthFrame();
        const float fExpected =
            c.m_fFraction < 0.0f
                ? -5.0f
                : static_cast<float>(c.m_uiEnd) * m_pModel->GetGrowthCurve()->Evaluate(c.m_fFraction, nullptr, nullptr);
        EXPECT_FLOAT_EQ(m_pModel->GetTimelineData().m_fGrowthFrame, fExpected)
            << c.m_uiCurrent << "/" << c.m_uiEnd;
    }
    // The fraction is not truncated: half way along gives more than the curve's start.
    EXPECT_GT(m_pModel->GetGrowthCurve()->Evaluate(0.5f, nullptr, nullptr),
              m_pModel->GetGrowthCurve()->Evaluate(0.0f, nullptr, nullptr));
}

// One record per node, depth first, and per generator the node order as depth-first numbers.
struct SModelState
{
    std::vector<uint32_t> m_vNodeBits;
    std::vector<std::vector<int>> m_vGeneratorOrders;

    bool operator==(const SModelState& o) const
    {
        return m_vNodeBits == o.m_vNodeBits && m_vGeneratorOrders == o.m_vGeneratorOrders;
    }
};

SModelState Snapshot(const CTreeModel& model)
{
    SModelState s;
    std::vector<CModelTestNode*> vNodes;
    CollectNodes(static_cast<CModelTestNode*>(model.GetRootNode()), vNodes);
    std::map<const CNode*, int> mapIndex;
    for (CModelTestNode* pNode : vNodes)
    {
        mapIndex[pNode] = static_cast<int>(mapIndex.size());
        const auto& generators = model.GetGenerators();
        s.m_vNodeBits.push_back(static_cast<uint32_t>(
            std::find(generators.begin(), generators.end(), pNode->GetGenerator()) - generators.begin()));
        s.m_vNodeBits.push_back(pNode->m_uiSeedId);
        s.m_vNodeBits.push_back(static_cast<uint32_t>(ChildNodesOf(pNode).size()));
        const LumVector3 p = pNode->GetPosition();
        for (float f : {p.x, p.y, p.z, pNode->GetSizeScalar()})
            s.m_vNodeBits.push_back(Bits(f));
        for (int i = 0; i < 9; ++i)
            s.m_vNodeBits.push_back(Bits(pNode->m_matFrame[i]));
        const LumBoundingBox& box = pNode->GetBoundingBox();
        for (float f : {box.m_vecMin.x, box.m_vecMin.y, box.m_vecMin.z, box.m_vecMax.x, box.m_vecMax.y, box.m_vecMax.z})
            s.m_vNodeBits.push_back(Bits(f));
    }
    for (const CGenerator* pGenerator : model.GetGenerators())
    {
        std::vector<int> vOrder;
        for (const CNode* pNode : pGenerator->m_vNodes)
            vOrder.push_back(mapIndex.count(pNode) != 0 ? mapIndex[pNode] : -1);
        s.m_vGeneratorOrders.push_back(vOrder);
        vOrder.clear();
        for (const CNode* pNode : pGenerator->m_vVisibleNodes)
            vOrder.push_back(mapIndex.count(pNode) != 0 ? mapIndex[pNode] : -1);
        s.m_vGeneratorOrders.push_back(vOrder);
    }
    const LumBoundingBox& box = model.GetBoundingBox();
    for (float f : {box.m_vecMin.x, box.m_vecMin.y, box.m_vecMin.z, box.m_vecMax.x, box.m_vecMax.y, box.m_vecMax.z})
        s.m_vNodeBits.push_back(Bits(f));
    return s;
}

// Grows root -> 6 -> 5 -> 4, then edits the middle count and grows again, with nThreads;
// with bCollections the library holds a collection mesh, so every walk runs twice.
std::pair<SModelState, SModelState> GrowWithThreads(int nThreads, bool bCollections)
{
    omp_set_num_threads(nThreads);
    CTreeModel model;
    InstallModelTestKinds(model);
    if (bCollections)
    {
        CAssets& assets = model.GetAssets();
        CAssets::SetMeshCollection(assets.GetMeshes()[assets.AddMesh("Collection", -1)], true);
    }
    CModelTestGenerator* pA = AddTestGenerator(model, model.FindTreeGenerator(), 6, 5.0f);
    CModelTestGenerator* pB = AddTestGenerator(model, pA, 5, 2.0f);
    AddTestGenerator(model, pB, 4, 1.0f);
    model.Compute();
    const SModelState first = Snapshot(model);
    pB->m_nCount = 3;
    for (CNode* pNode : pA->m_vNodes)
        pNode->Invalidate();
    model.Compute();
    return {first, Snapshot(model)};
}

TEST_F(TreeModelComputeTest, ThreadCountDoesNotChangeNodesOrGeometry)
{
    for (const bool bCollections : {false, true})
    {
        const auto one = GrowWithThreads(1, bCollections);
        ASSERT_EQ(one.first.m_vGeneratorOrders[6].size(), 6u * 5u * 4u);
        ASSERT_FALSE(one.first == one.second);
        for (int nThreads : {2, 4, 8})
        {
            const auto many = GrowWithThreads(nThreads, bCollections);
            EXPECT_TRUE(many.first == one.first) << nThreads << " threads, first compute, collections " << bCollections;
            EXPECT_TRUE(many.second == one.second)
                << nThreads << " threads, after the edit, collections " << bCollections;
        }
    }
}

// Out of memory in the parallel steps, in a node's step or in the walk's notes of its children,
// stops the compute with that reason instead of ending the program; the same model computes
// in full afterwards, with the nodes a compute on one thread makes.
TEST_F(TreeModelComputeTest, OutOfMemoryInTheParallelStepsStopsTheCompute)
{
    if (!CFailAllocationsInParallel::Available())
        GTEST_SKIP() << "the sanitizer runtime linked into the program keeps its own operator new";
    for (int nThreads : {2, 4, 8})
    {
        omp_set_num_threads(nThreads);
        CTreeModel model;
        InstallModelTestKinds(model);
        CModelTestGenerator* pA = AddTestGenerator(model, model.FindTreeGenerator(), 8, 5.0f);
        CModelTestGenerator* pB = AddTestGenerator(model, pA, 5, 2.0f);
        CModelTestGenerator* pC = AddTestGenerator(model, pB, 4, 1.0f);
        {
            const CFailAllocationsInParallel failing;
            EXPECT_FALSE(model.Compute()) << nThreads << " threads";
        }
        EXPECT_EQ(model.GetComputeStop(), CTreeModel::STOP_OUT_OF_MEMORY) << nThreads << " threads";
        // Every stop's message says the compute stopped, whichever allocation failed first.
        EXPECT_NE(App().AllText().find("<error> The compute stopped: out of memory"), std::string::npos)
            << App().AllText();
        App().Reset();
        model.MarkTreeDirty();
        EXPECT_TRUE(model.Compute()) << nThreads << " threads";
        EXPECT_EQ(model.GetComputeStop(), CTreeModel::STOP_NONE) << nThreads << " threads";
        EXPECT_EQ(pC->m_vNodes.size(), 8u * 5u * 4u) << nThreads << " threads";
    }
}

// Below a frontier of few nodes the walk steps each node as soon as its parent is done, and
// notes it for its own level. A node whose children step one at a time (the next frontier then
// steps in order), one that asks for its level end (its children wait for their level) or a
// hidden one, at either depth below that frontier, leaves every node's geometry, builds and
// order as on one thread. A lone node leading the walk (the Tree node, or a trunk below it)
// steps on the team with the levels below it; a Tree node that asks for its level end leaves
// its eight children as a frontier of several nodes.
TEST_F(TreeModelComputeTest, NodesSteppedAheadOfTheirLevelMatchOneThread)
{
    const struct
    {
        const char* m_pszName;
        int m_nLevel;  // of the marked node: 1 or 2 below the Tree node, 0 none
        char m_cMark;  // 's' steps its children in order, 'e' asks for its level end, 'h' hidden
    } kCases[] = {
        {"every node in parallel", 0, ' '},
        {"a first-level node steps its children in order", 1, 's'},
        {"a second-level node steps its children in order", 2, 's'},
        {"a first-level node asks for its level end", 1, 'e'},
        {"a second-level node asks for its level end", 2, 'e'},
        {"a hidden first-level node", 1, 'h'},
        {"a hidden second-level node", 2, 'h'},
    };
    const struct
    {
        const char* m_pszName;
        bool m_bTrunk;     // one node between the Tree node and the eight
        bool m_bTopWaits;  // the Tree node asks for its level end
    } kTops[] = {{"", false, false}, {", on a trunk", true, false}, {", below a Tree node that waits", false, true}};
    for (const auto& c : kCases)
        for (const auto& top : kTops)
        {
            const bool bTrunk = top.m_bTrunk, bTopWaits = top.m_bTopWaits;
            const std::string name = std::string(c.m_pszName) + top.m_pszName;
            SModelState expected;
            for (int nThreads : {1, 3, 8})
            {
                omp_set_num_threads(nThreads);
                CTreeModel model;
                InstallModelTestKinds(model);
                // Eight first-level nodes (on a trunk or not): one thread walks them level by
                // level, three and eight step the levels below the lone node ahead (the first
                // level too, unless the Tree node asks for its level end).
                CGenerator* pTop = model.FindTreeGenerator();
                if (bTrunk)
                    pTop = AddTestGenerator(model, pTop, 1, 8.0f);
                CModelTestGenerator* pA = AddTestGenerator(model, pTop, 8, 5.0f);
                CModelTestGenerator* pB = AddTestGenerator(model, pA, 5, 2.0f);
                AddTestGenerator(model, pB, 4, 1.0f);
                ASSERT_TRUE(model.Compute()) << name;
                static_cast<CModelTestNode*>(model.GetRootNode())->m_bAsksLevelEnd = bTopWaits;
                if (c.m_nLevel > 0)
                {
                    auto* pNode = static_cast<CModelTestNode*>((c.m_nLevel == 1 ? pA : pB)->m_vNodes.at(2));
                    pNode->m_bSequential = c.m_cMark == 's';
                    pNode->m_bAsksLevelEnd = c.m_cMark == 'e';
                    if (c.m_cMark == 'h')
                        pNode->SetHidden(true);
                }
                model.MarkTreeDirty();
                ASSERT_TRUE(model.Compute()) << name;
                SModelState state = Snapshot(model);
                std::vector<CModelTestNode*> vNodes;
                CollectNodes(static_cast<CModelTestNode*>(model.GetRootNode()), vNodes);
                for (const CModelTestNode* pNode : vNodes)
                    state.m_vNodeBits.push_back(static_cast<uint32_t>(pNode->m_nBuilds));
                if (nThreads == 1)
                {
                    expected = state;
                    // The fixture holds what it claims: the recompute built the shown nodes again,
                    // and a hidden node's subtree not.
                    const auto nRebuilt = std::count_if(vNodes.begin(), vNodes.end(),
                                                        [](const CModelTestNode* p) { return p->m_nBuilds == 2; });
                    EXPECT_GT(nRebuilt, 100) << name;
                    EXPECT_EQ(nRebuilt == static_cast<std::ptrdiff_t>(vNodes.size()), c.m_cMark != 'h') << name;
                }
                else
                {
                    EXPECT_TRUE(state == expected) << name << " on " << nThreads << " threads";
                }
            }
        }
}

} // namespace
