/*
 * Places the children of a parent branch from a wanted count, either scattered over the whole
 * range or gathered in steps along it. FillPlacements opens the random streams, turns Frequency,
 * length and the edit offset into a count, checks it against the child budget and passes it to
 * PlacePlain or PlaceSteps, which append their records; the new records are then culled by
 * probability. Nearly all draws share one main stream, so their order is part of the result: a
 * moved read or draw can change the tree that a seed gives. OnPropertiesChanged keeps the
 * properties' own switches in line with the chosen style and step mode.
 */
#include "dadedor/generation/GenAlgClassic.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ParentCurveRead.h"
#include "dadedor/generation/PlacementMath.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumSaturate.h"

namespace {

float Clamp01(float f)
{
    return std::clamp(f, 0.0f, 1.0f);
}

// Integer part toward zero, as a C cast.
int Trunc(float f)
{
    return LumSaturateInt(f);
}

} // namespace

CGenAlgClassic::CGenAlgClassic(CGenerator* pGenerator) : CGenerationAlgorithm(pGenerator) {}

void CGenAlgClassic::RegisterProperties()
{
    m_pStyle = CreateInteger(LumSharedName{"Generation:Style"}, "Generation:Classic:Style", {"Absolute", "Relative"});
    m_pFrequency = CreateCurve(LumSharedName{"Generation:Frequency"}, "Generation:Classic:Frequency");
    m_pBalanced = CreateBoolean(LumSharedName{"Generation:Orientation:Balanced"},
                                "Generation:Classic:Orientation:Balanced");
    m_pAlignment = CreateInteger(LumSharedName{"Generation:Orientation:Alignment"},
                                 "Generation:Classic:Orientation:Alignment", {"None", "Align", "Centered align"});
    m_pOffset = CreateCurve(LumSharedName{"Generation:Orientation:Offset"}, "Generation:Classic:Orientation:Offset");
    m_pSweep = CreateCurve(LumSharedName{"Generation:Orientation:Sweep"}, "Generation:Classic:Orientation:Sweep");
    m_pRoll = CreateCurve(LumSharedName{"Generation:Orientation:Roll"}, "Generation:Classic:Orientation:Roll");
    m_pStepsEnabled = CreateBoolean(LumSharedName{"Generation:Steps:Enabled"}, "Generation:Classic:Steps:Enabled");
    m_pStepsNumber = CreateCurve(LumSharedName{"Generation:Steps:Number"}, "Generation:Classic:Steps:Number");
    m_pStepsSpread = CreateCurve(LumSharedName{"Generation:Steps:Spread"}, "Generation:Classic:Steps:Spread");
    m_pStepsRoll = CreateCurve(LumSharedName{"Generation:Steps:Roll"}, "Generation:Classic:Steps:Roll");
    m_pPerStepFrequency = CreateBoolean(LumSharedName{"Generation:Steps:Per step frequency"},
                                        "Generation:Classic:Steps:Per step frequency");
}

void CGenAlgClassic::SetDefaults()
{
    if (m_pStyle != nullptr)
        m_pStyle->SetInt(STYLE_ABSOLUTE);
    SCurveDefaults frequency;
    frequency.m_fValue = 1.0f;
    frequency.m_bVariance = true;
    frequency.m_bParentCurves = true;
    frequency.m_bProfile = true;
    frequency.m_bDistribution = true;
    frequency.m_bClampOutput = true;
    frequency.m_bRangeFromZero = true;
    ApplyCurveDefaults(m_pFrequency, frequency);
    if (m_pBalanced != nullptr)
        m_pBalanced->SetBool(true);
    if (m_pAlignment != nullptr)
        m_pAlignment->SetInt(ALIGN_NONE);
    SCurveDefaults orientation;
    orientation.m_bVariance = true;
    orientation.m_bParentCurves = true;
    orientation.m_bProfile = true;
    ApplyCurveDefaults(m_pOffset, orientation);
    // A copy, because the plain orientation defaults are also the base of the roll and step
    // properties below.
    SCurveDefaults sweep = orientation;
    sweep.m_fValue = 1.0f;
    ApplyCurveDefaults(m_pSweep, sweep);
    SCurveDefaults roll = orientation;
    roll.m_nProfilePreset = 2;
    ApplyCurveDefaults(m_pRoll, roll);
    if (m_pStepsEnabled != nullptr)
        m_pStepsEnabled->SetBool(false);
    SCurveDefaults number = orientation;
    number.m_fValue = 5.0f;
    number.m_bDistribution = true;
    number.m_bRangeFromZero = true;
    ApplyCurveDefaults(m_pStepsNumber, number);
    SCurveDefaults spread = orientation;
    spread.m_bClampOutput = true;
    spread.m_bRangeFromZero = true;
    ApplyCurveDefaults(m_pStepsSpread, spread);
    SCurveDefaults stepRoll = orientation;
    stepRoll.m_bClampOutput = true;
    ApplyCurveDefaults(m_pStepsRoll, stepRoll);
    if (m_pPerStepFrequency != nullptr)
        m_pPerStepFrequency->SetBool(false);
}

