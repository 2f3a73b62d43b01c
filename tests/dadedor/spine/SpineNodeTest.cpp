// The spine node: its record table, tabs and seeds, the bounded helpers of the walk and the
// sample layout, and spine trees grown by the model's compute (one and several threads,
// degenerate values, the saved records).
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "dadedor/branch/GrowthForces.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/dadedor/spine/SpineTestSupport.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace SpineTests;

// TEST_F uses the fixture class as the suite name, so this empty subclass gives the node tests a
// suite of their own while keeping the set-up of SpineModelTest.
class SpineNodeTest : public SpineModelTest
{
};

// The tests that build a sample share this first shape, and some look up its generators by the
// names "Spine trunk" and "Spine branches 1"; a different shape at the front of the list would
// have to grow both.
const SampleModels::SSampleShape& SpineShape() { return SampleModels::GetSpineSampleShapes().front(); }

// Every placement spine and geometry spine of the model, with its lengths, as bytes, sorted.
std::vector<std::string> SpineBytes(CTreeModel& model)
{
    std::vector<std::string> v;
    // One string per node. Raw bytes are stricter than float comparison: 0.0f and -0.0f compare
    // equal as floats but differ here, so even a changed sign of zero shows up.
    for (CSpineNode* p : SpineNodes(model))
    {
        std::string bytes(reinterpret_cast<const char*>(&p->m_fLength), sizeof(float));
        bytes.append(reinterpret_cast<const char*>(&p->m_fReportedLength), sizeof(float));
        for (const auto& pSpine : p->m_apPlacementSpines)
            if (pSpine)
                bytes.append(reinterpret_cast<const char*>(pSpine->data()), pSpine->size() * sizeof(SSpineVertex));
        for (const SSpineLod& record : p->m_vLods)
            for (const auto& pPart : record.m_apParts)
                if (pPart)
                    bytes.append(reinterpret_cast<const char*>(pPart->m_vSpine.data()),
                                 pPart->m_vSpine.size() * sizeof(SSpineVertex));
        v.push_back(bytes);
    }
    // Sorting takes the node order out of the comparison: two models match when they hold the same
    // spines, whatever sequence SpineNodes lists them in.
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

// The table: indices 0-195 once, the order a permutation of them, the seeds, the auxiliary
// slots and a few anchored rows.
TEST_F(SpineNodeTest, RecordTableInvariants)
{
    CSpineNode node;
    node.RegisterProperties();
    // A reference into the node's own table, so the write to v[3] further down changes the node
    // itself.
    PropertyRecordTable& v = node.GetPropertyRecords();
    ASSERT_EQ(v.size(), 196u);
    // The set drops repeated paths; its size matching the table's at the end proves that no two
    // records share a path.
    std::set<std::string> names;
    for (const SPropertyRecord& r : v)
    {
        EXPECT_FALSE(r.m_sPath.empty());
        names.insert(r.m_sPath);
        // Limits stay inside int32 for integer records.
        if (r.m_nType == LUM_PROPERTY_INTEGER && r.m_vOptionNames.empty())
        {
            // 2147483648.0f is 2^31, the first float beyond int32. INT_MAX has no exact float
            // form, and the next float below 2^31 is 2147483520, so the strict comparison leaves
            // just limits that convert to int without overflow.
            EXPECT_LT(r.m_fUpperLimit, 2147483648.0f) << r.m_sPath;
        }
    }
    EXPECT_EQ(names.size(), 196u);
    // Sorted as a copy. If the sorted values equal their own positions from 0 to 195, no index is
    // missing or repeated; the node's real order stays untouched for the first and last checks
    // below.
    std::vector<int> order = node.GetPropertyOrder();
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 196; ++i)
        ASSERT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_EQ(node.GetPropertyOrder()[0], SpineValue::GEOMETRY_FROND);
    EXPECT_EQ(node.GetPropertyOrder()[195], SpineValue::LIGHTMAP_WEIGHT);
    EXPECT_EQ(node.GetSeedSlots(), (std::vector<std::string>{"Random Seeds:Spine", "Random Seeds:Branch",
                                                             "Random Seeds:Frond", "Random Seeds:LOD"}));
    // Auxiliary slots: the frond geometry column and the two variances handed to the node.
    EXPECT_EQ(v[79].m_nColumnOverrideIndex, 0);
    EXPECT_TRUE(v[79].m_bGeometryColumn);
    EXPECT_TRUE(v[110].m_bCurveFlagC7);
    EXPECT_EQ(v[110].m_nPairedRecord, 1);
    EXPECT_TRUE(v[114].m_bCurveFlagC7);
    EXPECT_EQ(v[114].m_nPairedRecord, 2);
    // Anchored rows.
    EXPECT_EQ(v[16].m_sPath, "Materials:Branch");
    EXPECT_TRUE(v[16].m_bMaterialList);
    EXPECT_EQ(v[95].m_vOptionNames.size(), 4u);
    EXPECT_EQ(v[95].m_defaultValue.m_nInt, 1);
    EXPECT_FALSE(v[17].m_bSaved);
    EXPECT_TRUE(v[17].m_bPlainEnumeration);
    EXPECT_EQ(v[6].m_nListCurvePreset, 9);
    EXPECT_TRUE(v[165].m_bPlainBoolean);
    EXPECT_TRUE(v[162].m_bClearsHighlight);
    EXPECT_TRUE(v[181].m_bCurveFlagC6);
    EXPECT_FALSE(v[71].m_defaultValue.m_ucBool);
    EXPECT_EQ(v[163].m_vOptionNames, (std::vector<std::string>{"1", "2"}));
    // Seed references.
    EXPECT_EQ(v[2].m_nUpdateGroup, 0);
    EXPECT_EQ(v[14].m_nUpdateGroup, 1);
    EXPECT_EQ(v[75].m_nUpdateGroup, 2);
    EXPECT_EQ(v[102].m_nUpdateGroup, 3);
    EXPECT_EQ(v[0].m_nUpdateGroup, -1);
    // A second registration changes nothing.
    v[3].m_nNodePropertyIndex = 42;
    // The 42 written above acts as a marker: a registration that rebuilt the table would overwrite
    // it. The table is fetched again afterwards, so the check does not depend on the old
    // reference.
    node.RegisterProperties();
    EXPECT_EQ(node.GetPropertyRecords()[3].m_nNodePropertyIndex, 42);
}

