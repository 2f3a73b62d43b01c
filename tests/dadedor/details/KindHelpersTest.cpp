// What the detail and surface kinds share: a template filled from rows, the property-bar tabs
// by edit mode, and children placed on a mesh frond's vertex anchors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/FrondNode.h"
#include "dadedor/details/KnotNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestFixtures.h"

namespace {

// The fill routine is checked first on a hand-made row table and then through the records that
// real nodes register, so a failure in the second half alone points to a kind's own rows. The tab
// test changes nothing but the application's edit mode between calls; that mode is shared state,
// which the fixture puts back to 0 after each test. The anchor test builds a sample document,
// overwrites the anchors of one frond's mesh with values computed from their index, and expects
// the same pattern back in the placements.
class KindHelpersTest : public SylvaFileTest
{
protected:
    void TearDown() override
    {
        // The tab test ends with the mode at 6. GoogleTest also runs this after a failed ASSERT
        // has left a test early.
        App().m_nEditMode = 0;
        SylvaFileTest::TearDown();
    }
};

}  // namespace

// Rows land at their own index whatever their order, a row outside the count is passed over,
// only the column record takes column overrides, and a filled template is left as it is.
TEST_F(KindHelpersTest, TemplateFillsOnceWithEachRowAtItsIndex)
{
    // The first field is the target index. The rows come as 2, 0, 5, 1, so filling in table order
    // would put them in the wrong places.
    const DetailKinds::SPropertyRow kRows[] = {
        {2, "Mesh:Material", 'M', 0, 0, 0, 1, 0, 0, 0, "5-9,24", "2", nullptr},
        {0, "Mesh:Scale", 'R', 1.5f, 0, -10, 10, 0, 1, 0, "1,4-7,24", "", nullptr},
        {5, "Mesh:Beyond", 'R', 0, 0, 0, 1, 0, 0, 0, "24", "", nullptr},
        {1, "Mesh:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,16,24", "", "Set|Offset from parent"},
    };
    PropertyRecordTable records;
    std::vector<std::string> seeds;
    // With a count of 3, row 5 falls outside; the closing 2 names the record that takes column
    // overrides.
    ASSERT_TRUE(DetailKinds::FillTemplate(records, seeds, {"Random Seeds:Geometry", ""}, 3, kRows, 2));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].m_sPath, "Mesh:Scale");
    EXPECT_FLOAT_EQ(records[0].m_defaultValue.m_fReal, 1.5f);
    EXPECT_EQ(records[1].m_sPath, "Mesh:Style");
    // The bar in "Set|Offset from parent" separates the two option names.
    EXPECT_EQ(records[1].m_vOptionNames.size(), 2u);
    EXPECT_EQ(records[2].m_sPath, "Mesh:Material");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(records[static_cast<size_t>(i)].m_nColumnOverrideIndex, i == 2 ? 0 : -1) << i;
    EXPECT_EQ(seeds, (std::vector<std::string>{"Random Seeds:Geometry", ""}));

    // A marker: a second fill that rewrote the records would bring "Mesh:Scale" back.
    records[0].m_sPath = "Edited";
    // The seeds and the column index differ from the first call, so a partial overwrite of either
    // would show below.
    EXPECT_FALSE(DetailKinds::FillTemplate(records, seeds, {"Other"}, 3, kRows, -1));
    EXPECT_EQ(records[0].m_sPath, "Edited");
    EXPECT_EQ(records[2].m_nColumnOverrideIndex, 0);
    EXPECT_EQ(seeds.size(), 2u);

    // The kinds' own templates: the material list of each takes the column overrides.
    CBranchMeshNode mesh;
    mesh.RegisterProperties();
    CStitchNode stitch;
    stitch.RegisterProperties();
    CKnotNode knot;
    knot.RegisterProperties();
    EXPECT_EQ(mesh.GetPropertyRecords()[BranchMeshValue::MATERIAL].m_nColumnOverrideIndex, 0);
    EXPECT_EQ(stitch.GetPropertyRecords()[StitchValue::BAND_MATERIAL].m_nColumnOverrideIndex, 0);
    // The knot has no column record, so -1 must stand in its whole table.
    for (const SPropertyRecord& record : knot.GetPropertyRecords())
        EXPECT_EQ(record.m_nColumnOverrideIndex, -1) << record.m_sPath;
    EXPECT_EQ(mesh.GetPropertyRecords().size(), static_cast<size_t>(BranchMeshValue::COUNT));
    EXPECT_EQ(stitch.GetPropertyOrder().size(), static_cast<size_t>(StitchValue::COUNT));
    EXPECT_EQ(mesh.GetKind().m_classId, knot.GetKind().m_classId);
    EXPECT_EQ(stitch.GetKind().m_classId, knot.GetKind().m_classId);
    EXPECT_NE(mesh.GetTypeId(), stitch.GetTypeId());
}

