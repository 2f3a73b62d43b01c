// The stitch pass in the bone pass: the child band-source skin, the vertex-count check and band
// rings, the band, its triangulation and seam repair, the blend region and the blend skin, the
// ring indicator and band-texture generation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/surfaces/SplitTriangleByPlane.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/tree_geometry/TextureBaker.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

using namespace StitchValue;

namespace {

// A zero-length vector comes back unchanged, so callers get a zero direction instead of a division
// by zero.
LumVector3 Unit(const LumVector3& v)
{
    const float f = v.Length();
    return f > 0.0f ? v * (1.0f / f) : v;
}

// NaN fails both comparisons and passes straight through, so a caller that can meet one needs its
// own test, as ShapeBlendRegion does with isfinite.
float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// The closest point to p on the line through a and b (a itself when they coincide).
LumVector3 ClosestOnLine(const LumVector3& a, const LumVector3& b, const LumVector3& p)
{
    const LumVector3 d = b - a;
    const float dd = d.Dot(d);
    // The negated test also catches a NaN length, which a plain "dd <= 0" would let through to the
    // division.
    if (!(dd > 0.0f))
        return a;
    // The factor is not clamped, so the result may lie beyond a or b: vertices above the top or
    // below the base still get a proper axis point.
    return a + d * ((p - a).Dot(d) / dd);
}

// A direction normal to the axis for a point on it: the frame's X made normal to the axis.
LumVector3 RadialOrX(const LumVector3& v, const LumVector3& X)
{
    const float f = v.Length();
    return f > 0.0f ? v * (1.0f / f) : Unit(X);
}

// The limit sits just below the largest float, so a box still holding its start extremes is
// refused, as are NaN corners and boxes whose minimum exceeds their maximum. BuildStitch uses this
// to keep such boxes out of the node's bounds.
bool BoxFinite(const LumBoundingBox& box)
{
    const LumVector3 a = box.m_vecMin, b = box.m_vecMax;
    const float fBig = 3.0e38f;
    return std::fabs(a.x) < fBig && std::fabs(a.y) < fBig && std::fabs(a.z) < fBig && std::fabs(b.x) < fBig &&
           std::fabs(b.y) < fBig && std::fabs(b.z) < fBig && a.x <= b.x && a.y <= b.y && a.z <= b.z;
}

}  // namespace

// ---- The pass ----

void CStitchNode::BuildBones(CBone* pParentBone, double dModelScale, bool bGrassWind)
{
    if (m_bStitchPending)
    {
        // Cleared before the work starts, so one request gives one build; the base class call at
        // the end runs whether or not a stitch was pending.
        m_bStitchPending = false;
        CNode* pParent = GetParentNode();
        switch (m_nStyle)
        {
        case STITCH_BLEND_GEOMETRY:
        case STITCH_CUT:
            if (pParent != nullptr)
            {
                CNode* pSurface = AttachOf(*pParent).GetSurfaceNode(*pParent);
                if (CanBeStitched(pSurface))
                {
                    // The region has to be in skin 0 before ShapeBlendRegion can move and fade its
                    // vertices. An empty skin 0 afterwards means there was nothing to take, and
                    // the ring is shown in its place.
                    BuildParentRegion(m_cLod0.m_acSkins[0], 0, pSurface);
                    if (m_nStyle == STITCH_BLEND_GEOMETRY)
                        ShapeBlendRegion(m_cLod0.m_acSkins[0]);
                    if (m_cLod0.m_acSkins[0].m_uiNumVertices == 0)
                        BuildRingIndicator();
                }
            }
            break;
        case STITCH_TEXTURE_BAND:
            BuildStitch(m_cLod0);
            // ComputeBand empties skin 1 when a ray misses, so an empty band stands for a failed
            // stitch here. The child was already cut by then, hence the return to the skin that
            // BuildStitch saved.
            if (m_cLod0.m_acSkins[1].m_uiNumVertices == 0)
            {
                BuildRingIndicator();
                CNode* pChild = GetFirstChildNode();
                if (pChild != nullptr && pChild->HasSkinPair())
                    pChild->RestoreSkin();
            }
            break;
        default:
            if (m_cLod0.m_acSkins[0].m_uiNumVertices == 0)
                BuildRingIndicator();
            break;
        }
    }
    CNode::BuildBones(pParentBone, dModelScale, bGrassWind);
}

// Runs the texture-band stitch as a chain in which each step feeds the next: cut points become
// loops, loops set the ring counts, rings become band vertices, and the finished band is what the
// blend skin is mapped against. Later steps test HasValidPosition first and do nothing once it is
// false, so a failure needs no unwinding here.
void CStitchNode::BuildStitch(SThreeSkinLod& record)
{
    // A disabled band is a valid state, not an error, so it leaves no message; a missing surface
    // node or child marks the stitch invalid.
    if (!GetBoolValue(BAND_ENABLE))
    {
        SetValid(true);
        return;
    }
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
    CNode* pChild = GetFirstChildNode();
    if (pSurface == nullptr || pChild == nullptr)
    {
        SetValid(false);
        return;
    }
    if (!HasValidPosition())
        return;
    m_nBandMaterialId = 0;
    if (m_pGenerator != nullptr)
    {
        int32_t nSecond = 0;
        m_aValues[BAND_MATERIAL].ResolveMaterialPair(this, BAND_MATERIAL, m_vEdits, 0, m_nBandMaterialId, nSecond);
    }
    // Both skins are saved before CutParent and CutChild change them; saving later would keep the
    // cut geometry.
    if (pSurface->HasSkinPair())
        pSurface->SaveSkin();
    if (pChild->HasSkinPair())
        pChild->SaveSkin();
    // Must come before CutChild, because the region is taken from the child while its triangles
    // are still there.
    BuildChildBandSource(pChild);
    m_nChildMaterialId = m_nChildMaterialId < 0 ? 0 : m_nChildMaterialId;
    CutParent(record, pSurface);
    // Each loop is traced from the cut points of the call just before it and lies in that cut's
    // plane: the base plane for the parent, the down plane for the child.
    TraceLoop(m_vParentCutPoints, record.m_acSkins[0], m_vParentLoop, m_sShape.m_afBasePlane);
    CutChild(record, pChild);
    TraceLoop(m_vChildCutPoints, record.m_acSkins[2], m_vChildLoop, m_sShape.m_afDownPlane);
    // Aspect is band height over mean circumference. Radii 1 and 3 give a mean of 2 and a
    // circumference of about 12.57, so a height of 6.28 gives 0.5. GenerateBandTextures turns this
    // into the image height.
    const float fMean = (m_sShape.m_fInnerRadius + m_sShape.m_fOuterRadius) * 0.5f;
    const float fCircumference = fMean * 2.0f * 3.14159265f;
    m_fBandAspect = fCircumference > 0.0f ? (m_sShape.m_vecBase - m_sShape.m_vecTop).Length() / fCircumference : 1.0f;
    if (!HasValidPosition())
        return;
    // The order is fixed: CheckVertexCounts sets the point count of each ring, ComputeBand sets
    // the ring starts and the u values, TriangulateBand needs both, and FixBandSeam needs the
    // triangles.
    CheckVertexCounts();
    ComputeBand(record, pChild);
    TriangulateBand(record);
    FixBandSeam(record);
    for (int k = 0; k < 3; ++k)
        record.m_acSkins[k].SetVertexLodValue(1.0f);
    // The blend skin begins from the parent region, and MapBlendRegion comes last because it casts
    // its rays against the finished band in skin 1.
    m_cBlendSkin.Assign(m_cParentRegion);
    BuildBlendSkin(pSurface);
    MapBlendRegion(record);
    LumBoundingBox box;
    for (int k : {2, 1, 0})
    {
        LumBoundingBox part;
        record.m_acSkins[k].ComputeBounds(part);
        if (BoxFinite(part))
            box.GrowToInclude(part);
    }
    SetBoundingBox(box);
}

