// The placement pass of a branch node (attachment to the parent: material, extension, weld
// decision, placement, subdivision cut into the parent's cage, weld, spine growth) and the
// surface queries children make of a branch when they attach and weld: the surface node, ray
// queries on the level-0 skin, the spine records handed to children, the weld ray hint, the
// start snap onto the parent and the failed-weld rule.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <typeinfo>
#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#define SYLVA_RAY_GROUPS_EIGHT_LANES 1
#else
#define SYLVA_RAY_GROUPS_EIGHT_LANES 0
#endif

#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchRayGroups.h"
#include "dadedor/details/TargetNode.h"
#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/GeometricTests.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumCpuFeatures.h"
#include "lumcommon_source/LumRay.h"

namespace {

#if defined(__SSE2__)
// The last index of a vertex count of at least 1, its sign bit flipped, in every lane.
inline __m128i LastIndexBound(uint32_t uiVertices)
{
    return _mm_set1_epi32(static_cast<int>((uiVertices - 1u) ^ 0x80000000u));
}
// Whether any of the nWords (a multiple of four) indices at I is past last (LastIndexBound's):
// both sides' sign bits flipped, so that a signed compare orders them as unsigned numbers.
inline bool AnyIndexPast(const uint32_t* I, int nWords, __m128i last)
{
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    __m128i bad = _mm_cmpgt_epi32(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(I)), bias), last);
    for (int q = 4; q < nWords; q += 4)
        bad = _mm_or_si128(
            bad, _mm_cmpgt_epi32(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(I + q)), bias), last));
    return _mm_movemask_epi8(bad) != 0;
}

// Four triangles from their corners (position words x, y, z and one more, read as four floats),
// transposed into lanes with the offset added.
inline SRayTriangles4 GatherFour(const float* const (&apCorner)[4][3], __m128 ox, __m128 oy, __m128 oz)
{
    __m128 xyz[3][4];
    for (int c = 0; c < 3; ++c)
    {
        for (int k = 0; k < 4; ++k)
            xyz[c][k] = _mm_loadu_ps(apCorner[k][c]);
        _MM_TRANSPOSE4_PS(xyz[c][0], xyz[c][1], xyz[c][2], xyz[c][3]);
    }
    return {_mm_add_ps(xyz[0][0], ox), _mm_add_ps(xyz[0][1], oy), _mm_add_ps(xyz[0][2], oz),
            _mm_add_ps(xyz[1][0], ox), _mm_add_ps(xyz[1][1], oy), _mm_add_ps(xyz[1][2], oz),
            _mm_add_ps(xyz[2][0], ox), _mm_add_ps(xyz[2][1], oy), _mm_add_ps(xyz[2][2], oz)};
}
// ForGoodGroupsOfFour's loop; bOffsets32: every index below uiVertices has a vertex byte offset
// below 2^32.
template <bool bOffsets32, typename FGroup>
inline uint64_t ForGoodGroupsOfFourAt(const uint32_t* pIndices, const CSkinVertex* pVertices, uint32_t uiVertices,
                                      uint64_t j, uint64_t uiStop, FGroup& fnGroup)
{
    if (uiVertices == 0)
        return j;
    const __m128i last = LastIndexBound(uiVertices);
    for (; j + 12 <= uiStop; j += 12)
    {
        const uint32_t* I = pIndices + j;
        if (AnyIndexPast(I, 12, last))
            break;
        // With 32-bit offsets a corner's address is one multiply from the index list (the
        // 64-bit form loads the index and scales it in two steps).
        auto corner = [&](int k) {
            static_assert(offsetof(CSkinVertex, m_vPosition) == 0, "the position leads the vertex");
            const char* pBase = reinterpret_cast<const char*>(pVertices);
            constexpr uint32_t uSize = sizeof(CSkinVertex);
            return reinterpret_cast<const float*>(bOffsets32 ? pBase + I[k] * uSize : pBase + uint64_t{I[k]} * uSize);
        };
        const float* const apCorner[4][3] = {{corner(0), corner(1), corner(2)},
                                             {corner(3), corner(4), corner(5)},
                                             {corner(6), corner(7), corner(8)},
                                             {corner(9), corner(10), corner(11)}};
        fnGroup(apCorner, j);
    }
    return j;
}

// Runs fnGroup(apCorner, j) on the whole groups of four triangles from index j on, straight
// from the index list, while every index of a group is below uiVertices; returns the index of
// the first triangle not taken (the first group with a bad index, or fewer than four left
// before uiStop).
template <typename FGroup>
inline uint64_t ForGoodGroupsOfFour(const uint32_t* pIndices, const CSkinVertex* pVertices, uint32_t uiVertices,
                                    uint64_t j, uint64_t uiStop, FGroup&& fnGroup)
{
    if (BranchRayGroups::SkinOffsetsFit32(uiVertices))
        return ForGoodGroupsOfFourAt<true>(pIndices, pVertices, uiVertices, j, uiStop, fnGroup);
    return ForGoodGroupsOfFourAt<false>(pIndices, pVertices, uiVertices, j, uiStop, fnGroup);
}
#endif

// The full hit vertex and record from the skin's own walk started at the nearest triangle.
bool WalkFromBest(const CNodeSkin& skin, const SLumRay& ray, float fBest, uint32_t uiBest, CSkinVertex& out,
                  SSkinHitRecord& hit)
{
    float fDistance = 0.0f;
    return skin.WalkTriangles(ray, out, hit, fDistance, fBest * 1.0001f + 1e-6f, uiBest, skin.m_bAnchorAdded, true,
                              1.0f);
}

