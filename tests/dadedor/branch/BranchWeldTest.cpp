// Welding a branch into its parent: the parent-frame weld (rings on the parent's surface), the
// ray-cast weld with its hint, the ring count of split skins, and every weld variant with its
// node message and who survives a failed weld.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/generation/StartNode.h"
#include "tests/dadedor/branch/BranchFixture.h"

namespace {

// Ring k of a weld record (0 to 2) as a list of its points.
std::vector<CSkinVertex> RingOf(const SBranchWeld& weld, int k)
{
    return {weld.Ring(k), weld.Ring(k) + weld.RingCount()};
}

using namespace BranchValue;

// A branch parent with a real skin whose surface queries can be scripted: each kind of query
// is counted, and from a given call on (0 = the first) it answers "miss" / "no frame". It can
// also pose as a mesh branch.
class CScriptedParent : public CBranchNode
{
public:
    bool CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float fSearchLength,
                       const std::array<int32_t, 3>* pHint) const
    {
        const int n = m_nCasts++;
        if ((m_nFailCastFrom >= 0 && n >= m_nFailCastFrom) || n == m_nFailCastAt)
            return false;
        return CBranchNode::CastRayOnSkin(ray, hitVertex, hit, fSearchLength, pHint);
    }
    bool IntersectSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit) const
    {
        const int n = m_nIntersections++;
        if (m_nFailIntersectFrom >= 0 && n >= m_nFailIntersectFrom)
            return false;
        return CBranchNode::IntersectSkin(ray, hitVertex, hit);
    }
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchor, LumVector3& vecPosition, LumMatrix3& matFrame,
                         LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator, bool bFlag)
    {
        const int n = m_nFrames++;
        m_vQueried.push_back(fPosition);
        if (m_nFailFrameFrom >= 0 && n >= m_nFailFrameFrom)
            return false;
        return CBranchNode::FindAttachPoint(fPosition, fAngle, nAnchor, vecPosition, matFrame, matAttachFrame,
                                            fParameter, fRadius, pPlacement, uiSeedId, pGenerator, bFlag);
    }
    const SNodeKind& GetKind() const override
    {
        static const SNodeKind s_meshBranch = [] {
            SNodeKind kind = BranchKind();
            kind.m_uiFlags |= NODE_KIND_MESH_SURFACE;
            return kind;
        }();
        return KindWithChildren<CScriptedParent>(m_bMeshBranch ? s_meshBranch : BranchKind());
    }
    void ResetCounts()
    {
        m_nCasts = 0;
        m_nIntersections = 0;
        m_nFrames = 0;
        m_vQueried.clear();
    }

    mutable int m_nCasts = 0;
    mutable int m_nIntersections = 0;
    int m_nFrames = 0;
    // The positions along the parent the attach-frame queries asked for.
    std::vector<float> m_vQueried;
    int m_nFailCastFrom = -1;
    int m_nFailCastAt = -1;  // only this cast misses (a ray along an edge of the skin)
    int m_nFailIntersectFrom = -1;
    int m_nFailFrameFrom = -1;
    bool m_bMeshBranch = false;
};

// The Tree node, counting any ray query a child makes of it.
class CCountingStartNode : public CStartNode
{
public:
    const SNodeKind& GetKind() const override { return KindWithChildren<CCountingStartNode>(TreeKind()); }
    bool CastRayOnSkin(const SLumRay&, CSkinVertex&, SSkinHitRecord&, float, const std::array<int32_t, 3>*) const
    {
        ++m_nRays;
        return false;
    }
    bool IntersectSkin(const SLumRay&, CSkinVertex&, SSkinHitRecord&) const
    {
        ++m_nRays;
        return false;
    }
    mutable int m_nRays = 0;
};

class BranchWeldTest : public BranchTest
{
protected:
    void TearDown() override
    {
        for (CNode* p : m_vLinked)
            if (auto* pParent = p->GetParent())
                pParent->RemoveChild(p, true);
        BranchTest::TearDown();
    }

    // A welding child of radius 0.2 placed on the parent at t and angle q (turns).
    CBranchNode* PlacedChild(CNode* pParent, float t, float q)
    {
        CBranchNode* c = NewBranch();
        pParent->AddChild(c, true);
        m_vLinked.push_back(c);
        SetBool(c, WELDING_ENABLED, true);
        SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, 7);
        SetFloat(c, RADIAL_SEGMENTS_RELATIVE, 0.0f);
        c->m_fAbsoluteStartPercent = t;
        c->SetAngleStartPercent(q);
        EXPECT_TRUE(c->ComputeFromParent(static_cast<CNode*>(pParent), nullptr, nullptr));
        c->m_fStartRadius = 0.2f;
        c->m_fBranchRadius = 0.2f;
        c->m_bWeldActive = true;
        return c;
    }

    // The parent's skin radius at height z (its radius tapers along the spine).
    static float RadiusAt(const CBranchNode* p, float z)
    {
        const SpineVertexList& s = p->m_sLod0.m_vSpine;
        for (size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i].m_vecPosition.z <= z && s[i + 1].m_vecPosition.z >= z)
                return s[i].m_fRadius + (s[i + 1].m_fRadius - s[i].m_fRadius) * (z - s[i].m_vecPosition.z) /
                                            (s[i + 1].m_vecPosition.z - s[i].m_vecPosition.z);
        return 0.0f;
    }

    // A hand-drawn child at t whose spine leaves the parent straight out along row 1 of its
    // placement frame, from three quarters of the parent's radius: its first segment crosses
    // the parent's skin.
    CBranchNode* HandDrawnChild(CBranchNode* pParent, float t)
    {
        CBranchNode* c = PlacedChild(pParent, t, 0.0f);
        c->m_pHandDrawn = std::make_unique<SHandDrawnRecord>();
        const LumVector3 out = c->m_matFrame.GetRow(1).Normalized();
        const LumVector3 base = c->m_vecPosition + out * (0.75f * RadiusAt(pParent, c->m_vecPosition.z));
        PlaceStraight(c, 3.0f, 0.2f, 11, base, out);
        c->m_bWeldActive = true;
        return c;
    }

    std::vector<CNode*> m_vLinked;
    CCountingStartNode m_root;
};

