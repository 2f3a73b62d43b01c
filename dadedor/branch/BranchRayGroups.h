#pragma once
// The nearest front-side hit of a ray over triangles prepared in groups of four lanes, as
// CBranchNode::PrepareRayRange lays them out: nine rows of four lanes a group (corner 0 x, y, z,
// edge 1 x, y, z, edge 2 x, y, z), two groups side by side in 72 floats (row r of both groups as
// eight floats at 8 r, the first group's four first), and beside them each lane's triangle
// (0xFFFFFFFF for a padding lane, whose rows are NaN, so that no ray hits it). A lane counts
// when IntersectRayTriangle hits its triangle with t >= 0; the nearest is the first such lane,
// in lane order, of the smallest t. Four lanes at a time (SSE2), or eight (two groups) where
// the processor has AVX; every lane does the one-triangle test's float operations in their
// order, so both paths give its lane, t, u and v bit for bit. Plain functions, safe on any
// thread.
#include <cfloat>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumVector.h"

namespace BranchRayGroups {

enum class EPath
{
    FourLanes,
    EightLanes,  // AVX; runs as FourLanes on a processor without it
};

// True when this processor runs the path as itself.
bool HasPath(EPath path);
// The fastest path this processor has.
EPath BestPath();

// True when the byte offset of every vertex of a skin of uiVertices fits in 32 bits (the corner
// addresses are then made from 32-bit products); the side records' offsets then fit too.
inline bool SkinOffsetsFit32(uint32_t uiVertices)
{
    static_assert(sizeof(CSkinSideRecord) <= sizeof(CSkinVertex), "side records no larger than vertices");
    return uint64_t{uiVertices} * sizeof(CSkinVertex) <= uint64_t{1} << 32;
}

struct SNearestHit
{
    uint32_t m_uiTriangle = 0xFFFFFFFFu;  // the lane's triangle; 0xFFFFFFFF: no lane counts
    float m_fT = FLT_MAX;
    float m_fU = 0.0f;  // u and v divided by the test's det, as IntersectRayTriangle gives them
    float m_fV = 0.0f;
};

// uLanes is a multiple of 4 (whole groups).
SNearestHit Nearest(const float* pGroups, const uint32_t* pLanes, size_t uLanes, const LumVector3& origin,
                    const LumVector3& direction, EPath path);

// Nearest's search on one path as a plain function, for a caller that casts many rays on one
// path: from best = SNearestHit{} it leaves Nearest's answer in best.
using Search = void (*)(const float* pGroups, const uint32_t* pLanes, size_t uLanes, const LumVector3& origin,
                        const LumVector3& direction, SNearestHit& best);
Search SearchOf(EPath path);

// Search for two rays a and b over the same groups: bestA and bestB (two records), each from
// SNearestHit{}, get Nearest's answer for their ray (an odd group of lanes is tested for both
// rays at once).
using SearchTwo = void (*)(const float* pGroups, const uint32_t* pLanes, size_t uLanes, const SLumRay& a,
                           const SLumRay& b, SNearestHit& bestA, SNearestHit& bestB);
SearchTwo SearchTwoOf(EPath path);

#if defined(__SSE2__)
// Words i to i + 3 of three corners blended, (a w0 + b w1) + c w2 in each lane.
inline __m128 BlendWords4(const float* pa, const float* pb, const float* pc, int i, __m128 W0, __m128 W1, __m128 W2)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(pa + i), W0), _mm_mul_ps(_mm_loadu_ps(pb + i), W1)),
                      _mm_mul_ps(_mm_loadu_ps(pc + i), W2));
}
#endif

