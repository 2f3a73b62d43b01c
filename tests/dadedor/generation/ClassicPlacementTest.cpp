// Classic generation: the records of one parent worked out from the random table by hand, the
// count rules of both styles, splits and steps, and records that do not depend on the run or
// the thread count.
#include <omp.h>

#include <cmath>
#include <cstring>

#include "dadedor/generation/GenAlgClassic.h"
#include "tests/dadedor/generation/GenerationTestKinds.h"

namespace {

constexpr uint32_t kSeed = 100;
constexpr uint32_t kSeedIndex = 7;

class ClassicPlacementTest : public GenerationTest
{
protected:
    CGenerator* ClassicGenerator(float fFrequency)
    {
        CGenerator* pGenerator = Generator();
        SetInt(pGenerator, "Random Seeds:Generation", static_cast<int>(kSeed));
        SetCurveValue(pGenerator, "Generation:Frequency", fFrequency);
        return pGenerator;
    }
    static size_t Place(CGenerator* pGenerator, CNode* pParent, std::vector<SChildPlacement>& vRecords,
                        uint32_t uiSeedIndex = kSeedIndex)
    {
        pGenerator->PlaceChildren(uiSeedIndex, vRecords, pParent->GetLength(), pParent, false);
        return vRecords.size();
    }
    static int Live(const std::vector<SChildPlacement>& v)
    {
        int n = 0;
        for (const SChildPlacement& p : v)
            n += p.IsRemoved() ? 0 : 1;
        return n;
    }
};

// The record of child i by the rules, straight from the table: the main stream of the
// algorithm starts at g + s and spends three draws on Frequency, First and Last, three on
// Offset, Roll and Sweep, then three per child (position pick, base angle, jitter); the
// generator's own stream starts at g + s too, spends one knock-out draw per record and then
// three per record (seed, rotation, position).
TEST_F(ClassicPlacementTest, ThreeChildrenOfOneParentFollowTheTable)
{
    CGenerator* pGenerator = ClassicGenerator(3.0f);
    CGenTestNode* pParent = Parent(10.0f);
    std::vector<SChildPlacement> v;
    ASSERT_EQ(Place(pGenerator, pParent, v), 3u);
    const uint32_t uiStart = kSeed + kSeedIndex;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const SChildPlacement& p = v[static_cast<size_t>(i)];
        const float fPick = RandomTable[uiStart + 6 + 3 * i + 1];
        EXPECT_NEAR(p.m_fRelativePercent, fPick, 1.5f / 999.0f);
        EXPECT_EQ(Bits(p.m_fAbsolutePercent), Bits(p.m_fRelativePercent));
        EXPECT_EQ(Bits(p.m_fAnglePercent), Bits(static_cast<float>(i) * (1.0f / 3.0f)));
        const double dSeed = static_cast<double>(RandomTable[uiStart + 3 + 3 * i + 1]) * 2147483648.0;
        EXPECT_EQ(p.m_nSeed, static_cast<int32_t>(dSeed));
        EXPECT_EQ(p.m_nOrdinal, i);
        EXPECT_EQ(p.m_fSizeScalar, 1.0f);
        EXPECT_EQ(p.m_fSink, 0.0f);
        EXPECT_EQ(p.m_nSide, 2);
        EXPECT_EQ(p.m_nAnchorSource, 0);
        EXPECT_EQ(p.m_nAnchorIndex, -1);
        EXPECT_EQ(p.m_pGenerator, pGenerator);
        EXPECT_EQ(p.m_uFlags, 0);
    }
}

// Offset jitters each angle by (2 O u2 - O) / 2 around its base, sweep scales the result and
// roll is added afterwards.
TEST_F(ClassicPlacementTest, OffsetSweepAndRollShapeTheAngles)
{
    CGenerator* pGenerator = ClassicGenerator(2.0f);
    SetCurveValue(pGenerator, "Generation:Orientation:Offset", 0.2f);
    SetCurveValue(pGenerator, "Generation:Orientation:Sweep", 0.5f);
    SetCurveValue(pGenerator, "Generation:Orientation:Roll", 0.125f);
    std::vector<SChildPlacement> v;
    ASSERT_EQ(Place(pGenerator, Parent(), v), 2u);
    const uint32_t uiStart = kSeed + kSeedIndex;
    for (int i = 0; i < 2; ++i)
    {
        const float u2 = RandomTable[uiStart + 6 + 3 * i + 3];
        const float fExpected = ((2.0f * 0.2f * u2 - 0.2f) * 0.5f + static_cast<float>(i) * 0.5f) * 0.5f + 0.125f;
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)].m_fAnglePercent, fExpected) << i;
    }
}

