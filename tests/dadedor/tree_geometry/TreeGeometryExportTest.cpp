// CTreeGeometry::Export: the object tree built or not by the include options, bones and
// collision objects moved into export space, the root named after the file, and the exporter
// found by the extension.
#include <cstdio>

#include "dadedor/exporters/TreeGeometryExporter.h"
#include "tests/dadedor/tree_geometry/GeometryFixture.h"
#include "tests/support/TestFiles.h"

namespace
{
// Records what the geometry looked like when it was handed over.
class CRecordingExporter : public CTreeGeometryExporter
{
public:
    // The object registers itself as soon as it exists, so a test only has to declare one before
    // it calls Export, and the extension must not clash with another recorder alive at that time.
    explicit CRecordingExporter(const char* pszExtension, bool bResult) : m_sExtension(pszExtension), m_bResult(bResult)
    {
        // The member initializers have already run here, so m_sExtension holds its value.
        RegisterExporter(this, m_sExtension);
    }
    // Registration hands out this object's address; it must be withdrawn before the object dies,
    // or a later lookup would reach a dead exporter.
    ~CRecordingExporter() override { UnregisterExporter(this, m_sExtension); }
    std::string GetExtension() override { return m_sExtension; }
    std::string GetName() override { return "Recording"; }
    // Copies what it needs during the call, so the tests compare the state at the hand-over and
    // not what the geometry holds afterwards.
    bool Export(CTreeGeometry* pGeometry, const std::string& path) override
    {
        ++m_nCalls;
        m_sPath = path;
        m_sRootName = pGeometry->m_RootObject.m_sName;
        m_nObjects = pGeometry->m_nObjectCount;
        m_nPolygons = pGeometry->m_nPolygonTotal;
        return m_bResult;
    }

    std::string m_sExtension;
    bool m_bResult;
    int m_nCalls = 0;
    std::string m_sPath, m_sRootName;
    // -1 means Export was not called yet, since 0 is a real result for an empty tree.
    int32_t m_nObjects = -1, m_nPolygons = -1;
};
}  // namespace

TEST_F(GeometryTest, ExportBuildsTheTreeOnlyWhenSomethingIsIncluded)
{
    CRecordingExporter exporter("tst", true);
    CNodeSkin* pSkin = MakeSquare();
    for (bool bInclude : {true, false})
    {
        SExportSettings settings;
        settings.m_bInclude3dGeometry = bInclude;
        settings.m_eGrouping = 2;
        CTreeGeometry geometry(nullptr, settings);
        geometry.AddChunk(Chunk(pSkin));
        // The lookup must match TST to the registered tst, and the dot in the folder name must not
        // cut the path short.
        EXPECT_TRUE(geometry.Export("/some.folder/My tree.TST"));
        EXPECT_EQ(exporter.m_sRootName, "My tree");
        // With the tree built these are the root and one group, holding the square as a single
        // quad.
        EXPECT_EQ(exporter.m_nObjects, bInclude ? 2 : 0);
        EXPECT_EQ(exporter.m_nPolygons, bInclude ? 1 : 0);
        EXPECT_EQ(geometry.m_RootObject.m_vecChildren.size(), bInclude ? 1u : 0u);
    }
    EXPECT_EQ(exporter.m_nCalls, 2);
}

TEST_F(GeometryTest, ExportAnswersTheExportersResultAndFalseWithoutExporter)
{
    CRecordingExporter failing("bad", false);
    SExportSettings settings;
    // In the last path the only dot belongs to the folder, so the file has no extension and no
    // exporter is found.
    const std::pair<const char*, bool> cases[] = {
        {"out/tree.bad", false}, {"out/tree.none", false}, {"out.models/tree", false}};
    for (const auto& c : cases)
    {
        CTreeGeometry geometry(nullptr, settings);
        EXPECT_EQ(geometry.Export(c.first), c.second) << c.first;
    }
    EXPECT_EQ(failing.m_nCalls, 1);
}

TEST_F(GeometryTest, ExportMovesBonesAndCollisionObjectsIntoExportSpace)
{
    CRecordingExporter exporter("tst", true);
    SExportSettings settings;
    settings.m_bTransformSwapYZ = true;
    settings.m_fTransformScale = 2.0f;
    CTreeGeometry geometry(nullptr, settings);
    // Bone 0 names itself as its parent, and bone 5 names parent 9, which does not exist and ends
    // up as 0.
    geometry.AddBone(0, 0, {0, 0, 0}, {0, 0, 1}, 1.0f, 1.0f, nullptr);
    geometry.AddBone(3, 0, {0, 0, 1}, {0, 1, 2}, 0.5f, 1.0f, nullptr);
    geometry.AddBone(5, 9, {1, 2, 3}, {1, 2, 4}, 0.25f, 1.0f, nullptr);
    SExportCollisionObject sphere;
    sphere.m_vecStart = sphere.m_vecEnd = {1, 2, 3};
    sphere.m_fRadius = 1.5f;
    geometry.AddCollisionObject(sphere);
    ASSERT_TRUE(geometry.Export("tree.tst"));

    const SExportBone& root = geometry.m_mapBones.at(0);
    EXPECT_EQ(root.m_vecChildren, (std::vector<int32_t>{3}));  // never its own child
    const SExportBone& orphan = geometry.m_mapBones.at(5);
    EXPECT_EQ(orphan.m_nParentId, 0);
    // The point (1, 2, 3) becomes (1, 3, -2) by the swap and (2, 6, -4) by the scale; radii take
    // the scale alone.
    EXPECT_NEAR(orphan.m_vecStart.x, 2.0f, 1e-5f);
    EXPECT_NEAR(orphan.m_vecStart.y, 6.0f, 1e-5f);
    EXPECT_NEAR(orphan.m_vecStart.z, -4.0f, 1e-5f);
    EXPECT_EQ(orphan.m_fRadius, 0.5f);
    const SExportCollisionObject& moved = geometry.m_vecCollisionObjects.at(0);
    EXPECT_NEAR(moved.m_vecEnd.y, 6.0f, 1e-5f);
    EXPECT_EQ(moved.m_fRadius, 3.0f);
}
