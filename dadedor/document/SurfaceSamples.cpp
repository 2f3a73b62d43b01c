#include "dadedor/document/SurfaceSamples.h"

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/NodeKinds.h"
#include "dadedor/tree_model/TreeModel.h"

namespace SurfaceSamples {

namespace {

using SampleModels::SetGeneratorValues;

// "Skin:Type" of a SubD surface whose children cut arbitrary holes.
constexpr float kSubdArbitrary = 2.0f;

bool BuildSubdTree(CTreeModel& model, int nTreeLevel)
{
    CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 1.0f, 20.0f);
    CGenerator* pTree = model.FindTreeGenerator();
    if (pTrunk == nullptr || pTree == nullptr)
        return false;
    SetGeneratorValues(*pTree, {{"Subdivision:Level", nTreeLevel >= 0 ? static_cast<float>(nTreeLevel) : 2.0f},
                                {"Subdivision:Relax", 0.25f}});
    // Blunt ends: a tip that closes to a point would fold its cage's last ring onto itself.
    SetGeneratorValues(*pTrunk, {{"Skin:Type", kSubdArbitrary}});
    SampleModels::MakeEndsBlunt(*pTrunk);
    CGenerator* pBranches = SampleModels::AddBranchGenerator(model, pTrunk, 4.0f);
    if (pBranches == nullptr)
        return false;
    pBranches->SetName("Branches 1");
    SetGeneratorValues(*pBranches, {{"Skin:Type", kSubdArbitrary},
                                    {"Spine:Length:Absolute", 0.0f},
                                    {"Spine:Length:+ % of parent", 0.4f},
                                    {"Spine:Orientation:Start angle", 0.3f},
                                    {"Generation:First", 0.3f},
                                    {"Generation:Last", 0.7f}});
    SampleModels::MakeEndsBlunt(*pBranches);
    // A cage of its own on the trunk, with branches that refine to its level.
    CGenerator* pCage = SampleModels::AddGenerator(model, pTrunk, NODE_KIND_CAGE, 1.0f);
    if (pCage == nullptr)
        return false;
    pCage->SetName("Cage");
    SetGeneratorValues(*pCage, {{"Subdivision:Level", 1.0f}, {"Subdivision:Relax", 0.0f}});
    CGenerator* pCaged = SampleModels::AddBranchGenerator(model, pCage, 2.0f);
    if (pCaged == nullptr)
        return false;
    pCaged->SetName("Caged branches");
    SetGeneratorValues(*pCaged, {{"Skin:Type", kSubdArbitrary},
                                 {"Spine:Length:Absolute", 5.0f},
                                 {"Spine:Length:+ % of parent", 0.0f},
                                 {"Spine:Orientation:Start angle", 0.25f},
                                 {"Generation:First", 0.8f},
                                 {"Generation:Last", 0.9f}});
    SampleModels::MakeEndsBlunt(*pCaged);
    return true;
}

}  // namespace

const std::vector<std::string>& GetSurfaceSampleNames()
{
    static const std::vector<std::string> s_vNames = {"subd_tree"};
    return s_vNames;
}

bool BuildSurfaceSample(CTreeDocument& document, const std::string& name, int nTreeLevel)
{
    CTreeModel& model = document.GetModel();
    bool bBuilt = false;
    if (name == "subd_tree")
        bBuilt = BuildSubdTree(model, nTreeLevel);
    if (!bBuilt)
        return false;
    // Fixed seeds, so that the same build writes the same file.
    SampleModels::RandomizeSeeds(model, 7);
    return model.Compute();
}

}  // namespace SurfaceSamples
