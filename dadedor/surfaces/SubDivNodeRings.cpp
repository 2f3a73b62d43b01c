// The cage rings of a SubDiv node: one ring of cage points around every cage-spine vertex with
// its radius, texture coordinates, squeeze, displacement, flares and relax weight; and the
// flare list drawn from the Branch:Flares rows.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SubDivValue;

namespace {

// Builds the cage points that later become the corners of the cage quads. The first pass over the
// spine settles radius, point range and texture V for the rings; the second places the points and
// stores displacement and flares as a separate vector, leaving the positions undisplaced. Internal
// flares need a third pass, because they are scaled by the extremes found over the whole node. Two
// random streams are in play, one for the jitter and one for the flares, so the order of draws
// within a stream decides the shape.
constexpr float kTwoPi = 6.28318530717959f;

// The detail u of a clamped detail layer at u (0 .. 1 around the ring): the layer's clamp
// range spread over the arc of 360 / tiles degrees that starts at the layer's offset.
float ClampedDetailU(const STexCoordLayer& detail, float fDetailUTiles, float u)
{
    // An offset of 1 starts the arc at 90 degrees, and 4 tiles make it 90 degrees wide. At u =
    // 0.375 the angle is 135, half way along the arc, so the result lies midway between the left
    // and right clamp values. Angles outside the arc stick to its nearer end.
    float a = std::max(detail.m_fUOffset * 90.0f, 0.0f);
    a = std::isfinite(a) ? std::fmod(a, 360.0f) : 0.0f;
    const float w = fDetailUTiles != 0.0f ? 360.0f / fDetailUTiles : 0.0f;
    float e = a + w;
    // An arc running past the full circle is moved back with its width kept: a start of 270 with a
    // width of 180 becomes 180 to 360.
    if (e > 360.0f)
    {
        e = 360.0f;
        a = 360.0f - w;
    }
    const float fAngle = std::min(std::max(u * 360.0f, a), e);
    return w != 0.0f ? (fAngle - a) / w * (detail.m_fClampRight - detail.m_fClampLeft) + detail.m_fClampLeft
                     : detail.m_fClampLeft;
}

}  // namespace

// The result counts the seam point, so a ring has one distinct point fewer than this returns. With
// a junction loop the ring must match the loop point for point, or BuildSubdivisionSkin makes no
// join; the loop's size is therefore taken as it is, odd or even, up to the limit.
int CSubDivNode::GetRingSize(bool& bBounded) const
{
    bBounded = false;
    int64_t R = 0;
    if (!m_vJunctionLoop.empty())
    {
        R = static_cast<int64_t>(m_vJunctionLoop.size()) + 1;
    }
    else
    {
        // The sum is 64 bits wide so that adding 1 to the largest int cannot overflow. An odd R
        // means an even number of distinct points, which BuildCapCage needs to close the tip: 7
        // segments give 8, then 9, so 8 points; 2 segments give 3, then 4, then 5, so 4 points.
        R = m_bJunctionFailed ? 5 : static_cast<int64_t>(GetIntValue(SEGMENTS_RADIAL)) + 1;
        R = std::max<int64_t>(R, 4);
        if (R % 2 == 0)
            ++R;
    }
    if (R > kMaxRingPoints + 1)
    {
        bBounded = true;
        R = kMaxRingPoints + 1;
    }
    return static_cast<int>(R);
}

// Zero and negative numbers mean no flares and are not reported as bounded; only a number cut down
// to the limit is.
int CSubDivNode::GetFlareCount(bool& bBounded) const
{
    bBounded = false;
    const int32_t n = GetIntValue(FLARES_NUMBER);
    if (n <= 0)
        return 0;
    if (n > kMaxFlares)
    {
        bBounded = true;
        return kMaxFlares;
    }
    return n;
}

float CSubDivNode::RadiusCurveAt(float t) const
{
    return SampleCurve(GetEnumValue(RADIUS_STYLE) == 0 ? ABSOLUTE_RADIUS : RELATIVE_RADIUS, t);
}

