// Spine growth of a branch: each pruning and kill rule with its node message, the step count,
// twist, ground pruning of extensions, and the helpers the pass relies on (break point, late
// noise, straightness, start frame and start radius).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "dadedor/branch/BranchSpineValues.h"
#include "dadedor/branch/GeometryHelpers.h"
#include "tests/dadedor/branch/BranchFixture.h"

namespace {

using namespace BranchSpineValue;

class GrowSpineTest : public BranchTest
{
protected:
    void SetUp() override
    {
        BranchTest::SetUp();
        m_pTrunk = NewBranch();
        m_root.AddChild(m_pTrunk, true);
        PlaceStraight(m_pTrunk, 40.0f, 2.0f);
        Build(m_pTrunk);
    }

    // A child of the trunk at height z with the attach frame of a vertical parent (row 2 up,
    // row 1 away from the axis along +Y), length fLength (absolute only) and start radius r.
    CBranchNode* NewChild(float fLength, float r, float z = 10.0f)
    {
        CBranchNode* p = NewBranch();
        m_pTrunk->AddChild(p, true);
        SetFloat(p, BranchValue::SPINE_LENGTH_ABSOLUTE, fLength);
        SetFloat(p, LENGTH_PERCENT_OF_PARENT, 0.0f);
        SetInt(p, BranchValue::SEGMENTS_ACCURACY, 11);
        p->m_vecPosition = {0.0f, 0.0f, z};
        p->m_matFrame = LumMatrix3();
        p->m_fStartRadius = r;
        p->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
        return p;
    }

    static bool Valid(const CBranchNode* p) { return p->HasValidPosition(); }