// Tabs, seeds and icons follow the generator's geometry types.
TEST_F(SpineNodeTest, TabsSeedsAndIcons)
{
    std::vector<SPropertyGroup> groups;
    // The null generator is a supported argument here: the groups are still filled, eight of them.
    CSpineNode::FillPropertyGroups(groups, nullptr);
    ASSERT_EQ(groups.size(), 8u);
    EXPECT_EQ(groups[1].m_sTabName, "Spine");
    EXPECT_NE(groups[2].m_sPrefixes.find("|Segments:Length"), std::string::npos);
    EXPECT_EQ(groups[4].m_sPrefixes, "Cap");
    // Slot 0 is one of the four seed slots the node reports; slot 7 lies outside them and must
    // still answer true rather than hide the seed.
    EXPECT_TRUE(CSpineNode::IsSeedVisibleFor(0, nullptr, "n"));
    EXPECT_TRUE(CSpineNode::IsSeedVisibleFor(7, nullptr, "n"));  // an internal error, shown
    // With just the third flag set the plain spine icon is used, while the second flag alone is
    // enough for the frond icon.
    EXPECT_STREQ(CSpineNode::IconFileFor(false, false, true), "/../app_data/Legacy/generator_spine.tga");
    EXPECT_STREQ(CSpineNode::IconFileFor(true, true, true), "/../app_data/Legacy/generator_branch-frond-leaf.tga");
    EXPECT_STREQ(CSpineNode::IconFileFor(false, true, false), "/../app_data/Legacy/generator_frond.tga");
}