// Builds the mesh that ComputeBand casts its rays against. The vertices keep the child's own
// texture coordinates, while the side records carry the band coordinates: u around the axis, v
// from base to top.
void CStitchNode::BuildChildBandSource(CNode* pChild)
{
    CNodeSkin* pSkin = GetRegionSource(pChild, 0);
    if (pSkin == nullptr)
        return;
    m_nChildMaterialId = StitchMaterialOf(pChild);
    const int nWind = GetWindType();
    std::vector<CSkinVertex> vVertices;
    std::vector<uint32_t> vIndices;
    // Not removed: the cut of the child follows.
    StitchGeometry::TakeRegion(*pSkin, false, StitchGeometry::REGION_CHILD, m_sShape, nWind, true, vVertices, vIndices);
    LumBoundingBox box;
    for (CSkinVertex& v : vVertices)
    {
        v.m_fRefineWeight = 1.0f;
        box.GrowToInclude(v.m_vPosition);
    }
    SetBoundingBox(box);
    // Splitting along both planes puts edges where the band starts and ends, so no triangle
    // reaches across either limit.
    SplitTrianglesByPlane(m_sShape.m_afBasePlane, vVertices, vIndices, nWind, false, true, nullptr);
    SplitTrianglesByPlane(m_sShape.m_afTopPlane, vVertices, vIndices, nWind, false, true, nullptr);
    float* r = m_afChildTextureRange;
    // Slots 0 and 1 hold the lowest u and v, 2 and 3 the highest, 4 and 5 the extents. The extreme
    // start values let the first vertex replace them.
    r[0] = r[1] = 3.402823466e38f;
    r[2] = r[3] = -3.402823466e38f;
    r[4] = r[5] = 1.0f;
    std::vector<CSkinSideRecord> vSide(vVertices.size());
    const LumVector3 a = m_sShape.m_vecTop - m_sShape.m_vecBase;
    const float L = a.Length();
    const float aa = a.Dot(a);
    const LumVector3 X = m_matFrame.GetRow(0);
    const LumVector3 N = m_matFrame.GetRow(2);
    // Counted once, before copies are appended, so the loop does not examine the shifted copies
    // again.
    const size_t nTriangles = vIndices.size() / 3;
    for (size_t t = 0; t < nTriangles; ++t)
    {
        bool bLow = false, bHigh = false;
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t n = vIndices[3 * t + static_cast<size_t>(k)];
            if (n >= vVertices.size())
                continue;
            const CSkinVertex& v = vVertices[n];
            r[0] = std::min(r[0], v.m_afTexCoords[0]);
            r[2] = std::max(r[2], v.m_afTexCoords[0]);
            r[1] = std::min(r[1], v.m_afTexCoords[1]);
            r[3] = std::max(r[3], v.m_afTexCoords[1]);
            // s is the position along the axis, 0 at the base and 1 at the top. With the base at
            // height 0, the top at 4 and a vertex at height 1, s is 0.25, q lies at height 1 and
            // the band v is 0.25.
            const float s = aa > 0.0f ? (v.m_vPosition - m_sShape.m_vecBase).Dot(a) / aa : 0.0f;
            const LumVector3 q = m_sShape.m_vecBase + a * s;
            vSide[n].m_afTexCoords[1] = L > 0.0f ? (m_sShape.m_vecBase - q).Length() / L : 0.0f;
            const float u = StitchGeometry::AngleParameter(Unit(v.m_vPosition - q), X, N);
            vSide[n].m_afTexCoords[0] = u;
            // Corners on both sides of these limits are taken as a jump across the seam: u values
            // of 0.02, 0.95 and 0.98 qualify, while 0.4, 0.5 and 0.7 do not.
            bLow = bLow || u < 0.33f;
            bHigh = bHigh || u > 0.667f;
        }
        if (!(bLow && bHigh))
            continue;
        // Straddles the seam: a copy shifted up, a copy shifted down, the triangle degenerated.
        const uint32_t c0 = static_cast<uint32_t>(vVertices.size());
        // For corners 0.02, 0.95 and 0.98 the first pass gives 1.02, 0.95, 0.98 and the second
        // 0.02, -0.05, -0.02. Either copy interpolates u smoothly, where the original would sweep
        // back through the whole range. Four steps at most keep a wild value from looping on.
        for (int nPass = 0; nPass < 2; ++nPass)
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t n = vIndices[3 * t + static_cast<size_t>(k)];
                // Taken by value: the push_back calls below may reallocate the vectors, which
                // would leave references dangling.
                CSkinVertex v = vVertices[n];
                CSkinSideRecord s = vSide[n];
                float& u = s.m_afTexCoords[0];
                for (int i = 0; i < 4 && nPass == 0 && u < 0.667f; ++i)
                    u += 1.0f;
                for (int i = 0; i < 4 && nPass == 1 && u > 0.333f; ++i)
                    u -= 1.0f;
                vVertices.push_back(v);
                vSide.push_back(s);
            }
        for (uint32_t k = 0; k < 6; ++k)
            vIndices.push_back(c0 + k);
        // Three equal indices give a triangle without area. Erasing it instead would shift the
        // triangles that are still to be visited.
        vIndices[3 * t] = vIndices[3 * t + 1] = vIndices[3 * t + 2] = 0;
    }
    r[4] = r[2] - r[0];
    r[5] = r[3] - r[1];
    StitchGeometry::FillSkinFromVectors(m_cChildBandSource, vVertices, vIndices, &vSide);
}

