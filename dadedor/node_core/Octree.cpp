/*
 * Sorts a skin's triangles into an octree and answers ray and closest-point queries with it. A
 * triangle is known by the position of its first index. The constructor sets up the root cell,
 * AddTriangle passes each triangle down to the leaves it overlaps and splits crowded ones, and
 * CollectLeaves must follow the last of these calls, since ClosestTriangle searches only the list
 * it makes. Queries read the corners from the mesh each time, so the mesh must outlive the tree
 * with its positions unchanged.
 */
#include "dadedor/node_core/Octree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinHitBlend.h"

namespace {

LumVector3 BoxCentre(const LumBoundingBox& box)
{
    return box.IsValid() ? (box.m_vecMin + box.m_vecMax) * 0.5f : LumVector3{};
}

// Corners of the triangle at index position uiTri, stored positions.
struct STriangleCorners
{
    uint32_t i[3];
    LumVector3 p[3];
};

// Returns false for a reference that runs past the index array or names a missing vertex; every
// caller then skips the triangle. The sum is taken in 64 bits, as in 32 bits 4294967295 + 3 would
// wrap to 2 and pass.
bool ReadCorners(const CNodeSkin& mesh, uint32_t uiTri, STriangleCorners& c)
{
    if (uint64_t(uiTri) + 3 > mesh.m_uiNumIndices)
        return false;
    for (int k = 0; k < 3; ++k)
    {
        c.i[k] = mesh.m_pIndices[uiTri + k];
        if (c.i[k] >= mesh.m_uiNumVertices)
            return false;
        c.p[k] = mesh.m_pVertices[c.i[k]].m_vPosition;
    }
    return true;
}

// The tree works in stored positions, so queries subtract this offset on the way in and add it to
// points on the way out. With an anchor at height 10, a query at height 12 is tested at 2.
LumVector3 Offset(const CNodeSkin& mesh) { return mesh.m_bAnchorAdded ? mesh.m_vAnchor : LumVector3{}; }

}  // namespace

// --- COctreeNode ---

COctreeNode::COctreeNode(COctreeNode* pParent, const CNodeSkin* pMesh, uint32_t uiReserve)
    : m_pParent(pParent), m_pMesh(pMesh), m_vCentre{}, m_vHalfExtents{}, m_box(LumVector3{}, LumVector3{})
{
    m_aTriangles.Reserve(uiReserve);
}

COctreeNode::~COctreeNode()
{
    for (COctreeNode* pChild : m_aChildren)
        delete pChild;
    m_aChildren.Release();
    m_aTriangles.Release();
}

void COctreeNode::SetBounds(const LumBoundingBox& box)
{
    const bool bValid = box.IsValid();
    m_vCentre = BoxCentre(box);
    m_vHalfExtents = bValid ? (box.m_vecMax - box.m_vecMin) * 0.5f : LumVector3{};
    MakeBoxFromPoints(box.m_vecMin, box.m_vecMax, m_box);
}

