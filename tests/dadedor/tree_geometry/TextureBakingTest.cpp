// Texture baking without GL: the whole-unit shift, group sizes, the atlas packer and layout, and
// the bake of small geometries through a recording baker (groups kept or removed, offsets, tiles,
// names, the private folder, failures and cancels).
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include <QtCore/QDir>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/tree_geometry/AtlasLayout.h"
#include "dadedor/tree_geometry/TextureBaker.h"
#include "dadedor/tree_geometry/TextureBaking.h"
#include "tests/dadedor/tree_geometry/GeometryFixture.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Records the render calls instead of drawing; answers as told.
class CRecordingBaker : public CTextureBaker
{
public:
    bool RenderBakedTiles(CTreeGeometry& geometry, bool bAtlas, int nWidth, int nHeight, const std::string&) override
    {
        ++m_nCalls;
        m_bAtlas = bAtlas;
        m_nWidth = nWidth;
        m_nHeight = nHeight;
        if (!m_bAnswer)
            geometry.m_sBakeError = "recorded failure";
        return m_bAnswer;
    }
    int m_nCalls = 0;
    bool m_bAtlas = false;
    int m_nWidth = 0, m_nHeight = 0;
    bool m_bAnswer = true;
};

class TextureBakingTest : public GeometryTest
{
protected:
    void SetUp() override
    {
        GeometryTest::SetUp();
        CTextureBaker::Install(&m_baker);
        CExportManager::GetInstance()->ResetProgress();
    }
    void TearDown() override
    {
        CTextureBaker::Install(nullptr);
        CExportManager::GetInstance()->SetPollHook(nullptr);
        CExportManager::GetInstance()->ResetProgress();
    }

    // A unit square whose texture coordinates run over [u0, u1] x [v0, v1].
    CNodeSkin* TexturedSquare(float u0, float u1, float v0, float v1)
    {
        CNodeSkin* pSkin = MakeSquare();
        const float afU[4] = {u0, u1, u1, u0}, afV[4] = {v0, v0, v1, v1};
        for (int i = 0; i < 4; ++i)
        {
            pSkin->m_pVertices[i].m_afTexCoords[0] = afU[i];
            pSkin->m_pVertices[i].m_afTexCoords[1] = afV[i];
        }
        return pSkin;
    }

    static std::unique_ptr<CTreeGeometry> Unwrapping(bool bNonWrapping = false)
    {
        SExportSettings settings;
        settings.m_bTextureUnwrapUVs = true;
        settings.m_bAtlasNonWrapping = bNonWrapping;
        return std::make_unique<CTreeGeometry>(nullptr, settings);
    }

    static SMaterialAsset Material(int32_t nId, int nAtlas = 0)
    {
        SMaterialAsset material;
        material.m_nID = nId;
        material.m_nAtlas = nAtlas;
        material.m_afTextureSizes[0][0] = material.m_afTextureSizes[0][1] = 512.0f;
        return material;
    }

    CRecordingBaker m_baker;
};

