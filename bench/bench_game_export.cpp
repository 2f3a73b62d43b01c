// The two stages of a game export of several trees that the single export lacks.
// BM_CombineMaterials: four trees of 10 to 1,000 materials each, half of them equivalent across
// the trees, combined into one table: materials/s (the trees' materials walked and combined).
// BM_SharedAtlas: one shared atlas (1024 pixels, every slot) baked for the first 1, 2 and 4 of
// the samples broadleaf_tree, conifer, flowering_shrub and palm: the time of one atlas, and the
// trees' chunks baked per second. The bake needs a display: run under xvfb-run with
// LIBGL_ALWAYS_SOFTWARE=1 (it is skipped without GL).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QDir>
#include <QtWidgets/QApplication>

#include "bench/BenchApp.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/GameMaterials.h"
#include "dadedor/tree_geometry/UnwrapControls.h"
#include "dadedor/tree_geometry/TextureBaker.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"

namespace
{
constexpr size_t kTrees = 4;

// Trees whose libraries hold nMaterials materials each: material i of every tree is the same
// for even i and differs per tree for odd i; one chunk per material.
struct SMaterialTrees
{
    explicit SMaterialTrees(int nMaterials)
    {
        for (size_t t = 0; t < kTrees; ++t)
        {
            m_vecModels.push_back(std::make_unique<CTreeModel>());
            CAssets& assets = m_vecModels.back()->GetAssets();
            m_vecGeometries.push_back(std::make_unique<CTreeGeometry>(m_vecModels.back().get(), SExportSettings()));
            for (int i = 0; i < nMaterials; ++i)
            {
                const int32_t nId = assets.AddMaterial("Material " + std::to_string(i), i + 1);
                SMaterialAsset& material = assets.GetMaterials()[nId];
                material.m_aMaps[0].m_fColorX = static_cast<float>(i) / static_cast<float>(nMaterials);
                if (i % 2 == 1)
                    material.m_aMaps[0].m_fColorY = static_cast<float>(t) / static_cast<float>(kTrees);
                SGeometryChunk chunk;
                chunk.m_nMaterialId = nId;
                m_vecGeometries.back()->m_vecChunks.push_back(chunk);
            }
        }
    }
    std::vector<std::unique_ptr<CTreeModel>> m_vecModels;
    std::vector<std::unique_ptr<CTreeGeometry>> m_vecGeometries;
};

void BM_CombineMaterials(benchmark::State& state)
{
    const int nMaterials = static_cast<int>(state.range(0));
    SMaterialTrees trees(nMaterials);
    std::vector<std::vector<int32_t>> ids;
    for (const auto& pGeometry : trees.m_vecGeometries)
    {
        ids.emplace_back();
        for (const SGeometryChunk& chunk : pGeometry->m_vecChunks)
            ids.back().push_back(chunk.m_nMaterialId);
    }
    size_t uiCombined = 0;
    for (auto _ : state)
    {
        // The walk rewrites the chunks' ids: each round starts from the trees' own.
        state.PauseTiming();
        std::vector<CTreeGeometry*> geometries;
        for (size_t t = 0; t < kTrees; ++t)
        {
            for (size_t i = 0; i < ids[t].size(); ++i)
                trees.m_vecGeometries[t]->m_vecChunks[i].m_nMaterialId = ids[t][i];
            geometries.push_back(trees.m_vecGeometries[t].get());
        }
        state.ResumeTiming();
        SGameMaterialTable table;
        CombineGameMaterials(geometries, false, table);
        uiCombined = table.m_mapCombined.size();
        benchmark::DoNotOptimize(table.m_mapCombined.size());
    }
    state.counters["materials/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTrees * nMaterials,
                                                       benchmark::Counter::kIsRate);
    state.counters["combined"] = static_cast<double>(uiCombined);
}
BENCHMARK(BM_CombineMaterials)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The samples, loaded and computed once.
std::vector<std::unique_ptr<CTreeDocument>>& Samples()
{
    static std::vector<std::unique_ptr<CTreeDocument>> s_samples;
    if (s_samples.empty())
        for (const char* pszName : {"broadleaf_tree.vpm", "conifer.vpm", "flowering_shrub.vpm", "palm.vpm"})
        {
            auto pDocument = std::make_unique<CTreeDocument>();
            if (!pDocument->Load(pszName) || !pDocument->GetModel().Compute())
                break;
            s_samples.push_back(std::move(pDocument));
        }
    return s_samples;
}

void BM_SharedAtlas(benchmark::State& state)
{
    const size_t uiTrees = static_cast<size_t>(state.range(0));
    if (Samples().size() < uiTrees)
    {
        state.SkipWithError("the samples could not be loaded");
        return;
    }
    SExportSettings settings;
    settings.m_bGameExport = true;
    settings.m_bTextureUnwrapUVs = true;
    settings.m_bUseBakedMaterials = true;
    settings.m_bTextureUnwrapSplitMergedMaterials = true;
    SUnwrapOptions options;
    options.m_nSizeIndex = 2;
    size_t uiChunks = 0;
    for (auto _ : state)
    {
        // Gathering and combining are not timed: the atlas alone is.
        state.PauseTiming();
        std::vector<std::unique_ptr<CTreeGeometry>> owned;
        std::vector<CTreeGeometry*> geometries;
        for (size_t i = 0; i < uiTrees; ++i)
        {
            CTreeModel& model = Samples()[i]->GetModel();
            owned.push_back(std::make_unique<CTreeGeometry>(&model, settings));
            model.GatherExportGeometry(*owned.back());
            geometries.push_back(owned.back().get());
        }
        SGameMaterialTable table;
        CombineGameMaterials(geometries, settings.m_bTextureVariations, table);
        uiChunks = 0;
        for (CTreeGeometry* pGeometry : geometries)
        {
            pGeometry->CollectMaterials(&table.m_mapCombined);
            uiChunks += pGeometry->m_vecChunks.size();
        }
        CTreeGeometry atlas(&Samples()[0]->GetModel(), settings);
        atlas.m_mapMaterials = table.m_mapCombined;
        atlas.m_UnwrapOptions = options;
        state.ResumeTiming();
        if (!atlas.BakeTextures("/bench/atlas.tga", &geometries))
        {
            state.SkipWithError(("no bake: " + atlas.m_sBakeError).c_str());
            break;
        }
        state.PauseTiming();
        owned.clear();
        state.ResumeTiming();
    }
    state.counters["chunks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(uiChunks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SharedAtlas)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv)
{
    App();
    // Without a display the combining still runs (the atlases are skipped with their reason).
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InstallTextureBaker();
    // The samples name their textures relative to their own folder.
    QDir::setCurrent(QStringLiteral(SYLVA_SOURCE_DIR "/data/samples"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