void COctreeNode::AddTriangle(uint32_t uiTriangle, int nDepth, int nMaxDepth, uint32_t uiSplit)
{
    STriangleCorners c;
    if (!ReadCorners(*m_pMesh, uiTriangle, c))
        return;
    if (!IsLeaf())
    {
        // A triangle whose box lies clear of this cell (by more than rounding could blur)
        // overlaps none of the children, which would each reject it on a coordinate axis:
        // skip the 8 (and down to 512) tests that would all fail.
        for (int q = 0; q < 3; ++q)
        {
            // For a half extent of 50 the margin is 50 * 1e-4 + 1e-6 = 0.005001. Letting a clear
            // triangle through costs only tests, while turning away a touching one would lose it.
            const float fMargin = m_vHalfExtents[q] * 1e-4f + 1e-6f;
            if (std::min({c.p[0][q], c.p[1][q], c.p[2][q]}) > m_box.m_vecMax[q] + fMargin ||
                std::max({c.p[0][q], c.p[1][q], c.p[2][q]}) < m_box.m_vecMin[q] - fMargin)
                return;
        }
        // A triangle that crosses cell borders ends up in several leaves, so queries must expect
        // to meet it more than once.
        for (COctreeNode* pChild : m_aChildren)
            pChild->AddTriangle(uiTriangle, nDepth + 1, nMaxDepth, uiSplit);
        return;
    }
    if (!TriangleBoxOverlap(m_vCentre, m_vHalfExtents, c.p[0], c.p[1], c.p[2]))
        return;
    m_aTriangles.PushBack(uiTriangle);
    // A leaf splits when it holds more than uiSplit triangles. At the maximum depth it grows
    // without limit, which stops endless splitting where many triangles share one point.
    if (nDepth >= nMaxDepth || m_aTriangles.GetSize() <= uiSplit)
        return;

    m_aChildren.SetSize(8);
    const LumVector3 quarter = m_vHalfExtents * 0.5f;
    for (int i = 0; i < 8; ++i)
    {
        COctreeNode* pChild = new COctreeNode(this, m_pMesh, uiSplit);
        // The bits of i choose the octant, 4 for x, 2 for y and 1 for z: child 5 lies on the +x,
        // -y, +z side.
        const LumVector3 sign{(i & 4) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 1) ? 1.0f : -1.0f};
        pChild->m_vHalfExtents = quarter;
        pChild->m_vCentre = {m_vCentre.x + sign.x * quarter.x, m_vCentre.y + sign.y * quarter.y,
                             m_vCentre.z + sign.z * quarter.z};
        LumVector3 lo, hi;
        for (int q = 0; q < 3; ++q)
        {
            // The faces are copied from the parent's box and centre, not computed from the child's
            // half extents, so neighbours share the same plane to the bit and rounding opens no
            // gap between their boxes.
            lo[q] = sign[q] > 0.0f ? m_vCentre[q] : m_box.m_vecMin[q];
            hi[q] = sign[q] > 0.0f ? m_box.m_vecMax[q] : m_vCentre[q];
        }
        MakeBoxFromPoints(lo, hi, pChild->m_box);
        m_aChildren[i] = pChild;
    }
    // Inner cells hold no triangles. The list is copied and released first, because the node now
    // has children and AddTriangle, called again at the same depth, hands the triangles on to
    // them. A child may split in turn.
    Sylvaform::CArray<unsigned int, 1> own;
    own.Reserve(m_aTriangles.GetSize());
    for (unsigned int uiTri : m_aTriangles)
        own.PushBack(uiTri);
    m_aTriangles.Release();
    for (unsigned int uiTri : own)
        AddTriangle(uiTri, nDepth, nMaxDepth, uiSplit);
}

void COctreeNode::CollectLeaves(Sylvaform::CArray<COctreeNode*, 1>& leaves)
{
    if (!IsLeaf())
    {
        for (COctreeNode* pChild : m_aChildren)
            pChild->CollectLeaves(leaves);
        return;
    }
    if (!m_aTriangles.IsEmpty())
        leaves.PushBack(this);
}

// A ray that misses a cell skips the whole subtree. The leaves come in tree order, not along the
// ray; a caller that needs them by distance has to sort.
void COctreeNode::CollectRayLeaves(const SSlopeRay& ray, std::vector<SOctreeCrossing>& crossings) const
{
    float fEntry = 0.0f;
    if (!RaySlopeIntersectsBox(ray, m_box, fEntry))
        return;
    if (!IsLeaf())
    {
        for (const COctreeNode* pChild : m_aChildren)
            pChild->CollectRayLeaves(ray, crossings);
        return;
    }
    if (!m_aTriangles.IsEmpty())
        crossings.push_back({this, fEntry});
}

float COctreeNode::SquaredDistanceToPoint(const LumVector3& p) const
{
    float fSum = 0.0f;
    for (int q = 0; q < 3; ++q)
    {
        // Clamping gives the box point nearest to p, so a point inside has distance 0. For a box
        // from 0 to 2 on each axis, (5, 1, 3) is clamped to (2, 1, 2) and gives 9 + 0 + 1 = 10.
        const float c = std::min(std::max(p[q], m_box.m_vecMin[q]), m_box.m_vecMax[q]);
        fSum += (p[q] - c) * (p[q] - c);
    }
    return fSum;
}

// --- COctree ---

