#include <vector>

#include "dadedor/assets/MeshLod.h"
#include "tests/support/FailingAllocations.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/ThreadCount.h"

namespace {

SMeshLod LevelWith(const std::vector<std::array<float, 3>>& vPositions, std::vector<uint32_t> vTriangles,
                   std::vector<uint32_t> vQuads = {})
{
    SMeshLod level;
    for (const auto& p : vPositions)
    {
        SMeshVertex v;
        v.m_afPosition[0] = p[0];
        v.m_afPosition[1] = p[1];
        v.m_afPosition[2] = p[2];
        level.m_vVertices.push_back(v);
    }
    level.m_vIndices = std::move(vTriangles);
    level.m_vQuadIndices = std::move(vQuads);
    return level;
}

struct SPairCase
{
    const char* m_pszWhat;
    std::vector<std::array<float, 3>> m_vPositions;
    std::vector<uint32_t> m_vTriangles;
    std::vector<uint32_t> m_vQuads;  // expected
};

const std::vector<SPairCase>& PairCases()
{
    static const std::vector<SPairCase> s_cases = {
        // Rhombus, long diagonal 0-2 shared in the file: corners 0 and 2 become the ends of the
        // short diagonal (1, 3), so the quad is rotated.
        {"rhombus sharing the long diagonal",
         {{-2, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, -1, 0}},
         {0, 1, 2, 0, 2, 3},
         {1, 2, 3, 0}},
        // The same rhombus sharing the short diagonal already: no rotation.
        {"rhombus sharing the short diagonal",
         {{-2, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, -1, 0}},
         {1, 2, 3, 1, 3, 0},
         {1, 2, 3, 0}},
        // A square is paired and not rotated (both diagonals score alike).
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}, {0, 1, 2, 3}},
        {"lone triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {0, 1, 2, 2}},
        {"nothing", {}, {}, {}},
        // A strip of two squares: the two squarest pairs win over the skewed cross pair.
        {"strip of two squares",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
         {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4},
         {0, 1, 4, 3, 1, 2, 5, 4}},
    };
    return s_cases;
}

class FaceListsTest : public SylvaTest {};

TEST_F(FaceListsTest, PairsTrianglesIntoTheSquarestQuads)
{
    for (const SPairCase& c : PairCases())
    {
        SMeshLod level = LevelWith(c.m_vPositions, c.m_vTriangles);
        level.BuildQuadsFromTriangles();
        EXPECT_EQ(level.m_vQuadIndices, c.m_vQuads) << c.m_pszWhat;
        EXPECT_EQ(level.m_vIndices, c.m_vTriangles) << c.m_pszWhat;
    }
}

