#pragma once
// The timed runs of the node benchmarks on state.range(0) threads: manual time per run, and the
// speed-up over the benchmark's one-thread run.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

// Times fn() once per benchmark run; prepare() runs before each run, untimed. dSingle keeps the
// per-run time of the benchmark's one-thread run. Returns the number of runs.
template <typename Prepare, typename Fn>
int64_t RunTimed(benchmark::State& state, double& dSingle, Prepare&& prepare, Fn&& fn)
{
    const int nThreads = static_cast<int>(state.range(0));
    omp_set_num_threads(nThreads);
    double dSeconds = 0.0;
    int64_t nRuns = 0;
    for (auto _ : state)
    {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        fn();
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(d);
        dSeconds += d;
        ++nRuns;
    }
    const double dPerRun = nRuns > 0 ? dSeconds / static_cast<double>(nRuns) : 0.0;
    if (nThreads == 1)
        dSingle = dPerRun;
    if (dSingle > 0.0 && dPerRun > 0.0)
        state.counters["speedup"] = dSingle / dPerRun;
    return nRuns;
}

template <typename Fn>
int64_t RunTimed(benchmark::State& state, double& dSingle, Fn&& fn)
{
    return RunTimed(state, dSingle, [] {}, fn);
}

// Times fn(item) over all items, one item per OpenMP iteration. The counter pszCount gives the
// item count; no items skip the run with pszNone.
template <typename T, typename Fn>
void RunTimedItems(benchmark::State& state, const std::vector<T*>& vItems, const char* pszCount, const char* pszNone,
                   double& dSingle, Fn&& fn)
{
    const int nItems = static_cast<int>(vItems.size());
    if (nItems == 0)
    {
        state.SkipWithError(pszNone);
        return;
    }
    const int64_t nRuns = RunTimed(state, dSingle, [&] {
#pragma omp parallel for schedule(dynamic, 16)
        for (int i = 0; i < nItems; ++i)
            fn(*vItems[static_cast<size_t>(i)]);
    });
    state.SetItemsProcessed(nRuns * nItems);
    state.counters[pszCount] = static_cast<double>(nItems);
}
