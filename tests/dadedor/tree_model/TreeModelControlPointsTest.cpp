// The model's list of shown control points: registration with the model's own view, removal
// with and without force, nodes that go or are hidden, selection counts and requests, the
// highlighting switch, queued node actions carried out by the compute, and the end of a stroke.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/dadedor/tree_model/ControlPointTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

class TreeModelControlPointsTest : public SylvaTest
{
protected:
    size_t Listed(const CNode* pNode) const
    {
        const auto& v = m_world.m_model.GetControlPoints();
        return static_cast<size_t>(
            std::count_if(v.begin(), v.end(), [pNode](const CControlPoint* p) { return p->GetOwner() == pNode; }));
    }

    CChainModel m_world;
};

}  // namespace

TEST_F(TreeModelControlPointsTest, PointsJoinOnlyTheModelsOwnView)
{
    CChainNode* pNode = m_world.AddNode(4);
    EXPECT_EQ(m_world.m_model.GetControlPoints().size(), 4u);
    EXPECT_EQ(m_world.m_host.m_vShown.size(), 4u);
    // Registering again lists nothing twice.
    m_world.m_model.AddControlPoint(pNode->Point(1));
    EXPECT_EQ(m_world.m_model.GetControlPoints().size(), 4u);

    // A second model with its own host: its points never reach the first view.
    CChainModel other;
    other.AddNode(7);
    EXPECT_EQ(other.m_host.m_vShown.size(), 7u);
    EXPECT_EQ(m_world.m_host.m_vShown.size(), 4u);

    // A model without a view lists nothing; the node still owns its points.
    CChainModel alone(false);
    CChainNode* pAlone = alone.AddNode(4);
    EXPECT_TRUE(alone.m_model.GetControlPoints().empty());
    EXPECT_EQ(pAlone->GetControlPointObjects().size(), 4u);
}

TEST_F(TreeModelControlPointsTest, RemovalKeepsSelectedPointsUnlessForced)
{
    CChainNode* pFirst = m_world.AddNode(4);
    CChainNode* pSecond = m_world.AddNode(7);
    pSecond->Point(3)->SetSelected(true);

    struct
    {
        CChainNode* pNode;
        bool bForce;
        size_t uFirstLeft;
        size_t uSecondLeft;
        int nDragEnds;
    } aSteps[] = {
        {pSecond, false, 4, 7, 0},  // a selected point keeps all of them
        {pFirst, false, 0, 7, 0},   // nothing selected: all go
        {pSecond, true, 0, 0, 1},   // forced: the drag ends first
    };
    for (const auto& step : aSteps)
    {
        m_world.m_model.RemoveControlPoints(step.pNode, step.bForce);
        EXPECT_EQ(Listed(pFirst), step.uFirstLeft);
        EXPECT_EQ(Listed(pSecond), step.uSecondLeft);
        EXPECT_EQ(m_world.m_host.m_nDragEnds, step.nDragEnds);
    }
    EXPECT_TRUE(m_world.m_host.m_vShown.empty());
    EXPECT_TRUE(pFirst->GetControlPointObjects().empty());
    EXPECT_TRUE(pSecond->GetControlPointObjects().empty());
}

TEST_F(TreeModelControlPointsTest, RemovingAllLetsEachNodeReleaseItsPoints)
{
    CChainNode* pFirst = m_world.AddNode(4);
    CChainNode* pSecond = m_world.AddNode(7);
    m_world.m_model.RemoveControlPoints(nullptr, false);
    EXPECT_TRUE(m_world.m_model.GetControlPoints().empty());
    EXPECT_TRUE(m_world.m_host.m_vShown.empty());
    EXPECT_EQ(pFirst->m_pPointTally->m_nGone, 4);
    EXPECT_EQ(pSecond->m_pPointTally->m_nGone, 7);
    EXPECT_TRUE(pFirst->GetControlPointObjects().empty());
}

// A node that is destroyed or hidden leaves no point in the list or the view, selected or not.
TEST_F(TreeModelControlPointsTest, NodesThatGoOrHideTakeTheirPointsAlong)
{
    for (bool bDestroy : {true, false})
    {
        SCOPED_TRACE(bDestroy ? "destroyed" : "hidden");
        CChainModel world;
        CChainNode* pGoing = world.AddNode(4);
        CChainNode* pStaying = world.AddNode(4);
        pGoing->Point(0)->SetSelected(true);
        world.m_model.QueueNodeAction(pGoing, 0);
        if (bDestroy)
        {
            world.DestroyNode(pGoing);
            EXPECT_TRUE(world.m_model.GetNodeActions().empty());
        }
        else
        {
            pGoing->Hide();
        }
        ASSERT_EQ(world.m_model.GetControlPoints().size(), 4u);
        for (const CControlPoint* p : world.m_model.GetControlPoints())
            EXPECT_EQ(p->GetOwner(), pStaying);
        EXPECT_EQ(world.m_host.m_vShown.size(), 4u);
        EXPECT_EQ(world.m_host.m_nDragEnds, 1);
    }
}

