// Recomputes after edits give what a full compute of the same values gives: a property edit of
// one generator, its undo and computes with nothing changed, on trees with forces and leaves;
// and every kind of change reaches a compute that follows computes with nothing changed (which
// keep what the node passes left).
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/TreeBytes.h"

namespace {

constexpr const char* kEdited = "Skin:Roll";

// The tree's computed state: branch geometry, the model bounds and, per generator in list
// order, every node's box and flags, and the boxes alone.
struct SComputed
{
    std::map<std::string, std::vector<std::string>> m_mapBranches;
    std::string m_sBounds;
    std::vector<std::string> m_vNodes;
    std::vector<std::string> m_vBoxes;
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
        std::string boxes = nodes;
        for (const CNode* pNode : pGenerator->m_vNodes)
        {
            nodes += BoxBytes(pNode->GetBoundingBox()) + static_cast<char>(pNode->GetModelFlags()) +
                     static_cast<char>(pNode->GetStateFlags() & ~CNode::STATE_HAS_SKIN);
            boxes += BoxBytes(pNode->GetBoundingBox());
        }
        out.m_vNodes.push_back(nodes);
        out.m_vBoxes.push_back(boxes);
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

// What the bounds and node boxes after a change's computes equal: those of a full compute of
// the same tree, and also the unchanged tree's for a change taken back; a removed node is grown
// again by a full compute, which then has more nodes.
enum EBoundsMatch
{
    MATCH_FULL,
    MATCH_FULL_AND_UNCHANGED,
    MATCH_NONE,
};

// One change made through the program's own paths, whether the tree it computes to differs from
// the unchanged one, and what its bounds and boxes match.
struct SChangeCase
{
    const char* m_pszName;
    std::function<bool(CTreeDocument&, CTreeModel&, CGenerator&)> m_fnChange;
    bool m_bShows;
    EBoundsMatch m_eMatch;
};

bool EditRoll(CTreeDocument& document, CGenerator& last, float fBy)
{
    LumProperty* pProperty = last.FindProperty(kEdited);
    document.AddUndoStep(&last, "roll", false);
    const bool bSet = SampleModels::SetGeneratorValue(last, kEdited, pProperty->GetFloat() + fBy);
    pProperty->NotifyChanged();
    document.FinishUndoStep();
    return bSet;
}

// The middle level: the generator whose nodes carry the last level's.
CGenerator* Middle(CTreeModel& model, CGenerator& last)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->FindProperty(kEdited) != nullptr && pGenerator->GetLevel() == last.GetLevel() - 1)
            return pGenerator;
    return nullptr;
}

