// Children on a zone: the candidate triangles of the zone mesh (weighed by the forces acting on
// the zone and by area, the least favoured dropped), the attach points on the disc and on the
// mesh, and the mask tests with their result codes and the per-mask-list pre-filter.
//
// Every attach request keeps its random positions on its own stack and starts them from the
// child's parameters and seed id, so the same child on the same zone gets the same point on any
// thread and in any order.
#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaskAsset.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/ZoneNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GeometricTests.h"
#include "dadedor/node_core/NodeForces.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"

using namespace ZoneValue;

namespace {

// A zero vector comes back unchanged instead of being divided by its zero length. A degenerate
// triangle therefore has a zero normal, and every dot product with it is 0 rather than NaN.
LumVector3 NormalizedOrSame(const LumVector3& v) { return v.Length() > 0.0f ? v.Normalized() : v; }

// The whole part of x 2^31 as an unsigned 32-bit value; 0 for values outside 0 .. 2^32.
uint32_t ParameterKey(float f)
{
    // The product is taken in double because a float has too few bits for the whole part. For
    // example, 0.25 gives 536870912 and 1.0 gives 2147483648, while 2.0 gives 4294967296 and falls
    // out of range.
    const double d = std::trunc(static_cast<double>(f) * 2147483648.0);
    // Written as a negated comparison so that NaN also ends up at 0; converting a NaN or an
    // out-of-range double to an integer is undefined.
    if (!(d >= 0.0) || d >= 4294967296.0)
        return 0u;
    return static_cast<uint32_t>(d);
}

// Triangle corners of the skin at an index position, anchor added when the skin is so marked.
bool TriangleCorners(const CNodeSkin& skin, uint32_t uiFirst, uint32_t aui[3], LumVector3 v[3])
{
    // The sum is widened to 64 bits so that a first index near the top of the 32-bit range cannot
    // wrap round and pass the test.
    if (static_cast<uint64_t>(uiFirst) + 2 >= skin.m_uiNumIndices)
        return false;
    const LumVector3 anchor = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
    for (int k = 0; k < 3; ++k)
    {
        // The vertex index comes from mesh data and is checked before it is used. On false, some
        // of the outputs may already be written, so callers must not read them.
        aui[k] = skin.m_pIndices[uiFirst + static_cast<uint32_t>(k)];
        if (aui[k] >= skin.m_uiNumVertices)
            return false;
        v[k] = skin.m_pVertices[aui[k]].m_vPosition + anchor;
    }
    return true;
}

}  // namespace

// ---- Candidate triangles ----

void CZoneNode::WeighTriangles()
{
    // Computes one force sum per triangle of the first zone skin and passes the sums to the second
    // overload, which does the weighing. When no force is active the sums are not built and a null
    // pointer is passed, so the triangles are weighed without a direction.
    if (m_vZoneSkins.empty())
        return;
    const CNodeSkin& S = m_vZoneSkins[0];
    const uint32_t n = S.GetTriangleCount();
    bool bActs = false;
    std::vector<LumVector3> vSums;
    for (const SForceProperty& record : GetForceProperties())
        if (record.m_pForce != nullptr && IsForceActive(record, false))
            bActs = true;
    if (bActs)
    {
        vSums.assign(n, LumVector3{});
        const LumVector3 up{0.0f, 0.0f, 1.0f};
        for (uint32_t i = 0; i < n; ++i)
        {
            uint32_t aui[3];
            LumVector3 V[3];
            // An unreadable triangle keeps the zero sum from the assign above, so vSums stays
            // parallel to the triangle numbers.
            if (!TriangleCorners(S, 3 * i, aui, V))
                continue;
            const LumVector3 centroid = (V[0] + V[1] + V[2]) * 0.3333f;
            const LumVector3 e = NormalizedOrSame(V[1] - V[0]);
            const LumVector3 nt = NormalizedOrSame((V[1] - V[0]).Cross(V[2] - V[0]));
            // The rows are edge cross normal, edge, and normal: three perpendicular axes with the
            // triangle normal as Z. Each force is evaluated at the centroid in this local frame.
            LumMatrix3 frame;
            frame.SetRow(0, e.Cross(nt));
            frame.SetRow(1, e);
            frame.SetRow(2, nt);
            LumVector3 sum;
            for (const SForceProperty& record : GetForceProperties())
            {
                if (record.m_pForce == nullptr || !IsForceActive(record, false) ||
                    record.m_pForce->GetForceType() == CForceObject::FORCE_MESH)
                    continue;
                const float s = GetForceStrength(record, 1.0f, -1.0f);
                sum = sum + record.m_pForce->ComputeForce(s, centroid, frame, centroid, frame, up, up);
            }
            vSums[i] = sum;
        }
    }
    WeighTriangles(bActs, bActs ? &vSums : nullptr);
}

