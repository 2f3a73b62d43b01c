// Subdivision surfaces grown by the model's compute on the SubD sample: SubD branches under the
// Tree's cage and under a "Cage" generator get finite, seamless surfaces at their cage's level,
// the same on one and several threads; registrations are replaced, not doubled, and a deleted
// source leaves its cage.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/CapNode.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "dadedor/surfaces/CageNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFixtures.h"

namespace {

// Installs the curve property factory on top of the base set-up. The OpenMP thread count outlives
// a single test, so TearDown sets it back to the processor count; otherwise a test that asked for
// 8 threads would pass that on to the next one.
class CageModelTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override { omp_set_num_threads(omp_get_num_procs()); }
};

// An empty generator name takes the whole model. A branch without a cage, with a failed attach,
// deleted or without a valid position is left out, so callers may read m_pCage without a null
// check. The result follows generator and node order, which the byte comparison in Stats relies
// on.
std::vector<CBranchNode*> SubdBranches(CTreeModel& model, const std::string& generator = "")
{
    std::vector<CBranchNode*> v;
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        if (!generator.empty() && pGenerator->GetName() != generator)
            continue;
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* p = dynamic_cast<CBranchNode*>(pNode))
                if (p->IsSubdSkin() && p->m_pCage && !p->m_pCage->m_bFailedAttach && !p->IsDeleted() &&
                    p->HasValidPosition())
                    v.push_back(p);
    }
    return v;
}

// The caps that handed their quads to a cage: all of the model, or those among the children
// of one node.
int CageCaps(CTreeModel& model, const CNode* pParent = nullptr)
{
    int n = 0;
    // A cap counts only when it returns quads for subdivision; a null pParent lifts the
    // restriction to one node's children.
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* p = dynamic_cast<CCapNode*>(pNode))
                if (p->GetSubdivisionQuads() != nullptr && !p->IsDeleted() &&
                    (pParent == nullptr || p->GetParentNode() == pParent))
                    ++n;
    return n;
}

// Totals over all limit skins of a model. bFinite starts true and is only ever cleared, so a model
// without surfaces also reads as finite; tests have to check separately that there is something to
// measure.
struct SSurfaceStats
{
    size_t uiTriangles = 0;
    size_t uiBoundaryEdges = 0;
    bool bFinite = true;
    std::string bytes;
};

// Triangles of every limit skin, with positions welded across skins on a fine grid.
SSurfaceStats Stats(CTreeModel& model)
{
    SSurfaceStats s;
    // Both maps live outside the branch loop, so vertices of two skins that meet at a seam share
    // one id and their common edge is counted from both sides. Maps per skin would report every
    // seam as open.
    std::map<std::tuple<long, long, long>, int> ids;
    std::map<std::pair<int, int>, int> edges;
    for (CBranchNode* p : SubdBranches(model))
    {
        const CNodeSkin& skin = p->m_pCage->m_cLimitSkin;
        // The raw bytes go in before any welding, so comparing them demands bit-equal vertices and
        // indices in the same order, not just the same shape.
        s.bytes.append(reinterpret_cast<const char*>(skin.m_pVertices), skin.m_uiNumVertices * sizeof(CSkinVertex));
        s.bytes.append(reinterpret_cast<const char*>(skin.m_pIndices), skin.m_uiNumIndices * sizeof(uint32_t));
        std::vector<int> weld(skin.m_uiNumVertices);
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        {
            const LumVector3& v = skin.m_pVertices[i].m_vPosition;
            s.bFinite = s.bFinite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
                        std::isfinite(skin.m_pVertices[i].m_vNormal.x);
            // The grid step is 1/2000 = 0.0005 units: x = 1.2345 and x = 1.23451 both round to
            // 2469 and weld, while x = 1.236 gives 2472 and stays apart.
            const auto key = std::make_tuple(std::lround(v.x * 2000.0), std::lround(v.y * 2000.0), std::lround(v.z * 2000.0));
            // emplace keeps an entry that is already there, so a repeated position returns its
            // first id; a new one gets the map's size before insertion, giving 0, 1, 2 and so on.
            weld[i] = ids.emplace(key, static_cast<int>(ids.size())).first->second;
        }
        s.uiTriangles += skin.m_uiNumIndices / 3;
        for (uint32_t t = 0; t + 2 < skin.m_uiNumIndices; t += 3)
            for (int k = 0; k < 3; ++k)
            {
                const int a = weld[skin.m_pIndices[t + k]], b = weld[skin.m_pIndices[t + (k + 1) % 3]];
                // An edge whose ends weld to one id has no length and is skipped. Ordering the
                // pair makes the count independent of winding: triangles (0,1,2) and (2,1,3) both
                // add to {1,2}, which ends at 2.
                if (a != b)
                    ++edges[{std::min(a, b), std::max(a, b)}];
            }
    }
    // An edge used by exactly one triangle is open; one shared by two or more is not counted.
    for (const auto& e : edges)
        s.uiBoundaryEdges += e.second == 1 ? 1 : 0;
    return s;
}

