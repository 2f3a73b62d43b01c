// Wind levels and the twelve wind floats of every spine vertex, by the model's wind shader
// mode: 0-5 the legacy data, 6 the single-level data, 7 and 8 the wind levels (9: none).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/WindKeys.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SkinWindData.h"
#include "lumcommon_source/LumMatrix3.h"

namespace {

// Copies the values a default-constructed SWindData holds, so a caller that returns early still
// hands out a complete block.
void DefaultBlock(std::array<float, 12>& a)
{
    const SWindData wind;
    std::memcpy(a.data(), wind.m_af, sizeof(wind.m_af));
}

void CopyBlock(std::array<float, 12>& a, const float* p) { std::memcpy(a.data(), p, 12 * sizeof(float)); }

// Truncation is towards zero, so the sign stays: 2.25 gives 0.25 and -2.25 gives -0.25.
float Fraction(float x) { return x - std::trunc(x); }

// v scaled by the ratio (num / den) and blended in by w: v + (num / den x v - v) w. A
// denominator that is not positive leaves v alone.
float Grow(float v, float fNum, float fDen, float w)
{
    // Written as a negated test so that a NaN denominator also leaves v alone.
    if (!(fDen > 0.0f))
        return v;
    // With v = 2, lengths 15 over 10 and w = 0.5, the scaled value is 3 and the result 2.5.
    return v + (fNum / fDen * v - v) * w;
}

}  // namespace

// Finds the two spine vertices around fPosition and blends their floats in the form the wind mode
// needs. bUseLastVertex skips the search and takes the last vertex as it is; on an empty spine it
// has no effect.
void CBranchNode::GetWindParameters(std::array<float, 12>& afOut, float fPosition, int, bool& bUseLastVertex) const
{
    DefaultBlock(afOut);
    const SpineVertexList& v = m_sLod0.m_vSpine;
    const int nMode = GetModelSettings().m_nWindMode;
    if (bUseLastVertex && !v.empty())
    {
        NoteSpineRead(this, v.size() - 1, v.size() - 1);
        CopyBlock(afOut, v.back().m_afWind);
        return;
    }
    size_t a = 0, b = 0;
    float f = 0.0f;
    bool bFound = false;
    // Stops at the first vertex whose parameter reaches fPosition, so the parameters must ascend
    // along the spine. With parameters 0, 0.5 and 1, position 0.75 gives a = 1, b = 2 and f = 0.5.
    for (size_t j = 0; j < v.size() && !bFound; ++j)
        if (fPosition - 1e-7f <= v[j].m_fParameter)
        {
            b = j;
            a = j == 0 ? 0 : j - 1;
            const float d = v[b].m_fParameter - v[a].m_fParameter;
            // Equal parameters, or a match at vertex 0 where a and b are the same, would divide by
            // zero; f = 1 takes vertex b whole.
            f = d != 0.0f ? (fPosition - v[a].m_fParameter) / d : 1.0f;
            bFound = true;
        }
    if (bFound)
        NoteSpineRead(this, a, b);
    else
        NoteWholeRead(this);
    if (nMode == 6 || nMode == 7)
    {
        if (bFound)
        {
            const SWindData wind = InterpolateWindData(v[a].m_afWind, v[b].m_afWind, f, nMode);
            std::memcpy(afOut.data(), wind.m_af, sizeof(wind.m_af));
        }
        else if (!v.empty())
            CopyBlock(afOut, (fPosition >= 1.0f ? v.back() : v.front()).m_afWind);
        return;
    }
    if (!bFound)
    {
        // Only the four legacy floats are cleared; the other eight keep their defaults.
        for (int i = 0; i < 4; ++i)
            afOut[i] = 0.0f;
        return;
    }
    for (int i : {0, 2})
    {
        const float p = v[a].m_afWind[i];
        const float q = v[b].m_afWind[i];
        const float ip = std::trunc(p) / 1000.0f;
        const float iq = std::trunc(q) / 1000.0f;
        // These slots carry two values: the whole part is a weight in thousandths, the fraction a
        // rotation. Only the weight is blended, and the fraction comes from vertex a. For 500.25
        // and 1000.75 at f = 0.5 the result is 750.25.
        afOut[i] = Fraction(p) + std::trunc((ip + (iq - ip) * f) * 1000.0f);
    }
    for (int i : {1, 3})
        afOut[i] = v[a].m_afWind[i] + (v[b].m_afWind[i] - v[a].m_afWind[i]) * f;
}

// Gives each of the three Apply methods its starting block and level. Without a parent these are
// the defaults and level 0.
void CBranchNode::GetParentWind(BranchWindBlock& afParent, int& nParentLevel) const
{
    DefaultBlock(afParent);
    nParentLevel = 0;
    const CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return;
    bool bUseLast = m_pHandDrawn != nullptr;
    WindParametersAt(*pParent, afParent, GetClampedStartPercent(), 0, bUseLast);
    // Held at 0 or above, as the callers count their own level up from it.
    nParentLevel = std::max(WindLevelOf(*pParent), 0);
}

