// An edit of one generator rebuilds what it changes: the edited level, and of the level below
// only the branches whose reads of their parent changed; the tree stays what a full compute of
// the same values gives, byte for byte, bones included.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/support/TestFixtures.h"

namespace {

// The small four-level tree the edits run on.
SampleModels::SSampleShape EditShape(const char* pszName)
{
    SampleModels::SSampleShape shape;
    shape.m_sName = pszName;
    shape.m_vBranchCounts = {4.0f, 5.0f, 4.0f};
    shape.m_fTrunkRadius = 0.6f;
    shape.m_fTrunkLength = 12.0f;
    shape.m_uSeed = 7;
    return shape;
}

// A branch's level-0 spine and both skins as bytes.
std::string BranchBytes(const CBranchNode& branch)
{
    std::string bytes;
    auto append = [&bytes](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    const SBranchLodRecord& lod = branch.m_sLod0;
    append(lod.m_vSpine.data(), lod.m_vSpine.size() * sizeof(SSpineVertex));
    for (const CNodeSkin* pSkin : {&lod.m_cSkin, &lod.m_cBlendSkin})
    {
        if (pSkin->m_pVertices != nullptr)
            append(pSkin->m_pVertices, pSkin->m_uiNumVertices * sizeof(CSkinVertex));
        if (pSkin->m_pIndices != nullptr)
            append(pSkin->m_pIndices, pSkin->m_uiNumIndices * sizeof(uint32_t));
    }
    bytes += static_cast<char>(branch.GetStateFlags() & CNode::STATE_VALID_POSITION);
    return bytes;
}

// A branch's bones as the skeleton left them: ends, sizes, ids, totals and the ids of their
// children.
std::string BoneBytes(const CBranchNode& branch)
{
    std::string bytes;
    auto append = [&bytes](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    for (const CBone& bone : branch.m_sLod0.m_vBones)
    {
        const int32_t anIds[] = {bone.m_nId, bone.m_nParentId, bone.m_nDepth, bone.m_nNumChildren};
        const float afValues[] = {bone.m_afStart[0], bone.m_afStart[1], bone.m_afStart[2], bone.m_afEnd[0],
                                  bone.m_afEnd[1],   bone.m_afEnd[2],   bone.m_fRadius,    bone.m_fMass,
                                  bone.m_fMassWithChildren, bone.m_fStartPosition};
        append(anIds, sizeof anIds);
        append(afValues, sizeof afValues);
        for (const CBone* pChild : bone.m_vChildren)
            append(&pChild->m_nId, sizeof pChild->m_nId);
        bytes += '|';
    }
    return bytes;
}

// Per generator, in list order, every branch's bytes and bones.
std::vector<std::string> ComputedBytes(CTreeModel& model)
{
    std::vector<std::string> out;
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        std::string bytes = pGenerator->GetName() + ":";
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* pBranch = dynamic_cast<CBranchNode*>(pNode))
                bytes += BranchBytes(*pBranch) + BoneBytes(*pBranch);
        out.push_back(bytes);
    }
    return out;
}

// The branch generators by level, the trunk's first.
std::vector<CGenerator*> Levels(CTreeModel& model)
{
    std::vector<CGenerator*> v;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (dynamic_cast<CBranchNode*>(pGenerator->m_pTemplate) != nullptr)
            v.push_back(pGenerator);
    std::stable_sort(v.begin(), v.end(),
                     [](const CGenerator* a, const CGenerator* b) { return a->GetLevel() < b->GetLevel(); });
    return v;
}

// Branches of the generator that have a position, and of those the ones that built their skin
// since the flags were cleared.
struct SRebuilt
{
    size_t m_nPlaced = 0;
    size_t m_nRebuilt = 0;
};

void ClearSkinFlags(CTreeModel& model)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* pBranch = dynamic_cast<CBranchNode*>(pNode))
                pBranch->m_ucStateFlags &= ~CNode::STATE_HAS_SKIN;
}

SRebuilt Rebuilt(const CGenerator& generator)
{
    SRebuilt r;
    for (CNode* pNode : generator.m_vNodes)
        if (pNode->HasValidPosition())
        {
            ++r.m_nPlaced;
            if (pNode->HasSkin())
                ++r.m_nRebuilt;
        }
    return r;
}

enum ERebuilt
{
    NONE,
    SOME,
    ALL
};

