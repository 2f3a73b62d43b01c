// Whole trees grown by the model's compute from the real Tree node: a trunk on its own at every
// level of detail, a trunk with two levels of welded branches, and the same tree on one and on
// several threads.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/branch/SkinChecks.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/TreeBytes.h"

namespace {

using SampleModels::SSampleShape;

class BranchModelTest : public SylvaTest
{
protected:
    void TearDown() override { omp_set_num_threads(omp_get_num_procs()); }
};

}  // namespace

// A Tree generator with one trunk: a closed, consistently wound skin at level 0 and at the
// reduced levels of detail the dynamic LOD builds, with and without quads.
TEST_F(BranchModelTest, TrunkOnTheTreeIsSoundAtEveryDetail)
{
    for (bool bQuads : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "quads " << bQuads);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        model.m_sTreeSettings.m_nBranchGeometryType = bQuads ? 1 : 0;
        ASSERT_TRUE(SampleModels::BuildSample(document, SSampleShape{"trunk", 1.0f, {}, 1.0f, 20.0f, 3}));
        const auto branches = BranchesByGenerator(model);
        ASSERT_EQ(branches.at("Trunk").size(), 1u);
        CBranchNode* pTrunk = branches.at("Trunk").front();
        ASSERT_TRUE(pTrunk->HasValidPosition());
        ASSERT_TRUE(pTrunk->HasSkin());
        ExpectSoundSkin(pTrunk->m_sLod0, bQuads);
        // Upright from the base's centre.
        EXPECT_FLOAT_EQ(pTrunk->m_sLod0.m_vSpine.front().m_vecPosition.z, 0.0f);
        EXPECT_GT(pTrunk->m_sLod0.m_vSpine.back().m_vecPosition.z, 19.0f);
        for (float fLod : {0.25f, 0.5f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << "lod " << fLod);
            SBranchLodRecord record;
            pTrunk->BuildSpine(record, fLod);
            pTrunk->BuildSkin(record, fLod, 1, nullptr);
            ExpectSoundSkin(record, bQuads);
            EXPECT_LE(record.m_cSkin.m_uiNumVertices, pTrunk->m_sLod0.m_cSkin.m_uiNumVertices);
        }
    }
}

// Tree -> trunk -> branches -> sub-branches: every branch is placed, skinned and welded into its
// parent, and no node reports a problem.
TEST_F(BranchModelTest, BranchesAndSubBranchesAreWeldedIntoTheirParents)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSampleShapes().front()));
    const auto branches = BranchesByGenerator(model);
    ASSERT_EQ(branches.size(), 3u);
    size_t uiLevel = 0;
    for (const char* pszGenerator : {"Trunk", "Branches 1", "Branches 2"})
    {
        SCOPED_TRACE(pszGenerator);
        const std::vector<CBranchNode*>& nodes = branches.at(pszGenerator);
        EXPECT_GT(nodes.size(), uiLevel == 0 ? 0u : 2u * uiLevel);
        for (const CBranchNode* pBranch : nodes)
        {
            ASSERT_TRUE(pBranch->HasValidPosition());
            ExpectSoundSkin(pBranch->m_sLod0, false, uiLevel > 0);
            if (uiLevel == 0)
                continue;
            EXPECT_TRUE(pBranch->IsWelded());
            EXPECT_GT(pBranch->m_sLod0.m_cBlendSkin.m_uiNumVertices, 0u);
            EXPECT_GT(pBranch->m_sLod0.m_cBlendSkin.m_uiNumIndices, 0u);
        }
        ++uiLevel;
    }
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        pGenerator->m_cMessages.Merge();
        for (const SNodeMessageEntry& entry : pGenerator->m_cMessages.GetEntries())
            ADD_FAILURE() << pGenerator->GetName() << ": " << entry.m_pszMessage;
    }
}

