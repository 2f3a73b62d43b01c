/*
 * Places rings of children at steps along a parent, with one shared routine serving both step
 * modes. The two constructors differ in the property prefix, the last part of the spread name and
 * the flag that scales the step count by the parent's length. RegisterProperties has to run before
 * SetDefaults, since null properties are passed over. FillPlacements opens the random streams,
 * reads the range, settles the number of steps, appends records step by step and ends with a
 * pruning pass. Its streams are read in a fixed sequence, so reordering the reads changes what a
 * given seed produces.
 */
#include "dadedor/generation/GenAlgSteps.h"

#include <algorithm>
#include <cfloat>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/PlacementMath.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumSaturate.h"

using PlacementMath::CurveAt;
using PlacementMath::AskedCount;
using PlacementMath::Trunc;

CGenAlgStepsBase::CGenAlgStepsBase(CGenerator* pGenerator, const char* pszPrefix, const char* pszSpreadName,
                                   bool bProportional)
    : CGenerationAlgorithm(pGenerator), m_pszPrefix(pszPrefix), m_pszSpreadName(pszSpreadName),
      m_bProportional(bProportional)
{
}

CGenAlgProportionalSteps::CGenAlgProportionalSteps(CGenerator* pGenerator)
    : CGenAlgStepsBase(pGenerator, "Generation:Proportional Steps", "Offset", true)
{
}

CGenAlgAbsoluteSteps::CGenAlgAbsoluteSteps(CGenerator* pGenerator)
    : CGenAlgStepsBase(pGenerator, "Generation:Absolute Steps", "Spread", false)
{
}

void CGenAlgStepsBase::RegisterProperties()
{
    m_pSteps = CreateCurve(JoinedName(m_pszPrefix, ":Steps"), std::string());
    m_pPerStepNumber = CreateCurve(JoinedName(m_pszPrefix, ":Per Step:Number"), std::string());
    // Only this name varies beyond the prefix: "Offset" gives "Generation:Proportional Steps:Per
    // Step:Offset", "Spread" gives "Generation:Absolute Steps:Per Step:Spread".
    m_pPerStepSpread = CreateCurve(JoinedName(m_pszPrefix, ":Per Step:", m_pszSpreadName), std::string());
    m_pPerStepRoll = CreateCurve(JoinedName(m_pszPrefix, ":Per Step:Roll"), std::string());
    m_pJumble = CreateCurve(JoinedName(m_pszPrefix, ":Jumble"), std::string());
    m_pSweep = CreateCurve(JoinedName(m_pszPrefix, ":Sweep"), std::string());
    m_pRoll = CreateCurve(JoinedName(m_pszPrefix, ":Roll"), std::string());
    m_pAlignStyle = CreateInteger(JoinedName(m_pszPrefix, ":Align style"), std::string(), {"Individual", "Group"});
    m_pAlign = CreateBoolean(JoinedName(m_pszPrefix, ":Align"), std::string());
}

void CGenAlgStepsBase::SetDefaults()
{
    // Both counts start as the whole number 1 and cannot go below 0. Steps alone gets the
    // distribution curve, because FillPlacements spreads positions through that property only.
    SCurveDefaults count;
    count.m_fValue = 1.0f;
    count.m_bVariance = true;
    count.m_bInteger = true;
    count.m_bParentCurves = true;
    count.m_bProfile = true;
    count.m_bClampOutput = true;
    count.m_bRangeFromZero = true;
    SCurveDefaults steps = count;
    steps.m_bDistribution = true;
    ApplyCurveDefaults(m_pSteps, steps);
    ApplyCurveDefaults(m_pPerStepNumber, count);

    SCurveDefaults spread;
    spread.m_bVariance = true;
    spread.m_bParentCurves = true;
    spread.m_bProfile = true;
    spread.m_bClampOutput = true;
    spread.m_bRangeFromZero = true;
    ApplyCurveDefaults(m_pPerStepSpread, spread);
    // Unlike the spread, the roll per step may be negative, so successive rings can turn either
    // way.
    SCurveDefaults stepRoll = spread;
    stepRoll.m_bRangeFromZero = false;
    ApplyCurveDefaults(m_pPerStepRoll, stepRoll);

    ApplyOrientationDefaults(m_pJumble, m_pSweep, m_pRoll);

    if (m_pAlignStyle != nullptr)
        m_pAlignStyle->SetInt(ALIGN_INDIVIDUAL);
    if (m_pAlign != nullptr)
        m_pAlign->SetBool(true);
}

