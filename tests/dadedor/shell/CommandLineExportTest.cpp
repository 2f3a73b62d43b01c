#include <gtest/gtest.h>

#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportGathering.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "tests/support/FbxRecordWalker.h"
#include "tests/support/TestFiles.h"

namespace
{
using CommandLineExportTest = SylvaFileTest;

std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/../../data/samples/" + name;
}
}  // namespace

// Unknown extensions, missing models and faulty options files are "<sylvaform error>" lines
// and a non-zero result, and write nothing.
TEST_F(CommandLineExportTest, FailuresAreReported)
{
    WriteFileBytes(PathOf("bad.ini"), "[Options]\nIncludeBones=maybe\n");
    struct SCase
    {
        std::string model, target, options, message;
    } cases[] = {
        {PathOf("none.vpm"), PathOf("t.xyz"), "", "No exporter writes \"*.xyz\" files"},
        {PathOf("none.vpm"), PathOf("t"), "", "No exporter writes"},
        {PathOf("none.vpm"), PathOf("t.obj"), "", "could not be loaded"},
    };
    for (const SCase& c : cases)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(ExportCommandLineTree(c.model, c.target, c.options), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("<sylvaform error>", 0), 0u) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    const std::vector<std::string> files = {"bad.ini"};
    EXPECT_EQ(Listing(), files);
}

// The sample models export; the OBJ is the same with one and with several threads, assimp reads
// it, and the material file passes xmllint.
TEST_F(CommandLineExportTest, SamplesExportAlikeWithOneAndManyThreads)
{
    for (const char* sample : {"two_level_tree.vpm", "large_tree.vpm"})
    {
        std::string objs[2];
        int index = 0;
        for (int threads : {1, 4})
        {
            omp_set_num_threads(threads);
            const std::string folder = PathOf(std::to_string(threads));
            std::filesystem::create_directories(folder);
            const std::string target = folder + "/tree.obj";
            testing::internal::CaptureStdout();
            const int result = ExportCommandLineTree(SampleModel(sample), target, "");
            const std::string out = testing::internal::GetCapturedStdout();
            ASSERT_EQ(result, 0) << out;
            EXPECT_NE(out.find("Exported"), std::string::npos) << out;
            objs[index++] = ReadFileBytes(target);
            EXPECT_EQ(RunTool({"xmllint", "--noout", folder + "/tree.vxmat"}), 0);
            EXPECT_EQ(RunTool({"assimp", "info", target}), 0);
        }
        EXPECT_GT(objs[0].size(), 1000u) << sample;
        EXPECT_EQ(objs[0], objs[1]) << sample;
    }
}

namespace
{
// The number after "label" in assimp's info output, or -1.
long InfoCount(const std::string& info, const std::string& label)
{
    const size_t at = info.find("\n" + label);
    return at == std::string::npos ? -1 : std::strtol(info.c_str() + at + 1 + label.size(), nullptr, 10);
}

struct STreeCounts
{
    long meshes = 0, corners = 0, faces = 0;
};

void CountObject(const SExportObject& object, STreeCounts& counts)
{
    if (!object.m_vecVertices.empty())
        for (const auto& group : object.m_mapFaces)
        {
            if (group.second.empty())
                continue;
            ++counts.meshes;
            counts.faces += static_cast<long>(group.second.size());
            for (const SExportFace& face : group.second)
                counts.corners += face.IsQuad() ? 4 : 3;
        }
    for (const SExportObject* pChild : object.m_vecChildren)
        CountObject(*pChild, counts);
}
}  // namespace

