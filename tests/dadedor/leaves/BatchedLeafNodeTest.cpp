// Batched leaves: the class template and its rules, the bucket, mesh-row and weighted-pick
// tables, generation on a small tree (the same leaves, records and collision entries on 1, 5
// and 8 threads), and degenerate input that must give no leaves or a node message.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

// Grows small trees in memory, runs the full model compute on them and checks what the batched
// generator's one node holds afterwards. SBatchedTree does the set-up: its Build makes trunk,
// branches and leaves, applies the values, the seeds and a test's own edit, then computes, so its
// other methods have something to read only after Build. Results sit in the batch node as buckets,
// each with a skin and a built count per leaf type. The tests then call the record build, the
// collision pass or the export on that computed node and compare the outcome with those counts.
// The template tests need no tree and skip the fixture.
class BatchedLeafNodeTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override
    {
        // The OpenMP thread count outlives a test, so it is set back here, where it also runs
        // after an ASSERT has ended the test early. Without this a later test would run on 1 or 8
        // threads left over from this one.
        omp_set_num_threads(omp_get_num_procs());
        SylvaFileTest::TearDown();
    }
};

// A trunk with branches and a batched generator on the branches; the edit runs before the compute.
struct SBatchedTree
{
    // Holds the model that both generator pointers come from. They are null until Build reaches
    // the matching step and are never deleted here.
    CTreeDocument document;
    CGenerator* pBranches = nullptr;
    CGenerator* pLeaves = nullptr;

    // Returns false when the trunk or the leaf generator cannot be made or the compute fails. The
    // order counts: values first, then seeds, then the edit, so an edit can override both and
    // finds pBranches and pLeaves already set, and the compute sees the final state.
    bool Build(float fLeaves, const SampleModels::GeneratorValues& values = {},
               const std::function<void(SBatchedTree&)>& edit = nullptr)
    {
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 0.5f, 10.0f);
        if (pTrunk == nullptr)
            return false;
        pBranches = SampleModels::AddBranchGenerator(model, pTrunk, 7.0f);
        // The absolute length is zero, so a branch's length comes only from its share of the
        // parent's, 0.4. Branches start between 0.3 and 0.9 along the trunk.
        SampleModels::SetGeneratorValues(*pBranches, {{"Spine:Length:Absolute", 0.0f},
                                                      {"Spine:Length:+ % of parent", 0.4f},
                                                      {"Generation:First", 0.3f},
                                                      {"Generation:Last", 0.9f}});
        pLeaves = SampleModels::AddSampleBatchedLeaves(model, pBranches, fLeaves);
        if (pLeaves == nullptr)
            return false;
        SampleModels::SetGeneratorValues(*pLeaves, values);
        // The same argument on each build, so trees that are compared with each other start from
        // equal seeds.
        SampleModels::RandomizeSeeds(model, 3);
        if (edit)
            edit(*this);
        return model.Compute();
    }
    // Null when the generator has no batch node or a node of another class, since dynamic_cast
    // passes a null pointer through. Needs a Build that got as far as creating pLeaves.
    CBatchedLeafNode* Batch() const { return dynamic_cast<CBatchedLeafNode*>(pLeaves->m_pBatchNode); }
    // Adds the built counts over buckets and leaf types. A missing batch gives 0 just like an
    // empty one, so tests that must tell the two apart check Batch() first.
    int Built() const
    {
        int n = 0;
        if (const CBatchedLeafNode* p = Batch())
            for (const SLeafBucket& bucket : p->m_vBuckets)
                for (const SLeafTypeGeometry& g : bucket.m_vTypes)
                    n += g.m_nBuilt;
        return n;
    }
    // Compares the text, not the pointer, and sees only what GetEntries returns, so messages have
    // to be merged before the call.
    bool HasMessage(const char* psz) const
    {
        for (const auto& entry : pLeaves->m_cMessages.GetEntries())
            if (entry.m_pszMessage != nullptr && std::strcmp(entry.m_pszMessage, psz) == 0)
                return true;
        return false;
    }
};