// Must run for m_sLod0 before the other records: only that call sets m_nWindLevel, and the later
// ones read it. Direction and length also come from m_sLod0, so all records of a branch agree on
// them.
void CBranchNode::ApplyWindLevel(SBranchLodRecord& record)
{
    using namespace BranchValue;
    BranchWindBlock P;
    int L = 0;
    GetParentWind(P, L);
    const bool bLod0 = &record == &m_sLod0;
    const bool bApply = GetBoolValue(WIND_APPLY) && L < 4;
    if (bLod0)
    {
        m_nWindLevel = L;
        if (bApply)
        {
            m_nWindLevel = L + 1;
            const int o = GetIntValue(WIND_LEVEL_OFFSET);
            if (o != 0)
            {
                // Tests the level before the offset is added.
                if (m_nWindLevel != 1)
                    QueueMessage("1Wind level offset is causing a middle wind level to be skipped (rendering artifacts "
                                 "may occur).");
                // Held to the four levels there are.
                m_nWindLevel = std::min(std::max(m_nWindLevel + o, 1), 4);
            }
        }
    }
    SpineVertexList& spine = record.m_vSpine;
    if (!bApply)
    {
        // A branch without its own level carries the parent's block unchanged on every vertex.
        for (SSpineVertex& v : spine)
            std::memcpy(v.m_afWind, P.data(), sizeof(v.m_afWind));
        return;
    }
    const int nLevel = m_nWindLevel;
    if (nLevel >= 1 && nLevel <= 4)
    {
        // Each level owns three floats: position key, packed direction, weight. Level 2 starts at
        // g = 3, so g - 1 is the weight of level 1.
        const int g = 3 * (nLevel - 1);
        P[g] = PackPositionKey(m_vecPosition);
        // Grow only multiplies, so a weight of exactly zero could never increase along this
        // branch.
        if (nLevel >= 2 && P[g - 1] == 0.0f)
            P[g - 1] = 0.0001f;
    }
    LumVector3 u{0.0f, 0.0f, 1.0f};
    if (nLevel >= 1 && nLevel <= 4 && !m_sLod0.m_vSpine.empty())
        u = (m_sLod0.m_vSpine.back().m_vecPosition - m_sLod0.m_vSpine.front().m_vecPosition).Normalized();
    const float fPackedU = EncodePackedVector(u);
    const CNode* pParent = GetParentNode();
    const CNode* pGrand = pParent != nullptr ? pParent->GetParentNode() : nullptr;
    const CNode* pGreat = pGrand != nullptr ? pGrand->GetParentNode() : nullptr;
    const float fOwn = GetLength();
    const float fParentLength = pParent != nullptr ? pParent->GetLength() : 0.0f;
    const float a = pGrand != nullptr ? pGrand->GetLength() : 0.0f;
    const float gl = pGreat != nullptr ? pGreat->GetLength() : 0.0f;
    const float s = m_fAttachParameter;
    const float fFull = m_fSpineLength;
    const float fInherited = GetFloatValue(WIND_INHERITED_WEIGHT_SCALE);
    const float fWeight = GetFloatValue(WIND_WEIGHT);
    const float fLambda = m_sLod0.m_fLength;
    for (SSpineVertex& v : spine)
    {
        const float t = v.m_fParameter;
        // Starts afresh from P at each vertex, so the growth below does not build up from one
        // vertex to the next.
        BranchWindBlock B = P;
        // t is 0 at the start of the spine, which makes w 0 there and leaves the inherited weights
        // equal to the parent's at the joint.
        float w = fInherited * t * (m_pHandDrawn ? 2.0f : 1.0f);
        if (s + fFull > 0.0f)
            w *= s / (s + fFull);
        const float D = fWeight * SampleCurve(WIND_WEIGHT, t) * 0.5f;
        switch (nLevel)
        {
        case 1:
            B[1] = fPackedU;
            B[2] = D * fLambda;
            break;
        case 2:
            B[2] = Grow(B[2], fOwn + fParentLength, fParentLength, w);
            B[4] = fPackedU;
            B[5] = D * fLambda;
            break;
        case 3:
            // A level offset can give level 3 to a branch with no grandparent; its block then
            // stays P with the new position key.
            if (pGrand != nullptr)
            {
                B[5] = Grow(B[5], fOwn + fParentLength, fParentLength, w);
                B[2] = Grow(B[2], fOwn + fParentLength + a, fParentLength + a, w);
                B[7] = fPackedU;
                B[8] = D * fLambda;
            }
            break;
        case 4:
            if (pGreat != nullptr)
            {
                const float fP = fOwn + fParentLength;
                // Each inherited weight grows by the ratio of chain length with this branch to the
                // length without it, and the chain reaches further back for the lower levels.
                B[5] = Grow(B[5], fP + a, fParentLength + a, w);
                B[2] = Grow(B[2], fP + a + gl, fParentLength + a + gl, w);
                B[8] = Grow(B[8], fP, fParentLength, w);
                B[10] = fPackedU;
                B[11] = D * fLambda;
            }
            break;
        default:
            break;
        }
        std::memcpy(v.m_afWind, B.data(), sizeof(v.m_afWind));
    }
}