// Nearest front-face hit over the triangle index positions [uiFirst, uiEnd) of the skin; the
// full hit vertex and record come from the skin's own walk started at that triangle.
bool HitInRange(const CNodeSkin& skin, const SLumRay& ray, uint32_t uiFirst, uint32_t uiEnd, CSkinVertex& out,
                SSkinHitRecord& hit)
{
    uiEnd = std::min(uiEnd, skin.m_uiNumIndices);
    const LumVector3 offset = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
    float fBest = FLT_MAX;
    uint32_t uiBest = 0xFFFFFFFFu;
#if defined(__SSE2__)
    // Four triangles per test. Each lane gives the scalar test's hit and t bit for bit (see
    // IntersectRayTriangle4), and the lanes are taken in index order with the same comparison,
    // so the nearest triangle and its t are those of the one-at-a-time loop.
    static_assert(offsetof(CSkinVertex, m_fOcclusion) == offsetof(CSkinVertex, m_vPosition) + 3 * sizeof(float),
                  "a position is read as four floats");
    const __m128 ox = _mm_set1_ps(offset.x), oy = _mm_set1_ps(offset.y), oz = _mm_set1_ps(offset.z);
    const uint32_t* pIndices = skin.m_pIndices;
    const CSkinVertex* pVertices = skin.m_pVertices;
    auto testFour = [&](const float* const(&apCorner)[4][3], float(&afT)[4]) {
        const SRayTriangles4 tri = GatherFour(apCorner, ox, oy, oz);
        __m128 t4 = _mm_setzero_ps();
        const int nHits = IntersectRayTriangle4(ray.m_vecOrigin, ray.m_vecDirection, tri, t4);
        if (nHits != 0)
            _mm_storeu_ps(afT, t4);
        return nHits;
    };
    auto take = [&](int nHits, const float(&afT)[4], int k, uint32_t j) {
        if (((nHits >> k) & 1) && afT[k] >= 0.0f && afT[k] < fBest)
        {
            fBest = afT[k];
            uiBest = j;
        }
    };
    uint64_t j = uiFirst;
    const uint64_t uiStop = uiEnd >= uiFirst ? uiFirst + (uint64_t(uiEnd) - uiFirst) / 3 * 3 : uiFirst;
    // Whole groups of four straight from the index list while every index of a group is good;
    // the first group with a bad index and everything after it go through the gather below.
    j = ForGoodGroupsOfFour(pIndices, pVertices, skin.m_uiNumVertices, j, uiStop,
                            [&](const float* const(&apCorner)[4][3], uint64_t g) {
                                float afT[4];
                                const int nHits = testFour(apCorner, afT);
                                if (nHits != 0)
                                    for (int k = 0; k < 4; ++k)
                                        take(nHits, afT, k, static_cast<uint32_t>(g) + 3u * static_cast<uint32_t>(k));
                            });
    // The rest: valid triangles gathered four at a time, the last group padded with its first
    // triangle. Lanes are independent, so how triangles fall into groups changes no answer.
    uint32_t auLane[4];
    const float* apCorner[4][3];
    int nLanes = 0;
    auto testLanes = [&]() {
        for (int k = nLanes; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                apCorner[k][c] = apCorner[0][c];
        float afT[4];
        const int nHits = testFour(apCorner, afT);
        if (nHits != 0)
            for (int k = 0; k < nLanes; ++k)
                take(nHits, afT, k, auLane[k]);
        nLanes = 0;
    };
    for (; j + 3 <= uiEnd; j += 3)
    {
        const uint32_t i0 = pIndices[j], i1 = pIndices[j + 1], i2 = pIndices[j + 2];
        if (i0 >= skin.m_uiNumVertices || i1 >= skin.m_uiNumVertices || i2 >= skin.m_uiNumVertices)
            continue;
        auLane[nLanes] = static_cast<uint32_t>(j);
        apCorner[nLanes][0] = &pVertices[i0].m_vPosition.x;
        apCorner[nLanes][1] = &pVertices[i1].m_vPosition.x;
        apCorner[nLanes][2] = &pVertices[i2].m_vPosition.x;
        if (++nLanes == 4)
            testLanes();
    }
    if (nLanes > 0)
        testLanes();
#else
    for (uint64_t j = uiFirst; j + 3 <= uiEnd; j += 3)
    {
        const uint32_t i0 = skin.m_pIndices[j], i1 = skin.m_pIndices[j + 1], i2 = skin.m_pIndices[j + 2];
        if (i0 >= skin.m_uiNumVertices || i1 >= skin.m_uiNumVertices || i2 >= skin.m_uiNumVertices)
            continue;
        float t = 0.0f, u = 0.0f, v = 0.0f;
        if (!IntersectRayTriangle(ray.m_vecOrigin, ray.m_vecDirection, skin.m_pVertices[i0].m_vPosition + offset,
                                  skin.m_pVertices[i1].m_vPosition + offset, skin.m_pVertices[i2].m_vPosition + offset,
                                  t, u, v))
            continue;
        if (t >= 0.0f && t < fBest)
        {
            fBest = t;
            uiBest = static_cast<uint32_t>(j);
        }
    }
#endif
    if (uiBest == 0xFFFFFFFFu)
        return false;
    return WalkFromBest(skin, ray, fBest, uiBest, out, hit);
}

}  // namespace

namespace BranchRayGroups {

namespace {

#if defined(__SSE2__)
// Takes the counting lanes of one test (the set bits of nHits), in lane order, with the
// comparison of the one-at-a-time loop. A padding lane's rows are NaN: it never hits.
inline void TakeLanes(int nHits, const float* afT, const float* afU, const float* afV, const uint32_t* pLanes,
                      SNearestHit& best)
{
    for (unsigned uBits = static_cast<unsigned>(nHits); uBits != 0; uBits &= uBits - 1)
    {
        const int k = __builtin_ctz(uBits);
        if (afT[k] >= 0.0f && afT[k] < best.m_fT)
        {
            best.m_fT = afT[k];
            best.m_fU = afU[k];
            best.m_fV = afV[k];
            best.m_uiTriangle = pLanes[k];
        }
    }
}

// Group g's first row (lane g is a multiple of 4): pairs of groups side by side, 72 floats a
// pair, each row eight floats (four of each group).
inline const float* GroupAt(const float* pGroups, size_t g)
{
    return pGroups + 9 * (g & ~size_t{7}) + (g & 4);
}

// The group's rows lie eight floats apart.
inline void TestGroup4(const float* pGroup, const uint32_t* pLanes, const SRayLanes4& ray, SNearestHit& best)
{
    const SRayTriangleEdges4 e{_mm_loadu_ps(pGroup),      _mm_loadu_ps(pGroup + 8),  _mm_loadu_ps(pGroup + 16),
                               _mm_loadu_ps(pGroup + 24), _mm_loadu_ps(pGroup + 32), _mm_loadu_ps(pGroup + 40),
                               _mm_loadu_ps(pGroup + 48), _mm_loadu_ps(pGroup + 56), _mm_loadu_ps(pGroup + 64)};
    __m128 t4 = _mm_setzero_ps(), uv4[2];
    const int nHits = IntersectRayTriangleEdges4(ray, e, t4, uv4);
    if (nHits == 0)
        return;
    float afT[4], afU[4], afV[4];
    _mm_storeu_ps(afT, t4);
    _mm_storeu_ps(afU, uv4[0]);
    _mm_storeu_ps(afV, uv4[1]);
    TakeLanes(nHits, afT, afU, afV, pLanes, best);
}
#endif

#if SYLVA_RAY_GROUPS_EIGHT_LANES
// A ray's words, each in all eight lanes, or two rays' (the first in lanes 0 to 3).
struct SRayLanes8
{
    __m256 ox, oy, oz, dx, dy, dz;
};

__attribute__((target("avx"), always_inline)) inline SRayLanes8 RayLanes8(const LumVector3& origin,
                                                                        const LumVector3& direction)
{
    return {_mm256_broadcast_ss(&origin.x),    _mm256_broadcast_ss(&origin.y),    _mm256_broadcast_ss(&origin.z),
            _mm256_broadcast_ss(&direction.x), _mm256_broadcast_ss(&direction.y), _mm256_broadcast_ss(&direction.z)};
}

// Row r of a group pair at p (eight floats at p + 8 r), or with bTwoRays of the group at p
// (four floats) in both halves.
template <bool bTwoRays>
__attribute__((target("avx"), always_inline)) inline __m256 Row8(const float* p, int r)
{
    return bTwoRays ? _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p + 8 * r)) : _mm256_loadu_ps(p + 8 * r);
}