// The same tree, byte for byte, computed on one thread and on several. On several threads each
// takes first the children of the nodes it stepped, then those left in the others' lists: at
// thread counts that divide the frontiers unevenly, and after a recompute of every branch.
TEST_F(BranchModelTest, WholeTreeIsTheSameOnOneAndManyThreads)
{
    std::map<std::string, std::vector<std::string>> expected;
    for (int nThreads : {1, 3, 8})
    {
        omp_set_num_threads(nThreads);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSampleShapes().back()));
        for (const char* pszCompute : {"first compute", "recompute"})
        {
            if (pszCompute[0] == 'r')
            {
                model.MarkTreeDirty();
                ASSERT_TRUE(model.Compute());
            }
            const std::map<std::string, std::vector<std::string>> tree = TreeBytes(model);
            if (nThreads == 1 && pszCompute[0] == 'f')
            {
                expected = tree;
                ASSERT_EQ(expected.size(), 4u);
                size_t uiBranches = 0;
                for (const auto& entry : expected)
                    uiBranches += entry.second.size();
                EXPECT_GT(uiBranches, 500u);
                continue;
            }
            SCOPED_TRACE(testing::Message() << pszCompute << " on " << nThreads << " threads");
            for (const auto& entry : expected)
            {
                ASSERT_EQ(tree.count(entry.first), 1u) << entry.first;
                const std::vector<std::string>& other = tree.at(entry.first);
                ASSERT_EQ(entry.second.size(), other.size()) << entry.first;
                for (size_t i = 0; i < other.size(); ++i)
                    ASSERT_TRUE(entry.second[i] == other[i]) << entry.first << " branch " << i;
            }
        }
    }
}

// Animated growth through the model: nothing shows at the first frame, part of the tree half
// way, and by the last frame about the whole tree grown without animation (the last twigs may
// still be finishing).
TEST_F(BranchModelTest, GrowthRevealsTheTreeAlongTheTimeline)
{
    auto countVertices = [](CTreeModel& model) {
        uint64_t uiVertices = 0;
        for (auto& entry : BranchesByGenerator(model))
            for (const CBranchNode* pBranch : entry.second)
                if (pBranch->IsEditable(false))
                    uiVertices += pBranch->m_sLod0.m_cSkin.m_uiNumVertices;
        return uiVertices;
    };
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSampleShapes().front()));
    const uint64_t uiFull = countVertices(model);
    ASSERT_GT(uiFull, 1000u);
    STimelineSettings timeline = model.m_sTimelineData;
    timeline.m_bGrowth = true;
    std::vector<uint64_t> vShown;
    for (uint32_t uiFrame : {0u, 60u, 150u, timeline.m_uiEndFrame})
    {
        timeline.m_uiCurrentFrame = uiFrame;
        model.SetTimelineData(timeline);
        model.GetRootNode()->Invalidate();
        ASSERT_TRUE(model.Compute());
        vShown.push_back(countVertices(model));
    }
    EXPECT_EQ(vShown.front(), 0u);
    EXPECT_GT(vShown[1], 0u);
    EXPECT_LT(vShown[1], vShown[2]);
    EXPECT_LE(vShown.back(), uiFull);
    EXPECT_GT(vShown.back(), uiFull * 95 / 100);
}

// Every compute builds the skeleton: the trunk's first bone hangs on the root, every other bone
// on a bone of its own branch or of the branch it grows from, and the root carries the mass of
// the whole tree.
TEST_F(BranchModelTest, ComputeBuildsOneSkeletonForTheTree)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSampleShapes().front()));
    std::map<int32_t, const CBone*> bones;
    float fMass = 0.0f;
    for (auto& entry : BranchesByGenerator(model))
        for (const CBranchNode* pBranch : entry.second)
        {
            EXPECT_FALSE(pBranch->m_sLod0.m_vBones.empty()) << entry.first;
            for (const CBone& bone : pBranch->m_sLod0.m_vBones)
            {
                EXPECT_TRUE(bones.emplace(bone.m_nId, &bone).second) << "bone id " << bone.m_nId << " twice";
                fMass += bone.m_fMass;
            }
        }
    const CBone& root = model.GetRootBone();
    EXPECT_EQ(root.m_nId, 0);
    ASSERT_EQ(root.m_vChildren.size(), 1u);
    EXPECT_EQ(root.m_nNumChildren, static_cast<int32_t>(bones.size()));
    EXPECT_NEAR(root.m_fMassWithChildren, fMass, fMass * 1e-4f);
    for (const auto& entry : bones)
        EXPECT_TRUE(entry.second->m_nParentId == 0 || bones.count(entry.second->m_nParentId) == 1) << entry.first;
}

