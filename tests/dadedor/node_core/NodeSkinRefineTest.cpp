#include <omp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "dadedor/node_core/NodeSkin.h"
#include "tests/dadedor/node_core/SkinTestMeshes.h"
#include "tests/support/FailingAllocations.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/ThreadCount.h"

namespace {

using NodeSkinRefineTest = SylvaTest;
using skintest::CRandom;

std::vector<uint32_t> Indices(const CNodeSkin& skin)
{
    return std::vector<uint32_t>(skin.m_pIndices, skin.m_pIndices + skin.m_uiNumIndices);
}

std::vector<uint32_t> Quads(const CNodeSkin& skin)
{
    return std::vector<uint32_t>(skin.m_pQuadIndices, skin.m_pQuadIndices + skin.m_uiNumQuadIndices);
}

float Area(const CNodeSkin& skin) { return skin.ComputeArea(); }

// Every edge, by corner positions, with the number of triangles that use it.
std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, int> EdgeUse(const CNodeSkin& skin)
{
    std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, int> use;
    auto key = [&](uint32_t i) {
        const LumVector3& p = skin.m_pVertices[i].m_vPosition;
        return std::array<float, 3>{p.x, p.y, p.z};
    };
    for (uint32_t j = 0; j < skin.m_uiNumIndices; j += 3)
        for (int k = 0; k < 3; ++k)
            ++use[std::minmax(key(skin.m_pIndices[j + k]), key(skin.m_pIndices[j + (k + 1) % 3]))];
    return use;
}

TEST_F(NodeSkinRefineTest, AmountZeroChangesNothing)
{
    CNodeSkin skin;
    skintest::MakeIcosphere(skin, 1, 1.0f);
    for (uint32_t i = 0; i < skin.m_uiNumVertices; i += 2)
        skin.m_pVertices[i].m_fRefineWeight = -1.0f;  // a mixture of refinable and fixed triangles
    CNodeSkin before(skin);
    skin.RefineEdges(0.0f);
    ASSERT_EQ(before.m_uiNumVertices, skin.m_uiNumVertices);
    EXPECT_EQ(0, std::memcmp(before.m_pVertices, skin.m_pVertices, sizeof(CSkinVertex) * skin.m_uiNumVertices));
    EXPECT_EQ(Indices(before), Indices(skin));

    // Nothing refinable: unchanged at any amount.
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        skin.m_pVertices[i].m_fRefineWeight = -1.0f;
    before.Assign(skin);
    skin.RefineEdges(3.0f);
    EXPECT_EQ(before.m_uiNumVertices, skin.m_uiNumVertices);
    EXPECT_EQ(Indices(before), Indices(skin));
}

TEST_F(NodeSkinRefineTest, WellShapedTriangleGetsACentreSplit)
{
    CNodeSkin skin;
    skintest::MakeSkin(skin, {{0, 0, 0}, {1, 0, 0}, {0.5f, 0.9f, 0}}, {0, 1, 2});
    skin.m_pVertices[1].m_uiColor = 0xFF0000FFu;
    skin.RefineEdges(1.0f);  // target trunc(2 * 1 + 0.4) = 2
    ASSERT_EQ(4u, skin.m_uiNumVertices);
    ASSERT_EQ(9u, skin.m_uiNumIndices);
    const CSkinVertex& m = skin.m_pVertices[3];
    EXPECT_NEAR(0.5f, m.m_vPosition.x, 1e-6f);
    EXPECT_NEAR(0.3f, m.m_vPosition.y, 1e-6f);
    EXPECT_EQ(0x55000055u, m.m_uiColor) << "channel means rounded down";
    EXPECT_EQ(1.0f, skin.m_pSideRecords[3].m_vGrowthReference.x) << "new side records take the hit-record state";
    EXPECT_NEAR(0.45f, Area(skin), 1e-6f);
    for (uint32_t j = 0; j < 9; j += 3)
        EXPECT_EQ(3u, skin.m_pIndices[j + 2]) << "every new triangle ends at the centre";
}

// Two long triangles sharing an edge through coincident, distinct vertices (a seam with
// different texture coordinates): bisecting the shared edge splits both sides, each with its
// own midpoint vertex, and the surface stays closed along the seam.
TEST_F(NodeSkinRefineTest, BisectionFollowsTheEdgeAcrossASeam)
{
    CNodeSkin skin;
    skintest::MakeSkin(skin, {{0, 0, 0}, {4, 0, 0}, {2, 0.5f, 0}, {4, 0, 0}, {0, 0, 0}, {2, -0.5f, 0}},
                       {0, 1, 2, 3, 4, 5});
    skin.m_pVertices[3].m_afTexCoords[0] = 1.0f;
    skin.m_pVertices[4].m_afTexCoords[0] = 1.0f;
    skin.RefineEdges(0.5f);  // target trunc(1.5 * 2 + 0.4) = 3
    EXPECT_EQ(4u, skin.GetTriangleCount());
    EXPECT_EQ(8u, skin.m_uiNumVertices) << "two midpoints: the seam keeps its two sides";
    EXPECT_EQ((LumVector3{2, 0, 0}), skin.m_pVertices[6].m_vPosition);
    EXPECT_EQ((LumVector3{2, 0, 0}), skin.m_pVertices[7].m_vPosition);
    EXPECT_FLOAT_EQ(2.0f, Area(skin));
    for (const auto& edge : EdgeUse(skin))
        EXPECT_LE(edge.second, 2);
}

TEST_F(NodeSkinRefineTest, ClosedMeshStaysClosed)
{
    CNodeSkin skin;
    skintest::MakeIcosphere(skin, 0, 1.0f);
    for (uint32_t j = 0; j < 6; ++j)  // stretch it so that bisections happen
        skin.m_pVertices[j].m_vPosition.x *= 3.0f;
    const float fArea = Area(skin);
    skin.RefineEdges(2.0f);
    EXPECT_GE(skin.GetTriangleCount(), 60u);
    EXPECT_NEAR(fArea, Area(skin), fArea * 1e-5f);
    for (const auto& edge : EdgeUse(skin))
        EXPECT_EQ(2, edge.second) << "every edge is shared by two triangles";
}

TEST_F(NodeSkinRefineTest, UnitSquareBecomesOneQuad)
{
    CNodeSkin skin;
    skintest::MakeSkin(skin, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    skin.BuildQuadsFromTriangles();
    ASSERT_EQ(4u, skin.m_uiNumQuadIndices);
    std::vector<uint32_t> corners = Quads(skin);
    std::vector<uint32_t> sorted = corners;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3}), sorted);
    // Cyclic order around the square.
    for (int k = 0; k < 4; ++k)
    {
        const LumVector3 e = skin.m_pVertices[corners[k]].m_vPosition - skin.m_pVertices[corners[(k + 1) % 4]].m_vPosition;
        EXPECT_FLOAT_EQ(1.0f, e.Length());
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), Indices(skin)) << "the triangle list stays";

    CNodeSkin single;
    skintest::MakeSkin(single, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    single.BuildQuadsFromTriangles();
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2}), Quads(single));

    // The same square split along a seam (duplicated diagonal vertices) is not paired.
    CNodeSkin seam;
    skintest::MakeSkin(seam, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3, 4, 5});
    seam.BuildQuadsFromTriangles();
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 3, 4, 5, 5}), Quads(seam));
}