TEST_F(BranchWeldTest, ParentFrameWeldPutsThreeRingsOnTheParentsSurface)
{
    CBranchNode* pParent = BuiltParent();
    CBranchNode* c = PlacedChild(pParent, 0.5f, 0.25f);
    const LumVector3 placed = c->m_vecPosition;
    c->WeldToParent();
    ASSERT_TRUE(c->IsWelded()) << (Messages().empty() ? "" : Messages()[0]);
    EXPECT_TRUE(c->HasValidPosition());
    EXPECT_TRUE(Messages().empty());
    const SBranchWeld& weld = *c->m_pWeld;
    EXPECT_TRUE(weld.m_bDone);
    EXPECT_TRUE(weld.m_bRadiusKnown);
    ASSERT_EQ(weld.RingCount(), 8u);
    ASSERT_EQ(weld.m_vRings.size(), 3u * 8u);
    ASSERT_EQ(weld.m_vHits.size(), 8u);
    EXPECT_EQ(weld.m_vecUnweldedStart, placed);
    // The centre lies on the surface straight out from the placement; the start point is the
    // weld offset beyond it.
    const float fCentreRadius = std::hypot(weld.m_vecCentre.x, weld.m_vecCentre.y);
    EXPECT_GT(fCentreRadius, 0.95f * RadiusAt(pParent, weld.m_vecCentre.z));
    EXPECT_LE(fCentreRadius, RadiusAt(pParent, weld.m_vecCentre.z) + 1e-3f);
    EXPECT_NEAR(weld.m_vecCentre.z, 10.0f, 0.05f);
    EXPECT_GT(std::hypot(c->m_vecPosition.x, c->m_vecPosition.y), fCentreRadius);
    // Every ring point is a vertex of the parent's surface; ring 0 spreads widest.
    float afSpread[3] = {0, 0, 0};
    const std::vector<CSkinVertex> rings[3] = {RingOf(weld, 0), RingOf(weld, 1), RingOf(weld, 2)};
    for (int k = 0; k < 3; ++k)
        for (const CSkinVertex& v : rings[k])
        {
            const float fRadius = std::hypot(v.m_vPosition.x, v.m_vPosition.y);
            EXPECT_GT(fRadius, 0.95f * RadiusAt(pParent, v.m_vPosition.z)) << k;
            EXPECT_LE(fRadius, RadiusAt(pParent, v.m_vPosition.z) + 1e-3f) << k;
            // Of rings 1 and 2 only the positions and texture coordinates are blended.
            if (k == 0)
            {
                EXPECT_GT(std::hypot(v.m_vNormal.x, v.m_vNormal.y), 0.9f) << k;
            }
            afSpread[k] = std::max(afSpread[k], (v.m_vPosition - weld.m_vecCentre).Length());
        }
    EXPECT_GT(afSpread[0], afSpread[1]);
    EXPECT_GT(afSpread[1], afSpread[2]);
    EXPECT_GT(afSpread[2], 0.0f);
}

// The squash narrows ring 0 of the parent-frame weld along the parent, or, turned a quarter,
// around it; a zero amount leaves the rings as they are whatever the turn.
TEST_F(BranchWeldTest, SquashNarrowsTheWeldRingAlongOrAroundTheParent)
{
    CBranchNode* pParent = BuiltParent();
    SetCurve(SQUASH_AMOUNT, 1);
    SetCurve(SQUASH_ROTATE, 1);
    // Ring 0's extent along the parent's axis and around it (radians), welded with the squash.
    auto extents = [&](float fAmount, float fTurn, float& fAlong, float& fAround) {
        CBranchNode* c = PlacedChild(pParent, 0.5f, 0.25f);
        SetFloat(c, SQUASH_AMOUNT, fAmount);
        SetFloat(c, SQUASH_ROTATE, fTurn);
        c->WeldToParent();
        ASSERT_TRUE(c->IsWelded());
        // Angles from the weld's centre, which no ring point is half a turn from.
        const LumVector3 o = c->m_pWeld->m_vecCentre;
        float afLow[2] = {1e9f, 1e9f}, afHigh[2] = {-1e9f, -1e9f};
        for (const CSkinVertex& v : RingOf(*c->m_pWeld, 0))
        {
            const LumVector3 p = v.m_vPosition;
            const float af[2] = {p.z, std::atan2(o.x * p.y - o.y * p.x, o.x * p.x + o.y * p.y)};
            for (int i = 0; i < 2; ++i)
            {
                afLow[i] = std::min(afLow[i], af[i]);
                afHigh[i] = std::max(afHigh[i], af[i]);
            }
        }
        fAlong = afHigh[0] - afLow[0];
        fAround = afHigh[1] - afLow[1];
    };
    float fAlong = 0.0f, fAround = 0.0f;
    extents(0.0f, 0.0f, fAlong, fAround);
    ASSERT_GT(fAlong, 0.0f);
    ASSERT_GT(fAround, 0.0f);
    struct SCase
    {
        float fAmount, fTurn;
        float fAlongScale, fAroundScale;  // about, of the unsquashed ring's
    };
    const SCase cases[] = {
        {0.0f, 0.5f, 1.0f, 1.0f},
        {0.5f, 0.0f, 0.5f, 1.0f},
        {0.5f, 0.5f, 1.0f, 0.5f},
    };
    for (const SCase& k : cases)
    {
        float fCaseAlong = 0.0f, fCaseAround = 0.0f;
        extents(k.fAmount, k.fTurn, fCaseAlong, fCaseAround);
        EXPECT_NEAR(fCaseAlong / fAlong, k.fAlongScale, 0.1f) << k.fAmount << " turned " << k.fTurn;
        EXPECT_NEAR(fCaseAround / fAround, k.fAroundScale, 0.1f) << k.fAmount << " turned " << k.fTurn;
        // No squash is the same ring to the bit, whatever the turn.
        if (k.fAmount == 0.0f)
        {
            EXPECT_EQ(fCaseAlong, fAlong) << "turned " << k.fTurn;
            EXPECT_EQ(fCaseAround, fAround) << "turned " << k.fTurn;
        }
    }
}

