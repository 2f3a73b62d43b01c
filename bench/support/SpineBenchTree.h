#pragma once
// The spine benchmarks' tree: a spine trunk 20 long with branches 8 long on it, the branch
// sample's shape without forks, breaks, caps or disturbance. Answers the branch generator (null
// when the model cannot be made); the caller sets what it measures and computes.
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"

inline CGenerator* BuildSpineBenchTree(CTreeDocument& document, float fBranches,
                                       const SampleModels::GeneratorValues& vBranchValues)
{
    using namespace SampleModels;
    CTreeModel& model = document.GetModel();
    if (!PrepareModel(model))
        return nullptr;
    model.DeleteAllObjects(true, false);
    model.CreateRootGenerator();
    CGenerator* pTrunk = AddGenerator(model, model.FindTreeGenerator(), SpineKind().m_uiFileId, 1.0f);
    if (pTrunk == nullptr)
        return nullptr;
    const GeneratorValues common = {{"Spine:Break chance", 0.0f}, {"Bifurcation:Chance", 0.0f},
                                    {"Geometry Types:Cap", 0.0f}, {"Spine:Disturbance", 0.0f}};
    SetGeneratorValues(*pTrunk, common);
    SetGeneratorValues(*pTrunk, {{"Spine:Length", 20.0f},
                                 {"Spine:Start angle", 0.0f},
                                 {"Branch:Radius", 1.0f},
                                 {"Branch:Radius style", 0.0f},
                                 {"Generation:First", 0.0f},
                                 {"Generation:Last", 0.0f}});
    CGenerator* pBranches = AddGenerator(model, pTrunk, SpineKind().m_uiFileId, fBranches);
    if (pBranches == nullptr)
        return nullptr;
    SetGeneratorValues(*pBranches, common);
    SetGeneratorValues(*pBranches, {{"Spine:Length", 8.0f},
                                    {"Spine:Start angle", 0.3f},
                                    {"Generation:First", 0.3f},
                                    {"Generation:Last", 0.85f}});
    SetGeneratorValues(*pBranches, vBranchValues);
    return pBranches;
}
