// Zone child placement throughput: a 96 x 96 ground patch (18,432 triangles, heights rolling
// over 0 to 4) with two masks (a low elevation band and a texture-coordinate strip) asks for
// 40,000 children's attach points per run, one child per OpenMP iteration, at 1, 2, 4 and all
// threads; with "Adapt to masks" on (the mask cache's pre-filtered candidates, up to the
// iteration scale's tries) and off (the plain candidates, one try). Reports attach requests and
// points found per second and the speed-up over one thread.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchApp.h"
#include "bench/support/TimedRun.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaskAsset.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/ZoneNode.h"

namespace {

constexpr int kChildren = 40000;

struct SZoneFixture
{
    CAssets assets{nullptr};
    std::vector<int32_t> vMasks;
    SMeshAsset mesh;
};

SZoneFixture& Fixture()
{
    App();
    // The lambda runs once, on the first call. The fixture is never deleted, so it stays valid
    // until the process ends, whatever order other statics are destroyed in.
    static SZoneFixture* s_pFixture = [] {
        auto* p = new SZoneFixture;
        SMaskAsset& low = p->assets.GetMasks()[p->assets.AddMask("Low", -1)];
        low.m_nType = 0;
        low.m_bUseRelative = true;
        low.m_fMinElevation = 0.0f;
        low.m_fMaxElevation = 0.4f;
        low.m_fFuzziness = 0.05f;
        // The id is copied out before the second AddMask, because adding a mask may move the
        // stored ones and leave this reference dangling.
        const int32_t nLow = low.m_nID;
        SMaskAsset& strip = p->assets.GetMasks()[p->assets.AddMask("Strip", -1)];
        strip.m_nType = 1;
        strip.m_fMinU = 0.2f;
        strip.m_fMaxU = 0.8f;
        p->vMasks = {nLow, strip.m_nID};
        const int n = 96;
        // Every level of detail gets the same patch: 97 x 97 = 9409 vertices and 96 x 96 x 2 =
        // 18,432 triangles.
        for (SMeshLod& lod : p->mesh.m_vLods)
        {
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                {
                    SMeshVertex v;
                    // Centres the patch on the origin: i = 0 gives -20 and i = 96 gives 20.
                    const float x = 40.0f * (static_cast<float>(i) / n - 0.5f);
                    const float y = 40.0f * (static_cast<float>(j) / n - 0.5f);
                    v.m_afPosition[0] = x;
                    v.m_afPosition[1] = y;
                    // The product of sine and cosine lies within -1 and 1, which keeps the height
                    // between 0 and 4.
                    v.m_afPosition[2] = 2.0f + std::sin(0.3f * x) * std::cos(0.2f * y) * 2.0f;
                    v.m_afNormal[2] = 1.0f;
                    v.m_afTexcoord[0] = static_cast<float>(i) / n;
                    v.m_afTexcoord[1] = static_cast<float>(j) / n;
                    lod.m_vVertices.push_back(v);
                }
            for (uint32_t j = 0; j < static_cast<uint32_t>(n); ++j)
                for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i)
                {
                    // The corners of one cell in a row-major grid of 97 vertices per row. For i =
                    // 0, j = 1 they are a = 97, b = 98, c = 195 and d = 194; both triangles share
                    // the diagonal from a to c.
                    const uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
                    lod.m_vIndices.insert(lod.m_vIndices.end(), {a, b, c, a, c, d});
                }
        }
        return p;
    }();
    return *s_pFixture;
}

std::unique_ptr<CZoneNode> MakeZone(bool bAdapt)
{
    auto pZone = std::make_unique<CZoneNode>();
    pZone->RegisterProperties();
    const PropertyRecordTable& records = pZone->GetPropertyRecords();
    // The defaults are copied as raw bits, whatever the type of the value, and rely on the records
    // standing in ZoneValue order. The settings below must follow this loop, or it would overwrite
    // them.
    for (int i = 0; i < ZoneValue::COUNT; ++i)
        pZone->m_aValues[i].m_uiValue = records[static_cast<size_t>(i)].m_defaultValue.m_uiBits;
    pZone->m_aValues[ZoneValue::ADAPT_TO_MASKS].SetRawInt(bAdapt ? 1 : 0);
    pZone->m_aValues[ZoneValue::AREA_INFLUENCE].SetRawInt(1);
    pZone->m_aValues[ZoneValue::SURFACE_ADHESION].SetRawFloat(0.5f);
    pZone->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
    pZone->BuildZoneMesh(&Fixture().mesh, false);
    return pZone;
}

void BM_ZoneAttachPoints(benchmark::State& state)
{
    // One single-thread time for each setting of the masks switch, kept between benchmark runs, so
    // that a speed-up is never taken against the other setting.
    static double s_adSingle[2] = {0.0, 0.0};
    const bool bAdapt = state.range(1) != 0;
    SZoneFixture& fixture = Fixture();
    // Building the zone mesh happens here, outside the timed work; all threads then share this one
    // zone.
    std::unique_ptr<CZoneNode> pZone = MakeZone(bAdapt);
    std::atomic<int64_t> found{0};
    const int64_t nRuns = RunTimed(state, s_adSingle[bAdapt ? 1 : 0], [&] {
#pragma omp parallel for schedule(dynamic, 256)
        // Chunks of 256 split the 40,000 children into 157 pieces, the last one shorter. The point
        // and the frame are local to the iteration, so the threads share only the counter.
        for (int i = 0; i < kChildren; ++i)
        {
            LumVector3 P;
            LumMatrix3 F;
            // Both values lie in 0 to below 1. As 997 and 641 are different primes, a pair comes
            // back only after 997 x 641 = 639,077 children, so no two of the 40,000 ask for the
            // same place.
            const float a = static_cast<float>(i % 997) / 997.0f, b = static_cast<float>(i % 641) / 641.0f;
            if (pZone->FindMeshAttachPoint(a, b, P, F, static_cast<uint32_t>(i), fixture.vMasks, &fixture.assets))
                found.fetch_add(1, std::memory_order_relaxed);
        }
    });
    const int64_t nFound = found.load();
    state.SetItemsProcessed(nRuns * kChildren);
    state.counters["found/s"] = benchmark::Counter(static_cast<double>(nFound), benchmark::Counter::kIsRate);
    // The counter adds up over all runs, so the share divides by the requests of all runs. The
    // test avoids a division by zero when nothing ran.
    state.counters["found"] = nRuns > 0 ? static_cast<double>(nFound) / static_cast<double>(nRuns * kChildren) : 0.0;
}

}  // namespace

// The second argument, shown as cache, is the switch for adapting to masks.
BENCHMARK(BM_ZoneAttachPoints)
    ->ArgNames({"threads", "cache"})
    ->Args({1, 1})->Args({2, 1})->Args({4, 1})->Args({omp_get_num_procs(), 1})
    ->Args({1, 0})->Args({2, 0})->Args({4, 0})->Args({omp_get_num_procs(), 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
