// Card throughput: a tree with about 24,000 cards (a trunk, 24 branches, 10 twigs each, 100
// cards per twig, half with the sample leaf as cutout mesh, half with the built-in card mesh),
// grown once; each run then builds every card again (CCardNode::BuildGeometry over all cards,
// one card per OpenMP iteration) at 1, 2, 4 and all threads. Reports cards per second and the
// speed-up over one thread.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/BenchApp.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/tree_model/TreeModel.h"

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
        CGenerator* pParent = SampleModels::StartTree(model, 1.0f, 1.5f, 30.0f);
        for (float fCount : {24.0f, 10.0f})
        {
            pParent = SampleModels::AddBranchGenerator(model, pParent, fCount);
            SampleModels::SetGeneratorValues(*pParent, {{"Spine:Length:Absolute", 0.0f},
                                                        {"Spine:Length:+ % of parent", 0.4f},
                                                        {"Generation:First", 0.2f},
                                                        {"Generation:Last", 0.9f}});
        }
        CGenerator* pCards = SampleModels::AddSampleCards(model, pParent, 100.0f);
        SampleModels::SetGeneratorValues(*pCards, {{"Leaves:Size", 0.3f}, {"Lighting:Puffiness", 0.3f}});
        SampleModels::RandomizeSeeds(model, 7);
        model.Compute();
        for (CNode* pNode : pCards->m_vNodes)
            if (auto* pCard = dynamic_cast<CCardNode*>(pNode))
                p->vCards.push_back(pCard);
        return p;
    }();
    return *s_pTree;
}

double& SingleThreadSeconds()
{
    static double s_d = 0.0;
    return s_d;
}

void BM_BuildCards(benchmark::State& state)
{
    const int nThreads = static_cast<int>(state.range(0));
    SCardTree& tree = Tree();
    const int nCards = static_cast<int>(tree.vCards.size());
    if (nCards == 0)
    {
        state.SkipWithError("the tree grew no cards");
        return;
    }
    omp_set_num_threads(nThreads);
    double dSeconds = 0.0;
    int64_t nRuns = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(dynamic, 64)
        for (int i = 0; i < nCards; ++i)
            tree.vCards[static_cast<size_t>(i)]->BuildGeometry();
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(d);
        dSeconds += d;
        ++nRuns;
    }
    state.SetItemsProcessed(nRuns * nCards);
    state.counters["cards"] = static_cast<double>(nCards);
    const double dPerRun = nRuns > 0 ? dSeconds / static_cast<double>(nRuns) : 0.0;
    if (nThreads == 1)
        SingleThreadSeconds() = dPerRun;
    if (SingleThreadSeconds() > 0.0 && dPerRun > 0.0)
        state.counters["speedup"] = SingleThreadSeconds() / dPerRun;
}

}  // namespace

BENCHMARK(BM_BuildCards)->Arg(1)->Arg(2)->Arg(4)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
