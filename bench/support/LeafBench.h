#pragma once
// What the leaf benchmarks share: the tree they grow leaves on (a trunk, 24 branches, 10 twigs
// on each) and the timed run that hands every leaf to one OpenMP iteration and reports items
// per second and the speed-up over the one-thread run.
#include <utility>
#include <vector>

#include "bench/support/BenchTree.h"
#include "bench/support/TimedRun.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"

// The twig generator of the tree, which the caller gives its leaf generator.
inline CGenerator* GrowLeafBenchTwigs(CTreeModel& model)
{
    return GrowBenchBranchLevels(model, {24.0f, 10.0f}).back();
}

// The nodes of the generator that are of kind T.
template <typename T> std::vector<T*> NodesOfKind(const CGenerator& generator)
{
    std::vector<T*> v;
    for (CNode* pNode : generator.m_vNodes)
        if (auto* p = dynamic_cast<T*>(pNode))
            v.push_back(p);
    return v;
}

// The timed run of the leaf benchmarks.
template <typename T, typename Fn>
void RunLeafBench(benchmark::State& state, const std::vector<T*>& vItems, const char* pszCount,
                  double* pdSingleThread, Fn&& fn)
{
    RunTimedItems(state, vItems, pszCount, "the tree grew no leaves", *pdSingleThread, std::forward<Fn>(fn));
}
