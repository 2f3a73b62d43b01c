// The mesh and surface samples export from the command line: the OBJ is the same with one and
// with several threads, assimp reads it and it holds no NaN; the SubD sample's surface and the
// branch meshes are in it, and so are the SubDiv sample's skins; the SubD sample's caps close the
// refined branch ends.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/shell/CommandLineExport.h"
#include "lumcommon_source/LumVector.h"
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
// The SubD sample's caps are refined with the branches they close: the exported surface is open
// only at the trunk's foot on the ground and at the foot of the caged branch, which starts
// inside the trunk (a cage of its own does not join the trunk's surface).
TEST_F(SurfaceSampleExportTest, SubdCapsCloseTheRefinedEnds)
{
    const std::string target = PathOf("tree.obj");
    testing::internal::CaptureStdout();
    const int result = ExportCommandLineTree(SampleModel("subd_tree.vpm"), target, "");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 0) << out;
    std::vector<LumVector3> vPoints;
    std::map<std::pair<int, int>, int> mapEdges;
    std::istringstream lines(ReadFileBytes(target));
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line.substr(std::min<size_t>(2, line.size())));
        if (line.rfind("v ", 0) == 0)
        {
            LumVector3 p;
            fields >> p.x >> p.y >> p.z;
            vPoints.push_back(p);
        }
        else if (line.rfind("f ", 0) == 0)
        {
            std::vector<int> corners;
            for (std::string corner; fields >> corner;)
                corners.push_back(std::stoi(corner) - 1);
            for (size_t k = 0; k < corners.size(); ++k)
            {
                const int a = corners[k], b = corners[(k + 1) % corners.size()];
                ++mapEdges[{std::min(a, b), std::max(a, b)}];
            }
        }
    }
    // The open edges, joined into loops.
    std::map<int, std::vector<int>> mapOpen;
    for (const auto& entry : mapEdges)
        if (entry.second == 1)
        {
            mapOpen[entry.first.first].push_back(entry.first.second);
            mapOpen[entry.first.second].push_back(entry.first.first);
        }
    std::set<int> setSeen;
    std::vector<std::vector<int>> vLoops;
    for (const auto& entry : mapOpen)
    {
        if (setSeen.count(entry.first) != 0)
            continue;
        vLoops.emplace_back();
        std::vector<int> vStack = {entry.first};
        while (!vStack.empty())
        {
            const int v = vStack.back();
            vStack.pop_back();
            if (!setSeen.insert(v).second)
                continue;
            vLoops.back().push_back(v);
            for (int w : mapOpen[v])
                vStack.push_back(w);
        }
    }
    ASSERT_EQ(vLoops.size(), 2u);
    int nOnGround = 0, nInsideTrunk = 0;
    for (const std::vector<int>& loop : vLoops)
    {
        bool bGround = true, bInside = true;
        for (int v : loop)
        {
            const LumVector3& p = vPoints.at(static_cast<size_t>(v));
            bGround = bGround && std::fabs(p.y) < 1e-3f;
            bInside = bInside && p.x * p.x + p.z * p.z < 0.5f * 0.5f && p.y > 1.0f;
        }
        nOnGround += bGround ? 1 : 0;
        nInsideTrunk += bInside ? 1 : 0;
    }
    EXPECT_EQ(nOnGround, 1);
    EXPECT_EQ(nInsideTrunk, 1);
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
