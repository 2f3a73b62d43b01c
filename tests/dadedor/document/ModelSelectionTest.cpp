// The selection of the fixture tree: what is collected in which order with which counts, the
// focus, command and drop targets, the generation editor's lock and target toggles, and the
// arrow-key walks at the generator and at the node level.
#include <gtest/gtest.h>

#include <functional>

#include "dadedor/scene_objects/Light.h"
#include "tests/dadedor/document/ModelFixture.h"

namespace {

class ModelSelectionTest : public ModelFixture
{
};

}  // namespace

TEST_F(ModelSelectionTest, TheSelectionIsCollectedInKindOrderWithItsCounts)
{
    App().m_nEditMode = 4;
    struct
    {
        const char* pszCase;
        std::function<void()> select;
        int nObjects;  // CountSelectedObjects
        int nControlPoints;
        int nCurvePoints;
        int nNodes;
        int nGenerators;
    } aCases[] = {
        {"nothing", [] {}, 0, 0, 0, 0, 0},
        // A curve point takes its two handles along and counts twice itself.
        {"one curve point", [this] { ControlPoints()[3]->SetSelected(true); }, 4, 3, 1, 0, 0},
        {"a generator and a node",
         [this] {
             m_pLevel2->SetSelected(true);
             m_pLevel1->m_vNodes[1]->SetSelected(true);
         },
         2, 0, 0, 1, 1},
        {"a force and the light",
         [this] {
             Model().GetForces()[1]->SetSelected(true);
             Model().GetLight()->SetSelected(true);
         },
         2, 0, 0, 0, 0},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszCase);
        Model().SetAllSelected(false);
        Model().GetLight()->SetSelected(false);
        c.select();
        std::vector<LumDisplayObject*> v;
        Model().CollectSelection(v, false);
        const CTreeModel::SSelectionCounts& n = Model().GetSelectionCounts();
        EXPECT_EQ(Model().CountSelectedObjects(), c.nObjects);
        EXPECT_EQ(n.m_nControlPoints, c.nControlPoints);
        EXPECT_EQ(n.m_nCurvePoints, c.nCurvePoints);
        EXPECT_EQ(n.m_nNodes, c.nNodes);
        EXPECT_EQ(n.m_nGenerators, c.nGenerators);
        EXPECT_EQ(n.m_nAllForces, 2);
        EXPECT_EQ(n.m_nAllMeshForces, 1);
    }

    // Every kind at once: forces, links, collision objects, control points, generators, nodes.
    Model().SetAllSelected(false);
    CNode* pNode = m_pLevel2->m_vNodes[0];
    pNode->SetSelected(true);
    m_pTrunk->SetSelected(true);
    ControlPoints()[0]->SetSelected(true);
    Model().GetCollisionObjects()[0]->SetSelected(true);
    Model().GetLinks()[0]->SetSelected(true);
    Model().GetForces()[0]->SetSelected(true);
    std::vector<LumDisplayObject*> v;
    Model().CollectSelection(v, false);
    ASSERT_GE(v.size(), 6u);
    EXPECT_EQ(v.front(), Model().GetForces()[0]);
    EXPECT_EQ(v[1], Model().GetLinks()[0]);
    EXPECT_EQ(v[2], Model().GetCollisionObjects()[0]);
    EXPECT_EQ(v[3], ControlPoints()[0]);
    EXPECT_EQ(v[v.size() - 2], m_pTrunk);
    EXPECT_EQ(v.back(), pNode);
    // Generators and nodes only.
    v.clear();
    Model().CollectSelection(v, true);
    EXPECT_EQ(v, (std::vector<LumDisplayObject*>{m_pTrunk, pNode}));
    EXPECT_EQ(Model().GetSelectionCounts().m_nForces, 0);
}

