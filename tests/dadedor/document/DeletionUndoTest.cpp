// Undo and redo of deletions and pastes on a grown sample tree: undo brings back every object
// with its id and its place (generator and link lists, node slots), so the next compute gives
// the tree it had; redo repeats the edit with the same ids.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/document/Clipboard.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "tests/support/TestFixtures.h"

namespace {

// Edits a grown tree, undoes and redoes the edit, and compares text snapshots of the model taken
// at each stage. State() writes the snapshot, using IdText() for ids, and Settle() closes the undo
// step and grows the tree again, so it must run after each edit, undo or redo and before the next
// snapshot. The table test runs its cases through this cycle on a new document each time; the last
// test covers a cut that includes the Tree generator.
std::string IdText(const LumGuid& guid)
{
    uint8_t aucBytes[16];
    guid.ToBytes(aucBytes);
    std::string text;
    // Two hex digits and the terminator; 16 bytes give a text of 32 characters.
    char acHex[3];
    for (uint8_t uc : aucBytes)
    {
        std::snprintf(acHex, sizeof(acHex), "%02x", uc);
        text += acHex;
    }
    return text;
}

// Tree -> Trunk -> Branches 1 -> Branches 2, grown.
class DeletionUndoTest : public SylvaTest
{
public:
    // Also called again by the table test for each case, so it has to replace all state an earlier
    // case left. The checks secure the indices the cases rely on: generators 0 to 3 exist, and
    // generator 2 has at least three nodes, so that its node 1 has neighbours on both sides.
    void SetUp() override
    {
        SylvaTest::SetUp();
        // The clipboard is global and outlives the document that filled it.
        g_xmlClipboard.Clear();
        m_pDoc = std::make_unique<CTreeDocument>();
        ASSERT_TRUE(SampleModels::BuildSample(*m_pDoc, SampleModels::GetSampleShapes()[0]));
        ASSERT_EQ(Model().GetGenerators().size(), 4u);
        ASSERT_GE(Generator(2)->m_vNodes.size(), 3u);
        ASSERT_FALSE(Generator(3)->m_vNodes.empty());
    }

    CTreeModel& Model() { return m_pDoc->GetModel(); }
    CGenerator* Generator(size_t i) { return Model().GetGenerators()[i]; }

    // The model as a text: generators and links in list order with their ids and ends, and
    // every node breadth first with its id, generator, parent, slot, seed and extents.
    std::string State()
    {
        std::string text;
        char acLine[256];
        for (CGenerator* p : Model().GetGenerators())
            text += "G " + p->GetName() + " " + IdText(p->GetUniqueId()) + "\n";
        for (CLink* p : Model().GetLinks())
            text += "L " + IdText(p->GetUniqueId()) + " " + (p->GetSource() ? p->GetSource()->GetName() : "-") +
                    "->" + (p->GetTarget() ? p->GetTarget()->GetName() : "-") + "\n";
        std::vector<CNode*> vQueue;
        if (Model().GetRootNode() != nullptr)
            vQueue.push_back(Model().GetRootNode());
        // An index, not an iterator: the loop appends children to the vector it walks, which can
        // move its storage.
        for (size_t i = 0; i < vQueue.size(); ++i)
        {
            CNode* pNode = vQueue[i];
            text += "N " + IdText(pNode->GetUniqueId()) + " in " +
                    (pNode->GetParent() ? IdText(pNode->GetParent()->GetUniqueId()) : "-");
            std::snprintf(acLine, sizeof(acLine), " %s seed %u",
                          pNode->GetGenerator() ? pNode->GetGenerator()->GetName().c_str() : "-", pNode->GetSeedId());
            text += acLine;
            const LumBoundingBox& box = pNode->GetBoundingBox();
            if (box.IsValid())
            {
                // Three decimals keep most tiny float differences between two growths out of the
                // comparison.
                std::snprintf(acLine, sizeof(acLine), " box %.3f %.3f %.3f %.3f %.3f %.3f", box.m_vecMin.x,
                              box.m_vecMin.y, box.m_vecMin.z, box.m_vecMax.x, box.m_vecMax.y, box.m_vecMax.z);
                text += acLine;
            }
            text += "\n";
            // Children are visited in list order, so a node put back in the wrong slot changes the
            // text even if its own data is right.
            for (LumDisplayObject* pChild : pNode->GetChildList())
                if (pChild->IsNode())
                    vQueue.push_back(static_cast<CNode*>(pChild));
        }
        return text;
    }

    // Closes the step as the idle pass does, then grows the tree again.
    void Settle()
    {
        // Without closing the step first, the next edit could not be told apart from this one in
        // the undo stack. A failed ASSERT below leaves only this function, not the calling test.
        m_pDoc->FinishUndoStep();
        Model().RequestCompute();
        ASSERT_TRUE(Model().Compute());
    }

