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
        // A target the folder cannot take names why.
        {SampleModel("two_level_tree.vpm"), PathOf("missing/t.obj"), "",
         "failed: the folder \"" + PathOf("missing") + "\" does not exist; no file was written there."},
        {SampleModel("two_level_tree.vpm"), PathOf("bad.ini/t.obj"), "",
         "failed: \"" + PathOf("bad.ini") + "\" is not a folder"},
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