// Returns without rings when there is no cage node or spine, which BuildSubdivisionSkin checks for
// again. The spine vertices are updated in place, so BuildCageSpine has to run first.
void CSubDivNode::BuildCageRings()
{
    if (FindCageNode() == nullptr || m_vCageSpine.empty())
        return;
    bool bBounded = false;
    const int R = GetRingSize(bBounded);
    if (bBounded)
        QueueMessage(kCageBoundedMessage);
    // D is the number of distinct points. The closing point of a ring goes to m_vSeamVertices, so
    // m_vCageVertices holds exactly D entries per ring and ring k starts at k * D.
    const int D = R - 1;
    const size_t nRings = m_vCageSpine.size();
    m_vCageVertices.assign(static_cast<size_t>(D) * nRings, SCageVertexRecord());
    const float c = m_pHandDrawn ? 90.0f : 0.0f;

    STexCoordLayer base, detail;
    GetBaseTexCoordSettings(base);
    GetDetailTexCoordSettings(detail);
    const float s = GetSizeScalar();
    const float fRatio = s != 0.0f ? std::sqrt(std::max(m_fRadius / s, 0.0f)) : 0.0f;
    // A wrapped texture meets itself at the seam only with a whole number of tiles: 2.6 becomes 3,
    // while 0.3 would round to 0 and becomes 1.
    auto wholeTiles = [](float x) {
        const float f = std::floor(x + 0.5f);
        return std::isfinite(f) && f != 0.0f ? f : 1.0f;
    };
    m_fUTiles = wholeTiles(base.m_bUAbsolute ? base.m_fUTile : fRatio * base.m_fUTile);
    {
        const float x = detail.m_bUAbsolute ? detail.m_fUTile : fRatio * detail.m_fUTile;
        // A clamped detail layer does not wrap, so its tile count may stay fractional; it only
        // sets the width of the arc in ClampedDetailU.
        m_fDetailUTiles = detail.m_bClampU ? (std::isfinite(x) && x != 0.0f ? x : 1.0f) : wholeTiles(x);
    }

    for (size_t k = 0; k < nRings; ++k)
    {
        SSpineVertex& v = m_vCageSpine[k];
        const float t = v.m_fParameter;
        // A ring of radius 0 (a profile ending in a point, or an edit offset below 0) would weld
        // into one cage point: rings keep a hundredth of the base radius.
        const float r = std::max(m_fRadius * RadiusCurveAt(t), 0.01f * m_fRadius);
        // A radius that is not finite becomes 0 here, so the points of that ring fall on the spine
        // instead of spreading NaN.
        v.m_fRadius = v.m_fSecondRadius = std::isfinite(r) ? std::max(r, 0.0f) : 0.0f;
        v.m_nRingStart = m_nFirstCageVertex + static_cast<int32_t>(k) * D;
        v.m_nRingCount = D;
        // Absolute V follows the spine parameter and the tile curve, relative V the length along
        // the spine: with 2 tiles, a length of 10 and a start of 0 it is 2 * 10 * 0.075 = 1.5.
        v.m_fBaseV = base.m_bVAbsolute ? SampleCurve(BASE_V_TILE, t) * t * base.m_fVTile + base.m_fVStart
                                       : base.m_fVTile * v.m_fLength * 0.075f + base.m_fVStart;
        v.m_fDetailV = detail.m_bVAbsolute ? detail.m_fVTile * t + detail.m_fVStart
                                           : detail.m_fVTile * v.m_fLength * 0.075f + detail.m_fVStart;
    }
    if (!m_vJunctionLoop.empty())
        ComputeJunctionTexCoordStart();

    SRandomPosition stream = 0;
    FoldSeed(stream, 0);
    const float fAmount = GetFloatValue(DISPLACEMENT_AMOUNT);
    const float fOffset = GetFloatValue(DISPLACEMENT_OFFSET);
    const float fUTile = static_cast<float>(GetIntValue(DISPLACEMENT_U_TILE));
    const float fVTile = GetFloatValue(DISPLACEMENT_V_TILE);
    const float fUOffset = GetFloatValue(DISPLACEMENT_U_OFFSET);
    const float fVOffset = GetFloatValue(DISPLACEMENT_V_OFFSET);
    const float fPinch = GetFloatValue(FLARES_PINCH);
    const float fTwist = GetFloatValue(FLARES_TWIST);
    const float fRelax = GetFloatValue(RELAX_SCALE);
    // The flares must exist before the point loop calls flareSum. They draw from a stream of their
    // own, so changing their number leaves the jitter stream as it was.
    BuildFlares();
    const bool bInternal = GetEnumValue(FLARES_STYLE) == 1;
    m_vSeamVertices.assign(nRings, SCageVertexRecord());
    const float fSqueeze = GetFloatValue(SQUEEZE_AMOUNT);
    const float fDamp = GetFloatValue(SQUEEZE_DAMPENING);
    float fFlareMin = FLT_MAX, fFlareMax = -FLT_MAX;
    const int32_t nSource = GetIntValue(DISPLACEMENT_SOURCE);
    const bool bBaseMapping = GetEnumValue(DISPLACEMENT_MAPPING) == 0;
    const CTreeModel* pModel = GetModel();
    // A height of 0.5 is the map's neutral level, so a missing model or a value that is not finite
    // gives no displacement beyond the offset setting.
    auto displacement = [&](float u, float v) {
        const float h = pModel != nullptr ? pModel->EvaluateDisplacement(nSource, u, v) : 0.5f;
        return std::isfinite(h) ? h : 0.5f;
    };
    auto flareSum = [&](float u, float l, float t) {
        float sum = 0.0f;
        for (const SFlare& flare : m_vFlares)
            sum += flare.Evaluate(u * kTwoPi, l, &m_aValues[FLARES_LENGTH], ProfileCurve(FLARES_LENGTH),
                                  &m_aValues[FLARES_HEIGHT], ProfileCurve(FLARES_HEIGHT), this, fPinch, fTwist * t);
        return sum * SampleCurve(FLARES_CONTRIBUTION, t);
    };

    bool bFirst = true;
    size_t nNext = 0;
    for (size_t k = 0; k < nRings; ++k)
    {
        const SSpineVertex& ring = m_vCageSpine[k];
        const LumMatrix3& M = ring.m_matFrame;
        const LumVector3 C = ring.m_vecPosition;
        const float r = ring.m_fRadius, t = ring.m_fParameter, l = ring.m_fLength;
        const float dc = SampleCurve(DISPLACEMENT_AMOUNT, t);
        const float dv = ClampDetailV(ring.m_fDetailV);
        const float j = GetFloatValue(DISPLACEMENT_DIRECTION_OFFSET) * 2.0f * SampleCurve(DISPLACEMENT_DIRECTION_OFFSET, t);
        // The loop includes p = D, where u is 1: the first point again, but with U a full turn
        // further on. It goes to the seam list and does not advance nNext.
        for (int p = 0; p < R; ++p)
        {
            const float u = static_cast<float>(p) / static_cast<float>(R - 1);
            SCageVertexRecord& out = p < D ? m_vCageVertices[nNext++] : m_vSeamVertices[k];
            out = SCageVertexRecord();
            LumMatrix3 F = M;
            F.RotateZ(u * 360.0f + c);
            LumVector3 P = C + F.GetRow(0) * r;
            // The normal is taken before the squeeze and stays radial, so displacement and flares
            // keep their direction on a squeezed ring.
            out.m_vecNormal = (P - C).Normalized();
            if (fSqueeze > 0.0f)
            {
                const float s1 = SampleCurve(SQUEEZE_AMOUNT, t) * fSqueeze;
                const float s2 = SampleCurve(SQUEEZE_DAMPENING, t);
                const float g = std::fabs(M.GetRow(2).z);
                // This equals s1 * (1 - g * s2 * fDamp). With s1 = 0.5 and full dampening, a frame
                // whose third row is vertical (g = 1) is not squeezed, and one where it is
                // horizontal (g = 0) gets 0.5. The point then moves towards the centre in x and y
                // only.
                const float f = s1 + (s1 * (1.0f - g) - s1) * s2 * fDamp;
                P.x += (C.x - P.x) * f;
                P.y += (C.y - P.y) * f;
            }
            out.m_vecPosition = P;
            out.m_afTexCoords[0] = u * m_fUTiles + base.m_fUOffset + base.m_fTwist * ring.m_fBaseV;
            out.m_afTexCoords[1] = ring.m_fBaseV;
            if (!detail.m_bClampU)
            {
                out.m_afDetailTexCoords[0] = u * m_fDetailUTiles + detail.m_fUOffset + detail.m_fTwist * dv;
            }
            else
            {
                out.m_afDetailTexCoords[0] = ClampedDetailU(detail, m_fDetailUTiles, u);
            }
            out.m_afDetailTexCoords[1] = dv;

            const float fU = bBaseMapping ? out.m_afTexCoords[0] : u;
            const float fV = bBaseMapping ? out.m_afTexCoords[1] : t;
            const float h = displacement(fUTile * fU + fUOffset, fVTile * fV - fVOffset);
            if (bFirst)
            {
                // The first height sampled seeds the jitter with its first five decimals, 0.5
                // giving 50000. A change of the map or its mapping at that one point therefore
                // changes the jitter of the whole node.
                FoldSeed64(stream, static_cast<int64_t>(std::trunc(static_cast<double>(h) * 100000.0)));
                bFirst = false;
            }
            // A height of 0.75 with no offset, an amount of 2, a curve value of 1 and a radius of
            // 0.5 gives 0.25 * 2 * 0.5 = 0.25.
            const float fAmt = ((h - 0.5f) + fOffset) * fAmount * dc * r;
            LumVector3 jittered = out.m_vecNormal;
            // The three draws are made even when j is 0 and for the seam point too. Skipping them
            // would shift the stream for the points that follow.
            jittered.x += j * (2.0f * DrawRandom(stream) - 1.0f);
            jittered.y += j * (2.0f * DrawRandom(stream) - 1.0f);
            jittered.z += j * (2.0f * DrawRandom(stream) - 1.0f);
            jittered = jittered.Normalized();
            LumVector3 offset = jittered * fAmt;
            if (!m_vFlares.empty())
            {
                const float fSum = flareSum(u, l, t);
                if (!bInternal)
                {
                    offset = offset + out.m_vecNormal * (fSum * r);
                }
                else
                {
                    // Internal flares only record their range here; the offset is added in the
                    // pass below once the extremes are known.
                    fFlareMin = std::min(fFlareMin, fSum);
                    fFlareMax = std::max(fFlareMax, fSum);
                }
            }
            out.m_afVector[0] = offset.x;
            out.m_afVector[1] = offset.y;
            out.m_afVector[2] = offset.z;
            // Without a junction the weight grows from 0 at the base with the root of the
            // parameter: t = 0.25 and a radius of 2 give 1. With a junction the base ring keeps
            // its full radius as weight.
            out.m_fRelaxWeight =
                (m_vJunctionLoop.empty() ? std::sqrt(std::max(t, 0.0f)) * r : r) * SampleCurve(RELAX_SCALE, t) * fRelax;
            m_boxNode.GrowToInclude(P);
        }
    }

    // Equal extremes would divide by zero, so flares of one constant sum add nothing.
    if (!m_vFlares.empty() && bInternal && fFlareMax > fFlareMin)
    {
        // This pass must visit the points in the same order as the one above, since nNext is what
        // pairs a sum with its record.
        nNext = 0;
        for (size_t k = 0; k < nRings; ++k)
        {
            const SSpineVertex& ring = m_vCageSpine[k];
            const float fContribution = SampleCurve(FLARES_CONTRIBUTION, ring.m_fParameter);
            for (int p = 0; p < R; ++p)
            {
                const float u = static_cast<float>(p) / static_cast<float>(R - 1);
                SCageVertexRecord& out = p < D ? m_vCageVertices[nNext++] : m_vSeamVertices[k];
                // flareSum already carries the contribution curve once.
                const float fSum = flareSum(u, ring.m_fLength, ring.m_fParameter);
                // n runs from -1 at the lowest sum to 0 at the highest, so internal flares press
                // the valleys inwards and leave the ridges in place: with extremes 0 and 2, a sum
                // of 0.5 gives -0.75.
                const float n = (fSum - fFlareMin) / (fFlareMax - fFlareMin) - 1.0f;
                const LumVector3 d = out.m_vecNormal * (n * ring.m_fRadius * fContribution);
                for (int i = 0; i < 3; ++i)
                    out.m_afVector[i] += i == 0 ? d.x : (i == 1 ? d.y : d.z);
            }
        }
    }

    m_vJunctionOffsets.clear();
    if (!m_vJunctionLoop.empty())
    {
        m_vJunctionOffsets.resize(m_vJunctionLoop.size());
        const float d0 = SampleCurve(DISPLACEMENT_AMOUNT, 0.0f);
        const float r0 = m_vCageSpine.front().m_fRadius;
        const float t1 = m_vCageSpine.size() > 1 ? m_vCageSpine[1].m_fParameter : 0.0f;
        // The loop points take their displacement from the matching points of the first ring,
        // along the ring's normals and without jitter or flares. V is that of the join, and fV
        // already contains the tile factor, unlike in the point loop.
        for (size_t j = 0; j < m_vJunctionLoop.size() && j < m_vCageVertices.size(); ++j)
        {
            const SCageVertexRecord& point = m_vCageVertices[j];
            const float fU = bBaseMapping ? point.m_afTexCoords[0] : static_cast<float>(j) / static_cast<float>(R - 1);
            const float fV = bBaseMapping ? fVTile * m_fJunctionBaseV : -(fVTile * t1);
            const float h = displacement(fUTile * fU + fUOffset, fV - fVOffset);
            m_vJunctionOffsets[j] = point.m_vecNormal * (((h - 0.5f) + fOffset) * fAmount * d0 * r0);
        }
    }
}

