// Texture coordinates and displacement of a spine node's branch skin: the V of every spine
// vertex (relative or absolute, carried from the main part into the arms), U and V around the
// rings, radial displacement and jaggedness along the spine, the U correction by chord length,
// the texture seam, LOD positions and wind values; and the node's two texture layers.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"

using namespace SpineValue;

namespace {

// A NaN fails both comparisons and comes back unchanged, so the caller has to filter the result
// itself.
float Clamp(float x, float a, float b) { return x < a ? a : (x > b ? b : x); }

float Finite(float f, float fElse) { return std::isfinite(f) ? f : fElse; }

// U of the inner ring vertices evened out by the chord lengths between the first and the last.
void CorrectRingU(CNodeSkin& skin, const SSpineVertex& sv)
{
    const int c = sv.m_nRingCount;
    if (c < 3)
        return;
    CSkinVertex* ring = skin.m_pVertices + sv.m_nRingStart;
    std::vector<float> vChord(static_cast<size_t>(c), 0.0f);
    for (int k = 1; k < c; ++k)
        vChord[static_cast<size_t>(k)] = vChord[static_cast<size_t>(k - 1)] + (ring[k].m_vPosition - ring[k - 1].m_vPosition).Length();
    const float fTotal = vChord.back();
    // Written as a negation so that a NaN total returns as well as a zero one.
    if (!(fTotal > 0.0f))
        return;
    const float U0 = ring[0].m_afTexCoords[0], U1 = ring[c - 1].m_afTexCoords[0];
    for (int k = 1; k + 1 < c; ++k)
        ring[k].m_afTexCoords[0] = U0 + (U1 - U0) * vChord[static_cast<size_t>(k)] / fTotal;
}

}  // namespace

STexCoordLayer CSpineNode::GetBaseTexCoordLayer() const
{
    STexCoordLayer layer;
    const int style = GetEnumValue(TEX_BASE_STYLE);
    const float z = GetSizeScalar();
    layer.m_fUTile = GetFloatValue(TEX_BASE_U_TILE);
    // Style 0 makes both directions relative, 1 makes V absolute, 2 makes U absolute and 3 both.
    layer.m_bUAbsolute = style == 2 || style == 3;
    layer.m_fUOffset = GetFloatValue(TEX_BASE_U_OFFSET);
    layer.m_bVAbsolute = style == 1 || style == 3;
    const float fVTile = GetFloatValue(TEX_BASE_V_TILE);
    // A relative tile is divided by the size scalar. A scalar of zero gives a tile of 0, and V
    // then stays constant along the spine.
    layer.m_fVTile = layer.m_bVAbsolute ? fVTile : (z != 0.0f ? Finite(fVTile / z, 0.0f) : 0.0f);
    layer.m_fVStart = -GetFloatValue(TEX_BASE_V_OFFSET);
    layer.m_fTwist = GetFloatValue(TEX_BASE_TWIST);
    // Even seeds turn the twist round, so nodes of one generator can twist either way.
    if (GetBoolValue(TEX_BASE_FLIP_TWIST) && (m_uiSeedId % 2u) == 0u)
        layer.m_fTwist = -layer.m_fTwist;
    return layer;
}

STexCoordLayer CSpineNode::GetDetailTexCoordLayer() const
{
    STexCoordLayer layer;
    const int style = GetEnumValue(TEX_DETAIL_STYLE);
    const int clamp = GetEnumValue(TEX_DETAIL_CLAMP_STYLE);
    const float z = GetSizeScalar();
    layer.m_fUTile = GetFloatValue(TEX_DETAIL_U_TILE);
    layer.m_bUAbsolute = style == 2 || style == 3;
    layer.m_fUOffset = GetFloatValue(TEX_DETAIL_U_OFFSET);
    // Clamp style 0 clamps both directions, 1 only U and 2 only V. Other values clamp neither.
    layer.m_bClampU = clamp == 0 || clamp == 1;
    layer.m_fClampLeft = GetFloatValue(TEX_DETAIL_CLAMP_LEFT);
    layer.m_fClampRight = GetFloatValue(TEX_DETAIL_CLAMP_RIGHT);
    layer.m_bVAbsolute = style == 1 || style == 3;
    const float fVTile = GetFloatValue(TEX_DETAIL_V_TILE);
    layer.m_fVTile = layer.m_bVAbsolute ? fVTile : (z != 0.0f ? Finite(fVTile / z, 0.0f) : 0.0f);
    layer.m_fVStart = -GetFloatValue(TEX_DETAIL_V_OFFSET);
    layer.m_bClampV = clamp == 0 || clamp == 2;
    layer.m_fClampBottom = GetFloatValue(TEX_DETAIL_CLAMP_BOTTOM);
    layer.m_fClampTop = GetFloatValue(TEX_DETAIL_CLAMP_TOP);
    layer.m_fTwist = GetFloatValue(TEX_DETAIL_TWIST);
    return layer;
}