void CGenAlgClassic::OnPropertiesChanged()
{
    // The flags describe this call only, so they are cleared before the changes are looked at.
    // Every change of an own property marks the placement; only the steps switch marks the layout
    // as well.
    m_bNodesChanged = false;
    m_bPlacementChanged = false;
    m_bLayoutChanged = false;
    if (AnyOwnChanged())
    {
        m_bPlacementChanged = true;
        // In Absolute style both properties are counts, in Relative style they are amounts scaled
        // by the parent, so only the former are held to whole numbers. The comparison below keeps
        // OnEdited from being raised when the flag already fits.
        const bool bInteger = m_pStyle != nullptr && m_pStyle->GetInt() == STYLE_ABSOLUTE;
        for (CSplineProperty* p : {m_pFrequency, m_pStepsNumber})
        {
            if (p != nullptr && p->m_bInteger != bInteger)
            {
                p->m_bInteger = bInteger;
                p->OnEdited();
            }
        }
        if (m_pStepsEnabled != nullptr && m_pStepsEnabled->IsChanged())
            m_bLayoutChanged = true;
    }
    // From here on the work is done on each call, changed or not, so the enabled states follow the
    // current switches.
    const bool bSteps = m_pStepsEnabled != nullptr && m_pStepsEnabled->GetRawValue().m_ucBool != 0;
    const bool bPerStep = m_pPerStepFrequency != nullptr && m_pPerStepFrequency->GetRawValue().m_ucBool != 0;
    for (LumProperty* p : {static_cast<LumProperty*>(m_pStepsNumber), static_cast<LumProperty*>(m_pStepsSpread),
                           static_cast<LumProperty*>(m_pStepsRoll), m_pPerStepFrequency})
    {
        if (p != nullptr)
            p->SetEnabled(bSteps);
    }
    // With a frequency per step, PlaceSteps reads the Frequency curve as a height at each step
    // instead of spreading children along it, so its distribution curve is turned off.
    if (m_pFrequency != nullptr)
        m_pFrequency->m_bDistributionCurve = !(bSteps && bPerStep);
}

void CGenAlgClassic::ResetToCount(int nCount)
{
    // Has to come before the count is stored, since it sets Frequency back to 1.
    SetDefaults();
    if (m_pFrequency != nullptr)
    {
        m_pFrequency->m_fValue = static_cast<float>(nCount);
        m_pFrequency->OnEdited();
    }
    if (m_pStyle != nullptr)
        m_pStyle->SetInt(STYLE_ABSOLUTE);
    if (m_pStepsEnabled != nullptr)
        m_pStepsEnabled->SetBool(false);
}

void CGenAlgClassic::ClearAlignment()
{
    if (m_pAlignment != nullptr)
        m_pAlignment->SetInt(ALIGN_NONE);
}

void CGenAlgClassic::ChangeAmount(bool bIncrease)
{
    const bool bSteps = m_pStepsEnabled != nullptr && m_pStepsEnabled->GetRawValue().m_ucBool != 0;
    const bool bPerStep = m_pPerStepFrequency != nullptr && m_pPerStepFrequency->GetRawValue().m_ucBool != 0;
    // A missing Style property is treated as Absolute.
    const bool bCount = m_pStyle == nullptr || m_pStyle->GetInt() == STYLE_ABSOLUTE;
    // When each step has its own frequency, the amount commands change the number of steps;
    // otherwise they change Frequency.
    StepAmount(bSteps && bPerStep ? m_pStepsNumber : m_pFrequency, bCount, bIncrease, false);
}

