// The casts onto a large spine skin through its octree against the plain walk over every
// triangle: the same hit, distance and blended vertex for rays from inside and outside, with
// and without a start triangle, a stop distance and a facing limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineSkinOctree.h"
#include "lumcommon_source/LumRay.h"

namespace
{
// A wavy tube of nRings rings of nSides vertices along z, wound outwards.
void MakeTube(CNodeSkin& skin, uint32_t nRings, uint32_t nSides)
{
    skin.ReserveVertices(nRings * nSides);
    for (uint32_t r = 0; r < nRings; ++r)
        for (uint32_t s = 0; s < nSides; ++s)
        {
            const float a = 6.2831853f * static_cast<float>(s) / static_cast<float>(nSides);
            const float fRadius = 1.0f + 0.2f * std::sin(0.7f * static_cast<float>(r)) * std::cos(3.0f * a);
            CSkinVertex& v = skin.m_pVertices[r * nSides + s];
            v.m_vPosition = {fRadius * std::cos(a), fRadius * std::sin(a), 0.05f * static_cast<float>(r)};
            v.m_vNormal = {std::cos(a), std::sin(a), 0.0f};
        }
    skin.ReserveIndices((nRings - 1) * nSides * 6);
    uint32_t n = 0;
    for (uint32_t r = 0; r + 1 < nRings; ++r)
        for (uint32_t s = 0; s < nSides; ++s)
        {
            const uint32_t a = r * nSides + s, b = r * nSides + (s + 1) % nSides;
            const uint32_t c = a + nSides, d = b + nSides;
            for (uint32_t i : {a, b, d, a, d, c})
                skin.m_pIndices[n++] = i;
        }
}

// A fixed sequence in [0, 1).
float Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
}
}  // namespace

TEST(SpineSkinOctreeTest, CastsMatchThePlainWalk)
{
    CNodeSkin skin;
    MakeTube(skin, 120, 48);
    ASSERT_GE(skin.m_uiNumIndices / 3, kSpineOctreeTriangles);
    RefreshSpineSkinOctree(skin, true);
    ASSERT_NE(skin.m_pOctree, nullptr);

    uint32_t state = 7;
    int nHits = 0;
    for (int i = 0; i < 3000; ++i)
    {
        SLumRay ray;
        const float z = 6.0f * Next(state) - 0.1f;
        const float a = 6.2831853f * Next(state);
        const bool bInside = i % 2 == 0;
        const float fStart = bInside ? 0.3f * Next(state) : 3.0f;
        ray.m_vecOrigin = {fStart * std::cos(a), fStart * std::sin(a), z};
        const float b = a + (bInside ? 0.5f : 3.14159265f) * (Next(state) - 0.5f) + (bInside ? 0.0f : 3.14159265f);
        ray.m_vecDirection = {std::cos(b), std::sin(b), Next(state) - 0.5f};
        const uint32_t uiFirst = i % 3 == 0 ? 3 * static_cast<uint32_t>(Next(state) * (skin.m_uiNumIndices / 3)) : 0;
        const float fStop = i % 5 == 0 ? 0.5f : 1e30f;
        const float fFacing = i % 4 == 0 ? -0.25f : 1.0f;

        CSkinVertex plainVertex, octreeVertex;
        SSkinHitRecord plainHit, octreeHit;
        float fPlain = -1.0f, fOctree = -1.0f;
        const bool bPlain = skin.WalkTriangles(ray, plainVertex, plainHit, fPlain, fStop, uiFirst, false, true, fFacing);
        const bool bOctree = WalkSpineSkinOctree(skin, ray, octreeVertex, octreeHit, fOctree, fStop, uiFirst, fFacing);
        ASSERT_EQ(bPlain, bOctree) << i;
        if (!bPlain)
            continue;
        ++nHits;
        EXPECT_EQ(fPlain, fOctree) << i;
        EXPECT_EQ(plainVertex.m_vPosition, octreeVertex.m_vPosition) << i;
        EXPECT_EQ(plainHit.m_afSurfaceCoords[0], octreeHit.m_afSurfaceCoords[0]) << i;
        EXPECT_EQ(plainHit.m_afSurfaceCoords[1], octreeHit.m_afSurfaceCoords[1]) << i;
    }
    EXPECT_GT(nHits, 200);  // the rays that meet the outer side
}

// A small skin keeps the plain walk; a skin that shrinks below the size, or that nothing casts
// onto, drops its octree.
TEST(SpineSkinOctreeTest, OnlyLargeSkinsCastUponHaveAnOctree)
{
    CNodeSkin skin;
    MakeTube(skin, 10, 8);
    RefreshSpineSkinOctree(skin, true);
    EXPECT_EQ(skin.m_pOctree, nullptr);
    MakeTube(skin, 120, 48);
    RefreshSpineSkinOctree(skin, true);
    EXPECT_NE(skin.m_pOctree, nullptr);
    RefreshSpineSkinOctree(skin, false);
    EXPECT_EQ(skin.m_pOctree, nullptr);
    RefreshSpineSkinOctree(skin, true);
    MakeTube(skin, 10, 8);
    RefreshSpineSkinOctree(skin, true);
    EXPECT_EQ(skin.m_pOctree, nullptr);
}