TEST_F(BranchWeldTest, RayCastWeldAlongTheBranchAxis)
{
    for (bool bEmptySkin : {false, true})
    {
        SCOPED_TRACE(bEmptySkin ? "miss" : "hit");
        m_pGenerator->m_cMessages.Clear();
        CBranchNode* pParent = BuiltParent();
        CBranchNode* c = PlacedChild(pParent, 0.5f, 0.0f);
        SetBool(c, WELDING_FORCE_RAY_CASTS, true);
        SetFloat(c, START_ANGLE, 0.5f);  // 90 degrees: straight out from the parent
        if (bEmptySkin)
            pParent->m_sLod0.m_cSkin.ResetCounts();
        c->WeldToParent();
        if (bEmptySkin)
        {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0],
                      "1Failed weld (Enable hints to see the errors and check start angle and weld offset)");
            EXPECT_FALSE(c->IsWelded());
            EXPECT_FALSE(c->HasValidPosition());
            continue;
        }
        ASSERT_TRUE(c->IsWelded()) << (Messages().empty() ? "" : Messages()[0]);
        EXPECT_TRUE(Messages().empty());
        const SBranchWeld& weld = *c->m_pWeld;
        EXPECT_TRUE(weld.m_bDone);
        ASSERT_EQ(weld.RingCount(), 8u);
        for (const CSkinVertex& v : weld.m_vRings)
        {
            const float fRadius = std::hypot(v.m_vPosition.x, v.m_vPosition.y);
            EXPECT_GT(fRadius, 0.9f * RadiusAt(pParent, v.m_vPosition.z));
            EXPECT_LE(fRadius, RadiusAt(pParent, v.m_vPosition.z) + 1e-3f);
            EXPECT_LE((v.m_vPosition - weld.m_vecCentre).Length(), 10.0f * 0.2f);
        }
    }
}

TEST_F(BranchWeldTest, SplitSkinsRaiseTheRingCountToDivideIntoTheTiles)
{
    CBranchNode* pParent = BuiltParent();
    CBranchNode* c = PlacedChild(pParent, 0.5f, 0.0f);
    SetInt(c, U_ABSOLUTE, 3);
    SetFloat(c, U_RELATIVE, 0.0f);
    STextureMappingSettings settings;
    c->GetTextureMappingSettings(settings);
    ASSERT_NEAR(settings.m_fUTileCount, 3.0f, 1e-6f);
    EXPECT_EQ(c->GetWeldRingCount(), 8);
    SetFloat(c, SPLITS_CHANCE, 1.0f);
    EXPECT_EQ(c->GetWeldRingCount(), 10);
}

// A parent-frame weld made again over the rings of an earlier weld of the same branch leaves
// the bytes a first weld at that place gives, whatever made the rings before: the same weld,
// a ray-cast weld (whole points in every ring), a weld of another ring count, a failed weld.
TEST_F(BranchWeldTest, AWeldMadeAgainGivesTheRingsOfAFirstWeld)
{
    CBranchNode* pParent = BuiltParent();
    // Placed as the placement pass places it, with the ray hint that lets the rays take the
    // parent's prepared triangles straight.
    auto place = [&](CBranchNode* c) {
        ASSERT_TRUE(c->ComputeFromParent(static_cast<CNode*>(pParent), nullptr, nullptr));
        c->m_fStartRadius = 0.2f;
        c->m_fBranchRadius = 0.2f;
        c->m_bWeldActive = true;
        c->m_bWeldRayHint = true;
        c->FillWeldRayHint(*pParent);
    };
    // Straight out from the parent (90 degrees), where the ray-cast weld hits too, with flares
    // and a turned squash.
    SetCurve(SQUASH_AMOUNT, 1);
    SetCurve(SQUASH_ROTATE, 1);
    auto child = [&]() {
        CBranchNode* c = PlacedChild(pParent, 0.5f, 0.25f);
        SetFloat(c, START_ANGLE, 0.5f);
        SetFloat(c, SQUASH_AMOUNT, 0.3f);
        SetFloat(c, SQUASH_ROTATE, 0.1f);
        SetFloat(c, FLARES_RADIUS, 0.4f);
        SetFloat(c, FLARES_HEIGHT, 0.5f);
        SetFloat(c, FLARES_ANGLE, 0.1f);
        SetFloat(c, FLARES_NOISE_SCALE, 2.0f);
        place(c);
        return c;
    };
    CBranchNode* pFirst = child();
    pFirst->WeldToParent();
    ASSERT_TRUE(pFirst->IsWelded());
    auto sameBytes = [](const auto& a, const auto& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
    };
    // c and a new child welded after fnSet, each with the same rings (other than the first's).
    auto weldAsNewChild = [&](CBranchNode* c, const std::function<void(CBranchNode*)>& fnSet) {
        CBranchNode* pNew = child();
        for (CBranchNode* p : {c, pNew})
        {
            fnSet(p);
            p->WeldToParent();
            ASSERT_TRUE(p->IsWelded());
        }
        EXPECT_TRUE(sameBytes(c->m_pWeld->m_vRings, pNew->m_pWeld->m_vRings));
        EXPECT_FALSE(sameBytes(RingOf(*c->m_pWeld, 1), RingOf(*pFirst->m_pWeld, 1)));
    };
    struct SCase
    {
        const char* pszBefore;
        std::function<void(CBranchNode*)> fnBefore;
    };
    // A weld at another value of id (ring 0 then differs from the first child's), then the value
    // back.
    const auto another = [&](int id, float fBy) {
        return [&, id, fBy](CBranchNode* c) {
            const float fWas = c->GetFloatValue(id);
            SetFloat(c, id, fWas + fBy);
            c->WeldToParent();
            EXPECT_FALSE(sameBytes(RingOf(*c->m_pWeld, 0), RingOf(*pFirst->m_pWeld, 0)));
            SetFloat(c, id, fWas);
        };
    };
    // A weld of rings of n points (kept places hold up to eight), then the count back.
    const auto anotherCount = [](int n) {
        return [n](CBranchNode* c) {
            const int nWas = c->GetIntValue(RADIAL_SEGMENTS_ABSOLUTE);
            SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, n);
            c->WeldToParent();
            SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, nWas);
        };
    };
    const SCase cases[] = {
        {"the same weld", [](CBranchNode* c) { c->WeldToParent(); }},
        {"a ray-cast weld",
         [](CBranchNode* c) {
             SetBool(c, WELDING_FORCE_RAY_CASTS, true);
             c->WeldToParent();
             EXPECT_TRUE(c->IsWelded());
             SetBool(c, WELDING_FORCE_RAY_CASTS, false);
         }},
        {"another ring count", anotherCount(5)},
        {"the most points kept", anotherCount(8)},
        {"more points than are kept", anotherCount(9)},
        // The flare noise's places are kept from weld to weld while the count and values stay.
        {"another flare angle", another(FLARES_ANGLE, 0.25f)},
        {"another flare noise scale", another(FLARES_NOISE_SCALE, 1.0f)},
        // Ring 0's flare factors are kept in the weld record by the bits of every value they
        // read.
        {"another flare radius", another(FLARES_RADIUS, 0.3f)},
        {"another flare seed",
         [&](CBranchNode* c) {
             SetInt(c, FLARES_SEED, c->GetIntValue(FLARES_SEED) + 7);
             c->WeldToParent();
             EXPECT_FALSE(sameBytes(RingOf(*c->m_pWeld, 0), RingOf(*pFirst->m_pWeld, 0)));
             SetInt(c, FLARES_SEED, c->GetIntValue(FLARES_SEED) - 7);
         }},
        // The ring points' places are kept in the weld record by the words of the ring shape.
        {"another weld spread", another(WELD_SPREAD_AMOUNT, 0.5f)},
        {"another squash", another(SQUASH_AMOUNT, 0.5f)},
        {"another squash turn", another(SQUASH_ROTATE, 0.25f)},
        {"another ring count after another flare angle",
         [&](CBranchNode* c) {
             SetFloat(c, FLARES_ANGLE, 0.35f);
             c->WeldToParent();
             SetFloat(c, FLARES_ANGLE, 0.1f);
             SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, 5);
             c->WeldToParent();
             SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, 7);
         }},
        // Each ring ray keeps its turn for a ray of the same angle in the next weld: a weld at
        // other angles gives the rings of a new child's first weld there.
        {"another roll",
         [&](CBranchNode* c) {
             const float fRoll = c->GetFloatValue(SKIN_ROLL);
             weldAsNewChild(c, [&](CBranchNode* p) { SetFloat(p, SKIN_ROLL, fRoll + 0.21f); });
             SetFloat(c, SKIN_ROLL, fRoll);
         }},
        {"another angle on the parent",
         [&](CBranchNode* c) {
             weldAsNewChild(c, [&](CBranchNode* p) { p->SetAngleStartPercent(0.4f); });
             c->SetAngleStartPercent(0.25f);
         }},
        // The ring rays keep their hits for a prepared range of the parent of the same words: a
        // weld on the parent's skin moved gives the rings of a new child's first weld there.
        {"the parent's skin moved",
         [&](CBranchNode* c) {
             CNodeSkin& skin = pParent->m_sLod0.m_cSkin;
             const std::vector<CSkinVertex> vBefore(skin.m_pVertices, skin.m_pVertices + skin.m_uiNumVertices);
             for (uint32_t v = 0; v < skin.m_uiNumVertices; ++v)
                 skin.m_pVertices[v].m_vPosition.y += 0.01f;
             weldAsNewChild(c, [](CBranchNode*) {});
             std::copy(vBefore.begin(), vBefore.end(), skin.m_pVertices);
         }},
        // The ring points' blends are kept with the words of the parent's spine they read: a
        // weld on the parent's spine moved (its skin left) gives the rings of a new child's
        // first weld there.
        {"the parent's spine moved",
         [&](CBranchNode* c) {
             SpineVertexList& spine = pParent->m_sLod0.m_vSpine;
             const SpineVertexList vBefore = spine;
             for (SSpineVertex& v : spine)
                 v.m_vecPosition.y += 0.01f;
             weldAsNewChild(c, [&](CBranchNode* p) { place(p); });
             spine = vBefore;
         }},
        {"a failed weld",
         [](CBranchNode* c) {
             c->m_fAbsoluteStartPercent = 0.999f;
             c->WeldToParent();
             EXPECT_FALSE(c->IsWelded());
             c->m_fAbsoluteStartPercent = 0.5f;
         }},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszBefore);
        CBranchNode* c = child();
        c->WeldToParent();  // the same weld first, then what the case makes, then the weld again
        place(c);
        test.fnBefore(c);
        place(c);
        c->WeldToParent();
        ASSERT_TRUE(c->IsWelded());
        const SBranchWeld &weld = *c->m_pWeld, &first = *pFirst->m_pWeld;
        EXPECT_TRUE(sameBytes(weld.m_vRings, first.m_vRings));
        EXPECT_TRUE(sameBytes(weld.m_vHits, first.m_vHits));
        EXPECT_TRUE(sameBytes(weld.m_vHitPlaces, first.m_vHitPlaces));
    }
}

