// Turning the fixture's nodes and generators hand drawn and back, and starting new hand-drawn
// nodes from the installed templates.
#include <gtest/gtest.h>

#include "dadedor/generation/Link.h"
#include "tests/dadedor/document/ModelFixture.h"

namespace {

// Each test runs model commands on the fixture's freshly grown tree and reads the outcome from the
// generators, the nodes' hand-drawn records and the undo steps kept in App(). SetUp ends with
// App().Reset() and nothing selected, so a test begins without steps or a selection. Where a test
// prepares something first, it calls Reset again, so that only the steps of the command under test
// are counted. Strokes run from StartHandDrawnNode to FinishHandDrawnNode, and the node being
// drawn is read between the two.
class ModelHandDrawnTest : public ModelFixture
{
protected:
    // The templates are found beside the program's folder, here the samples' folder.
    static void UseInstalledTemplates()
    {
        App().m_sApplicationFolder = std::string(SYLVA_TEST_DATA_DIR) + "/../../data/samples";
    }
    // Compares the whole text of a step, so a step with a longer text that merely contains the
    // wanted words does not count.
    size_t StepsWith(const std::string& text) const
    {
        size_t n = 0;
        for (const auto& step : App().m_vUndoSteps)
            n += step.m_sText == text ? 1 : 0;
        return n;
    }
    std::vector<CGenerator*> ChildrenOf(CGenerator* pGenerator)
    {
        std::vector<CGenerator*> v;
        Model().GetChildGenerators(pGenerator, v);
        return v;
    }
};

}  // namespace

TEST_F(ModelHandDrawnTest, GeneratorsConvertOnceAndSelectedNodesFlip)
{
    Model().ToggleHandDrawn(m_pLevel2);
    EXPECT_TRUE(m_pLevel2->m_bHandDrawn);
    for (CNode* pNode : m_pLevel2->m_vNodes)
        EXPECT_NE(pNode->GetHandDrawnRecord(), nullptr);
    // One step for the generator and one for each node: with the fixture's six nodes on this
    // level, 1 + 6 = 7.
    EXPECT_EQ(StepsWith("Toggle hand drawn"), 1u + m_pLevel2->m_vNodes.size());
    // Already hand drawn: nothing, no step.
    App().Reset();
    Model().ToggleHandDrawn(m_pLevel2);
    EXPECT_TRUE(App().m_vUndoSteps.empty());

    App().m_nEditMode = 4;
    CNode* pProcedural = m_pLevel1->m_vNodes[1];
    m_pHandDrawn->SetSelected(true);
    pProcedural->SetSelected(true);
    // Each selected node flips on its own. SetUp gave m_pHandDrawn a record, so it loses it, while
    // its procedural neighbour gains one in the same call.
    Model().ToggleSelectedNodesHandDrawn();
    EXPECT_EQ(m_pHandDrawn->GetHandDrawnRecord(), nullptr);
    EXPECT_NE(pProcedural->GetHandDrawnRecord(), nullptr);
}

