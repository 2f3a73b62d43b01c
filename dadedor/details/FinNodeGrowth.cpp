// The fin node's growth and season: how far a fin has grown at the timeline's growth time,
// the growth rebuild, the season value and the growth wizard's settings.
#include <algorithm>
#include <cmath>

#include "dadedor/details/FinNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"

using namespace FinValue;

// Copies the parent's growth state into a plain record that ComputeGrowthState can read without
// asking the parent again. Without a parent the record keeps its defaults.
SFinParentGrowth CFinNode::ReadParentGrowth(const CNode* pParent)
{
    SFinParentGrowth P;
    if (pParent == nullptr)
        return P;
    SNodeGrowthState state;
    pParent->GetGrowthState(state);
    P.m_bActive = state.m_bGrowing;
    P.m_fRatio = state.m_fGrownFraction;
    P.m_fFullLength = state.m_fFullLength;
    P.m_fSpeed = state.m_fSpeedScale;
    P.m_fGrowthStart = state.m_fStartTime;
    P.m_fSlope = state.m_fSpeedDerivative;
    return P;
}

// Recomputes how far the fin has grown, then either empties its first-level skin or rebuilds it at
// the grown position. The fraction comes from ComputeGrowthState, which also reports through two
// flags how the position along the parent is to be worked out. A fin without a usable growth
// record or without a model ends up marked as not grown.
void CFinNode::ComputeGrowth()
{
    // Cleared first because the code below only ever sets this flag; otherwise a fin hidden at one
    // growth time would stay hidden at the next.
    m_ucModelFlags &= static_cast<uint8_t>(~MODEL_NOT_GROWN);
    const CTreeModel* pModel = GetModel();
    CNode* pParent = GetParentNode();
    if (m_pGrowth && m_pGrowth->m_bSelectable && pModel != nullptr)
    {
        const STimelineSettings T = pModel->m_sTimelineData;
        const SFinParentGrowth P = ReadParentGrowth(pParent);
        bool bInPlace = false, bParent = false;
        const float fFraction = ComputeGrowthState(T, P, bInPlace, bParent);
        m_pGrowth->m_fGrowthFraction = fFraction;
        // Written as a negated test so that NaN counts as not grown, along with 0 and the -1 that
        // ComputeGrowthState answers before the start time.
        if (!(fFraction > 0.0f))
            m_ucModelFlags |= MODEL_NOT_GROWN;
        // A hidden parent hides the fin even when the fin's own fraction is positive, so the
        // parent's flag must be up to date before this runs.
        const bool bParentHidden = pParent != nullptr && (pParent->GetModelFlags() & MODEL_NOT_GROWN) != 0;
        if ((m_ucModelFlags & MODEL_NOT_GROWN) != 0 || bParentHidden)
        {
            m_ucModelFlags |= MODEL_NOT_GROWN;
            m_cLod0.m_cFirst.ResetCounts();
            return;
        }
        const float t = GetClampedStartPercent();
        // Three ways to place the fin on a partly grown parent. By default the start shrinks with
        // the parent: 0.5 on a parent grown to 0.4 gives 0.2. In place, the point stays put while
        // the parent lengthens: 0.2 at ratio 0.4 gives 0.5, and a zero ratio leaves t unchanged.
        // In the last case the fin slides outward from the base: along 0.8 at ratio 0.7 gives 0.5.
        float fPosition = t * P.m_fRatio;
        if (bInPlace)
            fPosition = P.m_fRatio > 0.0f ? t / P.m_fRatio : t;
        else if (bParent)
            fPosition = m_pGrowth->m_fAlong - (1.0f - P.m_fRatio);
        m_pGrowth->m_fGrowthPosition = fPosition;
        if (pParent != nullptr)
        {
            LumVector3 point;
            LumMatrix3 frame;
            AttachOf(*pParent).GetSpineFrameAt(*pParent, fPosition, m_pGrowth->m_fAround, -1, point, frame, m_pGrowth->m_vecGrowthPoint);
        }
        m_ucStateFlags |= STATE_VALID_POSITION;
        // The flag is raised only around AttachFin, so that the attach code can tell a growth
        // rebuild from an ordinary one. Leaving it set would make later builds look like growth
        // builds.
        m_ucFinFlags |= FIN_GROWTH_BUILD;
        AttachFin(m_nMesh, m_cLod0, 0.0f, 0.0f);
        m_ucFinFlags &= static_cast<uint8_t>(~FIN_GROWTH_BUILD);
        return;
    }
    m_ucModelFlags |= MODEL_NOT_GROWN;
    m_cLod0.m_cFirst.ResetCounts();
}

