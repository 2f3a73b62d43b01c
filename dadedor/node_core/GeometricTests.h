#pragma once
// Geometric tests shared by the node meshes and their triangle octree: ray/triangle (one- and
// two-sided Moller-Trumbore), closest point on a triangle (Voronoi regions, Ericson), the
// triangle/box and plane/box overlap (separating axes, Akenine-Moller), and the ray/box test
// of the ray-slope method (Eisemann, Grosch, Mueller, Magnor 2007), which also gives the entry
// distance. Single precision, no state, no messages: every function is safe on any thread.
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumVector.h"

// Front-side ray/triangle test. A miss (0, nothing written) when det = e1 . (d x e2) is below
// 0.000001 (back side or parallel); otherwise det is enlarged by 0.000001 and the hit needs
// 0 <= u <= det, 0 <= v, u + v <= det before t, u and v are divided by it. u weighs corner 1,
// v corner 2. u and v are written once computed; t only on a hit. t may be negative.
constexpr float kRayTriangleEpsilon = 0.000001f;
// Inline: the ray casts of welding call it for every triangle near the hint.
inline int IntersectRayTriangle(const LumVector3& origin, const LumVector3& direction, const LumVector3& c0,
                                const LumVector3& c1, const LumVector3& c2, float& t, float& u, float& v)
{
    const LumVector3 e1 = c1 - c0;
    const LumVector3 e2 = c2 - c0;
    const LumVector3 p = direction.Cross(e2);
    float det = e1.Dot(p);
    if (!(det >= kRayTriangleEpsilon))
        return 0;
    det += kRayTriangleEpsilon;
    const LumVector3 s = origin - c0;
    u = s.Dot(p);
    if (u < 0.0f || u > det)
        return 0;
    const LumVector3 q = s.Cross(e1);
    v = direction.Dot(q);
    if (v < 0.0f || u + v > det)
        return 0;
    const float inv = 1.0f / det;
    t = e2.Dot(q) * inv;
    u *= inv;
    v *= inv;
    return 1;
}

#if defined(__SSE2__)
// Corners of four triangles, one lane each: x, y and z of corners 0, 1 and 2.
struct SRayTriangles4
{
    __m128 x0, y0, z0, x1, y1, z1, x2, y2, z2;
};

// Four triangles as the test uses them: corner 0 and the edges e1 = c1 - c0, e2 = c2 - c0. They
// do not depend on the ray, so many rays may share one preparation.
struct SRayTriangleEdges4
{
    __m128 x0, y0, z0, e1x, e1y, e1z, e2x, e2y, e2z;
};

inline SRayTriangleEdges4 PrepareRayTriangles4(const SRayTriangles4& c)
{
    return {c.x0,
            c.y0,
            c.z0,
            _mm_sub_ps(c.x1, c.x0),
            _mm_sub_ps(c.y1, c.y0),
            _mm_sub_ps(c.z1, c.z0),
            _mm_sub_ps(c.x2, c.x0),
            _mm_sub_ps(c.y2, c.y0),
            _mm_sub_ps(c.z2, c.z0)};
}

// The ray's origin and direction, each word in all four lanes.
struct SRayLanes4
{
    __m128 ox, oy, oz, dx, dy, dz;
};

inline SRayLanes4 RayLanes4(const LumVector3& origin, const LumVector3& direction)
{
    return {_mm_set1_ps(origin.x),    _mm_set1_ps(origin.y),    _mm_set1_ps(origin.z),
            _mm_set1_ps(direction.x), _mm_set1_ps(direction.y), _mm_set1_ps(direction.z)};
}

