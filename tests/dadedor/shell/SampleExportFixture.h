#pragma once
// The fixture of the command-line export tests of the test models: the program's curve
// properties (material rows are curves), the thread count restored after each test, exports to
// OBJ answered as text, and variants of a model saved beside the test's files.
#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

class SampleExportTest : public SylvaFileTest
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

    // The OBJ text of a command-line export of model to name (below the test's folder, its
    // folders made), on nThreads threads (0: as they are).
    std::string ExportObj(const std::string& model, const std::string& name, int nThreads = 0)
    {
        if (nThreads > 0)
            omp_set_num_threads(nThreads);
        const std::string target = PathOf(name);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        testing::internal::CaptureStdout();
        const int nResult = ExportCommandLineTree(model, target, "");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(nResult, 0) << out;
        return ReadFileBytes(target);
    }

    // The model with vValues set on every generator whose name contains one of vNames, and with
    // growth at mid-time when bGrowth, saved beside the test's files.
    std::string VariantOf(const std::string& model, const std::vector<std::string>& vNames,
                          const std::vector<std::pair<std::string, float>>& vValues, bool bGrowth)
    {
        CTreeDocument document;
        EXPECT_TRUE(document.Load(model));
        CTreeModel& tree = document.GetModel();
        for (CGenerator* pGenerator : tree.GetGenerators())
            for (const std::string& name : vNames)
                if (pGenerator->GetName().find(name) != std::string::npos)
                    for (const auto& [property, fValue] : vValues)
                        SampleModels::SetGeneratorValue(*pGenerator, property.c_str(), fValue);
        if (bGrowth)
        {
            STimelineSettings timeline = tree.GetTimelineData();
            timeline.m_bGrowth = true;
            timeline.m_uiCurrentFrame = timeline.m_uiEndFrame / 2;
            tree.SetTimelineData(timeline);
        }
        const std::string path = PathOf("variant_" + std::to_string(++m_nVariants) + ".vpm");
        EXPECT_TRUE(document.Save(path, false, false));
        return path;
    }

    static size_t CountVertices(const std::string& text)
    {
        size_t nCount = 0;
        for (size_t i = text.find("\nv "); i != std::string::npos; i = text.find("\nv ", i + 1))
            ++nCount;
        return nCount;
    }

    // A model of the test data.
    static std::string TestModel(const std::string& name)
    {
        return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
    }

private:
    int m_nVariants = 0;
};