TEST_F(CageModelTest, SubdBranchesGetSeamlessSurfacesAtTheirCagesLevels)
{
    CTreeDocument level0, level2;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(level0, "subd_tree", 0));
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(level2, "subd_tree"));
    CTreeModel& model = level2.GetModel();
    ASSERT_GE(SubdBranches(model, "Trunk").size(), 1u);
    ASSERT_GE(SubdBranches(model, "Branches 1").size(), 2u);
    ASSERT_GE(SubdBranches(model, "Caged branches").size(), 1u);
    for (CBranchNode* p : SubdBranches(model))
        EXPECT_GT(p->m_pCage->m_cLimitSkin.m_uiNumIndices, 0u) << p->GetGenerator()->GetName();

    // The Tree's cage holds the trunk and its branches with their caps, the Cage generator's
    // node its own branches and their caps.
    auto* pTreeCage = dynamic_cast<CCageNode*>(CageNodeOf(model.GetRootNode()));
    ASSERT_NE(pTreeCage, nullptr);
    EXPECT_EQ(pTreeCage->GetLastLevel(), 2);
    const std::vector<CBranchNode*> vTrunk = SubdBranches(model, "Trunk"), vBranches = SubdBranches(model, "Branches 1");
    // The caps are counted per parent branch, but the check is on the sum: one cap for each trunk
    // and branch. With 1 trunk and 2 branches that is 3 caps, and the Tree's cage must then hold 6
    // inputs.
    int nCaps = 0;
    for (const std::vector<CBranchNode*>* pList : {&vTrunk, &vBranches})
        for (CBranchNode* p : *pList)
            nCaps += CageCaps(model, p);
    EXPECT_EQ(nCaps, static_cast<int>(vTrunk.size() + vBranches.size()));
    EXPECT_EQ(pTreeCage->GetCageInputCount(), static_cast<int>(vTrunk.size() + vBranches.size()) + nCaps);
    CGenerator* pCageGenerator = nullptr;
    for (CGenerator* g : model.GetGenerators())
        if (g->GetName() == "Cage")
            pCageGenerator = g;
    ASSERT_NE(pCageGenerator, nullptr);
    ASSERT_FALSE(pCageGenerator->m_vNodes.empty());
    auto* pCage = dynamic_cast<CCageNode*>(pCageGenerator->m_vNodes[0]);
    ASSERT_NE(pCage, nullptr);
    EXPECT_EQ(pCage->GetLastLevel(), 1);
    EXPECT_GT(pCage->GetCageFaceCount(), 0);

    const SSurfaceStats a = Stats(level0.GetModel()), b = Stats(model);
    EXPECT_TRUE(a.bFinite);
    EXPECT_TRUE(b.bFinite);
    // A refinement that splits each face in four gives 16 times the triangles after two levels and
    // 4 times after one. The Tree's cage has level 2 and the other level 1, so the total has to
    // lie above 4 times; stopping every cage at level 1 would only reach it.
    EXPECT_GT(b.uiTriangles, 4 * a.uiTriangles);
    // Open ends only: refining never opens a crack between sources.
    EXPECT_GT(a.uiBoundaryEdges, 0u);
    // Each level halves the edges of an open rim, so two levels turn 16 open edges into at most
    // 64. A crack between sources would add open edges on both of its sides and break the bound.
    EXPECT_LE(b.uiBoundaryEdges, 4 * a.uiBoundaryEdges);
}

