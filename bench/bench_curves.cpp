// Profile-curve throughput: table evaluations, random picks and cached distributions per
// second on one shared curve, at 1 thread and at every hardware thread. Evaluating a built
// table takes no lock, so the steady state should scale with the thread count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

#include "lumcommon_source/LumBezierSpline.h"

namespace {

const LumBezierSpline& SharedCurve()
{
    static const LumBezierSpline s_curve = [] {
        LumBezierSpline curve;
        curve.SetPreset(11);  // "Bell": a general curve, answered from its table
        curve.SampleValue(0.5f);
        curve.UpdateTotal();
        return curve;
    }();
    return s_curve;
}

int ThreadCount()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void BM_SampleValue(benchmark::State& state)
{
    const LumBezierSpline& curve = SharedCurve();
    float t = 0.001f * static_cast<float>(state.thread_index());
    float fSum = 0.0f;
    for (auto _ : state)
    {
        fSum += curve.SampleValue(t);
        t += 0.000731f;
        if (t > 1.0f)
            t -= 1.0f;
    }
    benchmark::DoNotOptimize(fSum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleValue)->Threads(1)->Threads(ThreadCount())->UseRealTime();

void BM_RandomPick(benchmark::State& state)
{
    const LumBezierSpline& curve = SharedCurve();
    SRandomPosition position = static_cast<SRandomPosition>(state.thread_index());
    LumVector2 pick;
    for (auto _ : state)
        benchmark::DoNotOptimize(curve.RandomPick(position, pick));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomPick)->Threads(1)->Threads(ThreadCount())->UseRealTime();

void BM_CachedDistribution(benchmark::State& state)
{
    const LumBezierSpline& curve = SharedCurve();
    std::vector<float> list;
    for (auto _ : state)
    {
        curve.GetDistribution(8, list, nullptr, false);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedDistribution)->Threads(1)->Threads(ThreadCount())->UseRealTime();

// First evaluation of a fresh curve: the table build.
void BM_BuildTable(benchmark::State& state)
{
    for (auto _ : state)
    {
        LumBezierSpline curve;
        curve.SetPreset(11);
        benchmark::DoNotOptimize(curve.SampleValue(0.5f));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildTable);

} // namespace

BENCHMARK_MAIN();
