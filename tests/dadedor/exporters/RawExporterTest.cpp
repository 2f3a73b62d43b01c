// The raw XML exporter: a golden file of a small geometry, the edge cases of the file's form,
// leaf meshes and their texture coordinates, cancels and write failures.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include <sys/resource.h>

#include "dadedor/assets/Assets.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryRawExporter.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumDisplaySystem.h"
#include "tests/dadedor/exporters/RawXmlChecks.h"
#include "tests/support/TestFiles.h"

namespace
{
std::string Golden(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/exporters/" + name;
}

// A scene object that only carries a name (the objects of chunks without a node are named
// after it).
class CNamedObject : public LumDisplayObject
{
public:
    LumTypeId GetTypeId() const override { return LumTypeId(); }
    std::string GetTypeName() const override { return "Named"; }
};

// A model whose library holds two materials without textures and two leaf meshes, and the
// chunks, spine and bones of a small tree that refer to them.
class RawExporterTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        CExportManager::GetInstance()->ResetProgress();
        CExportManager::GetInstance()->SetPollHook(nullptr);
        m_pModel = std::make_unique<CTreeModel>();
        m_pModel->Compute();
        CAssets& assets = m_pModel->GetAssets();
        for (const auto& material : {std::make_pair(std::string("Bark"), 1), std::make_pair(std::string("Leaf"), 2)})
            for (SMaterialMap& map : assets.GetMaterials()[assets.AddMaterial(material.first, material.second)].m_aMaps)
            {
                map.Set(MAP_TEX_ENABLED, false);
                map.m_sTexFilename.clear();
            }

