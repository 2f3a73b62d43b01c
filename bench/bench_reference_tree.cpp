// Compute throughput of a reference tree: a trunk with three levels of branches below it (a few
// thousand branches), built with the sample API and computed by the model at 1, 2, 4 and
// all threads. Each iteration invalidates the Tree node, as an edit of the whole tree does, and
// times the compute: every branch is placed again and its spine and skin rebuilt. Reports
// branches and skin vertices per second and the speed-up over one thread.
//
// The program checks that every iteration really recomputes: the skin flag of every branch is
// cleared before the compute and must be set again by its skin build, and the branch and vertex
// counts must be non-zero and the same in every iteration, at every thread count and as after
// the first compute of the freshly built tree.
// The workers wait passively, as the program's do (support/RegisterKinds.cpp): spinning ones
// would starve the one that holds the children-step lock on a busy machine.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchApp.h"
#include "bench/support/ReferenceTree.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

// Frequencies 24, 16 and 10 per parent on the three levels: about 2800 branches with a valid
// position and 170k skin vertices (short parents carry fewer children than their frequency).

struct STreeCounts
{
    uint64_t m_uiBranches = 0;
    uint64_t m_uiVertices = 0;
    // Branches with a valid position whose skin was not built by the last compute.
    uint64_t m_uiNotBuilt = 0;
    bool operator==(const STreeCounts& o) const
    {
        return m_uiBranches == o.m_uiBranches && m_uiVertices == o.m_uiVertices;
    }
};

template <typename Fn>
void ForEachBranch(CTreeModel& model, Fn&& fn)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* pBranch = dynamic_cast<CBranchNode*>(pNode))
                fn(*pBranch);
}

STreeCounts CountTree(CTreeModel& model)
{
    STreeCounts counts;
    ForEachBranch(model, [&](CBranchNode& branch) {
        if (!branch.HasValidPosition())
            return;
        ++counts.m_uiBranches;
        counts.m_uiVertices += branch.m_sLod0.m_cSkin.m_uiNumVertices;
        if (!branch.HasSkin())
            ++counts.m_uiNotBuilt;
    });
    return counts;
}

// One full recompute at the current thread count: the Tree node is invalidated, so that its
// children step invalidates every node below it in turn. (Setting m_bForceRecompute does not
// serve: the compute clears it unless an interaction has just ended.) Answers the seconds of
// the compute, or a negative value when it failed or did not build every branch again.
double TimedRecompute(CTreeModel& model, STreeCounts& counts)
{
    ForEachBranch(model, [](CBranchNode& branch) { branch.m_ucStateFlags &= ~CNode::STATE_HAS_SKIN; });
    model.MarkTreeDirty();
    const auto start = std::chrono::steady_clock::now();
    const bool bComputed = model.Compute();
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    counts = CountTree(model);
    return bComputed && counts.m_uiNotBuilt == 0 ? dSeconds : -1.0;
}

// Seconds of one recompute at one thread, measured by the one-thread run or, when that was
// filtered out, by an untimed pass of its own.
double& SingleThreadSeconds()
{
    static double s_dSeconds = 0.0;
    return s_dSeconds;
}

// The counts of the first compute, which every later compute must repeat.
STreeCounts& ReferenceCounts()
{
    static STreeCounts s_counts;
    return s_counts;
}

void BM_ReferenceTree(benchmark::State& state)
{
    const int nThreads = static_cast<int>(state.range(0));
    CTreeDocument* pDocument = ReferenceDocument();
    if (pDocument == nullptr)
    {
        state.SkipWithError(("the reference tree was not built: " + App().m_sErrors).c_str());
        return;
    }
    CTreeModel& model = pDocument->GetModel();
    if (ReferenceCounts().m_uiBranches == 0)
        ReferenceCounts() = CountTree(model);

    if (nThreads != 1 && SingleThreadSeconds() == 0.0)
    {
        omp_set_num_threads(1);
        STreeCounts counts;
        SingleThreadSeconds() = TimedRecompute(model, counts);
    }
    omp_set_num_threads(nThreads);

    double dSeconds = 0.0;
    for (auto _ : state)
    {
        STreeCounts counts;
        const double d = TimedRecompute(model, counts);
        if (d < 0.0 || counts.m_uiBranches == 0 || counts.m_uiVertices == 0 || !(counts == ReferenceCounts()))
        {
            state.SkipWithError(("the recompute differs: " + std::to_string(counts.m_uiBranches) + " branches, " +
                                 std::to_string(counts.m_uiVertices) + " vertices, " +
                                 std::to_string(counts.m_uiNotBuilt) + " not built " + App().m_sErrors)
                                    .c_str());
            break;
        }
        state.SetIterationTime(d);
        dSeconds += d;
    }
    if (state.iterations() == 0 || dSeconds <= 0.0)
        return;
    const double dPerCompute = dSeconds / static_cast<double>(state.iterations());
    if (nThreads == 1)
        SingleThreadSeconds() = dPerCompute;
    const STreeCounts& counts = ReferenceCounts();
    state.counters["branches"] = static_cast<double>(counts.m_uiBranches);
    state.counters["vertices"] = static_cast<double>(counts.m_uiVertices);
    state.counters["branches/s"] =
        benchmark::Counter(static_cast<double>(counts.m_uiBranches), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(counts.m_uiVertices), benchmark::Counter::kIsIterationInvariantRate);
    if (SingleThreadSeconds() > 0.0)
        state.counters["speed-up"] = SingleThreadSeconds() / dPerCompute;
}

// Thread counts to time; 0 for 1, 2, 4 and all processors.
int& OnlyThreads()
{
    static int s_nThreads = 0;
    return s_nThreads;
}

void ThreadCounts(benchmark::internal::Benchmark* pBenchmark)
{
    if (OnlyThreads() > 0)
    {
        pBenchmark->Arg(OnlyThreads());
        return;
    }
    const int nAll = omp_get_num_procs();
    for (int nThreads : {1, 2, 4})
        pBenchmark->Arg(nThreads);
    if (nAll != 1 && nAll != 2 && nAll != 4)
        pBenchmark->Arg(nAll);
}

} // namespace

// --threads=N times N threads only (the peer script runs one count per process); every other
// argument goes to Google Benchmark.
int main(int argc, char** argv)
{
    std::vector<char*> vArgs;
    for (int i = 0; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i > 0 && arg.rfind("--threads=", 0) == 0)
        {
            OnlyThreads() = std::max(1, std::atoi(arg.c_str() + 10));
            continue;
        }
        vArgs.push_back(argv[i]);
    }
    int nArgs = static_cast<int>(vArgs.size());
    vArgs.push_back(nullptr);
    benchmark::RegisterBenchmark("BM_ReferenceTree", BM_ReferenceTree)
        ->ArgName("threads")
        ->Apply(ThreadCounts)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&nArgs, vArgs.data());
    if (benchmark::ReportUnrecognizedArguments(nArgs, vArgs.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
