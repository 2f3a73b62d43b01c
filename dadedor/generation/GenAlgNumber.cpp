/*
 * Settles a whole number of children first, spreads them over the range with evenly stepped
 * angles, and then recentres those angles as a group. The two concrete classes differ in the
 * prefix, default number and proportional switch that they hand to the base. Positions come from
 * DistributeByCurve when splits are favoured, otherwise from random picks on the number curve. The
 * angles need two passes, because their centre is known only after the last child has been placed.
 */
#include "dadedor/generation/GenAlgNumber.h"

#include <algorithm>
#include <cfloat>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/PlacementMath.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumSaturate.h"

using PlacementMath::Trunc;

CGenAlgNumberBase::CGenAlgNumberBase(CGenerator* pGenerator, const char* pszPrefix, float fDefaultNumber,
                                     bool bProportional)
    : CGenerationAlgorithm(pGenerator), m_pszPrefix(pszPrefix), m_fDefaultNumber(fDefaultNumber),
      m_bProportional(bProportional)
{
}

CGenAlgProportional::CGenAlgProportional(CGenerator* pGenerator)
    : CGenAlgNumberBase(pGenerator, "Generation:Proportional", 2.0f, true)
{
}

CGenAlgAbsoluteNumber::CGenAlgAbsoluteNumber(CGenerator* pGenerator)
    : CGenAlgNumberBase(pGenerator, "Generation:Absolute", 1.0f, false)
{
}

void CGenAlgNumberBase::RegisterProperties()
{
    // The prefix goes in front of each name, so the two modes keep separate sets of properties.
    m_pNumber = CreateCurve(JoinedName(m_pszPrefix, ":Number"), std::string());
    m_pJumble = CreateCurve(JoinedName(m_pszPrefix, ":Jumble"), std::string());
    m_pSweep = CreateCurve(JoinedName(m_pszPrefix, ":Sweep"), std::string());
    m_pRoll = CreateCurve(JoinedName(m_pszPrefix, ":Roll"), std::string());
    m_pFavorSplits = CreateCurve(JoinedName(m_pszPrefix, ":Favor splits"), std::string());
    m_pAlignStyle = CreateInteger(JoinedName(m_pszPrefix, ":Align style"), std::string(), {"Individual", "Group"});
    m_pAlign = CreateBoolean(JoinedName(m_pszPrefix, ":Align"), std::string());
}

void CGenAlgNumberBase::SetDefaults()
{
    SCurveDefaults number;
    number.m_fValue = m_fDefaultNumber;
    number.m_bVariance = true;
    number.m_bInteger = true;
    number.m_bParentCurves = true;
    number.m_bProfile = true;
    // The curve does double duty: its value gives the count, and FillPlacements also picks
    // positions from it.
    number.m_bDistribution = true;
    number.m_bClampOutput = true;
    number.m_bRangeFromZero = true;
    ApplyCurveDefaults(m_pNumber, number);

    ApplyOrientationDefaults(m_pJumble, m_pSweep, m_pRoll);

    SCurveDefaults favor;
    favor.m_bVariance = true;
    favor.m_bParentCurves = true;
    favor.m_bRangeFromZero = true;
    ApplyCurveDefaults(m_pFavorSplits, favor);
    if (m_pFavorSplits != nullptr)
    {
        m_pFavorSplits->m_fValueMax = 1.0f;
        m_pFavorSplits->OnEdited();
    }

    if (m_pAlignStyle != nullptr)
        m_pAlignStyle->SetInt(ALIGN_GROUP);
    if (m_pAlign != nullptr)
        m_pAlign->SetBool(true);
}

void CGenAlgNumberBase::ClearAlignment()
{
    if (m_pAlign != nullptr)
        m_pAlign->SetBool(false);
}

void CGenAlgNumberBase::DecreaseAmount(int)
{
    StepAmount(m_pNumber, true, false, false);
}

void CGenAlgNumberBase::IncreaseAmount(int)
{
    StepAmount(m_pNumber, true, true, false);
}