COctree::COctree(const CNodeSkin* pMesh, const LumBoundingBox& box) : m_pMesh(pMesh), m_pRoot(nullptr), m_uiLeafCount(0)
{
    const LumVector3 centre = BoxCentre(box);
    LumBoundingBox grown;
    grown.m_vecMin = (box.m_vecMin - centre) * kMargin + centre;
    grown.m_vecMax = (box.m_vecMax - centre) * kMargin + centre;
    m_pRoot = new COctreeNode(nullptr, pMesh, kSplitThreshold);
    m_pRoot->SetBounds(grown);
}

COctree::~COctree()
{
    delete m_pRoot;
    m_aLeaves.Release();
}

void COctree::AddTriangle(uint32_t uiTriangle, int nDepth)
{
    m_pRoot->AddTriangle(uiTriangle, nDepth, kMaxDepth, kSplitThreshold);
}

// Appends without clearing, and the leaves are borrowed from the tree, so this is to run once: a
// second call would list each leaf twice.
void COctree::CollectLeaves()
{
    m_pRoot->CollectLeaves(m_aLeaves);
    m_uiLeafCount = uint32_t(m_aLeaves.GetSize());
}

bool COctree::IntersectRay(const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& hit, float& fDistance,
                           bool bTwoSided) const
{
    const CNodeSkin& mesh = *m_pMesh;
    const LumVector3 offset = Offset(mesh);
    // Only the origin is shifted. A direction does not depend on position, so t is the same in
    // both spaces.
    const LumVector3 origin = ray.m_vecOrigin - offset;
    SSlopeRay slope;
    RaySlopeInit(origin, ray.m_vecDirection, slope);
    std::vector<SOctreeCrossing> crossings;
    crossings.reserve(m_uiLeafCount);
    m_pRoot->CollectRayLeaves(slope, crossings);
    std::stable_sort(crossings.begin(), crossings.end(),
                     [](const SOctreeCrossing& a, const SOctreeCrossing& b) { return a.m_fEntry < b.m_fEntry; });

    // Keep going past the first leaf with a hit: a triangle listed in a later leaf may reach
    // back across the cell boundary. Any hit nearer than the best lies in a leaf entered
    // before it, so the walk stops at the first leaf entered beyond the best.
    float fBest = FLT_MAX, fBestU = 0.0f, fBestV = 0.0f;
    uint32_t uiBest = kNoTriangle;
    STriangleCorners best{};
    for (const SOctreeCrossing& crossing : crossings)
    {
        if (uiBest != kNoTriangle && crossing.m_fEntry > WithRoundingSlack(fBest))
            break;
        for (unsigned int uiTri : crossing.m_pLeaf->m_aTriangles)
        {
            STriangleCorners c;
            if (!ReadCorners(mesh, uiTri, c))
                continue;
            float t = 0.0f, u = 0.0f, v = 0.0f;
            const int nHit =
                bTwoSided ? IntersectRayTriangleTwoSided(origin, ray.m_vecDirection, c.p[0], c.p[1], c.p[2], t, u, v)
                          : IntersectRayTriangle(origin, ray.m_vecDirection, c.p[0], c.p[1], c.p[2], t, u, v);
            if (!nHit || !(t >= 0.0f))
                continue;
            // On equal distances the lower reference wins, so the result does not depend on leaf
            // order, and a triangle met again in another leaf changes nothing.
            if (t < fBest || (t == fBest && uiTri < uiBest))
            {
                fBest = t;
                fBestU = u;
                fBestV = v;
                uiBest = uiTri;
                best = c;
            }
        }
    }
    if (uiBest == kNoTriangle)
        return false;

    // u weighs the second corner, v the third, and the first takes the rest: u = 0.25 and v = 0.5
    // leave 0.25. The blended normal is not brought back to unit length.
    const float w0 = 1.0f - fBestU - fBestV, w1 = fBestU, w2 = fBestV;
    const CSkinVertex& a = mesh.m_pVertices[best.i[0]];
    const CSkinVertex& b = mesh.m_pVertices[best.i[1]];
    const CSkinVertex& c = mesh.m_pVertices[best.i[2]];
    auto blend = [&](const LumVector3 CSkinVertex::*m) { return a.*m * w0 + b.*m * w1 + c.*m * w2; };
    out.m_vPosition = blend(&CSkinVertex::m_vPosition) + offset;
    out.m_vNormal = blend(&CSkinVertex::m_vNormal);
    out.m_vBinormal = blend(&CSkinVertex::m_vBinormal);
    out.m_vTangent = blend(&CSkinVertex::m_vTangent);
    for (int k = 0; k < 2; ++k)
        out.m_afTexCoords[k] = a.m_afTexCoords[k] * w0 + b.m_afTexCoords[k] * w1 + c.m_afTexCoords[k] * w2;
    out.m_uiColor = SkinHitBlend::BlendColorPlain(a.m_uiColor, b.m_uiColor, c.m_uiColor, w0, w1, w2);
    const CSkinSideRecord& sa = mesh.m_pSideRecords[best.i[0]];
    const CSkinSideRecord& sb = mesh.m_pSideRecords[best.i[1]];
    const CSkinSideRecord& sc = mesh.m_pSideRecords[best.i[2]];
    for (int k = 0; k < 2; ++k)
        hit.m_afSurfaceCoords[k] =
            sa.m_afSurfaceCoords[k] * w0 + sb.m_afSurfaceCoords[k] * w1 + sc.m_afSurfaceCoords[k] * w2;
    fDistance = fBest;
    return true;
}

