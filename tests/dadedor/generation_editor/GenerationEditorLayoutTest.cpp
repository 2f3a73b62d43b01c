// The generation editor's layout and row operations on a small lettered graph: places and
// bounds, collapse, the row sort, moves and Arrange with their undo records, the order values
// and the recompute they trigger; and every committed sample opening without a recompute.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/generation_editor/LetteredGraphTest.h"
#include "tests/support/TestFixtures.h"

namespace {

// T is the Tree generator; "XY" makes Y a branch generator one level below X (Y is made on its
// first mention), or links two existing generators.
class EditorGraphTest : public LetteredGraphTest
{
protected:
    // Links are handled in sequence and each new generator joins the list on first mention, so the
    // link order also fixes the left-to-right order in a row. {"TA", "TB", "BC", "AD"} gives the
    // list TABCD, with C ahead of D although D's parent A stands left of C's parent B.
    void Build(const std::vector<std::string>& vLinks)
    {
        for (const std::string& link : vLinks)
        {
            // A parent must already be known, since at() throws for a missing letter: "AB" has to
            // come after "TA".
            CGenerator* pParent = m_mapGenerators.at(link[0]);
            if (m_mapGenerators.count(link[1]) == 0)
                Add(link[1], pParent);
            else
                ObjectManager::CreateLink(&m_model, pParent, m_mapGenerators[link[1]]);
        }
    }

    // A branch generator at the level, linked below the parent when one is given.
    CGenerator* Add(char c, CGenerator* pParent, int nLevel = 1)
    {
        CGenerator* pGenerator = SampleModels::AddBranchGenerator(m_model, pParent, 1.0f);
        // nLevel counts only for a generator without a parent; with a parent given it is ignored.
        if (pParent == nullptr)
            pGenerator->SetLevel(nLevel);
        pGenerator->LumBase::SetName(std::string(1, c));
        m_mapGenerators[c] = pGenerator;
        return pGenerator;
    }

    // The letters of the generator list.
    std::string Order() const
    {
        std::string s;
        // The Tree generator is matched by pointer, whatever its name. The others need a non-empty
        // name, because its first character is read.
        for (const CGenerator* g : m_model.GetGenerators())
            s += g == m_model.FindTreeGenerator() ? 'T' : g->LumBase::GetName()[0];
        return s;
    }

    // "A(-2,4)" for each named generator's target position.
    std::string Places(const std::string& letters)
    {
        std::string s;
        for (char c : letters)
        {
            const LumVector2 p = G(c)->GetEditorTarget();
            char sz[64];
            // %g drops trailing zeros, so 4.0 prints as "4", but it would print a negative zero as
            // "-0". Each entry ends in a space, which the expected strings must repeat.
            std::snprintf(sz, sizeof sz, "%c(%g,%g) ", c, p.x, p.y);
            s += sz;
        }
        return s;
    }