bool CGenAlgNumberBase::FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
                                       CNode* pParent, float* pfFirst, float* pfLast)
{
    SPlacementStart start;
    if (!BeginPlacement(uiSeedIndex, vRecords, fLength, pParent, start))
        return true;
    const size_t nStart = start.m_nStart;
    SStreams& streams = start.m_streams;
    const CGenerator& g = *m_pGenerator;

    const float N = g.EvaluateNodeValue(pParent, m_pNumber, &streams.m_uMain, 0.0f);
    const float fRatio = m_bProportional ? DensityRatio(pParent) : 0.0f;
    const int e = GetFrequencyEditOffset(pParent);
    float fFirst = 0.0f;
    float fLast = 0.0f;
    EvaluateRange(pParent, streams, fFirst, fLast, pfFirst, pfLast);

    // The proportional count is rounded to nearest: ratio 0.5 times 3 is 1.5, and adding 0.5 gives
    // 2. The absolute count is cut, so 3.7 gives 3. The edit offset is added afterwards and can
    // push the total below zero.
    const double dCount = PlacementMath::AskedCount(m_bProportional ? fRatio * N + 0.5f : N) + e;
    if (!m_pGenerator->FitsChildBudget(dCount, pParent))
        return true;
    const int d = LumSaturateInt(dCount);
    // d keeps its sign for the test below, while n is held at zero or more because it is cast to
    // an unsigned count for DistributeByCurve.
    int n = d < 0 ? 0 : d;

    // With these starting values the split scaling further down leaves the count as it is.
    int nSplits = 1;
    float fSplitPosition = 1.0f;
    AttachOf(*pParent).GetDefaultCountAndScale(*pParent, nSplits, fSplitPosition);

    // With Favor splits the positions crowd where the parent bends.
    std::vector<float> vPositions;
    const float fFavor = g.EvaluateNodeValue(pParent, m_pFavorSplits, &streams.m_uMain, 0.0f);
    // Asks for the count before split scaling. Children beyond the positions delivered fall back
    // to random picks in the loop.
    if (fFavor > 0.0f)
        DistributeByCurve(vPositions, fFavor, pParent, m_pNumber, static_cast<uint32_t>(n), nullptr);

    const bool bAlign = g.ReadBool(m_pAlign);
    const int nAlignStyle = g.ReadInt(m_pAlignStyle);
    const float fGroupRoll = nAlignStyle == ALIGN_GROUP ? AlignmentRoll(0.0f, pParent) : 0.0f;

    // With nothing to place, the orientation curves are not evaluated and the division by n is
    // never reached.
    if (d > 0)
    {
        const float J = g.EvaluateNodeValue(pParent, m_pJumble, &streams.m_uMain, 0.0f);
        const float R = g.EvaluateNodeValue(pParent, m_pRoll, &streams.m_uMain, 0.0f);
        const float S = g.EvaluateNodeValue(pParent, m_pSweep, &streams.m_uMain, 0.0f);
        // The angle step belongs to the count before split doubling.
        const float s = 1.0f / static_cast<float>(n);
        LumVector2 state{0.0f, 0.0f};
        if (nSplits > 1)
        {
            // Each split beyond the first adds children for the part of the parent after the split
            // position. With 3 splits at 0.25 and n = 4 the factor is 2 x 0.75 + 1 = 2.5, giving
            // 10 children. The angle step stays 0.25, so they go round two and a half times.
            n = Trunc((static_cast<float>(nSplits - 1) * (1.0f - fSplitPosition) + 1.0f) * static_cast<float>(n) +
                      0.5f);
            // The count may have grown since the first check, so it is tested again before a
            // record is appended.
            if (!m_pGenerator->FitsChildBudget(n, pParent))
                return true;
        }

        SChildPlacement record;
        record.m_pGenerator = m_pGenerator;
        float fMin = FLT_MAX;
        float fMax = -FLT_MAX;
        for (int i = 0; i < n; ++i)
        {
            float r = 0.0f;
            if (vPositions.size() > static_cast<size_t>(i))
            {
                r = vPositions[static_cast<size_t>(i)];
            }
            else
            {
                // The pick is returned through state, which lives outside the loop and is passed
                // on from child to child. Without a number property it stays at 0.
                if (m_pNumber != nullptr)
                    m_pNumber->RandomPick(streams.m_uMain, state, nullptr);
                r = state.x;
            }
            record.m_fRelativePercent = r;
            record.m_fAbsolutePercent = std::clamp(r * (fLast - fFirst) + fFirst, 0.0f, 1.0f);
            const float u = DrawRandom(streams.m_uMain);
            // The jumble shifts the angle by up to J / 2 either way, and the sweep scales the
            // whole. With J = 0.2, u = 0.75, i = 1, s = 0.25 and S = 1 the angle is 0.05 + 0.25 =
            // 0.3.
            record.m_fAnglePercent = ((2.0f * J * u - J) * 0.5f + static_cast<float>(i) * s) * S;
            fMin = std::min(fMin, record.m_fAnglePercent);
            fMax = std::max(fMax, record.m_fAnglePercent);
            ApplySizeAndSink(record, pParent, streams);
            vRecords.push_back(record);
        }
        // Subtracting the midpoint makes the fan lie evenly around the alignment and roll. Four
        // children at 0, 0.25, 0.5 and 0.75 have their centre at 0.375 and end up at -0.375 to
        // 0.375.
        const float fCenter = (fMin + fMax) * 0.5f;
        // Starts at nStart so that records from before this call keep their angles.
        for (size_t i = nStart; i < vRecords.size(); ++i)
        {
            float a = 0.0f;
            if (bAlign)
                a = nAlignStyle == ALIGN_GROUP ? fGroupRoll : AlignmentRoll(vRecords[i].m_fAbsolutePercent, pParent);
            vRecords[i].m_fAnglePercent = vRecords[i].m_fAnglePercent - fCenter + a + R;
        }
    }
    CullByProbability(vRecords, nStart, vRecords.size(), streams.m_uMain, pParent);
    return false;
}
