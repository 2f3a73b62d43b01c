// Mesh exports of the spine samples (tests/data/models/spine_tree.vpm, spine_fronds.vpm): assimp
// reads the OBJ files, the spine skins and fronds are in them, and they do not depend on the
// thread count; the FBX export with bones carries the spine bones.
#include <gtest/gtest.h>

#include <omp.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/generation/Generator.h"
#include "tests/dadedor/spine/SpineTestSupport.h"
#include "tests/support/FbxRecordWalker.h"

using namespace SpineTests;

namespace {

std::string Sample(const char* pszName) { return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + pszName; }

// The number after the label in assimp's report, -1 without it.
long InfoCount(const std::string& info, const std::string& label)
{
    const size_t at = info.find("\n" + label);
    return at == std::string::npos ? -1 : std::strtol(info.c_str() + at + 1 + label.size(), nullptr, 10);
}

class SpineExportTest : public SpineModelTest
{
protected:
    // Loads the model file, computes it and exports it; answers the file's bytes (empty on a
    // failure, which the test reports).
    std::string Export(const std::string& model, const std::string& target)
    {
        CTreeDocument document;
        EXPECT_TRUE(document.Load(model)) << model;
        EXPECT_TRUE(document.GetModel().Compute());
        CExportMeshOptions options;
        options.SetFormat(&document.GetModel(), target);
        EXPECT_TRUE(CExportManager::GetInstance()->Export(&document.GetModel(), options.GetSettings(), QString::fromStdString(target)))
            << target;
        return ReadFileBytes(target);
    }
    // The sample with the value set on every spine generator, saved beside the test's files.
    std::string Variant(const char* pszSample, const char* pszValue, float fValue)
    {
        CTreeDocument document;
        EXPECT_TRUE(document.Load(Sample(pszSample)));
        CTreeModel& model = document.GetModel();
        EXPECT_TRUE(model.Compute());
        int nChanged = 0;
        for (CGenerator* pGenerator : model.GetGenerators())
            if (!pGenerator->m_vNodes.empty() && dynamic_cast<CSpineNode*>(pGenerator->m_vNodes.front()) != nullptr)
                nChanged += SampleModels::SetGeneratorValue(*pGenerator, pszValue, fValue) ? 1 : 0;
        EXPECT_GT(nChanged, 0);
        const std::string path = PathOf("variant.vpm");
        EXPECT_TRUE(document.Save(path, false, false));
        return path;
    }
    // assimp's report of the file; its exit code must be 0.
    static std::string AssimpInfo(const std::string& path)
    {
        std::string info;
        EXPECT_EQ(RunTool({"assimp", "info", path}, info), 0) << info;
        return info;
    }
};

}  // namespace

// Each sample against itself without the geometry it shows off: clearly more vertices, no NaN,
// and the same bytes with one thread and with four.
TEST_F(SpineExportTest, SamplesExportTheirSpinesAlikeOnOneAndManyThreads)
{
    struct SCase
    {
        const char* pszSample;
        const char* pszOff;
        long nMoreThan;
    } const aCases[] = {
        {"spine_tree.vpm", "Geometry Types:Branch", 2000},
        {"spine_fronds.vpm", "Geometry Types:Frond", 500},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszSample);
        std::string objs[2];
        for (int n : {0, 1})
        {
            omp_set_num_threads(n == 0 ? 1 : 4);
            const std::string folder = PathOf(std::to_string(n));
            std::filesystem::create_directories(folder);
            objs[n] = Export(Sample(c.pszSample), folder + "/tree.obj");
        }
        ASSERT_FALSE(objs[0].empty());
        EXPECT_TRUE(objs[0] == objs[1]);
        EXPECT_EQ(objs[0].find("nan"), std::string::npos);
        const long nAll = InfoCount(AssimpInfo(PathOf("0/tree.obj")), "Vertices:");

        Export(Variant(c.pszSample, c.pszOff, 0.0f), PathOf("off.obj"));
        const long nOff = InfoCount(AssimpInfo(PathOf("off.obj")), "Vertices:");
        EXPECT_GE(nOff, 0);
        EXPECT_GT(nAll, nOff + c.nMoreThan) << nAll << " against " << nOff;
    }
}

