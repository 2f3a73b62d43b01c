// The nine generation modes beside Classic: counts (with the proportional off-by-one), step
// positions, angles, arrangements, walks along the parent and their limits, bifurcation
// points, flood and parent children, the amount and alignment operations, and records that do
// not depend on the run or the thread count.
#include <omp.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "dadedor/generation/GenerationAlgorithm.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumFormat.h"
#include "tests/dadedor/generation/GenerationTestKinds.h"

namespace {

// The fixed seed goes into "Random Seeds:Generation" of each generator that ModeGenerator makes,
// which keeps drawn positions and angles the same from run to run. Changing it moves the results
// of the checks that depend on a draw, such as the non-zero first position of the parent without
// bends.
constexpr uint32_t kSeed = 4321;
// Default seed index that Place hands to PlaceChildren. The thread test passes its own index per
// parent instead, so that parents of equal shape still get different streams.
constexpr uint32_t kSeedIndex = 11;

// A parent that also answers the shape questions of the bend-driven modes.
class CShapedParent : public CGenTestNode
{
public:
    const SNodeKind& GetKind() const override { return KindOfRules<CShapedParent>(); }
    // Replaces whatever the caller's vector held with the test's samples. The first number of a
    // pair runs from 0 to 1 in the tests below; the second is the bend at that point.
    void GetBendSamples(std::vector<std::pair<float, float>>& vSamples) const override { vSamples = m_vBends; }
    // Hands back the prepared forks without filtering them by the threshold or spacing, and only
    // notes what was asked. Anything missing from the records was therefore dropped by the
    // generation mode and not by the parent.
    void GetBifurcationPoints(float fThreshold, float fSmoothing, float fHalfSpacing,
                              std::vector<std::pair<float, float>>& vPoints) const
    {
        m_afAsked[0] = fThreshold;
        m_afAsked[1] = fSmoothing;
        m_afAsked[2] = fHalfSpacing;
        vPoints = m_vForks;
    }

    // Empty unless a test fills it, in which case GetBendSamples reports no samples at all.
    std::vector<std::pair<float, float>> m_vBends;
    // Pairs of position along the parent and angle in turns: {0.4f, 0.15f} is a fork at 40% of the
    // parent, 0.15 of a turn round.
    std::vector<std::pair<float, float>> m_vForks;
    // Mutable because GetBifurcationPoints is const. It starts at -1, which no test expects, so a
    // mode that fails to ask is noticed. There is no locking: a parent must be placed by one
    // thread at a time, which the parallel test keeps by giving each loop index its own parent.
    mutable float m_afAsked[3] = {-1.0f, -1.0f, -1.0f};
};

// Adds to the base fixture the generators of a chosen mode, parents with bends and forks, and one
// call that places children and returns the records. The tests are mostly tables of cases run
// through these helpers.
class GenerationModesTest : public GenerationTest
{
protected:
    // The shaped parents go before the base fixture is torn down. Left to the destructor of
    // m_vShaped, they would outlive GenerationTest::TearDown and whatever it releases.
    void TearDown() override
    {
        m_vShaped.clear();
        GenerationTest::TearDown();
    }

    // Each call makes a new generator with the same seed. Settings made for one table row do not
    // leak into the next, and two generators with equal settings can be compared record by record.
    CGenerator* ModeGenerator(int nMode)
    {
        CGenerator* pGenerator = Generator();
        SetInt(pGenerator, "Random Seeds:Generation", static_cast<int>(kSeed));
        SetInt(pGenerator, "Generation:Mode", nMode);
        return pGenerator;
    }
    // The fixture keeps ownership. The returned pointer stays valid while further parents are
    // added, because the vector moves only the unique_ptrs and not the nodes, and it ends with
    // TearDown.
    CShapedParent* Shaped(float fLength)
    {
        m_vShaped.push_back(std::make_unique<CShapedParent>());
        m_vShaped.back()->m_fLength = fLength;
        return m_vShaped.back().get();
    }
    // The parent's records; *pbEarly receives the early-stop answer.
    static std::vector<SChildPlacement> Place(CGenerator* pGenerator, CNode* pParent, bool* pbEarly = nullptr,
                                              uint32_t uiSeedIndex = kSeedIndex)
    {
        // Uses no fixture state, only its arguments and this local vector, which is why the thread
        // test can call it from several threads at once.
        std::vector<SChildPlacement> v;
        // The parent's length goes in as it is, without a division by its size scalar, so a parent
        // of length 8 has an amount of 8 in the comments below. A size scalar other than 1 reaches
        // the mode only through pParent.
        const bool bEarly = pGenerator->PlaceChildren(uiSeedIndex, v, pParent->GetLength(), pParent, false);
        if (pbEarly != nullptr)
            *pbEarly = bEarly;
        return v;
    }
    // Gives a curve property a profile. It returns void because ASSERT_NE needs that; a missing
    // property ends only this helper, and the calling test runs on with the failure recorded.
    static void GiveProfile(CGenerator* pGenerator, const std::string& name, int nPreset)
    {
        CSplineProperty* p = Curve(pGenerator, name);
        ASSERT_NE(nullptr, p) << name;
        // Must come before the next line, which dereferences m_pProfileCurve.
        p->EnsureCurve();
        p->m_pProfileCurve->SetPreset(nPreset);
        // Set together with the curve itself: the flag is what marks the profile as present.
        // OnEdited and Refresh follow once both are in place, so that they see the finished state.
        p->m_bHasProfileCurve = true;
        p->OnEdited();
        pGenerator->Refresh();
    }

