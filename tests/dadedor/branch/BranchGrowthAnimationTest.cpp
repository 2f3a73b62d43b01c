// Growth animation: the grown fraction at the timeline's growth time, the cut of the full
// spine at b = 0, 0.5 and 1, a child following its part-grown parent, wind weights, the growth
// queries children ask, and the shell message.
#include <gtest/gtest.h>

#include <cmath>

#include "dadedor/branch/BranchSpineValues.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "tests/dadedor/branch/BranchFixture.h"

namespace {

using namespace BranchSpineValue;

class GrowthAnimationTest : public BranchTest
{
protected:
    void SetUp() override
    {
        BranchTest::SetUp();
        m_model.m_sTimelineData.m_bGrowth = true;
        m_model.m_sTimelineData.m_fBranchRate = 0.1f;
        SetCurve(GROWTH_SPEED_SCALE, 4);  // the grown fraction rises linearly with time
    }

    // A built branch of the length along the direction with a growth record holding its full
    // spine; no speed noise, no wobble.
    CBranchNode* NewGrowing(CNode& parent, float fLength, LumVector3 base = {}, LumVector3 dir = {0, 0, 1})
    {
        CBranchNode* p = NewBranch();
        parent.AddChild(p, true);
        SetFloat(p, GROWTH_SPEED_NOISE_AMOUNT, 0.0f);
        SetFloat(p, GROWTH_WOBBLE_AMOUNT, 0.0f);
        SetInt(p, BranchValue::LENGTH_SEGMENTS_ABSOLUTE, 10);
        SetFloat(p, BranchValue::LENGTH_SEGMENTS_RELATIVE, 0.0f);
        PlaceStraight(p, fLength, 1.0f, 21, base, dir);
        Build(p);
        p->m_fLod0Length = p->m_sLod0.m_fLength;
        p->m_pGrowth = std::make_unique<SBranchGrowthRecord>();
        p->m_pGrowth->m_vFullSpine = p->m_sLod0.m_vSpine;
        p->m_pGrowth->m_ucShown = 1;
        p->m_pGrowth->m_vecStoredAttach = base;
        // Placed on a vertical parent: the start frame runs up, the oriented frame along dir.
        p->m_pGrowth->m_matStartFrame = LumMatrix3();
        p->m_pGrowth->m_matOrientedStart = p->m_matFrame;
        const LumVector3 up{0, 0, 1};
        if (AngleBetween(up, dir) > 0.001f)
            p->m_pGrowth->m_matStartRotation = AxisRotation(up.Cross(dir).Normalized(), AngleBetween(up, dir));
        return p;
    }

    void SetTime(float fFrame) { m_model.m_sTimelineData.m_fGrowthFrame = fFrame; }
    static bool Hidden(const CBranchNode* p) { return (p->GetModelFlags() & CNode::MODEL_NOT_GROWN) != 0; }