// IntersectRayTriangleEdges4 written for eight lanes (the same operations in the same order;
// the ordered compares give NaN the answers of the SSE2 compares) on the rows of the eight
// triangles at p (Row8), whose lanes are pLanes[0] to pLanes[7]. All lanes are tested before the
// one branch on their hits: the four-lane test's early outs were seldom taken and cost their
// compares and branches on every group pair. With bTwoRays the rows hold one group twice, its
// lanes pLanes[0] to pLanes[3], the first ray's in the low lanes (its hits go to bestLow), the
// second's in the high ones (to bestHigh); else every hit goes to bestLow.
template <bool bTwoRays>
__attribute__((target("avx"), always_inline)) inline void TestLanes8(const float* p, const SRayLanes8& ray,
                                                                   const uint32_t* pLanes, SNearestHit& bestLow,
                                                                   SNearestHit& bestHigh)
{
    const __m256 dx = ray.dx, dy = ray.dy, dz = ray.dz;
    const __m256 eps = _mm256_set1_ps(kRayTriangleEpsilon), zero = _mm256_setzero_ps();
    const __m256 e1x = Row8<bTwoRays>(p, 3), e1y = Row8<bTwoRays>(p, 4), e1z = Row8<bTwoRays>(p, 5);
    const __m256 e2x = Row8<bTwoRays>(p, 6), e2y = Row8<bTwoRays>(p, 7), e2z = Row8<bTwoRays>(p, 8);
    const __m256 px = _mm256_sub_ps(_mm256_mul_ps(dy, e2z), _mm256_mul_ps(dz, e2y));
    const __m256 py = _mm256_sub_ps(_mm256_mul_ps(dz, e2x), _mm256_mul_ps(dx, e2z));
    const __m256 pz = _mm256_sub_ps(_mm256_mul_ps(dx, e2y), _mm256_mul_ps(dy, e2x));
    __m256 det = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(e1x, px), _mm256_mul_ps(e1y, py)), _mm256_mul_ps(e1z, pz));
    __m256 hit = _mm256_cmp_ps(det, eps, _CMP_GE_OQ);
    det = _mm256_add_ps(det, eps);
    const __m256 sx = _mm256_sub_ps(ray.ox, Row8<bTwoRays>(p, 0));
    const __m256 sy = _mm256_sub_ps(ray.oy, Row8<bTwoRays>(p, 1));
    const __m256 sz = _mm256_sub_ps(ray.oz, Row8<bTwoRays>(p, 2));
    const __m256 u =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(sx, px), _mm256_mul_ps(sy, py)), _mm256_mul_ps(sz, pz));
    hit = _mm256_andnot_ps(_mm256_or_ps(_mm256_cmp_ps(u, zero, _CMP_LT_OQ), _mm256_cmp_ps(u, det, _CMP_GT_OQ)), hit);
    const __m256 qx = _mm256_sub_ps(_mm256_mul_ps(sy, e1z), _mm256_mul_ps(sz, e1y));
    const __m256 qy = _mm256_sub_ps(_mm256_mul_ps(sz, e1x), _mm256_mul_ps(sx, e1z));
    const __m256 qz = _mm256_sub_ps(_mm256_mul_ps(sx, e1y), _mm256_mul_ps(sy, e1x));
    const __m256 v =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, qx), _mm256_mul_ps(dy, qy)), _mm256_mul_ps(dz, qz));
    hit = _mm256_andnot_ps(
        _mm256_or_ps(_mm256_cmp_ps(v, zero, _CMP_LT_OQ), _mm256_cmp_ps(_mm256_add_ps(u, v), det, _CMP_GT_OQ)), hit);
    const int nHits = _mm256_movemask_ps(hit);
    if (nHits == 0)
        return;
    const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f), det);
    const __m256 t = _mm256_mul_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(e2x, qx), _mm256_mul_ps(e2y, qy)), _mm256_mul_ps(e2z, qz)), inv);
    float afT[8], afU[8], afV[8];
    _mm256_storeu_ps(afT, t);
    _mm256_storeu_ps(afU, _mm256_mul_ps(u, inv));
    _mm256_storeu_ps(afV, _mm256_mul_ps(v, inv));
    if (bTwoRays)
    {
        TakeLanes(nHits & 15, afT, afU, afV, pLanes, bestLow);
        TakeLanes(nHits >> 4, afT + 4, afU + 4, afV + 4, pLanes, bestHigh);
    }
    else
        TakeLanes(nHits, afT, afU, afV, pLanes, bestLow);
}

// The whole group pairs of one ray, in lane order; returns the odd group's first row.
__attribute__((target("avx"), always_inline)) inline const float* TestPairs8(const float* pGroups,
                                                                           const uint32_t* pLanes, size_t uLanes,
                                                                           const SRayLanes8& ray, SNearestHit& best)
{
    // Pointers to the pair's rows and lanes, stepped to the end of the whole pairs.
    const float* p = pGroups;
    const uint32_t* pPairLanes = pLanes;
    const float* const pPairsEnd = pGroups + 9 * (uLanes & ~size_t{7});
    for (; p != pPairsEnd; p += 72, pPairLanes += 8)
        TestLanes8<false>(p, ray, pPairLanes, best, best);
    return p;
}

// Two groups at once where the processor has AVX, the odd group last on four lanes. Out of
// line: SearchOf hands it to callers.
__attribute__((target("avx"), noinline)) void NearestEightLanes(const float* pGroups, const uint32_t* pLanes,
                                                                size_t uLanes, const LumVector3& origin,
                                                                const LumVector3& direction, SNearestHit& best)
{
    const SRayLanes8 ray = RayLanes8(origin, direction);
    const float* p = TestPairs8(pGroups, pLanes, uLanes, ray, best);
    // The odd group (the first of a pair) with the ray's lanes in the low halves.
    if ((uLanes & 4) != 0)
        TestGroup4(p, pLanes + (uLanes & ~size_t{7}),
                   SRayLanes4{_mm256_castps256_ps128(ray.ox), _mm256_castps256_ps128(ray.oy),
                              _mm256_castps256_ps128(ray.oz), _mm256_castps256_ps128(ray.dx),
                              _mm256_castps256_ps128(ray.dy), _mm256_castps256_ps128(ray.dz)},
                   best);
}

