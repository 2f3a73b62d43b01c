// Bowyer-Watson insertion (A. Bowyer, "Computing Dirichlet tessellations", 1981; D. F. Watson,
// "Computing the n-dimensional Delaunay tessellation...", 1981) without a point-location
// structure: every insertion walks the whole triangle list, so the walk order decides which
// records are replaced and where the new ones go.
#include "dadedor/render_tools/Triangulator2d.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace
{
using EdgeKey = std::pair<int, int>;

// Puts the smaller index first, so two triangles that run along an edge in opposite directions
// give the same key. Virtual corners are negative and therefore sort before the points.
EdgeKey Key(int i, int j) { return i < j ? EdgeKey(i, j) : EdgeKey(j, i); }

// An edge met a second time is taken out again. After toggling the edges of a group of triangles,
// the inner edges, met twice, are gone and the outline remains.
void Toggle(std::set<EdgeKey>& set, const EdgeKey& key)
{
    auto it = set.find(key);
    if (it != set.end())
        set.erase(it);
    else
        set.insert(key);
}

// The comparison is strict, so a point exactly on the circle is outside, and a record with radius
// 0 contains no point at all.
bool InsideCircle(const STriangle2d& tri, float fX, float fY)
{
    const float dx = tri.m_fCentreX - fX, dy = tri.m_fCentreY - fY;
    return tri.m_fRadiusSquared > dx * dx + dy * dy;
}

bool IsReal(const STriangle2d& tri) { return tri.m_nA >= 0 && tri.m_nB >= 0 && tri.m_nC >= 0; }

bool TestBit(const uint32_t* pBits, int nIndex)
{
    // Index 37 is bit 5 of word 1.
    return ((pBits[nIndex >> 5] >> (nIndex & 31)) & 1u) != 0;
}
}  // namespace

CTriangulator2d::CTriangulator2d() { Reset(); }

void CTriangulator2d::Reset()
{
    m_vPoints.clear();
    m_vTriangles.clear();
    // Both seeds have the same circumcircle, centred at (0.5, 0.5) and passing through the four
    // virtual corners. The first point inside the rectangle thus removes both, their shared edge
    // (-3, -1) cancels out, and the four outer edges give four new triangles.
    static const int kSeeds[2][3] = {{-1, -2, -3}, {-1, -3, -4}};
    for (const auto& seed : kSeeds)
    {
        STriangle2d tri;
        tri.m_nA = seed[0];
        tri.m_nB = seed[1];
        tri.m_nC = seed[2];
        CircumcircleOf(tri);
        m_vTriangles.push_back(tri);
    }
}

void CTriangulator2d::ScaleToUnitBox(float fWidth, float fHeight)
{
    const float m = fWidth > fHeight ? fWidth : fHeight;
    if (!(m > 0.0f))
        return;
    // A 200 x 100 image gives the factors 1 and 0.5.
    m_fScaleX = fWidth / m;
    m_fScaleY = fHeight / m;
}

void CTriangulator2d::PointAt(int nIndex, float& fX, float& fY) const
{
    switch (nIndex)
    {
    case -1: fX = -100.0f; fY = -100.0f; return;
    case -2: fX = 101.0f; fY = -100.0f; return;
    case -3: fX = 101.0f; fY = 101.0f; return;
    case -4: fX = -100.0f; fY = 101.0f; return;
    default: break;
    }
    // An index that names neither a stored point nor a virtual corner yields the origin instead of
    // reading past the list.
    if (nIndex < 0 || static_cast<size_t>(nIndex) * 2 + 1 >= m_vPoints.size())
    {
        fX = fY = 0.0f;
        return;
    }
    fX = m_vPoints[nIndex * 2];
    fY = m_vPoints[nIndex * 2 + 1];
}

float CTriangulator2d::Orientation(int nA, int nB, int nC) const
{
    float xa, ya, xb, yb, xc, yc;
    PointAt(nA, xa, ya);
    PointAt(nB, xb, yb);
    PointAt(nC, xc, yc);
    return (xb - xa) * (ya - yc) - (xa - xc) * (yb - ya);
}

