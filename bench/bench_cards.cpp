// Card throughput: a tree with about 24,000 cards (a trunk, 24 branches, 10 twigs each, 100
// cards per twig, half with the sample leaf as cutout mesh, half with the built-in card mesh),
// grown once; each run then builds every card again (CCardNode::BuildGeometry over all cards,
// one card per OpenMP iteration) at 1, 2, 4 and all threads. Reports cards per second and the
// speed-up over one thread.
#include <benchmark/benchmark.h>

#include "bench/BenchApp.h"
#include "bench/support/LeafBench.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/leaves/CardNode.h"

namespace {

struct SCardTree
{
    CTreeDocument document;
    std::vector<CCardNode*> vCards;
};

SCardTree& Tree()
{
    static SCardTree* s_pTree = [] {
        App();
        auto* p = new SCardTree;
        CTreeModel& model = p->document.GetModel();
        CGenerator* pCards = SampleModels::AddSampleCards(model, GrowLeafBenchTwigs(model), 100.0f);
        SampleModels::SetGeneratorValues(*pCards, {{"Leaves:Size", 0.3f}, {"Lighting:Puffiness", 0.3f}});
        SampleModels::RandomizeSeeds(model, 7);
        model.Compute();
        p->vCards = NodesOfKind<CCardNode>(*pCards);
        return p;
    }();
    return *s_pTree;
}

void BM_BuildCards(benchmark::State& state)
{
    static double s_dSingleThread = 0.0;
    RunLeafBench(state, Tree().vCards, "cards", &s_dSingleThread, [](CCardNode& card) { card.BuildGeometry(); });
}

}  // namespace

BENCHMARK(BM_BuildCards)->Arg(1)->Arg(2)->Arg(4)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
