// Quad pairing of a level's triangles: every pair of triangles that share an edge is a
// candidate quad scored by the summed absolute cosines of its corners (0 for a rectangle);
// the squarest candidates are taken greedily, then each quad's diagonal is chosen so that its
// two triangles have the smaller largest angle. Ties are broken by triangle and edge order, so
// the result is the same for any thread count.
#include <algorithm>
#include <cmath>
#include <utility>

#include "dadedor/assets/MeshLod.h"

namespace {

constexpr size_t kMaxTrianglesPerEdge = 5;

struct STriangleRecord
{
    uint32_t m_auiCorners[3];
    uint64_t m_aEdges[3];  // (smaller << 32) | larger
    bool m_bTaken;
};

struct SQuadCandidate
{
    uint32_t m_uiFirst;   // triangle numbers
    uint32_t m_uiSecond;
    uint32_t m_uiEdge;    // edge of the first triangle the two share
    uint32_t m_auiQuad[4];
    float m_fScore;
};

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
        for (int k = 0; k < 3; ++k)
            r.m_aEdges[k] = EdgeKey(r.m_auiCorners[k], r.m_auiCorners[(k + 1) % 3]);
        r.m_bTaken = false;
    }

    // Edge table: (edge, triangle) sorted by edge, triangles of one edge in triangle order;
    // only the first five triangles of an edge are listed.
    std::vector<std::pair<uint64_t, uint32_t>> vEdges;
    vEdges.reserve(nTriangles * 3);
    for (size_t t = 0; t < nTriangles; ++t)
        for (int k = 0; k < 3; ++k)
            vEdges.emplace_back(vTriangles[t].m_aEdges[k], static_cast<uint32_t>(t));
    std::sort(vEdges.begin(), vEdges.end());
    {
        size_t nOut = 0;
        for (size_t i = 0; i < vEdges.size();)
        {
            size_t j = i;
            while (j < vEdges.size() && vEdges[j].first == vEdges[i].first)
                ++j;
            for (size_t k = i; k < std::min(j, i + kMaxTrianglesPerEdge); ++k)
                vEdges[nOut++] = vEdges[k];
            i = j;
        }
        vEdges.resize(nOut);
    }

    // Candidates, gathered per thread and put into one fixed order by the sort below.
    std::vector<SQuadCandidate> vCandidates;
    vCandidates.reserve(nTriangles * 3);
#pragma omp parallel
    {
        std::vector<SQuadCandidate> vLocal;
#pragma omp for schedule(static) nowait
        for (long long t = 0; t < static_cast<long long>(nTriangles); ++t)
        {
            const STriangleRecord& r = vTriangles[t];
            if (r.m_auiCorners[0] >= nVertices || r.m_auiCorners[1] >= nVertices || r.m_auiCorners[2] >= nVertices)
                continue;
            for (uint32_t j = 0; j < 3; ++j)
            {
                const uint64_t key = r.m_aEdges[j];
                auto it = std::lower_bound(vEdges.begin(), vEdges.end(), std::make_pair(key, uint32_t(0)));
                for (; it != vEdges.end() && it->first == key; ++it)
                {
                    const uint32_t u = it->second;
                    if (u <= static_cast<uint32_t>(t))
                        continue;
                    const uint32_t e0 = static_cast<uint32_t>(key >> 32), e1 = static_cast<uint32_t>(key);
                    const STriangleRecord& s = vTriangles[u];
                    int nOther = -1;
                    for (int k = 0; k < 3; ++k)
                        if (s.m_auiCorners[k] != e0 && s.m_auiCorners[k] != e1)
                        {
                            nOther = k;
                            break;
                        }
                    if (nOther < 0 || s.m_auiCorners[nOther] >= nVertices)
                        continue;
                    SQuadCandidate c;
                    c.m_uiFirst = static_cast<uint32_t>(t);
                    c.m_uiSecond = u;
                    c.m_uiEdge = j;
                    int n = 0;
                    for (uint32_t k = 0; k < 3; ++k)
                    {
                        c.m_auiQuad[n++] = r.m_auiCorners[k];
                        if (k == j)
                            c.m_auiQuad[n++] = s.m_auiCorners[nOther];
                    }
                    c.m_fScore = QuadScore(m_vVertices, c.m_auiQuad);
                    vLocal.push_back(c);
                }
            }
        }
#pragma omp critical(sylva_quad_candidates)
        vCandidates.insert(vCandidates.end(), vLocal.begin(), vLocal.end());
    }
    std::sort(vCandidates.begin(), vCandidates.end(), CandidateBefore);

    // Greedy pass.
    m_vQuadIndices.reserve(nTriangles * 2);
    for (const SQuadCandidate& c : vCandidates)
    {
        if (vTriangles[c.m_uiFirst].m_bTaken || vTriangles[c.m_uiSecond].m_bTaken)
            continue;
        m_vQuadIndices.insert(m_vQuadIndices.end(), c.m_auiQuad, c.m_auiQuad + 4);
        vTriangles[c.m_uiFirst].m_bTaken = true;
        vTriangles[c.m_uiSecond].m_bTaken = true;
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
        if (vTriangles[t].m_bTaken)
            continue;
        const uint32_t* c = vTriangles[t].m_auiCorners;
        m_vQuadIndices.insert(m_vQuadIndices.end(), {c[0], c[1], c[2], c[2]});
    }
}