// Out of memory inside the pairing's parallel loops is thrown after them (the compute step
// catches it and stops with a message) instead of ending the program; the skin pairs as before
// once memory is there again.
TEST_F(NodeSkinRefineTest, OutOfMemoryWhilePairingIsThrownAfterTheParallelLoops)
{
    CNodeSkin expected;
    skintest::MakeIcosphere(expected, 2, 1.0f);
    CNodeSkin skin(expected);
    expected.BuildQuadsFromTriangles();
    for (int t : {1, 4})
    {
        const SylvaThreadCount threads(t);
        {
            const CFailAllocationsInParallel failing;
            EXPECT_THROW(skin.BuildQuadsFromTriangles(), std::bad_alloc) << t << " threads";
        }
        skin.BuildQuadsFromTriangles();
        EXPECT_EQ(Quads(skin), Quads(expected)) << t << " threads";
    }
}

TEST_F(NodeSkinRefineTest, DiagonalAvoidsTheLargestAngle)
{
    // A kite whose triangles meet along the long diagonal 0-2; the short diagonal 1-3 gives the
    // smaller largest angle, so the quad is rotated to use it.
    CNodeSkin skin;
    skintest::MakeSkin(skin, {{0, 0, 0}, {2, -0.3f, 0}, {4, 0, 0}, {2, 0.3f, 0}}, {0, 1, 2, 0, 2, 3});
    skin.BuildQuadsFromTriangles();
    const std::vector<uint32_t> q = Quads(skin);
    ASSERT_EQ(4u, q.size());
    EXPECT_TRUE(q[0] == 1 || q[0] == 3) << "the quad's triangulation runs along 1-3";
}

