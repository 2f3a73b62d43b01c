// The photo's processor passes at 4096 x 4096 (the largest photo of common drivers): the effect
// chain with bloom (ProcessPhotoPixels after the bright pass and its blur) and BlurRgbF at the
// diameters of the defocus smoothing (2, one Gaussian) and of a large bloom (409.6, five box
// passes), single and double sums. Each runs with one thread and with all of them; MB/s counts
// the bytes of the float photo, and "speedup" the one-thread time over this run's time.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dadedor/render_tools/PhotoEffects.h"

namespace
{
constexpr int kSide = 4096;
constexpr int kPitch = kSide * 3 * static_cast<int>(sizeof(float));

const std::vector<float>& Photo()
{
    static const std::vector<float> s_photo = [] {
        std::vector<float> v(3 * static_cast<size_t>(kSide) * kSide);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> value(0.0f, 2.0f);
        for (float& f : v)
            f = value(random);
        return v;
    }();
    return s_photo;
}

// Seconds per iteration of the one-thread runs, by benchmark name.
std::map<std::string, double>& OneThreadSeconds()
{
    static std::map<std::string, double> s_times;
    return s_times;
}

// Times the body per iteration with 0 (all) or 1 thread and reports MB/s and the speed-up.
template <typename FnBody>
void Run(benchmark::State& state, const std::string& name, FnBody fnBody)
{
    const int nThreads = state.range(0) == 1 ? 1 : omp_get_num_procs();
    omp_set_num_threads(nThreads);
    double dSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        fnBody(state);
        dSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double dPerIteration = dSeconds / static_cast<double>(state.iterations());
    if (nThreads == 1)
        OneThreadSeconds()[name] = dPerIteration;
    const auto found = OneThreadSeconds().find(name);
    state.counters["threads"] = nThreads;
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(Photo().size() * sizeof(float)) / (1024.0 * 1024.0),
                                                benchmark::Counter::kIsIterationInvariantRate);
    if (found != OneThreadSeconds().end() && dPerIteration > 0.0)
        state.counters["speedup"] = found->second / dPerIteration;
}

void BM_ProcessPhoto(benchmark::State& state)
{
    SPhotoEffectControls controls;
    controls.m_fBloomBlur = 0.1f;
    controls.m_fSepia = 0.2f;
    const SPhotoEffectParameters params = ComputePhotoEffectParameters(controls, kSide, kSide);
    std::vector<float> bright(Photo().size());
    std::vector<uint8_t> out(3 * static_cast<size_t>(kSide) * kSide);
    Run(state, "process", [&](benchmark::State&) {
        BloomBrightPass(Photo().data(), bright.data(), kSide, kSide, kPitch, params.m_fBloomThreshold);
        BlurRgbF<double>(params.m_fBloomDiameter, bright.data(), kSide, kSide, kPitch, false);
        ProcessPhotoPixels(Photo().data(), kSide, kSide, kPitch, bright.data(), params, true, out.data(), 3 * kSide);
        benchmark::DoNotOptimize(out.data());
    });
}

template <typename TSum>
void BM_BlurRgbF(benchmark::State& state, float fDiameter, const char* pszName)
{
    std::vector<float> image;
    Run(state, pszName, [&](benchmark::State& s) {
        s.PauseTiming();
        image = Photo();
        s.ResumeTiming();
        BlurRgbF<TSum>(fDiameter, image.data(), kSide, kSide, kPitch, false);
        benchmark::DoNotOptimize(image.data());
    });
}
void BM_BlurGaussian(benchmark::State& state)
{
    BM_BlurRgbF<float>(state, 2.0f, "gaussian");
}

void BM_BlurBoxes(benchmark::State& state)
{
    BM_BlurRgbF<double>(state, 409.6f, "box");
}
}  // namespace

BENCHMARK(BM_ProcessPhoto)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_BlurGaussian)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_BlurBoxes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
