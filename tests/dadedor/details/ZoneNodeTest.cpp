// The zone node without a model: disc segments, distance and orientation, the count scale, the
// LOD choice and file skin counts, disc and mesh attach points, weighing and dropping, masks and
// their pre-filter codes (beside the node core's own mask test), sinks and adhesion.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaskAsset.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/ZoneNode.h"
#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/TestFixtures.h"

using namespace ZoneValue;

namespace {

class ZoneNodeTest : public SylvaTest
{
};

// A zone with its template's defaults, placed at the origin with the identity frame.
std::unique_ptr<CZoneNode> MakeZone()
{
    auto pZone = std::make_unique<CZoneNode>();
    pZone->RegisterProperties();
    const PropertyRecordTable& records = pZone->GetPropertyRecords();
    for (int i = 0; i < ZoneValue::COUNT; ++i)
        pZone->m_aValues[i].m_uiValue = records[static_cast<size_t>(i)].m_defaultValue.m_uiBits;
    pZone->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
    return pZone;
}

void SetFloat(CZoneNode& zone, int i, float f) { zone.m_aValues[i].SetRawFloat(f); }
void SetBool(CZoneNode& zone, int i, bool b) { zone.m_aValues[i].SetRawInt(b ? 1 : 0); }

// An n x n grid of squares of the side in x-y, heights from the function, every vertex with the
// normal; bFlip reverses the winding. Three equal rows unless nRows says fewer.
SMeshAsset GridMesh(int n, float fSide, const std::function<float(float, float)>& height, LumVector3 normal,
                    bool bFlip = false, int nRows = 3)
{
    SMeshAsset mesh;
    mesh.m_vLods.resize(static_cast<size_t>(nRows));
    for (SMeshLod& lod : mesh.m_vLods)
    {
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
            {
                SMeshVertex v;
                v.m_afPosition[0] = fSide * (static_cast<float>(i) / n - 0.5f);
                v.m_afPosition[1] = fSide * (static_cast<float>(j) / n - 0.5f);
                v.m_afPosition[2] = height(v.m_afPosition[0], v.m_afPosition[1]);
                v.m_afNormal[0] = normal.x;
                v.m_afNormal[1] = normal.y;
                v.m_afNormal[2] = normal.z;
                v.m_afTexcoord[0] = static_cast<float>(i) / n;
                v.m_afTexcoord[1] = static_cast<float>(j) / n;
                lod.m_vVertices.push_back(v);
            }
        for (uint32_t j = 0; j < static_cast<uint32_t>(n); ++j)
            for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i)
            {
                const uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
                if (bFlip)
                    lod.m_vIndices.insert(lod.m_vIndices.end(), {a, c, b, a, d, c});
                else
                    lod.m_vIndices.insert(lod.m_vIndices.end(), {a, b, c, a, c, d});
            }
    }
    return mesh;
}

float Flat(float, float) { return 0.0f; }

bool Finite(const LumMatrix3& m)
{
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

void ExpectNear(const LumVector3& a, const LumVector3& b, float e, const char* pszWhat)
{
    EXPECT_NEAR(a.x, b.x, e) << pszWhat;
    EXPECT_NEAR(a.y, b.y, e) << pszWhat;
    EXPECT_NEAR(a.z, b.z, e) << pszWhat;
}

}  // namespace