TEST_F(ModelHandDrawnTest, TheEditorsConversionTurnsAHandDrawnGeneratorBackAsOneStep)
{
    // Kept for the comparison after the round trip. It must not be zero, or the loops over the
    // nodes below would pass without checking anything.
    const size_t uProcedural = m_pLevel2->m_vNodes.size();
    ASSERT_GT(uProcedural, 0u);
    // With true as the second argument the call works both ways; without it, a generator that is
    // already hand drawn is left alone.
    Model().ToggleHandDrawn(m_pLevel2, true);
    ASSERT_TRUE(m_pLevel2->m_bHandDrawn);
    EXPECT_TRUE(m_pLevel2->m_bHandDrawnTarget);
    ASSERT_TRUE(Model().Compute());

    // Drops the steps of the first conversion, so that front() below is the first step of the way
    // back.
    App().Reset();
    Model().ToggleHandDrawn(m_pLevel2, true);
    EXPECT_FALSE(m_pLevel2->m_bHandDrawn);
    EXPECT_FALSE(m_pLevel2->m_bHandDrawnTarget);
    for (CNode* pNode : m_pLevel2->m_vNodes)
        EXPECT_EQ(pNode->GetHandDrawnRecord(), nullptr);
    ASSERT_FALSE(App().m_vUndoSteps.empty());
    EXPECT_EQ(App().m_vUndoSteps.front().m_pObject, m_pLevel2) << "the generator's step comes before any change";
    // Every step recorded on the way back carries the same text, however many nodes it covers.
    EXPECT_EQ(StepsWith("Toggle hand drawn"), App().m_vUndoSteps.size());
    // Procedural again: the parents place its nodes as before.
    ASSERT_TRUE(Model().Compute());
    EXPECT_EQ(m_pLevel2->m_vNodes.size(), uProcedural);
    for (CNode* pNode : m_pLevel2->m_vNodes)
        EXPECT_EQ(pNode->GetHandDrawnRecord(), nullptr);
}

// A generator flagged hand drawn whose nodes hold no drawn shapes (a file may say so) would
// lose its nodes for good when the generators above it draw new seeds: it turns procedural and
// its nodes are placed again. A generator with drawn nodes stays hand drawn.
TEST_F(ModelHandDrawnTest, AHandDrawnFlagWithoutShapesKeepsNodesThroughARandomize)
{
    // Sets the flag alone, whereas ToggleHandDrawn also gives the nodes their records.
    m_pLevel2->SetHandDrawn(true);
    ASSERT_TRUE(Model().Compute());
    ASSERT_GT(m_pLevel2->m_vNodes.size(), 0u);
    SRandomPosition position;
    FoldSeed(position, 7);
    App().Reset();
    Model().RandomizeGenerators(false, &position);
    ASSERT_TRUE(Model().Compute());
    // Only asks that nodes remain, not how many.
    EXPECT_GT(m_pLevel2->m_vNodes.size(), 0u);
    EXPECT_FALSE(m_pLevel2->m_bHandDrawn);
    EXPECT_GT(StepsWith("randomize"), 0u);
}

TEST_F(ModelHandDrawnTest, AGeneratorWithADrawnNodeStaysHandDrawnThroughARandomize)
{
    m_pLevel2->SetHandDrawn(true);
    ASSERT_FALSE(m_pLevel2->m_vNodes.empty());
    // The one difference from the test before: a single node out of six with a record is enough to
    // keep the flag through the same randomize.
    Model().ToggleNodeHandDrawn(m_pLevel2->m_vNodes.front(), false, false, false);
    ASSERT_NE(m_pLevel2->m_vNodes.front()->GetHandDrawnRecord(), nullptr);
    SRandomPosition position;
    FoldSeed(position, 7);
    Model().RandomizeGenerators(false, &position);
    EXPECT_TRUE(m_pLevel2->m_bHandDrawn);
}

