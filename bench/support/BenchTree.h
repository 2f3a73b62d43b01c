#pragma once
// The branch levels the node benchmarks grow their details and leaves on.
#include <initializer_list>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"

// A trunk and, per count, a branch generator on the level before (40 % of the parent long,
// from 20 % to 90 % along it). Answers the generators, the trunk first.
inline std::vector<CGenerator*> GrowBenchBranchLevels(CTreeModel& model, std::initializer_list<float> counts)
{
    std::vector<CGenerator*> vLevels{SampleModels::StartTree(model, 1.0f, 1.5f, 30.0f)};
    for (float fCount : counts)
    {
        CGenerator* pLevel = SampleModels::AddBranchGenerator(model, vLevels.back(), fCount);
        SampleModels::SetGeneratorValues(*pLevel, {{"Spine:Length:Absolute", 0.0f},
                                                   {"Spine:Length:+ % of parent", 0.4f},
                                                   {"Generation:First", 0.2f},
                                                   {"Generation:Last", 0.9f}});
        vLevels.push_back(pLevel);
    }
    return vLevels;
}
