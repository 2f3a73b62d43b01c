// OBJ export of sample trees of growing size (about 2k to 90k exported vertices), read against
// the vertex count: the whole export path (options, gathering, materials, object tree and
// files), and the OBJ writer alone on the finished object tree of the same model. Reports the
// wall time (the object tree is built on OpenMP threads), the bytes written (and bytes per
// second) and the exported vertex count of each model; the export path also reports its
// gathering and export stages.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchApp.h"
#include "bench/support/ExportBenchModels.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/exporters/TreeGeometryOBJExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

size_t CountVertices(const SExportObject& object)
{
    size_t uiVertices = object.m_vecVertices.size();
    for (const SExportObject* pChild : object.m_vecChildren)
        uiVertices += CountVertices(*pChild);
    return uiVertices;
}

// Geometry made the way the command-line export makes it: options for the target, gathering
// and materials. Export builds its object tree and writes the files.
std::unique_ptr<CTreeGeometry> GatherGeometry(CTreeModel& model, const std::string& target)
{
    CExportMeshOptions options;
    options.SetFormat(&model, target);
    auto pGeometry = std::make_unique<CTreeGeometry>(&model, options.GetSettings());
    model.GatherExportGeometry(*pGeometry);
    pGeometry->CollectMaterials(nullptr);
    return pGeometry;
}

void SetSizeCounters(benchmark::State& state, size_t uiVertices, uintmax_t uiBytes)
{
    state.counters["vertices"] = static_cast<double>(uiVertices);
    state.counters["bytes"] = static_cast<double>(uiBytes);
    state.counters["bytes/vertex"] = static_cast<double>(uiBytes) / static_cast<double>(uiVertices);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(uiVertices), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(uiBytes) * state.iterations());
}

void BM_ExportModelObj(benchmark::State& state)
{
    CTreeModel* pModel = ExportModelOrSkip(state);
    if (pModel == nullptr)
        return;
    const SExportFolder folder("obj");
    const std::string target = folder.Path("tree.obj");
    size_t uiVertices = 0;
    double dGatherSeconds = 0.0;
    double dExportSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<CTreeGeometry> pGeometry = GatherGeometry(*pModel, target);
        const auto gathered = std::chrono::steady_clock::now();
        if (!pGeometry->Export(target))
        {
            state.SkipWithError(("export failed: " + App().m_sErrors).c_str());
            return;
        }
        const auto exported = std::chrono::steady_clock::now();
        dGatherSeconds += std::chrono::duration<double>(gathered - start).count();
        dExportSeconds += std::chrono::duration<double>(exported - gathered).count();
        uiVertices = CountVertices(pGeometry->m_RootObject);
    }
    if (uiVertices == 0)
    {
        state.SkipWithError("the export wrote no vertices");
        return;
    }
    SetSizeCounters(state, uiVertices, folder.Bytes());
    state.counters["gather_ms"] = benchmark::Counter(1e3 * dGatherSeconds, benchmark::Counter::kAvgIterations);
    state.counters["export_ms"] = benchmark::Counter(1e3 * dExportSeconds, benchmark::Counter::kAvgIterations);
}

// The writer alone: the object tree is built once, then only the files are written.
void BM_WriteModelObj(benchmark::State& state)
{
    CTreeModel* pModel = ExportModelOrSkip(state);
    if (pModel == nullptr)
        return;
    const SExportFolder folder("obj");
    const std::string target = folder.Path("tree.obj");
    std::unique_ptr<CTreeGeometry> pGeometry = GatherGeometry(*pModel, target);
    const size_t uiVertices = pGeometry->Export(target) ? CountVertices(pGeometry->m_RootObject) : 0;
    if (uiVertices == 0)
    {
        state.SkipWithError(("the export wrote no vertices: " + App().m_sErrors).c_str());
        return;
    }
    for (auto _ : state)
    {
        if (!TheOBJExporter().Export(pGeometry.get(), target))
        {
            state.SkipWithError(("writing failed: " + App().m_sErrors).c_str());
            return;
        }
    }
    SetSizeCounters(state, uiVertices, folder.Bytes());
}

void ModelSizes(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->ArgName("model")->DenseRange(0, kExportShapeCount - 1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ExportModelObj)->Apply(ModelSizes);
BENCHMARK(BM_WriteModelObj)->Apply(ModelSizes);

} // namespace

BENCHMARK_MAIN();
