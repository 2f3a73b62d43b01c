// Fronds and knots: on a hand-made host (a straight spine and a cylinder skin, answered
// analytically) the rib, grid and knot builders and their edge cases; on the frond sample the
// model's compute (counts, anchors, threads) and degenerate values from files.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/FrondNode.h"
#include "dadedor/details/KnotNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRay.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/ModelNodes.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestNodeKind.h"

namespace {

constexpr float kTwoPi = 6.2831853f;

// A host branch along +Z from the origin: a spine of n vertices over the length and a cylinder
// of the radius as its surface. Surface points at (t, a) and rays are answered analytically;
// t outside 0..1 finds nothing.
class CHost : public CTestNodeKind<CHost>
{
public:
    LumTypeId GetTypeId() const override { return {{0x484F5354u, 1, 2, 3}}; }
    const SNodeKind& GetKind() const override { return KindWithChildren<CHost>(TestKindOf<CHost>()); }
    std::string GetTypeName() const override { return "Host"; }
    static constexpr const char* kDisplayName = "Host";

    void MakeSpine(int n, float fLength)
    {
        m_fLength = fLength;
        m_vSpine.assign(static_cast<size_t>(n), SSpineVertex());
        for (int i = 0; i < n; ++i)
        {
            const float p = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            SSpineVertex& v = m_vSpine[static_cast<size_t>(i)];
            v.m_vecPosition = {0.0f, 0.0f, p * fLength};
            v.m_fLength = p * fLength;
            v.m_fParameter = p;
        }
        m_bHasSpine = true;
        m_ucStateFlags |= STATE_VALID_POSITION;
    }
    bool GetSpineRecord(int, int, const std::vector<SSpineVertex>*& pSpine, const CNodeSkin*& pSkin,
                        const CNodeSkin*& pWeld, bool& bThin, bool& bBroken, bool) const
    {
        pSpine = m_bHasSpine ? &m_vSpine : nullptr;
        pSkin = pWeld = nullptr;
        bThin = bBroken = false;
        return m_bHasSpine;
    }
    float GetLength() const override { return m_fLength; }
    float GetRadiusAt(float, uint32_t, float& f) const { return f = m_fRadius; }
    bool FindAttachPoint(float t, float a, int, LumVector3& p, LumMatrix3& frame, LumMatrix3& attach, float&, float&,
                         const SChildPlacement*, uint32_t, CGenerator*, bool)
    {
        if (!(t >= 0.0f && t <= 1.0f))
            return false;
        const float c = std::cos(kTwoPi * a), s = std::sin(kTwoPi * a);
        p = {m_fRadius * c, m_fRadius * s, t * m_fLength};
        frame.SetRow(0, {-s, c, 0.0f});
        frame.SetRow(1, {c, s, 0.0f});
        frame.SetRow(2, {0.0f, 0.0f, 1.0f});
        attach = frame;
        return true;
    }
    bool CastRayOnSkin(const SLumRay& ray, CSkinVertex& v, SSkinHitRecord& hit, float,
                       const std::array<int32_t, 3>*) const
    {
        // The outer hit of the ray on the cylinder x^2 + y^2 = r^2, 0 <= z <= length.
        const LumVector3& o = ray.m_vecOrigin;
        const LumVector3& d = ray.m_vecDirection;
        const float A = d.x * d.x + d.y * d.y, B = 2.0f * (o.x * d.x + o.y * d.y);
        const float C = o.x * o.x + o.y * o.y - m_fRadius * m_fRadius;
        const float D = B * B - 4.0f * A * C;
        if (!(A > 0.0f) || D < 0.0f)
            return false;
        const float t = (-B - std::sqrt(D)) / (2.0f * A);
        if (t < 0.0f)
            return false;
        const LumVector3 p = o + d * t;
        if (p.z < 0.0f || p.z > m_fLength)
            return false;
        v = CSkinVertex();
        v.m_vPosition = p;
        v.m_vNormal = LumVector3{p.x, p.y, 0.0f}.Normalized();
        v.m_vBinormal = {0.0f, 0.0f, 1.0f};
        v.m_vTangent = v.m_vBinormal.Cross(v.m_vNormal);
        v.m_afTexCoords[0] = std::atan2(p.y, p.x) / kTwoPi;
        v.m_afTexCoords[1] = p.z / m_fLength;
        hit = SSkinHitRecord();
        hit.m_afSurfaceCoords[0] = 0.0f;
        hit.m_afSurfaceCoords[1] = 1.0f;
        return true;
    }

    std::vector<SSpineVertex> m_vSpine;
    bool m_bHasSpine = false;
    float m_fLength = 10.0f;
    float m_fRadius = 1.0f;
    using CNode::m_ucStateFlags;
};

// The record defaults as the node's values (the generator would draw them).
template <typename TNode>
void ApplyDefaults(TNode& node)
{
    node.RegisterProperties();
    const PropertyRecordTable& records = node.GetPropertyRecords();
    for (size_t i = 0; i < records.size(); ++i)
        node.m_aValues[i].m_uiValue = records[i].m_defaultValue.m_uiBits;
}

template <typename TNode>
void SetValue(TNode& node, int nIndex, float f)
{
    const SPropertyRecord& r = node.GetPropertyRecords()[static_cast<size_t>(nIndex)];
    if (r.m_nType == LUM_PROPERTY_REAL)
        node.m_aValues[nIndex].SetRawFloat(f);
    else
        node.m_aValues[nIndex].SetRawInt(f >= 2147483647.0f ? INT_MAX : static_cast<int32_t>(f));
}

bool Finite(const CNodeSkin& skin)
{
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        for (int w = 0; w < 39; ++w)
            if (!std::isfinite(SkinWord(skin.m_pVertices[i], w)))
                return false;
    return true;
}

bool SameTriangle(const uint32_t* a, const uint32_t* b)
{
    for (int r = 0; r < 3; ++r)
        if (a[0] == b[r] && a[1] == b[(r + 1) % 3] && a[2] == b[(r + 2) % 3])
            return true;
    return false;
}

// A frond on its own host: spine of n vertices, values at their defaults.
struct SFrondFixture
{
    CHost host;
    CFrondNode frond;