void CGenAlgClassic::DecreaseAmount(int)
{
    ChangeAmount(false);
}

void CGenAlgClassic::IncreaseAmount(int)
{
    ChangeAmount(true);
}

// ---------------------------------------------------------------------------------------------
// Placement

bool CGenAlgClassic::FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
                                    CNode* pParent, float* pfFirst, float* pfLast)
{
    const size_t nStart = vRecords.size();
    const float fAmount = AmountFactor(fLength);
    // Written as a negated test so that a NaN amount also stops here.
    if (!(fAmount > 0.0f))
        return true;
    SStreams streams = OpenStreams(uiSeedIndex);
    const CGenerator& g = *m_pGenerator;

    const bool bSteps = g.ReadBool(m_pStepsEnabled);
    const int nStyle = g.ReadInt(m_pStyle);
    const float F = g.EvaluateNodeValue(pParent, m_pFrequency, &streams.m_uMain, 0.0f);
    const int e = GetFrequencyEditOffset(pParent);
    float fFirst = 0.0f;
    float fLast = 0.0f;
    EvaluateRange(pParent, streams, fFirst, fLast, pfFirst, pfLast);
    // Absolute takes F as the count, Relative scales it by the amount: an amount of 200 and F 2
    // ask for 200 * 2 * 0.025 = 10 children. An edit offset of -3 then leaves 7.
    const double dCount =
        PlacementMath::AskedCount(nStyle == STYLE_ABSOLUTE ? F : fAmount * F * 0.025f) + static_cast<double>(e);
    if (!m_pGenerator->FitsChildBudget(dCount, pParent))
        return true;
    // A negative edit offset can exceed the count, so the result is held at 0.
    int nCount = LumSaturateInt(dCount);
    if (nCount < 0)
        nCount = 0;
    int nSplits = 1;
    float fSplitPosition = 1.0f;
    AttachOf(*pParent).GetDefaultCountAndScale(*pParent, nSplits, fSplitPosition);

    if (!bSteps && nCount >= 1)
    {
        PlacePlain(vRecords, pParent, streams, nCount, nSplits, fSplitPosition, fFirst, fLast);
    }
    else if (PlaceSteps(vRecords, pParent, streams, fAmount, F, e, nCount, nSplits, fSplitPosition, fFirst, fLast))
    {
        // PlaceSteps answers true only from checks made before it appends its first record, so
        // there is nothing to cull on this path.
        return true;
    }
    CullByProbability(vRecords, nStart, vRecords.size(), streams.m_uMain, pParent);
    return false;
}

