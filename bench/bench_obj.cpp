// Mesh asset loading: a generated OBJ of about a million triangles (a rippled grid with texture
// coordinates and normals) read, paired into quads, oriented, winding-checked, tangent-framed
// and unit-scaled; and the quad pairing alone. Reports triangles per second.
#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "dadedor/assets/MeshLoading.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

class QuietApp : public LumSysApp
{
public:
    QuietApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override { guid.m_uiData1 = ++m_uiIds; }
    uint32_t m_uiIds = 0;
};

// A grid of n x n squares, each given as two triangles: 2 n^2 triangles.
std::string WriteGridObj(const QTemporaryDir& dir, int n)
{
    const std::string path = dir.filePath("grid_" + QString::number(n) + ".obj").toStdString();
    FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile)
        return std::string();
    std::string line;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
        {
            const double z = 0.05 * std::sin(x * 0.2) * std::cos(y * 0.15);
            line = "v " + LumPrintG(x) + " " + LumPrintG(y) + " " + LumPrintG(z) + "\nvt " + LumPrintG(double(x) / n) +
                   " " + LumPrintG(double(y) / n) + "\n";
            std::fwrite(line.data(), 1, line.size(), pFile);
        }
    line = "vn 0 0 1\n";
    std::fwrite(line.data(), 1, line.size(), pFile);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const int a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            const std::string A = std::to_string(a), B = std::to_string(b), C = std::to_string(c), D = std::to_string(d);
            line = "f " + A + "/" + A + "/1 " + B + "/" + B + "/1 " + C + "/" + C + "/1\nf " + A + "/" + A + "/1 " + C +
                   "/" + C + "/1 " + D + "/" + D + "/1\n";
            std::fwrite(line.data(), 1, line.size(), pFile);
        }
    std::fclose(pFile);
    return path;
}

// The generated file, written once per size for all benchmarks of the run.
const std::string& GridObj(int n)
{
    static QTemporaryDir s_dir;
    static std::map<int, std::string> s_files;
    std::string& path = s_files[n];
    if (path.empty())
        path = WriteGridObj(s_dir, n);
    return path;
}

void BM_LoadObj(benchmark::State& state)
{
    static QuietApp s_app;
    const int n = static_cast<int>(state.range(0));
    const std::string& path = GridObj(n);
    size_t nQuads = 0;
    for (auto _ : state)
    {
        SMeshAsset mesh;
        mesh.m_vLods[0].m_sFilename = path;
        mesh.m_bFixWinding = true;
        if (!LoadMeshAsset(mesh, 0))
            state.SkipWithError("the generated OBJ did not load");
        nQuads = mesh.m_vLods[0].m_vQuadIndices.size() / 4;
        benchmark::DoNotOptimize(mesh.m_vLods[0].m_vVertices.data());
    }
    state.SetItemsProcessed(state.iterations() * 2LL * n * n);
    state.counters["quads"] = static_cast<double>(nQuads);
}

void BM_PairQuads(benchmark::State& state)
{
    static QuietApp s_app;
    const int n = static_cast<int>(state.range(0));
    SMeshLod level;
    level.m_sFilename = GridObj(n);
    ReadMeshFile(level, level.m_sFilename);
    for (auto _ : state)
    {
        level.BuildQuadsFromTriangles();
        benchmark::DoNotOptimize(level.m_vQuadIndices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(level.m_vIndices.size() / 3));
}

} // namespace

// 724 x 724 squares: 1,048,352 triangles, loaded once (the run stays short).
BENCHMARK(BM_LoadObj)->Arg(724)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairQuads)->Arg(724)->Iterations(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
