// The model object: node templates, the root generator, deleting objects.
#include <memory>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/FrondNode.h"
#include "dadedor/generation/StartNode.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

using TreeModelObjectTest = SylvaTest;

// With 18 templates the valid indices run from 0 to 17, so 18 is the first one outside. The getter
// answers it with nullptr plus an error text and the setter with false, while an empty slot inside
// the range stays silent.
TEST_F(TreeModelObjectTest, TemplateIndexOutOfRangeIsReported)
{
    CTreeModel model;
    EXPECT_EQ(model.GetNodeTemplateCount(), 18u);
    // A kind not built yet has no template and is no error.
    for (uint32_t uiKind = 0; uiKind < GetNodeKindSlotCount(); ++uiKind)
        model.GetNodeTemplate(uiKind);
    // This has to be checked before index 18 is used, because that call puts its error into the
    // same text.
    EXPECT_EQ(App().AllText(), "");
    EXPECT_EQ(model.GetNodeTemplate(18), nullptr);
    EXPECT_EQ(App().AllText(), "<error>[INTERNAL ERROR - CTreeModel::GetNodeTemplate( )]Node template index out of "
                               "range (18 not int [0, 18))");
    EXPECT_FALSE(model.SetNodeTemplate(18, nullptr));
}

TEST_F(TreeModelObjectTest, TemplatesAreNamedAfterTheirClassAndFoundByTypeName)
{
    CTreeModel model;
    InstallModelTestKinds(model);
    CNode* pBranch = model.GetNodeTemplate(BranchKind().m_uiFileId);
    ASSERT_NE(pBranch, nullptr);
    // The LumBase:: qualifier turns off virtual dispatch, so this reads the name held by the base
    // and not what an override would return.
    EXPECT_EQ(pBranch->LumBase::GetName(), "CBranchNode Template");
    EXPECT_EQ(model.GetNodeTemplate(TreeKind().m_uiFileId)->LumBase::GetName(), "CStartNode Template");
    EXPECT_EQ(model.FindNodeTemplateByName("TestBranch"), pBranch);
    // Lookup needs the whole type name: one letter short or one trailing space finds nothing, so
    // there is no prefix match and no trimming.
    EXPECT_EQ(model.FindNodeTemplateByName("TestBranc"), nullptr);
    EXPECT_EQ(model.FindNodeTemplateByName("TestBranch "), nullptr);
    EXPECT_EQ(model.FindNodeTemplateByName("TestTree"), model.GetNodeTemplate(TreeKind().m_uiFileId));
}

// The constructor alone builds this state. The Tree node is reachable two ways, through its
// generator's list and as the model's only scene child, and both must lead to the same object.
TEST_F(TreeModelObjectTest, NewModelHoldsTheTreeGeneratorAndNode)
{
    CTreeModel model;
    ASSERT_EQ(model.GetGenerators().size(), 1u);
    CGenerator* pTree = model.GetGenerators().front();
    EXPECT_EQ(model.FindTreeGenerator(), pTree);
    EXPECT_EQ(pTree->GetLevel(), 0);
    ASSERT_EQ(pTree->m_vNodes.size(), 1u);
    CNode* pRoot = model.GetRootNode();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pTree->m_vNodes.front(), pRoot);
    EXPECT_EQ(pRoot->GetTypeName(), "Tree");
    EXPECT_EQ(pRoot->LumBase::GetName(), "Tree");
    EXPECT_EQ(pRoot->GetGenerator(), pTree);
    EXPECT_EQ(pRoot->GetParent(), &model);
    EXPECT_EQ(model.GetChildList(), std::vector<LumDisplayObject*>{pRoot});
    EXPECT_EQ(model.GetNodeTemplate(TreeKind().m_uiFileId)->LumBase::GetName(), "CStartNode Template");
    EXPECT_EQ(model.FindNodeTemplateByName("Tree"), model.GetNodeTemplate(TreeKind().m_uiFileId));
    EXPECT_TRUE(model.GetLinks().empty());
    EXPECT_TRUE(model.GetForces().empty());
    EXPECT_TRUE(model.GetCollisionObjects().empty());
    // A new model starts with a compute pending; tests that look for a request made by a setter
    // must clear this one first.
    EXPECT_TRUE(model.IsComputeRequested());
    EXPECT_EQ(model.GetTypeName(), "TreeModel");
    EXPECT_EQ(model.GetTypeId().m_auiWords[0], 0x849e89e6u);
    EXPECT_EQ(model.GetTypeId().m_auiWords[3], 0x913948e4u);
    EXPECT_EQ(model.GetSdkUserData(), "");
    // The Tree node computes and stands at the origin.
    EXPECT_TRUE(model.Compute());
    EXPECT_TRUE(pRoot->HasValidPosition());
    EXPECT_EQ(App().AllText(), "");
}