// Rebuilds everything the attach search reads: the base plane, the sorted candidates and their
// running areas. The mask cache is cleared first because its entries are filtered copies of the
// old candidates. The critical section covers only that clear, so the rest must not run while
// another thread searches for attach points on this zone.
void CZoneNode::WeighTriangles(bool bForceActs, const std::vector<LumVector3>* pForceSums)
{
#pragma omp critical(SylvaZoneMaskCache)
    m_mapMaskCache.clear();
    m_bForceActs = bForceActs;
    const LumVector3 X = m_matFrame.GetRow(0), Y = m_matFrame.GetRow(1);
    // The plane passes through the centre and holds the zone's X and Y axes. PassesTerrainMask
    // measures elevation against it.
    PlaneFromPoints(m_afBasePlane, m_vecCentre, m_vecCentre + X, m_vecCentre + Y);
    m_vCandidates.clear();
    m_vCumulativeAreas.clear();
    if (m_vZoneSkins.empty())
        return;
    const CNodeSkin& S = m_vZoneSkins[0];
    const uint32_t n = S.GetTriangleCount();
    if (n == 0)
        return;
    m_vCandidates.resize(n);
    float fLargest = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        SZoneTriangle& t = m_vCandidates[i];
        t.m_uiFirstIndex = 3 * i;
        t.m_fWeight = 1.0f;
        uint32_t aui[3];
        LumVector3 V[3];
        if (!TriangleCorners(S, 3 * i, aui, V))
        {
            // An unreadable triangle stays in the list with no area and no weight, so the loop can
            // fill the array by triangle number. TriangleCorners rejects it again if the search
            // picks it.
            t.m_fArea = 0.0f;
            t.m_fWeight = 0.0f;
            continue;
        }
        const LumVector3 c = (V[1] - V[0]).Cross(V[2] - V[0]);
        t.m_fArea = 0.5f * c.Length();
        // A non-finite area would spoil the largest area and every running sum after it, so it
        // counts as zero.
        if (!std::isfinite(t.m_fArea))
            t.m_fArea = 0.0f;
        fLargest = std::max(fLargest, t.m_fArea);
        const LumVector3 nt = NormalizedOrSame(c);
        LumVector3 sum = pForceSums != nullptr && i < pForceSums->size() ? (*pForceSums)[i] : LumVector3{};
        sum = NormalizedOrSame(sum);
        // Both vectors have length one or zero, so the dot product runs from 1, facing along the
        // summed force, to -1, facing against it. The strength of the force drops out; only its
        // direction counts.
        const float w = bForceActs ? sum.Dot(nt) : 0.0f;
        // A NaN weight would break the strict ordering that the sort below depends on.
        t.m_fWeight = std::isfinite(w) ? w : 0.0f;
    }
    // Adds each triangle's share of the largest area, from 0 to 1: with a largest area of 4, a
    // triangle of area 1 gains 0.25. The test for zero keeps 0/0 out of the weights.
    if (GetBoolValue(AREA_INFLUENCE) && fLargest != 0.0f)
        for (SZoneTriangle& t : m_vCandidates)
            t.m_fWeight += (t.m_fArea / fLargest - 1.0f) + 1.0f;
    // The sort is stable, so triangles of equal weight stay in mesh order. The attach search picks
    // by position in this list, so an order that varied would move children between runs.
    std::stable_sort(m_vCandidates.begin(), m_vCandidates.end(),
                     [](const SZoneTriangle& a, const SZoneTriangle& b) { return a.m_fWeight > b.m_fWeight; });
    if (bForceActs && m_vCandidates.size() >= 2)
    {
        // The influence decides how much of the tail is cut. With 11 candidates and an influence
        // of 0.5, 10 * 0.5 keeps the best 5. An influence of 1 gives 0, which is raised to 1 so
        // that a candidate remains. An influence of 0 keeps 10 of the 11.
        const float q = std::min(std::max(1.0f - GetFloatValue(FORCE_INFLUENCE), 0.0f), 1.0f);
        size_t k = static_cast<size_t>(std::trunc(static_cast<double>(m_vCandidates.size() - 1) * q));
        if (k < 1)
            k = 1;
        m_vCandidates.resize(std::min(k, m_vCandidates.size()));
    }
    // Summed after the sort and the cut, since entry k of the sums must belong to candidate k.
    SumAreas(m_vCandidates, m_vCumulativeAreas);
}