void CSubDivNode::BuildFlares()
{
    // Cleared before the early returns, so a node whose flares are turned off or whose properties
    // are missing ends with an empty list and flareSum is not called.
    m_vFlares.clear();
    bool bBounded = false;
    const int n = GetFlareCount(bBounded);
    if (n == 0)
        return;
    if (bBounded)
        QueueMessage(kCageBoundedMessage);
    const CSplineProperty* pLength = nullptr;
    const CSplineProperty* pWidth = nullptr;
    const CSplineProperty* pHeight = nullptr;
    if (m_pGenerator != nullptr)
    {
        pLength = dynamic_cast<const CSplineProperty*>(m_pGenerator->GetProperty(FLARES_LENGTH));
        pWidth = dynamic_cast<const CSplineProperty*>(m_pGenerator->GetProperty(FLARES_WIDTH));
        pHeight = dynamic_cast<const CSplineProperty*>(m_pGenerator->GetProperty(FLARES_HEIGHT));
    }
    if (pLength == nullptr || pWidth == nullptr || pHeight == nullptr)
    {
        LumSysApp::PrintMessage(kFlarePropertiesMessage, GetName().c_str());
        return;
    }
    SRandomPosition stream = 0;
    FoldSeed64(stream, GetSeedValue(FLARES_SEED));
    // One common turn for the whole set. The draws follow in a fixed order: n angles, then width,
    // height and length flare by flare; a new draw in between would alter existing results for a
    // given seed.
    const float c0 = kTwoPi * DrawRandom(stream);
    const float s = GetSizeScalar();
    const float Lv = pLength->m_fValue, Lr = pLength->m_fVariance;
    const float Wv = pWidth->m_fValue, Wr = pWidth->m_fVariance;
    const float Hv = pHeight->m_fValue * s, Hr = pHeight->m_fVariance * s;
    const float fBalance = GetFloatValue(FLARES_BALANCE);
    std::vector<float> q(static_cast<size_t>(n));
    float m = 0.0f;
    for (float& f : q)
    {
        f = DrawRandom(stream);
        m += f;
    }
    m /= static_cast<float>(n);
    std::vector<float> sorted = q;
    // Sorting pairs the i-th smallest random angle with the i-th even position, so blending
    // between the two does not make flares cross over.
    std::sort(sorted.begin(), sorted.end());
    const SNodeEdit* pWidthEdit = m_aValues[FLARES_WIDTH].FindEdit(m_vEdits);
    const float fWidthEdit = pWidthEdit != nullptr ? pWidthEdit->GetFloat() : 0.0f;
    m_vFlares.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        SFlare& flare = m_vFlares[static_cast<size_t>(i)];
        const float fEvenly = static_cast<float>(i) / static_cast<float>(n) - m;
        // A width of 1 makes the half width equal to the even spacing of a full turn / n; with 8
        // flares a width of 0.5 gives an eighth of pi.
        flare.m_fHalfWidth = (Wv + Wr * (2.0f * DrawRandom(stream) - 1.0f) + fWidthEdit) * kTwoPi / static_cast<float>(n);
        flare.m_fHeight = std::max(GetFloatValue(FLARES_HEIGHT) * s + Hv + Hr * (2.0f * DrawRandom(stream) - 1.0f), 0.0f);
        flare.m_fLength = GetFloatValue(FLARES_LENGTH) + Lv + Lr * (2.0f * DrawRandom(stream) - 1.0f);
        const float d = sorted[static_cast<size_t>(i)] - m;
        // The mean m cancels out. Balance 1 gives the even position i / n, balance 0 the sorted
        // random one, both turned by c0. For i = 1 of 4, a random 0.35 and a balance of 0.5, the
        // angle is 0.3 of a turn plus c0.
        float fAngle = ((fEvenly - d) * fBalance + d) * kTwoPi + kTwoPi * m + c0;
        if (fAngle > kTwoPi)
            fAngle -= kTwoPi;
        flare.m_fAngle = fAngle;
    }
}
