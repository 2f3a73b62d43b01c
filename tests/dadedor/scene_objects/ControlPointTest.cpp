// Control points on a chain of seven entries P0 O0 I1 P1 O1 I2 P2 lying along x: moves written
// back as offsets, the handles of the three styles following each other, the tolerance, the
// first point, a degenerate frame, the commands and what the property bar shows.
#include <gtest/gtest.h>

#include <cmath>

#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/tree_model/ControlPointTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

class ControlPointTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pNode = m_world.AddNode(7);
    }

    CControlPoint* P(int i) const { return m_pNode->Point(i); }
    void Run(CControlPoint* pPoint, int nCommand) { pPoint->OnActionProperty(pPoint->GetCommandProperty(nCommand)); }

    CChainModel m_world;
    CChainNode* m_pNode = nullptr;
};

void ExpectNear(const LumVector3& a, const LumVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

}  // namespace

TEST_F(ControlPointTest, TheChainHasItsRolesLinksNamesAndTypeId)
{
    const int aRoles[7] = {1, 2, 0, 1, 2, 0, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(P(i)->GetRole(), aRoles[i]) << i;
    // P1: in-handle I1, out-handle O1, neighbours P0 and P2.
    EXPECT_EQ(P(3)->GetFirstLink(), P(2));
    EXPECT_EQ(P(3)->GetSecondLink(), P(4));
    EXPECT_EQ(P(3)->GetPreviousPoint(), P(0));
    EXPECT_EQ(P(3)->GetNextPoint(), P(6));
    // O1 leads from P1, I2 into P2.
    EXPECT_EQ(P(4)->GetFirstLink(), P(3));
    EXPECT_EQ(P(5)->GetSecondLink(), P(6));
    EXPECT_EQ(P(6)->GetNextPoint(), nullptr);
    EXPECT_EQ(P(6)->GetSecondLink(), nullptr);
    EXPECT_EQ(P(0)->GetFirstLink(), nullptr);
    const LumTypeId id = P(0)->GetTypeId();
    EXPECT_EQ(id.m_auiWords[0], 0x5ce6ffccu);
    EXPECT_EQ(id.m_auiWords[3], 0x2f3ca1cdu);
    EXPECT_EQ(P(0)->GetTypeName(), "Control Point");
}

// Chains whose length is not 3m + 1 come from damaged files: no link leaves the chain.
TEST_F(ControlPointTest, LinkingAChainOfAnyLengthStaysInsideIt)
{
    for (int n : {0, 1, 2, 3, 5, 6, 8, 9})
    {
        SCOPED_TRACE(n);
        std::vector<CControlPoint*> vChain;
        for (int i = 0; i < n; ++i)
            vChain.push_back(new CControlPoint());
        CControlPoint::LinkChain(vChain);
        for (CControlPoint* pEntry : vChain)
        {
            for (CControlPoint* pLink : {pEntry->GetFirstLink(), pEntry->GetSecondLink(), pEntry->GetPreviousPoint(),
                                         pEntry->GetNextPoint()})
                EXPECT_TRUE(pLink == nullptr || std::find(vChain.begin(), vChain.end(), pLink) != vChain.end());
        }
        for (CControlPoint* p : vChain)
            delete p;
    }
}

// O1 (index 4) moves from (4, 0, 0) to (3, 2, 0) while its point P1 (3, 0, 0) is selected; I1 sits
// at (2, 0, 0), one unit from the point.
TEST_F(ControlPointTest, TheOppositeHandleFollowsByStyle)
{
    struct
    {
        int nStyle;
        bool bSelected;
        LumVector3 expectedIn;
    } aCases[] = {
        {CControlPoint::STYLE_CORNER, true, {2, 0, 0}},
        {CControlPoint::STYLE_LINEAR, true, {3, -1, 0}},   // on the line, its own length
        {CControlPoint::STYLE_SMOOTH, true, {3, -2, 0}},   // mirrored length too
        {CControlPoint::STYLE_LINEAR, false, {2, 0, 0}},   // moved unselected: nothing follows
        {CControlPoint::STYLE_SMOOTH, false, {2, 0, 0}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "style " << c.nStyle << " selected " << c.bSelected);
        CChainModel world;
        CChainNode* pNode = world.AddNode(7);
        CControlPoint* pPoint = pNode->Point(3);
        pPoint->SetStyle(c.nStyle);
        pPoint->SetSelected(c.bSelected);
        EXPECT_EQ(pNode->Point(4)->IsSelected(), c.bSelected);
        pNode->Point(4)->SetTranslation({3, 2, 0});
        ExpectNear(pNode->Point(2)->GetPosition(), c.expectedIn);
        ExpectNear(pNode->Offset(4), LumVector3{-1, 2, 0});
        if (c.expectedIn == LumVector3{2, 0, 0})
            EXPECT_FALSE(pNode->OffsetWritten(2));
        else
            ExpectNear(pNode->Offset(2), c.expectedIn - LumVector3{2, 0, 0});
        // The follower did not swing the moved handle back.
        ExpectNear(pNode->Point(4)->GetPosition(), {3, 2, 0});
    }
}

TEST_F(ControlPointTest, MovesBelowTheToleranceAndMovesOfTheFirstPointAreIgnored)
{
    const int nBefore = m_pNode->m_nInvalidations;
    // O0 is one unit from P0: the tolerance is 1e-7.
    P(1)->SetTranslation({1.0f, 5e-8f, 0.0f});
    EXPECT_FALSE(m_pNode->OffsetWritten(1));
    P(1)->SetTranslation({1.0f, 0.5f, 0.0f});
    ExpectNear(m_pNode->Offset(1), {0.0f, 0.5f, 0.0f});
    EXPECT_EQ(m_pNode->m_nInvalidations, nBefore + 1);

    EXPECT_FALSE(P(0)->IsTranslatable());
    EXPECT_TRUE(P(3)->IsTranslatable());
    P(0)->SetTranslation({0, 3, 0});
    EXPECT_FALSE(m_pNode->OffsetWritten(0));
    EXPECT_FALSE(P(0)->IsPropertyShown(P(0)->GetTransformProperty(LumTransform::TRANS_X)));
    EXPECT_TRUE(P(3)->IsPropertyShown(P(3)->GetTransformProperty(LumTransform::TRANS_X)));
}

// A frame that cannot be inverted would turn every move into a wrong offset.
TEST_F(ControlPointTest, ASingularFrameKeepsThePreviousOneAndRefusesMoves)
{
    LumMatrix3 flat;
    flat.SetRow(2, LumVector3{});
    EXPECT_FALSE(P(3)->SetFrames(LumMatrix3(), flat));
    EXPECT_FALSE(P(3)->HasValidFrame());
    P(3)->SetTranslation({3, 1, 0});
    P(3)->SetTranslation({3, 2, 0});
    EXPECT_FALSE(m_pNode->OffsetWritten(3));
    EXPECT_EQ(App().AllText().find("cannot be moved: the frame of its node is degenerate"),
              App().AllText().rfind("cannot be moved: the frame of its node is degenerate"));
    EXPECT_NE(App().AllText().find("degenerate"), std::string::npos);

    // A sound frame again: moves are measured in it (rows x, y, z = y, x, z).
    LumMatrix3 swapped;
    swapped.SetRow(0, {0, 1, 0});
    swapped.SetRow(1, {1, 0, 0});
    EXPECT_TRUE(P(3)->SetFrames(LumMatrix3(), swapped));
    P(3)->SetTranslation({3, 4, 0});
    ExpectNear(m_pNode->Offset(3), {4, 0, 0});
}

TEST_F(ControlPointTest, AStyleChangeReachesTheNodeAndTheHandles)
{
    P(3)->GetStyleProperty()->SetInt(CControlPoint::STYLE_SMOOTH);
    P(3)->Update();
    EXPECT_EQ(m_pNode->Style(3), CControlPoint::STYLE_SMOOTH);
    EXPECT_EQ(P(2)->GetStyle(), CControlPoint::STYLE_SMOOTH);
    // Selecting copies the point's style into both handles.
    P(3)->SetSelected(true);
    EXPECT_EQ(P(4)->GetStyle(), CControlPoint::STYLE_SMOOTH);
    // Deselected: the node's edit changed.
    m_pNode->m_pHandDrawn->m_nControlPointsMoved = 0;
    P(3)->SetSelected(false);
    EXPECT_EQ(m_pNode->m_pHandDrawn->m_nControlPointsMoved, 1);
}

TEST_F(ControlPointTest, AddingPointsQueuesTheIndexAfterWhichTheNodeInserts)
{
    struct
    {
        int nPoint;
        int nCommand;
        int nExpected;  // -1: nothing queued
    } aCases[] = {
        {3, CControlPoint::CMD_ADD_BEFORE, 0},
        {6, CControlPoint::CMD_ADD_BEFORE, 3},
        {0, CControlPoint::CMD_ADD_BEFORE, -1},
        {0, CControlPoint::CMD_ADD_AFTER, 0},
        {3, CControlPoint::CMD_ADD_AFTER, 3},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "point " << c.nPoint << " command " << c.nCommand);
        CChainModel world;
        CChainNode* pNode = world.AddNode(7);
        pNode->Point(c.nPoint)->SetSelected(true);
        const int nBefore = pNode->m_nInvalidations;
        pNode->Point(c.nPoint)->OnActionProperty(pNode->Point(c.nPoint)->GetCommandProperty(c.nCommand));
        const auto& actions = world.m_model.GetNodeActions();
        if (c.nExpected < 0)
        {
            EXPECT_TRUE(actions.empty());
            EXPECT_EQ(pNode->m_nInvalidations, nBefore);
        }
        else
        {
            ASSERT_EQ(actions.count(pNode), 1u);
            EXPECT_EQ(actions.at(pNode), c.nExpected);
            EXPECT_EQ(pNode->m_nInvalidations, nBefore + 1);
        }
    }
    // With two points selected "After" is disabled and does nothing.
    P(0)->SetSelected(true);
    P(3)->SetSelected(true);
    EXPECT_FALSE(P(3)->GetCommandProperty(CControlPoint::CMD_ADD_AFTER)->IsEnabled());
    Run(P(3), CControlPoint::CMD_ADD_AFTER);
    EXPECT_TRUE(m_world.m_model.GetNodeActions().empty());
}

