// Quad pairing of a level's triangles: every pair of triangles that share an edge is a
// candidate quad scored by the summed absolute cosines of its corners (0 for a rectangle);
// the squarest candidates are taken greedily, then each quad's diagonal is chosen so that its
// two triangles have the smaller largest angle. Ties are broken by triangle and edge order, so
// the result is the same for any thread count.
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "dadedor/assets/MeshLod.h"

namespace {

constexpr size_t kMaxTrianglesPerEdge = 5;

struct STriangleRecord
{
    uint32_t m_auiCorners[3];
};

// A candidate quad: the two triangles and the edge of the first they share; the four corners
// follow from these (the second triangle's far corner inserted after that edge's first corner).
struct SQuadCandidate
{
    float m_fScore;
    uint32_t m_uiFirst;
    uint32_t m_uiSecond;
    uint32_t m_uiEdge;
};

// The corner of s on neither end of the edge (e0, e1): the first one; -1 when there is none.
int FarCorner(const STriangleRecord& s, uint32_t e0, uint32_t e1)
{
    for (int k = 0; k < 3; ++k)
        if (s.m_auiCorners[k] != e0 && s.m_auiCorners[k] != e1)
            return k;
    return -1;
}

void CandidateQuad(const STriangleRecord& r, const STriangleRecord& s, uint32_t j, uint32_t out[4])
{
    const uint32_t e0 = r.m_auiCorners[j], e1 = r.m_auiCorners[(j + 1) % 3];
    const uint32_t o = s.m_auiCorners[FarCorner(s, e0, e1)];
    int n = 0;
    for (uint32_t k = 0; k < 3; ++k)
    {
        out[n++] = r.m_auiCorners[k];
        if (k == j)
            out[n++] = o;
    }
}

uint64_t EdgeKey(uint32_t a, uint32_t b)
{
    return a < b ? (static_cast<uint64_t>(a) << 32) | b : (static_cast<uint64_t>(b) << 32) | a;
}

// Normalised a - b, left as it is when zero.
void Direction(const float* a, const float* b, float out[3])
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
    const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (len > 0.0f)
    {
        out[0] /= len;
        out[1] /= len;
        out[2] /= len;
    }
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float QuadScore(const std::vector<SMeshVertex>& vVertices, const uint32_t q[4])
{
    const float* p0 = vVertices[q[0]].m_afPosition;
    const float* p1 = vVertices[q[1]].m_afPosition;
    const float* p2 = vVertices[q[2]].m_afPosition;
    const float* p3 = vVertices[q[3]].m_afPosition;
    float e01[3], e12[3], e23[3], e30[3];
    Direction(p0, p1, e01);
    Direction(p1, p2, e12);
    Direction(p2, p3, e23);
    Direction(p3, p0, e30);
    const float fScore = std::fabs(Dot(e12, e01)) + std::fabs(Dot(e23, e12)) + std::fabs(Dot(e23, e30)) +
                         std::fabs(Dot(e01, e30));
    return std::isnan(fScore) ? FLT_MAX : fScore;
}

bool CandidateBefore(const SQuadCandidate& a, const SQuadCandidate& b)
{
    if (a.m_fScore != b.m_fScore)
        return a.m_fScore < b.m_fScore;
    if (a.m_uiFirst != b.m_uiFirst)
        return a.m_uiFirst < b.m_uiFirst;
    if (a.m_uiEdge != b.m_uiEdge)
        return a.m_uiEdge < b.m_uiEdge;
    return a.m_uiSecond < b.m_uiSecond;
}

} // namespace

