/*
 * Walks down the parent in internode steps and places the children of each site in the chosen
 * arrangement: a pair, a single child or a whorl. FillPlacements works out spacing, jitter width
 * and spiral once, then builds a base angle at each site, to which the style adds its own turns
 * before calling AppendSiteChild. The spiral angle, the alternation parity and the site index
 * carry over from one site to the next. The walk ends below the range, at the site limit or when
 * the child budget is exceeded.
 */
#include "dadedor/generation/GenAlgPhyllotaxy.h"

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/PlacementMath.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"

using PlacementMath::CurveAt;
using PlacementMath::AskedCount;
using PlacementMath::Trunc;

CGenAlgPhyllotaxy::CGenAlgPhyllotaxy(CGenerator* pGenerator) : CGenAlgNodeWalk(pGenerator) {}

void CGenAlgPhyllotaxy::RegisterProperties()
{
    // FillPlacements compares the chosen value with the STYLE_ constants, so the labels have to
    // stay in the order of those constants.
    m_pStyle = CreateInteger(LumSharedName{"Generation:Phyllotaxy:Arrangement:Style"}, std::string(),
                             {"Opposite (distichous)", "Opposite (decussate)", "Opposite", "Alternating (distichous)",
                              "Alternating", "Whorled"});
    m_pChildrenPerNode = CreateCurve(LumSharedName{"Generation:Phyllotaxy:Arrangement:Children per node"},
                                     std::string());
    m_pAlignStyle = CreateInteger(LumSharedName{"Generation:Phyllotaxy:Arrangement:Align style"}, std::string(),
                                  {"Individual", "Group"});
    m_pAlign = CreateBoolean(LumSharedName{"Generation:Phyllotaxy:Arrangement:Align"}, std::string());
    m_pInternodeLength = CreateCurve(LumSharedName{"Generation:Phyllotaxy:Nodes:Internode length"}, std::string());
    m_pSpread = CreateCurve(LumSharedName{"Generation:Phyllotaxy:Nodes:Spread"}, std::string());
    m_pSpiral = CreateCurve(LumSharedName{"Generation:Phyllotaxy:Nodes:Spiral"}, std::string());
    m_pLimit = CreateCurve(LumSharedName{"Generation:Phyllotaxy:Nodes:Limit"}, std::string());
}

void CGenAlgPhyllotaxy::SetDefaults()
{
    if (m_pStyle != nullptr)
        m_pStyle->SetInt(STYLE_OPPOSITE_DISTICHOUS);

    // Range from zero is left out of the shared set because Spiral takes the set unchanged; the
    // other curves built from it switch the flag on themselves.
    SCurveDefaults shaped;
    shaped.m_bVariance = true;
    shaped.m_bParentCurves = true;
    shaped.m_bProfile = true;

    SCurveDefaults children = shaped;
    children.m_fValue = 3.0f;
    children.m_bInteger = true;
    children.m_bRangeFromZero = true;
    ApplyCurveDefaults(m_pChildrenPerNode, children);

    if (m_pAlignStyle != nullptr)
        m_pAlignStyle->SetInt(ALIGN_GROUP);
    if (m_pAlign != nullptr)
        m_pAlign->SetBool(true);

    SCurveDefaults internode = shaped;
    internode.m_fValue = 2.0f;
    internode.m_bRangeFromZero = true;
    ApplyCurveDefaults(m_pInternodeLength, internode);

    SCurveDefaults spread = shaped;
    spread.m_bRangeFromZero = true;
    ApplyCurveDefaults(m_pSpread, spread);
    if (m_pSpread != nullptr)
    {
        m_pSpread->m_fValueMax = 1.0f;
        m_pSpread->OnEdited();
    }

    ApplyCurveDefaults(m_pSpiral, shaped);

    SCurveDefaults limit;
    limit.m_fValue = 1000.0f;
    limit.m_bVariance = true;
    limit.m_bInteger = true;
    limit.m_bParentCurves = true;
    ApplyCurveDefaults(m_pLimit, limit);
}

void CGenAlgPhyllotaxy::OnPropertiesChanged()
{
    // Cleared first, so that a call without any change leaves all three flags false. A change here
    // only ever raises the placement flag.
    m_bNodesChanged = false;
    m_bPlacementChanged = false;
    m_bLayoutChanged = false;
    if (!AnyOwnChanged())
        return;
    m_bPlacementChanged = true;
    // The children-per-node curve is read by the whorled style alone, so it is enabled just for
    // that style.
    if (m_pStyle != nullptr && m_pStyle->IsChanged() && m_pChildrenPerNode != nullptr)
        m_pChildrenPerNode->SetEnabled(m_pStyle->GetInt() == STYLE_WHORLED);
}

void CGenAlgPhyllotaxy::DecreaseAmount(int)
{
    // The last argument is true because a longer internode means fewer sites: the length has to
    // move against the amount.
    StepAmount(m_pInternodeLength, false, false, true);
}

void CGenAlgPhyllotaxy::IncreaseAmount(int)
{
    StepAmount(m_pInternodeLength, false, true, true);
}