// Looks at position, normal and anchor of each used vertex in the front skins. A batch without
// vertices passes, which is why the tests pair this with a check of Built().
bool FiniteSkins(const CBatchedLeafNode& node)
{
    for (const SLeafBucket& bucket : node.m_vBuckets)
        for (const SLeafTypeGeometry& g : bucket.m_vTypes)
            for (uint32_t i = 0; i < g.m_cFront.m_uiNumVertices; ++i)
            {
                const CSkinVertex& v = g.m_cFront.m_pVertices[i];
                for (const LumVector3& p : {v.m_vPosition, v.m_vNormal, v.m_vAnchor})
                    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                        return false;
            }
    return true;
}

// Each leaf's vertices as bytes, in the records' order, with its material.
std::vector<std::string> LeafBytes(CBatchedLeafNode& node)
{
    std::vector<SBatchedLeafRecord> vRecords;
    // The records hold a geometry pointer and a vertex range instead of copies, so the bytes are
    // taken right after the build that filled them.
    node.BuildLeavesParallel(&vRecords);
    std::vector<std::string> v;
    for (const SBatchedLeafRecord& r : vRecords)
    {
        const CNodeSkin& skin = r.m_pGeometry->m_cFront;
        // Raw bytes make the comparison exact: a difference in the last bit of one float counts as
        // a different leaf, with no tolerance for rounding.
        std::string bytes(reinterpret_cast<const char*>(skin.m_pVertices + r.m_nFirstVertex),
                          sizeof(CSkinVertex) * static_cast<size_t>(r.m_nVertexCount));
        // The material name is added so that two leaves with equal vertices but different
        // materials do not compare as equal.
        bytes += node.GetModel()->GetAssets().GetMaterialName(r.m_pType->m_nMaterialId);
        v.push_back(bytes);
    }
    return v;
}

}  // namespace

// 58 records, each path once; the display order is a permutation; a second registration
// changes nothing; the node has one seed, no attach points and the knock-out rule of its style.
TEST(BatchedLeafTemplateTest, RecordsOrderAndAnswers)
{
    CBatchedLeafNode node;
    node.RegisterProperties();
    const PropertyRecordTable& v = node.GetPropertyRecords();
    ASSERT_EQ(v.size(), 58u);
    std::set<std::string> paths;
    // insert reports false in second when the path is already in the set, so a duplicate fails
    // here and its path is printed.
    for (const SPropertyRecord& r : v)
        EXPECT_TRUE(paths.insert(r.m_sPath).second) << r.m_sPath;
    node.RegisterProperties();
    EXPECT_EQ(node.GetPropertyRecords().size(), 58u);
    std::vector<int> order = node.GetPropertyOrder();
    ASSERT_EQ(order.size(), 58u);
    // The first and last entries are checked before the sort below destroys the display order.
    EXPECT_EQ(order[0], BatchedLeafValue::SIZE);
    EXPECT_EQ(order.back(), BatchedLeafValue::LIGHTMAP_WEIGHT);
    // After sorting, 58 entries equal to 0 to 57 in turn prove that no index is missing or listed
    // twice.
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 58; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_TRUE(v[BatchedLeafValue::TYPE].m_bMeshColumn);
    EXPECT_EQ(node.GetSeedSlots(), std::vector<std::string>{"Random Seeds:Leaves"});
    EXPECT_NE(node.GetSeedIndex(0), nullptr);
    EXPECT_EQ(node.GetSeedIndex(1), nullptr);
    EXPECT_TRUE(node.HasKindFlag(NODE_KIND_BATCHED));
    EXPECT_EQ(node.GetTypeName(), "BatchedLeaf");
    // No attach points for children of a batch.
    LumVector3 point;
    LumMatrix3 frame, attach;
    float fParameter = 0.0f, fRadius = 0.0f;
    EXPECT_FALSE(AttachOf(node).FindAttachPoint(node, 0.5f, 0.0f, -1, point, frame, attach, fParameter, fRadius, nullptr, 0, nullptr, true));
    // An empty batch: no count, no pick.
    EXPECT_EQ(node.DescribeNodeCount(), "0");
    // Start values that a lookup could not plausibly produce by accident: a still being 7
    // afterwards shows that a failed lookup leaves its output alone.
    int32_t a = 7, b = 8;
    EXPECT_FALSE(node.LookupPickedGeometry(0, 0, a, b));
    EXPECT_EQ(a, 7);
}