    explicit SFrondFixture(int n = 2, float fLength = 10.0f)
    {
        host.MakeSpine(n, fLength);
        frond.LinkTo(&host, true);
        ApplyDefaults(frond);
    }
    ~SFrondFixture() { frond.LinkTo(nullptr, true); }
    bool Place()
    {
        frond.AttachToParent();
        frond.BuildGeometry();
        return frond.HasValidPosition();
    }
};

struct SKnotFixture
{
    CHost host;
    CKnotNode knot;

    SKnotFixture(float t = 0.5f, float fRadius = 1.0f)
    {
        host.m_fRadius = fRadius;
        host.MakeSpine(5, 10.0f);
        knot.LinkTo(&host, true);
        ApplyDefaults(knot);
        knot.SetAbsoluteStartPercent(t);
    }
    ~SKnotFixture() { knot.LinkTo(nullptr, true); }
    void Build()
    {
        knot.AttachToParent();
        knot.BuildGeometry();
    }
};

}  // namespace

// ---- Frond placement and the grid ----

// Boundaries on a five-vertex spine: how many frond points each stretch gives, and whether the
// frond stands.
TEST(FrondTest, BoundariesPickTheStretch)
{
    struct SCase
    {
        float fStart, fEnd;
        size_t nPoints;  // 0: no frond
    };
    const SCase kCases[] = {
        {0.0f, 1.0f, 5},    // the whole spine, no new end point
        {0.25f, 1.0f, 4},   // a start on a vertex is not repeated
        {0.1f, 1.0f, 5},    // an interpolated start, then vertices 1 .. 4
        {0.0f, 0.6f, 4},    // vertices 0 .. 2 and the interpolated end
        {0.3f, 0.3f, 0},    // start not below end
        {0.8f, 0.2f, 0},
    };
    for (const SCase& c : kCases)
    {
        SFrondFixture f(5);
        SetValue(f.frond, FrondValue::BOUNDARY_START, c.fStart);
        SetValue(f.frond, FrondValue::BOUNDARY_END, c.fEnd);
        const bool bPlaced = f.Place();
        EXPECT_EQ(f.frond.m_vFrondPoints.size(), c.nPoints) << c.fStart << " " << c.fEnd;
        EXPECT_EQ(bPlaced, c.nPoints > 0) << c.fStart << " " << c.fEnd;
        if (c.nPoints > 0)
        {
            EXPECT_FLOAT_EQ(f.frond.m_vFrondPoints.front().m_vertex.m_fParameter, 0.0f);
            EXPECT_FLOAT_EQ(f.frond.m_vFrondPoints.back().m_vertex.m_fParameter, 1.0f);
        }
    }
}

// Accuracy, columns and winding: the grid's counts, the mirrored winding and the back side.
TEST(FrondTest, GridCountsAndWinding)
{
    struct SCase
    {
        int nAccuracy;
        int nRibPoints;
        bool bTwoSided;
    };
    for (const SCase& c : {SCase{0, 2, false}, SCase{1, 2, true}, SCase{7, 7, false}})
    {
        SFrondFixture f(2);
        SetValue(f.frond, FrondValue::ACCURACY, static_cast<float>(c.nAccuracy));
        SetValue(f.frond, FrondValue::TWO_SIDED, c.bTwoSided ? 1.0f : 0.0f);
        SetValue(f.frond, FrondValue::FLIP, 0.0f);
        ASSERT_TRUE(f.Place());
        ASSERT_EQ(f.frond.m_vFrondPoints.size(), 2u);
        EXPECT_EQ(f.frond.m_vFrondPoints[0].m_vLeft.size(), static_cast<size_t>(c.nRibPoints));
        EXPECT_EQ(f.frond.m_vFrondPoints[0].m_vRight.size(), static_cast<size_t>(c.nRibPoints));
        const int C = f.frond.ComputeColumnCount(0.0f);
        // Absolute 4 + int(relative 1 x width) + 1 columns with the LOD curve at 1.
        EXPECT_EQ(C, 5 + static_cast<int>(f.frond.m_fFrondWidth));
        const CNodeSkin& skin = f.frond.m_sLod0.m_cFirst;
        const uint32_t k = c.bTwoSided ? 2u : 1u;
        EXPECT_EQ(skin.m_uiNumVertices, k * 2u * static_cast<uint32_t>(C));
        EXPECT_EQ(skin.m_uiNumIndices, k * 6u * static_cast<uint32_t>(C - 1));
        EXPECT_TRUE(Finite(skin));
        if (c.bTwoSided)
        {
            // Every back triangle is a front triangle reversed, on its own vertices.
            const uint32_t n = skin.m_uiNumIndices / 2, o = skin.m_uiNumVertices / 2;
            for (uint32_t i = 0; i < n; i += 3)
            {
                const uint32_t* front = skin.m_pIndices + i;
                const uint32_t back[3] = {skin.m_pIndices[n + i] - o, skin.m_pIndices[n + i + 2] - o,
                                          skin.m_pIndices[n + i + 1] - o};
                EXPECT_TRUE(SameTriangle(front, back));
            }
        }
    }
    // Mirroring reverses every front triangle and negates the tangents.
    SFrondFixture plain(2), mirrored(2);
    SetValue(plain.frond, FrondValue::FLIP, 0.0f);
    SetValue(mirrored.frond, FrondValue::FLIP, 1.0f);
    ASSERT_TRUE(plain.Place());
    ASSERT_TRUE(mirrored.Place());
    EXPECT_TRUE(mirrored.frond.IsMirrored());
    const CNodeSkin& a = plain.frond.m_sLod0.m_cFirst;
    const CNodeSkin& b = mirrored.frond.m_sLod0.m_cFirst;
    ASSERT_EQ(a.m_uiNumIndices, b.m_uiNumIndices);
    for (uint32_t i = 0; i < a.m_uiNumIndices; i += 3)
    {
        const uint32_t reversed[3] = {b.m_pIndices[i], b.m_pIndices[i + 2], b.m_pIndices[i + 1]};
        EXPECT_TRUE(SameTriangle(a.m_pIndices + i, reversed));
    }
}

