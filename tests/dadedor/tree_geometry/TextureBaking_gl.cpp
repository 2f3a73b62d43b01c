// Texture baking through the GL baker: the baked atlas of two groups as a picture, the same
// bytes with one and with all threads, and OBJ exports of samples that bake: the same points
// and faces as without baking, texture coordinates inside the atlas, baked maps that are not
// black.
#include <FreeImage.h>
#include <omp.h>

#include <fstream>
#include <map>
#include <sstream>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/tree_geometry/TextureBaker.h"
#include "tests/dadedor/tree_geometry/GeometryFixture.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ImageCompare.h"

namespace
{
std::string TexturePath(const char* pszName)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/../../data/textures/" + pszName;
}

// A baked file as a picture (FreeImage reads the .tif files; Qt here has no TIFF reader).
QImage ReadImage(const std::string& path)
{
    // The format comes from the file's own signature, not from its extension. A file that is
    // missing or cannot be read gives a null bitmap and so a null QImage, which the callers must
    // check before they use it.
    FIBITMAP* pSource = FreeImage_Load(FreeImage_GetFileType(path.c_str()), path.c_str());
    if (pSource == nullptr)
        return QImage();
    // The conversion returns a new bitmap, so the source can be freed at once; p32 has to live
    // until its last row has been copied.
    FIBITMAP* p32 = FreeImage_ConvertTo32Bits(pSource);
    FreeImage_Unload(pSource);
    const int w = static_cast<int>(FreeImage_GetWidth(p32)), h = static_cast<int>(FreeImage_GetHeight(p32));
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
    {
        const BYTE* pRow = FreeImage_GetScanLine(p32, h - 1 - y);
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(pRow[4 * x + FI_RGBA_RED], pRow[4 * x + FI_RGBA_GREEN], pRow[4 * x + FI_RGBA_BLUE]));
    }
    FreeImage_Unload(p32);
    return image;
}

// Reads in binary mode, so no byte is translated. A file that cannot be opened gives an empty
// string rather than an error, so callers have to check the size.
std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Puts the GL baker in place around each test. The installed baker, the export manager and the
// OpenMP thread count are all process-wide, so what one test changes would otherwise reach the
// next.
class TextureBakingGlTest : public GeometryTest
{
protected:
    void SetUp() override
    {
        GeometryTest::SetUp();
        InstallTextureBaker();
        CExportManager::GetInstance()->ResetProgress();
    }
    void TearDown() override
    {
        CTextureBaker::Install(nullptr);
        // A thread count set by a test outlives it, so it goes back to one thread per processor.
        omp_set_num_threads(omp_get_num_procs());
    }

