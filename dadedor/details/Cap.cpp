// The cap builder: rings from the branch's last ring to the centre, triangle strips between
// them, displacement through the texture transform, slope, frames, the optional border ring
// and the quad list.
#include "dadedor/details/Cap.h"

#include <cmath>
#include <cstring>

#include "dadedor/details/DetailCommon.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumMatrix3.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegrees = 57.295776f;

LumVector3 Lerp(const LumVector3& a, const LumVector3& b, float t) { return a + (b - a) * t; }

// The V of a skin vertex moved by a distance along the spine.
float AdvanceV(float v, float fDistance, float fLengthToTip, const STexCoordLayer& layer, float fVScale)
{
    // Absolute V grows in proportion to the length: with 10 to the tip, a distance of 2 turns V
    // 0.5 into 12 * 0.5 / 10 = 0.6. A zero length would divide by zero, so V is kept.
    if (layer.m_bVAbsolute)
        return fLengthToTip > 0.0f ? (fLengthToTip + fDistance) * v / fLengthToTip : v;
    return v + fDistance * layer.m_fVTile * fVScale;
}

}  // namespace

CCap::CCap()
{
    // Every fifth element, 0, 5, 10 and 15, lies on the diagonal of the 4 x 4 identity.
    for (int i = 0; i < 16; ++i)
        m_afTransform[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void CCap::SetTransform(float fUOffset, float fVOffset, float fTile, float fAngle)
{
    LumMatrix4 m;
    m.m_af[12] = fUOffset;
    m.m_af[13] = fVOffset;
    m.RotateAxisAngle(LumVector3{0.0f, 0.0f, 1.0f}, fAngle * kDegrees);
    // The tile factor reaches just the first two rows, after the rotation, so the offsets in
    // elements 12 and 13 are not multiplied by it.
    for (int i = 0; i < 8; ++i)
        m.m_af[i] *= fTile;
    std::memcpy(m_afTransform, m.m_af, sizeof(m_afTransform));
}

// The rings hold pointers into the skin's arrays, so they are dropped together with its counts.
void CCap::EmptySkin()
{
    m_cSkin.ResetCounts();
    m_vRings.clear();
}

// Works in two passes over the rings. The first places the vertices and samples the displacement,
// because the second needs the full range of samples before it can scale any of them. The second
// pass also moves the branch's last ring, so S is changed as well as the cap. Frames come after
// that, since they are derived from the final positions.
void CCap::Build(CNodeSkin& S, const CTreeModel* pModel, int32_t nDisplacementId)
{
    LUM_ASSERT(m_pSpineVertex != nullptr);
    if (m_pSpineVertex == nullptr)
        return;
    const SSpineVertex& V = *m_pSpineVertex;
    const int64_t nRings = m_nRingCount < kMaxRingCount ? m_nRingCount : kMaxRingCount;
    // A ring needs three distinct vertices and must lie inside the branch skin.
    const int64_t s64 = V.m_nRingStart, c64 = V.m_nRingCount;
    // The last vertex of a branch ring repeats the first at the texture seam, so a count of 4
    // means three distinct ones. The sum is made in 64 bits and cannot wrap past the vertex count.
    // At least two rings are required, which keeps the divisions by R - 1 below valid.
    if (nRings <= 1 || s64 < 0 || c64 < 4 || s64 + c64 > static_cast<int64_t>(S.m_uiNumVertices) ||
        S.m_pVertices == nullptr)
    {
        EmptySkin();
        return;
    }
    const uint32_t s = static_cast<uint32_t>(s64), c = static_cast<uint32_t>(c64), e = c - 1;
    const uint32_t R = static_cast<uint32_t>(nRings);
    // Cap rings have no seam vertex, and the innermost ring is a single centre. With c = 9 and R =
    // 4, e is 8, N is 8 * 3 + 1 = 25 and T is 8 * 21 = 168. Both stay in 64 bits until the limit
    // test has passed.
    const uint64_t N = static_cast<uint64_t>(e) * (R - 1) + 1;
    const uint64_t T = static_cast<uint64_t>(e) * (6 * static_cast<uint64_t>(R) - 3);
    if (N > 0x7FFFFFFFu || T > 0x7FFFFFFFu)
    {
        EmptySkin();
        return;
    }
    const uint32_t uiCentre = static_cast<uint32_t>(N - 1);
    m_cSkin.ReserveVertices(static_cast<uint32_t>(N));
    m_cSkin.ReserveIndices(static_cast<uint32_t>(T));
    // The rings point straight into the vertex and side arrays, so they are filled after the
    // reservations; reserving vertices again later could leave them dangling.
    m_vRings.assign(R, SRing());
    for (uint32_t f = 0; f + 1 < R; ++f)
        for (uint32_t k = 0; k < e; ++k)
        {
            m_vRings[f].m_vVertices.push_back(&m_cSkin.m_pVertices[f * e + k]);
            m_vRings[f].m_vSides.push_back(&m_cSkin.m_pSideRecords[f * e + k]);
        }
    m_vRings[R - 1].m_vVertices.push_back(&m_cSkin.m_pVertices[uiCentre]);
    m_vRings[R - 1].m_vSides.push_back(&m_cSkin.m_pSideRecords[uiCentre]);

    // Triangles: one strip per band, closed at the ring's first vertex.
    uint32_t w = 0;
    for (uint32_t f = 0; f + 1 < R; ++f)
    {
        // The innermost band has no inner ring to walk, so the centre stands in for each of its
        // vertices. With e = 8 and R = 4, band 2 pairs vertex 24 with 16 to 23 and then with 16
        // again.
        const bool bInnermost = f + 2 == R;
        m_cSkin.BeginStrip();
        for (uint32_t k = 0; k < e; ++k)
        {
            m_cSkin.AddStripIndex(static_cast<int32_t>(bInnermost ? uiCentre : (f + 1) * e + k), w);
            m_cSkin.AddStripIndex(static_cast<int32_t>(f * e + k), w);
        }
        m_cSkin.AddStripIndex(static_cast<int32_t>(bInnermost ? uiCentre : (f + 1) * e), w);
        m_cSkin.AddStripIndex(static_cast<int32_t>(f * e), w);
    }
    m_cSkin.SetIndexCount(w);

    const LumVector3 C = V.m_vecPosition;
    const LumVector3 X = V.m_matFrame.GetRow(0), Y = V.m_matFrame.GetRow(1), Z = V.m_matFrame.GetRow(2);
    const float r = V.m_fRadius;
    const float* t = m_afTransform;

    // Positions and displacement values.
    float fMin = 0.5f, fMax = -0.5f;
    // Without a model every sample is 0.5, which leaves fMin equal to fMax and so gives no
    // displacement by texture.
    for (uint32_t f = 0; f < R; ++f)
    {
        SRing& ring = m_vRings[f];
        const float a = static_cast<float>(f) / static_cast<float>(R - 1);
        ring.m_vDisplacement.assign(ring.m_vVertices.size(), 0.5f);
        for (uint32_t k = 0; k < ring.m_vVertices.size(); ++k)
        {
            float u = t[12] + 0.5f, v = t[13] + 0.5f;
            if (f + 1 < R)
            {
                ring.m_vVertices[k]->m_vPosition = Lerp(S.m_pVertices[s + k].m_vPosition, C, a);
                const float fTurn = kTwoPi * static_cast<float>(k) / static_cast<float>(e - 1);
                const float uc = (std::cos(fTurn) + 1.0f) * 0.5f, vc = (std::sin(fTurn) + 1.0f) * 0.5f;
                // The circle point shrinks toward 0.5 by a and is then shifted to be centred on 0,
                // so the transform turns and scales about the middle of the texture. For uc = 1
                // and a = 0.5, ul is 1 - 0.25 - 0.5 = 0.25.
                const float ul = uc + (0.5f - uc) * a - 0.5f, vl = vc + (0.5f - vc) * a - 0.5f;
                u = ul * t[0] + vl * t[4] + t[12] + 0.5f;
                v = ul * t[1] + vl * t[5] + t[13] + 0.5f;
            }
            else
                ring.m_vVertices[k]->m_vPosition = C;
            float fValue = pModel != nullptr ? pModel->EvaluateDisplacement(nDisplacementId, u, v) : 0.5f;
            // An infinite or NaN sample would spoil the range that scales every other vertex, so
            // it becomes the neutral 0.5.
            if (!std::isfinite(fValue))
                fValue = 0.5f;
            ring.m_vDisplacement[k] = fValue;
            fMin = fValue < fMin ? fValue : fMin;
            fMax = fValue > fMax ? fValue : fMax;
        }
    }

    // The frame's X axis turned by -m_fAngle in the ring's plane. ComputeFrames derives all
    // binormals and tangents from it, so it must be set before that call.
    m_vecUDirection = (X * std::cos(m_fAngle) - Y * std::sin(m_fAngle)).Normalized();
    const float fAmount = m_pNode != nullptr ? m_pNode->GetCapValue(m_nDisplacementValueIndex) * m_fSizeScalar : 0.0f;
    const CSkinSideRecord& sideS = S.m_pSideRecords[s];
    // Just the size of the tilt, in proportion to the radius; the sign of m_fSlope picks the
    // raised side where D is made.
    const float fSlope = std::fabs(m_fSlope * r);
    std::vector<float> vU(e), vV(e);
    for (uint32_t f = 0; f < R; ++f)
    {
        SRing& ring = m_vRings[f];
        const float a = static_cast<float>(f) / static_cast<float>(R - 1);
        // The curve is read from 1 at the rim to 0 at the centre.
        const float P = m_pNode != nullptr ? m_pNode->SampleCapCurve(m_nDisplacementValueIndex, 1.0f - a) : 1.0f;
        const bool bCentre = f + 1 == R;
        for (uint32_t j = 0; j < ring.m_vVertices.size(); ++j)
        {
            CSkinVertex& cv = *ring.m_vVertices[j];
            CSkinSideRecord& cs = *ring.m_vSides[j];
            // Scales the sample to 0 .. 1 over the whole cap; a flat texture gives 0 instead of 0
            // / 0.
            const float L = fMax > fMin ? (ring.m_vDisplacement[j] - fMin) / (fMax - fMin) : 0.0f;
            const float fTurn = kTwoPi * static_cast<float>(j) / static_cast<float>(e) + m_fAngle;
            const float d = bCentre ? 0.5f : (std::cos(fTurn) + 1.0f) * 0.5f;
            // With slope 0.5 and radius 2, fSlope is 1: the vertex at turn 0 rises by 1, the one
            // opposite by 0 and the centre by 0.5. A negative slope swaps the two sides.
            float D = L * fAmount * P + fSlope * (m_fSlope >= 0.0f ? d : 1.0f - d);
            if (!std::isfinite(D))
                D = 0.0f;
            cv.m_vPosition = cv.m_vPosition + Z * D;
            cv.m_fRefineWeight = 1.0f;
            cv.m_fWindExtra1 = 0.0f;
            cv.m_fWindExtra2 = 0.0f;
            // All cap vertices share the wind data of the branch ring's first vertex, so the data
            // does not vary across the cap.
            std::memcpy(cv.m_afWindData, S.m_pVertices[s].m_afWindData, sizeof(cv.m_afWindData));
            cs = CSkinSideRecord();
            std::memcpy(cs.m_afDetail, sideS.m_afDetail, sizeof(cs.m_afDetail));
            if (f == 0)
            {
                float u = (std::cos(fTurn) + 1.0f) * 0.5f, v = (std::sin(fTurn) + 1.0f) * 0.5f;
                // Scaling is about the middle, 0.5: a scale of 2 takes u = 1 to 1.5 and u = 0 to
                // -0.5. The results are kept in vU and vV for the inner rings, so the outer ring
                // has to be handled first.
                u = (u - 0.5f) * m_fScale + 0.5f;
                v = (v - 0.5f) * m_fScale + 0.5f;
                vU[j] = u;
                vV[j] = v;
                cv.m_afTexCoords[0] = u;
                cv.m_afTexCoords[1] = v;
                // The branch's last ring follows the displaced rim.
                CSkinVertex& sv = S.m_pVertices[s + j];
                // Both rims must share positions or a gap opens between the cap and the branch. V
                // follows the same distance D, which may be negative.
                sv.m_vPosition = cv.m_vPosition;
                sv.m_afTexCoords[1] = AdvanceV(sv.m_afTexCoords[1], D, m_fLengthToTip, m_sBaseLayer, m_fVScale);
                if (j == 0)
                {
                    // The seam vertex repeats vertex 0, so it takes the same position and V, but
                    // it keeps its own U to close the texture around the branch.
                    S.m_pVertices[s + c - 1].m_vPosition = cv.m_vPosition;
                    S.m_pVertices[s + c - 1].m_afTexCoords[1] = sv.m_afTexCoords[1];
                }
            }
            else
            {
                // Inner rings slide along the line from their rim coordinate to the middle; at the
                // centre a is 1, which gives 0.5 in both.
                cv.m_afTexCoords[0] = vU[j] + (0.5f - vU[j]) * a;
                cv.m_afTexCoords[1] = vV[j] + (0.5f - vV[j]) * a;
            }
        }
    }

    // The border ring needs the ring that the branch skin reserved after its last ring.
    const bool bBorder = m_fBorder != 0.0f && static_cast<uint64_t>(s) + c + e < S.m_uiNumVertices;
    // The border ring fills s + c to s + c + e, so that last index must lie inside the skin.
    // BuildBorder moves the cap and computes the frames itself, which is why the other path calls
    // ComputeFrames directly.
    if (bBorder)
        BuildBorder(S, s, c, R);
    else
        ComputeFrames(e, R);

    if (pModel != nullptr && pModel->GetBranchGeometryType() != 0)
        BuildQuads(e, R);
    else
        m_cSkin.ClearQuadIndices(true);
    m_cSkin.ApplyLoadedAO(true, true);
}

// Takes each normal from the differences between neighbouring positions, across the rings and
// along the ring, so the positions must be final. The outer ring has no ring before it and uses
// its own vertex there. The centre comes last because its normal is summed from normals of the
// innermost full ring.
void CCap::ComputeFrames(uint32_t e, uint32_t R)
{
    CSkinVertex& centre = *m_vRings[R - 1].m_vVertices[0];
    for (uint32_t f = 0; f + 1 < R; ++f)
    {
        const std::vector<CSkinVertex*>& ring = m_vRings[f].m_vVertices;
        for (uint32_t j = 0; j < e; ++j)
        {
            CSkinVertex& v = *ring[j];
            const LumVector3 next = f + 2 == R ? centre.m_vPosition : m_vRings[f + 1].m_vVertices[j]->m_vPosition;
            const LumVector3 prev = f == 0 ? v.m_vPosition : m_vRings[f - 1].m_vVertices[j]->m_vPosition;
            const LumVector3 Rd = (next - prev).Normalized();
            // Neighbours wrap around the ring; adding e before subtracting 1 keeps the unsigned
            // index from going below zero. With e = 8, vertex 0 uses vertices 1 and 7.
            const LumVector3 Td = (ring[(j + 1) % e]->m_vPosition - ring[(j + e - 1) % e]->m_vPosition).Normalized();
            v.m_vNormal = Td.Cross(Rd).Normalized();
            v.m_vBinormal = v.m_vNormal.Cross(m_vecUDirection).Normalized();
            // The two cross products leave the part of m_vecUDirection that lies in the surface,
            // so tangents point the same way across the cap.
            v.m_vTangent = v.m_vBinormal.Cross(v.m_vNormal).Normalized();
        }
    }
    LumVector3 sum;
    for (uint32_t j = 1; j < e; ++j)
        sum = sum + m_vRings[R - 2].m_vVertices[j]->m_vNormal;
    centre.m_vNormal = sum.Normalized();
    centre.m_vBinormal = centre.m_vNormal.Cross(m_vecUDirection).Normalized();
    centre.m_vTangent = centre.m_vBinormal.Cross(centre.m_vNormal).Normalized();
}

// Draws the cap in toward its centre and shifts it along the spine, then fills the reserved ring
// of the branch skin with the cap's new rim. The branch's last ring stays where it is, and the
// border spans the space between the two.
void CCap::BuildBorder(CNodeSkin& S, uint32_t s, uint32_t c, uint32_t R)
{
    const uint32_t e = c - 1;
    const LumVector3 Z = m_pSpineVertex->m_matFrame.GetRow(2);
    const LumVector3 vecCentre = m_vRings[R - 1].m_vVertices[0]->m_vPosition;
    // A border of 0.2 moves a vertex 5 from the centre 1 inward, to a distance of 4, before the
    // offset is added. The centre was copied beforehand and gets its offset after the loop, so all
    // vertices shrink toward the same point.
    for (uint32_t f = 0; f + 1 < R; ++f)
        for (CSkinVertex* p : m_vRings[f].m_vVertices)
            p->m_vPosition = p->m_vPosition + (vecCentre - p->m_vPosition) * m_fBorder + Z * m_fOffset;
    m_vRings[R - 1].m_vVertices[0]->m_vPosition = vecCentre + Z * m_fOffset;
    ComputeFrames(e, R);

    // The share of the turn toward the branch's normal: an offset of 0.5 goes halfway, and 1 or
    // more goes all the way without passing it.
    const float k = m_fOffset < 1.0f ? m_fOffset : 1.0f;
    // Runs through e inclusive, because the border ring has a seam vertex like the branch ring;
    // that vertex takes its position and frame from cap vertex 0 and its U from the branch's seam.
    for (uint32_t j = 0; j <= e; ++j)
    {
        const CSkinVertex& src = *m_vRings[0].m_vVertices[j == e ? 0 : j];
        const CSkinVertex& branch = S.m_pVertices[s + j];
        const CSkinSideRecord& branchSide = S.m_pSideRecords[s + j];
        CSkinVertex& b = S.m_pVertices[s + c + j];
        CSkinSideRecord& bs = S.m_pSideRecords[s + c + j];
        b.m_vPosition = src.m_vPosition;
        b.m_vNormal = src.m_vNormal;
        b.m_vBinormal = src.m_vBinormal;
        b.m_vTangent = src.m_vTangent;
        std::memcpy(b.m_afWindData, src.m_afWindData, sizeof(b.m_afWindData));
        b.m_fBinormalW = 0.0f;
        b.m_fRefineWeight = 1.0f;
        b.m_fWindExtra1 = 0.0f;
        b.m_fWindExtra2 = 0.0f;
        std::memcpy(bs.m_afDetail, branchSide.m_afDetail, sizeof(bs.m_afDetail));
        bs.m_afSurfaceCoords[0] = branchSide.m_afSurfaceCoords[0];
        bs.m_afSurfaceCoords[1] = branchSide.m_afSurfaceCoords[1];
        // The width of the border at this vertex, by which V continues from the branch ring.
        const float g = (branch.m_vPosition - b.m_vPosition).Length();
        b.m_afTexCoords[0] = branch.m_afTexCoords[0];
        b.m_afTexCoords[1] = AdvanceV(branch.m_afTexCoords[1], g, m_fLengthToTip, m_sBaseLayer, m_fVScale);
        // Turn the border frame toward the branch's; parallel normals give no axis and no turn.
        const float phi = DetailKinds::AngleBetween(branch.m_vNormal, b.m_vNormal);
        const LumVector3 axis = b.m_vNormal.Cross(branch.m_vNormal).Normalized();
        if (phi > 0.0f && axis.Length() > 0.0f)
        {
            LumMatrix3 rot;
            rot.RotateAxisAngle(axis, phi * k);
            b.m_vNormal = rot.Transform(b.m_vNormal);
            b.m_vBinormal = rot.Transform(b.m_vBinormal);
            b.m_vTangent = rot.Transform(b.m_vTangent);
        }
    }
}

void CCap::BuildQuads(uint32_t e, uint32_t R)
{
    const uint32_t uiCentre = e * (R - 1);
    // Full bands take e quads each, and the innermost takes e / 2 because each of its quads covers
    // two rim edges. With e = 8 and R = 4 that is 8 * 2 + 4 = 20 quads, or 80 indices.
    const uint64_t uCount = 4ull * (static_cast<uint64_t>(e) * (R - 2) + e / 2);
    m_cSkin.ReserveQuadIndices(static_cast<uint32_t>(uCount));
    uint32_t* q = m_cSkin.m_pQuadIndices;
    uint32_t w = 0;
    for (uint32_t f = 0; f + 2 < R; ++f)
    {
        const uint32_t a = f * e;
        for (uint32_t l = 0; l < e; ++l)
        {
            const uint32_t b = (f + 1) * e + l;
            const bool bLast = l + 1 == e;
            // The last quad of a band returns to the start of both rings, as no seam vertex
            // exists: with e = 8, the quad at f = 0, l = 7 is 8, 15, 7, 0.
            q[w++] = bLast ? (f + 1) * e : b + 1;
            q[w++] = b;
            q[w++] = a + l;
            q[w++] = bLast ? a : a + l + 1;
        }
    }
    const uint32_t a = (R - 2) * e;
    for (uint32_t l = 0; l + 1 < e; l += 2)
    {
        q[w++] = a + l;
        q[w++] = a + l + 1;
        // The last quad closes at the ring's first vertex: with e = 8 and R = 4, l = 6 gives 22,
        // 23, 16 and the centre 24.
        q[w++] = l + 2 == e ? a : a + l + 2;
        q[w++] = uiCentre;
    }
    m_cSkin.m_uiNumQuadIndices = w;
}

// Copies current positions where nothing collapses, so it has to follow any step that moves
// vertices.
void CCap::SetLodPositions(CNodeSkin& S, bool bCollapseCap, bool bCollapseBranch)
{
    if (m_pSpineVertex == nullptr)
        return;
    const LumVector3 P = m_pSpineVertex->m_vecPosition;
    for (uint32_t i = 0; i < m_cSkin.m_uiNumVertices; ++i)
    {
        CSkinVertex& v = m_cSkin.m_pVertices[i];
        // A collapsing branch takes its cap along, so either flag sends the cap to the spine
        // point.
        v.m_vLodPosition = (bCollapseCap || bCollapseBranch) ? P : v.m_vPosition;
    }
    if (m_pSpineVertex->m_nRingStart < 0)
        return;
    // Runs to the end of the branch skin, so a border ring after the last ring is covered too.
    for (uint32_t i = static_cast<uint32_t>(m_pSpineVertex->m_nRingStart); i < S.m_uiNumVertices; ++i)
    {
        CSkinVertex& v = S.m_pVertices[i];
        v.m_vLodPosition = bCollapseBranch ? P : v.m_vPosition;
    }
}

// Stores the skin alone, not the rings or the transform; the element name must match the one
// ReadXml asks for.
void CCap::WriteXml(bool bWrite, LumMasterXMLInterface& xml, int32_t nMaterial) const
{
    m_cSkin.SaveXml(bWrite, xml, "Cap", nMaterial, false);
}

bool CCap::ReadXml(LumMasterXMLInterface& xml) { return m_cSkin.LoadXml(xml, "Cap", "Cap", true); }
