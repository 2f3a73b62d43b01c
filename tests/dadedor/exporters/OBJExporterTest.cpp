#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryOBJExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumNumberText.h"
#include "tests/support/MtlMaps.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace
{
SExportVertex Vertex(float x, float y, float z, float u, float v)
{
    SExportVertex vertex;
    vertex.m_vecAnchor = {x, 0.0f, 0.0f};
    vertex.m_vecOffset = {0.0f, y, z};
    vertex.m_vecNormal = {0.0f, 0.0f, 2.0f};
    vertex.m_afTexCoords[0] = u;
    vertex.m_afTexCoords[1] = v;
    return vertex;
}

SExportFace Face(std::initializer_list<int32_t> indices)
{
    SExportFace face;
    int k = 0;
    for (int32_t i : indices)
    {
        face.m_anPoints[k] = i;
        face.m_anVertices[k] = i;
        ++k;
    }
    return face;
}

// A finished geometry without a model: the root holds one quad and one triangle of material 1,
// an empty child, and a child with one triangle of material 2.
std::unique_ptr<CTreeGeometry> MakeGeometry(const SExportSettings& settings = {})
{
    auto pGeometry = std::make_unique<CTreeGeometry>(nullptr, settings);
    SExportObject& root = pGeometry->m_RootObject;
    root.m_sName = "tree";
    for (const SExportVertex& v : {Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(1, 1, 0, 1, 1),
                                   Vertex(0, 1, 0, 0, 1), Vertex(0, 0, 1, 0.5f, 0.25f)})
        root.m_vecVertices.push_back(v);
    root.m_vecPoints = {0, 1, 2, 3, 4};
    root.m_mapFaces[1] = {Face({0, 1, 4}), Face({0, 1, 2, 3})};
    auto* pEmpty = new SExportObject;
    pEmpty->m_sName = "empty";
    root.m_vecChildren.push_back(pEmpty);
    auto* pBranch = new SExportObject;
    pBranch->m_sName = "Branch";
    for (const SExportVertex& v : {Vertex(2, 0, 0, 0, 0), Vertex(3, 0, 0, 1, 0), Vertex(2, 1, 0, 0, 1)})
        pBranch->m_vecVertices.push_back(v);
    pBranch->m_vecPoints = {0, 1, 2};
    pBranch->m_mapFaces[2] = {Face({0, 1, 2})};
    root.m_vecChildren.push_back(pBranch);

    SMaterialAsset& bark = pGeometry->m_mapMaterials[1];
    bark.m_sName = "Bark";
    bark.m_nID = 1;
    SMaterialAsset& leaf = pGeometry->m_mapMaterials[2];
    leaf.m_sName = "Leaf";
    leaf.m_nID = 2;
    for (SMaterialAsset* p : {&bark, &leaf})
        for (SMaterialMap& map : p->m_aMaps)
        {
            map.Set(MAP_TEX_ENABLED, false);
            map.m_sTexFilename.clear();
        }
    leaf.m_aMaps[MAP_GLOSS].m_fColorX = 0.1f;
    leaf.m_aMaps[MAP_COLOR].m_fColorX = 0.25f;
    leaf.m_aMaps[MAP_COLOR].m_fColorY = 0.5f;
    // Enabled, but without a file: no texture to name.
    leaf.m_aMaps[MAP_OPACITY].Set(MAP_TEX_ENABLED, true);
    leaf.m_aMaps[MAP_NORMAL].Set(MAP_TEX_ENABLED, true);
    pGeometry->BuildMaterialNames();
    return pGeometry;
}

// The counts that assimp reads from a file: meshes, vertices, faces and materials.
std::string AssimpInfo(const std::string& path)
{
    std::string out;
    FILE* pipe = popen(("assimp info '" + path + "' 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    pclose(pipe);
    return out;
}

using OBJExporterTest = SylvaFileTest;
}  // namespace

TEST_F(OBJExporterTest, WritesObjMtlAndMaterialFile)
{
    auto pGeometry = MakeGeometry();
    ASSERT_TRUE(TheOBJExporter().Export(pGeometry.get(), PathOf("tree.obj")));
    const std::vector<std::string> files = {"tree.mtl", "tree.obj", "tree.vxmat"};
    EXPECT_EQ(Listing(), files);

    const std::string obj = ReadFileBytes(PathOf("tree.obj"));
    const std::string expected =
        "# Wavefront Object File\n# Generated using Sylvaform tools\n\nmtllib tree.mtl\n\n"
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\n"
        "vn 0 0 1\nvt 0 0\nvn 0 0 1\nvt 1 0\nvn 0 0 1\nvt 1 1\nvn 0 0 1\nvt 0 1\nvn 0 0 1\nvt 0.5 0.25\n"
        "g treeSG\nusemtl Bark_Mat\ns 1\n\n"
        "f 1/1/1 2/2/2 5/5/5 \nf 1/1/1 2/2/2 3/3/3 4/4/4 \n\n\n\n"
        "v 2 0 0\nv 3 0 0\nv 2 1 0\nvn 0 0 1\nvt 0 0\nvn 0 0 1\nvt 1 0\nvn 0 0 1\nvt 0 1\n"
        "g BranchSG\nusemtl Leaf_Mat\ns 1\n\nf 6/6/6 7/7/7 8/8/8 \n\n\n\n";
    EXPECT_EQ(obj, expected);

    const std::string mtl = ReadFileBytes(PathOf("tree.mtl"));
    EXPECT_EQ(mtl, "# Wavefront Object Material File\n# Generated using Sylvaform tools\n\n"
                   "newmtl Bark_Mat\nKd 1 1 1\nNs 128\nillum 2\n\n\n"
                   "newmtl Leaf_Mat\nKd 0.25 0.5 1\nNs 60.1111\nillum 2\n\n\n");
    EXPECT_EQ(RunTool({"xmllint", "--noout", PathOf("tree.vxmat")}), 0);

    // assimp reads the object tree: one mesh per object and material with the corners of its
    // faces (3 + 4, then 3), the quad split into two triangles, the two materials.
    const std::string info = AssimpInfo(PathOf("tree.obj"));
    EXPECT_NE(info.find("Meshes:             2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Vertices:           10\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Faces:              4\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Materials:          2\n"), std::string::npos) << info;
}

// The export matrix turns points and normals; normals come out unit length; swap YZ and an odd
// number of flips write the transformed values.
TEST_F(OBJExporterTest, ExportMatrixAndSpecularExponents)
{
    SExportSettings settings;
    settings.m_bTransformSwapYZ = true;
    settings.m_fTransformScale = 2.0f;
    auto pGeometry = MakeGeometry(settings);
    ASSERT_TRUE(TheOBJExporter().Export(pGeometry.get(), PathOf("t.obj")));
    // The fifth point (0, 0, 1) becomes (0, 2, 0) up to the rounding of the rotation; the normal
    // (0, 0, 2) becomes unit length.
    const std::string obj = ReadFileBytes(PathOf("t.obj"));
    size_t at = 0;
    for (int i = 0; i < 5; ++i)
        at = obj.find("\nv ", at) + 1;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(obj.c_str() + at, "v %f %f %f", &x, &y, &z), 3);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, 2.0f, 1e-6f);
    EXPECT_NEAR(z, 0.0f, 1e-6f);
    at = obj.find("\nvn ");
    ASSERT_EQ(std::sscanf(obj.c_str() + at + 1, "vn %f %f %f", &x, &y, &z), 3);
    EXPECT_NEAR(y, 1.0f, 1e-6f);

    struct SCase
    {
        float gloss;
        const char* ns;
    } cases[] = {{0.0f, "1"}, {-1.0f, "1"}, {0.05f, "28.2244"}, {0.1f, "60.1111"}, {0.5f, "128"}, {1.0f, "128"}};
    for (const SCase& c : cases)
        EXPECT_EQ(LumPrintG(CTreeGeometryOBJExporter::SpecularExponent(c.gloss)), c.ns) << c.gloss;
}

