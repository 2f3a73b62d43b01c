// Surface queries a child makes of a built branch: ray queries from outside (front faces,
// near the hint first) and from inside (back faces), the surface node of a spine-only branch,
// and the mask tests of child placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dadedor/assets/MaskAsset.h"
#include "dadedor/branch/BranchRayGroups.h"
#include "dadedor/node_core/GeometricTests.h"
#include "lumcommon_source/LumRay.h"
#include "tests/dadedor/branch/BranchFixture.h"

namespace {

using namespace BranchValue;

class BranchSurfaceQueryTest : public BranchTest
{
protected:
    // A straight trunk of length 20 and radius 1 up the Z axis with its skin built.
    CBranchNode* BuiltTrunk()
    {
        CBranchNode* p = NewBranch();
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, 16);
        PlaceStraight(p, 20.0f, 1.0f);
        Build(p);
        EXPECT_GT(p->m_sLod0.m_cSkin.m_uiNumIndices, 0u);
        return p;
    }
    // A branch of length 12 whose 17 spine samples turn 3 radians more about X each, built.
    CBranchNode* BuiltBentBranch()
    {
        CBranchNode* p = NewBranch();
        PlaceStraight(p, 12.0f, 0.8f, 17);
        for (size_t i = 0; i < p->m_vSpineSamples.size(); ++i)
            p->m_vSpineSamples[i].m_matFrame.RotateX(3.0f * static_cast<float>(i));
        Build(p);
        return p;
    }
    // A built straight branch of length 12 whose spine vertices then share one frame, skewed so
    // that it is orthonormalised to other bits.
    CBranchNode* SkewedStraightBranch()
    {
        CBranchNode* p = NewBranch();
        PlaceStraight(p, 12.0f, 0.8f, 17);
        Build(p);
        const float afSkewed[9] = {1.5f, 0.2f, 0.0f, -0.1f, 0.9f, 0.3f, 0.05f, -0.0f, 1.1f};
        for (SSpineVertex& v : p->m_sLod0.m_vSpine)
            v.m_matFrame = LumMatrix3::FromArray(afSkewed);
        return p;
    }
    static SLumRay Ray(LumVector3 o, LumVector3 d)
    {
        SLumRay r;
        r.m_vecOrigin = o;
        r.m_vecDirection = d;
        return r;
    }
};

TEST_F(BranchSurfaceQueryTest, RaysFromOutsideHitTheNearSideAndFromInsideTheWall)
{
    CBranchNode* p = BuiltTrunk();
    // The skin radius at height 7 (the radius tapers along the trunk).
    float r7 = 0.0f;
    for (size_t i = 0; i + 1 < p->m_sLod0.m_vSpine.size(); ++i)
    {
        const SSpineVertex& a = p->m_sLod0.m_vSpine[i];
        const SSpineVertex& b = p->m_sLod0.m_vSpine[i + 1];
        if (a.m_vecPosition.z <= 7.0f && b.m_vecPosition.z >= 7.0f)
            r7 = a.m_fRadius + (b.m_fRadius - a.m_fRadius) * (7.0f - a.m_vecPosition.z) /
                                   (b.m_vecPosition.z - a.m_vecPosition.z);
    }
    ASSERT_GT(r7, 0.0f);
    CSkinVertex v;
    SSkinHitRecord h;
    // From outside toward the axis: the near side, whose normal faces the ray.
    ASSERT_TRUE(p->CastRayOnSkin(Ray({5, 0, 7}, {-1, 0, 0}), v, h, 0.0f, nullptr));
    EXPECT_NEAR(v.m_vPosition.z, 7.0f, 1e-3f);
    EXPECT_GT(v.m_vPosition.x, 0.95f * r7);
    EXPECT_LE(v.m_vPosition.x, r7 + 1e-4f);
    EXPECT_GT(v.m_vNormal.x, 0.5f);
    // Pointing away, or passing beside the trunk: no hit.
    EXPECT_FALSE(p->CastRayOnSkin(Ray({5, 0, 7}, {1, 0, 0}), v, h, 0.0f, nullptr));
    EXPECT_FALSE(p->CastRayOnSkin(Ray({5, 3, 7}, {-1, 0, 0}), v, h, 0.0f, nullptr));
    // From the axis outward only the back side is met.
    EXPECT_FALSE(p->CastRayOnSkin(Ray({0, 0, 7}, {1, 0, 0}), v, h, 0.0f, nullptr));
    ASSERT_TRUE(p->IntersectSkin(Ray({0, 0, 7}, {1, 0, 0}), v, h));
    EXPECT_GT(v.m_vPosition.x, 0.95f * r7);
    EXPECT_NEAR(v.m_vPosition.z, 7.0f, 1e-3f);
    EXPECT_FALSE(p->IntersectSkin(Ray({5, 0, 7}, {1, 0, 0}), v, h));
}