// Bounded sizes: steps, segments, force iterations, slices and the level wind's key slot.
TEST_F(SpineNodeTest, BoundedHelpers)
{
    // An output flag that tells the caller a request was cut down to the limit.
    bool bBounded = false;
    // Raising 0 to the minimum of 2 steps does not count as bounding, so the flag stays false; it
    // turns true when the upper limit takes effect, as with 100000 below.
    EXPECT_EQ(CSpineNode::PlacementSteps(0, bBounded), 2);
    EXPECT_FALSE(bBounded);
    EXPECT_EQ(CSpineNode::PlacementSteps(100000, bBounded), CSpineNode::kMaxSpineSegments);
    EXPECT_TRUE(bBounded);
    // 4e9 does not fit in an int, and converting such a float is undefined in C++, so the limit
    // has to apply before the conversion.
    EXPECT_EQ(CSpineNode::SegmentCount(4e9f, 1, bBounded), CSpineNode::kMaxSpineSegments);
    EXPECT_TRUE(bBounded);
    // NaN compares false with every number, so a plain pair of range checks could let it through
    // to the int conversion. The expected answer is the minimum passed as second argument.
    EXPECT_EQ(CSpineNode::SegmentCount(NAN, 2, bBounded), 2);
    // 0.4 truncates to 0 and is lifted to the minimum 1; 9.9 below becomes 9, which shows that
    // fractions are cut off and not rounded.
    EXPECT_EQ(CSpineNode::SegmentCount(0.4f, 1, bBounded), 1);
    EXPECT_EQ(CSpineNode::SegmentCount(9.9f, 1, bBounded), 9);
    // A third argument of 0 is a defined input that answers false.
    EXPECT_FALSE(CSpineNode::IsInSlice(3, 0, 0));
    EXPECT_TRUE(CSpineNode::IsInSlice(4, 1, 3));
    // Levels far outside the usual range, negative ones included, must still map to a usable slot.
    for (int nLevel : {-1000, -1, 0, 1, 2, 3, 4, 5, 1000})
    {
        const int nSlot = CSpineNode::LevelKeySlot(nLevel);
        // The checks together confine the slot to 1 to 10, so that both the slot and its successor
        // stay within 11. The last expression uses integer division to find the start of a group
        // of three: slot 1 gives 3 * 1 - 3 = 0, slot 4 gives 3, slot 10 gives 9. Slot 0 would give
        // -3, a negative index, hence the lower bound of 1.
        EXPECT_GE(nSlot, 1);
        EXPECT_LE(nSlot + 1, 11);
        EXPECT_GE(3 * ((nSlot + 2) / 3) - 3, 0);
    }
    EXPECT_EQ(CSpineNode::LevelKeySlot(2), 4);
    // A zero ancestor length scales nothing.
    EXPECT_EQ(CSpineNode::ScaleByRatio(2.0f, 5.0f, 0.0f, 0.5f), 2.0f);
    // The ratio 4 / 2 would double the value from 2 to 4; the weight 0.5 goes half of that way, to
    // 3.
    EXPECT_FLOAT_EQ(CSpineNode::ScaleByRatio(2.0f, 4.0f, 2.0f, 0.5f), 3.0f);
}

// The sample grows spines on the Tree and on the branch trunk.
TEST_F(SpineNodeTest, SampleGrowsSpines)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SpineShape()));
    CTreeModel& model = document.GetModel();
    const std::vector<CSpineNode*> nodes = SpineNodes(model);
    ASSERT_GE(nodes.size(), 2u);
    int nGrown = 0;
    for (CSpineNode* p : nodes)
    {
        SCOPED_TRACE(p->GetName());
        EXPECT_TRUE(p->HasValidPosition());
        // Skipping here keeps the accesses to m_vLods[0] below valid. A node without a record does
        // not slip through, because nGrown is compared with the full node count after the loop.
        if (p->m_vLods.empty())
            continue;
        ++nGrown;
        ASSERT_EQ(p->m_vLods.size(), 1u);
        for (int k = 0; k < p->PartCount(); ++k)
        {
            const SSpinePart* pPart = p->m_vLods[0].m_apParts[static_cast<size_t>(k)].get();
            ASSERT_NE(pPart, nullptr);
            EXPECT_GE(pPart->m_vSpine.size(), 2u);
            EXPECT_TRUE(FiniteSpine(pPart->m_vSpine));
            // Every frame follows the spine's tangent (a weld re-centres the vertices below its
            // ring on the rings, so the check starts above the weld there).
            const std::vector<SSpineVertex>& v = pPart->m_vSpine;
            // Of the parts, just the main spine (k = 0) is treated as welded; the arms are checked
            // from their second vertex on.
            const bool bWelded = k == 0 && (p->m_vLods[0].m_ucFlags & SSpineLod::WELD_SUCCEEDED) != 0;
            // The tangent at i is taken from its neighbours i - 1 and i + 1, so the first and last
            // vertices are left out. Starting at m_nFirstAboveWeld + 2 keeps the lower neighbour
            // above the weld as well. Writing i + 1 < v.size() avoids the unsigned wrap that
            // v.size() - 1 would give for an empty spine. A dot product above 0.999 allows about
            // 2.6 degrees between the frame's row 2 and the tangent.
            for (size_t i = bWelded ? static_cast<size_t>(p->m_vLods[0].m_nFirstAboveWeld) + 2 : 1; i + 1 < v.size(); ++i)
                EXPECT_GT(v[i].m_matFrame.GetRow(2).Dot((v[i + 1].m_vecPosition - v[i - 1].m_vecPosition).Normalized()),
                          0.999f);
        }
        EXPECT_GT(p->GetLength(), 0.0f);
    }
    EXPECT_EQ(nGrown, static_cast<int>(nodes.size()));
    // The spine trunk grows upright from the Tree; some branches fork into two arms that start
    // at the main spine's last vertex.
    const CSpineNode* pTrunk = dynamic_cast<const CSpineNode*>(FindGenerator(model, "Spine trunk")->m_vNodes.at(0));
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_GT(pTrunk->m_vLods[0].m_apParts[0]->m_vSpine.back().m_vecPosition.z, 8.0f);
    int nForks = 0;
    for (CSpineNode* p : nodes)
        if (p->IsBifurcated())
        {
            ++nForks;
            const SSpineLod& record = p->m_vLods[0];
            // Parts 1 and 2 are the arms and part 0 the main spine; a gap here would show as a
            // break in the fork.
            for (int k = 1; k <= 2; ++k)
                EXPECT_LT((record.m_apParts[static_cast<size_t>(k)]->m_vSpine.front().m_vecPosition -
                           record.m_apParts[0]->m_vSpine.back().m_vecPosition)
                              .Length(),
                          1e-3f);
        }
    // Without at least one fork the checks in the loop above would not have run, and the test
    // would pass without testing them.
    EXPECT_GT(nForks, 0);
    // Spine branches sit on the spine trunk's surface.
    CGenerator* pOnTrunk = FindGenerator(model, "Spine branches 1");
    ASSERT_NE(pOnTrunk, nullptr);
    ASSERT_FALSE(pOnTrunk->m_vNodes.empty());
    for (CNode* pNode : pOnTrunk->m_vNodes)
    {
        auto* p = dynamic_cast<CSpineNode*>(pNode);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->HasValidPosition());
        EXPECT_EQ(p->GetParentNode(), pTrunk);
        EXPECT_FALSE(p->m_vLods.empty());
        EXPECT_GT(p->m_fParentRadius, 0.0f);
    }
}

