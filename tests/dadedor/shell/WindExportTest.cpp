// Animated wind exports of a sample to FBX: from the command line with an options file (cache
// files of 32 + 12 m f bytes, one vertex cache deformer per mesh and spine, the 7.3 file when
// asked, nothing of it with wind off), and into Blender, whose Mesh Cache modifier plays each
// object's PC2 on the imported mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "tests/support/FbxRecordWalker.h"
#include "tests/support/TestFiles.h"

namespace
{
using WindExportTest = SylvaFileTest;

std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}

const char* const kWindOptions =
    "[Options]\nAnimationWind=true\nCacheFBXFormat=2\nAnimationFPS=30\nAnimationLength=2\n"
    "AnimationWindStrength=0.5\nIncludeBranchSpines=true\n";

uint32_t Little32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<size_t>(i)));
    return v;
}

std::string NameOf(const SFbxRecord& record)
{
    const std::string text = record.Text(1);
    return text.substr(0, text.find(std::string("\0\1", 2)));
}

// Moves every entry along x by a hundredth of the runtime block's sum (time is in it).
class CDriftWind : public CWindEvaluator
{
public:
    static void Move(SWindEvalRecord& r)
    {
        float fSum = 0.0f;
        for (int i = 0; i < r.m_nRuntimeSize; ++i)
            fSum += r.m_afRuntime[i];
        r.m_vecResult = r.m_vecPosition + LumVector3{0.01f * fSum, 0.0f, 0.0f};
    }
    void EvaluateLegacy(SWindEvalRecord& r) const override { Move(r); }
    void EvaluateVfx(SWindEvalRecord& r) const override { Move(r); }
    void EvaluateLumberyard(SWindEvalRecord& r) const override { Move(r); }
};
}  // namespace

TEST_F(WindExportTest, CommandLineWritesCachesAndDeformers)
{
    WriteFileBytes(PathOf("wind.ini"), std::string(kWindOptions) + "CacheFBXCompatible=true\n");
    testing::internal::CaptureStdout();
    const int result = ExportCommandLineTree(SampleModel("two_level_tree.vpm"), PathOf("tree.fbx"), PathOf("wind.ini"));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 0) << out;

    SFbxFile file;
    std::string error;
    ASSERT_TRUE(WalkFbx(ReadFileBytes(PathOf("tree.fbx")), file, error)) << error;
    EXPECT_EQ(file.m_uiVersion, 7300u);
    // Geometries by id with their kind and name, deformers by the geometry they hang on.
    std::map<int64_t, const SFbxRecord*> objects;
    for (const SFbxRecord& object : file.m_Top.Find("Objects")->m_vecChildren)
        objects[object.m_vecProperties.at(0).m_nInt] = &object;
    std::map<int64_t, int> deformersOf;
    for (const SFbxRecord& c : file.m_Top.Find("Connections")->m_vecChildren)
    {
        const auto source = objects.find(c.m_vecProperties[1].m_nInt);
        if (source != objects.end() && source->second->Text(2) == "VertexCacheDeformer")
            ++deformersOf[c.m_vecProperties[2].m_nInt];
    }
    std::map<std::string, uint32_t> meshPoints;  // cache file name to the mesh's point count
    int nGeometries = 0;
    for (const auto& entry : objects)
    {
        const SFbxRecord& record = *entry.second;
        if (record.m_sName != "Geometry")
            continue;
        ++nGeometries;
        EXPECT_EQ(deformersOf[entry.first], 1) << NameOf(record);
        if (record.Text(2) == "Mesh")
        {
            const SFbxRecord* pVertices = record.Find("Vertices");
            ASSERT_NE(pVertices, nullptr);
            meshPoints[NameOf(record) + ".pc2"] = static_cast<uint32_t>(pVertices->m_vecProperties.at(0).m_vecReals.size() / 3);
        }
    }
    EXPECT_GT(nGeometries, 1);

    size_t uFiles = 0, uMoving = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf("tree_fpc")))
    {
        if (!entry.is_regular_file())
            continue;
        ++uFiles;
        const std::string bytes = ReadFileBytes(entry.path().string());
        ASSERT_GE(bytes.size(), 32u);
        const uint32_t m = Little32(bytes, 16), f = Little32(bytes, 28);
        EXPECT_EQ(f, 60u) << entry.path();
        EXPECT_EQ(bytes.size(), 32u + 12u * m * f) << entry.path();
        // The program's own wind moves the points between the first and the last frame, and
        // every coordinate is finite.
        if (bytes.size() == 32u + 12u * m * f && f > 1)
        {
            const size_t uFrame = 12u * m;
            if (bytes.compare(32, uFrame, bytes, 32 + uFrame * (f - 1), uFrame) != 0)
                ++uMoving;
            for (size_t at = 32; at + 4 <= bytes.size(); at += 4)
            {
                const uint32_t bits = Little32(bytes, at);
                float v = 0.0f;
                std::memcpy(&v, &bits, sizeof(v));
                ASSERT_TRUE(std::isfinite(v)) << entry.path() << " at " << at;
            }
        }
        const auto mesh = meshPoints.find(entry.path().filename().string());
        if (mesh != meshPoints.end())
        {
            EXPECT_EQ(m, mesh->second) << entry.path();
        }
    }
    EXPECT_EQ(uFiles, static_cast<size_t>(nGeometries));
    EXPECT_GT(uMoving, 0u);
    // The command line names every cache file it wrote, by its absolute path without "//".
    size_t uListed = 0;
    for (size_t at = out.find("  point cache \""); at != std::string::npos; at = out.find("  point cache \"", at + 1))
    {
        ++uListed;
        const std::string path = out.substr(at + 15, out.find('"', at + 15) - at - 15);
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
        EXPECT_EQ(path.find("//"), std::string::npos) << path;
    }
    EXPECT_EQ(uListed, uFiles) << out;
    EXPECT_EQ(App().AllText().find("holds still"), std::string::npos) << App().AllText();

    // Wind off: no folder, no deformer.
    WriteFileBytes(PathOf("still.ini"), "[Options]\nAnimationWind=false\nCacheFBXFormat=2\nIncludeBranchSpines=true\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(ExportCommandLineTree(SampleModel("two_level_tree.vpm"), PathOf("still.fbx"), PathOf("still.ini")), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::filesystem::exists(PathOf("still_fpc")));
    EXPECT_EQ(ReadFileBytes(PathOf("still.fbx")).find("VertexCacheDeformer"), std::string::npos);
}