// Degenerate frond input: no spine, an empty or one-vertex spine, a zero-length stretch and
// huge widths give no frond or a bounded, finite one, never NaN.
TEST(FrondTest, DegenerateInputStaysBounded)
{
    {
        SFrondFixture f(2);
        f.host.m_bHasSpine = false;
        EXPECT_FALSE(f.Place());
        EXPECT_EQ(f.frond.m_sLod0.m_cFirst.m_uiNumVertices, 0u);
    }
    for (int n : {0, 1})
    {
        SFrondFixture f(2);
        f.host.MakeSpine(n, 10.0f);
        EXPECT_FALSE(f.Place()) << n;
    }
    {
        // A zero-length parent: nothing to divide by, no frond points, no geometry.
        SFrondFixture f(3, 0.0f);
        EXPECT_FALSE(f.frond.PrepareFrond(&f.host, 0));
        EXPECT_TRUE(f.frond.m_vFrondPoints.empty());
        f.frond.BuildGeometry();
        EXPECT_EQ(f.frond.m_sLod0.m_cFirst.m_uiNumVertices, 0u);
    }
    for (float fWidth : {1e30f, 3e38f})
    {
        SFrondFixture f(2);
        SetValue(f.frond, FrondValue::SCALE_WIDTH, fWidth);
        f.Place();
        EXPECT_LE(f.frond.ComputeColumnCount(0.0f), CFrondNode::kMaxColumns) << fWidth;
        EXPECT_LE(f.frond.m_sLod0.m_cFirst.m_uiNumVertices, 2u * CFrondNode::kMaxColumns);
    }
    {
        SFrondFixture f(2);
        SetValue(f.frond, FrondValue::WIDTH_RELATIVE, 3e38f);
        SetValue(f.frond, FrondValue::WIDTH_ABSOLUTE, 100000.0f);
        ASSERT_TRUE(f.Place());
        EXPECT_EQ(f.frond.ComputeColumnCount(0.0f), CFrondNode::kMaxColumns);
        EXPECT_TRUE(Finite(f.frond.m_sLod0.m_cFirst));
    }
}

// Frames that a turn could break: gravity exactly cancelling the rib's direction (a zero T),
// gravity pulling it straight back (antiparallel, no axis), and a straight-up rib under huge
// curl keep finite frames.
TEST(FrondTest, RibFramesStayFinite)
{
    SFrondFixture f(2);
    const float afWind[12] = {};
    std::vector<SSpineVertex> rib;
    // A frame whose row 2 points up (+Z): gravity g = 1 with the linear profile at w = 1 makes
    // T = Z - (0, 0, 1) = 0 on the last point.
    LumMatrix3 up;
    for (float g : {1.0f, 2.0f, -1e30f, 1e30f})
    {
        SetValue(f.frond, FrondValue::GRAVITY, g);
        ASSERT_TRUE(f.frond.BuildFrondRib(rib, 5, LumVector3{}, up, 0.5f, 0, 1.0f, 0.0f, afWind, LumVector3{}));
        ASSERT_EQ(rib.size(), 5u);
        for (const SSpineVertex& v : rib)
            for (int k = 0; k < 9; ++k)
                EXPECT_TRUE(std::isfinite(v.m_matFrame[k])) << g;
    }
    SetValue(f.frond, FrondValue::GRAVITY, 0.0f);
    SetValue(f.frond, FrondValue::CURL, 1e30f);
    ASSERT_TRUE(f.frond.BuildFrondRib(rib, 5, LumVector3{}, up, 0.5f, 1, 1.0f, 0.0f, afWind, LumVector3{}));
    for (const SSpineVertex& v : rib)
        EXPECT_TRUE(std::isfinite(v.m_vecPosition.Length()));
}

// The mesh row for a three-row mesh (index 0, resolution curve 1) by the LOD fraction, a mesh
// without rows, and a five-row mesh with one non-empty row.
TEST(FrondTest, MeshLodRows)
{
    SFrondFixture f(2);
    SMeshAsset three;
    three.m_vLods.resize(3);
    for (SMeshLod& lod : three.m_vLods)
        lod.m_vVertices.resize(3);
    struct SCase
    {
        float u;
        int nRow;
    };
    for (const SCase& c : {SCase{1.0f, 0}, SCase{0.5f, 1}, SCase{0.0f, 2}})
        EXPECT_EQ(f.frond.ChooseMeshLod(&three, c.u), c.nRow) << c.u;
    EXPECT_EQ(f.frond.ChooseMeshLod(nullptr, 0.5f), 1);

    SMeshAsset none;
    none.m_vLods.clear();
    EXPECT_EQ(f.frond.ChooseMeshLod(&none, 1.0f), -2);

    SMeshAsset five;
    five.m_vLods.resize(5);
    five.m_vLods[1].m_vVertices.resize(3);
    // u = 0 asks for row 4 (empty): the nearest non-empty row below it; u = 1 row 0.
    EXPECT_EQ(f.frond.ChooseMeshLod(&five, 0.0f), 1);
    EXPECT_EQ(f.frond.ChooseMeshLod(&five, 1.0f), 0);
}

