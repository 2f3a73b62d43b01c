// Whole-mesh rebuilds of a CNodeSkin: refinement by longest-edge bisection (conforming across
// shared edges, seams included through weld ids) or centre splits, and pairing triangles into
// quads, most rectangular pairs first, each with the diagonal that avoids the largest angle.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "dadedor/node_core/GeometricTests.h"
#include "dadedor/node_core/NodeSkin.h"

namespace {

// -1, 0, +1; NaN is equivalent to NaN and orders after numbers.
int CompareTotal(double a, double b)
{
    // A plain < is false both ways for NaN, which would make it equivalent to every number and
    // break the ordering that std::map and std::sort depend on.
    const bool bNanA = std::isnan(a), bNanB = std::isnan(b);
    if (bNanA || bNanB)
        return bNanA == bNanB ? 0 : (bNanA ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Zero, negative, infinite and NaN tolerances all give false; positions are then compared exactly
// instead of by grid cell.
bool IsGridTolerance(float fTolerance) { return fTolerance > 0.0f && std::isfinite(fTolerance); }

LumVector3 NormalizedOrSame(const LumVector3& v)
{
    // A zero vector, such as the mean of two opposite normals, is returned as it is instead of
    // being divided by zero.
    const float len = v.Length();
    return len != 0.0f ? v * (1.0f / len) : v;
}

// One triangle of the refine list.
struct STriangleRefineRecord
{
    uint32_t m_auiCorners[3];
    uint32_t m_auiEdges[6];  // edge k: (smaller, larger) weld id of corners k and (k + 1) mod 3
    uint32_t m_uiZero = 0;
    float m_fPriority = 0.0f;
    uint8_t m_ucFlag = 0;
};
static_assert(offsetof(STriangleRefineRecord, m_fPriority) == 40, "priority is word 10");
static_assert(offsetof(STriangleRefineRecord, m_ucFlag) == 44, "flag is byte 44");

// Weld ids: coincident positions (within the tolerance) share one id, handed out in order of
// first look-up. The map is ordered by WeldLess (grid cells of the tolerance); a position also
// joins a neighbouring cell's point when that lies within the tolerance on every axis, so that
// positions straddling a cell border still weld.
class CWeldMap
{
public:
    explicit CWeldMap(float fTolerance) : m_less{fTolerance}, m_map(m_less) {}

    // Looks in the position's own cell first, where any stored point is less than one tolerance
    // away on each axis, then in the 26 cells around it. With tolerance 0.1, x = 0.09 is in cell 0
    // and x = 0.11 in cell 1; the probe of cell 0 finds the first point, 0.02 away, and both share
    // its id.
    uint32_t Lookup(const LumVector3& p)
    {
        const auto it = m_map.find(p);
        if (it != m_map.end())
            return it->second;
        const float tol = m_less.m_fTolerance;
        // Without a usable grid there are no neighbouring cells, and a position that is not finite
        // has no cell number to step from.
        if (IsGridTolerance(tol) && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
        {
            const double k[3] = {std::floor(double(p.x) / tol), std::floor(double(p.y) / tol),
                                 std::floor(double(p.z) / tol)};
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz)
                    {
                        if (dx == 0 && dy == 0 && dz == 0)
                            continue;
                        // The probe is the centre of the neighbouring cell, so that rounding to
                        // float is unlikely to push it over a border. The map then returns
                        // whichever point stands for that cell.
                        const LumVector3 probe{float((k[0] + dx + 0.5) * tol), float((k[1] + dy + 0.5) * tol),
                                               float((k[2] + dz + 0.5) * tol)};
                        const auto n = m_map.find(probe);
                        if (n == m_map.end())
                            continue;
                        const LumVector3& q = n->first;
                        // A point in a neighbouring cell can be almost two tolerances away, so the
                        // distance has to be checked. A position that joins this way is not stored
                        // itself; later look-ups still measure against the original point.
                        if (std::fabs(q.x - p.x) <= tol && std::fabs(q.y - p.y) <= tol && std::fabs(q.z - p.z) <= tol)
                            return n->second;
                    }
        }
        // Taken before the insertion, so that the first position gets id 0, the next new one id 1,
        // and so on.
        const uint32_t uiId = uint32_t(m_map.size());
        m_map.emplace(p, uiId);
        return uiId;
    }

private:
    // Must stay declared before m_map: members are initialised in declaration order, and the map
    // is constructed from this comparator.
    WeldLess m_less;
    std::map<LumVector3, uint32_t, WeldLess> m_map;
};

// The mean of two or three vertices: position, anchor copy, texture coordinates and weight
// averaged; frame vectors averaged and normalised; id and colour channels averaged in integer
// arithmetic; everything else from the default vertex.
CSkinVertex VertexMean(const CSkinVertex* const* v, int n)
{
    CSkinVertex out;
    LumVector3 pos{}, anchor{}, normal{}, binormal{}, tangent{};
    float u = 0.0f, w = 0.0f, weight = 0.0f;
    uint32_t uiId = 0;
    // One sum per channel, so that no carry runs into the neighbouring channel: three times 255 is
    // 765, more than a byte holds.
    uint32_t auiChannel[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i)
    {
        pos += v[i]->m_vPosition;
        anchor += v[i]->m_vAnchor;
        normal += v[i]->m_vNormal;
        binormal += v[i]->m_vBinormal;
        tangent += v[i]->m_vTangent;
        u += v[i]->m_afTexCoords[0];
        w += v[i]->m_afTexCoords[1];
        weight += v[i]->m_fRefineWeight;
        uiId += v[i]->m_uiVertexId;
        for (int c = 0; c < 4; ++c)
            auiChannel[c] += (v[i]->m_uiColor >> (8 * c)) & 0xFFu;
    }
    const float fScale = n == 3 ? 0.33333334f : 0.5f;
    out.m_vPosition = pos * fScale;
    out.m_vAnchor = anchor * fScale;
    out.m_afTexCoords[0] = u * fScale;
    out.m_afTexCoords[1] = w * fScale;
    out.m_fRefineWeight = weight / float(n);
    out.m_vNormal = NormalizedOrSame(normal * fScale);
    out.m_vBinormal = NormalizedOrSame(binormal * fScale);
    out.m_vTangent = NormalizedOrSame(tangent * fScale);
    out.m_uiVertexId = uiId / uint32_t(n);
    // Cleared first because the channels are OR-ed in. Their means round down: 10 and 13 give 11.
    out.m_uiColor = 0;
    for (int c = 0; c < 4; ++c)
        out.m_uiColor |= (auiChannel[c] / uint32_t(n)) << (8 * c);
    return out;
}

// Ranks triangles for splitting: large and uneven ones come first. The squared shortest over the
// squared longest edge, raised to 0.1, is taken from 1 and multiplied by the squared cross
// product. A 3-4-5 triangle has ratio 9 / 25 = 0.36 and cross product 12, giving about 0.097 * 144
// = 14. An equilateral triangle gets 0 at any size.
float Priority(const LumVector3& p0, const LumVector3& p1, const LumVector3& p2)
{
    const LumVector3 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    const float a = e0.Dot(e0), b = e1.Dot(e1), c = e2.Dot(e2);
    const float fMax = std::max({a, b, c});
    // Written as a negation so that NaN also ends here, along with triangles whose corners all
    // coincide.
    if (!(fMax > 0.0f))
        return 0.0f;
    const float fMin = std::min({a, b, c});
    const LumVector3 n = e0.Cross(p2 - p0);
    const float fArea2 = n.Dot(n);
    const float f = (1.0f - std::pow(fMin / fMax, 0.1f)) * fArea2;
    // NaN would break the ordering of the priority sort, so it ranks lowest, as 0.
    return std::isnan(f) ? 0.0f : f;
}

}  // namespace

// Compares axis by axis; the first axis with different cells decides. Positions in the same cell
// are equivalent, which makes them one key of the map. The cell formula must match the one in
// CWeldMap::Lookup, or its probes would miss. Flooring keeps cells equally wide across zero: with
// tolerance 0.1, -0.05 is in cell -1 and 0.05 in cell 0.
bool WeldLess::operator()(const LumVector3& a, const LumVector3& b) const
{
    const bool bGrid = IsGridTolerance(m_fTolerance);
    for (int i = 0; i < 3; ++i)
    {
        const double ka = bGrid ? std::floor(double(a[i]) / m_fTolerance) : double(a[i]);
        const double kb = bGrid ? std::floor(double(b[i]) / m_fTolerance) : double(b[i]);
        const int n = CompareTotal(ka, kb);
        if (n != 0)
            return n < 0;
    }
    return false;
}

// Gives the first corner that is not an end of the edge, or -1 if there is none, as in a triangle
// that repeats a corner. The 64-bit result keeps -1 apart from every 32-bit index.
int64_t OppositeVertex(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t uiEdgeA, uint32_t uiEdgeB)
{
    for (uint32_t i : {i0, i1, i2})
        if (i != uiEdgeA && i != uiEdgeB)
            return i;
    return -1;
}

// Splits triangles until their number has grown by the fraction fAmount. The work is done on
// copies of the vertices, side records and triangles, and the skin is written at the end. Kept
// triangles come first in the result and refined ones follow by priority, so the original triangle
// order is lost.
void CNodeSkin::RefineEdges(float fAmount)
{
    if (m_uiNumVertices == 0 || m_uiNumIndices == 0 || !std::isfinite(fAmount))
        return;
    const uint32_t uiTriangles = m_uiNumIndices / 3;

    std::vector<CSkinVertex> vertices(m_pVertices, m_pVertices + m_uiNumVertices);
    std::vector<CSkinSideRecord> sides(m_pSideRecords, m_pSideRecords + m_uiNumVertices);

    LumBoundingBox box;
    for (const CSkinVertex& v : vertices)
        box.GrowToInclude(v.m_vPosition);
    float e = 0.0f;
    if (box.IsValid())
    {
        const LumVector3 ext = box.GetExtent();
        e = std::min({ext.x, ext.y, ext.z});
    }
    // A thousandth of the smallest box extent, divided by the amount: extent 2 and amount 0.5 give
    // 0.004. A flat mesh gives 0, and an amount of 0 gives infinity or NaN; CWeldMap then compares
    // exactly.
    CWeldMap weld(e * 0.001f / fAmount);

    // Edges are stored by weld id, smaller first, so that two triangles find their common edge
    // although they run along it in opposite directions or use separate vertices at a seam.
    auto fill = [&](STriangleRefineRecord& r) {
        uint32_t wid[3];
        for (int k = 0; k < 3; ++k)
            wid[k] = weld.Lookup(vertices[r.m_auiCorners[k]].m_vPosition);
        for (int k = 0; k < 3; ++k)
        {
            r.m_auiEdges[2 * k] = std::min(wid[k], wid[(k + 1) % 3]);
            r.m_auiEdges[2 * k + 1] = std::max(wid[k], wid[(k + 1) % 3]);
        }
        r.m_fPriority = Priority(vertices[r.m_auiCorners[0]].m_vPosition, vertices[r.m_auiCorners[1]].m_vPosition,
                                 vertices[r.m_auiCorners[2]].m_vPosition);
    };
    auto makeRecord = [&](uint32_t a, uint32_t b, uint32_t c) {
        STriangleRefineRecord r;
        r.m_auiCorners[0] = a;
        r.m_auiCorners[1] = b;
        r.m_auiCorners[2] = c;
        fill(r);
        return r;
    };

    std::vector<std::array<uint32_t, 3>> keep;
    std::vector<STriangleRefineRecord> refine;
    for (uint32_t t = 0; t < uiTriangles; ++t)
    {
        const uint32_t* c = m_pIndices + 3 * t;
        // Such a triangle cannot be looked up in the vertices, so it is passed through unchanged.
        if (c[0] >= m_uiNumVertices || c[1] >= m_uiNumVertices || c[2] >= m_uiNumVertices)
        {
            keep.push_back({c[0], c[1], c[2]});
            continue;
        }
        // One corner with a weight above -0.5 is enough. The test is made once; the pieces of a
        // refinable triangle stay in the list whatever their averaged weights.
        const bool bRefinable = vertices[c[0]].m_fRefineWeight > -0.5f || vertices[c[1]].m_fRefineWeight > -0.5f ||
                                vertices[c[2]].m_fRefineWeight > -0.5f;
        if (bRefinable)
            refine.push_back(makeRecord(c[0], c[1], c[2]));
        else
            keep.push_back({c[0], c[1], c[2]});
    }

    // The 0.4 rounds up from a fraction of 0.6: ten triangles with amount 0.25 give 12.9 and so
    // 12, with amount 0.27 they give 13.1 and so 13.
    const double dTarget = std::trunc((double(fAmount) + 1.0) * double(refine.size()) + 0.4);
    if (!(dTarget > double(refine.size())))
        return;  // nothing would be split: the skin stays exactly as it is
    // Capped while still a double, because converting a value too large for the integer type is
    // undefined. The reservation below is limited as well, so that a huge amount does not claim
    // all its memory at once.
    const size_t nTarget = size_t(std::min(dTarget, double(UINT32_MAX)));
    refine.reserve(std::min(nTarget + 8, size_t(refine.size()) * 64 + 64));

    const SSkinHitRecord newSide;
    // Vertices and side records grow together, so that an index means the same vertex in both.
    auto appendVertex = [&](const CSkinVertex& v) {
        vertices.push_back(v);
        sides.push_back(newSide);
        return uint32_t(vertices.size() - 1);
    };

    // The list is kept sorted by priority, highest first. A split changes the first record,
    // the neighbours it splits and the records it appends; those are sorted apart and merged
    // back into the untouched rest, which stays in order: one pass per split instead of a
    // full sort (equal priorities keep list order).
    auto higher = [](const STriangleRefineRecord& a, const STriangleRefineRecord& b) {
        return a.m_fPriority > b.m_fPriority;
    };
    std::stable_sort(refine.begin(), refine.end(), higher);
    std::vector<char> vecChanged;
    std::vector<STriangleRefineRecord> untouched, changed;
    // The list is not empty here, because an empty one has target 0 and returned above. A pass
    // adds one record for the bisected triangle and one per neighbour, or two for a centre split,
    // so the final count can exceed the target.
    while (refine.size() < nTarget && vertices.size() < UINT32_MAX - 4)
    {
        vecChanged.assign(refine.size(), 0);
        vecChanged[0] = 1;
        STriangleRefineRecord& R = refine.front();
        const uint32_t C[3] = {R.m_auiCorners[0], R.m_auiCorners[1], R.m_auiCorners[2]};
        const float L0 = (vertices[C[0]].m_vPosition - vertices[C[1]].m_vPosition).Length();
        const float L1 = (vertices[C[1]].m_vPosition - vertices[C[2]].m_vPosition).Length();
        const float L2 = (vertices[C[2]].m_vPosition - vertices[C[0]].m_vPosition).Length();
        // Edge k runs from corner k to the next. Lengths 3, 5, 4 give k = 1. On a tie the lower
        // edge number wins.
        const int k = L2 > std::max(L0, L1) ? 2 : (L0 < L1 ? 1 : 0);
        const float fLongest = std::max({L0, L1, L2});
        const float fShortest = std::min({L0, L1, L2});

        // A 3-4-5 triangle has ratio 1.67 and is bisected; lengths 1, 1.1 and 1.2 give 1.2 and a
        // centre split. A zero shortest edge makes the ratio infinite and also leads to bisection.
        if (fLongest / fShortest > 1.25f)
        {
            const uint32_t A = C[k], B = C[(k + 1) % 3], Cc = C[(k + 2) % 3];
            // Read before refine[0] is overwritten below, since R refers to that same record.
            const uint32_t edgeLo = R.m_auiEdges[2 * k], edgeHi = R.m_auiEdges[2 * k + 1];
            const CSkinVertex* pair[2] = {&vertices[A], &vertices[B]};
            // The mean is a finished copy before the vertex is appended, so it does not matter
            // that growing the vector may invalidate the pointers in pair.
            const uint32_t M = appendVertex(VertexMean(pair, 2));
            const size_t nBefore = refine.size();
            // Both halves keep the corner order of the original, so the winding does not change.
            refine[0] = makeRecord(A, M, Cc);
            refine.push_back(makeRecord(M, B, Cc));
            // Neighbours across the bisected edge (seams included through the weld ids).
            // Records made during this pass are new halves and never hold the edge.
            for (size_t r = 1; r < nBefore; ++r)
            {
                int j = -1;
                for (int q = 0; q < 3 && j < 0; ++q)
                    if (refine[r].m_auiEdges[2 * q] == edgeLo && refine[r].m_auiEdges[2 * q + 1] == edgeHi)
                        j = q;
                if (j < 0)
                    continue;
                const uint32_t A2 = refine[r].m_auiCorners[j];
                const uint32_t B2 = refine[r].m_auiCorners[(j + 1) % 3];
                const uint32_t C2 = refine[r].m_auiCorners[(j + 2) % 3];
                const CSkinVertex* pair2[2] = {&vertices[A2], &vertices[B2]};
                // Averaged from the neighbour's own two vertices, since across a seam they can
                // differ in attributes such as texture coordinates. If the result nearly equals
                // the vertex appended last, that one is shared; otherwise the seam gets its own
                // midpoint.
                const CSkinVertex mid = VertexMean(pair2, 2);
                uint32_t M2 = uint32_t(vertices.size() - 1);
                if (!CSkinVertex::NearlyEqual(mid, vertices[M2]))
                    M2 = appendVertex(mid);
                refine[r] = makeRecord(A2, M2, C2);
                // The new half has a new priority, so the record has to leave the sorted rest.
                vecChanged[r] = 1;
                refine.push_back(makeRecord(M2, B2, C2));
            }
        }
        else
        {
            // A centre split leaves all three outer edges whole, so no neighbour has to be split
            // with it.
            const CSkinVertex* three[3] = {&vertices[C[0]], &vertices[C[1]], &vertices[C[2]]};
            const uint32_t M = appendVertex(VertexMean(three, 3));
            refine[0] = makeRecord(C[0], C[1], M);
            refine.push_back(makeRecord(C[1], C[2], M));
            refine.push_back(makeRecord(C[2], C[0], M));
        }

        untouched.clear();
        changed.clear();
        // Records beyond the end of vecChanged were appended in this pass and count as changed.
        for (size_t r = 0; r < refine.size(); ++r)
            (r < vecChanged.size() && !vecChanged[r] ? untouched : changed).push_back(refine[r]);
        std::stable_sort(changed.begin(), changed.end(), higher);
        refine.clear();
        // Both inputs must be sorted: the untouched records are taken from a sorted list in order,
        // the changed ones were just sorted. On equal priority std::merge takes the untouched
        // record first.
        std::merge(untouched.begin(), untouched.end(), changed.begin(), changed.end(), std::back_inserter(refine), higher);
    }

    ReserveVertices(uint32_t(vertices.size()));
    std::copy(vertices.begin(), vertices.end(), m_pVertices);
    std::copy(sides.begin(), sides.end(), m_pSideRecords);
    const size_t nIndices = 3 * (keep.size() + refine.size());
    // The old indices need not survive, because keep and refine hold every triangle.
    if (nIndices > m_uiIndexCapacity)
    {
        ClearIndices(true);
        ReserveIndices(uint32_t(nIndices));
    }
    m_uiNumIndices = uint32_t(nIndices);
    uint32_t* p = m_pIndices;
    for (const auto& t : keep)
        for (uint32_t i : t)
            *p++ = i;
    for (const STriangleRefineRecord& r : refine)
        for (uint32_t i : r.m_auiCorners)
            *p++ = i;
}

// Covers each triangle by exactly one quad. Triangles that share an edge become candidates,
// candidates are accepted greedily from the best score, and what is left over is written as quads
// with a repeated corner. Three triangles with one accepted pair give two quads and eight indices.
void CNodeSkin::BuildQuadsFromTriangles()
{
    // Reset before the checks, so that a skin without triangles ends up with no quads instead of
    // its old ones.
    m_uiNumQuadIndices = 0;
    if (m_uiNumIndices < 3 || m_pIndices == nullptr)
        return;
    const int64_t nTriangles = m_uiNumIndices / 3;

    struct STri
    {
        uint32_t c[3];
        std::pair<uint32_t, uint32_t> e[3];
        bool bPaired = false;
    };
    std::vector<STri> tris(static_cast<size_t>(nTriangles));
#pragma omp parallel for schedule(static)
    for (int64_t t = 0; t < nTriangles; ++t)
    {
        STri& r = tris[size_t(t)];
        for (int k = 0; k < 3; ++k)
            r.c[k] = m_pIndices[3 * t + k];
        // Ordered by index, so that both directions of an edge give the same key. These are vertex
        // indices, not weld ids, so triangles that meet at a seam with separate vertices do not
        // pair.
        for (int k = 0; k < 3; ++k)
            r.e[k] = std::minmax(r.c[k], r.c[(k + 1) % 3]);
    }

    // The triangles on one edge, in ascending order; the first n entries of t are set. Beyond
    // five, further triangles on the edge are not entered and get no partner through this entry.
    struct SEdgeEntry
    {
        uint32_t n = 0;
        uint32_t t[5];
    };
    std::map<std::pair<uint32_t, uint32_t>, SEdgeEntry> edges;
    for (int64_t t = 0; t < nTriangles; ++t)
        for (int k = 0; k < 3; ++k)
        {
            SEdgeEntry& entry = edges[tris[size_t(t)].e[k]];
            if (entry.n < 5)
                entry.t[entry.n++] = uint32_t(t);
        }

    struct SQuadCandidate
    {
        uint32_t m_uiFirst, m_uiSecond;  // the two triangles
        uint32_t m_auiQuad[4];
        float m_fScore;
        int m_nEdge;
    };
    // An index outside the vertex array counts as the origin, so the scoring never reads beyond
    // the vertices.
    auto position = [this](uint32_t i) { return i < m_uiNumVertices ? m_pVertices[i].m_vPosition : LumVector3{}; };
    std::vector<SQuadCandidate> candidates;
    // No exception may leave the loop: out of memory is thrown after it.
    bool bOutOfMemory = false;
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < nTriangles; ++i)
    {
        const STri& a = tris[size_t(i)];
        for (int j = 0; j < 3; ++j)
        {
            // Always found, because every triangle created the entries of its edges above, even
            // where the list was already full. Using find keeps the shared map unmodified while
            // several threads read it.
            const SEdgeEntry& entry = edges.find(a.e[j])->second;
            for (uint32_t n = 0; n < entry.n; ++n)
            {
                const uint32_t d = entry.t[n];
                // Takes each pair from its lower-numbered triangle, which also excludes pairing a
                // triangle with itself.
                if (d <= uint32_t(i))
                    continue;
                const STri& b = tris[d];
                const int64_t o = OppositeVertex(b.c[0], b.c[1], b.c[2], a.e[j].first, a.e[j].second);
                if (o < 0)
                    continue;
                SQuadCandidate cand;
                cand.m_uiFirst = uint32_t(i);
                cand.m_uiSecond = d;
                cand.m_nEdge = j;
                int q = 0;
                // The other triangle's free corner goes between the two ends of the shared edge,
                // which becomes the diagonal. Corners 0, 1, 2 with j = 1 and o = 3 give the quad
                // 0, 1, 3, 2.
                for (int k = 0; k < 3; ++k)
                {
                    cand.m_auiQuad[q++] = a.c[k];
                    if (k == j)
                        cand.m_auiQuad[q++] = uint32_t(o);
                }
                LumVector3 e[4];
                for (int k = 0; k < 4; ++k)
                    e[k] = position(cand.m_auiQuad[k]) - position(cand.m_auiQuad[(k + 1) % 4]);
                for (LumVector3& v : e)
                    v = NormalizedOrSame(v);
                // The sum of the absolute cosines at the four corners, from 0 for a rectangle to 4
                // for a collapsed quad. A rhombus with 60 degree corners scores 4 * 0.5 = 2.
                cand.m_fScore = std::fabs(e[0].Dot(e[1])) + std::fabs(e[1].Dot(e[2])) + std::fabs(e[2].Dot(e[3])) +
                                std::fabs(e[3].Dot(e[0]));
#pragma omp critical(sylva_quad_candidates)
                {
                    try
                    {
                        candidates.push_back(cand);
                    }
                    catch (const std::bad_alloc&)
                    {
                        bOutOfMemory = true;
                    }
                }
            }
        }
    }
    if (bOutOfMemory)
        throw std::bad_alloc();
    // Full key, so that the result never depends on the order the threads appended in.
    std::sort(candidates.begin(), candidates.end(), [](const SQuadCandidate& x, const SQuadCandidate& y) {
        const int n = CompareTotal(x.m_fScore, y.m_fScore);
        if (n != 0)
            return n < 0;
        if (x.m_uiFirst != y.m_uiFirst)
            return x.m_uiFirst < y.m_uiFirst;
        if (x.m_nEdge != y.m_nEdge)
            return x.m_nEdge < y.m_nEdge;
        return x.m_uiSecond < y.m_uiSecond;
    });

    std::vector<std::array<uint32_t, 4>> quads;
    // Best score first; a candidate is dropped once either of its triangles belongs to an accepted
    // quad.
    for (const SQuadCandidate& c : candidates)
    {
        if (tris[c.m_uiFirst].bPaired || tris[c.m_uiSecond].bPaired)
            continue;
        quads.push_back({c.m_auiQuad[0], c.m_auiQuad[1], c.m_auiQuad[2], c.m_auiQuad[3]});
        tris[c.m_uiFirst].bPaired = true;
        tris[c.m_uiSecond].bPaired = true;
    }
    const int64_t nPaired = int64_t(quads.size());
#pragma omp parallel for schedule(static)
    for (int64_t k = 0; k < nPaired; ++k)
    {
        std::array<uint32_t, 4>& q = quads[size_t(k)];
        const LumVector3 p[4] = {position(q[0]), position(q[1]), position(q[2]), position(q[3])};
        // A quad splits into corners 0, 1, 2 and 0, 2, 3. Starting it one corner later moves the
        // diagonal from 0-2 to 1-3 and keeps outline and winding. On a tie the quad stays as it
        // is.
        const float fNow = std::max(TriangleCornerAngle(p[0], p[1], p[2]), TriangleCornerAngle(p[0], p[2], p[3]));
        const float fOther = std::max(TriangleCornerAngle(p[1], p[2], p[3]), TriangleCornerAngle(p[1], p[3], p[0]));
        if (fNow > fOther)
            q = {q[1], q[2], q[3], q[0]};
    }
    // The last corner is repeated, so that a single triangle also takes four indices and every
    // quad starts at a multiple of four.
    for (const STri& t : tris)
        if (!t.bPaired)
            quads.push_back({t.c[0], t.c[1], t.c[2], t.c[2]});

    const uint32_t uiCount = uint32_t(quads.size() * 4);
    if (uiCount > m_uiQuadIndexCapacity)
        ClearQuadIndices(true);
    ReserveQuadIndices(uiCount);
    for (size_t k = 0; k < quads.size(); ++k)
        std::copy(quads[k].begin(), quads[k].end(), m_pQuadIndices + 4 * k);
}
