// The Delete command and the deletion of listed objects on the fixture tree: control points of
// the hand-drawn branch (undone in one step), procedural and hand-drawn nodes, forces, the Tree
// generator that stays, the node-edit question only for a user's deletion, and randomising.
#include <gtest/gtest.h>

#include "dadedor/node_core/HandDrawn.h"
#include "tests/dadedor/document/ModelFixture.h"

namespace {

class ModelDeletionTest : public ModelFixture
{
protected:
    size_t Chain() const { return m_pHandDrawn->GetHandDrawnRecord()->m_vTransformedControlPoints.size(); }
    size_t UndoSteps() const { return m_doc.GetUndoStack().size(); }
};

}  // namespace

TEST_F(ModelDeletionTest, DeletingControlPointsIsOneStepThatUndoRestores)
{
    App().m_nEditMode = 4;
    const size_t uBefore = Chain();
    ASSERT_GE(uBefore, 10u);  // at least four points
    const std::vector<CControlPoint*>& v = ControlPoints();
    ASSERT_EQ(v.size(), uBefore);
    // Two points of one node, the second one the last: deleting one must not move the other.
    v[3]->SetSelected(true);
    v[uBefore - 1]->SetSelected(true);
    Model().DeleteSelectedObjects();
    m_doc.FinishUndoStep();
    EXPECT_EQ(Chain(), uBefore - 6);
    EXPECT_TRUE(Model().GetControlPoints().empty());
    EXPECT_EQ(UndoSteps(), 1u);
    m_doc.Undo();
    CNode* pRestored = m_pLevel1->m_vNodes[0];
    ASSERT_NE(pRestored->GetHandDrawnRecord(), nullptr);
    EXPECT_EQ(pRestored->GetHandDrawnRecord()->m_vTransformedControlPoints.size(), uBefore);
}

TEST_F(ModelDeletionTest, TheLastTwoPointsStay)
{
    App().m_nEditMode = 4;
    SHandDrawnRecord& record = *m_pHandDrawn->GetHandDrawnRecord();
    for (size_t uEntries : {7u, 4u})
    {
        SCOPED_TRACE(uEntries);
        App().Reset();
        record.m_vTransformedControlPoints.resize(uEntries);
        record.m_vControlPointOffsets.resize(uEntries);
        record.m_vControlPointStyles.resize(uEntries);
        Model().RemoveControlPoints(m_pHandDrawn, true);
        ControlPoints()[0]->SetSelected(true);
        Model().DeleteSelectedObjects();
        const bool bRefused = uEntries == 4;
        EXPECT_EQ(Chain(), bRefused ? 4u : 4u);
        EXPECT_EQ(App().AllText().find("The last two control points cannot be deleted") != std::string::npos,
                  bRefused);
    }
}

TEST_F(ModelDeletionTest, NodesAreMarkedOrDestroyedByKind)
{
    App().m_nEditMode = 4;
    // A procedural branch and its child: both stay as deleted markers, the child first.
    CNode* pBranch = m_pLevel1->m_vNodes[1];
    CNode* pChild = static_cast<CNode*>(pBranch->GetChildList()[0]);
    pBranch->SetSelected(true);
    pChild->SetSelected(true);
    // The hand-drawn branch goes with its subtree and records its generator and parent too.
    m_pHandDrawn->SetSelected(true);
    const size_t uLevel2 = m_pLevel2->m_vNodes.size();
    Model().DeleteSelectedObjects();
    EXPECT_TRUE(pBranch->IsDeleted());
    EXPECT_TRUE(pChild->IsDeleted());
    EXPECT_EQ(m_pLevel1->m_vNodes.size(), 2u);
    EXPECT_EQ(m_pLevel2->m_vNodes.size(), uLevel2 - 2);
    m_doc.FinishUndoStep();
    EXPECT_EQ(UndoSteps(), 1u);
    EXPECT_TRUE(Model().Compute());
    EXPECT_TRUE(pBranch->IsDeleted());
}

TEST_F(ModelDeletionTest, ForcesGoFromEveryGeneratorAndTheTreeGeneratorStays)
{
    CForceObject* pDirection = Model().GetForces()[0];
    pDirection->SetSelected(true);
    m_pTree->SetSelected(true);
    m_pLevel2->SetSelected(true);
    const size_t uLinks = Model().GetLinks().size();
    Model().DeleteSelectedObjects();
    ASSERT_EQ(Model().GetForces().size(), 1u);
    EXPECT_NE(Model().GetForces()[0], pDirection);
    EXPECT_NE(Named("Tree"), nullptr);
    EXPECT_EQ(Named("Branches 2"), nullptr);
    EXPECT_EQ(Model().GetLinks().size(), uLinks - 1);
    for (CGenerator* p : Model().GetGenerators())
        for (const ForceGroup& group : p->m_vForceGroups)
            EXPECT_NE(group.m_pForce, pDirection);
    EXPECT_TRUE(Model().Compute());
}