// IntersectRayTriangle on four prepared triangles at once. Every lane does that test's float
// operations in the same order and compares the same way (NaN included); a packed IEEE
// operation rounds each lane as the scalar one does, so bit k of the answer is set exactly when
// the scalar test hits triangle k, and lane k of t then has the same bits as its t. Lanes that
// miss hold an unspecified t. With pUV, hit lanes of pUV[0] and pUV[1] get u and v (divided by
// det) as the scalar test writes them. The ray's words in lanes, as RayLanes4 gives them.
inline int IntersectRayTriangleEdges4(const SRayLanes4& ray, const SRayTriangleEdges4& c, __m128& t,
                                      __m128* pUV = nullptr)
{
    const __m128 dx = ray.dx, dy = ray.dy, dz = ray.dz;
    const __m128 e1x = c.e1x, e1y = c.e1y, e1z = c.e1z;
    const __m128 e2x = c.e2x, e2y = c.e2y, e2z = c.e2z;
    const __m128 px = _mm_sub_ps(_mm_mul_ps(dy, e2z), _mm_mul_ps(dz, e2y));
    const __m128 py = _mm_sub_ps(_mm_mul_ps(dz, e2x), _mm_mul_ps(dx, e2z));
    const __m128 pz = _mm_sub_ps(_mm_mul_ps(dx, e2y), _mm_mul_ps(dy, e2x));
    __m128 det = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e1x, px), _mm_mul_ps(e1y, py)), _mm_mul_ps(e1z, pz));
    const __m128 eps = _mm_set1_ps(kRayTriangleEpsilon);
    __m128 hit = _mm_cmpge_ps(det, eps);
    if (_mm_movemask_ps(hit) == 0)
        return 0;
    det = _mm_add_ps(det, eps);
    const __m128 sx = _mm_sub_ps(ray.ox, c.x0);
    const __m128 sy = _mm_sub_ps(ray.oy, c.y0);
    const __m128 sz = _mm_sub_ps(ray.oz, c.z0);
    const __m128 zero = _mm_setzero_ps();
    const __m128 u = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, px), _mm_mul_ps(sy, py)), _mm_mul_ps(sz, pz));
    hit = _mm_andnot_ps(_mm_or_ps(_mm_cmplt_ps(u, zero), _mm_cmpgt_ps(u, det)), hit);
    const __m128 qx = _mm_sub_ps(_mm_mul_ps(sy, e1z), _mm_mul_ps(sz, e1y));
    const __m128 qy = _mm_sub_ps(_mm_mul_ps(sz, e1x), _mm_mul_ps(sx, e1z));
    const __m128 qz = _mm_sub_ps(_mm_mul_ps(sx, e1y), _mm_mul_ps(sy, e1x));
    const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, qx), _mm_mul_ps(dy, qy)), _mm_mul_ps(dz, qz));
    hit = _mm_andnot_ps(_mm_or_ps(_mm_cmplt_ps(v, zero), _mm_cmpgt_ps(_mm_add_ps(u, v), det)), hit);
    const int nHits = _mm_movemask_ps(hit);
    if (nHits == 0)
        return 0;
    const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), det);
    t = _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e2x, qx), _mm_mul_ps(e2y, qy)), _mm_mul_ps(e2z, qz)), inv);
    if (pUV != nullptr)
    {
        pUV[0] = _mm_mul_ps(u, inv);
        pUV[1] = _mm_mul_ps(v, inv);
    }
    return nHits;
}

// The same with the ray's words broadcast here.
inline int IntersectRayTriangleEdges4(const LumVector3& origin, const LumVector3& direction,
                                      const SRayTriangleEdges4& c, __m128& t, __m128* pUV = nullptr)
{
    return IntersectRayTriangleEdges4(RayLanes4(origin, direction), c, t, pUV);
}

// IntersectRayTriangleEdges4 on four triangles given by their corners.
inline int IntersectRayTriangle4(const LumVector3& origin, const LumVector3& direction, const SRayTriangles4& c,
                                 __m128& t)
{
    return IntersectRayTriangleEdges4(origin, direction, PrepareRayTriangles4(c), t);
}
#endif

// Two-sided ray/triangle test: a miss when |det| < 0.000001 (nothing written); u is written
// and must lie in [0, 1], then v is written and u + v must not exceed 1; t is written on a hit
// and may be negative. det > 0 means the ray meets the side that (c1 - c0) x (c2 - c0) faces.
int IntersectRayTriangleTwoSided(const LumVector3& origin, const LumVector3& direction, const LumVector3& c0,
                                 const LumVector3& c1, const LumVector3& c2, float& t, float& u, float& v);