    CTestRootNode m_root;
    CBranchNode* m_pTrunk = nullptr;
};

// Every pruning and kill rule: whether the branch stays and the one node message it leaves.
TEST_F(GrowSpineTest, PruningAndKillRulesWithTheirMessages)
{
    struct SCase
    {
        const char* pszName;
        float fLength;
        float fRadius;
        std::function<void(CBranchNode*)> setup;
        bool bKept;
        const char* pszMessage;  // null: no message
    };
    const SCase cases[] = {
        {"thick branch on a short parent", 5.0f, 14.0f, [](CBranchNode* p) { SetFloat(p, LENGTH_KILL_RATIO, 0.0f); },
         false, "1Parent too short to support branch (branch removed)."},
        {"parent just long enough", 5.0f, 13.0f, [](CBranchNode* p) { SetFloat(p, LENGTH_KILL_RATIO, 0.0f); }, true,
         nullptr},
        {"kill ratio 0 disables the rule", 1000.0f, 1.0f,
         [](CBranchNode* p) { SetFloat(p, LENGTH_KILL_RATIO, 0.0f); }, true, nullptr},
        {"kill ratio 10, length 10.5", 10.5f, 1.0f, [](CBranchNode* p) { SetFloat(p, LENGTH_KILL_RATIO, 10.0f); },
         false, "1Branch removed (length/radius larger than kill ratio)"},
        {"kill ratio 10, length 9.5", 9.5f, 1.0f, [](CBranchNode* p) { SetFloat(p, LENGTH_KILL_RATIO, 10.0f); }, true,
         nullptr},
        {"kill ratio with zero start radius", 5.0f, 0.0f, [](CBranchNode*) {}, false,
         "1Branch removed (length/radius larger than kill ratio)"},
        {"kill ratio ignored by spine-only skins", 10.5f, 1.0f,
         [](CBranchNode* p) {
             SetFloat(p, LENGTH_KILL_RATIO, 10.0f);
             SetInt(p, BranchValue::SKIN_TYPE, CBranchNode::SKIN_SPINE_ONLY);
         },
         true, nullptr},
        {"length 0", 0.0f, 1.0f, [](CBranchNode*) {}, false, nullptr},
        {"extension of length 0", 0.0f, 1.0f, [](CBranchNode* p) { p->m_ucPlacementFlags |= CNode::PLACE_TIP_CHILD; },
         false, "1Branch extension has a length of 0.0."},
        {"up 0.01 removes a branch pointing up", 5.0f, 1.0f, [](CBranchNode* p) { SetFloat(p, PRUNE_UP, 0.01f); },
         false, nullptr},
        {"up 0.01 keeps a horizontal branch", 5.0f, 1.0f,
         [](CBranchNode* p) {
             SetFloat(p, PRUNE_UP, 0.01f);
             SetFloat(p, START_ANGLE, 0.5f);
         },
         true, nullptr},
        {"down 0.99 keeps a branch pointing up", 5.0f, 1.0f, [](CBranchNode* p) { SetFloat(p, PRUNE_DOWN, 0.99f); },
         true, nullptr},
        {"down 0.6 removes a horizontal branch", 5.0f, 1.0f,
         [](CBranchNode* p) {
             SetFloat(p, PRUNE_DOWN, 0.6f);
             SetFloat(p, START_ANGLE, 0.5f);
         },
         false, nullptr},
        {"general 0.5 keeps", 5.0f, 1.0f, [](CBranchNode* p) { SetFloat(p, PRUNE_GENERAL, 0.5f); }, true, nullptr},
        {"general 0.51 removes", 5.0f, 1.0f, [](CBranchNode* p) { SetFloat(p, PRUNE_GENERAL, 0.51f); }, false,
         nullptr},
        {"ground pruning removes a branch below ground", 5.0f, 1.0f,
         [](CBranchNode* p) {
             SetBool(p, PRUNE_GROUND, true);
             p->m_vecPosition.z = -1.0f;
         },
         false, nullptr},
        {"ground pruning keeps a branch above ground", 5.0f, 1.0f,
         [](CBranchNode* p) { SetBool(p, PRUNE_GROUND, true); }, true, nullptr},
        {"ground pruning keeps an extension with a hint", 5.0f, 1.0f,
         [](CBranchNode* p) {
             SetBool(p, PRUNE_GROUND, true);
             p->m_ucPlacementFlags |= CNode::PLACE_TIP_CHILD;
             p->m_vecPosition.z = -1.0f;
             p->m_matFrame.RotateX(180.0f);  // grows down: every sample below ground
         },
         true, "1Ground pruning ignored on branch extension."},
    };
    for (const SCase& c : cases)
    {
        m_pGenerator->m_cMessages.Clear();
        CBranchNode* p = NewChild(c.fLength, c.fRadius);
        c.setup(p);
        p->GrowSpine();
        EXPECT_EQ(Valid(p), c.bKept) << c.pszName;
        const std::vector<std::string> messages = Messages();
        if (c.pszMessage == nullptr)
        {
            EXPECT_TRUE(messages.empty()) << c.pszName << ": " << (messages.empty() ? "" : messages[0]);
        }
        else
        {
            ASSERT_EQ(messages.size(), 1u) << c.pszName;
            EXPECT_EQ(messages[0], c.pszMessage) << c.pszName;
        }
        EXPECT_TRUE(p->m_bSpineGrown) << c.pszName;
        if (c.bKept)
            EXPECT_EQ(p->m_vSpineSamples.size(), 11u) << c.pszName;
        else
            EXPECT_TRUE(p->m_sLod0.m_vSpine.empty()) << c.pszName;
    }
}

TEST_F(GrowSpineTest, TrunkOnTheRootIsNeverTooThick)
{
    CBranchNode* pTrunk = NewBranch();
    m_root.AddChild(pTrunk, true);
    SetFloat(pTrunk, BranchValue::SPINE_LENGTH_ABSOLUTE, 5.0f);
    SetFloat(pTrunk, LENGTH_PERCENT_OF_PARENT, 0.0f);
    SetFloat(pTrunk, LENGTH_KILL_RATIO, 0.0f);
    pTrunk->m_fStartRadius = 100.0f;
    pTrunk->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
    pTrunk->GrowSpine();
    EXPECT_TRUE(Valid(pTrunk));
    EXPECT_TRUE(Messages().empty());
}

// "Segments:Accuracy" below 2 still gives the start and the tip; samples are equally spaced.
TEST_F(GrowSpineTest, StepCountAndSpacing)
{
    for (int nAccuracy : {0, 1, 2, 5})
    {
        CBranchNode* p = NewChild(8.0f, 0.5f);
        SetInt(p, BranchValue::SEGMENTS_ACCURACY, nAccuracy);
        p->GrowSpine();
        const size_t n = static_cast<size_t>(std::max(nAccuracy, 2));
        ASSERT_EQ(p->m_vSpineSamples.size(), n) << nAccuracy;
        EXPECT_EQ(p->m_vSpineSamples.front().m_vecPosition, (LumVector3{0.0f, 0.0f, 10.0f}));
        EXPECT_NEAR(p->m_vSpineSamples.back().m_vecPosition.z, 18.0f, 1e-4f) << nAccuracy;
        EXPECT_FLOAT_EQ(p->m_fSpineLength, 8.0f);
        EXPECT_FLOAT_EQ(p->GetLength(), 8.0f);
        EXPECT_FLOAT_EQ(p->m_fStopFraction, -1.0f);
    }
}

// The start angle tilts the branch away from the parent's axis (row 1 of the attach frame).
TEST_F(GrowSpineTest, StartAngleTiltsAwayFromTheParent)
{
    CBranchNode* p = NewChild(10.0f, 0.5f);
    SetFloat(p, START_ANGLE, 0.25f);
    p->GrowSpine();
    ASSERT_TRUE(Valid(p));
    const LumVector3 tip = p->m_vSpineSamples.back().m_vecPosition - p->m_vSpineSamples.front().m_vecPosition;
    EXPECT_NEAR(tip.y, 10.0f * std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(tip.z, 10.0f * std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(tip.x, 0.0f, 1e-4f);
}

// A twist rate of 0.1 turns the frame by 0, 0.1 s, 0.2 s ... degrees on successive steps, each
// on top of the turns before.
TEST_F(GrowSpineTest, TwistAccumulates)
{
    CBranchNode* p = NewChild(10.0f, 0.5f);
    SetFloat(p, SHAPE_TWIST, 1.0f);  // rate 0.1 degrees per length unit
    p->GrowSpine();
    const float s = 1.0f;  // 10 / (11 - 1)
    float fTotal = 0.0f;
    for (size_t i = 0; i < p->m_vSpineSamples.size(); ++i)
    {
        fTotal += static_cast<float>(i) * s * 0.1f;
        const LumVector3 x = p->m_vSpineSamples[i].m_matFrame.GetRow(0);
        const float fAngle = std::atan2(x.y, x.x) * 180.0f / 3.14159265f;
        EXPECT_NEAR(std::fabs(fAngle), fTotal, 1e-3f) << i;
    }
}

// Gravity bends the spine down, the ancestor pull back toward the parent's direction.
TEST_F(GrowSpineTest, GravityAndAncestorBend)
{
    CBranchNode* pFree = NewChild(10.0f, 0.5f);
    SetFloat(pFree, START_ANGLE, 0.5f);
    pFree->GrowSpine();
    CBranchNode* pHeavy = NewChild(10.0f, 0.5f);
    SetFloat(pHeavy, START_ANGLE, 0.5f);
    SetFloat(pHeavy, SHAPE_GRAVITY, 0.2f);
    pHeavy->GrowSpine();
    CBranchNode* pPulled = NewChild(10.0f, 0.5f);
    SetFloat(pPulled, START_ANGLE, 0.5f);
    SetFloat(pPulled, SHAPE_ANCESTOR, 0.2f);
    pPulled->GrowSpine();
    EXPECT_NEAR(pFree->m_vSpineSamples.back().m_vecPosition.z, 10.0f, 1e-3f);
    EXPECT_LT(pHeavy->m_vSpineSamples.back().m_vecPosition.z, 9.0f);
    EXPECT_GT(pPulled->m_vSpineSamples.back().m_vecPosition.z, 11.0f);
    for (const CBranchNode* p : {pHeavy, pPulled})
        for (size_t i = 0; i + 1 < p->m_vSpineSamples.size(); ++i)
            EXPECT_NEAR((p->m_vSpineSamples[i + 1].m_vecPosition - p->m_vSpineSamples[i].m_vecPosition).Length(), 1.0f,
                        1e-4f);
}

// The break point: a cut index breaks at index / (samples - 1); state 1 of "Spine:Break:Broken"
// always breaks, state 2 never does, whatever the chance.
TEST_F(GrowSpineTest, BreakPoint)
{
    CBranchNode* p = NewChild(10.0f, 0.5f);
    p->GrowSpine();
    p->SetBreakPoint(5);
    EXPECT_TRUE(p->m_bBroken);
    EXPECT_FLOAT_EQ(p->m_fBreakPoint, 0.5f);

    SetFloat(p, BREAK_CHANCE, 1.0f);
    SetFloat(p, BREAK_SPOT, 0.3f);
    p->SetBreakPoint(-1);
    EXPECT_TRUE(p->m_bBroken);
    EXPECT_FLOAT_EQ(p->m_fBreakPoint, 0.3f);

    p->m_vEdits.emplace_back();
    p->GetNodeValue(BREAK_BROKEN)->m_nEditSlot = 0;
    p->m_vEdits[0].SetInt(2);
    p->SetBreakPoint(-1);
    EXPECT_FALSE(p->m_bBroken);
    EXPECT_FLOAT_EQ(p->m_fBreakPoint, -1.0f);

    SetFloat(p, BREAK_CHANCE, 0.0f);
    p->m_vEdits[0].SetInt(1);
    p->SetBreakPoint(-1);
    EXPECT_TRUE(p->m_bBroken);
}

// Late noise moves the spine; "Smooth" 1 gives zero displacement everywhere. Straightness 0
// leaves the spine alone; 1 puts a gently curved run onto its chord.
TEST_F(GrowSpineTest, LateNoiseAndStraightness)
{
    CBranchNode* p = NewChild(10.0f, 0.5f);
    p->GrowSpine();
    const SpineVertexList straight = p->m_vSpineSamples;
    p->ApplyLateNoise(2.0f);
    float fMoved = 0.0f;
    for (size_t i = 0; i < straight.size(); ++i)
        fMoved = std::max(fMoved, (p->m_vSpineSamples[i].m_vecPosition - straight[i].m_vecPosition).Length());
    EXPECT_GT(fMoved, 0.01f);

    p->m_vSpineSamples = straight;
    SetFloat(p, LATE_NOISE_SMOOTH, 1.0f);
    p->ApplyLateNoise(2.0f);
    for (size_t i = 0; i < straight.size(); ++i)
        EXPECT_EQ(p->m_vSpineSamples[i].m_vecPosition, straight[i].m_vecPosition) << i;

    CBranchNode* pBent = NewChild(10.0f, 0.5f);
    SetFloat(pBent, SHAPE_GRAVITY, 0.05f);
    SetFloat(pBent, START_ANGLE, 0.5f);
    pBent->GrowSpine();
    const SpineVertexList bent = pBent->m_vSpineSamples;
    pBent->ApplyStraightness();
    for (size_t i = 0; i < bent.size(); ++i)
        EXPECT_EQ(pBent->m_vSpineSamples[i].m_vecPosition, bent[i].m_vecPosition) << i;
    SetFloat(pBent, STRAIGHTNESS, 1.0f);
    pBent->ApplyStraightness();
    const LumVector3 a = bent.front().m_vecPosition, b = bent.back().m_vecPosition;
    LumVector3 closest;
    for (size_t i = 2; i + 2 < bent.size(); ++i)
        EXPECT_LT(DistancePointToSegment(pBent->m_vSpineSamples[i].m_vecPosition, a, b, closest), 1e-4f) << i;
}

// The start radius: "+ % of parent" of the parent's radius limit, the absolute radius scaled by
// the size, clamped to the limit; a parent that gives no radius (-1) adds nothing.
TEST_F(GrowSpineTest, StartRadius)
{
    CBranchNode* p = NewChild(10.0f, 0.0f);
    SetFloat(p, BranchValue::RADIUS_PERCENT_OF_PARENT, 0.5f);
    SetFloat(p, BranchValue::RADIUS_ABSOLUTE, 0.25f);
    struct SCase
    {
        float fLimit;
        bool bClamp;
        float fExpected;
    };
    const SCase cases[] = {{2.0f, false, 1.25f}, {1.0f, true, 0.75f}, {0.5f, true, 0.5f}};
    for (const SCase& c : cases)
    {
        SetBool(p, RADIUS_CLAMP_TO_PARENT, c.bClamp);
        p->m_fParentRadius = c.fLimit;
        EXPECT_FLOAT_EQ(p->ComputeStartRadius(), c.fExpected) << c.fLimit;
    }
    // No radius from a parent that has none: only the absolute part remains.
    CBranchNode* pTrunk = NewBranch();
    m_root.AddChild(pTrunk, true);
    SetFloat(pTrunk, BranchValue::RADIUS_ABSOLUTE, 0.25f);
    pTrunk->m_fParentRadius = -1.0f;
    EXPECT_FLOAT_EQ(pTrunk->ComputeStartRadius(), 0.25f);
}

}  // namespace
