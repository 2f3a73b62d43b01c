// The spine sample: a Tree with a spine trunk (and spine branches on it) beside the branch trunk,
// and spine generators as the branch trunk's branches, bifurcating and welded, under the
// sample's Direction and obstructing Mesh forces.
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/NodeKinds.h"
#include "dadedor/tree_model/TreeModel.h"

namespace SampleModels {

const std::vector<SSampleShape>& GetSpineSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = [] {
        SSampleShape shape;
        shape.m_sName = "spine_tree";
        shape.m_vBranchCounts = {6.0f};
        shape.m_uSeed = 5;
        shape.m_bForces = true;
        shape.m_bSpine = true;
        return std::vector<SSampleShape>{shape};
    }();
    return s_vShapes;
}

bool BuildSpineSample(CTreeDocument& document, const SSampleShape& shape)
{
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunk = StartTree(model, shape.m_fTrunkCount, shape.m_fTrunkRadius, shape.m_fTrunkLength);
    if (pTrunk == nullptr)
        return false;
    CGenerator* pSpineTrunk = AddGenerator(model, model.FindTreeGenerator(), NODE_KIND_SPINE, 1.0f);
    if (pSpineTrunk == nullptr)
        return false;
    pSpineTrunk->SetName("Spine trunk");
    SetGeneratorValues(*pSpineTrunk, {{"Spine:Length", 12.0f},
                                      {"Spine:Start angle", 0.0f},
                                      {"Spine:Disturbance", 0.05f},
                                      {"Branch:Radius", 0.6f},
                                      {"Branch:Radius style", 0.0f},
                                      {"Generation:First", 0.0f},
                                      {"Generation:Last", 0.0f}});
    CGenerator* pSpineBranches = AddGenerator(model, pSpineTrunk, NODE_KIND_SPINE, 4.0f);
    if (pSpineBranches == nullptr)
        return false;
    pSpineBranches->SetName("Spine trunk branches");
    SetGeneratorValues(*pSpineBranches, {{"Spine:Length", 5.0f},
                                         {"Spine:Start angle", 0.35f},
                                         {"Bifurcation:Chance", 0.5f},
                                         {"Generation:First", 0.3f},
                                         {"Generation:Last", 0.9f}});
    int nLevel = 1;
    CGenerator* pParent = pTrunk;
    for (float fCount : shape.m_vBranchCounts)
    {
        pParent = AddGenerator(model, pParent, NODE_KIND_SPINE, fCount);
        if (pParent == nullptr)
            return false;
        pParent->SetName("Spine branches " + std::to_string(nLevel++));
        SetGeneratorValues(*pParent, {{"Spine:Length", 7.0f},
                                      {"Spine:Start angle", 0.3f},
                                      {"Spine:Disturbance", 0.2f},
                                      {"Bifurcation:Chance", 0.6f},
                                      {"Spine:Break chance", 0.3f},
                                      {"Branch:Welding:Enabled", 1.0f},
                                      {"Generation:First", 0.3f},
                                      {"Generation:Last", 0.85f}});
    }
    if (shape.m_bForces && !AddSampleForces(model))
        return false;
    RandomizeSeeds(model, shape.m_uSeed);
    // The generation editor's order values, so that opening the sample changes none.
    model.UpdateOrderValues();
    return model.Compute();
}

}  // namespace SampleModels