// NearestEightLanes for two rays: the pairs of each, then the odd group of both in one test,
// the first ray's words in the low lanes and the second's in the high ones, the group's rows
// in both halves.
__attribute__((target("avx"), noinline)) void NearestTwoEightLanes(const float* pGroups, const uint32_t* pLanes,
                                                                   size_t uLanes, const SLumRay& a, const SLumRay& b,
                                                                   SNearestHit& bestA, SNearestHit& bestB)
{
    // Each ray's words broadcast where they are used: kept across the other ray's loop, they
    // would be stored and read again.
    const float* p = TestPairs8(pGroups, pLanes, uLanes, RayLanes8(a.m_vecOrigin, a.m_vecDirection), bestA);
    const SRayLanes8 rayB = RayLanes8(b.m_vecOrigin, b.m_vecDirection);
    TestPairs8(pGroups, pLanes, uLanes, rayB, bestB);
    if ((uLanes & 4) == 0)
        return;
    const SRayLanes8 rayA = RayLanes8(a.m_vecOrigin, a.m_vecDirection);
    const SRayLanes8 both{_mm256_blend_ps(rayA.ox, rayB.ox, 0xF0), _mm256_blend_ps(rayA.oy, rayB.oy, 0xF0),
                          _mm256_blend_ps(rayA.oz, rayB.oz, 0xF0), _mm256_blend_ps(rayA.dx, rayB.dx, 0xF0),
                          _mm256_blend_ps(rayA.dy, rayB.dy, 0xF0), _mm256_blend_ps(rayA.dz, rayB.dz, 0xF0)};
    const uint32_t* pOddLanes = pLanes + (uLanes & ~size_t{7});
    TestLanes8<true>(p, both, pOddLanes, bestA, bestB);
}
#endif

}  // namespace

#if SYLVA_RAY_GROUPS_EIGHT_LANES
namespace {
// Set once at load, so that a ray's test asks no guard. A test made before it is set runs on
// four lanes, with the same answer.
const bool g_bAvx = LumCpu::HasAvx();
}  // namespace
#endif

bool HasPath(EPath path)
{
    if (path == EPath::FourLanes)
        return true;
#if SYLVA_RAY_GROUPS_EIGHT_LANES
    return g_bAvx;
#else
    return false;
#endif
}

EPath BestPath()
{
    static const EPath s_path = HasPath(EPath::EightLanes) ? EPath::EightLanes : EPath::FourLanes;
    return s_path;
}

namespace {

// Each path in a function of its own, so that the choice between them saves no registers.
__attribute__((noinline)) void NearestByFours(const float* pGroups, const uint32_t* pLanes, size_t uLanes,
                                              const LumVector3& origin, const LumVector3& direction, SNearestHit& best)
{
#if defined(__SSE2__)
    const SRayLanes4 ray = RayLanes4(origin, direction);
    for (size_t g = 0; g + 4 <= uLanes; g += 4)
        TestGroup4(GroupAt(pGroups, g), pLanes + g, ray, best);
#else
    // Without SSE2 PrepareRayRange prepares no groups.
    (void)pGroups, (void)pLanes, (void)uLanes, (void)origin, (void)direction, (void)best;
#endif
}

__attribute__((noinline)) void NearestTwoByFours(const float* pGroups, const uint32_t* pLanes, size_t uLanes,
                                                 const SLumRay& a, const SLumRay& b, SNearestHit& bestA,
                                                 SNearestHit& bestB)
{
    NearestByFours(pGroups, pLanes, uLanes, a.m_vecOrigin, a.m_vecDirection, bestA);
    NearestByFours(pGroups, pLanes, uLanes, b.m_vecOrigin, b.m_vecDirection, bestB);
}

}  // namespace

SearchTwo SearchTwoOf(EPath path)
{
#if SYLVA_RAY_GROUPS_EIGHT_LANES
    if (path == EPath::EightLanes && HasPath(path))
        return NearestTwoEightLanes;
#else
    (void)path;
#endif
    return NearestTwoByFours;
}

Search SearchOf(EPath path)
{
#if SYLVA_RAY_GROUPS_EIGHT_LANES
    if (path == EPath::EightLanes && HasPath(path))
        return NearestEightLanes;
#else
    (void)path;
#endif
    return NearestByFours;
}

SNearestHit Nearest(const float* pGroups, const uint32_t* pLanes, size_t uLanes, const LumVector3& origin,
                    const LumVector3& direction, EPath path)
{
    SNearestHit best;
    SearchOf(path)(pGroups, pLanes, uLanes, origin, direction, best);
    return best;
}

}  // namespace BranchRayGroups

CNode* CBranchNode::GetSurfaceNode()
{
    if (GetEnumValue(BranchValue::SKIN_TYPE) != SKIN_SPINE_ONLY)
        return this;
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
}

bool CBranchNode::IntersectSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit) const
{
    NoteWholeRead(this);
    const CNodeSkin& skin = m_sLod0.m_cSkin;
    if (skin.m_uiNumIndices < 3 || skin.m_pVertices == nullptr)
        return false;
    return skin.IntersectTriangles(ray, hitVertex, hit, skin.m_bAnchorAdded);
}

namespace {

// Asks for the lines that the preparation of a ray range reads (PrepareRayRange): the indices
// of triangles [uiFirst, uiEnd) and the positions of rings nFirst to nLast, which they join.
// Both were written with the skin and are long out of the caches when a child's weld reads
// them; asked for at once, they arrive together instead of group by group.
void AskForRayRange(const CNodeSkin& skin, const SpineVertexList& spine, size_t nFirst, size_t nLast, uint32_t uiFirst,
                    uint32_t uiEnd)
{
    if (skin.m_pIndices == nullptr || skin.m_pVertices == nullptr || uiEnd > skin.m_uiNumIndices || uiFirst >= uiEnd)
        return;
    CachePrefetch::ElementsToL2(skin.m_pIndices + uiFirst, uiEnd - uiFirst);
    const int64_t nStart = spine[nFirst].m_nRingStart;
    const int64_t nStop = static_cast<int64_t>(spine[nLast].m_nRingStart) + spine[nLast].m_nRingCount;
    if (nStart < 0 || nStop <= nStart || nStop > static_cast<int64_t>(skin.m_uiNumVertices) || nStop - nStart > 256)
        return;
    for (int64_t v = nStart; v < nStop; ++v)
    {
        // A position's 16 bytes may run into the next line.
        const uintptr_t u = reinterpret_cast<uintptr_t>(&skin.m_pVertices[v]);
        CachePrefetch::LineToL2(u);
        CachePrefetch::LineToL2(u + 15);
    }
}

}  // namespace