// Placement spines, geometry spines and lengths are bitwise the same on one and several threads.
TEST_F(SpineNodeTest, ThreadCountDoesNotChangeSpines)
{
    std::vector<std::vector<std::string>> results;
    for (int nThreads : {1, 4})
    {
        omp_set_num_threads(nThreads);
        // A fresh document for each thread count, so that the second result cannot reuse anything
        // computed for the first.
        CTreeDocument document;
        ASSERT_TRUE(SampleModels::BuildSample(document, SpineShape()));
        // The bytes are copied into strings because the document and its nodes are destroyed at
        // the end of each pass.
        results.push_back(SpineBytes(document.GetModel()));
    }
    // Two empty results would compare equal, so the comparison needs at least one spine to mean
    // anything.
    ASSERT_FALSE(results[0].empty());
    EXPECT_EQ(results[0], results[1]);
}

// Degenerate values give a defined result: no NaN, bounded spines, no hang.
TEST_F(SpineNodeTest, DegenerateValuesStayBounded)
{
    struct SCase
    {
        const char* pszName;
        std::vector<std::pair<const char*, float>> values;
    };
    // Values at or far beyond the ends of the usable range. The last case raises the length
    // together with the segment setting, so that the segment count is pushed up by both.
    const SCase cases[] = {
        {"length 0", {{"Spine:Length", 0.0f}}},
        {"accuracy 0", {{"Segments:Accuracy", 0.0f}}},
        {"accuracy 100000", {{"Segments:Accuracy", 100000.0f}}},
        {"segments 100000 on a long spine", {{"Segments:Length", 100000.0f}, {"Spine:Length", 1e6f}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTreeDocument source;
        ASSERT_TRUE(SampleModels::BuildSample(source, SpineShape()));
        CGenerator* pBranches = FindGenerator(source.GetModel(), "Spine branches 1");
        ASSERT_NE(pBranches, nullptr);
        for (const auto& value : c.values)
            ASSERT_TRUE(SampleModels::SetGeneratorValue(*pBranches, value.first, value.second));
        // The values go through a saved file, so the compute below starts from what a load
        // produces, not from the source's already computed nodes. Each case overwrites the same
        // file.
        const std::string path = PathOf("degenerate.vpm");
        ASSERT_TRUE(source.Save(path, false, false));
        CTreeDocument document;
        ASSERT_TRUE(document.Load(path));
        CTreeModel& model = document.GetModel();
        // These values must be bounded without stopping the compute, in contrast to the radial
        // counts in SampleSkinsAreBoundedAndFinite, where Compute answers false.
        ASSERT_TRUE(model.Compute());
        for (CSpineNode* p : SpineNodes(model))
        {
            EXPECT_TRUE(std::isfinite(p->m_fLength));
            for (const auto& pSpine : p->m_apPlacementSpines)
                if (pSpine)
                {
                    EXPECT_LE(pSpine->size(), static_cast<size_t>(CSpineNode::kMaxSpineSegments));
                    EXPECT_TRUE(FiniteSpine(*pSpine));
                }
            for (const SSpineLod& record : p->m_vLods)
                for (const auto& pPart : record.m_apParts)
                    if (pPart)
                    {
                        EXPECT_LE(pPart->m_vSpine.size(), static_cast<size_t>(3 * CSpineNode::kMaxSpineSegments));
                        EXPECT_TRUE(FiniteSpine(pPart->m_vSpine));
                    }
        }
    }
}

// Break decisions of a bifurcated node with style "Random" (a left, b right) and positive arm
// break spots.
TEST_F(SpineNodeTest, RandomBreakStyleRows)
{
    struct SRow
    {
        float a, b;
        bool bLeft, bRight;
    };
    // Read as a rule: the left arm breaks when a is low; the right arm breaks when b is low or
    // when the left arm did not break. With 0.7 and 0.7 neither draw is low, yet the right arm
    // breaks, so one arm at least is cut in each row.
    const SRow rows[] = {{0.2f, 0.2f, true, true}, {0.2f, 0.7f, true, false}, {0.7f, 0.2f, false, true},
                         {0.7f, 0.7f, false, true}};
    for (const SRow& row : rows)
    {
        CSpineNode node;
        // A chance of 1 takes the chance out of the test, which leaves a and b to decide between
        // the arms.
        node.m_aValues[SpineValue::BREAK_CHANCE].SetRawFloat(1.0f);
        node.m_aValues[SpineValue::BREAK_SPOT].SetRawFloat(0.6f);
        node.m_aValues[SpineValue::BIFURCATION_LEFT_BREAK].SetRawFloat(0.1f);
        node.m_aValues[SpineValue::BIFURCATION_RIGHT_BREAK].SetRawFloat(0.1f);
        // Eleven vertices make ten intervals, so step 4 matches the bifurcation spot 4 / 10 = 0.4.
        // The break spot 0.6 lies beyond it, and the main spine is expected to stay uncut.
        node.m_apPlacementSpines[0] = std::make_unique<std::vector<SSpineVertex>>(11);
        node.m_nBifurcationStep = 4;
        node.m_fBifurcationSpot = 0.4f;
        node.m_fLength = 10.0f;
        node.SetBifurcated(true);
        // The entry -1 stands for a spine without a prune step, so the cuts found below come from
        // the break values alone.
        node.ComputeBreaks({-1, -1, -1}, row.a, row.b);
        EXPECT_TRUE(node.IsBifurcated());
        EXPECT_FALSE(node.m_aCuts[0].m_bCut);
        EXPECT_EQ(node.m_aCuts[1].m_bCut, row.bLeft) << row.a << " " << row.b;
        EXPECT_EQ(node.m_aCuts[2].m_bCut, row.bRight) << row.a << " " << row.b;
    }
    // A prune of the main spine before the bifurcation cuts it there and cancels the arms.
    CSpineNode node;
    node.m_apPlacementSpines[0] = std::make_unique<std::vector<SSpineVertex>>(11);
    node.m_nBifurcationStep = 4;
    node.SetBifurcated(true);
    // The main spine is pruned at step 2, before the bifurcation at step 4. The arms would start
    // at a vertex that is cut away, so the node must stop being bifurcated.
    node.ComputeBreaks({2, -1, -1}, 0.0f, 0.0f);
    EXPECT_FALSE(node.IsBifurcated());
    EXPECT_TRUE(node.m_aCuts[0].m_bCut);
    // Step 2 over the ten intervals of eleven vertices gives 0.2.
    EXPECT_FLOAT_EQ(node.m_aCuts[0].m_fPosition, 0.2f);
}

// A file's "LODs" count is bounded by the "LOD" elements present; a repeated part replaces the
// earlier one; a record read without part 0 is rebuilt by the next build.
TEST_F(SpineNodeTest, LodsXmlIsBounded)
{
    // The count is the largest int32, so sizing the list from it would ask for an enormous
    // allocation. One LOD element is present, the Other element does not add to it, and part index
    // 7 lies outside the slots and is ignored.
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString("<LODs Count=\"2147483647\"><LOD Level=\"0\"><Part Index=\"0\"/><Part Index=\"0\"/>"
                                   "<Part Index=\"7\"/></LOD><Other/></LODs>"));
    CSpineNode node;
    node.ReadLodsXml(xml);
    ASSERT_EQ(node.m_vLods.size(), 1u);
    EXPECT_NE(node.m_vLods[0].m_apParts[0], nullptr);
    EXPECT_EQ(node.m_vLods[0].m_apParts[1], nullptr);

    ASSERT_TRUE(xml.LoadFromString("<LODs Count=\"3\"><LOD Level=\"1\"><Part Index=\"1\"/></LOD></LODs>"));
    CSpineNode other;
    other.ReadLodsXml(xml);
    // A count of 3 is cut to the single element present, and the element with Level 1 still lands
    // at position 0. Its missing part 0 stays null, so code that runs between reading and the next
    // build must test that pointer.
    EXPECT_EQ(other.m_vLods.size(), 1u);
    EXPECT_EQ(other.m_vLods[0].m_apParts[0], nullptr);
}

// The saved sample carries its spine trunk's record.
TEST_F(SpineNodeTest, SavedSampleCarriesRecords)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SpineShape()));
    const std::string path = PathOf("spine_tree.vpm");
    ASSERT_TRUE(document.Save(path, false, false));
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFile(path));
    // The search below runs on a second file written from the loaded XML, so it does not depend on
    // how the model file itself is stored.
    ASSERT_TRUE(xml.SaveFile(PathOf("plain.xml"), false));
    const std::string text = ReadFileBytes(PathOf("plain.xml"));
    EXPECT_NE(text.find("<LODs Count=\"1\">"), std::string::npos);
    EXPECT_NE(text.find("<LOD Level=\"0\">"), std::string::npos);
    EXPECT_NE(text.find("<Part Index=\"0\""), std::string::npos);
}