// Every cache holds the frames that fit the length at the rate, however long: the frames were
// counted from a float sum of 1 / fps, which gained or lost whole frames (10 s at 24 fps: 241).
TEST_F(WindExportTest, CachesHoldTheFramesThatFitTheLength)
{
    struct SCase
    {
        const char* pszRate;
        const char* pszLength;
        const char* pszFormat;  // CacheFBXFormat: 0 one Maya cache file, 2 PC2
        uint32_t uFrames;
        int nTicksPerFrame;  // of a Maya cache
    } cases[] = {
        {"24", "10", "2", 240, 0}, {"25", "8", "2", 200, 0}, {"1", "3", "2", 3, 0},
        {"12.5", "0.5", "2", 6, 0}, {"24", "10", "0", 240, 250},
    };
    int nCase = 0;
    for (const SCase& c : cases)
    {
        const std::string name = "c" + std::to_string(nCase++);
        WriteFileBytes(PathOf(name + ".ini"), std::string("[Options]\nAnimationWind=true\nCacheFBXFormat=") + c.pszFormat +
                                                  "\nAnimationFPS=" + c.pszRate + "\nAnimationLength=" + c.pszLength + "\n");
        testing::internal::CaptureStdout();
        const int result = ExportCommandLineTree(SampleModel("two_level_tree.vpm"), PathOf(name + ".fbx"),
                                                 PathOf(name + ".ini"));
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0) << out;
        size_t uCaches = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf(name + "_fpc")))
        {
            const std::string path = entry.path().string();
            const std::string bytes = entry.is_regular_file() ? ReadFileBytes(path) : std::string();
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".pc2") == 0)
            {
                ++uCaches;
                ASSERT_GE(bytes.size(), 32u);
                const uint32_t m = Little32(bytes, 16), f = Little32(bytes, 28);
                EXPECT_EQ(f, c.uFrames) << c.pszRate << " fps, " << c.pszLength << " s: " << path;
                EXPECT_EQ(bytes.size(), 32u + 12u * m * f) << path;
            }
            else if (path.size() > 4 && path.compare(path.size() - 4, 4, ".xml") == 0)
            {
                // The description's range runs from the first frame's time to the last's.
                ++uCaches;
                const std::string range = "Range=\"0-" + std::to_string((c.uFrames - 1) * c.nTicksPerFrame) + "\"";
                EXPECT_NE(bytes.find(range), std::string::npos) << range << " in " << bytes;
            }
        }
        EXPECT_GT(uCaches, 0u) << name;
    }
}