TEST_F(ModelSelectionTest, FocusAndTargetsFollowTheSelection)
{
    EXPECT_EQ(Model().GetFocusNode(), nullptr);
    EXPECT_EQ(Model().GetFocusGenerator(), nullptr);
    m_pLevel2->SetSelected(true);
    EXPECT_EQ(Model().GetFocusNode(), m_pLevel2->m_vNodes.front());

    // A command on an unselected generator applies to it alone, in front of what was there.
    std::vector<CGenerator*> vTargets{m_pTree};
    Model().GetActionTargets(m_pTrunk, vTargets);
    EXPECT_EQ(vTargets, (std::vector<CGenerator*>{m_pTrunk, m_pTree}));
    m_pLevel1->SetSelected(true);
    vTargets.clear();
    Model().GetActionTargets(m_pLevel1, vTargets);
    EXPECT_EQ(vTargets, (std::vector<CGenerator*>{m_pLevel1, m_pLevel2}));

    // A drop on an unselected node lands on it alone; on a selected one, on every selected node.
    App().m_nEditMode = 4;
    Model().SetAllSelected(false);
    CNode* a = m_pLevel2->m_vNodes[0];
    CNode* b = m_pLevel2->m_vNodes[3];
    a->SetSelected(true);
    b->SetSelected(true);
    std::vector<CNode*> vNodes;
    Model().GetDropTargetNodes(m_pLevel2->m_vNodes[1], vNodes);
    EXPECT_EQ(vNodes, std::vector<CNode*>{m_pLevel2->m_vNodes[1]});
    vNodes.clear();
    Model().GetDropTargetNodes(a, vNodes);
    EXPECT_EQ(vNodes.size(), 2u);
    std::vector<LumDisplayObject*> v;
    Model().CollectSelection(v, false);
    EXPECT_EQ(Model().GetFocusGenerator(), m_pLevel2);

    // The selection's bounds hold every node of the selected generators.
    Model().SetAllSelected(false);
    EXPECT_FALSE(Model().GetSelectionBounds().IsValid());
    m_pTrunk->SetSelected(true);
    const LumBoundingBox box = Model().GetSelectionBounds();
    ASSERT_TRUE(box.IsValid());
    EXPECT_GT(box.m_vecMax.z - box.m_vecMin.z, 7.0f);
}

TEST_F(ModelSelectionTest, LockAndTargetTogglesOfTheGenerationEditor)
{
    m_pLevel1->SetSelected(true);
    m_pLevel2->SetSelected(true);
    // Each toggle records the step of every generator whose flag it changes.
    const auto steps = []() {
        std::vector<std::pair<const LumPropertyContainer*, std::string>> v;
        for (const auto& step : App().m_vUndoSteps)
            v.emplace_back(step.m_pObject, step.m_sText);
        return v;
    };
    using Steps = std::vector<std::pair<const LumPropertyContainer*, std::string>>;
    App().Reset();
    Model().ToggleLockSelected();
    EXPECT_EQ(steps(), (Steps{{m_pLevel1, "Toggle lock"}, {m_pLevel2, "Toggle lock"}}));
    EXPECT_FALSE(m_pLevel1->m_bHandDrawnSource);
    EXPECT_FALSE(m_pLevel2->m_bHandDrawnSource);
    EXPECT_TRUE(m_pTrunk->m_bHandDrawnSource);

    // Only hand-drawn generators become targets; one target per parent.
    m_pLevel2->m_bHandDrawn = true;
    m_pLevel1->m_bHandDrawn = true;
    m_pLevel1->m_bHandDrawnTarget = false;
    m_pLevel2->m_bHandDrawnTarget = false;
    App().Reset();
    Model().ToggleTargetSelected();
    EXPECT_TRUE(m_pLevel1->m_bHandDrawnTarget);
    EXPECT_TRUE(m_pLevel2->m_bHandDrawnTarget);
    EXPECT_EQ(steps(), (Steps{{m_pLevel1, "Toggle target"}, {m_pLevel2, "Toggle target"}}));
    App().Reset();
    Model().ToggleTargetSelected();
    EXPECT_EQ(steps(), (Steps{{m_pLevel1, "Toggle target"}, {m_pLevel2, "Toggle target"}}));
    EXPECT_FALSE(m_pLevel1->m_bHandDrawnTarget);
    EXPECT_FALSE(m_pTrunk->m_bHandDrawnTarget);
}

