// The export summary: its text for a small geometry, where it goes (standard output in batch
// mode, the presenter otherwise, nowhere when not asked for), and that a failed or cancelled
// export shows none.
#include <gtest/gtest.h>

#include <memory>

#include <QtCore/QFileInfo>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "tests/support/TestFiles.h"

namespace
{
// An object of nVertices points and one more export vertex (the summary counts the export
// vertices for a raw XML file, the points for OBJ, FBX and Alembic files).
SExportObject* AddObject(SExportObject& parent, const std::string& name, int nVertices, int nPolygons,
                         const std::map<int32_t, int>& groups)
{
    auto* pObject = new SExportObject;
    pObject->m_sName = name;
    pObject->m_vecVertices.resize(static_cast<size_t>(nVertices) + 1);
    for (int i = 0; i < nVertices; ++i)
        pObject->m_vecPoints.push_back(i);
    pObject->m_nPolygonCount = nPolygons;
    for (const auto& group : groups)
        pObject->m_mapFaces[group.first].resize(static_cast<size_t>(group.second));
    parent.m_vecChildren.push_back(pObject);
    return pObject;
}

class ExportSummaryTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        CExportManager::GetInstance()->SetPollHook(nullptr);
        CExportManager::GetInstance()->ResetProgress();
    }
    void TearDown() override
    {
        App().m_bBatchMode = false;
        CExportManager::GetInstance()->SetSummaryPresenter(nullptr);
        CExportManager::GetInstance()->SetPollHook(nullptr);
        CExportManager::GetInstance()->ResetProgress();
        SylvaFileTest::TearDown();
    }

    // Two top-level objects (one with a child, one empty), textures of three materials
    // written out of order (one file gone, one material not in the table), bones (included)
    // and a collision object.
    std::unique_ptr<CTreeGeometry> MakeGeometry(bool bShowSummary)
    {
        SExportSettings settings;
        settings.m_bShowSummary = bShowSummary;
        settings.m_bIncludeBones = true;
        auto pGeometry = std::make_unique<CTreeGeometry>(nullptr, settings);
        SExportObject* pTrunk = AddObject(pGeometry->m_RootObject, "Trunk", 3, 1024, {{1, 2}, {2, 0}, {3, 1022}});
        AddObject(*pTrunk, "Branch", 1, 1, {{1, 1}});
        AddObject(pGeometry->m_RootObject, "Leaves", 0, 0, {});
        pGeometry->m_mapMaterials[1].m_sName = "Bark %s 100%";
        pGeometry->m_mapMaterials[2].m_sName = "Leaf";
        const struct
        {
            int32_t id;
            const char* file;
            int size;
            const char* format;
        } textures[] = {{2, "z.png", 64, "PNG (RGB)"}, {1, "b.png", 512, "PNG (RGB)"}, {7, "n.tga", 16, "TGA"},
                        {2, "y.png", 64, "PNG (RGB)"}, {1, "a.png", 256, "PNG (Grayscale)"},
                        {2, "gone.png", 32, "PNG (RGB)"}};
        for (const auto& t : textures)
        {
            SExportedTexture record;
            record.m_nMaterialId = t.id;
            record.m_sPath = PathOf(t.file);
            record.m_sFormat = t.format;
            record.m_nWidth = record.m_nHeight = t.size;
            pGeometry->m_vecExportedTextures.push_back(record);
            if (std::string(t.file) != "gone.png")
                WriteFileBytes(record.m_sPath, "image");
        }
        pGeometry->AddBone(1, 0, {}, {0, 0, 1}, 1.0f, 1.0f, nullptr);
        pGeometry->AddBone(2, 1, {}, {0, 0, 1}, 1.0f, 1.0f, nullptr);
        pGeometry->AddCollisionObject(SExportCollisionObject());
        return pGeometry;
    }

    std::string Canonical(const std::string& name) const
    {
        return QFileInfo(QString::fromStdString(PathOf(name))).canonicalFilePath().toStdString();
    }
};
}  // namespace

