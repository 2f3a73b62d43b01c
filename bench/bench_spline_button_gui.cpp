// Curve-button miniatures built per second for the two usual button sizes (the property bar's
// 150 x 20 and a large 300 x 40), plain and dashed. A build samples the curve once per
// supersampled column, draws the antialiased line at four times the size and scales it down;
// the larger button has four times the pixels, so its rate shows how the build scales.
// It paints into images only and needs no display.
#include <benchmark/benchmark.h>

#include "dadedor/property_ui/SplineMiniature.h"
#include "lumcommon_source/LumBezierSpline.h"

namespace {

void BM_SplineMiniature(benchmark::State& state)
{
    LumBezierSpline curve;
    curve.SetPreset(11);  // "Bell": answered from its table
    curve.SampleValue(0.5f);
    SSplineMiniatureStyle style;
    style.m_background = QColor(239, 239, 239);
    style.m_bDashed = state.range(2) != 0;
    // The inner rectangle of a button at display scale 1 (inset 1 on every side).
    const int nWidth = static_cast<int>(state.range(0)) - 2, nHeight = static_cast<int>(state.range(1)) - 2;
    for (auto _ : state)
    {
        QImage image = BuildSplineMiniature(curve, nWidth, nHeight, style);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("miniatures");
}
BENCHMARK(BM_SplineMiniature)
    ->ArgNames({"w", "h", "dashed"})
    ->Args({150, 20, 0})
    ->Args({300, 40, 0})
    ->Args({150, 20, 1})
    ->Args({300, 40, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
