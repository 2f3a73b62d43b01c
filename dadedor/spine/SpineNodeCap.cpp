// End caps of a spine node's parts: which part gets a cap (the tip's size against the
// generator's largest radius), the cap builder's settings from the node's cap values (the
// right arm of a fork varies them by the cap variance), the border ring the branch skin keeps
// or releases, and the cap mesh build.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"

using namespace SpineValue;

namespace {

constexpr float kTwoPi = 6.2831855f;

}  // namespace

float CSpineNode::GetCapValue(int nIndex) const { return GetFloatValue(nIndex); }

float CSpineNode::SampleCapCurve(int nIndex, float t) const { return SampleCurve(nIndex, t); }

// Returns 2 to kMaxCapRings. Styles 1 and 3 take the setting as an absolute count; the others
// scale it by base radius over size, so radius 0.5, size 1 and setting 40 give 10.
int CSpineNode::CapRingCount(float t) const
{
    const int style = GetEnumValue(SEGMENTS_STYLE);
    const float z = GetSizeScalar();
    double I = 0.0;
    if (style == 1 || style == 3)
        I = static_cast<double>(GetIntValue(SEGMENTS_CAP));
    else
        I = std::trunc((z != 0.0f ? static_cast<double>(m_fBaseRadius) / z : 0.0) * GetNumberValue(SEGMENTS_CAP) * 0.5);
    // Truncated before the multiplier is applied: 7 rings at 0.5 become 3, and times 1.5 give 4,
    // where a single truncation at the end would give 5.
    const double I1 = std::trunc(static_cast<double>(SampleCurve(LOD_CAP_RINGS, t)) * I);
    const double I2 = std::trunc(static_cast<double>(SampleCurve(LOD_SEGMENT_MULTIPLIER, t)) *
                                 (I1 * static_cast<double>(GetFloatValue(SEGMENTS_MULTIPLIER))));
    // Catches NaN and infinity as well as counts below one, and the clamp below precedes the cast,
    // so the conversion to int stays in range.
    if (!std::isfinite(I2) || I2 < 1.0)
        return 2;
    return static_cast<int>(std::min(I2, static_cast<double>(kMaxCapRings - 1))) + 1;
}