// Closest point of triangle a, b, c to p, given the edges ab = b - a and ac = c - a. Returns
// out.
LumVector3& ClosestPointOnTriangleVoronoi(LumVector3& out, const LumVector3& a, const LumVector3& b,
                                          const LumVector3& c, const LumVector3& ab, const LumVector3& ac,
                                          const LumVector3& p);

// The same with the edges computed here.
LumVector3& ClosestPointOnTriangle(LumVector3& out, const LumVector3& a, const LumVector3& b, const LumVector3& c,
                                   const LumVector3& p);

// 1 when the triangle overlaps the cell given by centre and half-extents (touching counts).
int TriangleBoxOverlap(const LumVector3& centre, const LumVector3& halfExtents, const LumVector3& c0,
                       const LumVector3& c1, const LumVector3& c2);

// 1 when the plane n . x + d = 0 meets the cell of the given half-extents centred at the origin.
int PlaneBoxOverlap(const LumVector3& normal, float d, const LumVector3& halfExtents);

// box := component-wise minimum and maximum of the two points. Returns box.
LumBoundingBox& MakeBoxFromPoints(const LumVector3& a, const LumVector3& b, LumBoundingBox& box);

// True when p lies inside triangle a, b, c or on its edges (three same-side tests); false for
// a triangle with two identical corners.
bool PointInTriangleExact(const LumVector3& p, const LumVector3& a, const LumVector3& b, const LumVector3& c);

// plane := unit normal of (p2 - p1) x (p3 - p1) (the zero vector when degenerate) and
// d = -normal . p1. Returns the cross product's length (twice the area).
float PlaneFromPoints(float* pPlane, const LumVector3& p1, const LumVector3& p2, const LumVector3& p3);

// The largest interior angle of the triangle, in degrees. A corner whose two edge lengths
// multiply to 0 counts as 0; the cosine is held to [-1, 1].
float TriangleCornerAngle(const LumVector3& a, const LumVector3& b, const LumVector3& c);

// f enlarged by a relative 1e-5 and an absolute 1e-6: early-out tests (plane distance against
// the best distance so far, cell distance against the best hit) compare with this, so that
// float rounding never skips a candidate that would have won.
inline float WithRoundingSlack(float f) { return f + (f < 0.0f ? -f : f) * 1e-5f + 1e-6f; }

// A ray prepared for the ray-slope box test.
struct SSlopeRay
{
    float x, y, z;           // origin
    float i, j, k;           // direction
    float ii, ij, ik;        // 1 / direction (infinite for a zero component)
    int32_t m_nClass;        // 0..25 by the signs of i, j, k (ESlopeClass)
    float ibyj, jbyi, kbyj, jbyk, ibyk, kbyi;  // slopes
    float c_xy, c_xz, c_yx, c_yz, c_zx, c_zy;  // intercepts
};

// Direction classes by the signs of x, y, z (M negative, P positive, O exactly zero; -0 is
// zero). The zero direction falls into OOP.
enum ESlopeClass : int32_t
{
    MMM, MMP, MPM, MPP, PMM, PMP, PPM, PPP, POO, MOO, OPO, OMO, OOP, OOM,
    OMM, OMP, OPM, OPP, MOM, MOP, POM, POP, MMO, MPO, PMO, PPO
};

// Fills the prepared ray from an origin and a direction of any length.
void RaySlopeInit(const LumVector3& origin, const LumVector3& direction, SSlopeRay& ray);

// True when the ray meets the box (touching counts; boxes wholly behind the origin miss). On a
// hit fEntry receives the ray parameter at which it enters the box (0 or less when the origin
// is inside); on a miss fEntry is not written.
bool RaySlopeIntersectsBox(const SSlopeRay& ray, const LumBoundingBox& box, float& fEntry);