void CStitchNode::CheckVertexCounts()
{
    if (!HasValidPosition())
        return;
    // A loop needs three points to enclose anything, and the ring list needs a first and a last
    // entry to interpolate between. Failing either queues the message and marks the stitch
    // invalid.
    if (m_vParentLoop.size() <= 2 || m_vChildLoop.size() <= 2 || m_vBandRings.size() < 2)
    {
        QueueMessage(kInsufficientVerticesMessage);
        SetValid(false);
        return;
    }
    StitchGeometry::SBandRing first = m_vBandRings.front();
    StitchGeometry::SBandRing last = m_vBandRings.back();
    // The end rings take one point per loop point, which lets ComputeBand pin their vertices to
    // the loops one for one.
    first.m_uiCount = static_cast<uint32_t>(m_vParentLoop.size());
    last.m_uiCount = static_cast<uint32_t>(m_vChildLoop.size());
    m_vBandRings = {first};
    // n segments mean n + 1 rings: the two ends and up to n - 1 between them. A distribution
    // shorter than n yields fewer rings, not a read past its end.
    const int n = std::max(1, std::min(15, GetIntValue(BAND_SEGMENTS)));
    if (n > 1)
    {
        std::vector<float> d;
        LumBezierSpline* pBase = GetProfileCurve(BAND_SEGMENTS);
        m_aValues[BAND_SEGMENTS].GetDistribution(static_cast<unsigned>(n), d, pBase, m_vEdits);
        for (int k = 1; k < n && static_cast<size_t>(k) < d.size(); ++k)
        {
            StitchGeometry::SBandRing ring = first;
            const float f = Clamp01(d[static_cast<size_t>(k)]);
            ring.m_vecPosition = first.m_vecPosition + (last.m_vecPosition - first.m_vecPosition) * f;
            ring.m_fParameter = first.m_fParameter + (last.m_fParameter - first.m_fParameter) * f;
            // Worked in float because an unsigned difference would wrap when the last ring has
            // fewer points. Counts 24 and 12 at f = 0.25 give 21; 10 and 7 at 0.5 give 8.5, cut to
            // 8. At least one point remains.
            const float fCount = static_cast<float>(first.m_uiCount) +
                                 (static_cast<float>(last.m_uiCount) - static_cast<float>(first.m_uiCount)) * f;
            ring.m_uiCount = static_cast<uint32_t>(std::max(1.0f, fCount));
            m_vBandRings.push_back(ring);
        }
    }
    m_vBandRings.push_back(last);
}

// Each ring point sends a ray out from the axis and needs a hit on both the child band source and
// the parent region. The vertex is a blend of the two hits, and its u and v come from the child's
// side record.
void CStitchNode::ComputeBand(SThreeSkinLod& record, CNode* pChild)
{
    if (!HasValidPosition())
        return;
    if (m_vBandRings.size() < 2)
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR] Stitch spine initialized improperly.\n");
        SetValid(false);
        return;
    }
    CNodeSkin& band = record.m_acSkins[1];
    band.ResetCounts();
    uint32_t uiTotal = 0;
    for (StitchGeometry::SBandRing& ring : m_vBandRings)
    {
        // Running starts place all rings in one array: counts 24, 21 and 12 start at 0, 24 and 45,
        // with 57 vertices in total. StitchGeometry::TriangulateBand relies on these starts.
        ring.m_uiStart = uiTotal;
        uiTotal += ring.m_uiCount;
    }
    std::vector<CSkinVertex> vBand(uiTotal);
    const LumVector3 z = Unit(m_matFrame.GetRow(2));
    const float R = m_sShape.m_fOuterRadius;
    const float fPinchLow = GetFloatValue(PINCH_LOW) * 0.01f;
    const float fPinchHigh = GetFloatValue(PINCH_HIGH) * 0.01f;
    std::vector<float> vParentLengths, vChildLengths;
    float fParentTotal = 0.0f, fChildTotal = 0.0f;
    StitchGeometry::AccumulatePathLengths(m_vParentLoop, vParentLengths, fParentTotal);
    StitchGeometry::AccumulatePathLengths(m_vChildLoop, vChildLengths, fChildTotal);
    const int nWind = GetWindType();
    const size_t nRings = m_vBandRings.size();
    for (size_t i = 0; i < nRings && HasValidPosition(); ++i)
    {
        const StitchGeometry::SBandRing& ring = m_vBandRings[i];
        const bool bFirst = i == 0, bLast = i + 1 == nRings;
        for (uint32_t j = 0; j < ring.m_uiCount && HasValidPosition(); ++j)
        {
            SLumRay ray;
            ray.m_vecOrigin = ring.m_vecPosition;
            if (bFirst)
            {
                const size_t k = std::min<size_t>(j, m_vParentLoop.size() - 1);
                ray.m_vecDirection = Unit(m_vParentLoop[k].m_vPosition - m_sShape.m_vecBase);
                // The origin is moved a hair along Z, 0.01 for a radius of 100, and the last
                // ring's is moved the other way, so that neither is cast from exactly the ring's
                // own position.
                ray.m_vecOrigin = ray.m_vecOrigin + z * (R * 0.0001f);
            }
            else if (bLast)
            {
                const size_t k = std::min<size_t>(j, m_vChildLoop.size() - 1);
                ray.m_vecDirection = Unit(m_vChildLoop[k].m_vPosition - m_sShape.m_vecTop);
                ray.m_vecOrigin = ray.m_vecOrigin - z * (R * 0.0001f);
            }
            else
            {
                // Inner rings have no loop points of their own, so a point is found by its share
                // of the path length. A ring of 5 uses shares 0, 0.25, 0.5, 0.75 and 1 on both
                // loops, which pairs them even when their point counts differ.
                const float f = ring.m_uiCount > 1 ? static_cast<float>(j) / static_cast<float>(ring.m_uiCount - 1) : 0.0f;
                const LumVector3 a =
                    StitchGeometry::PointAtPathLength(m_vParentLoop, vParentLengths, f * fParentTotal, 1.0f);
                const LumVector3 b = StitchGeometry::PointAtPathLength(m_vChildLoop, vChildLengths, f * fChildTotal, 1.0f);
                const LumVector3 da = Unit(a - m_sShape.m_vecBase), db = Unit(b - m_sShape.m_vecTop);
                // The direction turns from the parent loop's towards the child loop's as the ring
                // parameter grows, and is scaled back to unit length because a mix of two unit
                // vectors is shorter.
                ray.m_vecDirection = Unit(da + (db - da) * ring.m_fParameter);
            }
            CSkinVertex childHit, parentHit;
            SSkinHitRecord childRecord, parentRecord;
            const char* pszMiss = nullptr;
            if (!StitchGeometry::CastRayWithJitter(ray, m_cChildBandSource, childHit, childRecord, R * 0.001f))
                pszMiss = kBandChildMissMessage;
            else if (!m_cParentRegion.IntersectTriangles(ray, parentHit, parentRecord, false))
                pszMiss = kBandParentMissMessage;
            // A single miss gives up the whole band. Emptying it is what makes BuildBones show the
            // ring and restore the child; the two marker points are the ends of a line along the
            // failed ray.
            if (pszMiss != nullptr)
            {
                SetValid(false);
                QueueMessage(pszMiss);
                m_vErrorMarkers.push_back(ray.m_vecOrigin);
                m_vErrorMarkers.push_back(ray.m_vecOrigin + ray.m_vecDirection * (R * 5.0f));
                band.ResetCounts();
                return;
            }
            CSkinVertex v;
            if (bLast)
                v = childHit;
            else
                CSkinVertex::Interpolate(v, parentHit, childHit, SampleCurve(BAND_OVERLAP, ring.m_fParameter), nWind);
            // Replaces the texture coordinates that came with the hits; the triangulation, the
            // seam repair and the blend mapping all read band coordinates from this slot.
            v.m_afTexCoords[0] = childRecord.m_afTexCoords[0];
            v.m_afTexCoords[1] = childRecord.m_afTexCoords[1];
            if (bFirst)
            {
                // The end rings sit exactly on the loop points, not on the ray hits, so the band's
                // rims meet the cut edges without a gap.
                v.m_vPosition = m_vParentLoop[std::min<size_t>(j, m_vParentLoop.size() - 1)].m_vPosition;
                // The pinch settings are percentages: 5 raises v by 0.05 on the first ring, and
                // its counterpart lowers v on the last.
                v.m_afTexCoords[1] += fPinchLow;
            }
            else if (bLast)
            {
                v.m_vPosition = m_vChildLoop[std::min<size_t>(j, m_vChildLoop.size() - 1)].m_vPosition;
                v.m_afTexCoords[1] -= fPinchHigh;
            }
            // The tangent runs around the axis and the binormal along it: with the axis on Z and a
            // normal on X, the cross products give Y and then Z.
            v.m_vTangent = Unit(z.Cross(v.m_vNormal));
            v.m_vBinormal = Unit(v.m_vNormal.Cross(v.m_vTangent));
            v.m_fRefineWeight = 1.0f;
            v.m_fOcclusion = 1.0f;
            vBand[ring.m_uiStart + j] = v;
        }
    }
    // Stored without indices for now; the next step fills them in from the u values of these
    // vertices.
    StitchGeometry::FillSkinFromVectors(band, vBand, {}, nullptr);
}

