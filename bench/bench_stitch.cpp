// Stitch throughput. BM_StitchPass runs the band stitch of the stitch sample again and again
// (each pass starts from the untouched parent and child meshes) and reports stitch passes per
// second with the share of each stage: location, cuts, loops, band and blend. BM_CutTolerance
// times the cut loop's tolerance on a dense tube, on its grid and by all pairs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/BenchApp.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

// pStitch points into the document's own model, so the two are kept together. It stays null when
// the sample yields no stitch node, and BM_StitchPass tests for that.
struct SStitchSample
{
    CTreeDocument document;
    CStitchNode* pStitch = nullptr;
};

// The sample is built on the first call and shared by later ones. It is allocated with new and not
// deleted, so its address stays valid to the end of the program.
SStitchSample& Sample()
{
    App();
    static SStitchSample* s_p = [] {
        auto* p = new SStitchSample;
        SurfaceSamples::BuildSurfaceSample(p->document, "stitch_band");
        // The scan does not stop at a hit: with several stitch nodes in the model, the last one
        // found is used.
        for (CGenerator* g : p->document.GetModel().GetGenerators())
            for (CNode* n : g->m_vNodes)
                if (auto* s = dynamic_cast<CStitchNode*>(n))
                    p->pStitch = s;
        return p;
    }();
    return *s_p;
}

using Clock = std::chrono::steady_clock;

// Runs the stages of one stitch by hand, in the order in which each uses the results of the one
// before, with a clock reading between them.
void BM_StitchPass(benchmark::State& state)
{
    CStitchNode* s = Sample().pStitch;
    CNode* pParent = s != nullptr ? s->GetParentNode() : nullptr;
    CNode* pSurface = pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
    CNode* pChild = s != nullptr ? s->GetFirstChildNode() : nullptr;
    // A null s needs no test of its own: it leaves pSurface null, and the || then stops before
    // s->HasValidPosition() is reached.
    if (pSurface == nullptr || pChild == nullptr || !s->HasValidPosition())
    {
        state.SkipWithError("the stitch sample has no valid stitch");
        return;
    }
    // Seconds per stage, summed over the passes. The slots follow the order of apszNames below, so
    // a new stage has to be added to both.
    double adStage[5] = {0, 0, 0, 0, 0};
    int64_t nPasses = 0;
    for (auto _ : state)
    {
        // Restoring comes before t0: it is left out of the stage shares but still counts in the
        // time the benchmark library reports per pass.
        pSurface->RestoreSkin();
        pChild->RestoreSkin();
        s->ResetStitch();
        const Clock::time_point t0 = Clock::now();
        s->ValidateLocation(pSurface);
        const Clock::time_point t1 = Clock::now();
        // Preparing the child's band source is counted under "cuts", together with the two cuts.
        s->BuildChildBandSource(pChild);
        s->CutParent(s->m_cLod0, pSurface);
        s->CutChild(s->m_cLod0, pChild);
        const Clock::time_point t2 = Clock::now();
        // Skin 0 goes with the parent's cut points and base plane, skin 2 with the child's and the
        // down plane. Skin 1 is the band, whose vertices are counted at the end.
        s->TraceLoop(s->m_vParentCutPoints, s->m_cLod0.m_acSkins[0], s->m_vParentLoop, s->m_sShape.m_afBasePlane);
        s->TraceLoop(s->m_vChildCutPoints, s->m_cLod0.m_acSkins[2], s->m_vChildLoop, s->m_sShape.m_afDownPlane);
        const Clock::time_point t3 = Clock::now();
        s->CheckVertexCounts();
        s->ComputeBand(s->m_cLod0, pChild);
        s->TriangulateBand(s->m_cLod0);
        s->FixBandSeam(s->m_cLod0);
        const Clock::time_point t4 = Clock::now();
        s->BuildBlendSkin(pSurface);
        s->MapBlendRegion(s->m_cLod0);
        const Clock::time_point t5 = Clock::now();
        const Clock::time_point at[6] = {t0, t1, t2, t3, t4, t5};
        // Stage k lies between stamps k and k + 1, so five stages need six stamps.
        for (int k = 0; k < 5; ++k)
            adStage[k] += std::chrono::duration<double>(at[k + 1] - at[k]).count();
        benchmark::DoNotOptimize(s->m_cBlendSkin.m_uiNumIndices);
        ++nPasses;
    }
    // The shares are taken of the sum of the stages, not of the whole run, so they add up to 1:
    // stages of 2, 3, 1, 3 and 1 ms give 0.2, 0.3, 0.1, 0.3 and 0.1.
    double dTotal = 0.0;
    for (double d : adStage)
        dTotal += d;
    state.SetItemsProcessed(nPasses);
    const char* apszNames[5] = {"location", "cuts", "loops", "band", "blend"};
    for (int k = 0; k < 5; ++k)
        state.counters[apszNames[k]] = dTotal > 0.0 ? adStage[k] / dTotal : 0.0;
    // A plain count from the last pass, not a sum over the passes.
    state.counters["band_vertices"] = s->m_cLod0.m_acSkins[1].m_uiNumVertices;
}
BENCHMARK(BM_StitchPass)->Iterations(300)->Unit(benchmark::kMicrosecond);

