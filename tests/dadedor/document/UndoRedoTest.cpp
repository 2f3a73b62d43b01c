// The document's undo and redo stacks: snapshots restore objects in place, the step limit,
// the redo stack that a new step empties, the modified flag that follows the last save, and
// steps that cannot be restored.
#include <memory>
#include <string>
#include <vector>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

// A document with two generators that each carry a real "Size" property, and a link.
class UndoRedoTest : public SylvaTest
{
protected:
    // A node kind for the generators, kept by the model.
    CNode* Template()
    {
        // Created on first use and then shared by all three generators. The pointer belongs to the
        // current document's model, so SetUp has to clear it when it makes a new document.
        if (m_pTemplate == nullptr)
        {
            m_pTemplate = new CTestNode();
            m_pDoc->GetModel().AddNodeTemplate(m_pTemplate);
        }
        return m_pTemplate;
    }
    CNode* m_pTemplate = nullptr;

    // Also called in the middle of a test, once for each case of the modified flag, so it must
    // replace everything left from an earlier run and not count on empty members.
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pDoc = std::make_unique<CTreeDocument>();
        // The graph starts empty: the model's own Tree generator goes.
        m_pDoc->GetModel().DeleteAllObjects(true, false);
        // These pointers lead into the document just replaced, so they go before the new
        // generators are added.
        m_vGenerators.clear();
        m_pTemplate = nullptr;
        // Tests address the generators by index: 0 is Trunk, 1 Branches, 2 Twigs. Size starts at
        // 0, which some tests expect to get back. Nothing here records an undo step, so both
        // stacks are still empty afterwards.
        for (int i = 0; i < 3; ++i)
        {
            CGenerator* pGenerator = new CGenerator(&m_pDoc->GetModel(), Template());
            pGenerator->SetName(i == 0 ? "Trunk" : (i == 1 ? "Branches" : "Twigs"));
            pGenerator->CreateProperty("Size", LUM_PROPERTY_REAL, true);
            m_pDoc->GetModel().AddGenerator(pGenerator);
            m_vGenerators.push_back(pGenerator);
        }
        m_pLink = new CLink(&m_pDoc->GetModel());
        m_pLink->SetSource(m_vGenerators[0]);
        m_pLink->SetTarget(m_vGenerators[1]);
        m_pDoc->GetModel().AddLink(m_pLink);
    }

    // Looked up again at each call, so no test holds a property pointer across an undo or redo.
    LumProperty* Size(int i) { return m_vGenerators[i]->FindProperty("Size"); }

    // One finished edit: record generator 0, then give it the value.
    void Edit(double dValue, const std::string& text = "property change")
    {
        // The step has to be recorded before the value changes, because the snapshot holds the
        // state at this call. Finishing closes the step; without that, the next edit would join it
        // instead of making its own.
        m_pDoc->AddUndoStep(m_vGenerators[0], text, false);
        Size(0)->SetFloat(dValue);
        m_pDoc->FinishUndoStep();
    }

    std::unique_ptr<CTreeDocument> m_pDoc;
    std::vector<CGenerator*> m_vGenerators;
    CLink* m_pLink = nullptr;
};

TEST_F(UndoRedoTest, NewDocumentStartsEmpty)
{
    EXPECT_TRUE(m_pDoc->m_sFileName.empty());
    EXPECT_FALSE(m_pDoc->IsModified());
    EXPECT_EQ(m_pDoc->m_nTextureSaveFormat, 4);
    EXPECT_TRUE(m_pDoc->GetUndoStack().empty());
    EXPECT_TRUE(m_pDoc->GetRedoStack().empty());
    EXPECT_FALSE(m_pDoc->CanUndoSelection());
}

TEST_F(UndoRedoTest, PropertyChangeUndoesAndRedoesInPlace)
{
    Size(0)->SetFloat(0.25);
    const LumGuid guid = m_vGenerators[0]->GetUniqueId();
    Edit(0.75);
    ASSERT_EQ(m_pDoc->GetUndoStack().size(), 1u);
    // A finished step keeps its state in compressed form only; the XML snapshot exists just while
    // the step is open.
    EXPECT_EQ(m_pDoc->GetUndoStack()[0].m_pSnapshot, nullptr);  // closed
    EXPECT_NE(m_pDoc->GetUndoStack()[0].m_pCompressed, nullptr);

    m_pDoc->Undo();
    EXPECT_FLOAT_EQ(Size(0)->GetFloat(), 0.25f);
    // The id still leads to the same object, so the undo wrote the old values into the existing
    // generator. Pointers held elsewhere, such as those in m_vGenerators, stay valid.
    EXPECT_EQ(m_pDoc->FindGeneratorById(guid), m_vGenerators[0]);
    ASSERT_EQ(m_pDoc->GetRedoStack().size(), 1u);
    EXPECT_TRUE(m_pDoc->GetRedoStack()[0].m_vCreated.empty());
    EXPECT_EQ(m_pDoc->GetRedoStack()[0].m_sDescription, "property change");

    m_pDoc->Redo();
    EXPECT_FLOAT_EQ(Size(0)->GetFloat(), 0.75f);
    EXPECT_EQ(m_pDoc->GetUndoStack().size(), 1u);
    EXPECT_TRUE(m_pDoc->GetRedoStack().empty());
    EXPECT_EQ(m_pDoc->GetModel().GetGenerators().size(), 3u);
    EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
}