// Copies of the timeline record share its curves without owning them.
TEST_F(SpineNodeTest, TimelineCopiesDoNotOwn)
{
    STimelineSettings a;
    ASSERT_EQ(a.m_vSeasonLabels.size(), 4u);
    // Compared exactly: the stored position is the literal 0.333f, not one third.
    EXPECT_EQ(a.m_vSeasonLabels[1].m_fPosition, 0.333f);
    // The address serves purely as a recognisable pointer value and must not be dereferenced: no
    // curve lives there. If a destructor deleted the pointer, the test would fail badly, because
    // both the copy and a are destroyed while holding it.
    CSplineProperty* pCurve = reinterpret_cast<CSplineProperty*>(&a);
    a.m_pGrowthCurve = pCurve;
    {
        // The inner block destroys the copy before the last check, which is the moment an owning
        // copy would have released the curve.
        const STimelineSettings copy = a;
        EXPECT_EQ(copy.m_pGrowthCurve, pCurve);
    }
    EXPECT_EQ(a.m_pGrowthCurve, pCurve);
}

// Frames that point against their tangent turn about a defined axis; a length of 0 with a
// spine (a stop at the base) and a cut before the bifurcation sample give defined spines.
TEST_F(SpineNodeTest, DegenerateSpinesStayDefined)
{
    LumMatrix3 F;
    // Opposite vectors have a zero cross product and so define no rotation axis; normalising it
    // would give NaN. The turn needs a substitute axis, and the half turn must still end on the
    // target direction.
    GrowthForces::TurnFrame(F, LumVector3{0.0f, 0.0f, 1.0f}, LumVector3{0.0f, 0.0f, -1.0f}, 180.0f);
    EXPECT_LT((F.GetRow(2) - LumVector3{0.0f, 0.0f, -1.0f}).Length(), 1e-4f);
    // The count is limited at both ends: INT_MAX falls to the cap, and a negative count rises to
    // one iteration.
    EXPECT_EQ(GrowthForces::BoundedIterations(2147483647), GrowthForces::kMaxForceIterations);
    EXPECT_EQ(GrowthForces::BoundedIterations(-5), 1);

    {
        SCOPED_TRACE("frames against the tangent");
        CSpineNode node;
        MakeStraightSpines(node, 11, 10.0f, 1);
        node.BuildGeometry();
        ASSERT_EQ(node.m_vLods.size(), 1u);
        const std::vector<SSpineVertex>& v = node.m_vLods[0].m_apParts[0]->m_vSpine;
        ASSERT_GE(v.size(), 10u);
        EXPECT_TRUE(FiniteRecord(node));
        // The vertices share one tangent, straight down, so after the build the frames must have
        // been turned to it, the first and last included.
        for (const SSpineVertex& s : v)
            EXPECT_LT((s.m_matFrame.GetRow(2) - LumVector3{0.0f, 0.0f, -1.0f}).Length(), 1e-3f);
        EXPECT_FLOAT_EQ(v.back().m_fParameter, 1.0f);
    }
    {
        SCOPED_TRACE("length 0 with a spine");
        CSpineNode node;
        MakeStraightSpines(node, 11, 10.0f, 1);
        // Set after the helper has made the spine, to get the pairing that matters: vertices exist
        // while the length is 0, so a division by the length would produce NaN or infinity.
        node.m_fLength = 0.0f;
        node.m_afStopFraction[0] = 0.0f;
        node.BuildGeometry();
        EXPECT_TRUE(FiniteRecord(node));
    }
    {
        SCOPED_TRACE("cut before the bifurcation sample");
        CSpineNode node;
        MakeStraightSpines(node, 21, 10.0f, 3);
        node.SetBifurcated(true);
        // With 21 vertices there are 20 intervals, so step 12 is the spot 0.6. The cut at 0.1
        // comes well before it, and the build has to drop the fork and still leave a main spine of
        // two or more vertices.
        node.m_nBifurcationStep = 12;
        node.m_fBifurcationSpot = 0.6f;
        node.m_aCuts[0] = {0.1f, true};
        node.BuildGeometry();
        EXPECT_FALSE(node.IsBifurcated());
        ASSERT_EQ(node.m_vLods.size(), 1u);
        EXPECT_GE(node.m_vLods[0].m_apParts[0]->m_vSpine.size(), 2u);
        EXPECT_TRUE(FiniteRecord(node));
    }
    {
        SCOPED_TRACE("a bifurcated spine splits at its sample");
        CSpineNode node;
        MakeStraightSpines(node, 21, 10.0f, 3);
        node.SetBifurcated(true);
        node.m_nBifurcationStep = 10;
        node.m_fBifurcationSpot = 0.5f;
        node.BuildGeometry();
        ASSERT_TRUE(node.IsBifurcated());
        const SSpineLod& record = node.m_vLods[0];
        // The split is expected at step over sample count, 10 / 21 = 0.476, and not at the spot
        // 0.5. Times the length 10 that is 4.762, and the tolerance of 0.001 keeps it apart from
        // 5.
        EXPECT_NEAR(record.m_apParts[0]->m_vSpine.back().m_fParameter * 10.0f, 10.0f * 10.0f / 21.0f, 1e-3f);
        EXPECT_GE(record.m_apParts[1]->m_vSpine.size(), 2u);
        EXPECT_TRUE(FiniteRecord(node));
    }
    {
        SCOPED_TRACE("a record read without part 0");
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString("<LODs Count=\"1\"><LOD Level=\"0\"><Part Index=\"2\"/></LOD></LODs>"));
        CSpineNode node;
        // The read comes first, so the build meets an existing record that holds part 2 but no
        // part 0. With one straight spine the new record must have part 0 and no leftover part 2.
        node.ReadLodsXml(xml);
        MakeStraightSpines(node, 11, 10.0f, 1);
        node.BuildGeometry();
        ASSERT_EQ(node.m_vLods.size(), 1u);
        ASSERT_NE(node.m_vLods[0].m_apParts[0], nullptr);
        EXPECT_EQ(node.m_vLods[0].m_apParts[2], nullptr);
        EXPECT_GE(node.m_vLods[0].m_apParts[0]->m_vSpine.size(), 2u);
    }
}

