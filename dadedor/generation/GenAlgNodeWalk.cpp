/*
 * Supplies the steps shared by the site-walking modes: one jittered child at a site, the random
 * extra children, and the cap on sites. The record builders append to the caller's vector and draw
 * from its main stream, position before angle where both are random. Callers must rule out a == b
 * first, because relative positions are divided by b - a.
 */
#include "dadedor/generation/GenAlgNodeWalk.h"

#include <algorithm>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/PlacementMath.h"

void CGenAlgNodeWalk::AppendSiteChild(std::vector<SChildPlacement>& vRecords, CNode* pParent, SStreams& streams,
                                      float x, float w, const CSplineProperty* pSpread, float a, float b, float fAngle,
                                      int32_t nSide) const
{
    const float u = DrawRandom(streams.m_uMain);
    const float fSpreadCurve = pSpread != nullptr ? pSpread->Evaluate(x, nullptr, nullptr) : 0.0f;
    // With x = 0.5, w = 0.1, u = 0.8 and a curve value of 1, the child lands at 0.5 + 0.08 - 0.05
    // = 0.53.
    const float fPosition = std::clamp(x + (w * u - w / 2.0f) * fSpreadCurve, 0.0f, 1.0f);
    SChildPlacement record;
    record.m_pGenerator = m_pGenerator;
    record.m_fAbsolutePercent = fPosition;
    record.m_fRelativePercent = (fPosition - a) / (b - a);
    record.m_fAnglePercent = fAngle;
    record.m_nSide = nSide;
    // The child is flagged rather than skipped, so it still goes through ApplySizeAndSink and is
    // appended.
    if (fPosition < a)
        record.m_uFlags |= SChildPlacement::FLAG_REMOVED;
    ApplySizeAndSink(record, pParent, streams);
    vRecords.push_back(record);
}

void CGenAlgNodeWalk::AppendEditOffsetChildren(std::vector<SChildPlacement>& vRecords, CNode* pParent,
                                               SStreams& streams, float a, float b) const
{
    const int e = GetFrequencyEditOffset(pParent);
    if (!m_pGenerator->FitsChildBudget(e, pParent))
        return;
    for (int i = 0; i < e; ++i)
    {
        SChildPlacement record;
        record.m_pGenerator = m_pGenerator;
        const float u1 = DrawRandom(streams.m_uMain);
        record.m_fRelativePercent = u1;
        // The draw is the relative position and is then mapped into the range: 0.5 in 0.2..0.6
        // gives 0.4.
        record.m_fAbsolutePercent = (b - a) * u1 + a;
        record.m_fAnglePercent = DrawRandom(streams.m_uMain);
        record.m_nSide = 2;
        ApplySizeAndSink(record, pParent, streams);
        vRecords.push_back(record);
    }
}

int CGenAlgNodeWalk::SiteLimit(const CSplineProperty* pLimit)
{
    return pLimit != nullptr ? PlacementMath::Trunc(static_cast<double>(pLimit->m_fValue) + 0.5) : 0;
}
