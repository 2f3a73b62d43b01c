// Deleting objects of the model: generators with what is hidden below them, links, nodes with
// their subtrees, forces and collision objects; undo steps only for a user's deletion; the
// node-edit loss question.
#include <algorithm>
#include <memory>
#include <string>

#include "dadedor/generation/ObjectManager.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

class CSphereObject : public LumDisplayObject
{
public:
    LumTypeId GetTypeId() const override { return {}; }
    std::string GetTypeName() const override { return "Sphere"; }
};

class TreeModelDeletionTest : public SylvaTest
{
protected:
    // Tree -> A -> B -> C and Tree -> D, computed.
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
        InstallModelTestKinds(*m_pModel);
        m_pTree = m_pModel->FindTreeGenerator();
        m_pA = AddTestGenerator(*m_pModel, m_pTree, 2, 4.0f);
        m_pB = AddTestGenerator(*m_pModel, m_pA, 2, 2.0f);
        m_pC = AddTestGenerator(*m_pModel, m_pB, 2, 1.0f);
        m_pD = AddTestGenerator(*m_pModel, m_pTree, 3, 3.0f);
        m_pA->SetName("A");
        m_pB->SetName("B");
        m_pC->SetName("C");
        m_pD->SetName("D");
        m_pModel->Compute();
        ASSERT_EQ(m_pC->m_vNodes.size(), 8u);
        App().m_vUndoSteps.clear();
    }

    std::vector<std::string> GeneratorNames() const
    {
        std::vector<std::string> v;
        for (const CGenerator* g : m_pModel->GetGenerators())
            v.push_back(g == m_pTree ? "Tree" : g->GetName());
        return v;
    }

    std::vector<std::string> UndoTexts() const
    {
        std::vector<std::string> v;
        for (const auto& step : App().m_vUndoSteps)
            v.push_back(step.m_sText);
        return v;
    }

    std::unique_ptr<CTreeModel> m_pModel;
    CGenerator* m_pTree = nullptr;
    CGenerator* m_pA = nullptr;
    CGenerator* m_pB = nullptr;
    CGenerator* m_pC = nullptr;
    CGenerator* m_pD = nullptr;
};

TEST_F(TreeModelDeletionTest, CollapsedGeneratorTakesEverythingBelowItAndItsLinks)
{
    m_pA->m_bCollapsed = true;
    m_pModel->ClearComputeRequest();
    ASSERT_TRUE(m_pModel->DeleteObjects({m_pA}, true));

    EXPECT_EQ(GeneratorNames(), (std::vector<std::string>{"Tree", "D"}));
    ASSERT_EQ(m_pModel->GetLinks().size(), 1u);
    EXPECT_EQ(m_pModel->GetLinks()[0]->GetTarget(), m_pD);
    // Three generators and the three links into and between them.
    EXPECT_EQ(UndoTexts(), std::vector<std::string>(6, "object deletion"));
    EXPECT_EQ(m_pModel->GetWalkOrder(), (std::vector<CGenerator*>{m_pTree, m_pD}));
    EXPECT_TRUE(m_pModel->IsComputeRequested());
    EXPECT_TRUE(m_pModel->IsProxyCullRequested());
    // Only D's nodes hang below the Tree node, and the next compute runs on what is left.
    EXPECT_EQ(m_pModel->GetRootNode()->GetChildList().size(), 3u);
    EXPECT_TRUE(m_pModel->Compute());
    EXPECT_EQ(m_pD->m_vNodes.size(), 3u);
}

TEST_F(TreeModelDeletionTest, RestoringStateRecordsNothingAndLeavesNoLinkPointingAtTheDeleted)
{
    ASSERT_TRUE(m_pModel->DeleteObjects({m_pB}, false));
    EXPECT_EQ(GeneratorNames(), (std::vector<std::string>{"Tree", "A", "C", "D"}));
    EXPECT_TRUE(App().m_vUndoSteps.empty());
    // The links stay for the caller, cut loose from the generator that went.
    ASSERT_EQ(m_pModel->GetLinks().size(), 4u);
    for (const CLink* pLink : m_pModel->GetLinks())
    {
        EXPECT_NE(pLink->GetSource(), m_pB);
        EXPECT_NE(pLink->GetTarget(), m_pB);
    }
    EXPECT_TRUE(m_pC->m_vNodes.empty()) << "C's nodes hung below B's";
    m_pModel->RequestCompute();
    EXPECT_TRUE(m_pModel->Compute());
    EXPECT_EQ(m_pModel->GetWalkOrder(), (std::vector<CGenerator*>{m_pTree, m_pA, m_pD}));
}