TEST_F(ControlPointTest, SmoothAndAlignShapeTheHandles)
{
    // I1 at (2, 1, 0), O1 at (4, 1, 0): v = (2, 0, 0), both handles one unit along x.
    P(2)->SetTranslation({2, 1, 0});
    P(4)->SetTranslation({4, 1, 0});
    Run(P(3), CControlPoint::CMD_SMOOTH);
    ExpectNear(P(2)->GetPosition(), {2, 0, 0});
    ExpectNear(P(4)->GetPosition(), {4, 0, 0});

    // Align: O1 toward P2 (6, 0, 0) keeping its length 1, I1 toward P0.
    P(4)->SetTranslation({3, 1, 0});
    P(2)->SetTranslation({3, -2, 0});
    Run(P(3), CControlPoint::CMD_ALIGN);
    ExpectNear(P(4)->GetPosition(), {4, 0, 0});
    ExpectNear(P(2)->GetPosition(), {1, 0, 0});

    // P0 has no in-handle: Smooth leaves it alone.
    P(1)->SetTranslation({1, 1, 0});
    Run(P(0), CControlPoint::CMD_SMOOTH);
    ExpectNear(P(1)->GetPosition(), {1, 1, 0});
}

TEST_F(ControlPointTest, FitToMeshMovesThePointToTheCentreTheNodeFinds)
{
    m_pNode->m_bCenters = true;
    m_pNode->m_vecCenter = {3, 0.5f, 0.25f};
    Run(P(3), CControlPoint::CMD_FIT_TO_MESH);
    ExpectNear(P(3)->GetPosition(), {3, 0.5f, 0.25f});
    // The frame's Z follows the handles: along x here.
    ExpectNear(m_pNode->m_vecCenterFrameZ, {1, 0, 0});
    // No centre found: the point stays.
    m_pNode->m_bCenters = false;
    Run(P(6), CControlPoint::CMD_FIT_TO_MESH);
    ExpectNear(P(6)->GetPosition(), {6, 0, 0});
}