void CBranchNode::FindRayRange(float fSearchLength, const std::array<int32_t, 3>* pHint, uint32_t& uiFirst,
                               uint32_t& uiEnd) const
{
    uiFirst = uiEnd = 0;
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    if (pHint == nullptr || spine.size() <= 1 || (*pHint)[0] < 0 || static_cast<size_t>((*pHint)[0]) >= spine.size() ||
        !(fSearchLength > 0.0f))
        return;
    float fHintLength = 0.0f;
    std::memcpy(&fHintLength, &(*pHint)[1], sizeof(float));
    // From the first to the last segment whose ends lie within the search length of the hint's
    // length: the first found from the front, the last from the back.
    const float fLow = fHintLength - fSearchLength, fHigh = fHintLength + fSearchLength;
    auto within = [&](size_t k) { return spine[k + 1].m_fLength >= fLow && spine[k].m_fLength <= fHigh; };
    size_t nFirst = spine.size(), nLast = 0;
    for (size_t k = 0; k + 1 < spine.size(); ++k)
        if (within(k))
        {
            nFirst = k;
            break;
        }
    for (size_t k = spine.size() - 1; k > nFirst; --k)
        if (within(k - 1))
        {
            nLast = k;
            break;
        }
    if (nFirst < nLast && spine[nFirst].m_nFirstTriangle >= 0 && spine[nLast].m_nFirstTriangle >= 0)
    {
        NoteRingRead(this, nFirst, nLast);
        uiFirst = static_cast<uint32_t>(spine[nFirst].m_nFirstTriangle);
        uiEnd = static_cast<uint32_t>(spine[nLast].m_nFirstTriangle);
        AskForRayRange(m_sLod0.m_cSkin, spine, nFirst, nLast, uiFirst, uiEnd);
    }
}

bool CBranchNode::CastRayOnSkinInRange(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit,
                                       uint32_t uiFirst, uint32_t uiEnd) const
{
    // A hit's walk may leave the range, and a miss searches the whole skin.
    NoteWholeRead(this);
    const CNodeSkin& skin = m_sLod0.m_cSkin;
    if (skin.m_uiNumIndices < 3 || skin.m_pVertices == nullptr)
        return false;
    if (uiFirst < uiEnd && HitInRange(skin, ray, uiFirst, uiEnd, hitVertex, hit))
        return true;
    return HitInRange(skin, ray, 0, skin.m_uiNumIndices, hitVertex, hit);
}

#if SYLVA_RAY_GROUPS_EIGHT_LANES
namespace {

// PrepareRayRange's whole group pairs on AVX, from index j on while every index of a pair's 24
// is below uiVertices (each below 2^32 bytes of vertices, SkinOffsetsFit32): both groups of a
// pair in the two halves of each register, with the four-lane preparation's operations (the
// transposes, the offset's adds, the edges' subtractions) in each half. Writes the pairs at
// pGroup and their lanes at pLanes, both stepped past them; returns the first index not taken.
__attribute__((target("avx"), noinline)) uint64_t PrepareGoodPairs8(const uint32_t* pIndices,
                                                                   const CSkinVertex* pVertices, uint32_t uiVertices,
                                                                   uint64_t j, uint64_t uiEnd, const LumVector3& offset,
                                                                   uint32_t*& pLanes, float*& pGroup)
{
    if (uiVertices == 0)
        return j;
    const __m128i last = LastIndexBound(uiVertices);
    const __m256 ox = _mm256_broadcast_ss(&offset.x), oy = _mm256_broadcast_ss(&offset.y);
    const __m256 oz = _mm256_broadcast_ss(&offset.z);
    const char* pBase = reinterpret_cast<const char*>(pVertices);
    constexpr uint32_t uSize = sizeof(CSkinVertex);
    for (; j + 24 <= uiEnd; j += 24)
    {
        const uint32_t* I = pIndices + j;
        if (AnyIndexPast(I, 24, last))
            break;
        // Corner c of triangle k of the first group in the low half, of the second's in the high.
        auto corners = [&](int k, int c) __attribute__((target("avx"), always_inline)) {
            const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(pBase + I[3 * k + c] * uSize));
            const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(pBase + I[12 + 3 * k + c] * uSize));
            return _mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1);
        };
        __m256 rows[9];
        for (int c = 0; c < 3; ++c)
        {
            // _MM_TRANSPOSE4_PS's rows 0 to 2 in each half.
            const __m256 r0 = corners(0, c), r1 = corners(1, c), r2 = corners(2, c), r3 = corners(3, c);
            const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
            const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
            rows[3 * c] = _mm256_add_ps(_mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0)), ox);
            rows[3 * c + 1] = _mm256_add_ps(_mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2)), oy);
            rows[3 * c + 2] = _mm256_add_ps(_mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0)), oz);
        }
        for (int r = 0; r < 3; ++r)
        {
            _mm256_storeu_ps(pGroup + 8 * r, rows[r]);
            _mm256_storeu_ps(pGroup + 24 + 8 * r, _mm256_sub_ps(rows[3 + r], rows[r]));
            _mm256_storeu_ps(pGroup + 48 + 8 * r, _mm256_sub_ps(rows[6 + r], rows[r]));
        }
        pGroup += 72;
        // Lanes j, j + 3, ..., j + 21.
        const __m128i lanes = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(j)), _mm_setr_epi32(0, 3, 6, 9));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pLanes), lanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pLanes + 4), _mm_add_epi32(lanes, _mm_set1_epi32(12)));
        pLanes += 8;
    }
    return j;
}

}  // namespace
#endif

