// The nearest hit over prepared triangle groups, on four lanes and on eight, one ray a search
// and two, against the one-triangle test taken triangle by triangle in lane order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dadedor/branch/BranchKeptRays.h"
#include "dadedor/branch/BranchRayGroups.h"
#include "dadedor/node_core/GeometricTests.h"

#if defined(__SSE2__)

namespace {

using BranchRayGroups::EPath;
using BranchRayGroups::SNearestHit;

struct STriangle
{
    LumVector3 c0, c1, c2;
};

// The triangles in groups of four lanes as CBranchNode::PrepareRayRange lays them out (pairs of
// groups row by row); the last group is padded with NaN corners, marked 0xFFFFFFFF. Lane k's
// triangle is numbered 3 k, as an index position would be.
struct SGroups
{
    std::vector<float> vRows;
    std::vector<uint32_t> vLanes;
};

SGroups Prepare(const std::vector<STriangle>& vTriangles)
{
    SGroups groups;
    for (size_t g = 0; g < vTriangles.size(); g += 4)
    {
        float afCorner[9][4];
        for (size_t k = 0; k < 4; ++k)
        {
            const bool bPad = g + k >= vTriangles.size();
            const LumVector3 none{NAN, NAN, NAN};
            const STriangle tri = bPad ? STriangle{none, none, none} : vTriangles[g + k];
            const LumVector3 c[3] = {tri.c0, tri.c1, tri.c2};
            for (int n = 0; n < 3; ++n)
            {
                afCorner[3 * n][k] = c[n].x;
                afCorner[3 * n + 1][k] = c[n].y;
                afCorner[3 * n + 2][k] = c[n].z;
            }
            groups.vLanes.push_back(bPad ? 0xFFFFFFFFu : static_cast<uint32_t>(3 * (g + k)));
        }
        SRayTriangles4 corners;
        __m128* apRows[9] = {&corners.x0, &corners.y0, &corners.z0, &corners.x1, &corners.y1,
                             &corners.z1, &corners.x2, &corners.y2, &corners.z2};
        for (int r = 0; r < 9; ++r)
            *apRows[r] = _mm_loadu_ps(afCorner[r]);
        const SRayTriangleEdges4 e = PrepareRayTriangles4(corners);
        const __m128 rows[9] = {e.x0, e.y0, e.z0, e.e1x, e.e1y, e.e1z, e.e2x, e.e2y, e.e2z};
        // Group q's row r at 72 (q / 2) + 8 r + 4 (q % 2).
        const size_t q = g / 4;
        groups.vRows.resize(72 * (q / 2 + 1));
        for (int r = 0; r < 9; ++r)
            _mm_storeu_ps(groups.vRows.data() + 72 * (q / 2) + 8 * r + 4 * (q % 2), rows[r]);
    }
    return groups;
}

SNearestHit OneByOne(const std::vector<STriangle>& vTriangles, const LumVector3& origin, const LumVector3& direction)
{
    SNearestHit best;
    for (size_t k = 0; k < vTriangles.size(); ++k)
    {
        const STriangle& tri = vTriangles[k];
        float t = 0.0f, u = 0.0f, v = 0.0f;
        if (IntersectRayTriangle(origin, direction, tri.c0, tri.c1, tri.c2, t, u, v) && t >= 0.0f && t < best.m_fT)
            best = SNearestHit{static_cast<uint32_t>(3 * k), t, u, v};
    }
    return best;
}

uint32_t Bits(float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

}  // namespace

TEST(BranchRayGroupsTest, BothPathsFindTheOneByOneNearestHitBitForBit)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    auto point = [&]() { return LumVector3{coordinate(random), coordinate(random), coordinate(random)}; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Triangle counts that fill groups, leave one to three lanes of padding, and leave an odd
    // group after the pairs of the eight-lane path.
    for (size_t nTriangles : {1u, 3u, 4u, 5u, 8u, 9u, 12u, 13u, 24u, 31u})
    {
        std::vector<STriangle> vTriangles(nTriangles);
        for (STriangle& tri : vTriangles)
            tri = {point(), point(), point()};
        // A triangle given twice (ties go to the first lane), a degenerate one, one with a NaN
        // corner and one of huge size among them.
        if (nTriangles > 1)
            vTriangles[nTriangles - 1] = vTriangles[0];
        if (nTriangles > 3)
        {
            vTriangles[1].c1 = vTriangles[1].c0;
            vTriangles[2].c2.y = nan;
            vTriangles[3] = {{-1e30f, -1e30f, 0.0f}, {1e30f, -1e30f, 0.0f}, {0.0f, 1e30f, 0.0f}};
        }
        const SGroups groups = Prepare(vTriangles);
        int nHits = 0;
        // The ray before, searched again beside each ray (the two-ray search).
        SLumRay before{};
        SNearestHit expectedBefore = OneByOne(vTriangles, before.m_vecOrigin, before.m_vecDirection);
        for (int i = 0; i < 400; ++i)
        {
            // Rays at a triangle's centroid from both sides, toward its corners and edges, and
            // at random, with a few NaN and zero directions.
            const STriangle& target = vTriangles[static_cast<size_t>(i) % nTriangles];
            LumVector3 aim = (target.c0 + target.c1 + target.c2) * (1.0f / 3.0f);
            if (i % 5 == 1)
                aim = target.c1;
            else if (i % 5 == 2)
                aim = (target.c0 + target.c2) * 0.5f;
            const LumVector3 origin = point() * 3.0f;
            LumVector3 direction = (aim - origin).Normalized();
            if (i % 7 == 3)
                direction = point().Normalized();
            if (i == 17)
                direction = LumVector3{nan, 0.0f, 1.0f};
            if (i == 18)
                direction = LumVector3{};
            const SNearestHit expected = OneByOne(vTriangles, origin, direction);
            nHits += expected.m_uiTriangle != 0xFFFFFFFFu;
            for (EPath path : {EPath::FourLanes, EPath::EightLanes})
            {
                const SNearestHit actual = BranchRayGroups::Nearest(groups.vRows.data(), groups.vLanes.data(),
                                                                    groups.vLanes.size(), origin, direction, path);
                // Both rays of a two-ray search get their own answers, the odd group's lanes
                // (tested for both at once) included.
                SNearestHit actualBefore, actualNow;
                BranchRayGroups::SearchTwoOf(path)(groups.vRows.data(), groups.vLanes.data(), groups.vLanes.size(),
                                                   before, SLumRay{origin, direction}, actualBefore, actualNow);
                const struct
                {
                    const SNearestHit& actual;
                    const SNearestHit& expected;
                    const char* pWhich;
                } aChecks[] = {{actual, expected, ""},
                               {actualBefore, expectedBefore, ", two rays, the first"},
                               {actualNow, expected, ", two rays, the second"}};
                for (const auto& c : aChecks)
                {
                    const std::string where = std::to_string(nTriangles) + " triangles, ray " + std::to_string(i) +
                                              (path == EPath::EightLanes ? ", eight lanes" : ", four lanes") + c.pWhich;
                    ASSERT_EQ(c.actual.m_uiTriangle, c.expected.m_uiTriangle) << where;
                    EXPECT_EQ(Bits(c.actual.m_fT), Bits(c.expected.m_fT)) << where;
                    EXPECT_EQ(Bits(c.actual.m_fU), Bits(c.expected.m_fU)) << where;
                    EXPECT_EQ(Bits(c.actual.m_fV), Bits(c.expected.m_fV)) << where;
                }
            }
            before = SLumRay{origin, direction};
            expectedBefore = expected;
        }
        EXPECT_GT(nHits, 25) << nTriangles << " triangles";
    }
    EXPECT_TRUE(BranchRayGroups::HasPath(EPath::FourLanes));
    if (!BranchRayGroups::HasPath(EPath::EightLanes))
        std::printf("this processor has no AVX: the eight-lane path ran as four lanes\n");
}

// A weld's kept hits: a ray of the kept words over a range of the kept words takes the kept hit;
// a change of any word the search reads (a ray word, a zero's sign included; a lane; a row of a
// group pair or of the odd group), of the lane count or of the slot count searches again, and a
// range taken anew forgets the slots it did not keep. A word beside the odd group's rows, which
// the search never reads, keeps the hits.
TEST(BranchRayGroupsTest, KeptHitsStandOnlyForTheWordsTheyCameFrom)
{
    // Ten flat triangles facing the ray, stacked below it: three groups, a pair and an odd one.
    std::vector<STriangle> vTriangles;
    for (int i = 0; i < 10; ++i)
    {
        const LumVector3 c0{0.1f * i, 0.05f * i, -0.2f * i};
        vTriangles.push_back({c0, c0 + LumVector3{2.0f, 0.0f, 0.0f}, c0 + LumVector3{0.0f, 2.0f, 0.0f}});
    }
    const SGroups base = Prepare(vTriangles);
    ASSERT_EQ(base.vLanes.size(), 12u);
    const SLumRay ray{{0.7f, 0.6f, 5.0f}, {0.0f, 0.0f, -1.0f}};
    auto search = [](const SGroups& groups, size_t nLanes, const SLumRay& r) {
        return BranchRayGroups::Nearest(groups.vRows.data(), groups.vLanes.data(), nLanes, r.m_vecOrigin,
                                        r.m_vecDirection, BranchRayGroups::BestPath());
    };
    auto sameBits = [](const SNearestHit& a, const SNearestHit& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    ASSERT_NE(search(base, 12, ray).m_uiTriangle, 0xFFFFFFFFu);
    auto nudged = [](float f) { return std::nextafter(f, 1e30f); };
    struct SCase
    {
        const char* pszWhat;
        std::function<void(SGroups&, size_t&, size_t&, SLumRay&)> fnChange;
        bool bKept;  // the kept hit stands
    };
    const SCase cases[] = {
        {"nothing", [](SGroups&, size_t&, size_t&, SLumRay&) {}, true},
        {"a word beside the odd group's rows", [](SGroups& g, size_t&, size_t&, SLumRay&) { g.vRows[72 + 4] = 9.0f; },
         true},
        {"the origin's x", [&](SGroups&, size_t&, size_t&, SLumRay& r) { r.m_vecOrigin.x = nudged(r.m_vecOrigin.x); },
         false},
        {"the origin's z", [&](SGroups&, size_t&, size_t&, SLumRay& r) { r.m_vecOrigin.z = nudged(r.m_vecOrigin.z); },
         false},
        {"the direction's y", [&](SGroups&, size_t&, size_t&, SLumRay& r) { r.m_vecDirection.y = 1e-30f; }, false},
        {"the sign of the direction's zero x", [](SGroups&, size_t&, size_t&, SLumRay& r) { r.m_vecDirection.x = -0.0f; },
         false},
        {"the direction's z", [&](SGroups&, size_t&, size_t&, SLumRay& r) { r.m_vecDirection.z = -0.5f; }, false},
        {"a lane", [](SGroups& g, size_t&, size_t&, SLumRay&) { g.vLanes[5] = 300; }, false},
        {"the odd group's lane", [](SGroups& g, size_t&, size_t&, SLumRay&) { g.vLanes[9] = 301; }, false},
        {"a row of the pair", [&](SGroups& g, size_t&, size_t&, SLumRay&) { g.vRows[40] = nudged(g.vRows[40]); },
         false},
        {"a row of the odd group", [&](SGroups& g, size_t&, size_t&, SLumRay&) { g.vRows[72 + 64] = 0.5f; }, false},
        {"the lane count", [](SGroups&, size_t& nLanes, size_t&, SLumRay&) { nLanes = 8; }, false},
        {"the slot count", [](SGroups&, size_t&, size_t& nSlots, SLumRay&) { nSlots = 3; }, false},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszWhat);
        CKeptRingRays kept;
        EXPECT_FALSE(kept.TakeRange(base.vRows.data(), base.vLanes.data(), 12, 2));
        kept.Slots().Keep(1, ray, search(base, 12, ray));
        SGroups groups = base;
        size_t nLanes = 12, nSlots = 2;
        SLumRay changed = ray;
        test.fnChange(groups, nLanes, nSlots, changed);
        kept.TakeRange(groups.vRows.data(), groups.vLanes.data(), nLanes, nSlots);
        SNearestHit hit;
        ASSERT_EQ(kept.Slots().Find(1, changed, hit), test.bKept);
        if (test.bKept)
        {
            EXPECT_TRUE(sameBits(hit, search(groups, nLanes, changed)));
        }
    }
    // Slot 1 kept over the base range, slot 0 over another: the base range taken again keeps
    // neither.
    CKeptRingRays kept;
    kept.TakeRange(base.vRows.data(), base.vLanes.data(), 12, 2);
    kept.Slots().Keep(1, ray, search(base, 12, ray));
    SGroups other = base;
    other.vRows[0] = 7.0f;
    EXPECT_FALSE(kept.TakeRange(other.vRows.data(), other.vLanes.data(), 12, 2));
    kept.Slots().Keep(0, ray, search(other, 12, ray));
    EXPECT_FALSE(kept.TakeRange(base.vRows.data(), base.vLanes.data(), 12, 2));
    SNearestHit hit;
    EXPECT_FALSE(kept.Slots().Find(1, ray, hit));
    EXPECT_FALSE(kept.Slots().Find(0, ray, hit));
}

// A weld's kept hits by the words their range is prepared from: a change of an index word, a
// named vertex's position word (a zero's sign included), the offset, the vertex count, the
// first index or the slot count searches again; words the preparation never reads (a named
// vertex's occlusion, a vertex no index names, one named only past the vertex count) keep the
// hits. Indices naming vertices spread too wide keep no input key, and the prepared range's words
// are then taken instead.
TEST(BranchRayGroupsTest, KeptHitsByTheirRangeInputsStandOnlyForThoseWords)
{
    // A band of two rings of four vertices (0 to 3 and 4 to 7), eight triangles, then one
    // triangle naming vertex 9, past the count of 9: indices 0 to 26. Vertex 8 is named by none.
    std::vector<CSkinVertex> vVertices(10);
    for (int v = 0; v < 10; ++v)
        vVertices[v].m_vPosition = LumVector3{0.5f * (v % 4), 0.0f, v < 4 ? 0.0f : 1.0f};
    std::vector<uint32_t> vIndices;
    for (uint32_t q = 0; q < 4; ++q)
    {
        const uint32_t a = q, b = (q + 1) % 4;
        for (uint32_t i : {a, b, a + 4, b, b + 4, a + 4})
            vIndices.push_back(i);
    }
    for (uint32_t i : {0u, 1u, 9u})
        vIndices.push_back(i);
    using SInputs = CKeptRingRays::SRangeInputs;
    SInputs base;
    base.pIndices = vIndices.data();
    base.uiFirst = 0;
    base.uiEnd = static_cast<uint32_t>(vIndices.size());
    base.pVertices = vVertices.data();
    base.uiVertices = 9;
    base.offset = LumVector3{0.0f, 1.0f, 2.0f};
    const SLumRay ray{{0.7f, 0.6f, 5.0f}, {0.0f, 0.0f, -1.0f}};
    SNearestHit given;
    given.m_uiTriangle = 6;
    given.m_fT = 1.5f;
    struct SCase
    {
        const char* pszWhat;
        std::function<void(SInputs&, std::vector<uint32_t>&, std::vector<CSkinVertex>&, size_t&)> fnChange;
        bool bKept;  // the kept hit stands
    };
    using VI = std::vector<uint32_t>;
    using VV = std::vector<CSkinVertex>;
    const SCase cases[] = {
        {"nothing", [](SInputs&, VI&, VV&, size_t&) {}, true},
        {"a named vertex's occlusion", [](SInputs&, VI&, VV& v, size_t&) { v[5].m_fOcclusion = 0.25f; }, true},
        {"vertex 8, named by no index", [](SInputs&, VI&, VV& v, size_t&) { v[8].m_vPosition.x = 3.0f; }, true},
        {"vertex 9, named past the count", [](SInputs&, VI&, VV& v, size_t&) { v[9].m_vPosition.y = 3.0f; },
         true},
        {"the first vertex's x", [](SInputs&, VI&, VV& v, size_t&) { v[0].m_vPosition.x = 1e-30f; }, false},
        {"the sign of the last named vertex's zero y",
         [](SInputs&, VI&, VV& v, size_t&) { v[7].m_vPosition.y = -0.0f; }, false},
        {"an index word", [](SInputs&, VI& i, VV&, size_t&) { i[4] = 6; }, false},
        {"the vertex count", [](SInputs& in, VI&, VV&, size_t&) { in.uiVertices = 10; }, false},
        {"the offset's z", [](SInputs& in, VI&, VV&, size_t&) { in.offset.z = 2.5f; }, false},
        {"the first index", [](SInputs& in, VI&, VV&, size_t&) { in.uiFirst = 3; }, false},
        {"the slot count", [](SInputs&, VI&, VV&, size_t& nSlots) { nSlots = 3; }, false},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszWhat);
        std::vector<uint32_t> vChangedIndices = vIndices;
        std::vector<CSkinVertex> vChangedVertices = vVertices;
        SInputs changed = base;
        changed.pIndices = vChangedIndices.data();
        changed.pVertices = vChangedVertices.data();
        size_t nSlots = 2;
        CKeptRingRays kept;
        EXPECT_FALSE(kept.TakeInputs(base, 2));
        EXPECT_TRUE(kept.KeepsInputs());
        kept.Slots().Keep(1, ray, given);
        test.fnChange(changed, vChangedIndices, vChangedVertices, nSlots);
        EXPECT_EQ(kept.TakeInputs(changed, nSlots), test.bKept);
        SNearestHit hit;
        ASSERT_EQ(kept.Slots().Find(1, ray, hit), test.bKept);
        if (test.bKept)
        {
            EXPECT_EQ(std::memcmp(&hit, &given, sizeof hit), 0);
        }
    }
    // Vertex 9 counted, named only by the last index (past the lanes of four): its position is
    // a kept word.
    {
        SInputs counted = base;
        std::vector<CSkinVertex> vMoved = vVertices;
        counted.pVertices = vMoved.data();
        counted.uiVertices = 10;
        CKeptRingRays kept;
        EXPECT_FALSE(kept.TakeInputs(counted, 2));
        EXPECT_TRUE(kept.TakeInputs(counted, 2));
        vMoved[9].m_vPosition.x = 3.0f;
        EXPECT_FALSE(kept.TakeInputs(counted, 2));
    }
    // Vertex 9 counted: the indices span ten vertices, more than the range's three index
    // words, so no input key is kept; the prepared range's words key the hits.
    SInputs wide = base;
    wide.uiFirst = 24;
    wide.uiVertices = 10;
    CKeptRingRays kept;
    EXPECT_FALSE(kept.TakeInputs(base, 2));
    kept.Slots().Keep(1, ray, given);
    const SGroups groups = Prepare({{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}});
    for (int nTake = 0; nTake < 2; ++nTake)
    {
        SCOPED_TRACE(nTake);
        EXPECT_FALSE(kept.TakeInputs(wide, 2));
        EXPECT_FALSE(kept.KeepsInputs());
        EXPECT_EQ(kept.TakeRange(groups.vRows.data(), groups.vLanes.data(), groups.vLanes.size(), 2), nTake == 1);
        SNearestHit hit;
        EXPECT_EQ(kept.Slots().Find(1, ray, hit), nTake == 1);
        if (nTake == 0)
            kept.Slots().Keep(1, ray, given);
    }
}