namespace {

// The skeleton as text: every bone from the root down, with its fields' exact bits.
void DumpBone(const CBone& bone, std::string& out)
{
    const float afFields[] = {bone.m_afStart[0], bone.m_afStart[1], bone.m_afStart[2], bone.m_afEnd[0],
                              bone.m_afEnd[1],   bone.m_afEnd[2],   bone.m_fRadius,    bone.m_fMass,
                              bone.m_fMassWithChildren};
    out += std::to_string(bone.m_nId) + "<" + std::to_string(bone.m_nParentId) + " d" + std::to_string(bone.m_nDepth) +
           " n" + std::to_string(bone.m_nNumChildren) + (bone.m_bBreakable ? " b" : "");
    for (float f : afFields)
    {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof(u));
        out += " " + std::to_string(u);
    }
    out += "\n";
    for (const CBone* pChild : bone.m_vChildren)
        if (pChild != nullptr)
            DumpBone(*pChild, out);
}

std::string DumpSkeleton(const CTreeModel& model)
{
    std::string out;
    DumpBone(model.GetRootBone(), out);
    return out;
}

// The last sample shape with every n-th node of each branch generator above the lowest one hidden
// (none for 0), the deepest branch generator hidden when asked and, when asked, every generator's
// node lists reversed. False when the sample has no branch generator.
bool BuildHiddenSample(CTreeDocument& document, int nHideEvery, bool bHideLastGenerator, bool bReverseLists)
{
    CTreeModel& model = document.GetModel();
    if (!SampleModels::BuildSample(document, SampleModels::GetSampleShapes().back()))
        return false;
    CGenerator* pLast = nullptr;
    int nLowest = INT_MAX;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (dynamic_cast<CBranchNode*>(pGenerator->m_pTemplate) != nullptr)
        {
            nLowest = std::min(nLowest, pGenerator->GetLevel());
            if (pLast == nullptr || pGenerator->GetLevel() > pLast->GetLevel())
                pLast = pGenerator;
        }
    if (pLast == nullptr)
        return false;
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        if (nHideEvery > 0 && dynamic_cast<CBranchNode*>(pGenerator->m_pTemplate) != nullptr &&
            pGenerator->GetLevel() > nLowest)
            for (size_t i = 1; i < pGenerator->m_vNodes.size(); i += static_cast<size_t>(nHideEvery))
                pGenerator->m_vNodes[i]->Hide();
        if (bReverseLists)
        {
            std::reverse(pGenerator->m_vNodes.begin(), pGenerator->m_vNodes.end());
            std::reverse(pGenerator->m_vVisibleNodes.begin(), pGenerator->m_vVisibleNodes.end());
        }
    }
    if (bHideLastGenerator)
        pLast->SetHidden(true);
    return true;
}

}  // namespace

// The skeleton is kept by a compute with nothing changed and built again after edits of what it
// reads: after each step it is the skeleton a compute of the whole tree builds.
TEST_F(BranchModelTest, SkeletonFollowsTheEditsOfTheTree)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSampleShapes().front()));
    CGenerator* pLast = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (dynamic_cast<CBranchNode*>(pGenerator->m_pTemplate) != nullptr &&
            (pLast == nullptr || pGenerator->GetLevel() > pLast->GetLevel()))
            pLast = pGenerator;
    ASSERT_NE(pLast, nullptr);

    const struct
    {
        const char* m_pszName;
        const char* m_pszProperty;  // null: nothing changes
        float m_fValue;
    } kSteps[] = {
        {"nothing changed", nullptr, 0.0f},
        {"bone count of the last level", "Physics:Bones", 7.0f},
        {"density of the last level", "Physics:Density", 3.0f},
        {"length of the last level", "Spine:Length:Absolute", 2.0f},
        {"branches per parent", "Generation:Frequency", 3.0f},
        {"nothing changed again", nullptr, 0.0f},
    };
    std::string before = DumpSkeleton(model);
    for (const auto& step : kSteps)
    {
        if (step.m_pszProperty != nullptr)
        {
            ASSERT_TRUE(SampleModels::SetGeneratorValue(*pLast, step.m_pszProperty, step.m_fValue)) << step.m_pszName;
            pLast->FindProperty(step.m_pszProperty)->NotifyChanged();
        }
        ASSERT_TRUE(model.Compute()) << step.m_pszName;
        const std::string after = DumpSkeleton(model);
        if (step.m_pszProperty == nullptr)
            EXPECT_EQ(after, before) << step.m_pszName;
        else
            EXPECT_NE(after, before) << step.m_pszName;
        model.MarkTreeDirty();
        ASSERT_TRUE(model.Compute()) << step.m_pszName;
        EXPECT_EQ(after, DumpSkeleton(model)) << step.m_pszName;
        before = after;
    }
}

