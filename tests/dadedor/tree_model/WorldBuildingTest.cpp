// The world-building export: proxy instances from a small test node, repeated over the tile
// grid of the zones' extents, as VWA and VXF text against golden files; the extents and tile
// lines, the refusals (oversize grid, unwritable target) and that a failed export leaves an
// existing file alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "dadedor/generation/StartNode.h"
#include "dadedor/node_core/WorldBuilding.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/TestFiles.h"

namespace {

// A root that answers the world-building walk with fixed records and extents.
class CWorldRoot : public CModelTestRoot
{
public:
    // The body comes further down because it needs the complete type of the records collector,
    // which in turn casts to this class.
    const SNodeKind& GetKind() const override;

    std::vector<std::pair<std::string, ProxyInstance>> m_vRecords;
    bool m_bZone = true;
    // Mutable because the collector sees the node only as const, yet has to note the folder it was
    // handed so that a test can check it.
    mutable std::string m_sFolder;
};

// Holds no state of its own: one shared object serves every root of this kind, and the data comes
// from the node passed to Collect.
class CWorldRootRecords final : public CNodeWorldBuilding
{
public:
    // Appends under the record's name, so the two "meshes/rock.obj" records become one key with
    // two instances, while "other\\rock.obj" stays a key of its own. The cast holds because only
    // the kind of CWorldRoot points to this collector.
    void Collect(const CNode& node, ProxyInstanceMap& map, int, LumBoundingBox& box, const std::string& folder,
                 uint32_t) const override
    {
        const CWorldRoot& root = static_cast<const CWorldRoot&>(node);
        root.m_sFolder = folder;
        for (const auto& entry : root.m_vRecords)
            map[entry.first].push_back(entry.second);
        // The zone is 10 wide and 5 deep, which is where the expected line "tile: 10 5" comes
        // from. Without a zone the box stays as the caller passed it.
        if (root.m_bZone)
            box.GrowToInclude(LumBoundingBox({-5.0f, -2.5f, 0.0f}, {5.0f, 2.5f, 1.0f}));
    }
};

const SNodeKind& CWorldRoot::GetKind() const
{
    // Both statics last until the program ends, so the pointer kept in the kind and the returned
    // reference stay valid. The kind starts as a copy of the test kind and differs only in its
    // world-building entry.
    static const CWorldRootRecords s_records;
    static const SNodeKind s_kind = [] {
        SNodeKind kind = TestKindOf<CWorldRoot>();
        kind.m_pWorldBuilding = &s_records;
        return kind;
    }();
    return s_kind;
}

// Position, frame rows and scale.
ProxyInstance Instance(LumVector3 p, LumVector3 x, LumVector3 y, LumVector3 z, float fScale)
{
    // Thirteen values in a fixed order: three of position, three for each of the three rows, then
    // the scale.
    return {p.x, p.y, p.z, x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z, fScale};
}

class WorldBuildingTest : public SylvaFileTest
{
protected:
    // The order matters: the model is emptied, the template is set under the tree kind's id, and
    // only then is the root created, so that the root is a CWorldRoot and the cast that follows
    // holds.
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        m_model.DeleteAllObjects(true, false);
        m_model.SetNodeTemplate(TreeKind().m_uiFileId, new CWorldRoot());
        m_model.CreateRootGenerator();
        m_pRoot = static_cast<CWorldRoot*>(m_model.GetRootNode());
        // Two names that differ only by folder, one of them with two instances; the second
        // turned a quarter about Z.
        m_pRoot->m_vRecords = {
            {"meshes/rock.obj", Instance({1, 2, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0f)},
            {"meshes/rock.obj", Instance({3, -1, 0.5f}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 1.5f)},
            {"other\\rock.obj", Instance({0.25f, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.0f)},
        };
    }

    static std::string Golden(const std::string& name)
    {
        return ReadFileBytes(std::string(SYLVA_TEST_DATA_DIR) + "/world_building/" + name);
    }

    CTreeModel m_model;
    // Points into the model's own tree, so it is usable only as long as that root exists.
    CWorldRoot* m_pRoot = nullptr;
};

}  // namespace

TEST_F(WorldBuildingTest, FilesMatchTheGoldenTextForOneAndTwoTiles)
{
    // A count is the instances under one name times the tiles. The VWA rows look for the name with
    // two instances (2, then 2 x 9 = 18), the VXF rows for the name with one (1, then 9).
    struct
    {
        int nTiles;
        int nFormat;
        const char* pszGolden;
        const char* pszCounts;
    } aCases[] = {
        {1, 0, "tiles1.vwa", "2\trock.obj\n"},
        {1, 1, "tiles1.vxf", "1\trock.obj\n"},
        {2, 0, "tiles2.vwa", "18\trock.obj\n"},
        {2, 1, "tiles2.vxf", "9\trock.obj\n"},
    };
    for (const auto& c : aCases)
    {
        // Clears the previous case's output, so that each search below can match only text from
        // this export.
        App().Reset();
        const std::string target = PathOf(c.pszGolden);
        ASSERT_TRUE(m_model.ExportWorldBuilding(target, 0, c.nTiles, c.nFormat)) << c.pszGolden;
        EXPECT_EQ(ReadFileBytes(target), Golden(c.pszGolden)) << c.pszGolden;
        // The collector receives the target's directory with a closing slash, not the target path.
        EXPECT_EQ(m_pRoot->m_sFolder, m_dir.string() + "/");
        const std::string text = App().AllText();
        EXPECT_NE(text.find("tile: 10 5\n\n"), std::string::npos) << text;
        EXPECT_NE(text.find("extents: { min:(X:-5., Y:-2.5, Z:0.)\n  max:(X:5., Y:2.5, Z:1.) }\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find(c.pszCounts), std::string::npos) << text;
        // A tile count of n spans 2n - 1 cells on each axis. One gives 1 cell and 3 instances; two
        // gives 3 x 3 = 9 cells and 27 instances.
        const int nTotal = 3 * (2 * c.nTiles - 1) * (2 * c.nTiles - 1);
        EXPECT_NE(text.find("\ndone [exported " + std::to_string(nTotal) + " trees].\n"), std::string::npos) << text;
    }
    EXPECT_EQ(Listing().size(), 4u) << "no file is left beside the targets";
}

// With no extents the tile size is 0 by 0, so all nine cells shift the instance by nothing and the
// same line is written nine times.
TEST_F(WorldBuildingTest, WithoutZonesEveryTileLandsOnTheInstance)
{
    m_pRoot->m_bZone = false;
    // Keeps only the first record, the unturned instance at (1, 2, 0) with scale 1.
    m_pRoot->m_vRecords.resize(1);
    const std::string target = PathOf("flat.vxf");
    ASSERT_TRUE(m_model.ExportWorldBuilding(target, 0, 2, 1));
    EXPECT_NE(App().AllText().find("tile: 0 0\n\n"), std::string::npos);
    // The name, the instance count, one line per instance and a blank line at the end. The
    // comparison is by bytes, so the sign of "-0" counts too.
    std::string expected = "rock.obj\n9\n";
    for (int i = 0; i < 9; ++i)
        expected += "1 2 0 -0 1\n";
    EXPECT_EQ(ReadFileBytes(target), expected + "\n");

    // Having nothing to export counts as success: the call returns true, but it warns and creates
    // no file.
    m_pRoot->m_vRecords.clear();
    App().Reset();
    ASSERT_TRUE(m_model.ExportWorldBuilding(PathOf("none.vxf"), 0, 1, 1));
    EXPECT_NE(App().AllText().find("<warning> No world building data available.\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(PathOf("none.vxf")));
}

TEST_F(WorldBuildingTest, FailuresLeaveTheTargetAloneAndSayNoDone)
{
    const std::string target = PathOf("kept.vwa");
    WriteFileBytes(target, "old");
    struct
    {
        std::string path;
        int nTiles;
        const char* pszError;
    } aCases[] = {
        // 199999^2 tiles of three instances: far beyond the limit, and beyond 32 bits.
        {target, 100000, "<error> The world building export would write more than 10000000 instances"},
        // 1827^2 x 3 instances are just above the limit (1825^2 x 3 would be written).
        {target, 914, "<error> The world building export would write more than 10000000 instances"},
        {PathOf("missing/dir/out.vwa"), 1, "<error> Could not open ["},
    };
    for (const auto& c : aCases)
    {
        App().Reset();
        EXPECT_FALSE(m_model.ExportWorldBuilding(c.path, 0, c.nTiles, 0)) << c.nTiles;
        const std::string text = App().AllText();
        EXPECT_NE(text.find(c.pszError), std::string::npos) << text;
        EXPECT_EQ(text.find("done ["), std::string::npos) << text;
        // Checked in the third case as well, where the export aims at another path and must still
        // not touch this file.
        EXPECT_EQ(ReadFileBytes(target), "old");
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"kept.vwa"});
}