    CTestRootNode m_root;
};

// b = T x speed x rate / length: at T = 0, 50, 100 a trunk of length 10 is hidden, half grown
// and whole.
TEST_F(GrowthAnimationTest, GrowthAtZeroHalfAndOne)
{
    CBranchNode* p = NewGrowing(m_root, 10.0f);
    const size_t nFull = p->m_pGrowth->m_vFullSpine.size();
    ASSERT_EQ(nFull, 11u);
    struct SCase
    {
        float fTime;
        bool bHidden;
        size_t nVertices;
        float fTipZ;
    };
    const SCase cases[] = {{0.0f, true, 0, 0.0f}, {50.0f, false, 6, 5.0f}, {100.0f, false, 11, 10.0f},
                           {51.0f, false, 7, 5.1f}, {500.0f, false, 11, 10.0f}};
    for (const SCase& c : cases)
    {
        SetTime(c.fTime);
        p->ComputeGrowth();
        EXPECT_EQ(Hidden(p), c.bHidden) << c.fTime;
        ASSERT_EQ(p->m_sLod0.m_vSpine.size(), c.nVertices) << c.fTime;
        if (c.nVertices == 0)
        {
            EXPECT_EQ(p->m_sLod0.m_cSkin.m_uiNumVertices, 0u);
            EXPECT_FLOAT_EQ(p->m_pGrowth->m_fFraction, 0.0f);
            continue;
        }
        EXPECT_NEAR(p->m_sLod0.m_vSpine.back().m_vecPosition.z, c.fTipZ, 1e-4f) << c.fTime;
        EXPECT_GT(p->m_sLod0.m_cSkin.m_uiNumVertices, 0u) << c.fTime;
        EXPECT_FALSE(p->m_bGrowthReskin);
        SNodeGrowthState state;
        GrowthStateOf(*p, state);
        EXPECT_TRUE(state.m_bGrowing);
        EXPECT_NEAR(state.m_fGrownFraction, c.fTipZ / 10.0f, 1e-4f) << c.fTime;
        EXPECT_FLOAT_EQ(state.m_fFullLength, 10.0f);
    }
}

// Just after the start the spine has two vertices, the second interpolated.
TEST_F(GrowthAnimationTest, JustStartedGivesTwoVertices)
{
    CBranchNode* p = NewGrowing(m_root, 10.0f);
    SetTime(1.0f);  // b = 0.01
    p->ComputeGrowth();
    ASSERT_EQ(p->m_sLod0.m_vSpine.size(), 2u);
    EXPECT_NEAR(p->m_sLod0.m_vSpine[1].m_vecPosition.z, 0.1f, 1e-4f);
    EXPECT_FALSE(Hidden(p));
}

// A child follows the part-grown parent: its attach point moves to the parent's current spine,
// and a branch whose attach point the parent has not reached yet is hidden.
TEST_F(GrowthAnimationTest, ChildFollowsThePartGrownParent)
{
    CBranchNode* pTrunk = NewGrowing(m_root, 10.0f);
    CBranchNode* pLow = NewGrowing(*pTrunk, 4.0f, {0, 0, 2}, {0, 1, 0});
    CBranchNode* pHigh = NewGrowing(*pTrunk, 4.0f, {0, 0, 8}, {0, 1, 0});
    for (CBranchNode* p : {pLow, pHigh})
    {
        SetInt(p, GROWTH_TIMING_STYLE, 2);  // in step with the parent's own fraction
        p->m_pGrowth->m_fPositionOnParent = p == pLow ? 0.2f : 0.8f;
    }
    SetTime(50.0f);
    pTrunk->ComputeGrowth();
    pLow->ComputeGrowth();
    pHigh->ComputeGrowth();
    ASSERT_FALSE(Hidden(pTrunk));
    // Synchronised: the child's fraction is the parent's 0.5; its attach fraction is scaled.
    ASSERT_FALSE(Hidden(pLow));
    EXPECT_FLOAT_EQ(pLow->m_pGrowth->m_fFraction, 0.5f);
    EXPECT_NEAR(pLow->m_sLod0.m_vSpine.front().m_vecPosition.z, 1.0f, 1e-4f);  // 0.2 x 0.5 x 10
    EXPECT_NEAR(pLow->m_sLod0.m_vSpine.back().m_vecPosition.y, 2.0f, 1e-4f);
    // 0.8 x 0.5 of the full length lies on the grown half.
    EXPECT_FALSE(Hidden(pHigh));

    // "Parent" timing: the attach fraction p - (1 - grown fraction) below 0 is not reached.
    SetInt(pHigh, GROWTH_TIMING_STYLE, 1);
    SetFloat(pHigh, GROWTH_TIMING_START, 0.0f);
    pHigh->m_pGrowth->m_fPositionOnParent = 0.3f;
    pHigh->ComputeGrowth();
    EXPECT_TRUE(Hidden(pHigh));
    EXPECT_TRUE(pHigh->m_sLod0.m_vSpine.empty());
}

// "Growth:Smoothing" 1 keeps the placement direction while the parent bends; 0 turns the branch
// fully with the parent's frame.
TEST_F(GrowthAnimationTest, SmoothingKeepsThePlacementDirection)
{
    CBranchNode* pTrunk = NewGrowing(m_root, 10.0f);
    // Bend the trunk's stored spine: its frames turn 90 degrees about X from z = 0 up.
    for (SSpineVertex& v : pTrunk->m_pGrowth->m_vFullSpine)
        v.m_matFrame.RotateX(90.0f);
    for (float fSmoothing : {0.0f, 1.0f})
    {
        CBranchNode* p = NewGrowing(*pTrunk, 4.0f, {0, 0, 5}, {0, 1, 0});
        SetInt(p, GROWTH_TIMING_STYLE, 0);
        SetFloat(p, GROWTH_SMOOTHING, fSmoothing);
        p->m_pGrowth->m_fPositionOnParent = 0.5f;
        // Placed on the straight trunk: start frame row 2 up, oriented row 2 along +Y.
        p->m_pGrowth->m_matStartFrame = LumMatrix3();
        LumMatrix3 oriented;
        oriented.RotateX(-90.0f);
        p->m_pGrowth->m_matOrientedStart = oriented;
        p->m_pGrowth->m_matStartRotation = oriented;
        SetTime(1000.0f);
        pTrunk->ComputeGrowth();
        p->ComputeGrowth();
        ASSERT_FALSE(Hidden(p)) << fSmoothing;
        const LumVector3 dir =
            (p->m_sLod0.m_vSpine.back().m_vecPosition - p->m_sLod0.m_vSpine.front().m_vecPosition).Normalized();
        if (fSmoothing == 1.0f)
            EXPECT_NEAR(dir.y, 1.0f, 1e-4f);
        else
            EXPECT_LT(dir.y, 0.1f);
    }
}

// The wind weight of a level is set by the first ancestor growing on it.
TEST_F(GrowthAnimationTest, WindWeightsComeFromTheFirstAncestorOnTheLevel)
{
    CBranchNode* pTrunk = NewGrowing(m_root, 10.0f);
    CBranchNode* pChild = NewGrowing(*pTrunk, 4.0f, {0, 0, 2}, {0, 1, 0});
    pChild->m_pGrowth->m_fPositionOnParent = 0.2f;
    SetInt(pChild, GROWTH_TIMING_STYLE, 2);
    pTrunk->m_nWindLevel = 1;
    pChild->m_nWindLevel = 1;
    SetTime(50.0f);
    pTrunk->ComputeGrowth();
    pChild->ComputeGrowth();
    float afWeights[4];
    uint8_t aucSet[4];
    GrowthWindWeightsOf(*pChild, afWeights, aucSet);
    EXPECT_EQ(aucSet[0], 1);
    EXPECT_FLOAT_EQ(afWeights[0], std::pow(0.5f, 8.0f));  // the trunk's, not the child's own
    pChild->m_nWindLevel = 2;
    pChild->ComputeGrowth();
    GrowthWindWeightsOf(*pChild, afWeights, aucSet);
    EXPECT_EQ(aucSet[1], 1);
    EXPECT_FLOAT_EQ(afWeights[1], std::pow(pChild->m_pGrowth->m_fFraction, 8.0f));
}

TEST_F(GrowthAnimationTest, GrowthTimeAndShells)
{
    CBranchNode* pPlain = NewBranch();
    m_root.AddChild(pPlain, true);
    EXPECT_FLOAT_EQ(GrowthTimeAt(*pPlain, 1.0f), 5000000.0f);
    CBranchNode* p = NewGrowing(m_root, 10.0f);
    EXPECT_NEAR(GrowthTimeAt(*p, 5.0f), 50.0f, 0.2f);
    SetFloat(p, GROWTH_SPEED_SCALE, 0.0f);
    EXPECT_FLOAT_EQ(GrowthTimeAt(*p, 5.0f), -1.0f);

    SetBool(p, BranchValue::DECORATOR_ENABLED, true);
    SetTime(100.0f);
    p->ComputeGrowth();
    EXPECT_TRUE(Hidden(p));
    EXPECT_TRUE(p->m_sLod0.m_vSpine.empty());
    EXPECT_TRUE(HasMessage("1Growth not supported for shells."));
}

// Zero lengths and a zero timeline span give defined values.
TEST_F(GrowthAnimationTest, ZeroLengthsAndSpansAreDefined)
{
    CBranchNode* p = NewGrowing(m_root, 10.0f);
    for (SSpineVertex& v : p->m_pGrowth->m_vFullSpine)
    {
        v.m_vecPosition = {};
        v.m_fLength = 0.0f;
    }
    p->m_fLod0Length = 0.0f;
    SetFloat(p, GROWTH_WOBBLE_AMOUNT, 0.5f);
    m_model.m_sTimelineData.m_uiEndFrame = 0;
    SetTime(10.0f);
    STimelineSettings timeline = m_model.m_sTimelineData;
    bool a = false, b = false, c = false;
    float fRate = 0.0f;
    const float f = p->ComputeGrowthFraction(timeline, SNodeGrowthState(), a, b, c, fRate);
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_TRUE(std::isfinite(fRate));
    p->ComputeGrowth();
    for (const SSpineVertex& v : p->m_sLod0.m_vSpine)
    {
        EXPECT_TRUE(std::isfinite(v.m_vecPosition.x) && std::isfinite(v.m_vecSecond.x));
    }
    SNodeGrowthState state;
    GrowthStateOf(*p, state);
    EXPECT_TRUE(std::isfinite(state.m_fGrownFraction));
    EXPECT_TRUE(std::isfinite(GrowthTimeAt(*p, 1.0f)));
}

}  // namespace
