/*
 * Checks how CTreeGeometry turns the library materials named by its chunks into export records,
 * and how those records become a material file with textures beside it. The fixture owns a
 * CTreeModel that each test fills first; collecting then builds the records and their export
 * names, and writing the material file saves or names the textures and puts the resulting file
 * names back into the records. Tests therefore edit materials before collecting, and look at
 * texture names only after writing. Results are judged from the records, from the text of the
 * written file and from the listing of the test's directory.
 */
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <memory>

#include "dadedor/assets/Assets.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/TestFiles.h"

namespace
{
// Writes a 24-bit PNG with one value in all its bytes, so channel order does not matter. The
// return type has to be void because ASSERT_TRUE returns from the function on failure; that leaves
// only this helper, and the calling test runs on.
void WriteSolidPng(const std::string& path, int width, int height, BYTE value)
{
    FIBITMAP* pBitmap = FreeImage_Allocate(width, height, 24);
    for (int y = 0; y < height; ++y)
    {
        BYTE* line = FreeImage_GetScanLine(pBitmap, y);
        // Three bytes per pixel; rows are fetched through FreeImage_GetScanLine because a bitmap
        // row may be padded beyond 3 * width bytes.
        for (int x = 0; x < 3 * width; ++x)
            line[x] = value;
    }
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, pBitmap, path.c_str(), 0));
    FreeImage_Unload(pBitmap);
}

// A model whose library holds the named materials, and a geometry with one chunk per material.
class ExportMaterialsTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
    }

    // Adds a library material with texturing off and no file name in every map, so a test sees
    // only the textures it turns on itself. The reference leads into the model's library: change
    // it before MakeGeometry, which collects at once.
    SMaterialAsset& AddMaterial(const std::string& name, int32_t nId)
    {
        CAssets& assets = m_pModel->GetAssets();
        SMaterialAsset& material = assets.GetMaterials()[assets.AddMaterial(name, nId)];
        for (SMaterialMap& map : material.m_aMaps)
        {
            map.Set(MAP_TEX_ENABLED, false);
            map.m_sTexFilename.clear();
        }
        return material;
    }

    // The chunks carry an id and no mesh of their own, which is enough for tests that do not
    // depend on vertex data. VariationCopies needs a mesh and builds its geometry by hand.
    std::unique_ptr<CTreeGeometry> MakeGeometry(const std::vector<int32_t>& ids, const SExportSettings& settings = {})
    {
        auto pGeometry = std::make_unique<CTreeGeometry>(m_pModel.get(), settings);
        for (int32_t nId : ids)
        {
            SGeometryChunk chunk;
            chunk.m_nMaterialId = nId;
            pGeometry->m_vecChunks.push_back(chunk);
        }
        pGeometry->CollectMaterials(nullptr);
        return pGeometry;
    }

    // Geometries hold this model as a raw pointer. They are locals of the test bodies, so they are
    // gone before the fixture releases it.
    std::unique_ptr<CTreeModel> m_pModel;
};
}  // namespace

// Expects characters outside letters and digits to become underscores, with a run of them giving
// one: "Leaf--Big!" becomes "Leaf_Big_", and the "_Mat" suffix then makes the double underscore.
// An empty name still yields "_Mat".
TEST_F(ExportMaterialsTest, ExportNames)
{
    struct SCase
    {
        const char* name;
        const char* exported;
    } cases[] = {{"Bark 01", "Bark_01_Mat"}, {"Leaf--Big!", "Leaf_Big__Mat"}, {"#1", "_1_Mat"}, {"", "_Mat"}};
    std::vector<int32_t> ids;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        AddMaterial(cases[i].name, static_cast<int32_t>(10 + i));
        ids.push_back(static_cast<int32_t>(10 + i));
    }
    auto pGeometry = MakeGeometry(ids);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(pGeometry->m_mapMaterials[ids[i]].m_sName, cases[i].exported);

    // Collected again (a later frame): the mark keeps the name from a second suffix.
    pGeometry->CollectMaterials(nullptr);
    EXPECT_EQ(pGeometry->m_mapMaterials[10].m_sName, "Bark_01_Mat");
}