// SubD branches whose radius runs down to 0 at the tip (the radius profile "Linear decay")
// keep their surfaces: the tip ring does not weld into one cage point, so the cage does not
// revert to its cage for the whole tree.
TEST_F(CageModelTest, BranchesThatTaperToAPointKeepTheirSurfaces)
{
    for (const char* pszProperty : {"Skin:Radius:+ % of parent", "Skin:Radius:Absolute"})
    {
        SCOPED_TRACE(pszProperty);
        CTreeDocument document;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "subd_tree", 1));
        CTreeModel& model = document.GetModel();
        CGenerator* pBranches = nullptr;
        for (CGenerator* g : model.GetGenerators())
            if (g->GetName() == "Branches 1")
                pBranches = g;
        ASSERT_NE(pBranches, nullptr);
        auto* pRadius = dynamic_cast<CSplineProperty*>(pBranches->FindProperty(pszProperty));
        ASSERT_NE(pRadius, nullptr);
        // The property may have no profile curve yet, so one is created before the preset is
        // applied.
        if (!pRadius->m_pProfileCurve)
            pRadius->m_pProfileCurve = std::make_unique<LumBezierSpline>();
        pRadius->m_pProfileCurve->SetPreset(5);
        // Only the absolute radius gets a new value; the relative one keeps the sample's and
        // changes its profile alone.
        if (std::string(pszProperty) == "Skin:Radius:Absolute")
            pRadius->m_fValue = 0.3f;
        pRadius->OnEdited();
        model.GetRootNode()->Invalidate();
        ASSERT_TRUE(model.Compute());
        auto* pTreeCage = dynamic_cast<CCageNode*>(CageNodeOf(model.GetRootNode()));
        ASSERT_NE(pTreeCage, nullptr);
        // Cage and branches are looked up after Compute, so no node pointer from before the
        // regrowth is used.
        const std::vector<CBranchNode*> vBranches = SubdBranches(model, "Branches 1");
        ASSERT_GE(vBranches.size(), 2u);
        for (CBranchNode* p : vBranches)
        {
            ASSERT_FALSE(p->m_sLod0.m_vSpine.empty());
            // The tip stays a narrow ring, not a point.
            EXPECT_GT(p->m_sLod0.m_vSpine.back().m_fRadius, 0.0f);
            // Shows that the taper took effect: a base radius of 0.3 allows a tip of at most 0.15.
            // Without it the test could pass on branches that never narrowed.
            EXPECT_LE(p->m_sLod0.m_vSpine.back().m_fRadius, 0.5f * p->m_sLod0.m_vSpine.front().m_fRadius);
        }
        EXPECT_FALSE(pTreeCage->IsErrorMarkerShown());
        for (CGenerator* g : model.GetGenerators())
        {
            g->m_cMessages.Merge();
            for (const auto& e : g->m_cMessages.GetEntries())
                EXPECT_EQ(std::string(e.m_pszMessage).find("reverting to cage"), std::string::npos) << e.m_pszMessage;
        }
        for (CBranchNode* p : SubdBranches(model))
            EXPECT_GT(p->m_pCage->m_cLimitSkin.m_uiNumIndices, 0u) << p->GetGenerator()->GetName();
    }
}

