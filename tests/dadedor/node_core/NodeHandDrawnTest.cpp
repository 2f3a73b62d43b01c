// Hand-drawn nodes: strokes and their fitted control points, re-anchoring, refits, and the
// insertion and deletion of control points.
#include <cmath>

#include "lumcommon_source/LumPolyline.h"

#include "tests/dadedor/node_core/NodeTestKinds.h"

namespace {

class NodeHandDrawnTest : public NodeModelFixture
{
protected:
    void SetUp() override
    {
        NodeModelFixture::SetUp();
        Compute();
        m_pNode = ChildrenOf(m_pRoot)[1];
        m_pNode->SetHandDrawn(true, m_pNode->GetPosition(), m_pNode->m_matFrame, 1.0f);
    }

    // A chain of nCount entries along x: entry i at (i, 0, 0).
    void MakeChain(int nCount)
    {
        SHandDrawnRecord& record = *m_pNode->m_pHandDrawn;
        record.m_vTransformedControlPoints.clear();
        for (int i = 0; i < nCount; ++i)
            record.m_vTransformedControlPoints.push_back({static_cast<float>(i), 0.0f, 0.0f});
        record.m_vControlPointOffsets.assign(nCount, LumVector3{});
        record.m_vControlPointStyles.assign(nCount, 1);
    }

    // The chain's x coordinates equal the expected ones within rounding.
    void ExpectChain(const std::vector<float>& vExpected) const
    {
        const std::vector<float> vX = ChainX();
        ASSERT_EQ(vX.size(), vExpected.size());
        for (size_t i = 0; i < vX.size(); ++i)
            EXPECT_NEAR(vX[i], vExpected[i], 1e-5f) << i;
    }

    std::vector<float> ChainX() const
    {
        std::vector<float> v;
        for (const LumVector3& p : m_pNode->m_pHandDrawn->m_vTransformedControlPoints)
            v.push_back(p.x);
        return v;
    }

    static bool AllFinite(const std::vector<LumVector3>& v)
    {
        for (const LumVector3& p : v)
        {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
        }
        return true;
    }