// The inverse of an arm's radius scale: 0.5 times 0.8 gives 0.4 and so a factor of 2.5, which
// makes the base V run faster on a thinner arm. The trunk and a scale of zero give 1.
float CSpineNode::ArmVFactor(int nPart) const
{
    if (nPart <= 0)
        return 1.0f;
    const float q = GetFloatValue(nPart == 1 ? BIFURCATION_LEFT_RADIUS_SCALE : BIFURCATION_RIGHT_RADIUS_SCALE) *
                    GetFloatValue(BIFURCATION_RADIUS_SCALE);
    const float o = q != 0.0f ? 1.0f / q : 1.0f;
    return std::isfinite(o) ? o : 1.0f;
}

// Runs on a skin whose ring positions are already there and moves them in place. The trunk has to
// be mapped before the arms, because an arm starts from the V of the trunk's last vertex.
void CSpineNode::MapSkin(SSpineLod& record, float, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr || !pPart->m_pBranchSkin)
        return;
    CNodeSkin& skin = *pPart->m_pBranchSkin;
    std::vector<SSpineVertex>& V = pPart->m_vSpine;
    const size_t n = V.size();
    const STexCoordLayer B = GetBaseTexCoordLayer(), D = GetDetailTexCoordLayer();
    const float R = m_fBaseRadius, L = m_fLength, z = GetSizeScalar();
    const float fRL = L > 0.0f ? R / L : 0.0f;
    const float o = ArmVFactor(nPart);
    const SSpinePart* pMain = record.m_apParts[0].get();

    // 1. V per spine vertex.
    float v = 1.0f;
    // V is a running sum in the relative styles, so the vertices must be visited in order. v lives
    // outside the loop so that the last usable factor serves where none can be computed.
    for (size_t i = 0; i < n; ++i)
    {
        SSpineVertex& sv = V[i];
        float Vb = B.m_fVStart, Vd = D.m_fVStart, C = sv.m_fLength;
        if (i > 0)
        {
            Vb = V[i - 1].m_fBaseV;
            Vd = V[i - 1].m_fDetailV;
            C = sv.m_fLength - V[i - 1].m_fLength;
        }
        else if (nPart > 0)
        {
            // A zero step gives the arm's first vertex exactly the trunk's last V in the relative
            // styles, so the texture runs on across the fork.
            C = 0.0f;
            if (pMain != nullptr && !pMain->m_vSpine.empty())
            {
                Vb = pMain->m_vSpine.back().m_fBaseV;
                Vd = pMain->m_vSpine.back().m_fDetailV;
            }
        }
        const float p = sv.m_fParameter;
        const float fTileCurve = SampleCurve(TEX_BASE_V_TILE, p);
        if (!(B.m_bVAbsolute && D.m_bVAbsolute))
        {
            const float c = C != 0.0f ? sv.m_fRadius / C : 1.0f;
            // Where the tile curve is 1 the factor is 1. With R / L = 0.1, c = 0.5 and a curve
            // value of 0.5 it is 0.1 / 0.5 * 0.5 + 1 = 1.1. A radius of zero keeps the previous
            // factor.
            if (c != 0.0f)
                v = Finite(fRL / c * (1.0f - fTileCurve) + 1.0f, v);
        }
        // In the relative style a step of 2 with a tile of 1 and both factors at 1 adds 2 * 0.075
        // = 0.15. The detail layer below leaves out the arm factor.
        sv.m_fBaseV = B.m_bVAbsolute ? fTileCurve * p * B.m_fVTile + B.m_fVStart : Vb + C * v * B.m_fVTile * 0.075f * o;
        sv.m_fDetailV = D.m_bVAbsolute ? D.m_fVTile * p + D.m_fVStart : Vd + C * v * D.m_fVTile * 0.075f;
        sv.m_fBaseV = Finite(sv.m_fBaseV, Vb);
        sv.m_fDetailV = Finite(sv.m_fDetailV, Vd);
        sv.m_fBaseVCopy = sv.m_fBaseV;
    }

    // 2. U span.
    float d = B.m_bUAbsolute ? B.m_fUTile : (z != 0.0f ? B.m_fUTile * std::sqrt(std::max(0.0f, m_fSecondaryRadius / z)) : 0.0f);
    // A whole number of repeats lets the texture meet itself at the seam. A span of 2.4 becomes 2,
    // and 0.3 becomes 0, which the next test turns into 1.
    if (GetBoolValue(TEX_BASE_U_LOCK))
        d = std::floor(d + 0.5f);
    if (d == 0.0f || !std::isfinite(d))
        d = 1.0f;

    // 3. Per spine vertex.
    const int nCorrection = GetEnumValue(TEX_BASE_U_CORRECTION);
    const bool bWelded = IsWelded();
    const float fAmount = GetFloatValue(DISP_AMOUNT);
    const float fOffset = GetFloatValue(DISP_OFFSET);
    const float fJagged = GetFloatValue(DISP_JAGGEDNESS);
    const float fJaggedTile = GetFloatValue(DISP_JAGGEDNESS_TILE);
    const int nSource = m_aValues[DISP_SOURCE].GetEnum(m_vEdits);
    const bool bOverride = GetEnumValue(DISP_MAPPING) == 1;
    const float fUTile = static_cast<float>(GetIntValue(DISP_U_TILE)), fVTile = GetFloatValue(DISP_V_TILE);
    const float fUOffset = GetFloatValue(DISP_U_OFFSET), fVOffset = GetFloatValue(DISP_V_OFFSET);
    const CTreeModel* pModel = GetModel();
    const auto displacement = [&](float u, float w) {
        // Without a model, or for a value that is not finite, the sample is 0.5, the neutral
        // height: it adds no displacement beyond the offset.
        const float s = pModel != nullptr ? pModel->EvaluateDisplacement(nSource, u, w) : 0.5f;
        return Finite(s, 0.5f);
    };
    for (size_t i = 0; i < n; ++i)
    {
        SSpineVertex& sv = V[i];
        if (!RingInSkin(*pPart, i, false))
            continue;
        const int c = sv.m_nRingCount;
        CSkinVertex* ring = skin.m_pVertices + sv.m_nRingStart;
        const float p = sv.m_fParameter;
        for (int j = 0; j < c; ++j)
        {
            // Dividing by c - 1 gives the last vertex the full span d. It shares its place with
            // vertex 0 but needs its own U for the seam.
            ring[j].m_afTexCoords[0] = static_cast<float>(j) / static_cast<float>(std::max(c - 1, 1)) * d + B.m_fUOffset +
                                       B.m_fTwist * sv.m_fBaseV;
            ring[j].m_afTexCoords[1] = sv.m_fBaseV;
        }
        // Mode 1 evens U out before the displacement, so the displacement lookup can already use
        // the result. Mode 2 does so at the end and measures the chords of the displaced ring.
        if (nCorrection == 1)
            CorrectRingU(skin, sv);
        float J = 0.0f;
        // Jaggedness may move a vertex by up to half the distance to the nearer neighbouring ring.
        // J stays 0 for the first two rings, which are therefore not shifted along the spine.
        if (i >= 2)
        {
            J = FLT_MAX;
            J = std::min(J, sv.m_fLength - V[i - 1].m_fLength);
            if (i + 1 < n)
                J = std::min(J, V[i + 1].m_fLength - sv.m_fLength);
            J = std::max(0.0f, 0.5f * J);
        }
        // The first ring of a welded spine keeps its position, since moving it would pull it off
        // the weld.
        const bool bFree = !(bWelded && i == 0);
        const float fAmountHere = fAmount * SampleCurve(DISP_AMOUNT, p);
        const float fJaggedHere = fJagged * SampleCurve(BRANCH_RADIUS, p);
        const float fJaggedCurve = SampleCurve(DISP_JAGGEDNESS, p);
        const LumVector3 Cpos = sv.m_vecPosition, Z = sv.m_matFrame.GetRow(2);
        for (int j = 0; j < c; ++j)
        {
            CSkinVertex& vx = ring[j];
            float lu = 0.0f, lv = 0.0f;
            if (bOverride)
            {
                lu = fUTile * static_cast<float>(j) / static_cast<float>(std::max(c - 1, 1)) + fUOffset;
                lv = fVTile * p - fVOffset;
            }
            else
            {
                lu = fUTile * vx.m_afTexCoords[0] + fUOffset;
                lv = fVTile * vx.m_afTexCoords[1] - fVOffset;
            }
            if (fAmount != 0.0f && bFree)
            {
                const float s = displacement(lu, lv);
                // Scales the vertex away from the spine point. A sample of 0.75, an amount of 0.2,
                // a scale of 1 and no offset give k = 1 + 0.2 * 0.25 = 1.05.
                const float k = 1.0f + sv.m_fScale * fAmountHere * (s - 0.5f + fOffset);
                if (std::isfinite(k))
                    vx.m_vPosition = Cpos + (vx.m_vPosition - Cpos) * k;
            }
            if (fJaggedHere != 0.0f && bFree)
            {
                const float s = displacement(lu * fJaggedTile, lv * fJaggedTile);
                // The limit is applied before the curve factor. A sample of 0.9 with a strength of
                // 1 wants 0.4, and J = 0.25 holds it at 0.25.
                const float e = Finite(Clamp((s - 0.5f) * fJaggedHere, -J, J) * fJaggedCurve, 0.0f);
                vx.m_vPosition = vx.m_vPosition + Z * e;
                // V follows the shifted vertex so that the texture isn't stretched. In the
                // absolute style a length of 4 and a shift of 0.2 turn a V of 0.5 into 0.525; the
                // relative style adds the shift at its usual rate.
                if (B.m_bVAbsolute)
                {
                    // At a zero length the ratio (e + len) / len is 0 / 0: V stays.
                    if (sv.m_fLength != 0.0f)
                        vx.m_afTexCoords[1] = Finite((e + sv.m_fLength) / sv.m_fLength * vx.m_afTexCoords[1], vx.m_afTexCoords[1]);
                }
                else
                {
                    vx.m_afTexCoords[1] += e * B.m_fVTile * 0.075f;
                }
            }
        }
        // The seam vertex repeats the first one's position and V.
        if (c > 1)
        {
            // The two seam vertices differ in U, so their displacement samples can differ too.
            // Copying the position closes the gap that this would open. U is not copied, because
            // the span ends there.
            ring[c - 1].m_vPosition = ring[0].m_vPosition;
            ring[c - 1].m_afTexCoords[1] = ring[0].m_afTexCoords[1];
        }
        for (int j = 0; j < c; ++j)
        {
            // Copied after the displacement and the seam fix, so the LOD position starts out equal
            // to the final one.
            ring[j].m_vLodPosition = ring[j].m_vPosition;
            for (int q = 0; q < 12; ++q)
                ring[j].m_afWindData[q] = sv.m_afWind[q];
        }
        if (nCorrection == 2)
            CorrectRingU(skin, sv);
        // The correction leaves both end values alone, so this is the ring's full U span, and all
        // side records of the ring get the same pair.
        const float U0 = ring[0].m_afTexCoords[0], U1 = ring[c - 1].m_afTexCoords[0];
        for (int j = 0; j < c; ++j)
        {
            CSkinSideRecord& side = skin.m_pSideRecords[sv.m_nRingStart + j];
            side.m_afSurfaceCoords[0] = U0;
            side.m_afSurfaceCoords[1] = U1;
        }
    }
}