// Areas of 2, 0 and 3 give the sums 2, 2 and 5. The areas are not negative, so the sums never
// decrease, which the binary search in FindMeshAttachPoint requires. Double precision keeps small
// triangles from vanishing in a long sum.
void CZoneNode::SumAreas(const std::vector<SZoneTriangle>& vTriangles, std::vector<double>& vSums)
{
    vSums.resize(vTriangles.size());
    double dSum = 0.0;
    for (size_t k = 0; k < vTriangles.size(); ++k)
        vSums[k] = dSum += vTriangles[k].m_fArea;
}

// ---- Attach points ----

bool CZoneNode::FindAttachPoint(float fPosition, float fAngle, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                                LumMatrix3& matAttachFrame, float& fParameter, float& fRadius, const SChildPlacement*,
                                uint32_t uiSeedId, CGenerator* pGenerator, bool bFlag)
{
    // Gives a point on the disc, or on the mesh when the zone is in mesh mode and bFlag is set.
    // The mesh path leaves fParameter and fRadius untouched, so a caller must not expect them to
    // be filled there.
    if (!HasValidPosition())
        return false;
    if (!m_bMeshMode || !bFlag)
    {
        // fAngle is a fraction of a full turn and fPosition a fraction of the radius. With a
        // radius of 2, a position of 0.5 and an angle of 0.25, the point lies 1 unit from the
        // centre, turned by 90 degrees. FAN_OUT turns the child's frame a further 90 degrees but
        // does not move the point.
        const float theta = fAngle * 360.0f;
        LumMatrix3 R;
        R.RotateZ(theta);
        vecPosition = m_vecCentre + m_matFrame.Transform(R.Transform(LumVector3{fPosition * m_fRadius, 0.0f, 0.0f}));
        matFrame = m_matFrame;
        matFrame.RotateAxisAngle(0.0f, 0.0f, 1.0f, theta + (GetBoolValue(FAN_OUT) ? 90.0f : 0.0f));
        fParameter = m_fAttachParameter;
        fRadius = -1.0f;
        matAttachFrame = matFrame;
        return true;
    }
    // Without a generator the list stays empty and no mask restricts the point.
    std::vector<int32_t> vMaskIds;
    if (pGenerator != nullptr)
        pGenerator->GetMaskIds(vMaskIds);
    CTreeModel* pModel = GetModel();
    LumMatrix3 frame;
    if (!FindMeshAttachPoint(fPosition, fAngle, vecPosition, frame, uiSeedId, vMaskIds,
                             pModel != nullptr ? &pModel->GetAssets() : nullptr))
        return false;
    matFrame = frame;
    matAttachFrame = frame;
    return true;
}