    void Select(const std::string& letters)
    {
        // Clearing first makes the selection exactly the given letters, whatever was selected
        // before.
        for (CGenerator* g : m_model.GetGenerators())
            g->SetSelected(false);
        for (char c : letters)
            G(c)->SetSelected(true);
    }

};

struct SLayoutCase
{
    const char* m_pszName;
    std::vector<std::string> m_vLinks;
    std::string m_sLetters;
    std::string m_sPlaces;
    LumRect m_bounds;
};

// Icons in a row stand 4 apart around x = 0, so two sit at -2 and 2, three at -4, 0 and 4; each
// level lies 4 further along y. The expected box goes 1.5 past the outermost icon (4 gives 5.5)
// and 2.15 past the last row (8 gives 10.15), but stays at least 3.23 from the origin, as the Tree
// generator alone shows.
TEST_F(EditorGraphTest, RowsAreCentredAndBoundsLeaveRoomForTheListIcons)
{
    const SLayoutCase kCases[] = {
        {"the Tree generator alone", {}, "T", "T(0,0) ", {-3.23f, -3.23f, 3.23f, 3.23f}},
        {"two children", {"TA", "TB"}, "TAB", "T(0,0) A(-2,4) B(2,4) ", {-3.5f, -3.23f, 3.5f, 6.15f}},
        {"three children", {"TA", "TB", "TC"}, "ABC", "A(-4,4) B(0,4) C(4,4) ", {-5.5f, -3.23f, 5.5f, 6.15f}},
        // Each row in list order, whatever its parents: D was made after C.
        {"grandchildren", {"TA", "TB", "BC", "AD"}, "CD", "C(-2,8) D(2,8) ", {-3.5f, -3.23f, 3.5f, 10.15f}},
    };
    for (const SLayoutCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        // Each case needs a fresh graph; otherwise Build would find the letters of the case before
        // and link those generators again.
        SetUp();
        Build(c.m_vLinks);
        // Attaching the model already lays it out, so the graph must be complete by now and the
        // places can be read straight afterwards.
        m_editor.SetTreeModel(&m_model);
        EXPECT_EQ(Places(c.m_sLetters), c.m_sPlaces);
        EXPECT_NEAR(m_editor.m_boxGraph.m_fMinX, c.m_bounds.m_fMinX, 1e-5f);
        EXPECT_NEAR(m_editor.m_boxGraph.m_fMinY, c.m_bounds.m_fMinY, 1e-5f);
        EXPECT_NEAR(m_editor.m_boxGraph.m_fMaxX, c.m_bounds.m_fMaxX, 1e-5f);
        EXPECT_NEAR(m_editor.m_boxGraph.m_fMaxY, c.m_bounds.m_fMaxY, 1e-5f);
        EXPECT_EQ(App().AllText().find("start node"), std::string::npos);
    }
}

TEST_F(EditorGraphTest, TwoStartNodesAreReportedAndLaidOutAnyway)
{
    Build({"TA"});
    // Level 0 without a parent puts R in the Tree generator's row, which makes the second start
    // node.
    Add('R', nullptr, 0);
    m_editor.SetTreeModel(&m_model);
    EXPECT_NE(App().AllText().find("<error>Failure to find exactly one start node (found 2).\n"), std::string::npos);
    EXPECT_EQ(Places("TRA"), "T(-2,0) R(2,0) A(0,4) ");
}

TEST_F(EditorGraphTest, CollapseFoldsTheSubtreeIntoItsIconAndExpandBringsItBack)
{
    Build({"TA", "TD", "AB", "AC"});
    m_editor.SetTreeModel(&m_model);
    const LumVector2 a = G('A')->GetEditorTarget();

    m_editor.ToggleCollapse(G('A'));
    EXPECT_TRUE(G('A')->m_bCollapsed);
    EXPECT_TRUE(G('B')->m_bHiddenByCollapse);
    EXPECT_TRUE(G('C')->m_bHiddenByCollapse);
    // B and C take A's own target, while D keeps its place: folding does not close up or re-centre
    // the row of the collapsed generator.
    EXPECT_EQ(Places("ADBC"), "A(-2,4) D(2,4) B(-2,4) C(-2,4) ");
    EXPECT_NEAR(m_editor.m_boxGraph.m_fMaxY, 6.15f, 1e-5f);  // the empty row takes no room
    EXPECT_EQ(m_editor.m_fAnimT, 0.0f);                        // they glide in
    EXPECT_EQ(G('B')->GetEditorTarget().x, a.x);

    m_editor.ToggleCollapse(G('A'));
    EXPECT_FALSE(G('B')->m_bHiddenByCollapse);
    EXPECT_EQ(Places("ADBC"), "A(-2,4) D(2,4) B(-2,8) C(2,8) ");

    // A generator without children has nothing to fold.
    m_editor.ToggleCollapse(G('D'));
    EXPECT_FALSE(G('D')->m_bCollapsed);
}

TEST_F(EditorGraphTest, SortLevelPutsTheRowInItsParentsOrderAndOrphansFirst)
{
    Build({"TA", "TB", "BC", "AD"});
    // E has no parent to be ordered by, which makes it the orphan of the row.
    Add('E', nullptr, 2);
    m_editor.SetTreeModel(&m_model);
    EXPECT_EQ(Places("CDE"), "C(-4,8) D(0,8) E(4,8) ");
    m_editor.SortLevel(2);
    // D precedes C because its parent A precedes B. The sorted row moves to the front of the whole
    // list, and the other generators keep their relative order behind it.
    EXPECT_EQ(Order(), "EDCTAB");
    EXPECT_EQ(Places("EDC"), "E(-4,8) D(0,8) C(4,8) ");
}

// Moving B left turns TABCabc into TBACabc; sorting the row below by its parents then brings b, a,
// c to the front, giving bacTBAC. With B and C both moved right, B swaps with C and the walk
// continues behind B, so C does not swap back and the row ends as A, C, B. A has no left neighbour
// in its row, yet the move is still recorded and the row below still sorted.
TEST_F(EditorGraphTest, MovesSwapWithTheNeighbourAndTheRowBelowFollows)
{
    struct SCase
    {
        const char* m_pszName;
        std::string m_sSelected;
        bool m_bRight;
        std::string m_sOrder;  // after the move, the row below sorted to the front
        bool m_bRecorded;
    };
    const SCase kCases[] = {
        {"left", "B", false, "bacTBAC", true},
        // A moves once: the walk goes on behind its new place.
        {"right", "A", true, "bacTBAC", true},
        {"two right", "BC", true, "acbTACB", true},
        {"first of the row to the left", "A", false, "abcTABC", true},
        {"the Tree generator", "T", false, "TABCabc", false},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        SetUp();
        Build({"TA", "TB", "TC", "Aa", "Bb", "Cc"});
        m_editor.SetTreeModel(&m_model);
        Select(c.m_sSelected);
        std::string sOrderAtRecord;
        App().m_fnOnUndoStep = [&](LumPropertyContainer*, const std::string&, bool) {
            // The callback runs for every recorded step; only the first one's order is kept, which
            // shows whether recording came before the move.
            if (sOrderAtRecord.empty())
                sOrderAtRecord = Order();
        };
        if (c.m_bRight)
            m_editor.MoveSelectedRight();
        else
            m_editor.MoveSelectedLeft();
        EXPECT_EQ(Order(), c.m_sOrder);
        if (c.m_bRecorded)
        {
            // Every generator, recorded before anything moved.
            ASSERT_EQ(App().m_vUndoSteps.size(), m_model.GetGenerators().size());
            EXPECT_EQ(App().m_vUndoSteps.front().m_sText, "generator move");
            EXPECT_EQ(sOrderAtRecord, "TABCabc");
        }
        else
        {
            EXPECT_TRUE(App().m_vUndoSteps.empty());
            EXPECT_NE(App().AllText().find("<warning>The 'Tree Generator' cannot be moved.\n"), std::string::npos);
        }
    }
}

TEST_F(EditorGraphTest, ArrangeRebuildsLevelsAndKeepsEveryGeneratorOnce)
{
    // B sits at a wrong level; X and Y form a loop no root reaches, as a damaged file may hold.
    Build({"TA", "AB"});
    // Set after linking, so that it replaces the level B got from its parent.
    G('B')->SetLevel(5);
    CGenerator* pX = Add('X', nullptr, 3);
    CGenerator* pY = Add('Y', nullptr, 4);
    // With a link each way both have a parent, so neither can serve as a root, and a walk that
    // follows the children must not run forever.
    ObjectManager::CreateLink(&m_model, pX, pY);
    ObjectManager::CreateLink(&m_model, pY, pX);
    m_editor.SetTreeModel(&m_model);
    std::string sOrderAtRecord;
    App().m_fnOnUndoStep = [&](LumPropertyContainer*, const std::string&, bool) {
        if (sOrderAtRecord.empty())
            sOrderAtRecord = Order();
    };
    const std::string before = Order();

    m_editor.Arrange();

    std::string after = Order();
    EXPECT_EQ(after.size(), before.size());
    std::string sortedBefore = before, sortedAfter = after;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    // Comparing the sorted letters ignores the new order but catches a generator that was lost or
    // listed twice.
    EXPECT_EQ(sortedAfter, sortedBefore);
    EXPECT_EQ(G('A')->GetLevel(), 1);
    EXPECT_EQ(G('B')->GetLevel(), 2);
    // Levels are rebuilt only from the root down: B goes from 5 to 2, while the unreached X and Y
    // keep 3 and 4.
    EXPECT_EQ(pX->GetLevel(), 3);
    EXPECT_EQ(pY->GetLevel(), 4);
    ASSERT_FALSE(App().m_vUndoSteps.empty());
    EXPECT_EQ(App().m_vUndoSteps.front().m_sText, "arrange generators");
    EXPECT_EQ(sOrderAtRecord, before);
}

TEST_F(EditorGraphTest, OnlyAChangedOrderValueAsksForARecompute)
{
    Build({"TA", "TB", "Aa", "Bb"});
    m_editor.SetTreeModel(&m_model);
    std::vector<int32_t> vValues;
    for (char c : std::string("TABab"))
        vValues.push_back(G(c)->m_nOrderValue);
    // Values count up row by row, left to right within a row.
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 1, 2, 3, 4}));

    // Building and opening may have left a request behind; clearing it ties the next checks to the
    // layout alone.
    m_model.ClearComputeRequest();
    m_editor.LayoutGraph();
    EXPECT_FALSE(m_model.IsComputeRequested());

    Select("B");
    m_editor.MoveSelectedLeft();
    EXPECT_TRUE(m_model.IsComputeRequested());
    EXPECT_EQ(G('B')->m_nOrderValue, 1);
    // The move carries on to the row below: b now comes before a and takes 3.
    EXPECT_EQ(G('b')->m_nOrderValue, 3);
}