// The skin build takes the segment count its weld made only in the weld's compute: a count
// an edit made stale between computes (the placement kept, the build left to the next compute)
// is made again.
TEST_F(BranchWeldTest, ASkinBuiltInALaterComputeMakesTheSegmentCountAgain)
{
    CBranchNode* pParent = BuiltParent();
    struct SCase
    {
        const char* pszEdit;
        std::function<void(CBranchNode*)> fnEdit;
    };
    const SCase cases[] = {
        {"the absolute count", [](CBranchNode* c) { SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, 11); }},
        {"the relative count", [](CBranchNode* c) { SetFloat(c, RADIAL_SEGMENTS_RELATIVE, 3.0f); }},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszEdit);
        CBranchNode* c = PlacedChild(pParent, 0.5f, 0.25f);
        PlaceStraight(c, 3.0f, 0.2f, 11, c->m_vecPosition, c->m_matFrame.GetRow(2));
        c->m_bWeldActive = true;
        c->WeldToParent();
        ASSERT_TRUE(c->IsWelded());
        const int nWeld = c->GetRadialSegmentCount(0.0f, 0);
        test.fnEdit(c);
        const int nEdited = c->GetRadialSegmentCount(0.0f, 0);
        ASSERT_NE(nEdited, nWeld);
        m_model.Compute();
        Build(c);
        const SpineVertexList& spine = c->m_sLod0.m_vSpine;
        ASSERT_GT(spine.size(), static_cast<size_t>(c->m_pWeld->m_nWeldSegments + 2));
        EXPECT_EQ(spine.back().m_nRingCount, nEdited);
        // Welded and built in one compute, the skin has the weld's count.
        c->WeldToParent();
        Build(c);
        EXPECT_EQ(spine.back().m_nRingCount, nEdited);
        EXPECT_EQ(static_cast<int>(c->m_pWeld->RingCount()), nEdited);
    }
}