// Appends one record per triangle hit, in tree order and not by distance.
void COctree::CollectRayHits(const SLumRay& ray, std::vector<SOctreeHit>& vecHits, bool bTwoSided) const
{
    const CNodeSkin& mesh = *m_pMesh;
    const LumVector3 offset = Offset(mesh);
    const LumVector3 origin = ray.m_vecOrigin - offset;
    SSlopeRay slope;
    RaySlopeInit(origin, ray.m_vecDirection, slope);
    std::vector<SOctreeCrossing> crossings;
    crossings.reserve(m_uiLeafCount);
    m_pRoot->CollectRayLeaves(slope, crossings);
    vecHits.reserve(vecHits.size() + std::max<size_t>(100, mesh.m_uiNumIndices / 10));

    std::vector<uint32_t> vecSeen;  // triangle references already reported, kept sorted
    for (const SOctreeCrossing& crossing : crossings)
        for (unsigned int uiTri : crossing.m_pLeaf->m_aTriangles)
        {
            // The same iterator serves the insert below, so vecSeen must not change in between.
            // Only hits are entered, as testing a miss again gives the same miss.
            const auto it = std::lower_bound(vecSeen.begin(), vecSeen.end(), uiTri);
            if (it != vecSeen.end() && *it == uiTri)
                continue;
            STriangleCorners c;
            if (!ReadCorners(mesh, uiTri, c))
                continue;
            float t = 0.0f, u = 0.0f, v = 0.0f;
            LumVector3 point;
            bool bHit = false;
            if (IntersectRayTriangle(origin, ray.m_vecDirection, c.p[0], c.p[1], c.p[2], t, u, v))
            {
                bHit = true;
                point = c.p[0] * (1.0f - u - v) + c.p[1] * u + c.p[2] * v;
            }
            else if (bTwoSided && IntersectRayTriangle(origin, ray.m_vecDirection, c.p[0], c.p[2], c.p[1], t, u, v))
            {
                bHit = true;
                // The second test swaps corners 1 and 2, so u now weighs p[2] and v weighs p[1].
                point = c.p[0] * (1.0f - u - v) + c.p[2] * u + c.p[1] * v;
            }
            if (!bHit || !(t >= 0.0f && t < FLT_MAX))
                continue;
            vecSeen.insert(it, uiTri);
            SOctreeHit record;
            record.m_uiTriangle = uiTri;
            float afPlane[4];
            PlaneFromPoints(afPlane, c.p[0], c.p[1], c.p[2]);
            record.m_vNormal = {afPlane[0], afPlane[1], afPlane[2]};
            record.m_vPoint = point + offset;
            record.m_fDistance = t;
            vecHits.push_back(record);
        }
}