TEST_F(ModelDeletionTest, OnlyAUsersDeletionAsksAboutNodeEdits)
{
    // Deleting Branches 1 loses the hand-drawn branch's edit.
    for (bool bUser : {true, false})
    {
        SCOPED_TRACE(bUser);
        CTreeDocument document;
        ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSampleShapes()[0]));
        CTreeModel& model = document.GetModel();
        CGenerator* pLevel1 = model.GetGenerators()[2];
        model.ToggleNodeHandDrawn(pLevel1->m_vNodes[0], false, false, false);
        App().Reset();
        App().AnswerWith(1);
        EXPECT_TRUE(model.DeleteObjects({pLevel1}, bUser));
        EXPECT_EQ(App().Questions().size(), bUser ? 1u : 0u);
        EXPECT_EQ(model.GetGenerators().size(), 3u);
    }
}

TEST_F(ModelDeletionTest, ANoKeepsEverythingAndUndoRedoAndLoadingNeverAsk)
{
    // Branches 1 holds the hand-drawn branch: deleting it loses a node edit.
    const size_t uGenerators = Model().GetGenerators().size();
    m_pLevel1->SetSelected(true);
    App().AnswerWith(2);
    m_doc.DeleteSelection();
    EXPECT_EQ(App().Questions().size(), 1u);
    EXPECT_EQ(Model().GetGenerators().size(), uGenerators);
    EXPECT_TRUE(App().m_vUndoSteps.empty());

    App().Reset();
    App().AnswerWith(1);
    m_doc.DeleteSelection();
    m_doc.FinishUndoStep();
    ASSERT_EQ(Model().GetGenerators().size(), uGenerators - 1);
    ASSERT_EQ(m_doc.GetUndoStack().size(), 1u);
    EXPECT_EQ(m_doc.GetUndoStack().back().m_sDescription, "object deletion");

    // From here every question is declined: none may be asked, and nothing stops half way.
    App().Reset();
    App().AnswerWith(2);
    const auto HandDrawnBack = [this]() {
        CGenerator* pLevel1 = Named("Branches 1");
        if (pLevel1 == nullptr)
            return false;
        for (CNode* pNode : pLevel1->m_vNodes)
            if (pNode->GetHandDrawnRecord() != nullptr)
                return true;
        return false;
    };
    m_doc.Undo();
    EXPECT_EQ(Model().GetGenerators().size(), uGenerators);
    EXPECT_TRUE(HandDrawnBack());
    m_doc.Redo();
    EXPECT_EQ(Model().GetGenerators().size(), uGenerators - 1);
    m_doc.Undo();
    EXPECT_EQ(Model().GetGenerators().size(), uGenerators);
    EXPECT_TRUE(HandDrawnBack());

    const std::string path = PathOf("edits.vpm");
    ASSERT_TRUE(m_doc.Save(path, false, false));
    CTreeDocument loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.GetModel().GetGenerators().size(), uGenerators);
    EXPECT_TRUE(App().Questions().empty());
}

TEST_F(ModelDeletionTest, RandomisingAsksBeforeEditsAreLost)
{
    const uint32_t uiSeed = m_pLevel2->GetGenerationSeedValue();
    m_pLevel1->SetSelected(true);
    App().AnswerWith(2);  // decline
    Model().RandomizeGenerators(true, nullptr);
    EXPECT_EQ(App().Questions().size(), 1u);
    EXPECT_TRUE(App().m_vUndoSteps.empty());
    // Nothing selected below an edit: no question.
    App().Reset();
    Model().SetAllSelected(false);
    m_pLevel2->SetSelected(true);
    Model().RandomizeGenerators(true, nullptr);
    EXPECT_TRUE(App().Questions().empty());
    EXPECT_FALSE(App().m_vUndoSteps.empty());
    EXPECT_TRUE(Model().IsComputeRequested());
    ASSERT_TRUE(Model().Compute());
    EXPECT_NE(m_pLevel2->GetGenerationSeedValue(), uiSeed);
}
