// What the node budget costs a recompute of the reference tree (a trunk with three levels of
// branches, a few thousand of them): a compute asks the budget about three times per parent
// node (the count of each placement, the records placed, the nodes to make). BM_Recompute times
// a one-thread recompute; BM_BudgetChecks times three checks per node of that tree and reports
// their share of the recompute in percent ("share%", the goal is under 1).
#include <omp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/BenchApp.h"
#include "bench/support/ReferenceTree.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSaturate.h"

namespace {


size_t NodeCount(CTreeModel& model)
{
    size_t n = 0;
    for (CGenerator* pGenerator : model.GetGenerators())
        n += pGenerator->m_vNodes.size();
    return n;
}

double& RecomputeSeconds()
{
    static double s_dSeconds = 0.0;
    return s_dSeconds;
}

double TimedRecompute(CTreeModel& model)
{
    model.MarkTreeDirty();
    const auto start = std::chrono::steady_clock::now();
    model.Compute();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Recompute(benchmark::State& state)
{
    CTreeDocument* pDocument = ReferenceDocument();
    if (pDocument == nullptr)
    {
        state.SkipWithError(("the reference tree was not built: " + App().m_sErrors).c_str());
        return;
    }
    omp_set_num_threads(1);
    double dSeconds = 0.0;
    for (auto _ : state)
    {
        const double d = TimedRecompute(pDocument->GetModel());
        state.SetIterationTime(d);
        dSeconds += d;
    }
    if (state.iterations() > 0)
        RecomputeSeconds() = dSeconds / static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(NodeCount(pDocument->GetModel()));
}

void BM_BudgetChecks(benchmark::State& state)
{
    CTreeDocument* pDocument = ReferenceDocument();
    if (pDocument == nullptr)
    {
        state.SkipWithError("the reference tree was not built");
        return;
    }
    CTreeModel& model = pDocument->GetModel();
    if (RecomputeSeconds() == 0.0)
    {
        omp_set_num_threads(1);
        TimedRecompute(model);
        RecomputeSeconds() = TimedRecompute(model);
    }
    const size_t nNodes = NodeCount(model);
    const std::string name = "Branches 1";
    double dSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        bool bAll = true;
        for (size_t i = 0; i < nNodes; ++i)
        {
            const double dCount = static_cast<double>(LumSaturateInt(static_cast<double>(i % 40) + 0.5));
            bAll = model.FitsChildBudget(dCount, name) && bAll;
            bAll = model.FitsChildBudget(dCount * 0.5, name) && bAll;
            bAll = model.ReserveNodes(0, name) && bAll;
        }
        benchmark::DoNotOptimize(bAll);
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(d);
        dSeconds += d;
    }
    if (state.iterations() > 0 && RecomputeSeconds() > 0.0)
        state.counters["share%"] = 100.0 * dSeconds / static_cast<double>(state.iterations()) / RecomputeSeconds();
    state.counters["nodes"] = static_cast<double>(nNodes);
}

BENCHMARK(BM_Recompute)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetChecks)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