TEST_F(BranchSurfaceQueryTest, HintWindowGivesTheSameHitAndFallsBackToTheWholeSkin)
{
    CBranchNode* p = BuiltTrunk();
    const SLumRay ray = Ray({5, 0, 13}, {-1, 0, 0});
    CSkinVertex whole, near;
    SSkinHitRecord h1, h2;
    ASSERT_TRUE(p->CastRayOnSkin(ray, whole, h1, 0.0f, nullptr));
    // A hint at the right height, and one far away whose window misses (the whole skin answers).
    for (float fLength : {13.0f, 1.0f})
    {
        std::array<int32_t, 3> hint = {1, 0, 0};
        std::memcpy(&hint[1], &fLength, sizeof(float));
        ASSERT_TRUE(p->CastRayOnSkin(ray, near, h2, 1.5f, &hint)) << fLength;
        EXPECT_NEAR((near.m_vPosition - whole.m_vPosition).Length(), 0.0f, 1e-5f) << fLength;
        EXPECT_FLOAT_EQ(near.m_afTexCoords[0], whole.m_afTexCoords[0]) << fLength;
    }
    // A hint index outside the spine is ignored.
    std::array<int32_t, 3> bad = {100000, 0, 0};
    EXPECT_TRUE(p->CastRayOnSkin(ray, near, h2, 1.5f, &bad));
    // No first range then: for a bad hint, no hint, or a search length of 0 or NaN.
    std::array<int32_t, 3> good = {1, 0, 0};
    const float fNaN = std::nanf("");
    for (auto [pHint, fSearch] : {std::pair{&bad, 1.5f}, {nullptr, 1.5f}, {&good, 0.0f}, {&good, fNaN}})
    {
        uint32_t uiFirst = 7, uiEnd = 7;
        p->FindRayRange(fSearch, pHint, uiFirst, uiEnd);
        EXPECT_EQ(uiFirst, 0u);
        EXPECT_EQ(uiEnd, 0u);
    }
    // No skin, no hit.
    CBranchNode* pEmpty = NewBranch();
    EXPECT_FALSE(pEmpty->CastRayOnSkin(ray, near, h2, 1.5f, nullptr));
    EXPECT_FALSE(pEmpty->IntersectSkin(ray, near, h2));
}

// The nearest front face by the plain one-triangle-at-a-time loop, then the skin's own walk
// from it: what CastRayOnSkin must answer over the index range [uiFirst, uiEnd).
bool ReferenceHit(const CNodeSkin& skin, const SLumRay& ray, uint32_t uiFirst, uint32_t uiEnd, CSkinVertex& out,
                  SSkinHitRecord& hit)
{
    const LumVector3 offset = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
    float fBest = FLT_MAX;
    uint32_t uiBest = 0xFFFFFFFFu;
    for (uint64_t j = uiFirst; j + 3 <= std::min(uiEnd, skin.m_uiNumIndices); j += 3)
    {
        const uint32_t i0 = skin.m_pIndices[j], i1 = skin.m_pIndices[j + 1], i2 = skin.m_pIndices[j + 2];
        if (i0 >= skin.m_uiNumVertices || i1 >= skin.m_uiNumVertices || i2 >= skin.m_uiNumVertices)
            continue;
        float t = 0.0f, u = 0.0f, v = 0.0f;
        if (IntersectRayTriangle(ray.m_vecOrigin, ray.m_vecDirection, skin.m_pVertices[i0].m_vPosition + offset,
                                 skin.m_pVertices[i1].m_vPosition + offset, skin.m_pVertices[i2].m_vPosition + offset,
                                 t, u, v) &&
            t >= 0.0f && t < fBest)
        {
            fBest = t;
            uiBest = uint32_t(j);
        }
    }
    float fDistance = 0.0f;
    return uiBest != 0xFFFFFFFFu && skin.WalkTriangles(ray, out, hit, fDistance, fBest * 1.0001f + 1e-6f, uiBest,
                                                       skin.m_bAnchorAdded, true, 1.0f);
}