const SChangeCase kChanges[] = {
    {"property edit", [](CTreeDocument& d, CTreeModel&, CGenerator& last) { return EditRoll(d, last, 0.25f); }, true, MATCH_FULL},
    {"undo",
     [](CTreeDocument& d, CTreeModel& m, CGenerator& last) {
         const bool bEdited = EditRoll(d, last, 0.25f) && m.Compute() && m.Compute();
         d.Undo();
         return bEdited;
     },
     // The undone generator is read again from its saved text: its nodes are made again, and
     // compute to what they were.
     false, MATCH_FULL_AND_UNCHANGED},
    {"redo",
     [](CTreeDocument& d, CTreeModel& m, CGenerator& last) {
         const bool bEdited = EditRoll(d, last, 0.25f) && m.Compute();
         d.Undo();
         const bool bUndone = m.Compute() && m.Compute();
         d.Redo();
         return bEdited && bUndone;
     },
     true, MATCH_FULL},
    {"curve edit",
     [](CTreeDocument&, CTreeModel&, CGenerator& last) {
         auto* pCurve = dynamic_cast<CSplineProperty*>(last.FindProperty("Skin:Radius:Absolute"));
         if (pCurve == nullptr)
             return false;
         pCurve->EnsureCurve();
         pCurve->m_pProfileCurve->Reset();
         pCurve->m_pProfileCurve->AddControlPoint(LumVector2{0.0f, 1.0f}, LumVector2{1.0f, -0.6f}, 0.3f);
         pCurve->m_pProfileCurve->AddControlPoint(LumVector2{1.0f, 0.4f}, LumVector2{1.0f, -0.6f}, 0.3f);
         pCurve->NotifyChanged();
         return true;
     },
     true, MATCH_FULL},
    {"node hidden",
     [](CTreeDocument&, CTreeModel&, CGenerator& last) {
         last.m_vNodes.at(1)->SetHidden(true);
         return true;
     },
     true, MATCH_FULL},
    {"node isolated",
     [](CTreeDocument&, CTreeModel& m, CGenerator& last) {
         CGenerator* pMiddle = Middle(m, last);
         if (pMiddle == nullptr)
             return false;
         pMiddle->m_vNodes.at(0)->SetHiddenInherited(true);
         return true;
     },
     true, MATCH_FULL},
    {"generator hidden",
     [](CTreeDocument&, CTreeModel&, CGenerator& last) {
         last.SetHidden(true);
         return true;
     },
     // Drawn no more; its nodes keep their state, and only the walk reads the flag.
     false, MATCH_FULL},
    {"node deleted",
     [](CTreeDocument&, CTreeModel& m, CGenerator& last) {
         CGenerator* pMiddle = Middle(m, last);
         return pMiddle != nullptr && m.DeleteObjects({pMiddle->m_vNodes.at(1)}, false);
     },
     true, MATCH_NONE},
    {"node deleted by the user",
     [](CTreeDocument&, CTreeModel& m, CGenerator& last) {
         CGenerator* pMiddle = Middle(m, last);
         if (pMiddle == nullptr)
             return false;
         pMiddle->m_vNodes.at(1)->SetSelected(true);
         m.DeleteSelectedObjects();
         return true;
     },
     true, MATCH_FULL},
    {"generator added",
     [](CTreeDocument&, CTreeModel& m, CGenerator& last) {
         return SampleModels::AddBranchGenerator(m, &last, 2.0f) != nullptr;
     },
     true, MATCH_FULL},
    {"generator deleted",
     [](CTreeDocument&, CTreeModel& m, CGenerator& last) { return m.DeleteObjects({&last}, false); }, true,
     MATCH_FULL},
};

// The tree after the change's compute and after one more, each compute made as the model chooses
// or (bWalk) with the node passes made to run; whether the computes the model chose kept what the
// passes left when nothing had changed and walked the nodes after the change.
struct SChangeRun
{
    SComputed m_before;
    SComputed m_changed;
    SComputed m_afterNoOp;
    // The same tree computed in full after the others.
    SComputed m_full;
    bool m_bKeptWhenUnchanged = false;
    bool m_bWalkedAfterChange = false;
};

void RunChange(const SChangeCase& c, bool bWalk, SChangeRun& run)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, Shape(false, 2.0f)));
    CTreeModel& model = document.GetModel();
    CGenerator* pLast = LastLevel(model);
    ASSERT_NE(pLast, nullptr);
    ASSERT_TRUE(model.Compute());
    ASSERT_TRUE(model.Compute());
    const int nWalks = model.GetNodeWalkCount();
    ASSERT_TRUE(model.Compute());
    run.m_bKeptWhenUnchanged = model.GetNodeWalkCount() == nWalks;
    run.m_before = Computed(model);

    ASSERT_TRUE(c.m_fnChange(document, model, *pLast));
    const int nWalksBefore = model.GetNodeWalkCount();
    if (bWalk)
        model.NoteNodeChange();
    ASSERT_TRUE(model.Compute());
    run.m_bWalkedAfterChange = model.GetNodeWalkCount() > nWalksBefore;
    run.m_changed = Computed(model);
    if (bWalk)
        model.NoteNodeChange();
    ASSERT_TRUE(model.Compute());
    run.m_afterNoOp = Computed(model);
    model.MarkTreeDirty();
    ASSERT_TRUE(model.Compute());
    run.m_full = Computed(model);
}

