#include <cfloat>
#include <cmath>
#include <set>

#include "dadedor/node_core/GeometricTests.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/Octree.h"
#include "tests/dadedor/node_core/SkinTestMeshes.h"
#include "tests/support/TestFixtures.h"

namespace {

using OctreeTest = SylvaTest;
using skintest::CRandom;

// The nearest two-sided hit by a scan of every triangle: lowest index wins on equal t.
bool BruteTwoSided(const CNodeSkin& skin, const SLumRay& ray, float& tBest, uint32_t& uiBest)
{
    tBest = FLT_MAX;
    uiBest = COctree::kNoTriangle;
    for (uint32_t j = 0; j + 3 <= skin.m_uiNumIndices; j += 3)
    {
        const LumVector3& a = skin.m_pVertices[skin.m_pIndices[j]].m_vPosition;
        const LumVector3& b = skin.m_pVertices[skin.m_pIndices[j + 1]].m_vPosition;
        const LumVector3& c = skin.m_pVertices[skin.m_pIndices[j + 2]].m_vPosition;
        float t, u, v;
        if (IntersectRayTriangleTwoSided(ray.m_vecOrigin, ray.m_vecDirection, a, b, c, t, u, v) && t >= 0.0f &&
            t < tBest)
        {
            tBest = t;
            uiBest = j;
        }
    }
    return uiBest != COctree::kNoTriangle;
}

// Every triangle the ray crosses from the front, or from either side.
std::set<uint32_t> BruteAllHits(const CNodeSkin& skin, const SLumRay& ray, bool bTwoSided)
{
    std::set<uint32_t> hits;
    for (uint32_t j = 0; j + 3 <= skin.m_uiNumIndices; j += 3)
    {
        const LumVector3& a = skin.m_pVertices[skin.m_pIndices[j]].m_vPosition;
        const LumVector3& b = skin.m_pVertices[skin.m_pIndices[j + 1]].m_vPosition;
        const LumVector3& c = skin.m_pVertices[skin.m_pIndices[j + 2]].m_vPosition;
        float t, u, v;
        if ((IntersectRayTriangle(ray.m_vecOrigin, ray.m_vecDirection, a, b, c, t, u, v) && t >= 0.0f) ||
            (bTwoSided && IntersectRayTriangle(ray.m_vecOrigin, ray.m_vecDirection, a, c, b, t, u, v) && t >= 0.0f))
            hits.insert(j);
    }
    return hits;
}

struct SMeshCase
{
    const char* m_pszLabel;
    bool m_bSphere;
};

const SMeshCase kMeshCases[] = {{"icosphere", true}, {"triangle soup", false}};

void BuildCase(const SMeshCase& c, CNodeSkin& skin)
{
    if (c.m_bSphere)
        skintest::MakeIcosphere(skin, 4, 1.0f);  // 5120 triangles
    else
        skintest::MakeSoup(skin, 4000, 1.0f, 17);
    skin.BuildTriangleCache();
    skin.BuildOctree(skintest::VertexBounds(skin));
}

// Random rays from inside and outside the mesh; the octree must give exactly the scan's
// answer: same triangle, same distance, same interpolated point.
TEST_F(OctreeTest, RayQueriesEqualBruteForce)
{
    for (const SMeshCase& mesh : kMeshCases)
    {
        SCOPED_TRACE(mesh.m_pszLabel);
        CNodeSkin skin;
        BuildCase(mesh, skin);
        ASSERT_GT(skin.m_pOctree->GetLeafCount(), 8u);
        CRandom rnd(5);
        int nHits = 0;
        for (int q = 0; q < 3000; ++q)
        {
            const float fStart = (q % 3 == 0) ? 0.5f : 2.5f;  // a third start inside the mesh box
            SLumRay ray{rnd.Point(fStart), rnd.Direction() * rnd.Uniform(0.5f, 3.0f)};
            if (q % 2 == 1)  // aim half of them at the mesh
                ray.m_vecDirection = (rnd.Point(0.8f) - ray.m_vecOrigin);

            CSkinVertex walkVertex, octVertex;
            SSkinHitRecord walkHit, octHit;
            float fWalk = -1.0f, fOct = -1.0f;
            const bool bWalk = skin.WalkTriangles(ray, walkVertex, walkHit, fWalk, 0.0f, 0, false, false, 1.0f);
            const bool bOct = skin.IntersectOctree(ray, octVertex, octHit, fOct, false);
            ASSERT_EQ(bWalk, bOct) << "front ray " << q;
            if (bWalk)
            {
                ++nHits;
                EXPECT_EQ(fWalk, fOct) << "front ray " << q;
                EXPECT_EQ(walkVertex.m_vPosition, octVertex.m_vPosition) << "front ray " << q;
            }

            float tBrute = 0.0f;
            uint32_t uiBrute = 0;
            const bool bBrute = BruteTwoSided(skin, ray, tBrute, uiBrute);
            const bool bOct2 = skin.IntersectOctree(ray, octVertex, octHit, fOct, true);
            ASSERT_EQ(bBrute, bOct2) << "two-sided ray " << q;
            if (bBrute)
            {
                EXPECT_EQ(tBrute, fOct) << "two-sided ray " << q;
            }

            for (bool bTwoSided : {false, true})
            {
                std::vector<SOctreeHit> hits;
                skin.QueryOctree(ray, hits, bTwoSided);
                std::set<uint32_t> got;
                for (const SOctreeHit& h : hits)
                    EXPECT_TRUE(got.insert(h.m_uiTriangle).second) << "triangle reported twice, ray " << q;
                EXPECT_EQ(BruteAllHits(skin, ray, bTwoSided), got) << "all hits, ray " << q;
            }
        }
        EXPECT_GT(nHits, 500);  // the sample really exercises hits
    }
}

TEST_F(OctreeTest, ClosestTriangleEqualsBruteForce)
{
    for (const SMeshCase& mesh : kMeshCases)
    {
        SCOPED_TRACE(mesh.m_pszLabel);
        CNodeSkin skin;
        BuildCase(mesh, skin);
        CRandom rnd(9);
        for (int q = 0; q < 3000; ++q)
        {
            const LumVector3 p = rnd.Point(q % 4 == 0 ? 3.0f : 1.2f);
            for (bool bBoth : {false, true})
            {
                LumVector3 bruteClosest{-7, -7, -7}, octClosest{-7, -7, -7};
                float fBrute = -1.0f, fOct = -1.0f;
                const int32_t nBrute = skin.ClosestTriangleCached(p, bruteClosest, fBrute, bBoth);
                const int32_t nOct = skin.ClosestTriangleFast(p, octClosest, fOct, bBoth);
                ASSERT_EQ(nBrute, nOct) << "point " << q << " both sides " << bBoth;
                EXPECT_EQ(fBrute, fOct) << "point " << q;
                EXPECT_EQ(bruteClosest, octClosest) << "point " << q;
            }
        }
    }
}

// The fault of stopping at the first crossed leaf that holds a hit: the first leaf lists a
// large triangle that the ray meets far away, while a small triangle of the next leaf lies
// nearer on the ray.
TEST_F(OctreeTest, NearestHitAcrossLeaves)
{
    std::vector<LumVector3> p;
    std::vector<uint32_t> f;
    auto tri = [&](LumVector3 a, LumVector3 b, LumVector3 c) {
        for (const LumVector3& v : {a, b, c})
        {
            f.push_back(uint32_t(p.size()));
            p.push_back(v);
        }
    };
    // The far triangle, in the plane x - 0.9 = -3 (y - 0.1): the ray at y = z = 0.1 meets it at
    // x = 0.9, and its third corner reaches into the octant (x low, y and z high) that the ray
    // enters first.
    tri({1.5f, -0.1f, -0.5f}, {1.5f, -0.1f, 0.7f}, {-1.2f, 0.8f, 0.1f});
    // The near triangle at x = 0.5, only in the octant x > 0.
    tri({0.5f, 0.0f, 0.0f}, {0.5f, 0.3f, 0.0f}, {0.5f, 0.0f, 0.3f});
    // Fillers far from the ray, so that the root splits into octants.
    for (int k = 0; k < 110; ++k)
    {
        const float o = -0.9f + 0.001f * float(k);
        tri({o, -0.9f, -0.9f}, {o + 0.01f, -0.9f, -0.9f}, {o, -0.89f, -0.9f});
    }
    tri({0.9f, 0.9f, 0.9f}, {0.89f, 0.9f, 0.9f}, {0.9f, 0.89f, 0.9f});
    CNodeSkin skin;
    skintest::MakeSkin(skin, p, f);
    skin.BuildOctree(skintest::VertexBounds(skin));
    ASSERT_FALSE(skin.m_pOctree->GetRoot()->IsLeaf());

    const SLumRay ray{{-1.5f, 0.1f, 0.1f}, {1.0f, 0.0f, 0.0f}};
    CSkinVertex hitVertex;
    SSkinHitRecord hit;
    float fDistance = 0.0f;
    ASSERT_TRUE(skin.IntersectOctree(ray, hitVertex, hit, fDistance, true));
    EXPECT_NEAR(fDistance, 2.0f, 1e-5f);  // x = 0.5, not the far triangle at x = 0.9
    // The far triangle really is the only hit in the first leaf the ray enters.
    std::vector<SOctreeHit> hits;
    skin.QueryOctree(ray, hits, true);
    ASSERT_EQ(2u, hits.size());
    EXPECT_NEAR(2.4f, std::max(hits[0].m_fDistance, hits[1].m_fDistance), 1e-5f);
    EXPECT_NEAR(hitVertex.m_vPosition.x, 0.5f, 1e-6f);
}

TEST_F(OctreeTest, CellsSplitOnTheHundredAndFirstTriangle)
{
    struct SCase
    {
        const char* m_pszLabel;
        uint32_t m_uiTriangles;
        bool m_bRootIsLeaf;
    };
    const SCase cases[] = {{"100 triangles: the root is the one leaf", 100, true},
                           {"101 triangles: the root splits", 101, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszLabel);
        CNodeSkin skin;
        skintest::MakeSoup(skin, c.m_uiTriangles, 1.0f, 3);
        skin.BuildOctree(skintest::VertexBounds(skin));
        const COctreeNode* pRoot = skin.m_pOctree->GetRoot();
        EXPECT_EQ(c.m_bRootIsLeaf, pRoot->IsLeaf());
        if (c.m_bRootIsLeaf)
        {
            EXPECT_EQ(1u, skin.m_pOctree->GetLeafCount());
            EXPECT_EQ(c.m_uiTriangles, pRoot->m_aTriangles.GetSize());
            continue;
        }
        EXPECT_EQ(0u, pRoot->m_aTriangles.GetSize());
        ASSERT_EQ(8u, pRoot->m_aChildren.GetSize());
        // Every triangle is listed in exactly the children it overlaps.
        for (uint32_t j = 0; j < skin.m_uiNumIndices; j += 3)
            for (const COctreeNode* pChild : pRoot->m_aChildren)
            {
                const LumVector3* v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = &skin.m_pVertices[skin.m_pIndices[j + k]].m_vPosition;
                const bool bOverlaps = TriangleBoxOverlap(pChild->m_vCentre, pChild->m_vHalfExtents, *v[0], *v[1], *v[2]);
                bool bListed = false;
                for (unsigned int t : pChild->m_aTriangles)
                    bListed |= t == j;
                EXPECT_EQ(bOverlaps, bListed) << "triangle " << j;
            }
    }
}

TEST_F(OctreeTest, DeepestCellsKeepEveryTriangle)
{
    // 300 copies of one tiny triangle near a corner: cells split down to depth 3 and the
    // deepest cell keeps all 300.
    std::vector<LumVector3> p = {{-1, -1, -1}, {1, 1, 1}, {1, 1, 0.999f}};
    std::vector<uint32_t> f = {0, 1, 2};
    for (int k = 0; k < 300; ++k)
    {
        const uint32_t b = uint32_t(p.size());
        p.insert(p.end(), {{0.9f, 0.9f, 0.9f}, {0.901f, 0.9f, 0.9f}, {0.9f, 0.901f, 0.9f}});
        f.insert(f.end(), {b, b + 1, b + 2});
    }
    CNodeSkin skin;
    skintest::MakeSkin(skin, p, f);
    skin.BuildOctree(skintest::VertexBounds(skin));
    uint64_t uiLargest = 0;
    for (const COctreeNode* pLeaf : skin.m_pOctree->GetLeaves())
    {
        int nDepth = 0;
        for (const COctreeNode* q = pLeaf->m_pParent; q != nullptr; q = q->m_pParent)
            ++nDepth;
        EXPECT_LE(nDepth, COctree::kMaxDepth);
        if (pLeaf->m_aTriangles.GetSize() > 100)
        {
            EXPECT_EQ(COctree::kMaxDepth, nDepth);
        }
        uiLargest = std::max<uint64_t>(uiLargest, pLeaf->m_aTriangles.GetSize());
    }
    EXPECT_GE(uiLargest, 300u);
    EXPECT_LE(skin.m_pOctree->GetLeafCount(), 512u);
}

TEST_F(OctreeTest, RaysFromInsideAClosedMesh)
{
    CNodeSkin skin;
    skintest::MakeIcosphere(skin, 3, 1.0f);
    skin.BuildOctree(skintest::VertexBounds(skin));
    CRandom rnd(21);
    for (int q = 0; q < 200; ++q)
    {
        const SLumRay ray{rnd.Point(0.4f), rnd.Direction()};
        std::vector<SOctreeHit> hits;
        skin.QueryOctree(ray, hits, true);
        EXPECT_EQ(1u, hits.size() % 2) << "ray " << q;  // one exit, however the cells cut it
        // Outward winding: from inside, only the back is met, so the front-only query is empty.
        std::vector<SOctreeHit> front;
        skin.QueryOctree(ray, front, false);
        EXPECT_TRUE(front.empty());
        for (const SOctreeHit& h : hits)
        {
            EXPECT_NEAR(1.0f, h.m_vPoint.Length(), 0.02f);
            EXPECT_GT(h.m_vNormal.Dot(ray.m_vecDirection), 0.0f);  // the triangle's own normal
        }
    }
    // The list is appended to, never cleared.
    std::vector<SOctreeHit> twice;
    const SLumRay ray{{0, 0, 0}, {0, 0, 1}};
    skin.QueryOctree(ray, twice, true);
    const size_t nFirst = twice.size();
    skin.QueryOctree(ray, twice, true);
    EXPECT_EQ(2 * nFirst, twice.size());
}

TEST_F(OctreeTest, NoAnswerLeavesOutputsAlone)
{
    CNodeSkin skin;
    skintest::MakeIcosphere(skin, 1, 1.0f);
    skin.BuildTriangleCache();
    skin.BuildOctree(skintest::VertexBounds(skin));
    // A point inside the sphere lies behind every outward triangle.
    LumVector3 closest{5, 5, 5};
    float fDistance = 0.0f;
    EXPECT_EQ(-1, skin.ClosestTriangleFast({0.1f, 0.0f, 0.0f}, closest, fDistance, false));
    EXPECT_EQ((LumVector3{5, 5, 5}), closest);
    EXPECT_FLOAT_EQ(std::sqrt(FLT_MAX), fDistance);

    // An octree over an empty mesh has no leaves and answers nothing.
    CNodeSkin empty;
    empty.BuildOctree(LumBoundingBox({-1, -1, -1}, {1, 1, 1}));
    EXPECT_EQ(0u, empty.m_pOctree->GetLeafCount());
    fDistance = 3.0f;
    EXPECT_EQ(-1, empty.ClosestTriangleFast({0, 0, 0}, closest, fDistance, true));
    EXPECT_EQ(3.0f, fDistance);
    CSkinVertex v;
    SSkinHitRecord hit;
    EXPECT_FALSE(empty.IntersectOctree({{0, 0, -2}, {0, 0, 1}}, v, hit, fDistance, true));
}

TEST_F(OctreeTest, AnchoredMeshAnswersInAnchoredSpace)
{
    CNodeSkin skin;
    skintest::MakeIcosphere(skin, 2, 1.0f);
    skin.SetAnchor({10.0f, 0.0f, 0.0f}, true);
    skin.BuildTriangleCache();
    skin.BuildOctree(skintest::VertexBounds(skin));
    CSkinVertex v;
    SSkinHitRecord hit;
    float fDistance = 0.0f;
    ASSERT_TRUE(skin.IntersectOctree({{10.0f, 0.0f, -5.0f}, {0, 0, 1}}, v, hit, fDistance, false));
    EXPECT_NEAR(10.0f, v.m_vPosition.x, 1e-5f);
    EXPECT_NEAR(-1.0f, v.m_vPosition.z, 0.02f);
    LumVector3 closest;
    ASSERT_GE(skin.ClosestTriangleFast({13.0f, 0.0f, 0.0f}, closest, fDistance, false), 0);
    EXPECT_NEAR(11.0f, closest.x, 0.02f);
    EXPECT_NEAR(2.0f, fDistance, 0.02f);
}

}  // namespace
