// Mesh helpers on a branch's spine: bend points where children fork off, the cage ring's
// texture coordinates across the seam, the smoothed spine of the cage input.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/dadedor/branch/BranchFixture.h"

namespace {

using namespace BranchValue;

class BranchWeldMeshTest : public BranchTest
{
protected:
    // A level-0 spine through the points, parameters by arc length, frames along the segments.
    static void SetSpine(CBranchNode* p, const std::vector<LumVector3>& vPoints)
    {
        SpineVertexList& s = p->m_sLod0.m_vSpine;
        s.clear();
        float fLength = 0.0f;
        for (size_t i = 0; i < vPoints.size(); ++i)
        {
            SSpineVertex v;
            if (i > 0)
                fLength += (vPoints[i] - vPoints[i - 1]).Length();
            v.m_vecPosition = vPoints[i];
            v.m_fLength = fLength;
            v.m_fRadius = 1.0f;
            const LumVector3 d = (vPoints[std::min(i + 1, vPoints.size() - 1)] - vPoints[i > 0 ? i - 1 : 0]).Normalized();
            const LumVector3 x = std::fabs(d.z) < 0.9f ? LumVector3{0, 0, 1}.Cross(d).Normalized() : LumVector3{1, 0, 0};
            v.m_matFrame.SetRow(0, x);
            v.m_matFrame.SetRow(1, d.Cross(x).Normalized());
            v.m_matFrame.SetRow(2, d);
            s.push_back(v);
        }
        for (SSpineVertex& v : s)
            v.m_fParameter = fLength > 0.0f ? v.m_fLength / fLength : 0.0f;
    }
    // 21 points up Z with a bend of the angle (degrees, toward +X) at each height given.
    static std::vector<LumVector3> BentLine(const std::vector<std::pair<int, float>>& vBends)
    {
        std::vector<LumVector3> v;
        LumVector3 p{0, 0, 0}, d{0, 0, 1};
        for (int i = 0; i <= 20; ++i)
        {
            v.push_back(p);
            for (const auto& bend : vBends)
                if (bend.first == i)
                {
                    const float a = bend.second * 3.14159265f / 180.0f;
                    d = LumVector3{d.x * std::cos(a) + d.z * std::sin(a), d.y, -d.x * std::sin(a) + d.z * std::cos(a)};
                }
            p += d;
        }
        return v;
    }
};

TEST_F(BranchWeldMeshTest, BendPointsOnlyWhereTheSpineBendsAndNeighboursMerge)
{
    std::vector<std::pair<float, float>> v;
    CBranchNode* p = NewBranch();
    SetSpine(p, BentLine({}));
    p->FindBifurcationPoints(0.1f, 0.25f, 0.2f, v);
    EXPECT_TRUE(v.empty()) << "a straight spine has no bend points";

    // One sharp bend at vertex 10.
    SetSpine(p, BentLine({{10, 40.0f}}));
    p->FindBifurcationPoints(0.1f, 0.25f, 0.2f, v);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].first, 0.5f + 0.01f * 40.0f / 90.0f, 1e-4f);
    EXPECT_LE(std::fabs(v[0].second), 0.5f);

    // Two bends closer than half the window: only the stronger (50 degrees at vertex 11) stays.
    v.clear();
    SetSpine(p, BentLine({{9, 25.0f}, {11, 50.0f}}));
    p->FindBifurcationPoints(0.1f, 0.25f, 0.4f, v);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].first, 0.55f, 0.02f);

    // Too few vertices or no window: nothing.
    v.clear();
    SetSpine(p, {{0, 0, 0}, {1, 0, 1}});
    p->FindBifurcationPoints(0.0f, 0.25f, 0.2f, v);
    SetSpine(p, BentLine({{10, 40.0f}}));
    p->FindBifurcationPoints(0.1f, 0.25f, 0.0f, v);
    EXPECT_TRUE(v.empty());
}

TEST_F(BranchWeldMeshTest, CageRingTexCoordsUnwrapTheSeamAndPullTowardTheMean)
{
    CBranchNode* p = NewBranch();
    SetFloat(p, INTERSECTION_TEXTURE_PULL, 0.0f);
    p->m_pSubdivision = std::make_unique<SBranchSubdivisionInput>();
    for (float u : {0.7f, 0.9f, 0.1f, 0.3f})
        p->m_pSubdivision->m_vCageRing.push_back({LumVector3{}, u, 0.5f});
    std::vector<LumVector2> vWork, vOut;
    p->BuildCageRingTexCoords(vWork, vOut, 1.0f);
    ASSERT_EQ(vWork.size(), 4u);
    const float afExpected[] = {0.7f, 0.9f, 1.1f, 1.3f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(vWork[i].x, afExpected[i], 1e-6f) << i;
    // The smoothing keeps the mean; all V equal stays put.
    ASSERT_EQ(vOut.size(), 4u);
    float fMean = 0.0f;
    for (const LumVector2& uv : vOut)
    {
        EXPECT_NEAR(uv.y, 0.5f, 1e-6f);
        fMean += uv.x * 0.25f;
    }
    EXPECT_NEAR(fMean, 1.0f, 0.05f);
    // Full pull puts every pair on the mean.
    SetFloat(p, INTERSECTION_TEXTURE_PULL, 1.0f);
    p->BuildCageRingTexCoords(vWork, vOut, 1.0f);
    for (const LumVector2& uv : vOut)
        EXPECT_NEAR(uv.x, 1.0f, 1e-5f);
    // No cage records, empty lists.
    p->m_pSubdivision->m_vCageRing.clear();
    p->BuildCageRingTexCoords(vWork, vOut, 1.0f);
    EXPECT_TRUE(vWork.empty() && vOut.empty());
}

TEST_F(BranchWeldMeshTest, CageSpineIsASmoothedResampleWithoutRepeats)
{
    CBranchNode* p = NewBranch();
    SetSpine(p, {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}});
    p->ResampleSpineForCage();
    ASSERT_TRUE(p->m_pSubdivision);
    const std::vector<SSpineVertex>& s = p->m_pSubdivision->m_vSpine;
    // Three segments of five samples; the clamped first segment starts at 1/6 of the way.
    ASSERT_EQ(s.size(), 15u);
    EXPECT_NEAR(s[0].m_vecPosition.z, 1.0f / 6.0f, 1e-5f);
    for (size_t i = 1; i < s.size(); ++i)
        EXPECT_GT(s[i].m_vecPosition.z, s[i - 1].m_vecPosition.z) << i;
    for (const SSpineVertex& v : s)
    {
        EXPECT_NEAR(v.m_fRadius, 1.0f, 1e-5f);
        EXPECT_NEAR(v.m_matFrame.GetRow(2).z, 1.0f, 1e-5f);
    }
    // An empty spine gives an empty list.
    p->m_sLod0.m_vSpine.clear();
    p->ResampleSpineForCage();
    EXPECT_TRUE(p->m_pSubdivision->m_vSpine.empty());
}

}  // namespace