TEST_F(RecomputeTest, EveryChangeReachesTheComputeAfterNoOps)
{
    for (const SChangeCase& c : kChanges)
    {
        SCOPED_TRACE(c.m_pszName);
        SChangeRun run, walked;
        RunChange(c, false, run);
        RunChange(c, true, walked);
        EXPECT_TRUE(run.m_bKeptWhenUnchanged);
        EXPECT_TRUE(run.m_bWalkedAfterChange);
        const SComputed& before = walked.m_before;
        const SComputed& expected = walked.m_changed;
        const bool bShows = !(before.m_mapBranches == expected.m_mapBranches && before.m_sBounds == expected.m_sBounds &&
                              before.m_vNodes == expected.m_vNodes);
        EXPECT_EQ(bShows, c.m_bShows);
        const std::pair<const SComputed*, const SComputed*> aPairs[] = {{&run.m_changed, &walked.m_changed},
                                                                         {&run.m_afterNoOp, &walked.m_afterNoOp}};
        for (const auto& [pActual, pExpected] : aPairs)
        {
            EXPECT_TRUE(pActual->m_mapBranches == pExpected->m_mapBranches);
            EXPECT_TRUE(pActual->m_sBounds == pExpected->m_sBounds);
            ASSERT_EQ(pActual->m_vNodes.size(), pExpected->m_vNodes.size());
            for (size_t g = 0; g < pExpected->m_vNodes.size(); ++g)
                EXPECT_TRUE(pActual->m_vNodes[g] == pExpected->m_vNodes[g]) << "generator " << g;
        }
        if (c.m_eMatch == MATCH_NONE)
            continue;
        for (const SChangeRun* pRun : {&run, &walked})
        {
            SCOPED_TRACE(pRun == &run ? "as the model chooses" : "passes made to run");
            std::vector<std::pair<const char*, const SComputed*>> vFull = {{"changed", &pRun->m_changed},
                                                                           {"after a no-op", &pRun->m_afterNoOp}};
            if (c.m_eMatch == MATCH_FULL_AND_UNCHANGED)
                vFull.emplace_back("before the change", &pRun->m_before);
            for (const auto& [pszName, pActual] : vFull)
            {
                SCOPED_TRACE(pszName);
                EXPECT_TRUE(pActual->m_sBounds == pRun->m_full.m_sBounds);
                EXPECT_TRUE(pActual->m_vBoxes == pRun->m_full.m_vBoxes);
            }
        }
    }
    EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
}

// Every node's values, generator by generator in list order.
std::vector<std::vector<uint32_t>> NodeValues(CTreeModel& model)
{
    std::vector<std::vector<uint32_t>> vOut;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (const CNode* pNode : pGenerator->m_vNodes)
        {
            std::vector<uint32_t>& v = vOut.emplace_back();
            for (int i = 0; i < pNode->GetValueCount(); ++i)
                v.push_back(pNode->GetNodeValue(i)->GetRawValue());
        }
    return vOut;
}

// New nodes that take their plain records without the per-record dispatch get the values and
// the tree that the dispatch gives them, on trees of every node kind the samples hold.
TEST_F(RecomputeTest, NewNodesTakeTheValuesOfTheRecordDispatch)
{
    std::vector<SampleModels::SSampleShape> vShapes = {Shape(true, 2.0f)};
    for (const auto* pList : {&SampleModels::GetDetailSampleShapes(), &SampleModels::GetFrondSampleShapes()})
        if (!pList->empty())
            vShapes.push_back(pList->front());
    for (const SampleModels::SSampleShape& shape : vShapes)
    {
        SCOPED_TRACE(shape.m_sName);
        std::vector<std::vector<uint32_t>> avValues[2];
        SComputed aComputed[2];
        for (int nDirect = 0; nDirect < 2; ++nDirect)
        {
            const bool bBefore = CGenerator::SetDirectNewNodeRecords(nDirect == 1);
            CTreeDocument document;
            const bool bBuilt = SampleModels::BuildSample(document, shape);
            CGenerator::SetDirectNewNodeRecords(bBefore);
            ASSERT_TRUE(bBuilt);
            avValues[nDirect] = NodeValues(document.GetModel());
            aComputed[nDirect] = Computed(document.GetModel());
        }
        ASSERT_GT(avValues[1].size(), 10u);
        EXPECT_TRUE(avValues[1] == avValues[0]);
        EXPECT_TRUE(aComputed[1].m_mapBranches == aComputed[0].m_mapBranches);
        EXPECT_TRUE(aComputed[1].m_vNodes == aComputed[0].m_vNodes);
    }
    EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
}

