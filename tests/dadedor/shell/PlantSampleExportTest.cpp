// The textured plant samples (data/samples) and the start dialog's templates made from them
// (data/tree_templates): each loads, computes and exports on one thread within two seconds of
// processor time (not wall time, which a busy machine stretches), and its OBJ material library
// and FBX file name only textures that the export wrote beside them; the templates carry the
// picture the start dialog shows.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "dadedor/document/EmbeddedThumbnail.h"
#include "dadedor/document/PlantSamples.h"
#include "dadedor/shell/CommandLineExport.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/CutoutFringe.h"
#include "tests/support/MtlMaps.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ThreadCount.h"
#include "tests/support/TimeScale.h"

namespace {

class PlantSampleExportTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
};

std::string DataFolder()
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/../../data/";
}

}  // namespace

TEST_F(PlantSampleExportTest, PlantsExportTheirTexturesWithinTwoSecondsOnOneThread)
{
    const SylvaThreadCount one(1);
    ASSERT_EQ(PlantSamples::GetPlantSampleNames().size(), 5u);
    for (const char* pszFolder : {"samples", "tree_templates"})
        for (const std::string& name : PlantSamples::GetPlantSampleNames())
        {
            SCOPED_TRACE(std::string(pszFolder) + "/" + name);
            const std::string model = DataFolder() + pszFolder + "/" + name + ".vpm";
            ASSERT_TRUE(std::filesystem::exists(model));
            const std::string folder = PathOf(std::string(pszFolder) + "_" + name);
            std::filesystem::create_directories(folder);

            const std::clock_t start = std::clock();
            testing::internal::CaptureStdout();
            const int nResult = ExportCommandLineTree(model, folder + "/" + name + ".obj", "");
            const std::string out = testing::internal::GetCapturedStdout();
            const double fSeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
            ASSERT_EQ(nResult, 0) << out;
#ifndef SYLVA_SANITIZED_BUILD  // the sanitizer builds run several times slower
            EXPECT_LT(fSeconds, 2.0) << "processor seconds to load, compute and export";
#else
            static_cast<void>(fSeconds);
#endif
            EXPECT_EQ(out.find("<warning>"), std::string::npos) << out;

            // Every material names its colour and normal pictures; cut-outs their opacity too.
            // The file names as readers take them: the rest of each map line after its options.
            std::set<std::string> coloured, cutouts;
            for (const SMtlMapLine& map : ParseMtlMaps(ReadFileBytes(folder + "/" + name + ".mtl")))
            {
                EXPECT_TRUE(std::filesystem::exists(folder + "/" + map.file)) << map.material << ": " << map.file;
                coloured.insert(map.material);
                if (map.file.find("_Opacity.") != std::string::npos)
                    cutouts.insert(map.material);
            }
            EXPECT_GE(coloured.size(), name == "grass_clump" ? 1u : 2u);
            EXPECT_GE(cutouts.size(), 1u);
            const std::vector<std::string> refs = AssimpTextureRefs(folder + "/" + name + ".obj");
            EXPECT_GE(refs.size(), 2u);
            for (const std::string& ref : refs)
                EXPECT_TRUE(std::filesystem::exists(folder + "/" + ref)) << "assimp: " << ref;

            std::filesystem::create_directories(folder + "/fbx");
            testing::internal::CaptureStdout();
            ASSERT_EQ(ExportCommandLineTree(model, folder + "/fbx/" + name + ".fbx", ""), 0);
            testing::internal::GetCapturedStdout();
            const std::string fbx = ReadFileBytes(folder + "/fbx/" + name + ".fbx");
            const std::regex picture("[A-Za-z0-9_]+\\.png");
            size_t nPictures = 0;
            for (auto it = std::sregex_iterator(fbx.begin(), fbx.end(), picture); it != std::sregex_iterator(); ++it)
            {
                ++nPictures;
                EXPECT_TRUE(std::filesystem::exists(folder + "/fbx/" + it->str())) << it->str();
            }
            EXPECT_GT(nPictures, 0u);
        }
}

