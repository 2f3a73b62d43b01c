// The command-line export of the detail sample (tests/data/models/detail_tree.vpm): caps on every
// branch end and the trunk's base, fins along the trunk.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "tests/dadedor/shell/SampleExportFixture.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class DetailSampleExportTest : public SampleExportTest
{
protected:
    // Exports the model file to an OBJ beside the test's files and answers its text.
    std::string Export(const std::string& model, const std::string& name) { return ExportObj(model, name); }
    // The sample with the generators whose names contain one of the texts turned off (caps
    // extend no end, fins have no frequency), saved beside.
    std::string SampleWithout(const std::vector<std::string>& vNames, bool bGrowth)
    {
        return VariantOf(SampleModel(), vNames,
                         {{"Generation:Shared:Extend parent", 0.0f}, {"Generation:Frequency", 0.0f}}, bGrowth);
    }
    static std::string SampleModel() { return TestModel("detail_tree.vpm"); }
};

// Edges used by one face only, after welding the vertices by position (1e-4 grid).
size_t CountOpenEdges(const std::string& text)
{
    std::vector<std::tuple<long, long, long>> vKeys;
    std::map<std::tuple<long, long, long>, int> mapIds;
    std::vector<int> vIds;
    std::map<std::pair<int, int>, int> mapEdges;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("v ", 0) == 0)
        {
            std::istringstream v(line.substr(2));
            double x = 0, y = 0, z = 0;
            v >> x >> y >> z;
            const auto key = std::make_tuple(std::lround(x * 1e4), std::lround(y * 1e4), std::lround(z * 1e4));
            const auto it = mapIds.emplace(key, static_cast<int>(mapIds.size())).first;
            vIds.push_back(it->second);
        }
        else if (line.rfind("f ", 0) == 0)
        {
            std::istringstream f(line.substr(2));
            std::vector<int> vFace;
            std::string corner;
            while (f >> corner)
            {
                const long n = std::strtol(corner.c_str(), nullptr, 10);
                if (n > 0 && static_cast<size_t>(n) <= vIds.size())
                    vFace.push_back(vIds[static_cast<size_t>(n - 1)]);
            }
            for (size_t i = 0; i < vFace.size(); ++i)
            {
                int a = vFace[i], b = vFace[(i + 1) % vFace.size()];
                if (a == b)
                    continue;
                if (a > b)
                    std::swap(a, b);
                ++mapEdges[{a, b}];
            }
        }
    }
    size_t nOpen = 0;
    for (const auto& entry : mapEdges)
        nOpen += entry.second == 1 ? 1 : 0;
    return nOpen;
}

}  // namespace

// The sample exports caps and fins: assimp reads it, more vertices than without the caps or the
// fins, no NaN; without the fins the caps close the branch ends (fewer open edges than the tree
// without caps).
TEST_F(DetailSampleExportTest, CapsAndFinsReachTheExport)
{
    const std::string all = Export(SampleModel(), "all.obj");
    EXPECT_EQ(RunTool({"assimp", "info", PathOf("all.obj")}), 0);
    EXPECT_EQ(all.find("nan"), std::string::npos);
    const std::string noFins = Export(SampleWithout({"Fins"}, false), "no_fins.obj");
    const std::string noCaps = Export(SampleWithout({"caps", "Trunk base"}, false), "no_caps.obj");
    EXPECT_GT(CountVertices(all), CountVertices(noFins));
    EXPECT_GT(CountVertices(all), CountVertices(noCaps));
    // Without fins: the caps against no caps at all.
    const std::string bare = Export(SampleWithout({"Fins", "caps", "Trunk base"}, false), "bare.obj");
    EXPECT_GT(CountOpenEdges(bare), 0u);
    EXPECT_LT(CountOpenEdges(noFins), CountOpenEdges(bare));
}

// The same bytes on one and four threads, with growth off and with the timeline half grown.
TEST_F(DetailSampleExportTest, SameBytesOnOneAndManyThreads)
{
    const std::string grown = SampleWithout({}, true);
    for (const std::string& model : {SampleModel(), grown})
    {
        std::string objs[2];
        int n = 0;
        for (int nThreads : {1, 4})
        {
            omp_set_num_threads(nThreads);
            // The same file name in two folders: the name is written into the file.
            std::filesystem::create_directories(PathOf(std::to_string(nThreads)));
            objs[n] = Export(model, std::to_string(nThreads) + "/tree.obj");
            ++n;
        }
        EXPECT_FALSE(objs[0].empty());
        EXPECT_TRUE(objs[0] == objs[1]) << model;
        EXPECT_EQ(objs[0].find("nan"), std::string::npos);
    }
}