    std::unique_ptr<CTreeDocument> m_pDoc;
};

TEST_F(DeletionUndoTest, UndoRestoresIdsAndPlacesAndRedoRepeats)
{
    struct SCase
    {
        const char* m_pszWhat;
        const char* m_pszStep;
        // The fixture is passed in rather than captured, so the lambdas look up generators and
        // links when they run, after SetUp() has built the case's document.
        std::function<void(DeletionUndoTest&)> m_fnEdit;
        // Changes the tree before the edit (none: the sample as it is).
        std::function<void(DeletionUndoTest&)> m_fnPrepare = nullptr;
    };
    const SCase cases[] = {
        {"generator", "object deletion",
         [](DeletionUndoTest& t) { ASSERT_TRUE(t.Model().DeleteObjects({t.Generator(2)}, true)); }},
        {"collapsed generator with everything below it", "object deletion",
         [](DeletionUndoTest& t) {
             // The flag widens the deletion to what hangs below: with the trunk go both branch
             // generators.
             t.Generator(1)->m_bCollapsed = true;
             ASSERT_TRUE(t.Model().DeleteObjects({t.Generator(1)}, true));
         }},
        {"link in the middle of the list", "object deletion",
         [](DeletionUndoTest& t) { ASSERT_TRUE(t.Model().DeleteObjects({t.Model().GetLinks()[1]}, true)); }},
        {"link whose target's nodes come before another generator's", "object deletion",
         [](DeletionUndoTest& t) { ASSERT_TRUE(t.Model().DeleteObjects({t.Model().GetLinks()[1]}, true)); },
         [](DeletionUndoTest& t) {
             CGenerator* pSide = SampleModels::AddBranchGenerator(t.Model(), t.Generator(1), 2.0f);
             ASSERT_NE(pSide, nullptr);
             pSide->SetName("Side");
             // The new generator has no nodes until the tree grows, and they must be part of the
             // "before" snapshot.
             t.Settle();
             ASSERT_EQ(pSide->m_vNodes.size(), 2u);
             // The side nodes are last among the trunk's children, so undo has to insert the
             // deleted nodes ahead of them; appending them would change the order in State().
             ASSERT_EQ(t.Generator(1)->m_vNodes[0]->GetChildList().back(), pSide->m_vNodes.back());
         }},
        {"node in the middle of its parent's children, with its subtree", "object deletion",
         [](DeletionUndoTest& t) {
             CNode* pNode = t.Generator(2)->m_vNodes[1];
             ASSERT_FALSE(pNode->GetChildList().empty());
             ASSERT_TRUE(t.Model().DeleteObjects({pNode}, true));
         }},
        {"two deletions in one step, the lower nodes first", "object deletion",
         [](DeletionUndoTest& t) {
             // The higher index goes first: removing link 2 leaves link 1 in its place. Both
             // deletions happen before Settle(), so they share one step.
             ASSERT_TRUE(t.Model().DeleteObjects({t.Model().GetLinks()[2]}, true));
             ASSERT_TRUE(t.Model().DeleteObjects({t.Model().GetLinks()[1]}, true));
         }},
        {"paste", "paste",
         [](DeletionUndoTest& t) {
             t.Generator(2)->SetSelected(true);
             t.Generator(3)->SetSelected(true);
             t.m_pDoc->CopySelection(nullptr, false);
             t.m_pDoc->Paste(nullptr);
         }},
        {"cut", "object deletion",
         [](DeletionUndoTest& t) {
             t.Generator(2)->SetSelected(true);
             t.m_pDoc->CopySelection(nullptr, true);
         }},
        {"duplicate", "paste",
         [](DeletionUndoTest& t) {
             t.Generator(3)->SetSelected(true);
             t.m_pDoc->Duplicate();
         }},
        {"clone below the first parent", "paste",
         [](DeletionUndoTest& t) { ASSERT_NE(t.m_pDoc->CloneObject(t.Generator(3)), nullptr); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        SetUp();
        if (c.m_fnPrepare)
            c.m_fnPrepare(*this);
        // Taken after the preparation, so undo is expected to return to the prepared tree, not to
        // the plain sample.
        const std::string before = State();
        c.m_fnEdit(*this);
        Settle();
        const std::string after = State();
        // An edit that changed nothing would pass all the comparisons below, so it is ruled out
        // here.
        ASSERT_NE(after, before);
        ASSERT_EQ(m_pDoc->GetUndoStack().size(), 1u);
        EXPECT_EQ(m_pDoc->GetUndoStack()[0].m_sDescription, c.m_pszStep);

        // Twice: the steps that undo and redo built work as well as the first one.
        for (int nRound = 0; nRound < 2; ++nRound)
        {
            SCOPED_TRACE(nRound);
            m_pDoc->Undo();
            Settle();
            EXPECT_EQ(State(), before);
            m_pDoc->Redo();
            Settle();
            EXPECT_EQ(State(), after);
        }
        // After equal numbers of undos and redos the step is back on the undo stack and nothing is
        // left to redo.
        EXPECT_EQ(m_pDoc->GetUndoStack().size(), 1u);
        EXPECT_TRUE(m_pDoc->GetRedoStack().empty());
        EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
    }
}

TEST_F(DeletionUndoTest, CutKeepsTheTreeGenerator)
{
    // The Tree generator is copied but stays; the branch generator goes, as one step.
    const std::string before = State();
    Model().FindTreeGenerator()->SetSelected(true);
    Generator(3)->SetSelected(true);
    m_pDoc->CopySelection(nullptr, true);
    // Two generators were selected but only one goes: 4 - 1 = 3.
    ASSERT_EQ(Model().GetGenerators().size(), 3u);
    EXPECT_TRUE(Model().GetGenerators()[0]->m_bIsTreeGenerator);
    Settle();
    ASSERT_EQ(m_pDoc->GetUndoStack().size(), 1u);
    m_pDoc->Undo();
    Settle();
    EXPECT_EQ(State(), before);
}

} // namespace
