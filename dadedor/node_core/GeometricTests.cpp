/*
 * Stateless tests of rays, planes, points and boxes against triangles and boxes, with results
 * handed back through reference parameters and return values. The box test for rays works in two
 * stages: RaySlopeInit must first fill the SSlopeRay with the direction class, slopes and
 * intercepts, and RaySlopeIntersectsBox then reads them for as many boxes as wanted. The triangle
 * and box overlap test finishes in PlaneBoxOverlap, and the short closest point form derives two
 * edges and passes them to the Voronoi form. Touching counts as overlapping in the box tests.
 */
#include "dadedor/node_core/GeometricTests.h"

#include <algorithm>
#include <cmath>

namespace {

const float kEpsilon = 0.000001f;

// Sign of one axis of a direction class: -1, 0 or +1.
struct SClassSigns
{
    int8_t a[3];
};

// The index in this table is the class number stored in SSlopeRay::m_nClass, so the order must not
// change on its own. It holds the 27 sign combinations of three axes less the all-zero one.
const SClassSigns kClassSigns[26] = {
    {{-1, -1, -1}}, {{-1, -1, 1}}, {{-1, 1, -1}}, {{-1, 1, 1}}, {{1, -1, -1}}, {{1, -1, 1}}, {{1, 1, -1}},
    {{1, 1, 1}},    {{1, 0, 0}},   {{-1, 0, 0}},  {{0, 1, 0}},  {{0, -1, 0}},  {{0, 0, 1}},  {{0, 0, -1}},
    {{0, -1, -1}},  {{0, -1, 1}},  {{0, 1, -1}},  {{0, 1, 1}},  {{-1, 0, -1}}, {{-1, 0, 1}}, {{1, 0, -1}},
    {{1, 0, 1}},    {{-1, -1, 0}}, {{-1, 1, 0}},  {{1, -1, 0}}, {{1, 1, 0}},
};

// The comparison with zero is exact: a tiny component still counts as moving, and -0.0 gives 0.
int SignOf(float f) { return f < 0.0f ? -1 : (f == 0.0f ? 0 : 1); }

// Slope of axis b over axis a and the intercept of the ray line in the (a, b) plane.
float Slope(const SSlopeRay& r, int a, int b)
{
    // The diagonal has no entry, so a and b must differ; -1 would index before the array.
    static const int kIndex[3][3] = {{-1, 0, 1}, {2, -1, 3}, {4, 5, -1}};
    const float* slopes[6] = {&r.jbyi, &r.kbyi, &r.ibyj, &r.kbyj, &r.ibyk, &r.jbyk};
    return *slopes[kIndex[a][b]];
}

// The value of b where a is 0, so Slope * a + Intercept is the ray line's b coordinate at a given
// a.
float Intercept(const SSlopeRay& r, int a, int b)
{
    static const int kIndex[3][3] = {{-1, 0, 1}, {2, -1, 3}, {4, 5, -1}};
    const float* intercepts[6] = {&r.c_xy, &r.c_xz, &r.c_yx, &r.c_yz, &r.c_zx, &r.c_zy};
    return *intercepts[kIndex[a][b]];
}

// Angle at corner in degrees, 0 when either edge has no length.
float Angle(const LumVector3& corner, const LumVector3& p, const LumVector3& q)
{
    const LumVector3 e1 = p - corner;
    const LumVector3 e2 = q - corner;
    const float fLen = e1.Length() * e2.Length();
    if (fLen == 0.0f)
        return 0.0f;
    const float c = e1.Dot(e2) / fLen;
    // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * 57.295776f;
}

}  // namespace