void CStitchNode::TriangulateBand(SThreeSkinLod& record)
{
    if (!HasValidPosition())
        return;
    CNodeSkin& band = record.m_acSkins[1];
    std::vector<float> vU(band.m_uiNumVertices);
    for (uint32_t i = 0; i < band.m_uiNumVertices; ++i)
        vU[i] = band.m_pVertices[i].m_afTexCoords[0];
    std::vector<uint32_t> vIndices;
    StitchGeometry::TriangulateBand(vU, m_vBandRings, vIndices);
    // Room is reserved before the count is set, and the index pointer is read after both, since
    // reserving may move the storage.
    band.ReserveIndices(static_cast<uint32_t>(vIndices.size()));
    band.SetIndexCount(static_cast<uint32_t>(vIndices.size()));
    std::copy(vIndices.begin(), vIndices.end(), band.m_pIndices);
}

void CStitchNode::FixBandSeam(SThreeSkinLod& record)
{
    if (!HasValidPosition())
        return;
    CNodeSkin& band = record.m_acSkins[1];
    std::vector<CSkinVertex> vVertices(band.m_pVertices, band.m_pVertices + band.m_uiNumVertices);
    std::vector<uint32_t> vIndices(band.m_pIndices, band.m_pIndices + band.m_uiNumIndices);
    const size_t nOld = vVertices.size();
    StitchGeometry::FixBandSeam(vVertices, vIndices);
    // The repair collapses triangles in place and appends the copies at the end, so the first
    // m_uiNumIndices entries still match the band's own and can be written straight back.
    std::copy(vIndices.begin(), vIndices.begin() + static_cast<std::ptrdiff_t>(band.m_uiNumIndices), band.m_pIndices);
    const std::vector<CSkinVertex> vNew(vVertices.begin() + static_cast<std::ptrdiff_t>(nOld), vVertices.end());
    // These indices count from the start of the whole band: with 57 old vertices, the first copy
    // is number 57.
    const std::vector<uint32_t> vNewIndices(vIndices.begin() + band.m_uiNumIndices, vIndices.end());
    if (!vNew.empty())
        band.AppendGeometry(vNew, vNewIndices);
}

// Joins each pair of neighbouring rings by walking both at once and advancing the one whose next
// point is less far round. This copes with rings of unequal counts without fans of long, thin
// triangles at one end.
void StitchGeometry::TriangulateBand(const std::vector<float>& vU, std::vector<SBandRing>& vRings,
                                     std::vector<uint32_t>& vIndices)
{
    size_t nTotal = 0;
    for (size_t j = 0; j + 1 < vRings.size(); ++j)
    {
        const size_t n = static_cast<size_t>(vRings[j].m_uiCount) + vRings[j + 1].m_uiCount;
        // A strip between rings of a and b points takes (a - 1) + (b - 1) triangles, as each one
        // advances one ring by one point. Rings of 24 and 21 need 43 triangles, or 129 indices.
        // The strip is open: the last points are not joined back to the first.
        nTotal += n >= 2 ? 3 * (n - 2) : 0;
    }
    vIndices.assign(nTotal, 0);
    size_t b = 0;
    const auto U = [&](uint32_t i) { return i < vU.size() ? vU[i] : 0.0f; };
    for (size_t j = 0; j + 1 < vRings.size(); ++j)
    {
        SBandRing& r0 = vRings[j];
        const SBandRing& r1 = vRings[j + 1];
        r0.m_uiFirstIndex = static_cast<uint32_t>(b);
        // Also protects the "count - 1" in Candidate, which would wrap round for an empty ring.
        // The indices reserved for such a pair stay 0.
        if (r0.m_uiCount == 0 || r1.m_uiCount == 0)
            continue;
        uint32_t g = r0.m_uiStart, h = r1.m_uiStart;
        float o0 = U(r0.m_uiStart), o1 = U(r1.m_uiStart);
        const auto Candidate = [&](uint32_t nCurrent, const SBandRing& ring, float& o) {
            // 9999 marks a ring that has run out of points. It is larger than any real distance
            // here, so the other ring is advanced until it is finished too.
            if (nCurrent - ring.m_uiStart >= ring.m_uiCount - 1)
                return 9999.0f;
            float c = U(nCurrent + 1);
            // Unwraps u across the seam. After 0.98 a next value of 0.02 is raised to 1.02. A
            // small step back, such as 0.5 to 0.4, lies within the 0.25 tolerance and is held at
            // 0.5, so the walk never goes backwards.
            for (int i = 0; i < 8 && o - 0.25f > c; ++i)
                c += 1.0f;
            c = std::max(c, o);
            o = c;
            // Measured from the ring's own first point, so two rings whose first u values differ
            // can still be compared.
            return c - U(ring.m_uiStart);
        };
        float c0 = Candidate(g, r0, o0);
        float c1 = Candidate(h, r1, o1);
        while (!(c0 > 9000.0f && c1 > 9000.0f) && b + 3 <= vIndices.size())
        {
            // The first two corners are the current points of both rings and the third is the new
            // one, so both branches wind the triangle the same way. On a tie the ring h belongs to
            // moves.
            vIndices[b] = h;
            vIndices[b + 1] = g;
            if (c0 < c1)
            {
                vIndices[b + 2] = ++g;
                c0 = Candidate(g, r0, o0);
            }
            else
            {
                vIndices[b + 2] = ++h;
                c1 = Candidate(h, r1, o1);
            }
            b += 3;
        }
    }
}

