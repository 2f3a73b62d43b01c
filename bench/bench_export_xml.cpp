// Raw XML export of sample trees of growing size (about 2k to 90k exported vertices) against
// the OBJ writer on the same finished object tree, so the two read as a ratio; and the
// seven-digit list form of reals against the plain "%g" helper and snprintf. Reports wall time,
// bytes written (and bytes per second), exported vertices per second, and values per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchApp.h"
#include "bench/support/ExportBenchModels.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/exporters/TreeGeometryOBJExporter.h"
#include "dadedor/exporters/TreeGeometryRawExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumNumberText.h"

namespace {

// The finished geometry of a shape, built once per process and shared by both formats; null
// when the model could not be built.
CTreeGeometry* GeometryOf(int64_t nShape, const std::string& target)
{
    static std::map<int64_t, std::unique_ptr<CTreeGeometry>> s_mapBuilt;
    auto it = s_mapBuilt.find(nShape);
    if (it == s_mapBuilt.end())
    {
        std::unique_ptr<CTreeGeometry> pGeometry;
        if (CTreeDocument* pDocument = ExportShapeDocument(nShape))
        {
            CTreeModel& model = pDocument->GetModel();
            CExportMeshOptions options;
            options.SetFormat(&model, target);
            SExportSettings settings = options.GetSettings();
            settings.m_bIncludeBones = true;
            settings.m_bIncludeBranchSpines = true;
            pGeometry = std::make_unique<CTreeGeometry>(&model, settings);
            model.GatherExportGeometry(*pGeometry);
            pGeometry->CollectMaterials(nullptr);
            // Builds the object tree (and writes the file once).
            if (!pGeometry->Export(target))
                pGeometry.reset();
        }
        it = s_mapBuilt.emplace(nShape, std::move(pGeometry)).first;
    }
    return it->second.get();
}

size_t CountVertices(const SExportObject& object)
{
    size_t uiVertices = object.m_vecVertices.size();
    for (const SExportObject* pChild : object.m_vecChildren)
        uiVertices += CountVertices(*pChild);
    return uiVertices;
}

// range(0): the model; range(1): 0 OBJ writer, 1 raw XML writer. Only the writer is timed.
void BM_WriteModel(benchmark::State& state)
{
    const bool bXml = state.range(1) == 1;
    const SExportFolder folder("xml");
    const std::string target = (folder.m_path / (bXml ? "tree.xml" : "tree.obj")).string();
    CTreeGeometry* pGeometry = GeometryOf(state.range(0), (folder.m_path / "first.xml").string());
    if (pGeometry == nullptr)
    {
        state.SkipWithError(("the model was not built: " + App().m_sErrors).c_str());
        return;
    }
    std::filesystem::remove(folder.m_path / "first.xml");
    CTreeGeometryExporter& exporter = bXml ? static_cast<CTreeGeometryExporter&>(TheRawExporter())
                                           : static_cast<CTreeGeometryExporter&>(TheOBJExporter());
    for (auto _ : state)
    {
        if (!exporter.Export(pGeometry, target))
        {
            state.SkipWithError(("writing failed: " + App().m_sErrors).c_str());
            return;
        }
    }
    const size_t uiVertices = CountVertices(pGeometry->m_RootObject);
    const uintmax_t uiBytes = folder.Bytes();
    state.SetLabel(bXml ? "raw xml" : "obj");
    state.counters["vertices"] = static_cast<double>(uiVertices);
    state.counters["bytes"] = static_cast<double>(uiBytes);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(uiVertices), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(uiBytes) * state.iterations());
}

BENCHMARK(BM_WriteModel)
    ->ArgNames({"model", "xml"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, kExportShapeCount - 1, 1), {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Floats as the exporters meet them: positions, normals, texture coordinates.
const std::vector<float>& Values()
{
    static const std::vector<float> s_values = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-50.0f, 50.0f);
        std::vector<float> values(1 << 16);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = i % 8 == 0 ? 0.0f : spread(random) * (i % 3 == 0 ? 0.001f : 1.0f);
        return values;
    }();
    return s_values;
}

// range(0): 0 seven-digit list form, 1 LumPrintG with 7 digits, 2 snprintf "%.6e".
void BM_FormatReals(benchmark::State& state)
{
    const std::vector<float>& values = Values();
    std::string list;
    list.reserve(values.size() * 16);
    char buffer[32];
    for (auto _ : state)
    {
        list.clear();
        for (float f : values)
        {
            switch (state.range(0))
            {
            case 0: LumAppendSevenDigits(list, static_cast<double>(f)); break;
            case 1: list += LumPrintG(static_cast<double>(f), 7); break;
            default:
                list.append(buffer, static_cast<size_t>(std::snprintf(buffer, sizeof buffer, "%.6e", static_cast<double>(f))));
                break;
            }
            list += ' ';
        }
        benchmark::DoNotOptimize(list.data());
    }
    static const char* const kLabels[] = {"seven-digit form", "LumPrintG 7", "snprintf %.6e"};
    state.SetLabel(kLabels[state.range(0)]);
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(values.size()), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_FormatReals)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
