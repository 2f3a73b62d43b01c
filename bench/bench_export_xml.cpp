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
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/exporters/TreeGeometryOBJExporter.h"
#include "dadedor/exporters/TreeGeometryRawExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumNumberText.h"

namespace {

// The shapes of the OBJ export benchmark, smallest first.
const SampleModels::SSampleShape kShapes[] = {
    {"export_1", 1.0f, {4.0f, 3.0f}, 1.5f, 30.0f, 1},
    {"export_2", 1.0f, {10.0f, 6.0f}, 1.5f, 30.0f, 1},
    {"export_3", 1.0f, {10.0f, 6.0f, 4.0f}, 1.5f, 30.0f, 1},
    {"export_4", 1.0f, {14.0f, 10.0f, 6.0f}, 1.5f, 30.0f, 1},
    {"export_5", 1.0f, {20.0f, 12.0f, 8.0f}, 1.5f, 30.0f, 1},
};
constexpr int kShapeCount = static_cast<int>(sizeof kShapes / sizeof kShapes[0]);

// The finished geometry of a shape, built once per process and shared by both formats; null
// when the model could not be built.
CTreeGeometry* GeometryOf(int64_t nShape, const std::string& target)
{
    App();
    struct SBuilt
    {
        std::unique_ptr<CTreeDocument> m_pDocument;
        std::unique_ptr<CTreeGeometry> m_pGeometry;
    };
    static std::map<int64_t, SBuilt> s_mapBuilt;
    auto it = s_mapBuilt.find(nShape);
    if (it == s_mapBuilt.end())
    {
        SBuilt built;
        built.m_pDocument = std::make_unique<CTreeDocument>();
        if (SampleModels::BuildSample(*built.m_pDocument, kShapes[nShape]))
        {
            CTreeModel& model = built.m_pDocument->GetModel();
            CExportMeshOptions options;
            options.SetFormat(&model, target);
            SExportSettings settings = options.GetSettings();
            settings.m_bIncludeBones = true;
            settings.m_bIncludeBranchSpines = true;
            built.m_pGeometry = std::make_unique<CTreeGeometry>(&model, settings);
            model.GatherExportGeometry(*built.m_pGeometry);
            built.m_pGeometry->CollectMaterials(nullptr);
            // Builds the object tree (and writes the file once).
            if (!built.m_pGeometry->Export(target))
                built.m_pGeometry.reset();
        }
        it = s_mapBuilt.emplace(nShape, std::move(built)).first;
    }
    return it->second.m_pGeometry.get();
}

struct SExportFolder
{
    SExportFolder()
        : m_path(std::filesystem::temp_directory_path() / ("sylva_bench_export_xml_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~SExportFolder() { std::filesystem::remove_all(m_path); }
    uintmax_t Bytes() const
    {
        uintmax_t uiBytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            uiBytes += entry.file_size();
        return uiBytes;
    }
    std::filesystem::path m_path;
};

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
    const SExportFolder folder;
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
    ->ArgsProduct({benchmark::CreateDenseRange(0, kShapeCount - 1, 1), {0, 1}})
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