void CBranchNode::PrepareRayRange(uint32_t uiFirst, uint32_t uiEnd, SPreparedRayRange& range) const
{
    range.m_uiFirst = uiFirst;
    range.m_uiEnd = uiEnd;
#if defined(__SSE2__)
    const CNodeSkin& skin = m_sLod0.m_cSkin;
    if (skin.m_uiNumIndices < 3 || skin.m_pVertices == nullptr || !(uiFirst < uiEnd))
    {
        range.m_vLanes.clear();
        return;
    }
    uiEnd = std::min(uiEnd, skin.m_uiNumIndices);
    // Room for every triangle of the range at once (groups of four lanes in pairs, 72 floats a
    // pair), written in place; the lanes are cut to those made at the end. The groups are read
    // only as far as the lanes go: their list only grows, and what it held stays.
    const size_t nGroups = (static_cast<size_t>(uiEnd > uiFirst ? uiEnd - uiFirst : 0) / 3 + 3) / 4;
    range.m_vLanes.resize(4 * nGroups);
    if (range.m_vGroups.size() < 72 * ((nGroups + 1) / 2))
        range.m_vGroups.resize(72 * ((nGroups + 1) / 2));
    uint32_t* pLanes = range.m_vLanes.data();
    float* pGroup = range.m_vGroups.data();  // the next group's first row
    const LumVector3 offset = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
    const __m128 ox = _mm_set1_ps(offset.x), oy = _mm_set1_ps(offset.y), oz = _mm_set1_ps(offset.z);
    bool bSecond = false;  // the next group is the second of its pair
    // One group from its corners, its lanes already written.
    auto writeGroup = [&](const float* const(&apGroup)[4][3]) {
        const SRayTriangleEdges4 e = PrepareRayTriangles4(GatherFour(apGroup, ox, oy, oz));
        const __m128 rows[9] = {e.x0, e.y0, e.z0, e.e1x, e.e1y, e.e1z, e.e2x, e.e2y, e.e2z};
        for (int r = 0; r < 9; ++r)
            _mm_storeu_ps(pGroup + 8 * r, rows[r]);
        // The second group of a pair starts four floats on, the next pair after it.
        pGroup += bSecond ? 68 : 4;
        bSecond = !bSecond;
    };
    const uint32_t* pIndices = skin.m_pIndices;
    const CSkinVertex* pVertices = skin.m_pVertices;
    const uint32_t uiVertices = skin.m_uiNumVertices;
    uint64_t j = uiFirst;
#if SYLVA_RAY_GROUPS_EIGHT_LANES
    if (BranchRayGroups::HasPath(BranchRayGroups::EPath::EightLanes) && BranchRayGroups::SkinOffsetsFit32(uiVertices))
        j = PrepareGoodPairs8(pIndices, pVertices, uiVertices, j, uiEnd, offset, pLanes, pGroup);
#endif
    // Whole groups of four straight from the index list while every index of a group is good
    // (the groups the gather below would make of them); the first group with a bad index and
    // everything after it go through the gather.
    j = ForGoodGroupsOfFour(
        pIndices, pVertices, uiVertices, j, uiEnd, [&](const float* const(&apGroup)[4][3], uint64_t g) {
            // Lanes g, g + 3, g + 6 and g + 9 at once.
            const __m128i lanes = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(g)), _mm_setr_epi32(0, 3, 6, 9));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pLanes), lanes);
            pLanes += 4;
            writeGroup(apGroup);
        });
    const float* apCorner[4][3];
    int nLanes = 0;
    // A padding lane's corners: NaN rows, which no ray hits.
    static const float s_afNoCorner[4] = {NAN, NAN, NAN, NAN};
    auto flush = [&]() {
        for (int k = nLanes; k < 4; ++k)
        {
            for (int c = 0; c < 3; ++c)
                apCorner[k][c] = s_afNoCorner;
            *pLanes++ = 0xFFFFFFFFu;
        }
        writeGroup(apCorner);
        nLanes = 0;
    };
    for (; j + 3 <= uiEnd; j += 3)
    {
        const uint32_t i0 = pIndices[j], i1 = pIndices[j + 1], i2 = pIndices[j + 2];
        if (i0 >= uiVertices || i1 >= uiVertices || i2 >= uiVertices)
            continue;
        apCorner[nLanes][0] = &skin.m_pVertices[i0].m_vPosition.x;
        apCorner[nLanes][1] = &skin.m_pVertices[i1].m_vPosition.x;
        apCorner[nLanes][2] = &skin.m_pVertices[i2].m_vPosition.x;
        *pLanes++ = static_cast<uint32_t>(j);
        if (++nLanes == 4)
            flush();
    }
    if (nLanes > 0)
        flush();
    range.m_vLanes.resize(static_cast<size_t>(pLanes - range.m_vLanes.data()));
#else
    range.m_vGroups.clear();
    range.m_vLanes.clear();
#endif
}

bool CBranchNode::CastRayOnSkinPrepared(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit,
                                        const SPreparedRayRange& range, SWeldHitPlace* pPlace, bool bPointOnly) const
{
    if (pPlace != nullptr)
        *pPlace = SWeldHitPlace();
#if defined(__SSE2__)
    const CNodeSkin& skin = m_sLod0.m_cSkin;
    if (skin.m_uiNumIndices < 3 || skin.m_pVertices == nullptr)
        return false;
    if (range.m_uiFirst < range.m_uiEnd)
    {
        // The lanes in index order with HitInRange's comparison: the same nearest triangle. The
        // skin's walk from it would hit it first with these t, u and v and stop there, so its
        // blend is made straight from them.
        const BranchRayGroups::SNearestHit best =
            BranchRayGroups::Nearest(range.m_vGroups.data(), range.m_vLanes.data(), range.m_vLanes.size(),
                                     ray.m_vecOrigin, ray.m_vecDirection, BranchRayGroups::BestPath());
        const uint32_t uiBest = best.m_uiTriangle;
        const float fBestU = best.m_fU, fBestV = best.m_fV;
        if (uiBest != 0xFFFFFFFFu)
        {
            const float afW[3] = {1.0f - fBestU - fBestV, fBestU, fBestV};
            if (bPointOnly)
                BranchRayGroups::BlendHitPoint(skin, uiBest, afW, hitVertex);
            else
                skin.BlendWalkHit(uiBest, afW, skin.m_bAnchorAdded, hitVertex, hit);
            if (pPlace != nullptr)
                *pPlace = SWeldHitPlace{uiBest, fBestU, fBestV};
            return true;
        }
    }
    NoteWholeRead(this);
    return HitInRange(skin, ray, 0, skin.m_uiNumIndices, hitVertex, hit);
#else
    return CastRayOnSkinInRange(ray, hitVertex, hit, range.m_uiFirst, range.m_uiEnd);
#endif
}

bool CBranchNode::CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float fSearchLength,
                                const std::array<int32_t, 3>* pHint) const
{
    uint32_t uiFirst = 0, uiEnd = 0;
    FindRayRange(fSearchLength, pHint, uiFirst, uiEnd);
    return CastRayOnSkinInRange(ray, hitVertex, hit, uiFirst, uiEnd);
}

bool CBranchNode::GetSpineRecord(int nSpine, int nLod, const std::vector<SSpineVertex>*& pSpine,
                                 const CNodeSkin*& pSkin, const CNodeSkin*& pWeldSkin, bool& bThin, bool& bBroken,
                                 bool) const
{
    GetArmGeometry(nSpine, nLod, pSpine, pSkin, pWeldSkin, bThin, bBroken);
    return pSpine != nullptr;
}

void CBranchNode::FillWeldRayHint(const CNode& parent)
{
    if (!m_bWeldRayHint)
        return;
    std::array<int32_t, 3>& hint = m_aWeldRayHint;
    hint = {-1, 0, 0};
    const std::vector<SSpineVertex>* pSpine = nullptr;
    if (typeid(parent) == typeid(CBranchNode))
    {
        // The record GetSpineRecord(-1, 0) answers, of which the hint reads one segment.
        pSpine = &static_cast<const CBranchNode&>(parent).m_sLod0.m_vSpine;
    }
    else
    {
        const CNodeSkin* pSkin = nullptr;
        const CNodeSkin* pWeldSkin = nullptr;
        bool bThin = false, bBroken = false;
        if (!AttachOf(parent).GetSpineRecord(parent, -1, 0, pSpine, pSkin, pWeldSkin, bThin, bBroken, false) ||
            pSpine == nullptr)
            return;
    }
    size_t a = 0, b = 0;
    float f = 0.0f;
    const float x = GetClampedStartPercent();
    // The placement's attach point search found the segment at this position of this parent
    // (FindSpineSegment's answer as here).
    const SFoundSegment& found = LastFoundSegment();
    if (found.pParent == &parent && std::memcmp(&found.fPosition, &x, sizeof x) == 0)
    {
        a = found.a;
        b = found.b;
        f = found.f;
    }
    else if (!FindSpineSegment(*pSpine, x, a, b, f))
        return;
    NoteSpineRead(&parent, a, b);
    const float fLength = (*pSpine)[a].m_fLength + ((*pSpine)[b].m_fLength - (*pSpine)[a].m_fLength) * f;
    hint[0] = static_cast<int32_t>(b);
    std::memcpy(&hint[1], &fLength, sizeof(float));
}