        // Mesh 1: embedded, a unit card (two triangles, one quad) at level 0 only.
        SMeshAsset& card = assets.GetMeshes()[assets.AddMesh("Leaf card", 1)];
        card.m_bEmbedded = true;
        SMeshLod& lod = card.m_vLods[0];
        lod.m_fOrigScale = 0.5f;
        const float afCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& corner : afCorners)
        {
            SMeshVertex v;
            v.m_afPosition[0] = corner[0];
            v.m_afPosition[1] = corner[1];
            v.m_afNormal[2] = 1.0f;
            v.m_afBinormal[1] = 1.0f;
            v.m_afTangent[0] = 1.0f;
            v.m_afTexcoord[0] = corner[0];
            v.m_afTexcoord[1] = corner[1];
            v.m_afColor[1] = 0.5f;
            lod.m_vVertices.push_back(v);
        }
        lod.m_vIndices = {0, 1, 2, 0, 2, 3};
        lod.m_vQuadIndices = {0, 1, 2, 3};
        // Mesh 2: from files; level 0 a triangle, level 1 without a file, level 2 a file
        // without vertices.
        SMeshAsset& file = assets.GetMeshes()[assets.AddMesh("Leaf file", 2)];
        file.m_nOrient = 1;
        file.m_nFlip = 4;
        file.m_bFlipNormals = true;
        file.m_vLods[0].m_sFilename = "/meshes/leaf.obj";
        file.m_vLods[0].m_vVertices.resize(3);
        file.m_vLods[0].m_vVertices[1].m_afPosition[0] = 1.0f;
        file.m_vLods[0].m_vVertices[2].m_afPosition[1] = 1.0f;
        file.m_vLods[0].m_vIndices = {0, 1, 2};
        file.m_vLods[2].m_sFilename = "/meshes/leaf_far.obj";
    }

    CNodeSkin* MakeSkin(const std::vector<LumVector3>& positions, const std::vector<uint32_t>& quads)
    {
        m_vecSkins.push_back(std::make_unique<CNodeSkin>());
        CNodeSkin* pSkin = m_vecSkins.back().get();
        pSkin->ReserveVertices(static_cast<uint32_t>(positions.size()));
        for (size_t i = 0; i < positions.size(); ++i)
        {
            pSkin->m_pVertices[i] = CSkinVertex();
            pSkin->m_pVertices[i].m_vPosition = positions[i];
            pSkin->m_pVertices[i].m_vLodPosition = positions[i];
            pSkin->m_pVertices[i].m_vNormal = {0.0f, 0.0f, 1.0f};
            pSkin->m_pVertices[i].m_afTexCoords[0] = positions[i].x;
            pSkin->m_pVertices[i].m_afTexCoords[1] = positions[i].z;
            pSkin->m_pVertices[i].m_uiColor = 0xFF0080FFu;  // red 255, green 128, blue 0
            pSkin->m_pVertices[i].m_fOcclusion = 1.0f;
            pSkin->m_pSideRecords[i] = CSkinSideRecord();
            pSkin->m_pSideRecords[i].m_fOcclusion = 0.75f;
            pSkin->m_pSideRecords[i].m_nBoneId = 3;
        }
        if (!quads.empty())
        {
            pSkin->ReserveQuadIndices(static_cast<uint32_t>(quads.size()));
            std::copy(quads.begin(), quads.end(), pSkin->m_pQuadIndices);
            pSkin->m_uiNumQuadIndices = static_cast<uint32_t>(quads.size());
        }
        std::vector<uint32_t> triangles;
        for (size_t q = 0; q + 3 < quads.size(); q += 4)
            for (const size_t k : {0, 1, 2, 0, 2, 3})
                triangles.push_back(quads[q + k]);
        pSkin->ReserveIndices(static_cast<uint32_t>(triangles.size()));
        std::copy(triangles.begin(), triangles.end(), pSkin->m_pIndices);
        pSkin->m_uiNumIndices = static_cast<uint32_t>(triangles.size());
        return pSkin;
    }

    LumDisplayObject* Named(const std::string& name)
    {
        m_vecNamed.push_back(std::make_unique<CNamedObject>());
        m_vecNamed.back()->SetName(name);
        return m_vecNamed.back().get();
    }

    // The fixture tree: a branch (a quad, a triangle left of a degenerate quad and a spine) and
    // three leaf references (mesh 1 with a node mesh, mesh 2 without one, a missing mesh), each
    // its own object under the root, and three bones (one owned by the Tree node).
    std::unique_ptr<CTreeGeometry> MakeGeometry(const SExportSettings& settings)
    {
        auto pGeometry = std::make_unique<CTreeGeometry>(m_pModel.get(), settings);
        SGeometryChunk branch;
        branch.m_eGeometryType = kExportBranch;
        branch.m_nMaterialId = 1;
        branch.m_pSourceObject = Named("Trunk & \"bark\"\x01");
        branch.m_pMesh = MakeSkin({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0.5f, 0, 2}}, {0, 1, 2, 3, 3, 2, 4, 4});
        m_spine.resize(2);
        m_spine[0].m_vecPosition = {0.5f, 0.0f, 0.0f};
        m_spine[0].m_fRadius = 0.5f;
        m_spine[1].m_vecPosition = {0.5f, 0.0f, 2.0f};
        m_spine[1].m_fRadius = 0.125f;
        branch.m_pSpine = &m_spine;
        pGeometry->AddChunk(branch);

        SGeometryChunk leaf;
        leaf.m_eGeometryType = kExportLeaf;
        leaf.m_nMaterialId = 2;
        leaf.m_nMeshAssetId = 1;
        leaf.m_pSourceObject = Named("Leaves");
        leaf.m_pMesh = MakeSkin({{1, 2, 3}, {1, 2, 4}, {1, 3, 4}, {1, 3, 3}}, {0, 1, 2, 3});
        leaf.m_vecPosition = {1.0f, 2.0f, 3.0f};
        leaf.m_vecRotationAxis = {0.0f, 0.0f, 1.0f};
        leaf.m_fRotationAngle = 90.0f;
        leaf.m_fScale = 0.5f;
        pGeometry->AddChunk(leaf);
        leaf.m_nMeshAssetId = 2;
        leaf.m_nMeshLod = 1;
        leaf.m_pMesh = nullptr;
        leaf.m_vecPosition = {0.0f, 0.0f, 1.0f};
        leaf.m_vecRotationAxis = {1.0f, 0.0f, 0.0f};
        leaf.m_fRotationAngle = 200.0f;
        leaf.m_fScale = 1.0f;
        pGeometry->AddChunk(leaf);
        leaf.m_nMeshAssetId = 99;  // not in the library
        leaf.m_nMeshLod = 0;
        pGeometry->AddChunk(leaf);

        pGeometry->AddBone(1, 0, {0, 0, 0}, {0, 0, 1}, 0.5f, 2.0f, nullptr);
        pGeometry->AddBone(2, 1, {0, 0, 1}, {0, 0, 2}, 0.25f, 1.0f, m_pModel->GetRootNode());
        pGeometry->AddBone(3, 2, {0, 0, 2}, {1, 0, 3}, 0.125f, 0.5f, nullptr);
        pGeometry->CollectMaterials(nullptr);
        return pGeometry;
    }

    static SExportSettings Everything()
    {
        SExportSettings settings;
        settings.m_bIncludeBones = true;
        settings.m_bIncludeBranchSpines = true;
        settings.m_bIncludeLeafReferences = true;
        settings.m_bTransformFlipX = true;
        settings.m_fTransformScale = 2.0f;
        return settings;
    }

    // Compares with the golden file; writes the actual bytes beside the test folder's files
    // when they differ.
    void ExpectGolden(const std::string& path, const std::string& golden)
    {
        const std::string actual = ReadFileBytes(path);
        const std::string expected = ReadFileBytes(Golden(golden));
        if (actual != expected)
        {
            const std::string kept = "/tmp/" + golden + ".actual";
            WriteFileBytes(kept, actual);
            ADD_FAILURE() << path << " differs from " << Golden(golden) << "; the actual file is " << kept;
        }
    }

    std::unique_ptr<CTreeModel> m_pModel;
    std::vector<std::unique_ptr<CNodeSkin>> m_vecSkins;
    std::vector<std::unique_ptr<CNamedObject>> m_vecNamed;
    std::vector<SSpineVertex> m_spine;
};
}  // namespace