bool CGenAlgPhyllotaxy::FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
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

    // The internode length as a fraction of the parent.
    const float L = g.EvaluateNodeValue(pParent, m_pInternodeLength, nullptr, 0.0f) / fAmount;
    // The length was evaluated without a stream and so took no draw. A length of 2 with an amount
    // of 20 gives steps of 0.1. The negated test also turns away NaN, which would never bring x
    // below the range.
    if (!(L > 0.0f))
        return true;
    const float w = g.EvaluateNodeValue(pParent, m_pSpread, &streams.m_uMain, 0.0f) * L;
    // A tenth of the property value is the turn per site, before the spiral curve scales it: 0.5
    // gives 0.05 of a turn.
    const float fSpiral = g.EvaluateNodeValue(pParent, m_pSpiral, &streams.m_uMain, 0.0f) * 0.1f;
    // The alternation parity: only whether it is odd matters.
    bool bParityOdd = DrawRandom(streams.m_uMain) >= 0.5f;
    // Comes ahead of the walk because the relative position of a child is divided by b - a.
    if (a == b)
        return true;

    const bool bAlign = g.ReadBool(m_pAlign);
    const int nAlignStyle = g.ReadInt(m_pAlignStyle);
    const float fGroupRoll = nAlignStyle == ALIGN_GROUP ? AlignmentRoll(0.0f, pParent) - 0.25f : 0.0f;
    const int nStyle = g.ReadInt(m_pStyle);
    const int nLimit = SiteLimit(m_pLimit);

    // A reversed range has no sites, yet the edit-offset children below are still added.
    if (a <= b)
    {
        float x = b;
        float s = 0.0f;
        for (int i = 0; i < nLimit; ++i)
        {
            // Sites outside the parent place nothing but still count towards the limit.
            if (x >= 0.0f && x <= 1.0f)
            {
                // The spiral collected so far applies with or without alignment; alignment only
                // adds its roll to it.
                float fBase = s;
                if (bAlign)
                    fBase += nAlignStyle == ALIGN_GROUP ? fGroupRoll : AlignmentRoll(x, pParent) - 0.25f;
                switch (nStyle)
                {
                case STYLE_OPPOSITE_DISTICHOUS:
                case STYLE_OPPOSITE_DECUSSATE:
                case STYLE_OPPOSITE: {
                    float fTurn = fBase;
                    // Decussate pairs cross each other: even sites use 0 and 0.5, odd sites 0.25
                    // and 0.75. The index also counts sites outside the parent. Plain Opposite
                    // instead turns each pair at random, by up to half a turn either way.
                    if (nStyle == STYLE_OPPOSITE_DECUSSATE)
                        fTurn += 0.25f * static_cast<float>(i % 2);
                    else if (nStyle == STYLE_OPPOSITE)
                        fTurn += DrawRandom(streams.m_uMain) - 0.5f;
                    // Both children share the turn, but each call draws its own jitter, so with
                    // spread a pair need not sit at exactly the same height.
                    AppendSiteChild(vRecords, pParent, streams, x, w, m_pSpread, a, b, fTurn, 0);
                    AppendSiteChild(vRecords, pParent, streams, x, w, m_pSpread, a, b, fTurn + 0.5f, 1);
                    break;
                }
                case STYLE_ALTERNATING_DISTICHOUS:
                case STYLE_ALTERNATING: {
                    float fTurn = fBase;
                    if (nStyle == STYLE_ALTERNATING)
                        fTurn += DrawRandom(streams.m_uMain) - 0.5f;
                    // Flipped before use. A starting draw of 0.3 means even, so the first child
                    // takes the odd place: half a turn on, side 1.
                    bParityOdd = !bParityOdd;
                    const bool bOdd = bParityOdd;
                    AppendSiteChild(vRecords, pParent, streams, x, w, m_pSpread, a, b, bOdd ? fTurn + 0.5f : fTurn,
                                    bOdd ? 1 : 0);
                    break;
                }
                case STYLE_WHORLED: {
                    const double dPerNode =
                        AskedCount(g.EvaluateNodeValue(pParent, m_pChildrenPerNode, &streams.m_uMain, 0.0f));
                    // Both factors are cut to whole numbers in turn: 5.6 per node becomes 5, and a
                    // curve value of 0.5 gives 2.5, so two children.
                    const double dK = AskedCount(CurveAt(m_pChildrenPerNode, x) * static_cast<float>(dPerNode));
                    // Tested before the whorl is built, so that a huge count is refused without
                    // being appended first.
                    if (dK > 0.0 &&
                        !m_pGenerator->FitsChildBudget(static_cast<double>(vRecords.size() - nStart) + dK, pParent))
                        return true;
                    const int k = Trunc(dK);
                    // Five children stand 0.2 of a turn apart; two stand opposite each other.
                    const float fStep = k <= 2 ? 0.5f : 1.0f / static_cast<float>(k);
                    for (int j = 0; j < k; ++j)
                        AppendSiteChild(vRecords, pParent, streams, x, w, m_pSpread, a, b,
                                        fBase + static_cast<float>(j) * fStep, 2);
                    break;
                }
                // An unknown style places nothing, but the walk still runs on to its end.
                default:
                    break;
                }
                // A site limit and an internode length far out of range would otherwise walk
                // billions of sites in place.
                if (!m_pGenerator->FitsChildBudget(static_cast<double>(vRecords.size() - nStart), pParent))
                    return true;
            }
            // The internode curve is read at the site just handled, whereas the spiral curve on
            // the next line sees the new x. Swapping the two lines would change the angles.
            x -= CurveAt(m_pInternodeLength, x) * L;
            s += CurveAt(m_pSpiral, x) * fSpiral;
            // Tested after the step, so a site exactly at a is still handled.
            if (x < a)
                break;
        }
    }
    AppendEditOffsetChildren(vRecords, pParent, streams, a, b);
    // Comes last so that the edit-offset children are subject to the cull as well.
    CullByProbability(vRecords, nStart, vRecords.size(), streams.m_uMain, pParent);
    return false;
}
