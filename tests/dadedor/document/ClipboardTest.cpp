// Copy and paste between two documents: which objects are copied, that pasted objects are
// new, selected and joined only to each other, and that an empty selection copies nothing.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dadedor/document/Clipboard.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

// Source model: generators A, B, C with the links A->B and B->C; the target model is empty.
// Both know the node kind.
class ClipboardTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        g_xmlClipboard.Clear();
        g_bClipboardSingleGenerator = false;
        m_vGenerators.clear();
        m_pSource = std::make_unique<CTreeDocument>();
        m_pTarget = std::make_unique<CTreeDocument>();
        // Both graphs start empty: the models' own Tree generators go.
        m_pSource->GetModel().DeleteAllObjects(true, false);
        m_pTarget->GetModel().DeleteAllObjects(true, false);
        CNode* pTemplate = new CTestNode();
        m_pSource->GetModel().AddNodeTemplate(pTemplate);
        m_pTarget->GetModel().AddNodeTemplate(new CTestNode());
        for (const char* pszName : {"A", "B", "C"})
        {
            CGenerator* pGenerator = new CGenerator(&m_pSource->GetModel(), pTemplate);
            pGenerator->SetName(pszName);
            m_pSource->GetModel().AddGenerator(pGenerator);
            m_vGenerators.push_back(pGenerator);
        }
        for (int i = 0; i < 2; ++i)
        {
            CLink* pLink = new CLink(&m_pSource->GetModel());
            pLink->SetSource(m_vGenerators[static_cast<size_t>(i)]);
            pLink->SetTarget(m_vGenerators[static_cast<size_t>(i + 1)]);
            m_pSource->GetModel().AddLink(pLink);
        }
    }

    // Generator names of the target and its links as "X->Y", each set sorted.
    std::string TargetContent() const
    {
        std::set<std::string> names;
        for (CGenerator* p : m_pTarget->GetModel().GetGenerators())
            names.insert(p->GetName() + (p->IsSelected() ? "*" : ""));
        std::set<std::string> links;
        for (CLink* p : m_pTarget->GetModel().GetLinks())
            links.insert(p->GetSource()->GetName() + "->" + p->GetTarget()->GetName());
        std::string text;
        for (const std::string& s : names)
            text += s + " ";
        text += "|";
        for (const std::string& s : links)
            text += " " + s;
        return text;
    }

    std::unique_ptr<CTreeDocument> m_pSource;
    std::unique_ptr<CTreeDocument> m_pTarget;
    std::vector<CGenerator*> m_vGenerators;
};

TEST_F(ClipboardTest, CopiesSelectedGeneratorsAndTheLinksBetweenThem)
{
    struct SCase
    {
        const char* m_pszSelected;  // generators; 'l' also selects the link B->C
        const char* m_pszPasted;    // selected pasted objects carry '*'
        bool m_bSingle;
    };
    const SCase cases[] = {
        {"AB", "A* B* | A->B", false},
        {"ABC", "A* B* C* | A->B B->C", false},
        {"A", "A* |", true},
        {"AC", "A* C* |", false},  // no link joins them
        {"Al", "A* |", true},      // a selected link between unselected generators stays
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszSelected);
        SetUp();
        for (const char* p = c.m_pszSelected; *p != '\0'; ++p)
        {
            if (*p == 'l')
                m_pSource->GetModel().GetLinks()[1]->SetSelected(true);
            else
                m_vGenerators[static_cast<size_t>(*p - 'A')]->SetSelected(true);
        }
        m_pSource->CopySelection(nullptr, false);
        EXPECT_EQ(g_bClipboardSingleGenerator, c.m_bSingle);
        m_pTarget->Paste(nullptr);
        EXPECT_EQ(TargetContent(), c.m_pszPasted);
        // New objects: no id of the source comes over.
        for (CGenerator* p : m_pTarget->GetModel().GetGenerators())
            EXPECT_EQ(m_pSource->FindGeneratorById(p->GetUniqueId()), nullptr);
        // One undo step holds the whole paste, all of it created.
        ASSERT_EQ(m_pTarget->GetUndoStack().size(), 1u);
        EXPECT_EQ(m_pTarget->GetUndoStack()[0].m_sDescription, "paste");
        EXPECT_EQ(m_pTarget->GetUndoStack()[0].m_vCreated.size(),
                  m_pTarget->GetModel().GetGenerators().size() + m_pTarget->GetModel().GetLinks().size());
    }
}