// Replaces each triangle that spans the seam with a copy whose low corners are raised by one:
// 0.02, 0.95 and 0.98 become 1.02, 0.95 and 0.98. Unlike the child band source it makes no lowered
// copy, so band u can run past 1, which MapBlendRegion takes into account.
void StitchGeometry::FixBandSeam(std::vector<CSkinVertex>& vVertices, std::vector<uint32_t>& vIndices)
{
    const size_t nTriangles = vIndices.size() / 3;
    std::vector<uint32_t> vNew;
    for (size_t t = 0; t < nTriangles; ++t)
    {
        bool bHigh = false, bLow = false;
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t n = vIndices[3 * t + static_cast<size_t>(k)];
            if (n >= vVertices.size())
                continue;
            const float u = vVertices[n].m_afTexCoords[0];
            bHigh = bHigh || u > 0.667f;
            bLow = bLow || u < 0.33f;
        }
        if (!(bHigh && bLow))
            continue;
        for (int k = 0; k < 3; ++k)
        {
            CSkinVertex v = vVertices[vIndices[3 * t + static_cast<size_t>(k)]];
            for (int i = 0; i < 4 && v.m_afTexCoords[0] < 0.667f; ++i)
                v.m_afTexCoords[0] += 1.0f;
            // The number is taken before the push_back, so it is the index the copy is about to
            // get.
            vNew.push_back(static_cast<uint32_t>(vVertices.size()));
            vVertices.push_back(v);
        }
        vIndices[3 * t] = vIndices[3 * t + 1] = vIndices[3 * t + 2] = 0;
    }
    vIndices.insert(vIndices.end(), vNew.begin(), vNew.end());
}

// ---- Blend region ----

void CStitchNode::ShapeBlendRegion(CNodeSkin& skin)
{
    const float R = m_sShape.m_fOuterRadius;
    const float H = GetFloatValue(BLEND_HEIGHT) * R;
    // Without a blend height the region keeps its shape and weights, and the divisions by height
    // below are never reached.
    if (!(H > 0.0f))
        return;
    const bool bOpacity = GetBoolValue(OPACITY_ENABLE);
    const float fAmount = GetFloatValue(NOISE_AMOUNT);
    CGradientNoise noise(1, GetFloatValue(NOISE_SCALE), 1.0f);
    SRandomPosition position;
    // A fixed seed folded into a fresh position gives the same noise for the same settings on
    // every build; negative seeds count as 0.
    FoldSeed(position, static_cast<uint32_t>(std::max(0, GetIntValue(NOISE_SEED))));
    noise.Init(position);
    const LumVector3 Z = m_matFrame.GetRow(2);
    const LumVector3 X = m_matFrame.GetRow(0);
    const float* pBase = m_sShape.m_afBasePlane;
    const LumVector3 n{pBase[0], pBase[1], pBase[2]};
    // The centre dropped onto the base plane, then raised by a tenth of the radius. The projection
    // is right while the plane's normal has unit length.
    const LumVector3 c0 = m_sShape.m_vecCentre - n * PlaneDistance(pBase, m_sShape.m_vecCentre) + Z * (0.1f * R);
    const int nWind = GetWindType();
    const float fSeal = GetFloatValue(SEAL);
    const float fGap = GetFloatValue(MINIMUM_GAP) * R * 0.1f;
    const CNode* pChild = GetFirstChildNode();
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
    {
        CSkinVertex& v = skin.m_pVertices[i];
        StitchGeometry::SetDefaultWind(v, nWind);
        const LumVector3 p = v.m_vPosition;
        float fOpacity = 1.0f;
        // Vertices that do not clear the base plane by about a hundredth of the inner radius keep
        // full opacity and are not sealed.
        if (PlaneDistance(pBase, p - Z * (m_sShape.m_fInnerRadius * 0.01f)) > 0.0f)
        {
            const float s = PlaneDistance(pBase, p);
            const LumVector3 r = Unit((p - n * s) - c0);
            const float u = StitchGeometry::AngleParameter(r, X, Z);
            // The curve varies the blend height around the axis. With H = 1 and a curve value of
            // 0.5, a vertex 0.25 above the plane is halfway up its blend, g = 0.5.
            const float h = SampleCurve(BLEND_HEIGHT, u) * H;
            const float g = h > 0.0f ? Clamp01(s / h) : 0.0f;
            if (bOpacity)
            {
                // Maps noise from -0.6 to 0.6 onto 0 to 1 and clamps the rest. An amount of 0
                // makes k equal 1, which removes the noise; an amount of 1 uses the contrast curve
                // as it is.
                const float m = Clamp01((noise.Fractal3D(p.x, p.y, p.z) + 0.6f) / 1.2f);
                const float k = (SampleCurve(NOISE_CONTRAST, m) - 1.0f) * fAmount + 1.0f;
                const float fFade = Clamp01(SampleCurve(OPACITY_FADE, g));
                // Noise acts between the ends of the fade and vanishes at both. A fade of 0.5 with
                // k = 0.4 gives 0.5 + (0.2 - 0.5) * 0.5 = 0.35, while fades of 0 and 1 stay put.
                fOpacity = fFade + (fFade * k - fFade) * (1.0f - fFade);
            }
            // A vertex that could not be sealed stays opaque, overriding its fade.
            if (pChild != nullptr && fSeal > 0.0f && !SealToChild(v, *pChild, g, fSeal, fGap))
                fOpacity = 1.0f;
        }
        // The refine weight carries the opacity, with NaN or infinity replaced by 1. The LOD
        // position is copied afterwards so that it includes any move made by the seal.
        v.m_fRefineWeight = std::isfinite(fOpacity) ? fOpacity : 1.0f;
        v.m_vLodPosition = v.m_vPosition;
    }
}