void CGenAlgClassic::PlacePlain(std::vector<SChildPlacement>& vRecords, CNode* pParent, SStreams& streams, int nCount,
                                int nSplits, float fSplitPosition, float fFirst, float fLast) const
{
    const CGenerator& g = *m_pGenerator;
    const bool bBalanced = g.ReadBool(m_pBalanced);
    const float O = g.EvaluateNodeValue(pParent, m_pOffset, &streams.m_uMain, 0.0f);
    const float R = g.EvaluateNodeValue(pParent, m_pRoll, &streams.m_uMain, 0.0f);
    const float S = g.EvaluateNodeValue(pParent, m_pSweep, &streams.m_uMain, 0.0f);
    const int nAlignment = g.ReadInt(m_pAlignment);

    // Taken before the splits raise nCount, so the balanced spacing stays that of the asked count.
    // With 4 children raised to 6, d stays 0.25 and child 4 lands a full turn on from child 0.
    const float d = 1.0f / static_cast<float>(nCount);
    const float fAlignRoll = nAlignment != ALIGN_NONE ? AlignmentRoll(0.0f, pParent) : 0.0f;
    LumVector2 state{0.0f, 0.0f};
    if (nSplits > 1)
    {
        // Adds children for the part of the parent beyond the split, once per extra split, rounded
        // to nearest. Two splits at 0.5 and 10 children give (1 * 0.5 + 1) * 10 + 0.5 = 15.5,
        // hence 15. The larger count needs its own budget check.
        nCount = Trunc((static_cast<float>(nSplits - 1) * (1.0f - fSplitPosition) + 1.0f) * static_cast<float>(nCount) +
                       0.5f);
        if (!m_pGenerator->FitsChildBudget(nCount, pParent))
            return;
    }

    SChildPlacement record;
    record.m_pGenerator = m_pGenerator;
    const size_t nFirstRecord = vRecords.size();
    // A negative count would turn into a huge size in the cast, hence the max.
    vRecords.reserve(nFirstRecord + static_cast<size_t>(std::max(nCount, 0)));
    float fMin = FLT_MAX;
    float fMax = -FLT_MAX;
    // The size and sink reads depend on the parent alone, so they are prepared once and reused for
    // all children.
    const CParentCurveRead size = SizeRead(pParent);
    const CParentCurveRead sink = SinkRead(pParent);
    for (int i = 0; i < nCount; ++i)
    {
        // The state is declared outside the loop because each pick continues from the previous
        // one. Without a Frequency property it stays at 0 and the children sit at fFirst.
        if (m_pFrequency != nullptr)
            m_pFrequency->RandomPick(streams.m_uMain, state, nullptr);
        const float r = state.x;
        record.m_fRelativePercent = r;
        record.m_fAbsolutePercent = Clamp01(r * (fLast - fFirst) + fFirst);
        // Drawn even when Balanced ignores it, so that switching Balanced does not shift the
        // numbers that later draws receive.
        const float u1 = DrawRandom(streams.m_uMain);
        const float fBase = bBalanced ? static_cast<float>(i) * d : u1;
        const float u2 = DrawRandom(streams.m_uMain);
        // For u2 from 0 to 1 the offset term runs from -O/2 to O/2. With O 0.2, u2 0.75, a base of
        // 0.25 and S 1, the angle is 0.05 + 0.25 = 0.3.
        record.m_fAnglePercent = ((2.0f * O * u2 - O) * 0.5f + fBase) * S;
        fMin = std::min(fMin, record.m_fAnglePercent);
        fMax = std::max(fMax, record.m_fAnglePercent);
        ApplySizeAndSink(record, size, sink, streams);
        vRecords.push_back(record);
    }
    // The middle of the angles in use is known only after the loop. Angles from 0 to 0.75 give
    // 0.375, and subtracting it spreads them evenly about 0 before the roll is added.
    const float fCenter = nAlignment == ALIGN_CENTERED && vRecords.size() > nFirstRecord ? (fMin + fMax) * 0.5f : 0.0f;
    for (size_t i = nFirstRecord; i < vRecords.size(); ++i)
    {
        vRecords[i].m_fAnglePercent -= fCenter;
        vRecords[i].m_fAnglePercent += fAlignRoll + R;
    }
}

