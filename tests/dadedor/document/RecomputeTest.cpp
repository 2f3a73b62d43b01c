// Recomputes after edits give what a full compute of the same values gives: a property edit of
// one generator, its undo and computes with nothing changed, on trees with forces and leaves.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/TreeBytes.h"

namespace {

constexpr const char* kEdited = "Skin:Roll";

// The tree's computed state: branch geometry, the model bounds and, per generator in list
// order, every node's box and flags.
struct SComputed
{
    std::map<std::string, std::vector<std::string>> m_mapBranches;
    std::string m_sBounds;
    std::vector<std::string> m_vNodes;
};

std::string BoxBytes(const LumBoundingBox& box)
{
    std::string bytes(sizeof box, '\0');
    std::memcpy(&bytes[0], &box, sizeof box);
    return bytes;
}

SComputed Computed(CTreeModel& model)
{
    SComputed out;
    out.m_mapBranches = TreeBytes(model);
    out.m_sBounds = BoxBytes(model.GetModelBounds());
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        std::string nodes = pGenerator->GetName() + ":";
        for (const CNode* pNode : pGenerator->m_vNodes)
            nodes += BoxBytes(pNode->GetBoundingBox()) + static_cast<char>(pNode->GetModelFlags()) +
                     static_cast<char>(pNode->GetStateFlags() & ~CNode::STATE_HAS_SKIN);
        out.m_vNodes.push_back(nodes);
    }
    return out;
}

// The deepest branch level.
CGenerator* LastLevel(CTreeModel& model)
{
    CGenerator* pLast = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->FindProperty(kEdited) != nullptr &&
            (pLast == nullptr || pGenerator->GetLevel() > pLast->GetLevel()))
            pLast = pGenerator;
    return pLast;
}

SampleModels::SSampleShape Shape(bool bForces, float fLeaves)
{
    SampleModels::SSampleShape shape;
    shape.m_sName = "recompute";
    shape.m_vBranchCounts = {4.0f, 3.0f};
    shape.m_fTrunkRadius = 0.5f;
    shape.m_fTrunkLength = 8.0f;
    shape.m_uSeed = 5;
    shape.m_bForces = bForces;
    shape.m_fLeafCount = fLeaves;
    return shape;
}

struct SRecomputeCase
{
    const char* m_pszName;
    bool m_bForces;
    float m_fLeaves;
    // Undo the edit before the computes with nothing changed; otherwise the edited value stays.
    bool m_bUndo;
};

const SRecomputeCase kCases[] = {
    {"edit, undo, no-op", false, 0.0f, true},
    {"edit, no-op", false, 0.0f, false},
    {"forces: edit, undo, no-op", true, 0.0f, true},
    {"forces: edit, no-op", true, 0.0f, false},
    {"leaves: edit, undo, no-op", false, 2.0f, true},
    {"leaves: edit, no-op", false, 2.0f, false},
};

class RecomputeTest : public SylvaTest
{
};

TEST_F(RecomputeTest, EditsUndoAndNoOpsMatchAFullCompute)
{
    for (const SRecomputeCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        const SampleModels::SSampleShape shape = Shape(c.m_bForces, c.m_fLeaves);
        CTreeDocument edited;
        ASSERT_TRUE(SampleModels::BuildSample(edited, shape));
        CTreeModel& model = edited.GetModel();
        CGenerator* pEdited = LastLevel(model);
        ASSERT_NE(pEdited, nullptr);
        const float fOld = pEdited->FindProperty(kEdited)->GetFloat();

        edited.AddUndoStep(pEdited, "roll", false);
        ASSERT_TRUE(SampleModels::SetGeneratorValue(*pEdited, kEdited, fOld + 0.25f));
        pEdited->FindProperty(kEdited)->NotifyChanged();
        edited.FinishUndoStep();
        ASSERT_TRUE(model.Compute());
        if (c.m_bUndo)
        {
            edited.Undo();
            pEdited = LastLevel(model);
            ASSERT_NE(pEdited, nullptr);
            ASSERT_FLOAT_EQ(pEdited->FindProperty(kEdited)->GetFloat(), fOld);
            ASSERT_TRUE(model.Compute());
        }
        const SComputed afterEdits = Computed(model);
        ASSERT_TRUE(model.Compute());
        ASSERT_TRUE(model.Compute());
        const SComputed afterNoOps = Computed(model);

        // The same values computed in full: the edited tree itself, and (without the undo, which
        // restores the generator from its saved text) a fresh tree given the edited value.
        model.MarkTreeDirty();
        ASSERT_TRUE(model.Compute());
        const SComputed expected = Computed(model);
        std::vector<const SComputed*> vActual = {&afterEdits, &afterNoOps};
        CTreeDocument fresh;
        SComputed freshComputed;
        if (!c.m_bUndo)
        {
            ASSERT_TRUE(SampleModels::BuildSample(fresh, shape));
            CGenerator* pFresh = LastLevel(fresh.GetModel());
            ASSERT_TRUE(SampleModels::SetGeneratorValue(*pFresh, kEdited, fOld + 0.25f));
            pFresh->FindProperty(kEdited)->NotifyChanged();
            fresh.GetModel().MarkTreeDirty();
            ASSERT_TRUE(fresh.GetModel().Compute());
            freshComputed = Computed(fresh.GetModel());
            vActual.push_back(&freshComputed);
        }

        const char* const apszNames[] = {"after the edits", "after the no-ops", "a fresh tree"};
        for (size_t a = 0; a < vActual.size(); ++a)
        {
            SCOPED_TRACE(apszNames[a]);
            const SComputed& actual = *vActual[a];
            EXPECT_TRUE(actual.m_mapBranches == expected.m_mapBranches);
            EXPECT_TRUE(actual.m_sBounds == expected.m_sBounds);
            ASSERT_EQ(actual.m_vNodes.size(), expected.m_vNodes.size());
            for (size_t g = 0; g < expected.m_vNodes.size(); ++g)
                EXPECT_TRUE(actual.m_vNodes[g] == expected.m_vNodes[g]) << "generator " << g;
        }
    }
    EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
}

} // namespace