// Returns the filtered candidates for one list of masks, building them on first use. The reference
// holds until WeighTriangles or DropMaskCache clears the cache, so neither may run while a search
// still uses it.
const SZoneMaskEntry& CZoneNode::FindMaskEntry(const std::vector<int32_t>& vMaskIds, CAssets* pAssets)
{
    const SZoneMaskEntry* pEntry = nullptr;
    // One section for every zone: lookups and inserts of any zone's cache are serialised, and
    // an entry found here stays where it is until the next build.
#pragma omp critical(SylvaZoneMaskCache)
    {
        auto it = m_mapMaskCache.find(vMaskIds);
        if (it == m_mapMaskCache.end())
        {
            SZoneMaskEntry entry;
            // Runs inside the critical section, so neither this call nor anything it calls may
            // enter SylvaZoneMaskCache again: a named section is not re-entrant and the thread
            // would wait for itself.
            BuildMaskCandidates(vMaskIds, pAssets, entry);
            it = m_mapMaskCache.emplace(vMaskIds, std::move(entry)).first;
        }
        // Control may not leave a critical block by a return, so the result is carried out through
        // a pointer.
        pEntry = &it->second;
    }
    return *pEntry;
}

// Picks a candidate triangle, places a point on it, tests the point against the masks and repeats
// until one passes or the tries run out. On success the frame is tilted towards the triangle and
// the point is sunk. Apart from the stored candidates, the outcome depends only on the arguments
// and the zone's values.
bool CZoneNode::FindMeshAttachPoint(float a, float b, LumVector3& vecPosition, LumMatrix3& matFrame, uint32_t c,
                                    const std::vector<int32_t>& vMaskIds, CAssets* pAssets)
{
    if (m_vZoneSkins.empty())
        return false;
    const CNodeSkin& skin = m_vZoneSkins[0];
    const bool bAdapt = GetBoolValue(ADAPT_TO_MASKS);
    const SZoneMaskEntry* pEntry = bAdapt ? &FindMaskEntry(vMaskIds, pAssets) : nullptr;
    const std::vector<SZoneTriangle>& vCandidates = pEntry != nullptr ? pEntry->m_vTriangles : m_vCandidates;
    const std::vector<double>& vCumulative = pEntry != nullptr ? pEntry->m_vCumulativeAreas : m_vCumulativeAreas;
    const size_t N = vCandidates.size();
    if (N == 0)
        return false;

    const float sigma = GetFloatValue(SURFACE_ADHESION);
    // Without ADAPT_TO_MASKS there is a single try on the unfiltered candidates. The masks are
    // still tested, so a point that fails means no attach point.
    int64_t nTries = 1;
    if (bAdapt)
    {
        // Every try runs the mask tests: at most kMaxTriesPerCandidate per candidate.
        const double dTries = std::trunc(static_cast<double>(GetFloatValue(ITERATION_SCALE)) * static_cast<double>(N));
        const double dCap = static_cast<double>(kMaxTriesPerCandidate) * static_cast<double>(N);
        // A scale of 1.5 over 10 candidates gives 15 tries. A zero or NaN scale gives none, and
        // the search fails. The cap is applied before the cast, so a huge scale cannot overflow
        // the integer.
        nTries = !(dTries > 0.0) ? 0 : static_cast<int64_t>(std::min(dTries, dCap));
    }
    const LumVector3 Zf = m_matFrame.GetRow(2);
    const bool bAreaInfluence = GetBoolValue(AREA_INFLUENCE) && vCumulative.size() == N;
    const double dTotal = bAreaInfluence ? vCumulative.back() : 0.0;
    const float fConstantSink = GetFloatValue(CONSTANT_SINK);
    const float fSlopeSink = GetFloatValue(SLOPE_SINK);

    // The keys stay fixed for the whole search; h advances by one each try and shifts all three
    // table positions. With both keys 0 and c = 7, the first try reads entries 1, 1 and 8, the
    // second 2, 2 and 9.
    const uint32_t ia = ParameterKey(a), ib = ParameterKey(b);
    uint32_t h = 0;
    bool bSuccess = false;
    LumVector3 P;
    for (int64_t nTry = 0; nTry < nTries && !bSuccess; ++nTry)
    {
        const uint32_t j1 = (ia + h) % 9999u + 1u;
        const uint32_t j2 = (ib + h) % 9999u + 1u;
        const uint32_t j3 = (h + c) % 9999u + 1u;
        ++h;
        // Keeps the fraction of the sum: 0.5 + 0.4 + 0.3 gives 0.2.
        const float pick = std::fmod(RandomTable[j1] + RandomTable[j2] + RandomTable[j3], 1.0f);
        size_t k = 0;
        // With area influence, a triangle's chance follows its area. For the sums 2, 2 and 5 a
        // pick of 0.5 looks for 2.5 and lands on the third triangle; the second, with no area, is
        // passed over. Otherwise the pick is rounded to an index: 5 candidates and a pick of 0.4
        // give 1.6, so index 2.
        if (bAreaInfluence)
        {
            // The first running sum above the pick (the sums never decrease), else the last.
            const auto it = std::upper_bound(vCumulative.begin(), vCumulative.end(), static_cast<double>(pick) * dTotal);
            k = it == vCumulative.end() ? N - 1 : static_cast<size_t>(it - vCumulative.begin());
        }
        else
            k = std::min(static_cast<size_t>(std::trunc(static_cast<double>(N - 1) * pick + 0.5)), N - 1);

        uint32_t aui[3];
        LumVector3 V[3];
        if (!TriangleCorners(skin, vCandidates[k].m_uiFirstIndex, aui, V))
            continue;
        // These positions come from the key of b alone, without h. Each try therefore uses the
        // same corner weights, and only the triangle changes.
        uint32_t jb = ib % 9999u + 1u;
        float w1 = RandomTable[jb];
        if (++jb > 9999u)
            jb = 0;
        float w2 = RandomTable[jb];
        // Two independent weights fill a parallelogram; the half outside the triangle is folded
        // back in. For example, 0.75 and 0.5 become 0.25 and 0.5, leaving 0.25 for the third
        // corner instead of a negative weight.
        if (w1 + w2 > 1.0f)
        {
            w1 = 1.0f - w1;
            w2 = 1.0f - w2;
        }
        const float w3 = 1.0f - w1 - w2;
        const CSkinVertex& A = skin.m_pVertices[aui[0]];
        const CSkinVertex& B = skin.m_pVertices[aui[1]];
        const CSkinVertex& C = skin.m_pVertices[aui[2]];
        SZonePoint point;
        point.m_vecPosition = V[0] * w1 + V[1] * w2 + V[2] * w3;
        // The blended normal is not brought back to unit length; the slope test of the masks and
        // the slope sink below use it as it is.
        point.m_vecNormal = A.m_vNormal * w1 + B.m_vNormal * w2 + C.m_vNormal * w3;
        for (int i = 0; i < 2; ++i)
            point.m_afTexCoords[i] = A.m_afTexCoords[i] * w1 + B.m_afTexCoords[i] * w2 + C.m_afTexCoords[i] * w3;
        P = point.m_vecPosition;
        const LumVector3 nt = NormalizedOrSame((V[1] - V[0]).Cross(V[2] - V[0]));

        // h has already been advanced, so the first try starts from j2, the second from jb, and so
        // on in turn. The masks of one try share this position by reference.
        SRandomPosition random = (h % 2u == 0u) ? jb : j2;
        bool bPass = true;
        if (pAssets != nullptr)
            for (int32_t nId : vMaskIds)
            {
                // An id that no longer resolves to a mask is skipped and does not block the point.
                // All the others must pass.
                const SMaskAsset* pMask = pAssets->GetMask(nId);
                if (pMask != nullptr && !PassesMaskAtPoint(point, Zf, *pMask, random))
                {
                    bPass = false;
                    break;
                }
            }
        if (!bPass)
            continue;

        bSuccess = true;
        matFrame = m_matFrame;
        if (sigma != 0.0f)
        {
            // The tilt uses the flat normal of the triangle, not the blended one. An adhesion of 1
            // turns the zone's Z axis all the way onto it, 0.5 half the way. Below the small
            // threshold the cross product is too short to give a reliable axis.
            const float phi = DetailKinds::AngleBetween(Zf, nt);
            if (phi > 0.001f)
            {
                LumVector3 axis = nt.Cross(Zf);
                // A triangle facing against the zone turns about the zone's X axis.
                if (!(axis.Length() > 0.0f))
                    axis = m_matFrame.GetRow(0);
                LumMatrix3 R;
                R.RotateAxisAngle(NormalizedOrSame(axis), -(phi * sigma));
                matFrame = matFrame * R;
            }
            matFrame.Orthonormalize();
        }
        float g = fConstantSink;
        // The factor is 0 where the normal follows the zone's Z, 0.5 where it is perpendicular and
        // 1 where it points the opposite way. With a slope sink of 2, a perpendicular normal adds
        // 1. The point moves along the zone's Z, not along the triangle normal.
        if (fSlopeSink > 0.0f)
            g += (Zf.Dot(point.m_vecNormal) - 1.0f) * -0.5f * fSlopeSink;
        if (g != 0.0f && std::isfinite(g))
            P = P - Zf * g;
    }
    // Written on failure too, with the last point tried, so callers must go by the return value.
    vecPosition = P;
    return bSuccess;
}

