// Atlas layout and texture baking. BM_Layout lays out 10 to 1,000 rectangles of random
// proportions and sizes: layouts/s, and the packing efficiency (summed item area over the atlas
// area). BM_Bake renders a geometry of eight square parts into an atlas of 1024 and of 4096
// pixels through the program's GL baker (every slot, read back and saved): bakes/s. The bake
// needs a display: run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1 (it is skipped without GL).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <QtWidgets/QApplication>

#include "bench/BenchApp.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/tree_geometry/AtlasLayout.h"
#include "dadedor/tree_geometry/TextureBaker.h"
#include "dadedor/tree_geometry/TreeGeometry.h"

namespace
{
// The classic generator, so that every run lays out the same rectangles.
struct SRandom
{
    uint32_t m_uState = 1;
    float Next()
    {
        m_uState = m_uState * 214013u + 2531011u;
        return static_cast<float>((m_uState >> 16) & 0x7FFF) / 32767.0f;
    }
};

void BM_Layout(benchmark::State& state)
{
    const int nCount = static_cast<int>(state.range(0));
    SRandom random;
    std::vector<SBakeGroup> items(static_cast<size_t>(nCount));
    for (SBakeGroup& item : items)
    {
        const float fSide = 10.0f + 90.0f * random.Next();
        const float fAspect = 0.25f + 3.75f * random.Next();
        item.m_fWidth = fSide * fAspect;
        item.m_fHeight = fSide;
    }
    double dEfficiency = 0.0;
    for (auto _ : state)
    {
        std::vector<SBakeGroup> work = items;
        std::vector<SBakeGroup*> groups;
        for (SBakeGroup& item : work)
            groups.push_back(&item);
        float afFraction[2] = {1.0f, 1.0f};
        LayoutAtlasGroups(groups, false, afFraction);
        double dArea = 0.0;
        for (const SBakeGroup& item : work)
            dArea += static_cast<double>(item.m_fPlaceWidth) * item.m_fPlaceHeight;
        dEfficiency = dArea;
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["layouts/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["efficiency"] = dEfficiency;
}
BENCHMARK(BM_Layout)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Eight unit squares with texture coordinates over [0, 1], each its own bake group.
struct SBakeScene
{
    SBakeScene()
    {
        for (int i = 0; i < 8; ++i)
        {
            auto pSkin = std::make_unique<CNodeSkin>();
            pSkin->ReserveVertices(4);
            const float afU[4] = {0, 1, 1, 0}, afV[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k)
            {
                pSkin->m_pVertices[k] = CSkinVertex();
                pSkin->m_pVertices[k].m_vPosition = {afU[k] * (1.0f + static_cast<float>(i)), afV[k], 0.0f};
                pSkin->m_pVertices[k].m_afTexCoords[0] = afU[k];
                pSkin->m_pVertices[k].m_afTexCoords[1] = afV[k];
                pSkin->m_pSideRecords[k] = CSkinSideRecord();
            }
            pSkin->ReserveIndices(6);
            const uint32_t auiIndices[6] = {0, 1, 2, 0, 2, 3};
            std::copy(auiIndices, auiIndices + 6, pSkin->m_pIndices);
            pSkin->m_uiNumIndices = 6;
            m_vecSkins.push_back(std::move(pSkin));
        }
    }
    std::vector<std::unique_ptr<CNodeSkin>> m_vecSkins;
};

void BM_Bake(benchmark::State& state)
{
    static SBakeScene s_scene;
    const int nSizeIndex = state.range(0) == 4096 ? 0 : 2;
    SExportSettings settings;
    settings.m_bTextureUnwrapUVs = true;
    for (auto _ : state)
    {
        CTreeGeometry geometry(nullptr, settings);
        geometry.m_UnwrapOptions.m_nSizeIndex = nSizeIndex;
        for (size_t i = 0; i < s_scene.m_vecSkins.size(); ++i)
        {
            SGeometryChunk chunk;
            chunk.m_pMesh = s_scene.m_vecSkins[i].get();
            chunk.m_eGeometryType = kExportBranch;
            chunk.m_nMaterialId = static_cast<int32_t>(i) + 1;
            geometry.AddChunk(chunk);
            geometry.m_mapMaterials[chunk.m_nMaterialId].m_nID = chunk.m_nMaterialId;
        }
        if (!geometry.BakeTextures("/bench/atlas.obj"))
        {
            state.SkipWithError(("no bake: " + geometry.m_sBakeError).c_str());
            break;
        }
    }
    state.counters["bakes/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Bake)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv)
{
    App();
    // Without a display the layouts still run (the bakes are skipped with their reason).
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InstallTextureBaker();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