// The registered exporter of "xml", and the pinned form of a file with quads and triangles, a
// spine, leaf references of an embedded, a file and a missing mesh, bones (one without a
// node), a flipped axis and a scale: names, order, list layout, seven-digit reals.
TEST_F(RawExporterTest, GoldenFile)
{
    CTreeGeometryExporter* pExporter = FindExporter("/out/TREE.XML");
    ASSERT_EQ(pExporter, &TheRawExporter());
    EXPECT_EQ(pExporter->GetName(), "Sylvaform Raw XML");

    auto pGeometry = MakeGeometry(Everything());
    const std::string path = PathOf("tree.xml");
    ASSERT_TRUE(pGeometry->Export(path));
    const std::vector<std::string> files = {"tree.xml"};
    EXPECT_EQ(Listing(), files) << "no material file, no temporary file";
    EXPECT_EQ(RunTool({"xmllint", "--noout", path}), 0);
    ExpectGolden(path, "raw_fixture.xml");

    const SRawTotals totals = ReadRawTotals(path);
    EXPECT_TRUE(totals.listErrors.empty()) << totals.listErrors.front();
    EXPECT_EQ(totals.objects, totals.objectsCount);
    EXPECT_EQ(totals.bones, 3);
    EXPECT_EQ(totals.boneElements, 3);
}

// Nothing included: the root with "Materials" and "Objects" only, the root object an empty
// element, the empty box through the export matrix, an overflow written as the largest float.
TEST_F(RawExporterTest, NothingIncluded)
{
    SExportSettings settings;
    settings.m_bInclude3dGeometry = false;
    settings.m_fTransformScale = 2.0f;
    auto pGeometry = MakeGeometry(settings);
    const std::string path = PathOf("bare.xml");
    ASSERT_TRUE(pGeometry->Export(path));
    const std::string text = ReadFileBytes(path);
    const size_t at = text.find("\t<Objects");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at),
              "\t<Objects Count=\"0\" BoundsMinX=\"3.40282e+38\" BoundsMinY=\"3.40282e+38\" BoundsMinZ=\"3.40282e+38\" "
              "BoundsMaxX=\"-3.40282e+38\" BoundsMaxY=\"-3.40282e+38\" BoundsMaxZ=\"-3.40282e+38\">\n"
              "\t\t<Object ID=\"0\" Name=\"bare\" AbsX=\"0\" AbsY=\"0\" AbsZ=\"0\" RelX=\"0\" RelY=\"0\" RelZ=\"0\" />\n"
              "\t</Objects>\n"
              "</SylvaformRaw>\n");
    EXPECT_EQ(text.find("Meshes"), std::string::npos);
    EXPECT_EQ(text.find("Bones"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<!-- Generated using Sylvaform tools -->\n<SylvaformRaw "
                         "VersionMajor=\"8\" VersionMinor=\"4\" UserData=\"\">\n\t<Materials Count=\"2\" "
                         "FlipOpacity=\"0\">\n",
                         0),
              0u)
        << text;
}

