// The cage quads a SubDiv node hands to the cage node: the ring gaps, the lip rings and dome of
// its cap, the cap border's range, and the material a node takes from its parent.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/dadedor/surfaces/SubDivTestModels.h"

namespace {

using namespace SubDivValue;
using SubDivSkinTest = SubDivFileTest;

bool BuildSample(CTreeDocument& document)
{
    return SurfaceSamples::BuildSurfaceSample(document, "subdiv") && document.GetModel().Compute();
}

TEST_F(SubDivSkinTest, CapQuadCounts)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = SubDivNodes(document.GetModel(), "SubDiv trunk")[0];
    struct SCase
    {
        float fLip, fBorder;
        int nCapRings;
        size_t uiLipRings, uiDomeRings;
    } cases[] = {
        {0.0f, 0.5f, 1, 1, 0},  {0.5f, 0.5f, 1, 3, 0}, {0.5f, 2.0f, 1, 3, 0},
        {0.5f, -1.0f, 1, 1, 0},  // a negative border is 0: no lip
        {0.0f, 0.5f, 3, 1, 2},  {0.0f, 0.5f, 0, 1, 0}, {0.0f, 0.5f, -5, 1, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fLip << " " << c.fBorder << " " << c.nCapRings);
        p->m_aValues[CAP_LIP].SetRawFloat(c.fLip);
        p->m_aValues[CAP_BORDER].SetRawFloat(c.fBorder);
        p->m_aValues[SEGMENTS_CAP_RINGS].SetRawInt(c.nCapRings);
        p->BuildGeometry();
        ASSERT_GE(p->m_vCageSpine.size(), 2u);
        const size_t n = p->m_vCageSpine.size();
        const size_t S = static_cast<size_t>(p->m_vCageSpine.front().m_nRingCount);
        const size_t N = static_cast<size_t>(p->m_vCageSpine.back().m_nRingCount);
        ASSERT_EQ(N % 2, 0u);
        EXPECT_EQ(p->m_vCageFaces.size(), (n - 1) * S + (c.uiLipRings + c.uiDomeRings) * N + N / 2);
        EXPECT_EQ(p->m_vCageFaceIndices.size(), p->m_vCageFaces.size());
    }
}

// A border above 1 builds the cap of border 1.
TEST_F(SubDivSkinTest, CapBorderAboveOneActsAsOne)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = SubDivNodes(document.GetModel(), "SubDiv trunk")[0];
    p->m_aValues[CAP_LIP].SetRawFloat(0.3f);
    std::vector<std::vector<SCageFaceRecord>> vBuilds;
    for (float fBorder : {1.0f, 3.5f})
    {
        p->m_aValues[CAP_BORDER].SetRawFloat(fBorder);
        p->BuildGeometry();
        vBuilds.push_back(p->m_vCageFaces);
    }
    ASSERT_EQ(vBuilds[0].size(), vBuilds[1].size());
    for (size_t i = 0; i < vBuilds[0].size(); ++i)
        ASSERT_EQ(vBuilds[0][i].m_aafCorners, vBuilds[1][i].m_aafCorners) << i;
}

// In the packed wind shader modes (5 and below) the first and third wind values of the corners
// keep their whole part / 1000; in the others all four stay as they are.
TEST_F(SubDivSkinTest, CornerWindPacking)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    CSubDivNode* p = SubDivNodes(model, "SubDiv trunk")[0];
    struct SCase
    {
        int nMode;
        float fValue;
        float afExpected[4];
    } cases[] = {
        {3, 2.75f, {0.002f, 2.75f, 0.002f, 2.75f}},
        {5, -3.5f, {-0.003f, -3.5f, -0.003f, -3.5f}},
        {7, 2.75f, {2.75f, 2.75f, 2.75f, 2.75f}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.nMode);
        model.m_nWindStateType = c.nMode;
        for (SSpineVertex& v : p->m_vCageSpine)
            std::fill(v.m_afWind, v.m_afWind + 4, c.fValue);
        p->BuildSubdivisionSkin();
        ASSERT_FALSE(p->m_vCageFaces.empty());
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(p->m_vCageFaces[0].m_aafCorners[k][CageCorner::WIND + i], c.afExpected[i]) << k << " " << i;
    }
}

// Material 0 takes the parent's choice; any other stays the node's.
TEST_F(SubDivSkinTest, MaterialFromTheParent)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    CSubDivNode* pTrunk = SubDivNodes(model, "SubDiv trunk")[0];
    CSubDivNode* pBranch = SubDivNodes(model, "SubDiv branches")[0];
    ASSERT_EQ(pBranch->GetParentNode(), pTrunk);
    pTrunk->m_nBranchMaterial = 5;
    pTrunk->m_nCapMaterial = 6;
    struct SCase
    {
        int nOwn;
        int nBranch, nCap;
    } cases[] = {{0, 5, 6}, {3, 3, 3}};
    for (const SCase& c : cases)
    {
        pBranch->m_aValues[MATERIALS_BRANCH].SetRawInt(c.nOwn);
        pBranch->m_aValues[MATERIALS_CAP].SetRawInt(c.nOwn);
        pBranch->BuildGeometry();
        EXPECT_EQ(pBranch->GetMaterialChoice(MATERIALS_BRANCH), c.nBranch) << c.nOwn;
        EXPECT_EQ(pBranch->GetMaterialChoice(MATERIALS_CAP), c.nCap) << c.nOwn;
    }
}

}  // namespace