void CTriangulator2d::CircumcircleOf(STriangle2d& tri) const
{
    float xa, ya, xb, yb, xc, yc;
    PointAt(tri.m_nA, xa, ya);
    PointAt(tri.m_nB, xb, yb);
    PointAt(tri.m_nC, xc, yc);
    const float det = (xa - xb) * (yb - yc) - (ya - yb) * (xb - xc);
    // The determinant is twice the signed area. For corners nearly in a line the division would
    // blow up, so the record gets an empty circle, and the circle test of later insertions leaves
    // it in the list.
    if (std::fabs(det) < 0.00001f)
    {
        tri.m_fCentreX = -100.0f;
        tri.m_fCentreY = -100.0f;
        tri.m_fRadiusSquared = 0.0f;
    }
    else
    {
        // The centre is equally far from a and b and from b and c. These are the right-hand sides
        // of the two linear equations that follow, solved below by Cramer's rule.
        const float t = (xa * xa + ya * ya - xb * xb - yb * yb) / 2.0f;
        const float r = (xb * xb + yb * yb - xc * xc - yc * yc) / 2.0f;
        tri.m_fCentreX = ((yb - yc) * t - (ya - yb) * r) / det;
        tri.m_fCentreY = ((xa - xb) * r - (xb - xc) * t) / det;
        const float dx = tri.m_fCentreX - xa, dy = tri.m_fCentreY - ya;
        tri.m_fRadiusSquared = dx * dx + dy * dy;
    }
    // Triangles with a virtual corner keep this value and the default split point. A real triangle
    // with any area ranks above them, so refinement prefers it.
    tri.m_fPriority = -1.0f;
    if (!IsReal(tri))
        return;
    tri.m_fPriority = std::fabs((xb - xa) * (yc - ya) - (xc - xa) * (yb - ya)) - 1.0f;
    tri.m_fSplitX = (xa + xb + xc) / 3.0f;
    tri.m_fSplitY = (ya + yb + yc) / 3.0f;
    const float ab = std::hypot(xb - xa, yb - ya);
    const float bc = std::hypot(xc - xb, yc - yb);
    const float ca = std::hypot(xa - xc, ya - yc);
    // A long thin triangle is split on its long side, not at a centroid close to that side.
    if (ab > 0.75f * (bc + ca))
    {
        // Sides of 1, 0.6 and 0.6 qualify, since 1 > 0.9. An equilateral triangle does not, as 1 <
        // 1.5, and keeps its centroid.
        tri.m_fSplitX = (xa + xb) / 2.0f;
        tri.m_fSplitY = (ya + yb) / 2.0f;
    }
    if (bc > 0.75f * (ca + ab))
    {
        tri.m_fSplitX = (xb + xc) / 2.0f;
        tri.m_fSplitY = (yb + yc) / 2.0f;
    }
    // Two sides can pass when the third is very short, and the later test then wins: with ab = bc
    // = 1 and ca = 0.1 the split point ends up at the middle of bc.
    if (ca > 0.75f * (bc + ab))
    {
        tri.m_fSplitX = (xc + xa) / 2.0f;
        tri.m_fSplitY = (yc + ya) / 2.0f;
    }
}

void CTriangulator2d::FixOrientation(STriangle2d& tri) const
{
    // Swapping two corners reverses the turn and leaves the circle and the area as they were, so
    // the record needs no recomputation.
    if (Orientation(tri.m_nA, tri.m_nB, tri.m_nC) < 0.0f)
        std::swap(tri.m_nB, tri.m_nC);
}

STriangle2d CTriangulator2d::MakeTriangle(int nA, int nB, int nC) const
{
    STriangle2d tri;
    tri.m_nA = nA;
    tri.m_nB = nB;
    tri.m_nC = nC;
    CircumcircleOf(tri);
    FixOrientation(tri);
    return tri;
}

