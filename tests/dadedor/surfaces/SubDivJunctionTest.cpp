// Where a SubDiv branch meets its parent: the hole a child asks for (joined, missed, not
// possible), the faces it gives back, and the junction's texture helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/dadedor/surfaces/SubDivTestModels.h"

namespace {

using namespace SubDivValue;
using SubDivJunctionTest = SubDivFileTest;

bool BuildSample(CTreeDocument& document)
{
    return SurfaceSamples::BuildSurfaceSample(document, "subdiv") && document.GetModel().Compute();
}

std::vector<uint8_t> FreeFlags(const CSubDivNode& node)
{
    std::vector<uint8_t> v;
    for (const SCageFaceRecord& face : node.m_vCageFaces)
        v.push_back(face.m_ucFree);
    return v;
}

// A child's ray that meets no quad answers 1 and leaves the cage as it was; a node whose own
// junction failed answers 4; the trunk on the cage node never asks.
TEST_F(SubDivJunctionTest, HoleResults)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    CSubDivNode* pTrunk = SubDivNodes(model, "SubDiv trunk")[0];
    CSubDivNode* pBranch = SubDivNodes(model, "SubDiv branches")[0];
    EXPECT_FALSE(pTrunk->m_bJunctionFailed);
    EXPECT_TRUE(pTrunk->m_vJunctionLoop.empty());

    struct SCase
    {
        const char* pszName;
        CSubDivNode* pParent;
        bool bParentFailed;
        LumVector3 vecStart;
        int nResult;
    } cases[] = {
        // Far outside the trunk, the frame's directions lead away from it.
        {"miss", pTrunk, false, LumVector3{1000.0f, 1000.0f, -1000.0f}, 1},
        {"below an unjoined branch", pBranch, true, pBranch->m_vecPosition, 4},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const bool bWas = c.pParent->m_bJunctionFailed;
        c.pParent->m_bJunctionFailed = c.bParentFailed;
        const std::vector<uint8_t> before = FreeFlags(*c.pParent);
        LumVector3 vecStart = c.vecStart;
        float fAngle = 0.0f, fUTiles = 0.0f;
        std::vector<SCageVertexRecord> vLoop;
        std::vector<uint32_t> vFaces;
        uint32_t uiStamp = 0;
        LumMatrix3 frame;
        EXPECT_EQ(c.pParent->BuildSubdivisionCage(vecStart, fAngle, fUTiles, frame, 0.2f, 1.0f, 1.0f, vLoop, vFaces, uiStamp),
                  c.nResult);
        EXPECT_TRUE(vLoop.empty());
        EXPECT_TRUE(vFaces.empty());
        EXPECT_EQ(FreeFlags(*c.pParent), before);
        c.pParent->m_bJunctionFailed = bWas;
    }
}

// A cleared branch gives its hole back; faces past the end of the lists are skipped.
TEST_F(SubDivJunctionTest, ClearedBranchGivesItsHoleBack)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    CSubDivNode* pTrunk = SubDivNodes(model, "SubDiv trunk")[0];
    CSubDivNode* pBranch = SubDivNodes(model, "SubDiv branches")[0];
    ASSERT_EQ(pBranch->GetParentNode(), pTrunk);
    const std::vector<uint32_t> vHole = pBranch->m_vJunctionFaces;
    ASSERT_FALSE(vHole.empty());
    for (uint32_t uiFace : vHole)
        ASSERT_EQ(pTrunk->m_vCageFaces[uiFace].m_ucFree, 0) << uiFace;
    pBranch->m_vJunctionFaces.push_back(static_cast<uint32_t>(pTrunk->m_vCageFaces.size()));
    pBranch->m_vJunctionFaces.push_back(0xFFFFFFFFu);
    pBranch->ClearGeometry();
    EXPECT_TRUE(pBranch->m_vJunctionFaces.empty());
    EXPECT_TRUE(pBranch->m_vSpine.empty());
    EXPECT_TRUE(pBranch->m_vCageSpine.empty());
    EXPECT_EQ(pBranch->m_fSpineLength, 0.0f);
    EXPECT_FALSE(pBranch->HasValidPosition());
    for (uint32_t uiFace : vHole)
        EXPECT_EQ(pTrunk->m_vCageFaces[uiFace].m_ucFree, 1) << uiFace;
}

