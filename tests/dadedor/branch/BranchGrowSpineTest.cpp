// Spine growth of a branch: each pruning and kill rule with its node message, the step count,
// twist, ground pruning of extensions, and the helpers the pass relies on (break point, late
// noise, straightness, start frame and start radius).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "dadedor/branch/BranchSpineValues.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/scene_objects/ForceObject.h"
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
        {"ground pruning removes a branch that grows down through the ground", 15.0f, 1.0f,
         [](CBranchNode* p) {
             SetBool(p, PRUNE_GROUND, true);
             p->m_vecPosition.z = 1.0f;
             p->m_matFrame.RotateX(180.0f);  // the first samples above ground, the later ones below
         },
         false, nullptr},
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

// The steps of a settled frame give the same samples, to the bit, with the ground test (which
// takes them one by one) and without it (which runs them in lanes), at tilts and lengths that
// round the step's sums differently, as long as the branch stays above the ground.
TEST_F(GrowSpineTest, SettledStepsAreTheSameWithAndWithoutTheGroundTest)
{
    for (float fTilt : {0.0f, 0.13f, 0.25f, 0.41f})
        for (float fLength : {8.0f, 7.3f, 31.7f})
        {
            SCOPED_TRACE(testing::Message() << "tilt " << fTilt << ", length " << fLength);
            std::vector<SBranchSpineSample> avSamples[2];
            for (int k = 0; k < 2; ++k)
            {
                CBranchNode* p = NewChild(fLength, 0.5f, 10.3f);
                SetInt(p, BranchValue::SEGMENTS_ACCURACY, 37);
                SetFloat(p, START_ANGLE, fTilt);
                SetBool(p, PRUNE_GROUND, k == 1);
                p->GrowSpine();
                ASSERT_TRUE(Valid(p));
                avSamples[k] = p->m_vSpineSamples;
            }
            ASSERT_EQ(avSamples[0].size(), avSamples[1].size());
            ASSERT_GT(avSamples[0].size(), 2u);
            EXPECT_EQ(std::memcmp(avSamples[0].data(), avSamples[1].data(),
                                  avSamples[0].size() * sizeof(SBranchSpineSample)),
                      0);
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

// OrientAndMeasure keeps its start frame's turns for the words they read: after a change of any
// of them it gives, to the bit, what a branch with nothing kept gives.
TEST_F(GrowSpineTest, StartFrameTurnsFollowEveryWordTheyRead)
{
    struct SAnswer
    {
        LumMatrix3 frame;
        float fRoll = 0.0f;
        bool bTurned = false;
        bool operator==(const SAnswer& o) const
        {
            return std::memcmp(frame.m_af, o.frame.m_af, sizeof frame.m_af) == 0 &&
                   std::memcmp(&fRoll, &o.fRoll, sizeof fRoll) == 0 && bTurned == o.bTurned;
        }
    };
    const auto oriented = [](CBranchNode* p) {
        SAnswer a;
        p->OrientAndMeasure(a.frame, a.fRoll);
        a.bTurned = p->m_bWeldRingTurned;
        return a;
    };
    struct SCase
    {
        const char* pszName;
        std::function<void(CBranchNode*)> change;
        std::function<void(CBranchNode*)> setUp = [](CBranchNode*) {};
    };
    const SCase cases[] = {
        {"placement frame", [](CBranchNode* p) { p->m_matFrame.RotateX(20.0f); }},
        // Half round, the edited angle's frame no longer faces away from the tilted Z.
        {"unify's edited angle", [](CBranchNode* p) { p->SetAngleStartPercent(0.5f); },
         [](CBranchNode* p) { SetBool(p, UNIFY, true); }},
        {"start angle", [](CBranchNode* p) { SetFloat(p, START_ANGLE, -0.1f); }},
        {"unify's half turn", [](CBranchNode* p) { SetBool(p, UNIFY, true); }},
        {"alignment", [](CBranchNode* p) { SetFloat(p, ALIGNMENT, 0.8f); }},
        {"roll", [](CBranchNode* p) { SetFloat(p, ROLL, 0.25f); }},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.pszName);
        CBranchNode* p = NewChild(5.0f, 1.0f);
        // Tilted away from row 1, so that unify turns the frame half round; aligned.
        SetFloat(p, START_ANGLE, -0.3f);
        SetFloat(p, ALIGNMENT, 0.4f);
        k.setUp(p);
        const SAnswer first = oriented(p);
        k.change(p);
        const SAnswer again = oriented(p);
        p->m_keptStartTurns = {};
        const SAnswer fresh = oriented(p);
        EXPECT_FALSE(first == fresh) << "the change turns the start frame";
        EXPECT_TRUE(again == fresh);
    }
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
    const LumMatrix3& first = p->m_vSpineSamples.front().m_matFrame;
    for (size_t i = 0; i < p->m_vSpineSamples.size(); ++i)
    {
        fTotal += static_cast<float>(i) * s * 0.1f;
        const LumVector3 x = p->m_vSpineSamples[i].m_matFrame.GetRow(0);
        const float fAngle = std::atan2(x.Dot(first.GetRow(1)), x.Dot(first.GetRow(0))) * 180.0f / 3.14159265f;
        EXPECT_NEAR(std::fabs(fAngle), fTotal, 1e-3f) << i;
    }
}

// Early noise turns the frame where its summed turns pass the threshold; without an amount, or
// below the threshold, the spine runs straight with the same frame at every sample.
TEST_F(GrowSpineTest, EarlyNoiseTurnsOnlyPastItsThreshold)
{
    struct SCase
    {
        float fAmount, fThreshold;
        bool bBent;
    };
    const SCase cases[] = {{0.0f, 0.5f, false}, {0.0f, 0.0f, false}, {0.4f, 0.0f, true}, {0.4f, 1000.0f, false}};
    for (const SCase& c : cases)
    {
        CBranchNode* p = NewChild(10.0f, 0.5f);
        SetFloat(p, EARLY_NOISE_AMOUNT, c.fAmount);
        SetFloat(p, EARLY_NOISE_THRESHOLD, c.fThreshold);
        SetInt(p, NOISE_SEED, 7);
        p->GrowSpine();
        ASSERT_TRUE(Valid(p)) << c.fAmount << " " << c.fThreshold;
        const SpineSampleList& v = p->m_vSpineSamples;
        ASSERT_EQ(v.size(), 11u);
        const LumVector3 tip = v.back().m_vecPosition - v.front().m_vecPosition;
        const float fSideways = std::fabs(tip.x) + std::fabs(tip.y);
        if (c.bBent)
        {
            EXPECT_GT(fSideways, 0.01f) << c.fAmount << " " << c.fThreshold;
            continue;
        }
        EXPECT_EQ(fSideways, 0.0f) << c.fAmount << " " << c.fThreshold;
        for (const SBranchSpineSample& sample : v)
            EXPECT_EQ(std::memcmp(&sample.m_matFrame, &v.front().m_matFrame, sizeof(LumMatrix3)), 0);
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
    const SpineSampleList straight = p->m_vSpineSamples;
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
    const SpineSampleList bent = pBent->m_vSpineSamples;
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

// A mesh force that answers scripted verdicts by step index and pushes by a fixed vector.
class CScriptedForce : public CForceObject
{
public:
    explicit CScriptedForce(CTreeModel* pModel) : CForceObject(pModel) { SetForceType(FORCE_MESH); }
    int ComputeCollision(const LumVector3&, const LumVector3&, LumVector3& vecProposed, float fStep, float, float,
                         float fDistance) const override
    {
        ++m_nCalls;
        const auto it = m_mapVerdicts.find(static_cast<int>(std::lround(fDistance / fStep)));
        if (it == m_mapVerdicts.end())
            return COLLISION_CLEAR;
        if (it->second == COLLISION_DEFLECTED)
            vecProposed = m_vecDeflection;
        return it->second;
    }
    int GetCollideAction() const override { return m_nCollide; }
    int GetKeepAction() const override { return m_nKeep; }
    LumVector3 ComputeForce(float fWeight, const LumVector3&, const LumMatrix3&, const LumVector3&,
                            const LumMatrix3& matFrame, const LumVector3&, const LumVector3&) const override
    {
        m_vFrames.push_back(matFrame);
        return m_vecPush * fWeight;
    }

    std::map<int, int> m_mapVerdicts;
    int m_nCollide = 2;
    int m_nKeep = 0;
    LumVector3 m_vecPush;
    LumVector3 m_vecDeflection{0.0f, 1.0f, 0.0f};
    mutable int m_nCalls = 0;
    mutable std::vector<LumMatrix3> m_vFrames;
};

// Each collision verdict and keep action on a branch of 11 samples (step length 1).
TEST_F(GrowSpineTest, CollisionVerdictsAndKeepActions)
{
    struct SCase
    {
        const char* pszName;
        std::map<int, int> mapVerdicts;
        int nCollide;
        int nKeep;
        bool bKept;
        float fLength;     // spine length after the pass
        float fBreak;      // break fraction, -1 none
        int nCalls;        // collision calls
    };
    const SCase cases[] = {
        {"clear", {}, 2, 0, true, 10.0f, -1.0f, 11},
        {"prune at step 3 cuts at sample 4", {{3, 2}}, 2, 0, true, 10.0f, 0.4f, 4},
        {"prune on the last step leaves the break properties", {{10, 2}}, 2, 0, true, 10.0f, -1.0f, 11},
        {"stop at t = 0.5 halves the length", {{5, 3}, {8, 3}}, 3, 0, true, 5.0f, -1.0f, 11},
        {"destroy resets the placement", {{2, 4}}, 3, 0, false, 0.0f, -1.0f, 3},
        {"a Hits force never touched removes the branch", {}, 2, 1, false, 0.0f, -1.0f, 11},
        {"a Hits force touched keeps it", {{4, 1}}, 1, 1, true, 10.0f, -1.0f, 11},
        {"a hit of a Misses force removes it", {{4, 3}}, 3, 2, false, 0.0f, -1.0f, 5},
        {"an invalid verdict counts as clear", {{4, 9}}, 2, 0, true, 10.0f, -1.0f, 11},
    };
    for (const SCase& c : cases)
    {
        CScriptedForce force(&m_model);
        force.m_mapVerdicts = c.mapVerdicts;
        force.m_nCollide = c.nCollide;
        force.m_nKeep = c.nKeep;
        force.m_vecDeflection = {0.0f, 0.0f, 1.0f};
        CBranchNode* p = NewChild(10.0f, 0.5f);
        p->AddForceProperty(&force, true);
        p->GrowSpine();
        EXPECT_EQ(Valid(p), c.bKept) << c.pszName;
        EXPECT_EQ(force.m_nCalls, c.nCalls) << c.pszName;
        if (!c.bKept)
        {
            EXPECT_TRUE(p->m_vSpineSamples.empty()) << c.pszName;
            continue;
        }
        EXPECT_EQ(p->m_vSpineSamples.size(), 11u) << c.pszName;
        EXPECT_FLOAT_EQ(p->m_fSpineLength, c.fLength) << c.pszName;
        EXPECT_FLOAT_EQ(p->GetLength(), c.fLength) << c.pszName;
        EXPECT_EQ(p->m_bBroken, c.fBreak >= 0.0f) << c.pszName;
        if (c.fBreak >= 0.0f)
        {
            EXPECT_FLOAT_EQ(p->m_fBreakPoint, c.fBreak) << c.pszName;
        }
    }
    EXPECT_NE(App().AllText().find("Invalid collision type.\n"), std::string::npos);
    EXPECT_NE(App().AllText().find("<error>[INTERNAL ERROR - '"), std::string::npos);
}

// A deflection turns the step onto the returned direction; forces bend the spine, evaluated
// once per step with the step's own frame, or averaged over jittered frames.
TEST_F(GrowSpineTest, DeflectionAndForceIterations)
{
    CScriptedForce force(&m_model);
    force.m_mapVerdicts = {{0, 1}};
    force.m_nCollide = 1;
    CBranchNode* p = NewChild(10.0f, 0.5f);
    p->AddForceProperty(&force, true);
    p->GrowSpine();
    EXPECT_NEAR(p->m_vSpineSamples[1].m_vecPosition.y, 1.0f, 1e-4f);
    EXPECT_NEAR(p->m_vSpineSamples[1].m_vecPosition.z, 10.0f, 1e-4f);

    LumVector3 tips[2];
    for (int k = 0; k < 2; ++k)
    {
        CScriptedForce push(&m_model);
        push.m_nCollide = 0;
        push.m_vecPush = {0.2f, 0.0f, 0.0f};
        m_model.m_sTimelineData.m_nForceIterations = k == 0 ? 1 : 4;
        CBranchNode* q = NewChild(10.0f, 0.5f);
        q->AddForceProperty(&push, true);
        q->SetForceProperty(0, true, 1.0f, nullptr);
        q->GrowSpine();
        ASSERT_TRUE(Valid(q));
        tips[k] = q->m_vSpineSamples.back().m_vecPosition;
        EXPECT_GT(tips[k].x, 1.0f) << k;
        const size_t nEvaluations = k == 0 ? 11u : 44u;
        ASSERT_EQ(push.m_vFrames.size(), nEvaluations) << k;
        if (k == 1)
        {
            EXPECT_NE(push.m_vFrames[0].GetRow(2), push.m_vFrames[1].GetRow(2));  // jittered
        }
    }
    EXPECT_NE(tips[0], tips[1]);
}

// A hand-drawn branch follows its control points in the start frame, scaled by size / drawn
// size; a stop verdict records the stop fraction without shortening the branch.
TEST_F(GrowSpineTest, HandDrawnSpine)
{
    CBranchNode* p = NewChild(10.0f, 0.5f);
    SetInt(p, BranchValue::SEGMENTS_ACCURACY, 8);
    p->m_matFrame.RotateX(-90.0f);  // the start frame's Z row along +Y
    p->m_pHandDrawn = std::make_unique<SHandDrawnRecord>();
    p->m_pHandDrawn->m_vTransformedControlPoints = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}};
    p->m_pHandDrawn->m_fStartSizeScalar = 0.5f;
    p->BuildHandDrawnSpine();
    ASSERT_EQ(p->m_vSpineSamples.size(), 20u);  // accuracy + 3 x control points
    EXPECT_NEAR(p->m_fSpineLength, 6.0f, 1e-4f);
    EXPECT_TRUE(p->m_pHandDrawn->m_bPlaced);
    for (size_t i = 0; i < p->m_vSpineSamples.size(); ++i)
    {
        const SBranchSpineSample& v = p->m_vSpineSamples[i];
        EXPECT_NEAR(v.m_vecPosition.y, 6.0f * static_cast<float>(i) / 19.0f, 1e-3f) << i;
        EXPECT_NEAR(v.m_vecPosition.z, 10.0f, 1e-4f) << i;
        EXPECT_NEAR(std::fabs(v.m_matFrame.GetRow(2).y), 1.0f, 1e-4f) << i;
    }

    CScriptedForce force(&m_model);
    force.m_nCollide = 3;
    force.m_mapVerdicts = {{10, 3}};  // a stop at step 10 of 20
    CBranchNode* q = NewChild(10.0f, 0.5f);
    SetInt(q, BranchValue::SEGMENTS_ACCURACY, 8);
    q->m_pHandDrawn = std::make_unique<SHandDrawnRecord>();
    q->m_pHandDrawn->m_vTransformedControlPoints = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}};
    q->AddForceProperty(&force, true);
    q->BuildHandDrawnSpine();
    ASSERT_EQ(q->m_vSpineSamples.size(), 20u);
    EXPECT_NEAR(q->m_fStopFraction, 10.0f / 19.0f, 1e-5f);
    EXPECT_NEAR(q->m_fSpineLength, 3.0f, 1e-4f);
}

}  // namespace