// Rings of five vertices joined segment by segment: 8 triangles per segment, every ring vertex
// placed at the radius around its spine vertex, normals of unit length; quads give 4 per segment.
TEST_F(SpineNodeTest, BranchSkinRingsAndStrips)
{
    CSpineNode node;
    node.RegisterProperties();
    MakeStraightSpines(node, 6, 10.0f, 1);
    node.m_aValues[SpineValue::GEOMETRY_BRANCH].SetRawInt(1);
    // Four radial segments need five vertices per ring, because the seam position is stored twice,
    // once at each end of the ring.
    node.m_aValues[SpineValue::SEGMENTS_RADIAL].SetRawInt(4);
    node.m_fBaseRadius = 1.0f;
    node.BuildGeometry();
    ASSERT_EQ(node.m_vLods.size(), 1u);
    const SSpinePart& part = *node.m_vLods[0].m_apParts[0];
    ASSERT_NE(part.m_pBranchSkin, nullptr);
    const CNodeSkin& skin = *part.m_pBranchSkin;
    const std::vector<SSpineVertex>& v = part.m_vSpine;
    ASSERT_GE(v.size(), 2u);
    uint32_t nRings = 0;
    for (const SSpineVertex& s : v)
    {
        EXPECT_EQ(s.m_nRingCount, 5);
        // Rings are stored back to back in spine order, so the starts run 0, 5, 10 and so on. The
        // vertex lookup further down relies on this, and the total below shows that the skin holds
        // no vertices beyond the rings.
        EXPECT_EQ(s.m_nRingStart, static_cast<int32_t>(nRings));
        nRings += 5;
    }
    EXPECT_EQ(skin.m_uiNumVertices, nRings);
    // Between two rings lie four quads, which make 8 triangles or 24 indices. A spine of three
    // vertices has two segments and so 48 indices.
    EXPECT_EQ(skin.m_uiNumIndices, 24u * static_cast<uint32_t>(v.size() - 1));
    for (size_t k = 0; k < v.size(); ++k)
        for (int j = 0; j < 5; ++j)
        {
            const CSkinVertex& sv = skin.m_pVertices[v[k].m_nRingStart + j];
            EXPECT_NEAR((sv.m_vPosition - v[k].m_vecPosition).Length(), v[k].m_fRadius, 1e-4f);
            EXPECT_NEAR(sv.m_vNormal.Length(), 1.0f, 1e-4f);
        }
    // The seam vertex repeats the first.
    EXPECT_LT((skin.m_pVertices[4].m_vPosition - skin.m_pVertices[0].m_vPosition).Length(), 1e-5f);
}

