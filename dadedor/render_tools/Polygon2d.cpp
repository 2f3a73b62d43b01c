/*
 * Tests segments and points in the plane and cuts a polygon into triangles given as corner
 * indices. The point test counts edge crossings with the segment test, and the triangulation uses
 * both to choose its cuts. An optional centre is first inserted into the caller's point list as a
 * new corner, so the returned indices refer to the changed list. The remaining ring is then
 * reduced by one corner at a time.
 */
#include "dadedor/render_tools/Polygon2d.h"

#include <algorithm>

namespace
{
// Sign of cross(v, w) from an exact comparison of its two products.
int CrossSign(float fVx, float fVy, float fWx, float fWy)
{
    // Comparing the products avoids a subtraction; 0 means parallel vectors or one of zero length.
    const float p = fVx * fWy, q = fVy * fWx;
    return p > q ? 1 : (p < q ? -1 : 0);
}

bool WithinBox(float fX, float fY, float fAx, float fAy, float fBx, float fBy)
{
    return fX >= std::min(fAx, fBx) && fX <= std::max(fAx, fBx) && fY >= std::min(fAy, fBy) &&
           fY <= std::max(fAy, fBy);
}

bool Meet(SPoint2d a, SPoint2d b, SPoint2d c, SPoint2d d) { return SegmentsIntersect2D(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y); }

float Distance2(SPoint2d a, SPoint2d b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Corner k is visible from the centre when the segment to it meets no edge but the two that
// end at corner k.
bool Visible(const std::vector<SPoint2d>& polygon, SPoint2d centre, int k)
{
    const int n = static_cast<int>(polygon.size());
    for (int i = 0; i < n; ++i)
    {
        const int j = (i + 1) % n;
        // These edges touch the segment at corner k itself and would hide every corner.
        if (i == k || j == k)
            continue;
        if (Meet(centre, polygon[k], polygon[i], polygon[j]))
            return false;
    }
    return true;
}
}  // namespace

bool SegmentsIntersect2D(float fAx, float fAy, float fBx, float fBy, float fCx, float fCy, float fDx, float fDy)
{
    const int o1 = CrossSign(fDx - fCx, fDy - fCy, fAx - fCx, fAy - fCy);
    const int o2 = CrossSign(fDx - fCx, fDy - fCy, fBx - fCx, fBy - fCy);
    const int o3 = CrossSign(fBx - fAx, fBy - fAy, fCx - fAx, fCy - fAy);
    const int o4 = CrossSign(fBx - fAx, fBy - fAy, fDx - fAx, fDy - fAy);
    // A proper crossing: each segment has its ends strictly on opposite sides of the other.
    if (o1 != 0 && o2 != 0 && o1 != o2 && o3 != 0 && o4 != 0 && o3 != o4)
        return true;
    // A sign of 0 puts the point on the other segment's line, and the box check tells whether it
    // lies within that segment. Touching ends therefore count as meeting.
    if (o1 == 0 && WithinBox(fAx, fAy, fCx, fCy, fDx, fDy))
        return true;
    if (o2 == 0 && WithinBox(fBx, fBy, fCx, fCy, fDx, fDy))
        return true;
    if (o3 == 0 && WithinBox(fCx, fCy, fAx, fAy, fBx, fBy))
        return true;
    if (o4 == 0 && WithinBox(fDx, fDy, fAx, fAy, fBx, fBy))
        return true;
    return false;
}

bool PointInPolygon2D(const std::vector<SPoint2d>& polygon, SPoint2d q)
{
    // The test segment ends here, so the polygon has to stay well below x = 1000 for this end to
    // be outside.
    const SPoint2d far{1000.0f, 0.0f};
    const size_t n = polygon.size();
    int nCount = 0;
    for (size_t i = 0; i < n; ++i)
        if (Meet(q, far, polygon[i], polygon[(i + 1) % n]))
            ++nCount;
    return (nCount & 1) != 0;
}

void TriangulatePolygon2D(std::vector<SPoint2d>& points, std::vector<int>& triangles, bool bAddCentre,
                          SPoint2d centre)
{
    triangles.clear();
    if (points.size() < 3)
        return;
    if (bAddCentre && PointInPolygon2D(points, centre))
    {
        const int n = static_cast<int>(points.size());
        std::vector<bool> visible(static_cast<size_t>(n));
        int J = -1;
        for (int k = 0; k < n; ++k)
        {
            visible[k] = Visible(points, centre, k);
            if (visible[k] && (J < 0 || Distance2(points[k], centre) < Distance2(points[J], centre)))
                J = k;
        }
        // A centre that sees no corner (rounding on a degenerate polygon) has nothing to attach
        // to and is ignored.
        if (J >= 0)
        {
            const int K = J == 0 ? n - 1 : J - 1;
            const int M = J == n - 1 ? 0 : J + 1;
            // The centre goes between J, the nearest visible corner, and one neighbour. The next
            // corner M is chosen if the previous one K is hidden, or if M is visible and no
            // farther away.
            if (!visible[K] || (visible[M] && Distance2(points[M], centre) <= Distance2(points[K], centre)))
            {
                // Inserting shifts every later index by one, so the old M is now M + 1. If M was
                // 0, the centre becomes corner 0 and J moves as well. The triangle covers the
                // replaced edge, and the ring now runs through the centre.
                points.insert(points.begin() + M, centre);
                if (M != 0)
                    triangles.insert(triangles.end(), {J, M + 1, M});
                else
                    triangles.insert(triangles.end(), {J + 1, 1, 0});
            }
            else
            {
                // Here J moves to J + 1 while K keeps its index, unless J was 0 and everything
                // shifts.
                points.insert(points.begin() + J, centre);
                if (J != 0)
                    triangles.insert(triangles.end(), {K, J + 1, J});
                else
                    triangles.insert(triangles.end(), {K + 1, 1, 0});
            }
        }
    }

    std::vector<int> ring(points.size());
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = static_cast<int>(i);
    std::vector<SPoint2d> current;
    while (ring.size() >= 4)
    {
        current.clear();
        for (int n : ring)
            current.push_back(points[n]);
        const size_t m = ring.size();
        int nEar = -1;
        float fBest = 0.0f;
        for (size_t e = 0; e < m; ++e)
        {
            const SPoint2d p = current[e == 0 ? m - 1 : e - 1];
            const SPoint2d x = current[e + 1 == m ? 0 : e + 1];
            const float d = Distance2(p, x);
            // The length is compared first, which saves the costlier inside test for diagonals
            // that cannot win.
            if (nEar >= 0 && !(d < fBest))
                continue;
            if (PointInPolygon2D(current, SPoint2d{(p.x + x.x) / 2.0f, (p.y + x.y) / 2.0f}))
            {
                nEar = static_cast<int>(e);
                fBest = d;
            }
        }
        if (nEar < 0)
            break;
        const size_t e = static_cast<size_t>(nEar);
        // Corner e is cut off along the shortest diagonal whose midpoint lies inside the remaining
        // polygon. Five corners give two such cuts and the final triangle, three in all.
        triangles.insert(triangles.end(), {ring[e == 0 ? m - 1 : e - 1], ring[e], ring[e + 1 == m ? 0 : e + 1]});
        ring.erase(ring.begin() + nEar);
    }
    triangles.insert(triangles.end(), {ring[0], ring[1], ring[2]});
}
