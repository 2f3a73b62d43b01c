// Cost of one animated wind frame per wind type, with gusting on: advances per second.
#include <benchmark/benchmark.h>

#include "runtime_core/WindStateMgr.h"

namespace {

void BM_WindAdvance(benchmark::State& state)
{
    const int nType = static_cast<int>(state.range(0));
    CWindStateMgr mgr(nType);
    // Each type has its own setter, and the branch must fit the type the manager was built with.
    // Types not named here, such as kWindTypeLegacyBest, take the legacy one.
    if (nType == kWindTypeSdk)
        mgr.SetSdkConfig(mgr.GetSdkConfig());
    else if (nType == kWindTypeVfx)
        mgr.SetVfxConfig(mgr.GetVfxConfig());
    else if (nType == kWindTypeLumberyard)
        mgr.SetLumberyardConfig(SWindConfigLumberyard());
    else
        mgr.SetLegacyConfig(mgr.GetLegacyConfig());
    // A fixed random value gives the gusts the same course in each run.
    mgr.m_uRandom = 1u;
    mgr.SetGustFrequency(1.0f);
    mgr.SetStrength(0.6f);
    float t = 0.0f;
    for (auto _ : state)
    {
        // The time has to keep growing: Advance gets an absolute time, 1/60 at first, then 2/60
        // and so on.
        t += 1.0f / 60.0f;
        mgr.Advance(t, true);
        benchmark::DoNotOptimize(mgr.GetRuntimeBlock());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindAdvance)->Arg(kWindTypeLegacyBest)->Arg(kWindTypeSdk)->Arg(kWindTypeVfx)->Arg(kWindTypeLumberyard);

// One exported frame copies the whole manager.
void BM_WindCopy(benchmark::State& state)
{
    CWindStateMgr source(kWindTypeVfx);
    source.SetVfxConfig(source.GetVfxConfig());
    // It starts as another type, so only the first assignment changes the type; later ones copy
    // VFX over VFX.
    CWindStateMgr copy(kWindTypeSdk);
    for (auto _ : state)
    {
        copy = source;
        benchmark::DoNotOptimize(copy.GetConfigCommon());
    }
    // Counts the object itself, not memory it may hold elsewhere.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof(CWindStateMgr)));
}
BENCHMARK(BM_WindCopy);

} // namespace

BENCHMARK_MAIN();
