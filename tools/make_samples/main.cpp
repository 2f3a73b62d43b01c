// Writes the sample models: each is built through the program's own API, computed (on one
// thread) and saved as a model file. Ids are numbered, so that the same build writes the same
// files.
// The textured plants go to the samples folder (default data/samples) and, as the start
// dialog's templates, to "tree_templates" beside it, with the blank template (the Tree
// generator alone). The models that only the tests read (the
// branch, leaf, force, detail, frond, spine, card, zone, legacy, FBX and surface models, with
// the FBX file one of them reads) go to the test models folder (default tests/data/models).
// Some of those are also saved, without their Tree generator, as the templates of the
// generation editor's menu (default data/templates); the hand-drawn templates a new stroke
// starts from go to "templates/Hand Drawn" beside the samples folder, the sketch pad's to
// "app_data/sketch".
//
//   build/bin/SylvaformMakeSamples [folder [templates folder [test models folder]]]
#include <omp.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/TargetNode.h"
#include "dadedor/document/FbxSampleScenes.h"
#include "dadedor/document/PlantSamples.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/generators/GeneratorKinds.h"
#include "dadedor/exporters/FbxMeshReader.h"
#include "dadedor/spine/SpineNode.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Application services of the tool: numbered ids, messages on standard output.
class CSampleApp : public LumSysApp
{
public:
    CSampleApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override
    {
        guid = LumGuid();
        guid.m_uiData1 = ++m_uiIds;
        guid.m_usData2 = 0x5341;  // "SA": made by the sample tool
    }
    void OutputMessage(const std::string& text) override { std::fputs(text.c_str(), stdout); }
    bool IsBatchMode() override { return true; }
    // Files beside the samples are named relative to the samples folder, as the program names
    // them relative to the model; other paths stay as they are.
    std::string MakeRelativePath(const std::string& path) override
    {
        const std::string prefix = m_sFolder + "/";
        return !m_sFolder.empty() && path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
    }
    std::string MakeAbsolutePath(const std::string& path) override
    {
        if (m_sFolder.empty() || path.empty() || path[0] == '/' || !std::filesystem::exists(m_sFolder + "/" + path))
            return path;
        return m_sFolder + "/" + path;
    }
    void SetFolder(const std::string& folder) { m_sFolder = folder; }
    LumProperty* CreateCurveProperty(LumPropertyContainer* pContainer, const std::string& name, bool bSave) override
    {
        return CreateCurvePropertyIn(pContainer, name, bSave);
    }

private:
    uint32_t m_uiIds = 0;
    std::string m_sFolder;
};

// The samples that are also templates: sample name -> file below the templates folder, and a
// generator left out. A template carries no meshes, so generators that grow on the anchors of
// their parent's mesh would find none in the model they are added to.
const char* const kTemplates[][3] = {
    {"two_level_tree", "Trees/bare_tree.vxt", nullptr},
    {"leaf_tree", "Trees/leafy_tree.vxt", "Leaflets"},
    {"frond_tree", "Trees/frond_tree.vxt", "Frond leaves"},
    {"batched_tree", "Trees/batched_leaf_tree.vxt", nullptr},
    {"card_tree", "Trees/card_leaf_tree.vxt", nullptr},
    {"detail_tree", "Details/caps_fins_and_knots.vxt", nullptr},
    {"zone_tree", "Details/zones_and_targets.vxt", nullptr},
};

// Saves every generator but the Tree generator (and the one left out, may be null) as a template.
bool SaveTemplate(CTreeDocument& document, const std::string& path, const char* pszLeftOut)
{
    for (CGenerator* pGenerator : document.GetModel().GetGenerators())
        pGenerator->SetSelected(pszLeftOut == nullptr || pGenerator->GetName() != pszLeftOut);
    const bool bSaved = document.SaveAsTemplate(path);
    for (CGenerator* pGenerator : document.GetModel().GetGenerators())
        pGenerator->SetSelected(false);
    return bSaved;
}

