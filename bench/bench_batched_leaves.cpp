// Batched-leaf throughput: a tree with about 100,000 batched leaves (a trunk, 24 branches, 10
// twigs each, 420 leaves per twig, two leaf types), built through the sample API. Each run of
// BM_GenerateBatch places and builds every leaf again (CBatchedLeafNode::Generate); each run of
// BM_ExportBatch rebuilds the batch with its records and adds one export chunk per leaf
// (CBatchedLeafNode::AddToExportGeometry). Both at 1, 2, 4 and all threads; reports leaves per
// second and the speed-up over one thread.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/BenchApp.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

struct SBatchedTree
{
    CTreeDocument document;
    CBatchedLeafNode* pBatch = nullptr;
};

SBatchedTree& Tree()
{
    static SBatchedTree* s_pTree = [] {
        App();
        auto* p = new SBatchedTree;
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
        CGenerator* pLeaves = SampleModels::AddSampleBatchedLeaves(model, pParent, 420.0f);
        SampleModels::SetGeneratorValue(*pLeaves, "Leaves:Size", 0.2f);
        SampleModels::RandomizeSeeds(model, 7);
        model.Compute();
        p->pBatch = dynamic_cast<CBatchedLeafNode*>(pLeaves->m_pBatchNode);
        return p;
    }();
    return *s_pTree;
}

int64_t BuiltLeaves(const CBatchedLeafNode& node)
{
    int64_t n = 0;
    for (const SLeafBucket& bucket : node.m_vBuckets)
        for (const SLeafTypeGeometry& geometry : bucket.m_vTypes)
            n += geometry.m_nBuilt;
    return n;
}

double& SingleThreadSeconds(int nWhich)
{
    static double s_ad[2] = {0.0, 0.0};
    return s_ad[nWhich];
}

void Report(benchmark::State& state, int nWhich, int nThreads, double dSeconds, int64_t nRuns, int64_t nLeaves)
{
    state.SetItemsProcessed(nRuns * nLeaves);
    state.counters["leaves"] = static_cast<double>(nLeaves);
    const double dPerRun = nRuns > 0 ? dSeconds / static_cast<double>(nRuns) : 0.0;
    if (nThreads == 1)
        SingleThreadSeconds(nWhich) = dPerRun;
    if (SingleThreadSeconds(nWhich) > 0.0 && dPerRun > 0.0)
        state.counters["speedup"] = SingleThreadSeconds(nWhich) / dPerRun;
}

void BM_GenerateBatch(benchmark::State& state)
{
    const int nThreads = static_cast<int>(state.range(0));
    SBatchedTree& tree = Tree();
    if (tree.pBatch == nullptr)
    {
        state.SkipWithError("the tree has no batch");
        return;
    }
    omp_set_num_threads(nThreads);
    double dSeconds = 0.0;
    int64_t nRuns = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        tree.pBatch->Generate();
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(d);
        dSeconds += d;
        ++nRuns;
    }
    Report(state, 0, nThreads, dSeconds, nRuns, BuiltLeaves(*tree.pBatch));
}

void BM_ExportBatch(benchmark::State& state)
{
    const int nThreads = static_cast<int>(state.range(0));
    SBatchedTree& tree = Tree();
    if (tree.pBatch == nullptr)
    {
        state.SkipWithError("the tree has no batch");
        return;
    }
    omp_set_num_threads(nThreads);
    CTreeModel& model = tree.document.GetModel();
    CExportMeshOptions options;
    options.SetFormat(&model, "bench.obj");
    double dSeconds = 0.0;
    int64_t nRuns = 0;
    for (auto _ : state)
    {
        CTreeGeometry geometry(&model, options.GetSettings());
        const auto start = std::chrono::steady_clock::now();
        tree.pBatch->AddToExportGeometry(geometry);
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(d);
        dSeconds += d;
        ++nRuns;
    }
    Report(state, 1, nThreads, dSeconds, nRuns, BuiltLeaves(*tree.pBatch));
}

}  // namespace

BENCHMARK(BM_GenerateBatch)->Arg(1)->Arg(2)->Arg(4)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportBatch)->Arg(1)->Arg(2)->Arg(4)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