TEST_F(ModelHandDrawnTest, StrokesStartFromTheTemplateOfTheParentsKind)
{
    // The order matters, as all cases run on one model: the third finds the "Branches" generator
    // that the second brought in, so its generator count must not grow.
    struct
    {
        CNode* pParent;
        const char* pszName;  // of the generator the node lands in
        bool bMerged;         // a template generator came in
    } aCases[] = {
        {Model().GetRootNode(), "Trunk", true},
        {Trunk(), "Branches", true},
        {Trunk(), "Branches", false},  // the second stroke reuses the target
    };
    for (const auto& c : aCases)
    {
        App().Reset();
        UseInstalledTemplates();
        // Counted anew in each pass, because the earlier strokes have already added generators.
        const size_t uGenerators = Model().GetGenerators().size();
        CGenerator* pParentGenerator = c.pParent->GetGenerator();
        ASSERT_TRUE(Model().StartHandDrawnNode(c.pParent, 0.5f, 0.25f, LumVector3{0, 0, 4}, LumVector3{1, 0, 0}))
            << c.pszName << App().AllText();
        EXPECT_EQ(Model().GetGenerators().size(), uGenerators + (c.bMerged ? 1u : 0u));
        CNode* pNode = Model().GetHandDrawNode();
        ASSERT_NE(pNode, nullptr);
        CGenerator* pTarget = pNode->GetGenerator();
        EXPECT_EQ(pTarget->GetName(), c.pszName);
        // The name alone would not do for the first case, since the fixture has its own procedural
        // "Trunk"; the two flags tell the drawn one apart.
        EXPECT_TRUE(pTarget->m_bHandDrawn);
        EXPECT_TRUE(pTarget->m_bHandDrawnTarget);
        EXPECT_EQ(pTarget->GetLevel(), pParentGenerator->GetLevel() + 1);
        const std::vector<CGenerator*> vChildren = ChildrenOf(pParentGenerator);
        EXPECT_NE(std::find(vChildren.begin(), vChildren.end(), pTarget), vChildren.end());
        EXPECT_EQ(pNode->GetParent(), c.pParent);
        EXPECT_GT(StepsWith("hand drawn node"), 0u);
        // Ends this stroke before the next pass starts another on the same model.
        Model().FinishHandDrawnNode();
    }
}

TEST_F(ModelHandDrawnTest, WithoutTemplatesNothingIsMade)
{
    App().m_sApplicationFolder = "/nonexistent/bin";
    // Generators, links and child nodes are counted separately, so a stroke that fails halfway and
    // leaves any one of them behind is noticed.
    const size_t uGenerators = Model().GetGenerators().size();
    const size_t uLinks = Model().GetLinks().size();
    const size_t uChildren = Trunk()->GetChildList().size();
    EXPECT_FALSE(Model().StartHandDrawnNode(Trunk(), 0.5f, 0.0f, LumVector3{0, 0, 4}, LumVector3{1, 0, 0}));
    EXPECT_EQ(Model().GetGenerators().size(), uGenerators);
    EXPECT_EQ(Model().GetLinks().size(), uLinks);
    EXPECT_EQ(Trunk()->GetChildList().size(), uChildren);
    EXPECT_EQ(Model().GetHandDrawNode(), nullptr);
}

TEST_F(ModelHandDrawnTest, ASecondOpenTreeIsNeverTouched)
{
    CTreeDocument other;
    SampleModels::SSampleShape shape;
    shape.m_sName = "other";
    shape.m_vBranchCounts = {2.0f};
    shape.m_uSeed = 5;
    ASSERT_TRUE(SampleModels::BuildSample(other, shape));
    const size_t uOtherGenerators = other.GetModel().GetGenerators().size();
    const size_t uOtherLinks = other.GetModel().GetLinks().size();
    const size_t uGenerators = Model().GetGenerators().size();

    // Control points shown and deleted, then a stroke that merges a template, all in this tree.
    App().m_nEditMode = 4;
    // This refers to the node's own list, not a copy, so it is not read again once the delete
    // below has run.
    const std::vector<CControlPoint*>& vPoints = ControlPoints();
    ASSERT_GE(vPoints.size(), 10u);
    vPoints[3]->SetSelected(true);
    Model().DeleteSelectedObjects();
    UseInstalledTemplates();
    ASSERT_TRUE(Model().StartHandDrawnNode(Trunk(), 0.5f, 0.0f, LumVector3{0, 0, 4}, LumVector3{1, 0, 0}))
        << App().AllText();
    Model().FinishHandDrawnNode();
    // The template adds one generator here, which shows that the merge really happened and gives
    // the unchanged counts of the other tree their meaning.
    EXPECT_EQ(Model().GetGenerators().size(), uGenerators + 1);

    EXPECT_EQ(other.GetModel().GetGenerators().size(), uOtherGenerators);
    EXPECT_EQ(other.GetModel().GetLinks().size(), uOtherLinks);
    EXPECT_TRUE(other.GetModel().GetControlPoints().empty());
}
