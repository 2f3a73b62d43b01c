// Triangle octree against a scan of every triangle: nearest-triangle and nearest-ray-hit
// queries on random triangle soups of 10k and 100k triangles, and the octree build itself.
// Reports queries (or triangles built) per second; compare brute force and octree at one size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/Octree.h"

namespace {

// Times linear and octree searches in pairs on the same cached CNodeSkin. A query case first gets
// its skin from Soup, which builds it on the first request for that size, then draws 256 queries,
// all before the timed loop. BM_OctreeBuild rebuilds the tree of that shared skin. All random
// input comes from this one fixed-seed state, which is never reset, so the cases that ran earlier
// decide the values later ones draw.
uint32_t g_uiRandom = 12345;
// The state wraps modulo 2^32. Its upper 24 bits fit a float exactly, and dividing by 2^24 gives a
// fraction below 1: upper bits of 8388608 give 0.5, so Uniform(-1, 1) returns 0.
float Uniform(float lo, float hi)
{
    g_uiRandom = g_uiRandom * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(g_uiRandom >> 8) * (1.0f / 16777216.0f);
}
LumVector3 Point(float e) { return {Uniform(-e, e), Uniform(-e, e), Uniform(-e, e)}; }

// A soup of small triangles in [-1, 1]^3, built once per size.
CNodeSkin& Soup(uint32_t uiTriangles)
{
    // Map entries stay put when another size is added, so references returned earlier remain
    // valid.
    static std::map<uint32_t, std::unique_ptr<CNodeSkin>> s_skins;
    std::unique_ptr<CNodeSkin>& pSkin = s_skins[uiTriangles];
    if (!pSkin)
    {
        pSkin = std::make_unique<CNodeSkin>();
        // The loop below writes by index through the skin's pointers, so room for three unshared
        // corners per triangle must exist first.
        pSkin->ReserveVertices(3 * uiTriangles);
        pSkin->ReserveIndices(3 * uiTriangles);
        // The size shrinks with the cube root of the count, which keeps the crowding alike at both
        // sizes: about 0.093 for 10,000 triangles and 0.043 for 100,000.
        const float fSize = 2.0f / std::cbrt(float(uiTriangles));
        for (uint32_t t = 0; t < uiTriangles; ++t)
        {
            const LumVector3 c = Point(1.0f);
            for (uint32_t k = 0; k < 3; ++k)
            {
                pSkin->m_pVertices[3 * t + k] = CSkinVertex();
                pSkin->m_pVertices[3 * t + k].m_vPosition = c + Point(fSize);
                pSkin->m_pSideRecords[3 * t + k] = CSkinSideRecord();
                pSkin->m_pIndices[3 * t + k] = 3 * t + k;
            }
        }
        // The bounds need every vertex written, and BuildOctree needs the bounds.
        LumBoundingBox box;
        pSkin->ComputeBounds(box);
        pSkin->BuildTriangleCache();
        pSkin->BuildOctree(box);
    }
    return *pSkin;
}

// Points reach 1.2, so some queries start outside the cube of triangle centres.
std::vector<LumVector3> QueryPoints()
{
    std::vector<LumVector3> v(256);
    for (LumVector3& p : v)
        p = Point(1.2f);
    return v;
}

std::vector<SLumRay> QueryRays()
{
    std::vector<SLumRay> v(256);
    for (SLumRay& r : v)
    {
        // The origin may lie outside the soup, but the ray aims at a point within 0.5 of the
        // middle on each axis, so it passes through the crowded part.
        r.m_vecOrigin = Point(2.0f);
        r.m_vecDirection = Point(0.5f) - r.m_vecOrigin;
    }
    return v;
}

void BM_ClosestBruteForce(benchmark::State& state)
{
    CNodeSkin& skin = Soup(uint32_t(state.range(0)));
    const std::vector<LumVector3> points = QueryPoints();
    size_t q = 0;
    for (auto _ : state)
    {
        LumVector3 closest;
        float fDistance;
        // The index wraps after 256 queries, so the timed loop draws no random numbers.
        benchmark::DoNotOptimize(skin.ClosestTriangleCached(points[q++ % points.size()], closest, fDistance, true));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ClosestOctree(benchmark::State& state)
{
    CNodeSkin& skin = Soup(uint32_t(state.range(0)));
    const std::vector<LumVector3> points = QueryPoints();
    size_t q = 0;
    for (auto _ : state)
    {
        LumVector3 closest;
        float fDistance;
        benchmark::DoNotOptimize(skin.ClosestTriangleFast(points[q++ % points.size()], closest, fDistance, true));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RayBruteForce(benchmark::State& state)
{
    CNodeSkin& skin = Soup(uint32_t(state.range(0)));
    const std::vector<SLumRay> rays = QueryRays();
    size_t q = 0;
    for (auto _ : state)
    {
        CSkinVertex v;
        SSkinHitRecord hit;
        float fDistance;
        benchmark::DoNotOptimize(
            skin.WalkTriangles(rays[q++ % rays.size()], v, hit, fDistance, 0.0f, 0, false, false, 1.0f));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RayOctree(benchmark::State& state)
{
    CNodeSkin& skin = Soup(uint32_t(state.range(0)));
    const std::vector<SLumRay> rays = QueryRays();
    size_t q = 0;
    for (auto _ : state)
    {
        CSkinVertex v;
        SSkinHitRecord hit;
        float fDistance;
        benchmark::DoNotOptimize(skin.IntersectOctree(rays[q++ % rays.size()], v, hit, fDistance, false));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_OctreeBuild(benchmark::State& state)
{
    CNodeSkin& skin = Soup(uint32_t(state.range(0)));
    LumBoundingBox box;
    skin.ComputeBounds(box);
    for (auto _ : state)
        skin.BuildOctree(box);
    // Items here are triangles, not queries: three builds of 10,000 count as 30,000.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Short by default: a tenth of a second per case.
BENCHMARK(BM_ClosestBruteForce)->Arg(10000)->Arg(100000)->MinTime(0.1);
BENCHMARK(BM_ClosestOctree)->Arg(10000)->Arg(100000)->MinTime(0.1);
BENCHMARK(BM_RayBruteForce)->Arg(10000)->Arg(100000)->MinTime(0.1);
BENCHMARK(BM_RayOctree)->Arg(10000)->Arg(100000)->MinTime(0.1);
BENCHMARK(BM_OctreeBuild)->Arg(10000)->Arg(100000)->MinTime(0.1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