// Solves for the hit as c0 + u * (c1 - c0) + v * (c2 - c0), at origin + t * direction. Returns 1
// on a hit. On a miss t is left as it was, while u and v may already have been written.
int IntersectRayTriangleTwoSided(const LumVector3& origin, const LumVector3& direction, const LumVector3& c0,
                                 const LumVector3& c1, const LumVector3& c2, float& t, float& u, float& v)
{
    const LumVector3 e1 = c1 - c0;
    const LumVector3 e2 = c2 - c0;
    const LumVector3 p = direction.Cross(e2);
    const float det = e1.Dot(p);
    // Both signs of det pass, which makes the test two-sided; the negated form also rejects NaN.
    // det grows with the triangle's area and the direction's length, so the limit is absolute:
    // legs of 0.0005 at a right angle, facing a unit ray, give 0.00000025 and count as a miss.
    if (!(det <= -kEpsilon || det >= kEpsilon))
        return 0;
    const float inv = 1.0f / det;
    const LumVector3 s = origin - c0;
    u = s.Dot(p) * inv;
    if (u < 0.0f || u > 1.0f)
        return 0;
    const LumVector3 q = s.Cross(e1);
    v = direction.Dot(q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return 0;
    // t is not range checked: a negative value is a hit behind the origin, which the caller has to
    // sort out.
    t = e2.Dot(q) * inv;
    return 1;
}

// Finds which corner, edge or face region p lies in and projects it there. ab and ac must be b - a
// and c - a.
LumVector3& ClosestPointOnTriangleVoronoi(LumVector3& out, const LumVector3& a, const LumVector3& b,
                                          const LumVector3& c, const LumVector3& ab, const LumVector3& ac,
                                          const LumVector3& p)
{
    const LumVector3 ap = p - a;
    const LumVector3 bp = p - b;
    const LumVector3 cp = p - c;
    const float d1 = ab.Dot(ap);
    const float d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return out = a;
    const float d3 = ab.Dot(bp);
    const float d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3)
        return out = b;
    // vc is p's signed weight for corner c; at or below 0, p lies on the outer side of ab. With a
    // (0,0), b (4,0), c (0,4) and p (1,-1), d1 is 4, d3 is -12 and vc is -64, so the fraction is 4
    // / 16 and the result (1,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return out = a + ab * (d1 / (d1 - d3));
    const float d5 = ab.Dot(cp);
    const float d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6)
        return out = c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return out = a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    // d4 - d3 and d5 - d6 are the projections of p on bc measured from b and from c; their sum is
    // the squared length of bc.
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f)
        return out = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return out = a + ab * (vb * denom) + ac * (vc * denom);
}

LumVector3& ClosestPointOnTriangle(LumVector3& out, const LumVector3& a, const LumVector3& b, const LumVector3& c,
                                   const LumVector3& p)
{
    return ClosestPointOnTriangleVoronoi(out, a, b, c, b - a, c - a, p);
}

// The box is centred on the origin and the plane is normal * x + d = 0. Only two opposite corners
// matter: vmin lies furthest against the normal, vmax furthest along it, and the plane cuts the
// box when they are not strictly on one side.
int PlaneBoxOverlap(const LumVector3& normal, float d, const LumVector3& halfExtents)
{
    LumVector3 vmin, vmax;
    for (int q = 0; q < 3; ++q)
    {
        if (normal[q] > 0.0f)
        {
            vmin[q] = -halfExtents[q];
            vmax[q] = halfExtents[q];
        }
        else
        {
            vmin[q] = halfExtents[q];
            vmax[q] = -halfExtents[q];
        }
    }
    if (normal.Dot(vmin) + d > 0.0f)
        return 0;
    if (normal.Dot(vmax) + d >= 0.0f)
        return 1;
    return 0;
}