// Answers the grown fraction, with -1 for a fin that has not started, and fills the start time,
// slope, curl offset and fold offset in the growth record. The model's timeline comes in as T and
// the parent's state as P. bInPlace and bParent are only ever set to true here, so the caller must
// pass them in as false.
float CFinNode::ComputeGrowthState(const STimelineSettings& T, const SFinParentGrowth& P, bool& bInPlace, bool& bParent)
{
    if (!m_pGrowth)
        return 0.0f;
    SFinGrowthState& g = *m_pGrowth;
    const float s = GetFloatValue(GROWTH_SPEED_SCALE);
    const float S = g.m_fSize;
    const float fNow = T.m_fGrowthFrame;
    g.m_bStartAndEnd = false;
    g.m_fSlope = 0.0f;
    // The size divides the elapsed time further down, so a zero, negative or NaN size stops here
    // with nothing grown.
    if (!(S > 0.0f))
        return 0.0f;
    const CNode* pParent = GetParentNode();
    const float fOffset = static_cast<float>(GetIntValue(GROWTH_OFFSET));
    // Turns linear progress into the grown fraction through the curve of the speed scale property;
    // the slope at the end differentiates this same curve.
    const auto Fraction = [&](float d) { return SampleCurve(GROWTH_SPEED_SCALE, d); };
    float fFraction = 0.0f;
    if (P.m_bActive)
    {
        switch (GetEnumValue(GROWTH_STYLE))
        {
        // The fin follows the parent exactly, taking its ratio and start time.
        case 2:
        {
            fFraction = P.m_fRatio;
            g.m_fStartTime = P.m_fGrowthStart;
            g.m_fSlope = P.m_fSlope;
            const float fParentLength = pParent != nullptr ? pParent->GetLength() : 0.0f;
            // The parent's slope is rescaled to the fin's own length: slope 0.5 with a fin of
            // length 2 on a parent of length 10 gives 0.1. A parent of zero length leaves the
            // slope as it is.
            if (fParentLength > 0.0f)
                g.m_fSlope *= GetLength() / fParentLength;
            g.m_bStartAndEnd = true;
            break;
        }
        case 1:
        {
            bParent = true;
            // A parent that does not move gives a start that never comes.
            const float fRate = T.m_fBranchRate * P.m_fSpeed;
            if (!(fRate != 0.0f) || !std::isfinite(fRate))
            {
                fFraction = -1.0f;
                break;
            }
            // The time the parent needs to grow the given share of its length, counted from its
            // own start. With start 0.1, length 10, rate 0.5, parent start 5 and offset 10, this
            // is 2 + 5 + 10 = 17.
            const float fStart = GetFloatValue(GROWTH_START) * P.m_fFullLength / fRate + P.m_fGrowthStart + fOffset;
            // The fin also waits until the parent has grown the length at which the fin's sliding
            // position in ComputeGrowth reaches 0. For along 0.8 that is 0.2 of the full length;
            // the later of the two times wins.
            const float m =
                pParent != nullptr ? pParent->GetGrowthTimeAt(P.m_fFullLength - P.m_fFullLength * g.m_fAlong) : -1.0f;
            g.m_fStartTime = std::max(fStart, m);
            fFraction = fNow > g.m_fStartTime ? Fraction((fNow - g.m_fStartTime) * s * T.m_fLeafRate / S) : -1.0f;
            break;
        }
        case 0:
        {
            bInPlace = true;
            const float m = pParent != nullptr ? pParent->GetGrowthTimeAt(P.m_fFullLength * g.m_fAlong) : -1.0f;
            g.m_fStartTime = m + fOffset;
            // The -1 stands for no growth time and is tested before the offset has any say, since
            // an offset of 10 would turn it into a plausible start of 9. Example of the progress:
            // 20 time units after the start, with speed 0.25, leaf rate 0.1 and size 1, it is 0.5.
            fFraction = (m != -1.0f && g.m_fStartTime < fNow)
                            ? Fraction((fNow - g.m_fStartTime) * s * T.m_fLeafRate / S)
                            : -1.0f;
            break;
        }
        default:
            fFraction = 0.0f;
            break;
        }
    }
    else
    {
        // Without a growing parent the offset alone is the start time.
        g.m_fStartTime = fOffset;
        if (fNow > g.m_fStartTime)
        {
            float d = (fNow - g.m_fStartTime) * s * T.m_fLeafRate / S;
            d = std::isfinite(d) ? std::min(std::max(d, 0.0f), 1.0f) : 0.0f;
            fFraction = Fraction(d);
        }
        else
            fFraction = -1.0f;
    }
    if (!std::isfinite(fFraction))
        fFraction = -1.0f;
    g.m_fCurlOffset = GetFloatValue(GROWTH_CURL) * SampleCurve(GROWTH_CURL, fFraction);
    g.m_fFoldOffset = GetFloatValue(GROWTH_FOLD) * SampleCurve(GROWTH_FOLD, fFraction);
    // When the fin follows its parent the slope was already derived from the parent, so the
    // curve's own slope must not replace it.
    if (g.m_bStartAndEnd)
        return fFraction;
    // This is the fraction from the previous evaluation, because ComputeGrowth stores the new one
    // only after this method returns.
    const float fPrevious = g.m_fGrowthFraction;
    // A difference over 0.001 looks backward where there is room and forward near 0, so a previous
    // fraction of 0 samples the curve at 0 and 0.001.
    if (fPrevious > 0.001f)
        g.m_fSlope = (Fraction(fPrevious) - Fraction(fPrevious - 0.001f)) / 0.001f;
    else if (fPrevious < 0.999f)
        g.m_fSlope = (Fraction(fPrevious + 0.001f) - Fraction(fPrevious)) / 0.001f;
    return fFraction;
}