TEST_F(CageModelTest, SameSurfacesOnOneAndManyThreads)
{
    std::string bytes[2];
    int n = 0;
    for (int nThreads : {1, 8})
    {
        // The count is set before the sample is built, because the build already computes the
        // surfaces; each run therefore starts from a new document.
        omp_set_num_threads(nThreads);
        CTreeDocument document;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "subd_tree"));
        bytes[n++] = Stats(document.GetModel()).bytes;
    }
    // Two empty strings would compare equal, so the first run must have produced something.
    EXPECT_FALSE(bytes[0].empty());
    EXPECT_TRUE(bytes[0] == bytes[1]);
}

TEST_F(CageModelTest, RegistrationsAreReplacedAndDeletedSourcesLeave)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "subd_tree", 1));
    CTreeModel& model = document.GetModel();
    auto* pCage = dynamic_cast<CCageNode*>(CageNodeOf(model.GetRootNode()));
    ASSERT_NE(pCage, nullptr);
    const int nInputs = pCage->GetCageInputCount();
    const int nFaces = pCage->GetCageFaceCount();
    std::vector<CBranchNode*> vBranches = SubdBranches(model, "Branches 1");
    ASSERT_GE(vBranches.size(), 2u);

    // A source rebuilt without its cage being emptied registers again: one input, same cage.
    vBranches[0]->BuildGeometry();
    pCage->AddSubdivisionSource(vBranches[0]);
    EXPECT_EQ(pCage->GetCageInputCount(), nInputs);
    EXPECT_TRUE(pCage->IsCageDirty());
    pCage->PostCompute();
    EXPECT_EQ(pCage->GetCageFaceCount(), nFaces);
    EXPECT_FALSE(pCage->IsCageDirty());

    // A source taken out of the scene graph (as its destruction does) leaves the cage at its
    // next build, and the cage never reads it again.
    // Its cap goes with it.
    CBranchNode* pGone = vBranches[1];
    // Counted while the branch is still linked, as the expected input count below needs it: with 6
    // inputs, losing the branch and its one cap leaves 4.
    const int nGoneCaps = CageCaps(model, pGone);
    EXPECT_EQ(nGoneCaps, 1);
    LumDisplayObject* pParent = pGone->GetParent();
    // The parent is read before this unlink so that the branch can be put back. The cage is not
    // marked dirty by hand here; PostCompute has to drop the source regardless.
    pGone->LinkTo(nullptr, true);
    pCage->PostCompute();
    EXPECT_EQ(pCage->GetCageInputCount(), nInputs - 1 - nGoneCaps);
    EXPECT_LT(pCage->GetCageFaceCount(), nFaces);
    for (CNode* p : pCage->GetBuiltSources())
        EXPECT_NE(p, static_cast<CNode*>(pGone));
    // Restores the graph before the document is destroyed. The checks since the unlink are
    // EXPECTs, which do not return on failure, so this line is still reached.
    pGone->LinkTo(pParent, true);
}

TEST_F(CageModelTest, CageWithoutInputsChangesNothingAndStaysPending)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "subd_tree", 1));
    CCageNode lonely;
    lonely.AttachToParent();
    lonely.PostCompute();
    // PostCompute clears the dirty flag of a cage that has inputs, as the test above shows;
    // without inputs the flag stays set.
    EXPECT_TRUE(lonely.IsCageDirty());
    EXPECT_EQ(lonely.GetCageFaceCount(), 0);
    EXPECT_EQ(lonely.GetSubdivisionLevel(), 0);
}

namespace {

// Two control points of equal height at 0 and 1 with horizontal tangents keep the curve at fValue
// over the whole range.
std::unique_ptr<LumBezierSpline> FlatCurve(float fValue)
{
    auto pCurve = std::make_unique<LumBezierSpline>();
    pCurve->AddControlPoint(LumVector2{0.0f, fValue}, LumVector2{1.0f, 0.0f}, 0.3f);
    pCurve->AddControlPoint(LumVector2{1.0f, fValue}, LumVector2{1.0f, 0.0f}, 0.3f);
    return pCurve;
}

} // namespace

