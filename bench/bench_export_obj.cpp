// OBJ export of geometries of growing size: time and bytes written against the vertex count.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "dadedor/exporters/TreeGeometryOBJExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"

namespace
{
// A geometry of one object per 64 x 64 grid of quads, nObjects objects, one material.
std::unique_ptr<CTreeGeometry> MakeGrids(int nObjects)
{
    constexpr int kSide = 64;
    SExportSettings settings;
    settings.m_bTransformSwapYZ = true;
    auto pGeometry = std::make_unique<CTreeGeometry>(nullptr, settings);
    SMaterialAsset& material = pGeometry->m_mapMaterials[1];
    material.m_sName = "Bark";
    material.m_nID = 1;
    for (SMaterialMap& map : material.m_aMaps)
    {
        map.Set(MAP_TEX_ENABLED, false);
        map.m_sTexFilename.clear();
    }
    pGeometry->BuildMaterialNames();
    SExportObject& root = pGeometry->m_RootObject;
    root.m_sName = "grids";
    for (int o = 0; o < nObjects; ++o)
    {
        auto* pObject = new SExportObject;
        pObject->m_sName = "Grid_" + std::to_string(o);
        for (int y = 0; y <= kSide; ++y)
            for (int x = 0; x <= kSide; ++x)
            {
                SExportVertex v;
                v.m_vecAnchor = {static_cast<float>(o), 0.0f, 0.0f};
                v.m_vecOffset = {x * 0.013f, y * 0.017f, 0.001f * static_cast<float>(x * y)};
                v.m_vecNormal = {0.0f, 0.0f, 1.0f};
                v.m_afTexCoords[0] = x / static_cast<float>(kSide);
                v.m_afTexCoords[1] = y / static_cast<float>(kSide);
                pObject->m_vecPoints.push_back(static_cast<int32_t>(pObject->m_vecVertices.size()));
                pObject->m_vecVertices.push_back(v);
            }
        std::vector<SExportFace>& faces = pObject->m_mapFaces[1];
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                SExportFace face;
                const int32_t a = y * (kSide + 1) + x;
                const int32_t corners[4] = {a, a + 1, a + kSide + 2, a + kSide + 1};
                for (int k = 0; k < 4; ++k)
                    face.m_anPoints[k] = face.m_anVertices[k] = corners[k];
                faces.push_back(face);
            }
        root.m_vecChildren.push_back(pObject);
    }
    return pGeometry;
}

void BM_ExportObj(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sylva_bench_export_obj";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "grids.obj").string();
    auto pGeometry = MakeGrids(static_cast<int>(state.range(0)));
    size_t nVertices = 0;
    for (const SExportObject* pObject : pGeometry->m_RootObject.m_vecChildren)
        nVertices += pObject->m_vecVertices.size();
    uintmax_t nBytes = 0;
    for (auto _ : state)
    {
        if (!TheOBJExporter().Export(pGeometry.get(), path))
        {
            state.SkipWithError("export failed");
            break;
        }
        nBytes = std::filesystem::file_size(path);
    }
    state.counters["vertices"] = static_cast<double>(nVertices);
    state.counters["bytes"] = static_cast<double>(nBytes);
    state.counters["bytes_per_vertex"] = static_cast<double>(nBytes) / static_cast<double>(nVertices);
    state.counters["vertices_per_s"] =
        benchmark::Counter(static_cast<double>(nVertices), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ExportObj)->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