// A dense tube cut below the plane: every vertex is a tolerance candidate.
CNodeSkin& DenseTube()
{
    // 64 rings of 64 vertices give 4096 vertices, and 63 x 64 quads of two triangles give 24192
    // indices.
    static CNodeSkin* s_p = [] {
        auto* p = new CNodeSkin;
        std::vector<CSkinVertex> v;
        std::vector<uint32_t> idx;
        const int nSides = 64, nRings = 64;
        for (int r = 0; r < nRings; ++r)
            for (int k = 0; k < nSides; ++k)
            {
                CSkinVertex x;
                const float a = 6.2831853f * static_cast<float>(k) / nSides;
                // The rings run down from z = 0 in steps of 0.05, to -3.15. Neighbours on a ring
                // are about 0.098 apart (2 sin(pi / 64)), so the ring step is the shortest edge.
                x.m_vPosition = {std::cos(a), std::sin(a), -0.05f * static_cast<float>(r)};
                v.push_back(x);
            }
        for (int r = 0; r + 1 < nRings; ++r)
            for (int k = 0; k < nSides; ++k)
            {
                const uint32_t a = static_cast<uint32_t>(r * nSides + k);
                // The modulo closes the tube: for r = 0 and k = 63, a is 63 and b is 0, giving the
                // triangles 63, 0, 64 and 63, 64, 127.
                const uint32_t b = static_cast<uint32_t>(r * nSides + (k + 1) % nSides);
                idx.insert(idx.end(), {a, b, b + nSides, a, b + nSides, a + nSides});
            }
        StitchGeometry::FillSkinFromVectors(*p, v, idx, nullptr);
        return p;
    }();
    return *s_p;
}

const float kPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};

void BM_CutToleranceGrid(benchmark::State& state)
{
    // Fetched before the loop, so building the tube is not timed.
    const CNodeSkin& skin = DenseTube();
    for (auto _ : state)
        benchmark::DoNotOptimize(StitchGeometry::CutTolerance(skin, kPlane));
    state.SetItemsProcessed(state.iterations() * skin.m_uiNumIndices);
}
BENCHMARK(BM_CutToleranceGrid)->Unit(benchmark::kMillisecond);

// The quadratic scan over all pairs of index positions, the reference the grid replaces.
void BM_CutToleranceAllPairs(benchmark::State& state)
{
    const CNodeSkin& skin = DenseTube();
    for (auto _ : state)
    {
        float fBest = 3.0e38f;
        // i and j run over index positions, about 585 million pairs. A vertex shared by several
        // triangles meets itself at distance 0 even when i != j, so the lower bound of 0.001 is
        // needed as well.
        for (uint32_t i = 0; i < skin.m_uiNumIndices; ++i)
            for (uint32_t j = 0; j < skin.m_uiNumIndices; ++j)
            {
                const float d = (skin.m_pVertices[skin.m_pIndices[i]].m_vPosition -
                                 skin.m_pVertices[skin.m_pIndices[j]].m_vPosition)
                                    .Length();
                if (i != j && d > 0.001f && d < fBest)
                    fBest = d;
            }
        benchmark::DoNotOptimize(fBest);
    }
    // Items are index positions here and in the grid benchmark, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * skin.m_uiNumIndices);
}
BENCHMARK(BM_CutToleranceAllPairs)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
