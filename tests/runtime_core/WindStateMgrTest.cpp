/*
 * Drives a wind manager through chosen times and compares its public state and its runtime block,
 * a flat array of floats, with values worked out by hand. The manager type selects the layout of
 * that block, while the strength, direction and gust settings come from the common head of
 * whichever parameter block is bound. Most tests therefore build a bound manager, set targets, and
 * call Advance twice, because the first call starts the clock and gives a time step of 0. Steps
 * such as 0.5 are exact in binary, which lets many results be compared for equality. Random gusts
 * are made repeatable by writing the manager's random state directly.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "lumcommon_source/LumAssert.h"
#include "runtime_core/WindStateMgr.h"
#include "tests/support/TestFixtures.h"

namespace {

// Failed checks of the manager go to the recording message sink.
class WindStateTest : public SylvaTest
{
protected:
    // The handler is static and so shared by the managers of the whole process; the one found here
    // is kept and put back in TearDown.
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pPrevious = CWindStateMgr::SetAssertHandler(&LumAssertFailed);
    }
    void TearDown() override { CWindStateMgr::SetAssertHandler(m_pPrevious); }

    CWindStateMgr::AssertHandler m_pPrevious = nullptr;
};

// A manager of the type with the block of that type bound (legacy for types without one),
// gusting off unless asked, and a fixed random seed.
CWindStateMgr MakeBound(int nType, bool bGusting = false, uint32_t uSeed = 12345u)
{
    // Passing a manager its own block changes no value but binds it; reading or editing a block
    // through its getter does not. The setter therefore has to accept a reference to the very
    // block it stores into.
    CWindStateMgr mgr(nType);
    if (nType == kWindTypeSdk)
        mgr.SetSdkConfig(mgr.GetSdkConfig());
    else if (nType == kWindTypeVfx)
        mgr.SetVfxConfig(mgr.GetVfxConfig());
    else if (nType == kWindTypeLumberyard)
        mgr.SetLumberyardConfig(SWindConfigLumberyard());
    else
        mgr.SetLegacyConfig(mgr.GetLegacyConfig());
    // A new manager has gusting on, which would add random strength to tests that expect exact
    // values.
    mgr.EnableGusting(bGusting);
    mgr.m_uRandom = uSeed;
    // If this return copies the manager, the result must be bound to its own block and not to the
    // local one. CopiesBindTheirOwnBlockOfTheirType checks that rule.
    return mgr;
}

// Takes a snapshot, so it stays as it was when a later Advance rewrites the block in place. Types
// without a block give an empty vector.
std::vector<float> Block(const CWindStateMgr& mgr)
{
    const float* p = mgr.GetRuntimeBlock();
    return p ? std::vector<float>(p, p + mgr.GetRuntimeBlockSize()) : std::vector<float>();
}

// Stricter than comparing floats: 0.0 and -0.0 count as different, and a NaN equals a NaN of the
// same bits.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The logistic curve the manager's transitions are expected to follow. It is 0.5 at the middle but
// does not quite reach its ends: Ease(0) is about 0.0025 and Ease(1) about 0.9975, so an eased
// value starts and ends a little off.
float Ease(float x)
{
    return 1.0f / (1.0f + std::exp(-(12.0f * x - 6.0f)));
}

using IndexValues = std::vector<std::pair<int, float>>;

// Every float of the block is the listed value or 0.
void ExpectOnly(const float* pValues, int nCount, const IndexValues& nonZero, const char* pszWhat)
{
    // Starting from zeros makes this a check of the unlisted floats too, so a default at the wrong
    // index fails twice: once where it is missing and once where it landed. Listed indices must be
    // below nCount.
    std::vector<float> expected(nCount, 0.0f);
    for (const auto& iv : nonZero)
        expected[iv.first] = iv.second;
    for (int i = 0; i < nCount; ++i)
        EXPECT_EQ(pValues[i], expected[i]) << pszWhat << " index " << i;
}

// Indices 0 to 8 are the head shared by the four parameter blocks. The 5 at index 0 and the 2.5 at
// index 1 are the strength and direction response times behind the transition tests. Index 2 is
// left out, so it must be 0.
const IndexValues kCommonDefaults = {{0, 5.0f}, {1, 2.5f}, {3, 0.5f}, {4, 1.0f}, {5, 1.0f}, {6, 4.0f}, {7, 1.0f}, {8, 1.0f}};

// The common rows go last and ExpectOnly lets a later row win, so a list passed in here cannot
// override an index of the common head.
IndexValues WithCommon(IndexValues rows)
{
    rows.insert(rows.end(), kCommonDefaults.begin(), kCommonDefaults.end());
    return rows;
}

// Pins the flat layout of the parameter blocks through their defaults. A field added, removed or
// moved inside a block shifts the defaults behind it and fails here.
TEST(WindStateBlocksTest, DefaultsSitAtTheirIndices)
{
    const SWindConfigLegacy legacy;
    ExpectOnly(legacy.Floats(), SWindConfigLegacy::kFloatCount,
               WithCommon({{10, 1.0f}, {111, 50.0f}, {112, 2.0f}, {163, 0.3f}, {164, 0.75f}, {165, 0.3f}, {196, 0.3f},
                           {197, 0.75f}, {198, 0.3f}, {253, 20.0f}, {254, 1.0f}, {305, 20.0f}, {306, 1.0f},
                           {317, 10.0f}, {318, 1.0f}}),
               "legacy");
    for (int i = 0; i < kWindOptionCount; ++i)
        EXPECT_FALSE(legacy.m_abOptions[i]) << "option " << i;

    const SWindConfigSdk sdk;
    ExpectOnly(sdk.Floats(), SWindConfigSdk::kFloatCount, WithCommon({{9, 50.0f}, {102, 1.0f}, {183, 1.0f}, {244, 1.0f}}),
               "SDK");

    // The defaults show the repeated groups: they are 401 floats apart from 414 to 2018, then 501
    // apart from 2319 to 3321.
    const SWindConfigVfx vfx;
    ExpectOnly(vfx.Floats(), SWindConfigVfx::kFloatCount,
               WithCommon({{9, 50.0f}, {414, 1.0f}, {815, 1.0f}, {1216, 1.0f}, {1617, 1.0f}, {2018, 1.0f},
                           {2319, 1.0f}, {2820, 1.0f}, {3321, 1.0f}, {3322, 1.0f}}),
               "VFX");

    const SWindConfigLumberyard ly;
    ExpectOnly(ly.Floats(), SWindConfigLumberyard::kFloatCount,
               WithCommon({{9, 5.0f}, {10, -0.1f}, {11, 0.1f}, {12, 5.0f}, {13, 50.0f}}), "Lumberyard");

    // Named fields and flat indices are the same floats.
    SWindConfigLegacy written;
    // Writing by index and reading by name ties the two views together. Index 202 lies directly
    // behind the z of the trunk centre at 201, so the fields must follow each other without
    // padding.
    written.Floats()[202] = 7.0f;
    written.Floats()[201] = 3.0f;
    EXPECT_EQ(written.m_fLongestBranch1, 7.0f);
    EXPECT_EQ(written.m_vTrunkCentre.z, 3.0f);
    SWindConfigVfx vfxWritten;
    vfxWritten.Floats()[13] = 4.0f;
    // The second leaf group starts at 2520 and its flutter amounts lie 401 floats into it, which
    // gives index 2921.
    vfxWritten.Floats()[2520 + 401] = 6.0f;
    EXPECT_EQ(vfxWritten.m_afLongestBranch[3], 4.0f);
    EXPECT_EQ(vfxWritten.m_asLeaf[1].m_afFlutterAmount[0], 6.0f);

    EXPECT_STREQ(kWindLegacyOptionNames[kWindOptionGlobalWind], "GLOBAL_WIND");
    EXPECT_STREQ(kWindLegacyOptionNames[kWindOptionBranch1Directional], "BRANCH_1_DIRECTIONAL");
    EXPECT_STREQ(kWindLegacyOptionNames[kWindOptionBranch2Directional], "BRANCH_2_DIRECTIONAL");
    EXPECT_STREQ(kWindLegacyOptionNames[kWindOptionLeafOcclusion2], "LEAF_OCCLUSION_2");
    EXPECT_STREQ(kWindLegacyOptionNames[kWindOptionRolling], "ROLLING");
}

TEST_F(WindStateTest, NewManagerIsUnboundWithZeroBlocksAndClockNotStarted)
{
    // Types 0 to 5 share the legacy block of 60 floats, of which three are sampled here; 6, 7 and
    // 8 have their own sizes. Types outside 0 to 8 have no block, and their pointer is null.
    const struct
    {
        int m_nType, m_nSize;
    } kCases[] = {{-1, 0}, {0, 60}, {3, 60}, {5, 60}, {6, 52}, {7, 84}, {8, 12}, {9, 0}, {10, 0}};
    for (const auto& c : kCases)
    {
        CWindStateMgr mgr(c.m_nType);
        EXPECT_EQ(mgr.GetType(), c.m_nType);
        EXPECT_EQ(mgr.GetConfigCommon(), nullptr);
        EXPECT_EQ(mgr.GetRuntimeBlockSize(), c.m_nSize) << "type " << c.m_nType;
        EXPECT_EQ(mgr.GetRuntimeBlock() == nullptr, c.m_nSize == 0) << "type " << c.m_nType;
        EXPECT_EQ(Block(mgr), std::vector<float>(c.m_nSize, 0.0f)) << "type " << c.m_nType;
        // A time of -1 marks a clock that has not started. Advance uses it to give the first call
        // a step of 0 instead of measuring from -1.
        EXPECT_EQ(mgr.m_fTime, -1.0f);
        EXPECT_EQ(mgr.m_fTimeStep, 0.0f);
        EXPECT_TRUE(mgr.m_bGusting);
        EXPECT_EQ(mgr.m_vDirection, (LumVector3{1, 0, 0}));
        EXPECT_EQ(mgr.m_vTargetDirection, (LumVector3{1, 0, 0}));
    }
}

// Frequency tables of 1 everywhere, so that every phase and offset moves with time.
CWindStateMgr MakeMoving(int nType)
{
    // The getters return the manager's own blocks, so these edits work after binding. The tables
    // of the legacy, SDK and VFX blocks are filled whatever the type. With a frequency of 1 at
    // both ends of an interpolation, a phase moves by exactly the time step at whatever strength.
    CWindStateMgr mgr = MakeBound(nType);
    SWindConfigLegacy& legacy = mgr.GetLegacyConfig();
    for (auto& table : legacy.m_aafFrequency)
        std::fill(std::begin(table), std::end(table), 1.0f);
    SWindConfigSdk& sdk = mgr.GetSdkConfig();
    std::fill(std::begin(sdk.m_sShared.m_afFrequency), std::end(sdk.m_sShared.m_afFrequency), 1.0f);
    std::fill(std::begin(sdk.m_sBranches.m_afFrequency), std::end(sdk.m_sBranches.m_afFrequency), 1.0f);
    std::fill(std::begin(sdk.m_sRipple.m_afTurbulenceFrequency), std::end(sdk.m_sRipple.m_afTurbulenceFrequency), 1.0f);
    SWindConfigVfx& vfx = mgr.GetVfxConfig();
    for (auto& branch : vfx.m_asBranch)
        std::fill(std::begin(branch.m_afFrequency), std::end(branch.m_afFrequency), 1.0f);
    for (auto& leaf : vfx.m_asLeaf)
    {
        std::fill(std::begin(leaf.m_afTurbulenceFrequency), std::end(leaf.m_afTurbulenceFrequency), 1.0f);
        std::fill(std::begin(leaf.m_afFlutterFrequency), std::end(leaf.m_afFlutterFrequency), 1.0f);
    }
    std::fill(std::begin(vfx.m_sFrond.m_afTurbulenceFrequency), std::end(vfx.m_sFrond.m_afTurbulenceFrequency), 1.0f);
    return mgr;
}

// The legacy phases grow with time, while the SDK and VFX ones run backwards, hence the -1 rows.
// Checking one entry per group also catches an index that is off by a stride.
TEST_F(WindStateTest, FirstAdvanceHasNoTimeStepAndLaterOnesMove)
{
    // Type, one phase or offset of its runtime block and how it moves per second.
    const struct
    {
        int m_nType, m_nIndex;
        float m_fPerSecond;
    } kCases[] = {
        {0, SWindRuntimeLegacy::kGlobalPhase, 1.0f},
        {2, SWindRuntimeLegacy::kLeaf2 + SWindRuntimeLegacy::kLeafTwitchPhase, 1.0f},
        {5, SWindRuntimeLegacy::kFrondRipplePhase, 1.0f},
        {6, SWindRuntimeSdk::kSharedPhase, -1.0f},
        {6, SWindRuntimeSdk::kRippleOffset, -1.0f},  // x of the offset, direction (1, 0, 0)
        {7, SWindRuntimeVfx::kLevel1 + 3 * SWindRuntimeVfx::kLevelStride, -1.0f},
        {7, SWindRuntimeVfx::kLeaf1 + SWindRuntimeVfx::kLeafStride + 4, -1.0f},
    };
    for (const auto& c : kCases)
    {
        CWindStateMgr mgr = MakeMoving(c.m_nType);
        // Measured from the unstarted clock at -1 this step would be 8.5; it has to be 0, or the
        // phases would jump on the first frame.
        mgr.Advance(7.5f, true);
        EXPECT_EQ(mgr.m_fTime, 7.5f);
        EXPECT_EQ(mgr.m_fTimeStep, 0.0f);
        EXPECT_EQ(Block(mgr)[c.m_nIndex], 0.0f) << "type " << c.m_nType << " index " << c.m_nIndex;
        for (float fPhase : mgr.m_afPhases)
            EXPECT_EQ(fPhase, 0.0f);
        // From 7.5 to 8 is a step of 0.5, so a rate of -1 gives exactly -0.5.
        mgr.Advance(8.0f, true);
        EXPECT_EQ(mgr.m_fTimeStep, 0.5f);
        EXPECT_EQ(Block(mgr)[c.m_nIndex], 0.5f * c.m_fPerSecond) << "type " << c.m_nType << " index " << c.m_nIndex;
    }
}

TEST_F(WindStateTest, NegativeTimeCountsAsZero)
{
    for (int nType : {0, 6, 7, 8})
    {
        CWindStateMgr a = MakeMoving(nType);
        a.SetStrength(0.5f);
        // Copied after the strength was set, so both managers hold the same transition and differ
        // in nothing but the time passed next.
        CWindStateMgr b = a;
        a.Advance(-3.0f, true);
        b.Advance(0.0f, true);
        EXPECT_EQ(a.m_fTime, 0.0f);
        EXPECT_TRUE(SameBits(Block(a), Block(b))) << "type " << nType;

        a.Advance(1.0f, true);
        // The time is clamped before the step is taken: from 1 to a clamped 0 is -1, not the -4
        // that the raw -3 would give.
        a.Advance(-3.0f, true);
        EXPECT_EQ(a.m_fTime, 0.0f);
        EXPECT_EQ(a.m_fTimeStep, -1.0f);
    }
}

// With the animation flag false, Advance moves the clock and writes neutral values to the block,
// but leaves the wind's own state alone so that the animation can go on from there.
TEST_F(WindStateTest, AdvanceWithoutAnimationWritesResetValuesOnly)
{
    const struct
    {
        int m_nType;
        IndexValues m_reset;
    } kCases[] = {
        {0, {{0, 1.0f}, {10, 1.0f}, {11, 1.0f}, {34, 1.0f}, {46, 1.0f}, {59, 1.0f}}},
        {4, {{0, 1.0f}, {10, 1.0f}, {11, 1.0f}, {34, 1.0f}, {46, 1.0f}, {59, 1.0f}}},
        {6, {{0, 1.0f}, {4, 1.0f}, {8, -0.5f}, {9, -0.5f}, {10, -0.5f}, {12, 0.5f}, {13, 0.5f}, {14, 0.5f}}},
        {7, {{0, 1.0f}, {4, 1.0f}, {8, 1.0f}, {9, 1.0f}, {10, 1.0f}, {11, 1.0f}}},
        {8, {{0, 1.0f}}},
    };
    for (const auto& c : kCases)
    {
        CWindStateMgr mgr = MakeMoving(c.m_nType);
        // Values that would show in an animated block. The reset rows hold neither this 3 nor the
        // 4 of the bounds, so the parameters are not read for a reset.
        mgr.GetVfxConfig().m_afLongestBranch[0] = 3.0f;
        mgr.GetSdkConfig().m_vBoundsMax = {4, 4, 4};
        mgr.SetDirection(LumVector3{0, 1, 0});
        mgr.SetStrength(0.7f);
        // Requesting a gust and advancing twice puts strength, direction, gust and random state in
        // the middle of a change. Only then does comparing them with the copy prove that the reset
        // left them alone.
        mgr.TriggerGust();
        mgr.EnableGusting(true);
        mgr.Advance(0.0f, true);
        mgr.Advance(1.0f, true);
        const CWindStateMgr before = mgr;

        mgr.Advance(3.0f, false);
        ExpectOnly(mgr.GetRuntimeBlock(), mgr.GetRuntimeBlockSize(), c.m_reset, "reset");
        EXPECT_EQ(mgr.m_fTime, 3.0f);
        // The step is still real, 3 - 1 = 2, although nothing moves by it.
        EXPECT_EQ(mgr.m_fTimeStep, 2.0f);
        EXPECT_EQ(mgr.m_fStrength, before.m_fStrength);
        EXPECT_EQ(mgr.m_fGustStrength, before.m_fGustStrength);
        EXPECT_EQ(mgr.m_fGustEnd, before.m_fGustEnd);
        EXPECT_EQ(mgr.m_vDirection, before.m_vDirection);
        EXPECT_EQ(mgr.m_uRandom, before.m_uRandom);
        EXPECT_EQ(std::memcmp(mgr.m_afPhases, before.m_afPhases, sizeof(mgr.m_afPhases)), 0);
    }
}

// A transition lasts the response time x (0.5 + 0.5 x the change). From 0.8 to 0.2 with a response
// of 4 that is 4 x (0.5 + 0.3) = 3.2, so a start at 1 ends at 4.2.
TEST_F(WindStateTest, StrengthEasesOverItsResponseTime)
{
    const struct
    {
        float m_fResponse, m_fFrom, m_fTo, m_fStart, m_fEnd;
    } kCases[] = {
        {5.0f, 0.0f, 0.5f, 0.0f, 3.75f},  // half of the response time plus half the change of it
        {5.0f, 0.0f, 1.0f, 2.0f, 7.0f},   // a full swing takes the whole response time
        {4.0f, 0.8f, 0.2f, 1.0f, 4.2f},
        {2.0f, 0.3f, 0.3000001f, 10.0f, 11.0f},  // a tiny change takes half of it
    };
    for (const auto& c : kCases)
    {
        CWindStateMgr mgr = MakeBound(0);
        mgr.GetLegacyConfig().m_sCommon.m_fStrengthResponseTime = c.m_fResponse;
        // This first Advance puts the clock at the start time, from which SetStrength counts. It
        // has to come before the two strength calls.
        mgr.Advance(c.m_fStart, true);
        mgr.SetStrengthImmediate(c.m_fFrom);
        mgr.SetStrength(c.m_fTo);
        EXPECT_EQ(mgr.m_fTargetStrength, c.m_fTo);
        EXPECT_EQ(mgr.m_fStrengthStartTime, c.m_fStart);
        EXPECT_FLOAT_EQ(mgr.m_fStrengthEndTime, c.m_fEnd);

        // Halfway in time the ease is exactly 0.5, so the strength is the mean of both ends.
        mgr.Advance((c.m_fStart + c.m_fEnd) / 2.0f, true);
        EXPECT_NEAR(mgr.m_fStrength, (c.m_fFrom + c.m_fTo) / 2.0f, 1e-6f);
        // This holds because gusting is off; a running gust would be added to the effective
        // strength.
        EXPECT_EQ(mgr.m_fEffectiveStrength, mgr.m_fStrength);
        // An ended ease rests short of the target by the ease's 0.25 %.
        mgr.Advance(c.m_fEnd + 5.0f, true);
        EXPECT_NEAR(mgr.m_fStrength, c.m_fFrom + (c.m_fTo - c.m_fFrom) * Ease(1.0f), 1e-6f);
        // Only a large change leaves a gap wide enough to test: from 0 to 0.5 the strength rests
        // at about 0.4988. For the tiny change the gap is lost in float rounding.
        if (std::fabs(c.m_fTo - c.m_fFrom) > 0.1f)
        {
            EXPECT_NE(mgr.m_fStrength, c.m_fTo);
        }
    }
}

// Setting the same target again must not restart the ease. If it did, an owner that passes its
// values each frame would hold the wind at the start of its curve.
TEST_F(WindStateTest, SameTargetAgainKeepsTheTransition)
{
    CWindStateMgr mgr = MakeBound(0);
    mgr.Advance(0.0f, true);
    mgr.SetStrength(0.5f);
    mgr.SetDirection(LumVector3{0, 1, 0});
    mgr.Advance(1.0f, true);
    // Owners hand the same values every frame.
    mgr.SetStrength(0.5f);
    mgr.SetDirection(LumVector3{0, 1, 0});
    EXPECT_EQ(mgr.m_fStrengthStartTime, 0.0f);
    EXPECT_EQ(mgr.m_fStrengthEndTime, 3.75f);
    EXPECT_EQ(mgr.m_fDirectionStartTime, 0.0f);
    // A right angle takes 2.5 x 0.75 = 1.875, and the strength change from 0 to 0.5 takes 5 x 0.75
    // = 3.75.
    EXPECT_EQ(mgr.m_fDirectionEndTime, 1.875f);
    mgr.Advance(3.75f, true);
    EXPECT_FLOAT_EQ(mgr.m_fStrength, 0.5f * Ease(1.0f));

    // A new value restarts from the eased one; a direction that differs in the sign of a zero
    // is not bit-identical.
    const float fEased = mgr.m_fStrength;
    mgr.SetStrength(0.25f);
    EXPECT_EQ(mgr.m_fStrengthStartTime, 3.75f);
    EXPECT_EQ(mgr.m_fStartStrength, fEased);
    // The comparison with the old target is by bits, so -0.0 counts as new and restarts the turn,
    // although the two vectors compare equal as numbers.
    mgr.SetDirection(LumVector3{0, 1, -0.0f});
    EXPECT_EQ(mgr.m_fDirectionStartTime, 3.75f);
}

// The end times follow 2.5 x (0.5 + 0.25 x (1 - cosine of the turn)). For 60 degrees the cosine is
// 0.5, which gives 2.5 x 0.625 = 1.5625.
TEST_F(WindStateTest, DirectionTurnsThroughTheMidpoint)
{
    const float c60 = 0.5f, s60 = std::sqrt(3.0f) / 2.0f;
    // Response 2.5: half of it for no turn, all of it for a reversal.
    const struct
    {
        LumVector3 m_vTarget;
        float m_fEnd;
    } kCases[] = {
        {{0, 1, 0}, 1.875f},
        {{-1, 0, 0}, 2.5f},
        {{c60, s60, 0}, 1.5625f},
        {{0, 0, -1}, 1.875f},
    };
    for (const auto& c : kCases)
    {
        CWindStateMgr mgr = MakeBound(6);
        mgr.Advance(0.0f, true);
        mgr.SetDirection(c.m_vTarget);
        EXPECT_NEAR(mgr.m_fDirectionEndTime, c.m_fEnd, 1e-6f);
        mgr.Advance(c.m_fEnd, true);
        EXPECT_NEAR(mgr.m_vDirection.Length(), 1.0f, 1e-6f);
        // Not an exact match, because the ease stops slightly short of the target; the length is
        // still 1.
        EXPECT_GT(mgr.m_vDirection.Dot(c.m_vTarget), 0.9999f);
        const float* rt = mgr.GetRuntimeBlock();
        // The SDK block holds the direction in two places, and the second copy must follow the
        // turn too.
        EXPECT_EQ(rt[SWindRuntimeSdk::kDirectionAgain + 1], mgr.m_vDirection.y);
    }

    // A reversal passes through the zero vector halfway.
    CWindStateMgr mgr = MakeBound(7);
    mgr.Advance(0.0f, true);
    mgr.SetDirection(LumVector3{-1, 0, 0});
    // Opposite directions add up to zero, so there is no midpoint to turn through. The wind keeps
    // pointing along x with length 1, is zero at 1.25, half of the 2.5 seconds, and then points
    // the other way. The zero must reach the block as 0 and not as the NaN of a division by its
    // length.
    EXPECT_EQ(mgr.m_vMidDirection, (LumVector3{0, 0, 0}));
    mgr.Advance(0.5f, true);
    EXPECT_FLOAT_EQ(mgr.m_vDirection.x, 1.0f);
    mgr.Advance(1.25f, true);
    EXPECT_EQ(mgr.m_vDirection, (LumVector3{0, 0, 0}));
    EXPECT_EQ(mgr.GetRuntimeBlock()[SWindRuntimeVfx::kDirection], 0.0f);
    mgr.Advance(2.0f, true);
    EXPECT_FLOAT_EQ(mgr.m_vDirection.x, -1.0f);
}

TEST_F(WindStateTest, GustsStartOnlyByChanceOrRequest)
{
    CWindStateMgr mgr = MakeBound(0, true);
    mgr.SetStrengthImmediate(0.2f);
    // The default gust frequency is 0, so a thousand steps with gusting on start nothing.
    for (int i = 0; i < 1000; ++i)
        mgr.Advance(0.1f * static_cast<float>(i), true);
    EXPECT_EQ(mgr.m_fGustStart, 0.0f);
    EXPECT_EQ(mgr.m_fGustStrength, 0.0f);
    EXPECT_EQ(mgr.m_fEffectiveStrength, 0.2f);

    // The request is only noted here; the next Advance uses it up and starts the gust at that
    // Advance's time.
    mgr.TriggerGust();
    mgr.Advance(100.0f, true);
    EXPECT_FALSE(mgr.m_bGustRequested);
    EXPECT_EQ(mgr.m_fGustStart, 100.0f);
    EXPECT_GE(mgr.m_fGustTarget, 0.5f);
    EXPECT_LE(mgr.m_fGustTarget, 0.8f);  // at most 1 minus the strength
    // On its first frame the gust already has the ease's small start value, about 0.25 % of the
    // target, and not 0.
    EXPECT_FLOAT_EQ(mgr.m_fGustStrength, mgr.m_fGustTarget * Ease(0.0f));
    EXPECT_GT(mgr.m_fGustRiseEnd, 100.0f);
    EXPECT_GE(mgr.m_fGustFallStart - mgr.m_fGustRiseEnd, 1.0f);  // hold between the durations 1 and 4
    EXPECT_LE(mgr.m_fGustFallStart - mgr.m_fGustRiseEnd, 4.0f);
    EXPECT_GT(mgr.m_fGustEnd, mgr.m_fGustFallStart);

    // Rising to the target, holding the last value, then falling back to 0 after the end.
    const float fTarget = mgr.m_fGustTarget;
    // Sampled just before the end of the rise, because the hold does not compute the strength anew
    // but keeps the last one. That value depends on which frames were advanced.
    mgr.Advance(mgr.m_fGustRiseEnd - 0.001f, true);
    const float fRisen = mgr.m_fGustStrength;
    EXPECT_NEAR(fRisen, fTarget * Ease(1.0f), 1e-3f);
    mgr.Advance((mgr.m_fGustRiseEnd + mgr.m_fGustFallStart) / 2.0f, true);
    EXPECT_EQ(mgr.m_fGustStrength, fRisen);
    EXPECT_NEAR(mgr.m_fEffectiveStrength, 0.2f + fRisen, 1e-6f);
    mgr.Advance((mgr.m_fGustFallStart + mgr.m_fGustEnd) / 2.0f, true);
    // The fall starts from the target and not from the held value: half of the held value would be
    // lower by more than this tolerance allows.
    EXPECT_NEAR(mgr.m_fGustStrength, fTarget * 0.5f, 1e-5f);
    // After the end the strength is set to exactly 0, so no rest of the ease remains.
    mgr.Advance(mgr.m_fGustEnd + 0.5f, true);
    EXPECT_EQ(mgr.m_fGustStrength, 0.0f);
}

// The xorshift draws of the manager, as a check of their order.
float Draw(uint32_t& r)
{
    // Changes r in place, so calls must be made in the order of the manager's own draws. A state
    // of 0 would stay 0 for good, which is why the seeds in these tests are nonzero.
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    return static_cast<float>(r) * 0x1p-32f;
}

// Works out the whole timetable of a gust from the four random numbers behind it, so a draw added,
// dropped or reordered in the manager fails here even if the ranges still look right.
TEST_F(WindStateTest, GustTimesFollowTheDrawsAndScalars)
{
    // Rising gust (rise scalar) and a gust that must drop to a target below its start strength
    // (fall scalar for the rise as well).
    const struct
    {
        float m_fStrength, m_fGustNow;
        bool m_bRiseUsesFall;
    } kCases[] = {{0.2f, 0.0f, false}, {0.7f, 0.9f, true}};
    for (const auto& c : kCases)
    {
        CWindStateMgr mgr = MakeBound(0, true, 0x9e3779b9u);
        SWindConfigCommon& head = mgr.GetLegacyConfig().m_sCommon;
        head.m_fGustRiseScalar = 2.0f;
        head.m_fGustFallScalar = 3.0f;
        mgr.Advance(10.0f, true);
        mgr.SetStrengthImmediate(c.m_fStrength);
        // Written directly to stand for a gust in progress. In the second case the target is at
        // most 1 - 0.7 = 0.3, below the 0.9 the gust has now, so its first phase goes down and is
        // stretched by the fall scalar 3.
        mgr.m_fGustStrength = c.m_fGustNow;
        mgr.TriggerGust();
        // Taken before the Advance that starts the gust, so that Draw repeats the same sequence
        // from the same state.
        uint32_t r = mgr.m_uRandom;
        mgr.Advance(10.0f, true);

        // Initialisers in one declaration run from left to right, which gives the order: target,
        // rise, hold, fall. The equal states afterwards show that a requested gust uses exactly
        // four draws and none for chance.
        const float u1 = Draw(r), u2 = Draw(r), u3 = Draw(r), u4 = Draw(r);
        EXPECT_EQ(mgr.m_uRandom, r);
        const float s = c.m_fStrength;
        const float fTarget = std::min(0.5f + u1 * 0.5f, 1.0f - s);
        // The base time is that of a strength change, half the response of 5 plus half of it x the
        // distance between target and wind strength. In the second case, with a target of 0.3,
        // that is 2.5 + 0.4 x 2.5 = 3.5. The gust's present 0.9 plays no part.
        const float d = 2.5f + std::fabs(fTarget - s) * 2.5f;
        const float fRiseEnd = 10.0f + (d + u2 * d) * (c.m_bRiseUsesFall ? 3.0f : 2.0f);
        const float fFallStart = fRiseEnd + 1.0f + u3 * 3.0f;
        EXPECT_EQ(mgr.m_fGustStartStrength, c.m_fGustNow);
        EXPECT_FLOAT_EQ(mgr.m_fGustTarget, fTarget);
        EXPECT_FLOAT_EQ(mgr.m_fGustRiseEnd, fRiseEnd);
        EXPECT_FLOAT_EQ(mgr.m_fGustFallStart, fFallStart);
        // The fall takes two to three base times, against one to two for the rise, before its
        // scalar.
        EXPECT_FLOAT_EQ(mgr.m_fGustEnd, fFallStart + (2.0f * d + u4 * d) * 3.0f);
    }
}

TEST_F(WindStateTest, HighFrequencyStartsAGustAtEveryForwardStepWhileIdleOrHolding)
{
    CWindStateMgr mgr = MakeBound(1, true, 777u);
    // Short gusts and an ample frequency: with a response of 0.1 a rise or fall lasts tenths of a
    // second, and a minimum hold of 0 lets holds be short. The loop so passes through many gusts.
    mgr.GetLegacyConfig().m_sCommon.m_fGustFrequency = 4.0f;
    mgr.GetLegacyConfig().m_sCommon.m_fGustDurationMin = 0.0f;
    mgr.GetLegacyConfig().m_sCommon.m_fStrengthResponseTime = 0.1f;
    mgr.Advance(0.0f, true);
    int nStarts = 0, nRising = 0;
    float t = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        t += 0.01f + 0.002f * static_cast<float>(i % 7);
        // Evaluated before Advance, which rewrites these times when a gust starts. A new gust may
        // replace one that holds, but not one that is rising or falling.
        const bool bMayStart = t > mgr.m_fGustEnd || (t > mgr.m_fGustRiseEnd && t < mgr.m_fGustFallStart);
        mgr.Advance(t, true);
        EXPECT_EQ(mgr.m_fGustStart == t, bMayStart) << "step " << i;
        nStarts += bMayStart;
        // Counts the steps without a start, falling ones included. The two limits after the loop
        // make sure that both outcomes really occurred.
        nRising += !bMayStart;
    }
    EXPECT_GT(nStarts, 50);
    EXPECT_GT(nRising, 50);
}

// Counts starts over 500 seeds. A chance of 0.1 gives about 50 and one of 0.9 about 450, and the
// limits leave 30 on either side. The seeds are fixed, so the counts do not change from run to
// run.
TEST_F(WindStateTest, ChanceOfAGustDependsOnTheStepDirection)
{
    // Frequency 1: a forward step starts a gust when u < 0.1, a backward one when u > 0.1,
    // a step of 0 never.
    const struct
    {
        float m_fStep;
        int m_nMin, m_nMax;
    } kCases[] = {{0.1f, 20, 80}, {-0.1f, 420, 480}, {0.0f, 0, 0}};
    for (const auto& c : kCases)
    {
        int nStarts = 0;
        for (uint32_t uSeed = 1; uSeed <= 500; ++uSeed)
        {
            // Multiplying by an odd number maps the seeds 1 to 500 to distinct nonzero states
            // spread over 32 bits. Small neighbouring states would give similar first draws.
            CWindStateMgr mgr = MakeBound(0, true, uSeed * 2654435761u);
            mgr.GetLegacyConfig().m_sCommon.m_fGustFrequency = 1.0f;
            // Starts the clock without animation, so no gust can begin and no draw is made before
            // the step under test.
            mgr.Advance(10.0f, false);
            mgr.Advance(10.0f + c.m_fStep, true);
            // The start time is 0 until a first gust, and the gusts here start near 10, so a
            // nonzero value means one started.
            nStarts += mgr.m_fGustStart != 0.0f;
        }
        EXPECT_GE(nStarts, c.m_nMin) << "step " << c.m_fStep;
        EXPECT_LE(nStarts, c.m_nMax) << "step " << c.m_fStep;
    }
}

// Wind plus gust could exceed 1, all the more with a wind target of 1.4. The sum must stay within
// 0 to 1, also for type 9, which has no block to show it.
TEST_F(WindStateTest, EffectiveStrengthStaysInRangeExceptForLumberyard)
{
    for (int nType : {0, 6, 7, 9})
    {
        CWindStateMgr mgr = MakeBound(nType, true, 4242u);
        mgr.SetGustFrequency(5.0f);
        float t = 0.0f;
        for (int i = 0; i < 3000; ++i)
        {
            // A cycle of 500 frames lasts 25 seconds: the wind drops to 0.9 at once, then halfway
            // eases towards 1.4, while gusts keep starting.
            if (i % 500 == 0)
                mgr.SetStrengthImmediate(0.9f);
            if (i % 500 == 250)
                mgr.SetStrength(1.4f);
            // Read before Advance, which moves the strength, so the limit on a new gust's target
            // is compared with the wind it was added to.
            const float s = mgr.m_fStrength;
            t += 0.05f;
            mgr.Advance(t, true);
            if (mgr.m_fGustStart == t)
            {
                EXPECT_LE(mgr.m_fGustTarget, 1.0f - s) << "type " << nType << " step " << i;
            }
            EXPECT_GE(mgr.m_fEffectiveStrength, 0.0f);
            EXPECT_LE(mgr.m_fEffectiveStrength, 1.0f);
            EXPECT_GE(mgr.m_fGustStrength, 0.0f);
            EXPECT_LE(mgr.m_fGustStrength, 1.0f);
        }
    }

    // Lumberyard takes the strength as it is, 1.4 included. Its gust strength is cleared and the
    // request stays pending, because this type does not run the gust update.
    CWindStateMgr mgr = MakeBound(8, true);
    mgr.SetStrengthImmediate(1.4f);
    mgr.m_fGustStrength = 0.5f;
    mgr.TriggerGust();
    mgr.Advance(1.0f, true);
    EXPECT_EQ(mgr.m_fGustStrength, 0.0f);
    EXPECT_TRUE(mgr.m_bGustRequested);  // no gust update ran
    EXPECT_EQ(mgr.m_fEffectiveStrength, 1.4f);
    EXPECT_EQ(mgr.GetRuntimeBlock()[SWindRuntimeLumberyard::kStrength], 1.4f);
}

// A table is read at strength x (size - 1), linearly between neighbours. Ten legacy entries at
// 0.95 give position 8.55, so 64 + 0.55 x (81 - 64) = 73.35. Squares are used because a nearest or
// off-by-one read of them gives a clearly different number.
TEST_F(WindStateTest, TablesAreReadAtTheEffectiveStrength)
{
    // Tables hold i * i; each case names the runtime entry that reads one.
    const struct
    {
        int m_nType;
        float m_fStrength, m_fExpected;
    } kCases[] = {
        {0, 0.0f, 0.0f}, {0, 0.5f, 20.5f}, {0, 1.0f, 81.0f}, {0, 0.95f, 73.35f},
        {6, 0.0f, 0.0f}, {6, 0.5f, 90.5f}, {6, 1.0f, 361.0f},
        {7, 0.0f, 0.0f}, {7, 0.5f, 2450.5f}, {7, 1.0f, 9801.0f},
    };
    for (const auto& c : kCases)
    {
        CWindStateMgr mgr = MakeBound(c.m_nType);
        int nEntry = 0;
        // Runs over the largest table; the two smaller ones are filled only within their own
        // sizes.
        for (int i = 0; i < kWindVfxTableSize; ++i)
        {
            const float v = static_cast<float>(i * i);
            if (i < kWindLegacyTableSize)
                mgr.GetLegacyConfig().m_afGlobalDistance[i] = v;
            if (i < kWindSdkTableSize)
                mgr.GetSdkConfig().m_sShared.m_afBend[i] = v;
            mgr.GetVfxConfig().m_asBranch[1].m_afTurbulence[i] = v;
        }
        if (c.m_nType == 0)
            nEntry = SWindRuntimeLegacy::kGlobalDistance;
        else if (c.m_nType == 6)
            nEntry = SWindRuntimeSdk::kSharedBend;
        else
            nEntry = SWindRuntimeVfx::kLevel1 + 5;
        // Set without a transition, so that the table position is exact and not an eased
        // approximation.
        mgr.SetStrengthImmediate(c.m_fStrength);
        mgr.Advance(1.0f, true);
        EXPECT_FLOAT_EQ(mgr.GetRuntimeBlock()[nEntry], c.m_fExpected) << "type " << c.m_nType << " strength " << c.m_fStrength;
    }
}

// Checks entries that are derived rather than copied. The anchor x is 1 + 1 x 2 x 3 = 7, and the
// anchor z is 3 + 0.5 x 2 x 3 = 6.
TEST_F(WindStateTest, LegacyBlockIsWrittenFromTheParameters)
{
    CWindStateMgr mgr = MakeBound(3);
    SWindConfigLegacy& cfg = mgr.GetLegacyConfig();
    cfg.m_vTrunkCentre = {1, 2, 3};
    cfg.m_fLongestBranch1 = 2.0f;
    cfg.m_fAnchorDistanceScale = 3.0f;
    cfg.m_fAnchorVerticalOffset = 0.5f;
    cfg.m_fTreeHeight = 0.0f;
    cfg.m_fHeightExponent = 1.5f;
    for (int i = 0; i < kWindLegacyTableSize; ++i)
    {
        cfg.m_aafFrequency[kWindLegacyGlobal][i] = 2.0f;
        // Leaving the second group's frequency at 0 tests the twitch sharpness, which divides by
        // that frequency and must give 0 there instead of infinity.
        cfg.m_aafFrequency[kWindLegacyLeaf1Twitch][i] = 4.0f;  // group 2 twitch stays 0
        cfg.m_asBranch[0].m_afDirectionAdherence[i] = 0.25f;
        cfg.m_asBranch[1].m_afDirectionAdherence[i] = 0.125f;
        cfg.m_asBranch[1].m_afWhip[i] = 0.75f;
        cfg.m_asLeaf[1].m_afTumbleTwist[i] = 0.375f;
    }
    cfg.m_asBranch[1].m_fSwayFrequency = 0.6f;
    cfg.m_asLeaf[0].m_fTwitchSharpness = 20.0f;
    cfg.m_fFrondRippleTile = 7.0f;
    cfg.m_abOptions[kWindOptionBranch1Directional] = true;
    cfg.m_abOptions[kWindOptionBranch2Directional] = true;
    mgr.SetLegacyConfig(cfg);
    mgr.SetStrengthImmediate(0.5f);
    // Two calls are needed: the first starts the clock at 1, and the second gives the step of 0.5
    // by which the phases move.
    mgr.Advance(1.0f, true);
    mgr.Advance(1.5f, true);

    using R = SWindRuntimeLegacy;
    const struct
    {
        int m_nIndex;
        float m_fValue;
    } kRows[] = {
        {R::kDirection, 1.0f},
        {R::kStrength, 0.5f},
        {R::kAnchor + 0, 7.0f},  // centre + (direction + (0, 0, offset)) x length x scale
        {R::kAnchor + 1, 2.0f},
        {R::kAnchor + 2, 6.0f},
        {R::kTime, 1.5f},
        {R::kGlobalPhase, 1.0f},  // frequency 2 over 0.5 s
        {R::kTreeHeight, 1.0f},   // height 0 reads 1
        {R::kHeightExponent, 1.5f},
        {R::kBranch1 + R::kBranchDirectionAdherence, 0.5f},   // x level-1 length
        {R::kBranch2 + R::kBranchDirectionAdherence, 0.25f},  // also x the level-1 length
        {R::kBranch2 + R::kBranchWhip, 0.75f},
        {R::kBranch2 + R::kBranchSwayFrequency, 0.6f},
        {R::kBranch1 + R::kBranchTurbulence, 0.3f},
        {R::kLeaf1 + R::kLeafTwitchSharpness, 50.0f},  // 10 x 20 / 4
        {R::kLeaf1 + R::kLeafTwitchPhase, 2.0f},
        {R::kLeaf2 + R::kLeafTwitchSharpness, 0.0f},   // no frequency, no division
        {R::kLeaf2 + R::kLeafTumbleTwist, 0.375f},
        {R::kLeaf2 + R::kLeafLeewardFactor, 1.0f},
        {R::kFrondRippleTile, 7.0f},
        {R::kFrondRippleLighting, 1.0f},
        {13, 0.0f},  // gaps are never written
        {23, 0.0f},
    };
    const float* rt = mgr.GetRuntimeBlock();
    for (const auto& row : kRows)
        EXPECT_FLOAT_EQ(rt[row.m_nIndex], row.m_fValue) << "index " << row.m_nIndex;

    // The option decides whether the adherence is multiplied by the branch length. Without it the
    // table value 0.25 is written as it is, where it was 0.25 x 2 = 0.5.
    mgr.GetLegacyConfig().m_abOptions[kWindOptionBranch1Directional] = false;
    // rt is read again without being fetched again: Advance rewrites the block in place and the
    // pointer stays good.
    mgr.Advance(2.0f, true);
    EXPECT_FLOAT_EQ(rt[R::kBranch1 + R::kBranchDirectionAdherence], 0.25f);
}

// Grass multiplies the branch motions by 10, so 2 x 0.5 becomes 10, and leaves the ripple at 1.
// The height has two separate fallbacks: its inverse is replaced for 0 only, so -5 gives -0.2,
// while the independence uses 0.05 x 2 = 0.1 for 0 and for negative heights.
TEST_F(WindStateTest, SdkBlockIsWrittenFromTheParameters)
{
    const struct
    {
        float m_fGrass, m_fHeight;
        float m_fSharedPhase, m_fRipplePhase, m_fInverseHeight, m_fRippleIndependence;
    } kCases[] = {
        {0.0f, 40.0f, -1.0f, -1.0f, 0.025f, 0.05f},  // frequency 2 over 0.5 s; independence 2 / 40
        {1.0f, 40.0f, -10.0f, -1.0f, 0.025f, 0.05f},  // grass: x 10 for the branch motions only
        {0.0f, 0.0f, -1.0f, -1.0f, 1.0f, 0.1f},       // no height: 1, and 0.05 x the independence
        {0.0f, -5.0f, -1.0f, -1.0f, -0.2f, 0.1f},
    };
    for (const auto& c : kCases)
    {
        CWindStateMgr mgr = MakeBound(6);
        SWindConfigSdk& cfg = mgr.GetSdkConfig();
        cfg.m_fGrass = c.m_fGrass;
        cfg.m_fTreeHeight = c.m_fHeight;
        cfg.m_fLongestBranch1 = 6.0f;
        cfg.m_vBoundsMin = {-1, -2, 0};
        cfg.m_vBoundsMax = {1, 2, 9};
        cfg.m_fStiffnessUp = 0.4f;
        cfg.m_fShimmer = 0.8f;
        cfg.m_sRipple.m_fTurbulenceIndependence = 2.0f;
        cfg.m_sBranches.m_fIndependence = 3.0f;
        for (int i = 0; i < kWindSdkTableSize; ++i)
        {
            cfg.m_sShared.m_afFrequency[i] = 2.0f;
            cfg.m_sBranches.m_afFrequency[i] = 2.0f;
            cfg.m_sRipple.m_afTurbulenceFrequency[i] = 2.0f;
            cfg.m_sShared.m_afFlexibility[i] = 0.3f;
        }
        mgr.Advance(1.0f, true);
        mgr.Advance(1.5f, true);
        using R = SWindRuntimeSdk;
        const float* rt = mgr.GetRuntimeBlock();
        EXPECT_FLOAT_EQ(rt[R::kSharedPhase], c.m_fSharedPhase);
        // The offset is the phase's movement laid along the wind. With the direction (1, 0, 0) its
        // x equals the phase itself.
        EXPECT_FLOAT_EQ(rt[R::kSharedOffset], c.m_fSharedPhase);  // direction (1, 0, 0)
        EXPECT_FLOAT_EQ(rt[R::kBranchPhase], c.m_fSharedPhase);
        EXPECT_FLOAT_EQ(rt[R::kRipplePhase], c.m_fRipplePhase);
        EXPECT_FLOAT_EQ(rt[R::kInverseHeight], c.m_fInverseHeight);
        EXPECT_FLOAT_EQ(rt[R::kRippleIndependence], c.m_fRippleIndependence);
        EXPECT_EQ(rt[R::kBranchIndependence], 3.0f);
        EXPECT_EQ(rt[R::kSharedStart], 1.0f);
        // The shared twist comes from the flexibility table, filled with 0.3 above.
        EXPECT_FLOAT_EQ(rt[R::kSharedTwist], 0.3f);
        EXPECT_EQ(rt[R::kLongestBranch1], 6.0f);
        EXPECT_EQ(rt[R::kBoundsMin + 1], -2.0f);
        EXPECT_EQ(rt[R::kBoundsMax + 2], 9.0f);
        EXPECT_FLOAT_EQ(rt[R::kStiffnessUp], 0.4f);
        EXPECT_FLOAT_EQ(rt[R::kShimmer], 0.8f);
        EXPECT_EQ(rt[R::kGrass], c.m_fGrass);
        // Side = direction x up axis, then side x direction.
        EXPECT_EQ((LumVector3{rt[R::kSide], rt[R::kSide + 1], rt[R::kSide + 2]}), (LumVector3{0, -1, 0}));
        // (1, 0, 0) x (0, 0, 1) is (0, -1, 0), and that x (1, 0, 0) is (0, 0, 1). Swapping the
        // factors of either product would flip a sign here.
        EXPECT_EQ((LumVector3{rt[R::kUp], rt[R::kUp + 1], rt[R::kUp + 2]}), (LumVector3{0, 0, 1}));
        EXPECT_EQ(rt[R::kDirectionAgain], 1.0f);
    }
}

TEST_F(WindStateTest, VfxBlockIsWrittenFromTheParameters)
{
    const struct
    {
        float m_fHeight, m_fIndependence;
    } kCases[] = {{40.0f, 0.05f}, {0.0f, 0.1f}, {-5.0f, 0.1f}};
    for (const auto& c : kCases)
    {
        CWindStateMgr mgr = MakeBound(7);
        SWindConfigVfx& cfg = mgr.GetVfxConfig();
        cfg.m_fTreeHeight = c.m_fHeight;
        // A different length for each level, 2 to 5, so that swapped levels would be noticed.
        for (int k = 0; k < 4; ++k)
            cfg.m_afLongestBranch[k] = static_cast<float>(k + 2);
        for (auto& branch : cfg.m_asBranch)
            branch.m_fIndependence = 2.0f;
        cfg.m_asLeaf[1].m_fTurbulenceIndependence = 2.0f;
        cfg.m_sFrond.m_fTurbulenceIndependence = 2.0f;
        cfg.m_sFrond.m_fRipple = 0.7f;
        for (int i = 0; i < kWindVfxTableSize; ++i)
        {
            // Above 1 on purpose: the branch groups must limit their bend to 1, while the leaf
            // group passes the 3 through.
            for (auto& branch : cfg.m_asBranch)
                branch.m_afBend[i] = 3.0f;
            cfg.m_asLeaf[1].m_afBend[i] = 3.0f;
            cfg.m_asLeaf[1].m_afFlutterFrequency[i] = 4.0f;
            cfg.m_asLeaf[1].m_afTurbulenceFrequency[i] = 1.0f;
            cfg.m_sFrond.m_afTurbulenceFrequency[i] = 6.0f;
        }
        mgr.Advance(1.0f, true);
        mgr.Advance(1.5f, true);

        using R = SWindRuntimeVfx;
        const float* rt = mgr.GetRuntimeBlock();
        const int nLeaf2 = R::kLeaf1 + R::kLeafStride;
        const struct
        {
            int m_nIndex;
            float m_fValue;
        } kRows[] = {
            {R::kShared + 3, 2.0f},                           // start, unscaled
            {R::kShared + 4, 1.0f},                           // bend at most 1
            {R::kLevel1 + 3 * R::kLevelStride + 3, c.m_fIndependence},
            {R::kLevel1 + 3 * R::kLevelStride + 4, 1.0f},
            {nLeaf2 + 0, -0.5f},                              // turbulence offset
            {nLeaf2 + 3, c.m_fIndependence},
            {nLeaf2 + 4, -2.0f},                              // flutter offset
            {nLeaf2 + 7, 3.0f},                               // leaf bend is not limited
            {R::kFrond + 0, -3.0f},
            {R::kFrond + 3, c.m_fIndependence},
            {R::kFrond + 6, 0.7f},
            {R::kLongestBranch + 0, 2.0f},
            {R::kLongestBranch + 3, 5.0f},
            {R::kInverseHeight, c.m_fHeight == 0.0f ? 1.0f : 1.0f / c.m_fHeight},
        };
        for (const auto& row : kRows)
            EXPECT_FLOAT_EQ(rt[row.m_nIndex], row.m_fValue) << "height " << c.m_fHeight << " index " << row.m_nIndex;
    }
}

TEST_F(WindStateTest, LumberyardBlockCopiesItsValues)
{
    CWindStateMgr mgr(8);
    SWindConfigLumberyard cfg;
    cfg.m_fBending = 2.0f;
    cfg.m_fEdgesAmplitude = 0.3f;
    cfg.m_fTreeHeight = 0.0f;
    mgr.SetLumberyardConfig(cfg);
    mgr.SetStrengthImmediate(0.6f);
    mgr.Advance(2.5f, true);
    // The order is direction, strength, time and then the wind values. A height of 0 gives the
    // inverse 1 in the tenth place, and the last two floats stay 0.
    const std::vector<float> expected = {1, 0, 0, 0.6f, 2.5f, 2.0f, -0.1f, 0.3f, 5.0f, 1.0f, 0, 0};
    EXPECT_EQ(Block(mgr), expected);
    // The new height is handed over by the setter and shows after the next Advance, as 1 / 20 =
    // 0.05.
    cfg.m_fTreeHeight = 20.0f;
    mgr.SetLumberyardConfig(cfg);
    mgr.Advance(3.0f, true);
    EXPECT_FLOAT_EQ(mgr.GetRuntimeBlock()[SWindRuntimeLumberyard::kInverseHeight], 0.05f);
}

// Type 9 writes no block but keeps its clock and transitions going, so wind that is switched on
// later carries on from its present state.
TEST_F(WindStateTest, TypeOffMovesTimeAndTransitionsWithoutABlock)
{
    CWindStateMgr mgr = MakeBound(9);
    mgr.Advance(0.0f, true);
    mgr.SetStrength(1.0f);
    mgr.SetDirection(LumVector3{0, 1, 0});
    mgr.Advance(2.0f, true);
    EXPECT_EQ(mgr.GetRuntimeBlock(), nullptr);
    EXPECT_EQ(mgr.GetRuntimeBlockSize(), 0);
    EXPECT_EQ(mgr.m_fTime, 2.0f);
    EXPECT_GT(mgr.m_fStrength, 0.0f);
    EXPECT_GT(mgr.m_vDirection.y, 0.0f);

    mgr.SetType(0);
    // No Advance comes between: SetType itself fills the new block from the current state.
    EXPECT_EQ(mgr.GetRuntimeBlock()[SWindRuntimeLegacy::kStrength], mgr.m_fEffectiveStrength);
}

// A copy does not take over the source's binding but binds its own block for its type. With a
// different response time in each block, the end of a full swing tells which one was chosen.
TEST_F(WindStateTest, CopiesBindTheirOwnBlockOfTheirType)
{
    // Each block has its own strength response time; a full swing from 0 to 1 lasts exactly it.
    const struct
    {
        int m_nType;
        float m_fResponse;
    } kCases[] = {{0, 1.0f}, {5, 1.0f}, {6, 2.0f}, {7, 3.0f}, {8, 4.0f}, {9, 1.0f}, {-1, 1.0f}, {42, 1.0f}};
    for (const auto& c : kCases)
    {
        auto pSource = std::make_unique<CWindStateMgr>(c.m_nType);
        SWindConfigLumberyard ly;
        ly.m_sCommon.m_fStrengthResponseTime = 4.0f;
        pSource->SetLumberyardConfig(ly);
        pSource->GetSdkConfig().m_sCommon.m_fStrengthResponseTime = 2.0f;
        pSource->GetVfxConfig().m_sCommon.m_fStrengthResponseTime = 3.0f;
        pSource->GetLegacyConfig().m_sCommon.m_fStrengthResponseTime = 1.0f;
        // The last setter decides the binding, so the source ends up on its legacy block whatever
        // its type. The copies of types 6, 7 and 8 must still choose their own block, and the
        // remaining types the legacy one.
        pSource->SetLegacyConfig(pSource->GetLegacyConfig());

        CWindStateMgr assigned(6);
        assigned = *pSource;
        CWindStateMgr constructed(*pSource);
        // Destroying the source makes a copied pointer dangle, so a memory checker would see a
        // copy that still used it.
        pSource.reset();  // the copies must not point into the source
        for (CWindStateMgr* pCopy : {&assigned, &constructed})
        {
            ASSERT_NE(pCopy->GetConfigCommon(), nullptr);
            EXPECT_EQ(pCopy->GetType(), c.m_nType);
            pCopy->SetStrength(1.0f);
            // The clock has not started, so the transition counts from -1. For type 7 it ends at
            // -1 + 3 = 2.
            EXPECT_EQ(pCopy->m_fStrengthEndTime, -1.0f + c.m_fResponse) << "type " << c.m_nType;
        }
    }

    // An unbound manager of type 9 copies to one bound to its own legacy block.
    CWindStateMgr off(9);
    off.GetLegacyConfig().m_sCommon.m_fStrengthResponseTime = 8.0f;
    CWindStateMgr copy(0);
    copy = off;
    EXPECT_EQ(off.GetConfigCommon(), nullptr);
    EXPECT_EQ(copy.GetConfigCommon(), &copy.GetLegacyConfig().m_sCommon);
    copy.Advance(0.0f, true);
    copy.SetStrength(0.5f);
    EXPECT_EQ(copy.m_fStrengthEndTime, 6.0f);
    EXPECT_EQ(App().AllText(), "");

    copy = copy;  // self-assignment keeps everything
    EXPECT_EQ(copy.m_fStrengthEndTime, 6.0f);
    EXPECT_EQ(copy.GetConfigCommon(), &copy.GetLegacyConfig().m_sCommon);
}

// The end time is included when a step lands on it: 4 / 0.25 gives 16 steps and so 17 calls. A
// duration of 3.9 stops at 3.75 after 16 calls, 0 still makes one, and a negative one makes none.
TEST_F(WindStateTest, SimulateAdvancesFromStartToStartPlusDuration)
{
    const struct
    {
        float m_fStart, m_fDuration, m_fStep;
        int m_nAdvances;
    } kCases[] = {
        {0.0f, 4.0f, 0.25f, 17}, {0.0f, 3.9f, 0.25f, 16}, {2.0f, 0.0f, 0.5f, 1}, {1.0f, 0.5f, 0.125f, 5}, {3.0f, -1.0f, 1.0f, 0},
    };
    for (const auto& c : kCases)
    {
        for (int nType : {0, 6, 7})
        {
            CWindStateMgr simulated = MakeMoving(nType);
            simulated.EnableGusting(true);
            simulated.SetGustFrequency(2.0f);
            simulated.SetStrength(0.5f);
            // Leaves the clock at 9, so that Simulate has to reset it. Without that its first step
            // would be measured from 9.
            simulated.Advance(9.0f, true);
            CWindStateMgr stepped = simulated;
            simulated.Simulate(c.m_fStart, c.m_fDuration, c.m_fStep);
            stepped.ResetTime();
            for (int i = 0; i < c.m_nAdvances; ++i)
                stepped.Advance(c.m_fStart + c.m_fStep * static_cast<float>(i), true);
            EXPECT_EQ(simulated.m_fTime, stepped.m_fTime) << "start " << c.m_fStart << " duration " << c.m_fDuration;
            EXPECT_EQ(simulated.m_uRandom, stepped.m_uRandom);
            EXPECT_TRUE(SameBits(Block(simulated), Block(stepped))) << "type " << nType;
        }
    }
    EXPECT_EQ(App().AllText(), "");
}

// Each case has to end after the one Advance to its start time. NaN fails the check fStep > 0 like
// a zero or negative step. At 1e8 neighbouring floats are 8 apart, so adding 1 changes nothing;
// that step passes the check and the loop must end by itself, without a report.
TEST_F(WindStateTest, SimulateWithAStepThatCannotMoveStops)
{
    const struct
    {
        float m_fStart, m_fStep;
        bool m_bReported;
    } kCases[] = {{0.0f, 0.0f, true}, {0.0f, -0.5f, true}, {0.0f, NAN, true}, {1e8f, 1.0f, false}};
    for (const auto& c : kCases)
    {
        // Messages gather in the sink, so a report from one case would otherwise count for the
        // next.
        App().Reset();
        CWindStateMgr mgr = MakeBound(0);
        mgr.Simulate(c.m_fStart, 10.0f, c.m_fStep);
        EXPECT_EQ(mgr.m_fTime, c.m_fStart);
        EXPECT_EQ(App().AllText().find("fStep > 0") != std::string::npos, c.m_bReported) << App().AllText();
    }
}

TEST_F(WindStateTest, StepBackAdvancesToAnEarlierTime)
{
    CWindStateMgr mgr = MakeMoving(0);
    mgr.Advance(2.0f, true);
    mgr.Advance(3.0f, true);
    mgr.StepBack(0.25f);
    EXPECT_EQ(mgr.m_fTime, 2.75f);
    EXPECT_EQ(mgr.m_fTimeStep, -0.25f);
    // The phase was 0 at time 2 and 1 at time 3; a step of -0.25 takes it to 0.75.
    EXPECT_EQ(mgr.m_afPhases[kWindLegacyGlobal], 0.75f);  // phases go back with time
    CWindStateMgr fresh = MakeBound(0);
    // With the clock not started, going back asks for a time below 0. It is clamped to 0, and as
    // this is the first Advance the step is 0.
    fresh.StepBack(1.0f);
    EXPECT_EQ(fresh.m_fTime, 0.0f);
    EXPECT_EQ(fresh.m_fTimeStep, 0.0f);
}

// TakeGusting returns whether gusting was on and switches it off. It ends the running gust as
// well, where waiting for the fall would leave extra strength behind.
TEST_F(WindStateTest, TakeGustingEndsTheGustInProgress)
{
    CWindStateMgr mgr = MakeBound(0, true);
    mgr.Advance(1.0f, true);
    mgr.TriggerGust();
    mgr.Advance(2.0f, true);
    // Halfway up the rise, so that there is a gust to end. The assertion after it keeps the later
    // zero checks from passing for no reason.
    mgr.Advance((2.0f + mgr.m_fGustRiseEnd) / 2.0f, true);
    ASSERT_GT(mgr.m_fGustStrength, 0.0f);

    // A second request is left pending, because it must be dropped as well; otherwise it would
    // start a gust once gusting is on again.
    mgr.TriggerGust();
    EXPECT_TRUE(mgr.TakeGusting());
    EXPECT_FALSE(mgr.m_bGusting);
    EXPECT_FALSE(mgr.m_bGustRequested);
    EXPECT_EQ(mgr.m_fGustStrength, 0.0f);
    EXPECT_EQ(mgr.m_fGustEnd, 0.0f);
    mgr.Advance(mgr.m_fTime + 0.1f, true);
    EXPECT_EQ(mgr.m_fGustStrength, 0.0f);
    EXPECT_EQ(mgr.m_fEffectiveStrength, mgr.m_fStrength);
    EXPECT_FALSE(mgr.TakeGusting());
    mgr.EnableGusting(true);
    EXPECT_TRUE(mgr.m_bGusting);
}

TEST_F(WindStateTest, SetTypeRewritesTheBlockOnlyWhenBound)
{
    CWindStateMgr bound = MakeBound(0);
    bound.GetSdkConfig().m_fTreeHeight = 25.0f;
    bound.SetType(6);
    // The bound manager's clock had not started. SetType brings it to 0 with no step and writes
    // the block, where the inverse height is 1 / 25 = 0.04.
    EXPECT_EQ(bound.m_fTime, 0.0f);
    EXPECT_EQ(bound.m_fTimeStep, 0.0f);
    EXPECT_FLOAT_EQ(bound.GetRuntimeBlock()[SWindRuntimeSdk::kInverseHeight], 0.04f);
    EXPECT_EQ(bound.GetConfigCommon(), &bound.GetLegacyConfig().m_sCommon);  // not re-bound

    CWindStateMgr unbound(8);
    // Without a binding there are no settings to write from, so the new block has the SDK size of
    // 52 floats, all 0, and the clock stays unstarted.
    unbound.SetType(6);
    EXPECT_EQ(unbound.m_fTime, -1.0f);
    EXPECT_EQ(Block(unbound), std::vector<float>(52, 0.0f));
    unbound.SetGustFrequency(3.0f);  // nothing to write into
    EXPECT_EQ(unbound.GetSdkConfig().m_sCommon.m_fGustFrequency, 0.0f);
    EXPECT_EQ(App().AllText(), "");
}

// Strength, direction and the gust update need the bound head, so each of the three calls gives
// exactly one report and leaves the state as it was. Advance needs the head here because a new
// manager has gusting on.
TEST_F(WindStateTest, UnboundOperationsAreReportedAndChangeNothing)
{
    CWindStateMgr mgr(0);
    mgr.SetStrength(0.5f);
    mgr.SetDirection(LumVector3{0, 1, 0});
    EXPECT_EQ(mgr.m_fTargetStrength, 0.0f);
    EXPECT_EQ(mgr.m_vTargetDirection, (LumVector3{1, 0, 0}));
    mgr.Advance(1.0f, true);  // gust update without a head
    EXPECT_EQ(mgr.m_fGustStrength, 0.0f);
    const std::vector<std::string> messages = App().Messages();
    ASSERT_EQ(messages.size(), 3u);
    for (const std::string& text : messages)
    {
        EXPECT_NE(text.find("assertion failed"), std::string::npos) << text;
        EXPECT_NE(text.find("WindStateMgr"), std::string::npos) << text;
        EXPECT_NE(text.find("m_pConfigCommon"), std::string::npos) << text;
    }

    // Type 8 runs no gust update, so an unbound first manager advances quietly.
    App().Reset();
    CWindStateMgr model(8);
    model.Advance(0.0f, true);
    model.Advance(1.0f, true);
    EXPECT_EQ(App().AllText(), "");
}

// Looks for NaN and infinity after very large steps, a repeated time and a jump back from 3e7 to
// 0, at both ends of the strength range.
TEST_F(WindStateTest, ExtremeStepsStayFinite)
{
    for (int nType : {0, 6, 7, 8})
    {
        for (float fStrength : {0.0f, 1.0f})
        {
            CWindStateMgr mgr = MakeMoving(nType);
            mgr.EnableGusting(true);
            mgr.SetGustFrequency(2.0f);
            mgr.SetStrengthImmediate(fStrength);
            // Turns the wind onto the up axis. There the SDK's side vector, direction x up, loses
            // its length, and scaling it to 1 would divide by 0.
            mgr.SetDirection(LumVector3{0, 0, -1});
            mgr.Advance(0.0f, true);
            for (float t : {1e6f, 1e6f, 1e6f + 0.016f, 3.0e7f, 0.0f, 5.0f})
            {
                mgr.Advance(t, true);
                for (float v : Block(mgr))
                    ASSERT_TRUE(std::isfinite(v)) << "type " << nType << " time " << t;
                if (nType != 8)
                {
                    EXPECT_GE(mgr.m_fEffectiveStrength, 0.0f);
                    EXPECT_LE(mgr.m_fEffectiveStrength, 1.0f);
                }
            }
            // Repeated advances to one time move nothing.
            const std::vector<float> first = Block(mgr);
            mgr.Advance(5.0f, true);
            mgr.Advance(5.0f, true);
            EXPECT_EQ(mgr.m_fTimeStep, 0.0f);
            EXPECT_TRUE(SameBits(first, Block(mgr))) << "type " << nType;
        }
    }
}

// A script of frames with uneven steps, strength and direction changes and gust requests.
void RunScript(CWindStateMgr& mgr, std::vector<std::vector<float>>& frames)
{
    // The script has its own small generator and starts afresh on each call, so two calls give the
    // same inputs. The manager's random state is not touched by it. A second run on one manager
    // begins near time 0 again and so starts with a jump back.
    uint32_t lcg = 1u;
    float t = 0.0f;
    for (int i = 0; i < 600; ++i)
    {
        lcg = lcg * 214013u + 2531011u;
        // Takes 15 bits of the state and scales them to 0 to 1, both ends included.
        const float r = static_cast<float>((lcg >> 16) & 0x7fff) / 32767.0f;
        // Steps vary between 0.004 and 0.034 seconds, with a jump of 3 seconds now and then, long
        // enough to skip whole parts of a transition or gust.
        t += i % 97 == 50 ? 3.0f : 0.004f + 0.03f * r;
        if (i % 60 == 0)
            mgr.SetStrength(r);
        // The fixed z of 0.2 keeps the vector away from zero length, so that it can be normalised
        // whatever r is.
        if (i % 45 == 0)
            mgr.SetDirection(LumVector3{r, 1.0f - r, 0.2f}.Normalized());
        if (i % 130 == 7)
            mgr.TriggerGust();
        // t is not moved back with the manager, so the next Advance returns to the script's own
        // time.
        if (i % 200 == 199)
            mgr.StepBack(0.1f);
        else
            mgr.Advance(t, true);
        frames.push_back(Block(mgr));
    }
}

TEST_F(WindStateTest, SameInputsGiveTheSameBits)
{
    for (int nType : {0, 4, 6, 7, 8})
    {
        CWindStateMgr a = MakeMoving(nType);
        CWindStateMgr b = MakeMoving(nType);
        for (CWindStateMgr* p : {&a, &b})
        {
            p->EnableGusting(true);
            p->SetGustFrequency(1.5f);
            // The same random state for both; with different ones the gusts would come at
            // different frames with different strengths.
            p->m_uRandom = 2024u;
        }
        std::vector<std::vector<float>> framesA, framesB;
        RunScript(a, framesA);
        RunScript(b, framesB);
        ASSERT_EQ(framesA.size(), framesB.size());
        for (size_t i = 0; i < framesA.size(); ++i)
            ASSERT_TRUE(SameBits(framesA[i], framesB[i])) << "type " << nType << " frame " << i;

        // A copy taken midway repeats the rest of its source, gusts included.
        CWindStateMgr copy = a;
        std::vector<std::vector<float>> moreA, moreCopy;
        RunScript(a, moreA);
        RunScript(copy, moreCopy);
        for (size_t i = 0; i < moreA.size(); ++i)
            ASSERT_TRUE(SameBits(moreA[i], moreCopy[i])) << "type " << nType << " frame " << i;
        // Equal states at the end mean that both made the same number of draws, which equal blocks
        // alone would not prove.
        EXPECT_EQ(a.m_uRandom, copy.m_uRandom);
    }
}

} // namespace