TEST(BranchRayGroupsTest, KeptTailWordsStayWithTheKeptHitsWhereTheBlockGrows)
{
    // One triangle, keyed by its inputs or by its prepared range, with room after the slots for
    // none, some or all of the caller's five words: a block that grows for them keeps the key
    // and the slots' hits, and a range taken again finds the words.
    std::vector<CSkinVertex> vVertices(3);
    for (int v = 0; v < 3; ++v)
        vVertices[v].m_vPosition = LumVector3{0.5f * v, v == 2 ? 1.0f : 0.0f, 0.0f};
    const std::vector<uint32_t> vIndices = {0, 1, 2};
    CKeptRingRays::SRangeInputs inputs;
    inputs.pIndices = vIndices.data();
    inputs.uiEnd = 3;
    inputs.pVertices = vVertices.data();
    inputs.uiVertices = 3;
    const SGroups groups = Prepare({{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}});
    const SLumRay ray{{0.2f, 0.2f, 5.0f}, {0.0f, 0.0f, -1.0f}};
    SNearestHit given;
    given.m_uiTriangle = 0;
    given.m_fT = 5.0f;
    const uint32_t auiWords[5] = {7, 0xFFFFFFFEu, 0x80000000u, 3, 9};
    for (bool bInputs : {true, false})
        for (size_t nRoom : {size_t{0}, size_t{2}, size_t{5}})
        {
            SCOPED_TRACE(testing::Message() << (bInputs ? "input key" : "range key") << ", room " << nRoom);
            CKeptRingRays kept;
            auto take = [&]() {
                return bInputs ? kept.TakeInputs(inputs, 3, nRoom)
                               : kept.TakeRange(groups.vRows.data(), groups.vLanes.data(), groups.vLanes.size(), 3,
                                                nRoom);
            };
            EXPECT_FALSE(take());
            kept.Slots().Keep(2, ray, given);
            std::memcpy(kept.Tail(5), auiWords, sizeof auiWords);
            EXPECT_TRUE(take());
            SNearestHit hit;
            ASSERT_TRUE(kept.Slots().Find(2, ray, hit));
            EXPECT_EQ(std::memcmp(&hit, &given, sizeof hit), 0);
            EXPECT_FALSE(kept.Slots().Find(0, ray, hit));
            EXPECT_EQ(std::memcmp(kept.Tail(), auiWords, sizeof auiWords), 0);
        }
}

#endif
