// Legacy-leaf throughput: a tree with about 24,000 "Leaf" generator leaves (a trunk, 24
// branches, 10 twigs each, 100 leaves per twig, half cards and half the sample leaf mesh),
// grown once; each run then places and builds every leaf again (CLeafNode::AttachToParent and
// BuildGeometry, one leaf per OpenMP iteration) at 1, 2, 4 and all threads. Reports leaves per
// second and the speed-up over one thread.
#include <benchmark/benchmark.h>

#include "bench/BenchApp.h"
#include "bench/support/LeafBench.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/leaves/LeafNode.h"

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
        CGenerator* pLeaves = SampleModels::AddSampleLegacyLeaves(model, GrowLeafBenchTwigs(model), 100.0f);
        SampleModels::SetGeneratorValues(*pLeaves, {{"Leaves:Size", 0.3f}, {"Lighting:Puffiness", 0.3f}});
        SampleModels::RandomizeSeeds(model, 7);
        model.Compute();
        p->vLeaves = NodesOfKind<CLeafNode>(*pLeaves);
        return p;
    }();
    return *s_pTree;
}

void BM_PlaceAndBuildLegacyLeaves(benchmark::State& state)
{
    static double s_dSingleThread = 0.0;
    RunLeafBench(state, Tree().vLeaves, "leaves", &s_dSingleThread, [](CLeafNode& leaf) {
        leaf.AttachToParent();
        leaf.BuildGeometry();
    });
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