// The frond sample's fronds are lit along their surface: in its OBJ, few frond faces have a
// vertex normal more than 60 degrees off the face (their normals once lay in the frond's plane).
TEST_F(SpineExportTest, FrondNormalsFollowTheFrondSurface)
{
    const std::string obj = Export(Sample("spine_fronds.vpm"), PathOf("fronds.obj"));
    ASSERT_FALSE(obj.empty());
    std::vector<LumVector3> vPositions, vNormals;
    std::istringstream lines(obj);
    std::string line, material;
    int nFaces = 0, nOff = 0;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        LumVector3 v;
        if (tag == "v" || tag == "vn")
        {
            fields >> v.x >> v.y >> v.z;
            (tag == "v" ? vPositions : vNormals).push_back(v);
        }
        else if (tag == "usemtl")
            fields >> material;
        else if (tag == "f" && material == "Spine_frond_Mat")
        {
            std::vector<std::pair<long, long>> corners;
            for (std::string corner; fields >> corner;)
            {
                const size_t a = corner.find('/'), b = corner.rfind('/');
                corners.emplace_back(std::stol(corner.substr(0, a)) - 1, std::stol(corner.substr(b + 1)) - 1);
            }
            ASSERT_GE(corners.size(), 3u);
            const LumVector3& p0 = vPositions.at(static_cast<size_t>(corners[0].first));
            const LumVector3 face = (vPositions.at(static_cast<size_t>(corners[1].first)) - p0)
                                        .Cross(vPositions.at(static_cast<size_t>(corners[2].first)) - p0);
            if (face.Length() == 0.0f)
                continue;
            ++nFaces;
            for (const auto& corner : corners)
            {
                const LumVector3& n = vNormals.at(static_cast<size_t>(corner.second));
                if (face.Dot(n) < 0.5f * face.Length() * n.Length())
                {
                    ++nOff;
                    break;
                }
            }
        }
    }
    ASSERT_GT(nFaces, 1000);
    EXPECT_LE(nOff * 10, nFaces) << nOff << " of " << nFaces << " frond faces have a normal over 60 degrees off";
}

// With bones on, the FBX of the frond sample has a bone node for every bone of its spine nodes,
// and assimp reads it although its chains start at several roots.
TEST_F(SpineExportTest, FbxCarriesTheSpineBones)
{
    CTreeDocument document;
    ASSERT_TRUE(document.Load(Sample("spine_fronds.vpm")));
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(model.Compute());
    // The ids of the spine bones that hang on another bone (the others become "Root" nodes).
    std::vector<int> vIds;
    for (CSpineNode* p : SpineNodes(model))
        for (const SSpineLod& record : p->m_vLods)
            for (const auto& pPart : record.m_apParts)
                if (pPart)
                    for (const CBone& bone : pPart->m_vBones)
                        if (bone.m_nParentId != 0)
                            vIds.push_back(bone.m_nId);
    ASSERT_GT(vIds.size(), 10u);

    const std::string target = PathOf("bones.fbx");
    CExportMeshOptions options;
    options.SetFormat(&model, target);
    SExportSettings settings = options.GetSettings();
    settings.m_bIncludeBones = true;
    ASSERT_TRUE(CExportManager::GetInstance()->Export(&model, settings, QString::fromStdString(target)));
    SFbxFile file;
    std::string error;
    ASSERT_TRUE(WalkFbx(ReadFileBytes(target), file, error)) << error;
    const SFbxRecord* pObjects = file.m_Top.Find("Objects");
    ASSERT_NE(pObjects, nullptr);
    std::set<std::string> setModels;
    for (const SFbxRecord* pModel : pObjects->FindAll("Model"))
    {
        const std::string name = pModel->Text(1);
        setModels.insert(name.substr(0, name.find('\0')));
    }
    EXPECT_EQ(setModels.count("Root"), 1u);
    for (int nId : vIds)
        EXPECT_EQ(setModels.count("Bone_" + std::to_string(nId) + "_End"), 1u) << nId;
    EXPECT_EQ(RunTool({"assimp", "info", target}), 0);
}