    // Makes a square of side fScale from two triangles that share the diagonal 0-2. Its u runs
    // over 0 .. 1 but its v only over 0 .. 0.5, so with a 256 x 256 texture it covers 256 x 128
    // texels, twice as wide as tall.
    CNodeSkin* TexturedSquare(float fScale)
    {
        CNodeSkin* pSkin = MakeSkin({{0, 0, 0}, {fScale, 0, 0}, {fScale, fScale, 0}, {0, fScale, 0}}, {0, 1, 2, 0, 2, 3});
        const float afU[4] = {0, 1, 1, 0}, afV[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
        {
            pSkin->m_pVertices[i].m_afTexCoords[0] = afU[i];
            pSkin->m_pVertices[i].m_afTexCoords[1] = 0.5f * afV[i];
        }
        return pSkin;
    }

    // Bark over the larger square, a plain orange over the smaller, in a 256 atlas.
    std::unique_ptr<CTreeGeometry> TwoGroups()
    {
        SExportSettings settings;
        settings.m_bTextureUnwrapUVs = true;
        auto pGeometry = std::make_unique<CTreeGeometry>(nullptr, settings);
        // Index 4 stands for the 256 atlas, just as index 2 stands for 1024.
        pGeometry->m_UnwrapOptions.m_nSizeIndex = 4;
        SMaterialAsset& bark = pGeometry->m_mapMaterials[1];
        bark.m_nID = 1;
        bark.m_aMaps[MAP_COLOR].m_sTexFilename = TexturePath("bark_furrowed_color.png");
        SMaterialAsset& plain = pGeometry->m_mapMaterials[2];
        plain.m_nID = 2;
        // With the texture switched off, the map has only its colour (1, 0.5, 0) to give.
        plain.m_aMaps[MAP_COLOR].Set(MAP_TEX_ENABLED, false);
        plain.m_aMaps[MAP_COLOR].m_fColorX = 1.0f;
        plain.m_aMaps[MAP_COLOR].m_fColorY = 0.5f;
        plain.m_aMaps[MAP_COLOR].m_fColorZ = 0.0f;
        // The group sizes are worked out from these texture sizes, so the plain material needs
        // them too although it has no picture.
        for (SMaterialAsset* pMaterial : {&bark, &plain})
            pMaterial->m_afTextureSizes[0][0] = pMaterial->m_afTextureSizes[0][1] = 256.0f;
        pGeometry->AddChunk(Chunk(TexturedSquare(2.0f), kExportBranch, 1));
        pGeometry->AddChunk(Chunk(TexturedSquare(1.0f), kExportBranch, 2));
        return pGeometry;
    }
};

TEST_F(TextureBakingGlTest, TwoGroupAtlasPicture)
{
    auto pGeometry = TwoGroups();
    ASSERT_TRUE(pGeometry->BakeTextures("/nowhere/atlas.obj")) << pGeometry->m_sBakeError;
    // Asserted rather than expected, because front() below needs a list that is not empty.
    ASSERT_EQ(pGeometry->m_vecTempFiles.size(), 10u);
    const QImage atlas = ReadImage(pGeometry->GetBakedTextureName(MAP_COLOR, -1));
    ASSERT_FALSE(atlas.isNull());
    EXPECT_EQ(std::max(atlas.width(), atlas.height()), 256);
    // Tolerance: 8 levels per channel on at most 1 % of the pixels (filtering of the drivers).
    EXPECT_TRUE(MatchesReferenceImage(atlas, std::string(SYLVA_TEST_DATA_DIR) + "/tree_geometry/two_group_atlas.png"));
    // The files go with the geometry.
    const std::string first = pGeometry->m_vecTempFiles.front();
    // The name was copied out above, so the check does not depend on what Reset does with the
    // list.
    pGeometry->Reset(true);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(first)));
}

// An unwrapped mesh bakes its vertices' occlusion into the occlusion map: a square dark along
// its left edge and open along its right one gives a map that brightens from left to right.
TEST_F(TextureBakingGlTest, UnwrappedMeshBakesItsVertexOcclusion)
{
    SExportSettings settings;
    settings.m_bTextureUnwrapUVs = true;
    CTreeGeometry geometry(nullptr, settings);
    geometry.m_bNodeBake = true;
    geometry.m_nNodeBakeWidth = geometry.m_nNodeBakeHeight = 64.0f;
    SMaterialAsset& plain = geometry.m_mapMaterials[1];
    plain.m_nID = 1;
    plain.m_afTextureSizes[0][0] = plain.m_afTextureSizes[0][1] = 256.0f;
    CNodeSkin* pSquare = MakeSquare();
    const float afU[4] = {0, 1, 1, 0}, afV[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        pSquare->m_pVertices[i].m_afTexCoords[0] = afU[i];
        pSquare->m_pVertices[i].m_afTexCoords[1] = afV[i];
        // Both sets of texture coordinates get the same values, so they cannot disagree about
        // where a corner lies.
        pSquare->m_pSideRecords[i].m_afTexCoords[0] = afU[i];
        pSquare->m_pSideRecords[i].m_afTexCoords[1] = afV[i];
        // Occlusion equals u: 0 at the two left corners and 1 at the two right ones. It does not
        // change along v, so one row is enough to judge the map.
        pSquare->m_pVertices[i].m_fOcclusion = afU[i];
    }
    geometry.AddChunk(Chunk(pSquare, kExportBranch, 1));
    QTemporaryDir folder;
    ASSERT_TRUE(geometry.BakeTextures(folder.filePath("occlusion.png").toStdString())) << geometry.m_sBakeError;
    const QStringList maps = QDir(folder.path()).entryList({"occlusion_AO.*"});
    // The extension is left open in the filter, but exactly one file must match; this also guards
    // front() below.
    ASSERT_EQ(maps.size(), 1) << QDir(folder.path()).entryList().join(" ").toStdString();
    const QImage map = ReadImage(folder.filePath(maps.front()).toStdString());
    ASSERT_FALSE(map.isNull());
    // On a map 64 wide the samples are columns 6 and 57, where a linear ramp gives about 26 and
    // 229 of 255. The limits 64 and 192 leave room for filtering, yet a flat or mirrored map fails
    // at least one of them.
    const int y = map.height() / 2;
    const int nLeft = qGray(map.pixel(map.width() / 10, y)), nRight = qGray(map.pixel(map.width() * 9 / 10, y));
    EXPECT_LT(nLeft, 64) << "left " << nLeft << ", right " << nRight;
    EXPECT_GT(nRight, 192) << "left " << nLeft << ", right " << nRight;
}

