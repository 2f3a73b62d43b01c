// The stitch's location check, region copies, cuts and cut loops, and the geometry helpers the
// band and the blend share.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeMessageBuckets.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/surfaces/SplitTriangleByPlane.h"
#include "dadedor/surfaces/StitchNode.h"
#include "lumcommon_source/LumRandomTable.h"

using namespace StitchValue;

namespace {

// A zero vector comes back unchanged, so later dot and cross products give 0 instead of NaN.
LumVector3 Unit(const LumVector3& v)
{
    const float f = v.Length();
    return f > 0.0f ? v * (1.0f / f) : v;
}

// The point moved onto the plane along its normal (the plane's normal is unit).
LumVector3 OntoPlane(const float* pPlane, const LumVector3& p)
{
    // The distance is signed, negative behind the plane, so one subtraction moves points from
    // either side onto it.
    const float s = PlaneDistance(pPlane, p);
    return p - LumVector3{pPlane[0], pPlane[1], pPlane[2]} * s;
}

// Tests a cylinder around the plane's normal through ref, not a sphere: the height over the plane
// is projected away first. ref has to lie on the plane already, since only p is projected. With
// radius 2, a point 5 above the plane and 1.5 sideways passes, as 2.25 <= 4. The rim itself counts
// as inside.
bool WithinClearance(const float* pPlane, const LumVector3& ref, const LumVector3& p, float fRadius)
{
    const LumVector3 d = OntoPlane(pPlane, p) - ref;
    return d.Dot(d) <= fRadius * fRadius;
}

// The test is strict: a point exactly on the plane is not positive. CutTolerance depends on this
// to keep points that lie on the cut plane.
bool Positive(const float* pPlane, const LumVector3& p) { return PlaneDistance(pPlane, p) > 0.0f; }

// Grid cell of a point for a cell size; far-out coordinates saturate.
struct SCell
{
    int64_t x, y, z;
    // The hash map needs exact equality to tell apart cells that share a hash value.
    bool operator==(const SCell& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct SCellHash
{
    size_t operator()(const SCell& c) const
    {
        return static_cast<size_t>(c.x * 73856093LL ^ c.y * 19349663LL ^ c.z * 83492791LL);
    }
};

// Uses floor rather than truncation, so cells keep equal width across zero: with size 0.5, the
// value -0.2 falls in cell -1 and 0.2 in cell 0.
int64_t CellOf(float f, float fSize)
{
    const double d = std::floor(static_cast<double>(f) / static_cast<double>(fSize));
    // Converting an out-of-range double to int64_t is undefined, so the value is clamped first.
    // The negated comparison also catches NaN, which lands in the lowest cell. The limit of 4.0e18
    // stays well below the int64_t maximum of about 9.2e18, so the neighbour searches can add or
    // subtract 1 without overflow.
    if (!(d > -4.0e18))
        return static_cast<int64_t>(-4.0e18);
    if (!(d < 4.0e18))
        return static_cast<int64_t>(4.0e18);
    return static_cast<int64_t>(d);
}

SCell CellOf(const LumVector3& p, float fSize) { return {CellOf(p.x, fSize), CellOf(p.y, fSize), CellOf(p.z, fSize)}; }

// Points welded to clusters: a point joins the lowest-numbered cluster whose representative is
// within the tolerance on every axis, else starts one. Matching and ordering both use the ids.
class CPointWeld
{
public:
    explicit CPointWeld(float fTolerance) : m_fTolerance(fTolerance) {}

    int Find(const LumVector3& p) const { return Lookup(p); }

    // Returns the id of an existing cluster or of the new one. A representative is the first point
    // of its cluster and never moves, so a chain of close points cannot drag a cluster along, but
    // the ids depend on the order in which points are added.
    int Add(const LumVector3& p)
    {
        const int n = Lookup(p);
        if (n >= 0)
            return n;
        m_vReps.push_back(p);
        m_mapCells[CellOf(p, m_fTolerance)].push_back(static_cast<int>(m_vReps.size() - 1));
        return static_cast<int>(m_vReps.size() - 1);
    }

private:
    // Cells are as wide as the tolerance, so a match can only sit in the same cell or one of its
    // 26 neighbours. With tolerance 0.5, x values 0.49 and 0.9 fall in cells 0 and 1 yet still
    // match, being 0.41 apart. Returns -1 when nothing matches.
    int Lookup(const LumVector3& p) const
    {
        const SCell c = CellOf(p, m_fTolerance);
        int nBest = -1;
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz)
                {
                    auto it = m_mapCells.find({c.x + dx, c.y + dy, c.z + dz});
                    if (it == m_mapCells.end())
                        continue;
                    for (int n : it->second)
                    {
                        const LumVector3& q = m_vReps[static_cast<size_t>(n)];
                        // Taking the lowest id makes the answer independent of the order in which
                        // cells are visited when several clusters are in reach.
                        if (std::fabs(q.x - p.x) < m_fTolerance && std::fabs(q.y - p.y) < m_fTolerance &&
                            std::fabs(q.z - p.z) < m_fTolerance && (nBest < 0 || n < nBest))
                            nBest = n;
                    }
                }
        return nBest;
    }

    float m_fTolerance;
    std::vector<LumVector3> m_vReps;
    std::unordered_map<SCell, std::vector<int>, SCellHash> m_mapCells;
};

// Falls back to an empty string, never null, because QueueCannotStitch hands the result to
// snprintf.
const char* GeneratorName(const CNode* pNode)
{
    const CGenerator* pGenerator = pNode != nullptr ? pNode->GetGenerator() : nullptr;
    return pGenerator != nullptr ? pGenerator->GetName().c_str() : "";
}

}  // namespace

// A null pointer fails both casts and gives 0, as does any other node type. That differs from the
// -1 that AttachToParent stores in the material ids before they are filled.
int32_t StitchMaterialOf(const CNode* pNode)
{
    if (const auto* pBranch = dynamic_cast<const CBranchNode*>(pNode))
        return pBranch->m_nMaterialId;
    if (const auto* pMesh = dynamic_cast<const CBranchMeshNode*>(pNode))
        return pMesh->m_nMaterialId;
    return 0;
}

// ---- Shape ----

void SStitchShape::SetPlanes(float fHeightFactor)
{
    const LumVector3 Z = m_matFrame.GetRow(2);
    m_vecBase = m_vecCentre;
    m_vecTop = m_vecCentre + Z * (fHeightFactor * m_fOuterRadius);
    PlaneFromNormalAndPointLength(m_afBasePlane, Z, m_vecBase);
    PlaneFromNormalAndPointLength(m_afTopPlane, Z, m_vecTop);
    PlaneFromNormalAndPointLength(m_afDownPlane, Z * -1.0f, m_vecTop);
}

// ---- Helpers ----

void StitchGeometry::SetDefaultWind(CSkinVertex& v, int nWindType)
{
    for (int k = 0; k < 4; ++k)
    {
        float* p = &v.m_afWindData[3 * k];
        if (nWindType == 6)
        {
            p[0] = k < 2 ? 1.0f : 0.0f;
            p[1] = 0.0f;
            p[2] = 0.0f;
        }
        else
        {
            p[0] = 0.0001f;
            p[1] = 50.5099f;
            p[2] = 0.0f;
        }
    }
}

void StitchGeometry::SetStitchDefaults(CSkinVertex& v, int nWindType, bool bKeepWind)
{
    // A weight of 1 keeps plain copies clear of the test in TraceCutLoop, which accepts only
    // vertices with a weight below -1.5.
    v.m_fRefineWeight = 1.0f;
    v.m_fOcclusion = 1.0f;
    if (!bKeepWind)
        SetDefaultWind(v, nWindType);
}

// Collects the triangles around the stitch into vVertices and vIndices, with new indices numbered
// in order of first use and shared vertices kept shared. The result counts every triangle taken,
// including those that are taken but not copied. With bRemove the source skin is changed for good,
// so a second call finds none of the same triangles.
int StitchGeometry::TakeRegion(CNodeSkin& skin, bool bRemove, ERegionRule eRule, const SStitchShape& shape,
                               int nWindType, bool bKeepWind, std::vector<CSkinVertex>& vVertices,
                               std::vector<uint32_t>& vIndices)
{
    vVertices.clear();
    vIndices.clear();
    vIndices.reserve(1000);
    const float fRadius = shape.m_fClearance * shape.m_fOuterRadius;
    std::map<uint32_t, uint32_t> mapNew;
    int nTaken = 0;
    for (uint32_t t = 0; t + 2 < skin.m_uiNumIndices; t += 3)
    {
        uint32_t* pTri = &skin.m_pIndices[t];
        if (pTri[0] >= skin.m_uiNumVertices || pTri[1] >= skin.m_uiNumVertices || pTri[2] >= skin.m_uiNumVertices)
            continue;
        // This is the form a removed triangle has, so triangles taken by an earlier call are
        // passed over here.
        if (pTri[0] == pTri[1] && pTri[1] == pTri[2])
            continue;
        LumVector3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = skin.m_pVertices[pTri[k]].m_vPosition;
        const bool bAllAboveTop =
            Positive(shape.m_afTopPlane, p[0]) && Positive(shape.m_afTopPlane, p[1]) && Positive(shape.m_afTopPlane, p[2]);
        bool bTaken = false;
        bool bCopied = true;
        // The parent rule takes a triangle that reaches above the base plane with all three
        // corners inside the clearance. One lying wholly above the top plane is taken but not
        // copied, so with bRemove it simply disappears. With the top at height 3, corners at -1,
        // 0.5 and 4 are copied, while 3.5, 4 and 5 are only taken.
        if (eRule == REGION_PARENT)
        {
            const bool bAnyAbove = Positive(shape.m_afBasePlane, p[0]) || Positive(shape.m_afBasePlane, p[1]) ||
                                   Positive(shape.m_afBasePlane, p[2]);
            bTaken = bAnyAbove && WithinClearance(shape.m_afBasePlane, shape.m_vecCentre, p[0], fRadius) &&
                     WithinClearance(shape.m_afBasePlane, shape.m_vecCentre, p[1], fRadius) &&
                     WithinClearance(shape.m_afBasePlane, shape.m_vecCentre, p[2], fRadius);
            bCopied = !bAllAboveTop;
        }
        else
        {
            // The child rule measures the clearance around the top point, and leaves triangles
            // wholly above the top plane in the source skin.
            bTaken = !bAllAboveTop && WithinClearance(shape.m_afTopPlane, shape.m_vecTop, p[0], fRadius) &&
                     WithinClearance(shape.m_afTopPlane, shape.m_vecTop, p[1], fRadius) &&
                     WithinClearance(shape.m_afTopPlane, shape.m_vecTop, p[2], fRadius);
        }
        if (!bTaken)
            continue;
        ++nTaken;
        if (bCopied)
            for (int k = 0; k < 3; ++k)
            {
                // Each source vertex is copied once, and its defaults are applied to the copy, so
                // the source vertex keeps its own weight, occlusion and wind.
                auto it = mapNew.find(pTri[k]);
                if (it == mapNew.end())
                {
                    it = mapNew.emplace(pTri[k], static_cast<uint32_t>(vVertices.size())).first;
                    CSkinVertex v = skin.m_pVertices[pTri[k]];
                    SetStitchDefaults(v, nWindType, bKeepWind);
                    vVertices.push_back(v);
                }
                vIndices.push_back(it->second);
            }
        // Setting the indices to zero leaves a triangle without area. The index count and the
        // positions of the other triangles stay as they are, so the loop can go on over the same
        // array.
        if (bRemove)
            pTri[0] = pTri[1] = pTri[2] = 0;
    }
    return nTaken;
}

// Replaces the skin's whole content. The indices are copied unchanged, so they must already refer
// to positions in vVertices. Vertices beyond the end of pSide, or all of them when it is null, get
// a default side record.
void StitchGeometry::FillSkinFromVectors(CNodeSkin& skin, const std::vector<CSkinVertex>& vVertices,
                                         const std::vector<uint32_t>& vIndices,
                                         const std::vector<CSkinSideRecord>* pSide)
{
    skin.ResetCounts();
    skin.ReserveVertices(static_cast<uint32_t>(vVertices.size()));
    skin.SetVertexCount(static_cast<uint32_t>(vVertices.size()));
    for (size_t i = 0; i < vVertices.size(); ++i)
    {
        skin.m_pVertices[i] = vVertices[i];
        skin.m_pVertices[i].m_fOcclusion = 1.0f;
        skin.m_pSideRecords[i] = (pSide != nullptr && i < pSide->size()) ? (*pSide)[i] : CSkinSideRecord();
    }
    skin.ReserveIndices(static_cast<uint32_t>(vIndices.size()));
    skin.SetIndexCount(static_cast<uint32_t>(vIndices.size()));
    for (size_t i = 0; i < vIndices.size(); ++i)
        skin.m_pIndices[i] = vIndices[i];
}

// Gives half the smallest gap between the points on or behind the plane, for use as a weld
// distance: a smallest gap of 0.3 gives 0.15, which cannot merge those two points. Returns
// kNoTolerance when fewer than two distinct points exist or no gap exceeds 0.001.
float StitchGeometry::CutTolerance(const CNodeSkin& skin, const float* pPlane)
{
    // Distinct non-positive positions referenced by the index list.
    std::vector<LumVector3> vPoints;
    for (uint32_t i = 0; i < skin.m_uiNumIndices; ++i)
    {
        const uint32_t n = skin.m_pIndices[i];
        if (n >= skin.m_uiNumVertices)
            continue;
        const LumVector3& p = skin.m_pVertices[n].m_vPosition;
        // Non-finite positions are dropped, as a NaN would break the ordering that std::sort
        // requires and spoil the box.
        if (!Positive(pPlane, p) && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            vPoints.push_back(p);
    }
    const auto Less = [](const LumVector3& a, const LumVector3& b) {
        return a.x != b.x ? a.x < b.x : (a.y != b.y ? a.y < b.y : a.z < b.z);
    };
    // Sorting puts equal positions side by side, which std::unique needs in order to remove all
    // repeats.
    std::sort(vPoints.begin(), vPoints.end(), Less);
    vPoints.erase(std::unique(vPoints.begin(), vPoints.end(),
                              [](const LumVector3& a, const LumVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }),
                  vPoints.end());
    if (vPoints.size() < 2)
        return kNoTolerance;
    LumBoundingBox box;
    for (const LumVector3& p : vPoints)
        box.GrowToInclude(p);
    const float fDiagonal = box.GetExtent().Length();
    // Any pair closer than the cell size lies in neighbouring cells, so a smallest distance found
    // at or below it is the smallest of all pairs; otherwise the cells double.
    float fCell = std::max(fDiagonal / std::cbrt(static_cast<float>(vPoints.size())), 0.002f);
    for (;;)
    {
        std::unordered_map<SCell, std::vector<uint32_t>, SCellHash> mapCells;
        for (uint32_t i = 0; i < vPoints.size(); ++i)
            mapCells[CellOf(vPoints[i], fCell)].push_back(i);
        float fBest = -1.0f;
        for (uint32_t i = 0; i < vPoints.size(); ++i)
        {
            const SCell c = CellOf(vPoints[i], fCell);
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy)
                    for (int64_t dz = -1; dz <= 1; ++dz)
                    {
                        auto it = mapCells.find({c.x + dx, c.y + dy, c.z + dz});
                        if (it == mapCells.end())
                            continue;
                        for (uint32_t j : it->second)
                        {
                            // Each pair is measured once, from its lower index, and a point is
                            // never compared with itself.
                            if (j <= i)
                                continue;
                            const float d = (vPoints[j] - vPoints[i]).Length();
                            // Gaps of 0.001 or less count as the same point; otherwise
                            // near-duplicates would shrink the tolerance to almost nothing.
                            if (d > 0.001f && (fBest < 0.0f || d < fBest))
                                fBest = d;
                        }
                    }
        }
        if (fBest > 0.0f && fBest <= fCell)
            return 0.5f * fBest;
        // Once a cell is larger than the whole box, every pair lies in neighbouring cells and has
        // been examined, so doubling again could find nothing new. The negated test also ends the
        // loop on a NaN size.
        if (!(fCell <= fDiagonal) || !std::isfinite(fCell))
            return fBest > 0.0f ? 0.5f * fBest : kNoTolerance;
        fCell *= 2.0f;
    }
}

// Turns the loose cut edges into one ordered run of vertices. The cut points are welded to ids,
// triangle edges between such ids are gathered, and the edges are then followed from the one
// nearest the reference direction.
StitchGeometry::ETraceResult StitchGeometry::TraceCutLoop(const std::vector<LumVector3>& vCutPoints,
                                                          const CNodeSkin& cutSkin, const float* pPlane,
                                                          const LumVector3& vecCentre, const LumVector3& vecReference,
                                                          const LumVector3& vecAxis, std::vector<CSkinVertex>& vLoop)
{
    vLoop.clear();
    const float e = CutTolerance(cutSkin, pPlane);
    CPointWeld weld(e);
    std::set<int> setCut;
    for (const LumVector3& p : vCutPoints)
        setCut.insert(weld.Add(p));

    // Edges keyed by their welded end points; the first vertices seen for a key are kept.
    std::map<std::pair<int, int>, std::pair<CSkinVertex, CSkinVertex>> mapEdges;
    for (uint32_t t = 0; t + 2 < cutSkin.m_uiNumIndices; t += 3)
    {
        const uint32_t* pTri = &cutSkin.m_pIndices[t];
        if (pTri[0] >= cutSkin.m_uiNumVertices || pTri[1] >= cutSkin.m_uiNumVertices ||
            pTri[2] >= cutSkin.m_uiNumVertices)
            continue;
        int anId[3];
        bool abUse[3];
        for (int k = 0; k < 3; ++k)
        {
            const CSkinVertex& v = cutSkin.m_pVertices[pTri[k]];
            // Find adds no cluster, so a corner that matches no cut point gets -1 and is left out.
            // A corner must also carry a weight below -1.5, so being near a cut point is not
            // enough by itself.
            anId[k] = weld.Find(v.m_vPosition);
            abUse[k] = anId[k] >= 0 && setCut.count(anId[k]) > 0 && v.m_fRefineWeight < -1.5f;
        }
        const int aPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& pair : aPairs)
        {
            const int a = pair[0], b = pair[1];
            // Edges whose ends weld to the same id have no usable length and would stall the walk.
            if (abUse[a] && abUse[b] && anId[a] != anId[b])
                mapEdges.emplace(std::make_pair(anId[a], anId[b]),
                                 std::make_pair(cutSkin.m_pVertices[pTri[a]], cutSkin.m_pVertices[pTri[b]]));
        }
    }
    // Fewer than three edges cannot enclose an area.
    if (mapEdges.size() < 3)
        return TRACE_TOO_FEW_EDGES;

