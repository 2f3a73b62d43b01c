// Leaf-mesh throughput: a tree with about 24,000 leaf meshes (a trunk, 24 branches, 10 twigs
// each, 100 leaves per twig), grown once; each run then orients and builds every leaf again
// (CLeafMeshNode::BuildGeometry over all leaves, one leaf per OpenMP iteration) at 1, 2, 4 and
// all threads. Reports leaves per second and the speed-up over one thread.
#include <benchmark/benchmark.h>

#include "bench/BenchApp.h"
#include "bench/support/LeafBench.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/leaves/LeafMeshNode.h"

namespace {

struct SLeafTree
{
    CTreeDocument document;
    std::vector<CLeafMeshNode*> vLeaves;
};

SLeafTree& Tree()
{
    static SLeafTree* s_pTree = [] {
        App();
        auto* p = new SLeafTree;
        CTreeModel& model = p->document.GetModel();
        CGenerator* pParent = GrowLeafBenchTwigs(model);
        const int32_t nMaterial = SampleModels::AddSampleLeafMaterial(model, SampleModels::AddSampleLeafMesh(model));
        CGenerator* pLeaves = SampleModels::AddLeafMeshGenerator(model, pParent, nMaterial, 100.0f, 0.3f);
        SampleModels::SetGeneratorValues(*pLeaves, {{"Local Orientation:Sky influence", 0.4f},
                                                    {"Deformation:Fold", 0.3f},
                                                    {"Deformation:Curl", 0.2f},
                                                    {"Final Adjustments:Up", 0.1f}});
        SampleModels::RandomizeSeeds(model, 7);
        model.Compute();
        p->vLeaves = NodesOfKind<CLeafMeshNode>(*pLeaves);
        return p;
    }();
    return *s_pTree;
}

void BM_OrientAndBuildLeaves(benchmark::State& state)
{
    static double s_dSingleThread = 0.0;
    RunLeafBench(state, Tree().vLeaves, "leaves", &s_dSingleThread,
                 [](CLeafMeshNode& leaf) { leaf.BuildGeometry(); });
}

}  // namespace

BENCHMARK(BM_OrientAndBuildLeaves)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(omp_get_num_procs())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