struct SEditCase
{
    const char* m_pszName;
    // The edited level: 1 the middle branch level, 2 the last.
    int m_nLevel;
    const char* m_pszProperty;
    float m_fValue;
    // "Skin:Welding:Enabled" of the levels below the trunk's children.
    bool m_bWelded;
    // What rebuilds on the level below the edited one (the last level for a middle edit).
    ERebuilt m_eBelow;
    // Whether branches of that level change without a rebuild (their weld takes the parent's
    // new surface).
    bool m_bRefreshed;
    // Whether the edited level is placed again, not only built.
    bool m_bPlaced;
};

// Smoothing the middle level turns the frames of some of its spine samples and the normals of
// almost all its rings. Children that are not welded read only the spine around their attach
// point: those away from the turned frames keep their state. Welded children also read the
// rings around their base: those away from the turned frames take the new normals into their
// weld alone, the others rebuild. Rolling the middle level turns its rings about unchanged
// spine samples: welded children, whose weld rays hit the turned rings, rebuild; the others
// keep their state. Smoothing changes only what the build makes of the spine, so the smoothed
// level is built again without being placed; the roll turns the weld's rings, which the
// placement casts. More bones on the middle level build it again without a placement and
// leave its spine and skins as they were: its children keep their state, and the skeleton
// takes the new bones.
const SEditCase kCases[] = {
    {"smooth the middle level, children not welded", 1, "Skin:Smooth", 0.5f, false, SOME, false, false},
    {"smooth the middle level, children welded", 1, "Skin:Smooth", 0.5f, true, SOME, true, false},
    {"roll the middle level, children welded", 1, "Skin:Roll", 0.1f, true, ALL, false, true},
    {"roll the middle level, children not welded", 1, "Skin:Roll", 0.1f, false, NONE, false, true},
    {"roll the last level", 2, "Skin:Roll", 0.1f, true, NONE, false, true},
    {"more bones on the middle level", 1, "Physics:Bones", 6.0f, true, NONE, false, false},
};

class EditRebuildTest : public SylvaTest
{
};

TEST_F(EditRebuildTest, AnEditRebuildsWhatItChangesAndMatchesAFullCompute)
{
    for (const SEditCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        const SampleModels::SSampleShape shape = EditShape("edit_rebuild");
        CTreeDocument document;
        ASSERT_TRUE(SampleModels::BuildSample(document, shape));
        CTreeModel& model = document.GetModel();
        const std::vector<CGenerator*> vLevels = Levels(model);
        ASSERT_EQ(vLevels.size(), 4u);
        for (size_t i = 2; i < vLevels.size(); ++i)
        {
            ASSERT_TRUE(SampleModels::SetGeneratorValue(*vLevels[i], "Skin:Welding:Enabled", c.m_bWelded ? 1.0f : 0.0f));
            vLevels[i]->FindProperty("Skin:Welding:Enabled")->NotifyChanged();
        }
        ASSERT_TRUE(model.Compute());
        CGenerator& edited = *vLevels[static_cast<size_t>(c.m_nLevel) + 1];
        LumProperty* pProperty = edited.FindProperty(c.m_pszProperty);
        ASSERT_NE(pProperty, nullptr);

        const size_t nBelow = std::min(static_cast<size_t>(c.m_nLevel) + 2, vLevels.size() - 1);
        std::vector<std::string> vBelowBefore;
        for (const CNode* pNode : vLevels[nBelow]->m_vNodes)
            vBelowBefore.push_back(BranchBytes(*static_cast<const CBranchNode*>(pNode)));
        ClearSkinFlags(model);
        // A placement fills the reads of the parent it notes afresh.
        for (CNode* pNode : edited.m_vNodes)
            static_cast<CBranchNode*>(pNode)->m_sPlacementReads.m_bValid = false;
        ASSERT_TRUE(SampleModels::SetGeneratorValue(edited, c.m_pszProperty, c.m_fValue));
        pProperty->NotifyChanged();
        ASSERT_TRUE(model.Compute());
        const std::vector<std::string> vEdited = ComputedBytes(model);
        for (const CNode* pNode : edited.m_vNodes)
        {
            if (pNode->HasValidPosition())
            {
                EXPECT_EQ(static_cast<const CBranchNode*>(pNode)->m_sPlacementReads.m_bValid, c.m_bPlaced);
            }
        }

        // Branches of the level below that changed without building their skins again.
        size_t nRefreshed = 0;
        ASSERT_EQ(vLevels[nBelow]->m_vNodes.size(), vBelowBefore.size());
        for (size_t i = 0; i < vBelowBefore.size(); ++i)
        {
            const auto* pBranch = static_cast<const CBranchNode*>(vLevels[nBelow]->m_vNodes[i]);
            if (!pBranch->HasSkin() && BranchBytes(*pBranch) != vBelowBefore[i])
                ++nRefreshed;
        }
        EXPECT_EQ(nRefreshed > 0, c.m_bRefreshed) << nRefreshed << " branches changed without a rebuild";

        // Levels above the edited one keep their skins; the edited level rebuilds whole.
        for (size_t i = 0; i < vLevels.size(); ++i)
        {
            const SRebuilt r = Rebuilt(*vLevels[i]);
            SCOPED_TRACE(vLevels[i]->GetName());
            ASSERT_GT(r.m_nPlaced, 0u);
            const int nLevel = static_cast<int>(i) - 1;
            if (nLevel < c.m_nLevel)
                EXPECT_EQ(r.m_nRebuilt, 0u);
            else if (nLevel == c.m_nLevel)
                EXPECT_EQ(r.m_nRebuilt, r.m_nPlaced);
            else if (c.m_eBelow == ALL)
                EXPECT_EQ(r.m_nRebuilt, r.m_nPlaced);
            else if (c.m_eBelow == SOME)
            {
                EXPECT_GT(r.m_nRebuilt, 0u);
                EXPECT_LT(r.m_nRebuilt, r.m_nPlaced);
            }
        }

        // Nothing changed: nothing rebuilds.
        ClearSkinFlags(model);
        ASSERT_TRUE(model.Compute());
        for (const CGenerator* pLevel : vLevels)
            EXPECT_EQ(Rebuilt(*pLevel).m_nRebuilt, 0u) << pLevel->GetName();

        model.MarkTreeDirty();
        ASSERT_TRUE(model.Compute());
        const std::vector<std::string> vFull = ComputedBytes(model);
        ASSERT_EQ(vEdited.size(), vFull.size());
        for (size_t g = 0; g < vFull.size(); ++g)
            EXPECT_TRUE(vEdited[g] == vFull[g]) << "generator " << g;
    }
    EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
}

