// Alembic writing of sample trees of growing size (about 2k to 90k exported vertices), read
// against the point count: the finished object tree of each model is written as an animated
// archive of 10 frames whose points move every frame (wind-only sampling: positions and
// velocities per frame after the first), once as Ogawa and once as HDF5. Reports frames per
// second, bytes per second (SetBytesProcessed) and the exported point count; compare the two
// formats and the sizes as ratios.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchApp.h"
#include "bench/support/ExportBenchModels.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportFrameSource.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/exporters/TreeGeometryAlembicExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

constexpr int kFrames = 10;

// Ten frames; every point moves up by a millimetre per frame.
class CMovingFrames : public CStaticFrameSource
{
public:
    void BeginAnimation(CTreeGeometry&) override { m_nFrame = -1; }
    bool NextFrame(CTreeGeometry&) override { return ++m_nFrame < kFrames; }
    void ComputePointPositions(const CTreeGeometry& geometry, const SExportObject& object,
                               std::vector<LumVector3>& current, std::vector<LumVector3>* pPrevious) override
    {
        CStaticFrameSource::ComputePointPositions(geometry, object, current, pPrevious);
        for (LumVector3& p : current)
            p.z += 0.001f * static_cast<float>(m_nFrame);
    }

private:
    int m_nFrame = -1;
};

size_t CountPoints(const SExportObject& object)
{
    size_t uiPoints = object.m_vecPoints.size();
    for (const SExportObject* pChild : object.m_vecChildren)
        uiPoints += CountPoints(*pChild);
    return uiPoints;
}

void BM_WriteAlembic(benchmark::State& state, int nFormat)
{
    CTreeModel* pModel = ExportModelOrSkip(state);
    if (pModel == nullptr)
        return;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sylva_bench_export_abc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "tree.abc").string();

    // The object tree is built once (through a first export), then only archives are written.
    CExportMeshOptions options;
    options.SetFormat(pModel, target);
    SExportSettings settings = options.GetSettings();
    settings.m_bAnimationWind = true;
    settings.m_bAnimationVelocities = true;
    settings.m_fAnimationFPS = 30.0f;
    settings.m_nCacheAlembicFormat = nFormat;
    CTreeGeometry geometry(pModel, settings);
    pModel->GatherExportGeometry(geometry);
    geometry.CollectMaterials(nullptr);
    CMovingFrames frames;
    TheAlembicExporter().SetFrameSource(&frames);
    const bool bFirst = geometry.Export(target);
    const size_t uiPoints = bFirst ? CountPoints(geometry.m_RootObject) : 0;
    if (uiPoints == 0)
    {
        TheAlembicExporter().SetFrameSource(nullptr);
        std::filesystem::remove_all(folder);
        state.SkipWithError(("the export wrote no points: " + App().m_sErrors).c_str());
        return;
    }
    uintmax_t uiBytes = 0;
    for (auto _ : state)
    {
        CExportManager::GetInstance()->ResetProgress();
        if (!TheAlembicExporter().Export(&geometry, target))
        {
            state.SkipWithError("writing failed");
            break;
        }
        uiBytes = std::filesystem::file_size(target);
    }
    TheAlembicExporter().SetFrameSource(nullptr);
    std::filesystem::remove_all(folder);
    state.counters["points"] = static_cast<double>(uiPoints);
    state.counters["bytes"] = static_cast<double>(uiBytes);
    state.counters["frames/s"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(uiPoints) * kFrames, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(uiBytes) * state.iterations());
}

void BM_WriteAlembicOgawa(benchmark::State& state)
{
    BM_WriteAlembic(state, 0);
}

void BM_WriteAlembicHdf5(benchmark::State& state)
{
    BM_WriteAlembic(state, 1);
}

void ModelSizes(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->ArgName("model")->DenseRange(0, kExportShapeCount - 1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_WriteAlembicOgawa)->Apply(ModelSizes);
BENCHMARK(BM_WriteAlembicHdf5)->Apply(ModelSizes);

} // namespace

BENCHMARK_MAIN();