// Separating axis test over 13 axes: nine edge crosses, the three box axes and the triangle's
// normal. One axis with a gap proves there is no overlap.
int TriangleBoxOverlap(const LumVector3& centre, const LumVector3& h, const LumVector3& c0, const LumVector3& c1,
                       const LumVector3& c2)
{
    // Moving the box centre to the origin makes its projection symmetric, -rad to rad, and
    // PlaneBoxOverlap needs it there.
    const LumVector3 v0 = c0 - centre;
    const LumVector3 v1 = c1 - centre;
    const LumVector3 v2 = c2 - centre;
    const LumVector3 e0 = v1 - v0;
    const LumVector3 e1 = v2 - v1;
    const LumVector3 e2 = v0 - v2;

    // Axis tests: the projections of two corners bound the interval (the third projects like
    // one of them on an axis built from an edge).
    auto reject = [](float p, float q, float rad) { return std::min(p, q) > rad || std::max(p, q) < -rad; };
    // Edge x X axis: L = (0, -e.z, e.y): projection a*v.y - b*v.z with a = e.z, b = e.y.
    auto axisX = [&](const LumVector3& e, const LumVector3& va, const LumVector3& vb) {
        const float a = e.z, b = e.y;
        const float rad = std::fabs(a) * h.y + std::fabs(b) * h.z;
        return reject(a * va.y - b * va.z, a * vb.y - b * vb.z, rad);
    };
    // The sign of an axis does not matter, since the box interval is symmetric.
    auto axisY = [&](const LumVector3& e, const LumVector3& va, const LumVector3& vb) {
        const float a = e.z, b = e.x;
        const float rad = std::fabs(a) * h.x + std::fabs(b) * h.z;
        return reject(-a * va.x + b * va.z, -a * vb.x + b * vb.z, rad);
    };
    auto axisZ = [&](const LumVector3& e, const LumVector3& va, const LumVector3& vb) {
        const float a = e.y, b = e.x;
        const float rad = std::fabs(a) * h.x + std::fabs(b) * h.y;
        return reject(a * va.x - b * va.y, a * vb.x - b * vb.y, rad);
    };
    if (axisX(e0, v0, v2) || axisY(e0, v0, v2) || axisZ(e0, v1, v2))
        return 0;
    if (axisX(e1, v0, v2) || axisY(e1, v0, v2) || axisZ(e1, v0, v1))
        return 0;
    if (axisX(e2, v0, v1) || axisY(e2, v0, v1) || axisZ(e2, v1, v2))
        return 0;

    for (int q = 0; q < 3; ++q)
    {
        const float fMin = std::min({v0[q], v1[q], v2[q]});
        const float fMax = std::max({v0[q], v1[q], v2[q]});
        if (fMin > h[q] || fMax < -h[q])
            return 0;
    }

    // A triangle without area has a zero normal and passes this last test, so the earlier axes
    // decide its result.
    const LumVector3 normal = e0.Cross(e1);
    const float d = -normal.Dot(v0);
    return PlaneBoxOverlap(normal, d, h);
}

LumBoundingBox& MakeBoxFromPoints(const LumVector3& a, const LumVector3& b, LumBoundingBox& box)
{
    box.m_vecMin = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    box.m_vecMax = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    return box;
}

// An edge counts as inside. The height of p over the triangle's plane drops out of the products,
// so this tests p's projection along the normal.
bool PointInTriangleExact(const LumVector3& p, const LumVector3& a, const LumVector3& b, const LumVector3& c)
{
    if (a == b || b == c || a == c)
        return false;
    auto sameSide = [&](const LumVector3& from, const LumVector3& to, const LumVector3& third) {
        const LumVector3 edge = to - from;
        return edge.Cross(third - from).Dot(edge.Cross(p - from)) >= 0.0f;
    };
    return sameSide(b, c, a) && sameSide(a, c, b) && sameSide(a, b, c);
}

// Writes four floats, the unit normal and the offset, and returns twice the triangle's area.
// (0,0,5), (2,0,5), (0,3,5) give 0, 0, 1, -5 and return 6. Collinear points return 0 with a zero
// normal.
float PlaneFromPoints(float* pPlane, const LumVector3& p1, const LumVector3& p2, const LumVector3& p3)
{
    const LumVector3 n = (p2 - p1).Cross(p3 - p1);
    const float fLen = n.Length();
    const LumVector3 unit = fLen != 0.0f ? n * (1.0f / fLen) : n;
    pPlane[0] = unit.x;
    pPlane[1] = unit.y;
    pPlane[2] = unit.z;
    pPlane[3] = -unit.Dot(p1);
    return fLen;
}

