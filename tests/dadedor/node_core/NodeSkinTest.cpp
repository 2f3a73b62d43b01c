/*
 * Checks how a skin mesh stores its vertices and indices, and the searches and edits that run over
 * them. Tests mostly start from a small mesh with known coordinates, so that expected counts,
 * distances and indices can be worked out by hand. Vertices and their side records share one
 * block, and several tests depend on whether a call keeps, replaces or frees it. The block-keeping
 * tests also touch settings shared by the whole process, so they compare against a starting value
 * and turn keeping off again.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/Octree.h"
#include "dadedor/node_core/SkinMemory.h"
#include "tests/dadedor/node_core/SkinTestMeshes.h"
#include "tests/support/TestFixtures.h"

namespace {

using NodeSkinTest = SylvaTest;

// A unit cube of 8 shared vertices and 12 outward triangles, then nExtra vertices far away
// that no triangle uses.
void MakeCube(CNodeSkin& skin, int nExtra = 0)
{
    std::vector<LumVector3> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // The extras stand around (100, 100, k), far outside the cube, so a result that wrongly counts
    // unreferenced vertices is off by a wide margin.
    for (int k = 0; k < nExtra; ++k)
        p.push_back({100, 100, float(k)});
    // Each face is two triangles wound so that their cross product points outward: 0, 2, 1 spans
    // (1, 1, 0) and (1, 0, 0), whose product is (0, 0, -1) for the face at z = 0.
    const std::vector<uint32_t> f = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                     1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    skintest::MakeSkin(skin, p, f);
    // Each normal points from the cube's centre through its corner, so it agrees with the outward
    // winding. The winding repair and the facing limit are tested against these normals.
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        skin.m_pVertices[i].m_vNormal = (skin.m_pVertices[i].m_vPosition - LumVector3{0.5f, 0.5f, 0.5f}).Normalized();
}

TEST_F(NodeSkinTest, CountsAndReserves)
{
    CNodeSkin skin;
    skin.ReserveVertices(10);
    // Marks slot 3 in both arrays and remembers the block's address, so that later reserves show
    // whether they kept the storage or replaced it.
    skin.m_pVertices[3].m_vPosition = {1, 2, 3};
    skin.m_pSideRecords[3].m_nBoneId = 9;
    const CSkinVertex* pBlock = skin.m_pVertices;

    skin.SetVertexCount(11);  // above the count: refused and reported
    EXPECT_EQ(10u, skin.m_uiNumVertices);
    EXPECT_EQ("<error>[INTERNAL ERROR] Actual vertices used greater than number computed.\n", App().AllText());
    // Lowering the count gives up no storage: the reserve of 10 that follows still finds its
    // capacity and the same block.
    skin.SetVertexCount(4);
    EXPECT_EQ(4u, skin.m_uiNumVertices);

    skin.ReserveVertices(10);  // within the capacity: contents kept
    EXPECT_EQ(pBlock, skin.m_pVertices);
    EXPECT_EQ(1.0f, skin.m_pVertices[3].m_vPosition.x);
    EXPECT_EQ(9, skin.m_pSideRecords[3].m_nBoneId);
    // Holds because the block was laid out for exactly 10 vertices; the side records start after
    // the capacity, not after the vertices in use.
    EXPECT_EQ(static_cast<void*>(skin.m_pVertices + 10), static_cast<void*>(skin.m_pSideRecords))
        << "side records sit right behind the vertices";

    skin.ReserveVertices(11);  // grows: a new, empty block
    EXPECT_EQ(11u, skin.m_uiVertexCapacity);
    EXPECT_EQ(0.0f, skin.m_pVertices[3].m_vPosition.x);
    // The side records' offset depends on the vertex capacity, so their alignment is checked again
    // at the odd capacity of 11.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(skin.m_pSideRecords) % alignof(CSkinSideRecord));

    skin.ReleaseVertices(20);
    EXPECT_EQ(0u, skin.m_uiNumVertices);
    skin.ReserveIndices(6);
    skin.SetIndexCount(3);
    EXPECT_EQ(1u, skin.GetTriangleCount());
    // Only the counts go to zero here; the index storage stays for refilling, while
    // ClearIndices(true) below gives it up.
    skin.ResetCounts();
    EXPECT_EQ(0u, skin.m_uiNumIndices);
    EXPECT_EQ(6u, skin.m_uiIndexCapacity);
    skin.ClearIndices(true);
    EXPECT_EQ(nullptr, skin.m_pIndices);
}

// A vertex block the heap cuts from memory it never used comes with its pages in place (taken
// in one call with the heap's next pages) instead of faulting them in one by one as the
// builders write it; blocks in used memory are there already. Skins of growing sizes, each
// larger than the last, so that most blocks come from the heap's top, on a thread of their own
// (what a thread populated before, which the heap may have given back since, is not checked
// again).
TEST_F(NodeSkinTest, NewVertexBlocksHaveTheirPages)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(MADV_POPULATE_WRITE)
    GTEST_SKIP() << "the sanitizers' allocators are not the heap this populates";
#else
    const size_t uPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The headers may know MADV_POPULATE_WRITE while the running kernel does not, so it is tried
    // on a throwaway page first.
    void* pProbe = mmap(nullptr, uPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pProbe, MAP_FAILED);
    const bool bPopulates = madvise(pProbe, uPage, MADV_POPULATE_WRITE) == 0;
    munmap(pProbe, uPage);
    if (!bPopulates)
        GTEST_SKIP() << "the kernel cannot populate memory";
    // Per skin: the pages of its block, and how many of them were there.
    std::vector<std::pair<size_t, size_t>> vPages;
    std::thread worker([&] {
        // The vector keeps all twelve skins alive until the thread ends, so no block is freed and
        // handed to a later skin.
        std::vector<CNodeSkin> vSkins(12);
        for (size_t k = 0; k < vSkins.size(); ++k)
        {
            // 20 to 110 KiB: below the allocator's least threshold for blocks of their own.
            CNodeSkin& skin = vSkins[k];
            // The sizes run from 80 to 520 vertices. The block must not be zeroed here, as zeroing
            // would touch every page and make it resident by itself.
            skin.ReserveVerticesForOverwrite(static_cast<uint32_t>(80 + 40 * k));
            // mincore needs a page-aligned start, so the address is rounded down: with 4096-byte
            // pages, 10000 becomes 8192.
            const uintptr_t uBegin = reinterpret_cast<uintptr_t>(skin.m_pVertices) / uPage * uPage;
            const uintptr_t uEnd = reinterpret_cast<uintptr_t>(skin.m_pSideRecords + skin.m_uiNumVertices);
            // One byte per page, rounded up: 9000 bytes on 4096-byte pages need (9000 + 4095) /
            // 4096 = 3.
            std::vector<unsigned char> vResident((uEnd - uBegin + uPage - 1) / uPage);
            // A failed query counts as no page present, so it fails the comparison below instead
            // of passing unnoticed.
            if (mincore(reinterpret_cast<void*>(uBegin), uEnd - uBegin, vResident.data()) != 0)
                vResident.assign(vResident.size(), 0);
            // Only the lowest bit of each mincore byte tells whether the page is resident; the
            // others carry no promise.
            vPages.emplace_back(vResident.size(), std::count_if(vResident.begin(), vResident.end(),
                                                                [](unsigned char c) { return (c & 1) != 0; }));
        }
    });
    // The worker writes vPages without a lock, so it may be read only after the join.
    worker.join();
    ASSERT_EQ(vPages.size(), 12u);
    for (size_t k = 0; k < vPages.size(); ++k)
        EXPECT_EQ(vPages[k].second, vPages[k].first) << "skin " << k;
#endif
}

// With keeping on, the vertex block a skin freed on another thread is the block the next skin
// of about its size takes (zeroed when its reserve zeroes); a much smaller skin takes a block of
// its own. Turning keeping off and handing free pages back free the kept blocks; the bytes in
// use count live skins only.
TEST_F(NodeSkinTest, FreedBlocksServeTheNextSkinsOfAnyThread)
{
    struct SCase
    {
        const char* m_pszWhat;
        uint32_t m_uiVertices;
        bool m_bZero;
        bool m_bSameBlock;
    };
    const SCase aCases[] = {{"the same size, zeroed", 1000, true, true},
                            {"a little smaller, overwritten", 900, false, true},
                            {"a quarter of it", 250, false, false}};
    // Blocks held elsewhere in the process may already count, so all in-use checks are relative to
    // this value.
    const size_t uInUse = GetSkinMemoryInUse();
    KeepFreedSkinMemory(true);
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        const void* pFreed = nullptr;
        // The skin dies at the end of the lambda, so its block is freed on the worker thread,
        // before the join returns.
        std::thread([&pFreed] {
            CNodeSkin skin;
            skin.ReserveVerticesForOverwrite(1000);
            // The pattern makes leftover bytes visible: if a reused block were not cleared, the
            // zero check below would meet 0xAB.
            std::memset(static_cast<void*>(skin.m_pVertices), 0xAB, sizeof(CSkinVertex) * 1000);
            std::memset(static_cast<void*>(skin.m_pSideRecords), 0xAB, sizeof(CSkinSideRecord) * 1000);
            pFreed = skin.m_pVertices;
        }).join();
        EXPECT_GE(GetKeptSkinMemory(), 1000 * (sizeof(CSkinVertex) + sizeof(CSkinSideRecord)));
        EXPECT_EQ(GetSkinMemoryInUse(), uInUse);
        // Lives for one case only; its destructor returns the block, so the in-use figure is back
        // at the starting value for the next case.
        CNodeSkin next;
        if (c.m_bZero)
            next.ReserveVertices(c.m_uiVertices);
        else
            next.ReserveVerticesForOverwrite(c.m_uiVertices);
        // The freed address is only compared, never read through, since its skin is gone. A
        // request for 900 of the 1000 vertices gets the block, one for 250 does not.
        EXPECT_EQ(next.m_pVertices == pFreed, c.m_bSameBlock);
        EXPECT_GE(GetSkinMemoryInUse(), uInUse + c.m_uiVertices * sizeof(CSkinVertex));
        if (c.m_bZero)
        {
            // The check runs from the first vertex to the end of the last side record, so it
            // covers both arrays and any gap between them.
            const auto* pBytes = reinterpret_cast<const unsigned char*>(next.m_pVertices);
            const auto* pEnd = reinterpret_cast<const unsigned char*>(next.m_pSideRecords + c.m_uiVertices);
            EXPECT_TRUE(std::all_of(pBytes, pEnd, [](unsigned char b) { return b == 0; }));
        }
    }
    EXPECT_EQ(GetSkinMemoryInUse(), uInUse);
    EXPECT_GT(GetKeptSkinMemory(), 0u);
    // Empties the store but leaves keeping on, as the index block freed next is kept again.
    ReturnFreePages();
    EXPECT_EQ(GetKeptSkinMemory(), 0u);
    {
        CNodeSkin skin;
        skin.ReserveIndices(5000);
    }
    // Index blocks are kept like vertex blocks: 5000 indices of 4 bytes are at least 20000 bytes.
    EXPECT_GE(GetKeptSkinMemory(), 5000 * sizeof(uint32_t));
    KeepFreedSkinMemory(false);
    EXPECT_EQ(GetKeptSkinMemory(), 0u);
    {
        CNodeSkin skin;
        skin.ReserveIndices(5000);
    }
    EXPECT_EQ(GetKeptSkinMemory(), 0u);
}

// Assignment copies vertices, indices, the triangle cache and the anchor, but leaves the target's
// bounds and render vertex range as they were.
TEST_F(NodeSkinTest, AssignCopiesDataNotSearchStructures)
{
    CNodeSkin source;
    MakeCube(source);
    source.SetAnchor({1, 2, 3}, true);
    source.m_bNoAnchor = true;
    source.BuildTriangleCache();
    source.BuildOctree(skintest::VertexBounds(source));

    CNodeSkin target;
    // Room for 50 vertices and 100 indices is more than the cube's 8 and 36, so the assignment has
    // no need to allocate.
    target.ReserveVertices(50);
    target.ReserveIndices(100);
    const CSkinVertex* pVertices = target.m_pVertices;
    const uint32_t* pIndices = target.m_pIndices;
    // These values differ from the source's, so the checks can tell a field that was kept from one
    // that was copied or reset.
    target.m_bSubtractAnchorInRender = true;
    target.m_boxBounds = LumBoundingBox({-5, -5, -5}, {5, 5, 5});
    target.m_uiRenderFirstVertex = 4;
    target.m_uiRenderEndVertex = 9;
    target.m_uiRenderFirstIndex = 3;
    target.m_uiRenderEndIndex = 7;
    // The target's own octree describes its old contents and must be gone after the assignment,
    // not only left uncopied.
    target.BuildOctree(LumBoundingBox({-1, -1, -1}, {1, 1, 1}));

    target = source;
    EXPECT_EQ(pVertices, target.m_pVertices) << "large enough storage is reused";
    EXPECT_EQ(pIndices, target.m_pIndices);
    EXPECT_EQ(8u, target.m_uiNumVertices);
    EXPECT_EQ(36u, target.m_uiNumIndices);
    EXPECT_EQ(source.m_pVertices[6].m_vPosition, target.m_pVertices[6].m_vPosition);
    EXPECT_EQ(nullptr, target.m_pOctree) << "an octree is never copied";
    ASSERT_NE(nullptr, target.m_pTriangleCache);
    // The cache is a separate object with one plane for each of the 12 triangles, so neither skin
    // depends on the other's lifetime.
    EXPECT_NE(source.m_pTriangleCache, target.m_pTriangleCache);
    EXPECT_EQ(12u, target.m_pTriangleCache->m_vecPlanes.size());
    EXPECT_TRUE(target.m_bAnchorAdded);
    EXPECT_TRUE(target.m_bNoAnchor);
    EXPECT_TRUE(target.m_bSubtractAnchorInRender) << "bit 5 keeps the target's value";
    EXPECT_EQ((LumVector3{1, 2, 3}), target.m_vAnchor);
    EXPECT_EQ(LumBoundingBox({-5, -5, -5}, {5, 5, 5}), target.m_boxBounds);
    EXPECT_EQ(4u, target.m_uiRenderFirstVertex);
    EXPECT_EQ(9u, target.m_uiRenderEndVertex);
    // The index range is reset to 0, unlike the vertex range just above, which stays 4 to 9.
    EXPECT_EQ(0u, target.m_uiRenderFirstIndex);
    EXPECT_EQ(0u, target.m_uiRenderEndIndex);

    // Assigning an empty skin gives up the storage, although reserved blocks are otherwise reused;
    // pointers and capacity end at null and zero.
    const CNodeSkin empty;
    target = empty;
    EXPECT_EQ(nullptr, target.m_pVertices);
    EXPECT_EQ(nullptr, target.m_pIndices);
    EXPECT_EQ(0u, target.m_uiVertexCapacity);
    EXPECT_EQ(nullptr, target.m_pTriangleCache);

    const CNodeSkin copy(source);
    EXPECT_EQ(36u, copy.m_uiNumIndices);
    EXPECT_EQ(nullptr, copy.m_pOctree);
}

TEST_F(NodeSkinTest, StripsAlternateTheirWinding)
{
    CNodeSkin skin;
    skin.ReserveIndices(12);
    // The write position belongs to the caller: AddStripIndex advances it by 3 for each triangle
    // written, and the skin's index count changes only through SetIndexCount.
    uint32_t uiPos = 0;
    skin.BeginStrip();
    for (int i : {0, 1, 2, 3, 3, 4})
        skin.AddStripIndex(i, uiPos);
    skin.SetIndexCount(uiPos);
    // (0 1 2) forward, (3 2 1) reversed, the repeated 3 writes nothing but turns the parity,
    // so (3 3 4) is dropped as well and no triangle has a repeated corner.
    const std::vector<uint32_t> expected = {0, 1, 2, 3, 2, 1};
    ASSERT_EQ(expected.size(), skin.m_uiNumIndices);
    EXPECT_EQ(expected, std::vector<uint32_t>(skin.m_pIndices, skin.m_pIndices + skin.m_uiNumIndices));

    uiPos = 0;
    skin.BeginStrip();
    for (int i : {0, 1, 2, 3, 4})
        skin.AddStripIndex(i, uiPos);
    // Without a repeat, the third triangle (2 3 4) is forward again. The comparison runs up to
    // uiPos, as the index count still holds the 6 of the first strip.
    const std::vector<uint32_t> strip = {0, 1, 2, 3, 2, 1, 2, 3, 4};
    EXPECT_EQ(strip, std::vector<uint32_t>(skin.m_pIndices, skin.m_pIndices + uiPos));

    // A strip running past the reserved list is an internal error, not a write past the end.
    uiPos = 0;
    skin.BeginStrip();
    // Twenty strip indices make 18 triangles, or 54 list indices, but the list has room for 12, so
    // writing stops after four triangles.
    for (int i = 0; i < 20; ++i)
        skin.AddStripIndex(i, uiPos);
    EXPECT_EQ(12u, uiPos);
    EXPECT_NE(std::string::npos, App().AllText().find("INTERNAL ERROR"));
}

TEST_F(NodeSkinTest, ApplyLoadedOcclusion)
{
    struct SCase
    {
        const char* m_pszLabel;
        size_t m_nPending;
        bool m_bResetWhenNone, m_bDiscard;
        float m_fExpected;  // occlusion of vertex 1 afterwards
        bool m_bPendingKept;
    };
    // The skin has three vertices, so 3 pending records match and 2 do not. A mismatch leaves the
    // pending records in place; only the discard flag drops them.
    const SCase cases[] = {
        {"matching records are applied", 3, false, false, 0.25f, true},
        {"discard drops them", 3, false, true, 0.25f, false},
        {"a count mismatch gives the neutral record", 2, false, false, 1.0f, true},
        {"none pending, no reset: unchanged", 0, false, false, 0.5f, false},
        {"none pending, reset: neutral", 0, true, false, 1.0f, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszLabel);
        CNodeSkin skin;
        skin.ReserveVertices(3);
        for (uint32_t i = 0; i < 3; ++i)
        {
            skin.m_pSideRecords[i] = CSkinSideRecord();
            // The start value 0.5 differs from both the loaded 0.25 and the neutral 1, so each
            // outcome can be told apart.
            skin.m_pSideRecords[i].m_fOcclusion = 0.5f;
            skin.m_pSideRecords[i].m_vGrowthReference = {4, 4, 4};
        }
        skin.m_vecPendingAO.assign(c.m_nPending, SAmbientOcclusionRecord{{1, 2, 3}, 0.25f});
        skin.ApplyLoadedAO(c.m_bResetWhenNone, c.m_bDiscard);
        EXPECT_EQ(c.m_fExpected, skin.m_pSideRecords[1].m_fOcclusion);
        EXPECT_EQ(c.m_bPendingKept, !skin.m_vecPendingAO.empty());
    }
}

TEST_F(NodeSkinTest, BoundsAndMeasures)
{
    CNodeSkin skin;
    MakeCube(skin, 2);
    // Corner 3 is used by triangles, so only its NaN can exclude it. The other corners still span
    // the full cube, so the box does not shrink.
    skin.m_pVertices[3].m_vPosition.z = std::numeric_limits<float>::quiet_NaN();
    LumBoundingBox box;
    skin.ComputeBounds(box);
    EXPECT_EQ(LumBoundingBox({0, 0, 0}, {1, 1, 1}), box) << "unreferenced and NaN vertices are skipped";

    skin.m_pVertices[3].m_vPosition.z = 0.0f;
    skin.SetAnchor({10, 0, 0}, true);
    box.SetEmpty();
    skin.ComputeBounds(box);
    EXPECT_EQ(LumBoundingBox({10, 0, 0}, {11, 1, 1}), box);
    // Six unit faces give 12 triangles of 0.5 each; neither the anchor nor the two unused vertices
    // change the area.
    EXPECT_FLOAT_EQ(6.0f, skin.ComputeArea());

    // Cuts off the two far vertices, leaving only the cube's corners for the sphere: centre x is
    // 0.5 + 10, and the radius is half the diagonal, the root of 3 x 0.25.
    skin.SetVertexCount(8);
    float sphere[4];
    EXPECT_FLOAT_EQ(std::sqrt(0.75f), skin.ComputeBoundingSphere(sphere));
    EXPECT_FLOAT_EQ(10.5f, sphere[0]);
    CNodeSkin empty;
    EXPECT_EQ(0.0f, empty.ComputeBoundingSphere(sphere));
}

TEST_F(NodeSkinTest, RaySearchesFromFrontAndBehind)
{
    CNodeSkin skin;
    MakeCube(skin);
    // The first surface coordinate equals z, so the interpolated value in the hit record tells on
    // which face the hit lies.
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        skin.m_pSideRecords[i].m_afSurfaceCoords[0] = skin.m_pVertices[i].m_vPosition.z;
    // The ray enters the cube at z = 0 after 2 units and leaves it at z = 1 after 3, so the two
    // searches must give different answers.
    const SLumRay ray{{0.3f, 0.4f, -2.0f}, {0, 0, 1}};
    CSkinVertex v;
    SSkinHitRecord hit;
    ASSERT_TRUE(skin.IntersectTriangles(ray, v, hit, false));
    EXPECT_NEAR(1.0f, v.m_vPosition.z, 1e-5f) << "the back-side search finds the exit";
    EXPECT_NEAR(1.0f, hit.m_afSurfaceCoords[0], 1e-5f);
    float fDistance = 0.0f;
    ASSERT_TRUE(skin.WalkTriangles(ray, v, hit, fDistance, 0.0f, 0, false, false, 1.0f));
    EXPECT_NEAR(0.0f, v.m_vPosition.z, 1e-5f) << "the front-side search finds the entry";
    EXPECT_NEAR(2.0f, fDistance, 1e-5f);
    EXPECT_NEAR(0.3f, v.m_vPosition.x, 1e-5f);

    // Anchored: corners and answer move by the anchor.
    skin.SetAnchor({0, 0, 5}, false);
    ASSERT_TRUE(skin.WalkTriangles({{0.3f, 0.4f, 0.0f}, {0, 0, 1}}, v, hit, fDistance, 0.0f, 0, true, false, 1.0f));
    EXPECT_NEAR(5.0f, v.m_vPosition.z, 1e-5f);

    // A facing limit of -0.25 wants normals against the ray: the cube's entry face has them.
    EXPECT_TRUE(skin.WalkTriangles(ray, v, hit, fDistance, 0.0f, 0, false, false, -0.25f));
    // Only the vertex normals change and the triangles keep their winding, so the refusal below
    // shows that the facing limit goes by the vertex normals.
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        skin.m_pVertices[i].m_vNormal = {0, 0, 1};
    EXPECT_FALSE(skin.WalkTriangles(ray, v, hit, fDistance, 0.0f, 0, false, false, -0.25f));
    // This ray runs along x at z = -2, below the whole cube, and must report no hit.
    EXPECT_FALSE(skin.WalkTriangles({{0.3f, 0.4f, -2.0f}, {1, 0, 0}}, v, hit, fDistance, 0.0f, 0, false, false, 1.0f));
}

TEST_F(NodeSkinTest, WalkStopsEarlyOnlyWhenAsked)
{
    // Two facing squares at z = 1 (listed first) and z = 3 (listed second, farther).
    std::vector<LumVector3> p;
    std::vector<uint32_t> f;
    // The square at z = 3 goes into the list first, so a walk in list order meets the farther hit
    // before the nearer one.
    for (float z : {3.0f, 1.0f})
    {
        const uint32_t b = uint32_t(p.size());
        p.insert(p.end(), {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}});
        f.insert(f.end(), {b, b + 2, b + 1, b, b + 3, b + 2});  // facing -z
    }
    CNodeSkin skin;
    skintest::MakeSkin(skin, p, f);
    const SLumRay ray{{0.1f, 0.2f, 0.0f}, {0, 0, 1}};
    struct SCase
    {
        bool m_bStopEarly;
        float m_fStop;
        float m_fExpected;
    };
    // Without early stop the whole list is walked and the nearest hit, 1, wins. With a stop
    // distance of 100 the first hit, 3, is near enough and ends the walk. With 2 it is not, so the
    // walk goes on to 1.
    const SCase cases[] = {{false, 0.0f, 1.0f}, {true, 100.0f, 3.0f}, {true, 2.0f, 1.0f}};
    for (const SCase& c : cases)
    {
        CSkinVertex v;
        SSkinHitRecord hit;
        float fDistance = 0.0f;
        ASSERT_TRUE(skin.WalkTriangles(ray, v, hit, fDistance, c.m_fStop, 0, false, c.m_bStopEarly, 1.0f));
        EXPECT_NEAR(c.m_fExpected, fDistance, 1e-5f) << c.m_bStopEarly << " " << c.m_fStop;
    }
}

TEST_F(NodeSkinTest, ClosestTriangleWithoutCandidates)
{
    CNodeSkin empty;
    // An unlikely start value shows that a search without a result leaves the caller's point
    // alone, which is checked after the cube search too.
    LumVector3 closest{7, 7, 7};
    float fDistance = 0.0f;
    EXPECT_EQ(-1, empty.ClosestTriangle({0, 0, 0}, closest, fDistance, true));
    // With no candidate the distance comes back as the root of FLT_MAX, so callers must look at
    // the index, not expect zero.
    EXPECT_FLOAT_EQ(std::sqrt(FLT_MAX), fDistance);
    CNodeSkin cube;
    MakeCube(cube);
    EXPECT_EQ(-1, cube.ClosestTriangle({0.5f, 0.5f, 0.5f}, closest, fDistance, false)) << "behind every face";
    EXPECT_EQ((LumVector3{7, 7, 7}), closest);
    EXPECT_EQ(-1, cube.ClosestTriangleCached({0.5f, 0.5f, 0.5f}, closest, fDistance, false));
    // With back sides allowed the point inside has candidates: the top face at 1 - 0.6 = 0.4 is
    // nearer than the sides at 0.5 and the bottom at 0.6.
    EXPECT_GE(cube.ClosestTriangle({0.5f, 0.5f, 0.6f}, closest, fDistance, true), 0);
    EXPECT_NEAR(0.4f, fDistance, 1e-6f);
    EXPECT_NEAR(1.0f, closest.z, 1e-6f);
}

TEST_F(NodeSkinTest, WindingRepairAndDoubleSides)
{
    CNodeSkin skin;
    MakeCube(skin);
    bool bFlipped = false;
    // A range of 0, 0 is not taken as empty, unlike 6, 6 below: it reports no flip here, and
    // without test mode it reaches the first triangle.
    skin.FixTriangleWinding(true, &bFlipped, 0, 0);
    EXPECT_FALSE(bFlipped) << "an outward cube agrees with its normals";
    skin.FixTriangleWinding(true, &bFlipped, 6, 6);
    EXPECT_TRUE(bFlipped) << "an empty range counts as flipped";

    // Exactly half of a range of four triangles wrong (two of them): the range flips.
    CNodeSkin half;
    MakeCube(half);
    // Swapping the last two corners turns triangles 0 and 1 inward, while 2 and 3 of the range
    // stay right.
    std::swap(half.m_pIndices[1], half.m_pIndices[2]);
    std::swap(half.m_pIndices[4], half.m_pIndices[5]);
    const uint32_t third = half.m_pIndices[7];
    half.FixTriangleWinding(true, &bFlipped, 0, 12);
    EXPECT_TRUE(bFlipped);
    // The whole range turns, including the triangles that were right: triangle 2 goes from 4, 5, 6
    // to 4, 6, 5. The first corner keeps its place.
    EXPECT_EQ(third, half.m_pIndices[8]);
    EXPECT_EQ(0u, half.m_pIndices[0]);

    skin.FixTriangleWinding(false, &bFlipped, 0, 0);
    // The flag tells the outcome of the test only; it is set to false here although the triangles
    // were flipped.
    EXPECT_FALSE(bFlipped);
    EXPECT_EQ(1u, skin.m_pIndices[1]) << "without test mode the range is always flipped";
    EXPECT_EQ(2u, skin.m_pIndices[2]);

    CNodeSkin twoSided;
    MakeCube(twoSided);
    twoSided.MakeDoubleSided();
    ASSERT_EQ(16u, twoSided.m_uiNumVertices);
    ASSERT_EQ(72u, twoSided.m_uiNumIndices);
    EXPECT_EQ(-twoSided.m_pVertices[2].m_vNormal, twoSided.m_pVertices[10].m_vNormal);
    // The copy's indices are shifted by the 8 original vertices and its last two corners swapped:
    // 0, 2, 1 becomes 8, 9, 10.
    EXPECT_EQ(twoSided.m_pIndices[0] + 8, twoSided.m_pIndices[36]);
    EXPECT_EQ(twoSided.m_pIndices[1] + 8, twoSided.m_pIndices[38]);
    CSkinVertex v;
    SSkinHitRecord hit;
    float fDistance;
    // The ray starts inside the cube, where the original faces show their backs, so only the
    // inward copies can answer a front-side search.
    EXPECT_TRUE(twoSided.WalkTriangles({{0.3f, 0.4f, 0.5f}, {0, 0, 1}}, v, hit, fDistance, 0, 0, false, false, 1.0f))
        << "the back copy is met from inside";

    // Without triangles nothing is doubled, and the vertex count stays 3.
    CNodeSkin noTriangles;
    noTriangles.ReserveVertices(3);
    noTriangles.MakeDoubleSided();
    EXPECT_EQ(3u, noTriangles.m_uiNumVertices);
}

TEST_F(NodeSkinTest, FillingAndRenderCopy)
{
    CNodeSkin skin;
    skin.CopyVertices(std::vector<CSkinVertex>(4));
    // The quad is split along its 0-2 diagonal into two triangles; the flag decides whether the
    // quad list is kept beside them.
    skin.CopyIndices({0, 1, 2, 3}, false);
    EXPECT_EQ(nullptr, skin.m_pQuadIndices);
    const std::vector<uint32_t> tris = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(tris, std::vector<uint32_t>(skin.m_pIndices, skin.m_pIndices + skin.m_uiNumIndices));
    skin.CopyIndices({0, 1, 2, 3}, true);
    EXPECT_EQ(4u, skin.m_uiNumQuadIndices);

    for (uint32_t i = 0; i < 4; ++i)
    {
        skin.m_pVertices[i].m_vPosition = {float(i), 0, 0};
        skin.m_pSideRecords[i] = CSkinSideRecord();
        skin.m_pSideRecords[i].m_fOcclusion = 0.25f * float(i);
        skin.m_pSideRecords[i].m_afAlternateCoords[0] = 5.0f;
    }
    CSkinVertex extra;
    extra.m_vPosition = {9, 9, 9};
    // The new indices count from the start of the skin and are stored unshifted: 4 is the appended
    // vertex, 0 and 1 are old ones.
    skin.AppendGeometry({extra}, {4, 0, 1});
    ASSERT_EQ(5u, skin.m_uiNumVertices);
    EXPECT_EQ(3.0f, skin.m_pVertices[3].m_vPosition.x) << "existing vertices survive the growth";
    EXPECT_EQ(0.75f, skin.m_pSideRecords[3].m_fOcclusion);
    // A vertex appended without a side record gets the neutral occlusion of 1.
    EXPECT_EQ(1.0f, skin.m_pSideRecords[4].m_fOcclusion);
    EXPECT_EQ(9u, skin.m_uiNumIndices);
    EXPECT_EQ(4u, skin.m_pIndices[6]);

    skin.SetAnchor({1, 1, 1}, false);
    skin.m_bSubtractAnchorInRender = true;
    skin.m_boxBounds = LumBoundingBox({0, 0, 0}, {9, 9, 9});
    std::vector<CSkinVertex> out(5);
    LumBoundingBox box;
    skin.FillRenderVertices(out.data(), box, 42, true);
    // The render copy is the position less the anchor: (3, 0, 0) - (1, 1, 1). Occlusion and the
    // alternate coordinates come from the side record, the latter travelling in the binormal.
    EXPECT_EQ((LumVector3{2, -1, -1}), out[3].m_vPosition);
    EXPECT_EQ(0.75f, out[3].m_fOcclusion);
    EXPECT_EQ(42u, out[3].m_uiVertexId);
    EXPECT_EQ((LumVector3{5, 0, 0}), out[3].m_vBinormal);
    EXPECT_EQ((LumVector3{1, 1, 1}), skin.m_pVertices[3].m_vAnchor) << "the skin's own vertex gets the anchor";
    EXPECT_EQ(skin.m_boxBounds, box);

    // Reading back from a render copy: positions and mapped occlusion of the skin's range.
    skin.m_uiRenderFirstVertex = 1;
    skin.m_uiRenderEndVertex = 3;
    std::vector<CSkinVertex> buffer(4);
    buffer[1].m_vPosition = {7, 7, 7};
    buffer[1].m_fOcclusion = 0.5f;
    skin.CopyBackFromRenderVertices(buffer.data(), 4, 0.0f, 1.0f, 0.2f, 0.6f);
    EXPECT_EQ((LumVector3{7, 7, 7}), skin.m_pVertices[0].m_vPosition);
    // Occlusion is mapped from 0..1 to 0.2..0.6, so 0.5 becomes 0.2 + 0.5 x 0.4 = 0.4.
    EXPECT_FLOAT_EQ(0.4f, skin.m_pVertices[0].m_fOcclusion);
    skin.CopyBackFromRenderVertices(buffer.data(), 2, 0.0f, 1.0f, 0.2f, 0.6f);  // range beyond the buffer
    EXPECT_FLOAT_EQ(0.4f, skin.m_pVertices[0].m_fOcclusion);
}

TEST_F(NodeSkinTest, NormalsFromTriangles)
{
    CNodeSkin skin;
    skintest::MakeSkin(skin, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The start normals lie in the square's plane, at right angles to the computed (0, 0, 1),
        // so any part of them left by the blend would show.
        skin.m_pVertices[i].m_vNormal = {1, 0, 0};
        skin.m_pVertices[i].m_vBinormal = {0, 1, 0};
    }
    skin.ComputeNormals(2.0f, false);  // blend held to 1
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ((LumVector3{0, 0, 1}), skin.m_pVertices[i].m_vNormal);
        // The tangent is rebuilt to fit the new normal: binormal (0, 1, 0) cross normal (0, 0, 1)
        // gives (1, 0, 0). The second argument of ComputeNormals turns its sign, as the next call
        // shows.
        EXPECT_EQ((LumVector3{1, 0, 0}), skin.m_pVertices[i].m_vTangent);
        EXPECT_EQ((LumVector3{0, 1, 0}), skin.m_pVertices[i].m_vBinormal);
    }
    skin.ComputeNormals(0.0f, true);
    EXPECT_EQ((LumVector3{-1, 0, 0}), skin.m_pVertices[0].m_vTangent);

    // The offset is subtracted, not added: x goes from 0 to -1.
    skin.OffsetPositions({1, 0, 0});
    EXPECT_EQ(-1.0f, skin.m_pVertices[0].m_vPosition.x);
    for (uint32_t i = 0; i < 4; ++i)
        skin.m_pSideRecords[i].m_vStoredPosition = {float(i), 5, 5};
    // Stored positions replace the current ones outright, so the offset above leaves no trace.
    skin.RestoreStoredPositions();
    EXPECT_EQ((LumVector3{2, 5, 5}), skin.m_pVertices[2].m_vPosition);
}

}  // namespace