TEST_F(TreeModelObjectTest, NoRootWithoutTheTreeTemplate)
{
    CTreeModel model;
    // The constructor has already made a root, so the graph and the templates both have to go
    // before CreateRootGenerator can be seen to fail.
    model.DeleteAllObjects(true, true);
    model.CreateRootGenerator();
    EXPECT_NE(App().AllText().find("<error>"), std::string::npos);
    EXPECT_TRUE(model.GetGenerators().empty());
    EXPECT_EQ(model.GetRootNode(), nullptr);
    // A compute without a root leaves empty bounds.
    EXPECT_TRUE(model.Compute());
    EXPECT_FALSE(model.GetBoundingBox().IsValid());
}

// The first argument removes the graph (generators, links, forces, scene children) and the second
// the templates. Each pass uses a new model and sets just one of them, to show that neither part
// takes the other with it.
TEST_F(TreeModelObjectTest, DeleteAllObjectsByPart)
{
    for (const bool bGraph : {true, false})
    {
        CTreeModel model;
        InstallModelTestKinds(model);
        AddTestGenerator(model, model.FindTreeGenerator(), 3, 2.0f);
        model.AddForce(new CForceObject(&model), "Force");
        model.Compute();
        ASSERT_EQ(model.GetGenerators().size(), 2u);

        model.DeleteAllObjects(bGraph, !bGraph);
        // The root is null in both passes, even though two generators remain when only the
        // templates were deleted. A null root therefore does not mean an empty graph.
        EXPECT_EQ(model.GetRootNode(), nullptr);
        if (bGraph)
        {
            EXPECT_EQ(model.GetNodeTemplateCount(), 18u);
            EXPECT_NE(model.GetNodeTemplate(BranchKind().m_uiFileId), nullptr);
            EXPECT_TRUE(model.GetGenerators().empty());
            EXPECT_TRUE(model.GetLinks().empty());
            EXPECT_TRUE(model.GetForces().empty());
            EXPECT_TRUE(model.GetChildList().empty()) << "the Tree node went with its generator";
        }
        else
        {
            // The count falls from 18 to 0: the slots themselves go, not just the templates in
            // them.
            EXPECT_EQ(model.GetNodeTemplateCount(), 0u);
            EXPECT_EQ(model.GetGenerators().size(), 2u);
            EXPECT_EQ(model.GetLinks().size(), 1u);
            EXPECT_EQ(model.GetForces().size(), 1u);
            // The graph keeps its nodes; the model's destructor deletes them.
            EXPECT_EQ(model.GetGenerators()[1]->m_vNodes.size(), 3u);
        }
    }
}

// A kind whose generators take the collision-style reset (NODE_KIND_COLLISION_RESET).
class CResetKindNode : public CModelTestNode
{
public:
    const SNodeKind& GetKind() const override
    {
        // The static is built once, on the first call, so all instances share one kind record. Id
        // 900 lies beyond the 18 slots, which is why the template is added with AddNodeTemplate
        // and looked up by name.
        static const SNodeKind s_kind{900, "ResetKind", "CResetKindNode", "Reset", &CreateNodeOfKind<CResetKindNode>,
                                      nullptr, NODE_KIND_COLLISION_RESET};
        return KindWithChildren<CResetKindNode>(s_kind);
    }
    std::string GetTypeName() const override { return "ResetKind"; }
    CNode* CreateInstance() const override { return new CResetKindNode(); }
};

// Both generators start with style 1. The reset moves the flagged one to 3 and leaves the branch
// generator at 1, so the flag of the node's kind decides, not the old value.
TEST_F(TreeModelObjectTest, KindsWithTheResetFlagTakeTheNewCollisionStyle)
{
    CTreeModel model;
    model.AddNodeTemplate(new CResetKindNode());
    model.SetNodeTemplate(BranchKind().m_uiFileId, new CModelTestNode());
    auto* pReset = new CModelTestGenerator(&model, model.FindNodeTemplateByName("ResetKind"), 1, 1.0f);
    auto* pBranch = new CModelTestGenerator(&model, model.GetNodeTemplate(BranchKind().m_uiFileId), 1, 1.0f);
    model.AddGenerator(pReset);
    model.AddGenerator(pBranch);
    for (CGenerator* g : {static_cast<CGenerator*>(pReset), static_cast<CGenerator*>(pBranch)})
        g->CreateProperty("Collision:Style", LUM_PROPERTY_INTEGER, true)->SetInt(1);
    model.ResetCollisionStyles();
    EXPECT_EQ(pReset->FindProperty("Collision:Style")->GetInt(), 3);
    EXPECT_EQ(pBranch->FindProperty("Collision:Style")->GetInt(), 1);
    EXPECT_TRUE(FrondKind().Has(NODE_KIND_COLLISION_RESET));
}

} // namespace