// Decides on the cap and fills its settings, but builds no mesh; BuildEndCapMesh does that from
// the cap left here. The branch skin must exist first, as its last ring is measured.
void CSpineNode::PlaceEndCap(SSpineLod& record, float t, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr)
        return;
    // 1. No caps: no border ring was reserved either.
    if (!GetBoolValue(GEOMETRY_CAP))
    {
        pPart->m_pCap.reset();
        return;
    }
    const std::vector<SSpineVertex>& V = pPart->m_vSpine;
    const bool bRing = !V.empty() && RingInSkin(*pPart, V.size() - 1, false);
    // Noted before the decision, because a reserved ring has to be given back at the end if the
    // cap is dropped or has no border.
    const bool bBorderReserved = !V.empty() && RingInSkin(*pPart, V.size() - 1, true);
    // A fork is capped on its arms, as the main part ends where they begin; an unforked spine is
    // capped on part 0.
    bool bCap = bRing && (IsBifurcated() ? nPart > 0 : nPart == 0);
    // 3. - 4. The tip's size against the generator's largest radius; no basis, no cap.
    if (bCap)
    {
        const SSpineVertex& last = V.back();
        const CSkinVertex* ring = pPart->m_pBranchSkin->m_pVertices + last.m_nRingStart;
        float fMin = FLT_MAX;
        for (int j = 0; j < last.m_nRingCount; ++j)
        {
            const LumVector3 d = ring[j].m_vPosition - last.m_vecPosition;
            fMin = std::min(fMin, m_fBaseRadius != 0.0f ? d.Length() : d.Dot(d));
        }
        // Puts the ring's narrowest reach in units of the radius setting: 0.1 on a base radius of
        // 0.5 with a setting of 2 gives 0.4.
        const float m = m_fBaseRadius != 0.0f ? fMin / m_fBaseRadius * GetFloatValue(BRANCH_RADIUS) : fMin;
        const SLodBasis* pBasis = m_pGenerator != nullptr ? FindLodBasis(m_pGenerator) : nullptr;
        // A higher threshold lets smaller tips keep their cap: 0.9 with a largest radius of 2 sets
        // the limit at 0.2, so 0.4 passes at a curve value of 1.
        bCap = pBasis != nullptr && m * std::max(SampleCurve(LOD_CAP_THRESHOLD, t), 0.0f) >
                                        (1.0f - GetFloatValue(LOD_CAP_THRESHOLD)) * pBasis->m_fMaxRadius;
    }
    if (!bCap)
        pPart->m_pCap.reset();
    else
    {
        if (!pPart->m_pCap)
            pPart->m_pCap = std::make_unique<CCap>();
        CCap& cap = *pPart->m_pCap;
        const float z = GetSizeScalar();
        cap.m_fVScale = 0.075f;
        // Points into the part's spine vector, so it must be set again after the spine is rebuilt,
        // as BuildGeometry and BuildEndCapMesh do.
        cap.m_pSpineVertex = &V.back();
        cap.m_fLengthToTip = pPart->m_fTotalLength;
        // An arm's length counts from the base of the main part: an arm of 2 on a main part of 4
        // gives 6.
        if (nPart > 0 && record.m_apParts[0])
            cap.m_fLengthToTip += record.m_apParts[0]->m_fTotalLength;
        cap.m_fBorder = GetFloatValue(CAP_BORDER);
        cap.m_fOffset = z * GetFloatValue(CAP_OFFSET);
        cap.m_fScale = GetFloatValue(CAP_SCALE);
        cap.m_fSizeScalar = z;
        cap.m_pNode = this;
        cap.m_nDisplacementValueIndex = CAP_DISP_AMOUNT;
        cap.m_nRingCount = CapRingCount(t);
        // The setting is in turns: 0.25 becomes a quarter circle in radians.
        float fAngle = GetFloatValue(CAP_ANGLE) * kTwoPi;
        float fSlope = GetFloatValue(CAP_SLOPE);
        float fTexAngle = GetFloatValue(CAP_DISP_ANGLE);
        float fVOffset = GetFloatValue(CAP_DISP_V_OFFSET), fUOffset = GetFloatValue(CAP_DISP_U_OFFSET);
        if (nPart == 2)
        {
            const float v = GetFloatValue(BIFURCATION_CAP_VARIANCE);
            SRandomPosition stream = 0;
            // The stream starts from the node's seed, so a rebuild repeats the same variation.
            // Each setting has its own draw; changing their order would alter existing trees.
            FoldSeed(stream, GetSeedValue(BIFURCATION_SEED));
            float r[5];
            for (float& f : r)
                f = DrawRandom(stream);
            const float S = fSlope;
            fAngle = ((2.0f * r[0] - 1.0f) * v + GetFloatValue(CAP_ANGLE)) * kTwoPi;
            // Blends from S at variance 0 to S * (2r - 1) at variance 1: S = 0.4, v = 0.5 and r =
            // 0.75 give 0.3. The change is proportional to S, so a slope of 0 stays 0.
            fSlope = S + v * ((2.0f * S * r[1] - S) - S);
            fTexAngle = v * (2.0f * r[2] - 1.0f) + fTexAngle;
            fVOffset = v * (2.0f * r[3] - 1.0f) + fVOffset;
            fUOffset = v * (2.0f * r[4] - 1.0f) + fUOffset;
        }
        cap.m_fAngle = fAngle;
        cap.m_fSlope = fSlope;
        cap.SetTransform(fUOffset, fVOffset, GetFloatValue(CAP_DISP_UV_TILE), fTexAngle);
        cap.m_sBaseLayer = GetBaseTexCoordLayer();
        cap.m_sDetailLayer = GetDetailTexCoordLayer();
    }
    // The border ring stays only for a cap that uses it.
    if (bBorderReserved && !(pPart->m_pCap && pPart->m_pCap->m_fBorder != 0.0f))
        pPart->m_pBranchSkin->ReleaseVertices(static_cast<uint32_t>(V.back().m_nRingCount));
}

// Comes after PlaceEndCap and does nothing for a part it left without a cap.
void CSpineNode::BuildEndCapMesh(SSpineLod& record, float, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr || !pPart->m_pCap || !pPart->m_pBranchSkin || pPart->m_vSpine.empty())
        return;
    CCap& cap = *pPart->m_pCap;
    cap.m_pSpineVertex = &pPart->m_vSpine.back();
    cap.Build(*pPart->m_pBranchSkin, GetModel(), m_aValues[CAP_DISP_SOURCE].GetEnum(m_vEdits));
    cap.m_cSkin.ComputeBounds(m_boxNode);
    cap.m_cSkin.SetAnchor(m_vecPosition, false);
}
