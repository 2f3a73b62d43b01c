// Sketch measurement throughput: 1000 finished strokes of 200 points on five levels (200 a
// level, each on a stroke of the level above) measured, sampled against their ancestors and
// summed per level as the sketch pad does on OK. Reports strokes per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "dadedor/generation_editor/SketchStrokes.h"

namespace {

constexpr int kLevels = 5;
constexpr int kPerLevel = 200;
constexpr int kPoints = 200;

// A wavy stroke of kPoints from the parent's point nAttach, leaning by fLean.
SSketchStroke* AddStroke(CSketchStrokes& sketch, SSketchStroke* pParent, int nAttach, float fLean, int nSeed)
{
    auto pStroke = std::make_unique<SSketchStroke>();
    SSketchStroke* p = pStroke.get();
    p->m_pParent = pParent;
    p->m_nLevel = pParent->m_nLevel + 1;
    const int nParentPoints = static_cast<int>(pParent->m_vPoints.size());
    // Clamped to the last segment: a parent of 200 points has segments 0 to 198, so point 199
    // gives 198. A parent with fewer than two points gives 0.
    p->m_nAttachSegment = std::min(nAttach, std::max(nParentPoints - 2, 0));
    // The fraction of the parent's length by point index: segment 100 of 200 points gives 100 /
    // 199, about 0.503.
    p->m_fPosition =
        nParentPoints > 1 ? static_cast<float>(p->m_nAttachSegment) / static_cast<float>(nParentPoints - 1) : 0.0f;
    // The parent needs at least one point, as the index would otherwise be -1 before the cast.
    const SSketchPoint& start = pParent->m_vPoints[static_cast<size_t>(std::min(nAttach, nParentPoints - 1))];
    for (int i = 0; i < kPoints; ++i)
    {
        SSketchPoint point;
        const float t = static_cast<float>(i);
        // The seed shifts the phase of the wave, so strokes with equal lean still differ. It also
        // moves the first point up to 0.3 off the attach point.
        point.x = start.x + t * std::sin(fLean) + 0.3f * std::sin(t * 0.7f + static_cast<float>(nSeed));
        point.y = start.y + t * std::cos(fLean) - 0.002f * t * t;
        point.normalX = 1.0f;
        p->m_vPoints.push_back(point);
    }
    pParent->m_vChildren.push_back(std::move(pStroke));
    // FinishStroke takes no argument and works on the current stroke, so this is set first, after
    // the points are filled in. p stays valid because the move hands over ownership without moving
    // the stroke.
    sketch.m_pCurrentStroke = p;
    sketch.FinishStroke();
    return p;
}

void ClearSamples(SSketchStroke& stroke)
{
    stroke.m_vAncestorSamples.clear();
    for (const std::unique_ptr<SSketchStroke>& pChild : stroke.m_vChildren)
        ClearSamples(*pChild);
}

void BM_MeasureSketch(benchmark::State& state)
{
    CSketchStrokes sketch;
    std::vector<SSketchStroke*> vAbove;
    for (int i = 0; i < kPerLevel; ++i)
        vAbove.push_back(AddStroke(sketch, &sketch.GetRoot(), i % 2, 0.01f * static_cast<float>(i % 7), i));
    for (int nLevel = 2; nLevel <= kLevels; ++nLevel)
    {
        std::vector<SSketchStroke*> vLevel;
        // Stroke i sits on stroke i of the level above, which makes 200 chains five deep. The
        // attach point runs from 20 to 169, inside the 200 points: i = 5 gives 20 + 185 % 150 =
        // 55.
        for (int i = 0; i < kPerLevel; ++i)
            vLevel.push_back(AddStroke(sketch, vAbove[static_cast<size_t>(i)], 20 + (i * 37) % 150,
                                       0.6f + 0.1f * static_cast<float>(i % 5), i));
        vAbove = vLevel;
    }
    for (auto _ : state)
    {
        // Drops the samples of the previous iteration so that each one starts from the same state.
        // This small cost is part of the timing.
        ClearSamples(sketch.GetRoot());
        sketch.MeasureStrokes(&sketch.GetRoot());
        sketch.ComputeAncestorSamples(&sketch.GetRoot());
        float fSum = 0.0f;
        for (int nLevel = 1; nLevel <= kLevels; ++nLevel)
        {
            // A fresh level each time, so sums do not carry over. It is finished only after the
            // whole tree has been gathered into it.
            SSketchLevel level(nLevel);
            sketch.GatherLevel(&sketch.GetRoot(), nLevel, level);
            CSketchStrokes::FinishLevel(level);
            fSum += level.m_afMax[SKETCH_LENGTH];
        }
        benchmark::DoNotOptimize(fSum);
    }
    state.SetItemsProcessed(state.iterations() * kLevels * kPerLevel);
    state.counters["strokes/s"] =
        benchmark::Counter(static_cast<double>(kLevels * kPerLevel), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MeasureSketch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
