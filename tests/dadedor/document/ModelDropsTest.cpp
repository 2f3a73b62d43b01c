// Asset drops onto the fixture tree: empty space, payloads this model's library does not hold,
// selected nodes and generators of one kind, masks, the mesh alert for a kind without a mesh,
// and the mesh-force offer.
#include <gtest/gtest.h>

#include "dadedor/assets/Assets.h"
#include "lumcommon_source/LumQuestion.h"
#include "tests/dadedor/document/ModelFixture.h"
#include "tests/dadedor/tree_model/ControlPointTestKinds.h"

namespace {

using Payload = CTreeModel::SAssetDragPayload;

class ModelDropsTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        CAssets& assets = Model().GetAssets();
        ASSERT_FALSE(assets.GetMaterials().empty());
        ASSERT_FALSE(assets.GetMeshes().empty());
        assets.AddMask("Mask", -1);
        assets.AddDisplacement("Bumps", -1);
        m_aHeld[1] = {1, 0, assets.GetMaterials()[0].m_nID};
        m_aHeld[2] = {2, 0, assets.GetMeshes()[0].m_nID};
        m_aHeld[3] = {3, 0, assets.GetDisplacements()[0].m_nID};
        m_aHeld[4] = {4, 0, assets.GetMasks()[0].m_nID};
        App().Reset();
    }
    void TearDown() override
    {
        Model().SetHost(&m_doc);
        ModelFixture::TearDown();
    }
    // The objects of the recorded undo steps with the text.
    std::vector<LumPropertyContainer*> Steps(const std::string& text) const
    {
        std::vector<LumPropertyContainer*> v;
        for (const auto& step : App().m_vUndoSteps)
            if (step.m_sText == text)
                v.push_back(step.m_pObject);
        return v;
    }

    Payload m_aHeld[5];
};

}  // namespace

TEST_F(ModelDropsTest, NothingHappensOverEmptySpaceOrForAForeignAsset)
{
    const int32_t nMaterial = m_aHeld[1].m_nAssetId;
    struct
    {
        Payload payload;
        bool bNode;  // dropped on the trunk node, else on empty space
        bool bWarned;
    } aCases[] = {
        {m_aHeld[1], false, false},
        {m_aHeld[3], false, false},
        {m_aHeld[4], false, false},
        {{1, 0, 999999}, true, true},          // an id the library does not hold
        {{1, 57, nMaterial}, true, true},      // an index past the library
        {{2, -1, m_aHeld[2].m_nAssetId}, false, true},  // a mesh-force index that is not there
        {{4, 0, m_aHeld[4].m_nAssetId + 1}, true, true},  // the index holds another asset
    };
    for (const auto& c : aCases)
    {
        App().Reset();
        Model().ClearComputeRequest();
        Model().DropAsset(c.payload, c.bNode ? Trunk() : nullptr);
        EXPECT_TRUE(App().m_vUndoSteps.empty()) << c.payload.m_nKind << "/" << c.payload.m_nAssetId;
        EXPECT_FALSE(Model().IsComputeRequested());
        EXPECT_TRUE(App().Questions().empty());
        EXPECT_EQ(App().AllText().find("is not in this model's library") != std::string::npos, c.bWarned);
    }
}

TEST_F(ModelDropsTest, MaterialsReachTheSelectedNodesOrTheSelectedGeneratorsOfOneKind)
{
    // Two selected nodes: dropped on one, each gets its step.
    App().m_nEditMode = 4;
    CNode* pFirst = m_pLevel2->m_vNodes[0];
    CNode* pSecond = m_pLevel2->m_vNodes[3];
    pFirst->SetSelected(true);
    pSecond->SetSelected(true);
    Model().DropAsset(m_aHeld[1], pSecond);
    EXPECT_EQ(Steps("dropped material"), (std::vector<LumPropertyContainer*>{pFirst, pSecond}));
    EXPECT_TRUE(Model().IsComputeRequested());

    // Dropped on an unselected node: that node alone.
    App().Reset();
    Model().DropAsset(m_aHeld[1], Trunk());
    EXPECT_EQ(Steps("dropped material"), (std::vector<LumPropertyContainer*>{Trunk()}));

    // Dropped on one of several selected generators: the Tree generator is of another kind.
    App().Reset();
    Model().SetAllSelected(false);
    m_pTree->SetSelected(true);
    m_pTrunk->SetSelected(true);
    m_pLevel2->SetSelected(true);
    Model().DropAsset(m_aHeld[1], m_pLevel2);
    EXPECT_EQ(Steps("dropped material"), (std::vector<LumPropertyContainer*>{m_pTrunk, m_pLevel2}));
}

TEST_F(ModelDropsTest, MasksGoToTheGeneratorOrEverySelectedOne)
{
    m_pTrunk->SetSelected(true);
    m_pLevel1->SetSelected(true);
    Model().DropAsset(m_aHeld[4], m_pLevel2);
    EXPECT_EQ(Steps("dropped mask"), (std::vector<LumPropertyContainer*>{m_pLevel2}));
    App().Reset();
    Model().DropAsset(m_aHeld[4], m_pLevel1->m_vNodes[1]);
    EXPECT_EQ(Steps("dropped mask"), (std::vector<LumPropertyContainer*>{m_pTrunk, m_pLevel1}));
}

TEST_F(ModelDropsTest, MeshesWarnOnKindsWithoutAMeshAndOfferAForceElsewhere)
{
    // Over a branch generator with its node picked: the alert names the kind.
    Model().m_pPickedNode = m_pLevel1->m_vNodes[1];
    Model().m_nPickedAssetProperty = 0;
    Model().DropAsset(m_aHeld[2], m_pLevel1);
    EXPECT_NE(App().AllText().find("<alert> Meshes cannot be dropped on 'Branch' generators."), std::string::npos);
    EXPECT_TRUE(Steps("dropped mesh").empty());
    Model().m_pPickedNode = nullptr;

    // Empty space, the Tree node and the Tree generator offer a mesh force of the dragged mesh.
    CRecordingHost host;
    Model().SetHost(&host);
    const Payload mesh{2, 0, m_aHeld[2].m_nAssetId};
    struct
    {
        LumDisplayObject* pTarget;
        int nAnswer;
        bool bAlt;
        std::vector<int> vKinds;
    } aCases[] = {
        {nullptr, 1, false, {}},                       // Cancel
        {nullptr, 0, false, {11}},                     // the first entry
        {Model().GetRootNode(), 0, false, {11}},
        {m_pTree, 0, false, {11}},
        {nullptr, 1, true, {11}},                      // Alt: no menu at all
    };
    for (const auto& c : aCases)
    {
        App().Reset();
        std::vector<SLumQuestion> vAsked;
        LumSetAnswerHook([&](const SLumQuestion& q) {
            vAsked.push_back(q);
            return c.nAnswer;
        });
        App().m_bAltDown = c.bAlt;
        host.m_vForceKinds.clear();
        Model().DropAsset(mesh, c.pTarget);
        EXPECT_EQ(host.m_vForceKinds, c.vKinds);
        ASSERT_EQ(vAsked.size(), c.bAlt ? 0u : 1u);
        if (!c.bAlt)
        {
            EXPECT_EQ(vAsked[0].m_vButtons, (std::vector<std::string>{"Add mesh force to the scene", "Cancel"}));
        }
    }
    App().Reset();
}
