// The node compute: growing a tree level by level, reconciling children, seed hashes,
// placement from edits, and independence from the thread count.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "lumcommon_source/LumRandomTable.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"

namespace {

using NodeComputeTest = NodeModelFixture;

// One line per node, depth first: everything a compute decides about it.
struct SNodeState
{
    std::string m_sGenerator;
    uint32_t m_uiSeedId;
    uint32_t m_uiSeedHash;
    std::vector<uint32_t> m_vBits;  // position, frame, size scalar
    uint8_t m_ucState, m_ucModel, m_ucPlacement;
    size_t m_nChildren;

    bool operator==(const SNodeState& o) const
    {
        return m_sGenerator == o.m_sGenerator && m_uiSeedId == o.m_uiSeedId && m_uiSeedHash == o.m_uiSeedHash &&
               m_vBits == o.m_vBits && m_ucState == o.m_ucState && m_ucModel == o.m_ucModel &&
               m_ucPlacement == o.m_ucPlacement && m_nChildren == o.m_nChildren;
    }
};

void Snapshot(CTestNode* pNode, std::vector<SNodeState>& vOut)
{
    SNodeState s;
    s.m_sGenerator = pNode->GetGenerator()->GetName();
    s.m_uiSeedId = pNode->m_uiSeedId;
    s.m_uiSeedHash = pNode->GetSeedHash();
    const LumVector3 p = pNode->GetPosition();
    s.m_vBits = {FloatBits(p.x), FloatBits(p.y), FloatBits(p.z), FloatBits(pNode->GetSizeScalar())};
    for (int i = 0; i < 9; ++i)
        s.m_vBits.push_back(FloatBits(pNode->m_matFrame[i]));
    s.m_ucState = pNode->GetStateFlags();
    s.m_ucModel = pNode->GetModelFlags();
    s.m_ucPlacement = pNode->GetPlacementFlags();
    const std::vector<CTestNode*> vChildren = NodeModelFixture::ChildrenOf(pNode);
    s.m_nChildren = vChildren.size();
    vOut.push_back(s);
    for (CTestNode* pChild : vChildren)
        Snapshot(pChild, vOut);
}

TEST_F(NodeComputeTest, GrowsThreeLevelsAndThenRests)
{
    EXPECT_EQ(Compute(), 1 + 3 + 6);
    ASSERT_EQ(ChildrenOf(m_pRoot).size(), 3u);
    for (CTestNode* pBranch : ChildrenOf(m_pRoot))
    {
        EXPECT_EQ(pBranch->GetGenerator(), m_pBranchGen);
        EXPECT_TRUE(pBranch->HasValidPosition());
        EXPECT_TRUE(pBranch->HasSkin());
        EXPECT_EQ(pBranch->GetStateFlags() & 0x1C, 0) << "no dirty bit left";
        EXPECT_TRUE(pBranch->GetModelFlags() & CNode::MODEL_COMPUTED);
        EXPECT_TRUE(pBranch->IsVisibleFlagSet());
        ASSERT_EQ(ChildrenOf(pBranch).size(), 2u);
        for (CTestNode* pTwig : ChildrenOf(pBranch))
            EXPECT_EQ(ChildrenOf(pTwig).size(), 0u);
    }
    EXPECT_EQ(m_pBranchGen->m_uNodeCount, 3u);
    EXPECT_EQ(m_pTwigGen->m_uNodeCount, 6u);
    // Branch 1 sits at half the root's length along its z axis, scaled by its placement.
    const CTestNode* pMiddle = ChildrenOf(m_pRoot)[1];
    EXPECT_FLOAT_EQ(pMiddle->GetPosition().z, 5.0f);
    EXPECT_FLOAT_EQ(pMiddle->GetSizeScalar(), 0.8f);
    EXPECT_EQ(pMiddle->m_uiSeedId, 1u);
    // A second compute finds nothing dirty.
    EXPECT_EQ(Compute(), 0);
    EXPECT_EQ(pMiddle->m_nBuilds, 1);
}

TEST_F(NodeComputeTest, ComputedNodesClearTheirMessagesFirst)
{
    Compute(4);
    // Every branch posted "C" once, from whichever thread computed it.
    std::vector<CNode*> vCleared;
    for (int t = 0; t < m_pBranchGen->m_cMessages.GetListCount(); ++t)
    {
        for (const auto& pair : m_pBranchGen->m_cMessages.GetPairs(t))
        {
            EXPECT_STREQ(pair.first, "C");
            vCleared.push_back(pair.second);
        }
    }
    std::sort(vCleared.begin(), vCleared.end());
    std::vector<CNode*> vBranches(m_pBranchGen->m_vNodes.begin(), m_pBranchGen->m_vNodes.end());
    std::sort(vBranches.begin(), vBranches.end());
    EXPECT_EQ(vCleared, vBranches);
    EXPECT_TRUE(m_pBranchGen->m_bMessagesChanged);
    ChildrenOf(m_pRoot)[0]->QueueMessage("1Too thin");
    EXPECT_STREQ(m_pBranchGen->m_cMessages.GetPairs(0).back().first, "1Too thin");
    omp_set_num_threads(1);
}

TEST_F(NodeComputeTest, SurplusChildrenAreDeletedWithTheirSubtrees)
{
    Compute();
    m_pBranchGen->m_nCount = 1;
    m_pBranchGen->MarkParentGeneratorsChanged();
    Compute();
    ASSERT_EQ(ChildrenOf(m_pRoot).size(), 1u);
    EXPECT_EQ(m_pBranchGen->m_uNodeCount, 1u);
    EXPECT_EQ(m_pTwigGen->m_uNodeCount, 2u) << "the twigs of the deleted branches went with them";
    EXPECT_EQ(m_pBranchGen->m_vVisibleNodes.size(), 1u);

    // Growing again reuses the kept branch and creates the missing ones.
    CTestNode* pKept = ChildrenOf(m_pRoot)[0];
    m_pBranchGen->m_nCount = 4;
    m_pBranchGen->MarkParentGeneratorsChanged();
    Compute();
    ASSERT_EQ(ChildrenOf(m_pRoot).size(), 4u);
    EXPECT_EQ(ChildrenOf(m_pRoot)[0], pKept);
    EXPECT_EQ(m_pTwigGen->m_uNodeCount, 8u);
}

TEST_F(NodeComputeTest, HandDrawnGeneratorKeepsSurplusChildren)
{
    Compute();
    m_pBranchGen->m_bHandDrawn = true;
    m_pBranchGen->m_nCount = 1;
    m_pBranchGen->MarkParentGeneratorsChanged();
    Compute();
    EXPECT_EQ(ChildrenOf(m_pRoot).size(), 3u);
    EXPECT_EQ(m_pBranchGen->m_uNodeCount, 3u);
}

TEST_F(NodeComputeTest, LinklessGeneratorDropsAllChildren)
{
    Compute();
    // A fresh model whose twig generator lost its link: branches lose their children.
    std::vector<CLink*> vLinks;
    m_pModel->GetLinksOutOf(m_pBranchGen, vLinks);
    ASSERT_EQ(vLinks.size(), 1u);
    vLinks[0]->SetSource(nullptr);
    for (CTestNode* pBranch : ChildrenOf(m_pRoot))
        pBranch->Invalidate();
    Compute();
    for (CTestNode* pBranch : ChildrenOf(m_pRoot))
        EXPECT_TRUE(ChildrenOf(pBranch).empty());
    EXPECT_EQ(m_pTwigGen->m_uNodeCount, 0u);
}

TEST_F(NodeComputeTest, SameResultWithOneAndManyThreads)
{
    // A wider tree, so that several threads work on one level.
    m_pBranchGen->m_nCount = 12;
    m_pTwigGen->m_nCount = 25;
    Compute(1);
    std::vector<SNodeState> vOne;
    Snapshot(m_pRoot, vOne);

    // The same model computed again from scratch with eight threads.
    TearDown();
    SetUp();
    m_pBranchGen->m_nCount = 12;
    m_pTwigGen->m_nCount = 25;
    Compute(8);
    std::vector<SNodeState> vMany;
    Snapshot(m_pRoot, vMany);

    ASSERT_EQ(vOne.size(), 1u + 12u + 12u * 25u);
    ASSERT_EQ(vOne.size(), vMany.size());
    for (size_t i = 0; i < vOne.size(); ++i)
        EXPECT_TRUE(vOne[i] == vMany[i]) << "node " << i;
    omp_set_num_threads(1);
}

// New children are built before the section that links them, but each still takes its draw
// from the process-wide random position there, in creation order: on one thread the branches
// (in child order), then the twigs of each branch.
TEST_F(NodeComputeTest, NewChildrenDrawTheirRenderIdsInCreationOrder)
{
    SRandomPosition position = g_RandomPosition;
    Compute(1);
    std::vector<CTestNode*> vCreated = ChildrenOf(m_pRoot);
    for (CTestNode* pBranch : ChildrenOf(m_pRoot))
        for (CTestNode* pTwig : ChildrenOf(pBranch))
            vCreated.push_back(pTwig);
    ASSERT_EQ(vCreated.size(), 3u + 6u);
    for (size_t i = 0; i < vCreated.size(); ++i)
    {
        const int nExpected = std::min(static_cast<int>(DrawRandom(position) * 1024.0f), 1023);
        EXPECT_EQ(vCreated[i]->GetRandomId(), nExpected) << "node " << i;
    }
    EXPECT_EQ(position, g_RandomPosition) << "one draw per new node";
}

TEST_F(NodeComputeTest, SeedHashWeighsEachLevel)
{
    Compute();
    CTestNode* pBranch = ChildrenOf(m_pRoot)[0];
    CTestNode* pTwig = ChildrenOf(ChildrenOf(m_pRoot)[2])[1];
    struct
    {
        const CTestNode* pNode;
        uint32_t uiHash;
    } aCases[] = {
        {m_pRoot, 100000u},                                // root, seed id 0
        {pBranch, 100000u * 1 + 33333u * 1},               // 133333: seed id 0 under the root
        {ChildrenOf(m_pRoot)[2], 100000u * 3 + 33333u},    // seed id 2
        {pTwig, 100000u * 2 + 33333u * 3 + 11111u},        // seed id 1 under branch 2
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.pNode->GetSeedHash(), c.uiHash);

    // Weights run 100000, 33333 ... and never drop below 1; the sum wraps in 32 bits.
    m_pRoot->m_uiSeedId = 0xFFFFFFFFu;
    EXPECT_EQ(m_pRoot->GetSeedHash(), 0u) << "100000 x 2^32 wraps to 0";
}

// Chains deeper than the ten weights above 1 (100000 down to 5): every depth against the sum of
// the thirds rule from the node up, with seed ids large enough to wrap the sum.
TEST_F(NodeComputeTest, SeedHashOfDeepChainsWeighsTheFarAncestorsByOne)
{
    std::vector<std::unique_ptr<CTestNode>> vChain;
    for (uint32_t i = 0; i < 14; ++i)
    {
        vChain.push_back(std::make_unique<CTestNode>());
        vChain.back()->m_uiSeedId = i * 0x1F3A5u + (i % 3 == 0 ? 0xFFFF0000u : 0u);
        if (i > 0)
            vChain.back()->LinkTo(vChain[i - 1].get(), true);
    }
    for (size_t n = 0; n < vChain.size(); ++n)
    {
        uint32_t uiExpected = 0, uiWeight = 100000;
        for (size_t k = n + 1; k-- > 0;)
        {
            uiExpected += uiWeight * (vChain[k]->m_uiSeedId + 1u);
            uiWeight = std::max(uiWeight / 3u, 1u);
        }
        EXPECT_EQ(vChain[n]->GetSeedHash(), uiExpected) << "depth " << n;
    }
}

TEST_F(NodeComputeTest, ConflictingPlacementsKeepTheLaterLink)
{
    // A second generator under the root places on the same keys with the same priorities.
    CTestGenerator* pRival = AddGenerator(1, 3, 4.0f);
    Link(m_pRootGen, pRival);
    m_pBranchGen->m_uFlags = SChildPlacement::FLAG_CONFLICT_CANDIDATE;
    pRival->m_uFlags = SChildPlacement::FLAG_CONFLICT_CANDIDATE;
    m_pBranchGen->m_nKey = pRival->m_nKey = 7;
    pRival->m_nOrdinalOffset = 0;
    Compute();
    std::vector<CTestNode*> vChildren = ChildrenOf(m_pRoot);
    ASSERT_EQ(vChildren.size(), 6u);
    int nSuppressed = 0;
    for (CTestNode* pChild : vChildren)
    {
        if (pChild->IsSuppressed())
        {
            ++nSuppressed;
            EXPECT_EQ(pChild->GetGenerator(), m_pBranchGen) << "the earlier link loses ties";
            EXPECT_FALSE(pChild->IsVisibleFlagSet());
            EXPECT_TRUE(ChildrenOf(pChild).empty()) << "suppressed nodes are not computed";
        }
        else
        {
            EXPECT_EQ(pChild->GetGenerator(), pRival);
        }
        EXPECT_TRUE(pChild->GetPlacementFlags() & CNode::PLACE_TIP_CHILD);
    }
    EXPECT_EQ(nSuppressed, 3);

    // A higher priority wins over the later link.
    m_pBranchGen->m_nOrdinalOffset = 10;
    m_pBranchGen->MarkParentGeneratorsChanged();
    Compute();
    for (CTestNode* pChild : ChildrenOf(m_pRoot))
        EXPECT_EQ(pChild->IsSuppressed(), pChild->GetGenerator() == pRival);
}

TEST_F(NodeComputeTest, PlacementAppliesCommonEditsAlongTheFrame)
{
    Compute();
    CTestNode* pBranch = ChildrenOf(m_pRoot)[0];
    const LumVector3 before = pBranch->GetPosition();
    const LumMatrix3 frame = pBranch->m_matFrame;
    // x and z offsets along the node's own frame rows, and a position edit along the parent.
    pBranch->m_vEdits.resize(3);
    pBranch->m_vEdits[0].SetFloat(2.0f);
    pBranch->m_vEdits[1].SetFloat(-1.0f);
    pBranch->m_vEdits[2].SetFloat(0.25f);
    pBranch->m_anCommonEditSlots[CNode::COMMON_X] = 0;
    pBranch->m_anCommonEditSlots[CNode::COMMON_Z] = 1;
    pBranch->m_anCommonEditSlots[CNode::COMMON_POSITION] = 2;
    pBranch->Invalidate();
    Compute();
    const LumVector3 expected =
        before + m_pRoot->m_matFrame.GetRow(2) * (0.25f * 10.0f) + frame.GetRow(0) * 2.0f - frame.GetRow(2);
    EXPECT_NEAR(pBranch->GetPosition().x, expected.x, 1e-5f);
    EXPECT_NEAR(pBranch->GetPosition().y, expected.y, 1e-5f);
    EXPECT_NEAR(pBranch->GetPosition().z, expected.z, 1e-5f);
    EXPECT_FLOAT_EQ(pBranch->GetClampedStartPercent(), 0.5f);

    // The position is clamped to the parent's tip.
    pBranch->m_vEdits[2].SetFloat(5.0f);
    pBranch->Invalidate();
    Compute();
    EXPECT_FLOAT_EQ(pBranch->GetClampedStartPercent(), 1.0f);
}

TEST_F(NodeComputeTest, PlacementFailures)
{
    Compute();
    CTestNode* pBranch = ChildrenOf(m_pRoot)[0];

    // A parent of zero length places nothing.
    m_pRootGen->m_fLength = 0.0f;
    m_pRootGen->ApplySeedsAndCurves(m_pRoot, false, true);
    EXPECT_FALSE(pBranch->ComputeFromParent(m_pRoot, nullptr, nullptr));
    EXPECT_FALSE(pBranch->HasValidPosition());

    // A parent that refuses the attachment.
    m_pRootGen->m_fLength = 10.0f;
    m_pRootGen->ApplySeedsAndCurves(m_pRoot, false, true);
    m_pRoot->m_bRefuseAttach = true;
    EXPECT_FALSE(pBranch->ComputeFromParent(m_pRoot, nullptr, nullptr));

    m_pRoot->m_bRefuseAttach = false;

    // Placed outside a compute step while the growth timeline is on.
    pBranch->m_ucPlacementFlags &= ~CNode::PLACE_TIP_CHILD;
    m_pModel->m_sTimelineData.m_bGrowth = true;
    pBranch->m_nPlacementStamp = 5000000;
    EXPECT_FALSE(pBranch->ComputeFromParent(m_pRoot, nullptr, nullptr));
    pBranch->m_nPlacementStamp = 0;
    EXPECT_TRUE(pBranch->ComputeFromParent(m_pRoot, nullptr, nullptr));

    // No parent node at all.
    EXPECT_FALSE(m_pRoot->ComputeFromParent(nullptr, nullptr, nullptr));
    EXPECT_NE(App().AllText().find("<error>Attempting to compute node with no parent\n"), std::string::npos);
}

TEST_F(NodeComputeTest, ParentGenerationTakesTheParentsPlace)
{
    Compute();
    CTestNode* pBranch = ChildrenOf(m_pRoot)[1];
    pBranch->m_ucPlacementFlags |= CNode::PLACE_PARENT_GENERATION;
    EXPECT_TRUE(pBranch->ComputeFromParent(m_pRoot, nullptr, nullptr));
    EXPECT_EQ(pBranch->GetPosition(), m_pRoot->GetPosition());
    EXPECT_TRUE(pBranch->m_matFrame == m_pRoot->m_matFrame);
}

TEST_F(NodeComputeTest, SizeScalarPropagatesToDescendants)
{
    Compute();
    CTestNode* pBranch = ChildrenOf(m_pRoot)[0];
    CTestNode* pTwig = ChildrenOf(pBranch)[0];
    EXPECT_FLOAT_EQ(pTwig->GetSizeScalar(), 0.8f * 0.8f);
    pBranch->SetLocalSizeScalar(2.0f);
    EXPECT_FLOAT_EQ(pTwig->GetSizeScalar(), 2.0f * 0.8f);
    EXPECT_TRUE(pTwig->GetStateFlags() & CNode::STATE_PLACEMENT_DIRTY);
    EXPECT_TRUE(m_pModel->IsComputeRequested());
}

TEST_F(NodeComputeTest, ChangedCollectionsInvalidateTheNodesThatReadThemAnywhereBelow)
{
    Compute();
    CTestNode* pBranch = ChildrenOf(m_pRoot)[1];
    CTestNode* pTwig = ChildrenOf(pBranch)[1];
    CTestNode* pOtherTwig = ChildrenOf(ChildrenOf(m_pRoot)[2])[0];
    pTwig->m_vReadIds = {4, 7};
    pOtherTwig->m_vReadIds = {9};
    const auto dirty = [](const CNode* p) { return (p->GetStateFlags() & CNode::STATE_PLACEMENT_DIRTY) != 0; };
    m_pRoot->CollectCollectionIds({});
    m_pRoot->CollectCollectionIds({5, 8});
    EXPECT_FALSE(dirty(pTwig)) << "no id it reads";
    m_pRoot->CollectCollectionIds({1, 7});
    EXPECT_TRUE(dirty(pTwig));
    EXPECT_FALSE(dirty(pOtherTwig));
    EXPECT_FALSE(dirty(pBranch)) << "a reader's parent stays clean";
    EXPECT_FALSE(dirty(ChildrenOf(pBranch)[0]));
}

TEST_F(NodeComputeTest, VisibilityFollowsDeletedAncestors)
{
    Compute();
    CTestNode* pBranch = ChildrenOf(m_pRoot)[0];
    pBranch->Hide();
    m_pRoot->UpdateVisibleFlag(true);
    EXPECT_FALSE(pBranch->IsVisibleFlagSet());
    for (CTestNode* pTwig : ChildrenOf(pBranch))
        EXPECT_FALSE(pTwig->IsVisibleFlagSet());
    EXPECT_TRUE(ChildrenOf(m_pRoot)[1]->IsVisibleFlagSet());
    EXPECT_TRUE(pBranch->HidesDescendants());
}

TEST_F(NodeComputeTest, MidSizedSiblingSetsUpdateInParallelToTheSameFlags)
{
    // 20 and 50 children go sequentially, 21 in the parallel loop; all give the same flags.
    for (int nCount : {20, 21, 50})
    {
        TearDown();
        SetUp();
        m_pBranchGen->m_nCount = nCount;
        Compute(4);
        std::vector<CTestNode*> vChildren = ChildrenOf(m_pRoot);
        ASSERT_EQ(vChildren.size(), static_cast<size_t>(nCount));
        vChildren[3]->Hide();
        m_pRoot->UpdateVisibleFlag(true);
        for (size_t i = 0; i < vChildren.size(); ++i)
        {
            EXPECT_EQ(vChildren[i]->IsVisibleFlagSet(), i != 3) << nCount;
            for (CTestNode* pTwig : ChildrenOf(vChildren[i]))
                EXPECT_EQ(pTwig->IsVisibleFlagSet(), i != 3) << nCount;
        }
    }
    omp_set_num_threads(1);
}

} // namespace
