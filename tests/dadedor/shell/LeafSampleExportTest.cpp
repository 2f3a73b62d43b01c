// The command-line export of the leaf sample (tests/data/models/leaf_tree.vpm).
#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <string>

#include "dadedor/shell/CommandLineExport.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "tests/dadedor/shell/SampleExportFixture.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class LeafSampleExportTest : public SampleExportTest
{
protected:
};

}  // namespace

// The command-line export of the leaf sample writes trunk, branches and leaves: far more
// vertices than the same tree without leaves, no NaN, the same bytes on one and four threads,
// and assimp reads it.
TEST_F(LeafSampleExportTest, LeafSampleExportsLeavesAlikeOnOneAndManyThreads)
{
    std::string objs[2];
    int n = 0;
    for (int nThreads : {1, 4})
    {
        omp_set_num_threads(nThreads);
        const std::string folder = PathOf(std::to_string(nThreads));
        std::filesystem::create_directories(folder);
        const std::string target = folder + "/leaves.obj";
        testing::internal::CaptureStdout();
        const int nResult = ExportCommandLineTree(TestModel("leaf_tree.vpm"), target, "");
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(nResult, 0) << out;
        objs[n++] = ReadFileBytes(target);
        EXPECT_EQ(RunTool({"assimp", "info", target}), 0);
    }
    EXPECT_TRUE(objs[0] == objs[1]);
    const std::string plain = PathOf("plain.obj");
    testing::internal::CaptureStdout();
    ASSERT_EQ(ExportCommandLineTree(TestModel("two_level_tree.vpm"), plain, ""), 0);
    testing::internal::GetCapturedStdout();
    const auto CountVertices = [](const std::string& text) {
        size_t nCount = 0;
        for (size_t i = text.find("\nv "); i != std::string::npos; i = text.find("\nv ", i + 1))
            ++nCount;
        return nCount;
    };
    EXPECT_GT(CountVertices(objs[0]), 4 * CountVertices(ReadFileBytes(plain)));
    EXPECT_EQ(objs[0].find("nan"), std::string::npos);
}