bool CGenAlgClassic::PlaceSteps(std::vector<SChildPlacement>& vRecords, CNode* pParent, SStreams& streams,
                                float fAmount, float F, int e, int nCount, int nSplits, float fSplitPosition,
                                float fFirst, float fLast) const
{
    const CGenerator& g = *m_pGenerator;
    const int nStyle = g.ReadInt(m_pStyle);
    const bool bPerStep = g.ReadBool(m_pPerStepFrequency);
    const float N = g.EvaluateNodeValue(pParent, m_pStepsNumber, &streams.m_uMain, 0.0f);
    const double dSteps = PlacementMath::AskedCount(nStyle == STYLE_ABSOLUTE ? N : N * fAmount * 0.025f);
    const float fSpread = g.EvaluateNodeValue(pParent, m_pStepsSpread, &streams.m_uMain, 0.0f);
    // Less than one step is no refusal: the answer is false and no record is added.
    if (dSteps < 1.0 || m_pStepsNumber == nullptr)
        return false;
    if (!m_pGenerator->FitsChildBudget(dSteps, pParent))
        return true;
    const int n = Trunc(dSteps);
    std::vector<float> vBounds;
    m_pStepsNumber->DistributePositions(static_cast<uint32_t>(n), vBounds, nullptr, false);
    // Step j lies between bounds j and j + 1, so n steps need n + 1 bounds.
    if (vBounds.size() < static_cast<size_t>(n) + 1)
        return false;
    const bool bBalanced = g.ReadBool(m_pBalanced);
    const int nAlignment = g.ReadInt(m_pAlignment);
    // Has a stream of its own, so this read takes nothing from the main stream.
    const float fStepRollValue = g.EvaluateNodeValue(pParent, m_pStepsRoll, &streams.m_uStepRoll, 0.0f);

    const auto Mid = [&](int j) { return (vBounds[static_cast<size_t>(j)] + vBounds[static_cast<size_t>(j) + 1]) * 0.5f; };
    // A step counts as doubled when its middle, mapped into the parent's range, lies beyond the
    // split. With a range of 0.2 to 1 and a middle of 0.75 that is 0.8, which is past a split at
    // 0.6.
    const auto IsDoubled = [&](int j) { return nSplits >= 2 && fSplitPosition < (fLast - fFirst) * Mid(j) + fFirst; };

    // The child count of each step.
    std::vector<int> vCounts(static_cast<size_t>(n), 0);
    if (bPerStep)
    {
        for (int j = 0; j < n; ++j)
        {
            const float fLo = vBounds[static_cast<size_t>(j)];
            // The curve is read at the lower bound of the step and scaled by F. A height of 0.5
            // with F 6 gives 3, a doubled step makes it 6, and an edit offset of 1 makes it 7; the
            // offset applies to each step.
            int k = Trunc((m_pFrequency != nullptr ? m_pFrequency->Evaluate(fLo, nullptr, nullptr) : 0.0f) * F);
            if (IsDoubled(j))
                k = LumSaturateInt(2.0 * k);
            vCounts[static_cast<size_t>(j)] = LumSaturateInt(static_cast<double>(k) + e);
        }
    }
    else
    {
        const double dTotal = nStyle == STYLE_ABSOLUTE
                                  ? static_cast<double>(nCount) + e
                                  : static_cast<double>(n) * Trunc(F / N + 0.5f) + e;
        if (!m_pGenerator->FitsChildBudget(dTotal, pParent))
            return true;
        const int T = LumSaturateInt(dTotal);
        if (T < 1)
            return false;
        std::vector<float> vFrequencyBounds;
        if (m_pFrequency != nullptr)
            m_pFrequency->DistributePositions(static_cast<uint32_t>(n), vFrequencyBounds, nullptr, false);
        // Surplus bounds are dropped, while too few are an error that ends the placement below.
        if (vFrequencyBounds.size() > static_cast<size_t>(n) + 1)
            vFrequencyBounds.resize(static_cast<size_t>(n) + 1);
        if (vFrequencyBounds.size() != static_cast<size_t>(n) + 1)
        {
            LumSysApp::PrintMessage("<error>[INTERNAL ERROR - %s] Distribution of steps invalid, no children created "
                                    "[steps %d [%d], distribution %d].\n",
                                    g.GetName().c_str(), n, static_cast<int>(vBounds.size()),
                                    static_cast<int>(vFrequencyBounds.size()));
            return true;
        }
        std::vector<float> vWeights(static_cast<size_t>(n));
        float W = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            // A part of zero width stands for a very dense stretch of the curve.
            const float fWidth = std::max(vFrequencyBounds[static_cast<size_t>(i) + 1] - vFrequencyBounds[static_cast<size_t>(i)],
                                          1e-6f);
            // A narrow part means a dense stretch, so the weight is the inverse width. Widths 0.25
            // and 0.75 weigh 4 and 1.333, which splits 8 children into 6 and 2.
            vWeights[static_cast<size_t>(i)] = 1.0f / fWidth;
            W += vWeights[static_cast<size_t>(i)];
        }
        float fCarry = 0.0f;
        int nAssigned = 0;
        for (int j = 0; j < n; ++j)
        {
            int k = 0;
            if (j < n - 1)
            {
                const float x = vWeights[static_cast<size_t>(j)] / W * static_cast<float>(T) + fCarry;
                k = Trunc(x + 0.5f);
                // The rounding error moves on to the next step, so the shares still add up. Ten
                // children over three equal steps give 3.333 and thus 3, then 3.667 and thus 4,
                // and the last step takes 3.
                fCarry = x - static_cast<float>(k);
            }
            else
            {
                // Doubled steps are counted in full in nAssigned, so the remainder can be
                // negative; such a step gets no children.
                k = T - nAssigned;
            }
            if (IsDoubled(j))
                k = LumSaturateInt(2.0 * k);
            if (k > 0)
                nAssigned += k;
            vCounts[static_cast<size_t>(j)] = k;
        }
    }

    // Doubling and per-step offsets can take the sum past the count checked earlier, so the final
    // total is checked again before a record is made. Negative counts are left out so that they
    // cannot hide others.
    double dAll = 0.0;
    for (int k : vCounts)
        dAll += std::max(k, 0);
    if (!m_pGenerator->FitsChildBudget(dAll, pParent))
        return true;

    SChildPlacement record;
    record.m_pGenerator = m_pGenerator;
    const CParentCurveRead size = SizeRead(pParent);
    const CParentCurveRead sink = SinkRead(pParent);
    for (int j = 0; j < n; ++j)
    {
        const float fLo = vBounds[static_cast<size_t>(j)];
        const float fHi = vBounds[static_cast<size_t>(j) + 1];
        const float fMid = (fLo + fHi) * 0.5f;
        const int k = vCounts[static_cast<size_t>(j)];
        const bool bDoubled = IsDoubled(j);
        // These three are evaluated before the skip of empty steps, so a step without children
        // still takes its share of the main stream and later steps keep their numbers.
        const float R = g.EvaluateNodeValue(pParent, m_pRoll, &streams.m_uMain, 0.0f);
        const float O = g.EvaluateNodeValue(pParent, m_pOffset, &streams.m_uMain, 0.0f);
        const float S = g.EvaluateNodeValue(pParent, m_pSweep, &streams.m_uMain, 0.0f);
        // Places the step on the curves from 0 to 1: five steps read them at 0, 0.25, 0.5, 0.75
        // and 1. A single step reads the end, which also avoids dividing by 0.
        const float t = n == 1 ? 1.0f : static_cast<float>(j) / static_cast<float>(n - 1);
        if (k <= 0)
            continue;
        const float fAlignRoll =
            nAlignment != ALIGN_NONE ? AlignmentRoll(fMid * (fLast - fFirst) + fFirst, pParent) : 0.0f;
        // The step roll grows with the step index: at a curve height of 1 and a value of 0.1, step
        // 3 is turned by 0.3.
        const float fTheta = R + m_pStepsRoll->Evaluate(t, nullptr, nullptr) * static_cast<float>(j) * fStepRollValue +
                             m_pRoll->Evaluate(t, nullptr, nullptr);
        const float O2 = m_pOffset->Evaluate(t, nullptr, nullptr) * O;
        const float S2 = m_pSweep->Evaluate(t, nullptr, nullptr) * S;
        const float u = 1.0f / static_cast<float>(k);
        const float fSpreadCurve = m_pStepsSpread->Evaluate(fLo, nullptr, nullptr);
        const size_t nStepStart = vRecords.size();
        float fMin = FLT_MAX;
        float fMax = -FLT_MAX;
        for (int q = 0; q < k; ++q)
        {
            const float h = (fHi - fLo) * 0.5f * fSpread;
            const float u1 = DrawRandom(streams.m_uMain);
            // Scatters the child about the middle of its step. For bounds 0.2 and 0.4 with full
            // spread and a curve height of 1, u1 from 0 to 1 covers the whole step; with Spread 0
            // every child sits at 0.3.
            const float r = fMid + (2.0f * h * u1 - h) * fSpreadCurve * fSpread;
            record.m_fRelativePercent = r;
            record.m_fAbsolutePercent = Clamp01(r * (fLast - fFirst) + fFirst);
            // Both numbers are drawn whether or not Balanced uses u2, which keeps the stream in
            // step between the two modes.
            const float u2 = DrawRandom(streams.m_uMain);
            const float u3 = DrawRandom(streams.m_uMain);
            record.m_fAnglePercent =
                S2 * ((2.0f * O2 * u3 - O2) * 0.5f + (bBalanced ? static_cast<float>(q) * u : u2));
            fMin = std::min(fMin, record.m_fAnglePercent);
            fMax = std::max(fMax, record.m_fAnglePercent);
            ApplySizeAndSink(record, size, sink, streams);
            vRecords.push_back(record);
        }
        const float fCenter = nAlignment == ALIGN_CENTERED ? (fMin + fMax) * 0.5f : 0.0f;
        // Starts at this step's first record, so each step is centred on its own angles and turned
        // by its own roll.
        for (size_t i = nStepStart; i < vRecords.size(); ++i)
        {
            vRecords[i].m_fAnglePercent -= fCenter;
            vRecords[i].m_fAnglePercent += fTheta + fAlignRoll;
            if (bDoubled && i % 2 == 0)
                vRecords[i].m_fAnglePercent -= u;
        }
    }
    return false;
}
