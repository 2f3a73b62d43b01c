// Animated wind export: wind frames per second (one frame step and the wind positions of one
// object's points) and the FBX export with PC2 point caches in cache megabytes per second,
// against the point count and the thread count. The wind positions come from the program's
// wind evaluator, so the figures follow it.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchApp.h"
#include "dadedor/exporters/TreeGeometryFBXExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"

namespace {

SExportSettings WindSettings()
{
    SExportSettings settings;
    settings.m_bAnimationWind = true;
    settings.m_fAnimationWindStrength = 0.5f;
    settings.m_fAnimationFPS = 30.0f;
    settings.m_fAnimationLength = 1.0f;
    settings.m_nCacheFBXFormat = 2;
    settings.m_bTextureSkipWriting = true;
    return settings;
}

// One object of n branch points in a strip of quads; VFX wind.
std::unique_ptr<CTreeGeometry> MakeGeometry(int n)
{
    auto pGeometry = std::make_unique<CTreeGeometry>(nullptr, WindSettings());
    CWindStateMgr wind(kWindTypeVfx);
    wind.SetVfxConfig(wind.GetVfxConfig());
    pGeometry->m_WindState = wind;
    SExportObject& root = pGeometry->m_RootObject;
    root.m_sName = "tree";
    root.m_vecVertices.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        SExportVertex& v = root.m_vecVertices[static_cast<size_t>(i)];
        v.m_vecAnchor = {static_cast<float>(i % 2), 0.0f, 0.0f};
        v.m_vecOffset = {0.0f, 0.0f, static_cast<float>(i / 2)};
        v.m_ucGeometryType = kExportBranch;
        root.m_vecPoints.push_back(i);
    }
    std::vector<SExportFace>& faces = root.m_mapFaces[-1];
    for (int q = 0; q + 3 < n; q += 2)
    {
        SExportFace face;
        const int an[4] = {q, q + 1, q + 3, q + 2};
        for (int k = 0; k < 4; ++k)
            face.m_anPoints[k] = face.m_anVertices[k] = an[k];
        faces.push_back(face);
    }
    return pGeometry;
}

void BM_WindFrames(benchmark::State& state)
{
    App();
    const int n = static_cast<int>(state.range(0));
    const int nThreads = static_cast<int>(state.range(1));
    auto pGeometry = MakeGeometry(n);
    std::vector<LumVector3> positions;
    int nUsed = 0;
    pGeometry->BeginAnimation(0.0f, 10.0f);
    for (auto _ : state)
    {
        if (!pGeometry->NextFrame())
            pGeometry->BeginAnimation(0.0f, 0.0f);
        pGeometry->ComputeWindData(1, pGeometry->m_RootObject, nThreads, nUsed, SWindPlacement::Exporters(), positions);
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(state.iterations());  // frames
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindFrames)->ArgsProduct({{1000, 100000}, {1, 2, 4}})->Unit(benchmark::kMicrosecond);

void BM_Pc2Export(benchmark::State& state)
{
    App();
    const int n = static_cast<int>(state.range(0));
    omp_set_num_threads(static_cast<int>(state.range(1)));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sylva_bench_wind_export";
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "tree.fbx").string();
    int64_t nBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pGeometry = MakeGeometry(n);
        state.ResumeTiming();
        if (!TheFBXExporter().Export(pGeometry.get(), target))
        {
            state.SkipWithError("the export failed");
            break;
        }
        nBytes += 32 + 12 * static_cast<int64_t>(n) * 30;
    }
    state.SetBytesProcessed(nBytes);  // PC2 bytes
    std::filesystem::remove_all(folder);
    omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_Pc2Export)->ArgsProduct({{1000, 100000}, {1, 4}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