namespace
{
// A display system that answers as a tree window showing a model file, or as another view.
class CSourceView : public LumDisplaySystem
{
public:
    CSourceView(bool bTreeWindow, const std::string& file) : m_bTreeWindow(bTreeWindow), m_sFile(file) {}
    LumTypeId GetTypeId() const override { return LumTypeId(); }
    std::string GetTypeName() const override { return "Source View"; }
    bool GetTreeWindowFile(std::string& path) const override
    {
        if (m_bTreeWindow)
            path = m_sFile;
        return m_bTreeWindow;
    }
    bool m_bTreeWindow;
    std::string m_sFile;
};
}  // namespace

// The root names the model file of the current tree window in "Source" (escaped, after
// "UserData"); without a current tree window, for another kind of view and in batch mode the
// attribute is left out.
TEST_F(RawExporterTest, SourceNamesTheCurrentTreeWindowsModel)
{
    CSourceView window(true, "/models/oak & \"elm\".vpm");
    CSourceView other(false, "/models/other.vpm");
    CSourceView unsaved(true, "");
    const struct
    {
        LumDisplaySystem* pCurrent;
        bool bBatch;
        const char* pszSource;  // null: no attribute
    } cases[] = {{&window, false, "/models/oak &amp; &quot;elm&quot;.vpm"},
                 {&unsaved, false, ""},
                 {&window, true, nullptr},
                 {&other, false, nullptr},
                 {nullptr, false, nullptr}};
    for (const auto& c : cases)
    {
        App().m_pCurrentTreeDocument = c.pCurrent;
        App().m_bBatchMode = c.bBatch;
        SExportSettings settings;
        settings.m_bInclude3dGeometry = false;
        auto pGeometry = MakeGeometry(settings);
        const std::string path = PathOf("source.xml");
        ASSERT_TRUE(pGeometry->Export(path));
        const std::string text = ReadFileBytes(path);
        const std::string root = "<SylvaformRaw VersionMajor=\"8\" VersionMinor=\"4\" UserData=\"\"";
        const std::string expected =
            c.pszSource != nullptr ? root + " Source=\"" + c.pszSource + "\">\n" : root + ">\n";
        EXPECT_NE(text.find(expected), std::string::npos) << text.substr(0, 200);
    }
    App().m_pCurrentTreeDocument = nullptr;
    App().m_bBatchMode = false;
}

// Texture coordinates of leaf meshes move into their chunk's bake group: atlas placement,
// UDIM tiles, V wrapping, and a box of zero width or height that leaves the coordinate
// unscaled (never "inf" or "nan" in the file).
TEST_F(RawExporterTest, LeafMeshTexcoordsFollowTheirBakeGroup)
{
    struct SCase
    {
        const char* label;
        float minU, maxU, minV, maxV;
        bool wrapV;
        int tile;
        const char* u;  // TexcoordU and TexcoordV lists of the card's four corners
        const char* v;
    } cases[] = {
        {"atlas", 0, 1, 0, 1, false, 0, "0.25 0.75 0.75 0.25 ", "0.5 0.5 0.75 0.75 "},
        {"UDIM tile 1012", 0, 1, 0, 1, false, 1012, "1. 2. 2. 1. ", "1. 1. 2. 2. "},
        {"V wraps", 0, 1, 0, 2, true, 0, "0.25 0.75 0.75 0.25 ", "0. 0. 1. 1. "},
        {"zero width and height", 0.5f, 0.5f, 2, 2, false, 0, "0. 0.5 0.5 0. ", "0. 0. 0.25 0.25 "},
    };
    for (const SCase& c : cases)
    {
        SExportSettings settings;
        settings.m_bIncludeLeafReferences = true;
        settings.m_bTextureUnwrapUVs = true;
        auto pGeometry = MakeGeometry(settings);
        SGeometryChunk& card = pGeometry->m_vecChunks[1];
        SBakeGroup& group = pGeometry->GetBakeGroup(pGeometry->GetUnwrapSettings(card, false, false));
        group.m_fMinU = c.minU;
        group.m_fMaxU = c.maxU;
        group.m_fMinV = c.minV;
        group.m_fMaxV = c.maxV;
        group.m_bWrapV = c.wrapV;
        group.m_nTile = c.tile;
        group.m_fPlaceX = 0.25f;
        group.m_fPlaceY = 0.5f;
        group.m_fPlaceWidth = 0.5f;
        group.m_fPlaceHeight = 0.25f;
        const std::string path = PathOf("uv.xml");
        ASSERT_TRUE(pGeometry->Export(path)) << c.label;

        pugi::xml_document document;
        ASSERT_TRUE(document.load_file(path.c_str())) << c.label;
        const pugi::xml_node vertices =
            document.child("SylvaformRaw").child("Meshes").find_child_by_attribute("Mesh", "ID", "1").child("LOD").child(
                "Vertices");
        EXPECT_STREQ(vertices.child("TexcoordU").text().get(), c.u) << c.label;
        EXPECT_STREQ(vertices.child("TexcoordV").text().get(), c.v) << c.label;
        const std::string text = ReadFileBytes(path);
        EXPECT_EQ(text.find("nan"), std::string::npos) << c.label;
        EXPECT_EQ(text.find("inf"), std::string::npos) << c.label;
    }
}

