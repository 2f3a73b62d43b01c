// Cutting one indexed triangle by a plane: which pieces are appended, their winding, the marks
// and the cut points, and the pass over a list.
#include <gtest/gtest.h>

#include <cmath>

#include "dadedor/surfaces/SplitTriangleByPlane.h"

namespace {

// The plane x = 0, positive toward +x.
const float kPlaneX[4] = {1.0f, 0.0f, 0.0f, 0.0f};

CSkinVertex At(float x, float y, float z)
{
    CSkinVertex v;
    v.m_vPosition = {x, y, z};
    v.m_fRefineWeight = 1.0f;
    return v;
}

LumVector3 Normal(const std::vector<CSkinVertex>& v, const std::vector<uint32_t>& idx, size_t i)
{
    const LumVector3 a = v[idx[i]].m_vPosition, b = v[idx[i + 1]].m_vPosition, c = v[idx[i + 2]].m_vPosition;
    return (b - a).Cross(c - a);
}

struct SplitCase
{
    const char* name;
    float ax, bx, cx;         // x of the three corners (y 0, 1, 0 / z 0, 0, 1)
    bool bDiscard;
    size_t uiTriangles;       // triangles left after compaction
    size_t uiNewVertices;     // vertices appended
    bool bAllNonPositive;     // every remaining corner has x <= 0
};

class SplitTriangleTable : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitTriangleTable, PiecesKeepTheWindingAndTheKeptSide)
{
    const SplitCase& c = GetParam();
    std::vector<CSkinVertex> v = {At(c.ax, 0, 0), At(c.bx, 1, 0), At(c.cx, 0, 1)};
    std::vector<uint32_t> idx = {0, 1, 2};
    const LumVector3 n0 = Normal(v, idx, 0).Normalized();
    std::vector<LumVector3> vCuts;
    SplitTriangleByPlane(kPlaneX, v, idx, 0, 1, 2, 0, c.bDiscard, false, &vCuts);
    EXPECT_EQ(v.size(), 3 + c.uiNewVertices) << c.name;
    EXPECT_EQ(vCuts.size(), c.uiNewVertices) << c.name;
    RemoveDroppedIndices(idx);
    ASSERT_EQ(idx.size(), 3 * c.uiTriangles) << c.name;
    for (size_t i = 0; i < idx.size(); i += 3)
    {
        const LumVector3 n = Normal(v, idx, i);
        // Pieces may be degenerate (a corner on the plane), never flipped.
        EXPECT_GE(n.Dot(n0), -1e-6f) << c.name << " triangle " << i / 3;
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_LT(idx[i + k], v.size());
            if (c.bAllNonPositive)
            {
                EXPECT_LE(v[idx[i + k]].m_vPosition.x, 1e-6f) << c.name;
            }
        }
    }
    for (size_t k = 3; k < v.size(); ++k)
        EXPECT_NEAR(v[k].m_vPosition.x, 0.0f, 1e-6f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTriangleTable,
    ::testing::Values(
        // name, x of the corners, discard, triangles left, new vertices, only non-positive left
        SplitCase{"none positive", -1, -1, -1, false, 1, 0, true},
        SplitCase{"all positive kept", 1, 1, 1, false, 1, 0, false},
        SplitCase{"all positive discarded", 1, 1, 1, true, 0, 0, true},
        SplitCase{"first only", 1, -1, -1, false, 3, 2, false},
        SplitCase{"second only", -1, 1, -1, false, 3, 2, false},
        SplitCase{"third only", -1, -1, 1, false, 3, 2, false},
        SplitCase{"first and second", 1, 1, -1, false, 3, 2, false},
        SplitCase{"second and third", -1, 1, 1, false, 3, 2, false},
        SplitCase{"third and first", 1, -1, 1, false, 3, 2, false},
        SplitCase{"lone positive discarded", 1, -1, -1, true, 2, 2, true},
        SplitCase{"positive pair discarded", 1, 1, -1, true, 1, 2, true},
        // A corner exactly on the plane is not positive: the cut passes through it.
        SplitCase{"corner on the plane", 1, 1, 0, true, 1, 2, true},
        SplitCase{"touching from below", 0, -1, -1, true, 1, 0, true}),
    [](const ::testing::TestParamInfo<SplitCase>& info) {
        std::string s = info.param.name;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

TEST(SplitTriangleByPlane, CutVerticesInterpolateAndMarksFollowTheSides)
{
    std::vector<CSkinVertex> v = {At(2, 0, 0), At(-2, 0, 0), At(-2, 2, 0)};
    v[0].m_afTexCoords[0] = 1.0f;
    v[1].m_afTexCoords[0] = 0.0f;
    v[2].m_afTexCoords[0] = 0.0f;
    std::vector<uint32_t> idx = {0, 1, 2};
    std::vector<LumVector3> vCuts;
    SplitTriangleByPlane(kPlaneX, v, idx, 0, 1, 2, 0, false, true, &vCuts);
    ASSERT_EQ(v.size(), 5u);
    // Lone corner 0: P1 on the edge from corner 1, P2 on the edge from corner 2, each halfway.
    EXPECT_NEAR(v[3].m_vPosition.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v[4].m_vPosition.y, 1.0f, 1e-6f);
    EXPECT_NEAR(v[3].m_afTexCoords[0], 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(v[0].m_fRefineWeight, 1.0f);
    EXPECT_FLOAT_EQ(v[1].m_fRefineWeight, kSplitMarkBelow);
    EXPECT_FLOAT_EQ(v[2].m_fRefineWeight, kSplitMarkBelow);
    EXPECT_FLOAT_EQ(v[3].m_fRefineWeight, kSplitMarkOnPlane);
    EXPECT_FLOAT_EQ(v[4].m_fRefineWeight, kSplitMarkOnPlane);
    ASSERT_EQ(vCuts.size(), 2u);
    EXPECT_NEAR(vCuts[1].y, 1.0f, 1e-6f);
    // The split triangle is dropped, the three pieces follow: (A, B, p2), (A, p2, p1), (p1, p2, C).
    const std::vector<uint32_t> want = {kDroppedIndex, kDroppedIndex, kDroppedIndex, 1, 2, 4, 1, 4, 3, 3, 4, 0};
    EXPECT_EQ(idx, want);
}

TEST(SplitTriangleByPlane, BadPositionsAndVertexNumbersChangeNothing)
{
    std::vector<CSkinVertex> v = {At(1, 0, 0), At(-1, 0, 0), At(-1, 1, 0)};
    struct { std::vector<uint32_t> idx; size_t i0; } cases[] = {
        {{0, 1, 2}, 1},               // positions run past the list
        {{0, 1, 7}, 0},               // vertex number outside the vertex list
        {{kDroppedIndex, kDroppedIndex, kDroppedIndex}, 0},
    };
    for (auto& c : cases)
    {
        const std::vector<uint32_t> before = c.idx;
        SplitTriangleByPlane(kPlaneX, v, c.idx, c.i0, c.i0 + 1, c.i0 + 2, 0, true, true, nullptr);
        EXPECT_EQ(c.idx, before);
        EXPECT_EQ(v.size(), 3u);
    }
}

TEST(SplitTriangleByPlane, PassSplitsOnlyTheTrianglesPresentAtItsStart)
{
    // Two triangles across x = 0 sharing an edge: each is split once, its pieces are not
    // split again, and the list comes back compacted.
    std::vector<CSkinVertex> v = {At(-1, 0, 0), At(1, 0, 0), At(1, 1, 0), At(-1, 1, 0)};
    std::vector<uint32_t> idx = {0, 1, 2, 0, 2, 3};
    SplitTrianglesByPlane(kPlaneX, v, idx, 0, false, false, nullptr);
    EXPECT_EQ(v.size(), 8u);
    EXPECT_EQ(idx.size(), 18u);
    for (uint32_t ui : idx)
        EXPECT_NE(ui, kDroppedIndex);
    // The same with the plane normalised from a long normal through a point.
    float plane[4];
    PlaneFromNormalAndPointLength(plane, {0.0f, 0.0f, 5.0f}, {3.0f, 4.0f, 2.0f});
    EXPECT_FLOAT_EQ(plane[2], 1.0f);
    EXPECT_FLOAT_EQ(plane[3], -2.0f);
    EXPECT_FLOAT_EQ(PlaneDistance(plane, {0.0f, 0.0f, 3.0f}), 1.0f);
}

} // namespace
