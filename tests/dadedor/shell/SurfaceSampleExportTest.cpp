// The mesh and surface samples export from the command line: the OBJ is the same with one and
// with several threads, assimp reads it and it holds no NaN; the SubD sample's surface and the
// branch meshes are in it, and so are the SubDiv sample's skins.
#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <string>

#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/shell/CommandLineExport.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace
{
class SurfaceSampleExportTest : public SylvaFileTest
{
protected:
    // Material rows are curve properties of the program's factory.
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
};

std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}

size_t CountLines(const std::string& text, const char* pszPrefix)
{
    size_t n = 0;
    const std::string prefix = std::string("\n") + pszPrefix;
    for (size_t i = text.find(prefix); i != std::string::npos; i = text.find(prefix, i + 1))
        ++n;
    return n;
}

TEST_F(SurfaceSampleExportTest, SamplesExportAlikeWithOneAndManyThreads)
{
    struct { const char* sample; size_t uiMinFaces; const char* material; } cases[] = {
        // Level 2 on the Tree's cage: thousands of faces from a few hundred cage quads.
        {"subd_tree.vpm", 20000, nullptr},
        {"mesh_tree.vpm", 1000, "usemtl Leaf_Mat"},
        // The SubDiv trunk and branches at level 2: the cage alone exports no face.
        {"subdiv.vpm", 20000, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sample);
        std::string objs[2];
        int index = 0;
        for (int threads : {1, 4})
        {
            omp_set_num_threads(threads);
            const std::string folder = PathOf(std::to_string(threads));
            std::filesystem::create_directories(folder);
            const std::string target = folder + "/tree.obj";
            testing::internal::CaptureStdout();
            const int result = ExportCommandLineTree(SampleModel(c.sample), target, "");
            const std::string out = testing::internal::GetCapturedStdout();
            ASSERT_EQ(result, 0) << out;
            objs[index++] = ReadFileBytes(target);
            EXPECT_EQ(RunTool({"assimp", "info", target}), 0);
        }
        omp_set_num_threads(omp_get_num_procs());
        EXPECT_TRUE(objs[0] == objs[1]);
        EXPECT_EQ(objs[0].find("nan"), std::string::npos);
        EXPECT_GT(CountLines(objs[0], "f "), c.uiMinFaces);
        if (c.material != nullptr)
        {
            EXPECT_NE(objs[0].find(c.material), std::string::npos);
        }
    }
}
// The stitch samples: the same OBJ on one and several threads, read by assimp, no NaN, and more
// vertices than the same model with the stitch "Disabled".
TEST_F(SurfaceSampleExportTest, StitchSamplesExportTheirPieces)
{
    const auto Export = [&](const std::string& model, const std::string& folder) {
        std::filesystem::create_directories(PathOf(folder));
        const std::string target = PathOf(folder) + "/tree.obj";
        testing::internal::CaptureStdout();
        const int result = ExportCommandLineTree(model, target, "");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0) << out;
        EXPECT_EQ(RunTool({"assimp", "info", target}), 0);
        return ReadFileBytes(target);
    };
    for (const char* pszName : {"stitch_blend", "stitch_band", "stitch_cut", "stitch_mesh"})
    {
        SCOPED_TRACE(pszName);
        const std::string sample = SampleModel(std::string(pszName) + ".vpm");
        omp_set_num_threads(1);
        const std::string one = Export(sample, std::string(pszName) + "_1");
        omp_set_num_threads(4);
        const std::string four = Export(sample, std::string(pszName) + "_4");
        omp_set_num_threads(omp_get_num_procs());
        EXPECT_TRUE(one == four);
        EXPECT_EQ(one.find("nan"), std::string::npos);
        CTreeDocument disabled;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(disabled, std::string(pszName) + "_disabled"));
        const std::string disabledModel = PathOf(std::string(pszName) + "_disabled.vpm");
        ASSERT_TRUE(disabled.Save(disabledModel, false, false));
        const std::string bare = Export(disabledModel, std::string(pszName) + "_disabled");
        EXPECT_GT(CountLines(one, "v "), CountLines(bare, "v "));
    }
}
}  // namespace