// The sample's spines carry closed tube skins with finite vertices; flares that no skin can hold
// are bounded, and radial counts past the usable value stop the compute with defined skins.
TEST_F(SpineNodeTest, SampleSkinsAreBoundedAndFinite)
{
    CTreeDocument source;
    ASSERT_TRUE(SampleModels::BuildSample(source, SpineShape()));
    CGenerator* pBranches = FindGenerator(source.GetModel(), "Spine branches 1");
    ASSERT_NE(pBranches, nullptr);
    // The flare number 2e9 still fits an int32, so it arrives as a valid but absurd count. The
    // flare limit has to catch it, not the conversion.
    ASSERT_TRUE(SampleModels::SetGeneratorValues(*pBranches, {{"Branch:Flares:Number", 2e9f},
                                                              {"Segments:Radial", 100000.0f},
                                                              {"Segments:Accuracy", 100000.0f}}));
    const std::string path = PathOf("huge_skin.vpm");
    ASSERT_TRUE(source.Save(path, false, false));
    // The strings just select the case: an empty one builds the ordinary sample, the other loads
    // the file saved above from path.
    for (const char* pszPath : {"", "huge"})
    {
        CTreeDocument document;
        if (std::string(pszPath).empty())
            ASSERT_TRUE(SampleModels::BuildSample(document, SpineShape()));
        else
        {
            ASSERT_TRUE(document.Load(path));
            // The stop is the expected outcome. The loop below still inspects the skins, since a
            // compute that ends early must leave finite vertices and valid indices behind.
            EXPECT_FALSE(document.GetModel().Compute());
            EXPECT_EQ(document.GetModel().GetComputeStop(), CTreeModel::STOP_VERTEX_BUDGET);
        }
        int nSkins = 0;
        for (CSpineNode* p : SpineNodes(document.GetModel()))
            for (const SSpineLod& record : p->m_vLods)
                for (const auto& pPart : record.m_apParts)
                    if (pPart && pPart->m_pBranchSkin && pPart->m_pBranchSkin->m_uiNumVertices > 0)
                    {
                        ++nSkins;
                        const CNodeSkin& skin = *pPart->m_pBranchSkin;
                        EXPECT_LE(skin.m_uiNumVertices, CSpineNode::kMaxSkinVertices);
                        EXPECT_LE(pPart->m_vFlares.size(), static_cast<size_t>(CSpineNode::kMaxFlares));
                        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
                        {
                            // A NaN or infinity in any component carries over into the length, so
                            // one check covers x, y and z.
                            ASSERT_TRUE(std::isfinite(skin.m_pVertices[i].m_vPosition.Length()));
                            ASSERT_TRUE(std::isfinite(skin.m_pVertices[i].m_vNormal.Length()));
                        }
                        for (uint32_t i = 0; i < skin.m_uiNumIndices; ++i)
                            ASSERT_LT(skin.m_pIndices[i], skin.m_uiNumVertices);
                    }
        // A skin is demanded from the ordinary sample alone; the stopped compute may end before
        // any skin has vertices.
        if (std::string(pszPath).empty())
        {
            EXPECT_GT(nSkins, 0);
        }
    }
}