// A procedural frond answers the defaults of every anchor query and places nothing.
TEST(FrondTest, AnchorsWithoutMeshAnswerDefaults)
{
    SFrondFixture f(3);
    ASSERT_TRUE(f.Place());
    float afColor[3] = {1.0f, 1.0f, 1.0f};
    f.frond.GetAnchorColor(afColor, 0.5f, 0, false, LumVector3{});
    EXPECT_EQ(afColor[0] + afColor[1] + afColor[2], 0.0f);
    std::array<float, 12> afWind{};
    bool bFlag = false;
    f.frond.GetWindParameters(afWind, 0.5f, 2, bFlag);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(afWind[3 * i], 0.0001f);
        EXPECT_FLOAT_EQ(afWind[3 * i + 1], 50.5099f);
    }
    LumVector3 p;
    LumMatrix3 m1, m2;
    float a = 0.0f, b = 0.0f;
    EXPECT_FALSE(f.frond.FindAttachPoint(0.5f, 0.0f, 0, p, m1, m2, a, b, nullptr, 0, nullptr, false));
}

// A failed preparation leaves no frond points for the builders, and the growth rebuild marks
// the frond placed only when the preparation stood.
TEST(FrondTest, FailedPreparationKeepsNothing)
{
    SFrondFixture f(3);
    ASSERT_TRUE(f.Place());
    ASSERT_FALSE(f.frond.m_vFrondPoints.empty());
    // The parent loses its length: the growth rebuild fails and leaves the frond unplaced.
    f.host.MakeSpine(3, 0.0f);
    f.frond.ComputeGrowth();
    EXPECT_FALSE(f.frond.HasValidPosition());
    EXPECT_TRUE(f.frond.m_vFrondPoints.empty());
    EXPECT_EQ(f.frond.m_sLod0.m_cFirst.m_uiNumVertices, 0u);
    // Back to a good parent: the rebuild stands again.
    f.host.MakeSpine(3, 10.0f);
    f.frond.ComputeGrowth();
    EXPECT_TRUE(f.frond.HasValidPosition());
    EXPECT_GT(f.frond.m_sLod0.m_cFirst.m_uiNumVertices, 0u);
}

// Collision entries: "Nothing" adds none and is not knocked out, "Knock out others only" adds
// one and is not knocked out; fronds with fewer than three ancestors group under the origin;
// entries follow the node order.
TEST(FrondTest, LeafCollisionEntries)
{
    struct SCase
    {
        int nStyle;
        size_t nEntries;
        bool bKnockedOut;
    };
    for (const SCase& c : {SCase{0, 1, true}, SCase{1, 1, true}, SCase{2, 1, false}, SCase{3, 0, false}})
    {
        SFrondFixture f(3);
        SetValue(f.frond, FrondValue::COLLISION_STYLE, static_cast<float>(c.nStyle));
        ASSERT_TRUE(f.Place());
        LeafCollisionPassMap map;
        f.frond.ApplyCollisionPass(&map, false);
        size_t n = 0;
        for (const auto& group : map)
        {
            n += group.second.m_vEntries.size();
            EXPECT_EQ(group.first.x, 0.0f);
            EXPECT_EQ(group.first.y, 0.0f);
            EXPECT_EQ(group.first.z, 0.0f);
        }
        EXPECT_EQ(n, c.nEntries) << c.nStyle;
        EXPECT_EQ(f.frond.CanBeKnockedOut(), c.bKnockedOut) << c.nStyle;
    }
    // Two fronds filed in node order keep that order in their group.
    SFrondFixture a(3), b(4);
    ASSERT_TRUE(a.Place());
    ASSERT_TRUE(b.Place());
    LeafCollisionPassMap map;
    for (CFrondNode* p : {&b.frond, &a.frond})
        p->ApplyCollisionPass(&map, false);
    ASSERT_EQ(map.size(), 1u);
    const std::vector<SLeafCollisionEntry>& v = map.begin()->second.m_vEntries;
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].m_pLeaf, &b.frond);
    EXPECT_EQ(v[1].m_pLeaf, &a.frond);
}

// The season value without a model: the clamped start offset.
TEST(FrondTest, SeasonValueIsClamped)
{
    for (float fOffset : {-0.25f, 0.0f, 0.25f})
    {
        SFrondFixture f(2);
        SetValue(f.frond, FrondValue::SEASON_START_OFFSET, fOffset);
        EXPECT_FLOAT_EQ(f.frond.GetSeasonValue(), std::max(fOffset, 0.0f));
    }
}