float TriangleCornerAngle(const float afA[3], const float afB[3], const float afC[3])
{
    const float* aCorners[3][3] = {{afA, afB, afC}, {afB, afC, afA}, {afC, afA, afB}};
    float fLargest = 0.0f;
    for (const auto& corner : aCorners)
    {
        const float u[3] = {corner[1][0] - corner[0][0], corner[1][1] - corner[0][1], corner[1][2] - corner[0][2]};
        const float v[3] = {corner[2][0] - corner[0][0], corner[2][1] - corner[0][1], corner[2][2] - corner[0][2]};
        const float fProduct = std::sqrt(Dot(u, u)) * std::sqrt(Dot(v, v));
        float fAngle;
        if (fProduct == 0.0f)
            fAngle = 0.0f;
        else
        {
            const float fCos = Dot(u, v) / fProduct;
            if (fCos >= 1.0f)
                fAngle = 0.0f;
            else if (fCos <= -1.0f)
                fAngle = 180.0f;
            else
                fAngle = std::acos(fCos) * 57.295776f;
        }
        fLargest = std::max(fLargest, fAngle);
    }
    return fLargest;
}

void SMeshLod::BuildQuadsFromTriangles()
{
    m_vQuadIndices.clear();
    const size_t nTriangles = m_vIndices.size() / 3;
    if (nTriangles == 0)
        return;
    const size_t nVertices = m_vVertices.size();

    // Triangle records.
    std::vector<STriangleRecord> vTriangles(nTriangles);
#pragma omp parallel for schedule(static)
    for (long long t = 0; t < static_cast<long long>(nTriangles); ++t)
    {
        STriangleRecord& r = vTriangles[t];
        for (int k = 0; k < 3; ++k)
            r.m_auiCorners[k] = m_vIndices[t * 3 + k];
    }
    std::vector<uint8_t> vTaken(nTriangles, 0);

    // Edge table: one entry per (edge, triangle, edge of the triangle), sorted by edge and then
    // triangle order; each edge lists only its first five entries.
    struct SEdgeEntry
    {
        uint64_t m_key;            // (smaller index << 32) | larger index
        uint64_t m_uiTriangleEdge; // triangle << 2 | edge of the triangle
        bool operator<(const SEdgeEntry& o) const
        {
            return m_key != o.m_key ? m_key < o.m_key : m_uiTriangleEdge < o.m_uiTriangleEdge;
        }
    };
    std::vector<SEdgeEntry> vEdges;
    vEdges.reserve(nTriangles * 3);
    for (size_t t = 0; t < nTriangles; ++t)
        for (uint32_t k = 0; k < 3; ++k)
        {
            const uint32_t* c = vTriangles[t].m_auiCorners;
            vEdges.push_back({EdgeKey(c[k], c[(k + 1) % 3]), (static_cast<uint64_t>(t) << 2) | k});
        }
    std::sort(vEdges.begin(), vEdges.end());
    std::vector<size_t> vGroups;  // start of each edge's listed entries; one more at the end
    {
        size_t nOut = 0;
        for (size_t i = 0; i < vEdges.size();)
        {
            size_t j = i;
            while (j < vEdges.size() && vEdges[j].m_key == vEdges[i].m_key)
                ++j;
            vGroups.push_back(nOut);
            for (size_t k = i; k < std::min(j, i + kMaxTrianglesPerEdge); ++k)
                vEdges[nOut++] = vEdges[k];
            i = j;
        }
        vGroups.push_back(nOut);
        vEdges.resize(nOut);
    }

    // Candidates: every pair of triangles listed under one edge, the earlier one first. Gathered
    // per thread and put into one fixed order by the sort below. No exception may leave the
    // region: out of memory is thrown after it.
    std::vector<SQuadCandidate> vCandidates;
    vCandidates.reserve(nTriangles * 3 / 2);
    const long long nGroups = static_cast<long long>(vGroups.size()) - 1;
    bool bOutOfMemory = false;
#pragma omp parallel
    {
        std::vector<SQuadCandidate> vLocal;
        bool bLocalFailed = false;
#pragma omp for schedule(static) nowait
        for (long long g = 0; g < nGroups; ++g)
        {
            if (bLocalFailed)
                continue;
            try
            {
                for (size_t a = vGroups[g]; a < vGroups[g + 1]; ++a)
                {
                    const uint32_t t = static_cast<uint32_t>(vEdges[a].m_uiTriangleEdge >> 2);
                    const uint32_t j = static_cast<uint32_t>(vEdges[a].m_uiTriangleEdge & 3);
                    const STriangleRecord& r = vTriangles[t];
                    if (r.m_auiCorners[0] >= nVertices || r.m_auiCorners[1] >= nVertices ||
                        r.m_auiCorners[2] >= nVertices)
                        continue;
                    const uint64_t key = vEdges[a].m_key;
                    const uint32_t e0 = static_cast<uint32_t>(key >> 32), e1 = static_cast<uint32_t>(key);
                    for (size_t b = vGroups[g]; b < vGroups[g + 1]; ++b)
                    {
                        const uint32_t u = static_cast<uint32_t>(vEdges[b].m_uiTriangleEdge >> 2);
                        if (u <= t)
                            continue;
                        const STriangleRecord& s = vTriangles[u];
                        const int nOther = FarCorner(s, e0, e1);
                        if (nOther < 0 || s.m_auiCorners[nOther] >= nVertices)
                            continue;
                        uint32_t quad[4];
                        CandidateQuad(r, s, j, quad);
                        vLocal.push_back({QuadScore(m_vVertices, quad), t, u, j});
                    }
                }
            }
            catch (const std::bad_alloc&)
            {
                bLocalFailed = true;
            }
        }
#pragma omp critical(sylva_quad_candidates)
        {
            try
            {
                if (!bLocalFailed)
                    vCandidates.insert(vCandidates.end(), vLocal.begin(), vLocal.end());
            }
            catch (const std::bad_alloc&)
            {
                bLocalFailed = true;
            }
            bOutOfMemory = bOutOfMemory || bLocalFailed;
        }
    }
    if (bOutOfMemory)
        throw std::bad_alloc();
    std::sort(vCandidates.begin(), vCandidates.end(), CandidateBefore);

    // Greedy pass.
    m_vQuadIndices.reserve(nTriangles * 2);
    for (const SQuadCandidate& c : vCandidates)
    {
        if (vTaken[c.m_uiFirst] || vTaken[c.m_uiSecond])
            continue;
        uint32_t quad[4];
        CandidateQuad(vTriangles[c.m_uiFirst], vTriangles[c.m_uiSecond], c.m_uiEdge, quad);
        m_vQuadIndices.insert(m_vQuadIndices.end(), quad, quad + 4);
        vTaken[c.m_uiFirst] = vTaken[c.m_uiSecond] = 1;
    }

    // Diagonal choice: split between corners 0 and 2 where the largest angle is smaller.
    const long long nQuads = static_cast<long long>(m_vQuadIndices.size() / 4);
#pragma omp parallel for schedule(static)
    for (long long q = 0; q < nQuads; ++q)
    {
        uint32_t* p = &m_vQuadIndices[q * 4];
        const float* a = m_vVertices[p[0]].m_afPosition;
        const float* b = m_vVertices[p[1]].m_afPosition;
        const float* c = m_vVertices[p[2]].m_afPosition;
        const float* d = m_vVertices[p[3]].m_afPosition;
        const float fThis = std::max(TriangleCornerAngle(a, b, c), TriangleCornerAngle(a, c, d));
        const float fOther = std::max(TriangleCornerAngle(b, c, d), TriangleCornerAngle(b, d, a));
        if (fThis > fOther)
            std::rotate(p, p + 1, p + 4);
    }

    for (size_t t = 0; t < nTriangles; ++t)
    {
        if (vTaken[t])
            continue;
        const uint32_t* c = vTriangles[t].m_auiCorners;
        m_vQuadIndices.insert(m_vQuadIndices.end(), {c[0], c[1], c[2], c[2]});
    }
}