// Two names that reduce to the same text get distinct names, so both are written.
TEST_F(ExportMaterialsTest, CollidingNamesStayDistinct)
{
    AddMaterial("a b", 4);
    AddMaterial("a-b", 5);
    // This name is already in reduced form but equals the numbered name just handed to "a-b", so
    // it has to move on to "a_b_2_2". Numbered names must count as taken too, and the number goes
    // before "_Mat".
    AddMaterial("a_b_2", 6);
    auto pGeometry = MakeGeometry({4, 5, 6});
    EXPECT_EQ(pGeometry->m_mapMaterials[4].m_sName, "a_b_Mat");
    EXPECT_EQ(pGeometry->m_mapMaterials[5].m_sName, "a_b_2_Mat");
    EXPECT_EQ(pGeometry->m_mapMaterials[6].m_sName, "a_b_2_2_Mat");
    EXPECT_EQ(pGeometry->m_mapMaterialNames.size(), 3u);

    ASSERT_TRUE(pGeometry->WriteMaterialFile(PathOf("tree.vxmat"), PathOf("tree.obj"), nullptr, false));
    const std::string text = ReadFileBytes(PathOf("tree.vxmat"));
    EXPECT_NE(text.find("<Materials Count=\"3\" Mesh=\"tree.obj\" FlipOpacity=\"0\">"), std::string::npos) << text;
    EXPECT_NE(text.find("Name=\"a_b_2_Mat\""), std::string::npos);
    EXPECT_EQ(RunTool({"xmllint", "--noout", PathOf("tree.vxmat")}), 0);
}

// Which maps are written: disabled opacity, metallic 0, AO 1 and no subsurface leave no element;
// gloss without texture writes its value, colour its three components.
TEST_F(ExportMaterialsTest, MapElements)
{
    SMaterialAsset& bark = AddMaterial("Bark", 3);
    bark.m_aMaps[MAP_METALLIC].m_fColorX = 0.0f;
    bark.m_aMaps[MAP_AO].m_fColorX = 1.0f;
    bark.m_aMaps[MAP_SUBSURFACE_AMOUNT].m_fColorX = 0.0f;
    bark.m_aMaps[MAP_GLOSS].m_fColorX = 0.25f;
    bark.m_aMaps[MAP_GLOSS].m_nTexSource = 1;
    bark.m_aMaps[MAP_COLOR].m_nTexSource = 0;
    bark.m_aMaps[MAP_COLOR].m_fColorX = 0.5f;
    // No library material was added under -1; its chunk checks that such an id still gets a record
    // in the file.
    auto pGeometry = MakeGeometry({3, -1});
    ASSERT_TRUE(pGeometry->WriteMaterialFile(PathOf("t.vxmat"), PathOf("t.obj"), nullptr, false));
    const std::string text = ReadFileBytes(PathOf("t.vxmat"));
    EXPECT_EQ(text.find("Name=\"Opacity\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Name=\"Metallic\""), std::string::npos);
    EXPECT_EQ(text.find("Name=\"AO\""), std::string::npos);
    EXPECT_EQ(text.find("Name=\"SubsurfaceColor\""), std::string::npos);
    EXPECT_NE(text.find("<Map Name=\"Gloss\" Value=\"0.25\" />"), std::string::npos);
    EXPECT_NE(text.find("<Map Name=\"Color\" ColorR=\"0.5\""), std::string::npos);
    EXPECT_NE(text.find("ID=\"0\""), std::string::npos);  // the id -1 record is written as 0
    EXPECT_EQ(RunTool({"xmllint", "--noout", PathOf("t.vxmat")}), 0);
}