TEST_F(ClipboardTest, PasteIntoAnotherDocumentUndoesAndRedoesThere)
{
    m_vGenerators[0]->SetSelected(true);
    m_vGenerators[1]->SetSelected(true);
    m_pSource->CopySelection(nullptr, false);
    m_pTarget->Paste(nullptr);
    m_pTarget->FinishUndoStep();
    // The target's generator and link ids, in list order.
    const auto Ids = [this]() {
        std::vector<LumGuid> v;
        for (CGenerator* p : m_pTarget->GetModel().GetGenerators())
            v.push_back(p->GetUniqueId());
        for (CLink* p : m_pTarget->GetModel().GetLinks())
            v.push_back(p->GetUniqueId());
        return v;
    };
    const std::vector<LumGuid> vIds = Ids();
    ASSERT_EQ(vIds.size(), 3u);

    m_pTarget->Undo();
    EXPECT_EQ(TargetContent(), "|");
    m_pTarget->Redo();
    // The same objects again, with the ids the paste gave them; the source saw none of it.
    EXPECT_EQ(TargetContent(), "A B | A->B");
    EXPECT_EQ(Ids(), vIds);
    EXPECT_TRUE(m_pSource->GetUndoStack().empty());
    EXPECT_EQ(m_pSource->GetModel().GetGenerators().size(), 3u);
    EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
}

TEST_F(ClipboardTest, EmptySelectionKeepsTheClipboard)
{
    m_vGenerators[0]->SetSelected(true);
    m_pSource->CopySelection(nullptr, false);
    m_vGenerators[0]->SetSelected(false);
    m_pSource->CopySelection(nullptr, false);
    EXPECT_FALSE(g_bClipboardSingleGenerator);
    m_pTarget->Paste(nullptr);
    EXPECT_EQ(TargetContent(), "A* |");
}

TEST_F(ClipboardTest, PastingTwiceMakesTwoIndependentCopies)
{
    m_vGenerators[0]->SetSelected(true);
    m_vGenerators[1]->SetSelected(true);
    m_pSource->CopySelection(nullptr, false);
    m_pTarget->Paste(nullptr);
    m_pTarget->FinishUndoStep();
    m_pTarget->Paste(nullptr);
    EXPECT_EQ(m_pTarget->GetModel().GetGenerators().size(), 4u);
    ASSERT_EQ(m_pTarget->GetModel().GetLinks().size(), 2u);
    EXPECT_NE(m_pTarget->GetModel().GetLinks()[0]->GetSource(), m_pTarget->GetModel().GetLinks()[1]->GetSource());
    // Only the second paste is selected.
    std::vector<LumDisplayObject*> vSelected;
    m_pTarget->CollectSelection(vSelected);
    EXPECT_EQ(vSelected.size(), 3u);
}

// A document whose window deletes the selection by counting the calls.
class CCountingDocument : public CTreeDocument
{
public:
    void DeleteSelection() override { ++m_nDeletes; }
    int m_nDeletes = 0;
};

TEST_F(ClipboardTest, CutDeletesOnlyWhatWasCopied)
{
    CCountingDocument doc;
    doc.CopySelection(nullptr, true);  // nothing selected
    EXPECT_EQ(doc.m_nDeletes, 0);
    EXPECT_FALSE(g_xmlClipboard.IsValid());
    doc.GetModel().FindTreeGenerator()->SetSelected(true);
    doc.CopySelection(nullptr, true);
    EXPECT_EQ(doc.m_nDeletes, 1);
    EXPECT_TRUE(g_bClipboardSingleGenerator);
}

TEST_F(ClipboardTest, TreeGeneratorIsNotPastedButTheOthersAre)
{
    // The Tree generator of a model and one generator below it.
    CTreeDocument doc;
    CNode* pTemplate = new CTestNode();
    doc.GetModel().AddNodeTemplate(pTemplate);
    CGenerator* pTree = doc.GetModel().FindTreeGenerator();
    ASSERT_NE(pTree, nullptr);
    auto* pBranch = new CGenerator(&doc.GetModel(), pTemplate);
    pBranch->SetName("B");
    doc.GetModel().AddGenerator(pBranch);
    auto* pLink = new CLink(&doc.GetModel());
    pLink->SetSource(pTree);
    pLink->SetTarget(pBranch);
    doc.GetModel().AddLink(pLink);
    pTree->SetSelected(true);
    pBranch->SetSelected(true);
    doc.CopySelection(nullptr, false);
    App().Messages().clear();
    m_pTarget->Paste(nullptr);
    EXPECT_EQ(TargetContent(), "B* |");
    const std::string text = App().AllText();
    const std::string warning = "The 'Tree' generator cannot be pasted or duplicated - use 'Paste into' instead.";
    ASSERT_NE(text.find(warning), std::string::npos);
    EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos);
}