TEST_F(TreeModelDeletionTest, DecliningTheLossOfNodeEditsDeletesNothing)
{
    static_cast<CModelTestNode*>(m_pC->m_vNodes[0])->AddNodeEdit();
    static_cast<CModelTestNode*>(m_pB->m_vNodes[1])->AddNodeEdit();
    ASSERT_EQ(m_pModel->CountNodeEditsAtRisk({m_pA}, true), 2u);
    EXPECT_EQ(m_pModel->CountNodeEditsAtRisk({m_pA}, false), 0u);

    App().AnswerWith(2);
    // Deleting the link into A would lose the edits below it.
    EXPECT_FALSE(m_pModel->DeleteObjects({m_pModel->GetLinks()[0], m_pA}, true));
    ASSERT_EQ(App().Questions().size(), 1u);
    EXPECT_NE(App().Questions()[0].m_sText.find("loss of 2 node edits"), std::string::npos);
    EXPECT_EQ(GeneratorNames().size(), 5u);
    EXPECT_EQ(m_pModel->GetLinks().size(), 4u);
    EXPECT_EQ(m_pC->m_vNodes.size(), 8u);
    EXPECT_TRUE(App().m_vUndoSteps.empty());
}

TEST_F(TreeModelDeletionTest, NodesGoWithTheirSubtreesOnce)
{
    // A node of B, one of its C children (listed too) and a node of D, in an order that puts
    // the child before or after its parent by address either way.
    CNode* pB0 = m_pB->m_vNodes[0];
    CNode* pChildOfB0 = nullptr;
    for (LumDisplayObject* pChild : pB0->GetChildList())
        pChildOfB0 = static_cast<CNode*>(pChild);
    ASSERT_NE(pChildOfB0, nullptr);
    CNode* pD0 = m_pD->m_vNodes[0];
    ASSERT_TRUE(m_pModel->DeleteObjects({pChildOfB0, pB0, pD0, pB0}, true));

    EXPECT_EQ(m_pB->m_vNodes.size(), 3u);
    EXPECT_EQ(m_pC->m_vNodes.size(), 6u);
    EXPECT_EQ(m_pD->m_vNodes.size(), 2u);
    for (const CGenerator* g : m_pModel->GetGenerators())
    {
        EXPECT_EQ(std::count(g->m_vNodes.begin(), g->m_vNodes.end(), pB0), 0);
        EXPECT_EQ(std::count(g->m_vNodes.begin(), g->m_vNodes.end(), pD0), 0);
    }
    // Two undo steps: the listed child went with its parent before its turn came.
    EXPECT_EQ(UndoTexts().size(), 2u);
    EXPECT_EQ(m_pModel->GetLinks().size(), 4u);
}

TEST_F(TreeModelDeletionTest, DeletingTheTreeNodeLeavesTheModelWithoutARoot)
{
    ASSERT_TRUE(m_pModel->DeleteObjects({m_pModel->GetRootNode()}, false));
    EXPECT_EQ(m_pModel->GetRootNode(), nullptr);
    EXPECT_TRUE(m_pA->m_vNodes.empty());
    EXPECT_TRUE(m_pModel->Compute());
    EXPECT_TRUE(m_pModel->GetWalkOrder().empty());
}

// A link into the root generator comes only from a damaged file; removing it keeps the Tree node.
TEST_F(TreeModelDeletionTest, RemovingALinkIntoTheTreeGeneratorKeepsTheTreeNode)
{
    CLink* pLink = ObjectManager::CreateLink(m_pModel.get(), m_pD, m_pTree);
    ASSERT_NE(pLink, nullptr);
    CNode* pRoot = m_pModel->GetRootNode();
    ASSERT_TRUE(m_pModel->DeleteObjects({pLink}, false));
    ASSERT_EQ(m_pTree->m_vNodes.size(), 1u);
    EXPECT_EQ(m_pTree->m_vNodes[0], pRoot);
    EXPECT_EQ(m_pModel->GetRootNode(), pRoot);
}

TEST_F(TreeModelDeletionTest, ForcesCollisionObjectsAndForeignObjects)
{
    auto* pForce = new CForceObject(m_pModel.get());
    m_pModel->AddForce(pForce, "Force");
    auto* pSphere = new CSphereObject();
    m_pModel->AddCollisionObject(pSphere);
    App().m_vUndoSteps.clear();
    // An object the model does not hold is left alone.
    CSphereObject stranger;
    ASSERT_TRUE(m_pModel->DeleteObjects({pForce, &stranger, pSphere}, true));
    EXPECT_TRUE(m_pModel->GetForces().empty());
    EXPECT_TRUE(m_pModel->GetCollisionObjects().empty());
    EXPECT_EQ(UndoTexts().size(), 2u);
    EXPECT_EQ(GeneratorNames().size(), 5u);
}

} // namespace
