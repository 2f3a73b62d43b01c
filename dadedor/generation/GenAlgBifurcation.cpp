/*
 * Places children at the bends of a parent branch and adds randomly placed ones for the edit
 * offset. FillPlacements evaluates the four curve properties for the parent, asks the parent's
 * attachment for its bend points, filters them by range and Balance, turns the kept ones towards
 * their aligned angle, and finally culls by probability. All random numbers come from one main
 * stream in code order, so a moved read or draw can change the result for a given seed. The amount
 * and alignment methods edit the same properties between computes.
 */
#include "dadedor/generation/GenAlgBifurcation.h"

#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/PlacementMath.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

constexpr int kMaxTurns = 64;

} // namespace

CGenAlgBifurcation::CGenAlgBifurcation(CGenerator* pGenerator) : CGenerationAlgorithm(pGenerator) {}

void CGenAlgBifurcation::RegisterProperties()
{
    m_pThreshold = CreateCurve(LumSharedName{"Generation:Bifurcation:Threshold"}, std::string());
    m_pSpacing = CreateCurve(LumSharedName{"Generation:Bifurcation:Spacing"}, std::string());
    m_pBalance = CreateCurve(LumSharedName{"Generation:Bifurcation:Balance"}, std::string());
    m_pAlign = CreateCurve(LumSharedName{"Generation:Bifurcation:Align"}, std::string());
}

void CGenAlgBifurcation::SetDefaults()
{
    // Every property: a parent-level curve only, variance enabled, a range from 0.
    const struct
    {
        CSplineProperty* pProperty;
        float fValue;
        float fMax;
    } aDefaults[] = {{m_pThreshold, 0.5f, 0.0f}, {m_pSpacing, 0.1f, 1.0f}, {m_pBalance, 0.0f, 1.0f},
                     {m_pAlign, 0.0f, 1.0f}};
    for (const auto& entry : aDefaults)
    {
        SCurveDefaults defaults;
        defaults.m_fValue = entry.fValue;
        defaults.m_bVariance = true;
        defaults.m_bParentCurves = true;
        defaults.m_bRangeFromZero = true;
        ApplyCurveDefaults(entry.pProperty, defaults);
        // A maximum of 0 in the table means that the property keeps the upper end it already has;
        // here that is Threshold alone.
        if (entry.pProperty != nullptr && entry.fMax > 0.0f)
        {
            entry.pProperty->m_fValueMax = entry.fMax;
            entry.pProperty->OnEdited();
        }
    }
}

void CGenAlgBifurcation::ClearAlignment()
{
    if (m_pAlign != nullptr && m_pAlign->m_fValue != 0.0f)
    {
        m_pAlign->m_fValue = 0.0f;
        m_pAlign->OnEdited();
    }
}

