// The game export of several trees through a test engine that writes OBJ files: two samples
// whose bark materials are equivalent share one combined material and one baked atlas, both
// files' texture coordinates lie in it, and a tree that fails does not stop the others.
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/tree_geometry/TextureBaker.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestGameExporter.h"

namespace
{
// A box in texture space.
struct SUvBox
{
    double m_dMinU = 1e30, m_dMinV = 1e30, m_dMaxU = -1e30, m_dMaxV = -1e30;
    void Add(double u, double v)
    {
        m_dMinU = std::min(m_dMinU, u);
        m_dMinV = std::min(m_dMinV, v);
        m_dMaxU = std::max(m_dMaxU, u);
        m_dMaxV = std::max(m_dMaxV, v);
    }
    bool IsEmpty() const { return m_dMinU > m_dMaxU; }
    // Overlap wider than a texel of a 4096 atlas in both directions.
    bool Overlaps(const SUvBox& o) const
    {
        const double kTexel = 1.0 / 4096.0;
        return std::min(m_dMaxU, o.m_dMaxU) - std::max(m_dMinU, o.m_dMinU) > kTexel &&
               std::min(m_dMaxV, o.m_dMaxV) - std::max(m_dMinV, o.m_dMinV) > kTexel;
    }
};

// What an OBJ file tells of its texture coordinates: per material (usemtl) the box of the
// coordinates its faces use, the coordinates outside 0..1, and the colour map of each material.
struct SObjUse
{
    std::map<std::string, SUvBox> m_mapBoxes;
    std::map<std::string, std::string> m_mapColorMaps;
    size_t m_uiTexCoords = 0;
    size_t m_uiOutside = 0;
    size_t m_uiFaces = 0;
};

SObjUse ReadObjUse(const std::string& path)
{
    SObjUse use;
    std::vector<std::pair<double, double>> uvs;
    std::ifstream file(path);
    std::string material;
    for (std::string line; std::getline(file, line);)
    {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "vt")
        {
            double u = 0, v = 0;
            in >> u >> v;
            uvs.emplace_back(u, v);
            if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0))
                ++use.m_uiOutside;
        }
        else if (tag == "usemtl")
        {
            in >> material;
        }
        else if (tag == "f")
        {
            ++use.m_uiFaces;
            for (std::string corner; in >> corner;)
            {
                const size_t slash = corner.find('/');
                if (slash == std::string::npos)
                    continue;
                const long n = std::atol(corner.c_str() + slash + 1);
                if (n >= 1 && static_cast<size_t>(n) <= uvs.size())
                    use.m_mapBoxes[material].Add(uvs[static_cast<size_t>(n - 1)].first, uvs[static_cast<size_t>(n - 1)].second);
            }
        }
    }
    use.m_uiTexCoords = uvs.size();
    std::ifstream mtl(path.substr(0, path.size() - 4) + ".mtl");
    for (std::string line, current; std::getline(mtl, line);)
    {
        if (line.rfind("newmtl ", 0) == 0)
            current = line.substr(7);
        else if (line.rfind("map_Kd ", 0) == 0)
            use.m_mapColorMaps[current] = line.substr(7);
    }
    return use;
}

// The one material whose name holds the word.
std::string MaterialWith(const SObjUse& use, const std::string& word)
{
    std::string found;
    for (const auto& entry : use.m_mapBoxes)
        if (entry.first.find(word) != std::string::npos)
            found = entry.first;
    return found;
}

class GameExportGlTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        InstallTextureBaker();
        RegisterExporter(&m_Exporter, "obj");
        CExportManager* pManager = CExportManager::GetInstance();
        pManager->ResetProgress();
        SUnwrapOptions options;
        options.m_nSizeIndex = 2;  // a 1024 atlas
        pManager->SetUnwrapOptions(options);
        pManager->SetSummaryPresenter([this](const std::string& text) { m_vecSummaries.push_back(text); });
        // Leaves are placed along their curves; textures are named relative to the samples.
        InstallCurvePropertyFactory(App());
        App().m_sModelFolder = QFileInfo(QString::fromStdString(PlantSample(""))).absolutePath().toStdString();
        for (const char* pszSample : {"broadleaf_tree.vpm", "conifer.vpm"})
        {
            m_vecDocuments.push_back(std::make_unique<CTreeDocument>());
            ASSERT_TRUE(m_vecDocuments.back()->Load(PlantSample(pszSample))) << pszSample;
            ASSERT_TRUE(m_vecDocuments.back()->GetModel().Compute()) << pszSample;
        }
        m_Settings.m_bGameExport = true;
        m_Settings.m_bTextureUnwrapUVs = true;
        m_Settings.m_bUseBakedMaterials = true;
        m_Settings.m_bTextureUnwrapSplitMergedMaterials = true;
        m_Settings.m_bShowSummary = true;
    }
    void TearDown() override
    {
        CExportManager* pManager = CExportManager::GetInstance();
        pManager->SetSummaryPresenter(nullptr);
        pManager->SetUnwrapOptions(SUnwrapOptions());
        UnregisterExporter(&m_Exporter, "obj");
        CTextureBaker::Install(nullptr);
    }

    bool Export(size_t uiModels, const std::string& atlasName = "forest_atlas")
    {
        std::vector<CTreeModel*> models;
        std::vector<std::string> names;
        for (size_t i = 0; i < uiModels; ++i)
        {
            models.push_back(&m_vecDocuments[i]->GetModel());
            names.push_back(i == 0 ? "forest" : "forest_" + std::to_string(i + 1));
        }
        return CExportManager::GetInstance()->GameExport(models, names, m_Settings, m_Folder.path(), ".obj",
                                                         QString::fromStdString(atlasName));
    }
    std::string Path(const std::string& name) const { return m_Folder.filePath(QString::fromStdString(name)).toStdString(); }
    QStringList Files() const { return QDir(m_Folder.path()).entryList(QDir::Files, QDir::Name); }

    CTestEngineExporter m_Exporter{"obj"};
    std::vector<std::unique_ptr<CTreeDocument>> m_vecDocuments;
    SExportSettings m_Settings;
    QTemporaryDir m_Folder;
    std::vector<std::string> m_vecSummaries;
};
}  // namespace