// ---- Mask tests ----

bool CZoneNode::PassesTerrainMask(const SZonePoint& point, const LumVector3& Zf, const SMaskAsset& mask, int* pCode,
                                  SRandomPosition* pRandom, bool bAnchor) const
{
    // Serves two callers. With pCode null it tests one point, its limits shifted by a random draw.
    // With pCode set it tells the pre-filter on which side of the range a corner lies. A fuzziness
    // of 0.1 and a draw of 0.75 give a delta of 0.05.
    const float f = mask.m_fFuzziness;
    const float delta = pRandom != nullptr ? -f + 2.0f * f * DrawRandom(*pRandom) : 0.0f;
    const float hmin = m_afHeightRange[0], hmax = m_afHeightRange[1];
    const float span = hmax - hmin;
    float top = 0.0f, bottom = 0.0f;
    if (mask.m_bUseRelative)
    {
        // Relative elevations are fractions of the zone's height range. For heights 2 to 10 and
        // elevations 0.25 and 0.75, the bottom is 4 and the top 8. Taking the larger and smaller
        // value lets the two limits be given in either order.
        float hi = std::max(mask.m_fMinElevation, mask.m_fMaxElevation);
        float lo = std::min(mask.m_fMinElevation, mask.m_fMaxElevation);
        if (pCode != nullptr)
        {
            hi += f;
            lo -= f;
        }
        top = span * hi + hmin;
        bottom = span * lo + hmin;
    }
    else
    {
        top = std::max(mask.m_fAbsMinElevation, mask.m_fAbsMaxElevation);
        bottom = std::min(mask.m_fAbsMinElevation, mask.m_fAbsMaxElevation);
    }
    LumVector3 p = point.m_vecPosition;
    // Corners come from MaskCodeAtVertex as raw vertex positions, while the points of a search
    // already carry the anchor from TriangleCorners. Shifting those as well would count it twice.
    if (pCode != nullptr && !m_bCollectionMesh && bAnchor)
        p = p + m_vecCentre;
    float y = m_afBasePlane[0] * p.x + m_afBasePlane[1] * p.y + m_afBasePlane[2] * p.z + m_afBasePlane[3];
    // The random share is turned into a height here: a delta of 0.05 over a relative span of 8
    // moves the point by 0.4. Without a random position the shift is 0.
    y += delta * (mask.m_bUseRelative ? span : top - bottom);
    if (y > top)
    {
        if (pCode != nullptr)
            *pCode = ZONE_MASK_ABOVE;
        return false;
    }
    if (y < bottom)
    {
        if (pCode != nullptr)
            *pCode = ZONE_MASK_BELOW;
        return false;
    }
    // Slope runs from 0, along the zone's Z, to 1, against it, with 0.5 for a perpendicular
    // normal. It is tested only once the height has passed, so one code stands for either test.
    const float s = (point.m_vecNormal.Dot(Zf) - 1.0f) * -0.5f;
    const float J = pCode != nullptr ? f : std::fabs(delta);
    const float lower = std::max(0.0f, mask.m_fMinSlope - J);
    const float upper = std::min(1.0f, mask.m_fMaxSlope + J);
    int nCode = ZONE_MASK_INSIDE;
    if (s < lower)
        nCode = ZONE_MASK_BELOW;
    else if (s > upper)
        nCode = ZONE_MASK_ABOVE;
    if (pCode != nullptr)
        *pCode = nCode;
    return nCode == ZONE_MASK_INSIDE;
}