// The position and texture coordinates BlendWalkHit gives the hit vertex of a triangle of
// corners a, b and c, with its operations in its order ((a w0 + b w1) + c w2, the position then
// plus offset, the skin's anchor where added, else zero).
inline void BlendHitPointCorners(const CSkinVertex& a, const CSkinVertex& b, const CSkinVertex& c,
                                 const LumVector3& offset, const float (&afW)[3], CSkinVertex& out)
{
    const float w0 = afW[0], w1 = afW[1], w2 = afW[2];
#if defined(__SSE2__)
    // Words 0-3 and 15-18 of the corners in lanes, each lane the plain blend's operations in
    // their order; the position's three lanes and the texture coordinates' two are stored.
    static_assert(offsetof(CSkinVertex, m_afTexCoords) == 15 * sizeof(float), "texture coordinates at word 15");
    const __m128 W0 = _mm_set1_ps(w0), W1 = _mm_set1_ps(w1), W2 = _mm_set1_ps(w2);
    const float *pa = reinterpret_cast<const float*>(&a), *pb = reinterpret_cast<const float*>(&b),
                *pc = reinterpret_cast<const float*>(&c);
    const __m128 position = _mm_add_ps(BlendWords4(pa, pb, pc, 0, W0, W1, W2),
                                       _mm_setr_ps(offset.x, offset.y, offset.z, 0.0f));
    const __m128 uv = BlendWords4(pa, pb, pc, 15, W0, W1, W2);
    float* o = reinterpret_cast<float*>(&out);
    _mm_storel_pi(reinterpret_cast<__m64*>(o), position);
    _mm_store_ss(o + 2, _mm_movehl_ps(position, position));
    _mm_storel_pi(reinterpret_cast<__m64*>(o + 15), uv);
#else
    out.m_vPosition = a.m_vPosition * w0 + b.m_vPosition * w1 + c.m_vPosition * w2 + offset;
    for (int k = 0; k < 2; ++k)
        out.m_afTexCoords[k] = a.m_afTexCoords[k] * w0 + b.m_afTexCoords[k] * w1 + c.m_afTexCoords[k] * w2;
#endif
}

// BlendHitPointCorners of the triangle at index position uiTriangle, with the skin's indices,
// vertices and offset read before.
inline void BlendHitPoint(const uint32_t* pIndices, const CSkinVertex* pVertices, const LumVector3& offset,
                          uint32_t uiTriangle, const float (&afW)[3], CSkinVertex& out)
{
    const uint32_t i0 = pIndices[uiTriangle], i1 = pIndices[uiTriangle + 1], i2 = pIndices[uiTriangle + 2];
    BlendHitPointCorners(pVertices[i0], pVertices[i1], pVertices[i2], offset, afW, out);
}

// BlendHitPoint's position alone: the corners' texture coordinates are not read.
inline LumVector3 BlendHitPosition(const CNodeSkin& skin, uint32_t uiTriangle, const float (&afW)[3])
{
    const LumVector3 offset = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
    const uint32_t* pIndices = skin.m_pIndices;
    const CSkinVertex* pVertices = skin.m_pVertices;
    const CSkinVertex &a = pVertices[pIndices[uiTriangle]], &b = pVertices[pIndices[uiTriangle + 1]],
                      &c = pVertices[pIndices[uiTriangle + 2]];
#if defined(__SSE2__)
    const __m128 position = _mm_add_ps(BlendWords4(reinterpret_cast<const float*>(&a),
                                                   reinterpret_cast<const float*>(&b),
                                                   reinterpret_cast<const float*>(&c), 0, _mm_set1_ps(afW[0]),
                                                   _mm_set1_ps(afW[1]), _mm_set1_ps(afW[2])),
                                       _mm_setr_ps(offset.x, offset.y, offset.z, 0.0f));
    float afPosition[4];
    _mm_storeu_ps(afPosition, position);
    return LumVector3{afPosition[0], afPosition[1], afPosition[2]};
#else
    return a.m_vPosition * afW[0] + b.m_vPosition * afW[1] + c.m_vPosition * afW[2] + offset;
#endif
}

inline void BlendHitPoint(const CNodeSkin& skin, uint32_t uiTriangle, const float (&afW)[3], CSkinVertex& out)
{
    const LumVector3 offset = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
    BlendHitPoint(skin.m_pIndices, skin.m_pVertices, offset, uiTriangle, afW, out);
}

}  // namespace BranchRayGroups