TEST_F(FaceListsTest, TrianglesFromQuadsSkipDegenerateHalves)
{
    struct SCase
    {
        std::vector<uint32_t> m_vQuad;
        std::vector<uint32_t> m_vTriangles;
    };
    const SCase kCases[] = {
        {{0, 1, 2, 3}, {0, 1, 3, 1, 2, 3}},
        {{0, 1, 2, 2}, {0, 1, 2}},
        {{0, 0, 1, 2}, {0, 1, 2}},
        {{0, 1, 1, 1}, {}},
    };
    for (const SCase& c : kCases)
    {
        SMeshLod level = LevelWith({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, c.m_vQuad);
        level.SyncFaceLists(false);
        EXPECT_EQ(level.m_vIndices, c.m_vTriangles);
        EXPECT_EQ(level.m_vQuadIndices, c.m_vQuad);
    }
}

TEST_F(FaceListsTest, BothListsReadArePairedThenRebuiltUnlessQuadsAreKept)
{
    // Square 0-3 as two triangles, plus one quad 4-7 read from the file.
    const std::vector<std::array<float, 3>> vPositions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                          {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}};
    SMeshLod level = LevelWith(vPositions, {0, 1, 2, 0, 2, 3}, {4, 5, 6, 7});
    level.SyncFaceLists(false);
    EXPECT_EQ(level.m_vQuadIndices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(level.m_vIndices, (std::vector<uint32_t>{0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7}));

    SMeshLod kept = LevelWith(vPositions, {0, 1, 2, 0, 2, 3}, {4, 5, 6, 7});
    kept.SyncFaceLists(true);
    EXPECT_EQ(kept.m_vIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(kept.m_vQuadIndices, (std::vector<uint32_t>{4, 5, 6, 7}));
}

TEST_F(FaceListsTest, OnlyTheFirstFiveTrianglesOfAnEdgePairAcrossIt)
{
    // Seven triangles fanned around the edge (0, 1); each gets its own far corner.
    std::vector<std::array<float, 3>> vPositions = {{0, 0, 0}, {1, 0, 0}};
    std::vector<uint32_t> vTriangles;
    for (uint32_t i = 0; i < 7; ++i)
    {
        const float a = 0.4f + 0.8f * i;
        vPositions.push_back({0.5f, std::cos(a), std::sin(a)});
        vTriangles.insert(vTriangles.end(), {0, 1, 2 + i});
    }
    SMeshLod level = LevelWith(vPositions, vTriangles);
    level.BuildQuadsFromTriangles();
    // Pairs use triangles 0..4 only; triangles 5 and 6 stay single.
    ASSERT_EQ(level.m_vQuadIndices.size(), 4u * 5u);
    for (size_t q = 0; q < 2; ++q)
        for (int k = 0; k < 4; ++k)
            EXPECT_LT(level.m_vQuadIndices[q * 4 + k], 7u);
    EXPECT_EQ(std::vector<uint32_t>(level.m_vQuadIndices.end() - 12, level.m_vQuadIndices.end()),
              (std::vector<uint32_t>{0, 1, 6, 6, 0, 1, 7, 7, 0, 1, 8, 8}));
}

// A regular grid of n x n squares, each as two triangles: every candidate ties with many others.
SMeshLod Grid(uint32_t n)
{
    std::vector<std::array<float, 3>> vPositions;
    std::vector<uint32_t> vTriangles;
    for (uint32_t y = 0; y <= n; ++y)
        for (uint32_t x = 0; x <= n; ++x)
            vPositions.push_back({float(x), float(y), 0.0f});
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x)
        {
            const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 2, d = a + n + 1;
            vTriangles.insert(vTriangles.end(), {a, b, c, a, c, d});
        }
    return LevelWith(vPositions, vTriangles);
}

TEST_F(FaceListsTest, PairingOfAGridWithTiesIsTheSameForAnyThreadCount)
{
    const uint32_t n = 40;
    std::vector<std::vector<uint32_t>> results;
    for (int t : {1, 3, 8})
    {
        const SylvaThreadCount threads(t);
        SMeshLod level = Grid(n);
        level.BuildQuadsFromTriangles();
        results.push_back(level.m_vQuadIndices);
    }
    EXPECT_EQ(results[0].size(), size_t(n) * n * 4);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

// Out of memory inside the pairing's parallel loop is thrown after it (a mesh load meets it as
// any other allocation failure) instead of ending the program; the level pairs as before later.
TEST_F(FaceListsTest, OutOfMemoryWhilePairingIsThrownAfterTheParallelLoop)
{
    SMeshLod expected = Grid(20);
    expected.BuildQuadsFromTriangles();
    for (int t : {1, 4})
    {
        const SylvaThreadCount threads(t);
        SMeshLod level = Grid(20);
        {
            const CFailAllocationsInParallel failing;
            EXPECT_THROW(level.BuildQuadsFromTriangles(), std::bad_alloc) << t << " threads";
        }
        level.BuildQuadsFromTriangles();
        EXPECT_EQ(level.m_vQuadIndices, expected.m_vQuadIndices) << t << " threads";
    }
}

TEST_F(FaceListsTest, LargestCornerAngle)
{
    struct SCase
    {
        std::array<float, 3> a, b, c;
        float m_fDegrees;
    };
    const SCase kCases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 90.0f},        // right isosceles
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 180.0f},       // collinear, middle between
        {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0.0f},         // two equal points
        {{0, 0, 0}, {1, 0, 0}, {0.5f, 0.8660254f, 0}, 60.0f},
    };
    for (const SCase& c : kCases)
        EXPECT_NEAR(TriangleCornerAngle(c.a.data(), c.b.data(), c.c.data()), c.m_fDegrees, 1e-3f);
}

} // namespace