// Generator order comes back only with a step that recorded all the generators. The first step
// holds Branches alone, so its undo leaves the moved order; the second holds all three, so undo
// and redo switch the order.
TEST_F(UndoRedoTest, AStepHoldingEveryGeneratorRestoresTheListOrder)
{
    const auto Names = [this]() {
        std::string s;
        for (const CGenerator* p : m_pDoc->GetModel().GetGenerators())
            s += p->GetName() + " ";
        return s;
    };
    const std::vector<CGenerator*> vMoved = {m_vGenerators[2], m_vGenerators[0], m_vGenerators[1]};
    // A step of one generator leaves the order to the steps that recorded it.
    m_pDoc->AddUndoStep(m_vGenerators[1], "generator move", false);
    ASSERT_TRUE(m_pDoc->GetModel().SetGeneratorOrder(vMoved));
    m_pDoc->FinishUndoStep();
    m_pDoc->Undo();
    EXPECT_EQ(Names(), "Twigs Trunk Branches ");

    // Back to the starting order, which the steps recorded next take as their old state.
    ASSERT_TRUE(m_pDoc->GetModel().SetGeneratorOrder(m_vGenerators));
    for (CGenerator* p : m_vGenerators)
        m_pDoc->AddUndoStep(p, "generator move", false);
    // A changed level inside the same step shows that the objects' own values return together with
    // the order: 4 goes to 0 on undo and back to 4 on redo.
    m_vGenerators[2]->SetLevel(4);
    ASSERT_TRUE(m_pDoc->GetModel().SetGeneratorOrder(vMoved));
    m_pDoc->FinishUndoStep();

    m_pDoc->Undo();
    EXPECT_EQ(Names(), "Trunk Branches Twigs ");
    EXPECT_EQ(m_vGenerators[2]->GetLevel(), 0);
    m_pDoc->Redo();
    EXPECT_EQ(Names(), "Twigs Trunk Branches ");
    EXPECT_EQ(m_vGenerators[2]->GetLevel(), 4);
}
TEST_F(UndoRedoTest, LinkEndsComeBackThroughTheirIds)
{
    m_pDoc->AddUndoStep(m_pLink, "property change", false);
    // Only the target moves, from generator 1 to 2. After the undo both ends must point at the
    // live generators again, the untouched source included.
    m_pLink->SetTarget(m_vGenerators[2]);
    m_pDoc->FinishUndoStep();
    m_pDoc->Undo();
    EXPECT_EQ(m_pLink->GetSource(), m_vGenerators[0]);
    EXPECT_EQ(m_pLink->GetTarget(), m_vGenerators[1]);
    m_pDoc->Redo();
    EXPECT_EQ(m_pLink->GetTarget(), m_vGenerators[2]);
}

TEST_F(UndoRedoTest, CreatedLinkGoesOnUndoAndComesBackWithItsId)
{
    CLink* pNew = new CLink(&m_pDoc->GetModel());
    pNew->SetSource(m_vGenerators[1]);
    pNew->SetTarget(m_vGenerators[2]);
    m_pDoc->GetModel().AddLink(pNew);
    const LumGuid guid = pNew->GetUniqueId();
    // A created object is recorded after it was added, with the flag true: there is no earlier
    // state to restore, and undo removes the object instead.
    m_pDoc->AddUndoStep(pNew, "paste", true);
    m_pDoc->FinishUndoStep();

    m_pDoc->Undo();
    EXPECT_EQ(m_pDoc->FindLinkById(guid), nullptr);
    EXPECT_EQ(m_pDoc->GetModel().GetLinks().size(), 1u);

    // From the undo on, the link is looked up by its id and pNew is left alone, since the removed
    // object may be gone. Redo has to bring the link back under the same id and with both ends.
    m_pDoc->Redo();
    CLink* pBack = m_pDoc->FindLinkById(guid);
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->GetSource(), m_vGenerators[1]);
    EXPECT_EQ(pBack->GetTarget(), m_vGenerators[2]);
    // The new undo step lists the link as created, so undo removes it again.
    ASSERT_EQ(m_pDoc->GetUndoStack().size(), 1u);
    ASSERT_EQ(m_pDoc->GetUndoStack()[0].m_vCreated.size(), 1u);
    EXPECT_EQ(m_pDoc->GetUndoStack()[0].m_vCreated[0].m_nKind, 1);
    m_pDoc->Undo();
    EXPECT_EQ(m_pDoc->FindLinkById(guid), nullptr);
    EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
}

