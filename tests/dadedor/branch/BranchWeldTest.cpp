// Welding a branch into its parent: the parent-frame weld (rings on the parent's surface), the
// ray-cast weld with its hint, and the ring count of split skins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/dadedor/branch/BranchFixture.h"

namespace {

using namespace BranchValue;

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

    // A straight parent of length 20 and radius 1 up the Z axis with its skin built.
    CBranchNode* BuiltParent()
    {
        CBranchNode* p = NewBranch();
        SetInt(p, RADIAL_SEGMENTS_ABSOLUTE, 24);
        PlaceStraight(p, 20.0f, 1.0f, 41);
        Build(p);
        EXPECT_GT(p->m_sLod0.m_cSkin.m_uiNumIndices, 0u);
        return p;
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

    std::vector<CNode*> m_vLinked;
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
    ASSERT_EQ(weld.m_vRing0.size(), 8u);
    ASSERT_EQ(weld.m_vRing1.size(), 8u);
    ASSERT_EQ(weld.m_vRing2.size(), 8u);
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
    const std::vector<CSkinVertex>* rings[3] = {&weld.m_vRing0, &weld.m_vRing1, &weld.m_vRing2};
    for (int k = 0; k < 3; ++k)
        for (const CSkinVertex& v : *rings[k])
        {
            const float fRadius = std::hypot(v.m_vPosition.x, v.m_vPosition.y);
            EXPECT_GT(fRadius, 0.95f * RadiusAt(pParent, v.m_vPosition.z)) << k;
            EXPECT_LE(fRadius, RadiusAt(pParent, v.m_vPosition.z) + 1e-3f) << k;
            EXPECT_GT(std::hypot(v.m_vNormal.x, v.m_vNormal.y), 0.9f) << k;
            afSpread[k] = std::max(afSpread[k], (v.m_vPosition - weld.m_vecCentre).Length());
        }
    EXPECT_GT(afSpread[0], afSpread[1]);
    EXPECT_GT(afSpread[1], afSpread[2]);
    EXPECT_GT(afSpread[2], 0.0f);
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
        ASSERT_EQ(weld.m_vRing0.size(), 8u);
        for (const std::vector<CSkinVertex>* ring : {&weld.m_vRing0, &weld.m_vRing1, &weld.m_vRing2})
            for (const CSkinVertex& v : *ring)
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

}  // namespace