bool CZoneNode::PassesTexcoordMask(const SZonePoint& point, const SMaskAsset& mask, int* pCode,
                                   SRandomPosition* pRandom) const
{
    const float u = point.m_afTexCoords[0], v = point.m_afTexCoords[1];
    if (pCode != nullptr)
    {
        // For a corner the range is widened by the full fuzziness. The low side is tested first,
        // so a corner that is below in one coordinate and above in the other is reported as below.
        const float j = mask.m_fFuzziness;
        if (u < mask.m_fMinU - j || v < mask.m_fMinV - j)
            *pCode = ZONE_MASK_BELOW;
        else if (u > mask.m_fMaxU + j || v > mask.m_fMaxV + j)
            *pCode = ZONE_MASK_ABOVE;
        else
            *pCode = ZONE_MASK_INSIDE;
        return *pCode == ZONE_MASK_INSIDE;
    }
    const float j = pRandom != nullptr ? mask.m_fFuzziness * DrawRandom(*pRandom) : 0.0f;
    return !(u < mask.m_fMinU - j || v < mask.m_fMinV - j || u > mask.m_fMaxU + j || v > mask.m_fMaxV + j);
}

bool CZoneNode::PassesImageMask(const SZonePoint& point, const SMaskAsset& mask, int* pCode,
                                SRandomPosition* pRandom) const
{
    // Corner samples say nothing about the image between them, so no code is worked out and the
    // caller's code stays as it was.
    if (pCode != nullptr)
        return true;
    const float f = mask.m_fFuzziness;
    const float j = pRandom != nullptr ? -f + 2.0f * f * DrawRandom(*pRandom) : 0.0f;
    // The threshold moves around one half: a fuzziness of 0.2 and a draw of 0.25 put it at 0.4.
    return CAssets::SampleMask(mask, point.m_afTexCoords[0], point.m_afTexCoords[1]) > 0.5f + j;
}

