// The command-line OBJ export of the FBX mesh sample (tests/data/models/fbx_mesh_force.vpm): its
// Mesh force carries the box of fbx_fixture.fbx beside it, chosen by node name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dadedor/shell/CommandLineExport.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class FbxSampleExportTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
};

std::string SamplePath(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}

struct SCounts
{
    long m_nFaces = 0, m_nVertices = 0, m_nTexcoords = 0;
};

SCounts Count(const std::string& obj)
{
    SCounts counts;
    size_t at = 0;
    while (at < obj.size())
    {
        size_t end = obj.find('\n', at);
        if (end == std::string::npos)
            end = obj.size();
        const std::string line = obj.substr(at, end - at);
        counts.m_nFaces += line.compare(0, 2, "f ") == 0;
        counts.m_nVertices += line.compare(0, 2, "v ") == 0;
        counts.m_nTexcoords += line.compare(0, 3, "vt ") == 0;
        at = end + 1;
    }
    return counts;
}

}  // namespace

// Against the model without its FBX file (which warns that the mesh failed to load), the box
// adds 12 faces, 8 positions and 24 texture coordinates, however its name is written; without
// a name the quad comes too. A file written by Blender gives the same.
TEST_F(FbxSampleExportTest, MeshForceCarriesTheChosenFbxNodes)
{
    std::string model;
    ASSERT_EQ(RunTool({"gzip", "-dc", SamplePath("fbx_mesh_force.vpm")}, model), 0);
    ASSERT_NE(model.find("fbx_fixture.fbx#Cube"), std::string::npos);
    struct SCase
    {
        const char* m_pszWhat;
        const char* m_pszFixture;  // "" for none
        const char* m_pszLevel;
        SCounts m_Added;
    };
    const std::string ours = SamplePath("fbx_fixture.fbx");
    const std::string blender = std::string(SYLVA_TEST_DATA_DIR) + "/fbx/blender_fixture.fbx";
    const SCase kCases[] = {
        {"no file", "", "fbx_fixture.fbx#Cube", {0, 0, 0}},
        {"#Cube", ours.c_str(), "fbx_fixture.fbx#Cube", {12, 8, 24}},
        {"#CUBE", ours.c_str(), "fbx_fixture.fbx#CUBE", {12, 8, 24}},
        {"no suffix", ours.c_str(), "fbx_fixture.fbx", {14, 12, 28}},
        {"Blender's #Cube", blender.c_str(), "fbx_fixture.fbx#Cube", {12, 8, 24}},
        {"Blender's, no suffix", blender.c_str(), "fbx_fixture.fbx", {14, 12, 28}},
    };
    SCounts base;
    int nCase = 0;
    for (const SCase& c : kCases)
    {
        const std::string folder = PathOf(std::to_string(nCase++));
        std::filesystem::create_directories(folder);
        std::string text = model;
        // The test's application leaves relative names as they are: the file is named in full.
        text.replace(text.find("fbx_fixture.fbx#Cube"), std::string("fbx_fixture.fbx#Cube").size(),
                     folder + "/" + c.m_pszLevel);
        WriteFileBytes(folder + "/fbx_mesh_force.vpm", text);
        if (*c.m_pszFixture != '\0')
            std::filesystem::copy_file(c.m_pszFixture, folder + "/fbx_fixture.fbx");
        App().Reset();
        testing::internal::CaptureStdout();
        const int nResult = ExportCommandLineTree(folder + "/fbx_mesh_force.vpm", folder + "/t.obj", "");
        const std::string out = testing::internal::GetCapturedStdout() + App().AllText();
        ASSERT_EQ(nResult, 0) << c.m_pszWhat << "\n" << out;
        EXPECT_EQ(out.find("failed to load") == std::string::npos, *c.m_pszFixture != '\0') << c.m_pszWhat << "\n" << out;
        const SCounts counts = Count(ReadFileBytes(folder + "/t.obj"));
        if (*c.m_pszFixture == '\0')
        {
            base = counts;
            continue;
        }
        EXPECT_EQ(counts.m_nFaces - base.m_nFaces, c.m_Added.m_nFaces) << c.m_pszWhat;
        EXPECT_EQ(counts.m_nVertices - base.m_nVertices, c.m_Added.m_nVertices) << c.m_pszWhat;
        EXPECT_EQ(counts.m_nTexcoords - base.m_nTexcoords, c.m_Added.m_nTexcoords) << c.m_pszWhat;
        // The whole OBJ reads in assimp.
        std::string info;
        EXPECT_EQ(RunTool({"assimp", "info", folder + "/t.obj"}, info), 0) << c.m_pszWhat << "\n" << info;
    }
}