// The curve records' other draws give new nodes the values of the record dispatch too: the
// last level's varied curves take each kind of draw in turn (clamped input over a parent
// curve that rises to 2), no variance, parent curves of every shape class or none, and its
// nodes are made again.
TEST_F(RecomputeTest, NewNodesTakeTheDispatchValuesOfEveryDraw)
{
    struct SDraw
    {
        const char* m_pszName;
        int m_nDistribution;
        float m_fCohesion;
        bool m_bClampInput;
        bool m_bVariance = true;
        bool m_bShapeClasses = false;  // the parent curves cycle through the shape classes
        bool m_bParentCurves = true;
    };
    const SDraw kDraws[] = {
        {"uniform, clamped input", 0, 0.0f, true},
        {"gaussian", 1, 0.0f, false},
        {"uniform with cohesion", 0, 0.5f, false},
        {"gaussian with cohesion", 1, 0.5f, false},
        {"no deviation", 2, 0.0f, false},
        {"no variance", 0, 0.0f, false, false},
        {"uniform over parent curves of every shape class", 0, 0.0f, false, true, true},
        {"no variance over parent curves of every shape class", 0, 0.0f, true, false, true},
        {"no parent curves", 0, 0.0f, false, true, false, false},
    };
    LumBezierSpline rise;
    rise.AddControlPoint({0.0f, 0.0f}, {1.0f, 0.0f}, 0.3f);
    rise.AddControlPoint({1.0f, 2.0f}, {1.0f, 0.0f}, 0.3f);
    // One, zero, identity, reverse and general (a table), by preset code.
    const int kShapePresets[] = {1, 2, 4, 5, 12};
    for (const SDraw& draw : kDraws)
    {
        SCOPED_TRACE(draw.m_pszName);
        std::vector<std::vector<uint32_t>> avValues[2];
        SComputed aComputed[2];
        for (int nDirect = 0; nDirect < 2; ++nDirect)
        {
            CTreeDocument document;
            ASSERT_TRUE(SampleModels::BuildSample(document, Shape(false, 0.0f)));
            CTreeModel& model = document.GetModel();
            CGenerator* pLast = LastLevel(model);
            ASSERT_NE(pLast, nullptr);
            int nVaried = 0;
            for (LumProperty* pProperty : pLast->GetPropertyTable())
            {
                auto* pCurve = pProperty != nullptr && pProperty->IsCurve() ? static_cast<CSplineProperty*>(pProperty)
                                                                            : nullptr;
                if (pCurve == nullptr || !pCurve->m_bHasParentCurves || !pCurve->m_bHasVariance ||
                    pCurve->m_vecParentCurves.empty())
                    continue;
                pCurve->m_eDistribution = draw.m_nDistribution;
                pCurve->m_fCohesion = draw.m_fCohesion;
                pCurve->m_bClampInput = draw.m_bClampInput;
                pCurve->m_bHasVariance = draw.m_bVariance;
                pCurve->m_bHasParentCurves = draw.m_bParentCurves;
                if (draw.m_bShapeClasses)
                    pCurve->m_vecParentCurves[0].SetPreset(kShapePresets[nVaried % std::size(kShapePresets)]);
                else if (draw.m_bClampInput)
                    pCurve->m_vecParentCurves[0] = rise;
                ++nVaried;
            }
            ASSERT_GT(nVaried, 3);
            const bool bBefore = CGenerator::SetDirectNewNodeRecords(nDirect == 1);
            pLast->DetachAndDeleteNodes();
            model.Compute();
            CGenerator::SetDirectNewNodeRecords(bBefore);
            ASSERT_GT(pLast->m_vNodes.size(), 10u);
            avValues[nDirect] = NodeValues(model);
            aComputed[nDirect] = Computed(model);
        }
        EXPECT_TRUE(avValues[1] == avValues[0]);
        EXPECT_TRUE(aComputed[1].m_mapBranches == aComputed[0].m_mapBranches);
        EXPECT_TRUE(aComputed[1].m_vNodes == aComputed[0].m_vNodes);
    }
    EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
}