// The bones are shaped on all threads and numbered in one walk: the skeleton of the largest
// sample tree is the same, bone for bone, on one thread and on eight, after the first compute
// and after a rebuild of every branch.
TEST_F(BranchModelTest, SkeletonIsTheSameOnOneAndManyThreads)
{
    std::string skeletons[2][2];
    for (int i = 0; i < 2; ++i)
    {
        omp_set_num_threads(i == 0 ? 1 : 8);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSampleShapes().back()));
        skeletons[i][0] = DumpSkeleton(model);
        model.MarkTreeDirty();
        ASSERT_TRUE(model.Compute());
        skeletons[i][1] = DumpSkeleton(model);
    }
    EXPECT_GT(std::count(skeletons[0][0].begin(), skeletons[0][0].end(), '\n'), 500);
    EXPECT_EQ(skeletons[0][0], skeletons[0][1]);
    EXPECT_TRUE(skeletons[0][0] == skeletons[1][0]) << "first compute";
    EXPECT_TRUE(skeletons[0][1] == skeletons[1][1]) << "recompute";
}

// The visible flags are set above one depth by one thread and below it a subtree per thread,
// beside the subtree's bones when the skeleton is built in the same pass: with hidden nodes at
// every depth (their subtrees go dark, whichever side of that depth they start on) and a hidden
// generator, every node's flag and the skeleton are the ones a single thread gives.
TEST_F(BranchModelTest, VisibleFlagsAreTheSameOnAnyThreadCount)
{
    const struct
    {
        const char* m_pszName;
        int m_nHideEvery;  // every n-th node of each branch generator below the trunk; 0: none
        bool m_bHideLastGenerator;
    } kCases[] = {
        {"all shown", 0, false},
        {"hidden nodes at every depth", 5, false},
        {"hidden nodes and the last generator", 3, true},
    };
    for (const auto& c : kCases)
    {
        std::vector<char> expected;
        std::string expectedSkeleton;
        for (int nThreads : {1, 2, 3, 8})
        {
            omp_set_num_threads(nThreads);
            CTreeDocument document;
            CTreeModel& model = document.GetModel();
            ASSERT_TRUE(BuildHiddenSample(document, c.m_nHideEvery, c.m_bHideLastGenerator, false)) << c.m_pszName;
            ASSERT_TRUE(model.Compute()) << c.m_pszName;
            model.MarkTreeDirty();
            ASSERT_TRUE(model.Compute()) << c.m_pszName;
            std::vector<char> flags;
            for (const CGenerator* pGenerator : model.GetGenerators())
                for (const CNode* pNode : pGenerator->m_vNodes)
                    flags.push_back(pNode->IsVisibleFlagSet() ? 1 : 0);
            const std::string skeleton = DumpSkeleton(model);
            if (nThreads == 1)
            {
                expected = flags;
                expectedSkeleton = skeleton;
                EXPECT_GT(std::count(flags.begin(), flags.end(), 1), 100) << c.m_pszName;
                if (c.m_nHideEvery > 0)
                {
                    EXPECT_GT(std::count(flags.begin(), flags.end(), 0), 100) << c.m_pszName;
                }
            }
            else
            {
                EXPECT_TRUE(flags == expected) << c.m_pszName << " on " << nThreads << " threads";
                EXPECT_TRUE(skeleton == expectedSkeleton) << c.m_pszName << " on " << nThreads << " threads";
            }
        }
    }
}