// Rays from every side onto a trunk of 7-vertex rings (14 triangles a segment, so ranges end
// between groups of four), with the anchor added or not and with a bad index in the skin: the
// cast gives the reference hit word for word, through the hint window and over the whole skin.
TEST_F(BranchSurfaceQueryTest, CastsGiveThePlainLoopsHitWordForWord)
{
    CBranchNode* p = NewBranch();
    SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, 7);
    PlaceStraight(p, 20.0f, 1.0f);
    Build(p);
    CNodeSkin& skin = p->m_sLod0.m_cSkin;
    const SpineVertexList& spine = p->m_sLod0.m_vSpine;
    ASSERT_GT(skin.m_uiNumIndices, 3u * 40u);
    ASSERT_GT(spine.size(), 4u);
    ASSERT_GE(spine[2].m_nFirstTriangle, 0);
    ASSERT_NE(0, (spine[2].m_nFirstTriangle - spine[1].m_nFirstTriangle) / 3 % 4);
    int nHits = 0;
    const uint32_t uiLast = skin.m_uiNumIndices / 3 - 1;
    for (int nSetup = 0; nSetup < 5; ++nSetup)
    {
        if (nSetup == 1)
            skin.SetAnchor({0.25f, -0.5f, 1.0f}, true);
        if (nSetup == 2)
            skin.m_pIndices[3 * 30 + 1] = skin.m_uiNumVertices + 5;  // one triangle near the middle
        if (nSetup == 3)
        {
            // Bad indices in the first and the last group, one just past the vertices.
            skin.m_pIndices[3 * 1 + 2] = skin.m_uiNumVertices;
            skin.m_pIndices[3 * uiLast] = 0xFFFFFFFFu;
        }
        if (nSetup == 4)
            skin.m_pIndices[3 * 17] = 0x80000000u;
        const LumVector3 offset = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
        for (int i = 0; i < 120; ++i)
        {
            const float fAngle = float(i) * 0.37f, z = 0.5f + float(i % 40) * 0.48f;
            const LumVector3 toward{-std::cos(fAngle), -std::sin(fAngle), (i % 3 - 1) * 0.2f};
            const SLumRay ray = Ray(offset + LumVector3{0.0f, 0.0f, z} - toward * 4.0f, toward);
            CSkinVertex expected, actual;
            SSkinHitRecord expectedHit, actualHit;
            const bool bExpected = ReferenceHit(skin, ray, 0, skin.m_uiNumIndices, expected, expectedHit);
            ASSERT_EQ(bExpected, p->CastRayOnSkin(ray, actual, actualHit, 0.0f, nullptr)) << nSetup << " " << i;
            nHits += bExpected;
            if (bExpected)
            {
                EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof(CSkinVertex))) << nSetup << " " << i;
                EXPECT_EQ(0, std::memcmp(&expectedHit, &actualHit, sizeof(SSkinHitRecord))) << nSetup << " " << i;
            }
            // Through the hint window: its range is the segments within 1.5 of the hint's length.
            const float fLength = z;
            std::array<int32_t, 3> hint = {1, 0, 0};
            std::memcpy(&hint[1], &fLength, sizeof(float));
            size_t nFirst = spine.size(), nLast = 0;
            for (size_t k = 0; k + 1 < spine.size(); ++k)
                if (spine[k + 1].m_fLength >= fLength - 1.5f && spine[k].m_fLength <= fLength + 1.5f)
                {
                    nFirst = std::min(nFirst, k);
                    nLast = std::max(nLast, k + 1);
                }
            ASSERT_LT(nFirst, nLast);
            uint32_t uiFirst = 0, uiEnd = 0;
            p->FindRayRange(1.5f, &hint, uiFirst, uiEnd);
            EXPECT_EQ(uiFirst, uint32_t(spine[nFirst].m_nFirstTriangle)) << i;
            EXPECT_EQ(uiEnd, uint32_t(spine[nLast].m_nFirstTriangle)) << i;
            bool bWindow = ReferenceHit(skin, ray, uint32_t(spine[nFirst].m_nFirstTriangle),
                                        uint32_t(spine[nLast].m_nFirstTriangle), expected, expectedHit);
            if (!bWindow)
                bWindow = ReferenceHit(skin, ray, 0, skin.m_uiNumIndices, expected, expectedHit);
            ASSERT_EQ(bWindow, p->CastRayOnSkin(ray, actual, actualHit, 1.5f, &hint)) << nSetup << " " << i;
            if (bWindow)
            {
                EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof(CSkinVertex))) << nSetup << " " << i;
            }
            // The same window prepared once for many rays.
            CBranchNode::SPreparedRayRange prepared;
            p->PrepareRayRange(uiFirst, uiEnd, prepared);
            CSkinVertex fromPrepared;
            SSkinHitRecord preparedHit;
            ASSERT_EQ(bWindow, p->CastRayOnSkinPrepared(ray, fromPrepared, preparedHit, prepared)) << nSetup << " " << i;
            if (bWindow)
            {
                EXPECT_EQ(0, std::memcmp(&expected, &fromPrepared, sizeof(CSkinVertex))) << nSetup << " " << i;
                EXPECT_EQ(0, std::memcmp(&expectedHit, &preparedHit, sizeof(SSkinHitRecord))) << nSetup << " " << i;
            }
            // A point alone (its position and texture coordinates): the same bits.
            CSkinVertex point;
            SSkinHitRecord unread;
            ASSERT_EQ(bWindow, p->CastRayOnSkinPrepared(ray, point, unread, prepared, nullptr, true)) << nSetup << " " << i;
            if (bWindow)
            {
                EXPECT_EQ(0, std::memcmp(&expected.m_vPosition, &point.m_vPosition, sizeof(LumVector3))) << nSetup << " " << i;
                EXPECT_EQ(0, std::memcmp(expected.m_afTexCoords, point.m_afTexCoords, sizeof(point.m_afTexCoords)))
                    << nSetup << " " << i;
            }
            // The position alone from the prepared range's nearest triangle: the point's bits.
            const BranchRayGroups::SNearestHit best = BranchRayGroups::Nearest(
                prepared.m_vGroups.data(), prepared.m_vLanes.data(), prepared.m_vLanes.size(), ray.m_vecOrigin,
                ray.m_vecDirection, BranchRayGroups::BestPath());
            if (best.m_uiTriangle != 0xFFFFFFFFu)
            {
                const float afW[3] = {1.0f - best.m_fU - best.m_fV, best.m_fU, best.m_fV};
                const LumVector3 position = BranchRayGroups::BlendHitPosition(skin, best.m_uiTriangle, afW);
                EXPECT_EQ(0, std::memcmp(&point.m_vPosition, &position, sizeof(LumVector3))) << nSetup << " " << i;
            }
        }
    }
    EXPECT_GT(nHits, 200);
}