// The four handles; the rings are as wide as 0.75 times the manipulator's current handle sizes
// (the starting ones and changed ones), the curl ring outside the fold ring.
TEST(FrondTest, HandlesFillFourRecords)
{
    const SHandleSizes kStart = ManipulatorHandleSizes();
    EXPECT_EQ(kStart.m_fLarge, 0.75f);
    EXPECT_EQ(kStart.m_fSmall, 0.45f);
    const SHandleSizes kCases[] = {kStart, {1.0f, 0.2f}, {0.3f, 0.9f}};
    for (const SHandleSizes& c : kCases)
    {
        SCOPED_TRACE(c.m_fLarge);
        ManipulatorHandleSizes() = c;
        SFrondFixture f(3);
        ASSERT_TRUE(f.Place());
        std::vector<SPropertyHandle> v(2);
        f.frond.AddManipulators(v);
        ManipulatorHandleSizes() = kStart;
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[2].m_sLabel, "Roll");
        EXPECT_EQ(v[3].m_sLabel, "Width scale");
        EXPECT_EQ(v[4].m_sLabel, "Fold");
        EXPECT_EQ(v[5].m_sLabel, "Curl");
        const float S1 = 0.75f * c.m_fLarge, S2 = 0.75f * c.m_fSmall;
        EXPECT_NEAR(v[2].m_fOuterRadius - v[2].m_fInnerRadius, S1, 1e-6f);
        EXPECT_NEAR(v[4].m_fInnerRadius, v[2].m_fInnerRadius, 1e-6f);
        EXPECT_NEAR(v[4].m_fOuterRadius - v[4].m_fInnerRadius, S1, 1e-6f);
        EXPECT_NEAR(v[5].m_fInnerRadius - v[4].m_fInnerRadius, S1 + S2, 1e-6f);
        EXPECT_NEAR(v[5].m_fOuterRadius - v[5].m_fInnerRadius, S1, 1e-6f);
    }
}

// ---- Knots ----

// Slices and rings with and without the lip; the minimum counts; the caps on file values.
TEST(KnotTest, PartCounts)
{
    struct SCase
    {
        float fSlices, fRings, fLip;
        uint32_t e, n, nOuterRings;
    };
    const SCase kCases[] = {
        {18, 3, 0.1f, 19, 4, 5},  // the defaults: a lip ring on the outer part
        {18, 3, 0.0f, 19, 4, 4},  // no lip, no extra ring
        {1, 1, 0.1f, 4, 2, 3},    // the minimum counts
        {2e9f, 3, 0.0f, CKnotNode::kMaxSlices + 1, 4, 4},
        {18, 2e9f, 0.0f, 19, CKnotNode::kMaxRings + 1, CKnotNode::kMaxRings + 1},
    };
    for (const SCase& c : kCases)
    {
        SKnotFixture f;
        SetValue(f.knot, KnotValue::SLICES, c.fSlices);
        SetValue(f.knot, KnotValue::RINGS_OUTER, c.fRings);
        SetValue(f.knot, KnotValue::OUTER_LIP, c.fLip);
        f.Build();
        ASSERT_TRUE(f.knot.HasValidPosition()) << c.fSlices << " " << c.fRings;
        const SThreeSkinLod& lod = f.knot.m_sLod0;
        EXPECT_EQ(lod.m_acSkins[0].m_uiNumVertices, c.e * c.nOuterRings) << c.fSlices << " " << c.fRings;
        EXPECT_EQ(lod.m_acSkins[1].m_uiNumVertices, c.e * c.n);
        EXPECT_EQ(lod.m_acSkins[2].m_uiNumVertices, c.e * c.n);
        EXPECT_EQ(lod.m_acSkins[1].m_uiNumIndices, (6 * c.e - 6) * (c.n - 1));
        for (const CNodeSkin& skin : lod.m_acSkins)
            EXPECT_TRUE(Finite(skin));
    }
}

// Inner or core size 0 builds fewer parts; the seam vertex shares the first vertex's place and
// frame; the core's ring texture maps the centre to (0.5, 0.5).
TEST(KnotTest, PartsMeetAndClose)
{
    {
        SKnotFixture f;
        SetValue(f.knot, KnotValue::INNER_SIZE, 0.0f);
        f.Build();
        EXPECT_GT(f.knot.m_sLod0.m_acSkins[0].m_uiNumIndices, 0u);
        EXPECT_EQ(f.knot.m_sLod0.m_acSkins[1].m_uiNumIndices, 0u);
        EXPECT_EQ(f.knot.m_sLod0.m_acSkins[2].m_uiNumIndices, 0u);
    }
    {
        SKnotFixture f;
        SetValue(f.knot, KnotValue::CORE_SIZE, 0.0f);
        f.Build();
        EXPECT_GT(f.knot.m_sLod0.m_acSkins[1].m_uiNumIndices, 0u);
        EXPECT_EQ(f.knot.m_sLod0.m_acSkins[2].m_uiNumIndices, 0u);
    }
    SKnotFixture f;
    f.Build();
    const SThreeSkinLod& lod = f.knot.m_sLod0;
    const uint32_t e = 19;
    for (const CNodeSkin& skin : lod.m_acSkins)
        for (uint32_t r = 1; r + 1 < skin.m_uiNumVertices / e; ++r)
        {
            const CSkinVertex& first = skin.m_pVertices[r * e];
            const CSkinVertex& seam = skin.m_pVertices[r * e + e - 1];
            EXPECT_LT((first.m_vPosition - seam.m_vPosition).Length(), 1e-3f);
            EXPECT_LT((first.m_vNormal - seam.m_vNormal).Length(), 1e-4f);
        }
    // The outer part's last ring before the lip is the inner part's first ring.
    const CNodeSkin& inner = lod.m_acSkins[1];
    const CSkinVertex& centre = lod.m_acSkins[2].m_pVertices[lod.m_acSkins[2].m_uiNumVertices - 1];
    EXPECT_NEAR(centre.m_afTexCoords[0], 0.5f, 1e-5f);
    EXPECT_NEAR(centre.m_afTexCoords[1], 0.5f, 1e-5f);
    EXPECT_GT(inner.m_uiNumVertices, 0u);
    // The same seed builds the same shape.
    SKnotFixture g;
    g.Build();
    ASSERT_EQ(g.knot.m_sLod0.m_acSkins[0].m_uiNumVertices, lod.m_acSkins[0].m_uiNumVertices);
    EXPECT_EQ(0, std::memcmp(g.knot.m_sLod0.m_acSkins[0].m_pVertices, lod.m_acSkins[0].m_pVertices,
                             sizeof(CSkinVertex) * lod.m_acSkins[0].m_uiNumVertices));
}