// On several threads the skeleton's subtrees are numbered apart and hung back in place: with
// uneven bone counts (branches without bones, whose children hang on a bone of an ancestor
// between the bones of their parent's siblings; several bones per branch; counts by length) the
// skeleton is the one a single thread builds, at thread counts that split it at different depths.
TEST_F(BranchModelTest, SkeletonWithUnevenBonesIsTheSameOnAnyThreadCount)
{
    const struct
    {
        const char* m_pszName;
        // Per branch level from the trunk: "Physics:Bone style", "Physics:Bones"; the last pair
        // holds for the deeper levels.
        std::vector<std::pair<float, float>> m_vLevels;
    } kCases[] = {
        {"the sample's bones", {}},
        {"three trunk bones, none below", {{0.0f, 3.0f}, {0.0f, 0.0f}}},
        {"none on the first level, four on the second", {{0.0f, 2.0f}, {0.0f, 0.0f}, {0.0f, 4.0f}, {0.0f, 1.0f}}},
        {"bones by length", {{1.0f, 0.9f}}},
    };
    for (const auto& c : kCases)
    {
        std::string expected;
        for (int nThreads : {1, 2, 3, 8})
        {
            omp_set_num_threads(nThreads);
            CTreeDocument document;
            CTreeModel& model = document.GetModel();
            ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSampleShapes().back())) << c.m_pszName;
            if (!c.m_vLevels.empty())
            {
                int nLowest = INT_MAX;
                for (CGenerator* pGenerator : model.GetGenerators())
                    if (dynamic_cast<CBranchNode*>(pGenerator->m_pTemplate) != nullptr)
                        nLowest = std::min(nLowest, pGenerator->GetLevel());
                for (CGenerator* pGenerator : model.GetGenerators())
                {
                    if (dynamic_cast<CBranchNode*>(pGenerator->m_pTemplate) == nullptr)
                        continue;
                    const size_t k = std::min(static_cast<size_t>(pGenerator->GetLevel() - nLowest), c.m_vLevels.size() - 1);
                    ASSERT_TRUE(SampleModels::SetGeneratorValues(
                        *pGenerator, {{"Physics:Bone style", c.m_vLevels[k].first}, {"Physics:Bones", c.m_vLevels[k].second}}))
                        << c.m_pszName;
                }
                model.MarkTreeDirty();
                ASSERT_TRUE(model.Compute()) << c.m_pszName;
            }
            model.MarkTreeDirty();
            ASSERT_TRUE(model.Compute()) << c.m_pszName;
            const std::string skeleton = DumpSkeleton(model);
            if (nThreads == 1)
            {
                expected = skeleton;
                // The fixture holds what it claims: childless bones beside bones with several children.
                size_t uBones = 0;
                size_t uBare = 0;
                for (auto& entry : BranchesByGenerator(model))
                    for (const CBranchNode* pBranch : entry.second)
                    {
                        uBones += pBranch->m_sLod0.m_vBones.size();
                        uBare += pBranch->m_sLod0.m_vBones.empty() ? 1 : 0;
                    }
                EXPECT_GT(uBones, 30u) << c.m_pszName;
                if (!c.m_vLevels.empty())
                {
                    EXPECT_GT(uBare, 10u) << c.m_pszName;
                }
            }
            else
            {
                EXPECT_TRUE(skeleton == expected) << c.m_pszName << " on " << nThreads << " threads";
            }
        }
    }
}

// The node tree the compute reads after its walk comes from the walk when every child was
// walked, else from the scene graph: either way the generators' lists end in the scene graph's
// breadth-first order, however they were ordered before, and no node keeps bones prepared for
// a later skeleton build (the split build on eight threads, the serial one on one).
TEST_F(BranchModelTest, NodeListsFollowTheSceneGraphAndNoBonesStayPrepared)
{
    const struct
    {
        const char* m_pszName;
        int m_nHideEvery;  // every n-th node of each branch generator below the trunk; 0: none
        bool m_bHideLastGenerator;
    } kCases[] = {
        {"every child walked", 0, false},
        {"hidden nodes", 4, false},
        {"a hidden generator", 0, true},
    };
    for (const auto& c : kCases)
        for (int nThreads : {1, 8})
        {
            SCOPED_TRACE(testing::Message() << c.m_pszName << " on " << nThreads << " threads");
            omp_set_num_threads(nThreads);
            CTreeDocument document;
            CTreeModel& model = document.GetModel();
            ASSERT_TRUE(BuildHiddenSample(document, c.m_nHideEvery, c.m_bHideLastGenerator, true));
            model.MarkTreeDirty();
            ASSERT_TRUE(model.Compute());

            std::map<const CGenerator*, std::vector<CNode*>> expected;
            std::vector<CNode*> vQueue{model.GetRootNode()};
            for (size_t i = 0; i < vQueue.size(); ++i)
            {
                expected[vQueue[i]->GetGenerator()].push_back(vQueue[i]);
                for (LumDisplayObject* pChild : vQueue[i]->GetChildList())
                    if (pChild != nullptr && pChild->IsNode())
                        vQueue.push_back(static_cast<CNode*>(pChild));
            }
            EXPECT_GT(vQueue.size(), 500u);
            size_t uPrepared = 0;
            for (const CGenerator* pGenerator : model.GetGenerators())
            {
                EXPECT_TRUE(pGenerator->m_vNodes == expected[pGenerator]) << pGenerator->GetName();
                for (const CNode* pNode : pGenerator->m_vNodes)
                    uPrepared += pNode->GetPreparedBones() != 0 ? 1 : 0;
            }
            EXPECT_EQ(uPrepared, 0u);
        }
}