TEST_F(NodeSkinRefineTest, EdgeListsHoldFiveTriangles)
{
    // Seven triangles on the edge 0-1 (a fan around it).
    std::vector<LumVector3> p = {{0, 0, 0}, {1, 0, 0}};
    std::vector<uint32_t> f;
    for (int k = 0; k < 7; ++k)
    {
        const float a = 0.9f * float(k);
        p.push_back({0.5f, std::cos(a), std::sin(a)});
        f.insert(f.end(), {0, 1, uint32_t(2 + k)});
    }
    CNodeSkin skin;
    skintest::MakeSkin(skin, p, f);
    skin.BuildQuadsFromTriangles();
    const std::vector<uint32_t> q = Quads(skin);
    ASSERT_EQ(0u, q.size() % 4);
    // Triangles 5 and 6 are not listed on the edge, so they stay alone.
    for (uint32_t k : {7u, 8u})
    {
        bool bAlone = false;
        for (size_t j = 0; j < q.size(); j += 4)
            bAlone |= q[j] == 0 && q[j + 1] == 1 && q[j + 2] == k && q[j + 3] == k;
        EXPECT_TRUE(bAlone) << "triangle with vertex " << k;
    }
}

TEST_F(NodeSkinRefineTest, QuadsDoNotDependOnTheThreadCount)
{
    // A jittered grid with many near-equal scores.
    CRandom rnd(4);
    std::vector<LumVector3> p;
    std::vector<uint32_t> f;
    const int n = 40;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            p.push_back({float(x) + (rnd.Next() % 3 == 0 ? rnd.Uniform(-0.1f, 0.1f) : 0.0f), float(y), 0.0f});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const uint32_t a = uint32_t(y * (n + 1) + x), b = a + 1, c = a + uint32_t(n) + 2, d = a + uint32_t(n) + 1;
            if ((x + y) % 2)
                f.insert(f.end(), {a, b, c, a, c, d});
            else
                f.insert(f.end(), {a, b, d, b, c, d});
        }
    std::vector<uint32_t> reference;
    for (int nThreads : {1, 8, 3})
    {
        omp_set_num_threads(nThreads);
        CNodeSkin skin;
        skintest::MakeSkin(skin, p, f);
        skin.BuildQuadsFromTriangles();
        if (reference.empty())
            reference = Quads(skin);
        else
            EXPECT_EQ(reference, Quads(skin)) << nThreads << " threads";
    }
    EXPECT_EQ(size_t(4 * n * n), reference.size()) << "a grid pairs completely";
}

}  // namespace