TEST_F(UndoRedoTest, StackKeepsTheLastHundredSteps)
{
    // This makes 101 edits, one more than the limit, so "step 0" falls off the front. The oldest
    // step left holds the value from before step 1, which is 0 * 0.001 = 0.
    for (int i = 0; i <= 100; ++i)
        Edit(i * 0.001, "step " + std::to_string(i));
    ASSERT_EQ(m_pDoc->GetUndoStack().size(), 100u);
    EXPECT_EQ(m_pDoc->GetUndoStack().front().m_sDescription, "step 1");
    EXPECT_EQ(m_pDoc->GetUndoStack().back().m_sDescription, "step 100");
    for (int i = 0; i < 100; ++i)
        m_pDoc->Undo();
    // Back to the state before step 1, which step 0 had made.
    EXPECT_FLOAT_EQ(Size(0)->GetFloat(), 0.0f);
    EXPECT_EQ(m_pDoc->GetRedoStack().size(), 100u);
}

// A second record of the same object in an open step adds no snapshot, since the first one already
// holds the older state. A different text only turns the description into "multiple actions".
TEST_F(UndoRedoTest, OneSnapshotPerObjectAndStep)
{
    struct SCase
    {
        const char* m_pszSecondText;
        const char* m_pszDescription;
    };
    const SCase cases[] = {{"property change", "property change"}, {"object deletion", "multiple actions"}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszSecondText);
        m_pDoc->AddUndoStep(m_vGenerators[0], "property change", false);
        Size(0)->SetFloat(0.5);
        m_pDoc->AddUndoStep(m_vGenerators[0], c.m_pszSecondText, false);
        Size(0)->SetFloat(0.9);
        // Looked at before FinishUndoStep, which drops the XML snapshot. The reference is into the
        // stack and must not be used after the undo below.
        const SUndoStep& step = m_pDoc->GetUndoStack().back();
        ASSERT_NE(step.m_pSnapshot, nullptr);
        LumMasterXMLInterface& xml = *step.m_pSnapshot;
        xml.GoToTop();
        ASSERT_TRUE(xml.GoToChild("Generators"));
        int nElements = 0;
        if (xml.GoToFirstChild())
            do
                nElements += xml.GetElementName() == "Generator" ? 1 : 0;
            while (xml.GoToNextSibling());
        // The snapshot is the document's own and not a copy, so the cursor goes back to the root
        // before the step is finished.
        xml.GoToTop();
        EXPECT_EQ(nElements, 1);
        EXPECT_EQ(step.m_sDescription, c.m_pszDescription);
        m_pDoc->FinishUndoStep();
        // The first state of the step comes back, not the one in between.
        const float fBefore = m_pDoc->GetUndoStack().size() == 1 ? 0.0f : 0.9f;
        m_pDoc->Undo();
        EXPECT_FLOAT_EQ(Size(0)->GetFloat(), fBefore);
        m_pDoc->Redo();
    }
}

TEST_F(UndoRedoTest, NewStepEmptiesRedo)
{
    Edit(0.1);
    Edit(0.2);
    m_pDoc->Undo();
    ASSERT_EQ(m_pDoc->GetRedoStack().size(), 1u);
    // Recording alone empties the redo stack; the step need not be finished first.
    m_pDoc->AddUndoStep(m_vGenerators[1], "property change", false);
    EXPECT_TRUE(m_pDoc->GetRedoStack().empty());
}

TEST_F(UndoRedoTest, RecordingIsRefusedWhileBusy)
{
    struct SCase
    {
        bool m_bNull;
        const char* m_pszMessage;
    };
    const SCase cases[] = {
        {false, "<error> Object [Trunk] tried to be added to the undo buffer during a save or load.\n"},
        {true, "<error> Null object tried to be added to the undo buffer during a save or load.\n"}};
    for (const SCase& c : cases)
    {
        // The whole message text is compared, so messages from the previous case must go first.
        App().Reset();
        m_pDoc->m_bBusy = true;
        m_pDoc->AddUndoStep(c.m_bNull ? nullptr : m_vGenerators[0], "property change", false);
        m_pDoc->m_bBusy = false;
        EXPECT_EQ(App().AllText(), c.m_pszMessage);
        EXPECT_TRUE(m_pDoc->GetUndoStack().empty());
    }
    // Outside a save a null object is ignored silently.
    App().Reset();
    m_pDoc->AddUndoStep(nullptr, "property change", false);
    EXPECT_TRUE(App().AllText().empty());
    EXPECT_TRUE(m_pDoc->GetUndoStack().empty());
}

