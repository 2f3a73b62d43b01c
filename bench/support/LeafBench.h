#pragma once
// What the leaf benchmarks share: the tree they grow leaves on (a trunk, 24 branches, 10 twigs
// on each) and the timed run that hands every leaf to one OpenMP iteration and reports items
// per second and the speed-up over the one-thread run.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"

// The twig generator of the tree, which the caller gives its leaf generator.
inline CGenerator* GrowLeafBenchTwigs(CTreeModel& model)
{
    CGenerator* pParent = SampleModels::StartTree(model, 1.0f, 1.5f, 30.0f);
    for (float fCount : {24.0f, 10.0f})
    {
        pParent = SampleModels::AddBranchGenerator(model, pParent, fCount);
        SampleModels::SetGeneratorValues(*pParent, {{"Spine:Length:Absolute", 0.0f},
                                                    {"Spine:Length:+ % of parent", 0.4f},
                                                    {"Generation:First", 0.2f},
                                                    {"Generation:Last", 0.9f}});
    }
    return pParent;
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

// Times fn(item) over all items on state.range(0) threads; pdSingleThread keeps the per-run
// time of the one-thread run of this benchmark. The counter pszCount gives the item count.
template <typename T, typename Fn>
void RunLeafBench(benchmark::State& state, const std::vector<T*>& vItems, const char* pszCount,
                  double* pdSingleThread, Fn&& fn)
{
    const int nThreads = static_cast<int>(state.range(0));
    const int nItems = static_cast<int>(vItems.size());
    if (nItems == 0)
    {
        state.SkipWithError("the tree grew no leaves");
        return;
    }
    omp_set_num_threads(nThreads);
    double dSeconds = 0.0;
    int64_t nRuns = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(dynamic, 64)
        for (int i = 0; i < nItems; ++i)
            fn(*vItems[static_cast<size_t>(i)]);
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(d);
        dSeconds += d;
        ++nRuns;
    }
    state.SetItemsProcessed(nRuns * nItems);
    state.counters[pszCount] = static_cast<double>(nItems);
    const double dPerRun = nRuns > 0 ? dSeconds / static_cast<double>(nRuns) : 0.0;
    if (nThreads == 1)
        *pdSingleThread = dPerRun;
    if (*pdSingleThread > 0.0 && dPerRun > 0.0)
        state.counters["speedup"] = *pdSingleThread / dPerRun;
}