// The straight ring casts on a plain branch parent put every point where the casts point by point
// (a parent of another kind) put it, the rings' closing points included: of short and long rings,
// at rolls whose closing point has the first point's place and rolls whose has not.
TEST_F(BranchWeldTest, StraightRingCastsPutThePointsOfCastsPointByPoint)
{
    CBranchNode* pPlain = BuiltParent();
    CScriptedParent* pOther = BuiltParent<CScriptedParent>();
    int nClosingAsFirst = 0, nClosingElsewhere = 0;
    // 11 segments: rings longer than a weld keeps the rays' turns for.
    for (int nSegments : {1, 2, 3, 7, 11})
        for (float fRoll : {0.0f, 0.13f, 0.37f, 0.71f})
        {
            SCOPED_TRACE(testing::Message() << nSegments << " segments, roll " << fRoll);
            std::vector<CSkinVertex> aRings[2];
            size_t n = 0, i = 0;
            for (CBranchNode* pParent : {pPlain, static_cast<CBranchNode*>(pOther)})
            {
                CBranchNode* c = PlacedChild(pParent, 0.5f, 0.3f);
                SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, nSegments);
                SetFloat(c, SKIN_ROLL, fRoll);
                SetFloat(c, START_ANGLE, 0.5f);
                c->m_bWeldRayHint = true;
                c->FillWeldRayHint(*pParent);
                c->WeldToParent();
                ASSERT_TRUE(c->IsWelded());
                aRings[i++] = c->m_pWeld->m_vRings;
                n = c->m_pWeld->RingCount();
            }
            ASSERT_EQ(aRings[0].size(), 3 * n);
            ASSERT_EQ(aRings[1].size(), 3 * n);
            for (size_t k = 0; k < 3 * n; ++k)
            {
                // Rings 1 and 2 of a plain branch parent blend only these words.
                const CSkinVertex &a = aRings[0][k], &b = aRings[1][k];
                EXPECT_EQ(std::memcmp(&a.m_vPosition, &b.m_vPosition, sizeof(a.m_vPosition)), 0) << "point " << k;
                EXPECT_EQ(std::memcmp(a.m_afTexCoords, b.m_afTexCoords, sizeof(a.m_afTexCoords)), 0) << "point " << k;
            }
            for (size_t r = 0; r < 3; ++r)
            {
                const CSkinVertex &first = aRings[1][r * n], &last = aRings[1][r * n + n - 1];
                const bool bAsFirst = first.m_vPosition == last.m_vPosition;
                nClosingAsFirst += bAsFirst ? 1 : 0;
                nClosingElsewhere += bAsFirst ? 0 : 1;
            }
        }
    EXPECT_GT(nClosingAsFirst, 0);
    EXPECT_GT(nClosingElsewhere, 0);
}

// What a level-0 build keeps for a refresh from the parent's surface: ring 0's frames before the
// lighting blend, written again by each build over the last one's (of another length after
// another ring count), none after a build that blends none.
TEST_F(BranchWeldTest, ASkinBuiltAgainKeepsTheUnlitFramesOfAFirstBuild)
{
    CBranchNode* pParent = BuiltParent();
    // Placed afresh before each build, with a straight spine from there: a build differs from
    // the last only by what the weld and the skin kept.
    auto build = [&](CBranchNode* c) {
        ASSERT_TRUE(c->ComputeFromParent(static_cast<CNode*>(pParent), nullptr, nullptr));
        c->m_vSpineSamples.clear();
        PlaceStraight(c, 3.0f, 0.2f, 11, c->m_vecPosition, c->m_matFrame.GetRow(2));
        c->m_bWeldActive = true;
        c->WeldToParent();
        ASSERT_TRUE(c->IsWelded());
        Build(c);
    };
    CBranchNode* pFirst = PlacedChild(pParent, 0.5f, 0.25f);
    build(pFirst);
    const SBranchWeld& first = *pFirst->m_pWeld;
    ASSERT_FALSE(first.m_vUnlitFrames.empty());
    struct SCase
    {
        const char* pszBefore;
        std::function<void(CBranchNode*)> fnBefore;
    };
    const SCase cases[] = {
        {"the same build", build},
        {"another ring count",
         [&](CBranchNode* c) {
             SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, 5);
             build(c);
             EXPECT_NE(c->m_pWeld->m_vUnlitFrames.size(), first.m_vUnlitFrames.size());
             SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, 7);
         }},
        {"a build without the weld",
         [&](CBranchNode* c) {
             build(c);
             c->m_bWeldActive = false;
             Build(c);
             EXPECT_TRUE(c->m_pWeld->m_vUnlitFrames.empty());
         }},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszBefore);
        CBranchNode* c = PlacedChild(pParent, 0.5f, 0.25f);
        test.fnBefore(c);
        build(c);
        const SBranchWeld& weld = *c->m_pWeld;
        ASSERT_EQ(weld.m_vUnlitFrames.size(), first.m_vUnlitFrames.size());
        EXPECT_EQ(std::memcmp(weld.m_vUnlitFrames.data(), first.m_vUnlitFrames.data(),
                              first.m_vUnlitFrames.size() * sizeof(LumVector3)),
                  0);
        EXPECT_EQ(weld.m_fLightingBlend, first.m_fLightingBlend);
    }
}

// The straight casts on a built parent's prepared triangles: a weld, narrow or wide, keeps a hit
// place for every ring point; a ring point below the parent's base fails the weld with the hint
// of that end, after the centre ray hit, and the start goes back where it was.
TEST_F(BranchWeldTest, StraightRingCastsFailAtAPointOffTheParent)
{
    CBranchNode* pParent = BuiltParent();
    struct SCase
    {
        float t;
        float fSpread;
        const char* pszMessage;  // null: welds
    };
    const SCase cases[] = {
        {0.5f, 0.0f, nullptr},
        {0.5f, 3.0f, nullptr},
        {0.02f, 3.0f, "1Failed weld (branch too low on parent)"},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "t " << test.t << " spread " << test.fSpread);
        m_pGenerator->m_cMessages.Clear();
        CBranchNode* c = PlacedChild(pParent, test.t, 0.25f);
        SetFloat(c, WELD_SPREAD_AMOUNT, test.fSpread);
        SetFloat(c, START_ANGLE, 0.5f);  // straight out from the parent
        SetBool(c, WELDING_KEEP_FAILED, true);
        c->m_bWeldRayHint = true;
        c->FillWeldRayHint(*pParent);
        const LumVector3 placed = c->m_vecPosition;
        c->WeldToParent();
        if (test.pszMessage == nullptr)
        {
            ASSERT_TRUE(c->IsWelded()) << (Messages().empty() ? "" : Messages()[0]);
            EXPECT_TRUE(Messages().empty());
            const SBranchWeld& weld = *c->m_pWeld;
            ASSERT_EQ(weld.RingCount(), 8u);
            EXPECT_EQ(weld.m_vHitPlaces.size(), 3u * 8u);
            for (const SWeldHitPlace& place : weld.m_vHitPlaces)
                EXPECT_NE(place.m_uiTriangle, 0xFFFFFFFFu);
            EXPECT_TRUE(weld.m_bPlainRings);
            for (const CSkinVertex& v : RingOf(weld, 0))
                EXPECT_GT(std::hypot(v.m_vPosition.x, v.m_vPosition.y), 0.95f * RadiusAt(pParent, v.m_vPosition.z));
            continue;
        }
        EXPECT_FALSE(c->IsWelded());
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], test.pszMessage);
        EXPECT_EQ(c->m_vecPosition, placed);
        ASSERT_NE(c->m_pWeld, nullptr);
        EXPECT_NE(c->m_pWeld->m_vecCentre, LumVector3{});  // the centre ray hit: a ring point failed
        EXPECT_TRUE(c->m_pWeld->m_vRings.empty());
        EXPECT_TRUE(c->m_pWeld->m_vHitPlaces.empty());
    }
}