TEST_F(EditorGraphTest, OrderValuesFollowTheTargetsNotTheList)
{
    Build({"TA", "TB"});
    m_editor.SetTreeModel(&m_model);
    // A now lies right of B at x = 2, though the list still reads T, A, B. No layout may run
    // before the update, as it would place the row in list order again.
    G('A')->SetEditorPosition({9.0f, 4.0f}, true);
    EXPECT_TRUE(m_model.UpdateOrderValues());
    EXPECT_EQ(G('B')->m_nOrderValue, 1);
    EXPECT_EQ(G('A')->m_nOrderValue, 2);
    // The values already match the targets, so a second update reports no change.
    EXPECT_FALSE(m_model.UpdateOrderValues());
}

TEST_F(EditorGraphTest, SetGeneratorOrderTakesOnlyAPermutation)
{
    Build({"TA", "TB"});
    // This is a copy, so it still holds the old order when the list is compared after the rejected
    // calls.
    const std::vector<CGenerator*> vNow = m_model.GetGenerators();
    EXPECT_FALSE(m_model.SetGeneratorOrder({G('T'), G('A')}));
    // The length is right here, but A appears twice and B is missing, so comparing sizes would not
    // be enough.
    EXPECT_FALSE(m_model.SetGeneratorOrder({G('T'), G('A'), G('A')}));
    EXPECT_EQ(m_model.GetGenerators(), vNow);
    EXPECT_TRUE(m_model.SetGeneratorOrder({G('B'), G('T'), G('A')}));
    EXPECT_EQ(Order(), "BTA");
}

