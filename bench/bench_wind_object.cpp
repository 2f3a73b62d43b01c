// The wind object's per-frame cost and the processor wind of the animated export:
// wind-state fills per second per wind type, and wind-evaluated export vertices per second
// for the legacy and the VFX evaluation on 1 and N threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <memory>
#include <vector>

#include "bench/BenchApp.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/wind/WindEvaluation.h"
#include "runtime_core/WindStateMgr.h"

namespace {

// One fill of the model's wind state for the algorithm and style (the per-frame refill).
void BM_FanFillWindState(benchmark::State& state)
{
    App();
    CTreeModel model;
    CFan& fan = *model.GetFan();
    fan.m_pAlgorithm->SetInt(static_cast<int>(state.range(0)));
    fan.m_pStyle->SetInt(CFan::STYLE_BEST);
    fan.Refresh();
    CWindStateMgr& wind = model.GetWindState();
    // The state and the refreshed fan are set up once, outside the timing, so each iteration
    // measures only a refill of a state that is already in place.
    for (auto _ : state)
    {
        fan.FillWindState(wind);
        // Without this use of the block the optimiser could drop work whose result nobody reads.
        benchmark::DoNotOptimize(wind.GetRuntimeBlock());
    }
    state.SetItemsProcessed(state.iterations());
    // The type is read back after the fills, so the label shows the wind type number that the
    // algorithm led to, not the algorithm passed in.
    state.SetLabel(std::to_string(wind.GetType()));
}
BENCHMARK(BM_FanFillWindState)
    ->Arg(CFan::ALGORITHM_UE4)
    ->Arg(CFan::ALGORITHM_SDK)
    ->Arg(CFan::ALGORITHM_VFX)
    ->Arg(CFan::ALGORITHM_LUMBERYARD);

// A mixed set of export vertices: branches, fronds and leaves of both groups.
std::vector<SWindVertex> MakeVertices(int nCount)
{
    // Everything below depends only on the index, so each run evaluates the same vertices. A count
    // of zero gives an empty set, as the loop that divides by nCount is never entered.
    std::vector<SWindVertex> v(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i)
    {
        SWindVertex& w = v[static_cast<size_t>(i)];
        const float t = static_cast<float>(i) / static_cast<float>(nCount);
        // The kinds cycle through 1 to 6: vertex 0 gets 1, vertex 5 gets 6 and vertex 6 gets 1
        // again. Neighbouring vertices therefore differ in kind, and any block of six has one of
        // each.
        w.m_nKind = 1 + i % 6;
        w.m_vAnchor = {t * 3.0f, 1.0f - t, 10.0f * t};
        // The fixed part of the offset, 0.2 and 0.3, keeps the position away from its anchor at
        // every t.
        w.m_vPosition = w.m_vAnchor + LumVector3{0.2f, 0.1f * t, 0.3f};
        w.m_vNormal = {0, 0, 1};
        w.m_vBinormal = {1, 0, 0};
        w.m_vTangent = {0, 1, 0};
        w.m_afTexCoords[0] = t;
        w.m_afTexCoords[1] = 1.0f - t;
        w.m_afWind[0] = 500.25f + t;
        // A packed vector takes a single float slot, so a whole direction fits in one of the wind
        // values.
        w.m_afWind[1] = EncodePackedVector({0, 1, 0});
        w.m_afWind[2] = 300.5f;
        w.m_afWind[3] = EncodePackedVector({1, 0, 0});
        // Slots 4 to 7 share one direction that turns slowly with t. Its second component is 1
        // before normalising, so the length is never zero.
        for (int k = 4; k < 8; ++k)
            w.m_afWind[k] = EncodePackedVector(LumVector3{t, 1.0f, 0.5f}.Normalized());
        for (int k = 8; k < 12; ++k)
            w.m_afWind[k] = 2.0f + t;
        w.m_afWind[12] = 0.5f;
        w.m_afWind[13] = EncodePackedVector(LumVector3{0, 1, 1}.Normalized());
        w.m_afWind[15] = 0.3f;
    }
    return v;
}

// A state of the type after a short animated run, so that its runtime block is live.
std::unique_ptr<CWindStateMgr> LiveState(int nAlgorithm)
{
    App();
    CTreeModel model;
    CFan& fan = *model.GetFan();
    fan.m_pAlgorithm->SetInt(nAlgorithm);
    fan.m_pStyle->SetInt(CFan::STYLE_BEST);
    fan.m_pEnabled->SetBool(true);
    fan.Refresh();
    // The model is local to this function and its wind state goes with it, so the caller gets a
    // state of its own on the heap.
    auto pState = std::make_unique<CWindStateMgr>(model.GetWindState());
    // A fixed random value, set before the run, makes the simulated wind and thus the measured
    // input the same each time.
    pState->m_uRandom = 1u;
    pState->SetStrengthImmediate(0.6f);
    // From 0 to 2 in steps of 1/30 is about 60 steps. The strength is set beforehand so that the
    // whole run works with 0.6.
    pState->Simulate(0.0f, 2.0f, 1.0f / 30.0f);
    return pState;
}

constexpr int kVertexCount = 20000;

// Argument 1 means one thread and 0 stands for as many as OpenMP allows. The state, the runtime
// values and the vertices are prepared before the loop, so only the evaluation is timed.
void BM_ExportWindLegacy(benchmark::State& state)
{
    const int nThreads = state.range(0) == 0 ? omp_get_max_threads() : 1;
    const std::unique_ptr<CWindStateMgr> pState = LiveState(CFan::ALGORITHM_UE4);
    SWindRuntimeLegacy runtime;
    // The block comes as bare floats without a length. The algorithm given to LiveState must
    // therefore match the runtime struct whose kFloatCount bounds this copy; change both together.
    for (int i = 0; i < SWindRuntimeLegacy::kFloatCount; ++i)
        runtime.m_afValues[i] = pState->GetRuntimeBlock()[i];
    // An array cannot be initialised from another array, so it is bound by reference, which also
    // keeps its length in the type.
    const bool(&abOptions)[kWindOptionCount] = pState->GetLegacyConfig().m_abOptions;
    const std::vector<SWindVertex> vVertices = MakeVertices(kVertexCount);
    std::vector<LumVector3> vOut(vVertices.size());
    // The output is sized before the parallel loop and iteration i writes only slot i, so the
    // threads need no lock. The static schedule deals out equal blocks, 5000 vertices each on 4
    // threads.
    for (auto _ : state)
    {
#pragma omp parallel for schedule(static) num_threads(nThreads)
        for (int i = 0; i < kVertexCount; ++i)
            vOut[static_cast<size_t>(i)] = EvaluateLegacyWind(runtime, abOptions, {}, vVertices[static_cast<size_t>(i)]).m_vPosition;
        benchmark::DoNotOptimize(vOut.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
    state.SetLabel(std::to_string(nThreads) + " threads");
}
// Real time is needed because the processor time measured by default is that of the main thread,
// which leaves out the work of the other OpenMP threads.
BENCHMARK(BM_ExportWindLegacy)->Arg(1)->Arg(0)->UseRealTime();

// Works as the legacy benchmark does, with a second argument that selects the noise: 0 for
// simplex, anything else for the fast value noise.
void BM_ExportWindVfx(benchmark::State& state)
{
    const int nThreads = state.range(0) == 0 ? omp_get_max_threads() : 1;
    const std::unique_ptr<CWindStateMgr> pState = LiveState(CFan::ALGORITHM_VFX);
    SWindRuntimeVfx runtime;
    for (int i = 0; i < SWindRuntimeVfx::kFloatCount; ++i)
        runtime.m_afValues[i] = pState->GetRuntimeBlock()[i];
    SWindVfxOptions options;
    options.m_bFastNoise = state.range(1) != 0;
    const std::vector<SWindVertex> vVertices = MakeVertices(kVertexCount);
    // This keeps the whole result of each vertex, whereas the other two evaluations store only its
    // position, so more memory is written per vertex here.
    std::vector<SWindResult> vOut(vVertices.size());
    // A dynamic schedule with a chunk of 1 hands out the vertices one at a time, so the figures
    // include 20,000 hand-outs per iteration, which the static loops do not have.
    for (auto _ : state)
    {
#pragma omp parallel for schedule(dynamic, 1) num_threads(nThreads)
        for (int i = 0; i < kVertexCount; ++i)
            vOut[static_cast<size_t>(i)] = EvaluateVfxWind(runtime, options, {}, vVertices[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(vOut.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
    state.SetLabel(std::to_string(nThreads) + (options.m_bFastNoise ? " threads, value noise" : " threads, simplex noise"));
}
// Each pair is threads, then noise: both thread settings with simplex noise first, then both with
// value noise.
BENCHMARK(BM_ExportWindVfx)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->UseRealTime();

// Same scheme as the legacy benchmark, but this evaluation takes no option flags, only the runtime
// values.
void BM_ExportWindLumberyard(benchmark::State& state)
{
    const int nThreads = state.range(0) == 0 ? omp_get_max_threads() : 1;
    const std::unique_ptr<CWindStateMgr> pState = LiveState(CFan::ALGORITHM_LUMBERYARD);
    SWindRuntimeLumberyard runtime;
    for (int i = 0; i < SWindRuntimeLumberyard::kFloatCount; ++i)
        runtime.m_afValues[i] = pState->GetRuntimeBlock()[i];
    const std::vector<SWindVertex> vVertices = MakeVertices(kVertexCount);
    std::vector<LumVector3> vOut(vVertices.size());
    for (auto _ : state)
    {
#pragma omp parallel for schedule(static) num_threads(nThreads)
        for (int i = 0; i < kVertexCount; ++i)
            vOut[static_cast<size_t>(i)] = EvaluateLumberyardWind(runtime, {}, vVertices[static_cast<size_t>(i)]).m_vPosition;
        benchmark::DoNotOptimize(vOut.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
    state.SetLabel(std::to_string(nThreads) + " threads");
}
BENCHMARK(BM_ExportWindLumberyard)->Arg(1)->Arg(0)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