void CTriangulator2d::AddPoint(float fX, float fY)
{
    const float x = fX * m_fScaleX, y = fY * m_fScaleY;
    // The index is taken before the coordinates are appended, so it is the new point's own.
    const int n = GetPointCount();
    m_vPoints.push_back(x);
    m_vPoints.push_back(y);

    // The set is ordered, so the new triangles are appended by ascending edge key and the list
    // order is reproducible. If no circle holds the point, the set stays empty and only the point
    // list grows.
    std::set<EdgeKey> boundary;
    size_t nKept = 0;
    for (size_t i = 0; i < m_vTriangles.size(); ++i)
    {
        const STriangle2d& tri = m_vTriangles[i];
        if (InsideCircle(tri, x, y))
        {
            Toggle(boundary, Key(tri.m_nA, tri.m_nB));
            Toggle(boundary, Key(tri.m_nB, tri.m_nC));
            Toggle(boundary, Key(tri.m_nC, tri.m_nA));
            continue;
        }
        // The kept records are compacted in place. nKept never passes i, so no record is
        // overwritten before it has been read.
        m_vTriangles[nKept++] = tri;
    }
    m_vTriangles.resize(nKept);
    for (const EdgeKey& key : boundary)
        m_vTriangles.push_back(MakeTriangle(key.first, key.second, n));
}

void CTriangulator2d::AddPoints(const std::vector<LumVector3>& points)
{
    for (const LumVector3& p : points)
        AddPoint(p.x, p.y);
}

void CTriangulator2d::RemoveOuterTriangles()
{
    size_t nKept = 0;
    for (size_t i = 0; i < m_vTriangles.size(); ++i)
        if (IsReal(m_vTriangles[i]))
            m_vTriangles[nKept++] = m_vTriangles[i];
    m_vTriangles.resize(nKept);
}

bool CTriangulator2d::TriangleCoversMask(const STriangle2d& tri, const uint32_t* pBits, int nWidth, int nHeight,
                                         bool bStrict) const
{
    if (!IsReal(tri) || pBits == nullptr || nWidth <= 0 || nHeight <= 0)
        return false;
    const int aIndex[3] = {tri.m_nA, tri.m_nB, tri.m_nC};
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k)
    {
        float x, y;
        PointAt(aIndex[k], x, y);
        // Truncation toward zero, then the upper bound first.
        int64_t px = static_cast<int64_t>(static_cast<float>(nWidth) * x / m_fScaleX);
        int64_t py = static_cast<int64_t>(static_cast<float>(nHeight) * y / m_fScaleY);
        if (!(std::isfinite(x) && std::isfinite(y)))
            px = py = 0;
        // A corner at x = 1.0 in a grid 200 wide lands on 200 and is pulled back to 199. With the
        // corners clamped, the cells of the bounding box, and so the bit index, stay inside the
        // grid.
        px = px > nWidth - 1 ? nWidth - 1 : px;
        px = px < 0 ? 0 : px;
        py = py > nHeight - 1 ? nHeight - 1 : py;
        py = py < 0 ? 0 : py;
        X[k] = px;
        Y[k] = py;
    }
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    for (int64_t y = minY; y <= maxY; ++y)
        for (int64_t x = minX; x <= maxX; ++x)
        {
            // Each value tells on which side of one edge the cell lies, in exact integers. For
            // corners (0,0), (4,0), (0,4), cell (1,1) gives 8, 4, 4 and is covered, while cell
            // (3,3) gives -8, 12, 12 and is not.
            const int64_t e1 = (x - X[2]) * (Y[1] - Y[2]) - (y - Y[2]) * (X[1] - X[2]);
            const int64_t e2 = (Y[0] - Y[1]) * (x - X[1]) - (X[0] - X[1]) * (y - Y[1]);
            const int64_t e3 = (x - X[0]) * (Y[2] - Y[0]) - (y - Y[0]) * (X[2] - X[0]);
            // On an edge counts as covered, whichever way the corners turn.
            const bool bCovered = (e1 <= 0 && e2 <= 0 && e3 <= 0) || (e1 >= 0 && e2 >= 0 && e3 >= 0);
            if (!bCovered)
                continue;
            const bool bSet = TestBit(pBits, static_cast<int>(y * nWidth + x));
            if (bStrict && !bSet)
                return false;
            if (!bStrict && bSet)
                return true;
        }
    // The corner cells themselves count as covered, so at least one bit has been tested by now.
    // Strict mode got here without a clear bit, loose mode without a set one.
    return bStrict;
}