    // Start at the end point nearest in angle to the reference direction.
    const LumVector3 x = Unit(vecReference);
    const auto Angle = [&](const LumVector3& p) {
        const LumVector3 d = p - vecCentre;
        const float k = d.Length() * x.Length();
        if (!(k > 0.0f))
            return 0.0f;
        const float c = d.Dot(x) / k;
        // Rounding can push the cosine slightly past 1 or -1, where acos returns NaN, so the ends
        // are answered directly. The angle has no sign and reaches at most 180, which is why a
        // starting best of 360 is beaten by the first valid end.
        return c >= 1.0f ? 0.0f : (c <= -1.0f ? 180.0f : std::acos(c) * 57.295776f);
    };
    float fBest = 360.0f;
    auto itStart = mapEdges.begin();
    bool bForward = true;
    for (auto it = mapEdges.begin(); it != mapEdges.end(); ++it)
    {
        const float fA = Angle(it->second.first.m_vPosition);
        if (fA < fBest)
        {
            fBest = fA;
            itStart = it;
            bForward = true;
        }
        const float fB = Angle(it->second.second.m_vPosition);
        if (fB < fBest)
        {
            fBest = fB;
            itStart = it;
            bForward = false;
        }
    }
    const int nStart = bForward ? itStart->first.first : itStart->first.second;