// The prepared range's layout against the range's triangles taken one by one: each triangle
// with its three indices below the vertex count a lane, in index order, its corner 0 and edges
// from the corners plus the anchor; the last group's padding lanes NaN. Ranges that hold whole
// group pairs and a tail, start off a group's bounds, and hold a bad index in either group of
// a pair or in the tail.
TEST_F(BranchSurfaceQueryTest, PreparedRangeLaysOutTheGoodTrianglesInOrder)
{
    struct SCase
    {
        uint32_t uiFirstTriangle, uiTriangles;
        int nBadTriangle;  // the triangle (from the range's first) given a bad index, or -1
        bool bAnchor;
    };
    const SCase aCases[] = {{0, 16, -1, false}, {3, 29, -1, true}, {1, 27, 2, false},  {0, 40, 5, false},
                            {2, 40, 13, true},  {0, 19, 17, false}, {5, 8, -1, false}, {4, 7, 0, true}};
    for (const SCase& c : aCases)
    {
        CBranchNode* p = NewBranch();
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, 7);
        PlaceStraight(p, 20.0f, 1.0f);
        Build(p);
        CNodeSkin& skin = p->m_sLod0.m_cSkin;
        const uint32_t uiFirst = 3 * c.uiFirstTriangle, uiEnd = uiFirst + 3 * c.uiTriangles;
        ASSERT_LE(uiEnd, skin.m_uiNumIndices);
        if (c.bAnchor)
            skin.SetAnchor({0.25f, -0.5f, 1.0f}, true);
        if (c.nBadTriangle >= 0)
            skin.m_pIndices[uiFirst + 3 * uint32_t(c.nBadTriangle) + 1] = skin.m_uiNumVertices;
        CBranchNode::SPreparedRayRange range;
        p->PrepareRayRange(uiFirst, uiEnd, range);
        const LumVector3 offset = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
        std::vector<uint32_t> vExpectedLanes;
        for (uint32_t j = uiFirst; j < uiEnd; j += 3)
            if (std::max({skin.m_pIndices[j], skin.m_pIndices[j + 1], skin.m_pIndices[j + 2]}) < skin.m_uiNumVertices)
                vExpectedLanes.push_back(j);
        const size_t nGroups = (vExpectedLanes.size() + 3) / 4;
        vExpectedLanes.resize(4 * nGroups, 0xFFFFFFFFu);
        const std::string what = std::to_string(c.uiFirstTriangle) + " + " + std::to_string(c.uiTriangles);
        ASSERT_EQ(vExpectedLanes, range.m_vLanes) << what;
        ASSERT_GE(range.m_vGroups.size(), 72 * ((nGroups + 1) / 2)) << what;
        for (size_t nLane = 0; nLane < vExpectedLanes.size(); ++nLane)
        {
            // Row r of lane k of group g at 72 (g / 2) + 8 r + 4 (g % 2) + k.
            const size_t g = nLane / 4, k = nLane % 4;
            const float* pRows = range.m_vGroups.data() + 72 * (g / 2) + 4 * (g % 2) + k;
            const uint32_t j = vExpectedLanes[nLane];
            float afExpected[9];
            if (j != 0xFFFFFFFFu)
            {
                LumVector3 corner[3];
                for (int n = 0; n < 3; ++n)
                    corner[n] = skin.m_pVertices[skin.m_pIndices[j + n]].m_vPosition + offset;
                const LumVector3 rows[3] = {corner[0], corner[1] - corner[0], corner[2] - corner[0]};
                for (int r = 0; r < 9; ++r)
                    afExpected[r] = rows[r / 3][r % 3];
            }
            for (int r = 0; r < 9; ++r)
            {
                const float fActual = pRows[8 * r];
                if (j == 0xFFFFFFFFu)
                    EXPECT_TRUE(std::isnan(fActual)) << what << ", padding lane " << nLane << ", row " << r;
                else
                    EXPECT_EQ(0, std::memcmp(&afExpected[r], &fActual, sizeof(float)))
                        << what << ", lane " << nLane << ", row " << r;
            }
        }
    }
}