    CTestNode* m_pNode = nullptr;
};

TEST_F(NodeHandDrawnTest, DeletingControlPointsRemovesAPointWithItsHandles)
{
    struct
    {
        int nEntries;
        int nDelete;
        std::vector<float> vLeft;
    } aCases[] = {
        {7, 0, {3, 4, 5, 6}},        // the first curve point and the handles after it
        {7, 6, {0, 1, 2, 3}},        // the last curve point and the handles before it
        {10, 3, {0, 1, 5, 6, 7, 8, 9}},  // an inner curve point with both its handles
    };
    for (const auto& c : aCases)
    {
        MakeChain(c.nEntries);
        m_pNode->DeleteControlPoint(c.nDelete);
        m_pNode->RebuildEdit();
        EXPECT_EQ(ChainX(), c.vLeft) << c.nEntries << "/" << c.nDelete;
        EXPECT_EQ(m_pNode->m_pHandDrawn->m_vControlPointStyles.size(), c.vLeft.size());
        EXPECT_EQ(m_pNode->m_pHandDrawn->m_vControlPointOffsets.size(), c.vLeft.size());
        EXPECT_EQ(m_pNode->GetShapeCount(), static_cast<int>(c.vLeft.size()) - 1);
    }

    // Two curve points (four entries), or three with one already marked: only the warning.
    const std::string warning = "<warning> The last two control points cannot be deleted (delete the node instead).\n";
    MakeChain(4);
    m_pNode->DeleteControlPoint(0);
    m_pNode->RebuildEdit();
    EXPECT_EQ(ChainX().size(), 4u);
    EXPECT_NE(App().AllText().find(warning), std::string::npos);
    const size_t uMessages = App().Messages().size();
    MakeChain(7);
    m_pNode->DeleteControlPoint(0);
    m_pNode->DeleteControlPoint(6);
    m_pNode->RebuildEdit();
    EXPECT_EQ(ChainX(), (std::vector<float>{3, 4, 5, 6}));
    ASSERT_GT(App().Messages().size(), uMessages);
    EXPECT_EQ(App().Messages().back(), warning);
    // An entry outside the chain marks nothing.
    MakeChain(7);
    m_pNode->DeleteControlPoint(9);
    m_pNode->RebuildEdit();
    EXPECT_EQ(ChainX().size(), 7u);
}

TEST_F(NodeHandDrawnTest, InsertingControlPoints)
{
    // After curve point 0 of one segment: the new point halfway between the two handles.
    MakeChain(4);
    m_pNode->InsertControlPoint(0);
    ExpectChain({0, 1, 1.2f, 1.5f, 1.8f, 2, 3});
    EXPECT_EQ(m_pNode->m_pHandDrawn->m_vControlPointStyles, (std::vector<int32_t>{1, 1, 0, 0, 0, 1, 1}));

    // After the last curve point: the chain goes on along its last direction.
    MakeChain(4);
    m_pNode->m_pHandDrawn->m_vControlPointOffsets[3] = {1.0f, 0.0f, 0.0f};
    m_pNode->InsertControlPoint(3);
    // Z = 3 + 1 (offset), Y = 2, d = 2.
    ExpectChain({0, 1, 2, 3, 4.4f, 5, 5.6f});

    // With an offset list of another length the offsets count as zero.
    MakeChain(4);
    m_pNode->m_pHandDrawn->m_vControlPointOffsets.clear();
    m_pNode->InsertControlPoint(0);
    EXPECT_EQ(ChainX().size(), 7u);
    EXPECT_EQ(m_pNode->m_pHandDrawn->m_vControlPointOffsets.size(), 7u);
}

TEST_F(NodeHandDrawnTest, ReanchoringFoldsTheEditsIntoTheStart)
{
    m_pNode->m_fAbsoluteStartPercent = 0.9f;
    m_pNode->m_fAngleStartPercent = 0.8f;
    m_pNode->m_vEdits.resize(2);
    m_pNode->m_vEdits[0].SetFloat(0.3f);
    m_pNode->m_vEdits[1].SetFloat(0.5f);
    m_pNode->m_anCommonEditSlots[CNode::COMMON_POSITION] = 0;
    m_pNode->m_anCommonEditSlots[CNode::COMMON_ROTATION] = 1;
    m_pNode->m_pHandDrawn->m_vDrawnPoints.assign(5, LumVector3{1, 1, 1});
    m_pNode->ReanchorHandDrawn();
    EXPECT_FLOAT_EQ(m_pNode->m_fAbsoluteStartPercent, 1.0f);
    EXPECT_FLOAT_EQ(m_pNode->m_fRelativeStartPercent, 1.0f);
    EXPECT_NEAR(m_pNode->m_fAngleStartPercent, 0.3f, 1e-6f);
    EXPECT_TRUE(m_pNode->m_pHandDrawn->m_vDrawnPoints.empty());
    // Anchored at the root's tip.
    EXPECT_NEAR(m_pNode->m_pHandDrawn->m_vecStartPos.z, 10.0f, 1e-5f);

    // Whole turns fold back into 0..1 without looping on huge angles.
    for (float fAngle : {2.0f, -1.0f, 1e30f})
    {
        m_pNode->m_vEdits[1].SetFloat(0.0f);
        m_pNode->m_fAngleStartPercent = fAngle;
        m_pNode->ReanchorHandDrawn();
        EXPECT_GE(m_pNode->m_fAngleStartPercent, 0.0f) << fAngle;
        EXPECT_LE(m_pNode->m_fAngleStartPercent, 1.0f) << fAngle;
    }
}

TEST_F(NodeHandDrawnTest, StrokesFitControlPointsInTheStartFrame)
{
    std::vector<LumVector3> vStroke;
    for (int i = 0; i < 20; ++i)
        vStroke.push_back(m_pNode->GetPosition() + m_pNode->m_matFrame.GetRow(2) * static_cast<float>(i));
    m_pNode->SetHandDrawnPoints(vStroke, 1.0f, 2);
    const SHandDrawnRecord& record = *m_pNode->m_pHandDrawn;
    // A straight, evenly spaced stroke gives one segment along the local z axis.
    ASSERT_EQ(record.m_vTransformedControlPoints.size(), 4u);
    EXPECT_NEAR(record.m_vTransformedControlPoints[3].z, 19.0f, 1e-4f);
    EXPECT_NEAR(record.m_vTransformedControlPoints[3].x, 0.0f, 1e-4f);
    EXPECT_EQ(record.m_vControlPointStyles, (std::vector<int32_t>(4, 2)));

    // The drawn points come back unchanged while the parent has not moved.
    std::vector<LumVector3> vBack;
    m_pNode->GetReattachedHandDrawnPoints(vBack);
    ASSERT_EQ(vBack.size(), vStroke.size());
    for (size_t i = 0; i < vBack.size(); ++i)
        EXPECT_NEAR((vBack[i] - vStroke[i]).Length(), 0.0f, 1e-4f) << i;
}

TEST_F(NodeHandDrawnTest, DegenerateStrokesGiveDefinedControlPoints)
{
    const LumVector3 p{1.0f, 2.0f, 3.0f};
    const std::vector<std::vector<LumVector3>> aStrokes = {
        {},                                  // empty
        {p},                                 // one point
        std::vector<LumVector3>(20, p),      // zero length
    };
    for (const auto& vStroke : aStrokes)
    {
        m_pNode->SetHandDrawnPoints(vStroke, 1.0f, 1);
        const SHandDrawnRecord& record = *m_pNode->m_pHandDrawn;
        EXPECT_EQ(record.m_vTransformedControlPoints.size(), vStroke.empty() ? 0u : 4u) << vStroke.size();
        EXPECT_TRUE(AllFinite(record.m_vTransformedControlPoints)) << vStroke.size();
        EXPECT_EQ(record.m_vControlPointStyles.size(), record.m_vTransformedControlPoints.size());
    }
    // A default stroke on a branch whose reference direction is zero has no length.
    CTestNode* pTwig = ChildrenOf(m_pNode)[0];
    pTwig->CreateDefaultHandDrawn(pTwig->GetPosition(), 1.0f, LumVector3{});
    ASSERT_NE(pTwig->m_pHandDrawn, nullptr);
    EXPECT_EQ(pTwig->m_pHandDrawn->m_vDrawnPoints.size(), 20u);
    EXPECT_TRUE(AllFinite(pTwig->m_pHandDrawn->m_vDrawnPoints));
    EXPECT_EQ(pTwig->m_pHandDrawn->m_vTransformedControlPoints.size(), 4u);
    EXPECT_TRUE(AllFinite(pTwig->m_pHandDrawn->m_vTransformedControlPoints));
}

TEST_F(NodeHandDrawnTest, DefaultStrokeOnTheRootRisesAlongTheUpAxis)
{
    m_pNode->m_pHandDrawn.reset();
    m_pNode->CreateDefaultHandDrawn(m_pNode->GetPosition(), 1.0f, LumVector3{1.0f, 0.0f, 0.0f});
    const SHandDrawnRecord& record = *m_pNode->m_pHandDrawn;
    ASSERT_EQ(record.m_vDrawnPoints.size(), 20u);
    // Under a level-0 parent: 3 x the parent's size scalar along +z, from the start position.
    const LumVector3 d = record.m_vDrawnPoints.back() - record.m_vDrawnPoints.front();
    EXPECT_NEAR(d.z, 3.0f, 1e-5f);
    EXPECT_NEAR(d.x, 0.0f, 1e-5f);
    EXPECT_EQ(record.m_vDrawnPoints.front(), record.m_vecStartPos);
}

TEST_F(NodeHandDrawnTest, RefitScalesTheSmoothness)
{
    std::vector<LumVector3> vStroke;
    for (int i = 0; i < 60; ++i)
    {
        const float t = static_cast<float>(i) * 0.2f;
        vStroke.push_back(m_pNode->GetPosition() + LumVector3{std::sin(t) * 2.0f, 0.3f * t, t});
    }
    m_pNode->SetHandDrawnPoints(vStroke, 1.0f, 1);
    // No refit before the kind placed the record once.
    const std::vector<LumVector3> vFirst = m_pNode->m_pHandDrawn->m_vTransformedControlPoints;
    m_pNode->m_fResampleScalar = 2.0f;
    m_pNode->ResampleHandDrawn();
    EXPECT_EQ(m_pNode->m_pHandDrawn->m_vTransformedControlPoints.size(), vFirst.size());

    // Made with curve fit 1 and scalar 1, refitted with scalar 2: smoothness 2, upward start
    // on a level-1 generator.
    m_pNode->m_pHandDrawn->m_bPlaced = true;
    m_pNode->ResampleHandDrawn();
    const SHandDrawnRecord& record = *m_pNode->m_pHandDrawn;
    std::vector<LumVector3> vLocal;
    for (const LumVector3& p : record.m_vDrawnPoints)
        vLocal.push_back(record.m_matStartInverse.Transform(p - record.m_vecStartPos));
    std::vector<LumVector3> vExpected;
    PolylineSmoothResample(vLocal, 2.0f, 1, true, vExpected);
    ASSERT_EQ(record.m_vTransformedControlPoints.size(), vExpected.size());
    for (size_t i = 0; i < vExpected.size(); ++i)
        EXPECT_EQ(record.m_vTransformedControlPoints[i], vExpected[i]) << i;

    // Moved control points rebuild the stroke from them; too short a chain changes nothing.
    MakeChain(2);
    m_pNode->MarkControlPointsMoved();
    m_pNode->ResampleHandDrawn();
    EXPECT_EQ(ChainX().size(), 2u);
    EXPECT_EQ(m_pNode->m_pHandDrawn->m_nControlPointsMoved, 1);

    // A chain of one segment, moved by an offset: the stroke follows the moved chain.
    MakeChain(4);
    m_pNode->m_pHandDrawn->m_vControlPointOffsets[3] = {0.0f, 0.0f, 2.0f};
    m_pNode->ResampleHandDrawn();
    EXPECT_EQ(m_pNode->m_pHandDrawn->m_nControlPointsMoved, 0);
    EXPECT_TRUE(m_pNode->m_pHandDrawn->m_vControlPointOffsets.empty());
    EXPECT_EQ(m_pNode->m_pHandDrawn->m_vDrawnPoints.size(), 60u);
}

TEST_F(NodeHandDrawnTest, ClearingTheRecordAllowsForcesAgain)
{
    App().m_nEditMode = 4;
    m_pNode->SetSelected(true);
    EXPECT_GT(m_pNode->m_nControlPointCreations, 0) << "selecting a hand-drawn node makes its control points";
    m_pNode->DisableForces();
    m_pNode->Refresh();
    EXPECT_FALSE(m_pNode->AllowsForces());
    EXPECT_FALSE(m_pNode->ClearHandDrawn());
    EXPECT_EQ(m_pNode->m_pHandDrawn, nullptr);
    m_pNode->Refresh();
    EXPECT_TRUE(m_pNode->AllowsForces());
    EXPECT_EQ(m_pNode->GetShapeCount(), -1);
    m_pNode->SetSelected(false);
}

} // namespace