// Bucket counts, thousands, mesh rows and the weighted type pick.
TEST(BatchedLeafTemplateTest, BucketsThousandsRowsAndPicks)
{
    // The expected count is the smallest multiple of the thread count that is at least 24: 5
    // threads give 5 x 5 = 25, 7 give 4 x 7 = 28 and 16 give 2 x 16 = 32. Zero threads still give
    // 24 and must not divide by zero.
    const std::pair<int, int> buckets[] = {{1, 24}, {5, 25}, {8, 24}, {16, 32}, {32, 32}, {7, 28}, {0, 24}};
    for (const auto& c : buckets)
        EXPECT_EQ(CBatchedLeafNode::BucketCount(c.first), c.second) << c.first;
    // The values sit on both sides of the first separator, and 1002003004 shows that zeros inside
    // a group are kept.
    const std::pair<int, const char*> thousands[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1000000, "1,000,000"},
                                                     {1234567, "1,234,567"}, {1002003004, "1,002,003,004"}};
    for (const auto& c : thousands)
        EXPECT_EQ(FormatThousands(c.first), c.second);
    struct
    {
        float c;
        bool bAllow;
        int nRow;
    } rows[] = {{1.0f, false, 0}, {0.5f, false, 1}, {0.0f, false, 2}, {0.0f, true, -2}, {-1.0f, false, 2}, {2.0f, true, 0}};
    for (const auto& c : rows)
        EXPECT_EQ(CBatchedLeafNode::ChooseMeshRow(c.c, c.bAllow), c.nRow) << c.c;
    struct
    {
        std::vector<float> w;
        float r;
        // The pick is the first entry whose running sum reaches r times the total. For weights 1
        // and 3 the total is 4: r = 0.25 aims at 1, which entry 0 just reaches, while 0.2501 aims
        // at 1.0004 and moves on to entry 1. An r of exactly 0 picks entry 0 even at weight 0, a
        // negative weight counts as 0, and no weight at all gives -1.
        int k;
    } picks[] = {{{1.0f, 1.0f}, 0.25f, 0}, {{1.0f, 1.0f}, 0.75f, 1}, {{0.0f, 2.0f}, 0.0f, 0}, {{0.0f, 2.0f}, 0.1f, 1},
                 {{1.0f, 3.0f}, 0.25f, 0}, {{1.0f, 3.0f}, 0.2501f, 1}, {{}, 0.5f, -1}, {{0.0f, 0.0f}, 0.5f, -1},
                 {{-1.0f, 1.0f}, 0.5f, 1}};
    for (const auto& c : picks)
        EXPECT_EQ(CBatchedLeafNode::PickWeighted(c.w, c.r), c.k) << c.r;
}

// The same leaves, records and collision entries on 1, 5 and 8 threads (24, 25 and 24 buckets).
TEST_F(BatchedLeafNodeTest, SameLeavesOnEveryThreadCount)
{
    std::vector<std::string> bytes[3];
    std::vector<std::vector<float>> boxes[3];
    int n = 0;
    for (int nThreads : {1, 5, 8})
    {
        // Set before the build, because the number of buckets is derived from the thread count
        // during the compute.
        omp_set_num_threads(nThreads);
        SBatchedTree tree;
        ASSERT_TRUE(tree.Build(20.0f, {{"Leaves:Weld", 1.0f}}));
        CBatchedLeafNode* pBatch = tree.Batch();
        ASSERT_NE(pBatch, nullptr);
        EXPECT_EQ(pBatch->m_vBuckets.size(), static_cast<size_t>(CBatchedLeafNode::BucketCount(nThreads)));
        EXPECT_GT(tree.Built(), 100);
        EXPECT_TRUE(FiniteSkins(*pBatch));
        EXPECT_EQ(pBatch->m_vTypes.size(), 2u);
        // One string per leaf in record order, so the comparison at the end also fails when the
        // same leaves come out in a different order.
        bytes[n] = LeafBytes(*pBatch);
        EXPECT_EQ(bytes[n].size(), static_cast<size_t>(tree.Built()));
        LeafCollisionPassMap map;
        pBatch->CollideLeaves(&map, false);
        // Boxes are gathered in the order of the map and of each group's entries, so the order of
        // filing is compared along with the six box values.
        for (const auto& group : map)
            for (const SLeafCollisionEntry& e : group.second.m_vEntries)
                boxes[n].push_back(std::vector<float>(e.m_afBox, e.m_afBox + 6));
        EXPECT_EQ(boxes[n].size(), static_cast<size_t>(tree.Built()));
        ++n;
    }
    // EXPECT_TRUE on the comparison keeps a failure from printing the raw vertex bytes of the
    // whole tree.
    EXPECT_TRUE(bytes[0] == bytes[1]);
    EXPECT_TRUE(bytes[0] == bytes[2]);
    EXPECT_TRUE(boxes[0] == boxes[1]);
    EXPECT_TRUE(boxes[0] == boxes[2]);
}