struct SCountCase
{
    const char* m_pszName;
    int m_nStyle;
    float m_fFrequency;
    float m_fLength;
    int m_nSplits;
    float m_fSplitPosition;
    int m_nEdit;
    int m_nExpected;
};

TEST_F(ClassicPlacementTest, CountsByStyleSplitAndEdit)
{
    const SCountCase cases[] = {
        {"absolute", CGenAlgClassic::STYLE_ABSOLUTE, 3.0f, 10.0f, 1, 1.0f, 0, 3},
        {"absolute ignores length", CGenAlgClassic::STYLE_ABSOLUTE, 3.0f, 400.0f, 1, 1.0f, 0, 3},
        {"relative", CGenAlgClassic::STYLE_RELATIVE, 1.0f, 200.0f, 1, 1.0f, 0, 5},
        {"relative twice as long", CGenAlgClassic::STYLE_RELATIVE, 1.0f, 400.0f, 1, 1.0f, 0, 10},
        {"edit adds", CGenAlgClassic::STYLE_ABSOLUTE, 3.0f, 10.0f, 1, 1.0f, 2, 5},
        {"edit below zero gives none", CGenAlgClassic::STYLE_ABSOLUTE, 3.0f, 10.0f, 1, 1.0f, -5, 0},
        {"split doubles past the fork", CGenAlgClassic::STYLE_ABSOLUTE, 3.0f, 10.0f, 2, 0.5f, 0, 5},
        {"split at the tip", CGenAlgClassic::STYLE_ABSOLUTE, 4.0f, 10.0f, 2, 1.0f, 0, 4},
        {"zero length", CGenAlgClassic::STYLE_ABSOLUTE, 3.0f, 0.0f, 1, 1.0f, 0, 0},
    };
    for (const SCountCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        CGenerator* pGenerator = ClassicGenerator(c.m_fFrequency);
        SetInt(pGenerator, "Generation:Style", c.m_nStyle);
        CGenTestNode* pParent = Parent(c.m_fLength);
        pParent->m_nSplits = c.m_nSplits;
        pParent->m_fSplitPosition = c.m_fSplitPosition;
        if (c.m_nEdit != 0)
            pParent->SetChildCountEdit(c.m_nEdit);
        std::vector<SChildPlacement> v;
        Place(pGenerator, pParent, v);
        EXPECT_EQ(static_cast<int>(v.size()), c.m_nExpected);
    }
}

// With a split the count grows while the angle step stays 1 / count: the balanced angles run
// past one turn.
TEST_F(ClassicPlacementTest, SplitKeepsTheAngleStep)
{
    CGenerator* pGenerator = ClassicGenerator(3.0f);
    CGenTestNode* pParent = Parent();
    pParent->m_nSplits = 2;
    pParent->m_fSplitPosition = 0.5f;
    std::vector<SChildPlacement> v;
    ASSERT_EQ(Place(pGenerator, pParent, v), 5u);
    EXPECT_FLOAT_EQ(v[4].m_fAnglePercent, 4.0f / 3.0f);
}

// A zero amount stops the algorithm early: the generator reports it.
TEST_F(ClassicPlacementTest, ZeroLengthReportsAnEarlyStop)
{
    CGenerator* pGenerator = ClassicGenerator(3.0f);
    std::vector<SChildPlacement> v;
    EXPECT_TRUE(pGenerator->PlaceChildren(kSeedIndex, v, 0.0f, Parent(0.0f), false));
    EXPECT_TRUE(v.empty());
    EXPECT_FALSE(pGenerator->PlaceChildren(kSeedIndex, v, 10.0f, Parent(10.0f), false));
}