// The detail V clamp maps 0..1 onto the band only for the styles that clamp V.
TEST_F(SubDivJunctionTest, ClampDetailV)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = SubDivNodes(document.GetModel(), "SubDiv branches")[0];
    p->m_aValues[CLAMP_BOTTOM].SetRawFloat(0.2f);
    p->m_aValues[CLAMP_TOP].SetRawFloat(0.6f);
    struct SCase
    {
        int nStyle;  // "Both", "U", "V", "Neither"
        float v, fExpected;
    } cases[] = {
        {3, 0.5f, 0.5f}, {3, 2.0f, 2.0f}, {1, 0.5f, 0.5f}, {1, -1.0f, -1.0f},
        {2, 0.5f, 0.4f}, {2, 2.0f, 0.6f}, {2, -1.0f, 0.2f}, {0, 0.25f, 0.3f},
    };
    for (const SCase& c : cases)
    {
        p->m_aValues[DETAIL_CLAMP_STYLE].SetRawInt(c.nStyle);
        EXPECT_FLOAT_EQ(p->ClampDetailV(c.v), c.fExpected) << c.nStyle << " " << c.v;
    }
}

// U values of the hole's loop are unwrapped across the seam; the average follows.
TEST_F(SubDivJunctionTest, UnwrapRingU)
{
    CSubDivNode node;
    struct SCase
    {
        std::vector<float> vU;
        std::vector<float> vExpected;
    } cases[] = {
        {{0.9f, 0.1f}, {0.9f, 1.1f}},
        {{0.1f, 0.9f}, {0.1f, -0.1f}},
        {{0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f}},
        {{0.8f, 0.1f, 0.4f, 0.7f, 0.05f}, {0.8f, 1.1f, 1.4f, 1.7f, 2.05f}},
        {{}, {}},
    };
    for (const SCase& c : cases)
    {
        node.m_vJunctionLoop.assign(c.vU.size(), SCageVertexRecord());
        for (size_t i = 0; i < c.vU.size(); ++i)
        {
            node.m_vJunctionLoop[i].m_afTexCoords[0] = c.vU[i];
            node.m_vJunctionLoop[i].m_afTexCoords[1] = static_cast<float>(i);
        }
        std::vector<LumVector2> vOut;
        LumVector2 average{5.0f, 5.0f};
        node.UnwrapRingU(vOut, 1.0f, average);
        ASSERT_EQ(vOut.size(), c.vExpected.size());
        float fSum = 0.0f;
        for (size_t i = 0; i < vOut.size(); ++i)
        {
            EXPECT_NEAR(vOut[i].x, c.vExpected[i], 1e-5f) << i;
            EXPECT_EQ(vOut[i].y, static_cast<float>(i));
            fSum += c.vExpected[i];
        }
        EXPECT_NEAR(average.x, vOut.empty() ? 0.0f : fSum / static_cast<float>(vOut.size()), 1e-5f);
    }
}

// The junction's V starts are 0 for a first cage-spine segment of length 0, and the relaxation
// needs three rings: with two it would move the quads of ring 1 to 2 as if they were there.
TEST_F(SubDivJunctionTest, JunctionStartAndRelaxationEdges)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = SubDivNodes(document.GetModel(), "SubDiv branches")[0];
    ASSERT_FALSE(p->m_vJunctionLoop.empty());
    ASSERT_GE(p->m_vCageSpine.size(), 3u);

    p->ComputeJunctionTexCoordStart();
    EXPECT_TRUE(std::isfinite(p->m_fJunctionBaseV));
    p->m_vCageSpine[1].m_fLength = p->m_vCageSpine[0].m_fLength;
    p->ComputeJunctionTexCoordStart();
    EXPECT_EQ(p->m_fJunctionBaseV, 0.0f);
    EXPECT_EQ(p->m_fJunctionDetailV, 0.0f);

    p->m_vCageSpine.resize(2);
    const std::vector<SCageFaceRecord> before = p->m_vCageFaces;
    ASSERT_GE(before.size(), 2 * p->m_vJunctionLoop.size());
    p->RelaxJunctionRing();
    ASSERT_EQ(p->m_vCageFaces.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(p->m_vCageFaces[i].m_aafCorners[k], before[i].m_aafCorners[k]) << i << " " << k;
}

}  // namespace