// The largest of the three angles in degrees: 60 for an equilateral triangle, near 180 for a
// sliver with one corner between the others.
float TriangleCornerAngle(const LumVector3& a, const LumVector3& b, const LumVector3& c)
{
    return std::max({Angle(a, b, c), Angle(b, c, a), Angle(c, a, b)});
}

void RaySlopeInit(const LumVector3& origin, const LumVector3& direction, SSlopeRay& r)
{
    r.x = origin.x;
    r.y = origin.y;
    r.z = origin.z;
    r.i = direction.x;
    r.j = direction.y;
    r.k = direction.z;
    // A zero component gives infinity here and infinity or NaN in products below; the box test
    // skips such axes and never reads those values.
    r.ii = 1.0f / r.i;
    r.ij = 1.0f / r.j;
    r.ik = 1.0f / r.k;

    const int sx = SignOf(r.i), sy = SignOf(r.j), sz = SignOf(r.k);
    r.m_nClass = OOP;
    for (int n = 0; n < 26; ++n)
    {
        const SClassSigns& s = kClassSigns[n];
        if (s.a[0] == sx && s.a[1] == sy && s.a[2] == sz)
        {
            r.m_nClass = n;
            break;
        }
    }

    r.ibyj = r.i * r.ij;
    r.jbyi = r.j * r.ii;
    r.kbyj = r.k * r.ij;
    r.jbyk = r.j * r.ik;
    r.ibyk = r.i * r.ik;
    r.kbyi = r.k * r.ii;
    r.c_xy = r.y - r.jbyi * r.x;
    r.c_xz = r.z - r.kbyi * r.x;
    r.c_yx = r.x - r.ibyj * r.y;
    r.c_yz = r.z - r.kbyj * r.y;
    r.c_zx = r.x - r.ibyk * r.z;
    r.c_zy = r.y - r.jbyk * r.z;
}

bool RaySlopeIntersectsBox(const SSlopeRay& r, const LumBoundingBox& box, float& fEntry)
{
    const SClassSigns& s = kClassSigns[r.m_nClass >= 0 && r.m_nClass < 26 ? r.m_nClass : OOP];
    const float org[3] = {r.x, r.y, r.z};
    const float inv[3] = {r.ii, r.ij, r.ik};
    const LumVector3& lo = box.m_vecMin;
    const LumVector3& hi = box.m_vecMax;

    // Rejects a box wholly behind the origin on a moving axis, or beside it on an axis the ray
    // does not move along.
    for (int q = 0; q < 3; ++q)
    {
        if (s.a[q] < 0 && org[q] < lo[q])
            return false;
        if (s.a[q] > 0 && org[q] > hi[q])
            return false;
        if (s.a[q] == 0 && (org[q] < lo[q] || org[q] > hi[q]))
            return false;
    }
    for (int a = 0; a < 3; ++a)
    {
        if (s.a[a] == 0)
            continue;
        // Where the ray leaves the slab of axis a, it must already have reached the slab of b.
        // From (0,-5) along (1,1) to a box from 1 to 2 on both axes, y at x = 2 is -3, below 1: a
        // miss.
        const float fFar = s.a[a] < 0 ? lo[a] : hi[a];
        for (int b = 0; b < 3; ++b)
        {
            if (b == a || s.a[b] == 0)
                continue;
            if (s.a[b] < 0)
            {
                if (Slope(r, a, b) * fFar - hi[b] + Intercept(r, a, b) > 0.0f)
                    return false;
            }
            else if (Slope(r, a, b) * fFar - lo[b] + Intercept(r, a, b) < 0.0f)
                return false;
        }
    }
    bool bAny = false;
    float fBest = 0.0f;
    for (int q = 0; q < 3; ++q)
    {
        if (s.a[q] == 0)
            continue;
        const float fNear = s.a[q] < 0 ? hi[q] : lo[q];
        // The ray is inside once it has passed the last near plane, so the largest t wins. It
        // counts in lengths of direction, and is not positive when the origin is inside the box.
        const float t = (fNear - org[q]) * inv[q];
        if (!bAny || t > fBest)
            fBest = t;
        bAny = true;
    }
    fEntry = fBest;
    return true;
}