TEST_F(TextureBakingGlTest, OneAndAllThreadsBakeTheSameBytes)
{
    std::vector<std::map<int, std::string>> runs;
    // At least two threads are asked for, so that a machine with one processor does not compare
    // two single-threaded runs.
    for (int nThreads : {1, std::max(2, omp_get_num_procs())})
    {
        omp_set_num_threads(nThreads);
        auto pGeometry = TwoGroups();
        ASSERT_TRUE(pGeometry->BakeTextures("/nowhere/atlas.obj")) << pGeometry->m_sBakeError;
        std::map<int, std::string> files;
        // The bytes are kept, not the names, because the comparison takes place after this
        // geometry has gone out of scope.
        for (int nSlot = 0; nSlot < NUM_MATERIAL_MAPS; ++nSlot)
            files[nSlot] = ReadBytes(pGeometry->GetBakedTextureName(nSlot, -1));
        runs.push_back(files);
    }
    for (int nSlot = 0; nSlot < NUM_MATERIAL_MAPS; ++nSlot)
    {
        // Two missing files would both read as empty and compare equal; the size check catches
        // that.
        EXPECT_GT(runs[0][nSlot].size(), 100u) << "slot " << nSlot;
        EXPECT_TRUE(runs[0][nSlot] == runs[1][nSlot]) << "slot " << nSlot;
    }
}

// The vertex, texture-coordinate and face lines of an OBJ file.
struct SObjCounts
{
    // Lines are kept as text, so comparing two exports checks both the exact digits and the order.
    std::vector<std::string> m_vecPoints, m_vecFaces;
    std::vector<std::pair<double, double>> m_vecTexCoords;
    std::string m_sColorMap;
};
SObjCounts ReadObj(const std::string& path)
{
    SObjCounts counts;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
    {
        // The blank after the letter matters: "v " does not match "vt " or "vn " lines.
        if (line.rfind("v ", 0) == 0)
            counts.m_vecPoints.push_back(line);
        else if (line.rfind("f ", 0) == 0)
            counts.m_vecFaces.push_back(line);
        else if (line.rfind("vt ", 0) == 0)
        {
            std::istringstream in(line.substr(3));
            double u = 0, v = 0;
            in >> u >> v;
            counts.m_vecTexCoords.emplace_back(u, v);
        }
    }
    // Swaps the last four characters for ".mtl", so the path must end in ".obj". Without a
    // material file the colour map name stays empty; with several map_Kd lines the first one
    // counts.
    std::ifstream mtl(path.substr(0, path.size() - 4) + ".mtl");
    for (std::string line; std::getline(mtl, line);)
        if (line.rfind("map_Kd ", 0) == 0 && counts.m_sColorMap.empty())
            counts.m_sColorMap = line.substr(7);
    return counts;
}

// Faces with their texture indices dropped: the geometry alone.
std::vector<std::string> GeometryOfFaces(const std::vector<std::string>& faces)
{
    std::vector<std::string> out;
    for (const std::string& face : faces)
    {
        // Each corner is cut at its first slash, which drops normal indices as well: "f 3/7/3
        // 4/8/4 5/9/5" becomes "3 4 5 ".
        std::istringstream in(face.substr(2));
        std::string corner, text;
        while (in >> corner)
            text += corner.substr(0, corner.find('/')) + " ";
        out.push_back(text);
    }
    return out;
}

