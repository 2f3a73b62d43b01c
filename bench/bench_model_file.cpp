// Saving and loading a large model file: the large sample tree with a fan of extra branch
// generators below its trunk, saved gzip-compressed with SmartSave (every save sets it) and read
// back into a fresh document. Reports the time of each and the file size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

class CBenchApp : public LumSysApp
{
public:
    CBenchApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override { guid.m_uiData1 = ++m_uiIds; }
    void OutputMessage(const std::string&) override {}
    std::string MakeRelativePath(const std::string& path) override { return path; }
    std::string MakeAbsolutePath(const std::string& path) override { return path; }
    uint32_t m_uiIds = 0;
};

CBenchApp& App()
{
    static CBenchApp s_app;
    return s_app;
}

// Extra branch generators below the trunk of the large sample.
constexpr int kExtraGenerators = 40;

std::unique_ptr<CTreeDocument> MakeLargeModel()
{
    auto pDoc = std::make_unique<CTreeDocument>();
    SampleModels::BuildSample(*pDoc, SampleModels::GetSampleShapes().back());
    CTreeModel& model = pDoc->GetModel();
    CGenerator* pTrunk = model.GetGenerators().size() > 1 ? model.GetGenerators()[1] : nullptr;
    for (int i = 0; i < kExtraGenerators; ++i)
        SampleModels::AddBranchGenerator(model, pTrunk, 3.0f);
    model.Compute();
    return pDoc;
}

std::string BenchPath()
{
    return (std::filesystem::temp_directory_path() / ("sylva_bench_model_" + std::to_string(::getpid()) + ".vpm"))
        .string();
}

void BM_SaveModel(benchmark::State& state)
{
    App();
    auto pDoc = MakeLargeModel();
    const std::string path = BenchPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(pDoc->Save(path, false, false));
    const double dBytes = static_cast<double>(std::filesystem::file_size(path));
    state.counters["file_bytes"] = dBytes;
    state.counters["generators"] = static_cast<double>(pDoc->GetModel().GetGenerators().size());
    state.SetBytesProcessed(static_cast<int64_t>(dBytes) * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveModel)->Unit(benchmark::kMillisecond);

void BM_LoadModel(benchmark::State& state)
{
    App();
    const std::string path = BenchPath();
    {
        auto pDoc = MakeLargeModel();
        pDoc->Save(path, false, false);
    }
    CTreeDocument reader;
    SampleModels::PrepareModel(reader.GetModel());
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.Load(path));
    const double dBytes = static_cast<double>(std::filesystem::file_size(path));
    state.counters["file_bytes"] = dBytes;
    state.counters["generators"] = static_cast<double>(reader.GetModel().GetGenerators().size());
    state.SetBytesProcessed(static_cast<int64_t>(dBytes) * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