// One template per kind of parent: a trunk for the Tree, branches for a branch, subdivision
// branches for a subdivided parent, a target for a mesh branch. Each holds one hand-drawn
// generator.
int WriteHandDrawnTemplates(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    struct
    {
        const char* pszFile;
        const char* pszGenerator;
        int nSkinType;
        bool bTarget;
    } aTemplates[] = {
        {"_Trunk.vxt", "Trunk", 0, false},
        {"Branches.vxt", "Branches 1", 0, false},
        {"SubD_Branches.vxt", "Branches 1", 1, false},
        {"Targets.vxt", nullptr, 0, true},
    };
    int nFailed = 0;
    for (const auto& t : aTemplates)
    {
        CTreeDocument document;
        SampleModels::SSampleShape shape;
        shape.m_sName = "hand drawn";
        shape.m_vBranchCounts = {3.0f};
        CGenerator* pChosen = nullptr;
        if (SampleModels::BuildSample(document, shape))
        {
            CTreeModel& model = document.GetModel();
            for (CGenerator* pGenerator : model.GetGenerators())
                if (t.pszGenerator != nullptr && pGenerator->GetName() == t.pszGenerator)
                    pChosen = pGenerator;
            if (t.bTarget && model.GetGenerators().size() > 1)
            {
                pChosen = ObjectManager::CreateGenerator(&model, model.GetNodeTemplate(TargetKind().m_uiFileId));
                if (pChosen != nullptr)
                {
                    pChosen->SetName("Targets");
                    pChosen->SetLevel(2);
                    ObjectManager::CreateLink(&model, model.GetGenerators()[1], pChosen);
                }
            }
        }
        if (pChosen != nullptr)
        {
            document.GetModel().SetAllSelected(false);
            pChosen->SetHandDrawn(true);
            if (t.nSkinType != 0)
                if (LumProperty* pSkin = pChosen->FindProperty("Skin:Type"))
                    pSkin->SetInt(t.nSkinType);
            pChosen->SetSelected(true);
        }
        const std::string path = folder + "/" + t.pszFile;
        if (pChosen == nullptr || !document.SaveAsTemplate(path))
        {
            std::printf("<error> The template [%s] was not written.\n", path.c_str());
            ++nFailed;
            continue;
        }
        std::printf("%s\n", path.c_str());
    }
    return nFailed;
}

// The sketch pad's templates: one branch generator each, "Trunk" for the strokes on the ground
// line and "Branches" for every further level; the pad names them and sets their generation,
// length, angle, droop and noise from the drawing.
int WriteSketchTemplates(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    int nFailed = 0;
    for (const auto& t : {std::pair<const char*, const char*>{"trunk.vxt", "Trunk"}, {"branch.vxt", "Branches"}})
    {
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pGenerator = ObjectManager::CreateGenerator(&model, model.GetNodeTemplate(BranchKind().m_uiFileId));
        const std::string path = folder + "/" + t.first;
        if (pGenerator != nullptr)
        {
            pGenerator->SetName(t.second);
            pGenerator->SetLevel(1);
            // A trunk of the drawing's size (strokes are tens of units long) and branches
            // half as thick as their parent.
            if (std::string(t.first) == "trunk.vxt")
                SampleModels::SetGeneratorValue(*pGenerator, "Skin:Radius:Absolute", 1.5f);
            else
                SampleModels::SetGeneratorValue(*pGenerator, "Skin:Radius:+ % of parent", 0.5f);
            pGenerator->SetSelected(true);
        }
        if (pGenerator == nullptr || !document.SaveAsTemplate(path))
        {
            std::printf("<error> The template [%s] was not written.\n", path.c_str());
            ++nFailed;
            continue;
        }
        std::printf("%s\n", path.c_str());
    }
    return nFailed;
}

// The simplification tool's templates: one spine generator with two-sided fronds each; the tool
// gives it the source's generation and length settings and one frond row per image it made (with
// the cutout mesh when there is one). The folded mesh template halves the meshes' depth.
int WriteSimplifiedTemplates(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    struct
    {
        const char* pszFile;
        float fDepth;
    } aTemplates[] = {
        {"SimplifiedFronds.vxt", 1.0f},
        {"SimplifiedFrondMeshes.vxt", 1.0f},
        {"SimplifiedFrondMeshesFolded.vxt", 0.5f},
    };
    int nFailed = 0;
    for (const auto& t : aTemplates)
    {
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pGenerator = ObjectManager::CreateGenerator(&model, model.GetNodeTemplate(SpineKind().m_uiFileId));
        const std::string path = folder + "/" + t.pszFile;
        if (pGenerator != nullptr)
        {
            pGenerator->SetName("Simplified");
            pGenerator->SetLevel(1);
            SampleModels::SetGeneratorValues(*pGenerator, {{"Geometry Types:Frond", 1.0f},
                                                           {"Frond:Normals:Two sided", 1.0f},
                                                           {"Frond:Mesh:Z scale", t.fDepth}});
            pGenerator->SetSelected(true);
        }
        if (pGenerator == nullptr || !document.SaveAsTemplate(path))
        {
            std::printf("<error> The template [%s] was not written.\n", path.c_str());
            ++nFailed;
            continue;
        }
        std::printf("%s\n", path.c_str());
    }
    return nFailed;
}

} // namespace