// Computed nodes whose changed slot is applied again, their unchanged records tested through
// the new-node steps, take the values and the tree that the record dispatch gives them: a
// plain value of the slot changed, a varied curve's value, and a varied curve that stops
// drawing, which moves the draws of the slot's later records.
TEST_F(RecomputeTest, ComputedNodesTakeTheDispatchValuesOfAChangedSlot)
{
    enum EChange
    {
        CHANGE_VALUE,
        CHANGE_CURVE_VALUE,
        CHANGE_NO_VARIANCE
    };
    struct SChange
    {
        const char* m_pszName;
        EChange m_eChange;
        // Records whose values move besides the changed one's, per node: at least this many.
        size_t m_nOthersMoved;
    };
    const SChange kChanges[] = {
        {"Skin:Smooth", CHANGE_VALUE, 0},
        {"a varied curve's value", CHANGE_CURVE_VALUE, 0},
        {"a varied curve without its draw", CHANGE_NO_VARIANCE, 1},
    };
    for (const SChange& change : kChanges)
    {
        SCOPED_TRACE(change.m_pszName);
        std::vector<std::vector<uint32_t>> avValues[2];
        SComputed aComputed[2];
        size_t nMoved = 0;
        for (int nDirect = 0; nDirect < 2; ++nDirect)
        {
            CTreeDocument document;
            ASSERT_TRUE(SampleModels::BuildSample(document, Shape(false, 0.0f)));
            CTreeModel& model = document.GetModel();
            CGenerator* pLast = LastLevel(model);
            ASSERT_NE(pLast, nullptr);
            const std::vector<std::vector<uint32_t>> vBefore = NodeValues(model);
            LumProperty* pChanged = nullptr;
            if (change.m_eChange == CHANGE_VALUE)
            {
                pChanged = pLast->FindProperty(change.m_pszName);
                ASSERT_TRUE(SampleModels::SetGeneratorValue(*pLast, change.m_pszName, 0.5f));
            }
            else
            {
                for (LumProperty* pProperty : pLast->GetPropertyTable())
                {
                    auto* pCurve = pProperty != nullptr && pProperty->IsCurve()
                                       ? static_cast<CSplineProperty*>(pProperty)
                                       : nullptr;
                    // A value and a variance that both move the node's value.
                    if (pCurve == nullptr || !pCurve->m_bHasParentCurves || !pCurve->m_bHasVariance ||
                        pCurve->m_fValue == 0.0f || pCurve->m_fVariance == 0.0f)
                        continue;
                    if (change.m_eChange == CHANGE_NO_VARIANCE)
                        pCurve->m_bHasVariance = false;
                    else
                        pCurve->m_fValue *= 1.5f;
                    pChanged = pCurve;
                    break;
                }
            }
            ASSERT_NE(pChanged, nullptr);
            const bool bBefore = CGenerator::SetDirectNewNodeRecords(nDirect == 1);
            pChanged->NotifyChanged();
            model.Compute();
            CGenerator::SetDirectNewNodeRecords(bBefore);
            avValues[nDirect] = NodeValues(model);
            aComputed[nDirect] = Computed(model);
            ASSERT_EQ(avValues[nDirect].size(), vBefore.size());
            nMoved = 0;
            for (size_t n = 0; n < vBefore.size(); ++n)
            {
                ASSERT_EQ(avValues[nDirect][n].size(), vBefore[n].size());
                for (size_t v = 0; v < vBefore[n].size(); ++v)
                    nMoved += avValues[nDirect][n][v] != vBefore[n][v] ? 1 : 0;
            }
            ASSERT_GT(pLast->m_vNodes.size(), 10u);
            // The changed record itself moves on every node of the level.
            EXPECT_GE(nMoved, (1 + change.m_nOthersMoved) * pLast->m_vNodes.size());
        }
        EXPECT_TRUE(avValues[1] == avValues[0]);
        EXPECT_TRUE(aComputed[1].m_mapBranches == aComputed[0].m_mapBranches);
        EXPECT_TRUE(aComputed[1].m_vNodes == aComputed[0].m_vNodes);
    }
    EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
}

} // namespace