// Pulls a vertex towards the child by looking inward first, then outward. It returns false,
// leaving the vertex where it was, when neither ray finds the child.
bool CStitchNode::SealToChild(CSkinVertex& v, const CNode& child, float g, float fSeal, float fGap)
{
    const float R = m_sShape.m_fOuterRadius;
    const LumVector3 p = v.m_vPosition;
    const LumVector3 a = ClosestOnLine(m_sShape.m_vecBase, m_sShape.m_vecTop, p);
    // Toward the axis; a vertex on the axis goes along -X.
    const LumVector3 w = RadialOrX(p - a, m_matFrame.GetRow(0)) * -1.0f;
    const float W = Clamp01(SampleCurve(SEAL, g));
    const CNodeChildren& childQueries = AttachOf(child);
    SLumRay ray;
    ray.m_vecOrigin = p;
    ray.m_vecDirection = w;
    CSkinVertex hitVertex;
    SSkinHitRecord hit;
    LumVector3 q;
    // An inward hit further away than half the outer radius is treated like a miss. A nearer one
    // moves the vertex part of the way: a curve value of 0.5 with a seal of 1 covers half the
    // distance, and the normal turns by the same share.
    if (childQueries.CastRayOnSkin(child, ray, hitVertex, hit, R, nullptr) && (hitVertex.m_vPosition - p).Length() <= 0.5f * R)
    {
        q = hitVertex.m_vPosition;
        const float f = W * fSeal;
        v.m_vPosition = p + (q - p) * f;
        v.m_vNormal = Unit(v.m_vNormal + (hitVertex.m_vNormal - v.m_vNormal) * f);
    }
    else
    {
        // Here the child's surface lies on the outer side, so the vertex goes fully onto it,
        // without the seal weight.
        ray.m_vecDirection = w * -1.0f;
        if (!childQueries.IntersectSkin(child, ray, hitVertex, hit))
        {
            m_vErrorMarkers.push_back(p);
            m_vErrorMarkers.push_back(p - w);
            return false;
        }
        q = hitVertex.m_vPosition;
        v.m_vPosition = q;
        v.m_vNormal = hitVertex.m_vNormal;
    }
    // Keep the minimum gap to the child surface, away from the axis.
    const float d = (v.m_vPosition - q).Length();
    const float fNeed = fGap * SampleCurve(MINIMUM_GAP, g);
    // w points to the axis, so subtracting it moves the vertex outward. If 0.2 is needed and 0.05
    // is there, it moves by 0.15. After an outward hit d is 0, so the whole gap is added.
    if (fNeed > d)
        v.m_vPosition = v.m_vPosition - w * (fNeed - d);
    return true;
}