    std::vector<std::unique_ptr<CShapedParent>> m_vShaped;
};

// Equal up to whole turns.
bool SameTurn(float a, float b)
{
    // Taking away the nearest whole number leaves the part of a turn by which the angles differ.
    // For 1.75 and -0.25 the difference is 2, the remainder 0, and they count as equal; for 1.75
    // and 1.25 the remainder has size 0.5 and they do not.
    const float d = a - b;
    return std::fabs(d - std::round(d)) < 1e-5f;
}

TEST_F(GenerationModesTest, CountedModesPlaceTheirCounts)
{
    // One row sets up a generator and a parent and names the expected number of records. An
    // nSplits of 1 means no fork, fSplitPosition is where the parent forks, and nEdit is a manual
    // change of the child count, with 0 for none.
    struct SCase
    {
        const char* pszName;
        int nMode;
        const char* pszAmount;
        float fAmount;
        float fLength;
        float fSizeScalar;
        int nSplits;
        float fSplitPosition;
        int nEdit;
        int nExpected;
    };
    const char* const kAbs = "Generation:Absolute:Number";
    const char* const kProp = "Generation:Proportional:Number";
    const char* const kAbsSteps = "Generation:Absolute Steps:Steps";
    const char* const kPropSteps = "Generation:Proportional Steps:Steps";
    // Some rows traced: a half-size parent of length 1 has ratio 1 / 0.5 = 2 and so gets the 9
    // children of the ratio 2 row. An edit of -10 on 4 children would give -6 and is held at 0. A
    // fork at 0.5 leaves two of four children below it and doubles the other two, 2 + 4 = 6. For
    // steps the edit counts per step: 3 steps of 1 + 1 children make 6, and with zero steps an
    // edit of 3 has nothing to act on.
    const SCase aCases[] = {
        {"absolute", 3, kAbs, 4, 10, 1, 1, 1, 0, 4},
        {"absolute ignores length", 3, kAbs, 4, 400, 1, 1, 1, 0, 4},
        // Number rounds by its 0.5 offset, and proportional adds 0.5 once more.
        {"proportional at ratio 1 places one more", 1, kProp, 4, 1, 1, 1, 1, 0, 5},
        {"proportional at ratio 2", 1, kProp, 4, 2, 1, 1, 1, 0, 9},
        {"proportional of a half-size parent", 1, kProp, 4, 1, 0.5f, 1, 1, 0, 9},
        {"proportional at size scalar 0", 1, kProp, 4, 1, 0, 1, 1, 0, 0},
        {"proportional at size scalar 0 keeps the edit", 1, kProp, 4, 1, 0, 1, 1, 2, 2},
        {"absolute edit once", 3, kAbs, 4, 10, 1, 1, 1, 1, 5},
        {"absolute edit below zero", 3, kAbs, 4, 10, 1, 1, 1, -10, 0},
        {"absolute split doubles beyond the fork", 3, kAbs, 4, 10, 1, 2, 0.5f, 0, 6},
        {"absolute split at the tip", 3, kAbs, 4, 10, 1, 2, 1.0f, 0, 4},
        {"absolute steps", 4, kAbsSteps, 3, 10, 1, 1, 1, 0, 3},
        {"proportional steps make one more step", 2, kPropSteps, 3, 1, 1, 1, 1, 0, 4},
        {"absolute steps add the edit to every step", 4, kAbsSteps, 3, 10, 1, 1, 1, 1, 6},
        {"proportional steps at size scalar 0", 2, kPropSteps, 3, 1, 0, 1, 1, 2, 0},
        {"absolute steps double the steps beyond the fork", 4, kAbsSteps, 3, 10, 1, 2, 0.5f, 0, 4},
        {"zero steps", 4, kAbsSteps, 0, 10, 1, 1, 1, 3, 0},
    };
    for (const SCase& c : aCases)
    {
        // Puts the row's name into each failure message of this pass; without it a failing count
        // would not tell which row it came from.
        SCOPED_TRACE(c.pszName);
        CGenerator* pGenerator = ModeGenerator(c.nMode);
        SetCurveValue(pGenerator, c.pszAmount, c.fAmount);
        CGenTestNode* pParent = Parent(c.fLength);
        // The size scalar may be 0 here. The proportional modes have to answer that with no
        // children of their own instead of dividing by it; Proportional still adds the edit,
        // Proportional Steps does not.
        pParent->m_fSizeScalar = c.fSizeScalar;
        pParent->m_nSplits = c.nSplits;
        pParent->m_fSplitPosition = c.fSplitPosition;
        if (c.nEdit != 0)
            pParent->SetChildCountEdit(c.nEdit);
        // Starts as the opposite of the expected answer, so the check below can pass only if Place
        // stored a result.
        bool bEarly = true;
        const std::vector<SChildPlacement> v = Place(pGenerator, pParent, &bEarly);
        EXPECT_EQ(c.nExpected, static_cast<int>(v.size()));
        // Placing no children is not the same as stopping early: rows that expect 0 records on a
        // parent with length still have to return false.
        EXPECT_FALSE(bEarly);
    }

    // A parent of length 0 stops early with nothing.
    for (int nMode : {1, 2, 3, 4, 5, 6, 7, 8, 9})
    {
        // All nine modes share this rule, unlike the rows above, where an empty result went with
        // false.
        bool bEarly = false;
        EXPECT_TRUE(Place(ModeGenerator(nMode), Parent(0.0f), &bEarly).empty()) << nMode;
        EXPECT_TRUE(bEarly) << nMode;
    }
}

// Checks each angle against a closed formula: the children are spaced evenly, shifted so that
// their middle is at 0, and then the roll is added.
TEST_F(GenerationModesTest, CountedAnglesAreCentredThenRolled)
{
    struct SCase
    {
        const char* pszName;
        int nMode;
        float fSweep;
        float fRoll;
        int nSplits;
        int nExpected;
    };
    // Each row starts from four children before any fork, which is why the formula below can use a
    // fixed step of 0.25 turns, scaled by the sweep.
    const SCase aCases[] = {
        {"absolute", 3, 1.0f, 0.0f, 1, 4},
        {"absolute with sweep and roll", 3, 0.5f, 0.1f, 1, 4},
        {"proportional", 1, 1.0f, 0.25f, 1, 4},
        // Beyond a fork half-way the count grows to 6 but the step stays a quarter turn.
        {"split keeps the step", 3, 1.0f, 0.0f, 2, 6},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string prefix = c.nMode == 3 ? "Generation:Absolute" : "Generation:Proportional";
        CGenerator* pGenerator = ModeGenerator(c.nMode);
        // Proportional places one child more than its number at ratio 1, so 3 is set there to
        // reach the same four children as 4 does for Absolute.
        SetCurveValue(pGenerator, prefix + ":Number", c.nMode == 3 ? 4.0f : 3.0f);
        SetCurveValue(pGenerator, prefix + ":Sweep", c.fSweep);
        SetCurveValue(pGenerator, prefix + ":Roll", c.fRoll);
        // Align is switched off so that the angles come from sweep and roll alone; otherwise the
        // parent's frame could turn them.
        SetBool(pGenerator, prefix + ":Align", false);
        SetCurveValue(pGenerator, "Generation:First", 0.2f);
        SetCurveValue(pGenerator, "Generation:Last", 0.6f);
        CGenTestNode* pParent = Parent(1.0f);
        pParent->m_nSplits = c.nSplits;
        pParent->m_fSplitPosition = 0.5f;
        const std::vector<SChildPlacement> v = Place(pGenerator, pParent);
        ASSERT_EQ(c.nExpected, static_cast<int>(v.size()));
        // Half the arc from the first child to the last. Four children at full sweep give 0.5 *
        // 0.25 * 3 = 0.375, so the angles are -0.375, -0.125, 0.125 and 0.375. The six children of
        // the split row give 0.625, because the step stays 0.25 and only the count grows.
        const float fHalfSpan = 0.5f * 0.25f * static_cast<float>(c.nExpected - 1) * c.fSweep;
        for (int i = 0; i < c.nExpected; ++i)
        {
            const SChildPlacement& p = v[static_cast<size_t>(i)];
            // With sweep 0.5 and roll 0.1 the step is 0.125 and the half arc 0.1875, so child 0 is
            // at -0.0875 and child 3 at 0.2875. The roll is added after centring and is not scaled
            // by the sweep.
            EXPECT_NEAR(0.25f * static_cast<float>(i) * c.fSweep - fHalfSpan + c.fRoll, p.m_fAnglePercent, 1e-6f) << i;
            EXPECT_GE(p.m_fRelativePercent, 0.0f);
            EXPECT_LE(p.m_fRelativePercent, 1.0f);
            // The relative position runs from 0 to 1 inside the range First to Last, here 0.2 to
            // 0.6: a relative 0.5 is an absolute 0.4.
            EXPECT_NEAR(p.m_fRelativePercent * 0.4f + 0.2f, p.m_fAbsolutePercent, 1e-6f);
            // Side 2 is what children carry when they belong to neither side; 0 and 1 appear in
            // the paired and alternating arrangements of Phyllotaxy.
            EXPECT_EQ(2, p.m_nSide);
            EXPECT_EQ(0, p.m_uFlags);
        }
    }
}

// Covers the two edges of Favor splits: more children than prepared positions, and a parent that
// has no bends to favor.
TEST_F(GenerationModesTest, FavorSplitsStartsAtTheBaseAndFallsBackToTheProfile)
{
    CGenerator* pGenerator = ModeGenerator(3);
    SetCurveValue(pGenerator, "Generation:Absolute:Number", 3.0f);
    SetCurveValue(pGenerator, "Generation:Absolute:Favor splits", 0.5f);
    CShapedParent* pParent = Shaped(10.0f);
    pParent->m_vBends = {{0.0f, 0.0f}, {0.3f, 40.0f}, {0.6f, 5.0f}, {1.0f, 0.0f}};
    // Beyond a fork at the base the count doubles past the length of the position list.
    pParent->m_nSplits = 2;
    // A fork at 0 puts the whole parent beyond it, so all three children double to six.
    pParent->m_fSplitPosition = 0.0f;
    const std::vector<SChildPlacement> v = Place(pGenerator, pParent);
    ASSERT_EQ(6u, v.size());
    // The first child is exactly at the base, not merely near it. The records past the prepared
    // positions are only required to stay within 0 to 1, which the loop below checks.
    EXPECT_EQ(0.0f, v[0].m_fRelativePercent);
    for (const SChildPlacement& p : v)
    {
        EXPECT_GE(p.m_fRelativePercent, 0.0f);
        EXPECT_LE(p.m_fRelativePercent, 1.0f);
    }

    // A parent without bend samples draws every position from the profile.
    CGenTestNode* pPlain = Parent(10.0f);
    const std::vector<SChildPlacement> vPlain = Place(pGenerator, pPlain);
    ASSERT_EQ(3u, vPlain.size());
    // The plain parent is not forked, hence three records, and its first child is drawn like the
    // others instead of being fixed at the base. The fixed seed makes this draw repeatable.
    EXPECT_NE(0.0f, vPlain[0].m_fRelativePercent);
}

// Steps are spread evenly with both ends of the range included, so three steps are at 0, 0.5 and
// 1. A single step has no second end and goes to the start.
TEST_F(GenerationModesTest, StepsSitFromTheStartToTheEndOfTheRange)
{
    struct SCase
    {
        const char* pszName;
        float fSteps;
        float fPerStep;
        int nSplits;
        std::vector<float> vPositions;  // one per record
        std::vector<float> vAngles;
    };
    // Two children per step are half a turn apart and centred, hence -0.25 and 0.25. In the
    // doubled step four children make the step 0.25 and the half arc 0.375, giving -0.375, -0.125,
    // 0.125 and 0.375; records 0 and 2 then turn back by 0.25 to -0.625 and -0.125. The step at
    // 0.5 is exactly on the fork and does not double, so only a position greater than the fork
    // counts as beyond it.
    const SCase aCases[] = {
        {"one step sits at the start", 1, 2, 1, {0, 0}, {-0.25f, 0.25f}},
        {"three steps", 3, 2, 1, {0, 0, 0.5f, 0.5f, 1, 1}, {-0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f}},
        // Only the step beyond the fork doubles; its even records turn back by the step.
        {"doubled last step",
         3,
         2,
         2,
         {0, 0, 0.5f, 0.5f, 1, 1, 1, 1},
         {-0.25f, 0.25f, -0.25f, 0.25f, -0.625f, -0.125f, -0.125f, 0.375f}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        CGenerator* pGenerator = ModeGenerator(4);
        SetCurveValue(pGenerator, "Generation:Absolute Steps:Steps", c.fSteps);
        SetCurveValue(pGenerator, "Generation:Absolute Steps:Per Step:Number", c.fPerStep);
        SetBool(pGenerator, "Generation:Absolute Steps:Align", false);
        CGenTestNode* pParent = Parent(10.0f);
        pParent->m_nSplits = c.nSplits;
        pParent->m_fSplitPosition = 0.5f;
        const std::vector<SChildPlacement> v = Place(pGenerator, pParent);
        // Has to be an ASSERT: the loop runs over the records and indexes both expectation lists
        // with the same number.
        ASSERT_EQ(c.vPositions.size(), v.size());
        for (size_t i = 0; i < v.size(); ++i)
        {
            EXPECT_NEAR(c.vPositions[i], v[i].m_fRelativePercent, 2e-3f) << i;
            EXPECT_NEAR(c.vAngles[i], v[i].m_fAnglePercent, 1e-6f) << i;
        }
    }
}

// A jumble value alone leaves the angles as they are; it takes effect only once the property also
// has a profile curve.
TEST_F(GenerationModesTest, StepJumbleWaitsForAProfileCurve)
{
    // Builds a new generator and parent per call. Seed and seed index are the same each time, so
    // any difference between two results comes from the jumble settings.
    const auto Angles = [&](float fJumble, bool bProfile) {
        CGenerator* pGenerator = ModeGenerator(4);
        SetCurveValue(pGenerator, "Generation:Absolute Steps:Steps", 2.0f);
        SetCurveValue(pGenerator, "Generation:Absolute Steps:Per Step:Number", 3.0f);
        SetCurveValue(pGenerator, "Generation:Absolute Steps:Jumble", fJumble);
        if (bProfile)
            GiveProfile(pGenerator, "Generation:Absolute Steps:Jumble", 1);
        std::vector<float> vAngles;
        for (const SChildPlacement& p : Place(pGenerator, Parent(10.0f)))
            vAngles.push_back(p.m_fAnglePercent);
        return vAngles;
    };
    const std::vector<float> vPlain = Angles(0.0f, false);
    ASSERT_EQ(6u, vPlain.size());
    // Compares the floats exactly: without a profile, a jumble of 0.5 must not disturb the angles
    // even by rounding.
    EXPECT_EQ(vPlain, Angles(0.5f, false));
    const std::vector<float> vJumbled = Angles(0.5f, true);
    ASSERT_EQ(6u, vJumbled.size());
    EXPECT_NE(vPlain, vJumbled);
}

// Checks how many children each arrangement puts at a site, and their angles and sides. Records
// come site by site from the top of the range, which the indexing below relies on.
TEST_F(GenerationModesTest, PhyllotaxyArrangements)
{
    struct SCase
    {
        const char* pszName;
        int nStyle;
        float fChildren;
        int nPerSite;
    };
    // Children per node is set to 3 for most rows, yet only the whorled style follows it; the
    // opposite styles keep 2 per site and the alternating ones 1.
    const SCase aCases[] = {
        {"opposite distichous", 0, 3, 2}, {"opposite decussate", 1, 3, 2}, {"opposite", 2, 3, 2},
        {"alternating distichous", 3, 3, 1}, {"alternating", 4, 3, 1}, {"whorled of three", 5, 3, 3},
        {"whorled of two", 5, 2, 2},
    };
    // A parent of amount 8 and the default internode length 2: sites every quarter of the
    // parent from Last = 1 down to First = 0.
    const float aSites[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        CGenerator* pGenerator = ModeGenerator(5);
        SetInt(pGenerator, "Generation:Phyllotaxy:Arrangement:Style", c.nStyle);
        SetCurveValue(pGenerator, "Generation:Phyllotaxy:Arrangement:Children per node", c.fChildren);
        SetBool(pGenerator, "Generation:Phyllotaxy:Arrangement:Align", false);
        const std::vector<SChildPlacement> v = Place(pGenerator, Parent(8.0f));
        ASSERT_EQ(static_cast<size_t>(5 * c.nPerSite), v.size());
        for (int nSite = 0; nSite < 5; ++nSite)
        {
            SCOPED_TRACE(nSite);
            // First record of this site. With three children per site, site 2 starts at record 6.
            const SChildPlacement* p = &v[static_cast<size_t>(nSite * c.nPerSite)];
            for (int j = 0; j < c.nPerSite; ++j)
            {
                EXPECT_FLOAT_EQ(aSites[nSite], p[j].m_fAbsolutePercent);
                // Equal to the absolute position only because the range is the whole parent, 0 to
                // 1.
                EXPECT_FLOAT_EQ(aSites[nSite], p[j].m_fRelativePercent);
                EXPECT_EQ(0, p[j].m_uFlags);
            }
            switch (c.nStyle)
            {
            case 0:
            case 1: {
                // Decussate turns each odd site by a quarter against its neighbours: site 0 has
                // children at 0 and 0.5, site 1 at 0.25 and 0.75. Distichous keeps all the pairs
                // in one plane.
                const float fTurn = c.nStyle == 1 ? 0.25f * static_cast<float>(nSite % 2) : 0.0f;
                EXPECT_FLOAT_EQ(fTurn, p[0].m_fAnglePercent);
                EXPECT_FLOAT_EQ(fTurn + 0.5f, p[1].m_fAnglePercent);
                EXPECT_EQ(0, p[0].m_nSide);
                EXPECT_EQ(1, p[1].m_nSide);
                break;
            }
            case 2:
                // The turn of the pair is drawn, so only its range, from -0.5 up to but not
                // including 0.5, and the half turn between the two children can be checked.
                EXPECT_FLOAT_EQ(p[0].m_fAnglePercent + 0.5f, p[1].m_fAnglePercent);
                EXPECT_GE(p[0].m_fAnglePercent, -0.5f);
                EXPECT_LT(p[0].m_fAnglePercent, 0.5f);
                EXPECT_EQ(0, p[0].m_nSide);
                EXPECT_EQ(1, p[1].m_nSide);
                break;
            case 3:
            case 4: {
                // Sides alternate from site to site, starting from a drawn side.
                ASSERT_TRUE(v[0].m_nSide == 0 || v[0].m_nSide == 1);
                // The exclusive or flips the side on odd sites: if the first child was drawn on
                // side 1, site 1 must be on side 0 and site 2 on side 1 again.
                EXPECT_EQ(v[0].m_nSide ^ (nSite % 2), p[0].m_nSide);
                // Side 1 adds half a turn to the angle. Taking it off leaves the turn of the site
                // itself, which is 0 for the distichous style and drawn for the other: an angle of
                // 0.5 on side 1 is a site turn of 0.
                const float fTurn = p[0].m_fAnglePercent - 0.5f * static_cast<float>(p[0].m_nSide);
                if (c.nStyle == 3)
                    EXPECT_FLOAT_EQ(0.0f, fTurn);
                else
                    EXPECT_TRUE(fTurn >= -0.5f && fTurn < 0.5f);
                break;
            }
            default:
                for (int j = 0; j < c.nPerSite; ++j)
                {
                    // Three children are a third of a turn apart, at 0, 1/3 and 2/3. Up to two
                    // children use half a turn.
                    const float fStep = c.nPerSite <= 2 ? 0.5f : 1.0f / static_cast<float>(c.nPerSite);
                    EXPECT_FLOAT_EQ(static_cast<float>(j) * fStep, p[j].m_fAnglePercent);
                    EXPECT_EQ(2, p[j].m_nSide);
                }
                break;
            }
        }
        // With one child per site, neighbouring records are neighbouring sites, so this covers the
        // alternation across the whole list.
        if (c.nStyle == 3 || c.nStyle == 4)
        {
            for (size_t i = 1; i < v.size(); ++i)
                EXPECT_NE(v[i - 1].m_nSide, v[i].m_nSide) << i;
        }
    }
}

// Both walks go down from Last towards First and end at the range or at the limit. The table
// separates the settings that stop early from those that merely find no site.
TEST_F(GenerationModesTest, SiteWalksStopAtTheirLimitsAndRanges)
{
    struct SCase
    {
        const char* pszName;
        int nMode;
        float fFirst, fLast;
        float fLength;
        float fLimit;
        float fSpacing;  // internode length or frequency; < 0 keeps the default
        int nEdit;
        int nExpected;
        bool bEarly;
    };
    // With default settings a Phyllotaxy site holds 2 children and an Interval site 3. For the
    // range 0 to 2 on length 4 the spacing is 2 / 4 = 0.5: the walk visits 2, 1.5 and 1, reaches
    // its limit of 3, and only the last site is on the parent, so 2 records remain. The Interval
    // rows have sites at 1, 0.5 and 0, which gives 9, or 3 with a limit of 1.
    const SCase aCases[] = {
        {"phyllotaxy first equals last", 5, 0.5f, 0.5f, 8, 1000, -1, 0, 0, true},
        {"phyllotaxy zero internode length", 5, 0, 1, 8, 1000, 0, 0, 0, true},
        {"phyllotaxy first above last places only the edit", 5, 0.8f, 0.2f, 8, 1000, -1, 2, 2, false},
        // Sites at 1, 0.5 and 0 lie on the parent; -0.5 and -1 do not.
        {"phyllotaxy range beyond the parent", 5, -1, 1, 4, 1000, -1, 0, 6, false},
        // Sites at 2 and 1.5 place nothing but count towards the limit of 3.
        {"phyllotaxy limit counts sites off the parent", 5, 0, 2, 4, 3, -1, 0, 2, false},
        {"phyllotaxy limit", 5, 0, 1, 8, 2, -1, 0, 4, false},
        // A limit beyond the int range saturates; the walk still ends below First.
        {"phyllotaxy huge limit", 5, 0, 1, 8, 3e9f, -1, 0, 10, false},
        {"interval huge limit", 6, 0, 1, 10, 1e30f, -1, 0, 9, false},
        {"interval frequency 0", 6, 0, 1, 10, 1000, 0, 0, 0, true},
        {"interval first equals last", 6, 0.3f, 0.3f, 10, 1000, -1, 0, 0, true},
        {"interval sites every half", 6, 0, 1, 10, 1000, -1, 0, 9, false},
        {"interval limit", 6, 0, 1, 10, 1, -1, 0, 3, false},
        {"interval first above last places only the edit", 6, 0.9f, 0.1f, 10, 1000, -1, 3, 3, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        const bool bPhyllotaxy = c.nMode == 5;
        CGenerator* pGenerator = ModeGenerator(c.nMode);
        SetCurveValue(pGenerator, "Generation:First", c.fFirst);
        SetCurveValue(pGenerator, "Generation:Last", c.fLast);
        SetCurveValue(pGenerator, bPhyllotaxy ? "Generation:Phyllotaxy:Nodes:Limit" : "Generation:Interval:Limit",
                      c.fLimit);
        // Zero is a value under test, so a negative number has to mean "leave the default".
        if (c.fSpacing >= 0.0f)
            SetCurveValue(pGenerator,
                          bPhyllotaxy ? "Generation:Phyllotaxy:Nodes:Internode length" : "Generation:Interval:Frequency",
                          c.fSpacing);
        CGenTestNode* pParent = Parent(c.fLength);
        if (c.nEdit != 0)
            pParent->SetChildCountEdit(c.nEdit);
        // Set to the opposite of the row's expectation, since both answers occur in this table.
        bool bEarly = !c.bEarly;
        const std::vector<SChildPlacement> v = Place(pGenerator, pParent, &bEarly);
        EXPECT_EQ(c.nExpected, static_cast<int>(v.size()));
        EXPECT_EQ(c.bEarly, bEarly);
        // The rows with an edit have First above Last, where the walk places nothing, so all their
        // records are edit children.
        if (c.nEdit > 0)
        {
            for (const SChildPlacement& p : v)
            {
                EXPECT_EQ(2, p.m_nSide);
                // The mapping also holds when the range is reversed: with First 0.8 and Last 0.2,
                // a relative 0.25 gives -0.6 * 0.25 + 0.8 = 0.65.
                EXPECT_NEAR((c.fLast - c.fFirst) * p.m_fRelativePercent + c.fFirst, p.m_fAbsolutePercent, 1e-6f);
            }
        }
    }
}

TEST_F(GenerationModesTest, SpreadJitterStaysWithinHalfASpacing)
{
    struct SCase
    {
        int nMode;
        const char* pszSpread;
        float fLength;
        float fSpacing;  // of the sites on that parent
        float fFirst;
    };
    // First lies just below the second site from the top, so that a downward jitter can cross it:
    // 0.45 under the site at 0.5, and 0.3 under the one at 1 - 0.625 = 0.375. The Interval spacing
    // is 0.625 on length 8 where it is 0.5 on length 10, a distance of 5 along the parent in both
    // cases.
    const SCase aCases[] = {{5, "Generation:Phyllotaxy:Nodes:Spread", 4.0f, 0.5f, 0.45f},
                            {6, "Generation:Interval:Spread", 8.0f, 0.625f, 0.3f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nMode);
        CGenerator* pGenerator = ModeGenerator(c.nMode);
        SetCurveValue(pGenerator, c.pszSpread, 1.0f);
        SetCurveValue(pGenerator, "Generation:First", c.fFirst);
        const std::vector<SChildPlacement> v = Place(pGenerator, Parent(c.fLength));
        ASSERT_FALSE(v.empty());
        // These counters keep the loop from passing on records that were neither moved nor
        // removed.
        int nMoved = 0;
        int nRemoved = 0;
        for (const SChildPlacement& p : v)
        {
            // The nearest site from the top.
            const float fSite = 1.0f - c.fSpacing * std::round((1.0f - p.m_fAbsolutePercent) / c.fSpacing);
            EXPECT_LE(std::fabs(p.m_fAbsolutePercent - fSite), c.fSpacing / 2.0f + 1e-6f);
            nMoved += std::fabs(p.m_fAbsolutePercent - fSite) > 1e-4f ? 1 : 0;
            // A child jittered below First is removed, and only such a child.
            EXPECT_EQ(p.m_fAbsolutePercent < c.fFirst, p.IsRemoved()) << p.m_fAbsolutePercent;
            // Removed children stay in the list with a mark. Code that needs the live children has
            // to test IsRemoved and cannot rely on the size of the list.
            nRemoved += p.IsRemoved() ? 1 : 0;
            // The relative position is not clamped: a child jittered to 0.4 with First at 0.45
            // gets (0.4 - 0.45) / 0.55, about -0.09.
            EXPECT_NEAR((p.m_fAbsolutePercent - c.fFirst) / (1.0f - c.fFirst), p.m_fRelativePercent, 1e-5f);
        }
        EXPECT_GT(nMoved, 0);
        EXPECT_GT(nRemoved, 0);
    }
}

TEST_F(GenerationModesTest, IntervalCountsBalanceAndSpiral)
{
    struct SCase
    {
        const char* pszName;
        float fCount;
        bool bBalance;
        float fSpiral;
        std::vector<float> vSiteAngles;  // angles of the first two sites, site by site
    };
    // Balance shifts the second site by half of its own step: three children are 1/3 apart, so the
    // site starts at 1/6 and goes on to 1/2 and 5/6. The spiral instead grows with the site
    // number, 0 at the first site and 0.1 at the second.
    const SCase aCases[] = {
        {"three per site", 3, false, 0, {0, 1.0f / 3, 2.0f / 3, 0, 1.0f / 3, 2.0f / 3}},
        {"two per site", 2, false, 0, {0, 0.5f, 0, 0.5f}},
        {"one per site", 1, false, 0, {0, 0}},
        {"balance turns odd sites by half a step", 3, true, 0,
         {0, 1.0f / 3, 2.0f / 3, 1.0f / 6, 0.5f, 5.0f / 6}},
        {"balance turns a single child by half a turn", 1, true, 0, {0, 0.5f}},
        {"spiral adds a tenth per site", 2, false, 1, {0, 0.5f, 0.1f, 0.6f}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        CGenerator* pGenerator = ModeGenerator(6);
        SetCurveValue(pGenerator, "Generation:Interval:Count", c.fCount);
        SetCurveValue(pGenerator, "Generation:Interval:Spiral", c.fSpiral);
        SetBool(pGenerator, "Generation:Interval:Balance", c.bBalance);
        // Align is on by default for this mode and would otherwise have a say in the angles.
        SetBool(pGenerator, "Generation:Interval:Align", false);
        // Frequency 2 on a parent of amount 10: an interval of half the parent.
        const std::vector<SChildPlacement> v = Place(pGenerator, Parent(10.0f));
        const int nCount = static_cast<int>(c.fCount);
        // The sites are at 1, 0.5 and 0, so a count of 3 gives 9 records. The table lists angles
        // only for the first two sites, one even and one odd.
        ASSERT_EQ(static_cast<size_t>(3 * nCount), v.size());
        for (size_t i = 0; i < c.vSiteAngles.size(); ++i)
        {
            EXPECT_NEAR(c.vSiteAngles[i], v[i].m_fAnglePercent, 1e-6f) << i;
            // The integer division turns a record number into its site: record 4 with three
            // children per site is on site 1, at 1 - 0.5 = 0.5.
            EXPECT_FLOAT_EQ(1.0f - 0.5f * static_cast<float>(i / static_cast<size_t>(nCount)), v[i].m_fAbsolutePercent);
        }
    }
}

// Children take the position and angle of the parent's forks; the mode itself applies the range
// and the balance to what the parent reports.
TEST_F(GenerationModesTest, BifurcationFollowsTheParentsForks)
{
    struct SCase
    {
        const char* pszName;
        float fFirst, fLast;
        float fBalance;
        int nEdit;
        std::vector<std::pair<float, float>> vForks;
        std::vector<float> vAngles;  // of the fork children
        int nExtra;
    };
    const std::vector<std::pair<float, float>> vForks = {{0.2f, 0.1f}, {0.4f, 0.15f}, {0.6f, 0.5f}, {0.9f, 0.55f}};
    // In the balance row 0.1 is placed, 0.15 is only 0.05 away and skipped, 0.5 is far enough, and
    // 0.55 is skipped against 0.5. The range 0.3 to 0.8 keeps the forks at 0.4 and 0.6, whose
    // angles are 0.15 and 0.5.
    const SCase aCases[] = {
        {"every fork", 0, 1, 0, 0, vForks, {0.1f, 0.15f, 0.5f, 0.55f}, 0},
        // After the first child, forks within 0.1 of a turn of the last placed one are skipped.
        {"balance", 0, 1, 0.1f, 0, vForks, {0.1f, 0.5f}, 0},
        {"range", 0.3f, 0.8f, 0, 0, vForks, {0.15f, 0.5f}, 0},
        {"no forks, only the edit", 0, 1, 0, 2, {}, {}, 2},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        CGenerator* pGenerator = ModeGenerator(7);
        SetCurveValue(pGenerator, "Generation:First", c.fFirst);
        SetCurveValue(pGenerator, "Generation:Last", c.fLast);
        SetCurveValue(pGenerator, "Generation:Bifurcation:Balance", c.fBalance);
        SetCurveValue(pGenerator, "Generation:Bifurcation:Threshold", 0.7f);
        SetCurveValue(pGenerator, "Generation:Bifurcation:Spacing", 0.2f);
        CShapedParent* pParent = Shaped(10.0f);
        pParent->m_vForks = c.vForks;
        if (c.nEdit != 0)
            pParent->SetChildCountEdit(c.nEdit);
        const std::vector<SChildPlacement> v = Place(pGenerator, pParent);
        // The threshold reaches the parent unchanged, while the spacing of 0.2 arrives as its
        // half, 0.1. The smoothing of 0.25 is not set by this test. The checks hold for the row
        // without forks too, so the parent is asked in that case as well.
        EXPECT_FLOAT_EQ(0.7f, pParent->m_afAsked[0]);
        EXPECT_FLOAT_EQ(0.25f, pParent->m_afAsked[1]);
        EXPECT_FLOAT_EQ(0.1f, pParent->m_afAsked[2]);
        ASSERT_EQ(c.vAngles.size() + static_cast<size_t>(c.nExtra), v.size());
        for (size_t i = 0; i < c.vAngles.size(); ++i)
        {
            EXPECT_FLOAT_EQ(c.vAngles[i], v[i].m_fAnglePercent) << i;
            // Same mapping as in the other modes: the fork at 0.4 in the range 0.3 to 0.8 has the
            // relative position 0.1 / 0.5 = 0.2.
            EXPECT_NEAR((v[i].m_fAbsolutePercent - c.fFirst) / (c.fLast - c.fFirst), v[i].m_fRelativePercent, 1e-6f);
        }
    }

    // First equal to Last stops early.
    CGenerator* pGenerator = ModeGenerator(7);
    // The parent still has four forks, so the empty result comes from the range alone.
    SetCurveValue(pGenerator, "Generation:First", 0.5f);
    SetCurveValue(pGenerator, "Generation:Last", 0.5f);
    CShapedParent* pParent = Shaped(10.0f);
    pParent->m_vForks = vForks;
    bool bEarly = false;
    EXPECT_TRUE(Place(pGenerator, pParent, &bEarly).empty());
    EXPECT_TRUE(bEarly);
}

// At full alignment the children no longer keep their forks' angles; they go a quarter turn to one
// side of the alignment roll or the other, changing sides from child to child.
TEST_F(GenerationModesTest, BifurcationAlignAlternatesBesideWorldUp)
{
    CGenerator* pGenerator = ModeGenerator(7);
    SetCurveValue(pGenerator, "Generation:Bifurcation:Align", 1.0f);
    CShapedParent* pParent = Shaped(10.0f);
    pParent->m_vForks = {{0.2f, 0.1f}, {0.4f, 0.3f}, {0.6f, 0.7f}, {0.8f, 0.9f}};
    const std::vector<SChildPlacement> v = Place(pGenerator, pParent);
    ASSERT_EQ(4u, v.size());
    // The test parent's attach frame is the identity, whose alignment roll is 1.5 turns.
    int nPrevious = 0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        // The two sides are 1.5 + 0.25 and 1.5 - 0.25. They are compared up to whole turns because
        // the stored angle is wrapped towards the fork's own. The sides are half a turn apart, so
        // an angle can match only one of them.
        const bool bPlus = SameTurn(v[i].m_fAnglePercent, 1.75f);
        const bool bMinus = SameTurn(v[i].m_fAnglePercent, 1.25f);
        ASSERT_TRUE(bPlus != bMinus) << v[i].m_fAnglePercent;
        // Within the wrap window around the fork's own angle.
        EXPECT_LE(v[i].m_fAnglePercent - pParent->m_vForks[i].second, 0.4f + 1e-6f);
        // For the fork at 0.7 the lower side is stored as 0.25, which is 0.45 below it; 1.25 would
        // be 0.55 above and outside the window.
        EXPECT_GE(v[i].m_fAnglePercent - pParent->m_vForks[i].second, -0.5f - 1e-6f);
        const int nSide = bPlus ? 1 : -1;
        // The first child may take either side; from the second on, each has to be opposite to the
        // one before.
        if (i > 0)
        {
            EXPECT_EQ(-nPrevious, nSide) << i;
        }
        nPrevious = nSide;
    }
}

TEST_F(GenerationModesTest, FloodAndParentCounts)
{
    struct SCase
    {
        const char* pszName;
        int nMode;
        float fAbsolute, fRelative, fLength;
        int nExpected;
    };
    // Relative is multiplied by the parent's length and added to Absolute, and the fraction is
    // dropped: 2 + 0.1 * 10 = 3, 0.35 * 10 = 3.5 gives 3, and 0.05 * 10 = 0.5 gives no child.
    const SCase aCases[] = {
        {"flood absolute plus relative", 8, 2, 0.1f, 10, 3},
        {"flood relative only", 8, 0, 0.35f, 10, 3},
        {"parent absolute", 9, 2, 0, 10, 2},
        {"parent absolute plus relative", 9, 1, 0.25f, 10, 3},
        {"parent none", 9, 0, 0.05f, 10, 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string prefix = c.nMode == 8 ? "Generation:Flood" : "Generation:Parent";
        CGenerator* pGenerator = ModeGenerator(c.nMode);
        SetCurveValue(pGenerator, prefix + ":Absolute", c.fAbsolute);
        SetCurveValue(pGenerator, prefix + ":+ Relative", c.fRelative);
        // Both ignore the range.
        SetCurveValue(pGenerator, "Generation:First", 0.4f);
        SetCurveValue(pGenerator, "Generation:Last", 0.45f);
        const std::vector<SChildPlacement> v = Place(pGenerator, Parent(c.fLength));
        ASSERT_EQ(static_cast<size_t>(c.nExpected), v.size());
        for (const SChildPlacement& p : v)
        {
            // Compared bit by bit: neither position has gone through the First to Last mapping,
            // which would make them differ with this narrow range.
            EXPECT_EQ(Bits(p.m_fAbsolutePercent), Bits(p.m_fRelativePercent));
            if (c.nMode == 9)
            {
                // Children of the parent mode all start at the base with angle 0 and are told
                // apart from ordinary ones by their flag.
                EXPECT_EQ(0.0f, p.m_fAbsolutePercent);
                EXPECT_EQ(0.0f, p.m_fAnglePercent);
                EXPECT_EQ(SChildPlacement::FLAG_PARENT_GENERATION, p.m_uFlags);
            }
            else
            {
                EXPECT_EQ(0, p.m_uFlags);
            }
        }
    }

    // Flood spreads over the whole parent.
    CGenerator* pGenerator = ModeGenerator(8);
    // Forty children against a range only 0.05 wide: if Flood kept to the range, the count of
    // outside children below would be 0.
    SetCurveValue(pGenerator, "Generation:Flood:Absolute", 40.0f);
    SetCurveValue(pGenerator, "Generation:First", 0.4f);
    SetCurveValue(pGenerator, "Generation:Last", 0.45f);
    int nOutside = 0;
    for (const SChildPlacement& p : Place(pGenerator, Parent(10.0f)))
        nOutside += p.m_fAbsolutePercent < 0.4f || p.m_fAbsolutePercent > 0.45f ? 1 : 0;
    EXPECT_GT(nOutside, 20);
}

TEST_F(GenerationModesTest, AmountsAlignmentAndShapeQuestions)
{
    struct SAmountCase
    {
        int nMode;
        const char* pszAmount;
        float fStart;
        float fDecreased;
        float fIncreased;
    };
    // Amounts do not go below zero: Absolute stays at 0, and a threshold of 0.05 rises to 0.15 but
    // falls only to 0. Step counts end up whole, so 2.4 becomes 1 or 3. Flood and Parent do not
    // react to either operation.
    const SAmountCase aAmounts[] = {
        {1, "Generation:Proportional:Number", 3, 2, 4},
        {3, "Generation:Absolute:Number", 0, 0, 1},
        {2, "Generation:Proportional Steps:Steps", 2.4f, 1, 3},
        {4, "Generation:Absolute Steps:Steps", 1, 0, 2},
        // Lengths and thresholds grow for fewer children.
        {5, "Generation:Phyllotaxy:Nodes:Internode length", 2, 2.2f, 1.8f},
        {6, "Generation:Interval:Frequency", 2, 1.8f, 2.2f},
        {7, "Generation:Bifurcation:Threshold", 0.5f, 0.6f, 0.4f},
        {7, "Generation:Bifurcation:Threshold", 0.05f, 0.15f, 0.0f},
        {8, "Generation:Flood:Absolute", 3, 3, 3},
        {9, "Generation:Parent:Absolute", 3, 3, 3},
    };
    for (const SAmountCase& c : aAmounts)
    {
        SCOPED_TRACE(c.pszAmount);
        CGenerator* pGenerator = ModeGenerator(c.nMode);
        CSplineProperty* p = Curve(pGenerator, c.pszAmount);
        ASSERT_NE(nullptr, p);
        SetCurveValue(pGenerator, c.pszAmount, c.fStart);
        pGenerator->DecreaseGenerationAmount();
        EXPECT_FLOAT_EQ(c.fDecreased, p->m_fValue);
        // The start value is put back first, so that the increase is measured from the same point
        // as the decrease.
        SetCurveValue(pGenerator, c.pszAmount, c.fStart);
        pGenerator->IncreaseGenerationAmount();
        EXPECT_FLOAT_EQ(c.fIncreased, p->m_fValue);
    }

    struct SShapeCase
    {
        int nMode;
        bool bParentShape;
        const char* pszJumble;
        const char* pszSpread;
    };
    const SShapeCase aShapes[] = {
        {1, false, nullptr, nullptr},
        {2, false, nullptr, nullptr},
        {3, false, nullptr, nullptr},
        {4, false, "Generation:Absolute Steps:Jumble", "Generation:Absolute Steps:Per Step:Spread"},
        {5, false, nullptr, "Generation:Phyllotaxy:Nodes:Spread"},
        {6, false, nullptr, "Generation:Interval:Spread"},
        {7, true, nullptr, nullptr},
        {8, true, nullptr, nullptr},
        {9, true, nullptr, nullptr},
    };
    // Mode 0 stays selected during the loop, since GetAlgorithm gives access to each mode's
    // algorithm whether it is selected or not.
    CGenerator* pGenerator = ModeGenerator(0);
    for (const SShapeCase& c : aShapes)
    {
        SCOPED_TRACE(c.nMode);
        CGenerationAlgorithm* pAlgorithm = pGenerator->GetAlgorithm(c.nMode);
        ASSERT_NE(nullptr, pAlgorithm);
        EXPECT_EQ(c.bParentShape, pAlgorithm->UsesParentShape());
        CSplineProperty* pJumble = pAlgorithm->GetJumbleProperty();
        CSplineProperty* pSpread = pAlgorithm->GetSpreadProperty();
        // A missing property and a missing expected name fall back to the same literal, so one
        // comparison covers both the modes that have such a property and those that do not.
        EXPECT_EQ(c.pszJumble != nullptr ? c.pszJumble : "", pJumble != nullptr ? pJumble->GetName() : "");
        EXPECT_EQ(c.pszSpread != nullptr ? c.pszSpread : "", pSpread != nullptr ? pSpread->GetName() : "");
    }

    // Clearing the alignment.
    SetInt(pGenerator, "Generation:Mode", 3);
    pGenerator->GetSelectedAlgorithm()->ClearAlignment();
    EXPECT_EQ(0, pGenerator->FindProperty("Generation:Absolute:Align")->GetRawValue().m_ucBool);
    // Align is a curve in this mode and a boolean in Absolute, so clearing it means a value of 0.
    // The call also works while mode 3 is the selected one.
    SetCurveValue(pGenerator, "Generation:Bifurcation:Align", 0.7f);
    pGenerator->GetAlgorithm(7)->ClearAlignment();
    EXPECT_EQ(0.0f, Curve(pGenerator, "Generation:Bifurcation:Align")->m_fValue);
}

TEST_F(GenerationModesTest, PropertiesHideUnlessTheirModeIsSelected)
{
    // The lists need not be complete, for example mode 3 leaves out Sweep, but their order
    // matters: it must follow the order in which the properties are registered.
    const std::vector<std::pair<int, std::vector<const char*>>> vModes = {
        {1, {"Generation:Proportional:Number", "Generation:Proportional:Jumble", "Generation:Proportional:Sweep",
             "Generation:Proportional:Roll", "Generation:Proportional:Favor splits",
             "Generation:Proportional:Align style", "Generation:Proportional:Align"}},
        {2, {"Generation:Proportional Steps:Steps", "Generation:Proportional Steps:Per Step:Number",
             "Generation:Proportional Steps:Per Step:Offset", "Generation:Proportional Steps:Per Step:Roll",
             "Generation:Proportional Steps:Jumble", "Generation:Proportional Steps:Sweep",
             "Generation:Proportional Steps:Roll", "Generation:Proportional Steps:Align style",
             "Generation:Proportional Steps:Align"}},
        {3, {"Generation:Absolute:Number", "Generation:Absolute:Favor splits", "Generation:Absolute:Align"}},
        {4, {"Generation:Absolute Steps:Steps", "Generation:Absolute Steps:Per Step:Spread"}},
        {5, {"Generation:Phyllotaxy:Arrangement:Style", "Generation:Phyllotaxy:Arrangement:Children per node",
             "Generation:Phyllotaxy:Arrangement:Align style", "Generation:Phyllotaxy:Arrangement:Align",
             "Generation:Phyllotaxy:Nodes:Internode length", "Generation:Phyllotaxy:Nodes:Spread",
             "Generation:Phyllotaxy:Nodes:Spiral", "Generation:Phyllotaxy:Nodes:Limit"}},
        {6, {"Generation:Interval:Frequency", "Generation:Interval:Count", "Generation:Interval:Spread",
             "Generation:Interval:Spiral", "Generation:Interval:Limit", "Generation:Interval:Align style",
             "Generation:Interval:Align", "Generation:Interval:Balance"}},
        {7, {"Generation:Bifurcation:Threshold", "Generation:Bifurcation:Spacing", "Generation:Bifurcation:Balance",
             "Generation:Bifurcation:Align"}},
        {8, {"Generation:Flood:Absolute", "Generation:Flood:+ Relative"}},
        {9, {"Generation:Parent:Absolute", "Generation:Parent:+ Relative"}},
    };
    CGenerator* pGenerator = ModeGenerator(0);
    const LumPropertyContainer& container = *pGenerator;
    for (const auto& mode : vModes)
    {
        SCOPED_TRACE(mode.first);
        CGenerationAlgorithm* pAlgorithm = pGenerator->GetAlgorithm(mode.first);
        int nLastIndex = -1;
        for (const char* pszName : mode.second)
        {
            LumProperty* p = pGenerator->FindProperty(pszName);
            ASSERT_NE(nullptr, p) << pszName;
            // Of the flag pairs tried on a mode's own properties, only (false, true) leaves them
            // visible. Algorithm 0 does not own them and must not hide them, whatever the flags
            // say about its own.
            EXPECT_FALSE(pAlgorithm->HidesProperty(p, false, true)) << pszName;
            EXPECT_TRUE(pAlgorithm->HidesProperty(p, true, true)) << pszName;
            EXPECT_TRUE(pAlgorithm->HidesProperty(p, false, false)) << pszName;
            EXPECT_FALSE(pGenerator->GetAlgorithm(0)->HidesProperty(p, true, false)) << pszName;
            // Registered in table order.
            int nIndex = -1;
            for (int i = 0; i < container.GetPropertyCount(); ++i)
                nIndex = container.GetProperty(i) == p ? i : nIndex;
            // A property missing from the container keeps index -1 and fails here. Other
            // properties may lie between two listed ones, because only a rising index is required.
            // The last index starts again for each mode, so the order between modes is not
            // checked.
            EXPECT_GT(nIndex, nLastIndex) << pszName;
            nLastIndex = nIndex;
        }
    }
}

TEST_F(GenerationModesTest, DefaultsOfTheModes)
{
    CGenerator* pGenerator = ModeGenerator(0);
    struct SCase
    {
        const char* pszName;
        float fValue;
        bool bInteger;
        float fMax;
    };
    // FLT_MAX as the maximum means no practical upper bound; the spreads and Favor splits are
    // fractions and end at 1.
    const SCase aCases[] = {
        {"Generation:Absolute:Number", 1, true, FLT_MAX},
        {"Generation:Proportional:Number", 2, true, FLT_MAX},
        {"Generation:Proportional:Favor splits", 0, false, 1},
        {"Generation:Absolute Steps:Steps", 1, true, FLT_MAX},
        {"Generation:Absolute Steps:Per Step:Number", 1, true, FLT_MAX},
        {"Generation:Phyllotaxy:Arrangement:Children per node", 3, true, FLT_MAX},
        {"Generation:Phyllotaxy:Nodes:Internode length", 2, false, FLT_MAX},
        {"Generation:Phyllotaxy:Nodes:Spread", 0, false, 1},
        {"Generation:Phyllotaxy:Nodes:Limit", 1000, true, FLT_MAX},
        {"Generation:Interval:Frequency", 2, false, FLT_MAX},
        {"Generation:Interval:Count", 3, true, FLT_MAX},
        {"Generation:Interval:Limit", 1000, true, FLT_MAX},
        {"Generation:Bifurcation:Threshold", 0.5f, false, FLT_MAX},
        {"Generation:Bifurcation:Spacing", 0.1f, false, 1},
        {"Generation:Flood:Absolute", 1, true, FLT_MAX},
        {"Generation:Parent:+ Relative", 0, false, FLT_MAX},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        CSplineProperty* p = Curve(pGenerator, c.pszName);
        ASSERT_NE(nullptr, p);
        EXPECT_FLOAT_EQ(c.fValue, p->m_fValue);
        // Zero variance by default is what lets the other tests expect exact counts and positions.
        EXPECT_EQ(0.0f, p->m_fVariance);
        EXPECT_EQ(c.bInteger, p->m_bInteger);
        EXPECT_EQ(c.fMax, p->m_fValueMax);
    }
    const struct
    {
        const char* pszName;
        int nValue;
    } aIntegers[] = {{"Generation:Absolute:Align style", 1}, {"Generation:Proportional Steps:Align style", 0},
                     {"Generation:Phyllotaxy:Arrangement:Style", 0}, {"Generation:Interval:Align style", 1},
                     {"Generation:Interval:Balance", 0}, {"Generation:Interval:Align", 1}};
    // Switches such as Balance and Align are read through GetInt as well, with 0 for off and 1 for
    // on.
    for (const auto& c : aIntegers)
        EXPECT_EQ(c.nValue, pGenerator->FindProperty(c.pszName)->GetInt()) << c.pszName;

    // Children per node is offered for the whorled arrangement only.
    SetInt(pGenerator, "Generation:Mode", 5);
    // The pointer is kept across both style changes, so the checks see the enabled state of the
    // same property follow the Style setting.
    LumProperty* pChildren = pGenerator->FindProperty("Generation:Phyllotaxy:Arrangement:Children per node");
    SetInt(pGenerator, "Generation:Phyllotaxy:Arrangement:Style", 5);
    EXPECT_TRUE(pChildren->IsEnabled());
    SetInt(pGenerator, "Generation:Phyllotaxy:Arrangement:Style", 3);
    EXPECT_FALSE(pChildren->IsEnabled());
}

TEST_F(GenerationModesTest, SameRecordsOnEveryRunAndThreadCount)
{
    for (int nMode : {1, 2, 3, 4, 5, 6, 7, 8, 9})
    {
        SCOPED_TRACE(nMode);
        CGenerator* pGenerator = ModeGenerator(nMode);
        // Variance makes the streams matter.
        for (const char* pszName : {"Generation:Proportional:Number", "Generation:Absolute Steps:Steps",
                                    "Generation:Phyllotaxy:Nodes:Spread", "Generation:Interval:Spread",
                                    "Generation:Flood:Absolute", "Generation:Parent:Absolute"})
        {
            CSplineProperty* p = Curve(pGenerator, pszName);
            p->m_fVariance = 0.5f;
            p->m_fValue += 2.0f;
            p->OnEdited();
        }
        // The loop above has raised both spreads by 2, beyond their maximum of 1, so they are set
        // to a valid 0.5 here.
        SetCurveValue(pGenerator, "Generation:Interval:Spread", 0.5f);
        SetCurveValue(pGenerator, "Generation:Phyllotaxy:Nodes:Spread", 0.5f);
        pGenerator->Refresh();
        std::vector<CShapedParent*> vParents;
        for (int i = 0; i < 48; ++i)
        {
            // Lengths run from 4 to 10 and repeat after seven parents, so parents of equal length
            // are told apart by their seed index alone.
            CShapedParent* pParent = Shaped(4.0f + static_cast<float>(i % 7));
            pParent->m_vForks = {{0.2f, 0.1f}, {0.5f, 0.4f}, {0.9f, 0.8f}};
            pParent->m_vBends = {{0.0f, 0.0f}, {0.5f, 20.0f}, {1.0f, 0.0f}};
            vParents.push_back(pParent);
        }
        // Places all the parents with the given number of threads. The generator is shared by the
        // threads, so placement must not leave anything in it that depends on their order.
        const auto Run = [&](int nThreads) {
            // Sized before the loop so that each pass writes only its own element. No lock is
            // needed, and the results stay in parent order although the dynamic schedule hands out
            // the passes in varying order.
            std::vector<std::vector<SChildPlacement>> vAll(vParents.size());
            omp_set_num_threads(nThreads);
#pragma omp parallel for schedule(dynamic)
            for (int i = 0; i < static_cast<int>(vParents.size()); ++i)
                vAll[static_cast<size_t>(i)] = Place(pGenerator, vParents[static_cast<size_t>(i)], nullptr,
                                                     static_cast<uint32_t>(i) * 31u);
            return vAll;
        };
        // The single-threaded run is repeated after the parallel one to show that neither earlier
        // run left state behind in the generator or the parents.
        const auto vOne = Run(1);
        const auto vMany = Run(4);
        const auto vAgain = Run(1);
        size_t nRecords = 0;
        for (size_t i = 0; i < vOne.size(); ++i)
        {
            // The sizes must match before the records are compared, as the inner loop uses one
            // index for all three runs.
            ASSERT_EQ(vOne[i].size(), vMany[i].size());
            ASSERT_EQ(vOne[i].size(), vAgain[i].size());
            for (size_t j = 0; j < vOne[i].size(); ++j)
            {
                EXPECT_TRUE(SameRecord(vOne[i][j], vMany[i][j]));
                EXPECT_TRUE(SameRecord(vOne[i][j], vAgain[i][j]));
            }
            nRecords += vOne[i].size();
        }
        // Without this a mode that places nothing would pass, since empty lists are equal.
        EXPECT_GT(nRecords, 0u);
    }
}

} // namespace