bool CBranchNode::KeepsFailedWeld() const
{
    const CNode* pParent = GetParentNode();
    return HasEditTable() || (pParent != nullptr && pParent->IsOfKind(TargetKind())) ||
           GetBoolValue(BranchValue::WELDING_KEEP_FAILED);
}

void CBranchNode::SnapStartToParentSurface()
{
    if (!GetBoolValue(BranchValue::WELD_START))
        return;
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
    if (pSurface == nullptr)
        return;
    SLumRay ray;
    ray.m_vecOrigin = m_vecPosition;
    ray.m_vecDirection = m_matFrame.GetRow(1).Normalized();
    CSkinVertex hitVertex;
    SSkinHitRecord hit;
    if (AttachOf(*pSurface).IntersectSkin(*pSurface, ray, hitVertex, hit))
        m_vecPosition = hitVertex.m_vPosition;
}

namespace {

// Hints of a failed subdivision attachment by the cage builder's result.
const char* CageHint(int nResult)
{
    switch (nResult)
    {
    case 1:
        return "2Failed to attach to parent (conflicted with sibling)";
    case 2:
        return "2Failed to attach to parent (cannot attach to parent at this position)";
    case 3:
        return "2Failed to attach to parent (could not find a valid spot on parent)";
    default:
        return nullptr;
    }
}

}  // namespace

