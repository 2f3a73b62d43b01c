// The command-line export of the batched-leaf sample (tests/data/models/batched_tree.vpm).
#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <string>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class BatchedSampleExportTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override
    {
        omp_set_num_threads(omp_get_num_procs());
        SylvaFileTest::TearDown();
    }
    std::string Export(const std::string& model, const std::string& folderName, int nThreads)
    {
        omp_set_num_threads(nThreads);
        const std::string folder = PathOf(folderName);
        std::filesystem::create_directories(folder);
        const std::string target = folder + "/batched.obj";
        testing::internal::CaptureStdout();
        const int nResult = ExportCommandLineTree(model, target, "");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(nResult, 0) << out;
        return ReadFileBytes(target);
    }
    static size_t CountVertices(const std::string& text)
    {
        size_t nCount = 0;
        for (size_t i = text.find("\nv "); i != std::string::npos; i = text.find("\nv ", i + 1))
            ++nCount;
        return nCount;
    }
};

std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}

}  // namespace

// Every batched leaf is exported, with both leaf types: far more vertices than the model
// without its batched generator, no NaN, the same bytes on 1, 5 and 8 threads (24, 25 and 24
// buckets) and from run to run, and assimp reads it.
TEST_F(BatchedSampleExportTest, BatchedSampleExportsAlikeOnEveryThreadCount)
{
    const std::string one = Export(SampleModel("batched_tree.vpm"), "1", 1);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(one == Export(SampleModel("batched_tree.vpm"), "5", 5));
    EXPECT_TRUE(one == Export(SampleModel("batched_tree.vpm"), "8", 8));
    EXPECT_TRUE(one == Export(SampleModel("batched_tree.vpm"), "8b", 8));
    EXPECT_EQ(one.find("nan"), std::string::npos);
    EXPECT_NE(one.find("usemtl Batched_leaf_Mat"), std::string::npos);
    EXPECT_NE(one.find("usemtl Batched_plain_Mat"), std::string::npos);
    EXPECT_EQ(RunTool({"assimp", "info", PathOf("1/batched.obj")}), 0);

    CTreeDocument document;
    ASSERT_TRUE(document.Load(SampleModel("batched_tree.vpm")));
    CGenerator* pLeaves = nullptr;
    for (CGenerator* pGenerator : document.GetModel().GetGenerators())
        if (pGenerator->GetName() == "Batched leaves")
            pLeaves = pGenerator;
    ASSERT_NE(pLeaves, nullptr);
    ASSERT_TRUE(SampleModels::SetGeneratorValue(*pLeaves, "Generation:Frequency", 0.0f));
    ASSERT_TRUE(document.Save(PathOf("no_leaves.vpm"), false, false));
    const std::string none = Export(PathOf("no_leaves.vpm"), "none", 4);
    ASSERT_FALSE(none.empty());
    EXPECT_GT(CountVertices(one), 2 * CountVertices(none));
}