// A cancel at any poll (after the materials, after the meshes, at every object, after every
// face, before every child) and a write failure answer false and put no file in place; an
// earlier file of that name keeps its bytes.
TEST_F(RawExporterTest, CancelAtEachPollAndWriteFailureLeaveNoFile)
{
    CExportManager& manager = *CExportManager::GetInstance();
    int nPolls = 0;
    manager.SetPollHook([&nPolls] { ++nPolls; });
    {
        auto pGeometry = MakeGeometry(Everything());
        ASSERT_TRUE(pGeometry->Export(PathOf("count.xml")));
    }
    ASSERT_GE(nPolls, 10);

    const std::string path = PathOf("tree.xml");
    for (int nCancelAt = 0; nCancelAt < nPolls; ++nCancelAt)
    {
        manager.ResetProgress();
        int nPoll = 0;
        manager.SetPollHook([&] {
            if (nPoll++ == nCancelAt)
                manager.Cancel();
        });
        auto pGeometry = MakeGeometry(Everything());
        EXPECT_FALSE(pGeometry->Export(path)) << "cancel at poll " << nCancelAt;
        EXPECT_FALSE(std::filesystem::exists(path)) << "cancel at poll " << nCancelAt;
    }
    manager.SetPollHook(nullptr);
    manager.ResetProgress();
    const std::vector<std::string> files = {"count.xml"};
    EXPECT_EQ(Listing(), files) << "a temporary file was left";

    // A full disk, as the file-size limit shows it (this test runs in its own process).
    WriteFileBytes(path, "earlier export\n");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto pGeometry = MakeGeometry(Everything());
    const bool bExported = pGeometry->Export(path);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(bExported);
    EXPECT_EQ(ReadFileBytes(path), "earlier export\n");
    EXPECT_FALSE(TheRawExporter().Export(pGeometry.get(), PathOf("no/such/folder/tree.xml")));
}