// Textures go beside the mesh under the export name, and never over a source texture: a source
// named like the export's texture keeps its bytes and the export takes a numbered name.
TEST_F(ExportMaterialsTest, TexturesNeverOverwriteTheirSource)
{
    // The source lies in the directory the export writes to, under the very name the colour
    // texture would get: the colour map adds no suffix, while the normal map adds "_Normal" and so
    // meets no clash.
    const std::string source = PathOf("Bark.png");
    WriteSolidPng(source, 16, 8, 200);
    const std::string before = ReadFileBytes(source);
    SMaterialAsset& bark = AddMaterial("Bark", 3);
    bark.m_aMaps[MAP_COLOR].m_sTexFilename = source;
    bark.m_aMaps[MAP_COLOR].Set(MAP_TEX_ENABLED, true);
    bark.m_aMaps[MAP_NORMAL].m_sTexFilename = source;
    bark.m_aMaps[MAP_NORMAL].Set(MAP_TEX_ENABLED, true);
    auto pGeometry = MakeGeometry({3});
    ASSERT_TRUE(pGeometry->WriteMaterialFile(PathOf("tree.vxmat"), PathOf("tree.obj"), nullptr, false));

    EXPECT_EQ(ReadFileBytes(source), before);
    const std::vector<std::string> expected = {"Bark.png", "Bark_2.png", "Bark_Normal.png", "tree.vxmat"};
    // The whole listing is compared, so a stray extra file fails the test as surely as a missing
    // one.
    EXPECT_EQ(Listing(), expected);
    const SMaterialAsset& written = pGeometry->m_mapMaterials[3];
    EXPECT_EQ(written.m_aMaps[MAP_COLOR].m_sTexFilename, "Bark_2.png");
    EXPECT_EQ(written.m_aMaps[MAP_NORMAL].m_sTexFilename, "Bark_Normal.png");
    ASSERT_EQ(pGeometry->m_vecExportedTextures.size(), 2u);
    EXPECT_EQ(pGeometry->m_vecExportedTextures[0].m_nMaterialId, 3);
    EXPECT_EQ(pGeometry->m_vecExportedTextures[0].m_nWidth, 16);
    const std::string text = ReadFileBytes(PathOf("tree.vxmat"));
    EXPECT_NE(text.find("<Map Name=\"Color\" File=\"Bark_2.png\" />"), std::string::npos) << text;
}

// Skipping the texture save names the files as a write would, writes none and lists none.
TEST_F(ExportMaterialsTest, SkipWritingNamesWithoutFiles)
{
    WriteSolidPng(PathOf("src.png"), 8, 8, 10);
    SMaterialAsset& bark = AddMaterial("Bark", 3);
    bark.m_aMaps[MAP_OPACITY].m_sTexFilename = PathOf("src.png");
    bark.m_aMaps[MAP_OPACITY].Set(MAP_TEX_ENABLED, true);
    SExportSettings settings;
    settings.m_bTextureSkipWriting = true;
    settings.m_nTextureSaveFormat = 5;
    auto pGeometry = MakeGeometry({3}, settings);
    ASSERT_TRUE(pGeometry->WriteMaterialFile(PathOf("t.vxmat"), PathOf("t.obj"), nullptr, false));
    // The name comes from the material and map, and the extension from the save format, not from
    // the source: "src.png" becomes "Bark_Opacity.tga".
    EXPECT_EQ(pGeometry->m_mapMaterials[3].m_aMaps[MAP_OPACITY].m_sTexFilename, "Bark_Opacity.tga");
    EXPECT_TRUE(pGeometry->m_vecExportedTextures.empty());
    const std::vector<std::string> expected = {"src.png", "t.vxmat"};
    EXPECT_EQ(Listing(), expected);
}