TEST_F(GameExportGlTest, TwoTreesShareOneAtlas)
{
    ASSERT_TRUE(Export(2)) << App().AllText();
    const SObjUse first = ReadObjUse(Path("forest.obj"));
    const SObjUse second = ReadObjUse(Path("forest_2.obj"));

    // Every face of both files uses one of the two merged materials, which name one atlas.
    for (const SObjUse* pUse : {&first, &second})
    {
        ASSERT_GT(pUse->m_uiFaces, 100u);
        ASSERT_GT(pUse->m_uiTexCoords, 0u);
        EXPECT_EQ(pUse->m_uiOutside, 0u);
        ASSERT_EQ(pUse->m_mapBoxes.size(), 2u);
        EXPECT_EQ(MaterialWith(*pUse, "_Opaque"), "forest_atlas_Opaque_Mat");
        EXPECT_EQ(MaterialWith(*pUse, "_TwoSided"), "forest_atlas_TwoSided_Mat");
        for (const auto& entry : pUse->m_mapColorMaps)
            EXPECT_EQ(entry.second, first.m_mapColorMaps.begin()->second) << entry.first;
    }
    const std::string atlasFile = first.m_mapColorMaps.begin()->second;
    const QImage atlas(m_Folder.filePath(QString::fromStdString(atlasFile)));
    ASSERT_FALSE(atlas.isNull()) << atlasFile;
    EXPECT_EQ(std::max(atlas.width(), atlas.height()), 1024);

    // The combined bark is one region of the atlas, which both trees' bark faces use; the two
    // leaf materials (broadleaf and needles) stay apart from it and from each other.
    const SUvBox& barkA = first.m_mapBoxes.at("forest_atlas_Opaque_Mat");
    const SUvBox& barkB = second.m_mapBoxes.at("forest_atlas_Opaque_Mat");
    const SUvBox& leafA = first.m_mapBoxes.at("forest_atlas_TwoSided_Mat");
    const SUvBox& leafB = second.m_mapBoxes.at("forest_atlas_TwoSided_Mat");
    EXPECT_TRUE(barkA.Overlaps(barkB));
    EXPECT_FALSE(leafA.Overlaps(leafB));
    for (const SUvBox* pBark : {&barkA, &barkB})
        for (const SUvBox* pLeaf : {&leafA, &leafB})
            EXPECT_FALSE(pBark->Overlaps(*pLeaf));

    // The summary lists both files, with the merged materials' ids (the shared files are listed
    // once, under the first).
    ASSERT_EQ(m_vecSummaries.size(), 1u);
    const std::string& summary = m_vecSummaries.front();
    EXPECT_NE(summary.find(Path("forest.obj")), std::string::npos) << summary;
    EXPECT_NE(summary.find(Path("forest_2.obj")), std::string::npos) << summary;
    EXPECT_NE(summary.find("ID 12345 - forest_atlas_Opaque_Mat"), std::string::npos) << summary;
    EXPECT_NE(summary.find("MaterialID 12346 - "), std::string::npos) << summary;

    // Both files read in assimp.
    for (const char* pszFile : {"forest.obj", "forest_2.obj"})
    {
        std::string info;
        EXPECT_EQ(RunTool({"assimp", "info", Path(pszFile)}, info), 0) << pszFile << "\n" << info;
    }
}

