// Legacy-leaf throughput: a tree with about 24,000 "Leaf" generator leaves (a trunk, 24
// branches, 10 twigs each, 100 leaves per twig, half cards and half the sample leaf mesh),
// grown once; each run then places and builds every leaf again (CLeafNode::AttachToParent and
// BuildGeometry, one leaf per OpenMP iteration) at 1, 2, 4 and all threads. Reports leaves per
// second and the speed-up over one thread.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/BenchApp.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

struct SLeafTree
{
    CTreeDocument document;
    std::vector<CLeafNode*> vLeaves;
};

SLeafTree& Tree()
{
    static SLeafTree* s_pTree = [] {
        App();
        auto* p = new SLeafTree;
        CTreeModel& model = p->document.GetModel();
        CGenerator* pParent = SampleModels::StartTree(model, 1.0f, 1.5f, 30.0f);
        for (float fCount : {24.0f, 10.0f})
        {
            pParent = SampleModels::AddBranchGenerator(model, pParent, fCount);
            SampleModels::SetGeneratorValues(*pParent, {{"Spine:Length:Absolute", 0.0f},
                                                        {"Spine:Length:+ % of parent", 0.4f},
                                                        {"Generation:First", 0.2f},
                                                        {"Generation:Last", 0.9f}});
        }
        CGenerator* pLeaves = SampleModels::AddSampleLegacyLeaves(model, pParent, 100.0f);
        SampleModels::SetGeneratorValues(*pLeaves, {{"Leaves:Size", 0.3f}, {"Lighting:Puffiness", 0.3f}});
        SampleModels::RandomizeSeeds(model, 7);
        model.Compute();
        for (CNode* pNode : pLeaves->m_vNodes)
            if (auto* pLeaf = dynamic_cast<CLeafNode*>(pNode))
                p->vLeaves.push_back(pLeaf);
        return p;
    }();
    return *s_pTree;
}

double& SingleThreadSeconds()
{
    static double s_d = 0.0;
    return s_d;
}

void BM_PlaceAndBuildLegacyLeaves(benchmark::State& state)
{
    const int nThreads = static_cast<int>(state.range(0));
    SLeafTree& tree = Tree();
    const int nLeaves = static_cast<int>(tree.vLeaves.size());
    if (nLeaves == 0)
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
        for (int i = 0; i < nLeaves; ++i)
        {
            CLeafNode* pLeaf = tree.vLeaves[static_cast<size_t>(i)];
            pLeaf->AttachToParent();
            pLeaf->BuildGeometry();
        }
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(d);
        dSeconds += d;
        ++nRuns;
    }
    state.SetItemsProcessed(nRuns * nLeaves);
    state.counters["leaves"] = static_cast<double>(nLeaves);
    const double dPerRun = nRuns > 0 ? dSeconds / static_cast<double>(nRuns) : 0.0;
    if (nThreads == 1)
        SingleThreadSeconds() = dPerRun;
    if (SingleThreadSeconds() > 0.0 && dPerRun > 0.0)
        state.counters["speedup"] = SingleThreadSeconds() / dPerRun;
}

}  // namespace

BENCHMARK(BM_PlaceAndBuildLegacyLeaves)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(omp_get_num_procs())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
