// The cutout editor's triangulation rebuild (default square outline, a 256 x 256 mask and a
// 512 x 512 coverage grid of a disc) at tessellation 0, 0.5 and 1, and the shot tracing of a
// 512 x 512 shot (outline and grid). Items are rebuilds and builds per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dadedor/assets/MeshAsset.h"
#include "dadedor/render_tools/CutoutCard.h"
#include "dadedor/render_tools/CutoutGeometry.h"
#include "lumcommon_source/LumImage.h"

namespace
{
// Packs an n x n disc into one bit per texel, row by row from the lowest bit, with no padding
// between rows. The word count is rounded up, so 512 x 512 needs 8192 words. The loops skip the
// outermost rows and columns, which stay clear.
std::vector<uint32_t> DiscCoverage(int n)
{
    std::vector<uint32_t> words((static_cast<size_t>(n) * n + 31) / 32, 0u);
    for (int y = 1; y + 1 < n; ++y)
        for (int x = 1; x + 1 < n; ++x)
        {
            const float dx = (x + 0.5f) / n - 0.5f, dy = (y + 0.5f) / n - 0.5f;
            // The radius is the square root of 0.2, about 0.447 of the side. With n = 512, texel
            // (1, 1) has index 513, which is bit 1 of word 16.
            if (dx * dx + dy * dy < 0.2f)
                words[(static_cast<size_t>(y) * n + x) / 32] |= 1u << ((y * n + x) % 32);
        }
    return words;
}

void BM_CutoutRebuild(benchmark::State& state)
{
    SMeshAsset mesh;
    mesh.InitDefaultCutouts();
    SCutoutEdit edit;
    ReadCutoutForEditing(mesh.m_vLods[0], edit);
    // The argument is in hundredths, as benchmark arguments are integers: 50 gives 0.5.
    edit.m_fTessellation = static_cast<float>(state.range(0)) / 100.0f;
    edit.m_bImproveFolding = true;
    const std::vector<uint32_t> coverage = DiscCoverage(512);
    SCutoutBackdrop backdrop;
    backdrop.m_bHasMaterial = true;
    // The backdrop holds a bare pointer, so the coverage vector must stay alive and unresized
    // throughout the loop.
    backdrop.m_pCoverage = coverage.data();
    backdrop.m_nCoverageWidth = backdrop.m_nCoverageHeight = 512;
    size_t nTriangles = 0;
    for (auto _ : state)
    {
        // Fresh meshes in every run, so no run starts from an earlier result.
        SCutoutMeshes meshes;
        TriangulateCutout(edit, backdrop, meshes);
        nTriangles = meshes.Result().m_vIndices.size() / 3;
        benchmark::DoNotOptimize(nTriangles);
    }
    state.counters["triangles"] = static_cast<double>(nTriangles);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CutoutRebuild)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_CutoutGeometryBuild(benchmark::State& state)
{
    LumImage image;
    image.Allocate(512, 512, 4);
    unsigned char* p = image.GetPixels();
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
        {
            const float dx = (x - 256.0f) / 200.0f, dy = (y - 200.0f) / 180.0f;
            // The ellipse covers rows 21 to 379 at its centre column, so this bar, 23 pixels wide,
            // only adds to the shape in rows 0 to 20.
            const bool bTrunk = std::fabs(x - 256.0f) < 12.0f && y < 200;
            p[(y * 512 + x) * 4 + 3] = (dx * dx + dy * dy < 1.0f || bTrunk) ? 255 : 0;
        }
    CutoutGeometry geometry;
    geometry.SetImage(&image);
    SCutoutSettings settings;
    // The argument selects the type; the other settings are the same for both, so the two results
    // differ by type alone.
    settings.m_eType = static_cast<int>(state.range(0));
    settings.m_nCorners = 12;
    settings.m_nWidthSteps = settings.m_nHeightSteps = 8;
    for (auto _ : state)
    {
        geometry.Build(settings);
        benchmark::DoNotOptimize(geometry.m_fArea);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CutoutGeometryBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
