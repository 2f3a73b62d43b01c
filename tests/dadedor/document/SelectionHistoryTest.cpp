// Stepping back and forth through recorded selections, and that a restored selection never
// reaches an object the model no longer has.
#include <memory>
#include <string>
#include <vector>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

class SelectionHistoryTest : public SylvaTest
{
protected:
    // A node kind for the generators, kept by the model.
    CNode* Template()
    {
        if (m_pTemplate == nullptr)
        {
            m_pTemplate = new CTestNode();
            m_cDoc.GetModel().AddNodeTemplate(m_pTemplate);
        }
        return m_pTemplate;
    }
    CNode* m_pTemplate = nullptr;

    void SetUp() override
    {
        SylvaTest::SetUp();
        for (const char* pszName : {"A", "B", "C"})
        {
            CGenerator* pGenerator = new CGenerator(&m_cDoc.GetModel(), Template());
            pGenerator->SetName(pszName);
            m_cDoc.GetModel().AddGenerator(pGenerator);
            m_vGenerators.push_back(pGenerator);
        }
    }

    // Selects exactly the named generators (in the order given) and records.
    void Select(const std::string& names)
    {
        m_cDoc.DeselectAll();
        for (char c : names)
            m_vGenerators[static_cast<size_t>(c - 'A')]->SetSelected(true);
        m_cDoc.RecordSelection();
    }

    std::string Selected() const
    {
        std::vector<LumDisplayObject*> v;
        m_cDoc.CollectSelection(v);
        std::string names;
        for (LumDisplayObject* p : v)
            names += p->GetName();
        return names;
    }

    CTreeDocument m_cDoc;
    std::vector<CGenerator*> m_vGenerators;
};

// Each case: selections and steps (u undo, r redo, a letter group selects it), then the
// selection shown and whether each command has a selection to step to.
TEST_F(SelectionHistoryTest, StepsThroughRecordedSelections)
{
    struct SCase
    {
        std::vector<std::string> m_vOps;
        const char* m_pszSelected;
        bool m_bCanUndo;
        bool m_bCanRedo;
    };
    const SCase cases[] = {
        {{"A", "B", "u"}, "A", true, true},
        {{"A", "B", "u", "r"}, "B", true, false},
        {{"A", "B", "u", "u"}, "", false, true},     // the first change pushed the empty set
        {{"A", "B", "u", "C"}, "C", true, false},     // a new selection empties redo
        {{"AB", "BA"}, "AB", true, false},            // same objects, other order: nothing new
        {{"AB", "BA", "u"}, "", false, true},
    };
    for (const SCase& c : cases)
    {
        std::string trace;
        for (const std::string& op : c.m_vOps)
            trace += op + " ";
        SCOPED_TRACE(trace);
        m_cDoc.ClearSelectionHistory();
        m_cDoc.DeselectAll();
        for (const std::string& op : c.m_vOps)
        {
            if (op == "u")
                m_cDoc.UndoSelection();
            else if (op == "r")
                m_cDoc.RedoSelection();
            else
                Select(op);
            // The main window records after every scene change, also after a step.
            m_cDoc.RecordSelection();
        }
        EXPECT_EQ(Selected(), c.m_pszSelected);
        EXPECT_EQ(m_cDoc.CanUndoSelection(), c.m_bCanUndo);
        EXPECT_EQ(m_cDoc.CanRedoSelection(), c.m_bCanRedo);
    }
}

TEST_F(SelectionHistoryTest, ClearingLeavesNothingToStepTo)
{
    Select("A");
    Select("B");
    m_cDoc.ClearSelectionHistory();
    EXPECT_FALSE(m_cDoc.CanUndoSelection());
    EXPECT_FALSE(m_cDoc.CanRedoSelection());
    m_cDoc.UndoSelection();  // nothing to step to: the selection stays
    EXPECT_EQ(Selected(), "B");
}

TEST_F(SelectionHistoryTest, DeletedObjectIsNeverSelectedAgain)
{
    // A node of generator A is selected with A, then the node is deleted without a compute.
    CNode* pNode = new CTestNode();
    pNode->SetGenerator(m_vGenerators[0]);
    m_vGenerators[0]->AddNode(pNode);
    m_cDoc.DeselectAll();
    m_vGenerators[0]->SetSelected(true);
    pNode->SetSelected(true);
    m_cDoc.RecordSelection();
    Select("B");
    m_vGenerators[0]->RemoveNode(pNode);
    delete pNode;

    m_cDoc.UndoSelection();
    EXPECT_EQ(Selected(), "A");
    m_cDoc.RedoSelection();
    EXPECT_EQ(Selected(), "B");
}

} // namespace