// A child's attachment in two parts (the spine blended at four positions at once, then the
// rest) answers as the one-call attachment, bit for bit, on a bent and twisted spine, on a
// straight one whose vertices share a skewed frame (its blends take one frame's answer), at the
// ends, between and beyond them, and on a branch that has no placed spine; one call over three
// groups gives each group's blends.
TEST_F(BranchSurfaceQueryTest, BlendedAttachPointsAnswerAsTheOneCall)
{
    CBranchNode* p = NewBranch();
    PlaceStraight(p, 12.0f, 0.8f, 17);
    for (size_t i = 0; i < p->m_vSpineSamples.size(); ++i)
    {
        SBranchSpineSample& v = p->m_vSpineSamples[i];
        const float f = static_cast<float>(i);
        v.m_matFrame.RotateZ(17.0f * f);
        v.m_matFrame.RotateX(2.5f * f);
        v.m_vecPosition = v.m_vecPosition + LumVector3{0.02f * f * f, -0.01f * f * f, 0.0f};
    }
    Build(p);
    const float afPositions[] = {-0.1f, 0.0f, 1e-8f, 0.13f, 0.31f, 0.5f, 0.77f, 0.999f, 1.0f, 1.2f, std::nanf("")};
    const size_t nCount = sizeof(afPositions) / sizeof(afPositions[0]);
    CBranchNode* pStraight = SkewedStraightBranch();
    CBranchNode* pUnplaced = NewBranch();
    for (CBranchNode* pNode : {p, pStraight, pUnplaced})
    {
        // Every group blended in one call gives the group's own answers.
        CBranchNode::SAttachBlend aAll[12];
        float afAll[12];
        for (size_t j = 0; j < 12; ++j)
            afAll[j] = afPositions[std::min(j, nCount - 1)];
        pNode->BlendAttachPoints4(afAll, aAll, 0, 12);
        for (size_t k = 0; k < nCount; k += 4)
        {
            float afFour[4];
            for (size_t j = 0; j < 4; ++j)
                afFour[j] = afPositions[std::min(k + j, nCount - 1)];
            CBranchNode::SAttachBlend aBlend[4];
            pNode->BlendAttachPoints4(afFour, aBlend);
            for (size_t j = 0; j < 4; ++j)
            {
                const CBranchNode::SAttachBlend& one = aBlend[j];
                const CBranchNode::SAttachBlend& all = aAll[k + j];
                ASSERT_EQ(one.bFound, all.bFound) << afFour[j];
                if (!one.bFound)
                    continue;
                EXPECT_EQ(one.a, all.a);
                EXPECT_EQ(one.b, all.b);
                EXPECT_EQ(std::memcmp(&one.f, &all.f, sizeof(float)), 0) << afFour[j];
                EXPECT_EQ(std::memcmp(&one.vecPoint, &all.vecPoint, sizeof(LumVector3)), 0) << afFour[j];
                EXPECT_EQ(std::memcmp(&one.matFrame, &all.matFrame, sizeof(LumMatrix3)), 0) << afFour[j];
            }
            for (size_t j = 0; j < 4; ++j)
            {
                const float fAngle = 0.1f * static_cast<float>(k + j) - 0.3f;
                LumVector3 P1, P2;
                LumMatrix3 F1, F2, A1, A2;
                float t1 = 0.0f, t2 = 0.0f, r1 = 0.0f, r2 = 0.0f;
                const bool b1 = pNode->FindAttachPoint(afFour[j], fAngle, -1, P1, F1, A1, t1, r1, nullptr, 0,
                                                       nullptr, false);
                const bool b2 = pNode->FindAttachPointFromBlend(aBlend[j], fAngle, P2, F2, A2, t2, r2, nullptr);
                ASSERT_EQ(b1, b2) << afFour[j];
                EXPECT_EQ(b1, pNode != pUnplaced && afFour[j] <= 1.0f) << afFour[j];
                if (!b1)
                    continue;
                EXPECT_EQ(std::memcmp(&P1, &P2, sizeof(P1)), 0) << afFour[j];
                EXPECT_EQ(std::memcmp(&F1, &F2, sizeof(F1)), 0) << afFour[j];
                EXPECT_EQ(std::memcmp(&A1, &A2, sizeof(A1)), 0) << afFour[j];
                EXPECT_EQ(std::memcmp(&t1, &t2, sizeof(t1)), 0) << afFour[j];
                EXPECT_EQ(std::memcmp(&r1, &r2, sizeof(r1)), 0) << afFour[j];
            }
        }
    }
}