void CGenAlgStepsBase::ClearAlignment()
{
    if (m_pAlign != nullptr)
        m_pAlign->SetBool(false);
}

// Takes one whole step away and stops at 0; the mode argument plays no part.
void CGenAlgStepsBase::DecreaseAmount(int)
{
    StepAmount(m_pSteps, true, false, false);
}

void CGenAlgStepsBase::IncreaseAmount(int)
{
    StepAmount(m_pSteps, true, true, false);
}

// Returns true when there is nothing to place or a child budget test fails, and false once all
// steps have been worked through, even if none of them yielded a child.
bool CGenAlgStepsBase::FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
                                      CNode* pParent, float* pfFirst, float* pfLast)
{
    SPlacementStart start;
    float fFirst = 0.0f;
    float fLast = 0.0f;
    if (!BeginPlacementInRange(uiSeedIndex, vRecords, fLength, pParent, start, fFirst, fLast, pfFirst, pfLast))
        return true;
    const size_t nStart = start.m_nStart;
    SStreams& streams = start.m_streams;
    const CGenerator& g = *m_pGenerator;
    int nSplits = 1;
    float fSplitPosition = 1.0f;
    AttachOf(*pParent).GetDefaultCountAndScale(*pParent, nSplits, fSplitPosition);

    double dSteps = 0.0;
    if (m_bProportional)
    {
        // The added half turns a later cut to a whole number into rounding: 4 steps at a ratio of
        // 1.4 ask for 5.6 + 0.5 = 6.1.
        const float fRatio = DensityRatio(pParent);
        dSteps = AskedCount(g.EvaluateNodeValue(pParent, m_pSteps, &streams.m_uMain, 0.0f) * fRatio + 0.5f);
    }
    else
    {
        dSteps = AskedCount(g.EvaluateNodeValue(pParent, m_pSteps, &streams.m_uMain, 0.0f));
    }

    const float fSpread = g.EvaluateNodeValue(pParent, m_pPerStepSpread, &streams.m_uMain, 0.0f);
    const float P = g.EvaluateNodeValue(pParent, m_pPerStepNumber, &streams.m_uMain, 0.0f);
    const bool bAlign = g.ReadBool(m_pAlign);
    const int nAlignStyle = g.ReadInt(m_pAlignStyle);
    // Group alignment takes a single roll at position 0 of the parent and reuses it for all steps;
    // individual alignment computes one at each step's own position further down.
    const float fGroupRoll = nAlignStyle == ALIGN_GROUP ? AlignmentRoll(0.0f, pParent) : 0.0f;

    // The step positions are the boundaries of n - 1 equal parts: the first step at the start
    // of the range, the last at its end, a single one at the start.
    if (!m_pGenerator->FitsChildBudget(dSteps, pParent))
        return true;
    // The conversion follows the budget test, so an oversized request is turned away while still a
    // double, before it sizes the position list.
    const int n = Trunc(dSteps);
    std::vector<float> vSteps;
    if (n > 0 && m_pSteps != nullptr)
        m_pSteps->DistributePositions(static_cast<uint32_t>(n - 1), vSteps, nullptr, false);
    // A missing Steps property leaves the list empty, and then no step is placed. The size test
    // also lets the loop index the list by step number.
    if (n > 0 && vSteps.size() >= static_cast<size_t>(n))
    {
        // The step roll reads its own stream, so variance on it does not shift the draws behind
        // positions and angles.
        const float fStepRollValue = g.EvaluateNodeValue(pParent, m_pPerStepRoll, &streams.m_uStepRoll, 0.0f);
        SChildPlacement record;
        record.m_pGenerator = m_pGenerator;
        for (int i = 0; i < n; ++i)
        {
            // m is a fraction of the First to Last range and fStepPosition the place on the
            // parent: with a range of 0.2 to 0.8, m = 0.5 gives 0.5.
            const float m = vSteps[static_cast<size_t>(i)];
            const float fStepPosition = (fLast - fFirst) * m + fFirst;
            double dK = AskedCount(CurveAt(m_pPerStepNumber, m) * P);
            // Steps beyond the split position of a parent with two or more splits get twice the
            // children.
            const bool bDoubled = nSplits >= 2 && fSplitPosition < fStepPosition;
            if (bDoubled)
                dK *= 2.0;
            const int e = GetFrequencyEditOffset(pParent);
            // Roll, jumble and sweep are read again for each step, and before the test for an
            // empty step, so skipped steps still make these reads.
            const float R = g.EvaluateNodeValue(pParent, m_pRoll, &streams.m_uMain, 0.0f);
            const float J = g.EvaluateNodeValue(pParent, m_pJumble, &streams.m_uMain, 0.0f);
            const float S = g.EvaluateNodeValue(pParent, m_pSweep, &streams.m_uMain, 0.0f);
            const float t = n == 1 ? 1.0f : static_cast<float>(i) / static_cast<float>(n - 1);
            const float B = CurveAt(m_pPerStepRoll, t);
            // The edit offset goes to each step in full and after doubling: 3 children doubled to
            // 6 with an offset of -2 leave 4.
            dK += e;
            if (dK <= 0.0)
                continue;
            // Counts the records this call has added so far plus the coming step, leaving out
            // records that were in the vector before.
            if (!m_pGenerator->FitsChildBudget(static_cast<double>(vRecords.size() - nStart) + dK, pParent))
                return true;
            const int k = Trunc(dK);
            float a = 0.0f;
            if (bAlign)
                a = nAlignStyle == ALIGN_GROUP ? fGroupRoll : AlignmentRoll(fStepPosition, pParent);
            // Angles are fractions of a turn. The per-step roll builds up with the step index:
            // 0.25 with a curve value of 1 turns the third step (i = 2) by 0.5.
            const float fTheta = R + B * static_cast<float>(i) * fStepRollValue + CurveAt(m_pRoll, t);
            // Jumble has no profile curve by default, and so no effect until it gets one.
            const float J2 = CurveAt(m_pJumble, t) * J;
            const float S2 = CurveAt(m_pSweep, t) * S;
            const float f = 1.0f / static_cast<float>(k);
            const float fSpreadCurve = CurveAt(m_pPerStepSpread, m);

            const size_t nStepStart = vRecords.size();
            float fMin = FLT_MAX;
            float fMax = -FLT_MAX;
            for (int j = 0; j < k; ++j)
            {
                const float u1 = DrawRandom(streams.m_uMain);
                // The spread enters twice, so with a curve value of 1 a spread of 0.2 moves a
                // child by at most 0.02 for draws between 0 and 1.
                const float r = m + (fSpread * u1 - fSpread / 2.0f) * fSpreadCurve * fSpread;
                record.m_fRelativePercent = r;
                // The relative position may leave 0 to 1 through the spread; only the absolute one
                // is clamped.
                record.m_fAbsolutePercent = std::clamp(r * (fLast - fFirst) + fFirst, 0.0f, 1.0f);
                const float u2 = DrawRandom(streams.m_uMain);
                // Four children with a sweep of 1 and no jumble get 0, 0.25, 0.5 and 0.75. The
                // second number is drawn even without jumble, so turning jumble on keeps the rest
                // of the main stream in place.
                record.m_fAnglePercent = ((2.0f * J2 * u2 - J2) * 0.5f + static_cast<float>(j) * f) * S2;
                fMin = std::min(fMin, record.m_fAnglePercent);
                fMax = std::max(fMax, record.m_fAnglePercent);
                // Has to follow the position and angle, which it reads; the angle it sees is the
                // one before centering and rolling.
                ApplySizeAndSink(record, pParent, streams);
                vRecords.push_back(record);
            }
            // Centering makes the roll the middle of the ring: 0 to 0.75 becomes -0.375 to 0.375
            // before fTheta and the alignment are added.
            const float fCenter = (fMin + fMax) * 0.5f;
            for (size_t r = nStepStart; r < vRecords.size(); ++r)
            {
                vRecords[r].m_fAnglePercent = vRecords[r].m_fAnglePercent - fCenter + fTheta + a;
                // Moving every other child back by one share makes the angles coincide in pairs:
                // four children at a sweep of 1 without jumble land at -0.625, -0.125, -0.125 and
                // 0.375, and the outer two differ by a whole turn.
                if (bDoubled && r % 2 == 0)
                    vRecords[r].m_fAnglePercent -= f;
            }
        }
    }
    // Runs after all steps, so pruning draws come last in the main stream, and starts at nStart to
    // leave earlier records alone.
    CullByProbability(vRecords, nStart, vRecords.size(), streams.m_uMain, pParent);
    return false;
}