// Cut-out textures hold, under every transparent texel, the colour of the nearest opaque one
// (within 1 of 255 per channel for the shipped pictures, 3 for the exported ones, which go
// through the linear conversion and back), and nothing on their outermost texels, which cards
// sample at texture coordinates 0 and 1 with the opposite edge blended in. The exports are
// the OBJ files' colour and opacity maps.
TEST_F(PlantSampleExportTest, CutoutColoursRunOnUnderTransparentTexels)
{
    for (const char* name : {"leaf_broadleaf", "leaf_needles", "leaf_palm_frond", "grass_blades", "flower"})
    {
        SCOPED_TRACE(name);
        SCutoutImage image;
        ASSERT_TRUE(LoadCutout(DataFolder() + "textures/" + name + "_color.png", "", image));
        EXPECT_EQ(CheckCutoutFringe(image, 1), "");
        int nBorder = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (x < 2 || y < 2 || x >= image.width - 2 || y >= image.height - 2)
                    nBorder += image.coverage[static_cast<size_t>(y) * image.width + x] != 0 ? 1 : 0;
        EXPECT_EQ(nBorder, 0) << "covered texels on the outermost two rows and columns";
    }

    size_t nChecked = 0;
    for (const std::string& name : PlantSamples::GetPlantSampleNames())
    {
        SCOPED_TRACE(name);
        const std::string folder = PathOf(name);
        std::filesystem::create_directories(folder);
        testing::internal::CaptureStdout();
        const int nResult = ExportCommandLineTree(DataFolder() + "samples/" + name + ".vpm", folder + "/" + name + ".obj", "");
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(nResult, 0) << out;
        std::map<std::string, std::string> colours, opacities;
        for (const SMtlMapLine& map : ParseMtlMaps(ReadFileBytes(folder + "/" + name + ".mtl")))
        {
            if (map.key == "map_Kd")
                colours[map.material] = map.file;
            else if (map.key == "map_d")
                opacities[map.material] = map.file;
        }
        for (const auto& entry : opacities)
        {
            SCOPED_TRACE(entry.first);
            ASSERT_EQ(colours.count(entry.first), 1u);
            SCutoutImage image;
            ASSERT_TRUE(LoadCutout(folder + "/" + colours[entry.first], folder + "/" + entry.second, image));
            EXPECT_EQ(CheckCutoutFringe(image, 3), "");
            ++nChecked;
        }
    }
    EXPECT_GE(nChecked, PlantSamples::GetPlantSampleNames().size());
}

// The start dialog shows a template by the picture it carries: each was saved through the window.
TEST_F(PlantSampleExportTest, TemplatesCarryTheirViewsPicture)
{
    for (const std::string& name : PlantSamples::GetPlantSampleNames())
    {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> jpeg = ReadEmbeddedThumbnail(DataFolder() + "tree_templates/" + name + ".vpm");
        ASSERT_GT(jpeg.size(), 4u);
        EXPECT_EQ(jpeg[0], 0xFF);  // a JPEG's start-of-image marker
        EXPECT_EQ(jpeg[1], 0xD8);
    }
}

// Blender's default importers (when Blender is installed) open every plant's OBJ and FBX with
// every picture found, no material as a metal, and every cut-out material (one whose OBJ
// library has an opacity map) with its shader's alpha fed by a picture that has transparent
// texels: a card without them would render opaque.
TEST_F(PlantSampleExportTest, BlenderImportsThePlantsMaterials)
{
    if (RunTool({"blender", "--version"}) != 0)
        GTEST_SKIP() << "Blender is not installed";
    std::vector<std::string> args = {"blender", "-b", "--factory-startup", "--python",
                                     std::string(SYLVA_SOURCE_DIR) + "/tools/blender/check_materials.py", "--"};
    std::set<std::string> cutouts;
    for (const std::string& name : PlantSamples::GetPlantSampleNames())
        for (const char* extension : {".obj", ".fbx"})
        {
            const std::string folder = PathOf(name + extension);
            std::filesystem::create_directories(folder);
            const std::string target = folder + "/" + name + extension;
            testing::internal::CaptureStdout();
            const int nResult = ExportCommandLineTree(DataFolder() + "samples/" + name + ".vpm", target, "");
            const std::string out = testing::internal::GetCapturedStdout();
            ASSERT_EQ(nResult, 0) << out;
            args.push_back(target);
            if (std::string(extension) == ".obj")
                for (const SMtlMapLine& map : ParseMtlMaps(ReadFileBytes(folder + "/" + name + ".mtl")))
                    if (map.key == "map_d")
                        cutouts.insert(map.material);
        }
    ASSERT_GE(cutouts.size(), PlantSamples::GetPlantSampleNames().size());
    std::string out;
    ASSERT_EQ(RunTool(args, out), 0) << out;

    std::istringstream lines(out);
    std::string line, file;
    size_t nFiles = 0, nImages = 0, nMaterials = 0, nCutouts = 0;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string key, name;
        fields >> key >> name;
        if (key == "file")
        {
            file = name;
            ++nFiles;
        }
        else if (key == "image")
        {
            std::string state;
            fields >> state;
            EXPECT_EQ(state, "found") << file << ": " << line;
            ++nImages;
        }
        else if (key == "material")
        {
            std::string word, source;
            double fMetallic = -1.0, fSmallestAlpha = -1.0;
            fields >> word >> fMetallic >> word >> source >> fSmallestAlpha;
            EXPECT_EQ(fMetallic, 0.0) << file << ": " << line;
            ++nMaterials;
            if (cutouts.count(name) != 0)
            {
                EXPECT_NE(source, "none") << file << ": " << line;
                EXPECT_GE(fSmallestAlpha, 0.0) << file << ": " << line;
                EXPECT_LT(fSmallestAlpha, 0.5) << file << ": " << line;
                ++nCutouts;
            }
        }
    }
    EXPECT_EQ(nFiles, 2 * PlantSamples::GetPlantSampleNames().size()) << out;
    EXPECT_GE(nImages, 3 * nFiles) << out;
    EXPECT_GE(nMaterials, 2 * nFiles - 2) << out;
    EXPECT_GE(nCutouts, 2 * cutouts.size()) << out;
}