struct SStepCase
{
    const char* m_pszName;
    int m_nStyle;
    float m_fFrequency;
    float m_fSteps;
    bool m_bPerStep;
    bool m_bSteps;
    int m_nEdit;
    float m_fLength;
    int m_nExpected;
};

TEST_F(ClassicPlacementTest, StepCounts)
{
    const SStepCase cases[] = {
        // Total 4 shared by two steps.
        {"absolute total", CGenAlgClassic::STYLE_ABSOLUTE, 4.0f, 2.0f, false, true, 0, 10.0f, 4},
        // The edit counts twice in the total.
        {"edit twice", CGenAlgClassic::STYLE_ABSOLUTE, 4.0f, 2.0f, false, true, 1, 10.0f, 6},
        // Per step: each step takes trunc(curve x F) plus the edit.
        {"per step", CGenAlgClassic::STYLE_ABSOLUTE, 3.0f, 2.0f, true, true, 0, 10.0f, 6},
        {"per step edit", CGenAlgClassic::STYLE_ABSOLUTE, 3.0f, 2.0f, true, true, 1, 10.0f, 8},
        // Steps off and no count in the relative style: the step mode still runs.
        {"relative fallback", CGenAlgClassic::STYLE_RELATIVE, 6.0f, 10.0f, false, false, 0, 5.0f, 1},
        {"no steps", CGenAlgClassic::STYLE_ABSOLUTE, 4.0f, 0.0f, false, true, 0, 10.0f, 0},
    };
    for (const SStepCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        CGenerator* pGenerator = ClassicGenerator(c.m_fFrequency);
        SetInt(pGenerator, "Generation:Style", c.m_nStyle);
        SetBool(pGenerator, "Generation:Steps:Enabled", c.m_bSteps);
        SetBool(pGenerator, "Generation:Steps:Per step frequency", c.m_bPerStep);
        SetCurveValue(pGenerator, "Generation:Steps:Number", c.m_fSteps);
        CGenTestNode* pParent = Parent(c.m_fLength);
        if (c.m_nEdit != 0)
            pParent->SetChildCountEdit(c.m_nEdit);
        std::vector<SChildPlacement> v;
        Place(pGenerator, pParent, v);
        EXPECT_EQ(static_cast<int>(v.size()), c.m_nExpected);
    }
}

// Steps place their children around the step's middle; balanced angles start at the step's
// roll for each step.
TEST_F(ClassicPlacementTest, StepsSitAtTheirMiddles)
{
    CGenerator* pGenerator = ClassicGenerator(4.0f);
    SetBool(pGenerator, "Generation:Steps:Enabled", true);
    SetCurveValue(pGenerator, "Generation:Steps:Number", 2.0f);
    std::vector<SChildPlacement> v;
    ASSERT_EQ(Place(pGenerator, Parent(), v), 4u);
    EXPECT_NEAR(v[0].m_fRelativePercent, 0.25f, 0.002f);
    EXPECT_NEAR(v[1].m_fRelativePercent, 0.25f, 0.002f);
    EXPECT_NEAR(v[2].m_fRelativePercent, 0.75f, 0.002f);
    EXPECT_NEAR(v[3].m_fRelativePercent, 0.75f, 0.002f);
    EXPECT_FLOAT_EQ(v[0].m_fAnglePercent, 0.0f);
    EXPECT_FLOAT_EQ(v[1].m_fAnglePercent, 0.5f);
    EXPECT_FLOAT_EQ(v[2].m_fAnglePercent, 0.0f);
}

// Balanced or not, the base draw happens: the positions of the children stay the same.
TEST_F(ClassicPlacementTest, BalancedOffKeepsTheRandomSequence)
{
    CGenerator* pGenerator = ClassicGenerator(4.0f);
    std::vector<SChildPlacement> vOn;
    Place(pGenerator, Parent(), vOn);
    SetBool(pGenerator, "Generation:Orientation:Balanced", false);
    std::vector<SChildPlacement> vOff;
    Place(pGenerator, Parent(), vOff);
    ASSERT_EQ(vOn.size(), vOff.size());
    const uint32_t uiStart = kSeed + kSeedIndex;
    for (size_t i = 0; i < vOn.size(); ++i)
    {
        EXPECT_EQ(Bits(vOn[i].m_fRelativePercent), Bits(vOff[i].m_fRelativePercent));
        EXPECT_EQ(vOn[i].m_nSeed, vOff[i].m_nSeed);
        EXPECT_EQ(Bits(vOff[i].m_fAnglePercent), Bits(RandomTable[uiStart + 6 + 3 * i + 2])) << i;
    }
}