// A material with variations stands as four records; the chunk's first vertex picks the copy
// (0.6 gives the third), and copies name the base material's non-colour textures.
TEST_F(ExportMaterialsTest, VariationCopies)
{
    WriteSolidPng(PathOf("src.png"), 8, 8, 10);
    SMaterialAsset& leaf = AddMaterial("Leaf", 7);
    leaf.m_fVariationAmount = 0.5f;
    leaf.m_aMaps[MAP_NORMAL].m_sTexFilename = PathOf("src.png");
    leaf.m_aMaps[MAP_NORMAL].Set(MAP_TEX_ENABLED, true);

    // The chunk keeps only a pointer to this mesh. Declared before the geometry, it is destroyed
    // after it.
    CNodeSkin mesh;
    mesh.ReserveVertices(3);
    mesh.ReserveIndices(3);
    mesh.SetIndexCount(3);
    for (uint32_t i = 0; i < 3; ++i)
        mesh.m_pIndices[i] = i;
    // 0.6 lies in the third of four equal parts of 0 to 1 (0.5 to 0.75), which is copy 2 when the
    // base counts as 0.
    mesh.m_pVertices[0].m_fBinormalW = 0.6f;
    auto pGeometry = std::make_unique<CTreeGeometry>(m_pModel.get(), SExportSettings());
    SGeometryChunk chunk;
    chunk.m_nMaterialId = 7;
    chunk.m_pMesh = &mesh;
    chunk.m_nTriangleStart = 0;
    chunk.m_nTriangleEnd = 3;
    pGeometry->m_vecChunks.push_back(chunk);
    pGeometry->CollectMaterials(nullptr);

    // Collecting rewrites the chunk's own id to the chosen copy: 2 * 1000 + 7. The name counts
    // from one instead, hence "_v3".
    EXPECT_EQ(pGeometry->m_vecChunks[0].m_nMaterialId, 2007);
    ASSERT_EQ(pGeometry->m_mapMaterials.size(), 4u);
    EXPECT_EQ(pGeometry->m_mapMaterials[2007].m_sName, "Leaf_v3_Mat");
    EXPECT_EQ(pGeometry->m_mapMaterials[7].m_afVariations[0], -1.0f);
    EXPECT_GE(pGeometry->m_mapMaterials[2007].m_afVariations[3], 0.0f);  // copy 2 keeps triple 2
    EXPECT_EQ(pGeometry->m_mapMaterials[2007].m_afVariations[6], -1.0f);
    EXPECT_EQ(pGeometry->m_mapMaterials[2007].m_afVariations[0], -1.0f);

    ASSERT_TRUE(pGeometry->WriteMaterialFile(PathOf("t.vxmat"), PathOf("t.obj"), nullptr, false));
    // The copy has no texture of its own here: the name lacks "_v3", and the listing below holds a
    // single normal map for all four records.
    EXPECT_EQ(pGeometry->m_mapMaterials[2007].m_aMaps[MAP_NORMAL].m_sTexFilename, "Leaf_Normal.png");
    const std::vector<std::string> expected = {"Leaf_Normal.png", "src.png", "t.vxmat"};
    EXPECT_EQ(Listing(), expected);
}

// The "missing" directory is not created by the test, so opening a file in it fails. The same
// geometry then exports to a valid path, showing that the failures leave it usable and that the
// material file takes the export's name with its own extension.
TEST_F(ExportMaterialsTest, UnwritableMaterialFileFails)
{
    AddMaterial("Bark", 3);
    auto pGeometry = MakeGeometry({3});
    EXPECT_FALSE(pGeometry->WriteMaterialFile(PathOf("missing/t.vxmat"), PathOf("missing/t.obj"), nullptr, false));
    // The engine-file export is its material file: a failed write is a failed export.
    EXPECT_FALSE(pGeometry->Export(PathOf("missing/t.vxe")));
    EXPECT_TRUE(pGeometry->Export(PathOf("t.vxe")));
    EXPECT_FALSE(ReadFileBytes(PathOf("t.vxmat")).empty());
}