TEST_F(ControlPointTest, SelectionCommandsWalkTheChain)
{
    P(3)->SetSelected(true);
    Run(P(3), CControlPoint::CMD_SELECT_NEXT);
    EXPECT_FALSE(P(3)->IsSelected());
    EXPECT_TRUE(P(6)->IsSelected());
    EXPECT_TRUE(P(5)->IsSelected());  // the handles come along
    Run(P(6), CControlPoint::CMD_SELECT_ALL);
    EXPECT_TRUE(P(0)->IsSelected());
    EXPECT_TRUE(P(3)->IsSelected());
    EXPECT_EQ(m_world.m_model.CountSelectedControlPoints(), 3);

    // Alt + click on P0 selects to the end.
    CChainModel world;
    CChainNode* pNode = world.AddNode(10);
    App().m_bAltDown = true;
    pNode->Point(3)->SetSelected(true);
    App().m_bAltDown = false;
    EXPECT_FALSE(pNode->Point(0)->IsSelected());
    EXPECT_TRUE(pNode->Point(6)->IsSelected());
    EXPECT_TRUE(pNode->Point(9)->IsSelected());

    Run(pNode->Point(3), CControlPoint::CMD_SELECT_GROW);
    Run(pNode->Point(3), CControlPoint::CMD_SELECT_SHRINK);
    EXPECT_TRUE(world.m_model.IsControlPointSelectionGrowthRequested());
    EXPECT_TRUE(world.m_model.IsControlPointSelectionShrinkRequested());
}