    std::vector<int> vIds;
    ETraceResult eResult = TRACE_OK;
    auto itCurrent = itStart;
    for (;;)
    {
        const auto& key = itCurrent->first;
        const auto& verts = itCurrent->second;
        vLoop.push_back(bForward ? verts.first : verts.second);
        vLoop.push_back(bForward ? verts.second : verts.first);
        vIds.push_back(bForward ? key.first : key.second);
        vIds.push_back(bForward ? key.second : key.first);
        const int f = bForward ? key.second : key.first;
        // Besides closing on the start id, the walk ends by size, as each edge adds two vertices:
        // with 10 cut points it stops after the sixth edge, when 12 exceeds 10.
        if (f == nStart || vLoop.size() > vCutPoints.size())
            break;
        // Erasing the edge ensures it is walked only once. The references key and verts are
        // invalid from here on, which is why f was copied out before.
        mapEdges.erase(itCurrent);
        auto itNext = mapEdges.end();
        for (auto it = mapEdges.begin(); it != mapEdges.end(); ++it)
            if (it->first.first == f || it->first.second == f)
            {
                itNext = it;
                break;
            }
        if (itNext == mapEdges.end())
        {
            eResult = TRACE_BROKEN;
            break;
        }
        itCurrent = itNext;
    }
    // Merge repeated points; the last vertex repeats the first and stays.
    for (size_t i = 0; i + 2 < vLoop.size();)
    {
        if (vIds[i] == vIds[i + 1])
        {
            vLoop.erase(vLoop.begin() + static_cast<std::ptrdiff_t>(i));
            vIds.erase(vIds.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
    if (vLoop.size() > 1)
    {
        const LumVector3 u = Unit(vLoop[0].m_vPosition - vecCentre);
        const LumVector3 w = Unit(vLoop[1].m_vPosition - vecCentre);
        // The sign of the cross product along the axis shows which way the first step turns, and a
        // clockwise loop is reversed to run counter-clockwise. In a closed loop the first and last
        // vertices are the same point, so the start stays in place.
        if (u.Cross(w).Dot(Unit(vecAxis)) < 0.0f)
            std::reverse(vLoop.begin(), vLoop.end());
    }
    return eResult;
}

// Produces one entry per vertex, beginning with 0, as PointAtPathLength expects. Points at
// (0,0,0), (2,0,0) and (2,3,0) give 0, 2, 5 and a total of 5. In a closed loop the last entry
// includes the closing segment.
void StitchGeometry::AccumulatePathLengths(const std::vector<CSkinVertex>& vLoop, std::vector<float>& vLengths,
                                           float& fTotal)
{
    vLengths.clear();
    fTotal = 0.0f;
    for (size_t i = 0; i < vLoop.size(); ++i)
    {
        if (i > 0)
            fTotal += (vLoop[i].m_vPosition - vLoop[i - 1].m_vPosition).Length();
        vLengths.push_back(fTotal);
    }
}

// With fScale set to the loop's total length, x runs from 0 to 1. For lengths 0, 2, 5 and a scale
// of 5, x = 0.7 becomes 3.5, which lies halfway between the second and third vertices. Values at
// or past the end give the last vertex, and an empty loop gives a default vector.
LumVector3 StitchGeometry::PointAtPathLength(const std::vector<CSkinVertex>& vLoop, const std::vector<float>& vLengths,
                                             float x, float fScale)
{
    if (vLoop.empty())
        return {};
    x *= fScale;
    const size_t n = std::min(vLoop.size(), vLengths.size());
    if (n >= 2)
        for (size_t i = 1; i < n; ++i)
            if (x < vLengths[i])
            {
                size_t j = i - 1;
                while (j > 0 && vLengths[j] == vLengths[i])
                    --j;
                const float fSpan = vLengths[i] - vLengths[j];
                const float f = fSpan > 0.0f ? (x - vLengths[j]) / fSpan : 0.0f;
                return vLoop[j].m_vPosition + (vLoop[i].m_vPosition - vLoop[j].m_vPosition) * f;
            }
    return vLoop.back().m_vPosition;
}

// Casts the exact ray first and then up to nine copies with a shifted origin, so that a ray
// slipping between triangles gets further chances. The direction stays the same, and a hit found
// on a retry belongs to the shifted ray.
bool StitchGeometry::CastRayWithJitter(const SLumRay& ray, const CNodeSkin& skin, CSkinVertex& hitVertex,
                                       SSkinHitRecord& hit, float fAmplitude)
{
    SRandomPosition position;
    // The seed is fixed, so equal input gives the same sequence of shifts and the same hit on
    // every run.
    FoldSeed(position, 444);
    SLumRay cast = ray;
    for (int i = 0; i < 10; ++i)
    {
        if (skin.IntersectTriangles(cast, hitVertex, hit, false))
            return true;
        const float a = DrawRandom(position), b = DrawRandom(position), c = DrawRandom(position);
        // Each shift starts from the original origin, so the offsets do not add up over the
        // retries.
        cast.m_vecOrigin = ray.m_vecOrigin + LumVector3{a, b, c} * fAmplitude;
    }
    return false;
}

// Maps the direction r to a fraction of a full turn around Z, measured from X. A quarter turn
// counter-clockwise gives 0.25, the same angle on the other side 0.75, and the opposite direction
// 0.5. A direction exactly along X, or a zero vector, gives 1 and not 0, because the side test is
// strict.
float StitchGeometry::AngleParameter(const LumVector3& r, const LumVector3& X, const LumVector3& Z)
{
    const float k = r.Length() * X.Length();
    float a = 0.0f;
    if (k > 0.0f)
    {
        const float c = X.Dot(r) / k;
        a = c >= 1.0f ? 0.0f : (c <= -1.0f ? 180.0f : std::acos(c) * 57.295776f);
    }
    return X.Cross(r).Dot(Z) > 0.0f ? a / 360.0f : 1.0f - a / 360.0f;
}

// ---- The node's steps ----

void CStitchNode::SetValid(bool bValid)
{
    if (bValid)
        m_ucStateFlags |= STATE_VALID_POSITION;
    else
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
}

void CStitchNode::QueueCannotStitch(const CNode* pNode)
{
    SetValid(false);
    char sz[512];
    std::snprintf(sz, sizeof(sz), kCannotStitchMessage, GeneratorName(pNode));
    // The buffer ends with this function, so the text is interned and the queue is given that
    // result instead of sz. snprintf cuts a long name to fit the 512 bytes.
    QueueMessage(CNodeMessageBuckets::Intern(sz));
}

CNode* CStitchNode::GetFirstChildNode() const
{
    // The IsNode check has to come before the static_cast, which verifies nothing itself.
    for (LumDisplayObject* pChild : GetChildList())
        if (pChild != nullptr && pChild->IsNode())
            return static_cast<CNode*>(pChild);
    return nullptr;
}

bool CStitchNode::CanBeStitched(const CNode* pNode) { return pNode != nullptr && pNode->HasSkinPair(); }

// Succeeds only when both skins exist. On false, one of the two outputs may still be set, so
// callers must go by the return value.
bool CStitchNode::GetStitchSkins(CNode* pNode, int nLod, CNodeSkin*& pReference, CNodeSkin*& pSkin)
{
    pReference = pSkin = nullptr;
    if (pNode == nullptr || !pNode->HasSkinPair())
        return false;
    pNode->GetSkinPair(nLod, pReference, pSkin);
    return pReference != nullptr && pSkin != nullptr;
}

void CStitchNode::ResetStitch()
{
    m_pLods.reset();
    m_vStitchSpine.clear();
    m_vBandRings.clear();
    for (CNodeSkin& skin : m_cLod0.m_acSkins)
        skin.ResetCounts();
    m_cParentRegion.ResetCounts();
    m_cChildRegion.ResetCounts();
    m_cChildBandSource.ResetCounts();
    m_cBlendSkin.ResetCounts();
    m_cRingIndicator.ResetCounts();
    m_vParentLoop.clear();
    m_vChildLoop.clear();
    m_vParentCutPoints.clear();
    m_vChildCutPoints.clear();
    // The radii return to 1 and 0, while the planes keep their old values until ValidateLocation
    // calls SetPlanes again.
    m_sShape.m_fOuterRadius = 1.0f;
    m_sShape.m_fInnerRadius = 0.0f;
}

void CStitchNode::AttachToParent()
{
    m_bStitchPending = true;
    m_afIndicatorColor[0] = 1.0f;
    m_afIndicatorColor[1] = m_afIndicatorColor[2] = 0.0f;
    m_afIndicatorColor[3] = 1.0f;
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_HAS_SKIN | STATE_VALID_POSITION));
    m_vErrorMarkers.clear();
    m_nBandMaterialId = m_nChildMaterialId = m_nBlendMaterialId = m_nParentMaterialId = -1;
    ResetStitch();
    // Out-of-range styles are clamped into 0 to 3, so a stored 7 acts as 3 and -1 as 0.
    m_nStyle = std::max(0, std::min(3, GetIntValue(STYLE)));
    CNode* pParent = GetParentNode();
    if (pParent != nullptr && ComputeFromParent(pParent, nullptr, nullptr))
    {
        // Validity is raised first because ValidateLocation has the final word and clears it again
        // if the location is rejected.
        SetValid(true);
        ValidateLocation(AttachOf(*pParent).GetSurfaceNode(*pParent));
    }
}

void CStitchNode::BuildGeometry() { m_ucStateFlags |= STATE_HAS_SKIN; }

bool CStitchNode::ValidateLocation(CNode* pSurface)
{
    m_sShape.m_vecCentre = m_vecPosition;
    m_sShape.m_matFrame = m_matFrame;
    m_sShape.m_fClearance = GetFloatValue(BLEND_CLEARANCE);
    // Without a surface every ray misses and the miss distance is 0.
    const float fMiss = pSurface != nullptr ? pSurface->GetLength() : 0.0f;
    const auto Intersect = [&](const LumVector3& o, const LumVector3& d, float& f) {
        return pSurface != nullptr && AttachOf(*pSurface).IntersectRay(*pSurface, o, d, f);
    };
    const bool bOk = StitchGeometry::ValidateLocation(m_sShape, fMiss, Intersect, m_vIndicators, m_afIndicatorColor);
    LumBoundingBox box;
    // Only every second indicator, starting with index 1, counts towards the box.
    for (size_t i = 1; i < m_vIndicators.size(); i += 2)
        box.GrowToInclude(m_vIndicators[i]);
    SetBoundingBox(box);
    if (!bOk)
    {
        // All hits at the centre (R = 0) would give coinciding base and top points: rejected too.
        SetValid(false);
        QueueMessage(kInvalidLocationMessage);
        return false;
    }
    SetValid(true);
    const float R = m_sShape.m_fOuterRadius;
    m_sShape.SetPlanes(GetFloatValue(BLEND_HEIGHT));
    const LumVector3 Z = m_matFrame.GetRow(2);
    // The spine begins slightly below the centre, 0.1 for a radius of 2. TraceLoop uses this first
    // point as the centre for its angles.
    m_vStitchSpine = {m_sShape.m_vecCentre - Z * (0.05f * R), m_sShape.m_vecCentre};
    // Two rings of 32 vertices lie one after the other: 0 to 31 at the base and 32 to 63 at the
    // top.
    m_vBandRings.assign(2, StitchGeometry::SBandRing());
    m_vBandRings[0].m_vecPosition = m_sShape.m_vecBase;
    m_vBandRings[0].m_uiStart = 0;
    m_vBandRings[0].m_uiCount = 32;
    m_vBandRings[1].m_vecPosition = m_sShape.m_vecTop;
    m_vBandRings[1].m_fParameter = 1.0f;
    m_vBandRings[1].m_uiStart = 32;
    m_vBandRings[1].m_uiCount = 32;
    return true;
}

// Shared gate for the cutting steps. An already invalid stitch returns null without a message, so
// one failure is not reported again by each later step. A missing skin or a negative height clears
// validity silently, while a height of exactly 0 is accepted.
CNodeSkin* CStitchNode::GetRegionSource(CNode* pNode, int nLod)
{
    if (!HasValidPosition())
        return nullptr;
    if (!CanBeStitched(pNode))
    {
        QueueCannotStitch(pNode);
        return nullptr;
    }
    CNodeSkin* pReference = nullptr;
    CNodeSkin* pSkin = nullptr;
    if (!GetStitchSkins(pNode, nLod, pReference, pSkin) || GetFloatValue(BLEND_HEIGHT) * m_sShape.m_fOuterRadius < 0.0f)
    {
        SetValid(false);
        return nullptr;
    }
    return pSkin;
}

void CStitchNode::CutParent(SThreeSkinLod& record, CNode* pParent)
{
    CNodeSkin* pSkin = GetRegionSource(pParent, 0);
    if (pSkin == nullptr)
        return;
    const int nWind = GetWindType();
    std::vector<CSkinVertex> vVertices;
    std::vector<uint32_t> vIndices;
    const int nRemoved =
        StitchGeometry::TakeRegion(*pSkin, true, StitchGeometry::REGION_PARENT, m_sShape, nWind, true, vVertices, vIndices);
    // The region is stored before the splits, which change the vectors in place, so
    // m_cParentRegion keeps the uncut triangles.
    StitchGeometry::FillSkinFromVectors(m_cParentRegion, vVertices, vIndices, nullptr);
    m_vParentCutPoints.clear();
    // Cut points are gathered at the base plane only; the split at the top plane passes null for
    // them.
    SplitTrianglesByPlane(m_sShape.m_afBasePlane, vVertices, vIndices, nWind, true, true, &m_vParentCutPoints);
    SplitTrianglesByPlane(m_sShape.m_afTopPlane, vVertices, vIndices, nWind, true, false, nullptr);
    StitchGeometry::FillSkinFromVectors(record.m_acSkins[0], vVertices, vIndices, nullptr);
    (void)nRemoved;
    m_nParentMaterialId = StitchMaterialOf(pParent);
}

void CStitchNode::CutChild(SThreeSkinLod& record, CNode* pChild)
{
    CNodeSkin* pSkin = GetRegionSource(pChild, 0);
    if (pSkin == nullptr)
        return;
    const int nWind = GetWindType();
    std::vector<CSkinVertex> vVertices;
    std::vector<uint32_t> vIndices;
    StitchGeometry::TakeRegion(*pSkin, true, StitchGeometry::REGION_CHILD, m_sShape, nWind, false, vVertices, vIndices);
    LumBoundingBox box;
    for (const CSkinVertex& v : vVertices)
        box.GrowToInclude(v.m_vPosition);
    // This replaces the box that ValidateLocation set, using the child's triangles before they are
    // cut.
    SetBoundingBox(box);
    StitchGeometry::FillSkinFromVectors(m_cChildRegion, vVertices, vIndices, nullptr);
    m_vChildCutPoints.clear();
    SplitTrianglesByPlane(m_sShape.m_afDownPlane, vVertices, vIndices, nWind, true, true, &m_vChildCutPoints);
    StitchGeometry::FillSkinFromVectors(record.m_acSkins[2], vVertices, vIndices, nullptr);
}

// Takes the parent's triangles at the given level of detail out of its skin and writes them to
// target. Only STITCH_CUT skips the top plane and the segment splits.
void CStitchNode::BuildParentRegion(CNodeSkin& target, int nLod, CNode* pParent)
{
    CNodeSkin* pSkin = GetRegionSource(pParent, nLod);
    if (pSkin == nullptr)
        return;
    const int nWind = GetWindType();
    const bool bCut = m_nStyle == STITCH_CUT;
    std::vector<CSkinVertex> vVertices;
    std::vector<uint32_t> vIndices;
    StitchGeometry::TakeRegion(*pSkin, true, StitchGeometry::REGION_PARENT, m_sShape, nWind, false, vVertices, vIndices);
    LumBoundingBox box;
    for (const CSkinVertex& v : vVertices)
        box.GrowToInclude(v.m_vPosition);
    SetBoundingBox(box);
    SplitTrianglesByPlane(m_sShape.m_afBasePlane, vVertices, vIndices, nWind, bCut, true, nullptr);
    if (!bCut)
    {
        SplitTrianglesByPlane(m_sShape.m_afTopPlane, vVertices, vIndices, nWind, true, false, nullptr);
        const int n = std::max(1, GetIntValue(BLEND_SEGMENTS));
        if (n > 1)
        {
            std::vector<float> vDistribution;
            LumBezierSpline* pBase = GetProfileCurve(BLEND_SEGMENTS);
            m_aValues[BLEND_SEGMENTS].GetDistribution(static_cast<unsigned>(n), vDistribution, pBase, m_vEdits);
            const LumVector3 Z = m_matFrame.GetRow(2);
            // Segment 0 is the base plane, already split above, so n segments need n - 1 further
            // planes. With n = 3 and distribution values 0.3 and 0.7 at indices 1 and 2, the
            // planes lie at 30 and 70 percent of the height.
            for (int k = 1; k < n && static_cast<size_t>(k) < vDistribution.size(); ++k)
            {
                float afPlane[4];
                PlaneFromNormalAndPointLength(
                    afPlane, Z, m_sShape.m_vecBase + (m_sShape.m_vecTop - m_sShape.m_vecBase) * vDistribution[k]);
                SplitTrianglesByPlane(afPlane, vVertices, vIndices, nWind, false, false, nullptr);
            }
        }
    }
    // Done after the splits so that vertices they created also get a matching LOD position and
    // default wind.
    for (CSkinVertex& v : vVertices)
    {
        v.m_vLodPosition = v.m_vPosition;
        StitchGeometry::SetDefaultWind(v, nWind);
    }
    StitchGeometry::FillSkinFromVectors(target, vVertices, vIndices, nullptr);
    m_nParentMaterialId = StitchMaterialOf(pParent);
    const float fAmount = GetFloatValue(BLEND_TESSELATE);
    if (fAmount > 0.0f)
        target.RefineEdges(std::min(fAmount, StitchGeometry::kMaxTesselate));
}

// Works on the reference skin with removal off, so that skin stays whole. Unlike GetRegionSource,
// a parent that cannot be stitched clears validity here without queueing a message.
void CStitchNode::BuildBlendSkin(CNode* pParent)
{
    if (!HasValidPosition())
        return;
    if (!CanBeStitched(pParent))
    {
        SetValid(false);
        return;
    }
    CNodeSkin* pReference = nullptr;
    CNodeSkin* pSkin = nullptr;
    if (!GetStitchSkins(pParent, 0, pReference, pSkin))
    {
        SetValid(false);
        return;
    }
    const int nWind = GetWindType();
    std::vector<CSkinVertex> vVertices;
    std::vector<uint32_t> vIndices;
    StitchGeometry::TakeRegion(*pReference, false, StitchGeometry::REGION_PARENT, m_sShape, nWind, false, vVertices,
                               vIndices);
    SplitTrianglesByPlane(m_sShape.m_afBasePlane, vVertices, vIndices, nWind, false, false, nullptr);
    SplitTrianglesByPlane(m_sShape.m_afTopPlane, vVertices, vIndices, nWind, false, false, nullptr);
    // Repeated after the splits so that every vertex has weight 1, whatever the splits stored.
    for (CSkinVertex& v : vVertices)
        v.m_fRefineWeight = 1.0f;
    StitchGeometry::FillSkinFromVectors(m_cBlendSkin, vVertices, vIndices, nullptr);
    m_nBlendMaterialId = StitchMaterialOf(pParent);
}

// Too few edges makes the whole stitch invalid, whereas a broken loop only queues a message and
// leaves the partial loop in vLoop. If the stitch is already invalid, vLoop is not touched.
void CStitchNode::TraceLoop(const std::vector<LumVector3>& vCutPoints, const CNodeSkin& cutSkin,
                            std::vector<CSkinVertex>& vLoop, const float* pPlane)
{
    if (!HasValidPosition())
        return;
    const LumVector3 vecCentre = m_vStitchSpine.empty() ? m_vecPosition : m_vStitchSpine.front();
    const StitchGeometry::ETraceResult eResult = StitchGeometry::TraceCutLoop(
        vCutPoints, cutSkin, pPlane, vecCentre, m_matFrame.GetRow(0), m_matFrame.GetRow(2), vLoop);
    if (eResult == StitchGeometry::TRACE_TOO_FEW_EDGES)
    {
        SetValid(false);
        QueueMessage(kStitchFailedMessage);
    }
    else if (eResult == StitchGeometry::TRACE_BROKEN)
        QueueMessage(kLoopBrokenMessage);
}