// The committed samples load and compute without an error line; the frond sample's spines
// carry fronds again.
TEST_F(SpineNodeTest, CommittedSampleLoadsWithoutErrors)
{
    for (const char* pszName : {"spine_tree.vpm", "spine_fronds.vpm"})
    {
        SCOPED_TRACE(pszName);
        const std::string path = std::string(SYLVA_TEST_DATA_DIR) + "/models/" + pszName;
        CTreeDocument document;
        ASSERT_TRUE(document.Load(path));
        ASSERT_TRUE(document.GetModel().Compute());
        // The failure message prints the captured text, so the offending line is visible without
        // another run.
        EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
        // Counts parts that have frond triangles in either kind of frond skin; a part with both
        // counts once, and a skin without indices does not count.
        int nFronds = 0;
        for (CSpineNode* p : SpineNodes(document.GetModel()))
            for (const SSpineLod& record : p->m_vLods)
                for (const auto& pPart : record.m_apParts)
                    nFronds += pPart && ((pPart->m_pFrondSkin && pPart->m_pFrondSkin->m_uiNumIndices > 0) ||
                                         (pPart->m_pFrondMeshSkin && pPart->m_pFrondMeshSkin->m_uiNumIndices > 0))
                                   ? 1
                                   : 0;
        EXPECT_FALSE(SpineNodes(document.GetModel()).empty());
        // Comparing two booleans tests both directions: the frond sample must have at least one
        // frond, and the plain tree sample must have none.
        EXPECT_EQ(nFronds > 0, std::string(pszName) == "spine_fronds.vpm");
    }
}