void CGenAlgBifurcation::ChangeThreshold(float fDelta)
{
    if (m_pThreshold == nullptr)
        return;
    // The floor is 0: a threshold of 0.05 lowered by 0.1 becomes 0, and a further step down then
    // raises no edit. The property group is shown in either case.
    float fNew = m_pThreshold->m_fValue + fDelta;
    if (fNew < 0.0f)
        fNew = 0.0f;
    if (fNew != m_pThreshold->m_fValue)
    {
        m_pThreshold->m_fValue = fNew;
        m_pThreshold->OnEdited();
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->ShowPropertyGroup(m_pThreshold->GetDefaultString());
}

void CGenAlgBifurcation::DecreaseAmount(int)
{
    ChangeThreshold(0.1f);
}

void CGenAlgBifurcation::IncreaseAmount(int)
{
    ChangeThreshold(-0.1f);
}

bool CGenAlgBifurcation::FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
                                        CNode* pParent, float* pfFirst, float* pfLast)
{
    SPlacementStart start;
    float a = 0.0f;
    float b = 0.0f;
    if (!BeginPlacementInRange(uiSeedIndex, vRecords, fLength, pParent, start, a, b, pfFirst, pfLast))
        return true;
    const size_t nStart = start.m_nStart;
    SStreams& streams = start.m_streams;
    const CGenerator& g = *m_pGenerator;
    // An empty range has to end here, because the relative position below divides by b - a.
    if (a == b)
        return true;

    const float fThreshold = g.EvaluateNodeValue(pParent, m_pThreshold, &streams.m_uMain, 0.0f);
    const float fSpacing = g.EvaluateNodeValue(pParent, m_pSpacing, &streams.m_uMain, 0.0f);
    const float fAlign = g.EvaluateNodeValue(pParent, m_pAlign, &streams.m_uMain, 0.0f);
    const float fBalance = g.EvaluateNodeValue(pParent, m_pBalance, &streams.m_uMain, 0.0f);

    std::vector<std::pair<float, float>> vPoints;
    AttachOf(*pParent).GetBifurcationPoints(*pParent, fThreshold, 0.25f, fSpacing * 0.5f, vPoints);

    // Alternates the side of world up from one aligned child to the next.
    int nSide = PlacementMath::Trunc(DrawRandom(streams.m_uMain) * 1000.0f);
    bool bPlaced = false;
    float fLastAngle = 0.0f;
    for (const auto& point : vPoints)
    {
        const float x = point.first;
        const float phi = point.second;
        if (x < a || x > b)
            continue;
        // Compares the raw bend angle with that of the last child placed, before any alignment.
        // With Balance 0.2 and a last angle of 0.5, a point at 0.6 is skipped; the first point in
        // range always passes.
        if (bPlaced && fBalance > std::fabs(fLastAngle - phi))
            continue;
        SChildPlacement record;
        record.m_pGenerator = m_pGenerator;
        record.m_fAbsolutePercent = x;
        record.m_fRelativePercent = (x - a) / (b - a);
        record.m_fAnglePercent = phi;
        if (fAlign > 0.0f)
        {
            const float fRoll = AlignmentRoll(x, pParent);
            float fTarget = nSide % 2 == 0 ? fRoll + 0.25f : fRoll - 0.25f;
            ++nSide;
            // Bend angles are fractions of a turn, so a few whole turns always suffice; the
            // bound keeps an absurd angle from a file from stalling the compute.
            for (int nTurns = 0; fTarget - phi > 0.4f && nTurns < kMaxTurns; ++nTurns)
                fTarget -= 1.0f;
            // Together the two loops bring the target within half a turn of phi, so the blend
            // below turns the short way. With fRoll 0.9, phi 0.1 and an even side, the target 1.15
            // drops to 0.15, and Align 0.5 gives 0.125.
            for (int nTurns = 0; fTarget - phi < -0.5f && nTurns < kMaxTurns; ++nTurns)
                fTarget += 1.0f;
            record.m_fAnglePercent = (fTarget - phi) * fAlign + phi;
        }
        ApplySizeAndSink(record, pParent, streams);
        vRecords.push_back(record);
        bPlaced = true;
        fLastAngle = phi;
    }

    const int e = GetFrequencyEditOffset(pParent);
    if (!m_pGenerator->FitsChildBudget(e, pParent))
        return true;
    // A zero or negative offset adds nothing here.
    for (int i = 0; i < e; ++i)
    {
        SChildPlacement record;
        record.m_pGenerator = m_pGenerator;
        const float u1 = DrawRandom(streams.m_uMain);
        record.m_fRelativePercent = u1;
        record.m_fAbsolutePercent = u1 * (b - a) + a;
        record.m_fAnglePercent = DrawRandom(streams.m_uMain);
        ApplySizeAndSink(record, pParent, streams);
        vRecords.push_back(record);
    }
    // Starts at nStart so that records which the caller already had in the vector are not culled.
    CullByProbability(vRecords, nStart, vRecords.size(), streams.m_uMain, pParent);
    return false;
}
