// Copy and paste between two documents: which objects are copied, that pasted objects are
// new, selected and joined only to each other, and that an empty selection copies nothing.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dadedor/document/Clipboard.h"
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

} // namespace