TEST_F(ModelSelectionTest, ArrowKeysWalkTheGenerators)
{
    struct
    {
        const char* pszCase;
        std::vector<CGenerator*> vStart;
        int nCode;
        std::vector<CGenerator*> vExpected;
    } aCases[] = {
        {"down to the parent", {m_pLevel1}, 0, {m_pTrunk}},
        {"down on the Tree keeps the selection", {m_pTree}, 0, {m_pTree}},
        {"up to the first child", {m_pTrunk}, 4, {m_pLevel1}},
        {"an only child is its own next sibling", {m_pLevel1}, 1, {m_pLevel1}},
        {"all children", {m_pTree}, 5, {m_pTrunk}},
        {"descendants keep the selection", {m_pTrunk}, 6, {m_pTrunk, m_pLevel1, m_pLevel2}},
        {"an unknown code keeps the selection", {m_pTrunk}, 9, {m_pTrunk}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszCase);
        Model().SetAllSelected(false);
        for (CGenerator* p : c.vStart)
            p->SetSelected(true);
        Model().NavigateSelection(c.nCode);
        EXPECT_EQ(SelectedGenerators(), c.vExpected);
    }
}

TEST_F(ModelSelectionTest, ArrowKeysWalkTheNodes)
{
    App().m_nEditMode = 4;
    CNode* pTrunk = Trunk();
    const std::vector<LumDisplayObject*>& vBranches = pTrunk->GetChildList();
    ASSERT_EQ(vBranches.size(), 3u);
    const auto node = [&](size_t i) { return static_cast<CNode*>(vBranches[i]); };
    struct
    {
        const char* pszCase;
        std::vector<CNode*> vStart;
        int nCode;
        std::vector<CNode*> vExpected;
    } aCases[] = {
        {"right wraps from the last", {node(2)}, 1, {node(0)}},
        {"left wraps from the first", {node(0)}, 2, {node(2)}},
        {"two siblings move each", {node(0), node(1)}, 1, {node(1), node(2)}},
        {"down to the parent", {node(1)}, 0, {pTrunk}},
        // The Tree node is never selected: nothing is left.
        {"down on the trunk", {pTrunk}, 0, {}},
        {"all siblings", {node(1)}, 3, {node(0), node(1), node(2)}},
        {"all children", {pTrunk}, 5, {node(0), node(1), node(2)}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszCase);
        Model().SetAllSelected(false);
        for (CNode* p : c.vStart)
            p->SetSelected(true);
        Model().NavigateSelection(c.nCode);
        std::vector<CNode*> vSelected = SelectedNodes();
        EXPECT_EQ(vSelected, c.vExpected);
    }

    // Up returns to the children selected before going down; without any, the first child.
    Model().SetAllSelected(false);
    node(2)->SetSelected(true);
    std::vector<LumDisplayObject*> v;
    Model().CollectSelection(v, false);  // stores the generator's collection
    Model().NavigateSelection(0);
    Model().NavigateSelection(4);
    EXPECT_EQ(SelectedNodes(), std::vector<CNode*>{node(2)});
    m_pLevel1->m_vCollection.clear();
    Model().SetAllSelected(false);
    pTrunk->SetSelected(true);
    Model().NavigateSelection(4);
    EXPECT_EQ(SelectedNodes(), std::vector<CNode*>{node(0)});

    // Descendants: the visible subtree of each selected node, the node included.
    Model().SetAllSelected(false);
    node(1)->SetSelected(true);
    Model().NavigateSelection(6);
    EXPECT_EQ(SelectedNodes().size(), 3u);
}