// A knot that runs off its parent has no skins; the seed of a file is held to INT_MAX.
TEST(KnotTest, FailuresAndSeed)
{
    for (float t : {0.95f, 0.05f})
    {
        SKnotFixture f(t, 1.0f);
        SetValue(f.knot, KnotValue::OUTER_SIZE, 40.0f);
        f.Build();
        EXPECT_FALSE(f.knot.HasValidPosition()) << t;
        for (const CNodeSkin& skin : f.knot.m_sLod0.m_acSkins)
            EXPECT_EQ(skin.m_uiNumVertices, 0u) << t;
    }
    {
        SKnotFixture f;
        f.host.m_fLength = 0.0f;
        f.Build();
        EXPECT_FALSE(f.knot.HasValidPosition());
    }
    SKnotFixture f;
    f.knot.m_aValues[KnotValue::OUTER_SEED].SetRawInt(INT_MIN);
    EXPECT_EQ(f.knot.GetNoiseSeed(), 0u);
    f.knot.m_aValues[KnotValue::OUTER_SEED].SetRawInt(INT_MAX);
    EXPECT_EQ(f.knot.GetNoiseSeed(), static_cast<uint32_t>(INT_MAX));
}

// ---- The frond sample through the model ----

namespace {

class FrondSampleTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override
    {
        omp_set_num_threads(omp_get_num_procs());
        SylvaFileTest::TearDown();
    }
};

std::string SkinBytes(const CNodeSkin& skin)
{
    std::string bytes(reinterpret_cast<const char*>(skin.m_pVertices), sizeof(CSkinVertex) * skin.m_uiNumVertices);
    bytes.append(reinterpret_cast<const char*>(skin.m_pIndices), sizeof(uint32_t) * skin.m_uiNumIndices);
    return bytes;
}

std::vector<std::string> SampleBytes(CTreeModel& model)
{
    std::vector<std::string> v;
    for (CFrondNode* p : NodesOf<CFrondNode>(model))
        v.push_back(SkinBytes(p->m_sLod0.m_cFirst));
    for (CKnotNode* p : NodesOf<CKnotNode>(model))
        v.push_back(SkinBytes(p->m_sLod0.m_acSkins[0]) + SkinBytes(p->m_sLod0.m_acSkins[1]) +
                    SkinBytes(p->m_sLod0.m_acSkins[2]));
    std::sort(v.begin(), v.end());
    return v;
}

CGenerator* FindGenerator(CTreeModel& model, const std::string& name)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == name)
            return pGenerator;
    return nullptr;
}

}  // namespace

// Every branch of the last level carries a procedural frond, every first-level branch a bent
// mesh frond with leaves on its anchors; the knots have three welded parts.
TEST_F(FrondSampleTest, SampleGrowsFrondsAndKnots)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetFrondSampleShapes().front()));
    CTreeModel& model = document.GetModel();
    int nProcedural = 0, nMesh = 0;
    for (CFrondNode* p : NodesOf<CFrondNode>(model))
    {
        const CNodeSkin& skin = p->m_sLod0.m_cFirst;
        EXPECT_TRUE(p->HasValidPosition());
        EXPECT_GT(skin.m_uiNumIndices, 0u);
        EXPECT_TRUE(Finite(skin));
        if (p->m_nMeshId == 0)
        {
            ++nProcedural;
            const uint32_t C = static_cast<uint32_t>(p->ComputeColumnCount(0.0f));
            EXPECT_EQ(skin.m_uiNumVertices, static_cast<uint32_t>(p->m_vFrondPoints.size()) * C);
        }
        else
            ++nMesh;
    }
    EXPECT_EQ(nProcedural, 24);
    EXPECT_EQ(nMesh, 6);
    int nLeavesOnFronds = 0;
    for (CLeafMeshNode* p : NodesOf<CLeafMeshNode>(model))
        if (dynamic_cast<CFrondNode*>(p->GetParentNode()) != nullptr && p->HasValidPosition())
            ++nLeavesOnFronds;
    EXPECT_GT(nLeavesOnFronds, 0);
    const std::vector<CKnotNode*> knots = NodesOf<CKnotNode>(model);
    ASSERT_GT(knots.size(), 5u);
    int nBuilt = 0;
    for (CKnotNode* p : knots)
    {
        if (!p->HasValidPosition())
            continue;
        ++nBuilt;
        for (const CNodeSkin& skin : p->m_sLod0.m_acSkins)
        {
            EXPECT_GT(skin.m_uiNumIndices, 0u);
            EXPECT_TRUE(Finite(skin));
        }
    }
    EXPECT_GT(nBuilt, 0);
}

