/*
 * Walks down the parent from the upper end of the range and places a ring of children at each
 * site, until the lower end is passed or the site limit is used up. FillPlacements first turns the
 * frequency into a spacing, then settles count and base angle for each site and hands the children
 * to AppendSiteChild one by one. The frequency, count and spread curves are also read at the
 * site's position, so they shape the result along the parent. Edit-offset children and the cull
 * follow the walk.
 */
#include "dadedor/generation/GenAlgInterval.h"

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/PlacementMath.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"

using PlacementMath::CurveAt;
using PlacementMath::AskedCount;
using PlacementMath::Trunc;

CGenAlgInterval::CGenAlgInterval(CGenerator* pGenerator) : CGenAlgNodeWalk(pGenerator) {}

void CGenAlgInterval::RegisterProperties()
{
    m_pFrequency = CreateCurve(LumSharedName{"Generation:Interval:Frequency"}, std::string());
    m_pCount = CreateCurve(LumSharedName{"Generation:Interval:Count"}, std::string());
    m_pSpread = CreateCurve(LumSharedName{"Generation:Interval:Spread"}, std::string());
    m_pSpiral = CreateCurve(LumSharedName{"Generation:Interval:Spiral"}, std::string());
    m_pLimit = CreateCurve(LumSharedName{"Generation:Interval:Limit"}, std::string());
    m_pAlignStyle = CreateInteger(LumSharedName{"Generation:Interval:Align style"}, std::string(),
                                  {"Individual", "Group"});
    m_pAlign = CreateBoolean(LumSharedName{"Generation:Interval:Align"}, std::string());
    m_pBalance = CreateBoolean(LumSharedName{"Generation:Interval:Balance"}, std::string());
}

void CGenAlgInterval::SetDefaults()
{
    SCurveDefaults shaped;
    shaped.m_bVariance = true;
    shaped.m_bParentCurves = true;
    shaped.m_bProfile = true;
    shaped.m_bRangeFromZero = true;

    SCurveDefaults frequency = shaped;
    frequency.m_fValue = 2.0f;
    ApplyCurveDefaults(m_pFrequency, frequency);

    SCurveDefaults count = shaped;
    count.m_fValue = 3.0f;
    count.m_bInteger = true;
    ApplyCurveDefaults(m_pCount, count);

    ApplyCurveDefaults(m_pSpread, shaped);
    if (m_pSpread != nullptr)
    {
        m_pSpread->m_fValueMax = 1.0f;
        m_pSpread->OnEdited();
    }

    SCurveDefaults spiral;
    spiral.m_bVariance = true;
    spiral.m_bParentCurves = true;
    ApplyCurveDefaults(m_pSpiral, spiral);

    SCurveDefaults limit = spiral;
    limit.m_fValue = 1000.0f;
    limit.m_bInteger = true;
    ApplyCurveDefaults(m_pLimit, limit);

    if (m_pAlignStyle != nullptr)
        m_pAlignStyle->SetInt(ALIGN_GROUP);
    if (m_pAlign != nullptr)
        m_pAlign->SetBool(true);
    if (m_pBalance != nullptr)
        m_pBalance->SetBool(false);
}

void CGenAlgInterval::DecreaseAmount(int)
{
    StepAmount(m_pFrequency, false, false, false);
}

void CGenAlgInterval::IncreaseAmount(int)
{
    // A higher frequency shortens the interval and so adds sites, which is why the property moves
    // in the same direction as the amount.
    StepAmount(m_pFrequency, false, true, false);
}