// Every map line names its file after its options, so that readers find the file by its name,
// blanks included (a texture that cannot be read keeps its own name); assimp lists exactly
// those names.
TEST_F(OBJExporterTest, MapLinesNameTheirFilesAfterTheOptions)
{
    auto pGeometry = MakeGeometry();
    SMaterialAsset& leaf = pGeometry->m_mapMaterials[2];
    const struct
    {
        int slot;
        const char* file;
    } sources[] = {{MAP_COLOR, "leaf colour.png"},
                   {MAP_OPACITY, "leaf opacity.png"},
                   {MAP_NORMAL, "leaf normal.png"},
                   {MAP_SPECULAR, "leaf specular.png"}};
    for (const auto& source : sources)
    {
        leaf.m_aMaps[source.slot].Set(MAP_TEX_ENABLED, true);
        leaf.m_aMaps[source.slot].m_sTexFilename = PathOf(std::string("missing/") + source.file);
    }
    ASSERT_TRUE(TheOBJExporter().Export(pGeometry.get(), PathOf("tree.obj")));

    const struct
    {
        const char* key;
        const char* options;
        const char* file;
    } expected[] = {{"map_Kd", "", "leaf colour.png"},
                    {"map_Ks", "", "leaf specular.png"},
                    {"map_d", "", "leaf opacity.png"},
                    {"map_bump", "", "leaf normal.png"},
                    {"bump", "-bm 1", "leaf normal.png"}};
    const std::vector<SMtlMapLine> maps = ParseMtlMaps(ReadFileBytes(PathOf("tree.mtl")));
    ASSERT_EQ(maps.size(), std::size(expected)) << ReadFileBytes(PathOf("tree.mtl"));
    for (size_t i = 0; i < maps.size(); ++i)
    {
        std::string options;
        for (const std::string& option : maps[i].options)
            options += (options.empty() ? "" : " ") + option;
        EXPECT_EQ(maps[i].material, "Leaf_Mat");
        EXPECT_EQ(maps[i].key, expected[i].key);
        EXPECT_EQ(options, expected[i].options) << maps[i].key;
        EXPECT_EQ(maps[i].file, expected[i].file) << maps[i].key;
    }

    std::vector<std::string> refs = AssimpTextureRefs(PathOf("tree.obj"));
    std::sort(refs.begin(), refs.end());
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    const std::vector<std::string> files = {"leaf colour.png", "leaf normal.png", "leaf opacity.png",
                                            "leaf specular.png"};
    EXPECT_EQ(refs, files);
}