// The modified flag after a sequence: e edit, u undo, r redo, s save. The flag must follow
// the position of the last save, also past the step limit.
TEST_F(UndoRedoTest, ModifiedFlagFollowsTheSavePosition)
{
    struct SCase
    {
        const char* m_pszOps;
        bool m_bModified;
    };
    // In "eseu" the undo returns to the save, so the model is unmodified. In "esue" the new edit
    // empties the redo stack that led back to the save, so the model stays modified. In "esuu" the
    // second undo finds no step and changes nothing.
    const SCase cases[] = {
        {"e", true},       {"eu", false},    {"eur", true},     {"es", false},    {"esu", true},
        {"esur", false},   {"seu", false},   {"eseu", false},   {"esue", true},   {"esuu", true},
        {"eeusr", true},  {"eesuur", true}, {"eesuurr", false}, {"", false},     {"u", false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszOps);
        SetUp();
        double dValue = 0.0;
        for (const char* p = c.m_pszOps; *p != '\0'; ++p)
        {
            switch (*p)
            {
            // The value grows with each edit, so no edit repeats the value before it.
            case 'e': Edit(dValue += 0.01); break;
            case 'u': m_pDoc->Undo(); break;
            case 'r': m_pDoc->Redo(); break;
            case 's': m_pDoc->MarkSaved(); break;
            }
        }
        EXPECT_EQ(m_pDoc->IsModified(), c.m_bModified);
    }
}

TEST_F(UndoRedoTest, UndoingPastTheLimitStillCountsAsModified)
{
    // Saved with no history; after 101 edits only 100 can be undone, so the saved state is
    // out of reach and the model stays modified.
    m_pDoc->MarkSaved();
    for (int i = 1; i <= 101; ++i)
        Edit(i * 0.001);
    for (int i = 0; i < 100; ++i)
        m_pDoc->Undo();
    // The stack is as empty as it was at the save, yet the first edit's 0.001 remains because its
    // step was dropped. An empty undo stack alone therefore does not mean unmodified.
    EXPECT_TRUE(m_pDoc->GetUndoStack().empty());
    EXPECT_TRUE(m_pDoc->IsModified());
    EXPECT_FLOAT_EQ(Size(0)->GetFloat(), 0.001f);
}

TEST_F(UndoRedoTest, UnreadableStepIsReportedAndKeepsTheModelModified)
{
    m_pDoc->MarkSaved();
    Edit(0.5);
    SUndoStep& step = m_pDoc->UndoStack().back();
    // The first four bytes stay as they are; everything after them up to the compressed size is
    // overwritten, so the step is still on the stack but cannot be unpacked.
    for (int i = 4; i < step.m_nCompressedSize; ++i)
        step.m_pCompressed[i] = 0xFF;  // the zlib stream is garbage now
    m_pDoc->Undo();
    EXPECT_NE(App().AllText().find("<error> The step [property change] could not be read back"), std::string::npos)
        << App().AllText();
    // Nothing came back, so the change is still there and still unsaved.
    EXPECT_FLOAT_EQ(Size(0)->GetFloat(), 0.5f);
    EXPECT_TRUE(m_pDoc->IsModified());
}

TEST_F(UndoRedoTest, RevertRestoresWithoutRedo)
{
    Edit(0.3);
    m_pDoc->Undo();
    ASSERT_EQ(m_pDoc->GetRedoStack().size(), 1u);
    m_pDoc->Redo();
    m_pDoc->AddUndoStep(m_vGenerators[0], "property change", false);
    Size(0)->SetFloat(0.6);
    // Reverts the step while it is still open: 0.6 goes back to 0.3, the step leaves the undo
    // stack without moving to redo, and the earlier finished edit remains.
    m_pDoc->RevertLastStep();
    EXPECT_FLOAT_EQ(Size(0)->GetFloat(), 0.3f);
    EXPECT_TRUE(m_pDoc->GetRedoStack().empty());
    EXPECT_EQ(m_pDoc->GetUndoStack().size(), 1u);
}

TEST_F(UndoRedoTest, DestroyingWithOpenAndClosedStepsIsClean)
{
    Edit(0.1);
    m_pDoc->AddUndoStep(m_vGenerators[1], "property change", false);
    // Destroyed here, inside the test, with one finished step in compressed form and one open step
    // that still has its XML snapshot, so the destructor has to release both kinds.
    m_pDoc.reset();
    SUCCEED();
}

} // namespace