// Degenerate input gives no leaves (or finite empty skins) or the node message, never NaN or a hang.
TEST_F(BatchedLeafNodeTest, DegenerateInputGivesNoLeaves)
{
    struct
    {
        const char* pszCase;
        SampleModels::GeneratorValues values;
        int nEdit;  // 1 no types, 2 season weights 0, 3 missing mesh, 4 quads without quad mesh, 5 second parent
        // False also allows the generator to have no batch node at all; true requires a batch with
        // at least one built leaf.
        bool bLeaves;
        const char* pszMessage;
    } cases[] = {
        {"size 0", {{"Leaves:Size", 0.0f}}, 0, false, nullptr},
        {"no leaf types", {}, 1, false, nullptr},
        {"season weights 0", {}, 2, false, CBatchedLeafNode::kNoMaterialMessage},
        {"missing mesh", {}, 3, true, nullptr},
        {"quads without a quad mesh", {}, 4, true, nullptr},
        {"two parent generators", {}, 5, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        SBatchedTree tree;
        ASSERT_TRUE(tree.Build(10.0f, c.values, [&](SBatchedTree& t) {
            CTreeModel& model = t.document.GetModel();
            CAssets& assets = model.GetAssets();
            if (c.nEdit == 1)
                if (auto* pRows = dynamic_cast<LumMultiProperty*>(t.pLeaves->FindProperty("Leaves:Type")))
                    while (pRows->GetRowCount() > 0)
                        pRows->RemoveRow(pRows->GetRowCount() - 1);
            // The season edit goes to all materials, so no leaf type keeps a weight. The two edits
            // after it change only "Batched leaf", which leaves the other of the two leaf types as
            // it was.
            for (SMaterialAsset& m : assets.GetMaterials())
            {
                if (c.nEdit == 2)
                    m.m_SeasonCurve.Get().SetPreset(2);
                // An id that no mesh of the sample has, so the material points at a cutout mesh
                // that cannot be found.
                if (c.nEdit == 3 && m.m_sName == "Batched leaf")
                    assets.SetMaterialCutoutMesh(m.m_nID, 9999, false);
                if (c.nEdit == 4 && m.m_sName == "Batched leaf")
                    if (SMeshAsset* pMesh = assets.GetMesh(m.m_nCutoutMeshID))
                        for (SMeshLod& lod : pMesh->m_vLods)
                            lod.m_vQuadIndices.clear();
            }
            if (c.nEdit == 4)
            {
                model.m_sTreeSettings.m_nLeafGeometryType = 1;
                // The default leaf's indices depend on the geometry type set just above, so they
                // are rebuilt after the change and before the compute reads them.
                model.RebuildDefaultLeafIndices(true);
            }
            if (c.nEdit == 5)
            {
                CGenerator* pOther = SampleModels::AddBranchGenerator(model, model.FindTreeGenerator(), 1.0f);
                // Adds a second link into the leaf generator while the one from pBranches stays,
                // which gives it two parents.
                ObjectManager::CreateLink(&model, pOther, t.pLeaves);
            }
        }));
        CBatchedLeafNode* pBatch = tree.Batch();
        // No batch is a valid result only for a case that expects no leaves. The remaining checks
        // all read the node, so the case ends here.
        if (pBatch == nullptr)
        {
            EXPECT_FALSE(c.bLeaves);
            continue;
        }
        EXPECT_TRUE(FiniteSkins(*pBatch));
        if (c.bLeaves)
        {
            EXPECT_GT(tree.Built(), 0);
        }
        else
        {
            EXPECT_EQ(tree.Built(), 0);
        }
        if (c.pszMessage != nullptr)
        {
            // Merging comes first because HasMessage walks only the entries that GetEntries
            // returns.
            pBatch->GetGenerator()->m_cMessages.Merge();
            EXPECT_TRUE(tree.HasMessage(c.pszMessage));
        }
        // Export records and collision entries of what was built: no hang, finite.
        std::vector<SBatchedLeafRecord> vRecords;
        pBatch->BuildLeavesParallel(&vRecords);
        EXPECT_EQ(vRecords.size(), static_cast<size_t>(tree.Built()));
        LeafCollisionPassMap map;
        pBatch->CollideLeaves(&map, true);
        if (c.nEdit == 4)
        {
            // Only the simple leaf has quads: the sample leaf mesh files no entries.
            size_t nQuadLeaves = 0, nEntries = 0;
            for (const SLeafBucket& bucket : pBatch->m_vBuckets)
                for (size_t k = 0; k < bucket.m_vTypes.size(); ++k)
                    if (pBatch->m_vTypes[k].m_nMeshId == -3)
                        nQuadLeaves += static_cast<size_t>(bucket.m_vTypes[k].m_nBuilt);
            for (const auto& group : map)
                for (const SLeafCollisionEntry& e : group.second.m_vEntries)
                {
                    // Four indices per entry mean that the leaf was filed as a quad.
                    EXPECT_EQ(e.m_nIndexCount, 4);
                    ++nEntries;
                }
            EXPECT_EQ(nEntries, nQuadLeaves);
        }
    }
}

namespace {

// A force that pulls with a fixed vector.
class CFixedForce : public CForceObject
{
public:
    CFixedForce(CTreeModel* pModel, int nType, const LumVector3& v) : CForceObject(pModel), m_vec(v)
    {
        SetForceType(nType);
    }
    // Ignores position, frames and time, so the tests can work out the expected result by hand
    // from one vector.
    LumVector3 ComputeForce(float, const LumVector3&, const LumMatrix3&, const LumVector3&, const LumMatrix3&,
                            const LumVector3&, const LumVector3&) const override
    {
        return m_vec;
    }
    LumVector3 m_vec;
};

}  // namespace

// Fallen leaves land on the ground plane; a season wind that cancels the fall exactly leaves a
// zero fall direction, which culls the leaves instead of giving NaN positions.
TEST_F(BatchedLeafNodeTest, FallenLeavesLandOrAreCulledNeverNaN)
{
    for (bool bCancel : {false, true})
    {
        SCOPED_TRACE(bCancel ? "cancelling wind" : "no wind");
        SBatchedTree tree;
        ASSERT_TRUE(tree.Build(10.0f,
                               {{"Season:Drop time", 0.5f},
                                {"Season:Fallen:Ground duration", 2.0f},
                                {"Season:Fallen:Spread", 0.0f},
                                {"Season:Start offset", 0.0f},
                                {"Season:Time scale", 1.0f}},
                               [&](SBatchedTree& t) {
                                   CTreeModel& model = t.document.GetModel();
                                   // Season 1 lies past the drop time of 0.5, and the 0.5 since
                                   // then is well within the ground duration of 2, so the leaves
                                   // have dropped and are still shown. Spread and start offset are
                                   // zero to keep random shifts out of this.
                                   model.m_fSeason = 1.0f;
                                   model.m_sTimelineData.m_bSeasonShowDroppedLeaves = true;
                                   if (!bCancel)
                                       return;
                                   // The wind (0, 0, 1) added to a fall of (0, 0, -1) gives a
                                   // vector of length zero, and normalizing that would divide by
                                   // zero.
                                   model.AddForce(new CFixedForce(&model, CForceObject::FORCE_SEASON_WIND,
                                                                  LumVector3{0.0f, 0.0f, 1.0f}),
                                                  "Force");
                                   model.RebindForces();
                                   // The group property is fetched after the rebind, then enabled
                                   // with the value 1 so that the force acts on this generator
                                   // unscaled.
                                   CSplineProperty* pGroup = t.pLeaves->GetForceGroupProperty(0);
                                   ASSERT_NE(pGroup, nullptr);
                                   pGroup->m_bEnabled = true;
                                   pGroup->m_fValue = 1.0f;
                               }));
        CBatchedLeafNode* pBatch = tree.Batch();
        ASSERT_NE(pBatch, nullptr);
        EXPECT_TRUE(FiniteSkins(*pBatch));
        int nFallen = 0;
        for (const SLeafBucket& bucket : pBatch->m_vBuckets)
            for (const SBatchedLeaf& leaf : bucket.m_vLeaves)
                nFallen += (leaf.m_ucFlags & SBatchedLeaf::FALLEN) != 0 ? 1 : 0;
        EXPECT_GT(nFallen, 0);
        if (bCancel)
        {
            EXPECT_EQ(tree.Built(), 0);
        }
        else
        {
            EXPECT_GT(tree.Built(), 0);
        }
    }
}

// One export chunk per built leaf; a removed leaf (zeroed by an earlier pass) stays zero through
// the export's rebuild and is left out; only the first level of detail and, for a selection
// export, only a selected generator receive leaves.
TEST_F(BatchedLeafNodeTest, ExportLeavesOutRemovedLeaves)
{
    SBatchedTree tree;
    ASSERT_TRUE(tree.Build(10.0f));
    CBatchedLeafNode* pBatch = tree.Batch();
    ASSERT_NE(pBatch, nullptr);
    std::vector<SBatchedLeafRecord> vRecords;
    pBatch->BuildLeavesParallel(&vRecords);
    // Record 1 has to exist, and at least two more leaves must remain to be exported.
    ASSERT_GT(vRecords.size(), 2u);
    // Remove one leaf as the collision solve does.
    const SBatchedLeafRecord& removed = vRecords[1];
    // The record points into the batch's own skin, so zeroing these vertices changes the node
    // itself and not a copy.
    CNodeSkin& skin = removed.m_pGeometry->m_cFront;
    for (int i = 0; i < removed.m_nVertexCount; ++i)
    {
        CSkinVertex& v = skin.m_pVertices[removed.m_nFirstVertex + i];
        v.m_vPosition = v.m_vNormal = LumVector3{};
    }
    const int nFirstVertex = removed.m_nFirstVertex;
    // Kept across the export to check the same vertex afterwards, which relies on the rebuild
    // writing into the same vertex array.
    CSkinVertex* pRemovedVertex = &skin.m_pVertices[nFirstVertex];

    SExportSettings settings;
    CTreeGeometry geometry(&tree.document.GetModel(), settings);
    pBatch->AddToExportGeometry(geometry);
    EXPECT_EQ(geometry.m_vecChunks.size(), vRecords.size() - 1);
    EXPECT_EQ(pRemovedVertex->m_vNormal, LumVector3{});
    for (const SGeometryChunk& chunk : geometry.m_vecChunks)
    {
        EXPECT_EQ(chunk.m_eGeometryType, kExportLeaf);
        // An empty triangle range would mean a chunk was filed for a leaf without geometry.
        EXPECT_GT(chunk.m_nTriangleEnd, chunk.m_nTriangleStart);
        EXPECT_NE(chunk.m_pHierarchyParent, nullptr);
    }
    // A new geometry for each export, so chunks of the first cannot hide whether this one added
    // any.
    CTreeGeometry second(&tree.document.GetModel(), settings);
    second.m_Settings.m_nCurrentLod = 1;
    pBatch->AddToExportGeometry(second);
    EXPECT_TRUE(second.m_vecChunks.empty());
    CTreeGeometry selection(&tree.document.GetModel(), settings);
    // Nothing in this test selects the leaf generator, so a selection export has to stay empty.
    selection.m_Settings.m_bSelectedOnly = true;
    pBatch->AddToExportGeometry(selection);
    EXPECT_TRUE(selection.m_vecChunks.empty());
}

// A season light shines from the attach point on the ancestor (generator level / 2) levels
// above a leaf's parent, where the chain of nodes leaves that ancestor: a leaf's season is
// (u . d + 1) x 0.5 x |f| with d the unit way from that point to the parent. Leaves on
// branches measure from the trunk at the branch's start; leaves on the trunk have the Tree node
// above it, which has no length, and measure from the origin.
TEST_F(BatchedLeafNodeTest, SeasonLightShinesFromTheAncestorsAttachPoint)
{
    const LumVector3 light{0.3f, 0.0f, 0.1f};
    for (bool bOnBranches : {true, false})
    {
        SCOPED_TRACE(bOnBranches ? "on branches" : "on the trunk");
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 0.5f, 10.0f);
        ASSERT_NE(pTrunk, nullptr);
        CGenerator* pParent = pTrunk;
        if (bOnBranches)
        {
            pParent = SampleModels::AddBranchGenerator(model, pTrunk, 5.0f);
            ASSERT_NE(pParent, nullptr);
            SampleModels::SetGeneratorValues(*pParent, {{"Spine:Length:Absolute", 0.0f},
                                                        {"Spine:Length:+ % of parent", 0.4f},
                                                        {"Generation:First", 0.3f},
                                                        {"Generation:Last", 0.9f}});
        }
        CGenerator* pLeaves = SampleModels::AddSampleBatchedLeaves(model, pParent, 6.0f);
        ASSERT_NE(pLeaves, nullptr);
        // Offset and time scale are zero so that time adds nothing to a leaf's season and the
        // light's share can be compared directly.
        SampleModels::SetGeneratorValues(*pLeaves, {{"Season:Start offset", 0.0f}, {"Season:Time scale", 0.0f}});
        SampleModels::RandomizeSeeds(model, 3);
        model.AddForce(new CFixedForce(&model, CForceObject::FORCE_SEASON_LIGHT, light), "Light");
        model.RebindForces();
        CSplineProperty* pGroup = pLeaves->GetForceGroupProperty(0);
        ASSERT_NE(pGroup, nullptr);
        pGroup->m_bEnabled = true;
        pGroup->m_fValue = 1.0f;
        ASSERT_TRUE(model.Compute());
        auto* pBatch = dynamic_cast<CBatchedLeafNode*>(pLeaves->m_pBatchNode);
        ASSERT_NE(pBatch, nullptr);
        // Integer division: levels 2 and 3 both give 1, so leaves on the trunk and leaves one
        // level deeper, on branches, both look one ancestor up.
        const int nLevels = pLeaves->GetLevel() / 2;
        ASSERT_EQ(nLevels, 1);

        const LumVector3 u = light.Normalized();
        const float m = light.Length();
        int nLeaves = 0, nAwayFromOrigin = 0;
        for (const SLeafBucket& bucket : pBatch->m_vBuckets)
            for (const SBatchedLeaf& leaf : bucket.m_vLeaves)
            {
                CNode* pOn = leaf.m_pParent;
                ASSERT_NE(pOn, nullptr);
                // A single step up is enough because nLevels was asserted to be 1.
                CNode* pAncestor = pOn->GetParentNode();
                ASSERT_NE(pAncestor, nullptr);
                LumVector3 reference;
                // An ancestor without length has no point along it to attach to, so the reference
                // keeps its default, the origin.
                if (pAncestor->GetLength() > 0.0f)
                {
                    LumMatrix3 frame, attach;
                    float fParameter = 0.0f, fRadius = 0.0f;
                    // The point is taken where the parent starts on its ancestor. The start is
                    // clamped to 0 to 1 so that a value slightly outside still lies on the spine.
                    ASSERT_TRUE(AttachOf(*pAncestor).FindAttachPoint(*pAncestor, std::min(std::max(pOn->GetAbsoluteStartPercent(), 0.0f), 1.0f),
                                                           0.0f, -1, reference, frame, attach, fParameter, fRadius,
                                                           nullptr, 0, nullptr, false));
                }
                const LumVector3 P = pOn->GetPosition();
                // Here m is about 0.316. A parent lying straight along the light from the
                // reference gets all of it, one at a right angle half, about 0.158, and one on the
                // opposite side 0. The parent's position is used and not the leaf's, so leaves on
                // one parent share this value.
                const float fExpected = (u.Dot((P - reference).Normalized()) + 1.0f) * 0.5f * m;
                // The parent's accumulated value is added on top, and the sum is capped at 1.
                EXPECT_NEAR(leaf.m_fSeason, std::min(fExpected + pOn->GetAccumulatedValue(), 1.0f), 1e-5f);
                const float fFromOrigin = (u.Dot(P.Normalized()) + 1.0f) * 0.5f * m;
                // Counts leaves for which measuring from the origin would give a clearly different
                // season. Without some of these on branches, the comparison above could pass even
                // if the ancestor's point were ignored.
                nAwayFromOrigin += std::fabs(fFromOrigin - fExpected) > 1e-3f ? 1 : 0;
                ++nLeaves;
            }
        EXPECT_GT(nLeaves, 0);
        // Only leaves on branches have a reference point other than the origin.
        if (bOnBranches)
            EXPECT_GT(nAwayFromOrigin, 0);
        else
            EXPECT_EQ(nAwayFromOrigin, 0);
    }
}