TEST_F(ControlPointTest, ThePropertyBarShowsThePointCommandsOnlyWhileActive)
{
    LumProperty* pStyle = P(3)->GetStyleProperty();
    LumProperty* pGrow = P(3)->GetCommandProperty(CControlPoint::CMD_SELECT_GROW);
    EXPECT_FALSE(P(3)->IsPropertyShown(pStyle));
    EXPECT_FALSE(P(4)->IsPropertyShown(P(4)->GetStyleProperty()));
    EXPECT_TRUE(P(3)->IsPropertyShown(pGrow));
    P(3)->SetSelected(true);
    EXPECT_TRUE(P(3)->IsPropertyShown(pStyle));
    EXPECT_TRUE(P(4)->IsPropertyShown(P(4)->GetCommandProperty(CControlPoint::CMD_SMOOTH)));
    EXPECT_FALSE(P(3)->IsPropertyShown(P(3)->GetTransformProperty(LumTransform::SCALE_X)));
    for (int i = 0; i < CControlPoint::CMD_COUNT; ++i)
        EXPECT_TRUE(P(3)->IsActionProperty(P(3)->GetCommandProperty(i))) << i;
    EXPECT_FALSE(P(3)->IsActionProperty(pStyle));
}

TEST_F(ControlPointTest, ScaleDragSpreadsTheHandlesOfAPoint)
{
    P(3)->UpdateHandles(10.0f);  // factor 2
    ExpectNear(P(2)->GetPosition(), {1, 0, 0});
    ExpectNear(P(4)->GetPosition(), {5, 0, 0});
    P(4)->UpdateHandles(10.0f);  // handles do not spread
    ExpectNear(P(5)->GetPosition(), {5, 0, 0});
}