int main(int argc, char** argv)
{
    RegisterGeneratorKinds();
    InstallFbxMeshReader();
    // Objects made during a compute take their numbered ids on the compute's threads: on one
    // thread they take them in the same order on every run.
    omp_set_num_threads(1);
    CSampleApp app;
    const std::string folder = argc > 1 ? argv[1] : "data/samples";
    const std::string templates = argc > 2 ? argv[2] : "data/templates";
    const std::string testModels = argc > 3 ? argv[3] : "tests/data/models";
    int nFailed = 0;
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(testModels);
    app.SetFolder(std::filesystem::absolute(testModels).lexically_normal().string());
    // The FBX mesh model reads its mesh from this file beside it.
    const std::string fixture = testModels + "/fbx_fixture.fbx";
    if (!FbxSampleScenes::WriteMeshForceFixture(fixture))
    {
        std::printf("<error> The sample file [%s] was not written.\n", fixture.c_str());
        ++nFailed;
    }
    else
        std::printf("%s\n", fixture.c_str());
    std::vector<SampleModels::SSampleShape> vShapes = SampleModels::GetSampleShapes();
    for (const SampleModels::SSampleShape& shape : SampleModels::GetLeafSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetForceSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetDetailSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetFrondSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetSpineSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetCardSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetBatchedSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetZoneSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetLegacySampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetFbxSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : vShapes)
    {
        CTreeDocument document;
        const std::string path = testModels + "/" + shape.m_sName + ".vpm";
        if (!SampleModels::BuildSample(document, shape) || !document.Save(path, false, false))
        {
            std::printf("<error> The sample [%s] was not written.\n", path.c_str());
            ++nFailed;
            continue;
        }
        for (const auto& entry : kTemplates)
        {
            if (shape.m_sName != entry[0])
                continue;
            const std::string templatePath = templates + "/" + entry[1];
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(templatePath).parent_path(), error);
            if (!SaveTemplate(document, templatePath, entry[2]))
            {
                std::printf("<error> The template [%s] was not written.\n", templatePath.c_str());
                ++nFailed;
            }
            else
                std::printf("%s\n", templatePath.c_str());
        }
        size_t nNodes = 0;
        for (const CGenerator* pGenerator : document.GetModel().GetGenerators())
            nNodes += pGenerator->m_vNodes.size();
        std::printf("%s: %zu generators, %zu nodes\n", path.c_str(), document.GetModel().GetGenerators().size(),
                    nNodes);
    }
    for (const std::string& name : SurfaceSamples::GetSurfaceSampleNames())
    {
        CTreeDocument document;
        const std::string path = testModels + "/" + name + ".vpm";
        if (!SurfaceSamples::BuildSurfaceSample(document, name) || !document.Save(path, false, false))
        {
            std::printf("<error> The sample [%s] was not written.\n", path.c_str());
            ++nFailed;
            continue;
        }
        std::printf("%s: %zu generators\n", path.c_str(), document.GetModel().GetGenerators().size());
    }
    nFailed += WriteHandDrawnTemplates(folder + "/../templates/Hand Drawn");
    nFailed += WriteSketchTemplates(folder + "/../app_data/sketch");
    nFailed += WriteSimplifiedTemplates(folder + "/../app_data");
    {
        CTreeDocument document;
        const std::string path = testModels + "/legacy_upgrade.vpm";
        if (!SampleModels::BuildLegacyUpgradeSample(document) || !document.Save(path, false, false))
        {
            std::printf("<error> The test model [%s] was not written.\n", path.c_str());
            ++nFailed;
        }
        else
            std::printf("%s: %zu generators\n", path.c_str(), document.GetModel().GetGenerators().size());
    }
    // The plants name their pictures relative to the model file ("../textures/..."), which fits
    // the samples folder and the start dialog's templates beside it alike.
    const std::string treeTemplates = folder + "/../tree_templates";
    std::filesystem::create_directories(treeTemplates);
    app.SetFolder(std::filesystem::absolute(folder).lexically_normal().string());
    for (const std::string& name : PlantSamples::GetPlantSampleNames())
    {
        CTreeDocument document;
        if (!PlantSamples::BuildPlantSample(document, name))
        {
            std::printf("<error> The sample [%s] was not built.\n", name.c_str());
            ++nFailed;
            continue;
        }
        for (const std::string& path : {folder + "/" + name + ".vpm", treeTemplates + "/" + name + ".vpm"})
        {
            if (!document.Save(path, false, false))
            {
                std::printf("<error> The sample [%s] was not written.\n", path.c_str());
                ++nFailed;
                continue;
            }
            std::printf("%s\n", path.c_str());
        }
        size_t nNodes = 0;
        for (const CGenerator* pGenerator : document.GetModel().GetGenerators())
            nNodes += pGenerator->m_vNodes.size();
        std::printf("%s: %zu generators, %zu nodes\n", name.c_str(), document.GetModel().GetGenerators().size(), nNodes);
    }
    // The blank template: the Tree generator alone, to build a plant from nothing.
    {
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        model.DeleteAllObjects(true, false);
        model.CreateRootGenerator();
        const std::string path = treeTemplates + "/blank.vpm";
        if (model.GetGenerators().size() != 1 || !model.Compute() || !document.Save(path, false, false))
        {
            std::printf("<error> The template [%s] was not written.\n", path.c_str());
            ++nFailed;
        }
        else
            std::printf("%s\n", path.c_str());
    }
    return nFailed == 0 ? 0 : 1;
}