void CBranchNode::ApplySingleLevelWindData(SBranchLodRecord& record)
{
    using namespace BranchValue;
    BranchWindBlock P;
    int L = 0;
    GetParentWind(P, L);
    const bool bLod0 = &record == &m_sLod0;
    if (bLod0)
        m_nWindLevel = L;
    SpineVertexList& spine = record.m_vSpine;
    if (!GetBoolValue(WIND_APPLY) || L >= 4)
    {
        // By the slots filled below, this is direction +x, length 1 and weight 0.
        static const float kFirst[12] = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        for (SSpineVertex& v : spine)
            std::memcpy(v.m_afWind, L > 0 ? P.data() : kFirst, sizeof(v.m_afWind));
        return;
    }
    if (bLod0)
        m_nWindLevel = std::min(L + 1, 1);
    // Only a branch at parent level 0 computes these values; deeper ones pass on what they
    // inherit, so a whole limb shares one direction, length and end point.
    if (L == 0 && !m_sLod0.m_vSpine.empty())
    {
        const SpineVertexList& v0 = m_sLod0.m_vSpine;
        const LumVector3 chord = v0.back().m_vecPosition - v0.front().m_vecPosition;
        const LumVector3 n = chord.Normalized();
        P[0] = n.x;
        P[1] = n.y;
        P[2] = n.z;
        if (GetModelSettings().m_bGrassWind)
        {
            // Grass mode puts the x and y of the spine's start in place of the direction's; z
            // stays the direction's.
            P[0] = v0.front().m_vecPosition.x;
            P[1] = v0.front().m_vecPosition.y;
        }
        P[3] = std::min(std::max(chord.Length(), 0.0f), 255.0f);
        P[8] = v0.back().m_vecPosition.x;
        P[9] = v0.back().m_vecPosition.y;
        P[10] = v0.back().m_vecPosition.z;
    }
    const float fWeight = GetFloatValue(WIND_WEIGHT);
    for (SSpineVertex& v : spine)
    {
        // Slots 5 to 7 are not written and keep what the vertex held.
        for (int i : {0, 1, 2, 3, 8, 9, 10, 11})
            v.m_afWind[i] = P[i];
        // The own weight adds to the inherited one and is capped: 0.75 + 0.5 gives 1.
        v.m_afWind[4] = std::min(1.0f, fWeight * SampleCurve(WIND_WEIGHT, v.m_fParameter) + P[4]);
    }
}

// Holds two levels, a pair of floats each: packed weight with rotation, then packed direction.
// From parent level 2 on, the parent's four floats are copied.
void CBranchNode::ApplyLegacyWindData(SBranchLodRecord& record)
{
    using namespace BranchValue;
    BranchWindBlock P;
    int L = 0;
    GetParentWind(P, L);
    const bool bLod0 = &record == &m_sLod0;
    if (bLod0)
        m_nWindLevel = L;
    SpineVertexList& spine = record.m_vSpine;
    if (!GetBoolValue(WIND_APPLY) || L >= 2)
    {
        for (SSpineVertex& v : spine)
            for (int i = 0; i < 4; ++i)
                v.m_afWind[i] = P[i];
        return;
    }
    const int nLevel = L + 1;
    if (bLod0)
        m_nWindLevel = nLevel;
    const float fRotation = GetFloatValue(WIND_ROTATION);
    LumMatrix3 R;
    R.RotateZ(fRotation * 360.0f);
    LumVector3 sum;
    // Sums the first axis of every rotated frame, so the whole spine gets one average direction.
    for (const SSpineVertex& v : spine)
        sum += (v.m_matFrame * R).GetRow(0);
    const float K = EncodePackedVector(sum.Normalized());
    // Whole turns and the sign drop out, which keeps rho in 0 to 1, below 1: -1.25 gives 0.25.
    const float rho = Fraction(std::fabs(fRotation));
    const float W = GetFloatValue(WIND_WEIGHT);
    for (SSpineVertex& v : spine)
    {
        const float e = std::max(0.0f, SampleCurve(WIND_WEIGHT, v.m_fParameter));
        // Truncating first leaves the fraction free for rho: a curve value of 0.5, weight 1 and
        // rotation 0.25 pack to 500.25, which GetWindParameters takes apart again.
        const float fPacked = std::trunc(e * W * 1000.0f) + rho;
        if (nLevel == 1)
        {
            v.m_afWind[0] = fPacked;
            v.m_afWind[1] = K;
            v.m_afWind[2] = 0.0f;
            v.m_afWind[3] = 0.0f;
        }
        else
        {
            // The second level keeps the parent's pair and writes its own after it.
            v.m_afWind[0] = P[0];
            v.m_afWind[1] = P[1];
            v.m_afWind[2] = fPacked;
            v.m_afWind[3] = K;
        }
    }
}