void CBranchNode::AttachToParent()
{
    using namespace BranchValue;
    // The values the placement and the weld read and the samples' block, last touched a
    // compute ago, asked for at once: the reads that follow find them instead of missing one
    // after another.
    CachePrefetch::Elements(m_aValues.data(), m_aValues.size());
    // The start frame's kept turns, which the weld's first OrientAndMeasure compares.
    CachePrefetch::WholeElement(&m_keptStartTurns);
    CParentReadScope reads(m_sPlacementReads, GetParentNode());
    CachePrefetch::ElementsToL2(m_vSpineSamples.data(), m_vSpineSamples.capacity());
    // The weld's record, whose lists the weld asks for before anything else.
    if (m_pWeld)
        CachePrefetch::Element(m_pWeld.get());
    m_weldSegments.nCount = -1;  // a weld of this placement keeps its own
    // 1. Growth record follows the timeline's growth switch.
    m_bGrowthReskin = false;
    const CTreeModel* pModel = GetModel();
    const bool bGrowth = pModel != nullptr && pModel->m_sTimelineData.m_bGrowth;
    if (!bGrowth)
        m_pGrowth.reset();
    else if (!m_pGrowth)
        m_pGrowth = std::make_unique<SBranchGrowthRecord>();
    // 2. Placement state is rebuilt from nothing, the growth pass's hiding included (it
    // hides the node again when the timeline still says so).
    m_ucStateFlags &= ~(STATE_VALID_POSITION | STATE_HAS_SKIN);
    m_ucModelFlags &= ~MODEL_NOT_GROWN;
    m_bWeldActive = false;
    m_bSpineGrown = false;
    m_bWeldRingTurned = false;
    m_bSubdivisionSkin = false;
    m_bStub = false;
    if (m_pCage)
        m_pCage->m_bFailedAttach = false;
    // 3. A decorator is built from its parent's spine by the geometry build.
    if (GetBoolValue(DECORATOR_ENABLED))
        return;
    CNode* pParent = GetParentNode();
    // 4. Material.
    int nMaterialIndex = MATERIALS_BRANCH;
    if (IsExtension() && !GetBoolValue(OVERRIDE_V_FOR_EXTENSIONS) && pParent != nullptr &&
        !(pParent->GetKind().m_pJoining != nullptr && pParent->GetKind().m_pJoining->KeepsExtensionMaterial(*pParent)))
        nMaterialIndex = MATERIALS_EXTENSION;
    int32_t nMaterial = 0, nSecond = 0;
    m_aValues[nMaterialIndex].ResolveMaterialPair(this, nMaterialIndex, m_vEdits, 0, nMaterial, nSecond);
    // 5. Hidden, deleted or dropped by the season.
    if (IsHidden() || IsDeleted() || nMaterial == -9)
    {
        ClearGeometry();
        return;
    }
    // 6.
    m_nMaterialId = nMaterial;
    m_fRadiusScale = 1.0f;
    // 7. A parent whose own cage attachment failed keeps its children off.
    if (IsCageAttachFailed(pParent))
        return;
    // 8. An extension continues one of its parent's spines.
    const SSpineVertex* pParentTip = nullptr;
    if (IsExtension())
    {
        const std::vector<SSpineVertex>* pSpine = nullptr;
        const CNodeSkin* pSkin = nullptr;
        const CNodeSkin* pWeldSkin = nullptr;
        bool bThin = false, bBroken = false;
        if (pParent == nullptr ||
            !AttachOf(*pParent).GetSpineRecord(*pParent, GetArmIndex(), 0, pSpine, pSkin, pWeldSkin, bThin, bBroken,
                                               false) ||
            pSpine == nullptr || pSpine->empty() || !(pSpine->back().m_fRadius > 0.0f))
            return;
        pParentTip = &pSpine->back();
        if (m_pGrowth)
            m_pGrowth->m_matExtensionFrame = pParentTip->m_matFrame;
    }
    // 9. Weld decision; a parent that joins its children (a stitch) does the joining itself.
    m_bWeldActive = !IsExtension() && GetBoolValue(WELDING_ENABLED) && GetModelSettings().m_fResolution != 1.0f &&
                    !(pParent != nullptr && pParent->GetKind().m_pJoining != nullptr &&
                      pParent->GetKind().m_pJoining->JoinsChildren(*pParent));
    if (m_bWeldActive && !m_bWeldRayHint)
    {
        m_aWeldRayHint = {-1, 0, 0};
        m_bWeldRayHint = true;
    }
    // 10. Placement on the parent; the weld ray hint takes the segment its search finds.
    LastFoundSegment().pParent = nullptr;
    bool bPlaced = false;
    {
        CKeptAttachTurnScope turn(m_keptAttachTurn);
        bPlaced = ComputeFromParent(pParent, nullptr, nullptr);
    }
    if (!bPlaced || !PassesKnockoutForces())
    {
        ResetPlacement();
    }
    else
    {
        if (m_bWeldActive && pParent != nullptr)
            FillWeldRayHint(*pParent);
        // 11.
        if (m_pGrowth)
        {
            m_pGrowth->m_fPositionOnParent = GetClampedStartPercent();
            m_pGrowth->m_fAngleOnParent = m_fAngleStartPercent;
            m_pGrowth->m_vecStoredAttach = m_vecPosition;
        }
        // 12. Start radius; an extension starts at its parent's tip.
        m_fStartRadius = ComputeStartRadius();
        m_fBranchRadius = m_fStartRadius;
        if (pParentTip != nullptr)
        {
            m_vecPosition = pParentTip->m_vecPosition;
            m_matFrame = pParentTip->m_matFrame;
        }
        // 13. A subdivision branch hands its cut faces back and starts a fresh cage record.
        if (IsSubdSkin())
        {
            m_bSubdivisionSkin = true;
            m_bWeldActive = false;
            ReleaseCutFaces(pParent);
            if (m_pCage)
                m_pCage->Clear();
            else
                m_pCage = std::make_unique<SBranchCage>();
            // The skin build fills the cage quads into it; its first ring follows the hole cut
            // below (none yet).
            if (!m_pSubdivision)
                m_pSubdivision = std::make_unique<SBranchSubdivisionInput>();
            m_pSubdivision->m_vCageRing.clear();
        }
        // 14.
        m_fSpineLength = 0.0f;
        // 15. Subdivision attachment into the parent's cage.
        if (m_bSubdivisionSkin && !IsDeleted())
        {
            const float a = GetStartAngle();
            float fUpper = GetFloatValue(SUBDIVISION_UPPER_SPREAD) * 0.5f;
            float fLower = GetFloatValue(SUBDIVISION_LOWER_SPREAD) * 0.5f;
            const float k = std::fabs(a - 90.0f) / 90.0f * 4.0f + 1.0f;
            if (a < 90.0f)
                fLower *= k;
            else if (a > 90.0f)
                fUpper *= k;
            SBranchCage& cage = *m_pCage;
            cage.m_vecStartPoint = m_vecPosition;
            if (HasSubdivisionSkin(pParent) && !IsExtension())
            {
                // Only a branch parent has a cage to cut: any other has no spot at this position.
                int nResult = 2;
                if (auto* pBranch = dynamic_cast<CBranchNode*>(pParent))
                {
                    float fAngle = 0.0f;
                    nResult = pBranch->BuildSubdivisionCage(
                        cage.m_vecStartPoint, m_matFrame, m_fStartRadius, fUpper, fLower,
                        GetEnumValue(SKIN_TYPE) == SKIN_SUBD_RECTANGULAR, fAngle, cage.m_vAttachRing, cage.m_vCutFaces,
                        cage.m_fRingTexturePeriod);
                }
                if (nResult == 0 && m_pSubdivision)
                    CopyRingToCageRecords(cage.m_vAttachRing, m_pSubdivision->m_vCageRing);
                if (nResult != 0)
                {
                    cage.m_bFailedAttach = true;
                    cage.m_bAttachShown = false;
                    if (const char* pszHint = CageHint(nResult))
                        QueueMessage(pszHint);
                }
            }
        }
        // 16. Weld and spine.
        if (HasValidPosition())
        {
            if (m_pHandDrawn)
            {
                BuildHandDrawnSpine();
                if (m_bWeldActive)
                    WeldHandDrawn();
                else
                    SetFirstFreeSample(0);
                if (m_pGrowth && m_bWeldActive)
                    RecordGrowthWeld();
            }
            else
            {
                SnapStartToParentSurface();
                // The weld moves the start point alone: its oriented start frame serves the growth.
                SOrientedStart oriented;
                if (m_bWeldActive && !m_bSubdivisionSkin)
                {
                    WeldToParent(&oriented);
                    if (m_pGrowth && m_bWeldActive)
                        RecordGrowthWeld();
                }
                // The level-0 spine's block, last written a compute ago, asked for while the
                // master spine grows: the resampling after the placement then stores into cached
                // lines instead of waiting for them a few at a time.
                CachePrefetch::Elements(m_sLod0.m_vSpine.data(), m_sLod0.m_vSpine.capacity());
                m_bSpineBlockAsked = true;
                // So are the kept resample frame and chord turns that build compares first.
                CachePrefetch::WholeElement(&m_keptSpineFrame);
                CachePrefetch::WholeElement(&m_keptSpineTurns);
                GrowSpine(&oriented);
            }
        }
        // 17.
        if (HasValidPosition())
            UpdateShapeControl();
        else if (m_bSubdivisionSkin)
            ReleaseCutFaces(pParent);
    }
    // 18. The node's box: the master spine grown by the start radius.
    LumBoundingBox box = SpineSampleBox(m_vSpineSamples);
    if (box.IsValid())
    {
        const float r = std::max(m_fStartRadius, 0.0f);
        box.m_vecMin = box.m_vecMin - LumVector3{r, r, r};
        box.m_vecMax = box.m_vecMax + LumVector3{r, r, r};
    }
    SetBoundingBox(box);
}

void CBranchNode::ReleaseCageFaces(std::vector<int32_t>& vFaces)
{
#pragma omp critical(SylvaBranchCageCut)
    {
        if (m_pCage)
        {
            std::vector<uint32_t> vList;
            for (int32_t nFace : vFaces)
                if (nFace >= 0)
                    vList.push_back(static_cast<uint32_t>(nFace));
            RestoreCageFaces(m_pCage->m_vFaces, m_pCage->m_vQuads, vList);
        }
    }
    vFaces.clear();
}

void CBranchNode::ReleaseCutFaces(CNode* pParent)
{
    if (!m_pCage || m_pCage->m_vCutFaces.empty())
        return;
    std::vector<int32_t> vFaces;
    vFaces.reserve(m_pCage->m_vCutFaces.size());
    for (uint32_t uiFace : m_pCage->m_vCutFaces)
        if (uiFace <= static_cast<uint32_t>(INT32_MAX))
            vFaces.push_back(static_cast<int32_t>(uiFace));
    if (auto* pBranch = dynamic_cast<CBranchNode*>(pParent))
        pBranch->ReleaseCageFaces(vFaces);
    m_pCage->m_vCutFaces.clear();
}

void CBranchNode::RecordGrowthWeld()
{
    if (!m_pGrowth || !m_pWeld)
        return;
    auto pCopy = std::make_unique<SBranchWeld>(*m_pWeld);
    const LumVector3 anchor = m_pGrowth->m_vecStoredAttach;
    for (CSkinVertex& v : pCopy->m_vRings)
        v.m_vPosition = v.m_vPosition - anchor;
    pCopy->m_vecCentre = pCopy->m_vecCentre - anchor;
    m_pGrowth->m_vecWeldOffset = m_pWeld->m_vecCentre - anchor;
    m_pGrowth->m_pGrowthWeld = std::move(pCopy);
}