// "Centered align" centres the batch on zero before the roll.
TEST_F(ClassicPlacementTest, CenteredAlignCentresTheBatch)
{
    CGenerator* pGenerator = ClassicGenerator(3.0f);
    SetInt(pGenerator, "Generation:Orientation:Alignment", CGenAlgClassic::ALIGN_CENTERED);
    std::vector<SChildPlacement> v;
    ASSERT_EQ(Place(pGenerator, Parent(), v), 3u);
    // Angles 0, 1/3, 2/3 centred on 1/3, then the alignment roll of an upright parent.
    EXPECT_FLOAT_EQ(v[1].m_fAnglePercent - v[0].m_fAnglePercent, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(v[0].m_fAnglePercent + v[2].m_fAnglePercent, 2.0f * v[1].m_fAnglePercent);
}

// Pruning at 1 everywhere removes nothing; at 0 everything.
TEST_F(ClassicPlacementTest, PruningCurveRemovesByDraw)
{
    CGenerator* pGenerator = ClassicGenerator(20.0f);
    std::vector<SChildPlacement> v;
    Place(pGenerator, Parent(), v);
    EXPECT_EQ(Live(v), 20);
    Curve(pGenerator, "Generation:Pruning")->m_vecParentCurves[0].SetPreset(2);
    v.clear();
    Place(pGenerator, Parent(), v);
    EXPECT_EQ(v.size(), 20u);
    EXPECT_EQ(Live(v), 0);
}

// Many parents placed in parallel give byte-identical records with 1 and 8 threads and on a
// second run.
TEST_F(ClassicPlacementTest, RecordsDoNotDependOnThreadsOrRuns)
{
    CGenerator* pGenerator = ClassicGenerator(6.0f);
    SetCurveValue(pGenerator, "Generation:Orientation:Offset", 0.3f);
    Curve(pGenerator, "Generation:Size scalar")->m_fVariance = 0.2f;
    Curve(pGenerator, "Generation:Shared:Rotation")->m_fVariance = 0.1f;
    pGenerator->Refresh();
    const int nParents = 400;
    std::vector<CGenTestNode*> vParents;
    for (int i = 0; i < nParents; ++i)
    {
        vParents.push_back(Parent(5.0f + static_cast<float>(i % 7)));
        vParents.back()->SetSeedId(static_cast<uint32_t>(i));
    }
    const auto Run = [&](int nThreads) {
        omp_set_num_threads(nThreads);
        std::vector<std::vector<SChildPlacement>> vAll(nParents);
#pragma omp parallel for schedule(dynamic, 3)
        for (int i = 0; i < nParents; ++i)
            pGenerator->PlaceChildren(static_cast<uint32_t>(i) * 31u, vAll[static_cast<size_t>(i)],
                                      vParents[static_cast<size_t>(i)]->GetLength(), vParents[static_cast<size_t>(i)],
                                      false);
        return vAll;
    };
    const auto vOne = Run(1);
    const auto vMany = Run(8);
    const auto vAgain = Run(1);
    for (int i = 0; i < nParents; ++i)
    {
        const auto& a = vOne[static_cast<size_t>(i)];
        const auto& b = vMany[static_cast<size_t>(i)];
        const auto& c = vAgain[static_cast<size_t>(i)];
        ASSERT_EQ(a.size(), b.size());
        ASSERT_EQ(a.size(), c.size());
        for (size_t k = 0; k < a.size(); ++k)
        {
            EXPECT_TRUE(SameRecord(a[k], b[k])) << i << " " << k;
            EXPECT_TRUE(SameRecord(a[k], c[k])) << i << " " << k;
        }
    }
}

} // namespace
