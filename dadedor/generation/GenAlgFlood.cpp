/*
 * Turns an absolute and a relative amount into a whole number of children and appends one record
 * for each to the caller's vector. The shared base creates both curves under the prefix that the
 * concrete mode passes in, and each mode has its own FillPlacements. Both follow the same order:
 * BeginPlacement, curve evaluation, budget check, record loop, cull. Draws come from the streams
 * that BeginPlacement hands back, so their order decides what a given seed produces.
 */
#include "dadedor/generation/GenAlgFlood.h"

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/PlacementMath.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumSaturate.h"

using PlacementMath::AskedCount;
using PlacementMath::Trunc;

CGenAlgFloodBase::CGenAlgFloodBase(CGenerator* pGenerator, const char* pszPrefix)
    : CGenerationAlgorithm(pGenerator), m_pszPrefix(pszPrefix)
{
}

CGenAlgFlood::CGenAlgFlood(CGenerator* pGenerator) : CGenAlgFloodBase(pGenerator, "Generation:Flood") {}

CGenAlgParent::CGenAlgParent(CGenerator* pGenerator) : CGenAlgFloodBase(pGenerator, "Generation:Parent") {}

void CGenAlgFloodBase::RegisterProperties()
{
    m_pAbsolute = CreateCurve(JoinedName(m_pszPrefix, ":Absolute"), std::string());
    m_pRelative = CreateCurve(JoinedName(m_pszPrefix, ":+ Relative"), std::string());
}

void CGenAlgFloodBase::SetDefaults()
{
    SCurveDefaults relative;
    relative.m_bVariance = true;
    relative.m_bParentCurves = true;
    relative.m_bRangeFromZero = true;
    // The copy is taken before the value and the integer flag are set, so only Absolute starts at
    // 1 and counts in whole numbers.
    SCurveDefaults absolute = relative;
    absolute.m_fValue = 1.0f;
    absolute.m_bInteger = true;
    ApplyCurveDefaults(m_pAbsolute, absolute);
    ApplyCurveDefaults(m_pRelative, relative);
}

bool CGenAlgFlood::FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
                                  CNode* pParent, float*, float*)
{
    SPlacementStart start;
    if (!BeginPlacement(uiSeedIndex, vRecords, fLength, pParent, start))
        return true;
    const size_t nStart = start.m_nStart;
    const float fAmount = start.m_fAmount;
    SStreams& streams = start.m_streams;
    const CGenerator& g = *m_pGenerator;

    const float fAbsolute = g.EvaluateNodeValue(pParent, m_pAbsolute, &streams.m_uMain, 0.0f);
    const float fRelative = g.EvaluateNodeValue(pParent, m_pRelative, &streams.m_uMain, 0.0f);
    // Absolute is cut to a whole number before the relative part joins it: 1.9 absolute with
    // amount 2 and relative 0.4 gives 1 + 0.8 = 1.8, so one child. The sum stays a double until
    // the budget check has passed.
    const double dAsked = AskedCount(fAmount * fRelative + static_cast<float>(AskedCount(fAbsolute)));
    if (!m_pGenerator->FitsChildBudget(dAsked, pParent))
        return true;
    const int n = Trunc(dAsked);
    for (int i = 0; i < n; ++i)
    {
        SChildPlacement record;
        record.m_pGenerator = m_pGenerator;
        const float u1 = DrawRandom(streams.m_uMain);
        // One draw serves as both positions because this mode ignores the First..Last range. The
        // angle takes the next draw.
        record.m_fAbsolutePercent = u1;
        record.m_fRelativePercent = u1;
        record.m_fAnglePercent = DrawRandom(streams.m_uMain);
        ApplySizeAndSink(record, pParent, streams);
        vRecords.push_back(record);
    }
    // Starting at nStart keeps records that were in the vector before this call out of the cull.
    CullByProbability(vRecords, nStart, vRecords.size(), streams.m_uMain, pParent);
    return false;
}

bool CGenAlgParent::FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
                                   CNode* pParent, float*, float*)
{
    SPlacementStart start;
    if (!BeginPlacement(uiSeedIndex, vRecords, fLength, pParent, start))
        return true;
    const size_t nStart = start.m_nStart;
    const float fAmount = start.m_fAmount;
    SStreams& streams = start.m_streams;
    const CGenerator& g = *m_pGenerator;

    const float fAbsolute = g.EvaluateNodeValue(pParent, m_pAbsolute, &streams.m_uMain, 0.0f);
    const float fRelative = g.EvaluateNodeValue(pParent, m_pRelative, &streams.m_uMain, 0.0f);
    // Here the two parts are truncated separately: 2.9 and 1.8 give 2 + 1 = 3.
    const double dAsked = AskedCount(fAbsolute) + AskedCount(fAmount * fRelative);
    if (!m_pGenerator->FitsChildBudget(dAsked, pParent))
        return true;
    const int n = Trunc(dAsked);
    for (int i = 0; i < n; ++i)
    {
        SChildPlacement record;
        record.m_pGenerator = m_pGenerator;
        // Position and angle are left at the record's initial values, so no random number is drawn
        // for them.
        record.m_uFlags = SChildPlacement::FLAG_PARENT_GENERATION;
        ApplySizeAndSink(record, pParent, streams);
        vRecords.push_back(record);
    }
    CullByProbability(vRecords, nStart, vRecords.size(), streams.m_uMain, pParent);
    return false;
}
