// Batched-leaf throughput: a tree with about 100,000 batched leaves (a trunk, 24 branches, 10
// twigs each, 420 leaves per twig, two leaf types), built through the sample API. Each run of
// BM_GenerateBatch places and builds every leaf again (CBatchedLeafNode::Generate); each run of
// BM_ExportBatch rebuilds the batch with its records and adds one export chunk per leaf
// (CBatchedLeafNode::AddToExportGeometry). Both at 1, 2, 4 and all threads; reports leaves per
// second and the speed-up over one thread.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "bench/BenchApp.h"
#include "bench/support/LeafBench.h"
#include "bench/support/TimedRun.h"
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
        CGenerator* pLeaves = SampleModels::AddSampleBatchedLeaves(model, GrowLeafBenchTwigs(model), 420.0f);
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

void Report(benchmark::State& state, int64_t nRuns, int64_t nLeaves)
{
    state.SetItemsProcessed(nRuns * nLeaves);
    state.counters["leaves"] = static_cast<double>(nLeaves);
}

void BM_GenerateBatch(benchmark::State& state)
{
    SBatchedTree& tree = Tree();
    if (tree.pBatch == nullptr)
    {
        state.SkipWithError("the tree has no batch");
        return;
    }
    const int64_t nRuns = RunTimed(state, SingleThreadSeconds(0), [&] { tree.pBatch->Generate(); });
    Report(state, nRuns, BuiltLeaves(*tree.pBatch));
}

void BM_ExportBatch(benchmark::State& state)
{
    SBatchedTree& tree = Tree();
    if (tree.pBatch == nullptr)
    {
        state.SkipWithError("the tree has no batch");
        return;
    }
    CTreeModel& model = tree.document.GetModel();
    CExportMeshOptions options;
    options.SetFormat(&model, "bench.obj");
    // A fresh geometry for every run (not timed).
    std::optional<CTreeGeometry> geometry;
    const int64_t nRuns = RunTimed(
        state, SingleThreadSeconds(1), [&] { geometry.emplace(&model, options.GetSettings()); },
        [&] { tree.pBatch->AddToExportGeometry(*geometry); });
    Report(state, nRuns, BuiltLeaves(*tree.pBatch));
}

}  // namespace

BENCHMARK(BM_GenerateBatch)->Arg(1)->Arg(2)->Arg(4)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportBatch)->Arg(1)->Arg(2)->Arg(4)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