bool CGenAlgInterval::FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
                                     CNode* pParent, float* pfFirst, float* pfLast)
{
    SPlacementStart start;
    float a = 0.0f;
    float b = 0.0f;
    if (!BeginPlacementInRange(uiSeedIndex, vRecords, fLength, pParent, start, a, b, pfFirst, pfLast))
        return true;
    const size_t nStart = start.m_nStart;
    const float fAmount = start.m_fAmount;
    SStreams& streams = start.m_streams;
    const CGenerator& g = *m_pGenerator;

    float F = g.EvaluateNodeValue(pParent, m_pFrequency, &streams.m_uMain, 0.0f);
    // A frequency of zero skips the division and leaves the interval at zero, which ends the call
    // below. Otherwise 2 becomes 10 / 2 = 5, and with an amount of 50 the sites lie 0.1 of the
    // parent apart.
    if (F != 0.0f)
        F = 10.0f / F;
    // The interval as a fraction of the parent.
    const float d = F / fAmount;
    // Written as a negation so that NaN is turned away along with zero and negative intervals;
    // none of them would carry the walk downwards.
    if (!(d > 0.0f))
        return true;
    // The jitter width is a share of the interval: spread 0.5 at interval 0.1 gives 0.05, or 0.025
    // to either side of the site.
    const float w = g.EvaluateNodeValue(pParent, m_pSpread, &streams.m_uMain, 0.0f) * d;
    // AppendSiteChild divides by b - a, so an empty range must not reach the walk.
    if (a == b)
        return true;

    const bool bAlign = g.ReadBool(m_pAlign);
    const int nAlignStyle = g.ReadInt(m_pAlignStyle);
    // Group alignment reads one roll at the parent's start and uses it for all sites; Individual
    // reads the roll again at each site.
    const float fGroupRoll = nAlignStyle == ALIGN_GROUP ? AlignmentRoll(0.0f, pParent) - 0.25f : 0.0f;
    const bool bBalance = g.ReadBool(m_pBalance);
    const int nLimit = SiteLimit(m_pLimit);
    const float fSpiral = g.EvaluateNodeValue(pParent, m_pSpiral, &streams.m_uMain, 0.0f) * 0.1f;

    if (a <= b)
    {
        float x = b;
        float s = 0.0f;
        for (int i = 0; i < nLimit; ++i)
        {
            // A site outside the parent places nothing, but it still uses up one step of the limit
            // and the walk moves on.
            if (x >= 0.0f && x <= 1.0f)
            {
                float fBase = 0.0f;
                if (bAlign)
                    fBase = nAlignStyle == ALIGN_GROUP ? fGroupRoll : AlignmentRoll(x, pParent) - 0.25f;
                // The count is evaluated anew at each site from the main stream, so a change here
                // shifts the draws of later sites too.
                const float N = g.EvaluateNodeValue(pParent, m_pCount, &streams.m_uMain, 0.0f);
                // Truncated twice: a count of 3.7 becomes 3, and a curve value of 0.5 makes that
                // 1.5, so one child.
                const double dAsked = AskedCount(CurveAt(m_pCount, x) * static_cast<float>(AskedCount(N)));
                if (dAsked > 0.0 &&
                    !m_pGenerator->FitsChildBudget(static_cast<double>(vRecords.size() - nStart) + dAsked, pParent))
                    return true;
                int k = Trunc(dAsked);
                float fBalance = 0.0f;
                if (bBalance && i % 2 == 1)
                {
                    // Every second site is turned by half an angular step; one without
                    // children stays empty.
                    if (k < 1)
                        k = 0;
                    else
                        fBalance = 0.5f / static_cast<float>(k);
                }
                if (k > 0)
                {
                    // One or two children use half a turn. With k = 4 the step is 0.25 and a
                    // balanced odd site is turned by 0.125, which puts its children between those
                    // of its neighbours; with k = 1 balance moves the child to the opposite side.
                    const float fStep = k <= 2 ? 0.5f : 1.0f / static_cast<float>(k);
                    for (int j = 0; j < k; ++j)
                        AppendSiteChild(vRecords, pParent, streams, x, w, m_pSpread, a, b,
                                        static_cast<float>(j) * fStep + fBase + fBalance + s, 2);
                }
            }
            // The curve is read at the current site before moving on. A value of 0.5 halves the
            // distance to the next site; a value of 0 keeps x in place, and then the limit has to
            // end the loop.
            x -= CurveAt(m_pFrequency, x) * d;
            s += fSpiral;
            if (x < a)
                break;
        }
    }
    // Runs even when the walk was skipped or its limit was 0.
    AppendEditOffsetChildren(vRecords, pParent, streams, a, b);
    CullByProbability(vRecords, nStart, vRecords.size(), streams.m_uMain, pParent);
    return false;
}