namespace {

// A trunk whose tip keeps half its radius, an extension continuing it and a generator of
// welded branches near its tip, computed on the given number of threads.
void BuildExtendedTrunk(CTreeDocument& document, int nThreads)
{
    omp_set_num_threads(nThreads);
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 1.0f, 20.0f);
    ASSERT_NE(pTrunk, nullptr);
    auto* pRadius = dynamic_cast<CSplineProperty*>(pTrunk->FindProperty("Skin:Radius:Absolute"));
    ASSERT_NE(pRadius, nullptr);
    pRadius->EnsureCurve();
    pRadius->m_pProfileCurve->SetPreset(9);  // 1 at the base, 0.5 at the tip
    CGenerator* pExtension = SampleModels::AddBranchGenerator(model, pTrunk, 0.0f);
    ASSERT_NE(pExtension, nullptr);
    pExtension->SetName("Extension");
    ASSERT_TRUE(SampleModels::SetGeneratorValues(
        *pExtension, {{"Generation:Shared:Extend parent", 1.0f}, {"Spine:Length:Absolute", 5.0f}}));
    CGenerator* pSide = SampleModels::AddBranchGenerator(model, pTrunk, 8.0f);
    ASSERT_NE(pSide, nullptr);
    pSide->SetName("Near the tip");
    ASSERT_TRUE(SampleModels::SetGeneratorValues(*pSide, {{"Generation:First", 0.9f},
                                                          {"Generation:Last", 0.99f},
                                                          {"Spine:Length:Absolute", 3.0f},
                                                          {"Spine:Orientation:Start angle", 0.4f},
                                                          {"Skin:Welding:Enabled", 1.0f}}));
    SampleModels::RandomizeSeeds(model, 5);
    ASSERT_TRUE(model.Compute());
}

}  // namespace

// An extension continues the trunk's tip: its first ring is the trunk's last ring (positions and
// frames), and the branches that weld near the tip while the extension builds see the same
// trunk on one thread and on eight.
TEST_F(BranchModelTest, ExtensionsShareTheTrunksTipRing)
{
    std::map<std::string, std::vector<std::string>> trees[2];
    int nIndex = 0;
    for (int nThreads : {1, 8})
    {
        CTreeDocument document;
        BuildExtendedTrunk(document, nThreads);
        if (HasFatalFailure())
            return;
        const auto branches = BranchesByGenerator(document.GetModel());
        ASSERT_EQ(branches.at("Trunk").size(), 1u);
        const CBranchNode& trunk = *branches.at("Trunk").front();
        const SSpineVertex& tip = trunk.m_sLod0.m_vSpine.back();
        EXPECT_GT(branches.at("Near the tip").size(), 2u);
        {
            ASSERT_EQ(branches.at("Extension").size(), 1u);
            const CBranchNode& extension = *branches.at("Extension").front();
            ASSERT_TRUE(extension.IsExtension());
            ASSERT_TRUE(extension.HasSkin());
            const SSpineVertex& first = extension.m_sLod0.m_vSpine.front();
            ASSERT_EQ(first.m_nRingCount, tip.m_nRingCount);
            // The frames too: the trunk's side is written after the level (FinishLevel).
            for (int i = 0; i < tip.m_nRingCount; ++i)
            {
                const CSkinVertex& own = extension.m_sLod0.m_cSkin.m_pVertices[first.m_nRingStart + i];
                const CSkinVertex& theirs = trunk.m_sLod0.m_cSkin.m_pVertices[tip.m_nRingStart + i];
                EXPECT_EQ(own.m_vPosition, theirs.m_vPosition);
                EXPECT_EQ(own.m_vNormal, theirs.m_vNormal);
                EXPECT_EQ(own.m_vBinormal, theirs.m_vBinormal);
                EXPECT_EQ(own.m_vTangent, theirs.m_vTangent);
            }
        }
        trees[nIndex++] = TreeBytes(document.GetModel());
    }
    EXPECT_TRUE(trees[0] == trees[1]);
}

