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
#include "tests/dadedor/shell/SampleExportFixture.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class BatchedSampleExportTest : public SampleExportTest
{
protected:
    std::string Export(const std::string& model, const std::string& folderName, int nThreads)
    {
        return ExportObj(model, folderName + "/batched.obj", nThreads);
    }
};

}  // namespace

// Every batched leaf is exported, with both leaf types: far more vertices than the model
// without its batched generator, no NaN, the same bytes on 1, 5 and 8 threads (24, 25 and 24
// buckets) and from run to run, and assimp reads it.
TEST_F(BatchedSampleExportTest, BatchedSampleExportsAlikeOnEveryThreadCount)
{
    const std::string one = Export(TestModel("batched_tree.vpm"), "1", 1);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(one == Export(TestModel("batched_tree.vpm"), "5", 5));
    EXPECT_TRUE(one == Export(TestModel("batched_tree.vpm"), "8", 8));
    EXPECT_TRUE(one == Export(TestModel("batched_tree.vpm"), "8b", 8));
    EXPECT_EQ(one.find("nan"), std::string::npos);
    EXPECT_NE(one.find("usemtl Batched_leaf_Mat"), std::string::npos);
    EXPECT_NE(one.find("usemtl Batched_plain_Mat"), std::string::npos);
    EXPECT_EQ(RunTool({"assimp", "info", PathOf("1/batched.obj")}), 0);

    CTreeDocument document;
    ASSERT_TRUE(document.Load(TestModel("batched_tree.vpm")));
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