TEST_F(CageModelTest, ACagesRelaxEditCurveShapesTheRelaxation)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "subd_tree", 1));
    CTreeModel& model = document.GetModel();
    CCageNode* pCage = nullptr;
    for (CGenerator* g : model.GetGenerators())
        if (g->GetName() == "Cage" && !g->m_vNodes.empty())
            pCage = dynamic_cast<CCageNode*>(g->m_vNodes[0]);
    ASSERT_NE(pCage, nullptr);
    // Relax 0.5 with the generator's curve at 1 everywhere.
    CGenerator* pGenerator = pCage->GetGenerator();
    auto* pRelax = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty("Subdivision:Relax"));
    ASSERT_NE(pRelax, nullptr);
    pRelax->m_fValue = 0.5f;
    pRelax->m_pProfileCurve = FlatCurve(1.0f);
    // Carries the generator's changed value and curve over to the node; the strength check after
    // it confirms that they arrived.
    pGenerator->ApplySeedsAndCurves(pCage, false, true);
    ASSERT_GT(pCage->GetRelaxStrength(), 0.0f);
    // The sources do not change between calls, so the cage is marked dirty to make PostCompute
    // build again. The points are returned by value, and a later rebuild cannot alter a result
    // already taken.
    const auto Rebuild = [pCage]() {
        pCage->MarkCageDirty();
        pCage->PostCompute();
        return pCage->GetCage().m_vPoints;
    };
    const std::vector<LumVector3> vRelaxed = Rebuild();
    ASSERT_FALSE(vRelaxed.empty());

    // The node's own relax curve, edited to -1 everywhere, adds to the generator's: every
    // weight becomes 0 and nothing relaxes, as with relax 0.
    App().m_nEditMode = 4;
    pCage->SetSelected(true);
    auto* pEdited = dynamic_cast<CSplineProperty*>(pCage->GetEditProperty(CageValue::RELAX));
    ASSERT_NE(pEdited, nullptr);
    pEdited->SetCurve(*FlatCurve(-1.0f));
    pCage->Compute();
    bool bHasCurve = false;
    for (const SNodeEdit& edit : pCage->GetEdits())
        bHasCurve = bHasCurve || edit.m_pProfile != nullptr;
    ASSERT_TRUE(bHasCurve) << "the curve became an edit";
    // The strength must still be above 0, so that the missing movement comes from the weights (1
    // from the generator's curve plus -1 from the edit) and not from relaxation being switched
    // off.
    ASSERT_GT(pCage->GetRelaxStrength(), 0.0f);
    const std::vector<LumVector3> vEdited = Rebuild();

    // The reference cage: strength 0 relaxes nothing, whatever the curves say, so the edit can
    // stay in place.
    pRelax->m_fValue = 0.0f;
    pGenerator->ApplySeedsAndCurves(pCage, false, true);
    ASSERT_EQ(pCage->GetRelaxStrength(), 0.0f);
    const std::vector<LumVector3> vUnrelaxed = Rebuild();
    // The cages are compared point by point by index, which needs equal sizes.
    ASSERT_EQ(vEdited.size(), vRelaxed.size());
    ASSERT_EQ(vUnrelaxed.size(), vRelaxed.size());
    float fRelaxMoved = 0.0f, fEditMoved = 0.0f;
    for (size_t i = 0; i < vRelaxed.size(); ++i)
    {
        fRelaxMoved = std::max(fRelaxMoved, (vRelaxed[i] - vUnrelaxed[i]).Length());
        fEditMoved = std::max(fEditMoved, (vEdited[i] - vUnrelaxed[i]).Length());
    }
    // The first bound proves that relaxation has a visible effect; without it the second would
    // also hold on a cage where relaxing does nothing.
    EXPECT_GT(fRelaxMoved, 1e-4f) << "the generator's relaxation moves points";
    EXPECT_LT(fEditMoved, 1e-6f) << "the edit curve stops it";
}

} // namespace