// Blends on a segment whose two frames have the same bits take an earlier blend's answer
// without their own frame's blend; each answers as it does in a call of its own (with the
// same first vertex to search from): a frame's -0 word blended with fractions of either sign
// (negative ones at positions below vertex s - 1, which the search from s does not test), a
// fraction that overflows on a segment of subnormal length, frames that differ in their last
// word alone, positions over many segments, a falling parameter and equal parameters.
TEST_F(BranchSurfaceQueryTest, BlendsOnSegmentsOfOneFrameAnswerAsAloneWithTheirFractionsSign)
{
    constexpr size_t s = 5;  // the first vertex the searches test
    struct SCase
    {
        const char* pszName;
        std::function<void(SpineVertexList&)> edit;
        std::vector<float> vPositions;
        size_t nSearchFrom;
        bool bOfSegment;  // the positions as fractions of the segment from vertex s - 1 to s
    };
    const SCase cases[] = {
        {"fractions of both signs",
         [](SpineVertexList& v) {
             // Orthonormal rows, whose -0 or +0 the orthonormalisation keeps.
             const float afFrame[9] = {1, 0, 0, 0, 1, 0, 0, -0.0f, 1};
             for (SSpineVertex& x : v)
                 x.m_matFrame = LumMatrix3::FromArray(afFrame);
         },
         {0.3f, -0.4f, 0.7f, -1.2f, 0.5f, -0.2f},
         s,
         true},
        {"an overflowing fraction",
         [](SpineVertexList& v) {
             v[s - 1].m_fParameter = 0.0f;
             v[s].m_fParameter = 1e-40f;
         },
         {-1e-41f, -0.5f, -2e-41f},
         s,
         false},
        {"frames that differ in the last word",
         [](SpineVertexList& v) { v[s].m_matFrame.m_af[8] = 1.3f; },
         {0.3f, 0.5f, 0.7f, 0.9f},
         s,
         true},
        {"many segments", [](SpineVertexList&) {}, {0.5f, 0.52f, 0.1f, 0.11f, 0.9f, 0.5f, 0.51f, 0.0f, 1.0f}, 0, false},
        // The search from 0 stops at vertex 2 for the positions below its parameter, though
        // the segment from s - 1 to s holds them too.
        {"a parameter before the segment within it",
         [](SpineVertexList& v) { v[2].m_fParameter = 0.5f * (v[s - 1].m_fParameter + v[s].m_fParameter); },
         {0.8f, 0.3f, 0.9f, 0.2f, 0.6f},
         0,
         true},
        // Every position found at vertex s: fraction 1, however far below.
        {"a segment of equal parameters", [](SpineVertexList& v) { v[s - 1].m_fParameter = v[s].m_fParameter; },
         {-0.5f, 0.0f, -0.25f},
         s,
         false},
    };
    for (const SCase& c : cases)
    {
        CBranchNode* p = SkewedStraightBranch();
        ASSERT_GT(p->m_sLod0.m_vSpine.size(), s + 2);
        SpineVertexList& v = p->m_sLod0.m_vSpine;
        c.edit(v);
        std::vector<float> vPositions = c.vPositions;
        if (c.bOfSegment)
            for (float& x : vPositions)
                x = v[s - 1].m_fParameter + x * (v[s].m_fParameter - v[s - 1].m_fParameter);
        const size_t n = vPositions.size();
        std::vector<CBranchNode::SAttachBlend> vAll(n);
        p->BlendAttachPoints4(vPositions.data(), vAll.data(), c.nSearchFrom, n);
        for (size_t k = 0; k < n; ++k)
        {
            CBranchNode::SAttachBlend alone;
            p->BlendAttachPoints4(&vPositions[k], &alone, c.nSearchFrom, 1);
            const CBranchNode::SAttachBlend& all = vAll[k];
            ASSERT_TRUE(alone.bFound) << c.pszName << ", " << k;
            ASSERT_EQ(all.bFound, alone.bFound) << c.pszName << ", " << k;
            EXPECT_EQ(all.a, alone.a) << c.pszName << ", " << k;
            EXPECT_EQ(all.b, alone.b) << c.pszName << ", " << k;
            EXPECT_EQ(std::memcmp(&all.f, &alone.f, sizeof(float)), 0) << c.pszName << ", " << k;
            EXPECT_EQ(std::memcmp(&all.vecPoint, &alone.vecPoint, sizeof(LumVector3)), 0) << c.pszName << ", " << k;
            EXPECT_EQ(std::memcmp(&all.matFrame, &alone.matFrame, sizeof(LumMatrix3)), 0) << c.pszName << ", " << k;
        }
    }
}

// An attach blend's frame is the blend of its segment's frames orthonormalised, whatever the
// thread blended before: positions on a bent spine and on a straight one whose vertices share a
// skewed frame, taken in turn and again (the last frame's answer is kept and reused).
TEST_F(BranchSurfaceQueryTest, AttachBlendFramesDoNotDependOnTheBlendsBefore)
{
    CBranchNode* pBent = BuiltBentBranch();
    CBranchNode* pStraight = SkewedStraightBranch();
    const std::pair<CBranchNode*, float> aCases[] = {
        {pBent, 0.3f},     {pBent, 0.3f},      {pStraight, 0.3f}, {pStraight, 0.71f}, {pBent, 0.3f},
        {pBent, 0.31f},    {pStraight, 0.0f},  {pBent, 1.0f},     {pStraight, 1.0f},  {pBent, 0.31f},
    };
    for (const auto& [pNode, fPosition] : aCases)
    {
        for (bool bFour : {false, true})
        {
            CBranchNode::SAttachBlend blend;
            if (bFour)
            {
                CBranchNode::SAttachBlend aBlend[4];
                const float afFour[4] = {fPosition, fPosition, fPosition, fPosition};
                pNode->BlendAttachPoints4(afFour, aBlend);
                blend = aBlend[3];
            }
            else
                pNode->BlendAttachPoint(fPosition, blend);
            ASSERT_TRUE(blend.bFound) << fPosition;
            const SpineVertexList& v = pNode->m_sLod0.m_vSpine;
            LumMatrix3 expected;
            for (int i = 0; i < 9; ++i)
            {
                const float x = v[blend.a].m_matFrame.m_af[i];
                expected.m_af[i] = x + (v[blend.b].m_matFrame.m_af[i] - x) * blend.f;
            }
            expected.Orthonormalize();
            EXPECT_EQ(std::memcmp(&blend.matFrame, &expected, sizeof(LumMatrix3)), 0)
                << (pNode == pBent ? "bent " : "straight ") << fPosition << (bFour ? " four" : " one");
        }
    }
}