// Gives the blend skin the band's texture coordinates by casting from the axis through each vertex
// to the band, then wraps the skin on a cylinder and copies triangles at the seam.
void CStitchNode::MapBlendRegion(SThreeSkinLod& record)
{
    const float R = m_sShape.m_fOuterRadius;
    const float H = GetFloatValue(BLEND_HEIGHT) * R;
    if (!HasValidPosition() || !(H > 0.0f))
        return;
    const CNodeSkin& band = record.m_acSkins[1];
    const bool bOpacity = GetBoolValue(OPACITY_ENABLE);
    const LumVector3 X = m_matFrame.GetRow(0);
    const LumVector3 Z = m_matFrame.GetRow(2);
    const LumVector3 base = m_sShape.m_vecBase, top = m_sShape.m_vecTop;
    const float* pBase = m_sShape.m_afBasePlane;
    const LumVector3 n{pBase[0], pBase[1], pBase[2]};
    const int nWind = GetWindType();
    bool bReported = false;
    // Works on vectors because the seam step appends vertices, side records and indices; the skin
    // is rebuilt from them at the end.
    std::vector<CSkinVertex> vVertices(m_cBlendSkin.m_pVertices, m_cBlendSkin.m_pVertices + m_cBlendSkin.m_uiNumVertices);
    std::vector<CSkinSideRecord> vSide(m_cBlendSkin.m_pSideRecords,
                                       m_cBlendSkin.m_pSideRecords + m_cBlendSkin.m_uiNumVertices);
    std::vector<uint32_t> vIndices(m_cBlendSkin.m_pIndices, m_cBlendSkin.m_pIndices + m_cBlendSkin.m_uiNumIndices);
    for (size_t i = 0; i < vVertices.size(); ++i)
    {
        CSkinVertex& v = vVertices[i];
        StitchGeometry::SetDefaultWind(v, nWind);
        const LumVector3 p = v.m_vPosition;
        const float s = PlaneDistance(pBase, p);
        const float u0 = StitchGeometry::AngleParameter((p - n * s) - base, X, Z);
        // The angle and the height over H are the starting values, and they stand wherever the
        // band gives no better answer.
        vSide[i].m_afTexCoords[0] = u0;
        vSide[i].m_afTexCoords[1] = s / H;
        const LumVector3 a = ClosestOnLine(base, top, p);
        // A vertex on the axis has no radial direction: the frame's X stands in.
        const LumVector3 w = RadialOrX(p - a, X);
        CSkinVertex hitVertex;
        SSkinHitRecord hit;
        SLumRay ray;
        ray.m_vecDirection = w;
        bool bHit = false;
        float fOpacity = 1.0f;
        if (s > 0.0f)
        {
            // Cast at the vertex's own height, so both u and v can be taken from the band.
            ray.m_vecOrigin = a;
            if (band.IntersectTriangles(ray, hitVertex, hit, false))
            {
                vSide[i].m_afTexCoords[0] = hitVertex.m_afTexCoords[0];
                vSide[i].m_afTexCoords[1] = hitVertex.m_afTexCoords[1];
                bHit = true;
            }
            else
            {
                // At that height the band was missed, so the ray starts again just inside the
                // nearer end. The hit is then at a different height from the vertex, so u is used
                // and v stays s / H.
                const bool bNearBase = (a - base).Length() < (a - top).Length();
                ray.m_vecOrigin = base + (top - base) * (bNearBase ? 0.01f : 0.99f);
                bHit = band.IntersectTriangles(ray, hitVertex, hit, false);
                if (bHit)
                    vSide[i].m_afTexCoords[0] = hitVertex.m_afTexCoords[0];
            }
            const float h = SampleCurve(BLEND_HEIGHT, u0) * H;
            const float g = h > 0.0f ? Clamp01(s / h) : 0.0f;
            fOpacity = bOpacity ? 1.0f - g : 1.0f;
        }
        else
        {
            ray.m_vecOrigin = base + (top - base) * 0.01f;
            bHit = band.IntersectTriangles(ray, hitVertex, hit, false);
            if (bHit)
                vSide[i].m_afTexCoords[0] = hitVertex.m_afTexCoords[0];
        }
        if (!bHit)
        {
            SRandomPosition position;
            // The same seed for each vertex makes the retries repeatable from build to build. The
            // offsets add up over at most ten tries, so the origin wanders further with each miss.
            FoldSeed(position, 444);
            SLumRay jitter = ray;
            for (int k = 0; k < 10 && !bHit; ++k)
            {
                const float dx = DrawRandom(position), dy = DrawRandom(position), dz = DrawRandom(position);
                jitter.m_vecOrigin = jitter.m_vecOrigin + LumVector3{dx, dy, dz} * 0.001f;
                bHit = band.IntersectTriangles(jitter, hitVertex, hit, false);
            }
            if (bHit)
                vSide[i].m_afTexCoords[0] = hitVertex.m_afTexCoords[0];
            else
            {
                // The message is queued once per call however many vertices fail, while each
                // failing vertex adds its own marker line.
                if (!bReported)
                    QueueMessage(kBlendRayMessage);
                bReported = true;
                m_vErrorMarkers.push_back(jitter.m_vecOrigin);
                m_vErrorMarkers.push_back(jitter.m_vecOrigin + w * 10.0f);
            }
        }
        v.m_fRefineWeight = fOpacity;
        const LumVector3 a2 = ClosestOnLine(base, top, v.m_vPosition);
        // Done after the rays, which need the original position. The height along the axis is kept
        // and the distance from it becomes 1.17 times the outer radius, 2.34 for a radius of 2.
        v.m_vPosition = a2 + RadialOrX(v.m_vPosition - a2, X) * (1.17f * R);
    }
    // Seam copies.
    const size_t nTriangles = vIndices.size() / 3;
    // Appends a copy of triangle t with u shifted. Mode 0 lowers all corners by one, mode 1 raises
    // the corners away from 1 up to fHi, and mode 2 lowers the corners near 1 down to fLo. Corners
    // 0.1, 0.95 and 0.98 become 1.1, 0.95, 0.98 in mode 1 and 0.1, -0.05, -0.02 in mode 2.
    const auto Copy = [&](size_t t, int nMode, float fLo, float fHi) {
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t m = vIndices[3 * t + static_cast<size_t>(k)];
            CSkinVertex v = vVertices[m];
            CSkinSideRecord s = vSide[m];
            float& u = s.m_afTexCoords[0];
            const bool bNear = std::fabs(u - 1.0f) < 0.5f;
            if (nMode == 0)
                u -= 1.0f;
            else if (nMode == 1 && !bNear)
                for (int i = 0; i < 4 && u < fHi; ++i)
                    u += 1.0f;
            else if (nMode == 2 && bNear)
                for (int i = 0; i < 4 && u > fLo; ++i)
                    u -= 1.0f;
            vIndices.push_back(static_cast<uint32_t>(vVertices.size()));
            vVertices.push_back(v);
            vSide.push_back(s);
        }
    };
    for (size_t t = 0; t < nTriangles; ++t)
    {
        float u[3];
        bool abNear[3];
        bool bValid = true;
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t m = vIndices[3 * t + static_cast<size_t>(k)];
            bValid = bValid && m < vSide.size();
            u[k] = bValid ? vSide[m].m_afTexCoords[0] : 0.0f;
            abNear[k] = std::fabs(u[k] - 1.0f) < 0.5f;
        }
        if (!bValid)
            continue;
        const float fLo = std::min(u[0], std::min(u[1], u[2]));
        const float fHi = std::max(u[0], std::max(u[1], u[2]));
        // Triangles at or past the upper edge keep their place and gain a copy one lower: 0.95,
        // 0.98 and 1.02 also appear as -0.05, -0.02 and 0.02, so both edges of the range are
        // covered.
        if (u[0] > 1.0f && u[1] > 1.0f && u[2] > 1.0f)
            Copy(t, 0, fLo, fHi);
        else if (abNear[0] && abNear[1] && abNear[2] && fHi >= 1.0f)
            Copy(t, 0, fLo, fHi);
        else if (!(abNear[0] == abNear[1] && abNear[1] == abNear[2]) && fHi - fLo > 0.5f)
        {
            Copy(t, 1, fLo, fHi);
            Copy(t, 2, fLo, fHi);
            vIndices[3 * t] = vIndices[3 * t + 1] = vIndices[3 * t + 2] = 0;
        }
    }
    StitchGeometry::FillSkinFromVectors(m_cBlendSkin, vVertices, vIndices, &vSide);
}

// ---- Ring indicator and band textures ----

void CStitchNode::BuildRingIndicator()
{
    // Without a usable shape radius the parent's radius is the fallback. An outer shape radius of
    // 2 gives a ring from 2.1 to 2.31.
    const float fInner = m_sShape.m_fInnerRadius > 0.0f ? 1.05f * m_sShape.m_fOuterRadius : std::max(m_fParentRadius, 0.0f);
    const float fOuter = 1.1f * fInner;
    m_afRingRadii[0] = fInner;
    m_afRingRadii[1] = fOuter;
    std::vector<CSkinVertex> vVertices(64);
    LumBoundingBox box;
    const int nWind = GetWindType();
    for (int i = 0; i < 32; ++i)
    {
        LumMatrix3 F = m_matFrame;
        // Dividing by 31 puts the last of the 32 pairs at 360 degrees, on top of the first, so the
        // strip closes without wrapping its indices.
        F.RotateZ(static_cast<float>(i) / 31.0f * 360.0f);
        for (int k = 0; k < 2; ++k)
        {
            CSkinVertex& v = vVertices[static_cast<size_t>(2 * i + k)];
            v.m_vPosition = m_vecPosition + F.GetRow(0) * (k == 0 ? fOuter : fInner);
            v.m_vNormal = F.GetRow(2);
            v.m_vBinormal = F.GetRow(1);
            v.m_fBinormalW = 0.0f;
            v.m_vTangent = F.GetRow(0);
            v.m_fWindExtra1 = v.m_fWindExtra2 = 0.0f;
            v.m_vLodPosition = v.m_vPosition;
            v.m_fRefineWeight = 1.0f;
            v.m_vAnchor = {};
            v.m_uiVertexId = 0;
            v.m_uiColor = 0xFFFFFFFFu;
            StitchGeometry::SetDefaultWind(v, nWind);
        }
        // Even entries are the outer vertices, and their box encloses the inner ones as well.
        box.GrowToInclude(vVertices[static_cast<size_t>(2 * i)].m_vPosition);
    }
    std::vector<uint32_t> vIndices;
    vIndices.reserve(186);
    // Each of the 31 gaps between pairs takes two triangles, which makes the 186 indices reserved
    // above. The first gap gives 2, 1, 0 and 2, 3, 1.
    for (uint32_t i = 2; i <= 62; i += 2)
    {
        vIndices.insert(vIndices.end(), {i, i - 1, i - 2});
        vIndices.insert(vIndices.end(), {i, i + 1, i - 1});
    }
    StitchGeometry::FillSkinFromVectors(m_cRingIndicator, vVertices, vIndices, nullptr);
    m_cRingIndicator.SetAnchor({0.0f, 0.0f, 0.0f}, false);
    m_cRingIndicator.SetBounds(box);
    SetBoundingBox(box);
}