// A cancel or a failure answers false and leaves no OBJ behind: an earlier file of the same
// name keeps its bytes.
TEST_F(OBJExporterTest, CancelAndFailureLeaveNoObj)
{
    WriteFileBytes(PathOf("tree.obj"), "earlier export\n");
    auto pGeometry = MakeGeometry();
    CExportManager::GetInstance()->Cancel();
    EXPECT_FALSE(TheOBJExporter().Export(pGeometry.get(), PathOf("tree.obj")));
    EXPECT_EQ(ReadFileBytes(PathOf("tree.obj")), "earlier export\n");
    CExportManager::GetInstance()->ResetProgress();

    auto pOther = MakeGeometry();
    EXPECT_FALSE(TheOBJExporter().Export(pOther.get(), PathOf("no/such/folder/tree.obj")));
}

// A path without a "." names the material files after the whole path.
TEST_F(OBJExporterTest, PathWithoutExtension)
{
    auto pGeometry = MakeGeometry();
    ASSERT_TRUE(TheOBJExporter().Export(pGeometry.get(), PathOf("tree")));
    const std::vector<std::string> files = {"tree", "tree.mtl", "tree.vxmat"};
    EXPECT_EQ(Listing(), files);
    EXPECT_NE(ReadFileBytes(PathOf("tree")).find("mtllib tree.mtl\n"), std::string::npos);
}

// An object whose vertex lines run past several flushes of the file's buffer: every point,
// normal and texture line is written once, in order.
TEST_F(OBJExporterTest, LongObjectsKeepEveryLine)
{
    constexpr int kVertices = 40000;
    auto pGeometry = MakeGeometry();
    SExportObject& root = pGeometry->m_RootObject;
    root.m_vecVertices.clear();
    root.m_vecPoints.clear();
    for (int i = 0; i < kVertices; ++i)
    {
        root.m_vecVertices.push_back(Vertex(static_cast<float>(i), static_cast<float>(i % 7), 0, 0.5f, 0.25f));
        root.m_vecPoints.push_back(i);
    }
    root.m_mapFaces[1] = {Face({0, 1, 2, 3})};
    const std::string path = PathOf("long.obj");
    ASSERT_TRUE(TheOBJExporter().Export(pGeometry.get(), path));

    std::istringstream in(ReadFileBytes(path));
    int nPoints = 0, nNormals = 0, nTexCoords = 0;
    bool bInOrder = true;
    for (std::string line; std::getline(in, line);)
    {
        float x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "v %f %f %f", &x, &y, &z) == 3)
        {
            if (nPoints < kVertices)
                bInOrder = bInOrder && x == static_cast<float>(nPoints) && y == static_cast<float>(nPoints % 7);
            ++nPoints;
        }
        nNormals += line.rfind("vn ", 0) == 0 ? 1 : 0;
        nTexCoords += line == "vt 0.5 0.25" ? 1 : 0;
    }
    // The root's vertices, then the child's three.
    EXPECT_EQ(nPoints, kVertices + 3);
    EXPECT_EQ(nNormals, kVertices + 3);
    EXPECT_EQ(nTexCoords, kVertices);
    EXPECT_TRUE(bInOrder);
}

// A colour texture that cannot be read (missing, a FIFO that would block the reader, a folder)
// gives one warning naming the file and its material; the export still finishes.
TEST_F(OBJExporterTest, UnreadableTexturesAreWarnedAbout)
{
    ASSERT_EQ(mkfifo(PathOf("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directories(PathOf("folder.png"));
    for (const char* pszName : {"missing.png", "pipe.png", "folder.png"})
    {
        SCOPED_TRACE(pszName);
        App().ClearMessages();
        auto pGeometry = MakeGeometry();
        SMaterialMap& map = pGeometry->m_mapMaterials[1].m_aMaps[MAP_COLOR];
        map.Set(MAP_TEX_ENABLED, true);
        map.m_sTexFilename = PathOf(pszName);
        EXPECT_TRUE(TheOBJExporter().Export(pGeometry.get(), PathOf("tree.obj")));
        int nWarnings = 0;
        for (const std::string& message : App().Messages())
            if (message.rfind("<warning>", 0) == 0 && message.find(PathOf(pszName)) != std::string::npos &&
                message.find("Bark_Mat") != std::string::npos)
                ++nWarnings;
        EXPECT_EQ(nWarnings, 1);
    }
}