TEST(WholeUnitShift, MovesRangesInOneStep)
{
    // (min, max, shift): whole units towards [0, 1], the centre nearest 0.5; nothing for
    // ranges that are not finite.
    const struct
    {
        float fMin, fMax, fShift;
    } cases[] = {
        {2.2f, 2.8f, -2.0f}, {-0.5f, 0.8f, 0.0f},  {0.0f, 1.0005f, 0.0f}, {-3.7f, -3.2f, 4.0f},
        {0.2f, 0.8f, 0.0f},  {1.0f, 2.0f, -1.0f},  {kNaN, 0.5f, 0.0f},    {0.0f, kInf, 0.0f},
        {-kInf, kInf, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeUnitShift(c.fMin, c.fMax), c.fShift) << c.fMin << " .. " << c.fMax;
    // A huge coordinate from a mesh file takes one step, not one per unit.
    const float fShift = WholeUnitShift(1.0e30f, 1.0e30f);
    EXPECT_TRUE(std::isfinite(fShift));
    EXPECT_LT(fShift, -1.0e29f);
}

TEST(BakeSizes, SingleAtlasAndUdimTiles)
{
    // A group three times as wide as tall fills a 2048 atlas as 2048 x 682; a game export
    // rounds up to powers of two.
    SBakeGroup wide;
    wide.m_fWidth = 3.0f;
    wide.m_fHeight = 1.0f;
    int w = 0, h = 0;
    SingleGroupBuffer(wide, 2048, false, w, h);
    EXPECT_EQ(w, 2048);
    EXPECT_EQ(h, 682);
    SingleGroupBuffer(wide, 2048, true, w, h);
    EXPECT_EQ(w, 2048);
    EXPECT_EQ(h, 1024);

    // UDIM at t = 1024: the longer side is t, the other a multiple of 16 (at least 16).
    const struct
    {
        float fWidth, fHeight, fTileWidth, fTileHeight;
    } cases[] = {{0.01f, 1.0f, 16.0f, 1024.0f}, {1.0f, 3.0f, 352.0f, 1024.0f}, {2.0f, 1.0f, 1024.0f, 512.0f}};
    for (const auto& c : cases)
    {
        SBakeGroup group;
        group.m_fMinU = group.m_fMinV = 0.0f;
        group.m_fMaxU = c.fWidth;
        group.m_fMaxV = c.fHeight;
        group.m_fArea = 1.0f;
        SBakeSizing sizing;
        sizing.m_fFavor = 1.0f;  // the texture's proportions
        sizing.m_nTextureSize = 1024;
        sizing.m_bAtlas = false;
        SizeBakeGroup(group, nullptr, sizing);
        EXPECT_EQ(group.m_fWidth, c.fTileWidth) << c.fWidth << " x " << c.fHeight;
        EXPECT_EQ(group.m_fHeight, c.fTileHeight) << c.fWidth << " x " << c.fHeight;
    }

    // A material without texture sizes counts each side as 0.01, not as a division by zero.
    SMaterialAsset material;
    material.m_afTextureSizes[0][0] = material.m_afTextureSizes[0][1] = 0.0f;
    SBakeGroup group;
    group.m_fMinU = group.m_fMinV = 0.0f;
    group.m_fMaxU = group.m_fMaxV = 1.0f;
    SizeBakeGroup(group, &material, SBakeSizing());
    EXPECT_TRUE(std::isfinite(group.m_fWidth) && group.m_fWidth > 0.0f);
    EXPECT_TRUE(std::isfinite(group.m_fHeight) && group.m_fHeight > 0.0f);
}

TEST(AtlasPacker, ExactFitTakesNoSplit)
{
    AtlasRectPacker packer;
    packer.m_fBinWidth = 10.0f;
    packer.m_fBinHeight = 5.0f;
    SBakeGroup item;
    item.m_fWidth = 10.0f;
    item.m_fHeight = 5.0f;
    SAtlasPackNode* pRoot = packer.AllocNode();
    EXPECT_TRUE(packer.Insert(pRoot, item));
    EXPECT_EQ(packer.m_uCount, 1u);
    EXPECT_EQ(item.m_fPlaceWidth, 1.0f);
    EXPECT_FALSE(packer.Insert(pRoot, item));  // the used node takes nothing more
    // Nodes come from blocks of 100 that stay where they are.
    for (int i = 0; i < 250; ++i)
        packer.AllocNode();
    EXPECT_EQ(pRoot->m_fWidth, 10.0f);
    EXPECT_EQ(packer.m_uCount, 251u);
}

TEST(AtlasLayout, TwoSquaresLieSideBySideInTheLowerHalf)
{
    SBakeGroup a, b;
    a.m_fWidth = a.m_fHeight = b.m_fWidth = b.m_fHeight = 100.0f;
    std::vector<SBakeGroup*> groups{&a, &b};
    float afFraction[2] = {0.0f, 0.0f};
    SAtlasLayoutTrace trace;
    LayoutAtlasGroups(groups, false, afFraction, &trace);
    EXPECT_FLOAT_EQ(trace.m_fGrownSide, 244.140625f);
    EXPECT_GT(trace.m_fBisectedSide, 200.0f);
    EXPECT_LT(trace.m_fBisectedSide, 205.0f);
    EXPECT_EQ(afFraction[0], 1.0f);
    EXPECT_EQ(afFraction[1], 0.5f);
    // Side by side, each about half the width and nearly the whole (halved) height.
    EXPECT_EQ(a.m_fPlaceY, 0.0f);
    EXPECT_EQ(b.m_fPlaceY, 0.0f);
    EXPECT_NEAR(std::fabs(a.m_fPlaceX - b.m_fPlaceX), 0.5f, 0.01f);
    EXPECT_GT(a.m_fPlaceHeight, 0.98f);
    EXPECT_LE(a.m_fPlaceX + a.m_fPlaceWidth, 1.0f);
    EXPECT_LE(b.m_fPlaceX + b.m_fPlaceWidth, 1.0f);
}

TEST(AtlasLayout, DegenerateItemsEndAndStayInside)
{
    // (sizes of three items, which wrap in v): only v-wrapping items, and sizes of 0, NaN and
    // infinity, used to loop for ever or place nothing.
    const struct
    {
        float afSize[3][2];
        bool abWrap[3];
    } cases[] = {
        {{{1, 1}, {2, 1}, {0.5f, 3}}, {true, true, true}},
        {{{0, 0}, {kNaN, 1}, {1, kInf}}, {false, false, false}},
        {{{0, 0}, {0, 0}, {0, 0}}, {false, true, false}},
    };
    for (const auto& c : cases)
    {
        SBakeGroup items[3];
        std::vector<SBakeGroup*> groups;
        for (int i = 0; i < 3; ++i)
        {
            items[i].m_fWidth = c.afSize[i][0];
            items[i].m_fHeight = c.afSize[i][1];
            items[i].m_bWrapV = c.abWrap[i];
            groups.push_back(&items[i]);
        }
        float afFraction[2] = {0.0f, 0.0f};
        LayoutAtlasGroups(groups, false, afFraction);
        for (const SBakeGroup& item : items)
        {
            EXPECT_TRUE(std::isfinite(item.m_fPlaceX) && std::isfinite(item.m_fPlaceWidth));
            EXPECT_GT(item.m_fPlaceWidth, 0.0f);
            EXPECT_LE(item.m_fPlaceX + item.m_fPlaceWidth, 1.0001f);
            EXPECT_LE(item.m_fPlaceY + item.m_fPlaceHeight, 1.0001f);
            if (item.m_bWrapV)
            {
                EXPECT_FLOAT_EQ(item.m_fPlaceHeight, 1.0f);
            }
        }
    }
}

TEST_F(TextureBakingTest, GroupsKeptRemovedAndShifted)
{
    // Material 1 never enters the atlas; with non-wrapping atlases a group over -0.5 .. 0.8 goes,
    // one over 0 .. 1.0005 stays; a chunk over u 2.2 .. 2.8 is moved down by 2.
    auto pGeometry = Unwrapping(true);
    pGeometry->m_mapMaterials[1] = Material(1, 2);
    pGeometry->m_mapMaterials[1].m_aMaps[MAP_COLOR].m_sTexFilename = "bark.png";
    for (int32_t nId : {2, 3, 4})
        pGeometry->m_mapMaterials[nId] = Material(nId);
    pGeometry->AddChunk(Chunk(TexturedSquare(0.0f, 1.0f, 0.0f, 1.0f), kExportBranch, 1));
    pGeometry->AddChunk(Chunk(TexturedSquare(-0.5f, 0.8f, 0.0f, 1.0f), kExportBranch, 2));
    pGeometry->AddChunk(Chunk(TexturedSquare(0.0f, 1.0005f, 0.0f, 1.0f), kExportBranch, 3));
    pGeometry->AddChunk(Chunk(TexturedSquare(2.2f, 2.8f, 0.0f, 1.0f), kExportBranch, 4));
    ASSERT_TRUE(pGeometry->BakeTextures("/tmp/out/tree.obj"));
    std::vector<int32_t> kept;
    for (const auto& entry : pGeometry->m_mapBakeGroups)
        kept.push_back(entry.first.m_nMaterialID);
    EXPECT_EQ(kept, (std::vector<int32_t>{3, 4}));
    EXPECT_FLOAT_EQ(pGeometry->m_vecChunks[3].m_vecUvOffset.x, -2.0f);
    EXPECT_FLOAT_EQ(pGeometry->m_vecChunks[3].m_vecUvOffset.y, 0.0f);
    EXPECT_EQ(m_baker.m_nCalls, 1);
    EXPECT_TRUE(m_baker.m_bAtlas);
    // Placed inside the atlas, and every material names the baked files.
    for (const auto& entry : pGeometry->m_mapBakeGroups)
    {
        EXPECT_GE(entry.second.m_fPlaceX, 0.0f);
        EXPECT_LE(entry.second.m_fPlaceX + entry.second.m_fPlaceWidth, 1.0001f);
    }
    const std::string base = pGeometry->GetBakedTextureName(MAP_COLOR, -1);
    EXPECT_EQ(std::filesystem::path(base).filename().string(), "tree.tif");
    // The baked materials name the baked files; the one kept out of the atlas keeps its own.
    for (int32_t nId : {3, 4})
        EXPECT_EQ(pGeometry->m_mapMaterials[nId].m_aMaps[MAP_COLOR].m_sTexFilename, base);
    EXPECT_EQ(pGeometry->m_mapMaterials[1].m_aMaps[MAP_COLOR].m_sTexFilename, "bark.png");
}

TEST_F(TextureBakingTest, UdimTilesAndNamesInAPrivateFolder)
{
    auto pGeometry = Unwrapping();
    pGeometry->m_UnwrapOptions.m_bAtlas = false;
    pGeometry->m_UnwrapOptions.m_nSizeIndex = 2;  // 1024
    for (int32_t nId : {1, 2, 3})
    {
        pGeometry->m_mapMaterials[nId] = Material(nId);
        pGeometry->AddChunk(Chunk(TexturedSquare(0.0f, 1.0f, 0.0f, 1.0f), kExportBranch, nId));
    }
    ASSERT_TRUE(pGeometry->BakeTextures("/somewhere/tree.fbx"));
    int nTile = 1001;
    for (const auto& entry : pGeometry->m_mapBakeGroups)
    {
        EXPECT_EQ(entry.second.m_nTile, nTile++);
        EXPECT_EQ(std::max(entry.second.m_fWidth, entry.second.m_fHeight), 1024.0f);
    }
    EXPECT_FALSE(m_baker.m_bAtlas);
    const std::filesystem::path tile = pGeometry->GetBakedTextureName(MAP_NORMAL, 1002);
    EXPECT_EQ(tile.filename().string(), "tree_Normal.1002.tif");
    EXPECT_EQ(std::filesystem::path(pGeometry->m_mapMaterials[2].m_aMaps[MAP_NORMAL].m_sTexFilename).filename().string(),
              "tree_Normal.<UDIM>.tif");
    // The folder is made for this export alone: not the shared temporary folder, owner only.
    const std::string folder = tile.parent_path().string();
    EXPECT_NE(folder, QDir::tempPath().toStdString());
    struct stat info = {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    pGeometry->Reset(true);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(TextureBakingTest, FailuresAndCancelsNameNoBakedFiles)
{
    // (baker installed, its answer, cancel at the first poll, expected error part)
    const struct
    {
        bool bBaker, bAnswer, bCancel;
        const char* pszError;
    } cases[] = {
        {false, true, false, "no texture baker"},
        {true, false, false, "recorded failure"},
        {true, true, true, ""},
    };
    for (const auto& c : cases)
    {
        CTextureBaker::Install(c.bBaker ? &m_baker : nullptr);
        m_baker.m_bAnswer = c.bAnswer;
        CExportManager::GetInstance()->ResetProgress();
        CExportManager::GetInstance()->SetPollHook(c.bCancel ? [] { CExportManager::GetInstance()->Cancel(); }
                                                             : std::function<void()>());
        auto pGeometry = Unwrapping();
        pGeometry->m_mapMaterials[1] = Material(1);
        pGeometry->m_mapMaterials[1].m_aMaps[MAP_COLOR].m_sTexFilename = "bark.png";
        pGeometry->AddChunk(Chunk(TexturedSquare(0.0f, 1.0f, 0.0f, 1.0f), kExportBranch, 1));
        EXPECT_FALSE(pGeometry->BakeTextures("/tmp/tree.obj")) << c.pszError;
        EXPECT_NE(pGeometry->m_sBakeError.find(c.pszError), std::string::npos) << pGeometry->m_sBakeError;
        if (c.pszError[0] == '\0')
        {
            EXPECT_TRUE(pGeometry->m_sBakeError.empty());
        }
        EXPECT_EQ(pGeometry->m_mapMaterials[1].m_aMaps[MAP_COLOR].m_sTexFilename, "bark.png");
    }
}

TEST_F(TextureBakingTest, UnknownMaterialBindsTheDefaultWithoutAddingIt)
{
    auto pGeometry = Unwrapping();
    pGeometry->m_mapMaterials[5] = Material(5);
    pGeometry->m_mapMaterials[5].m_bTwoSided = true;
    pGeometry->NoteBakedMaterial(77);
    pGeometry->NoteBakedMaterial(1005);
    EXPECT_EQ(pGeometry->m_mapMaterials.count(77), 0u);
    EXPECT_EQ(&pGeometry->GetBakeMaterial(77), &pGeometry->GetBakeMaterial(-1));
    // Both ids with their three variation ids; the two-sided flag of the material drawn.
    for (uint32_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(pGeometry->m_mapBakedMaterials.count(77 + 1000 * k), 1u);
        EXPECT_FALSE(pGeometry->m_mapBakedMaterials[77 + 1000 * k]);
    }
    EXPECT_FALSE(pGeometry->m_mapBakedMaterials[5]);  // 1005 is not in the table: the default
}
}  // namespace
