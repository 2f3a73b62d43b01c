// SubDiv cage throughput. The SubDiv sample (a SubDiv trunk with flares and a cap, three SubDiv
// branches cut into it) with its cage node at level 0; each run places and builds every SubDiv
// node again (spines, cage rings, junction holes, cage quads) and the cage node welds and
// evaluates them. Reports the SubDiv cage faces built per second, with 1 and with 8 threads.
#include <benchmark/benchmark.h>

#include <omp.h>

#include "bench/BenchApp.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

CTreeDocument& Sample()
{
    App();
    static CTreeDocument* s_p = [] {
        auto* p = new CTreeDocument;
        SurfaceSamples::BuildSurfaceSample(*p, "subdiv", 0);
        return p;
    }();
    return *s_p;
}

void BM_SubDivCageBuild(benchmark::State& state)
{
    CTreeModel& model = Sample().GetModel();
    std::vector<CGenerator*> vSubDiv;
    for (CGenerator* g : model.GetGenerators())
        if (!g->m_vNodes.empty() && dynamic_cast<CSubDivNode*>(g->m_vNodes[0]) != nullptr)
            vSubDiv.push_back(g);
    if (vSubDiv.empty())
    {
        state.SkipWithError("the SubDiv sample has no SubDiv node");
        return;
    }
    const int nSaved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    size_t uiFaces = 0;
    for (auto _ : state)
    {
        for (CGenerator* g : vSubDiv)
            g->MarkAllNodesDirty();
        model.Compute();
        for (CGenerator* g : vSubDiv)
            for (CNode* n : g->m_vNodes)
                uiFaces += static_cast<CSubDivNode*>(n)->m_vCageFaces.size();
    }
    omp_set_num_threads(nSaved);
    state.counters["cage_faces_per_s"] = benchmark::Counter(static_cast<double>(uiFaces), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SubDivCageBuild)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