// Combines the timeline's season, scaled per fin, with the fin's offsets and the strongest season
// light, and clamps the sum to 0..1. Both drop flags are answered as false.
float CFinNode::ComputeSeasonValue(bool& bDrop, bool& bDrop2) const
{
    bDrop = false;
    bDrop2 = false;
    const CTreeModel* pModel = GetModel();
    const float fSeason = pModel != nullptr ? pModel->m_sTimelineData.m_fSeason : 0.0f;
    // The start offset and the "Season:Descendant offset" values of the ancestors.
    float b = GetFloatValue(SEASON_START_OFFSET) + GetAccumulatedValue();
    // The strongest "Season light", by how much it shines along the way from the anchor point of
    // the ancestor half the generator's level up to the fin.
    if (m_pGenerator != nullptr && !m_pGenerator->m_vForceGroups.empty())
    {
        float c = 0.0f;
        bool bDirection = false;
        LumVector3 D;
        const LumMatrix3 I;
        for (const ForceGroup& group : m_pGenerator->m_vForceGroups)
        {
            if (group.m_pForce == nullptr || group.m_pProperty == nullptr || !group.m_pProperty->m_bEnabled ||
                group.m_pForce->GetForceType() != CForceObject::FORCE_SEASON_LIGHT)
                continue;
            // The direction is the same for every light, so it is worked out once, and only when a
            // season light is actually found.
            if (!bDirection)
            {
                D = (m_vecPosition - GetAncestorAnchorPoint(m_pGenerator->GetLevel() / 2, 0.0f)).Normalized();
                bDirection = true;
            }
            LumVector3 F = group.m_pForce->ComputeForce(group.m_pProperty->m_fValue, m_vecPosition, I, m_vecPosition, I,
                                                        LumVector3{}, LumVector3{});
            const float l = F.Length();
            if (!std::isfinite(l))
                continue;
            if (l != 0.0f)
                F = F * (1.0f / l);
            // Weights the light's strength l by its alignment with the direction: for l = 0.4 the
            // term is 0.4 when parallel, 0.2 at a right angle and 0 when opposed.
            const float fTerm = (F.Dot(D) + 1.0f) * 0.5f * l;
            if (std::isfinite(fTerm))
                c = std::max(c, fTerm);
        }
        b += c;
    }
    const float f = fSeason * GetFloatValue(SEASON_TIME_SCALE) + b;
    return std::isfinite(f) ? std::min(std::max(f, 0.0f), 1.0f) : 0.0f;
}