// Every weld variant: whether the branch survives, whether the weld is in force, the one node
// message, and the ray queries it made of its parent. Every failed weld clears the weld-active
// flag; a successful one keeps it and fills the rings.
TEST_F(BranchWeldTest, WeldVariantsWithTheirMessages)
{
    constexpr const char* kLow = "1Failed weld (branch too low on parent)";
    constexpr const char* kHigh = "1Failed weld (branch too high on parent)";
    constexpr const char* kDeformed = "1Failed weld (parent too deformed?)";
    constexpr const char* kRayCast =
        "1Failed weld (Enable hints to see the errors and check start angle and weld offset)";
    constexpr const char* kHandLow = "1Failed hand drawn weld (branch too low on parent)";
    constexpr const char* kHandHigh = "1Failed hand drawn weld (branch too high on parent)";
    constexpr const char* kHandDeformed = "1Failed hand drawn weld (parent too deformed?)";
    enum EKind
    {
        PROCEDURAL,  // WeldToParent
        HAND_DRAWN,  // WeldHandDrawn
        GROUND       // WeldToParent of a trunk on the Tree node
    };
    struct SCase
    {
        const char* pszName;
        EKind eKind;
        float t;
        std::function<void(CScriptedParent*, CBranchNode*)> setup;
        bool bKept;
        bool bWelded;
        const char* pszMessage;  // null: none
        int nCasts;              // ray casts on the parent, -1: not checked
        std::function<void(const CScriptedParent*, const CBranchNode*)> check = {};
    };
    const auto none = [](CScriptedParent*, CBranchNode*) {};
    const auto missFrom = [](int n) { return [n](CScriptedParent* p, CBranchNode*) { p->m_nFailCastFrom = n; }; };
    const auto missAt = [](int n) { return [n](CScriptedParent* p, CBranchNode*) { p->m_nFailCastAt = n; }; };
    const auto spread = [](CScriptedParent*, CBranchNode* c) { SetFloat(c, WELD_SPREAD_AMOUNT, 3.0f); };
    const auto keepFailed = [](CBranchNode* c) { SetBool(c, WELDING_KEEP_FAILED, true); };
    const auto rayCasts = [](CBranchNode* c) {
        SetBool(c, WELDING_FORCE_RAY_CASTS, true);
        SetFloat(c, START_ANGLE, 0.5f);  // straight out from the parent
    };
    const auto firstRayHit = [](const CScriptedParent* p, const CBranchNode*) { EXPECT_GT(p->m_nCasts, 1); };
    const auto recordFreed = [](const CScriptedParent*, const CBranchNode* c) { EXPECT_EQ(c->m_pWeld, nullptr); };
    const int n = 8;  // ring vertices: 7 radial segments + 1
    const int m = 5;  // casts of a missed ray: once, then moved to four sides across itself
    SetCurve(RADIUS_ABSOLUTE, 1);  // parents of one radius from base to tip
    const SCase cases[] = {
        // The parent-frame weld.
        {"parent frame: welds", PROCEDURAL, 0.5f, none, true, true, nullptr, 1 + 3 * n},
        {"parent frame: first ray misses at 0.05", PROCEDURAL, 0.05f, missFrom(0), false, false, kLow, m},
        {"parent frame: first ray misses at 0.5", PROCEDURAL, 0.5f, missFrom(0), false, false, kDeformed, m},
        {"parent frame: first ray misses at 0.95", PROCEDURAL, 0.95f, missFrom(0), false, false, kHigh, m},
        {"parent frame: keep failed does not save a failed first ray", PROCEDURAL, 0.5f,
         [](CScriptedParent* p, CBranchNode* c) {
             p->m_nFailCastFrom = 0;
             SetBool(c, WELDING_KEEP_FAILED, true);
         },
         false, false, kDeformed, m},
        {"parent frame: per-node edits keep a branch whose first ray missed", PROCEDURAL, 0.5f,
         [](CScriptedParent* p, CBranchNode* c) {
             p->m_nFailCastFrom = 0;
             c->m_vEdits.emplace_back();
         },
         true, false, kDeformed, m},
        {"parent frame: a ring point below 0 fails uncast", PROCEDURAL, 0.02f, spread, false, false, kLow, -1,
         firstRayHit},
        {"parent frame: a ring point above 1 fails uncast", PROCEDURAL, 0.98f, spread, false, false, kHigh, -1,
         firstRayHit},
        // A ray that misses only where it runs (along an edge of the parent's skin, by
        // rounding): cast again beside itself, it welds.
        {"parent frame: the first ray misses only where it runs", PROCEDURAL, 0.5f, missAt(0), true, true, nullptr,
         2 + 3 * n},
        {"parent frame: a ring ray misses only where it runs", PROCEDURAL, 0.5f, missAt(2), true, true, nullptr,
         2 + 3 * n},
        {"parent frame: a ring ray misses", PROCEDURAL, 0.5f, missFrom(2), false, false, kDeformed, 2 + m},
        {"parent frame: a ring ray misses high on the parent", PROCEDURAL, 0.95f, missFrom(2), false, false, kHigh, 2 + m},
        {"parent frame: a ring ray misses, keep failed", PROCEDURAL, 0.5f,
         [](CScriptedParent* p, CBranchNode* c) {
             p->m_nFailCastFrom = 2;
             SetBool(c, WELDING_KEEP_FAILED, true);
         },
         true, false, kDeformed, 2 + m},
        {"parent frame: a ring frame query fails", PROCEDURAL, 0.5f,
         [](CScriptedParent* p, CBranchNode*) { p->m_nFailFrameFrom = 1; }, false, false, kDeformed, 2},
        {"extension: never welds", PROCEDURAL, 0.5f,
         [](CScriptedParent*, CBranchNode* c) { c->m_ucPlacementFlags |= CNode::PLACE_TIP_CHILD; }, true, false,
         nullptr, 0},
        {"parent radius 0: no weld", PROCEDURAL, 0.5f,
         [](CScriptedParent*, CBranchNode* c) { c->m_fParentRadius = 0.0f; }, true, false, nullptr, 0},
        // Ray casts along the branch axis.
        {"ray casts: weld", PROCEDURAL, 0.5f, [&](CScriptedParent*, CBranchNode* c) { rayCasts(c); }, true, true,
         nullptr, 1 + 3 * n},
        {"ray casts: a ring ray misses only where it runs", PROCEDURAL, 0.5f,
         [&](CScriptedParent* p, CBranchNode* c) {
             rayCasts(c);
             p->m_nFailCastAt = 3;
         },
         true, true, nullptr, 2 + 3 * n},
        {"ray casts: the axis ray misses", PROCEDURAL, 0.5f,
         [&](CScriptedParent* p, CBranchNode* c) {
             rayCasts(c);
             p->m_nFailCastFrom = 0;
         },
         false, false, kRayCast, m},
        {"ray casts: the axis ray misses, keep failed", PROCEDURAL, 0.5f,
         [&](CScriptedParent* p, CBranchNode* c) {
             rayCasts(c);
             keepFailed(c);
             p->m_nFailCastFrom = 0;
         },
         true, false, kRayCast, m},
        {"ray casts: a ring ray misses", PROCEDURAL, 0.5f,
         [&](CScriptedParent* p, CBranchNode* c) {
             rayCasts(c);
             p->m_nFailCastFrom = 1;
         },
         false, false, kRayCast, 1 + m},
        {"ray casts: a ring ray misses, keep failed", PROCEDURAL, 0.5f,
         [&](CScriptedParent* p, CBranchNode* c) {
             rayCasts(c);
             keepFailed(c);
             p->m_nFailCastFrom = 1;
         },
         true, false, kRayCast, 1 + m},
        // (At 0.05 the parent-frame weld would have said "too low".)
        {"mesh-branch parent: ray casts without the switch", PROCEDURAL, 0.05f,
         [](CScriptedParent* p, CBranchNode* c) {
             p->m_bMeshBranch = true;
             p->m_nFailCastFrom = 0;
             SetFloat(c, START_ANGLE, 0.5f);
         },
         false, false, kRayCast, m},
        // Hand-drawn branches: never removed by a failed weld.
        {"hand drawn: welds", HAND_DRAWN, 0.5f, none, true, true, nullptr, 0},
        {"hand drawn: the spine never crosses the parent", HAND_DRAWN, 0.5f,
         [](CScriptedParent* p, CBranchNode*) { p->m_nFailIntersectFrom = 0; }, true, false, kHandDeformed, 0},
        {"hand drawn: a ring ray fails high on the parent", HAND_DRAWN, 0.95f,
         [](CScriptedParent* p, CBranchNode*) { p->m_nFailIntersectFrom = 1; }, true, false, kHandHigh, 0,
         recordFreed},
        {"hand drawn: a ring ray fails low on the parent", HAND_DRAWN, 0.05f,
         [](CScriptedParent* p, CBranchNode*) { p->m_nFailIntersectFrom = 1; }, true, false, kHandLow, 0,
         recordFreed},
        {"hand drawn: a ring ray fails mid parent", HAND_DRAWN, 0.5f,
         [](CScriptedParent* p, CBranchNode*) { p->m_nFailIntersectFrom = 1; }, true, false, kHandDeformed, 0,
         recordFreed},
        {"hand drawn: a later ring ray fails", HAND_DRAWN, 0.5f,
         [](CScriptedParent* p, CBranchNode*) { p->m_nFailIntersectFrom = 1 + n + 3; }, true, false, kHandDeformed,
         0, recordFreed},
        {"hand drawn: the parent's frame query fails", HAND_DRAWN, 0.5f,
         [](CScriptedParent* p, CBranchNode*) { p->m_nFailFrameFrom = 0; }, true, false, kHandDeformed, 0},
        {"hand drawn: parent radius 0", HAND_DRAWN, 0.5f,
         [](CScriptedParent*, CBranchNode* c) { c->m_fParentRadius = 0.0f; }, true, false, nullptr, 0},
        {"hand drawn on a mesh branch: the axis ray misses", HAND_DRAWN, 0.5f,
         [](CScriptedParent* p, CBranchNode*) {
             p->m_bMeshBranch = true;
             p->m_nFailCastFrom = 0;
         },
         true, false, kRayCast, m},
        // A trunk on the Tree node.
        {"ground: welds without rays", GROUND, 0.0f, none, true, true, nullptr, 0},
        {"ground: length 0", GROUND, 0.0f,
         [](CScriptedParent*, CBranchNode* c) {
             SetFloat(c, SPINE_LENGTH_ABSOLUTE, 0.0f);
             SetFloat(c, 73, 0.0f);  // "Spine:Length:+ % of parent"
         },
         false, false, nullptr, 0},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.pszName);
        m_pGenerator->m_cMessages.Clear();
        CScriptedParent* pParent = BuiltParent<CScriptedParent>();
        CBranchNode* c = nullptr;
        if (k.eKind == GROUND)
        {
            m_root.m_nRays = 0;
            c = NewBranch();
            m_root.AddChild(c, true);
            m_vLinked.push_back(c);
            SetBool(c, WELDING_ENABLED, true);
            SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, 7);
            SetFloat(c, RADIAL_SEGMENTS_RELATIVE, 0.0f);
            ASSERT_TRUE(c->ComputeFromParent(&m_root, nullptr, nullptr));
            c->m_fStartRadius = 0.5f;
            c->m_fBranchRadius = 0.5f;
            c->m_bWeldActive = true;
        }
        else if (k.eKind == HAND_DRAWN)
            c = HandDrawnChild(pParent, k.t);
        else
            c = PlacedChild(pParent, k.t, 0.0f);
        c->m_sLod0.m_vSpine.resize(3);  // stale geometry a removal clears
        const LumVector3 placed = c->m_vecPosition;
        k.setup(pParent, c);
        pParent->ResetCounts();
        CBranchNode::SOrientedStart kept;
        if (k.eKind == HAND_DRAWN)
            c->WeldHandDrawn();
        else
            c->WeldToParent(&kept);
        if (k.bWelded && k.eKind != HAND_DRAWN)
        {
            EXPECT_TRUE(kept.m_bKept) << "a weld keeps its oriented start frame";
        }
        if (kept.m_bKept)
        {
            // The spine growth takes the weld's oriented start frame: whatever the weld did,
            // the frame, roll, length and turned-ring flag come out again to the bit.
            const bool bTurned = c->m_bWeldRingTurned;
            LumMatrix3 frame;
            float fRoll = 0.0f;
            const float fLength = c->OrientAndMeasure(frame, fRoll);
            EXPECT_EQ(std::memcmp(frame.m_af, kept.m_matFrame.m_af, sizeof(frame.m_af)), 0);
            EXPECT_EQ(std::memcmp(&fRoll, &kept.m_fRoll, sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(&fLength, &kept.m_fLength, sizeof(float)), 0);
            EXPECT_EQ(c->m_bWeldRingTurned, bTurned);
        }

        EXPECT_EQ(c->HasValidPosition(), k.bKept);
        EXPECT_EQ(c->m_bWeldActive, k.bWelded);
        EXPECT_EQ(c->IsWelded(), k.bWelded);
        ExpectOnlyMessage(c, k.pszMessage);
        if (k.nCasts >= 0)
        {
            EXPECT_EQ(pParent->m_nCasts, k.nCasts);
        }
        if (!k.bKept)
        {
            EXPECT_TRUE(c->m_sLod0.m_vSpine.empty()) << "a removed branch keeps no geometry";
        }
        if (k.bWelded)
        {
            ASSERT_TRUE(c->m_pWeld != nullptr);
            const SBranchWeld& weld = *c->m_pWeld;
            EXPECT_EQ(weld.RingCount(), static_cast<size_t>(n));
            EXPECT_EQ(weld.m_vRings.size(), 3 * static_cast<size_t>(n));
            EXPECT_EQ(weld.m_vHits.size(), static_cast<size_t>(n));
            EXPECT_EQ(weld.m_bDone, k.eKind != GROUND);
        }
        else if (c->m_pWeld != nullptr && k.pszMessage != nullptr && k.eKind == PROCEDURAL)
        {
            // A failed procedural weld empties the rings and puts the start point back; the
            // first weld ray stays for display.
            const SBranchWeld& weld = *c->m_pWeld;
            EXPECT_TRUE(weld.m_vRings.empty() && weld.m_vHits.empty());
            EXPECT_EQ(c->m_vecPosition, placed);
            EXPECT_NE((LumVector3{weld.m_afWeldRay[3], weld.m_afWeldRay[4], weld.m_afWeldRay[5]}).Length(), 0.0f);
        }
        if (k.eKind == HAND_DRAWN && k.pszMessage != nullptr && c->m_pHandDrawnGeometry)
        {
            EXPECT_EQ(c->m_pHandDrawnGeometry->m_nFirstFreeSample, 0);
        }
        if (k.eKind == HAND_DRAWN && k.bWelded)
        {
            ASSERT_TRUE(c->m_pHandDrawnGeometry != nullptr);
            EXPECT_GT(c->m_pHandDrawnGeometry->m_nFirstFreeSample, 0);
        }
        // A ring point outside the parent is refused before its frame query or ray.
        for (float q : pParent->m_vQueried)
        {
            EXPECT_GE(q, 0.0f);
            EXPECT_LE(q, 1.0f);
        }
        if (k.eKind == PROCEDURAL && k.nCasts < 0)
        {
            EXPECT_EQ(pParent->m_nCasts, pParent->m_nFrames + 1);
            EXPECT_LT(pParent->m_nCasts, 1 + 3 * n);
        }
        if (k.eKind == GROUND)
        {
            EXPECT_EQ(m_root.m_nRays, 0);
            EXPECT_EQ(pParent->m_nCasts, 0);
        }
        if (k.check)
            k.check(pParent, c);
    }
}