uint32_t COctree::ClosestTriangle(const LumVector3& query, LumVector3& closest, float& fDistance,
                                  bool bTwoSided) const
{
    if (m_aLeaves.IsEmpty())
        return kNoTriangle;
    const CNodeSkin& mesh = *m_pMesh;
    const LumVector3 offset = Offset(mesh);
    const LumVector3 p = query - offset;
    const STriangleCache* pCache = mesh.m_pTriangleCache;
    const size_t nTriangles = mesh.m_uiNumIndices / 3;
    // The cache is used only when its four lists have one entry per triangle; otherwise the same
    // values are computed from the corners.
    const bool bCache = pCache != nullptr && pCache->m_vecPlanes.size() == nTriangles &&
                        pCache->m_vecNormals.size() == nTriangles && pCache->m_vecFirstEdges.size() == nTriangles &&
                        pCache->m_vecSecondEdges.size() == nTriangles;

    struct SKeyedLeaf
    {
        float m_fKey;
        const COctreeNode* m_pLeaf;
    };
    std::vector<SKeyedLeaf> keyed;
    keyed.reserve(m_aLeaves.GetSize());
    for (const COctreeNode* pLeaf : m_aLeaves)
        keyed.push_back({pLeaf->SquaredDistanceToPoint(p), pLeaf});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const SKeyedLeaf& a, const SKeyedLeaf& b) { return a.m_fKey < b.m_fKey; });

    float fBest = FLT_MAX;
    uint32_t uiBest = kNoTriangle;
    LumVector3 bestPoint;
    for (const SKeyedLeaf& leaf : keyed)
    {
        // fBest is a squared distance here, like the keys. The part of a triangle inside a cell is
        // no nearer than the cell's box, so once a box lies beyond the best, the remaining ones do
        // too.
        if (fBest < FLT_MAX && leaf.m_fKey > WithRoundingSlack(fBest))
            break;
        for (unsigned int uiTri : leaf.m_pLeaf->m_aTriangles)
        {
            STriangleCorners c;
            if (!ReadCorners(mesh, uiTri, c))
                continue;
            LumVector3 n, e1, e2;
            float d;
            if (bCache)
            {
                const LumVector4& plane = pCache->m_vecPlanes[uiTri / 3];
                n = pCache->m_vecNormals[uiTri / 3];
                d = plane.w;
                e1 = pCache->m_vecFirstEdges[uiTri / 3];
                e2 = pCache->m_vecSecondEdges[uiTri / 3];
                // A one-sided search skips triangles that face away from the point. For p at
                // height -2 under a triangle at height 0 whose normal points up, the product is 0
                // - (-2) = 2, above 0.
                if (!bTwoSided && (c.p[0] - p).Dot(n) > 0.0f)
                    continue;
                // A triangle lies in its plane, so with a unit normal it is at least as far away
                // as the plane. With a squared best of 4, a point 3 off the plane gives 9 and the
                // triangle is skipped.
                const float fPlane = LumVector3{plane.x, plane.y, plane.z}.Dot(p) + d;
                if (fPlane * fPlane > WithRoundingSlack(fBest))
                    continue;
            }
            else
            {
                float afPlane[4];
                PlaneFromPoints(afPlane, c.p[0], c.p[1], c.p[2]);
                n = {afPlane[0], afPlane[1], afPlane[2]};
                d = afPlane[3];
                e1 = c.p[1] - c.p[0];
                e2 = c.p[2] - c.p[0];
                if (!bTwoSided && (c.p[0] - p).Dot(n) > 0.0f)
                    continue;
                const float fPlane = n.Dot(p) + d;
                if (fPlane * fPlane > WithRoundingSlack(fBest))
                    continue;
            }
            LumVector3 q;
            ClosestPointOnTriangleVoronoi(q, c.p[0], c.p[1], c.p[2], e1, e2, p);
            const LumVector3 diff = q - p;
            const float fSq = diff.Dot(diff);
            if (fSq < fBest || (fSq == fBest && uiTri < uiBest))
            {
                fBest = fSq;
                uiBest = uiTri;
                bestPoint = q;
            }
        }
    }
    // If no triangle was accepted, this is the root of FLT_MAX, about 1.8e19, and closest stays as
    // it was; the return value kNoTriangle tells the caller.
    fDistance = std::sqrt(fBest);
    if (uiBest != kNoTriangle)
        closest = bestPoint + offset;
    return uiBest;
}