// assimp reads the OBJ of a sample with the mesh, vertex, face and material counts of the
// export object tree it was written from. The import is raw: assimp's post-processing splits
// vertices by its own tangent frames, and a raw import gives a vertex per face corner and one
// default material of its own.
TEST_F(CommandLineExportTest, AssimpReadsTheCountsOfTheObjectTree)
{
    CTreeDocument document;
    ASSERT_TRUE(document.Load(SampleModel("two_level_tree.vpm")));
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(model.Compute());
    const std::string target = PathOf("tree.obj");
    CExportMeshOptions options;
    options.SetFormat(&model, target);
    CTreeGeometry geometry(&model, options.GetSettings());
    GatherExportGeometry(model, geometry);
    geometry.CollectMaterials(nullptr);
    ASSERT_TRUE(geometry.Export(target));

    STreeCounts counts;
    CountObject(geometry.m_RootObject, counts);
    ASSERT_GT(counts.faces, 0);
    std::string info;
    FILE* pipe = popen(("assimp info '" + target + "' --raw 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        info += buffer;
    pclose(pipe);
    EXPECT_EQ(InfoCount(info, "Meshes:"), counts.meshes) << info;
    EXPECT_EQ(InfoCount(info, "Vertices:"), counts.corners);
    EXPECT_EQ(InfoCount(info, "Faces:"), counts.faces);
    EXPECT_EQ(InfoCount(info, "Materials:"), static_cast<long>(geometry.m_mapMaterialNames.size()) + 1);
}

namespace
{
// The "f " lines of an OBJ file.
long CountFaces(const std::string& obj)
{
    long n = 0;
    for (size_t at = obj.find("\nf "); at != std::string::npos; at = obj.find("\nf ", at + 1))
        ++n;
    return n;
}
}  // namespace

// With animated growth on and the timeline at its first frame, an export that asks for growth
// starts from the fully grown tree; one that does not exports the tree as it stands.
TEST_F(CommandLineExportTest, GrowthExportStartsFromTheFullyGrownTree)
{
    long faces[3] = {};
    for (int nCase : {0, 1, 2})
    {
        CTreeDocument document;
        ASSERT_TRUE(document.Load(SampleModel("two_level_tree.vpm")));
        CTreeModel& model = document.GetModel();
        if (nCase > 0)
        {
            STimelineSettings timeline = model.m_sTimelineData;
            timeline.m_bGrowth = true;
            timeline.m_uiCurrentFrame = 0;
            model.SetTimelineData(timeline);
        }
        ASSERT_TRUE(model.Compute());
        const std::string target = PathOf("tree" + std::to_string(nCase) + ".obj");
        CExportMeshOptions options;
        options.SetFormat(&model, target);
        SExportSettings settings = options.GetSettings();
        settings.m_bAnimationGrowth = nCase == 2;
        ASSERT_TRUE(CExportManager::GetInstance()->Export(&model, settings, QString::fromStdString(target)));
        faces[nCase] = CountFaces(ReadFileBytes(target));
    }
    EXPECT_GT(faces[0], 1000);
    EXPECT_LT(faces[1], faces[0]);
    EXPECT_EQ(faces[2], faces[0]);
}

namespace
{
// assimp's raw reading of a file: one vertex per face corner, faces as written.
std::string AssimpRawInfo(const std::string& path)
{
    std::string info;
    FILE* pipe = popen(("assimp info '" + path + "' --raw 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return info;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        info += buffer;
    pclose(pipe);
    return info;
}

int ExportQuietly(const std::string& model, const std::string& target, const std::string& options, std::string& out)
{
    testing::internal::CaptureStdout();
    const int result = ExportCommandLineTree(model, target, options);
    out = testing::internal::GetCapturedStdout();
    return result;
}
}  // namespace

// The samples export to FBX with bones and spines; the file is the same with one and with
// several threads, keeps its layout, and the command line lists the material file.
TEST_F(CommandLineExportTest, FbxSamplesExportAlikeWithOneAndManyThreads)
{
    WriteFileBytes(PathOf("o.ini"), "[Options]\nIncludeBones=true\nIncludeBranchSpines=true\n");
    for (const char* sample : {"two_level_tree.vpm", "large_tree.vpm"})
    {
        std::string files[2];
        int index = 0;
        for (int threads : {1, 4})
        {
            omp_set_num_threads(threads);
            const std::string folder = PathOf(std::to_string(threads));
            std::filesystem::create_directories(folder);
            const std::string target = folder + "/tree.fbx";
            std::string out;
            ASSERT_EQ(ExportQuietly(SampleModel(sample), target, PathOf("o.ini"), out), 0) << out;
            EXPECT_NE(out.find("material file \"" + folder + "/tree.vxmat\""), std::string::npos) << out;
            files[index++] = ReadFileBytes(target);
            SFbxFile file;
            std::string error;
            EXPECT_TRUE(WalkFbx(files[index - 1], file, error)) << sample << ": " << error;
        }
        EXPECT_GT(files[0].size(), 10000u) << sample;
        EXPECT_TRUE(files[0] == files[1]) << sample;
    }
}

// assimp reads the FBX of a sample with the polygons and corners of the OBJ of the same
// options (the OBJ never has seam blending); with bones it also reads the skin's bones.
TEST_F(CommandLineExportTest, FbxHasTheCountsOfTheObj)
{
    WriteFileBytes(PathOf("plain.ini"), "[Options]\nIncludeBranchSeamBlending=false\n");
    WriteFileBytes(PathOf("bones.ini"), "[Options]\nIncludeBranchSeamBlending=false\nIncludeBones=true\n");
    std::string out;
    ASSERT_EQ(ExportQuietly(SampleModel("two_level_tree.vpm"), PathOf("tree.obj"), PathOf("plain.ini"), out), 0) << out;
    const std::string obj = AssimpRawInfo(PathOf("tree.obj"));
    ASSERT_GT(InfoCount(obj, "Faces:"), 1000) << obj;
    for (const char* options : {"plain.ini", "bones.ini"})
    {
        const std::string target = PathOf(std::string(options) + ".fbx");
        ASSERT_EQ(ExportQuietly(SampleModel("two_level_tree.vpm"), target, PathOf(options), out), 0) << out;
        SFbxFile file;
        std::string error;
        EXPECT_TRUE(WalkFbx(ReadFileBytes(target), file, error)) << options << ": " << error;
        const std::string fbx = AssimpRawInfo(target);
        EXPECT_EQ(InfoCount(fbx, "Faces:"), InfoCount(obj, "Faces:")) << options << fbx;
        EXPECT_EQ(InfoCount(fbx, "Vertices:"), InfoCount(obj, "Vertices:")) << options;
        EXPECT_EQ(InfoCount(fbx, "Bones:") > 0, std::string(options) == "bones.ini") << options << fbx;
    }
}

// A target that cannot be written fails the export with an error line and writes nothing.
TEST_F(CommandLineExportTest, FbxUnwritableTargetIsReported)
{
    std::string out;
    EXPECT_EQ(ExportQuietly(SampleModel("two_level_tree.vpm"), PathOf("missing/tree.fbx"), "", out), 1);
    EXPECT_EQ(out.rfind("<sylvaform error>", 0), 0u) << out;
    EXPECT_TRUE(Listing().empty());
}

// Blender (when installed) imports the FBX of a sample with the OBJ's vertices ("v" lines) and
// faces, builds an armature from the bones, and puts every point that has a bone into a vertex
// group (points of bone id 0, the trunk's first ring, have none).
TEST_F(CommandLineExportTest, FbxImportsIntoBlender)
{
    if (RunTool({"blender", "--version"}) != 0)
        GTEST_SKIP() << "Blender is not installed";
    CTreeDocument document;
    ASSERT_TRUE(document.Load(SampleModel("two_level_tree.vpm")));
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(model.Compute());
    long counts[2] = {};  // points, points without a bone
    for (const char* name : {"tree.obj", "tree.fbx"})
    {
        const std::string target = PathOf(name);
        CExportMeshOptions options;
        options.SetFormat(&model, target);
        SExportSettings settings = options.GetSettings();
        settings.m_bIncludeBranchSeamBlending = false;
        settings.m_bIncludeBones = true;
        CTreeGeometry geometry(&model, settings);
        GatherExportGeometry(model, geometry);
        geometry.CollectMaterials(nullptr);
        ASSERT_TRUE(geometry.Export(target));
        counts[0] = counts[1] = 0;
        std::vector<const SExportObject*> pending = {&geometry.m_RootObject};
        while (!pending.empty())
        {
            const SExportObject* p = pending.back();
            pending.pop_back();
            for (int32_t nVertex : p->m_vecPoints)
                counts[1] += p->m_vecVertices.at(static_cast<size_t>(nVertex)).m_nBoneId == 0 ? 1 : 0;
            counts[0] += static_cast<long>(p->m_vecPoints.size());
            pending.insert(pending.end(), p->m_vecChildren.begin(), p->m_vecChildren.end());
        }
    }
    SFbxFile file;
    std::string error;
    EXPECT_TRUE(WalkFbx(ReadFileBytes(PathOf("tree.fbx")), file, error)) << error;
    const std::string objText = ReadFileBytes(PathOf("tree.obj"));
    long vLines = 0;
    for (size_t at = objText.find("\nv "); at != std::string::npos; at = objText.find("\nv ", at + 1))
        ++vLines;
    EXPECT_EQ(vLines, counts[0]);

    WriteFileBytes(PathOf("count.py"),
                   "import bpy, sys\n"
                   "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
                   "bpy.ops.import_scene.fbx(filepath=sys.argv[sys.argv.index('--') + 1])\n"
                   "v = p = a = u = 0\n"
                   "for o in bpy.data.objects:\n"
                   "    if o.type == 'MESH':\n"
                   "        v += len(o.data.vertices); p += len(o.data.polygons)\n"
                   "        u += sum(1 for x in o.data.vertices if len(x.groups) == 0)\n"
                   "    if o.type == 'ARMATURE': a += 1\n"
                   "open(sys.argv[-1], 'w').write('%d %d %d %d' % (v, p, a, u))\n");
    const int result = RunTool({"blender", "-b", "--factory-startup", "--python", PathOf("count.py"), "--",
                                PathOf("tree.fbx"), PathOf("counts.txt")});
    ASSERT_EQ(result, 0);
    long vertices = -1, polygons = -1, armatures = -1, ungrouped = -1;
    ASSERT_EQ(std::sscanf(ReadFileBytes(PathOf("counts.txt")).c_str(), "%ld %ld %ld %ld", &vertices, &polygons,
                          &armatures, &ungrouped),
              4);
    EXPECT_EQ(vertices, vLines);
    EXPECT_EQ(polygons, CountFaces(objText));
    EXPECT_EQ(armatures, 1);
    EXPECT_EQ(ungrouped, counts[1]);
}