// "Gen" leads the tabs while generators are edited (modes below 4), never in node editing.
TEST_F(KindHelpersTest, TabsLeadWithGenerationOnlyWhileGeneratorsAreEdited)
{
    CBranchMeshNode mesh;
    CStitchNode stitch;
    CKnotNode knot;
    const struct
    {
        CNode* pNode;
        std::vector<std::string> tabs;  // in node editing
    } kinds[] = {
        {&mesh, {"Mesh", "Weld", "Material", "LOD"}},
        {&stitch, {"Settings", "Blend", "Band", "Lightmap", "LOD"}},
        {&knot, {"Geometry", "Outer", "Inner", "Core", "Segments", "Material", "LOD"}},
    };
    // Modes 3 and 4 lie on either side of the switch: a mesh node's tabs start with "Gen" in 3 and
    // with "Mesh" in 4.
    for (int nMode : {0, 3, 4, 6})
        for (const auto& kind : kinds)
        {
            App().m_nEditMode = nMode;
            std::vector<SPropertyGroup> groups(1);  // a stale entry goes
            kind.pNode->GetPropertyGroups(groups);
            std::vector<std::string> names;
            for (const SPropertyGroup& group : groups)
                names.push_back(group.m_sTabName);
            std::vector<std::string> expected = kind.tabs;
            if (nMode < 4)
                expected.insert(expected.begin(), "Gen");
            EXPECT_EQ(names, expected) << kind.pNode->GetTypeName() << " in mode " << nMode;
            if (nMode < 4)
            {
                EXPECT_EQ(groups.front().m_sPrefixes, "Generation:");
            }
        }
}

// A mesh frond's children sit on the vertex anchors of the chosen restriction, each with its
// anchor's side.
TEST_F(KindHelpersTest, FrondChildrenTakeTheSideOfTheirAnchor)
{
    InstallCurvePropertyFactory(App());
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetFrondSampleShapes().front()));
    CTreeModel& model = document.GetModel();
    CFrondNode* pFrond = nullptr;
    // Nothing stops the search at a match, so the last placed frond with a mesh id is used.
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* p = dynamic_cast<CFrondNode*>(pNode))
                if (p->m_nMeshId > 0 && p->HasValidPosition())
                    pFrond = p;
    ASSERT_NE(pFrond, nullptr);
    SMeshAsset* pMesh = model.GetAssets().GetMesh(pFrond->m_nMeshId);
    ASSERT_NE(pMesh, nullptr);
    // Every level of detail gets the same pattern, so the result does not hang on which one the
    // placement reads.
    for (SMeshLod& lod : pMesh->m_vLods)
        for (size_t k = 0; k < lod.m_vAnchors.size(); ++k)
        {
            // Sides run 0, 1, 2 and restrictions 1, 2 by index: anchor 4 gets side 1 and
            // restriction 1.
            lod.m_vAnchors[k].m_ucFlag = static_cast<uint8_t>(k % 3);
            lod.m_vAnchors[k].m_nCount = 1 + static_cast<int32_t>(k % 2);
        }
    const auto Place = [&](int nRestriction) {
        std::vector<SChildPlacement> v(1);  // placements already there stay first
        pFrond->PlaceOnMeshAnchors(v, pFrond->GetGenerator(), 3, -1e6f, 1e6f, nRestriction);
        // Drops the entry put in beforehand. Had the call cleared the list, anchor 0 would be lost
        // here and the index check would fail.
        return std::vector<SChildPlacement>(v.begin() + 1, v.end());
    };
    const std::vector<SChildPlacement> all = Place(0);
    // Three anchors are the fewest that show all three sides.
    ASSERT_GE(all.size(), 3u);
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ(all[i].m_nAnchorIndex, static_cast<int32_t>(i));
        EXPECT_EQ(all[i].m_nSide, static_cast<int32_t>(i % 3)) << i;
    }
    for (int nRestriction : {1, 2})
    {
        const std::vector<SChildPlacement> some = Place(nRestriction);
        // Even anchors carry restriction 1, odd ones 2. Of five anchors, restriction 1 keeps 0, 2,
        // 4, which is (5 + 1) / 2 = 3, and restriction 2 keeps 1 and 3.
        EXPECT_EQ(some.size(), (all.size() + (nRestriction == 1 ? 1 : 0)) / 2) << nRestriction;
        for (const SChildPlacement& p : some)
        {
            EXPECT_EQ(1 + p.m_nAnchorIndex % 2, nRestriction);
            // The index still counts in the mesh's full anchor list, not among the kept ones:
            // under restriction 2 the anchor with index 3 has side 0.
            EXPECT_EQ(p.m_nSide, p.m_nAnchorIndex % 3);
        }
    }
}