class EditorSampleTest : public SylvaTest
{
};

TEST_F(EditorSampleTest, CommittedSamplesOpenWithoutARecompute)
{
    // Saved with the order values the editor gives them.
    std::vector<std::string> vPaths;
    for (const char* pszFolder : {SYLVA_SOURCE_DIR "/tests/data/models", SYLVA_SOURCE_DIR "/data/samples"})
        for (const auto& entry : std::filesystem::directory_iterator(pszFolder))
            if (entry.path().extension() == ".vpm")
                vPaths.push_back(entry.path().string());
    // Directory iteration has no specified order; sorting makes the runs repeatable.
    std::sort(vPaths.begin(), vPaths.end());
    // Without a minimum count, an empty folder would let the test pass with nothing checked.
    ASSERT_GE(vPaths.size(), 10u);
    for (const std::string& path : vPaths)
    {
        SCOPED_TRACE(path);
        CTreeDocument document;
        SampleModels::PrepareModel(document.GetModel());
        ASSERT_TRUE(document.Load(path)) << App().AllText();
        // Only a request raised by the editor counts, so whatever loading left is cleared first.
        document.GetModel().ClearComputeRequest();
        // Declared after the document, the editor is destroyed before the model it points to.
        CGenerationEditor editor;
        // Opening assigns order values; if a saved value differed from the assigned one, a
        // recompute would be requested and the sample would fail.
        editor.SetTreeModel(&document.GetModel());
        EXPECT_FALSE(document.GetModel().IsComputeRequested());
    }
}

} // namespace