// Edits one after another: a later build of a branch whose weld took its parent's new surface
// reads the weld as that refresh left it, and the tree still equals a full compute of the same
// values (a second tree, computed whole after each edit).
TEST_F(EditRebuildTest, EditsAfterAWeldRefreshMatchAFullCompute)
{
    struct SStep
    {
        int m_nLevel;
        const char* m_pszProperty;
        float m_fValue;
    };
    const SStep kSteps[] = {
        {1, "Skin:Smooth", 0.5f}, // the last level's welds take the smoothed surface
        {2, "Skin:Smooth", 0.5f}, // the last level builds again from those welds
        {1, "Skin:Smooth", 0.0f}, // and takes the unsmoothed surface back
        {2, "Skin:Smooth", 0.0f},
        {2, "Skin:Roll", 0.1f}, // placed again: its welds cast anew
    };
    const SampleModels::SSampleShape shape = EditShape("edit_after_refresh");
    CTreeDocument edited, whole;
    ASSERT_TRUE(SampleModels::BuildSample(edited, shape));
    ASSERT_TRUE(SampleModels::BuildSample(whole, shape));
    const std::vector<CGenerator*> vEdited = Levels(edited.GetModel());
    const std::vector<CGenerator*> vWhole = Levels(whole.GetModel());
    ASSERT_EQ(vEdited.size(), 4u);
    ASSERT_EQ(vWhole.size(), 4u);
    ASSERT_TRUE(edited.GetModel().Compute());
    for (const SStep& step : kSteps)
    {
        SCOPED_TRACE(std::string(step.m_pszProperty) + " on level " + std::to_string(step.m_nLevel));
        const size_t nLevel = static_cast<size_t>(step.m_nLevel) + 1;
        for (CGenerator* pGenerator : {vEdited[nLevel], vWhole[nLevel]})
        {
            LumProperty* pProperty = pGenerator->FindProperty(step.m_pszProperty);
            ASSERT_NE(pProperty, nullptr);
            ASSERT_TRUE(SampleModels::SetGeneratorValue(*pGenerator, step.m_pszProperty, step.m_fValue));
            pProperty->NotifyChanged();
        }
        ASSERT_TRUE(edited.GetModel().Compute());
        whole.GetModel().MarkTreeDirty();
        ASSERT_TRUE(whole.GetModel().Compute());
        const std::vector<std::string> vEditedBytes = ComputedBytes(edited.GetModel());
        const std::vector<std::string> vWholeBytes = ComputedBytes(whole.GetModel());
        ASSERT_EQ(vEditedBytes.size(), vWholeBytes.size());
        for (size_t g = 0; g < vWholeBytes.size(); ++g)
            EXPECT_TRUE(vEditedBytes[g] == vWholeBytes[g]) << "generator " << g;
    }
    EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
}

} // namespace