namespace {

// Every word of both level-0 skins of each branch (vertices and side records up to the vertex
// count, indices up to the index count), by generator, sorted.
std::map<std::string, std::vector<std::string>> SkinWords(CTreeModel& model)
{
    std::map<std::string, std::vector<std::string>> tree;
    for (auto& entry : BranchesByGenerator(model))
    {
        std::vector<std::string>& v = tree[entry.first];
        for (const CBranchNode* pBranch : entry.second)
        {
            std::string bytes;
            for (const CNodeSkin* pSkin : {&pBranch->m_sLod0.m_cSkin, &pBranch->m_sLod0.m_cBlendSkin})
            {
                const uint32_t n = pSkin->m_uiNumVertices;
                bytes.append(reinterpret_cast<const char*>(pSkin->m_pVertices), sizeof(CSkinVertex) * n);
                bytes.append(reinterpret_cast<const char*>(pSkin->m_pSideRecords), sizeof(CSkinSideRecord) * n);
                bytes.append(reinterpret_cast<const char*>(pSkin->m_pIndices), sizeof(uint32_t) * pSkin->m_uiNumIndices);
            }
            v.push_back(bytes);
        }
        std::sort(v.begin(), v.end());
    }
    return tree;
}

// Fills the whole storage of both level-0 skins of every branch with a pattern no builder
// writes; answers how many skins hold vertices.
size_t FillSkinStorage(CTreeModel& model, unsigned char ucPattern)
{
    size_t uiSkins = 0;
    for (auto& entry : BranchesByGenerator(model))
        for (CBranchNode* pBranch : entry.second)
            for (CNodeSkin* pSkin : {&pBranch->m_sLod0.m_cSkin, &pBranch->m_sLod0.m_cBlendSkin})
            {
                const uint32_t uiVertices = pSkin->m_uiVertexCapacity;
                if (pSkin->m_pVertices != nullptr)
                {
                    std::memset(static_cast<void*>(pSkin->m_pVertices), ucPattern, sizeof(CSkinVertex) * uiVertices);
                    std::memset(static_cast<void*>(pSkin->m_pSideRecords), ucPattern, sizeof(CSkinSideRecord) * uiVertices);
                    uiSkins += uiVertices > 0 ? 1 : 0;
                }
                if (pSkin->m_pIndices != nullptr)
                    std::memset(pSkin->m_pIndices, ucPattern, sizeof(uint32_t) * pSkin->m_uiIndexCapacity);
            }
    return uiSkins;
}

}  // namespace

// The branch builders take skin storage without zeroing it and write every word they count:
// a recompute over storage filled with a foreign pattern (kept, as the counts do not change)
// gives the same words as a recompute over the previous skins. Welded branches with blend
// skins, quads, and extensions that join their parent's seam.
TEST_F(BranchModelTest, SkinBuildsWriteEveryWordTheyCount)
{
    struct SCase
    {
        const char* pszName;
        bool bQuads;
        bool bExtended;
    };
    const SCase aCases[] = {{"welded", false, false}, {"welded quads", true, false}, {"extensions", false, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        std::map<std::string, std::vector<std::string>> trees[2];
        for (int nFilled = 0; nFilled < 2; ++nFilled)
        {
            CTreeDocument document;
            CTreeModel& model = document.GetModel();
            if (c.bExtended)
            {
                BuildExtendedTrunk(document, 4);
                if (HasFatalFailure())
                    return;
            }
            else
            {
                model.m_sTreeSettings.m_nBranchGeometryType = c.bQuads ? 1 : 0;
                ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSampleShapes().front()));
            }
            if (nFilled == 1)
            {
                EXPECT_GT(FillSkinStorage(model, 0xA5), 2u);
            }
            model.MarkTreeDirty();
            ASSERT_TRUE(model.Compute());
            trees[nFilled] = SkinWords(model);
        }
        ASSERT_EQ(trees[0].size(), trees[1].size());
        for (const auto& entry : trees[0])
        {
            const std::vector<std::string>& other = trees[1].at(entry.first);
            ASSERT_EQ(entry.second.size(), other.size()) << entry.first;
            for (size_t i = 0; i < other.size(); ++i)
                EXPECT_TRUE(entry.second[i] == other[i]) << entry.first << " branch " << i;
        }
    }
}