TEST_F(ClipboardTest, PasteIntoKeepsSeedsAndGenerationAndNeedsTheSameKind)
{
    // Real branch generators: the trunk is copied into the first branch level.
    CTreeDocument doc;
    ASSERT_TRUE(SampleModels::BuildSample(doc, SampleModels::GetSampleShapes()[0]));
    CGenerator* pFrom = doc.GetModel().GetGenerators()[1];
    CGenerator* pInto = doc.GetModel().GetGenerators()[2];
    // An integer property the paste takes, and a generation one and a seed it leaves alone.
    LumProperty* pTaken = nullptr;
    for (int i = 0; i < pFrom->GetPropertyCount() && pTaken == nullptr; ++i)
    {
        LumProperty* p = pFrom->GetProperty(i);
        if (p != nullptr && p->GetType() == LUM_PROPERTY_INTEGER && p->IsSavedWithObject() &&
            !pFrom->IsActionProperty(p) && p->GetName().find("Generation:") == std::string::npos &&
            p->GetName().find("Random Seeds:") == std::string::npos && p->SetInt(p->GetInt() + 1))
            pTaken = p;
    }
    ASSERT_NE(pTaken, nullptr);
    const std::string taken = pTaken->GetName();
    pFrom->FindProperty("Generation:Mode")->SetInt(CGenerator::MODE_PHYLLOTAXY);
    const int32_t nMode = pInto->FindProperty("Generation:Mode")->GetInt();
    ASSERT_NE(nMode, CGenerator::MODE_PHYLLOTAXY);
    pFrom->SetSelected(true);
    doc.CopySelection(nullptr, false);
    ASSERT_TRUE(g_bClipboardSingleGenerator);

    pFrom->SetSelected(false);
    pInto->SetSelected(true);
    App().m_vUndoSteps.clear();
    doc.PasteInto();
    EXPECT_EQ(pInto->GetName(), "Branches 1");
    EXPECT_EQ(pInto->GetLevel(), 2);
    EXPECT_EQ(pInto->FindProperty("Generation:Mode")->GetInt(), nMode);
    EXPECT_EQ(pInto->FindProperty(taken)->GetInt(), pTaken->GetInt());
    ASSERT_EQ(App().m_vUndoSteps.size(), 1u);
    EXPECT_EQ(App().m_vUndoSteps[0].m_sText, "Paste into");
    EXPECT_EQ(App().m_vUndoSteps[0].m_pObject, pInto);

    // Into a generator of another kind: nothing changes, the step is still recorded.
    CGenerator* pTree = doc.GetModel().FindTreeGenerator();
    pInto->SetSelected(false);
    pTree->SetSelected(true);
    App().m_vUndoSteps.clear();
    doc.PasteInto();
    EXPECT_EQ(pTree->GetName(), "Tree");
    EXPECT_EQ(App().m_vUndoSteps.size(), 1u);
}

TEST_F(ClipboardTest, CloneHangsBelowTheFirstParentAndKeepsTheClipboard)
{
    m_vGenerators[2]->SetSelected(true);
    m_pSource->CopySelection(nullptr, false);
    CGenerator* pClone = m_pSource->CloneObject(m_vGenerators[1]);
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(pClone->GetName(), "B");
    EXPECT_NE(pClone->GetUniqueId(), m_vGenerators[1]->GetUniqueId());
    EXPECT_TRUE(pClone->IsSelected());
    std::vector<CGenerator*> vParents;
    m_pSource->GetModel().GetParentGenerators(pClone, vParents);
    ASSERT_EQ(vParents.size(), 1u);
    EXPECT_EQ(vParents[0], m_vGenerators[0]);
    // The clipboard still holds the copy of C.
    m_pTarget->Paste(nullptr);
    EXPECT_EQ(TargetContent(), "C* |");
    // A link is no generator: its clone is not returned.
    EXPECT_EQ(m_pSource->CloneObject(m_pSource->GetModel().GetLinks()[0]), nullptr);
}

TEST_F(ClipboardTest, DuplicateLeavesTheClipboardButSetsTheSingleFlag)
{
    m_vGenerators[0]->SetSelected(true);
    m_vGenerators[1]->SetSelected(true);
    m_pSource->CopySelection(nullptr, false);
    EXPECT_FALSE(g_bClipboardSingleGenerator);
    m_pSource->DeselectAll();
    m_vGenerators[2]->SetSelected(true);
    m_pSource->Duplicate();
    EXPECT_TRUE(g_bClipboardSingleGenerator);
    EXPECT_EQ(m_pSource->GetModel().GetGenerators().size(), 4u);
    m_pTarget->Paste(nullptr);
    EXPECT_EQ(TargetContent(), "A* B* | A->B");
}

} // namespace