void CTriangulator2d::RemoveFailingTriangles(const uint32_t* pBits, int nWidth, int nHeight, bool bStrict)
{
    if (nWidth <= 0 || nHeight <= 0 || pBits == nullptr)
        return;
    size_t nKept = 0;
    for (size_t i = 0; i < m_vTriangles.size(); ++i)
        if (TriangleCoversMask(m_vTriangles[i], pBits, nWidth, nHeight, bStrict))
            m_vTriangles[nKept++] = m_vTriangles[i];
    m_vTriangles.resize(nKept);
}

void CTriangulator2d::ConformToLine(float fPointX, float fPointY, float fDirX, float fDirY)
{
    // With a unit direction, side() is a signed distance and alignment() a cosine. A zero
    // direction stays zero, puts every point at distance 0 and so leads to no flip.
    const float fLength = std::sqrt(fDirX * fDirX + fDirY * fDirY);
    if (fLength != 0.0f)
    {
        fDirX /= fLength;
        fDirY /= fLength;
    }
    auto side = [&](int n) {
        float x, y;
        PointAt(n, x, y);
        return fDirY * (x - fPointX) - fDirX * (y - fPointY);
    };
    // A point exactly on the line is on neither side, so an edge that merely ends on the line does
    // not count as crossing it.
    auto opposite = [](float s1, float s2) { return (s1 > 0.0f && s2 < 0.0f) || (s1 < 0.0f && s2 > 0.0f); };
    // Returns 1 for an edge parallel to the line and 0 for one at right angles to it or without
    // length.
    auto alignment = [&](int n1, int n2) {
        float x1, y1, x2, y2;
        PointAt(n1, x1, y1);
        PointAt(n2, x2, y2);
        float ux = x1 - x2, uy = y1 - y2;
        const float l = std::sqrt(ux * ux + uy * uy);
        if (l != 0.0f)
        {
            ux /= l;
            uy /= l;
        }
        return std::fabs(ux * fDirX + uy * fDirY);
    };
    auto otherCorner = [](const STriangle2d& tri, int a, int b) {
        for (int n : {tri.m_nA, tri.m_nB, tri.m_nC})
            if (n != a && n != b)
                return n;
        return -1;
    };

    // The walk restarts at the lowest key after every flip; an edge's verdict depends only on
    // its two triangles, so only the edges of the two flipped triangles can change theirs. The
    // qualifying keys are kept in order and renewed for those edges alone, which finds the same
    // flips in the same order as a full rescan.
    std::set<EdgeKey> retired;
    m_vFlipped.clear();
    std::map<EdgeKey, std::vector<int>> edgeTriangles;  // triangle positions, ascending
    auto edgesOf = [](const STriangle2d& tri) {
        return std::array<EdgeKey, 3>{Key(tri.m_nA, tri.m_nB), Key(tri.m_nB, tri.m_nC), Key(tri.m_nC, tri.m_nA)};
    };
    for (size_t i = 0; i < m_vTriangles.size(); ++i)
        for (const EdgeKey& key : edgesOf(m_vTriangles[i]))
            edgeTriangles[key].push_back(static_cast<int>(i));
    // The two triangles the adjacency pass pairs for a key: the first and second meeting, a
    // third meeting starting over.
    auto pairOf = [&](const EdgeKey& key, int& t1, int& t2) {
        auto it = edgeTriangles.find(key);
        if (it == edgeTriangles.end() || it->second.size() < 2)
            return false;
        // Positions {2, 5, 9} yield 2 and 5, and {2, 5, 9, 12} yield 9 and 12. The lists must stay
        // ascending for this.
        const size_t nPairs = it->second.size() / 2;
        t1 = it->second[2 * (nPairs - 1)];
        t2 = it->second[2 * (nPairs - 1) + 1];
        return true;
    };
    auto qualifies = [&](const EdgeKey& key, int& t1, int& t2, int& o1, int& o2) {
        if (retired.count(key) != 0 || !pairOf(key, t1, t2))
            return false;
        const int a = key.first, b = key.second;
        if (!opposite(side(a), side(b)))
            return false;
        const float fOld = alignment(a, b);
        o1 = otherCorner(m_vTriangles[t1], a, b);
        o2 = otherCorner(m_vTriangles[t2], a, b);
        // FLT_MAX beats any cosine, so a diagonal that no longer crosses the line is preferred.
        // Otherwise it must be better aligned: 0.87 (30 degrees) replaces 0.5 (60 degrees).
        const float fNew = opposite(side(o1), side(o2)) ? alignment(o1, o2) : FLT_MAX;
        if (!(fNew > fOld))
            return false;
        const STriangle2d& T1 = m_vTriangles[t1];
        const STriangle2d& T2 = m_vTriangles[t2];
        // Both splits cover the same area only if the quadrilateral is convex. A unit square gives
        // 2 and 2. With edge (0,0)-(0,1) and opposite corners (1,2) and (-1,2) it is 2 against 6,
        // and the flip is refused.
        const float fBefore = std::fabs(Orientation(T1.m_nA, T1.m_nB, T1.m_nC)) + std::fabs(Orientation(T2.m_nA, T2.m_nB, T2.m_nC));
        const float fAfter = std::fabs(Orientation(o1, o2, a)) + std::fabs(Orientation(o1, o2, b));
        return std::fabs(fBefore - fAfter) < 0.00001f;
    };
    std::set<EdgeKey> candidates;
    auto renew = [&](const EdgeKey& key) {
        int t1, t2, o1, o2;
        if (qualifies(key, t1, t2, o1, o2))
            candidates.insert(key);
        else
            candidates.erase(key);
    };
    for (const auto& entry : edgeTriangles)
        renew(entry.first);
    while (!candidates.empty())
    {
        // Copied rather than referenced, because the renewal at the end of this round erases the
        // key from the set.
        const EdgeKey key = *candidates.begin();
        int t1, t2, o1, o2;
        if (!qualifies(key, t1, t2, o1, o2))
        {
            candidates.erase(candidates.begin());
            continue;
        }
        // The two positions leave the lists of their old edges before the records change, since
        // afterwards the old edges could no longer be derived from them.
        std::vector<EdgeKey> touched;
        for (int t : {t1, t2})
            for (const EdgeKey& e : edgesOf(m_vTriangles[t]))
            {
                std::vector<int>& list = edgeTriangles[e];
                list.erase(std::remove(list.begin(), list.end(), t), list.end());
                if (list.empty())
                    edgeTriangles.erase(e);
                touched.push_back(e);
            }
        const int a = key.first, b = key.second;
        // The records are rewritten in place, so the positions held in edgeTriangles stay valid
        // for the other triangles. Edge a-b gives way to o1-o2, with a in one triangle and b in
        // the other.
        STriangle2d& T1 = m_vTriangles[t1];
        T1.m_nA = o1;
        T1.m_nB = o2;
        T1.m_nC = a;
        CircumcircleOf(T1);
        FixOrientation(T1);
        STriangle2d& T2 = m_vTriangles[t2];
        T2.m_nA = o1;
        T2.m_nB = o2;
        T2.m_nC = b;
        CircumcircleOf(T2);
        FixOrientation(T2);
        for (int t : {t1, t2})
            for (const EdgeKey& e : edgesOf(m_vTriangles[t]))
            {
                std::vector<int>& list = edgeTriangles[e];
                list.insert(std::upper_bound(list.begin(), list.end(), t), t);
                touched.push_back(e);
            }
        // The key must be retired before the renewal: it is among the touched edges, and being
        // retired is what drops it from the candidates for good.
        retired.insert(key);
        m_vFlipped.push_back(key);
        for (const EdgeKey& e : touched)
            renew(e);
    }
}

