#pragma once
// Small meshes and a deterministic random source for the node-mesh tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"

namespace skintest {

// A fixed linear congruential source, so that every run draws the same numbers.
class CRandom
{
public:
    explicit CRandom(uint32_t uiSeed) : m_ui(uiSeed * 2654435761u + 1u) {}
    uint32_t Next()
    {
        m_ui = m_ui * 1664525u + 1013904223u;
        return m_ui;
    }
    // Uniform in [lo, hi).
    float Uniform(float lo, float hi) { return lo + (hi - lo) * float(Next() >> 8) * (1.0f / 16777216.0f); }
    LumVector3 Point(float fExtent) { return {Uniform(-fExtent, fExtent), Uniform(-fExtent, fExtent), Uniform(-fExtent, fExtent)}; }
    LumVector3 Direction()
    {
        for (;;)
        {
            const LumVector3 v = Point(1.0f);
            const float len = v.Length();
            if (len > 0.05f && len <= 1.0f)
                return v * (1.0f / len);
        }
    }

private:
    uint32_t m_ui;
};

// Fills a skin with the given positions (default vertices otherwise, normals along the
// position for a sphere-like mesh) and triangle indices.
inline void MakeSkin(CNodeSkin& skin, const std::vector<LumVector3>& positions, const std::vector<uint32_t>& indices)
{
    skin.ResetCounts();
    skin.ReserveVertices(uint32_t(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i)
    {
        skin.m_pVertices[i] = CSkinVertex();
        skin.m_pVertices[i].m_vPosition = positions[i];
        skin.m_pSideRecords[i] = CSkinSideRecord();
    }
    skin.ReserveIndices(uint32_t(indices.size()));
    for (size_t j = 0; j < indices.size(); ++j)
        skin.m_pIndices[j] = indices[j];
}

// Icosphere of radius r, outward winding ((P1 - P0) x (P2 - P0) points out), shared vertices.
inline void MakeIcosphere(CNodeSkin& skin, int nSubdivisions, float r)
{
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<LumVector3> p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                 {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    std::vector<uint32_t> f = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2,
                               10, 7, 6, 7, 1, 8, 3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5,
                               2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    for (LumVector3& v : p)
        v = v.Normalized();
    for (int s = 0; s < nSubdivisions; ++s)
    {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> mids;
        auto mid = [&](uint32_t a, uint32_t b) {
            const auto key = std::minmax(a, b);
            const auto it = mids.find(key);
            if (it != mids.end())
                return it->second;
            p.push_back((p[a] + p[b]).Normalized());
            return mids[key] = uint32_t(p.size() - 1);
        };
        std::vector<uint32_t> g;
        for (size_t j = 0; j < f.size(); j += 3)
        {
            const uint32_t a = f[j], b = f[j + 1], c = f[j + 2];
            const uint32_t ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
            g.insert(g.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        f.swap(g);
    }
    for (LumVector3& v : p)
        v = v * r;
    MakeSkin(skin, p, f);
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        skin.m_pVertices[i].m_vNormal = skin.m_pVertices[i].m_vPosition.Normalized();
}

// nCount independent triangles of random size and orientation inside [-extent, extent]^3.
inline void MakeSoup(CNodeSkin& skin, uint32_t nCount, float fExtent, uint32_t uiSeed)
{
    CRandom rnd(uiSeed);
    std::vector<LumVector3> p;
    std::vector<uint32_t> f;
    for (uint32_t k = 0; k < nCount; ++k)
    {
        const LumVector3 c = rnd.Point(fExtent * 0.9f);
        const float s = rnd.Uniform(0.01f, 0.2f) * fExtent;
        for (int q = 0; q < 3; ++q)
        {
            f.push_back(uint32_t(p.size()));
            p.push_back(c + rnd.Point(s));
        }
    }
    MakeSkin(skin, p, f);
}

// Bounds of every vertex in use.
inline LumBoundingBox VertexBounds(const CNodeSkin& skin)
{
    LumBoundingBox box;
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        box.GrowToInclude(skin.m_pVertices[i].m_vPosition);
    return box;
}

}  // namespace skintest