namespace {

// Brush handles: equal boundaries give none, the centre gets one in each pass, radius 0 gives
// handles of size 0, and a zero start radius still walks a bounded number of steps.
TEST_F(GrowSpineTest, BrushHandlesStayBounded)
{
    CBranchNode* p = m_pTrunk;
    p->m_fLod0Length = p->m_sLod0.m_fLength;
    std::vector<CBranchNode::SBrushSample> v;
    p->GetBrushHandleSamples(0.3f, 0.3f, 0.5f, 1.0f, 0.5f, v);
    EXPECT_TRUE(v.empty());

    p->GetBrushHandleSamples(0.0f, 1.0f, 0.5f, 0.2f, 0.5f, v);
    ASSERT_GE(v.size(), 2u);
    size_t nCentre = 0;
    for (const auto& s : v)
        nCentre += s.m_fFraction == 0.5f ? 1u : 0u;
    EXPECT_EQ(nCentre, 2u);
    EXPECT_NEAR(v.front().m_fSize, p->m_fStartRadius * 0.5f, 1e-3f);

    // As handle records: one per sample, two runs starting at the centre.
    std::vector<SPropertyHandle> vHandles(3);
    const int nOwner = 0;
    p->AddBrushHandles(vHandles, 0.0f, 1.0f, 0.5f, 0.2f, 0.5f, &nOwner);
    ASSERT_EQ(vHandles.size(), 3u + v.size());
    size_t nRuns = 0;
    for (size_t i = 3; i < vHandles.size(); ++i)
    {
        const SPropertyHandle& h = vHandles[i];
        EXPECT_EQ(h.m_nKind, SPropertyHandle::KIND_BRUSH_SIZE);
        EXPECT_EQ(h.m_sLabel, "Edit brush size");
        EXPECT_EQ(h.m_afDragScale[0], 250.0f);
        EXPECT_EQ(h.m_anProperty[0], -1);
        EXPECT_EQ(h.m_pOwner, &nOwner);
        EXPECT_EQ(h.m_fSize, v[i - 3].m_fSize);
        if (h.m_bFirstOfRun)
        {
            ++nRuns;
            EXPECT_EQ(v[i - 3].m_fFraction, 0.5f);
        }
    }
    EXPECT_EQ(nRuns, 2u);

    p->GetBrushHandleSamples(0.0f, 1.0f, 0.5f, 0.0f, 0.5f, v);
    for (const auto& s : v)
        EXPECT_EQ(s.m_fSize, 0.0f);

    for (float fRadius : {0.0f, 1e-12f})
    {
        p->m_fStartRadius = fRadius;
        p->GetBrushHandleSamples(0.0f, 1.0f, 0.5f, 0.2f, 0.5f, v);
        EXPECT_GE(v.size(), 2u) << fRadius;
        EXPECT_LE(v.size(), static_cast<size_t>(2.0f / CBranchNode::kMinBrushStep) + 4u) << fRadius;
    }
}

}  // namespace

