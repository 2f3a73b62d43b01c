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
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class FrondSampleExportTest : public SylvaFileTest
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
    // Exports the model file to an OBJ beside the test's files and answers its text.
    std::string Export(const std::string& model, const std::string& name)
    {
        const std::string target = PathOf(name);
        testing::internal::CaptureStdout();
        const int nResult = ExportCommandLineTree(model, target, "");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(nResult, 0) << out;
        return ReadFileBytes(target);
    }
    // The sample with the generators whose names contain one of the texts turned off (fronds
    // on an empty stretch, knots with no frequency), saved beside.
    std::string SampleWithout(const std::vector<std::string>& vNames, bool bGrowth)
    {
        CTreeDocument document;
        EXPECT_TRUE(document.Load(SampleModel()));
        CTreeModel& model = document.GetModel();
        for (CGenerator* pGenerator : model.GetGenerators())
            for (const std::string& name : vNames)
                if (pGenerator->GetName().find(name) != std::string::npos)
                {
                    SampleModels::SetGeneratorValue(*pGenerator, "Shape:Boundary:Start", 1.0f);
                    SampleModels::SetGeneratorValue(*pGenerator, "Generation:Frequency", 0.0f);
                }
        if (bGrowth)
        {
            STimelineSettings timeline = model.GetTimelineData();
            timeline.m_bGrowth = true;
            timeline.m_uiCurrentFrame = timeline.m_uiEndFrame / 2;
            model.SetTimelineData(timeline);
        }
        const std::string path = PathOf("variant_" + std::to_string(++m_nVariants) + ".vpm");
        EXPECT_TRUE(document.Save(path, false, false));
        return path;
    }
    int m_nVariants = 0;
    static std::string SampleModel()
    {
        return std::string(SYLVA_TEST_DATA_DIR) + "/models/frond_tree.vpm";
    }
};

size_t CountVertices(const std::string& text)
{
    size_t nCount = 0;
    for (size_t i = text.find("\nv "); i != std::string::npos; i = text.find("\nv ", i + 1))
        ++nCount;
    return nCount;
}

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
