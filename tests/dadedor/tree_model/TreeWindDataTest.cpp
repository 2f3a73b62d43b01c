// The tree-level wind data the model writes into its run-time wind state: the level-1 centre,
// the longest branch of every wind level 1 to 4 and the largest box side of the leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/tree_model/TreeModel.h"
#include "runtime_core/WindStateMgr.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class TreeWindDataTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
};

// What the walk of the tree should find, measured here from the nodes themselves.
struct SMeasured
{
    LumVector3 centre;
    float afLongest[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float fLargestLeaf = 0.0f;
};

void Measure(const CNode& node, SMeasured& m, int& nCount)
{
    if (node.HasKindFlag(NODE_KIND_WIND_BRANCH))
    {
        if (!node.IsPlaced())
            return;
        const int nLevel = WindLevelOf(node);
        if (nLevel == 1)
        {
            m.centre += node.GetPosition();
            ++nCount;
        }
        if (nLevel >= 1 && nLevel <= 4)
            m.afLongest[nLevel - 1] = std::max(m.afLongest[nLevel - 1], node.GetLength());
    }
    if (node.HasKindFlag(NODE_KIND_LEAVES) && node.HasSkin() && !node.IsHidden() && !node.IsDeleted() && node.GetBoundingBox().IsValid())
    {
        const LumVector3 e = node.GetBoundingBox().GetExtent();
        m.fLargestLeaf = std::max({m.fLargestLeaf, e.x, e.y, e.z});
    }
    for (const LumDisplayObject* pChild : node.GetChildList())
        if (pChild != nullptr && pChild->IsNode())
            Measure(*static_cast<const CNode*>(pChild), m, nCount);
}

SMeasured Measure(const CTreeModel& model)
{
    SMeasured m;
    int nCount = 0;
    Measure(*model.GetRootNode(), m, nCount);
    if (nCount > 0)
        m.centre = {m.centre.x / nCount, m.centre.y / nCount, m.centre.z / nCount};
    for (float& f : m.afLongest)
        if (f == 0.0f)
            f = 1.0f;
    return m;
}

// A trunk with nLevels - 1 branch levels below it, every level applying its wind level (in the
// Visual Effects wind, which gives branches their levels), and with bLeaves legacy leaves on the
// last level.
bool BuildTree(CTreeDocument& document, int nLevels, bool bLeaves)
{
    CTreeModel& model = document.GetModel();
    CGenerator* pLast = SampleModels::StartTree(model, 1.0f, 0.5f, 10.0f);
    if (pLast == nullptr)
        return false;
    for (int i = 1; i < nLevels; ++i)
    {
        pLast = SampleModels::AddBranchGenerator(model, pLast, 4.0f);
        if (pLast == nullptr)
            return false;
        SampleModels::SetGeneratorValues(*pLast, {{"Spine:Length:Absolute", 0.0f},
                                                  {"Spine:Length:+ % of parent", 0.4f},
                                                  {"Generation:First", 0.3f},
                                                  {"Generation:Last", 0.9f}});
    }
    if (bLeaves && SampleModels::AddSampleLegacyLeaves(model, pLast, 3.0f) == nullptr)
        return false;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (LumProperty* pApply = pGenerator->FindProperty("Wind:Apply"))
            pApply->SetBool(true);
    SampleModels::RandomizeSeeds(model, 5);
    model.m_nWindStateType = kWindTypeVfx;
    return model.Compute();
}

}  // namespace

// Every wind level's longest branch reaches the Visual Effects block (floats 10 to 13), the
// largest leaf extent the run-time SDK block (float 11) beside the level-1 length and the model
// bounds, the level-1 centre and length the legacy block; an empty level and a tree without
// leaves give 1 and 0.
TEST_F(TreeWindDataTest, EveryWindLevelAndTheLargestLeafReachTheirBlocks)
{
    const struct
    {
        int nLevels;
        bool bLeaves;
    } trees[] = {{4, true}, {2, false}};
    for (const auto& tree : trees)
    {
        SCOPED_TRACE(tree.nLevels);
        CTreeDocument document;
        ASSERT_TRUE(BuildTree(document, tree.nLevels, tree.bLeaves));
        CTreeModel& model = document.GetModel();
        const SMeasured m = Measure(model);
        for (int k = 0; k < 4; ++k)
        {
            if (k < tree.nLevels)
                EXPECT_NE(m.afLongest[k], 1.0f) << "the tree has wind level " << k + 1;
            else
                EXPECT_EQ(m.afLongest[k], 1.0f);
        }
        if (tree.bLeaves)
            EXPECT_GT(m.fLargestLeaf, 0.0f);
        else
            EXPECT_EQ(m.fLargestLeaf, 0.0f);

        CWindStateMgr& state = model.GetWindState();
        state.SetType(kWindTypeVfx);
        model.UpdateWindFromTree();
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(state.GetVfxConfig().m_afLongestBranch[k], m.afLongest[k]) << "level " << k + 1;

        state.SetType(kWindTypeSdk);
        model.UpdateWindFromTree();
        EXPECT_FLOAT_EQ(state.GetSdkConfig().m_fLongestBranch1, m.afLongest[0]);
        EXPECT_FLOAT_EQ(state.GetSdkConfig().m_fLargestFrondExtent, m.fLargestLeaf);

        state.SetType(kWindTypeLegacyCustom);
        model.UpdateWindFromTree();
        EXPECT_FLOAT_EQ(state.GetLegacyConfig().m_fLongestBranch1, m.afLongest[0]);
        EXPECT_NEAR(state.GetLegacyConfig().m_vTrunkCentre.z, m.centre.z, 1e-5f);
    }
}