// The weld's shortcut for a ring point (the point and row 1 of the turned frame alone) gives
// the bits of the full attachment without masks: blended frames of a bent spine and frames with
// signed zeros, infinities, NaN and overflowing products, each at zero, signed-zero, tiny, plain,
// huge, infinite and NaN angles.
TEST_F(BranchSurfaceQueryTest, OutwardRowAnswersAsTheTurnedFrame)
{
    CBranchNode* p = BuiltBentBranch();
    const float fInf = std::numeric_limits<float>::infinity(), fNaN = std::nanf("");
    std::vector<CBranchNode::SAttachBlend> vBlends;
    for (float fPosition : {0.0f, 0.21f, 0.5f, 0.87f, 1.0f})
    {
        CBranchNode::SAttachBlend blend;
        p->BlendAttachPoint(fPosition, blend);
        ASSERT_TRUE(blend.bFound) << fPosition;
        vBlends.push_back(blend);
    }
    const float aafFrames[][9] = {
        {1.0f, -0.0f, 0.0f, -0.0f, 1.0f, -0.0f, 0.0f, -0.0f, 1.0f},
        {-0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f},
        {fInf, 0.0f, 1.0f, -fInf, 2.0f, 0.0f, 0.0f, fNaN, -1.0f},
        {3e38f, -3e38f, 1.0f, 3e38f, 3e38f, -0.0f, 1e-40f, -1e-40f, 0.0f},
        {fNaN, 1.0f, 0.0f, -fNaN, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const float(&afFrame)[9] : aafFrames)
    {
        CBranchNode::SAttachBlend blend = vBlends[1];
        blend.matFrame = LumMatrix3::FromArray(afFrame);
        vBlends.push_back(blend);
    }
    const float afAngles[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 0.25f, -0.3f, 0.5f, 1.0f, 123.456f, 1e7f, fInf, fNaN};
    for (size_t nBlend = 0; nBlend < vBlends.size(); ++nBlend)
        for (float fAngle : afAngles)
        {
            LumVector3 P1, P2, row;
            LumMatrix3 F1, A1;
            float t1 = 0.0f, r1 = 0.0f;
            ASSERT_TRUE(p->FindAttachPointFromBlend(vBlends[nBlend], fAngle, P1, F1, A1, t1, r1, nullptr));
            ASSERT_TRUE(p->AttachRowFromBlend(vBlends[nBlend], fAngle, P2, row));
            const LumVector3 expected = F1.GetRow(1);
            EXPECT_EQ(std::memcmp(&P1, &P2, sizeof(P1)), 0) << nBlend << " " << fAngle;
            EXPECT_EQ(std::memcmp(&expected, &row, sizeof(row)), 0) << nBlend << " " << fAngle;
        }
    CBranchNode::SAttachBlend missed;
    LumVector3 P, row;
    EXPECT_FALSE(p->AttachRowFromBlend(missed, 0.25f, P, row));
}

// With a node's kept attach turn installed (as its placement does), the attach frame is the turn
// made anew: each case twice in a row (the second from the kept turn), each after one whose
// frame or angle differs in a single word (the angle, the frame's first, middle and last words).
TEST_F(BranchSurfaceQueryTest, KeptAttachTurnAnswersAsTheTurnMadeAnew)
{
    CBranchNode* p = BuiltBentBranch();
    CBranchNode::SAttachBlend blend;
    p->BlendAttachPoint(0.21f, blend);
    ASSERT_TRUE(blend.bFound);
    struct SCase
    {
        int nWord;  // the frame word set to fWord, -1 none
        float fWord;
        float fAngle;
    };
    const SCase aCases[] = {
        {-1, 0.0f, 0.25f}, {-1, 0.0f, -0.3f}, {0, 0.5f, -0.3f}, {4, 2.0f, -0.3f}, {8, 1.0f, -0.3f},
        {8, std::nanf(""), -0.3f}, {8, std::nanf(""), 0.3f},
    };
    CBranchNode::SKeptAttachTurn kept;
    CBranchNode::SAttachBlend turned = blend;
    for (const SCase& c : aCases)
    {
        if (c.nWord >= 0)
            turned.matFrame.m_af[c.nWord] = c.fWord;
        LumVector3 P;
        LumMatrix3 expected, A;
        float t = 0.0f, r = 0.0f;
        ASSERT_EQ(CBranchNode::KeptAttachTurn(), nullptr);
        ASSERT_TRUE(p->FindAttachPointFromBlend(turned, c.fAngle, P, expected, A, t, r, nullptr));
        for (int nTimes = 0; nTimes < 2; ++nTimes)
        {
            LumMatrix3 F;
            bool bFound = false;
            {
                CBranchNode::CKeptAttachTurnScope scope(kept);
                {
                    // A placement nested in this one (another node's) gives the record back.
                    CBranchNode::SKeptAttachTurn inner;
                    CBranchNode::CKeptAttachTurnScope nested(inner);
                }
                ASSERT_EQ(CBranchNode::KeptAttachTurn(), &kept);
                bFound = p->FindAttachPointFromBlend(turned, c.fAngle, P, F, A, t, r, nullptr);
            }
            ASSERT_EQ(CBranchNode::KeptAttachTurn(), nullptr);
            ASSERT_TRUE(bFound);
            EXPECT_TRUE(kept.bKept);
            EXPECT_EQ(std::memcmp(&F, &expected, sizeof F), 0) << c.nWord << " " << c.fAngle << " " << nTimes;
        }
    }
}

TEST_F(BranchSurfaceQueryTest, SpineOnlyBranchAnswersWithItsParentsSurface)
{
    CBranchNode* pParent = BuiltTrunk();
    CBranchNode* pChild = NewBranch();
    pParent->AddChild(pChild, true);
    EXPECT_EQ(pChild->GetSurfaceNode(), pChild);
    SetInt(pChild, SKIN_TYPE, CBranchNode::SKIN_SPINE_ONLY);
    EXPECT_EQ(pChild->GetSurfaceNode(), pParent);
    pParent->RemoveChild(pChild, true);
    EXPECT_EQ(pChild->GetSurfaceNode(), nullptr);
}

TEST_F(BranchSurfaceQueryTest, MaskTypesAndExclusion)
{
    CBranchNode* p = BuiltTrunk();
    // The texture coordinates under a point on the axis at height 7, seen along -Y of the frame.
    LumMatrix3 frame;  // identity: the Y row points along +Y, away from the axis
    const LumVector3 onAxis{0.0f, 0.0f, 7.0f};
    CSkinVertex v;
    SSkinHitRecord h;
    ASSERT_TRUE(p->CastRayOnSkin(Ray({0, 200, 7}, {0, -1, 0}), v, h, 0.0f, nullptr));
    const float u = v.m_afTexCoords[0], w = v.m_afTexCoords[1];
    p->SetBoundingBox(LumBoundingBox({-1, -1, 0}, {1, 1, 20}));

    struct Case
    {
        const char* name;
        int nType;
        float fMinU, fMaxU, fMinV, fMaxV;
        float fMinElevation, fMaxElevation, fMaxSlope;
        bool bExclusive;
        LumVector3 point;
        bool bExpected;
    };
    const float e = 0.01f;
    const Case cases[] = {
        {"uv inside", 1, u - e, u + e, w - e, w + e, 0, 1, 1, false, onAxis, true},
        {"uv below u", 1, u + e, u + 2 * e, w - e, w + e, 0, 1, 1, false, onAxis, false},
        {"uv above v", 1, u - e, u + e, w - 2 * e, w - e, 0, 1, 1, false, onAxis, false},
        {"uv outside, exclusive", 1, u + e, u + 2 * e, w - e, w + e, 0, 1, 1, true, onAxis, true},
        {"uv miss rejects", 1, -1e9f, 1e9f, -1e9f, 1e9f, 0, 1, 1, false, {0, 0, 500}, false},
        {"uv miss, exclusive accepts", 1, -1e9f, 1e9f, -1e9f, 1e9f, 0, 1, 1, true, {0, 0, 500}, true},
        {"elevation inside band", 0, 0, 1, 0, 1, 0.3f, 0.4f, 1, false, onAxis, true},
        {"elevation band reversed", 0, 0, 1, 0, 1, 0.4f, 0.3f, 1, false, onAxis, true},
        {"elevation above band", 0, 0, 1, 0, 1, 0.1f, 0.2f, 1, false, onAxis, false},
        {"slope too steep", 0, 0, 1, 0, 1, 0.0f, 1.0f, 0.5f, false, onAxis, false},
        {"unknown type rejects", 7, 0, 1, 0, 1, 0, 1, 1, false, onAxis, false},
        {"unknown type, exclusive accepts", 7, 0, 1, 0, 1, 0, 1, 1, true, onAxis, true},
    };
    for (const Case& c : cases)
    {
        SMaskAsset mask;
        mask.m_nType = c.nType;
        mask.m_fMinU = c.fMinU;
        mask.m_fMaxU = c.fMaxU;
        mask.m_fMinV = c.fMinV;
        mask.m_fMaxV = c.fMaxV;
        mask.m_fMinElevation = c.fMinElevation;
        mask.m_fMaxElevation = c.fMaxElevation;
        mask.m_fMaxSlope = c.fMaxSlope;
        mask.m_bExclusive = c.bExclusive;
        EXPECT_EQ(p->PassesMask(c.point, frame, mask), c.bExpected) << c.name;
    }
}

}  // namespace