bool CZoneNode::PassesMaskAtPoint(const SZonePoint& point, const LumVector3& Zf, const SMaskAsset& mask,
                                  SRandomPosition& random) const
{
    // An unknown mask type fails, so an exclusive mask of unknown type lets every point through.
    // The inversion comes last and applies to the result after the random shift.
    bool bPass = false;
    const bool bAnchor = !m_vZoneSkins.empty() && m_vZoneSkins[0].m_bAnchorAdded;
    switch (mask.m_nType)
    {
    case 0:
        bPass = PassesTerrainMask(point, Zf, mask, nullptr, &random, bAnchor);
        break;
    case 1:
        bPass = PassesTexcoordMask(point, mask, nullptr, &random);
        break;
    case 2:
        bPass = PassesImageMask(point, mask, nullptr, &random);
        break;
    default:
        bPass = false;
        break;
    }
    return mask.m_bExclusive ? !bPass : bPass;
}

bool CZoneNode::MaskCodeAtVertex(uint32_t uiVertex, const LumVector3& Zf, const SMaskAsset& mask, int& nCode,
                                 SRandomPosition* pRandom, bool bAnchor) const
{
    // The code starts as inside and stays so for a vertex out of range, an image mask or an
    // unknown type. The pre-filter then keeps the triangle, and the point test decides.
    nCode = ZONE_MASK_INSIDE;
    if (m_vZoneSkins.empty() || uiVertex >= m_vZoneSkins[0].m_uiNumVertices)
        return true;
    const CSkinVertex& v = m_vZoneSkins[0].m_pVertices[uiVertex];
    SZonePoint point;
    point.m_vecPosition = v.m_vPosition;
    point.m_vecNormal = v.m_vNormal;
    point.m_afTexCoords[0] = v.m_afTexCoords[0];
    point.m_afTexCoords[1] = v.m_afTexCoords[1];
    bool bPass = true;
    switch (mask.m_nType)
    {
    case 0:
        bPass = PassesTerrainMask(point, Zf, mask, &nCode, pRandom, bAnchor);
        break;
    case 1:
        bPass = PassesTexcoordMask(point, mask, &nCode, pRandom);
        break;
    case 2:
        bPass = PassesImageMask(point, mask, &nCode, pRandom);
        break;
    default:
        break;
    }
    return mask.m_bExclusive ? !bPass : bPass;
}

