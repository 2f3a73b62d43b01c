#include <QtCore/QTemporaryDir>

#include "dadedor/assets/Assets.h"
#include "tests/support/TestFixtures.h"

namespace {

std::string MeshPath(const char* pszName) { return std::string(SYLVA_TEST_DATA_DIR) + "/meshes/" + pszName; }

class MeshGeometryTest : public SylvaTest {};

TEST_F(MeshGeometryTest, DefaultCutoutsOnlyWhereThereIsNone)
{
    SMeshAsset mesh;
    mesh.m_vLods[1].m_bHasCutout = true;
    mesh.m_vLods[1].m_vPoints = {0.5f, 0.5f};
    mesh.m_vLods[0].m_fAngle = 33.0f;
    mesh.InitDefaultCutouts();
    const SMeshLod& lod0 = mesh.m_vLods[0];
    EXPECT_TRUE(lod0.m_bHasCutout);
    EXPECT_EQ(lod0.m_vPoints, (std::vector<float>{0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f, 0.1f, 0.9f}));
    EXPECT_EQ(lod0.m_vMaskBits, std::vector<bool>(65536, true));
    EXPECT_EQ(lod0.m_vCutoutColors, std::vector<uint32_t>(65536, 0xFFFFFFFFu));
    EXPECT_EQ(lod0.m_fPivotX, 0.5f);
    EXPECT_EQ(lod0.m_fPivotY, 0.25f);
    EXPECT_EQ(lod0.m_fAngle, 33.0f);
    EXPECT_EQ(mesh.m_vLods[1].m_vPoints, (std::vector<float>{0.5f, 0.5f}));  // untouched
    EXPECT_TRUE(mesh.m_vLods[1].m_vCutoutColors.empty());
}

TEST_F(MeshGeometryTest, NormalizedRadiiAndLevelCopies)
{
    SMeshLod lod;
    lod.m_vVertices.resize(3);
    lod.m_vVertices[1].m_afPosition[0] = 2.0f;
    lod.m_vVertices[2].m_afPosition[1] = -4.0f;
    lod.ComputeNormalizedRadii();
    EXPECT_EQ(lod.m_vNormalizedRadii, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    SMeshLod origin;
    origin.m_vVertices.resize(2);
    origin.ComputeNormalizedRadii();
    EXPECT_EQ(origin.m_vNormalizedRadii, (std::vector<float>{0.0f, 0.0f}));

    SMeshLod copy;
    copy.m_pSearchMesh = std::shared_ptr<CNodeSkin>();
    lod.m_vMaskBits = {true, false, true};
    copy.CopyFrom(lod);
    EXPECT_EQ(copy.m_vMaskBits, lod.m_vMaskBits);
    EXPECT_EQ(copy.m_vNormalizedRadii, lod.m_vNormalizedRadii);
    EXPECT_EQ(copy.m_pSearchMesh, nullptr);
}

TEST_F(MeshGeometryTest, LookUpRebuildsStaleRadii)
{
    CAssets assets(nullptr);
    SMeshAsset& mesh = assets.GetMeshes()[assets.AddMesh("m", 3)];
    mesh.m_vLods[0].m_vVertices.resize(2);
    mesh.m_vLods[0].m_vVertices[1].m_afPosition[2] = 5.0f;
    EXPECT_EQ(assets.GetMesh(3)->m_vLods[0].m_vNormalizedRadii, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(assets.GetMesh(4), nullptr);
}

TEST_F(MeshGeometryTest, CollectionsEmptyTheirLevelsAndFileMeshesReload)
{
    CAssets assets(nullptr);
    SMeshAsset& mesh = assets.GetMeshes()[assets.AddMesh("m", 1)];
    mesh.m_vLods[0].m_sFilename = MeshPath("big_triangle.obj");
    ASSERT_TRUE(CAssets::LoadMesh(mesh, 0));
    CAssets::SetMeshCollection(mesh, true);
    EXPECT_TRUE(mesh.m_bCollection);
    EXPECT_TRUE(mesh.m_vLods[0].m_vVertices.empty());
    EXPECT_FALSE(SMeshLod::IsRealBox(mesh.m_vLods[0].m_afOrigExtents));
    EXPECT_TRUE(assets.IsMeshCollection(1));
    EXPECT_TRUE(assets.HasCollectionMeshes());
    CAssets::SetMeshCollection(mesh, false);
    EXPECT_EQ(mesh.m_vLods[0].m_vVertices.size(), 3u);  // reloaded from its file

    CAssets::SetMeshCollection(mesh, true);
    mesh.m_vLods[0].m_vVertices.resize(4);
    mesh.m_afPivot[0] = 2.0f;
    assets.ClearCollectionMeshes({2});
    EXPECT_EQ(mesh.m_vLods[0].m_vVertices.size(), 4u);  // not in the set
    assets.ClearCollectionMeshes({1});
    EXPECT_TRUE(mesh.m_vLods[0].m_vVertices.empty());
    EXPECT_EQ(mesh.m_afPivot[0], 0.0f);
    EXPECT_TRUE(mesh.m_vLods[0].m_sFilename.empty());
}

TEST_F(MeshGeometryTest, MissingMeshFilesAreListedOnlyWhenUnconfirmed)
{
    QTemporaryDir dir;
    CAssets assets(nullptr);
    assets.AddMesh("a", 1);
    assets.AddMesh("b", 2);
    SMeshAsset& a = *assets.GetMesh(1);
    a.m_vLods[0].m_sFilename = dir.filePath("gone.obj").toStdString();
    a.m_vLods[0].m_bFileConfirmed = false;
    a.m_vLods[1].m_sFilename = MeshPath("big_triangle.obj") + "#sel";
    a.m_vLods[1].m_bFileConfirmed = false;
    a.m_vLods[2].m_sFilename = dir.filePath("also gone.obj").toStdString();  // confirmed: not listed
    SMeshAsset& b = *assets.GetMesh(2);
    b.m_bEmbedded = true;
    b.m_vLods[0].m_sFilename = dir.filePath("gone.obj").toStdString();
    b.m_vLods[0].m_bFileConfirmed = false;
    std::vector<std::string> lines;
    assets.GetMissingMeshFiles(lines);
    EXPECT_EQ(lines, std::vector<std::string>{"a: " + dir.filePath("gone.obj").toStdString()});
}

TEST_F(MeshGeometryTest, CutoutBoundsAndStepFlipConversion)
{
    CAssets assets(nullptr);
    assets.AddMesh("a", 1);
    assets.AddMesh("empty", 2);  // boxes of zeros from AddMesh: a real box at the origin
    SMeshAsset& a = *assets.GetMesh(1);
    a.m_vLods[0].m_sFilename = MeshPath("big_triangle.obj");
    ASSERT_TRUE(CAssets::LoadMesh(a, 0));
    assets.AddMaterial("m", 1);
    assets.GetMaterial(1)->m_nCutoutMeshID = 1;
    assets.GetMaterial(1)->m_vSupplementalCutoutMeshIDs = {2, 9};
    EXPECT_EQ(assets.GetCutoutMeshBounds(1), (std::array<float, 6>{0, 0, 0, 40, 30, 10}));
    const std::array<float, 6> empty = assets.GetCutoutMeshBounds(5);
    EXPECT_EQ(empty[0], FLT_MAX);
    EXPECT_EQ(empty[3], -FLT_MAX);

    struct SStep
    {
        int32_t m_nFrom, m_nTo;
    };
    const SStep kSteps[] = {{0, 2}, {1, 4}, {2, 0}, {3, 6}, {4, 1}, {5, 7}, {6, 3}, {7, 5}, {9, 9}};
    for (const SStep& s : kSteps)
    {
        a.m_nFlip = s.m_nFrom;
        a.m_fWindY = 0.0f;
        assets.SetMaterialCutoutMesh(1, 1, true);
        EXPECT_EQ(a.m_nFlip, s.m_nTo) << s.m_nFrom;
        EXPECT_EQ(a.m_fWindY, 1.0f);
    }
    EXPECT_EQ(assets.GetMaterial(1)->m_nCutoutMeshID, 1);
    assets.SetMaterialCutoutMesh(1, 2, false);
    EXPECT_EQ(assets.GetMaterial(1)->m_nCutoutMeshID, 2);
}

} // namespace