// A trunk on the Tree node welds onto the ground plane: three flat circles about the start
// point, ring 0 (spread + 1) times ring 2, and no ray.
TEST_F(BranchWeldTest, GroundWeldRingsAreFlatCircles)
{
    CBranchNode* c = NewBranch();
    m_root.AddChild(c, true);
    m_vLinked.push_back(c);
    SetBool(c, WELDING_ENABLED, true);
    SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, 11);
    SetFloat(c, RADIAL_SEGMENTS_RELATIVE, 0.0f);
    SetFloat(c, WELD_SPREAD_AMOUNT, 0.5f);
    SetFloat(c, FLARES_RADIUS, 0.0f);
    ASSERT_TRUE(c->ComputeFromParent(&m_root, nullptr, nullptr));
    c->m_fStartRadius = 0.5f;
    c->m_bWeldActive = true;
    const LumVector3 placed = c->m_vecPosition;
    c->WeldToParent();
    ASSERT_TRUE(c->IsWelded());
    const SBranchWeld& weld = *c->m_pWeld;
    EXPECT_FALSE(weld.m_bDone);
    EXPECT_FALSE(weld.m_bRadiusKnown);
    EXPECT_EQ(weld.m_vecCentre, placed);
    EXPECT_GT(c->m_vecPosition.z, placed.z) << "the start rises by the weld offset";
    const float b = 0.5f + 0.5f * c->m_vecPosition.z;
    const float radii[3] = {1.5f * b, 1.5f * b, b};
    const std::vector<CSkinVertex> rings[3] = {RingOf(weld, 0), RingOf(weld, 1), RingOf(weld, 2)};
    for (int k = 0; k < 3; ++k)
    {
        ASSERT_EQ(rings[k].size(), 12u);
        for (const CSkinVertex& v : rings[k])
        {
            EXPECT_EQ(v.m_vPosition.z, 0.0f) << k;
            EXPECT_NEAR(std::hypot(v.m_vPosition.x - c->m_vecPosition.x, v.m_vPosition.y - c->m_vecPosition.y),
                        radii[k], 1e-5f)
                << k;
        }
    }
    EXPECT_EQ(m_root.m_nRays, 0);
}

}  // namespace