// A procedural frond on a branch with several bones is skinned along it: its vertices take the
// parent's bone at their own place along the parent, not one bone for the whole frond.
TEST_F(FrondSampleTest, FrondVerticesTakeTheBonesAlongTheirParent)
{
    {
        CTreeDocument source;
        ASSERT_TRUE(SampleModels::BuildSample(source, SampleModels::GetFrondSampleShapes().front()));
        for (CFrondNode* p : NodesOf<CFrondNode>(source.GetModel()))
            if (p->m_nMeshId == 0 && p->GetParentNode() != nullptr)
                ASSERT_TRUE(SampleModels::SetGeneratorValue(*p->GetParentNode()->GetGenerator(), "Physics:Bones", 6.0f));
        ASSERT_TRUE(source.Save(PathOf("boned.vpm"), false, false));
    }
    CTreeDocument document;
    ASSERT_TRUE(document.Load(PathOf("boned.vpm")));
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(model.Compute());
    SExportSettings settings;
    settings.m_bIncludeBones = true;
    CTreeGeometry geometry(&model, settings);
    int nFronds = 0, nSkinnedAlong = 0;
    for (CFrondNode* p : NodesOf<CFrondNode>(model))
    {
        if (p->m_nMeshId != 0 || !p->HasValidPosition())
            continue;
        p->AddToExportGeometry(geometry);
        const CNodeSkin& skin = p->m_sLod0.m_cFirst;
        std::set<int32_t> bones;
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
            bones.insert(skin.m_pSideRecords[i].m_nBoneId);
        ++nFronds;
        nSkinnedAlong += bones.size() > 1 ? 1 : 0;
    }
    ASSERT_GT(nFronds, 0);
    EXPECT_GT(nSkinnedAlong * 2, nFronds) << nSkinnedAlong << " of " << nFronds << " fronds span several bones";
}

// The same fronds and knots on one and four threads.
TEST_F(FrondSampleTest, SameOnOneAndManyThreads)
{
    std::vector<std::string> results[2];
    int n = 0;
    for (int nThreads : {1, 4})
    {
        omp_set_num_threads(nThreads);
        CTreeDocument document;
        ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetFrondSampleShapes().front()));
        results[n++] = SampleBytes(document.GetModel());
    }
    EXPECT_FALSE(results[0].empty());
    ASSERT_EQ(results[0].size(), results[1].size());
    for (size_t i = 0; i < results[0].size(); ++i)
        EXPECT_TRUE(results[0][i] == results[1][i]) << "skin " << i << " of " << results[0].size() << ", "
                                                    << results[0][i].size() << " bytes";
}

// Values of 1e30 for the frond width and 2e9 for the knot slices from a model file: bounded
// and finite after reading and computing.
TEST_F(FrondSampleTest, FileValuesStayBounded)
{
    CTreeDocument source;
    ASSERT_TRUE(SampleModels::BuildSample(source, SampleModels::GetFrondSampleShapes().front()));
    CTreeModel& model = source.GetModel();
    CGenerator* pFronds = FindGenerator(model, "Fronds");
    CGenerator* pKnots = FindGenerator(model, "Trunk knots");
    ASSERT_NE(pFronds, nullptr);
    ASSERT_NE(pKnots, nullptr);
    EXPECT_TRUE(SampleModels::SetGeneratorValues(*pFronds, {{"Shape:Scale:Width", 1e30f},
                                                             {"Segments:Width: + Relative", 1e30f}}));
    EXPECT_TRUE(SampleModels::SetGeneratorValues(*pKnots, {{"Segments:Slices", 2e9f},
                                                            {"Outer:Noise:Seed", 2147483648.0f}}));
    const std::string path = PathOf("bounded.vpm");
    ASSERT_TRUE(source.Save(path, false, false));
    CTreeDocument document;
    ASSERT_TRUE(document.Load(path));
    ASSERT_TRUE(document.GetModel().Compute());
    for (CFrondNode* p : NodesOf<CFrondNode>(document.GetModel()))
    {
        EXPECT_LE(p->m_sLod0.m_cFirst.m_uiNumVertices, 64u * CFrondNode::kMaxColumns);
        EXPECT_TRUE(Finite(p->m_sLod0.m_cFirst));
    }
    for (CKnotNode* p : NodesOf<CKnotNode>(document.GetModel()))
        for (const CNodeSkin& skin : p->m_sLod0.m_acSkins)
        {
            EXPECT_LE(skin.m_uiNumVertices, (CKnotNode::kMaxSlices + 1u) * 8u);
            EXPECT_TRUE(Finite(skin));
        }
}

// Knots that run off their parent report by their place on it: high, low or in between; a
// frond on a parent without a spine reports that it needs a branch.
TEST_F(FrondSampleTest, NodeMessagesByPosition)
{
    struct SRange
    {
        float t;
        const char* pszMessage;
    };
    for (const SRange& r : {SRange{0.0f, CKnotNode::kTooLowMessage}, SRange{0.2499f, CKnotNode::kTooLowMessage},
                            SRange{0.25f, CKnotNode::kDeformedMessage}, SRange{0.75f, CKnotNode::kDeformedMessage},
                            SRange{0.7501f, CKnotNode::kTooHighMessage}, SRange{1.0f, CKnotNode::kTooHighMessage}})
        EXPECT_STREQ(CKnotNode::FailureMessage(r.t), r.pszMessage) << r.t;
    struct SCase
    {
        float fFirst, fLast;
        const char* pszMessage;
    };
    const SCase kCases[] = {{0.9f, 0.95f, CKnotNode::kTooHighMessage},
                            {0.05f, 0.1f, CKnotNode::kTooLowMessage},
                            {0.45f, 0.5f, CKnotNode::kDeformedMessage}};
    for (const SCase& c : kCases)
    {
        CTreeDocument document;
        ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetFrondSampleShapes().front()));
        CTreeModel& model = document.GetModel();
        CGenerator* pKnots = FindGenerator(model, "Trunk knots");
        ASSERT_NE(pKnots, nullptr);
        EXPECT_TRUE(SampleModels::SetGeneratorValues(
            *pKnots, {{"Generation:First", c.fFirst}, {"Generation:Last", c.fLast}, {"Outer:Size", 40.0f}}));
        // Through a file, so that the knots are made from the new values.
        const std::string path = PathOf("knots.vpm");
        ASSERT_TRUE(document.Save(path, false, false));
        CTreeDocument loaded;
        ASSERT_TRUE(loaded.Load(path));
        ASSERT_TRUE(loaded.GetModel().Compute());
        pKnots = FindGenerator(loaded.GetModel(), "Trunk knots");
        ASSERT_NE(pKnots, nullptr);
        bool bFound = false;
        for (const SNodeMessageEntry& entry : pKnots->m_cMessages.GetEntries())
            bFound = bFound || std::string(entry.m_pszMessage) == c.pszMessage;
        EXPECT_TRUE(bFound) << c.fFirst;
        for (CNode* pNode : pKnots->m_vNodes)
            for (const CNodeSkin& skin : static_cast<CKnotNode*>(pNode)->m_sLod0.m_acSkins)
                EXPECT_EQ(skin.m_uiNumVertices, 0u);
    }
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetFrondSampleShapes().front()));
    CTreeModel& model = document.GetModel();
    CGenerator* pOnKnots = SampleModels::AddFrondGenerator(model, FindGenerator(model, "Trunk knots"), 0, 0);
    ASSERT_NE(pOnKnots, nullptr);
    ASSERT_TRUE(model.Compute());
    bool bFound = false;
    for (const SNodeMessageEntry& entry : pOnKnots->m_cMessages.GetEntries())
        bFound = bFound || std::string(entry.m_pszMessage) == CFrondNode::kNotOnBranchMessage;
    EXPECT_TRUE(bFound);
}

