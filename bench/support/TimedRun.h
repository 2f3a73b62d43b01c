#pragma once
// The timed run of the node benchmarks: every item goes to one OpenMP iteration on
// state.range(0) threads; reports items per second and the speed-up over the one-thread run.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

// Times fn(item) over all items; dSingle keeps the per-run time of the benchmark's one-thread
// run. The counter pszCount gives the item count; no items skip the run with pszNone.
template <typename T, typename Fn>
void RunTimedItems(benchmark::State& state, const std::vector<T*>& vItems, const char* pszCount, const char* pszNone,
                   double& dSingle, Fn&& fn)
{
    const int nThreads = static_cast<int>(state.range(0));
    const int nItems = static_cast<int>(vItems.size());
    if (nItems == 0)
    {
        state.SkipWithError(pszNone);
        return;
    }
    omp_set_num_threads(nThreads);
    double dSeconds = 0.0;
    int64_t nRuns = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(dynamic, 16)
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
        dSingle = dPerRun;
    if (dSingle > 0.0 && dPerRun > 0.0)
        state.counters["speedup"] = dSingle / dPerRun;
}
