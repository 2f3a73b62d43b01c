// The graph around the generators: links and their names, the object manager's creation and
// replacement rules, node subtree deletion, and the per-thread node message buckets.
#include <omp.h>

#include <algorithm>
#include <atomic>

#include "dadedor/node_core/NodeMessageBuckets.h"
#include "tests/dadedor/generation/GenerationTestKinds.h"

namespace {

class GraphTest : public GenerationTest
{
protected:
    CGenerator* Named(const char* pszName)
    {
        CGenerator* pGenerator = Generator();
        pGenerator->SetName(pszName);
        return pGenerator;
    }
    size_t LinksInto(const CGenerator* pTarget) const
    {
        std::vector<CLink*> v;
        m_pModel->GetLinksInto(pTarget, v);
        return v.size();
    }
};

TEST_F(GraphTest, ReplacingTheLinkIntoATargetLeavesOneLink)
{
    CGenerator* pA = Named("A");
    CGenerator* pB = Named("B");
    CGenerator* pC = Named("C");
    CLink* pOld = ObjectManager::CreateLink(m_pModel.get(), pB, pC);
    ASSERT_NE(pOld, nullptr);
    EXPECT_EQ(pOld->GetName(), "B->C");
    std::vector<CGenTestNode*> vB = AddNodes(pB, m_pModel.get(), 2);
    AddNodes(pC, vB[0], 3);
    std::vector<CGenTestNode*> vA = AddNodes(pA, m_pModel.get(), 1);
    const int nInvalidations = vA[0]->m_nInvalidations;
    // Emptied so that index 0 below is the first step recorded by the replacement.
    App().m_vUndoSteps.clear();

    CLink* pNew = ObjectManager::CreateLink(m_pModel.get(), pA, pC);
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(LinksInto(pC), 1u);
    EXPECT_EQ(m_pModel->GetLinks().size(), 1u);
    EXPECT_EQ(m_pModel->GetLinks()[0]->GetName(), "A->C");
    // The old link was recorded for undo before it went; its target's nodes went with it.
    ASSERT_FALSE(App().m_vUndoSteps.empty());
    EXPECT_EQ(App().m_vUndoSteps[0].m_sText, "link creation");
    EXPECT_TRUE(pC->m_vNodes.empty());
    EXPECT_EQ(vB[0]->GetChildCount(), 0u);
    // A's nodes were marked changed.
    EXPECT_GT(vA[0]->m_nInvalidations + ((vA[0]->GetStateFlags() & CNode::STATE_CHILDREN_DIRTY) ? 1 : 0),
              nInvalidations);

    // Linking again from the same source replaces the link as well.
    ObjectManager::CreateLink(m_pModel.get(), pA, pC);
    EXPECT_EQ(LinksInto(pC), 1u);
    EXPECT_EQ(m_pModel->GetLinks()[0]->GetName(), "A->C");
}

TEST_F(GraphTest, DeclinedReplacementMakesNoLink)
{
    CGenerator* pA = Named("A");
    CGenerator* pB = Named("B");
    CGenerator* pC = Named("C");
    ObjectManager::CreateLink(m_pModel.get(), pB, pC);
    std::vector<CGenTestNode*> vC = AddNodes(pC, m_pModel.get(), 1);
    // This edit on a node of C would be lost with the old link. The answer 2 is queued before the
    // call, which then gives up and leaves both the link and the node in place.
    vC[0]->SetChildCountEdit(1);
    App().AnswerWith(2);
    EXPECT_EQ(ObjectManager::CreateLink(m_pModel.get(), pA, pC), nullptr);
    ASSERT_EQ(m_pModel->GetLinks().size(), 1u);
    EXPECT_EQ(m_pModel->GetLinks()[0]->GetName(), "B->C");
    EXPECT_EQ(pC->m_vNodes.size(), 1u);
}

TEST_F(GraphTest, LinkNamesFollowTheirEnds)
{
    CGenerator* pTrunk = Named("Trunk");
    CGenerator* pBranches = Named("Branches");
    CLink* pLink = ObjectManager::CreateLink(m_pModel.get(), nullptr, nullptr);
    ASSERT_NE(pLink, nullptr);
    EXPECT_FALSE(pLink->HasName());
    pLink->SetSource(pTrunk);
    EXPECT_EQ(pLink->GetName(), "Trunk->");
    pLink->SetTarget(pBranches);
    EXPECT_EQ(pLink->GetName(), "Trunk->Branches");
    pLink->SetSource(nullptr);
    // A missing target keeps the arrow, as in "Trunk->", but a missing source drops it and leaves
    // the bare target name. With neither end there is no name at all.
    EXPECT_EQ(pLink->GetName(), "Branches");
}

TEST_F(GraphTest, OneHandDrawnTargetPerSource)
{
    CGenerator* pA = Named("A");
    CGenerator* pC = Named("C");
    CGenerator* pD = Named("D");
    CGenerator* pE = Named("E");
    ObjectManager::CreateLink(m_pModel.get(), pA, pD);
    pD->m_bHandDrawnTarget = true;
    // A target that is not hand drawn changes no flag.
    ObjectManager::CreateLink(m_pModel.get(), pA, pE);
    EXPECT_TRUE(pD->m_bHandDrawnTarget);
    EXPECT_FALSE(pE->m_bHandDrawnTarget);
    // Set before the link is made, since CreateLink looks at it then. The target flag goes to C
    // and is taken from D, although D stays linked to A.
    pC->m_bHandDrawn = true;
    ObjectManager::CreateLink(m_pModel.get(), pA, pC);
    EXPECT_TRUE(pC->m_bHandDrawnTarget);
    EXPECT_FALSE(pD->m_bHandDrawnTarget);
}

TEST_F(GraphTest, DeletingALinkDeletesTheTargetsNodes)
{
    CGenerator* pB = Named("B");
    CGenerator* pC = Named("C");
    CLink* pLink = ObjectManager::CreateLink(m_pModel.get(), pB, pC);
    std::vector<CGenTestNode*> vB = AddNodes(pB, m_pModel.get(), 2);
    AddNodes(pC, vB[1], 2);
    const int nBefore = vB[0]->m_nInvalidations;
    ASSERT_TRUE(m_pModel->DeleteObjects({pLink}, false));
    EXPECT_TRUE(m_pModel->GetLinks().empty());
    EXPECT_TRUE(pC->m_vNodes.empty());
    EXPECT_EQ(vB[1]->GetChildCount(), 0u);
    // vB[0] had no children of C, yet it is invalidated as well: deleting the link reaches the
    // source's nodes and not just the parents of deleted ones.
    EXPECT_GT(vB[0]->m_nInvalidations, nBefore);
}

// Children go in child-list order, each child's subtree last collected first, the node last.
TEST_F(GraphTest, SubtreeDeletionOrder)
{
    CGenerator* pGenerator = Generator();
    std::vector<std::string> vDestroyed;
    // Node destructors add their tags to this list through a static pointer. It is set back to
    // null after the deletion, because the vector is local and nodes destroyed later would write
    // to it after its end.
    CGenTestNode::s_pDestroyed = &vDestroyed;
    CGenTestNode* pNode = AddNodes(pGenerator, m_pModel.get(), 1)[0];
    std::vector<CGenTestNode*> vChildren = AddNodes(pGenerator, pNode, 2);
    std::vector<CGenTestNode*> vGrand = AddNodes(pGenerator, vChildren[0], 2);
    pNode->m_sTag = "node";
    vChildren[0]->m_sTag = "A";
    vChildren[1]->m_sTag = "B";
    vGrand[0]->m_sTag = "A1";
    vGrand[1]->m_sTag = "A2";
    // The node itself is deleted too. The subtree of A is collected as A1, A2 and deleted
    // backwards, so A2 goes before A1 and then A. B follows, and the node goes last, after its
    // children.
    ObjectManager::DeleteNodeDescendants(pNode, true, false);
    CGenTestNode::s_pDestroyed = nullptr;
    EXPECT_EQ(vDestroyed, (std::vector<std::string>{"A2", "A1", "A", "B", "node"}));
    EXPECT_TRUE(pGenerator->m_vNodes.empty());
    EXPECT_TRUE(pGenerator->m_vVisibleNodes.empty());
    EXPECT_EQ(pGenerator->m_uNodeCount, 0u);
}

TEST_F(GraphTest, NewForcesAreNamedUniquelyAndReachEveryGenerator)
{
    CGenerator* pA = Named("A");
    CGenerator* pB = Named("B");
    // These nodes exist before the forces, so their two records must be added by CreateForce and
    // not when a node is made.
    AddNodes(pA, m_pModel.get(), 2);
    CForceObject* pFirst = ObjectManager::CreateForce(m_pModel.get(), 1);
    CForceObject* pSecond = ObjectManager::CreateForce(m_pModel.get(), 1);
    EXPECT_EQ(pFirst->GetForceType(), CForceObject::FORCE_MAGNET);
    // Named from "Force" when added, then after its type at its first update.
    EXPECT_EQ(pFirst->GetName(), "Magnet");
    EXPECT_NE(pSecond->GetName(), pFirst->GetName());
    for (CGenerator* p : {pA, pB})
    {
        ASSERT_EQ(p->m_vForceGroups.size(), 2u);
        EXPECT_EQ(p->m_vForceGroups[0].m_pForce, pFirst);
        EXPECT_NE(p->FindProperty("Forces:" + pSecond->GetName()), nullptr);
    }
    for (CNode* pNode : pA->m_vNodes)
        EXPECT_EQ(pNode->GetForceProperties().size(), 2u);
    // A generator made afterwards starts with both groups.
    EXPECT_EQ(Named("C")->m_vForceGroups.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Message buckets

const char* const kWarning = "1Too thin";
const char* const kNote = "2Dropped";
// Two arrays and not two uses of a literal, because equal literals may share one address and the
// case with the twins needs two.
const char kTwin1[] = "1Same text";
const char kTwin2[] = "1Same text";

struct SPost
{
    int m_nList;
    const char* m_pszMessage;
    int m_nNode;
};

struct SBucketCase
{
    const char* m_pszName;
    std::vector<SPost> m_vPrevious;  // posted and merged first
    std::vector<SPost> m_vPosts;     // then posted and merged
    // Expected entries: message and node numbers, in order.
    std::vector<std::pair<const char*, std::vector<int>>> m_vExpected;
};

TEST(NodeMessageBucketsTest, MergingAndClearing)
{
    // Made-up addresses: the buckets use nodes as keys and must not dereference them.
    CNode* const apNodes[3] = {reinterpret_cast<CNode*>(0x1000), reinterpret_cast<CNode*>(0x2000),
                               reinterpret_cast<CNode*>(0x3000)};
    // The text "C" takes its node out of the entries collected so far, and an entry left without
    // nodes disappears. Merge goes through the lists by number, so in the last case the warning
    // from list 0 precedes the note from list 1, although the note was posted first.
    const SBucketCase cases[] = {
        {"two threads one constant", {}, {{0, kWarning, 0}, {1, kWarning, 1}}, {{kWarning, {0, 1}}}},
        {"same node twice", {}, {{0, kWarning, 0}, {0, kWarning, 0}}, {{kWarning, {0}}}},
        {"clearing forgets a lone warning", {{0, kWarning, 0}}, {{0, "C", 0}}, {}},
        {"clearing keeps other nodes", {{0, kWarning, 0}, {0, kWarning, 1}}, {{1, "C", 0}}, {{kWarning, {1}}}},
        {"later list clears an earlier list's node", {}, {{0, kWarning, 2}, {0, kNote, 2}, {1, "C", 2}}, {}},
        {"empty and null texts are skipped", {}, {{0, "", 0}, {0, nullptr, 1}, {0, kNote, 2}}, {{kNote, {2}}}},
        {"equal texts at two addresses stay apart", {}, {{0, kTwin1, 0}, {0, kTwin2, 1}},
         {{kTwin1, {0}}, {kTwin2, {1}}}},
        {"order of first arrival", {}, {{1, kNote, 0}, {0, kWarning, 1}}, {{kWarning, {1}}, {kNote, {0}}}},
    };
    for (const SBucketCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        CNodeMessageBuckets buckets;
        const auto PostAll = [&](const std::vector<SPost>& v) {
            for (const SPost& post : v)
            {
                // Each post from the OpenMP thread of that number.
#pragma omp parallel num_threads(post.m_nList + 1)
                {
                    // The team is asked for m_nList + 1 threads, so its highest number is the
                    // wanted one: for list 1, thread 1 posts and thread 0 does nothing. The region
                    // ends with a barrier, which keeps the posts in the order of v.
                    if (omp_get_thread_num() == post.m_nList)
                        buckets.Post(post.m_pszMessage, apNodes[post.m_nNode]);
                }
            }
            // Merging after each batch keeps the earlier entries, so a clear in the second batch
            // can act on the first.
            buckets.Merge();
        };
        PostAll(c.m_vPrevious);
        PostAll(c.m_vPosts);
        const std::vector<SNodeMessageEntry>& v = buckets.GetEntries();
        ASSERT_EQ(v.size(), c.m_vExpected.size());
        for (size_t i = 0; i < v.size(); ++i)
        {
            // This compares the pointers and not the characters, which is what tells the entries
            // of kTwin1 and kTwin2 apart.
            EXPECT_EQ(v[i].m_pszMessage, c.m_vExpected[i].first);
            std::set<CNode*> expected;
            for (int n : c.m_vExpected[i].second)
                expected.insert(apNodes[n]);
            EXPECT_EQ(v[i].m_setNodes, expected);
        }
        for (int t = 0; t < buckets.GetListCount(); ++t)
            EXPECT_TRUE(buckets.GetPairs(t).empty());
        buckets.Clear();
        EXPECT_TRUE(buckets.GetEntries().empty());
    }
}

// Raising the thread count after construction sends the extra threads to the shared last
// list: nothing is overrun and every post arrives.
TEST(NodeMessageBucketsTest, MoreThreadsThanListsLoseNothing)
{
    // In force when the buckets are constructed, so that the team requested below has more threads
    // than there are lists.
    omp_set_num_threads(1);
    CNodeMessageBuckets buckets;
    const int nLists = buckets.GetListCount();
    const int nThreads = nLists + 6;
    // One byte per post serves as a distinct node address. Thread t uses t * 50 to t * 50 + 49, so
    // thread 2 has 100 to 149 and no two posts share a node.
    std::vector<char> vNodes(static_cast<size_t>(nThreads) * 50);
    // The runtime may grant fewer threads than asked for, so the expected total is taken from
    // those that ran: 7 threads give 350 nodes.
    std::atomic<int> nRan{0};
    std::atomic<int> nHighest{0};
#pragma omp parallel num_threads(nThreads)
    {
        const int t = omp_get_thread_num();
        ++nRan;
        int nSeen = nHighest.load();
        // Keeps the maximum without a lock: a failed exchange loads the current value into nSeen,
        // and the loop stops once that is not below t. If t is 5 and another thread has stored 7,
        // the 7 stays.
        while (t > nSeen && !nHighest.compare_exchange_weak(nSeen, t))
        {
        }
        for (int k = 0; k < 50; ++k)
            buckets.Post(kWarning, reinterpret_cast<CNode*>(&vNodes[static_cast<size_t>(t * 50 + k)]));
    }
    // With a smaller team the last list may rightly be empty, so it is checked just when some
    // thread had its number or a higher one.
    if (nHighest.load() >= nLists - 1)
    {
        EXPECT_FALSE(buckets.GetPairs(nLists - 1).empty());
    }
    buckets.Merge();
    ASSERT_EQ(buckets.GetEntries().size(), 1u);
    EXPECT_EQ(buckets.GetEntries()[0].m_setNodes.size(), static_cast<size_t>(nRan.load()) * 50u);
}

TEST(NodeMessageBucketsTest, InternedTextsShareOneAddress)
{
    const std::string a = std::string("0Geometry made by the '") + "Leaf" + "' generator type cannot be stitched.\n";
    const char* p1 = CNodeMessageBuckets::Intern(a);
    // The argument is a second string object with its own buffer, so the equal addresses come from
    // the text and not from the object passed in.
    const char* p2 = CNodeMessageBuckets::Intern(std::string(a));
    EXPECT_EQ(p1, p2);
    EXPECT_STREQ(p1, a.c_str());
    EXPECT_NE(CNodeMessageBuckets::Intern("0Other"), p1);
}

} // namespace
