/*
 * Checks the geometry that mesh assets derive from their levels: default cutouts, vertex radii,
 * bounds, collection contents and the search mesh. CAssets holds the meshes under numeric IDs, and
 * several tests change a level directly and then read what a CAssets call made of it. The second
 * half feeds CNodeSkin triangles into a collection mesh, where accepted skins share one vertex
 * list in one unit scale. A mesh must be switched to a collection first, as otherwise it takes no
 * skins.
 */
#include <QtCore/QTemporaryDir>

#include "dadedor/assets/Assets.h"
#include "tests/support/TestFixtures.h"

namespace {

std::string MeshPath(const char* pszName) { return std::string(SYLVA_TEST_DATA_DIR) + "/meshes/" + pszName; }

class MeshGeometryTest : public SylvaTest {};

// A level without a cutout gets a square inset by 0.1, a full mask, white colours and a pivot at
// (0.5, 0.25), but keeps its angle. Level 1 already has a cutout and must be skipped as a whole.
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

// A normalized radius is the distance from the origin over the largest such distance: 0, 2 and 4
// become 0, 0.5 and 1.
TEST_F(MeshGeometryTest, NormalizedRadiiAndLevelCopies)
{
    SMeshLod lod;
    lod.m_vVertices.resize(3);
    lod.m_vVertices[1].m_afPosition[0] = 2.0f;
    lod.m_vVertices[2].m_afPosition[1] = -4.0f;
    lod.ComputeNormalizedRadii();
    EXPECT_EQ(lod.m_vNormalizedRadii, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    // With all vertices at the origin the largest distance is 0, and the radii must be 0 and not
    // the NaN of 0 / 0.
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

// Writing vertices straight into a level leaves its radii out of step, and looking the mesh up by
// ID brings them up to date. The distances 0 and 5 become 0 and 1.
TEST_F(MeshGeometryTest, LookUpRebuildsStaleRadii)
{
    CAssets assets(nullptr);
    SMeshAsset& mesh = assets.GetMeshes()[assets.AddMesh("m", 3)];
    mesh.m_vLods[0].m_vVertices.resize(2);
    mesh.m_vLods[0].m_vVertices[1].m_afPosition[2] = 5.0f;
    EXPECT_EQ(assets.GetMesh(3)->m_vLods[0].m_vNormalizedRadii, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(assets.GetMesh(4), nullptr);
}

// Switching a mesh to a collection empties its levels but keeps their file names, so switching
// back can load them again. Clearing a collection goes further and drops the file name and the
// pivot.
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

// A file is listed when its level is unconfirmed, the file does not exist and the mesh is not
// embedded. Of the four levels set up here only the first meets all three conditions.
TEST_F(MeshGeometryTest, MissingMeshFilesAreListedOnlyWhenUnconfirmed)
{
    QTemporaryDir dir;
    CAssets assets(nullptr);
    assets.AddMesh("a", 1);
    assets.AddMesh("b", 2);
    SMeshAsset& a = *assets.GetMesh(1);
    a.m_vLods[0].m_sFilename = dir.filePath("gone.obj").toStdString();
    a.m_vLods[0].m_bFileConfirmed = false;
    // The part from '#' on is not in the name on disk. It must be left out of the file check, or
    // this existing file would be listed.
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
    // Mesh 2 adds only the origin, which the box already holds, and ID 9 matches no mesh, so the
    // result stays the box of mesh 1.
    assets.GetMaterial(1)->m_vSupplementalCutoutMeshIDs = {2, 9};
    EXPECT_EQ(assets.GetCutoutMeshBounds(1), (std::array<float, 6>{0, 0, 0, 40, 30, 10}));
    // Material 5 does not exist, which gives an inverted box. A union by minimum and maximum with
    // a real box then yields that box.
    const std::array<float, 6> empty = assets.GetCutoutMeshBounds(5);
    EXPECT_EQ(empty[0], FLT_MAX);
    EXPECT_EQ(empty[3], -FLT_MAX);

    struct SStep
    {
        int32_t m_nFrom, m_nTo;
    };
    // Each step toggles the mirror in Y and keeps those in X and Z: 0 (none) becomes 2 (Y), 1 (X)
    // becomes 4 (X and Y), 3 (Z) becomes 6 (Y and Z). The table is its own inverse, and the
    // unknown value 9 passes through.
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

#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumMatrix4.h"

namespace {

// A skin of one triangle with the given corner positions.
std::unique_ptr<CNodeSkin> Triangle(LumVector3 a, LumVector3 b, LumVector3 c)
{
    // Both arrays have to be reserved before the loop, which stores straight through the skin's
    // pointers. The caller owns the result.
    auto pSkin = std::make_unique<CNodeSkin>();
    pSkin->ReserveVertices(3);
    pSkin->ReserveIndices(3);
    const LumVector3 corners[3] = {a, b, c};
    for (uint32_t i = 0; i < 3; ++i)
    {
        pSkin->m_pVertices[i].m_vPosition = corners[i];
        pSkin->m_pIndices[i] = i;
    }
    return pSkin;
}

class CollectionMeshTest : public SylvaTest
{
protected:
    // Adds the mesh under ID 1, the ID the tests pass when adding skins. The returned reference
    // points into the assets object and must not outlive it.
    SMeshAsset& Collection(CAssets& assets, int nPivotStyle, int nSpineStyle = 2)
    {
        SMeshAsset& mesh = assets.GetMeshes()[assets.AddMesh("collection", 1)];
        CAssets::SetMeshCollection(mesh, true);
        mesh.m_nPivotStyle = nPivotStyle;
        mesh.m_nSpineStyle = nSpineStyle;
        return mesh;
    }
};

// Adding a skin appends its corners, shifts its indices past those already there and rescales the
// whole level. Together the skins span 2 in x, 1 in y and 4 in z, so the unit becomes 4.
TEST_F(CollectionMeshTest, SkinsAreCollectedUnitScaledAroundThePivot)
{
    for (int nPivotStyle : {0, 1})
    {
        CAssets assets(nullptr);
        SMeshAsset& mesh = Collection(assets, nPivotStyle);
        const LumVector3 origin{10, 0, 0};
        auto first = Triangle({10, 0, 0}, {12, 0, 0}, {10, 1, 0});
        auto second = Triangle({10, 0, 4}, {11, 0, 4}, {10, 1, 4});
        assets.AddSkinToCollectionMesh(first.get(), 1, origin, 8, nullptr, false, false);
        // The pivot is fixed by the first skin: with pivot style 1 it stays at 10 although 20 is
        // passed here.
        assets.AddSkinToCollectionMesh(second.get(), 1, {20, 0, 0}, 8, nullptr, false, false);
        const SMeshLod& lod = mesh.m_vLods[0];
        const float pivot = nPivotStyle == 1 ? 10.0f : 0.0f;
        EXPECT_EQ(mesh.m_afPivot[0], pivot);  // "First": the first origin passed; "Origin": world
        ASSERT_EQ(lod.m_vVertices.size(), 6u);
        EXPECT_EQ(lod.m_vIndices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_FLOAT_EQ(lod.m_fOrigScale, 4.0f);  // the largest side of the union box
        // This corner came with the first skin, whose largest side is 2, and must be re-expressed
        // once the second raises the unit to 4: (12 - 10) / 4 = 0.5 with pivot 10, or 12 / 4 = 3
        // with pivot 0.
        EXPECT_FLOAT_EQ(lod.m_vVertices[1].m_afPosition[0], (12.0f - pivot) / 4.0f);
        EXPECT_FLOAT_EQ(lod.m_vVertices[4].m_afPosition[2], 1.0f);
        for (int k = 0; k < 6; ++k)
            EXPECT_FLOAT_EQ(lod.m_afExtents[k], lod.m_afOrigExtents[k] / 4.0f);
    }
}

TEST_F(CollectionMeshTest, KindsFiltersTransformsAndCageReplacement)
{
    CAssets assets(nullptr);
    SMeshAsset& mesh = Collection(assets, 0, 1);  // spine style "Fronds"
    auto skin = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    assets.AddSkinToCollectionMesh(skin.get(), 1, {}, 0, nullptr, false, true);  // branch spine: filtered
    EXPECT_TRUE(mesh.m_vLods[0].m_vVertices.empty());
    assets.AddSkinToCollectionMesh(skin.get(), 1, {}, 0, nullptr, false, false);
    EXPECT_EQ(mesh.m_vLods[0].m_vVertices.size(), 3u);
    // A cage added twice with the replace flag replaces its own earlier geometry.
    assets.AddSkinToCollectionMesh(skin.get(), 1, {}, 3, nullptr, false, false);
    // The level holds 3 + 3 corners after the first cage. Taking that cage out before the new one
    // goes in keeps the count at 6, where plain adding would reach 9.
    assets.AddSkinToCollectionMesh(skin.get(), 1, {}, 3, nullptr, true, false);
    EXPECT_EQ(mesh.m_vLods[0].m_vVertices.size(), 6u);
    EXPECT_EQ(mesh.m_vLods[0].m_vIndices.size(), 6u);
    // A transform moves the positions; translation in the fourth row.
    LumMatrix4 move;
    move.m_af[12] = 3.0f;
    assets.AddSkinToCollectionMesh(skin.get(), 1, {}, 11, &move, false, false);
    const SMeshLod& lod = mesh.m_vLods[0];
    // Stored positions are multiplied by the scale to undo the unit. The last corner (0, 1, 0)
    // moves to x = 3, and the moved triangle reaches x = 4, which makes 4 the new unit.
    EXPECT_FLOAT_EQ(lod.m_vVertices.back().m_afPosition[0] * lod.m_fOrigScale, 3.0f);
    EXPECT_FLOAT_EQ(lod.m_fOrigScale, 4.0f);
    // A mesh that is not a collection takes nothing.
    assets.AddMesh("plain", 2);
    assets.AddSkinToCollectionMesh(skin.get(), 2, {}, 8, nullptr, false, false);
    EXPECT_TRUE(assets.GetMesh(2)->m_vLods[0].m_vVertices.empty());
}

// The box of coinciding corners has a largest side of 0. Dividing by it would give NaN or
// infinities, so the positions must become 0 instead.
TEST_F(CollectionMeshTest, EverythingAtOnePointScalesToZero)
{
    CAssets assets(nullptr);
    SMeshAsset& mesh = Collection(assets, 0);
    auto point = Triangle({2, 2, 2}, {2, 2, 2}, {2, 2, 2});
    assets.AddSkinToCollectionMesh(point.get(), 1, {}, 8, nullptr, false, false);
    EXPECT_EQ(mesh.m_vLods[0].m_fOrigScale, 0.0f);
    for (const SMeshVertex& v : mesh.m_vLods[0].m_vVertices)
        EXPECT_EQ(v.m_afPosition[0], 0.0f);
}

TEST_F(CollectionMeshTest, SearchMeshFindsEveryTriangleOfSmallMeshes)
{
    // All corners within 0.3 of the origin: the unit scale is below 1, and the octree box must
    // still hold every triangle.
    SMeshAsset mesh;
    SMeshLod& lod = mesh.m_vLods[0];
    const float kCorners[4][3] = {{0.3f, 0, 0}, {0, 0.3f, 0}, {-0.3f, 0, 0}, {0, -0.3f, 0.1f}};
    for (const auto& c : kCorners)
    {
        // Vertices are stored in unit scale, so 0.3 becomes 1, while the box set below stays in
        // file units.
        SMeshVertex v;
        for (int k = 0; k < 3; ++k)
            v.m_afPosition[k] = c[k] / 0.3f;
        v.m_afNormal[2] = 1.0f;
        lod.m_vVertices.push_back(v);
    }
    lod.m_vIndices = {0, 1, 2, 0, 2, 3};
    lod.m_fOrigScale = 0.3f;
    for (int k = 0; k < 3; ++k)
    {
        lod.m_afOrigExtents[k] = -0.3f;
        lod.m_afOrigExtents[k + 3] = 0.3f;
    }
    mesh.BuildSearchMesh(0);
    ASSERT_NE(lod.m_pSearchMesh, nullptr);
    ASSERT_NE(lod.m_pSearchMesh->m_pOctree, nullptr);
    const CNodeSkin* pFirst = lod.m_pSearchMesh.get();
    mesh.BuildSearchMesh(0);
    EXPECT_EQ(lod.m_pSearchMesh.get(), pFirst);  // never rebuilt while it exists
    LumVector3 closest;
    float fDistance = 0.0f;
    // The answer is the position of the triangle's first index in the index list, so the second
    // triangle is 3 and not 1.
    EXPECT_EQ(mesh.FindNearestTriangle({0.05f, 0.1f, 0.0f}, closest, fDistance, true), 0);
    // The second triangle lies in the plane z = -y / 3. At y = -0.25 its surface is at about
    // 0.083, so this point is roughly 0.003 away.
    EXPECT_EQ(mesh.FindNearestTriangle({0.05f, -0.25f, 0.08f}, closest, fDistance, true), 3);
    EXPECT_NEAR(fDistance, 0.0f, 0.02f);
}

} // namespace
