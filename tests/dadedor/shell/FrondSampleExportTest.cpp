// The command-line export of the frond sample (tests/data/models/frond_tree.vpm): procedural fronds
// on the last branch level, bent mesh fronds with leaves on their anchors, knots on the trunk
// and the first level.
#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "tests/dadedor/shell/SampleExportFixture.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class FrondSampleExportTest : public SampleExportTest
{
protected:
    // Exports the model file to an OBJ beside the test's files and answers its text.
    std::string Export(const std::string& model, const std::string& name) { return ExportObj(model, name); }
    // The sample with the generators whose names contain one of the texts turned off (fronds
    // on an empty stretch, knots with no frequency), saved beside.
    std::string SampleWithout(const std::vector<std::string>& vNames, bool bGrowth)
    {
        return VariantOf(SampleModel(), vNames, {{"Shape:Boundary:Start", 1.0f}, {"Generation:Frequency", 0.0f}},
                         bGrowth);
    }
    static std::string SampleModel() { return TestModel("frond_tree.vpm"); }
};

// Edges used by one face only, after welding the vertices by position (1e-4 grid).
}  // namespace

// The sample exports fronds and knots: assimp reads it, no NaN, clearly more vertices than
// without the fronds or without the knots.
TEST_F(FrondSampleExportTest, FrondsAndKnotsReachTheExport)
{
    const std::string all = Export(SampleModel(), "all.obj");
    EXPECT_EQ(RunTool({"assimp", "info", PathOf("all.obj")}), 0);
    EXPECT_EQ(all.find("nan"), std::string::npos);
    const size_t nAll = CountVertices(all);
    const size_t nNoFronds = CountVertices(Export(SampleWithout({"ronds"}, false), "no_fronds.obj"));
    const size_t nNoKnots = CountVertices(Export(SampleWithout({"knots"}, false), "no_knots.obj"));
    EXPECT_GT(nAll, nNoFronds + 1000u);
    EXPECT_GT(nAll, nNoKnots + 500u);
}

// The same bytes on one and four threads, with growth off and with the timeline half grown.
TEST_F(FrondSampleExportTest, SameBytesOnOneAndManyThreads)
{
    const std::string grown = SampleWithout({}, true);
    for (const std::string& model : {SampleModel(), grown})
    {
        std::string objs[2];
        int n = 0;
        for (int nThreads : {1, 4})
        {
            omp_set_num_threads(nThreads);
            std::filesystem::create_directories(PathOf(std::to_string(nThreads)));
            objs[n] = Export(model, std::to_string(nThreads) + "/tree.obj");
            ++n;
        }
        EXPECT_GT(CountVertices(objs[0]), 500u);
        EXPECT_TRUE(objs[0] == objs[1]) << model;
        EXPECT_EQ(objs[0].find("nan"), std::string::npos);
    }
}