void CTriangulator2d::RefineLargest()
{
    if (m_vTriangles.empty())
        return;
    size_t nSeed = 0;
    for (size_t i = 1; i < m_vTriangles.size(); ++i)
        if (m_vTriangles[i].m_fPriority > m_vTriangles[nSeed].m_fPriority)
            nSeed = i;
    // A copy, because the record is erased from the list before its corners have served their
    // purpose.
    const STriangle2d seed = m_vTriangles[nSeed];
    const int n = GetPointCount();
    // The split point comes from stored coordinates and is already scaled, so it is appended
    // directly. Going through AddPoint would apply the factors twice.
    const float x = seed.m_fSplitX, y = seed.m_fSplitY;
    m_vPoints.push_back(x);
    m_vPoints.push_back(y);

    // The seed is removed without a circle test, so the cavity starts from its three edges even if
    // rounding puts the point outside its circle.
    std::set<EdgeKey> boundary = {Key(seed.m_nA, seed.m_nB), Key(seed.m_nB, seed.m_nC), Key(seed.m_nC, seed.m_nA)};
    m_vTriangles.erase(m_vTriangles.begin() + static_cast<std::ptrdiff_t>(nSeed));

    // The cavity grows through neighbours only: each time the first record in list order that
    // holds the point in its circle and shares an edge with the boundary. Removing a record
    // changes no other record's circle, so the records holding the point are found once.
    std::vector<size_t> holding;
    for (size_t i = 0; i < m_vTriangles.size(); ++i)
        if (InsideCircle(m_vTriangles[i], x, y))
            holding.push_back(i);
    std::vector<bool> removed(holding.size(), false);
    for (;;)
    {
        bool bFound = false;
        for (size_t h = 0; h < holding.size(); ++h)
        {
            if (removed[h])
                continue;
            const STriangle2d& tri = m_vTriangles[holding[h]];
            const EdgeKey keys[3] = {Key(tri.m_nA, tri.m_nB), Key(tri.m_nB, tri.m_nC), Key(tri.m_nC, tri.m_nA)};
            if (boundary.count(keys[0]) == 0 && boundary.count(keys[1]) == 0 && boundary.count(keys[2]) == 0)
                continue;
            for (const EdgeKey& key : keys)
                Toggle(boundary, key);
            removed[h] = true;
            bFound = true;
            // The search starts over after each removal, because the grown boundary may now touch
            // a record that was passed over earlier.
            break;
        }
        if (!bFound)
            break;
    }
    // The positions in holding ascend, so one cursor beside the list is enough. A record whose
    // circle holds the point but which the cavity never reached is kept.
    size_t nKept = 0, h = 0;
    for (size_t i = 0; i < m_vTriangles.size(); ++i)
    {
        while (h < holding.size() && holding[h] < i)
            ++h;
        if (h < holding.size() && holding[h] == i && removed[h])
            continue;
        m_vTriangles[nKept++] = m_vTriangles[i];
    }
    m_vTriangles.resize(nKept);
    for (const EdgeKey& key : boundary)
    {
        STriangle2d tri;
        tri.m_nA = key.first;
        tri.m_nB = key.second;
        tri.m_nC = n;
        CircumcircleOf(tri);
        // A split point in the middle of an outer edge lies on that edge, which is still in the
        // boundary. For edge (0,0)-(1,0) and point (0.5,0) the triangle would have no area, so it
        // is left out.
        if (std::fabs(Orientation(tri.m_nA, tri.m_nB, tri.m_nC)) < 0.00001f)
            continue;
        FixOrientation(tri);
        m_vTriangles.push_back(tri);
    }
}

void CTriangulator2d::Refine(int nCount)
{
    for (int i = 0; i < nCount; ++i)
        RefineLargest();
}

void CTriangulator2d::GetPoints(std::vector<LumVector3>& points) const
{
    const int n = GetPointCount();
    points.resize(static_cast<size_t>(n));
    // Dividing by the factors undoes the scaling: a stored 0.25 with factor 0.5 comes back as 0.5.
    // Unused points are kept so that the indices from GetTriangles still match.
    for (int i = 0; i < n; ++i)
        points[i] = LumVector3{m_vPoints[i * 2] / m_fScaleX, m_vPoints[i * 2 + 1] / m_fScaleY, 0.0f};
}

void CTriangulator2d::GetTriangles(std::vector<int>& indices) const
{
    indices.clear();
    for (const STriangle2d& tri : m_vTriangles)
        if (IsReal(tri))
        {
            indices.push_back(tri.m_nA);
            indices.push_back(tri.m_nC);
            indices.push_back(tri.m_nB);
        }
}