void CFinNode::EvaluateSeason(float& fSeason, bool& bDropped) const
{
    bool bSecond = false;
    fSeason = ComputeSeasonValue(bDropped, bSecond);
}

// Writes a ready-made set of growth settings into the property table. Entries that are missing or
// are not spline properties are skipped, and value and variance changes are announced through
// OnEdited only when they differ.
void CFinNode::ApplyGrowthWizard(NodePropertyTable& vTable, bool bReveal)
{
    const auto Curve = [&](int n) -> CSplineProperty* {
        return (n >= 0 && static_cast<size_t>(n) < vTable.size()) ? dynamic_cast<CSplineProperty*>(vTable[n]) : nullptr;
    };
    const auto SetValue = [](CSplineProperty* p, float fValue) {
        if (p != nullptr && p->m_fValue != fValue)
        {
            p->m_fValue = fValue;
            p->OnEdited();
        }
    };
    const auto SetVariance = [](CSplineProperty* p, float fVariance) {
        if (p != nullptr && p->m_fVariance != fVariance)
        {
            p->m_fVariance = fVariance;
            p->OnEdited();
        }
    };
    const auto SetProfile = [](CSplineProperty* p, int nPreset) {
        if (p == nullptr)
            return;
        p->EnsureCurve();
        p->m_pProfileCurve->SetPreset(nPreset);
    };
    // A smooth fall from 1 to 0.
    LumBezierSpline fall;
    fall.AddControlPoint(LumVector2{0.0f, 1.0f}, LumVector2{1.0f, 0.0f}, 0.45f);
    fall.AddControlPoint(LumVector2{1.0f, 0.0f}, LumVector2{1.0f, 0.0f}, 0.45f);
    for (int n : {GROWTH_SPEED_SCALE, GROWTH_SIZE, GROWTH_ORIENTATION, GROWTH_CURL, GROWTH_FOLD, GROWTH_START,
                  GROWTH_OFFSET})
        if (CSplineProperty* p = Curve(n))
        {
            // Cleared before the count is ensured, so that no earlier parent curve survives and
            // exactly the preset one is used.
            p->m_vecParentCurves.clear();
            p->EnsureCurveCount(1);
            if (!p->m_vecParentCurves.empty())
                p->m_vecParentCurves[0].SetPreset(1);
        }
    SetValue(Curve(GROWTH_SPEED_SCALE), 0.25f);
    SetVariance(Curve(GROWTH_SPEED_SCALE), 0.05f);
    SetProfile(Curve(GROWTH_SPEED_SCALE), 12);
    // Selects between two of the start rules in ComputeGrowthState: 0 lets the fin start once the
    // parent has reached its place, 1 makes it slide out along the parent.
    if (GROWTH_STYLE < static_cast<int>(vTable.size()) && vTable[GROWTH_STYLE] != nullptr)
        vTable[GROWTH_STYLE]->SetInt(bReveal ? 0 : 1);
    SetValue(Curve(GROWTH_START), 0.1f);
    SetVariance(Curve(GROWTH_START), 0.05f);
    SetProfile(Curve(GROWTH_SIZE), 12);
    SetValue(Curve(GROWTH_ORIENTATION), 1.0f);
    SetProfile(Curve(GROWTH_ORIENTATION), 12);
    SetValue(Curve(GROWTH_CURL), -0.5f);
    // ComputeGrowthState multiplies the value by its curve, so with this falling profile the curl
    // offset runs from -0.5 at the start to 0 when fully grown. The fold below works the same way
    // from -0.25.
    if (CSplineProperty* p = Curve(GROWTH_CURL))
    {
        p->EnsureCurve();
        *p->m_pProfileCurve = fall;
    }
    SetValue(Curve(GROWTH_FOLD), -0.25f);
    if (CSplineProperty* p = Curve(GROWTH_FOLD))
    {
        p->EnsureCurve();
        *p->m_pProfileCurve = fall;
    }
    SetValue(Curve(GROWTH_OFFSET), 10.0f);
    SetVariance(Curve(GROWTH_OFFSET), 10.0f);
}