void CStitchNode::BandTextureSize(int nSizeOption, float fAspect, int& nWidth, int& nHeight)
{
    static const int s_anWidths[4] = {4096, 2048, 1024, 512};
    nWidth = (nSizeOption >= 0 && nSizeOption < 4) ? s_anWidths[nSizeOption] : 4096;
    // A long thin stitch would ask for an unbounded image, a flat one for none.
    const double d = static_cast<double>(nWidth) * static_cast<double>(fAspect);
    const double dMax = 4.0 * nWidth;
    // Width 1024 at aspect 0.5 gives 512, and at aspect 10 the height stops at 4096. The negated
    // test sends NaN and anything below one pixel to 1.
    nHeight = !(d >= 1.0) ? 1 : (d > dMax ? static_cast<int>(dMax) : static_cast<int>(d));
}

SBandPreviewLayout CStitchNode::BandPreviewLayout(int nWidth, int nHeight) const
{
    SBandPreviewLayout layout;
    layout.m_fWidth = static_cast<float>(nWidth);
    layout.m_fHeight = static_cast<float>(nHeight);
    const float g = layout.m_fWidth - 100.0f;
    const float fMean = (m_sShape.m_fInnerRadius + m_sShape.m_fOuterRadius) * 0.5f;
    const float fCircumference = fMean * 2.0f * 3.14159265f;
    float a = (m_sShape.m_vecBase - m_sShape.m_vecTop).Length() / fCircumference;
    // A zero circumference makes the aspect infinite or NaN, and the view must be wider than its
    // margins. Otherwise the layout goes back with just its width and height filled in.
    if (!(g > 0.0f) || !std::isfinite(a) || !(a > 0.0f))
        return layout;
    layout.m_fSide = g;
    layout.m_fTextureAspect = a;
    // At the texture's own aspect a band much lower than it is round is a strip of a few pixels
    // (0.05 x 220 = 11 for a narrow band): the preview is stretched along v to at least
    // kMinBandPreviewHeight pixels, and a tall band is held inside the view.
    float fShown = g * a;
    const float fRoom = layout.m_fHeight - 110.0f;
    // The minimum height is itself limited by the room, so it cannot push the preview out of a low
    // view. In a view 480 high the room is 370: with a side of 220, an aspect of 2 asks for 440
    // and is shown at 370.
    fShown = std::max(fShown, std::min(kMinBandPreviewHeight, fRoom));
    if (fRoom > 0.0f)
        fShown = std::min(fShown, fRoom);
    layout.m_fAspect = fShown / g;
    a = layout.m_fAspect;
    const float w = layout.m_fWidth;
    // Entry 0 is the centre; entries 1 to 5 trace the outline and return to the first corner. The
    // outline lies 5 pixels outside the preview, which starts 50 pixels in.
    layout.m_aFrame[0] = {w * 0.5f, g * a * 0.5f + 50.0f, 0.0f};
    layout.m_aFrame[1] = {45.0f, 45.0f, 0.0f};
    layout.m_aFrame[2] = {w - 45.0f, 45.0f, 0.0f};
    layout.m_aFrame[3] = {w - 45.0f, g * a + 55.0f, 0.0f};
    layout.m_aFrame[4] = {45.0f, g * a + 55.0f, 0.0f};
    layout.m_aFrame[5] = {45.0f, 45.0f, 0.0f};
    return layout;
}

void CStitchNode::SetBandTextureConstants(float fPass) const
{
    // Vector 100 w the pass flag, vector 101 records 34 to 37, vector 102 x, y, z records 38 to 40.
    CShaderConstants& cb = g_ShaderConstants;
    // Four floats per vector make index 403 the w of vector 100. The loop fills 404 to 410 and
    // depends on seven consecutive property records starting at TEXTURE_NOISE_SCALE, so reordering
    // those would send the wrong values.
    cb[403] = fPass;
    for (int k = 0; k < 7; ++k)
        cb[static_cast<size_t>(404 + k)] = GetFloatValue(TEXTURE_NOISE_SCALE + k);
}

bool CStitchNode::GenerateBandTextures()
{
    // With more than one node in the generator this one has to be selected.
    if (m_pGenerator != nullptr && m_pGenerator->m_vNodes.size() > 1 && !IsSelected())
    {
        LumSysApp::PrintMessage(kMultipleStitchesAlert);
        return false;
    }
    // The bake needs triangles in both the band and the blend skin, so a stitch that failed or was
    // never built stops here.
    if (m_cLod0.m_acSkins[1].m_uiNumIndices == 0 || m_cBlendSkin.m_uiNumIndices == 0)
    {
        LumSysApp::PrintMessage(kNotReadyAlert);
        return false;
    }
    SetBandTextureConstants(1.0f);
    int nWidth = 0, nHeight = 0;
    BandTextureSize(GetIntValue(TEXTURE_SIZE), m_fBandAspect, nWidth, nHeight);
    const BakeNodeTextureImageFn pfnBake = GetBakeNodeTextureImage();
    if (pfnBake == nullptr)
    {
        LumSysApp::PrintMessage(kNoBakerAlert);
        return false;
    }
    // Raised around the bake and the material refresh; there is no return between setting and
    // clearing it, and any exit added here must clear it too.
    m_bGeneratingTextures = true;
    const bool bBaked = pfnBake(*this, nWidth, nHeight);
    // A band material of its own shows the new textures at once.
    if (m_nBandMaterialId > 0)
        if (CTreeModel* pModel = GetModel())
            pModel->GetAssets().InvalidateMaterialTextures(m_nBandMaterialId);
    m_bGeneratingTextures = false;
    return bBaked;
}
