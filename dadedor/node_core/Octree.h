#pragma once
// COctree: an octree of at most four levels over the triangles of one node mesh, answering
// the nearest ray hit, every ray hit and the triangle nearest to a point. It copies no
// geometry: leaves hold triangle references (the index position of a triangle's first index,
// 0, 3, 6, ...) and every query reads the mesh's positions, side records, indices and triangle
// cache. The mesh owns its octree and builds it in one sequence (construct, AddTriangle for
// every triangle, CollectLeaves); queries come after that.
//
// Cells are placed by the stored positions. For a mesh whose positions are relative to its
// anchor, queries move the ray or the point into stored space, search there, and return
// points with the anchor added, so cells and queries always agree.
//
// Threads: building runs on one thread; sealed octrees may be queried by many threads at once
// (queries keep their working lists local). Rebuilding or changing the mesh must not overlap
// queries. Nothing is reported: a query without an answer returns false or 0xFFFFFFFF.
#include <cstdint>
#include <vector>

#include "dadedor/node_core/Array.h"
#include "dadedor/node_core/GeometricTests.h"
#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumRay.h"

class CNodeSkin;

// One record of COctree::CollectRayHits.
struct SOctreeHit
{
    uint32_t m_uiTriangle = 0;     // triangle reference
    LumVector3 m_vNormal;          // unit normal as wound (corners 0, 1, 2), whichever side was hit
    LumVector3 m_vPoint;           // where the ray meets the triangle
    float m_fDistance = 0.0f;      // ray parameter, in multiples of the direction's length
};

class COctreeNode;

// A leaf crossed by a ray and the ray parameter at which the ray enters it.
struct SOctreeCrossing
{
    const COctreeNode* m_pLeaf = nullptr;
    float m_fEntry = 0.0f;
};

// One cell. Only leaves hold triangles; an inner cell has exactly 8 children, which it owns.
// Child i takes the upper half on x when i & 4, on y when i & 2, on z when i & 1.
class COctreeNode
{
public:
    COctreeNode(COctreeNode* pParent, const CNodeSkin* pMesh, uint32_t uiReserve);
    COctreeNode(const COctreeNode&) = delete;
    COctreeNode& operator=(const COctreeNode&) = delete;
    virtual ~COctreeNode();

    // Places the cell on the box (origin and zero half-extents for an invalid box).
    void SetBounds(const LumBoundingBox& box);
    // Inner cells pass the triangle to every child; a leaf keeps it when it overlaps the cell
    // and splits once it holds more than uiSplit triangles while nDepth < nMaxDepth.
    void AddTriangle(uint32_t uiTriangle, int nDepth, int nMaxDepth, uint32_t uiSplit);
    // Appends every non-empty leaf, depth first, children in index order.
    void CollectLeaves(Sylvaform::CArray<COctreeNode*, 1>& leaves);
    // Appends every non-empty leaf whose box the ray meets, with its entry distance.
    void CollectRayLeaves(const SSlopeRay& ray, std::vector<SOctreeCrossing>& crossings) const;
    // Squared distance from p to the cell's box; 0 inside or on it.
    float SquaredDistanceToPoint(const LumVector3& p) const;

    bool IsLeaf() const { return m_aChildren.IsEmpty(); }

    COctreeNode* m_pParent;
    const CNodeSkin* m_pMesh;
    LumVector3 m_vCentre;
    LumVector3 m_vHalfExtents;
    LumBoundingBox m_box;
    Sylvaform::CArray<COctreeNode*, 1> m_aChildren;
    Sylvaform::CArray<unsigned int, 1> m_aTriangles;
};

class COctree
{
public:
    static constexpr float kMargin = 1.05f;
    static constexpr int kMaxDepth = 3;
    static constexpr uint32_t kSplitThreshold = 100;
    static constexpr uint32_t kNoTriangle = 0xFFFFFFFFu;

    // Root over the box grown by kMargin about its centre; no triangles yet. pMesh is not
    // owned and must outlive the octree.
    COctree(const CNodeSkin* pMesh, const LumBoundingBox& box);
    COctree(const COctree&) = delete;
    COctree& operator=(const COctree&) = delete;
    virtual ~COctree();

    // Adds a triangle reference below the root. A triangle outside the root is stored nowhere.
    void AddTriangle(uint32_t uiTriangle, int nDepth);
    // Appends the non-empty leaves to the leaf list (not cleared first) and sets the count.
    void CollectLeaves();

    // Nearest hit of the ray over all triangles (front side only unless bTwoSided); on equal
    // distance the lower triangle reference wins, as in a scan of the triangle list. On a hit
    // out gets the interpolated position, normal, binormal, tangent, texture coordinates and
    // colour, hit the interpolated surface coordinates, fDistance the ray parameter; other
    // fields keep the caller's values. False, nothing written, without a hit.
    bool IntersectRay(const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& hit, float& fDistance,
                      bool bTwoSided) const;
    // Appends one record per triangle the ray crosses (t >= 0), each triangle once, in the
    // order of the leaves collected. The list is never cleared.
    void CollectRayHits(const SLumRay& ray, std::vector<SOctreeHit>& vecHits, bool bTwoSided) const;
    // The triangle nearest to p (kNoTriangle when none qualifies; without bTwoSided triangles
    // p lies behind are skipped). fDistance receives the distance (sqrt(FLT_MAX) when no
    // triangle qualified; untouched when there are no leaves); closest only when found. On
    // equal distance the lower reference wins.
    uint32_t ClosestTriangle(const LumVector3& p, LumVector3& closest, float& fDistance, bool bTwoSided) const;

    const COctreeNode* GetRoot() const { return m_pRoot; }
    uint32_t GetLeafCount() const { return m_uiLeafCount; }
    const Sylvaform::CArray<COctreeNode*, 1>& GetLeaves() const { return m_aLeaves; }

private:
    const CNodeSkin* m_pMesh;
    COctreeNode* m_pRoot;
    Sylvaform::CArray<COctreeNode*, 1> m_aLeaves;
    uint32_t m_uiLeafCount;
};