// A wind animation of a model whose wind moves nothing (leaf_tree's is off) holds still in
// every frame, and says so; the time span of the file is the animation's length.
TEST_F(WindExportTest, WindOffModelWarnsThatItsAnimationHoldsStill)
{
    WriteFileBytes(PathOf("wind.ini"), "[Options]\nAnimationWind=true\nAnimationLength=2\nAnimationFPS=12\n"
                                       "CacheFBXFormat=2\nAnimationWindStrength=1\n");
    testing::internal::CaptureStdout();
    const int result = ExportCommandLineTree(SampleModel("leaf_tree.vpm"), PathOf("leaf.fbx"), PathOf("wind.ini"));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 0) << out;
    EXPECT_NE(App().AllText().find("<warning>The wind animation exported to \"" + PathOf("leaf.fbx") + "\" holds still"),
              std::string::npos)
        << App().AllText();

    SFbxFile file;
    std::string error;
    ASSERT_TRUE(WalkFbx(ReadFileBytes(PathOf("leaf.fbx")), file, error)) << error;
    const SFbxRecord* pGlobal = file.m_Top.Find("GlobalSettings");
    ASSERT_NE(pGlobal, nullptr);
    int64_t nStop = -1;
    for (const SFbxRecord& row : pGlobal->Find("Properties70")->m_vecChildren)
        if (row.Text(0) == "TimeSpanStop")
            nStop = row.m_vecProperties.at(4).m_nInt;
    EXPECT_EQ(nStop, 2 * 46186158000LL);

    // The Alembic archive of the same animation says so too.
    App().ClearMessages();
    testing::internal::CaptureStdout();
    ASSERT_EQ(ExportCommandLineTree(SampleModel("leaf_tree.vpm"), PathOf("leaf.abc"), PathOf("wind.ini")), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(App().AllText().find("<warning>The wind animation exported to \"" + PathOf("leaf.abc") + "\" holds still"),
              std::string::npos)
        << App().AllText();
}

// The sample's FBX in Blender: every mesh with a PC2 takes a Mesh Cache modifier of it, the
// point counts agree and the vertices move between frames 1 and 30 (the wind here is a stub
// evaluator that drifts with time; the program's own comes with the processor wind).
TEST_F(WindExportTest, BlenderPlaysTheCaches)
{
    if (RunTool({"blender", "--version"}) != 0)
        GTEST_SKIP() << "Blender is not installed";
    CTreeDocument document;
    ASSERT_TRUE(document.Load(SampleModel("two_level_tree.vpm")));
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(model.Compute());
    WriteFileBytes(PathOf("wind.ini"), kWindOptions);
    CExportMeshOptions options;
    options.SetFormat(&model, PathOf("tree.fbx"));
    std::string error;
    ASSERT_TRUE(options.LoadOptionsFile(PathOf("wind.ini"), error)) << error;
    const CDriftWind drift;
    CTreeGeometry geometry(&model, options.GetSettings());
    geometry.m_pWindEvaluator = &drift;
    model.GatherExportGeometry(geometry);
    geometry.CollectMaterials(nullptr);
    ASSERT_TRUE(geometry.Export(PathOf("tree.fbx")));

    WriteFileBytes(PathOf("cache.py"),
                   "import bpy, sys, os\n"
                   "fbx, folder, out = sys.argv[sys.argv.index('--') + 1:]\n"
                   "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
                   "bpy.ops.import_scene.fbx(filepath=fbx)\n"
                   "scene = bpy.context.scene\n"
                   "lines = []\n"
                   "for o in bpy.data.objects:\n"
                   "    if o.type != 'MESH':\n"
                   "        continue\n"
                   "    path = os.path.join(folder, o.name, o.name + '.pc2')\n"
                   "    if not os.path.exists(path):\n"
                   "        lines.append('%s -1 -1 0' % o.name)\n"
                   "        continue\n"
                   "    m = o.modifiers.new('wind', 'MESH_CACHE')\n"
                   "    m.cache_format = 'PC2'\n"
                   "    m.filepath = path\n"
                   "    frames = []\n"
                   "    for f in (1, 30):\n"
                   "        scene.frame_set(f)\n"
                   "        e = o.evaluated_get(bpy.context.evaluated_depsgraph_get())\n"
                   "        frames.append([v.co.copy() for v in e.to_mesh().vertices])\n"
                   "        e.to_mesh_clear()\n"
                   "    moved = max([(a - b).length for a, b in zip(frames[0], frames[1])] + [0.0])\n"
                   "    lines.append('%s %d %d %g' % (o.name, len(o.data.vertices), len(frames[1]), moved))\n"
                   "open(out, 'w').write('\\n'.join(lines) + '\\n')\n");
    ASSERT_EQ(RunTool({"blender", "-b", "--factory-startup", "--python", PathOf("cache.py"), "--", PathOf("tree.fbx"),
                       PathOf("tree_fpc"), PathOf("result.txt")}),
              0);
    std::istringstream lines(ReadFileBytes(PathOf("result.txt")));
    std::string name;
    long vertices = 0, played = 0;
    double moved = 0.0;
    int nMeshes = 0;
    while (lines >> name >> vertices >> played >> moved)
    {
        ++nMeshes;
        EXPECT_GT(vertices, 0) << name << " has no cache";
        EXPECT_EQ(played, vertices) << name;
        EXPECT_GT(moved, 0.0) << name;
    }
    EXPECT_GT(nMeshes, 0);
}