TEST_F(TreeModelControlPointsTest, SelectionCountsAndRequests)
{
    CChainNode* pNode = m_world.AddNode(10);
    EXPECT_FALSE(m_world.m_model.HasSelectedControlPoints());
    pNode->Point(3)->SetSelected(true);
    pNode->Point(6)->SetSelected(true);
    EXPECT_TRUE(m_world.m_model.HasSelectedControlPoints());
    // The handles came along but count as no points.
    EXPECT_TRUE(pNode->Point(4)->IsSelected());
    EXPECT_EQ(m_world.m_model.CountSelectedControlPoints(), 2);

    // Grow: the neighbours P0 and P9 of the run P1 P2 join; the handles come along.
    m_world.m_model.RequestControlPointSelectionGrowth();
    m_world.m_model.Update(nullptr);
    EXPECT_FALSE(m_world.m_model.IsControlPointSelectionGrowthRequested());
    EXPECT_EQ(m_world.m_model.CountSelectedControlPoints(), 4);
    EXPECT_TRUE(pNode->Point(0)->IsSelected());
    EXPECT_TRUE(pNode->Point(8)->IsSelected());

    // Shrink: the ends of the run (P0 has no previous point) leave it.
    pNode->Point(3)->SetSelected(false);
    m_world.m_model.RequestControlPointSelectionShrink();
    m_world.m_model.Update(nullptr);
    EXPECT_FALSE(m_world.m_model.IsControlPointSelectionShrinkRequested());
    EXPECT_FALSE(pNode->Point(0)->IsSelected());
    EXPECT_FALSE(pNode->Point(6)->IsSelected());
    EXPECT_FALSE(pNode->Point(9)->IsSelected());
    EXPECT_FALSE(m_world.m_model.HasSelectedControlPoints());
}

TEST_F(TreeModelControlPointsTest, HighlightingShowsAndHidesEveryPoint)
{
    CChainNode* pNode = m_world.AddNode(4);
    pNode->Point(2)->SetHidden(true);  // hidden by the user
    m_world.m_model.SetSelectionHighlighting(false);
    m_world.m_model.ApplyControlPointVisibility();
    for (const CControlPoint* p : m_world.m_model.GetControlPoints())
        EXPECT_TRUE(p->IsHidden());
    m_world.m_model.SetSelectionHighlighting(true);
    m_world.m_model.ApplyControlPointVisibility();
    for (const CControlPoint* p : m_world.m_model.GetControlPoints())
        EXPECT_FALSE(p->IsHidden());
}

TEST_F(TreeModelControlPointsTest, TheComputeCarriesOutTheLastQueuedActionAndSelectsTheNode)
{
    App().m_nEditMode = 4;  // node editing: nodes take the selection
    CChainNode* pNode = m_world.AddNode(7);
    pNode->m_pHandDrawn->m_vControlPointOffsets.assign(7, LumVector3{});
    m_world.m_model.QueueNodeAction(pNode, 0);
    m_world.m_model.QueueNodeAction(pNode, 3);
    ASSERT_EQ(m_world.m_model.GetNodeActions().size(), 1u);
    EXPECT_EQ(m_world.m_model.GetNodeActions().at(pNode), 3);
    m_world.m_model.RequestCompute();
    ASSERT_TRUE(m_world.m_model.Compute());
    // One new point after entry 3 (three entries between entries 4 and 5), none after entry 0.
    const std::vector<LumVector3>& vChain = pNode->m_pHandDrawn->m_vTransformedControlPoints;
    ASSERT_EQ(vChain.size(), 10u);
    EXPECT_FLOAT_EQ(vChain[5].x, 4.2f);
    EXPECT_FLOAT_EQ(vChain[2].x, 2.0f);
    EXPECT_TRUE(pNode->IsSelected());
    EXPECT_TRUE(m_world.m_model.GetNodeActions().empty());
}

TEST_F(TreeModelControlPointsTest, FinishingAStrokeCompletesTheDrawnNodeOrOnlyResets)
{
    m_world.m_model.FinishHandDrawnNode();
    EXPECT_EQ(m_world.m_model.GetHandDrawNode(), nullptr);
    EXPECT_EQ(m_world.m_model.GetHandDrawParent(), nullptr);
    EXPECT_FLOAT_EQ(m_world.m_model.GetHandDrawPosition(), -1.0f);
}
