// Hiding and showing on the fixture tree: isolation and its end (the user's own hidden flags
// survive), the selection toggle, focus on nodes, generation levels and the overlays.
#include <gtest/gtest.h>

#include "tests/dadedor/document/ModelFixture.h"

namespace {

class ModelVisibilityTest : public ModelFixture
{
protected:
    // Which generators are hidden, in list order.
    std::vector<bool> HiddenGenerators()
    {
        std::vector<bool> v;
        for (CGenerator* p : Model().GetGenerators())
            v.push_back(p->IsHidden());
        return v;
    }
};

}  // namespace

TEST_F(ModelVisibilityTest, IsolatingTwiceRestoresAllButWhatTheUserHid)
{
    CForceObject* pForce = Model().GetForces()[0];
    pForce->SetHidden(true);  // the user's own
    const std::vector<bool> vBefore = HiddenGenerators();
    m_pLevel1->SetSelected(true);
    Model().ToggleIsolation();
    EXPECT_TRUE(Model().IsIsolationActive());
    EXPECT_FALSE(m_pLevel1->IsHidden());
    EXPECT_TRUE(m_pTrunk->IsHiddenInherited());
    EXPECT_TRUE(Model().GetForces()[1]->IsHiddenInherited());

    // Saved and read back, the isolation flag comes back with the inherited flags.
    Model().UpdateIsolationFlagAfterLoad();
    EXPECT_TRUE(Model().IsIsolationActive());

    Model().RequestCompute();
    ASSERT_TRUE(Model().Compute());
    Model().ToggleIsolation();
    EXPECT_FALSE(Model().IsIsolationActive());
    EXPECT_EQ(HiddenGenerators(), vBefore);
    EXPECT_TRUE(pForce->IsHidden());
    EXPECT_FALSE(Model().GetForces()[1]->IsHidden());

    // Nothing selected: isolation only ends.
    Model().SetAllSelected(false);
    Model().ToggleIsolation();
    EXPECT_FALSE(Model().IsIsolationActive());
    EXPECT_EQ(HiddenGenerators(), vBefore);
}

TEST_F(ModelVisibilityTest, TheSelectionToggleAndShowEverything)
{
    m_pLevel2->SetSelected(true);
    Model().GetCollisionObjects()[0]->SetSelected(true);
    Model().ApplyVisibilityCommand(0);
    EXPECT_TRUE(m_pLevel2->IsHidden());
    EXPECT_TRUE(Model().GetCollisionObjects()[0]->IsHidden());
    Model().ClearComputeRequest();
    Model().ApplyVisibilityCommand(0);
    EXPECT_FALSE(m_pLevel2->IsHidden());
    // A generator that comes back is grown again.
    EXPECT_TRUE(Model().IsComputeRequested());

    // Node editing toggles the selected nodes instead.
    App().m_nEditMode = 4;
    Model().SetAllSelected(false);
    CNode* pNode = m_pLevel2->m_vNodes[2];
    pNode->SetSelected(true);
    Model().ApplyVisibilityCommand(0);
    EXPECT_TRUE(pNode->IsHidden());
    EXPECT_FALSE(m_pLevel2->IsHidden());

    Model().ApplyVisibilityCommand(2);
    EXPECT_FALSE(pNode->IsHidden());
    EXPECT_FALSE(Model().GetCollisionObjects()[0]->IsHidden());
}

TEST_F(ModelVisibilityTest, FocusShowsOnlyTheNodesAndTheirRelatives)
{
    CNode* pBranch = static_cast<CNode*>(Trunk()->GetChildList()[1]);
    struct
    {
        int nMode;
        size_t uShownLevel1;
        size_t uShownLevel2;
    } aCases[] = {
        {0, 1, 2},  // the subtree
        {1, 3, 0},  // the siblings
        {2, 1, 0},  // the ancestors only
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nMode);
        Model().IsolateNodes({pBranch}, c.nMode);
        const auto shown = [](CGenerator* g) {
            return static_cast<size_t>(
                std::count_if(g->m_vNodes.begin(), g->m_vNodes.end(), [](CNode* p) { return !p->IsHidden(); }));
        };
        EXPECT_FALSE(Trunk()->IsHidden());
        EXPECT_EQ(shown(m_pLevel1), c.uShownLevel1);
        EXPECT_EQ(shown(m_pLevel2), c.uShownLevel2);
        EXPECT_FALSE(Model().IsComputingSuspended());
        Model().UnhideAll();
        EXPECT_EQ(shown(m_pLevel2), 6u);
    }
}

TEST_F(ModelVisibilityTest, LevelsAreConcealedFromTheDeepestAndExposedAgain)
{
    Model().BuildGeneratorOrder();
    Model().HideLastLevel();
    EXPECT_TRUE(m_pLevel2->IsHidden());
    Model().HideLastLevel();
    EXPECT_TRUE(m_pLevel1->IsHidden());
    // Levels 0 and 1 are never concealed without a selection.
    Model().HideLastLevel();
    EXPECT_FALSE(m_pTrunk->IsHidden());
    EXPECT_FALSE(m_pTree->IsHidden());

    Model().RevealNextLevel();
    EXPECT_FALSE(m_pLevel1->IsHidden());
    EXPECT_TRUE(m_pLevel2->IsHidden());
    Model().RevealNextLevel();
    EXPECT_FALSE(m_pLevel2->IsHidden());
}

TEST_F(ModelVisibilityTest, OverlayTogglesTouchOnlyTheirKind)
{
    CForceObject* pDirection = Model().GetForces()[0];
    CForceObject* pMesh = Model().GetForces()[1];
    ASSERT_EQ(pMesh->GetForceType(), CForceObject::FORCE_MESH);
    Model().ToggleForceVisibility();
    EXPECT_TRUE(pDirection->IsHidden());
    EXPECT_FALSE(pMesh->IsHidden());
    Model().ToggleMeshForceVisibility();
    EXPECT_TRUE(pMesh->IsHidden());
    Model().ToggleForceVisibility();
    EXPECT_FALSE(pDirection->IsHidden());
    Model().ToggleCollisionObjectVisibility();
    EXPECT_TRUE(Model().GetCollisionObjects()[0]->IsHidden());
}