// Blocks per object with thousands separators, draw calls only for groups with faces, no block
// for an empty object, textures by material, pixel count and path, a missing file as an empty
// line, names with "%" as they are.
TEST_F(ExportSummaryTest, SummaryText)
{
    auto pGeometry = MakeGeometry(true);
    const std::string text = CExportManager::SummaryText({pGeometry.get()}, {"tree%d"}, "/out dir", ".xml");
    const std::string expected =
        "/out dir/tree%d.xml\n"
        "{\n"
        "\tGeometry\n"
        "\t{\n"
        "\t\tTrunk\n"
        "\t\t{\n"
        "\t\t\tVertices: 4\n"
        "\t\t\tPolygons: 1,024\n"
        "\t\t\tDraw calls: 2\n"
        "\t\t\t\tMaterialID 1 - 2 polygons\n"
        "\t\t\t\tMaterialID 3 - 1,022 polygons\n"
        "\t\t\t\n"
        "\t\t\tBranch\n"
        "\t\t\t{\n"
        "\t\t\t\tVertices: 2\n"
        "\t\t\t\tPolygons: 1\n"
        "\t\t\t\tDraw calls: 1\n"
        "\t\t\t\t\tMaterialID 1 - 1 polygons\n"
        "\t\t\t}\n\n"
        "\t\t}\n\n"
        "\t}\n\n"
        "\tMaterials\n"
        "\t{\n"
        "\t\tID 1 - Bark %s 100%\n"
        "\t\t{\n"
        "\t\t\t" + Canonical("a.png") + "\n\t\t\t\t256x256\n\t\t\t\tPNG (Grayscale)\n"
        "\t\t\t" + Canonical("b.png") + "\n\t\t\t\t512x512\n\t\t\t\tPNG (RGB)\n"
        "\t\t}\n\n"
        "\t\tID 2 - Leaf\n"
        "\t\t{\n"
        "\t\t\t\n\t\t\t\t32x32\n\t\t\t\tPNG (RGB)\n"
        "\t\t\t" + Canonical("y.png") + "\n\t\t\t\t64x64\n\t\t\t\tPNG (RGB)\n"
        "\t\t\t" + Canonical("z.png") + "\n\t\t\t\t64x64\n\t\t\t\tPNG (RGB)\n"
        "\t\t}\n\n"
        "\t\tID 7 - \n"
        "\t\t{\n"
        "\t\t\t" + Canonical("n.tga") + "\n\t\t\t\t16x16\n\t\t\t\tTGA\n"
        "\t\t}\n\n"
        "\t}\n\n"
        "\tOther\n"
        "\t{\n"
        "\t\tBones: 2\n"
        "\t\tCollision objects: 1\n"
        "\t}\n\n"
        "}\n\n";
    EXPECT_EQ(text, expected);

    // One block per file, in order; the first geometry decides whether there is a summary.
    auto pSecond = MakeGeometry(false);
    pSecond->m_vecExportedTextures.clear();
    const std::string two =
        CExportManager::SummaryText({pGeometry.get(), pSecond.get()}, {"a", "b"}, "/o", ".fbx");
    EXPECT_EQ(two.rfind("/o/a.fbx\n{\n", 0), 0u);
    EXPECT_NE(two.find("}\n\n/o/b.fbx\n{\n"), std::string::npos);
    EXPECT_NE(two.find("\tMaterials\n\t{\n\t}\n\n\tOther"), std::string::npos) << "no textures: braces only";
    EXPECT_EQ(CExportManager::SummaryText({pSecond.get(), pGeometry.get()}, {"b", "a"}, "/o", ".fbx"), "");

    // The default grouping leaves the mesh in the root object, which is listed with its
    // children inside; OBJ files hold no bones whatever the settings.
    auto pRooted = MakeGeometry(true);
    pRooted->m_RootObject.m_sName = "Tree";
    pRooted->m_RootObject.m_vecPoints = {0, 1};
    pRooted->m_RootObject.m_mapFaces[1].resize(5);
    const std::string rooted = CExportManager::SummaryText({pRooted.get()}, {"t"}, "/o", ".OBJ");
    EXPECT_NE(rooted.find("\tGeometry\n\t{\n\t\tTree\n\t\t{\n\t\t\tVertices: 2\n\t\t\tPolygons: 5\n"
                          "\t\t\tDraw calls: 1\n\t\t\t\tMaterialID 1 - 5 polygons\n\t\t\t\n\t\t\tTrunk\n"),
              std::string::npos)
        << rooted;
    EXPECT_NE(rooted.find("\t\tBones: 0\n"), std::string::npos) << rooted;
}

// Batch mode prints the summary and runs nothing modal; otherwise the presenter shows it; not
// asked for, nothing happens anywhere.
TEST_F(ExportSummaryTest, WhereTheSummaryGoes)
{
    CExportManager& manager = *CExportManager::GetInstance();
    std::vector<std::string> presented;
    manager.SetSummaryPresenter([&presented](const std::string& text) { presented.push_back(text); });
    auto pGeometry = MakeGeometry(true);
    const std::string text = CExportManager::SummaryText({pGeometry.get()}, {"tree"}, "/o", ".xml");
    auto pQuiet = MakeGeometry(false);
    struct SCase
    {
        bool batch;
        CTreeGeometry* geometry;
        const char* out;
        size_t presented;
    } cases[] = {
        {true, pGeometry.get(), "summary", 0},
        {false, pGeometry.get(), "", 1},
        {true, pQuiet.get(), "", 0},
        {false, pQuiet.get(), "", 0},
    };
    for (const SCase& c : cases)
    {
        presented.clear();
        App().m_bBatchMode = c.batch;
        testing::internal::CaptureStdout();
        manager.ShowSummary({c.geometry}, {"tree"}, "/o", ".xml");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, std::string(c.out) == "summary" ? text : std::string()) << c.batch;
        ASSERT_EQ(presented.size(), c.presented) << c.batch;
        if (c.presented > 0)
        {
            EXPECT_EQ(presented[0], text);
        }
    }
}

// A finished export shows the summary of its file; a failed or a cancelled one shows none.
TEST_F(ExportSummaryTest, OnlyFinishedExportsShowTheSummary)
{
    CExportManager& manager = *CExportManager::GetInstance();
    App().m_bBatchMode = true;
    SExportSettings settings;
    settings.m_bShowSummary = true;
    const struct
    {
        std::string target;
        bool cancel;
        bool exported;
    } cases[] = {
        {PathOf("tree.xml"), false, true},
        {PathOf("no/such/folder/tree.xml"), false, false},
        {PathOf("cancelled.xml"), true, false},
    };
    for (const auto& c : cases)
    {
        manager.SetPollHook([&manager, &c] {
            if (c.cancel)
                manager.Cancel();
        });
        testing::internal::CaptureStdout();
        const bool bExported = manager.Export(nullptr, settings, QString::fromStdString(c.target));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(bExported, c.exported) << c.target;
        if (c.exported)
        {
            const std::string folder = QFileInfo(QString::fromStdString(c.target)).absolutePath().toStdString();
            EXPECT_EQ(out.rfind(folder + "/tree.xml\n{\n\tGeometry\n", 0), 0u) << out;
            EXPECT_NE(out.find("\t\tBones: 0\n\t\tCollision objects: 0\n"), std::string::npos) << out;
        }
        else
        {
            EXPECT_EQ(out, "") << c.target;
        }
    }
}