namespace {

// Branches grown on several threads come out bit-identical to the same branches grown one by
// one: the pass keeps no shared scratch state.
TEST_F(GrowSpineTest, ParallelGrowthMatchesSerial)
{
    constexpr int kCount = 48;
    std::vector<CBranchNode*> vSerial, vParallel;
    for (int k = 0; k < 2 * kCount; ++k)
    {
        CBranchNode* p = NewChild(6.0f + static_cast<float>(k % kCount) * 0.1f, 0.3f);
        SetFloat(p, START_ANGLE, 0.1f + 0.01f * static_cast<float>(k % kCount));
        SetFloat(p, EARLY_NOISE_AMOUNT, 0.4f);
        SetFloat(p, LATE_NOISE_AMOUNT, 0.3f);
        SetFloat(p, SHAPE_GRAVITY, 0.05f);
        SetFloat(p, STRAIGHTNESS, 0.2f);
        SetInt(p, NOISE_SEED, 100 + k % kCount);
        (k < kCount ? vSerial : vParallel).push_back(p);
    }
    for (CBranchNode* p : vSerial)
        p->GrowSpine();
#pragma omp parallel for schedule(dynamic, 1) num_threads(8)
    for (int k = 0; k < kCount; ++k)
        vParallel[static_cast<size_t>(k)]->GrowSpine();
    for (int k = 0; k < kCount; ++k)
    {
        const SpineSampleList& a = vSerial[static_cast<size_t>(k)]->m_vSpineSamples;
        const SpineSampleList& b = vParallel[static_cast<size_t>(k)]->m_vSpineSamples;
        ASSERT_EQ(a.size(), b.size()) << k;
        for (size_t i = 0; i < a.size(); ++i)
        {
            ASSERT_EQ(a[i].m_vecPosition, b[i].m_vecPosition) << k << " " << i;
            ASSERT_EQ(a[i].m_matFrame, b[i].m_matFrame) << k << " " << i;
        }
    }
}

}  // namespace