TEST_F(TextureBakingGlTest, SampleObjExportsBake)
{
    for (const std::string& sample :
         {SampleModel("two_level_tree.vpm"), std::string(SYLVA_SOURCE_DIR) + "/data/samples/broadleaf_tree.vpm"})
    {
        CTreeDocument document;
        ASSERT_TRUE(document.Load(sample)) << sample;
        CTreeModel& model = document.GetModel();
        ASSERT_TRUE(model.Compute());
        QTemporaryDir folder;
        SExportSettings settings;
        settings.m_bIncludeBranchSeamBlending = false;
        const std::string plain = folder.filePath("plain.obj").toStdString();
        const std::string baked = folder.filePath("baked.obj").toStdString();
        ASSERT_TRUE(CExportManager::GetInstance()->Export(&model, settings, QString::fromStdString(plain)));
        settings.m_bTextureUnwrapUVs = true;
        // The unwrap options belong to the shared manager, not to the settings, so they are set to
        // their defaults here in case an earlier test chose others.
        CExportManager::GetInstance()->SetUnwrapOptions(SUnwrapOptions());
        ASSERT_TRUE(CExportManager::GetInstance()->Export(&model, settings, QString::fromStdString(baked))) << sample;

        const SObjCounts a = ReadObj(plain), b = ReadObj(baked);
        EXPECT_EQ(a.m_vecPoints, b.m_vecPoints) << sample;
        // Baking may renumber the texture coordinates, so only the position indices of the faces
        // have to agree.
        EXPECT_EQ(GeometryOfFaces(a.m_vecFaces), GeometryOfFaces(b.m_vecFaces)) << sample;
        // With an empty list the loop below would pass without checking anything.
        ASSERT_FALSE(b.m_vecTexCoords.empty());
        for (const auto& uv : b.m_vecTexCoords)
        {
            EXPECT_TRUE(uv.first >= 0.0 && uv.first <= 1.0 && uv.second >= 0.0 && uv.second <= 1.0)
                << sample << ": " << uv.first << " " << uv.second;
            // Stops at the first coordinate outside the atlas, so a bad export gives one message
            // and not one per vertex.
            if (!(uv.first >= 0.0 && uv.first <= 1.0 && uv.second >= 0.0 && uv.second <= 1.0))
                break;
        }
        EXPECT_EQ(b.m_sColorMap, "baked.png") << sample;
        const QImage map(folder.filePath("baked.png"));
        ASSERT_FALSE(map.isNull()) << sample;
        // 4096 is the longer side that the default unwrap options give.
        EXPECT_EQ(std::max(map.width(), map.height()), 4096) << sample;
        bool bLit = false;
        // Looks at every 7th pixel both ways, about one in 49, and ends at the first one brighter
        // than 16.
        for (int y = 0; y < map.height() && !bLit; y += 7)
            for (int x = 0; x < map.width() && !bLit; x += 7)
                bLit = qGray(map.pixel(x, y)) > 16;
        EXPECT_TRUE(bLit) << sample << ": the baked colour map is black";
    }
}
}  // namespace

namespace
{
// A cancel at any poll of the bake fails the export and leaves no file: no mesh, no baked file,
// no bake folder.
TEST_F(TextureBakingGlTest, CancelDuringBakingLeavesNoFiles)
{
    CTreeDocument document;
    ASSERT_TRUE(document.Load(SampleModel("two_level_tree.vpm")));
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(model.Compute());
    CExportManager* pManager = CExportManager::GetInstance();
    pManager->SetUnwrapOptions(SUnwrapOptions());
    SExportSettings settings;
    settings.m_bTextureUnwrapUVs = true;
    // The three counts stop the export at different stages, each with a new folder and a new poll
    // count.
    for (int nCancelAt : {1, 4, 9})
    {
        QTemporaryDir folder;
        int nPolls = 0;
        std::string bakeFolder;
        std::vector<std::string> written;
        // The hook holds references to this round's variables, so it has to be removed before they
        // go out of scope. It copies the folder and file names at each poll, so the last values
        // seen are still there once the export has ended.
        pManager->SetPollHook([&] {
            // A poll may come while the manager has no geometry.
            if (CTreeGeometry* pGeometry = pManager->GetGeometry())
            {
                bakeFolder = pGeometry->m_sBakeFolder;
                written = pGeometry->m_vecTempFiles;
            }
            if (++nPolls == nCancelAt)
                pManager->Cancel();
        });
        const QString path = folder.filePath("cancelled.obj");
        EXPECT_FALSE(pManager->Export(&model, settings, path)) << nCancelAt;
        pManager->SetPollHook(nullptr);
        // Shows that the export really reached the poll that cancels, so that it did not fail
        // earlier for another reason.
        EXPECT_GE(nPolls, nCancelAt);
        EXPECT_FALSE(QFileInfo::exists(path)) << nCancelAt;
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty()) << nCancelAt;
        // The name stays empty if no poll saw a bake folder; then there is nothing to look for.
        if (!bakeFolder.empty())
        {
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(bakeFolder))) << nCancelAt;
        }
        for (const std::string& file : written)
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file))) << file;
    }
}
}  // namespace