// The disc has 32 + 10 r segments, at least 256, and never more than the cap, also for a
// radius beyond the integer range or NaN; the outline and fan have the counts that follow.
TEST_F(ZoneNodeTest, DiscSegmentsAreBoundedBelowAndAbove)
{
    const struct
    {
        float fRadius;
        int nSegments;
    } cases[] = {{1.0f, 256},          {22.4f, 256},     {30.0f, 332}, {406.0f, 4092},
                 {406.5f, CZoneNode::kMaxDiscSegments}, {1e30f, CZoneNode::kMaxDiscSegments},
                 {std::numeric_limits<float>::quiet_NaN(), 256}, {-5.0f, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(CZoneNode::DiscSegmentCount(c.fRadius), c.nSegments) << c.fRadius;

    auto pZone = MakeZone();
    pZone->m_fRadius = 30.0f;
    pZone->BuildDisc();
    EXPECT_EQ(pZone->m_cDiscOutline.m_uiNumVertices, 334u);
    EXPECT_EQ(pZone->m_cDiscOutline.m_uiNumIndices, 666u);
    EXPECT_EQ(pZone->m_cDiscFill.m_uiNumVertices, 333u);
    EXPECT_EQ(pZone->m_cDiscFill.m_uiNumIndices, 993u);
    ExpectNear(pZone->m_cDiscOutline.m_pVertices[0].m_vPosition, {30.0f, 0.0f, 0.0f}, 1e-4f, "rim on X");
    // The last line runs from the centre to the rim point on X.
    EXPECT_EQ(pZone->m_cDiscOutline.m_pIndices[664], 333u);
    EXPECT_EQ(pZone->m_cDiscOutline.m_pIndices[665], 0u);
}

// d = distance^exponent (largest - smallest) + smallest; a smallest above the largest wins, and
// 0 to a negative power takes the largest distance instead of an infinite one.
TEST_F(ZoneNodeTest, DistanceFollowsTheCurveOfItsBounds)
{
    const struct
    {
        float fLargest, fSmallest, fDistance, fExponent, fExpected;
    } cases[] = {
        {10, 2, 0, 1, 2}, {10, 2, 1, 1, 10}, {10, 2, 0.5f, 2, 4}, {10, 12, 0.5f, 1, 12}, {10, 2, 0, -1, 10},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CZoneNode::ZoneDistance(c.fLargest, c.fSmallest, c.fDistance, c.fExponent), c.fExpected)
            << c.fDistance << "^" << c.fExponent;

    // The parent's radius adds radius / 0.85; none (-1) adds nothing.
    for (float fParentRadius : {-1.0f, 0.85f})
    {
        auto pZone = MakeZone();
        SetFloat(*pZone, DISTANCE, 0.0f);
        pZone->m_fParentRadius = fParentRadius;
        pZone->PlaceOnParent();
        EXPECT_NEAR(pZone->m_fDistance, fParentRadius < 0.0f ? 0.0f : 1.0f, 1e-5f);
    }
}

// Orientation: the default up rotation turns the parent's frame by -90 degrees about Z; hang 1
// puts the normal on world up, also for a zone that faces straight down (no NaN frame).
TEST_F(ZoneNodeTest, OrientationTurnsTowardUpWithoutNaN)
{
    struct SCase
    {
        const char* pszName;
        LumMatrix3 parent;
        float fHang;
        LumVector3 expectedZ;
        LumVector3 expectedX;
    };
    LumMatrix3 down;
    down.RotateX(180.0f);
    LumMatrix3 side;
    side.RotateX(90.0f);
    const SCase cases[] = {
        {"defaults", LumMatrix3(), 0.0f, {0, 0, 1}, {0, -1, 0}},
        {"facing down, hang 1", down, 1.0f, {0, 0, 1}, {0, -1, 0}},
        {"facing sideways, hang 1", side, 1.0f, {0, 0, 1}, {0, -1, 0}},
    };
    for (const SCase& c : cases)
    {
        auto pZone = MakeZone();
        pZone->m_matFrame = c.parent;
        SetFloat(*pZone, HANG, c.fHang);
        pZone->PlaceOnParent();
        EXPECT_TRUE(Finite(pZone->GetFrame())) << c.pszName;
        ExpectNear(pZone->GetFrame().GetRow(2), c.expectedZ, 1e-4f, c.pszName);
        if (c.fHang == 0.0f)
            ExpectNear(pZone->GetFrame().GetRow(0), c.expectedX, 1e-4f, c.pszName);
    }
    // The turn toward up itself: about the frame's X axis when Z is exactly -up.
    LumMatrix3 frame = down;
    CZoneNode::TurnTowardUp(frame, 90.0f);
    EXPECT_TRUE(Finite(frame));
    EXPECT_NEAR(std::fabs(frame.GetRow(2).z), 0.0f, 1e-5f);
}

// The count scale |max(M, m) - m| + 1 is held below its cap and the scaled count below its own,
// so an unbounded "Placement:Max distance" cannot multiply the children without bound.
TEST_F(ZoneNodeTest, CountScaleAndScaledCountAreCapped)
{
    const struct
    {
        float fMax, fMin, fScale;
    } scales[] = {{0, 0, 1}, {5, 2, 4}, {2, 5, 1}, {1e30f, 0, CZoneNode::kMaxCountScale},
                  {std::numeric_limits<float>::infinity(), 0, CZoneNode::kMaxCountScale}};
    for (const auto& c : scales)
        EXPECT_FLOAT_EQ(CZoneNode::CountScale(c.fMax, c.fMin), c.fScale) << c.fMax << " " << c.fMin;
    const struct
    {
        int nCount;
        float fScale;
        int nExpected;
    } counts[] = {{10, 4, 40},
                  {INT_MAX, 1000, CZoneNode::kMaxScaledCount},
                  {3, 1e30f, 3000},
                  {5, std::numeric_limits<float>::quiet_NaN(), 0},
                  {-2, 4, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(CZoneNode::ScaledChildCount(c.nCount, c.fScale), c.nExpected) << c.nCount << " x " << c.fScale;
}

// The LOD curve value picks the row, clamped to the rows the mesh has and stepping down past
// rows without vertices; a negative value and a mesh without rows give an empty skin.
TEST_F(ZoneNodeTest, LodChoiceStaysWithinTheMeshRows)
{
    const SMeshAsset full = GridMesh(1, 1.0f, Flat, {0, 0, 1});
    SMeshAsset noTwo = full;
    noTwo.m_vLods[2].m_vVertices.clear();
    const SMeshAsset oneRow = GridMesh(1, 1.0f, Flat, {0, 0, 1}, false, 1);
    const SMeshAsset twoRows = GridMesh(1, 1.0f, Flat, {0, 0, 1}, false, 2);
    SMeshAsset noRows;
    noRows.m_vLods.clear();
    const struct
    {
        float w;
        const SMeshAsset* pMesh;
        int nLod;
    } cases[] = {{1.0f, &full, 0},   {0.75f, &full, 1},   {0.5f, &full, 1},   {0.25f, &full, 2},
                 {0.0f, &full, 2},   {0.0f, &noTwo, 1},   {0.0f, &oneRow, 0}, {0.0f, &twoRows, 1},
                 {-0.5f, &full, -1}, {1.0f, &noRows, -1}, {1.0f, nullptr, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CZoneNode::ChooseMeshLod(c.w, c.pMesh), c.nLod) << c.w;

    // A one-row mesh builds from its only row; a mesh without rows leaves one empty skin.
    auto pZone = MakeZone();
    pZone->BuildZoneMesh(&oneRow, false);
    ASSERT_EQ(pZone->m_vZoneSkins.size(), 1u);
    EXPECT_EQ(pZone->m_vZoneSkins[0].m_uiNumVertices, 4u);
    pZone->BuildZoneMesh(&noRows, false);
    ASSERT_EQ(pZone->m_vZoneSkins.size(), 1u);
    EXPECT_EQ(pZone->m_vZoneSkins[0].m_uiNumVertices, 0u);
    EXPECT_TRUE(pZone->m_vCandidates.empty());
}

// A file's "LODs" "Count" is believed only as far as "LOD" children fill it: 2^31 - 1 without
// children gives one skin, a negative count one, two children and a count of 2 three.
TEST_F(ZoneNodeTest, FileSkinCountIsBoundedByTheLodsPresent)
{
    const struct
    {
        int nCount, nChildren, nSkins;
    } cases[] = {{2, 2, 3}, {INT_MAX, 0, 1}, {INT_MAX, 2, 3}, {INT_MAX, 500, CZoneNode::kMaxFileSkins}, {-5, 2, 1},
                 {1, 2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(CZoneNode::FileSkinCount(c.nCount, c.nChildren), c.nSkins) << c.nCount << " " << c.nChildren;

    const struct
    {
        const char* pszXml;
        size_t nSkins;
    } files[] = {
        {"<Node><LODs Count=\"2147483647\"/></Node>", 1},
        {"<Node><LODs Count=\"-3\"><LOD Level=\"1\"/></LODs></Node>", 1},
        {"<Node><LODs Count=\"2\"><LOD Level=\"1\"/><LOD Level=\"7\"/><Other/></LODs></Node>", 3},
    };
    for (const auto& f : files)
    {
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(f.pszXml));
        xml.GoToTop();
        CZoneNode zone;
        zone.LoadXml(xml);
        EXPECT_EQ(zone.m_vZoneSkins.size(), f.nSkins) << f.pszXml;
    }
}

// Disc children: position 0 at the centre, 1 on the rim on X, a quarter turn toward Y; fan out
// turns the frame 90 degrees further; the zone's radius scales the distance.
TEST_F(ZoneNodeTest, DiscAttachPointsArePolar)
{
    const struct
    {
        float a, b;
        bool bFan;
        LumVector3 position;
        LumVector3 xAxis;
    } cases[] = {
        {0.0f, 0.0f, false, {0, 0, 0}, {1, 0, 0}},
        {1.0f, 0.0f, false, {2, 0, 0}, {1, 0, 0}},
        {0.5f, 0.25f, false, {0, 1, 0}, {0, 1, 0}},
        {1.0f, 0.25f, true, {0, 2, 0}, {-1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        auto pZone = MakeZone();
        pZone->m_fRadius = 2.0f;
        SetBool(*pZone, FAN_OUT, c.bFan);
        LumVector3 P;
        LumMatrix3 F, G;
        float fParameter = 0.0f, fRadius = 0.0f;
        ASSERT_TRUE(pZone->FindAttachPoint(c.a, c.b, -1, P, F, G, fParameter, fRadius, nullptr, 7, nullptr, true));
        ExpectNear(P, c.position, 1e-4f, "position");
        ExpectNear(F.GetRow(0), c.xAxis, 1e-4f, "frame");
        EXPECT_EQ(F, G);
        EXPECT_FLOAT_EQ(fRadius, -1.0f);
    }
    // A zone that is not placed offers nothing.
    auto pZone = MakeZone();
    pZone->m_ucStateFlags &= static_cast<uint8_t>(~CNode::STATE_VALID_POSITION);
    LumVector3 P;
    LumMatrix3 F, G;
    float fParameter = 0.0f, fRadius = 0.0f;
    EXPECT_FALSE(pZone->FindAttachPoint(0.5f, 0.5f, -1, P, F, G, fParameter, fRadius, nullptr, 1, nullptr, true));
}

// Mesh children: the same child asks twice and gets the same point; another seed lands
// elsewhere; every point lies on the mesh.
TEST_F(ZoneNodeTest, MeshAttachPointsRepeatForTheSameChild)
{
    auto pZone = MakeZone();
    const SMeshAsset mesh = GridMesh(4, 8.0f, Flat, {0, 0, 1});
    pZone->BuildZoneMesh(&mesh, false);
    ASSERT_TRUE(pZone->IsMeshMode());
    ASSERT_EQ(pZone->m_vCandidates.size(), 32u);
    std::vector<LumVector3> vPoints;
    for (uint32_t c : {1u, 1u, 2u, 3u})
    {
        LumVector3 P;
        LumMatrix3 F;
        ASSERT_TRUE(pZone->FindMeshAttachPoint(0.3f, 0.6f, P, F, c, {}, nullptr));
        EXPECT_NEAR(P.z, 0.0f, 1e-5f);
        EXPECT_LE(std::fabs(P.x), 4.0f);
        EXPECT_LE(std::fabs(P.y), 4.0f);
        vPoints.push_back(P);
    }
    EXPECT_EQ(vPoints[0], vPoints[1]);
    EXPECT_FALSE(vPoints[1] == vPoints[2] && vPoints[2] == vPoints[3]);
}

// Weighing: without forces every weight is 0 and nothing is dropped whatever the influence;
// with a force acting, influence 0.5 on 11 triangles keeps the 5 best, 0 keeps all but the
// lowest, 1 keeps one; area influence adds each triangle's share of the largest area.
TEST_F(ZoneNodeTest, WeighingDropsTheLeastFavouredTriangles)
{
    // 11 triangles: a strip of 6 squares less one triangle.
    SMeshAsset mesh = GridMesh(1, 1.0f, Flat, {0, 0, 1});
    for (SMeshLod& lod : mesh.m_vLods)
    {
        lod.m_vVertices.clear();
        lod.m_vIndices.clear();
        for (int i = 0; i <= 6; ++i)
            for (int j = 0; j <= 1; ++j)
            {
                SMeshVertex v;
                v.m_afPosition[0] = static_cast<float>(i);
                v.m_afPosition[1] = static_cast<float>(j);
                v.m_afNormal[2] = 1.0f;
                lod.m_vVertices.push_back(v);
            }
        for (uint32_t i = 0; i < 6; ++i)
        {
            const uint32_t a = 2 * i, b = a + 2, c = a + 3, d = a + 1;
            lod.m_vIndices.insert(lod.m_vIndices.end(), {a, b, c});
            if (i < 5)
                lod.m_vIndices.insert(lod.m_vIndices.end(), {a, c, d});
        }
    }
    const struct
    {
        bool bForce;
        float fInfluence;
        size_t nKept;
    } cases[] = {{false, 0.5f, 11}, {false, 1.0f, 11}, {true, 0.5f, 5}, {true, 0.0f, 10}, {true, 1.0f, 1}};
    for (const auto& c : cases)
    {
        auto pZone = MakeZone();
        SetFloat(*pZone, FORCE_INFLUENCE, c.fInfluence);
        pZone->BuildZoneMesh(&mesh, false);
        // A force whose pull leans more and more along the triangles' normal, triangle by triangle.
        std::vector<LumVector3> vSums;
        for (int i = 0; i < 11; ++i)
            vSums.push_back(LumVector3{1.0f, 0.0f, static_cast<float>(i)});
        pZone->WeighTriangles(c.bForce, c.bForce ? &vSums : nullptr);
        ASSERT_EQ(pZone->m_vCandidates.size(), c.nKept) << c.bForce << " " << c.fInfluence;
        for (size_t k = 1; k < pZone->m_vCandidates.size(); ++k)
            EXPECT_GE(pZone->m_vCandidates[k - 1].m_fWeight, pZone->m_vCandidates[k].m_fWeight);
        if (!c.bForce)
            EXPECT_FLOAT_EQ(pZone->m_vCandidates[0].m_fWeight, 0.0f);
        else
            EXPECT_EQ(pZone->m_vCandidates[0].m_uiFirstIndex, 30u) << "the triangle facing the pull most";
    }
    auto pZone = MakeZone();
    SetBool(*pZone, AREA_INFLUENCE, true);
    pZone->BuildZoneMesh(&mesh, false);
    for (const SZoneTriangle& t : pZone->m_vCandidates)
        EXPECT_FLOAT_EQ(t.m_fWeight, 1.0f) << "equal areas: each gets its full share";
}

// Adapt to masks: an iteration scale of 0 makes no attempt; 1e30 is capped, so a mask that
// rejects every point ends in bounded time with no point; adapt off tries once.
TEST_F(ZoneNodeTest, TriesAreBoundedByTheCandidates)
{
    CAssets assets(nullptr);
    // Exclusive over the whole texture: the pre-filter keeps every triangle, every point fails.
    SMaskAsset& never = assets.GetMasks()[assets.AddMask("Never", -1)];
    never.m_nType = 1;
    never.m_bExclusive = true;
    const std::vector<int32_t> vMasks = {never.m_nID};
    const SMeshAsset mesh = GridMesh(8, 8.0f, Flat, {0, 0, 1});
    const struct
    {
        bool bAdapt;
        float fScale;
        const std::vector<int32_t>* pMasks;
        bool bFound;
    } cases[] = {{true, 0.0f, nullptr, false}, {true, 1e30f, &vMasks, false}, {false, 1e30f, &vMasks, false},
                 {true, 1.0f, nullptr, true}};
    for (const auto& c : cases)
    {
        auto pZone = MakeZone();
        SetBool(*pZone, ADAPT_TO_MASKS, c.bAdapt);
        SetFloat(*pZone, ITERATION_SCALE, c.fScale);
        pZone->BuildZoneMesh(&mesh, false);
        const auto start = std::chrono::steady_clock::now();
        LumVector3 P;
        LumMatrix3 F;
        const std::vector<int32_t> vNone;
        EXPECT_EQ(pZone->FindMeshAttachPoint(0.2f, 0.7f, P, F, 5, c.pMasks != nullptr ? *c.pMasks : vNone, &assets),
                  c.bFound);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    }
}

// Adhesion turns the child's Z toward the triangle's normal: 0 keeps the zone's frame, a
// triangle along Z gives it orthonormalised, and a triangle facing against Z (a cross product
// of antiparallel vectors) still gives a finite frame. Sinks move the point along -Z.
TEST_F(ZoneNodeTest, AdhesionAndSinksStayFinite)
{
    const struct
    {
        const char* pszName;
        bool bFlip;
        LumVector3 normal;
        float fAdhesion, fConstant, fSlope;
        float fExpectedZ;       // point height
        float fExpectedFrameZ;  // z of the child's Z axis
    } cases[] = {
        {"no adhesion", false, {0, 0, 1}, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {"along Z", false, {0, 0, 1}, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {"against Z", true, {0, 0, -1}, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f},
        {"half against Z", true, {0, 0, -1}, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"constant sink", false, {0, 0, 1}, 0.0f, 0.5f, 0.0f, -0.5f, 1.0f},
        {"slope sink, flat", false, {0, 0, 1}, 0.0f, 0.0f, 2.0f, 0.0f, 1.0f},
        {"slope sink, vertical normals", false, {1, 0, 0}, 0.0f, 0.0f, 2.0f, -1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        auto pZone = MakeZone();
        SetFloat(*pZone, SURFACE_ADHESION, c.fAdhesion);
        SetFloat(*pZone, CONSTANT_SINK, c.fConstant);
        SetFloat(*pZone, SLOPE_SINK, c.fSlope);
        const SMeshAsset mesh = GridMesh(2, 4.0f, Flat, c.normal, c.bFlip);
        pZone->BuildZoneMesh(&mesh, false);
        LumVector3 P;
        LumMatrix3 F;
        ASSERT_TRUE(pZone->FindMeshAttachPoint(0.4f, 0.1f, P, F, 3, {}, nullptr)) << c.pszName;
        EXPECT_TRUE(Finite(F)) << c.pszName;
        EXPECT_NEAR(P.z, c.fExpectedZ, 1e-4f) << c.pszName;
        EXPECT_NEAR(F.GetRow(2).z, c.fExpectedFrameZ, 1e-4f) << c.pszName;
    }
}

// The zone's mask tests and their pre-filter on one ramp fixture (heights 0 to 4 along x), and
// the node core's own elevation test on the same masks and points: the two keep their own rules
// (the zone measures along its Z from its centre, the core on its box), and agree on this ramp.
TEST_F(ZoneNodeTest, MaskCodesPreFilterAndTheNodeCoreTest)
{
    CAssets assets(nullptr);
    const auto AddMask = [&](const char* pszName, int nType, bool bExclusive, float e1, float e2, float f) {
        SMaskAsset& mask = assets.GetMasks()[assets.AddMask(pszName, -1)];
        mask.m_nType = nType;
        mask.m_bExclusive = bExclusive;
        mask.m_fMinElevation = e1;
        mask.m_fMaxElevation = e2;
        mask.m_fFuzziness = f;
        mask.m_bUseRelative = true;
        mask.m_fMinU = e1;
        mask.m_fMaxU = e2;
        return mask.m_nID;
    };
    const int32_t nLow = AddMask("Low", 0, false, 0.0f, 0.2f, 0.0f);
    const int32_t nLowExclusive = AddMask("Not low", 0, true, 0.0f, 0.2f, 0.0f);
    const int32_t nLeft = AddMask("Left", 1, false, 0.0f, 0.2f, 0.0f);
    const int32_t nImage = AddMask("Image", 2, false, 0.0f, 1.0f, 0.0f);
    // Assets are filled: the records no longer move.
    auto pZone = MakeZone();
    const SMeshAsset mesh = GridMesh(4, 4.0f, [](float x, float) { return x + 2.0f; }, {0, 0, 1});
    pZone->BuildZoneMesh(&mesh, false);
    pZone->UpdateBounds();
    ASSERT_FLOAT_EQ(pZone->m_afHeightRange[0], 0.0f);
    ASSERT_FLOAT_EQ(pZone->m_afHeightRange[1], 4.0f);
    const LumVector3 Zf{0, 0, 1};

    // Codes per vertex: 2 inside, 1 below, 0 above; vertex 0 at height 0, vertex 4 at height 4.
    const struct
    {
        int32_t nMask;
        uint32_t uiVertex;
        int nCode;
        bool bPass;
    } codes[] = {{nLow, 0, ZONE_MASK_INSIDE, true},       {nLow, 4, ZONE_MASK_ABOVE, false},
                 {nLowExclusive, 4, ZONE_MASK_ABOVE, true}, {nLeft, 0, ZONE_MASK_INSIDE, true},
                 {nLeft, 4, ZONE_MASK_ABOVE, false},      {nImage, 4, ZONE_MASK_INSIDE, true}};
    for (const auto& c : codes)
    {
        int nCode = -1;
        EXPECT_EQ(pZone->MaskCodeAtVertex(c.uiVertex, Zf, *assets.GetMask(c.nMask), nCode, nullptr, true), c.bPass)
            << c.nMask << " at " << c.uiVertex;
        EXPECT_EQ(nCode, c.nCode) << c.nMask << " at " << c.uiVertex;
    }

    // Pre-filter: the low band keeps the triangles of the first column (heights 0..1 cross 20%),
    // drops those whose corners all lie above it; the exclusive mask and the image keep all.
    const struct
    {
        std::vector<int32_t> vMasks;
        size_t nKept;
    } filters[] = {{{nLow}, 8}, {{nLowExclusive}, 32}, {{nImage}, 32}, {{}, 32}, {{nLow, nLeft}, 8}, {{987}, 32}};
    for (const auto& f : filters)
    {
        SZoneMaskEntry entry;
        pZone->BuildMaskCandidates(f.vMasks, &assets, entry);
        EXPECT_EQ(entry.m_vTriangles.size(), f.nKept) << f.vMasks.size();
    }
    // With adapt on, the cache holds one entry per mask list, and every child lands low.
    SetBool(*pZone, ADAPT_TO_MASKS, true);
    for (uint32_t c = 0; c < 20; ++c)
    {
        LumVector3 P;
        LumMatrix3 F;
        if (pZone->FindMeshAttachPoint(0.1f * c, 0.05f * c, P, F, c, {nLow}, &assets))
        {
            EXPECT_LE(P.z, 0.2f * 4.0f + 1e-4f);
        }
    }
    EXPECT_EQ(pZone->GetMaskCacheSize(), 1u);
    pZone->OnMasksChanged(false);
    EXPECT_EQ(pZone->GetMaskCacheSize(), 0u);

    // The node core's elevation test on the same mask: the zone's box spans the same heights.
    const struct
    {
        LumVector3 point;
        bool bPass;
    } points[] = {{{-1.5f, 0, 0.5f}, true}, {{1.5f, 0, 3.5f}, false}};
    for (const auto& p : points)
    {
        SZonePoint zp;
        zp.m_vecPosition = p.point;
        zp.m_vecNormal = Zf;
        SRandomPosition random = 0;
        EXPECT_EQ(pZone->PassesMaskAtPoint(zp, Zf, *assets.GetMask(nLow), random), p.bPass) << p.point.z;
        EXPECT_EQ(pZone->PassesMask(p.point, LumMatrix3(), *assets.GetMask(nLow)), p.bPass) << p.point.z;
    }
}
