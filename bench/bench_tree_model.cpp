// Whole-model compute throughput: synthetic graphs of about 1k, 10k and 50k nodes (a root and
// three generator levels) grown from nothing at 1, 2, 4 and all threads. Reports nodes per
// second and the speed-up over one thread of the same graph. Each node builds a stand-in mesh
// of fixed cost, so that the parallel level steps have work beside the serialised children
// steps. The workers wait passively, as the program's do (support/RegisterKinds.cpp): spinning
// ones would starve the one that holds the children-step lock on a busy machine.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

#include "lumcommon_source/LumSysApp.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"

namespace {

// Unique ids for the objects the computes create; messages are counted, not shown.
class CBenchApp : public LumSysApp
{
public:
    CBenchApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override { guid.m_uiData1 = ++m_uiIds; }
    void OutputMessage(const std::string&) override { ++m_nMessages; }
    uint32_t m_uiIds = 0;
    int m_nMessages = 0;
};

CBenchApp& App()
{
    static CBenchApp s_app;
    return s_app;
}

struct SGraphShape
{
    int m_anCounts[3];
};

// Children per parent on each level: 1110, 10420 and 51050 nodes with the root.
constexpr SGraphShape kShapes[] = {{{10, 10, 10}}, {{20, 20, 25}}, {{25, 40, 50}}};

// Rounds of stand-in mesh work per node.
constexpr int kGeometryWork = 2000;

// Seconds of one compute at one thread, per shape, for the speed-up.
std::map<int, double>& SingleThreadSeconds()
{
    static std::map<int, double> s_map;
    return s_map;
}

void BM_ComputeModel(benchmark::State& state)
{
    const int nShape = static_cast<int>(state.range(0));
    const int nThreads = static_cast<int>(state.range(1));
    const SGraphShape& shape = kShapes[nShape];
    App();
    CModelTestNode::s_nGeometryWork = kGeometryWork;
    omp_set_num_threads(nThreads);

    size_t uiNodes = 0;
    double dSeconds = 0.0;
    for (auto _ : state)
    {
        CTreeModel model;
        InstallModelTestKinds(model);
        CGenerator* pParent = model.FindTreeGenerator();
        const float afLengths[3] = {5.0f, 2.0f, 0.5f};
        for (int i = 0; i < 3; ++i)
            pParent = AddTestGenerator(model, pParent, shape.m_anCounts[i], afLengths[i]);

        const auto start = std::chrono::steady_clock::now();
        model.Compute();
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(d);
        dSeconds += d;
        uiNodes = 0;
        for (const CGenerator* pGenerator : model.GetGenerators())
            uiNodes += pGenerator->m_vNodes.size();
    }
    const double dPerCompute = dSeconds / static_cast<double>(state.iterations());
    if (nThreads == 1)
        SingleThreadSeconds()[nShape] = dPerCompute;
    state.counters["nodes"] = static_cast<double>(uiNodes);
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(uiNodes) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    auto it = SingleThreadSeconds().find(nShape);
    if (it != SingleThreadSeconds().end() && dPerCompute > 0.0)
        state.counters["speed-up"] = it->second / dPerCompute;
}

void ThreadCounts(benchmark::internal::Benchmark* pBenchmark)
{
    const int nAll = omp_get_num_procs();
    for (int nShape = 0; nShape < 3; ++nShape)
    {
        for (int nThreads : {1, 2, 4})
            pBenchmark->Args({nShape, nThreads});
        if (nAll != 1 && nAll != 2 && nAll != 4)
            pBenchmark->Args({nShape, nAll});
    }
}

BENCHMARK(BM_ComputeModel)->Apply(ThreadCounts)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