// "RotAxis" and "RotAngle" name the leaf's rotation (about a unit axis) followed by the export
// matrix: turning the identity by the written axis and angle gives that matrix again, the angle
// lies in -180 to 180, and an unrotated leaf under an identity matrix writes the axis 0, 0, 0
// and the angle 0.
TEST_F(RawExporterTest, LeafRotationsAsAxisAndAngle)
{
    struct SCase
    {
        bool swapYZ;
        LumVector3 axis;
        float angle;
    } cases[] = {
        {false, {0, 0, 0}, 0.0f}, {false, {1, 0, 0}, 200.0f}, {false, {0, 0, 1}, -90.0f},
        {true, {0, 0, 1}, 45.0f}, {true, {0, 0.70710678f, 0.70710678f}, 300.0f},
    };
    for (const SCase& c : cases)
    {
        SExportSettings settings;
        settings.m_bIncludeLeafReferences = true;
        settings.m_bTransformSwapYZ = c.swapYZ;
        auto pGeometry = MakeGeometry(settings);
        pGeometry->m_vecChunks[1].m_vecRotationAxis = c.axis;
        pGeometry->m_vecChunks[1].m_fRotationAngle = c.angle;
        const std::string path = PathOf("rot.xml");
        ASSERT_TRUE(pGeometry->Export(path));
        pugi::xml_document document;
        ASSERT_TRUE(document.load_file(path.c_str()));
        const pugi::xml_node leaves = document.child("SylvaformRaw")
                                          .child("Objects")
                                          .find_child_by_attribute("Object", "Name", "Leaves")
                                          .child("LeafReferences");
        const LumVector3 axis{leaves.child("RotAxisX").text().as_float(), leaves.child("RotAxisY").text().as_float(),
                              leaves.child("RotAxisZ").text().as_float()};
        const float fAngle = leaves.child("RotAngle").text().as_float();
        EXPECT_GE(fAngle, -180.0f);
        EXPECT_LE(fAngle, 180.0f);
        LumMatrix3 expected;
        expected.RotateAxisAngle(c.axis, c.angle);
        expected = expected * pGeometry->m_matExport;
        LumMatrix3 written;
        written.RotateAxisAngle(axis, fAngle);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(written[i], expected[i], 2e-5f) << c.angle << " element " << i;
        if (c.angle == 0.0f && !c.swapYZ)
        {
            EXPECT_STREQ(leaves.child("RotAxisX").text().get(), "0. ");
            EXPECT_STREQ(leaves.child("RotAngle").text().get(), "0. ");
            EXPECT_EQ(axis, LumVector3{});
        }
    }
}

// An object whose lists run far beyond a written piece: every list holds its Count of items,
// and the face lists hold the object's points and vertices in face order.
TEST_F(RawExporterTest, LongListsKeepEveryItem)
{
    constexpr uint32_t kSide = 130;
    std::vector<LumVector3> positions;
    for (uint32_t z = 0; z < kSide; ++z)
        for (uint32_t x = 0; x < kSide; ++x)
            positions.push_back({static_cast<float>(x), 0.0f, static_cast<float>(z)});
    std::vector<uint32_t> quads;
    for (uint32_t z = 0; z + 1 < kSide; ++z)
        for (uint32_t x = 0; x + 1 < kSide; ++x)
            quads.insert(quads.end(), {z * kSide + x, z * kSide + x + 1, (z + 1) * kSide + x + 1, (z + 1) * kSide + x});
    CTreeGeometry geometry(m_pModel.get(), SExportSettings());
    SGeometryChunk grid;
    grid.m_eGeometryType = kExportBranch;
    grid.m_nMaterialId = 1;
    grid.m_pMesh = MakeSkin(positions, quads);
    geometry.AddChunk(grid);
    geometry.CollectMaterials(nullptr);
    const std::string path = PathOf("grid.xml");
    ASSERT_TRUE(geometry.Export(path));

    const SRawTotals totals = ReadRawTotals(path);
    EXPECT_TRUE(totals.listErrors.empty()) << totals.listErrors.front();
    EXPECT_EQ(totals.vertices, static_cast<long>(kSide * kSide));
    EXPECT_EQ(totals.faces, static_cast<long>((kSide - 1) * (kSide - 1)));

    std::vector<int32_t> points, vertices;
    const std::function<void(const SExportObject&)> gather = [&](const SExportObject& object) {
        for (const auto& group : object.m_mapFaces)
            for (const SExportFace& face : group.second)
                for (int k = 0; k < 4; ++k)
                {
                    points.push_back(face.m_anPoints[k]);
                    vertices.push_back(face.m_anVertices[k]);
                }
        for (const SExportObject* pChild : object.m_vecChildren)
            gather(*pChild);
    };
    gather(geometry.m_RootObject);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(path.c_str()));
    const pugi::xml_node quadsElement = document.select_node("/SylvaformRaw/Objects//Object/Quads").node();
    ASSERT_TRUE(quadsElement);
    const auto numbers = [](const pugi::xml_node& list) {
        std::vector<int32_t> out;
        std::istringstream in(list.text().get());
        for (int32_t n = 0; in >> n;)
            out.push_back(n);
        return out;
    };
    EXPECT_EQ(numbers(quadsElement.child("PointIndices")), points);
    EXPECT_EQ(numbers(quadsElement.child("VertexIndices")), vertices);
}
