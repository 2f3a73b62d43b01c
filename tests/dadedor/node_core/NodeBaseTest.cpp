// The node base: a new node's state, its derived name, tree queries and the defaults of the
// virtual interface that kinds rely on.
#include <memory>

#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeWind.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"

namespace {

using NodeBaseTest = NodeModelFixture;

TEST_F(NodeBaseTest, NewNodeIsDirtyVisibleAndAllowsForces)
{
    CTestNode node;
    EXPECT_EQ(node.GetStateFlags(), CNode::STATE_PLACEMENT_DIRTY | CNode::STATE_GEOMETRY_DIRTY);
    EXPECT_EQ(node.GetModelFlags(), CNode::MODEL_VISIBLE | CNode::MODEL_ALLOW_FORCES);
    EXPECT_EQ(node.GetPlacementFlags(), 0);
    EXPECT_FLOAT_EQ(node.m_fRelativeStartPercent, -1.0f);
    EXPECT_EQ(node.m_nPlacementStamp, 5000000);
    EXPECT_EQ(node.m_nAnchorIndex, -1);
    for (int16_t nSlot : node.m_anCommonEditSlots)
        EXPECT_EQ(nSlot, -1);
    EXPECT_GE(node.GetRandomId(), 0);
    EXPECT_LE(node.GetRandomId(), 1023);
    // Without a generator the name is the type name, and renaming is ignored.
    EXPECT_EQ(node.GetName(), "TestKind");
    EXPECT_TRUE(node.SetName("Elsewhere"));
    EXPECT_EQ(node.GetName(), "TestKind");
}

TEST_F(NodeBaseTest, NameFollowsThePosition)
{
    Compute();
    CTestNode* pBranch = ChildrenOf(m_pRoot)[1];
    pBranch->m_vecPosition = {1.5f, -2.0f, 1234567.0f};
    EXPECT_EQ(pBranch->GetName(), "Test Kind_node_(X:1.5, Y:-2., Z:1.23457e+06)");
    pBranch->m_vecPosition = {0.0f, 0.25f, 10.0f};
    EXPECT_EQ(pBranch->GetName(), "Test Kind_node_(X:0., Y:0.25, Z:10.)");
}

TEST_F(NodeBaseTest, KindDefaultsOfTheInterface)
{
    CTestNode node;
    EXPECT_FALSE(node.IsTreeRoot());
    EXPECT_EQ(node.GetKind().m_uiFlags, 0u);
    float fSecond = 0.0f;
    EXPECT_FLOAT_EQ(AttachOf(node).GetRadiusAt(node, 0.5f, 0, fSecond), -1.0f);
    EXPECT_FLOAT_EQ(fSecond, -1.0f);
    EXPECT_EQ(GeneratorEditing(node).GetValueIndexByOrder(node, 42), 42);
    bool bFirst = false, bSecond = true;
    node.GetDecoratorFlags(bFirst, bSecond, false);
    EXPECT_TRUE(bFirst);
    EXPECT_FALSE(bSecond);
}

TEST_F(NodeBaseTest, HighlightAndDeferredPass)
{
    Compute();
    EXPECT_FALSE(m_pRoot->IsHighlighted()) << "an unselected root of an unselected generator";
    m_pRootGen->LumSandboxIcon::SetSelected(true);
    EXPECT_TRUE(m_pRoot->IsHighlighted());
    // Nodes that are not deferred kinds do nothing in the deferred pass.
    m_pRoot->Invalidate();
    EXPECT_FALSE(m_pRoot->ComputeStep(-1));
    EXPECT_TRUE(m_pRoot->GetStateFlags() & CNode::STATE_PLACEMENT_DIRTY);
}

TEST_F(NodeBaseTest, AnchorByKindWalksUpTheAncestors)
{
    // A chain of five levels: root -> branch -> twig -> leaf -> tip.
    CTestGenerator* pLeafGen = AddGenerator(3, 1, 0.5f);
    CTestGenerator* pTipGen = AddGenerator(4, 1, 0.25f);
    Link(m_pTwigGen, pLeafGen);
    Link(pLeafGen, pTipGen);
    Compute();
    CTestNode* pBranch = ChildrenOf(m_pRoot)[0];
    CTestNode* pTwig = ChildrenOf(pBranch)[0];
    CTestNode* pTip = ChildrenOf(ChildrenOf(pTwig)[0])[0];
    // The tip has 4 node ancestors: kind 1 takes k = int(2 x 0.8 + 0.5) = 2 levels up.
    struct
    {
        int nKind;
        bool bAnswer;
        const CNode* pAncestor;
    } aCases[] = {{1, true, pTwig}, {2, true, ChildrenOf(pTwig)[0]}, {3, true, pTip},
                  {4, false, nullptr}, {7, true, pTwig}};
    for (const auto& c : aCases)
    {
        LumVector3 out{9, 9, 9};
        EXPECT_EQ(pTip->GetAnchorByKind(c.nKind, out), c.bAnswer) << c.nKind;
        if (c.pAncestor != nullptr)
        {
            EXPECT_EQ(out, c.pAncestor->GetPosition()) << c.nKind;
        }
    }
    LumVector3 out{9, 9, 9};
    EXPECT_TRUE(pTip->GetAnchorByKind(5, out));
    EXPECT_EQ(out, LumVector3{});
    // The root has no ancestors: k < 0 answers false.
    EXPECT_FALSE(m_pRoot->GetAnchorByKind(1, out));
}

// The parent node: the parent while it is a node; none under the model, without a parent, or
// while a parent that goes unlinks its children.
TEST_F(NodeBaseTest, ParentNodeIsTheParentWhileItIsANode)
{
    struct CWatchingNode : CTestNode
    {
        bool m_bUnlinked = false;
        const CNode* m_pSeenAtUnlink = this;
        void LinkTo(LumDisplayObject* pNewParent, bool bLink) override
        {
            if (pNewParent == nullptr && !m_bUnlinked)
            {
                m_bUnlinked = true;
                m_pSeenAtUnlink = GetParentNode();
            }
            CTestNode::LinkTo(pNewParent, bLink);
        }
    };
    Compute();
    EXPECT_EQ(ChildrenOf(m_pRoot)[0]->GetParentNode(), m_pRoot);
    EXPECT_EQ(m_pRoot->GetParent(), m_pModel.get());
    EXPECT_EQ(m_pRoot->GetParentNode(), nullptr);
    CWatchingNode child;
    EXPECT_EQ(child.GetParentNode(), nullptr);
    auto pParent = std::make_unique<CTestNode>();
    child.LinkTo(pParent.get(), true);
    EXPECT_EQ(child.GetParentNode(), pParent.get());
    pParent.reset();
    EXPECT_TRUE(child.m_bUnlinked);
    EXPECT_EQ(child.m_pSeenAtUnlink, nullptr);
    EXPECT_EQ(child.GetParentNode(), nullptr);
}

TEST_F(NodeBaseTest, SubtreeQueries)
{
    Compute();
    CTestNode* pBranch = ChildrenOf(m_pRoot)[2];
    CTestNode* pTwig = ChildrenOf(pBranch)[1];
    EXPECT_EQ(m_pRoot->FindById(pTwig->GetUniqueId()), pTwig);
    EXPECT_EQ(pBranch->FindById(m_pRoot->GetUniqueId()), nullptr);

    // The root's generator is at level 0, so the whole tree is never "done"; every child is
    // still visited and marked.
    ChildrenOf(m_pRoot)[0]->m_vEdits.emplace_back();
    EXPECT_FALSE(m_pRoot->CheckSubtreeDone());
    EXPECT_FALSE(ChildrenOf(m_pRoot)[0]->GetModelFlags() & CNode::MODEL_SUBTREE_UNEDITED);
    EXPECT_TRUE(pBranch->GetModelFlags() & CNode::MODEL_SUBTREE_UNEDITED);
    EXPECT_TRUE(pTwig->GetModelFlags() & CNode::MODEL_SUBTREE_UNEDITED);

    unsigned int uiCount = 0;
    m_pRoot->CountNodes(uiCount);
    EXPECT_EQ(uiCount, 10u);

    // Editable needs the node and every ancestor placed and not deleted.
    EXPECT_TRUE(pTwig->IsEditable(false));
    pBranch->m_ucModelFlags |= CNode::MODEL_DELETED;
    EXPECT_FALSE(pTwig->IsEditable(false));
    pBranch->m_ucModelFlags &= ~CNode::MODEL_DELETED;
    m_pTwigGen->SetHidden(true);
    EXPECT_FALSE(pTwig->IsEditable(false));
    EXPECT_TRUE(pTwig->IsEditable(true));
}

TEST_F(NodeBaseTest, DirectRenderingIsReported)
{
    Compute();
    m_pRoot->Render(10000000, false, nullptr, 0);
    EXPECT_NE(App().AllText().find("<error> INTERNAL ERROR: Node '" + m_pRoot->GetName() + "' rendered directly\n"),
              std::string::npos);
}

TEST_F(NodeBaseTest, RootWindParameters)
{
    Compute();
    std::array<float, 12> af{};
    bool bFlag = true;
    WindParametersAt(*ChildrenOf(m_pRoot)[0], af, 0.0f, -1, bFlag);
    EXPECT_FALSE(bFlag);
    EXPECT_FLOAT_EQ(af[0], 0.0001f);
    EXPECT_FLOAT_EQ(af[1], 50.5099f);
    EXPECT_FLOAT_EQ(af[11], 0.0f);
    m_pModel->m_nWindStateType = 6;
    WindParametersAt(*m_pRoot, af, 0.0f, -1, bFlag);
    EXPECT_EQ(af, (std::array<float, 12>{1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(NodeBaseTest, ShowingAHiddenNodeReseedsAndInvalidatesIt)
{
    Compute();
    CTestNode* pBranch = ChildrenOf(m_pRoot)[0];
    pBranch->SetHidden(true);
    EXPECT_EQ(Compute(), 0) << "hidden nodes are not computed";
    m_pBranchGen->m_fLength = 6.0f;
    pBranch->SetHidden(false);
    EXPECT_FLOAT_EQ(pBranch->GetLength(), 6.0f);
    EXPECT_GT(Compute(), 0);
    EXPECT_TRUE(pBranch->HasSkin());
}

} // namespace