// A cheap test of the three corners that drops triangles before any random try is spent on them.
// True only means the triangle stays in the running; PassesMaskAtPoint still judges the actual
// point.
bool CZoneNode::TriangleMayPassMask(const SZoneTriangle& triangle, const LumVector3& Zf, const SMaskAsset& mask) const
{
    if (mask.m_nType == 2)
        return true;
    if (m_vZoneSkins.empty())
        return false;
    const CNodeSkin& skin = m_vZoneSkins[0];
    if (static_cast<uint64_t>(triangle.m_uiFirstIndex) + 2 >= skin.m_uiNumIndices)
        return false;
    int anCodes[3] = {ZONE_MASK_INSIDE, ZONE_MASK_INSIDE, ZONE_MASK_INSIDE};
    for (int k = 0; k < 3; ++k)
        MaskCodeAtVertex(skin.m_pIndices[triangle.m_uiFirstIndex + static_cast<uint32_t>(k)], Zf, mask, anCodes[k],
                         nullptr, skin.m_bAnchorAdded);
    // The codes describe the range before inversion. An exclusive mask accepts what lies outside
    // it, so the codes are no ground for dropping the triangle.
    if (mask.m_bExclusive)
        return true;
    // Codes of below, above and above keep the triangle, because the range may pass between the
    // corners; three times below drops it.
    const bool bAnyInside =
        anCodes[0] == ZONE_MASK_INSIDE || anCodes[1] == ZONE_MASK_INSIDE || anCodes[2] == ZONE_MASK_INSIDE;
    // All corners on the same side of the range: the range cannot cross the triangle.
    return bAnyInside || !(anCodes[0] == anCodes[1] && anCodes[1] == anCodes[2]);
}

// Filters the current candidates through every mask that resolves. Triangles are copied in their
// sorted order, and the areas are summed again so that they match the shorter list. It reads
// m_vCandidates, so WeighTriangles must have run before. The list may end up empty, and the search
// then fails at once.
void CZoneNode::BuildMaskCandidates(const std::vector<int32_t>& vMaskIds, CAssets* pAssets,
                                    SZoneMaskEntry& entry) const
{
    entry.m_vMasks.clear();
    entry.m_vTriangles.clear();
    if (pAssets != nullptr)
        for (int32_t nId : vMaskIds)
            if (const SMaskAsset* pMask = pAssets->GetMask(nId))
                entry.m_vMasks.push_back(pMask);
    const LumVector3 Zf = m_matFrame.GetRow(2);
    for (const SZoneTriangle& t : m_vCandidates)
    {
        bool bKeep = true;
        for (const SMaskAsset* pMask : entry.m_vMasks)
            if (!TriangleMayPassMask(t, Zf, *pMask))
            {
                bKeep = false;
                break;
            }
        if (bKeep)
            entry.m_vTriangles.push_back(t);
    }
    SumAreas(entry.m_vTriangles, entry.m_vCumulativeAreas);
}