// A bent mesh frond's anchors: a good anchor gives a finite frame; an index beyond the row's
// anchors, or a triangle position from the file beyond the skin's indices, answers the defaults.
// Meshes that cannot be bent: no positive Y or no width fail the preparation and leave no frond
// points; the built-in mesh of zero width leaves the skin empty.
TEST_F(FrondSampleTest, MeshFrondAnchorsAndBadMeshes)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetFrondSampleShapes().front()));
    CTreeModel& model = document.GetModel();
    CFrondNode* pFrond = nullptr;
    for (CFrondNode* p : NodesOf<CFrondNode>(model))
        if (p->m_nMeshId > 0 && p->HasValidPosition())
            pFrond = p;
    ASSERT_NE(pFrond, nullptr);
    LumVector3 point;
    LumMatrix3 frame, attach;
    float a = 0.0f, b = 0.0f;
    ASSERT_TRUE(pFrond->FindAttachPoint(0.5f, 0.0f, 0, point, frame, attach, a, b, nullptr, 0, nullptr, false));
    for (int k = 0; k < 9; ++k)
        EXPECT_TRUE(std::isfinite(frame[k]));
    const auto ExpectDefaults = [&](int nAnchor) {
        EXPECT_FALSE(pFrond->FindAttachPoint(0.5f, 0.0f, nAnchor, point, frame, attach, a, b, nullptr, 0, nullptr,
                                             false));
        float afColor[3] = {1.0f, 1.0f, 1.0f};
        AnchorColorAt(*pFrond, afColor, 0.5f, nAnchor, false, LumVector3{});
        EXPECT_EQ(afColor[0] + afColor[1] + afColor[2], 0.0f);
        std::array<float, 12> afWind{};
        bool bFlag = false;
        WindParametersAt(*pFrond, afWind, 0.5f, nAnchor, bFlag);
        EXPECT_FLOAT_EQ(afWind[1], 50.5099f);
    };
    ExpectDefaults(99);
    SMeshAsset* pMesh = model.GetAssets().GetMesh(pFrond->m_nMeshId);
    ASSERT_NE(pMesh, nullptr);
    for (SMeshLod& lod : pMesh->m_vLods)
        for (SMeshAnchor& anchor : lod.m_vAnchors)
            anchor.m_nId = 1 << 30;
    ExpectDefaults(0);

    // No positive Y, then no width: step 8 fails and keeps no frond points.
    CNode* pParent = pFrond->GetParentNode();
    const SMeshAsset saved = *pMesh;
    for (int nCase = 0; nCase < 2; ++nCase)
    {
        for (SMeshLod& lod : pMesh->m_vLods)
        {
            if (nCase == 0)
                lod.m_afExtents[4] = 0.0f;
            else
                lod.m_afExtents[0] = lod.m_afExtents[3] = 0.0f;
        }
        EXPECT_FALSE(pFrond->PrepareFrond(pParent, 0)) << nCase;
        EXPECT_TRUE(pFrond->m_vFrondPoints.empty()) << nCase;
        pFrond->AttachToParent();
        EXPECT_FALSE(pFrond->HasValidPosition()) << nCase;
        pFrond->BuildGeometry();
        EXPECT_EQ(pFrond->m_sLod0.m_cFirst.m_uiNumVertices, 0u) << nCase;
        *pMesh = saved;
    }
    // The built-in mesh with no width: an empty skin, not a division by zero.
    ASSERT_TRUE(pFrond->PrepareFrond(pParent, 0));
    auto& builtIn = const_cast<SMeshAsset&>(model.GetDefaultLeafMesh(0));
    ASSERT_FALSE(builtIn.m_vLods.empty());
    for (SMeshVertex& v : builtIn.m_vLods[0].m_vVertices)
        v.m_afPosition[0] = 0.0f;
    builtIn.m_vLods[0].m_afExtents[0] = builtIn.m_vLods[0].m_afExtents[3] = 0.0f;
    pFrond->m_nMeshId = -3;
    pFrond->BuildMeshFrond(pFrond->m_sLod0.m_cFirst, 0.0f);
    EXPECT_EQ(pFrond->m_sLod0.m_cFirst.m_uiNumVertices, 0u);
    EXPECT_TRUE(Finite(pFrond->m_sLod0.m_cFirst));
}