// One tree takes the same path: one file, one atlas, the merged materials.
TEST_F(GameExportGlTest, OneTree)
{
    ASSERT_TRUE(Export(1)) << App().AllText();
    const SObjUse use = ReadObjUse(Path("forest.obj"));
    EXPECT_EQ(use.m_uiOutside, 0u);
    EXPECT_FALSE(MaterialWith(use, "_Opaque").empty());
    EXPECT_FALSE(MaterialWith(use, "_TwoSided").empty());
    ASSERT_EQ(use.m_mapColorMaps.size(), 2u);
    EXPECT_TRUE(Files().contains(QString::fromStdString(use.m_mapColorMaps.begin()->second))) << Files().join(" ").toStdString();
    EXPECT_FALSE(Files().contains("forest_2.obj"));
    ASSERT_EQ(m_vecSummaries.size(), 1u);
}

// Billboards only: nothing is baked, the files keep the trees' own materials.
TEST_F(GameExportGlTest, BillboardOnlyBakesNothing)
{
    m_Settings.m_eLodMode = 3;
    ASSERT_TRUE(Export(2)) << App().AllText();
    const QStringList files = Files();
    for (const QString& file : files)
        EXPECT_FALSE(file.startsWith("forest_atlas")) << file.toStdString();
    EXPECT_TRUE(files.contains("forest.obj") && files.contains("forest_2.obj")) << files.join(" ").toStdString();
    // The shared bark keeps its own picture, written once.
    EXPECT_TRUE(files.contains("bark_furrowed_color.png")) << files.join(" ").toStdString();
    for (const char* pszFile : {"forest.obj", "forest_2.obj"})
    {
        const std::string mtl = ReadFileBytes(Path(pszFile).substr(0, Path(pszFile).size() - 4) + ".mtl");
        EXPECT_EQ(mtl.find("_Opaque_Mat"), std::string::npos) << pszFile;
        EXPECT_EQ(mtl.find("_TwoSided_Mat"), std::string::npos) << pszFile;
    }
}

// A tree whose engine fails leaves no file and is named; the tree after it is still written,
// and the export answers false with an alert.
TEST_F(GameExportGlTest, FailedFirstTreeStillExportsTheSecond)
{
    m_Exporter.m_setFailing = {"forest.obj"};
    EXPECT_FALSE(Export(2));
    const QStringList files = Files();
    EXPECT_FALSE(files.contains("forest.obj")) << files.join(" ").toStdString();
    EXPECT_FALSE(files.contains("forest.mtl")) << files.join(" ").toStdString();
    EXPECT_TRUE(files.contains("forest_2.obj")) << files.join(" ").toStdString();
    EXPECT_TRUE(files.contains("forest_2.mtl")) << files.join(" ").toStdString();
    EXPECT_EQ(ReadObjUse(Path("forest_2.obj")).m_uiOutside, 0u);
    const std::string messages = App().AllText();
    EXPECT_NE(messages.find("The game export of [forest] to [" + Path("forest.obj") + "] failed"), std::string::npos)
        << messages;
    EXPECT_NE(messages.find("<alert>The game export could not write [forest] (see the console); 1 of 2 trees were "
                            "exported."),
              std::string::npos)
        << messages;
    // The summary lists the file that was written.
    ASSERT_EQ(m_vecSummaries.size(), 1u);
    EXPECT_EQ(m_vecSummaries.front().find(Path("forest.obj")), std::string::npos);
    EXPECT_NE(m_vecSummaries.front().find(Path("forest_2.obj")), std::string::npos);
}

// A cancel while the first tree is written leaves no file of it; the tree after it is still
// written, and a cancel is no failure to alert about.
TEST_F(GameExportGlTest, CancelledTreeDoesNotStopTheTreesAfterIt)
{
    CExportManager* pManager = CExportManager::GetInstance();
    CTreeGeometry* pFirst = nullptr;
    pManager->SetPollHook([pManager, &pFirst] {
        CTreeGeometry* pGeometry = pManager->GetGeometry();
        if (pGeometry != nullptr && (pFirst == nullptr || pFirst == pGeometry))
        {
            pFirst = pGeometry;
            pManager->Cancel();
        }
    });
    const bool bExported = Export(2);
    pManager->SetPollHook(nullptr);
    EXPECT_FALSE(bExported);
    const QStringList files = Files();
    EXPECT_FALSE(files.contains("forest.obj")) << files.join(" ").toStdString();
    EXPECT_FALSE(files.contains("forest.mtl")) << files.join(" ").toStdString();
    EXPECT_TRUE(files.contains("forest_2.obj")) << files.join(" ").toStdString();
    const std::string messages = App().AllText();
    EXPECT_NE(messages.find("The game export of [forest] to [" + Path("forest.obj") + "] was cancelled"),
              std::string::npos)
        << messages;
    EXPECT_EQ(messages.find("The game export of [forest_2]"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("<alert>"), std::string::npos) << messages;
    ASSERT_EQ(m_vecSummaries.size(), 1u);
    EXPECT_EQ(m_vecSummaries.front().find(Path("forest.obj")), std::string::npos);
    EXPECT_NE(m_vecSummaries.front().find(Path("forest_2.obj")), std::string::npos);
}
